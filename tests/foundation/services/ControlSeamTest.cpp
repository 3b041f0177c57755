/*
 * Checks the free functions for combo boxes, grids and dialog items, which forward to whichever
 * implementation is currently installed. The first test calls them with none installed, the second
 * with a recorder that lives longer than the scope that installs it. Calls go in through the free
 * functions and are read back from the recorder per window handle.
 */
#include "foundation/services/ControlSeam.h"

#include <gtest/gtest.h>

#include "support/WindowIds.h"

namespace {

using testsupport::Window;

TEST(ControlSeamTest, WithoutAnImplementationNothingHappens) {
  ASSERT_EQ(GetControlSeam(), nullptr);
  EXPECT_EQ(ComboAddPackedItem(Window(1), "x", 0), -1);
  ComboResetContent(Window(1));
  EXPECT_EQ(GridAddRowTexts(Window(2), {u"a"}, nullptr), -1);
  GridEnsureColumns(Window(2), 3);
  EXPECT_EQ(GetDlgItem(Window(3), 100), nullptr);
}

TEST(ControlSeamTest, RecordingImplementation) {
  RecordingControlSeam recorder;
  {
    ScopedControlSeam installed(&recorder);
    EXPECT_EQ(GetControlSeam(), &recorder);
    // The wide item is a 0xFF byte, the two bytes of u'a' and a two-byte terminator. A plain
    // strlen would stop after two bytes, so the expected size of 5 shows that the zero inside the
    // character does not end the item.
    const char wide[] = {'\xFF', 'a', 0, 0, 0};
    EXPECT_EQ(ComboAddPackedItem(Window(1), "first", 7), 0);
    EXPECT_EQ(ComboAddPackedItem(Window(1), wide, 8), 1);
    EXPECT_EQ(ComboAddPackedItem(Window(1), "\xFD\xFE", 9), 2);
    const auto items = recorder.ComboItems(Window(1));
    ASSERT_EQ(items.size(), 3u);
    // A length of 6 takes in the terminator, which is part of the packed bytes.
    EXPECT_EQ(items[0].packed, std::string("first", 6));
    EXPECT_EQ(items[1].packed, std::string(wide, 5)) << "UTF-16 items kept whole";
    EXPECT_EQ(items[2].packed, std::string("\xFD\xFE", 3));
    EXPECT_EQ(items[1].data, 8);
    ComboResetContent(Window(1));
    EXPECT_TRUE(recorder.ComboItems(Window(1)).empty());
    EXPECT_EQ(recorder.ComboResets(Window(1)), 1);

    int rowData = 0;
    EXPECT_EQ(GridAddRowTexts(Window(2), {u"name", u"3"}, &rowData), 0);
    const char16_t* cells[] = {u"only", nullptr};
    EXPECT_EQ(GridAddRowTexts(Window(2), cells, 2, nullptr), 1);
    GridEnsureColumns(Window(2), 2);
    // Asking for fewer columns must not shrink the grid: 2 and then 1 leaves 2.
    GridEnsureColumns(Window(2), 1);
    const auto rows = recorder.GridRows(Window(2));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[1], u"3");
    EXPECT_EQ(rows[0].data, &rowData);
    EXPECT_EQ(rows[1].cells[1], u"") << "a null cell reads as empty";
    EXPECT_EQ(recorder.GridColumns(Window(2)), 2) << "at least, never fewer";

    recorder.SetDialogItem(Window(3), 100, Window(4));
    EXPECT_EQ(GetDlgItem(Window(3), 100), Window(4));
    EXPECT_EQ(GetDlgItem(Window(3), 101), nullptr);
  }
  EXPECT_EQ(GetControlSeam(), nullptr) << "the scope restores the previous one";
}

}  // namespace
