// The page tabs driven as a user drives them, in the running editor: tabs
// clicked and right-clicked, the tab menu's items chosen with the keys,
// Tab and Shift+Tab pressed in the view, the page commands sent as the menus
// send them. Each page keeps its zoom, centre and selection; the history
// walks skip deleted pages; a page with objects goes only on Yes, and one
// undo brings it back with them; the commands that add a page stop at the
// most pages a document holds.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cairo/cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/PageTabs.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "controls/EditW.h"
#include "controls/FolderTab.h"
#include "controls/Menus.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// What the screen shows (a pop-up menu is a window of its own).
std::string SavePageTabsScreen(const wxRect& area, const std::string& name) {
  static const bool handlers = (wxInitAllImageHandlers(), true);
  (void)handlers;
  wxBitmap bitmap(area.width, area.height, 24);
  {
    wxScreenDC screen;
    if (wxGraphicsContext* context = screen.GetGraphicsContext())
      if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) cairo_surface_mark_dirty(cairo_get_target(cr));
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  fs::create_directories(ZQ_TEST_TMP_DIR);
  const std::string path = std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png";
  return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

class PageTabsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Pages.zql", 30, wxSize(1000, 700)));
    ASSERT_NE(view->PageTabs(), nullptr);
    testsupport::PumpEvents(100);
  }
  void TearDown() override {
    if (timer) wxTheApp->Unbind(wxEVT_MENU_OPEN, &PageTabsWindow::OnMenuShown, this);
    timer.reset();
    EditorFixture::TearDown();
  }

  CGlobal& Data() { return doc->Global(); }
  CZarqMapList& Pages() { return Data().Pages(); }
  CFolderTab& Tabs() { return *view->PageTabs(); }
  UndoHistory& History() { return Data().History(); }

  // A command as the menus send it: to the document's frame.
  void Menu(int id) { MenuOf(*view, id, 30); }
  bool Enabled(int id) {
    wxUpdateUIEvent event(id);
    event.SetEventObject(view->GetFrame());
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    return !event.GetSetEnabled() || event.GetEnabled();
  }
  void TabMouse(wxEventType type, int position) {
    const wxRect rect = Tabs().GetTabRect(position);
    ASSERT_FALSE(rect.IsEmpty()) << "tab " << position << " is not shown";
    wxMouseEvent event(type);
    event.m_x = rect.x + rect.width / 2;
    event.m_y = rect.y + rect.height / 2;
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    event.SetEventObject(&Tabs());
    Tabs().GetEventHandler()->ProcessEvent(event);
  }
  void ClickTab(int position) {
    TabMouse(wxEVT_LEFT_DOWN, position);
    TabMouse(wxEVT_LEFT_UP, position);
    testsupport::PumpEvents(30);
  }
  // Right-clicks a tab; once its menu is open the screen is saved (when
  // named) and the keys typed.
  void RightClickTab(int position, std::vector<int> keys, const std::string& shot = "") {
    if (!timer) {
      timer = std::make_unique<wxTimer>(editor->Frame());
      editor->Frame()->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!onOpen) return;
        const std::function<void()> run = std::move(onOpen);
        onOpen = nullptr;
        run();
      });
      // The keys go to the menu a moment after it shows, however long a
      // loaded machine took to show it: keys sent before it grabbed the
      // keyboard were lost and left the menu open for good.
      wxTheApp->Bind(wxEVT_MENU_OPEN, &PageTabsWindow::OnMenuShown, this);
    }
    onOpen = [this, keys, shot] {
      if (!shot.empty()) {
        const wxRect frame = editor->Frame()->GetScreenRect();
        shotPath = SavePageTabsScreen(wxRect(frame.x, frame.y + frame.height / 3, frame.width + 300, frame.height * 2 / 3 + 360), shot);
      }
      wxUIActionSimulator sim;
      for (int key : keys) sim.Char(key);
    };
    // Should the menu's opening never be told, the keys go anyway.
    timer->StartOnce(8000);
    // The menu opens where the pointer is: over the tab.
    const wxRect rect = Tabs().GetTabRect(position);
    wxUIActionSimulator().MouseMove(Tabs().ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    testsupport::PumpEvents(50);
    TabMouse(wxEVT_RIGHT_DOWN, position);
    testsupport::PumpEvents(100);
  }
  void OnMenuShown(wxMenuEvent& event) {
    event.Skip();
    if (onOpen && timer) timer->StartOnce(500);
  }
  void Key(int code, bool shift) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_shiftDown = shift;
    event.SetEventObject(view->Canvas());
    view->Canvas()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(20);
  }
  void Undo() {
    PtrArray affected;
    ASSERT_NE(History().Undo(view, affected), 0);
    view->OnUpdate(nullptr, nullptr);
    testsupport::PumpEvents(30);
  }
  // The undo steps done (an undo step may hold several actions).
  int32_t Steps() {
    int32_t steps = 0;
    for (int32_t i = 0; i < History().GetPosition(); ++i)
      if (i == 0 || History().GetAction(i)->GetGroup() != History().GetAction(i - 1)->GetGroup()) ++steps;
    return steps;
  }
  int32_t Position() { return Pages().GetPositionOf(view->GetCurrentZarqMap()); }
  std::vector<CDrawObject*> ObjectsOn(int32_t page) {
    std::vector<CDrawObject*> out;
    for (void* item : Data().DrawnObjects())
      if (auto* object = static_cast<CDrawObject*>(item); object->IsOnPage(page)) out.push_back(object);
    return out;
  }
  std::vector<CDrawObject*> IndividualsOn(int32_t page) {
    std::vector<CDrawObject*> out;
    for (CDrawObject* object : ObjectsOn(page))
      if (object->GetTypeCode() == kTypeIndividual) out.push_back(object);
    return out;
  }
  std::vector<std::u16string> TabTexts() {
    std::vector<std::u16string> texts;
    for (int32_t i = 0; i < Tabs().GetTabCount(); ++i) texts.push_back(Tabs().GetTabText(i));
    return texts;
  }
  std::vector<std::u16string> PageNames() {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < Pages().GetCount(); ++i) names.push_back(Pages().GetPageAt(i)->GetPageNameWide());
    return names;
  }
  // Pages up to n in all, the view staying where it is.
  void MakePages(int n) {
    const int32_t page = view->GetPageIndex();
    while (Pages().GetCount() < n) ASSERT_NE(view->ViewPages().InsertPage(Pages().GetCount()), nullptr);
    view->SwitchToPage(page);
  }

  std::unique_ptr<wxTimer> timer;
  std::function<void()> onOpen;
  std::string shotPath;
};

}  // namespace

TEST_F(PageTabsWindow, EachPageKeepsItsZoomCentreAndSelection) {
  const int32_t first = view->GetPageIndex();
  ASSERT_GE(IndividualsOn(first).size(), 3u);
  MakePages(4);
  ASSERT_EQ(Tabs().GetTabCount(), 4);
  // On the first page: two individuals selected, 150 %, centred on one.
  CDrawObject* a = IndividualsOn(first)[0];
  CDrawObject* b = IndividualsOn(first)[2];
  view->SelectObject(a, false);
  view->SelectObject(b, true);
  view->SetZoom(150);
  const RECT bounds = b->GetBounds();
  view->CenterOn(POINT{bounds.left, bounds.top});
  const int32_t x = view->GetScrollX(), y = view->GetScrollY();
  // The second page, by its tab: its own state, 75 %.
  ClickTab(1);
  ASSERT_EQ(Position(), 1);
  EXPECT_TRUE(view->GetSelection().IsEmpty());
  EXPECT_EQ(view->GetZoom(), 100);
  view->SetZoom(75);
  // Back by the tab: all of the first page's state again.
  ClickTab(0);
  EXPECT_EQ(view->GetPageIndex(), first);
  EXPECT_EQ(view->GetZoom(), 150);
  EXPECT_NEAR(view->GetScrollX(), x, 2);
  EXPECT_NEAR(view->GetScrollY(), y, 2);
  ASSERT_EQ(view->GetSelection().GetCount(), 2);
  EXPECT_GE(view->GetSelection().Find(a), 0);
  EXPECT_GE(view->GetSelection().Find(b), 0);
  EXPECT_TRUE(a->IsSelected());
  ClickTab(1);
  EXPECT_EQ(view->GetZoom(), 75);
  EXPECT_TRUE(view->GetSelection().IsEmpty());
  EXPECT_FALSE(a->IsSelected());
  // An object deleted while its page is not shown, and freed once the
  // history lets go of it, is neither selected again nor touched.
  {
    PtrArray gone;
    gone.Add(a);
    Data().DeleteObjects(gone, view);
    History().Clear();
  }
  ClickTab(0);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), b);
  // Several tabs, named, the first one current.
  ASSERT_TRUE(view->ViewPages().RenamePage(Pages().GetPageAt(1), u"Mother's side"));
  ASSERT_TRUE(view->ViewPages().RenamePage(Pages().GetPageAt(2), u"Father's side"));
  ASSERT_TRUE(view->ViewPages().RenamePage(Pages().GetPageAt(3), u"Cousins"));
  view->Canvas()->Refresh();
  testsupport::PumpEvents(150);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-page-tabs-several").empty());
}

TEST_F(PageTabsWindow, TabAndShiftTabWalkTheHistoryPastDeletedPages) {
  MakePages(5);
  // Visited by their tabs: 0, 1, 2, 3, 4.
  for (int position = 1; position < 5; ++position) ClickTab(position);
  auto indexAt = [this](int position) { return Pages().GetIndexAt(position); };
  const int32_t p1 = indexAt(1), p2 = indexAt(2), p3 = indexAt(3), p4 = indexAt(4), p0 = indexAt(0);
  // The page of position 3 goes through the tab's command (no objects:
  // no question).
  ASSERT_TRUE(view->ViewPages().DeletePage(Pages().GetPageOrNull(p3)));
  EXPECT_EQ(view->GetPageIndex(), p4);
  Key(WXK_TAB, false);
  EXPECT_EQ(view->GetPageIndex(), p2);
  Key(WXK_TAB, true);
  EXPECT_EQ(view->GetPageIndex(), p1);
  Key(WXK_TAB, true);
  EXPECT_EQ(view->GetPageIndex(), p0);
  Key(WXK_TAB, true);  // round again, past the current page
  EXPECT_EQ(view->GetPageIndex(), p4);
  // A page deleted behind the view's back, its index then taken by a new
  // page: the walk neither stops on it nor takes the new page for it.
  ClickTab(Pages().GetPositionOf(Pages().GetPageOrNull(p2)));
  ClickTab(Pages().GetPositionOf(Pages().GetPageOrNull(p1)));  // history: p1, p2, p4, p0
  PtrArray page;
  page.Add(Pages().GetPageOrNull(p2));
  Data().DeleteObjectsAndPages(view, page);
  CZarqMap* fresh = Pages().InsertPageUndoable(History(), view, Pages().GetCount(), u"Fresh");
  ASSERT_EQ(Pages().GetIndexOf(fresh), p2);
  view->FillPageTabs();
  Key(WXK_TAB, false);
  EXPECT_EQ(view->GetPageIndex(), p4);
  // The menu's commands do the same; the history items pick an entry.
  Menu(kCmdPageHistoryBack);
  EXPECT_EQ(view->GetPageIndex(), p1);
  EXPECT_TRUE(Enabled(kCmdPageHistoryFirst + 1));
  Menu(kCmdPageHistoryFirst + 1);
  EXPECT_NE(view->GetPageIndex(), p1);
  // 4154 and 4155: the neighbouring tabs.
  ClickTab(0);
  EXPECT_FALSE(Enabled(kCmdPagePrevious));
  Menu(kCmdPageNext);
  EXPECT_EQ(Position(), 1);
  Menu(kCmdPagePrevious);
  EXPECT_EQ(Position(), 0);
}

TEST_F(PageTabsWindow, TheTabMenuFollowsThePagesUpToTheCap) {
  auto enabled = [](wxMenu& menu, int command) { return menu.FindItem(MenuItemId(command))->IsEnabled(); };
  // One page.
  while (Pages().GetCount() > 1) {
    PtrArray page;
    page.Add(Pages().GetPageAt(Pages().GetCount() - 1));
    Data().DeleteObjectsAndPages(view, page);
  }
  view->FillPageTabs();
  {
    std::unique_ptr<wxMenu> menu(view->ViewPages().BuildTabMenu(0));
    EXPECT_TRUE(enabled(*menu, kCmdPageInsert));
    EXPECT_FALSE(enabled(*menu, kCmdPageDelete));
    EXPECT_FALSE(enabled(*menu, kCmdPageMoveLeft));
    EXPECT_FALSE(enabled(*menu, kCmdPageMoveRight));
    EXPECT_FALSE(enabled(*menu, kCmdPageSortByName));
    EXPECT_TRUE(enabled(*menu, kCmdPageList));
  }
  RightClickTab(0, {WXK_ESCAPE}, "app-page-tab-menu-one-page");
  EXPECT_FALSE(shotPath.empty());
  EXPECT_EQ(Pages().GetCount(), 1);
  // Two pages: the right-click's menu, shown, photographed, and its Insert
  // chosen with the keys adds a page before the tab clicked.
  MakePages(2);
  {
    std::unique_ptr<wxMenu> menu(view->ViewPages().BuildTabMenu(0));
    EXPECT_TRUE(enabled(*menu, kCmdPageDelete));
    EXPECT_FALSE(enabled(*menu, kCmdPageMoveLeft));
    EXPECT_TRUE(enabled(*menu, kCmdPageMoveRight));
    std::unique_ptr<wxMenu> last(view->ViewPages().BuildTabMenu(1));
    EXPECT_TRUE(enabled(*last, kCmdPageMoveLeft));
    EXPECT_FALSE(enabled(*last, kCmdPageMoveRight));
  }
  const CZarqMap* second = Pages().GetPageAt(1);
  RightClickTab(1, {WXK_DOWN, WXK_RETURN}, "app-page-tab-menu");
  EXPECT_FALSE(shotPath.empty());
  ASSERT_EQ(Pages().GetCount(), 3);
  EXPECT_EQ(Pages().GetPageAt(2), second);
  EXPECT_EQ(Position(), 1);  // the new page, shown
  EXPECT_EQ(Tabs().GetTabCount(), 3);
  // Move Left (Down x4 past Insert, Delete, Rename) moves the page.
  RightClickTab(2, {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
  EXPECT_EQ(Pages().GetPageAt(1), second);
  EXPECT_EQ(TabTexts(), PageNames());
  // At the cap: Insert is off, and every way of adding a page refuses with
  // a message.
  while (Pages().GetCount() < kMaxPages)
    ASSERT_NE(Pages().InsertPageUndoable(History(), view, Pages().GetCount(), u""), nullptr);
  view->FillPageTabs();
  {
    std::unique_ptr<wxMenu> menu(view->ViewPages().BuildTabMenu(0));
    EXPECT_FALSE(enabled(*menu, kCmdPageInsert));
    EXPECT_TRUE(enabled(*menu, kCmdPageDelete));
  }
  EXPECT_FALSE(Enabled(kCmdPageInsert));
  ClickTab(0);
  RightClickTab(0, {WXK_ESCAPE}, "app-page-tab-menu-at-cap");
  EXPECT_FALSE(shotPath.empty());
  const int32_t steps = Steps();
  view->SelectObject(ObjectsOn(view->GetPageIndex()).front(), false);
  MessageBoxRecorder boxes(IDOK);
  for (int command : {kCmdPageInsert, kCmdMoveToNewPage, kCmdMoveToAddedPage, kCmdCopyToNewPage, kCmdCopyToAddedPage,
                      kCmdMoveToPageLast}) {
    const size_t before = boxes.boxes().size();
    EXPECT_TRUE(view->ViewPages().RunCommand(command));
    EXPECT_EQ(boxes.boxes().size(), before + 1) << command;
    EXPECT_NE(boxes.LastText().find("1000"), std::string::npos) << command;
  }
  EXPECT_EQ(Pages().GetCount(), kMaxPages);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(PageTabsWindow, OnlyYesDeletesAPageWithObjectsAndOneUndoBringsItBack) {
  MakePages(3);
  const int32_t first = view->GetPageIndex();
  CZarqMap* page = view->GetCurrentZarqMap();
  const size_t objects = ObjectsOn(first).size();
  const size_t individuals = IndividualsOn(first).size();
  ASSERT_GT(objects, 0u);
  const int32_t steps = Steps();
  const int32_t drawn = Data().DrawnObjects().GetCount();
  // Delete from the tab's menu (Down twice: Delete), answered No, then
  // Cancel: nothing changes.
  for (int answer : {IDNO, IDCANCEL}) {
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(answer);
    RightClickTab(0, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_EQ(boxes.boxes().size(), 1u) << answer;
    const std::string text = boxes.LastText();
    EXPECT_NE(text.find(U16ToUtf8(page->GetPageNameWide())), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(objects)), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(individuals)), std::string::npos) << text;
    EXPECT_EQ(Pages().GetCount(), 3);
    EXPECT_EQ(Pages().GetPageAt(0), page);
    EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn);
    EXPECT_EQ(Steps(), steps);
  }
  // Yes: the page and its objects go, the neighbouring tab is shown.
  {
    MessageBoxRecorder boxes;
    boxes.QueueAnswer(IDYES);
    RightClickTab(0, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_EQ(boxes.boxes().size(), 1u);
  }
  EXPECT_EQ(Pages().GetCount(), 2);
  EXPECT_LT(Pages().GetPositionOf(page), 0);
  for (void* item : Data().DrawnObjects())
    EXPECT_NE(static_cast<CDrawObject*>(item)->GetPageIndex(), first) << static_cast<CDrawObject*>(item)->GetTypeCode();
  EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn - static_cast<int32_t>(objects));
  EXPECT_EQ(Tabs().GetTabCount(), 2);
  EXPECT_EQ(view->GetCurrentZarqMap(), Pages().GetPageAt(0));
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-page-deleted").empty());
  // One undo: the page, at its place, with every object.
  Undo();
  EXPECT_EQ(Pages().GetCount(), 3);
  EXPECT_EQ(Pages().GetPageAt(0), page);
  EXPECT_EQ(ObjectsOn(first).size(), objects);
  EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn);
  EXPECT_EQ(Tabs().GetTabCount(), 3);
  ClickTab(0);
  EXPECT_EQ(view->GetPageIndex(), first);
}

TEST_F(PageTabsWindow, TheSelectionMovesOrItsFirstObjectIsCopiedToAPage) {
  MakePages(2);
  const int32_t first = view->GetPageIndex();
  const int32_t second = Pages().GetIndexAt(1);
  std::vector<CDrawObject*> people = IndividualsOn(first);
  ASSERT_GE(people.size(), 3u);
  view->SelectObject(people[0], false);
  view->SelectObject(people[1], true);
  // To the page it is on: nothing.
  const int32_t steps = Steps();
  Menu(kCmdMoveToPageFirst + 0);
  EXPECT_TRUE(people[0]->IsOnPage(first));
  EXPECT_EQ(Steps(), steps);
  // To the second tab: both, in one step; the view follows them.
  EXPECT_TRUE(Enabled(kCmdMoveToPageFirst + 1));
  Menu(kCmdMoveToPageFirst + 1);
  EXPECT_TRUE(people[0]->IsOnPage(second));
  EXPECT_TRUE(people[1]->IsOnPage(second));
  EXPECT_EQ(view->GetPageIndex(), second);
  EXPECT_EQ(view->GetSelection().GetCount(), 2);
  EXPECT_EQ(Steps(), steps + 1);
  Undo();
  EXPECT_TRUE(people[0]->IsOnPage(first));
  EXPECT_TRUE(people[1]->IsOnPage(first));
  // A copy takes the first selected object only, in one step.
  ClickTab(0);
  view->SelectObject(people[0], false);
  view->SelectObject(people[1], true);
  const size_t onSecond = ObjectsOn(second).size();
  Menu(kCmdCopyToPageFirst + 1);
  EXPECT_EQ(ObjectsOn(second).size(), onSecond + 1);
  EXPECT_TRUE(people[0]->IsOnPage(first));
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_NE(view->GetSelection().GetAt(0), people[0]);
  EXPECT_EQ(Steps(), steps + 1);
  // A new page named after the selected individual.
  ClickTab(0);
  view->SelectObject(people[2], false);
  const std::u16string name = Utf8ToU16(static_cast<CIndividual*>(people[2])->GetDisplayNameRaw());
  Menu(kCmdMoveToNewPage);
  ASSERT_EQ(Pages().GetCount(), 3);
  EXPECT_EQ(Pages().GetPageAt(2)->GetPageNameWide(), name);
  EXPECT_TRUE(people[2]->IsOnPage(Pages().GetIndexAt(2)));
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(TabTexts(), PageNames());
  // Read-only: refused with message 68, nothing changes.
  view->ToggleReadOnlyProtect();
  const int32_t before = Steps();
  MessageBoxRecorder boxes(IDOK);
  for (int command : {kCmdMoveToPageFirst, kCmdCopyToPageFirst, kCmdPageInsert, kCmdPageSortByName, kCmdPageMoveLeft})
    Menu(command);
  EXPECT_EQ(boxes.boxes().size(), 5u);
  EXPECT_EQ(Steps(), before);
  EXPECT_EQ(Pages().GetCount(), 3);
}

TEST_F(PageTabsWindow, RenameSortAndTheViewMenuReachThePages) {
  MakePages(3);
  // Rename from the menu opens the tab's editor; Enter takes the trimmed
  // name in one step.
  Menu(kCmdPageRename);
  ASSERT_TRUE(Tabs().IsRenaming());
  Tabs().GetRenameEditor()->SetTextW(u"  Zeta  ");
  const int32_t steps = Steps();
  ASSERT_TRUE(Tabs().EndRename(false));
  EXPECT_EQ(view->GetCurrentZarqMap()->GetPageNameWide(), u"Zeta");
  EXPECT_EQ(Tabs().GetTabText(0), u"Zeta");
  EXPECT_EQ(Steps(), steps + 1);
  // A name another page has is refused: the message, the old name back,
  // no step.
  const std::u16string taken = Pages().GetPageAt(1)->GetPageNameWide();
  {
    MessageBoxRecorder boxes(IDOK);
    Menu(kCmdPageRename);
    ASSERT_TRUE(Tabs().IsRenaming());
    Tabs().GetRenameEditor()->SetTextW(taken + u" ");
    Tabs().EndRename(false);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find(U16ToUtf8(taken)), std::string::npos);
  }
  EXPECT_EQ(view->GetCurrentZarqMap()->GetPageNameWide(), u"Zeta");
  EXPECT_EQ(Tabs().GetTabText(0), u"Zeta");
  EXPECT_EQ(Steps(), steps + 1);
  // Sort by name: one step, the tabs in the new order, the view on its
  // page; undo gives the old order.
  const std::vector<std::u16string> unsorted = PageNames();
  const CZarqMap* shown = view->GetCurrentZarqMap();
  Menu(kCmdPageSortByName);
  EXPECT_EQ(PageNames().back(), u"Zeta");
  EXPECT_EQ(TabTexts(), PageNames());
  EXPECT_EQ(view->GetCurrentZarqMap(), shown);
  EXPECT_EQ(Tabs().GetSelectedData(), static_cast<uint32_t>(view->GetPageIndex() + 1));
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  EXPECT_EQ(PageNames(), unsorted);
  EXPECT_EQ(TabTexts(), unsorted);
  // The View menu holds the page commands, the move and copy menus list
  // the other pages.
  wxMenuBar* bar = view->GetFrame() ? dynamic_cast<wxFrame*>(view->GetFrame())->GetMenuBar() : nullptr;
  ASSERT_NE(bar, nullptr);
  for (int command : {kCmdPageHistoryBack, kCmdPageHistoryOn, kCmdPagePrevious, kCmdPageNext, kCmdPageInsert,
                      kCmdPageDelete, kCmdPageRename, kCmdPageSortByName, kCmdPageList, kCmdMoveToNewPage, kCmdCopyToNewPage})
    EXPECT_NE(bar->FindItem(command), nullptr) << command;
  view->ViewPages().FillMoveMenus();
  ASSERT_NE(view->ViewPages().MoveMenu(), nullptr);
  EXPECT_NE(view->ViewPages().MoveMenu()->FindItem(kCmdMoveToPageFirst + 1), nullptr);
  EXPECT_EQ(view->ViewPages().MoveMenu()->FindItem(kCmdMoveToPageFirst + Position()), nullptr);
  EXPECT_NE(view->ViewPages().CopyMenu()->FindItem(kCmdCopyToPageFirst + 2), nullptr);
}

TEST_F(PageTabsWindow, ThePageListAndTheRealTabKeyReachThePages) {
  MakePages(3);
  ASSERT_TRUE(view->ViewPages().RenamePage(Pages().GetPageAt(2), u"Third"));
  // A page whose kept zoom is 0 shows at 100 %.
  Pages().GetPageAt(2)->SetZoom(0);
  // The list names every page with its counts; the one chosen is shown.
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([](wxDialog& dialog) {
    auto& list = dynamic_cast<wxSingleChoiceDialog&>(dialog);
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "app-page-list").empty());
    list.SetSelection(2);
    dialog.EndModal(wxID_OK);
  });
  Menu(kCmdPageList);
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(view->GetZoom(), 100);
  // Tab typed on the keyboard, in the view with the focus: back to the
  // first page (history: third, first, second), then Shift+Tab on to the
  // next entry, the second page.
  view->Canvas()->SetFocus();
  testsupport::PumpEvents(100);
  if (!view->Canvas()->HasFocus()) GTEST_SKIP() << "the view did not get the keyboard focus";
  wxUIActionSimulator sim;
  sim.Char(WXK_TAB);
  testsupport::PumpEvents(150);
  EXPECT_EQ(Position(), 0);
  sim.Char(WXK_TAB, wxMOD_SHIFT);
  testsupport::PumpEvents(150);
  EXPECT_EQ(Position(), 1);
}
