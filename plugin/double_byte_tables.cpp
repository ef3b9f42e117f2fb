#include "double_byte_tables.h"

#include <bit>
#include <cstring>
#include <vector>

namespace lintorak {
namespace {

// Bytes that cleaning or splitting acts on: NUL, TAB, LF, CR and the end-of-text markers.
constexpr bool IsSourceControl(unsigned byte) {
  return byte == 0x00 || byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x17 ||
         byte == 0x1A || byte == 0x1B;
}

// Units that end a line of the decoded text.
constexpr bool IsLineBreakUnit(char16_t unit) { return unit == 0 || unit == 0x0A || unit == 0x0D; }

constexpr unsigned EncodedCount(uint32_t step) { return (step >> 16) & 3; }

constexpr unsigned EncodedByte(uint32_t step, unsigned index) {
  return (step >> (8 * index)) & 0xFF;
}

// Whether the `length` bytes from p, a multiple of the word size, are all below 0x80.
bool IsAscii(const uint8_t* p, size_t length) {
  using Word = uintptr_t;
  constexpr Word kHighBits = ~Word{0} / 0xFF * 0x80;
  Word high = 0;
  for (size_t i = 0; i < length; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, p + i, sizeof word);
    high |= word;
  }
  return (high & kHighBits) == 0;
}

}  // namespace

// The tables stand for the system's round trip only when the decoder works from left to right
// in steps of one byte, or of a lead byte and the byte after it, each step decided by its own
// bytes alone and giving one unit. Learning also makes sure that every step's encoded bytes form
// a step of their own again, which decodes to the same unit and encodes to the same bytes
// ("stable"), and that no TAB, CR, LF, NUL or end-of-text marker is ever the second byte of
// one. A round-tripped text is then a sequence of stable steps: cleaning removes whole one-byte
// steps and cuts between steps, so decoding the cleaned text again gives the same steps, its
// line breaks are exactly its CR, LF and NUL bytes, and encoding each line gives its bytes back.
// The system's second decoding and the encoding of each line leave the text as it is, and the
// 8-bit cleaning and splitting of the single-byte road give the same lines.
bool DoubleByteTables::Learn(const platform::AnsiConverter& converter,
                             const std::bitset<256>& lead_bytes) {
  // The unit that each step decodes to, needed for the checks only.
  std::vector<char16_t> last_units(256);
  std::vector<char16_t> units(256 * 256);

  char16_t cached_unit = 0;
  Step cached_encoding = 0;
  bool cached = false;
  const auto encode = [&](char16_t unit, Step& encoding) {
    if (!cached || unit != cached_unit) {
      char bytes[2] = {};
      const size_t count = converter.to_ansi(&unit, 1, bytes, sizeof bytes);
      if (count == 0) return false;  // more than two bytes, or no encoding at all
      cached_encoding = static_cast<uint8_t>(bytes[0]) |
                        (count == 2 ? Step{static_cast<uint8_t>(bytes[1])} << 8 : 0) |
                        Step(count) << 16;
      cached_unit = unit;
      cached = true;
    }
    encoding = cached_encoding;
    return true;
  };

  for (unsigned byte = 0; byte < 256; ++byte) {
    const char text = static_cast<char>(byte);
    char16_t unit = 0;
    if (converter.to_wide(&text, 1, &unit, 1) != 1) return false;
    Step step = 0;
    if (!encode(unit, step)) return false;
    if (EncodedCount(step) == 1 && EncodedByte(step, 0) == byte) step |= kKeepsBytes;
    last_units[byte] = unit;
    last_steps_[byte] = step;
  }
  for (unsigned first = 0; first < 256; ++first) {
    if (!lead_bytes[first]) {
      // The byte after one that is no lead byte begins the next step.
      steps_[first].fill(last_steps_[first]);
      std::fill_n(units.begin() + first * 256, 256, last_units[first]);
      continue;
    }
    for (unsigned second = 0; second < 256; ++second) {
      const char text[2] = {static_cast<char>(first), static_cast<char>(second)};
      char16_t pair[2] = {};
      const size_t count = converter.to_wide(text, 2, pair, 2);
      Step step = 0;
      if (count == 1) {
        step = kTakesTwo;
      } else if (count != 2 || pair[1] != last_units[second]) {
        return false;  // the second byte did not begin a step of its own either
      }                // else the lead byte stood alone, and the second byte begins the next step
      Step encoding = 0;
      if (!encode(pair[0], encoding)) return false;
      step |= encoding;
      const bool keeps = (step & kTakesTwo) != 0
                             ? EncodedCount(step) == 2 && EncodedByte(step, 0) == first &&
                                   EncodedByte(step, 1) == second
                             : EncodedCount(step) == 1 && EncodedByte(step, 0) == first;
      if (keeps) step |= kKeepsBytes;
      units[first * 256 + second] = pair[0];
      steps_[first][second] = step;
    }
  }

  // The bytes that cleaning and splitting act on are steps of their own, decode to themselves
  // and come back unchanged.
  for (unsigned byte = 0; byte < 0x20; ++byte) {
    if (IsSourceControl(byte) &&
        (lead_bytes[byte] || last_units[byte] != byte || (last_steps_[byte] & kKeepsBytes) == 0)) {
      return false;
    }
  }
  // Apart from them no step decodes to a unit that ends a line. (A lead byte alone is never a
  // step of a round-tripped text: its encoded bytes are checked below.)
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      const bool takes_two = (steps_[first][second] & kTakesTwo) != 0;
      if (lead_bytes[first] && !takes_two) continue;
      const char16_t unit = units[first * 256 + second];
      if (IsLineBreakUnit(unit) && (takes_two || unit != first)) return false;
    }
  }

  const auto is_stable = [&](Step step, bool ends_text) {
    const unsigned first = EncodedByte(step, 0);
    if (EncodedCount(step) == 2) {
      const unsigned second = EncodedByte(step, 1);
      if (!lead_bytes[first] || IsSourceControl(second)) return false;
      const Step again = steps_[first][second];
      return (again & kTakesTwo) != 0 && (again & kKeepsBytes) != 0;
    }
    // A lone lead byte stays one step only where nothing follows it.
    if (lead_bytes[first] && (!ends_text || IsLineBreakUnit(last_units[first]))) return false;
    return (last_steps_[first] & kKeepsBytes) != 0;
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (!is_stable(last_steps_[byte], lead_bytes[byte])) return false;
    if (!lead_bytes[byte]) continue;
    for (const Step step : steps_[byte]) {
      if (!is_stable(step, false)) return false;
    }
  }

  ascii_keeps_bytes_ = true;
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    if (lead_bytes[byte] || (last_steps_[byte] & kKeepsBytes) == 0) ascii_keeps_bytes_ = false;
  }
  takes_two_bits_.fill(0);
  keeps_bits_.fill(0);
  for (unsigned first = 0; first < 256; ++first) {
    is_lead_[first] = lead_bytes[first] ? 1 : 0;
    for (unsigned second = 0; second < 256; ++second) {
      const unsigned index = first << 8 | second;
      const uint32_t bit = uint32_t{1} << (index & 31);
      if ((steps_[first][second] & kTakesTwo) != 0) takes_two_bits_[index >> 5] |= bit;
      if ((steps_[first][second] & kKeepsBytes) != 0) keeps_bits_[index >> 5] |= bit;
    }
  }
  return true;
}

std::optional<OwnedText<char>> DoubleByteTables::RoundTrip(OwnedText<char> text) const {
  if (text.length == 0) return text;
  uint8_t* const data = reinterpret_cast<uint8_t*>(text.data.get());
  const uint8_t* const last = data + text.length - 1;  // a step there is the byte alone
  uint8_t* p = data;
  uint8_t* write = data;  // never after p
  while (p < last) {
    // A run of steps that keep their bytes moves as it is, and only once something before it
    // has changed length.
    const size_t kept = KeptRunLength(p, last);
    if (write != p) std::memmove(write, p, kept);
    write += kept;
    p += kept;
    if (p >= last) break;
    const Step step = StepAt(p, last + 1);
    // The step's bytes were read; its encoded bytes must not reach the bytes still to be read.
    if (write + EncodedCount(step) > p + Taken(step)) return Regrown(std::move(text), write, p);
    write = WriteStep(step, write);
    p += Taken(step);
  }
  if (p == last) {
    const Step step = last_steps_[*p];
    // The last byte of the buffer stays free for the split.
    if (write + EncodedCount(step) > data + text.capacity - 1) {
      return Regrown(std::move(text), write, p);
    }
    write = WriteStep(step, write);
  }
  text.length = static_cast<size_t>(write - data);
  return text;
}

// Step starts are found byte by byte rather than step by step: a byte begins a step unless the
// byte before it is a lead byte that begins one (a step that keeps its bytes and begins with a
// lead byte takes two). Every byte's test is then independent of the tables' answers for the
// bytes before it, which keeps the loop free of a chain of lookups.
size_t DoubleByteTables::KeptRunLength(const uint8_t* const from, const uint8_t* last) const {
  constexpr size_t kBlock = 32;
  const uint8_t* p = from;
  while (static_cast<size_t>(last - p) > kBlock) {
    if (ascii_keeps_bytes_ && IsAscii(p, kBlock)) {
      p += kBlock;
      continue;
    }
    uint32_t starts = 1;  // whether p[i] begins a step
    uint32_t changes = 0;
    for (uint32_t i = 0; i < kBlock; ++i) {
      changes |= (starts & (Bit(keeps_bits_, PairIndex(p + i)) ^ 1)) << i;
      starts = (starts & is_lead_[p[i]]) ^ 1;
    }
    if (changes != 0) return static_cast<size_t>(p - from) + std::countr_zero(changes);
    p += kBlock + (starts ^ 1);  // past the second byte of a pair that ends the block
  }
  while (p < last && Bit(keeps_bits_, PairIndex(p)) != 0) {
    p += 1 + Bit(takes_two_bits_, PairIndex(p));
  }
  return static_cast<size_t>(p - from);
}

std::optional<OwnedText<char>> DoubleByteTables::Regrown(OwnedText<char> text, const uint8_t* write,
                                                         const uint8_t* p) const {
  const uint8_t* const data = reinterpret_cast<const uint8_t*>(text.data.get());
  const uint8_t* const end = data + text.length;
  size_t rest = 0;
  for (const uint8_t* q = p; q != end;) {
    const Step step = StepAt(q, end);
    rest += EncodedCount(step);
    q += Taken(step);
  }
  const size_t done = static_cast<size_t>(write - data);
  if (done + rest > INT32_MAX) return std::nullopt;
  OwnedText<char> grown = OwnedText<char>::Allocate(done + rest + 1);
  uint8_t* const out = reinterpret_cast<uint8_t*>(grown.data.get());
  std::memcpy(out, data, done);
  grown.length = static_cast<size_t>(ConvertInto(p, end, out + done) - out);
  return grown;
}

uint8_t* DoubleByteTables::ConvertInto(const uint8_t* p, const uint8_t* end, uint8_t* out) const {
  while (p != end) {
    const Step step = StepAt(p, end);
    out = WriteStep(step, out);
    p += Taken(step);
  }
  return out;
}

}  // namespace lintorak
