#pragma once
// The catalogue's windows: a grid's columns from a collection (its default
// or given column list, then its custom tags), the current column's class,
// and the menus of properties (the individuals' display property menu and
// the custom tag menus). The grid is passed as the program's window handle
// of a CGridWindow, the menus as wxMenu pointers.

class ICatalogueWindows;

// The program's one instance (InstallControls installs it).
ICatalogueWindows& GetGridCatalogueWindows();
