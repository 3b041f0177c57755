// The control classes by name: every class of the table resolves, unknown
// names fail loudly, the start-up stamp stays, the grid's cursors fall back
// to the system's.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <stdexcept>
#include <string>

#include "controls/Combo.h"
#include "controls/ControlClasses.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "tests/support/WxTest.h"

namespace {

// Answers an invalid cursor for whatever id is asked, which is how a missing resource looks to the
// grid.
wxCursor NoCursorResources(int) { return wxCursor(); }

}  // namespace

TEST(ControlClassesRegistry, EveryClassOfTheTableIsKnownAndUnknownNamesFailLoudly) {
  EXPECT_EQ(RegisterControlClasses(), 1);
  EXPECT_EQ(RegisterControlClasses(), 1) << "a second call changes nothing";
  SetGridEditorMaker(nullptr);  // the window tests choose their own
  const char* names[] = {"Grid",       "ComboGridDropDown", "ColorPalette", "ColorPicker", "ComboGrid", "ComboW",
                         "EditLB",     "Country",           "LineStyle",    "ArrowStyle",  "Picker",    "EditPlace",
                         "EditSource", "EditDate",          "EditTime",     "CheckBox"};
  size_t index = 0;
  for (const char* name : names) {
    const ControlClassInfo* info = FindControlClass(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(std::string(ControlClasses()[index++].name), name) << "registered in the table's order";
    // The bits of 0x100B must all be set, while further bits are allowed: ComboGridDropDown has
    // 0x800 as well, and 0x100B with 0x800 is the 0x180B expected of ColorPalette.
    EXPECT_EQ(info->classStyle & 0x100B, 0x100Bu) << name;
  }
  EXPECT_EQ(FindControlClass("ComboGridDropDown")->classStyle, 0x100Bu | 0x800u);
  EXPECT_EQ(FindControlClass("ColorPalette")->classStyle, 0x180Bu);
  EXPECT_EQ(FindControlClass("CheckBox")->windowExtra, 8);
  EXPECT_EQ(FindControlClass("EditDate")->windowExtra, FindControlClass("EditTime")->windowExtra);
  EXPECT_FALSE(FindControlClass("Grid")->arrowCursor) << "the grid sets its own cursor";
  EXPECT_TRUE(FindControlClass("ComboW")->arrowCursor);
  EXPECT_EQ(FindControlClass("grid"), nullptr) << "class names are exact";

  EXPECT_THROW(CreateControlOfClass("NoSuchControl", nullptr, 1, 0), std::invalid_argument);
  // EXPECT_THROW checks only the type of the exception, so the call is made a second time to read
  // its text. The message has to name the class that was asked for.
  try {
    CreateControlOfClass("NoSuchControl", nullptr, 1, 0);
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("NoSuchControl"), std::string::npos);
  }
  // A control's own code brings its factory later; one registered before
  // the table survives it.
  RegisterControlClassFactory("Picker", [](wxWindow*, int, uint32_t) -> wxWindow* { return nullptr; });
  EXPECT_TRUE(static_cast<bool>(FindControlClass("Picker")->factory));
  // Taking the factory away again restores the state for later tests. It also shows that a class
  // the table knows, but which has no factory, fails with the same exception as an unknown name.
  RegisterControlClassFactory("Picker", nullptr);
  EXPECT_THROW(CreateControlOfClass("Picker", nullptr, 1, 0), std::invalid_argument);
}

TEST(ControlClassesRegistry, TheStartUpStampIsTheOneSavedLayoutsCarry) {
  RegisterControlClasses();
  SetGridEditorMaker(nullptr);
  const FILETIME first = ControlsStartupStamp();
  // Two readings must give the same value, so the stamp cannot be a fresh look at the clock on
  // each call.
  const FILETIME again = ControlsStartupStamp();
  EXPECT_EQ(first.dwLowDateTime, again.dwLowDateTime);
  EXPECT_EQ(first.dwHighDateTime, again.dwHighDateTime);
  // Only the high halves are compared. A FILETIME counts units of 100 ns, so its high half changes
  // about every 429 seconds, and two stamps taken moments apart may differ in the low half.
  EXPECT_EQ(first.dwHighDateTime, GridStartupStamp().dwHighDateTime);
  EXPECT_NE(first.dwHighDateTime, 0u);
  // The grid menus are there as data: the cell menu and the header menu,
  // and no filter popup.
  EXPECT_FALSE(GridMenuTable(0).empty());
  EXPECT_FALSE(GridMenuTable(1).empty());
  EXPECT_TRUE(GridMenuTable(2).empty());
}

class ControlClassesUi : public testsupport::WindowTest {};

TEST_F(ControlClassesUi, MissingCursorResourcesFallBackToTheSystemsAndAGridComesByName) {
  ReloadGridCursors();
  // The program's own: resize and text cursors.
  const wxCursor ownResize = GetGridCursor(GridCursor::kColumnResize);
  EXPECT_TRUE(ownResize.IsOk());
  // The loader has to be replaced before the reload, because the reload is what fetches the
  // cursors through it.
  SetCursorResourceLoader(&NoCursorResources);
  ReloadGridCursors();
  EXPECT_TRUE(GetGridCursor(GridCursor::kColumnResize).IsOk()) << "the system's west-east cursor";
  // IsSameAs compares the shared data behind two wx objects, so this holds only if the edit cursor
  // is a copy of the arrow and not a similar one.
  EXPECT_TRUE(GetGridCursor(GridCursor::kCellEdit).IsSameAs(GetGridCursor(GridCursor::kArrow)))
      << "no edit cursor: the arrow";
  // Null brings the program's own loader back. The second reload is needed too, or the fallback
  // cursors would stay in place for the tests that follow.
  SetCursorResourceLoader(nullptr);
  ReloadGridCursors();
  EXPECT_FALSE(GetGridCursor(GridCursor::kCellEdit).IsSameAs(GetGridCursor(GridCursor::kArrow)));

  RegisterControlClasses();
  SetGridEditorMaker(nullptr);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Classes");
  wxWindow* made = CreateControlOfClass("Grid", frame, 55, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CGridWindow*>(made), nullptr);
  EXPECT_EQ(made->GetId(), 55);
  // Every combo class makes the program's own combo.
  int id = 60;
  // The ids run from 60 to 65. Each is given to the new combo and counted up in the comparison
  // below, where a combo that was not made counts as id 0 and fails without being dereferenced.
  for (const char* name : {"ComboGrid", "ComboW", "EditLB", "Country", "LineStyle", "ArrowStyle"}) {
    wxWindow* combo = CreateControlOfClass(name, frame, id, 0);
    EXPECT_NE(dynamic_cast<CComboBase*>(combo), nullptr) << name;
    EXPECT_EQ(combo ? combo->GetId() : 0, id++) << name;
  }
  // wx deletes a destroyed frame, together with its child windows, only when the event loop comes
  // round, so events are pumped before the test ends.
  frame->Destroy();
  testsupport::PumpEvents(10);
}
