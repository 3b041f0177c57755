// Saved column layouts: the bytes stored under "DefaultLayout\Columns.%s"
// and "DialogLayout\Columns.%s".
//
//   int32 LE   field mask | 0x20000000
//   8 bytes    the start-up time stamp (FILETIME, low word first)
//   int32 LE   layout version, horizontal scroll offset, current column
//              (display position), anchor column
//   packed     the number of column records that follow
//   per column, in display order, the fields of the mask in this order:
//              1 packed id; 2 key name (PackedText item); 0x1000000 packed
//              display position; 4 int32 flags; 0x80 int32 width word;
//              0x100000 int32 colour; 0x10 header text; 0x40 description
//
// With mask 1 only columns with a positive id are written. The reader takes
// values from settings, so it trusts nothing: every read is bounded by the
// value's end, the record count by the bytes left, positions are clamped,
// and a value that does not read to its last record changes nothing and
// answers 0. A layout from another run or version ("foreign") matches its
// columns by key name first, since ids may have moved; otherwise by id, or
// by position when no ids are stored. Of the flags only the hidden bit and
// the sort marks are taken.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/grid/Grid.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"

namespace {

void AppendKeyName(TextBuffer& out, const char* name) {
  if (!name || !*name) {
    out.AppendByte(0);
    return;
  }
  if (NeedsPackedEscape(name)) out.AppendByte(static_cast<char>(kPackedEscaped));
  out.Append(name, static_cast<int32_t>(std::strlen(name)) + 1);
}

void AppendText(TextBuffer& out, const TextBuffer& packed) { AppendPackedTextItem(out, GetPacked(packed)); }

bool ReadInt32(const TextBuffer& in, int32_t& cursor, int32_t& value) {
  uint8_t b[4];
  if (!in.ReadBytes(cursor, b, 4)) return false;
  value = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  return true;
}

bool ReadUInt32(const TextBuffer& in, int32_t& cursor, uint32_t& value) {
  int32_t v;
  if (!ReadInt32(in, cursor, v)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// The key name of a stored record as 8-bit text (the UTF-8 and escaped
// forms after their marker); empty for a UTF-16 name, which no program
// column carries.
const char* KeyNameOf(const TextBuffer& item) {
  const char* packed = GetPacked(item);
  auto first = static_cast<uint8_t>(packed[0]);
  if (first == kPackedWide) return "";
  if (first == kPackedUtf8 || first == kPackedEscaped) return packed + 1;
  return packed;
}

struct StoredColumn {
  GridColumn* target = nullptr;
  uint32_t position = 0;
  uint32_t flags = 0;
  uint32_t widthWord = 0;
  uint32_t colour = 0;
  TextBuffer header;
  TextBuffer description;
};

}  // namespace

struct GridLayoutCodec {
  static int32_t Save(CGrid& grid, uint32_t mask, TextBuffer& out) {
    if (grid.m_layoutPending) grid.RunLayoutPass();
    mask &= 0x0FFFFFFF;
    const int32_t start = out.GetLength();
    const FILETIME stamp = GridStartupStamp();
    out.AppendInt32(static_cast<int32_t>(mask | kGridLayoutMarker));
    out.AppendInt32(static_cast<int32_t>(stamp.dwLowDateTime));
    out.AppendInt32(static_cast<int32_t>(stamp.dwHighDateTime));
    out.AppendInt32(grid.m_layoutVersion);
    out.AppendInt32(grid.m_scrollX);
    out.AppendInt32(grid.m_curCol);
    out.AppendInt32(grid.m_anchorCol);
    // The count is of the records written, so that a layout without ids
    // still reads back.
    uint32_t records = 0;
    for (void* item : grid.m_display) {
      if (!(mask & kGridLayoutId) || static_cast<GridColumn*>(item)->id > 0) ++records;
    }
    out.AppendPackedInt(records);
    for (int32_t position = 0, n = grid.m_display.GetCount(); position < n; ++position) {
      const GridColumn& column = *grid.m_display.At<GridColumn>(position);
      if (mask & kGridLayoutId) {
        if (column.id <= 0) continue;
        out.AppendPackedInt(static_cast<uint32_t>(column.id));
      }
      if (mask & kGridLayoutKeyName) AppendKeyName(out, column.keyName);
      if (mask & kGridLayoutPosition) out.AppendPackedInt(static_cast<uint32_t>(position));
      if (mask & kGridLayoutFlags) out.AppendInt32(static_cast<int32_t>(column.flags));
      if (mask & kGridLayoutWidth) out.AppendInt32(static_cast<int32_t>(column.widthWord));
      if (mask & kGridLayoutColour) out.AppendInt32(static_cast<int32_t>(column.background));
      if (mask & kGridLayoutHeader) AppendText(out, column.header);
      if (mask & kGridLayoutDescription) AppendText(out, column.description);
    }
    return out.GetLength() - start;
  }

  static int32_t Load(CGrid& grid, const GridLayoutSource& source) {
    if (!source.buffer || source.offset < 0 || source.offset > source.buffer->GetLength()) return 0;
    const TextBuffer& in = *source.buffer;
    int32_t cursor = source.offset;
    uint32_t header = 0;
    if (!ReadUInt32(in, cursor, header)) return 0;
    const uint32_t mask = header - kGridLayoutMarker;
    if (mask > 0x0FFFFFFF) return 0;
    FILETIME stamp;
    int32_t version = 0, scrollX = 0, curCol = 0, anchorCol = 0;
    if (!ReadUInt32(in, cursor, stamp.dwLowDateTime) || !ReadUInt32(in, cursor, stamp.dwHighDateTime) ||
        !ReadInt32(in, cursor, version) || !ReadInt32(in, cursor, scrollX) || !ReadInt32(in, cursor, curCol) ||
        !ReadInt32(in, cursor, anchorCol))
      return 0;
    const bool foreign = version != grid.m_layoutVersion || !(stamp == GridStartupStamp());
    uint32_t count = 0;
    if (!in.ReadPackedInt(cursor, count)) return 0;
    // Every record takes at least one byte when it has fields at all.
    const uint32_t left = static_cast<uint32_t>(in.GetLength() - cursor);
    const bool hasFields = (mask & (kGridLayoutId | kGridLayoutKeyName | kGridLayoutPosition | kGridLayoutFlags |
                                    kGridLayoutWidth | kGridLayoutColour | kGridLayoutHeader |
                                    kGridLayoutDescription)) != 0;
    if (hasFields ? count > left : count > static_cast<uint32_t>(grid.GetColumnCount())) return 0;

    const int32_t columns = grid.GetColumnCount();
    // Ids of the program's columns are small: a table for those, a search
    // for the others.
    const int64_t tableSize = int64_t{8} * columns + 200;
    std::vector<GridColumn*> byId;
    if (mask & (kGridLayoutId | kGridLayoutPosition)) {
      byId.assign(static_cast<size_t>(tableSize), nullptr);
      for (int32_t i = 0; i < columns; ++i) {
        GridColumn* column = grid.ColumnAt(i);
        if (column->id > 0 && column->id < tableSize && !byId[static_cast<size_t>(column->id)])
          byId[static_cast<size_t>(column->id)] = column;
      }
    }
    auto findById = [&](uint32_t id) -> GridColumn* {
      if (id == 0 || id > 0x7FFFFFFF) return nullptr;
      if (id < static_cast<uint64_t>(tableSize)) return byId[id];
      for (int32_t i = 0; i < columns; ++i) {
        if (grid.ColumnAt(i)->id == static_cast<int32_t>(id)) return grid.ColumnAt(i);
      }
      return nullptr;
    };

    std::vector<StoredColumn> stored(count);
    TextBuffer name;
    for (uint32_t r = 0; r < count; ++r) {
      StoredColumn& record = stored[r];
      uint32_t id = 0;
      if ((mask & kGridLayoutId) && !in.ReadPackedInt(cursor, id)) return 0;
      GridColumn* byName = nullptr;
      if (mask & kGridLayoutKeyName) {
        if (!ReadPackedTextItem(in, cursor, name)) return 0;
        if (foreign) {
          const char* key = KeyNameOf(name);
          for (int32_t i = 0; i < columns && !byName; ++i) {
            const char* own = grid.ColumnAt(i)->keyName;
            if (own && *own && EqualNoCaseA(own, key)) byName = grid.ColumnAt(i);
          }
        }
      }
      if (byName) record.target = byName;
      else if (mask & kGridLayoutId) record.target = findById(id);
      else if (r < static_cast<uint32_t>(columns)) record.target = grid.ColumnAtPosition(static_cast<int32_t>(r));
      if ((mask & kGridLayoutPosition) && !in.ReadPackedInt(cursor, record.position)) return 0;
      if ((mask & kGridLayoutFlags) && !ReadUInt32(in, cursor, record.flags)) return 0;
      if ((mask & kGridLayoutWidth) && !ReadUInt32(in, cursor, record.widthWord)) return 0;
      if ((mask & kGridLayoutColour) && !ReadUInt32(in, cursor, record.colour)) return 0;
      if ((mask & kGridLayoutHeader) && !ReadPackedTextItem(in, cursor, record.header)) return 0;
      if ((mask & kGridLayoutDescription) && !ReadPackedTextItem(in, cursor, record.description)) return 0;
    }

    // The whole value read: now the grid takes it.
    grid.m_scrollX = std::max(scrollX, 0);
    grid.m_curCol = std::clamp(curCol, -1, columns - 1);
    grid.m_anchorCol = std::clamp(anchorCol, -1, columns - 1);
    std::vector<int64_t> positions(static_cast<size_t>(columns));
    for (int32_t i = 0; i < columns; ++i) positions[static_cast<size_t>(i)] = i;
    for (uint32_t r = 0; r < count; ++r) {
      StoredColumn& record = stored[r];
      if (source.perColumn) source.perColumn(static_cast<int32_t>(r), source.context);
      GridColumn* column = record.target;
      if (!column) continue;
      if (mask & kGridLayoutPosition)
        positions[static_cast<size_t>(column->number)] = std::min<int64_t>(record.position, columns - 1);
      if (mask & kGridLayoutFlags)
        column->flags = (column->flags & ~kGridColLayoutFlags) | (record.flags & kGridColLayoutFlags);
      if (mask & kGridLayoutWidth) grid.ApplyWidthWord(*column, record.widthWord);
      if (mask & kGridLayoutColour) column->background = record.colour;
      if (mask & kGridLayoutHeader) column->header.Swap(record.header);
      if (mask & kGridLayoutDescription) column->description.Swap(record.description);
    }
    if (mask & kGridLayoutPosition) {
      // Stable: a column that shares a position with a stored one keeps its
      // creation order relative to it.
      std::vector<GridColumn*> order;
      for (int32_t i = 0; i < columns; ++i) order.push_back(grid.ColumnAt(i));
      std::stable_sort(order.begin(), order.end(), [&](const GridColumn* a, const GridColumn* b) {
        return positions[static_cast<size_t>(a->number)] < positions[static_cast<size_t>(b->number)];
      });
      for (int32_t i = 0; i < columns; ++i) grid.m_display.GetItems()[i] = order[static_cast<size_t>(i)];
    }
    grid.Relayout();
    return cursor - source.offset;
  }
};

int32_t CGrid::SaveLayout(uint32_t mask, TextBuffer& out) { return GridLayoutCodec::Save(*this, mask, out); }

int32_t CGrid::LoadLayout(const GridLayoutSource& source) { return GridLayoutCodec::Load(*this, source); }
