/*
 * Checks two text collections that count repeats: one looked up by text, the other a list that
 * keeps positions. Narrow, UTF-8 and wide inputs are reduced to one wide form before comparing, so
 * a text entered in different forms raises a single count. The grid tests install a recording seam
 * before filling, then read back the rows it captured.
 */
#include "foundation/text/TextCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "support/WindowIds.h"

namespace {

using testsupport::Window;

TEST(StringCounterTest, CountsExactTexts) {
  CStringCounter counter;
  const char16_t* anna = counter.Count(u"Anna");
  ASSERT_NE(anna, nullptr);
  EXPECT_EQ(std::u16string(anna), u"Anna");
  EXPECT_EQ(counter.Count(u"Anna"), nullptr) << "known texts give null";
  EXPECT_NE(counter.Count(u"anna"), nullptr) << "case-sensitive";
  // The literal is split because A is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(counter.CountPacked("\xFE" "Anna"), nullptr) << "decoded first";
  EXPECT_NE(counter.CountPacked("\xE9"), nullptr);
  EXPECT_EQ(counter.Count(u"\u00E9"), nullptr);
  EXPECT_NE(counter.Count(nullptr), nullptr) << "null counts as the empty text";
  EXPECT_EQ(counter.GetCountOf(u"Anna"), 3);
  EXPECT_EQ(counter.GetCountOf(u""), 1);
  EXPECT_EQ(counter.GetCountOf(u"nobody"), 0);
  EXPECT_EQ(CStringCounter::CountOfStored(anna), 3);
  EXPECT_EQ(counter.GetSize(), 4);
  EXPECT_EQ(counter.Find(u"Anna"), anna);
  EXPECT_EQ(counter.AddIfAbsent(u"Anna"), anna);
  EXPECT_EQ(counter.GetCountOf(u"Anna"), 3) << "AddIfAbsent does not count";
  // A text that AddIfAbsent has to insert starts at count 1, so Bert adds one to the total checked
  // below.
  EXPECT_EQ(counter.GetCountOf(counter.AddIfAbsent(u"Bert")), 1);
  // Must run before the loop below, whose 350 distinct texts are each counted five or six times
  // and would overtake Anna's 3.
  EXPECT_EQ(std::u16string(counter.MostFrequent()), u"Anna");
  // The stored texts stay put while the table grows.
  for (int i = 0; i < 2000; ++i) counter.Count(std::u16string(1 + i % 50, static_cast<char16_t>(u'a' + i % 7)).c_str());
  EXPECT_EQ(std::u16string(anna), u"Anna");
  EXPECT_EQ(counter.GetCountOf(u"Anna"), 3);

  int visited = 0;
  int64_t total = 0;
  std::pair<int*, int64_t*> sums(&visited, &total);
  counter.ForEach(
      [](const char16_t*, int32_t count, void* context) {
        auto* sums = static_cast<std::pair<int*, int64_t*>*>(context);
        ++*sums->first;
        *sums->second += count;
      },
      &sums);
  EXPECT_EQ(visited, counter.GetSize());
  EXPECT_EQ(total, 2000 + 8);
  CStringCounter empty;
  EXPECT_EQ(empty.MostFrequent(), nullptr);
}

TEST(StringCounterTest, FillsTheGrid) {
  RecordingControlSeam controls;
  // Declared after the recorder, so it is destroyed first and never outlives the object it points
  // to.
  ScopedControlSeam installed(&controls);
  CStringCounter counter;
  for (const char16_t* name : {u"Eva", u"Jon", u"Eva", u"Eva"}) counter.Count(name);
  const HWND grid = Window(0x300);
  counter.FillControl(grid);
  const auto rows = controls.GridRows(grid);
  ASSERT_EQ(rows.size(), 2u);
  // Row order is not assumed; each expected count is chosen from the row's own name.
  for (const auto& row : rows) {
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(row.cells[1], row.cells[0] == u"Eva" ? u"3" : u"1");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(row.data)), row.cells[0]);
  }
}

TEST(UniqueTextListTest, KeepsFirstAppearanceOrder) {
  CUniqueTextList list;
  EXPECT_EQ(list.Add("Oslo"), 0);
  EXPECT_EQ(list.AddWide(u"Bergen"), 1);
  EXPECT_EQ(list.AddUtf8("Troms\xC3\xB8"), 2);
  EXPECT_EQ(list.Add("Troms\xF8"), 2) << "the same text in another form";
  EXPECT_EQ(list.Add("\xFE" "Oslo"), 0);
  // Each text ends with a null and an empty text ends the list.
  list.AddMulti("Bergen\0Narvik\0\0");
  TextBuffer items;
  SetItem(items, 0, "Narvik");
  // Index 1 is left unset; the count of 5 below shows that the gap adds no empty entry.
  SetItemWide(items, 2, u"\u00C5lesund");
  list.LoadItems(items);
  ASSERT_EQ(list.GetCount(), 5);
  const std::u16string expected[] = {u"Oslo", u"Bergen", u"Troms\u00F8", u"Narvik", u"\u00C5lesund"};
  const int32_t counts[] = {2, 2, 2, 2, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::u16string(list.GetAt(i)), expected[i]);
    EXPECT_EQ(list.GetCountOf(i), counts[i]) << i;
  }
  EXPECT_EQ(list.GetAt(5), nullptr);

  RecordingControlSeam controls;
  ScopedControlSeam installed(&controls);
  const HWND grid = Window(0x400);
  list.FillControl(grid);
  const auto rows = controls.GridRows(grid);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::u16string>{u"Oslo", u"2"}));
  // A text seen once gets no count cell, even though repeats elsewhere give the grid its second
  // column.
  EXPECT_EQ(rows[4].cells, (std::vector<std::u16string>{u"\u00C5lesund"}));
  EXPECT_EQ(controls.GridColumns(grid), 2);

  CUniqueTextList single;
  single.AddWide(u"once");
  const HWND other = Window(0x401);
  single.FillControl(other);
  EXPECT_EQ(controls.GridColumns(other), 0) << "no count column without a repeat";
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  // Indexes restart at 0 after RemoveAll.
  EXPECT_EQ(list.AddWide(u"Oslo"), 0);
}

}  // namespace
