// Menus: the building operations checked through the wx menu objects, the
// shared context menus, the menus of the model's descriptions, and pop-up
// menus shown under X and chosen from with the keyboard as a user would.
#include <gtest/gtest.h>
#include <cairo/cairo.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/DataTip.h"
#include "controls/DialogBase.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "document/drawn/ObjectMenu.h"
#include "support/FakeLanguagePack.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

// The program's commands of the items (0 for a separator).
std::vector<int> Ids(const wxMenu& menu) {
  std::vector<int> ids;
  // Lists the top level alone: an item that opens a submenu contributes its own id, and the
  // submenu's items are not visited. Negative ids are passed through untranslated, because they
  // belong to wx and stand for no command of the program.
  for (const wxMenuItem* item : menu.GetMenuItems())
    ids.push_back(item->IsSeparator() ? 0 : item->GetId() < 0 ? item->GetId() : static_cast<int>(MenuCommand(item->GetId())));
  return ids;
}
// wxMenu::FindItem searches submenus as well, so a command is found at any depth. The result is
// null when no item has it, which several tests check for.
const wxMenuItem* Item(const wxMenu& menu, uint32_t command) { return menu.FindItem(MenuItemId(command)); }

// The raw label, with its ampersands and the accelerator after the tab. GetItemLabelText, used
// beside it in the tests, strips both.
std::u16string Label(const wxMenu& menu, int id) { return GetMenuItemTextWide(menu, static_cast<uint32_t>(id)); }

class MenuBuilding : public testsupport::WindowTest {};

TEST_F(MenuBuilding, ItemsGoWhereTheFlagsSay) {
  // The order builds up step by step: 101 and 102 are appended, 103 goes in front, 104 enters at
  // position 1 with a separator before it (103, 0, 104, 101, 102), 105 follows 102, and 106 and
  // 107 land at the end.
  wxMenu menu;
  InsertMenuItemWide(menu, 101, u"&First");
  InsertMenuItemText(menu, 102, "Second\tCtrl+2");
  // Command and flags travel in one 32-bit argument. The position -1 means the end unless
  // kMenuAtStart overrides it, as it does here.
  InsertMenuItemEx(menu, -1, 103 | kMenuAtStart, u"Zeroth");
  InsertMenuItemEx(menu, 1, 104 | kMenuSeparatorFirst, u"Between");
  InsertMenuItemAfter(menu, 102, 105, u"After second");
  InsertMenuItemAfter(menu, 999, 106, u"At the end: 999 is missing");
  InsertMenuItemEx(menu, -1, 107 | kMenuDoubleAmpersands, u"Fish & Chips && more");
  EXPECT_EQ(Ids(menu), (std::vector<int>{103, 0, 104, 101, 102, 105, 106, 107}));
  // The doubled ampersands show literally; the tab's part is the accelerator.
  EXPECT_EQ(Item(menu, 107)->GetItemLabelText(), "Fish & Chips && more");
  // Each ampersand is doubled on its own, so one becomes two and a pair becomes four. Without
  // that, wx would take them as mnemonic marks.
  EXPECT_EQ(Label(menu, 107), u"Fish && Chips &&&& more");
  EXPECT_EQ(Item(menu, 101)->GetItemLabelText(), "First");
  EXPECT_EQ(Item(menu, 102)->GetItemLabelText(), "Second");
  // GetAccel returns a new object that the caller must delete, hence the unique_ptr.
  const std::unique_ptr<wxAcceleratorEntry> accelerator(Item(menu, 102)->GetAccel());
  ASSERT_NE(accelerator, nullptr);
  EXPECT_EQ(accelerator->GetKeyCode(), '2');
  // Long texts are not cut.
  const std::u16string longText(600, u'&');
  // 600 ampersands, each doubled, give 1200 characters, so a fixed-size buffer on the way would
  // show up here.
  InsertMenuItemEx(menu, -1, 108 | kMenuDoubleAmpersands, longText);
  EXPECT_EQ(Label(menu, 108).size(), 1200u);
}

TEST_F(MenuBuilding, DictionaryTextsAndFormattedTexts) {
  wxMenu menu;
  // Two inserts by command alone: the dictionary has a text for 57634 but none for 4242, which
  // still gets its item, labelled kMenuMissingText.
  InsertMenuItemFromDictionary(menu, 57634);
  InsertMenuItemFromDictionary(menu, 4242);
  EXPECT_EQ(Label(menu, 57634), u"&Copy\tCtrl+C");
  EXPECT_EQ(Label(menu, 4242), kMenuMissingText);
  // The arguments replace the numbered placeholders. Without an argument {0} stays in the text,
  // and an unknown key gives an empty text rather than an error.
  EXPECT_EQ(FormatMenuText("Undo0", {u"Move"}), u"&Undo Move");
  EXPECT_EQ(FormatMenuText("Undo0"), u"&Undo {0}");
  EXPECT_EQ(FormatMenuText("NoSuchKey", {u"x"}), u"");
  // This changes the item inserted above, replacing its missing-text label. Command 4243 was not
  // inserted, so the same call returns false for it.
  EXPECT_TRUE(SetMenuItemTextFromKey(menu, 4242, "Redo0", {u"Delete"}));
  EXPECT_EQ(Label(menu, 4242), u"&Redo Delete");
  EXPECT_FALSE(SetMenuItemTextFromKey(menu, 4243, "Redo0", {u"Delete"}));
  // Translated texts come from the current language.
  testsupport::FakeLanguagePack pack;
  // The pack's text has no accelerator, yet the label expected below ends in Ctrl+C: the shortcut
  // is not taken from the translation.
  pack.Set("MenuItems|Copy", "&Kopieren");
  wxMenu german;
  InsertMenuItemFromDictionary(german, 57634);
  EXPECT_EQ(Label(german, 57634), u"&Kopieren\tCtrl+C");
}

TEST_F(MenuBuilding, TrimmingLeavesNoStraySeparators) {
  // Pairs of separators stand before, between and after the two items. The leading and trailing
  // pairs must vanish and the middle pair shrink to one.
  wxMenu menu;
  menu.AppendSeparator();
  menu.AppendSeparator();
  menu.Append(1, "one");
  menu.AppendSeparator();
  menu.AppendSeparator();
  menu.Append(2, "two");
  menu.AppendSeparator();
  menu.AppendSeparator();
  TrimMenuSeparators(menu);
  EXPECT_EQ(Ids(menu), (std::vector<int>{1, 0, 2}));
  // With no real item to separate, nothing may remain.
  wxMenu only;
  only.AppendSeparator();
  only.AppendSeparator();
  TrimMenuSeparators(only);
  EXPECT_EQ(only.GetMenuItemCount(), 0u);
}

TEST_F(MenuBuilding, MergingPutsASeparatorOnlyWhereTheRulesSay) {
  // One item is ticked and one greyed, so that the loop below can check that merging carries both
  // states over.
  wxMenu from;
  from.Append(11, "eleven");
  from.AppendCheckItem(12, "twelve")->Check(true);
  from.Append(13, "thirteen")->Enable(false);
  struct Case {
    const char* what;
    // When true, the target starts with item 1; otherwise it starts empty.
    bool targetHasItems;
    uint32_t flags;
    std::vector<int> expected;
  };
  // A separator goes in by default where old and new items meet: after 1 when appending, before 1
  // when merging at the start. An empty target gets one only when kMenuSeparatorFirst asks, and
  // kMenuNoSeparator overrides that flag.
  const Case cases[] = {
      {"into an empty menu", false, 0, {11, 12, 13}},
      {"at the end", true, 0, {1, 0, 11, 12, 13}},
      {"at the start", true, kMenuAtStart, {11, 12, 13, 0, 1}},
      {"separator asked for, empty menu", false, kMenuSeparatorFirst, {0, 11, 12, 13}},
      {"no separator", true, kMenuNoSeparator, {1, 11, 12, 13}},
      {"no separator wins", true, kMenuSeparatorFirst | kMenuNoSeparator, {1, 11, 12, 13}},
  };
  // The target is new for each case while the source is reused, so MergeMenu has to copy the items
  // and leave the source intact.
  for (const Case& c : cases) {
    wxMenu menu;
    if (c.targetHasItems) menu.Append(1, "one");
    MergeMenu(menu, from, c.flags);
    EXPECT_EQ(Ids(menu), c.expected) << c.what;
    EXPECT_TRUE(menu.IsChecked(MenuItemId(12))) << c.what;
    EXPECT_FALSE(menu.IsEnabled(MenuItemId(13))) << c.what;
  }
  // Merging an empty menu changes nothing.
  wxMenu menu, empty;
  menu.Append(1, "one");
  // Even the request for a separator adds none when there are no items to follow it.
  MergeMenu(menu, empty, kMenuSeparatorFirst);
  EXPECT_EQ(Ids(menu), (std::vector<int>{1}));
}

TEST_F(MenuBuilding, ColumnBreaksBecomeMoreSubmenus) {
  wxMenu menu;
  const int rows = 15;
  // The break flag is set at i = 15, 30, 45, 60, 75 and 90. Six breaks make seven menus: six with
  // 15 items and a last one with 10.
  for (int i = 0; i < 100; ++i)
    InsertMenuItemEx(menu, -1, static_cast<uint32_t>(10000 + i) | (i > 0 && i % rows == 0 ? kMenuColumnBreak : 0),
                     u"ZarqMap " + Utf8ToU16(std::to_string(i)));
  // 15 items and "More" in every menu of the chain, the last holding 10.
  const wxMenu* column = &menu;
  int seen = 0, columns = 0;
  // Walks the chain through the submenu of each "More" item. The ids must run on from 10000
  // without a gap across the menus, which shows that no item was lost, repeated or moved at a
  // break.
  while (column) {
    ++columns;
    const wxMenu* next = nullptr;
    for (const wxMenuItem* item : column->GetMenuItems()) {
      if (item->GetId() == kMenuMoreId) {
        EXPECT_EQ(item->GetItemLabelText(), "More");
        next = item->GetSubMenu();
        // "More" is a link, not one of the 100 items, so it must not count in seen.
        continue;
      }
      EXPECT_EQ(item->GetId(), 10000 + seen);
      ++seen;
    }
    // A menu with a successor holds 15 items plus "More", 16 in all. The last menu has none, and
    // its size follows from the total of 100.
    if (next) {
      EXPECT_EQ(column->GetMenuItemCount(), static_cast<size_t>(rows + 1));
    }
    column = next;
  }
  EXPECT_EQ(seen, 100);
  EXPECT_EQ(columns, 7);
  // Every item is found from the top, as the command handlers look for it.
  EXPECT_NE(Item(menu, 10099), nullptr);
  // Item 10050 sits in the fourth menu of the chain (50 / 15 = 3, remainder 5), so deleting by id
  // has to reach into nested submenus.
  EXPECT_TRUE(DeleteMenuItemById(menu, 10050));
  EXPECT_EQ(Item(menu, 10050), nullptr);
  EXPECT_GE(GetMenuRowsPerColumn(), 15);
}

TEST_F(MenuBuilding, SubmenusAndCopies) {
  wxMenu menu;
  menu.Append(1, "Move to");
  menu.Append(2, "Copy to");
  // The raw pointer is handed over by AttachSubmenu, and the menu owns the submenu from then on.
  // The test keeps the pointer to compare identities later.
  auto* pages = new wxMenu;
  pages->Append(10001, "ZarqMap2");
  EXPECT_TRUE(AttachSubmenu(menu, 1, pages));
  EXPECT_TRUE(AttachSubmenu(menu, 2, new wxMenu));
  EXPECT_FALSE(AttachSubmenu(menu, 3, new wxMenu));  // no item: the submenu is not leaked
  // The very object passed in is attached, not a copy of it.
  EXPECT_EQ(Item(menu, 1)->GetSubMenu(), pages);
  EXPECT_TRUE(menu.IsEnabled(MenuItemId(1)));
  EXPECT_FALSE(menu.IsEnabled(MenuItemId(2))) << "an empty submenu greys its item";
  EXPECT_EQ(Ids(menu), (std::vector<int>{1, 2}));

  wxMenu copyInto;
  // 10001 lies inside the submenu and is still found, 77 is in no menu and is skipped, and the 0
  // adds neither an item nor a separator. Hence the count of 2.
  const uint32_t list[] = {10001, 2, 77, 0};
  EXPECT_EQ(CopyMenuItems(copyInto, menu, list), 2);
  EXPECT_EQ(Ids(copyInto), (std::vector<int>{10001, 2}));
  // The flag shares the argument with the command, so item 1 goes in front of 10001 and 2. The
  // next call then puts a second 10001 right after item 1: duplicates are not filtered out.
  EXPECT_TRUE(CopyMenuItem(copyInto, menu, 1 | kMenuAtStart));
  EXPECT_TRUE(CopyMenuItemAfter(copyInto, menu, 10001, 1));
  EXPECT_EQ(Ids(copyInto), (std::vector<int>{1, 10001, 10001, 2}));
  // The copied submenu is a copy, not the same menu.
  ASSERT_NE(Item(copyInto, 1)->GetSubMenu(), nullptr);
  EXPECT_NE(Item(copyInto, 1)->GetSubMenu(), pages);

  // The new submenu comes back already attached, so an item appended to it afterwards is found
  // from the parent at once.
  wxMenu* sub = InsertSubmenuWide(menu, u"&Page");
  sub->Append(5, "five");
  EXPECT_EQ(Item(menu, 5), Item(*sub, 5));
  DeleteAllMenuItems(menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 0u);
}

TEST_F(MenuBuilding, TheSharedContextMenus) {
  // Valid numbers run from 0 to kContextMenuCount - 1, and each must give a menu. Numbers outside
  // that range give null, for the shared menu and for a copy alike.
  for (int n = 0; n < kContextMenuCount; ++n) EXPECT_NE(GetContextMenu(n), nullptr) << n;
  EXPECT_EQ(GetContextMenu(-1), nullptr);
  EXPECT_EQ(GetContextMenu(kContextMenuCount), nullptr);
  EXPECT_EQ(CopyContextMenu(22), nullptr);
  // The combo's pop-up: the copy command and the automatic list's choices.
  const wxMenu* combo = GetContextMenu(kContextCombo);
  ASSERT_EQ(combo->GetMenuItemCount(), 2u);
  EXPECT_EQ(combo->FindItemByPosition(0)->GetId(), 4110);
  const wxMenu* choices = combo->FindItemByPosition(1)->GetSubMenu();
  ASSERT_NE(choices, nullptr);
  // Item ids in the nested choices are compared in order, so moving or inserting a choice breaks
  // this on purpose.
  EXPECT_EQ(Ids(*choices), (std::vector<int>{4111, 4112, 4113}));
  EXPECT_TRUE(Item(*choices, 4111)->IsCheckable());
  // A copy can be changed without changing the shared one.
  std::unique_ptr<wxMenu> copy(CopyContextMenu(kContextCombo));
  // The tick is set inside the copy's submenu, so the check on the shared one below also proves
  // that submenus are copied and not merely pointed to.
  copy->FindItemByPosition(1)->GetSubMenu()->Check(MenuItemId(4112), true);
  DeleteMenuItemById(*copy, 4110);
  EXPECT_EQ(combo->GetMenuItemCount(), 2u);
  EXPECT_FALSE(choices->IsChecked(MenuItemId(4112)));
  // Merged at the top, appended, attached.
  wxMenu menu;
  menu.Append(1, "mine");
  // The picture preview's two commands go above item 1 with a separator, and the drawing command
  // goes below it with another.
  InsertContextMenuAtTop(menu, kContextPicturePreview);
  AppendDrawingObjectCommand(menu);
  EXPECT_EQ(Ids(menu), (std::vector<int>{1058, 1059, 0, 1, 0, 1065}));
  // The last argument is a position that counts separators. In 1058, 1059, separator, 1 the item 1
  // is at position 3.
  EXPECT_TRUE(AttachContextSubmenu(menu, kContextSize, 3));
  EXPECT_EQ(Ids(*Item(menu, 1)->GetSubMenu()), (std::vector<int>{718, 719, 1019}));
  // Position 99 is past the end and 40 names no shared menu. Both are refused with false.
  EXPECT_FALSE(AttachContextSubmenu(menu, kContextSize, 99));
  EXPECT_FALSE(AttachContextSubmenu(menu, 40, 0));
  // Texts: the dictionary's where it has the command.
  EXPECT_EQ(Label(*GetContextMenu(kContextRichEdit), 57634), u"&Copy\tCtrl+C");
}

TEST_F(MenuBuilding, ItemsCarryTheirCommandImagesAndRelationshipSamples) {
  wxMenu menu;
  // The picture is set while the item is inserted, so no separate preparation is needed here. A
  // command without a picture simply gets none.
  InsertMenuItemWide(menu, 57634, u"&Copy");
  InsertMenuItemWide(menu, 2500, u"No picture");
  ASSERT_TRUE(Item(menu, 57634)->GetBitmap().IsOk());
  EXPECT_EQ(Item(menu, 57634)->GetBitmap().GetSize(), wxSize(16, 15));
  EXPECT_FALSE(Item(menu, 2500)->GetBitmap().IsOk());
  // A menu built elsewhere gets its pictures before it shows; the state stays.
  wxMenu plain;
  // These items are appended through wx directly and so have no pictures yet. One is greyed and
  // one ticked, to check that adding pictures loses neither state, nor the order.
  plain.Append(MenuItemId(57635), "Cu&t");
  plain.Append(MenuItemId(57637), "&Paste")->Enable(false);
  plain.AppendCheckItem(4168, "Page layout")->Check(true);
  PrepareMenuImages(plain);
  EXPECT_EQ(Ids(plain), (std::vector<int>{57635, 57637, 4168}));
  EXPECT_TRUE(Item(plain, 57635)->GetBitmap().IsOk());
  EXPECT_TRUE(Item(plain, 57637)->GetBitmap().IsOk());
  EXPECT_FALSE(plain.IsEnabled(MenuItemId(57637)));
  EXPECT_TRUE(plain.IsChecked(MenuItemId(4168)));
  // Samples: a line of the relationship, the check mark in front when checked.
  const wxBitmap unchecked = MakeRelationshipSampleBitmap(855, false);
  const wxBitmap checked = MakeRelationshipSampleBitmap(855, true);
  ASSERT_TRUE(unchecked.IsOk());
  EXPECT_EQ(unchecked.GetWidth(), 32);
  const wxImage a = unchecked.ConvertToImage(), b = checked.ConvertToImage();
  // The check mark's green where the unchecked line has none.
  EXPECT_EQ(b.GetAlpha(5, 10), 255);
  EXPECT_EQ(b.GetGreen(5, 10), 0x8C);
  EXPECT_NE(a.GetGreen(5, 10), 0x8C);
  // Both draw the line at mid-height towards the right.
  EXPECT_GT(a.GetAlpha(25, 8) + a.GetAlpha(25, 7) + a.GetAlpha(25, 9), 0);
  EXPECT_GT(b.GetAlpha(25, 8) + b.GetAlpha(25, 7) + b.GetAlpha(25, 9), 0);
  // Commands that stand for no sample give an invalid bitmap, so callers have to test IsOk. 560
  // has a sample while 601 and 850 do not, although 850 is close to 855.
  EXPECT_TRUE(MakeRelationshipSampleBitmap(560, false).IsOk());
  EXPECT_FALSE(MakeRelationshipSampleBitmap(601, false).IsOk());
  EXPECT_FALSE(MakeRelationshipSampleBitmap(850, false).IsOk());
}

TEST_F(MenuBuilding, AnObjectsDescriptionBecomesAMenu) {
  // The description is deliberately untidy: a separator at the start, two in a row and one at the
  // end. The menu built from it must keep just the one between 1019 and the submenu.
  CObjectMenuData data;
  data.AddSeparator();
  data.AddItem(1038, "&Properties...", true, false);
  // Brings in the items of a shared menu, here 718, 719 and 1019, at this point of the
  // description.
  data.AddViewMenuPart(kContextSize);
  data.AddSeparator();
  data.AddSeparator();
  data.BeginSubmenu("&Relationship");
  data.AddItem(855, "Hostile", true, true);
  data.AddItem(856, "Close", true, false);
  data.EndSubmenu();
  data.AddItem(4168, "Page &Layout", true, true);
  data.AddItem(4169, "Greyed", false, false);
  data.AddItem(719, "removed later", true, false);
  // Removes the command wherever it occurs: both the 719 brought in with kContextSize and the one
  // added on the line above.
  data.RemoveCommand(719);
  data.AddSeparator();
  std::unique_ptr<wxMenu> menu(BuildObjectMenu(data));
  // The fifth entry is the item that opens the submenu. It has no command of its own, so its id is
  // compared with itself and only its place counts.
  EXPECT_EQ(Ids(*menu), (std::vector<int>{1038, 718, 1019, 0, Ids(*menu)[4], 4168, 4169}));
  EXPECT_EQ(Item(*menu, 719), nullptr);
  EXPECT_TRUE(menu->IsChecked(MenuItemId(4168)));
  EXPECT_FALSE(menu->IsEnabled(MenuItemId(4169)));
  EXPECT_TRUE(Item(*menu, 1038)->GetBitmap().IsOk());
  // A relationship item shows its tick inside the sample picture, so its state is asked with
  // IsSampleItemChecked and not through wx's own check mark.
  const wxMenuItem* hostile = Item(*menu, 855);
  ASSERT_NE(hostile, nullptr);
  EXPECT_TRUE(IsSampleItemChecked(*hostile));
  EXPECT_FALSE(IsSampleItemChecked(*Item(*menu, 856)));
  EXPECT_EQ(hostile->GetBitmap().GetWidth(), 32);
  // An empty description gives an empty menu, which shows nothing.
  CObjectMenuData nothing;
  // A lone separator is trimmed away, leaving no items.
  nothing.AddSeparator();
  std::unique_ptr<wxMenu> empty(BuildObjectMenu(nothing));
  EXPECT_EQ(empty->GetMenuItemCount(), 0u);
  // Showing an empty menu or a null one returns 0 at once, the same answer as when nothing is
  // chosen. No key is simulated here, so a menu that did open would hold up the test.
  EXPECT_EQ(ShowPopupMenuAt(empty.get(), nullptr), 0);
  EXPECT_EQ(ShowPopupMenu(nullptr, 0, 0, nullptr), 0);
}

// --- shown menus

// What the screen shows around a rectangle (the menus are windows of their
// own, outside any frame of ours).
std::string SaveScreenArea(const wxRect& area, const std::string& name) {
  // The static's initialiser runs once per process, so the image handlers are registered on the
  // first call and not again.
  static const bool handlers = (wxInitAllImageHandlers(), true);
  (void)handlers;
  wxBitmap bitmap(area.width, area.height, 24);
  {
    // The inner block ends before the bitmap is saved, so the memory DC has let go of it by then.
    wxScreenDC screen;
    // The menus were drawn by other means than this cairo surface. Marking it dirty makes cairo
    // read the screen afresh instead of relying on anything it has cached.
    if (wxGraphicsContext* context = screen.GetGraphicsContext())
      if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) cairo_surface_mark_dirty(cairo_get_target(cr));
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  std::filesystem::create_directories(ZQ_TEST_TMP_DIR);
  const std::string path = std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png";
  // An empty string reports a failed save, and the tests check for that.
  return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

class MenuShowing : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip in the base class ends only its own SetUp, so this one has to stop by itself. The
    // frame then stays null, which TearDown looks at.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "Menus", wxPoint(50, 50), wxSize(700, 560));
    // A menu shown without an owner asks the top window's update handlers, so the frame has to be
    // that window.
    wxTheApp->SetTopWindow(frame);
    panel = new wxPanel(frame);
    frame->Show();
    frame->Raise();
    PumpEvents(150);
  }
  void TearDown() override {
    if (!frame) return;
    // The timer goes first because it sends its events to the frame. A shot still pending must not
    // reach a frame that is being destroyed.
    timer.reset();
    SetRightToLeftLayout(false);
    frame->Destroy();
    PumpEvents(50);
  }
  // Once the menu is open: the screenshot, then the keys.
  void WhileOpen(const std::string& shot, std::vector<int> keys) {
    // Call this before showing the menu, since showing blocks until the menu closes. The timer
    // fires inside the menu's own event loop; it is made and bound once per test and restarted for
    // later uses.
    if (!timer) {
      timer = std::make_unique<wxTimer>(frame);
      frame->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!onOpen) return;
        // The action is moved out and cleared before it runs, so it runs once and may itself set a
        // new onOpen without destroying the function being executed.
        const std::function<void()> run = std::move(onOpen);
        onOpen = nullptr;
        run();
      });
    }
    // Name and keys are captured by value, because WhileOpen has returned long before the timer
    // fires.
    onOpen = [this, shot, keys] {
      if (!shot.empty()) shotPath = SaveScreenArea(wxRect(0, 0, 1000, 700), shot);
      wxUIActionSimulator sim;
      for (int key : keys) sim.Char(key);
    };
    // 600 ms leave the menu time to open and paint before the screenshot and the keys.
    timer->StartOnce(600);
  }
  std::function<void()> onOpen;
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  std::unique_ptr<wxTimer> timer;  // made once wx runs
  std::string shotPath;
};

TEST_F(MenuShowing, TheChosenCommandIsReturnedAndTheUpdateHandlersDecideTheState) {
  std::unique_ptr<wxMenu> menu(CopyContextMenu(kContextRichEdit));
  // The top window's update handlers grey Cut and tick nothing else.
  frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, MenuItemId(57635));
  frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.SetText("&Undo Typing\tCtrl+Z"); }, MenuItemId(57643));
  // Down to Undo, down past the separator and greyed Cut, to Copy.
  WhileOpen("menu-richedit-english", {WXK_DOWN, WXK_DOWN, WXK_RETURN});
  // Screen coordinates, as ShowPopupMenuAt expects, kept inside the frame.
  const wxPoint at = frame->GetScreenPosition() + wxPoint(60, 80);
  const int chosen = ShowPopupMenuAt(menu.get(), &at);
  EXPECT_EQ(chosen, 57634);
  // The state set by the update handlers stays in the menu object after it has closed, so it can
  // be checked here.
  EXPECT_FALSE(menu->IsEnabled(MenuItemId(57635)));
  EXPECT_EQ(Item(*menu, 57643)->GetItemLabelText(), "Undo Typing");
  EXPECT_TRUE(Item(*menu, 57634)->GetBitmap().IsOk());
  EXPECT_FALSE(shotPath.empty());
}

TEST_F(MenuShowing, EscapeChoosesNothing) {
  std::unique_ptr<wxMenu> menu(CopyContextMenu(kContextPage));
  // Without a name no screenshot is taken; the timer only sends Escape.
  WhileOpen("", {WXK_ESCAPE});
  const wxPoint at = frame->GetScreenPosition() + wxPoint(40, 40);
  EXPECT_EQ(ShowPopupMenuAt(menu.get(), &at), 0);
}

// A tip drawn over an open context menu hides its items: the menu sends the
// tip away and none shows until it closes.
TEST_F(MenuShowing, NoDataTipShowsWhileAMenuIsOpen) {
  // The probe is replaced so that tips show whether or not the window system gives the test the
  // foreground. The old one is put back at the end.
  const ForegroundProbe previous = SetDataTipForegroundProbe([] { return true; });
  // The pointer moves asynchronously, so this waits until it has arrived, for at most 20 rounds of
  // 20 ms.
  auto moveTo = [](wxPoint to) {
    wxUIActionSimulator().MouseMove(to);
    for (int i = 0; i < 20 && wxGetMousePosition() != to; ++i) PumpEvents(20);
  };
  const wxPoint origin = frame->GetScreenPosition();
  moveTo(origin + wxPoint(300, 300));
  ShowDataTipWide(u"Jonathan Smith");
  ASSERT_TRUE(IsDataTipShown());

  std::unique_ptr<wxMenu> menu(CopyContextMenu(kContextPage));
  // Both start with the value that fails, so the test does not pass if the action below fails to
  // run.
  bool shownInMenu = true, blockedInMenu = false;
  // Called just to create and bind the timer. The action it sets is replaced on the next line, and
  // the timer is started again.
  if (!timer) WhileOpen("", {});
  // Capturing by reference works because ShowPopupMenuAt does not return before the menu has
  // closed, while these locals are still alive.
  onOpen = [&] {
    shownInMenu = IsDataTipShown();
    // The pointer rests elsewhere, as when the hover time runs out.
    moveTo(origin + wxPoint(500, 420));
    ShowDataTipWide(u"Jonathan Smith");
    blockedInMenu = IsDataTipMenuOpen() && !IsDataTipShown();
    // Without this key the menu would stay open and the test would hang.
    wxUIActionSimulator().Char(WXK_ESCAPE);
  };
  timer->StartOnce(600);
  const wxPoint at = origin + wxPoint(40, 40);
  EXPECT_EQ(ShowPopupMenuAt(menu.get(), &at), 0);
  EXPECT_FALSE(shownInMenu);
  EXPECT_TRUE(blockedInMenu);
  // Once the menu is gone, tips show again.
  EXPECT_FALSE(IsDataTipMenuOpen());
  moveTo(origin + wxPoint(320, 310));
  ShowDataTipWide(u"Jonathan Smith");
  EXPECT_TRUE(IsDataTipShown());
  HideDataTip();
  SetDataTipForegroundProbe(previous);
}

TEST_F(MenuShowing, AnOwnerReceivesTheCommand) {
  std::unique_ptr<wxMenu> menu(CopyContextMenu(kContextPage));
  const wxPoint at = frame->GetScreenPosition() + wxPoint(40, 40);

  // Given an owner, the call returns 0 although a command was chosen: the choice arrives as an
  // event at the owner, which is why events are pumped before received is checked.
  int received = 0;
  panel->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { received = static_cast<int>(MenuCommand(event.GetId())); });
  panel->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Check(true); }, MenuItemId(4168));
  WhileOpen("menu-page-owner", {WXK_DOWN, WXK_DOWN, WXK_RETURN});
  EXPECT_EQ(ShowPopupMenu(menu.get(), at.x, at.y, panel), 0);
  PumpEvents(50);
  EXPECT_EQ(received, 4026);
  EXPECT_TRUE(menu->IsChecked(MenuItemId(4168)));
}

TEST_F(MenuShowing, TheMenuKeysPointIsInsideTheWindow) {
  // wx marks a context menu asked for by the keyboard with the default position, since there is no
  // mouse point to report.
  wxContextMenuEvent byKey(wxEVT_CONTEXT_MENU, panel->GetId(), wxDefaultPosition);
  const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
  EXPECT_EQ(GetContextMenuPoint(byKey, *panel), origin + wxPoint(2, 2));
  wxContextMenuEvent byMouse(wxEVT_CONTEXT_MENU, panel->GetId(), wxPoint(321, 222));
  EXPECT_EQ(GetContextMenuPoint(byMouse, *panel), wxPoint(321, 222));
  SetRightToLeftLayout(true);
  // Mirrored, the point sits the same two pixels in from the right edge: the last column is width
  // - 1, so width - 3 is two further left.
  EXPECT_EQ(GetContextMenuPoint(byKey, *panel), wxPoint(origin.x + panel->GetClientSize().x - 3, origin.y + 2));
}

TEST_F(MenuShowing, AScreenshotOfAContextMenuWithPicturesAndSamples) {
  CObjectMenuData data;
  data.AddItem(57635, "Cu&t\tCtrl+X", true, false);
  data.AddItem(57634, "&Copy\tCtrl+C", true, false);
  data.AddItem(57632, "&Delete\tDel", false, false);
  data.AddSeparator();
  data.AddItem(852, "Hostile", true, true);
  data.AddItem(855, "Distant", true, false);
  data.AddItem(553, "Divorced", true, false);
  data.AddSeparator();
  data.AddItem(4168, "Display &Page Layout", true, true);
  data.AddItem(1038, "&Properties...", true, false);
  std::unique_ptr<wxMenu> menu(BuildObjectMenu(data));
  // The screenshot is taken before Escape is sent, so the picture shows the menu open.
  WhileOpen("menu-context-english", {WXK_ESCAPE});
  const wxPoint at = frame->GetScreenPosition() + wxPoint(60, 60);
  EXPECT_EQ(ShowPopupMenuAt(menu.get(), &at), 0);
  EXPECT_FALSE(shotPath.empty());
}

TEST_F(MenuShowing, AScreenshotOfAContextMenuInHebrew) {
  // The direction is set before the menu is built and shown. TearDown puts it back, so later tests
  // start from left to right.
  SetRightToLeftLayout(true);
  CObjectMenuData hebrew;
  hebrew.AddItem(57635, "\xD7\x92\xD7\x96\xD7\x95\xD7\xA8\tCtrl+X", true, false);
  hebrew.AddItem(57634, "\xD7\x94\xD7\xA2\xD7\xAA\xD7\xA7\tCtrl+C", true, false);
  hebrew.AddItem(57632, "\xD7\x9E\xD7\x97\xD7\xA7", false, false);
  hebrew.AddSeparator();
  hebrew.AddItem(852, "\xD7\xA2\xD7\x95\xD7\x99\xD7\x9F", true, true);
  hebrew.AddItem(855, "\xD7\xA8\xD7\x97\xD7\x95\xD7\xA7", true, false);
  hebrew.AddSeparator();
  hebrew.AddItem(1038, "\xD7\x9E\xD7\x90\xD7\xA4\xD7\x99\xD7\x99\xD7\xA0\xD7\x99\xD7\x9D...", true, false);
  std::unique_ptr<wxMenu> rtl(BuildObjectMenu(hebrew));
  WhileOpen("menu-context-hebrew", {WXK_ESCAPE});
  const wxPoint right = frame->GetScreenPosition() + wxPoint(600, 60);
  EXPECT_EQ(ShowPopupMenuAt(rtl.get(), &right), 0);
  EXPECT_FALSE(shotPath.empty());
}

}  // namespace
