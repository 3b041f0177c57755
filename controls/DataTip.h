#pragma once
// The DataTip: the program's one tip window, a borderless pop-up that shows
// a wrapped UTF-16 text near the mouse or at a given point. The diagram, the
// grids and the small controls show their hover texts in it, and tips that
// must show text a system tool tip could not.
//
// Showing (ShowDataTip):
// - nothing for an empty text, nor when the cursor has not moved since the
//   last tip was shown (a tip hidden by a key stays hidden until the mouse
//   moves), nor while no window of the program is the active one: tips
//   never show over other programs;
// - the font: the given one, else the document's first font, else the
//   dialog font; the text is wrapped at 450 pixels (widened in steps for
//   long texts) and painted through the drawing device, right-aligned and
//   read right to left while the user interface is;
// - the place: the given point (3 pixels left and 1 up with
//   kDataTipAdjustPoint), else 10 pixels left of and 25 below the cursor
//   (10 right of it, measured to the tip's right edge, in a right-to-left
//   interface); a tip that would leave the bottom of the work area goes
//   above the cursor instead, and the tip is then kept inside the work area
//   of the monitor that holds the point;
// - the hover tracker's display time becomes 128 ms a character, held to
//   10 to 300 seconds.
//
// While a tip shows, any key but Shift and Ctrl hides it, and so does the
// mouse moving away from where it was at the show (outside the tip) or any
// button pressed; the mouse is otherwise let through to the window below.
// The window is made on first use (or by RegisterDataTip) as a child of the
// program's top window and goes with it. Main thread only.

#include <cstdint>
#include <string>

#include "foundation/drawing/DrawDevice.h"
#include "platform/WinTypes.h"

class wxFont;
class wxWindow;

inline constexpr uint32_t kDataTipAdjustPoint = 4;
inline constexpr int32_t kDataTipWrapWidth = 450;
inline constexpr int32_t kDataTipMaxPaintedChars = 4000;

// Makes the (hidden) window; false when there is no top window to own it.
bool RegisterDataTip();

void ShowDataTip(const char16_t* text, const POINT* point, const DrawFont* font, uint32_t options);
void ShowDataTipWide(const char16_t* text);
void ShowDataTipUtf8(const char* text);
// 8-bit text in the ANSI code page.
void ShowDataTipAnsi(const char* text);
void ShowDataTipPacked(const char* packed);
void ShowDataTipPackedAt(const char* packed, POINT point, const DrawFont* font, uint32_t options);
void HideDataTip();

bool IsDataTipShown();
// A tip is not shown twice for a pointer that rests where the last one was
// shown; once the pointer went elsewhere, coming back to that very pixel
// shows it again.
void ForgetDataTipPlace();

// While a pop-up menu of the program is open no tip shows, and one that
// shows goes when the menu opens: a tip would be drawn over the menu's
// items. Scopes nest.
class DataTipMenuScope {
 public:
  DataTipMenuScope();
  ~DataTipMenuScope();
  DataTipMenuScope(const DataTipMenuScope&) = delete;
  DataTipMenuScope& operator=(const DataTipMenuScope&) = delete;
};
bool IsDataTipMenuOpen();
// The text of the tip shown last (also while hidden).
std::u16string GetDataTipText();
// The window, or null before it was made.
wxWindow* GetDataTipWindow();
bool IsDataTipWindow(const wxWindow* window);

// --- the rules, for the tests and for other pop-ups

// 128 ms a character, at least 10000 and at most 300000.
uint32_t DataTipDisplayTime(size_t characters);
// The top-left corner of a tip of that size: `anchor` is the given point
// (pointGiven) or the cursor; `work` the work area of the monitor.
POINT PlaceDataTip(POINT anchor, bool pointGiven, uint32_t options, SIZE size, const RECT& work, bool rightToLeft);
// A wx font as a font of the drawing device (its pixel height at the
// screen's resolution).
DrawFont ToDrawFont(const wxFont& font);

// Whether one of the program's windows is the active one (tests replace
// the probe; null restores wx's answer). Returns the previous probe.
using ForegroundProbe = bool (*)();
ForegroundProbe SetDataTipForegroundProbe(ForegroundProbe probe);
