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

// NUL, TAB, LF, CR and the three end-of-text markers: every byte that cleaning or splitting
// acts on. All of them are below 0x1C.
constexpr uint32_t kSourceControls = (1u << 0x00) | (1u << 0x09) | (1u << 0x0A) | (1u << 0x0D) |
                                     (1u << 0x17) | (1u << 0x1A) | (1u << 0x1B);
const char* FindSourceControl(const char* p, const char* end) {
  return FindFirst(
      p, end, [](Word w) { return BytesBelow(w, 0x1C); },
      [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x1C && ((kSourceControls >> byte) & 1) != 0;
      });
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

// Moves a short run of bytes as two overlapping words of type T, both read before either is
// written, so that an overlap of source and destination does no harm. Needs sizeof(T) <= length
// <= 2 * sizeof(T).
template <typename T>
void MoveAsTwoWords(char* write, const char* from, size_t length) {
  T head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + length - sizeof tail, sizeof tail);
  std::memcpy(write, &head, sizeof head);
  std::memcpy(write + length - sizeof tail, &tail, sizeof tail);
}

// Appends [from, to) at write, moving the bytes only when something before them was removed;
// write is never after from. Most runs between line breaks and TABs are short, and move
// without a call.
char* Keep(char* write, const char* from, const char* to) {
  const size_t length = static_cast<size_t>(to - from);
  if (write == from) return write + length;
  if (length > 16) {
    std::memmove(write, from, length);
  } else if (length >= 8) {
    MoveAsTwoWords<uint64_t>(write, from, length);
  } else if (length >= 4) {
    MoveAsTwoWords<uint32_t>(write, from, length);
  } else {
    for (size_t i = 0; i < length; ++i) write[i] = from[i];
  }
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

size_t CleanAndSplitSourceText(std::span<char> text, size_t length, LineStarts& starts,
                               LineMarks& marks, std::string_view mark_prefix) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  char* const data = text.data();
  const char* const end = data + length;
  const char* read = data;
  char* write = data;
  // Where the first 0x1B and the first 0x17 went in the split text.
  size_t first_1b = kNone;
  size_t first_17 = kNone;
  // A line starts with the first byte kept after a break, itself a break for an empty line.
  bool line_open = false;
  char* line_start = data;
  const auto open_line = [&] {
    if (!line_open) {
      starts.Push(static_cast<uint32_t>(write - data));
      line_start = write;
    }
    line_open = true;
  };
  const auto close_line = [&] {
    open_line();
    if (static_cast<size_t>(write - line_start) >= mark_prefix.size() &&
        *line_start == mark_prefix.front() &&
        std::memcmp(line_start, mark_prefix.data(), mark_prefix.size()) == 0) {
      marks.Set(starts.size() - 1, true);
    }
    *write++ = kLineFeed;
    line_open = false;
  };
  for (;;) {
    const char* const found = FindSourceControl(read, end);
    if (found != read) {
      open_line();
      write = Keep(write, read, found);
    }
    if (found == end) break;
    const char c = *found;
    read = found + 1;
    if (c == 0x1A) {  // the highest marker: it decides, and nothing after it counts
      first_1b = first_17 = kNone;
      break;
    }
    if (c == kNul) {
      // The lines end here, but a 0x1A or 0x1B further on still outranks a marker before.
      if (first_1b != kNone && FindMarker1A(read, end) != end) first_1b = kNone;
      if (first_1b == kNone && first_17 != kNone && FindMarker1AOr1B(read, end) != end) {
        first_17 = kNone;
      }
      break;
    }
    if (c == 0x17 || c == 0x1B) {
      size_t& first = c == 0x17 ? first_17 : first_1b;
      if (first == kNone) first = static_cast<size_t>(write - data);
      open_line();
      *write++ = c;
      continue;
    }
    if (c == kTab) continue;
    if (c == kCarriageReturn) {
      bool one_left = false;
      read = SkipCarriageReturnRun(found, end, one_left);
      if (!one_left) continue;                        // the CRs paired off: no break here
      if (read != end && *read == kLineFeed) ++read;  // CR LF is one break
    }
    close_line();
  }
  if (line_open) close_line();  // a last line without a break

  // Cut at the deciding marker: the lines before it stay, and the line it stands in ends there.
  const size_t cut = first_1b != kNone ? first_1b : first_17;
  if (cut != kNone) {
    size_t kept = starts.size();
    while (kept > 0 && starts[kept - 1] >= cut) --kept;
    starts.Truncate(kept);
    write = data + cut;
    if (kept > 0 && write[-1] != kLineFeed) {
      line_start = data + starts[kept - 1];
      line_open = true;
      marks.Set(kept - 1, false);
      close_line();
    }
  }
  const size_t split_length = static_cast<size_t>(write - data);
  starts.Push(static_cast<uint32_t>(split_length));
  return split_length;
}

size_t LineMarks::NextMarked(size_t from, size_t end) const {
  size_t index = from;
  while (index < end) {
    const size_t block = index >> kBlockBits;
    if (block >= blocks_.size()) return end;
    const uint64_t word = blocks_[block][(index & kBlockMask) / 64] >> (index % 64);
    if (word != 0) {
      const size_t found = index + static_cast<size_t>(std::countr_zero(word));
      return found < end ? found : end;
    }
    index = (index | 63) + 1;
  }
  return end;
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
