#pragma once
// Routines on dialogs and their controls that every dialog of the program
// uses: enabling, hiding, checking, focusing, fitting a control to its text,
// styles, numbers and formatted texts, the translated Close and Cancel
// buttons. They work on window handles through a small host that the
// controls subsystem implements over its windows (texts go through the wide
// window-text layer of foundation/Unicode.h, dialog items through the
// controls' GetDlgItem). Without a host every window reads as hidden,
// disabled and unchecked, and nothing changes.

#include <cstdint>
#include <vector>

#include "foundation/services/Messages.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

class TextBuffer;

// Window style bits and button states as the routines use them.
enum : uint32_t {
  kStyleRightAligned = 0x2,  // SS_RIGHT / ES_RIGHT
  kStyleButtonTypeMask = 0xF,
  kStyleAuto3State = 6,  // BS_AUTO3STATE
  kStyleVisible = 0x10000000,  // WS_VISIBLE
  kStyleChild = 0x40000000,    // WS_CHILD
};
enum : int32_t {
  BST_UNCHECKED = 0,
  BST_CHECKED = 1,
  BST_INDETERMINATE = 2,
};

class IDialogHost {
 public:
  virtual ~IDialogHost() = default;
  virtual bool IsWindowVisible(HWND window) = 0;
  virtual bool IsWindowEnabled(HWND window) = 0;
  virtual void EnableWindow(HWND window, bool enable) = 0;
  virtual void ShowWindow(HWND window, bool show) = 0;
  virtual uint32_t GetStyle(HWND window) = 0;
  // Takes effect at once, a button's type included (as BM_SETSTYLE).
  virtual void SetStyle(HWND window, uint32_t style) = 0;
  virtual int32_t GetButtonCheck(HWND button) = 0;  // BM_GETCHECK
  virtual void SetButtonCheck(HWND button, int32_t state) = 0;  // BM_SETCHECK
  virtual void SetFocus(HWND window) = 0;
  // The window's rectangle in its parent's client coordinates.
  virtual RECT GetRectInParent(HWND window) = 0;
  virtual void MoveWindow(HWND window, const RECT& rect) = 0;
  // The width of a text in the window's font (the dialog font for controls).
  virtual int32_t GetTextWidth(HWND window, const char16_t* text) = 0;
  virtual int32_t GetDlgCtrlID(HWND window) = 0;
  virtual void SetDlgCtrlID(HWND window, int32_t id) = 0;
  // A "static" control beside `model`: same parent and font, the given text,
  // rectangle, id and style, placed just after `model` in Z order. Null when
  // it could not be made.
  virtual HWND CreateStaticAfter(HWND model, const char16_t* text, const RECT& rect, int32_t id, uint32_t style) = 0;
  virtual std::vector<HWND> GetChildWindows(HWND parent) = 0;
  // The system's wait cursor.
  virtual void* LoadWaitCursor() = 0;
};

// Installs the host (null removes it); returns the previous one.
IDialogHost* SetDialogHost(IDialogHost* host);
IDialogHost* GetDialogHost();

// --- items and check boxes

// The item of a dialog by control id (GetDlgItem); null when absent.
HWND DlgItem(HWND dialog, int32_t id);
// The check state of a check box, but 0 unless the box is visible and
// enabled (an option the user cannot see or change does not count).
int32_t IsDlgCheckboxActive(HWND dialog, int32_t id);
// Makes the button an automatic three-state check box unless it is one.
void MakeThreeState(HWND button);
void SetButtonCheck(HWND button, int32_t state);
int32_t GetButtonCheck(HWND button);
bool IsButtonChecked(HWND button);

// --- size, place and style

// Width = text width in the dialog font + extra + 2. With extra 0 and a
// right-aligned style the right edge stays, else the left edge.
void FitWindowToText(HWND window, int32_t extra = 20);
// The rectangle FitWindowToText gives a control of that style.
RECT FitRectToTextWidth(const RECT& rect, int32_t textWidth, int32_t extra, uint32_t style);
// Puts a static control with the same text, rectangle, id, font and right
// alignment (visible child) in place of the control, whose id becomes 0,
// just after it in Z order. Returns the new control (null on failure, the old
// one then keeps its id).
HWND ReplaceWithStatic(HWND control);
// style = added bits plus the old style without the removed bits; returns
// the new style.
uint32_t ModifyWindowStyle(HWND window, uint32_t remove, uint32_t add);
constexpr uint32_t ModifiedStyle(uint32_t style, uint32_t remove, uint32_t add) { return add | (style & ~remove); }
constexpr uint32_t ThreeStateStyle(uint32_t style) {
  return (style & kStyleButtonTypeMask) == kStyleAuto3State ? style
                                                           : (style & ~kStyleButtonTypeMask) | kStyleAuto3State;
}

// --- enabling, showing, focus

void EnableChildWindows(HWND parent, bool enable);
void EnableDlgItem(HWND dialog, int32_t id, bool enable);
// ids: a list ended by 0.
void EnableDlgItems(HWND dialog, const int32_t* ids, bool enable);
// Hidden and disabled, or shown and enabled.
void HideDlgItem(HWND dialog, int32_t id, bool hide);
void HideDlgItems(HWND dialog, const int32_t* ids, bool hide);
void EnableAndShowWindow(HWND window);
void FocusDlgItem(HWND dialog, int32_t id);
// Enables the control `id` when the text of the control `sourceId` is not
// empty (disables it otherwise); returns whether it is enabled.
bool EnableIfNotEmpty(HWND dialog, int32_t id, int32_t sourceId);

// --- texts

// The text "%d" of the value.
bool SetDlgItemNumber(HWND dialog, int32_t id, int32_t value);

// The limits of the formatted window texts, in UTF-16 units.
inline constexpr int32_t kWindowFormatMax = 256;
inline constexpr int32_t kWindowTextFormattedMax = 2048;

// Formats with the window's own text (at most 256 units) as the format,
// in the program's 8-bit directives ('#W', '#U', '%d'...); the result is cut
// to 2048 units (terminator included, a surrogate pair never split) and set.
// False when a directive did not match its argument (the text formatted up
// to there is still set).
bool FormatWindowTextV(HWND window, FormatArgs args);
template <class... Args>
bool FormatWindowText(HWND window, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatWindowTextV(window, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// Keeps the window's first text in `templateText` (read once, UTF-16 with its
// terminator counted), formats it with one argument through the "{0}"
// formatter and sets the result as the window's text.
bool SetWindowTextFromTemplate(HWND window, TextBuffer& templateText, const FormatArg& argument);

// The Close and Cancel buttons: the texts of the dictionary keys "btnClose"
// and "btnCancel"; the last two also focus the button.
bool SetCloseButtonText(HWND button);
bool SetCloseButtonTextFocus(HWND button);
bool SetCancelButtonTextFocus(HWND button);

// --- cursor

// Loads the system wait cursor into the program-wide handle once and returns
// it (null without a host).
void* LoadWaitCursorHandle();
void* GetWaitCursorHandle();
