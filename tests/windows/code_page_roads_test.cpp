// The roads through the system's ANSI code page under Wine: the fastest road that the plug-in
// learns at its first session, against the system's conversions taken literally, on the seed
// corpus and on random files of the code page's own flavour. CTest runs this program under code
// page 1252 and the double-byte code pages 932, 936, 949 and 950, each named by
// LINTORAK_EXPECTED_ACP.
#include <windows.h>

#include <gtest/gtest.h>

#include <bitset>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "source_decoding.h"
#include "source_file.h"

namespace lintorak::testing {
namespace {

SourceDecoder Learned(SourceDecoder::Roads roads) {
  SourceDecoder decoder(roads);
  decoder.Learn(platform::SystemAnsiConverter(), platform::AnsiCodePageInfo());
  return decoder;
}

const SourceDecoder& Fastest() {
  static const SourceDecoder decoder = Learned(SourceDecoder::Roads::kFastest);
  return decoder;
}

const SourceDecoder& Literal() {
  static const SourceDecoder decoder = Learned(SourceDecoder::Roads::kSystemConversionsOnly);
  return decoder;
}

TEST(CodePageRoadsTest, TheCodePageTakesItsFastestRoad) {
  const char* expected = std::getenv("LINTORAK_EXPECTED_ACP");
  ASSERT_NE(expected, nullptr) << "LINTORAK_EXPECTED_ACP is not set";
  ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
  const auto start = std::chrono::steady_clock::now();
  const SourceDecoder decoder = Learned(SourceDecoder::Roads::kFastest);
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("code page %u learned in %.1f ms\n", GetACP(),
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_EQ(decoder.road(), GetACP() == 1252 ? SourceDecoder::Road::kSingleByte
                                             : SourceDecoder::Road::kDoubleByteTables);
  EXPECT_EQ(Literal().road(), SourceDecoder::Road::kSystemConversions);
}

TEST(CodePageRoadsTest, SeedCorpusGivesTheSameDocumentsOnBothRoads) {
  const std::filesystem::path corpus = LINTORAK_FUZZ_CORPUS;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(fuzz::CheckRoadsAgree(Fastest(), Literal(), bytes), "")
        << entry.path().lexically_relative(corpus).string();
    ++files;
  }
  EXPECT_GT(files, 0) << "no corpus under " << corpus;
}

// Random .HEAD files of the code page's flavour: characters of two bytes, single-byte
// characters, stray lead and second bytes, lead bytes before every byte that cleaning and
// splitting act on, and a lead byte at the very end.
class FlavourGenerator {
 public:
  explicit FlavourGenerator(uint32_t seed) : random_(seed) {
    const std::bitset<256> leads = platform::AnsiCodePageInfo().lead_bytes;
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      if (leads[byte]) {
        leads_ += static_cast<char>(byte);
      } else if (byte >= 0x80) {
        singles_ += static_cast<char>(byte);
      }
    }
  }

  std::string File(size_t documents, size_t longest_line) {
    std::string bytes;
    if (Chance(4)) bytes += Line(longest_line) + "\r\n";  // text before the first heading
    for (size_t document = 0; document < documents; ++document) {
      bytes += ".HEAD " + std::to_string(static_cast<int>(random_() % 7) - 1) + " x " + Line(40) +
               (Chance(2) ? "\r\n" : "\n");
      for (size_t line = random_() % 6; line > 0; --line) {
        bytes += Line(longest_line) + (Chance(3) ? "\n" : "\r\n");
      }
    }
    if (Chance(3) && !leads_.empty()) bytes += Pick(leads_);  // a lead byte at the end
    return bytes;
  }

 private:
  bool Chance(uint32_t one_in) { return random_() % one_in == 0; }
  char Pick(const std::string& from) { return from[random_() % from.size()]; }

  std::string Line(size_t longest) {
    static const std::string kControls = std::string("\n\r\t", 3) + '\0' + "\x17\x1A\x1B\r\r";
    std::string line;
    for (size_t length = random_() % (longest + 1); line.size() < length;) {
      const uint32_t kind = random_() % 100;
      if (kind < 55 && !leads_.empty()) {  // a character of two bytes, most of them valid
        line += Pick(leads_);
        line += static_cast<char>(0x40 + random_() % 0xBF);
      } else if (kind < 75) {
        line += static_cast<char>('a' + random_() % 26);
      } else if (kind < 85) {
        line += ' ';
      } else if (kind < 92 && !singles_.empty()) {
        line += Pick(singles_);
      } else if (kind < 96 && !leads_.empty()) {  // a stray lead byte before a control
        line += Pick(leads_);
        if (Chance(2)) line += Pick(kControls);
      } else if (kind < 98) {
        line += static_cast<char>(0x40 + random_() % 0x40);  // a stray second byte
      } else {
        line += Pick(kControls);
      }
    }
    return line;
  }

  std::mt19937 random_;
  std::string leads_;
  std::string singles_;  // bytes from 0x80 on that are no lead bytes
};

TEST(CodePageRoadsTest, RandomFilesOfTheCodePagesFlavourGiveTheSameDocumentsOnBothRoads) {
  FlavourGenerator generator(GetACP());
  for (int file = 0; file < 2000; ++file) {
    // Most files are small; every tenth holds long documents.
    const bool long_documents = file % 10 == 9;
    const std::string bytes = generator.File(long_documents ? 40 : 8, long_documents ? 2000 : 60);
    ASSERT_EQ(fuzz::CheckRoadsAgree(Fastest(), Literal(), bytes), "")
        << "file " << file << ": " << ::testing::PrintToString(bytes.substr(0, 200));
  }
}

}  // namespace
}  // namespace lintorak::testing
