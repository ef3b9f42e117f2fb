/*
 * Runs one whole import through the loaded plug-in, reusing a single host record and copying each
 * title and text out of it before the next call can overwrite them.
 */
#include "host_import.h"

#include <cstring>

namespace lintorak::host {

int32_t LINTORAK_CALL HostDocumentRecord::Allocate(DocumentRecord* record, int32_t kind,
                                                   int32_t byte_count) {
  auto* self = reinterpret_cast<HostDocumentRecord*>(record);
  ++self->callback_calls;
  self->kind = kind;
  self->requested_bytes = byte_count;
  // The fill is non-zero, so the buffer holds no NUL until the plug-in writes one; a negative
  // count gives an empty buffer.
  self->buffer.assign(static_cast<size_t>(byte_count > 0 ? byte_count : 0), '\xEE');
  record->TextBuffer = self->buffer.data();
  return 0;
}

ImportOutcome ImportFile(const PluginLibrary& library, const char* path) {
  ImportOutcome outcome;
  outcome.begin_result = library.begin_import_session(path, 0, 0);
  HostDocumentRecord host;
  while ((outcome.last_result = library.import_document(
              &host.record, &HostDocumentRecord::Allocate)) == PluginResultDone) {
    ImportedDocument document;
    document.level = host.record.Level;
    document.title.assign(host.record.Title, strnlen(host.record.Title, sizeof host.record.Title));
    if (host.callback_calls > 0) {
      document.requested_bytes = host.requested_bytes;
      document.text.emplace(host.buffer.data(), strnlen(host.buffer.data(), host.buffer.size()));
    }
    outcome.documents.push_back(std::move(document));
    // Without this reset a document without text would be taken for one with the previous
    // document's buffer.
    host.callback_calls = 0;
    host.record.TextBuffer = nullptr;
  }
  library.end_import_session();
  return outcome;
}

}  // namespace lintorak::host
