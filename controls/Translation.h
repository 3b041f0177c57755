#pragma once
// The translation of windows: every visible text of a dialog, page, sheet or
// menu bar comes from the dictionary, looked up by the keys of the dialog
// table (localisation/DialogTable.h), never from the texts the window was built
// with. A key that no dictionary holds leaves the window's own text.
//
// Texts go into windows as UTF-16 through the private text message of the
// program's own controls (every wx window is one). A window that answers
// only 8-bit text receives the ANSI form; when the ANSI code page cannot hold
// the text, it receives the English text of the same key instead, so that it
// never shows question marks.

#include <cstdint>
#include <string>
#include <vector>

#include "localisation/DialogTable.h"
#include "platform/WindowHandle.h"

class wxMenuBar;
class wxWindow;
class wxString;

// --- lookups (UTF-8 texts of the current language, English behind them)

// The text of a control key of a dialog; where the dialog has none, the
// shared dialog "Fallback" (the texts common to all dialogs). Null when no
// dictionary has a non-empty text.
const char* LookUpDialogText(uint32_t dialogId, const char* key);
// The English text of the same lookup.
const char* LookUpDialogTextEnglish(uint32_t dialogId, const char* key);
// The same as a wx string for a window built in code: the key itself when
// no dictionary has a text, so that a missing text shows as such.
wxString DialogTextOrKey(uint32_t dialogId, const char* key);
// The caption of a dialog key / of a template number; null when none.
const char* LookUpDialogCaption(const char* dialogKey);
const char* LookUpDialogCaptionById(uint32_t resourceId);

// --- writing texts into windows

// The caption (when withCaption), then every control row of the binding
// table: rows of messages (bit 0x10000) and rows whose control the window
// lacks pass unnoticed. Returns how many controls received a text.
int TranslateControls(HWND window, uint32_t dialogId, const char* dialogKey, const DialogBinding* bindings,
                      bool withCaption);
// One control: the text of the key for the dialog (see LookUpDialogText);
// false when no dictionary has one or the control took nothing.
bool TranslateItemText(HWND item, uint32_t dialogId, const char* key);
// The caption of the dialog key as the window's title; false when the
// dictionary has none.
bool SetDialogCaption(HWND window, const char* dialogKey);
// The caption alone, found through the dialog table.
bool SetDialogCaptionById(HWND window, uint32_t resourceId);
// TranslateControls with the row of the template number in the dialog table;
// false when the table has no row for it (the window is left as it is).
bool TranslateWindow(HWND window, uint32_t resourceId, bool withCaption);
// A dialog: controls and caption.
bool TranslateDialog(HWND dialog, uint32_t templateId);
// TranslateDialog, then the "Translate this dialog" caption button
// (controls/DialogHooks.h).
bool TranslateDialogAndHook(HWND dialog, uint32_t templateId);
// A property page: the controls only; the page's title is its sheet's.
bool TranslatePropertyPage(HWND page, uint32_t templateId);
// The OK, Cancel and Help buttons of a sheet from the "Fallback" dialog.
int TranslateSheetButtons(HWND sheet);

// --- dialogs the table has no control list for yet

// The dialog row of a window's template. When the table lists no controls
// for it (or has no row), a list is made from the live window's own
// controls that show a text (buttons, labels, check and radio boxes, group
// boxes), each keyed by its kind and identifier ("btn2557", "txt100"; the
// OK, Cancel and Help buttons take the shared keys) and registered, so that
// their translations show at once. What the controls and the title showed
// then stays their English text for the run. A table that lists controls
// keeps its list. Null for template number 0. Main thread.
//
// TranslateDialog and TranslatePropertyPage list the controls so too when
// the current pack has texts for such a dialog, so that a translation made
// in an earlier run shows as the window is made.
const DialogTableRow* BindLiveControls(wxWindow& window, uint32_t resourceId);
// That English text of a live control / the live title of a dialog key;
// null when none was taken.
const char* LiveEnglishText(uint32_t dialogId, const char* key);
const char* LiveEnglishCaption(const char* dialogKey);
// The keys made for live controls, but for the shared OK, Cancel and Help:
// each names its own dialog's control, whatever another dialog's is called.
std::vector<std::string> LiveControlKeys();

// --- menus

// The first-level items of a menu bar receive, in order, the menu texts of a
// space-separated list of command keys; a key without text leaves its item.
// The first key goes to position 1 when position 0 holds the system menu of
// a maximised child window (never under GTK, where child windows are tabs).
// Returns how many items changed.
int TranslateMenuBar(wxMenuBar& menu, const char* keys, bool systemMenuFirst = false);

// The access key of owner-drawn menus: for a typed character, the items whose
// text marks that character with '&' (case folded) are searched first, then
// the items whose text begins with it. One match gives 0x20000 | its
// position (execute it), several give 0x30000 | the position of the next
// match after the highlighted one (select it), wrapping to the first match;
// highlighted -1 means none. Only positions below 2000 take part; no match
// gives 0.
inline constexpr uint32_t kMenuKeyExecute = 0x20000;
inline constexpr uint32_t kMenuKeySelect = 0x30000;
uint32_t FindMenuAccessKey(const std::vector<std::u16string>& itemTexts, char16_t typed, int highlighted);

// --- tool tips

// What gives the tool tip of a toolbar tool: the command whose menu text is
// shown (0: none), the command whose accelerator follows it, whether the
// menu markup ('&', "...") stays, or a dictionary message shown instead.
struct ToolTipSource {
  uint32_t command = 0;
  uint32_t accelerator = 0;
  bool keepMarkup = false;
  uint32_t message = 0;
  bool HasText() const { return command != 0 || message != 0; }
  friend bool operator==(const ToolTipSource&, const ToolTipSource&) = default;
};
ToolTipSource GetToolTipSource(uint32_t toolId);

// The texts a tool tip is made of, looked up by command identifier (the
// command table of the menus fills them); each returns UTF-8 or null.
struct ToolTipTexts {
  const char* (*commandText)(uint32_t command) = nullptr;
  const char* (*acceleratorText)(uint32_t command) = nullptr;
};
// The tool tip of a tool: the command's menu text (without its markup unless
// the map keeps it) followed by "  (accelerator)" when there is one, or the
// message's text. Empty when the tool has none.
std::u16string BuildToolTipText(uint32_t toolId, const ToolTipTexts& texts);
