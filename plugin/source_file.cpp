#include "source_file.h"

#include <cstdint>

#include "platform/platform.h"

namespace lintorak {
namespace {

// The read buffer's size is a signed 32-bit count.
constexpr uint64_t kLargestSourceFile = INT32_MAX;

// Every text below keeps one spare unit, which splitting needs for a last line without a break.
std::optional<OwnedText<char>> ReadWholeFile(platform::SourceFile& file) {
  const std::optional<uint64_t> size = file.Size();
  if (!size || *size > kLargestSourceFile) return std::nullopt;
  const size_t length = static_cast<size_t>(*size);
  OwnedText<char> bytes = OwnedText<char>::Allocate(length + 1);
  while (bytes.length < length) {
    const size_t got = file.Read(bytes.data.get() + bytes.length, length - bytes.length);
    if (got == 0) return std::nullopt;  // a read error, or the file ended early
    bytes.length += got;
  }
  return bytes;
}

std::optional<OwnedText<char16_t>> DecodeAnsi(const char* ansi, size_t length) {
  if (length == 0) return OwnedText<char16_t>::Allocate(1);
  const size_t units = platform::AnsiToWide(ansi, length, nullptr, 0);
  if (units == 0) return std::nullopt;
  OwnedText<char16_t> wide = OwnedText<char16_t>::Allocate(units + 1);
  wide.length = platform::AnsiToWide(ansi, length, wide.data.get(), units);
  if (wide.length == 0) return std::nullopt;
  return wide;
}

std::optional<OwnedText<char>> EncodeAnsi(const char16_t* wide, size_t length) {
  if (length == 0) return OwnedText<char>::Allocate(1);
  const size_t bytes = platform::WideToAnsi(wide, length, nullptr, 0);
  if (bytes == 0 || bytes > kLargestSourceFile) return std::nullopt;
  OwnedText<char> ansi = OwnedText<char>::Allocate(bytes + 1);
  ansi.length = platform::WideToAnsi(wide, length, ansi.data.get(), bytes);
  if (ansi.length == 0) return std::nullopt;
  return ansi;
}

// A code page that is not byte for byte its own inverse takes the system's road: the bytes are
// decoded, encoded back to 8-bit, cleaned, decoded again and split as 16-bit text.
std::optional<SessionLines> LoadThroughWideText(OwnedText<char> bytes) {
  std::optional<OwnedText<char16_t>> decoded = DecodeAnsi(bytes.data.get(), bytes.length);
  bytes = {};
  if (!decoded) return std::nullopt;
  std::optional<OwnedText<char>> source = EncodeAnsi(decoded->data.get(), decoded->length);
  decoded.reset();
  if (!source) return std::nullopt;
  source->length = CleanSourceText(std::span<char>(source->data.get(), source->length));
  std::optional<OwnedText<char16_t>> wide = DecodeAnsi(source->data.get(), source->length);
  source.reset();
  if (!wide) return std::nullopt;
  return SessionLines::FromWideText(std::move(*wide), &platform::WideToAnsi);
}

}  // namespace

std::optional<SessionLines> LoadSessionLines(const char* ansi_path) {
  std::optional<platform::SourceFile> file = platform::SourceFile::Open(ansi_path);
  if (!file) return std::nullopt;
  std::optional<OwnedText<char>> bytes = ReadWholeFile(*file);
  if (!bytes) return std::nullopt;
  if (!platform::AnsiCodePageIsByteIdentity()) return LoadThroughWideText(std::move(*bytes));

  // Decoding and encoding again would give the same bytes: the file's bytes are the source text.
  return SessionLines::FromAnsiSourceText(std::move(*bytes));
}

}  // namespace lintorak
