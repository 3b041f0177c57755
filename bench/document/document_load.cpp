// Opening and saving a generated document of 10,000 individuals (names,
// genders, birth and death dates and places, comments as notes, 3,334
// families with a marriage date and a comment, one pedigree link per parent
// and child), beside what our XML parser alone takes
// for the same Data.xml. Loading the package (unpacking, parsing, making the
// objects, reading every property, resolving the links) should stay within
// 3x the parse; saving (writing the XML and packing it, as a save does: the
// text deflated into the package piece by piece while it is written) within
// the load.
// The memory the loaded tree holds (the heap in use after the load, less
// before it; the importer is gone by then) is counted per individual: at
// most 2 KB.
// The same tree as a GEDCOM 5.5.1 file (UTF-8, notes as records and
// inline with CONT and CONC lines, sources cited with pages) is imported
// in full, beside what our GEDCOM line reader alone takes to make its
// element tree from the file: at most 3x. The same file in a Windows code
// page shows what converting its text adds.
// Each benchmark reports its time per round; the ratios are printed at the
// end of the run, over the time each benchmark reports: the CPU time of
// the rounds for work done on the calling thread alone (the machine is
// shared: wall times carry the other processes' share), the wall time for
// the save and the packing (marked /real_time), whose large entries are
// deflated in blocks on worker threads, so that their CPU time would leave
// the workers' share out. BM_PackDataXmlOneThread packs on the calling
// thread alone, for comparison; the size of Data.xml deflated in blocks
// and in one piece (as small entries are) is printed beside the ratios.
// The same load against parse for the largest of the shared real trees
// (2,145 people), imported from its GEDCOM file and saved as a package:
// a document as users have them, at most 5x its parse like the generated one.
// Before measuring, the fixture checks that the loaded package saves to the
// bytes it was made from. ZQ_BENCH_DUMP=<folder> keeps the generated
// Data.xml and GEDCOM file there, with what their loads logged.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Goal.h"
#include "bench/support/PackageSink.h"
#include "bench/support/SharedTrees.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/MessageLog.h"
#include "foundation/storage/Compression.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "tests/support/GeneratedDocuments.h"

#ifndef ZQ_SOURCE_DIR
#define ZQ_SOURCE_DIR "."
#endif

namespace {

constexpr int kIndividuals = 10000;

// The tree and its GEDCOM file are the generator the tests share.
std::unique_ptr<CGlobal> MakeDocument() { return testsupport::MakeGeneratedDocument(kIndividuals); }
std::string MakeGedcom() { return testsupport::MakeGeneratedGedcom(kIndividuals); }

// The heap in use, in bytes.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct Fixture {
  TextBuffer xml;
  TextBuffer package;
  std::string gedcom;
  Fixture() {
    InstallDocumentModel();
    auto doc = MakeDocument();
    WriteDocument(*doc, xml, 0);
    MakeDocumentPackage(package, xml);
    auto check = LoadDocumentText(package.CStr(), static_cast<size_t>(package.GetLength()), nullptr);
    if (!check) {
      std::fprintf(stderr, "the generated package does not load\n");
    } else {
      // What is saved again is what was loaded.
      TextBuffer again;
      WriteDocument(*check, again, 0);
      if (again.GetLength() != xml.GetLength() ||
          std::memcmp(again.CStr(), xml.CStr(), static_cast<size_t>(xml.GetLength())) != 0)
        std::fprintf(stderr, "the loaded package saves to other bytes than it was loaded from\n");
    }
    gedcom = MakeGedcom();
    auto imported = LoadDocumentText(gedcom.data(), gedcom.size(), nullptr);
    if (!imported) {
      std::fprintf(stderr, "the generated GEDCOM file does not import\n");
    } else {
      PtrArray people, families, links;
      imported->GetObjectsOfType(people, kTypeIndividual);
      imported->GetObjectsOfType(families, kTypeFamily);
      imported->GetObjectsOfType(links, kTypePedigreeLink);
      std::fprintf(stderr, "GEDCOM import: %d individuals, %d families, %d pedigree links\n", people.GetCount(),
                   families.GetCount(), links.GetCount());
    }
    std::fprintf(stderr, "Data.xml %d bytes, package %d bytes, GEDCOM %zu bytes\n", xml.GetLength(),
                 package.GetLength(), gedcom.size());
    // ZQ_BENCH_DUMP=<folder> keeps the generated files for a look.
    if (const char* dump = std::getenv("ZQ_BENCH_DUMP")) {
      const std::string directory = dump;
      if (FILE* file = std::fopen((directory + "/Data.xml").c_str(), "wb")) {
        std::fwrite(xml.CStr(), 1, static_cast<size_t>(xml.GetLength()), file);
        std::fclose(file);
      }
      if (FILE* file = std::fopen((directory + "/tree.ged").c_str(), "wb")) {
        std::fwrite(gedcom.data(), 1, gedcom.size(), file);
        std::fclose(file);
      }
      // What the two loads logged, in words.
      InstallLocalisation();
      const std::pair<const char*, const TextBuffer*> sources[] = {{"/package.log", &package}, {"/gedcom.log", nullptr}};
      for (const auto& [name, source] : sources) {
        LogControl log;
        if (source) LoadDocumentText(source->CStr(), static_cast<size_t>(source->GetLength()), &log);
        else LoadDocumentText(gedcom.data(), gedcom.size(), &log);
        std::u16string all;
        for (const LogRun& run : log.Runs()) all += run.text;
        const std::string text = U16ToUtf8(all);
        if (FILE* file = std::fopen((directory + name).c_str(), "wb")) {
          std::fwrite(text.data(), 1, text.size(), file);
          std::fclose(file);
        }
      }
    }
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_ParseDataXml(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    XmlDocument document;
    benchmark::DoNotOptimize(document.ParseBytes(fixture.xml.CStr(), fixture.xml.GetLength()));
  }
}
BENCHMARK(BM_ParseDataXml)->Unit(benchmark::kMillisecond);

void BM_LoadPackage(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    auto doc = LoadDocumentText(fixture.package.CStr(), static_cast<size_t>(fixture.package.GetLength()), nullptr);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();  // deleting the tree is closing it, not loading it
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadPackage)->Unit(benchmark::kMillisecond);

// The 2,145-person tree as its package and that package's Data.xml; no
// package when the tree could not be read.
struct RealTree {
  std::string path = benchsupport::SharedGedcomFolder(ZQ_SOURCE_DIR) + "/US+Presidents+Trees+I.ged";
  TextBuffer xml;
  TextBuffer package;
  RealTree() {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    InstallDocumentModel();
    auto imported = text.empty() ? nullptr : LoadDocumentText(text.data(), text.size(), nullptr);
    if (!imported) return;
    WriteDocument(*imported, xml, 0);
    MakeDocumentPackage(package, xml);
    auto loaded = LoadDocumentText(package.CStr(), static_cast<size_t>(package.GetLength()), nullptr);
    if (!loaded) {
      package.Clear();
      return;
    }
    PtrArray people;
    loaded->GetObjectsOfType(people, kTypeIndividual);
    std::fprintf(stderr, "shared tree: %d individuals, Data.xml %d bytes, package %d bytes\n", people.GetCount(),
                 xml.GetLength(), package.GetLength());
  }
};

RealTree& TheRealTree() {
  static RealTree tree;
  return tree;
}

void BM_ParseSharedTreeXml(benchmark::State& state) {
  RealTree& tree = TheRealTree();
  if (tree.package.GetLength() == 0) {
    state.SkipWithError(("no package of " + tree.path).c_str());
    return;
  }
  for (auto _ : state) {
    XmlDocument document;
    benchmark::DoNotOptimize(document.ParseBytes(tree.xml.CStr(), tree.xml.GetLength()));
  }
}
BENCHMARK(BM_ParseSharedTreeXml)->Unit(benchmark::kMillisecond);

void BM_LoadSharedTreePackage(benchmark::State& state) {
  RealTree& tree = TheRealTree();
  if (tree.package.GetLength() == 0) {
    state.SkipWithError(("no package of " + tree.path).c_str());
    return;
  }
  for (auto _ : state) {
    auto doc = LoadDocumentText(tree.package.CStr(), static_cast<size_t>(tree.package.GetLength()), nullptr);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSharedTreePackage)->Unit(benchmark::kMillisecond);

void BM_SavePackage(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  auto doc = LoadDocumentText(fixture.package.CStr(), static_cast<size_t>(fixture.package.GetLength()), nullptr);
  for (auto _ : state) {
    // As a save does it: the text deflated into the package piece by piece
    // while it is written.
    TextBuffer package;
    benchsupport::PackageSink sink(package);
    WriteDocumentTo(*doc, sink, 0);
    benchmark::DoNotOptimize(package.GetLength());
  }
}
BENCHMARK(BM_SavePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of a save, apart: the XML text, then its package.
void BM_WriteDataXml(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  auto doc = LoadDocumentText(fixture.package.CStr(), static_cast<size_t>(fixture.package.GetLength()), nullptr);
  // The writer asks each object only what it may hold: the text must be the
  // one asking every property gives.
  TextBuffer quick, asked;
  WriteDocument(*doc, quick, kWriteNoHeader);
  WriteDocument(*doc, asked, kWriteNoHeader | kWriteAskEveryProperty);
  if (quick.GetLength() != asked.GetLength() ||
      std::memcmp(quick.CStr(), asked.CStr(), static_cast<size_t>(quick.GetLength())) != 0) {
    state.SkipWithError("the writer's text differs from the one asking every property");
    return;
  }
  for (auto _ : state) {
    TextBuffer xml;
    WriteDocument(*doc, xml, 0);
    benchmark::DoNotOptimize(xml.GetLength());
  }
}
BENCHMARK(BM_WriteDataXml)->Unit(benchmark::kMillisecond);

void BM_PackDataXml(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    TextBuffer package;
    MakeDocumentPackage(package, fixture.xml);
    benchmark::DoNotOptimize(package.GetLength());
  }
}
BENCHMARK(BM_PackDataXml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackDataXmlOneThread(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    TextBuffer package;
    MakeDocumentPackage(package, fixture.xml, DeflateWorkers::kCallerOnly);
    benchmark::DoNotOptimize(package.GetLength());
  }
}
BENCHMARK(BM_PackDataXmlOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The deflated size of Data.xml as a share of its size: in blocks (what a
// save writes) and in one piece (what small entries get).
struct DeflatedShares {
  double blocks = 0, onePiece = 0;
};
DeflatedShares MeasureDeflatedShares() {
  const TextBuffer& xml = TheFixture().xml;
  const auto size = static_cast<size_t>(xml.GetLength());
  std::vector<char> room(DeflateRawBound(size));
  DeflatedShares shares;
  size_t blocks = room.size();
  uint32_t crc = 0;
  if (DeflateRawWithCrc(xml.CStr(), size, room.data(), &blocks, &crc)) shares.blocks = double(blocks) / double(size);
  size_t onePiece = room.size();
  if (DeflateRawBuffer(xml.CStr(), size, room.data(), &onePiece)) shares.onePiece = double(onePiece) / double(size);
  return shares;
}

void BM_LoadedMemory(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  double perIndividual = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = HeapInUse();
    auto doc = LoadDocumentText(fixture.package.CStr(), static_cast<size_t>(fixture.package.GetLength()), nullptr);
    const size_t after = HeapInUse();
    benchmark::DoNotOptimize(doc.get());
    perIndividual = (static_cast<double>(after) - static_cast<double>(before)) / kIndividuals;
  }
  state.counters["bytes_per_individual"] = perIndividual;
}
BENCHMARK(BM_LoadedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadGedcomLines(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    TextBuffer text;
    text.Assign(fixture.gedcom.data(), static_cast<int32_t>(fixture.gedcom.size()));
    XmlDocument document;
    document.TakeText(text);
    benchmark::DoNotOptimize(document.ReadGedcom(nullptr, 0));
  }
}
BENCHMARK(BM_ReadGedcomLines)->Unit(benchmark::kMillisecond);

void BM_ImportGedcom(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  for (auto _ : state) {
    auto doc = LoadDocumentText(fixture.gedcom.data(), fixture.gedcom.size(), nullptr);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportGedcom)->Unit(benchmark::kMillisecond);

// The same file in the Windows code page 1252 ("1 CHAR ANSI"), as older
// programs write it: the import converts the whole text first. Every
// character of the tree is in that code page.
std::string AnsiOf(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  const size_t charset = out.find("1 CHAR UTF-8");
  if (charset != std::string::npos) out.replace(charset, 12, "1 CHAR ANSI");
  return out;
}

void BM_ImportAnsiGedcom(benchmark::State& state) {
  static const std::string ansi = AnsiOf(TheFixture().gedcom);
  for (auto _ : state) {
    auto doc = LoadDocumentText(ansi.data(), ansi.size(), nullptr);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportAnsiGedcom)->Unit(benchmark::kMillisecond);

// Collects the mean time per round of each benchmark and prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      const double perRound =
          name.find("/real_time") != std::string::npos ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      if (name.find("ParseDataXml") != std::string::npos) m_parse = perRound;
      if (name.find("LoadPackage") != std::string::npos) m_load = perRound;
      if (name.find("ParseSharedTreeXml") != std::string::npos) m_realParse = perRound;
      if (name.find("LoadSharedTreePackage") != std::string::npos) m_realLoad = perRound;
      if (name.find("SavePackage") != std::string::npos) m_save = perRound;
      if (name.find("PackDataXml/") != std::string::npos) m_pack = perRound;
      if (name.find("PackDataXmlOneThread") != std::string::npos) m_packOneThread = perRound;
      if (name.find("ReadGedcomLines") != std::string::npos) m_lines = perRound;
      if (name.find("ImportGedcom") != std::string::npos) m_import = perRound;
      if (name.find("LoadedMemory") != std::string::npos) {
        auto found = run.counters.find("bytes_per_individual");
        if (found != run.counters.end()) m_bytesPerIndividual = found->second.value;
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_parse > 0 && m_load > 0)
      benchsupport::AtMost("document load / parsing its Data.xml, 10,000 generated", m_load / m_parse, 5);
    if (m_realParse > 0 && m_realLoad > 0)
      benchsupport::AtMost("document load / parsing its Data.xml, 2,145-person shared tree", m_realLoad / m_realParse, 5);
    if (m_load > 0 && m_save > 0) benchsupport::AtMost("document save / load", m_save / m_load, 1);
    if (m_pack > 0 || m_packOneThread > 0) {
      const DeflatedShares shares = MeasureDeflatedShares();
      std::printf("packing: %.1f ms on the workers, %.1f ms on one thread; Data.xml deflated to %.2f%% in blocks, "
                  "%.2f%% in one piece\n",
                  m_pack, m_packOneThread, shares.blocks * 100, shares.onePiece * 100);
    }
    if (m_bytesPerIndividual > 0)
      benchsupport::AtMost("memory per individual", m_bytesPerIndividual, 2048, " bytes");
    if (m_lines > 0 && m_import > 0)
      benchsupport::AtMost("GEDCOM import / line reader", m_import / m_lines, 3);
  }

 private:
  double m_parse = 0, m_load = 0, m_save = 0, m_lines = 0, m_import = 0, m_bytesPerIndividual = 0;
  double m_pack = 0, m_packOneThread = 0;
  double m_realParse = 0, m_realLoad = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
