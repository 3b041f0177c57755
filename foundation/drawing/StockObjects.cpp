/*
 * Holds the drawing objects, system colours and cursor state that the whole program shares. The
 * pens, brushes and font are built together on the first call of GetStockObjects and handed out as
 * pointers into one static object. Colours and cursor state sit in atomics; a cursor request is
 * recorded first and then passed to the installed setter. The palette calls do nothing.
 */
#include "foundation/drawing/StockObjects.h"

#include <atomic>

namespace {

struct StockStorage {
  DrawPen nullPen{0, 0, true};
  DrawPen blackPen{0, 0, false};
  DrawPen whitePen{0xFFFFFF, 0, false};
  DrawPen navyPen{0x800000, 0, false};
  DrawPen silverPen{0xC0C0C0, 0, false};
  DrawBrush nullBrush{0, true};
  DrawBrush blackBrush{0, false};
  DrawBrush whiteBrush{0xFFFFFF, false};
  DrawBrush magentaBrush{0xFF00FF, false};
  DrawFont defaultFont{};
  // These pointers aim at the members above, so a copied or moved StockStorage would still point
  // into the old one.
  StockObjects handles{&nullPen,   &blackPen,   &whitePen,   &navyPen,      &silverPen,
                       &nullBrush, &blackBrush, &whiteBrush, &magentaBrush, &defaultFont};
};

std::atomic<COLORREF> g_windowColor{0xFFFFFF};
std::atomic<COLORREF> g_windowTextColor{0};
std::atomic<COLORREF> g_buttonFaceColor{0xF0F0F0};
std::atomic<CursorSetter> g_cursorSetter{nullptr};
std::atomic<int32_t> g_currentCursor{kCursorArrow};

void ApplyCursor(int32_t id) {
  // The id is stored before the setter runs and also when none is installed, so GetCurrentCursor
  // and CursorGuard work without a view.
  g_currentCursor.store(id);
  if (CursorSetter setter = g_cursorSetter.load()) setter(id);
}

}  // namespace

const StockObjects& GetStockObjects() {
  static const StockStorage storage;
  return storage.handles;
}

void SetSystemColors(COLORREF window, COLORREF windowText, COLORREF buttonFace) {
  g_windowColor = window & kColorMask;
  g_windowTextColor = windowText & kColorMask;
  g_buttonFaceColor = buttonFace & kColorMask;
}
COLORREF GetSystemButtonFaceColor() { return g_buttonFaceColor; }
COLORREF GetSystemWindowColor() { return g_windowColor; }
COLORREF GetSystemWindowTextColor() { return g_windowTextColor; }

CursorSetter SetCursorSetter(CursorSetter setter) { return g_cursorSetter.exchange(setter); }
void SetArrowCursor() { ApplyCursor(kCursorArrow); }
void SetWaitCursor() { ApplyCursor(kCursorWait); }
void SetResourceCursor() { ApplyCursor(kCursorDefaultResource); }
int32_t GetCurrentCursor() { return g_currentCursor.load(); }
void CursorGuard::Restore() { ApplyCursor(m_saved); }

int RealizeAppPalette(HWND) { return 1; }
void OnPaletteChangedFrom(HWND, HWND) {}
void SelectAppPalette(IDrawDevice&) {}
