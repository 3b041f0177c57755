#pragma once
// Command images: the picture of a command's toolbar button, shown beside
// the command in menus and in grid cells.
//
// Eight toolbars own the pictures, searched in the order 268, 128, 144,
// 145, 265, 270, 271, 143: a command's image is the button of the first
// toolbar that has it, counted without separators, in that toolbar's image
// strip (16 x 15 pixels a cell). Commands without a button of their own
// borrow the image of another command (502-507 show 501's, 9995-11000 the
// page image of 10000, every command above 65279 the window image of
// 4176...). Command 0 has no image.
//
// The strips are the program's own pictures, drawn here as data: the
// bitmap resources of the eight toolbar identifiers (LoadToolbarBitmap),
// made into strips on first use and kept. Main thread only.

#include <cstdint>
#include <span>
#include <vector>

class CBitmapStrip;

inline constexpr int32_t kCommandImageWidth = 16;
inline constexpr int32_t kCommandImageHeight = 15;
inline constexpr uint32_t kCheckMarkCommand = 4173;

// The toolbar identifiers in search order, and the commands of a toolbar's
// buttons in image order (empty for an unknown toolbar).
std::span<const int32_t> CommandImageToolbars();
std::span<const uint16_t> ToolbarButtons(int32_t toolbarId);

// The command whose image a command shows (itself when it has no mapping).
uint32_t MapCommandImage(uint32_t command);
// The toolbar and image index of a command after the mapping; false when no
// toolbar has it.
bool FindCommandImage(uint32_t command, int32_t& toolbarId, int32_t& index);
// The image strip and index of a command, or null.
CBitmapStrip* GetCommandImage(uint32_t command, int32_t* index);

// The pixels (0xAARRGGBB) of a toolbar's image strip: one 16 x 15 cell per
// button. False for an identifier that is no toolbar of command images.
bool LoadToolbarBitmap(int32_t resourceId, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
