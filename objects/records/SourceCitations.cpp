/*
 * Keeps a source citation as numbered items in three packed text lists plus an array of reference
 * lists, and maps property ids onto them with small lookup functions. Reading and writing go the
 * same way: reference slot first, then text item, then special ids, then the base record.
 * SetProperty stands in front of SetOwnProperty to refuse parent loops and to compare a new value
 * with the one the parent gives. The free functions at the end link citations to objects and
 * create a new citation as one undoable step.
 */
#include "objects/records/SourceCitations.h"

#include <atomic>

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/records/RecordFields.h"

namespace {

// Null until an opener is installed, and shared by all citations. It is atomic so that it can be
// exchanged while another thread reads it.
std::atomic<SourceUrlOpener> g_urlOpener{nullptr};

// Where each text field lives: list A, B or K and the item number.
enum class List { kNone, kA, kB, kK };
struct Field {
  List list;
  int32_t item;
};

// Several ids can lead to one item, so writing through one id changes what the other reads:
// kPropName and kSourcePropTitle are both item 1 of list A. The lists are archived item by item,
// so giving a field another number would make stored citations read back into the wrong fields.
Field FieldOf(int32_t id) {
  switch (id) {
    case kPropName:
    case kSourcePropTitle: return {List::kA, 1};
    case kSourcePropSubtitle: return {List::kA, 2};
    case kSourcePropDescription:
    case kSourcePropAbbreviation: return {List::kA, 4};
    case kSourcePropMediaType: return {List::kA, 5};
    case kSourcePropOriginator:
    case kSourcePropAuthor: return {List::kA, 3};
    case kSourcePropEditor: return {List::kA, 7};
    case kSourcePropConfidenceLevel:
    case kSourcePropQuality: return {List::kA, 6};
    case kSourcePropEdition: return {List::kB, 2};
    case kSourcePropSeriesName: return {List::kB, 3};
    case kSourcePropSeriesIssue: return {List::kB, 4};
    case kSourcePropPublicationDate: return {List::kB, 0};
    case kSourcePropPublisher:
    case kSourcePropPublication: return {List::kB, 1};
    case kSourcePropIsbn: return {List::kB, 5};
    case kSourcePropReferenceNumber: return {List::kB, 6};
    case kSourcePropUrl: return {List::kK, 5};
    case kSourcePropQuotedText:
    case kSourcePropTextAlias: return {List::kK, 3};
    case kSourcePropWhereInSource:
    case kSourcePropPage: return {List::kK, 4};
    case kSourcePropText: return {List::kK, 1};
    case kSourcePropComment: return {List::kK, 0};
    default: return {List::kNone, -1};
  }
}

// The enumerated fields and the property whose enumeration they use.
int32_t EnumPropertyOf(int32_t id) {
  // Quality shares the enumeration of the confidence level as it shares its item. The answer 0
  // stands for a plain field, which callers rely on when they test the result as a condition.
  switch (id) {
    case kSourcePropMediaType: return kSourcePropMediaType;
    case kSourcePropConfidenceLevel:
    case kSourcePropQuality: return kSourcePropConfidenceLevel;
    default: return 0;
  }
}

// The answer for no slot is -1 and not 0, because callers accept a slot from 0 upwards.
int32_t RefSlotOf(int32_t id) {
  switch (id) {
    case kSourcePropPublicationPlace: return CSourceCitation::kRefPublicationPlaces;
    case kSourcePropRepository:
    case kSourcePropRepositoryAlias: return CSourceCitation::kRefRepositories;
    default: return -1;
  }
}

std::u16string TextOf(CDocObject& object, int32_t id) { return object.GetPropertyText(id).ToWide(); }

}  // namespace

// Hands back the opener that was set before, so a caller can put it back later.
SourceUrlOpener SetSourceUrlOpener(SourceUrlOpener opener) { return g_urlOpener.exchange(opener); }

// The type code is checked before the cast because the base class can hold a parent of another
// record type. Such a parent counts as none here.
CSourceCitation* CSourceCitation::GetParentSource() const {
  CHierarchicalRecord* parent = GetParentRecord();
  return parent && parent->GetTypeCode() == kTypeSourceCitation ? static_cast<CSourceCitation*>(parent) : nullptr;
}

// The walk begins at this citation, so a citation counts as its own ancestor. SetProperty depends
// on that to refuse a citation as its own parent.
bool CSourceCitation::HasAncestor(const CSourceCitation* source) const {
  if (!source) return false;
  const CSourceCitation* at = this;
  // A chain longer than the inheritance walk is not followed further; a
  // cycle made elsewhere ends the walk too.
  for (int level = 0; at && level <= kHierarchyMaxLevels; ++level) {
    if (at == source) return true;
    at = at->GetParentSource();
  }
  return false;
}

// A parent counts as one piece of data, so a citation with just a parent and a title gives 2, and
// one with just a parent is not reported as empty by kPropIsEmptyRecord.
int32_t CSourceCitation::CountData() const {
  int32_t n = GetParentRecord() ? 1 : 0;
  if (HasRefs(m_refs, kRefPublicationPlaces)) ++n;
  return n + CountNonEmptyItems(m_a) + CountNonEmptyItems(m_b) + CountNonEmptyItems(m_k);
}

uint32_t CSourceCitation::GetOwnProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  const int32_t slot = RefSlotOf(id);
  if (slot >= 0) {
    GetRefSlotProperty(m_refs, slot, this, id, value);
    return kPropOk;
  }
  const Field field = FieldOf(id);
  if (field.list != List::kNone) {
    // List K is what remains after A and B, so kNone must be ruled out before this choice.
    TextBuffer& list = field.list == List::kA ? m_a : field.list == List::kB ? m_b : m_k;
    if (const int32_t enumId = EnumPropertyOf(id)) {
      // The enumeration's id is passed instead of the id asked for, so quality is shown with the
      // names of the confidence level.
      GetEnumItemProperty(list, field.item, this, enumId, value);
      return kPropOk;
    }
    if (id == kSourcePropPublicationDate) {
      GetDateItemProperty(list, field.item, value, false);
      return kPropOk;
    }
    return GetItemProperty(list, field.item, value);
  }
  switch (id) {
    case kPropRecordText: {
      // The fields in pairs, each pair only when it says something.
      std::u16string text;
      const int32_t pairs[][2] = {{kSourcePropSubtitle, kSourcePropDescription},
                                  {kSourcePropOriginator, kSourcePropEditor},
                                  {kSourcePropEdition, kSourcePropSeriesName},
                                  {kSourcePropSeriesIssue, kSourcePropIsbn},
                                  {kSourcePropReferenceNumber, kSourcePropPublisher},
                                  {kSourcePropText, kSourcePropComment}};
      // The text so far goes back in as the first part, and empty parts are skipped. A subtitle
      // "A", no description and an originator "B" therefore give "A, B" without a stray separator.
      for (const auto& pair : pairs) text = JoinNonEmpty({text, TextOf(*this, pair[0]), TextOf(*this, pair[1])});
      SetHeldWideText(value, text);
      return kPropOk;
    }
    case kPropRecordDataLevel: value.SetIntegerOrEmpty(CountData()); return kPropOk;
    case kPropIsEmptyRecord: value.SetBool(CountData() == 0); return kPropOk;
    default: return CHierarchicalRecord::GetOwnProperty(id, value, flags);
  }
}

uint32_t CSourceCitation::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (id == kPropParent) {
    IRuntimeObject* parent = nullptr;
    // A value that does not convert, or converts to null, passes over the loop check and is left
    // to the base class to judge.
    const uint32_t r = value.ToObject(parent, kTypeSourceCitation);
    if (r == kPropOk && parent && parent->GetTypeCode() == kTypeSourceCitation &&
        static_cast<CSourceCitation*>(parent)->HasAncestor(this)) {
      // The citation would become its own ancestor: every inherited value
      // would chase itself round the loop.
      return kPropWrongType;
    }
    return CHierarchicalRecord::SetProperty(id, value, flags);
  }
  // The title is completed first, and the base class still gets its own turn at the fix-up.
  if (id == kPropFixUp) {
    FixTitleAfterLoad();
    return CHierarchicalRecord::SetProperty(id, value, flags);
  }
  CSourceCitation* parent = GetParentSource();
  // Only the citation's own fields are read through the parent; a value of
  // the record base (pictures, sources, references) emptied here would be
  // lost, not inherited.
  const bool inherits = id == kPropName || id > kSourcePropChildren;
  // With kSourceSetAsGiven the value is stored even when it equals the parent's.
  if (!parent || !inherits || (flags & kSourceSetAsGiven)) return SetOwnProperty(id, value, flags);
  // A value the parent already gives is not stored: the citation goes on
  // following its parent.
  PropertyValue inherited;
  parent->GetProperty(id, inherited, 0);
  PropertyValue mine(value);
  // The result may refer to either local, so both must live until SetOwnProperty returns. Where
  // the merge comes out empty, the item setters clear the item, and that is what lets the parent's
  // value show through.
  const PropertyValue& stored = inherited.MergeEqual(mine);
  return SetOwnProperty(id, stored, flags);
}

uint32_t CSourceCitation::SetOwnProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  const int32_t slot = RefSlotOf(id);
  // One type code serves both slots, so repositories are held as places too.
  if (slot >= 0) return SetRefSlotProperty(m_refs, slot, value, kTypePlace);
  const Field field = FieldOf(id);
  if (field.list != List::kNone) {
    TextBuffer& list = field.list == List::kA ? m_a : field.list == List::kB ? m_b : m_k;
    if (const int32_t enumId = EnumPropertyOf(id)) return SetEnumItemProperty(*this, list, field.item, enumId, value);
    if (id == kSourcePropPublicationDate) return SetDateItemProperty(list, field.item, value, false);
    return SetItemProperty(list, field.item, value);
  }
  if (id == kSourcePropChildren) return kPropOk;  // read only
  // This must name the base class: the citation's own SetProperty would come straight back here
  // without end.
  return CHierarchicalRecord::SetProperty(id, value, flags);
}

std::u16string CSourceCitation::GetUrl() { return TextOf(*this, kSourcePropUrl); }

bool CSourceCitation::OpenUrl() {
  const std::u16string url = GetUrl();
  // Loaded once, so the test and the call see the same function even if it is exchanged in
  // between.
  SourceUrlOpener opener = g_urlOpener.load();
  return opener && !url.empty() && opener(url);
}

void CSourceCitation::FixTitleAfterLoad() {
  // A title that is present is left alone, which also makes a second fix-up harmless: the title
  // built by the first one stops it here.
  if (!IsItemEmpty(m_a, 1)) return;
  // In UTF-8: an imported tree completes tens of thousands of citations.
  CSourceCitation* parent = GetParentSource();
  // Read from this citation's own item and not as a property, unlike the description below.
  const std::string where = PropertyText::FromPacked(GetItem(m_k, 4)).ToUtf8();
  // The description as read: this citation's own, else the parent chain's.
  const std::string description = GetPropertyText(kSourcePropDescription).ToUtf8();
  std::string title;
  if (!where.empty()) {
    // With "p. 12" as the place, a parent titled "Parish Register" gives "Parish Register @ p.
    // 12". Without a parent title a description "Census" gives "{Census} @ p. 12", and with
    // neither the title is "Citation: p. 12".
    const std::string parentTitle = parent ? parent->GetPropertyText(kSourcePropTitle).ToUtf8() : std::string();
    if (!parentTitle.empty()) title = parentTitle + " @ " + where;
    else if (!description.empty()) title = "{" + description + "} @ " + where;
    else title = "Citation: " + where;
  } else if (!description.empty()) {
    title = "{" + description + "}";
  } else {
    return;
  }
  // Written straight into the item, past the comparison with the parent that SetProperty would
  // make.
  SetItemUtf8(m_a, 1, title.c_str());
}

void CSourceCitation::Serialize(CObjectArchive& archive) {
  // The hierarchical base would put the parent before the word; this
  // layout has the word first.
  CDataRecord::Serialize(archive);
  if (archive.IsDataPass()) archive.TransferUInt32(m_word);
  // The local serves both directions: writing sends the current parent out, reading replaces it.
  // The order of the transfers from here on is the stored layout and must not change.
  CSourceCitation* parent = GetParentSource();
  archive.TransferObjectRef(parent);
  // A parent read back that names the citation itself is dropped.
  SetParentRecord(parent);
  ArchiveTransferReferenceLists(archive, m_refs);
  ArchiveTransferRefArray(archive, m_children);
  ArchiveTransferItems(archive, m_a);
  ArchiveTransferItems(archive, m_b);
  ArchiveTransferItems(archive, m_k);
}

// ---------------------------------------------------------------------------
// Attaching citations

int32_t AddSourcesToObjectsOfType(const PtrArray& objects, int32_t typeCode, const PtrArray& sources) {
  // Counts the objects that gained a citation, not the links made: two new citations for three
  // objects give 3, not 6. A type code of 0 accepts objects of whatever type.
  int32_t count = 0;
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || (typeCode != 0 && object->GetTypeCode() != typeCode)) continue;
    auto* zarq = static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject));
    if (!zarq) continue;
    PtrArray& list = zarq->GetOrCreateReferenceList(kRefSlotSources);
    bool gained = false;
    for (void* source : sources) {
      auto* s = static_cast<IRuntimeObject*>(source);
      // An object never cites itself. The list is searched again for each source, so one that
      // occurs twice in the sources is still added once.
      if (s && s->GetTypeCode() == kTypeSourceCitation && s != object && list.Find(s) < 0) {
        list.Add(s);
        gained = true;
      }
    }
    if (gained) ++count;
  }
  return count;
}

CSourceCitation* NewSourceCitation(CGlobal& document, IDocumentView* view, int32_t typeCode, const PtrArray& objects) {
  // A read-only flag on either the view or the document is enough to refuse. Without a view the
  // document's flags stand in.
  const uint32_t viewFlags = view ? view->GetViewFlags() : document.GetViewFlags();
  if ((viewFlags | document.GetViewFlags()) & kViewReadOnly) return nullptr;
  auto* citation = new CSourceCitation;
  citation->SetOwnerDocument(&document);
  int32_t changed = 0;
  if (citation->ShowProperties(CZarqObject::kSheetForNewObject, nullptr, &changed) != kSheetOk) {
    // The citation is not yet in the document or its history, so deleting it leaves nothing to
    // undo.
    delete citation;
    return nullptr;
  }
  IUndoView* undoView = view ? view->GetUndoView() : nullptr;
  UndoHistory& history = document.History();
  // Insertion and attachment share one transaction, so a single undo takes back both.
  history.BeginTransaction(u"New Source", kCommandNewSource);
  PtrArray one;
  one.Add(citation);
  document.RecordInsertedObjects(one, undoView);
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    // The objects are noted before their source lists change. The type test repeats the one in
    // AddSourcesToObjectsOfType, and the two must stay in step or a changed object would miss its
    // note.
    if (object && (typeCode == 0 || object->GetTypeCode() == typeCode)) history.NoteChange(object);
  }
  AddSourcesToObjectsOfType(objects, typeCode, one);
  history.EndTransaction(undoView);
  return citation;
}
