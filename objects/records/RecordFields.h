#pragma once
// Small helpers the record kinds share to move a property between a value
// and their packed text item lists, date items and reference lists.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "document/base/RuntimeObject.h"
#include "document/values/PropertyValue.h"

// Item n as a borrowed text.
inline uint32_t GetItemProperty(const TextBuffer& list, int32_t n, PropertyValue& value) {
  value.SetTextItem(list, n);
  return kPropOk;
}
// Item n := the value's text (empty for an empty value).
uint32_t SetItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value);
// Item n := a date (or, for an age, a span) from a compact, full or typed
// value; a text that does not parse is kept as free text.
uint32_t SetDateItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value, bool span);
// Item n as a compact date (kind 66) or age (kind 67).
void GetDateItemProperty(const TextBuffer& list, int32_t n, PropertyValue& value, bool age);
// An integer item (number properties).
uint32_t SetIntegerItemProperty(TextBuffer& list, int32_t n, const PropertyValue& value);

// An enumerated value given as its number or as a text of the property's
// enumeration; -1 when it is neither (the caller answers 13), 4306 handled
// by the caller through IsEmpty.
int32_t EnumValueOf(CZarqObject& object, const PropertyValue& value, int32_t propertyId);

// Sub-array `slot` of an array of reference lists as a list value; setting
// keeps only objects of the type code.
void GetRefSlotProperty(const PtrArrayOfArrays& refs, int32_t slot, CZarqObject* owner, int32_t id,
                        PropertyValue& value);
uint32_t SetRefSlotProperty(PtrArrayOfArrays& refs, int32_t slot, const PropertyValue& value, int32_t typeCode);
bool HasRefs(const PtrArrayOfArrays& refs, int32_t slot);
bool HasAnyRefs(const PtrArrayOfArrays& refs);
// The first object of a sub-array, or null.
IRuntimeObject* FirstRef(const PtrArrayOfArrays& refs, int32_t slot);

// A text the value holds, from UTF-16.
void SetHeldWideText(PropertyValue& value, const std::u16string& text);
// The texts that are not empty, joined with the list separator ", ".
std::u16string JoinNonEmpty(std::initializer_list<std::u16string> parts, std::u16string_view separator = u", ");
// Item n decoded.
std::u16string ItemWideText(const TextBuffer& list, int32_t n);
// An enumerated item as a bound value; empty for an empty item.
void GetEnumItemProperty(const TextBuffer& list, int32_t n, IRuntimeObject* owner, int32_t id, PropertyValue& value);
// An enumerated item from a number or a name of the property's enumeration:
// 13 for a negative or unknown value, nothing changed.
uint32_t SetEnumItemProperty(CZarqObject& owner, TextBuffer& list, int32_t n, int32_t id, const PropertyValue& value);
