/*
 * Keeps the lines of one source file between the host's calls and hands them out document by
 * document. Begin loads the file and sets the starting line, ImportDocument goes on from the
 * stored line index, and End drops the lines. The calls share one static session, whose decoder,
 * once learned, serves later files too.
 */
#include "import_session.h"

#include <new>
#include <optional>

#include "document.h"
#include "platform/platform.h"
#include "source_file.h"

namespace lintorak {
namespace {

// Zero-initialised with the library's data; nothing runs at load.
constinit ImportSession the_import_session;

}  // namespace

ImportSession& TheImportSession() { return the_import_session; }

int32_t ImportSession::Begin(const char* ansi_path) {
  lines_.reset();
  lines_ = std::make_unique<SessionLines>();
  std::optional<SessionLines> loaded;
  try {
    if (!decoder_.learned())
      decoder_.Learn(platform::SystemAnsiConverter(), platform::AnsiCodePageInfo());
    loaded = LoadSessionLines(ansi_path, decoder_);
  } catch (...) {
    return PluginResultFailed;
  }
  if (!loaded) return PluginResultFailed;
  // Stored only once complete, so no partial list is ever read.
  *lines_ = std::move(*loaded);
  if (lines_->Count() == 0) return PluginResultNone;
  next_line_index_ = 0;
  return PluginResultDone;
}

int32_t ImportSession::ImportDocument(DocumentRecord* record, AllocateTextCallback allocate_text) {
  if (lines_ == nullptr) return PluginResultNone;
  const int32_t found_at = next_line_index_;
  try {
    return DeliverDocument(*lines_, next_line_index_, record, allocate_text);
  } catch (...) {
    // Puts the index back to where this call began, so the next call starts at the same line
    // again.
    next_line_index_ = found_at;
    return PluginResultFailed;
  }
}

int32_t ImportSession::End() {
  lines_.reset();
  return PluginResultDone;
}

}  // namespace lintorak
