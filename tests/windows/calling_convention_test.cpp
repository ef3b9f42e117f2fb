// The stdcall contract, measured on the machine stack around real calls into Lintorak.dll: each
// export removes exactly its arguments and keeps the callee-saved registers, and the library
// calls the host's AllocateTextCallback as a stdcall function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "test_files.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

class CallingConventionTest : public LoadedPluginTest {
 protected:
  void ExpectCall(const char* what, uintptr_t function, const std::vector<uint32_t>& arguments,
                  int32_t result, int32_t bytes_removed) {
    const StackCall call = CallMeasured(function, arguments);
    EXPECT_EQ(call.bytes_removed, bytes_removed) << what;
    EXPECT_EQ(call.result, result) << what;
    EXPECT_EQ(call.ebx, kEbxAtCall) << what << ": ebx not kept";
    EXPECT_EQ(call.esi, kEsiAtCall) << what << ": esi not kept";
  }
};

TEST_F(CallingConventionTest, EachExportRemovesItsArguments) {
  const std::string path =
      WriteSourceFile("convention.head", ".HEAD 1 x One\nbody line\n.HEAD 2 x Two\n");
  const std::string missing = ScratchDirectory() + "\\no such file.head";
  PluginInfoRecord info{};
  GuardedTextHost host;
  const uint32_t record = Word(&host.record);
  const uint32_t callback = static_cast<uint32_t>(AddressOf(&GuardedTextHost::Allocate));
  const host::PluginLibrary& plugin = library();

  // Arguments that the library never reads carry arbitrary values.
  ExpectCall("GetPluginInfo", AddressOf(plugin.get_plugin_info), {Word(&info)}, PluginResultDone,
             4);
  ExpectCall("ImportCustomColumn", AddressOf(plugin.import_custom_column), {0x33333333},
             PluginResultNone, 4);
  // The failing open leaves through the library's exception path.
  ExpectCall("BeginImportSession on a missing file", AddressOf(plugin.begin_import_session),
             {Word(missing.c_str()), 0x11111111, 0x22222222}, PluginResultFailed, 12);
  ExpectCall("BeginImportSession", AddressOf(plugin.begin_import_session),
             {Word(path.c_str()), 0x11111111, 0x22222222}, PluginResultDone, 12);
  ExpectCall("ImportDocument with text", AddressOf(plugin.import_document), {record, callback},
             PluginResultDone, 8);
  EXPECT_EQ(host.callback_calls, 1);
  EXPECT_EQ(host.Text(), "body line\n");
  ExpectCall("ImportDocument without text", AddressOf(plugin.import_document), {record, callback},
             PluginResultDone, 8);
  EXPECT_EQ(host.callback_calls, 1);
  ExpectCall("ImportDocument with no document left", AddressOf(plugin.import_document),
             {record, callback}, PluginResultNone, 8);
  ExpectCall("EndImportSession", AddressOf(plugin.end_import_session), {}, PluginResultDone, 0);
  EXPECT_STREQ(info.VersionText, "1.2");
}

TEST_F(CallingConventionTest, EntryPointAnswersThreadNotificationsAsStdcall) {
  // The system calls the module's entry point with (instance, reason, reserved); whatever the
  // other two hold, it answers 1 and removes 12 bytes.
  const uintptr_t entry =
      AddressOf(module_base() + NtHeaders(module_base()).OptionalHeader.AddressOfEntryPoint);
  ExpectCall("entry point, thread attach", entry, {0xDEADBEEF, DLL_THREAD_ATTACH, 0x12345678}, 1,
             12);
  ExpectCall("entry point, thread detach", entry, {0, DLL_THREAD_DETACH, 0xFFFFFFFF}, 1, 12);
}

TEST_F(CallingConventionTest, LibraryCallsTheCallbackAsStdcall) {
  // The host's callback removes its three arguments itself.
  GuardedTextHost probe;
  ExpectCall("the host's callback", AddressOf(&GuardedTextHost::Allocate),
             {Word(&probe.record), 1, 16}, 0, 12);

  // A library that cleaned up after the callback itself, or passed its arguments elsewhere than
  // on the stack, would not come back from ImportDocument with ESP and the registers intact,
  // nor call after call.
  const std::string path =
      WriteSourceFile("callback.head", ".HEAD 1 x A\nfirst\n.HEAD 1 x B\nsecond\nthird\n");
  ASSERT_EQ(library().begin_import_session(path.c_str(), 0, 0), PluginResultDone);
  GuardedTextHost host;
  const uint32_t callback = static_cast<uint32_t>(AddressOf(&GuardedTextHost::Allocate));
  for (const std::string text : {"first\n", "second\nthird\n"}) {
    ExpectCall("ImportDocument", AddressOf(library().import_document),
               {Word(&host.record), callback}, PluginResultDone, 8);
    EXPECT_EQ(host.callback_record, &host.record);
    EXPECT_EQ(host.callback_kind, 1);
    EXPECT_EQ(host.callback_byte_count, static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(host.Text(), text);
  }
  EXPECT_EQ(host.callback_calls, 2);
  EXPECT_EQ(library().end_import_session(), PluginResultDone);
}

}  // namespace
}  // namespace lintorak::testing
