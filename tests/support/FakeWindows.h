/*
 * Keeps a tree of in-memory windows and answers the dialog and text calls of the code under test
 * from it. Constructing the object installs it as both hosts, installs a recording seam for the
 * item lookup and makes the root window; a test then adds children with Make and reads the results
 * through W and the public counters. A handle is the address of a Window that the object owns, so
 * handles die with it.
 */
#pragma once
// A dialog of fake windows for tests (foundation/DialogHelpers.h): the dialog
// host, the window-text host and the dialog-item lookup, all over one table
// of windows. They are installed while the object lives.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/ControlSeam.h"
#include "foundation/services/DialogHelpers.h"
#include "foundation/text/Unicode.h"

namespace testsupport {

class FakeWindows : public IDialogHost, public IWindowTextHost {
 public:
  struct Window {
    std::u16string text;
    bool visible = true;
    bool enabled = true;
    uint32_t style = 0;
    int32_t check = 0;
    RECT rect;
    int32_t id = 0;
    HWND parent = nullptr;
    std::vector<HWND> children;
  };

  FakeWindows() {
    m_previousDialog = SetDialogHost(this);
    m_previousText = SetWindowTextHost(this);
    m_previousSeam = SetControlSeam(&m_seam);
    dialog = Make(nullptr, 0);
  }
  ~FakeWindows() override {
    // Put back before the members are destroyed, so that no installed pointer outlives the object
    // or its seam. Objects whose lives overlap must end in reverse order of creation, since each
    // one restores what it found.
    SetDialogHost(m_previousDialog);
    SetWindowTextHost(m_previousText);
    SetControlSeam(m_previousSeam);
  }

  HWND Make(HWND parent, int32_t id, std::u16string text = u"", RECT rect = {}, uint32_t style = 0) {
    m_windows.emplace_back(new Window);
    // The handle is the Window's own address. The vector holds pointers, so its growth moves only
    // those, and earlier handles and references stay valid.
    HWND handle = reinterpret_cast<HWND>(m_windows.back().get());
    Window& w = W(handle);
    w.text = std::move(text);
    w.rect = rect;
    w.style = style;
    w.id = id;
    w.parent = parent;
    if (parent) {
      W(parent).children.push_back(handle);
      m_seam.SetDialogItem(parent, id, handle);
    }
    return handle;
  }
  // Nothing is checked here: the handle must come from Make on an object that is still alive, and
  // must not be null.
  Window& W(HWND handle) { return *reinterpret_cast<Window*>(handle); }

  // IDialogHost
  bool IsWindowVisible(HWND h) override { return W(h).visible; }
  bool IsWindowEnabled(HWND h) override { return W(h).enabled; }
  void EnableWindow(HWND h, bool enable) override { W(h).enabled = enable; }
  void ShowWindow(HWND h, bool show) override { W(h).visible = show; }
  uint32_t GetStyle(HWND h) override { return W(h).style; }
  void SetStyle(HWND h, uint32_t style) override {
    W(h).style = style;
    ++styleChanges;
  }
  int32_t GetButtonCheck(HWND h) override { return W(h).check; }
  void SetButtonCheck(HWND h, int32_t state) override { W(h).check = state; }
  void SetFocus(HWND h) override { focus = h; }
  RECT GetRectInParent(HWND h) override { return W(h).rect; }
  void MoveWindow(HWND h, const RECT& rect) override { W(h).rect = rect; }
  int32_t GetTextWidth(HWND, const char16_t* text) override { return 7 * WideLength(text); }
  int32_t GetDlgCtrlID(HWND h) override { return W(h).id; }
  void SetDlgCtrlID(HWND h, int32_t id) override { W(h).id = id; }
  HWND CreateStaticAfter(HWND model, const char16_t* text, const RECT& rect, int32_t id, uint32_t style) override {
    HWND parent = W(model).parent;
    HWND made = Make(parent, id, text, rect, style);
    // Z order: just after the model.
    std::vector<HWND>& siblings = W(parent).children;
    // Make has appended the new window as the last child, so it is taken off the end and put back
    // behind the model: with children a, b and model a, the list goes from a, b, new to a, new, b.
    // The model must have a parent, whose child list is used unchecked.
    siblings.pop_back();
    siblings.insert(std::find(siblings.begin(), siblings.end(), model) + 1, made);
    m_seam.SetDialogItem(parent, id, made);
    return made;
  }
  std::vector<HWND> GetChildWindows(HWND parent) override { return W(parent).children; }
  void* LoadWaitCursor() override {
    ++cursorLoads;
    return &cursorLoads;
  }

  // IWindowTextHost: every window is one of the program's own.
  intptr_t SendTextMessage(HWND h, uint32_t message, uintptr_t wParam, void* lParam) override {
    if (message == WM_ZQ_SETTEXTW) {
      W(h).text = static_cast<const char16_t*>(lParam);
      return 1;
    }
    if (message == WM_ZQ_GETTEXTW) {
      const std::u16string& text = W(h).text;
      // wParam counts the buffer's units with the terminator: for the text "Hello" and wParam 4,
      // three units "Hel" are copied, the zero goes to index 3 and 4 is returned.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(text.data(), n, static_cast<char16_t*>(lParam));
      static_cast<char16_t*>(lParam)[n] = 0;
      return static_cast<intptr_t>(n + 1);
    }
    return 0;
  }
  int32_t GetWindowTextA(HWND, char* out, int32_t size) override {
    if (size > 0) out[0] = 0;
    return 0;
  }
  int32_t GetWindowTextLengthA(HWND) override { return 0; }
  bool SetWindowTextA(HWND, const char*) override { return false; }

  HWND dialog;
  HWND focus = nullptr;
  int styleChanges = 0;
  int cursorLoads = 0;

 private:
  std::vector<std::unique_ptr<Window>> m_windows;
  RecordingControlSeam m_seam;
  IDialogHost* m_previousDialog;
  IWindowTextHost* m_previousText;
  IControlSeam* m_previousSeam;
};

}  // namespace testsupport
