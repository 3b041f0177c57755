/*
 * Turns property names into dispatch ids and orders object lists by property values. The name map
 * reads a collection once, at construction, and later lookups go through a hash table that ignores
 * case. Sorting starts from an order text parsed into a zero-terminated array of key words; the
 * definition behind a word picks a comparer, property values become sort keys, and the sorted
 * records are written back as objects. The comparer decides which field of a key is filled and
 * which is compared, so GetComparer, MakeSortKey and CompareSortKeys must be changed together.
 */
#include "document/catalogue/AutomationNames.h"

#include <cstring>

#include "document/catalogue/PropertyCatalogue.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/text/Unicode.h"

// ---------------------------------------------------------------------------
// The name map

namespace {

// Enumerations and lists take a number from the counter even when no dotted name runs through
// them; other properties can be numbered from their own id.
bool IsCounted(const CPropertyDef& definition) {
  return definition.GetValueType() == kValueEnumeration || definition.IsList();
}

}  // namespace

CAutomationNameMap::CAutomationNameMap(const CCollection& collection) {
  m_table.Init(nullptr, kHashKeyTextNoCase);
  for (int32_t id = 1; id < collection.GetIdCount(); ++id) {
    const CPropertyDef* definition = collection.GetDefinition(id);
    if (!definition) continue;
    const std::string name = definition->GetName();
    // Registers the part before each dot: "A.B.C" yields "A" and then "A.B", while the full name
    // is handled after the loop.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
      const std::string prefix = name.substr(0, dot);
      if (Entry* entry = Lookup(prefix.c_str())) {
        // A property added earlier under its own id turns out to be a prefix as well, so it moves
        // to a counter number; one already carrying a counter number keeps it.
        if (!(entry->dispatchId & kFirstCounterDispatchId)) entry->dispatchId = m_counter++;
      } else {
        Add(prefix, m_counter++, nullptr);
      }
    }
    if (Entry* entry = Lookup(name.c_str())) {
      // Met before as a prefix: the property takes the entry and keeps its
      // counter number.
      if (!entry->definition) entry->definition = definition;
      // When two definitions share a name, the one with the lower id stays, because a filled
      // definition is not replaced.
      continue;
    }
    Add(name, IsCounted(*definition) ? m_counter++ : (definition->GetId() | kPropertyDispatchBit), definition);
  }
}

CAutomationNameMap::~CAutomationNameMap() = default;

CAutomationNameMap::Entry* CAutomationNameMap::Lookup(const char* name) const {
  const HashEntry* entry = name ? m_table.Lookup(name) : nullptr;
  if (!entry) return nullptr;
  // The table's two pointers follow the HashEntry header; the second is the Entry that Add handed
  // over. This read depends on that layout.
  void* fields[2];
  std::memcpy(fields, reinterpret_cast<const char*>(entry) + sizeof(HashEntry), sizeof fields);
  return static_cast<Entry*>(fields[1]);
}

CAutomationNameMap::Entry* CAutomationNameMap::Add(const std::string& name, int32_t dispatchId,
                                                   const CPropertyDef* definition) {
  // Entries live on the heap, one allocation each, so the pointers given to the table stay good
  // when m_entries grows.
  m_entries.push_back(std::make_unique<Entry>(Entry{name, dispatchId, definition}));
  Entry* entry = m_entries.back().get();
  m_table.AddIfAbsent(entry->name.c_str(), entry);
  return entry;
}

// A hit also records the stored spelling and the id as the last lookup; a miss returns -1 and
// leaves the previous record alone.
int32_t CAutomationNameMap::FindDispatchId(const char* name) {
  const Entry* entry = Lookup(name);
  if (!entry) return -1;
  m_lastName = entry->name;
  m_lastId = entry->dispatchId;
  return entry->dispatchId;
}

const CPropertyDef* CAutomationNameMap::FindDefinition(const char* name) const {
  const Entry* entry = Lookup(name);
  return entry ? entry->definition : nullptr;
}

// Fills all `count` slots even after a failure: a null or unknown name gets -1, and a single miss
// makes the whole call return the error code.
uint32_t CAutomationNameMap::GetIDsOfNames(const char16_t* const* names, int32_t count, int32_t* ids) {
  uint32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    ids[i] = names[i] ? FindDispatchId(U16ToUtf8(names[i]).c_str()) : -1;
    if (ids[i] == -1) result = kDispMemberNotFound;
  }
  return result;
}

// Looks up prefix, dot and name as one text, so prefix "A" with name "B" asks for "A.B". Unlike
// GetIDsOfNames, a miss is reported as kDispUnknownName.
uint32_t CAutomationNameMap::GetIDsOfQualifiedNames(const char* prefix, const char16_t* const* names, int32_t count,
                                                    int32_t* ids) {
  uint32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::string name = prefix ? prefix : "";
    name += '.';
    if (names[i]) name += U16ToUtf8(names[i]);
    ids[i] = names[i] ? FindDispatchId(name.c_str()) : -1;
    if (ids[i] == -1) result = kDispUnknownName;
  }
  return result;
}

// Built on the first call and then kept, so it holds the definitions the collection had at that
// moment.
CAutomationNameMap& CCollection::GetNameMap() {
  if (!m_nameMap) m_nameMap = std::make_unique<CAutomationNameMap>(*this);
  return *m_nameMap;
}

// ---------------------------------------------------------------------------
// Sort keys

SortComparer GetComparer(const CPropertyDef& definition) {
  // Tested before the value type, because a list is compared as text whatever its type is.
  if (definition.IsList()) return SortComparer::NaturalWide;
  switch (definition.GetValueType()) {
    case kValueSmallInteger: return SortComparer::Integer;
    case kValuePoint: return SortComparer::PointX;
    case kValueDate:
    case kValueAge: return SortComparer::CompactDate;
    case kValueNumericText: return SortComparer::NaturalWide;
    case kValueNumbers:
    case kValuePoints: return SortComparer::NaturalBytes;
    default: return SortComparer::Bytes;
  }
}

// Each early return hands back a key still marked empty, which CompareSortKeys ranks apart from
// filled ones; a failed conversion therefore sorts like a missing value.
SortKey MakeSortKey(const CPropertyDef& definition, const PropertyValue& value) {
  SortKey key;
  if (value.IsEmpty()) return key;
  switch (GetComparer(definition)) {
    case SortComparer::Integer: {
      int32_t n = 0;
      if (value.ToInteger(n) != kPropOk) return key;
      key.number = n;
      break;
    }
    case SortComparer::PointX: {
      POINT point{};
      if (value.ToPointInternal(point) != kPropOk) return key;
      key.number = point.x;
      break;
    }
    case SortComparer::CompactDate: {
      // A value that already carries encoded date bytes is copied directly; otherwise its storage
      // text is encoded here, and text that cannot be encoded leaves the key empty.
      const char* data = value.GetDateData();
      if (data && *data) {
        key.bytes.assign(data, static_cast<size_t>(EncodedDateLength(data, kMaxEncodedDate * 4)));
      } else {
        char encoded[kMaxEncodedDate] = {};
        const std::string text = value.ToText(kPropFlagStorage).ToUtf8();
        if (text.empty() || !EncodeDateText(encoded, text.c_str(), definition.GetValueType() == kValueAge)) return key;
        key.bytes.assign(encoded, std::strlen(encoded) + 1);
      }
      if (key.bytes.empty() || key.bytes[0] == 0) return key;
      break;
    }
    case SortComparer::NaturalWide: {
      key.wide = value.ToText(0).ToWide();
      if (key.wide.empty()) return key;
      break;
    }
    case SortComparer::NaturalBytes: {
      key.bytes = value.ToText(0).ToUtf8();
      if (key.bytes.empty()) return key;
      break;
    }
    case SortComparer::Bytes: {
      const std::u16string text = value.ToText(0).ToWide();
      if (text.empty()) return key;
      // The first call only asks for the size and the second writes the key. The buffer has at
      // least one zeroed byte, so the second call gets a real buffer even when the size comes back
      // as 0 or less.
      const int32_t size = MakeSortKeyW(nullptr, 0, text.c_str());
      std::string bytes(static_cast<size_t>(size > 0 ? size : 1), '\0');
      MakeSortKeyW(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), text.c_str());
      while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
      if (bytes.empty()) return key;
      key.bytes = std::move(bytes);
      break;
    }
  }
  key.empty = false;
  return key;
}

namespace {

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareBytes(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c) return c < 0 ? -1 : 1;
  return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Magnitudes of any length: leading zeros left out, then the longer run is
// the larger, then the digits.
int CompareMagnitudes(const char* a, size_t na, const char* b, size_t nb) {
  while (na > 1 && *a == '0') ++a, --na;
  while (nb > 1 && *b == '0') ++b, --nb;
  // With leading zeros gone, "007" against "12" is one digit against two, so the answer is -1. The
  // last digit is always kept, so "000" compares as "0".
  if (na != nb) return na < nb ? -1 : 1;
  const int c = std::memcmp(a, b, na);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsZeroRun(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != '0') return false;
  return true;
}

}  // namespace

// Compares digit runs as numbers and the rest byte by byte. A '-' directly before a digit is a
// sign even inside a text: "5-3" is read as 5 then -3, so it comes before "5-2". "a10" comes after
// "a9", since two digits outrank one.
int CompareNaturalBytes(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool negA = a[i] == '-' && i + 1 < a.size() && IsDigit(a[i + 1]);
    const bool negB = b[j] == '-' && j + 1 < b.size() && IsDigit(b[j + 1]);
    if ((IsDigit(a[i]) || negA) && (IsDigit(b[j]) || negB)) {
      const size_t sa = i + (negA ? 1 : 0), sb = j + (negB ? 1 : 0);
      size_t ea = sa, eb = sb;
      while (ea < a.size() && IsDigit(a[ea])) ++ea;
      while (eb < b.size() && IsDigit(b[eb])) ++eb;
      // Minus zero is zero.
      const bool minusA = negA && !IsZeroRun(a.data() + sa, ea - sa);
      const bool minusB = negB && !IsZeroRun(b.data() + sb, eb - sb);
      if (minusA != minusB) return minusA ? -1 : 1;
      int c = CompareMagnitudes(a.data() + sa, ea - sa, b.data() + sb, eb - sb);
      // Both numbers are negative here, so the larger magnitude is the smaller number.
      if (minusA) c = -c;
      if (c) return c;
      i = ea;
      j = eb;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i, ++j;
  }
  // One text has run out with no difference found, so the one with bytes left is larger. "007" and
  // "7" both end here and compare equal.
  return Sign(static_cast<int64_t>(a.size() - i) - static_cast<int64_t>(b.size() - j));
}

int CompareSortKeys(SortComparer comparer, const SortKey& a, const SortKey& b) {
  // Empty keys rank after filled ones and equal to each other, before any field is read.
  if (a.empty || b.empty) return a.empty == b.empty ? 0 : (a.empty ? 1 : -1);
  switch (comparer) {
    case SortComparer::Integer:
    case SortComparer::PointX: return Sign(a.number - b.number);
    case SortComparer::CompactDate: return CompareEncodedDates(a.bytes.c_str(), b.bytes.c_str());
    case SortComparer::NaturalWide: return CompareTextNumericW(a.wide.c_str(), b.wide.c_str());
    case SortComparer::NaturalBytes: return CompareNaturalBytes(a.bytes, b.bytes);
    case SortComparer::Bytes: return CompareBytes(a.bytes, b.bytes);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Sorting

bool ParseSortOrder(const CCollection& collection, const char* order, std::vector<uint32_t>& keys,
                   std::string& unknownNames) {
  // The keys are reset but unknownNames is only appended to, so a caller can gather names over
  // several calls.
  keys.clear();
  bool allKnown = true;
  const auto report = [&](const std::string& name) {
    if (!unknownNames.empty()) unknownNames += ' ';
    unknownNames += name;
    allKnown = false;
  };
  const char* p = order ? order : "";
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    if (!*p) break;
    uint32_t descending = 0;
    if (*p == '-') descending = kSortDescending, ++p;
    else if (*p == '+') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != ',' && *p != '\t') ++p;
    const std::string name(start, static_cast<size_t>(p - start));
    // A sign followed by a separator or the end of the text names nothing and is skipped without a
    // report.
    if (name.empty()) continue;
    const CPropertyDef* definition = collection.FindDefinitionByName(name.c_str());
    // Id 0 is refused because a zero word ends the key list.
    if (!definition || definition->GetId() == 0) {
      report(name);
      continue;
    }
    if (static_cast<int32_t>(keys.size()) >= kMaxSortKeys) {
      // Beyond the limit a key is not applied; say so rather than drop it silently.
      report(name);
      continue;
    }
    keys.push_back(descending | static_cast<uint32_t>(definition->GetId()));
  }
  // The terminator is added even when no key was accepted; "-X,Y" with both names known gives X's
  // id with kSortDescending, Y's id, then 0.
  keys.push_back(0);
  return allKnown;
}

namespace {

struct SortRecord {
  IRuntimeObject* object;
  std::vector<SortKey> keys;
};

struct SortContext {
  std::vector<SortComparer> comparers;
  std::vector<bool> descending;
};

int CompareRecords(const void* a, const void* b, void* context) {
  const auto* x = static_cast<const SortRecord*>(a);
  const auto* y = static_cast<const SortRecord*>(b);
  const auto* sort = static_cast<const SortContext*>(context);
  for (size_t k = 0; k < sort->comparers.size(); ++k) {
    int c = CompareSortKeys(sort->comparers[k], x->keys[k], y->keys[k]);
    // The first differing key decides. Negating the result for a descending key also reverses
    // where empty keys fall.
    if (c) return sort->descending[k] ? -c : c;
  }
  return 0;
}

}  // namespace

bool SortObjects(PtrArray& objects, const uint32_t* keys, const CCollectionSet& set) {
  if (objects.GetCount() < 2 || !keys) return true;
  auto* first = static_cast<IRuntimeObject*>(objects.GetAt(0));
  // The first object's type code selects the collection for the whole list; a null first object or
  // a type without a collection returns false with the order untouched.
  const CCollection* collection = first ? set.GetCollection(first->GetTypeCode()) : nullptr;
  if (!collection) return false;
  SortContext context;
  std::vector<const CPropertyDef*> definitions;
  for (int32_t k = 0; k < kMaxSortKeys && keys[k]; ++k) {
    // A key whose id has no definition is left out.
    const CPropertyDef* definition = collection->GetDefinition(static_cast<int32_t>(keys[k] & kSortIdMask));
    if (!definition) continue;
    definitions.push_back(definition);
    context.comparers.push_back(GetComparer(*definition));
    context.descending.push_back((keys[k] & kSortDescending) != 0);
  }
  if (definitions.empty()) return true;
  const int32_t count = objects.GetCount();
  // Sized once and not grown afterwards, because `order` holds pointers into it.
  std::vector<SortRecord> records(static_cast<size_t>(count));
  PtrArray order;
  order.Reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    SortRecord& record = records[static_cast<size_t>(i)];
    record.object = static_cast<IRuntimeObject*>(objects.GetAt(i));
    record.keys.resize(definitions.size());
    for (size_t k = 0; k < definitions.size(); ++k) {
      // A null object keeps empty keys and stays in the list.
      if (!record.object) continue;
      PropertyValue value;
      // Keys are built once per object, so comparisons do not call GetProperty again; a getter
      // that does not return kPropOk leaves the key empty.
      if (record.object->GetProperty(definitions[k]->GetId(), value, kPropFlagCountZero) == kPropOk)
        record.keys[k] = MakeSortKey(*definitions[k], value);
    }
    order.Add(&record);
  }
  order.Sort(true, CompareRecords, &context);
  for (int32_t i = 0; i < count; ++i) objects.GetItems()[i] = static_cast<SortRecord*>(order.GetAt(i))->object;
  return true;
}

// Sorts by the names that were recognised even if others were not, then returns 0 to signal the
// unknown ones. An empty list returns 1 before the order text is parsed, so no names are reported
// for it.
int SortObjectsByText(PtrArray& objects, const char* order, const CCollectionSet& set, std::string& unknownNames) {
  if (objects.GetCount() < 1) return 1;
  auto* first = static_cast<IRuntimeObject*>(objects.GetAt(0));
  const CCollection* collection = first ? set.GetCollection(first->GetTypeCode()) : nullptr;
  if (!collection) return 0;
  std::vector<uint32_t> keys;
  const bool allKnown = ParseSortOrder(*collection, order, keys, unknownNames);
  SortObjects(objects, keys.data(), set);
  return allKnown ? 1 : 0;
}

int SortObjectsByText(PtrArray& objects, const char16_t* order, const CCollectionSet& set,
                      std::string& unknownNames) {
  // A null order becomes an empty text, which yields no keys and leaves the objects as they were.
  const std::string utf8 = order ? U16ToUtf8(order) : std::string();
  return SortObjectsByText(objects, utf8.c_str(), set, unknownNames);
}
