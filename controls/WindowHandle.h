#pragma once
// The program's window handles (platform/WindowHandle.h) are wx windows: code
// below the controls passes HWNDs along, the controls turn them back into the
// windows they name. A null handle is a null window.

#include <wx/window.h>

#include "platform/WindowHandle.h"

inline HWND ToHandle(wxWindow* window) { return reinterpret_cast<HWND>(window); }
inline wxWindow* ToWindow(HWND handle) { return reinterpret_cast<wxWindow*>(handle); }

// wx strings from and to the program's UTF-16 texts.
#include <string>
#include <string_view>

#include <wx/string.h>

#include "foundation/text/Unicode.h"

inline wxString ToWxString(std::u16string_view text) {
  return wxString::FromUTF8(U16ToUtf8(text));
}
inline wxString ToWxString(const char16_t* text) { return ToWxString(std::u16string_view(text ? text : u"")); }
inline std::u16string FromWxString(const wxString& text) { return Utf8ToU16(text.utf8_string()); }

// A colour of the program (COLORREF, 0x00BBGGRR; the special values above
// 0xFFFFFF keep only their low 24 bits) as wx's.
#include <wx/colour.h>

#include "platform/WinTypes.h"

inline wxColour ToWxColour(COLORREF colour) {
  return wxColour(static_cast<unsigned char>(colour & 0xFF), static_cast<unsigned char>((colour >> 8) & 0xFF),
                  static_cast<unsigned char>((colour >> 16) & 0xFF));
}
