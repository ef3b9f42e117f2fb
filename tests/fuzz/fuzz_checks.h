// The checks behind the fuzz targets, shared with the regular test that replays the seed corpus.
// Each answers an empty string when the input passes, or what went wrong.
#ifndef LINTORAK_TESTS_FUZZ_FUZZ_CHECKS_H_
#define LINTORAK_TESTS_FUZZ_FUZZ_CHECKS_H_

#include <string>
#include <string_view>

#include "plugin_interface.h"
#include "source_decoding.h"

namespace lintorak::fuzz {

// The exports an import goes through: the statically linked ones or those of a loaded library.
struct Exports {
  decltype(&::BeginImportSession) begin_import_session;
  decltype(&::ImportDocument) import_document;
  decltype(&::EndImportSession) end_import_session;
};

// Writes the bytes to the file at path, imports it through the exports and compares every
// document with the reference model; checks the delivered records and texts on their own too.
std::string CheckImport(const Exports& exports, const std::string& path, std::string_view bytes);

// The same for a file that already holds the bytes.
std::string CheckImportOfFile(const Exports& exports, const char* path, std::string_view bytes);

// The documents of a session that holds the cleaned bytes as 16-bit text, as the system's road
// holds them, against the model (the ANSI code page must be one unit a byte here).
std::string CheckSixteenBitSession(std::string_view bytes);

// The documents of the model's double-byte code page (model_code_page.h) through the table
// road and through the system's conversions taken literally, each against the reference model
// driven by the same converter, with BeginImportSession's result.
std::string CheckDoubleByteImport(std::string_view bytes);

// The documents of the fastest road against those of the literal one, under the code page that
// both decoders have learned, with BeginImportSession's result.
std::string CheckRoadsAgree(const SourceDecoder& fastest, const SourceDecoder& literal,
                            std::string_view bytes);

// ParseInt32Strict against the model's statement of the level conversion.
std::string CheckLevelText(std::string_view text);

// CleanSourceText and SplitSourceLines, 8-bit and 16-bit, and an 8-bit session's lines (which
// come from both in one pass), against the model's lines.
std::string CheckSourceText(std::string_view bytes);

// For a fuzz target: prints the problem and aborts, so that libFuzzer keeps the input; answers 0
// when there is none.
int AbortOnProblem(const std::string& problem);

}  // namespace lintorak::fuzz

#endif  // LINTORAK_TESTS_FUZZ_FUZZ_CHECKS_H_
