// Documents through the exports of the built library: each call's result, level, title, the
// callback's arguments and the bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_import.h"
#include "test_bytes.h"
#include "test_files.h"

namespace lintorak::testing {
namespace {

using host::HostDocumentRecord;

// Holds what one import_document call left behind, or what a test expects of it. Expected rows
// give 0 for count and kind, because ExpectCalls derives the count from the text and takes the
// kind to be 1.
struct Call {
  int32_t result;
  int32_t level;
  std::string title;
  std::string text;  // with its NUL; empty when the callback was not called
  int32_t count;     // the callback's byte count
  int32_t kind;      // the callback's second argument
};

// Each call on a fresh record filled with a marker byte, so untouched bytes show.
std::vector<Call> ImportCalls(const std::string& path, int calls) {
  EXPECT_EQ(Library().begin_import_session(path.c_str(), 0, 0), PluginResultDone);
  std::vector<Call> out;
  for (int i = 0; i < calls; ++i) {
    HostDocumentRecord host;
    std::memset(&host.record, 0x7E, sizeof host.record);
    const int32_t result = Library().import_document(&host.record, &HostDocumentRecord::Allocate);
    Call call{result, host.record.Level, "", "", host.requested_bytes, host.kind};
    // The search is bounded because a record that was not written holds markers alone, with no NUL
    // to stop at.
    const char* nul =
        static_cast<const char*>(std::memchr(host.record.Title, 0, kTitleCapacity + 1));
    if (result == PluginResultDone) {
      EXPECT_NE(nul, nullptr);
      if (nul != nullptr) {
        call.title.assign(static_cast<const char*>(host.record.Title), nul);
        // The bytes after the NUL keep the host's marker.
        for (const char* p = nul + 1; p < host.record.Title + kTitleCapacity + 1; ++p) {
          EXPECT_EQ(*p, 0x7E);
        }
      }
    } else {
      EXPECT_EQ(host.record.Level, 0x7E7E7E7E);
      EXPECT_EQ(nul, nullptr) << "the record was written";
    }
    if (host.callback_calls > 0) {
      EXPECT_EQ(host.callback_calls, 1);
      // Taken by size, not up to the NUL, so the closing NUL stays in the text and is compared
      // too.
      call.text.assign(host.buffer.data(), host.buffer.size());
    } else {
      // TextBuffer keeps what the host put there.
      char* marker;
      // Builds the pointer whose bytes are all 0x7E, the value the memset above gave TextBuffer.
      std::memset(&marker, 0x7E, sizeof marker);
      char* const kept = host.record.TextBuffer;
      EXPECT_EQ(kept, marker);
    }
    out.push_back(call);
  }
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  return out;
}

void ExpectCalls(const std::vector<Call>& got, const std::vector<Call>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].result, expected[i].result) << "call " << i + 1;
    // Without a document the level still holds the marker 0x7E7E7E7E while the expected row says
    // 0, so only the result is compared.
    if (got[i].result != PluginResultDone) continue;
    EXPECT_EQ(got[i].level, expected[i].level) << "call " << i + 1;
    EXPECT_EQ(got[i].title, expected[i].title) << "call " << i + 1;
    EXPECT_EQ(got[i].text, expected[i].text) << "call " << i + 1;
    if (!expected[i].text.empty()) {
      // The byte count includes the NUL: "First paragraph." with its line feed and NUL makes 16 +
      // 1 + 1 = 18.
      EXPECT_EQ(got[i].count, static_cast<int32_t>(expected[i].text.size())) << "call " << i + 1;
      EXPECT_EQ(got[i].kind, 1);
    }
  }
}

// Adds a single char, which counts in size(); a literal "\0" would read as an empty C string and
// add nothing.
std::string WithNul(const std::string& text) { return text + '\0'; }

// The text before the first heading becomes a document of level 0 titled by its first line. A
// heading with nothing after its third blank is titled by the whole line, .HEAD 3 Word by Word
// alone, and lower-case .head is plain text.
TEST(ImportDocumentTest, WorkedExampleOfSevenLines) {
  const std::string path = WriteSourceFile(
      "seven-lines", Blanks("Read~me~first\r\nabout~this~file\r\n.HEAD~1~x~Chapter~one\r\n"
                            "First~paragraph.\r\n.HEAD~2~x~\r\n.head~3~x~lower~case\r\n"
                            ".HEAD~3~Word\r\n"));
  ExpectCalls(ImportCalls(path, 5),
              {{PluginResultDone, 0, "Read me first", WithNul("about this file\n"), 0, 0},
               {PluginResultDone, 1, "Chapter one", WithNul("First paragraph.\n"), 0, 0},
               {PluginResultDone, 2, ".HEAD 2 x ", WithNul(".head 3 x lower case\n"), 0, 0},
               {PluginResultDone, 3, "Word", "", 0, 0},
               {PluginResultNone, 0, "", "", 0, 0}});
}

// Empty lines and blanks before the first visible character of a text are dropped, so the three
// blanks before "First line" vanish; later ones stay, as the empty line after "Second line" and
// the line of two blanks show. .HEADING and a bare .HEAD do not count as headings.
TEST(ImportDocumentTest, WorkedExampleOfTwelveLines) {
  const std::string path = WriteSourceFile(
      "twelve-lines", Blanks(".HEAD~1~x~Intro\n\n~~~First~line\nSecond~line\n\n"
                             ".HEAD~2~x~Details\n.HEAD~3~x~Notes\n.HEADING~is~text\n.HEAD\n"
                             ".head~1~x~lower~case\n~~\n.HEAD~1~x~Last\n"));
  // Twelve lines give four documents; calls five and six both answer none, so asking again past
  // the end changes nothing.
  ExpectCalls(ImportCalls(path, 6),
              {{PluginResultDone, 1, "Intro", WithNul("First line\nSecond line\n\n"), 0, 0},
               {PluginResultDone, 2, "Details", "", 0, 0},
               {PluginResultDone, 3, "Notes",
                WithNul(".HEADING is text\n.HEAD\n.head 1 x lower case\n  \n"), 0, 0},
               {PluginResultDone, 1, "Last", "", 0, 0},
               {PluginResultNone, 0, "", "", 0, 0},
               {PluginResultNone, 0, "", "", 0, 0}});
}

// The text start skips 0x01, 0x1F and blanks but stops at 0xA0 and 0x7F. Titles hold 256 bytes, so
// the c that ends the 257-byte one is cut. With two blanks after w the title is the whole line,
// with three it is one blank.
TEST(ImportDocumentTest, TextStartAndTitleBounds) {
  const std::string t256(256, 'a');
  const std::string t257 = std::string(256, 'b') + "c";
  const std::string path = WriteSourceFile("bounds", "\n\x01\x1F \xA0 x\n.HEAD 1 x " + t256 +
                                                         "\n \t\n\x7F\n.HEAD -2 x " + t257 +
                                                         "\nz\n.HEAD 3 w  \n   \n\n.HEAD 4 w   \n");
  ExpectCalls(ImportCalls(path, 5),
              {{PluginResultDone, 0, "", WithNul("\xA0 x\n"), 0, 0},
               {PluginResultDone, 1, t256, WithNul("\x7F\n"), 0, 0},
               {PluginResultDone, -2, std::string(256, 'b'), WithNul("z\n"), 0, 0},
               {PluginResultDone, 3, ".HEAD 3 w  ", "", 0, 0},
               {PluginResultDone, 4, " ", "", 0, 0}});
}

// Keeps a document back until it can be delivered whole.
TEST(ImportDocumentTest, UndeliverableDocumentIsKeptForTheNextCall) {
  const std::string path = WriteSourceFile("undeliverable", ".HEAD 1 x A\ntext\n.HEAD 2 x B\n");
  ASSERT_EQ(Library().begin_import_session(path.c_str(), 0, 0), PluginResultDone);
  HostDocumentRecord host;
  std::memset(&host.record, 0x7E, sizeof host.record);

  EXPECT_EQ(Library().import_document(nullptr, &HostDocumentRecord::Allocate), PluginResultFailed);
  EXPECT_EQ(Library().import_document(&host.record, nullptr), PluginResultFailed);
  EXPECT_EQ(host.record.Level, 0x7E7E7E7E) << "nothing is written without a callback";

  // A callback that leaves TextBuffer null.
  struct NullBuffer {
    static int32_t LINTORAK_CALL Allocate(DocumentRecord* record, int32_t, int32_t) {
      record->TextBuffer = nullptr;
      return 0;
    }
  };
  // The third failure in a row; the call below must still deliver A with its whole text.
  EXPECT_EQ(Library().import_document(&host.record, &NullBuffer::Allocate), PluginResultFailed);

  EXPECT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultDone);
  EXPECT_STREQ(host.record.Title, "A");
  EXPECT_STREQ(host.record.TextBuffer, "text\n");
  // A document without text needs no callback.
  EXPECT_EQ(Library().import_document(&host.record, nullptr), PluginResultDone);
  EXPECT_STREQ(host.record.Title, "B");
  // A null record fails while a document waits; after the last one the answer is none.
  EXPECT_EQ(Library().import_document(nullptr, nullptr), PluginResultNone);
  Library().end_import_session();
}

TEST(ImportDocumentTest, PluginInfoBetweenDocumentsChangesNothing) {
  const std::string path = WriteSourceFile("info-between", ".HEAD 1 x A\na\n.HEAD 2 x B\nb\n");
  ASSERT_EQ(Library().begin_import_session(path.c_str(), 0, 0), PluginResultDone);
  HostDocumentRecord host;
  ASSERT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultDone);
  PluginInfoRecord info;
  // Both calls fall between A and B, so B arriving next shows that neither moves the session's
  // position.
  EXPECT_EQ(Library().get_plugin_info(&info), PluginResultDone);
  EXPECT_EQ(Library().import_custom_column(0), PluginResultNone);
  ASSERT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultDone);
  EXPECT_STREQ(host.record.Title, "B");
  EXPECT_STREQ(host.record.TextBuffer, "b\n");
  Library().end_import_session();
}

}  // namespace
}  // namespace lintorak::testing
