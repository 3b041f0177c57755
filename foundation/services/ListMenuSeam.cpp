/*
 * Passes list, combo box and popup menu calls on to whichever implementation is installed, and
 * supplies a recorder that keeps those calls in memory. The free functions share one atomic
 * pointer: each loads it once, then either calls through it or returns its failure value. The
 * recorder guards its maps with one mutex, taken by every call and every query, and its queries
 * return copies, so results stay usable while recording goes on.
 */
#include "foundation/services/ListMenuSeam.h"

#include <atomic>

#include "foundation/text/PackedText.h"

namespace {
// Not owned: whoever installs a seam keeps it alive until it is replaced and no call is still
// running in it.
std::atomic<IListMenuSeam*> g_seam{nullptr};

// The bytes of a PackedText, terminator included (kept byte-wise: the UTF-16
// form's units are not aligned); a null text records as the empty one.
std::string PackedBytes(const char* packed) {
  // The size comes from the packed text itself, not from a search for a zero, so zero bytes inside
  // it are kept.
  return packed ? std::string(packed, static_cast<size_t>(PackedTextSize(packed))) : std::string(1, '\0');
}
}  // namespace

// A recorded menu; its address is the menu's handle.
struct RecordingListMenuSeam::Menu {
  std::vector<MenuItem> items;
};

// The exchange is one atomic step, so the caller gets exactly the seam it displaced and can put it
// back later.
IListMenuSeam* SetListMenuSeam(IListMenuSeam* seam) { return g_seam.exchange(seam); }
IListMenuSeam* GetListMenuSeam() { return g_seam.load(); }

bool ComboSetCurSel(HWND combo, int32_t index) {
  // Loaded once into a local, so the null test and the call see the same pointer even if another
  // thread swaps the seam between them.
  IListMenuSeam* seam = g_seam.load();
  return seam && seam->ComboSetCurSel(combo, index);
}

int32_t ListAddItem(HWND list, const char* packed, intptr_t data) {
  IListMenuSeam* seam = g_seam.load();
  return seam ? seam->ListAddItem(list, packed, data) : -1;
}

HMENU CreatePopupMenu() {
  IListMenuSeam* seam = g_seam.load();
  return seam ? seam->CreatePopupMenu() : nullptr;
}

bool AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text) {
  IListMenuSeam* seam = g_seam.load();
  return seam && menu && seam->AppendMenuItem(menu, command, text);
}

void DestroyMenu(HMENU menu) {
  if (IListMenuSeam* seam = g_seam.load(); seam && menu) seam->DestroyMenu(menu);
}

// ---------------------------------------------------------------------------

RecordingListMenuSeam::RecordingListMenuSeam() = default;
// Defined here, where Menu is a complete type, because destroying the map's unique_ptr values
// needs its definition.
RecordingListMenuSeam::~RecordingListMenuSeam() = default;

bool RecordingListMenuSeam::ComboSetCurSel(HWND combo, int32_t index) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_selections[combo] = index;
  return true;
}

int32_t RecordingListMenuSeam::ListAddItem(HWND list, const char* packed, intptr_t data) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto& items = m_lists[list];
  items.push_back(ListItem{PackedBytes(packed), data});
  // The index of the item just added: the first one in a list gives 0.
  return static_cast<int32_t>(items.size()) - 1;
}

HMENU RecordingListMenuSeam::CreatePopupMenu() {
  std::lock_guard<std::mutex> hold(m_lock);
  auto menu = std::make_unique<Menu>();
  // The address is taken before the pointer is moved into the map; the move changes the owner, not
  // the place of the Menu, so the handle stays valid.
  auto handle = reinterpret_cast<HMENU>(menu.get());
  m_menus[handle] = std::move(menu);
  return handle;
}

bool RecordingListMenuSeam::AppendMenuItem(HMENU menu, uint32_t command, const char16_t* text) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_menus.find(menu);
  if (it == m_menus.end()) return false;
  it->second->items.push_back(MenuItem{command, text ? text : u""});
  return true;
}

void RecordingListMenuSeam::DestroyMenu(HMENU menu) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_menus.erase(menu);
}

int32_t RecordingListMenuSeam::ComboSelection(HWND combo) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_selections.find(combo);
  // -1 is a selection that can be recorded (no item), so a combo never touched needs a value of
  // its own.
  return it == m_selections.end() ? -2 : it->second;
}

std::vector<RecordingListMenuSeam::ListItem> RecordingListMenuSeam::ListItems(HWND list) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_lists.find(list);
  return it == m_lists.end() ? std::vector<ListItem>() : it->second;
}

std::vector<RecordingListMenuSeam::MenuItem> RecordingListMenuSeam::MenuItems(HMENU menu) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_menus.find(menu);
  return it == m_menus.end() ? std::vector<MenuItem>() : it->second->items;
}

bool RecordingListMenuSeam::IsLiveMenu(HMENU menu) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_menus.count(menu) != 0;
}
