// A whole import of the input as a source file, through the five exports linked into the
// target, compared document by document with the reference model.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("lintorak-fuzz-" + std::to_string(getpid()) + ".head"))
                                      .string();
  static const lintorak::fuzz::Exports exports{&BeginImportSession, &ImportDocument,
                                               &EndImportSession};
  return lintorak::fuzz::AbortOnProblem(
      lintorak::fuzz::CheckImport(exports, path, {reinterpret_cast<const char*>(data), size}));
}
