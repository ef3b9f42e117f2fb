// The export table as the loader sees it, read from the PE headers of the loaded Lintorak.dll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin_library.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

using ExportTableTest = LoadedPluginTest;

// Walks the PE structures from the DOS header to the export tables; the fatal assertions guard the
// steps whose later reads depend on them.
TEST_F(ExportTableTest, FiveUndecoratedNamesAtOrdinalsOneToFive) {
  const uint8_t* base = module_base();
  const auto module = static_cast<HMODULE>(library().handle());
  ASSERT_EQ(reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_magic, IMAGE_DOS_SIGNATURE);
  const IMAGE_NT_HEADERS32& nt = NtHeaders(base);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_NE(nt.FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
  // The 64-bit optional header places its data directories at another offset, so the 32-bit magic
  // must hold before DataDirectory is read.
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);

  const IMAGE_DATA_DIRECTORY& directory =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // An address of zero means the module has no export directory, and base + 0 would reinterpret
  // the DOS header as one.
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto& exports =
      *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  EXPECT_STREQ(reinterpret_cast<const char*>(base + exports.Name), "Lintorak.dll");
  EXPECT_EQ(exports.Base, 1u);
  EXPECT_EQ(exports.NumberOfFunctions, 5u);
  ASSERT_EQ(exports.NumberOfNames, 5u);

  // The directory stores offsets from the module base. The names and name ordinals run in
  // parallel, while the functions are indexed by ordinal minus Base.
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports.AddressOfFunctions);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports.AddressOfNames);
  const auto* name_ordinals = reinterpret_cast<const WORD*>(base + exports.AddressOfNameOrdinals);
  std::vector<std::pair<DWORD, std::string>> ordinals_and_names;
  std::vector<std::string_view> name_order;
  for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
    const char* name = reinterpret_cast<const char*>(base + names[i]);
    // The stored value is a zero-based index without Base: index 2 with Base 1 is ordinal 3,
    // ImportCustomColumn.
    const WORD index = name_ordinals[i];
    // Stops before an index outside the function table is used to read it.
    ASSERT_LT(index, exports.NumberOfFunctions) << name;
    const DWORD function = functions[index];
    // A code address, not a forwarder string inside the export directory.
    EXPECT_FALSE(function >= directory.VirtualAddress &&
                 function < directory.VirtualAddress + directory.Size)
        << name;
    // Looked up by name and by ordinal, the loader finds the same function.
    const auto by_name = reinterpret_cast<uintptr_t>(GetProcAddress(module, name));
    const auto by_number =
        reinterpret_cast<uintptr_t>(GetProcAddress(module, MAKEINTRESOURCEA(exports.Base + index)));
    EXPECT_EQ(by_name, reinterpret_cast<uintptr_t>(base + function)) << name;
    EXPECT_EQ(by_number, by_name) << name;
    ordinals_and_names.emplace_back(exports.Base + index, name);
    // Kept in table order, apart from the pairs that are sorted below; the views point into the
    // loaded image.
    name_order.push_back(name);
  }
  // Pairs compare by ordinal first, which turns the name table's order, where BeginImportSession
  // precedes GetPluginInfo, into ordinal order.
  std::sort(ordinals_and_names.begin(), ordinals_and_names.end());
  const std::vector<std::pair<DWORD, std::string>> expected = {
      {1, "GetPluginInfo"},  {2, "BeginImportSession"}, {3, "ImportCustomColumn"},
      {4, "ImportDocument"}, {5, "EndImportSession"},
  };
  EXPECT_EQ(ordinals_and_names, expected);
  // Lookups by name search the name table, which must therefore be sorted.
  EXPECT_TRUE(std::is_sorted(name_order.begin(), name_order.end()));
}

}  // namespace
}  // namespace lintorak::testing
