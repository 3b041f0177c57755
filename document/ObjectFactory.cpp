#include "document/ObjectFactory.h"

#include <new>

#include "document/Global.h"
#include "document/RuntimeObject.h"
#include "document/ZarqMap.h"
#include "objects/ObjectColors.h"

namespace {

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
    {kTypeBookmark, nullptr},               // CBookmark
    {kTypeIndividual, nullptr},             // CIndividual
    {kTypeFamily, nullptr},                 // CFamily
    {kTypePedigreeLink, nullptr},           // CPedigreeLink
    {kTypePicture, nullptr},                // CPicture
    {kTypeEmotionalRelationship, nullptr},  // CEmotionalRelationship
    {kTypeTwin, nullptr},                   // CTwin
    {kTypeLabel, nullptr},                  // CLabel
    {kTypeShape, nullptr},                  // CShape
    {kTypeSocialEntity, nullptr},           // CSocialEntity
    {kTypePlace, nullptr},                  // CPlace
    {kTypeSourceCitation, nullptr},         // CSourceCitation
    {kTypeEducation, nullptr},              // CEducation
    {kTypeOccupation, nullptr},             // COccupation
    {kTypeContact, nullptr},                // CContact
    {kTypeUnion, nullptr},                  // CUnion
    {kTypeSocialRelationship, nullptr},     // CSocialRelationship
    {kTypeHousehold, nullptr},              // CHousehold
    {kTypeSecret, nullptr},                 // CSecret
    {kTypeSpecialSymbol, nullptr},          // CSpecialSymbol
    {kTypePrivacyProfile, nullptr},         // CPrivacyProfile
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

void InstallObjectFactory() { SetArchiveObjectFactory(&CreateObjectByType); }
