/*
 * Carries a view's display state between a ViewState and an archive. Capture copies the state in,
 * Serialize stores or loads it in one of two layouts, and Apply hands it back; m_valid, set by
 * Capture and by reading data, decides how much Apply returns. The selection holds plain pointers,
 * so its objects must outlive it or be checked against a list of living ones.
 */
#include "document/pages/ViewSettings.h"

#include <algorithm>

#include "document/base/KindCodes.h"
#include "foundation/storage/ObjectArchive.h"

CViewSettings::CViewSettings(bool gridlinesOff) noexcept
    : m_viewFlags(gridlinesOff ? kInitialFlagsNoGridlines : kInitialFlags) {}

int32_t CViewSettings::GetTypeCode() const { return kTypeDocumentSettings; }

void CViewSettings::Serialize(CObjectArchive& archive) {
  IRuntimeObject::Serialize(archive);
  if (archive.IsOldFormat()) {
    archive.TransferInt32(m_displayTag);
    archive.TransferInt32(m_displayLines);
    archive.TransferUInt32(m_viewFlags);
    if (archive.IsReading() && archive.IsDataPass()) m_valid = true;
    return;
  }
  if (archive.IsDataPass()) {
    // One zeroed buffer serves both reserved fields: zeros are written, and what is read lands
    // here and is dropped. It must stay as long as the larger field, 32 bytes.
    uint8_t reserved[32] = {};
    archive.TransferUInt32(m_viewFlags);
    archive.Transfer(reserved, 4);
    archive.TransferInt32(m_zoomPercent);
    archive.TransferInt32(m_scrollX);
    archive.TransferInt32(m_scrollY);
    archive.Transfer(reserved, 32);
  }
  // Runs in each pass, unlike the words above, which belong to the data pass alone.
  archive.TransferRefArray(m_selection, kKindDrawObject);
  if (archive.IsReading() && archive.IsDataPass()) m_valid = true;
}

void CViewSettings::Capture(const ViewState& view) {
  m_displayTag = view.displayTag;
  m_displayLines = view.displayLines;
  // Page 3 with flags 0x1010000 is kept as 0x1010003; Apply takes the 3 out again.
  m_viewFlags = (view.viewFlags & 0xFFFF0000u) | (static_cast<uint32_t>(view.pageIndex) & 0xFFFFu);
  m_zoomPercent = view.zoomPercent;
  m_scrollX = view.scrollX;
  m_scrollY = view.scrollY;
  m_selection.RemoveAll();
  for (IRuntimeObject* object : view.selection) {
    if (object) m_selection.Add(object);
  }
  m_valid = true;
}

void CViewSettings::Apply(ViewState& view, const PtrArray* alive) const {
  view.displayTag = m_displayTag;
  view.displayLines = m_displayLines;
  view.viewFlags = m_viewFlags;
  view.pageIndex = static_cast<int32_t>(m_viewFlags & 0xFFFFu);
  if (!m_valid) return;
  // A zoom the view cannot show falls back to the whole size.
  view.zoomPercent = m_zoomPercent > 0 ? m_zoomPercent : 100;
  view.scrollX = m_scrollX;
  view.scrollY = m_scrollY;
  view.selection.clear();
  for (void* item : m_selection) {
    if (!item) continue;
    // The search compares addresses and does not touch the object, which may already be gone.
    if (alive && std::find(alive->begin(), alive->end(), item) == alive->end()) continue;
    view.selection.push_back(static_cast<IRuntimeObject*>(item));
  }
}

void CViewSettings::CopyFrom(const CViewSettings& other) {
  m_displayTag = other.m_displayTag;
  m_displayLines = other.m_displayLines;
  m_viewFlags = other.m_viewFlags;
  m_valid = other.m_valid;
  m_zoomPercent = other.m_zoomPercent;
  m_scrollX = other.m_scrollX;
  m_scrollY = other.m_scrollY;
  m_selection.RemoveAll();
  m_selection.Append(other.m_selection);
}
