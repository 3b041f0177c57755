/*
 * Cuts one image into equal cells and paints them, singly or for a list of placed icons. Both load
 * paths begin with Init, so a refused image leaves a cell count of zero, which DrawCell takes as
 * nothing to paint. The callbacks are shared by the whole process and are read once per use, so
 * replacing one cannot change it between the null test and the call.
 */
#include "document/drawn/BitmapStrip.h"

#include <atomic>

#include "objects/lines/ColorValue.h"

namespace {

std::atomic<BitmapResourceLoader> g_loader{nullptr};
std::atomic<IconStripLookup> g_lookup{nullptr};
std::atomic<IconStatusSink> g_status{nullptr};

}  // namespace

BitmapResourceLoader SetBitmapResourceLoader(BitmapResourceLoader loader) { return g_loader.exchange(loader); }
IconStripLookup SetIconStripLookup(IconStripLookup lookup) { return g_lookup.exchange(lookup); }
IconStatusSink SetIconStatusSink(IconStatusSink sink) { return g_status.exchange(sink); }

void CBitmapStrip::Init() {
  m_pixels.clear();
  m_greyed.clear();
  m_width = m_height = m_cells = 0;
}

bool CBitmapStrip::Load(int32_t resourceId, uint32_t layout) {
  Init();
  const BitmapResourceLoader loader = g_loader.load();
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  if (!loader || !loader(resourceId, pixels, width, height)) return false;
  return LoadPixels(std::move(pixels), width, height, layout);
}

bool CBitmapStrip::LoadPixels(std::vector<uint32_t> pixels, int32_t width, int32_t height, uint32_t layout) {
  Init();
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  int32_t cells = 0;
  if (layout & kStripLayoutCellWidth) {
    const int32_t cellWidth = static_cast<int32_t>(layout & 0xFF);
    // An image 64 wide with cell width 16 gives 4 cells. A cell width above the image's divides to
    // 0 and is refused below.
    cells = cellWidth > 0 ? width / cellWidth : 0;
  } else {
    cells = static_cast<int32_t>(layout & 0xFF);
    if (cells > width) cells = 0;  // cells narrower than a pixel
  }
  if (cells <= 0) return false;
  m_pixels = std::move(pixels);
  m_width = width;
  m_height = height;
  m_cells = cells;
  return true;
}

void CBitmapStrip::DrawCell(IDrawDevice& dc, int32_t x, int32_t y, int32_t bandBottom, uint32_t cell) {
  const int32_t index = static_cast<int32_t>(cell & 0xFFFF);
  if (m_cells <= 0 || index >= m_cells) return;
  const int32_t cellWidth = m_width / m_cells;
  // Centred in the band; a band exactly the image's height gives no shift.
  const int32_t top = y + (bandBottom - y - m_height) / 2;
  const bool grey = (cell & kCellGreyed) != 0;
  // The whole strip is greyed at once and kept until Init clears it, so a new image never shows
  // the old grey copy.
  if (grey && m_greyed.empty()) {
    m_greyed = m_pixels;
    for (uint32_t& p : m_greyed) {
      if ((p >> 24) == 0) continue;
      const uint32_t rgb = p & 0xFFFFFF;  // 0xRRGGBB
      // ColorValue has red in its lowest byte, so red and blue change places here and back again
      // below: 0x112233 goes in as 0x332211.
      const ColorValue c = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      const ColorValue g = GreyedColor(c);
      p = (p & 0xFF000000) | ((g & 0xFF) << 16) | (g & 0xFF00) | ((g >> 16) & 0xFF);
    }
  }
  const DrawImageData image{grey ? m_greyed.data() : m_pixels.data(), m_width, m_height};
  dc.DrawImage(image, RECT{index * cellWidth, 0, (index + 1) * cellWidth, m_height}, x, top);
}

void DrawIconList(IDrawDevice& dc, const IconItem* items, int32_t count) {
  dc.SetBkColor(0xFFFFFF);
  dc.SetTextColor(0);
  const IconStripLookup lookup = g_lookup.load();
  for (int32_t i = 0; items && i < count; ++i) {
    CBitmapStrip* strip = nullptr;
    uint32_t cell = 0;
    // The band is exactly as high as the strip, so the centring in DrawCell adds nothing and the
    // icon's y is its top.
    if (lookup && lookup(items[i].iconId, strip, cell) && strip)
      strip->DrawCell(dc, items[i].x, items[i].y, items[i].y + strip->GetHeight(), cell);
  }
}

int32_t FindIcon(int32_t x, int32_t y, const IconItem* items, int32_t count) {
  for (int32_t i = 0; items && i < count; ++i) {
    const IconItem& item = items[i];
    // The sums are 64-bit so that an icon near the end of the range cannot wrap. An icon at x 10
    // is hit from 10 to 26.
    if (x >= item.x && static_cast<int64_t>(x) <= static_cast<int64_t>(item.x) + kIconSize && y >= item.y &&
        static_cast<int64_t>(y) <= static_cast<int64_t>(item.y) + kIconSize)
      return item.iconId;
  }
  return 0;
}

int32_t IconToolTip(int32_t x, int32_t y, const IconItem* items, int32_t count) {
  const int32_t id = FindIcon(x, y, items, count);
  if (id != 0)
    if (const IconStatusSink sink = g_status.load()) sink(id);
  return id;
}
