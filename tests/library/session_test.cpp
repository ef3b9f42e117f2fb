// The import session's results and states, through the exports of the built library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_import.h"
#include "test_bytes.h"
#include "test_files.h"

namespace lintorak::testing {
namespace {

using host::HostDocumentRecord;

// Passes 0 for the two arguments that make no difference. This overload also takes Begin(nullptr),
// which must not become a std::string.
int32_t Begin(const char* path) { return Library().begin_import_session(path, 0, 0); }
int32_t Begin(const std::string& path) { return Begin(path.c_str()); }

int32_t Import(HostDocumentRecord& host) {
  return Library().import_document(&host.record, &HostDocumentRecord::Allocate);
}

// Delivers every document and answers how many there were.
int CountDocuments() {
  // One record serves all the calls. The loop ends on a failure as on the end, so a count of 0
  // does not tell the two apart.
  HostDocumentRecord host;
  int documents = 0;
  while (Import(host) == PluginResultDone) ++documents;
  return documents;
}

// name is also the scratch file's name, and bytes is in the notation that Bytes reads.
struct BeginCase {
  const char* name;
  const char* bytes;
  int32_t result;
  int documents;
};

// One carriage return gives a line, two give none and three give one document again. A leading
// 0x1A or NUL hides the heading after it, and tabs alone leave nothing. The last heading needs no
// line break to count.
TEST(ImportSessionTest, AnswersByWhetherTheCleanedFileGivesLines) {
  const BeginCase cases[] = {
      {"empty", "", PluginResultNone, 0},
      {"tabs-only", "TAB TAB TAB", PluginResultNone, 0},
      {"end-marker-first", "0x1A .HEAD~1~x~T LF", PluginResultNone, 0},
      {"two-carriage-returns", "CR CR", PluginResultNone, 0},
      {"nul-first", "NUL .HEAD~1~x~T", PluginResultNone, 0},
      {"one-carriage-return", "CR", PluginResultDone, 1},
      {"three-carriage-returns", "CR CR CR", PluginResultDone, 1},
      {"one-line-break", "CR LF", PluginResultDone, 1},
      {"byte-order-mark", "0xEF 0xBB 0xBF .HEAD~1~x~T LF A LF", PluginResultDone, 1},
      {"two-headings", ".HEAD~1~x~A LF .HEAD~1~x~B", PluginResultDone, 2},
  };
  for (const BeginCase& c : cases) {
    // Bytes goes first, since blanks separate the items of its notation; only then may ~ become a
    // blank.
    const std::string path = WriteSourceFile(c.name, Blanks(Bytes(c.bytes)));
    EXPECT_EQ(Begin(path), c.result) << c.name;
    // Asked while the session is still open: the file must be closed when Begin returns, not at
    // End.
    EXPECT_TRUE(CanOpenExclusively(path)) << c.name << ": the file was left open";
    EXPECT_EQ(CountDocuments(), c.documents) << c.name;
    EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  }
}

// The three bytes stand before .HEAD, so the line is no heading: the document has level 0 and the
// whole line as its title.
TEST(ImportSessionTest, ByteOrderMarkStaysInTheFirstLine) {
  const std::string path = WriteSourceFile("bom", "\xEF\xBB\xBF.HEAD 1 x T\nA\n");
  const host::ImportOutcome outcome = host::ImportFile(Library(), path.c_str());
  ASSERT_EQ(outcome.documents.size(), 1u);
  EXPECT_EQ(outcome.documents[0].level, 0);
  EXPECT_EQ(outcome.documents[0].title, "\xEF\xBB\xBF.HEAD 1 x T");
  EXPECT_EQ(outcome.documents[0].text, "A\n");
}

TEST(ImportSessionTest, FailsForWhatCannotBeOpened) {
  const std::string missing = ScratchDirectory() + "/no-such-file";
  // A missing file, a directory and an empty path must all fail alike.
  const std::string paths[] = {missing, ScratchDirectory(), ""};
  for (const std::string& path : paths) {
    EXPECT_EQ(Begin(path), PluginResultFailed) << path;
    EXPECT_EQ(CountDocuments(), 0);
    EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  }
  EXPECT_EQ(Begin(nullptr), PluginResultFailed);
}

TEST(ImportSessionTest, FailsWhileAnotherHolderHasTheFileOpen) {
  const std::string path = WriteSourceFile("held", ".HEAD 1 x T\n");
  struct Holder {
    bool for_writing;
    bool shared;
  };
  for (const Holder holder :
       {Holder{false, false}, Holder{true, false}, Holder{false, true}, Holder{true, true}}) {
    {
      HeldFile held(path, holder.for_writing, holder.shared);
      ASSERT_TRUE(held.is_open());
#if defined(_WIN32)
      // Fails even for a sharing holder, because the library's own open lets nobody else in.
      EXPECT_EQ(Begin(path), PluginResultFailed);
#else
      // Advisory locks keep out only those who lock.
      EXPECT_EQ(Begin(path), holder.shared ? PluginResultDone : PluginResultFailed);
#endif
    }
    // The inner block has closed the holder by now, so a failure here would mean that the library
    // kept the file or its lock.
    EXPECT_TRUE(CanOpenExclusively(path));
    Library().end_import_session();
  }
  EXPECT_EQ(Begin(path), PluginResultDone);
  EXPECT_EQ(CountDocuments(), 1);
}

TEST(ImportSessionTest, SessionRulesAcrossCalls) {
  const std::string seven = WriteSourceFile("seven", "1\n.HEAD 1 x A\n2\n3\n4\n5\n6\n");
  const std::string empty = WriteSourceFile("empty-file", "");
  const std::string missing = ScratchDirectory() + "/missing";
  HostDocumentRecord host;

  // No session yet, and after End: nothing, and the record untouched.
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  std::memset(&host.record, 0x5A, sizeof host.record);
  EXPECT_EQ(Import(host), PluginResultNone);
  EXPECT_EQ(host.callback_calls, 0);
  EXPECT_EQ(host.record.Level, 0x5A5A5A5A);

  // A second Begin without End starts again at line 0.
  ASSERT_EQ(Begin(seven), PluginResultDone);
  EXPECT_EQ(Import(host), PluginResultDone);
  EXPECT_STREQ(host.record.Title, "1");
  ASSERT_EQ(Begin(seven), PluginResultDone);
  EXPECT_EQ(Import(host), PluginResultDone);
  // Going on from the first session would have given A here.
  EXPECT_STREQ(host.record.Title, "1");
  EXPECT_EQ(Import(host), PluginResultDone);
  EXPECT_EQ(Import(host), PluginResultNone);  // NextLineIndex is now 7

  // An empty file keeps NextLineIndex at 7, and there is nothing to deliver.
  EXPECT_EQ(Begin(empty), PluginResultNone);
  EXPECT_EQ(Import(host), PluginResultNone);

  // A failed Begin after a good one: the earlier lines are gone.
  ASSERT_EQ(Begin(seven), PluginResultDone);
  // The Begin before this left all seven lines undelivered; the next Import would deliver the
  // document titled 1 if they were kept.
  EXPECT_EQ(Begin(missing), PluginResultFailed);
  EXPECT_EQ(Import(host), PluginResultNone);

  // The two unread arguments make no difference.
  EXPECT_EQ(Library().begin_import_session(seven.c_str(), -1, 0x7FFFFFFF), PluginResultDone);
  EXPECT_EQ(CountDocuments(), 2);
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
}

TEST(ImportSessionTest, HighBytesComeThroughUnchanged) {
  std::string all_high;
  // The counter is an int because an unsigned char never exceeds 0xFF and the loop would not end.
  // The 128 bytes fit the title's 256.
  for (int b = 0x80; b <= 0xFF; ++b) all_high += static_cast<char>(b);
  const std::string path =
      WriteSourceFile("high-bytes", ".HEAD 1 x " + all_high + "\n" + all_high + "\n");
  const host::ImportOutcome outcome = host::ImportFile(Library(), path.c_str());
  ASSERT_EQ(outcome.documents.size(), 1u);
  EXPECT_EQ(outcome.documents[0].title, all_high);
  EXPECT_EQ(outcome.documents[0].text, all_high + "\n");
}

}  // namespace
}  // namespace lintorak::testing
