#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

// The measuring call, in i686 assembly (C names carry a leading underscore on 32-bit Windows):
// MeasureStackCall(function, arguments, count, out) pushes count 32-bit arguments from the
// last to the first, loads ebx and esi with known values, notes ESP in edi (callee-saved),
// calls function and stores its result, ESP after the return less ESP at the call, and ebx and
// esi into *out. Its own frame comes back from ebp, so a callee that removes the wrong number of
// bytes is measured rather than fatal.
asm(R"(
    .text
    .globl _MeasureStackCall
_MeasureStackCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl $0x1B1B1B1B, %ebx
    movl $0x51515151, %esi
    movl %esp, %edi
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, 0(%ecx)
    movl %esp, %eax
    subl %edi, %eax
    movl %eax, 4(%ecx)
    movl %ebx, 8(%ecx)
    movl %esi, 12(%ecx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

extern "C" void MeasureStackCall(uintptr_t function, const uint32_t* arguments, uint32_t count,
                                 lintorak::testing::StackCall* out);

namespace lintorak::testing {
namespace {

static_assert(offsetof(StackCall, result) == 0 && offsetof(StackCall, bytes_removed) == 4 &&
              offsetof(StackCall, ebx) == 8 && offsetof(StackCall, esi) == 12);

// A fault in the library (a write past a guarded buffer, say) would end the test program
// without a word: gtest cannot catch structured exceptions here. Say what faulted, and in which
// test, before the process ends with the exception's code.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  std::fprintf(stderr, "fault 0x%08lX at %p", record.ExceptionCode, record.ExceptionAddress);
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    std::fprintf(stderr, ": %s of 0x%08lX",
                 kind == 0   ? "read"
                 : kind == 1 ? "write"
                             : "execution",
                 static_cast<unsigned long>(record.ExceptionInformation[1]));
  }
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    std::fprintf(stderr, " in %s.%s", test->test_suite_name(), test->name());
  }
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  return EXCEPTION_EXECUTE_HANDLER;
}

const bool kFaultsReported = (SetUnhandledExceptionFilter(&ReportFault), true);

size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}

LoadedModule::~LoadedModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

uintptr_t LoadedModule::ExportAddress(int ordinal) const {
  return reinterpret_cast<uintptr_t>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
}

bool LoadedModule::Free() {
  HMODULE module = std::exchange(module_, nullptr);
  return module != nullptr && FreeLibrary(module) != 0;
}

const IMAGE_NT_HEADERS32& NtHeaders(const uint8_t* base) {
  const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos.e_lfanew);
}

void LoadedPluginTest::SetUp() {
  std::string error;
  library_ = host::PluginLibrary::Load(host::PluginLibrary::DefaultPath(), error);
  ASSERT_NE(library_, nullptr) << error;
}

OwnedHandle::~OwnedHandle() {
  if (valid()) CloseHandle(handle_);
}

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const size_t page = PageSize();
  const size_t accessible = (size + page - 1) / page * page;
  region_ = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, accessible + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (region_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
  data_ = region_ + accessible - size;
  DWORD before = 0;
  MEMORY_BASIC_INFORMATION guard{};
  if (!VirtualProtect(region_ + accessible, page, PAGE_NOACCESS, &before) ||
      VirtualQuery(region_ + accessible, &guard, sizeof guard) != sizeof guard ||
      guard.Protect != PAGE_NOACCESS) {
    VirtualFree(region_, 0, MEM_RELEASE);
    throw std::runtime_error("the page behind the buffer is not inaccessible");
  }
}

GuardedBuffer::~GuardedBuffer() { VirtualFree(region_, 0, MEM_RELEASE); }

std::string GuardedTextHost::Text() const {
  if (buffer == nullptr) return {};
  const char* text = reinterpret_cast<const char*>(buffer->data());
  return std::string(text, strnlen(text, buffer->size()));
}

int32_t __stdcall GuardedTextHost::Allocate(DocumentRecord* record, int32_t kind,
                                            int32_t byte_count) {
  auto* self = reinterpret_cast<GuardedTextHost*>(record);
  ++self->callback_calls;
  self->callback_record = record;
  self->callback_kind = kind;
  self->callback_byte_count = byte_count;
  self->buffer = std::make_unique<GuardedBuffer>(static_cast<size_t>(byte_count));
  std::memset(self->buffer->data(), 0xEE, self->buffer->size());
  record->TextBuffer = reinterpret_cast<char*>(self->buffer->data());
  return 0;
}

StackCall CallMeasured(uintptr_t function, std::span<const uint32_t> arguments) {
  StackCall call{};
  MeasureStackCall(function, arguments.data(), static_cast<uint32_t>(arguments.size()), &call);
  return call;
}

}  // namespace lintorak::testing
