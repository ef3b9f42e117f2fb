// Decoding the source file's bytes in the ANSI code page: the text that the system's conversions
// make of them (decoded, encoded back, cleaned, decoded again and split into lines). Three roads
// give the same lines. Under a code page in which every byte is a character of its own and comes
// back as itself, the bytes are the source text; under a double-byte code page whose conversions
// the plug-in has learned as tables, the round trip is a table lookup per character and the text
// stays 8-bit; under any other the system's conversions run literally, and the lines are held as
// 16-bit text. The literal road is also the reference against which the tables are checked.
#ifndef LINTORAK_PLUGIN_SOURCE_DECODING_H_
#define LINTORAK_PLUGIN_SOURCE_DECODING_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "double_byte_tables.h"
#include "platform/platform.h"
#include "session_lines.h"

namespace lintorak {

// A source text as the file reading gives it: the bytes, and two spare bytes behind them, one
// for the LF that splitting puts behind a last line without a break, one for a round trip that
// turns a lone lead byte at the end into a character of two bytes.
OwnedText<char> SourceTextOf(std::string_view bytes);

class SourceDecoder {
 public:
  enum class Road : uint8_t { kUnlearned, kSingleByte, kDoubleByteTables, kSystemConversions };
  // The roads that may be taken: the fastest that gives the system's lines, or the literal one.
  enum class Roads : uint8_t { kFastest, kSystemConversionsOnly };

  constexpr explicit SourceDecoder(Roads roads = Roads::kFastest) : roads_(roads) {}

  // Learns which road gives the code page's lines (tables are learned and checked against the
  // system's conversions here). Throws std::bad_alloc when memory runs out; the road then stays
  // unlearned.
  void Learn(const platform::AnsiConverter& converter, const platform::CodePageInfo& code_page);

  Road road() const { return road_; }
  bool learned() const { return road_ != Road::kUnlearned; }

  // The session's lines for the file's bytes, whose buffer keeps two spare bytes behind them
  // (as SourceTextOf gives them).
  // Nothing when the bytes do not decode. Needs a learned road; throws std::bad_alloc.
  std::optional<SessionLines> LinesOf(OwnedText<char> bytes) const;

 private:
  Roads roads_;
  Road road_ = Road::kUnlearned;
  platform::AnsiConverter converter_{};
  DoubleByteTables tables_;
};

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_SOURCE_DECODING_H_
