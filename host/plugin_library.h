// Loads the plug-in library and resolves its five exports: by ordinal under Windows, by name
// natively. Shared by the stand-in host, the tests and the benchmark.
#ifndef LINTORAK_HOST_PLUGIN_LIBRARY_H_
#define LINTORAK_HOST_PLUGIN_LIBRARY_H_

#include <memory>
#include <string>

#include "plugin_interface.h"

namespace lintorak::host {

class PluginLibrary {
 public:
  using GetPluginInfoFunction = decltype(&::GetPluginInfo);
  using BeginImportSessionFunction = decltype(&::BeginImportSession);
  using ImportCustomColumnFunction = decltype(&::ImportCustomColumn);
  using ImportDocumentFunction = decltype(&::ImportDocument);
  using EndImportSessionFunction = decltype(&::EndImportSession);

  // Loads the library at path; on failure answers null and says why in error.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);

  // The library beside the running program.
  static std::string DefaultPath();

  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();

  GetPluginInfoFunction get_plugin_info = nullptr;
  BeginImportSessionFunction begin_import_session = nullptr;
  ImportCustomColumnFunction import_custom_column = nullptr;
  ImportDocumentFunction import_document = nullptr;
  EndImportSessionFunction end_import_session = nullptr;

  void* handle() const { return handle_; }

 private:
  explicit PluginLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace lintorak::host

#endif  // LINTORAK_HOST_PLUGIN_LIBRARY_H_
