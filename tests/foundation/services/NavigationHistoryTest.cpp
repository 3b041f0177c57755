// The hyperlink history: moving back and forward, what the opener is told,
// the views' states kept and given back, and a failed open.

#include "foundation/services/NavigationHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/ScopedInstall.h"

namespace {

// The state lives in plain fields, so a test scrolls the view by assigning to them. The counter
// tells a restored state from one that merely happens to be equal.
struct FakeView : INavigationView {
  std::u16string name;
  int32_t page = 0, x = 0, y = 0;
  int restores = 0;
  explicit FakeView(std::u16string n) : name(std::move(n)) {}
  std::u16string GetDocumentName() override { return name; }
  int32_t GetPageValue() override { return page; }
  int32_t GetScrollX() override { return x; }
  int32_t GetScrollY() override { return y; }
  void RestoreViewState(int32_t p, int32_t sx, int32_t sy) override {
    page = p, x = sx, y = sy;
    ++restores;
  }
};

struct Opened {
  std::u16string place, link;
  uint32_t flags;
  INavigationView* source;
};

struct FakeOpener : IHyperlinkOpener {
  std::vector<Opened> calls;
  bool succeed = true;
  INavigationView* arrive = nullptr;
  NavigationHistory* history = nullptr;  // set: records the arriving view, as a real opener does
  bool OpenHyperlinkFrom(const std::u16string& place, const std::u16string& link, uint32_t flags,
                         INavigationView* source, INavigationView*& arrived) override {
    // The call is recorded before success is decided, so a failed attempt can be counted too.
    calls.push_back({place, link, flags, source});
    if (!succeed) return false;
    arrived = arrive;
    // Recording happens while the history is still inside its own GoBack or GoForward, before it
    // has given the arriving view its saved state.
    if (history && arrive) history->RecordDocument(arrive);
    return true;
  }
};

using OpenerScope = ScopedInstall<IHyperlinkOpener, &SetHyperlinkOpener>;

TEST(NavigationHistory, BackAndForwardWithTheLinksAndFlags) {
  NavigationHistory h;
  FakeOpener opener;
  OpenerScope scope(&opener);
  FakeView view(u"Start.zq");
  EXPECT_FALSE(h.CanGoBack());
  EXPECT_FALSE(h.CanGoForward());
  // With nowhere to go the opener isn't even asked.
  EXPECT_FALSE(h.GoBack(&view));
  EXPECT_FALSE(h.GoForward(&view));
  EXPECT_TRUE(opener.calls.empty());

  h.RecordDocument(&view);
  ASSERT_EQ(h.GetCount(), 1);
  EXPECT_EQ(h.GetEntry(0)->place, u"Start.zq");
  // Push returns the index of the new entry and stores the link text as the departure link of the
  // entry being left. That is why entry 1 later holds the link that led to entry 2.
  EXPECT_EQ(h.Push(u"Aunt.zq", u"link to aunt", &view), 1);
  EXPECT_EQ(h.Push(u"Aunt.zq#ind12", u"\u00e9l\u00e8ve", nullptr), 2);
  EXPECT_TRUE(h.CanGoBack());
  EXPECT_FALSE(h.CanGoForward());
  EXPECT_EQ(h.GetEntry(1)->departureLink, u"\u00e9l\u00e8ve");
  EXPECT_FALSE(h.GetEntry(2)->hasState) << "pushed without a view";

  // Going from entry 2 to entry 1 passes the place of entry 1 with the link that once led from 1
  // to 2.
  ASSERT_TRUE(h.GoBack(&view));
  ASSERT_EQ(opener.calls.size(), 1u);
  EXPECT_EQ(opener.calls[0].place, u"Aunt.zq");
  EXPECT_EQ(opener.calls[0].link, u"\u00e9l\u00e8ve") << "the arrival link of the entry left";
  EXPECT_EQ(opener.calls[0].flags, kOpenFromHistoryBack);
  EXPECT_EQ(opener.calls[0].source, &view);
  EXPECT_TRUE(h.CanGoForward());

  ASSERT_TRUE(h.GoBack(&view));
  EXPECT_EQ(opener.calls[1].place, u"Start.zq");
  EXPECT_EQ(opener.calls[1].link, u"link to aunt");
  EXPECT_FALSE(h.CanGoBack());

  // The step between entries 0 and 1 carries the same link text in both directions. Only the flags
  // tell the opener which way it goes.
  ASSERT_TRUE(h.GoForward(&view));
  EXPECT_EQ(opener.calls[2].place, u"Aunt.zq");
  EXPECT_EQ(opener.calls[2].link, u"link to aunt") << "the departure link of the entry left";
  EXPECT_EQ(opener.calls[2].flags, kOpenFromHistoryForward);
  EXPECT_EQ(h.GetCurrentIndex(), 1);

  // A new link from here drops what lay ahead.
  EXPECT_EQ(h.Push(u"Cousin.zq", u"cousin", &view), 2);
  // The old entry 2 is dropped and the new one takes its index, so the count stays at 3. The
  // departure link of entry 1 is overwritten as well.
  EXPECT_EQ(h.GetCount(), 3);
  EXPECT_FALSE(h.CanGoForward());
  EXPECT_EQ(h.GetEntry(2)->place, u"Cousin.zq");
  EXPECT_EQ(h.GetEntry(1)->departureLink, u"cousin");
}

TEST(NavigationHistory, ViewStatesAreKeptAndGivenBack) {
  NavigationHistory h;
  FakeOpener opener;
  OpenerScope scope(&opener);
  FakeView first(u"One.zq"), second(u"Two.zq");
  first.page = 3, first.x = 120, first.y = -40;
  h.RecordDocument(&first);
  EXPECT_TRUE(h.GetEntry(0)->hasState);
  first.x = 500;  // scrolled before following the link
  // Push saves the view's state again before leaving, so the scroll position 500 replaces the 120
  // recorded on arrival.
  h.Push(u"Two.zq", u"two", &first);
  EXPECT_EQ(h.GetEntry(0)->state.scrollX, 500);
  EXPECT_TRUE(h.GetEntry(1)->hasState) << "a new place starts from the view it was opened from";
  second.page = 1, second.y = 77;
  // The state goes into the current entry, which is now entry 1.
  h.SaveViewState(&second);
  EXPECT_EQ(h.GetEntry(1)->state.scrollY, 77);

  // Coming back shows the place as it was left, even when the opener
  // records the arriving view first.
  FakeView arriving(u"One.zq");
  opener.arrive = &arriving;
  opener.history = &h;
  // The arriving view still stands at page 0 and scroll 0 when the opener records it. GoBack must
  // therefore give back the state saved earlier, page 3 with scroll 500 and -40, and not what was
  // just recorded.
  ASSERT_TRUE(h.GoBack(&second));
  EXPECT_EQ(arriving.restores, 1);
  EXPECT_EQ(arriving.page, 3);
  EXPECT_EQ(arriving.x, 500);
  EXPECT_EQ(arriving.y, -40);
  EXPECT_EQ(h.GetEntry(1)->state.scrollY, 77) << "the state of the place left";

  // SaveViewState on an empty history and RecordDocument without a view
  // change nothing.
  NavigationHistory empty;
  empty.SaveViewState(&first);
  empty.RecordDocument(nullptr);
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.GetEntry(0), nullptr);
  EXPECT_EQ(empty.GetEntry(-1), nullptr);
}

TEST(NavigationHistory, AFailedOpenKeepsThePosition) {
  NavigationHistory h;
  FakeView view(u"A.zq");
  h.RecordDocument(&view);
  h.Push(u"B.zq", u"b", &view);
  // No opener installed: nothing moves.
  EXPECT_FALSE(h.GoBack(&view));
  EXPECT_EQ(h.GetCurrentIndex(), 1);

  FakeOpener opener;
  OpenerScope scope(&opener);
  opener.succeed = false;
  // The index changes only if the opener reports success. Otherwise the history would point at a
  // place that isn't on the screen, and the retry below would start from the wrong entry.
  EXPECT_FALSE(h.GoBack(&view));
  EXPECT_EQ(opener.calls.size(), 1u);
  EXPECT_EQ(h.GetCurrentIndex(), 1) << "still at the place that is shown";
  EXPECT_TRUE(h.CanGoBack());
  opener.succeed = true;
  EXPECT_TRUE(h.GoBack(&view));
  EXPECT_EQ(h.GetCurrentIndex(), 0);

  // Push on an empty history starts it; the program's history is one.
  NavigationHistory fresh;
  // There is no entry to leave, so the new place becomes index 0 and there is nothing to go back
  // to.
  EXPECT_EQ(fresh.Push(u"X", u"x", nullptr), 0);
  EXPECT_FALSE(fresh.CanGoBack());
  EXPECT_EQ(&NavigationHistory::Instance(), &NavigationHistory::Instance());
  fresh.Clear();
  EXPECT_EQ(fresh.GetCount(), 0);
  EXPECT_FALSE(fresh.CanGoForward());
}

}  // namespace
