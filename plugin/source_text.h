// Cleaning and splitting of the source text: pure functions over byte spans, in place.
#ifndef LINTORAK_PLUGIN_SOURCE_TEXT_H_
#define LINTORAK_PLUGIN_SOURCE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace lintorak {

// Removes every TAB, then every pair of CRs from left to right (a run of n CRs leaves n mod 2),
// then cuts the text at the first 0x1A, or without one at the first 0x1B, or without either at
// the first 0x17; NUL bytes are ordinary bytes here. Works in place and answers the new length.
size_t CleanSourceText(std::span<char> text);

// Where each line of a split text starts, plus one entry for the end of the text. Kept in
// fixed-size blocks so that the table never needs one large block or a copy to grow.
class LineStarts {
 public:
  void Push(uint32_t start) {
    if ((size_ & kBlockMask) == 0)
      blocks_.push_back(std::make_unique_for_overwrite<uint32_t[]>(kBlockSize));
    blocks_.back()[size_ & kBlockMask] = start;
    ++size_;
  }
  uint32_t operator[](size_t index) const {
    return blocks_[index >> kBlockBits][index & kBlockMask];
  }
  size_t size() const { return size_; }

  // Keeps the first `size` entries.
  void Truncate(size_t size) {
    if (size >= size_) return;
    size_ = size;
    blocks_.resize((size + kBlockMask) >> kBlockBits);
  }

 private:
  static constexpr size_t kBlockBits = 14;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
  static constexpr size_t kBlockMask = kBlockSize - 1;

  std::vector<std::unique_ptr<uint32_t[]>> blocks_;
  size_t size_ = 0;
};

// One mark per line, in fixed-size blocks made as they are needed; unmarked lines cost nothing
// past the last block in use.
class LineMarks {
 public:
  void Set(size_t index, bool marked) {
    const size_t block = index >> kBlockBits;
    if (!marked && block >= blocks_.size()) return;
    while (blocks_.size() <= block) blocks_.push_back(std::make_unique<uint64_t[]>(kBlockWords));
    uint64_t& word = blocks_[block][(index & kBlockMask) / 64];
    const uint64_t bit = uint64_t{1} << (index % 64);
    word = marked ? word | bit : word & ~bit;
  }

  // The first marked index in [from, end), or end.
  size_t NextMarked(size_t from, size_t end) const;

 private:
  static constexpr size_t kBlockBits = 18;
  static constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;
  static constexpr size_t kBlockWords = (size_t{1} << kBlockBits) / 64;

  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

// Splits text[0, length) into lines: CR LF, a lone CR and a lone LF each end a line, a final
// break adds no empty line, and the first NUL ends the text. Works in place: afterwards every
// line is followed by exactly one LF, so the text needs room for one unit more than length.
// Appends each line's start and then the end of the split text to starts; answers that end.
template <typename CharT>
size_t SplitSourceLines(std::span<CharT> text, size_t length, LineStarts& starts);

// CleanSourceText and then SplitSourceLines, in one pass over the text and with the same
// result: text[0, length) is cleaned and split in place, with room for one unit more. Each line
// that begins with mark_prefix (not empty) is marked in marks while it is still in the cache.
size_t CleanAndSplitSourceText(std::span<char> text, size_t length, LineStarts& starts,
                               LineMarks& marks, std::string_view mark_prefix);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_SOURCE_TEXT_H_
