/*
 * Gives bookmarks, contacts, educations, occupations, places and privacy profiles their property
 * access, derived texts and archive transfer. Most values live in item lists addressed by fixed
 * indexes, so getters, setters and derived texts must use the same index for a value; ids that a
 * record does not handle go on to its base class. Serialize runs the base class first and uses one
 * sequence for reading and writing, so its order is the archive layout. A kPropFixUp request fills
 * gaps from other fields of the record. Bookmarks also depend on an installed document host and
 * share a change counter with a per-thread hot key cache.
 */
#include "objects/records/DataRecords.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "document/base/DocumentServices.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/records/RecordFields.h"

namespace {

// Installed from outside and not deleted here. Users load the pointer once into a local and test
// that for null, so an exchange in between cannot change the host halfway through a call.
std::atomic<IRecordDocumentHost*> g_host{nullptr};
// Counts every change of a bookmark's hot key, so that cached masks of keys
// in use know when they are stale.
std::atomic<uint32_t> g_hotKeyChanges{1};

std::u16string Dec(int32_t n) { return Utf8ToU16(std::to_string(n)); }

// Two things count as empty: a value without content, and one whose conversion to an integer
// reports kPropNoValue. The setters ask this first, so that clearing a field is not mistaken for a
// failed conversion. The converted number itself is not used.
bool IsEmptyValue(const PropertyValue& value) {
  if (value.IsEmpty()) return true;
  int32_t n = 0;
  return value.ToInteger(n) == kPropNoValue;
}

// A flags-word field through its value: 13 for a negative or too large one.
uint32_t SetBitsFromEnum(CZarqObject& owner, uint32_t& word, uint32_t mask, int shift, int32_t id,
                         const PropertyValue& value) {
  // Clearing writes 0 into the field, which GetBitsAsEnum reports as no value.
  if (IsEmptyValue(value)) {
    word &= ~(mask << shift);
    return kPropOk;
  }
  const int32_t v = EnumValueOf(owner, value, id);
  // The limit keeps a value inside its own bits: with mask 0xFF a 256 is refused, since shifted
  // into place it would change the neighbouring field.
  if (v < 0 || static_cast<uint32_t>(v) > mask) return kPropWrongType;
  // The old field is blanked before the new one is put in, so the other bits of the word survive.
  // With mask 0xF and shift 12, the value 3 clears 0xF000 and sets 0x3000.
  word = (word & ~(mask << shift)) | (static_cast<uint32_t>(v) << shift);
  return kPropOk;
}

// A field of 0 leaves the value as the caller passed it, so the caller must hand in an empty value
// to see "not set" as empty.
void GetBitsAsEnum(uint32_t word, uint32_t mask, int shift, PropertyValue& value) {
  const int32_t v = static_cast<int32_t>((word >> shift) & mask);
  if (v != 0) value.SetEnum(v);
}

// The name is read through the kPropName property, so it is whatever the object's own class
// answers there, such as item 1 for a place. A null object, or one that is not a document object,
// gives an empty text.
std::u16string NameOf(IRuntimeObject* object) {
  auto* doc = object ? static_cast<CDocObject*>(object->QueryKind(kKindDocObject)) : nullptr;
  return doc ? doc->GetPropertyText(kPropName).ToWide() : std::u16string();
}

}  // namespace

// Hands back the host installed before, so that a caller can put it back later.
IRecordDocumentHost* SetRecordDocumentHost(IRecordDocumentHost* host) { return g_host.exchange(host); }

std::u16string CItemRecord::ItemText(int32_t n) const { return ItemWideText(m_items, n); }
std::u16string CItemRecord::PropertyTextOf(int32_t id) { return GetPropertyText(id).ToWide(); }

// ---------------------------------------------------------------------------
// Bookmarks

void CBookmark::SetHotKey(int32_t key) {
  // Four bits hold the key and the other flags stay as they are. There is no range check here: 16
  // would be stored as 0, so callers check for 0 to 9 first, as SetProperty does.
  m_flags = (m_flags & ~0xFu) | (static_cast<uint32_t>(key) & 0xF);
  // Raised after the key is stored. A mask built from the old key carries the older count and is
  // therefore rebuilt at the next IsHotKeyUsed.
  ++g_hotKeyChanges;
}

// Stores the five values as given. The checks on the zoom and on the kind of target are made in
// SetProperty, so a direct caller has to pass values that would pass there.
void CBookmark::SetLocation(IRuntimeObject* target, int32_t zoom, int32_t page, int32_t x, int32_t y) {
  m_target = target;
  m_zoom = zoom;
  m_page = page;
  m_x = x;
  m_y = y;
}

// Describes where the bookmark leads. A bookmark with a target in the document reads "collection:
// name @ page"; otherwise a nonzero zoom gives a position, for example "Position 10,20 @ Map (zoom
// 150%)" for x 10, y 20, a page named Map and zoom 150. With neither, the text is empty.
std::u16string CBookmark::GetTargetText() {
  IRecordDocumentHost* host = g_host.load();
  const std::u16string page = host ? host->GetPageName(GetOwnerDocument(), m_page) : std::u16string();
  std::u16string text;
  // A target that the host does not find in this document is passed over, as is any target while
  // no host is installed; the text then falls back to the position.
  if (m_target && host && host->IsInDocument(GetOwnerDocument(), m_target)) {
    auto* doc = static_cast<CDocObject*>(m_target->QueryKind(kKindDocObject));
    const char* collection = doc ? doc->GetCollectionName() : nullptr;
    text = Utf8ToU16(collection ? collection : "") + u": " + NameOf(m_target) + u" @ " + page;
  } else if (m_zoom != 0) {
    text = u"Position " + Dec(m_x) + u"," + Dec(m_y) + u" @ " + page;
  } else {
    return text;
  }
  // A zoom of 100 is taken as the normal case and left unsaid.
  if (m_zoom != 100) text += u" (zoom " + Dec(m_zoom) + u"%)";
  return text;
}

uint32_t CBookmark::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropName:
    case kBookmarkPropName: return GetItemProperty(m_items, 0, value);
    case kBookmarkPropComment: return GetItemProperty(m_items, 1, value);
    case kBookmarkPropHotKey:
      // Without a hot key the value stays empty instead of showing 0.
      if (GetHotKey() != 0) value.SetInteger(GetHotKey());
      return kPropOk;
    case kBookmarkPropPosition: value.SetPoint(m_x, m_y); return kPropOk;
    case kBookmarkPropZoom: value.SetInteger(m_zoom); return kPropOk;
    case kBookmarkPropZarqMap: {
      IRecordDocumentHost* host = g_host.load();
      // The page is kept as an index and its name belongs to the document, so without a host the
      // value stays empty.
      if (host) SetHeldWideText(value, host->GetPageName(GetOwnerDocument(), m_page));
      return kPropOk;
    }
    case kBookmarkPropTargetType: {
      auto* doc = m_target ? static_cast<CDocObject*>(m_target->QueryKind(kKindDocObject)) : nullptr;
      if (doc && doc->GetCollectionName()) value.SetPooledText(std::string_view(doc->GetCollectionName()));
      return kPropOk;
    }
    case kBookmarkPropTarget: value.SetObject(m_target); return kPropOk;
    case kPropRecordText: SetHeldWideText(value, GetTargetText()); return kPropOk;
    case kPropRecordDataLevel: value.SetIntegerOrEmpty(CountNonEmptyItems(m_items)); return kPropOk;
    default: return CItemRecord::GetProperty(id, value, flags);
  }
}

uint32_t CBookmark::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kPropName:
    case kBookmarkPropName: return SetItemProperty(m_items, 0, value);
    case kBookmarkPropComment: return SetItemProperty(m_items, 1, value);
    case kBookmarkPropHotKey: {
      int32_t key = 0;
      // An empty value means "no hot key" and leaves 0. A value that cannot be converted becomes
      // -1, so that the range test below refuses it together with numbers above 9.
      if (!IsEmptyValue(value) && value.ToInteger(key) != kPropOk) key = -1;
      if (key < 0 || key > 9) {
        // Only input flagged as typed brings up the message box. Other callers get kPropWrongType
        // quietly, and the typed case returns a different code after the message has been shown.
        if (!(flags & kPropFlagTyped)) return kPropWrongType;
        AppMessageBox(MB_ICONWARNING | MB_OK, FormatMessageText(48, 0, FormatArgs(nullptr, 0)));
        return kPropNotFound;
      }
      // A typed key is taken away from any other bookmark that has it before it is set here, which
      // keeps it unique. Without the flag the others are not touched, so two bookmarks can share a
      // key; FindBookmarkByHotKey then returns the one earlier in the list.
      if ((flags & kPropFlagTyped) && key != 0) {
        if (IRecordDocumentHost* host = g_host.load()) {
          if (const PtrArray* bookmarks = host->GetBookmarks(GetOwnerDocument())) ClearHotKey(*bookmarks, key, this);
        }
      }
      SetHotKey(key);
      return kPropOk;
    }
    case kBookmarkPropPosition: {
      // An empty value keeps the old position and counts as success; there is no "unset" state for
      // the coordinates.
      if (IsEmptyValue(value)) return kPropOk;
      POINT p;
      const uint32_t r = value.ToPointInternal(p);
      if (r != kPropOk) return r;
      m_x = p.x;
      m_y = p.y;
      return kPropOk;
    }
    case kBookmarkPropZoom: {
      int32_t zoom = 0;
      const uint32_t r = value.ToInteger(zoom);
      // No value keeps the present zoom, while a negative number is an error. Zero is accepted,
      // and for a bookmark without a target it makes GetTargetText return an empty text.
      if (r == kPropNoValue) return kPropOk;
      if (r != kPropOk || zoom < 0) return kPropWrongType;
      m_zoom = zoom;
      return kPropOk;
    }
    case kBookmarkPropZarqMap: {
      IRecordDocumentHost* host = g_host.load();
      if (!host || IsEmptyValue(value)) return kPropOk;
      // The page arrives by name and is stored as an index. A name the host cannot find leaves
      // m_page unchanged.
      const int32_t page = host->FindPageIndex(GetOwnerDocument(), value.ToText().ToWide());
      if (page < 0) return kPropNotFound;
      m_page = page;
      return kPropOk;
    }
    case kBookmarkPropTarget: {
      IRuntimeObject* target = nullptr;
      const uint32_t r = value.ToObject(target, 0);
      // No value removes the target, unlike position and zoom above, where it changes nothing.
      if (r == kPropNoValue) {
        m_target = nullptr;
        return kPropOk;
      }
      if (r != kPropOk) return r;
      // The target must answer to the draw object kind. A null object passes this test and clears
      // the target.
      if (target && !target->QueryKind(kKindDrawObject)) return kPropWrongType;
      m_target = target;
      return kPropOk;
    }
    // The type follows from the target, so a write is accepted and has no effect.
    case kBookmarkPropTargetType: return kPropOk;
    default: return CItemRecord::SetProperty(id, value, flags);
  }
}

void CBookmark::Serialize(CObjectArchive& archive) {
  CItemRecord::Serialize(archive);
  if (archive.IsDataPass()) {
    // Six words: flags, zoom, page, x, y and one reserved.
    int32_t words[6] = {static_cast<int32_t>(m_flags), m_zoom, m_page, m_x, m_y, 0};
    // One loop serves both directions: when writing, the array already holds the fields; when
    // reading, it is filled here and copied back below. The sixth word is written as 0 and ignored
    // on reading, but it has to stay, because dropping it would shift everything after it in the
    // archive.
    for (int32_t& w : words) archive.TransferInt32(w);
    if (archive.IsReading()) {
      m_flags = static_cast<uint32_t>(words[0]);
      m_zoom = words[1];
      m_page = words[2];
      m_x = words[3];
      m_y = words[4];
      // Reading sets the flags word directly, without SetHotKey, so the counter has to be raised
      // here for cached masks to notice the new keys.
      ++g_hotKeyChanges;
    }
  }
  ArchiveTransferItems(archive, m_items);
  ArchiveTransferItems(archive, m_items2);
  archive.TransferObjectRef(m_target);
  ArchiveTransferReferenceLists(archive, m_refs);
  ArchiveTransferRefArray(archive, m_further);
}

namespace {

// Remembers which hot keys one bookmark list uses. The mask holds as long as the address of the
// list, its count and the change counter all match. The null list makes the first call build the
// mask, since no real list has that address.
struct HotKeyCache {
  const PtrArray* list = nullptr;
  int32_t count = -1;
  uint32_t changes = 0;
  uint32_t mask = 0;
};
// A cache per thread needs no lock, and a thread that asks about the same list repeatedly keeps
// its own mask.
thread_local HotKeyCache t_hotKeys;

}  // namespace

bool IsHotKeyUsed(const PtrArray& bookmarks, int32_t key) {
  HotKeyCache& c = t_hotKeys;
  // Read before the list is walked. A key changed during the walk then leaves the stored count
  // behind the counter, and the next call builds the mask again.
  const uint32_t changes = g_hotKeyChanges.load();
  if (c.list != &bookmarks || c.count != bookmarks.GetCount() || c.changes != changes) {
    c.mask = 0x10000;  // valid
    for (void* item : bookmarks) {
      auto* object = static_cast<IRuntimeObject*>(item);
      // Bit n stands for key n, so bookmarks with the keys 3 and 5 give 0x10000 + 0x8 + 0x20 =
      // 0x10028. A bookmark without a key sets bit 0, which the range test at the end keeps out of
      // the answer.
      if (object && object->GetTypeCode() == kTypeBookmark) c.mask |= 1u << static_cast<CBookmark*>(object)->GetHotKey();
    }
    c.list = &bookmarks;
    c.count = bookmarks.GetCount();
    c.changes = changes;
  }
  // The range is tested before the shift, so 0, negative and large keys answer false without
  // shifting by an impossible amount.
  return key >= 1 && key <= 9 && (c.mask & (1u << key)) != 0;
}

// Goes through SetHotKey, so cached masks become stale as well. Null entries and objects that are
// not bookmarks are skipped, and a null `except` spares no bookmark.
void ClearHotKey(const PtrArray& bookmarks, int32_t key, const CBookmark* except) {
  for (void* item : bookmarks) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || object == except || object->GetTypeCode() != kTypeBookmark) continue;
    auto* bookmark = static_cast<CBookmark*>(object);
    if (bookmark->GetHotKey() == key) bookmark->SetHotKey(0);
  }
}

CBookmark* FindBookmarkByHotKey(const PtrArray& bookmarks, int32_t key) {
  // Without this test a search for 0 would find the first bookmark that has no hot key.
  if (key < 1 || key > 9) return nullptr;
  for (void* item : bookmarks) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && object->GetTypeCode() == kTypeBookmark && static_cast<CBookmark*>(object)->GetHotKey() == key) {
      return static_cast<CBookmark*>(object);
    }
  }
  return nullptr;
}

CBookmark* FindBookmarkByTarget(const PtrArray& bookmarks, const IRuntimeObject* target) {
  // A null target would otherwise match the first bookmark that has none. Targets are compared by
  // address, so an equal copy of an object does not count.
  if (!target) return nullptr;
  for (void* item : bookmarks) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && object->GetTypeCode() == kTypeBookmark && static_cast<CBookmark*>(object)->GetTarget() == target) {
      return static_cast<CBookmark*>(object);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Contacts: items 0 telephone, 1 fax, 2 e-mail, 3 home page, 4 end date,
// 5 duration, 6 comment, 7 start date, 8 mobile.

std::u16string CContact::GetSummary() {
  // The order is the one shown to the reader, telephone, mobile, fax, e-mail and home page, and
  // differs from the order of the items: mobile is item 8 but comes second.
  return JoinNonEmpty({ItemText(0), ItemText(8), ItemText(1), ItemText(2), ItemText(3)});
}

uint32_t CContact::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kContactPropPlace: GetRefSlotProperty(m_refs, kRefPlaces, this, id, value); return kPropOk;
    case kContactPropSource: GetRefSlotProperty(m_refs, kRefSources, this, id, value); return kPropOk;
    case kContactPropTelephone: return GetItemProperty(m_items, 0, value);
    case kContactPropMobile: return GetItemProperty(m_items, 8, value);
    case kContactPropFax: return GetItemProperty(m_items, 1, value);
    case kContactPropEmail: return GetItemProperty(m_items, 2, value);
    case kContactPropHomepage: return GetItemProperty(m_items, 3, value);
    case kContactPropComment: return GetItemProperty(m_items, 6, value);
    case kContactPropType: GetBitsAsEnum(m_flags, 0xF, 0, value); return kPropOk;
    case kContactPropDateStart:
    case kContactPropStartDate: GetDateItemProperty(m_items, 7, value, false); return kPropOk;
    case kContactPropDateEnd:
    case kContactPropEndDate: GetDateItemProperty(m_items, 4, value, false); return kPropOk;
    case kContactPropDuration: GetDateItemProperty(m_items, 5, value, true); return kPropOk;
    // A contact has no name item; it goes by the name of its first place and has an empty name
    // without one.
    case kPropName: SetHeldWideText(value, NameOf(FirstRef(m_refs, kRefPlaces))); return kPropOk;
    case kPropRecordText:
    case kContactPropSummary: SetHeldWideText(value, GetSummary()); return kPropOk;
    case kPropRecordDataLevel: {
      // Places and sources together add at most one, and each filled item counted here adds one. A
      // contact with a telephone, a mobile number and two places reaches 1 + 1 + 1 = 3.
      int32_t level = (HasAnyRefs(m_refs) ? 1 : 0) + (IsItemEmpty(m_items, 8) ? 0 : 1);
      for (int32_t i = 0; i <= 6; ++i) level += IsItemEmpty(m_items, i) ? 0 : 1;
      value.SetIntegerOrEmpty(level);
      return kPropOk;
    }
    // The type in the flags word is not looked at: a contact with a type but without items and
    // references still counts as empty.
    case kPropIsEmptyRecord: value.SetBool(AreAllItemsEmpty(m_items) && !HasAnyRefs(m_refs)); return kPropOk;
    default: return CItemRecord::GetProperty(id, value, flags);
  }
}

uint32_t CContact::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kContactPropPlace: return SetRefSlotProperty(m_refs, kRefPlaces, value, kTypePlace);
    case kContactPropSource: return SetRefSlotProperty(m_refs, kRefSources, value, kTypeSourceCitation);
    case kContactPropTelephone: return SetItemProperty(m_items, 0, value);
    case kContactPropMobile: return SetItemProperty(m_items, 8, value);
    case kContactPropFax: return SetItemProperty(m_items, 1, value);
    case kContactPropEmail: return SetItemProperty(m_items, 2, value);
    case kContactPropHomepage: return SetItemProperty(m_items, 3, value);
    case kContactPropComment: return SetItemProperty(m_items, 6, value);
    case kContactPropType: return SetBitsFromEnum(*this, m_flags, 0xF, 0, id, value);
    case kContactPropDateStart:
    case kContactPropStartDate: return SetDateItemProperty(m_items, 7, value, false);
    case kContactPropDateEnd:
    case kContactPropEndDate: return SetDateItemProperty(m_items, 4, value, false);
    case kContactPropDuration: return SetDateItemProperty(m_items, 5, value, true);
    // The summary is put together from the items, so writing it succeeds and changes nothing.
    case kContactPropSummary: return kPropOk;
    default: return CItemRecord::SetProperty(id, value, flags);
  }
}

void CContact::Serialize(CObjectArchive& archive) {
  CItemRecord::Serialize(archive);
  // The type lives in the flags word, which is archived so that a change of
  // type undoes and survives copies.
  if (archive.IsDataPass()) archive.TransferUInt32(m_flags);
  ArchiveTransferItems(archive, m_items);
  ArchiveTransferReferenceLists(archive, m_refs);
}

// ---------------------------------------------------------------------------
// Educations: items 0 program, 1 institution, 2 level, 3 years, 4 study
// type, 5 start date, 6 end date, 7 duration, 8 termination,
// 9 achievement, 10 comment.

std::u16string CEducation::GetNameText() {
  // The institution goes first, and the name of the first place stands in when it is missing.
  // "Physics" with no institution and the place "Bonn" becomes "Physics @ Bonn"; without either,
  // the program stands alone.
  std::u16string where = ItemText(1);
  if (where.empty()) where = NameOf(FirstRef(m_refs, kRefPlaces));
  std::u16string name = ItemText(0);
  if (!where.empty()) name += u" @ " + where;
  return name;
}

uint32_t CEducation::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kEducationPropProgram: return GetItemProperty(m_items, 0, value);
    case kEducationPropInstitution: return GetItemProperty(m_items, 1, value);
    case kEducationPropPlace:
    case kEducationPropSchool: GetRefSlotProperty(m_refs, kRefPlaces, this, id, value); return kPropOk;
    case kEducationPropSource: GetRefSlotProperty(m_refs, kRefSources, this, id, value); return kPropOk;
    case kEducationPropLevel: return GetItemProperty(m_items, 2, value);
    case kEducationPropYears:
      // The test keeps an unset number of years empty instead of reporting it as a number.
      if (!IsItemEmpty(m_items, 3)) value.SetIntegerFromItem(m_items, 3);
      return kPropOk;
    case kEducationPropAchievement: return GetItemProperty(m_items, 9, value);
    case kEducationPropTermination: GetEnumItemProperty(m_items, 8, this, id, value); return kPropOk;
    case kEducationPropDateStart:
    case kEducationPropStartDate: GetDateItemProperty(m_items, 5, value, false); return kPropOk;
    case kEducationPropDateEnd:
    case kEducationPropEndDate: GetDateItemProperty(m_items, 6, value, false); return kPropOk;
    case kEducationPropDuration: GetDateItemProperty(m_items, 7, value, true); return kPropOk;
    case kEducationPropStudyType:
    // Both ids are passed on as kEducationPropStudyType, so that the alias yields a value tied to
    // the same property as the main id.
    case kEducationPropStudyTypeAlias: GetEnumItemProperty(m_items, 4, this, kEducationPropStudyType, value); return kPropOk;
    case kEducationPropComment: return GetItemProperty(m_items, 10, value);
    // This id can only be written: SetProperty sorts what it receives into the termination and
    // achievement items, and reading it yields nothing.
    case kEducationPropAchievementLegacy: return kPropOk;
    case kPropName: SetHeldWideText(value, GetNameText()); return kPropOk;
    case kPropRecordText:
      // Program and institution are left out because GetNameText already shows them. The parts are
      // fetched as property texts because study type and termination are enumerated and their
      // items hold numbers, not words.
      SetHeldWideText(value, JoinNonEmpty({PropertyTextOf(kEducationPropLevel), PropertyTextOf(kEducationPropStudyType),
                                           PropertyTextOf(kEducationPropAchievement),
                                           PropertyTextOf(kEducationPropTermination),
                                           PropertyTextOf(kEducationPropComment)}));
      return kPropOk;
    case kPropRecordDataLevel:
      value.SetIntegerOrEmpty(CountNonEmptyItems(m_items) + (HasRefs(m_refs, kRefPlaces) ? 1 : 0) +
                              (HasRefs(m_refs, kRefSources) ? 1 : 0));
      return kPropOk;
    case kPropIsEmptyRecord:
      // Besides the items and references the flags word must be 0, a stricter test than the one
      // for contacts and occupations.
      value.SetBool(m_flags == 0 && AreAllItemsEmpty(m_items) && !HasAnyRefs(m_refs));
      return kPropOk;
    default: return CItemRecord::GetProperty(id, value, flags);
  }
}

uint32_t CEducation::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kEducationPropProgram: return SetItemProperty(m_items, 0, value);
    case kEducationPropInstitution: return SetItemProperty(m_items, 1, value);
    case kEducationPropPlace:
    case kEducationPropSchool: return SetRefSlotProperty(m_refs, kRefPlaces, value, kTypePlace);
    case kEducationPropSource: return SetRefSlotProperty(m_refs, kRefSources, value, kTypeSourceCitation);
    case kEducationPropLevel: {
      // The betas before 20 stored the key of the level; its text is kept.
      const IObjectLookup* loader = GetLoaderLookup();
      // The translation applies only while a loader is active, reports the old format and delivers
      // text. In every other case the value is stored as it comes, so a level entered by the user
      // is not mistaken for a key.
      if (!loader || !(loader->GetCompatibilityFlags() & kLoadBeforeBeta20) || !value.IsTextKind())
        return SetItemProperty(m_items, 2, value);
      const std::string key = value.ToText().ToUtf8();
      if (key.empty()) return SetItemProperty(m_items, 2, value);
      const char* text = EnumTextFromKey(key.c_str(), Enums::EducationLevel);
      // A key missing from the table is refused, and the level stored before stays.
      if (!text) return kPropWrongType;
      PropertyValue display;
      display.SetPooledText(std::string_view(text));
      return SetItemProperty(m_items, 2, display);
    }
    case kEducationPropYears: return SetIntegerItemProperty(m_items, 3, value);
    case kEducationPropAchievement: return SetItemProperty(m_items, 9, value);
    case kEducationPropTermination: return SetEnumItemProperty(*this, m_items, 8, id, value);
    case kEducationPropDateStart:
    case kEducationPropStartDate: return SetDateItemProperty(m_items, 5, value, false);
    case kEducationPropDateEnd:
    case kEducationPropEndDate: return SetDateItemProperty(m_items, 6, value, false);
    case kEducationPropDuration: return SetDateItemProperty(m_items, 7, value, true);
    case kEducationPropStudyType:
    case kEducationPropStudyTypeAlias: return SetEnumItemProperty(*this, m_items, 4, kEducationPropStudyType, value);
    case kEducationPropComment: return SetItemProperty(m_items, 10, value);
    case kEducationPropAchievementLegacy: {
      // An empty value must not reach the branches below, where the last one would overwrite the
      // achievement and set the termination to 9.
      if (IsEmptyValue(value)) return kPropOk;
      int32_t v = -1;
      // An enumerated or integer value already carries its number. Anything else is converted, and
      // a failure leaves -1, which leads to the branch that keeps the text.
      if (value.IsEnumerated() || value.IsKind(kPvInteger)) v = value.GetWord1();
      else if (value.ToInteger(v) != kPropOk) v = -1;
      // One old property is split over two items: 1 becomes termination 1, and 2 to 4 become
      // termination 2. So a 3 sets item 8 to 2 and leaves item 9 alone, while a text that is no
      // number goes into item 9 and sets item 8 to 9.
      if (v == 1) {
        SetItemInteger(m_items, 8, 1);
      } else if (v >= 2 && v <= 4) {
        SetItemInteger(m_items, 8, 2);
      } else {
        // Any other achievement keeps its text.
        const PropertyText text = value.ToText();
        SetItem(m_items, 9, text.GetOrEmpty());
        SetItemInteger(m_items, 8, 9);
      }
      return kPropOk;
    }
    case kPropFixUp:
      // An empty institution takes the name of the first place, so the references must be in place
      // before this request arrives. An institution already given is kept, and running the step
      // again changes nothing.
      if (IsItemEmpty(m_items, 1)) {
        const std::u16string place = NameOf(FirstRef(m_refs, kRefPlaces));
        if (!place.empty()) SetItemWide(m_items, 1, place.c_str());
      }
      return CItemRecord::SetProperty(id, value, flags);
    default: return CItemRecord::SetProperty(id, value, flags);
  }
}

void CEducation::Serialize(CObjectArchive& archive) {
  CItemRecord::Serialize(archive);
  if (archive.IsDataPass()) archive.TransferUInt32(m_flags);
  ArchiveTransferItems(archive, m_items);
  ArchiveTransferReferenceLists(archive, m_refs);
}

// ---------------------------------------------------------------------------
// Occupations: items 0 title, 1 company, 2 industry sector, 3 work type,
// 4 start date, 5 end date, 6 duration, 7 termination, 8 comment, 9 income.

void COccupation::SetFromText(const std::u16string& text) {
  // The first line becomes the title and the rest the comment: "Baker\r\nNight shift" gives the
  // title "Baker" and the comment "Night shift". Without a line break the whole text is the title
  // and the comment is not touched.
  const size_t end = text.find_first_of(u"\r\n");
  SetItemWide(m_items, 0, text.substr(0, end).c_str());
  if (end == std::u16string::npos) return;
  size_t rest = end;
  while (rest < text.size() && (text[rest] == u'\r' || text[rest] == u'\n')) ++rest;
  // Line breaks between title and comment have been skipped, while later ones stay in the comment.
  // A text that ends after its breaks leaves the old comment alone.
  if (rest < text.size()) SetItemWide(m_items, 8, text.substr(rest).c_str());
}

uint32_t COccupation::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kOccupationPropTitle: return GetItemProperty(m_items, 0, value);
    case kOccupationPropCompany: return GetItemProperty(m_items, 1, value);
    case kOccupationPropIndustry: GetEnumItemProperty(m_items, 2, this, id, value); return kPropOk;
    case kOccupationPropPlace: GetRefSlotProperty(m_refs, kRefPlaces, this, id, value); return kPropOk;
    case kOccupationPropSource: GetRefSlotProperty(m_refs, kRefSources, this, id, value); return kPropOk;
    case kOccupationPropDateStart:
    case kOccupationPropStartDate: GetDateItemProperty(m_items, 4, value, false); return kPropOk;
    case kOccupationPropDateEnd:
    case kOccupationPropEndDate: GetDateItemProperty(m_items, 5, value, false); return kPropOk;
    case kOccupationPropDuration: GetDateItemProperty(m_items, 6, value, true); return kPropOk;
    case kOccupationPropWorkType:
    case kOccupationPropWorkTypeAlias: GetEnumItemProperty(m_items, 3, this, kOccupationPropWorkType, value); return kPropOk;
    case kOccupationPropTermination: GetEnumItemProperty(m_items, 7, this, id, value); return kPropOk;
    case kOccupationPropIncome: return GetItemProperty(m_items, 9, value);
    case kOccupationPropComment: return GetItemProperty(m_items, 8, value);
    // Name and title share item 0, here and in SetProperty, so a change of one shows in the other.
    case kPropName: return GetItemProperty(m_items, 0, value);
    case kPropRecordText:
      // The title is absent because it is the record's name. Place and sector are read as
      // properties since one is a reference and the other is enumerated.
      SetHeldWideText(value, JoinNonEmpty({PropertyTextOf(kOccupationPropCompany), PropertyTextOf(kOccupationPropPlace),
                                           PropertyTextOf(kOccupationPropIndustry),
                                           PropertyTextOf(kOccupationPropComment)}));
      return kPropOk;
    case kPropRecordDataLevel:
      value.SetIntegerOrEmpty(CountNonEmptyItems(m_items) + (HasRefs(m_refs, kRefPlaces) ? 1 : 0) +
                              (HasRefs(m_refs, kRefSources) ? 1 : 0));
      return kPropOk;
    case kPropIsEmptyRecord: value.SetBool(AreAllItemsEmpty(m_items) && !HasAnyRefs(m_refs)); return kPropOk;
    default: return CItemRecord::GetProperty(id, value, flags);
  }
}

uint32_t COccupation::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    case kOccupationPropTitle: return SetItemProperty(m_items, 0, value);
    case kOccupationPropCompany: return SetItemProperty(m_items, 1, value);
    case kOccupationPropIndustry: {
      if (IsEmptyValue(value)) {
        ClearItem(m_items, 2);
        return kPropOk;
      }
      const int32_t v = EnumValueOf(*this, value, id);
      if (v >= 0) {
        SetItemInteger(m_items, 2, v);
        return kPropOk;
      }
      // A sector the enumeration does not know is kept as text; a number
      // it does not know is an error.
      int32_t n = 0;
      // Only text that does not convert to a number gets past this line, so a text of digits with
      // no matching sector is refused like the number itself.
      if (!value.IsTextKind() || value.ToInteger(n) == kPropOk) return kPropWrongType;
      const PropertyText text = value.ToText();
      // The text waits in m_legacy, and item 2 keeps what it had, until kPropFixUp moves it into
      // the comment.
      SetItem(m_legacy, 0, text.GetOrEmpty());
      return kPropOk;
    }
    case kOccupationPropPlace: return SetRefSlotProperty(m_refs, kRefPlaces, value, kTypePlace);
    case kOccupationPropSource: return SetRefSlotProperty(m_refs, kRefSources, value, kTypeSourceCitation);
    case kOccupationPropDateStart:
    case kOccupationPropStartDate: return SetDateItemProperty(m_items, 4, value, false);
    case kOccupationPropDateEnd:
    case kOccupationPropEndDate: return SetDateItemProperty(m_items, 5, value, false);
    case kOccupationPropDuration: return SetDateItemProperty(m_items, 6, value, true);
    case kOccupationPropWorkType:
    case kOccupationPropWorkTypeAlias: return SetEnumItemProperty(*this, m_items, 3, kOccupationPropWorkType, value);
    case kOccupationPropTermination: return SetEnumItemProperty(*this, m_items, 7, id, value);
    case kOccupationPropIncome: return SetItemProperty(m_items, 9, value);
    case kOccupationPropComment: return SetItemProperty(m_items, 8, value);
    case kPropName: return SetItemProperty(m_items, 0, value);
    case kPropFixUp:
      if (!IsItemEmpty(m_legacy, 0)) {
        // The unknown sector is put before the existing comment: "Fishing" with the comment
        // "Seasonal" gives "Industry Sector: Fishing", a line break and "Seasonal".
        std::u16string comment = u"Industry Sector: " + ItemWideText(m_legacy, 0);
        const std::u16string old = ItemText(8);
        if (!old.empty()) comment += u"\r\n" + old;
        SetItemWide(m_items, 8, comment.c_str());
        // Emptied once the text has moved; otherwise another fix-up would put the same line before
        // the comment again.
        m_legacy.Free();
      }
      return CItemRecord::SetProperty(id, value, flags);
    default: return CItemRecord::SetProperty(id, value, flags);
  }
}

void COccupation::Serialize(CObjectArchive& archive) {
  CItemRecord::Serialize(archive);
  if (archive.IsDataPass()) archive.TransferUInt32(m_flags);
  ArchiveTransferItems(archive, m_items);
  // Archived along with the items, so a sector text that has not yet been moved into the comment
  // is not lost.
  ArchiveTransferItems(archive, m_legacy);
  ArchiveTransferReferenceLists(archive, m_refs);
  ArchiveTransferRefArray(archive, m_further);
}

// ---------------------------------------------------------------------------
// Places: item = property id - 41 for 41-61.

namespace {
constexpr int32_t kPlaceItemBase = 41;
// Maps a property id to its item: 41 gives 0, 44 gives 3 and 61 gives 20. Postal code and addr are
// second ids for the items of zip and street. The answer -1 tells the callers to go on to their
// switch, so it must not be used as an index.
int32_t PlaceItemOf(int32_t id) {
  if (id >= 41 && id <= 61) return id - kPlaceItemBase;
  if (id == kPlacePropPostalCode) return kPlacePropZip - kPlaceItemBase;
  if (id == kPlacePropAddr) return kPlacePropStreet - kPlaceItemBase;
  return -1;
}
}  // namespace

std::u16string CPlace::GetAddressPart(int32_t item) const {
  const CPlace* place = this;
  // Looks for the part in the place itself and then in its parents, and the nearest one that has
  // it wins; a house without a country thus shows that of its town. The level limit ends the walk
  // even if the parents form a circle.
  for (int level = 0; place && level < kHierarchyMaxLevels; ++level) {
    if (!IsItemEmpty(place->m_items, item)) return ItemWideText(place->m_items, item);
    CHierarchicalRecord* parent = place->GetParentRecord();
    // The walk stops at a missing parent, at one that is the place itself and at one that is not a
    // place; the type test is what makes the cast valid.
    place = parent && parent != place && parent->GetTypeCode() == kTypePlace ? static_cast<const CPlace*>(parent) : nullptr;
  }
  return std::u16string();
}

std::u16string CPlace::GetAddress() {
  // Item indexes in the order in which the address is shown, not the order in which they are
  // stored. Each part is looked up separately, so one address can mix the place's own parts with
  // inherited ones.
  const int32_t order[] = {3, 4, 7, 5, 8, 6};
  std::u16string parts[6];
  int nonEmpty = 0;
  for (int i = 0; i < 6; ++i) {
    parts[i] = GetAddressPart(order[i]);
    if (!parts[i].empty()) ++nonEmpty;
  }
  if (nonEmpty > 1) return JoinNonEmpty({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]});
  // One part alone says too little without its label.
  std::u16string out;
  // This walk goes by property id instead of item, because AppendLabelledValue takes the id along
  // with the value. With no part at all the result stays empty.
  for (int32_t id : {kPlacePropStreet, kPlacePropCity, kPlacePropCounty, kPlacePropState, kPlacePropZip,
                     kPlacePropCountry}) {
    const std::u16string part = GetAddressPart(PlaceItemOf(id));
    if (part.empty()) continue;
    TextBuffer labelled;
    TextBuffer packed;
    SetPackedFromWide(packed, part.c_str());
    AppendLabelledValue(labelled, id, GetPacked(packed));
    std::u16string text;
    AppendPackedToWide(text, GetPacked(labelled));
    out = JoinNonEmpty({out, text});
  }
  return out;
}

std::u16string CPlace::GetSummary() {
  const std::u16string name = ItemWideText(m_items, 1);
  const std::u16string address = GetAddress();
  // Avoids empty brackets after the name. With both, the address follows in brackets, as in "Mill
  // (Bonn)".
  if (address.empty()) return name;
  return name + u" (" + address + u")";
}

std::u16string CPlace::GetNarrativeName() {
  const std::u16string name = ItemWideText(m_items, 1);
  // Prefix 1 leaves the name bare, and an empty name gets no prefix, which would otherwise stand
  // alone.
  if (name.empty() || GetPrefix() == 1) return name;
  // The prefix's words, not its number: an unbound value knows no table.
  PropertyValue prefix;
  // A prefix that was never set is 0 and is replaced by 2 for the text only; the stored field
  // remains 0.
  prefix.SetEnumWithTable(GetPrefix() == 0 ? 2 : GetPrefix(), Enums::PlacePrefix);
  const std::u16string word = prefix.ToText().ToWide();
  return JoinNonEmpty({word, name}, u" ");
}

void CPlace::FixNameAfterLoad() {
  // Only a missing name is filled in, so a given name is never replaced and a second call has no
  // effect.
  if (!IsItemEmpty(m_items, 1)) return;
  const std::u16string street = ItemWideText(m_items, 3);
  CHierarchicalRecord* parent = GetParentRecord();
  std::u16string name;
  if (!street.empty()) {
    const std::u16string parentName = parent ? NameOf(parent) : std::u16string();
    // The street must be the place's own, not an inherited one. With the parent "Bonn" and the
    // street "Main Street 5" the name becomes "Bonn @ Main Street 5"; without a named parent it is
    // "Address: Main Street 5".
    name = parentName.empty() ? u"Address: " + street : parentName + u" @ " + street;
  } else {
    // A place within another (a citation of it, with its own source) is
    // known by the enclosing place's name, which an empty name inherits;
    // a place of its own shows its ID. Without either there is nothing to
    // show, and braces around nothing would read as a name.
    if (parent) return;
    std::u16string id;
    AppendPackedToWide(id, GetId());
    if (id.empty()) return;
    name = u"{" + id + u"}";
  }
  SetItemWide(m_items, 1, name.c_str());
}

uint32_t CPlace::GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  // Item properties are settled before the switch, so a case for an id from 41 to 61 would never
  // be reached there.
  const int32_t item = PlaceItemOf(id);
  if (item >= 0) return GetItemProperty(m_items, item, value);
  switch (id) {
    // Category and prefix share m_word: the category takes bits 0 to 7 and the prefix bits 12 to
    // 15. SetProperty uses the same masks and shifts, and the two sides have to change together.
    case kPlacePropCategory: GetBitsAsEnum(m_word, 0xFF, 0, value); return kPropOk;
    case kPlacePropPrefix: GetBitsAsEnum(m_word, 0xF, 12, value); return kPropOk;
    case kPlacePropNameNarrative: SetHeldWideText(value, GetNarrativeName()); return kPropOk;
    case kPlacePropAddress: SetHeldWideText(value, GetAddress()); return kPropOk;
    case kPropName: return GetItemProperty(m_items, 1, value);
    case kPropRecordText: {
      PropertyValue category;
      GetBitsAsEnum(m_word, 0xFF, 0, category);
      // Ties the bare number to its property; without a binding the value would have no table from
      // which to take the category's words.
      category.SetBinding(this, kPlacePropCategory);
      SetHeldWideText(value, JoinNonEmpty({GetAddress(), category.IsEmpty() ? u"" : category.ToText().ToWide(),
                                           ItemWideText(m_items, 10), ItemWideText(m_items, 11)}));
      return kPropOk;
    }
    case kPropRecordDataLevel:
      value.SetIntegerOrEmpty(CountNonEmptyItems(m_items) + CountNonEmptyItems(m_items2) + (GetCategory() ? 1 : 0));
      return kPropOk;
    default: return CHierarchicalRecord::GetOwnProperty(id, value, flags);
  }
}

uint32_t CPlace::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  const int32_t item = PlaceItemOf(id);
  if (item >= 0) return SetItemProperty(m_items, item, value);
  switch (id) {
    case kPropName: return SetItemProperty(m_items, 1, value);
    case kPlacePropCategory: return SetBitsFromEnum(*this, m_word, 0xFF, 0, id, value);
    case kPlacePropPrefix: return SetBitsFromEnum(*this, m_word, 0xF, 12, id, value);
    // Name, address and children shown under these ids are derived or kept elsewhere, so a write
    // is accepted and dropped.
    case kPlacePropNameNarrative:
    case kPlacePropAddress:
    case kPlacePropChildren: return kPropOk;
    case kPropFixUp:
      // Runs before the base class handles the same request, so the name is already filled in by
      // then.
      FixNameAfterLoad();
      return CHierarchicalRecord::SetProperty(id, value, flags);
    default: return CHierarchicalRecord::SetProperty(id, value, flags);
  }
}

void CPlace::Serialize(CObjectArchive& archive) {
  CHierarchicalRecord::Serialize(archive);
  // A parent read back that names the place itself is dropped.
  if (GetParentRecord() == this) SetParentRecord(nullptr);
  if (archive.IsDataPass()) archive.TransferUInt32(m_word);
  ArchiveTransferItems(archive, m_items);
  ArchiveTransferItems(archive, m_items2);
  ArchiveTransferReferenceLists(archive, m_refs);
  ArchiveTransferRefArray(archive, m_children);
}

// ---------------------------------------------------------------------------
// Privacy profiles

uint32_t CPrivacyProfile::OptionBitOf(int32_t id) {
  // Each option has its own bit, and the bits do not follow the order of the ids: 60 is 0x800000
  // while 61 is 0x400. The word is archived as it is, so giving an option another bit would change
  // the meaning of stored profiles. An id that is not an option gives 0.
  switch (id) {
    case 35: return 0x2;
    case 40: return 0x10;
    case 41: return 0x20;
    case 42: return 0x1;
    case 43: return 0x80;
    case 51: return 0x1000;
    case 52: return 0x2000;
    case 53: return 0x4000;
    case 54: return 0x10000;
    case 55: return 0x20000;
    case 56: return 0x40000;
    case 57: return 0x80000;
    case 58: return 0x100000;
    case 59: return 0x400000;
    case 60: return 0x800000;
    case 61: return 0x400;
    case 62: return 0x800;
    case 65: return 0x8000000;
    case 66: return 0x10000000;
    case 67: return 0x20000000;
    case 68: return 0x40000000;
    case 69: return 0x80000000u;
    case 70: return 0x1000000;
    case 71: return 0x2000000;
    case 72: return 0x4000000;
    default: return 0;
  }
}

uint32_t CPrivacyProfile::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  // Options are looked up first, and any nonzero bit ends the call here; the switch sees only ids
  // that OptionBitOf does not know.
  if (const uint32_t bit = OptionBitOf(id)) {
    value.SetBool((m_options & bit) != 0);
    return kPropOk;
  }
  switch (id) {
    case kPropName:
    case kPrivacyPropName: return GetItemProperty(m_items, 0, value);
    case kPropRecordText:
    case kPrivacyPropDescription: return GetItemProperty(m_items, 1, value);
    // The level is read as text but written as a number from 0 to 255.
    case kPrivacyPropLevel: value.SetPooledText(std::string_view(std::to_string(GetLevel()))); return kPropOk;
    default: return CItemRecord::GetProperty(id, value, flags);
  }
}

uint32_t CPrivacyProfile::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (const uint32_t bit = OptionBitOf(id)) {
    // Changes this option's bit and reports success whatever the value held.
    value.SetBitFromTruth(m_options, bit);
    return kPropOk;
  }
  switch (id) {
    case kPropName:
    case kPrivacyPropName: return SetItemProperty(m_items, 0, value);
    case kPrivacyPropDescription: return SetItemProperty(m_items, 1, value);
    case kPrivacyPropLevel: {
      // The level as its number (the tag groups' level names are not known
      // here).
      int32_t level = 0;
      const uint32_t r = value.ToInteger(level);
      if (r == kPropNoValue) return kPropOk;
      // The level has the low eight bits of the flags word to itself. A 256 would spill into bit
      // 8, so it is refused before the word is changed.
      if (r != kPropOk || level < 0 || level > 255) return kPropWrongType;
      m_flags = (m_flags & ~0xFFu) | static_cast<uint32_t>(level);
      return kPropOk;
    }
    default: return CItemRecord::SetProperty(id, value, flags);
  }
}

void CPrivacyProfile::Serialize(CObjectArchive& archive) {
  CItemRecord::Serialize(archive);
  if (archive.IsDataPass()) {
    archive.TransferUInt32(m_flags);
    archive.TransferUInt32(m_options);
  }
  ArchiveTransferReferenceLists(archive, m_refs);
  ArchiveTransferRefArray(archive, m_further);
  ArchiveTransferTextInDataPass(archive, m_block);
  // The items are transferred one by one, not as a whole list, and come after the block. A further
  // item would need its own line here to be kept in the archive.
  ArchiveTransferItem(archive, m_items, 0);
  ArchiveTransferItem(archive, m_items, 1);
}
