// SessionLines: the lines of an import session, held as one contiguous text in which every line
// is followed by LF, with a table of line starts. An 8-bit session keeps the text in the ANSI
// code page; a 16-bit one keeps UTF-16 and converts each line to 8-bit when it is read.
#ifndef LINTORAK_PLUGIN_SESSION_LINES_H_
#define LINTORAK_PLUGIN_SESSION_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "source_text.h"

namespace lintorak {

// An owned text: `length` units in use of `capacity` allocated.
template <typename CharT>
struct OwnedText {
  std::unique_ptr<CharT[]> data;
  size_t length = 0;
  size_t capacity = 0;

  static OwnedText Allocate(size_t capacity) {
    return {std::make_unique_for_overwrite<CharT[]>(capacity), 0, capacity};
  }
};

// Converts UTF-16 to the ANSI code page with the system converter's contract (see platform.h).
using WideToAnsiFunction = size_t (*)(const char16_t* wide, size_t length, char* ansi,
                                      size_t capacity);

class SessionLines {
 public:
  SessionLines() = default;

  // Both take a text whose capacity exceeds its length by at least one unit. An 8-bit source
  // text is cleaned and split in one pass; a 16-bit one has been cleaned and is split.
  static SessionLines FromAnsiSourceText(OwnedText<char> text);
  static SessionLines FromWideText(OwnedText<char16_t> text, WideToAnsiFunction wide_to_ansi);

  int32_t Count() const { return static_cast<int32_t>(starts_.size() - (starts_.size() > 0)); }

  // The first heading line at or after from, or Count(). 8-bit sessions marked their heading
  // lines while splitting; 16-bit ones convert and parse each line.
  int32_t NextHeadingLine(int32_t from, std::string& scratch) const;

  // The line at index in 8-bit text; scratch holds it when it has to be converted.
  std::string_view AnsiLine(int32_t index, std::string& scratch) const;

  // The lines [first, end), each followed by one LF, in 8-bit text.
  std::string_view AnsiLines(int32_t first, int32_t end, std::string& scratch) const;

 private:
  std::string_view ConvertSpan(size_t from, size_t to, std::string& scratch) const;

  OwnedText<char> ansi_text_;
  OwnedText<char16_t> wide_text_;
  WideToAnsiFunction wide_to_ansi_ = nullptr;
  LineStarts starts_;
  LineMarks heading_marks_;  // 8-bit sessions only
};

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_SESSION_LINES_H_
