// Condition symbols and legends chosen from the Insert menu of the running
// editor over a generated tree: a condition applied to the selected
// individuals shows its check mark, the same item takes it off again and
// puts it back; each New Legend item adds its legend, which one Undo takes
// back whole. Screenshots of what the user saw are saved.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include "app/ZarqView.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "objects/individuals/Conditions.h"
#include "objects/individuals/Individual.h"
#include "tests/app/EditorTestFixture.h"

namespace {

class LegendConditionWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Conditions.zql", 12, wxSize(1200, 820)));
    editor->Frame()->Raise();
    view->SetZoom(100);
    testsupport::PumpEvents(200);
  }
  CGlobal& Data() { return doc->Global(); }
  std::vector<CIndividual*> People() {
    std::vector<CIndividual*> out;
    for (void* item : Data().DrawnObjects())
      if (auto* object = static_cast<CDrawObject*>(item);
          object->IsOnPage(view->GetPageIndex()) && object->GetTypeCode() == kTypeIndividual)
        out.push_back(static_cast<CIndividual*>(object));
    return out;
  }
};

const wxString kInsert = "Insert";
const wxString kConditions = "Conditions";

}  // namespace

TEST_F(LegendConditionWindow, AConditionIsAppliedCheckedRemovedAndAppliedAgain) {
  const std::vector<CIndividual*> people = People();
  ASSERT_GE(people.size(), 3u);
  PtrArray two;
  two.Add(people[0]);
  two.Add(people[1]);
  view->SelectObjects(two, false);
  view->CenterOn(POINT{people[0]->GetX(), people[0]->GetY()});
  testsupport::PumpEvents(100);
  struct Step {
    wxString item;
    int32_t command;
  };
  // The pattern first: a pattern replaces the quarters there were, a
  // quarter condition takes the next free quarter beside it.
  const Step steps[] = {{"Physical or mental illness", 790}, {"Depression", 774}, {"Alcoholism", 773},
                        {"Index Person", 769}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.item.utf8_string());
    EXPECT_FALSE(MenuItemChecked({kInsert, kConditions, step.item}));
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({kInsert, kConditions, step.item}));
    EXPECT_TRUE(HasCondition(*people[0], step.command));
    EXPECT_TRUE(HasCondition(*people[1], step.command));
    EXPECT_FALSE(HasCondition(*people[2], step.command)) << "not selected";
    EXPECT_TRUE(MenuItemChecked({kInsert, kConditions, step.item}));
  }
  // A quarter beside the pattern hides the pattern, which is read from
  // the quarters used.
  for (int32_t command : {774, 773, 769}) EXPECT_TRUE(HasCondition(*people[0], command)) << command;
  EXPECT_FALSE(HasCondition(*people[0], 790));
  testsupport::SaveScreenshot(*editor->Frame(), "conditions-applied");
  // The checked item takes the condition off; choosing it again puts it
  // back (a removed quarter condition is not stuck as present).
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({kInsert, kConditions, "Depression"}));
  EXPECT_FALSE(HasCondition(*people[0], 774));
  EXPECT_TRUE(HasCondition(*people[0], 790)) << "the pattern shows again";
  EXPECT_FALSE(MenuItemChecked({kInsert, kConditions, "Depression"}));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({kInsert, kConditions, "Depression"}));
  EXPECT_TRUE(HasCondition(*people[0], 774));
  EXPECT_TRUE(HasCondition(*people[1], 774));
  // One selected individual without it: the item is unchecked and applies.
  two.Add(people[2]);
  view->SelectObjects(two, false);
  EXPECT_FALSE(MenuItemChecked({kInsert, kConditions, "Depression"}));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({kInsert, kConditions, "Depression"}));
  EXPECT_TRUE(HasCondition(*people[2], 774));
  EXPECT_TRUE(HasCondition(*people[0], 774));
  // Undo takes the last step back, for the third individual only.
  Menu(kCmdEditUndo);
  EXPECT_FALSE(HasCondition(*people[2], 774));
  EXPECT_TRUE(HasCondition(*people[0], 774));
  testsupport::SaveScreenshot(*editor->Frame(), "conditions-after-undo");
}

TEST_F(LegendConditionWindow, EachNewLegendItemAddsALegendThatUndoRemoves) {
  const wxString items[] = {"New Legend",
                            "New Legend - Common Zarqgram Symbols",
                            "New Legend - All Zarqgram Symbols",
                            "New Legend - Emotional Relationships",
                            "New Legend - Family Relationships",
                            "New Legend - Addictions and Illnesses",
                            "New Legend - Medical Conditions"};
  int n = 501;
  for (const wxString& item : items) {
    SCOPED_TRACE(item.utf8_string());
    const int32_t before = Data().DrawnObjects().GetCount();
    // An empty part of the page, where the legend is seen alone.
    view->CenterOn(POINT{6000, 4000});
    testsupport::PumpEvents(80);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({kInsert, "New Legend", item}, 300));
    const int32_t after = Data().DrawnObjects().GetCount();
    EXPECT_GT(after, before + 5);
    EXPECT_EQ(static_cast<int32_t>(view->GetSelection().GetCount()), after - before) << "the legend is selected";
    if (n == 501 || n == 503 || n == 504 || n == 507) {
      PtrArray legend;
      for (void* object : view->GetSelection()) legend.Add(object);
      view->CenterOn(GetObjectsCenterPoint(legend));
      view->ClearSelection();
      view->InvalidateAll();
      testsupport::PumpEvents(150);
      testsupport::SaveScreenshot(*editor->Frame(), "legend-" + std::to_string(n));
    }
    Menu(kCmdEditUndo);
    EXPECT_EQ(Data().DrawnObjects().GetCount(), before);
    ++n;
  }
}
