/*
 * Splits a heading line into its level and title, and converts the level text to a signed 32-bit
 * integer. ParseHeadLine checks the prefix, cuts out the level text and passes it to
 * ParseInt32Strict, which takes off blanks, sign and radix mark and leaves the digits to a
 * hexadecimal or a decimal helper. A helper answers nullopt for a bad digit or an excess value,
 * and ParseHeadLine turns that into level 0, so a malformed level never stops a line from being a
 * heading.
 */
#include "head_line.h"

namespace lintorak {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<int32_t> ParseHexDigits(std::string_view digits, bool negative) {
  uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Counting starts at the first non-zero digit, so leading zeros are free: "000000001" gives 1,
    // while nine significant digits are refused. "FFFFFFFF" gives -1, and "-FFFFFFFF" gives 1.
    if (significant > 0 || digit != 0) {
      if (++significant > 8) return std::nullopt;
    }
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  // The digits are a 32-bit pattern; a minus negates it modulo 2^32.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseDecimalDigits(std::string_view digits, bool negative) {
  constexpr uint32_t kLargestMagnitude = 2147483648u;
  uint32_t magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint32_t digit = static_cast<uint32_t>(c - '0');
    // Tested before multiplying, so magnitude cannot wrap. At 214748364 a digit 8 passes and gives
    // 2147483648, but a digit 9 lowers the limit to 214748363 and is refused.
    if (magnitude > (kLargestMagnitude - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // 2147483648 exists only as a negative number; with a minus it becomes the smallest int32_t.
  if (!negative && magnitude == kLargestMagnitude) return std::nullopt;
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ParseInt32Strict(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hexadecimal = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hexadecimal = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hexadecimal = true;
    i += 2;
  }
  const std::string_view digits = text.substr(i);
  // A sign or radix mark with nothing after it, such as "-" or "0x", ends here.
  if (digits.empty()) return std::nullopt;
  return hexadecimal ? ParseHexDigits(digits, negative) : ParseDecimalDigits(digits, negative);
}

// For ".HEAD 2 N Intro text" the level is 2, "N" is skipped and the title is "Intro text"; for
// ".HEAD 2 Intro" no blank follows the word, so the title is "Intro".
bool ParseHeadLine(std::string_view line, std::string_view& title, int32_t& level) {
  level = 0;
  if (!IsHeadLine(line)) return false;
  std::string_view rest = line.substr(kHeadLinePrefix.size());

  // The level text runs up to the next blank; without one it is empty and does not convert.
  const size_t level_end = rest.find(' ');
  if (level_end != std::string_view::npos) {
    level = ParseInt32Strict(rest.substr(0, level_end)).value_or(0);
    rest.remove_prefix(level_end + 1);
  }
  // The second word is skipped only when a blank follows it; otherwise it is the title.
  const size_t word_end = rest.find(' ');
  if (word_end != std::string_view::npos) rest.remove_prefix(word_end + 1);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  title = rest;
  return true;
}

}  // namespace lintorak
