// The plug-in interface shared with the host: the records that cross the boundary, the host's
// text allocation callback, the result codes and the five exported functions.
//
// The layouts are the host's and are fixed to the byte. On the 32-bit Windows product every
// pointer is 4 bytes wide; the native build keeps every offset and lets the one address field
// (DocumentRecord::TextBuffer) grow to the native pointer width.
#ifndef LINTORAK_PLUGIN_PLUGIN_INTERFACE_H_
#define LINTORAK_PLUGIN_PLUGIN_INTERFACE_H_

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define LINTORAK_CALL __stdcall
#else
#define LINTORAK_CALL
#endif

#if defined(_WIN32)
// Exported through the module-definition file, which fixes names and ordinals.
#define LINTORAK_EXPORT
#else
#define LINTORAK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Results of every export.
enum PluginResult : int32_t {
  PluginResultDone = 1,    // a document was delivered, the file was loaded, the record was filled
  PluginResultNone = 2,    // nothing to deliver
  PluginResultFailed = 3,  // the source file could not be loaded, or a document not delivered
};

#pragma pack(push, 1)
// The plug-in's description of itself, allocated by the host. FilterText's size is the
// host's; the plug-in relies on at least the 26 bytes declared here.
struct PluginInfoRecord {
  char VersionText[256];
  char PluginName[256];
  char PluginDescription[1001];
  char MakerName[256];
  char CopyrightNotice[256];
  uint8_t Gap[3];  // never written
  int32_t Integer1;
  int32_t Integer2;
  int32_t Integer3;
  int32_t Integer4;
  char FilePattern[51];
  char FilterText[26];
};
#pragma pack(pop)

static_assert(offsetof(PluginInfoRecord, VersionText) == 0x000);
static_assert(offsetof(PluginInfoRecord, PluginName) == 0x100);
static_assert(offsetof(PluginInfoRecord, PluginDescription) == 0x200);
static_assert(offsetof(PluginInfoRecord, MakerName) == 0x5e9);
static_assert(offsetof(PluginInfoRecord, CopyrightNotice) == 0x6e9);
static_assert(offsetof(PluginInfoRecord, Gap) == 0x7e9);
static_assert(offsetof(PluginInfoRecord, Integer1) == 0x7ec);
static_assert(offsetof(PluginInfoRecord, Integer4) == 0x7f8);
static_assert(offsetof(PluginInfoRecord, FilePattern) == 0x7fc);
static_assert(offsetof(PluginInfoRecord, FilterText) == 0x82f);
static_assert(sizeof(PluginInfoRecord) == 2121);

// Size of the title field that the plug-in may write: 256 bytes of text and one NUL.
inline constexpr size_t kTitleCapacity = 256;

#pragma pack(push, 4)
// One document as the host receives it. The plug-in writes Level and Title and reads
// TextBuffer; every other byte is the host's.
struct DocumentRecord {
  int32_t Level;
  char Title[kTitleCapacity + 1];
  uint8_t HostArea[12708 - 4 - (kTitleCapacity + 1)];
  char* TextBuffer;  // set by the host inside AllocateTextCallback
};
#pragma pack(pop)

static_assert(offsetof(DocumentRecord, Level) == 0);
static_assert(offsetof(DocumentRecord, Title) == 4);
static_assert(offsetof(DocumentRecord, TextBuffer) == 12708);
static_assert(sizeof(DocumentRecord) == 12708 + sizeof(char*));

// The host's allocator for a document's text: when it returns, record->TextBuffer addresses a
// writable buffer of at least byte_count bytes. kind is always 1; the result is ignored.
typedef int32_t(LINTORAK_CALL* AllocateTextCallback)(DocumentRecord* record, int32_t kind,
                                                     int32_t byte_count);

// The exports, ordinals 1 to 5.
LINTORAK_EXPORT int32_t LINTORAK_CALL GetPluginInfo(PluginInfoRecord* record);
LINTORAK_EXPORT int32_t LINTORAK_CALL BeginImportSession(const char* path, int32_t unused1,
                                                         int32_t unused2);
LINTORAK_EXPORT int32_t LINTORAK_CALL ImportCustomColumn(int32_t unused);
LINTORAK_EXPORT int32_t LINTORAK_CALL ImportDocument(DocumentRecord* record,
                                                     AllocateTextCallback allocate_text);
LINTORAK_EXPORT int32_t LINTORAK_CALL EndImportSession();

}  // extern "C"

#endif  // LINTORAK_PLUGIN_PLUGIN_INTERFACE_H_
