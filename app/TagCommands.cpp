#include "app/TagCommands.h"

#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "app/ZarqView.h"
#include "controls/TagEditor.h"
#include "controls/WindowHandle.h"

bool RunTagCommand(CZarqDocument& document, int command) {
  wxWindow* parent = CMainFrame::Get();
  if (command == kCmdTagEditor) {
    // The editor changes the document's tags: a protected document refuses
    // it as its view refuses its own edits.
    CZarqView* view = CZarqView::GetActive();
    if (!view || view->GetZarqDocument() != &document) view = dynamic_cast<CZarqView*>(document.GetFirstView());
    if (view && view->IsReadOnlyRefused()) return true;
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
