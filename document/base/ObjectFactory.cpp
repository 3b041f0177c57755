#include "document/base/ObjectFactory.h"

#include <new>

#include "document/Global.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/pages/ViewSettings.h"
#include "document/pages/ZarqMap.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"

namespace {

template <class T>
IArchiveObject* Make() {
  return new T;
}

// A set read from a file holds the custom tags of a document: it starts as
// a copy of the built-in schema, as the data object's own set does.
IArchiveObject* MakeCollectionSet() { return CCollectionSet::MakeDocumentSet().release(); }

struct FactoryRow {
  int32_t code;
  IArchiveObject* (*make)();
};

// One row per concrete kind. A kind that arrives replaces its nullptr by
// &Make<CClass> (and includes its header above); nothing else changes.
constexpr FactoryRow kFactory[] = {
    {kTypeObjectColors, &Make<CObjectColors>},
    {kTypeDocumentSettings, &Make<CViewSettings>},
    {kTypeGlobal, &Make<CGlobal>},
    {CCollectionSet::kTypeCode, &MakeCollectionSet},
    {kTypeZarqMap, &Make<CZarqMap>},
    {kTypeBookmark, &Make<CBookmark>},
    {kTypeIndividual, &Make<CIndividual>},
    {kTypeFamily, &Make<CFamily>},
    {kTypePedigreeLink, &Make<CPedigreeLink>},
    {kTypePicture, &Make<CPicture>},
    {kTypeEmotionalRelationship, &Make<CEmotionalRelationship>},
    {kTypeTwin, &Make<CTwin>},
    {kTypeLabel, &Make<CLabel>},
    {kTypeShape, &Make<CShape>},
    {kTypeSocialEntity, &Make<CSocialEntity>},
    {kTypePlace, &Make<CPlace>},
    {kTypeSourceCitation, &Make<CSourceCitation>},
    {kTypeEducation, &Make<CEducation>},
    {kTypeOccupation, &Make<COccupation>},
    {kTypeContact, &Make<CContact>},
    {kTypeUnion, &Make<CUnion>},
    {kTypeSocialRelationship, &Make<CSocialRelationship>},
    {kTypeHousehold, &Make<CHousehold>},
    {kTypeSecret, &Make<CSecret>},
    {kTypeSpecialSymbol, &Make<CSpecialSymbol>},
    {kTypePrivacyProfile, &Make<CPrivacyProfile>},
};

}  // namespace

IArchiveObject* CreateObjectByType(int32_t code) {
  for (const FactoryRow& row : kFactory) {
    if (row.code != code) continue;
    if (!row.make) return nullptr;
    try {
      return row.make();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return nullptr;
}

IRuntimeObject* CreateDocumentObject(int32_t code) {
  IArchiveObject* object = CreateObjectByType(code);
  if (!object) return nullptr;
  if (IArchiveObject* kind = object->QueryKind(kKindRuntime)) return static_cast<IRuntimeObject*>(kind);
  delete object;
  return nullptr;
}

std::vector<int32_t> FactoryCodes() {
  std::vector<int32_t> codes;
  for (const FactoryRow& row : kFactory) codes.push_back(row.code);
  return codes;
}

std::vector<int32_t> MissingFactoryCodes() {
  std::vector<int32_t> codes;
  for (const FactoryRow& row : kFactory)
    if (!row.make) codes.push_back(row.code);
  return codes;
}

void InstallObjectFactory() {
  SetArchiveObjectFactory(&CreateObjectByType);
  // The model's reference lists name runtime objects only (a colour record
  // travels by a reference of its own).
  SetArchiveListKind(kKindRuntime);
  // An object's references per field (sources, places, contacts...) name
  // records only: a page or the document's data object read there would be
  // left behind by a paste and called through once gone.
  SetArchiveNestedListKind(kKindDataRecord);
  // The catalogue asks a prototype of each kind what its objects answer.
  SetPrototypeFactory(&CreateDocumentObject);
}
