/*
 * Gives the tests one loaded plug-in, a scratch directory of their own and ways to hold or probe a
 * file's exclusive use. The library and the directory are function statics, made on first use and
 * kept until the program ends. Files go into that directory by name, and their paths are then
 * passed to the plug-in, to CanOpenExclusively or to HeldFile. Exclusive use means share modes
 * under Windows and flock locks under POSIX.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace lintorak::testing {

const host::PluginLibrary& Library() {
  static const std::unique_ptr<host::PluginLibrary> library = [] {
    std::string error;
    auto loaded = host::PluginLibrary::Load(host::PluginLibrary::DefaultPath(), error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      // No test can run without the library, so the program stops here.
      std::abort();
    }
    return loaded;
  }();
  return *library;
}

std::string ScratchDirectory() {
  // Made on first use and removed with everything in it when the test program ends.
  struct Scratch {
    std::filesystem::path path;
    Scratch() {
      const unsigned long process =
#if defined(_WIN32)
          GetCurrentProcessId();
#else
          static_cast<unsigned long>(getpid());
#endif
      // The process number keeps test programs that run at the same time apart.
      path = std::filesystem::temp_directory_path() / ("lintorak-tests-" + std::to_string(process));
      std::filesystem::create_directories(path);
    }
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Scratch scratch;
  return scratch.path.string();
}

std::string WriteSourceFile(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::path(ScratchDirectory()) / name).string();
  // Binary keeps LF from becoming CR LF under Windows; trunc replaces an earlier file of that
  // name. The stream closes on return, before a caller opens the path.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
  return path;
}

#if defined(_WIN32)
bool CanOpenExclusively(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

HeldFile::HeldFile(const std::string& path, bool for_writing, bool shared) {
  const DWORD access = for_writing ? GENERIC_WRITE : GENERIC_READ;
  const DWORD share = shared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
  HANDLE handle = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  handle_ = handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle);
}

HeldFile::~HeldFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
#else
bool CanOpenExclusively(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // flock locks belong to each open, so this one conflicts with a lock held through another open
  // in the same process.
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return locked;
}

HeldFile::HeldFile(const std::string& path, bool for_writing, bool shared) {
  const int fd = open(path.c_str(), (for_writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  // A refused lock leaves handle_ at -1, so is_open answers false.
  if (fd >= 0 && !shared && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  handle_ = fd;
}

HeldFile::~HeldFile() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}
#endif

}  // namespace lintorak::testing
