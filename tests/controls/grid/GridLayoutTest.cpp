// Saved column layouts: the bytes, the round trip, foreign layouts and
// damaged values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "support/TestSupport.h"

namespace {

// One column as a program would declare it. The tables below give each column an id, a key that
// doubles as its header text, and a starting width, so two program versions can be imitated by two
// tables.
struct ColumnSpec {
  // A column with id 0 gets no record in a layout that stores ids; Scratch is the example.
  int32_t id;
  const char* key;
  uint32_t width;
};

// The table order gives the column indexes the tests use with ColumnAt: Name is 0, Birth 1, Death
// 2, Place 3, Scratch 4. Moving a column changes its position but not this index.
const ColumnSpec kColumns[] = {
    {1, "Name", 120}, {2, "Birth", 80}, {3, "Death", 80}, {4, "Place", 150}, {0, "Scratch", 30},
};

// Appends the columns in table order. Run on a fresh grid, it makes table index and column index
// the same, which the ColumnAt checks rely on.
void Build(CGrid& grid, const ColumnSpec* specs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    GridColumnDesc desc;
    desc.mask = kGridColDescId | kGridColDescKeyName | kGridColDescHeader | kGridColDescWidth | kGridColDescFlags;
    desc.id = specs[i].id;
    desc.keyName = specs[i].key;
    desc.header = specs[i].key;
    desc.widthWord = specs[i].width;
    // Only the second column gets the right-aligned bit, in both value and mask; for the others
    // both words are 0. That gives the tests a flag set by the program, to check that loading a
    // layout leaves it alone.
    desc.flagsValue = desc.flagsMask = kGridColRightAligned * (i == 1);
    grid.InsertColumn(-1, &desc);
  }
}

void BuildDefault(CGrid& grid) { Build(grid, kColumns, std::size(kColumns)); }

// Lists the keys from left to right as displayed, so it shows moves that ColumnAt, which goes by
// index, does not.
std::vector<std::string> Order(const CGrid& grid) {
  std::vector<std::string> keys;
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p) keys.push_back(grid.ColumnAtPosition(p)->keyName);
  return keys;
}

// Reads four bytes, lowest first, so the stored bytes 87 00 00 21 give 0x21000087. Each byte is
// widened before its shift, since a byte of 0x80 or more shifted by 24 as a signed int would not
// fit. The caller must keep at + 4 within the buffer, as nothing is checked here.
uint32_t Le32(const TextBuffer& b, int32_t at) {
  const uint8_t* p = b.GetBytes() + at;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The user's changes: order, widths, hidden, a sort mark.
void Rearrange(CGrid& grid) {
  // The displayed order becomes Place, Name, Birth, Death, Scratch. The lines below still address
  // columns by their old indexes.
  grid.MoveColumn(3, 0);                       // Place first
  GridSetColumnWidth(grid, 0, 200);            // Name wider
  GridSetColumnHidden(grid, 2, true);          // Death hidden
  grid.ColumnAt(1)->flags |= kGridColSortedDown;  // sorted by Birth, descending
  grid.ColumnAt(1)->flags |= kGridColReadOnly;    // not a layout bit
  // Row -1 selects no row; only the current column is set, and the layout carries it.
  grid.SetCurrent(-1, 2);
  grid.SetScrollX(33);
}

}  // namespace

// Pins the byte format, because layouts saved earlier must stay readable. Seven 32-bit words come
// first: the header word, two stamp words, the version and three more. The packed record count and
// the records follow.
TEST(GridLayoutBytes, HeaderAndRecordsAreLaidOutAsStored) {
  CGrid grid;
  BuildDefault(grid);
  grid.SetLayoutVersion(7);
  TextBuffer out;
  // Six bytes already in the buffer show that the writer appends instead of starting over. The
  // offsets below therefore begin at 6, and the record count stands at 6 + 28 = 34.
  out.AppendString("prefix");
  const int32_t written = GridWriteLayout(grid, kGridLayoutProgramMask, out);
  EXPECT_EQ(written, out.GetLength() - 6) << "the result is the bytes appended";
  EXPECT_EQ(Le32(out, 6), 0x21000087u);
  const FILETIME stamp = GridStartupStamp();
  EXPECT_EQ(Le32(out, 10), stamp.dwLowDateTime);
  EXPECT_EQ(Le32(out, 14), stamp.dwHighDateTime);
  // Ticks of 100 ns since 1601: now lies well past 2020 (132223104000000000).
  const uint64_t ticks = uint64_t{stamp.dwHighDateTime} << 32 | stamp.dwLowDateTime;
  EXPECT_GT(ticks, 132223104000000000ull);
  EXPECT_EQ(Le32(out, 18), 7u);
  EXPECT_EQ(Le32(out, 22), 0u);
  EXPECT_EQ(Le32(out, 26), 0xFFFFFFFFu) << "no current column";
  EXPECT_EQ(out.GetBytes()[34], 4) << "only the columns with an id are counted";
  // First record: packed id 1, "Name\0", packed position 0, flags, width.
  const uint8_t first[] = {1, 'N', 'a', 'm', 'e', 0, 0, 0, 0, 0, 0, 120, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out.GetBytes() + 35, first, sizeof first), 0);
  // The header takes 28 bytes plus 1 for the count. Name's record has 1 id byte, 5 for the text
  // with its zero, 1 position byte, 4 flag bytes and 4 width bytes, 15 in all; Birth, Death and
  // Place have one letter more and take 16 each.
  EXPECT_EQ(written, 29 + 15 + 16 + 16 + 16);
}

TEST(GridLayoutRoundTrip, ProgramMaskRestoresOrderWidthsHiddenAndSortMarks) {
  CGrid saved;
  BuildDefault(saved);
  Rearrange(saved);
  TextBuffer layout;
  ASSERT_GT(GridWriteLayout(saved, kGridLayoutProgramMask, layout), 0);

  CGrid restored;
  BuildDefault(restored);
  std::vector<int32_t> calls;
  // The lambda captures nothing, so it can serve as a plain function pointer; the vector travels
  // through the context argument.
  auto record = [](int32_t index, void* context) { static_cast<std::vector<int32_t>*>(context)->push_back(index); };
  EXPECT_EQ(GridLoadLayout(restored, layout, 0, record, &calls), layout.GetLength());
  // The callback gets column indexes, not positions: Place is displayed first but still reports 3.
  // Scratch has no record and so no call.
  EXPECT_EQ(calls, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Order(restored), Order(saved));
  EXPECT_EQ(Order(restored), (std::vector<std::string>{"Place", "Name", "Birth", "Death", "Scratch"}));
  EXPECT_EQ(restored.ColumnAt(0)->widthWord, 200u);
  EXPECT_TRUE(restored.ColumnAt(2)->IsHidden());
  EXPECT_EQ(restored.ColumnAt(1)->flags & kGridColSortMarks, kGridColSortedDown);
  EXPECT_FALSE(restored.ColumnAt(1)->flags & kGridColReadOnly) << "only hidden and sort marks are taken";
  EXPECT_TRUE(restored.ColumnAt(1)->flags & kGridColRightAligned) << "other flags are the program's";
  EXPECT_EQ(restored.GetCurColumn(), 2);
  EXPECT_EQ(restored.GetScrollX(), 33);
  EXPECT_EQ(GridGetSortColumn(restored), 1);

  // Written again, the restored grid gives the bytes the saved one gives
  // without its bit that a layout does not carry.
  saved.ColumnAt(1)->flags &= ~kGridColReadOnly;
  // The comparison covers every byte, the startup stamp included, which works because both layouts
  // are written in the same run.
  TextBuffer expected, again;
  GridWriteLayout(saved, kGridLayoutProgramMask, expected);
  GridWriteLayout(restored, kGridLayoutProgramMask, again);
  EXPECT_TRUE(again.Equals(expected));
}

TEST(GridLayoutRoundTrip, ColumnsAddedSinceKeepTheirPlaceAndGoneOnesAreSkipped) {
  CGrid saved;
  BuildDefault(saved);
  Rearrange(saved);
  TextBuffer layout;
  GridWriteLayout(saved, kGridLayoutProgramMask, layout);
  // The program of a later version: Death is gone, Notes is new.
  const ColumnSpec later[] = {{1, "Name", 120}, {2, "Birth", 80}, {4, "Place", 150}, {9, "Notes", 90}};
  CGrid grid;
  Build(grid, later, std::size(later));
  // The full length comes back although Death's record finds no column: a skipped record is still
  // read to its end, or the records after it would be misread.
  EXPECT_EQ(GridLoadLayout(grid, layout), layout.GetLength());
  EXPECT_EQ(grid.ColumnAt(0)->widthWord, 200u);
  EXPECT_EQ(grid.ColumnAt(3)->widthWord, 90u) << "a new column keeps its own width";
  EXPECT_EQ(Order(grid).front(), "Place");
  EXPECT_EQ(Order(grid).size(), 4u);
  EXPECT_FALSE(grid.ColumnAt(3)->IsHidden());
}

// A layout whose version differs from the grid's is matched by key name, ignoring case, because
// its ids may since have been given to other columns.
TEST(GridLayoutRoundTrip, ForeignLayoutIsMatchedByKeyName) {
  CGrid saved;
  BuildDefault(saved);
  saved.SetLayoutVersion(1);
  GridSetColumnWidth(saved, 0, 210);  // Name
  GridSetColumnWidth(saved, 3, 170);  // Place
  GridSetColumnHidden(saved, 1, true);  // Birth
  TextBuffer layout;
  GridWriteLayout(saved, kGridLayoutProgramMask, layout);

  // Version 2 numbered its columns anew; the names stayed.
  const ColumnSpec renumbered[] = {{40, "place", 150}, {1, "Birth", 80}, {20, "NAME", 120}, {30, "Death", 80}};
  CGrid grid;
  Build(grid, renumbered, std::size(renumbered));
  grid.SetLayoutVersion(2);
  ASSERT_EQ(GridLoadLayout(grid, layout), layout.GetLength());
  EXPECT_EQ(grid.ColumnAt(2)->widthWord, 210u) << "Name found by name despite its new id";
  EXPECT_EQ(grid.ColumnAt(0)->widthWord, 170u);
  EXPECT_TRUE(grid.ColumnAt(1)->IsHidden());
  EXPECT_FALSE(grid.ColumnAt(2)->IsHidden()) << "id 1 is Birth's now, and the name decides";

  // The same version and run: ids decide, names are not looked at.
  CGrid same;
  Build(same, renumbered, std::size(renumbered));
  same.SetLayoutVersion(1);
  GridLoadLayout(same, layout);
  EXPECT_EQ(same.ColumnAt(1)->widthWord, 210u) << "Name's record goes to id 1, Birth here";
  EXPECT_EQ(same.ColumnAt(2)->widthWord, 120u) << "id 20 was never saved";
}

// Without ids the records can only be matched by order, so every column must be written, including
// the one with id 0. The count is 5 here, against 4 in a layout with ids.
TEST(GridLayoutRoundTrip, LayoutWithoutIdsMatchesByPosition) {
  CGrid saved;
  BuildDefault(saved);
  GridSetColumnWidth(saved, 4, 44);  // Scratch, id 0: written without ids
  TextBuffer layout;
  const uint32_t mask = kGridLayoutFlags | kGridLayoutWidth | kGridLayoutHeader;
  GridWriteLayout(saved, mask, layout);
  EXPECT_EQ(layout.GetBytes()[28], 5) << "the count is of the records written";
  CGrid grid;
  BuildDefault(grid);
  // The descriptor is static so that the pointer the lambda returns stays valid while SetColumn
  // reads it. The new header differs from the stored one, so the last check can tell that loading
  // replaced it.
  grid.SetColumn(4, [] {
    static GridColumnDesc d;
    d.mask = kGridColDescHeader;
    d.header = "renamed";
    return &d;
  }());
  ASSERT_EQ(GridLoadLayout(grid, layout), layout.GetLength());
  EXPECT_EQ(grid.ColumnAt(4)->widthWord, 44u);
  EXPECT_STREQ(GetPacked(grid.ColumnAt(4)->header), "Scratch") << "the stored header is taken";
}

// Loading is all or nothing: a value must prove complete before the grid is touched. The saved
// grid differs from a default one in order, width, hidden state and scroll position, so a partly
// applied layout would show in one of the checks.
TEST(GridLayoutDamage, EveryCutAndEveryBadHeaderGivesZeroAndChangesNothing) {
  CGrid saved;
  BuildDefault(saved);
  Rearrange(saved);
  TextBuffer layout;
  GridWriteLayout(saved, kGridLayoutProgramMask | kGridLayoutColour | kGridLayoutHeader | kGridLayoutDescription,
                  layout);
  // Each strict prefix is tried, from the empty value to one byte short, so cuts fall inside
  // numbers, inside texts and between records. A fresh grid each time keeps one cut from hiding
  // another.
  for (int32_t cut = 0; cut < layout.GetLength(); ++cut) {
    TextBuffer part;
    part.Assign(layout.GetChars(), cut);
    CGrid grid;
    BuildDefault(grid);
    EXPECT_EQ(GridLoadLayout(grid, part), 0) << "cut at " << cut;
    EXPECT_EQ(Order(grid).front(), "Name") << "cut at " << cut;
    EXPECT_EQ(grid.ColumnAt(0)->widthWord, 120u);
    EXPECT_FALSE(grid.ColumnAt(2)->IsHidden());
    EXPECT_EQ(grid.GetScrollX(), 0);
  }
  struct Header {
    uint32_t word;
    bool accepted;
  } headers[] = {
      {0x20000000, true}, {0x2FFFFFFF, true}, {0x1FFFFFFF, false}, {0x30000000, false}, {0, false}, {0xFFFFFFFF, false},
  };
  // Only words whose top hex digit is 2 are accepted. The rest of the value is well formed with a
  // count of 0, so the header word alone decides, and a layout without records still gives a
  // result above 0.
  for (const Header& h : headers) {
    TextBuffer value;
    value.AppendInt32(static_cast<int32_t>(h.word));
    for (int i = 0; i < 6; ++i) value.AppendInt32(0);
    value.AppendPackedInt(0);
    CGrid grid;
    BuildDefault(grid);
    EXPECT_EQ(GridLoadLayout(grid, value) > 0, h.accepted) << std::hex << h.word;
  }
  // A count far beyond the bytes present.
  TextBuffer huge;
  // The count promises 0x7FFFFFFF records but a single byte follows, so the loader must stop at
  // the end of the bytes and not trust the count.
  huge.AppendInt32(0x21000087);
  for (int i = 0; i < 6; ++i) huge.AppendInt32(0);
  huge.AppendPackedInt(0x7FFFFFFF);
  huge.AppendPackedInt(1);
  CGrid grid;
  BuildDefault(grid);
  EXPECT_EQ(GridLoadLayout(grid, huge), 0);
  // An offset outside the value.
  EXPECT_EQ(GridLoadLayout(grid, layout, layout.GetLength() + 1), 0);
  EXPECT_EQ(GridLoadLayout(grid, layout, -1), 0);
}

// Unlike a damaged header or a cut, numbers out of range do not reject the layout: the record with
// the unknown id is dropped, the others are applied and the result is still the full length.
TEST(GridLayoutDamage, StoredPositionsAndIdsOutOfRangeAreClamped) {
  // Hand-made: one record with a large id, one with a position far past the
  // columns.
  TextBuffer value;
  value.AppendInt32(0x21000081);  // id, position, width
  for (int i = 0; i < 6; ++i) value.AppendInt32(i == 4 ? 99 : 0);  // current column 99
  value.AppendPackedInt(2);
  value.AppendPackedInt(0x7FFFFFF0);  // unknown id
  value.AppendPackedInt(0);
  value.AppendInt32(5);
  value.AppendPackedInt(1);           // Name
  value.AppendPackedInt(0x3FFFFFFF);  // position far out
  value.AppendInt32(66);
  CGrid grid;
  BuildDefault(grid);
  ASSERT_EQ(GridLoadLayout(grid, value), value.GetLength());
  EXPECT_EQ(grid.ColumnAt(0)->widthWord, 66u);
  // Name moves right but stays in front of Scratch, which has no record: it lands at position 3,
  // not at the last position, 4.
  EXPECT_EQ(Order(grid), (std::vector<std::string>{"Birth", "Death", "Place", "Name", "Scratch"}));
  EXPECT_EQ(grid.GetCurColumn(), 4) << "clamped to the columns";
}

// The collection layout and the dialog layout share the number 200 but are stored apart, told
// apart by the last argument. Restoring returns false when no value has been saved under that
// pair.
TEST(GridLayoutSettings, CollectionLayoutIsKeptInTheSettings) {
  testsupport::TempDir dir;
  const std::string previous = GetSettingsFolder();
  SetSettingsFolder(dir.path() + "/user");
  CGrid grid;
  BuildDefault(grid);
  EXPECT_FALSE(GridRestoreCollectionLayout(grid, 200, false)) << "nothing saved yet";
  Rearrange(grid);
  ASSERT_TRUE(GridSaveCollectionLayout(grid, 200, false));
  // A second grid with the default columns, so the order and the hidden column checked below can
  // only have come from the settings.
  CGrid other;
  BuildDefault(other);
  EXPECT_FALSE(GridRestoreCollectionLayout(other, 200, true)) << "the dialog layout is another value";
  ASSERT_TRUE(GridRestoreCollectionLayout(other, 200, false));
  EXPECT_EQ(Order(other), Order(grid));
  EXPECT_TRUE(other.ColumnAt(2)->IsHidden());
  SetSettingsFolder(previous);
}
