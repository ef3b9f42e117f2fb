// Cleaning and splitting on any bytes, step by step and in one pass, against the model.
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lintorak::fuzz::AbortOnProblem(
      lintorak::fuzz::CheckSourceText({reinterpret_cast<const char*>(data), size}));
}
