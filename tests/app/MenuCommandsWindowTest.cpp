// The commands a user gives from the menus and the keyboard of the running
// editor: items are chosen from the real menu bar (the menu brought up to
// date as when it opens, then the item's own event sent by its menu), the
// context menu is opened with the mouse and answered with its access key,
// and keys and clicks are typed with the desktop's input simulator. Each
// test checks the document afterwards and saves what the screen showed.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/FindDialog.h"
#include "app/LinkLauncher.h"
#include "app/MainFrame.h"
#include "app/ProblemSpotterWindow.h"
#include "app/ViewClipboardCommands.h"
#include "app/ZarqView.h"
#include "app/ZoomDialog.h"
#include "app/DocumentWindows.h"
#include "controls/Combo.h"
#include "controls/Menus.h"
#include "controls/TreeSizeDialogs.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class MenuCommandsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    // The arrangement's information dialog is modal: the user turned it off.
    SetOptionalDialogs(GetOptionalDialogs() | kOptionalNoArrangeInfo);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Menus.zql", 30, wxSize(1100, 760)));
    editor->Frame()->Raise();
    testsupport::PumpEvents(200);
  }
  void TearDown() override {
    safety.reset();
    EditorFixture::TearDown();
  }

  CGlobal& Data() { return doc->Global(); }

  std::vector<CDrawObject*> OnPage() {
    std::vector<CDrawObject*> out;
    for (void* item : Data().DrawnObjects())
      if (auto* object = static_cast<CDrawObject*>(item); object && object->IsOnPage(view->GetPageIndex()))
        out.push_back(object);
    return out;
  }
  using Places = std::map<const void*, std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  Places Positions() {
    Places out;
    for (CDrawObject* object : OnPage()) {
      const RECT b = object->GetBounds();
      out[object] = {b.left, b.top, b.right, b.bottom};
    }
    return out;
  }

  // An individual of the page brought to the middle of the view, and the
  // screen point of its middle.
  CIndividual* CentredIndividual(wxPoint& screen, int nth = 0) {
    for (CDrawObject* object : OnPage()) {
      if (object->GetTypeCode() != kTypeIndividual || nth-- > 0) continue;
      const RECT b = object->GetBounds();
      const POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
      view->CenterOn(centre);
      testsupport::PumpEvents(50);
      const POINT device = view->LogicalToDevice(centre);
      screen = view->Canvas()->ClientToScreen(wxPoint(device.x, device.y));
      return static_cast<CIndividual*>(object);
    }
    return nullptr;
  }

  // A click of the simulated mouse at a screen point.
  void ClickAt(const wxPoint& screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen + wxPoint(3, 0));
    testsupport::PumpEvents(60);
    sim.MouseMove(screen);
    testsupport::PumpEvents(60);
    sim.MouseClick();
    testsupport::PumpEvents(150);
  }

  // Whatever a test leaves open is closed after a while, so a key that went
  // astray fails the test instead of hanging it.
  void CancelModalAfter(int milliseconds) {
    safety = std::make_unique<wxTimer>();
    safety->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    safety->StartOnce(milliseconds);
  }

  std::unique_ptr<wxTimer> safety;
};

// The sheet a modal run opened: its title and how long after `since` it
// came.
struct SheetSeen {
  std::string title;
  double seconds = -1;
};

TEST_F(MenuCommandsWindow, TheEditMenuSelectsAllCopiesPastesCutsAndDeletes) {
  const size_t objects = OnPage().size();
  ASSERT_GT(objects, 20u);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select All"}));
  EXPECT_EQ(static_cast<size_t>(view->GetSelection().GetCount()), objects);
  testsupport::SaveScreenshot(*editor->Frame(), "app-menu-select-all");

  // One individual copied and pasted: one more on the page, the copy
  // selected.
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Copy"}));
  EXPECT_TRUE(ClipboardOffersPaste());
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Paste"}, 200));
  EXPECT_EQ(OnPage().size(), objects + 1);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_NE(view->GetSelection().GetAt(0), static_cast<void*>(person));

  // Delete takes the copy away again, in one step undo gives back.
  const int32_t steps = Data().History().GetStepCount();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Delete"}));
  EXPECT_EQ(OnPage().size(), objects);
  EXPECT_EQ(Data().History().GetStepCount(), steps + 1);

  // Cut: the individual leaves the page; Paste brings it back.
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Cut"}, 200));
  EXPECT_LT(OnPage().size(), objects);
  EXPECT_TRUE(ClipboardOffersPaste());
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Paste"}, 200));
  EXPECT_GE(OnPage().size(), objects - 2);  // its links to the rest stay behind
  testsupport::SaveScreenshot(*editor->Frame(), "app-menu-cut-paste");

  // With nothing selected the selection's commands are off.
  view->ClearSelection();
  EXPECT_FALSE(MenuItemEnabled({"Edit", "Cut"}));
  EXPECT_FALSE(MenuItemEnabled({"Edit", "Copy"}));
  EXPECT_FALSE(MenuItemEnabled({"Edit", "Delete"}));
  EXPECT_TRUE(MenuItemEnabled({"Edit", "Select All"}));
}

TEST_F(MenuCommandsWindow, TheToolsMenuArrangesAndOpensTheProblemSpotter) {
  UndoHistory& history = Data().History();
  struct Case {
    std::vector<wxString> path;
    bool selectAllFirst;
  };
  const Case cases[] = {
      {{"Tools", "AutoArrange", "Trivial AutoArrange"}, false},
      {{"Tools", "AutoArrange", "AutoArrange ZarqMap"}, false},
      {{"Tools", "AutoArrange", "AutoArrange Selection"}, true},
      {{"Tools", "AutoArrange", "Balance Tree at Origin"}, false},
  };
  // The trivial arrangement puts the tree in rows: the others have
  // something to change afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back().utf8_string());
    if (c.selectAllFirst) { ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select All"})); }
    const Places before = Positions();
    const int32_t steps = history.GetStepCount();
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(c.path, 300));
    if (c.path.back() != "Balance Tree at Origin" && c.path.back() != "AutoArrange Selection") {
      EXPECT_NE(Positions(), before);
    }
    EXPECT_LE(history.GetStepCount(), steps + 1);
    if (Positions() != before) { EXPECT_EQ(history.GetStepCount(), steps + 1); }
  }
  // Balanced: the tree's middle is at the origin, within a grid step or so.
  {
    CDrawContext dc;
    view->InitLayoutContext(dc);
    const RECT bounds = Data().GetPageBounds(view->GetPageIndex(), dc);
    dc.End();
    EXPECT_LE(std::abs((bounds.left + bounds.right) / 2), 60);
    EXPECT_LE(std::abs((bounds.top + bounds.bottom) / 2), 60);
  }
  view->ZoomToRect(view->GetPrintPageBounds(), 100);
  testsupport::SaveScreenshot(*editor->Frame(), "app-menu-autoarrange");

  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Tools", "Problem Spotter..."}, 300));
  CProblemSpotterDlg* spotter = CProblemSpotterDlg::Find(*doc);
  ASSERT_NE(spotter, nullptr);
  EXPECT_TRUE(spotter->IsShown());
  testsupport::SaveScreenshot(*spotter, "app-menu-problem-spotter");
}

TEST_F(MenuCommandsWindow, TheContextMenuOfAnIndividualOpensItsOwnSheet) {
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  testsupport::ModalDialogs dialogs;
  SheetSeen seen;
  dialogs.Queue([&](wxDialog& dialog) {
    seen.title = dialog.GetTitle().utf8_string();
    testsupport::SaveScreenshot(dialog, "app-context-properties-sheet");
    dialog.EndModal(wxID_CANCEL);
  });
  // The menu is answered with its access key once it shows.
  bool shown = false;
  std::string shot;
  auto onOpen = [&](wxMenuEvent& event) {
    event.Skip();
    if (shown || !event.IsPopup()) return;
    shown = true;
    wxTheApp->CallAfter([&] {
      testsupport::PumpEvents(300);
      shot = testsupport::SaveScreenshot(*editor->Frame(), "app-context-menu-individual");
      wxUIActionSimulator().Char('r');
    });
  };
  wxTheApp->Bind(wxEVT_MENU_OPEN, onOpen);
  CancelModalAfter(8000);
  wxUIActionSimulator sim;
  sim.MouseMove(at + wxPoint(3, 0));
  testsupport::PumpEvents(60);
  sim.MouseMove(at);
  testsupport::PumpEvents(60);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  for (int i = 0; i < 60 && dialogs.Dialogs().empty(); ++i) testsupport::PumpEvents(100);
  wxTheApp->Unbind(wxEVT_MENU_OPEN, onOpen);
  EXPECT_TRUE(shown) << "no context menu opened";
  ASSERT_EQ(dialogs.Dialogs().size(), 1u) << "no sheet opened";
  EXPECT_EQ(seen.title, "Individual Properties");
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), static_cast<void*>(person));
}

// Tells when each modal sheet begins its run (the moment it is shown, not
// when a queued action gets to it), saves it and closes it.
class TimedSheets final : public wxModalDialogHook {
 public:
  TimedSheets() { Register(); }
  ~TimedSheets() override { Unregister(); }
  Clock::time_point since;
  std::vector<SheetSeen> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    seen.push_back({dialog->GetTitle().utf8_string(), std::chrono::duration<double>(Clock::now() - since).count()});
    const std::string shot = "app-individual-sheet-" + std::to_string(seen.size());
    wxTheApp->CallAfter([dialog, shot] {
      testsupport::PumpEvents(200);
      testsupport::SaveScreenshot(*dialog, shot);
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

TEST_F(MenuCommandsWindow, EnterAndADoubleClickOpenTheIndividualsOwnSheetAtOnce) {
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  TimedSheets sheets;
  CancelModalAfter(15000);

  // A click selects it; Enter opens its sheet.
  ClickAt(at);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  ASSERT_EQ(view->GetSelection().GetAt(0), static_cast<void*>(person));
  // The keys reach the view as the desktop delivers them; the time counts
  // from the key's arrival.
  auto onKey = [&sheets](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN) sheets.since = Clock::now();
    event.Skip();
  };
  view->Canvas()->Bind(wxEVT_KEY_DOWN, onKey);
  wxUIActionSimulator().Char(WXK_RETURN);
  for (int i = 0; i < 60 && sheets.seen.size() < 1; ++i) testsupport::PumpEvents(50);
  view->Canvas()->Unbind(wxEVT_KEY_DOWN, onKey);
  ASSERT_EQ(sheets.seen.size(), 1u) << "Enter opened no sheet";
  testsupport::PumpEvents(500);  // the sheet closes

  // A double click, with nothing selected before, selects the individual
  // and opens its sheet without waiting for anything.
  view->ClearSelection();
  testsupport::PumpEvents(600);  // the earlier click is no part of a double click
  auto onDouble = [&sheets](wxMouseEvent& event) {
    sheets.since = Clock::now();
    event.Skip();
  };
  view->Canvas()->Bind(wxEVT_LEFT_DCLICK, onDouble);
  wxUIActionSimulator sim;
  sim.MouseMove(at + wxPoint(2, 1));
  testsupport::PumpEvents(30);
  sim.MouseMove(at);
  testsupport::PumpEvents(30);
  sim.MouseDblClick();
  for (int i = 0; i < 80 && sheets.seen.size() < 2; ++i) testsupport::PumpEvents(50);
  view->Canvas()->Unbind(wxEVT_LEFT_DCLICK, onDouble);
  ASSERT_EQ(sheets.seen.size(), 2u) << "a double click opened no sheet";
  for (const SheetSeen& sheet : sheets.seen) {
    // The individual's own sheet, not the document's (whose title names
    // the file).
    EXPECT_EQ(sheet.title, "Individual Properties");
    EXPECT_EQ(sheet.title.find(doc->Model().GetPath()), std::string::npos) << sheet.title;
  }
  // Both as soon as the sheet is built (which takes its time in a checked
  // build): the double click no later than Enter, give or take.
  EXPECT_LT(sheets.seen[1].seconds, sheets.seen[0].seconds + 1.0)
      << "Enter: " << sheets.seen[0].seconds << " s, double click: " << sheets.seen[1].seconds << " s";
  EXPECT_LT(sheets.seen[0].seconds, 5.0);
  EXPECT_LT(sheets.seen[1].seconds, 5.0);
  // The double click left no drag behind: the individual stayed selected
  // and in its place.
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), static_cast<void*>(person));
}

// A click on a child may select its pedigree link with it: Enter still
// opens the child's own sheet, not the document's sheet of a selection.
TEST_F(MenuCommandsWindow, EnterOnAnIndividualWithItsPedigreeLinkOpensTheIndividualsSheet) {
  CDrawObject* child = nullptr;
  CDrawObject* link = nullptr;
  for (CDrawObject* object : OnPage()) {
    if (object->GetTypeCode() != kTypeIndividual) continue;
    for (void* item : object->BackReferences())
      if (auto* back = static_cast<CDrawObject*>(item); back && back->GetTypeCode() == kTypePedigreeLink) link = back;
    if (link) {
      child = object;
      break;
    }
  }
  ASSERT_NE(child, nullptr);
  PtrArray both;
  both.Add(child);
  both.Add(link);
  view->SelectObjects(both, true);
  view->Canvas()->SetFocus();
  testsupport::PumpEvents(100);
  TimedSheets sheets;
  CancelModalAfter(10000);
  wxUIActionSimulator().Char(WXK_RETURN);
  for (int i = 0; i < 80 && sheets.seen.empty(); ++i) testsupport::PumpEvents(50);
  ASSERT_EQ(sheets.seen.size(), 1u) << "Enter opened no sheet";
  EXPECT_EQ(sheets.seen[0].title, "Individual Properties");
}

TEST_F(MenuCommandsWindow, TheViewMenuCentresOnTheSelection) {
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  view->SelectObject(person, false);
  EXPECT_TRUE(MenuItemEnabled({"View", "Centre on Selection"}));
  view->ScrollBy(400, 300);
  testsupport::PumpEvents(50);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Centre on Selection"}));
  const RECT b = person->GetBounds();
  const RECT client = view->GetClientLogicalRect();
  EXPECT_NEAR((client.left + client.right) / 2, (b.left + b.right) / 2, 10);
  EXPECT_NEAR((client.top + client.bottom) / 2, (b.top + b.bottom) / 2, 10);
  view->ClearSelection();
  EXPECT_FALSE(MenuItemEnabled({"View", "Centre on Selection"}));
}

TEST_F(MenuCommandsWindow, TheKeysSelectAllDeleteUndoAndRedo) {
  wxPoint at;
  ASSERT_NE(CentredIndividual(at), nullptr);
  ClickAt(at);
  const size_t objects = OnPage().size();
  UndoHistory& history = Data().History();
  wxUIActionSimulator sim;
  sim.Char('a', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  EXPECT_EQ(static_cast<size_t>(view->GetSelection().GetCount()), objects);
  // One individual alone, then Delete.
  view->ClearSelection();
  ClickAt(at);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  const int32_t position = history.GetPosition();
  sim.Char(WXK_DELETE);
  testsupport::PumpEvents(200);
  EXPECT_LT(OnPage().size(), objects);
  EXPECT_GT(history.GetPosition(), position);
  sim.Char('z', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  EXPECT_EQ(OnPage().size(), objects);
  // Shift+Ctrl+Z redoes, as Ctrl+Y does.
  sim.Char('z', wxMOD_CONTROL | wxMOD_SHIFT);
  testsupport::PumpEvents(200);
  EXPECT_LT(OnPage().size(), objects);
  sim.Char('z', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  sim.Char('y', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  EXPECT_LT(OnPage().size(), objects);

  // Zoom keys: Ctrl+0 fits the page, Ctrl++ and Ctrl+- step.
  view->SetZoom(300);
  sim.Char('0', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  const int32_t fitted = view->GetZoom();
  EXPECT_LT(fitted, 300);
  {
    const RECT page = view->GetPrintPageBounds();
    const RECT client = view->GetClientLogicalRect();
    EXPECT_LE(client.left, page.left);
    EXPECT_GE(client.right, page.right);
    EXPECT_LE(client.top, page.top);
    EXPECT_GE(client.bottom, page.bottom);
  }
  testsupport::SaveScreenshot(*editor->Frame(), "app-keys-zoom-fit");
  sim.Char('-', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  EXPECT_LT(view->GetZoom(), fitted);
  const int32_t smaller = view->GetZoom();
  sim.Char('=', wxMOD_CONTROL);
  testsupport::PumpEvents(200);
  EXPECT_GT(view->GetZoom(), smaller);
}

namespace {

// Counts the menu commands that reach the program, whatever sent them.
class MenuCommandCounter final : public wxEventFilter {
 public:
  MenuCommandCounter() { wxEvtHandler::AddFilter(this); }
  ~MenuCommandCounter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU) ++counts[event.GetId()];
    return Event_Skip;
  }
  std::map<int, int> counts;
};

// Help and links reach no browser.
class NoBrowser final : public ILinkLauncher {
 public:
  NoBrowser() : previous(SetLinkLauncher(this)) {}
  ~NoBrowser() override { SetLinkLauncher(previous); }
  uint32_t Launch(LaunchKind, const std::string& target) override {
    targets.push_back(target);
    return 0;
  }
  ILinkLauncher* previous;
  std::vector<std::string> targets;
};

struct ShownKey {
  std::string where;
  int id;
  int flags;
  int code;
};

void CollectShownKeys(wxMenu& menu, const std::string& where, std::vector<ShownKey>& keys) {
  menu.UpdateUI();
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    const std::string label = where + " > " + item->GetItemLabelText().utf8_string();
    if (wxMenu* sub = item->GetSubMenu()) {
      CollectShownKeys(*sub, label, keys);
      continue;
    }
    if (std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel()); accel)
      keys.push_back({label + " (" + accel->ToRawString().utf8_string() + ")", item->GetId(), accel->GetFlags(),
                      accel->GetKeyCode()});
  }
}

}  // namespace

// Every key a menu shows beside an item gives that item's command: the
// shown menu bar is walked, and each accelerator is typed with the
// desktop's input simulator into the diagram (Ctrl+O also before any click
// on it). The dialogs the commands open are cancelled, the toolkit's own
// with Escape as a user does; windows they open are closed again. Commands
// that change the open documents (New, Close, Exit) come last.
TEST_F(MenuCommandsWindow, EveryAcceleratorTheMenusShowGivesItsCommand) {
  std::vector<ShownKey> keys;
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  for (size_t i = 0; i < bar->GetMenuCount(); ++i)
    CollectShownKeys(*bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string(), keys);
  ASSERT_GE(keys.size(), 15u);
  const int last[] = {kCmdFileNew, kCmdFileClose, kCmdAppExit};
  std::stable_partition(keys.begin(), keys.end(), [&](const ShownKey& key) {
    return std::find(std::begin(last), std::end(last), key.id) == std::end(last);
  });

  MenuCommandCounter counter;
  NoBrowser browser;
  // A failed check of the toolkit fails the test rather than waiting on
  // its dialog.
  static std::string pressedNow;
  const wxAssertHandler_t previousAssert = wxSetAssertHandler(
      [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "while pressing " << pressedNow << ": " << file << ":" << line << " " << func << " " << cond
                      << " " << msg;
      });
  testsupport::ModalDialogs dialogs;
  // Only while a key's command holds a modal run of the toolkit's own (the
  // print dialog), which the hook above does not reach: Escape, until it
  // goes.
  bool pressing = false;
  int pressedId = 0;
  Clock::time_point pressedAt;
  wxTimer escape;
  escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (pressing && counter.counts[pressedId] > 0 && Clock::now() - pressedAt > std::chrono::seconds(2))
      wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  escape.Start(500);

  std::vector<std::string> disabled;
  auto press = [&](const ShownKey& key) {
    SCOPED_TRACE(key.where);
    pressedNow = key.where;
    // Exit and Close ask first about a changed document, and are answered
    // Cancel: the editor stays.
    doc->Modify(true);
    // The selection's commands have an individual to act on.
    if (view && CZarqView::GetActive() == view) {
      for (CDrawObject* object : OnPage())
        if (object->GetTypeCode() == kTypeIndividual) {
          view->SelectObject(object, false);
          break;
        }
    }
    // The item as the key finds it: enabled by its command's state.
    wxMenu* menu = nullptr;
    bool enabled = true;
    if (wxMenuItem* item = ShownMenuBar() ? ShownMenuBar()->FindItem(key.id, &menu) : nullptr) {
      if (menu) menu->UpdateUI();
      enabled = item->IsEnabled();
    }
    if (!enabled) {
      disabled.push_back(key.where);
      return;
    }
    std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    counter.counts.clear();
    int modifiers = 0;
    if (key.flags & wxACCEL_CTRL) modifiers |= wxMOD_CONTROL;
    if (key.flags & wxACCEL_SHIFT) modifiers |= wxMOD_SHIFT;
    if (key.flags & wxACCEL_ALT) modifiers |= wxMOD_ALT;
    int code = key.code;
    if (code >= 'A' && code <= 'Z') code = code - 'A' + 'a';
    pressing = true;
    pressedId = key.id;
    pressedAt = Clock::now();
    wxUIActionSimulator().Char(code, modifiers);
    // Until the command came; an upper bound only.
    for (int i = 0; i < 300 && counter.counts[key.id] == 0; ++i) testsupport::PumpEvents(20);
    pressing = false;
    EXPECT_GT(counter.counts[key.id], 0) << key.where << " gave no command";
    testsupport::PumpEvents(50);
    for (wxWindow* window : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
      if (!before.count(window) && !window->IsBeingDeleted()) window->Destroy();
    testsupport::PumpEvents(50);
  };

  // Ctrl+O as the editor started, before any click.
  {
    const auto open = std::find_if(keys.begin(), keys.end(), [](const ShownKey& k) { return k.id == kCmdFileOpen; });
    ASSERT_NE(open, keys.end()) << "File > Open shows no key";
    press(*open);
  }
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  ClickAt(at);
  // Two steps to undo, one of them to redo.
  for (int i = 0; i < 2; ++i) {
    view->SelectObject(person, false);
    Menu(MenuItemId(57632));
    person = CentredIndividual(at);
    ASSERT_NE(person, nullptr);
  }
  // Something to paste.
  view->SelectObject(person, false);
  Menu(MenuItemId(57634));
  for (const ShownKey& key : keys) {
    if (!editor || !editor->Frame()) break;
    // The document of the view may have changed (New): the shown menus
    // decide whether the command can run now.
    press(key);
  }
  escape.Stop();
  wxSetAssertHandler(previousAssert);
  std::string off;
  for (const std::string& where : disabled) off += "\n  " + where;
  RecordProperty("disabled_when_pressed", off);
  // Going to a bookmark that was never set is off: nine keys.
  EXPECT_LE(disabled.size(), 9u) << "too few commands could be tried:" << off;
  ASSERT_NE(editor->Frame(), nullptr) << "Exit was answered Cancel";
  testsupport::SaveScreenshot(*editor->Frame(), "app-every-accelerator");
}

TEST_F(MenuCommandsWindow, EnterInTheZoomAndFindDialogsPressesTheirButton) {
  view->SetZoom(150);
  testsupport::ModalDialogs dialogs;
  CancelModalAfter(10000);
  dialogs.Queue([&](wxDialog& dialog) {
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kZoomEditId));
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("80");
    testsupport::PumpEvents(100);
    EXPECT_EQ(view->GetZoom(), 150) << "applied while typing";
    testsupport::SaveScreenshot(dialog, "app-zoom-dialog-typed");
    sim.Char(WXK_RETURN);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Zoom", "Set Zoom..."}, 300));
  EXPECT_EQ(view->GetZoom(), 80);

  // Find: a name typed and Enter select what it finds.
  wxPoint at;
  CIndividual* person = CentredIndividual(at);
  ASSERT_NE(person, nullptr);
  view->ClearSelection();
  const std::string name = person->GetFullName();
  dialogs.Queue([&](wxDialog& dialog) {
    auto* text = dynamic_cast<CComboBase*>(dialog.FindWindow(kFindTextId));
    ASSERT_NE(text, nullptr);
    dialog.Raise();
    text->SetFocus();
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const wxWindow* focus = wxWindow::FindFocus();
      return focus && (focus == text || text->IsDescendant(const_cast<wxWindow*>(focus)));
    })) << "the text to find never had the focus";
    wxUIActionSimulator sim;
    sim.Text(name.c_str());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return U16ToUtf8(text->GetTextW()) == name; }))
        << U16ToUtf8(text->GetTextW());
    testsupport::SaveScreenshot(dialog, "app-find-dialog-typed");
    sim.Char(WXK_RETURN);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Find..."}, 500));
  EXPECT_GE(view->GetSelection().GetCount(), 1) << "Enter did not find " << name;
  EXPECT_GE(view->GetSelection().Find(person), 0);
}

}  // namespace

namespace {

// An imported file opens with its whole diagram in view: fitted (at most at
// its actual size) and centred, whatever size the window had while the
// file was read.
class OpenedViewWindow : public apptest::EditorFixture {};

TEST_F(OpenedViewWindow, AnImportedFileOpensFittedAndCentred) {
  const std::string file = dir.path() + "/Imported.ged";
  {
    const std::string text = testsupport::MakeGeneratedGedcom(60);
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  ASSERT_NO_FATAL_FAILURE(StartEditor({file}, wxSize(1100, 760)));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  testsupport::PumpEvents(300);
  const RECT page = view->GetPrintPageBounds();
  const RECT client = view->GetClientLogicalRect();
  ASSERT_GT(page.right, page.left);
  testsupport::SaveScreenshot(*editor->Frame(), "app-imported-opens-fitted");
  EXPECT_LE(view->GetZoom(), 100);
  EXPECT_LE(client.left, page.left);
  EXPECT_GE(client.right, page.right);
  EXPECT_LE(client.top, page.top);
  EXPECT_GE(client.bottom, page.bottom);
  // Centred: the margins left and right (top and bottom) differ by little.
  const int32_t slackX = (client.right - client.left) / 10 + 2, slackY = (client.bottom - client.top) / 10 + 2;
  EXPECT_NEAR(page.left - client.left, client.right - page.right, slackX);
  EXPECT_NEAR(page.top - client.top, client.bottom - page.bottom, slackY);
}

// A document saved and opened again shows the view it was saved with: the
// same zoom, the same point in the middle.
TEST_F(OpenedViewWindow, AReopenedDocumentOpensAtItsSavedView) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Saved view.zql", 30, wxSize(1100, 760)));
  CDrawObject* person = nullptr;
  for (void* item : doc->Global().DrawnObjects())
    if (auto* object = static_cast<CDrawObject*>(item); object && object->GetTypeCode() == kTypeIndividual)
      person = object;
  ASSERT_NE(person, nullptr);
  const RECT b = person->GetBounds();
  const POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  view->SetZoom(150);
  view->CenterOn(centre);
  testsupport::PumpEvents(100);
  ASSERT_TRUE(doc->OnSaveDocument(wxString::FromUTF8(path.c_str())));
  wxCommandEvent close(wxEVT_MENU, kCmdFileClose);
  doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  ASSERT_TRUE(editor->GetOpenDocuments().empty());
  ASSERT_NE(editor->OpenDocumentFile(path), nullptr);
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  testsupport::PumpEvents(300);
  testsupport::SaveScreenshot(*editor->Frame(), "app-reopened-at-saved-view");
  EXPECT_EQ(view->GetZoom(), 150);
  const RECT client = view->GetClientLogicalRect();
  EXPECT_NEAR((client.left + client.right) / 2, centre.x, 20);
  EXPECT_NEAR((client.top + client.bottom) / 2, centre.y, 20);
}

}  // namespace
