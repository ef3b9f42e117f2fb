// The host's view of delivered bytes: exact decodes become UTF-8, and bytes whose characters do
// not encode back to them are refused, so that the host shows them as bytes.
#include "document_text.h"

#include <gtest/gtest.h>

#include "model_code_page.h"

namespace lintorak::host {
namespace {

constexpr platform::AnsiConverter kModel{&model::ModelAnsiToWide, &model::ModelWideToAnsi};

TEST(DocumentTextTest, DecodesExactlyOrNotAtAll) {
  // The system's code page: 1252 natively and under Wine in C.UTF-8.
  EXPECT_EQ(Utf8OfAnsi("Caf\xE9 \x80 \x93q\x94 \x81", platform::SystemAnsiConverter()),
            "Caf\u00E9 \u20AC \u201Cq\u201D \u0081");
  EXPECT_EQ(Utf8OfAnsi("", platform::SystemAnsiConverter()), "");

  struct Case {
    const char* bytes;
    std::optional<std::string> utf8;
  } cases[] = {
      {"a\x88\x40z\xB6", "a\u5324z\uFF76"},  // a pair and a half-width katakana
      {"ab\x81", std::nullopt},              // a lead byte alone becomes another character
      {"\x87\x40", std::nullopt},            // a character with no bytes of its own: '?'
      {"\xFA\x40", std::nullopt},            // a character that another pair encodes
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8OfAnsi(c.bytes, kModel), c.utf8) << c.bytes;
}

TEST(DocumentTextTest, Utf16BecomesUtf8UnlessASurrogateIsUnpaired) {
  EXPECT_EQ(Utf8OfUtf16(u"A\u00E9\u20AC\U0001F600"), "A\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf8OfUtf16(std::u16string{u'a', char16_t{0xD83D}}), std::nullopt);
  EXPECT_EQ(Utf8OfUtf16(std::u16string{char16_t{0xDE00}, u'a'}), std::nullopt);
}

TEST(DocumentTextTest, JsonEscapesOnlyWhatItMustOrEveryByteOfBytes) {
  EXPECT_EQ(JsonStringOfUtf8("\"q\" \\ \n\t\x01\x7F\u00E9"),
            "\"\\\"q\\\" \\\\ \\n\\t\\u0001\x7F\u00E9\"");
  EXPECT_EQ(JsonStringOfBytes("\"\\\x01\x7F\xE9"), "\"\\\"\\\\\\u0001\\u007f\\u00e9\"");
}

}  // namespace
}  // namespace lintorak::host
