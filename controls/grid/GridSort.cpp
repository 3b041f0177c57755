// Sorting the visible rows by one column. Keys are made once per row into
// an arena that lives for one sort, so a row record carries no key; rows
// without a text keep their previous order after the sorted ones in both
// directions, and placeholder rows stay last.
#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "foundation/dates/DateValue.h"
#include "foundation/containers/MemoryArena.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

char16_t UnitAt(const void* data, int32_t i) {
  char16_t u;
  std::memcpy(&u, static_cast<const char*>(data) + 2 * static_cast<size_t>(i), sizeof u);
  return u;
}

uint32_t LargestNumber(const GridSortKey& key) {
  uint64_t best = 0, run = 0;
  bool inRun = false;
  for (int32_t i = 0; i < key.length; ++i) {
    char16_t c = key.wide ? UnitAt(key.data, i) : static_cast<const uint8_t*>(key.data)[i];
    if (c >= '0' && c <= '9') {
      run = inRun ? std::min<uint64_t>(run * 10 + (c - '0'), 0xFFFFFFFFu) : static_cast<uint64_t>(c - '0');
      inRun = true;
      best = std::max(best, run);
    } else {
      inRun = false;
    }
  }
  return static_cast<uint32_t>(best);
}

// The row's data word travels with its key: a comparison then reads one
// item rather than reaching into the row records, scattered over the grid's
// row blocks.
struct SortItem {
  GridRow* row;
  uintptr_t data;
  GridSortKey key;
};

// The record the comparison receives: the column's part is filled once per
// sort, only the two keys change between comparisons.
struct SortContext {
  const GridColumn* column;
  GridSortRecord record;
};

int CompareItems(const void* a, const void* b, void* context) {
  const auto* x = static_cast<const SortItem*>(a);
  const auto* y = static_cast<const SortItem*>(b);
  auto* sort = static_cast<SortContext*>(context);
  sort->record.key1 = x->key;
  sort->record.key2 = y->key;
  return sort->column->compare(x->data, y->data, sort->record);
}

// The key of one text in the arena, by the column's sort-key kind.
GridSortKey MakeKey(CMemoryArena& arena, uint32_t kind, const char* packed, std::u16string& wide) {
  GridSortKey key;
  switch (kind) {
    case kGridSortKeyLocale:
    case kGridSortKeyLocaleLoose: {
      wide.clear();
      AppendPackedToWide(wide, packed);
      auto* make = kind == kGridSortKeyLocale ? &MakeSortKeyW : &MakeSortKeyLooseW;
      int32_t size = make(nullptr, 0, wide.c_str());
      if (size <= 1) return key;
      auto* out = static_cast<uint8_t*>(arena.Alloc(size));
      make(out, size, wide.c_str());
      key.data = out;
      key.length = size - 1;
      return key;
    }
    case kGridSortKeyWide: {
      wide.clear();
      AppendPackedToWide(wide, packed);
      key.data = arena.AllocCopyAligned(static_cast<int32_t>(wide.size() * 2), wide.data());
      key.length = static_cast<int32_t>(wide.size());
      key.wide = true;
      return key;
    }
    case kGridSortKeyStored: {
      const int32_t size = PackedTextSize(packed);
      // The stored bytes as they lie (marker included for the marked forms).
      key.data = arena.AllocCopy(size, packed);
      key.length = size - 1;
      return key;
    }
    default:
      return key;
  }
}

}  // namespace

void GridDateSortKey(const DateValue& date, TextBuffer& out) {
  out.Clear();
  if (date.IsEmpty()) return;
  // Year with its sign, month, day, then the qualifier (before < plain <
  // about < after), big-endian with the sign bit flipped so that the bytes
  // compare as the numbers do.
  const uint32_t qualifier = date.GetQualifier();
  const int64_t rank = qualifier & DateValue::kBefore ? 0 : qualifier & DateValue::kAfter ? 3 : qualifier & DateValue::kAbout ? 2 : 1;
  const int64_t value = ((static_cast<int64_t>(date.GetSignedYear()) * 13 + (date.HasMonth() ? date.month : 0)) * 32 +
                         (date.HasDay() ? date.day : 0)) * 4 + rank;
  const uint64_t bits = static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
  uint8_t bytes[9];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  bytes[8] = 1;  // never a trailing zero, which a callback key would lose
  out.Append(bytes, sizeof bytes);
}

int GridDefaultCompare(uintptr_t, uintptr_t, const GridSortRecord& record) {
  const GridSortKey& a = record.key1;
  const GridSortKey& b = record.key2;
  if (a.length <= 0) return b.length > 0 ? 1 : 0;
  if (b.length <= 0) return -1;
  const int32_t n = std::min(a.length, b.length);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t x = a.wide ? UnitAt(a.data, i) : static_cast<const uint8_t*>(a.data)[i];
    uint32_t y = b.wide ? UnitAt(b.data, i) : static_cast<const uint8_t*>(b.data)[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

int GridNumericCompare(uintptr_t, uintptr_t, const GridSortRecord& record) {
  const GridSortKey& a = record.key1;
  const GridSortKey& b = record.key2;
  if (a.length <= 0) return b.length > 0 ? 1 : 0;
  if (b.length <= 0) return -1;
  uint32_t x = LargestNumber(a), y = LargestNumber(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t CGrid::Sort(int32_t number, int32_t direction) { return SortByColumn(number, direction); }

namespace {

// The wait cursor for a long sort, taken down however the sort ends.
class BusyScope {
 public:
  BusyScope(const std::function<void(bool)>& busy, bool on) : m_busy(on ? &busy : nullptr) {
    if (m_busy && *m_busy) (*m_busy)(true);
  }
  ~BusyScope() {
    if (m_busy && *m_busy) (*m_busy)(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  const std::function<void(bool)>* m_busy;
};

constexpr int32_t kBusySortRows = 5000;

}  // namespace

int32_t CGrid::SortByColumn(int32_t number, int32_t direction) {
  // An open edit lands first; a refused one keeps the rows as they are.
  if (m_editor && !EndEdit(kGridEndCommit, true)) return 0;
  GridColumn* column = ColumnAt(number);
  // A column without a comparison is not sortable: nothing changes.
  if (!column || !column->compare) return 0;
  for (void* c : m_columns) static_cast<GridColumn*>(c)->flags &= ~kGridColSortMarks;
  const bool ascending = direction != -1;
  column->flags |= ascending ? kGridColSortedUp : kGridColSortedDown;

  GridNotify before = MakeNotify(GN_BEFORESORT, m_curRow, GetRowRecord(m_curRow), column);
  before.argB = static_cast<intptr_t>(column->flags & kGridColSortKeyMask);
  Deliver(before);
  const uint32_t kind = static_cast<uint32_t>(before.argB) & kGridColSortKeyMask;

  const int32_t count = GetRowCount();
  BusyScope busy(onBusy, count > kBusySortRows);
  GridRow* current = GetRowRecord(m_curRow);
  const bool currentShown = m_curRow >= m_firstRow && m_curRow <= m_firstRow + GetPageRows();
  CMemoryArena arena;
  std::vector<SortItem> items;
  items.reserve(static_cast<size_t>(count));
  std::vector<GridRow*> empty, pending, placeholders;
  TextBuffer scratch;
  std::u16string wide;
  for (int32_t i = 0; i < count; ++i) {
    GridRow* row = GetRowRecord(i);
    if (row->IsPlaceholder()) {
      placeholders.push_back(row);
      continue;
    }
    if (m_newRowData != 0 && row->data == m_newRowData) {
      pending.push_back(row);
      continue;
    }
    GridSortKey key;
    if (kind == kGridSortKeyCallback) {
      GridCellContext cell;
      cell.grid = this;
      cell.row = row;
      cell.rowIndex = i;
      cell.column = column;
      cell.columnNumber = number;
      m_callback->GetCellData(kGridCellDataSortKey, cell);
      int32_t length = cell.text.GetLength();
      if (length > 0 && cell.text.GetChars()[length - 1] == 0) --length;
      if (length <= 0) {
        empty.push_back(row);
        continue;
      }
      key.data = arena.AllocCopy(length, cell.text.GetChars());
      key.length = length;
    } else {
      const char* text = GetCellText(i, number, scratch);
      if (IsPackedTextNullOrEmpty(text)) {
        empty.push_back(row);
        continue;
      }
      key = MakeKey(arena, kind, text, wide);
    }
    items.push_back(SortItem{row, row->data, key});
  }
  PtrArray keyed;
  keyed.Reserve(static_cast<int32_t>(items.size()));
  for (SortItem& item : items) keyed.Add(&item);
  SortContext context{column, GridSortRecord{}};
  context.record.columnId = column->id;
  context.record.columnNumber = column->number;
  context.record.value1 = column->value1;
  context.record.value2 = column->value2;
  context.record.columnFlags = column->flags;
  context.record.context = column->compareContext;
  keyed.Sort(ascending, &CompareItems, &context);

  PtrArray order;
  order.Reserve(count);
  for (void* item : keyed) order.Add(static_cast<SortItem*>(item)->row);
  for (GridRow* row : empty) order.Add(row);
  for (GridRow* row : pending) order.Add(row);
  for (GridRow* row : placeholders) order.Add(row);
  if (!order.IsEqual(m_visible)) {
    // With no row hidden by a filter the master list takes the order too.
    if (m_visible.GetCount() == m_master.GetCount()) m_master.Copy(order);
    m_visible.Swap(order);
    m_curRow = GetRowIndex(current);
    if (currentShown) ScrollIntoView(m_curRow);
    Repaint(-1);
  }
  Notify(GN_AFTERSORT);
  return 0;
}
