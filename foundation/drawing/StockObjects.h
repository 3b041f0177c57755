#pragma once
// The drawing objects made once and shared by all drawing (the stock null,
// black and white pens and brushes, a magenta brush, the two grey-blue and
// silver hairline pens, the default font), the system colours, the program's
// cursors and the palette calls of older displays.
//
// The stock objects never change after they are made, so any thread may
// draw with them. Cursors and palettes concern windows: they run on the
// main thread only.

#include <cstdint>

#include "foundation/drawing/DrawDevice.h"
#include "platform/WindowHandle.h"

struct StockObjects {
  HPEN nullPen;
  HPEN blackPen;      // width 0
  HPEN whitePen;      // width 0
  HPEN navyPen;       // width 0, colour 0x800000
  HPEN silverPen;     // width 0, colour 0xC0C0C0
  HBRUSH nullBrush;
  HBRUSH blackBrush;
  HBRUSH whiteBrush;
  HBRUSH magentaBrush;  // 0xFF00FF
  HFONT defaultFont;    // DejaVu Sans, 13 pixels
};
// Made on first use; never freed.
const StockObjects& GetStockObjects();

// The window background, window text and button face colours of the desktop
// theme; the application sets them at start-up (white, black and 0xF0F0F0
// until then).
void SetSystemColors(COLORREF window, COLORREF windowText, COLORREF buttonFace);
COLORREF GetSystemWindowColor();
COLORREF GetSystemWindowTextColor();
COLORREF GetSystemButtonFaceColor();

// ---------------------------------------------------------------------------
// Cursors: the two system cursors and the program's own, named by the
// numbers their images have always had. The view turns them into toolkit
// cursors; until it installs its setter, asking for a cursor does nothing.

enum : int32_t {
  kCursorArrow = -1,
  kCursorWait = -2,
  kCursorDefaultResource = 317,
};
// The program's own cursors in their start-up order.
inline constexpr int32_t kResourceCursorIds[21] = {300, 301, 302, 303, 304, 310, 311, 312, 313, 314, 315,
                                                   316, 317, 328, 1120, 324, 322, 327, 326, 320, 321};
using CursorSetter = void (*)(int32_t cursorId);
// Returns the previous setter.
CursorSetter SetCursorSetter(CursorSetter setter);
void SetArrowCursor();
void SetWaitCursor();
void SetResourceCursor();
// The cursor last asked for (the arrow until anything else was).
int32_t GetCurrentCursor();

// Keeps the cursor of a long operation: the cursor shown when the guard was
// made is set again when it goes, whichever way the operation ends.
class CursorGuard {
 public:
  CursorGuard() noexcept : m_saved(GetCurrentCursor()) {}
  ~CursorGuard() { Restore(); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;
  // Sets the saved cursor again (the guard may go on).
  void Restore();

 private:
  int32_t m_saved;
};

// ---------------------------------------------------------------------------
// Palettes belong to 256-colour displays, which no longer exist: realising
// the program's palette always succeeds and changes nothing.

int RealizeAppPalette(HWND window);
void OnPaletteChangedFrom(HWND window, HWND changer);
void SelectAppPalette(IDrawDevice& device);
