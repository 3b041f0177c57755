#pragma once
// The pen and brush caches: drawing asks for a pen or a brush per primitive,
// and the caches keep the last four of each so that redrawing a diagram with
// few colours makes no new objects.
//
// Pens: four entries in most-recently-used order p0..p3. A hit swaps the
// entry with p0 (the former first takes the hit's place, it does not move to
// second). A miss fills the first free slot, which takes the old p0 while the
// new pen becomes p0; with no free slot, p3 is dropped, p0..p2 move down one
// and the new pen becomes p0. After filling A, B, C, D in that order the
// order is D, A, B, C: a fifth pen drops C, not A, the least recently used.
// This is the cache's own rule, kept as it is; the entry shuffle is what
// decides, not an LRU promise.
//
// Brushes: four entries in a fixed array. A hit does not reorder; a miss
// fills the first empty entry, and when all four are full, entry 3 is
// dropped, entries 0-2 move to 1-3 and the new brush goes to entry 0. Pure
// black and pure white are the stock brushes and never take a slot.
//
// Colours are masked to bits 0-23, so transparent (0x1000000) and explicit
// black (0x2000000) give black. A returned pen or brush stays owned by its
// cache and keeps its address for the life of the thread; when an entry is
// reused, its object takes the new values in place, so a device that still
// has it selected keeps the values it copied at selection.
//
// Each thread has its own caches (report workers draw to image surfaces
// beside the main thread); the functions below use the calling thread's.

#include <array>
#include <cstdint>

#include "foundation/drawing/DrawDevice.h"

class CPenCache {
 public:
  HPEN GetPen(COLORREF colour, int32_t width);

  // Inspection for tests and the benchmark: pens made and dropped so far,
  // and the entry at a position of the most-recently-used order (null when
  // the slot is free).
  int32_t CreatedCount() const noexcept { return m_created; }
  int32_t DroppedCount() const noexcept { return m_dropped; }
  HPEN EntryAt(int32_t position) const noexcept;

 private:
  std::array<DrawPen, 4> m_entries{};
  std::array<DrawPen*, 4> m_order{};
  int32_t m_created = 0;
  int32_t m_dropped = 0;
};

class CBrushCache {
 public:
  HBRUSH GetBrush(COLORREF colour);

  int32_t CreatedCount() const noexcept { return m_created; }
  int32_t DroppedCount() const noexcept { return m_dropped; }
  // The brush of array entry i, null when empty.
  HBRUSH EntryAt(int32_t index) const noexcept;

 private:
  struct Entry {
    DrawBrush brush;
    bool used = false;
  };
  // The objects keep their addresses; the slots say which object is where.
  std::array<Entry, 4> m_storage{};
  std::array<Entry*, 4> m_slots{};
  int32_t m_created = 0;
  int32_t m_dropped = 0;
};

// The calling thread's caches.
CPenCache& ThreadPenCache();
CBrushCache& ThreadBrushCache();
HPEN GetCachedPen(COLORREF colour, int32_t width);
HBRUSH GetCachedBrush(COLORREF colour);
