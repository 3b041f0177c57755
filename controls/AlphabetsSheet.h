#pragma once
// The alphabets: the lists that offer code pages (the import and export
// dialogs' alphabet boxes) and the "Zarquel Alphabets" sheet, which shows the
// known character sets, the languages and the installed fonts and lets the
// user choose the active code page: the alphabet of 8-bit text that names
// none (a GEDCOM file without a character set, a text import on
// "Automatic").
//
// Linux has no system code page: where the sheet shows the system's, it
// shows Windows-1252, the code page the program starts with.

#include <cstdint>

class wxItemContainer;
class wxWindow;

// Fills a list (emptied first) with one item "<name>  (<code page>)" per row
// of the table (only the code pages that can be converted when asked), the
// code page as each item's data, and selects the item of `selected`.
// Returns the index selected, -1 when no item has that code page.
int FillCodePageCombo(wxItemContainer& combo, uint32_t selected, bool installedOnly);
// The encoding list: with withAuto, first "Auto-Detect / Auto-Select" (code
// page 0), then the usual encodings, then every row; the item of `encoding`
// selected. Returns the index selected or -1.
int FillEncodingCombo(wxItemContainer& combo, uint32_t encoding, bool withAuto);
// The code page of a filled list's item (0 for none or the automatic item).
uint32_t ComboCodePage(const wxItemContainer& combo, int index);

inline constexpr uint32_t kCmdAlphabets = 1118;
inline constexpr uint32_t kAlphabetsActivePageTemplate = 1555;
inline constexpr uint32_t kAlphabetsCharsetsPageTemplate = 1552;
inline constexpr uint32_t kAlphabetsLanguagesPageTemplate = 1551;
inline constexpr uint32_t kAlphabetsFontsPageTemplate = 1554;
inline constexpr int kAlphabetsSystemCodePageId = 2311;
inline constexpr int kAlphabetsActiveComboId = 2310;
inline constexpr int kAlphabetsLanguagesSystemId = 2302;
inline constexpr int kAlphabetsGridId = 2042;
// The Windows code page the program takes for the system's.
inline constexpr uint32_t kSystemCodePage = 1252;

// Runs the sheet modally under the parent: IDOK (the chosen code page is now
// active, and kept in the setting "ActiveCodePage" of "Settings" for the
// next runs) or IDCANCEL.
int ShowAlphabetsSheet(wxWindow* parent);
// At start-up: the code page the user chose last becomes active again (a
// setting that names no convertible code page is ignored). Returns the
// active code page.
uint32_t RestoreActiveCodePage();
inline constexpr char kActiveCodePageSetting[] = "ActiveCodePage";
