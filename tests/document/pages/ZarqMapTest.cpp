/*
 * Exercises the page list of a document, the pages themselves and the table that maps page names
 * to indexes. A page has both a position, which moves with the order, and an index, which objects
 * carry in their flags word. The fixture ties a list, a store and an undo history together:
 * undoable edits go through the history, which restores pages from byte images and puts objects
 * back into the store. Later tests install process-wide callbacks to classify drawn objects, and
 * build pages from names through the name table.
 */
#include "document/pages/ZarqMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/editing/UndoHistory.h"
#include "foundation/text/PackedText.h"
#include "tests/document/DocumentTestKinds.h"
#include "tests/document/UndoTestStore.h"

using namespace testkinds;

namespace {

// Gives an empty string for a null pointer, so a missing page name can be compared without a
// separate check.
std::u16string Wide(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

// Counts the two notifications that the undo tests look at; both counters start at zero for each
// test, because the fixture is built anew.
class PageStore : public UndoTestStore {
 public:
  int pageRestores = 0;
  int layoutInvalidations = 0;
  void PagesRestored() override { ++pageRestores; }
  void InvalidateAllLayouts() override { ++layoutInvalidations; }
};

class ZarqMapTest : public ::testing::Test {
 protected:
  // The list needs its store before the default pages are created, since creating them also adds
  // three objects to that store. Note checking is switched on last, so this setup is not held
  // against the history.
  void SetUp() override {
    list.SetStore(&store);
    list.CreateDefaultPages();
    history.SetOwner(&store);
    history.SetVerifyNotes(true);
  }
  // Runs after each fixture test: a page changed inside a transaction without being noted first
  // would show up here as a nonzero count.
  void TearDown() override { EXPECT_EQ(history.GetUnnotedChangeCount(), 0); }
  // Lists names by position, not by index, so it shows the effect of moves and sorting.
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetPageAt(i)->GetPageNameWide());
    return out;
  }
  // Appends a page and registers it in the store as well, which AddPage leaves to its caller. At
  // the page limit AddPage returns null, and then the store is not touched and null is passed on.
  CZarqMap* Add(std::u16string_view name) {
    CZarqMap* page = list.AddPage(list.GetCount(), name);
    if (page) {
      PtrArray one;
      one.Add(page);
      store.AddList(one);
    }
    return page;
  }

  PageStore store;
  CZarqMapList list;
  UndoHistory history;
  UndoTestView view;
};

TEST_F(ZarqMapTest, ANewDocumentHasThreeNamedPages) {
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"ZarqMap1", u"ZarqMap2", u"ZarqMap3"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetIndexAt(i), i);
  EXPECT_EQ(store.objects.GetCount(), 3);
  EXPECT_EQ(list.GetPageName(0), nullptr) << "objects on the default page name no page";
  EXPECT_EQ(Wide(list.GetPageName(2)), u"ZarqMap3");
  // An unknown index falls back to the default page in GetPage, while GetPageOrNull reports it as
  // null. Callers that must tell a missing page apart need the second one.
  EXPECT_EQ(list.GetPage(77), list.GetDefaultPage());
  EXPECT_EQ(list.GetPageOrNull(77), nullptr);
  // Stepping past the last page stays where it is instead of wrapping round to the first.
  EXPECT_EQ(list.NextPage(2), 2);
  EXPECT_EQ(list.PreviousPage(1), 0);
  list.CreateDefaultPages();
  EXPECT_EQ(list.GetCount(), 3) << "only a document without pages gets them";
}

TEST_F(ZarqMapTest, NewPagesAreNumberedAfterTheLargestNumberInAnyName) {
  ASSERT_TRUE(list.RenamePage(list.GetPageAt(0), u"Family 1"));
  ASSERT_TRUE(list.RenamePage(list.GetPageAt(1), u"Trip of 1950"));
  ASSERT_TRUE(list.RenamePage(list.GetPageAt(2), u"Notes"));
  // The largest number in the three names is 1950, wherever it stands in the text, so the next
  // page gets 1951.
  EXPECT_EQ(Add(u"")->GetPageNameWide(), u"ZarqMap1951");

  ASSERT_TRUE(list.RenamePage(list.GetPageAt(0), u"A"));
  ASSERT_TRUE(list.RenamePage(list.GetPageAt(1), u"B"));
  ASSERT_TRUE(list.RenamePage(list.GetPageAt(3), u"C"));
  EXPECT_EQ(Add(u"")->GetPageNameWide(), u"ZarqMap5") << "no numbers: the page count plus one";

  ASSERT_TRUE(list.RenamePage(list.GetPageAt(0), u"ZarqMap99999999999999"));
  // The digits are capped at 2147483647 and then one is added, which gives 2147483648. The sum
  // therefore has to be formed in a type wider than int32_t.
  EXPECT_EQ(Add(u"")->GetPageNameWide(), u"ZarqMap2147483648") << "a huge number saturates, never wraps";

  // A removed page's index slot is the next one filled.
  CZarqMap* second = list.GetPageOrNull(1);
  // Removing a page from the list does not free it. The pointer stays usable until the test takes
  // the page out of the store and deletes it, in that order, so that the store keeps no dangling
  // pointer.
  list.RemovePage(second);
  EXPECT_EQ(list.GetPageOrNull(1), nullptr);
  CZarqMap* added = Add(u"Refill");
  EXPECT_EQ(list.GetIndexOf(added), 1);
  // The refilled index says nothing about the order: the new page has index 1 but stands last.
  EXPECT_EQ(list.GetPositionOf(added), list.GetCount() - 1);
  store.objects.Remove(second);
  delete second;
}

TEST_F(ZarqMapTest, RenamingRefusesEmptyAndDuplicateNamesButNotCase) {
  CZarqMap* first = list.GetPageAt(0);
  EXPECT_FALSE(list.RenamePage(first, u"ZarqMap2"));
  // Name comparison is case-sensitive, so this differs from the existing ZarqMap2 and is accepted.
  EXPECT_TRUE(list.RenamePage(first, u"zarqmap2"));
  EXPECT_FALSE(list.RenamePage(first, u""));
  EXPECT_EQ(first->GetPageNameWide(), u"zarqmap2");
  // The second argument is the page to leave out of the comparison, so a page may keep its own
  // name. With null the same name counts as taken.
  EXPECT_TRUE(list.IsNameFree(u"zarqmap2", first));
  EXPECT_FALSE(list.IsNameFree(u"zarqmap2", nullptr));

  PropertyValue empty;
  empty.SetText("");
  // Unlike RenamePage, which returns false for an empty name, the property setter reports success
  // and leaves the old name in place.
  EXPECT_EQ(first->SetProperty(CZarqMap::kPropPageName, empty, 0), kPropOk);
  EXPECT_EQ(first->GetPageNameWide(), u"zarqmap2") << "an empty name is ignored";
}

TEST_F(ZarqMapTest, PrintLayoutChoicesAreAlternatives) {
  CZarqMap* page = list.GetPageAt(0);
  page->SetProperty(CZarqMap::kPropPrintScale, Text("80"), 0);
  page->SetProperty(CZarqMap::kPropPrintPagesVertical, Text("3"), 0);
  page->SetProperty(CZarqMap::kPropPrintPagesHorizontal, Text("2"), 0);
  PropertyValue v;
  page->GetProperty(CZarqMap::kPropPrintPagesHorizontal, v, 0);
  EXPECT_EQ(v.ToText().ToUtf8(), "2");

  CPagePrintLayout& layout = page->GetOrCreatePrintLayout();
  // Fills scale and page counts together, bypassing the property setters. With counts present the
  // scale reads as computed, so the storage form omits it, and the total is 2 * 4 = 8.
  layout.scale = 65, layout.pagesAcross = 2, layout.pagesDown = 4;
  PropertyValue scale;
  page->GetProperty(CZarqMap::kPropPrintScale, scale, 0);
  EXPECT_EQ(scale.ToText().ToUtf8(), "65");
  EXPECT_TRUE(scale.IsComputed());
  PropertyValue stored;
  page->GetProperty(CZarqMap::kPropPrintScale, stored, kPropFlagStorage);
  EXPECT_TRUE(stored.IsEmpty()) << "the storage form leaves computed values out";
  PropertyValue total;
  page->GetProperty(CZarqMap::kPropPrintPagesTotal, total, 0);
  EXPECT_EQ(total.ToText().ToUtf8(), "8");

  EXPECT_EQ(page->SetProperty(CZarqMap::kPropPrintDimensionPaper, Text("not a size"), 0), kPropWrongType);
  EXPECT_EQ(page->SetProperty(CZarqMap::kPropPrintLandscape, Text("Y"), 0), kPropOk);
  EXPECT_NE(page->GetFlags() & CZarqMap::kFlagLandscape, 0u);
  PropertyValue zoom;
  page->GetProperty(CZarqMap::kPropZoom, zoom, 0);
  EXPECT_TRUE(zoom.IsEmpty()) << "100 is no value";
}

TEST_F(ZarqMapTest, PageEditsUndoToIdenticalImages) {
  std::vector<SnapshotBytes> before;
  for (int32_t i = 0; i < 3; ++i) before.push_back(list.GetPageAt(i)->MakeImage());
  const std::vector<std::u16string> namesBefore = Names();

  // The new page enters at position 1, which shifts ZarqMap3 to position 3, the one removed below.
  // The refused rename in between must not open a step, so four calls leave three steps.
  CZarqMap* inserted = list.InsertPageUndoable(history, &view, 1, u"Inserted");
  ASSERT_NE(inserted, nullptr);
  EXPECT_TRUE(list.RenamePageUndoable(history, &view, list.GetPageAt(0), u"Renamed"));
  EXPECT_FALSE(list.RenamePageUndoable(history, &view, list.GetPageAt(0), u"ZarqMap3"));
  EXPECT_TRUE(list.RemovePageUndoable(history, &view, list.GetPageAt(3)));
  const std::vector<std::u16string> namesAfter = Names();
  EXPECT_EQ(namesAfter, (std::vector<std::u16string>{u"Renamed", u"Inserted", u"ZarqMap2"}));
  EXPECT_EQ(history.GetStepCount(), 3);

  PtrArray affected;
  while (history.CanUndo()) history.Undo(&view, affected);
  EXPECT_EQ(Names(), namesBefore);
  // Undoing the insertion takes the page out of the store but must keep the object itself, because
  // redo brings back the same pointer, checked below.
  EXPECT_EQ(store.objects.Find(inserted), -1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetPageAt(i)->MakeImage(), before[static_cast<size_t>(i)]);
  // The removed page comes back with its old index, not just its old position; objects that carry
  // index 2 would otherwise lose their page.
  EXPECT_EQ(list.GetIndexOf(list.GetPageAt(2)), 2);

  while (history.CanRedo()) history.Redo(&view, affected);
  EXPECT_EQ(Names(), namesAfter);
  // Indexes 0 to 2 were in use when the page was inserted, so it received 3, and redo must give it
  // that index again even though it stands at position 1.
  EXPECT_EQ(list.GetIndexOf(inserted), 3);
  EXPECT_GE(store.objects.Find(inserted), 0);
  EXPECT_GT(store.pageRestores, 0);
}

TEST_F(ZarqMapTest, PrintFlagsAndReferenceDateUndo) {
  CZarqMap* page = list.GetPageAt(0);
  history.BeginTransaction(u"Page settings", 0);
  // The page has to be noted before its first change, because the history needs the earlier state
  // to go back to.
  history.NoteChange(page);
  page->SetProperty(CZarqMap::kPropPrintLandscape, Text("Y"), 0);
  page->SetProperty(CZarqMap::kPropDateReference, Text("1 JAN 1990"), 0);
  page->SetProperty(CZarqMap::kPropZoom, Text("150"), 0);
  history.EndTransaction(&view);
  ASSERT_EQ(history.GetStepCount(), 1) << "flags, date and zoom are in the page's image";
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_EQ(page->GetFlags() & CZarqMap::kFlagLandscape, 0u);
  EXPECT_TRUE(page->GetReferenceDate().IsEmpty());
  EXPECT_EQ(page->GetZoom(), 100);
  // The counter covers the edit and the undo together, so setting the date through the property
  // does not add a second invalidation.
  EXPECT_EQ(store.layoutInvalidations, 1) << "reading back another reference date relays the page out";
}

TEST_F(ZarqMapTest, EveryPagePropertyIsInTheImageButTheSelection) {
  struct Case {
    int32_t id;
    const char* text;
  } cases[] = {{CZarqMap::kPropPageName, "Other"},         {CZarqMap::kPropDescription, "About"},
               {CZarqMap::kPropZoom, "75"},                {CZarqMap::kPropPosition, "10,20"},
               {CZarqMap::kPropBoundaryRect, "1,2,3,4"},   {CZarqMap::kPropTitle, "Title"},
               {CZarqMap::kPropDateReference, "1900"},     {CZarqMap::kPropPrintSinglePage, "Y"},
               {CZarqMap::kPropPrintLandscape, "Y"},       {CZarqMap::kPropPrintScale, "50"},
               {CZarqMap::kPropPrintPagesHorizontal, "2"}, {CZarqMap::kPropPrintPagesVertical, "3"},
               {CZarqMap::kPropPrintDimensionPaper, "210,297"}};
  for (const Case& c : cases) {
    // A new page for each case keeps one property's change from hiding that another is missing
    // from the image.
    CZarqMap page;
    const SnapshotBytes before = page.MakeImage();
    ASSERT_EQ(page.SetProperty(c.id, Text(c.text), 0), kPropOk) << c.id;
    const SnapshotBytes after = page.MakeImage();
    EXPECT_NE(after, before) << "property " << c.id << " would not undo";
    CZarqMap copy;
    // Reading the image into a blank page and writing it again catches a field that is written but
    // not read back.
    ASSERT_TRUE(copy.ReadImage(after));
    EXPECT_EQ(copy.MakeImage(), after) << c.id;
  }
  CZarqMap page;
  const SnapshotBytes before = page.MakeImage();
  // The page stands in its own selection here, which is enough to make the selection non-empty. It
  // is cleared again before the page goes out of scope.
  page.Selection().Add(&page);
  EXPECT_EQ(page.MakeImage(), before) << "selecting is not an edit";
  page.Selection().RemoveAll();
}

TEST_F(ZarqMapTest, APagePositionReadsBackAsItWasWrittenInEitherYSign) {
  for (const int32_t sign : {-1, 1}) {
    ScopedYSign scope(sign);
    CZarqMap page;
    ASSERT_EQ(page.SetProperty(CZarqMap::kPropPosition, Text("30,40"), 0), kPropOk);
    EXPECT_EQ(page.GetPropertyText(CZarqMap::kPropPosition).ToUtf8(), "30,40") << sign;
    CZarqMap copy;
    PropertyValue value;
    page.GetProperty(CZarqMap::kPropPosition, value, 0);
    // Passes the typed value rather than text, so a sign applied in the getter but not undone in
    // the setter would turn 40 into -40 here.
    ASSERT_EQ(copy.SetProperty(CZarqMap::kPropPosition, value, 0), kPropOk);
    EXPECT_EQ(copy.GetPropertyText(CZarqMap::kPropPosition).ToUtf8(), "30,40") << sign;
  }
}

TEST_F(ZarqMapTest, AThousandPagesAtMostAndNeverTheLastOne) {
  while (list.GetCount() < kMaxPages) ASSERT_NE(Add(u""), nullptr);
  EXPECT_EQ(Add(u""), nullptr);
  EXPECT_EQ(list.InsertPageUndoable(history, &view, 0, u"One too many"), nullptr);
  // A refused insertion must be turned down before anything is recorded, or an empty action would
  // be left to undo.
  EXPECT_EQ(history.GetActionCount(), 0);
  // Valid indexes run from 0 to kMaxPages - 1, so both the limit itself and -1 are refused.
  EXPECT_EQ(list.CreatePageAtIndex(kMaxPages), nullptr);
  EXPECT_EQ(list.CreateNamedPageAtIndex(-1, u"Bad"), nullptr);

  CZarqMapList single;
  UndoTestStore singleStore;
  single.SetStore(&singleStore);
  single.CreateDefaultPages();
  UndoHistory singleHistory;
  singleHistory.SetOwner(&singleStore);
  // Three default pages allow two removals; the third call would empty the list and returns false.
  // The view may be null.
  EXPECT_TRUE(single.RemovePageUndoable(singleHistory, nullptr, single.GetPageAt(0)));
  EXPECT_TRUE(single.RemovePageUndoable(singleHistory, nullptr, single.GetPageAt(0)));
  EXPECT_FALSE(single.RemovePageUndoable(singleHistory, nullptr, single.GetPageAt(0)));
  EXPECT_EQ(single.GetCount(), 1);
}

// A drawn object with a flags word and a category.
class Drawn : public CZarqObject {
 public:
  Drawn(int32_t page, PageObjectCategory category) : flags(static_cast<uint32_t>(page) << 12), category(category) {}
  int32_t GetTypeCode() const override { return 200; }
  IRuntimeObject* QueryKind(int32_t kind) override { return kind == kKindDrawObject ? this : CZarqObject::QueryKind(kind); }
  uint32_t flags;
  PageObjectCategory category;
};

TEST_F(ZarqMapTest, StatisticsIndexesAndSortingByIndividuals) {
  // Both callbacks cast without a check, so each object handed to the list must be a Drawn. They
  // are shared beyond this test, which is why the previous ones are saved and put back at the end.
  DrawnFlagsReader previousReader = SetDrawnFlagsReader([](IRuntimeObject* o) { return static_cast<Drawn*>(o)->flags; });
  PageObjectClassifier previousClassifier = SetPageObjectClassifier([](IRuntimeObject* o) { return static_cast<Drawn*>(o)->category; });
  using C = PageObjectCategory;
  Drawn objects[] = {{0, C::kIndividual}, {2, C::kIndividual}, {2, C::kPrincipalHyperlinkCopy}, {2, C::kHyperlinkCopy},
                     {2, C::kFamily}, {1, C::kOther}, {1023, C::kIndividual}, {7, C::kIndividual}};
  // Hides the fixture's page list of the same name, so the pages are reached through this->list
  // from here on.
  PtrArray list;
  for (Drawn& d : objects) list.Add(&d);
  this->list.SortByIndividuals(list);
  // Pages are sorted by falling number of individuals: two on index 2, one on index 0, none on
  // index 1. The individuals at 7 and 1023 have no page; counted towards the default page they
  // would give it three and put it first.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"ZarqMap3", u"ZarqMap1", u"ZarqMap2"}));
  const CPageStatistics* third = this->list.GetPageOrNull(2)->GetStatistics();
  EXPECT_EQ(third->individuals, 2);
  // Four objects lie on this page, yet the counts add up to 2 + 2 + 1 = 5, so one object can count
  // under two headings.
  EXPECT_EQ(third->hyperlinked, 2);
  EXPECT_EQ(third->families, 1);
  PropertyValue v;
  this->list.GetPageOrNull(1)->GetProperty(CZarqMap::kPropOtherObjects, v, 0);
  EXPECT_EQ(v.ToText().ToUtf8(), "1");

  this->list.UpdateIndexRecords(list);
  const CPageIndexRecord* first = this->list.GetPageOrNull(0)->GetIndexRecord();
  EXPECT_EQ(first->position, 1);
  EXPECT_EQ(first->objects.GetCount(), 1) << "indexes without a page and above the cap are not listed";
  EXPECT_EQ(this->list.GetPageOrNull(2)->GetIndexRecord()->objects.GetCount(), 4);
  SetDrawnFlagsReader(previousReader);
  SetPageObjectClassifier(previousClassifier);
}

TEST_F(ZarqMapTest, PageMenusBreakIntoColumnsAndMovesUndo) {
  EXPECT_EQ(PageMenuRowsPerColumn(1080, 20), 48);
  // Just 10 rows of 30 fit into 300, but the result does not drop below 15.
  EXPECT_EQ(PageMenuRowsPerColumn(300, 30), 15);
  // The page passed in is left out of the menu, and the others keep their own command numbers, so
  // 10001 is skipped rather than reused.
  auto few = list.BuildPageMenu(10000, kPageMenuWithSeparators, list.GetPageAt(1), 15);
  ASSERT_EQ(few.size(), 2u);
  EXPECT_EQ(few[0].command, 10000u);
  EXPECT_EQ(few[1].command, 10002u);
  EXPECT_EQ(few[1].flags, kPageMenuItemFlag);

  while (list.GetCount() < 40) Add(u"");
  auto many = list.BuildPageMenu(12000, kPageMenuWithSeparators, nullptr, 15);
  // Forty pages plus one extra entry at each end, whose commands lie just below the base: 12000 -
  // 2 and 12000 - 1. The short menu above has no such entries.
  ASSERT_EQ(many.size(), 42u);
  EXPECT_EQ(many.front().command, 11998u);
  EXPECT_EQ(many.back().command, 11999u);
  // Entry 0 is the extra one, so pages fill entries 1 to 15 and the breaks fall on 16 and 31, 15
  // rows apart.
  EXPECT_EQ(many[16].flags, kPageMenuItemFlag | kPageMenuColumnBreak);
  EXPECT_EQ(many[31].flags, kPageMenuItemFlag | kPageMenuColumnBreak);
  EXPECT_EQ(many[15].flags, kPageMenuItemFlag);

  CZarqMap* last = list.GetPageAt(39);
  ASSERT_TRUE(list.MovePageUndoable(history, &view, 39, 0));
  // The default page is whichever stands first, so moving a page to position 0 changes it.
  EXPECT_EQ(list.GetDefaultPage(), last);
  PtrArray affected;
  history.Undo(&view, affected);
  EXPECT_EQ(list.GetPageAt(39), last);
  EXPECT_TRUE(list.MovePageUndoable(history, &view, 3, 3));
  EXPECT_TRUE(history.CanRedo()) << "a move to the same place is no step and keeps the redo tail";
}

class FakeResolver : public IPageNameResolver {
 public:
  std::vector<std::u16string> reported;
  // Offers one usable index, one far too large and, for other names, -1 for unknown, so each path
  // of the lookup can be reached.
  int32_t ResolvePageName(std::u16string_view name) override {
    if (name == u"Known") return 7;
    if (name == u"Absurd") return 5000;
    return -1;
  }
  void ReportPageName(uint32_t messageId, std::u16string_view name) override {
    EXPECT_EQ(messageId, kMsgUnknownPageName);
    reported.emplace_back(name);
  }
};

TEST(PageNameTable, NamesGetStableIndexesUpToTheCap) {
  FakeResolver resolver;
  CPageNameTable table(&resolver);
  ASSERT_TRUE(table.AddPageName(u"First", 0));
  EXPECT_FALSE(table.AddPageName(u"First", 1)) << "a known name is refused";
  EXPECT_FALSE(table.AddPageName(u"Far", kMaxPages));
  EXPECT_EQ(table.LookupPageIndex(u"First"), 0);
  EXPECT_EQ(table.LookupPageIndex(u"Known"), 7);
  // The resolver does not know this name, so the table reports it and assigns the next free index,
  // 1, as 0 belongs to First.
  EXPECT_EQ(table.LookupPageIndex(u"Stranger"), 1);
  // The hex escape ends before the S, which is not a hex digit, so the mark is a single byte. The
  // name behind it is already known and gets the same index without a second report.
  EXPECT_EQ(table.LookupPageIndex("\xFEStranger"), 1) << "a leading UTF-8 mark is skipped";
  EXPECT_EQ(table.LookupPageIndex(u"Absurd"), 2) << "an index no flags word can hold is not taken";
  EXPECT_EQ(resolver.reported, (std::vector<std::u16string>{u"Stranger", u"Absurd"}));

  table.SetNextFreeIndex(kMaxPages - 1);
  EXPECT_EQ(table.LookupPageIndex(u"Last"), kMaxPages - 1);
  // Once the last index is given out, further names share the default page. Asking twice for the
  // same name adds one to the overflow count, not two.
  EXPECT_EQ(table.LookupPageIndex(u"Beyond"), kDefaultPageIndex);
  EXPECT_EQ(table.LookupPageIndex(u"Beyond"), kDefaultPageIndex);
  EXPECT_EQ(table.GetOverflowCount(), 1);

  CZarqMapList list;
  UndoTestStore store;
  list.SetStore(&store);
  // Starts at index 1, so First at 0 gets no page, and neither does Beyond, which has no index of
  // its own.
  EXPECT_EQ(table.CreateMissingPages(list, 1), 4) << "Known, Stranger, Absurd and Last";
  EXPECT_EQ(list.GetPageOrNull(0), nullptr) << "below the first free index";
  EXPECT_EQ(list.GetPageOrNull(7)->GetPageNameWide(), u"Known");
  EXPECT_EQ(store.objects.GetCount(), 4);
  list.RebuildFrom(store.objects);
  EXPECT_EQ(list.GetCount(), 4);
}

}  // namespace
