// What the host shows of a document's title and text: the characters the code page's bytes
// stand for, in UTF-8, when decoding them is exact.
#ifndef LINTORAK_HOST_DOCUMENT_TEXT_H_
#define LINTORAK_HOST_DOCUMENT_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lintorak::host {

// The bytes decoded with the converter, in UTF-8. Nothing when the decoded characters do not
// encode back to the same bytes, or hold half of a surrogate pair: then the characters would
// not be what the plug-in delivered.
std::optional<std::string> Utf8OfAnsi(std::string_view ansi,
                                      const platform::AnsiConverter& converter);

// UTF-16 as UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> Utf8OfUtf16(std::u16string_view wide);

// A JSON string of UTF-8 text, escaping only what JSON requires: '"', '\' and the controls
// below U+0020.
std::string JsonStringOfUtf8(std::string_view utf8);

// A JSON string in which each byte b stands for the character U+00bb, all in ASCII: the form
// of bytes that do not decode exactly.
std::string JsonStringOfBytes(std::string_view bytes);

}  // namespace lintorak::host

#endif  // LINTORAK_HOST_DOCUMENT_TEXT_H_
