#include "foundation/services/NavigationHistory.h"

#include <atomic>

namespace {

std::atomic<IHyperlinkOpener*> g_opener{nullptr};

}  // namespace

IHyperlinkOpener* SetHyperlinkOpener(IHyperlinkOpener* opener) { return g_opener.exchange(opener); }
IHyperlinkOpener* GetHyperlinkOpener() { return g_opener.load(); }

NavigationHistory& NavigationHistory::Instance() {
  static NavigationHistory history;
  return history;
}

const NavigationHistory::Entry* NavigationHistory::GetEntry(int32_t index) const noexcept {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

NavigationHistory::Entry* NavigationHistory::Current() noexcept {
  return m_current >= 0 && m_current < GetCount() ? m_entries[static_cast<size_t>(m_current)].get() : nullptr;
}

void NavigationHistory::Clear() noexcept {
  m_entries.clear();
  m_current = 0;
}

void NavigationHistory::ReadState(INavigationView* view, Entry& entry) {
  if (!view) return;
  entry.state = ViewState{view->GetPageValue(), view->GetScrollX(), view->GetScrollY()};
  entry.hasState = true;
}

void NavigationHistory::RecordDocument(INavigationView* view) {
  if (!view) return;
  Entry* entry = Current();
  if (!entry) {
    // The current position lies past the entries only while there are none.
    m_entries.push_back(std::make_unique<Entry>());
    m_current = GetCount() - 1;
    entry = Current();
  }
  entry->place = view->GetDocumentName();
  ReadState(view, *entry);
}

void NavigationHistory::SaveViewState(INavigationView* view) {
  if (Entry* entry = Current()) ReadState(view, *entry);
}

int32_t NavigationHistory::Push(const std::u16string& place, const std::u16string& link, INavigationView* view) {
  if (Entry* entry = Current()) {
    entry->departureLink = link;
    ReadState(view, *entry);
    m_entries.resize(static_cast<size_t>(m_current) + 1);
  } else {
    m_entries.clear();
  }
  auto next = std::make_unique<Entry>();
  next->place = place;
  next->arrivalLink = link;
  ReadState(view, *next);
  m_entries.push_back(std::move(next));
  m_current = GetCount() - 1;
  return m_current;
}

bool NavigationHistory::GoBack(INavigationView* view) { return Go(-1, view); }
bool NavigationHistory::GoForward(INavigationView* view) { return Go(+1, view); }

bool NavigationHistory::Go(int32_t direction, INavigationView* view) {
  // No browser hosts our documents here, so Back and Forward are always
  // the program's own.
  if (direction < 0 ? !CanGoBack() : !CanGoForward()) return false;
  IHyperlinkOpener* opener = GetHyperlinkOpener();
  if (!opener) return false;
  SaveViewState(view);
  const Entry& leaving = *m_entries[static_cast<size_t>(m_current)];
  const std::u16string link = direction < 0 ? leaving.arrivalLink : leaving.departureLink;
  const int32_t previous = m_current;
  m_current += direction;
  // Copied before the open: opening may record the arriving view into the
  // entry, and may even push.
  const Entry target = *m_entries[static_cast<size_t>(m_current)];
  INavigationView* arrived = nullptr;
  const bool opened = opener->OpenHyperlinkFrom(target.place, link,
                                                direction < 0 ? kOpenFromHistoryBack : kOpenFromHistoryForward,
                                                view, arrived);
  if (!opened) {
    // The place is not shown: the position stays with the place that is,
    // unless the opener changed the history itself.
    if (m_current == previous + direction) m_current = previous;
    return false;
  }
  if (arrived && target.hasState) {
    arrived->RestoreViewState(target.state.pageValue, target.state.scrollX, target.state.scrollY);
  }
  return true;
}
