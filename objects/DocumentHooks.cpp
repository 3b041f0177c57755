#include "objects/DocumentHooks.h"

#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentWriter.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/families/Union.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/PersonFamilies.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"

namespace {

// The record joins the document's lists, which own it from now on; the
// family only refers to it.
bool TakeUnionRecord(CGlobal* owner, CUnion* record) {
  if (!owner || !record) return false;
  // The family names its unions by their keys: a union made on demand (a
  // marriage read from a file, an edit of a wedding date) needs one, or
  // the family loses it at the next save.
  if (!*record->GetKeyText()) record->GetOrCreateUniqueId();
  owner->AddToLists(record);
  return true;
}

int32_t DocumentDisplayFormat(CGlobal* owner) { return owner->Settings().GetDisplayNameFormat(); }
int32_t DocumentFullNameFormat(CGlobal* owner) { return owner->Settings().GetFullNameFormat(); }
CObjectColors* DocumentColors(CGlobal* owner) { return &owner->Colors(); }
CObjectColors* NewDocumentColors(CGlobal* owner) { return owner->NewColorRecord(); }

// While a document is read, what its objects make joins the lists the
// loader builds; afterwards it is an edit of its own (inside the edit that
// caused it, when one is open).
void JoinDocument(CGlobal* owner, IRuntimeObject* object) {
  if (GetLoaderLookup()) owner->AddToLists(object);
  else owner->AddObjectUndoable(object, nullptr);
}

void AddDocumentSymbol(CGlobal* owner, int32_t page, int32_t x, int32_t y, int32_t symbol) {
  auto* special = new CSpecialSymbol(symbol);
  special->SetOwnerDocument(owner);
  special->MoveBy(x - special->GetX(), y - special->GetY());
  special->SetColor(255);
  special->SetPageIndex(page);
  JoinDocument(owner, special);
}

std::string EncodeDate(const DateValue& date) {
  if (date.IsEmpty()) return {};
  char bytes[kMaxEncodedDate] = {};
  if (date.Encode(bytes) <= 1) return {};
  return bytes;
}

// The page's own reference date wins over the document's; no date at all
// leaves the ages measured to today.
std::string DocumentReferenceDate(CGlobal* owner, int32_t pageIndex) {
  if (CZarqMap* page = owner->GetPage(pageIndex)) {
    std::string own = EncodeDate(page->GetReferenceDate());
    if (!own.empty()) return own;
  }
  return EncodeDate(owner->Settings().GetReferenceDate());
}

class DocumentRecordHost final : public IRecordDocumentHost {
 public:
  // The list lives until the next call on this thread: callers read it at
  // once (the bookmarks are other objects of the document, not a list the
  // data object keeps).
  const PtrArray* GetBookmarks(CGlobal* document) override {
    thread_local PtrArray bookmarks;
    bookmarks.RemoveAll();
    if (!document) return nullptr;
    for (void* item : document->OtherObjects())
      if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeBookmark) bookmarks.Add(item);
    return bookmarks.IsEmpty() ? nullptr : &bookmarks;
  }
  std::u16string GetPageName(CGlobal* document, int32_t pageIndex) override {
    CZarqMap* page = document ? document->GetPage(pageIndex) : nullptr;
    return page ? page->GetPageNameWide() : std::u16string();
  }
  int32_t FindPageIndex(CGlobal* document, const std::u16string& name) override {
    if (!document) return -1;
    for (void* item : document->Pages().DisplayOrder()) {
      auto* page = static_cast<CZarqMap*>(item);
      if (page->GetPageNameWide() == name) return document->Pages().GetIndexOf(page);
    }
    return -1;
  }
  bool IsInDocument(CGlobal* document, IRuntimeObject* object) override {
    if (!document || !object) return false;
    return document->DrawnObjects().Find(object) >= 0 || document->OtherObjects().Find(object) >= 0 ||
           document->RemainingObjects().Find(object) >= 0;
  }
};

class DocumentPictureHost final : public IPictureDocumentHost {
 public:
  CPictureCache* GetPictureCache(CGlobal* document) override {
    return document ? &document->PictureCache() : nullptr;
  }
  std::u16string GetDocumentFolder(CGlobal* document) override {
    return document ? Utf8ToU16(document->GetBaseFolder()) : std::u16string();
  }
};

DocumentRecordHost g_recordHost;
DocumentPictureHost g_pictureHost;

}  // namespace

std::string ResolveAgainstDocumentFolder(CGlobal* owner, const std::string& target) {
  if (!owner || owner->GetBaseFolder().empty() || target.empty() || !IsRelativePath(target.c_str())) return target;
  TextBuffer out;
  const std::u16string base = Utf8ToU16(owner->GetBaseFolder());
  const std::u16string path = Utf8ToU16(target);
  if (ResolveRelativePath(base.c_str(), path.c_str(), out) != 1) return target;
  return U16ToUtf8(GetWide(out));
}

void InstallKindDocumentHooks() {
  IndividualDocumentHooks hooks = SetIndividualDocumentHooks({});
  hooks.resolvePath = &ResolveAgainstDocumentFolder;
  hooks.displayFormat = &DocumentDisplayFormat;
  hooks.fullNameFormat = &DocumentFullNameFormat;
  hooks.referenceDate = &DocumentReferenceDate;
  hooks.defaultColors = &DocumentColors;
  hooks.newColors = &NewDocumentColors;
  hooks.adoptRecord = &JoinDocument;
  hooks.addSpecialSymbol = &AddDocumentSymbol;
  SetIndividualDocumentHooks(hooks);
  SetUnionRecordSink(&TakeUnionRecord);
  SetRecordDocumentHost(&g_recordHost);
  SetPictureDocumentHost(&g_pictureHost);
  InstallFamilyTreeSeams();
}

void InstallDocumentModel() {
  InstallObjectFactory();
  InstallPropertyCatalogue();
  InstallGlobalServices();
  InstallDocumentWriter();
  InstallKindDocumentHooks();
}
