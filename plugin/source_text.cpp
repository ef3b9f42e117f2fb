#include "source_text.h"

#include <bit>
#include <cstring>

namespace lintorak {
namespace {

constexpr char kNul = 0x00;
constexpr char kTab = 0x09;
constexpr char kLineFeed = 0x0A;
constexpr char kCarriageReturn = 0x0D;

template <typename CharT>
const CharT* FindLineEnd(const CharT* p, const CharT* end) {
  while (p != end && *p != CharT{'\r'} && *p != CharT{'\n'} && *p != CharT{0}) ++p;
  return p;
}

// Bytes are searched a machine word at a time. A word's flags have the high bit of a byte set
// where that byte matches; only the lowest flag of a word is exact, which is the one used.
static_assert(std::endian::native == std::endian::little);
using Word = uintptr_t;
constexpr size_t kWordBytes = sizeof(Word);
constexpr Word kOnes = ~Word{0} / 0xFF;
constexpr Word kHighBits = kOnes * 0x80;

constexpr Word Broadcast(unsigned char byte) { return kOnes * byte; }
Word LoadWord(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
// Flags the bytes that are zero.
Word ZeroBytes(Word word) { return (word - kOnes) & ~word & kHighBits; }
// Flags the bytes below n, for n up to 0x80.
Word BytesBelow(Word word, unsigned char n) { return (word - Broadcast(n)) & ~word & kHighBits; }

// The first byte from p on whose word flags are set by word_test and that byte_test accepts,
// or end. word_test may flag more bytes than byte_test accepts, never fewer.
template <typename WordTest, typename ByteTest>
const char* FindFirst(const char* p, const char* end, WordTest word_test, ByteTest byte_test) {
  while (static_cast<size_t>(end - p) >= 2 * kWordBytes) {
    const Word low = word_test(LoadWord(p));
    const Word high = word_test(LoadWord(p + kWordBytes));
    if ((low | high) == 0) {
      p += 2 * kWordBytes;
      continue;
    }
    const char* const candidate =
        low != 0 ? p + std::countr_zero(low) / 8 : p + kWordBytes + std::countr_zero(high) / 8;
    if (byte_test(*candidate)) return candidate;
    p = candidate + 1;
  }
  while (p != end && !byte_test(*p)) ++p;
  return p;
}

// The end-of-text markers: 0x1A, or without one 0x1B, or without either 0x17.
const char* FindMarker17Or1AOr1B(const char* p, const char* end) {
  return FindFirst(
      p, end,
      [](Word w) {
        return ZeroBytes(w ^ Broadcast(0x17)) | ZeroBytes((w | kOnes) ^ Broadcast(0x1B));
      },
      [](char c) { return c == 0x17 || c == 0x1A || c == 0x1B; });
}
const char* FindMarker1AOr1B(const char* p, const char* end) {
  return FindFirst(
      p, end, [](Word w) { return ZeroBytes((w | kOnes) ^ Broadcast(0x1B)); },
      [](char c) { return c == 0x1A || c == 0x1B; });
}
const char* FindMarker1A(const char* p, const char* end) {
  return FindFirst(
      p, end, [](Word w) { return ZeroBytes(w ^ Broadcast(0x1A)); },
      [](char c) { return c == 0x1A; });
}

// Where the cleaned text is cut, as a position in the text before cleaning. Removing TABs and CR
// pairs keeps every marker and the order of all bytes, and no CR run reaches across a marker, so
// cleaning the bytes before the first deciding marker gives exactly the cut cleaned text. One
// pass: each search starts where the one before it stopped.
size_t FindCut(const char* data, size_t size) {
  const char* const end = data + size;
  const char* first = FindMarker17Or1AOr1B(data, end);
  if (first != end && *first == 0x17) {
    const char* const higher = FindMarker1AOr1B(first + 1, end);
    if (higher != end) first = higher;
  }
  if (first != end && *first == 0x1B) {
    const char* const highest = FindMarker1A(first + 1, end);
    if (highest != end) first = highest;
  }
  return static_cast<size_t>(first - data);
}

// TAB or CR: (b | 0x04) is 0x0D for exactly these two bytes.
const char* FindTabOrCarriageReturn(const char* p, const char* end) {
  return FindFirst(
      p, end, [](Word w) { return ZeroBytes((w | Broadcast(0x04)) ^ Broadcast(0x0D)); },
      [](char c) { return c == kTab || c == kCarriageReturn; });
}

// NUL, TAB, LF or CR: every byte that cleaning or splitting acts on once the cut is made.
const char* FindCleanOrSplitByte(const char* p, const char* end) {
  return FindFirst(
      p, end, [](Word w) { return BytesBelow(w, kCarriageReturn + 1); },
      [](char c) { return c == kNul || c == kTab || c == kLineFeed || c == kCarriageReturn; });
}

// Steps over a run of CRs and TABs from p; answers the run's end and whether one CR is left of
// it once TABs are gone and the CRs paired.
const char* SkipCarriageReturnRun(const char* p, const char* end, bool& one_left) {
  size_t carriage_returns = 0;
  for (; p != end && (*p == kCarriageReturn || *p == kTab); ++p) {
    carriage_returns += *p == kCarriageReturn;
  }
  one_left = carriage_returns % 2 == 1;
  return p;
}

// Appends [from, to) at write, moving the bytes only when something before them was removed.
char* Keep(char* write, const char* from, const char* to) {
  const size_t length = static_cast<size_t>(to - from);
  if (write != from && length > 0) std::memmove(write, from, length);
  return write + length;
}

}  // namespace

size_t CleanSourceText(std::span<char> text) {
  char* const data = text.data();
  const char* const end = data + FindCut(data, text.size());
  const char* read = data;
  char* write = data;
  for (;;) {
    const char* const found = FindTabOrCarriageReturn(read, end);
    write = Keep(write, read, found);
    if (found == end) break;
    bool one_left = false;
    read = SkipCarriageReturnRun(found, end, one_left);
    if (one_left) *write++ = kCarriageReturn;
  }
  return static_cast<size_t>(write - data);
}

size_t CleanAndSplitSourceText(std::span<char> text, size_t length, LineStarts& starts) {
  char* const data = text.data();
  const char* const end = data + FindCut(data, length);
  const char* read = data;
  char* write = data;
  // A line starts with the first byte kept after a break, itself a break for an empty line.
  bool line_open = false;
  const auto open_line = [&] {
    if (!line_open) starts.Push(static_cast<uint32_t>(write - data));
    line_open = true;
  };
  for (;;) {
    const char* const found = FindCleanOrSplitByte(read, end);
    if (found != read) {
      open_line();
      write = Keep(write, read, found);
    }
    if (found == end || *found == kNul) break;  // the text ends at its first NUL
    read = found + 1;
    if (*found == kTab) continue;
    if (*found == kCarriageReturn) {
      bool one_left = false;
      read = SkipCarriageReturnRun(found, end, one_left);
      if (!one_left) continue;                        // the CRs paired off: no break here
      if (read != end && *read == kLineFeed) ++read;  // CR LF is one break
    }
    open_line();
    *write++ = kLineFeed;
    line_open = false;
  }
  if (line_open) *write++ = kLineFeed;  // a last line without a break
  const size_t split_length = static_cast<size_t>(write - data);
  starts.Push(static_cast<uint32_t>(split_length));
  return split_length;
}

template <typename CharT>
size_t SplitSourceLines(std::span<CharT> text, size_t length, LineStarts& starts) {
  CharT* const data = text.data();
  const CharT* const end = data + length;
  const CharT* read = data;
  CharT* write = data;
  while (read != end && *read != CharT{0}) {
    const CharT* const line_end = FindLineEnd(read, end);
    // Where the next line begins, taken before the LF below may overwrite the break.
    const CharT* next = line_end;
    const bool text_ends = next == end || *next == CharT{0};
    if (!text_ends) {
      if (*next == CharT{'\r'} && next + 1 != end && next[1] == CharT{'\n'}) ++next;
      ++next;
    }
    const size_t line_length = static_cast<size_t>(line_end - read);
    starts.Push(static_cast<uint32_t>(write - data));
    if (write != read) std::memmove(write, read, line_length * sizeof(CharT));
    write += line_length;
    *write++ = CharT{'\n'};
    if (text_ends) break;
    read = next;
  }
  const size_t split_length = static_cast<size_t>(write - data);
  starts.Push(static_cast<uint32_t>(split_length));
  return split_length;
}

template size_t SplitSourceLines<char>(std::span<char>, size_t, LineStarts&);
template size_t SplitSourceLines<char16_t>(std::span<char16_t>, size_t, LineStarts&);

}  // namespace lintorak
