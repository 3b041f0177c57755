// Every command the running editor handles can be reached by a user: the
// menu bar, the context menus, the toolbars and the menus' accelerators are
// walked as they are shown, and each command the frames, the view and the
// document answer is found there or named below as kept out of sight on
// purpose, with the reason. The access keys of each menu pick one item each.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/event.h>
#include <wx/menu.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <functional>
#include <initializer_list>
#include <memory>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/FindDialog.h"
#include "app/MainFrame.h"
#include "app/MouseTool.h"
#include "app/PageTabs.h"
#include "app/SelectionTool.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "document/Global.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "objects/AutoArrange.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// The event tables of a handler: wx keeps them to itself, a derived class
// may name them.
struct HandlerTables : wxEvtHandler {
  struct Range {
    int first;
    int last;
  };
  // The ids (ranges) the handler answers menu commands for: its bindings
  // and, with `ownStaticTable`, the entries of its class's own event table
  // (not those of the framework's classes below it). A binding for every id
  // is a catch-all, not a command of its own, and is left out.
  static std::vector<Range> MenuRanges(const wxEvtHandler& handler, bool ownStaticTable) {
    std::vector<Range> out;
    auto add = [&out](int id, int last) {
      if (id == wxID_ANY) return;
      out.push_back({id, last == wxID_ANY ? id : last});
    };
    if (const auto* dynamic = handler.*(&HandlerTables::m_dynamicEvents))
      for (const wxDynamicEventTableEntry* entry : *dynamic)
        if (entry && entry->m_eventType == wxEVT_MENU) add(entry->m_id, entry->m_lastId);
    if (ownStaticTable)
      if (const wxEventTable* table = (handler.*(&HandlerTables::GetEventTable))())
        for (const wxEventTableEntry* entry = table->entries; entry && entry->m_fn; ++entry)
          if (entry->m_eventType == wxEVT_MENU) add(entry->m_id, entry->m_lastId);
    return out;
  }
};

// What a user can reach: item ids with where each was found.
struct Reach {
  std::map<int, std::string> ids;
  void Add(int id, const std::string& where) {
    if (id != wxID_ANY && id != wxID_SEPARATOR) ids.emplace(id, where);
  }
  void AddMenu(const wxMenu& menu, const std::string& where) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSeparator()) continue;
      const std::string label = item->GetItemLabelText().utf8_string();
      if (const wxMenu* sub = item->GetSubMenu()) {
        AddMenu(*sub, where + " > " + label);
        continue;
      }
      Add(item->GetId(), where + " > " + label);
    }
  }
  bool Has(int id) const { return ids.count(id) != 0; }
};

// Commands kept out of the menus on purpose.
struct Hidden {
  int first;
  int last;
  const char* reason;
};

// The access key of a menu text ("Save &As" gives 'a'), 0 for none.
char16_t AccessKey(const wxString& label) {
  for (size_t i = 0; i + 1 < label.length(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(label[i + 1].GetValue())));
  }
  return 0;
}

// Every menu (and submenu) in which two items share an access key, with
// the items.
void CollectAccessKeyClashes(const wxMenu& menu, const std::string& where, std::vector<std::string>& clashes) {
  std::map<char16_t, std::vector<std::string>> byKey;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    const wxString label = item->GetItemLabel().BeforeFirst('\t');
    if (const char16_t key = AccessKey(label)) byKey[key].push_back(label.utf8_string());
    if (const wxMenu* sub = item->GetSubMenu())
      CollectAccessKeyClashes(*sub, where + " > " + item->GetItemLabelText().utf8_string(), clashes);
  }
  for (const auto& [key, labels] : byKey) {
    if (labels.size() < 2) continue;
    std::string line = where + ":";
    for (const std::string& label : labels) line += " \"" + label + "\"";
    clashes.push_back(line);
  }
}

std::string Describe(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

class CommandReachabilityWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Reach.zql", 30, wxSize(1100, 760)));
  }

  CSelectionTool& SelectionTool() {
    auto* tool = dynamic_cast<CSelectionTool*>(GetCurrentTool());
    EXPECT_NE(tool, nullptr);
    return *tool;
  }

  // One object of each kind the page holds.
  std::map<int32_t, CDrawObject*> OneOfEachKind() {
    std::map<int32_t, CDrawObject*> out;
    for (void* item : view->GetData().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object && object->IsOnPage(view->GetPageIndex())) out.emplace(object->GetTypeCode(), object);
    }
    return out;
  }

  // The context menus the view shows: on empty space, on an object of each
  // kind, on the page tabs; each is handed to `visit` with its name.
  template <typename Visit>
  void ForEachContextMenu(Visit visit) {
    view->ClearSelection();
    {
      std::unique_ptr<wxMenu> menu(SelectionTool().BuildContextMenu(*view));
      if (menu) visit(*menu, std::string("diagram"));
    }
    for (const auto& [type, object] : OneOfEachKind()) {
      view->SelectObject(object, false);
      std::unique_ptr<wxMenu> menu(SelectionTool().BuildContextMenu(*view));
      if (menu) visit(*menu, "object of kind " + std::to_string(type));
    }
    view->ClearSelection();
    std::unique_ptr<wxMenu> tabs(view->ViewPages().BuildTabMenu(0));
    if (tabs) visit(*tabs, std::string("page tab"));
  }

  Reach WhatAUserReaches() {
    Reach reach;
    CMainFrame* frame = editor->Frame();
    wxMenuBar* bar = ShownMenuBar();
    EXPECT_NE(bar, nullptr);
    if (bar)
      for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        reach.AddMenu(*bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string());
    ForEachContextMenu([&reach](const wxMenu& menu, const std::string& name) { reach.AddMenu(menu, name); });
    for (int index = 0; index < kBarCount; ++index) {
      wxAuiToolBar* toolbar = frame->GetBar(static_cast<ToolbarIndex>(index));
      if (!toolbar) continue;
      for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
        if (const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i)))
          if (tool->GetKind() != wxITEM_SEPARATOR)
            reach.Add(tool->GetId(), std::string("toolbar ") + kToolbarTitles[index]);
    }
    return reach;
  }

  // What the frames, the view and the document answer.
  std::vector<HandlerTables::Range> HandledCommands() {
    std::vector<HandlerTables::Range> out;
    auto take = [&out](const wxEvtHandler* handler, bool ownStaticTable) {
      if (!handler) return;
      for (const auto& range : HandlerTables::MenuRanges(*handler, ownStaticTable)) out.push_back(range);
    };
    take(editor->Frame(), false);
    take(view->GetFrame(), false);
    take(view, false);
    take(view->Canvas(), false);
    take(doc, true);
    return out;
  }
};

// Commands that are answered but kept from the menus, toolbars and keys,
// with the reason.
const Hidden kHidden[] = {
    {kCmdFileMruFirst, kCmdFileMruLast, "one item per file the recent-files list holds, none while it is empty"},
    {wxID_EXIT, wxID_EXIT, "the toolkit's document frame binds its own Exit; the File menu's Exit is the program's"},
    {WxCommandId(57643), WxCommandId(57644),
     "Undo and Redo by the program's numbers: the Edit menu and the toolbar carry them as wxID_UNDO and wxID_REDO"},
    {5000, 6000,
     "the display formats: one id per property number; the Display Format menu lists the properties an individual "
     "shows, the rest of the range is never one"},
    {4908, 4909, "display modes beyond the seven line counts the Display Lines menu offers"},
    {9998, 11997, "the page items of the selection's ZarqMaps submenu: one per page the document has"},
    {12000, 13000, "the hyperlink items: one per ZarqMap of the document, in the menus of objects that link"},
    {400, 499, "relation values: each object that carries one lists the values it takes in its own context menu"},
    {550, 600, "family relations: listed by a family's own context menu, as its kind allows"},
    {850, 887,
     "emotional relationships: five of each family on the toolbars, the rest listed by a relationship's own context "
     "menu"},
    {501, 507, "New Legend waits for its window (disabled until then)"},
    {833, 834, "no gesture of their own: hyperlinks are followed (830) and walked (831, 832) from the View menu"},
    {735, 739, "label commands: offered by a label's own context menu"},
    {747, 749, "new labels and pictures: the objects' menus of the object kinds, not built for these kinds yet"},
    {752, 752, "the primary picture's second form: offered with 751 by an object that has pictures"},
    {760, 764, "social entities, secrets and households: offered by those objects' own context menus"},
    {769, 798, "condition symbols: offered by an individual's own context menu in the object kinds' menus"},
    {813, 819,
     "a new individual of unknown gender and the family commands (parents, mate, children): offered by an "
     "individual's own context menu in the object kinds' menus"},
    {823, 829, "deceased and twins: offered by an individual's and a twin link's own context menus"},
    {837, 837, "link as mate: offered with the Link item when two individuals are selected"},
    {840, 843, "pedigree link types: offered by a pedigree link's own context menu"},
    {845, 847, "sources and contacts: offered by an individual's own context menu"},
    {930, 936, "family status and special symbols: offered by a family's and an individual's own context menus"},
    {1088, 1088, "GEDCOM to HTML is not part of this version: its handler only says so"},
    {4028, 4028, "no command: the gap in the page commands' range 4025-4030"},
    {4127, 4129, "no command: the gap between the page history's walk and its entries"},
    {4130, 4150, "the page history's entries: one per ZarqMap visited, in the page tab menu's history submenu"},
    {4151, 4151, "no command: the gap after the page history's entries"},
    {4210, 4210, "no command: the gap between going to and setting bookmarks 1-9"},
};

TEST_F(CommandReachabilityWindow, EveryHandledCommandIsReachableOrNamedAsHidden) {
  const Reach reach = WhatAUserReaches();
  std::set<int> unreached;
  for (const auto& range : HandledCommands()) {
    for (int id = range.first; id <= range.last; ++id) {
      if (reach.Has(id)) continue;
      const bool hidden = std::any_of(std::begin(kHidden), std::end(kHidden),
                                      [id](const Hidden& h) { return id >= h.first && id <= h.last; });
      if (!hidden) unreached.insert(id);
    }
  }
  // Told as runs of ids, with the program's command numbers.
  std::vector<std::string> missing;
  for (auto it = unreached.begin(); it != unreached.end();) {
    const int first = *it;
    int last = first;
    while (++it != unreached.end() && *it == last + 1) ++last;
    std::string run = std::to_string(first) + (last > first ? "-" + std::to_string(last) : "");
    if (MenuCommand(first) != static_cast<uint32_t>(first)) run += " (command " + std::to_string(MenuCommand(first)) + ")";
    missing.push_back(run);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " handled commands no user can reach:" << Describe(missing);
  // The commands this change brought within reach, where a user finds them.
  for (const int id : std::initializer_list<int>{kCommandArrangePage, kCommandArrangeSelection, kCommandArrangeTrivial, kCommandBalanceTree,
                       kCmdProblemSpotter, MenuItemId(57635), MenuItemId(57634), MenuItemId(57637),
                       MenuItemId(57632), MenuItemId(57642), kCmdZoomToFit, MenuItemId(809)})
    EXPECT_TRUE(reach.Has(id)) << "command " << id;
  EXPECT_GT(reach.ids.size(), 100u);
}

// Each hidden row still names a command somebody answers, so the list
// cannot outlive what it excuses.
TEST_F(CommandReachabilityWindow, EveryHiddenCommandIsHandled) {
  const auto handled = HandledCommands();
  for (const Hidden& h : kHidden) {
    const bool answered = std::any_of(handled.begin(), handled.end(), [&h](const HandlerTables::Range& r) {
      return r.first <= h.last && h.first <= r.last;
    });
    EXPECT_TRUE(answered) << h.first << "-" << h.last << ": " << h.reason;
  }
}

TEST_F(CommandReachabilityWindow, NoTwoItemsOfAMenuShareAnAccessKey) {
  std::vector<std::string> clashes;
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> titles;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    CollectAccessKeyClashes(*bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string(), clashes);
    titles.push_back(bar->GetMenuLabel(i).utf8_string());
  }
  // The menu bar's own titles.
  {
    std::map<char16_t, int> keys;
    for (const std::string& title : titles)
      if (const char16_t key = AccessKey(wxString::FromUTF8(title)); key && ++keys[key] == 2)
        clashes.push_back("menu bar: two titles with access key of \"" + title + "\"");
  }
  ForEachContextMenu([&clashes](const wxMenu& menu, const std::string& name) {
    CollectAccessKeyClashes(menu, name + " context menu", clashes);
  });
  EXPECT_TRUE(clashes.empty()) << Describe(clashes);
}

// The shortcuts a user of the desktop's other programs tries first.
TEST_F(CommandReachabilityWindow, TheUsualShortcutsAreOnTheirCommands) {
  std::map<std::string, int> accelerators;
  std::function<void(const wxMenu&)> walk = [&](const wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (const wxMenu* sub = item->GetSubMenu()) walk(*sub);
      if (std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel()); accel)
        accelerators[accel->ToRawString().utf8_string()] = item->GetId();
      for (const wxAcceleratorEntry& extra : item->GetExtraAccels())
        accelerators[extra.ToRawString().utf8_string()] = item->GetId();
    }
  };
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) walk(*bar->GetMenu(i));
  const std::pair<const char*, int> expected[] = {
      {"Ctrl+Z", wxID_UNDO},         {"Ctrl+Y", wxID_REDO},          {"Ctrl+Shift+Z", wxID_REDO},
      {"Ctrl+X", MenuItemId(57635)}, {"Ctrl+C", MenuItemId(57634)},  {"Ctrl+V", MenuItemId(57637)},
      {"Delete", MenuItemId(57632)}, {"Ctrl+A", MenuItemId(57642)},  {"Ctrl++", kCmdZoomIn},
      {"Ctrl+-", kCmdZoomOut},       {"Ctrl+0", kCmdZoomToFit},      {"Ctrl+F", kCmdFind},
  };
  std::string all;
  for (const auto& [key, id] : accelerators) all += " " + key;
  for (const auto& [key, id] : expected) {
    ASSERT_TRUE(accelerators.count(key)) << key << " is on no item; the menus have:" << all;
    EXPECT_EQ(accelerators[key], id) << key;
  }
}

// With no document open the main window's own menus and toolbars reach
// every command the main window answers.
class FrameReachabilityWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
    // The empty document a start without files opens goes.
    editor->DocManager()->CloseDocuments(true);
    testsupport::PumpEvents(200);
  }
};

TEST_F(FrameReachabilityWindow, TheMainWindowsCommandsAreReachableWithoutADocument) {
  CMainFrame* frame = editor->Frame();
  ASSERT_TRUE(editor->GetOpenDocuments().empty());
  Reach reach;
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> clashes;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    reach.AddMenu(*bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string());
    CollectAccessKeyClashes(*bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string(), clashes);
  }
  EXPECT_TRUE(clashes.empty()) << Describe(clashes);
  for (int index = 0; index < kBarCount; ++index)
    if (wxAuiToolBar* toolbar = frame->GetBar(static_cast<ToolbarIndex>(index)))
      for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
        if (const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i)))
          reach.Add(tool->GetId(), kToolbarTitles[index]);
  const Hidden hidden[] = {
      {kCmdFileMruFirst, kCmdFileMruLast, "one item per file the recent-files list holds, none while it is empty"},
      {wxID_EXIT, wxID_EXIT, "the toolkit's document frame binds its own Exit; the File menu's Exit is the program's"},
      {kCmdGedcomToHtml, kCmdGedcomToHtml, "GEDCOM to HTML is not part of this version: its handler only says so"},
      {kCmdLanguageAuto, kCmdLanguageAuto,
       "the Language menu comes with a document's menus; its one item, the automatic choice, is fixed"},
  };
  std::vector<std::string> missing;
  for (const auto& range : HandlerTables::MenuRanges(*frame, false))
    for (int id = range.first; id <= range.last; ++id)
      if (!reach.Has(id) && std::none_of(std::begin(hidden), std::end(hidden),
                                         [id](const Hidden& h) { return id >= h.first && id <= h.last; }))
        missing.push_back(std::to_string(id));
  EXPECT_TRUE(missing.empty()) << "unreachable:" << Describe(missing);
}

}  // namespace
