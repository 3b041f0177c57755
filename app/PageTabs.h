#pragma once
// The diagram view's page operations: what each page remembers of the view
// (zoom and centre in the page itself, the selection made on it in the
// view), the history of the pages visited, the context menu of the page
// tabs and its commands (insert, delete, rename, move, sort, the page
// list), and moving or copying the selection to another page.
//
// A page is named by its index, which its objects carry in their flags and
// which never changes while the page lives: moving and sorting only change
// the display order. A deleted page leaves its index free for the next new
// page, so the history remembers each page by index and identity and forgets
// a page once it is gone; entries thus follow their pages through moves and
// sorts and never name a different page that took a freed index.
//
// Main thread only.

#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFolderTab;
class CZarqMap;
class CZarqMapList;
class CZarqView;
class FolderTabEvent;
class wxKeyEvent;
class wxMenu;
class wxMenuEvent;
class wxUpdateUIEvent;

// The commands of the page tabs and the page history (the program's numbers).
enum : int {
  kCmdPageInsert = 4025,
  kCmdPageDelete = 4026,
  kCmdPageRename = 4027,
  kCmdPageMoveLeft = 4029,
  kCmdPageMoveRight = 4030,
  kCmdPageHistoryBack = 4125,
  kCmdPageHistoryOn = 4126,
  kCmdPageHistoryFirst = 4130,
  kCmdPageHistoryLast = 4150,
  kCmdPageSortByName = 4152,
  kCmdPageSortBySize = 4153,
  kCmdPagePrevious = 4154,
  kCmdPageNext = 4155,
  kCmdPageLayoutShown = 4168,
  kCmdPageList = 4180,
  kCmdPagePrintSingle = 1043,
  kCmdPageLandscape = 3002,
  // Moving the selection to a page: a new page (default name), a new page
  // named after the selected individual, then the page at display position
  // id - 10000; copying the first selected object likewise from 11998.
  kCmdMoveToAddedPage = 9996,
  kCmdMoveToNewPage = 9997,
  kCmdMoveToPageFirst = 10000,
  kCmdMoveToPageLast = 11000,
  kCmdCopyToAddedPage = 11998,
  kCmdCopyToNewPage = 11999,
  kCmdCopyToPageFirst = 12000,
  kCmdCopyToPageLast = 13000,
};
// The undo steps of moving and copying to a page.
inline constexpr uint32_t kUndoMoveToPage = 9995;
inline constexpr uint32_t kUndoCopyToPage = 830;
// The display position the new-page commands name: one no page ever has.
inline constexpr int32_t kNewPagePosition = 1000;
// The messages of the page commands: the question before a page with
// objects is deleted (its name, objects, individuals), an empty name, a
// name another page has.
inline constexpr uint32_t kMsgPageDelete = 73 | 0x20000;
inline constexpr uint32_t kMsgPageNameEmpty = 71;
inline constexpr uint32_t kMsgPageNameTaken = 72;

// The pages visited, most recent first. Each entry is a page index with the
// page object it named when it was recorded; an entry whose index now holds
// no page, or another one, is skipped and dropped.
class PageHistory {
 public:
  static constexpr int32_t kCapacity = 16;
  struct Entry {
    int32_t page = -1;
    const CZarqMap* map = nullptr;
  };

  // The page goes to the front (an earlier entry of it moves there); the
  // oldest entry falls out past kCapacity.
  void Visit(int32_t page, const CZarqMap* map);
  // Walking back (Tab) starts at the most recent entry that is neither the
  // current page nor gone; walking on (Shift+Tab) continues after the entry
  // the walk reached, round to the start. -1 when no entry qualifies. A walk
  // does not reorder the history; the next ordinary visit ends it.
  int32_t WalkBack(int32_t current, const CZarqMapList& pages);
  int32_t WalkOn(int32_t current, const CZarqMapList& pages);
  bool IsWalking() const noexcept { return m_walking; }
  // Ends a walk: the page the walk stopped on becomes the most recent.
  void EndWalk(int32_t page, const CZarqMap* map);
  // Drops the entries of pages that are gone.
  void Prune(const CZarqMapList& pages);
  // Whether the entry still names its page.
  static bool IsLive(const Entry& entry, const CZarqMapList& pages);

  const std::vector<Entry>& Entries() const noexcept { return m_entries; }
  int32_t WalkPosition() const noexcept { return m_position; }

 private:
  int32_t WalkFrom(int32_t start, int32_t current, const CZarqMapList& pages);

  std::vector<Entry> m_entries;
  int32_t m_position = 0;
  bool m_walking = false;
};

// A page name entered by the user: without blanks at either end.
std::u16string TrimPageName(std::u16string_view name);

class CViewPages {
 public:
  explicit CViewPages(CZarqView& view);
  ~CViewPages();
  CViewPages(const CViewPages&) = delete;
  CViewPages& operator=(const CViewPages&) = delete;

  // --- hook-up with the view's windows
  // The tab strip renames in place; the frame's View menu gets the page
  // items.
  void Attach(CFolderTab* tabs, wxFrame* frame);
  // Around every page switch of the view: the selection is kept with the
  // page left and given back with the page entered; an ordinary switch
  // goes into the history.
  void LeavingPage(int32_t page);
  void EnteredPage(int32_t from, int32_t to);
  // A notification of the view's tab strip; false for the ones the view
  // handles itself (the click on a tab).
  bool HandleTabNotify(FolderTabEvent& event);
  // Tab and Shift+Tab walk the history; true when the key was taken.
  bool HandleKey(const wxKeyEvent& event);
  // A page command by its row's handler, as the tab's menu runs it (its
  // enabling is not asked); false when the id is not one.
  bool RunCommand(int id);
  static bool IsPageCommand(int id);

  // --- the commands
  // The context menu of the tab at display position (the count of pages
  // for the empty part of the strip); the caller owns it.
  wxMenu* BuildTabMenu(int32_t position);
  // A new page at the display position, the view switches to it.
  CZarqMap* InsertPage(int32_t position);
  // Asks first when the page holds objects (only Yes goes on); the page
  // and its objects go in one undo step.
  bool DeletePage(CZarqMap* page);
  // One place left (delta -1) or right (+1).
  bool MovePage(CZarqMap* page, int32_t delta);
  bool SortPages(bool bySize);
  // The trimmed name; a refused name says why and changes nothing.
  bool RenamePage(CZarqMap* page, std::u16string_view name);
  // The move and copy commands (9996-13000).
  bool MoveOrCopySelection(int command);
  // The history commands.
  bool WalkBack();
  bool WalkOn();
  bool GoToHistoryEntry(int32_t entry);
  // The neighbouring page in display order.
  bool GoToNeighbour(int32_t delta);
  // The list of pages with their counts; the one chosen is shown.
  void ShowPageList();
  // The menus of the move and copy commands, built for the current page.
  void FillMoveMenus();
  // The page a command acts on: the one whose tab's menu is open, else the
  // current one; the current page's display position (-1: none).
  CZarqMap* PageAtMenuPosition() const;
  int32_t CurrentPosition() const;

  PageHistory& History() noexcept { return m_history; }
  wxMenu* MoveMenu() const noexcept { return m_moveMenu; }
  wxMenu* CopyMenu() const noexcept { return m_copyMenu; }

 private:
  bool CanAddPage(bool tellUser) const;
  bool SwitchByWalk(int32_t page);
  void PagesChanged();
  void OnMenuOpen(wxMenuEvent& event);

  CZarqView& m_view;
  PageHistory m_history;
  // The frame whose View menu holds the move and copy menus.
  wxWeakRef<wxFrame> m_frame;
  wxMenu* m_moveMenu = nullptr;
  wxMenu* m_copyMenu = nullptr;
  // The tab the open context menu belongs to (-1: none open).
  int32_t m_menuPosition = -1;
  bool m_walkSwitch = false;
  // The selection each page had when the view left it. Kept by the view,
  // not in the page: two windows of a document keep their own, and the
  // document never holds pointers to objects that may since have gone.
  std::unordered_map<const CZarqMap*, std::vector<void*>> m_kept;
};
