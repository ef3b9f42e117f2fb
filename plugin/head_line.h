// Heading-line recognition: whether a line opens a document, and its level and title.
#ifndef LINTORAK_PLUGIN_HEAD_LINE_H_
#define LINTORAK_PLUGIN_HEAD_LINE_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace lintorak {

// The level conversion: blanks, one optional sign, then decimal digits within the signed 32-bit
// range or hexadecimal digits ($, x, X, 0x or 0X first) read as a 32-bit pattern, and nothing
// after the digits.
std::optional<int32_t> ParseInt32Strict(std::string_view text);

// What every heading line begins with: ParseHeadLine answers true exactly for the lines that
// begin with it.
inline constexpr std::string_view kHeadLinePrefix = ".HEAD ";

inline bool IsHeadLine(std::string_view line) { return line.starts_with(kHeadLinePrefix); }

// Answers true for a heading line: ".HEAD ", the level text up to the next blank, one word, and
// the title. Sets level to 0 first, then to the converted level text; a level text that does not
// convert leaves it 0. title is set (to a view into line) only for a heading line.
bool ParseHeadLine(std::string_view line, std::string_view& title, int32_t& level);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_HEAD_LINE_H_
