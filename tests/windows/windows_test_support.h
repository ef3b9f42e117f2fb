// What the Windows-only tests need beyond the library tests' fixtures: owners of modules,
// handles and guarded memory, and a call that measures what a stdcall function does to the stack.
#ifndef LINTORAK_TESTS_WINDOWS_WINDOWS_TEST_SUPPORT_H_
#define LINTORAK_TESTS_WINDOWS_WINDOWS_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "plugin_interface.h"
#include "plugin_library.h"

namespace lintorak::testing {

// A module loaded with LoadLibraryA and freed when the object goes, unless Free() came first.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE get() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }

  // The export at ordinal, null when there is none.
  uintptr_t ExportAddress(int ordinal) const;

  // FreeLibrary's answer; the object holds nothing afterwards.
  bool Free();

 private:
  HMODULE module_;
};

// The PE headers of a module mapped at base.
const IMAGE_NT_HEADERS32& NtHeaders(const uint8_t* base);

// A test with its own load of the library beside the test program, freed when the test ends.
class LoadedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  const host::PluginLibrary& library() const { return *library_; }
  const uint8_t* module_base() const { return static_cast<const uint8_t*>(library_->handle()); }

 private:
  std::unique_ptr<host::PluginLibrary> library_;
};

// A kernel handle closed when the object goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle();
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Exactly size readable and writable bytes that end right where a PAGE_NOACCESS page begins,
// so any access behind the last byte faults. Throws std::runtime_error when the pages cannot be
// set up as described.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<uint8_t> bytes() const { return {data_, size_}; }
  // The first byte of the inaccessible page.
  const void* guard_page() const { return data_ + size_; }

 private:
  uint8_t* region_;
  uint8_t* data_;
  size_t size_;
};

// A host record whose AllocateTextCallback hands out a GuardedBuffer of exactly the byte count
// asked for. The callback finds this object from the record's address, which is the object's
// own.
struct GuardedTextHost {
  DocumentRecord record{};
  std::unique_ptr<GuardedBuffer> buffer;
  int32_t callback_calls = 0;
  DocumentRecord* callback_record = nullptr;
  int32_t callback_kind = 0;
  int32_t callback_byte_count = 0;

  // The bytes before the NUL that the plug-in wrote last.
  std::string Text() const;

  static int32_t __stdcall Allocate(DocumentRecord* record, int32_t kind, int32_t byte_count);
};

// What one call measured by CallMeasured saw.
struct StackCall {
  int32_t result;
  int32_t bytes_removed;  // ESP after the return less ESP at the call
  uint32_t ebx;           // callee-saved registers after the return
  uint32_t esi;
};

// The values that ebx and esi hold at the call; a function that keeps them hands them back.
inline constexpr uint32_t kEbxAtCall = 0x1B1B1B1B;
inline constexpr uint32_t kEsiAtCall = 0x51515151;

// Pushes arguments (the first nearest the return address), calls function and measures ESP.
StackCall CallMeasured(uintptr_t function, std::span<const uint32_t> arguments);

template <typename Function>
uintptr_t AddressOf(Function function) {
  return reinterpret_cast<uintptr_t>(function);
}

template <typename T>
uint32_t Word(T* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace lintorak::testing

#endif  // LINTORAK_TESTS_WINDOWS_WINDOWS_TEST_SUPPORT_H_
