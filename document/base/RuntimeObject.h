#pragma once
// The object base classes of the document model. Every object a document
// holds (individuals, families, links, labels, records, pages, the data
// object) is one of this tree:
//
//   IRuntimeObject [257, 259]   scratch state, snapshot, back references
//   CDocObject     [260]        text list (item 0 the ID, item 1 the zqID), owner
//   COwnerObject   [261]        owned child objects found by type code
//   CZarqObject    [262]        pictures, privacy profiles, sources, text properties
//   CDataRecord    [263]        records without a drawing
//   CHierarchicalRecord [264]   places and sources: a parent of the same class
//
// There is no run-time type information of the model's own: an object tells
// its class by GetTypeCode and answers kind questions by QueryKind, which
// callers use as a tested downcast. Every class has the same ten virtual
// operations in this order: destructor, GetTypeCode, QueryKind, GetProperty,
// SetProperty, Serialize, IsValid, IsUnnumbered, IsMergeable,
// AddPropertyPages; the drawn classes continue the list. One more, for the
// writers of the stored form, follows them: MarkUnstoredProperties.
//
// The scratch state is the archive object's pointer-sized word: it belongs
// to whichever operation runs over a list of objects (numbering from 1,
// marks, merge targets, the loader's position bits, the seen mark), and that
// operation sets it first. References are redirected only through a mapping
// prepared for the pass (ReferenceRedirect), never by reading scratch words
// as pointers.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "document/base/KindCodes.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/IdIndex.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WindowHandle.h"

class CCollection;
class CGlobal;
class IDocumentHost;
class IPropertyDefinition;

// Property ids answered by the base classes.
enum : int32_t {
  kPropId = 1,
  kPropZqId = 2,
  kPropName = 3,
  kPropHref = 6,
  kPropReferences = 10,
  kPropReferencesCount = 11,
  kPropPictures = 14,
  kPropPrimaryPicture = 15,
  kPropPicturesCount = 16,
  kPropSources = 17,
  kPropPrivacyProfiles = 19,
  kPropParent = 32,
  kPropChildren = 33,
  kPropFixUp = -10,
  kPropOwner = -11,
  kPropIsEmptyRecord = -16,
};

// Slots of the reference lists.
enum : int32_t {
  kRefSlotPictures = 0,
  kRefSlotPrivacy = 1,
  kRefSlotSources = 2,
};

// Scratch marks.
inline constexpr uintptr_t kScratchXRead = 0x10000000;
inline constexpr uintptr_t kScratchYRead = 0x20000000;
inline constexpr uintptr_t kScratchSeen = 0x40000000;

// The property ids a writer of the stored form need not ask one object, a
// bit each; an id outside 0 to kUnstoredIdLimit - 1 is never marked, and so
// always asked.
inline constexpr int32_t kUnstoredIdLimit = 512;
class UnstoredProperties {
 public:
  static constexpr size_t kWords = kUnstoredIdLimit / 64;
  void Set(int32_t id) noexcept {
    if (InRange(id)) m_words[static_cast<uint32_t>(id) / 64] |= uint64_t{1} << (static_cast<uint32_t>(id) % 64);
  }
  bool Has(int32_t id) const noexcept {
    return InRange(id) && (m_words[static_cast<uint32_t>(id) / 64] >> (static_cast<uint32_t>(id) % 64) & 1) != 0;
  }
  void Clear() noexcept {
    for (uint64_t& word : m_words) word = 0;
  }
  // Marks every id the other set marks, or unmarks them.
  void Add(const UnstoredProperties& other) noexcept {
    for (size_t i = 0; i < kWords; ++i) m_words[i] |= other.m_words[i];
  }
  void Remove(const UnstoredProperties& other) noexcept {
    for (size_t i = 0; i < kWords; ++i) m_words[i] &= ~other.m_words[i];
  }
  bool IsEmpty() const noexcept {
    for (uint64_t word : m_words)
      if (word) return false;
    return true;
  }
  // Ids 64 * i to 64 * i + 63, the lowest in bit 0.
  uint64_t Word(size_t i) const noexcept { return m_words[i]; }

 private:
  static constexpr bool InRange(int32_t id) noexcept { return id >= 0 && id < kUnstoredIdLimit; }
  uint64_t m_words[kWords] = {};
};

// A serialised image of one object in the memory form.
using SnapshotBytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------

// How many runtime objects have ended (been destroyed) in the program so
// far; any thread.
uint64_t RuntimeObjectsEnded() noexcept;

class IRuntimeObject : public IArchiveObject {
 public:
  IRuntimeObject() noexcept = default;
  // 0
  ~IRuntimeObject() override;
  // 1
  int32_t GetTypeCode() const override = 0;
  // 2
  IRuntimeObject* QueryKind(int32_t kind) override;
  // 3: the value of a property (left as passed when the class has none).
  virtual uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags);
  // 4: 0 done, 13 wrong type, 87 not handled, 0x800000d invalid identifier.
  virtual uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags);
  // 5
  void Serialize(CObjectArchive& archive) override;
  // 6
  virtual bool IsValid();
  // 7
  virtual bool IsUnnumbered() const;
  // 8
  virtual bool IsMergeable() const;
  // 9: non-zero when pages were added.
  virtual int AddPropertyPages(void* sheet, bool firstPage);
  // For a writer of the stored form (`flags` as it passes them to
  // GetProperty, kPropFlagStorage among them): sets the bit of each id
  // whose value GetProperty would certainly give as an empty text, judged
  // from the object's own fields without building any value, so that the
  // writer asks only the others. A large document asks hundreds of
  // properties of each object and most are empty. Setting a bit is a
  // promise; leaving one clear costs only the question. Sets none here;
  // without kPropFlagStorage a class sets none either.
  virtual void MarkUnstoredProperties(UnstoredProperties& empty, uint32_t flags);

  // --- snapshots (the memory form of the object archive)
  const SnapshotBytes& GetSnapshot() const noexcept { return m_snapshot; }
  bool HasSnapshot() const noexcept { return !m_snapshot.empty(); }
  // A fresh image of the object (empty when it could not be made).
  SnapshotBytes MakeImage();
  // Reads an image back into the object; false (reported) on bad data.
  bool ReadImage(const SnapshotBytes& image);
  void TakeSnapshot();
  void SetSnapshotBytes(const SnapshotBytes& bytes) { m_snapshot = bytes; }
  void SnapshotTo(SnapshotBytes& holder) { holder = MakeImage(); }
  bool RestoreFrom(const SnapshotBytes& holder) { return ReadImage(holder); }
  bool SnapshotEquals(const SnapshotBytes& holder) { return MakeImage() == holder; }
  bool SnapshotEqualsBytes(const SnapshotBytes& bytes) const { return m_snapshot == bytes; }
  // A fresh image; when it differs from the kept one, the kept one goes to
  // `previous`, the fresh one is kept and true is returned.
  bool RefreshSnapshot(SnapshotBytes& previous);
  // Keeps the block, reads it into the object, returns the previous block.
  SnapshotBytes ReplaceSnapshot(SnapshotBytes block);
  void FreeSnapshot() noexcept { SnapshotBytes().swap(m_snapshot); }
  // Pass 6 then pass 5 on this object.
  void ReleaseReferences();
  // Runs one reference pass (4-7) over this object.
  void RunPass(uint32_t pass, const class ReferenceRedirect* redirect = nullptr);

 private:
  SnapshotBytes m_snapshot;
};

// A redirect of references for pass 4: each mapped object is replaced by its
// target (null: the reference goes); an object not in the map stays.
class ReferenceRedirect {
 public:
  void Map(IRuntimeObject* from, IRuntimeObject* to) { m_map[from] = to; }
  void Clear() { m_map.clear(); }
  const CObjectArchive::ReferenceMap& GetMap() const noexcept { return m_map; }

 private:
  CObjectArchive::ReferenceMap m_map;
};

// ---------------------------------------------------------------------------

class CDocObject : public IRuntimeObject, public IIndexedObject {
 public:
  CDocObject() noexcept = default;
  ~CDocObject() override;
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsUnnumbered() const override;
  bool IsMergeable() const override;

  // IIndexedObject
  TextBuffer& GetTextList() override { return m_texts; }
  const char* GetCollectionName() const override;
  // One object's kind as the user reads it ("Individual"), for titles.
  const char* GetKindDisplayName() const;

  const TextBuffer& GetTextList() const noexcept { return m_texts; }
  // The ID and the zqID (the shared empty text when none).
  const char* GetId() const;
  const char* GetZqId() const;
  // Makes the zqID first when it is empty; "" when no identity could be made.
  const char* GetOrCreateUniqueId();
  // The zqID when not empty, else the ID.
  const char* GetKeyText() const;
  // The largest decimal number in the ID (saturated), 0 for none.
  uint32_t GetIdNumber() const;
  uint32_t SetIdNumber(uint32_t n);
  void SetIdText(const char* packed);

  CGlobal* GetOwnerDocument() const noexcept { return m_owner; }
  void SetOwnerDocument(CGlobal* owner) noexcept { m_owner = owner; }

  // --- reading a property into a local value
  PropertyText GetPropertyText(int32_t id, uint32_t flags = 0);
  IRuntimeObject* GetPropertyObject(int32_t id);
  // The list of kind 21 (copied: the value that held it is gone).
  void GetPropertyList(int32_t id, PtrArray& out);
  int32_t GetPropertyIndex(int32_t id);
  bool GetPropertyBool(int32_t id);
  PropertyText GetName() { return GetPropertyText(kPropName); }
  // The name, or "<NoName>".
  std::string GetDisplayName();

  // --- setting a property from a local value
  uint32_t SetPropertyText(int32_t id, const char* packed, uint32_t flags = 0);
  // Any byte with the top bit set: the text goes in as UTF-8 (marker 0xFE).
  uint32_t SetPropertyTextMarked(int32_t id, const char* utf8, uint32_t flags = 0);
  uint32_t SetName(const char* packed) { return SetPropertyText(kPropName, packed); }
  uint32_t SetPropertyBool(int32_t id, bool b);
  uint32_t SetPropertyEnumIndex(int32_t id, int32_t index);
  uint32_t SetPropertyList(int32_t id, const PtrArray& list);
  // The window's text, typed by the user (kind 64 with flag 0x80000000).
  uint32_t SetPropertyFromControl(int32_t id, HWND window);
  uint32_t SetPropertyFromDlgItem(int32_t id, HWND dialog, int32_t controlId);

 protected:
  TextBuffer m_texts;
  CGlobal* m_owner = nullptr;
};

// ---------------------------------------------------------------------------

class COwnerObject : public CDocObject {
 public:
  COwnerObject() noexcept = default;
  ~COwnerObject() override;
  IRuntimeObject* QueryKind(int32_t kind) override;

  const PtrArray& GetChildren() const noexcept { return m_children; }
  IRuntimeObject* GetChildOfType(int32_t typeCode) const;
  // The existing child, or a new 273 or 278 child put first; null for any
  // other type.
  IRuntimeObject* GetOrCreateChild(int32_t typeCode);
  // Takes ownership of a child (put first).
  void AdoptChild(IRuntimeObject* child);
  // Deletes the child of that type; true when there was one.
  bool DeleteChild(int32_t typeCode);

 private:
  PtrArray m_children;
};

// A plain holder child of words: the search record (273; four words used)
// and the automatic layout's record (278; twelve).
class CChildHolder final : public IRuntimeObject {
 public:
  explicit CChildHolder(int32_t typeCode) noexcept : m_type(typeCode) {}
  int32_t GetTypeCode() const override { return m_type; }
  intptr_t words[12] = {};

 private:
  int32_t m_type;
};

// The text holder (type 100): one text buffer, moved by Serialize.
class CTextHolder final : public IRuntimeObject {
 public:
  CTextHolder() noexcept = default;
  explicit CTextHolder(const TextBuffer& text) { m_text.CopyFrom(text); }
  int32_t GetTypeCode() const override { return kTypeTextHolder; }
  void Serialize(CObjectArchive& archive) override;
  TextBuffer& Text() noexcept { return m_text; }

 private:
  TextBuffer m_text;
};

// ---------------------------------------------------------------------------

// Stores a list value into slot `slot` of reference lists: only objects of
// the type are kept, each once; an empty list empties the slot. 0 or the
// list conversion's error.
uint32_t SetReferenceList(PtrArrayOfArrays& refs, int32_t slot, const PropertyValue& value, int32_t typeCode);

// Custom tag ids of one kind run from its built-in bound up to this many.
inline constexpr int32_t kMaxCustomTagsPerKind = 0x10000;

class CZarqObject : public COwnerObject {
 public:
  CZarqObject() noexcept = default;
  ~CZarqObject() override;
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;

  // The prefix of the class's new IDs ("id" at this level).
  virtual const char* GetIdPrefix() const { return "id"; }
  // 0, 13 (kind), 0x800000d (illegal character, duplicate refused).
  uint32_t SetId(const char* prefix, const PropertyValue& value, uint32_t flags);

  // --- pictures and sources
  IRuntimeObject* GetFirstPicture() const;
  IRuntimeObject* GetPrimaryPicture() const;
  void AddPrimaryPicture(IRuntimeObject* picture);
  int32_t GetPictureCount() const;
  PtrArray* GetReferenceList(int32_t slot) const { return m_refLists.GetNested(slot); }
  PtrArray& GetOrCreateReferenceList(int32_t slot) { return *m_refLists.GetOrCreate(slot); }
  const PtrArray& GetPrimarySlot() const noexcept { return m_primary; }

  // --- class text properties (item = id - base)
  TextBuffer& GetTextProperties() noexcept { return m_textProps; }
  // --- custom tag values: item i holds the value of the custom tag whose id
  // is the kind's built-in bound plus i. GetProperty and SetProperty reach
  // them by tag id once the class has answered its own ids.
  const TextBuffer& GetCustomTagValues() const noexcept { return m_customValues; }
  // The item of an id in the custom tag range of this kind, or -1.
  int32_t CustomTagItem(int32_t id) const;
  // Whether the document holding the object defines the custom tag.
  bool HasCustomTag(int32_t id) const;
  // The carried fields.
  PtrArray& GetSecondReferenceList() noexcept { return m_refList2; }
  PtrArrayOfArrays& GetSecondReferenceLists() noexcept { return m_refLists2; }
  TextBuffer& GetDataBlock() noexcept { return m_dataBlock; }

  // --- the document
  // The document that holds the owner (null outside a document or while
  // the document has no host).
  IDocumentHost* GetDocument() const;
  // The collection of the object's type code: its document's own (with the
  // custom tags the document defined), else the built-in one; null for a
  // type without a collection.
  const CCollection* GetCollection() const;
  // The definition at an index (a property id) of that collection, custom
  // tags included; null when there is none.
  const IPropertyDefinition* GetPropertyDef(int32_t index) const;

  // Shows the object's property sheet through the installed host: the
  // sheet's answer (kSheetOk, kSheetCancel, 0 when no pages), or
  // kNoPropertySheet when no sheet can be shown. On OK the references the
  // sheet dropped are released; without a parent window the object is
  // restored on Cancel, and on OK the int32_t at inOut becomes 1 when the
  // object changed. With a parent window the edit of an object of a
  // document is one undo step of its history (committed on OK, undone on
  // Cancel); with kSheetInCallerStep the caller's open step takes it.
  static constexpr uint32_t kSheetInCallerStep = 0x40000000;
  // The sheet is the first one of a record just made: titled "New {0}".
  static constexpr uint32_t kSheetForNewObject = 0x20000000;
  int ShowProperties(uint32_t flags, void* parentWindow, void* inOut);
  int EditProperties(int32_t& changed) { return ShowProperties(0, nullptr, &changed); }
  int EditPropertiesAll(int32_t& changed) { return ShowProperties(0x10000000, nullptr, &changed); }

  // An enumerated value's index; a text looked up in the property's
  // enumeration; -1 otherwise.
  int32_t GetEnumValue(const PropertyValue& value, int32_t propertyId);
  // "<display name>: <text>"; nothing for an empty text.
  void AppendLabelledValue(TextBuffer& packedBuffer, int32_t propertyId, const char* packedText);
  void AppendPropertyLine(TextBuffer& packedBuffer, int32_t propertyId);

 protected:
  // Stores a list value into a reference slot (objects of the type only).
  uint32_t SetReferenceSlot(int32_t slot, const PropertyValue& value, int32_t typeCode);
  // For a kind whose getter leaves them to these classes: marks the ID, the
  // zqID, the pictures and, with `sources`, the sources when the object
  // holds none (see MarkUnstoredProperties).
  void MarkUnstoredBaseProperties(UnstoredProperties& empty, uint32_t flags, bool sources) const;

 private:
  PtrArray m_primary;
  PtrArrayOfArrays m_refLists;
  TextBuffer m_textProps;
  TextBuffer m_customValues;
  PtrArray m_refList2;
  PtrArrayOfArrays m_refLists2;
  TextBuffer m_dataBlock;
};

// ---------------------------------------------------------------------------

class CDataRecord : public CZarqObject {
 public:
  IRuntimeObject* QueryKind(int32_t kind) override;
};

// The validity of a record that lives for its referrers (contacts,
// educations, occupations, places, pictures, unions, source citations)
// while a removal marks what stays (scratch word low 24 bits not 0): false
// once every object that referred to it is going. A record nothing referred
// to is not this removal's business and stays: deleting anything must not
// sweep away every place or source a document keeps unused.
bool IsReferredByStayingObject(const IRuntimeObject& record);

// Places and sources: a parent record of the same class; empty answers are
// taken from the parent chain and marked computed.
class CHierarchicalRecord : public CDataRecord {
 public:
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  // 10: the class's own getter.
  virtual uint32_t GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags);

  CHierarchicalRecord* GetParentRecord() const noexcept { return m_parent; }
  // A parent of another class, or this record itself, clears the parent.
  void SetParentRecord(CHierarchicalRecord* parent) noexcept;

 private:
  CHierarchicalRecord* m_parent = nullptr;
};

// The deepest parent chain asked for an empty answer.
inline constexpr int kHierarchyMaxLevels = 21;
