#include "objects/DocumentHooks.h"

#include <algorithm>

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
#include "objects/individuals/NameFormats.h"
#include "objects/individuals/PersonFamilies.h"
#include "objects/lines/ColorValue.h"
#include "document/pages/ZarqMap.h"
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
// The reader knows the formats by their templates: a file names the preset,
// never its number. A text no preset has is a format of the person's own.
int32_t ReaderNameFormat(const char* utf8Template) { return std::max(0, FindNameFormat(utf8Template)); }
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
  // Asked again (a script setting the flag twice, a file that carries it
  // beside the symbol it made), the symbol already there answers.
  for (void* item : owner->DrawnObjects()) {
    auto* there = static_cast<IRuntimeObject*>(item);
    if (!there || there->GetTypeCode() != kTypeSpecialSymbol) continue;
    auto* existing = static_cast<CSpecialSymbol*>(there);
    if (existing->GetSymbol() == symbol && existing->GetPageIndex() == page && existing->GetX() == x &&
        existing->GetY() == y)
      return;
  }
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

namespace {

// Colours in the document's text: "Automatic", "Transparent", or the
// colour red first ("#000000" is black chosen explicitly).
void AppendKindColorText(TextBuffer& packed, uint32_t colour) {
  char buffer[kColorTextSize];
  const char* text = ColorToText(colour, buffer);
  AppendPacked8Bit(packed, text ? text : "Automatic");
}

uint32_t ParseKindColorText(const char* packed, uint32_t& colour) {
  if (IsPackedTextNullOrEmpty(packed)) return kPropNoValue;
  std::u16string wide;
  AppendPackedToWide(wide, packed);
  std::string narrow;
  for (char16_t c : wide) {
    if (c > 0x7F) return kPropWrongType;
    narrow += static_cast<char>(c);
  }
  ColorValue value = 0;
  const int result = ParseColor(value, narrow.c_str());
  if (result == kColorNoValue) return kPropNoValue;
  if (result != 0) return kPropWrongType;
  colour = value;
  return kPropOk;
}

uint32_t DrawnObjectFlags(IRuntimeObject* object) {
  auto* drawn = dynamic_cast<CDrawObject*>(object);
  return drawn ? drawn->GetFlags() : 0;
}

// What an object counts as in its page's statistics: a person shown on
// several pages counts once as an individual (at its holder) and every
// appearance as a hyperlinked copy.
PageObjectCategory ClassifyPageObject(IRuntimeObject* object) {
  if (auto* person = dynamic_cast<CIndividual*>(object)) {
    if (person->GetAppearances().empty()) return PageObjectCategory::kIndividual;
    return person->IsHolder() ? PageObjectCategory::kPrincipalHyperlinkCopy : PageObjectCategory::kHyperlinkCopy;
  }
  if (dynamic_cast<CFamily*>(object)) return PageObjectCategory::kFamily;
  return PageObjectCategory::kOther;
}

}  // namespace

void InstallKindDocumentHooks() {
  IndividualDocumentHooks hooks = GetIndividualDocumentHooks();
  hooks.resolvePath = &ResolveAgainstDocumentFolder;
  hooks.displayFormat = &DocumentDisplayFormat;
  hooks.fullNameFormat = &DocumentFullNameFormat;
  hooks.importNameFormat = &ReaderNameFormat;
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
  SetColorTextHooks(ColorTextHooks{&AppendKindColorText, &ParseKindColorText});
  SetDrawnFlagsReader(&DrawnObjectFlags);
  SetPageObjectClassifier(&ClassifyPageObject);
}

void InstallDocumentModel() {
  InstallObjectFactory();
  InstallPropertyCatalogue();
  InstallGlobalServices();
  InstallDocumentWriter();
  InstallKindDocumentHooks();
}
