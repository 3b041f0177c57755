#pragma once
// The catalogue's windows: a grid's columns from a collection (its default
// or given column list, then its custom tags), the current column's class,
// and the menus of properties (the individuals' display property menu and
// the custom tag menus). The grid is passed as the program's window handle
// of a CGridWindow, the menus as wxMenu pointers; a property's menu item
// carries the low word of its command (5000 + property id), as wx takes
// identifiers below 0x7FFF only.

class ICatalogueWindows;

// The program's one instance (InstallControls installs it).
ICatalogueWindows& GetGridCatalogueWindows();
