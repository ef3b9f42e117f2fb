// Windows: CreateFileA and ReadFile, and the working set of GetProcessMemoryInfo. The system
// keeps the peak working set for the process's whole life and offers no way to lower it, so
// every peak taken here is the peak since the process started.
#include <windows.h>

#include <psapi.h>

#include "bench_system.h"

namespace lintorak::bench {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

PROCESS_MEMORY_COUNTERS Counters() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

}  // namespace

std::optional<FileBytes> ReadWholeFile(const std::string& path) {
  const Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart >= INT32_MAX) {
    return std::nullopt;
  }
  const size_t length = static_cast<size_t>(size.QuadPart);
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(length + 1), 0};
  while (bytes.size < length) {
    const DWORD ask =
        static_cast<DWORD>(length - bytes.size > (1u << 30) ? (1u << 30) : length - bytes.size);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data.get() + bytes.size, ask, &got, nullptr) || got == 0) {
      return std::nullopt;
    }
    bytes.size += got;
  }
  return bytes;
}

uint64_t ResidentBytes() { return Counters().WorkingSetSize; }
uint64_t PeakResidentBytes() { return Counters().PeakWorkingSetSize; }
bool ResetPeakResident() { return false; }
std::string MissingMemoryProbe() { return ""; }  // the counters are the system's own

uint32_t AnsiCodePage() { return GetACP(); }

}  // namespace lintorak::bench
