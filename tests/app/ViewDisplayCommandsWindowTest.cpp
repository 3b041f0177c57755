// The view's display commands, bookmarks, links and page renaming, driven
// through the menu commands of the running editor: the symbol switches
// change what the page shows and come back with the saved document, the
// property shown above the individuals follows the Display Format menu,
// bookmarks are set, gone to, gone back from and taken away again by undo,
// and a link's "?ID=" selects what "?id=" selects.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "controls/EditW.h"
#include "controls/FolderTab.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "objects/records/DataRecords.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/PackedTexts.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

class ViewDisplayCommands : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    savedFlags = GetAppFlags();
    SetAppFlags(savedFlags & ~kAppFlagDiagramDates);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Display tree.zql", 30, wxSize(1000, 700)));
    Attach(doc);
  }
  void TearDown() override {
    SetAppFlags(savedFlags);
    EditorFixture::TearDown();
  }
  void Attach(CZarqDocument* document) {
    doc = document;
    view = dynamic_cast<CZarqView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    testsupport::PumpEvents(200);
    // The tree in the middle of the window, for the pictures.
    const RECT b = GetObjectsUnionRect(doc->Global().DrawnObjects());
    view->CenterOn(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    testsupport::PumpEvents(50);
  }
  wxUpdateUIEvent Update(int id) {
    wxUpdateUIEvent event(id);
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    return event;
  }
  bool Checked(int id) {
    const wxUpdateUIEvent event = Update(id);
    return event.GetSetChecked() && event.GetChecked();
  }
  bool Enabled(int id) {
    const wxUpdateUIEvent event = Update(id);
    return !event.GetSetEnabled() || event.GetEnabled();
  }
  wxImage Picture() { return CanvasImage(); }
  static int DifferentPixels(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return a.GetWidth() * a.GetHeight();
    int different = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x)
        if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) || a.GetBlue(x, y) != b.GetBlue(x, y))
          ++different;
    return different;
  }
  std::string Shot(const std::string& name) {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    testsupport::PumpEvents(100);
    return testsupport::SaveScreenshot(*editor->Frame(), name);
  }
  // The individuals of the current page, in list order.
  std::vector<CDrawObject*> Individuals() {
    std::vector<CDrawObject*> out;
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() == kTypeIndividual && object->IsOnPage(view->GetPageIndex())) out.push_back(object);
    }
    return out;
  }
  static std::u16string IdOf(CDrawObject& object) {
    PropertyValue value;
    object.GetProperty(1, value, 0);
    return value.ToText().ToWide();
  }
  bool Shows(CDrawObject& object) {
    const RECT b = object.GetBounds();
    const RECT c = view->GetClientLogicalRect();
    return b.left >= c.left && b.right <= c.right && b.top >= c.top && b.bottom <= c.bottom;
  }
  // Far from the tree, with nothing selected.
  void LookElsewhere() {
    view->ClearSelection();
    const RECT e = view->GetScrollExtent();
    view->CenterOn(POINT{e.right, e.bottom});
    testsupport::PumpEvents(50);
  }
  // The document's bookmarks (a list kept by the fixture).
  const PtrArray& Bookmarks() {
    bookmarks.RemoveAll();
    doc->Global().GetObjectsOfType(bookmarks, kTypeBookmark);
    return bookmarks;
  }
  // The editor's text as typed: the change is announced as the keys do.
  static void Type(CEditW& editor, const std::u16string& text) {
    editor.SetTextW(text);
    wxCommandEvent changed(wxEVT_TEXT, editor.GetId());
    changed.SetEventObject(&editor);
    editor.GetEventHandler()->ProcessEvent(changed);
    testsupport::PumpEvents(50);
  }
  void Undo() {
    PtrArray affected;
    doc->Global().History().Undo(view, affected);
    testsupport::PumpEvents(50);
  }

  uint32_t savedFlags = 0;
  PtrArray bookmarks;
};

}  // namespace

TEST_F(ViewDisplayCommands, SymbolSwitchesChangeTheDrawingAndComeBackWithTheSavedDocument) {
  EXPECT_EQ(view->GetDisplayFlags() & 0xFFFF0000u, 0x1010000u);
  EXPECT_FALSE(Checked(kCmdKinshipDiagram));
  const wxImage plain = Picture();
  EXPECT_FALSE(Shot("app-view-display-plain").empty());

  // The kinship diagram draws the men as triangles: the page looks
  // different, and only the drawing changed (no undo step).
  const int32_t steps = doc->Global().History().GetStepCount();
  Menu(kCmdKinshipDiagram);
  EXPECT_TRUE(Checked(kCmdKinshipDiagram));
  EXPECT_NE(view->GetDisplayFlags() & kDisplayKinship, 0u);
  const wxImage kinship = Picture();
  EXPECT_GT(DifferentPixels(plain, kinship), 50);
  EXPECT_FALSE(Shot("app-view-display-kinship").empty());
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);

  // Birth and death dates above the symbols in place of the years.
  Menu(kCmdDisplayFormatFirst + 122);
  EXPECT_EQ(view->GetDisplayFormat(), 122u);
  EXPECT_TRUE(Checked(kCmdDisplayFormatFirst + 122));
  EXPECT_FALSE(Checked(kCmdDisplayFormatFirst + 121));
  EXPECT_GT(DifferentPixels(kinship, Picture()), 50);
  EXPECT_FALSE(Shot("app-view-display-kinship-full-dates").empty());
  Menu(kCmdDisplayModeFirst + 3);
  EXPECT_EQ(view->GetDisplayMode(), 3u);
  EXPECT_TRUE(Checked(kCmdDisplayModeFirst + 3));
  Menu(kCmdSingleDiagonal);

  // Saved, closed, opened again: the switches, the format and the mode are
  // the file's.
  const std::string saved = dir.path() + "/Saved display.zql";
  ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(saved.c_str())));
  wxCommandEvent close(wxEVT_MENU, kCmdFileClose);
  doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  ASSERT_TRUE(editor->GetOpenDocuments().empty());
  CZarqDocument* again = editor->OpenDocumentFile(saved);
  ASSERT_NE(again, nullptr);
  Attach(again);
  EXPECT_NE(view->GetDisplayFlags() & kDisplayKinship, 0u);
  EXPECT_NE(view->GetDisplayFlags() & kDisplaySingleDiagonal, 0u);
  EXPECT_EQ(view->GetDisplayFlags() & kDisplayDiamondUnknown, 0u);
  EXPECT_EQ(view->GetDisplayFormat(), 122u);
  EXPECT_EQ(view->GetDisplayMode(), 3u);
  EXPECT_TRUE(Checked(kCmdKinshipDiagram));
  EXPECT_TRUE(Checked(kCmdDisplayFormatFirst + 122));
}

TEST_F(ViewDisplayCommands, DatesKeepTheOptionInStepAndBringBackTheYears) {
  Menu(kCmdDisplayFormatFirst + 122);  // full dates
  ASSERT_EQ(view->GetDisplayFormat(), 122u);
  const wxImage full = Picture();
  Menu(kCmdDisplayDates);
  EXPECT_TRUE(Checked(kCmdDisplayDates));
  EXPECT_NE(GetAppFlags() & kAppFlagDiagramDates, 0u);
  EXPECT_EQ(view->GetDisplayFormat(), 121u);
  EXPECT_TRUE(Checked(kCmdDisplayFormatFirst + 121));
  EXPECT_GT(DifferentPixels(full, Picture()), 50);
  // Off again: the option follows, the format stays.
  Menu(kCmdDisplayDates);
  EXPECT_FALSE(Checked(kCmdDisplayDates));
  EXPECT_EQ(GetAppFlags() & kAppFlagDiagramDates, 0u);
  EXPECT_EQ(view->GetDisplayFormat(), 121u);
}

TEST_F(ViewDisplayCommands, TheMedicalPedigreeTurnsItsSymbolsOnAndOffTogether) {
  // One of its symbols on already: the group turns on whole, not off.
  Menu(kCmdDiamondUnknown);
  EXPECT_FALSE(Checked(kCmdMedicalPedigree));
  Menu(kCmdMedicalPedigree);
  EXPECT_EQ(view->GetDisplayFlags() & kDisplayMedicalPedigree, kDisplayMedicalPedigree);
  for (int id : {kCmdMedicalPedigree, kCmdSingleDiagonal, kCmdDiamondUnknown, kCmdAdoptedBrackets})
    EXPECT_TRUE(Checked(id)) << id;
  Menu(kCmdMedicalPedigree);
  EXPECT_EQ(view->GetDisplayFlags() & kDisplayMedicalPedigree, 0u);
  // The other switches were left alone throughout.
  EXPECT_EQ(view->GetDisplayFlags() & 0x0FFF0000u, 0x1010000u);
  // Asking for bookmark names is the clear state of its switch.
  EXPECT_TRUE(Checked(kCmdBookmarkAskName));
  Menu(kCmdBookmarkAskName);
  EXPECT_FALSE(Checked(kCmdBookmarkAskName));
  EXPECT_NE(view->GetDisplayFlags() & kDisplayNamelessBookmarks, 0u);
}

TEST_F(ViewDisplayCommands, TheMenusOfTheFrameCarryTheCommands) {
  auto* frame = dynamic_cast<wxFrame*>(view->GetFrame());
  ASSERT_NE(frame, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  for (int id : std::initializer_list<int>{kCmdKinshipDiagram, kCmdMedicalPedigree, kCmdDisplayDates, kCmdDisplayPictures, kCmdDisplayFormatFirst,
                 kCmdDisplayFormatFirst + 121, kCmdDisplayModeFirst + 7, kCmdBookmarkPrevious, kCmdBookmarkGoFirst + 8,
                 kCmdBookmarkSetFirst, kCmdBookmarkAskName, kCmdProperties, kCmdRenamePage})
    EXPECT_NE(bar->FindItem(id), nullptr) << id;
  // Exactly one format is checked: the view's.
  int checked = 0;
  for (int id = kCmdDisplayFormatFirst; id <= kCmdDisplayFormatLast; ++id)
    if (bar->FindItem(id) && Checked(id)) ++checked;
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(Checked(kCmdDisplayFormatFirst + 121));
}

// Asking for a name (the switch's clear state) opens the new bookmark's
// sheet: Cancel sets no bookmark and leaves no step, OK sets it in one.
TEST_F(ViewDisplayCommands, ANewBookmarkAsksItsNameAndCancelSetsNone) {
  ASSERT_TRUE(Checked(kCmdBookmarkAskName));
  view->SelectObject(Individuals()[0], false);
  const int32_t steps = doc->Global().History().GetStepCount();
  {
    testsupport::ModalDialogs sheets;  // an unanswered sheet is cancelled
    Menu(kCmdBookmarkSetFirst);
    ASSERT_EQ(sheets.Dialogs().size(), 1u);
  }
  EXPECT_EQ(Bookmarks().GetCount(), 0);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);
  {
    testsupport::ModalDialogs sheets;
    sheets.Queue([](wxDialog& sheet) {
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(&sheet);
      sheet.GetEventHandler()->ProcessEvent(ok);
    });
    Menu(kCmdBookmarkSetFirst);
    ASSERT_EQ(sheets.Dialogs().size(), 1u);
  }
  EXPECT_EQ(Bookmarks().GetCount(), 1);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps + 1);
}

TEST_F(ViewDisplayCommands, BookmarksAreSetGoneToGoneBackFromAndUndone) {
  const std::vector<CDrawObject*> people = Individuals();
  ASSERT_GE(people.size(), 3u);
  Menu(kCmdBookmarkAskName);  // set without naming: the sheet has its own test
  CDrawObject* first = people[1];
  EXPECT_FALSE(Enabled(kCmdBookmarkGoFirst));
  EXPECT_FALSE(Enabled(kCmdBookmarkPrevious));
  view->SelectObject(first, false);
  const int32_t steps = doc->Global().History().GetStepCount();
  Menu(kCmdBookmarkSetFirst);  // Set Bookmark 1
  ASSERT_EQ(Bookmarks().GetCount(), 1);
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps + 1);
  auto* mark = static_cast<CBookmark*>(Bookmarks().GetAt(0));
  EXPECT_EQ(mark->GetHotKey(), 1);
  EXPECT_EQ(mark->GetTarget(), first);
  EXPECT_TRUE(Enabled(kCmdBookmarkGoFirst));
  EXPECT_FALSE(Enabled(kCmdBookmarkGoFirst + 1));
  // The selection stays as it was.
  ASSERT_EQ(view->GetSelection().GetCount(), 1);

  // Away from it, then back to it: selected and shown.
  LookElsewhere();
  const POINT away = view->DeviceToLogical(view->GetClientCenter());
  ASSERT_FALSE(Shows(*first));
  Menu(kCmdBookmarkGoFirst);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), first);
  EXPECT_TRUE(Shows(*first));
  EXPECT_FALSE(Shot("app-view-bookmark-gone-to").empty());
  // The place left is the way back.
  ASSERT_TRUE(Enabled(kCmdBookmarkPrevious));
  Menu(kCmdBookmarkPrevious);
  const POINT back = view->DeviceToLogical(view->GetClientCenter());
  EXPECT_NEAR(back.x, away.x, 2);
  EXPECT_NEAR(back.y, away.y, 2);

  // Set again elsewhere while nobody named it: the same bookmark moves.
  CDrawObject* second = people[2];
  view->SelectObject(second, false);
  Menu(kCmdBookmarkSetFirst);
  ASSERT_EQ(Bookmarks().GetCount(), 1);
  EXPECT_EQ(mark->GetTarget(), second);
  // One undo puts it back on the first, the next takes it away.
  Undo();
  EXPECT_EQ(mark->GetTarget(), first);
  Undo();
  EXPECT_EQ(Bookmarks().GetCount(), 0);
  EXPECT_FALSE(Enabled(kCmdBookmarkGoFirst));
}

TEST_F(ViewDisplayCommands, ANamedBookmarkGivesItsKeyToTheNewOne) {
  const std::vector<CDrawObject*> people = Individuals();
  ASSERT_GE(people.size(), 3u);
  Menu(kCmdBookmarkAskName);
  view->SelectObject(people[0], false);
  Menu(kCmdBookmarkSetFirst + 4);  // Set Bookmark 5
  ASSERT_EQ(Bookmarks().GetCount(), 1);
  auto* named = static_cast<CBookmark*>(Bookmarks().GetAt(0));
  PropertyValue name;
  const std::string packed = testsupport::Packed("Grandmother");
  name.SetText(packed.c_str());
  ASSERT_EQ(named->SetProperty(kBookmarkPropName, name, 0), static_cast<uint32_t>(kPropOk));
  view->SelectObject(people[2], false);
  Menu(kCmdBookmarkSetFirst + 4);
  ASSERT_EQ(Bookmarks().GetCount(), 2);
  EXPECT_EQ(named->GetHotKey(), 0);
  CBookmark* fresh = FindBookmarkByHotKey(Bookmarks(), 5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetTarget(), people[2]);
  // The named one is still reached by its name, as a link's target.
  LookElsewhere();
  EXPECT_TRUE(view->NavigateHyperlink(u"", u"grandmother"));
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), people[0]);
}

TEST_F(ViewDisplayCommands, AProtectedDocumentRefusesBookmarksAndRenamesButNotTheDisplay) {
  view->SelectObject(Individuals()[0], false);
  Menu(kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  const int32_t steps = doc->Global().History().GetStepCount();
  MessageBoxRecorder boxes(IDOK);
  Menu(kCmdBookmarkSetFirst);
  Menu(kCmdRenamePage);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[0].text, FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0)));
  EXPECT_EQ(Bookmarks().GetCount(), 0);
  EXPECT_FALSE(view->PageTabs()->IsRenaming());
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);
  // What the page shows is the reader's choice.
  Menu(kCmdDiamondUnknown);
  EXPECT_TRUE(Checked(kCmdDiamondUnknown));
}

TEST_F(ViewDisplayCommands, LinksSelectTheirObjectWhateverTheCaseOfId) {
  const std::vector<CDrawObject*> people = Individuals();
  ASSERT_GE(people.size(), 5u);
  CDrawObject* wanted = people[4];
  const std::u16string id = IdOf(*wanted);
  ASSERT_FALSE(id.empty());
  struct Case {
    std::u16string location;
    bool found;
  };
  const Case cases[] = {
      {u"Display tree.zql?ID=" + id, true},
      {u"Display tree.zql?id=" + id, true},
      {u"Display tree.zql?iD=" + id + u"&page=2", true},
      {u"Display tree.zql?x=1&Id=" + id + u"#top", true},
      {u"Display tree.zql?idx=" + id, false},
      {u"Display tree.zql?id=", false},
      {u"Display tree.zql?id=nobody-at-all", false},
      {u"?", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    LookElsewhere();
    EXPECT_EQ(view->NavigateHyperlink(c.location, u""), c.found) << U16ToUtf8(c.location);
    if (!c.found) {
      EXPECT_EQ(view->GetSelection().GetCount(), 0) << U16ToUtf8(c.location);
      continue;
    }
    ASSERT_EQ(view->GetSelection().GetCount(), 1) << U16ToUtf8(c.location);
    EXPECT_EQ(view->GetSelection().GetAt(0), wanted);
    EXPECT_TRUE(Shows(*wanted)) << U16ToUtf8(c.location);
  }
  // An unknown ID falls back to the target: an object's ID.
  LookElsewhere();
  EXPECT_TRUE(view->NavigateHyperlink(u"x.zql?id=nobody", id));
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), wanted);
}

TEST_F(ViewDisplayCommands, RenameFromTheMenuRenamesThePageAsOneUndoStep) {
  CFolderTab* tabs = view->PageTabs();
  ASSERT_NE(tabs, nullptr);
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  const std::u16string before = page->GetPageNameWide();
  ASSERT_TRUE(Enabled(kCmdRenamePage));
  Menu(kCmdRenamePage);
  ASSERT_TRUE(tabs->IsRenaming());
  Type(*tabs->GetRenameEditor(), u"Mother's side");
  EXPECT_FALSE(Shot("app-view-rename-page").empty());
  // Enter confirms, as it does for the user.
  wxKeyEvent enter(wxEVT_CHAR_HOOK);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(tabs->GetRenameEditor());
  tabs->GetRenameEditor()->GetEventHandler()->ProcessEvent(enter);
  testsupport::PumpEvents(100);
  EXPECT_FALSE(tabs->IsRenaming());
  EXPECT_EQ(page->GetPageNameWide(), u"Mother's side");
  EXPECT_EQ(tabs->GetTabText(tabs->GetSelectedTab()), u"Mother's side");
  Undo();
  EXPECT_EQ(page->GetPageNameWide(), before);
  EXPECT_FALSE(tabs->IsRenaming());
}

TEST_F(ViewDisplayCommands, TheRenameRefusesANameAnotherPageHas) {
  CFolderTab* tabs = view->PageTabs();
  CZarqMapList& pages = doc->Global().Pages();
  if (pages.GetCount() < 2) doc->Global().AddPage(1, u"Second");
  view->FillPageTabs();
  CZarqMap* other = pages.GetPageAt(1);
  ASSERT_NE(other, nullptr);
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, other);
  const std::u16string before = page->GetPageNameWide();
  Menu(kCmdRenamePage);
  ASSERT_TRUE(tabs->IsRenaming());
  Type(*tabs->GetRenameEditor(), other->GetPageNameWide());
  // The user is told which name is taken; the tab shows the old name.
  MessageBoxRecorder boxes(IDOK);
  tabs->EndRename(false);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(page->GetPageNameWide(), before);
  EXPECT_EQ(tabs->GetTabText(tabs->GetSelectedTab()), before);
}

TEST_F(ViewDisplayCommands, ALinkToTheDocumentOpenedByTheProgramSelectsItsObject) {
  // The link a user follows (from another document, a report, the
  // history) reaches the program's opener with the file's path.
  IHyperlinkOpener* opener = GetHyperlinkOpener();
  ASSERT_NE(opener, nullptr);
  CDrawObject* wanted = Individuals().back();
  const std::u16string id = IdOf(*wanted);
  for (const char16_t* query : {u"?ID=", u"?id="}) {
    LookElsewhere();
    INavigationView* arrived = nullptr;
    ASSERT_TRUE(opener->OpenHyperlinkFrom(Utf8ToU16(path) + query + id, u"the link", 0, nullptr, arrived));
    testsupport::PumpEvents(50);
    ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
    ASSERT_EQ(view->GetSelection().GetCount(), 1);
    EXPECT_EQ(view->GetSelection().GetAt(0), wanted);
    EXPECT_TRUE(Shows(*wanted));
  }
}

TEST_F(ViewDisplayCommands, PropertiesOpenForTheSelectionAndChangeNothingWhenCancelled) {
  CDrawObject* person = Individuals().front();
  view->SelectObject(person, false);
  const int32_t steps = doc->Global().History().GetStepCount();
  {
    // Whatever sheet the object has is cancelled.
    testsupport::ModalDialogs dialogs;
    Menu(kCmdProperties);
    testsupport::PumpEvents(100);
    EXPECT_LE(dialogs.Dialogs().size(), 1u);
  }
  EXPECT_EQ(doc->Global().History().GetStepCount(), steps);
  EXPECT_FALSE(doc->IsModified());
  // A protected document opens no sheet: message 68 says why.
  Menu(kCmdReadOnlyProtect);
  testsupport::ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDOK);
  Menu(kCmdProperties);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0)));
  // Enter in the page is the same command.
  wxKeyEvent enter(wxEVT_KEY_DOWN);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(view->Canvas());
  view->Canvas()->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_TRUE(dialogs.Dialogs().empty());
}
