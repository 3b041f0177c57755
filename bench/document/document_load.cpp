// Opening and saving a generated document of 10,000 individuals (names,
// genders, birth and death dates, comments as notes, 3,334 families with a
// comment, one pedigree link per parent and child; places and marriage dates
// are set too but the individual and the family keep them only once places
// and unions are held by the model), beside what our XML parser alone takes
// for the same Data.xml. Loading the package (unpacking, parsing, making the
// objects, reading every property, resolving the links) should stay within
// 3x the parse; saving (writing the XML and packing it) within the load.
// Each benchmark reports its time per round; the ratios are printed at the
// end of the run, over the CPU times of the rounds (the machine is shared:
// the wall times carry the other processes' share).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "document/DocumentImporter.h"
#include "document/DocumentWriter.h"
#include "document/Global.h"
#include "document/PropertyIds.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/Family.h"
#include "objects/Individual.h"
#include "objects/PedigreeLink.h"

namespace {

constexpr int kIndividuals = 10000;

const char* const kPlaces[] = {"Lyon, Rh\xC3\xB4ne", "Bristol", "Gen\xC3\xA8ve", "Porto", "Krak\xC3\xB3w"};

void Set(CGlobal& doc, IRuntimeObject& object, int32_t id, const std::string& text) {
  doc.SetPropertyFromText(object, id, text.c_str());
}

std::string Key(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

std::unique_ptr<CGlobal> MakeDocument() {
  auto doc = std::make_unique<CGlobal>();
  std::vector<CIndividual*> people(kIndividuals);
  for (int i = 0; i < kIndividuals; ++i) {
    auto* person = new CIndividual;
    person->SetIdText(Key('I', i + 1).c_str());
    doc->AddToLists(person);
    Set(*doc, *person, Props::Individual::kNameFirst, "Jean-" + std::to_string(i));
    Set(*doc, *person, Props::Individual::kNameLast, i % 3 ? "Dupont" : "Martin & Fils");
    Set(*doc, *person, Props::Individual::kGender, i % 2 ? "1" : "2");
    Set(*doc, *person, Props::Individual::kBirthDate,
        std::to_string(1 + i % 28) + " MAR " + std::to_string(1700 + i % 250));
    Set(*doc, *person, Props::Individual::kBirthPlace, kPlaces[i % 5]);
    if (i % 4 == 0) {
      Set(*doc, *person, Props::Individual::kDeathDate, std::to_string(1760 + i % 250));
      Set(*doc, *person, Props::Individual::kDeathPlace, kPlaces[(i + 2) % 5]);
    }
    Set(*doc, *person, Props::Individual::kComment,
        "Moved to the city in " + std::to_string(1720 + i % 250) + ".\r\nWorked  as a weaver.");
    people[i] = person;
  }
  // Families of a father, a mother and a child each, the child the parent of
  // a later family: the links reach across the whole file.
  for (int f = 0; f * 3 + 2 < kIndividuals + 2 && f * 3 < kIndividuals; ++f) {
    auto* family = new CFamily;
    family->SetIdText(Key('F', f + 1).c_str());
    doc->AddToLists(family);
    Set(*doc, *family, Props::Family::kMarriageDate, std::to_string(1750 + f % 200));
    Set(*doc, *family, Props::Family::kComment, "Married in the parish church.");
    for (int k = 0; k < 3 && f * 3 + k < kIndividuals; ++k) {
      auto* link = new CPedigreeLink;
      link->SetEnds(people[(f * 3 + k * 7) % kIndividuals], family, k < 2 ? kLinkTypeParent : kLinkTypeBiological);
      doc->AddToLists(link);
    }
  }
  return doc;
}

struct Fixture {
  TextBuffer xml;
  TextBuffer package;
  Fixture() {
    InstallGlobalServices();
    InstallDocumentWriter();
    auto doc = MakeDocument();
    WriteDocument(*doc, xml, 0);
    MakeDocumentPackage(package, xml);
    auto check = LoadDocumentText(package.CStr(), static_cast<size_t>(package.GetLength()), nullptr);
    if (!check) std::fprintf(stderr, "the generated package does not load\n");
    std::fprintf(stderr, "Data.xml %d bytes, package %d bytes\n", xml.GetLength(), package.GetLength());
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

void BM_SavePackage(benchmark::State& state) {
  Fixture& fixture = TheFixture();
  auto doc = LoadDocumentText(fixture.package.CStr(), static_cast<size_t>(fixture.package.GetLength()), nullptr);
  for (auto _ : state) {
    TextBuffer xml;
    TextBuffer package;
    WriteDocument(*doc, xml, 0);
    MakeDocumentPackage(package, xml);
    benchmark::DoNotOptimize(package.GetLength());
  }
}
BENCHMARK(BM_SavePackage)->Unit(benchmark::kMillisecond);

// Collects the mean time per round of each benchmark and prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double perRound = run.GetAdjustedCPUTime();
      const std::string name = run.benchmark_name();
      if (name.find("ParseDataXml") != std::string::npos) m_parse = perRound;
      if (name.find("LoadPackage") != std::string::npos) m_load = perRound;
      if (name.find("SavePackage") != std::string::npos) m_save = perRound;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (m_parse > 0 && m_load > 0)
      std::printf("load / parse = %.2f (target at most 3)\n", m_load / m_parse);
    if (m_load > 0 && m_save > 0) std::printf("save / load = %.2f (target at most 1)\n", m_save / m_load);
  }

 private:
  double m_parse = 0, m_load = 0, m_save = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
