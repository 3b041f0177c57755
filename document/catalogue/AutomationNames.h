#pragma once
// Two services of the catalogue to scripts and lists: the map from member
// names to dispatch ids that scripts resolve object properties through,
// and sorting lists of objects by properties named in a text.
//
// Dispatch ids: a property whose value is an enumeration or a list gets
// the next number of a counter that starts at kFirstCounterDispatchId (the
// first one given out is that number itself); any other property its id |
// 0x10000000; every dotted prefix ("Birth", "Birth.Baptism") gets a counter
// number when first met, and a prefix that is also a property ("Death")
// keeps the property but moves to a counter number. Names are matched
// without regard to the case of ASCII letters.
//
// Sort orders: property names separated by blanks or commas, each
// optionally preceded by "-" (descending) or "+" (ascending). A key is
// (descending bit 31 | property id); a key list ends with 0 and holds at
// most kMaxSortKeys keys. Values compare by a rule chosen from the
// property's type; an object without a value sorts after those with one,
// and objects with equal keys keep their order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/HashTable.h"

class CCollection;
class CCollectionSet;
class CPropertyDef;
class PropertyValue;
class PtrArray;

inline constexpr int32_t kPropertyDispatchBit = 0x10000000;
inline constexpr int32_t kFirstCounterDispatchId = 0x20000000;
inline constexpr uint32_t kDispMemberNotFound = 0x80020003u;
inline constexpr uint32_t kDispUnknownName = 0x80020006u;

class CAutomationNameMap {
 public:
  explicit CAutomationNameMap(const CCollection& collection);
  ~CAutomationNameMap();
  CAutomationNameMap(const CAutomationNameMap&) = delete;
  CAutomationNameMap& operator=(const CAutomationNameMap&) = delete;

  // The dispatch id, -1 when unknown; a found name becomes the last-found pair.
  int32_t FindDispatchId(const char* name);
  // The property behind a name (null for a prefix that is no property).
  const CPropertyDef* FindDefinition(const char* name) const;
  const char* GetLastName() const noexcept { return m_lastName.c_str(); }
  int32_t GetLastDispatchId() const noexcept { return m_lastId; }
  // Unknown names give -1 and the result kDispMemberNotFound, else 0.
  uint32_t GetIDsOfNames(const char16_t* const* names, int32_t count, int32_t* ids);
  // Each name looked up as prefix + "." + name; unknown ones give -1 and
  // the result kDispUnknownName.
  uint32_t GetIDsOfQualifiedNames(const char* prefix, const char16_t* const* names, int32_t count, int32_t* ids);
  int32_t GetCount() const noexcept { return static_cast<int32_t>(m_entries.size()); }

 private:
  struct Entry {
    std::string name;
    int32_t dispatchId;
    const CPropertyDef* definition;
  };
  Entry* Lookup(const char* name) const;
  Entry* Add(const std::string& name, int32_t dispatchId, const CPropertyDef* definition);

  CHashTable m_table;
  std::vector<std::unique_ptr<Entry>> m_entries;
  int32_t m_counter = kFirstCounterDispatchId;
  std::string m_lastName;
  int32_t m_lastId = -1;
};

// --- sorting by properties

inline constexpr int32_t kMaxSortKeys = 1000;
inline constexpr uint32_t kSortDescending = 0x80000000u;
inline constexpr uint32_t kSortIdMask = 0x0FFFFFFF;

// How two keys of a property compare.
enum class SortComparer {
  Integer,      // 515
  PointX,       // 516
  CompactDate,  // 519, 520
  NaturalWide,  // 524 and lists: natural order of UTF-16 texts
  NaturalBytes, // 525, 527: digit runs as signed numbers, other bytes unsigned
  Bytes,        // every other type: the locale sort key, bytes unsigned
};

struct SortKey {
  bool empty = true;
  int64_t number = 0;
  std::string bytes;     // compact date, text or locale sort key
  std::u16string wide;   // NaturalWide
};

SortComparer GetComparer(const CPropertyDef& definition);
SortKey MakeSortKey(const CPropertyDef& definition, const PropertyValue& value);
// -1, 0 or 1; an empty key after every non-empty one.
int CompareSortKeys(SortComparer comparer, const SortKey& a, const SortKey& b);
// Natural comparison of the number(s) texts: runs of digits with an
// optional leading "-" compare as signed integers of any length, other
// bytes as unsigned bytes.
int CompareNaturalBytes(const std::string& a, const std::string& b);

// Parses a sort order into keys (ended by 0) for the collection;
// unknown names are appended to `unknownNames` (blank-separated), as are
// names beyond the key limit. Answers true when every name was known.
bool ParseSortOrder(const CCollection& collection, const char* order, std::vector<uint32_t>& keys,
                   std::string& unknownNames);
// Sorts objects of one collection (that of the first object, found in
// `set`) by the keys; a list of fewer than two objects is not touched.
// False when the sort could not be done (no collection, out of memory).
bool SortObjects(PtrArray& objects, const uint32_t* keys, const CCollectionSet& set);
// Parses and sorts; 1 when every name was known, else 0 (the known keys
// are still applied). The order is UTF-8 or UTF-16.
int SortObjectsByText(PtrArray& objects, const char* order, const CCollectionSet& set, std::string& unknownNames);
int SortObjectsByText(PtrArray& objects, const char16_t* order, const CCollectionSet& set,
                      std::string& unknownNames);
