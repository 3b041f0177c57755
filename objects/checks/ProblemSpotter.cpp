/*
 * Searches a document for contradictions in dates, family links and drawing positions, and records
 * each as a text with the objects concerned. One walk over the objects runs the checks on single
 * objects and gathers the individuals and families, which the overlap checks then compare. The
 * result is kept in a list attached to the document and is computed again only when a flag on the
 * document says it is no longer current. Since a new computation replaces the records, callers
 * hold on to a problem by a key of copied values and look it up again before fixing it. The fix
 * runs as one undo transaction.
 */
#include "objects/checks/ProblemSpotter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/dates/DateValue.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/PersonFamilies.h"
#include "objects/search/ObjectSearch.h"

namespace {

namespace P = Props::Individual;


// --- texts

std::u16string Replace(std::u16string text, std::u16string_view token, std::u16string_view with) {
  // Only the first occurrence is replaced, and a text without the token comes back unchanged.
  const size_t at = text.find(token);
  if (at != std::u16string::npos) text.replace(at, token.size(), with);
  return text;
}

std::u16string Number(int64_t n) { return Utf8ToU16(std::to_string(n)); }

// A span as "#W" shows it: its size in its largest known unit.
std::u16string SpanWords(DateValue span) {
  // The sign is dropped because the surrounding sentence already says before or after. A span that
  // has no largest unit to show falls back to the full format.
  span.flags &= ~DateValue::kNegative;
  std::u16string out;
  if (!span.FormatSpanLargestUnit(out)) span.FormatSpan(out);
  return out;
}

std::u16string PackedToWide(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

// --- dates

// The date (or age) of a property; false when it has none. A stored text
// that is no date is handed out in `freeText`.
bool ReadDate(IRuntimeObject& object, int32_t id, DateValue& out, std::u16string* freeText = nullptr) {
  // Clearing first means that a false result leaves an empty date, so callers such as DatesOf can
  // ignore the return value.
  out.Clear();
  PropertyValue value;
  object.GetProperty(id, value, 0);
  // A value may hold the date itself or its encoded form. The encoded form is tested for being
  // empty and for being free text before it is decoded, because free text has no date to decode.
  if (const DateValue* date = value.GetDateValue()) {
    out = *date;
    return !out.IsEmpty();
  }
  const char* bytes = value.GetDateData();
  if (IsEncodedDateEmpty(bytes)) return false;
  if (const char* text = GetFreeTextOfEncoded(bytes)) {
    if (freeText) *freeText = PackedToWide(text);
    return false;
  }
  out.Decode(bytes);
  return !out.IsEmpty();
}

// Runs from the first date to the second, so it is negative when the second is earlier. If either
// date is missing the span stays empty, which lets callers work with incomplete dates without
// testing them first.
DateValue Span(const DateValue& from, const DateValue& to) {
  DateValue span;
  if (from.IsEmpty() || to.IsEmpty()) return span;
  span.SetDifference(from, to);
  return span;
}

bool IsKnown(const DateValue& span) { return span.HasYear(); }
// Equal dates give a zero span, which counts as neither before nor after, so events on one day
// raise no complaint about their order.
bool IsZero(const DateValue& span) { return span.year == 0 && span.month == 0 && span.day == 0; }
// Known, not negative and not zero: the second date lies after the first.
bool IsAfter(const DateValue& span) { return IsKnown(span) && !span.IsNegative() && !IsZero(span); }
bool IsBefore(const DateValue& span) { return IsKnown(span) && span.IsNegative() && !IsZero(span); }

struct PersonDates {
  DateValue birth, death;
};

// A null person gives two empty dates. Families without a known father or mother can therefore run
// through the same rules, whose spans then stay empty.
PersonDates DatesOf(CIndividual* person) {
  PersonDates dates;
  if (person) {
    ReadDate(*person, P::kBirthDate, dates.birth);
    ReadDate(*person, P::kDeathDate, dates.death);
  }
  return dates;
}

// The type code decides whether the cast is valid; null and objects of other kinds give null.
CIndividual* AsIndividual(IRuntimeObject* object) {
  return object && object->GetTypeCode() == kTypeIndividual ? static_cast<CIndividual*>(object) : nullptr;
}

// --- the checker

class Checker {
 public:
  // Keeps references to the document and to the caller's vector, so both have to outlive the
  // checker. It is made for a single run, as the gathered lists are not reset.
  Checker(CGlobal& global, std::vector<ProblemRecord>& out) : m_global(global), m_out(out) {}

  void Run() {
    // The checks read back references to find links and twins, so these are brought up to date
    // before the first object is looked at.
    m_global.UpdateReferences();
    const ScopedPersonLinkTable links(m_global);
    for (PtrArray* list : {&m_global.DrawnObjects(), &m_global.OtherObjects()})
      for (void* item : *list)
        if (item) CheckObject(*static_cast<IRuntimeObject*>(item));
    // The overlap checks come last because the lists they compare are filled by the walk above.
    // Their records therefore follow those of the single objects.
    CheckIndividualOverlaps();
    CheckFamilyOverlaps();
  }

 private:
  void Add(IRuntimeObject* object, IRuntimeObject* related, int32_t kind, std::u16string text,
           CPedigreeLink* fix = nullptr) {
    // A non-null fix link is what marks a record as repairable: ProblemFix refuses a record
    // without one.
    m_out.push_back(ProblemRecord{object, related, fix, kind, std::move(text)});
  }

  void CheckObject(IRuntimeObject& object) {
    CheckDates(object);
    const int32_t type = object.GetTypeCode();
    if (type == kTypeIndividual) CheckIndividual(static_cast<CIndividual&>(object));
    else if (type == kTypeFamily) CheckFamily(static_cast<CFamily&>(object));
  }

  void CheckDates(IRuntimeObject& object) {
    CCollection* collection = m_global.GetCollection(object.GetTypeCode());
    if (!collection) return;
    // Property ids start at 1, and a kind of object without a collection has no rows to look
    // through.
    for (int32_t id = 1; id < collection->GetIdCount(); ++id) {
      const CPropertyDef* definition = collection->GetDefinition(id);
      // Retired and GEDCOM rows repeat a date that has its own row.
      if (!definition || definition->GetValueType() != kValueDate || definition->IsRetired() ||
          definition->IsGedcomRow())
        continue;
      DateValue date;
      std::u16string freeText;
      // Only a text that could not be read as a date is reported. A property with a proper date,
      // or with nothing in it, is passed over.
      if (ReadDate(object, id, date, &freeText) || freeText.empty()) continue;
      std::u16string text = Replace(u"The date '#X' is invalid for #U", u"#X", freeText);
      Add(&object, nullptr, kProblemInvalidDate, Replace(std::move(text), u"#U", Utf8ToU16(collection->GetDisplayName(id))));
    }
  }

  void CheckIndividual(CIndividual& person) {
    // Labels are added to the list before they are sorted out, so they skip the personal checks
    // but still take part in the overlap check.
    m_individuals.push_back(&person);
    if (person.IsLabel()) return;
    // The age as the symbol shows it: to the death, else to the document's
    // reference date (today when it has none).
    const PersonDates dates = DatesOf(&person);
    DateValue age;
    // A deceased person without a death date gets an empty span and so no age record; the
    // reference date is not used in its place.
    if (person.IsDeceased()) age = Span(dates.birth, dates.death);
    else age = Span(dates.birth, m_global.GetReferenceDate());
    if (IsKnown(age)) {
      if (age.IsNegative() && !IsZero(age)) {
        // The age limit is only tried when the span is not negative, so a person gets at most one
        // record about age. An age equal to kProblemMaxAge is still accepted.
        Add(&person, nullptr, kProblemDiedBeforeBirth, u"The individual died before he was born");
      } else if (age.HasYear() && age.year > kProblemMaxAge) {
        if (person.IsDeceased())
          Add(&person, nullptr, kProblemDiedOld, u"The individual died at the age of " + Number(age.year));
        else
          Add(&person, nullptr, kProblemOldAndAlive,
              u"The individual is " + Number(age.year) + u" years old and still alive");
      }
    }
    // A person may appear several times in the drawing. Only the holder goes on from here, so
    // links and birth families are judged once per person.
    if (!person.IsHolder()) return;
    bool linked = false;
    // The entries are IRuntimeObject pointers stored as void. The person is converted to that base
    // before the comparison because the address of a base part may differ from that of the whole
    // object.
    for (void* item : person.BackReferences()) {
      // The holder names itself as its holder: only another appearance
      // links it.
      if (!item || item == static_cast<void*>(static_cast<IRuntimeObject*>(&person))) continue;
      const int32_t type = static_cast<IRuntimeObject*>(item)->GetTypeCode();
      if (type == kTypePedigreeLink || type == kTypeIndividual || type == kTypeEmotionalRelationship || type == kTypeSocialRelationship) {
        linked = true;
        break;
      }
    }
    if (!linked) Add(&person, nullptr, kProblemNotLinked, u"The individual is not linked to anyone in the family tree");
    // Birth families through any appearance of the person; one family
    // reached twice counts once.
    PtrArray appearances;
    person.CollectDuplicates(appearances);
    std::unordered_set<const CFamily*> families;
    for (void* appearance : appearances) {
      for (void* item : static_cast<CIndividual*>(appearance)->BackReferences()) {
        auto* object = static_cast<IRuntimeObject*>(item);
        if (!object || object->GetTypeCode() != kTypePedigreeLink) continue;
        auto* link = static_cast<CPedigreeLink*>(object);
        // A link may refer back to the person without being that person's own link, so its
        // individual has to be this very appearance.
        if (link->GetLinkType() == kLinkTypeBiological && link->GetFamily() &&
            link->GetIndividual() == static_cast<CIndividual*>(appearance))
          families.insert(link->GetFamily());
      }
    }
    if (families.size() >= 2)
      Add(&person, nullptr, kProblemSeveralBirthFamilies,
          u"The individual is linked to " + Number(static_cast<int64_t>(families.size())) + u" biological families");
  }

  // --- families

  std::u16string PageNameOf(int32_t pageIndex) { return PackedToWide(m_global.GetPageName(pageIndex)); }

  // Checks one family in a fixed order: its parents and union dates, then each link, then twins,
  // then the number of parents and the children's births. As with individuals, a label is gathered
  // for the overlap check and then left.
  void CheckFamily(CFamily& family) {
    m_families.push_back(&family);
    if (family.GetFamilyFlags() & kFamilyIsLabel) return;
    std::vector<CIndividual*> parents;
    for (void* item : family.GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(item);
      // A null link also gives a null person, so testing the person is enough before the link is
      // used.
      CIndividual* person = link ? AsIndividual(link->GetIndividual()) : nullptr;
      if (person && link->IsParentLink() && !person->IsLabel()) parents.push_back(person);
    }
    CIndividual* father = nullptr;
    CIndividual* mother = nullptr;
    for (CIndividual* parent : parents) {
      // The first male and the first female parent are taken. With two male parents the first
      // becomes the father and the mother stays null; the second still counts as a parent but
      // takes no part in the rules on a father's dates.
      if (!father && parent->GetGender() == kGenderMale) father = parent;
      else if (!mother && parent->GetGender() == kGenderFemale) mother = parent;
    }
    const PersonDates fatherDates = DatesOf(father), motherDates = DatesOf(mother);
    std::vector<DateValue> relationDates = RelationshipDates(family);

    std::unordered_set<const CIndividual*> seen;
    std::vector<CIndividual*> biological;
    std::unordered_map<const CIndividual*, const CTwin*> twinOf;
    int32_t children = 0;
    POINT anchors[4];
    family.GetAnchorPoints(anchors);
    for (void* item : family.GetLinks()) {
      auto* link = static_cast<CPedigreeLink*>(item);
      CIndividual* person = link ? AsIndividual(link->GetIndividual()) : nullptr;
      if (!person || person->IsLabel()) continue;
      // Comparing holders makes two appearances of one person count as the same. A second link is
      // reported and then still goes through the remaining checks.
      if (!seen.insert(&person->Holder()).second)
        Add(link, person, kProblemDoubledLink,
            u"Two pedigree links are connecting the same individual with his/her family");
      const bool parentLink = link->IsParentLink();
      if (parentLink) {
        const PersonDates dates = DatesOf(person);
        // Every union date is held against this parent, and a date can add one record: before
        // birth is tried first, after death only if that does not apply.
        for (const DateValue& date : relationDates) {
          const DateValue sinceBirth = Span(dates.birth, date);
          const DateValue sinceDeath = Span(dates.death, date);
          if (IsBefore(sinceBirth))
            Add(person, &family, kProblemRelationshipBeforeBirth,
                Replace(u"The individual entered into a relationship #W before birth", u"#W", SpanWords(sinceBirth)));
          else if (IsAfter(sinceDeath))
            Add(person, &family, kProblemRelationshipAfterDeath,
                Replace(u"The individual entered into a relationship #W after death", u"#W", SpanWords(sinceDeath)));
        }
      } else {
        ++children;
        if (link->GetLinkType() == kLinkTypeBiological) {
          biological.push_back(person);
          // Twins are remembered for biological children only, the same children that
          // CheckChildren receives.
          if (link->GetTwin()) twinOf[person] = link->GetTwin();
        }
        const int32_t x = link->GetStartX();
        // A start exactly on either anchor still counts as connected. With anchors at 100 and 300,
        // a link starting at 300 passes and one at 301 is reported.
        if (x < anchors[2].x || x > anchors[3].x)
          Add(link, &family, kProblemChildOffLine, u"The child is not connected to the family line");
        // This relies on the order of the link types: those numbered above the biological one are
        // handled here, so inserting or reordering types changes who is checked.
        if (link->GetLinkType() > kLinkTypeBiological) {
          const DateValue birth = DatesOf(person).birth;
          const DateValue afterMother = Span(motherDates.death, birth);
          const DateValue afterFather = Span(fatherDates.death, birth);
          // A missing mother has no death date and so gives an empty span; the mother passed on as
          // the related object is therefore not null here.
          if (IsAfter(afterMother))
            Add(person, mother, kProblemAdoptedAfterMotherDied,
                Replace(u"The child was adopted #W after his/her adoptive mother died", u"#W", SpanWords(afterMother)));
          if (IsAfter(afterFather))
            Add(person, father, kProblemAdoptedAfterFatherDied,
                Replace(u"The child was adopted #W after his/her adoptive father died", u"#W", SpanWords(afterFather)));
        }
        if (person->GetGender() == kGenderPet && link->GetLinkType() != kLinkTypeAdopted)
          Add(link, person, kProblemPetNotAdopted, u"A pet is always 'adopted' by a family");
      }
      // The link's own mark is not part of its undo image: the pages say
      // whether the two ends are apart.
      if (link->IsMisplaced() || person->GetPageIndex() != family.GetPageIndex()) {
        std::u16string text = u"The family in ZarqMap '" + PageNameOf(family.GetPageIndex()) + u"' is missing " +
                              (parentLink ? u"parent" : u"child") + u" '" + Utf8ToU16(person->GetDisplayName()) +
                              u"' located ZarqMap '" + PageNameOf(person->GetPageIndex()) + u"'";
        // The link goes along as the fix, and this is the only check that supplies one. Above or
        // below the line is judged only when the ends are not apart, since positions on different
        // pages cannot be compared.
        Add(&family, person, kProblemFamilyOnOtherPage, std::move(text), link);
      } else if (link->IsInverted()) {
        if (parentLink)
          Add(person, &family, kProblemParentBelowLine, u"The parent should appear above the family line");
        else
          Add(person, &family, kProblemChildAboveLine, u"The child should appear below the family line");
      }
    }
    for (void* item : family.BackReferences()) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (object && object->GetTypeCode() == kTypeTwin) CheckTwin(*static_cast<CTwin*>(object));
    }

    // Without parents, a record is made only if there are children. Exactly two parents lead on to
    // the checks between siblings and against parents, while one parent or more than two are
    // reported only when there is a biological child.
    if (parents.empty()) {
      if (children == 1) Add(&family, nullptr, kProblemChildrenWithoutParents, u"The family has one child however without parents");
      else if (children > 1)
        Add(&family, nullptr, kProblemChildrenWithoutParents,
            u"The family has " + Number(children) + u" children however without parents");
    } else if (parents.size() == 2) {
      if (parents[0]->GetGender() == parents[1]->GetGender() && !biological.empty())
        Add(&family, nullptr, kProblemSameSexParents,
            u"Same sex parents with " + Number(static_cast<int64_t>(biological.size())) + u" biological child");
      CheckChildren(family, biological, twinOf, father, fatherDates, mother, motherDates);
    } else if (!biological.empty()) {
      Add(&family, parents.front(), kProblemParentCount,
          parents.size() == 1 ? std::u16string(u"The family has a single parent")
                              : u"The family has " + Number(static_cast<int64_t>(parents.size())) + u" parents");
    }
  }

  // The dates of the family's unions.
  std::vector<DateValue> RelationshipDates(CFamily& family) {
    std::vector<DateValue> dates;
    for (void* item : family.GetUnions()) {
      auto* record = static_cast<IRuntimeObject*>(item);
      CCollection* collection = record ? m_global.GetCollection(record->GetTypeCode()) : nullptr;
      if (!collection) continue;
      for (int32_t id = 1; id < collection->GetIdCount(); ++id) {
        const CPropertyDef* definition = collection->GetDefinition(id);
        if (!definition || definition->GetValueType() != kValueDate || definition->IsRetired() ||
            definition->IsGedcomRow())
          continue;
        DateValue date;
        // Texts that are no date are dropped silently here, as no place for free text is passed.
        // One union can supply several dates, one for each of its rows that holds a date.
        if (ReadDate(*record, id, date)) dates.push_back(date);
      }
    }
    return dates;
  }

  void CheckTwin(CTwin& twin) {
    PtrArray members;
    twin.GetSiblings(members);
    CIndividual* previous = nullptr;
    for (void* item : members) {
      CIndividual* person = AsIndividual(static_cast<IRuntimeObject*>(item));
      if (!person) continue;
      if (previous) {
        // Each twin is compared with the one before it in the list. The first pair whose known
        // births differ ends the check, so a group of twins adds at most one record.
        const DateValue span = Span(DatesOf(previous).birth, DatesOf(person).birth);
        if (IsKnown(span) && !IsZero(span)) {
          Add(person, previous, kProblemTwinBirthDates, u"All twins should have the same date of birth");
          return;
        }
      }
      previous = person;
    }
  }

  void CheckChildren(CFamily& family, std::vector<CIndividual*> children,
                     const std::unordered_map<const CIndividual*, const CTwin*>& twinOf, CIndividual* father,
                     const PersonDates& fatherDates, CIndividual* mother, const PersonDates& motherDates) {
    // Neighbours are compared from left to right as drawn. The sort works on the function's own
    // copy, and being stable it keeps the order of the links for children at the same x.
    std::stable_sort(children.begin(), children.end(),
                     [](const CIndividual* a, const CIndividual* b) { return a->GetX() < b->GetX(); });
    // A family that stores its own order of children is not expected to be drawn by birth, so the
    // order record is held back for it.
    const bool explicitOrder = family.ChildrenOrder().GetCount() > 0;
    CIndividual* previous = nullptr;
    DateValue previousBirth;
    for (CIndividual* child : children) {
      const DateValue birth = DatesOf(child).birth;
      const DateValue span = Span(previousBirth, birth);
      // The left neighbour is saved and the new one set before the jump below, so the next child
      // is compared with this one even when this one leaves the loop body early.
      CIndividual* before = previous;
      previous = child;
      previousBirth = birth;
      // Births close together (either way round): twins, else two children
      // of one date who should be twins, else siblings too close.
      if (IsKnown(span) && span.ApproximateDays() <= kProblemSiblingDays) {
        // A person linked twice to the family may stand next to himself and must not be reported
        // as his own sibling. Within this branch a span without a month is too coarse to judge and
        // adds nothing.
        if (before && before != child && !AreTwins(twinOf, before, child)) {
          if (IsZero(span) && span.HasMonth())
            Add(child, before, kProblemSameBirthNotTwins, u"Children having the same date of birth should be twins");
          else if (span.HasMonth())
            Add(child, before, kProblemSiblingTooClose,
                Replace(child->GetGender() == kGenderFemale ? u"The child was born #W after her older sibling"
                                                            : u"The child was born #W after his older sibling",
                        u"#W", SpanWords(span)));
        }
        // Goes straight to the next child, so the second child of a close pair reaches neither the
        // order check nor the parents' check.
        continue;
      }
      // A child born well before the child on its left: the drawing's order
      // is not the order of birth.
      if (IsKnown(span) && span.IsNegative() && !explicitOrder)
        Add(child, before, kProblemChildOrder, u"The display order of children does not match their date of births");
      CheckAgainstParents(child, birth, father, fatherDates, mother, motherDates);
    }
  }

  static bool AreTwins(const std::unordered_map<const CIndividual*, const CTwin*>& twinOf, const CIndividual* a,
                       const CIndividual* b) {
    const auto ta = twinOf.find(a), tb = twinOf.find(b);
    // Both must be known twins of the same group; two children from different groups in one family
    // are not twins of each other.
    return ta != twinOf.end() && tb != twinOf.end() && ta->second == tb->second;
  }

  // A child's birth against each parent: born before the parent, at an
  // unlikely age of the parent, or too long after the parent's death. One
  // rule per parent; the ages of both are checked before either death so
  // that the records keep their order.
  struct ParentRule {
    int32_t beforeKind;
    const char16_t* beforeText;
    int32_t ageKind;
    // The age at which a birth becomes unlikely; reaching it exactly is already reported.
    int32_t maxAgeDays;
    const char16_t* ageText;
    int32_t diedKind;
    int32_t diedMinDays;  // 0: any span after the death
    const char16_t* diedText;
  };
  static constexpr ParentRule kFatherRule{
      kProblemBornBeforeFather,     u"The child was born #W before his/her father",
      kProblemFatherAge,            kProblemFatherMaxDays,
      u"The child was born when the father was #W old",
      kProblemBornAfterFatherDied,  kProblemAfterFatherDeathDays,
      u"The child was born #W after his/her father died"};
  // The mother's rule has no allowance after her death, while the father's has one, because a
  // child can be born some time after its father died.
  static constexpr ParentRule kMotherRule{
      kProblemBornBeforeMother,     u"The child was born #W before his/her mother",
      kProblemMotherAge,            kProblemMotherMaxDays,
      u"The child was born when the mother was #W old",
      kProblemBornAfterMotherDied,  0,
      u"The child was born #W after his/her mother died"};

  void CheckAgainstParents(CIndividual* child, const DateValue& birth, CIndividual* father,
                           const PersonDates& fatherDates, CIndividual* mother, const PersonDates& motherDates) {
    // Holds references to the rules and to the caller's dates, so it must not be kept beyond this
    // call.
    struct Parent {
      const ParentRule& rule;
      CIndividual* person;
      const PersonDates& dates;
    };
    const Parent parents[] = {{kFatherRule, father, fatherDates}, {kMotherRule, mother, motherDates}};
    for (const Parent& parent : parents) {
      const DateValue age = Span(parent.dates.birth, birth);
      // A birth before the parent's own is taken out first, so the age limits below judge only the
      // remaining spans. One kind of record serves both a parent too young and one too old.
      if (IsBefore(age))
        Add(child, parent.person, parent.rule.beforeKind, Replace(parent.rule.beforeText, u"#W", SpanWords(age)));
      else if (age.IsAtMost(kProblemParentMinDays) || age.IsAtLeast(parent.rule.maxAgeDays))
        Add(child, parent.person, parent.rule.ageKind, Replace(parent.rule.ageText, u"#W", SpanWords(age)));
    }
    for (const Parent& parent : parents) {
      const DateValue afterDeath = Span(parent.dates.death, birth);
      // A rule with 0 days needs a birth strictly after the death, so a birth on the day the
      // mother died passes. With a positive limit the span has to reach that many days.
      const bool late = parent.rule.diedMinDays > 0 ? afterDeath.IsAtLeast(parent.rule.diedMinDays) : IsAfter(afterDeath);
      if (late)
        Add(child, parent.person, parent.rule.diedKind, Replace(parent.rule.diedText, u"#W", SpanWords(afterDeath)));
    }
  }

  // --- overlaps

  void CheckIndividualOverlaps() {
    std::vector<CIndividual*> list = m_individuals;
    // Sorting by page and then by x lets the inner loop stop at the first individual on another
    // page or too far to the right, since those after it are no nearer.
    std::stable_sort(list.begin(), list.end(), [](const CIndividual* a, const CIndividual* b) {
      if (a->GetPageIndex() != b->GetPageIndex()) return a->GetPageIndex() < b->GetPageIndex();
      return a->GetX() < b->GetX();
    });
    std::vector<bool> reported(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
      if (reported[i]) continue;
      CIndividual* a = list[i];
      const int32_t ha = SymbolSizeFromCode(a->GetSizeCode());
      for (size_t j = i + 1; j < list.size(); ++j) {
        CIndividual* b = list[j];
        // kProblemOverlapReach has to be at least the largest sum of two symbol sizes; otherwise
        // this stop would pass over wide symbols that do overlap.
        if (b->GetPageIndex() != a->GetPageIndex() ||
            static_cast<int64_t>(b->GetX()) - a->GetX() > kProblemOverlapReach)
          break;
        if (reported[j]) continue;
        const int64_t dy = static_cast<int64_t>(b->GetY()) - a->GetY();
        if (dy > kProblemOverlapReach || dy < -kProblemOverlapReach) continue;
        // The sizes are added as reaches from the two centres. Sizes 20 and 30 give 50: a distance
        // of 49 both across and down overlaps, while 50 in either direction only touches.
        const int64_t reach = ha + SymbolSizeFromCode(b->GetSizeCode());
        const int64_t dx = static_cast<int64_t>(b->GetX()) - a->GetX();
        // Across, only one side needs testing, because the sort makes dx zero or more; dy can have
        // either sign.
        if (dx >= reach || dy >= reach || dy <= -reach) continue;
        Add(a, b, kProblemIndividualsOverlap, u"The individual is overlapping with another individual");
        // Both are marked and the search for this one ends, so an individual appears in at most
        // one overlap record, even in a dense cluster.
        reported[i] = reported[j] = true;
        break;
      }
    }
  }

  void CheckFamilyOverlaps() {
    std::vector<CFamily*> list = m_families;
    // Families at the same height on one page end up next to each other, so the inner loop can
    // stop at the first one with another y.
    std::stable_sort(list.begin(), list.end(), [](const CFamily* a, const CFamily* b) {
      if (a->GetPageIndex() != b->GetPageIndex()) return a->GetPageIndex() < b->GetPageIndex();
      if (a->GetY() != b->GetY()) return a->GetY() < b->GetY();
      return a->GetX() < b->GetX();
    });
    std::vector<bool> reported(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
      if (reported[i]) continue;
      CFamily* a = list[i];
      for (size_t j = i + 1; j < list.size(); ++j) {
        CFamily* b = list[j];
        if (b->GetPageIndex() != a->GetPageIndex() || b->GetY() != a->GetY()) break;
        if (reported[j]) continue;
        // The ends themselves are excluded, so lines that merely touch are accepted. For a family
        // from 100 to 200, one from 150 to 300 overlaps and one from 200 to 300 does not.
        const auto inside = [a](int32_t x) { return x > a->GetLeftEnd() && x < a->GetRightEnd(); };
        if (!inside(b->GetLeftEnd()) && !inside(b->GetRightEnd())) continue;
        Add(a, b, kProblemFamiliesOverlap, u"The family is overlapping with another family");
        reported[i] = reported[j] = true;
        break;
      }
    }
  }

  CGlobal& m_global;
  std::vector<ProblemRecord>& m_out;
  // Both lists are filled during the walk, labels included, and point to objects the document
  // keeps.
  std::vector<CIndividual*> m_individuals;
  std::vector<CFamily*> m_families;
};

}  // namespace

void ComputeProblems(CGlobal& global, std::vector<ProblemRecord>& out) {
  // Earlier contents are dropped, so the caller gets the records of this run alone.
  out.clear();
  Checker(global, out).Run();
}

const std::vector<ProblemRecord>& ProblemList::Get(CGlobal& global) {
  // The records are rebuilt only while the flag is clear, and the flag is set after the
  // computation. The reference returned stays with this list, but pointers to single records do
  // not survive a rebuild.
  if (!IsProblemListCurrent(global)) {
    ComputeProblems(global, m_records);
    ++m_computed;
    global.SetProblemFlags(global.GetProblemFlags() | kProblemListCurrent);
  }
  return m_records;
}

ProblemList& GetProblemList(CGlobal& global) {
  auto* list = static_cast<ProblemList*>(global.GetAttachment(GlobalAttachment::kProblemList));
  if (!list) {
    auto made = std::make_unique<ProblemList>();
    // The plain pointer is taken before ownership moves to the document, as the unique pointer is
    // empty afterwards.
    list = made.get();
    global.SetAttachment(GlobalAttachment::kProblemList, std::move(made));
    // A list made before this one (of another attachment) is not ours.
    global.SetProblemFlags(global.GetProblemFlags() & ~kProblemListCurrent);
  }
  return *list;
}

const std::vector<ProblemRecord>& GetProblems(CGlobal& global) { return GetProblemList(global).Get(global); }

bool IsProblemListCurrent(const CGlobal& global) { return (global.GetProblemFlags() & kProblemListCurrent) != 0; }

void FilterProblemsBySelection(const std::vector<ProblemRecord>& records, const PtrArray& selection,
                               std::vector<const ProblemRecord*>& out) {
  out.clear();
  // The selection is compared by address. Records keep their order, and the results point into the
  // given vector, so they hold only as long as it is unchanged.
  const std::unordered_set<const void*> selected(selection.begin(), selection.end());
  for (const ProblemRecord& record : records)
    if (selected.count(record.object) || (record.related && selected.count(record.related))) out.push_back(&record);
}

// Copies the text, kinds and IDs next to the pointers, so that the key can still be compared after
// the list has been rebuilt. A missing object gets the kind 0.
ProblemKey MakeProblemKey(const ProblemRecord& record) {
  ProblemKey key;
  key.object = record.object;
  key.related = record.related;
  key.fixLink = record.fixLink;
  key.kind = record.kind;
  key.text = record.text;
  key.objectType = record.object ? record.object->GetTypeCode() : 0;
  key.relatedType = record.related ? record.related->GetTypeCode() : 0;
  key.objectId = ObjectIdText(record.object);
  key.relatedId = ObjectIdText(record.related);
  return key;
}

// The key's own pointers are compared but not followed, since their objects may be gone; only
// objects of the fresh list are read. The result points into that list and is lost with its next
// rebuild.
const ProblemRecord* FindProblem(CGlobal& global, const ProblemKey& key) {
  for (const ProblemRecord& record : GetProblems(global)) {
    // The list was just made from the living objects, so equal pointers
    // name living objects; the kinds and IDs make sure they are the ones
    // the key was taken from.
    if (record.object != key.object || record.related != key.related ||
        static_cast<IRuntimeObject*>(record.fixLink) != key.fixLink || record.kind != key.kind || record.text != key.text)
      continue;
    if (record.object->GetTypeCode() != key.objectType || ObjectIdText(record.object) != key.objectId ||
        (record.related && (record.related->GetTypeCode() != key.relatedType ||
                            ObjectIdText(record.related) != key.relatedId)))
      continue;
    return &record;
  }
  return nullptr;
}

ProblemFixResult ProblemFix(CGlobal& global, const ProblemKey& key, IUndoView* view) {
  const ProblemRecord* record = FindProblem(global, key);
  if (!record) return ProblemFixResult::kNotListed;
  CPedigreeLink* link = record->fixLink;
  if (!link) return ProblemFixResult::kNotFixable;
  CFamily* family = link->GetFamily();
  CIndividual* person = AsIndividual(link->GetIndividual());
  // The refusals all come before the transaction begins, so a fix that cannot be made leaves
  // nothing in the undo history.
  if (!family || !person) return ProblemFixResult::kNotListed;
  // The family stays where it is. The person gets a second appearance on the family's page, and
  // the one on the other page is kept.
  const int32_t page = family->GetPageIndex();
  UndoHistory& history = global.History();
  history.BeginTransaction(u"Fix Problem");
  CIndividual* copy = person->CreateDuplicate();
  copy->SetPageIndex(page);
  global.AddObjectUndoable(copy, view);
  // The link is noted before its page changes, so that the history can take its earlier state;
  // after SetPage that state would be lost.
  history.NoteChange(link);
  link->SetPage(page);
  history.EndTransaction(view);
  // Called for its effect on the stored list, which is rebuilt here if the change has made it out
  // of date; the records returned are not used.
  GetProblems(global);
  return ProblemFixResult::kFixed;
}
