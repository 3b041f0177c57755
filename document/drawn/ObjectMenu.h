#pragma once
// A context menu as data: what the objects of a selection add to it
// (parts of the view's menus, their own items, separators and submenus, and
// the commands they take out), kept in order so that the view can build
// its menu from it and tests can read it.

#include <cstdint>
#include <string>
#include <vector>

#include "document/drawn/DrawObject.h"

struct ObjectMenuEntry {
  enum Kind : int32_t { Part, Item, Separator, Submenu };
  Kind kind = Item;
  int32_t id = 0;  // the part or the command
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::vector<ObjectMenuEntry> children;  // of a submenu
};

class CObjectMenuData final : public IObjectMenu {
 public:
  void AddViewMenuPart(int32_t part) override;
  // The command goes from every item and submenu added so far, and from
  // every item added later.
  void RemoveCommand(int32_t command) override;
  void AddItem(int32_t command, const char* text, bool enabled, bool checked) override;
  void AddSeparator() override;
  void BeginSubmenu(const char* text) override;
  // An EndSubmenu without a BeginSubmenu changes nothing.
  void EndSubmenu() override;

  const std::vector<ObjectMenuEntry>& Entries() const noexcept { return m_root; }
  const std::vector<int32_t>& RemovedCommands() const noexcept { return m_removed; }
  // The first item of the command anywhere in the menu, or null.
  const ObjectMenuEntry* FindCommand(int32_t command) const;
  // The command of the checked item among the items of the command range
  // [first, last], or 0.
  int32_t CheckedCommandIn(int32_t first, int32_t last) const;

 private:
  std::vector<ObjectMenuEntry>& Current();

  std::vector<ObjectMenuEntry> m_root;
  // Indices of the open submenus, outermost first.
  std::vector<size_t> m_open;
  std::vector<int32_t> m_removed;
};
