/*
 * Turns source bytes into the documents expected from an import, keeping no state between calls.
 * Both ImportBytes overloads run Clean before SplitText and meet in ImportLines; the converter
 * overload adds round trips around these steps, so code-page effects are already in the lines that
 * are assembled. ParseHead serves twice there: it reads a document's first line and, through
 * IsHeadingLine, finds where its body stops. LevelValue rejects malformed numbers, which ParseHead
 * turns into level 0.
 */
#include "reference_model.h"

#include <charconv>
#include <cstdint>

#include "plugin_interface.h"

namespace lintorak::model {
namespace {

constexpr size_t kNone = std::string::npos;

// The 1-based position of the first blank, or 0 when there is none.
size_t BlankPosition(std::string_view text) {
  const size_t at = text.find(' ');
  return at == kNone ? 0 : at + 1;
}

// Whole text as digits of the base, into a 64-bit value; nothing when any byte is no digit.
std::optional<uint64_t> Digits(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars takes neither blanks, a plus nor a 0x prefix, and no minus for an unsigned value,
  // so a second sign such as "+-5" fails here, as does a value beyond 64 bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool ParseHead(std::string_view line, std::string& title, int32_t& level) {
  level = 0;
  if (!line.starts_with(".HEAD ")) return false;
  std::string rest(line.substr(6));
  const size_t p = BlankPosition(rest);
  // Without a blank after the level field the level is 0 and the field stays as the title: ".HEAD
  // 5" gives level 0, title "5". ".HEAD 3 Three" gives level 3 and, with no second blank, title
  // "Three".
  level = LevelValue(std::string_view(rest).substr(0, p == 0 ? 0 : p - 1)).value_or(0);
  rest.erase(0, p);
  const size_t q = BlankPosition(rest);
  rest.erase(0, q);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  title = rest;
  return true;
}

bool IsHeadingLine(std::string_view line) {
  std::string title;
  int32_t level;
  return ParseHead(line, title, level);
}

// The lines of a text: CR LF, a lone CR and a lone LF end a line; the first NUL ends the text.
template <typename CharT>
std::vector<std::basic_string<CharT>> SplitText(std::basic_string_view<CharT> text) {
  std::vector<std::basic_string<CharT>> lines;
  size_t at = 0;
  // The end of the text counts as a NUL.
  const auto current = [&] { return at < text.size() ? text[at] : CharT{0}; };
  const auto ends_line = [](CharT c) { return c == CharT{'\r'} || c == CharT{'\n'} || c == 0; };
  while (current() != CharT{0}) {
    size_t end = at;
    while (end < text.size() && !ends_line(text[end])) ++end;
    lines.emplace_back(text.substr(at, end - at));
    at = end;
    // CR is tested before LF so that CR LF ends one line, while LF CR ends two, the second one
    // empty. A terminator at the very end adds no empty line.
    if (current() == CharT{'\r'}) ++at;
    if (current() == CharT{'\n'}) ++at;
  }
  return lines;
}

std::u16string Decode(const Converter& converter, std::string_view bytes) {
  std::u16string wide(converter.to_wide(bytes.data(), bytes.size(), nullptr, 0), u'\0');
  converter.to_wide(bytes.data(), bytes.size(), wide.data(), wide.size());
  return wide;
}

std::string Encode(const Converter& converter, std::u16string_view wide) {
  std::string bytes(converter.to_ansi(wide.data(), wide.size(), nullptr, 0), '\0');
  converter.to_ansi(wide.data(), wide.size(), bytes.data(), bytes.size());
  return bytes;
}

// The documents that an import of these session lines delivers.
Import ImportLines(const std::vector<std::string>& lines) {
  Import import;
  import.begin_result = lines.empty() ? PluginResultNone : PluginResultDone;
  size_t next = 0;
  while (next < lines.size()) {
    Document document;
    std::string title;
    ParseHead(lines[next], title, document.level);
    // The first line opens a document even when it is no heading; ParseHead then leaves the title
    // empty and the level 0. A heading with an empty title also shows its whole line, but keeps
    // its level.
    if (title.empty()) title = lines[next];
    document.title = title.substr(0, 256);
    ++next;

    std::string text;
    for (; next < lines.size() && !IsHeadingLine(lines[next]); ++next) text += lines[next] + '\n';
    // "  about this file" becomes 16 bytes with its LF, so 17 are requested with the NUL. A body
    // of nothing but blanks and control bytes ends up empty, and no text is given.
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
    text.erase(0, first);
    if (!text.empty()) {
      document.text_given = true;
      document.text = text;
      document.requested_bytes = static_cast<int32_t>(text.size() + 1);
    }
    import.documents.push_back(document);
  }
  return import;
}

}  // namespace

std::optional<int32_t> LevelValue(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  bool minus = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    minus = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    text.remove_prefix(1);
  } else {
    // Decimal: the value itself must lie in the signed 32-bit range.
    const std::optional<uint64_t> magnitude = Digits(text, 10);
    if (!magnitude || *magnitude > (minus ? 2147483648u : 2147483647u)) return std::nullopt;
    // Negating in 64 bits lets -2147483648 through without overflow.
    return static_cast<int32_t>(minus ? -static_cast<int64_t>(*magnitude)
                                      : static_cast<int64_t>(*magnitude));
  }
  // Hexadecimal: a 32-bit pattern, negated modulo 2^32 by a minus.
  const std::optional<uint64_t> pattern = Digits(text, 16);
  if (!pattern || *pattern > 0xFFFFFFFFu) return std::nullopt;
  const uint32_t bits = static_cast<uint32_t>(*pattern);
  // "$FFFFFFFF" and "-$1" both give -1.
  return static_cast<int32_t>(minus ? 0u - bits : bits);
}

std::string Clean(std::string text) {
  std::erase(text, '\t');
  // Removing TABs first lets CR TAB CR count as a pair. Three CRs leave one. Searching on from the
  // same place suffices, since the byte before the leftmost pair is no CR.
  for (size_t at = text.find("\r\r"); at != kNone; at = text.find("\r\r", at)) text.erase(at, 2);
  // The order of the list decides, not the position: a 0x1A cuts the text even when a 0x1B stands
  // earlier, and that 0x1B stays.
  for (const char marker : {'\x1A', '\x1B', '\x17'}) {
    const size_t at = text.find(marker);
    if (at != kNone) {
      text.resize(at);
      break;
    }
  }
  return text;
}

std::vector<std::string> Split(std::string_view text) { return SplitText(text); }

Import ImportBytes(std::string_view bytes) { return ImportLines(Split(Clean(std::string(bytes)))); }

Import ImportBytes(std::string_view bytes, const Converter& converter) {
  // This round trip can change bytes before Clean sees them: in the model code page 0x81 CR
  // becomes 0x81 0x45, so that CR no longer ends a line.
  const std::string source = Encode(converter, Decode(converter, bytes));
  const std::u16string cleaned = Decode(converter, Clean(source));
  std::vector<std::string> lines;
  for (const std::u16string& line : SplitText(std::u16string_view(cleaned))) {
    lines.push_back(Encode(converter, line));
  }
  return ImportLines(lines);
}

}  // namespace lintorak::model
