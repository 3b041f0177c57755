// Every command of the registry can be reached by a user: the menu bar, the
// context menus, the toolbars and the menus' accelerators are walked as
// they are shown, and each row is found there or names why it is kept out
// of sight. Nothing but the frames' dispatchers answers a menu command.
// The access keys of each menu pick one item each.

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
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandRegistry.h"
#include "app/FindDialog.h"
#include "app/LanguageMenu.h"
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
#include "foundation/services/MD5.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Numbers.h"
#include "localisation/LanguagePacks.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"
#include "support/TestPaths.h"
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

  // What the frames, the view and the document answer besides the
  // frames' dispatchers.
  std::vector<HandlerTables::Range> HandledOutsideTheRegistry() {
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

std::string RowText(const CommandInfo& row) {
  std::string out = std::to_string(row.id);
  if (row.last) out += "-" + std::to_string(row.last);
  if (MenuCommand(row.id) != static_cast<uint32_t>(row.id)) out += " (command " + std::to_string(MenuCommand(row.id)) + ")";
  return out + " " + (row.name ? row.name : "(no name)");
}

TEST_F(CommandReachabilityWindow, EveryRegisteredCommandIsReachableOrNamedAsHidden) {
  const Reach reach = WhatAUserReaches();
  std::vector<std::string> missing, stale;
  for (const CommandInfo& row : GetCommandRegistry()) {
    bool reached = false;
    for (int id = row.id; id <= row.Last() && !reached; ++id) reached = reach.Has(id);
    if (!reached && !row.hidden) missing.push_back(RowText(row));
    // A single command a user reaches has no excuse left to carry.
    if (reached && row.hidden && !row.last) stale.push_back(RowText(row) + ": " + reach.ids.at(row.id));
    // Nothing is left waiting for a window: a hidden row says why no one offers it.
    if (row.hidden) { EXPECT_EQ(std::string(row.hidden).find("waits for"), std::string::npos) << RowText(row); }
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " commands no user can reach:" << Describe(missing);
  EXPECT_TRUE(stale.empty()) << "named hidden, yet reached:" << Describe(stale);
  // The commands a user finds in the menus since they came within reach.
  for (const int id : std::initializer_list<int>{kCommandArrangePage, kCommandArrangeSelection, kCommandArrangeTrivial, kCommandBalanceTree,
                       kCmdProblemSpotter, MenuItemId(57635), MenuItemId(57634), MenuItemId(57637),
                       MenuItemId(57632), MenuItemId(57642), kCmdZoomToFit, MenuItemId(809)})
    EXPECT_TRUE(reach.Has(id)) << "command " << id;
  EXPECT_GT(reach.ids.size(), 100u);
}

// What a user reaches, read from what the menus are built from: the menu
// layouts' row names (no menu built), the toolbars' tools and the rows' keys.
// The context menus of the diagram's objects and of the page tabs come from
// the objects' and the pop-ups' own tables, walked as shown. Every row is
// reached or says why not; a layout naming no row is a fault.
TEST_F(CommandReachabilityWindow, EveryRowIsLaidOutOnAToolbarOrAKeyOrSaysWhyNot) {
  std::map<int, std::string> reached;
  std::vector<std::string> unknown;
  ASSERT_GT(GetMenuLayouts().size(), 40u);
  for (const MenuLayout* layout : GetMenuLayouts())
    for (const MenuEntry& entry : layout->entries) {
      if (!entry.name) continue;
      if (const CommandInfo* row = FindCommandByName(entry.name)) reached.emplace(row->id, layout->where);
      else unknown.push_back(std::string(layout->where) + ": \"" + entry.name + "\"");
    }
  EXPECT_TRUE(unknown.empty()) << "layouts name commands no row has:" << Describe(unknown);
  for (int index = 0; index < kBarCount; ++index)
    if (wxAuiToolBar* toolbar = editor->Frame()->GetBar(static_cast<ToolbarIndex>(index)))
      for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
        if (const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i)))
          if (tool->GetKind() != wxITEM_SEPARATOR) reached.emplace(tool->GetId(), kToolbarTitles[index]);
  Reach context;
  ForEachContextMenu([&context](const wxMenu& menu, const std::string& name) { context.AddMenu(menu, name); });
  std::vector<std::string> missing;
  for (const CommandInfo& row : GetCommandRegistry()) {
    bool found = row.accelerator != nullptr;
    for (int id = row.id; id <= row.Last() && !found; ++id) found = reached.count(id) || context.Has(id);
    if (!found && !row.hidden) missing.push_back(RowText(row));
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " rows in no layout, on no toolbar, with no key:" << Describe(missing);
}

// The registry is the only place a command is answered: no window binds a
// menu command of its own, and every item a user reaches is a row.
TEST_F(CommandReachabilityWindow, OnlyTheRegistryAnswersMenuCommands) {
  std::vector<std::string> bound;
  for (const auto& range : HandledOutsideTheRegistry())
    // The toolkit's document frame binds its own Exit; the File menu's Exit
    // is the program's row.
    if (range.first != wxID_EXIT || range.last != wxID_EXIT) bound.push_back(std::to_string(range.first) + "-" + std::to_string(range.last));
  EXPECT_TRUE(bound.empty()) << "bound beside the registry:" << Describe(bound);
  std::vector<std::string> unregistered;
  for (const auto& [id, where] : WhatAUserReaches().ids)
    if (!FindRegisteredCommand(id) && id != kMenuMoreId) unregistered.push_back(std::to_string(id) + " " + where);
  EXPECT_TRUE(unregistered.empty()) << "reached but no row answers them:" << Describe(unregistered);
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
      {"Ctrl+Z", kCmdEditUndo},         {"Ctrl+Y", kCmdEditRedo},          {"Ctrl+Shift+Z", kCmdEditRedo},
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

// A pack that has a text for every menu item and submenu of the program's
// English, each the English behind a Hebrew mark: a label without the mark
// that a user meets in a menu is English the pack would have translated.
const char kHebrewMark[] = "\xD7\xA2\xD7\x91\xD7\xB3 ";

struct MarkedPack {
  std::string xml;
  std::set<std::string> englishLabels;  // without access keys and keys
};

std::string PlainLabel(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                 {"&quot;", "\""}, {"&apos;", "'"}})
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return wxMenuItem::GetLabelText(wxString::FromUTF8(text)).BeforeFirst('\t').Trim().utf8_string();
}

MarkedPack MarkedHebrewPack() {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/localisation/English.xml", std::ios::binary);
  const std::string english((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t begin = english.find("<MenuItems>");
  const size_t end = english.find("</MenuItems>");
  MarkedPack pack;
  if (begin == std::string::npos || end == std::string::npos) return pack;
  const std::string items = english.substr(begin, end - begin);
  const std::regex text(" T=\"([^\"]*)\"");
  std::string marked;
  size_t last = 0;
  for (std::sregex_iterator it(items.begin(), items.end(), text), done; it != done; ++it) {
    const std::string label = (*it)[1].str();
    if (const std::string plain = PlainLabel(label); !plain.empty()) pack.englishLabels.insert(plain);
    marked += items.substr(last, static_cast<size_t>(it->position()) - last) + " T=\"" + kHebrewMark + label + "\"";
    last = static_cast<size_t>(it->position() + it->length());
  }
  marked += items.substr(last);
  pack.xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"HE\" Version=\"4\">\n" + marked +
             "</MenuItems>\n</ZarquelLanguagePack>\n";
  return pack;
}

class HebrewMenusWindow : public CommandReachabilityWindow {
 protected:
  void SetUp() override {
    pack = MarkedHebrewPack();
    ASSERT_FALSE(pack.xml.empty());
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    const std::string folder = dir.path() + "/data/zarquel/Lang/";
    std::filesystem::create_directories(folder);
    testsupport::WriteFile(folder + "HE.xml", pack.xml);
    // As a download leaves it, so that no question about a newer pack comes.
    char hex[33];
    BytesToHex(hex, CMD5::Of(pack.xml.data(), pack.xml.size()).data(), 16);
    testsupport::WriteFile(folder + "ZarquelCache.xml", "<?xml version='1.0' encoding='utf-8'?>\n<ZarquelCache Version='1.0'>\n<F MD5='" +
                                                            std::string(hex) + "' Version='4'>HE.xml</F>\n</ZarquelCache>");
    SetLanguageFolders("", folder);
    SelectLanguage("EN", kSelectReload);
    LanguagePackRun() = {};
    SetOptionalDialogs(0);
    // The Language menu lists the packs on disk when the window is made.
    ASSERT_NO_FATAL_FAILURE(OpenTree("Reach.zql", 30, wxSize(1100, 760)));
  }
  void TearDown() override {
    EditorFixture::TearDown();
    LanguagePackRun() = {};
    SetLanguageFolders("", "");
    SelectLanguage("", kSelectAtStartUp);
  }

  static bool OnlyFamilyItems(const wxMenu& menu) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSeparator()) continue;
      const CommandInfo* row = FindRegisteredCommand(item->GetId());
      if (!row || !row->last) return false;
    }
    return menu.GetMenuItemCount() > 0;
  }

  // Every label of a menu that the pack would have translated, with where.
  void CollectEnglish(const wxMenu& menu, const std::string& where, std::vector<std::string>& english, int& marked) {
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (item->IsSeparator()) continue;
      const std::string label = item->GetItemLabel().utf8_string();
      const std::string plain = PlainLabel(label);
      const bool isMarked = label.rfind(kHebrewMark, 0) == 0;
      marked += isMarked ? 1 : 0;
      const CommandInfo* row = FindRegisteredCommand(item->GetId());
      // The collections' names (the tags translate them) and the groups of
      // a family's items (the data's own) are not the pack's.
      const bool ofData = (row && row->textOfData) || (item->GetSubMenu() && OnlyFamilyItems(*item->GetSubMenu()));
      const bool ownText = row && row->name && !row->last && !item->GetSubMenu();
      if (!isMarked && !ofData && (pack.englishLabels.count(plain) || ownText || item->GetSubMenu()))
        english.push_back(where + " > \"" + label + "\"");
      if (const wxMenu* sub = item->GetSubMenu()) CollectEnglish(*sub, where + " > " + plain, english, marked);
    }
  }

  MarkedPack pack;
};

TEST_F(HebrewMenusWindow, EveryMenuSubmenuAndContextMenuSpeaksThePack) {
  wxMenu* languages = nullptr;
  wxString hebrew;
  for (size_t i = 0; ShownMenuBar() && i < ShownMenuBar()->GetMenuCount(); ++i)
    for (wxMenuItem* item : ShownMenuBar()->GetMenu(i)->GetMenuItems())
      if (item->GetItemLabelText().StartsWith("Hebrew")) {
        languages = ShownMenuBar()->GetMenu(i);
        hebrew = item->GetItemLabelText();
      }
  ASSERT_NE(languages, nullptr) << "no Hebrew in the Language menu: " << ShownMenus();
  {
    // No download of a newer pack: the one on disk is the test's.
    MessageBoxRecorder offers(IDNO);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", hebrew}));
  }
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return ShownMenuBar() && ShownMenuBar()->GetMenuLabel(0).utf8_string().rfind(kHebrewMark, 0) == 0; }, 30000));
  std::vector<std::string> english;
  int marked = 0;
  auto walkBar = [&](const std::string& which) {
    wxMenuBar* bar = ShownMenuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
      const std::string title = bar->GetMenuLabel(i).utf8_string();
      if (title.rfind(kHebrewMark, 0) != 0) english.push_back(which + " menu bar \"" + title + "\"");
      CollectEnglish(*bar->GetMenu(i), which + " " + title, english, marked);
    }
  };
  ASSERT_NO_FATAL_FAILURE(walkBar("first window's"));
  ForEachContextMenu([&](const wxMenu& menu, const std::string& name) {
    CollectEnglish(menu, name + " context menu", english, marked);
  });
  EXPECT_GT(marked, 300);
  // A window opened after the change is built in the pack's words too.
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  const wxFrame* first = view->GetFrame() ? dynamic_cast<wxFrame*>(view->GetFrame()) : nullptr;
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({bar->GetMenuLabelText(bar->GetMenuCount() - 2),
                                          wxMenuItem::GetLabelText(MenuTitleOf("WindowNew")).BeforeFirst('\t')}));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return editor->Frame()->GetActiveChild() != first; }, 30000));
  ASSERT_NO_FATAL_FAILURE(walkBar("second window's"));
  EXPECT_TRUE(english.empty()) << english.size() << " English labels where the pack has a text:" << Describe(english);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-menus-in-hebrew").empty());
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
  std::vector<std::string> missing;
  for (const CommandInfo& row : GetCommandRegistry()) {
    if (row.scope != CommandScope::kApplication || row.hidden) continue;
    bool reached = false;
    for (int id = row.id; id <= row.Last() && !reached; ++id) reached = reach.Has(id);
    // The Language menu comes with a document's menus.
    if (!reached && row.id != kCmdLanguageAuto && row.id != kCmdLanguageList) missing.push_back(RowText(row));
  }
  EXPECT_TRUE(missing.empty()) << "unreachable:" << Describe(missing);
}

}  // namespace
