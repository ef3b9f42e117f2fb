/*
 * Drives the import code with arbitrary bytes and compares what it gives with a simpler reference
 * model, answering an empty string on agreement and otherwise a message that says what differs.
 * Whole imports go through a fake host, whose record and buffers are filled with marker bytes
 * before each delivery, so that missing and stray writes show. The delivered record is first
 * checked on its own, then against the model's document of the same index. Other checks enter
 * lower down, at number parsing, cleaning, splitting or the decoder's roads, so that a failure
 * points at one stage. AbortOnProblem turns a message into a crash.
 */
#include "fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "document.h"
#include "head_line.h"
#include "model_code_page.h"
#include "platform/platform.h"
#include "reference_model.h"
#include "session_lines.h"
#include "source_text.h"

namespace lintorak::fuzz {
namespace {

// Neither marker is zero, so a NUL found later in Title or in the text buffer must have been
// written during the call. A byte written with the marker's own value goes unnoticed.
constexpr unsigned char kRecordMarker = 0x7E;
constexpr unsigned char kBufferMarker = 0xEE;

// Bytes as a message can show them: printable ASCII as it is, the rest as \xNN.
std::string Shown(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Backslash and quote are escaped too, so a backslash in the message always starts an escape:
    // LF shows as \x0A, and a literal backslash as \x5C.
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string Shown(const std::optional<int32_t>& value) {
  return value ? std::to_string(*value) : "no value";
}

// True for a size of zero, which happens when a title's NUL is the last byte of Title.
bool AllMarker(const void* data, size_t size, unsigned char marker) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != marker) return false;
  }
  return true;
}

// A host whose callback gives every document a fresh buffer of exactly the asked size, so that a
// write past it is caught by the sanitizers. The record comes first: the callback finds the rest
// from the record's address.
struct Host {
  DocumentRecord record;
  // Owned here and freed by the next Reset or Allocate, so the text has to be copied out before
  // the host is used again.
  std::unique_ptr<char[]> buffer;
  int32_t calls = 0;
  int32_t kind = 0;
  int32_t requested_bytes = 0;

  void Reset() {
    // kind and requested_bytes keep their old values; they are read only when calls is not zero,
    // and Allocate has then set them anew.
    std::memset(&record, kRecordMarker, sizeof record);
    buffer.reset();
    calls = 0;
  }

  static int32_t LINTORAK_CALL Allocate(DocumentRecord* record, int32_t kind, int32_t byte_count) {
    Host* const host = reinterpret_cast<Host*>(record);
    ++host->calls;
    host->kind = kind;
    host->requested_bytes = byte_count;
    // A count of zero or less still gets a buffer of one byte. The count itself is recorded
    // unchanged, and ReadDelivered rejects it afterwards.
    const size_t size = byte_count > 0 ? static_cast<size_t>(byte_count) : 1;
    host->buffer = std::make_unique_for_overwrite<char[]>(size);
    std::memset(host->buffer.get(), kBufferMarker, size);
    record->TextBuffer = host->buffer.get();
    return 0;
  }
};

// What the host received for one document, checked on its own: into got, or what is wrong.
std::string ReadDelivered(const Host& host, model::Document& got) {
  const DocumentRecord& record = host.record;
  const auto* title_end =
      static_cast<const char*>(std::memchr(record.Title, 0, sizeof record.Title));
  if (title_end == nullptr) return "Title holds more than 256 bytes before a NUL";
  // For the title "ABC" the NUL is at index 3, and the bytes from index 4 to the end of Title must
  // still hold the marker.
  if (!AllMarker(title_end + 1, record.Title + sizeof record.Title - (title_end + 1),
                 kRecordMarker)) {
    return "a byte of Title behind its NUL was written";
  }
  if (!AllMarker(record.HostArea, sizeof record.HostArea, kRecordMarker)) {
    return "a byte of the host's part of the record was written";
  }
  got = {};
  got.level = record.Level;
  got.title.assign(record.Title, title_end);

  if (host.calls > 1) return "the callback was called " + std::to_string(host.calls) + " times";
  if (host.calls == 0) {
    // The pointer is compared as raw bytes: without a callback it must still hold the fill
    // pattern, which is no usable address.
    if (!AllMarker(&record.TextBuffer, sizeof record.TextBuffer, kRecordMarker)) {
      return "TextBuffer was written without a callback";
    }
  } else {
    if (host.kind != 1) return "the callback's second argument was " + std::to_string(host.kind);
    if (record.TextBuffer != host.buffer.get()) return "TextBuffer was changed by the plug-in";
    const int32_t count = host.requested_bytes;
    // The smallest valid delivery is one byte above 0x20, an LF and the NUL, which makes three
    // bytes. This also guarantees that front() and back() below have a byte to look at.
    if (count < 3) return "the callback was asked for " + std::to_string(count) + " bytes";
    const char* const text = host.buffer.get();
    const size_t length = static_cast<size_t>(count) - 1;
    // The count includes the NUL. For a request of 6 bytes, index 5 must be NUL and indexes 0 to 4
    // must hold none; a text shorter than requested fails here, because its NUL comes early or the
    // marker is still at index 5.
    if (text[length] != '\0' || std::memchr(text, 0, length) != nullptr) {
      return "the bytes written up to the NUL are not the " + std::to_string(count) + " asked for";
    }
    got.text.assign(text, length);
    // Compared as unsigned, since a byte from 0x80 up could be negative as a plain char and would
    // then wrongly count as a blank or control.
    if (static_cast<unsigned char>(got.text.front()) <= 0x20) {
      return "the text begins with " + Shown(got.text.substr(0, 1));
    }
    if (got.text.back() != '\n') return "the text does not end with LF: " + Shown(got.text);
    if (got.text.find('\r') != std::string::npos) return "the text holds CR: " + Shown(got.text);
    got.text_given = true;
    got.requested_bytes = count;
  }
  return "";
}

// What the host received for one document, checked on its own and then against the model.
std::string CheckDelivered(const Host& host, const model::Document& expected) {
  model::Document got;
  if (std::string problem = ReadDelivered(host, got); !problem.empty()) return problem;
  if (got == expected) return "";
  return "delivered level " + std::to_string(got.level) + ", title " + Shown(got.title) +
         (got.text_given ? ", text " + Shown(got.text) : ", no text") + "; the model: level " +
         std::to_string(expected.level) + ", title " + Shown(expected.title) +
         (expected.text_given ? ", text " + Shown(expected.text) : ", no text");
}

// Delivers documents with import_document(record, callback) until none is left.
template <typename ImportDocumentCall>
std::string CheckDocuments(ImportDocumentCall import_document, const model::Import& expected) {
  // Makes one call more than there are expected documents: with two, the third call must answer
  // PluginResultNone and leave the record untouched. With none expected, that already holds for
  // the first call.
  Host host;
  for (size_t index = 0;; ++index) {
    host.Reset();
    const int32_t result = import_document(&host.record, &Host::Allocate);
    const std::string call = "ImportDocument call " + std::to_string(index + 1) + ": ";
    if (index == expected.documents.size()) {
      if (result != PluginResultNone) {
        return call + "answered " + std::to_string(result) + " after the last document";
      }
      if (host.calls != 0 || !AllMarker(&host.record, sizeof host.record, kRecordMarker)) {
        return call + "touched the record after the last document";
      }
      return "";
    }
    if (result != PluginResultDone) return call + "answered " + std::to_string(result);
    const std::string problem = CheckDelivered(host, expected.documents[index]);
    if (!problem.empty()) return call + problem;
  }
}

// Tells a failed decode from an empty source: no lines object means failure, while an object with
// zero lines means there is nothing to import.
int32_t BeginResultOf(const std::optional<SessionLines>& lines) {
  if (!lines) return PluginResultFailed;
  return lines->Count() == 0 ? PluginResultNone : PluginResultDone;
}

// The documents of a session's lines against those expected, with BeginImportSession's result.
std::string CheckSessionDocuments(const char* road, const std::optional<SessionLines>& lines,
                                  const model::Import& expected) {
  const int32_t begin = BeginResultOf(lines);
  if (begin != expected.begin_result) {
    return std::string(road) + ": BeginImportSession would answer " + std::to_string(begin) +
           ", expected " + std::to_string(expected.begin_result);
  }
  // Reached without lines only when the expected result is a failure too, so there is nothing to
  // deliver.
  if (!lines) return "";
  // Lives outside the lambda and is captured by reference, so the position carries over from one
  // delivery to the next.
  int32_t next_line_index = 0;
  const std::string problem = CheckDocuments(
      [&](DocumentRecord* record, AllocateTextCallback allocate_text) {
        return DeliverDocument(*lines, next_line_index, record, allocate_text);
      },
      expected);
  return problem.empty() ? "" : std::string(road) + ", " + problem;
}

// What a session's lines deliver, each document checked on its own.
std::string DeliveredDocuments(const std::optional<SessionLines>& lines, model::Import& import) {
  import = {};
  import.begin_result = BeginResultOf(lines);
  if (!lines) return "";
  Host host;
  // The loop has no step of its own; DeliverDocument is handed the position, and any answer but
  // PluginResultDone ends the loop. On a problem, import holds just the documents read before it.
  for (int32_t next_line_index = 0;;) {
    host.Reset();
    const int32_t result = DeliverDocument(*lines, next_line_index, &host.record, &Host::Allocate);
    if (result == PluginResultNone) return "";
    if (result != PluginResultDone) return "ImportDocument answered " + std::to_string(result);
    model::Document document;
    if (std::string problem = ReadDelivered(host, document); !problem.empty()) return problem;
    import.documents.push_back(document);
  }
}

const model::Converter kModelConverter{&model::ModelAnsiToWide, &model::ModelWideToAnsi};

// Both decoders are learned on the first call, whichever is asked for, and then kept for the whole
// process, so learning is not repeated for each input and the references stay valid.
const SourceDecoder& ModelDecoder(SourceDecoder::Roads roads) {
  const auto learned = [](SourceDecoder::Roads which) {
    SourceDecoder decoder(which);
    decoder.Learn({kModelConverter.to_wide, kModelConverter.to_ansi},
                  {.max_char_size = 2, .lead_bytes = model::ModelLeadBytes()});
    return decoder;
  };
  static const SourceDecoder fastest = learned(SourceDecoder::Roads::kFastest);
  static const SourceDecoder literal = learned(SourceDecoder::Roads::kSystemConversionsOnly);
  return roads == SourceDecoder::Roads::kFastest ? fastest : literal;
}

// The lines of a split text, each without the LF that the split put behind it.
template <typename CharT>
std::vector<std::string> LinesOf(const CharT* text, const LineStarts& starts) {
  std::vector<std::string> lines;
  // The last entry of starts is the end of the text, not a line. For "ab\n\n" the starts are 0, 3
  // and 4, which give the lines "ab" and "".
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    std::string line;
    for (uint32_t at = starts[i]; at + 1 < starts[i + 1]; ++at) line += static_cast<char>(text[at]);
    if (text[starts[i + 1] - 1] != CharT{'\n'}) line += "<no LF behind the line>";
    lines.push_back(line);
  }
  return lines;
}

std::string CompareLines(const char* form, const std::vector<std::string>& got,
                         const std::vector<std::string>& expected) {
  if (got == expected) return "";
  std::string message = std::string(form) + " split gave " + std::to_string(got.size()) +
                        " lines, the model " + std::to_string(expected.size());
  // Names just the first line that differs. When one list is the beginning of the other, the two
  // counts alone tell them apart.
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      message += "; line " + std::to_string(i) + " is " + Shown(got[i]) + ", the model's " +
                 Shown(expected[i]);
      break;
    }
  }
  return message;
}

// Splits a text of `length` units in a buffer of exactly one unit more, as the session does.
template <typename CharT>
std::string CheckSplit(const char* form, std::string_view cleaned,
                       const std::vector<std::string>& expected) {
  const size_t length = cleaned.size();
  const auto text = std::make_unique_for_overwrite<CharT[]>(length + 1);
  // Going through unsigned char keeps a byte such as 0xE4 as the unit 0x00E4 in 16-bit text, where
  // a signed char would be extended to 0xFFE4.
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<unsigned char>(cleaned[i]);
  // The spare unit is neither a break nor NUL, so a missing final LF is seen by LinesOf, and a
  // read past length would change the lines.
  text[length] = CharT{0x55};
  LineStarts starts;
  const size_t end = SplitSourceLines(std::span<CharT>(text.get(), length + 1), length, starts);
  // Even an empty text must give one entry, its end at 0.
  if (starts.size() == 0 || starts[starts.size() - 1] != end) {
    return std::string(form) + " split's last start is not the end it answered";
  }
  return CompareLines(form, LinesOf(text.get(), starts), expected);
}

}  // namespace

std::string CheckImport(const Exports& exports, const std::string& path, std::string_view bytes) {
  {
    // The stream lives in its own block, so the file is flushed and closed before the import opens
    // the same path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return "cannot write " + path;
  }
  return CheckImportOfFile(exports, path.c_str(), bytes);
}

std::string CheckImportOfFile(const Exports& exports, const char* path, std::string_view bytes) {
  const model::Import expected = model::ImportBytes(bytes);
  const int32_t begin = exports.begin_import_session(path, 0, 0);
  std::string problem;
  if (begin != expected.begin_result) {
    problem = "BeginImportSession answered " + std::to_string(begin) + ", the model " +
              std::to_string(expected.begin_result);
  } else {
    problem = CheckDocuments(exports.import_document, expected);
  }
  // The session is ended even after a problem, so that it does not stay open into the next input.
  // A wrong answer here is reported only if nothing failed earlier.
  const int32_t end = exports.end_import_session();
  if (problem.empty() && end != PluginResultDone) {
    problem = "EndImportSession answered " + std::to_string(end);
  }
  return problem;
}

std::string CheckLevelText(std::string_view text) {
  const std::optional<int32_t> got = ParseInt32Strict(text);
  const std::optional<int32_t> expected = model::LevelValue(text);
  if (got == expected) return "";
  return "ParseInt32Strict(" + Shown(text) + ") gave " + Shown(got) + ", the rule " +
         Shown(expected);
}

std::string CheckSourceText(std::string_view bytes) {
  const std::string cleaned = model::Clean(std::string(bytes));
  const std::vector<std::string> expected = model::Split(cleaned);

  // Cleaning works in place on a buffer of exactly the text.
  const size_t size = bytes.size();
  // With no spare byte behind the text, a write past its end is one the sanitizers can catch.
  // Cleaning never lengthens the text, so it needs no room.
  const auto text = std::make_unique_for_overwrite<char[]>(size);
  std::memcpy(text.get(), bytes.data(), size);
  const size_t length = CleanSourceText(std::span<char>(text.get(), size));
  if (std::string_view(text.get(), length) != cleaned) {
    return "CleanSourceText gave " + Shown(std::string_view(text.get(), length)) + ", the model " +
           Shown(cleaned);
  }
  std::string problem = CheckSplit<char>("8-bit", cleaned, expected);
  if (problem.empty()) problem = CheckSplit<char16_t>("16-bit", cleaned, expected);
  // The session's own road for an 8-bit text, which cleans and splits in one pass.
  if (problem.empty()) {
    // Takes the original bytes, not the cleaned ones, because this road does its own cleaning. The
    // one spare byte is for the LF behind a last line without a break.
    OwnedText<char> owned = OwnedText<char>::Allocate(size + 1);
    std::memcpy(owned.data.get(), bytes.data(), size);
    owned.length = size;
    const SessionLines lines = SessionLines::FromAnsiSourceText(std::move(owned));
    std::vector<std::string> got;
    std::string scratch;
    for (int32_t index = 0; index < lines.Count(); ++index) {
      got.emplace_back(lines.AnsiLine(index, scratch));
    }
    problem = CompareLines("8-bit session", got, expected);
  }
  return problem;
}

std::string CheckDoubleByteImport(std::string_view bytes) {
  const SourceDecoder& tables = ModelDecoder(SourceDecoder::Roads::kFastest);
  // Without this check, a decoder that fell back to the system's conversions would still pass, and
  // the tables would go untested.
  if (tables.road() != SourceDecoder::Road::kDoubleByteTables) {
    return "the model's code page did not take the table road";
  }
  const model::Import expected = model::ImportBytes(bytes, kModelConverter);
  std::string problem =
      CheckSessionDocuments("table road", tables.LinesOf(SourceTextOf(bytes)), expected);
  if (problem.empty()) {
    const SourceDecoder& literal = ModelDecoder(SourceDecoder::Roads::kSystemConversionsOnly);
    problem = CheckSessionDocuments("system road", literal.LinesOf(SourceTextOf(bytes)), expected);
  }
  return problem;
}

// The literal road's documents serve as the expectation in place of a model, so this works with
// whatever code page the two decoders have learned. A mistake common to both roads shows only if
// it breaks the rules in ReadDelivered.
std::string CheckRoadsAgree(const SourceDecoder& fastest, const SourceDecoder& literal,
                            std::string_view bytes) {
  model::Import expected;
  if (std::string problem = DeliveredDocuments(literal.LinesOf(SourceTextOf(bytes)), expected);
      !problem.empty()) {
    return "system road: " + problem;
  }
  return CheckSessionDocuments("fastest road", fastest.LinesOf(SourceTextOf(bytes)), expected);
}

std::string CheckSixteenBitSession(std::string_view bytes) {
  const model::Import expected = model::ImportBytes(bytes);
  std::string cleaned(bytes);
  cleaned.resize(CleanSourceText(std::span<char>(cleaned.data(), cleaned.size())));
  OwnedText<char16_t> wide = OwnedText<char16_t>::Allocate(cleaned.size() + 1);
  if (!cleaned.empty()) {
    wide.length =
        platform::AnsiToWide(cleaned.data(), cleaned.size(), wide.data.get(), cleaned.size());
    // The expectation comes from the model's import without a converter, and the buffer was sized
    // at one unit per byte. A code page that joins two bytes into one character gives fewer units
    // and is reported here instead of as a wrong document.
    if (wide.length != cleaned.size()) return "the code page is not one unit a byte";
  }
  return CheckSessionDocuments("16-bit session",
                               SessionLines::FromWideText(std::move(wide), &platform::WideToAnsi),
                               expected);
}

// Aborting makes the fuzzer record the input as a crash; the zero lets a fuzz target return this
// call's result directly.
int AbortOnProblem(const std::string& problem) {
  if (problem.empty()) return 0;
  std::fprintf(stderr, "%s\n", problem.c_str());
  std::abort();
}

}  // namespace lintorak::fuzz
