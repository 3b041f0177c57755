#pragma once
// The grid of installed fonts: one row per font family with a mark in the
// column of each alphabet the family can show.
//
// The families and what they cover come from fontconfig: a family covers an
// alphabet when one of its faces declares a language written in it (the
// languages tried per column are in FontGrid.cpp). "Symbol" marks families
// that declare no language at all (symbol and dingbat fonts); "System" and
// "Macintosh" name encodings this platform's fonts do not have and stay
// empty, as does "Other".

#include <cstdint>
#include <string>
#include <vector>

class CGrid;

// The alphabet columns, in grid order after "Font Name".
inline constexpr int kFontAlphabetCount = 18;
// The column's title (English; the grid's titles are fixed by the page).
const char* FontAlphabetName(int alphabet);

struct FontFamilyAlphabets {
  std::string family;  // UTF-8, as fontconfig names it
  uint32_t alphabets = 0;  // bit n: alphabet column n
};

// Every installed family once, with what its faces cover, sorted as the grid
// shows them: by name (case-blind), names beginning with "@" after all others.
std::vector<FontFamilyAlphabets> ListFontFamilies();
// The sort rule alone: true when a sorts before b.
bool FontFamilySortsBefore(const std::string& a, const std::string& b);

// The columns: "Font Name", the alphabets, "Other"; each with its tool tip.
void FontGridAddCharsetColumns(CGrid& grid);
// One row per family (row data: its index in `families`), "1" in the column
// of each alphabet it covers. Returns the number of rows added.
int FontGridAddFontRows(CGrid& grid, const std::vector<FontFamilyAlphabets>& families);
