/*
 * Gives document objects their numbered properties, stored state, references and editing support.
 * A property request enters at the most derived class, and an id that its switch does not know
 * passes down to the base class. Serialize is the single description of an object's state: the
 * archive's mode decides whether the same calls write an image, read one back or visit the
 * references, which is how MakeImage, ReadImage and RunPass share it. The order of transfers must
 * therefore be the same for writing and reading. SetProperty itself tells the undo history
 * nothing; the typed setters such as SetPropertyText note the object first and then call it.
 */
#include "document/base/RuntimeObject.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/DialogHelpers.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Guid.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------
// IRuntimeObject

namespace {
// Every object's end is counted: an address seen before names the same
// object as long as this count has not moved.
std::atomic<uint64_t> g_runtimeObjectsEnded{0};
}  // namespace

uint64_t RuntimeObjectsEnded() noexcept { return g_runtimeObjectsEnded.load(std::memory_order_acquire); }

// The base destructor runs after the derived ones and before the memory is released, so the count
// has moved by the time another object can get this address.
IRuntimeObject::~IRuntimeObject() { g_runtimeObjectsEnded.fetch_add(1, std::memory_order_acq_rel); }

// Each class answers for its own kind and passes other kinds to its base, so an object answers to
// every kind along its chain. A CDataRecord asked for kKindDocObject goes through CZarqObject and
// COwnerObject to CDocObject, which returns it. Null means the object is not of that kind.
IRuntimeObject* IRuntimeObject::QueryKind(int32_t kind) {
  return kind == kKindRuntime || kind == kKindRuntimeAlt ? this : nullptr;
}

// An unknown property still returns kPropOk and leaves the value as it was, so a caller tells by
// an empty value, not by the result, that nothing was found.
uint32_t IRuntimeObject::GetProperty(int32_t, PropertyValue&, uint32_t) { return kPropOk; }

uint32_t IRuntimeObject::SetProperty(int32_t id, const PropertyValue&, uint32_t) {
  return id < 0 ? kPropOk : kPropNotHandled;
}

void IRuntimeObject::Serialize(CObjectArchive&) {}
bool IRuntimeObject::IsValid() { return true; }
bool IRuntimeObject::IsUnnumbered() const { return true; }
bool IRuntimeObject::IsMergeable() const { return false; }
int IRuntimeObject::AddPropertyPages(void* sheet, bool firstPage) {
  // Only the document's own objects have sheets; their pages come from the
  // factory the controls install, by kind.
  auto* object = dynamic_cast<CZarqObject*>(this);
  const PropertyPageFactory factory = GetPropertyPageFactory();
  const PropertyPagesFunc add = object && factory ? factory(GetTypeCode()) : nullptr;
  return add && sheet ? add(sheet, *object, firstPage) : 0;
}

void IRuntimeObject::MarkUnstoredProperties(UnstoredProperties&, uint32_t) {}

// The image runs from the position found after the mode is set to the end of the data, so anything
// ahead of that position is left out. A storage error gives an empty image, the same answer as an
// archive without data.
SnapshotBytes IRuntimeObject::MakeImage() {
  CObjectArchive archive;
  try {
    archive.SetMode(kArchiveModeWriteMemory);
    const int32_t start = archive.GetPosition();
    archive.SetCurrentObject(this);
    Serialize(archive);
    const uint8_t* data = archive.GetData();
    if (!data) return {};
    return SnapshotBytes(data + start, data + archive.GetSize());
  } catch (const CStorageException&) {
    return {};
  }
}

// The fields are overwritten one after another as Serialize runs, so an object may be partly
// changed when this returns false. An empty image still runs Serialize, on an archive without
// bytes.
bool IRuntimeObject::ReadImage(const SnapshotBytes& image) {
  CObjectArchive archive;
  try {
    archive.SetMode(kArchiveModeReadMemory);
    if (!image.empty()) archive.Append(image.data(), static_cast<int32_t>(image.size()));
    archive.SetPosition(0);
    archive.SetCurrentObject(this);
    Serialize(archive);
    return true;
  } catch (const CStorageException& e) {
    archive.ReportStorageError(e);
    return false;
  }
}

void IRuntimeObject::TakeSnapshot() { m_snapshot = MakeImage(); }

// The caller's block is written only when the result is true. An object that never had a snapshot
// counts as changed as soon as its image is not empty.
bool IRuntimeObject::RefreshSnapshot(SnapshotBytes& previous) {
  SnapshotBytes fresh = MakeImage();
  if (fresh == m_snapshot) return false;
  previous = std::move(m_snapshot);
  m_snapshot = std::move(fresh);
  return true;
}

// The returned block is the earlier snapshot, not an image of the object as it was just before the
// call: changes made since the last snapshot are not in it.
SnapshotBytes IRuntimeObject::ReplaceSnapshot(SnapshotBytes block) {
  SnapshotBytes previous = std::move(m_snapshot);
  m_snapshot = std::move(block);
  ReadImage(m_snapshot);
  return previous;
}

// A storage error is not caught here, unlike in MakeImage and ReadImage, and reaches the caller.
void IRuntimeObject::RunPass(uint32_t pass, const ReferenceRedirect* redirect) {
  CObjectArchive archive;
  // Pass 4 redirects only through a prepared mapping: without one nothing
  // is redirected.
  const CObjectArchive::ReferenceMap none;
  archive.SetMode(pass);
  if (pass == kArchivePassReplaceReferences) archive.SetReferenceMap(redirect ? &redirect->GetMap() : &none);
  archive.SetCurrentObject(this);
  Serialize(archive);
  // The local map is destroyed before the archive, so the archive must let go of it first.
  archive.SetReferenceMap(nullptr);
}

void IRuntimeObject::ReleaseReferences() {
  RunPass(kArchivePassTexts);
  RunPass(kArchivePassDropReferences);
}

// ---------------------------------------------------------------------------
// CDocObject

CDocObject::~CDocObject() = default;

IRuntimeObject* CDocObject::QueryKind(int32_t kind) {
  return kind == kKindDocObject ? this : IRuntimeObject::QueryKind(kind);
}

const char* CDocObject::GetCollectionName() const {
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  return catalogue ? catalogue->GetCollectionName(GetTypeCode()) : "";
}

const char* CDocObject::GetKindDisplayName() const {
  IPropertyCatalogue* catalogue = GetPropertyCatalogue();
  return catalogue ? catalogue->GetKindDisplayName(GetTypeCode()) : "";
}

const char* CDocObject::GetId() const { return GetItem(m_texts, kTextItemId); }
const char* CDocObject::GetZqId() const { return GetItem(m_texts, kTextItemIdentity); }

// An identity is made once and then kept, so repeated calls give the same text. If no full-length
// identifier could be made, nothing is stored and the result stays empty.
const char* CDocObject::GetOrCreateUniqueId() {
  if (IsPackedTextEmpty(GetZqId())) {
    char hex[kGuidHexSize];
    if (NewGuidHex(hex) == kGuidHexLength) SetItem(m_texts, kTextItemIdentity, hex);
  }
  return GetZqId();
}

// The identity wins over the ID, which the user can change. An object with both answers with the
// identity; one whose identity is empty answers with its ID.
const char* CDocObject::GetKeyText() const {
  // Both items from one walk of the list: a save asks the key of every
  // object referred to.
  static_assert(kTextItemId == 0 && kTextItemIdentity == 1);
  const char* items[2] = {};
  SplitItems(m_texts, items, 2, nullptr);
  if (items[1] && !IsPackedTextEmpty(items[1])) return items[1];
  return items[0] ? items[0] : GetId();
}

uint32_t CDocObject::GetIdNumber() const { return LargestNumberInPackedText(GetId()); }

// The number goes through the virtual SetProperty, so a CZarqObject turns it into text with its
// prefix, while CDocObject's own version accepts only text and returns kPropWrongType. Numbers
// above INT32_MAX are refused because the property integer is signed.
uint32_t CDocObject::SetIdNumber(uint32_t n) {
  PropertyValue value;
  if (n > static_cast<uint32_t>(INT32_MAX)) return kPropWrongType;
  value.SetInteger(static_cast<int32_t>(n));
  return SetProperty(kPropId, value, 0);
}

void CDocObject::SetIdText(const char* packed) { SetItem(m_texts, kTextItemId, packed ? packed : ""); }

// The base class answers true, so from here on objects take part in AssignMissingIds unless a
// derived class opts out.
bool CDocObject::IsUnnumbered() const { return false; }
bool CDocObject::IsMergeable() const { return false; }

uint32_t CDocObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropId:
      // With a cross-reference writer active, a stored ID goes out in the form that writer gives
      // it. An empty ID clears the value, so no reference to nothing is written.
      if ((flags & kPropFlagStorage) && GetCrossReferenceWriter()) {
        if (IsPackedTextEmpty(GetId())) {
          value.Clear();
          return kPropOk;
        }
        TextBuffer reference;
        GetCrossReferenceWriter()->AppendCrossReference(*this, GetId(), reference);
        value.SetHeldText(reference);
        return kPropOk;
      }
      value.SetText(GetId());
      return kPropOk;
    case kPropZqId:
      // With the create flag a read changes the object: an identity is made and stored when there
      // is none.
      value.SetText((flags & kPropFlagCreateZqId) ? GetOrCreateUniqueId() : GetZqId());
      return kPropOk;
    case kPropHref: {
      TextBuffer link;
      GetReportLinkText(this, link);
      value.SetHeldText(link);
      return kPropOk;
    }
    case kPropReferences:
      value.SetList(&BackReferences(), kPvBackReferences | kPvPassFlags);
      return kPropOk;
    case kPropReferencesCount: value.SetCount(BackReferences().GetCount(), flags); return kPropOk;
    default: break;
  }
  // A positive id that got this far is reported as an obsolete tag, yet the call still succeeds
  // with the value unchanged. Zero and negative ids pass silently.
  if (id > 0) {
    if (IPropertyCatalogue* catalogue = GetPropertyCatalogue()) {
      const char* name = catalogue->GetPropertyName(GetTypeCode(), id);
      ReportObsoleteTag(catalogue->GetCollectionName(GetTypeCode()), name ? name : "");
    }
  }
  return IRuntimeObject::GetProperty(id, value, flags);
}

uint32_t CDocObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropId: {
      const uint32_t k = value.GetKind();
      if (k != kPvText && k != kPvTextRaw) return kPropWrongType;
      SetIdText(value.GetText());
      return kPropOk;
    }
    case kPropZqId: {
      const PropertyText text = value.ToText(0);
      SetItem(m_texts, kTextItemIdentity, text.GetOrEmpty());
      return kPropOk;
    }
    case kPropOwner: {
      // The value carries the address of a variable that holds the owner pointer, not the owner
      // itself, hence the second dereference. A null address clears the owner.
      const auto* word = static_cast<CGlobal* const*>(value.GetPointer());
      m_owner = word ? *word : nullptr;
      return kPropOk;
    }
    default: return IRuntimeObject::SetProperty(id, value, flags);
  }
}

void CDocObject::Serialize(CObjectArchive& archive) {
  IRuntimeObject::Serialize(archive);
  if (archive.IsOldFormat()) return;
  ArchiveTransferItems(archive, m_texts);
}

// This getter and the ones below ignore the result code. They start from a fresh value, so a
// property without an answer gives whatever an empty value converts to.
PropertyText CDocObject::GetPropertyText(int32_t id, uint32_t flags) {
  PropertyValue value;
  GetProperty(id, value, flags);
  return value.ToText(flags | kPropFlagTemporary);
}

IRuntimeObject* CDocObject::GetPropertyObject(int32_t id) {
  PropertyValue value;
  GetProperty(id, value, 0);
  return value.GetObject();
}

// The entries are copied out because a list built for the answer, as for kPropSources, is held by
// the local value and ends with it. The output is emptied when the property has no list, so old
// entries never remain.
void CDocObject::GetPropertyList(int32_t id, PtrArray& out) {
  PropertyValue value;
  GetProperty(id, value, 0);
  if (const PtrArray* list = value.GetObjectList()) out.Copy(*list);
  else out.RemoveAll();
}

int32_t CDocObject::GetPropertyIndex(int32_t id) {
  PropertyValue value;
  GetProperty(id, value, 0);
  return value.GetEnumIndex();
}

bool CDocObject::GetPropertyBool(int32_t id) {
  PropertyValue value;
  GetProperty(id, value, 0);
  return value.IsTrue();
}

std::string CDocObject::GetDisplayName() {
  const PropertyText name = GetName();
  return name.IsEmpty() ? std::string("<NoName>") : name.ToUtf8();
}

// The setters below are how edit code changes one property: each tells the
// open undo transaction, so its close images this object.
uint32_t CDocObject::SetPropertyText(int32_t id, const char* packed, uint32_t flags) {
  NoteObjectChange(this);
  PropertyValue value;
  value.SetText(packed ? packed : kEmptyText);
  return SetProperty(id, value, flags);
}

// Text with any byte from 0x80 up gets a leading 0xFE, a byte that valid UTF-8 never contains, so
// it cannot be mistaken for a character. The bytes C3 A9 become FE C3 A9, while plain ASCII is
// passed on unmarked. A null text ends the loop at once and is stored as empty.
uint32_t CDocObject::SetPropertyTextMarked(int32_t id, const char* utf8, uint32_t flags) {
  bool high = false;
  for (const char* p = utf8; p && *p && !high; ++p) high = static_cast<uint8_t>(*p) >= 0x80;
  if (!high) return SetPropertyText(id, utf8, flags);
  std::string marked = "\xFE";
  marked += utf8;
  return SetPropertyText(id, marked.c_str(), flags);
}

uint32_t CDocObject::SetPropertyBool(int32_t id, bool b) {
  NoteObjectChange(this);
  PropertyValue value;
  value.SetBool(b);
  return SetProperty(id, value, kPropFlagTyped);
}

uint32_t CDocObject::SetPropertyEnumIndex(int32_t id, int32_t index) {
  NoteObjectChange(this);
  PropertyValue value;
  value.SetEnum(index);
  return SetProperty(id, value, 0);
}

uint32_t CDocObject::SetPropertyList(int32_t id, const PtrArray& list) {
  NoteObjectChange(this);
  PropertyValue value;
  value.SetList(&list);
  return SetProperty(id, value, 0);
}

// The typed flag makes SetId check the characters and look for a duplicate, so setting an ID from
// a control can show a message and be refused.
uint32_t CDocObject::SetPropertyFromControl(int32_t id, HWND window) {
  NoteObjectChange(this);
  TextBuffer text;
  GetWindowTextPacked(text, window);
  PropertyValue value;
  value.SetText(GetPacked(text));
  return SetProperty(id, value, kPropFlagTyped);
}

uint32_t CDocObject::SetPropertyFromDlgItem(int32_t id, HWND dialog, int32_t controlId) {
  return SetPropertyFromControl(id, DlgItem(dialog, controlId));
}

// ---------------------------------------------------------------------------
// COwnerObject

COwnerObject::~COwnerObject() {
  // The children belong to this object, so each must be allocated with new and stand under one
  // owner only.
  for (void* child : m_children) delete static_cast<IRuntimeObject*>(child);
  m_children.RemoveAll();
}

IRuntimeObject* COwnerObject::QueryKind(int32_t kind) {
  return kind == kKindOwnerObject ? this : CDocObject::QueryKind(kind);
}

// Finds the first match. AdoptChild puts new children in front, so of two with the same type the
// one adopted last is returned.
IRuntimeObject* COwnerObject::GetChildOfType(int32_t typeCode) const {
  for (void* item : m_children) {
    auto* child = static_cast<IRuntimeObject*>(item);
    if (child && child->GetTypeCode() == typeCode) return child;
  }
  return nullptr;
}

// Only the two child holder types are made on demand. Null therefore means another type that is
// not present, or that memory ran out.
IRuntimeObject* COwnerObject::GetOrCreateChild(int32_t typeCode) {
  if (IRuntimeObject* existing = GetChildOfType(typeCode)) return existing;
  if (typeCode != kTypeChildHolder && typeCode != kTypeChildHolderAlt) return nullptr;
  auto* child = new (std::nothrow) CChildHolder(typeCode);
  if (!child) return nullptr;
  AdoptChild(child);
  return child;
}

void COwnerObject::AdoptChild(IRuntimeObject* child) {
  if (child) m_children.PutFirst(child);
}

// Removes one child only; an older one of the same type becomes the match for the next call. It is
// unlinked before the delete, so the list never holds a dead pointer.
bool COwnerObject::DeleteChild(int32_t typeCode) {
  IRuntimeObject* child = GetChildOfType(typeCode);
  if (!child) return false;
  m_children.Remove(child);
  delete child;
  return true;
}

void CTextHolder::Serialize(CObjectArchive& archive) { ArchiveTransferTextInDataPass(archive, m_text); }

// ---------------------------------------------------------------------------
// CZarqObject

CZarqObject::~CZarqObject() = default;

IRuntimeObject* CZarqObject::QueryKind(int32_t kind) {
  return kind == kKindZarqObject ? this : COwnerObject::QueryKind(kind);
}

IRuntimeObject* CZarqObject::GetFirstPicture() const {
  const PtrArray* pictures = GetReferenceList(kRefSlotPictures);
  return pictures ? static_cast<IRuntimeObject*>(pictures->GetFirst()) : nullptr;
}

// An empty m_primary means that the first picture is the primary one. SetProperty keeps to this by
// clearing m_primary when the chosen picture is already first.
IRuntimeObject* CZarqObject::GetPrimaryPicture() const {
  if (auto* primary = static_cast<IRuntimeObject*>(m_primary.GetFirst())) return primary;
  return GetFirstPicture();
}

void CZarqObject::AddPrimaryPicture(IRuntimeObject* picture) { m_primary.SetSingle(picture); }

int32_t CZarqObject::GetPictureCount() const {
  const PtrArray* pictures = GetReferenceList(kRefSlotPictures);
  return pictures ? pictures->GetCount() : 0;
}

// Marks what would come out empty, and does so only for storage. The conditions must match
// GetProperty.
void CZarqObject::MarkUnstoredBaseProperties(UnstoredProperties& empty, uint32_t flags, bool sources) const {
  if (!(flags & kPropFlagStorage)) return;
  auto none = [](const PtrArray* list) { return !list || list->IsEmpty(); };
  if (IsPackedTextEmpty(GetId())) empty.Set(kPropId);
  // With the create flag the read itself makes an identity, so the property is not empty then.
  if (!(flags & kPropFlagCreateZqId) && IsPackedTextEmpty(GetZqId())) empty.Set(kPropZqId);
  if (none(GetReferenceList(kRefSlotPictures))) {
    empty.Set(kPropPictures);
    // Nested because a missing primary alone is not empty: as long as there are pictures, the
    // first one answers for it.
    if (m_primary.IsEmpty()) empty.Set(kPropPrimaryPicture);
  }
  if (sources && none(GetReferenceList(kRefSlotSources))) empty.Set(kPropSources);
}

uint32_t CZarqObject::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropPictures: value.SetListElement(&m_refLists, kRefSlotPictures, this, id); return kPropOk;
    case kPropPrimaryPicture:
      if (!m_primary.IsEmpty()) value.InitListItem(&m_primary, 0, this, id);
      else value.InitListItem(GetReferenceList(kRefSlotPictures), 0, this, id);
      return kPropOk;
    case kPropPicturesCount: value.SetCount(GetPictureCount(), flags); return kPropOk;
    case kPropSources: {
      // The answer is a separate list with only source citations, each once, so filtering leaves
      // the object's own list as it is.
      PtrArray& list = value.SetHeldList(this, id);
      if (const PtrArray* sources = GetReferenceList(kRefSlotSources)) {
        for (void* item : *sources) {
          auto* object = static_cast<IRuntimeObject*>(item);
          if (object && object->GetTypeCode() == kTypeSourceCitation) list.AddUnique(object);
        }
      }
      return kPropOk;
    }
    case kPropPrivacyProfiles:
      value.SetListElement(&m_refLists, kRefSlotPrivacy, this, id);
      value.AddFlags(kPvPassFlags);
      return kPropOk;
    default: break;
  }
  // A value answers while its tag is defined, and a value the object still
  // holds answers even after its tag went (merging documents reads the old
  // ids once more).
  if (const int32_t item = CustomTagItem(id);
      item >= 0 && (HasCustomTag(id) || !IsPackedTextEmpty(GetItem(m_customValues, item)))) {
    value.SetTextItem(m_customValues, item);
    return kPropOk;
  }
  return COwnerObject::GetProperty(id, value, flags);
}

// False for an object without an owner document, which is why SetProperty tests for that case
// separately.
bool CZarqObject::HasCustomTag(int32_t id) const {
  // The document's tags through its container interface: the data object's
  // class itself stays out of this file's link.
  IObjectContainer* document = GetOwnerDocument();
  auto* set = document ? dynamic_cast<CCollectionSet*>(document->GetSubObject(CGlobal::kPropTags)) : nullptr;
  const CCollection* collection = set ? set->GetCollection(GetTypeCode()) : nullptr;
  return collection && collection->GetCustomTag(id) != nullptr;
}

// Gives the position of a value in m_customValues, or -1 when the id is no custom tag. Ids count
// from the kind's bound: if that were 100, id 103 would be item 3 and id 99 would give -1. The
// bound comes from the built-in schema and not the document's, so positions do not shift with the
// tags a document defines.
int32_t CZarqObject::CustomTagItem(int32_t id) const {
  // The built-in schema knows every kind's bound; a kind it does not know
  // has no custom tags.
  const CCollection* collection = CCollectionSet::Static().GetCollection(GetTypeCode());
  const int32_t bound = collection ? collection->GetBuiltInBound() : 0;
  if (bound <= 0 || id < bound || id - bound >= kMaxCustomTagsPerKind) return -1;
  return id - bound;
}

// Replaces the slot's list and does not add to it. A value that says kPropNoValue leaves the old
// list alone and counts as success. Entries of another type and repeats are dropped: A, B, A with
// B of another type stores just A.
uint32_t SetReferenceList(PtrArrayOfArrays& refs, int32_t slot, const PropertyValue& value, int32_t typeCode) {
  PtrArray list;
  const uint32_t r = value.ToList(list, typeCode);
  if (r == kPropNoValue) return kPropOk;
  if (r != kPropOk) return r;
  PtrArray kept;
  for (void* item : list) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && object->GetTypeCode() == typeCode) kept.AddUnique(object);
  }
  if (kept.IsEmpty()) {
    // An empty result clears a slot that exists but creates none.
    if (slot < refs.GetCount()) refs.ClearNested(slot);
  } else {
    refs.GetOrCreate(slot)->TakeOver(kept);
  }
  return kPropOk;
}

uint32_t CZarqObject::SetReferenceSlot(int32_t slot, const PropertyValue& value, int32_t typeCode) {
  return SetReferenceList(m_refLists, slot, value, typeCode);
}

uint32_t CZarqObject::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropId: return SetId(GetIdPrefix(), value, flags);
    case kPropPictures: {
      // The list is stored first because the primary picture is checked against the new one: null,
      // a picture not in the list, or the first one all lead to an empty m_primary. Without the
      // primary flag in the value, m_primary is left untouched.
      const uint32_t r = SetReferenceSlot(kRefSlotPictures, value, kTypePicture);
      if (r != kPropOk || !(value.GetKindWord() & kPvPrimaryFlag)) return r;
      IRuntimeObject* primary = value.GetPrimary();
      const PtrArray* pictures = GetReferenceList(kRefSlotPictures);
      if (!primary || !pictures || pictures->Find(primary) < 0 || primary == GetFirstPicture()) m_primary.RemoveAll();
      else m_primary.SetSingle(primary);
      return kPropOk;
    }
    case kPropPrimaryPicture: {
      IRuntimeObject* picture = nullptr;
      const uint32_t r = value.ToObject(picture, kTypePicture);
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk) return r;
      if (!picture || picture->GetTypeCode() != kTypePicture) return kPropWrongType;
      // Added before the comparison, so a picture put into an empty list is already the first and
      // needs no entry in m_primary.
      GetOrCreateReferenceList(kRefSlotPictures).AddUnique(picture);
      if (picture == GetFirstPicture()) m_primary.RemoveAll();
      else m_primary.SetSingle(picture);
      return kPropOk;
    }
    case kPropSources: return SetReferenceSlot(kRefSlotSources, value, kTypeSourceCitation);
    case kPropPrivacyProfiles: return kPropOk;
    default: break;
  }
  // Values of defined tags; an object outside a document keeps any; clearing
  // a value is always allowed.
  if (const int32_t item = CustomTagItem(id); item >= 0) {
    const PropertyText text = value.ToText();
    if (HasCustomTag(id) || !GetOwnerDocument() || IsPackedTextEmpty(text.GetOrEmpty())) {
      SetItem(m_customValues, item, text.GetOrEmpty());
      return kPropOk;
    }
  }
  return COwnerObject::SetProperty(id, value, flags);
}

namespace {

bool IsIdCharacter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace

// The value's kind decides how much is checked. Integers are formatted, raw text is stored as it
// comes, and ordinary text is checked only when the typed flag is set. Each refusal leaves the
// current ID in place.
uint32_t CZarqObject::SetId(const char* prefix, const PropertyValue& value, uint32_t flags) {
  switch (value.GetKind()) {
    case kPvInteger: {
      char text[64];
      std::snprintf(text, sizeof text, "%s%05u", prefix ? prefix : "", static_cast<uint32_t>(value.GetWord1()));
      SetIdText(text);
      return kPropOk;
    }
    case kPvTextRaw: SetIdText(value.GetText()); return kPropOk;
    case kPvText: break;
    default: return kPropWrongType;
  }
  const char* text = value.GetText();
  if ((flags & kPropFlagTyped) && !IsPackedTextEmpty(text)) {
    std::u16string wide;
    AppendPackedToWide(wide, text);
    for (char16_t c : wide) {
      if (!IsIdCharacter(c)) {
        ShowMessage(MB_ICONWARNING | MB_OK, MSG_ILLEGAL_CHARACTER, 1, wide);
        return kPropNotFound;
      }
    }
    // Another object of this type with the same ID: the user decides.
    CDocObject* other = nullptr;
    PtrArray sameType;
    // Without an active document there is nothing to search, so the ID is taken without a
    // duplicate check.
    if (IObjectLookup* lookup = GetActiveDocumentLookup()) lookup->CollectObjectsOfType(GetTypeCode(), sameType);
    for (void* item : sameType) {
      auto* object = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item));
      if (object && object != this && EqualPackedTexts(object->GetId(), text)) {
        other = object;
        break;
      }
    }
    if (other) {
      // Yes moves the ID here and leaves the other object without one; No and Cancel both keep the
      // two as they were.
      if (ShowMessage(MB_ICONQUESTION | MB_YESNOCANCEL, MSG_ALREADY_ASSIGNED, 1, wide) != IDYES) return kPropNotFound;
      other->SetIdText(kEmptyText);
    }
  }
  SetIdText(text);
  return kPropOk;
}

// The order of these transfers is the layout of an image, so moving a line makes existing images
// unreadable. A new reference field must be transferred here as well, or the redirect, drop and
// back-reference passes will miss it.
void CZarqObject::Serialize(CObjectArchive& archive) {
  COwnerObject::Serialize(archive);
  if (archive.IsOldFormat()) return;
  // The values' references name runtime objects: whatever else a
  // damaged archive puts there is refused, never read as one.
  archive.TransferRefArray(m_primary, kKindRuntime);
  archive.TransferArrayOfRefArrays(m_refLists, kKindRuntime);
  ArchiveTransferItems(archive, m_textProps);
  archive.TransferRefArray(m_refList2, kKindRuntime);
  archive.TransferArrayOfRefArrays(m_refLists2, kKindRuntime);
  ArchiveTransferTextInDataPass(archive, m_dataBlock);
  ArchiveTransferItems(archive, m_customValues);
}

IDocumentHost* CZarqObject::GetDocument() const { return m_owner ? m_owner->GetDocument() : nullptr; }

// The owner's schema is asked first; the built-in one serves objects without an owner and kinds
// the owner's schema does not know.
const CCollection* CZarqObject::GetCollection() const {
  if (m_owner) {
    if (const CCollection* own = m_owner->GetCollection(GetTypeCode())) return own;
  }
  return CCollectionSet::Static().GetCollection(GetTypeCode());
}

const IPropertyDefinition* CZarqObject::GetPropertyDef(int32_t index) const {
  const CCollection* collection = GetCollection();
  return collection ? collection->GetDefinition(index) : nullptr;
}

int CZarqObject::ShowProperties(uint32_t flags, void* parentWindow, void* inOut) {
  IPropertySheetHost* host = GetPropertySheetHost();
  if (!host) return kNoPropertySheet;
  // The sheet's record lists show who refers to what.
  if (m_owner) m_owner->UpdateReferences();
  // With a parent window the edit is an undo step of the document (its
  // own, or the caller's open one); without one the object's image is kept
  // aside, read back on Cancel and compared on OK.
  UndoHistory* history = parentWindow && m_owner && m_owner != this ? &m_owner->History() : nullptr;
  // False when the caller has a transaction open; closing or cancelling that one is then left to
  // the caller.
  const bool ownStep = history && !(flags & kSheetInCallerStep);
  SnapshotBytes holder;
  if (!history) SnapshotTo(holder);
  if (ownStep) history->BeginTransaction(u"Properties", 0);
  // Noted before the sheet opens, because the history has to know the object before its first
  // change.
  if (history) history->NoteChange(this);
  const int answer = host->RunSheet(*this, flags, parentWindow, inOut);
  if (answer == kSheetOk) {
    // Done before the transaction ends, so that what the release changes belongs to the same undo
    // step.
    ReleaseReferences();
    if (m_owner) m_owner->MarkReferencesStale();
    if (ownStep) history->EndTransaction(nullptr);
    if (history && m_owner) m_owner->SetModified();
    // Written only on a real change, so the caller must set its own starting value to tell the two
    // cases apart.
    if (!history && inOut && !SnapshotEquals(holder)) *static_cast<int32_t*>(inOut) = 1;
  } else {
    // A cancelled sheet inside the caller's step restores nothing here; the caller learns of it
    // from the answer.
    if (ownStep) history->CancelTransaction(nullptr);
    else if (!history && answer == kSheetCancel) RestoreFrom(holder);
  }
  return answer;
}

// Gives -1 for a value that is neither enumerated nor text, and for a text when the property has
// no table to look it up in.
int32_t CZarqObject::GetEnumValue(const PropertyValue& value, int32_t propertyId) {
  if (value.IsEnumerated()) return value.GetWord1();
  // A text read from a file arrives as raw text: it names its value too.
  if (!value.IsTextKind()) return -1;
  const IPropertyDefinition* definition = FindPropertyDefinition(this, propertyId);
  const EnumEntry* table = definition ? definition->GetEnumTable() : nullptr;
  if (!table) return -1;
  return EnumIdFromKeyOrText(PackedTextToNarrow(value.GetText()).c_str(), table);
}

// An empty text adds nothing, not even the label. Otherwise a label Place and a text Rome give
// "Place: Rome", without a line break. The property name stands in when there is no display name.
void CZarqObject::AppendLabelledValue(TextBuffer& packedBuffer, int32_t propertyId, const char* packedText) {
  if (IsPackedTextEmpty(packedText)) return;
  const char* label = "";
  if (IPropertyCatalogue* catalogue = GetPropertyCatalogue()) {
    label = catalogue->GetDisplayNameFor(*this, propertyId);
    if (IsPackedTextEmpty(label)) label = catalogue->GetPropertyName(GetTypeCode(), propertyId);
  }
  AppendPacked(packedBuffer, label ? label : "");
  AppendPacked8Bit(packedBuffer, ": ");
  AppendPacked(packedBuffer, packedText);
}

void CZarqObject::AppendPropertyLine(TextBuffer& packedBuffer, int32_t propertyId) {
  const PropertyText text = GetPropertyText(propertyId);
  AppendLabelledValue(packedBuffer, propertyId, text.GetOrEmpty());
}

// ---------------------------------------------------------------------------
// Records

bool IsReferredByStayingObject(const IRuntimeObject& record) {
  const PtrArray& referrers = record.BackReferences();
  // A record that nobody refers to counts as staying. Otherwise at least one referrer must carry a
  // mark, so scratch words and back-references both have to be up to date before the call.
  if (referrers.IsEmpty()) return true;
  for (void* item : referrers) {
    // Only the low 24 bits count as a mark: 0x1000000 reads as unmarked, 0x1000001 as marked.
    if (item && (static_cast<IRuntimeObject*>(item)->GetScratch() & 0xFFFFFF) != 0) return true;
  }
  return false;
}

IRuntimeObject* CDataRecord::QueryKind(int32_t kind) {
  return kind == kKindDataRecord ? this : CZarqObject::QueryKind(kind);
}

IRuntimeObject* CHierarchicalRecord::QueryKind(int32_t kind) {
  return kind == kKindHierarchicalRecord ? this : CDataRecord::QueryKind(kind);
}

// An unsuitable parent, meaning the record itself or one of another type, leaves the record with
// none; the old parent is not kept. Longer loops are not refused here, so code that climbs the
// chain needs its own limit.
void CHierarchicalRecord::SetParentRecord(CHierarchicalRecord* parent) noexcept {
  m_parent = parent && parent != this && parent->GetTypeCode() == GetTypeCode() ? parent : nullptr;
}

// The record's answer without inheritance. GetProperty asks the ancestors through this, so the
// climbing is done in one loop and not again at every level.
uint32_t CHierarchicalRecord::GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  return CDataRecord::GetProperty(id, value, flags);
}

uint32_t CHierarchicalRecord::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    // These belong to the one record and are never inherited: a child without an ID must not show
    // its parent's.
    case kPropId:
    case kPropZqId:
    case kPropHref:
    case kPropReferences:
    case kPropReferencesCount:
    case kPropPictures:
    case kPropPrimaryPicture:
    case kPropPicturesCount:
    case kPropSources: return CDataRecord::GetProperty(id, value, flags);
    case kPropParent:
      // A record that names itself as its parent has none.
      if (m_parent == this) m_parent = nullptr;
      value.SetObject(m_parent, kPvListItem);
      value.SetBinding(this, id);
      return kPropOk;
    case kPropChildren: {
      PtrArray& list = value.SetHeldList(this, id);
      // Children are not stored; they are the records of the same type among the back-references,
      // so the answer is only as current as those lists.
      for (void* item : BackReferences()) {
        auto* object = static_cast<IRuntimeObject*>(item);
        if (object && object->GetTypeCode() == GetTypeCode()) list.AddUnique(object);
      }
      return kPropOk;
    }
    default: break;
  }
  const uint32_t r = GetOwnProperty(id, value, flags);
  // For storage the record's own answer stands even if empty, otherwise an inherited value would
  // be written out as if it were the child's.
  if (!m_parent || (flags & kPropFlagStorage) || !value.IsEmpty()) return r;
  // An empty answer is taken from the enclosing records, marked computed.
  CHierarchicalRecord* ancestor = m_parent;
  // The nearest ancestor with a value wins. A loop back to this record ends at the second test;
  // one further up, such as A under B with B and C under each other, never meets A again and is
  // ended by the level limit.
  for (int level = 0; ancestor && ancestor != this && level < kHierarchyMaxLevels; ++level) {
    PropertyValue inherited;
    ancestor->GetOwnProperty(id, inherited, flags);
    if (!inherited.IsEmpty()) {
      value = std::move(inherited);
      value.AddFlags(kPvComputed);
      return kPropOk;
    }
    ancestor = ancestor->m_parent;
  }
  return r;
}

uint32_t CHierarchicalRecord::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (id != kPropParent) return CDataRecord::SetProperty(id, value, flags);
  IRuntimeObject* parent = nullptr;
  const uint32_t r = value.ToObject(parent, GetTypeCode());
  // No value clears the parent here, unlike in SetReferenceList, where it leaves the old
  // references alone.
  if (r == kPropNoValue) {
    m_parent = nullptr;
    return kPropOk;
  }
  if (r != kPropOk) return r;
  if (parent && parent->GetTypeCode() != GetTypeCode()) return kPropWrongType;
  // The cast relies on the type comparison above, as ToObject gives only the general pointer.
  SetParentRecord(static_cast<CHierarchicalRecord*>(parent));
  return kPropOk;
}

// The parent comes after all base fields, and this order is part of the image. Being transferred
// as a reference, it also takes part in the reference passes, so a merged parent is redirected
// like any other record.
void CHierarchicalRecord::Serialize(CObjectArchive& archive) {
  CDataRecord::Serialize(archive);
  archive.TransferObjectRef(m_parent);
}
