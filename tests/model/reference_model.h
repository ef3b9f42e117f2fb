// A reference model of a whole import, written to be read rather than to be fast: the source
// bytes go through the cleaning, the split into a plain list of lines, the heading-line rules and
// the document assembly one step at a time, with the native single-byte code page (whose round
// trip leaves every byte as it is) or through a given code page's conversions. The tests and the
// fuzz targets compare the library with it.
#ifndef LINTORAK_TESTS_MODEL_REFERENCE_MODEL_H_
#define LINTORAK_TESTS_MODEL_REFERENCE_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintorak::model {

// One document as the host should receive it.
struct Document {
  int32_t level = 0;
  std::string title;            // what Title holds before its NUL
  bool text_given = false;      // whether the callback was called
  std::string text;             // the bytes written before the NUL
  int32_t requested_bytes = 0;  // the callback's byte count

  bool operator==(const Document&) const = default;
};

struct Import {
  int32_t begin_result = 0;  // of BeginImportSession on a readable file
  std::vector<Document> documents;
};

// The level conversion: blanks, one sign, then decimal digits within the signed 32-bit range or
// hexadecimal digits after $, x, X, 0x or 0X (at most eight significant ones, read as a 32-bit
// pattern), and nothing after them.
std::optional<int32_t> LevelValue(std::string_view text);

// TABs removed, then CR pairs from the left, then the cut at the ranking end-of-text marker.
std::string Clean(std::string text);

// The lines of a cleaned text, as the session stores them.
std::vector<std::string> Split(std::string_view text);

// The documents of a file with these bytes, delivered to a host whose callback always gives a
// buffer.
Import ImportBytes(std::string_view bytes);

// A code page's conversions to and from UTF-16, with the contract of the system's converters.
struct Converter {
  size_t (*to_wide)(const char* ansi, size_t length, char16_t* wide, size_t capacity);
  size_t (*to_ansi)(const char16_t* wide, size_t length, char* ansi, size_t capacity);
};

// The same under the converter's code page, step by step: the bytes decoded, encoded back,
// cleaned, decoded again, split as UTF-16 text, and each line encoded when it is read.
Import ImportBytes(std::string_view bytes, const Converter& converter);

}  // namespace lintorak::model

#endif  // LINTORAK_TESTS_MODEL_REFERENCE_MODEL_H_
