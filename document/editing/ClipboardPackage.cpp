#include "document/editing/ClipboardPackage.h"

#include <unordered_set>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"
#include "document/pages/ZarqMap.h"
#include "foundation/storage/ObjectArchive.h"

namespace {

IArchiveObject* Arc(void* item) { return static_cast<IArchiveObject*>(item); }

// Lists of the archive hold objects of every kind (a colour record is no
// runtime object): the question goes through what they all are.
CDrawObject* DrawnOf(void* item) {
  if (!item) return nullptr;
  return static_cast<CDrawObject*>(Arc(item)->QueryKind(kKindDrawObject));
}

// Lends objects to the package's data object while it is written, and takes
// them back whatever happens, so the data object never deletes what the
// document owns.
class LentLists {
 public:
  explicit LentLists(CGlobal& carrier) : m_carrier(carrier) {
    m_drawn.Copy(carrier.DrawnObjects());
    m_other.Copy(carrier.OtherObjects());
    m_remaining.Copy(carrier.RemainingObjects());
  }
  ~LentLists() {
    m_carrier.DrawnObjects().Copy(m_drawn);
    m_carrier.OtherObjects().Copy(m_other);
    m_carrier.RemainingObjects().Copy(m_remaining);
    m_carrier.MarkReferencesStale();
  }
  LentLists(const LentLists&) = delete;
  LentLists& operator=(const LentLists&) = delete;

 private:
  CGlobal& m_carrier;
  PtrArray m_drawn, m_other, m_remaining;
};

}  // namespace

void CollectPackageObjects(const PtrArray& selection, PtrArray& out) {
  out.RemoveAll();
  for (void* item : selection) {
    if (DrawnOf(item)) out.AddUnique(item);
  }
  // Ends of connections whose ends are connections again (a twin bar on
  // two pedigree links) are followed too.
  for (int32_t i = 0; i < out.GetCount(); ++i) {
    if (auto* link = dynamic_cast<CLinkObject*>(DrawnOf(out.GetAt(i)))) {
      if (link->GetFirst()) out.AddUnique(link->GetFirst());
      if (link->GetSecond()) out.AddUnique(link->GetSecond());
    }
  }
}

bool CopyToArchive(CGlobal& source, const PtrArray& selection, int32_t page, std::vector<uint8_t>& out) {
  out.clear();
  PtrArray objects;
  CollectPackageObjects(selection, objects);
  if (objects.IsEmpty()) return false;
  source.UpdateReferences();

  // What the objects refer to (records, colours, pictures) comes along:
  // the archive finds it; the drawn objects themselves travel only as
  // roots, so nothing drawn is pulled in that was not asked for.
  PtrArray referenced;
  {
    CObjectArchive finder;
    finder.SetOptions(kArchiveOptionNoScramble);
    for (void* item : objects) finder.AddRoot(Arc(item));
    if (!finder.SaveGraphToBlock(false)) return false;
    for (void* item : finder.GetCollectedObjects()) {
      if (DrawnOf(item)) continue;
      const int32_t type = Arc(item)->GetTypeCode();
      // The colour records travel on their own; the document's data
      // object never does.
      if (type == kTypeObjectColors || type == kTypeGlobal) continue;
      referenced.Add(item);
    }
  }

  CGlobal carrier;
  if (CZarqMap* from = source.GetPage(page)) {
    if (CZarqMap* own = carrier.GetPage(0)) own->SetPageName(from->GetPageNameWide());
  }
  // The document's own tags come along, so custom values keep their
  // meaning in the document they are pasted into.
  {
    CObjectArchive tags;
    tags.CloneObjectInMemory(&carrier.Collections(), &source.Collections());
  }
  carrier.CopyViewStateFrom(source);

  LentLists lent(carrier);
  carrier.DrawnObjects().Append(objects);
  carrier.OtherObjects().Append(referenced);
  CObjectArchive archive;
  archive.SetFileName(kClipboardStorageName);
  archive.AddRoot(&carrier);
  for (void* item : objects) archive.AddRoot(Arc(item));
  const uint8_t* block = archive.SaveGraphToBlock(true);
  if (!block || archive.GetSize() <= 0) return false;
  out.assign(block, block + archive.GetSize());
  return true;
}

std::unique_ptr<CGlobal> ReadArchivePackage(const void* bytes, size_t size) {
  if (!bytes || size == 0) {
    ReportStorageException(CStorageException(CStorageException::kNoHeader), kClipboardStorageName);
    return nullptr;
  }
  CObjectArchive archive;
  archive.SetFileName(kClipboardStorageName);
  archive.SetObjectFactory(&CreateObjectByType);
  PtrArray* loaded = archive.LoadGraphFromBlock(bytes, size);
  if (!loaded) return nullptr;  // reported by the archive
  std::unique_ptr<CGlobal> package = TakeLoadedDataObject(*loaded);
  if (!package) {
    // An archive, but not of diagram objects.
    ReportStorageException(CStorageException(CStorageException::kCorrupted), kClipboardStorageName);
    return nullptr;
  }
  return package;
}

std::u16string GetPackageSourcePage(CGlobal& package) {
  CZarqMap* page = package.GetPage(0);
  return page ? page->GetPageNameWide() : std::u16string();
}

bool PastePackage(CGlobal& target, CGlobal& package, IDocumentView* view, bool arrange, PtrArray* pasted) {
  PtrArray drawn;
  for (void* item : package.DrawnObjects()) {
    if (DrawnOf(item)) drawn.Add(item);
  }
  if (drawn.IsEmpty()) return false;
  target.MergeDocument(package, view, arrange);
  target.ForceUpdateReferences();
  if (pasted) pasted->Copy(drawn);
  return true;
}

bool PasteFromArchive(CGlobal& target, const void* bytes, size_t size, IDocumentView* view, bool arrange,
                      PtrArray* pasted) {
  std::unique_ptr<CGlobal> package = ReadArchivePackage(bytes, size);
  if (!package) return false;
  return PastePackage(target, *package, view, arrange, pasted);
}
