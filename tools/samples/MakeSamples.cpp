// Writes the sample documents the program ships into a folder:
//   Elmwood.zql         a family over four generations with a remarriage,
//                       emotional relationships, conditions and a legend
//                       of the page;
//   SampleZarqgram.zql  the legends of every kind of symbol on pages of
//                       their own, with labels, a secret, the special
//                       symbols and a social entity;
//   Tutorials.zql       pages of labels that walk through the tools.
// Built over the model (the family is a GEDCOM text of our own); the same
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
#include "document/files/DocumentImporter.h"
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

namespace {

// The page new objects go to.
class PageView final : public IDocumentView {
 public:
  // The page is fixed at construction and there is no way to change it, so code that fills several
  // pages makes a new view for each.
  explicit PageView(int32_t page) : m_page(page) {}
  int32_t GetCurrentPage() override { return m_page; }
  uint32_t GetViewFlags() override { return 0; }

 private:
  int32_t m_page;
};

// The device is created on the first call and kept until the program ends, so every legend of
// every sample is measured against the same one.
IDrawDevice& Measure() {
  static std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(16, 16);
  return *device;
}

// Passes a legend command on to AddLegend with the shared measuring device filled in. The page is
// given separately from the view because the view may be null, as it is in MakeElmwood. The list
// of added objects is needed for the call but dropped afterwards.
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

// Makes a text label from UTF-8 text, which is packed before the label gets it, and adds it to the
// page the view answers with. The label is not deleted here: after AddObject it is left to the
// document, and the returned pointer only allows further changes.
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

// Picks the individuals out of the drawn objects, keeping their order, because MakeElmwood
// addresses people by position. The pointers are borrowed from the document and must not be used
// after it is gone.
std::vector<CIndividual*> People(CGlobal& doc) {
  std::vector<CIndividual*> out;
  for (void* item : doc.DrawnObjects())
    if (static_cast<CDrawObject*>(item)->GetTypeCode() == kTypeIndividual) out.push_back(static_cast<CIndividual*>(item));
  return out;
}

// The Elmwoods of Bristol over four generations: Thomas's second marriage
// after Margaret's death, a son lost in the war, cousins on both sides. Every
// date and place agrees with the others, so the sample opens without problems.
constexpr char kElmwoodGedcom[] = R"(0 HEAD
1 SOUR ZARQUEL
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Thomas /Elmwood/
1 SEX M
1 BIRT
2 DATE 12 MAR 1878
2 PLAC Bristol, England
1 DEAT
2 DATE 4 NOV 1951
2 PLAC Bristol, England
1 FAMS @F1@
1 FAMS @F2@
0 @I2@ INDI
1 NAME Margaret /Hale/
1 SEX F
1 BIRT
2 DATE 3 JUN 1880
2 PLAC Bath, England
1 DEAT
2 DATE 21 JAN 1915
2 PLAC Bristol, England
1 FAMS @F1@
0 @I3@ INDI
1 NAME Alice /Turner/
1 SEX F
1 BIRT
2 DATE 17 SEP 1889
2 PLAC Bristol, England
1 DEAT
2 DATE 8 FEB 1967
2 PLAC Clifton, England
1 FAMS @F2@
0 @I4@ INDI
1 NAME Henry /Elmwood/
1 SEX M
1 BIRT
2 DATE 9 APR 1903
2 PLAC Bristol, England
1 DEAT
2 DATE 30 AUG 1978
2 PLAC Bristol, England
1 FAMS @F3@
1 FAMC @F1@
0 @I5@ INDI
1 NAME Edith /Elmwood/
1 SEX F
1 BIRT
2 DATE 22 DEC 1906
2 PLAC Bristol, England
1 DEAT
2 DATE 14 MAY 1990
2 PLAC Bath, England
1 FAMS @F4@
1 FAMC @F1@
0 @I6@ INDI
1 NAME Walter /Elmwood/
1 SEX M
1 BIRT
2 DATE 5 JUL 1910
2 PLAC Bristol, England
1 DEAT
2 DATE 6 JUN 1944
2 PLAC Normandy, France
1 FAMC @F1@
0 @I7@ INDI
1 NAME Rose /Elmwood/
1 SEX F
1 BIRT
2 DATE 11 OCT 1921
2 PLAC Clifton, England
1 DEAT
2 DATE 2 MAR 2004
2 PLAC Clifton, England
1 FAMS @F5@
1 FAMC @F2@
0 @I8@ INDI
1 NAME Clara /Finch/
1 SEX F
1 BIRT
2 DATE 28 FEB 1905
2 PLAC Gloucester, England
1 DEAT
2 DATE 19 NOV 1985
2 PLAC Bristol, England
1 FAMS @F3@
0 @I9@ INDI
1 NAME Arthur /Bell/
1 SEX M
1 BIRT
2 DATE 14 JAN 1901
2 PLAC Bath, England
1 DEAT
2 DATE 3 SEP 1970
2 PLAC Bath, England
1 FAMS @F4@
0 @I10@ INDI
1 NAME Peter /Bell/
1 SEX M
1 BIRT
2 DATE 7 AUG 1931
2 PLAC Bath, England
1 DEAT
2 DATE 12 APR 2015
2 PLAC Bath, England
1 FAMC @F4@
0 @I11@ INDI
1 NAME Samuel /Greene/
1 SEX M
1 BIRT
2 DATE 25 MAY 1918
2 PLAC Wells, England
1 DEAT
2 DATE 16 JUL 1999
2 PLAC Clifton, England
1 FAMS @F5@
0 @I12@ INDI
1 NAME Ruth /Greene/
1 SEX F
1 BIRT
2 DATE 2 FEB 1947
2 PLAC Clifton, England
1 FAMC @F5@
0 @I13@ INDI
1 NAME George /Elmwood/
1 SEX M
1 BIRT
2 DATE 19 MAR 1930
2 PLAC Bristol, England
1 DEAT
2 DATE 8 DEC 2011
2 PLAC Bristol, England
1 FAMS @F6@
1 FAMC @F3@
0 @I14@ INDI
1 NAME Joan /Elmwood/
1 SEX F
1 BIRT
2 DATE 30 JUN 1933
2 PLAC Bristol, England
1 FAMS @F7@
1 FAMC @F3@
0 @I15@ INDI
1 NAME Helen /Ward/
1 SEX F
1 BIRT
2 DATE 12 NOV 1932
2 PLAC Exeter, England
1 DEAT
2 DATE 27 JAN 2020
2 PLAC Bristol, England
1 FAMS @F6@
0 @I16@ INDI
1 NAME Frank /Miller/
1 SEX M
1 BIRT
2 DATE 4 APR 1929
2 PLAC Cardiff, Wales
1 DEAT
2 DATE 9 OCT 2001
2 PLAC Cardiff, Wales
1 FAMS @F7@
0 @I17@ INDI
1 NAME Anna /Miller/
1 SEX F
1 BIRT
2 DATE 21 AUG 1956
2 PLAC Cardiff, Wales
1 FAMC @F7@
0 @I18@ INDI
1 NAME David /Elmwood/
1 SEX M
1 BIRT
2 DATE 15 MAY 1957
2 PLAC Bristol, England
1 FAMC @F6@
0 @I19@ INDI
1 NAME Susan /Elmwood/
1 SEX F
1 BIRT
2 DATE 3 SEP 1960
2 PLAC Bristol, England
1 FAMC @F6@
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 MARR
2 DATE 14 JUN 1902
2 PLAC Bristol, England
1 CHIL @I4@
1 CHIL @I5@
1 CHIL @I6@
0 @F2@ FAM
1 HUSB @I1@
1 WIFE @I3@
1 MARR
2 DATE 2 AUG 1919
2 PLAC Clifton, England
1 CHIL @I7@
0 @F3@ FAM
1 HUSB @I4@
1 WIFE @I8@
1 MARR
2 DATE 5 MAY 1928
2 PLAC Bristol, England
1 CHIL @I13@
1 CHIL @I14@
0 @F4@ FAM
1 HUSB @I9@
1 WIFE @I5@
1 MARR
2 DATE 21 SEP 1929
2 PLAC Bath, England
1 CHIL @I10@
0 @F5@ FAM
1 HUSB @I11@
1 WIFE @I7@
1 MARR
2 DATE 8 DEC 1945
2 PLAC Clifton, England
1 CHIL @I12@
0 @F6@ FAM
1 HUSB @I13@
1 WIFE @I15@
1 MARR
2 DATE 18 JUN 1955
2 PLAC Bristol, England
1 CHIL @I18@
1 CHIL @I19@
0 @F7@ FAM
1 HUSB @I16@
1 WIFE @I14@
1 MARR
2 DATE 10 APR 1954
2 PLAC Cardiff, Wales
1 CHIL @I17@
0 TRLR
)";

// Imports the family text, then puts relationships, conditions and a legend on top. The order
// matters: the additions need the imported people, and the legend needs the additions. A null
// result makes main stop with a message.
std::unique_ptr<CGlobal> MakeElmwood() {
  const std::string gedcom = kElmwoodGedcom;
  std::unique_ptr<CGlobal> doc = LoadDocumentText(gedcom.data(), gedcom.size(), nullptr);
  if (!doc) return nullptr;
  const std::vector<CIndividual*> people = People(*doc);
  if (people.size() < 14) return nullptr;
  // Finds the right edge and the smallest y of the family, both starting from 0, so right is never
  // negative and top never positive. With x values -200, 150 and 400 and y values -300, 0 and 250,
  // right is 400 and top is -300, which puts the legend's centre at (1000, 0).
  int32_t right = 0, top = 0;
  for (CIndividual* person : people) right = std::max(right, person->GetX()), top = std::min(top, person->GetY());
  // Emotional relationships and conditions, which the
  // legend then lists.
  doc->History().BeginTransaction(u"Elmwood", 0);
  // Between partners, who stand side by side, so that each line is short:
  // Thomas and Alice, Henry and Clara, Edith and Arthur, Rose and Samuel,
  // George and Helen (the people in the order of the text above).
  const struct {
    // Positions in people, counted from 0, so record @I1@ is 0 and {3, 7, 13} joins @I4@ Henry
    // with @I8@ Clara using code 13. A record inserted in the middle of the family text shifts the
    // later positions, and these pairs must then be changed too.
    size_t first, second;
    int32_t code;
  } bonds[] = {{0, 2, 9}, {3, 7, 13}, {4, 8, 17}, {6, 10, 28}, {12, 14, 33}};
  for (const auto& bond : bonds)
    CreateEmotionalRelationship(*doc, nullptr, people[bond.first], people[bond.second], bond.code);
  // Handed out one each to consecutive people starting at position 4: 790 goes to people[4],
  // Edith, and the last, 769, to people[9], Peter.
  const int32_t conditions[] = {790, 774, 773, 776, 792, 769};
  for (size_t i = 0; i < std::size(conditions); ++i) ApplyCondition(*people[4 + i], conditions[i]);
  doc->History().EndTransaction(nullptr);
  // Made after the transaction has ended, when the relationships and conditions are in place.
  // There is no view to ask for a page here, so the first person's page is used.
  Legend(*doc, nullptr, people[0]->GetPageIndex(), 501, POINT{right + 600, top + 300});
  return doc;
}

// Gives each row of the table a page with one or two legends, then adds the label, secret, special
// symbols and social entity to the default page. Returns null if a page cannot be had.
std::unique_ptr<CGlobal> MakeSampleZarqgram() {
  auto doc = std::make_unique<CGlobal>();
  const struct {
    const char* name;
    // Legend commands for the page; 0 in the second place means that there is only one legend.
    int32_t commands[2];
  } pages[] = {{"Symbols", {503, 505}}, {"Emotional Relationships", {504, 0}}, {"Conditions", {506, 507}}};
  int32_t position = 0;
  for (const auto& page : pages) {
    // A new document already has a default page, so the first round uses that one and AddPage runs
    // only from position 1 on. Adding a page in every round would leave the default page without a
    // legend.
    CZarqMap* map = position == 0 ? doc->Pages().GetDefaultPage() : doc->AddPage(position, Utf8ToU16(page.name));
    if (!map) return nullptr;
    // The index is asked of the document once the page exists, instead of taking it to be equal to
    // position.
    PageView view(doc->Pages().GetIndexOf(map));
    Legend(*doc, &view, view.GetCurrentPage(), page.commands[0], POINT{0, 0});
    // Centred 400 units from the first legend along y, so that the two do not share a centre.
    if (page.commands[1]) Legend(*doc, &view, view.GetCurrentPage(), page.commands[1], POINT{0, 400});
    ++position;
  }
  // The objects of their own kinds on the first page.
  PageView first(doc->Pages().GetIndexOf(doc->Pages().GetDefaultPage()));
  Note(*doc, &first, -450, -300, 260, 60, "Every symbol of a Zarqgram, and the family relationships below.");
  auto* secret = new CSecret;
  // MoveBy takes a distance, so the current position is subtracted to reach a fixed place wherever
  // the constructor put the object. From x = 30 the distance is -430, which ends at -400.
  secret->MoveBy(-400 - secret->GetX(), 800 - secret->GetY());
  doc->AddObject(secret, &first);
  for (int32_t code : {kSymbolImmigration, kSymbolMultipleCultures}) {
    auto* symbol = new CSpecialSymbol(code);
    // The x position comes from the value of the code itself, which keeps different codes 100
    // units or more apart: a code of 1 would land at -200 and a code of 2 at -100. Changing the
    // constants therefore moves the symbols.
    symbol->MoveBy(-300 + 100 * code - symbol->GetX(), 800 - symbol->GetY());
    doc->AddObject(symbol, &first);
  }
  auto* entity = new CSocialEntity;
  entity->InitAsNew();
  // Set after InitAsNew, so that these numbers hold whatever rectangle that call may give. The
  // entity covers x from 0 to 160 and y from 760 to 850.
  entity->SetRectXYWH(0, 760, 160, 90);
  doc->AddObject(entity, &first);
  return doc;
}

// Turns each lesson into a page with a title label and its steps in a column below. A further
// lesson or step needs only a new entry in the table, since pages and positions follow from the
// loops.
std::unique_ptr<CGlobal> MakeTutorials() {
  auto doc = std::make_unique<CGlobal>();
  const struct {
    const char* page;
    // A vector because the lessons differ in length: the first has four steps, the last two.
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
    // Starts again at 0 for each page, so every title stands at the same height.
    int32_t y = 0;
    Note(*doc, &view, 0, y, 520, 50, lesson.page);
    // y grows before it is used, so the steps stand at 80, 160, 240 and so on. The title ends at
    // 50, and each step is 60 high, which leaves a gap of 20 before the next.
    for (const char* step : lesson.steps) Note(*doc, &view, 20, y += 80, 480, 60, step);
    ++position;
  }
  return doc;
}

// The import gives records fresh random identities (zqIDs), which the
// references write: the samples' records get fixed ones, so that every run
// writes the same text.
void FixIdentities(CGlobal& doc) {
  // Counts from 1 in each document, so identities differ within a sample but repeat between
  // samples. The numbers follow the order of OtherObjects, and the same bytes on every run depend
  // on that order staying the same.
  uint32_t n = 0;
  for (void* item : doc.OtherObjects()) {
    // A dynamic_cast cannot start from a void pointer, hence the step through IRuntimeObject.
    // Items that are not a CDocObject give null and are skipped below.
    auto* object = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
    const char* zqId = object ? object->GetZqId() : nullptr;
    // Objects without an identity stay without one and use up no number, since n is raised only
    // further down.
    if (!zqId || !*zqId) continue;
    char fixed[40];
    // Eight fixed characters and the number as 24 hex digits padded with zeros make 32 characters,
    // which fit the buffer with their terminator. The tenth object's identity ends in 00A.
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
  // Without a complete pair of tags in the right order the text is left as it is.
  if (open == std::string::npos || close == std::string::npos || close < open) return;
  // The opening tag is 6 characters long, so the replacement starts right behind it and stops
  // before the closing tag. For "<Date>4 May 2020</Date>" found at 100, close is 116, and the 10
  // characters from 106 on are replaced.
  text.replace(open + 6, close - open - 6, "1 Jan 2016");
  xml.Clear();
  xml.Append(text.data(), static_cast<int32_t>(text.size()));
}

// Fixes the identities before the text is written, because references carry them, and the date
// before packing, because the package is built from that text. Returns false as soon as a step
// fails.
bool Write(CGlobal& doc, const std::filesystem::path& file) {
  FixIdentities(doc);
  PtrArray all;
  doc.GetAllObjects(all);
  AssignMissingIds(all);
  TextBuffer xml, package;
  if (WriteDocument(doc, xml, 0) != kWriteOk) return false;
  FixDate(xml);
  if (!MakeDocumentPackage(package, xml)) return false;
  // Binary mode keeps the package bytes from being changed as line ends, and an existing file of
  // that name is replaced.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(package.CStr(), package.GetLength());
  // Flushing first makes a write error that was still hidden in the buffer count. A file that
  // could not be opened also ends here as false, since writing to a failed stream does nothing.
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  // Both installs run once, before any sample is made, because the makers build on the document
  // model.
  InstallLocalisation();
  InstallDocumentModel();
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, Write fails to open its file
  // and the loop below reports it. A folder that already exists is no error.
  std::filesystem::create_directories(folder, ec);
  const struct {
    const char* name;
    std::unique_ptr<CGlobal> (*make)();
  } samples[] = {{"Elmwood.zql", MakeElmwood}, {"SampleZarqgram.zql", MakeSampleZarqgram}, {"Tutorials.zql", MakeTutorials}};
  for (const auto& sample : samples) {
    std::unique_ptr<CGlobal> doc = sample.make();
    // The first sample that fails ends the run with exit code 1; files written before it stay in
    // the folder. Each document is freed at the end of its round, before the next is made.
    if (!doc || !Write(*doc, folder / sample.name)) {
      std::fprintf(stderr, "%s: could not write %s\n", argv[0], (folder / sample.name).c_str());
      return 1;
    }
  }
  return 0;
}
