#pragma once
// Finding objects by the text of their properties, and the document's list
// of find results.
//
// SearchObjects looks at every property of each object's collection, in
// catalogue order, and keeps the objects one of whose values matches. The
// option word ("Find.SearchWhere") chooses which values count, by what the
// property holds: names (properties 3 and 4 of any object, 51 to 61 of an
// individual), other texts, dates and ages, enumerations, identifiers
// (property 1) and related texts (references, dimensions, rectangles and
// every other kind); computed properties and lists are never searched. It
// chooses how a value matches: the phrase occurs in it, each word of the
// text occurs in it (a text of one word is a phrase), or it scores at least
// the threshold against the text (fuzzy); whole word and match case refine
// the first two, ignore punctuation folds both sides harder and turns whole
// word off.
//
// The values are read and folded once per document state and kept in the
// document's search index: a search of an unchanged document compares
// folded texts and nothing else. Any change of the document (its change
// counter), a new day (ages) or Invalidate drops them.
//
// Search lines go to the Message Log unless the options turn the log off:
// the search text, the words, with the detailed log each matching property,
// and a summary. Logged values are cut at character boundaries.
//
// The find results are held by object identity (object, kind and ID): an
// object deleted since, even when its memory went to a new object, drops
// out when the list is next read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/Global.h"
#include "foundation/dates/DateValue.h"
#include "foundation/containers/PtrArray.h"

class CCollection;
class IRuntimeObject;

// Bits of the option word.
enum : uint32_t {
  kFindNames = 0x1,
  kFindOtherText = 0x2,
  kFindDates = 0x4,
  kFindIdentifiers = 0x100,
  kFindEnumerations = 0x200,
  kFindRelatedText = 0x400,
  kFindMatchCase = 0x1000,
  kFindWholeWord = 0x2000,
  kFindIgnorePunctuation = 0x8000,
  kFindEachWord = 0x100000,
  kFindFuzzy = 0x200000,
  kFindLogDetailed = 0x1000000,
  kFindLogNone = 0x2000000,
  kFindLastOnCurrentPage = 0x10000000,
};
inline constexpr uint32_t kFindDefaultOptions = 255;
inline constexpr int32_t kFindDefaultFuzzyPercent = 70;

// The messages of the Find dialog (dialog 215).
inline constexpr uint32_t kFindDialogId = 215;
enum : uint32_t {
  kMsgNoMatchFound = (kFindDialogId << 20) | 0x10500,
  kMsgSearchResults = (kFindDialogId << 20) | 0x10501,  // logSearchResults0
  kMsgSearching = (kFindDialogId << 20) | 0x10502,      // logSearching0
  kMsgSearchFound = (kFindDialogId << 20) | 0x10503,    // logSearchFound3
  kMsgSearchSummary = (kFindDialogId << 20) | 0x10504,  // logSearchSummary0
};
// How many characters of a value and of an object's name a found line shows.
inline constexpr size_t kFoundValueChars = 100;
inline constexpr size_t kFoundNameChars = 50;

struct SearchOptions {
  uint32_t flags = kFindDefaultOptions;
  int32_t fuzzyPercent = kFindDefaultFuzzyPercent;  // taken within 0..100
};

// What a property counts as for the option word.
enum class SearchCategory : uint8_t { kIdentifier, kName, kOtherText, kDate, kEnumeration, kRelatedText };
// The category of a property of a collection, or false when the property
// is never searched (computed, a list, a retired or GEDCOM alias).
bool GetSearchCategory(const CCollection& collection, int32_t propertyId, SearchCategory& out);
// Whether the options let a category be searched.
bool IsCategorySearched(SearchCategory category, uint32_t flags);

// The values of the document's objects as the search reads them: for each
// object its non-empty searchable values (property, category, display
// text) in catalogue order, and their folded forms, made on first demand.
class SearchIndex final : public IGlobalAttachment {
 public:
  struct Value {
    int32_t propertyId;
    SearchCategory category;
    uint32_t offset, length;  // in the display texts
  };
  struct ObjectValues {
    uint32_t first = 0, count = 0;  // in the values
  };

  explicit SearchIndex(CGlobal& global) : m_global(global) {}
  // Drops everything read (a new language or date format changes display
  // texts without changing the document).
  void Invalidate();
  // Drops what was read when the document changed since.
  void Refresh();
  // Reads the objects not yet read.
  void Prepare(const PtrArray& objects);
  // The object's values (read now when not yet read).
  const ObjectValues& ValuesOf(IRuntimeObject& object);
  const Value& GetValue(uint32_t index) const { return m_values[index]; }
  // The categories of the values, one byte each (what a search reads most).
  const uint8_t* Categories() const noexcept { return m_categories.data(); }
  std::u16string_view DisplayText(const Value& value) const {
    return std::u16string_view(m_texts).substr(value.offset, value.length);
  }
  // The folded text of a value; fold is a SearchFold.
  std::u16string_view FoldedText(uint32_t index, int fold);
  // Every value read so far folded (fold a SearchFold): the texts back to
  // back and, per value, where its text ends.
  struct FoldedView {
    const char16_t* texts;
    const uint32_t* ends;
  };
  FoldedView GetFolded(int fold);
  // The values of the objects read so far, in the order they were read:
  // a search over the same list in the same order needs no lookups.
  const std::vector<const void*>& ReadOrder() const noexcept { return m_order; }
  const std::vector<ObjectValues>& ReadOrderValues() const noexcept { return m_orderValues; }
  size_t ObjectCount() const noexcept { return m_objects.size(); }
  size_t ValueCount() const noexcept { return m_values.size(); }

 private:
  struct Folded {
    bool built = false;
    std::u16string texts;
    std::vector<uint32_t> ends;  // per value, the end of its folded text
  };
  void BuildFolded(int fold);

  CGlobal& m_global;
  uint32_t m_stamp = 0;
  DateValue m_today;
  std::unordered_map<const IRuntimeObject*, ObjectValues> m_objects;
  std::vector<const void*> m_order;
  std::vector<ObjectValues> m_orderValues;
  std::vector<Value> m_values;
  std::vector<uint8_t> m_categories;
  std::u16string m_texts;
  Folded m_folded[3];
};
// The document's own index, made on first use.
SearchIndex& GetSearchIndex(CGlobal& global);

// Appends to `found` (once each) the objects of `objects` with a value that
// matches the text, and returns how many were added; -1 (nothing added)
// when the search is fuzzy and the text folds to nothing. An empty text
// matches nothing here (the caller decides what it stands for).
int32_t SearchObjects(CGlobal& global, const PtrArray& objects, PtrArray& found, std::u16string_view text,
                      const SearchOptions& options);

// --- the find results

enum class FindResultMode { kNew, kAppend, kSubtract };

class FindResults final : public IGlobalAttachment {
 public:
  // The list becomes the objects (new), gains those not yet in it
  // (append) or loses them (subtract).
  void Apply(CGlobal& global, const PtrArray& objects, FindResultMode mode);
  // The objects still in the document, in order; the others leave the list.
  void GetObjects(CGlobal& global, PtrArray& out);
  // Whether the object is in the list and still the object that was found.
  bool Contains(CGlobal& global, IRuntimeObject* object);
  // Counts after dropping the objects that are gone.
  int32_t GetCount(CGlobal& global);
  void Clear() { m_refs.clear(); }
  // Whether nothing was ever found (or all was taken away); objects gone
  // since still count until a call above drops them.
  bool IsEmpty() const noexcept { return m_refs.empty(); }

 private:
  struct Ref {
    IRuntimeObject* object;
    int32_t typeCode;
    std::u16string id;
  };
  static Ref MakeRef(IRuntimeObject* object);
  void DropGone(CGlobal& global);
  std::vector<Ref> m_refs;
};
// The document's find results, made on first use.
FindResults& GetFindResults(CGlobal& global);

// The identity check shared by everything that keeps objects of a document
// across edits: the object is still in the document, of the same kind and
// with the same ID.
bool IsSameLivingObject(CGlobal& global, IRuntimeObject* object, int32_t typeCode, const std::u16string& id);
// The ID an identity check compares (empty for objects without one).
std::u16string ObjectIdText(IRuntimeObject* object);

// Where the Find command looks: the whole document (or, with a page, the
// objects drawn on it), the objects of the view's page, the selection (its
// family-tree objects), or the document's find results.
enum class FindScope { kDocument, kCurrentPage, kSelection, kPreviousResults };
// The objects of the scope; `page` limits the whole document to one page
// (-1: every page) and names the view's page for kCurrentPage.
void CollectFindScope(CGlobal& global, FindScope scope, int32_t page, const PtrArray& selection, PtrArray& out);

// The Find command once the scope is known: an empty text or "*" takes the
// whole scope (logged as "\n[scopeLabel]\n"), any other text is searched;
// with results the document's find results take them by the mode and the
// log counts them per collection ("   %d #U\n"); without, "No match found!"
// is logged. Returns the number of objects found (0 none, -1 an empty fuzzy
// pattern); `found` receives them.
int32_t RunFind(CGlobal& global, const PtrArray& scope, std::u16string_view text, const SearchOptions& options,
                FindResultMode mode, std::u16string_view scopeLabel, PtrArray& found);
