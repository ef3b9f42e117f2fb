// The benchmark's program: writes .HEAD files and imports them through the library's five
// exports as a host does, timing the import against the floor of reading the file and copying
// it once, and taking the memory the import adds.
//
//   lintorak-bench generate SHAPE SIZE SEED FILE   writes FILE and FILE.expect
//   lintorak-bench header                          the column heads of measure's rows
//   lintorak-bench measure FILE SHAPE [--runs N] [--import-only] [--system-road]
//
// SIZE takes a K, M or G suffix (binary). measure checks the import against FILE.expect when it
// is there, and exits with 1 when the import was not complete. It imports through the library
// beside the program, or with --system-road through an import session of its own that takes the
// system's conversions literally, the reference road for the code page.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench_system.h"
#include "head_generator.h"
#include "import_session.h"
#include "plugin_library.h"
#include "source_file.h"

namespace lintorak::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// In the memory run the resident size is taken inside the callback, when the document's text is
// complete and the host's fresh buffer not yet written: for every document of 64 KiB or more and
// for every 1024th other one.
constexpr int32_t kSampleAtBytes = 64 * 1024;
constexpr int64_t kSampleEvery = 1024;

// Which host this is: native, wine, or wine-laa (the large-address-aware one).
const char* BuildName() {
#if defined(LINTORAK_BENCH_LARGE_ADDRESS_AWARE)
  return "wine-laa";
#elif defined(_WIN32)
  return "wine";
#else
  return "native";
#endif
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<uint64_t> ParseSize(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  const std::string_view suffix(end, static_cast<size_t>(text.data() + text.size() - end));
  if (suffix.empty()) return value;
  if (suffix == "K") return value << 10;
  if (suffix == "M") return value << 20;
  if (suffix == "G") return value << 30;
  return std::nullopt;
}

// The three exports an import goes through.
struct ImportExports {
  host::PluginLibrary::BeginImportSessionFunction begin_import_session;
  host::PluginLibrary::ImportDocumentFunction import_document;
  host::PluginLibrary::EndImportSessionFunction end_import_session;
};

// An import session of the benchmark's own on the system's road, behind the same exports.
ImportSession& SystemRoadSession() {
  static ImportSession session(SourceDecoder::Roads::kSystemConversionsOnly);
  return session;
}
int32_t LINTORAK_CALL SystemRoadBegin(const char* path, int32_t, int32_t) {
  try {
    return SystemRoadSession().Begin(path);
  } catch (...) {
    return PluginResultFailed;
  }
}
int32_t LINTORAK_CALL SystemRoadImportDocument(DocumentRecord* record,
                                               AllocateTextCallback allocate) {
  try {
    return SystemRoadSession().ImportDocument(record, allocate);
  } catch (...) {
    return PluginResultFailed;
  }
}
int32_t LINTORAK_CALL SystemRoadEnd() { return SystemRoadSession().End(); }

// The road that an import session takes under this code page.
const char* RoadName(SourceDecoder::Roads roads) {
  SourceDecoder decoder(roads);
  decoder.Learn(platform::SystemAnsiConverter(), platform::AnsiCodePageInfo());
  switch (decoder.road()) {
    case SourceDecoder::Road::kSingleByte:
      return "bytes";
    case SourceDecoder::Road::kDoubleByteTables:
      return "tables";
    default:
      return "system";
  }
}

// The host's side of one document: its record, and the fresh text buffer of each document,
// freed once the document has been taken. The callback finds this object from the record's
// address, which is the object's own.
struct HostDocument {
  DocumentRecord record{};
  std::unique_ptr<char[]> text;
  int32_t text_bytes = 0;
  // Set in the memory run only.
  bool sample = false;
  int64_t callbacks = 0;
  uint64_t sampled_peak = 0;

  static int32_t LINTORAK_CALL Allocate(DocumentRecord* record, int32_t, int32_t byte_count) {
    auto* self = reinterpret_cast<HostDocument*>(record);
    self->text = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(byte_count));
    self->text_bytes = byte_count;
    record->TextBuffer = self->text.get();
    if (self->sample && (byte_count >= kSampleAtBytes || ++self->callbacks % kSampleEvery == 0)) {
      self->sampled_peak = std::max(self->sampled_peak, ResidentBytes());
    }
    return 0;
  }
};

struct ImportRun {
  int32_t begin_result = 0;
  int32_t end_result = 0;  // the ImportDocument result that ended the loop
  uint64_t documents = 0;
  std::string last_title;
  int32_t last_text_bytes = 0;
  double begin_seconds = 0;
  double documents_seconds = 0;
  double end_seconds = 0;
  uint64_t added_peak = 0;  // memory run only

  double Seconds() const { return begin_seconds + documents_seconds + end_seconds; }
};

// BeginImportSession, ImportDocument until it answers anything but PluginResultDone,
// EndImportSession. The memory run also takes the resident size around and inside the import.
ImportRun Import(const ImportExports& library, const std::string& path, bool memory_run) {
  ImportRun run;
  HostDocument host;
  host.sample = memory_run;
  uint64_t baseline = 0;
  if (memory_run) {
    ResetPeakResident();
    baseline = ResidentBytes();
  }
  const Clock::time_point begin = Clock::now();
  run.begin_result = library.begin_import_session(path.c_str(), 0, 0);
  const Clock::time_point begun = Clock::now();
  uint64_t begin_peak = 0;
  if (memory_run) {
    begin_peak = PeakResidentBytes();
    host.sampled_peak = ResidentBytes();
  }
  while ((run.end_result = library.import_document(&host.record, &HostDocument::Allocate)) ==
         PluginResultDone) {
    ++run.documents;
    if (memory_run) {
      run.last_title.assign(host.record.Title, strnlen(host.record.Title, kTitleCapacity + 1));
      run.last_text_bytes = host.text ? host.text_bytes : 0;
    }
    host.text.reset();
  }
  const Clock::time_point delivered = Clock::now();
  library.end_import_session();
  const Clock::time_point ended = Clock::now();
  run.begin_seconds = Seconds(begun - begin);
  run.documents_seconds = Seconds(delivered - begun);
  run.end_seconds = Seconds(ended - delivered);
  if (memory_run) {
    const uint64_t peak = std::max(begin_peak, host.sampled_peak);
    run.added_peak = peak > baseline ? peak - baseline : 0;
  }
  return run;
}

// The floor: the whole file read into a fresh buffer, then copied once into a second one.
double Floor(const std::string& path) {
  const Clock::time_point start = Clock::now();
  std::optional<FileBytes> bytes = ReadWholeFile(path);
  if (!bytes) return -1;
  auto copy = std::make_unique_for_overwrite<char[]>(bytes->size + 1);
  std::memcpy(copy.get(), bytes->data.get(), bytes->size);
  const Clock::time_point end = Clock::now();
  // Keeps the copy from being optimised away.
  volatile char sink = bytes->size > 0 ? copy[bytes->size - 1] : 0;
  static_cast<void>(sink);
  return Seconds(end - start);
}

std::optional<Expectation> ReadExpectation(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  Expectation expect;
  std::string key;
  while (in >> key) {
    if (key == "last_title") {
      in.get();
      std::getline(in, expect.last_title);
    } else {
      uint64_t value = 0;
      in >> value;
      if (key == "file_bytes") expect.file_bytes = value;
      if (key == "lines") expect.lines = value;
      if (key == "documents") expect.documents = value;
      if (key == "last_text_bytes") expect.last_text_bytes = value;
    }
  }
  return expect;
}

// "ok" when the import delivered what the generator says; the text's byte count is only known
// for a code page that maps every byte to itself.
std::string Check(const ImportRun& run, const std::optional<Expectation>& expect) {
  if (run.begin_result != PluginResultDone) return "begin=" + std::to_string(run.begin_result);
  if (run.end_result != PluginResultNone) return "stopped=" + std::to_string(run.end_result);
  if (!expect) return "unchecked";
  if (run.documents != expect->documents) return "documents=" + std::to_string(run.documents);
  if (run.last_title != expect->last_title) return "last-title";
  if (AnsiCodePage() == 1252 &&
      static_cast<uint64_t>(run.last_text_bytes) != expect->last_text_bytes) {
    return "last-text=" + std::to_string(run.last_text_bytes);
  }
  return "ok";
}

int Generate(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::optional<Shape> shape = ShapeFromName(argv[2]);
  const std::optional<uint64_t> size = ParseSize(argv[3]);
  const std::optional<uint64_t> seed = ParseSize(argv[4]);
  if (!shape || !size || !seed) return 2;
  const std::string path = argv[5];
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 1;
  const Expectation expect = GenerateHeadFile(*shape, *size, *seed, out);
  if (std::fclose(out) != 0) return 1;
  std::ofstream sidecar(path + ".expect");
  sidecar << "file_bytes " << expect.file_bytes << "\nlines " << expect.lines << "\ndocuments "
          << expect.documents << "\nlast_text_bytes " << expect.last_text_bytes << "\nlast_title "
          << expect.last_title << "\n";
  return sidecar ? 0 : 1;
}

void PrintHeader() {
  std::printf("%-14s %6s %-8s %4s %8s %8s %9s %9s %9s %9s %6s %6s %7s  %-9s %s\n", "shape", "MiB",
              "build", "cp", "MiB/s", "best", "begin-ms", "docs-ms", "import-ms", "floor-ms",
              "ratio", "mem-x", "budget", "check", "road");
}

int Measure(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string path = argv[2];
  const std::string shape = argv[3];
  int runs = 5;
  bool import_only = false;
  bool system_road = false;
  for (int i = 4; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--import-only") {
      import_only = true;
    } else if (arg == "--system-road") {
      system_road = true;
    } else {
      return 2;
    }
  }
  if (const std::string missing = MissingMemoryProbe(); !missing.empty()) {
    std::fprintf(stderr, "lintorak-bench: %s\n", missing.c_str());
    return 1;
  }
  std::string error;
  std::unique_ptr<host::PluginLibrary> loaded;
  ImportExports library{&SystemRoadBegin, &SystemRoadImportDocument, &SystemRoadEnd};
  if (!system_road) {
    loaded = host::PluginLibrary::Load(host::PluginLibrary::DefaultPath(), error);
    if (!loaded) {
      std::fprintf(stderr, "lintorak-bench: %s\n", error.c_str());
      return 1;
    }
    library = {loaded->begin_import_session, loaded->import_document, loaded->end_import_session};
  }
  const std::optional<Expectation> expect = ReadExpectation(path + ".expect");

  // The memory run comes first, before the floor's buffers have raised the process's peak.
  const ImportRun checked = Import(library, path, true);
  const std::string check = Check(checked, expect);

  std::vector<double> begin, documents, import, floor, ratio;
  for (int i = 0; i < runs && !import_only && check == "ok"; ++i) {
    floor.push_back(Floor(path));
    const ImportRun run = Import(library, path, false);
    begin.push_back(run.begin_seconds);
    documents.push_back(run.documents_seconds);
    import.push_back(run.Seconds());
    ratio.push_back(run.Seconds() / floor.back());
  }
  if (import.empty()) {  // the memory run's times stand alone
    begin.push_back(checked.begin_seconds);
    documents.push_back(checked.documents_seconds);
    import.push_back(checked.Seconds());
  }

  const uint64_t file_bytes = expect ? expect->file_bytes : 0;
  const double size = static_cast<double>(file_bytes);
  const double memory = size > 0 ? static_cast<double>(checked.added_peak) / size : 0;
  // The 8-bit roads hold the text in place, plus the line table; the tables and what learning
  // them took at the first session count on top, with a mebibyte.
  const std::string road = RoadName(system_road ? SourceDecoder::Roads::kSystemConversionsOnly
                                                : SourceDecoder::Roads::kFastest);
  double budget = 3.5;
  if (road != "system" && expect && size > 0) {
    budget = 1.25 + 8.0 * static_cast<double>(expect->lines) / size +
             (road == "tables" ? kMiB / size : 0);
  }
  char ratio_text[16] = "-";
  char floor_text[16] = "-";
  if (!ratio.empty()) {
    std::snprintf(ratio_text, sizeof ratio_text, "%.2f", Median(ratio));
    std::snprintf(floor_text, sizeof floor_text, "%.1f", Median(floor) * 1000);
  }
  // MiB/s of the median run, and of the fastest, which a busy machine disturbs least.
  const double fastest = *std::min_element(import.begin(), import.end());
  std::printf("%-14s %6.0f %-8s %4u %8.0f %8.0f %9.1f %9.1f %9.1f %9s %6s %6.2f %7.2f  %-9s %s\n",
              shape.c_str(), size / kMiB, BuildName(), AnsiCodePage(), size / kMiB / Median(import),
              size / kMiB / fastest, Median(begin) * 1000, Median(documents) * 1000,
              Median(import) * 1000, floor_text, ratio_text, memory, budget, check.c_str(),
              road.c_str());
  std::fflush(stdout);
  return check == "ok" ? 0 : 1;
}

int Run(int argc, char** argv) {
#if defined(__GLIBC__)
  // glibc raises its mmap threshold after each large free, so that a later block of the same
  // size would come from pages the process already holds, and 16 MiB runs would pay no page
  // faults where 256 MiB runs do. A fixed threshold gives every large block fresh pages, as
  // Windows' heap does.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  const std::string_view command = argc > 1 ? argv[1] : "";
  int status = 2;
  if (command == "generate") status = Generate(argc, argv);
  if (command == "measure") status = Measure(argc, argv);
  if (command == "header") {
    PrintHeader();
    status = 0;
  }
  if (status == 2) {
    std::fprintf(stderr,
                 "usage: lintorak-bench generate SHAPE SIZE SEED FILE\n"
                 "       lintorak-bench header\n"
                 "       lintorak-bench measure FILE SHAPE [--runs N] [--import-only] "
                 "[--system-road]\n");
  }
  return status;
}

}  // namespace
}  // namespace lintorak::bench

int main(int argc, char** argv) { return lintorak::bench::Run(argc, argv); }
