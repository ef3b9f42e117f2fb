// Windows: the file through CreateFileW with share mode 0, the code page through the system's
// converters in CP_ACP with flags 0.
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace lintorak::platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
// Marks an object that owns no file, after a move or a close; Close tests for it before releasing
// anything.
const intptr_t kNoHandle = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);

// The system converters take int sizes. Clamping a larger capacity only understates the room, so
// it cannot cause a write past the buffer.
int ClampToInt(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

std::optional<SourceFile> SourceFile::Open(const char* ansi_path) {
  if (ansi_path == nullptr || *ansi_path == '\0') return std::nullopt;
  const size_t length = std::strlen(ansi_path);
  // The length leaves out the NUL, so units does too; the wstring supplies the terminator that
  // CreateFileW needs.
  const size_t units = AnsiToWide(ansi_path, length, nullptr, 0);
  if (units == 0) return std::nullopt;
  std::wstring name(units, L'\0');
  AnsiToWide(ansi_path, length, reinterpret_cast<char16_t*>(name.data()), units);
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // Ownership passes to the object before the type check, so the early return below closes the
  // handle through the destructor.
  SourceFile file(reinterpret_cast<intptr_t>(handle));
  // Only a file on disk has a size and ends; a pipe, console or device could block forever.
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  return file;
}

SourceFile::SourceFile(SourceFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNoHandle;
}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, otherwise its handle would be lost and the file would
    // stay locked.
    Close();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

SourceFile::~SourceFile() { Close(); }

void SourceFile::Close() {
  if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
}

std::optional<uint64_t> SourceFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle_), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

size_t SourceFile::Read(char* buffer, size_t capacity) {
  DWORD got = 0;
  // One call asks for at most 2^30 bytes, which fits a DWORD, so a larger file takes repeated
  // calls.
  const DWORD ask = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  if (!ReadFile(AsHandle(handle_), buffer, ask, &got, nullptr)) return 0;
  return got;
}

CodePageInfo AnsiCodePageInfo() {
  CodePageInfo result;
  CPINFO info;
  // On failure the defaults stand: one byte a character and no lead bytes.
  if (!GetCPInfo(CP_ACP, &info)) return result;
  result.max_char_size = info.MaxCharSize;
  // Ranges of lead bytes, first and last byte of each, ended by a pair of zeros.
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    // The counter is wider than a byte because a range ending in 0xFF would otherwise wrap to 0
    // and never finish. A pair 0x81, 0x9F sets every bit from 0x81 to 0x9F.
    for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
      result.lead_bytes.set(byte);
    }
  }
  return result;
}

size_t AnsiToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity) {
  if (length == 0) return 0;
  if (length > INT_MAX) return 0;
  // A capacity of 0 makes the system answer the needed length without writing, which is how
  // callers measure before they allocate.
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length),
                                    reinterpret_cast<wchar_t*>(wide), ClampToInt(capacity));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t WideToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (length == 0) return 0;
  if (length > INT_MAX) return 0;
  // With both last arguments null, a character the code page lacks becomes the system's default
  // character and is not reported.
  const int n =
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(wide),
                          static_cast<int>(length), ansi, ClampToInt(capacity), nullptr, nullptr);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace lintorak::platform
