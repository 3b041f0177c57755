#include "app/online/OnlineWindows.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/online/VersionDialogs.h"
#include "online/OnlineWindowHooks.h"

void InstallOnlineWindowHooks() {
  OnlineWindowHooks hooks;
  // A wait cursor only on the main thread, with a window to show it on.
  hooks.beginBusy = [] {
    if (!wxTheApp || !wxThread::IsMain() || !wxTheApp->GetTopWindow()) return false;
    wxBeginBusyCursor();
    return true;
  };
  hooks.endBusy = [] { wxEndBusyCursor(); };
  hooks.incorrectFileVersion = [](const std::u16string& versionText, const std::u16string& fileName) {
    ShowIncorrectFileVersionDialog(versionText, 0, fileName);
  };
  hooks.fileVersionWarning = &ShowFileVersionWarning;
  SetOnlineWindowHooks(std::move(hooks));
}
