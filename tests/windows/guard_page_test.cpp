// Host memory that ends right at an inaccessible page: the library writes into the host's
// record and text buffer exactly up to their last byte and never behind it, and it never
// touches the memory that ImportCustomColumn's argument may point to. Any access behind the
// last byte faults and ends the test program with a report of the fault.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "test_files.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

using GuardPageTest = LoadedPluginTest;

TEST_F(GuardPageTest, PluginInfoFillsARecordOfExactly2121Bytes) {
  static_assert(sizeof(PluginInfoRecord) == 2121);
  constexpr std::string_view kFilterText("Classic .HEAD Files (*.*)\0", 26);
  // Several markers, so that a stray write of the marker's own value shows with another one.
  for (const uint8_t marker : {0x00, 0xA5, 0xFF}) {
    SCOPED_TRACE(::testing::Message() << "marker 0x" << std::hex << int{marker});
    // The same call on an ordinary buffer gives the bytes to expect.
    std::vector<uint8_t> expected(sizeof(PluginInfoRecord), marker);
    ASSERT_EQ(library().get_plugin_info(reinterpret_cast<PluginInfoRecord*>(expected.data())),
              PluginResultDone);

    GuardedBuffer guarded(sizeof(PluginInfoRecord));
    std::memset(guarded.data(), marker, guarded.size());
    auto* record = reinterpret_cast<PluginInfoRecord*>(guarded.data());
    ASSERT_EQ(library().get_plugin_info(record), PluginResultDone);
    const std::vector<uint8_t> first(guarded.bytes().begin(), guarded.bytes().end());
    EXPECT_EQ(first, expected);
    // The filter text's NUL is the record's last accessible byte.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&first[0x82f]), 26), kFilterText);

    ASSERT_EQ(library().get_plugin_info(record), PluginResultDone);
    EXPECT_EQ(std::vector<uint8_t>(guarded.bytes().begin(), guarded.bytes().end()), first);
  }
}

TEST_F(GuardPageTest, CustomColumnNeverReadsItsArgument) {
  GuardedBuffer guarded(16);
  const auto guard = static_cast<int32_t>(reinterpret_cast<uintptr_t>(guarded.guard_page()));
  for (const int32_t value : {0, -1, INT32_MIN, 0x10, guard, guard + 4095}) {
    EXPECT_EQ(library().import_custom_column(value), PluginResultNone) << value;
  }
}

// A line of length characters, not all alike, so that a shifted copy shows.
std::string Line(size_t length) {
  std::string line(length, ' ');
  for (size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + i % 26);
  return line;
}

TEST_F(GuardPageTest, TextFillsABufferOfExactlyItsByteCount) {
  // Line lengths whose text and NUL fill a buffer of three bytes, exactly one page, one byte
  // more than a page, and several pages.
  const std::vector<size_t> lengths = {1, 4094, 4095, 12000};
  std::string file;
  for (size_t length : lengths) file += ".HEAD 1 x Document\n" + Line(length) + "\n";
  const std::string path = WriteSourceFile("guarded-text.head", file);

  ASSERT_EQ(library().begin_import_session(path.c_str(), 0, 0), PluginResultDone);
  GuardedTextHost host;
  for (size_t length : lengths) {
    SCOPED_TRACE(::testing::Message() << "line of " << length << " bytes");
    host.callback_calls = 0;
    ASSERT_EQ(library().import_document(&host.record, &GuardedTextHost::Allocate),
              PluginResultDone);
    ASSERT_EQ(host.callback_calls, 1);
    const std::string text = Line(length) + "\n";
    EXPECT_EQ(host.callback_byte_count, static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(host.buffer->size(), text.size() + 1);
    EXPECT_EQ(host.Text(), text);
    EXPECT_EQ(host.buffer->bytes().back(), 0);
  }
  EXPECT_EQ(library().import_document(&host.record, &GuardedTextHost::Allocate), PluginResultNone);
  EXPECT_EQ(library().end_import_session(), PluginResultDone);
}

}  // namespace
}  // namespace lintorak::testing
