#pragma once
// Where the main window comes back: the rectangle stored at the last close,
// kept on the screen.

#include <vector>

#include "platform/WinTypes.h"

// The stored rectangle against the work area: an edge left of (above) the
// work area is moved onto it and the opposite edge moves by the same amount,
// as the program always did; then a window narrower or lower than the
// minimum is widened to it, and a rectangle that meets none of the displays
// (a monitor that was removed) is centred on the first display's work area;
// one that meets a display is made to fit the display that shows most of it
// and moved wholly onto it.
RECT RestoredWindowRect(const RECT& stored, const std::vector<RECT>& workAreas, int minWidth = 400,
                        int minHeight = 300);
