#pragma once
// Icon strips: one image holding a row of equally wide cells (the small
// status icons of individuals and families), drawn cell by cell, and lists
// of icons placed on the diagram with their hit test.
//
// The strip keeps its pixels as 0xAARRGGBB with the mask already applied
// as alpha (a pixel the mask leaves out is transparent), so a cell paints
// in one step on any device. A greyed cell passes every visible pixel
// through the grey of disabled pictures.
//
// The cell layout word: its low byte is the number of cells, or, with bit 0x10000,
// the cell width (the number of cells is then the image width / the cell
// width). A layout that gives no cell, or cells wider than the image, is
// refused: the strip stays empty and draws nothing.

#include <cstdint>
#include <vector>

#include "foundation/drawing/DrawDevice.h"

inline constexpr uint32_t kStripLayoutCellWidth = 0x10000;
inline constexpr uint32_t kCellGreyed = 0x100000;
inline constexpr int32_t kIconSize = 16;

// The program's bitmap resources (the application installs them): the
// pixels (0xAARRGGBB) and size of a resource id; false when there is none.
using BitmapResourceLoader = bool (*)(int32_t resourceId, std::vector<uint32_t>& pixels, int32_t& width,
                                      int32_t& height);
BitmapResourceLoader SetBitmapResourceLoader(BitmapResourceLoader loader);

class CBitmapStrip {
 public:
  CBitmapStrip() = default;
  // Clears everything.
  void Init();
  void Release() { Init(); }
  // False (and an empty strip) when the resource is missing or the cell
  // layout does not fit it.
  bool Load(int32_t resourceId, uint32_t layout);
  bool LoadPixels(std::vector<uint32_t> pixels, int32_t width, int32_t height, uint32_t layout);

  bool IsLoaded() const noexcept { return m_cells > 0; }
  int32_t GetCellCount() const noexcept { return m_cells; }
  int32_t GetCellWidth() const noexcept { return m_cells > 0 ? m_width / m_cells : 0; }
  int32_t GetHeight() const noexcept { return m_height; }

  // The cell (low bits; kCellGreyed greys it) centred vertically between y
  // and the band's bottom. A cell beyond the strip draws nothing.
  void DrawCell(IDrawDevice& dc, int32_t x, int32_t y, int32_t bandBottom, uint32_t cell);

 private:
  std::vector<uint32_t> m_pixels;
  std::vector<uint32_t> m_greyed;  // made on first use
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_cells = 0;
};

// One icon placed on the diagram.
struct IconItem {
  int32_t x;
  int32_t y;
  int32_t iconId;
};

// The strip and cell of an icon id (the view holds the strips); false when
// the id has none.
using IconStripLookup = bool (*)(int32_t iconId, CBitmapStrip*& strip, uint32_t& cell);
IconStripLookup SetIconStripLookup(IconStripLookup lookup);

// Background white, text black, then every icon from its strip.
void DrawIconList(IDrawDevice& dc, const IconItem* items, int32_t count);
// The id of the first icon whose 16 x 16 square (both ends included) holds
// the point, else 0.
int32_t FindIcon(int32_t x, int32_t y, const IconItem* items, int32_t count);
// The status bar shows the text of an icon id (the application installs it).
using IconStatusSink = void (*)(int32_t iconId);
IconStatusSink SetIconStatusSink(IconStatusSink sink);
// FindIcon; a hit is shown in the status bar. Returns the id.
int32_t IconToolTip(int32_t x, int32_t y, const IconItem* items, int32_t count);
