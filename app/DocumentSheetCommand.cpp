#include "app/DocumentSheetCommand.h"

#include "app/DocumentWindows.h"
#include "app/ZarqView.h"
#include "controls/DocumentSheet.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/drawn/PageObjects.h"
#include "document/files/ZarqDoc.h"

bool ShowDocumentPropertiesForView(CZarqView& view) {
  const PtrArray& selection = view.GetSelection();
  // One object, or an individual with the pedigree link that hangs from it
  // (a click on a child may take both): that object's own sheet answers.
  if (selection.GetCount() == 1 || GetSelectionPrimaryObject(selection)) return false;
  CZarqDocument* document = view.GetZarqDocument();
  if (!document) return false;
  CGlobal& data = view.GetData();
  DocumentSheetRequest request;
  request.selection = &selection;
  request.view = static_cast<IDocumentView*>(&view);
  request.fileName = document->Model().GetPath();
  if (ShowDocumentSheet(data, view.GetFrame(), request) == kSheetOk) {
    document->Modify(true);
    view.RecomputeExtent();
    view.InvalidateAll();
  }
  return true;
}
