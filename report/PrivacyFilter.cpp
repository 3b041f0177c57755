#include "report/PrivacyFilter.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"

std::u16string PrivacyWarningText(int32_t stripped, int32_t percentage) {
  return u"The privacy filter has removed " + Utf8ToU16(std::to_string(stripped)) +
         u" living individuals which represents " + Utf8ToU16(std::to_string(percentage)) +
         u"% of the total document.\n\tTo turn off the privacy filter, visit the \"Privacy\" tab and uncheck the "
         u"option \"Remove All Living Individuals\".\n";
}

namespace {

// The tags of one kind of object that the filter empties, looked up once
// for the whole document rather than for each object.
using TagIds = std::vector<int32_t>;

// What a file said under tags of its own (a residence, an event, a
// religion, with their dates and places) is private like the rest.
TagIds CustomTagIds(CGlobal& clone, int32_t kind) {
  TagIds ids;
  CCollection* collection = clone.GetCollection(kind);
  if (!collection) return ids;
  PtrArray tags;
  collection->ListCustomTags(tags);
  for (void* item : tags) ids.push_back(static_cast<CPropertyDef*>(item)->GetId());
  return ids;
}

TagIds NamedTagIds(CGlobal& clone, int32_t kind, std::initializer_list<const char*> names) {
  TagIds ids;
  CCollection* collection = clone.GetCollection(kind);
  if (!collection) return ids;
  for (const char* name : names)
    if (const CPropertyDef* definition = collection->FindDefinitionByName(name)) ids.push_back(definition->GetId());
  return ids;
}

void ClearTags(IRuntimeObject& object, const TagIds& ids) {
  for (const int32_t id : ids) {
    PropertyValue empty;
    object.SetProperty(id, empty, 0);
  }
}

bool IsLivingPerson(CNodeObject* node) {
  if (!node || node->GetTypeCode() != kTypeIndividual) return false;
  auto* person = static_cast<CIndividual*>(node);
  return !person->IsLabel() && !person->IsDeceased();
}

struct FamilyTags {
  TagIds unions;
  TagIds family;
};

FamilyTags FamilyTagIds(CGlobal& clone) {
  FamilyTags tags;
  tags.unions = NamedTagIds(clone, kTypeUnion,
                            {"Date", "Place", "Officiator", "Witnesses", "Source", "Divorce.Date", "Divorce.Place",
                             "Divorce.Officiator", "Divorce.Attorney.Husband", "Divorce.Attorney.Wife",
                             "Divorce.Source", "Comment"});
  tags.family = NamedTagIds(clone, kTypeFamily, {"Comment"});
  const TagIds custom = CustomTagIds(clone, kTypeFamily);
  tags.family.insert(tags.family.end(), custom.begin(), custom.end());
  return tags;
}

// A family with a living partner is part of that partner's private life:
// when and where they married, separated or lived together, and what the
// file noted of them, go as the partner's own events do. The family itself,
// its partners' links and its children stay.
bool StripFamilyOfTheLiving(const FamilyTags& tags, CFamily& family) {
  std::vector<CNodeObject*> parents;
  family.GetParents(parents);
  bool living = false;
  for (CNodeObject* parent : parents) living = living || IsLivingPerson(parent);
  if (!living) return false;
  for (void* item : family.GetUnions())
    if (auto* union_ = static_cast<IRuntimeObject*>(item)) ClearTags(*union_, tags.unions);
  ClearTags(family, tags.family);
  return true;
}

}  // namespace

PrivacyFilterResult ApplyPrivacyFilter(CGlobal& clone, uint32_t privacy, LogControl* log) {
  PrivacyFilterResult result;
  const bool living = (privacy & kPrivacyRemoveLiving) != 0;
  const bool emotional = (privacy & kPrivacyRemoveEmotional) != 0;
  const bool contacts = (privacy & kPrivacyRemoveContacts) != 0;
  if (!living && !emotional && !contacts) return result;

  const int32_t birth = (privacy & kPrivacyKeepFullBirthDate)   ? CIndividual::kStripBirthFull
                        : (privacy & kPrivacyKeepYearAndMonth) ? CIndividual::kStripBirthYearAndMonth
                                                               : CIndividual::kStripBirthRemove;
  PtrArray all;
  clone.GetAllObjects(all);
  const TagIds personTags = living ? CustomTagIds(clone, kTypeIndividual) : TagIds();
  PtrArray doomed;
  for (void* item : all) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    const int32_t kind = object->GetTypeCode();
    if (kind == kTypeIndividual && living) {
      auto* person = static_cast<CIndividual*>(object);
      // A person drawn twice is one person; a label is no person at all.
      if (!person->IsHolder() || person->IsLabel()) continue;
      ++result.individuals;
      if (person->IsDeceased()) continue;
      person->StripPrivateData((privacy & kPrivacyRemoveNames) != 0, birth);
      ClearTags(*person, personTags);
      ++result.stripped;
    } else if (kind == kTypeEmotionalRelationship && emotional) {
      doomed.Add(object);
      ++result.emotionalRemoved;
    } else if (kind == kTypeContact && contacts) {
      doomed.Add(object);
      ++result.contactsRemoved;
    }
  }
  if (result.stripped > 0) {
    const FamilyTags familyTags = FamilyTagIds(clone);
    for (void* item : all) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (object && object->GetTypeCode() == kTypeFamily &&
          StripFamilyOfTheLiving(familyTags, *static_cast<CFamily*>(object)))
        ++result.familiesStripped;
    }
    result.percentage = static_cast<int32_t>(int64_t{result.stripped} * 100 / result.individuals);
    result.warning = PrivacyWarningText(result.stripped, result.percentage);
    LogAppendKind(log, 4, result.warning.c_str());
  }
  if (!doomed.IsEmpty()) clone.RemoveObjects(doomed);
  return result;
}
