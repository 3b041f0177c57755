#include "app/TagCommands.h"

#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "controls/TagEditor.h"
#include "controls/WindowHandle.h"

bool RunTagCommand(CZarqDocument& document, int command) {
  wxWindow* parent = CMainFrame::Get();
  if (command == kCmdTagEditor) {
    // Tags shown on the diagram and in the grids may have changed.
    if (EditCustomTags(document.Global(), parent) == IDOK) document.UpdateAllViews(0, nullptr);
    return true;
  }
  if (command == kCmdTagDefinitions) {
    ShowTagDefinitions(document.Global().Collections(), parent);
    return true;
  }
  return false;
}
