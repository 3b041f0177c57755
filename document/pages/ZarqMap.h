#pragma once
// Diagram pages (ZarqMaps) and the document's list of them.
//
// A drawn object names its page by index (bits 12-21 of its flags word);
// the list keeps the pages both by that index (slots may be empty) and in
// display order (the order of the page tabs and menus). The first page in
// display order is the default page: an object whose index has no page is
// drawn on, and reports, the default page. A document has at most
// kMaxPages pages; the list refuses more, and the loader's page-name table
// puts the objects of any further page on the default page.
//
// A page's image (the memory form undo uses) holds every field that
// describes the page, also the print flags and cached bounds that the file
// form leaves out; the selection and the auxiliary records (statistics,
// index, saved selection, print layout) are view state and are not part of
// it, so selecting never makes an undo step.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/base/RuntimeObject.h"
#include "document/editing/ObjectStore.h"
#include "foundation/dates/DateValue.h"

class CZarqMapList;
class UndoHistory;

enum : int32_t {
  kTypeZarqMapList = 118,
  kTypePageStatistics = 283,
  kTypePageIndexRecord = 284,
  kTypePageSavedSelection = 285,
  kTypePagePrintLayout = 286,
};

inline constexpr int32_t kMaxPages = 1000;
// The most page indexes bits 12-21 of a flags word can hold.
inline constexpr int32_t kPageIndexBits = 10;
// The name of new pages: "ZarqMap" and a number.
inline constexpr char16_t kPageNameStem[] = u"ZarqMap";
// Reported by the page-name table for a page name nothing resolves.
inline constexpr uint32_t kMsgUnknownPageName = 0x6D410472;

// The statistics of a page: counts of what lies on it.
class CPageStatistics final : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override { return kTypePageStatistics; }
  int32_t individuals = 0;
  int32_t hyperlinked = 0;
  int32_t families = 0;
  int32_t others = 0;
};

// The index record: the page's display position and its drawn objects.
class CPageIndexRecord final : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override { return kTypePageIndexRecord; }
  int32_t position = 0;
  PtrArray objects;
};

// A copy of the selection kept aside.
class CPageSavedSelection final : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override { return kTypePageSavedSelection; }
  PtrArray selection;
};

// What the print code worked out for the page (made on demand by it).
class CPagePrintLayout final : public IRuntimeObject {
 public:
  int32_t GetTypeCode() const override { return kTypePagePrintLayout; }
  int32_t scale = 100;
  int32_t pagesAcross = 1;
  int32_t pagesDown = 1;
};

class CZarqMap final : public CZarqObject {
 public:
  // Property ids of the page collection.
  enum : int32_t {
    kPropPageName = 30,
    kPropIndex = 31,
    kPropDescription = 32,
    kPropZoom = 34,
    kPropPosition = 35,
    kPropSelection = 36,
    kPropDrawingObjects = 37,
    kPropBoundaryRect = 38,
    kPropTitle = 39,
    kPropDateReference = 42,
    kPropPrintSinglePage = 45,
    kPropPrintLandscape = 46,
    kPropPrintScale = 47,
    kPropPrintPagesHorizontal = 48,
    kPropPrintPagesVertical = 49,
    kPropPrintPagesTotal = 50,
    kPropPrintIndividualsPerPage = 51,
    kPropPrintDimensionPaper = 52,
    kPropPrintArea = 53,
    kPropHardwareMargins = 54,
    kPropFamilies = 62,
    kPropIndividuals = 63,
    kPropHyperlinks = 64,
    kPropOtherObjects = 65,
    kPropBoundaryRectAlt = 66,
    kPropFirstCustomTag = 68,
  };
  // Items of the text list.
  enum : int32_t {
    kItemName = 0,
    kItemDescription = 1,
    kItemPrintScale = 2,
    kItemPrintAcross = 3,
    kItemPrintDown = 4,
    kItemTitle = 5,
    kItemPaper = 8,
    // The print flags in the compact file form only (see Serialize).
    kItemPrintFlags = 9,
  };
  static constexpr uint32_t kFlagLandscape = 1u << 16;
  static constexpr uint32_t kFlagSinglePage = 1u << 17;

  CZarqMap() noexcept = default;
  int32_t GetTypeCode() const override { return kTypeZarqMap; }
  IRuntimeObject* QueryKind(int32_t kind) override;
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  bool IsValid() override;
  bool IsUnnumbered() const override { return true; }

  // --- names and texts (PackedText)
  const char* GetPageName() const;
  std::u16string GetPageNameWide() const;
  void SetPageName(std::u16string_view name);
  TextBuffer& Texts() noexcept { return m_texts; }
  const TextBuffer& GetTexts() const noexcept { return m_texts; }

  uint32_t GetFlags() const noexcept { return m_flags; }
  int32_t GetZoom() const noexcept { return m_zoom; }
  void SetZoom(int32_t zoom) noexcept { m_zoom = zoom; }
  POINT GetScrollPosition() const noexcept { return {m_x, m_y}; }
  void SetScrollPosition(POINT p) noexcept { m_x = p.x, m_y = p.y; }
  const RECT& GetBounds() const noexcept { return m_bounds; }
  void SetBounds(const RECT& bounds, uint32_t stamp) noexcept { m_bounds = bounds, m_boundsStamp = stamp; }
  uint32_t GetBoundsStamp() const noexcept { return m_boundsStamp; }
  const DateValue& GetReferenceDate() const noexcept { return m_date; }
  PtrArray& Selection() noexcept { return m_selection; }

  // The list that holds the page (set by the list).
  CZarqMapList* GetList() const noexcept { return m_list; }
  void SetList(CZarqMapList* list) noexcept { m_list = list; }

  // The auxiliary records, or null.
  CPageStatistics* GetStatistics() const;
  CPageIndexRecord* GetIndexRecord() const;
  CPagePrintLayout* GetPrintLayout() const;
  CPagePrintLayout& GetOrCreatePrintLayout();
  // The page's tiles for the default printer (not kept).
  struct PrintCounts {
    int32_t scale = 100;
    int32_t pagesAcross = 1;
    int32_t pagesDown = 1;
  };
  PrintCounts CurrentPrintLayout() const;

 private:
  template <typename T>
  T* Child(int32_t type) const { return static_cast<T*>(GetChildOfType(type)); }
  IObjectStore* Store() const;

  uint32_t m_flags = 0;
  int32_t m_reserved = 0;
  int32_t m_zoom = 100;
  int32_t m_x = 0;
  int32_t m_y = 0;
  RECT m_bounds = {0, 0, 0, 0};
  uint32_t m_boundsStamp = 0;
  TextBuffer m_texts;
  PtrArray m_selection;
  DateValue m_date;
  int32_t m_reserved2 = 0;
  CZarqMapList* m_list = nullptr;
};

// A drawn object's flags word, as the page list reads it (the drawn classes
// install the reader; without one no object names a page).
using DrawnFlagsReader = uint32_t (*)(IRuntimeObject* object);
DrawnFlagsReader SetDrawnFlagsReader(DrawnFlagsReader reader);
// What a drawn object counts as in a page's statistics (the drawn classes
// install the classifier; without one every drawn object is "other").
enum class PageObjectCategory {
  kOther,
  kIndividual,
  // One of several hyperlinked copies of an individual; the principal copy
  // counts as an individual as well.
  kHyperlinkCopy,
  kPrincipalHyperlinkCopy,
  kFamily,
};
using PageObjectClassifier = PageObjectCategory (*)(IRuntimeObject* object);
PageObjectClassifier SetPageObjectClassifier(PageObjectClassifier classifier);

// One entry of a page menu; a separator has no page.
struct PageMenuItem {
  uint32_t command = 0;
  uint32_t flags = 0;
  const CZarqMap* page = nullptr;
};
inline constexpr uint32_t kPageMenuItemFlag = 0x1000000;
inline constexpr uint32_t kPageMenuColumnBreak = 0x20000000;
inline constexpr uint32_t kPageMenuWithSeparators = 0x20000000;
// The rows of one menu column on a screen of that height.
int32_t PageMenuRowsPerColumn(int32_t screenHeight, int32_t menuBarHeight);

// The page index of a drawn object's flags word.
inline int32_t PageIndexOfFlags(uint32_t flags) { return static_cast<int32_t>((flags >> 12) & 0x3FF); }

class CZarqMapList final : public IRuntimeObject {
 public:
  CZarqMapList() noexcept = default;
  // The pages belong to the document's store, not to the list.
  ~CZarqMapList() override = default;
  int32_t GetTypeCode() const override { return kTypeZarqMapList; }
  void Serialize(CObjectArchive& archive) override;

  // The store created pages are added to (the data object).
  void SetStore(IObjectStore* store) noexcept { m_store = store; }
  IObjectStore* GetStore() const noexcept { return m_store; }

  int32_t GetCount() const noexcept { return m_order.GetCount(); }
  PtrArray& ByIndex() noexcept { return m_byIndex; }
  PtrArray& DisplayOrder() noexcept { return m_order; }
  CZarqMap* GetDefaultPage() const { return m_order.At<CZarqMap>(0); }
  CZarqMap* GetPage(int32_t index) const;
  CZarqMap* GetPageOrNull(int32_t index) const;
  CZarqMap* GetPageAt(int32_t position) const { return m_order.At<CZarqMap>(position); }
  int32_t GetIndexAt(int32_t position) const;
  int32_t GetIndexOf(const CZarqMap* page) const { return page ? m_byIndex.Find(page) : -1; }
  int32_t GetPositionOf(const CZarqMap* page) const { return page ? m_order.Find(page) : -1; }
  // Null for an index without a page and for the default page.
  const char* GetPageName(int32_t index) const;
  int32_t PreviousPage(int32_t index) const;
  int32_t NextPage(int32_t index) const;

  // A new page at `position` in display order (clamped), at the first free
  // index; an empty name gives the next "ZarqMap<n>". Null once kMaxPages
  // pages exist.
  CZarqMap* AddPage(int32_t position, std::u16string_view name);
  CZarqMap* CreatePageAtIndex(int32_t index);
  // The loader's: stored at that index only. Null for an index outside
  // 0..kMaxPages-1 or one already taken.
  CZarqMap* CreateNamedPageAtIndex(int32_t index, std::u16string_view name);
  // Out of both lists; the page is not deleted.
  void RemovePage(CZarqMap* page);
  void RemovePageAt(int32_t index) { RemovePage(GetPageOrNull(index)); }
  bool IsNameFree(std::u16string_view name, const CZarqMap* except) const;
  // False for an empty name or one another page has.
  bool RenamePage(CZarqMap* page, std::u16string_view name);
  void MovePage(int32_t position, int32_t to);
  // "ZarqMap1" to "ZarqMap3" when there are no pages; added to the store.
  void CreateDefaultPages();
  // The pages among the objects, in order (after a load).
  void RebuildFrom(const PtrArray& objects);
  void SortByName();
  // Most individuals first (the statistics are counted again first).
  void SortByIndividuals(const PtrArray& objects);
  // Counts, for every page, what the drawn objects whose flags name it are.
  void UpdateStatistics(const PtrArray& objects);
  // The items of a menu of the named pages other than the current one:
  // command firstCommand + display position; past 20 pages in columns of
  // rowsPerColumn; separators 9996/9997 (first command 10000) or
  // 11998/11999 (12000) around them with kPageMenuWithSeparators when the
  // pages fill more than two columns.
  std::vector<PageMenuItem> BuildPageMenu(uint32_t firstCommand, uint32_t flags, const CZarqMap* current,
                                          int32_t rowsPerColumn) const;
  // Every page gets a cleared index record with its display position, and
  // the drawn objects are listed under the page their flags name.
  void UpdateIndexRecords(const PtrArray& objects);
  void SaveSelections();
  void RestoreSelections();
  void DropPrintLayouts();
  void ClearSelections();
  std::u16string NextDefaultName() const;

  // --- the same edits as one undo step each (the list must have a store)
  CZarqMap* InsertPageUndoable(UndoHistory& history, IUndoView* view, int32_t position, std::u16string_view name);
  bool RenamePageUndoable(UndoHistory& history, IUndoView* view, CZarqMap* page, std::u16string_view name);
  bool MovePageUndoable(UndoHistory& history, IUndoView* view, int32_t position, int32_t to);
  // Refused for the last page.
  bool RemovePageUndoable(UndoHistory& history, IUndoView* view, CZarqMap* page);

 private:
  CZarqMap* MakePage(std::u16string_view name);
  void AddToStore(CZarqMap* page);

  IObjectStore* m_store = nullptr;
  PtrArray m_byIndex;
  PtrArray m_order;
};

// The loader's table of page names: a name met in a file gets an index, the
// same index every time. The loader resolves names it knows; other names take
// the next free index, until kMaxPages pages: the objects of any further page
// go to the default page (kDefaultPageIndex).
class IPageNameResolver {
 public:
  virtual ~IPageNameResolver() = default;
  // The index of a page name the loader knows, or -1.
  virtual int32_t ResolvePageName(std::u16string_view name) { (void)name; return -1; }
  // A message for the load log with the name.
  virtual void ReportPageName(uint32_t messageId, std::u16string_view name) { (void)messageId, (void)name; }
};

inline constexpr int32_t kDefaultPageIndex = -1;

class CPageNameTable {
 public:
  explicit CPageNameTable(IPageNameResolver* resolver = nullptr) : m_resolver(resolver) {}
  // A PackedText name (a leading 0xFE byte marks UTF-8).
  int32_t LookupPageIndex(const char* packedName);
  int32_t LookupPageIndex(std::u16string_view name);
  // False for a known name or an index outside 0..kMaxPages-1.
  bool AddPageName(std::u16string_view name, int32_t index);
  void SetNextFreeIndex(int32_t index) { m_nextFree = index; }
  int32_t GetNextFreeIndex() const noexcept { return m_nextFree; }
  int32_t GetCount() const noexcept { return static_cast<int32_t>(m_names.size()); }
  // Every name whose index is at or above `firstFree` and has no page gets
  // one, added to the list's store; returns how many.
  int32_t CreateMissingPages(CZarqMapList& list, int32_t firstFree);
  int32_t GetOverflowCount() const noexcept { return m_overflow; }

 private:
  IPageNameResolver* m_resolver;
  std::unordered_map<std::u16string, int32_t> m_names;
  std::vector<std::u16string> m_order;
  int32_t m_nextFree = 0;
  int32_t m_overflow = 0;
};
