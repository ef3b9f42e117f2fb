/*
 * Turns a run of session lines into one host document. The head line gives title and level, the
 * lines up to the next heading give the text. Checks come first, then the record is written, and
 * the text is copied once the host has supplied a buffer.
 */
#include "document.h"

#include <cstring>
#include <string>

#include "head_line.h"

namespace lintorak {
namespace {

void WriteTitle(DocumentRecord& record, std::string_view title) {
  // Cuts a long title at kTitleCapacity bytes; the NUL may land at that index, so Title needs one
  // byte more.
  const size_t length = title.size() < kTitleCapacity ? title.size() : kTitleCapacity;
  std::memcpy(record.Title, title.data(), length);
  record.Title[length] = '\0';
}

// Drops every byte before the first one above 0x20 (blanks, LFs of empty lines, controls).
std::string_view TrimDocumentTextStart(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
  return text.substr(start);
}

}  // namespace

int32_t DeliverDocument(const SessionLines& lines, int32_t& next_line_index, DocumentRecord* record,
                        AllocateTextCallback allocate_text) {
  const int32_t first_line = next_line_index;
  if (lines.Count() <= first_line) return PluginResultNone;
  if (record == nullptr) return PluginResultFailed;

  // Everything that can fail comes before the first write into the host's memory.
  std::string line_scratch;
  const std::string_view line = lines.AnsiLine(first_line, line_scratch);
  std::string_view title;
  int32_t level = 0;
  ParseHeadLine(line, title, level);
  if (title.empty()) title = line;  // keeps the parsed level

  std::string gather_scratch;
  const int32_t text_end = lines.NextHeadingLine(first_line + 1, gather_scratch);
  std::string text_scratch;
  const std::string_view text =
      TrimDocumentTextStart(lines.AnsiLines(first_line + 1, text_end, text_scratch));
  // A size of INT32_MAX is refused because the NUL added below would overflow byte_count.
  if (!text.empty() && (allocate_text == nullptr || text.size() >= INT32_MAX)) {
    return PluginResultFailed;
  }

  next_line_index = text_end;
  WriteTitle(*record, title);
  record->Level = level;
  if (text.empty()) return PluginResultDone;

  const int32_t byte_count = static_cast<int32_t>(text.size() + 1);
  // The callback's return value is not looked at; TextBuffer alone tells whether there is a
  // buffer.
  allocate_text(record, 1, byte_count);
  char* const buffer = record->TextBuffer;
  if (buffer == nullptr) {
    // Undoes the advance so that the next call starts at the same head line; Title and Level stay
    // written.
    next_line_index = first_line;
    return PluginResultFailed;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return PluginResultDone;
}

}  // namespace lintorak
