/*
 * Gives open windows and the layers above them their texts again. RetranslateAll runs the
 * catalogue hook first, then the dialogs and sheets, then the menu hook, so windows are rewritten
 * from texts already renewed. The hooks are one set shared by the whole program, and a null one is
 * skipped.
 */
#include "controls/Retranslate.h"

#include <vector>

#include "controls/DialogBase.h"
#include "foundation/services/ReportSeam.h"

namespace {

RetranslateHooks& Hooks() {
  static RetranslateHooks hooks;
  return hooks;
}

// Looks the pointer up without using what it points to, so it may be asked about a window already
// destroyed.
bool IsOpen(wxWindow* window) { return GetOpenWindowList().Find(window) >= 0; }

}  // namespace

RetranslateHooks SetRetranslateHooks(const RetranslateHooks& hooks) {
  RetranslateHooks previous = Hooks();
  Hooks() = hooks;
  return previous;
}

const RetranslateHooks& GetRetranslateHooks() { return Hooks(); }

int RetranslateOpenDialogs() {
  // A copy: a window's own handler may open or close another while it
  // rewrites its texts; each is checked to be still open when its turn
  // comes.
  const PtrArray& list = GetOpenWindowList();
  std::vector<wxWindow*> windows;
  windows.reserve(static_cast<size_t>(list.GetCount()));
  for (int32_t i = list.GetCount(); i-- > 0;) windows.push_back(static_cast<wxWindow*>(list.GetAt(i)));
  int done = 0;
  for (wxWindow* window : windows) {
    if (!IsOpen(window) || window->IsBeingDeleted()) continue;
    if (auto* dialog = dynamic_cast<CDialogBase*>(window)) {
      // A window not yet made is passed over and not counted.
      if (!dialog->IsMade()) continue;
      dialog->RetranslateTexts();
      ++done;
    } else if (auto* sheet = dynamic_cast<CPropertySheetBase*>(window)) {
      if (!sheet->IsMade()) continue;
      sheet->RetranslateTexts();
      ++done;
    }
  }
  return done;
}

void RetranslateAll() {
  // Copied, so a hook that installs another set does not change this run.
  const RetranslateHooks hooks = Hooks();
  if (hooks.applyCatalogueTexts) hooks.applyCatalogueTexts();
  RetranslateOpenDialogs();
  if (hooks.translateMenus) hooks.translateMenus();
}

bool TranslationEditingAllowed() { return !IsReportRunning(); }
