/*
 * Fills the host's record with constant texts and integers, using a template that checks each text
 * against its field at compile time.
 */
#include "plugin_description.h"

#include <cstring>

namespace lintorak {
namespace {

// Copies a constant text and its NUL; the text must fit its field.
template <size_t kFieldSize, size_t kTextSize>
void PutText(char (&field)[kFieldSize], const char (&text)[kTextSize]) {
  // Both sizes are array sizes, and the text's includes its NUL. The filter text has 25 characters
  // and so fills its 26-byte field exactly; one more would not compile.
  static_assert(kTextSize <= kFieldSize, "the text and its NUL must fit the field");
  std::memcpy(field, text, kTextSize);
}

}  // namespace

void FillPluginInfo(PluginInfoRecord& record) {
  PutText(record.VersionText, "1.2");
  PutText(record.PluginName, "Classic .HEAD (import)");
  PutText(record.PluginDescription, "Imports from the classic .HEAD file format");
  PutText(record.MakerName, "Corvane Software Ltd.");
  PutText(record.CopyrightNotice, "Copyright (c) 2026 Corvane Software Ltd. All rights reserved.");
  record.Integer1 = 2;
  record.Integer2 = 0;
  record.Integer3 = 0;
  record.Integer4 = 0;
  PutText(record.FilePattern, ".*");
  PutText(record.FilterText, "Classic .HEAD Files (*.*)");
}

}  // namespace lintorak
