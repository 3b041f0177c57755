#pragma once
// The simple arrangement: a tree whose individuals came without positions
// (a GEDCOM file, a list typed by hand) is laid out in rows, one row per
// generation, so that it can be seen and edited at once. Ancestors stand
// above their descendants, partners side by side, each family line between
// its parents, half a row below them. The result depends only on the tree:
// the same file always gives the same picture.

#include <cstdint>

class CGlobal;

// Distances between the places of the grid, in document units.
inline constexpr int32_t kArrangeColumnWidth = 200;
inline constexpr int32_t kArrangeRowHeight = 300;
// Lines of descent longer than this are taken for loops in the data (a
// person made their own ancestor); the rows stop growing there.
inline constexpr int32_t kArrangeMaxGenerations = 1024;

// Arranges every individual and family of the tree; answers the number of
// individuals placed.
int32_t ArrangeByGenerations(CGlobal& global);
