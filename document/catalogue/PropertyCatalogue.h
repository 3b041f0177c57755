#pragma once
// The property catalogue: the schema of a family-tree document. A
// collection names one kind of object (its element names in the document
// XML, its display names) and every property the kind carries, by dotted
// name, numeric id and type word. The loader maps element and attribute
// paths to ids through it, the writer walks it to decide what is written,
// grids take their columns from it, scripts resolve member names through
// it, and custom tags extend it per document. Objects still answer their
// own values by id; the catalogue only describes them.
//
// There is one static set, built on first use from the tables of
// PropertyTables.cpp and never changed afterwards, and one document set per
// document, made as a copy of it: a document set shares the static set's
// built-in definitions (the same objects) and adds the document's own
// custom tags and tag groups. Built-in definitions are therefore read-only
// and safe to read from any thread; a document set belongs to the thread
// that works on its document.
//
// Lookups by name disregard the case of ASCII letters, as the loader does
// for the element and attribute names of the document XML.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyTables.h"
#include "foundation/containers/HashTable.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class CCollection;
class CCollectionSet;
class CAutomationNameMap;
struct EnumEntry;

// --- the type word of a definition
// Bits 0-11 the value type; a value without the plain bit is a reference
// whose low 9 bits are the kind code of the referred object (with the list
// bit, a list of them).
inline constexpr uint32_t kTypeValueMask = 0xFFF;
inline constexpr uint32_t kTypeKindMask = 0x1FF;
inline constexpr uint32_t kTypePlain = 0x200;
inline constexpr uint32_t kTypeList = 0x400;
inline constexpr uint32_t kTypeSubObject = 0x1000;
inline constexpr uint32_t kTypeGedcom = 0x2000;
inline constexpr uint32_t kTypeCustom = 0x8000;
inline constexpr uint32_t kTypeNoEnumList = 0x100000;  // bit 20: left out of the enumeration lists
inline constexpr uint32_t kTypeRetired = 0x400000;
inline constexpr uint32_t kTypeAttribute = 0x10000000;
inline constexpr uint32_t kTypeExport = 0x40000000;
inline constexpr uint32_t kTypeImport = 0x80000000;
// Every custom tag: persistent, importable text.
inline constexpr uint32_t kCustomTagType = 0xC000820B;

enum PropertyValueType : uint32_t {
  kValueBoolean = 514,
  kValueSmallInteger = 515,
  kValuePoint = 516,
  kValueDimension = 517,
  kValueRectangle = 518,
  kValueDate = 519,
  kValueAge = 520,
  kValueEnumeration = 521,
  kValueText = 523,
  kValueNumericText = 524,
  kValueNumbers = 525,
  kValueBooleanAlt = 526,
  kValuePoints = 527,
};

// --- the id word of a definition
inline constexpr uint32_t kIdMask = 0x0FFFFFFF;
// Set on every built-in definition; on a custom tag it means hidden.
inline constexpr uint32_t kIdHidden = 0x10000000;
inline constexpr uint32_t kIdOwnsDescription = 0x20000000;
inline constexpr uint32_t kIdOwnsDisplayName = 0x40000000;
inline constexpr uint32_t kIdOwnsName = 0x80000000;

// --- collection flags
inline constexpr uint32_t kCollectionGroupMask = 0xF;
inline constexpr uint32_t kCollectionNoStatistics = 0x10;     // ZarqMaps, StrayObjects
inline constexpr uint32_t kCollectionTextsEdited = 0x20;      // a custom tag's texts were edited
inline constexpr uint32_t kCollectionDefaultGroup = 0x40;     // the default tag group was made
inline constexpr uint32_t kCollectionMark = 0x80;             // restored from a memory snapshot
inline constexpr int kCollectionCount = 30;

// Kind codes that a reference may name without a collection of their own.
inline constexpr int32_t kKindPrivacyProfile = 240;
inline constexpr int32_t kKindAnyDocObject = 261;
inline constexpr int32_t kKindAnyDrawObject = 267;
inline constexpr int32_t kKindAnyNodeObject = 268;

// One property of a collection (or a naming node: id 0, type 0, which only
// prefixes the names of the rows under it).
class CPropertyDef final : public IPropertyDefinition {
 public:
  CPropertyDef(std::string name, uint32_t idWord, uint32_t typeWord);

  int32_t GetId() const noexcept { return static_cast<int32_t>(m_idWord & kIdMask); }
  uint32_t GetIdWord() const noexcept { return m_idWord; }
  uint32_t GetTypeWord() const noexcept { return m_type; }
  uint32_t GetValueType() const noexcept { return m_type & kTypeValueMask; }
  const char* GetName() const noexcept { return m_name.c_str(); }
  bool IsGroup() const noexcept { return GetId() == 0 && m_type == 0; }
  bool IsPlain() const noexcept { return (m_type & kTypePlain) != 0; }
  bool IsReference() const noexcept { return m_type != 0 && !IsPlain(); }
  bool IsList() const noexcept { return (m_type & kTypeList) != 0; }
  // The kind code a reference names; 0 for a plain value.
  int32_t GetReferencedKind() const noexcept {
    return IsReference() ? static_cast<int32_t>(m_type & kTypeKindMask) : 0;
  }
  bool IsRetired() const noexcept { return (m_type & kTypeRetired) != 0; }
  bool IsGedcomRow() const noexcept { return (m_type & kTypeGedcom) != 0; }
  bool IsCustom() const noexcept { return (m_type & kTypeCustom) != 0; }
  bool IsPersistent() const noexcept { return (m_type & kTypeExport) != 0; }
  // A custom tag with the hidden bit.
  bool IsHiddenTag() const noexcept { return IsCustom() && (m_idWord & kIdHidden); }

  // The title shown in grids and lists: the dictionary's text for the row
  // (section "Properties", key "<object element>.<name>"), else the
  // definition's own text, else the name. Never null.
  const char* GetDisplayName() const;
  // The help text (section "PropertyDescriptions"), else its own text; for
  // a retired row that was renamed, the name of the row that replaces it;
  // "" when none. Never null.
  const char* GetDescription() const;
  // The replacement name of a retired row or the keyword of a GEDCOM row;
  // null when none.
  const char* GetNote() const noexcept { return m_note; }
  // The key under which the dictionary holds the row's texts; "" for custom
  // tags.
  const char* GetTextKey() const noexcept { return m_textKey.c_str(); }
  const char* GetEnumName() const noexcept { return m_enumName; }
  // The identity of a custom tag (32 hexadecimal digits), made on first
  // demand; "" when none could be made.
  const char* GetOrCreateZqId();

  // Appends the enumeration's rows as the enumeration-table formatter
  // writes them.
  void DescribeEnumeration(std::string& out) const;
  // The type as a short text ("\tDate", "\tIndividuals [ ]"...); references
  // to a collection name it by its display names in `set`.
  std::string DescribeType(const CCollectionSet& set) const;

  // IPropertyDefinition: the flags are the type word (bit 0x100, a reference
  // to an abstract kind, is stored through the referred object's key).
  uint32_t GetDefinitionFlags() const override { return m_type; }
  const EnumEntry* GetEnumTable() const override;

 private:
  friend class CCollection;
  uint32_t m_idWord;
  uint32_t m_type;
  std::string m_name;
  std::string m_displayName;  // own text (custom tags; built-ins from the table)
  std::string m_description;
  const EnumEntry* m_enumTable = nullptr;
  const char* m_enumName = nullptr;
  const char* m_note = nullptr;
  std::string m_textKey;
  bool m_familyRelation = false;  // the table whose texts follow the options
  std::string m_zqId;
};

// A tag group ("dialog layout"): a named, ordered selection of custom tags
// shown together on one property page and in one menu.
struct TagGroup {
  uint32_t value = 0;
  TextBuffer name;         // PackedText
  TextBuffer description;  // PackedText
  TextBuffer extra;        // not stored
  TextBuffer zqId;         // made on first demand
  std::vector<int32_t> ids;
  uint32_t words[4] = {0, 0, 0, 0};

  TagGroup() = default;
  TagGroup(const TagGroup& other);
  TagGroup& operator=(const TagGroup&) = delete;
  bool IsEmpty() const;
};

// The things the catalogue asks of the layers above it. The object factory
// makes the prototype that IsKindOf asks; the dictionary texts come through
// the message seam of the foundation.
using PrototypeFactory = IRuntimeObject* (*)(int32_t typeCode);
PrototypeFactory SetPrototypeFactory(PrototypeFactory factory);

// The columns a grid of a collection shows, worked out without a window:
// the grid (a window of the controls) applies the plan.
enum class GridSortMode : uint32_t {
  Text = 0,
  Date = 1,               // dates and ages
  NumbersInText = 0x1000, // numeric text and every list
  Numeric = 0x2000,       // numbers and point lists
};
inline constexpr uint32_t kGridNoPermanentName = 0x100000;
inline constexpr uint32_t kGridRowNumbers = 0x40000;      // row numbers, with the column style 0x40000
inline constexpr uint32_t kGridRowNumbersPlain = 0x80000;
inline constexpr uint32_t kGridNoCustomTags = 0x200000;
inline constexpr uint32_t kGridCustomStyle = 0x400000;    // custom tag columns get style 0x40000
inline constexpr uint32_t kGridNoSavedLayout = 0x800000;
struct GridColumnPlan {
  const CPropertyDef* definition;  // null for the row-number column
  uint32_t columnFlags;
  int32_t columnKind;              // 209, or 213 for row numbers with their style; 0 otherwise
  GridSortMode sortMode;
  std::string key;                 // custom tags: the name after a blank
  std::string title;
  std::string tip;
};
struct GridPlan {
  bool permanentNameTitle = false;  // the first column is titled "Permanent Name"
  bool applySavedLayout = false;
  std::vector<GridColumnPlan> columns;
};
GridSortMode GridSortModeOf(const CPropertyDef& definition);
// Columns from `columns` (or the collection's default list) in order, an
// id without a definition ending the whole list; then the custom tags.
GridPlan PlanGridColumns(const CCollection& collection, const ColumnDef* columns, uint32_t flags);

// The grid and menu set-up over a collection belong to the windows (the
// controls install this): columns of a grid from a collection's default
// list and custom tags, the individuals' property menu and the custom tag
// submenus.
class ICatalogueWindows {
 public:
  virtual ~ICatalogueWindows() = default;
  virtual void SetupGrid(CCollection& collection, void* grid, const char* savedLayout, const ColumnDef* columns,
                         uint32_t flags) = 0;
  virtual void SetCurrentColumnClass(void* grid) = 0;
  virtual void AddCustomTagMenus(CCollection& collection, void* menu) = 0;
  virtual void BuildIndividualPropertyMenu(CCollection& collection, void* menu) = 0;
};
ICatalogueWindows* GetCatalogueWindows();
ICatalogueWindows* SetCatalogueWindows(ICatalogueWindows* windows);

// The individuals' property menu (the view's display commands), as data
// for the window that builds it: a top-level section (no title) and the
// submenus "Contact", "Name", "Birth", "Death" and "Statistics", each a list
// of property ids in menu order; the custom tags follow, then the display
// lines submenu. An entry's command is PropertyMenuCommand(id).
struct PropertyMenuSection {
  const char* title;  // null for the top level
  std::span<const int32_t> ids;
};
std::span<const PropertyMenuSection> IndividualPropertyMenu();
inline constexpr uint32_t PropertyMenuCommand(int32_t propertyId) {
  return 0x1000000u | static_cast<uint32_t>(5000 + propertyId);
}
inline constexpr uint32_t kDisplayLinesAutomaticCommand = 4900;  // then 4901-4907: 1 to 7 lines
inline constexpr uint32_t kDisplayLinesSeparator1 = 4899;
inline constexpr uint32_t kDisplayLinesSeparator2 = 4898;

class CCollection {
 public:
  CCollection();
  ~CCollection();
  CCollection(const CCollection&) = delete;
  CCollection& operator=(const CCollection&) = delete;

  // --- header
  uint32_t GetFlags() const noexcept { return m_flags; }
  int32_t GetGroup() const noexcept { return static_cast<int32_t>(m_flags & kCollectionGroupMask); }
  int32_t GetTypeId() const noexcept { return m_typeId; }
  const char* GetPluralElement() const noexcept { return m_plural; }
  const char* GetSingularElement() const noexcept { return m_singular; }
  // Translated when the dictionary holds the name (section "Collections"),
  // else English; null for collections without display names.
  const char* GetPluralDisplayName() const;
  const char* GetSingularDisplayName() const;
  const ColumnDef* GetDefaultColumns() const noexcept { return m_columns; }
  int32_t GetBuiltInBound() const noexcept { return m_bound; }
  // The size of the id array: the bound plus the custom tags.
  int32_t GetIdCount() const noexcept { return static_cast<int32_t>(m_byId.size()); }
  // Answers whether the mark (bit 7) was set, and clears it.
  bool TestAndClearMark() noexcept;

  // --- building (the static set only)
  void Build(const BuiltInCollection& header);
  CPropertyDef* DefineProperty(CPropertyDef* parent, const char* name, int32_t id, uint32_t type,
                               const char* displayName, const char* description);
  CPropertyDef* DefineEnumProperty(CPropertyDef* parent, const char* name, int32_t id, uint32_t type,
                                   const EnumEntry* table, const char* enumName, const char* displayName,
                                   const char* description);
  CPropertyDef* DefineGroup(CPropertyDef* parent, const char* name);
  // A definition (or naming node) of this collection's built-in table.
  CPropertyDef* FindDefinition(const char* name);

  // --- lookups
  // The built-in table first, then the custom tags; null when neither.
  const CPropertyDef* FindDefinitionByName(const char* name) const;
  // Null for an id without a definition (0, negative, beyond the array).
  const CPropertyDef* GetDefinition(int32_t id) const noexcept;
  // The id, 0 when unknown (a naming node answers 0 too).
  int32_t GetPropertyIdByName(const char* name) const;
  // 0 for a null or empty name, -1 when unknown.
  int32_t FindPropertyId(const char16_t* name) const;
  // As FindPropertyId, an empty name standing for the program-wide default
  // property name (0 when that is empty too).
  int32_t FindPropertyIdOrDefault(const char16_t* name) const;
  const char* GetPropertyName(int32_t id) const;
  const char* GetDisplayName(int32_t id) const;
  const EnumEntry* GetEnumTable(int32_t id) const;
  // Whether the prototype object of the kind accepts `kind`; false when no
  // factory makes one.
  bool IsKindOf(int32_t kind);

  // --- lists (of const CPropertyDef*)
  // Every definition written to the document (type bit 30), in id order.
  void ListPersistent(PtrArray& out) const;
  void ListByMask(PtrArray& out, uint32_t mask) const;
  // Built-in ids without retired and GEDCOM rows.
  void ListBuiltIn(PtrArray& out) const;
  using EnumFilter = bool (*)(const EnumEntry* table, void* context);
  void ListEnumerations(PtrArray& out, EnumFilter filter, void* context) const;
  static const CPropertyDef* FindInListByName(const PtrArray& definitions, const char* name);
  // The display names as a text item list (PackedText items).
  static void DisplayNamesOf(const PtrArray& definitions, TextBuffer& out);
  // The current row that replaces a retired one: a full name, or one
  // relative to the retired row's parent, in this collection; or a path
  // "List(n).Name" through a reference of this collection into another one
  // (then *where is that collection). Null when the row names nothing that
  // exists.
  const CPropertyDef* ResolveReplacement(const CPropertyDef& retired, const CCollectionSet& set,
                                         const CCollection** where) const;

  // --- custom tags (CustomTags.cpp)
  CPropertyDef* AddCustomTag(const char* name);
  CPropertyDef* GetOrAddGedcomErrorTag(const char* tag);
  // Appends 1, 2, 3... to the name until it is free; the number appended,
  // 0 when the name was free.
  int32_t MakeUniqueName(std::string& name) const;
  bool RenameCustomTag(int32_t id, const char* name);
  bool SetCustomTagDisplayName(int32_t id, const char* utf8);
  bool SetCustomTagDisplayName(int32_t id, const char16_t* text);
  bool SetCustomTagDescription(CPropertyDef& definition, const char* utf8);
  bool SetCustomTagDescription(int32_t id, const char16_t* text);
  void SetCustomTagHidden(int32_t id, bool hidden);
  bool RemoveCustomTag(int32_t id);
  void ClearCustomTags();
  int32_t CountCustomTags() const noexcept { return GetIdCount() - m_bound; }
  CPropertyDef* GetCustomTag(int32_t id) const noexcept;
  void ListCustomTags(PtrArray& out) const;
  void ListVisibleCustomTags(PtrArray& out) const;
  int32_t CountVisibleCustomTags() const;
  bool HasVisibleCustomTags() const { return CountVisibleCustomTags() > 0; }
  // For 112 the visible custom tags; otherwise the tag groups when there is
  // a visible custom tag.
  void ListItems(PtrArray& out, int32_t collectionType) const;
  int32_t CreateDefaultTagGroup();
  void ClearDefaultGroupMark();
  int32_t GetTagGroupCount() const noexcept { return static_cast<int32_t>(m_groups.size()); }
  TagGroup* GetTagGroup(int32_t index) const noexcept;
  TagGroup& AddTagGroup();
  // False for an index out of range.
  bool RemoveTagGroup(int32_t index);
  // Moves the group at `from` to index `to`; false when either is out of
  // range.
  bool MoveTagGroup(int32_t from, int32_t to);
  // Drops the groups without a name, a description or a tag.
  void DropEmptyTagGroups();
  // Merges another document's custom tags and groups into this collection;
  // values of the objects of this kind in `objects` follow remapped ids,
  // and those objects are taken out of the list.
  void MergeCustomTagsFrom(const CCollection& other, PtrArray& objects);
  // The binary form of the custom tags and tag groups (files and memory
  // snapshots).
  void SerializeCustomTags(CObjectArchive& archive);
  // The properties of a tag definition (TagData: Name 30, zqID 31,
  // DisplayName 32, Description 33) and of a tag group (DialogLayout: Name
  // 40, zqID 41, Description 42, Tags 43: the names of its visible tags
  // joined by commas), as the writer reads them. zqIDs only with the flag
  // that creates them. 87 for any other id.
  static uint32_t GetTagProperty(CPropertyDef& tag, int32_t id, PropertyValue& value, uint32_t flags);
  uint32_t GetTagGroupProperty(TagGroup& group, int32_t id, PropertyValue& value, uint32_t flags) const;

  // --- automation names (AutomationNames.cpp)
  CAutomationNameMap& GetNameMap();

 private:
  friend class CCollectionSet;
  void CopyHeaderFrom(const CCollection& source);
  void CopyFrom(const CCollection& source);
  void LinkName(CHashTable& table, CPropertyDef* definition);
  CPropertyDef* LookupName(const CHashTable& table, const char* name) const;
  void RenumberCustomTagsFrom(int32_t index);
  void DropGroupId(int32_t id);

  uint32_t m_flags = 0;
  int32_t m_typeId = 0;
  const char* m_plural = "";
  const char* m_singular = "";
  const char* m_pluralDisplay = nullptr;
  const char* m_singularDisplay = nullptr;
  const ColumnDef* m_columns = nullptr;
  const CCollection* m_shared = nullptr;  // the static collection whose names are read
  int32_t m_bound = 0;
  CHashTable m_builtInNames;  // static set only
  CHashTable m_customNames;
  std::vector<CPropertyDef*> m_byId;
  std::vector<std::unique_ptr<CPropertyDef>> m_owned;   // built-ins and naming nodes (static set)
  std::vector<std::unique_ptr<CPropertyDef>> m_custom;  // custom tag i has id bound + i
  std::unique_ptr<IRuntimeObject> m_prototype;
  bool m_prototypeTried = false;
  std::unique_ptr<CAutomationNameMap> m_nameMap;
  std::vector<std::unique_ptr<TagGroup>> m_groups;
  // The word and two texts stored ahead of the custom tags: nothing here
  // gives them a meaning, they are kept so that what was read is written.
  uint32_t m_storedWord = 0;
  TextBuffer m_storedText1;
  TextBuffer m_storedText2;
};

class CCollectionSet final : public CDocObject {
 public:
  CCollectionSet();
  ~CCollectionSet() override;

  // The built-in schema, made once on first use.
  static const CCollectionSet& Static();
  // A document's own set: a copy of the static one.
  static std::unique_ptr<CCollectionSet> MakeDocumentSet();

  int32_t GetTypeCode() const override { return kTypeCode; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  // Custom tags of the object collections, with archive modes that move data.
  void Serialize(CObjectArchive& archive) override;

  CCollection* GetCollection(int32_t typeId);
  const CCollection* GetCollection(int32_t typeId) const;
  // By singular element name, ASCII case-blind.
  CCollection* FindCollectionByName(const char* name);
  const CCollection* FindCollectionByName(const char* name) const;
  CCollection* begin() noexcept { return m_collections; }
  CCollection* end() noexcept { return m_collections + kCollectionCount; }
  const CCollection* begin() const noexcept { return m_collections; }
  const CCollection* end() const noexcept { return m_collections + kCollectionCount; }
  // The collections of a group (of `CCollection*`), then the extra list.
  void ListCollections(int32_t group, PtrArray& out);
  PtrArray& GetExtraCollections() noexcept { return m_extra; }
  // The collections the writer visits for this set: those with visible
  // custom tags (then the extra list), then groups 1 and 3.
  void ListWriterCollections(PtrArray& out);
  // Header fields again from the static set (names, flags, columns, bound).
  void RefreshFromStatic();

  static const char* ElementNameOfType(int32_t typeId);
  static int32_t TypeOfElementName(const char* name);

  // Saved grid column layouts of a collection, in the settings under
  // "DefaultLayout\Columns.<plural element>" (grids of collections) and
  // "DialogLayout\Columns.<plural element>" (grids inside dialogs). Reading
  // answers false and leaves `out` empty when none is saved or the type is
  // unknown.
  static bool ReadColumnLayout(int32_t typeId, TextBuffer& out);
  static uint32_t WriteColumnLayout(int32_t typeId, const TextBuffer& layout);
  static bool ReadDialogLayout(int32_t typeId, TextBuffer& out);
  static uint32_t WriteDialogLayout(int32_t typeId, const TextBuffer& layout);

  uint32_t GetValue() const noexcept { return m_value; }
  void SetValue(uint32_t value) noexcept { m_value = value; }
  TextBuffer& GetText1() noexcept { return m_text1; }
  TextBuffer& GetText2() noexcept { return m_text2; }

  static constexpr int32_t kTypeCode = 110;

 private:
  void BuildStatic();
  void CopyFrom(const CCollectionSet& source);

  uint32_t m_value = 0;
  TextBuffer m_text1;
  TextBuffer m_text2;
  CCollection m_collections[kCollectionCount];
  PtrArray m_extra;
  // One-entry caches; atomic so that readers on other threads of the static
  // set never see a torn pair.
  mutable std::atomic<const CCollection*> m_lastByType{nullptr};
  mutable std::atomic<const CCollection*> m_lastByName{nullptr};
};

// The program-wide default property name that an empty name stands for in
// FindPropertyIdOrDefault (UTF-8).
void SetDefaultPropertyName(const char* name);

// The family relation texts follow an option of the program (bit 13 of the
// application's options): with it only marriage (1), committed relationship
// (21) and liaison (31) are offered, without it every relation but liaison.
// Texts come from the dictionary section "FamilyRelation" by key, else the
// English table. Called at start-up and when the options are confirmed; the
// Relation property of families answers the current table.
void RefreshFamilyRelationTexts(bool liaisonOption);
const EnumEntry* GetFamilyRelationTable();

// Lookups of enumerated values that other parts show as text.
const char* GenderKeyOf(int32_t value);        // "M", "F", "P", "" (unknown)
const char* GenderTextOf(int32_t value);
const char* CauseOfDeathRow7Text();
const char* PedigreeLinkTextOf(int32_t value);
const char* SpecialSymbolTextOf(int32_t value);
// The display text of an industry key (case-blind, a leading UTF-8 marker
// skipped); null for an unknown key or a value that is no text.
const char* IndustryTextOfKey(const PropertyValue& value);

// The catalogue as the property values and base classes see it (the static
// set); installed once by the program and by tests that need it.
IPropertyCatalogue& BuiltInPropertyCatalogue();
void InstallPropertyCatalogue();
