// ParseInt32Strict on any text, against the model's statement of the level conversion.
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lintorak::fuzz::AbortOnProblem(
      lintorak::fuzz::CheckLevelText({reinterpret_cast<const char*>(data), size}));
}
