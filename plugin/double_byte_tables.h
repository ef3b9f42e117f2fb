// A double-byte ANSI code page as tables: what the system's decoder makes of each byte and of
// each lead byte with the byte after it, and what its encoder gives back for that character.
// Learned from the converters once; the round trip (decode, encode back) over an 8-bit text is
// then a table lookup per character, and its result stays 8-bit.
#ifndef LINTORAK_PLUGIN_DOUBLE_BYTE_TABLES_H_
#define LINTORAK_PLUGIN_DOUBLE_BYTE_TABLES_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "session_lines.h"

namespace lintorak {

class DoubleByteTables {
 public:
  constexpr DoubleByteTables() = default;

  // Learns the tables from the converter, for a code page whose characters are one byte or a
  // lead byte and one more. Answers false when the converter does not behave as such tables
  // describe, or when the round trip could leave a text whose cleaning and splitting in 8-bit
  // differ from the system's second decoding (see the .cpp); the tables are then unusable.
  // Throws std::bad_alloc when memory runs out.
  bool Learn(const platform::AnsiConverter& converter, const std::bitset<256>& lead_bytes);

  // The text decoded and encoded back, as the converter does it. Works in place while the result
  // fits in front of the bytes still to be read, and in a new text of the exact size otherwise;
  // the result keeps one spare byte behind its length. Nothing when the result would pass
  // INT32_MAX bytes. Throws std::bad_alloc when memory runs out.
  std::optional<OwnedText<char>> RoundTrip(OwnedText<char> text) const;

 private:
  // A step of the decoder: bits 0-15 the bytes that its character encodes to (the first in the
  // low byte), bits 16-17 their count, kTakesTwo when the step takes two bytes, kKeepsBytes when
  // the encoded bytes are the bytes the step took.
  using Step = uint32_t;
  static constexpr Step kTakesTwo = Step{1} << 18;
  static constexpr Step kKeepsBytes = Step{1} << 19;

  // The step that begins at p, before end. The byte after one that is no lead byte is not
  // looked at, so that those steps take few cache lines.
  Step StepAt(const uint8_t* p, const uint8_t* end) const {
    return p + 1 == end ? last_steps_[*p] : steps_[*p][p[1] & (0u - is_lead_[*p])];
  }
  static size_t Taken(Step step) { return (step & kTakesTwo) != 0 ? 2 : 1; }
  // Writes the step's encoded bytes at out; answers the end of them.
  static uint8_t* WriteStep(Step step, uint8_t* out) {
    out[0] = static_cast<uint8_t>(step);
    const unsigned count = (step >> 16) & 3;
    if (count == 2) out[1] = static_cast<uint8_t>(step >> 8);
    return out + count;
  }

  // For the step that begins with p[0] and p[1] (p[1] readable): whether it takes two bytes,
  // and whether it keeps its bytes. Bitmaps of 8 KiB each stay in the first-level cache.
  using Bitmap = std::array<uint32_t, 2048>;
  static unsigned PairIndex(const uint8_t* p) { return unsigned{p[0]} << 8 | p[1]; }
  static unsigned Bit(const Bitmap& bits, unsigned index) {
    return (bits[index >> 5] >> (index & 31)) & 1;
  }

  // From a step start before last, the length of the run of steps that keep their bytes: it
  // ends at the first step that changes its bytes, or at last or just past it.
  size_t KeptRunLength(const uint8_t* from, const uint8_t* last) const;

  // The round trip finished in a new text of the exact size: [data, write) is done, and the
  // text's bytes from p on are still to be converted.
  std::optional<OwnedText<char>> Regrown(OwnedText<char> text, const uint8_t* write,
                                         const uint8_t* p) const;

  // Converts [p, end) into out, which has room for the whole result; answers its end.
  uint8_t* ConvertInto(const uint8_t* p, const uint8_t* end, uint8_t* out) const;

  // The step that begins with a byte, by the byte after it (which a byte that is no lead byte
  // does not take), and the step of a byte that ends the text.
  std::array<std::array<Step, 256>, 256> steps_{};
  std::array<Step, 256> last_steps_{};
  std::array<uint8_t, 256> is_lead_{};  // 1 for a lead byte, else 0
  Bitmap takes_two_bits_{};
  Bitmap keeps_bits_{};
  // Every byte below 0x80 is a step of its own that keeps its byte.
  bool ascii_keeps_bytes_ = false;
};

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_DOUBLE_BYTE_TABLES_H_
