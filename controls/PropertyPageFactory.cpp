#include "controls/PropertyPageFactory.h"

#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/FamilyPages.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/SmallRecordPages.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"

namespace {

int PageCountAfter(CPropertySheetBase& sheet, int before) { return sheet.GetPageCount() - before; }

// Records that name their sources and are named by others.
int AddRecordPagesWithReferences(void* sheet, CZarqObject& object, bool) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  s.AddRecordPagesWithReferences(nullptr, object);
  return PageCountAfter(s, before);
}

// One row per kind; a kind's later pages are added to its row's function.
const PropertyPageRow kRows[] = {
    {kTypePlace, &AddRecordPagesWithReferences},
    {kTypeEducation, &AddRecordPagesWithReferences},
    {kTypeOccupation, &AddRecordPagesWithReferences},
    {kTypeBookmark, &AddBookmarkPages},
    {kTypeContact, &AddContactPages},
    {kTypeHousehold, &AddHouseholdPages},
    {kTypeSpecialSymbol, &AddSpecialSymbolPages},
    {kTypePicture, &AddPicturePropertyPages},
    {kTypeFamily, &AddFamilyPages},
};

// The record pages of sheets: the Pictures page here, the others where the
// record pages are made.
CPropertyPageBase* MakeAnyRecordPage(void* view, IRuntimeObject& object, uint32_t templateId) {
  if (templateId == kPicturesPageTemplate) return MakePicturesPage(view, object);
  return MakeRecordPage(view, object, templateId);
}

}  // namespace

std::span<const PropertyPageRow> PropertyPageRows() { return kRows; }

PropertyPagesFunc FindPropertyPages(int32_t typeCode) {
  for (const PropertyPageRow& row : kRows)
    if (row.typeCode == typeCode) return row.addPages;
  return nullptr;
}

void InstallPropertyPages() {
  SetPropertyPageFactory(&FindPropertyPages);
  DialogHooks hooks = GetDialogHooks();
  hooks.makeRecordPage = &MakeAnyRecordPage;
  SetDialogHooks(hooks);
}
