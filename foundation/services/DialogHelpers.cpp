/*
 * Carries out common dialog work, such as checking, sizing, enabling and labelling controls,
 * through one installed host. Most helpers start from a window or look one up by id, ask Host for
 * the host, and do nothing when either is missing. Texts take another path, through the
 * window-text functions, so setting one needs no host here. No state is kept per window; the
 * helpers share just the host pointer and the cached wait cursor.
 */
#include "foundation/services/DialogHelpers.h"

#include <atomic>
#include <string>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

std::atomic<IDialogHost*> g_host{nullptr};
// Once filled, this stays as it is, even when another host is installed.
std::atomic<void*> g_waitCursor{nullptr};

// Answering null for a null window lets callers cover a missing item and a missing host with one
// test.
IDialogHost* Host(HWND window) { return window ? g_host.load(std::memory_order_acquire) : nullptr; }

// The window's text as UTF-16, read through the window-text layer.
std::u16string WindowText(HWND window, int32_t maxUnits) {
  // The extra unit leaves room for the terminator; the resize below then trims the text to the
  // length reported, with a negative one taken as empty.
  std::u16string text(static_cast<size_t>(maxUnits) + 1, u'\0');
  const int32_t length = GetWindowTextWide(window, text.data(), maxUnits + 1);
  text.resize(static_cast<size_t>(length < 0 ? 0 : length));
  return text;
}

}  // namespace

IDialogHost* SetDialogHost(IDialogHost* host) { return g_host.exchange(host, std::memory_order_acq_rel); }
IDialogHost* GetDialogHost() { return g_host.load(std::memory_order_acquire); }

// --- items and check boxes

HWND DlgItem(HWND dialog, int32_t id) { return dialog ? GetDlgItem(dialog, id) : nullptr; }

int32_t IsDlgCheckboxActive(HWND dialog, int32_t id) {
  HWND box = DlgItem(dialog, id);
  IDialogHost* host = Host(box);
  // A hidden or disabled box counts as unchecked, whatever its stored state.
  if (!host || !host->IsWindowVisible(box) || !host->IsWindowEnabled(box)) return 0;
  return host->GetButtonCheck(box);
}

void MakeThreeState(HWND button) {
  if (IDialogHost* host = Host(button)) {
    const uint32_t style = host->GetStyle(button);
    if (ThreeStateStyle(style) != style) host->SetStyle(button, ThreeStateStyle(style));
  }
}

void SetButtonCheck(HWND button, int32_t state) {
  if (IDialogHost* host = Host(button)) host->SetButtonCheck(button, state);
}

int32_t GetButtonCheck(HWND button) {
  IDialogHost* host = Host(button);
  return host ? host->GetButtonCheck(button) : BST_UNCHECKED;
}

bool IsButtonChecked(HWND button) { return GetButtonCheck(button) != BST_UNCHECKED; }

// --- size, place and style

RECT FitRectToTextWidth(const RECT& rect, int32_t textWidth, int32_t extra, uint32_t style) {
  // Computed in 64 bits so that large values cannot overflow before the clamp. With rect from 100
  // to 150, a text of 80 and no extra, width is 82: the right edge moves to 182, or for a
  // right-aligned style the left edge moves to 68.
  const int64_t width = static_cast<int64_t>(textWidth) + extra + 2;
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  RECT fitted = rect;
  // Any non-zero extra keeps the left edge fixed, even for a right-aligned style.
  if (extra == 0 && (style & kStyleRightAligned)) fitted.left = clamp(rect.right - width);
  else fitted.right = clamp(rect.left + width);
  return fitted;
}

void FitWindowToText(HWND window, int32_t extra) {
  IDialogHost* host = Host(window);
  if (!host) return;
  const std::u16string text = WindowText(window, kWindowTextFormattedMax);
  const int32_t width = host->GetTextWidth(window, text.c_str());
  host->MoveWindow(window, FitRectToTextWidth(host->GetRectInParent(window), width, extra, host->GetStyle(window)));
}

HWND ReplaceWithStatic(HWND control) {
  IDialogHost* host = Host(control);
  if (!host) return nullptr;
  const std::u16string text = WindowText(control, kWindowTextFormattedMax);
  const int32_t id = host->GetDlgCtrlID(control);
  // Of the old style only right alignment is carried over.
  const uint32_t style = kStyleChild | kStyleVisible | (host->GetStyle(control) & kStyleRightAligned);
  HWND replacement = host->CreateStaticAfter(control, text.c_str(), host->GetRectInParent(control), id, style);
  // The old control gives up its id only once the replacement exists, so the two do not go on
  // sharing it, and a failed creation leaves the old control reachable. It is neither hidden nor
  // destroyed here.
  if (replacement) host->SetDlgCtrlID(control, 0);
  return replacement;
}

uint32_t ModifyWindowStyle(HWND window, uint32_t remove, uint32_t add) {
  IDialogHost* host = Host(window);
  if (!host) return 0;
  const uint32_t style = ModifiedStyle(host->GetStyle(window), remove, add);
  host->SetStyle(window, style);
  return style;
}

// --- enabling, showing, focus

void EnableChildWindows(HWND parent, bool enable) {
  IDialogHost* host = Host(parent);
  if (!host) return;
  for (HWND child : host->GetChildWindows(parent))
    if (child) host->EnableWindow(child, enable);
}

void EnableDlgItem(HWND dialog, int32_t id, bool enable) {
  HWND item = DlgItem(dialog, id);
  if (IDialogHost* host = Host(item)) host->EnableWindow(item, enable);
}

void EnableDlgItems(HWND dialog, const int32_t* ids, bool enable) {
  // The list ends at the first 0, so 0 cannot be used as an id in it; a null list does nothing.
  for (; ids && *ids; ++ids) EnableDlgItem(dialog, *ids, enable);
}

void HideDlgItem(HWND dialog, int32_t id, bool hide) {
  HWND item = DlgItem(dialog, id);
  if (IDialogHost* host = Host(item)) {
    host->ShowWindow(item, !hide);
    // Showing an item also enables it, even if it was disabled before it was hidden.
    host->EnableWindow(item, !hide);
  }
}

void HideDlgItems(HWND dialog, const int32_t* ids, bool hide) {
  for (; ids && *ids; ++ids) HideDlgItem(dialog, *ids, hide);
}

void EnableAndShowWindow(HWND window) {
  if (IDialogHost* host = Host(window)) {
    host->EnableWindow(window, true);
    host->ShowWindow(window, true);
  }
}

void FocusDlgItem(HWND dialog, int32_t id) {
  HWND item = DlgItem(dialog, id);
  if (IDialogHost* host = Host(item)) host->SetFocus(item);
}

bool EnableIfNotEmpty(HWND dialog, int32_t id, int32_t sourceId) {
  HWND source = DlgItem(dialog, sourceId);
  // One character and the terminator are enough to tell whether there is text. A missing source
  // counts as empty and so disables the item.
  char16_t first[2] = {};
  const bool filled = source && GetWindowTextWide(source, first, 2) > 0;
  EnableDlgItem(dialog, id, filled);
  return filled;
}

// --- texts

bool SetDlgItemNumber(HWND dialog, int32_t id, int32_t value) {
  HWND item = DlgItem(dialog, id);
  if (!item) return false;
  const std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so each byte widens to one UTF-16 unit.
  const std::u16string text(digits.begin(), digits.end());
  return SetWindowTextWide(item, text.c_str());
}

bool FormatWindowTextV(HWND window, FormatArgs args) {
  if (!window) return false;
  // The window's own text is the format and is overwritten below, so a second call would format
  // the first result.
  const std::string format = U16ToUtf8(WindowText(window, kWindowFormatMax));
  TextBuffer text;
  const bool ok = AppendFormatToWideV(text, format.c_str(), args);
  std::u16string result(text.GetWideChars() ? text.GetWideChars() : u"",
                        static_cast<size_t>(text.GetLength() / 2));
  if (result.size() > static_cast<size_t>(kWindowTextFormattedMax - 1)) {
    size_t cut = static_cast<size_t>(kWindowTextFormattedMax - 1);
    // If the cut would fall between the halves of a surrogate pair, it moves one unit back and
    // drops the whole character.
    if (IsLowSurrogate(result[cut]) && IsHighSurrogate(result[cut - 1])) --cut;
    result.resize(cut);
  }
  const bool set = SetWindowTextWide(window, result.c_str());
  // The text is set even when formatting reports failure; the result is true only if both steps
  // succeed.
  return ok && set;
}

bool SetWindowTextFromTemplate(HWND window, TextBuffer& templateText, const FormatArg& argument) {
  if (!window) return false;
  // The length is in bytes, so below 2 there is no UTF-16 unit yet. The first call captures the
  // window's text, and later calls reuse it, because by then the window shows a formatted result.
  if (templateText.GetLength() < 2) {
    const std::u16string first = WindowText(window, kWindowTextFormattedMax);
    // The terminator is stored too, so an empty window text takes 2 bytes and is not captured
    // again on the next call.
    templateText.Assign(first.c_str(), static_cast<int32_t>((first.size() + 1) * 2));
  }
  const std::u16string_view format(templateText.GetWideChars(),
                                   static_cast<size_t>(WideLength(templateText.GetWideChars())));
  std::u16string text;
  const FormatArg list[] = {argument};
  FormatTemplate(text, format, 1 | MSGF_KIND_UTF8, FormatArgs(list));
  return SetWindowTextWide(window, text.c_str());
}

bool SetCloseButtonText(HWND button) { return button && SetWindowTextDialogKey(button, 0, "btnClose"); }

bool SetCloseButtonTextFocus(HWND button) {
  const bool set = SetCloseButtonText(button);
  // The focus moves even when the text could not be set.
  if (IDialogHost* host = Host(button)) host->SetFocus(button);
  return set;
}

bool SetCancelButtonTextFocus(HWND button) {
  const bool set = button && SetWindowTextDialogKey(button, 0, "btnCancel");
  if (IDialogHost* host = Host(button)) host->SetFocus(button);
  return set;
}

// --- cursor

void* LoadWaitCursorHandle() {
  void* cursor = g_waitCursor.load(std::memory_order_acquire);
  if (cursor) return cursor;
  IDialogHost* host = g_host.load(std::memory_order_acquire);
  if (!host) return nullptr;
  cursor = host->LoadWaitCursor();
  void* expected = nullptr;
  // If two threads load at once, the first to store wins and the other returns the stored handle
  // from expected, so both get the same one. A null from the host leaves the cache empty, and the
  // next call tries again.
  if (!g_waitCursor.compare_exchange_strong(expected, cursor, std::memory_order_acq_rel)) return expected;
  return cursor;
}

// Does not load anything: null until LoadWaitCursorHandle has stored a cursor.
void* GetWaitCursorHandle() { return g_waitCursor.load(std::memory_order_acquire); }
