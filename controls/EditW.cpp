/*
 * Builds the program's text field on wx's text control, adding a single-line markup, a length
 * limit, an extensible context menu, notices to the parent and a live view of a log. Text set by
 * the program is encoded or has its line ends normalised on the way in, and reads undo this.
 * Notices pass through Notify, which brings a handler's answer back to the caller. A followed log
 * reaches the control through a link shared with the log's observer, and UpdateFromLog applies the
 * difference on the main thread. While the control edits its own text, m_appending holds off the
 * length check.
 */
#include "controls/EditW.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>

#include "controls/DialogHooks.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "foundation/services/MessageLog.h"

wxDEFINE_EVENT(EVT_EDITW_CONTEXT_MENU, wxCommandEvent);
wxDEFINE_EVENT(EVT_EDITW_COMMAND, wxCommandEvent);
wxDEFINE_EVENT(EVT_EDITW_WHEEL, wxCommandEvent);
wxDEFINE_EVENT(EVT_EDITW_PASTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_EDITW_FOCUS, wxCommandEvent);
wxDEFINE_EVENT(EVT_EDITW_SELCHANGE, wxCommandEvent);

namespace {

constexpr std::u16string_view kBreak = u"<BR>";
constexpr std::u16string_view kTab = u"<TAB>";

// `at` may equal text.size(), as when the decoder looks one past a final "<"; that leaves 0
// characters and answers false. A larger value would wrap the unsigned subtraction.
bool StartsWith(std::u16string_view text, size_t at, std::u16string_view what) {
  return text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// Atomic because fonts may be set while another thread exchanges the function; null means no
// substitution.
std::atomic<EditWFontSubstitution> g_fontSubstitution{nullptr};

// The text without carriage returns: the text view breaks lines at the
// line feed and counts every character it holds.
wxString ShownText(const std::u16string& text) {
  if (text.find(u'\r') == std::u16string::npos) return ToWxString(text);
  std::u16string shown = text;
  shown.erase(std::remove(shown.begin(), shown.end(), u'\r'), shown.end());
  return ToWxString(shown);
}

}  // namespace

// "a", CR LF, "b" becomes "a<BR>b", and a literal "<BR>" becomes "<<BR>". The result can outgrow
// the input, so the reserved size is just a start.
std::u16string EncodeSingleLineMarkup(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\t') {
      out += kTab;
    } else if (c == u'\r' || c == u'\n') {
      // CR LF is one line end: stepping over the LF keeps it from giving a second "<BR>".
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += kBreak;
    } else {
      // A "<" is doubled just where the decoder would otherwise read a tag; "x<5" and "<br>" pass
      // through unchanged.
      if (c == u'<' && (StartsWith(text, i, kBreak) || StartsWith(text, i, kTab))) out.push_back(u'<');
      out.push_back(c);
    }
  }
  return out;
}

// The doubled forms are looked for at i + 1 while standing on the first "<". Without that test
// "<<BR>" would come out as "<" and a line break.
std::u16string DecodeSingleLineMarkup(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'<') {
      // "<<BR>" and "<<TAB>" lose one "<" and stay text.
      if (StartsWith(text, i + 1, kBreak)) {
        out += kBreak;
        // "<<BR>" is five characters: four are skipped here and the loop's ++i takes the fifth.
        i += kBreak.size();
        continue;
      }
      if (StartsWith(text, i + 1, kTab)) {
        out += kTab;
        i += kTab.size();
        continue;
      }
      if (StartsWith(text, i, kBreak)) {
        out.push_back(u'\n');
        // One less than the tag's length, since the loop's ++i adds the last step.
        i += kBreak.size() - 1;
        continue;
      }
      if (StartsWith(text, i, kTab)) {
        out.push_back(u'\t');
        i += kTab.size() - 1;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// With crlf, "a\rb\n" becomes "a\r\nb\r\n". A CR LF pair is consumed as one line end, so text
// already in that form is not doubled.
std::u16string NormaliseLineEnds(std::u16string_view text, bool crlf) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      if (crlf) out.push_back(u'\r');
      out.push_back(u'\n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Hands back the former function so that a caller can restore it. Fonts already set on controls
// stay as they are, because SetFontW asks at the moment it is called.
EditWFontSubstitution SetEditWFontSubstitution(EditWFontSubstitution substitution) {
  return g_fontSubstitution.exchange(substitution);
}

// ---------------------------------------------------------------------------

// The link between a control and the log it shows. Writers on other threads
// touch only `queued` and post to the main thread; `edit`, `log` and `shown`
// belong to the main thread.
struct CEditW::LogLink {
  // Set to null when the control lets go of the log, so an update still waiting in the queue finds
  // nothing to touch.
  CEditW* edit = nullptr;
  LogControl* log = nullptr;
  // How far the control has followed the log; ChangesSince measures from here.
  LogPosition shown;
  // True from the first change until the main thread takes up the update, so a burst of writes
  // posts one call.
  std::atomic<bool> queued{false};
};

CEditW::CEditW(wxWindow* parent, wxWindowID id, long style, const wxPoint& position, const wxSize& size)
    : wxTextCtrl(parent, id, wxString(), position, size, style) {
  // The style already blocks typing; this adds the grey background.
  if (style & wxTE_READONLY) SetReadOnlyLook(true);
  Bind(wxEVT_CONTEXT_MENU, &CEditW::OnContextMenu, this);
  Bind(wxEVT_MOUSEWHEEL, &CEditW::OnWheel, this);
  Bind(wxEVT_SET_FOCUS, &CEditW::OnFocus, this);
  Bind(wxEVT_TEXT, &CEditW::OnTextChanged, this);
  // GTK reports no selection moves: they follow the keys and the mouse.
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    event.Skip();
    CheckSelectionMoved();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    CheckSelectionMoved();
  });
  Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent& event) {
    event.Skip();  // the paste itself happens first
    // Runs from the event loop, after the handler has returned. wx discards the pending calls of a
    // destroyed event handler, so the lambda does not run once the control is gone.
    CallAfter([this] {
      wxCommandEvent notice;
      Notify(EVT_EDITW_PASTED, notice, false);
    });
  });
}

// Detaches from the log, whose observer would otherwise post updates to a dead control. This calls
// into the log, so a log that is destroyed first must be released with ShowLog(nullptr)
// beforehand.
CEditW::~CEditW() { ShowLog(nullptr); }

void CEditW::SetTextW(std::u16string_view text) {
  // The limit below applies to the encoded text: in a single-line field a tab counts as the five
  // characters of "<TAB>".
  std::u16string shown = IsMultiLineField() ? NormaliseLineEnds(text, false) : EncodeSingleLineMarkup(text);
  if (shown.size() > static_cast<size_t>(kEditWTextLimit)) {
    size_t cut = kEditWTextLimit;
    // shown[cut] is the first unit dropped. If it is a low surrogate, its partner at cut - 1 must
    // go too, which leaves 999,999 units.
    if (shown[cut] >= 0xDC00 && shown[cut] <= 0xDFFF) --cut;  // never half a pair
    shown.resize(cut);
  }
  m_appending = true;
  // ChangeValue, unlike SetValue, raises no wxEVT_TEXT, so text set by the program is not reported
  // as a change.
  ChangeValue(ToWxString(shown));
  m_appending = false;
}

std::u16string CEditW::GetTextW() const {
  const std::u16string text = FromWxString(GetValue());
  return IsMultiLineField() ? NormaliseLineEnds(text, false) : DecodeSingleLineMarkup(text);
}

// The CR LF form concerns multi-line fields; breaks decoded from a single-line field come back as
// LF, as in GetTextW.
std::u16string CEditW::GetTextCrLf() const {
  const std::u16string text = FromWxString(GetValue());
  return IsMultiLineField() ? NormaliseLineEnds(text, true) : DecodeSingleLineMarkup(text);
}

void CEditW::SetFontW(const wxFont& font) {
  wxFont chosen = font;
  // Loaded once into a local, so an exchange on another thread cannot slip in between the test and
  // the call.
  if (EditWFontSubstitution substitute = g_fontSubstitution.load()) {
    const wxFont other = substitute(font);
    if (other.IsOk()) chosen = other;
  }
  // With neither a valid substitute nor a valid font given, the control keeps the font it has.
  if (chosen.IsOk()) SetFont(chosen);
}

void CEditW::SetRichTextMode(bool withTabs) {
  // The text view always keeps formats; only the tab stops are to set.
  if (withTabs) SetTabStops();
}

void CEditW::SetTabStops() {
  // One every 10 dialog units, in the tenths of a millimetre wx counts them in.
  if (!IsMultiLineField()) return;
  // Both values are held to at least 1, so the stops advance and the division below cannot be by
  // zero.
  const int pixels = std::max(1, ConvertDialogToPixels(wxSize(10, 0)).x);
  const int ppi = std::max(1, wxGetDisplayPPI().x);
  wxArrayInt tabs;
  // Multiplying before dividing keeps rounding from adding up. With 20 pixels at 96 ppi the first
  // stop is 5080 / 96 = 52 and the second 10160 / 96 = 105, not 104.
  for (int i = 1; i <= 64; ++i) tabs.Add(i * pixels * 254 / ppi);
  wxTextAttr attr;
  attr.SetTabs(tabs);
  SetDefaultStyle(attr);
}

void CEditW::SetReadOnlyLook(bool readOnly) {
  SetEditable(!readOnly);
  // wxNullColour gives the background back to the system's default.
  SetBackgroundColour(readOnly ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE) : wxNullColour);
}

void CEditW::NotifySelectionMoves(bool on) {
  m_selectionNotices = on;
  // Records where the selection stands now, so the first notice tells of a real move and not of
  // the difference from the initial -1.
  GetSelection(&m_lastFrom, &m_lastTo);
}

// Compares the selection with the one last reported, so a key or click that moves nothing sends
// nothing. Several moves before one key release are reported as one.
void CEditW::CheckSelectionMoved() {
  if (!m_selectionNotices) return;
  long from = 0, to = 0;
  GetSelection(&from, &to);
  if (from == m_lastFrom && to == m_lastTo) return;
  m_lastFrom = from;
  m_lastTo = to;
  wxCommandEvent notice;
  notice.SetInt(static_cast<int>(from));
  notice.SetExtraLong(to);
  Notify(EVT_EDITW_SELCHANGE, notice, false);
}

int32_t CEditW::GetCaretLine() const { return EditWGetCaretLine(this); }

void CEditW::GoToLine(int32_t line) {
  if (line < 1 || line > GetNumberOfLines()) return;
  const long position = XYToPosition(0, line - 1);
  if (position < 0) return;
  SetInsertionPoint(position);
  ShowPosition(position);
}

// ---------------------------------------------------------------------------
// Notices and the context menu

void CEditW::Notify(wxEventType type, wxCommandEvent& event, bool toSelfFirst) {
  event.SetEventType(type);
  event.SetId(GetId());
  event.SetEventObject(this);
  if (toSelfFirst) {
    // The control's own handlers get a copy, without propagation to the parent. The extra long is
    // carried on from there to the owner and then back to the caller; other fields a handler sets
    // on its copy are lost.
    wxCommandEvent own(event);
    ProcessWindowEventLocally(own);
    event.SetExtraLong(own.GetExtraLong());
  }
  if (wxWindow* parent = GetParent()) {
    wxCommandEvent up(event);
    // A command event propagates, so an ancestor may answer when the parent does not handle it.
    parent->GetEventHandler()->ProcessEvent(up);
    event.SetExtraLong(up.GetExtraLong());
  }
}

wxMenu* CEditW::BuildContextMenu() {
  auto* menu = new wxMenu;
  const bool editable = IsEditable();
  const bool selection = HasSelection();
  menu->Append(ID_EDIT_UNDO, wxGetStockLabel(wxID_UNDO))->Enable(CanUndo());
  menu->Append(ID_EDIT_REDO, wxGetStockLabel(wxID_REDO))->Enable(CanRedo());
  menu->AppendSeparator();
  menu->Append(ID_EDIT_CUT, wxGetStockLabel(wxID_CUT))->Enable(selection && editable);
  menu->Append(ID_EDIT_COPY, wxGetStockLabel(wxID_COPY))->Enable(selection);
  menu->Append(ID_EDIT_PASTE, wxGetStockLabel(wxID_PASTE))->Enable(editable && CanPaste());
  // Emptying a field the user may not change would be a change.
  menu->Append(ID_EDIT_CLEAR, wxGetStockLabel(wxID_DELETE))->Enable(editable && !IsEmpty());
  menu->AppendSeparator();
  menu->Append(ID_EDIT_SELECT_ALL, wxGetStockLabel(wxID_SELECTALL))->Enable(!IsEmpty());
  wxMenu* offered = menu;
  wxCommandEvent event;
  // The copies made by Notify share this pointer, so a handler can replace the menu through it. It
  // may have deleted `menu` by then, which is why `offered` is returned.
  event.SetClientData(&offered);
  Notify(EVT_EDITW_CONTEXT_MENU, event, true);
  return offered;
}

void CEditW::CarryOutCommand(int command) {
  switch (command) {
    case 0: return;
    case ID_EDIT_CLEAR:
      // A log window empties its log, which the window then follows.
      if (m_link && m_link->log) m_link->log->Clear();
      else Clear();
      return;
    case ID_EDIT_COPY: Copy(); return;
    case ID_EDIT_CUT: Cut(); return;
    case ID_EDIT_PASTE: Paste(); return;
    case ID_EDIT_SELECT_ALL: SelectAll(); return;
    case ID_EDIT_UNDO: Undo(); return;
    case ID_EDIT_REDO: Redo(); return;
    // Commands not known here, such as entries a handler added to the menu, go out as notices.
    default: {
      wxCommandEvent event;
      event.SetInt(command);
      Notify(EVT_EDITW_COMMAND, event, true);
    }
  }
}

void CEditW::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu* menu = BuildContextMenu();
  if (!menu) return;
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard carries wxDefaultPosition, which is no screen point and must
  // not be converted; wx then pops up at the mouse.
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  const int choice = GetPopupMenuSelectionFromUser(*menu, at);
  // The choice is a plain id, so the menu can go before the command runs.
  delete menu;
  if (choice != wxID_NONE) CarryOutCommand(choice);
}

void CEditW::OnWheel(wxMouseEvent& event) {
  wxCommandEvent offer;
  offer.SetInt(event.GetWheelRotation());
  // 0 stands for "not scrolled" until an owner writes something else, which Notify copies back
  // into `offer`.
  offer.SetExtraLong(0);
  Notify(EVT_EDITW_WHEEL, offer, false);
  if (offer.GetExtraLong() == 0) event.Skip();  // the owner scrolled nothing: the field scrolls
}

void CEditW::OnFocus(wxFocusEvent& event) {
  event.Skip();
  wxCommandEvent notice;
  Notify(EVT_EDITW_FOCUS, notice, false);
}

void CEditW::OnTextChanged(wxCommandEvent& event) {
  event.Skip();
  // What the user typed or pasted is held to the limit here (GTK's entry
  // cannot hold a single line to more than 65535 characters by itself).
  // Not while GTK is still inserting: the cut waits for the insertion to end.
  if (m_appending || GetLastPosition() <= kEditWTextLimit) return;
  // The length is read again when the call runs, since the text may have shrunk meanwhile. The end
  // of the text is cut wherever the typing was: at 1,000,250 characters the last 250 go.
  CallAfter([this] {
    const long last = GetLastPosition();
    if (last <= kEditWTextLimit) return;
    m_appending = true;
    Remove(kEditWTextLimit, last);
    m_appending = false;
  });
}

// ---------------------------------------------------------------------------
// Showing a log

void CEditW::ShowLog(LogControl* log) {
  if (m_link) {
    // A queued call holds its own reference to the link, so the link outlives the reset below and
    // this null is what stops the call.
    m_link->edit = nullptr;
    if (m_link->log) m_link->log->SetChangeObserver({});
    m_link.reset();
  }
  if (!log) return;
  // A new link starts with a default position, so nothing of the former log's progress is carried
  // over.
  m_link = std::make_shared<LogLink>();
  m_link->edit = this;
  m_link->log = log;
  std::shared_ptr<LogLink> link = m_link;
  log->SetChangeObserver([link] {
    // exchange returns the former value: if an update is already queued, it will pick up this
    // change too.
    if (link->queued.exchange(true) || !wxTheApp) return;
    wxTheApp->CallAfter([link] {
      // Cleared before the log is read: a change that arrives during the update then posts another
      // one and is not lost.
      link->queued = false;
      if (link->edit) link->edit->UpdateFromLog();
    });
  });
  // Shows what the log holds already, without waiting for its next change.
  UpdateFromLog();
}

LogControl* CEditW::GetShownLog() const { return m_link ? m_link->log : nullptr; }

void CEditW::AppendRun(const std::u16string& text, uint32_t colour, bool bold) {
  wxTextAttr attr(ToWxColour(colour));
  attr.SetFontWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  SetDefaultStyle(attr);
  AppendText(ShownText(text));
}

void CEditW::UpdateFromLog() {
  if (!m_link || !m_link->log) return;
  const LogUpdate update = m_link->log->ChangesSince(m_link->shown);
  // True when the front of the log has changed: its mark or its start differs from what is shown.
  const bool remark = update.now.marked != m_link->shown.marked || update.now.start != m_link->shown.start;
  if (!update.refill && !remark && update.appended.empty()) return;
  // The edits below may each report a change, and the length check must not act on them.
  m_appending = true;
  // Many runs at once go in with the view detached from its text, which
  // spares GTK laying out every line on the way.
  const bool freeze = update.refill || update.appended.size() > 8;
  if (freeze) Freeze();
  if (update.refill) {
    Clear();
  } else if (remark) {
    // The old front is removed before the mark is written at position 0, because cutChars counts
    // from the start of the text as shown. It is capped at the text's length.
    Remove(0, std::min<long>(static_cast<long>(update.cutChars), GetLastPosition()));
    SetInsertionPoint(0);
    wxTextAttr attr(ToWxColour(update.mark.colour));
    attr.SetFontWeight(update.mark.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    SetDefaultStyle(attr);
    WriteText(ToWxString(update.mark.text));
  }
  // Runs go to the end of the text, wherever the mark left the insertion point. After a refill
  // they rebuild the whole text.
  for (const LogRun& run : update.appended) AppendRun(run.text, run.colour, run.bold);
  if (freeze) Thaw();
  m_appending = false;
  // Moved on once the text matches, so the next difference starts here.
  m_link->shown = update.now;
  ShowPosition(GetLastPosition());
}

// ---------------------------------------------------------------------------

CEditW* CreateEditW(long style, int x, int y, int width, int height, wxWindow* parent, int id, const wxFont* font) {
  // The parent window owns the control, as with other wx child windows.
  auto* edit = new CEditW(parent, id, style, wxPoint(x, y), wxSize(width, height));
  edit->SetFontW(font ? *font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  return edit;
}

CEditW* CreateEditWInThread(long style, int x, int y, int width, int height, wxWindow* parent, int id,
                            const wxFont* font) {
  // The font is read on the main thread while this thread waits (a wait
  // that times out cancels the making, so the pointer is never read late).
  return static_cast<CEditW*>(CreateWindowInThread(
      [=]() -> wxWindow* { return CreateEditW(style, x, y, width, height, parent, id, font); }));
}

void EndEditWThread(CEditW* edit) { EndWindowThread(edit); }

void InstallEditWHooks() {
  // Starts from the hooks in place and replaces one, so the others stay installed.
  DialogHooks hooks = GetDialogHooks();
  hooks.setRichText = [](wxWindow& control, bool withTabs) {
    if (auto* edit = dynamic_cast<CEditW*>(&control)) edit->SetRichTextMode(withTabs);
  };
  SetDialogHooks(hooks);
}

// ---------------------------------------------------------------------------
// Helpers on any text field

namespace {
// Null and windows of another kind both give null, so each helper needs a single test.
wxTextCtrl* TextFieldOf(wxWindow* control) { return dynamic_cast<wxTextCtrl*>(control); }
}  // namespace

void EditWSetEventMask(wxWindow* control) {
  if (auto* edit = dynamic_cast<CEditW*>(control)) edit->NotifySelectionMoves(true);
}

bool EditWSetRichTextMode(wxWindow* control) {
  wxTextCtrl* field = TextFieldOf(control);
  // Sets nothing; the answer is whether the field has several lines.
  return field && field->IsMultiLine();
}

void EditWSetReadOnly(wxWindow* control, bool readOnly) {
  // Changes editing alone; the grey background is a separate call, whereas CEditW::SetReadOnlyLook
  // does both.
  if (wxTextCtrl* field = TextFieldOf(control)) field->SetEditable(!readOnly);
}

void EditWSetReadOnlyBackground(wxWindow* control) {
  if (wxTextCtrl* field = TextFieldOf(control)) field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

void EditWSetTabStops(wxWindow* control) {
  if (auto* edit = dynamic_cast<CEditW*>(control)) edit->SetTabStops();
}

void EditWSelectAll(wxWindow* control) {
  if (wxTextCtrl* field = TextFieldOf(control)) field->SelectAll();
}

int32_t EditWGetCaretLine(const wxWindow* control) {
  const auto* field = dynamic_cast<const wxTextCtrl*>(control);
  if (!field) return 0;
  long x = 0, y = 0;
  // A position wx cannot resolve counts as the first line. Otherwise rows count from 0, so a caret
  // in row 2 gives 3.
  if (!field->PositionToXY(field->GetInsertionPoint(), &x, &y)) return 1;
  return static_cast<int32_t>(y) + 1;
}

void EditWGoToLine(wxWindow* control, int32_t line) {
  if (auto* edit = dynamic_cast<CEditW*>(control)) edit->GoToLine(line);
}

void EditWScrollToTop(wxWindow* control) {
  if (wxTextCtrl* field = TextFieldOf(control)) field->ShowPosition(0);
}
