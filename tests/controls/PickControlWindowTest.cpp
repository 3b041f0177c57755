// The object pick control and the Pick dialog under X, driven as a user
// drives them (typing, the drop button, Ctrl+N, clicks in the list and the
// dialog's grid), with what the document holds afterwards checked and
// screenshots of the open list and the dialog in English and Hebrew.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/Menus.h"
#include "controls/PickControl.h"
#include "controls/PickDialog.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/services/ScopedInstall.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "tests/support/FakeLanguagePack.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// The ids differ from one another so that two pickers and the button can stand on one panel and be
// told apart.
constexpr int kPickerId = 7301;
constexpr int kSecondPickerId = 7302;
constexpr int kOtherButtonId = 7310;

// The property sheet of a new or edited object: a real sheet with one empty
// page, answered by the test's dialog actions.
class PickTestSheets final : public IPropertySheetHost {
 public:
  // Counts the call, keeps its flags for the test to read, and shows a real modal sheet. DoModal
  // blocks until the sheet ends, so a test must queue its dialog action before it triggers this.
  // Anything but IDOK counts as Cancel.
  int RunSheet(CZarqObject& object, uint32_t flags, void* parentWindow, void*) override {
    ++runs;
    lastFlags = flags;
    CPropertySheetBase sheet(static_cast<wxWindow*>(parentWindow));
    sheet.AddPageWithTitle(new CPropertyPageBase(1745), "General");
    sheet.SetTitleForObject(object);
    return sheet.DoModal() == IDOK ? kSheetOk : kSheetCancel;
  }
  int runs = 0;
  uint32_t lastFlags = 0;
};

// The click lands where the pointer is, so the move is processed before the button is pressed. The
// second wait lets the program react before the caller looks at the result.
void ClickAt(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  PumpEvents(30);
  sim.MouseClick();
  PumpEvents(80);
}

// The middle of a window: the same point whichever way its parent is laid
// out.
void ClickWindow(wxWindow& window) {
  // In a client area 100 wide, x = 50 lies 50 from either edge, so mirroring the parent does not
  // move the point.
  const wxSize size = window.GetClientSize();
  ClickAt(window.ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
}

// A button of a modal dialog, pressed with the mouse; a dialog the press
// did not end is cancelled, so that a failing test never hangs.
void PressDialogButton(wxDialog& dialog, int id) {
  // A button that is not found is simply not pressed. The dialog is then still modal below, which
  // records the failure and cancels it.
  if (wxWindow* button = dialog.FindWindow(id)) {
    EXPECT_TRUE(button->IsEnabled()) << "button " << id;
    ClickWindow(*button);
  }
  PumpEvents(100);
  if (dialog.IsModal()) {
    ADD_FAILURE() << "the dialog is still open after pressing " << id;
    dialog.EndModal(wxID_CANCEL);
  }
}

// The screen point of a row of a grid window (its first column).
wxPoint RowPoint(CGridWindow& grid, int32_t row) {
  // Header height, row height and first visible row are read next, so the layout must be up to
  // date first.
  grid.UpdateLayout();
  // Counts rows from the first visible one and aims at the middle of the row. With a header of 24,
  // rows of 20 and first visible row 2, row 5 gives 24 + 3 * 20 + 10 = 94. The row must be
  // scrolled into view for the point to hit it.
  const int32_t y = grid.HeaderHeight() + (row - grid.Grid().GetFirstVisibleRow()) * grid.RowHeight() +
                    grid.RowHeight() / 2;
  // The x is the middle of the whole canvas, whichever column lies there. A test that needs a
  // certain column works out its own point, as the check box test at the end does.
  return grid.Canvas()->ClientToScreen(wxPoint(grid.Canvas()->GetClientSize().x / 2, y));
}

// Turns the packed cell text into UTF-16 and then UTF-8, for comparison with plain literals. The
// scratch buffer is handed to the grid and must live as long as the returned pointer is used. A
// null text gives an empty string.
std::string CellText(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  const char* packed = grid.GetCellText(row, column, scratch);
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

// Holds one document, one frame and the helpers that drive the controls. The members are public
// because the case functions of PickControlCases work on the fixture through a reference.
class PickControlUi : public testsupport::WindowTest {
 public:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    InstallDocumentModel();
    MakeDocument();
  }
  // The frame goes first: its pickers are bound to objects of the document, so they must be gone
  // before the document is.
  void TearDown() override {
    CloseFrame();
    doc.reset();
  }

  // Builds five places, P1 to P5, with the name Porto given to both P3 and P4, then two persons,
  // two sources and an education. It appends to places without clearing it, so a test that calls
  // it again must clear the vector first, or its indexes would still lead to the former document's
  // objects.
  void MakeDocument() {
    doc = std::make_unique<CGlobal>();
    const char* names[] = {"Bristol", "Lyon", "Porto", "Porto", "Gen\xC3\xA8ve"};
    int n = 0;
    for (const char* name : names) {
      auto* place = new CPlace;
      place->SetIdText(testsupport::Numbered("P", ++n).c_str());
      doc->AddToLists(place);
      place->SetPropertyTextMarked(Props::Place::kName, name);
      places.push_back(place);
    }
    // Lyon is the one place with a city, which gives its row a second text other than its
    // identifier.
    places[1]->SetPropertyTextMarked(Props::Place::kCity, "Rh\xC3\xB4ne");
    // The first person starts with Bristol as birth place and the second with none, so tests can
    // begin from a set or an empty reference.
    person = NewPerson("I1", places[0]);
    second = NewPerson("I2", nullptr);
    withUrl = NewSource("S1", "Parish register", "https://example.org/a&b");
    withoutUrl = NewSource("S2", "Family bible", "");
    education = new CEducation;
    education->SetIdText("E1");
    doc->AddToLists(education);
  }

  // Adds the person to the document before the birth place is set. A null birthPlace leaves the
  // property unset.
  CIndividual* NewPerson(const char* id, CPlace* birthPlace) {
    auto* individual = new CIndividual;
    individual->SetIdText(id);
    doc->AddToLists(individual);
    if (birthPlace) {
      PropertyValue value;
      value.SetObject(birthPlace);
      individual->SetProperty(Props::Individual::kBirthPlace, value, 0);
    }
    return individual;
  }

  CSourceCitation* NewSource(const char* id, const char* title, const char* url) {
    auto* source = new CSourceCitation;
    source->SetIdText(id);
    doc->AddToLists(source);
    doc->SetPropertyFromText(*source, kSourcePropTitle, title);
    // An empty link is not stored at all, so the source truly lacks the property.
    if (*url) doc->SetPropertyFromText(*source, kSourcePropUrl, url);
    return source;
  }

  // Builds the window that owns the pickers. The places of the controls are fixed: the button at x
  // = 300 lies clear of the pickers, which span x = 10 to 270, so LeaveField can reach it.
  void OpenFrame(bool rightToLeft = false) {
    frame = new wxFrame(nullptr, wxID_ANY, "Pick", wxPoint(20, 20), wxSize(560, 420));
    // The direction is set before the panel and the controls exist, because children take it from
    // their parent when they are created.
    if (rightToLeft) frame->SetLayoutDirection(wxLayout_RightToLeft);
    panel = new wxPanel(frame);
    other = new wxButton(panel, kOtherButtonId, "Other", wxPoint(300, 10), wxSize(100, 30));
    // Plays the owner's part: it counts selection changes and answers the request for marked
    // objects with the address of the fixture's own list. While that list is empty the event's
    // result stays as it came.
    panel->Bind(EVT_ZQ_COMBO, [this](CComboEvent& event) {
      if (event.code == CBN_SELCHANGE) ++selChanges;
      if (event.code == kPickNoticeMarkedObjects && !marked.IsEmpty())
        event.result = reinterpret_cast<intptr_t>(&marked);
    });
    frame->Show();
    // Simulated clicks hit whatever window is on top at the screen point, so the frame is raised
    // and given time to appear.
    frame->Raise();
    PumpEvents(100);
  }
  // Destroy only schedules the deletion of a top-level window, and the events pumped afterwards
  // carry it out. TearDown may call this again after a test has closed the frame, hence the null
  // check. The panel and button pointers are not reset and are good only while the frame is open.
  void CloseFrame() {
    if (frame) frame->Destroy();
    frame = nullptr;
    PumpEvents(50);
  }

  // OpenFrame must have run, as the panel is the parent. The default y of 10 with a height of 28
  // ends at 38, so a second picker at y = 60 does not overlap the first.
  CPickControl* AddPicker(int id, uint32_t style, IRuntimeObject* object, int32_t property, int y = 10) {
    auto* picker = static_cast<CPickControl*>(CreatePickControl(panel, id, style, wxPoint(10, y), wxSize(260, 28)));
    picker->BindProperty(object, property);
    PumpEvents(50);
    return picker;
  }

  // Selecting the old text first makes the typed text replace it. The focus stays in the field, so
  // a test that wants the effect of leaving calls LeaveField next. The picker must have an edit
  // field, which list mode does not.
  void TypeInto(CPickControl& picker, const char* text) {
    picker.Edit()->SetFocus();
    picker.Edit()->SelectAll();
    PumpEvents(30);
    wxUIActionSimulator sim;
    sim.Text(text);
    PumpEvents(120);
  }
  // Clicking the button takes the focus away from the picker. Nothing in the fixture is bound to
  // the button's own click.
  void LeaveField() { ClickWindow(*other); }
  void OpenList(CComboBase& combo) {
    // The rectangle is in the control's own coordinates. With left 232 and right 260 the click
    // goes to x = 246, then converted to the screen.
    const RECT button = combo.ButtonRect();
    ClickAt(combo.ClientToScreen(wxPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2)));
  }
  // Collects the places anew on each call, so creations and removals show at once.
  int32_t PlaceCount() {
    PtrArray list;
    doc->CollectObjectsOfType(kTypePlace, list);
    return list.GetCount();
  }
  // Returns the texts of one column from top to bottom, command rows such as "New Place..."
  // included. Column 0 holds the name and column 1 the second text.
  std::vector<std::string> Rows(CComboBase& combo, int32_t column = 0) {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < combo.GetCount(); ++row) rows.push_back(CellText(combo.Grid(), row, column));
    return rows;
  }
  // Compares the whole cell text, so a command row is found only if its key, such as "(Ctrl+E)",
  // is given too.
  static bool Has(const std::vector<std::string>& rows, const std::string& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
  }

  std::unique_ptr<CGlobal> doc;
  // These pointers lead to objects added to doc. They are good only as long as that document lives
  // and are renewed by MakeDocument.
  std::vector<CPlace*> places;
  CIndividual* person = nullptr;
  CIndividual* second = nullptr;
  CSourceCitation* withUrl = nullptr;
  CSourceCitation* withoutUrl = nullptr;
  CEducation* education = nullptr;
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  wxButton* other = nullptr;
  // Filled by a test before the list is opened. The handler in OpenFrame hands out its address, so
  // it has to stay in place while pickers exist.
  PtrArray marked;
  int selChanges = 0;
};

// The behaviours of the control, each case on a fresh document and window.
TEST_F(PickControlUi, PickControlCases) {
  struct Case {
    const char* name;
    std::function<void(PickControlUi&)> run;
  };
  const Case cases[] = {
      {"an exact name references the existing place",
       [](PickControlUi& t) {
         // The second person has no birth place, so the reference starts out as null and any later
         // value comes from the typed name.
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.second, Props::Individual::kBirthPlace);
         EXPECT_EQ(picker->GetReferencedObject(), nullptr);
         t.TypeInto(*picker, "Lyon");
         t.LeaveField();
         EXPECT_EQ(picker->GetReferencedObject(), t.places[1]);
         // Passing true allows a place to be created, but the name already exists, so the same
         // object comes back and the count stays at 5.
         EXPECT_EQ(picker->GetReferencedObject(true), t.places[1]);
         EXPECT_EQ(t.PlaceCount(), 5);
         EXPECT_GE(t.selChanges, 1);
       }},
      {"a new name references nothing until 0xA42 creates exactly one place",
       [](PickControlUi& t) {
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.person, Props::Individual::kBirthPlace);
         EXPECT_EQ(picker->GetReferencedObject(), t.places[0]);
         t.TypeInto(*picker, "Zagreb");
         t.LeaveField();
         // An unknown name reads as no reference. The former one, Bristol, must not show through,
         // and just asking must not create a place.
         EXPECT_EQ(picker->GetReferencedObject(), nullptr);
         EXPECT_EQ(t.PlaceCount(), 5);
         IRuntimeObject* created = picker->GetReferencedObject(true);
         ASSERT_NE(created, nullptr);
         EXPECT_EQ(created->GetTypeCode(), kTypePlace);
         EXPECT_EQ(static_cast<CDocObject*>(created)->GetPropertyText(kPropName).ToUtf8(), "Zagreb");
         // A second request must return the place made by the first. The count goes from 5 to 6,
         // not 7.
         EXPECT_EQ(picker->GetReferencedObject(true), created);
         EXPECT_EQ(t.PlaceCount(), 6);
       }},
      {"New then Cancel leaves no place and restores the reference",
       [](PickControlUi& t) {
         PickTestSheets sheets;
         // Declared after the host it installs, so it is destroyed first and the host is
         // uninstalled while it still exists.
         ScopedInstall<IPropertySheetHost, &SetPropertySheetHost> install(&sheets);
         testsupport::ModalDialogs dialogs;
         // The answer must be queued before Ctrl+N: the sheet opens and ends inside the event pump
         // below, which returns after it has been cancelled.
         dialogs.Queue([](wxDialog& sheet) { PressDialogButton(sheet, wxID_CANCEL); });
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.person, Props::Individual::kBirthPlace);
         const auto steps = t.doc->History().GetActionCount();
         picker->Edit()->SetFocus();
         PumpEvents(30);
         wxUIActionSimulator sim;
         sim.Char('n', wxMOD_CONTROL);
         PumpEvents(400);
         EXPECT_EQ(sheets.runs, 1);
         EXPECT_NE(sheets.lastFlags & CZarqObject::kSheetForNewObject, 0u) << "the sheet says it is a new place";
         EXPECT_EQ(t.PlaceCount(), 5);
         EXPECT_EQ(picker->GetReferencedObject(), t.places[0]);
         EXPECT_EQ(picker->GetTextW(), u"Bristol");
         // The cancelled place must not stay on the control's list of creations either.
         EXPECT_TRUE(picker->GetCreatedObjects().empty());
         // Cancelling may not take away steps that were in the history before, so the count must
         // not fall below its starting value.
         EXPECT_GE(t.doc->History().GetActionCount(), steps);
       }},
      {"a place made by one control is listed by a second one",
       [](PickControlUi& t) {
         CPickControl* first = t.AddPicker(kPickerId, CBS_DROPDOWN, t.person, Props::Individual::kBirthPlace);
         CPickControl* next = t.AddPicker(kSecondPickerId, CBS_DROPDOWN, t.second, Props::Individual::kBirthPlace, 60);
         // Opening the second list first fills it without Zagreb. Otherwise the later check that
         // it is unfilled would prove nothing.
         t.OpenList(*next);
         EXPECT_FALSE(Has(t.Rows(*next), "Zagreb"));
         t.LeaveField();
         t.TypeInto(*first, "Zagreb");
         IRuntimeObject* created = first->GetReferencedObject(true);
         ASSERT_NE(created, nullptr);
         // The creation in the first control has marked the second one's list as out of date, so
         // the next opening builds it again.
         EXPECT_FALSE(next->IsListFilled());
         t.OpenList(*next);
         const std::vector<std::string> rows = t.Rows(*next);
         ASSERT_TRUE(Has(rows, "Zagreb"));
         // Chosen with the mouse, the new place is the second control's.
         const int32_t row = static_cast<int32_t>(std::find(rows.begin(), rows.end(), "Zagreb") - rows.begin());
         // The row's index in the collected texts is also its row in the grid, since Rows reads
         // from row 0 without gaps.
         ClickAt(RowPoint(next->GridWindow(), row));
         PumpEvents(100);
         EXPECT_EQ(next->GetReferencedObject(), created);
       }},
      {"same name and second text show the identifiers",
       [](PickControlUi& t) {
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.person, Props::Individual::kBirthPlace);
         t.OpenList(*picker);
         // Both columns are read from the same open list, so entry i of one belongs to entry i of
         // the other.
         const std::vector<std::string> names = t.Rows(*picker), seconds = t.Rows(*picker, 1);
         std::vector<std::string> portoSeconds;
         for (size_t i = 0; i < names.size(); ++i)
           if (names[i] == "Porto") portoSeconds.push_back(seconds[i]);
         ASSERT_EQ(portoSeconds.size(), 2u);
         EXPECT_NE(portoSeconds[0], portoSeconds[1]);
         // The two rows may come in either order. They differ, and one is P3 or P4, the
         // identifiers of the two Portos.
         EXPECT_TRUE(portoSeconds[0] == "P3" || portoSeconds[0] == "P4") << portoSeconds[0];
         // A name that is not repeated shows its second text.
         for (size_t i = 0; i < names.size(); ++i)
           if (names[i] == "Lyon") { EXPECT_NE(seconds[i], "P2"); }
         // Sorted by name; the commands follow, bold.
         EXPECT_EQ(names[0], "Bristol");
         // The last row is checked twice: against the control's own command text, and against the
         // English wording with its key.
         EXPECT_EQ(names.back(), U16ToUtf8(picker->CommandText("ObjectNew0", true)));
         EXPECT_EQ(names.back(), "New Place...   (Ctrl+N)");
         // An object's row carries the object's address as item data, while a command row carries
         // a fixed code such as kPickRowNew.
         EXPECT_EQ(picker->GetItemData(picker->GetCount() - 1), kPickRowNew);
       }},
      {"a property the collection lacks disables the control",
       [](PickControlUi& t) {
         // The person has no property 9999. The second picker gets a property that does exist, the
         // first name, but it is no reference to an object; both controls must end up disabled.
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.person, 9999);
         EXPECT_FALSE(picker->IsEnabled());
         // Even with creation allowed, a disabled control gives null.
         EXPECT_EQ(picker->GetReferencedObject(true), nullptr);
         CPickControl* plain = t.AddPicker(kSecondPickerId, CBS_DROPDOWN, t.person, Props::Individual::kNameFirst, 60);
         EXPECT_FALSE(plain->IsEnabled());
       }},
      {"list mode: no field, <No Place> first, no New",
       [](PickControlUi& t) {
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWNLIST, t.person, Props::Individual::kBirthPlace);
         EXPECT_EQ(picker->Edit(), nullptr);
         EXPECT_FALSE(picker->CanCreate());
         t.OpenList(*picker);
         const std::vector<std::string> rows = t.Rows(*picker);
         ASSERT_FALSE(rows.empty());
         EXPECT_EQ(rows.front(), "<No Place>");
         // Going through the whole list shows that no row offers New, wherever it might stand.
         for (int32_t row = 0; row < picker->GetCount(); ++row) EXPECT_NE(picker->GetItemData(row), kPickRowNew);
         EXPECT_FALSE(Has(rows, "Edit Place...   (Ctrl+E)"));
         // Choosing "<No Place>" clears the reference.
         ClickAt(RowPoint(picker->GridWindow(), 0));
         // Bristol was the reference before the click, so null here comes from choosing the first
         // row.
         EXPECT_EQ(picker->GetReferencedObject(), nullptr);
         EXPECT_GE(t.selChanges, 1);
       }},
      {"Open URL is greyed for a source without a link",
       [](PickControlUi& t) {
         PtrArray sources;
         // The education's source property takes a list, so the single source is wrapped in one.
         // The picker then reads that one entry as its reference.
         sources.Add(t.withoutUrl);
         PropertyValue value;
         value.SetList(&sources);
         ASSERT_EQ(t.education->SetProperty(Props::Education::kSource, value, 0), kPropOk);
         CPickControl* picker = t.AddPicker(kPickerId, CBS_DROPDOWN, t.education, Props::Education::kSource);
         ASSERT_EQ(picker->GetReferencedObject(), t.withoutUrl);
         // The menu belongs to this pointer and the items found in it belong to the menu. Building
         // a second menu below destroys the first, so the item must be looked up again.
         std::unique_ptr<wxMenu> menu = picker->BuildContextMenu();
         // Command numbers are converted to wx ids by MenuItemId, and MenuCommand turns an item's
         // id back for the order checks.
         wxMenuItem* open = menu->FindItem(MenuItemId(kPickCmdOpenUrl));
         ASSERT_NE(open, nullptr);
         EXPECT_FALSE(open->IsEnabled());
         // The commands stand first, in their order.
         EXPECT_EQ(MenuCommand(menu->FindItemByPosition(0)->GetId()), static_cast<uint32_t>(kPickCmdOpenUrl));
         EXPECT_EQ(MenuCommand(menu->FindItemByPosition(1)->GetId()), static_cast<uint32_t>(kPickCmdPick));
         EXPECT_EQ(MenuCommand(menu->FindItemByPosition(2)->GetId()), static_cast<uint32_t>(kPickCmdEdit));
         EXPECT_EQ(MenuCommand(menu->FindItemByPosition(3)->GetId()), static_cast<uint32_t>(kPickCmdNew));
         // A source with a link offers it, its ampersand shown as itself.
         t.TypeInto(*picker, "Parish register");
         t.LeaveField();
         ASSERT_EQ(picker->GetReferencedObject(), t.withUrl);
         menu = picker->BuildContextMenu();
         open = menu->FindItem(MenuItemId(kPickCmdOpenUrl));
         ASSERT_NE(open, nullptr);
         EXPECT_TRUE(open->IsEnabled());
         // GetItemLabelText strips the mnemonic marks. A link put into the label unchanged would
         // read "ab" here, so its ampersand has to be doubled there to come back as "a&b".
         EXPECT_NE(open->GetItemLabelText().utf8_string().find("https://example.org/a&b"), std::string::npos)
             << open->GetItemLabelText().utf8_string();
       }},
  };
  // The first pass replaces the document made by SetUp. An ASSERT that fails inside a case returns
  // from that case's function alone, so the frame is still closed and the next case still runs,
  // while the trace names the case in the failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // MakeDocument appends, so without this places[1] would still point into the previous case's
    // document.
    places.clear();
    MakeDocument();
    selChanges = 0;
    OpenFrame();
    c.run(*this);
    CloseFrame();
    doc.reset();
  }
}

// An object deleted behind the control's back (undo, another window) reads
// as no reference, and the list never offers it.
TEST_F(PickControlUi, DeletedObjectsAreNeverHandedOut) {
  OpenFrame();
  CPickControl* picker = AddPicker(kPickerId, CBS_DROPDOWN, person, Props::Individual::kBirthPlace);
  ASSERT_EQ(picker->GetReferencedObject(), places[0]);
  PtrArray gone;
  gone.Add(places[0]);
  // The deletion goes straight to the document, and the test tells the picker nothing about it.
  doc->DeleteObjects(gone, nullptr);
  EXPECT_EQ(picker->GetReferencedObject(), nullptr);
  // With true the answer is null as well, not a newly made object.
  EXPECT_EQ(picker->GetReferencedObject(true), nullptr);
  // Forces the list to be built again on opening, so the rows checked come from the document as it
  // is now.
  picker->MarkListUnfilled();
  OpenList(*picker);
  EXPECT_FALSE(Has(Rows(*picker), "Bristol"));
}

// The owner's marked objects lead the list in italics (check state 1).
TEST_F(PickControlUi, MarkedObjectsComeFirst) {
  OpenFrame();
  // The list is filled before the picker opens its own, because the owner's answer is empty until
  // then.
  marked.Add(places[4]);
  marked.Add(places[1]);
  marked.Add(person);  // the bound object is never offered
  CPickControl* picker = AddPicker(kPickerId, CBS_DROPDOWN, person, Props::Individual::kBirthPlace);
  OpenList(*picker);
  ASSERT_GE(picker->GetCount(), 2);
  EXPECT_EQ(picker->GetItemData(0), reinterpret_cast<uintptr_t>(places[4]));
  EXPECT_EQ(picker->GetItemData(1), reinterpret_cast<uintptr_t>(places[1]));
  EXPECT_EQ(picker->Grid().GetRowRecord(0)->Check(), 1u);
  // Row 2 is the first one after the two marked places, so it must be unchecked. It also shows
  // that the person added to the marks got no row.
  EXPECT_EQ(picker->Grid().GetRowRecord(2)->Check(), 0u);
  SaveScreenshot(*frame, "pick-control-marked");
}

// Created objects nothing refers to go with the control.
TEST_F(PickControlUi, UnbindingRemovesUnusedCreations) {
  OpenFrame();
  CPickControl* kept = AddPicker(kPickerId, CBS_DROPDOWN, person, Props::Individual::kBirthPlace);
  // Each picker makes a place of its own, Zagreb and Split. What differs is whether an object of
  // the document refers to it in the end.
  TypeInto(*kept, "Zagreb");
  IRuntimeObject* used = kept->GetReferencedObject(true);
  CPickControl* dropped = AddPicker(kSecondPickerId, CBS_DROPDOWN, second, Props::Individual::kBirthPlace, 60);
  TypeInto(*dropped, "Split");
  ASSERT_NE(dropped->GetReferencedObject(true), nullptr);
  // The page stores the first control's choice; the second one's is dropped.
  PropertyValue value;
  // Storing Zagreb as the person's birth place is what saves it; nothing refers to Split.
  value.SetObject(used);
  person->SetProperty(Props::Individual::kBirthPlace, value, 0);
  // Five places from the fixture and two creations make 7. Destroying the second picker removes
  // Split and leaves 6, and destroying the first changes nothing.
  EXPECT_EQ(PlaceCount(), 7);
  dropped->Destroy();
  PumpEvents(50);
  EXPECT_EQ(PlaceCount(), 6);
  kept->Destroy();
  PumpEvents(50);
  EXPECT_EQ(PlaceCount(), 6);
  EXPECT_TRUE(IsObjectInDocument(*doc, used));
}

// 400 places of one name with different addresses: none is ambiguous by
// its texts, but once 50,000 comparisons of the name are spent, the rest are
// told apart by their identifiers.
TEST_F(PickControlUi, NameComparisonsAreCapped) {
  // 400 equal names make 400 * 399 / 2 = 79,800 pairs, well beyond the 50,000 comparisons allowed,
  // so the limit is certain to be reached.
  constexpr int kSame = 400;
  for (int i = 0; i < kSame; ++i) {
    auto* place = new CPlace;
    // The identifiers begin with Q and the addresses with Street, so the second text of a row
    // tells which of the two the control chose.
    place->SetIdText(testsupport::Numbered("Q", i).c_str());
    doc->AddToLists(place);
    place->SetPropertyTextMarked(Props::Place::kName, "Springfield");
    place->SetPropertyTextMarked(Props::Place::kCity, ("Street " + std::to_string(i)).c_str());
  }
  OpenFrame();
  CPickControl* picker = AddPicker(kPickerId, CBS_DROPDOWN, person, Props::Individual::kBirthPlace);
  // Fills the list by a direct call; no click or open list is needed to read its rows.
  picker->FillOnDropDown(false);
  int withAddress = 0, withId = 0;
  for (int32_t row = 0; row < picker->GetCount(); ++row) {
    if (CellText(picker->Grid(), row, 0) != "Springfield") continue;
    // This local hides the fixture's person of the same name inside the loop.
    const std::string second = CellText(picker->Grid(), row, 1);
    // rfind with position 0 can match only at the start, so this is a test for the prefix Q.
    if (second.rfind("Q", 0) == 0) ++withId;
    else if (second.find("Street") != std::string::npos) ++withAddress;
  }
  // Every Springfield row must show one of the two texts, none may be blank or left out.
  EXPECT_EQ(withAddress + withId, kSame);
  // Pairs among the first n rows: n (n - 1) / 2 <= 50,000 for n up to 316.
  EXPECT_GT(withAddress, 250);
  // 316 rows make 49,770 pairs and 317 make 50,086, so about 316 keep their address and some 84
  // fall back to identifiers. The bounds of 250 and 50 leave room on both sides.
  EXPECT_GT(withId, 50);
}

TEST_F(PickControlUi, OpenPlacePickerScreenshots) {
  for (bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "Hebrew" : "English");
    // Declared outside the if, so that the language pack lives until the end of the pass, after
    // the frame that shows its texts has been closed.
    std::unique_ptr<testsupport::FakeLanguagePack> pack;
    if (hebrew) {
      pack = std::make_unique<testsupport::FakeLanguagePack>();
      pack->texts = {{"MenuItems|ObjectPick0", "\xD7\x91\xD7\x97\xD7\xA8 {0}..."},
                     {"MenuItems|ObjectEdit0", "\xD7\xA2\xD7\xA8\xD7\x95\xD7\x9A {0}..."},
                     {"MenuItems|ObjectNew0", "{0} \xD7\x97\xD7\x93\xD7\xA9..."}};
      // Has to be set before the frame and its controls are created. It is switched off again at
      // the end of the pass.
      SetRightToLeftLayout(true);
    }
    places.clear();
    MakeDocument();
    // Done in both passes, so the English list also shows a right-to-left name among left-to-right
    // ones.
    places[2]->SetPropertyTextMarked(Props::Place::kName, "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D");
    OpenFrame(hebrew);
    CPickControl* picker = AddPicker(kPickerId, CBS_DROPDOWN, person, Props::Individual::kBirthPlace);
    // This name takes the place of {0} in the command texts. In the Hebrew pattern for New it
    // stands first, which the check of the last row relies on.
    if (hebrew) picker->SetKindDisplayName("\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9D");
    OpenList(*picker);
    EXPECT_TRUE(picker->IsDropped());
    const std::vector<std::string> rows = Rows(*picker);
    // Only the beginning is compared, because the key text follows the command in the same cell.
    if (hebrew) { EXPECT_EQ(rows.back().rfind("\xD7\x9E\xD7\xA7\xD7\x95\xD7\x9D \xD7\x97\xD7\x93\xD7\xA9...", 0), 0u) << rows.back(); }
    EXPECT_FALSE(SaveScreenshot(*frame, hebrew ? "pick-control-open-he" : "pick-control-open-en").empty());
    CloseFrame();
    SetRightToLeftLayout(false);
  }
}

// The many-pick dialog: two rows chosen with Ctrl+click come back; the
// excluded object is never listed.
TEST_F(PickControlUi, PickDialogChoosesTwo) {
  // Runs the same choice in English and in Hebrew: a click on row 0, a Ctrl+click on row 2, then
  // OK. What the dialog shows is copied into locals while it is open and checked after it has
  // closed.
  for (bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "Hebrew" : "English");
    std::unique_ptr<testsupport::FakeLanguagePack> pack;
    if (hebrew) {
      pack = std::make_unique<testsupport::FakeLanguagePack>();
      pack->texts = {{"1747|txtCaption", "\xD7\x91\xD7\x97\xD7\xA8 #U"},
                     {"1747|txtHintPick", "\xD7\x9C\xD7\x97\xD7\xA5 \xD7\xA4\xD7\xA2\xD7\x9E\xD7\x99\xD7\x99\xD7\x9D \xD7\xA2\xD7\x9C #U"},
                     {"1747|txtPickColumn", "\xD7\x91\xD7\x97\xD7\xA8"},
                     {"1747|txtHintPickMany", ".  \xD7\x9B\xD7\x93\xD7\x99 \xD7\x9C\xD7\x91\xD7\x97\xD7\x95\xD7\xA8 \xD7\x9B\xD7\x9E\xD7\x94 #U \xD7\xA1\xD7\x9E\xD7\xA0\xD7\x95 \xD7\x90\xD7\xAA \xD7\x94\xD7\xAA\xD7\x99\xD7\x91\xD7\x94 \xD7\x90\xD7\x95 \xD7\x9C\xD7\x97\xD7\xA6\xD7\x95 \xD7\xAA\xD7\x95\xD7\x9A \xD7\x94\xD7\x97\xD7\x96\xD7\xA7\xD7\xAA Ctrl."},
                     {"1747|btnCheck", "&\xD7\xA1\xD7\x9E\xD7\x9F"},
                     {"0|btnOK", "\xD7\x90\xD7\x99\xD7\xA9\xD7\x95\xD7\xA8"},
                     {"0|btnCancel", "\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C"}};
      SetRightToLeftLayout(true);
    }
    OpenFrame(hebrew);
    PtrArray exclude;
    // One of the two Portos is left out, so 4 of the 5 places are listed and the other Porto
    // remains.
    exclude.Add(places[3]);
    PtrArray picked;
    std::vector<uintptr_t> chosen;
    int32_t listed = -1;
    std::string title, hint, button;
    testsupport::ModalDialogs dialogs;
    // The action captures the locals by reference. That works because PickObjects does not return
    // until the dialog has ended.
    dialogs.Queue([&](wxDialog& dialog) {
      title = dialog.GetTitle().utf8_string();
      // A window that is not found gives an empty text, so the action can go on and press OK.
      hint = dialog.FindWindow(kPickHintId) ? dialog.FindWindow(kPickHintId)->GetLabel().utf8_string() : "";
      button = dialog.FindWindow(ToWxId(kPickButtonId)) ? dialog.FindWindow(ToWxId(kPickButtonId))->GetLabel().utf8_string() : "";
      auto* grid = dynamic_cast<CGridWindow*>(dialog.FindWindow(kPickGridId));
      // Without a grid there is nothing to click. Cancelling ends the dialog, and the expectation
      // on PickObjects then fails instead of the test waiting.
      if (!grid) {
        dialog.EndModal(wxID_CANCEL);
        return;
      }
      listed = grid->Grid().GetRowCount();
      wxUIActionSimulator sim;
      ClickAt(RowPoint(*grid, 0));
      // Ctrl is held down through the X server, so it must be released after the second click, or
      // the later clicks would count as Ctrl+clicks too.
      sim.KeyDown(WXK_CONTROL);
      PumpEvents(30);
      ClickAt(RowPoint(*grid, 2));
      sim.KeyUp(WXK_CONTROL);
      PumpEvents(60);
      // The rows' data has to be read before OK, since the grid goes away with the dialog.
      chosen = {grid->Grid().GetRowData(0), grid->Grid().GetRowData(2)};
      SaveScreenshot(dialog, hebrew ? "pick-dialog-many-he" : "pick-dialog-many-en");
      PressDialogButton(dialog, wxID_OK);
    });
    EXPECT_TRUE(PickObjects(frame, *doc, kTypePlace, picked, &exclude));
    EXPECT_EQ(listed, 4);
    ASSERT_EQ(picked.GetCount(), 2);
    // The order of the picked objects is left open: each has to be one of the two chosen rows.
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), reinterpret_cast<uintptr_t>(picked.GetAt(0))), chosen.end());
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), reinterpret_cast<uintptr_t>(picked.GetAt(1))), chosen.end());
    EXPECT_EQ(picked.Find(places[3]), -1);
    if (!hebrew) { EXPECT_EQ(title, "Pick Places"); }
    // Every text of the dialog comes from the language in force.
    std::replace(hint.begin(), hint.end(), '\n', ' ');
    // Compares two truths: in English hebrew is false, so "multiple" must be found; in Hebrew it
    // must be absent. The button text below is checked the same way.
    EXPECT_EQ(hint.find("multiple") == std::string::npos, hebrew) << hint;
    EXPECT_EQ(button.find("Check") == std::string::npos, hebrew) << button;
    CloseFrame();
    SetRightToLeftLayout(false);
  }
}

// A check in the "Pick" column wins over the selection; one pick returns the
// current row, and Cancel returns nothing.
TEST_F(PickControlUi, PickDialogChecksAndSinglePick) {
  // Opens three dialogs in turn: a checked row against a selected one, a single pick confirmed,
  // and a single pick cancelled.
  OpenFrame();
  testsupport::ModalDialogs dialogs;
  uintptr_t checkedRow = 0;
  dialogs.Queue([&](wxDialog& dialog) {
    auto* grid = dynamic_cast<CGridWindow*>(dialog.FindWindow(kPickGridId));
    if (!grid) return dialog.EndModal(wxID_CANCEL);
    ClickAt(RowPoint(*grid, 0));  // selects row 0
    // The check box of row 3 (the "Pick" column is the first).
    grid->UpdateLayout();
    // The dialog has just opened with its first row at the top, so no scroll offset is needed.
    // With a header of 24 and rows of 20, row 3 gives 24 + 60 + 10 = 94. The x of 10 falls in the
    // first column.
    const int32_t y = grid->HeaderHeight() + 3 * grid->RowHeight() + grid->RowHeight() / 2;
    ClickAt(grid->Canvas()->ClientToScreen(wxPoint(10, y)));
    checkedRow = grid->Grid().GetRowData(3);
    PressDialogButton(dialog, wxID_OK);
  });
  PtrArray picked;
  EXPECT_TRUE(PickObjects(frame, *doc, kTypePlace, picked));
  // Row 0 is selected and row 3 is checked, yet one object comes back: the selection does not
  // count once a box is checked.
  ASSERT_EQ(picked.GetCount(), 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(picked.GetAt(0)), checkedRow);

  dialogs.Queue([&](wxDialog& dialog) {
    auto* grid = dynamic_cast<CGridWindow*>(dialog.FindWindow(kPickGridId));
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Pick Place");
    // The object passed in is the current row when the dialog opens, so pressing OK straight away
    // returns Lyon.
    if (grid) { EXPECT_EQ(grid->Grid().GetCurData(), reinterpret_cast<uintptr_t>(places[1])); }
    PressDialogButton(dialog, wxID_OK);
  });
  EXPECT_EQ(PickObject(frame, *doc, kTypePlace, places[1]), places[1]);
  dialogs.Queue([](wxDialog& dialog) { PressDialogButton(dialog, wxID_CANCEL); });
  // Cancel gives null and not the object passed in, so a caller can tell it from confirming the
  // old choice.
  EXPECT_EQ(PickObject(frame, *doc, kTypePlace, places[1]), nullptr);
}

}  // namespace
