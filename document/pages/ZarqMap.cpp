/*
 * Implements a document's pages, the list that orders them and the table that turns page names
 * into indexes while a document is loaded. The list keeps each page in two arrays: m_byIndex,
 * whose slot number is what a draw object's flags refer to, and m_order, the sequence shown to the
 * user. Sorting and moving touch m_order alone, so objects stay on their pages. Derived data such
 * as statistics, index records, print layouts and saved selections hangs on a page as child
 * records, made on demand and refilled by the list. The undoable edits wrap the plain ones and
 * must record both arrays before changing them.
 */
#include "document/pages/ZarqMap.h"

#include <algorithm>
#include <cwchar>

#include "document/base/KindCodes.h"
#include "document/base/ObjectLists.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/PrintTiles.h"
#include "document/values/DateArchive.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"

namespace {

// Both hooks are null until installed. Without the reader no object can be assigned to a page, so
// index records and statistics stay empty; without the classifier each object counts as kOther.
DrawnFlagsReader g_flagsReader = nullptr;
PageObjectClassifier g_classifier = nullptr;

std::u16string PackedToWide(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

// Stores wide text as a packed item. The view need not end in a zero, but SetPackedFromWide takes
// a plain pointer, hence the terminated copy.
void SetItemWide(TextBuffer& list, int32_t item, std::u16string_view text) {
  TextBuffer packed;
  const std::u16string terminated(text);
  SetPackedFromWide(packed, terminated.c_str());
  SetItem(list, item, GetPacked(packed));
}


// The largest decimal number in a name, or -1 when it holds none.
int64_t LargestNumber(std::u16string_view name) {
  // Starts at -1 so that a name containing 0 differs from one without digits. "Map 12b3" gives 12:
  // the runs 12 and 3 are read separately and the larger one wins.
  int64_t best = -1;
  for (size_t i = 0; i < name.size();) {
    if (name[i] < u'0' || name[i] > u'9') {
      ++i;
      continue;
    }
    int64_t n = 0;
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
      // Saturate: a name with a huge number must not wrap round to a small one.
      n = std::min<int64_t>(n * 10 + (name[i] - u'0'), INT32_MAX);
    }
    best = std::max(best, n);
  }
  return best;
}

}  // namespace

// Returns the former reader so that a caller can put it back later.
DrawnFlagsReader SetDrawnFlagsReader(DrawnFlagsReader reader) {
  DrawnFlagsReader previous = g_flagsReader;
  g_flagsReader = reader;
  return previous;
}

PageObjectClassifier SetPageObjectClassifier(PageObjectClassifier classifier) {
  PageObjectClassifier previous = g_classifier;
  g_classifier = classifier;
  return previous;
}

int32_t PageMenuRowsPerColumn(int32_t screenHeight, int32_t menuBarHeight) {
  // The test keeps the divisor above zero. A screen of 1080 with a bar of 20 gives 1080 / 22 - 1 =
  // 48 rows; a height of 300 would give 12 and is raised to 15.
  const int32_t rows = menuBarHeight + 2 > 0 ? screenHeight / (menuBarHeight + 2) - 1 : 0;
  return std::max(rows, 15);
}

// ---------------------------------------------------------------------------
// CZarqMap

IRuntimeObject* CZarqMap::QueryKind(int32_t kind) { return kind == kTypeZarqMap ? this : CZarqObject::QueryKind(kind); }

const char* CZarqMap::GetPageName() const { return GetItem(m_texts, kItemName); }
std::u16string CZarqMap::GetPageNameWide() const { return PackedToWide(GetPageName()); }
void CZarqMap::SetPageName(std::u16string_view name) { SetItemWide(m_texts, kItemName, name); }

CPageStatistics* CZarqMap::GetStatistics() const { return Child<CPageStatistics>(kTypePageStatistics); }
CPageIndexRecord* CZarqMap::GetIndexRecord() const { return Child<CPageIndexRecord>(kTypePageIndexRecord); }
CPagePrintLayout* CZarqMap::GetPrintLayout() const { return Child<CPagePrintLayout>(kTypePagePrintLayout); }
// The new record is handed to the page through AdoptChild, so later calls find it by its type and
// return the same one.
CPagePrintLayout& CZarqMap::GetOrCreatePrintLayout() {
  if (CPagePrintLayout* layout = GetPrintLayout()) return *layout;
  auto* layout = new CPagePrintLayout;
  AdoptChild(layout);
  return *layout;
}

CZarqMap::PrintCounts CZarqMap::CurrentPrintLayout() const {
  // With a printer the layout is worked out afresh; without one, what the
  // last print job left stands, else one tile.
  if (GetPrinterMetrics().valid || !GetPrintLayout()) {
    // ComputeTiles works on the const page and leaves its print layout record alone;
    // ComputeTilesForPage is the variant that keeps the result.
    const TileGrid grid = ComputeTiles(*this);
    PrintCounts layout;
    layout.scale = grid.scale, layout.pagesAcross = grid.across, layout.pagesDown = grid.down;
    return layout;
  }
  const CPagePrintLayout* kept = GetPrintLayout();
  PrintCounts layout;
  layout.scale = kept->scale, layout.pagesAcross = kept->pagesAcross, layout.pagesDown = kept->pagesDown;
  return layout;
}

// A page outside a list has no store, so callers must test the result.
IObjectStore* CZarqMap::Store() const { return m_list ? m_list->GetStore() : nullptr; }

// An id that is known but has nothing to tell returns kPropOk and leaves the value empty. With
// kPropFlagStorage, values worked out from the printer or the layout are withheld, so that they
// are not taken for choices made on the page itself.
uint32_t CZarqMap::GetProperty(int32_t id, PropertyValue& value, uint32_t flags) {
  const bool storage = (flags & kPropFlagStorage) != 0;
  switch (id) {
    case kPropId:
    case kPropName:
    case kPropPageName: value.SetTextItem(m_texts, kItemName); return kPropOk;
    case kPropIndex: {
      if (!m_list) return kPropOk;
      const CPageIndexRecord* record = GetIndexRecord();
      // The position noted by UpdateIndexRecords is used when there is a record; otherwise the
      // list is searched.
      value.SetInteger(record ? record->position : m_list->GetPositionOf(this));
      return kPropOk;
    }
    case kPropDescription: value.SetTextItem(m_texts, kItemDescription); return kPropOk;
    case kPropTitle: value.SetTextItem(m_texts, kItemTitle); return kPropOk;
    case kPropPrintDimensionPaper:
      value.SetTextItem(m_texts, kItemPaper);
      // Without a dimension of its own the page prints on the printer's paper.
      if (value.IsEmpty() && !storage) {
        const std::string paper = PaperSizeText(GetPrinterMetrics());
        if (!paper.empty()) {
          value.SetPooledText(std::string_view(paper));
          value.AddFlags(kPvComputed);
        }
      }
      return kPropOk;
    case kPropZoom:
      // A zoom of 100 is reported as no value, as is a position of 0, 0 below.
      if (m_zoom != 100) value.SetInteger(m_zoom);
      return kPropOk;
    case kPropPosition:
      if (m_x || m_y) value.SetPoint(m_x, m_y);
      return kPropOk;
    case kPropSelection: value.SetList(&m_selection); return kPropOk;
    case kPropDrawingObjects:
      if (const CPageIndexRecord* record = GetIndexRecord()) value.SetList(&record->objects);
      return kPropOk;
    case kPropBoundaryRect:
    case kPropBoundaryRectAlt: value.SetRect(m_bounds); return kPropOk;
    case kPropDateReference:
      if (!m_date.IsEmpty()) value.SetDateRef(&m_date);
      return kPropOk;
    case kPropPrintSinglePage: value.SetBool((m_flags & kFlagSinglePage) != 0); return kPropOk;
    case kPropPrintLandscape: value.SetBool((m_flags & kFlagLandscape) != 0); return kPropOk;
    case kPropPrintScale:
    case kPropPrintPagesHorizontal:
    case kPropPrintPagesVertical: {
      // Needs the three property ids to be consecutive and in the same order as the items from
      // kItemPrintScale to kItemPrintDown. SetProperty relies on the same match.
      const int32_t item = kItemPrintScale + (id - kPropPrintScale);
      value.SetTextItem(m_texts, item);
      // Text the page holds itself wins. Otherwise the number comes from the current layout and is
      // marked kPvComputed, so that a caller can tell it from a stored choice.
      if (!value.IsEmpty() || storage) return kPropOk;
      const PrintCounts layout = CurrentPrintLayout();
      const int32_t n = id == kPropPrintScale ? layout.scale
                        : id == kPropPrintPagesHorizontal ? layout.pagesAcross
                                                           : layout.pagesDown;
      value.SetInteger(n);
      value.AddFlags(kPvComputed);
      return kPropOk;
    }
    case kPropPrintPagesTotal: {
      if (storage) return kPropOk;
      const PrintCounts layout = CurrentPrintLayout();
      // The product is formed in 64 bits and capped, since two 32-bit counts can exceed what the
      // integer value holds.
      value.SetInteger(static_cast<int32_t>(std::min<int64_t>(int64_t{layout.pagesAcross} * layout.pagesDown, INT32_MAX)));
      return kPropOk;
    }
    case kPropPrintIndividualsPerPage: {
      if (storage) return kPropOk;
      const PrintCounts layout = CurrentPrintLayout();
      const CPageStatistics* stats = GetStatistics();
      const int64_t pages = int64_t{layout.pagesAcross} * layout.pagesDown;
      const int32_t individuals = stats ? stats->individuals : 0;
      // Rounds up: 7 individuals on 2 sheets give (7 + 2 - 1) / 2 = 4. Without statistics the
      // count is 0, and a layout without sheets gives 0 instead of a division by zero.
      value.SetInteger(pages > 0 ? static_cast<int32_t>((individuals + pages - 1) / pages) : 0);
      return kPropOk;
    }
    case kPropPrintArea:
    case kPropHardwareMargins: {
      if (storage) return kPropOk;
      const PrinterMetrics& metrics = GetPrinterMetrics();
      const std::string text = id == kPropPrintArea ? PrintableAreaText(metrics) : HardwareMarginsText(metrics);
      if (!text.empty()) value.SetPooledText(std::string_view(text));
      return kPropOk;
    }
    case kPropFamilies:
    case kPropIndividuals:
    case kPropHyperlinks:
    case kPropOtherObjects: {
      const CPageStatistics* stats = GetStatistics();
      if (!stats) return kPropOk;
      // The order must follow the ids from kPropFamilies to kPropOtherObjects, because the id's
      // distance from the first one is the array index.
      const int32_t counts[] = {stats->families, stats->individuals, stats->hyperlinked, stats->others};
      value.SetInteger(counts[id - kPropFamilies]);
      return kPropOk;
    }
    default: break;
  }
  return CZarqObject::GetProperty(id, value, flags);
}

// Each value is converted and checked before the field it belongs to is changed, so a refused
// value leaves the page as it was. Ids not dealt with here go on to the base class.
uint32_t CZarqMap::SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) {
  switch (id) {
    // Accepted without effect, although GetProperty answers this id with the page name.
    case kPropId: return kPropOk;
    case kPropName:
    case kPropPageName: {
      const PropertyText text = value.ToText();
      // An empty name is ignored and the old one stays, whereas an empty description or title
      // below clears the item.
      if (!text.IsEmpty()) SetItem(m_texts, kItemName, text.GetOrEmpty());
      return kPropOk;
    }
    case kPropDescription: SetItem(m_texts, kItemDescription, value.ToText().GetOrEmpty()); return kPropOk;
    case kPropTitle: SetItem(m_texts, kItemTitle, value.ToText().GetOrEmpty()); return kPropOk;
    case kPropPrintDimensionPaper: {
      const PropertyText text = value.ToText();
      // Empty text skips the check and removes the page's own dimension, after which GetProperty
      // falls back to the printer's paper. Other text must parse, but it is stored as it was
      // given, not in a normalized form.
      if (!text.IsEmpty()) {
        double w = 0, h = 0;
        if (!ParsePaperDimension(PackedTextToNarrow(text.GetOrEmpty()), w, h)) return kPropWrongType;
      }
      SetItem(m_texts, kItemPaper, text.GetOrEmpty());
      return kPropOk;
    }
    case kPropZoom: {
      int32_t zoom = 0;
      const uint32_t result = value.ToInteger(zoom);
      if (result != kPropOk) return result;
      m_zoom = zoom;
      return kPropOk;
    }
    case kPropPosition: {
      // The y axis as the getter gives it: the file's sign undone, so that a
      // page's position does not turn over at every load.
      POINT p{};
      if (value.IsKind(kPvPoint)) {
        p = {value.GetWord1(), value.GetWord2()};
      } else if (const uint32_t result = value.ToPair(p); result != kPropOk) {
        return result;
      }
      // Multiplied in 64 bits because turning the sign of INT32_MIN gives 2147483648, which does
      // not fit; the range test then refuses it instead of letting it overflow.
      const int64_t y = static_cast<int64_t>(p.y) * GetYSign();
      if (y < INT32_MIN || y > INT32_MAX) return kPropWrongType;
      m_x = p.x, m_y = static_cast<int32_t>(y);
      return kPropOk;
    }
    case kPropSelection: {
      PtrArray list;
      const uint32_t result = value.ToList(list, kKindDrawObject);
      // A missing value is no error here: the local list, which starts out empty, still replaces
      // the selection.
      if (result != kPropOk && result != kPropNoValue) return result;
      m_selection.TakeOver(list);
      return kPropOk;
    }
    case kPropBoundaryRect:
    case kPropBoundaryRectAlt: {
      RECT r;
      const uint32_t result = value.ToRect(r);
      if (result != kPropOk) return result;
      m_bounds = r;
      return kPropOk;
    }
    case kPropDateReference: {
      DateValue date;
      // A real date value is copied as it is; anything else goes through its text. Empty text
      // leaves the fresh DateValue and so clears the page's date, while text that does not parse
      // returns before m_date is touched.
      if (const DateValue* given = value.GetDateValue()) {
        date = *given;
      } else {
        const PropertyText text = value.ToText();
        if (!text.IsEmpty() && !date.Parse(text.ToWide())) return kPropWrongType;
      }
      m_date = date;
      // Layouts are thrown away for a typed change only; other callers of this property do not
      // trigger that work. A page without a list has no store to tell.
      if ((flags & kPropFlagTyped) != 0) {
        if (IObjectStore* store = Store()) store->InvalidateAllLayouts();
      }
      return kPropOk;
    }
    case kPropPrintSinglePage:
    case kPropPrintLandscape: {
      const uint32_t bit = id == kPropPrintSinglePage ? kFlagSinglePage : kFlagLandscape;
      m_flags = value.IsTrue() ? (m_flags | bit) : (m_flags & ~bit);
      return kPropOk;
    }
    case kPropPrintScale:
    case kPropPrintPagesHorizontal:
    case kPropPrintPagesVertical: {
      // The three are alternatives: the one given replaces the others.
      const PropertyText text = value.ToText();
      // With scale "80" stored, setting the horizontal pages to "2" leaves scale and vertical
      // pages empty. Setting any of the three to empty text clears them all, and the layout is
      // then computed without them.
      for (int32_t item = kItemPrintScale; item <= kItemPrintDown; ++item) SetItem(m_texts, item, "");
      SetItem(m_texts, kItemPrintScale + (id - kPropPrintScale), text.GetOrEmpty());
      return kPropOk;
    }
    // These are derived from the list, the objects or the printer and cannot be set. They are
    // refused here so that the base class is not asked.
    case kPropIndex:
    case kPropDrawingObjects:
    case kPropPrintPagesTotal:
    case kPropPrintIndividualsPerPage:
    case kPropPrintArea:
    case kPropHardwareMargins:
    case kPropFamilies:
    case kPropIndividuals:
    case kPropHyperlinks:
    case kPropOtherObjects: return kPropNotHandled;
    default: break;
  }
  return CZarqObject::SetProperty(id, value, flags);
}

void CZarqMap::Serialize(CObjectArchive& archive) {
  CZarqObject::Serialize(archive);
  // Taken before any field is read, for the comparison at the end that decides whether layouts
  // must be redone.
  const DateValue dateBefore = m_date;
  if (archive.IsFullPass()) {
    // The memory form holds every field that describes the page, so that
    // each change of one undoes.
    archive.TransferUInt32(m_flags);
    archive.TransferUInt32(m_boundsStamp);
    archive.TransferInt32(m_reserved2);
  }
  if (archive.IsFullPass() || (archive.GetMode() & kArchiveFileForm) != 0) {
    // The order of these words is the stored order. Reading and writing share the loop, so moving
    // an entry changes the format.
    int32_t* words[] = {&m_reserved, &m_zoom, &m_x, &m_y, &m_bounds.left, &m_bounds.top, &m_bounds.right, &m_bounds.bottom};
    for (int32_t* word : words) archive.TransferInt32(*word);
  }
  if (archive.IsFileForm() && !archive.IsFullPass()) {
    // The compact file form has no word for the print flags; they ride in a
    // spare item of the text list, which older readers keep as an unknown
    // item and older files simply lack.
    if (archive.IsWriting()) {
      // The flags item is added to a copy, so writing a file does not leave it behind in the
      // page's own text list.
      TextBuffer texts;
      texts.Assign(m_texts.GetData(), m_texts.GetLength());
      std::string flags;
      if (m_flags & kFlagLandscape) flags += 'L';
      if (m_flags & kFlagSinglePage) flags += 'S';
      if (!flags.empty()) SetItem(texts, kItemPrintFlags, flags.c_str());
      ArchiveTransferItems(archive, texts);
    } else {
      ArchiveTransferItems(archive, m_texts);
      const std::string flags = GetItem(m_texts, kItemPrintFlags) ? GetItem(m_texts, kItemPrintFlags) : "";
      // Without the item, m_flags stays as it is. With it, both bits are set from the letters: "S"
      // turns single page on and landscape off. The item is then removed, so that m_flags remains
      // the one place that holds them.
      if (!flags.empty()) {
        m_flags &= ~(kFlagLandscape | kFlagSinglePage);
        if (flags.find('L') != std::string::npos) m_flags |= kFlagLandscape;
        if (flags.find('S') != std::string::npos) m_flags |= kFlagSinglePage;
        ClearItem(m_texts, kItemPrintFlags);
      }
    }
  } else {
    ArchiveTransferItems(archive, m_texts);
  }
  const uint32_t mode = archive.GetMode();
  // The selection is left out of the full pass and of the pass for back references.
  if ((mode & kArchiveFullPass) == 0 && mode != kArchivePassBackReferences) ArchiveTransferMemberList(archive, m_selection);
  ArchiveTransferDateValue(archive, m_date);
  // Reading from memory puts an earlier state of the page back, so the store is told that pages
  // were restored. Layouts are dropped only if the date really differs.
  if (mode == kArchiveModeReadMemory) {
    if (IObjectStore* store = Store()) {
      store->PagesRestored();
      if (!(dateBefore == m_date)) store->InvalidateAllLayouts();
    }
  }
}

bool CZarqMap::IsValid() {
  // A page the user keeps in the list stays, even with nothing on it; only
  // a page outside the list (an orphan of a load) goes when unreferenced.
  if (m_list && m_list->GetPositionOf(this) >= 0) return true;
  return !BackReferences().IsEmpty();
}

// ---------------------------------------------------------------------------
// CZarqMapList

CZarqMap* CZarqMapList::GetPageOrNull(int32_t index) const {
  // A valid index may still give null, because RemovePage empties a slot without closing the gap.
  if (index < 0 || index >= m_byIndex.GetCount()) return nullptr;
  return m_byIndex.At<CZarqMap>(index);
}

CZarqMap* CZarqMapList::GetPage(int32_t index) const {
  CZarqMap* page = GetPageOrNull(index);
  // An index without a page leads to the default page, so callers that must notice the gap use
  // GetPageOrNull.
  return page ? page : GetDefaultPage();
}

int32_t CZarqMapList::GetIndexAt(int32_t position) const { return GetIndexOf(GetPageAt(position)); }

const char* CZarqMapList::GetPageName(int32_t index) const {
  CZarqMap* page = GetPageOrNull(index);
  // The default page counts as unnamed here: null is returned for it as well as for an empty slot.
  if (!page || page == GetDefaultPage()) return nullptr;
  return page->GetPageName();
}

// Goes from index to position, one step back, and to an index again, since neighbours on screen
// need not have neighbouring indexes. On the first page, or for an index whose page is not in the
// order, the same index comes back. NextPage does the same at the other end.
int32_t CZarqMapList::PreviousPage(int32_t index) const {
  const int32_t position = GetPositionOf(GetPageOrNull(index));
  if (position <= 0) return index;
  return GetIndexAt(position - 1);
}

int32_t CZarqMapList::NextPage(int32_t index) const {
  const int32_t position = GetPositionOf(GetPageOrNull(index));
  if (position < 0 || position + 1 >= m_order.GetCount()) return index;
  return GetIndexAt(position + 1);
}

// Continues from the largest number found in any page name: names with 2 and 7 give 8. If no name
// holds a number, the page count is used, so two such pages lead to 3. The 64-bit sum also holds
// INT32_MAX + 1, which LargestNumber's limit makes possible.
std::u16string CZarqMapList::NextDefaultName() const {
  int64_t largest = -1;
  for (void* item : m_order) largest = std::max(largest, LargestNumber(static_cast<CZarqMap*>(item)->GetPageNameWide()));
  const int64_t n = largest >= 0 ? largest : m_order.GetCount();
  std::u16string name(kPageNameStem);
  for (char c : std::to_string(n + 1)) name += static_cast<char16_t>(c);
  return name;
}

// The new page belongs to neither array yet and is not in the store; the callers see to both as
// they need.
CZarqMap* CZarqMapList::MakePage(std::u16string_view name) {
  auto* page = new CZarqMap;
  page->SetPageName(name);
  page->SetList(this);
  return page;
}

void CZarqMapList::AddToStore(CZarqMap* page) {
  if (!m_store) return;
  PtrArray one;
  one.Add(page);
  m_store->AddList(one);
}

// Does not add the page to the store. InsertPageUndoable hands it to the history's RecordInsert
// instead. Returns null once the order holds kMaxPages pages.
CZarqMap* CZarqMapList::AddPage(int32_t position, std::u16string_view name) {
  if (m_order.GetCount() >= kMaxPages) return nullptr;
  // The generated name is a temporary that lives until this statement ends; MakePage copies it
  // into the page before that.
  CZarqMap* page = MakePage(name.empty() ? std::u16string_view(NextDefaultName()) : name);
  // A position beyond the end appends: with 3 pages, 99 becomes 3.
  position = std::clamp(position, 0, m_order.GetCount());
  m_order.InsertAt(position, page);
  m_byIndex.AddToFirstEmpty(page);
  return page;
}

// Refuses an index out of range or already taken, so an existing page is not overwritten. The name
// counts from one: index 4 gives the stem followed by 5. The page goes to the end of the order,
// whatever its index.
CZarqMap* CZarqMapList::CreatePageAtIndex(int32_t index) {
  if (index < 0 || index >= kMaxPages || GetPageOrNull(index)) return nullptr;
  std::u16string name(kPageNameStem);
  for (char c : std::to_string(index + 1)) name += static_cast<char16_t>(c);
  CZarqMap* page = MakePage(name);
  m_byIndex.SetAtGrow(index, page);
  m_order.Add(page);
  return page;
}

CZarqMap* CZarqMapList::CreateNamedPageAtIndex(int32_t index, std::u16string_view name) {
  if (index < 0 || index >= kMaxPages || GetPageOrNull(index)) return nullptr;
  CZarqMap* page = MakePage(name);
  m_byIndex.SetAtGrow(index, page);
  return page;
}

// Takes the page out of both arrays but does not delete it, so an undo can bring the same object
// back.
void CZarqMapList::RemovePage(CZarqMap* page) {
  if (!page) return;
  m_order.Remove(page);
  const int32_t index = m_byIndex.Find(page);
  // The slot is set to null rather than removed. Closing the gap would shift the later indexes,
  // and the objects' flags would then refer to the wrong pages.
  if (index >= 0) m_byIndex.GetItems()[index] = nullptr;
}

// Compares names exactly, including case. The page given as `except` is skipped, so that a page
// may be renamed to the name it already has.
bool CZarqMapList::IsNameFree(std::u16string_view name, const CZarqMap* except) const {
  for (void* item : m_order) {
    auto* page = static_cast<CZarqMap*>(item);
    if (page != except && page->GetPageNameWide() == name) return false;
  }
  return true;
}

bool CZarqMapList::RenamePage(CZarqMap* page, std::u16string_view name) {
  if (!page || name.empty() || !IsNameFree(name, page)) return false;
  page->SetPageName(name);
  return true;
}

void CZarqMapList::MovePage(int32_t position, int32_t to) {
  const int32_t n = m_order.GetCount();
  if (position < 0 || position >= n) return;
  // The target is the position after the page has been taken out: in A B C D, moving 0 to 2 gives
  // B C A D. Clamping to n - 1 keeps the insertion inside the shortened list.
  to = std::clamp(to, 0, n - 1);
  void* page = m_order.GetAt(position);
  m_order.RemoveAt(position);
  m_order.InsertAt(to, page);
}

void CZarqMapList::CreateDefaultPages() {
  // Pages that already exist are left alone, so a second call does nothing.
  if (!m_order.IsEmpty()) return;
  for (int32_t i = 0; i < 3; ++i) AddToStore(CreatePageAtIndex(i));
}

// Finds the pages among all objects, attaches them to this list and takes their sequence as the
// order.
void CZarqMapList::RebuildFrom(const PtrArray& objects) {
  m_order.RemoveAll();
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && object->GetTypeCode() == kTypeZarqMap) {
      static_cast<CZarqMap*>(object)->SetList(this);
      m_order.Add(object);
    }
  }
  // Indexes are assigned anew without gaps: the second page found gets index 1.
  m_byIndex.Copy(m_order);
}

// Reorders m_order and leaves m_byIndex alone, so the objects keep their pages. Pages whose names
// compare equal keep their relative order.
void CZarqMapList::SortByName() {
  std::vector<CZarqMap*> pages;
  for (void* item : m_order) pages.push_back(static_cast<CZarqMap*>(item));
  std::stable_sort(pages.begin(), pages.end(), [](CZarqMap* a, CZarqMap* b) {
    const std::u16string x = a->GetPageNameWide(), y = b->GetPageNameWide();
    // wcscoll takes wchar_t strings, so the names are copied unit by unit. It compares by the
    // collation rules of the C locale in force, not by code values.
    const std::wstring wx(x.begin(), x.end()), wy(y.begin(), y.end());
    return std::wcscoll(wx.c_str(), wy.c_str()) < 0;
  });
  m_order.RemoveAll();
  for (CZarqMap* page : pages) m_order.Add(page);
}

// Works in two passes. The first gives each page in the order an emptied record with its current
// position; the second files the draw objects under the page their flags refer to. Emptying first
// keeps a repeated call from listing objects twice.
void CZarqMapList::UpdateIndexRecords(const PtrArray& objects) {
  for (int32_t position = 0; position < m_order.GetCount(); ++position) {
    CZarqMap* page = GetPageAt(position);
    CPageIndexRecord* record = page->GetIndexRecord();
    if (!record) {
      record = new CPageIndexRecord;
      page->AdoptChild(record);
    }
    record->objects.RemoveAll();
    record->position = position;
  }
  // Without a reader the positions are up to date but the object lists stay empty.
  if (!g_flagsReader) return;
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || !object->QueryKind(kKindDrawObject)) continue;
    const int32_t index = PageIndexOfFlags(g_flagsReader(object));
    if (index >= kMaxPages) continue;
    if (CZarqMap* page = GetPageOrNull(index)) page->GetIndexRecord()->objects.Add(object);
  }
}

// Counts from zero at each call, in the same two passes as UpdateIndexRecords. An object whose
// index has no page is not counted anywhere.
void CZarqMapList::UpdateStatistics(const PtrArray& objects) {
  for (void* item : m_order) {
    auto* page = static_cast<CZarqMap*>(item);
    CPageStatistics* stats = page->GetStatistics();
    if (!stats) {
      stats = new CPageStatistics;
      page->AdoptChild(stats);
    }
    stats->individuals = stats->hyperlinked = stats->families = stats->others = 0;
  }
  if (!g_flagsReader) return;
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || !object->QueryKind(kKindDrawObject)) continue;
    CZarqMap* page = GetPageOrNull(PageIndexOfFlags(g_flagsReader(object)));
    if (!page) continue;
    CPageStatistics& stats = *page->GetStatistics();
    switch (g_classifier ? g_classifier(object) : PageObjectCategory::kOther) {
      case PageObjectCategory::kIndividual: ++stats.individuals; break;
      // Counted twice on purpose of both totals: one plain individual, one principal copy and one
      // other hyperlink copy give 2 individuals and 2 hyperlinked.
      case PageObjectCategory::kPrincipalHyperlinkCopy: ++stats.individuals, ++stats.hyperlinked; break;
      case PageObjectCategory::kHyperlinkCopy: ++stats.hyperlinked; break;
      case PageObjectCategory::kFamily: ++stats.families; break;
      case PageObjectCategory::kOther: ++stats.others; break;
    }
  }
}

void CZarqMapList::SortByIndividuals(const PtrArray& objects) {
  // Must come first: it gives each page in the order a statistics record, which the comparison
  // below uses without a null test.
  UpdateStatistics(objects);
  std::vector<CZarqMap*> pages;
  for (void* item : m_order) pages.push_back(static_cast<CZarqMap*>(item));
  // Most individuals first; equal counts keep their order. Without a flags reader all counts are 0
  // and nothing moves.
  std::stable_sort(pages.begin(), pages.end(), [](CZarqMap* a, CZarqMap* b) {
    return a->GetStatistics()->individuals > b->GetStatistics()->individuals;
  });
  m_order.RemoveAll();
  for (CZarqMap* page : pages) m_order.Add(page);
}

std::vector<PageMenuItem> CZarqMapList::BuildPageMenu(uint32_t firstCommand, uint32_t flags, const CZarqMap* current,
                                                      int32_t rowsPerColumn) const {
  std::vector<PageMenuItem> items;
  rowsPerColumn = std::max(rowsPerColumn, 1);
  // Column breaks depend on the number of pages in the order, even if some of them are then
  // skipped as current or unnamed.
  const bool columns = m_order.GetCount() > 20;
  const bool separators = (flags & kPageMenuWithSeparators) != 0 && (firstCommand == 10000 || firstCommand == 12000) &&
                          m_order.GetCount() > 2 * rowsPerColumn;
  // The two extra entries enclose the list with neighbouring ids: 9996 and 9997 for commands from
  // 10000, 11998 and 11999 for those from 12000.
  const uint32_t before = firstCommand == 10000 ? 9996 : 11998;
  if (separators) items.push_back({before, 0, nullptr});
  int32_t row = 0;
  for (int32_t position = 0; position < m_order.GetCount(); ++position) {
    const CZarqMap* page = GetPageAt(position);
    const char* name = page->GetPageName();
    if (page == current || !name || !*name) continue;
    uint32_t itemFlags = kPageMenuItemFlag;
    if (columns && row > 0 && row % rowsPerColumn == 0) itemFlags |= kPageMenuColumnBreak;
    // The command carries the position in the order, not the row. If position 1 is skipped, the
    // next entry is still firstCommand + 2, so a command leads back to its page; `row` serves the
    // column breaks only.
    items.push_back({firstCommand + static_cast<uint32_t>(position), itemFlags, page});
    ++row;
  }
  if (separators) items.push_back({before + 1, 0, nullptr});
  return items;
}

// Puts a copy of each selection in a child record, reusing one left from an earlier save. The
// page's current selection is not changed.
void CZarqMapList::SaveSelections() {
  for (void* item : m_order) {
    auto* page = static_cast<CZarqMap*>(item);
    auto* saved = static_cast<CPageSavedSelection*>(page->GetChildOfType(kTypePageSavedSelection));
    if (!saved) {
      saved = new CPageSavedSelection;
      page->AdoptChild(saved);
    }
    saved->selection.Copy(page->Selection());
  }
}

void CZarqMapList::RestoreSelections() {
  for (void* item : m_order) {
    auto* page = static_cast<CZarqMap*>(item);
    auto* saved = static_cast<CPageSavedSelection*>(page->GetChildOfType(kTypePageSavedSelection));
    if (!saved) continue;
    // The record is deleted after its list has been handed over, and `saved` must not be used from
    // then on. Pages without a record keep their selection, so a second restore changes nothing.
    page->Selection().TakeOver(saved->selection);
    page->DeleteChild(kTypePageSavedSelection);
  }
}

void CZarqMapList::DropPrintLayouts() {
  // Without its record a page has its layout computed again by CurrentPrintLayout, even when no
  // printer is known.
  for (void* item : m_order) static_cast<CZarqMap*>(item)->DeleteChild(kTypePagePrintLayout);
}

void CZarqMapList::ClearSelections() {
  for (void* item : m_order) static_cast<CZarqMap*>(item)->Selection().RemoveAll();
}

void CZarqMapList::Serialize(CObjectArchive& archive) {
  IRuntimeObject::Serialize(archive);
  // Both lists name pages only: anything else in them is damaged data.
  archive.TransferRefArray(m_byIndex, kTypeZarqMap);
  // The index array comes before the order in the stored form, and the two must not change places.
  archive.TransferRefArray(m_order, kTypeZarqMap);
  if (archive.GetMode() == kArchiveModeReadMemory) {
    // A page does not store which list it belongs to, so the link is set again for the pages read
    // back.
    for (void* item : m_order) static_cast<CZarqMap*>(item)->SetList(this);
    if (m_store) m_store->PagesRestored();
  }
}

// --- undoable edits

CZarqMap* CZarqMapList::InsertPageUndoable(UndoHistory& history, IUndoView* view, int32_t position,
                                           std::u16string_view name) {
  // Tested before the transaction opens. AddPage has the same limit, so past this point it does
  // not return null for it.
  if (m_order.GetCount() >= kMaxPages) return nullptr;
  history.BeginTransaction(u"Insert page", 0);
  // Both arrays are recorded before AddPage changes them; recorded later, they would already
  // contain the new page.
  history.RecordListChange(&m_byIndex);
  history.RecordListChange(&m_order);
  CZarqMap* page = AddPage(position, name);
  PtrArray one;
  one.Add(page);
  history.RecordInsert(view, one);
  history.EndTransaction(view);
  return page;
}

bool CZarqMapList::RenamePageUndoable(UndoHistory& history, IUndoView* view, CZarqMap* page, std::u16string_view name) {
  // The same conditions as in RenamePage, tested early so that a refused name does not open a
  // transaction.
  if (!page || name.empty() || !IsNameFree(name, page)) return false;
  history.BeginTransaction(u"Rename page", 0);
  // The page is noted while it still has its old name.
  history.NoteChange(page);
  RenamePage(page, name);
  history.EndTransaction(view);
  return true;
}

bool CZarqMapList::MovePageUndoable(UndoHistory& history, IUndoView* view, int32_t position, int32_t to) {
  if (position < 0 || position >= m_order.GetCount()) return false;
  history.BeginTransaction(u"Move page", 0);
  // A move leaves the indexes alone, so the order is the one array to record. `to` needs no test,
  // as MovePage clamps it.
  history.RecordListChange(&m_order);
  MovePage(position, to);
  // Moving a page to where it already stands changes nothing, for instance when a target past the
  // end is clamped for the last page.
  history.DropUnchangedListChange();
  history.EndTransaction(view);
  return true;
}

bool CZarqMapList::RemovePageUndoable(UndoHistory& history, IUndoView* view, CZarqMap* page) {
  // The last remaining page cannot be deleted, nor can a page that is not in the order.
  if (!page || m_order.GetCount() <= 1 || GetPositionOf(page) < 0) return false;
  history.BeginTransaction(u"Delete page", 0);
  history.RecordListChange(&m_byIndex);
  history.RecordListChange(&m_order);
  RemovePage(page);
  PtrArray one;
  one.Add(page);
  history.RecordDelete(view, one);
  history.EndTransaction(view);
  return true;
}

// ---------------------------------------------------------------------------
// CPageNameTable

int32_t CPageNameTable::LookupPageIndex(const char* packedName) {
  if (!packedName) return kDefaultPageIndex;
  // A leading 0xFE marks UTF-8 in a PackedText; names from the loader's
  // attribute texts may carry it.
  return LookupPageIndex(PackedToWide(packedName));
}

int32_t CPageNameTable::LookupPageIndex(std::u16string_view name) {
  const std::u16string key(name);
  // A name seen before keeps its index, so the resolver is asked, and an unknown name reported,
  // once per name.
  auto found = m_names.find(key);
  if (found != m_names.end()) return found->second;
  int32_t index = m_resolver ? m_resolver->ResolvePageName(name) : -1;
  if (index < 0 || index >= kMaxPages) {
    if (m_resolver) m_resolver->ReportPageName(kMsgUnknownPageName, name);
    // Past the most pages a document may have, the objects go to the
    // default page rather than into an index the flags cannot hold.
    if (m_nextFree >= kMaxPages) {
      ++m_overflow;
      index = kDefaultPageIndex;
    } else {
      // With the next free index at 5, a first unknown name gets 5 and a second one 6; asking for
      // the first again still gives 5.
      index = m_nextFree++;
    }
  }
  m_names.emplace(key, index);
  m_order.push_back(key);
  return index;
}

bool CPageNameTable::AddPageName(std::u16string_view name, int32_t index) {
  if (index < 0 || index >= kMaxPages) return false;
  const std::u16string key(name);
  // A known name keeps its first index; the order and the next free index then stay untouched as
  // well.
  if (!m_names.emplace(key, index).second) return false;
  m_order.push_back(key);
  // Moves past the index just taken: index 7 makes 8 the lowest one that LookupPageIndex hands out
  // to unknown names.
  m_nextFree = std::max(m_nextFree, index + 1);
  return true;
}

// Goes through the names in the order they were first met, and returns how many pages it made.
// Indexes below `firstFree` are left out.
int32_t CPageNameTable::CreateMissingPages(CZarqMapList& list, int32_t firstFree) {
  int32_t made = 0;
  for (const std::u16string& name : m_order) {
    const int32_t index = m_names[name];
    // A filled slot is skipped, so if two names share an index, the first one names the page.
    if (index < firstFree || index < 0 || list.GetPageOrNull(index)) continue;
    CZarqMap* page = list.CreateNamedPageAtIndex(index, name);
    if (!page) continue;
    if (IObjectStore* store = list.GetStore()) {
      PtrArray one;
      one.Add(page);
      store->AddList(one);
    }
    ++made;
  }
  return made;
}
