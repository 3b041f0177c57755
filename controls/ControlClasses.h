#pragma once
// The program's own control classes by name. Dialog descriptions name their
// controls by class ("Grid", "ComboGrid", "EditDate" ...); this registry maps
// each name to the attributes its creators rely on and to the factory that
// makes the control. RegisterControlClasses runs once at start-up, while
// the main frame is made: it registers the classes, takes the start-up time
// stamp that saved grid layouts carry, loads the grid's cursors and menus,
// and installs the grid's cell editors.
//
// Main thread only.

#include <wx/cursor.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/WinTypes.h"

// Makes a control of the class as a child of parent (style: the class's
// creation style word, as the dialog description gives it).
using ControlFactory = std::function<wxWindow*(wxWindow* parent, int id, uint32_t style)>;

struct ControlClassInfo {
  const char* name = nullptr;
  uint32_t classStyle = 0;       // 0x100B and friends, as the creators read them
  int32_t windowExtra = 0;       // bytes a window of the class keeps for its owner
  bool arrowCursor = false;      // false: the control sets its cursor itself
  ControlFactory factory;        // empty until the control's code registers one
};

// Registers every class of the program's own controls (once; later calls
// only answer). Always 1.
int RegisterControlClasses();
// Registers or replaces the factory of a class; a class not in the table is
// added with the default attributes (0x100B, 4 bytes, arrow cursor).
void RegisterControlClassFactory(std::string_view name, ControlFactory factory);
// The class of that name (exact, case-sensitive), or null.
const ControlClassInfo* FindControlClass(std::string_view name);
// Every registered class, in registration order.
std::span<const ControlClassInfo> ControlClasses();
// Makes a control of the named class. An unknown class name, or a class
// whose control has no factory, throws std::invalid_argument naming it: a
// dialog must never come up with a control silently missing.
wxWindow* CreateControlOfClass(std::string_view name, wxWindow* parent, int id, uint32_t style);

// The start-up time stamp (FILETIME ticks since 1601, UTC), the same for
// the whole run.
FILETIME ControlsStartupStamp();

// The grid's cursors: the arrow; the column-resize cursor (the program's
// own, else the system's west-east sizing cursor); the cell-edit cursor (the
// program's own, else the arrow).
enum class GridCursor { kArrow, kColumnResize, kCellEdit };
const wxCursor& GetGridCursor(GridCursor which);
// Where the program's own cursors come from (resource 0x493 resizing, 0x492
// editing): a loader that answers an invalid cursor makes the grid fall back.
// Null restores the program's built-in cursors. Takes effect at the next
// RegisterControlClasses or ReloadGridCursors.
using CursorResourceLoader = wxCursor (*)(int resourceId);
void SetCursorResourceLoader(CursorResourceLoader loader);
void ReloadGridCursors();
inline constexpr int kCursorResourceColumnResize = 0x493;
inline constexpr int kCursorResourceCellEdit = 0x492;
