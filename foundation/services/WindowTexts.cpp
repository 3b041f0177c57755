/*
 * Sets, reads and compares window and dialog control texts held as packed, wide or UTF-8 strings.
 * The setters convert where needed and hand over to a few basic window text calls. The dialog
 * variants first look up the control by its identifier and report failure when it does not exist.
 * The comparisons read the window afresh each time and keep nothing between calls.
 */
#include "foundation/services/WindowTexts.h"

#include <algorithm>
#include <string>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

bool SetWindowTextPacked(HWND window, const char* packed) {
  TextBuffer wide;
  SetWideFromPacked(wide, packed);
  return SetWindowTextWide(window, GetWide(wide));
}

bool SetWindowTextFromWide(HWND window, const char16_t* text) {
  // A string view must not be built from a null pointer, so null becomes an empty view and sets an
  // empty text.
  const std::string utf8 = U16ToUtf8(text ? std::u16string_view(text) : std::u16string_view());
  return SetWindowTextUtf8AnsiFallback(window, utf8.c_str());
}

bool SetWindowTextFromUtf8(HWND window, const char* utf8) { return SetWindowTextUtf8AnsiFallback(window, utf8); }

bool SetWindowTextFormatV(HWND window, const char* format, FormatArgs args) {
  TextBuffer text;
  const bool ok = AppendFormatToWideV(text, format, args);
  // The text is set even when formatting reported a failure, so the window shows whatever was
  // produced. The result is true only if both steps succeeded.
  const bool set = SetWindowTextWide(window, text.GetLength() ? text.GetWideChars() : u"");
  return ok && set;
}

bool SetDlgItemTextFormatV(HWND dialog, int32_t id, const char* format, FormatArgs args) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowTextFormatV(item, format, args);
}

bool SetDlgItemTextWide(HWND dialog, int32_t id, const char16_t* text) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowTextWide(item, text ? text : u"");
}

bool SetDlgItemTextUtf8(HWND dialog, int32_t id, const char* utf8) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowTextUtf8(item, utf8);
}

bool SetDlgItemTextPacked(HWND dialog, int32_t id, const char* packed) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowTextPacked(item, packed);
}

int32_t GetDlgItemTextWide(HWND dialog, int32_t id, char16_t* out, int32_t units, uint32_t flags) {
  if (!out || units <= 0) return 0;
  // Terminated before the lookup, so a missing control leaves an empty string and not the buffer's
  // old content.
  out[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? GetWindowTextWide(item, out, units, (flags & 1) != 0) : 0;
}

const char16_t* GetDlgItemTextToBuffer(HWND dialog, int32_t id, TextBuffer& buffer, uint32_t flags) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    buffer.Clear();
    return GetWide(buffer);
  }
  return GetWindowTextWide(buffer, item, flags);
}

// Here out is input as well as output: it must hold the terminated text of the last check, and is
// overwritten only when the window's text differs.
bool WindowTextChanged(HWND window, char16_t* out, int32_t units, uint32_t flags) {
  if (!out || units <= 0) return false;
  std::u16string fresh(static_cast<size_t>(units), u'\0');
  const int32_t n = GetWindowTextWide(window, fresh.data(), units, (flags & 1) != 0);
  // Cuts the buffer to the units read, since the comparison would otherwise include the trailing
  // zeros. A negative count is treated as empty.
  fresh.resize(static_cast<size_t>(std::max(n, 0)));
  const bool changed = fresh != std::u16string_view(out);
  // The extra unit is the terminator: a change from "abc" to "abcd" copies five units, which needs
  // units to be at least 5.
  if (changed) std::copy(fresh.c_str(), fresh.c_str() + fresh.size() + 1, out);
  return changed;
}

bool IsWindowTextEmpty(HWND window) {
  char16_t text[100];
  // Preset so that a read that writes nothing counts as empty. Only the first unit is tested, so a
  // text cut to the buffer does no harm.
  text[0] = 0;
  GetWindowTextWide(window, text, 100, false);
  return text[0] == 0;
}

bool WindowTextEquals(HWND window, const char16_t* text) {
  return GetWholeWindowText(window) == std::u16string_view(text ? text : u"");
}

bool WindowTextEqualsUtf8(const char* utf8, HWND window) {
  // The UTF-8 side is widened and compared unit by unit, so case matters; null equals an empty
  // window text.
  return GetWholeWindowText(window) == Utf8ToU16(utf8 ? std::string_view(utf8) : std::string_view());
}
