// The view's display commands (the symbols of the diagram, the property
// shown above the individuals, the display lines), its bookmarks, links
// into the document, the properties of the selection and the renaming of
// the current page from the menu.
//
// The display switches are view state: they change what the drawing shows,
// never the objects, so they are no undo steps and a read-only document
// may still change them. They go to the document's data object and to the
// view state it saves, so that the file keeps them. Bookmarks and page
// names are document data: each change is one undo step and a protected
// document refuses it.

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/AppShell.h"
#include "app/CommandRegistry.h"
#include "app/DocumentSheetCommand.h"
#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "controls/FolderTab.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/ViewSettings.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/records/DataRecords.h"

namespace {

// The largest display format and mode the commands can name.
constexpr uint32_t kLastDisplayFormat = kCmdDisplayFormatLast - kCmdDisplayFormatFirst;
constexpr uint32_t kLastDisplayMode = 9;
// The date format that showing the dates puts back.
constexpr uint32_t kDatesDisplayFormat = 121;
// A link target is looked for among this many candidates at most.
constexpr int32_t kMostLinkCandidates = 700;
constexpr int32_t kPropertyName = 3;
constexpr int32_t kPropertyDataLevel = 7;

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::u16string Trimmed(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return std::u16string(text.substr(begin, end - begin));
}

// The identifier after "?id=" (the letters in either case) up to the next
// parameter or fragment; empty when the location names none.
std::u16string LinkedId(std::u16string_view location) {
  for (size_t i = 0; i + 4 <= location.size(); ++i) {
    if (location[i] != u'?' && location[i] != u'&') continue;
    if (LowerAscii(location[i + 1]) != u'i' || LowerAscii(location[i + 2]) != u'd' || location[i + 3] != u'=') continue;
    const size_t start = i + 4;
    size_t end = start;
    while (end < location.size() && location[end] != u'&' && location[end] != u'#') ++end;
    return Trimmed(location.substr(start, end - start));
  }
  return {};
}

std::u16string TextOf(IRuntimeObject& object, int32_t propertyId) {
  PropertyValue value;
  if (object.GetProperty(propertyId, value, 0) != kPropOk) return {};
  return value.ToText().ToWide();
}

int32_t IntegerOf(IRuntimeObject& object, int32_t propertyId) {
  PropertyValue value;
  int32_t number = 0;
  if (object.GetProperty(propertyId, value, 0) != kPropOk || value.ToInteger(number) != kPropOk) return 0;
  return number;
}

void GetBookmarks(CGlobal& data, PtrArray& out) {
  out.RemoveAll();
  data.GetObjectsOfType(out, kTypeBookmark);
}

std::u16string BookmarkDescription(int32_t key) {
  std::u16string text = Utf8ToU16(GetMenuItemText("BookmarkNew0"));
  if (text.empty()) text = u"New Bookmark 0";
  const size_t zero = text.find(u'0');
  if (zero != std::u16string::npos) text[zero] = static_cast<char16_t>(u'0' + key);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Display switches, format and mode

void CZarqView::ToggleDisplayFlags(uint32_t bits) {
  // A group of switches (the medical pedigree's) turns on whole unless it
  // is all on already.
  const bool on = (m_displayFlags & bits) != bits;
  const uint32_t flags = on ? (m_displayFlags | bits) : (m_displayFlags & ~bits);
  if (bits == kDisplayDates) {
    // The dates keep the program's option in step; showing them shows the
    // years format, and every individual lays its texts out again.
    SetAppFlags(on ? (GetAppFlags() | kAppFlagDiagramDates) : (GetAppFlags() & ~kAppFlagDiagramDates));
    if (on) m_displayFormat = kDatesDisplayFormat;
    m_displayFlags = flags;
    GetData().RecomputeAllGeometry();
    RecomputeExtent();
    InvalidateAll();
  } else {
    SetDisplayFlags(flags);
  }
  StoreDisplayStateInDocument();
}

void CZarqView::SetDisplayFormat(uint32_t format) {
  format = std::min(format, kLastDisplayFormat);
  if (format == m_displayFormat || !GetZarqDocument()) return;
  m_displayFormat = format;
  // The texts above the symbols are measured for the format shown.
  GetData().RecomputeAllGeometry();
  RecomputeExtent();
  InvalidateAll();
  StoreDisplayStateInDocument();
}

void CZarqView::SetDisplayMode(uint32_t mode) {
  mode = std::min(mode, kLastDisplayMode);
  if (mode == m_displayMode || !GetZarqDocument()) return;
  m_displayMode = mode;
  GetData().RecomputeAllGeometry();
  RecomputeExtent();
  InvalidateAll();
  StoreDisplayStateInDocument();
}

void CZarqView::StoreDisplayStateInDocument() {
  CZarqDocument* doc = GetZarqDocument();
  if (!doc) return;
  CGlobal& data = doc->Global();
  data.SetViewState(static_cast<int32_t>(m_displayFormat), static_cast<int32_t>(m_displayMode), m_displayFlags);
  CViewSettings& settings = doc->Model().ViewSettings();
  ViewState state;
  settings.Apply(state, &data.DrawnObjects());
  state.displayTag = static_cast<int32_t>(m_displayFormat);
  state.displayLines = static_cast<int32_t>(m_displayMode);
  state.viewFlags = m_displayFlags;
  state.pageIndex = m_page;
  settings.Capture(state);
}

void CZarqView::TakeDisplayStateFromDocument() {
  CZarqDocument* doc = GetZarqDocument();
  if (!doc) return;
  CGlobal& data = doc->Global();
  const bool again = m_displayStateSource != nullptr;
  m_displayStateSource = &data;
  // The switches the document carries, else the defaults; the program's
  // options for new views decide the grid and the dates.
  uint32_t flags = data.GetViewFlags();
  const bool named = (flags & kViewExplicit) != 0;
  if (!named) flags = kViewFlagsAtBirth;
  flags &= ~(kViewPageMask | kViewExplicit | kViewTagNamePending);
  if (GetAppFlags() & kAppFlagGridOffByDefault) flags &= ~kDisplayGridLines;
  if (GetAppFlags() & kAppFlagDiagramDates) flags |= kDisplayDates;
  uint32_t format = m_displayFormat, mode = m_displayMode;
  if (named) {
    // A file's numbers outside the commands' ranges leave the view's own.
    const int32_t tag = data.GetDisplayTag();
    if (tag >= 0 && static_cast<uint32_t>(tag) <= kLastDisplayFormat) format = static_cast<uint32_t>(tag);
    const int32_t lines = data.GetDisplayLines();
    if (lines >= 0 && static_cast<uint32_t>(lines) <= kLastDisplayMode) mode = static_cast<uint32_t>(lines);
  }
  const bool changed = flags != m_displayFlags || format != m_displayFormat || mode != m_displayMode;
  m_displayFlags = flags;
  m_displayFormat = format;
  m_displayMode = mode;
  // Texts measured for another format are measured again.
  if (again && changed) {
    data.RecomputeAllGeometry();
    RecomputeExtent();
    InvalidateAll();
  }
}

// ---------------------------------------------------------------------------
// Links

void CZarqView::SelectAndReveal(CDrawObject* object) {
  if (!object || !GetZarqDocument()) return;
  PtrArray one;
  one.Add(object);
  SelectObjects(one, true);
}

bool CZarqView::NavigateHyperlink(const std::u16string& location, const std::u16string& target) {
  if (!GetZarqDocument()) return false;
  CGlobal& data = GetData();
  const std::u16string id = LinkedId(location);
  if (!id.empty())
    if (CDrawObject* object = data.FindObjectById(U16ToUtf8(id).c_str())) {
      SelectAndReveal(object);
      return true;
    }
  const std::u16string wanted = Trimmed(target);
  if (wanted.empty()) return false;
  // The bookmarks by name first, then the objects by ID or name; a huge
  // document is not searched to its end.
  int32_t considered = 0;
  PtrArray bookmarks;
  GetBookmarks(data, bookmarks);
  for (void* item : bookmarks) {
    if (++considered > kMostLinkCandidates) return false;
    auto* bookmark = static_cast<CBookmark*>(item);
    if (!EqualNoCase(TextOf(*bookmark, kBookmarkPropName), wanted)) continue;
    if (bookmark->GetHotKey() > 0) return GoToBookmark(bookmark->GetHotKey());
    // A bookmark without a key: its object, else its place.
    auto* object = static_cast<CDrawObject*>(bookmark->GetTarget());
    if (object && data.DrawnObjects().Find(object) >= 0) {
      SelectAndReveal(object);
      return true;
    }
    RememberLocation();
    SwitchToPage(bookmark->GetPage());
    CenterOn(bookmark->GetPoint());
    return true;
  }
  const std::string wantedId = U16ToUtf8(wanted);
  if (CDrawObject* object = data.FindObjectById(wantedId.c_str())) {
    SelectAndReveal(object);
    return true;
  }
  for (void* item : data.DrawnObjects()) {
    if (++considered > kMostLinkCandidates) return false;
    auto* object = static_cast<CDrawObject*>(item);
    if (EqualNoCase(TextOf(*object, kPropertyName), wanted)) {
      SelectAndReveal(object);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Bookmarks

void CZarqView::RememberLocation() {
  m_previousPage = m_page;
  m_previousZoom = m_transform.Zoom();
  m_previousCentre = GetClientCenterLogical();
  m_hasPreviousLocation = true;
}

bool CZarqView::GoToBookmark(int32_t key) {
  if (!GetZarqDocument()) return false;
  if (key <= 0) {
    if (!m_hasPreviousLocation) return false;
    // Back to where the jump started; the place left is the way back again.
    const int32_t page = m_previousPage, zoom = m_previousZoom;
    const POINT centre = m_previousCentre;
    RememberLocation();
    SelectObject(nullptr, false);
    if (GetData().Pages().GetPageOrNull(page)) SwitchToPage(page);
    SetZoom(zoom);
    CenterOn(centre);
    InvalidateAll();
    return true;
  }
  CGlobal& data = GetData();
  PtrArray bookmarks;
  GetBookmarks(data, bookmarks);
  CBookmark* bookmark = FindBookmarkByHotKey(bookmarks, key);
  if (!bookmark) return false;
  int32_t page = bookmark->GetPage();
  POINT at = bookmark->GetPoint();
  // The object's own page and place win while it is in the document and
  // shown.
  auto* target = static_cast<CDrawObject*>(bookmark->GetTarget());
  if (target && (data.DrawnObjects().Find(target) < 0 || (target->GetFlags() & kDrawHidden))) target = nullptr;
  if (target) {
    page = target->GetPageIndex();
    const RECT b = target->GetBounds();
    at = POINT{static_cast<int32_t>((int64_t{b.left} + b.right) / 2), static_cast<int32_t>((int64_t{b.top} + b.bottom) / 2)};
  }
  // The place left is kept for the way back, unless it is a bookmark's own
  // place (jumping between bookmarks keeps the place before the first).
  const POINT here = GetClientCenterLogical();
  bool atBookmark = false;
  for (void* item : bookmarks) {
    auto* other = static_cast<CBookmark*>(item);
    const POINT p = other->GetPoint();
    if (other->GetPage() == m_page && other->GetZoom() == m_transform.Zoom() && std::abs(p.x - here.x) <= 1 &&
        std::abs(p.y - here.y) <= 1)
      atBookmark = true;
  }
  if (!atBookmark) RememberLocation();
  if (data.Pages().GetPageOrNull(page)) SwitchToPage(page);
  if (bookmark->GetZoom() > 0) SetZoom(bookmark->GetZoom());
  CenterOn(at);
  if (target) SelectObject(target, false);
  InvalidateAll();
  return true;
}

bool CZarqView::SetBookmark(int32_t key) {
  if (key < 1 || key > 9 || !GetZarqDocument()) return false;
  if (IsReadOnlyRefused()) return false;
  CGlobal& data = GetData();
  UndoHistory& history = GetUndoHistory();
  PtrArray bookmarks;
  GetBookmarks(data, bookmarks);
  history.BeginTransaction(BookmarkDescription(key));
  // The bookmark of that key is set again while nobody named it; a named
  // one keeps its place and gives the key up.
  CBookmark* bookmark = FindBookmarkByHotKey(bookmarks, key);
  const bool reuse = bookmark && TextOf(*bookmark, kBookmarkPropName).empty();
  if (!reuse) bookmark = new CBookmark;
  else history.NoteChange(bookmark);
  for (void* item : bookmarks) {
    auto* other = static_cast<CBookmark*>(item);
    if (other != bookmark && other->GetHotKey() == key) {
      history.NoteChange(other);
      other->SetHotKey(0);
    }
  }
  // The object the bookmark leads to: the selected one with the most data
  // (an individual counts one more; the first of equals).
  CDrawObject* target = nullptr;
  int32_t best = -1;
  for (void* item : m_selection) {
    auto* object = static_cast<CDrawObject*>(item);
    const int32_t level = IntegerOf(*object, kPropertyDataLevel) + (object->GetTypeCode() == kTypeIndividual ? 1 : 0);
    if (level > best) best = level, target = object;
  }
  const POINT centre = GetClientCenterLogical();
  bookmark->SetHotKey(key);
  bookmark->SetLocation(target, m_transform.Zoom(), m_page, centre.x, centre.y);
  if (!reuse) {
    PtrArray one;
    one.Add(bookmark);
    // Not through the view: a bookmark is not drawn, and the selection
    // stays as it is.
    history.RecordInsert(nullptr, one);
  }
  if (!(m_displayFlags & kDisplayNamelessBookmarks)) {
    // The user names it; a cancelled sheet sets no bookmark.
    const uint32_t made = reuse ? 0 : CZarqObject::kSheetForNewObject;
    if (bookmark->ShowProperties(CZarqObject::kSheetInCallerStep | made, GetFrame(), nullptr) == kSheetCancel) {
      history.CancelTransaction(this);
      return false;
    }
  }
  history.EndTransaction(this);
  if (CZarqDocument* doc = GetZarqDocument()) doc->Modify(true);
  return true;
}

// ---------------------------------------------------------------------------
// Properties and renaming

void CZarqView::ShowSelectionProperties() {
  if (!GetZarqDocument() || IsReadOnlyRefused()) return;
  if (ShowDocumentPropertiesForView(*this)) return;
  // The selection's primary object (the individual of an individual and
  // its pedigree link), else its first, else the document's own.
  CDrawObject* primary = GetSelectionPrimaryObject(m_selection);
  if (!primary && !m_selection.IsEmpty()) primary = static_cast<CDrawObject*>(m_selection.GetAt(0));
  CZarqObject* object = primary ? static_cast<CZarqObject*>(primary) : static_cast<CZarqObject*>(&GetData());
  const int answer = object->ShowProperties(0, GetFrame(), nullptr);
  // Object kinds whose pages are not there yet say so rather than nothing.
  if (answer == 0 || answer == kNoPropertySheet) SetStatusText(u"There are no properties to show for this object.");
  if (answer == kSheetOk) {
    if (CZarqDocument* doc = GetZarqDocument()) doc->Modify(true);
    RecomputeExtent();
    InvalidateAll();
  }
}

void CZarqView::BeginRenamePage() {
  if (!m_pageTabs || !GetCurrentZarqMap()) return;
  if (IsReadOnlyRefused()) return;
  FolderTabSelectByData(*m_pageTabs, static_cast<uint32_t>(m_page + 1));
  // The page handling takes the typed name (ViewPages).
  m_pageTabs->BeginRename();
}

// ---------------------------------------------------------------------------
// The menus

namespace {

// A display switch: its bits on the row's handler, checked while all are
// on.
template <uint32_t Bits>
bool RunSwitch(CommandTarget& target, int) {
  target.view->ToggleDisplayFlags(Bits);
  return true;
}
template <uint32_t Bits>
void QuerySwitch(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check((target.view->GetDisplayFlags() & Bits) == Bits);
}
// Asking for a bookmark's name is the switch's clear state.
void QueryAskBookmarkName(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check((target.view->GetDisplayFlags() & kDisplayNamelessBookmarks) == 0);
}

bool RunDisplayFormat(CommandTarget& target, int id) {
  target.view->SetDisplayFormat(static_cast<uint32_t>(id - kCmdDisplayFormatFirst));
  return true;
}
void QueryDisplayFormat(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check(target.view->GetDisplayFormat() == static_cast<uint32_t>(event.GetId() - kCmdDisplayFormatFirst));
}

bool RunDisplayMode(CommandTarget& target, int id) {
  target.view->SetDisplayMode(static_cast<uint32_t>(id - kCmdDisplayModeFirst));
  return true;
}
void QueryDisplayMode(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Check(target.view->GetDisplayMode() == static_cast<uint32_t>(event.GetId() - kCmdDisplayModeFirst));
}

bool RunPreviousPlace(CommandTarget& target, int) {
  target.view->GoToBookmark(0);
  return true;
}
void QueryPreviousPlace(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(target.view->HasPreviousLocation());
}

// Go to bookmark 1-9, enabled while a bookmark has that key.
bool RunGoToBookmark(CommandTarget& target, int id) {
  target.view->GoToBookmark(id - kCmdBookmarkPrevious);
  return true;
}
void QueryGoToBookmark(CommandTarget& target, wxUpdateUIEvent& event) {
  PtrArray bookmarks;
  GetBookmarks(target.view->GetData(), bookmarks);
  event.Enable(FindBookmarkByHotKey(bookmarks, event.GetId() - kCmdBookmarkPrevious) != nullptr);
}

bool RunSetBookmark(CommandTarget& target, int id) {
  target.view->SetBookmark(id - kCmdBookmarkSetFirst + 1);
  return true;
}

bool RunProperties(CommandTarget& target, int) {
  target.view->ShowSelectionProperties();
  return true;
}

}  // namespace

std::vector<CommandInfo> DisplayCommandRows() {
  constexpr auto kView = CommandScope::kView;
  constexpr auto kNone = UndoPolicy::kNone;
  constexpr auto kAllowed = ReadOnlyPolicy::kAllowed;
  // Bookmarks and the document's properties are document data: their own
  // undo steps, refused on a protected document.
  constexpr auto kOwn = UndoPolicy::kOwn;
  constexpr auto kRefused = ReadOnlyPolicy::kRefused;
  std::vector<CommandInfo> rows = {
      {kCmdProperties, "Properties", kView, RunProperties, nullptr, kOwn, kRefused},
      {kCmdKinshipDiagram, "DisplayKinshipDiagram", kView, RunSwitch<kDisplayKinship>, QuerySwitch<kDisplayKinship>},
      {kCmdSingleDiagonal, "DisplaySingleDiagonal", kView, RunSwitch<kDisplaySingleDiagonal>,
       QuerySwitch<kDisplaySingleDiagonal>},
      {kCmdDiamondUnknown, "DisplayDiamondUnknown", kView, RunSwitch<kDisplayDiamondUnknown>,
       QuerySwitch<kDisplayDiamondUnknown>},
      {kCmdAdoptedBrackets, "DisplayAdoptedBrackets", kView, RunSwitch<kDisplayAdoptedBrackets>,
       QuerySwitch<kDisplayAdoptedBrackets>},
      {kCmdMedicalPedigree, "DisplayMedicalPedigree", kView, RunSwitch<kDisplayMedicalPedigree>,
       QuerySwitch<kDisplayMedicalPedigree>},
      {kCmdDisplayPictures, "DisplayPictures", kView, RunSwitch<kDisplayPictures>, QuerySwitch<kDisplayPictures>},
      {kCmdDisplayDates, "DisplayDates", kView, RunSwitch<kDisplayDates>, QuerySwitch<kDisplayDates>},
      {kCmdBookmarkPrevious, "BookmarkPreviousPlace", kView, RunPreviousPlace, QueryPreviousPlace},
      {kCmdBookmarkAskName, "BookmarkAskName", kView, RunSwitch<kDisplayNamelessBookmarks>, QueryAskBookmarkName},
      {kCmdDisplayModeFirst, "DisplayLinesAutomatic", kView, RunDisplayMode, QueryDisplayMode},
      {kCmdDisplayModeFirst + 1, "DisplayLines0", kView, RunDisplayMode, QueryDisplayMode, kNone, kAllowed, nullptr,
       "the line counts: one id per count, the Display Lines submenu offers 1 to 7 from the text with {0}",
       kCmdDisplayModeFirst + static_cast<int>(kLastDisplayMode)},
      {kCmdDisplayFormatFirst, "DisplayFormatNothing", kView, RunDisplayFormat, QueryDisplayFormat},
      {kCmdDisplayFormatFirst + 1, "DisplayFormat0", kView, RunDisplayFormat, QueryDisplayFormat, kNone, kAllowed, nullptr,
       "the display formats: one id per property number; the Display Format menu lists the properties an "
       "individual shows, the rest of the range is never one",
       kCmdDisplayFormatLast},
  };
  static const char* const goNames[] = {"BookmarkGoTo1", "BookmarkGoTo2", "BookmarkGoTo3", "BookmarkGoTo4", "BookmarkGoTo5",
                                        "BookmarkGoTo6", "BookmarkGoTo7", "BookmarkGoTo8", "BookmarkGoTo9"};
  static const char* const setNames[] = {"BookmarkSet1", "BookmarkSet2", "BookmarkSet3", "BookmarkSet4", "BookmarkSet5",
                                         "BookmarkSet6", "BookmarkSet7", "BookmarkSet8", "BookmarkSet9"};
  static const char* const goKeys[] = {"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5",
                                       "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"};
  for (int i = 0; i < 9; ++i) {
    rows.push_back({kCmdBookmarkGoFirst + i, goNames[i], kView, RunGoToBookmark, QueryGoToBookmark, kNone, kAllowed, goKeys[i]});
    rows.push_back({kCmdBookmarkSetFirst + i, setNames[i], kView, RunSetBookmark, nullptr, kOwn, kRefused});
  }
  return rows;
}

namespace {

const MenuLayout kDisplayDatesLayout{"AppendDisplayMenuItems", {kMenuSeparator, CheckEntry("DisplayDates"),
                                                                CheckEntry("DisplayPictures"), kMenuSeparator,
                                                                CheckEntry("DisplayMedicalPedigree"),
                                                                CheckEntry("DisplaySingleDiagonal"),
                                                                CheckEntry("DisplayDiamondUnknown"),
                                                                CheckEntry("DisplayAdoptedBrackets"),
                                                                CheckEntry("DisplayKinshipDiagram")}};
const MenuLayout kDisplayFormatNothingLayout{"AppendDisplayMenuItems", {CheckEntry("DisplayFormatNothing")}};
const MenuLayout kDisplayLinesAutomaticLayout{"AppendDisplayMenuItems", {CheckEntry("DisplayLinesAutomatic")}};

}  // namespace

void AppendDisplayMenuItems(wxMenu& menu) {
  AppendMenuLayout(menu, kDisplayDatesLayout);
  // The property shown above the individuals, from the individuals' menu.
  auto* format = new wxMenu;
  AppendMenuLayout(*format, kDisplayFormatNothingLayout);
  const CCollection* individuals = CCollectionSet::Static().GetCollection(kTypeIndividual);
  auto nameOf = [individuals](int32_t id) {
    const char* name = individuals ? individuals->GetDisplayName(id) : nullptr;
    return name && *name ? wxString::FromUTF8(name) : wxString::Format("%d", id);
  };
  for (const PropertyMenuSection& section : IndividualPropertyMenu()) {
    wxMenu* into = format;
    if (section.title) {
      into = new wxMenu;
      format->AppendSubMenu(into, wxString::FromUTF8(section.title));
    }
    for (int32_t id : section.ids)
      if (id > 0 && static_cast<uint32_t>(id) <= kLastDisplayFormat) into->AppendCheckItem(kCmdDisplayFormatFirst + id, nameOf(id));
  }
  auto* lines = new wxMenu;
  AppendMenuLayout(*lines, kDisplayLinesAutomaticLayout);
  const std::u16string pattern = Utf8ToU16(GetMenuItemText("DisplayLines0"));
  for (int n = 1; n <= 7; ++n) {
    wxString text = n == 1 ? wxString("&1 Line") : wxString::Format("&%d Lines", n);
    if (!pattern.empty()) {
      std::u16string t = pattern;
      const size_t at = t.find(u"{0}");
      if (at != std::u16string::npos) t.replace(at, 3, Utf8ToU16(std::to_string(n)));
      text = wxString::FromUTF8(U16ToUtf8(t).c_str());
    }
    lines->AppendCheckItem(kCmdDisplayModeFirst + n, text);
  }
  format->AppendSeparator();
  AppendNamedSubmenu(*format, lines, "DisplayLinesMenu");
  AppendNamedSubmenu(menu, format, "DisplayFormatMenu");
}

namespace {

const MenuLayout kBookmarkKeysLayout{"AppendEditMenuItems", {{"BookmarkGoTo1"}, {"BookmarkGoTo2"}, {"BookmarkGoTo3"},
                                                             {"BookmarkGoTo4"}, {"BookmarkGoTo5"}, {"BookmarkGoTo6"},
                                                             {"BookmarkGoTo7"}, {"BookmarkGoTo8"}, {"BookmarkGoTo9"},
                                                             kMenuSeparator, {"BookmarkSet1"}, {"BookmarkSet2"},
                                                             {"BookmarkSet3"}, {"BookmarkSet4"}, {"BookmarkSet5"},
                                                             {"BookmarkSet6"}, {"BookmarkSet7"}, {"BookmarkSet8"},
                                                             {"BookmarkSet9"}}};
const MenuLayout kBookmarkPreviousPlaceLayout{"AppendEditMenuItems", {{"BookmarkPreviousPlace"}, kMenuSeparator}};
const MenuLayout kBookmarkAskNameLayout{"AppendEditMenuItems", {kMenuSeparator, CheckEntry("BookmarkAskName")}};
const MenuLayout kZarqMapRenameLayout{"AppendEditMenuItems", {{"ZarqMapRename"}, kMenuSeparator, {"Properties"}}};

}  // namespace

void AppendEditMenuItems(wxMenu& menu) {
  menu.AppendSeparator();
  auto* bookmarks = new wxMenu;
  AppendMenuLayout(*bookmarks, kBookmarkPreviousPlaceLayout);
  AppendMenuLayout(*bookmarks, kBookmarkKeysLayout);
  AppendMenuLayout(*bookmarks, kBookmarkAskNameLayout);
  AppendNamedSubmenu(menu, bookmarks, "BookmarksMenu");
  AppendMenuLayout(menu, kZarqMapRenameLayout);
}
