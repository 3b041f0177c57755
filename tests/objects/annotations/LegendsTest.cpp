// Legends: what each New Legend command adds, where its key objects stand,
// the page legend's counts and colour groups, and that every legend is one
// undo step that undo takes back whole.

#include "objects/annotations/Legends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectLists.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/checks/ProblemSpotter.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/Unicode.h"
#include "support/RecordingDevice.h"

namespace {

std::string Utf8(const char* packed) { return packed ? PropertyText::FromPacked(packed).ToUtf8() : std::string(); }

struct LegendDoc : ::testing::Test {
  void SetUp() override {
    InstallGlobalServices();
    InstallKindDocumentHooks();
    // The page new objects go to without a view.
    CIndividual* probe = doc.NewIndividual();
    doc.AddObject(probe, nullptr);
    page = probe->GetPageIndex();
    PtrArray affected;
    doc.History().Undo(nullptr, affected);
    doc.History().SetVerifyNotes(true);
  }
  // Every change a legend makes was told to the history; the tests' own
  // set-up edits are counted before.
  void TearDown() override { EXPECT_EQ(doc.History().GetUnnotedChangeCount(), settled); }
  void Settle() {
    doc.History().BeginTransaction(u"settle", 0);
    doc.History().EndTransaction(nullptr);
    settled = doc.History().GetUnnotedChangeCount();
  }
  int32_t settled = 0;
  LegendRequest Request(POINT centre) {
    LegendRequest request;
    request.data = &doc;
    request.page = page;
    request.centre = centre;
    request.measure = &device;
    return request;
  }
  static std::map<int32_t, int> CountByType(const PtrArray& objects) {
    std::map<int32_t, int> counts;
    for (void* item : objects) ++counts[static_cast<CDrawObject*>(item)->GetTypeCode()];
    return counts;
  }
  template <class T>
  static std::vector<T*> OfType(const PtrArray& objects, int32_t type) {
    std::vector<T*> out;
    for (void* item : objects)
      if (static_cast<CDrawObject*>(item)->GetTypeCode() == type) out.push_back(static_cast<T*>(item));
    return out;
  }
  static CLabel* LabelReading(const PtrArray& objects, const std::string& text) {
    for (CLabel* label : OfType<CLabel>(objects, kTypeLabel))
      if (Utf8(label->GetText()) == text) return label;
    return nullptr;
  }
  // Every drawn object laid out, as a view does before it paints.
  void LayOut() {
    CDrawContext dc;
    dc.Init(DrawDocument{}, &device, nullptr);
    for (void* item : doc.DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      object->InvalidateGeometry();
      object->UpdateLayout(dc);
    }
  }
  CGlobal doc;
  testsupport::RecordingDevice device;
  int32_t page = 0;
};

}  // namespace

TEST_F(LegendDoc, EachFixedLegendAddsItsObjectsInOneStepThatUndoRemoves) {
  struct Case {
    int32_t command;
    bool alternative;
    int individuals, families, links, labels, twins, relationships;
  };
  const Case cases[] = {
      {502, false, 11, 1, 11, 2, 1, 0},  {503, false, 16, 1, 16, 3, 2, 0}, {504, false, 72, 0, 0, 37, 0, 36},
      {505, false, 40, 20, 40, 21, 0, 0}, {505, true, 8, 4, 8, 5, 0, 0},   {506, false, 9, 0, 0, 10, 0, 0},
      {507, false, 15, 0, 0, 16, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int32_t drawnBefore = doc.DrawnObjects().GetCount();
    LegendRequest request = Request({400, 300});
    request.alternativeRelations = c.alternative;
    PtrArray added;
    ASSERT_TRUE(AddLegend(request, c.command, added));
    std::map<int32_t, int> n = CountByType(added);
    EXPECT_EQ(n[kTypeIndividual], c.individuals);
    EXPECT_EQ(n[kTypeFamily], c.families);
    EXPECT_EQ(n[kTypePedigreeLink], c.links);
    EXPECT_EQ(n[kTypeLabel], c.labels);
    EXPECT_EQ(n[kTypeTwin], c.twins);
    EXPECT_EQ(n[kTypeEmotionalRelationship], c.relationships);
    // Numbered on, so that the links name their ends in the file.
    std::set<std::pair<int32_t, std::string>> ids;
    for (void* item : added) {
      auto* object = static_cast<CDrawObject*>(item);
      EXPECT_TRUE(object->IsOnPage(page));
      if (object->IsUnnumbered()) continue;
      const std::string id = Utf8(object->GetId());
      EXPECT_FALSE(id.empty()) << object->GetTypeCode();
      EXPECT_TRUE(ids.insert({object->GetTypeCode(), id}).second) << id;
    }
    // One step, named by the command, takes every object back.
    PtrArray affected;
    EXPECT_EQ(doc.History().Undo(nullptr, affected), c.command);
    EXPECT_EQ(doc.DrawnObjects().GetCount(), drawnBefore);
  }
}

TEST_F(LegendDoc, RefusesWhatIsNoLegend) {
  PtrArray added;
  for (int32_t command : {500, 508, 0, 769}) EXPECT_FALSE(AddLegend(Request({0, 0}), command, added)) << command;
  LegendRequest blind = Request({0, 0});
  blind.measure = nullptr;
  EXPECT_FALSE(AddLegend(blind, 502, added));
  EXPECT_TRUE(added.IsEmpty());
  EXPECT_FALSE(doc.History().CanUndo());
}

TEST_F(LegendDoc, EmotionalLegendStandsWhereItsGridSays) {
  const POINT c{1000, 500};
  PtrArray added;
  ASSERT_TRUE(AddLegend(Request(c), 504, added));
  CLabel* frame = LabelReading(added, "Emotional Relationships");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect(), (RECT{c.x - 100, c.y - 60, c.x + 800, c.y + 360}));
  const auto relationships = OfType<CEmotionalRelationship>(added, kTypeEmotionalRelationship);
  ASSERT_EQ(relationships.size(), 36u);
  // The first pair is code 3 at the frame's first column; the sixth column
  // ends with code 5, 700 to the right and five rows down.
  auto* male = dynamic_cast<CIndividual*>(relationships.front()->GetFirst());
  auto* female = dynamic_cast<CIndividual*>(relationships.front()->GetSecond());
  ASSERT_TRUE(male && female);
  EXPECT_EQ(relationships.front()->GetLinkType(), 3);
  EXPECT_EQ((POINT{male->GetX(), male->GetY()}), (POINT{c.x - 50, c.y + 15}));
  EXPECT_EQ((POINT{female->GetX(), female->GetY()}), (POINT{c.x + 50, c.y + 15}));
  EXPECT_EQ(male->GetGender(), kGenderMale);
  auto* lastMale = dynamic_cast<CIndividual*>(relationships.back()->GetFirst());
  EXPECT_EQ(relationships.back()->GetLinkType(), 5);
  EXPECT_EQ((POINT{lastMale->GetX(), lastMale->GetY()}), (POINT{c.x + 650, c.y + 315}));
}

TEST_F(LegendDoc, FamilyRelationsLegendStandsWhereItsGridSays) {
  const POINT c{200, 100};
  PtrArray added;
  ASSERT_TRUE(AddLegend(Request(c), 505, added));
  CLabel* frame = LabelReading(added, "Family Relationships");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect(), (RECT{c.x - 130, c.y - 75, c.x + 970, c.y + 225}));
  const auto families = OfType<CFamily>(added, kTypeFamily);
  ASSERT_EQ(families.size(), 20u);
  EXPECT_EQ(families.front()->GetRelationType(), 1);
  EXPECT_EQ(families.front()->GetY(), c.y + 30);
  EXPECT_EQ(families.front()->GetLeftEnd(), c.x - 80);
  EXPECT_EQ(families.front()->GetRightEnd(), c.x + 80);
  // Code 19 closes the fourth column, whose x is 630 on.
  EXPECT_EQ(families[15]->GetRelationType(), 19);
  EXPECT_EQ(families[15]->GetX(), c.x + 630);
  int wide = 0;
  for (CLabel* label : OfType<CLabel>(added, kTypeLabel)) {
    if (label == frame) continue;
    const RECT r = label->GetRect();
    EXPECT_EQ(r.bottom - r.top, 60);
    if (r.right - r.left == 180) ++wide;
    else { EXPECT_EQ(r.right - r.left, 160); }
  }
  EXPECT_EQ(wide, 1);
}

TEST_F(LegendDoc, ConditionLegendsMarkTheirSamplesAndFitTheirFrame) {
  const POINT c{0, 0};
  PtrArray added;
  ASSERT_TRUE(AddLegend(Request(c), 507, added));
  const auto people = OfType<CIndividual>(added, kTypeIndividual);
  ASSERT_EQ(people.size(), 15u);
  EXPECT_TRUE(HasCondition(*people[0], 771));
  EXPECT_TRUE(HasCondition(*people[5], 785));
  EXPECT_TRUE(HasCondition(*people[14], 784));
  CLabel* frame = LabelReading(added, "Medical Conditions");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetRect().top, c.y - 80);
  EXPECT_EQ(frame->GetRect().bottom, c.y + 15 * 30);
  for (CLabel* label : OfType<CLabel>(added, kTypeLabel)) {
    if (label == frame) continue;
    EXPECT_LE(label->GetRect().right + 10, frame->GetRect().right);
    EXPECT_FALSE(Utf8(label->GetComment()).empty()) << "the status text";
  }
  // Undo takes the conditions and the samples back together.
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), 0);
}

TEST_F(LegendDoc, PageLegendCountsWhatThePageHolds) {
  // 150 plain males, two relation kinds, relationships of codes 33 and 37.
  std::vector<CIndividual*> people;
  for (int i = 0; i < 150; ++i) people.push_back(doc.NewIndividualAt(nullptr, i * 40, 0, kGenderMale));
  CIndividual* marked = doc.NewIndividualAt(nullptr, 0, 400, kGenderFemale);
  doc.History().BeginTransaction(u"mark", 0);
  ASSERT_TRUE(ApplyCondition(*marked, 774));
  doc.History().EndTransaction(nullptr);
  CFamily* married = doc.NewFamilyAt(nullptr, 0, 200);
  married->SetRelationType(1);
  doc.NewFamilyAt(nullptr, 100, 200)->SetRelationType(1);
  doc.NewFamilyAt(nullptr, 200, 200)->SetRelationType(21);
  CreateEmotionalRelationship(doc, nullptr, people[0], people[1], 33);
  CreateEmotionalRelationship(doc, nullptr, people[2], people[3], 37);
  CreateEmotionalRelationship(doc, nullptr, people[4], people[5], 37);
  Settle();
  const int32_t drawnBefore = doc.DrawnObjects().GetCount();

  const POINT c{2000, 1000};
  PtrArray added;
  ASSERT_TRUE(AddLegend(Request(c), 501, added));
  std::map<std::string, CLabel*> labels;
  for (CLabel* label : OfType<CLabel>(added, kTypeLabel)) labels[Utf8(label->GetText())] = label;
  EXPECT_TRUE(labels.count("Zarqgram Symbols")) << "the sample family's frame";
  EXPECT_TRUE(labels.count("Family Relationships"));
  EXPECT_TRUE(labels.count("Emotional Relationships"));
  int relationRows = 0, emotionalRows = 0;
  for (const auto& [text, label] : labels) {
    if (text.rfind("2 ", 0) == 0 && label->GetRect().bottom - label->GetRect().top == 20) ++relationRows;
    if (text.rfind("1 ", 0) == 0 && label->GetRect().bottom - label->GetRect().top == 20) ++relationRows;
    if (!Utf8(label->GetComment()).empty() && label->GetRect().bottom - label->GetRect().top == 20) ++emotionalRows;
  }
  EXPECT_GE(relationRows, 2);
  EXPECT_EQ(emotionalRows, 2) << "codes 33 and 37, 37 counted twice";
  // The colour groups: the 150 plain males and the one marked female.
  CLabel* plain = nullptr;
  CLabel* depression = nullptr;
  for (const auto& [text, label] : labels) {
    if (text.rfind("150 ", 0) == 0) plain = label;
    if (text == "1 Depression") depression = label;
  }
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(depression, nullptr);
  const std::string members = Utf8(plain->GetComment());
  EXPECT_EQ(members.rfind("The following 150 ", 0), 0u) << members.substr(0, 60);
  EXPECT_EQ(std::count(members.begin(), members.end(), '\n'), 101) << "a heading and 100 members";
  // The legend stands on the view's centre, on the grid.
  const POINT centre = LegendCentre(added);
  EXPECT_LE(std::abs(centre.x - c.x), 2);
  EXPECT_LE(std::abs(centre.y - c.y), 2);
  PtrArray affected;
  EXPECT_EQ(doc.History().Undo(nullptr, affected), 501);
  EXPECT_EQ(doc.DrawnObjects().GetCount(), drawnBefore);
}

TEST_F(LegendDoc, PageLegendWithoutIndividualsHasNoSampleFamily) {
  doc.NewFamilyAt(nullptr, 0, 0)->SetRelationType(1);
  Settle();
  PtrArray added;
  ASSERT_TRUE(AddLegend(Request({0, 0}), 501, added));
  EXPECT_EQ(LabelReading(added, "Zarqgram Symbols"), nullptr);
  EXPECT_NE(LabelReading(added, "Family Relationships"), nullptr);
  EXPECT_TRUE(OfType<CIndividual>(added, kTypeIndividual).empty());
  // An empty page gives no legend and no step.
  CGlobal empty;
  LegendRequest request = Request({0, 0});
  request.data = &empty;
  EXPECT_FALSE(AddLegend(request, 501, added));
}

// The samples of a legend stand for symbols, not for people: the problem
// list never names one as unlinked while it still names a real person
// nobody is linked to, a second page legend counts only the page's people,
// and all of it holds once the document is written and read back.
TEST_F(LegendDoc, SamplesAreNoPeopleForTheProblemListOrTheNextLegend) {
  InstallDocumentModel();
  struct Case {
    const char* what;
    std::vector<int32_t> commands;
  };
  const Case cases[] = {
      {"page legend", {501}},
      {"emotional relationships", {504}},
      {"conditions", {506, 507}},
      {"symbols and families", {503, 505}},
      {"two page legends", {501, 501}},
  };
  auto unlinkedNames = [](CGlobal& data) {
    std::vector<ProblemRecord> problems;
    ComputeProblems(data, problems);
    std::vector<std::string> names;
    for (const ProblemRecord& problem : problems) {
      EXPECT_EQ(problem.kind, kProblemNotLinked) << U16ToUtf8(problem.text);
      if (auto* person = dynamic_cast<CIndividual*>(problem.object)) names.push_back(person->GetDisplayNameRaw());
    }
    return names;
  };
  auto groupLabels = [](const PtrArray& added) {
    std::vector<std::string> texts;
    for (CLabel* label : OfType<CLabel>(added, kTypeLabel))
      if (Utf8(label->GetComment()).rfind("The following ", 0) == 0) texts.push_back(Utf8(label->GetText()));
    return texts;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGlobal data;
    CIndividual* alone = data.NewIndividualAt(nullptr, 0, 0, kGenderFemale);
    alone->SetCustomDisplayName("Alone");
    CIndividual* he = data.NewIndividualAt(nullptr, 200, 0, kGenderMale);
    CIndividual* she = data.NewIndividualAt(nullptr, 300, 0, kGenderFemale);
    CreateEmotionalRelationship(data, nullptr, he, she, 3);
    std::vector<std::vector<std::string>> groups;
    for (size_t i = 0; i < c.commands.size(); ++i) {
      const int32_t command = c.commands[i];
      // Apart, so that no legend overlaps another.
      LegendRequest request = Request({2000 + 3000 * static_cast<int32_t>(i), 1000});
      request.data = &data;
      PtrArray added;
      ASSERT_TRUE(AddLegend(request, command, added)) << command;
      int samples = 0;
      for (CIndividual* person : OfType<CIndividual>(added, kTypeIndividual)) samples += person->IsLabel() ? 1 : 0;
      EXPECT_EQ(samples, static_cast<int>(OfType<CIndividual>(added, kTypeIndividual).size()));
      if (command == 501) groups.push_back(groupLabels(added));
    }
    EXPECT_EQ(unlinkedNames(data), std::vector<std::string>{"Alone"});
    if (groups.size() == 2) { EXPECT_EQ(groups[0], groups[1]) << "the second legend counted the first one's samples"; }

    AssignMissingIds(data.DrawnObjects());
    TextBuffer xml;
    ASSERT_EQ(WriteDocument(data, xml, 0), kWriteOk);
    std::unique_ptr<CGlobal> read = LoadDocumentText(xml.GetChars(), static_cast<size_t>(xml.GetLength()), nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(unlinkedNames(*read), std::vector<std::string>{"Alone"});
  }
}

// The page legend's rows of emotional relationships, whose two samples
// stand close together, each show the relationship's line between them, as
// the Emotional Relationships legend does with its samples further apart.
TEST_F(LegendDoc, EveryRelationshipRowOfALegendShowsItsLine) {
  // Partners side by side with the bonds of a small family tree.
  std::vector<CIndividual*> people;
  for (int i = 0; i < 10; ++i) people.push_back(doc.NewIndividualAt(nullptr, i * 120, 0, i % 2 ? kGenderFemale : kGenderMale));
  const int32_t codes[] = {9, 13, 17, 28, 33};
  for (size_t i = 0; i < std::size(codes); ++i)
    CreateEmotionalRelationship(doc, nullptr, people[2 * i], people[2 * i + 1], codes[i]);
  Settle();
  for (int32_t command : {501, 504}) {
    SCOPED_TRACE(command);
    PtrArray added;
    ASSERT_TRUE(AddLegend(Request({3000, 3000 * (command - 500)}), command, added));
    LayOut();
    Settle();
    const auto rows = OfType<CEmotionalRelationship>(added, kTypeEmotionalRelationship);
    ASSERT_EQ(rows.size(), command == 501 ? std::size(codes) : 36u);
    for (CEmotionalRelationship* row : rows) {
      const std::vector<POINT> route = row->BuildRoute();
      ASSERT_GE(route.size(), 2u) << "code " << row->GetLinkType() << ": no line at all";
      const int32_t length = std::abs(route.back().x - route.front().x) + std::abs(route.back().y - route.front().y);
      EXPECT_GE(length, 10) << "code " << row->GetLinkType();
      // It stays between the two symbols.
      EXPECT_GT(route.front().x, static_cast<CIndividual*>(row->GetFirst())->GetX());
      EXPECT_LT(route.back().x, static_cast<CIndividual*>(row->GetSecond())->GetX());
      testsupport::RecordingDevice drawn;
      CDrawContext dc;
      dc.Init(DrawDocument{}, &drawn, nullptr);
      row->Draw(dc);
      EXPECT_FALSE(drawn.calls.empty()) << "code " << row->GetLinkType() << " draws nothing";
    }
  }
  // People of the diagram standing far apart keep their lines as they were.
  LayOut();
  Settle();
  std::vector<POINT> route = static_cast<CEmotionalRelationship*>(
                                 OfType<CEmotionalRelationship>(doc.DrawnObjects(), kTypeEmotionalRelationship)[0])
                                 ->BuildRoute();
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route.front().x, people[0]->GetBounds().right);
}

// A new legend never lands on what the page holds, legends above all: each
// of several legends inserted at one view centre finds its own free room,
// the nearest to that centre. A free centre keeps it there.
TEST_F(LegendDoc, ANewLegendLandsInFreeRoomNotOnTheLegendsBefore) {
  std::vector<CIndividual*> people;
  for (int i = 0; i < 6; ++i) people.push_back(doc.NewIndividualAt(nullptr, i * 60, 0, kGenderMale));
  CreateEmotionalRelationship(doc, nullptr, people[0], people[1], 9);
  Settle();
  const POINT c{150, 0};
  std::vector<RECT> legends;
  // The footprints of what a legend holds: frames and samples.
  auto extent = [](const PtrArray& objects) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (void* item : objects) {
      auto* object = static_cast<CDrawObject*>(item);
      if (dynamic_cast<CLinkObject*>(object)) continue;
      RECT b = object->GetBounds();
      if (auto* box = dynamic_cast<CBoxObject*>(object)) b = box->GetRect();
      r.left = std::min(r.left, b.left), r.top = std::min(r.top, b.top);
      r.right = std::max(r.right, b.right), r.bottom = std::max(r.bottom, b.bottom);
    }
    return r;
  };
  auto meets = [](const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (int32_t command : {504, 504, 501, 507, 505}) {
    SCOPED_TRACE(command);
    PtrArray added;
    ASSERT_TRUE(AddLegend(Request(c), command, added));
    LayOut();
    Settle();
    const RECT mine = extent(added);
    for (const RECT& before : legends)
      EXPECT_FALSE(meets(mine, before)) << "lands on an earlier legend: " << mine.left << "," << mine.top << ","
                                        << mine.right << "," << mine.bottom << " on " << before.left << ","
                                        << before.top << "," << before.right << "," << before.bottom;
    // Nor on the page's own people.
    for (CIndividual* person : people) EXPECT_FALSE(meets(mine, person->GetBounds()));
    legends.push_back(mine);
  }
  // On an empty page the legend stands on the centre.
  CGlobal empty;
  LegendRequest request = Request({1000, 500});
  request.data = &empty;
  PtrArray added;
  ASSERT_TRUE(AddLegend(request, 504, added));
  EXPECT_EQ(LabelReading(added, "Emotional Relationships")->GetRect(), (RECT{900, 440, 1800, 860}));
}
