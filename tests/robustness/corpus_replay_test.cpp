// The fuzz targets' seed corpus, with every input they found that is worth keeping, replayed in
// the regular suite: each file is imported through the built library and compared with the
// reference model, and also goes through the level conversion and the cleaning and splitting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_checks.h"
#include "test_files.h"

namespace lintorak::testing {
namespace {

TEST(CorpusReplayTest, EveryCorpusFilePassesEveryCheck) {
  const fuzz::Exports exports{Library().begin_import_session, Library().import_document,
                              Library().end_import_session};
  const std::filesystem::path corpus = LINTORAK_FUZZ_CORPUS;
  const std::string path = (std::filesystem::path(ScratchDirectory()) / "replayed").string();
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = entry.path().lexically_relative(corpus).string();
    EXPECT_EQ(fuzz::CheckImport(exports, path, bytes), "") << name;
    EXPECT_EQ(fuzz::CheckSixteenBitSession(bytes), "") << name;
    EXPECT_EQ(fuzz::CheckDoubleByteImport(bytes), "") << name;
    EXPECT_EQ(fuzz::CheckLevelText(bytes), "") << name;
    EXPECT_EQ(fuzz::CheckSourceText(bytes), "") << name;
    ++files;
  }
  EXPECT_GT(files, 0) << "no corpus under " << corpus;
}

}  // namespace
}  // namespace lintorak::testing
