// Reading the source file: the unshared open and the whole read, handed to the source decoder.
#ifndef LINTORAK_PLUGIN_SOURCE_FILE_H_
#define LINTORAK_PLUGIN_SOURCE_FILE_H_

#include <optional>

#include "session_lines.h"
#include "source_decoding.h"

namespace lintorak {

// The lines of the named file, or nothing when it cannot be opened, read or decoded. The file
// is closed before this returns. Throws std::bad_alloc when memory runs out.
std::optional<SessionLines> LoadSessionLines(const char* ansi_path, const SourceDecoder& decoder);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_SOURCE_FILE_H_
