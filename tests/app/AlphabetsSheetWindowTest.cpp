// Language > Alphabets... in the running editor: the sheet's four pages as
// the user pages through them, another alphabet chosen on the first and
// confirmed, and the next import of a file that names no alphabet read in
// the chosen one.

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <fstream>
#include <set>
#include <string>

#include "controls/AlphabetsSheet.h"
#include "controls/ImportFileDialog.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/CodePages.h"
#include "localisation/LanguageTable.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/support/LogTexts.h"

namespace {

// Drives the running editor through its menu and dialogs by sending events to their handlers; the
// code that answers a modal dialog is queued before the command that opens it. The fixture opens a
// tree for each test, lends helpers that choose a menu item, press a button and read back grid
// rows and surnames, and puts the shared active code page back at the end. One test follows a
// choice from the sheet into the stored setting and on to an import, one leaves the sheet by
// Cancel, and one fills the lists directly without a sheet.
class AlphabetsSheetWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip in the base SetUp leaves only that function, so this one has to stop by itself before
    // it opens a tree.
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Alphabets tree.zql", 4, wxSize(1100, 760)));
  }
  void TearDown() override {
    // The active code page outlives the fixture: the first test ends on 1251, and the others
    // expect to start from the system's.
    SetActiveCodePage(kSystemCodePage);
    EditorFixture::TearDown();
  }

  // The menu item as the menu bar holds it, chosen.
  void Choose(int id, const wxString& menuTitle) {
    wxMenuBar* bar = ShownMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar->FindItem(id, &menu);
    ASSERT_NE(item, nullptr);
    // FindItem hands back the menu that directly holds the item, so an item moved to another menu
    // or into a submenu fails here.
    EXPECT_EQ(menu, bar->GetMenu(bar->FindMenu(menuTitle)));
    EXPECT_TRUE(item->IsEnabled());
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetEventObject(menu);
    // ProcessEvent runs the handler before it returns. When the command opens a modal dialog, this
    // call lasts until that dialog closes, which is why its answers must be queued beforehand.
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(200);
  }

  static void Press(wxWindow& button) {
    // The click goes straight to the button's handler, so neither pointer position nor focus
    // matters; the events pumped afterwards let its effects settle.
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(150);
  }

  static int32_t GridRows(wxWindow& page) {
    auto* grid = dynamic_cast<CGridWindow*>(page.FindWindow(kAlphabetsGridId));
    // -1 tells a page without a grid from one whose grid is empty, and it fails both the exact and
    // the at-least comparison of the caller.
    return grid ? grid->Grid().GetRowCount() : -1;
  }

  std::set<std::string> LastNames() {
    // A set folds people of the same surname together, so count() answers 1 or 0 however many
    // share it. The document is asked anew on each call, which lets people added by an import show
    // up.
    std::set<std::string> out;
    PtrArray people;
    doc->Global().GetObjectsOfType(people, kTypeIndividual);
    for (void* item : people) {
      PropertyValue value;
      static_cast<IRuntimeObject*>(item)->GetProperty(Props::Individual::kNameLast, value, 0);
      out.insert(U16ToUtf8(value.ToText().ToWide()));
    }
    return out;
  }
};

TEST_F(AlphabetsSheetWindow, TheChosenAlphabetReadsTheNextImport) {
  ASSERT_EQ(GetActiveCodePage(), kSystemCodePage);
  // The expectations about the sheet stand inside the queued function and would not run if no
  // dialog opened; the count checked after the command catches that.
  int shown = 0;
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    ++shown;
    EXPECT_EQ(dialog.GetTitle(), "Zarquel Alphabets");
    auto* sheet = dynamic_cast<wxPropertySheetDialog*>(&dialog);
    // A failed ASSERT in here leaves only this function, not the test, so the checks after the
    // command still run.
    ASSERT_NE(sheet, nullptr);
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    ASSERT_EQ(book->GetPageCount(), 4u);
    EXPECT_EQ(dialog.FindWindow(wxID_APPLY), nullptr) << "no Apply button";
    testsupport::PumpEvents(200);

    // The active alphabet: the system's shown, the list on the active one.
    wxWindow* first = book->GetPage(0);
    auto* system = dynamic_cast<wxStaticText*>(first->FindWindow(kAlphabetsSystemCodePageId));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetLabel(), "Western European/US (Windows)  (code page 1252)");
    auto* combo = dynamic_cast<wxChoice*>(first->FindWindow(kAlphabetsActiveComboId));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetStringSelection(), "Western European/US (Windows)  (1252)");
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "alphabets-active").empty());

    // Paged through like a user: each page filled when it shows.
    const char* shots[] = {"", "alphabets-charsets", "alphabets-languages", "alphabets-fonts"};
    // Indexed by page number, with entry 0 only a filler because the loop starts at 1. The
    // character sets and languages must match their tables exactly; the fonts depend on the
    // machine, so at least one is enough.
    const int32_t minimumRows[] = {0, CodePageTable().count, static_cast<int32_t>(LanguageTable().size()), 1};
    for (size_t page = 1; page < 4; ++page) {
      // SetSelection sends the page-change events, unlike ChangeSelection. The rows are counted
      // only after it, since a page is filled when it shows.
      book->SetSelection(page);
      testsupport::PumpEvents(250);
      const int32_t rows = GridRows(*book->GetPage(page));
      if (page == 3) { EXPECT_GE(rows, minimumRows[page]) << "fonts"; }
      else { EXPECT_EQ(rows, minimumRows[page]) << page; }
      EXPECT_FALSE(testsupport::SaveScreenshot(dialog, shots[page]).empty());
    }

    // Cyrillic (Windows) chosen in the list, then OK.
    book->SetSelection(0);
    testsupport::PumpEvents(150);
    const int cyrillic = combo->FindString("Cyrillic (Windows)  (1251)");
    ASSERT_NE(cyrillic, wxNOT_FOUND);
    combo->SetFocus();
    combo->SetSelection(cyrillic);
    // SetSelection on a wxChoice sends no event, so the one a user's choice would cause is built
    // by hand, carrying the index of the chosen entry.
    wxCommandEvent chosen(wxEVT_CHOICE, combo->GetId());
    chosen.SetEventObject(combo);
    chosen.SetInt(cyrillic);
    combo->GetEventHandler()->ProcessEvent(chosen);
    testsupport::PumpEvents(100);
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "alphabets-active-chosen").empty());
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    Press(*ok);
  });
  ASSERT_NO_FATAL_FAILURE(Choose(static_cast<int>(kCmdAlphabets), "&Language"));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(GetActiveCodePage(), 1251u);
  // Kept for the next run, which starts with it; a setting that names no
  // alphabet is ignored.
  EXPECT_EQ(GetProfileInt("Settings", kActiveCodePageSetting, 0), 1251);
  // The active page is set back in memory first, so the 1251 that comes next can only have been
  // read from the setting.
  SetActiveCodePage(kSystemCodePage);
  EXPECT_EQ(RestoreActiveCodePage(), 1251u);
  // The restore above left 1251 active. Getting 1251 again with 1200 stored shows that the value
  // is passed over and the active page kept, not reset to the system's.
  WriteProfileInt("Settings", kActiveCodePageSetting, 1200);
  EXPECT_EQ(RestoreActiveCodePage(), 1251u);
  WriteProfileInt("Settings", kActiveCodePageSetting, 1251);

  // A GEDCOM file in Windows-1251 that names no character set, imported
  // with the alphabet left on "Automatic".
  const std::string file = dir.path() + "/cyrillic.ged";
  // The surname's bytes CF E5 F2 F0 EE E2 spell Петров in 1251 but would read as Ïåòðîâ in 1252.
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the import opens it.
  std::ofstream(file, std::ios::binary) << "0 HEAD\r\n1 SOUR Test\r\n1 GEDC\r\n2 VERS 5.5\r\n"
                                           "0 @I1@ INDI\r\n1 NAME \xC8\xE2\xE0\xED /\xCF\xE5\xF2\xF0\xEE\xE2/\r\n"
                                           "1 SEX M\r\n0 TRLR\r\n";
  std::string log;
  testsupport::ModalDialogs importing;
  importing.Queue([&](wxDialog& shownDialog) {
    auto* dialog = dynamic_cast<CImportFileDialog*>(&shownDialog);
    ASSERT_NE(dialog, nullptr);
    testsupport::PumpEvents(150);
    // The simulator types into whatever has the keyboard focus, so the dialog is raised and the
    // box focused first. Selecting all and deleting removes a file name already there.
    dialog->Raise();
    wxComboBox* box = dialog->FileBox();
    box->SetFocus();
    box->SelectAll();
    testsupport::PumpEvents(80);
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    sim.Text(file.c_str());
    testsupport::PumpEvents(150);
    // Typed keys can go astray; stopping here keeps the import from running on a wrong path.
    ASSERT_EQ(box->GetValue().utf8_string(), file);
    Press(*dialog->ImportButton());
    testsupport::PumpEvents(400);
    // The log is copied while the dialog is still open, because the checks after the menu command
    // need its text.
    log = testsupport::LogText(dialog->Log());
    EXPECT_TRUE(dialog->IsFinished()) << log;
    // Once the import is finished the same button is pressed a second time. Otherwise the modal
    // loop is ended directly, so that a failed import fails the test and does not hang it.
    if (dialog->IsFinished()) Press(*dialog->ImportButton());
    else dialog->EndModal(wxID_CANCEL);
  });
  Menu(971);
  testsupport::PumpEvents(200);
  const std::set<std::string> names = LastNames();
  // The name is expected in UTF-8: byte CF of the file is U+041F in 1251, which becomes D0 9F
  // here.
  EXPECT_EQ(names.count("\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"), 1u) << log;  // Petrov
  EXPECT_NE(log.find("1251"), std::string::npos) << log;
}

TEST_F(AlphabetsSheetWindow, CancelKeepsTheActiveAlphabet) {
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    auto* combo = dynamic_cast<wxChoice*>(dialog.FindWindow(kAlphabetsActiveComboId));
    ASSERT_NE(combo, nullptr);
    // The list stands on 932 when Cancel is pressed, but no choice event has been sent for it.
    combo->SetSelection(combo->FindString("Japanese (Shift-JIS)  (932)"));
    wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    Press(*cancel);
  });
  ASSERT_NO_FATAL_FAILURE(Choose(static_cast<int>(kCmdAlphabets), "&Language"));
  EXPECT_EQ(GetActiveCodePage(), kSystemCodePage);
}


TEST_F(AlphabetsSheetWindow, TheListsOfAlphabetsAndEncodings) {
  wxFrame* frame = editor->Frame();
  // Both controls become children of the editor's own frame, which outlives this block, so they
  // are destroyed explicitly at the end.
  auto* choice = new wxChoice(frame, wxID_ANY);
  auto* list = new wxListBox(frame, wxID_ANY);
  // Filled twice: the second fill replaces the first.
  FillCodePageCombo(*choice, 936, false);
  const int selected = FillCodePageCombo(*choice, 936, false);
  EXPECT_EQ(static_cast<int32_t>(choice->GetCount()), CodePageTable().count);
  EXPECT_EQ(choice->GetSelection(), selected);
  EXPECT_EQ(choice->GetStringSelection(), "Chinese Simplified (GB2312)  (936)");
  EXPECT_EQ(ComboCodePage(*choice, selected), 936u);
  // Installed only: the IA5 pages ICU lacks are not offered.
  EXPECT_EQ(FillCodePageCombo(*choice, 20105, true), -1);
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(choice->FindString("Western European (IA5)  (20105)"), wxNOT_FOUND);
  // An index outside the list, below or above, gives 0 and not an entry's code page.
  EXPECT_EQ(ComboCodePage(*choice, -1), 0u);
  EXPECT_EQ(ComboCodePage(*choice, 100000), 0u);

  // With true the automatic entry comes first and carries code page 0, the same value an index
  // outside the list gives.
  EXPECT_EQ(FillEncodingCombo(*list, 0, true), 0);
  EXPECT_EQ(list->GetString(0), "Auto-Detect / Auto-Select");
  EXPECT_EQ(ComboCodePage(*list, 0), 0u);
  // The refill drops the automatic entry, so UTF-8 moves to index 0 and 1201 is found at index 2.
  // A code page that is not listed, such as 4711 below, returns -1.
  EXPECT_EQ(FillEncodingCombo(*list, 1201, false), 2);
  EXPECT_EQ(list->GetString(0), "Unicode (UTF-8)  (65001)");
  EXPECT_EQ(ComboCodePage(*list, list->GetSelection()), 1201u);
  EXPECT_EQ(FillEncodingCombo(*list, 4711, false), -1);
  choice->Destroy();
  list->Destroy();
}

}  // namespace
