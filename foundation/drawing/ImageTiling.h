#pragma once
// Repeating a small image over an area: window backgrounds and tiled
// pictures. The copies sit on a grid of the image's size anchored at the
// logical origin, so areas drawn apart (a scroll, a partial repaint) join
// without a seam.

#include <cstdint>

#include "foundation/drawing/DrawDevice.h"
#include "platform/WinTypes.h"

// Fills the rectangle with copies of the image, clipped to it; only the
// copies that meet the device's clip box are drawn. False when there is no
// image or nothing of the rectangle can be drawn.
bool TileBitmap(IDrawDevice& device, const DrawImageData& image, const RECT& rect);
