/*
 * Keeps the details of a marriage and its separation and exposes them as properties. Most
 * properties map through kSlots to an item of one of two packed text lists or to a nested
 * reference list; type and annulment live in m_unionFlags. GetProperty, SetProperty and
 * MarkUnstoredProperties share that table, so a property added there reaches all three.
 */
#include "objects/families/Union.h"

#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"

namespace M = Props::Marriage;

namespace {

// Where a property lives: 1 union texts, 2 separation texts, 3 references;
// the item or sub-array index; whether the item is a date.
struct Slot {
  int32_t id;
  int32_t list;
  int32_t index;
  bool date;
};
// The index is a position inside the stored list, so existing entries must keep theirs. Gaps are
// allowed, as between 0 and 2 in the separation texts.
constexpr Slot kSlots[] = {
    {M::kDate, 1, 0, true},           {M::kComment, 1, 1, false},
    {M::kOfficiator, 1, 2, false},    {M::kOfficiatorTitle, 1, 3, false},
    {M::kWitnesses, 1, 4, false},     {M::kDivorceDate, 2, 0, true},
    {M::kDivorceRequestedBy, 2, 2, false}, {M::kDivorceOfficiator, 2, 3, false},
    {M::kDivorceAttorneyHusband, 2, 4, false}, {M::kDivorceAttorneyWife, 2, 5, false},
    {M::kPlace, 3, 0, false},         {M::kSource, 3, 2, false},
    {M::kDivorcePlace, 3, 3, false},  {M::kDivorceSource, 3, 4, false},
};

const Slot* FindSlot(int32_t id) {
  for (const Slot& s : kSlots)
    if (s.id == id) return &s;
  return nullptr;
}

bool ListEmpty(const TextBuffer& list) {
  // Checks eight items, two more than the highest index in kSlots calls for.
  for (int32_t i = 0; i < 8; ++i)
    if (!IsPackedTextNullOrEmpty(GetItem(list, i))) return false;
  return true;
}

}  // namespace

// A set flag bit, a filled text or a nested list with an entry makes the record count as filled.
// Nested lists that exist but hold nothing still count as empty.
bool CUnion::IsEmptyRecord() const {
  if (m_unionFlags != 0 || !ListEmpty(m_unionTexts) || !ListEmpty(m_separationTexts)) return false;
  for (int32_t i = 0; i < m_records.GetCount(); ++i) {
    const PtrArray* a = m_records.GetNested(i);
    if (a && !a->IsEmpty()) return false;
  }
  return true;
}

uint32_t CUnion::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  if (id == kPropIsEmptyRecord) {
    value.SetBool(IsEmptyRecord());
    return kPropOk;
  }
  if (id == M::kType) {
    // Type 0 means none, and is returned as an empty value instead of an enumeration entry.
    if (GetUnionType()) value.SetEnum(GetUnionType());
    else value.Clear();
    return kPropOk;
  }
  if (id == M::kIsAnnulled) {
    value.SetBool((m_unionFlags & kUnionAnnulled) != 0);
    return kPropOk;
  }
  if (const Slot* s = FindSlot(id)) {
    if (s->list == 3) value.SetListElement(&m_records, s->index, this, id);
    else if (s->date) value.SetCompactDateFromItem(s->list == 1 ? m_unionTexts : m_separationTexts, s->index);
    else value.SetTextItem(s->list == 1 ? m_unionTexts : m_separationTexts, s->index);
    return kPropOk;
  }
  return CDataRecord::GetProperty(id, value, flags);
}

void CUnion::MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags) {
  if (!(flags & kPropFlagStorage)) return;
  // Each list read once; an item with no byte at all reads as empty
  // whether a date or a text.
  const char* unionItems[6] = {};
  const char* separationItems[6] = {};
  SplitItems(m_unionTexts, unionItems, 6, nullptr);
  SplitItems(m_separationTexts, separationItems, 6, nullptr);
  for (const Slot& s : kSlots) {
    bool none = false;
    if (s.list == 3) {
      const PtrArray* list = m_records.GetNested(s.index);
      none = !list || list->IsEmpty();
    } else {
      const char* item = (s.list == 1 ? unionItems : separationItems)[s.index];
      none = !item || !*item;
    }
    if (none) empty.Set(s.id);
  }
  if (GetUnionType() == 0) empty.Set(M::kType);
  // A false annulment is left out only when the caller asks for that; type 0 is left out of any
  // storage request.
  if ((flags & kPropFlagOmitFalse) && !(m_unionFlags & kUnionAnnulled)) empty.Set(M::kIsAnnulled);
  MarkUnstoredBaseProperties(empty, flags, true);
}

uint32_t CUnion::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (id == M::kType) {
    int32_t n = 0;
    if (value.IsEmpty()) {
      SetUnionType(0);
      return kPropOk;
    }
    // A combo of the enumeration hands its entry over as such.
    if (value.IsEnumerated()) {
      // An enumerated value is read directly and does not pass through ToIntegerInRange, so the
      // limits 0 to 5 are tested by hand.
      n = value.GetWord1();
      if (n < 0 || n > 5) return kPropWrongType;
    } else if (value.ToIntegerInRange(n, 0, 5) != kPropOk) {
      return kPropWrongType;
    }
    SetUnionType(n);
    return kPropOk;
  }
  if (id == M::kIsAnnulled) {
    value.SetBitFromTruth(m_unionFlags, kUnionAnnulled);
    return kPropOk;
  }
  if (const Slot* s = FindSlot(id)) {
    if (s->list == 3) {
      // The nested list is created on first use, even when the value is empty; IsEmptyRecord still
      // treats such a list as empty.
      PtrArray& list = *m_records.GetOrCreate(s->index);
      // Places and sources share the same storage, so the property decides which type of object
      // the list may take.
      const bool place = id == M::kPlace || id == M::kDivorcePlace;
      return SetReferenceList(list, value, place ? kTypePlace : kTypeSourceCitation);
    }
    TextBuffer& list = s->list == 1 ? m_unionTexts : m_separationTexts;
    const PropertyText t = value.ToText();
    // An empty date skips the date conversion and goes to SetItem below, which clears the item.
    if (s->date && t.Get() && *t.Get()) {
      // A text that is no date is kept as free text: nothing typed is lost.
      StoreDateTextItem(list, s->index, PackedTextToNarrow(t.Get()).c_str(), false);
      return kPropOk;
    }
    SetItem(list, s->index, t.GetOrEmpty());
    return kPropOk;
  }
  return CDataRecord::SetProperty(id, value, flags);
}

// The sequence of transfers is the stored layout and must stay as it is for existing data to be
// read.
void CUnion::Serialize(CObjectArchive& archive) {
  CDataRecord::Serialize(archive);
  archive.TransferUInt32(m_unionFlags);
  ArchiveTransferItems(archive, m_unionTexts);
  ArchiveTransferItems(archive, m_separationTexts);
  archive.TransferArrayOfRefArrays(m_records);
  archive.TransferRefArray(m_further);
}
