// What the benchmark asks of the operating system: the plain whole-file read that the floor is
// made of, the process's resident memory, and the ANSI code page.
#ifndef LINTORAK_BENCH_BENCH_SYSTEM_H_
#define LINTORAK_BENCH_BENCH_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lintorak::bench {

struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// Reads the whole file into a fresh buffer with the platform's plain file read.
std::optional<FileBytes> ReadWholeFile(const std::string& path);

// The process's resident memory now, and its peak since start or since the last reset.
uint64_t ResidentBytes();
uint64_t PeakResidentBytes();

// Lowers the peak to the present resident size where the system can; answers whether it could.
bool ResetPeakResident();

// What the machine lacks for the memory figures, in a line, or empty when it has everything.
std::string MissingMemoryProbe();

// The ANSI code page the library works in.
uint32_t AnsiCodePage();

}  // namespace lintorak::bench

#endif  // LINTORAK_BENCH_BENCH_SYSTEM_H_
