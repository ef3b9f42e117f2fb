// A whole import of the input as a source file, through the five exports linked into the
// target, compared document by document with the reference model; then the same documents from
// a 16-bit session of the same text, and the input's documents under the model's double-byte
// code page through the table road and the system's road.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_checks.h"

namespace {

// The process's source file, removed when the process ends.
struct SourceFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("lintorak-fuzz-" + std::to_string(getpid()) + ".head");
  ~SourceFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SourceFile file;
  static const std::string path = file.path.string();
  static const lintorak::fuzz::Exports exports{&BeginImportSession, &ImportDocument,
                                               &EndImportSession};
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lintorak::fuzz::AbortOnProblem(lintorak::fuzz::CheckImport(exports, path, bytes));
  lintorak::fuzz::AbortOnProblem(lintorak::fuzz::CheckSixteenBitSession(bytes));
  return lintorak::fuzz::AbortOnProblem(lintorak::fuzz::CheckDoubleByteImport(bytes));
}
