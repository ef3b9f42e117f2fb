// Document assembly over SessionLines built in memory: an 8-bit session and a 16-bit one of the
// same text must deliver the same documents, byte for byte.
#include "document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_bytes.h"

namespace lintorak {
namespace {

using testing::Bytes;

SessionLines AnsiLines(const std::string& text) {
  // One unit more than the text, left out of length: splitting may need it to end a last line that
  // has no line end of its own.
  OwnedText<char> owned = OwnedText<char>::Allocate(text.size() + 1);
  std::memcpy(owned.data.get(), text.data(), text.size());
  owned.length = text.size();
  return SessionLines::FromAnsiSourceText(std::move(owned));
}

// Latin-1 stands in for the code page here: each unit back to the byte it came from.
size_t UnitsToBytes(const char16_t* wide, size_t length, char* ansi, size_t capacity) {
  // A null buffer asks for the size needed; a buffer too small gets 0 and nothing is written.
  if (ansi == nullptr) return length;
  if (capacity < length) return 0;
  for (size_t i = 0; i < length; ++i) ansi[i] = static_cast<char>(wide[i]);
  return length;
}

SessionLines WideLines(const std::string& text) {
  OwnedText<char16_t> owned = OwnedText<char16_t>::Allocate(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Through unsigned char, 0xE9 widens to 0x00E9; where char is signed, a direct copy would give
    // 0xFFE9.
    owned.data[i] = static_cast<unsigned char>(text[i]);
  }
  owned.length = text.size();
  return SessionLines::FromWideText(std::move(owned), &UnitsToBytes);
}

struct Delivered {
  int32_t result;
  int32_t level;
  std::string title;
  std::string text;  // empty when no callback came
  int32_t calls;
  int32_t kind;
  int32_t count;
  bool operator==(const Delivered&) const = default;
};

// The record must stay the first member: Allocate receives only its address and casts that back to
// the Host around it.
struct Host {
  DocumentRecord record{};
  std::vector<char> buffer;
  int32_t calls = 0, kind = 0, count = 0;

  static int32_t LINTORAK_CALL Allocate(DocumentRecord* record, int32_t kind, int32_t count) {
    Host* host = reinterpret_cast<Host*>(record);
    ++host->calls;
    host->kind = kind;
    host->count = count;
    // The '#' filling makes bytes that the delivery leaves unwritten show up in the comparison.
    host->buffer.assign(static_cast<size_t>(count), '#');
    record->TextBuffer = host->buffer.data();
    return 0;
  }
};

std::vector<Delivered> DeliverAll(const SessionLines& lines) {
  std::vector<Delivered> out;
  int32_t next = 0;
  for (;;) {
    // A fresh, zeroed host per call keeps one document's title, level and callback count out of
    // the next entry.
    Host host;
    const int32_t result = DeliverDocument(lines, next, &host.record, &Host::Allocate);
    Delivered d{result,     host.record.Level, host.record.Title, "",
                host.calls, host.kind,         host.count};
    // Copied by size, so that the closing NUL counts as text, and before the host's buffer goes at
    // the end of this turn.
    if (host.calls > 0) d.text.assign(host.buffer.data(), host.buffer.size());
    out.push_back(d);
    // The entry that ends the loop is already stored, so the list is never empty and its last
    // result tells why delivery stopped.
    if (result != PluginResultDone) return out;
  }
}

TEST(DeliverDocumentTest, EightBitAndSixteenBitSessionsDeliverTheSameDocuments) {
  const std::string texts[] = {
      // The seven lines and the twelve lines of the worked examples.
      Bytes("Read~me~first LF about~this~file LF .HEAD~1~x~Chapter~one LF First~paragraph. LF "
            ".HEAD~2~x~ LF .head~3~x~lower~case LF .HEAD~3~Word LF"),
      Bytes(".HEAD~1~x~Intro LF LF ~~~First~line LF Second~line LF LF .HEAD~2~x~Details LF "
            ".HEAD~3~x~Notes LF .HEADING~is~text LF .HEAD LF .head~1~x~lower~case LF ~~ LF "
            ".HEAD~1~x~Last LF"),
      Bytes("LF 0x01 0x1F 0xA0 x LF .HEAD~-2~w~\xE9t\xE9 LF 0x7F LF"),
      "",
  };
  for (std::string text : texts) {
    // Blanks go in only after Bytes has run, since Bytes takes a blank as the gap between tokens.
    for (char& c : text) c = c == '~' ? ' ' : c;
    const std::vector<Delivered> from_ansi = DeliverAll(AnsiLines(text));
    EXPECT_EQ(from_ansi, DeliverAll(WideLines(text)));
    // Equality alone would also hold if both sessions failed alike.
    EXPECT_EQ(from_ansi.back().result, PluginResultNone);
  }
}

TEST(DeliverDocumentTest, WorkedExampleOfTwelveLines) {
  std::string text = Bytes(
      ".HEAD~1~x~Intro LF LF ~~~First~line LF Second~line LF LF .HEAD~2~x~Details LF "
      ".HEAD~3~x~Notes LF .HEADING~is~text LF .HEAD LF .head~1~x~lower~case LF ~~ LF "
      ".HEAD~1~x~Last");
  for (char& c : text) c = c == '~' ? ' ' : c;
  // The empty line and the three blanks ahead of "First line" are gone, while the empty line after
  // "Second line" stays. The count includes the NUL: 11 + 12 + 1 + 1 = 25.
  const std::vector<Delivered> expected = {
      {PluginResultDone, 1, "Intro", std::string("First line\nSecond line\n\n") + '\0', 1, 1, 25},
      {PluginResultDone, 2, "Details", "", 0, 0, 0},
      {PluginResultDone, 3, "Notes",
       std::string(".HEADING is text\n.HEAD\n.head 1 x lower case\n  \n") + '\0', 1, 1, 48},
      {PluginResultDone, 1, "Last", "", 0, 0, 0},
      {PluginResultNone, 0, "", "", 0, 0, 0},
  };
  EXPECT_EQ(DeliverAll(AnsiLines(text)), expected);
}

}  // namespace
}  // namespace lintorak
