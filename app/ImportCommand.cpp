#include "app/ImportCommand.h"

#include "app/ZarqView.h"
#include "document/Global.h"
#include "platform/WinTypes.h"

bool RunImportCommand(CZarqView& view, int32_t) {
  if (view.GetData().RunImportDialog(&view) != IDOK) return false;
  // The merged objects may lie beyond what the view could scroll to.
  view.RecomputeExtent();
  view.InvalidateAll();
  return true;
}
