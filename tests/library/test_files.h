// Fixtures of the library tests: the loaded library, source files in a scratch directory, and
// the test's own opens of those files.
#ifndef LINTORAK_TESTS_LIBRARY_TEST_FILES_H_
#define LINTORAK_TESTS_LIBRARY_TEST_FILES_H_

#include <cstdint>
#include <string>

#include "plugin_library.h"

namespace lintorak::testing {

// The library beside the test program, loaded once.
const host::PluginLibrary& Library();

// Writes bytes to a fresh file in the scratch directory and answers its path.
std::string WriteSourceFile(const std::string& name, const std::string& bytes);

// A directory path that exists.
std::string ScratchDirectory();

// True when the test can open the file for reading with nobody else allowed in, which is only
// possible when the plug-in left it closed.
bool CanOpenExclusively(const std::string& path);

// The test's own open of a file, held until the object goes. shared: other readers and writers
// are let in (under POSIX: no lock is taken); otherwise the file is held exclusively.
class HeldFile {
 public:
  HeldFile(const std::string& path, bool for_writing, bool shared);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool is_open() const { return handle_ != -1; }

 private:
  intptr_t handle_ = -1;
};

}  // namespace lintorak::testing

#endif  // LINTORAK_TESTS_LIBRARY_TEST_FILES_H_
