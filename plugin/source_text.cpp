#include "source_text.h"

#include <cstring>

namespace lintorak {
namespace {

constexpr char kTab = 0x09;
constexpr char kCarriageReturn = 0x0D;
constexpr unsigned char kEndMarkers[] = {0x1A, 0x1B, 0x17};  // in order of rank

template <typename CharT>
const CharT* FindLineEnd(const CharT* p, const CharT* end) {
  while (p != end && *p != CharT{'\r'} && *p != CharT{'\n'} && *p != CharT{0}) ++p;
  return p;
}

}  // namespace

size_t CleanSourceText(std::span<char> text) {
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t first_marker[3] = {kNone, kNone, kNone};
  char* const data = text.data();
  const size_t size = text.size();
  size_t write = 0;
  size_t read = 0;
  while (read < size) {
    const char c = data[read];
    if (c == kTab) {
      ++read;
    } else if (c == kCarriageReturn) {
      // TABs are gone before pairs are taken, so CRs apart only by TABs form one run.
      size_t run = 0;
      for (; read < size && (data[read] == kCarriageReturn || data[read] == kTab); ++read) {
        run += data[read] == kCarriageReturn;
      }
      if (run % 2 == 1) data[write++] = kCarriageReturn;
    } else {
      for (int kind = 0; kind < 3; ++kind) {
        if (static_cast<unsigned char>(c) == kEndMarkers[kind] && first_marker[kind] == kNone) {
          first_marker[kind] = write;
        }
      }
      data[write++] = c;
      ++read;
    }
  }
  for (size_t position : first_marker) {
    if (position != kNone) return position;
  }
  return write;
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
