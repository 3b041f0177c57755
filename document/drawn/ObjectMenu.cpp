/*
 * Builds a menu as a tree of entries and answers questions about it. New entries go into the
 * innermost open submenu, which m_open records as a path of indices from the root. Removed
 * commands are remembered as well as erased, so an item is kept out whether its removal comes
 * before or after it is added.
 */
#include "document/drawn/ObjectMenu.h"

#include <algorithm>

namespace {

// Matches items alone, because the id of a Part is a part number and not a command. A submenu that
// loses its last item stays as an empty entry.
void RemoveFrom(std::vector<ObjectMenuEntry>& entries, int32_t command) {
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [command](const ObjectMenuEntry& e) {
                                 return e.kind == ObjectMenuEntry::Item && e.id == command;
                               }),
                entries.end());
  for (ObjectMenuEntry& e : entries)
    if (e.kind == ObjectMenuEntry::Submenu) RemoveFrom(e.children, command);
}

const ObjectMenuEntry* Find(const std::vector<ObjectMenuEntry>& entries, int32_t command) {
  for (const ObjectMenuEntry& e : entries) {
    if (e.kind == ObjectMenuEntry::Item && e.id == command) return &e;
    if (e.kind == ObjectMenuEntry::Submenu)
      if (const ObjectMenuEntry* found = Find(e.children, command)) return found;
  }
  return nullptr;
}

// Searches depth first in menu order; 0 from a submenu means nothing was found there and the
// search goes on.
int32_t Checked(const std::vector<ObjectMenuEntry>& entries, int32_t first, int32_t last) {
  for (const ObjectMenuEntry& e : entries) {
    if (e.kind == ObjectMenuEntry::Item && e.checked && e.id >= first && e.id <= last) return e.id;
    if (e.kind == ObjectMenuEntry::Submenu)
      if (const int32_t c = Checked(e.children, first, last)) return c;
  }
  return 0;
}

}  // namespace

// The path is walked anew on each call. Indices are stored and not pointers, because a push_back
// may move the entries of a level.
std::vector<ObjectMenuEntry>& CObjectMenuData::Current() {
  std::vector<ObjectMenuEntry>* level = &m_root;
  for (size_t i : m_open) level = &(*level)[i].children;
  return *level;
}

void CObjectMenuData::AddViewMenuPart(int32_t part) {
  ObjectMenuEntry e;
  e.kind = ObjectMenuEntry::Part;
  e.id = part;
  Current().push_back(std::move(e));
}

void CObjectMenuData::RemoveCommand(int32_t command) {
  if (std::find(m_removed.begin(), m_removed.end(), command) == m_removed.end()) m_removed.push_back(command);
  RemoveFrom(m_root, command);
}

void CObjectMenuData::AddItem(int32_t command, const char* text, bool enabled, bool checked) {
  if (std::find(m_removed.begin(), m_removed.end(), command) != m_removed.end()) return;
  ObjectMenuEntry e;
  e.kind = ObjectMenuEntry::Item;
  e.id = command;
  e.text = text ? text : "";
  e.enabled = enabled;
  e.checked = checked;
  Current().push_back(std::move(e));
}

void CObjectMenuData::AddSeparator() {
  std::vector<ObjectMenuEntry>& level = Current();
  // No separator first or twice in a row.
  if (level.empty() || level.back().kind == ObjectMenuEntry::Separator) return;
  ObjectMenuEntry e;
  e.kind = ObjectMenuEntry::Separator;
  level.push_back(std::move(e));
}

void CObjectMenuData::BeginSubmenu(const char* text) {
  std::vector<ObjectMenuEntry>& level = Current();
  ObjectMenuEntry e;
  e.kind = ObjectMenuEntry::Submenu;
  e.text = text ? text : "";
  level.push_back(std::move(e));
  // From here on Current returns the children of the entry just added, until EndSubmenu drops the
  // index.
  m_open.push_back(level.size() - 1);
}

void CObjectMenuData::EndSubmenu() {
  if (!m_open.empty()) m_open.pop_back();
}

const ObjectMenuEntry* CObjectMenuData::FindCommand(int32_t command) const { return Find(m_root, command); }

int32_t CObjectMenuData::CheckedCommandIn(int32_t first, int32_t last) const { return Checked(m_root, first, last); }
