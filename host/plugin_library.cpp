/*
 * Binds the plug-in at run time. Load opens the library, hands the handle to a PluginLibrary and
 * fills its function pointers, giving up at the first one it cannot find. The object owns the
 * handle, so the pointers are good only while it lives.
 */
#include "plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <climits>

namespace lintorak::host {
namespace {

#if defined(_WIN32)
constexpr const char* kLibraryName = "Lintorak.dll";

// MAKEINTRESOURCEA packs the number into the name argument, which makes GetProcAddress search by
// ordinal; the numbers in Load must therefore match the library's export table.
void* Resolve(void* handle, int ordinal, const char*) {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle), MAKEINTRESOURCEA(ordinal)));
}
#else
constexpr const char* kLibraryName = "Lintorak.so";

void* Resolve(void* handle, int, const char* name) { return dlsym(handle, name); }
#endif

template <typename Function>
bool ResolveInto(Function& function, void* handle, int ordinal, const char* name,
                 std::string& error) {
  // The cast checks no signature: the type comes from the member passed in, so member, ordinal and
  // name must belong together.
  function = reinterpret_cast<Function>(Resolve(handle, ordinal, name));
  if (function == nullptr) error = std::string("the library has no export ") + name;
  return function != nullptr;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
#if defined(_WIN32)
  void* handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot load " + path + ": " + dlerror();
    return nullptr;
  }
#endif
  // Ownership passes before the exports are resolved, so the early return below also unloads the
  // library.
  std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle));
  if (!ResolveInto(library->get_plugin_info, handle, 1, "GetPluginInfo", error) ||
      !ResolveInto(library->begin_import_session, handle, 2, "BeginImportSession", error) ||
      !ResolveInto(library->import_custom_column, handle, 3, "ImportCustomColumn", error) ||
      !ResolveInto(library->import_document, handle, 4, "ImportDocument", error) ||
      !ResolveInto(library->end_import_session, handle, 5, "EndImportSession", error)) {
    return nullptr;
  }
  return library;
}

PluginLibrary::~PluginLibrary() {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

std::string PluginLibrary::DefaultPath() {
  std::string program;
#if defined(_WIN32)
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A full buffer means that the path was cut off; it counts as no path.
  program.assign(buffer, length < sizeof buffer ? length : 0);
  const size_t slash = program.find_last_of("\\/");
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink writes no NUL and answers -1 on failure, so the length alone decides what is copied.
  program.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  const size_t slash = program.find_last_of('/');
#endif
  // "/opt/x/host" gives "/opt/x/"; without a slash the bare library name is left to the system's
  // search.
  const std::string directory = slash == std::string::npos ? "" : program.substr(0, slash + 1);
  return directory + kLibraryName;
}

}  // namespace lintorak::host
