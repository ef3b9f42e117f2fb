// Allocation failure: the library allocates through the global operator new, which this program
// replaces. While the library is at work (never while the host's callback or the test runs),
// the k-th allocation fails, or every allocation from the k-th on, for every k from 1 until an
// import runs through without a failure. Every export must then still answer a defined result,
// deliver only correct documents, leak nothing, and leave the next import unharmed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "host_import.h"
#include "plugin_interface.h"
#include "reference_model.h"
#include "test_files.h"

namespace {

struct AllocationHook {
  bool armed = false;         // the library is at work
  bool from_then_on = false;  // every allocation from fail_at on fails, not only that one
  uint64_t count = 0;         // allocations asked for while armed
  uint64_t fail_at = 0;       // 0: none fails
  uint64_t failures = 0;
  int64_t live = 0;  // allocations made while armed less those released while armed
};

constinit AllocationHook hook;

void* Allocate(size_t size, size_t alignment) {
  if (hook.armed) {
    ++hook.count;
    if (hook.count == hook.fail_at ||
        (hook.from_then_on && hook.fail_at != 0 && hook.count > hook.fail_at)) {
      ++hook.failures;
      return nullptr;
    }
  }
  if (size == 0) size = 1;
#if defined(_WIN32)
  void* memory = alignment == 0 ? std::malloc(size) : _aligned_malloc(size, alignment);
#else
  void* memory = alignment == 0 ? std::malloc(size)
                                : std::aligned_alloc(
                                      alignment, (size + alignment - 1) / alignment * alignment);
#endif
  if (memory != nullptr && hook.armed) ++hook.live;
  return memory;
}

void* AllocateOrThrow(size_t size, size_t alignment) {
  void* memory = Allocate(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void Release(void* memory, bool aligned = false) {
  if (memory == nullptr) return;
  if (hook.armed) --hook.live;
#if defined(_WIN32)
  if (aligned) {
    _aligned_free(memory);
    return;
  }
#else
  static_cast<void>(aligned);
#endif
  std::free(memory);
}

size_t Alignment(std::align_val_t alignment) { return static_cast<size_t>(alignment); }

}  // namespace

void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, Alignment(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(size, Alignment(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Alignment(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return Allocate(size, Alignment(alignment));
}
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Release(memory, true); }
void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory, true); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { Release(memory, true); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { Release(memory, true); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory, true);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(memory, true);
}

namespace lintorak::testing {
namespace {

using host::HostDocumentRecord;

// Runs one call of the library with the hook armed.
template <typename Call>
int32_t Armed(Call call) {
  hook.armed = true;
  const int32_t result = call();
  hook.armed = false;
  return result;
}

// The host's callback is not the library: its own allocations never fail.
int32_t LINTORAK_CALL AllocateText(DocumentRecord* record, int32_t kind, int32_t byte_count) {
  hook.armed = false;
  const int32_t result = HostDocumentRecord::Allocate(record, kind, byte_count);
  hook.armed = true;
  return result;
}

model::Document Delivered(const HostDocumentRecord& host) {
  model::Document document;
  document.level = host.record.Level;
  document.title.assign(host.record.Title, strnlen(host.record.Title, sizeof host.record.Title));
  if (host.callback_calls > 0) {
    document.text_given = true;
    document.text.assign(host.buffer.data(), strnlen(host.buffer.data(), host.buffer.size()));
    document.requested_bytes = host.requested_bytes;
  }
  return document;
}

struct Outcome {
  int32_t begin = 0;
  size_t delivered = 0;
};

// An import as a host runs it that gives a document up after three failed attempts. Every
// result must be a defined one, and every delivered document the next one of the file.
Outcome ImportWithHook(const std::string& path, const model::Import& expected) {
  const std::string at = "allocation " + std::to_string(hook.fail_at) +
                         (hook.from_then_on ? " and on" : "") + " failing: ";
  EXPECT_EQ(Armed([] { return ImportCustomColumn(0); }), PluginResultNone) << at;
  Outcome outcome;
  outcome.begin = Armed([&] { return BeginImportSession(path.c_str(), 0, 0); });
  EXPECT_TRUE(CanOpenExclusively(path)) << at << "the file was left open";
  HostDocumentRecord host;
  if (outcome.begin != PluginResultDone) {
    EXPECT_EQ(outcome.begin, PluginResultFailed) << at;
    // The failed session holds no lines.
    EXPECT_EQ(Armed([&] { return ImportDocument(&host.record, &AllocateText); }), PluginResultNone)
        << at;
  }
  for (int failed_attempts = 0; outcome.begin == PluginResultDone && failed_attempts < 3;) {
    host.callback_calls = 0;
    const int32_t result = Armed([&] { return ImportDocument(&host.record, &AllocateText); });
    if (result == PluginResultNone) break;
    if (result == PluginResultFailed) {
      ++failed_attempts;
      continue;
    }
    if (result != PluginResultDone || outcome.delivered == expected.documents.size()) {
      ADD_FAILURE() << at << "ImportDocument answered " << result << " after " << outcome.delivered
                    << " documents";
      break;
    }
    EXPECT_EQ(Delivered(host), expected.documents[outcome.delivered])
        << at << "document " << outcome.delivered;
    ++outcome.delivered;
    failed_attempts = 0;
  }
  PluginInfoRecord info;
  EXPECT_EQ(Armed([&] { return GetPluginInfo(&info); }), PluginResultDone) << at;
  EXPECT_EQ(Armed([] { return EndImportSession(); }), PluginResultDone) << at;
  EXPECT_EQ(hook.live, 0) << at << "allocations were not released";
  return outcome;
}

struct SweepCase {
  const char* name;
  std::string bytes;
};

std::string ManyLines() {
  // More lines than one block of the line table holds, so that the table grows.
  std::string bytes;
  for (int document = 0; document < 300; ++document) {
    bytes += ".HEAD " + std::to_string(document % 5) + " x Document " + std::to_string(document) +
             "\r\n";
    for (int line = 0; line < 60; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  }
  return bytes;
}

TEST(AllocationFailureTest, EveryFailingAllocationEndsInADefinedResult) {
  const SweepCase cases[] = {
      {"multi-document",
       "Preface\n  about this file\n.HEAD 1 x One\r\nfirst\n\n.HEAD 2 x Two\n"
       ".HEAD 3 Three\n\tsecond\r\n.HEAD 1 x \n.head 2 x not a heading\n"},
      {"many-lines", ManyLines()},
  };
  for (const SweepCase& c : cases) {
    const std::string path = WriteSourceFile(c.name, c.bytes);
    const model::Import expected = model::ImportBytes(c.bytes);
    ASSERT_EQ(expected.begin_result, PluginResultDone);
    for (const bool from_then_on : {false, true}) {
      uint64_t k = 1;
      for (;; ++k) {
        hook = AllocationHook{.from_then_on = from_then_on, .fail_at = k};
        const Outcome outcome = ImportWithHook(path, expected);
        const bool failed = hook.failures > 0;
        // A single failure is retried and the whole file still comes through.
        if (!from_then_on && outcome.begin == PluginResultDone) {
          EXPECT_EQ(outcome.delivered, expected.documents.size()) << c.name << ", allocation " << k;
        }
        // The next import of the same file is whole.
        hook = AllocationHook{};
        EXPECT_EQ(ImportWithHook(path, expected).delivered, expected.documents.size())
            << c.name << ", after allocation " << k << " failed";
        if (!failed) break;
        if (::testing::Test::HasFailure()) return;
      }
      std::printf("%s, %s: the import makes %llu allocations\n", c.name,
                  from_then_on ? "failing from the k-th on" : "failing the k-th",
                  static_cast<unsigned long long>(k - 1));
    }
  }
}

}  // namespace
}  // namespace lintorak::testing
