#include "controls/ExportProgress.h"

#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kRange = 1000;

CExportProgress::StepHook& TestHook() {
  static CExportProgress::StepHook hook;
  return hook;
}

std::chrono::milliseconds g_testDelay{0};

}  // namespace

void CExportProgress::SetStepHookForTests(StepHook hook, std::chrono::milliseconds delay) {
  TestHook() = std::move(hook);
  g_testDelay = delay;
}

CExportProgress::CExportProgress(wxWindow* parent, const wxString& title, const wxString& message,
                                 std::chrono::milliseconds delay)
    : m_parent(parent),
      m_title(title),
      m_message(message),
      m_start(std::chrono::steady_clock::now()),
      m_delay(TestHook() ? g_testDelay : delay),
      m_busy(std::make_unique<wxBusyCursor>()) {}

CExportProgress::~CExportProgress() {
  if (m_dialog) m_dialog->Hide();
  m_dialog.reset();
  m_busy.reset();
}

bool CExportProgress::Update(int64_t done, int64_t total) {
  if (m_cancelled) return false;
  const int value =
      total > 0 ? static_cast<int>(std::clamp<int64_t>(done * kRange / total, 0, kRange)) : 0;
  if (!m_dialog) {
    if (std::chrono::steady_clock::now() - m_start < m_delay) return true;
    // Not wxPD_AUTO_HIDE: the window goes with this object, not when the
    // bar is full, so the last step's writing is still shown as work.
    m_dialog = std::make_unique<wxProgressDialog>(
        m_title, m_message, kRange, m_parent,
        wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME | wxPD_SMOOTH);
    m_dialog->SetName("ExportProgress");
  }
  // Update paints the window and lets the others repaint; it answers
  // false once Cancel was pressed.
  if (!m_dialog->Update(std::min(value, kRange - 1))) m_cancelled = true;
  if (TestHook() && !m_cancelled) {
    TestHook()(*m_dialog);
    if (m_dialog->WasCancelled()) m_cancelled = true;
  }
  return !m_cancelled;
}
