// The import session: SessionLines and NextLineIndex, from BeginImportSession to
// EndImportSession. The library holds one instance, the only state it has.
#ifndef LINTORAK_PLUGIN_IMPORT_SESSION_H_
#define LINTORAK_PLUGIN_IMPORT_SESSION_H_

#include <cstdint>
#include <memory>

#include "plugin_interface.h"
#include "session_lines.h"
#include "source_decoding.h"

namespace lintorak {

class ImportSession {
 public:
  // The library's session takes the fastest road through the code page; a session that takes
  // the system's conversions literally serves as the reference.
  constexpr explicit ImportSession(SourceDecoder::Roads roads = SourceDecoder::Roads::kFastest)
      : decoder_(roads) {}

  // Releases an earlier list, creates a new empty one, then loads the named file into it; the
  // first call learns the code page. PluginResultDone (NextLineIndex 0) for at least one line,
  // PluginResultNone for none, PluginResultFailed when the file could not be loaded; the list
  // then stays empty.
  int32_t Begin(const char* ansi_path);

  // The next document, or PluginResultNone without a list or without a line left.
  int32_t ImportDocument(DocumentRecord* record, AllocateTextCallback allocate_text);

  // Releases the list. Always PluginResultDone.
  int32_t End();

 private:
  std::unique_ptr<SessionLines> lines_;  // null: no session
  int32_t next_line_index_ = 0;
  SourceDecoder decoder_;  // what the code page needs, learned at the first session
};

// The library's import session.
ImportSession& TheImportSession();

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_IMPORT_SESSION_H_
