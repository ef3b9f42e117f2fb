/*
 * Checks how a heading line is split into level and title, and how strictly its level text is read
 * as a 32-bit number. Both tests run tables of literals through Blanks, so a tilde in a row is a
 * blank by the time it is parsed. A level text that the strict number parser rejects still leaves
 * a heading, with level 0.
 */
#include "head_line.h"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.h"

namespace lintorak {
namespace {

using testing::Blanks;

// Preset as the title before each call; a line that is no heading must leave it there, although
// its level is still set to 0.
constexpr const char* kUnchanged = "<unchanged>";

struct HeadLineCase {
  const char* line;  // '~' is a blank
  bool heading;
  int32_t level;
  const char* title;  // '~' is a blank
};

TEST(ParseHeadLineTest, SplitsHeadingLinesIntoLevelAndTitle) {
  // The word after the level is dropped with the blank behind it, and then at most one more blank:
  // "x~~~Title" leaves "~Title". A word with nothing behind it is itself the title, as in
  // ".HEAD~2~Word".
  const HeadLineCase cases[] = {
      {".HEAD~1~x~Title", true, 1, "Title"},
      {".HEAD~1~x~~Title", true, 1, "Title"},
      {".HEAD~1~x~~~Title", true, 1, "~Title"},
      {".HEAD~1~~Title", true, 1, "Title"},
      {".HEAD~2~Word", true, 2, "Word"},
      {".HEAD~1~x", true, 1, "x"},
      {".HEAD~3~w~", true, 3, ""},
      {".HEAD~1~", true, 1, ""},
      {".HEAD~1~a~b~c~d", true, 1, "b~c~d"},
      {".HEAD~1~x~Title~", true, 1, "Title~"},
      {".HEAD~4~a~b~.HEAD~5~c~d", true, 4, "b~.HEAD~5~c~d"},
      {".HEAD~-5~a~b", true, -5, "b"},
      {".HEAD~$1F~a~b", true, 31, "b"},
      {".HEAD~0x10~a~b", true, 16, "b"},
      {".HEAD~007~a~b", true, 7, "b"},
      {".HEAD~-2147483648~a~b", true, -2147483648, "b"},
      {".HEAD~$FFFFFFFF~a~b", true, -1, "b"},
      {".head~1~a~b", false, 0, kUnchanged},
      {"~~.HEAD~1~a~b", false, 0, kUnchanged},
      {".HEAD", false, 0, kUnchanged},
      {".HEADING~1~a~b", false, 0, kUnchanged},
      {"", false, 0, kUnchanged},
      // A level text that does not convert: a heading line of level 0, split the same way.
      {".HEAD~1", true, 0, "1"},
      {".HEAD~", true, 0, ""},
      {".HEAD~~1~x", true, 0, "x"},
      {".HEAD~x~y", true, 0, "y"},
      {".HEAD~1x~a~b", true, 0, "b"},
      {".HEAD~1.5~a~b", true, 0, "b"},
      {".HEAD~2147483648~a~b", true, 0, "b"},
      {".HEAD~$100000000~a~b", true, 0, "b"},
  };
  for (const HeadLineCase& c : cases) {
    const std::string line = Blanks(c.line);
    const std::string_view before = kUnchanged;
    std::string_view title = before;
    // No row expects 99, so a level left unwritten fails the check.
    int32_t level = 99;
    EXPECT_EQ(ParseHeadLine(line, title, level), c.heading) << c.line;
    EXPECT_EQ(level, c.level) << c.line;
    EXPECT_EQ(std::string(title), Blanks(c.title)) << c.line;
  }
}

TEST(ParseInt32StrictTest, AcceptsDecimalAndHexadecimalWithinThirtyTwoBits) {
  // Hexadecimal digits give a 32-bit pattern, which a minus then negates: $FFFFFFFF is -1 and
  // -$FFFFFFFF is 1. Decimal must fit the signed range. Leading zeros neither count towards the
  // width nor mean octal, so 010 is 10.
  const std::pair<const char*, int32_t> accepted[] = {
      {"0", 0},
      {"00", 0},
      {"-0", 0},
      {"+0", 0},
      {"$0", 0},
      {"0x0", 0},
      {"+7", 7},
      {"007", 7},
      {"010", 10},
      {"2147483647", 2147483647},
      {"00000000002147483647", 2147483647},
      {"$7FFFFFFF", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$1F", 31},
      {"$1f", 31},
      {"x1F", 31},
      {"X1F", 31},
      {"0x1F", 31},
      {"0X1F", 31},
      {"-x10", -16},
      {"-$10", -16},
      {"-0x10", -16},
      {"$FFFFFFFF", -1},
      {"$00000000FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"~~12", 12},
  };
  for (const auto& [text, value] : accepted) {
    EXPECT_EQ(ParseInt32Strict(Blanks(text)), value) << text;
  }
  // Blanks may stand only ahead of the sign, a tab not even there, and a prefix must be exactly $,
  // x or 0x in either case.
  const char* const rejected[] = {
      "",     "-",   "+",          "$",           "x",          "0x",  "--5",
      "+-5",  "-~5", "7~",         "1F",          "1.0",        "1e3", "0$1",
      "00x1", "$G",  "2147483648", "-2147483649", "$100000000", "\t5", "5\xB9",
  };
  for (const char* text : rejected) {
    EXPECT_EQ(ParseInt32Strict(Blanks(text)), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace lintorak
