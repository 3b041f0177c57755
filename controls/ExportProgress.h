#pragma once
// The progress window of a long export: a bar, the time taken and left,
// and Cancel. It shows only once the work has run for a moment, so a quick
// export never flashes a window; while it shows, the program's other
// windows take no input (the work runs on the main thread, which keeps
// them painted between steps) and the wait cursor is up from the start.

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class wxBusyCursor;
class wxProgressDialog;
class wxWindow;

class CExportProgress {
 public:
  // `delay`: how long the work runs before the window shows (zero: at
  // the first step).
  CExportProgress(wxWindow* parent, const wxString& title, const wxString& message,
                  std::chrono::milliseconds delay = std::chrono::milliseconds(300));
  ~CExportProgress();
  CExportProgress(const CExportProgress&) = delete;
  CExportProgress& operator=(const CExportProgress&) = delete;

  // The work has done `done` of `total`; false once the user cancelled.
  bool Update(int64_t done, int64_t total);
  bool Cancelled() const noexcept { return m_cancelled; }
  // The window, null until it shows.
  wxProgressDialog* Window() const noexcept { return m_dialog.get(); }

  // For tests: called with the window at every step while it shows; the
  // window shows after `delay` instead (null removes the hook).
  using StepHook = std::function<void(wxProgressDialog&)>;
  static void SetStepHookForTests(StepHook hook, std::chrono::milliseconds delay = std::chrono::milliseconds(0));

 private:
  wxWindow* m_parent;
  wxString m_title;
  wxString m_message;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::milliseconds m_delay;
  std::unique_ptr<wxBusyCursor> m_busy;
  std::unique_ptr<wxProgressDialog> m_dialog;
  bool m_cancelled = false;
};
