#include "document/Global.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/base/ObjectArrays.h"
#include "document/base/ObjectFactory.h"
#include "document/base/ObjectLists.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "document/files/ObjectKeyTable.h"
#include "document/pages/GridGeometry.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/Guid.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "objects/lines/ObjectColors.h"
#include "objects/pictures/PictureCache.h"

namespace {

// An ID as IDs compare: without case, in ASCII.
std::string IdKeyNoCase(const char* packedId) {
  std::string key = PackedTextToNarrow(packedId);
  for (char& c : key) c = static_cast<char>(ToLowerAsciiChar(static_cast<uint8_t>(c)));
  return key;
}

KinshipFunc g_kinship = nullptr;
DocumentXmlWriter g_xmlWriter = nullptr;
PageImageExporter g_imageExporter = nullptr;
ImportDialogRunner g_importDialog = nullptr;

IRuntimeObject* Obj(void* item) { return static_cast<IRuntimeObject*>(item); }

CDrawObject* AsDrawn(void* item) {
  if (!item) return nullptr;
  return static_cast<CDrawObject*>(Obj(item)->QueryKind(kKindDrawObject));
}

CDocObject* AsDoc(void* item) {
  if (!item) return nullptr;
  return static_cast<CDocObject*>(Obj(item)->QueryKind(kKindDocObject));
}

IDrawingDocument* ResolveDrawingDocument(CGlobal* owner) { return owner; }

// The scratch words of a deletion: 1 the object stays, 0 it goes.
constexpr uintptr_t kStays = 1;

}  // namespace

KinshipFunc SetKinshipFunc(KinshipFunc func) { return std::exchange(g_kinship, func); }
DocumentXmlWriter SetDocumentXmlWriter(DocumentXmlWriter writer) { return std::exchange(g_xmlWriter, writer); }
namespace {
DocumentXmlStreamWriter g_xmlStreamWriter = nullptr;
}  // namespace
DocumentXmlStreamWriter SetDocumentXmlStreamWriter(DocumentXmlStreamWriter writer) {
  return std::exchange(g_xmlStreamWriter, writer);
}
PageImageExporter SetPageImageExporter(PageImageExporter exporter) {
  return std::exchange(g_imageExporter, exporter);
}
ImportDialogRunner SetImportDialogRunner(ImportDialogRunner runner) { return std::exchange(g_importDialog, runner); }

void InstallGlobalServices() { SetDrawingDocumentResolver(&ResolveDrawingDocument); }

ScopedActiveGlobal::ScopedActiveGlobal(CGlobal* global) : m_previous(SetActiveDocumentLookup(global)) {}
ScopedActiveGlobal::~ScopedActiveGlobal() { SetActiveDocumentLookup(m_previous); }

// ---------------------------------------------------------------------------
// Construction

CGlobal::CGlobal()
    : m_colors(std::make_unique<CObjectColors>()),
      m_collections(CCollectionSet::MakeDocumentSet()),
      m_pictureCache(std::make_unique<CPictureCache>()) {
  m_owner = this;
  // Individuals without colours of their own are drawn in these.
  m_colors->SetDefaults();
  m_pages.SetStore(this);
  // A document always has a page to draw on.
  AddPage(0, u"");
  m_history.SetOwner(this);
}

CGlobal::~CGlobal() {
  // The history frees what its steps own (deleted objects, undone inserts)
  // before the lists go; everything goes, so nobody needs to let go of
  // what is freed.
  ReleaseHeldObjects();
  m_closing = true;
  m_history.Clear();
  if (!(m_flags & kGlobalListsNotOwned)) {
    // The back references name referrers that may be deleted first (a
    // pedigree link before its individual); an object that reads them as it
    // goes (an individual handing its data to another appearance) may only
    // find referrers of its own kind, which it deletes in step with. A
    // referrer the history has just freed, or a page of a merged document,
    // is no longer in the lists: only those still there are ever read.
    std::unordered_set<const void*> living;
    for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) living.insert(list->begin(), list->end());
    for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
      for (void* item : *list) {
        IRuntimeObject* object = Obj(item);
        PtrArray& refs = object->BackReferences();
        PtrArray same;
        for (void* r : refs)
          if (living.count(r) && Obj(r)->GetTypeCode() == object->GetTypeCode()) same.Add(r);
        refs.Swap(same);
      }
    }
    DeleteAll(m_drawn);
    DeleteAll(m_other);
    DeleteAll(m_remaining);
  }
}

// ---------------------------------------------------------------------------
// Lists

void CGlobal::AddToLists(IRuntimeObject* object) {
  if (!object) return;
  if (CDocObject* doc = AsDoc(object)) doc->SetOwnerDocument(this);
  if (object->QueryKind(kKindDrawObject)) m_drawn.Add(object);
  else if (object->QueryKind(kKindZarqObject)) m_other.Add(object);
  else m_remaining.Add(object);
  m_referencesStale = true;
  m_cachedCount = -1;
}

void CGlobal::RemoveFromLists(IRuntimeObject* object) {
  if (!object) return;
  if (m_drawn.Remove(object) < 0 && m_other.Remove(object) < 0) m_remaining.Remove(object);
  m_history.Forget(object);
  m_referencesStale = true;
  m_cachedCount = -1;
}

void CGlobal::GatherAll(PtrArray& out) {
  out.Add(m_collections.get());
  out.Append(m_drawn);
  out.Append(m_other);
  out.Append(m_remaining);
  // The colour record is an archive object without a snapshot of its own:
  // its changes travel with the objects that refer to it.
  out.Add(&m_settings);
  // The page list is left out: its edits record its two lists themselves
  // (list swaps), and an image of it as well would undo them twice.
}

void CGlobal::AddList(const PtrArray& objects) {
  PtrArray drawn;
  for (void* item : objects) {
    if (!item) continue;
    if (CDocObject* doc = AsDoc(item)) doc->SetOwnerDocument(this);
    if (AsDrawn(item)) drawn.Add(item);
    else if (Obj(item)->QueryKind(kKindZarqObject)) m_other.Add(item);
    else m_remaining.Add(item);
  }
  if (!drawn.IsEmpty()) MergeByZOrder(m_drawn, drawn);
  m_referencesStale = true;
  m_cachedCount = -1;
  ++m_changeCounter;
}

void CGlobal::RemoveList(const PtrArray& objects) {
  std::unordered_set<const void*> gone(objects.begin(), objects.end());
  for (PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    PtrArray kept;
    for (void* item : *list) {
      if (!gone.count(item)) kept.Add(item);
    }
    if (kept.GetCount() != list->GetCount()) list->Swap(kept);
  }
  m_referencesStale = true;
  m_cachedCount = -1;
  ++m_changeCounter;
}

void CGlobal::AttachDocument(IDocumentHost* host, const char* utf8BaseFolder) {
  m_host = host;
  m_baseFolder = utf8BaseFolder ? utf8BaseFolder : "";
  m_pictureCache->SetBasePath(Utf8ToU16(m_baseFolder).c_str());
  m_history.SetOwner(this);
}

void CGlobal::AfterChange() {
  m_modified = m_history.IsModifiedSinceSave();
  if (m_host) m_host->SetDocumentModified(m_modified);
  // An undo may have put references back: the back references follow.
  m_referencesStale = true;
  m_cachedCount = -1;
}

void CGlobal::ContentChanged(bool updateViews) {
  ++m_changeCounter;
  if (updateViews && m_host) m_host->UpdateAllViews(kHintRedrawAll, nullptr);
}

void CGlobal::SetModified() {
  m_modified = true;
  m_cachedCount = -1;
  ++m_changeCounter;
  if (m_host) {
    m_host->SetDocumentModified(true);
    m_host->UpdateAllViews(kHintRedrawAll, nullptr);
  }
}

CCollection* CGlobal::GetCollection(int32_t typeCode) { return m_collections->GetCollection(typeCode); }

int32_t CGlobal::GetAllObjects(PtrArray& out) {
  out.Append(m_drawn);
  out.Append(m_other);
  return out.GetCount();
}

int32_t CGlobal::CountAll(PtrArray& out) {
  out.Append(m_drawn);
  out.Append(m_other);
  out.Append(m_remaining);
  return out.GetCount();
}

int32_t CGlobal::AssignMissingIds() {
  // One list, so that a kind's numbers continue over all three lists.
  PtrArray all;
  CountAll(all);
  return ::AssignMissingIds(all);
}

void CGlobal::GetObjectsOfType(PtrArray& out, int32_t typeCode) {
  m_kindIndex.AppendDrawnElseOther(m_drawn, m_other, typeCode, out);
}

CDrawObject* CGlobal::FindObjectById(const char* id) { return AsDrawn(FindByIdNoCase(m_drawn, id, nullptr)); }

IRuntimeObject* CGlobal::FindObjectById(const char* id, int32_t typeCode) {
  for (const PtrArray* list : {&m_drawn, &m_other}) {
    if (typeCode == 0) {
      if (IRuntimeObject* found = FindByIdNoCase(*list, id, nullptr)) return found;
      continue;
    }
    // An abstract kind (a node, any drawn object) takes every object that
    // answers it, as the loader's lookup does.
    PtrArray ofType;
    for (void* item : *list) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (object && (object->GetTypeCode() == typeCode || object->QueryKind(typeCode))) ofType.Add(object);
    }
    if (IRuntimeObject* found = FindByIdNoCase(ofType, id, nullptr)) return found;
  }
  return nullptr;
}

void CGlobal::CollectObjectsOfType(int32_t typeCode, PtrArray& out) {
  m_kindIndex.AppendBoth(m_drawn, m_other, typeCode, out);
}

IRuntimeObject* CGlobal::FindByPropertyText(int32_t typeCode, int32_t propertyId, const char* packed,
                                            const IRuntimeObject* exclude) {
  for (void* item : m_other) {
    CDocObject* doc = AsDoc(item);
    if (!doc || doc == exclude || doc->GetTypeCode() != typeCode) continue;
    if (EqualPackedTexts(doc->GetPropertyText(propertyId).GetOrEmpty(), packed)) return doc;
  }
  return nullptr;
}

CZarqMap* CGlobal::EnsurePageExists(CDrawObject& object) {
  const int32_t index = object.GetPageIndex();
  if (CZarqMap* page = m_pages.GetPageOrNull(index)) return page;
  CZarqMap* page = m_pages.CreatePageAtIndex(index);
  if (page) {
    PtrArray one;
    one.Add(page);
    AddList(one);
  }
  return page;
}

CZarqMap* CGlobal::AddPage(int32_t position, std::u16string_view name) {
  CZarqMap* page = m_pages.AddPage(position, name);
  if (page) {
    PtrArray one;
    one.Add(page);
    AddList(one);
  }
  return page;
}

void CGlobal::SortDrawList() { SortByZOrder(m_drawn); }

void CGlobal::CompactLists() {
  m_other.RemoveAllOf(nullptr);
  m_remaining.RemoveAllOf(nullptr);
}

void CGlobal::GetUnreferencedRecords(PtrArray& out) {
  UpdateReferences();
  for (void* item : m_other) {
    const int32_t type = Obj(item)->GetTypeCode();
    if (type == kTypeBookmark || type == kTypeZarqMap) continue;
    if (Obj(item)->BackReferences().IsEmpty()) out.Add(item);
  }
}

// ---------------------------------------------------------------------------
// Pages as the drawn objects see them

const char* CGlobal::GetPageName(int32_t pageIndex) {
  CZarqMap* page = m_pages.GetPageOrNull(pageIndex);
  return page ? page->GetPageName() : nullptr;
}

int32_t CGlobal::FindPageIndex(const char* packedName) {
  for (void* item : m_pages.DisplayOrder()) {
    auto* page = static_cast<CZarqMap*>(item);
    if (EqualPackedTexts(page->GetPageName(), packedName)) return m_pages.GetIndexOf(page);
  }
  return -1;
}

void CGlobal::CollectDependents(CDrawObject& object, PtrArray& out) {
  UpdateReferences();
  for (void* item : object.BackReferences()) {
    if (CDrawObject* drawn = AsDrawn(item); drawn && drawn != &object) out.AddUnique(drawn);
  }
}

// ---------------------------------------------------------------------------
// Back references

void CGlobal::InvalidateReferences() {
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) Obj(item)->BackReferences().RemoveAll();
  }
  m_colors->BackReferences().RemoveAll();
}

void CGlobal::UpdateReferences() {
  if (!m_referencesStale) return;
  InvalidateReferences();
  m_referencesStale = false;
  // One archive walks every object: the pass keeps no state of its own
  // between objects but the one it names as the referrer.
  CObjectArchive archive;
  archive.SetMode(kArchivePassBackReferences);
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) {
      archive.SetCurrentObject(Obj(item));
      Obj(item)->Serialize(archive);
    }
  }
  archive.SetCurrentObject(nullptr);
  // Each page is among the referrers of the objects that lie on it, last
  // page first.
  const PtrArray& order = m_pages.DisplayOrder();
  for (int32_t i = order.GetCount() - 1; i >= 0; --i) {
    auto* page = order.At<CZarqMap>(i);
    const int32_t index = m_pages.GetIndexOf(page);
    for (void* item : m_drawn) {
      if (AsDrawn(item)->GetPageIndex() != index) continue;
      // The page may have named the object itself in the pass.
      PtrArray& referrers = Obj(item)->BackReferences();
      if (referrers.Find(page) < 0) referrers.Add(page);
    }
  }
  // Each referrer is listed once: the archive skips a referrer already last
  // in the target's list, and the pass serializes one referrer at a time.
}

void CGlobal::ForceUpdateReferences() {
  m_referencesStale = true;
  UpdateReferences();
}

// ---------------------------------------------------------------------------
// Adding and deleting

int32_t CGlobal::CurrentPageOf(IDocumentView* view) const {
  if (view) return view->GetCurrentPage();
  return m_pages.GetIndexOf(m_pages.GetDefaultPage());
}

void CGlobal::AddObject(IRuntimeObject* object, IDocumentView* view) {
  if (!object) return;
  if (CDrawObject* drawn = AsDrawn(object)) drawn->SetPageIndex(CurrentPageOf(view));
  AddObjectUndoable(object, view ? view->GetUndoView() : nullptr);
}

void CGlobal::AddObjectUndoable(IRuntimeObject* object, IUndoView* view) {
  PtrArray one;
  one.Add(object);
  RecordInsertedObjects(one, view);
}

void CGlobal::RecordInsertedObjects(const PtrArray& objects, IUndoView* view) {
  if (objects.IsEmpty()) return;
  for (void* item : objects) {
    if (CDocObject* doc = AsDoc(item)) doc->SetOwnerDocument(this);
  }
  m_history.BeginTransaction(u"Insert", 0);
  m_history.RecordInsert(view, objects);
  m_history.EndTransaction(view);
  SetModified();
}

void CGlobal::AddObjectsToPage(const PtrArray& objects, IDocumentView* view) {
  const int32_t page = CurrentPageOf(view);
  for (void* item : objects) {
    if (CDocObject* doc = AsDoc(item)) doc->SetOwnerDocument(this);
    if (CDrawObject* drawn = AsDrawn(item)) drawn->SetPageIndex(page);
  }
  RecordInsertedObjects(objects, view ? view->GetUndoView() : nullptr);
}

void CGlobal::SetAllScratch(uintptr_t value) {
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) Obj(item)->SetScratch(value);
  }
}

void CGlobal::RunPassOverLiving(uint32_t pass, const ReferenceRedirect* redirect) {
  // The display settings' lists are drawing caches that refer to nothing
  // of the tree, so the passes leave them out.
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) {
      if (Obj(item)->GetScratch() == kStays) Obj(item)->RunPass(pass, redirect);
    }
  }
}

void CGlobal::NoteReferrers(const PtrArray& objects) {
  for (void* item : objects) {
    for (void* referrer : Obj(item)->BackReferences()) {
      if (Obj(referrer)->GetTypeCode() == kTypeZarqMap) continue;
      if (Obj(referrer)->GetScratch() == kStays) m_history.NoteChange(Obj(referrer));
    }
  }
}

void CGlobal::RemoveInvalidObjects(PtrArray& list) {
  UpdateReferences();
  m_cachedCount = -1;
  SetAllScratch(kStays);
  for (void* item : list) Obj(item)->SetScratch(0);
  // A removal can make further objects invalid (a link whose end went, a
  // link to that link): repeat until nothing more goes.
  for (bool more = true; more;) {
    more = false;
    for (const PtrArray* objects : {&m_drawn, &m_other, &m_remaining}) {
      for (void* item : *objects) {
        IRuntimeObject* object = Obj(item);
        if (object->GetScratch() != kStays || object->GetTypeCode() == kTypeZarqMap || object->IsValid()) continue;
        object->SetScratch(0);
        list.Add(object);
        more = true;
      }
    }
  }
  SetAllScratch(0);
}

void CGlobal::HandOverDeletedHolders(const PtrArray& list) {
  // A person whose data holder goes while other appearances stay keeps its
  // data: a staying appearance takes it over in the same step (the last on
  // the holder's page, else the last), so nothing that stays ever reads a
  // deleted object, and undo gives it back.
  for (void* item : list) {
    auto* holder = static_cast<CIndividual*>(Obj(item)->QueryKind(kTypeIndividual));
    if (!holder || !holder->IsHolder()) continue;
    CIndividual* heir = nullptr;
    bool samePage = false;
    for (CIndividual* other : holder->GetAppearances()) {
      if (list.Find(other) >= 0 || m_drawn.Find(other) < 0) continue;
      const bool onPage = other->GetPageIndex() == holder->GetPageIndex();
      if (onPage || !samePage) heir = other, samePage = samePage || onPage;
    }
    if (!heir) continue;
    m_history.NoteChange(holder);
    for (CIndividual* other : holder->GetAppearances()) m_history.NoteChange(other);
    heir->BecomeHolder();
  }
}

void CGlobal::DeleteWithDependents(PtrArray& list, IUndoView* view, const ReferenceRedirect* redirect) {
  UpdateReferences();
  SetAllScratch(kStays);
  for (void* item : list) Obj(item)->SetScratch(0);
  if (redirect) {
    PtrArray mapped;
    for (const auto& entry : redirect->GetMap()) mapped.Add(const_cast<IArchiveObject*>(entry.first));
    NoteReferrers(mapped);
    RunPassOverLiving(kArchivePassReplaceReferences, redirect);
  }
  RemoveInvalidObjects(list);
  HandOverDeletedHolders(list);
  // The survivors' references to what goes are dropped; what goes keeps its
  // own references, so that undo puts it back as it was.
  SetAllScratch(kStays);
  for (void* item : list) Obj(item)->SetScratch(0);
  NoteReferrers(list);
  ReferenceRedirect drop;
  for (void* item : list) drop.Map(Obj(item), nullptr);
  RunPassOverLiving(kArchivePassReplaceReferences, &drop);
  RunPassOverLiving(kArchivePassDropReferences, nullptr);
  SetAllScratch(0);
  m_history.RecordDelete(view, list);
}

void CGlobal::DeleteObjects(const PtrArray& objects, IUndoView* view) {
  PtrArray list;
  for (void* item : objects) {
    // Pages go through the page list's own deletion.
    if (item && Obj(item)->GetTypeCode() != kTypeZarqMap) list.AddUnique(item);
  }
  if (list.IsEmpty()) return;
  m_history.BeginTransaction(u"Delete", 0);
  DeleteWithDependents(list, view, nullptr);
  m_history.EndTransaction(view);
  SetModified();
}

void CGlobal::DeleteObjectsAndPages(IUndoView* view, const PtrArray& objects) {
  PtrArray list, pages;
  for (void* item : objects) {
    if (!item) continue;
    if (Obj(item)->GetTypeCode() == kTypeZarqMap) pages.AddUnique(item);
    else list.AddUnique(item);
  }
  // A document keeps at least one page.
  while (!pages.IsEmpty() && pages.GetCount() >= m_pages.GetCount()) pages.RemoveAt(pages.GetCount() - 1);
  for (void* item : pages) {
    const int32_t index = m_pages.GetIndexOf(static_cast<CZarqMap*>(item));
    for (void* drawn : m_drawn) {
      if (AsDrawn(drawn)->GetPageIndex() == index) list.AddUnique(drawn);
    }
  }
  if (list.IsEmpty() && pages.IsEmpty()) return;
  m_history.BeginTransaction(u"Delete", 0);
  if (!list.IsEmpty()) DeleteWithDependents(list, view, nullptr);
  for (void* item : pages) m_pages.RemovePageUndoable(m_history, view, static_cast<CZarqMap*>(item));
  m_history.EndTransaction(view);
  SetModified();
}

void CGlobal::ReplaceObject(IUndoView* view, IRuntimeObject* object, IRuntimeObject* replacement) {
  if (!object || object == replacement) return;
  PtrArray list;
  list.Add(object);
  m_history.BeginTransaction(u"Replace", 0);
  if (replacement) {
    ReferenceRedirect redirect;
    redirect.Map(object, replacement);
    DeleteWithDependents(list, view, &redirect);
  } else {
    DeleteWithDependents(list, view, nullptr);
  }
  m_history.EndTransaction(view);
  SetModified();
}

void CGlobal::ReleaseHeldObjects() {
  // What the history holds goes all at once: first every object, in the
  // lists or held, lets go of the held ones in one pass, so that whatever
  // order the steps free them in, none reaches another freed before it.
  PtrArray held;
  m_history.GatherHeldObjects(held);
  RemoveDuplicateObjects(held);
  if (held.IsEmpty()) return;
  ReferenceRedirect drop;
  for (void* item : held) drop.Map(Obj(item), nullptr);
  PtrArray all;
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) all.Append(*list);
  all.Append(held);
  for (void* item : all) {
    Obj(item)->RunPass(kArchivePassReplaceReferences, &drop);
    Obj(item)->RunPass(kArchivePassDropReferences, nullptr);
  }
  m_colors->BackReferences().RemoveAllOf(nullptr);
  for (void* item : held) m_colors->BackReferences().RemoveAllOf(item);
}

void CGlobal::ObjectsFreed(const PtrArray& objects) {
  if (m_closing || objects.IsEmpty()) return;
  const std::unordered_set<const void*> freed(objects.begin(), objects.end());
  // The survivors: the lists, what the history holds (a link deleted
  // earlier still names its family) and the colour record.
  PtrArray survivors;
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) survivors.Append(*list);
  m_history.GatherHeldObjects(survivors);
  RemoveDuplicateObjects(survivors);
  ReferenceRedirect drop;
  for (void* item : objects) drop.Map(Obj(item), nullptr);
  for (void* item : survivors) {
    if (freed.count(item)) continue;
    IRuntimeObject* object = Obj(item);
    object->RunPass(kArchivePassReplaceReferences, &drop);
    object->RunPass(kArchivePassDropReferences, nullptr);
    PtrArray& refs = object->BackReferences();
    PtrArray kept;
    for (void* r : refs)
      if (!freed.count(r)) kept.Add(r);
    if (kept.GetCount() != refs.GetCount()) refs.Swap(kept);
  }
  m_colors->BackReferences().RemoveAllOf(nullptr);
  for (void* item : objects) m_colors->BackReferences().RemoveAllOf(item);
  for (void* item : objects) m_history.Forget(Obj(item));
  m_referencesStale = true;
  m_cachedCount = -1;
}

void CGlobal::RemoveObjects(PtrArray& list) {
  RemoveInvalidObjects(list);
  RemoveList(list);
  ObjectsFreed(list);
  for (void* item : list) {
    m_history.Forget(Obj(item));
    delete Obj(item);
  }
  list.RemoveAll();
}

int32_t CGlobal::RemoveEmptyFamilies(IUndoView* view) {
  UpdateReferences();
  PtrArray empty;
  for (void* item : m_drawn) {
    if (Obj(item)->GetTypeCode() != kTypeFamily) continue;
    bool linked = false;
    for (void* referrer : Obj(item)->BackReferences()) linked = linked || AsDrawn(referrer) != nullptr;
    if (!linked) empty.Add(item);
  }
  if (empty.IsEmpty()) return 0;
  m_history.BeginTransaction(u"Remove empty families", 0);
  DeleteWithDependents(empty, view, nullptr);
  m_history.EndTransaction(view);
  SetModified();
  return empty.GetCount();
}

// ---------------------------------------------------------------------------
// Drawing

void CGlobal::DrawPage(CDrawContext& dc, int32_t page) {
  UpdateReferences();
  if (m_settings.HasFontChanged()) {
    m_settings.ClearFontChanged();
    RecomputeAllGeometry();
  }
  DrawObjectsOnPage(m_drawn, dc, page);
}

void CGlobal::InvalidateRect(const RECT& rect) {
  if (m_host) m_host->UpdateAllViews(kHintInvalidateRect, &rect);
}

bool CGlobal::BeginLayoutContext(CDrawContext& dc) { return m_host && m_host->BeginLayoutContext(dc); }

DrawDocument CGlobal::GetDrawDocument() {
  DrawDocument document;
  document.data = this;
  document.colors = m_colors.get();
  return document;
}

void CGlobal::RecomputeAllGeometry() {
  ++m_fontGeneration;
  ++m_changeCounter;
  InvalidateObjectsGeometry(m_drawn);
}

// ---------------------------------------------------------------------------
// Page bounds

RECT CGlobal::GetPageBounds(int32_t pageIndex, CDrawContext& dc) {
  CZarqMap* page = m_pages.GetPageOrNull(pageIndex);
  if (!page) return RECT{0, 0, 0, 0};
  if (page->GetBoundsStamp() == m_changeCounter) return page->GetBounds();
  const RECT bounds = GetPageBoundingRect(m_drawn, pageIndex, dc, nullptr);
  const RECT& old = page->GetBounds();
  const bool moved = old.left != bounds.left || old.top != bounds.top || old.right != bounds.right ||
                     old.bottom != bounds.bottom;
  page->SetBounds(bounds, m_changeCounter);
  if (moved && m_host) m_host->UpdateAllViews(kHintPageBounds, &bounds);
  return bounds;
}

void CGlobal::RecalcPageBounds(int32_t pageIndex) {
  if (CZarqMap* page = m_pages.GetPageOrNull(pageIndex)) page->SetBounds(page->GetBounds(), m_changeCounter - 1);
}

void CGlobal::ResetPageCentres() {
  for (void* item : m_pages.DisplayOrder()) {
    auto* page = static_cast<CZarqMap*>(item);
    const RECT& b = page->GetBounds();
    // Worked out in 64 bits: a file's bounds may span the whole coordinate
    // range.
    page->SetScrollPosition(POINT{static_cast<int32_t>((int64_t{b.left} + b.right) / 2),
                                  static_cast<int32_t>((int64_t{b.top} + b.bottom) / 2)});
    page->SetZoom(int64_t{b.right} - b.left < 1501 ? 100 : 50);
  }
}

// ---------------------------------------------------------------------------
// Drawing order

void CGlobal::SetLayer(IUndoView* view, CDrawObject* object, int32_t layer) {
  if (!object) return;
  m_history.BeginTransaction(u"Draw order", 0);
  m_history.RecordListChange(&m_drawn);
  m_history.NoteChange(object);
  object->SetZOrder(std::clamp(layer, kZOrderMin, kZOrderMax));
  SortDrawList();
  m_history.EndTransaction(view);
  ++m_changeCounter;
}

void CGlobal::PlaceBelow(IUndoView* view, CDrawObject* object, CDrawObject* above1, CDrawObject* above2) {
  if (!object || (!above1 && !above2)) return;
  int32_t lowest = INT32_MAX;
  for (CDrawObject* other : {above1, above2}) {
    if (other) lowest = std::min(lowest, other->GetZOrder());
  }
  if (object->GetZOrder() < lowest) return;
  SetLayer(view, object, std::max(lowest - 5, kZOrderMin));
}

bool CGlobal::ShiftLayers(const PtrArray& selection, IDocumentView* view, int32_t amount, int32_t moveFirst,
                          int32_t moveAfter) {
  if (amount == 0 && moveFirst == 0 && moveAfter == 0) return false;
  IUndoView* undoView = view ? view->GetUndoView() : nullptr;
  m_history.BeginTransaction(u"Draw order", 0);
  m_history.RecordListChange(&m_drawn);
  for (void* item : selection) {
    if (item) m_history.NoteChange(Obj(item));
  }
  if (moveFirst) MoveToEnd(selection, moveFirst < 0);
  AdjustZOrder(selection, amount);
  if (moveAfter) MoveToEnd(selection, moveAfter < 0);
  SortDrawList();
  m_history.EndTransaction(undoView);
  ++m_changeCounter;
  return true;
}

void CGlobal::MoveToEnd(const PtrArray& selection, bool front) {
  std::unordered_set<const void*> chosen(selection.begin(), selection.end());
  PtrArray rest, moved;
  for (void* item : m_drawn) (chosen.count(item) ? moved : rest).Add(item);
  if (front) {
    moved.Append(rest);
    m_drawn.Swap(moved);
  } else {
    rest.Append(moved);
    m_drawn.Swap(rest);
  }
}

namespace {

// The layer statistics of GetZOrderNeighbours.
struct Layers {
  int32_t low, high, otherLow, otherHigh, below, above;
};

bool ReadLayers(const PtrArray& drawn, const PtrArray& selection, int32_t page, Layers& out) {
  int32_t v[11];
  if (!GetZOrderNeighbours(drawn, selection, page, v)) return false;
  out = {v[4], v[5], v[7], v[8], v[9], v[10]};
  return true;
}

}  // namespace

bool CGlobal::BringForward(const PtrArray& selection, IDocumentView* view) {
  Layers z;
  if (!ReadLayers(m_drawn, selection, CurrentPageOf(view), z)) return false;
  if (z.above == 255) return z.otherHigh - z.low + 1 != 0 && ShiftLayers(selection, view, z.otherHigh - z.low + 1, 1, 0);
  return ShiftLayers(selection, view, z.above - z.high + 1, 0, 0);
}

bool CGlobal::SendBackward(const PtrArray& selection, IDocumentView* view) {
  Layers z;
  if (!ReadLayers(m_drawn, selection, CurrentPageOf(view), z)) return false;
  if (z.below == 0) return z.otherLow - z.high - 1 != 0 && ShiftLayers(selection, view, z.otherLow - z.high - 1, -1, 0);
  return ShiftLayers(selection, view, z.below - z.low - 1, 0, 0);
}

bool CGlobal::BringToFront(const PtrArray& selection, IDocumentView* view) {
  Layers z;
  if (!ReadLayers(m_drawn, selection, CurrentPageOf(view), z)) return false;
  const int32_t amount = z.otherHigh - z.low + 1;
  if (amount == 0) return false;
  return ShiftLayers(selection, view, amount, 0, z.otherHigh + (z.low - z.high) > kZOrderMax ? 1 : 0);
}

bool CGlobal::SendToBack(const PtrArray& selection, IDocumentView* view) {
  Layers z;
  if (!ReadLayers(m_drawn, selection, CurrentPageOf(view), z)) return false;
  const int32_t amount = z.otherLow - z.high - 1;
  if (amount == 0) return false;
  return ShiftLayers(selection, view, amount, 0, z.otherLow - (z.low - z.high) < kZOrderMin ? -1 : 0);
}

void CGlobal::ResetLayers(const PtrArray& selection, IDocumentView* view) {
  if (selection.IsEmpty()) return;
  IUndoView* undoView = view ? view->GetUndoView() : nullptr;
  m_history.BeginTransaction(u"Draw order", 0);
  m_history.RecordListChange(&m_drawn);
  for (void* item : selection) {
    if (item) m_history.NoteChange(Obj(item));
  }
  ResetZOrder(selection);
  SortDrawList();
  m_history.DropUnchangedListChange();
  m_history.EndTransaction(undoView);
  ++m_changeCounter;
}

// ---------------------------------------------------------------------------
// Emotional relationships and further services

void CGlobal::SetEmotionalHidden(bool hidden) {
  for (void* item : m_drawn) {
    CDrawObject* drawn = AsDrawn(item);
    if (drawn->GetTypeCode() != kTypeEmotionalRelationship) continue;
    NoteObjectChange(drawn);
    drawn->SetFlagBits(kDrawHidden, hidden);
  }
  SetOption(kOptionHideEmotional, hidden);
  ++m_changeCounter;
}

// ---------------------------------------------------------------------------
// New family-tree objects

CIndividual* CGlobal::NewIndividual() {
  auto* person = new CIndividual;
  person->SetOwnerDocument(this);
  person->SetDisplayNameFormat(m_settings.GetDisplayNameFormat());
  person->SetFullNameFormat(m_settings.GetFullNameFormat());
  person->SetDisplayLines(m_settings.GetDisplayLines());
  return person;
}

CIndividual* CGlobal::NewIndividualAt(IDocumentView* view, int32_t x, int32_t y, int32_t gender) {
  CIndividual* person = NewIndividual();
  person->SetGender(gender);
  // The symbol is centred on the position.
  const int32_t half = SymbolSizeFromCode(person->GetSizeCode()) / 2;
  person->MoveBy(x + half - person->GetX(), y + half - person->GetY());
  AddObject(person, view);
  return person;
}

CFamily* CGlobal::NewFamilyAt(IDocumentView* view, int32_t x, int32_t y) {
  auto* family = new CFamily;
  family->SetOwnerDocument(this);
  // The family line starts at its left end.
  family->MoveBy(x - family->GetLeftEnd(), y - family->GetY());
  AddObject(family, view);
  return family;
}

CIndividual* CGlobal::NewChildOf(IDocumentView* view, int32_t x, int32_t y, CFamily* family, int32_t linkType,
                                 int32_t gender, const char* utf8Name) {
  if (!family) return nullptr;
  CIndividual* child = NewIndividual();
  child->SetGender(gender);
  const int32_t half = SymbolSizeFromCode(child->GetSizeCode()) / 2;
  child->MoveBy(x + half - child->GetX(), y + half - child->GetY());
  if (utf8Name && *utf8Name) child->SetNamePart(kNameItemFirst, utf8Name);
  child->SetPageIndex(family->GetPageIndex());
  auto* link = new CPedigreeLink;
  link->SetOwnerDocument(this);
  link->SetEnds(child, family, linkType);
  link->SetPageIndex(family->GetPageIndex());
  PtrArray both;
  both.Add(child);
  both.Add(link);
  RecordInsertedObjects(both, view ? view->GetUndoView() : nullptr);
  return child;
}

CObjectColors* CGlobal::NewColorRecord() {
  m_colorRecords.push_back(std::make_unique<CObjectColors>());
  return m_colorRecords.back().get();
}

void CGlobal::AdoptColorRecord(std::unique_ptr<CObjectColors> record) {
  if (record && record.get() != m_colors.get()) m_colorRecords.push_back(std::move(record));
}

void CGlobal::CopyNameFormatsFrom(const CIndividual& individual) {
  m_settings.SetDisplayNameFormat(static_cast<uint8_t>(individual.GetDisplayNameFormat()));
  m_settings.SetFullNameFormat(static_cast<uint8_t>(individual.GetFullNameFormat()));
  m_settings.SetDisplayLines(static_cast<uint8_t>(individual.GetDisplayLines()));
}

DisplayFontRef CGlobal::FontFor(int32_t kind) {
  static constexpr uint32_t kDefaultBits[] = {DisplaySettings::kNamesUseDefaultFont,
                                              DisplaySettings::kDatesUseDefaultFont,
                                              DisplaySettings::kLabelsUseDefaultFont};
  const bool useDefault = kind >= 0 && kind < 3 && (m_settings.GetFlags() & kDefaultBits[kind]) != 0;
  if (useDefault || !m_settings.GetFont()) return AcquireDisplayFont(GetDefaultFontName());
  return m_settings.GetFont();
}

const char* CGlobal::GetDefaultTagText(IDocumentView* view) {
  // Item 5 of both text lists is the default name-display text.
  constexpr int32_t kItemDefaultTag = 5;
  if (CZarqMap* page = m_pages.GetPageOrNull(CurrentPageOf(view))) {
    if (const char* own = GetItemIfNotEmpty(page->Texts(), kItemDefaultTag)) return own;
  }
  const char* document = m_settings.GetText(kItemDefaultTag);
  return document ? document : "";
}

const DateValue& CGlobal::GetReferenceDate() const {
  const DateValue& own = m_settings.GetReferenceDate();
  return own.IsEmpty() ? DateValue::Today() : own;
}

void CGlobal::CopyViewStateFrom(const CGlobal& other) {
  if (&other == this) return;
  m_displayTag = other.m_displayTag;
  m_pendingTagName.CopyFrom(other.m_pendingTagName);
  m_displayLines = other.m_displayLines;
  m_viewFlags = other.m_viewFlags;
}

void CGlobal::SetViewState(int32_t displayTag, int32_t displayLines, uint32_t viewFlags) {
  m_displayTag = displayTag;
  m_displayLines = displayLines;
  m_viewFlags = (viewFlags & ~(kViewPageMask | kViewTagNamePending)) | (m_viewFlags & kViewPageMask) | kViewExplicit;
}

IRuntimeObject* CGlobal::TakeViewSettings() {
  return TakeByType(m_remaining, kTypeDocumentSettings);
}

void CGlobal::ClearScratchWords() {
  m_colors->SetScratch(0);
  m_pages.SetScratch(0);
  for (void* item : m_pages.DisplayOrder()) Obj(item)->SetScratch(0);
}

int32_t CGlobal::MergeDuplicates() {
  // Every object of a loaded tree passes here: the open-addressing table
  // keeps the keys in its own blocks, without a node per object.
  CObjectKeyTable first;
  ReferenceRedirect redirect;
  PtrArray duplicates;
  std::string key;
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) {
      CDocObject* doc = AsDoc(item);
      if (!doc || doc->GetTypeCode() == kTypeZarqMap || IsPackedTextEmpty(doc->GetId())) continue;
      // The kind, then the ID as UTF-8 (the same ID may be held in either
      // 8-bit form): most IDs are short ASCII, kept without a conversion.
      const int32_t type = doc->GetTypeCode();
      key.assign(reinterpret_cast<const char*>(&type), sizeof type);
      const char* id = doc->GetId();
      if (const char* utf8 = PackedUtf8View(id)) key += utf8;
      else key += PropertyText::FromPacked(id).ToUtf8();
      IRuntimeObject* earlier = first.Find(key, [](IRuntimeObject*) { return true; });
      if (!earlier) {
        first.Add(key, doc);
        continue;
      }
      redirect.Map(doc, earlier);
      duplicates.Add(doc);
    }
  }
  if (duplicates.IsEmpty()) return 0;
  SetAllScratch(kStays);
  for (void* item : duplicates) Obj(item)->SetScratch(0);
  RunPassOverLiving(kArchivePassReplaceReferences, &redirect);
  SetAllScratch(0);
  RemoveList(duplicates);
  for (void* item : duplicates) {
    m_history.Forget(Obj(item));
    delete Obj(item);
  }
  return duplicates.GetCount();
}

void CGlobal::FinishLoad() {
  ResolvePagesAll(m_drawn);
  m_collections->RefreshFromStatic();
  if (m_options & kOptionHideEmotional) SetEmotionalHidden(true);
  if (m_viewFlags & kViewTagNamePending) {
    const CCollection* individuals = m_collections->GetCollection(kTypeIndividual);
    const std::u16string name = PropertyText::FromPacked(GetPendingTagName()).ToWide();
    int32_t id = individuals ? individuals->FindPropertyId(name.c_str()) : -1;
    // The writer gives the tag as its number: a number of a property the
    // individuals have is that property.
    if (id <= 0 && individuals && !name.empty() && name.size() < 10 &&
        std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      int32_t number = 0;
      for (char16_t c : name) number = number * 10 + (c - u'0');
      if (individuals->GetDefinition(number)) id = number;
    }
    // A name nothing knows leaves the document's tag as it was.
    if (id > 0) m_displayTag = id;
    m_viewFlags &= ~kViewTagNamePending;
    SetPacked(m_pendingTagName, "");
  }
}

// ---------------------------------------------------------------------------
// The container interface

IRuntimeObject* CGlobal::CreateObject(int32_t typeCode, const char* element) {
  (void)element;
  if (typeCode == kTypeGlobal) return this;
  IArchiveObject* made = GetArchiveObjectFactory() ? GetArchiveObjectFactory()(typeCode) : CreateObjectByType(typeCode);
  if (!made) return nullptr;
  auto* object = static_cast<IRuntimeObject*>(made->QueryKind(kKindRuntime));
  if (!object) {
    delete made;
    return nullptr;
  }
  AddToLists(object);
  return object;
}

uint32_t CGlobal::SetPropertyFromText(IRuntimeObject& object, int32_t propertyId, const char* packed,
                                      uint32_t flags) {
  PropertyValue value;
  value.SetText(packed, kPvTextRaw);
  return object.SetProperty(propertyId, value, flags);
}

void CGlobal::GetObjectsOfKind(PtrArray& out, int32_t typeCode) {
  if (typeCode == kTypeGlobal) out.Add(static_cast<IRuntimeObject*>(this));
  else if (typeCode == kTypeZarqMap) out.Append(m_pages.DisplayOrder());
  else GetObjectsOfType(out, typeCode);
}

void CGlobal::GetPropertyText(IRuntimeObject& object, int32_t propertyId, uint32_t flags, TextBuffer& out) {
  PropertyValue value;
  object.GetProperty(propertyId, value, flags);
  // A save asks this of every property of every object: the text goes
  // straight into `out`, without a copy of its own on the way.
  if (const char* text = value.GetText()) {
    SetPacked(out, text);
    return;
  }
  out.Clear();
  if (value.GetKind() != kPvEmpty) value.AppendText(out, flags | kPropFlagNoCopy);
}

IRuntimeObject* CGlobal::GetSubObject(int32_t propertyId) {
  // The tags property names the tag definitions, which the collection set
  // holds.
  if (propertyId == kPropTags) return m_collections.get();
  return this;
}

// ---------------------------------------------------------------------------
// Merging another tree

void CGlobal::MergeDocument(CGlobal& source, IDocumentView* view, bool arrange) {
  if (&source == this) return;
  IUndoView* undoView = view ? view->GetUndoView() : nullptr;
  // The source's pages and page list are not taken over.
  const bool sourceHadPages = source.m_pages.GetCount() > 0;
  PtrArray pages;
  MoveOfType(pages, source.m_other, kTypeZarqMap);
  for (void* item : pages) source.m_pages.RemovePage(static_cast<CZarqMap*>(item));
  // The source's objects name their pages among their referrers: those go
  // now, so none of them travels into this document.
  for (const PtrArray* list : {&source.m_drawn, &source.m_other, &source.m_remaining}) {
    for (void* item : *list) {
      for (void* page : pages) Obj(item)->BackReferences().RemoveAllOf(page);
    }
  }
  // Nor may one of them keep a reference to what stays behind (a page, the
  // page list, the source's data object): damaged clipboard bytes can name
  // them anywhere, and a reference to an object gone is called through.
  {
    ReferenceRedirect drop;
    for (void* page : pages) drop.Map(Obj(page), nullptr);
    for (void* item : source.m_remaining)
      if (Obj(item)->GetTypeCode() == kTypeZarqMapList) drop.Map(Obj(item), nullptr);
    drop.Map(&source, nullptr);
    for (const PtrArray* list : {&source.m_drawn, &source.m_other, &source.m_remaining}) {
      for (void* item : *list) {
        if (Obj(item)->GetTypeCode() == kTypeZarqMapList) continue;
        Obj(item)->RunPass(kArchivePassReplaceReferences, &drop);
      }
    }
  }
  DeleteAll(pages);
  DeleteOfType(source.m_remaining, kTypeZarqMapList);
  source.m_history.Clear();

  const bool empty = IsEmpty();
  // The source's colour records come along with the objects that name them.
  for (auto& record : source.m_colorRecords) m_colorRecords.push_back(std::move(record));
  source.m_colorRecords.clear();
  if (empty) {
    std::swap(m_colors, source.m_colors);
    CObjectArchive archive;
    archive.CloneObjectInMemory(&m_settings, &source.m_settings);
  } else {
    // The source's individuals drawn in its default colours keep them: a
    // record of those colours (where they differ from ours) becomes theirs.
    CObjectColors* carried = nullptr;
    for (void* item : source.m_drawn) {
      auto* person = static_cast<CIndividual*>(Obj(item)->QueryKind(kTypeIndividual));
      if (!person || (person->GetColors() && person->GetColors() != source.m_colors.get())) continue;
      if (!carried) {
        carried = NewColorRecord();
        carried->CopyFrom(*source.m_colors);
        carried->ClearMatching(*m_colors);
      }
      person->SetColors(carried);
    }
  }
  const int32_t page = CurrentPageOf(view);
  if (empty || sourceHadPages) SetPageAll(source.m_drawn, page);
  if (arrange && !source.m_drawn.IsEmpty()) {
    const RECT r = GetObjectsUnionRect(source.m_drawn);
    const POINT step = GetGridStep();
    int32_t dx = SnapToGrid(r.left) - r.left;
    int32_t dy = SnapToGrid(r.top) - r.top;
    // Never exactly onto what is there: at least one grid step.
    if (dx == 0 && dy == 0) dx = step.x, dy = step.y;
    OffsetObjects(source.m_drawn, dx, dy);
  }

  PtrArray all;
  source.CountAll(all);
  // IDs and zqIDs the two trees share: the incoming object takes a new ID
  // number (of its class) and a new zqID, so no two objects answer to one.
  std::unordered_set<std::string> zqIds;
  PtrArray mine;
  CountAll(mine);
  for (void* item : mine) {
    if (CDocObject* doc = AsDoc(item); doc && *doc->GetZqId()) zqIds.insert(doc->GetZqId());
  }
  // This document's IDs by class, compared without case as IDs are; each
  // class's next free number is found once, on its first clash, and counted
  // on from there (a scan per incoming object made a large import quadratic).
  std::unordered_map<int32_t, std::unordered_set<std::string>> myIds;
  for (const PtrArray* list : {&m_drawn, &m_other}) {
    for (void* item : *list) {
      CDocObject* doc = AsDoc(item);
      if (doc && !IsPackedTextNullOrEmpty(doc->GetId()))
        myIds[doc->GetTypeCode()].insert(IdKeyNoCase(doc->GetId()));
    }
  }
  std::unordered_map<int32_t, uint32_t> nextNumber;
  for (void* item : all) {
    CDocObject* doc = AsDoc(item);
    if (!doc) continue;
    doc->SetOwnerDocument(this);
    if (!IsPackedTextNullOrEmpty(doc->GetId())) {
      const int32_t type = doc->GetTypeCode();
      const auto ids = myIds.find(type);
      const std::string key = IdKeyNoCase(doc->GetId());
      if (!key.empty() && ids != myIds.end() && ids->second.count(key)) {
        auto next = nextNumber.find(type);
        if (next == nextNumber.end()) {
          PtrArray both;
          CollectObjectsOfType(type, both);
          AppendOfType(both, all, type);
          next = nextNumber.emplace(type, NextFreeIdNumber(both, 0, false)).first;
        }
        // 0: the class's numbers are used up to the largest; it stays 0.
        doc->SetIdNumber(next->second);
        if (next->second) ++next->second;
      }
    }
    if (*doc->GetZqId() && zqIds.count(doc->GetZqId())) {
      SetItem(doc->GetTextList(), 1, "");
      doc->GetOrCreateUniqueId();
    }
    if (*doc->GetZqId()) zqIds.insert(doc->GetZqId());
  }
  // Custom tags follow their names into this document's collections. The
  // document's own values stay as they are (the source's settings and
  // values go nowhere), so its tags do too: a tag that came with no value
  // would only outlive an undo of the merge.
  for (CCollection& theirs : *source.m_collections) {
    if (theirs.CountCustomTags() == 0 || theirs.GetTypeId() == kTypeGlobal) continue;
    if (CCollection* ours = m_collections->GetCollection(theirs.GetTypeId())) {
      PtrArray objects;
      objects.Copy(all);
      ours->MergeCustomTagsFrom(theirs, objects);
    }
  }
  source.m_drawn.RemoveAll();
  source.m_other.RemoveAll();
  source.m_remaining.RemoveAll();
  source.m_referencesStale = true;
  RecordInsertedObjects(all, undoView);
}

// ---------------------------------------------------------------------------
// Relatives

void CGlobal::SelectRelatives(uint32_t mode, PtrArray& list) {
  UpdateReferences();
  for (void* item : m_drawn) Obj(item)->SetScratch(0);
  constexpr uintptr_t kMarked = 0x30000;
  for (void* item : list) {
    if (CDrawObject* d = AsDrawn(item)) d->SetScratch(kMarked);
  }
  if (mode & kRelativesAll) {
    for (void* item : m_drawn) {
      if (Obj(item)->GetScratch() == 0) {
        Obj(item)->SetScratch(kMarked);
        list.Add(item);
      }
    }
    return;
  }
  const int32_t generations = static_cast<int32_t>(mode & kRelativesGenerationMask);
  bool up = (mode & (kRelativesAncestors | kRelativesAncestorsThenLinks)) != 0;
  bool down = (mode & (kRelativesDescendants | kRelativesDescendantsThenLinks)) != 0;
  if (generations && !up && !down) up = down = true;
  // One generation is two steps (individual to family to individual).
  const int32_t maxSteps = generations ? 2 * generations : INT32_MAX;
  const bool withLinks = (mode & (kRelativesAncestorsThenLinks | kRelativesDescendantsThenLinks)) != 0;
  PtrArray added;
  if (g_kinship) {
    for (bool towardsAncestors : {true, false}) {
      if ((towardsAncestors && !up) || (!towardsAncestors && !down)) continue;
      PtrArray front;
      for (void* item : list) {
        if (AsDrawn(item)) front.Add(item);
      }
      for (int32_t step = 0; step < maxSteps && !front.IsEmpty(); ++step) {
        PtrArray next;
        for (void* item : front) {
          PtrArray kin, connections;
          g_kinship(*AsDrawn(item), towardsAncestors, kin, connections);
          for (void* k : kin) {
            if (Obj(k)->GetScratch() != 0) continue;
            Obj(k)->SetScratch(kMarked);
            added.Add(k);
            next.Add(k);
          }
          for (void* c : connections) {
            if (Obj(c)->GetScratch() != 0) continue;
            Obj(c)->SetScratch(kMarked);
            added.Add(c);
          }
        }
        front.Swap(next);
      }
    }
  }
  if (withLinks) {
    // The connections whose every end is selected.
    for (void* item : m_drawn) {
      auto* link = dynamic_cast<CLinkObject*>(AsDrawn(item));
      if (!link || link->GetScratch() != 0 || !link->GetFirst() || !link->GetSecond()) continue;
      if (link->GetFirst()->GetScratch() && link->GetSecond()->GetScratch()) {
        link->SetScratch(kMarked);
        added.Add(link);
      }
    }
  }
  list.Append(added);
  for (void* item : m_drawn) Obj(item)->SetScratch(0);
}

// ---------------------------------------------------------------------------
// Copies onto a page

void CGlobal::CopyObjectsToPage(const PtrArray& objects, int32_t page, PtrArray& newList, IUndoView* view) {
  struct CopyGuard {
    CGlobal& g;
    explicit CopyGuard(CGlobal& global) : g(global) { g.SetGlobalFlag(kGlobalPageCopy, true); }
    ~CopyGuard() { g.SetGlobalFlag(kGlobalPageCopy, false); }
  } guard(*this);
  m_pageCopyCount = 0;
  ArchiveObjectFactory factory = GetArchiveObjectFactory();
  ReferenceRedirect toCopies;
  PtrArray copies;
  // A connection is copied with its ends: whatever it joins is copied onto
  // the page too, as the first request for its copy would.
  PtrArray wanted;
  wanted.AppendUnique(objects);
  for (int32_t i = 0; i < wanted.GetCount(); ++i) {
    if (auto* link = dynamic_cast<CLinkObject*>(AsDrawn(wanted.GetAt(i)))) {
      if (link->GetFirst()) wanted.AddUnique(link->GetFirst());
      if (link->GetSecond()) wanted.AddUnique(link->GetSecond());
    }
  }
  for (void* item : wanted) {
    CDrawObject* original = AsDrawn(item);
    if (!original || !factory) continue;
    IArchiveObject* made = factory(original->GetTypeCode());
    CDrawObject* copy = made ? AsDrawn(made->QueryKind(kKindRuntime)) : nullptr;
    CObjectArchive archive;
    if (!copy || !archive.CloneObjectInMemory(copy, original)) {
      delete made;
      continue;
    }
    toCopies.Map(original, copy);
    copies.Add(copy);
    ++m_pageCopyCount;
  }
  if (copies.IsEmpty()) return;
  // References among the copied objects go to the copies; references to
  // objects left behind stay.
  PtrArray sameType;
  for (void* item : copies) {
    auto* copy = static_cast<CDrawObject*>(item);
    copy->RunPass(kArchivePassReplaceReferences, &toCopies);
    copy->SetOwnerDocument(this);
    copy->SetFlagBits(kDrawHighMarks | kDrawGeometryValid, false);
    copy->SetPageIndex(page);
    // A copy is an object of its own: a new ID number, a zqID of its own.
    if (*copy->GetId()) {
      sameType.RemoveAll();
      CollectObjectsOfType(copy->GetTypeCode(), sameType);
      AppendOfType(sameType, copies, copy->GetTypeCode());
      copy->SetIdNumber(NextFreeIdNumber(sameType, 0, false));
    }
    if (*copy->GetZqId()) {
      SetItem(copy->GetTextList(), 1, "");
      copy->GetOrCreateUniqueId();
    }
  }
  // A copied connection whose ends stayed behind cannot lie on the page:
  // the connection's own rule decides (it is hidden rather than lost).
  for (void* item : copies) static_cast<CDrawObject*>(item)->SetPage(page);
  m_history.BeginTransaction(u"Copy to page", 0);
  m_history.RecordInsert(view, copies);
  m_history.EndTransaction(view);
  newList.Append(copies);
  ForceUpdateReferences();
  SetModified();
}

// ---------------------------------------------------------------------------
// Custom tag columns

int32_t CGlobal::DeleteCustomTagColumn(int32_t typeCode, int32_t tagIndex, IUndoView* view) {
  CCollection* collection = GetCollection(typeCode);
  if (!collection || tagIndex < 0 || tagIndex >= collection->CountCustomTags()) return 0;
  const int32_t firstId = collection->GetBuiltInBound();
  const int32_t tagId = firstId + tagIndex;
  const int32_t lastId = collection->GetIdCount() - 1;
  CPropertyDef* tag = collection->GetCustomTag(tagId);
  if (!tag) return 0;
  PtrArray objects;
  CollectObjectsOfType(typeCode, objects);
  int32_t withValue = 0;
  for (void* item : objects) {
    PropertyValue value;
    if (Obj(item)->GetProperty(tagId, value, kPropFlagStorage) == kPropOk && !value.IsEmpty()) ++withValue;
  }
  if (withValue > 0) {
    const std::u16string name = Utf8ToU16(tag->GetName());
    const std::u16string text = FormatKeyedMessage("msgCustomTagDelete1", name.c_str(), withValue);
    if (AppMessageBox(MB_YESNO | MB_ICONQUESTION, text) != IDYES) return 0;
  }
  m_history.BeginTransaction(u"GridColumnDeleteCustomTag0", 0);
  m_history.NoteChange(m_collections.get());
  for (void* item : objects) {
    IRuntimeObject* object = Obj(item);
    m_history.NoteChange(object);
    for (int32_t id = tagId; id <= lastId; ++id) {
      PropertyValue next;
      if (id < lastId) object->GetProperty(id + 1, next, kPropFlagStorage);
      PropertyValue stored;
      const PropertyText text = next.ToText(kPropFlagStorage);
      stored.SetText(text.GetOrEmpty());
      object->SetProperty(id, stored, 0);
    }
  }
  collection->RemoveCustomTag(tagId);
  m_history.EndTransaction(view);
  SetModified();
  return 1;
}

// ---------------------------------------------------------------------------
// Collaboration

void CGlobal::SetCollaborationPage(const CZarqMap& page) {
  SetPacked(m_collaborationPage, page.GetPageName() ? page.GetPageName() : "");
  if (!(m_flags & kGlobalGuidExists)) {
    GUID guid{};
    if (NewGuid(guid) == 0) {
      GuidToBytes(guid, m_guid);
      m_flags |= kGlobalGuidExists;
    }
  }
  m_options |= kOptionCollaboration;
}

const char* CGlobal::GetCollaborationPageName() const { return GetPacked(m_collaborationPage); }

// ---------------------------------------------------------------------------
// Exports

bool CGlobal::WriteXml(TextBuffer& out, BlockDeflateStream* stream) {
  UpdateReferences();
  return g_xmlWriter && g_xmlWriter(*this, out, stream);
}

uint32_t CGlobal::SaveXmlFile(const char* nativePath) {
  // The file opens again as a document: what refers to an object finds it
  // by its ID.
  AssignMissingIds();
  UpdateReferences();
  if (!g_xmlStreamWriter) return 29;
  // The text goes to the file piece by piece as it is written (a large tree's
  // text is never held whole); the file replaces the old one once complete.
  FileBytesSink file(nativePath);
  if (file.GetError()) return file.GetError();
  try {
    g_xmlStreamWriter(*this, file);
  } catch (const std::bad_alloc&) {
    if (!file.GetError()) throw;
  } catch (const std::length_error&) {
    if (!file.GetError()) throw;
  }
  return file.Commit();
}

bool CGlobal::ExportPageImage(IDocumentView* view) {
  if (m_drawn.IsEmpty() || !g_imageExporter) return false;
  return g_imageExporter(*this, CurrentPageOf(view));
}

int32_t CGlobal::RunImportDialog(IDocumentView* view) { return g_importDialog ? g_importDialog(*this, view) : 0; }

// ---------------------------------------------------------------------------
// Properties

uint32_t CGlobal::ReadViewFlags() const {
  // Without a view the document's own options answer (a headless load and
  // save keeps them).
  return m_activeView ? m_activeView->GetViewFlags() : m_viewFlags;
}

void CGlobal::SetViewBit(uint32_t bit, bool on) {
  m_viewFlags = (on ? (m_viewFlags | bit) : (m_viewFlags & ~bit)) | kViewExplicit;
}

const char* CGlobal::GetPendingTagName() const { return GetPacked(m_pendingTagName); }

namespace {

struct ViewBitRow {
  int32_t id;
  uint32_t bit;
};
constexpr ViewBitRow kViewBits[] = {
    {CGlobal::kPropNamelessBookmarks, kViewNamelessBookmarks}, {CGlobal::kPropReadOnly, kViewReadOnly},
    {CGlobal::kPropSingleDiagonal, kViewSingleDiagonal},       {CGlobal::kPropDiamondUnknown, kViewDiamondUnknown},
    {CGlobal::kPropAdoptedBrackets, kViewAdoptedBrackets},     {CGlobal::kPropKinshipDiagram, kViewKinshipDiagram},
    {CGlobal::kPropGenogramDates, kViewGenogramDates},         {CGlobal::kPropPictures, kViewPictures},
};

uint32_t ViewBitOf(int32_t id) {
  for (const ViewBitRow& row : kViewBits) {
    if (row.id == id) return row.bit;
  }
  return 0;
}

}  // namespace

uint32_t CGlobal::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  if (const uint32_t bit = ViewBitOf(id)) {
    value.SetBool((ReadViewFlags() & bit) != 0);
    return kPropOk;
  }
  switch (id) {
    case kPropNameDisplayLines: value.SetInteger(m_settings.GetDisplayLines()); return kPropOk;
    case kPropFont: value.SetText(m_settings.GetFontName()); return kPropOk;
    case kPropDateReference: value.SetDateRef(&m_settings.GetReferenceDate()); return kPropOk;
    case kPropDisplayTag:
      if (m_viewFlags & kViewTagNamePending) value.SetText(GetPendingTagName());
      else value.SetInteger(m_activeView ? m_activeView->GetDisplayTag() : m_displayTag);
      return kPropOk;
    case kPropDisplayLines:
      value.SetInteger(m_activeView ? m_activeView->GetDisplayLines() : m_displayLines);
      return kPropOk;
    case kPropTitle: value.SetText(m_settings.GetText(DisplaySettings::kItemTitle)); return kPropOk;
    case kPropDescription: value.SetText(m_settings.GetText(DisplaySettings::kItemDescription)); return kPropOk;
    case kPropComment: value.SetText(m_settings.GetText(DisplaySettings::kItemComment)); return kPropOk;
    case kPropPrivacyReport: value.Clear(); return kPropOk;
    case kPropActiveZarqMap: {
      const auto index = static_cast<int32_t>(ReadViewFlags() & kViewPageMask);
      // A file names the page, as the setter reads it; the first page is
      // where a view starts anyway.
      if (flags & kPropFlagStorage) {
        const char* name = index ? GetPageName(index) : nullptr;
        if (name && !IsPackedTextEmpty(name)) value.SetPooledText(name);
        return kPropOk;
      }
      value.SetInteger(index);
      return kPropOk;
    }
    case kPropHideEmotional: value.SetBool((m_options & kOptionHideEmotional) != 0); return kPropOk;
    case kPropHideGridlines: value.SetBool((ReadViewFlags() & kViewGridlines) == 0); return kPropOk;
    default: break;
  }
  if (id >= kPropFirstColor && id <= kPropLastColor) {
    ColorValue colour = 0;
    if (m_colors->GetColorProperty(id, colour) != 0) return kPropNotHandled;
    value.SetColor(colour);
    return kPropOk;
  }
  return CZarqObject::GetProperty(id, value, flags);
}

uint32_t CGlobal::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  if (const uint32_t bit = ViewBitOf(id)) {
    SetViewBit(bit, value.IsTrue());
    return kPropOk;
  }
  switch (id) {
    case kPropNameDisplayLines: {
      int32_t lines = 0;
      if (value.ToInteger(lines) == kPropOk && lines >= 1 && lines <= 7) m_settings.SetDisplayLines(static_cast<uint8_t>(lines));
      return kPropOk;
    }
    case kPropFont: {
      const PropertyText text = value.ToText();
      if (text.IsEmpty()) return kPropWrongType;
      m_settings.SetFont(text.ToUtf8().c_str());
      ++m_fontGeneration;
      return kPropOk;
    }
    case kPropDateReference: {
      // A file gives the date as its text, which is read as a page's is.
      DateValue date;
      if (const DateValue* given = value.GetDateValue()) {
        date = *given;
      } else if (!value.IsEmpty()) {
        const PropertyText text = value.ToText();
        if (!text.IsEmpty() && !date.Parse(text.ToWide())) return kPropWrongType;
      }
      m_settings.SetReferenceDate(date);
      return kPropOk;
    }
    case kPropDisplayTag:
      SetPacked(m_pendingTagName, value.ToText().GetOrEmpty());
      m_viewFlags |= kViewTagNamePending | kViewExplicit;
      return kPropOk;
    case kPropDisplayLines: {
      int32_t lines = 0;
      if (value.ToInteger(lines) != kPropOk) return kPropWrongType;
      m_displayLines = lines;
      m_viewFlags |= kViewExplicit;
      return kPropOk;
    }
    case kPropTitle: m_settings.SetText(DisplaySettings::kItemTitle, value.ToText().GetOrEmpty()); return kPropOk;
    case kPropDescription:
      m_settings.SetText(DisplaySettings::kItemDescription, value.ToText().GetOrEmpty());
      return kPropOk;
    case kPropComment: m_settings.SetText(DisplaySettings::kItemComment, value.ToText().GetOrEmpty()); return kPropOk;
    case kPropPrivacyReport: return kPropOk;
    case kPropActiveZarqMap: {
      // The page is named; it becomes the active page of the next view.
      int32_t index = FindPageIndex(value.ToText().GetOrEmpty());
      // Files written before named the page by its number: a number that no
      // page has as its name is read as one.
      if (index < 0 && value.ToIntegerInRange(index, 0, m_pages.GetCount() - 1) != kPropOk) return kPropWrongType;
      m_viewFlags = (m_viewFlags & ~kViewPageMask) | static_cast<uint32_t>(index);
      return kPropOk;
    }
    case kPropHideEmotional: value.SetBitFromTruth(m_options, kOptionHideEmotional); return kPropOk;
    case kPropHideGridlines: SetViewBit(kViewGridlines, !value.IsTrue()); return kPropOk;
    case kPropFullNameFormat:
    case kPropDisplayNameFormat: {
      // A file names the preset by its template; outside a load the text is
      // informative and the document's format stays.
      if (!GetLoaderLookup()) return kPropWrongType;
      const int32_t preset = FindNameFormat(value.ToText().ToUtf8());
      if (preset <= 0) return kPropWrongType;
      if (id == kPropFullNameFormat) m_settings.SetFullNameFormat(static_cast<uint8_t>(preset));
      else m_settings.SetDisplayNameFormat(static_cast<uint8_t>(preset));
      return kPropOk;
    }
    case kPropFixUp: FinishLoad(); return kPropOk;
    default: break;
  }
  if (id >= kPropFirstColor && id <= kPropLastColor) {
    uint32_t colour = 0;
    if (value.ToColor(colour) != kPropOk) return kPropWrongType;
    return m_colors->SetColorProperty(id, colour) == 0 ? kPropOk : kPropNotHandled;
  }
  return CZarqObject::SetProperty(id, value, flags);
}

// ---------------------------------------------------------------------------
// The archive

void CGlobal::Serialize(CObjectArchive& archive) {
  CZarqObject::Serialize(archive);
  if (archive.GetMode() == kArchivePassMark) {
    for (const PtrArray* list : {&m_drawn, &m_other}) {
      for (void* item : *list) {
        if (CDocObject* doc = AsDoc(item)) doc->SetOwnerDocument(this);
      }
    }
  }
  if (archive.IsDataPass()) archive.TransferUInt32(m_options);
  if (archive.IsOldFormat()) {
    if (archive.IsReading()) {
      archive.TransferRefArray(m_drawn);
      // The same checks as the current form's lists: each object once, in
      // the list of its kind.
      NormaliseLists();
      m_snapshotList.Copy(m_drawn);
    } else {
      if (archive.GetMode() == kArchiveModeSave) m_snapshotList.Copy(m_drawn);
      archive.TransferRefArray(m_snapshotList);
    }
    return;
  }
  // What the lists held before a load (the constructor's page) goes unless
  // the archive gives it back.
  PtrArray before;
  if (archive.IsReading()) {
    before.Append(m_drawn);
    before.Append(m_other);
    before.Append(m_remaining);
  }
  // A load that fails part way (the archive throws) must not lose them
  // either: what the lists no longer hold goes back to them, for the
  // destructor to delete once.
  struct KeepBefore {
    CGlobal& global;
    const PtrArray& before;
    const int exceptions = std::uncaught_exceptions();
    ~KeepBefore() {
      if (std::uncaught_exceptions() <= exceptions) return;
      for (void* item : before) {
        if (global.m_drawn.Find(item) < 0 && global.m_other.Find(item) < 0 && global.m_remaining.Find(item) < 0)
          global.m_other.Add(item);
      }
    }
  } keepBefore{*this, before};
  archive.TransferRefArray(m_drawn);
  archive.TransferRefArray(m_other);
  archive.TransferRefArray(m_remaining);
  if (archive.IsDataPass()) {
    m_settings.Serialize(archive);
    // Parts of the data object: read into, never replaced or freed by what
    // the archive says.
    archive.TransferObjectInPlace(*m_colors);
    archive.TransferObjectInPlace(*m_collections);
    archive.TransferObjectInPlace(m_pages);
    if (m_options & kOptionCollaboration) {
      archive.TransferText(m_collaborationPage);
      archive.Transfer(m_guid, 16);
    }
  }
  if (archive.IsReading()) {
    NormaliseLists();
    std::unordered_set<const void*> kept;
    for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) kept.insert(list->begin(), list->end());
    for (void* item : before) {
      if (!kept.count(item)) delete Obj(item);
    }
    for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
      for (void* item : *list) {
        if (CDocObject* doc = AsDoc(item)) doc->SetOwnerDocument(this);
      }
    }
    if (m_options & kOptionCollaboration) m_flags |= kGlobalGuidExists;
    m_referencesStale = true;
    m_cachedCount = -1;
  }
}

void CGlobal::NormaliseLists() {
  // What an archive says is checked: every object once, in the list of its
  // kind, and never a data object (this one or another) inside the lists,
  // so that the destructor deletes each object exactly once.
  // A reference may also name an object of the archive that is no runtime
  // object at all (a colour record): it stays with the archive's list.
  std::unordered_set<const void*> seen;
  PtrArray drawn, other, remaining;
  for (const PtrArray* list : {&m_drawn, &m_other, &m_remaining}) {
    for (void* item : *list) {
      if (!item || !static_cast<IArchiveObject*>(item)->QueryKind(kKindRuntime)) continue;
      if (!seen.insert(item).second || Obj(item)->GetTypeCode() == kTypeGlobal) continue;
      if (AsDrawn(item)) drawn.Add(item);
      else if (Obj(item)->QueryKind(kKindZarqObject)) other.Add(item);
      else remaining.Add(item);
    }
  }
  m_drawn.Swap(drawn);
  m_other.Swap(other);
  m_remaining.Swap(remaining);
}

// ---------------------------------------------------------------------------
// Clones

std::unique_ptr<CGlobal> TakeLoadedDataObject(PtrArray& loaded) {
  std::unique_ptr<CGlobal> global;
  for (void* item : loaded) {
    if (static_cast<IArchiveObject*>(item)->GetTypeCode() == kTypeGlobal) {
      global.reset(static_cast<CGlobal*>(static_cast<IArchiveObject*>(item)));
      break;
    }
  }
  std::unordered_set<const void*> held;
  if (global) {
    held.insert(static_cast<IArchiveObject*>(global.get()));
    PtrArray all;
    global->CountAll(all);
    held.insert(all.begin(), all.end());
  }
  for (void* item : loaded) {
    if (held.count(item)) continue;
    auto* object = static_cast<IArchiveObject*>(item);
    // The individuals' own colour records are read as objects of their
    // own: the document keeps them for the individuals that name them.
    if (global && object->GetTypeCode() == kTypeObjectColors && object != &global->Colors()) {
      global->AdoptColorRecord(std::unique_ptr<CObjectColors>(static_cast<CObjectColors*>(object)));
      continue;
    }
    // A file or package whose data object leaves objects out of its lists
    // may still have listed objects naming them: deleting them would leave
    // those references pointing at freed memory, so they join the lists.
    if (global && object->GetTypeCode() != kTypeGlobal && object->GetTypeCode() != kTypeObjectColors) {
      if (IArchiveObject* runtime = object->QueryKind(kKindRuntime)) {
        global->AddToLists(static_cast<IRuntimeObject*>(runtime));
        continue;
      }
    }
    // A second data object (damaged or crafted data) goes without what its
    // lists name: those objects are the archive's, taken above or freed here
    // once each.
    if (auto* other = dynamic_cast<CGlobal*>(object)) other->SetGlobalFlag(kGlobalListsNotOwned, true);
    delete object;
  }
  loaded.RemoveAll();
  return global;
}

std::unique_ptr<CGlobal> CloneDataObject(CGlobal& source) {
  CObjectArchive archive;
  archive.SetOptions(kArchiveOptionNoScramble);
  archive.AddRoot(&source);
  for (void* item : source.DrawnObjects()) archive.AddRoot(static_cast<IArchiveObject*>(item));
  const uint8_t* block = archive.SaveGraphToBlock(false);
  if (!block) return nullptr;
  CObjectArchive reader;
  PtrArray* loaded = reader.LoadGraphFromBlock(block, static_cast<size_t>(archive.GetSize()));
  if (!loaded) return nullptr;
  std::unique_ptr<CGlobal> copy = TakeLoadedDataObject(*loaded);
  if (copy) copy->CopyViewStateFrom(source);
  return copy;
}
