/*
 * Ties each object kind to the function that adds its property pages and hands that table to the
 * rest of the program. InstallPropertyPages registers FindPropertyPages as the factory and puts
 * the maker of record pages into the dialog hooks, so it has to run before a lookup or a record
 * page can come through here. A kind is given pages by a new row in the table; the lookup needs no
 * change.
 */
#include "controls/PropertyPageFactory.h"

#include "controls/CustomTagPages.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/DocumentSheet.h"
#include "controls/FamilyPages.h"
#include "controls/IndividualPages.h"
#include "controls/LinkPages.h"
#include "controls/ObjectPages.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/RecordSheets.h"
#include "controls/SmallRecordPages.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"

namespace {

// One row per kind; a kind's later pages are added to its row's function.
const PropertyPageRow kRows[] = {
    {kTypePlace, &AddPlacePages},
    {kTypeEducation, &AddEducationPages},
    {kTypeOccupation, &AddOccupationPages},
    {kTypeSourceCitation, &AddSourcePages},
    {kTypeBookmark, &AddBookmarkPages},
    {kTypeContact, &AddContactPages},
    {kTypeHousehold, &AddHouseholdPages},
    {kTypeSpecialSymbol, &AddSpecialSymbolPages},
    {kTypePicture, &AddPicturePropertyPages},
    {kTypeIndividual, &AddIndividualPages},
    {kTypeLabel, &AddLabelPages},
    {kTypeSocialEntity, &AddSocialEntityPages},
    {kTypeShape, &AddShapePages},
    {kTypeSecret, &AddSecretPages},
    {kTypeSocialRelationship, &AddSocialRelationshipPages},
    {kTypeEmotionalRelationship, &AddEmotionalRelationshipPages},
    {kTypePedigreeLink, &AddPedigreeLinkPages},
    {kTypeTwin, &AddTwinPages},
    {kTypeUnion, &AddUnionPages},
    {kTypeGlobal, &AddDocumentPropertyPages},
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

// The rows are scanned from the top and the first match wins, so a second row for the same code
// would not be reached.
PropertyPagesFunc FindPropertyPages(int32_t typeCode) {
  for (const PropertyPageRow& row : kRows)
    if (row.typeCode == typeCode) return row.addPages;
  return nullptr;
}

void InstallPropertyPages() {
  SetPropertyPageFactory(&FindPropertyPages);
  // The hooks are read, changed in one member and written back, so that hooks set by other code
  // survive the call.
  DialogHooks hooks = GetDialogHooks();
  hooks.makeRecordPage = &MakeAnyRecordPage;
  SetDialogHooks(hooks);
  InstallCustomTagPages();
}
