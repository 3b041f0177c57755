#pragma once
// Monitors and work areas: keeping pop-ups and saved window positions on
// screen. A monitor is a wxDisplay index; without display information there
// is one monitor, the whole screen. Rectangles are Windows-style {left, top,
// right, bottom}, right and bottom excluded.

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

// The monitor whose area overlaps the rectangle most, else the one nearest
// to it; likewise for a point.
int MonitorFromRectNearest(const RECT& rect);
int MonitorFromPointNearest(int32_t x, int32_t y);
// The same over a given list of monitor areas (index into the list).
int NearestArea(const std::vector<RECT>& areas, const RECT& rect);
// The monitor's work area (without panels and docks); the primary screen's
// for an unknown monitor.
RECT GetMonitorWorkRect(int monitor);

// A rectangle of that size at the point, moved to lie within the work area
// (left and top edges win when it is larger); returns its top-left corner.
POINT KeepRectInWorkArea(int monitor, POINT point, int32_t width, int32_t height);
// A window's top-left corner kept inside the nearest work area and at least
// 200 pixels from its right and bottom edges.
POINT ClampToWorkArea(int32_t x, int32_t y);
// A saved window rectangle brought on screen: its size cut to the work area,
// moved back inside when beyond the right or bottom edge, its corner at
// least 200 pixels from the right and bottom edges and not left of or above
// the work area. The size is kept where it fits.
void ClampRectToWorkArea(RECT& rect);
RECT ClampRectToArea(RECT rect, const RECT& work);
// Reads a 16-byte settings value {left, top, right, bottom} (32-bit,
// little-endian) of the "Settings" section into rect when it exists with
// exactly that size; then clamps rect, read or not. True when it was read.
bool LoadWindowRect(RECT& rect, const char* valueName);
uint32_t SaveWindowRect(const RECT& rect, const char* valueName);
