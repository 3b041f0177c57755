/*
 * Keeps a view's pages in step with its tab strip, menus, undo history and list of visited pages.
 * Menu and key input arrives through RunCommand, HandleTabNotify or HandleKey and ends in a
 * CViewPages method, which changes the page list inside one undo transaction and then calls
 * PagesChanged to refresh tabs and menus. A page switch is framed by LeavingPage, which stores the
 * selection, and EnteredPage, which restores it and updates the PageHistory. Two numbers name a
 * page and must not be mixed: its index, which objects store and SwitchToPage takes, and its
 * position, its place in tab order.
 */
#include "app/PageTabs.h"
#include "app/CommandRegistry.h"

#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <unordered_set>

#include "app/ZarqView.h"
#include "controls/FolderTab.h"
#include "controls/Menus.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/individuals/Individual.h"

// ---------------------------------------------------------------------------
// PageHistory

bool PageHistory::IsLive(const Entry& entry, const CZarqMapList& pages) {
  // Both parts must agree, since an index can come to hold another map. The stored pointer is only
  // compared here, not followed, so an entry for a map that has gone does no harm. The null test
  // stops an entry without a map from matching an index without a page.
  return entry.map && pages.GetPageOrNull(entry.page) == entry.map;
}

// Drops the entries whose page has gone or whose index now holds another map. If the walk's
// position then lies past the end of the shorter list, it goes back to the front.
void PageHistory::Prune(const CZarqMapList& pages) {
  std::erase_if(m_entries, [&pages](const Entry& entry) { return !IsLive(entry, pages); });
  if (m_position >= static_cast<int32_t>(m_entries.size())) m_position = 0;
}

// Records an ordinary arrival on a page: any walk ends and the page goes to the front. A null map
// ends the walk but adds nothing.
void PageHistory::Visit(int32_t page, const CZarqMap* map) {
  m_walking = false;
  m_position = 0;
  if (!map) return;
  // Matching on either the index or the map keeps a page from being listed twice, and removes an
  // old entry that shares just one of them.
  std::erase_if(m_entries, [page, map](const Entry& entry) { return entry.page == page || entry.map == map; });
  m_entries.insert(m_entries.begin(), Entry{page, map});
  // The newest entry is in front, so cutting the tail forgets the page visited longest ago.
  if (m_entries.size() > static_cast<size_t>(kCapacity)) m_entries.resize(kCapacity);
}

// Makes the page on which a walk stopped the latest visit. During the walk the order of the
// entries stays frozen, so without this call the stop would leave no trace. Does nothing when no
// walk is on.
void PageHistory::EndWalk(int32_t page, const CZarqMap* map) {
  if (!m_walking) return;
  Visit(page, map);
}

// Looks at each entry at most once, from start and round past the end, and takes the first live
// one that is not the current page. When none fits it returns -1 and leaves the walk's state as it
// was.
int32_t PageHistory::WalkFrom(int32_t start, int32_t current, const CZarqMapList& pages) {
  const int32_t count = static_cast<int32_t>(m_entries.size());
  for (int32_t step = 0; step < count; ++step) {
    // WalkOn may pass a start equal to count; the remainder brings it back to 0.
    const int32_t at = (start + step) % count;
    const Entry& entry = m_entries[static_cast<size_t>(at)];
    if (entry.page == current || !IsLive(entry, pages)) continue;
    m_position = at;
    m_walking = true;
    return entry.page;
  }
  return -1;
}

// Starts at the front, where the current page normally stands and is skipped. With entries A, B, C
// and A shown it gives B; called again from B it gives A, so repeated calls swap between the two
// latest pages.
int32_t PageHistory::WalkBack(int32_t current, const CZarqMapList& pages) {
  if (m_entries.empty()) return -1;
  return WalkFrom(0, current, pages);
}

// Goes deeper into the list than WalkBack. After a walk from A to B in A, B, C the position is 1,
// so the next calls give C and then, wrapping round, A. With no walk on, it begins one just as
// WalkBack does.
int32_t PageHistory::WalkOn(int32_t current, const CZarqMapList& pages) {
  if (m_entries.empty()) return -1;
  if (!m_walking) return WalkBack(current, pages);
  return WalkFrom(m_position + 1, current, pages);
}

// Strips blanks at both ends, the ideographic space (0x3000) and the no-break space (0xA0)
// included, and keeps those inside. A name of blanks alone comes out empty, which RenamePage
// refuses.
std::u16string TrimPageName(std::u16string_view name) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0; };
  size_t first = 0, last = name.size();
  while (first < last && blank(name[first])) ++first;
  while (last > first && blank(name[last - 1])) --last;
  return std::u16string(name.substr(first, last - first));
}

// ---------------------------------------------------------------------------
// CViewPages

namespace {

// The user's name of a command (its menu text without access keys and
// accelerator), or the English given.
std::u16string CommandStepName(uint32_t command, const char16_t* english) {
  // A command without text falls back to the English name, and so does one whose name is nothing
  // but full stops. Otherwise trailing stops are cut, so "Sort..." becomes "Sort".
  const char* text = GetCommandText(command);
  if (!text || !*text) return english;
  std::u16string name = GetCommandName(command, english);
  while (!name.empty() && name.back() == u'.') name.pop_back();
  return name.empty() ? std::u16string(english) : name;
}

// The text of a message key when the dictionary has one, else the English.
std::u16string KeyStepName(const char* key, const char16_t* english) {
  // An id of 0 stands for an unknown key and is not looked up.
  const uint32_t id = GetMessageIdByKey(key);
  const char* text = id ? GetMessageText(id) : nullptr;
  return text && *text ? Utf8ToU16(text) : std::u16string(english);
}

struct PageCounts {
  int32_t objects = 0;
  int32_t individuals = 0;
};

// Goes through all drawn objects of the document, so the cost grows with the document and not with
// the page. Takes a page index, not a tab position. Individuals are counted in both numbers.
PageCounts CountPageObjects(CGlobal& data, int32_t page) {
  PageCounts counts;
  for (void* item : data.DrawnObjects()) {
    auto* object = static_cast<CDrawObject*>(item);
    if (!object || object->GetPageIndex() != page) continue;
    ++counts.objects;
    if (object->GetTypeCode() == kTypeIndividual) ++counts.individuals;
  }
  return counts;
}

// A page name not yet taken, from the wanted one.
std::u16string FreePageName(const CZarqMapList& pages, const std::u16string& wanted) {
  // An empty name is passed through unchanged. A taken "Smith" becomes "Smith 2", then "Smith 3"
  // and so on up to 9999; if all of these are taken the result is empty, and the caller inserts
  // the page without a name.
  if (wanted.empty() || pages.IsNameFree(wanted, nullptr)) return wanted;
  for (int n = 2; n < 10000; ++n) {
    std::u16string name = wanted + u" " + Utf8ToU16(std::to_string(n));
    if (pages.IsNameFree(name, nullptr)) return name;
  }
  return {};
}

// The limit is written out in the text, while the test in CanAddPage uses kMaxPages: change both
// together.
const char16_t kPageCapText[] = u"A document holds at most 1000 ZarqMaps: no further ZarqMap can be added.";

}  // namespace

CViewPages::CViewPages(CZarqView& view) : m_view(view) {}

// The handler was bound with this object as its target, so it has to be taken off before the
// object goes. Event, method and object must be the same as in the Bind call in Attach.
CViewPages::~CViewPages() {
  // The frame may outlive the view for a moment (it is deleted when idle).
  if (wxFrame* frame = m_frame.get()) frame->Unbind(wxEVT_MENU_OPEN, &CViewPages::OnMenuOpen, this);
}

void CViewPages::OnMenuOpen(wxMenuEvent& event) {
  // Lets other handlers of the menu event run as well.
  event.Skip();
  if (event.GetMenu() == nullptr || event.GetMenu() == m_moveMenu || event.GetMenu() == m_copyMenu) FillMoveMenus();
}

namespace {

// The page menu is laid out in two parts because Attach adds the move and copy submenus between
// them. The closing separator here and the opening one in the second part set those submenus
// apart.
const MenuLayout kZarqMapHistoryBackLayout{"Attach", {{"ZarqMapHistoryBack"}, {"ZarqMapHistory"}, {"ZarqMapPrevious"},
                                                      {"ZarqMapNext"}, kMenuSeparator, {"ZarqMapInsert"},
                                                      {"ZarqMapDelete"}, {"ZarqMapRename"}, {"ZarqMapMoveLeft"},
                                                      {"ZarqMapMoveRight"}, {"ZarqMapSortByName"},
                                                      {"ZarqMapSortBySize"}, kMenuSeparator}};
const MenuLayout kZarqMapListLayout{"Attach", {kMenuSeparator, {"ZarqMapList"}}};

}  // namespace

// Adds the page submenu to the menu that holds the grid lines command. Without a frame, a menu bar
// or that command it stops early; m_frame then stays unset and FillMoveMenus has nothing to do.
void CViewPages::Attach(CFolderTab* tabs, wxFrame* frame) {

  if (tabs) tabs->SetRenameDisabled(false);
  if (!frame || !frame->GetMenuBar()) return;
  wxMenu* viewMenu = nullptr;
  if (!frame->GetMenuBar()->FindItem(kCmdGridLines, &viewMenu) || !viewMenu) return;
  // The item's menu may be a submenu: the page items go to the top menu.
  while (viewMenu->GetParent()) viewMenu = viewMenu->GetParent();
  auto* pages = new wxMenu;
  AppendMenuLayout(*pages, kZarqMapHistoryBackLayout);
  m_moveMenu = new wxMenu;
  m_copyMenu = new wxMenu;
  AppendNamedSubmenu(*pages, m_moveMenu, "MoveToZarqMapMenu");
  AppendNamedSubmenu(*pages, m_copyMenu, "CopyToZarqMapMenu");
  AppendMenuLayout(*pages, kZarqMapListLayout);
  viewMenu->AppendSeparator();
  AppendNamedSubmenu(*viewMenu, pages, "ZarqMapsMenu");
  // Must be set before the first filling, because FillMoveMenus returns at once without a frame.
  m_frame = frame;
  FillMoveMenus();
  // The page names change behind the menus' back: they are filled again
  // when opened.
  frame->Bind(wxEVT_MENU_OPEN, &CViewPages::OnMenuOpen, this);
}

namespace {

const MenuLayout kMoveToNewPageLayout{"FillMoveMenus", {{"MoveToZarqMapNew"}, {"MoveToZarqMapNamed"}}};
const MenuLayout kCopyToNewPageLayout{"FillMoveMenus", {{"CopyToZarqMapNew"}, {"CopyToZarqMapNamed"}}};

}  // namespace

// Rebuilds both submenus from nothing: the two new-page items, a separator, then the document's
// pages. The page items' ids count up from the first command of their range, and
// MoveOrCopySelection turns an id back into a tab position by subtracting that first command.
void CViewPages::FillMoveMenus() {
  if (!m_view.GetZarqDocument() || !m_frame) return;
  CZarqMapList& pages = m_view.GetData().Pages();
  const int rows = GetMenuRowsPerColumn();
  for (auto [menu, first, fresh] : {std::tuple{m_moveMenu, kCmdMoveToPageFirst, &kMoveToNewPageLayout},
                                    std::tuple{m_copyMenu, kCmdCopyToPageFirst, &kCopyToNewPageLayout}}) {
    if (!menu) continue;
    DeleteAllMenuItems(*menu);
    AppendMenuLayout(*menu, *fresh);
    menu->AppendSeparator();
    AppendPageMenu(*menu, pages.BuildPageMenu(static_cast<uint32_t>(first), 0, m_view.GetCurrentZarqMap(), rows));
    // Removes a separator left hanging at the end when no page items follow it.
    TrimMenuSeparators(*menu);
  }
}

// --- switching

void CViewPages::LeavingPage(int32_t page) {
  if (!m_view.GetZarqDocument()) return;
  CZarqMapList& pages = m_view.GetData().Pages();
  CZarqMap* map = pages.GetPageOrNull(page);
  if (!map) return;
  // The page the view started on was not entered through a switch, so it is recorded when first
  // left. Otherwise the first WalkBack would have no page to return to.
  if (m_history.Entries().empty()) m_history.Visit(page, map);
  std::vector<void*>& kept = m_kept[map];
  kept.clear();
  for (void* item : m_view.GetSelection()) kept.push_back(item);
}

// Runs after the view has moved to the new page: restores that page's selection, then brings the
// history up to date and refills the menus.
void CViewPages::EnteredPage(int32_t from, int32_t to) {
  if (!m_view.GetZarqDocument()) return;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  CZarqMap* map = pages.GetPageOrNull(to);
  if (!map) return;
  // The selection made on the page in this view (before that, the one the
  // document kept with the page), of the objects still on it: objects
  // deleted or moved away meanwhile are not selected again, and nothing is
  // touched before it is found among the document's objects.
  std::vector<void*> kept;
  if (auto found = m_kept.find(map); found != m_kept.end())
    kept = found->second;
  else
    for (void* item : map->Selection()) kept.push_back(item);
  if (!kept.empty()) {
    // The stored pointers may belong to objects deleted since, so each is first looked up by
    // address among the drawn objects; only when found there is it followed to ask for its page.
    std::unordered_set<void*> drawn;
    for (void* item : data.DrawnObjects()) drawn.insert(item);
    PtrArray live;
    for (void* item : kept) {
      if (drawn.count(item) && static_cast<CDrawObject*>(item)->IsOnPage(to)) live.Add(item);
    }
    for (void* item : live) m_view.SelectObject(static_cast<CDrawObject*>(item), true);
  }
  m_history.Prune(pages);
  // A switch made by a walk leaves the order alone. An ordinary switch during a walk first records
  // where the walk stopped: with A, B, C, a walk to B and then a click on D give D, B, A, C.
  if (!m_walkSwitch) {
    if (m_history.IsWalking()) m_history.EndWalk(from, pages.GetPageOrNull(from));
    m_history.Visit(to, map);
  }
  FillMoveMenus();
}

// The flag tells EnteredPage that this switch is part of a walk, so EnteredPage has to run inside
// the SwitchToPage call. A page of -1 means the history had nowhere to go. The result is true only
// when the view really ends up on the page.
bool CViewPages::SwitchByWalk(int32_t page) {
  if (page < 0) return false;
  m_walkSwitch = true;
  m_view.SwitchToPage(page);
  m_walkSwitch = false;
  return m_view.GetPageIndex() == page;
}

bool CViewPages::WalkBack() {
  if (!m_view.GetZarqDocument()) return false;
  return SwitchByWalk(m_history.WalkBack(m_view.GetPageIndex(), m_view.GetData().Pages()));
}

bool CViewPages::WalkOn() {
  if (!m_view.GetZarqDocument()) return false;
  return SwitchByWalk(m_history.WalkOn(m_view.GetPageIndex(), m_view.GetData().Pages()));
}

bool CViewPages::GoToHistoryEntry(int32_t entry) {
  if (!m_view.GetZarqDocument() || entry < 0 || entry >= static_cast<int32_t>(m_history.Entries().size())) return false;
  // Copied on purpose: the switch leads to EnteredPage, which reorders the entries, and a
  // reference into the list would no longer name the chosen one. As an ordinary visit, the page
  // moves to the front.
  const PageHistory::Entry chosen = m_history.Entries()[static_cast<size_t>(entry)];
  if (!PageHistory::IsLive(chosen, m_view.GetData().Pages())) return false;
  m_view.SwitchToPage(chosen.page);
  return m_view.GetPageIndex() == chosen.page;
}

bool CViewPages::GoToNeighbour(int32_t delta) {
  if (!m_view.GetZarqDocument()) return false;
  CZarqMapList& pages = m_view.GetData().Pages();
  // Neighbours are counted in tab order and do not wrap round at the ends; the position is turned
  // into an index only for the switch.
  const int32_t position = CurrentPosition() + delta;
  if (position < 0 || position >= pages.GetCount()) return false;
  m_view.SwitchToPage(pages.GetIndexAt(position));
  return true;
}

// Plain Tab walks back and Shift+Tab walks on. The key counts as handled even when the history has
// no page to offer; Tab with Ctrl, Alt or Meta is left to others.
bool CViewPages::HandleKey(const wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_TAB || event.ControlDown() || event.AltDown() || event.MetaDown()) return false;
  if (event.ShiftDown())
    WalkOn();
  else
    WalkBack();
  return true;
}

// --- helpers

int32_t CViewPages::CurrentPosition() const {
  // Below 0 when the current page is not in the list, a case the callers have to allow for.
  return m_view.GetData().Pages().GetPositionOf(m_view.GetCurrentZarqMap());
}

bool CViewPages::CanAddPage(bool tellUser) const {
  if (m_view.GetData().Pages().GetCount() < kMaxPages) return true;
  if (tellUser) AppMessageBox(MB_ICONINFORMATION, kPageCapText);
  return false;
}

// Common ending of every command here that changes the page list or a name. Dead history entries
// go first; then the tabs and the move and copy menus are built from the list as it is now.
void CViewPages::PagesChanged() {
  m_history.Prune(m_view.GetData().Pages());
  m_view.FillPageTabs();
  FillMoveMenus();
}

// --- the commands

CZarqMap* CViewPages::InsertPage(int32_t position) {
  if (!m_view.GetZarqDocument() || m_view.IsReadOnlyRefused() || !CanAddPage(true)) return nullptr;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  UndoHistory& history = data.History();
  position = std::clamp(position, 0, pages.GetCount());
  history.BeginTransaction(CommandStepName(kCmdPageInsert, u"Insert ZarqMap"), kCmdPageInsert);
  CZarqMap* page = pages.InsertPageUndoable(history, &m_view, position, u"");
  history.EndTransactionIf(&m_view, page != nullptr);
  if (!page) return nullptr;
  data.SetModified();
  PagesChanged();
  // The new page's index need not equal its position, so it is asked for. The tabs have been
  // filled by then and already include the page.
  m_view.SwitchToPage(pages.GetIndexOf(page));
  return page;
}

bool CViewPages::DeletePage(CZarqMap* page) {
  if (!m_view.GetZarqDocument() || !page || m_view.IsReadOnlyRefused()) return false;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  const int32_t position = pages.GetPositionOf(page);
  // The last page cannot be deleted, which also means that the switch below has a neighbour to go
  // to.
  if (position < 0 || pages.GetCount() < 2) return false;
  const int32_t index = pages.GetIndexOf(page);
  const PageCounts counts = CountPageObjects(data, index);
  // An empty page goes without a question. For the others only Yes deletes; No and Cancel both
  // keep the page.
  if (counts.objects > 0) {
    const std::u16string name = page->GetPageNameWide();
    const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, kMsgPageDelete, 3, name, counts.objects,
                                   counts.individuals);
    if (answer != IDYES) return false;
  }
  // The neighbouring tab takes the deleted one's place (the view state of
  // the page is kept with it while it waits in the undo history).
  if (m_view.GetPageIndex() == index) {
    // The right neighbour is taken, or the left one for the last tab: of three pages, deleting
    // position 0 shows position 1, and deleting position 2 also shows position 1.
    const int32_t next = position + 1 < pages.GetCount() ? position + 1 : position - 1;
    m_view.SwitchToPage(pages.GetIndexAt(next));
  }
  UndoHistory& history = data.History();
  history.BeginTransaction(KeyStepName("ZarqMapDelete", u"Delete ZarqMap"), kCmdPageDelete);
  PtrArray list;
  list.Add(page);
  data.DeleteObjectsAndPages(&m_view, list);
  history.EndTransaction(&m_view);
  PagesChanged();
  m_view.RecomputeExtent();
  m_view.InvalidateAll();
  // Success is read from the list itself: the pointer is looked up again, and the page is gone
  // when it has no position.
  return pages.GetPositionOf(page) < 0;
}

// Moves by tab positions: from position 2, a delta of -1 leads to 1. A target outside the strip,
// or a delta of 0, is refused before a transaction is opened, so no empty undo step arises.
bool CViewPages::MovePage(CZarqMap* page, int32_t delta) {
  if (!m_view.GetZarqDocument() || !page || m_view.IsReadOnlyRefused()) return false;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  const int32_t position = pages.GetPositionOf(page);
  const int32_t to = position + delta;
  if (position < 0 || to < 0 || to >= pages.GetCount() || delta == 0) return false;
  UndoHistory& history = data.History();
  history.BeginTransaction(delta < 0 ? KeyStepName("ZarqMapMoveLeft", u"Move ZarqMap Left")
                                     : KeyStepName("ZarqMapMoveRight", u"Move ZarqMap Right"),
                           delta < 0 ? kCmdPageMoveLeft : kCmdPageMoveRight);
  const bool moved = pages.MovePageUndoable(history, &m_view, position, to);
  history.EndTransactionIf(&m_view, moved);
  if (moved) data.SetModified();
  PagesChanged();
  return moved;
}

bool CViewPages::SortPages(bool bySize) {
  if (!m_view.GetZarqDocument() || m_view.IsReadOnlyRefused()) return false;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  UndoHistory& history = data.History();
  const uint32_t command = bySize ? kCmdPageSortBySize : kCmdPageSortByName;
  history.BeginTransaction(CommandStepName(command, bySize ? u"Sort by Size" : u"Sort by Name"), command);
  // Must come before the sorting, as undo needs the order from before it. Only the display order
  // is recorded here.
  history.RecordListChange(&pages.DisplayOrder());
  if (bySize)
    pages.SortByIndividuals(data.DrawnObjects());
  else
    pages.SortByName();
  history.DropUnchangedListChange();
  history.EndTransaction(&m_view);
  data.SetModified();
  PagesChanged();
  return true;
}

// Returns true for a name that equals the present one after trimming, without making an undo step.
// An empty or taken name is refused with a message and leaves the page as it was.
bool CViewPages::RenamePage(CZarqMap* page, std::u16string_view typed) {
  if (!m_view.GetZarqDocument() || !page || m_view.IsReadOnlyRefused()) return false;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  const std::u16string name = TrimPageName(typed);
  if (name.empty()) {
    ShowMessage(MB_ICONWARNING, kMsgPageNameEmpty, 0);
    return false;
  }
  if (name == page->GetPageNameWide()) return true;
  if (!pages.IsNameFree(name, page)) {
    ShowMessage(MB_ICONWARNING, kMsgPageNameTaken, 1, name);
    return false;
  }
  UndoHistory& history = data.History();
  history.BeginTransaction(KeyStepName("ZarqMapRename", u"Rename ZarqMap"), kCmdPageRename);
  const bool renamed = pages.RenamePageUndoable(history, &m_view, page, name);
  history.EndTransactionIf(&m_view, renamed);
  if (renamed) data.SetModified();
  PagesChanged();
  return renamed;
}

bool CViewPages::MoveOrCopySelection(int command) {
  if (!m_view.GetZarqDocument()) return false;
  // Relies on every copy command having a higher id than every move command; the numbering has to
  // stay that way.
  const bool copy = command >= kCmdCopyToAddedPage;
  if (m_view.IsReadOnlyRefused()) return false;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  // What goes: the selection on the view's page (a copy takes the first
  // selected object only).
  PtrArray objects;
  const int32_t from = m_view.GetPageIndex();
  for (void* item : m_view.GetSelection()) {
    auto* object = static_cast<CDrawObject*>(item);
    // Pages themselves cannot be sent to a page, and selected objects that are not on the view's
    // page are left out.
    if (object && object->GetTypeCode() != kTypeZarqMap && object->IsOnPage(from)) objects.Add(object);
    if (copy && !objects.IsEmpty()) break;
  }
  if (objects.IsEmpty()) return false;
  // Where: an existing page, or a new one.
  CZarqMap* target = nullptr;
  // Set when a new page is to be named after the first individual among the objects. The plain
  // new-page commands leave it false and the page gets an empty name.
  bool named = false;
  if (command == kCmdMoveToAddedPage || command == kCmdCopyToAddedPage) {
  } else if (command == kCmdMoveToNewPage || command == kCmdCopyToNewPage) {
    named = true;
  } else {
    // The id less its range's first command is a tab position: first + 2 means the third tab. A
    // position with no page behind it asks for a new named page, so target stays null.
    const int32_t position = command - (copy ? kCmdCopyToPageFirst : kCmdMoveToPageFirst);
    target = pages.GetPageAt(position);
    if (!target) named = true;
  }
  // Sending objects to the page they are on would change nothing, so it ends before an undo step
  // is opened.
  if (target && pages.GetIndexOf(target) == from) return false;
  if (!target && !CanAddPage(true)) return false;
  std::u16string name;
  if (named) {
    for (void* item : objects) {
      if (static_cast<CDrawObject*>(item)->GetTypeCode() != kTypeIndividual) continue;
      name = FreePageName(pages, Utf8ToU16(static_cast<CIndividual*>(static_cast<CDrawObject*>(item))->GetDisplayNameRaw()));
      break;
    }
  }
  UndoHistory& history = data.History();
  const uint32_t step = copy ? kUndoCopyToPage : kUndoMoveToPage;
  history.BeginTransaction(CommandStepName(step, copy ? u"Copy to ZarqMap" : u"Move to ZarqMap"), step);
  // The page is made inside the same transaction as the move or copy, so that one undo takes back
  // both.
  if (!target) target = pages.InsertPageUndoable(history, &m_view, pages.GetCount(), name);
  if (!target) {
    history.CancelTransaction(&m_view);
    return false;
  }
  const int32_t to = pages.GetIndexOf(target);
  PtrArray placed;
  if (copy) {
    data.CopyObjectsToPage(objects, to, placed, &m_view);
  } else {
    for (void* item : objects) {
      auto* object = static_cast<CDrawObject*>(item);
      // The object is noted before its page index changes, so that undo knows the page it came
      // from.
      history.NoteChange(object);
      object->SetPageIndex(to);
      placed.Add(object);
    }
  }
  history.EndTransaction(&m_view);
  data.SetModified();
  // Both pages are measured again: one may have lost objects and the other has gained some.
  data.RecalcPageBounds(from);
  data.RecalcPageBounds(to);
  PagesChanged();
  // The selection is cleared on both sides of the switch. Before it, so that LeavingPage does not
  // store these objects for the old page; after it, because EnteredPage selects again what was
  // kept for the target. Only the placed objects end up selected.
  m_view.SelectObject(nullptr, false);
  m_view.SwitchToPage(to);
  m_view.SelectObject(nullptr, false);
  for (void* item : placed) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object->IsOnPage(to)) m_view.SelectObject(object, true);
  }
  m_view.ScrollToSelection();
  m_view.InvalidateAll();
  return true;
}

void CViewPages::ShowPageList() {
  if (!m_view.GetZarqDocument()) return;
  CGlobal& data = m_view.GetData();
  CZarqMapList& pages = data.Pages();
  wxArrayString rows;
  // Rows are added in tab order, so the row chosen in the dialog is a tab position and can go
  // straight to GetPageAt. Counting scans all drawn objects once per page.
  for (int32_t position = 0; position < pages.GetCount(); ++position) {
    CZarqMap* page = pages.GetPageAt(position);
    const PageCounts counts = CountPageObjects(data, pages.GetIndexOf(page));
    rows.Add(wxString::Format("%s  (%d objects, %d individuals)", ToWxString(page->GetPageNameWide()), counts.objects,
                              counts.individuals));
  }
  wxSingleChoiceDialog dialog(m_view.Canvas() ? static_cast<wxWindow*>(m_view.Canvas()) : nullptr, "ZarqMaps of the document",
                              "ZarqMap List", rows);
  // Room for a dozen pages before the list scrolls.
  dialog.SetSize(dialog.FromDIP(wxSize(440, 400)));
  dialog.SetSelection(std::max(0, CurrentPosition()));
  if (dialog.ShowModal() != wxID_OK) return;
  if (CZarqMap* page = pages.GetPageAt(dialog.GetSelection())) m_view.SwitchToPage(pages.GetIndexOf(page));
}

// --- the tab strip

wxMenu* CViewPages::BuildTabMenu(int32_t position) {
  // Gives a new menu at each call, which the caller has to dispose of. Items are set for the page
  // under the given tab, or for the current page when the position is outside the strip.
  wxMenu* menu = ::CopyContextMenu(kContextPage);
  if (!menu) menu = new wxMenu;
  CZarqMapList& pages = m_view.GetData().Pages();
  const int32_t count = pages.GetCount();
  CZarqMap* page = position >= 0 && position < count ? pages.GetPageAt(position) : m_view.GetCurrentZarqMap();
  const int32_t at = pages.GetPositionOf(page);
  auto set = [menu](int command, bool enable) {
    // An item missing from the context menu is passed over, so the menu's make-up can change
    // without touching this code.
    if (wxMenuItem* item = menu->FindItem(MenuItemId(static_cast<uint32_t>(command)))) item->Enable(enable);
  };
  auto check = [menu](int command, bool on) {
    if (wxMenuItem* item = menu->FindItem(MenuItemId(static_cast<uint32_t>(command))); item && item->IsCheckable())
      item->Check(on);
  };
  set(kCmdPageInsert, count < kMaxPages);
  set(kCmdPageDelete, count >= 2 && at >= 0);
  set(kCmdPageRename, at >= 0);
  set(kCmdPageMoveLeft, at > 0);
  set(kCmdPageMoveRight, at >= 0 && at < count - 1);
  set(kCmdPageSortByName, count >= 2);
  set(kCmdPageSortBySize, count >= 2);
  check(kCmdPageLayoutShown, (m_view.GetViewState() & kViewStatePageLayout) != 0);
  check(kCmdPagePrintSingle, page && (page->GetFlags() & CZarqMap::kFlagSinglePage));
  check(kCmdPageLandscape, page && (page->GetFlags() & CZarqMap::kFlagLandscape));
  // The pages visited, the current one aside.
  auto* recent = new wxMenu;
  const auto& entries = m_history.Entries();
  // The id follows the entry's place in the history, skipped entries included, because
  // GoToHistoryEntry uses it as an index. With A, B, C and A shown, B gets first + 1 and C first +
  // 2; first itself is not used.
  for (size_t i = 0; i < entries.size() && kCmdPageHistoryFirst + static_cast<int>(i) <= kCmdPageHistoryLast; ++i) {
    const PageHistory::Entry& entry = entries[i];
    if (entry.page == m_view.GetPageIndex() || !PageHistory::IsLive(entry, pages)) continue;
    InsertMenuItemEx(*recent, -1, static_cast<uint32_t>(kCmdPageHistoryFirst + static_cast<int>(i)) | kMenuDoubleAmpersands,
                     entry.map->GetPageNameWide());
  }
  menu->AppendSeparator();
  wxMenuItem* history = AppendNamedSubmenu(*menu, recent, "ZarqMapHistoryMenu");
  if (recent->GetMenuItemCount() == 0) history->Enable(false);
  PrepareMenuImages(*menu);
  return menu;
}

// Names the page a command works on: the tab whose menu is being handled, or the current page when
// m_menuPosition is -1. Deleting and moving therefore serve both the tab menu and the main menu.
CZarqMap* CViewPages::PageAtMenuPosition() const {
  CZarqMapList& pages = m_view.GetData().Pages();
  if (m_menuPosition >= 0 && m_menuPosition < pages.GetCount()) return pages.GetPageAt(m_menuPosition);
  return m_view.GetCurrentZarqMap();
}

bool CViewPages::HandleTabNotify(FolderTabEvent& event) {
  FolderTabNotify& notify = event.GetNotify();
  if (!m_view.GetZarqDocument()) return false;
  switch (notify.code) {
    case kFolderTabRightButton:
      notify.menu = BuildTabMenu(notify.index);
      notify.menuToDestroy = notify.menu;
      return true;
    case kFolderTabMenuCommand: {
      const int command = static_cast<int>(MenuCommand(notify.command));
      // Holds only while the command runs. It has to go back to -1 afterwards, or a later command
      // from the main menu would act on this tab.
      m_menuPosition = notify.index;
      if (command == kCmdPageInsert) {
        // Inserts at the clicked tab's own position, so the new page comes before it;
        // RunInsertPage instead puts it after the current page.
        InsertPage(notify.index);
      } else if (IsPageCommand(command)) {
        RunCommand(command);
      } else if (wxWindow* frame = m_view.GetFrame()) {
        // Other items are the view's commands, posted as the menu would.
        wxCommandEvent posted(wxEVT_MENU, notify.command);
        posted.SetEventObject(frame);
        frame->GetEventHandler()->AddPendingEvent(posted);
      }
      m_menuPosition = -1;
      return true;
    }
    case kFolderTabRenameConfirm: {
      // The tab's data is the page index plus one, which leaves 0 for no page: data 3 means index
      // 2. RenamePage turns down a null page.
      CZarqMap* page = notify.data > 0 ? m_view.GetData().Pages().GetPageOrNull(static_cast<int32_t>(notify.data) - 1)
                                       : nullptr;
      RenamePage(page, notify.text);
      // The tab shows the page's name as the model has it now: the trimmed
      // new name, or the old one after a refusal.
      if (CFolderTab* tabs = m_view.PageTabs(); tabs && page)
        tabs->SetTab(notify.index, page->GetPageNameWide(), notify.data);
      // Answered the same way after a refusal, since the tab's text has already been set above.
      notify.answer = 1;
      return true;
    }
    case kFolderTabRenameEnded:
      if (m_view.Canvas()) m_view.Canvas()->SetFocus();
      return true;
    default:
      return false;
  }
}

// --- the commands' dispatch

bool CViewPages::IsPageCommand(int id) {
  switch (id) {
    case kCmdPageInsert:
    case kCmdPageDelete:
    case kCmdPageRename:
    case kCmdPageMoveLeft:
    case kCmdPageMoveRight:
    case kCmdPageHistoryBack:
    case kCmdPageHistoryOn:
    case kCmdPageSortByName:
    case kCmdPageSortBySize:
    case kCmdPagePrevious:
    case kCmdPageNext:
    case kCmdPageList:
      return true;
    default:
      // The three ranges are the history entries and the move and copy commands, each of the
      // latter starting with its new-page items.
      return (id >= kCmdPageHistoryFirst && id <= kCmdPageHistoryLast) ||
             (id >= kCmdMoveToAddedPage && id <= kCmdMoveToPageLast) || (id >= kCmdCopyToAddedPage && id <= kCmdCopyToPageLast);
  }
}

// Goes through the command registry instead of calling the methods directly, so a tab command
// takes the same row function as the menu's. An id without a row or a run function gives false.
bool CViewPages::RunCommand(int id) {
  if (!IsPageCommand(id) || !m_view.GetZarqDocument()) return false;
  const CommandInfo* row = FindRegisteredCommand(id);
  CommandTarget target{dynamic_cast<wxFrame*>(m_view.GetFrame()), &m_view, m_view.GetZarqDocument()};
  return row && row->run && row->run(target, id);
}

// ---------------------------------------------------------------------------
// The rows of the page commands

namespace {

CViewPages& PagesOf(CommandTarget& target) { return target.view->ViewPages(); }
int32_t PageCount(CommandTarget& target) { return target.view->GetData().Pages().GetCount(); }

bool RunInsertPage(CommandTarget& target, int) {
  // The new page follows the current one: from position 2 it goes to 3. Without a current position
  // it goes to the end.
  const int32_t at = PagesOf(target).CurrentPosition();
  PagesOf(target).InsertPage(at < 0 ? PageCount(target) : at + 1);
  return true;
}
void QueryRoomForPage(CommandTarget& target, wxUpdateUIEvent& event) { event.Enable(PageCount(target) < kMaxPages); }

bool RunDeletePage(CommandTarget& target, int) {
  PagesOf(target).DeletePage(PagesOf(target).PageAtMenuPosition());
  return true;
}
// Deleting and sorting need a second page.
void QueryTwoPages(CommandTarget& target, wxUpdateUIEvent& event) { event.Enable(PageCount(target) >= 2); }

bool RunRenamePage(CommandTarget& target, int) {
  // Only starts the editing. The typed name comes later, when the tab strip's confirm notice makes
  // HandleTabNotify call RenamePage.
  target.view->BeginRenamePage();
  return true;
}

// The step is a template argument because the command rows take plain functions without room for
// an extra value.
template <int32_t Delta>
bool RunMovePage(CommandTarget& target, int) {
  PagesOf(target).MovePage(PagesOf(target).PageAtMenuPosition(), Delta);
  return true;
}
template <int32_t Delta>
bool RunGoToNeighbour(CommandTarget& target, int) {
  PagesOf(target).GoToNeighbour(Delta);
  return true;
}
// A page left of the current one (moving left, going to the previous).
void QueryPageBefore(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(PagesOf(target).CurrentPosition() > 0);
}
void QueryPageAfter(CommandTarget& target, wxUpdateUIEvent& event) {
  const int32_t at = PagesOf(target).CurrentPosition();
  event.Enable(at >= 0 && at < PageCount(target) - 1);
}

template <bool BySize>
bool RunSortPages(CommandTarget& target, int) {
  PagesOf(target).SortPages(BySize);
  return true;
}

bool RunWalkBack(CommandTarget& target, int) {
  PagesOf(target).WalkBack();
  return true;
}
bool RunWalkOn(CommandTarget& target, int) {
  PagesOf(target).WalkOn();
  return true;
}
// The history names a live page other than the current one.
void QueryHistoryWalk(CommandTarget& target, wxUpdateUIEvent& event) {
  const CZarqMapList& pages = target.view->GetData().Pages();
  bool any = false;
  for (const PageHistory::Entry& entry : PagesOf(target).History().Entries())
    if (entry.page != target.view->GetPageIndex() && PageHistory::IsLive(entry, pages)) any = true;
  event.Enable(any);
}

bool RunHistoryEntry(CommandTarget& target, int id) {
  PagesOf(target).GoToHistoryEntry(id - kCmdPageHistoryFirst);
  return true;
}
void QueryHistoryEntry(CommandTarget& target, wxUpdateUIEvent& event) {
  const std::vector<PageHistory::Entry>& entries = PagesOf(target).History().Entries();
  // An id below the range would turn into a huge unsigned number and so fail the size test in the
  // next line.
  const size_t entry = static_cast<size_t>(event.GetId() - kCmdPageHistoryFirst);
  event.Enable(entry < entries.size() && PageHistory::IsLive(entries[entry], target.view->GetData().Pages()));
}

bool RunPageList(CommandTarget& target, int) {
  PagesOf(target).ShowPageList();
  return true;
}

// Moving or copying the selection to a page, a new one or a named one.
bool RunMoveOrCopy(CommandTarget& target, int id) {
  PagesOf(target).MoveOrCopySelection(id);
  return true;
}
void QueryMoveOrCopy(CommandTarget& target, wxUpdateUIEvent& event) {
  const int id = event.GetId();
  const int32_t count = PageCount(target);
  const int32_t first = id >= kCmdCopyToAddedPage ? kCmdCopyToPageFirst : kCmdMoveToPageFirst;
  // Tells whether the command would create a page, by the same rule as MoveOrCopySelection. With
  // three pages, first + 2 goes to an existing page and first + 3 adds one. At the page limit only
  // the existing pages stay enabled.
  const bool adds = id < first || id - first >= count;
  event.Enable(!target.view->GetSelection().IsEmpty() && (!adds || count < kMaxPages));
}

// The current page's printing switches (the page tab menu's checked
// items), one undo step each.
bool RunPagePrintFlag(CommandTarget& target, int id) {
  CZarqMap* page = target.view->GetCurrentZarqMap();
  if (!page) return false;
  const bool landscape = id == kCmdPageLandscape;
  const uint32_t flag = landscape ? CZarqMap::kFlagLandscape : CZarqMap::kFlagSinglePage;
  PropertyValue value;
  // Toggles the flag by way of the page's text property: a set flag is written as N, a clear one
  // as Y.
  value.SetText((page->GetFlags() & flag) ? "N" : "Y");
  UndoHistory& history = target.view->GetUndoHistory();
  history.BeginTransaction(landscape ? u"Landscape Page Layout" : u"Single Page Printing", static_cast<uint32_t>(id));
  // Must precede SetProperty, so that undo has the page with its old setting.
  history.NoteChange(page);
  const bool done =
      page->SetProperty(landscape ? CZarqMap::kPropPrintLandscape : CZarqMap::kPropPrintSinglePage, value, 0) == kPropOk;
  history.EndTransactionIf(target.view, done);
  // A refused property still counts as a handled command, but the document is not marked as
  // modified.
  if (!done) return true;
  target.view->GetData().SetModified();
  target.view->InvalidateAll();
  return true;
}

void QueryPagePrintFlag(CommandTarget& target, wxUpdateUIEvent& event) {
  CZarqMap* page = target.view->GetCurrentZarqMap();
  const uint32_t flag = event.GetId() == kCmdPageLandscape ? CZarqMap::kFlagLandscape : CZarqMap::kFlagSinglePage;
  event.Enable(page != nullptr);
  // Without a page the item is both disabled and unchecked; the test on page comes first so that a
  // null one is not followed.
  event.Check(page && (page->GetFlags() & flag));
}

}  // namespace

// Ties each page command to its key, run function, query function and policies. A row that ends
// with a second command id covers the whole range up to it, and its functions work out the entry
// or page from the id they receive. Rows that stop after the query function take the default
// policies.
std::vector<CommandInfo> PageCommandRows() {
  constexpr auto kView = CommandScope::kView;
  constexpr auto kNone = UndoPolicy::kNone;
  constexpr auto kAllowed = ReadOnlyPolicy::kAllowed;
  // The pages are the document's: each change is its own step, refused on
  // a protected document.
  constexpr auto kOwn = UndoPolicy::kOwn;
  constexpr auto kRefused = ReadOnlyPolicy::kRefused;
  return {
      {kCmdPageInsert, "ZarqMapInsert", kView, RunInsertPage, QueryRoomForPage, kOwn, kRefused},
      {kCmdPageDelete, "ZarqMapDelete", kView, RunDeletePage, QueryTwoPages, kOwn, kRefused},
      {kCmdPageRename, "ZarqMapRename", kView, RunRenamePage, nullptr, kOwn, kRefused},
      {kCmdPageMoveLeft, "ZarqMapMoveLeft", kView, RunMovePage<-1>, QueryPageBefore, kOwn, kRefused},
      {kCmdPageMoveRight, "ZarqMapMoveRight", kView, RunMovePage<1>, QueryPageAfter, kOwn, kRefused},
      {kCmdPageSortByName, "ZarqMapSortByName", kView, RunSortPages<false>, QueryTwoPages, kOwn, kRefused},
      {kCmdPageSortBySize, "ZarqMapSortBySize", kView, RunSortPages<true>, QueryTwoPages, kOwn, kRefused},
      {kCmdPageHistoryBack, "ZarqMapHistoryBack", kView, RunWalkBack, QueryHistoryWalk},
      {kCmdPageHistoryOn, "ZarqMapHistory", kView, RunWalkOn, QueryHistoryWalk},
      {kCmdPagePrevious, "ZarqMapPrevious", kView, RunGoToNeighbour<-1>, QueryPageBefore},
      {kCmdPageNext, "ZarqMapNext", kView, RunGoToNeighbour<1>, QueryPageAfter},
      {kCmdPageList, "ZarqMapList", kView, RunPageList, nullptr},
      {kCmdPagePrintSingle, "ZarqMapSinglePagePrinting", kView, RunPagePrintFlag, QueryPagePrintFlag, kOwn, kRefused},
      {kCmdPageLandscape, "ZarqMapLandscape", kView, RunPagePrintFlag, QueryPagePrintFlag, kOwn, kRefused},
      {kCmdPageHistoryFirst, "ZarqMapHistory0", kView, RunHistoryEntry, QueryHistoryEntry, kNone, kAllowed, nullptr,
       "the page history's entries: one per ZarqMap visited, in the page tab menu's history submenu",
       kCmdPageHistoryLast},
      {kCmdMoveToAddedPage, "MoveToZarqMapNew", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused},
      {kCmdMoveToNewPage, "MoveToZarqMapNamed", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused},
      {kCmdMoveToPageFirst, "MoveToZarqMap0", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused, nullptr,
       "the page items of the selection's ZarqMaps submenu: one per page the document has", kCmdMoveToPageLast},
      {kCmdCopyToAddedPage, "CopyToZarqMapNew", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused},
      {kCmdCopyToNewPage, "CopyToZarqMapNamed", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused},
      {kCmdCopyToPageFirst, "CopyToZarqMap0", kView, RunMoveOrCopy, QueryMoveOrCopy, kOwn, kRefused, nullptr,
       "the page items of the copy submenu: one per page the document has", kCmdCopyToPageLast},
  };
}
