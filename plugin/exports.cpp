// The exported functions: a thin shell over the import session that lets no exception out.
#include "import_session.h"
#include "plugin_description.h"
#include "plugin_interface.h"

#if defined(_WIN32)
#include <windows.h>
#endif

extern "C" {

LINTORAK_EXPORT int32_t LINTORAK_CALL GetPluginInfo(PluginInfoRecord* record) {
  if (record != nullptr) lintorak::FillPluginInfo(*record);
  return PluginResultDone;
}

LINTORAK_EXPORT int32_t LINTORAK_CALL BeginImportSession(const char* path, int32_t, int32_t) {
  try {
    return lintorak::TheImportSession().Begin(path);
  } catch (...) {
    return PluginResultFailed;
  }
}

LINTORAK_EXPORT int32_t LINTORAK_CALL ImportCustomColumn(int32_t) { return PluginResultNone; }

LINTORAK_EXPORT int32_t LINTORAK_CALL ImportDocument(DocumentRecord* record,
                                                     AllocateTextCallback allocate_text) {
  try {
    return lintorak::TheImportSession().ImportDocument(record, allocate_text);
  } catch (...) {
    return PluginResultFailed;
  }
}

LINTORAK_EXPORT int32_t LINTORAK_CALL EndImportSession() {
  try {
    return lintorak::TheImportSession().End();
  } catch (...) {
    return PluginResultDone;
  }
}

#if defined(_WIN32)
// Called by the run-time library's start-up code for every notification; the plug-in does no
// work of its own at load or unload.
BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif

}  // extern "C"
