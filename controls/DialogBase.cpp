/*
 * Puts the program's numbered dialog templates and controls on top of wxWidgets: a helper that
 * reaches controls by id, a dialog, and a property sheet whose pages are built when first shown.
 * Constructing a dialog or sheet only records it in the open-window list; MakeWindow creates the
 * wx window later, and OnInitDialog then fills it before it is shown. Button ids are turned into
 * wx ids on the way into the modal loop and back on the way out. Translated texts are remembered
 * as the controls report them, so a language change replaces those and leaves alone what a window
 * wrote itself. Rich text, links, colours and record pages come from one shared table of hooks,
 * each tested before it is called.
 */
#include "controls/DialogBase.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/ctrlsub.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <strings.h>

#include "controls/DialogHooks.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "document/base/RuntimeObject.h"
#include "foundation/services/DialogHelpers.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/services/WindowTexts.h"
#include "foundation/text/Format.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"
#include "localisation/Translation.h"

// ---------------------------------------------------------------------------
// Layout direction and the open-window list

namespace {

// Read when windows are made or initialised. Changing it does not touch windows that already
// exist; ApplyRtlLayout has to be run on them.
bool g_rightToLeft = false;
// Head of the chain of living sheets, linked through m_nextSheet from newest to oldest. The chain
// does not own the sheets.
CPropertySheetBase* g_newestSheet = nullptr;

// A static inside the function is made on first use, so a window constructed during program start
// finds the list ready.
PtrArray& OpenWindows() {
  static PtrArray list;
  return list;
}

// An exception that ends a modal run is not shown to the user twice: the
// dialog simply ends, and the Message Log keeps what happened.
void LogModalFailure(const char* what) {
  // A null text comes from the catch (...) handlers, which have no message to pass on.
  MessageLogPrintf(5, "A dialog ended because of an error: #U\r\n", what ? what : "unknown error");
}

}  // namespace

// The whole code must match, in either case: "he" and "HE" are accepted, "he-IL" is not. Null
// gives false.
bool IsRightToLeftLanguageCode(const char* code) {
  return code && (strcasecmp(code, "HE") == 0 || strcasecmp(code, "AR") == 0 || strcasecmp(code, "FA") == 0);
}

void SetRightToLeftLayout(bool rightToLeft) { g_rightToLeft = rightToLeft; }
bool IsRightToLeftLayout() { return g_rightToLeft; }

// Works down the tree of children, so it has to run again after controls are added. Child windows
// that are top-level, such as a dialog owned by this one, are left out because they set their own
// direction. The direction is set only where it differs.
void ApplyRtlLayout(wxWindow& window) {
  const wxLayoutDirection direction = g_rightToLeft ? wxLayout_RightToLeft : wxLayout_LeftToRight;
  if (window.GetLayoutDirection() != direction) window.SetLayoutDirection(direction);
  for (wxWindow* child : window.GetChildren())
    if (child && !child->IsTopLevel()) ApplyRtlLayout(*child);
}

const PtrArray& GetOpenWindowList() { return OpenWindows(); }

// Only these five ids have a wx twin. Every other value passes through unchanged, so a dialog may
// end with a result of its own and DoModal hands the same number back.
int ToWxId(int id) {
  switch (id) {
    case IDOK: return wxID_OK;
    case IDCANCEL: return wxID_CANCEL;
    case IDYES: return wxID_YES;
    case IDNO: return wxID_NO;
    case IDHELP: return wxID_HELP;
    default: return id;
  }
}

// Inverse of ToWxId for the five standard buttons. The DoModal methods use it, so callers compare
// the result with IDOK or IDCANCEL and not with the wx constants.
int FromWxId(int id) {
  switch (id) {
    case wxID_OK: return IDOK;
    case wxID_CANCEL: return IDCANCEL;
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_HELP: return IDHELP;
    default: return id;
  }
}

// ---------------------------------------------------------------------------
// Control helpers

HWND CDialogItems::Handle() const { return ToHandle(&m_window); }

wxWindow* CDialogItems::GetItem(int32_t id) const { return ToWindow(DlgItem(Handle(), id)); }

// The control is returned even when no hook is installed; it then simply stays as it was made. The
// false passed on is the difference from the variant with tabs.
wxWindow* CDialogItems::GetRichTextItem(int32_t id) const {
  wxWindow* item = GetItem(id);
  if (item && GetDialogHooks().setRichText) GetDialogHooks().setRichText(*item, false);
  return item;
}

wxWindow* CDialogItems::GetRichTextItemWithTabs(int32_t id) const {
  wxWindow* item = GetItem(id);
  if (item && GetDialogHooks().setRichText) GetDialogHooks().setRichText(*item, true);
  return item;
}

// The log control has one fixed id in every dialog that has one. It is enabled and shown here, so
// a template may start with it hidden; a dialog without it gives null.
wxWindow* CDialogItems::ShowLogItem() const {
  wxWindow* item = GetRichTextItem(kLogControlId);
  if (item) EnableAndShowWindow(ToHandle(item));
  return item;
}

wxWindow* CDialogItems::ShowLogItemCleared() const {
  wxWindow* item = ShowLogItem();
  if (item) SetWindowTextWide(ToHandle(item), u"");
  return item;
}

int32_t CDialogItems::IsItemChecked(int32_t id) const { return IsDlgCheckboxActive(Handle(), id); }

bool CDialogItems::SetItemTextPacked(int32_t id, const char* packed) const {
  return SetDlgItemTextPacked(Handle(), id, packed);
}
bool CDialogItems::SetItemTextWide(int32_t id, const char16_t* text) const {
  return SetDlgItemTextWide(Handle(), id, text);
}
bool CDialogItems::SetItemTextUtf8(int32_t id, const char* utf8) const {
  return SetDlgItemTextUtf8(Handle(), id, utf8);
}
bool CDialogItems::SetItemTextFormatV(int32_t id, const char* format, FormatArgs args) const {
  return SetDlgItemTextFormatV(Handle(), id, format, args);
}

// The first call saves the control's own text in the buffer, and later calls build on that and not
// on what is shown. With "Name" saved, suffix "12" gives "Name (12)" and a following "13" gives
// "Name (13)", not "Name (12) (13)". An empty or null suffix brings the plain text back. The
// caller must keep one buffer per control for as long as it changes the suffix.
bool CDialogItems::SetItemTextWithSuffix(int32_t id, TextBuffer& own, const char16_t* suffix) const {
  HWND item = DlgItem(Handle(), id);
  if (!item) return false;
  if (own.IsEmpty()) GetDlgItemTextToBuffer(Handle(), id, own);
  std::u16string text = GetWide(own);
  if (suffix && *suffix) text += u" (" + std::u16string(suffix) + u")";
  return SetWindowTextWide(item, text.c_str());
}

bool CDialogItems::SetItemInt(int32_t id, int32_t value) const { return SetDlgItemNumber(Handle(), id, value); }

// Shows value / scale with six significant digits: 12345 with scale 1000 gives "12.345", while
// 1234567 with scale 1000 is rounded to "1234.57". A scale of 0 counts as 1, which avoids the
// division by zero.
bool CDialogItems::SetItemScaled(int32_t id, int32_t value, int32_t scale) const {
  if (scale == 0) scale = 1;
  // "%.*g" with 6 digits, always with a decimal point whatever the locale
  // (the reader expects one).
  char text[64];
  // to_chars writes no terminator, so one byte is held back for the zero stored through end.ptr.
  const auto end = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value) / scale,
                                 std::chars_format::general, 6);
  *end.ptr = 0;
  return SetItemTextUtf8(id, text);
}

// Reads the text as a number and multiplies it by scale: "1.5" with scale 100 gives 150. On an
// empty field, a text that is no number or a value out of range it returns false and leaves out
// untouched.
bool CDialogItems::GetItemScaled(int32_t id, int32_t& out, int32_t scale) const {
  char16_t wide[61] = {};
  if (GetItemTextWide(id, wide, 61) <= 0) return false;
  const std::string text = U16ToUtf8(wide);
  NumberParse parse;
  if (!ParseNumber(parse, text.c_str(), kParseDouble)) return false;
  const double product = parse.real * scale;
  // Truncation of a value outside the 32-bit range is undefined: such a
  // number is refused like any other that is not one.
  if (!std::isfinite(product) || product >= 2147483648.0 || product <= -2147483649.0) return false;
  // The cast cuts towards zero, which is why the bounds above lie just outside the 32-bit range:
  // 2147483647.9 still becomes 2147483647, and -2147483648.5 becomes -2147483648.
  out = static_cast<int32_t>(product);
  return true;
}

int32_t CDialogItems::GetItemTextWide(int32_t id, char16_t* out, int32_t units) const {
  return GetDlgItemTextWide(Handle(), id, out, units, 0);
}
int32_t CDialogItems::GetItemTextWideTrimmed(int32_t id, char16_t* out, int32_t units) const {
  return GetDlgItemTextWide(Handle(), id, out, units, 1);
}
// A control that does not exist counts as unchanged.
bool CDialogItems::ItemTextChanged(int32_t id, char16_t* buffer, int32_t units) const {
  HWND item = DlgItem(Handle(), id);
  return item && WindowTextChanged(item, buffer, units, 1);
}
// The buffer is terminated before the control is looked up, so the caller has an empty string to
// read when there is no such control.
int32_t CDialogItems::GetItemTextUtf8(int32_t id, char* out, int32_t bytes) const {
  if (!out || bytes <= 0) return 0;
  out[0] = 0;
  HWND item = DlgItem(Handle(), id);
  return item ? GetWindowTextUtf8(item, out, bytes) : 0;
}
const char16_t* CDialogItems::GetItemTextToBuffer(int32_t id, TextBuffer& buffer) const {
  return GetDlgItemTextToBuffer(Handle(), id, buffer, 0);
}
const char16_t* CDialogItems::GetItemTextToBufferTrimmed(int32_t id, TextBuffer& buffer) const {
  return GetDlgItemTextToBuffer(Handle(), id, buffer, 1);
}

// Goes through the trimming getter and uses only the sign of its count; the characters read are
// thrown away.
bool CDialogItems::IsItemEmpty(int32_t id) const {
  char16_t text[33] = {};
  return GetItemTextWideTrimmed(id, text, 33) <= 0;
}

void CDialogItems::FocusItem(int32_t id) const { FocusDlgItem(Handle(), id); }
void CDialogItems::EnableItem(int32_t id, bool enable) const { EnableDlgItem(Handle(), id, enable); }
void CDialogItems::EnableItems(const int32_t* ids, bool enable) const { EnableDlgItems(Handle(), ids, enable); }
bool CDialogItems::EnableItemIfText(int32_t a, int32_t b) const { return EnableIfNotEmpty(Handle(), a, b); }
void CDialogItems::HideItem(int32_t id, bool hide) const { HideDlgItem(Handle(), id, hide); }
void CDialogItems::HideItems(const int32_t* ids, bool hide) const { HideDlgItems(Handle(), ids, hide); }

void CDialogItems::FitItemToText(int32_t id) const {
  if (HWND item = DlgItem(Handle(), id)) FitWindowToText(item, 20);
}
void CDialogItems::FitItemToTextTight(int32_t id) const {
  if (HWND item = DlgItem(Handle(), id)) FitWindowToText(item, 0);
}
// Control a is fitted first because its right edge is only known afterwards. With that edge at
// 120, b moves to left 125 and keeps its own top.
void CDialogItems::PlaceItemRightOf(int32_t a, int32_t b) const {
  FitItemToText(a);
  const RECT ra = GetChildRect(a);
  MoveItemLeftTo(b, ra.right + 5);
}

// The rectangle is relative to the parent, the same coordinates MoveItem takes. Without the
// control or a dialog host it is empty, and the methods below then calculate with a width and
// height of 0.
RECT CDialogItems::GetChildRect(int32_t id) const {
  HWND item = DlgItem(Handle(), id);
  IDialogHost* host = GetDialogHost();
  return item && host ? host->GetRectInParent(item) : RECT{};
}

// Moves without resizing: the width and height are read from the current rectangle. The result is
// 0 in every case, so the methods below work out the edge they return from the rectangle they read
// before the move.
int32_t CDialogItems::MoveItem(int32_t id, int32_t left, int32_t top) const {
  HWND item = DlgItem(Handle(), id);
  IDialogHost* host = GetDialogHost();
  if (!item || !host) return 0;
  const RECT r = host->GetRectInParent(item);
  const RECT moved{left, top, left + (r.right - r.left), top + (r.bottom - r.top)};
  host->MoveWindow(item, moved);
  return 0;
}

// Returns the control's new right edge, so that calls can be chained to lay out a row: x = 10 and
// a width of 80 give 90 as the starting point for the next control.
int32_t CDialogItems::MoveItemLeftTo(int32_t id, int32_t x) const {
  const RECT r = GetChildRect(id);
  MoveItem(id, x, r.top);
  return x + (r.right - r.left);
}
// The mirror image: x is where the right edge goes, and the new left edge is returned. For x = 200
// and a width of 80 the control starts at 120.
int32_t CDialogItems::MoveItemRightTo(int32_t id, int32_t x) const {
  const RECT r = GetChildRect(id);
  const int32_t left = x - (r.right - r.left);
  MoveItem(id, left, r.top);
  return left;
}
int32_t CDialogItems::MoveItemTo(int32_t id, int32_t x, int32_t y) const {
  const RECT r = GetChildRect(id);
  MoveItem(id, x, y);
  return x + (r.right - r.left);
}
int32_t CDialogItems::MoveItemRightTopTo(int32_t id, int32_t x, int32_t y) const {
  const RECT r = GetChildRect(id);
  const int32_t left = x - (r.right - r.left);
  MoveItem(id, left, y);
  return left;
}
// Here y is the bottom edge. A control 20 high placed at y = 100 gets top 80, which is stored in
// *top if the caller passed a pointer; the result is the right edge.
int32_t CDialogItems::MoveItemBottomLeftTo(int32_t id, int32_t x, int32_t y, int32_t* top) const {
  const RECT r = GetChildRect(id);
  const int32_t newTop = y - (r.bottom - r.top);
  MoveItem(id, x, newTop);
  if (top) *top = newTop;
  return x + (r.right - r.left);
}
int32_t CDialogItems::MoveItemBottomRightTo(int32_t id, int32_t x, int32_t y) const {
  const RECT r = GetChildRect(id);
  const int32_t left = x - (r.right - r.left);
  MoveItem(id, left, y - (r.bottom - r.top));
  return left;
}

// The two wx spin classes have no common base with SetRange, so each is tried in turn. Any other
// control, or none, is ignored.
void CDialogItems::SetSpinRange(int32_t id, int32_t low, int32_t high) const {
  wxWindow* item = GetItem(id);
  if (auto* spin = dynamic_cast<wxSpinCtrl*>(item)) spin->SetRange(low, high);
  else if (auto* button = dynamic_cast<wxSpinButton*>(item)) button->SetRange(low, high);
}

// wxItemContainer is the shared base of lists, choices and combo boxes, so one cast serves them
// all. The check for untyped data comes before GetClientData because wx asserts when an item
// container has no data of that kind. Null can mean no such control, no selection or no data.
void* CDialogItems::GetComboSelectedData(int32_t id) const {
  wxWindow* item = GetItem(id);
  auto* items = dynamic_cast<wxItemContainer*>(item);
  if (!items) return nullptr;
  const int selection = items->GetSelection();
  if (selection == wxNOT_FOUND || !items->HasClientUntypedData()) return nullptr;
  return items->GetClientData(static_cast<unsigned int>(selection));
}

void CDialogItems::SetUrlItem(int32_t id, const char16_t* text, const char16_t* target) const {
  wxWindow* item = GetItem(id);
  if (item && GetDialogHooks().setUrl) GetDialogHooks().setUrl(*item, text, target);
}
void CDialogItems::SetUrlItemTarget(int32_t id, const char16_t* target) const { SetUrlItem(id, nullptr, target); }

// A template without a "btnClose" text leaves the button as it is.
void CDialogItems::SetCancelCloseText() const {
  if (const char* text = LookUpDialogText(m_templateId, "btnClose")) SetItemTextUtf8(IDCANCEL, text);
}
void CDialogItems::MakeCancelClose() const {
  SetCancelCloseText();
  FocusItem(IDCANCEL);
}

const char* CDialogItems::GetText(const char* key) const { return LookUpDialogText(m_templateId, key); }

// The window may also be a page's panel, in which case the first cast gives null and nothing
// happens. The application's top window is skipped too, since it is the one the icons are taken
// from.
void CDialogItems::SetAppIcon() const {
  auto* top = dynamic_cast<wxTopLevelWindow*>(&m_window);
  if (top && wxTheApp && wxTheApp->GetTopWindow() && wxTheApp->GetTopWindow() != top) {
    if (auto* main = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow())) top->SetIcons(main->GetIcons());
  }
}

// An id of 0 means that there is no linked control in that place; the hook receives null for it.
void CDialogItems::LinkColorItems(int32_t colour, int32_t a, int32_t b, int32_t c) const {
  wxWindow* control = GetItem(colour);
  if (control && GetDialogHooks().linkColor)
    GetDialogHooks().linkColor(*control, a ? GetItem(a) : nullptr, b ? GetItem(b) : nullptr,
                               c ? GetItem(c) : nullptr);
}
void CDialogItems::SetColorItemValue(int32_t id, uint32_t colour) const {
  wxWindow* control = GetItem(id);
  if (control && GetDialogHooks().setColor) GetDialogHooks().setColor(*control, colour);
}

namespace {

// The remembered text of a control, or null.
std::u16string* RememberedText(std::vector<std::pair<int32_t, std::u16string>>& texts, int32_t id) {
  // The pointer leads into the vector, so it must not be used after an element has been added.
  for (auto& [control, text] : texts)
    if (control == id) return &text;
  return nullptr;
}

}  // namespace

// Call it right after translating. The texts are read back from the controls and not taken from
// the dictionary, so the later comparison is between two values the control itself reported. The
// binding list ends at the entry with a null key.
void CDialogItems::RememberTranslatedTexts() {
  m_remembered = true;
  m_translatedTexts.clear();
  const DialogTableRow* row = FindDialogRow(m_templateId);
  for (const DialogBinding* b = row ? row->bindings : nullptr; b && b->key; ++b) {
    // Entries with this bit are passed over here and in RetranslateItems alike, so both walk the
    // same set of controls.
    if (b->id & kBindingMessageBit) continue;
    if (HWND item = DlgItem(Handle(), static_cast<int32_t>(b->id)))
      m_translatedTexts.emplace_back(static_cast<int32_t>(b->id), GetWholeWindowText(item));
  }
}

// Puts the current language's text into each bound control that still shows what it was given. If
// "Name" was remembered and the control now shows "Name (3)", it is left alone. Returns how many
// controls were set, which the callers use to decide whether a new layout is needed.
int CDialogItems::RetranslateItems() {
  const DialogTableRow* row = FindDialogRow(m_templateId);
  if (!row) return 0;
  int changed = 0;
  for (const DialogBinding* b = row->bindings; b && b->key; ++b) {
    if (b->id & kBindingMessageBit) continue;
    const auto id = static_cast<int32_t>(b->id);
    HWND item = DlgItem(Handle(), id);
    if (!item) continue;
    const std::u16string shown = GetWholeWindowText(item);
    std::u16string* given = RememberedText(m_translatedTexts, id);
    // The window wrote a text of its own over the translation: its text.
    if (m_remembered && given && *given != shown) continue;
    const char* text = LookUpDialogText(row->resourceId, b->key);
    if (!text) continue;
    // Setting a label makes the toolkit measure and lay it out again: only
    // texts that differ are set.
    if (Utf8ToU16(text) != shown) {
      if (!TranslateItemText(item, row->resourceId, b->key)) continue;
      ++changed;
    }
    // Read back even when nothing had to be set, so the record always holds what the control shows
    // now and the next language change compares against it. A control without a record gets one
    // here.
    std::u16string now = GetWholeWindowText(item);
    if (given) *given = std::move(now);
    else m_translatedTexts.emplace_back(id, std::move(now));
  }
  return changed;
}

// ---------------------------------------------------------------------------
// CDialogBase

wxDEFINE_EVENT(EVT_ZQ_DEFERRED_INIT, wxCommandEvent);

CDialogBase::CDialogBase(uint32_t templateId, wxWindow* parent)
    : wxDialog(), CDialogItems(*this, templateId), m_owner(parent) {
  // The cast fixes which base address goes into the list. The class has more than one base, so
  // adding and removing must use the same pointer type to find the same entry. The dialog is
  // listed from here on, although its window does not exist yet.
  OpenWindows().Add(static_cast<wxWindow*>(this));
}

CDialogBase::~CDialogBase() { OpenWindows().Remove(static_cast<wxWindow*>(this)); }

// Creates the window and its controls once; later calls return at the top. If Create fails, m_made
// stays false and nothing has been bound. What has to be fresh for each run is therefore reset by
// DoModal and CreateModeless, not here.
bool CDialogBase::MakeWindow() {
  if (m_made) return true;
  if (!wxDialog::Create(m_owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  m_made = true;
  SetLayoutDirection(IsRightToLeftLayout() ? wxLayout_RightToLeft : wxLayout_LeftToRight);
  Bind(EVT_ZQ_DEFERRED_INIT, &CDialogBase::OnDeferredEvent, this);
  Bind(wxEVT_PAINT, &CDialogBase::OnPaint, this);
  // SetOwner has to come before the Bind below: it gives the timer its id, and GetId is read there
  // to filter the events.
  m_deferredTimer.SetOwner(this);
  // The timer is the fallback for a missing paint event. It queues the work only if a request is
  // still open and the dialog is still on screen.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (m_deferredPosted && IsShown()) QueueDeferredInit();
  }, m_deferredTimer.GetId());
  Bind(wxEVT_BUTTON, &CDialogBase::OnButton, this);
  CreateControls();
  ApplyRtlLayout(*this);
  return true;
}

// May be called again on the same object, which then reuses its window. Returns the program's
// button id, or -1 if the window could not be made or an exception ended the run.
int CDialogBase::DoModal() {
  try {
    {
      // The inner block ends the busy cursor before the modal loop starts; otherwise the user
      // would work in the dialog under an hourglass.
      wxBusyCursor wait;
      if (!MakeWindow()) return -1;
      // Needed although MakeWindow does it too: a window kept from an earlier run may have been
      // laid out for the other direction.
      ApplyRtlLayout(*this);
      // Both flags are cleared before OnInitDialog, because that is where a dialog may ask for
      // deferred work. Cleared afterwards, the request would be lost.
      m_deferredPosted = false;
      m_painted = false;
      OnInitDialog();
      if (GetSizer()) GetSizer()->SetSizeHints(this);
    }
    return FromWxId(ShowModal());
  } catch (const std::exception& e) {
    LogModalFailure(e.what());
  } catch (...) {
    LogModalFailure(nullptr);
  }
  // Reached only after an exception. A loop still running is ended and the window hidden, so no
  // half-filled dialog stays on the screen.
  if (IsModal()) EndModal(wxID_CANCEL);
  if (m_made) Hide();
  return -1;
}

// Returns as soon as the dialog is shown. Exceptions from the initialisation go to the caller
// here, unlike in DoModal.
bool CDialogBase::CreateModeless() {
  {
    wxBusyCursor wait;
    // Must be settled before MakeWindow, which passes the owner to Create as the parent.
    if (!m_owner && wxTheApp) m_owner = wxTheApp->GetTopWindow();
    if (!MakeWindow()) return false;
    ApplyRtlLayout(*this);
    m_deferredPosted = false;
    m_painted = false;
    OnInitDialog();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
  }
  Show();
  return true;
}

// A modal dialog ends its loop and DoModal returns the result. A modeless one is only hidden, not
// destroyed, and keeps the result as its return code in wx's numbering.
void CDialogBase::EndDialog(int result) {
  if (IsModal()) EndModal(ToWxId(result));
  else {
    SetReturnCode(ToWxId(result));
    Hide();
  }
}

// The controls must exist by now. Everything a dialog writes into a control or its title after
// this call counts as its own text and survives a language change.
bool CDialogBase::OnInitDialogTranslated() {
  TranslateDialogAndHook(Handle(), GetTemplateId());
  RememberTranslatedTexts();
  m_translatedCaption = GetTitle();
  m_captionTranslated = true;
  return true;
}

// Can be called at any time; a dialog without a window has nothing to change yet. Controls are
// laid out again only if a label really changed, since its new length may need other room.
void CDialogBase::RetranslateTexts() {
  if (!m_made) return;
  const int changed = RetranslateItems();
  // A title the dialog gave itself (a name, a count) stays.
  if (!m_captionTranslated || GetTitle() == m_translatedCaption) {
    SetDialogCaptionById(Handle(), GetTemplateId());
    m_translatedCaption = GetTitle();
  }
  if (changed > 0 && GetSizer()) Layout();
}

// Asks for OnDeferredInit to run once; a second request while one is open does nothing. Three
// paths lead on to QueueDeferredInit: the dialog has painted already, its first paint arrives, or
// the timer runs out.
void CDialogBase::PostDeferredInit() {
  if (!m_made || m_deferredPosted) return;
  m_deferredPosted = true;
  // The work waits until the dialog has shown and painted once, so that the
  // user sees the dialog while it runs; should no paint be reported, it
  // starts after half a second all the same.
  if (m_painted) QueueDeferredInit();
  else m_deferredTimer.StartOnce(500);
}

// Paint and timer can both get here for one request, and m_deferredQueued lets only the first
// through. The event is queued and not sent, so the work starts after the current handler has
// returned. QueueEvent takes ownership of the new event.
void CDialogBase::QueueDeferredInit() {
  m_deferredTimer.Stop();
  if (m_deferredQueued) return;
  m_deferredQueued = true;
  GetEventHandler()->QueueEvent(new wxCommandEvent(EVT_ZQ_DEFERRED_INIT, WM_ZQ_DEFERRED_INIT));
}

// Skip lets the normal painting go on. Only the first paint of a visible dialog matters; the flag
// is cleared again at the start of each run.
void CDialogBase::OnPaint(wxPaintEvent& event) {
  event.Skip();
  if (m_painted || !IsShown()) return;
  m_painted = true;
  if (m_deferredPosted) QueueDeferredInit();
}

// The flags are cleared before the work starts, so OnDeferredInit may itself post another round.
void CDialogBase::OnDeferredEvent(wxCommandEvent&) {
  m_deferredPosted = false;
  m_deferredQueued = false;
  // A dialog closed before the message arrived never runs the work.
  if (!IsShown() || IsBeingDeleted()) return;
  OnDeferredInit();
}

void CDialogBase::OnButton(wxCommandEvent& event) {
  // Buttons with the program's identifiers 1 and 2 end the dialog as wx's
  // OK and Cancel do.
  if (event.GetId() == IDOK || event.GetId() == IDCANCEL) {
    // Only OK checks the fields and collects their values, as wx does for its own OK button. If
    // either step refuses, the dialog stays open; Cancel never asks.
    if (event.GetId() == IDOK && (!Validate() || !TransferDataFromWindow())) return;
    EndDialog(event.GetId());
    return;
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// CPropertyPageBase

CPropertyPageBase::CPropertyPageBase(uint32_t templateId) : wxPanel(), CDialogItems(*this, templateId) {}

CPropertyPageBase::~CPropertyPageBase() = default;

// Creates only the empty panel, as a child of the book; the controls wait for Build. From here on
// wx deletes the page together with its parent, which is why the sheet deletes only pages where
// IsMade is false.
bool CPropertyPageBase::MakeWindow(CPropertySheetBase& sheet, wxBookCtrlBase& book) {
  if (m_made) return true;
  if (!wxPanel::Create(&book, wxID_ANY)) return false;
  m_made = true;
  m_sheet = &sheet;
  return true;
}

// Runs once for each page, when it is about to be shown. The controls get their direction before
// OnInitDialog fills them.
void CPropertyPageBase::Build() {
  if (!m_made || m_built) return;
  // Set first: a page whose loading shows another page is not built twice.
  m_built = true;
  Bind(wxEVT_SIZE, &CPropertyPageBase::OnSize, this);
  CreateControls();
  ApplyRtlLayout(*this);
  OnInitDialog();
}

void CPropertyPageBase::OnSize(wxSizeEvent& event) {
  // GTK's book gives a page a few pixels less than the sheet measured
  // before the tabs took their final look: laid out in less room than they
  // need, boxes of several lines get scroll bars of negative size, which
  // GTK refuses. The sheet grows to fit instead, and the page is laid out
  // in that room; when the sheet cannot grow (the screen is full), as it is.
  const wxSize need = GetBestSize();
  const wxSize have = event.GetSize();
  // Returning without Skip keeps this too small size away from wx's own layout; the grown sheet
  // brings another size event with more room. A size with a zero side is not judged, as the page
  // has not been given its place yet.
  if (m_sheet && have.x > 0 && have.y > 0 && (have.x < need.x || have.y < need.y) && m_sheet->GrowToFit(*this, have))
    return;
  event.Skip();
}

// There is no caption to set here, unlike in a dialog: the tab titles belong to the sheet's
// SetTabTitles.
bool CPropertyPageBase::OnInitDialogTranslated() {
  TranslatePropertyPage(Handle(), GetTemplateId());
  RememberTranslatedTexts();
  return true;
}

void CPropertyPageBase::RetranslateTexts() {
  if (!m_built) return;
  if (RetranslateItems() > 0 && GetSizer()) Layout();
}

// The lambda holds the sheet and the converted id, not the page, so the page is not needed any
// more when the press is carried out.
void CPropertyPageBase::PressSheetButton(int button) {
  if (!m_sheet) return;
  CPropertySheetBase* sheet = m_sheet;
  const int id = ToWxId(button);
  // As a button press would: after the current event.
  sheet->CallAfter([sheet, id] {
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(sheet);
    sheet->ProcessWindowEvent(press);
  });
}

void CPropertyPageBase::ActivateSelf() {
  // A page the sheet does not list gives index -1, which SetActivePage ignores.
  if (m_sheet) m_sheet->SetActivePage(m_sheet->GetPageIndex(this));
}

// ---------------------------------------------------------------------------
// CPropertySheetBase

CPropertySheetBase::CPropertySheetBase(wxWindow* parent, bool viewReadOnly)
    : wxPropertySheetDialog(), m_readOnly(viewReadOnly), m_owner(parent) {
  // The sheet joins the chain when constructed, not when shown, so a second sheet counts as nested
  // as soon as it exists.
  m_nextSheet = g_newestSheet;
  g_newestSheet = this;
  OpenWindows().Add(static_cast<wxWindow*>(this));
}

CPropertySheetBase::~CPropertySheetBase() {
  // Sheets are destroyed newest first; one destroyed out of order is
  // unlinked where it stands, so the chain never keeps a dangling sheet.
  if (g_newestSheet == this) {
    g_newestSheet = m_nextSheet;
  } else {
    for (CPropertySheetBase* s = g_newestSheet; s; s = s->m_nextSheet) {
      if (s->m_nextSheet == this) {
        s->m_nextSheet = m_nextSheet;
        break;
      }
    }
  }
  OpenWindows().Remove(static_cast<wxWindow*>(this));
  // Pages that never became windows are not wx's to delete.
  for (PageEntry& entry : m_pages)
    if (!entry.page->IsMade()) delete entry.page;
  // Pages that were made are still alive at this point: they go with the book, whose children are
  // destroyed by the base classes after this body.
  m_pages.clear();
}

bool CPropertySheetBase::IsNestedSheetOpen() { return g_newestSheet && g_newestSheet->m_nextSheet; }
CPropertySheetBase* CPropertySheetBase::GetNewestSheet() { return g_newestSheet; }

// Works before and after the sheet has its window. Before, the page is only noted and OnInitDialog
// makes it later; after, it gets its tab at once. Null is ignored, so the result of a hook can be
// passed straight in. The title is not marked as explicit, which means SetTabTitles looks it up
// again when the language changes.
void CPropertySheetBase::AddPageTranslated(CPropertyPageBase* page) {
  if (!page) return;
  page->SetReadOnly(m_readOnly);
  std::u16string title;
  if (const char* caption = LookUpDialogCaptionById(page->GetTemplateId())) title = Utf8ToU16(caption);
  m_pages.push_back({page, title, false, false});
  if (m_made && page->MakeWindow(*this, *GetBookCtrl())) AddMadePage(page, ToWxString(title));
}

void CPropertySheetBase::AddPageWithTitle(CPropertyPageBase* page, const char* utf8Title) {
  if (!page) return;
  page->SetReadOnly(m_readOnly);
  std::u16string title = Utf8ToU16(utf8Title ? utf8Title : "");
  // The first flag marks the title as explicit: SetTabTitles writes it as it stands and never
  // replaces it with a dictionary caption.
  m_pages.push_back({page, title, true, false});
  if (m_made && page->MakeWindow(*this, *GetBookCtrl())) AddMadePage(page, ToWxString(title));
}

void CPropertySheetBase::AddMadePage(CPropertyPageBase* page, const wxString& title) {
  wxBookCtrlBase* book = GetBookCtrl();
  book->AddPage(page, title);
  const int shown = book->GetSelection();
  // The book may select a page by itself as it is added, for instance the first one. Only then is
  // it built here; the others wait for OnPageChanged.
  if (shown != wxNOT_FOUND && book->GetPage(static_cast<size_t>(shown)) == page) page->Build();
}

// Builds a page and, the first time the book shows it, fits the sheet around it. Returns null for
// an index out of range or a page without a window. Calling it again is harmless, as Build and the
// fitting each happen once.
CPropertyPageBase* CPropertySheetBase::BuildPage(int index) {
  CPropertyPageBase* page = GetPage(index);
  if (!page || !page->IsMade()) return nullptr;
  page->Build();
  // A page the book does not show has no size yet: it is laid out when
  // the book first shows it and gives it its room (laid out before, its
  // controls would get negative sizes, which GTK refuses).
  PageEntry& entry = m_pages[static_cast<size_t>(index)];
  if (entry.fitted || GetBookCtrl()->GetCurrentPage() != page) return page;
  entry.fitted = true;
  // The sheet was sized for the pages shown before: a bigger page widens
  // it (it never shrinks under the user's eyes), within the screen. Every
  // page of the book gets the same room; the page just switched to may not
  // have been given it yet.
  const wxSize need = page->GetBestSize();
  // IncTo takes the larger value of each dimension. A page at 300 x 200 beside one at 500 x 400
  // counts as 500 x 400; if it needs 520 x 380, the sheet grows by 20 in width and not at all in
  // height.
  wxSize have = page->GetSize();
  for (const PageEntry& other : m_pages)
    if (other.page->IsMade()) have.IncTo(other.page->GetSize());
  if (have.x > 0 && (need.x > have.x || need.y > have.y) && GrowToFit(*page, have))
    return page;  // laid out when the book passes on the new room
  if (page->GetSize().x > 0 && page->GetSize().y > 0) page->Layout();
  return page;
}

// Adds to the sheet what the page lacks. A sheet of 600 x 500 whose page has 500 x 400 and needs
// 520 x 430 aims for 620 x 530; on a screen area 520 high it becomes 620 x 520. True means the
// size changed and a size event will lay the page out; on false the caller must go on with the
// room there is.
bool CPropertySheetBase::GrowToFit(CPropertyPageBase& page, const wxSize& have) {
  if (!IsShown()) return false;
  const wxSize need = page.GetBestSize();
  wxSize size = GetSize();
  const wxSize wanted(size.x + std::max(0, need.x - have.x), size.y + std::max(0, need.y - have.y));
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  // The outer max keeps a sheet that is already wider than the screen from shrinking: 2000 wide on
  // an area of 1920, it stays at 2000.
  if (area.width > 0) size.x = std::max(size.x, std::min(wanted.x, area.width));
  if (area.height > 0) size.y = std::max(size.y, std::min(wanted.y, area.height));
  // Without this answer a page that cannot get its room would have its size event withheld by
  // OnSize and never be laid out.
  if (size == GetSize()) return false;
  SetSize(size);
  return true;
}

void CPropertySheetBase::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  // A book control inside a page sends the same kind of event, which travels up through its
  // parents. Only events of the sheet's own book carry an index into m_pages.
  if (event.GetEventObject() != GetBookCtrl() || event.GetSelection() == wxNOT_FOUND) return;
  BuildPage(event.GetSelection());
}

void CPropertySheetBase::AddPageWithTitlePacked(CPropertyPageBase* page, const char* packedTitle) {
  std::u16string title;
  AppendPackedToWide(title, packedTitle);
  AddPageWithTitle(page, U16ToUtf8(title).c_str());
}

CPropertyPageBase* CPropertySheetBase::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].page : nullptr;
}

int CPropertySheetBase::GetPageIndex(const CPropertyPageBase* page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i].page == page) return static_cast<int>(i);
  return -1;
}

std::u16string CPropertySheetBase::GetPageTitle(int index) const {
  if (index < 0 || index >= GetPageCount()) return {};
  // The tab is asked first, since it holds the title as last translated; the stored title serves
  // while the page has no tab. Both use one index, so m_pages and the book must keep their pages
  // in the same order.
  if (m_made && GetBookCtrl() && static_cast<size_t>(index) < GetBookCtrl()->GetPageCount())
    return FromWxString(GetBookCtrl()->GetPageText(static_cast<size_t>(index)));
  return m_pages[static_cast<size_t>(index)].title;
}

// Adds one page for each group that has tags and returns how many were added. Without the hook
// that counts tags no group is left out, and a group for which the hook makes no page is not
// counted.
int CPropertySheetBase::AddCustomTagPages(void* view, IRuntimeObject& object) {
  const DialogHooks& hooks = GetDialogHooks();
  if (!hooks.customTagGroupCount || !hooks.makeCustomTagPage) return 0;
  int added = 0;
  const int groups = hooks.customTagGroupCount(object);
  for (int g = 0; g < groups; ++g) {
    if (hooks.customTagGroupTagCount && hooks.customTagGroupTagCount(object, g) <= 0) continue;
    if (CPropertyPageBase* page = hooks.makeCustomTagPage(view, object, g)) {
      const char* name = hooks.customTagGroupName ? hooks.customTagGroupName(object, g) : nullptr;
      AddPageWithTitle(page, name ? name : "");
      ++added;
    }
  }
  return added;
}

// Groups without tags get a page here as well. The index counts from the first page added now:
// with three pages before and index 1, page 4 is activated. An index outside the added pages
// leaves the active page alone.
int CPropertySheetBase::AddCustomTagPagesAndActivate(void* view, IRuntimeObject& object, int index) {
  const DialogHooks& hooks = GetDialogHooks();
  if (!hooks.customTagGroupCount || !hooks.makeCustomTagPage) return 0;
  const int first = GetPageCount();
  int added = 0;
  const int groups = hooks.customTagGroupCount(object);
  for (int g = 0; g < groups; ++g) {
    if (CPropertyPageBase* page = hooks.makeCustomTagPage(view, object, g)) {
      const char* name = hooks.customTagGroupName ? hooks.customTagGroupName(object, g) : nullptr;
      AddPageWithTitle(page, name ? name : "");
      ++added;
    }
  }
  if (index >= 0 && index < added) SetActivePage(first + index);
  return added;
}

namespace {
constexpr uint32_t kPicturesPage = 1746;
constexpr uint32_t kSourcesPage = 1776;
constexpr uint32_t kReferencesPage = 1753;
}  // namespace

// The order of the calls is the order of the tabs. A null page from the hook is dropped by
// AddPageTranslated.
void CPropertySheetBase::AddRecordPages(void* view, IRuntimeObject& object) {
  const DialogHooks& hooks = GetDialogHooks();
  if (hooks.makeRecordPage) {
    AddPageTranslated(hooks.makeRecordPage(view, object, kPicturesPage));
    AddPageTranslated(hooks.makeRecordPage(view, object, kSourcesPage));
  }
  AddCustomTagPages(view, object);
}

void CPropertySheetBase::AddRecordPagesWithReferences(void* view, IRuntimeObject& object) {
  AddRecordPages(view, object);
  if (GetDialogHooks().makeRecordPage) AddPageTranslated(GetDialogHooks().makeRecordPage(view, object, kReferencesPage));
}

void CPropertySheetBase::AddSourcePagesWithReferences(void* view, IRuntimeObject& object) {
  const DialogHooks& hooks = GetDialogHooks();
  if (hooks.makeRecordPage) AddPageTranslated(hooks.makeRecordPage(view, object, kSourcesPage));
  AddCustomTagPages(view, object);
  if (hooks.makeRecordPage) AddPageTranslated(hooks.makeRecordPage(view, object, kReferencesPage));
}

// A plain text cannot be made again in another language, so the source is dropped. The methods
// below that can repeat their title therefore set m_titleSource after this call, never before.
// Without a window the text is kept until MakeWindow uses it.
void CPropertySheetBase::SetTitleWide(const char16_t* text) {
  m_titleSource = nullptr;
  m_titleText = text ? text : u"";
  if (m_made) SetTitle(ToWxString(m_titleText));
}

void CPropertySheetBase::SetTitleUtf8(const char* text) { SetTitleWide(Utf8ToU16(text ? text : "").c_str()); }

void CPropertySheetBase::SetTitleFromCommand(uint32_t command) {
  SetTitleWide(GetCommandLabel(command));
  m_titleSource = [this, command] { SetTitleFromCommand(command); };
}

// The name goes into the message as its single argument. An empty or null name is replaced by the
// fallback, and a null fallback by an empty text.
void CPropertySheetBase::SetTitleFromMessage(uint32_t id, uint32_t options, const char* name, const char* fallback) {
  const bool empty = !name || !*name;
  const char* argument = empty ? fallback : name;
  const FormatArg list[] = {FormatArg(argument ? argument : ""), FormatArg(nullptr)};
  // Whatever argument count the caller left in the options is cleared and set to 1, to match the
  // one argument in the list.
  SetTitleWide(FormatMessageV(m_title, (options & ~MSGF_COUNT_MASK) + 1, id, FormatArgs(list, 1)));
  // The lambda owns copies of both strings, because it runs at a later language change when the
  // caller's pointers may no longer be valid.
  m_titleSource = [this, id, options, n = std::string(name ? name : ""), f = std::string(fallback ? fallback : "")] {
    SetTitleFromMessage(id, options, n.c_str(), f.c_str());
  };
}

// Same steps as above for UTF-16 names, with copies kept in the same way.
void CPropertySheetBase::SetTitleFromMessage(uint32_t id, uint32_t options, const char16_t* name,
                                             const char16_t* fallback) {
  const bool empty = !name || !*name;
  const char16_t* argument = empty ? fallback : name;
  const FormatArg list[] = {FormatArg(argument ? argument : u""), FormatArg(nullptr)};
  SetTitleWide(FormatMessageV(m_title, (options & ~MSGF_COUNT_MASK) + 1, id, FormatArgs(list, 1)));
  m_titleSource = [this, id, options, n = std::u16string(name ? name : u""),
                   f = std::u16string(fallback ? fallback : u"")] {
    SetTitleFromMessage(id, options, n.c_str(), f.c_str());
  };
}

void CPropertySheetBase::SetTitleForObject(const CDocObject& object) {
  SetTitleFromMessage(15, 64, object.GetKindDisplayName(), "");
}
void CPropertySheetBase::SetTitleForNewObject(const CDocObject& object) {
  SetTitleFromMessage(16, 64, object.GetKindDisplayName(), "");
}
void CPropertySheetBase::SetTitleForDocument(const char* packedName, const char* packedFallback) {
  SetTitleFromMessage(15, 128, packedName, packedFallback);
}
void CPropertySheetBase::SetTitleForName(const char16_t* name) { SetTitleFromMessage(15, 16, name, u""); }

const char16_t* CPropertySheetBase::GetTitleWide() const { return m_titleText.c_str(); }

// The first page with this template wins; if there is none, the active page stays.
void CPropertySheetBase::SetActivePageByTemplate(uint32_t templateId) {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].page->GetTemplateId() == templateId) {
      SetActivePage(static_cast<int>(i));
      return;
    }
  }
}

// Before the window exists this only notes the page, and OnInitDialog and DoModal use the note
// later. An index out of range changes nothing.
void CPropertySheetBase::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  m_initialPage = index;
  if (m_made && static_cast<size_t>(index) < GetBookCtrl()->GetPageCount()) {
    GetBookCtrl()->SetSelection(static_cast<size_t>(index));
    // Selecting the page that is already current need not send a change event, so it is built here
    // too. The check covers a change the book refused.
    if (GetBookCtrl()->GetSelection() == index) BuildPage(index);
  }
}

int CPropertySheetBase::GetActivePageIndex() const {
  return m_made ? GetBookCtrl()->GetSelection() : m_initialPage;
}

void CPropertySheetBase::DeletePages() {
  if (m_made) GetBookCtrl()->DeleteAllPages();
  for (PageEntry& entry : m_pages)
    if (!entry.page->IsMade()) delete entry.page;
  m_pages.clear();
}

// Makes the frame, the buttons and the handlers; the tabs follow in OnInitDialog. OnOk is bound to
// the OK button alone and sees the press before wx does, so wx closes the sheet only if OnOk skips
// the event.
bool CPropertySheetBase::MakeWindow() {
  if (m_made) return true;
  if (!wxPropertySheetDialog::Create(m_owner, wxID_ANY, ToWxString(m_titleText), wxDefaultPosition,
                                     wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
    return false;
  m_made = true;
  CreateButtons(wxOK | wxCANCEL);
  Bind(wxEVT_BUTTON, &CPropertySheetBase::OnOk, this, wxID_OK);
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CPropertySheetBase::OnPageChanged, this);
  return true;
}

void CPropertySheetBase::SetTabTitles() {
  if (!m_made) return;
  wxBookCtrlBase* book = GetBookCtrl();
  auto set = [book](size_t i, const wxString& text) {
    if (book->GetPageText(i) != text) book->SetPageText(i, text);
  };
  // The first pass handles dictionary captions, with the stored title as the substitute when there
  // is none. Counting down with i-- > 0 ends properly at index 0 although i is unsigned. A page
  // without a tab yet is passed over.
  for (size_t i = m_pages.size(); i-- > 0;) {
    if (i >= book->GetPageCount() || m_pages[i].explicitTitle) continue;
    if (const char* caption = LookUpDialogCaptionById(m_pages[i].page->GetTemplateId()))
      set(i, wxString::FromUTF8(caption));
    else if (!m_pages[i].title.empty())
      set(i, ToWxString(m_pages[i].title));
  }
  for (size_t i = 0; i < m_pages.size() && i < book->GetPageCount(); ++i)
    if (m_pages[i].explicitTitle) set(i, ToWxString(m_pages[i].title));
}

void CPropertySheetBase::RetranslateTexts() {
  if (!m_made) return;
  TranslateSheetButtons(ToHandle(this));
  // SetTitleWide clears m_titleSource, so calling the member directly would destroy the function
  // while it runs; a copy is called instead.
  if (m_titleSource) {
    // Kept: setting the title again installs the same source.
    const std::function<void()> source = m_titleSource;
    source();
  }
  SetTabTitles();
  // Only built pages have controls to translate.
  for (size_t i = m_pages.size(); i-- > 0;)
    if (m_pages[i].page->IsBuilt()) m_pages[i].page->RetranslateTexts();
}

bool CPropertySheetBase::OnInitDialog() {
  // 1. The layout direction of the sheet and its tabs (stacked tabs are not
  // used: the tabs stay on one line).
  SetLayoutDirection(IsRightToLeftLayout() ? wxLayout_RightToLeft : wxLayout_LeftToRight);
  ApplyRtlLayout(*GetBookCtrl());
  // 2. A read-only sheet cannot be confirmed; Cancel still closes it.
  if (m_readOnly)
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Disable();
  // 3. The sheet's own buttons.
  TranslateSheetButtons(ToHandle(this));
  // 4. The pages: a tab each, but only the page shown first is built now;
  // the others are built when first shown. Building every page (each with
  // its lists filled from the document) made a large document's sheet open
  // seconds late. Built with the book frozen: built live, the controls'
  // size and layout work as each arrives. The book thaws before the sheet
  // is shown.
  wxWindowUpdateLocker frozen(GetBookCtrl());
  // The page must be a child of the book before it can be added to it. The tab starts without a
  // title, which SetTabTitles supplies below. Pages made on an earlier run are skipped, so showing
  // the sheet again adds no tab twice.
  for (PageEntry& entry : m_pages)
    if (!entry.page->IsMade() && entry.page->MakeWindow(*this, *GetBookCtrl()))
      GetBookCtrl()->AddPage(entry.page, wxString());
  if (!m_pages.empty()) {
    // A noted page that is out of range falls back to the first one.
    const int first = m_initialPage > 0 && m_initialPage < GetPageCount() ? m_initialPage : 0;
    if (CPropertyPageBase* page = GetPage(first); page && page->IsMade()) page->Build();
  }
  // 5. Their titles: the dictionary caption of each page's template, then
  // the explicit titles.
  SetTabTitles();
  ApplyRtlLayout(*this);
  // 6. The caption button of the translation editor.
  if (GetDialogHooks().addCaptionButton) GetDialogHooks().addCaptionButton(*this);
  return true;
}

// The order matters: the tabs must exist before LayoutDialog measures the sheet, and the starting
// page is selected only after that. The selection reaches BuildPage through the change event, but
// GrowToFit does nothing while the sheet is hidden. Returns the program's button id, or -1 as
// CDialogBase::DoModal does.
int CPropertySheetBase::DoModal() {
  try {
    {
      wxBusyCursor wait;
      if (!MakeWindow()) return -1;
      OnInitDialog();
      SetTitle(ToWxString(m_titleText));
      LayoutDialog();
      if (m_initialPage > 0 && static_cast<size_t>(m_initialPage) < GetBookCtrl()->GetPageCount())
        GetBookCtrl()->SetSelection(static_cast<size_t>(m_initialPage));
      // The page shown first is laid out in the room it needs before GTK
      // gives it any: its controls never meet GTK at the sizes they were
      // made with (a grid's scroll bars in a window of a few pixels).
      if (CPropertyPageBase* first = GetPage(GetActivePageIndex()); first && first->IsBuilt()) {
        wxSize size = first->GetSize();
        size.IncTo(first->GetBestSize());
        first->SetSize(size);
        first->Layout();
      }
    }
    return FromWxId(ShowModal());
  } catch (const std::exception& e) {
    LogModalFailure(e.what());
  } catch (...) {
    LogModalFailure(nullptr);
  }
  if (IsModal()) EndModal(wxID_CANCEL);
  if (m_made) Hide();
  return -1;
}

// A sheet that is not modal is just hidden; the result is not kept.
void CPropertySheetBase::EndDialog(int result) {
  if (IsModal()) EndModal(ToWxId(result));
  else Hide();
}

// Asks the built pages in order to apply their values and stops at the first that refuses,
// bringing it to the front. Pages before it have been applied by then and are asked again at the
// next OK, so OnApply must stand being called more than once. Only when all agree does Skip let wx
// close the sheet.
void CPropertySheetBase::OnOk(wxCommandEvent& event) {
  if (m_readOnly) return;
  for (PageEntry& entry : m_pages) {
    // A page never shown has nothing to apply.
    if (entry.page->IsBuilt() && !entry.page->OnApply()) {
      SetActivePage(GetPageIndex(entry.page));
      return;
    }
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// Hooks

namespace {
DialogHooks& Hooks() {
  static DialogHooks hooks;
  return hooks;
}
}  // namespace

// Replaces the whole table, so hooks left null in the new one are gone. The old table is returned
// as a copy, which lets a caller put it back afterwards.
DialogHooks SetDialogHooks(const DialogHooks& hooks) {
  DialogHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

// The reference leads to the live table: a later SetDialogHooks changes what it shows.
const DialogHooks& GetDialogHooks() { return Hooks(); }
