// Loading and unloading Lintorak.dll: the entry point lets the load succeed, a thread that
// starts and ends meanwhile is served, FreeLibrary succeeds and really unloads the module, also
// with an import session left open, and the library loads afresh afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin_library.h"
#include "test_files.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

struct ThreadWork {
  host::PluginLibrary::GetPluginInfoFunction get_plugin_info;
  host::PluginLibrary::ImportCustomColumnFunction import_custom_column;
  PluginInfoRecord record;
};

DWORD WINAPI CallFromAnotherThread(void* parameter) {
  auto& work = *static_cast<ThreadWork*>(parameter);
  const int32_t info = work.get_plugin_info(&work.record);
  const int32_t column = work.import_custom_column(0);
  return static_cast<DWORD>(info * 10 + column);
}

TEST(LibraryLifetimeTest, LoadsServesAThreadAndUnloadsTwice) {
  const std::string path = host::PluginLibrary::DefaultPath();
  const std::string source = WriteSourceFile("left-open.head", ".HEAD 1 x Open\ntext\n");
  ASSERT_EQ(GetModuleHandleA("Lintorak.dll"), nullptr) << "the library is loaded already";

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    LoadedModule module(path);
    ASSERT_TRUE(module) << "LoadLibrary failed: " << GetLastError();
    EXPECT_EQ(GetModuleHandleA("Lintorak.dll"), module.get());

    // The new thread brings the entry point thread attach, its end thread detach.
    ThreadWork work{};
    work.get_plugin_info =
        reinterpret_cast<host::PluginLibrary::GetPluginInfoFunction>(module.ExportAddress(1));
    work.import_custom_column =
        reinterpret_cast<host::PluginLibrary::ImportCustomColumnFunction>(module.ExportAddress(3));
    ASSERT_NE(work.get_plugin_info, nullptr);
    ASSERT_NE(work.import_custom_column, nullptr);
    OwnedHandle thread(CreateThread(nullptr, 0, &CallFromAnotherThread, &work, 0, nullptr));
    ASSERT_TRUE(thread.valid());
    ASSERT_EQ(WaitForSingleObject(thread.get(), 10000), WAIT_OBJECT_0);
    DWORD exit_code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.get(), &exit_code));
    EXPECT_EQ(exit_code, static_cast<DWORD>(PluginResultDone * 10 + PluginResultNone));
    EXPECT_STREQ(work.record.VersionText, "1.2");

    // The library is unloaded in the middle of an import session, as a host may do.
    const auto begin =
        reinterpret_cast<host::PluginLibrary::BeginImportSessionFunction>(module.ExportAddress(2));
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin(source.c_str(), 0, 0), PluginResultDone);

    EXPECT_TRUE(module.Free());
    EXPECT_EQ(GetModuleHandleA("Lintorak.dll"), nullptr) << "FreeLibrary left the module loaded";
  }
}

}  // namespace
}  // namespace lintorak::testing
