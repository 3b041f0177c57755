/*
 * Moves property values in and out of packed text lists and arrays of reference lists, for records
 * that keep their fields as numbered items or slots. The setters that work on items share one
 * pattern: an empty value clears the item and counts as success, and other values are converted
 * according to their kind, with an error code as the answer when that fails. Enumerated values are
 * resolved by EnumValueOf before anything is written. The reference helpers treat a slot without a
 * nested list like one whose list is empty, so callers need not create lists just to ask.
 */
#include "objects/records/RecordFields.h"

#include "foundation/dates/CompactDate.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

uint32_t SetItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value) {
  if (value.IsEmpty()) {
    ClearItem(list, n);
    return kPropOk;
  }
  const PropertyText text = value.ToText();
  SetItem(list, n, text.GetOrEmpty());
  return kPropOk;
}

uint32_t SetDateItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value, bool span) {
  switch (value.GetKind()) {
    case kPvEmpty:
      ClearItem(list, n);
      return kPropOk;
    case kPvCompactDate:
    case kPvCompactAge:
    case kPvCompactDateRef:
    case kPvCompactAgeRef:
      // These four kinds already carry encoded date data, so it goes to the item without passing
      // through text or a full date.
      return StoreEncodedDateItem(list, n, value.GetDateData()) ? kPropOk : kPropWrongType;
    case kPvDate:
      if (const DateValue* date = value.GetDateValue()) {
        return StoreDateValueItem(list, n, *date) ? kPropOk : kPropWrongType;
      }
      return kPropWrongType;
    default: {
      // A kind not named above may still carry a full date, so that is tried before the value is
      // judged as text.
      if (value.GetDateValue()) return StoreDateValueItem(list, n, *value.GetDateValue()) ? kPropOk : kPropWrongType;
      if (!value.IsTextKind()) return kPropWrongType;
      const std::string utf8 = PackedTextToNarrow(value.GetText());
      // Text ends in kPropOk whatever it says, while encoded and full dates can be refused.
      StoreDateTextItem(list, n, utf8.c_str(), span);
      return kPropOk;
    }
  }
}

void GetDateItemProperty(const TextBuffer& list, int32_t n, PropertyValue& value, bool age) {
  value.SetCompactDateFromItem(list, n);
  // The item is loaded as a date first and relabelled afterwards; in the other order the load
  // could set the kind again.
  if (age) value.SetKindWord(kPvCompactAgeRef);
}

uint32_t SetIntegerItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value) {
  if (value.IsEmpty()) {
    ClearItem(list, n);
    return kPropOk;
  }
  int32_t v = 0;
  const uint32_t r = value.ToInteger(v);
  // A value that converts to nothing clears the item, just like an empty one. Other errors go back
  // to the caller with the item untouched.
  if (r == kPropNoValue) {
    ClearItem(list, n);
    return kPropOk;
  }
  if (r != kPropOk) return r;
  return SetItemNonNegative(list, n, v);
}

int32_t EnumValueOf(CZarqObject& object, const PropertyValue& value, int32_t propertyId) {
  // Numbers bypass the enumeration. A negative one such as -7 becomes -1, so -1 is the single
  // failure answer.
  if (value.IsKind(kPvInteger) || value.IsKind(kPvBool)) return value.GetWord1() < 0 ? -1 : value.GetWord1();
  // The enumeration has the first say, so digits are read as a number only when it does not know
  // the text.
  const int32_t fromTable = object.GetEnumValue(value, propertyId);
  if (fromTable >= 0) return fromTable;
  // A number given as text.
  int32_t v = 0;
  if (value.IsTextKind() && value.ToInteger(v) == kPropOk && v >= 0) return v;
  return -1;
}

void GetRefSlotProperty(const PtrArrayOfArrays& refs, int32_t slot, CZarqObject* owner, int32_t id,
                        PropertyValue& value) {
  value.SetListElement(&refs, slot, owner, id);
}

uint32_t SetRefSlotProperty(PtrArrayOfArrays& refs, int32_t slot, const PropertyValue& value, int32_t typeCode) {
  return SetReferenceList(refs, slot, value, typeCode);
}

bool HasRefs(const PtrArrayOfArrays& refs, int32_t slot) {
  const PtrArray* list = refs.GetNested(slot);
  return list && !list->IsEmpty();
}

bool HasAnyRefs(const PtrArrayOfArrays& refs) {
  for (int32_t i = 0; i < refs.GetCount(); ++i) {
    if (HasRefs(refs, i)) return true;
  }
  return false;
}

IRuntimeObject* FirstRef(const PtrArrayOfArrays& refs, int32_t slot) {
  const PtrArray* list = refs.GetNested(slot);
  return list && !list->IsEmpty() ? static_cast<IRuntimeObject*>(list->GetFirst()) : nullptr;
}

void SetHeldWideText(PropertyValue& value, const std::u16string& text) {
  TextBuffer packed;
  SetPackedFromWide(packed, text.c_str());
  value.SetPooledText(GetPacked(packed));
}

std::u16string JoinNonEmpty(std::initializer_list<std::u16string> parts, std::u16string_view separator) {
  std::u16string out;
  for (const std::u16string& part : parts) {
    if (part.empty()) continue;
    // The separator waits until there is text before it: "", "a", "", "b" joined with ", " give
    // "a, b".
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::u16string ItemWideText(const TextBuffer& list, int32_t n) {
  std::u16string out;
  AppendPackedToWide(out, GetItem(list, n));
  return out;
}

void GetEnumItemProperty(const TextBuffer& list, int32_t n, IRuntimeObject* owner, int32_t id, PropertyValue& value) {
  // The value stays as the caller passed it, so it must come in empty to go out empty.
  if (IsItemEmpty(list, n)) return;
  value.SetEnumFromItem(list, n, owner, id);
}

uint32_t SetEnumItemProperty(CZarqObject& owner, TextBuffer& list, int32_t n, int32_t id, const PropertyValue& value) {
  if (value.IsEmpty()) {
    ClearItem(list, n);
    return kPropOk;
  }
  const int32_t v = EnumValueOf(owner, value, id);
  if (v < 0) return kPropWrongType;
  SetItemInteger(list, n, v);
  return kPropOk;
}
