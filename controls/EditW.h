#pragma once
// "EditW": the program's text control, over wx's text control (GTK's entry
// for a single line, its text view for several lines), so that input
// methods, right-to-left editing and accessibility work as everywhere else
// on the desktop. It gives every text field the same behaviour:
//
// - UTF-16 text in and out (SetTextW / GetTextW / GetTextCrLf: the private
//   text messages 0x91B, 0x91C and 0x91D of the program's own controls);
//   reads return an owned text, multi-line reads with every line end made
//   LF (GetTextW) or CR LF (GetTextCrLf);
// - a single-line field keeps line breaks and tabs through a small markup:
//   it shows them as "<BR>" and "<TAB>", a literal "<BR>" or "<TAB>" with its
//   "<" doubled. The markup is upper case only, and a "<BR>" the user types
//   reads back as a line break (documents rely on multi-line values in
//   single-line fields);
// - a context menu that the control and then its owner may extend or
//   replace (EVT_EDITW_CONTEXT_MENU, 0x91F); commands the control does not
//   carry out go to the control and then its owner (EVT_EDITW_COMMAND, 0x920);
// - notices to the owner: a paste (EVT_EDITW_PASTED, 0x2AB2), the focus
//   (EVT_EDITW_FOCUS, 0x2AB3), the mouse wheel offered first (EVT_EDITW_WHEEL,
//   0x921; an owner that scrolled something calls SetExtraLong(1) and the
//   control drops the wheel);
// - Escape reaches the dialog and cancels it, even from a multi-line field;
// - at most 1,000,000 characters (GTK's entry holds a single line to 65535);
// - shown as a log (ShowLog): the control follows a LogControl that any
//   thread may write to, adding only what changed since it last showed.
//
// Controls are made and used on the main thread only.

#include <wx/textctrl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class LogControl;
class wxMenu;

// The program's private message numbers, kept for the owners that name them.
inline constexpr int WM_ZQ_SETFONT = 0x91E;
inline constexpr int WM_ZQ_EDIT_CONTEXTMENU = 0x91F;
inline constexpr int WM_ZQ_EDIT_COMMAND = 0x920;
inline constexpr int WM_ZQ_EDIT_WHEEL = 0x921;
inline constexpr int WM_ZQ_NOTIFY_PASTED = 0x2AB2;
inline constexpr int WM_ZQ_NOTIFY_FOCUS = 0x2AB3;

// The edit commands of the shared edit context menu. Menus take wx's own
// numbers (wx refuses ids above 0x7FFF); the program's numbers follow each.
inline constexpr int ID_EDIT_CLEAR = wxID_CLEAR;            // 0xE121
inline constexpr int ID_EDIT_COPY = wxID_COPY;              // 0xE122
inline constexpr int ID_EDIT_CUT = wxID_CUT;                // 0xE123
inline constexpr int ID_EDIT_PASTE = wxID_PASTE;            // 0xE125
inline constexpr int ID_EDIT_SELECT_ALL = wxID_SELECTALL;   // 0xE12A
inline constexpr int ID_EDIT_UNDO = wxID_UNDO;              // 0xE12B
inline constexpr int ID_EDIT_REDO = wxID_REDO;              // 0xE12C

inline constexpr int32_t kEditWTextLimit = 1000000;

// EVT_EDITW_CONTEXT_MENU: GetClientData() is a wxMenu** a handler may change
// (it then deletes the menu it replaces). EVT_EDITW_COMMAND: GetInt() is the
// command. The event object is the control.
wxDECLARE_EVENT(EVT_EDITW_CONTEXT_MENU, wxCommandEvent);
wxDECLARE_EVENT(EVT_EDITW_COMMAND, wxCommandEvent);
wxDECLARE_EVENT(EVT_EDITW_WHEEL, wxCommandEvent);
wxDECLARE_EVENT(EVT_EDITW_PASTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_EDITW_FOCUS, wxCommandEvent);
// The selection or the caret moved (only once EditWSetEventMask asked for
// it); GetInt() and GetExtraLong() are the selection's start and end.
wxDECLARE_EVENT(EVT_EDITW_SELCHANGE, wxCommandEvent);

// The single-line markup, both ways.
std::u16string EncodeSingleLineMarkup(std::u16string_view text);
std::u16string DecodeSingleLineMarkup(std::u16string_view text);
// Every line end (CR LF, lone CR, lone LF) as LF, or as CR LF.
std::u16string NormaliseLineEnds(std::u16string_view text, bool crlf);

class CEditW : public wxTextCtrl {
 public:
  // style: wx's text-control styles (wxTE_MULTILINE, wxTE_READONLY, ...).
  CEditW(wxWindow* parent, wxWindowID id, long style = 0, const wxPoint& position = wxDefaultPosition,
         const wxSize& size = wxDefaultSize);
  ~CEditW() override;

  bool IsMultiLineField() const { return HasFlag(wxTE_MULTILINE); }

  // 0x91B: the text as UTF-16 (null-free view; the markup applied in a
  // single-line field, cut at the character limit).
  void SetTextW(std::u16string_view text);
  // 0x91C and 0x91D.
  std::u16string GetTextW() const;
  std::u16string GetTextCrLf() const;
  // 0x91E: the font, offered first to the font substitution of the language.
  void SetFontW(const wxFont& font);

  // Helpers of the program's log and property fields.
  void SetRichTextMode(bool withTabs);
  // One tab stop every 10 dialog units (multi-line fields).
  void SetTabStops();
  void SetReadOnlyLook(bool readOnly);
  // Owners hear of selection moves (EVT_EDITW_SELCHANGE) besides changes.
  void NotifySelectionMoves(bool on);
  void SelectAllText() { SelectAll(); }
  int32_t GetCaretLine() const;  // from 1
  void GoToLine(int32_t line);   // from 1; nothing when it does not exist
  void ScrollToTop() { ShowPosition(0); }

  // The context menu offered at the moment (the shared edit menu, greyed by
  // the control's state, then extended by the control and its owner); the
  // caller owns it. Exposed so that a test can check what a user would see.
  wxMenu* BuildContextMenu();
  // Carries out a menu choice (what the user picked; 0 does nothing).
  void CarryOutCommand(int command);

  // Shows a log (null: none) and follows it until another is shown or the
  // control is destroyed. Writers on any thread; the control updates on
  // the main thread, once for however many changes arrived meanwhile.
  void ShowLog(LogControl* log);
  LogControl* GetShownLog() const;
  // Brings the window up to date with its log now.
  void UpdateFromLog();

 private:
  struct LogLink;
  void OnContextMenu(wxContextMenuEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnFocus(wxFocusEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void CheckSelectionMoved();
  void Notify(wxEventType type, wxCommandEvent& event, bool toSelfFirst);
  void AppendRun(const std::u16string& text, uint32_t colour, bool bold);

  std::shared_ptr<LogLink> m_link;
  bool m_appending = false;
  bool m_selectionNotices = false;
  long m_lastFrom = -1;
  long m_lastTo = -1;
};

// Helpers on any text field of the program: an EditW, or a plain wx text
// control where the helper means something for it. Null or another kind of
// window: nothing happens (and the readers answer 0).
// Changes and selection moves reach the owner (EVT_EDITW_SELCHANGE).
void EditWSetEventMask(wxWindow* control);
// Formats are kept (a multi-line field; GTK's text view always keeps them):
// false when the field cannot hold them.
bool EditWSetRichTextMode(wxWindow* control);
void EditWSetReadOnly(wxWindow* control, bool readOnly = true);
// The look of a field that only shows (the button-face background).
void EditWSetReadOnlyBackground(wxWindow* control);
// One tab stop every 10 dialog units.
void EditWSetTabStops(wxWindow* control);
void EditWSelectAll(wxWindow* control);
// The caret's line, from 1 (0: no field).
int32_t EditWGetCaretLine(const wxWindow* control);
// The caret at the start of line n, from 1; nothing when it does not exist.
void EditWGoToLine(wxWindow* control, int32_t line);
void EditWScrollToTop(wxWindow* control);

// Makes an EditW child at the place given, with the font (null: the
// dialog font).
CEditW* CreateEditW(long style, int x, int y, int width, int height, wxWindow* parent, int id,
                    const wxFont* font = nullptr);
// The same from any thread: the control is made on the main thread (GTK
// windows live there) and this waits for it at most 60 seconds; null when
// it was not made in time (it is then never made). Its log may be written
// from the calling thread at once.
CEditW* CreateEditWInThread(long style, int x, int y, int width, int height, wxWindow* parent, int id,
                            const wxFont* font = nullptr);
// Ends a control made by CreateEditWInThread (from any thread).
void EndEditWThread(CEditW* edit);

// The font substitution of the language (a font that can show the current
// alphabet); null or an invalid answer keeps the font given.
using EditWFontSubstitution = wxFont (*)(const wxFont& font);
EditWFontSubstitution SetEditWFontSubstitution(EditWFontSubstitution substitution);

// Installs the EditW parts of the dialog hooks (rich-text mode).
void InstallEditWHooks();
