/*
 * Stores a session's lines as one text plus a table of start offsets, and hands out lines or
 * ranges of lines as 8-bit views. A null wide_to_ansi_ marks an 8-bit session, whose views point
 * straight into the stored text. Otherwise ConvertSpan converts the range into the caller's
 * scratch string, and the view lasts only until that string is next changed.
 */
#include "session_lines.h"

#include <new>
#include <span>

#include "head_line.h"

namespace lintorak {

SessionLines SessionLines::FromAnsiSourceText(OwnedText<char> text) {
  SessionLines lines;
  // The span covers the whole capacity, so the splitter also gets the spare unit past the text.
  // The starts are offsets, not pointers, and stay valid when the text is moved.
  text.length =
      CleanAndSplitSourceText(std::span<char>(text.data.get(), text.capacity), text.length,
                              lines.starts_, lines.heading_marks_, kHeadLinePrefix);
  lines.ansi_text_ = std::move(text);
  return lines;
}

SessionLines SessionLines::FromWideText(OwnedText<char16_t> text, WideToAnsiFunction wide_to_ansi) {
  SessionLines lines;
  text.length = SplitSourceLines(std::span<char16_t>(text.data.get(), text.capacity), text.length,
                                 lines.starts_);
  lines.wide_text_ = std::move(text);
  lines.wide_to_ansi_ = wide_to_ansi;
  return lines;
}

int32_t SessionLines::NextHeadingLine(int32_t from, std::string& scratch) const {
  const int32_t count = Count();
  if (wide_to_ansi_ == nullptr) {
    return static_cast<int32_t>(
        heading_marks_.NextMarked(static_cast<size_t>(from), static_cast<size_t>(count)));
  }
  for (int32_t index = from; index < count; ++index) {
    if (IsHeadLine(AnsiLine(index, scratch))) return index;
  }
  return count;
}

std::string_view SessionLines::AnsiLine(int32_t index, std::string& scratch) const {
  const size_t from = starts_[static_cast<size_t>(index)];
  const size_t to = starts_[static_cast<size_t>(index) + 1] - 1;  // without its LF
  if (wide_to_ansi_ == nullptr) return std::string_view(ansi_text_.data.get() + from, to - from);
  return ConvertSpan(from, to, scratch);
}

std::string_view SessionLines::AnsiLines(int32_t first, int32_t end, std::string& scratch) const {
  const size_t from = starts_[static_cast<size_t>(first)];
  const size_t to = starts_[static_cast<size_t>(end)];
  if (wide_to_ansi_ == nullptr) return std::string_view(ansi_text_.data.get() + from, to - from);
  return ConvertSpan(from, to, scratch);
}

std::string_view SessionLines::ConvertSpan(size_t from, size_t to, std::string& scratch) const {
  scratch.clear();
  // The converter answers 0 for empty input as well as for failure, so an empty span must not
  // reach the check below.
  if (from == to) return scratch;
  const char16_t* wide = wide_text_.data.get() + from;
  const size_t needed = wide_to_ansi_(wide, to - from, nullptr, 0);
  if (needed == 0) throw std::bad_alloc();  // the converter could not take the text
  scratch.resize(needed);
  scratch.resize(wide_to_ansi_(wide, to - from, scratch.data(), needed));
  return scratch;
}

}  // namespace lintorak
