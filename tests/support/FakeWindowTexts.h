#pragma once
// Windows for the window-text layer (foundation/Unicode.h) in tests: the
// program's own controls keep UTF-16 texts and answer the private messages;
// foreign windows (handles below firstOwn) know 8-bit text only. The host is
// installed while the object lives.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/services/ScopedInstall.h"
#include "foundation/text/Unicode.h"
#include "platform/WindowHandle.h"
#include "support/WindowIds.h"

namespace testsupport {

class FakeWindowTexts : public IWindowTextHost {
 public:
  explicit FakeWindowTexts(uintptr_t firstOwnHandle = 0) : firstOwn(firstOwnHandle) {}

  bool IsOwn(HWND window) const { return reinterpret_cast<uintptr_t>(window) >= firstOwn; }

  intptr_t SendTextMessage(HWND window, uint32_t message, uintptr_t wParam, void* lParam) override {
    if (!IsOwn(window)) return 0;
    if (message == WM_ZQ_SETTEXTW) {
      texts[window] = static_cast<const char16_t*>(lParam);
      return 1;
    }
    if (message != WM_ZQ_GETTEXTW && message != WM_ZQ_GETTEXTALTW) return 0;
    const std::u16string& text = (message == WM_ZQ_GETTEXTW ? texts : altTexts)[window];
    const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    auto* out = static_cast<char16_t*>(lParam);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return lengthClaim >= 0 ? lengthClaim : static_cast<intptr_t>(n) + 1;
  }
  int32_t GetWindowTextA(HWND window, char* out, int32_t size) override {
    if (size <= 0) return 0;
    const std::string& text = narrow[window];
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return static_cast<int32_t>(n);
  }
  int32_t GetWindowTextLengthA(HWND window) override {
    return static_cast<int32_t>(IsOwn(window) ? texts[window].size() : narrow[window].size());
  }
  bool SetWindowTextA(HWND window, const char* text) override {
    if (IsOwn(window)) return false;
    narrow[window] = text;
    return true;
  }

  uintptr_t firstOwn;
  std::map<HWND, std::u16string> texts;     // of the own controls
  std::map<HWND, std::u16string> altTexts;  // their alternative texts
  std::map<HWND, std::string> narrow;       // of the foreign windows
  // When not negative, the own controls answer this length whatever they copied.
  intptr_t lengthClaim = -1;

 private:
  ScopedInstall<IWindowTextHost, SetWindowTextHost> m_installed{this};
};

}  // namespace testsupport
