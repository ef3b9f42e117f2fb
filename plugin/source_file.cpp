#include "source_file.h"

#include <cstdint>

#include "platform/platform.h"

namespace lintorak {
namespace {

// The read buffer's size is a signed 32-bit count.
constexpr uint64_t kLargestSourceFile = INT32_MAX;

// The file's bytes with two spare bytes behind them, as SourceTextOf gives a text.
std::optional<OwnedText<char>> ReadWholeFile(platform::SourceFile& file) {
  const std::optional<uint64_t> size = file.Size();
  if (!size || *size > kLargestSourceFile) return std::nullopt;
  const size_t length = static_cast<size_t>(*size);
  OwnedText<char> bytes = OwnedText<char>::Allocate(length + 2);
  while (bytes.length < length) {
    const size_t got = file.Read(bytes.data.get() + bytes.length, length - bytes.length);
    if (got == 0) return std::nullopt;  // a read error, or the file ended early
    bytes.length += got;
  }
  return bytes;
}

}  // namespace

std::optional<SessionLines> LoadSessionLines(const char* ansi_path, const SourceDecoder& decoder) {
  std::optional<platform::SourceFile> file = platform::SourceFile::Open(ansi_path);
  if (!file) return std::nullopt;
  std::optional<OwnedText<char>> bytes = ReadWholeFile(*file);
  if (!bytes) return std::nullopt;
  return decoder.LinesOf(std::move(*bytes));
}

}  // namespace lintorak
