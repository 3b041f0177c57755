#pragma once
// File > Import on the diagram view: the Import File dialog merges a file
// into the view's document; the view then shows what came.

#include <cstdint>

class CZarqView;

// True when something was merged (the dialog made its own undo step).
bool RunImportCommand(CZarqView& view, int32_t id);
