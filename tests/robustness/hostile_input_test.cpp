// Hostile paths, files and hosts through the real Lintorak.dll: every call ends in a defined
// result, and after each case the test opens the file exclusively itself, which succeeds only
// when the plug-in left it closed. Each case prints what BeginImportSession answered.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_checks.h"
#include "host_import.h"
#include "test_files.h"

namespace lintorak::testing {
namespace {

using host::HostDocumentRecord;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle OpenHandle(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::wstring Wide(const std::string& ansi) {
  const int units =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), units);
  return wide;
}

// The form of an absolute path that no length limit applies to.
std::wstring Unlimited(const std::string& ansi_path) { return L"\\\\?\\" + Wide(ansi_path); }

// The test's own unshared open, for reading and writing.
bool OpensExclusively(const std::string& ansi_path) {
  return OpenHandle(Unlimited(ansi_path), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING) !=
         nullptr;
}

void WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  const Handle file = OpenHandle(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, nullptr) << "cannot create the file (error " << GetLastError() << ")";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

// Files and empty directories that go when the object goes, the last one first.
class Removed {
 public:
  Removed() = default;
  explicit Removed(std::wstring path) { Add(std::move(path)); }
  Removed(const Removed&) = delete;
  Removed& operator=(const Removed&) = delete;
  ~Removed() {
    for (auto path = paths_.rbegin(); path != paths_.rend(); ++path) {
      if (!DeleteFileW(path->c_str())) RemoveDirectoryW(path->c_str());
    }
  }
  void Add(std::wstring path) { paths_.push_back(std::move(path)); }

 private:
  std::vector<std::wstring> paths_;
};

const fuzz::Exports& Exports() {
  static const fuzz::Exports exports{Library().begin_import_session, Library().import_document,
                                     Library().end_import_session};
  return exports;
}

int32_t Begin(const char* path) { return Library().begin_import_session(path, 0, 0); }

void Report(const std::string& what, int32_t begin_result) {
  std::printf("hostile input: %s: BeginImportSession answered %d\n", what.c_str(), begin_result);
}

// An empty session afterwards: nothing to deliver, and the end is answered as always.
void ExpectNothingLeft() {
  HostDocumentRecord host;
  EXPECT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultNone);
  EXPECT_EQ(host.callback_calls, 0);
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
}

const std::string kSmallFile = ".HEAD 1 x First\r\ntext\r\n.HEAD 2 x Second\r\n";

TEST(HostileInputTest, PathsThatNameNoFileFail) {
  const std::string directory = ScratchDirectory() + "\\a-directory";
  ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
  const std::string missing = ScratchDirectory() + "\\missing";
  const std::string missing_long = ScratchDirectory() + "\\" + std::string(300, 'm');
  const std::string very_long = ScratchDirectory() + "\\" + std::string(40000, 'v');
  struct Case {
    const char* what;
    const char* path;
  };
  const Case cases[] = {
      {"null path", nullptr},
      {"empty path", ""},
      {"missing file", missing.c_str()},
      {"directory", directory.c_str()},
      {"missing file with a 300-byte name", missing_long.c_str()},
      {"path of 40000 bytes", very_long.c_str()},
  };
  for (const Case& c : cases) {
    const int32_t result = Begin(c.path);
    Report(c.what, result);
    EXPECT_EQ(result, PluginResultFailed) << c.what;
    ExpectNothingLeft();
  }
  // A directory that the plug-in left open could not be removed.
  EXPECT_TRUE(RemoveDirectoryA(directory.c_str()));
}

TEST(HostileInputTest, LongAndHighBytePathsAreReadAndLeftClosed) {
  // Three directories of 100 bytes each: the file's path is well over 260 bytes.
  std::string path = ScratchDirectory();
  Removed removed;
  for (char c : {'d', 'e', 'f'}) {
    path += "\\" + std::string(100, c);
    ASSERT_TRUE(CreateDirectoryW(Unlimited(path).c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS)
        << path;
    removed.Add(Unlimited(path));
  }
  const std::string long_path = path + "\\long.head";
  ASSERT_GT(long_path.size(), 300u);
  WriteWholeFile(Unlimited(long_path), kSmallFile);
  removed.Add(Unlimited(long_path));

  // The bytes 0x80 to 0xBF name a directory and 0xC0 to 0xFF the file in it: as one name they
  // would be too long for a Linux file system under Wine once encoded in UTF-8.
  std::string high_path = ScratchDirectory() + "\\";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (byte == 0xC0) {
      ASSERT_TRUE(CreateDirectoryW(Unlimited(high_path).c_str(), nullptr) ||
                  GetLastError() == ERROR_ALREADY_EXISTS);
      removed.Add(Unlimited(high_path));
      high_path += "\\";
    }
    high_path += static_cast<char>(byte);
  }
  WriteWholeFile(Unlimited(high_path), kSmallFile);
  removed.Add(Unlimited(high_path));

  struct Case {
    const char* what;
    const std::string& path;
  };
  for (const Case& c : {Case{"existing file, path of 300+ bytes", long_path},
                        Case{"existing file, name of bytes 0x80 to 0xFF", high_path}}) {
    const int32_t result = Begin(c.path.c_str());
    Report(c.what, result);
    Library().end_import_session();
    // Either the system takes the path and the file is read whole, or the open fails.
    if (result == PluginResultDone) {
      EXPECT_EQ(fuzz::CheckImportOfFile(Exports(), c.path.c_str(), kSmallFile), "") << c.what;
    } else {
      EXPECT_EQ(result, PluginResultFailed) << c.what;
    }
    EXPECT_TRUE(OpensExclusively(c.path)) << c.what << ": the file was left open";
  }
}

TEST(HostileInputTest, HoldersWithDeleteAccessKeepThePlugInOutAndOthersDoNot) {
  // Holders for reading and writing, shared or not, are the library tests' cases.
  const std::string path = WriteSourceFile("held", kSmallFile);
  struct Case {
    const char* what;
    DWORD access;
    int32_t result;
  };
  const Case cases[] = {
      {"file held for deleting, all sharing allowed", DELETE, PluginResultFailed},
      {"file held for its attributes only", FILE_READ_ATTRIBUTES, PluginResultDone},
  };
  for (const Case& c : cases) {
    {
      const Handle held =
          OpenHandle(Wide(path), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING);
      ASSERT_NE(held, nullptr) << c.what;
      const int32_t result = Begin(path.c_str());
      Report(c.what, result);
      EXPECT_EQ(result, c.result) << c.what;
      EXPECT_EQ(Library().end_import_session(), PluginResultDone);
    }
    EXPECT_TRUE(OpensExclusively(path)) << c.what << ": the file was left open";
  }
}

TEST(HostileInputTest, FileDeletedAndRecreatedBetweenSessions) {
  const std::string path = WriteSourceFile("recreated", kSmallFile);
  const std::string other = ".HEAD 7 x Other\r\nother text\r\n";
  HostDocumentRecord host;

  ASSERT_EQ(Begin(path.c_str()), PluginResultDone);
  // The session holds the lines, not the file: it can go at once and come back different.
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultDone);
  EXPECT_STREQ(host.record.Title, "First");
  WriteSourceFile("recreated", other);
  EXPECT_EQ(Library().import_document(&host.record, &HostDocumentRecord::Allocate),
            PluginResultDone);
  EXPECT_STREQ(host.record.Title, "Second");
  EXPECT_EQ(Library().end_import_session(), PluginResultDone);
  EXPECT_EQ(fuzz::CheckImportOfFile(Exports(), path.c_str(), other), "");

  ASSERT_TRUE(DeleteFileA(path.c_str()));
  const int32_t result = Begin(path.c_str());
  Report("file deleted after its session", result);
  EXPECT_EQ(result, PluginResultFailed);
  ExpectNothingLeft();
  WriteSourceFile("recreated", kSmallFile);
  EXPECT_EQ(fuzz::CheckImportOfFile(Exports(), path.c_str(), kSmallFile), "");
  EXPECT_TRUE(OpensExclusively(path));
}

TEST(HostileInputTest, FilesOfTwoGibibytesAndJustBelowFail) {
  // The files are sparse where the file system can make them so; should it write every byte,
  // they still have to fit.
  constexpr int64_t kTwoGibibytes = int64_t{1} << 31;
  ULARGE_INTEGER available;
  ASSERT_TRUE(GetDiskFreeSpaceExW(Wide(ScratchDirectory()).c_str(), &available, nullptr, nullptr));
  if (available.QuadPart < 3 * static_cast<uint64_t>(kTwoGibibytes)) {
    GTEST_SKIP() << "less than 6 GiB free for the large files";
  }
  struct Case {
    const char* what;
    int64_t size;
  };
  // Two GiB is beyond the read buffer's signed 32-bit count; one byte less is a buffer that a
  // 32-bit process cannot allocate beside everything else it holds.
  for (const Case& c : {Case{"sparse file of 2 GiB", kTwoGibibytes},
                        Case{"sparse file of 2 GiB - 1 byte", kTwoGibibytes - 1}}) {
    const std::string path = ScratchDirectory() + "\\large-" + std::to_string(c.size);
    const Removed removed(Wide(path));
    {
      const Handle file = OpenHandle(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_NE(file, nullptr);
      DWORD returned = 0;
      DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
      LARGE_INTEGER end;
      end.QuadPart = c.size;
      ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
      ASSERT_TRUE(SetEndOfFile(file.get()));
    }
    const int32_t result = Begin(path.c_str());
    Report(c.what, result);
    EXPECT_EQ(result, PluginResultFailed) << c.what;
    ExpectNothingLeft();
    EXPECT_TRUE(OpensExclusively(path)) << c.what << ": the file was left open";

    // The failure leaves nothing behind that keeps the next session from working.
    const std::string small = WriteSourceFile("after-large", kSmallFile);
    EXPECT_EQ(fuzz::CheckImportOfFile(Exports(), small.c_str(), kSmallFile), "") << c.what;
  }
}

// What the process holds: its handles and its committed private memory.
struct ProcessUsage {
  DWORD reported_handles = 0;  // GetProcessHandleCount; Wine answers 0
  DWORD open_handles = 0;      // every handle value that the system knows, counted one by one
  SIZE_T private_usage = 0;    // PROCESS_MEMORY_COUNTERS_EX::PrivateUsage; Wine answers 0
  SIZE_T committed = 0;        // committed private memory, region by region

  static ProcessUsage Now() {
    ProcessUsage usage;
    GetProcessHandleCount(GetCurrentProcess(), &usage.reported_handles);
    for (uintptr_t value = 4; value < (uintptr_t{1} << 18); value += 4) {
      DWORD flags;
      if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++usage.open_handles;
    }
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    usage.private_usage = counters.PrivateUsage;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
      if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
        usage.committed += region.RegionSize;
      const char* const next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
      if (next <= at) break;
      at = next;
    }
    return usage;
  }

  void Print(const char* when) const {
    std::printf("%s: %lu handles (GetProcessHandleCount %lu), PrivateUsage %lu, committed %lu\n",
                when, static_cast<unsigned long>(open_handles),
                static_cast<unsigned long>(reported_handles),
                static_cast<unsigned long>(private_usage), static_cast<unsigned long>(committed));
  }
};

// A callback that leaves TextBuffer null.
int32_t LINTORAK_CALL AllocateNothing(DocumentRecord* record, int32_t, int32_t) {
  record->TextBuffer = nullptr;
  return 0;
}

TEST(HostileInputTest, ThousandsOfSessionsLeaveHandlesAndMemoryAsTheyWere) {
  std::string large;
  for (int line = 0; line < 20000; ++line) {
    large += line % 50 == 0 ? ".HEAD 1 x Part " + std::to_string(line) + "\r\n"
                            : "text of line " + std::to_string(line) + "\r\n";
  }
  const std::string held_path = WriteSourceFile("run-held", kSmallFile);
  const DWORD handles_without_holder = ProcessUsage::Now().open_handles;
  const HeldFile held(held_path, false, false);
  ASSERT_EQ(ProcessUsage::Now().open_handles, handles_without_holder + 1)
      << "the count does not see the holder's handle";
  const std::string paths[] = {
      WriteSourceFile("run-small", kSmallFile),
      WriteSourceFile("run-large", large),
      WriteSourceFile("run-empty", ""),
      WriteSourceFile("run-tabs", "\t\t"),
      ScratchDirectory() + "\\run-missing",
      ScratchDirectory(),
      held_path,
  };
  constexpr int kPaths = sizeof paths / sizeof paths[0];
  // The host's own callback, one that gives no buffer, and none at all: after a document that
  // could not be delivered the host asks again with its own callback.
  const AllocateTextCallback callbacks[] = {&HostDocumentRecord::Allocate, &AllocateNothing,
                                            nullptr};
  const auto sessions = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      const int32_t begin = Begin(paths[i % kPaths].c_str());
      ASSERT_TRUE(begin == PluginResultDone || begin == PluginResultNone ||
                  begin == PluginResultFailed);
      HostDocumentRecord host;
      int32_t result;
      do {
        result = Library().import_document(&host.record, callbacks[(i / kPaths) % 3]);
        if (result == PluginResultFailed) {
          result = Library().import_document(&host.record, &HostDocumentRecord::Allocate);
        }
      } while (result == PluginResultDone);
      ASSERT_EQ(result, PluginResultNone) << "session " << i;
      ASSERT_EQ(Library().end_import_session(), PluginResultDone);
    }
  };

  // The first sessions grow the heaps to what a session needs; from then on nothing may grow.
  sessions(0, 3 * kPaths * 5);
  const ProcessUsage before = ProcessUsage::Now();
  sessions(0, 3000);
  const ProcessUsage after = ProcessUsage::Now();
  before.Print("before 3000 sessions");
  after.Print("after 3000 sessions");

  EXPECT_EQ(after.open_handles, before.open_handles);
  EXPECT_EQ(after.reported_handles, before.reported_handles);
  // The heaps keep freed blocks for reuse and may place the large file's blocks elsewhere from
  // one session to the next, so a little growth is noise; a leak of anything a session holds
  // (the large file's lines are 0.4 MB) would be thousands of times that.
  constexpr SIZE_T kNoise = 256 * 1024;
  EXPECT_LE(after.committed, before.committed + kNoise);
  EXPECT_LE(after.private_usage, before.private_usage + kNoise);
}

}  // namespace
}  // namespace lintorak::testing
