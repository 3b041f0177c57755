/*
 * Passes the free control calls on to one process-wide seam, and implements a recorder that can
 * stand in for real controls. Each free function loads the atomic pointer once, so its null test
 * and its call use the same object even if another thread swaps the seam in between. The pointer
 * is not owned: an installed seam must outlive every call already under way. The recorder keeps
 * maps keyed by handle under a single mutex, and its readers return copies that stay usable after
 * the lock is released.
 */
#include "foundation/services/ControlSeam.h"

#include "foundation/text/PackedText.h"

namespace {
std::atomic<IControlSeam*> g_seam{nullptr};

// The bytes of a PackedText, terminator included (kept byte-wise: the UTF-16
// form's units are not aligned); a null text records as the empty one.
std::string PackedBytes(const char* packed) {
  // The length has to come from PackedTextSize, since the UTF-16 form can hold zero bytes where a
  // C string copy would stop.
  return packed ? std::string(packed, static_cast<size_t>(PackedTextSize(packed))) : std::string(1, '\0');
}
}  // namespace

IControlSeam* SetControlSeam(IControlSeam* seam) { return g_seam.exchange(seam); }
IControlSeam* GetControlSeam() { return g_seam.load(); }

int32_t ComboAddPackedItem(HWND combo, const char* packed, intptr_t data) {
  IControlSeam* seam = g_seam.load();
  return seam ? seam->ComboAddPackedItem(combo, packed, data) : -1;
}

void ComboResetContent(HWND combo) {
  if (IControlSeam* seam = g_seam.load()) seam->ComboResetContent(combo);
}

int32_t GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count, const void* rowData) {
  IControlSeam* seam = g_seam.load();
  return seam ? seam->GridAddRowTexts(grid, cells, count, rowData) : -1;
}

void GridEnsureColumns(HWND grid, int32_t n, int32_t flag) {
  if (IControlSeam* seam = g_seam.load()) seam->GridEnsureColumns(grid, n, flag);
}

HWND GetDlgItem(HWND dialog, int32_t controlId) {
  IControlSeam* seam = g_seam.load();
  return seam ? seam->GetDialogItem(dialog, controlId) : nullptr;
}

// ---------------------------------------------------------------------------

int32_t RecordingControlSeam::ComboAddPackedItem(HWND combo, const char* packed, intptr_t data) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto& items = m_combos[combo];
  items.push_back(ComboItem{PackedBytes(packed), data});
  // The index is taken after the push, so the first item answers 0, and numbering starts at 0
  // again after a reset.
  return static_cast<int32_t>(items.size()) - 1;
}

void RecordingControlSeam::ComboResetContent(HWND combo) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Indexing creates the entry, so resetting a combo that never had items still counts as one
  // reset.
  m_combos[combo].clear();
  ++m_comboResets[combo];
}

int32_t RecordingControlSeam::GridAddRowTexts(HWND grid, const char16_t* const* cells, int32_t count,
                                              const void* rowData) {
  std::lock_guard<std::mutex> hold(m_lock);
  GridRow row;
  // A null array or null cell becomes an empty text, which keeps later cells in their columns.
  for (int32_t i = 0; i < count; ++i) row.cells.emplace_back(cells && cells[i] ? cells[i] : u"");
  row.data = rowData;
  auto& rows = m_grids[grid];
  rows.push_back(std::move(row));
  return static_cast<int32_t>(rows.size()) - 1;
}

void RecordingControlSeam::GridEnsureColumns(HWND grid, int32_t n, int32_t) {
  std::lock_guard<std::mutex> hold(m_lock);
  int32_t& columns = m_columns[grid];
  // The count only grows: asking for 3 and then 2 leaves 3.
  if (columns < n) columns = n;
}

HWND RecordingControlSeam::GetDialogItem(HWND dialog, int32_t controlId) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Uses find rather than indexing, so asking for an unknown item adds no entry.
  const auto it = m_items.find({dialog, controlId});
  return it == m_items.end() ? nullptr : it->second;
}

void RecordingControlSeam::SetDialogItem(HWND dialog, int32_t controlId, HWND item) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_items[{dialog, controlId}] = item;
}

std::vector<RecordingControlSeam::ComboItem> RecordingControlSeam::ComboItems(HWND combo) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_combos.find(combo);
  return it == m_combos.end() ? std::vector<ComboItem>{} : it->second;
}

int32_t RecordingControlSeam::ComboResets(HWND combo) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_comboResets.find(combo);
  return it == m_comboResets.end() ? 0 : it->second;
}

std::vector<RecordingControlSeam::GridRow> RecordingControlSeam::GridRows(HWND grid) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_grids.find(grid);
  return it == m_grids.end() ? std::vector<GridRow>{} : it->second;
}

int32_t RecordingControlSeam::GridColumns(HWND grid) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_columns.find(grid);
  return it == m_columns.end() ? 0 : it->second;
}
