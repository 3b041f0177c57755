// Writes the sample documents the program ships into a folder:
//   Elmwood.zql         a family over four generations with a remarriage,
//                       emotional relationships, conditions and a legend
//                       of the page;
//   SampleZarqgram.zql  the legends of every kind of symbol on pages of
//                       their own, with labels, a secret, the special
//                       symbols and a social entity;
//   Tutorials.zql       pages of labels that walk through the tools.
// Built over the model and the generated tree the tests share; the same
// bytes on every run.
//
// Usage: zq_make_samples <folder>   (exit 1 with a message on failure)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectLists.h"
#include "document/files/DocumentWriter.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/Dictionary.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Legends.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/LargeTree.h"

namespace {

// The page new objects go to.
class PageView final : public IDocumentView {
 public:
  explicit PageView(int32_t page) : m_page(page) {}
  int32_t GetCurrentPage() override { return m_page; }
  uint32_t GetViewFlags() override { return 0; }

 private:
  int32_t m_page;
};

IDrawDevice& Measure() {
  static std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(16, 16);
  return *device;
}

void Legend(CGlobal& doc, IDocumentView* view, int32_t page, int32_t command, POINT centre) {
  LegendRequest request;
  request.data = &doc;
  request.view = view;
  request.page = page;
  request.centre = centre;
  request.measure = &Measure();
  PtrArray added;
  AddLegend(request, command, added);
}

CLabel* Note(CGlobal& doc, IDocumentView* view, int32_t x, int32_t y, int32_t w, int32_t h, const char* text) {
  auto* label = new CLabel;
  MakeTextLabel(*label, true);
  TextBuffer packed;
  AppendPackedUtf8(packed, text);
  label->SetText(GetPacked(packed));
  label->SetRectXYWH(x, y, w, h);
  doc.AddObject(label, view);
  return label;
}

std::vector<CIndividual*> People(CGlobal& doc) {
  std::vector<CIndividual*> out;
  for (void* item : doc.DrawnObjects())
    if (static_cast<CDrawObject*>(item)->GetTypeCode() == kTypeIndividual) out.push_back(static_cast<CIndividual*>(item));
  return out;
}

std::unique_ptr<CGlobal> MakeElmwood() {
  // The generated tree, with a second marriage of the third person (a son
  // of the first couple) and its child, arranged by the import.
  std::string gedcom = testsupport::LargeTreeGedcom(40);
  const size_t end = gedcom.rfind("0 TRLR");
  if (end == std::string::npos) return nullptr;
  gedcom.insert(end,
                "0 @I901@ INDI\n1 NAME Clara /Elmwood/\n1 SEX F\n1 FAMS @F901@\n"
                "0 @I902@ INDI\n1 NAME Rose /Elmwood/\n1 SEX F\n1 FAMC @F901@\n"
                "0 @F901@ FAM\n1 HUSB @I3@\n1 WIFE @I901@\n1 MARR\n2 DATE 1580\n1 CHIL @I902@\n");
  std::unique_ptr<CGlobal> doc = LoadDocumentText(gedcom.data(), gedcom.size(), nullptr);
  if (!doc) return nullptr;
  const std::vector<CIndividual*> people = People(*doc);
  if (people.size() < 14) return nullptr;
  int32_t right = 0, top = 0;
  for (CIndividual* person : people) right = std::max(right, person->GetX()), top = std::min(top, person->GetY());
  // Relationships between brothers and sisters, and conditions, which the
  // legend then lists.
  doc->History().BeginTransaction(u"Elmwood", 0);
  const int32_t codes[] = {9, 13, 17, 28, 33};
  for (size_t i = 0; i < std::size(codes); ++i)
    CreateEmotionalRelationship(*doc, nullptr, people[2 + 2 * i], people[3 + 2 * i], codes[i]);
  const int32_t conditions[] = {790, 774, 773, 776, 792, 769};
  for (size_t i = 0; i < std::size(conditions); ++i) ApplyCondition(*people[4 + i], conditions[i]);
  doc->History().EndTransaction(nullptr);
  Legend(*doc, nullptr, people[0]->GetPageIndex(), 501, POINT{right + 600, top + 300});
  return doc;
}

std::unique_ptr<CGlobal> MakeSampleZarqgram() {
  auto doc = std::make_unique<CGlobal>();
  const struct {
    const char* name;
    int32_t commands[2];
  } pages[] = {{"Symbols", {503, 505}}, {"Emotional Relationships", {504, 0}}, {"Conditions", {506, 507}}};
  int32_t position = 0;
  for (const auto& page : pages) {
    CZarqMap* map = position == 0 ? doc->Pages().GetDefaultPage() : doc->AddPage(position, Utf8ToU16(page.name));
    if (!map) return nullptr;
    PageView view(doc->Pages().GetIndexOf(map));
    Legend(*doc, &view, view.GetCurrentPage(), page.commands[0], POINT{0, 0});
    if (page.commands[1]) Legend(*doc, &view, view.GetCurrentPage(), page.commands[1], POINT{0, 400});
    ++position;
  }
  // The objects of their own kinds on the first page.
  PageView first(doc->Pages().GetIndexOf(doc->Pages().GetDefaultPage()));
  Note(*doc, &first, -450, -300, 260, 60, "Every symbol of a Zarqgram, and the family relationships below.");
  auto* secret = new CSecret;
  secret->MoveBy(-400 - secret->GetX(), 800 - secret->GetY());
  doc->AddObject(secret, &first);
  for (int32_t code : {kSymbolImmigration, kSymbolMultipleCultures}) {
    auto* symbol = new CSpecialSymbol(code);
    symbol->MoveBy(-300 + 100 * code - symbol->GetX(), 800 - symbol->GetY());
    doc->AddObject(symbol, &first);
  }
  auto* entity = new CSocialEntity;
  entity->InitAsNew();
  entity->SetRectXYWH(0, 760, 160, 90);
  doc->AddObject(entity, &first);
  return doc;
}

std::unique_ptr<CGlobal> MakeTutorials() {
  auto doc = std::make_unique<CGlobal>();
  const struct {
    const char* page;
    std::vector<const char*> steps;
  } lessons[] = {
      {"Getting Started",
       {"Welcome to Zarquel. Each tab below is one ZarqMap: a page of a family diagram.",
        "Insert > New Male, New Female: a new individual follows the mouse until you click.",
        "Select an individual and choose New Son, New Daughter or New Parents to grow the family.",
        "Drag symbols to move them; Edit > Undo takes back any step."}},
      {"Relationships",
       {"Select two individuals and pick an emotional relationship on its toolbar.",
        "A family's context menu changes its relation: marriage, separation, divorce...",
        "Insert > New Legend > Emotional Relationships shows every line and what it means."}},
      {"Conditions",
       {"Select individuals, then Insert > Conditions: the symbol shows the condition.",
        "A checked condition is on every selected individual; choose it again to take it off.",
        "Insert > New Legend > Medical Conditions explains the colours."}},
      {"Finding Documents",
       {"File > Find Files (Ctrl+Shift+F) lists the Zarquel documents on your disks, newest first.",
        "Double-click a row to open it. Stop ends the search and keeps what it found."}},
  };
  int32_t position = 0;
  for (const auto& lesson : lessons) {
    CZarqMap* map = position == 0 ? doc->Pages().GetDefaultPage() : doc->AddPage(position, Utf8ToU16(lesson.page));
    if (!map) return nullptr;
    PageView view(doc->Pages().GetIndexOf(map));
    int32_t y = 0;
    Note(*doc, &view, 0, y, 520, 50, lesson.page);
    for (const char* step : lesson.steps) Note(*doc, &view, 20, y += 80, 480, 60, step);
    ++position;
  }
  return doc;
}

// The import gives records fresh random identities (zqIDs), which the
// references write: the samples' records get fixed ones, so that every run
// writes the same text.
void FixIdentities(CGlobal& doc) {
  uint32_t n = 0;
  for (void* item : doc.OtherObjects()) {
    auto* object = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    const char* zqId = object ? object->GetZqId() : nullptr;
    if (!zqId || !*zqId) continue;
    char fixed[40];
    std::snprintf(fixed, sizeof fixed, "5A51534D%024X", ++n);
    TextBuffer packed;
    AppendPackedUtf8(packed, fixed);
    SetItem(object->GetTextList(), 1, GetPacked(packed));
  }
}

// The day the samples were made is no part of them: a fixed date.
void FixDate(TextBuffer& xml) {
  std::string text(xml.CStr(), static_cast<size_t>(xml.GetLength()));
  const size_t open = text.find("<Date>"), close = text.find("</Date>");
  if (open == std::string::npos || close == std::string::npos || close < open) return;
  text.replace(open + 6, close - open - 6, "1 Jan 2016");
  xml.Clear();
  xml.Append(text.data(), static_cast<int32_t>(text.size()));
}

bool Write(CGlobal& doc, const std::filesystem::path& file) {
  FixIdentities(doc);
  PtrArray all;
  doc.GetAllObjects(all);
  AssignMissingIds(all);
  TextBuffer xml, package;
  if (WriteDocument(doc, xml, 0) != kWriteOk) return false;
  FixDate(xml);
  if (!MakeDocumentPackage(package, xml)) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(package.CStr(), package.GetLength());
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  InstallLocalisation();
  InstallDocumentModel();
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const struct {
    const char* name;
    std::unique_ptr<CGlobal> (*make)();
  } samples[] = {{"Elmwood.zql", MakeElmwood}, {"SampleZarqgram.zql", MakeSampleZarqgram}, {"Tutorials.zql", MakeTutorials}};
  for (const auto& sample : samples) {
    std::unique_ptr<CGlobal> doc = sample.make();
    if (!doc || !Write(*doc, folder / sample.name)) {
      std::fprintf(stderr, "%s: could not write %s\n", argv[0], (folder / sample.name).c_str());
      return 1;
    }
  }
  return 0;
}
