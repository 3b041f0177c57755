// The page history on its own: most recent first without repeats, sixteen
// at most, walks that skip the current page and pages that are gone, and
// entries that keep naming their page when the page list is reordered or a
// freed index is taken by a new page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/PageTabs.h"
#include "document/pages/ZarqMap.h"

namespace {

// A page list without a document: the test owns the pages.
class PageHistoryPages {
 public:
  explicit PageHistoryPages(int n) {
    for (int i = 0; i < n; ++i) Add();
  }
  ~PageHistoryPages() {
    for (CZarqMap* page : made) delete page;
  }
  CZarqMap* Add() {
    CZarqMap* page = list.AddPage(list.GetCount(), u"");
    made.push_back(page);
    return page;
  }
  int32_t Index(int position) const { return list.GetIndexAt(position); }
  const CZarqMap* Page(int32_t index) const { return list.GetPageOrNull(index); }
  void Visit(PageHistory& history, std::initializer_list<int> positions) const {
    for (int position : positions) history.Visit(Index(position), Page(Index(position)));
  }

  CZarqMapList list;
  std::vector<CZarqMap*> made;
};

std::vector<int32_t> PagesOf(const PageHistory& history) {
  std::vector<int32_t> pages;
  for (const PageHistory::Entry& entry : history.Entries()) pages.push_back(entry.page);
  return pages;
}

}  // namespace

TEST(PageTabsHistory, AVisitGoesToTheFrontOnceAndTheOldestFallsOut) {
  PageHistoryPages pages(20);
  PageHistory history;
  pages.Visit(history, {0, 1, 2, 1});
  EXPECT_EQ(PagesOf(history), (std::vector<int32_t>{1, 2, 0}));
  // Visiting the front page again changes nothing.
  pages.Visit(history, {1});
  EXPECT_EQ(PagesOf(history), (std::vector<int32_t>{1, 2, 0}));
  for (int position = 0; position < 20; ++position) pages.Visit(history, {position});
  ASSERT_EQ(history.Entries().size(), static_cast<size_t>(PageHistory::kCapacity));
  EXPECT_EQ(history.Entries().front().page, 19);
  EXPECT_EQ(history.Entries().back().page, 4);
  // A null page is never recorded.
  history.Visit(3, nullptr);
  EXPECT_EQ(history.Entries().front().page, 19);
}

TEST(PageTabsHistory, WalksSkipTheCurrentPageAndDeletedPagesAndGoRound) {
  PageHistoryPages pages(5);
  PageHistory history;
  pages.Visit(history, {0, 1, 2, 3});  // 3, 2, 1, 0
  EXPECT_EQ(history.WalkBack(3, pages.list), 2);
  // Tab again starts from the front: the walk toggles.
  EXPECT_EQ(history.WalkBack(2, pages.list), 3);
  // Shift+Tab goes on from where the walk is.
  EXPECT_EQ(history.WalkOn(3, pages.list), 2);
  EXPECT_EQ(history.WalkOn(2, pages.list), 1);
  EXPECT_EQ(history.WalkOn(1, pages.list), 0);
  EXPECT_EQ(history.WalkOn(0, pages.list), 3);  // round to the start
  EXPECT_TRUE(history.IsWalking());
  // Page 1 is deleted: walks pass over it.
  pages.list.RemovePageAt(1);
  EXPECT_EQ(history.WalkBack(3, pages.list), 2);
  EXPECT_EQ(history.WalkOn(2, pages.list), 0);
  EXPECT_EQ(history.WalkOn(0, pages.list), 3);
  EXPECT_EQ(history.WalkOn(3, pages.list), 2);
  // Nothing to walk to: only the current page lives.
  PageHistory lone;
  pages.Visit(lone, {0});
  EXPECT_EQ(lone.WalkBack(0, pages.list), -1);
  EXPECT_EQ(lone.WalkOn(0, pages.list), -1);
  EXPECT_EQ(PageHistory().WalkBack(0, pages.list), -1);
}

TEST(PageTabsHistory, AnIndexFreedByADeletionAndTakenByANewPageIsNotTheOldEntry) {
  PageHistoryPages pages(3);
  PageHistory history;
  pages.Visit(history, {0, 1, 2});  // 2, 1, 0
  CZarqMap* deleted = pages.list.GetPageOrNull(1);
  pages.list.RemovePage(deleted);
  CZarqMap* fresh = pages.Add();
  ASSERT_EQ(pages.list.GetIndexOf(fresh), 1);  // the freed index
  // The entry of index 1 named the deleted page: the walk passes it.
  EXPECT_EQ(history.WalkBack(2, pages.list), 0);
  history.Prune(pages.list);
  EXPECT_EQ(PagesOf(history), (std::vector<int32_t>{2, 0}));
  // The page deleted comes back (an undo): its entry would be live again,
  // but it was dropped, and it is never confused with the new page.
  EXPECT_FALSE(PageHistory::IsLive(PageHistory::Entry{1, deleted}, pages.list));
  EXPECT_TRUE(PageHistory::IsLive(PageHistory::Entry{1, fresh}, pages.list));
}

TEST(PageTabsHistory, EntriesFollowTheirPagesThroughMovesAndSorts) {
  PageHistoryPages pages(4);
  pages.list.RenamePage(pages.list.GetPageAt(0), u"Delta");
  pages.list.RenamePage(pages.list.GetPageAt(1), u"Alpha");
  pages.list.RenamePage(pages.list.GetPageAt(2), u"Charlie");
  pages.list.RenamePage(pages.list.GetPageAt(3), u"Bravo");
  PageHistory history;
  pages.Visit(history, {0, 1, 2, 3});
  const CZarqMap* alpha = pages.list.GetPageAt(1);
  const CZarqMap* charlie = pages.list.GetPageAt(2);
  pages.list.SortByName();
  pages.list.MovePage(0, 3);
  ASSERT_NE(pages.list.GetPageAt(2), charlie);
  ASSERT_EQ(pages.list.GetPageAt(3), alpha);
  // The walk still lands on the pages visited, whatever their tabs now.
  const int32_t bravo = pages.list.GetIndexOf(history.Entries()[0].map);
  const int32_t back = history.WalkBack(bravo, pages.list);
  EXPECT_EQ(pages.list.GetPageOrNull(back), charlie);
  EXPECT_EQ(pages.list.GetPageOrNull(history.WalkOn(back, pages.list)), alpha);
  EXPECT_EQ(pages.list.GetPageOrNull(bravo)->GetPageNameWide(), u"Bravo");
}

TEST(PageTabsHistory, EndingAWalkPutsThePageReachedInFront) {
  PageHistoryPages pages(4);
  PageHistory history;
  pages.Visit(history, {0, 1, 2, 3});  // 3, 2, 1, 0
  EXPECT_EQ(history.WalkBack(3, pages.list), 2);
  EXPECT_EQ(history.WalkOn(2, pages.list), 1);
  // The user goes on from page 1 to page 0 by a tab.
  history.EndWalk(1, pages.Page(1));
  history.Visit(0, pages.Page(0));
  EXPECT_FALSE(history.IsWalking());
  EXPECT_EQ(PagesOf(history), (std::vector<int32_t>{0, 1, 3, 2}));
  // Ending when no walk is on changes nothing.
  history.EndWalk(3, pages.Page(3));
  EXPECT_EQ(PagesOf(history), (std::vector<int32_t>{0, 1, 3, 2}));
}

TEST(PageTabsHistory, NamesLoseTheirBlanks) {
  const struct {
    std::u16string in, out;
  } cases[] = {{u"  Page  ", u"Page"},       {u"\tTwo words \r\n", u"Two words"}, {u"   ", u""},
               {u"", u""},                  {u"\u00A0x\u3000", u"x"},          {u"a  b", u"a  b"}};
  for (const auto& c : cases) EXPECT_EQ(TrimPageName(c.in), c.out);
}
