// The plug-in's only contact with the operating system: the unshared source file and the
// system ANSI code page. One implementation per platform stands beside this header
// (platform_win.cpp, platform_posix.cpp); everything above it is pure.
#ifndef LINTORAK_PLUGIN_PLATFORM_PLATFORM_H_
#define LINTORAK_PLUGIN_PLATFORM_PLATFORM_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace lintorak::platform {

// An open source file: read access only, and no other open of the file for reading, writing or
// deleting succeeds while it is held. Closed when the object goes.
class SourceFile {
 public:
  // Opens the file named by a NUL-terminated path in the ANSI code page; a null or empty path
  // names no file. Fails for anything that is not an existing, readable, unshared regular file.
  static std::optional<SourceFile> Open(const char* ansi_path);

  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  // The file's size in bytes, or nothing when it cannot be taken.
  std::optional<uint64_t> Size();

  // Reads up to `capacity` bytes at the current position. Answers the count read; 0 means an
  // error or the end of the file.
  size_t Read(char* buffer, size_t capacity);

 private:
  explicit SourceFile(intptr_t handle) : handle_(handle) {}
  void Close();

  intptr_t handle_;
};

// What the system tells of its ANSI code page.
struct CodePageInfo {
  uint32_t max_char_size = 1;   // bytes in its longest character
  std::bitset<256> lead_bytes;  // the bytes that begin a character of two bytes
};
CodePageInfo AnsiCodePageInfo();

// Conversions in the ANSI code page with the semantics of the system's converters: a null
// output asks for the length the output would have; otherwise the output is written and its
// length answered. 0 for a non-empty input means the conversion failed. Inputs longer than
// INT32_MAX units fail.
size_t AnsiToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity);
size_t WideToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity);

// A code page's conversions as a value, so that what is built on them can be handed another
// code page's in place of the system's (the tests' models do).
struct AnsiConverter {
  size_t (*to_wide)(const char* ansi, size_t length, char16_t* wide, size_t capacity);
  size_t (*to_ansi)(const char16_t* wide, size_t length, char* ansi, size_t capacity);
};
inline AnsiConverter SystemAnsiConverter() { return {&AnsiToWide, &WideToAnsi}; }

}  // namespace lintorak::platform

#endif  // LINTORAK_PLUGIN_PLATFORM_PLATFORM_H_
