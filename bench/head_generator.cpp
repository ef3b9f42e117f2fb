#include "head_generator.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lintorak::bench {
namespace {

constexpr uint64_t kTail = 512;  // room kept for the closing document
constexpr size_t kTitleLimit = 256;
constexpr size_t kWriteBlock = size_t{1} << 20;

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  uint32_t Between(uint32_t lo, uint32_t hi) {
    return lo + static_cast<uint32_t>(Next() % (uint64_t{hi} - lo + 1));
  }
  bool OneIn(uint32_t n) { return Next() % n == 0; }

 private:
  uint64_t state_;
};

// Buffered output that can put a TAB after every two bytes, so that every third byte is one.
class Output {
 public:
  Output(std::FILE* out, bool tab_every_third) : out_(out), tab_every_third_(tab_every_third) {
    buffer_.reserve(kWriteBlock);
  }
  ~Output() { Flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(char c) {
    buffer_.push_back(c);
    if (tab_every_third_ && ++pair_ == 2) {
      buffer_.push_back('\t');
      pair_ = 0;
    }
    if (buffer_.size() >= kWriteBlock) Flush();
  }
  void Put(std::string_view bytes) {
    for (char c : bytes) Put(c);
  }
  uint64_t written() const { return flushed_ + buffer_.size(); }
  void Flush() {
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    flushed_ += buffer_.size();
    buffer_.clear();
  }

 private:
  std::FILE* out_;
  bool tab_every_third_;
  int pair_ = 0;
  std::vector<char> buffer_;
  uint64_t flushed_ = 0;
};

// Follows the lines as the import will see them and works out the expectation.
class Tracker {
 public:
  void Heading(std::string_view title) {
    ++expect_.documents;
    ++expect_.lines;
    expect_.last_title = std::string(title.substr(0, kTitleLimit));
    text_bytes_ = 0;
    visible_ = false;
  }
  // A text line of the current document; TABs are removed by the import.
  void Text(std::string_view content) {
    ++expect_.lines;
    for (char c : content) {
      if (c == '\t') continue;
      if (!visible_ && static_cast<unsigned char>(c) <= 0x20) continue;
      visible_ = true;
      ++text_bytes_;
    }
    if (visible_) ++text_bytes_;  // the LF that follows every line
  }
  Expectation Finish(uint64_t file_bytes) {
    expect_.file_bytes = file_bytes;
    expect_.last_text_bytes = text_bytes_ == 0 ? 0 : text_bytes_ + 1;
    return expect_;
  }

 private:
  Expectation expect_;
  uint64_t text_bytes_ = 0;
  bool visible_ = false;
};

class Generator {
 public:
  Generator(Shape shape, uint64_t size, uint64_t seed, std::FILE* out)
      : shape_(shape), size_(size), random_(seed), out_(out, shape == Shape::kTabs) {
    MakeWords();
    if (shape == Shape::kJapanese) MakeJapaneseWords();
  }

  Expectation Run() {
    switch (shape_) {
      case Shape::kOneLine:
        OneLine();
        break;
      case Shape::kOneDocument:
        OneDocument();
        break;
      case Shape::kHeadingsOnly:
        while (out_.written() + kTail < size_) RandomHeading();
        Heading(1, "Last document");
        break;
      case Shape::kLeadingBlanks:
        while (out_.written() + kTail < size_) LeadingBlanksDocument();
        Closing();
        break;
      case Shape::kJapanese:
        while (out_.written() + kTail < size_) JapaneseDocument();
        Closing();
        break;
      default:
        while (out_.written() + kTail < size_) TypicalDocument();
        Closing();
        break;
    }
    out_.Flush();
    return tracker_.Finish(out_.written());
  }

 private:
  // Two vocabularies: ASCII words for titles, and words of which some hold bytes 0x80 to 0xFF.
  void MakeWords() {
    for (size_t i = 0; i < title_words_.size(); ++i) {
      std::string ascii, mixed;
      const uint32_t length = random_.Between(1, 10);
      const bool high = i % 4 == 0;
      for (uint32_t k = 0; k < length; ++k) {
        ascii += static_cast<char>('a' + random_.Between(0, 25));
        mixed += high && random_.OneIn(3) ? static_cast<char>(random_.Between(0x80, 0xFF))
                                          : static_cast<char>('a' + random_.Between(0, 25));
      }
      if (i % 7 == 0) ascii[0] = static_cast<char>(ascii[0] - 'a' + 'A');
      title_words_[i] = ascii;
      text_words_[i] = mixed;
    }
  }

  // Shift-JIS words: kanji of the first level (lead bytes 0x89 to 0x97, every second byte),
  // hiragana and katakana, a few in half-width katakana of one byte each.
  void MakeJapaneseWords() {
    for (std::string& word : japanese_words_) {
      const bool half_width = random_.OneIn(16);
      for (uint32_t n = random_.Between(1, 6); n > 0; --n) {
        if (half_width) {
          word += static_cast<char>(random_.Between(0xA6, 0xDD));
          continue;
        }
        const uint32_t kind = random_.Between(0, 9);
        if (kind < 7) {
          word += static_cast<char>(random_.Between(0x89, 0x97));
          const uint32_t second = random_.Between(0x40, 0xFB);
          word += static_cast<char>(second < 0x7F ? second : second + 1);  // no 0x7F
        } else if (kind < 9) {
          word += '\x82';
          word += static_cast<char>(random_.Between(0x9F, 0xF1));
        } else {
          word += '\x83';
          word += static_cast<char>(random_.Between(0x40, 0x7E));
        }
      }
    }
  }

  std::string_view Word(const std::array<std::string, 512>& words) {
    return words[random_.Next() % words.size()];
  }

  std::string Title() {
    std::string title(Word(title_words_));
    for (uint32_t n = random_.Between(0, 5); n > 0; --n) {
      title += ' ';
      title += Word(title_words_);
    }
    return title;
  }

  // Words up to about `length` bytes; some typical lines join two words with a TAB.
  std::string Words(uint32_t length) {
    std::string line;
    const bool some_tabs = shape_ != Shape::kTabs;  // tabs has its own, every third byte
    while (line.size() < length) {
      if (!line.empty()) line += some_tabs && random_.OneIn(24) ? '\t' : ' ';
      line += Word(text_words_);
    }
    return line;
  }

  void LineEnd() {
    if (shape_ == Shape::kCrRuns) {
      for (uint32_t n = random_.Between(1, 5); n > 0; --n) out_.Put('\r');
      out_.Put('\n');
    } else {
      out_.Put("\r\n");
    }
  }

  void Heading(uint32_t level, std::string_view title) {
    out_.Put(".HEAD ");
    out_.Put(std::to_string(level));
    out_.Put(" x ");
    out_.Put(title);
    LineEnd();
    tracker_.Heading(title);
  }

  // The level is drawn before the title, so that the bytes do not depend on the compiler's
  // order of evaluating arguments.
  void RandomHeading() {
    const uint32_t level = random_.Between(1, 4);
    Heading(level, Title());
  }

  void Text(std::string_view content) {
    out_.Put(content);
    LineEnd();
    tracker_.Text(content);
  }

  // marker-late places 0x17 in the first text line past the first kilobyte and 0x1B in the
  // first one past the middle.
  std::string TextLine() {
    std::string line = Words(random_.Between(0, 120));
    if (shape_ == Shape::kMarkerLate) {
      if (!placed_0x17_ && out_.written() > 1024) {
        line =
            "before\x17"
            "after " +
            line;
        placed_0x17_ = true;
      } else if (!placed_0x1b_ && out_.written() > size_ / 2) {
        line =
            "before\x1B"
            "after " +
            line;
        placed_0x1b_ = true;
      }
    }
    return line;
  }

  void TypicalDocument() {
    RandomHeading();
    const uint32_t lines = random_.Between(4, 39);  // a heading every 5 to 40 lines
    uint32_t blanks = random_.OneIn(4) ? random_.Between(1, 3) : 0;
    for (uint32_t i = 0; i < lines; ++i) {
      if (blanks > 0) {
        --blanks;
        const uint32_t blank_count = random_.Between(1, 8);
        Text(random_.OneIn(2) ? std::string() : std::string(blank_count, ' '));
      } else {
        Text(TextLine());
      }
    }
  }

  // About 1.4 KB: a heading with a Japanese title and lines of Japanese words, some ASCII, and
  // in one line of fifty a stray lead byte before a letter (which it takes as its second byte)
  // or a stray second byte of its own.
  void JapaneseDocument() {
    const uint32_t level = random_.Between(1, 4);
    std::string title(Word(japanese_words_));
    for (uint32_t n = random_.Between(0, 3); n > 0; --n) title += Word(japanese_words_);
    Heading(level, title);
    for (uint32_t lines = random_.Between(8, 16); lines > 0; --lines) {
      std::string line;
      const uint32_t length = random_.Between(40, 160);
      bool stray = random_.OneIn(50);
      while (line.size() < length) {
        line += random_.OneIn(12) ? Word(title_words_) : Word(japanese_words_);
        if (random_.OneIn(10)) line += ' ';
        if (stray && line.size() > length / 2) {
          line += random_.OneIn(2) ? "\x81x" : "\xA0";
          stray = false;
        }
      }
      Text(line);
    }
  }

  void LeadingBlanksDocument() {
    RandomHeading();
    for (uint32_t n = random_.Between(1, 200); n > 0; --n) {
      Text(random_.OneIn(2) ? std::string() : std::string(random_.Between(1, 2000), ' '));
    }
    for (uint32_t n = random_.Between(1, 10); n > 0; --n) Text(TextLine());
  }

  void OneDocument() {
    Heading(1, "The only document");
    while (out_.written() + kTail < size_) Text(Words(random_.Between(0, 20)));
    Text("The end.");
  }

  void OneLine() {
    const std::string_view prefix = ".HEAD 1 x ";
    out_.Put(prefix);
    std::string title;
    while (out_.written() < size_) {
      std::string piece = title.empty() ? "" : " ";
      piece += Word(title_words_);
      piece.resize(std::min<uint64_t>(piece.size(), size_ - out_.written()));
      out_.Put(piece);
      if (title.size() < kTitleLimit) title += piece;
    }
    tracker_.Heading(title);
  }

  // Every shape but one-line and headings-only ends with the same short document; marker-late
  // ends it with 0x1A, and what follows the marker is never delivered.
  void Closing() {
    Heading(1, "Last document");
    if (shape_ != Shape::kMarkerLate) {
      Text("The end.");
      return;
    }
    out_.Put("The end.\x1A\r\n.HEAD 1 x After the marker\r\nnot delivered\r\n");
    tracker_.Text("The end.");
  }

  Shape shape_;
  uint64_t size_;
  Random random_;
  Output out_;
  Tracker tracker_;
  std::array<std::string, 512> title_words_;
  std::array<std::string, 512> text_words_;
  std::array<std::string, 512> japanese_words_;
  bool placed_0x17_ = false;
  bool placed_0x1b_ = false;
};

}  // namespace

std::optional<Shape> ShapeFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kShapeNames); ++i) {
    if (kShapeNames[i] == name) return static_cast<Shape>(i);
  }
  return std::nullopt;
}

Expectation GenerateHeadFile(Shape shape, uint64_t size, uint64_t seed, std::FILE* out) {
  return Generator(shape, size, seed, out).Run();
}

}  // namespace lintorak::bench
