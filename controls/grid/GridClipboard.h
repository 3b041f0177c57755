#pragma once
// The grid's use of the clipboard: tab-separated text for every copy, and
// the raw text of a single copied cell under the grid's own format, so that
// a cell pasted back gets exactly what it held. Results are the clipboard
// codes of the program: 0 done, 14 out of memory, 30 the clipboard could
// not be opened or holds no such data.
//
// Main thread only.

#include <wx/dataobj.h>

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kClipboardOutOfMemory = 14;
inline constexpr int32_t kClipboardUnavailable = 30;

// The format "Zarquel.GridCell", registered with the toolkit the first time
// it is asked for and kept for the run.
const wxDataFormat& GridCellClipboardFormat();
bool IsGridCellClipboardFormatRegistered() noexcept;

// Puts the text on the clipboard (an empty text leaves it untouched), and
// with a cell's raw text that too under the cell format.
int32_t GridClipboardSetText(std::u16string_view text, const std::u16string* cellRaw = nullptr);
// The clipboard's text; 30 when there is none.
int32_t GridClipboardGetText(std::u16string& out);
// The raw text of a copied cell; 30 when the clipboard holds none.
int32_t GridClipboardGetCell(std::u16string& out);
