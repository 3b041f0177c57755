#pragma once
// Answers the modal dialogs a window test opens: while a ModalDialogs lives,
// every dialog that starts a modal run is handed, once its run has begun, to
// the next queued action (which looks at it, takes a screenshot, presses a
// key and ends it); a dialog with no action left is cancelled, so a test
// never hangs on a dialog nobody answers. Message boxes are dialogs of the
// program too and come here when the real box is installed.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class ModalDialogs final : public wxModalDialogHook {
 public:
  using Action = std::function<void(wxDialog& dialog)>;
  ModalDialogs() { Register(); }
  ~ModalDialogs() override { Unregister(); }
  ModalDialogs(const ModalDialogs&) = delete;
  ModalDialogs& operator=(const ModalDialogs&) = delete;

  void Queue(Action action) { m_actions.push_back(std::move(action)); }
  // The dialogs seen, oldest first, with their owners and titles.
  struct Seen {
    wxWindow* owner;
    std::string title;
    wxLayoutDirection direction;
  };
  const std::vector<Seen>& Dialogs() const { return m_seen; }

 protected:
  int Enter(wxDialog* dialog) override {
    m_seen.push_back({dialog->GetParent(), dialog->GetTitle().utf8_string(), dialog->GetLayoutDirection()});
    Action action;
    if (!m_actions.empty()) {
      action = std::move(m_actions.front());
      m_actions.pop_front();
    }
    // Runs inside the dialog's own modal loop.
    wxTheApp->CallAfter([dialog, action] {
      if (action) action(*dialog);
      else if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;  // the dialog runs
  }
  void Exit(wxDialog*) override {}

 private:
  std::deque<Action> m_actions;
  std::vector<Seen> m_seen;
};

}  // namespace testsupport
