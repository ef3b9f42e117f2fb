/*
 * Decides once how a code page's bytes become lines, then applies that choice to each file. Learn
 * tries the quicker roads against the converter's own answers and falls back to the literal
 * conversions when a check fails; LinesOf then only follows the stored road. The functions that
 * serve a session also run on the probe texts, so the checks exercise the real path. Learn has to
 * come before LinesOf, which otherwise gives nothing.
 */
#include "source_decoding.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace lintorak {
namespace {

// A text has a signed 32-bit length.
constexpr size_t kLongestText = INT32_MAX;

std::optional<OwnedText<char16_t>> DecodeAnsi(const platform::AnsiConverter& converter,
                                              const char* ansi, size_t length) {
  // An empty text is answered here because the converter's 0 would count as a failure below. The
  // one unit allocated is the spare that splitting requires.
  if (length == 0) return OwnedText<char16_t>::Allocate(1);
  const size_t units = converter.to_wide(ansi, length, nullptr, 0);
  if (units == 0) return std::nullopt;
  OwnedText<char16_t> wide = OwnedText<char16_t>::Allocate(units + 1);
  wide.length = converter.to_wide(ansi, length, wide.data.get(), units);
  if (wide.length == 0) return std::nullopt;
  return wide;
}

std::optional<OwnedText<char>> EncodeAnsi(const platform::AnsiConverter& converter,
                                          const char16_t* wide, size_t length) {
  if (length == 0) return OwnedText<char>::Allocate(1);
  const size_t bytes = converter.to_ansi(wide, length, nullptr, 0);
  // Encoding can give more bytes than the file had, so the limit already applied to the file's
  // size is applied again.
  if (bytes == 0 || bytes > kLongestText) return std::nullopt;
  OwnedText<char> ansi = OwnedText<char>::Allocate(bytes + 1);
  ansi.length = converter.to_ansi(wide, length, ansi.data.get(), bytes);
  if (ansi.length == 0) return std::nullopt;
  return ansi;
}

// The system's conversions taken literally: the bytes are decoded, encoded back to 8-bit,
// cleaned, decoded again and split as 16-bit text.
std::optional<SessionLines> LinesThroughSystemConversions(const platform::AnsiConverter& converter,
                                                          OwnedText<char> bytes) {
  std::optional<OwnedText<char16_t>> decoded =
      DecodeAnsi(converter, bytes.data.get(), bytes.length);
  // Each form is released once the next one exists, so no more than two are held together. For 100
  // MB of single-byte characters the peak is about 300 MB, where keeping all four forms would take
  // 600 MB.
  bytes = {};
  if (!decoded) return std::nullopt;
  std::optional<OwnedText<char>> source =
      EncodeAnsi(converter, decoded->data.get(), decoded->length);
  decoded.reset();
  if (!source) return std::nullopt;
  // Cleaning shrinks the text in place and may leave length 0, which DecodeAnsi accepts as an
  // empty text.
  source->length = CleanSourceText(std::span<char>(source->data.get(), source->length));
  std::optional<OwnedText<char16_t>> wide =
      DecodeAnsi(converter, source->data.get(), source->length);
  source.reset();
  if (!wide) return std::nullopt;
  return SessionLines::FromWideText(std::move(*wide), converter.to_ansi);
}

std::optional<SessionLines> LinesThroughTables(const DoubleByteTables& tables,
                                               OwnedText<char> bytes) {
  std::optional<OwnedText<char>> source = tables.RoundTrip(std::move(bytes));
  if (!source) return std::nullopt;
  return SessionLines::FromAnsiSourceText(std::move(*source));
}

// Whether decoding each byte gives one unit that encodes back to that byte, ASCII as ASCII (so
// that CR, LF and NUL split the same in either form).
bool IsByteIdentity(const platform::AnsiConverter& converter) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char text = static_cast<char>(byte);
    char16_t unit = 0;
    if (converter.to_wide(&text, 1, &unit, 1) != 1) return false;
    // Above 0x7F the unit may differ from the byte as long as it comes back: 0x80 may decode to
    // 0x20AC if that encodes to 0x80 again.
    if (byte < 0x80 && unit != byte) return false;
    char back = 0;
    if (converter.to_ansi(&unit, 1, &back, 1) != 1 || back != text) return false;
  }
  return true;
}

bool SameLines(const std::optional<SessionLines>& a, const std::optional<SessionLines>& b) {
  // Two failures count as the same result; one failure does not.
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->Count() != b->Count()) return false;
  // Each side needs its own scratch, since a returned view may point into it and a shared string
  // would be overwritten before the comparison.
  std::string a_scratch, b_scratch;
  for (int32_t index = 0; index < a->Count(); ++index) {
    if (a->AnsiLine(index, a_scratch) != b->AnsiLine(index, b_scratch)) return false;
  }
  return true;
}

// Checks the tables against the system's conversions on probe texts: the round trip of every
// pair of bytes in sequence, and the lines of texts in which every lead byte stands before LF,
// CR, TAB, pairs of CRs, NUL and each end-of-text marker, and at the end of the text.
bool TablesGiveTheSystemsLines(const DoubleByteTables& tables,
                               const platform::AnsiConverter& converter,
                               const std::bitset<256>& lead_bytes) {
  // One text of 131072 bytes also tests characters that cross from one pair into the next: in 61
  // 81 61 82, a lead byte 81 is followed by the 61 of the next pair.
  std::string pairs;
  pairs.reserve(2 * 256 * 256);
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      pairs += static_cast<char>(first);
      pairs += static_cast<char>(second);
    }
  }
  const std::optional<OwnedText<char>> by_tables = tables.RoundTrip(SourceTextOf(pairs));
  const std::optional<OwnedText<char16_t>> decoded =
      DecodeAnsi(converter, pairs.data(), pairs.size());
  if (!by_tables || !decoded) return false;
  const std::optional<OwnedText<char>> by_system =
      EncodeAnsi(converter, decoded->data.get(), decoded->length);
  // Compared as bytes and not as lines: the text begins with NUL, where splitting stops, so a
  // comparison of lines would see nothing of the rest.
  if (!by_system || std::string_view(by_tables->data.get(), by_tables->length) !=
                        std::string_view(by_system->data.get(), by_system->length)) {
    return false;
  }

  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!lead_bytes[byte]) continue;
    const std::string lead(1, static_cast<char>(byte));
    // A lead byte may swallow the break or marker behind it, which changes where lines end or the
    // text is cut. The later probes set a 0x1A behind a NUL, a 0x17 alone, and a 0x1A before a
    // 0x1B. The pieces must stay separate: "\x1Ac" would be read as one hex escape, and a NUL in a
    // plain literal would end the appended text.
    const std::string probes[] = {
        "a" + lead + "\nb" + lead + "\rc" + lead + "\td" + lead + "\r\re" + lead + "\r\t\rf" +
            lead + "\r\ng" + lead + "\x1B" + "h" + lead,
        "a" + lead + std::string(1, '\0') + "b" + lead + "\x1A" + "c",
        "a" + lead + "\x17" + "b" + lead,
        "a" + lead + "\x1A" + "b" + lead + "\x1B" + "c",
    };
    for (const std::string& probe : probes) {
      // Each road consumes its text, so the probe is copied for both.
      if (!SameLines(LinesThroughTables(tables, SourceTextOf(probe)),
                     LinesThroughSystemConversions(converter, SourceTextOf(probe)))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

OwnedText<char> SourceTextOf(std::string_view bytes) {
  OwnedText<char> text = OwnedText<char>::Allocate(bytes.size() + 2);
  std::memcpy(text.data.get(), bytes.data(), bytes.size());
  text.length = bytes.size();
  return text;
}

void SourceDecoder::Learn(const platform::AnsiConverter& converter,
                          const platform::CodePageInfo& code_page) {
  // The literal road is the starting value, so a failed check needs no handling of its own. Tables
  // that were learned but did not pass may stay in tables_; LinesOf reads them only on the table
  // road.
  Road road = Road::kSystemConversions;
  if (roads_ == Roads::kFastest) {
    if (code_page.max_char_size == 1 && IsByteIdentity(converter)) {
      road = Road::kSingleByte;
    } else if (code_page.max_char_size == 2 && code_page.lead_bytes.any() &&
               tables_.Learn(converter, code_page.lead_bytes) &&
               TablesGiveTheSystemsLines(tables_, converter, code_page.lead_bytes)) {
      road = Road::kDoubleByteTables;
    }
  }
  // Stored after the last step that can throw, so after an exception learned() is still false and
  // the next Begin tries again.
  converter_ = converter;
  road_ = road;
}

std::optional<SessionLines> SourceDecoder::LinesOf(OwnedText<char> bytes) const {
  switch (road_) {
    case Road::kSingleByte:
      // Decoding and encoding again would give the same bytes: they are the source text.
      return SessionLines::FromAnsiSourceText(std::move(bytes));
    case Road::kDoubleByteTables:
      return LinesThroughTables(tables_, std::move(bytes));
    case Road::kSystemConversions:
      return LinesThroughSystemConversions(converter_, std::move(bytes));
    case Road::kUnlearned:
      break;
  }
  return std::nullopt;
}

}  // namespace lintorak
