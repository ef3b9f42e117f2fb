// Linux: read(2), and the resident sizes of /proc/self/status (VmRSS, VmHWM), whose peak is
// lowered to the present size by writing 5 to /proc/self/clear_refs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_system.h"

namespace lintorak::bench {
namespace {

// Gives the benchmark its file reads and memory figures through Linux system calls. Both
// resident-size getters scan the status file afresh on each call for a line that starts with their
// key, and return 0 if the file cannot be opened or has no such line. File reads and the peak
// reset hold their descriptor in a scoped owner, so each early return closes it.
uint64_t StatusKilobytes(const char* key) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  uint64_t value = 0;
  const size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, key, key_length) == 0) {
      // strtoull skips the blanks after the key and stops at the unit: "VmRSS:    2048 kB" gives
      // 2048, returned as 2097152 bytes.
      value = std::strtoull(line + key_length, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return value * 1024;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<FileBytes> ReadWholeFile(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  // Seeking to the end moved the offset, so it must go back to 0 before the first read.
  if (size < 0 || ::lseek(file.get(), 0, SEEK_SET) != 0) return std::nullopt;
  // The extra byte is neither filled nor counted in size, which starts at 0 and grows with each
  // read.
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size) + 1), 0};
  while (bytes.size < static_cast<size_t>(size)) {
    const ssize_t got =
        ::read(file.get(), bytes.data.get() + bytes.size, static_cast<size_t>(size) - bytes.size);
    // A read may return less than asked, so the loop goes on; 0 here means the file ended before
    // its measured size, and the partial buffer is dropped.
    if (got <= 0) return std::nullopt;
    bytes.size += static_cast<size_t>(got);
  }
  return bytes;
}

uint64_t ResidentBytes() { return StatusKilobytes("VmRSS:"); }
uint64_t PeakResidentBytes() { return StatusKilobytes("VmHWM:"); }

bool ResetPeakResident() {
  const Descriptor clear(::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC));
  return clear.get() >= 0 && ::write(clear.get(), "5", 1) == 1;
}

std::string MissingMemoryProbe() {
  if (::access("/proc/self/status", R_OK) != 0 || ::access("/proc/self/clear_refs", W_OK) != 0) {
    return "/proc/self/status and a writable /proc/self/clear_refs are missing: the memory "
           "figures need a Linux /proc";
  }
  return "";
}

uint32_t AnsiCodePage() { return 1252; }  // the native platform layer's code page

}  // namespace lintorak::bench
