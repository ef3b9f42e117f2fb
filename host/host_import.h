// The host's side of an import: one DocumentRecord, an AllocateTextCallback that gives each
// document a fresh buffer, and the documents as the host received them.
#ifndef LINTORAK_HOST_HOST_IMPORT_H_
#define LINTORAK_HOST_HOST_IMPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin_library.h"

namespace lintorak::host {

struct ImportedDocument {
  int32_t level = 0;
  std::string title;                // the bytes of Title before its NUL
  std::optional<std::string> text;  // the bytes before the NUL; none when no callback came
  int32_t requested_bytes = 0;      // the byte count the callback was asked for
};

struct ImportOutcome {
  int32_t begin_result = 0;
  int32_t last_result = 0;  // the ImportDocument result that ended the import
  std::vector<ImportedDocument> documents;
};

// Begin, ImportDocument until it answers anything but PluginResultDone, End.
ImportOutcome ImportFile(const PluginLibrary& library, const char* path);

// A record the host owns, with the callback's bookkeeping beside it. The callback finds this
// object from the record's address, which is the object's own.
struct HostDocumentRecord {
  DocumentRecord record{};
  std::vector<char> buffer;
  int32_t callback_calls = 0;
  int32_t requested_bytes = 0;
  int32_t kind = 0;

  static int32_t LINTORAK_CALL Allocate(DocumentRecord* record, int32_t kind, int32_t byte_count);
};

}  // namespace lintorak::host

#endif  // LINTORAK_HOST_HOST_IMPORT_H_
