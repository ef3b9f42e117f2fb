// The stand-in host: loads the plug-in, prints its description or imports a file and prints
// every document, as an outline or as JSON lines.
//
//   lintorak-host [--library PATH] --info
//   lintorak-host [--library PATH] [--json] FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "host_import.h"
#include "plugin_library.h"

namespace lintorak::host {
namespace {

constexpr const char* kProgram = "lintorak-host";

// Status 2 stands for a wrong command line; Run answers 1 when loading or importing fails.
int Usage() {
  std::fprintf(stderr,
               "usage: %s [--library PATH] --info\n       %s [--library PATH] [--json] FILE\n",
               kProgram, kProgram);
  return 2;
}

// A JSON string in which each byte b stands for the code point U+00bb, all in ASCII.
std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  // Unsigned, because a signed char from 0x80 up would be negative and print as more than four hex
  // digits.
  for (unsigned char b : bytes) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (b == '\n') {
      out += "\\n";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    }
  }
  return out + "\"";
}

// Ends at the first NUL or after size bytes, so a field filled to its end is still read within
// bounds.
std::string_view Field(const char* field, size_t size) {
  return std::string_view(field, strnlen(field, size));
}

int PrintInfo(const PluginLibrary& library) {
  PluginInfoRecord info{};
  library.get_plugin_info(&info);
  // The precision caps how many bytes printf reads, so a text without a NUL is followed no further
  // than that count.
  std::printf("Version:     %.*s\n", 256, info.VersionText);
  std::printf("Name:        %.*s\n", 256, info.PluginName);
  std::printf("Description: %.*s\n", 1001, info.PluginDescription);
  std::printf("Maker:       %.*s\n", 256, info.MakerName);
  std::printf("Copyright:   %.*s\n", 256, info.CopyrightNotice);
  std::printf("Integers:    %d %d %d %d\n", static_cast<int>(info.Integer1),
              static_cast<int>(info.Integer2), static_cast<int>(info.Integer3),
              static_cast<int>(info.Integer4));
  std::printf("Pattern:     %s\n", std::string(Field(info.FilePattern, 51)).c_str());
  std::printf("Filter:      %s\n", std::string(Field(info.FilterText, 26)).c_str());
  return 0;
}

void PrintOutline(const ImportedDocument& document) {
  // Only the indentation is clamped: level -3 gets no blanks and level 50 gets 40, while the
  // brackets still show the real number.
  const int depth = document.level < 0 ? 0 : document.level > 20 ? 20 : document.level;
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::printf("%s[%d] %s\n", indent.c_str(), static_cast<int>(document.level),
              document.title.c_str());
  if (!document.text) return;
  std::string_view text = *document.text;
  // A final LF adds no empty line: "a\nb\n" prints a and b, then the rest is empty and the loop
  // ends. An LF in the middle of "a\n\nb" does print an empty one.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The view is not NUL-terminated at the end of the line, so its size has to go along as the
    // precision.
    std::printf("%s    %.*s\n", indent.c_str(), static_cast<int>(line.size()), line.data());
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void PrintJson(const ImportedDocument& document) {
  // A document without text prints null, one with an empty text prints "". The temporary strings
  // live until printf returns, which keeps their c_str() pointers valid.
  std::printf("{\"level\":%d,\"title\":%s,\"text\":%s}\n", static_cast<int>(document.level),
              JsonString(document.title).c_str(),
              document.text ? JsonString(*document.text).c_str() : "null");
}

int Run(int argc, char** argv) {
  std::string library_path = PluginLibrary::DefaultPath();
  bool info = false;
  bool json = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // As the last argument --library has no value; it then matches no branch below and ends in the
    // usage text.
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
  // Exactly one of --info and a file is accepted: with both, the two sides are true, with neither,
  // both are false, and either way they are equal.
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
  // With --json nothing is printed here, so that stdout carries JSON objects only.
  if (outcome.begin_result == PluginResultNone && !json) {
    std::printf("(no documents: the file gave no lines)\n");
  }
  for (const ImportedDocument& document : outcome.documents) {
    json ? PrintJson(document) : PrintOutline(document);
  }
  // PluginResultNone is the normal end. After any other result the documents already received have
  // been printed, and the failed one is numbered after them: three received means document 4.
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
  // In text mode the Windows runtime would write each LF as CR LF and so change the bytes of the
  // output.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  return lintorak::host::Run(argc, argv);
}
