// The pages bound by field tables, every kind of the factory's table at
// once: a comment (or any text a page binds in a box of several lines) typed
// on each page as a user would reaches the model at OK, all pages' edits as
// one undo step that takes them all back; a sheet over a document that may
// not be edited keeps OK from writing anything, whatever was typed.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/PropertyBinding.h"
#include "controls/PropertyPageFactory.h"
#include "controls/RecordListPage.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "objects/records/SourceCitations.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/controls/PropertySheetTest.h"

namespace {

using testsupport::PumpEvents;

// A typed text on a page: the object the page edits, the property the box
// shows, what it held before and what was typed.
struct TypedText {
  CZarqObject* object;
  int32_t property;
  std::string before;
  std::string typed;
};

std::string TableTextOf(CZarqObject& object, int32_t id) { return object.GetPropertyText(id).ToUtf8(); }

// The first box of several lines on the page that is bound to a property
// and open to typing.
CEditW* FirstBoundNotes(wxWindow& window, const CObjectPropertyPage& page) {
  for (wxWindow* child : window.GetChildren()) {
    auto* edit = dynamic_cast<CEditW*>(child);
    if (edit && edit->IsMultiLineField() && edit->IsEditable() && edit->IsEnabled() &&
        (page.PropertyIds().Get(edit) & 0x7FFFFFFF) != 0)
      return edit;
    if (CEditW* inner = FirstBoundNotes(*child, page)) return inner;
  }
  return nullptr;
}

// Shows each page as a click on its tab would and types into its notes;
// the texts typed. List pages edit records of their own and are walked by
// their own tests.
std::vector<TypedText> TypeOnEveryPage(CPropertySheetBase& sheet, int32_t kind) {
  std::vector<TypedText> typed;
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    sheet.GetBookCtrl()->SetSelection(static_cast<size_t>(i));
    PumpEvents(5);
    auto* page = dynamic_cast<CObjectPropertyPage*>(sheet.GetPage(i));
    if (!page || dynamic_cast<CRecordListPage*>(page) || !page->IsBuilt()) continue;
    CEditW* notes = FirstBoundNotes(*page, *page);
    if (!notes) continue;
    const int32_t property = static_cast<int32_t>(page->PropertyIds().Get(notes) & 0x7FFFFFFF);
    const std::string text = "Kind " + std::to_string(kind) + ", page " + std::to_string(page->GetTemplateId());
    typed.push_back({&page->GetObject(), property, TableTextOf(page->GetObject(), property), text});
    sheettest::TypeKeys(notes, text);
  }
  return typed;
}

class FieldTablesWindow : public sheettest::SheetWindowTest {
 protected:
  FieldTablesWindow() : SheetWindowTest("Field tables", /*fixedDates=*/false) {}
};

TEST_F(FieldTablesWindow, EveryKindsTypedFieldsLandAsOneStepAndAReadOnlySheetWritesNothing) {
  int kindsEdited = 0;
  for (const PropertyPageRow& row : PropertyPageRows()) {
    SCOPED_TRACE("kind " + std::to_string(row.typeCode));
    auto* object = dynamic_cast<CZarqObject*>(CreateObjectByType(row.typeCode));
    if (!object) continue;
    // A place and a source are saved only with a name of their own.
    if (row.typeCode == kTypePlace) object->SetPropertyTextMarked(Props::Place::kName, "Lyon");
    if (row.typeCode == kTypeSourceCitation) object->SetPropertyTextMarked(kSourcePropTitle, "Parish register");
    Add(object);
    doc->UpdateReferences();
    UndoHistory& history = doc->History();
    const int32_t steps = history.GetStepCount();

    // A sheet that may not edit: OK is refused, and nothing typed stays.
    std::vector<TypedText> refused;
    bool stayedOpen = false;
    {
      CPropertySheetBase sheet(frame, /*viewReadOnly=*/true);
      object->AddPropertyPages(&sheet, true);
      testsupport::ModalDialogs dialogs;
      dialogs.Queue([&](wxDialog& dialog) {
        PumpEvents(20);
        refused = TypeOnEveryPage(sheet, row.typeCode);
        EXPECT_FALSE(sheet.FindWindow(wxID_OK)->IsEnabled());
        sheettest::Press(sheet, wxID_OK);
        PumpEvents(10);
        stayedOpen = dialog.IsModal();
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
      });
      if (sheet.GetPageCount() > 0) sheet.DoModal();
    }
    if (!refused.empty()) { EXPECT_TRUE(stayedOpen) << "OK does nothing on a read-only sheet"; }
    for (const TypedText& t : refused) EXPECT_EQ(TableTextOf(*t.object, t.property), t.before) << t.typed;
    EXPECT_EQ(history.GetStepCount(), steps) << "nothing recorded";

    // A sheet that may: every page's text at OK, one step for all.
    std::vector<TypedText> typed;
    const int answer = RunSheet(*object, [&](CPropertySheetBase& sheet) {
      typed = TypeOnEveryPage(sheet, row.typeCode);
      sheettest::Press(sheet, wxID_OK);
    });
    if (typed.empty()) continue;
    ++kindsEdited;
    EXPECT_EQ(answer, kSheetOk);
    for (const TypedText& t : typed) EXPECT_EQ(TableTextOf(*t.object, t.property), t.typed);
    ASSERT_EQ(history.GetStepCount(), steps + 1);
    PtrArray affected;
    history.Undo(nullptr, affected);
    for (const TypedText& t : typed) EXPECT_EQ(TableTextOf(*t.object, t.property), t.before) << "one undo takes back all";
    history.Redo(nullptr, affected);
    for (const TypedText& t : typed) EXPECT_EQ(TableTextOf(*t.object, t.property), t.typed) << "and redo brings it";
  }
  EXPECT_GE(kindsEdited, 19) << "the kinds whose pages bind a comment";
  std::printf("kinds edited through their field tables: %d\n", kindsEdited);
}

}  // namespace
