// The version resource of Lintorak.dll: through the version API as any program reads it, and
// as the raw block in the module, which shows the string tables and the order of their entries.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plugin_library.h"
#include "windows_test_support.h"

namespace lintorak::testing {
namespace {

// The file's version block, read with GetFileVersionInfoA.
std::vector<uint8_t> FileVersionInfo(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  std::vector<uint8_t> block(size);
  if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::span<const uint8_t> Query(std::vector<uint8_t>& block, const char* sub_block) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), sub_block, &value, &length)) return {};
  return {static_cast<const uint8_t*>(value), length};
}

std::string QueryString(std::vector<uint8_t>& block, const char* sub_block) {
  const std::span<const uint8_t> value = Query(block, sub_block);
  const char* text = reinterpret_cast<const char*>(value.data());
  return text == nullptr ? "<none>" : std::string(text, strnlen(text, value.size()));
}

using VersionResourceTest = LoadedPluginTest;

TEST_F(VersionResourceTest, VersionApiReadsVersionsStringsAndTranslation) {
  std::vector<uint8_t> block = FileVersionInfo(host::PluginLibrary::DefaultPath());
  ASSERT_FALSE(block.empty()) << "no version resource: " << GetLastError();

  const std::span<const uint8_t> fixed_value = Query(block, "\\");
  ASSERT_EQ(fixed_value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, fixed_value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileFlags & fixed.dwFileFlagsMask, 0u);

  const std::span<const uint8_t> translation = Query(block, "\\VarFileInfo\\Translation");
  ASSERT_EQ(translation.size(), 4u) << "exactly one translation entry";
  WORD language_and_code_page[2];
  std::memcpy(language_and_code_page, translation.data(), sizeof language_and_code_page);
  EXPECT_EQ(language_and_code_page[0], 0x0409);
  EXPECT_EQ(language_and_code_page[1], 1252);

  EXPECT_EQ(QueryString(block, "\\StringFileInfo\\040904E4\\FileDescription"), "Lintorak");
  EXPECT_EQ(QueryString(block, "\\StringFileInfo\\040904E4\\FileVersion"), "1.0.0.0");
  EXPECT_EQ(QueryString(block, "\\StringFileInfo\\040904E4\\ProductName"), "Lintorak");
  EXPECT_EQ(QueryString(block, "\\StringFileInfo\\040904E4\\ProductVersion"), "1.0.0.0");
}

// One node of a VS_VERSIONINFO block: wLength, wValueLength, wType, the key in UTF-16 with its
// NUL, padding to 32 bits, the value, padding, and the children up to wLength. Offsets count
// from the start of the block, which is 32-bit aligned.
struct VersionNode {
  std::string key;    // ASCII keys only, one byte per character
  std::string value;  // a text value without its NUL; empty for binary values
  std::vector<VersionNode> children;
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

uint16_t ReadWord(std::span<const uint8_t> block, size_t offset) {
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

// Reads UTF-16 characters from offset up to a NUL or end; each must be ASCII.
std::string ReadAscii(std::span<const uint8_t> block, size_t& offset, size_t end) {
  std::string text;
  while (offset + 2 <= end) {
    const uint16_t c = ReadWord(block, offset);
    offset += 2;
    if (c == 0) break;
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}

// Parses the node at offset and moves offset past it; false when the lengths do not fit.
bool ParseNode(std::span<const uint8_t> block, size_t& offset, VersionNode& node) {
  if (offset + 6 > block.size()) return false;
  const size_t start = offset;
  const size_t length = ReadWord(block, start);
  const size_t value_length = ReadWord(block, start + 2);
  const uint16_t type = ReadWord(block, start + 4);
  const size_t end = start + length;
  if (length < 6 || end > block.size()) return false;
  size_t at = start + 6;
  node.key = ReadAscii(block, at, end);
  at = Align4(at);
  if (value_length > 0) {
    const size_t value_bytes = type == 1 ? value_length * 2 : value_length;
    if (at + value_bytes > end) return false;
    if (type == 1) {
      size_t text_at = at;
      node.value = ReadAscii(block, text_at, at + value_bytes);
    }
    at = Align4(at + value_bytes);
  }
  while (at < end) {
    VersionNode child;
    if (!ParseNode(block, at, child)) return false;
    node.children.push_back(std::move(child));
    at = Align4(at);
  }
  offset = end;
  return true;
}

std::vector<std::string> Keys(const VersionNode& node) {
  std::vector<std::string> keys;
  for (const VersionNode& child : node.children) keys.push_back(child.key);
  return keys;
}

TEST_F(VersionResourceTest, RawBlockHoldsOneStringTableWithItsEntriesInOrder) {
  const auto module = static_cast<HMODULE>(library().handle());
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
  ASSERT_NE(resource, nullptr) << "no RT_VERSION resource 1";
  HGLOBAL loaded = LoadResource(module, resource);
  ASSERT_NE(loaded, nullptr);
  const std::span<const uint8_t> block(static_cast<const uint8_t*>(LockResource(loaded)),
                                       SizeofResource(module, resource));

  VersionNode root;
  size_t offset = 0;
  ASSERT_TRUE(ParseNode(block, offset, root)) << "malformed version block";
  EXPECT_EQ(root.key, "VS_VERSION_INFO");

  const VersionNode* string_info = nullptr;
  const VersionNode* var_info = nullptr;
  for (const VersionNode& child : root.children) {
    if (child.key == "StringFileInfo") {
      EXPECT_EQ(string_info, nullptr) << "a second StringFileInfo";
      string_info = &child;
    } else if (child.key == "VarFileInfo") {
      EXPECT_EQ(var_info, nullptr) << "a second VarFileInfo";
      var_info = &child;
    } else {
      ADD_FAILURE() << "unexpected block " << child.key;
    }
  }
  ASSERT_NE(string_info, nullptr);
  ASSERT_NE(var_info, nullptr);

  ASSERT_EQ(Keys(*string_info), std::vector<std::string>{"040904E4"});
  std::vector<std::pair<std::string, std::string>> entries;
  for (const VersionNode& entry : string_info->children[0].children) {
    entries.emplace_back(entry.key, entry.value);
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FileDescription", "Lintorak"},
      {"FileVersion", "1.0.0.0"},
      {"ProductName", "Lintorak"},
      {"ProductVersion", "1.0.0.0"},
  };
  EXPECT_EQ(entries, expected);

  EXPECT_EQ(Keys(*var_info), std::vector<std::string>{"Translation"});
}

}  // namespace
}  // namespace lintorak::testing
