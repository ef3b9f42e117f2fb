// Document assembly: the document that opens at NextLineIndex, with its title, level and text,
// delivered into the host's record and text buffer.
#ifndef LINTORAK_PLUGIN_DOCUMENT_H_
#define LINTORAK_PLUGIN_DOCUMENT_H_

#include <cstdint>

#include "plugin_interface.h"
#include "session_lines.h"

namespace lintorak {

// Delivers the next document of lines. Answers PluginResultNone when no line is left at
// next_line_index. Answers PluginResultFailed, with next_line_index where it was, when the
// document cannot be delivered whole: a null record, a text but no callback, a TextBuffer still
// null after the callback, or memory running out; the document can then be asked for again.
int32_t DeliverDocument(const SessionLines& lines, int32_t& next_line_index, DocumentRecord* record,
                        AllocateTextCallback allocate_text);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_DOCUMENT_H_
