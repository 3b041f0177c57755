#pragma once
// Window texts in the program's text forms, through the wide window-text
// layer of the Unicode layer (foundation/Unicode.h): PackedText, UTF-8 and
// formatted texts set into windows and dialog items, and texts read back and
// compared. Dialog items are found through the controls' GetDlgItem.

#include <cstdint>

#include "foundation/services/Messages.h"
#include "platform/WindowHandle.h"

class TextBuffer;

// Decoded to UTF-16 and set; an empty text clears the window's text.
bool SetWindowTextPacked(HWND window, const char* packed);
// Set from UTF-16 / UTF-8; windows that are not the program's own receive
// the ANSI form.
bool SetWindowTextFromWide(HWND window, const char16_t* text);
bool SetWindowTextFromUtf8(HWND window, const char* utf8);
// Formats with the program's 8-bit directives (AppendFormatToWide) and sets
// the text; false when a directive did not match its argument (the text
// formatted up to there is still set).
bool SetWindowTextFormatV(HWND window, const char* format, FormatArgs args);
template <class... Args>
bool SetWindowTextFormat(HWND window, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return SetWindowTextFormatV(window, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The same for a dialog item by control identifier; false when the dialog
// has no such item.
bool SetDlgItemTextFormatV(HWND dialog, int32_t id, const char* format, FormatArgs args);
template <class... Args>
bool SetDlgItemTextFormat(HWND dialog, int32_t id, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return SetDlgItemTextFormatV(dialog, id, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
bool SetDlgItemTextWide(HWND dialog, int32_t id, const char16_t* text);
bool SetDlgItemTextUtf8(HWND dialog, int32_t id, const char* utf8);
bool SetDlgItemTextPacked(HWND dialog, int32_t id, const char* packed);

// A dialog item's text into out (units with terminator); flags bit 0 trims
// blanks and tabs at both ends. Returns the length (0 without the item).
int32_t GetDlgItemTextWide(HWND dialog, int32_t id, char16_t* out, int32_t units, uint32_t flags = 0);
// The same into a buffer (wide convention); returns the text.
const char16_t* GetDlgItemTextToBuffer(HWND dialog, int32_t id, TextBuffer& buffer, uint32_t flags = 0);

// Re-reads the window's text into out (units with terminator); true when it
// differs from what out held.
bool WindowTextChanged(HWND window, char16_t* out, int32_t units, uint32_t flags = 0);
// True when the window's text (its first 100 units) is empty.
bool IsWindowTextEmpty(HWND window);
bool WindowTextEquals(HWND window, const char16_t* text);
bool WindowTextEqualsUtf8(const char* utf8, HWND window);
