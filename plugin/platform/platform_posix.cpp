// POSIX, for the native build: the unshared open is an exclusive, non-blocking advisory lock
// (only programs that also lock are kept out), and the ANSI code page is Windows-1252, with its
// five unassigned bytes mapped to the C1 controls of the same value, as Windows does.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/platform.h"

namespace lintorak::platform {
namespace {

// UTF-16 units of the bytes 0x80 to 0x9F; 0xA0 to 0xFF map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kDefaultChar = '?';

char16_t ByteToUnit(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t{byte};
}

char UnitToByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return kDefaultChar;
}

}  // namespace

std::optional<SourceFile> SourceFile::Open(const char* ansi_path) {
  if (ansi_path == nullptr || *ansi_path == '\0') return std::nullopt;
  const int fd = ::open(ansi_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  SourceFile file(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return file;
}

SourceFile::SourceFile(SourceFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

SourceFile::~SourceFile() { Close(); }

void SourceFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<uint64_t> SourceFile::Size() {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

size_t SourceFile::Read(char* buffer, size_t capacity) {
  const size_t ask = capacity > (size_t{1} << 30) ? (size_t{1} << 30) : capacity;
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, ask);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

CodePageInfo AnsiCodePageInfo() { return {}; }  // one byte a character, no lead bytes

size_t AnsiToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity) {
  if (length == 0 || length > INT_MAX) return 0;
  if (wide == nullptr) return length;
  if (capacity < length) return 0;
  for (size_t i = 0; i < length; ++i) wide[i] = ByteToUnit(static_cast<unsigned char>(ansi[i]));
  return length;
}

size_t WideToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (length == 0 || length > INT_MAX) return 0;
  if (ansi == nullptr) return length;
  if (capacity < length) return 0;
  for (size_t i = 0; i < length; ++i) ansi[i] = UnitToByte(wide[i]);
  return length;
}

}  // namespace lintorak::platform
