// Deterministic .HEAD files for the benchmark: a shape, a size and a seed give the same bytes on
// every machine. Alongside the bytes the generator works out what an import of the file must
// deliver, so that the runner can check that an import was complete.
#ifndef LINTORAK_BENCH_HEAD_GENERATOR_H_
#define LINTORAK_BENCH_HEAD_GENERATOR_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lintorak::bench {

enum class Shape {
  kTypical,        // a heading every 5 to 40 lines, words, high bytes, some TABs, CR LF
  kTabs,           // a typical file in which every third byte is a TAB
  kCrRuns,         // lines ended by runs of 1 to 5 CRs and an LF
  kMarkerLate,     // typical, with 0x17 near the start, 0x1B in the middle, 0x1A near the end
  kOneDocument,    // one heading, then short lines
  kHeadingsOnly,   // every line a heading, no text
  kOneLine,        // a single heading line of the whole size
  kLeadingBlanks,  // texts that begin with long runs of blanks and empty lines
  kJapanese,       // dense Shift-JIS: mostly characters of two bytes, a few stray bytes
};

inline constexpr std::string_view kShapeNames[] = {
    "typical",       "tabs",     "cr-runs",        "marker-late", "one-document",
    "headings-only", "one-line", "leading-blanks", "japanese",
};

std::optional<Shape> ShapeFromName(std::string_view name);

// What an import of the generated file delivers, as far as the runner checks it. The text's
// byte count holds for a single-byte code page that maps every byte to itself; japanese files
// deliver the same documents and titles under code page 932 too.
struct Expectation {
  uint64_t file_bytes = 0;
  uint64_t lines = 0;            // lines of the cleaned and split text
  uint64_t documents = 0;        // documents an import delivers
  std::string last_title;        // Title of the last document, at most 256 bytes
  uint64_t last_text_bytes = 0;  // the last document's callback byte count, 0 for no callback
};

// Writes a file of about `size` bytes (exactly `size` for one-line; the others end with a
// closing document and stay within a kilobyte of it) to `out`.
Expectation GenerateHeadFile(Shape shape, uint64_t size, uint64_t seed, std::FILE* out);

}  // namespace lintorak::bench

#endif  // LINTORAK_BENCH_HEAD_GENERATOR_H_
