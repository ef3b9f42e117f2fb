// Reading the source file: the unshared open, the whole read, the decoding in the ANSI code
// page, and the cleaning and splitting into SessionLines.
#ifndef LINTORAK_PLUGIN_SOURCE_FILE_H_
#define LINTORAK_PLUGIN_SOURCE_FILE_H_

#include <optional>

#include "session_lines.h"

namespace lintorak {

// The lines of the named file, or nothing when it cannot be opened, read or decoded. The file
// is closed before this returns. Throws std::bad_alloc when memory runs out.
std::optional<SessionLines> LoadSessionLines(const char* ansi_path);

}  // namespace lintorak

#endif  // LINTORAK_PLUGIN_SOURCE_FILE_H_
