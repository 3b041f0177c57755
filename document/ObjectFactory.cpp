/*
 * Turns a type code into a new object of the matching concrete class. A single constant table
 * pairs codes with makers, and both the creators and the code lists walk it, so they agree on
 * which kinds exist. CreateObjectByType does the search, and CreateDocumentObject builds on it but
 * keeps only objects that answer as runtime objects. InstallObjectFactory registers the plain
 * search as the archive object factory.
 */
#include "document/ObjectFactory.h"

#include <new>

#include "document/Global.h"
#include "document/RuntimeObject.h"
#include "document/ZarqMap.h"
#include "objects/DataRecords.h"
#include "objects/Family.h"
#include "objects/Individual.h"
#include "objects/Labels.h"
#include "objects/ObjectColors.h"
#include "objects/PedigreeLink.h"
#include "objects/PictureRecord.h"
#include "objects/Relationships.h"
#include "objects/Shapes.h"
#include "objects/SourceCitations.h"
#include "objects/Symbols.h"
#include "objects/Twins.h"
#include "objects/Union.h"

namespace {

// Each instance has the same signature, which lets the table hold the makers as plain function
// pointers. The new object belongs to the caller.
template <class T>
IArchiveObject* Make() {
  return new T;
}

struct FactoryRow {
  int32_t code;
  IArchiveObject* (*make)();
};

// One row per concrete kind. A kind that arrives replaces its nullptr by
// &Make<CClass> (and includes its header above); nothing else changes.
constexpr FactoryRow kFactory[] = {
    {kTypeObjectColors, &Make<CObjectColors>},
    {kTypeDocumentSettings, nullptr},       // CDocumentSettings
    {kTypeGlobal, &Make<CGlobal>},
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
    // A listed kind without a maker gives the same null as an unknown code.
    if (!row.make) return nullptr;
    // Running out of memory also ends as null; other exceptions from a constructor pass through to
    // the caller.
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
  // An object that does not answer to the runtime kind is deleted below, since nothing else holds
  // it yet.
  if (IArchiveObject* kind = object->QueryKind(kKindRuntime)) return static_cast<IRuntimeObject*>(kind);
  delete object;
  return nullptr;
}

std::vector<int32_t> FactoryCodes() {
  std::vector<int32_t> codes;
  for (const FactoryRow& row : kFactory) codes.push_back(row.code);
  return codes;
}

// As the table stands, this returns just kTypeDocumentSettings.
std::vector<int32_t> MissingFactoryCodes() {
  std::vector<int32_t> codes;
  for (const FactoryRow& row : kFactory)
    if (!row.make) codes.push_back(row.code);
  return codes;
}

void InstallObjectFactory() { SetArchiveObjectFactory(&CreateObjectByType); }
