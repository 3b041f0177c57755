/*
 * Builds one process-wide set of property collections from compiled-in rows, and gives a document
 * a set of its own that points at the same built-in definitions and adds its custom tags. A row
 * passes from Build through DefineProperty into two indexes, an array by id and a hash table by
 * name without regard to case; the lookups, lists and grid plans read those. A document's
 * collection asks the shared built-in collection for a name first and its own custom table second.
 * Texts are taken from the dictionary at the time of the call, with stored texts and element names
 * as fallbacks. The catalogue object at the end offers the same lookups behind an interface, by
 * type code or by owning object.
 */
#include "document/catalogue/PropertyCatalogue.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

#include "document/Global.h"
#include "document/catalogue/AutomationNames.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Unicode.h"

namespace {

// Both pointers are atomic because setters may swap them while another thread reads. The setters
// return the former value, so a caller can put it back later.
std::atomic<PrototypeFactory> g_prototypeFactory{nullptr};
std::atomic<ICatalogueWindows*> g_windows{nullptr};
// Guards the string below. A reader copies the string under the lock instead of keeping a pointer
// into it, since the setter may reallocate it.
std::mutex g_defaultNameLock;
std::string g_defaultPropertyName;

// Folds just A to Z, by adding 32 ('N', 78, becomes 110), so the locale has no influence and UTF-8
// bytes above ASCII must match exactly. A shorter string differs at its terminator, which ends the
// loop. Neither argument may be null.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// Name table entries are {header, key, definition}, as AddIfAbsent lays
// them out; the key is the definition's own name.
CPropertyDef* EntryDefinition(const HashEntry* entry) {
  // The two pointers lie as raw bytes directly behind the header; memcpy reads them without
  // treating that storage as an array of pointers. Index 0 is the key, index 1 the definition.
  void* fields[2];
  std::memcpy(fields, reinterpret_cast<const char*>(entry) + sizeof(HashEntry), sizeof fields);
  return static_cast<CPropertyDef*>(fields[1]);
}

void SetEntryDefinition(HashEntry* entry, CPropertyDef* definition) {
  void* fields[2];
  std::memcpy(fields, reinterpret_cast<const char*>(entry) + sizeof(HashEntry), sizeof fields);
  // Key and definition change together, so that the key points into the name of the definition it
  // leads to. LinkName found the entry by this same name, case aside, so the entry's place in the
  // hash table remains right.
  fields[0] = const_cast<char*>(definition->GetName());
  fields[1] = definition;
  std::memcpy(reinterpret_cast<char*>(entry) + sizeof(HashEntry), fields, sizeof fields);
}

// The table of an enumeration row; the program names one list otherwise
// than the rows do.
const EnumEntry* EnumTableOfRow(const char* enumName) {
  // The name as written is tried first, the other spelling on a miss. A null result leaves the
  // definition without a table, and DescribeType then lists no values for it.
  if (const EnumEntry* table = FindEnumTable(enumName)) return table;
  if (enumName && std::strcmp(enumName, "Transgender") == 0) return FindEnumTable("TransgenderDirection");
  return nullptr;
}

// Rows whose English texts the program quotes carry them in the dictionary;
// a GEDCOM keyword row is described by its keyword.
constexpr const char kGedcomDisplayName[] = "Gedcom Keyword";
constexpr const char kGedcomDescription[] = "Mapping to keyword ";

}  // namespace

PrototypeFactory SetPrototypeFactory(PrototypeFactory factory) { return g_prototypeFactory.exchange(factory); }
ICatalogueWindows* GetCatalogueWindows() { return g_windows.load(); }
ICatalogueWindows* SetCatalogueWindows(ICatalogueWindows* windows) { return g_windows.exchange(windows); }

// Null clears the name, after which FindPropertyIdOrDefault answers 0 for an empty request.
void SetDefaultPropertyName(const char* name) {
  std::lock_guard<std::mutex> lock(g_defaultNameLock);
  g_defaultPropertyName = name ? name : "";
}

// ---------------------------------------------------------------------------
// CPropertyDef

CPropertyDef::CPropertyDef(std::string name, uint32_t idWord, uint32_t typeWord)
    : m_idWord(idWord), m_type(typeWord), m_name(std::move(name)) {}

// The text key is the singular element, a dot and the full property name; DefineProperty sets it
// for a nonzero id, so naming nodes skip the dictionary. The stored display name comes next and
// the property name last, so the result is not null.
const char* CPropertyDef::GetDisplayName() const {
  if (!m_textKey.empty()) {
    if (const char* text = GetDictionaryText("Properties", m_textKey.c_str())) return text;
    // A keyword row without a text of its own shares one general label here, ahead of its stored
    // display name and its property name.
    if (IsGedcomRow()) {
      if (const char* text = GetDictionaryText("Properties", "GedcomKeyword")) return text;
      return kGedcomDisplayName;
    }
  }
  if (!m_displayName.empty()) return m_displayName.c_str();
  return m_name.c_str();
}

// The order is dictionary, stored description, then the note of a retired row, which
// ResolveReplacement reads as the path of its successor. With none of these the result is an empty
// string, not null.
const char* CPropertyDef::GetDescription() const {
  if (!m_textKey.empty()) {
    if (const char* text = GetDictionaryText("PropertyDescriptions", m_textKey.c_str())) return text;
  }
  if (!m_description.empty()) return m_description.c_str();
  if (IsRetired() && m_note) return m_note;
  return "";
}

// Appends to what the caller already has in the string, and leaves it unchanged when there is no
// table.
void CPropertyDef::DescribeEnumeration(std::string& out) const {
  if (!m_enumTable) return;
  TextBuffer buffer;
  WriteEnumTableXml(buffer, m_enumTable, m_enumName ? m_enumName : "Enumeration");
  // The formatter writes UTF-16; the description is UTF-8.
  const char16_t* text = buffer.GetWideChars();
  // The buffer length is in bytes and a UTF-16 unit takes two, so 10 bytes give 5 units. A length
  // of zero or less gives an empty view.
  const int32_t units = buffer.GetLength() / 2;
  out += U16ToUtf8(std::u16string_view(text ? text : u"", static_cast<size_t>(units > 0 ? units : 0)));
}

// The results begin with a tab, except for the empty string of a value type not listed. References
// are settled first, so the value type matters just for the rest.
std::string CPropertyDef::DescribeType(const CCollectionSet& set) const {
  if (IsReference()) {
    const int32_t kind = GetReferencedKind();
    // Kinds from 250 up are not looked up, and together with unknown kinds and collections without
    // a display name they are described by the general word "Object" or "Objects".
    const CCollection* target = kind < 250 ? set.GetCollection(kind) : nullptr;
    const char* name = nullptr;
    if (target) name = IsList() ? target->GetPluralDisplayName() : target->GetSingularDisplayName();
    if (name) return std::string("\t") + name + (IsList() ? " [ ]" : "");
    return IsList() ? "\tObjects [ ]" : "\tObject";
  }
  switch (GetValueType()) {
    case kValueBoolean:
    case kValueBooleanAlt: return "\tBoolean: { true, false }";
    case kValuePoint:
    case kValuePoints: return "\tPoint (x,y)";
    case kValueRectangle: return "\tRectangle";
    case kValueDate: return "\tDate";
    case kValueAge: return "\tAge";
    case kValueText: return "\tText";
    case kValueNumericText: return "\tText Numeric";
    case kValueNumbers: return "\tNumber(s)";
    case kValueEnumeration: {
      std::string out = "\tEnumeration ";
      out += m_enumName ? m_enumName : "";
      out += ": { ";
      bool first = true;
      // The table ends at the row whose key is null; a null table gives empty braces. The
      // separator depends on a flag and not on the row number, so a skipped first row leaves no
      // leading comma.
      for (const EnumEntry* row = m_enumTable; row && row->key; ++row) {
        const char* text = EnumDisplayText(*row, m_enumTable);
        if (!text || !*text) continue;
        if (static_cast<unsigned char>(*text) == 0xFE) ++text;  // the UTF-8 marker
        if (!first) out += ", ";
        out += text;
        first = false;
      }
      out += " }";
      return out;
    }
    default: return "";
  }
}

// Family relations follow an option, so their table is fetched anew on each call; the one stored
// at build time would keep the old texts after RefreshFamilyRelationTexts.
const EnumEntry* CPropertyDef::GetEnumTable() const {
  return m_familyRelation ? GetFamilyRelationTable() : m_enumTable;
}

// ---------------------------------------------------------------------------
// TagGroup

TagGroup::TagGroup(const TagGroup& other) : value(other.value), ids(other.ids) {
  // The copy constructor is written by hand, so a field added to the group has to be copied here
  // too, or CCollection::CopyFrom loses it when a document set is made.
  name.CopyFrom(other.name);
  description.CopyFrom(other.description);
  extra.CopyFrom(other.extra);
  std::copy(std::begin(other.words), std::end(other.words), words);
}

// The fields value, extra and words do not count: a group holding nothing but these still reports
// empty.
bool TagGroup::IsEmpty() const {
  return name.GetLength() == 0 && description.GetLength() == 0 && ids.empty();
}

// ---------------------------------------------------------------------------
// CCollection: building

CCollection::CCollection() {
  // Both tables ignore case. Build depends on it to hang a row such as "path.relative" under a
  // node spelled with another case.
  m_builtInNames.Init(nullptr, kHashKeyTextNoCase);
  m_customNames.Init(nullptr, kHashKeyTextNoCase);
}

CCollection::~CCollection() = default;

void CCollection::Build(const BuiltInCollection& header) {
  m_flags = header.flags;
  m_typeId = header.typeId;
  m_plural = header.pluralElement;
  m_singular = header.singularElement;
  m_pluralDisplay = header.pluralDisplay;
  m_singularDisplay = header.singularDisplay;
  m_columns = header.columns;
  m_bound = header.builtInBound;
  // A built-in collection is its own shared one. CopyHeaderFrom passes this pointer on, so copies
  // reach the built-in name table through the same path as the original.
  m_shared = this;
  // The array has to get its size before the first row is defined, because DefineProperty files an
  // id just when it lies inside the array.
  m_byId.assign(static_cast<size_t>(m_bound), nullptr);
  for (const std::span<const PropertyRow>& part : header.parts) {
    for (const PropertyRow& row : part) {
      // Every prefix that no row defines becomes a naming node, outermost
      // first. The row itself keeps its name as written: older rows spell a
      // prefix in another case than the node they hang under
      // ("path.relative...").
      CPropertyDef* parent = nullptr;
      const std::string full = row.name;
      size_t start = 0;
      // For "A.B.C" the first pass looks up "A" and moves start to 2. The second looks up "A.B"
      // and, on a miss, defines "B" under the node "A", which gives "A.B" again. The last part,
      // "C", is left to the row itself.
      for (size_t dot = full.find('.'); dot != std::string::npos; dot = full.find('.', dot + 1)) {
        const std::string prefix = full.substr(0, dot);
        CPropertyDef* node = FindDefinition(prefix.c_str());
        parent = node ? node : DefineGroup(parent, prefix.c_str() + start);
        start = dot + 1;
      }
      CPropertyDef* definition;
      if ((row.type & kTypeValueMask) == kValueEnumeration) {
        // The parent is null because row.name is already the full path; passing the node found
        // above would put the prefix in twice.
        definition = DefineEnumProperty(nullptr, row.name, row.id, row.type, EnumTableOfRow(row.enumName),
                                        row.enumName, nullptr, nullptr);
      } else {
        definition = DefineProperty(nullptr, row.name, row.id, row.type, nullptr, nullptr);
      }
      definition->m_note = row.note;
      // This mark makes GetEnumTable return the table that follows the option instead of the one
      // stored with the row.
      definition->m_familyRelation = row.enumName && std::strcmp(row.enumName, "FamilyRelation") == 0;
      if (row.type & kTypeGedcom) definition->m_description = std::string(kGedcomDescription) + (row.note ? row.note : "");
    }
  }
}

// Joins the parent's name and the given one with a dot, then enters the definition in the indexes.
// The collection owns the object; the pointer returned and those in the indexes are borrowed and
// last as long as the collection does.
CPropertyDef* CCollection::DefineProperty(CPropertyDef* parent, const char* name, int32_t id, uint32_t type,
                                          const char* displayName, const char* description) {
  std::string full = parent ? std::string(parent->GetName()) + "." + name : std::string(name);
  // The id is cut to kIdMask so that it cannot set bits beyond its range, and a definition starts
  // with kIdHidden set.
  auto owned = std::make_unique<CPropertyDef>(std::move(full), (static_cast<uint32_t>(id) & kIdMask) | kIdHidden, type);
  CPropertyDef* definition = owned.get();
  if (displayName) definition->m_displayName = displayName;
  if (description) definition->m_description = description;
  // Id 0 marks a naming node, which gets neither a text key nor a slot. An id outside the array is
  // still found by name. If two rows use one id, the later takes the slot and the earlier stays
  // reachable by name.
  if (id != 0) {
    definition->m_textKey = std::string(m_singular) + "." + definition->m_name;
    if (id > 0 && id < static_cast<int32_t>(m_byId.size())) m_byId[static_cast<size_t>(id)] = definition;
  }
  // The definition lives on the heap, so the raw pointer stays valid after ownership moves into
  // the list and when that list grows.
  m_owned.push_back(std::move(owned));
  LinkName(m_builtInNames, definition);
  return definition;
}

// Keeps the two pointers without copying what they point to, so the table and enumName must
// outlive the definition.
CPropertyDef* CCollection::DefineEnumProperty(CPropertyDef* parent, const char* name, int32_t id, uint32_t type,
                                              const EnumEntry* table, const char* enumName, const char* displayName,
                                              const char* description) {
  CPropertyDef* definition = DefineProperty(parent, name, id, type, displayName, description);
  definition->m_enumTable = table;
  definition->m_enumName = enumName;
  return definition;
}

CPropertyDef* CCollection::DefineGroup(CPropertyDef* parent, const char* name) {
  return DefineProperty(parent, name, 0, 0, nullptr, nullptr);
}

CPropertyDef* CCollection::FindDefinition(const char* name) { return LookupName(m_builtInNames, name); }

// The first definition of a name keeps it, unless it is a mere naming node. A second real row of
// the same name does not enter this table, but it keeps its slot in the id array.
void CCollection::LinkName(CHashTable& table, CPropertyDef* definition) {
  if (HashEntry* entry = table.Lookup(definition->GetName())) {
    // A row defined after rows under it were named (a naming node of the
    // same name stands in the table): the row takes the node's place.
    if (EntryDefinition(entry)->IsGroup()) SetEntryDefinition(entry, definition);
    return;
  }
  table.AddIfAbsent(definition->GetName(), definition);
}

CPropertyDef* CCollection::LookupName(const CHashTable& table, const char* name) const {
  if (!name) return nullptr;
  const HashEntry* entry = table.Lookup(name);
  return entry ? EntryDefinition(entry) : nullptr;
}

// ---------------------------------------------------------------------------
// CCollection: header and copies

const char* CCollection::GetPluralDisplayName() const {
  // Without a compiled-in display name the dictionary is not asked and the result is null, so
  // callers need a fallback of their own, as DescribeType has.
  if (!m_pluralDisplay) return nullptr;
  const char* text = GetDictionaryText("Collections", m_plural);
  return text ? text : m_pluralDisplay;
}

const char* CCollection::GetSingularDisplayName() const {
  if (!m_singularDisplay) return nullptr;
  const char* text = GetDictionaryText("Collections", m_singular);
  return text ? text : m_singularDisplay;
}

// Reading the mark uses it up: a second call returns false until the mark is set again.
bool CCollection::TestAndClearMark() noexcept {
  const bool was = (m_flags & kCollectionMark) != 0;
  m_flags &= ~kCollectionMark;
  return was;
}

// Copies the header alone. Definitions, id array, groups and custom tags are untouched, which lets
// RefreshFromStatic run on a set that a document already uses.
void CCollection::CopyHeaderFrom(const CCollection& source) {
  // The per-document bits (5-7) stay with the document.
  const uint32_t documentBits = m_flags & (kCollectionTextsEdited | kCollectionDefaultGroup | kCollectionMark);
  // With bits 5-7 as 0xE0, a source of 0x23 and own flags of 0x40 give 0x03 | 0x40 = 0x43.
  m_flags = (source.m_flags & ~(kCollectionTextsEdited | kCollectionDefaultGroup | kCollectionMark)) | documentBits;
  m_typeId = source.m_typeId;
  m_plural = source.m_plural;
  m_singular = source.m_singular;
  m_pluralDisplay = source.m_pluralDisplay;
  m_singularDisplay = source.m_singularDisplay;
  m_columns = source.m_columns;
  m_shared = source.m_shared;
  m_bound = source.m_bound;
}

void CCollection::CopyFrom(const CCollection& source) {
  CopyHeaderFrom(source);
  // Replaces the flags the header copy has just set: a full copy takes kCollectionDefaultGroup
  // from the source, and starts with the other two per-document bits cleared.
  m_flags = source.m_flags & ~(kCollectionTextsEdited | kCollectionMark);
  // Copies pointers, not definitions, so the collection that owns them must outlive this one.
  // Slots from m_bound on belong to the source's custom tags, which are made anew below: of 305
  // slots with a bound of 300, the first 300 are taken. The minimum covers an array shorter than
  // the bound.
  m_byId.assign(source.m_byId.begin(), source.m_byId.begin() + std::min<size_t>(source.m_byId.size(), m_bound));
  // Groups are copied as objects of their own and appended, so calling this on a collection that
  // already has groups would add to them, not replace them.
  for (const auto& group : source.m_groups) m_groups.push_back(std::make_unique<TagGroup>(*group));
  for (const auto& tag : source.m_custom) {
    CPropertyDef* copy = AddCustomTag(tag->GetName());
    // The copy keeps the id that AddCustomTag gave it and takes just the hidden bit from the
    // source tag.
    copy->m_idWord = (copy->m_idWord & kIdMask) | (tag->m_idWord & kIdHidden);
    copy->m_displayName = tag->m_displayName;
    copy->m_description = tag->m_description;
  }
}

// ---------------------------------------------------------------------------
// CCollection: lookups

const CPropertyDef* CCollection::FindDefinitionByName(const char* name) const {
  if (!name) return nullptr;
  if (m_shared) {
    // Built-in names win: a custom tag that has the same name, case aside, is not reached here.
    if (const CPropertyDef* definition = m_shared->LookupName(m_shared->m_builtInNames, name)) return definition;
  }
  return LookupName(m_customNames, name);
}

const CPropertyDef* CCollection::GetDefinition(int32_t id) const noexcept {
  // Id 0 means no property and is refused, as are negative ids. A slot inside the range may also
  // be null, so callers check the result in either case.
  if (id <= 0 || id >= static_cast<int32_t>(m_byId.size())) return nullptr;
  return m_byId[static_cast<size_t>(id)];
}

// An unknown name gives 0 here, whereas FindPropertyId gives -1.
int32_t CCollection::GetPropertyIdByName(const char* name) const {
  const CPropertyDef* definition = FindDefinitionByName(name);
  return definition ? definition->GetId() : 0;
}

// Tells two failures apart: 0 for a null or empty name, -1 for a name that no definition has.
int32_t CCollection::FindPropertyId(const char16_t* name) const {
  if (!name || !*name) return 0;
  // Names are compared in UTF-8: a character the 8-bit code page lacks
  // would otherwise become '?' and could match another name.
  const std::string utf8 = U16ToUtf8(name);
  const CPropertyDef* definition = FindDefinitionByName(utf8.c_str());
  return definition ? definition->GetId() : -1;
}

int32_t CCollection::FindPropertyIdOrDefault(const char16_t* name) const {
  if (name && *name) return FindPropertyId(name);
  // The default name is copied inside the short block, so the lock is free again before the lookup
  // starts.
  std::string fallback;
  {
    std::lock_guard<std::mutex> lock(g_defaultNameLock);
    fallback = g_defaultPropertyName;
  }
  if (fallback.empty()) return 0;
  const CPropertyDef* definition = FindDefinitionByName(fallback.c_str());
  return definition ? definition->GetId() : -1;
}

const char* CCollection::GetPropertyName(int32_t id) const {
  const CPropertyDef* definition = GetDefinition(id);
  return definition ? definition->GetName() : nullptr;
}

const char* CCollection::GetDisplayName(int32_t id) const {
  const CPropertyDef* definition = GetDefinition(id);
  return definition ? definition->GetDisplayName() : nullptr;
}

// Gives null for an id that exists but is no enumeration, as well as for an unknown id.
const EnumEntry* CCollection::GetEnumTable(int32_t id) const {
  const CPropertyDef* definition = GetDefinition(id);
  return definition && definition->GetValueType() == kValueEnumeration ? definition->GetEnumTable() : nullptr;
}

// Answers by asking a prototype object of this collection's type, which is made on the first call
// and kept.
bool CCollection::IsKindOf(int32_t kind) {
  if (!m_prototypeTried) {
    // Set before the factory is looked at, so a missing factory counts as a try too: the factory
    // must be installed before the first call, or the answer stays false for this collection.
    m_prototypeTried = true;
    if (PrototypeFactory factory = g_prototypeFactory.load()) m_prototype.reset(factory(m_typeId));
  }
  return m_prototype && m_prototype->QueryKind(kind) != nullptr;
}

void CCollection::ListPersistent(PtrArray& out) const { ListByMask(out, kTypeExport); }

// One common bit with the mask is enough. The scan covers the whole id array in id order, so
// custom tags can be listed as well; the pointers added are borrowed.
void CCollection::ListByMask(PtrArray& out, uint32_t mask) const {
  for (size_t id = 1; id < m_byId.size(); ++id) {
    CPropertyDef* definition = m_byId[id];
    if (definition && (definition->GetTypeWord() & mask)) out.Add(definition);
  }
}

void CCollection::ListBuiltIn(PtrArray& out) const {
  // Stops at the built-in bound, which leaves custom tags out; the second test keeps the index
  // inside the array.
  for (int32_t id = 1; id < m_bound && id < GetIdCount(); ++id) {
    CPropertyDef* definition = m_byId[static_cast<size_t>(id)];
    if (definition && !(definition->GetTypeWord() & (kTypeRetired | kTypeGedcom))) out.Add(definition);
  }
}

void CCollection::ListEnumerations(PtrArray& out, EnumFilter filter, void* context) const {
  for (int32_t id = 1; id < m_bound && id < GetIdCount(); ++id) {
    CPropertyDef* definition = m_byId[static_cast<size_t>(id)];
    if (!definition || definition->GetValueType() != kValueEnumeration) continue;
    if (definition->GetTypeWord() & (kTypeRetired | kTypeNoEnumList)) continue;
    // A null filter accepts everything. The filter sees the table from GetEnumTable, so for family
    // relations it gets the current one.
    if (filter && !filter(definition->GetEnumTable(), context)) continue;
    out.Add(definition);
  }
}

// Returns the first entry with the same full name. The entries are cast unchecked, so the array
// must hold CPropertyDef pointers, as the List methods add them.
const CPropertyDef* CCollection::FindInListByName(const PtrArray& definitions, const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < definitions.GetCount(); ++i) {
    const auto* definition = static_cast<const CPropertyDef*>(definitions.GetAt(i));
    if (definition && EqualNoCase(definition->GetName(), name)) return definition;
  }
  return nullptr;
}

// Appends one zero-terminated text per definition. Null entries add nothing, so the position of a
// text can differ from the position in the array.
void CCollection::DisplayNamesOf(const PtrArray& definitions, TextBuffer& out) {
  for (int32_t i = 0; i < definitions.GetCount(); ++i) {
    const auto* definition = static_cast<const CPropertyDef*>(definitions.GetAt(i));
    if (!definition) continue;
    // Dictionary texts are UTF-8: stored behind the PackedText marker unless
    // they are plain ASCII.
    const char* text = definition->GetDisplayName();
    bool ascii = true;
    // One byte from 0x80 up is enough to mark the whole text, so the loop runs over all bytes
    // before anything is appended.
    for (const char* p = text; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
    if (!ascii) out.AppendByte(static_cast<char>(0xFE));
    else if (static_cast<unsigned char>(*text) > 252) out.AppendByte(static_cast<char>(0xFD));
    out.AppendStringZ(text);
  }
}

// Finds the definition that takes a retired one's place, from the path in its note. The path is
// tried in full first, then beside the retired property. Naming nodes and the retired property
// itself do not count as results; null means that no replacement was found.
const CPropertyDef* CCollection::ResolveReplacement(const CPropertyDef& retired, const CCollectionSet& set,
                                                    const CCollection** where) const {
  // Filled before any test, so the caller gets a valid collection even when the result is null.
  if (where) *where = this;
  const char* note = retired.GetNote();
  if (!retired.IsRetired() || !note || !*note) return nullptr;
  const std::string target = note;
  // A path into the first element of a list: "Marriages(0).Date".
  const size_t open = target.find('(');
  // In "Marriages(0).Date" the bracket opens at 9 and closes at 11, so the head is "Marriages" and
  // the rest, from 13 on, is "Date". The number in brackets is not read.
  if (open != std::string::npos) {
    const size_t close = target.find(").", open);
    if (close == std::string::npos) return nullptr;
    const CPropertyDef* head = FindDefinitionByName(target.substr(0, open).c_str());
    // The head may itself be retired, so its replacement is followed for at most four steps in
    // this loop. They pass no place for the collection, so the caller's value is not disturbed.
    for (int hops = 0; head && head->IsRetired() && hops < 4; ++hops) head = ResolveReplacement(*head, set, nullptr);
    if (!head || !head->IsReference()) return nullptr;
    // The rest of the path belongs to the collection of the kind the head refers to, so it is
    // looked up there and not in this collection.
    const CCollection* other = set.GetCollection(head->GetReferencedKind());
    if (!other) return nullptr;
    const CPropertyDef* found = other->FindDefinitionByName(target.substr(close + 2).c_str());
    if (found && where) *where = other;
    return found && !found->IsGroup() ? found : nullptr;
  }
  const CPropertyDef* found = FindDefinitionByName(target.c_str());
  // The note may also be relative to the retired property's own prefix: "Birth.Old" with the note
  // "Place" leads to "Birth." + "Place". A name without a dot has no prefix to try and ends with
  // null.
  if (!found || found->IsGroup() || found == &retired) {
    const std::string name = retired.GetName();
    const size_t dot = name.rfind('.');
    found = nullptr;
    if (dot != std::string::npos) found = FindDefinitionByName((name.substr(0, dot + 1) + target).c_str());
  }
  return found && !found->IsGroup() && found != &retired ? found : nullptr;
}

// ---------------------------------------------------------------------------
// CCollectionSet

CCollectionSet::CCollectionSet() = default;
CCollectionSet::~CCollectionSet() = default;

// Built on first use, with the language making sure that one thread does it. The set is not
// deleted, because document sets hold pointers to its collections and definitions until the
// program ends.
const CCollectionSet& CCollectionSet::Static() {
  static const CCollectionSet* const instance = [] {
    auto* set = new CCollectionSet();
    set->BuildStatic();
    return set;
  }();
  return *instance;
}

void CCollectionSet::BuildStatic() {
  const std::span<const BuiltInCollection> headers = BuiltInCollections();
  // The build order and the slot are separate: a collection is built when its turn in the list
  // comes, but lands at the index of its header. CopyFrom pairs the collections of two sets by
  // that index.
  for (const char* plural : BuiltInBuildOrder()) {
    for (size_t i = 0; i < headers.size() && i < static_cast<size_t>(kCollectionCount); ++i) {
      if (std::strcmp(headers[i].pluralElement, plural) == 0) m_collections[i].Build(headers[i]);
    }
  }
  m_lastByName.store(&m_collections[0]);
}

std::unique_ptr<CCollectionSet> CCollectionSet::MakeDocumentSet() {
  auto set = std::make_unique<CCollectionSet>();
  set->CopyFrom(Static());
  return set;
}

void CCollectionSet::CopyFrom(const CCollectionSet& source) {
  m_value = source.m_value;
  m_text1.CopyFrom(source.m_text1);
  m_text2.CopyFrom(source.m_text2);
  for (int i = 0; i < kCollectionCount; ++i) m_collections[i].CopyFrom(source.m_collections[i]);
  // The remembered collection must be one of this set's own; taking over the source's pointer
  // would let lookups by name answer with a collection of another set.
  m_lastByName.store(&m_collections[0]);
}

// Copies headers into a set already in use and leaves its definitions, groups and tags alone. The
// static set skips itself.
void CCollectionSet::RefreshFromStatic() {
  const CCollectionSet& source = Static();
  if (&source == this) return;
  for (int i = 0; i < kCollectionCount; ++i) m_collections[i].CopyHeaderFrom(source.m_collections[i]);
}

const CCollection* CCollectionSet::GetCollection(int32_t typeId) const {
  // Remembers the last hit, as lookups often repeat a type. The pointer leads into this set's own
  // array, whose elements do not move, so relaxed order will do: a lost update costs just another
  // scan.
  const CCollection* last = m_lastByType.load(std::memory_order_relaxed);
  if (last && last->GetTypeId() == typeId) return last;
  for (const CCollection& collection : m_collections) {
    if (collection.GetTypeId() == typeId) {
      m_lastByType.store(&collection, std::memory_order_relaxed);
      return &collection;
    }
  }
  return nullptr;
}

CCollection* CCollectionSet::GetCollection(int32_t typeId) {
  // The cast removes a const that this function added itself; the set is not const here, so
  // neither are its collections.
  return const_cast<CCollection*>(static_cast<const CCollectionSet*>(this)->GetCollection(typeId));
}

// Compares the singular element name, not a display name, so the result does not depend on the
// dictionary's language. ASCII case is ignored.
const CCollection* CCollectionSet::FindCollectionByName(const char* name) const {
  if (!name) return nullptr;
  const CCollection* last = m_lastByName.load(std::memory_order_relaxed);
  if (last && EqualNoCase(last->GetSingularElement(), name)) return last;
  for (const CCollection& collection : m_collections) {
    if (EqualNoCase(collection.GetSingularElement(), name)) {
      m_lastByName.store(&collection, std::memory_order_relaxed);
      return &collection;
    }
  }
  return nullptr;
}

CCollection* CCollectionSet::FindCollectionByName(const char* name) {
  return const_cast<CCollection*>(static_cast<const CCollectionSet*>(this)->FindCollectionByName(name));
}

void CCollectionSet::ListCollections(int32_t group, PtrArray& out) {
  out.Reserve(kCollectionCount);
  for (CCollection& collection : m_collections)
    if (collection.GetGroup() == group) out.Add(&collection);
  // The extra entries follow whatever group was asked for.
  out.Append(m_extra);
}

// The order is collections with visible custom tags, the extra entries, group 1, then group 3.
// Duplicates are not removed: a collection of group 1 or 3 with visible tags appears in two
// passes.
void CCollectionSet::ListWriterCollections(PtrArray& out) {
  for (CCollection& collection : m_collections)
    if (collection.HasVisibleCustomTags()) out.Add(&collection);
  out.Append(m_extra);
  for (CCollection& collection : m_collections)
    if (collection.GetGroup() == 1) out.Add(&collection);
  for (CCollection& collection : m_collections)
    if (collection.GetGroup() == 3) out.Add(&collection);
}

const char* CCollectionSet::ElementNameOfType(int32_t typeId) {
  const CCollection* collection = Static().GetCollection(typeId);
  return collection ? collection->GetSingularElement() : nullptr;
}

// Answers 0 both for null and for a name no collection has.
int32_t CCollectionSet::TypeOfElementName(const char* name) {
  const CCollection* collection = name ? Static().FindCollectionByName(name) : nullptr;
  return collection ? collection->GetTypeId() : 0;
}

uint32_t CCollectionSet::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  if (id == 1) {
    value.SetInteger(static_cast<int32_t>(m_value));
    return kPropOk;
  }
  // The set's identity is only ever made, never merely read.
  if (id == 2 && !(flags & kPropFlagCreateZqId)) return kPropOk;
  return CDocObject::GetProperty(id, value, flags);
}

// The same calls serve reading and writing, so their order is the stored format and must not
// change. Passes other than the data pass move nothing.
void CCollectionSet::Serialize(CObjectArchive& archive) {
  if (!(archive.GetMode() & kArchiveDataPass)) return;
  archive.TransferUInt32(m_value);
  archive.TransferText(m_text1);
  archive.TransferText(m_text2);
  // The count written is that of the object collections visited, as the
  // stored files have it; reading never trusts it beyond the collections
  // this program has.
  int32_t count = 25 + m_extra.GetCount();
  archive.TransferInt(count);
  if (count < 0 || count > kCollectionCount + m_extra.GetCount()) throw CStorageException(CStorageException::kCorrupted);
  int32_t visited = 0;
  for (CCollection& collection : m_collections) {
    if (visited >= count) break;
    // Collections outside group 0 are counted too, although they transfer nothing. The order of
    // the array therefore decides which tags fall within the count, and is part of the format.
    ++visited;
    if (collection.GetGroup() == 0) collection.SerializeCustomTags(archive);
  }
}

namespace {

// Builds a path such as "DefaultLayout\Columns." plus the plural element name, which unlike the
// display name does not change with the language. False covers an unknown type, a missing value
// and an empty one.
bool ReadLayout(const char* kind, int32_t typeId, TextBuffer& out) {
  out.Clear();
  const CCollection* collection = CCollectionSet::Static().GetCollection(typeId);
  if (!collection) return false;
  const std::string path = std::string(kind) + "\\Columns." + collection->GetPluralElement();
  return RegReadPathValue(path.c_str(), out) && out.GetLength() > 0;
}

// An unknown type gives kPropNotHandled and writes nothing; otherwise the result is that of the
// settings call.
uint32_t WriteLayout(const char* kind, int32_t typeId, const TextBuffer& layout) {
  const CCollection* collection = CCollectionSet::Static().GetCollection(typeId);
  if (!collection) return kPropNotHandled;
  const std::string path = std::string(kind) + "\\Columns." + collection->GetPluralElement();
  return RegWritePathValueBuffer(path.c_str(), layout);
}

}  // namespace

bool CCollectionSet::ReadColumnLayout(int32_t typeId, TextBuffer& out) { return ReadLayout("DefaultLayout", typeId, out); }
uint32_t CCollectionSet::WriteColumnLayout(int32_t typeId, const TextBuffer& layout) {
  return WriteLayout("DefaultLayout", typeId, layout);
}
bool CCollectionSet::ReadDialogLayout(int32_t typeId, TextBuffer& out) { return ReadLayout("DialogLayout", typeId, out); }
uint32_t CCollectionSet::WriteDialogLayout(int32_t typeId, const TextBuffer& layout) {
  return WriteLayout("DialogLayout", typeId, layout);
}

// ---------------------------------------------------------------------------
// Enumerations that follow the options, and lookups of enumerated values

namespace {

// Starts with the compiled-in table, so readers have a valid one before the first refresh.
std::atomic<const EnumEntry*> g_familyRelation{Enums::FamilyRelation};
std::mutex g_familyRelationLock;
// Every table handed out stays alive: a reader on another thread may still
// hold the previous one. Options are confirmed rarely.
std::list<std::vector<EnumEntry>> g_familyRelationTables;
std::list<std::string> g_familyRelationTexts;

}  // namespace

const EnumEntry* GetFamilyRelationTable() { return g_familyRelation.load(); }

// Builds a complete new table from the compiled-in rows and then publishes it. It starts from
// those rows each time, so turning the option on and off again brings the hidden texts back.
void RefreshFamilyRelationTexts(bool liaisonOption) {
  std::lock_guard<std::mutex> lock(g_familyRelationLock);
  std::vector<EnumEntry> rows;
  const EnumEntry* base = Enums::FamilyRelation;
  for (const EnumEntry* row = base;; ++row) {
    EnumEntry copy = *row;
    // The closing row is copied as well, because readers stop at the null key.
    if (!row->key) {
      rows.push_back(copy);
      break;
    }
    const bool liaison = row->id == 31;
    const bool always = row->id == 1 || row->id == 21;
    // With the option on, rows 1, 21 and 31 are shown; with it off, 1, 21 and the rows that have a
    // text, but not 31. A row with id 5 and a text is thus shown when the option is off and hidden
    // when it is on.
    const bool shown = always || (liaison ? liaisonOption : (!liaisonOption && row->text));
    if (!shown) {
      // A hidden row loses its text but stays in the table, so keys, ids and row positions are the
      // same under both settings.
      copy.text = nullptr;
    } else if (!always) {
      const char* translated = GetDictionaryText("FamilyRelation", row->key);
      if (translated) {
        // Dictionary texts are UTF-8: stored behind the marker unless ASCII.
        std::string text = translated;
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
          text.insert(text.begin(), static_cast<char>(0xFE));
        // A list keeps its strings in place when it grows. In a vector, short strings would move
        // and the text pointers in earlier tables would dangle.
        g_familyRelationTexts.push_back(std::move(text));
        copy.text = g_familyRelationTexts.back().c_str();
      } else if (!copy.text) {
        // Just row 31 can get here without a text, since other rows need one to be shown; its key
        // then serves as the text.
        copy.text = row->key;
      }
    }
    rows.push_back(copy);
  }
  g_familyRelationTables.push_back(std::move(rows));
  // Published last, after the rows have reached their final place, so a reader gets either the
  // former table or the new one, complete in both cases.
  g_familyRelation.store(g_familyRelationTables.back().data());
}

const char* GenderKeyOf(int32_t value) { return EnumKeyFromId(value, Enums::Gender); }
const char* GenderTextOf(int32_t value) { return EnumTextFromId(value, Enums::Gender); }

const char* CauseOfDeathRow7Text() {
  // Index 7 is the eighth row, so the table needs more than 7 rows; otherwise the text is empty.
  return EnumTableRowCount(Enums::CauseOfDeath) > 7 ? EnumDisplayText(Enums::CauseOfDeath[7], Enums::CauseOfDeath)
                                                    : "";
}

const char* PedigreeLinkTextOf(int32_t value) { return EnumTextFromId(value, Enums::PedigreeLink); }

const char* SpecialSymbolTextOf(int32_t value) { return EnumTextFromId(value, FindEnumTable("SpecialSymbol")); }

// Null stands for a value without text and for an empty key, so neither reaches the table lookup.
const char* IndustryTextOfKey(const PropertyValue& value) {
  const char* packed = value.GetText();
  if (!packed) return nullptr;
  // The UTF-8 marker of a PackedText is not part of the key.
  const std::string key = PropertyText::FromPacked(packed).ToUtf8();
  if (key.empty()) return nullptr;
  return EnumTextFromKey(key.c_str(), Enums::Industry);
}

// ---------------------------------------------------------------------------
// Grid columns

GridSortMode GridSortModeOf(const CPropertyDef& definition) {
  // Tested before the value type, so a list of dates is sorted by the numbers in its text and not
  // as a date.
  if (definition.IsList()) return GridSortMode::NumbersInText;
  switch (definition.GetValueType()) {
    case kValueDate:
    case kValueAge: return GridSortMode::Date;
    case kValueNumericText: return GridSortMode::NumbersInText;
    case kValueNumbers:
    case kValuePoints: return GridSortMode::Numeric;
    default: return GridSortMode::Text;
  }
}

// Puts the row number first, then the given or default columns in their order, then the custom
// tags in id order. The plan borrows the definitions, so the collection must outlive it.
GridPlan PlanGridColumns(const CCollection& collection, const ColumnDef* columns, uint32_t flags) {
  GridPlan plan;
  plan.permanentNameTitle = !(flags & kGridNoPermanentName);
  plan.applySavedLayout = !(flags & kGridNoSavedLayout);
  if (flags & (kGridRowNumbers | kGridRowNumbersPlain)) {
    // Either flag adds the column, and the styled form wins when both are set: 0x10000028 |
    // 0x40000 gives 0x10040028 with 213, against 0x10000028 with 209 for the plain one.
    const bool styled = (flags & kGridRowNumbers) != 0;
    plan.columns.push_back({nullptr, 0x10000028u | (styled ? 0x40000u : 0u), styled ? 213 : 209, GridSortMode::Numeric,
                            std::string(), "[row#]", "Current row in the table"});
  }
  const auto add = [&](const CPropertyDef& definition, uint32_t columnFlags, std::string key) {
    plan.columns.push_back({&definition, columnFlags, 0, GridSortModeOf(definition), std::move(key),
                            definition.GetDisplayName(), definition.GetDescription()});
  };
  // Null selects the collection's default columns. The list ends at the first entry with id 0, and
  // a missing list gives no columns.
  for (const ColumnDef* column = columns ? columns : collection.GetDefaultColumns(); column && column->id; ++column) {
    const CPropertyDef* definition = collection.GetDefinition(column->id);
    if (!definition) return plan;  // an unknown column ends the set-up, custom tags included
    add(*definition, column->flags, std::string());
  }
  if (!(flags & kGridNoCustomTags)) {
    const uint32_t customFlags = (flags & kGridCustomStyle) ? 0x32040046u : 0x32000046u;
    // Custom tags take the ids from the built-in bound on. Their key is a space and the tag's
    // name, while the columns above leave the key empty. An unused id is passed over and does not
    // end the plan.
    for (int32_t id = collection.GetBuiltInBound(); id < collection.GetIdCount(); ++id) {
      if (const CPropertyDef* tag = collection.GetDefinition(id)) add(*tag, customFlags, std::string(" ") + tag->GetName());
    }
  }
  return plan;
}

// ---------------------------------------------------------------------------
// The individuals' property menu

namespace {

const int32_t kMenuTop[] = {121, 122, 123, 126, 124, 125, 1, 7, 201, 202, 200};
const int32_t kMenuContact[] = {205, 210, 206, 207, 208};
const int32_t kMenuName[] = {51, 52, 53, 54, 55, 56, 57, 58, 3};
const int32_t kMenuBirth[] = {142, 145, 146, 148, 150, 151, 152, 149, 154, 155, 156, 158, 159, 160, 161, 162};
const int32_t kMenuDeath[] = {170, 171, 147, 172, 173, 174, 175, 176, 180, 181, 182, 183, 184, 185, 186, 187, 189};
const int32_t kMenuStatistics[] = {16, 253, 222, 223, 224, 225, 234};

// Callers get the sections in this order; the first has no title.
const PropertyMenuSection kIndividualMenu[] = {
    {nullptr, kMenuTop},   {"Contact", kMenuContact}, {"Name", kMenuName},
    {"Birth", kMenuBirth}, {"Death", kMenuDeath},     {"Statistics", kMenuStatistics},
};

}  // namespace

// The view refers to a static array, so it stays valid after the call.
std::span<const PropertyMenuSection> IndividualPropertyMenu() { return kIndividualMenu; }

// ---------------------------------------------------------------------------
// The catalogue behind the property values and base classes

namespace {

// The collection of an object: its document's own (which holds the custom
// tags the document defined), else the built-in one.
const CCollection* CollectionOf(IRuntimeObject& owner) {
  // The query gives null for an object that is no CDocObject. Such an object, one without a
  // document, and one whose document has no collection for the type code all fall through to the
  // built-in collection.
  auto* doc = static_cast<CDocObject*>(owner.QueryKind(kKindDocObject));
  if (CGlobal* document = doc ? doc->GetOwnerDocument() : nullptr) {
    if (const CCollection* own = document->GetCollection(owner.GetTypeCode())) return own;
  }
  return CCollectionSet::Static().GetCollection(owner.GetTypeCode());
}

// UTF-8 from the dictionary: a PackedText needs its marker unless ASCII,
// so a name beyond ASCII gives way to the element name.
const char* PackedDisplayName(const CPropertyDef* definition) {
  // A missing definition gives an empty string, so the catalogue methods built on this need no
  // check of their own.
  if (!definition) return "";
  const char* text = definition->GetDisplayName();
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return definition->GetName();
  return text;
}

// Holds no state of its own. Methods that take a type code read the static set and so know no
// custom tags; those that take an owner go through CollectionOf and find the tags of its document.
// Names that are missing come back as empty strings, definitions as null.
class BuiltInCatalogue final : public IPropertyCatalogue {
 public:
  const IPropertyDefinition* FindDefinition(int32_t typeCode, int32_t propertyId) override {
    const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
    return collection ? collection->GetDefinition(propertyId) : nullptr;
  }
  const IPropertyDefinition* FindDefinitionFor(IRuntimeObject& owner, int32_t propertyId) override {
    const CCollection* collection = CollectionOf(owner);
    return collection ? collection->GetDefinition(propertyId) : nullptr;
  }
  const char* GetDisplayNameFor(IRuntimeObject& owner, int32_t propertyId) override {
    const CCollection* collection = CollectionOf(owner);
    return PackedDisplayName(collection ? collection->GetDefinition(propertyId) : nullptr);
  }
  const char* GetCollectionName(int32_t typeCode) override {
    const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
    return collection ? collection->GetPluralElement() : "";
  }
  const char* GetKindDisplayName(int32_t typeCode) override {
    const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
    if (!collection) return "";
    // The display name can be null when none was compiled in, so the element name steps in.
    const char* name = collection->GetSingularDisplayName();
    return name ? name : collection->GetSingularElement();
  }
  const char* GetPropertyName(int32_t typeCode, int32_t propertyId) override {
    const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
    const char* name = collection ? collection->GetPropertyName(propertyId) : nullptr;
    return name ? name : "";
  }
  const char* GetDisplayName(int32_t typeCode, int32_t propertyId) override {
    const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
    return PackedDisplayName(collection ? collection->GetDefinition(propertyId) : nullptr);
  }
};

}  // namespace

// The object is made on the first call and lasts until the program ends, so the pointer that
// InstallPropertyCatalogue passes on stays valid.
IPropertyCatalogue& BuiltInPropertyCatalogue() {
  static BuiltInCatalogue catalogue;
  return catalogue;
}

void InstallPropertyCatalogue() { SetPropertyCatalogue(&BuiltInPropertyCatalogue()); }
