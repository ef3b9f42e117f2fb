#include "source_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_bytes.h"

namespace lintorak {
namespace {

using testing::Bytes;

std::string Clean(std::string text) {
  text.resize(CleanSourceText(std::span<char>(text.data(), text.size())));
  return text;
}

struct CleanCase {
  const char* input;
  const char* result;
};

TEST(CleanSourceTextTest, RemovesTabsCarriageReturnPairsAndCutsAtTheDecidingMarker) {
  const CleanCase cases[] = {
      {"", ""},
      {"A TAB B TAB", "A B"},
      {"TAB TAB", ""},
      {"A CR B", "A CR B"},
      {"A CR CR B", "A B"},
      {"A CR CR CR B", "A CR B"},
      {"A CR CR CR CR B", "A B"},
      {"A CR CR CR CR CR B", "A CR B"},
      {"A CR LF B", "A CR LF B"},
      {"A LF CR B", "A LF CR B"},
      {"A CR LF CR LF B", "A CR LF CR LF B"},
      {"A CR CR LF B", "A LF B"},
      {"A CR CR CR LF B", "A CR LF B"},
      {"A LF CR CR LF B", "A LF LF B"},
      {"A CR TAB CR B", "A B"},
      {"A CR TAB CR CR B", "A CR B"},
      {"A 0x1A B", "A"},
      {"0x1A A", ""},
      {"TAB 0x17 A", ""},
      {"A CR CR 0x1B B", "A"},
      {"A 0x1B B 0x1A C", "A 0x1B B"},
      {"A 0x17 B 0x1B C", "A 0x17 B"},
      {"A 0x17 B 0x1A C 0x1B D", "A 0x17 B"},
      {"A 0x17 B 0x17 C", "A"},
      {"A 0x1A B 0x1A C", "A"},
      {"A 0x1B B NUL C 0x1A D", "A 0x1B B NUL C"},
      {"A NUL B 0x17 C", "A NUL B"},
      // A marker stops a CR run: the CRs on either side are not one pair.
      {"A CR 0x1A CR B", "A CR"},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(Clean(Bytes(c.input)), Bytes(c.result)) << "input: " << c.input;
  }
}

// Splits through the 8-bit path and through the 16-bit one, which must agree.
std::vector<std::string> Split(const std::string& text) {
  std::string buffer = text + '?';  // the spare unit splitting may use
  LineStarts starts;
  const size_t end =
      SplitSourceLines(std::span<char>(buffer.data(), buffer.size()), text.size(), starts);
  std::vector<std::string> lines;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    EXPECT_EQ(buffer[starts[i + 1] - 1], '\n') << "every line is followed by LF";
    lines.push_back(buffer.substr(starts[i], starts[i + 1] - 1 - starts[i]));
  }
  EXPECT_EQ(starts[starts.size() - 1], end);

  std::u16string wide(text.begin(), text.end());
  wide += u'?';
  LineStarts wide_starts;
  SplitSourceLines(std::span<char16_t>(wide.data(), wide.size()), text.size(), wide_starts);
  EXPECT_EQ(wide_starts.size(), starts.size());
  for (size_t i = 0; i < starts.size() && i < wide_starts.size(); ++i) {
    EXPECT_EQ(wide_starts[i], starts[i]);
  }
  return lines;
}

struct SplitCase {
  const char* input;
  std::vector<std::string> lines;
};

TEST(SplitSourceLinesTest, EndsLinesAtCrLfLoneCrAndLoneLfAndTheTextAtTheFirstNul) {
  const SplitCase cases[] = {
      {"", {}},
      {"CR LF CR LF", {"", ""}},
      {"LF LF LF", {"", "", ""}},
      {"CR", {""}},
      {"CR CR", {"", ""}},
      {"A CR LF B", {"A", "B"}},
      {"A CR LF", {"A"}},
      {"A CR LF CR LF", {"A", ""}},
      {"A LF CR B", {"A", "", "B"}},
      {"A LF CR LF B", {"A", "", "B"}},
      {"A B NUL C CR LF D", {"AB"}},
      {"A CR LF NUL B", {"A"}},
      {"NUL A", {}},
      {"A", {"A"}},
      {"SP SP CR 0x01 0xFF", {"  ", "\x01\xFF"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(Split(Bytes(c.input)), c.lines) << "input: " << c.input;
  }
}

// The lines and the split text of the one-pass cleaning and splitting.
struct SplitText {
  std::string text;
  std::vector<uint32_t> starts;
  std::vector<bool> marked;
  bool operator==(const SplitText&) const = default;
};

// The lines marked: those that begin with "a" and 0x1B, so that a marker can cut a marked line
// short of its mark.
constexpr std::string_view kMarkPrefix = "a\x1B";

// The split text, its starts, and the marks: those of `marks`, or else the lines that begin with
// kMarkPrefix.
SplitText Collected(std::string buffer, size_t end, const LineStarts& starts,
                    const LineMarks* marks) {
  buffer.resize(end);
  SplitText split{buffer, {}, {}};
  for (size_t i = 0; i < starts.size(); ++i) split.starts.push_back(starts[i]);
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    split.marked.push_back(marks != nullptr ? marks->NextMarked(i, i + 1) == i
                                            : std::string_view(buffer)
                                                  .substr(starts[i], starts[i + 1] - 1 - starts[i])
                                                  .starts_with(kMarkPrefix));
  }
  return split;
}

SplitText CleanThenSplit(const std::string& input) {
  std::string buffer = input + '?';
  buffer.resize(CleanSourceText(std::span<char>(buffer.data(), input.size())) + 1);
  LineStarts starts;
  const size_t end =
      SplitSourceLines(std::span<char>(buffer.data(), buffer.size()), buffer.size() - 1, starts);
  return Collected(buffer, end, starts, nullptr);
}

SplitText CleanAndSplitInOnePass(const std::string& input) {
  std::string buffer = input + '?';
  LineStarts starts;
  LineMarks marks;
  const size_t end = CleanAndSplitSourceText(std::span<char>(buffer.data(), buffer.size()),
                                             input.size(), starts, marks, kMarkPrefix);
  return Collected(buffer, end, starts, &marks);
}

TEST(CleanAndSplitSourceTextTest, EqualsCleaningThenSplitting) {
  // The cases of both steps, and runs that reach across the words the scans read.
  std::vector<std::string> inputs = {
      "A CR TAB CR LF B",
      "A CR TAB LF B",
      "TAB CR LF",
      "A CR CR",
      "A CR NUL B",
      "CR CR CR LF",
      "A 0x17 B CR LF",
      "A LF 0x1B CR CR LF B 0x1A",
      "TAB TAB LF TAB",
      "A CR 0x1A CR B",
      "0x01 CR 0x0B LF",
      "A NUL B 0x1A C",
      "AB 0x1B C LF D",
      "A LF B 0x17 C NUL 0x1B",
      "A 0x1B NUL 0x1A",
      "A 0x17 LF 0x1B B",
      "a 0x1B 0x1B LF a 0x1B 0x17",
      "a 0x17 0x1B",
  };
  for (std::string& input : inputs) input = Bytes(input);
  // Every mix of a few bytes that matter, at every offset within two words.
  const char alphabet[] = {'a', ' ', '\t', '\r', '\n', '\0', 0x17, 0x1A, 0x1B, '\x85'};
  uint64_t state = 12345;
  for (int n = 0; n < 4000; ++n) {
    std::string input;
    const size_t length = n % 40;
    for (size_t i = 0; i < length; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Mostly letters, so that the special bytes fall at every position of a word.
      const size_t pick = (state >> 33) % 24;
      input += pick < sizeof alphabet ? alphabet[pick] : 'a';
    }
    inputs.push_back(input);
  }
  for (const std::string& input : inputs) {
    EXPECT_EQ(CleanAndSplitInOnePass(input), CleanThenSplit(input))
        << "input of " << input.size() << " bytes";
  }
}

TEST(SplitSourceLinesTest, TableOfStartsGrowsPastOneBlock) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += std::to_string(i) + "\r\n";
  const std::vector<std::string> lines = Split(text);
  ASSERT_EQ(lines.size(), 40000u);
  EXPECT_EQ(lines[16383], "16383");
  EXPECT_EQ(lines[16384], "16384");
  EXPECT_EQ(lines[39999], "39999");
}

}  // namespace
}  // namespace lintorak
