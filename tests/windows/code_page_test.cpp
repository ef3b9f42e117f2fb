// Text in the system's ANSI code page, through the real library under Wine. CTest runs this
// program twice: under code page 1252 and, with a Japanese locale, under 932 (Shift-JIS).
// LINTORAK_EXPECTED_ACP names the code page of the run; the cases of the other code page skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host_import.h"
#include "test_bytes.h"
#include "test_files.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

constexpr UINT kWestern = 1252;
constexpr UINT kJapanese = 932;

#define SKIP_UNLESS_CODE_PAGE(code_page) \
  if (GetACP() != (code_page)) GTEST_SKIP() << "for code page " << (code_page)

std::wstring FromAnsi(std::string_view text) {
  const int size = static_cast<int>(text.size());
  std::wstring wide(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string ToAnsi(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  std::string ansi(WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr),
                   '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), static_cast<int>(ansi.size()),
                      nullptr, nullptr);
  return ansi;
}

// What the system's conversions make of bytes: to UTF-16 and back, flags 0.
std::string RoundTrip(std::string_view text) { return ToAnsi(FromAnsi(text)); }

std::string Range(int first, int last) {
  std::string bytes;
  for (int b = first; b <= last; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// The rows of a table of cases that belong to the code page of this run.
template <typename Row>
std::vector<Row> RowsOfThisCodePage(std::vector<Row> rows) {
  std::erase_if(rows, [](const Row& row) { return row.code_page != GetACP(); });
  return rows;
}

host::ImportOutcome ImportBytes(const std::string& name, const std::string& bytes) {
  return host::ImportFile(Library(), WriteSourceFile(name, bytes).c_str());
}

TEST(CodePageTest, RunsUnderTheCodePageItWasStartedFor) {
  const char* expected = std::getenv("LINTORAK_EXPECTED_ACP");
  ASSERT_NE(expected, nullptr) << "LINTORAK_EXPECTED_ACP is not set";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(CodePageTest, PathInTheCodePageNamesTheFile) {
  struct Row {
    UINT code_page;
    std::string directory;  // bytes in that code page
    std::string file;
  };
  const std::vector<Row> rows = RowsOfThisCodePage(std::vector<Row>{
      // All of 0x80 to 0xFF, in two names so that each fits a file system name.
      {kWestern, Range(0x80, 0xBF), Range(0xC0, 0xFF) + ".head"},
      // Japanese names; 0x95 0x5C and 0x83 0x5C carry a backslash as their second byte.
      {kJapanese, Bytes("0x93 0xFA 0x96 0x7B 0x8C 0xEA"),
       Bytes("0x95 0x5C 0x8E 0xA6 0x83 0x5C .head")},
  });
  if (rows.empty()) GTEST_SKIP() << "no path for code page " << GetACP();
  for (const Row& row : rows) {
    // The test makes the file through the wide API from the path as the system decodes it.
    const std::string directory = ScratchDirectory() + "\\" + row.directory;
    const std::string path = directory + "\\" + row.file;
    const BOOL made = CreateDirectoryW(FromAnsi(directory).c_str(), nullptr);
    ASSERT_TRUE(made || GetLastError() == ERROR_ALREADY_EXISTS) << GetLastError();
    {
      OwnedHandle file(CreateFileW(FromAnsi(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(file.valid()) << GetLastError();
      constexpr std::string_view kContent = ".HEAD 2 x Found\nby its path\n";
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(file.get(), kContent.data(), kContent.size(), &written, nullptr));
      ASSERT_EQ(written, kContent.size());
    }
    const host::ImportOutcome outcome = host::ImportFile(Library(), path.c_str());
    EXPECT_EQ(outcome.begin_result, PluginResultDone);
    ASSERT_EQ(outcome.documents.size(), 1u);
    EXPECT_EQ(outcome.documents[0].level, 2);
    EXPECT_EQ(outcome.documents[0].title, "Found");
    EXPECT_EQ(outcome.documents[0].text, "by its path\n");
  }
}

// 日本語のテキスト、表示とソース。 (with an ideographic space) ｱｲｳ: two-byte characters, some with
// a second byte below 0x80 or equal to a backslash, and one-byte katakana.
const std::string kJapaneseLine = Bytes(
    "0x93 0xFA 0x96 0x7B 0x8C 0xEA 0x82 0xCC 0x83 0x65 0x83 0x4C 0x83 0x58 0x83 0x67 0x81 0x41 "
    "0x95 0x5C 0x8E 0xA6 0x82 0xC6 0x83 0x5C 0x81 0x5B 0x83 0x58 0x81 0x42 0x81 0x40 0xB1 0xB2 "
    "0xB3");

TEST(CodePageTest, TextOfTheCodePageComesThroughUnchanged) {
  struct Row {
    UINT code_page;
    std::string line;
  };
  const std::vector<Row> rows = RowsOfThisCodePage(std::vector<Row>{
      {kWestern, Range(0x80, 0xFF)},
      {kJapanese, kJapaneseLine},
  });
  if (rows.empty()) GTEST_SKIP() << "no text for code page " << GetACP();
  for (const Row& row : rows) {
    ASSERT_EQ(RoundTrip(row.line), row.line) << "the system does not know these characters";
    const host::ImportOutcome outcome =
        ImportBytes("unchanged.head", ".HEAD 1 x " + row.line + "\r\n" + row.line + "\r\n");
    EXPECT_EQ(outcome.begin_result, PluginResultDone);
    ASSERT_EQ(outcome.documents.size(), 1u);
    EXPECT_EQ(outcome.documents[0].title, row.line);
    EXPECT_EQ(outcome.documents[0].text, row.line + "\n");
  }
}

TEST(CodePageTest, TitleIsCutAfter256BytesEvenInsideACharacter) {
  SKIP_UNLESS_CODE_PAGE(kJapanese);
  const std::string kanji = Bytes("0x93 0xFA 0x96 0x7B");  // 日本
  struct {
    size_t ascii;  // ASCII bytes before the two kanji
    std::string title;
  } const cases[] = {
      {254, std::string(254, 'a') + Bytes("0x93 0xFA")},  // the cut falls between characters
      {255, std::string(255, 'a') + Bytes("0x93")},       // the cut keeps a lone first byte
  };
  for (const auto& c : cases) {
    const host::ImportOutcome outcome =
        ImportBytes("cut-title.head", ".HEAD 1 x " + std::string(c.ascii, 'a') + kanji + "\n");
    ASSERT_EQ(outcome.documents.size(), 1u) << c.ascii;
    EXPECT_EQ(outcome.documents[0].title, c.title) << c.ascii;
  }
}

TEST(CodePageTest, InvalidShiftJisFollowsTheSystemConversions) {
  SKIP_UNLESS_CODE_PAGE(kJapanese);
  // Each fragment stands in the title line and again in a text line. The library decodes the
  // file as a whole, and the system takes the byte after a first byte as its second even when
  // it is a line feed; so what the document must hold is the system's round trip of the whole
  // file, cut at its first line feed into title and text. The last line, z, keeps the end of
  // the file clear of a swallowed line feed.
  const char* const fragments[] = {
      "a 0x80 b",            // bytes that begin no character
      "a 0xA0 b",            //
      "a 0xFD 0xFE 0xFF b",  //
      "a 0x81 SP b",         // a first byte before a blank
      "a 0x81 0x7F b",       // a first byte before a byte that cannot follow it
      "a 0x85 0x40 b",       // a pair that names no character
      "a 0x81",              // a lone first byte before the line feed
  };
  const std::string prefix = ".HEAD 1 x ";
  for (const char* fragment : fragments) {
    SCOPED_TRACE(fragment);
    const std::string line = Bytes(fragment);
    const std::string file = prefix + line + "\n" + line + "\n" + "z\n";
    const std::string expected = RoundTrip(file).substr(prefix.size());
    const size_t title_end = expected.find('\n');
    const host::ImportOutcome outcome = ImportBytes("invalid-sjis.head", file);
    EXPECT_EQ(outcome.begin_result, PluginResultDone);
    ASSERT_EQ(outcome.documents.size(), 1u);
    EXPECT_EQ(outcome.documents[0].title, expected.substr(0, title_end));
    EXPECT_EQ(outcome.documents[0].text.value_or(""), expected.substr(title_end + 1));
  }
}

}  // namespace
}  // namespace lintorak::testing
