// The tables of a double-byte code page, learned from the model's converter: their round trip
// equals the converter's own, in place or in a new text, and converters that the tables cannot
// describe leave the road to the system's conversions.
#include "double_byte_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "model_code_page.h"
#include "source_decoding.h"
#include "test_bytes.h"

namespace lintorak {
namespace {

using testing::Bytes;

constexpr platform::AnsiConverter kModel{&model::ModelAnsiToWide, &model::ModelWideToAnsi};
const platform::CodePageInfo kModelCodePage{.max_char_size = 2,
                                            .lead_bytes = model::ModelLeadBytes()};

std::string ConverterRoundTrip(const platform::AnsiConverter& converter, const std::string& bytes) {
  if (bytes.empty()) return "";
  std::u16string wide(converter.to_wide(bytes.data(), bytes.size(), nullptr, 0), u'\0');
  converter.to_wide(bytes.data(), bytes.size(), wide.data(), wide.size());
  std::string back(converter.to_ansi(wide.data(), wide.size(), nullptr, 0), '\0');
  converter.to_ansi(wide.data(), wide.size(), back.data(), back.size());
  return back;
}

// The round trip of the tables on a buffer with `spare` bytes behind the text; whether it stayed
// in that buffer.
std::string TablesRoundTrip(const DoubleByteTables& tables, const std::string& bytes, size_t spare,
                            bool& in_place) {
  OwnedText<char> text = OwnedText<char>::Allocate(bytes.size() + spare);
  std::memcpy(text.data.get(), bytes.data(), bytes.size());
  text.length = bytes.size();
  const char* const buffer = text.data.get();
  const std::optional<OwnedText<char>> result = tables.RoundTrip(std::move(text));
  if (!result) return "<failed>";
  in_place = result->data.get() == buffer;
  EXPECT_GT(result->capacity, result->length) << "no spare byte left for the split";
  return std::string(result->data.get(), result->length);
}

const DoubleByteTables& ModelTables() {
  static const DoubleByteTables tables = [] {
    DoubleByteTables learned;
    EXPECT_TRUE(learned.Learn(kModel, kModelCodePage.lead_bytes));
    return learned;
  }();
  return tables;
}

TEST(DoubleByteTablesTest, RoundTripEqualsTheConvertersInPlaceOrInANewText) {
  struct Case {
    const char* bytes;
    bool in_place;  // with two spare bytes, as the file reading leaves them
  };
  const Case cases[] = {
      {"", true},
      {"A B C LF .HEAD SP 1", true},
      {"0x82 0xA0 0x82 0xA2 0xB1 A", true},    // pairs and a half-width character
      {"A 0x81", true},                        // a lone lead byte at the end: two bytes
      {"0x81 LF B", true},                     // the lead byte takes the LF
      {"0x85 0x40 0xFA 0x41 0x81 TAB", true},  // pairs whose bytes change, not their length
      {"0x87 0x40 0x81 NUL B", true},          // '?' leaves room for the lone lead byte's two
      {"0x81 NUL B", false},                   // no room: the lead byte before NUL grows
      {"A 0x9F NUL 0x87 0x41 0xE0 NUL", false},
      {"0x80 0xA0 0xFD 0xFE 0xFF 0x81", true},  // private-use single bytes
  };
  for (const Case& c : cases) {
    const std::string bytes = Bytes(c.bytes);
    bool in_place = false;
    EXPECT_EQ(TablesRoundTrip(ModelTables(), bytes, 2, in_place), ConverterRoundTrip(kModel, bytes))
        << c.bytes;
    EXPECT_EQ(in_place, c.in_place) << c.bytes;
  }
}

TEST(DoubleByteTablesTest, RoundTripOfRandomTextsEqualsTheConverters) {
  // Bytes of every kind the steps tell apart: ASCII, controls, lead bytes, second bytes,
  // single bytes above 0x7F.
  const std::string alphabet = Bytes(
      "A z SP LF CR TAB NUL 0x17 0x1A 0x1B 0x40 0x45 0x7F 0x80 0x81 0x85 0x87 0x9F 0xA0 0xA1 0xDF "
      "0xE0 0xED 0xFA 0xFC 0xFD 0xFF");
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    bool in_place = false;
    for (const size_t spare : {1, 2}) {
      ASSERT_EQ(TablesRoundTrip(ModelTables(), bytes, spare, in_place),
                ConverterRoundTrip(kModel, bytes))
          << ::testing::PrintToString(bytes) << ", spare " << spare;
    }
  }
}

// The model's conversions with one fault that the tables cannot describe.
size_t LoneLeadBeforeLineFeedToWide(const char* ansi, size_t length, char16_t* wide,
                                    size_t capacity) {
  // 0x81 before LF stands alone as a character that encodes as the lone lead byte (below).
  if (length == 2 && ansi[0] == '\x81' && ansi[1] == '\n') {
    if (wide != nullptr && capacity >= 2) wide[0] = 0xE081, wide[1] = u'\n';
    return wide == nullptr || capacity >= 2 ? 2 : 0;
  }
  return model::ModelAnsiToWide(ansi, length, wide, capacity);
}
size_t LoneLeadToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (length == 1 && wide[0] == 0xE081) {
    if (ansi != nullptr && capacity >= 1) ansi[0] = '\x81';
    return ansi == nullptr || capacity >= 1 ? 1 : 0;
  }
  return model::ModelWideToAnsi(wide, length, ansi, capacity);
}
size_t ThreeByteDefaultToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (length == 1 && wide[0] == 0x30FB) {
    if (ansi != nullptr && capacity >= 3) std::memcpy(ansi, "\x81\x45\x45", 3);
    return ansi == nullptr || capacity >= 3 ? 3 : 0;
  }
  return model::ModelWideToAnsi(wide, length, ansi, capacity);
}
size_t PairAsLineFeedToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity) {
  const size_t units = model::ModelAnsiToWide(ansi, length, wide, capacity);
  if (length == 2 && ansi[0] == '\x82' && ansi[1] == '\x41' && wide != nullptr && units == 1) {
    wide[0] = u'\n';
  }
  return units;
}
size_t Latin1ToWide(const char* ansi, size_t length, char16_t* wide, size_t capacity) {
  if (wide == nullptr) return length;
  if (capacity < length) return 0;
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(ansi[i]);
  return length;
}
size_t Latin1ToAnsi(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  if (ansi == nullptr) return length;
  if (capacity < length) return 0;
  for (size_t i = 0; i < length; ++i) ansi[i] = wide[i] < 0x100 ? static_cast<char>(wide[i]) : '?';
  return length;
}

TEST(SourceDecoderTest, TakesTheFastestRoadThatTheConvertersAllow) {
  struct Case {
    const char* what;
    platform::AnsiConverter converter;
    platform::CodePageInfo code_page;
    SourceDecoder::Roads roads;
    SourceDecoder::Road road;
  };
  const platform::CodePageInfo single_byte{};
  const Case cases[] = {
      {"Latin-1",
       {&Latin1ToWide, &Latin1ToAnsi},
       single_byte,
       SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kSingleByte},
      {"the model", kModel, kModelCodePage, SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kDoubleByteTables},
      {"the model, literal road asked for", kModel, kModelCodePage,
       SourceDecoder::Roads::kSystemConversionsOnly, SourceDecoder::Road::kSystemConversions},
      {"a lone lead byte that stays one",
       {&LoneLeadBeforeLineFeedToWide, &LoneLeadToAnsi},
       kModelCodePage,
       SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kSystemConversions},
      {"a character of three bytes",
       {&model::ModelAnsiToWide, &ThreeByteDefaultToAnsi},
       kModelCodePage,
       SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kSystemConversions},
      {"a pair that decodes to LF",
       {&PairAsLineFeedToWide, &model::ModelWideToAnsi},
       kModelCodePage,
       SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kSystemConversions},
      {"the model, said to be single-byte", kModel, single_byte, SourceDecoder::Roads::kFastest,
       SourceDecoder::Road::kSystemConversions},
  };
  for (const Case& c : cases) {
    SourceDecoder decoder(c.roads);
    decoder.Learn(c.converter, c.code_page);
    EXPECT_EQ(decoder.road(), c.road) << c.what;
  }
}

}  // namespace
}  // namespace lintorak
