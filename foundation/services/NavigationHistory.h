#pragma once
// The back/forward history of hyperlinks, shared by every document of the
// program as a browser's is by its pages: one list of visited places with a
// current position. Following a link pushes a place; Back and Forward open
// the place before or after the current one again, through the hyperlink
// opener the application installs.
//
// Each entry keeps the place's name, the link by which it was reached (its
// arrival link), the link by which it was left (its departure link) and the
// state of the view that showed it (page and scroll position), so that
// coming back shows the place as it was left.
//
// The history belongs to the user-interface thread; it locks nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A view as the history sees it: the name of its document and the state
// that is saved on leaving and restored on coming back.
class INavigationView {
 public:
  virtual ~INavigationView() = default;
  virtual std::u16string GetDocumentName() = 0;
  virtual int32_t GetPageValue() = 0;
  virtual int32_t GetScrollX() = 0;
  virtual int32_t GetScrollY() = 0;
  virtual void RestoreViewState(int32_t pageValue, int32_t scrollX, int32_t scrollY) = 0;
};

// How a place is opened by Back and Forward.
enum : uint32_t {
  kOpenFromHistoryBack = 4,
  kOpenFromHistoryForward = 8,
};

// Opens a place (a document or a link target) with the link text it is
// reached by, the open flags and the view it is opened from. True when the
// place is shown; `arrived` then names the view that shows it, when there
// is one.
class IHyperlinkOpener {
 public:
  virtual ~IHyperlinkOpener() = default;
  virtual bool OpenHyperlinkFrom(const std::u16string& place, const std::u16string& linkText, uint32_t openFlags,
                                 INavigationView* source, INavigationView*& arrived) = 0;
};
// Installs the opener (null removes it); returns the previous one. Without
// an opener Back and Forward open nothing and change nothing.
IHyperlinkOpener* SetHyperlinkOpener(IHyperlinkOpener* opener);
IHyperlinkOpener* GetHyperlinkOpener();

class NavigationHistory {
 public:
  struct ViewState {
    int32_t pageValue = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
  };
  struct Entry {
    std::u16string place;
    std::u16string arrivalLink;
    std::u16string departureLink;
    ViewState state;
    bool hasState = false;  // a view's state was saved into the entry
  };

  NavigationHistory() = default;
  NavigationHistory(const NavigationHistory&) = delete;
  NavigationHistory& operator=(const NavigationHistory&) = delete;

  // The program's history.
  static NavigationHistory& Instance();

  bool CanGoBack() const noexcept { return m_current > 0; }
  bool CanGoForward() const noexcept { return m_current + 1 < GetCount(); }
  // The current entry (made when there is none) takes the view's document
  // name as its place, and the view's state.
  void RecordDocument(INavigationView* view);
  // The view's state into the current entry, when there is one.
  void SaveViewState(INavigationView* view);
  // Leaves the current entry by the link (its departure link and the
  // view's state), drops every entry after it, and appends the place,
  // reached by the link, as the new current entry. Returns its index.
  int32_t Push(const std::u16string& place, const std::u16string& link, INavigationView* view);
  // Opens the place before (after) the current one with the arrival link of
  // the current entry (its departure link) and flag 4 (8). The position
  // moves only when the place could be opened; the view that shows it then
  // gets the state the place was left in. False when nothing was opened.
  bool GoBack(INavigationView* view);
  bool GoForward(INavigationView* view);

  int32_t GetCount() const noexcept { return static_cast<int32_t>(m_entries.size()); }
  int32_t GetCurrentIndex() const noexcept { return m_current; }
  // Null outside the entries.
  const Entry* GetEntry(int32_t index) const noexcept;
  void Clear() noexcept;

 private:
  bool Go(int32_t direction, INavigationView* view);
  Entry* Current() noexcept;
  static void ReadState(INavigationView* view, Entry& entry);

  std::vector<std::unique_ptr<Entry>> m_entries;
  int32_t m_current = 0;
};
