/*
 * Finds objects whose displayed property values match a text, and keeps the hits as a result set
 * that later finds can replace, extend or reduce. SearchIndex reads an object's values once into
 * one long string and builds folded copies as searches ask for them; GetSearchIndex discards it
 * all when the document or the day has changed. RunFind takes the objects of a scope, lets
 * SearchObjects match them, passes the hits to FindResults and logs the totals. The index and the
 * results are attachments of the CGlobal, so callers working on the same one share them.
 */
#include "objects/search/ObjectSearch.h"

#include <algorithm>
#include <unordered_set>

#include "document/base/RuntimeObject.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/PageObjects.h"
#include "document/files/TextExport.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/PersonFamilies.h"
#include "objects/search/FindSettings.h"
#include "objects/search/SearchText.h"

namespace {

constexpr uint32_t kNeverSearched = 0x4000400;  // computed values and lists
constexpr int32_t kPropIdentifier = 1;
constexpr int32_t kIndividualType = 200;

bool IsTextType(uint32_t type) { return type == 516 || (type >= 523 && type <= 527); }

// The order of the tests decides: match case together with fuzzy still gives kPunctuation.
SearchFold FoldOf(uint32_t flags) {
  // The dialog leaves match case and whole word off while fuzzy match or
  // ignore punctuation is ticked: their bits mean nothing then.
  if (flags & (kFindFuzzy | kFindIgnorePunctuation)) return SearchFold::kPunctuation;
  if (flags & kFindMatchCase) return SearchFold::kNone;
  return SearchFold::kAccentsAndCase;
}

CDocObject* AsDocObject(IRuntimeObject* object) { return dynamic_cast<CDocObject*>(object); }

std::u16string ObjectName(IRuntimeObject& object) {
  CDocObject* doc = AsDocObject(&object);
  return doc ? Utf8ToU16(doc->GetDisplayName()) : std::u16string();
}

// A value as the user reads it: read as the text export shows values, an
// enumeration by its display text (an object may answer only the number:
// the catalogue's table names it), a false flag as nothing.
void ReadDisplayText(IRuntimeObject& object, const CPropertyDef& definition, TextBuffer& scratch,
                     std::u16string& out) {
  out.clear();
  PropertyValue value;
  object.GetProperty(definition.GetId(), value, kTextExportDisplayFlags);
  if (value.IsEnumerated()) {
    const EnumEntry* table = value.GetEnumTable();
    if (!table) table = definition.GetEnumTable();
    // An index the table does not know gives null, and the value then falls through to the plain
    // readings below.
    if (const char* text = table ? EnumTextFromId(value.GetEnumIndex(), table) : nullptr) {
      AppendPackedToWide(out, text);
      return;
    }
  }
  if (const char* text = value.GetText()) {
    AppendPackedToWide(out, text);
    return;
  }
  if (value.GetKind() == kPvEmpty) return;
  // The caller reuses one buffer for many values, so without this the previous value would run
  // into this one.
  scratch.Clear();
  value.AppendText(scratch, kTextExportDisplayFlags | kPropFlagOmitFalse | kPropFlagNoCopy);
  AppendPackedToWide(out, GetPacked(scratch));
}

std::u16string Utf8Or(const char* utf8, const char* fallback) {
  return Utf8ToU16(utf8 && *utf8 ? utf8 : fallback);
}

}  // namespace

// The category is written only when the answer is true; on false the caller must not read it.
bool GetSearchCategory(const CCollection& collection, int32_t propertyId, SearchCategory& out) {
  const CPropertyDef* definition = collection.GetDefinition(propertyId);
  if (!definition || definition->IsGroup() || definition->IsRetired() || definition->IsGedcomRow()) return false;
  // Retired and GEDCOM rows are other names of properties that have their
  // own rows: searching them again would report one value twice.
  if (definition->GetTypeWord() & kNeverSearched) return false;
  const uint32_t type = definition->GetValueType();
  if (propertyId == kPropIdentifier) {
    out = SearchCategory::kIdentifier;
  } else if (IsTextType(type)) {
    // The range 51 to 61 means names only for individuals: a text property 55 is kName there and
    // kOtherText in another collection.
    const bool name = propertyId == 3 || propertyId == 4 ||
                      (collection.GetTypeId() == kIndividualType && propertyId >= 51 && propertyId <= 61);
    out = name ? SearchCategory::kName : SearchCategory::kOtherText;
  } else if (type == kValueDate || type == kValueAge) {
    out = SearchCategory::kDate;
  } else if (type == kValueEnumeration) {
    out = SearchCategory::kEnumeration;
  } else {
    // This takes whatever type is left over, not just references.
    out = SearchCategory::kRelatedText;
  }
  return true;
}

bool IsCategorySearched(SearchCategory category, uint32_t flags) {
  switch (category) {
    case SearchCategory::kIdentifier: return (flags & kFindIdentifiers) != 0;
    case SearchCategory::kName: return (flags & kFindNames) != 0;
    case SearchCategory::kOtherText: return (flags & kFindOtherText) != 0;
    case SearchCategory::kDate: return (flags & kFindDates) != 0;
    case SearchCategory::kEnumeration: return (flags & kFindEnumerations) != 0;
    case SearchCategory::kRelatedText: return (flags & kFindRelatedText) != 0;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The index

void SearchIndex::Invalidate() {
  // These containers point into one another by position, so they must be emptied together.
  m_objects.clear();
  m_order.clear();
  m_orderValues.clear();
  m_values.clear();
  m_categories.clear();
  m_texts.clear();
  // A fresh Folded also forgets its ends, so the next build starts from the first value again.
  for (Folded& folded : m_folded) folded = Folded{};
}

void SearchIndex::Refresh() {
  const DateValue& today = DateValue::Today();
  // The day counts as well as the change counter, so values read yesterday are dropped even when
  // the document did not change.
  if (m_stamp == m_global.GetChangeCounter() && m_today == today) return;
  Invalidate();
  m_stamp = m_global.GetChangeCounter();
  m_today = today;
}

// Reads values ahead of a search. It does not check whether the index is still current, so the
// index should come from GetSearchIndex.
void SearchIndex::Prepare(const PtrArray& objects) {
  m_global.UpdateReferences();
  // The table must be a named local, so that it stays in place for the whole loop.
  const ScopedPersonLinkTable links(m_global);
  for (void* item : objects)
    if (item) ValuesOf(*static_cast<IRuntimeObject*>(item));
}

// The first call appends the object's values as one unbroken run, and later calls return the saved
// start and count. An object whose type has no collection is remembered with a count of 0.
const SearchIndex::ObjectValues& SearchIndex::ValuesOf(IRuntimeObject& object) {
  auto found = m_objects.find(&object);
  if (found != m_objects.end()) return found->second;
  ObjectValues values;
  values.first = static_cast<uint32_t>(m_values.size());
  if (CCollection* collection = m_global.GetCollection(object.GetTypeCode())) {
    TextBuffer packed;
    std::u16string text;
    for (int32_t id = 1; id < collection->GetIdCount(); ++id) {
      SearchCategory category;
      if (!GetSearchCategory(*collection, id, category)) continue;
      ReadDisplayText(object, *collection->GetDefinition(id), packed, text);
      // An empty value matches no text: it is not kept.
      if (text.empty()) continue;
      // The offset is the length of m_texts before the text is appended, so this must come before
      // the append. With 10 characters stored, a text of 4 gets offset 10 and length 4.
      m_values.push_back({id, category, static_cast<uint32_t>(m_texts.size()), static_cast<uint32_t>(text.size())});
      // Kept parallel to m_values, so the search can pass over unwanted categories without
      // touching the values themselves.
      m_categories.push_back(static_cast<uint8_t>(category));
      m_texts += text;
    }
  }
  values.count = static_cast<uint32_t>(m_values.size()) - values.first;
  // These two vectors grow together in reading order, which lets SearchObjects recognise a list it
  // has seen and take its ranges as they are.
  m_order.push_back(static_cast<const void*>(&object));
  m_orderValues.push_back(values);
  return m_objects.emplace(&object, values).first->second;
}

// Picks up where the last build stopped, so values read since then are added without folding the
// earlier ones again. Folding can change a text's length, so each copy keeps its own end
// positions: folded lengths 3 and 5 give ends 3 and 8, and the second value runs from 3 to 8.
void SearchIndex::BuildFolded(int fold) {
  Folded& folded = m_folded[fold];
  folded.built = true;
  folded.ends.reserve(m_values.size());
  for (size_t i = folded.ends.size(); i < m_values.size(); ++i) {
    FoldSearchText(DisplayText(m_values[i]), static_cast<SearchFold>(fold), folded.texts);
    folded.ends.push_back(static_cast<uint32_t>(folded.texts.size()));
  }
}

std::u16string_view SearchIndex::FoldedText(uint32_t index, int fold) {
  Folded& folded = m_folded[fold];
  // A value read after the last build has no end position yet, so the copy is brought up to date
  // before it is used.
  if (index >= folded.ends.size()) BuildFolded(fold);
  const uint32_t begin = index == 0 ? 0 : folded.ends[index - 1];
  return std::u16string_view(folded.texts).substr(begin, folded.ends[index] - begin);
}

// The pointers go stale when the copy grows or is invalidated. Read the values first and ask for
// the view last.
SearchIndex::FoldedView SearchIndex::GetFolded(int fold) {
  Folded& folded = m_folded[fold];
  if (folded.ends.size() < m_values.size()) BuildFolded(fold);
  return FoldedView{folded.texts.data(), folded.ends.data()};
}

SearchIndex& GetSearchIndex(CGlobal& global) {
  auto* index = static_cast<SearchIndex*>(global.GetAttachment(GlobalAttachment::kSearchIndex));
  if (!index) {
    auto made = std::make_unique<SearchIndex>(global);
    // The plain pointer is taken before ownership moves to the CGlobal, because the unique_ptr is
    // empty afterwards.
    index = made.get();
    global.SetAttachment(GlobalAttachment::kSearchIndex, std::move(made));
  }
  // Runs on every request, so ranges and views obtained earlier must not be used after asking for
  // the index again.
  index->Refresh();
  return *index;
}

// ---------------------------------------------------------------------------
// The search

int32_t SearchObjects(CGlobal& global, const PtrArray& objects, PtrArray& found, std::u16string_view text,
                      const SearchOptions& options) {
  const uint32_t flags = options.flags;
  const bool log = (flags & kFindLogNone) == 0;
  const bool detailed = log && (flags & kFindLogDetailed) != 0;
  // Each-word takes precedence over fuzzy: with both set the words are searched exactly, but still
  // folded with kPunctuation.
  const bool fuzzy = (flags & kFindFuzzy) && !(flags & kFindEachWord);
  const SearchFold fold = FoldOf(flags);
  const bool wholeWord = (flags & kFindWholeWord) && fold != SearchFold::kPunctuation;
  const std::u16string searchText(text);

  if (log) {
    GetMessageLogEdit()->Clear();
    MessageLogPrintMessage(LogColourOfKind(3), kMsgSearchResults, 1, searchText);
  }
  FuzzyPattern pattern;
  int32_t threshold = 0;
  std::vector<std::u16string> words;
  if (fuzzy) {
    pattern = MakeFuzzyPattern(text);
    // The answer -1 means the text gives no usable pattern, as distinct from 0 for a search
    // without hits.
    if (pattern.IsEmpty()) return -1;
    // Scores are compared in thousandths, so 70 percent becomes a threshold of 700.
    threshold = ClampFuzzyPercent(options.fuzzyPercent) * 10;
  } else {
    if (flags & kFindEachWord) words = SplitSearchWords(text, fold);
    if (words.size() >= 2) {
      if (log) {
        std::u16string list;
        for (const std::u16string& word : words) list += (list.empty() ? u"'" : u" + '") + word + u"'";
        MessageLogPrintMessage(LogColourOfKind(1), kMsgSearching, 1, list);
      }
    } else {
      // Fewer than two words come here, so the text is searched as one folded phrase even when
      // each-word is set.
      words.assign(1, FoldSearchText(text, fold));
    }
    // A text that folds to nothing (only punctuation, with punctuation
    // ignored) names nothing: it would otherwise occur in every value.
    if (words.front().empty()) return 0;
  }

  SearchIndex& index = GetSearchIndex(global);
  // The objects' values, read now when they were not read before (asking
  // for relatives often then). A list the index read in the same order is
  // taken as it stands.
  const std::vector<const void*>& order = index.ReadOrder();
  // Compared before ValuesOf is called, since that would lengthen the vector order refers to. The
  // index holds an object once and no nulls, so a list with a null or a repeated object fails the
  // test and gets ranges of its own.
  const bool sameOrder = order.size() == static_cast<size_t>(objects.GetCount()) &&
                         std::equal(order.begin(), order.end(), objects.begin());
  std::vector<SearchIndex::ObjectValues> ranges;
  if (!sameOrder) {
    // Values such as reference counts read the back references.
    global.UpdateReferences();
    const ScopedPersonLinkTable links(global);
    ranges.reserve(static_cast<size_t>(objects.GetCount()));
    // A null object gets an empty range, so that entry n still belongs to object n.
    for (void* item : objects)
      ranges.push_back(item ? index.ValuesOf(*static_cast<IRuntimeObject*>(item)) : SearchIndex::ObjectValues{});
  }
  const std::vector<SearchIndex::ObjectValues>& values = sameOrder ? index.ReadOrderValues() : ranges;
  // Taken only now that the values have been read, because reading more would leave the view
  // without their folded texts.
  const SearchIndex::FoldedView folded = index.GetFolded(static_cast<int>(fold));
  // One bit for each category, worked out once so that the inner loop needs just a shift and a
  // mask. The loop ends at kRelatedText, so a category added after it would not be searched.
  uint32_t categories = 0;
  for (int c = 0; c <= static_cast<int>(SearchCategory::kRelatedText); ++c)
    if (IsCategorySearched(static_cast<SearchCategory>(c), flags)) categories |= 1u << c;

  const uint8_t* kinds = index.Categories();
  const bool plainPhrase = !fuzzy && words.size() == 1 && !wholeWord;
  // Seeded with what the caller already has in found: those objects are not added again, and the
  // return value counts only additions.
  std::unordered_set<const void*> already(found.begin(), found.end());
  already.reserve(already.size() + values.size() / 16);
  int32_t added = 0;
  for (size_t n = 0; n < values.size(); ++n) {
    void* item = objects.GetAt(static_cast<int32_t>(n));
    if (!item) continue;
    const SearchIndex::ObjectValues range = values[n];
    for (uint32_t i = range.first; i < range.first + range.count; ++i) {
      if (!(categories & (1u << kinds[i]))) continue;
      const uint32_t begin = i == 0 ? 0 : folded.ends[i - 1];
      const std::u16string_view text(folded.texts + begin, folded.ends[i] - begin);
      bool match;
      if (fuzzy) {
        match = FuzzyScore(pattern, text) >= threshold;
      } else if (plainPhrase) {
        match = text.find(words.front()) != std::u16string_view::npos;
      } else {
        // The words must all occur in the same value. One word in the name and another in a
        // comment do not make a match.
        match = true;
        for (const std::u16string& word : words) {
          if (!ContainsSearchWord(text, word, wholeWord)) {
            match = false;
            break;
          }
        }
      }
      if (!match) continue;
      // Insert reports true the first time only, so an object with several matching values is
      // added once.
      if (already.insert(item).second) {
        found.Add(item);
        ++added;
      }
      // One matching value is enough for a result. With the detailed log the loop goes on, so that
      // each matching value gets its line.
      if (!detailed) break;
      const SearchIndex::Value& value = index.GetValue(i);
      auto& object = *static_cast<IRuntimeObject*>(item);
      CCollection* collection = global.GetCollection(object.GetTypeCode());
      const std::u16string shown = CutAtCharacters(index.DisplayText(value), kFoundValueChars);
      const std::u16string property = Utf8Or(collection ? collection->GetDisplayName(value.propertyId) : nullptr, "");
      const std::u16string kind = Utf8Or(collection ? collection->GetSingularDisplayName() : nullptr, "");
      const std::u16string name = CutAtCharacters(ObjectName(object), kFoundNameChars);
      MessageLogPrintMessage(LogColourOfKind(2), kMsgSearchFound, 4, shown, property, kind, name);
    }
  }
  // Depends on objects added, so a search that meets only objects already in found prints no
  // summary.
  if (detailed && added > 0) MessageLogPrintMessage(LogColourOfKind(3), kMsgSearchSummary, 1, searchText);
  return added;
}

// ---------------------------------------------------------------------------
// Identities and the find results

std::u16string ObjectIdText(IRuntimeObject* object) {
  std::u16string id;
  // A null object or one that is not a CDocObject gives an empty ID, since the cast yields null
  // for both.
  if (CDocObject* doc = AsDocObject(object)) AppendPackedToWide(id, doc->GetId());
  return id;
}

namespace {

void LivingObjects(CGlobal& global, std::unordered_set<const void*>& out) {
  out.insert(global.DrawnObjects().begin(), global.DrawnObjects().end());
  out.insert(global.OtherObjects().begin(), global.OtherObjects().end());
}

// The pointer is looked up as a bare address first. The type code and ID may be read only after
// that, because a deleted object must not be touched.
bool StillTheSame(const std::unordered_set<const void*>& living, IRuntimeObject* object, int32_t typeCode,
                  const std::u16string& id) {
  // An object deleted since may have left its memory to a new one: the
  // kind and the ID tell them apart.
  return object && living.count(object) && object->GetTypeCode() == typeCode && ObjectIdText(object) == id;
}

}  // namespace

// Makes the same check for a single object by searching the two arrays directly, which spares
// building a set. Here too the object is not read until its address has been found.
bool IsSameLivingObject(CGlobal& global, IRuntimeObject* object, int32_t typeCode, const std::u16string& id) {
  if (!object) return false;
  const PtrArray& drawn = global.DrawnObjects();
  const PtrArray& other = global.OtherObjects();
  if (drawn.Find(object) < 0 && other.Find(object) < 0) return false;
  return object->GetTypeCode() == typeCode && ObjectIdText(object) == id;
}

// The object must be alive and not null: its type code and ID are noted now for comparison later.
FindResults::Ref FindResults::MakeRef(IRuntimeObject* object) {
  return Ref{object, object->GetTypeCode(), ObjectIdText(object)};
}

void FindResults::DropGone(CGlobal& global) {
  std::unordered_set<const void*> living;
  // One set serves all the references, so each check is a lookup and not a scan of the document.
  LivingObjects(global, living);
  std::erase_if(m_refs, [&](const Ref& ref) { return !StillTheSame(living, ref.object, ref.typeCode, ref.id); });
}

// With A and B held and B and C passed in, kNew leaves B and C, kSubtract leaves A, and the
// remaining case gives A, B, C with the earlier order kept.
void FindResults::Apply(CGlobal& global, const PtrArray& objects, FindResultMode mode) {
  DropGone(global);
  if (mode == FindResultMode::kNew) m_refs.clear();
  if (mode == FindResultMode::kSubtract) {
    std::unordered_set<const void*> gone(objects.begin(), objects.end());
    // Only addresses are compared here. That is enough because DropGone has just removed
    // references whose object is gone or replaced.
    std::erase_if(m_refs, [&](const Ref& ref) { return gone.count(ref.object) != 0; });
    return;
  }
  std::unordered_set<const void*> present;
  for (const Ref& ref : m_refs) present.insert(ref.object);
  for (void* item : objects)
    if (item && present.insert(item).second) m_refs.push_back(MakeRef(static_cast<IRuntimeObject*>(item)));
}

void FindResults::GetObjects(CGlobal& global, PtrArray& out) {
  DropGone(global);
  for (const Ref& ref : m_refs) out.Add(ref.object);
}

bool FindResults::Contains(CGlobal& global, IRuntimeObject* object) {
  // Leaves the list as it is: a reference whose object has gone answers false but is not removed.
  for (const Ref& ref : m_refs)
    if (ref.object == object) return IsSameLivingObject(global, object, ref.typeCode, ref.id);
  return false;
}

int32_t FindResults::GetCount(CGlobal& global) {
  // Gone objects are dropped first, so the count agrees with what GetObjects would deliver.
  DropGone(global);
  return static_cast<int32_t>(m_refs.size());
}

FindResults& GetFindResults(CGlobal& global) {
  auto* results = static_cast<FindResults*>(global.GetAttachment(GlobalAttachment::kFindResults));
  if (!results) {
    auto made = std::make_unique<FindResults>();
    results = made.get();
    global.SetAttachment(GlobalAttachment::kFindResults, std::move(made));
  }
  return *results;
}

namespace {

// Appends the records (objects that are not drawn) that a property of the
// object refers to, once each.
void CollectLinkedRecords(CGlobal& global, IRuntimeObject& object, const std::unordered_set<const void*>& records,
                          PtrArray& out) {
  const CCollection* collection = global.GetCollection(object.GetTypeCode());
  if (!collection) return;
  // Lets through only what is in the set of records, which rules out drawn objects, and never the
  // object itself. AddUnique keeps a record shared by several properties to one entry.
  const auto take = [&](IRuntimeObject* linked) {
    if (linked && linked != &object && records.count(linked)) out.AddUnique(linked);
  };
  for (int32_t id = 1; id < collection->GetIdCount(); ++id) {
    const CPropertyDef* definition = collection->GetDefinition(id);
    if (!definition || !definition->IsReference() || definition->IsRetired() || definition->IsGedcomRow()) continue;
    PropertyValue value;
    // A property that cannot be read is passed over, and the others are still followed.
    if (object.GetProperty(id, value, 0) != 0) continue;
    take(value.GetObject());
    if (const PtrArray* list = value.GetObjectList())
      for (void* item : *list) take(static_cast<IRuntimeObject*>(item));
  }
}

}  // namespace

void CollectFindScope(CGlobal& global, FindScope scope, int32_t page, const PtrArray& selection, PtrArray& out) {
  // Emptied before the selection is read, so out must not be the same array as selection.
  out.RemoveAll();
  switch (scope) {
    case FindScope::kDocument:
      // A negative page stands for the whole document, records included; otherwise only drawn
      // objects on that page are taken.
      if (page < 0) global.GetAllObjects(out);
      else CollectOnPage(global.DrawnObjects(), page, out);
      return;
    case FindScope::kCurrentPage: CollectOnPage(global.DrawnObjects(), page, out); return;
    case FindScope::kSelection: {
      for (void* item : selection)
        if (item && static_cast<IRuntimeObject*>(item)->QueryKind(kKindZarqObject)) out.AddUnique(item);
      // The records the selected objects refer to (places, sources,
      // pictures...) belong to them: a search of the selection reads them too.
      std::unordered_set<const void*> records(global.OtherObjects().begin(), global.OtherObjects().end());
      // The count is fixed before the loop because the loop appends to out. Only the selected
      // objects are followed, so a record that was reached through one of them does not bring in
      // its own records.
      const int32_t selected = out.GetCount();
      for (int32_t i = 0; i < selected; ++i) CollectLinkedRecords(global, *static_cast<IRuntimeObject*>(out.GetAt(i)), records, out);
      return;
    }
    case FindScope::kPreviousResults: GetFindResults(global).GetObjects(global, out); return;
  }
}

int32_t RunFind(CGlobal& global, const PtrArray& scope, std::u16string_view text, const SearchOptions& options,
                FindResultMode mode, std::u16string_view scopeLabel, PtrArray& found) {
  const bool log = (options.flags & kFindLogNone) == 0;
  // Emptied first, so scope must be a different array.
  found.RemoveAll();
  int32_t count;
  // An empty text or a lone "*" takes the whole scope without reading a value. The set keeps an
  // object that occurs twice in the scope to one entry.
  if (text.empty() || text == u"*") {
    std::unordered_set<const void*> seen;
    for (void* item : scope)
      if (item && seen.insert(item).second) found.Add(item);
    count = found.GetCount();
    if (log) MessageLogPrintf(3, "\n[#W]\n", std::u16string(scopeLabel));
  } else {
    count = SearchObjects(global, scope, found, text, options);
  }
  // Covers both 0 and the -1 of an unusable fuzzy text. Apply is not reached, so the earlier
  // results stay as they were even in kNew mode.
  if (count <= 0) {
    if (log) MessageLogPrintMessage(LogColourOfKind(5), kMsgNoMatchFound, 0);
    return count;
  }
  GetFindResults(global).Apply(global, found, mode);
  if (log) {
    // The totals follow the order of the collections. A found object whose type matches none of
    // them appears in no line but is still part of the returned count.
    for (const CCollection& collection : global.Collections()) {
      int32_t n = 0;
      for (void* item : found)
        if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == collection.GetTypeId()) ++n;
      if (n == 0) continue;
      const char* plural = collection.GetPluralDisplayName();
      MessageLogPrintf(1, "   %d #U\n", n, plural ? plural : collection.GetPluralElement());
    }
  }
  return count;
}
