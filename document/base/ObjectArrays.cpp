/*
 * Searches, filters, collects and deletes objects held in raw pointer arrays, and turns such
 * arrays into text or archive words and property values into arrays. Removals of a whole type or
 * kind share one in-place filter that keeps the order, while those that take a single object fill
 * its slot from the end. The arrays do not own their items by themselves: an object ends only in
 * the functions that delete, and the others just move or drop pointers.
 */
#include "document/base/ObjectArrays.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextCounters.h"

namespace {

IRuntimeObject* ItemAt(const PtrArray& array, int32_t i) { return static_cast<IRuntimeObject*>(array.GetAt(i)); }

bool IsOfType(const IRuntimeObject* object, int32_t type) { return object && object->GetTypeCode() == type; }

// Keeps the items the test accepts, in order; returns how many went.
template <class Keep>
int32_t Filter(PtrArray& array, Keep keep) {
  const int32_t n = array.GetCount();
  void** items = array.GetItems();
  // kept never passes i, so each write lands on a slot already read: with {A, B, C} and A refused,
  // B goes to 0, C to 1 and the count becomes 2. The test runs once per slot, in order, which the
  // callers that count or delete inside it rely on.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i)
    if (keep(static_cast<IRuntimeObject*>(items[i]))) items[kept++] = items[i];
  array.TruncateTo(kept);
  return n - kept;
}

const char* IdOf(IRuntimeObject* object) {
  auto* doc = object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
  return doc ? doc->GetId() : nullptr;
}


}  // namespace

IRuntimeObject* FindByType(const PtrArray& array, int32_t type) {
  for (void* item : array)
    if (IsOfType(static_cast<IRuntimeObject*>(item), type)) return static_cast<IRuntimeObject*>(item);
  return nullptr;
}

IRuntimeObject* TakeByType(PtrArray& array, int32_t type) {
  for (int32_t i = 0; i < array.GetCount(); ++i) {
    IRuntimeObject* object = ItemAt(array, i);
    if (IsOfType(object, type)) {
      array.RemoveAtFast(i);
      return object;
    }
  }
  return nullptr;
}

IRuntimeObject* FindSingleByType(const PtrArray& array, int32_t type) {
  IRuntimeObject* found = nullptr;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!IsOfType(object, type)) continue;
    if (found) return nullptr;
    found = object;
  }
  return found;
}

IRuntimeObject* FindByKind(const PtrArray& array, int32_t kind) {
  for (void* item : array)
    if (item)
      if (IRuntimeObject* answer = static_cast<IRuntimeObject*>(item)->QueryKind(kind)) return answer;
  return nullptr;
}

void AppendOfType(PtrArray& array, const PtrArray& src, int32_t type) {
  // Collected first: src may be the array itself.
  std::vector<void*> found;
  for (void* item : src)
    if (IsOfType(static_cast<IRuntimeObject*>(item), type)) found.push_back(item);
  for (void* item : found) array.Add(item);
}

void AppendSourceCitations(PtrArray& array, const PtrArray& src) { AppendOfType(array, src, kTypeSourceCitation); }

void MoveOfType(PtrArray& array, PtrArray& src, int32_t type) {
  // With one array on both sides, the items would be appended to it and then all filtered out,
  // originals and copies alike.
  if (&array == &src) return;
  AppendOfType(array, src, type);
  Filter(src, [type](IRuntimeObject* o) { return !IsOfType(o, type); });
}

void CollectRelated(PtrArray& array, const PtrArray& src, int32_t kind) {
  std::vector<void*> found;
  for (void* item : src)
    if (item)
      if (IRuntimeObject* answer = static_cast<IRuntimeObject*>(item)->QueryKind(kind)) found.push_back(answer);
  for (void* item : found) array.Add(item);
}

int32_t KeepOfKind(PtrArray& array, int32_t kind) {
  return Filter(array, [kind](IRuntimeObject* o) { return o && o->QueryKind(kind); });
}

int32_t RemoveOfType(PtrArray& array, int32_t type) {
  // Counted apart because Filter's result includes the nulls: {null, X of the type, Y of another}
  // loses two slots but returns 1.
  int32_t matched = 0;
  Filter(array, [&](IRuntimeObject* o) {
    if (IsOfType(o, type)) ++matched;
    return o && !IsOfType(o, type);
  });
  return matched;
}

void KeepOnlyType(PtrArray& array, int32_t type) {
  Filter(array, [type](IRuntimeObject* o) { return IsOfType(o, type); });
}

int32_t DeleteOfType(PtrArray& array, int32_t type) {
  int32_t deleted = 0;
  // Filter holds the item block and the count while destructors run, so a destructor must not
  // change this array, and an object of the type may stand in it only once.
  Filter(array, [&](IRuntimeObject* o) {
    if (!IsOfType(o, type)) return true;
    delete o;
    ++deleted;
    return false;
  });
  // The first pass keeps nulls: deleting one object from {null, X} leaves {null}, while deleting
  // two from {null, X, Y} leaves an empty array.
  if (deleted >= 2) Filter(array, [](IRuntimeObject* o) { return o != nullptr; });
  return deleted;
}

int32_t RemoveAndDelete(PtrArray& array, IRuntimeObject* object) {
  if (!object) return -1;
  for (int32_t i = array.GetCount() - 1; i >= 0; --i) {
    if (ItemAt(array, i) != object) continue;
    // Taken out before the delete, so this slot no longer names the object while its destructor
    // runs. Only the occurrence nearest the end goes.
    array.RemoveAtFast(i);
    delete object;
    return i;
  }
  return -1;
}

void DeleteAll(PtrArray& array) {
  for (void* item : array) delete static_cast<IRuntimeObject*>(item);
  array.RemoveAll();
}

IRuntimeObject* FindByName(const PtrArray& array, const char16_t* name) {
  if (!name || !*name) return nullptr;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    PropertyValue value;
    object->GetProperty(kPropName, value, 0);
    const PropertyText text = value.ToText();
    if (!text.IsEmpty() && EqualsPackedW(name, text.Get())) return object;
  }
  return nullptr;
}

void CollectPropertyTexts(const PtrArray& array, int32_t type, int32_t property, CUniqueTextList& list) {
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!IsOfType(object, type)) continue;
    PropertyValue value;
    object->GetProperty(property, value, 0x2000000);
    const PropertyText text = value.ToText();
    if (!text.IsNull()) list.Add(text.Get());
  }
}

bool HasZqIdWithoutId(const PtrArray& array) {
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* doc = object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
    if (doc && !IsPackedTextEmpty(doc->GetZqId()) && IsPackedTextEmpty(doc->GetId())) return true;
  }
  return false;
}

IRuntimeObject* FindByIdNoCase(const PtrArray& array, const char* id, const IRuntimeObject* except) {
  const std::string wanted = PackedTextToNarrow(id);
  if (wanted.empty()) return nullptr;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || object == except) continue;
    const char* own = IdOf(object);
    if (own && !IsPackedTextEmpty(own) && EqualNoCaseA(PackedTextToNarrow(own), wanted)) return object;
  }
  return nullptr;
}

IRuntimeObject* FindByIdNumber(const PtrArray& array, const char* text, const IRuntimeObject* except) {
  const uint32_t number = LargestNumberInPackedText(text);
  IRuntimeObject* last = nullptr;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || object == except) continue;
    auto* doc = static_cast<CDocObject*>(object->QueryKind(kKindDocObject));
    if (!doc || doc->GetIdNumber() != number) continue;
    // An individual wins at once, even after other matches; otherwise each match replaces the one
    // before, so a family followed by a label gives the label.
    if (object->GetTypeCode() == kTypeIndividual) return object;
    last = object;
  }
  return last;
}

uint32_t NextFreeIdNumber(const PtrArray& array, uint32_t n, bool below) {
  constexpr uint32_t kLargest = 0x7FFFFFFF;
  std::vector<uint32_t> numbers;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    auto* doc = object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
    if (!doc) continue;
    if (const uint32_t k = doc->GetIdNumber()) numbers.push_back(k);
  }
  if (numbers.empty()) return 1;
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (n == 0) return numbers.back() >= kLargest ? 0 : numbers.back() + 1;
  if (!below) {
    uint32_t candidate = n + 1;
    // Walks up the sorted numbers while they occupy the candidate. With {1, 2, 3, 5} and n = 1 it
    // starts at 2, steps over 2 and 3, and stops at 5 with 4 free.
    for (uint32_t k : numbers) {
      if (k < candidate) continue;
      if (k != candidate) break;
      ++candidate;
    }
    // n = 0xFFFFFFFF wraps the candidate to 0, which gives 0 like a number past 31 bits.
    return candidate > kLargest || candidate == 0 ? 0 : candidate;
  }
  uint32_t candidate = n - 1;
  // The same walk downwards: {3, 4, 5} with n = 5 tries 4, then 3, and ends at 2. With {1, 2} and
  // n = 3 the candidate falls to 0, so n itself comes back.
  for (auto it = numbers.rbegin(); it != numbers.rend() && candidate > 0; ++it) {
    if (*it > candidate) continue;
    if (*it != candidate) break;
    --candidate;
  }
  return candidate == 0 ? n : candidate;
}

const char* DescribeObjectArray(const PtrArray& array, TextBuffer& out, uint32_t flags, uint32_t limit) {
  const int32_t count = array.GetCount();
  if (count == 0) {
    out.Free();
    return "";
  }
  if (flags & 0x10000000) return "";  // out is left as it was
  out.Free();
  if (flags & 0x80000) {
    AppendPacked8Bit(out, ("[Use ToZarqCollection to convert the " + std::to_string(count) +
                           " objects into a collection]").c_str());
    return GetPacked(out);
  }
  const bool tabs = (flags & 0x40000000) != 0;
  // The top flag bit suppresses the header. Without it, 3 objects get "[3] " at a limit of 3 but
  // not at 4, and a limit of 0 shows it for any count.
  if (!(flags & 0x80000000) && static_cast<uint32_t>(count) >= (limit & 0xFFFF)) {
    char header[32];
    std::snprintf(header, sizeof header, tabs ? "\t[%d] \t" : "[%d] ", static_cast<int>(count));
    AppendPacked8Bit(out, header);
  }
  const int32_t property = (flags & 0x7FFF) ? static_cast<int32_t>(flags & 0x7FFF) : kPropName;
  // The low 15 bits chose the property here and are cleared for the getter. 0x10000000 is added so
  // that, if the getter describes an inner array with these flags, the early test returns before
  // writing.
  const uint32_t passOn = ((flags & 0x7FFF) ? (flags | 0x10000000) : (flags | 0x14000000)) & ~0x7FFFu;
  bool first = true;
  for (void* item : array) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    PropertyValue value;
    object->GetProperty(property, value, passOn);
    // The separator goes only between texts actually written.
    if (!first) AppendPacked8Bit(out, tabs ? "\t, \t" : ", ");
    first = false;
    // An object without a text still has its separator written: A, null, B gives "A, , B".
    const PropertyText text = value.ToText(passOn);
    if (!text.IsNull()) AppendPacked(out, text.Get());
  }
  return GetPacked(out);
}

uint32_t FillFromValue(PtrArray& array, const PropertyValue& value) {
  const uint32_t r = value.ToList(array, 0);
  // Having no value counts as success here and means an empty list; other results go back
  // unchanged.
  if (r == kPropNoValue) {
    array.RemoveAll();
    return kPropOk;
  }
  return r;
}

uint32_t FillSlotFromValue(PtrArrayOfArrays& arrays, int32_t i, const PropertyValue& value) {
  PtrArray* slot = arrays.GetOrCreate(i);
  if (!slot) return kPropWrongType;
  return FillFromValue(*slot, value);
}

uint32_t SetAtFromObject(PtrArray& array, int32_t i, const PropertyValue& value) {
  IRuntimeObject* object = nullptr;
  const uint32_t r = value.ToObject(object, 0);
  if (r == kPropOk && i >= 0) array.SetAtGrow(i, object);
  return r;
}

void SerializePointers(PtrArray& array, CObjectArchive& archive) {
  if (!archive.IsMemoryForm()) return;
  int32_t count = array.GetCount();
  archive.TransferInt32(count);
  if (count <= 0) return;
  if (archive.IsReading()) {
    // Checked before the resize, so a damaged count cannot ask for a huge block. The product needs
    // 64 bits: with 8-byte pointers, a count of 0x20000000 is 0x100000000 bytes.
    if (static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(void*)) >
        static_cast<int64_t>(archive.GetSize()) - archive.GetPosition())
      throw CStorageException(CStorageException::kCorrupted);
    array.SetSize(count, false);
  }
  for (int32_t i = 0; i < count; ++i) {
    void* item = array.GetAt(i);
    // One call serves both directions: it writes the pointer just fetched or overwrites it, and
    // only a reading archive stores it back.
    archive.Transfer(&item, static_cast<int32_t>(sizeof item));
    if (archive.IsReading()) array.GetItems()[i] = item;
  }
}
