/*
 * Converts ANSI or UTF-16 text to UTF-8 and writes JSON string literals. ANSI text goes through
 * the supplied converter to UTF-16 and back, and moves on to the UTF-8 step only if the bytes
 * return unchanged. Text that can't be carried over exactly gives nullopt; a caller can still
 * write its raw bytes with the byte form of the JSON string, which needs no code page.
 */
#include "document_text.h"

#include <cstdio>

namespace lintorak::host {
namespace {

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The JSON string of UTF-8 text, or with `bytes_as_characters` of bytes that each stand for the
// character of the same number, written as \u00XX from 0x7F up so that the string stays ASCII.
std::string JsonString(std::string_view bytes, bool bytes_as_characters) {
  std::string out = "\"";
  out.reserve(bytes.size() + 2);
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass the test for control
    // characters below 0x20.
    const auto b = static_cast<unsigned char>(c);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += c;
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || (bytes_as_characters && b >= 0x7F)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::optional<std::string> Utf8OfUtf16(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    if (IsHighSurrogate(unit) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      // Joins the pair and steps past its low half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, four bytes in UTF-8.
      AppendUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (wide[++i] - 0xDC00), out);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // A surrogate without its partner has no valid UTF-8 form, so the whole text is refused.
      return std::nullopt;
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::optional<std::string> Utf8OfAnsi(std::string_view ansi,
                                      const platform::AnsiConverter& converter) {
  // Empty input must leave early, since a length of zero counts as failure below.
  if (ansi.empty()) return std::string();
  const size_t wide_length = converter.to_wide(ansi.data(), ansi.size(), nullptr, 0);
  if (wide_length == 0) return std::nullopt;
  std::u16string wide(wide_length, u'\0');
  if (converter.to_wide(ansi.data(), ansi.size(), wide.data(), wide.size()) != wide_length) {
    return std::nullopt;
  }
  // Converting back exposes bytes that the first conversion replaced or merged: two inputs with
  // the same UTF-16 form can't both match.
  const size_t back_length = converter.to_ansi(wide.data(), wide.size(), nullptr, 0);
  std::string back(back_length, '\0');
  if (back_length == 0 ||
      converter.to_ansi(wide.data(), wide.size(), back.data(), back.size()) != back_length ||
      back != ansi) {
    return std::nullopt;
  }
  return Utf8OfUtf16(wide);
}

std::string JsonStringOfUtf8(std::string_view utf8) { return JsonString(utf8, false); }

std::string JsonStringOfBytes(std::string_view bytes) { return JsonString(bytes, true); }

}  // namespace lintorak::host
