// The stand-in host: loads the plug-in, prints its description or imports a file and prints
// every document, as an outline or as JSON lines. Titles and texts are written in UTF-8,
// decoded from the ANSI code page that the plug-in reads with.
//
//   lintorak-host [--library PATH] --info
//   lintorak-host [--library PATH] [--json] FILE
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "document_text.h"
#include "host_import.h"
#include "plugin_library.h"

namespace lintorak::host {
namespace {

constexpr const char* kProgram = "lintorak-host";

int Usage() {
  std::fprintf(stderr,
               "usage: %s [--library PATH] --info\n       %s [--library PATH] [--json] FILE\n",
               kProgram, kProgram);
  // Exit status 2 is kept for a bad command line; a failed load or import ends with 1.
  return 2;
}

// Stops at the first NUL or at size, whichever comes first, so a field filled to its end without a
// NUL is not read past.
std::string_view Field(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

int PrintInfo(const PluginLibrary& library) {
  // Starts zeroed, so a field the plug-in leaves alone prints as empty or 0.
  PluginInfoRecord info{};
  library.get_plugin_info(&info);
  std::printf("Version:     %.*s\n", 256, info.VersionText);
  std::printf("Name:        %.*s\n", 256, info.PluginName);
  std::printf("Description: %.*s\n", 1001, info.PluginDescription);
  std::printf("Maker:       %.*s\n", 256, info.MakerName);
  std::printf("Copyright:   %.*s\n", 256, info.CopyrightNotice);
  std::printf("Integers:    %d %d %d %d\n", static_cast<int>(info.Integer1),
              static_cast<int>(info.Integer2), static_cast<int>(info.Integer3),
              static_cast<int>(info.Integer4));
  // The view carries no terminator of its own; the std::string copy supplies the one that %s
  // needs.
  std::printf("Pattern:     %s\n", std::string(Field(info.FilePattern, 51)).c_str());
  std::printf("Filter:      %s\n", std::string(Field(info.FilterText, 26)).c_str());
  return 0;
}

// A title or a text as the host shows it: its characters in UTF-8, or its bytes when decoding
// them is not exact.
struct ShownText {
  std::string value;
  // True when value is UTF-8, false when it holds the undecoded bytes; JsonString picks its
  // escaping by this.
  bool characters = false;
};

ShownText Shown(std::string_view bytes) {
  std::optional<std::string> utf8 = Utf8OfAnsi(bytes, platform::SystemAnsiConverter());
  if (!utf8) return {std::string(bytes), false};
  return {std::move(*utf8), true};
}

std::string JsonString(const ShownText& shown) {
  return shown.characters ? JsonStringOfUtf8(shown.value) : JsonStringOfBytes(shown.value);
}

void PrintOutline(int32_t level, const ShownText& title, const std::optional<ShownText>& text) {
  // Only the indent is clamped, to 0 through 20: level 35 is indented by 40 spaces yet still
  // printed as [35], and level -1 gets no indent.
  const int depth = level < 0 ? 0 : level > 20 ? 20 : level;
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::printf("%s[%d] %s\n", indent.c_str(), static_cast<int>(level), title.value.c_str());
  if (!text) return;
  std::string_view rest = text->value;
  // "a\n\nb\n" prints three lines, the middle one blank: the final newline leaves rest empty and
  // adds no line.
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    std::printf("%s    %.*s\n", indent.c_str(), static_cast<int>(line.size()), line.data());
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// One object per line. A document without text gives null, which stays distinct from the "" of an
// empty text.
void PrintJson(int32_t level, const ShownText& title, const std::optional<ShownText>& text) {
  std::printf("{\"level\":%d,\"title\":%s,\"text\":%s}\n", static_cast<int>(level),
              JsonString(title).c_str(), text ? JsonString(*text).c_str() : "null");
}

// Prints the document; says on stderr when a title or text is shown as its bytes.
void PrintDocument(const ImportedDocument& document, size_t number, const char* file, bool json) {
  const ShownText title = Shown(document.title);
  std::optional<ShownText> text;
  if (document.text) text = Shown(*document.text);
  // Goes to stderr so that the JSON lines on stdout stay parseable.
  const auto say_bytes = [&](const char* what) {
    std::fprintf(stderr,
                 "%s: %s: document %zu: its %s does not decode exactly in the code page; shown "
                 "as its bytes\n",
                 kProgram, file, number, what);
  };
  if (!title.characters) say_bytes("title");
  if (text && !text->characters) say_bytes("text");
  json ? PrintJson(document.level, title, text) : PrintOutline(document.level, title, text);
}

int Run(int argc, char** argv) {
  std::string library_path = PluginLibrary::DefaultPath();
  bool info = false;
  bool json = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A --library with no value after it fails this test, matches no later branch and ends in
    // Usage; so does a second file name.
    if (arg == "--library" && i + 1 < argc) {
      library_path = argv[++i];
    } else if (arg == "--info") {
      info = true;
    } else if (arg == "--json") {
      json = true;
    } else if (!arg.starts_with("--") && file == nullptr) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  // True when both --info and a file were given, or neither: exactly one of them is required.
  if (info == (file != nullptr)) return Usage();

  std::string error;
  const std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(library_path, error);
  if (!library) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  if (info) return PrintInfo(*library);

  const ImportOutcome outcome = ImportFile(*library, file);
  if (outcome.begin_result == PluginResultFailed) {
    std::fprintf(stderr, "%s: %s: the plug-in could not load the file\n", kProgram, file);
    return 1;
  }
  // With --json an empty import prints nothing, since this sentence would not be a JSON line.
  if (outcome.begin_result == PluginResultNone && !json) {
    std::printf("(no documents: the file gave no lines)\n");
  }
  for (size_t i = 0; i < outcome.documents.size(); ++i) {
    PrintDocument(outcome.documents[i], i + 1, file, json);
  }
  // The documents delivered before the failure are already printed by now. After three of them,
  // the message names document 4 and the exit status is 1.
  if (outcome.last_result != PluginResultNone) {
    std::fprintf(stderr, "%s: %s: document %zu could not be delivered (result %d)\n", kProgram,
                 file, outcome.documents.size() + 1, static_cast<int>(outcome.last_result));
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace lintorak::host

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Text mode would turn each '\n' into "\r\n" and so alter the delivered text; the mode has to be
  // set before anything is printed.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return lintorak::host::Run(argc, argv);
}
