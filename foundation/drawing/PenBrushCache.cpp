/*
 * Hands out solid pens and brushes from small per-thread caches, so that repeated requests for a
 * colour reuse an object. Each cache looks through an array of pointers to its entries and, once
 * that is full, rewrites the entry at index 3 and moves it to the front. The handles point into
 * the cache, so one describes its colour only until its entry is rewritten.
 */
#include "foundation/drawing/PenBrushCache.h"

#include "foundation/drawing/StockObjects.h"

HPEN CPenCache::GetPen(COLORREF colour, int32_t width) {
  colour &= kColorMask;
  DrawPen* entry = nullptr;
  for (size_t i = 0; i < m_order.size(); ++i) {
    // Pointers fill from the front, so the first null ends the search: no match can follow it. The
    // new pen goes to index 0 and the pen from there moves here.
    if (!m_order[i]) {
      entry = &m_entries[i];
      m_order[i] = m_order[0];
      m_order[0] = entry;
      break;
    }
    if (m_order[i]->colour == colour && m_order[i]->width == width) {
      // A hit trades places with the front pen, the others stay: A B C D becomes C B A D when C is
      // asked for.
      std::swap(m_order[i], m_order[0]);
      return m_order[0];
    }
  }
  if (!entry) {
    entry = m_order[3];
    ++m_dropped;
    m_order[3] = m_order[2];
    m_order[2] = m_order[1];
    m_order[1] = m_order[0];
    m_order[0] = entry;
  }
  *entry = DrawPen{colour, width, false};
  ++m_created;
  return entry;
}

HPEN CPenCache::EntryAt(int32_t position) const noexcept {
  if (position < 0 || position >= static_cast<int32_t>(m_order.size())) return nullptr;
  return m_order[static_cast<size_t>(position)];
}

HBRUSH CBrushCache::GetBrush(COLORREF colour) {
  // Flag bits go before the comparisons, so 0x2000000 becomes 0 and gets the stock black brush.
  // Stock brushes take no slot.
  colour &= kColorMask;
  if (colour == 0) return GetStockObjects().blackBrush;
  if (colour == 0xFFFFFF) return GetStockObjects().whiteBrush;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Entry* entry = m_slots[i];
    // A hit leaves the order as it is, unlike in the pen cache.
    if (entry && entry->brush.colour == colour) return &entry->brush;
    if (!entry) {
      // The first empty slot takes the first object never used.
      for (Entry& candidate : m_storage) {
        if (!candidate.used) {
          entry = &candidate;
          break;
        }
      }
      entry->used = true;
      entry->brush = DrawBrush{colour, false};
      m_slots[i] = entry;
      ++m_created;
      return &entry->brush;
    }
  }
  // With A B C D in the slots, a new E overwrites D's object and the order becomes E A B C.
  Entry* reused = m_slots[3];
  ++m_dropped;
  m_slots[3] = m_slots[2];
  m_slots[2] = m_slots[1];
  m_slots[1] = m_slots[0];
  m_slots[0] = reused;
  reused->brush = DrawBrush{colour, false};
  ++m_created;
  return &reused->brush;
}

HBRUSH CBrushCache::EntryAt(int32_t index) const noexcept {
  if (index < 0 || index >= static_cast<int32_t>(m_slots.size())) return nullptr;
  const Entry* entry = m_slots[static_cast<size_t>(index)];
  return entry ? &entry->brush : nullptr;
}

CPenCache& ThreadPenCache() {
  thread_local CPenCache cache;
  return cache;
}

CBrushCache& ThreadBrushCache() {
  thread_local CBrushCache cache;
  return cache;
}

HPEN GetCachedPen(COLORREF colour, int32_t width) { return ThreadPenCache().GetPen(colour, width); }
HBRUSH GetCachedBrush(COLORREF colour) { return ThreadBrushCache().GetBrush(colour); }
