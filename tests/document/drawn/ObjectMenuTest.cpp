// A context menu as data: parts, items, separators and nested submenus in
// the order they came, commands taken out before and after they were added,
// and the odd calls (an EndSubmenu too many, separators first or twice).

#include "document/drawn/ObjectMenu.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The menu as one line: P9 part, 851* a checked item, 852- a disabled one,
// | a separator, [text ...] a submenu.
std::string Shape(const std::vector<ObjectMenuEntry>& entries) {
  std::string out;
  for (const ObjectMenuEntry& e : entries) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case ObjectMenuEntry::Part: out += "P" + std::to_string(e.id); break;
      case ObjectMenuEntry::Item:
        out += std::to_string(e.id) + (e.checked ? "*" : "") + (e.enabled ? "" : "-");
        break;
      case ObjectMenuEntry::Separator: out += "|"; break;
      case ObjectMenuEntry::Submenu: out += "[" + e.text + " " + Shape(e.children) + "]"; break;
    }
  }
  return out;
}

TEST(ObjectMenu, OrderNestingAndChecks) {
  CObjectMenuData menu;
  menu.AddSeparator();  // nothing to separate yet
  menu.AddViewMenuPart(kMenuPartBox);
  menu.AddSeparator();
  menu.AddSeparator();
  menu.BeginSubmenu("Looks");
  menu.AddItem(851, "Harmony", true, false);
  menu.BeginSubmenu("More");
  menu.AddItem(852, "Close", false, true);
  menu.EndSubmenu();
  menu.AddItem(853, "Hate", true, false);
  menu.EndSubmenu();
  menu.EndSubmenu();  // one too many: ignored
  menu.AddItem(824, "Twin", true, false);
  EXPECT_EQ(Shape(menu.Entries()), "P9 | [Looks 851 [More 852*-] 853] 824");
  EXPECT_EQ(menu.CheckedCommandIn(850, 887), 852);
  EXPECT_EQ(menu.CheckedCommandIn(853, 900), 0);
  ASSERT_NE(menu.FindCommand(853), nullptr);
  EXPECT_EQ(menu.FindCommand(853)->text, "Hate");
  EXPECT_EQ(menu.FindCommand(999), nullptr);
}

TEST(ObjectMenu, RemovedCommandsGoEverywhereAndStayGone) {
  CObjectMenuData menu;
  menu.AddItem(824, "Twin", true, false);
  menu.BeginSubmenu("Sub");
  menu.AddItem(824, "Twin again", true, false);
  menu.AddItem(825, "Other", true, false);
  menu.EndSubmenu();
  menu.RemoveCommand(824);
  menu.RemoveCommand(824);
  menu.AddItem(824, "Late", true, false);
  menu.AddItem(0, nullptr, true, false);
  EXPECT_EQ(Shape(menu.Entries()), "[Sub 825] 0");
  EXPECT_EQ(menu.RemovedCommands(), std::vector<int32_t>{824});
  EXPECT_EQ(menu.FindCommand(0)->text, "");
}

}  // namespace
