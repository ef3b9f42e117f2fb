// The plug-in's description of itself, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_files.h"

namespace lintorak::testing {
namespace {

struct WrittenText {
  size_t offset;
  std::string text;  // written with its NUL
};

const WrittenText kTexts[] = {
    {0x000, "1.2"},
    {0x100, "Classic .HEAD (import)"},
    {0x200, "Imports from the classic .HEAD file format"},
    {0x5e9, "Corvane Software Ltd."},
    {0x7fc, ".*"},
    {0x82f, "Classic .HEAD Files (*.*)"},
};

TEST(GetPluginInfoTest, WritesExactlyTheDescriptionAndNothingElse) {
  constexpr unsigned char kMarker = 0xA5;
  std::vector<unsigned char> record(4096, kMarker);
  ASSERT_EQ(Library().get_plugin_info(reinterpret_cast<PluginInfoRecord*>(record.data())),
            PluginResultDone);

  std::vector<unsigned char> expected(4096, kMarker);
  for (const WrittenText& t : kTexts)
    std::memcpy(&expected[t.offset], t.text.c_str(), t.text.size() + 1);
  const unsigned char integers[16] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(&expected[0x7ec], integers, sizeof integers);
  // The copyright notice: one line of at most 255 characters naming the maker.
  const char* notice = reinterpret_cast<const char*>(&record[0x6e9]);
  const size_t notice_length = strnlen(notice, 256);
  ASSERT_LT(notice_length, 256u);
  EXPECT_NE(std::string(notice).find("Corvane Software Ltd."), std::string::npos);
  EXPECT_EQ(std::string(notice).find_first_of("\r\n"), std::string::npos);
  std::memcpy(&expected[0x6e9], notice, notice_length + 1);

  EXPECT_EQ(record, expected);

  // A second call leaves the record byte for byte the same.
  const std::vector<unsigned char> first = record;
  EXPECT_EQ(Library().get_plugin_info(reinterpret_cast<PluginInfoRecord*>(record.data())),
            PluginResultDone);
  EXPECT_EQ(record, first);

  // Without a record there is nothing to write, and the answer stays the same.
  EXPECT_EQ(Library().get_plugin_info(nullptr), PluginResultDone);
}

TEST(ImportCustomColumnTest, AlwaysAnswersNone) {
  for (int32_t value : {0, 1, -1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)}) {
    EXPECT_EQ(Library().import_custom_column(value), PluginResultNone);
  }
}

}  // namespace
}  // namespace lintorak::testing
