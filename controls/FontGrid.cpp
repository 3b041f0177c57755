/*
 * Turns fontconfig's list of installed faces into the rows of a font grid. ListFontFamilies merges
 * the faces by family name into a bit mask of alphabets, and FontGridAddFontRows spreads each mask
 * over the columns that FontGridAddCharsetColumns has set up. One table ties the two together: an
 * entry's position is both its bit number and, plus one for the name column, its place in the row.
 * The columns therefore have to be added before the rows, and in table order.
 */
#include "controls/FontGrid.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "controls/grid/Grid.h"
#include "controls/grid/GridTypes.h"
#include "controls/grid/GridWrappers.h"

namespace {

struct FontAlphabetColumn {
  const char* name;
  // Languages (fontconfig's codes) written in the alphabet; covering any
  // one of them marks the column. Null-ended; empty: never marked.
  const char* languages[4];
};

// Korean has one script whatever the encoding; both of its columns test it.
const FontAlphabetColumn kFontAlphabetColumns[kFontAlphabetCount] = {
    {"Western/US (Ansi)", {"en", "fr", "de", nullptr}},
    {"Eastern European", {"pl", "cs", "hu", nullptr}},
    {"Hebrew", {"he", nullptr}},
    {"Arabic", {"ar", nullptr}},
    {"Greek", {"el", nullptr}},
    {"Russian (Cyrillic)", {"ru", nullptr}},
    {"Japanese (ShiftJis)", {"ja", nullptr}},
    {"Chinese Simplified (GB2312)", {"zh-cn", nullptr}},
    {"Chinese Traditional (Big5)", {"zh-tw", nullptr}},
    {"Baltic", {"lt", "lv", nullptr}},
    {"Turkish", {"tr", nullptr}},
    {"Vietnamese", {"vi", nullptr}},
    {"Thai", {"th", nullptr}},
    {"Hangeul (Korean)", {"ko", nullptr}},
    {"Johab (Korean)", {"ko", nullptr}},
    {"Symbol", {nullptr}},
    {"System", {nullptr}},
    {"Macintosh", {nullptr}},
};
// Has to stay the position of "Symbol" in the table above, counted from 0. The bit is set from
// this number, not found by name, so an entry inserted earlier in the table would shift the mark
// to another column.
constexpr int kFontSymbolColumn = 15;

bool FontLangSetHas(const FcLangSet* set, const char* language) {
  const FcLangResult result = FcLangSetHasLang(set, reinterpret_cast<const FcChar8*>(language));
  // A face covering the language of another territory ("zh-hk" for
  // "zh-tw") is not enough: the exact language is asked for.
  return result == FcLangEqual;
}

// The alphabet bits a face covers; `declares`: it names any language.
uint32_t FontAlphabetsOf(const FcLangSet* set, bool& declares) {
  uint32_t bits = 0;
  for (int c = 0; c < kFontAlphabetCount; ++c) {
    for (const char* const* language = kFontAlphabetColumns[c].languages; *language; ++language) {
      if (FontLangSetHas(set, *language)) {
        // One covered language is enough for the column. A face with only "pl" gets bit 1 (value
        // 2) at the first try, and "cs" and "hu" are not asked for.
        bits |= 1u << c;
        break;
      }
    }
  }
  // Asked of the whole language list, not derived from the bits: a face that declares only Hindi
  // matches no column and yet is no symbol font.
  declares = false;
  if (FcStrSet* languages = FcLangSetGetLangs(set)) {
    if (FcStrList* list = FcStrListCreate(languages)) {
      declares = FcStrListNext(list) != nullptr;
      FcStrListDone(list);
    }
    FcStrSetDestroy(languages);
  }
  return bits;
}

// Folds ASCII letters only. The bytes of other UTF-8 characters lie outside A to Z and pass
// unchanged, so the result does not depend on the locale.
std::string FontFoldCase(const std::string& text) {
  std::string folded = text;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

void FontAddColumn(CGrid& grid, const char* header, const std::string& tip, uint32_t width) {
  GridColumnDesc desc;
  desc.mask = kGridColDescHeader | kGridColDescDescription | kGridColDescWidth;
  desc.header = header;
  desc.description = tip.c_str();
  desc.widthWord = width;
  grid.InsertColumn(-1, &desc);
}

}  // namespace

const char* FontAlphabetName(int alphabet) {
  return alphabet >= 0 && alphabet < kFontAlphabetCount ? kFontAlphabetColumns[alphabet].name : "";
}

bool FontFamilySortsBefore(const std::string& a, const std::string& b) {
  const bool aAt = !a.empty() && a[0] == '@';
  const bool bAt = !b.empty() && b[0] == '@';
  // Just one of the names starts with "@", so a sorts first exactly when that one is b.
  if (aAt != bAt) return bAt;
  const std::string fa = FontFoldCase(a), fb = FontFoldCase(b);
  // Names equal but for case fall back to byte order ("Arial" before "arial"), so two different
  // names never count as equal and the order is the same on every run.
  return fa != fb ? fa < fb : a < b;
}

std::vector<FontFamilyAlphabets> ListFontFamilies() {
  struct Seen {
    uint32_t bits = 0;
    bool declares = false;
  };
  std::map<std::string, Seen> byFamily;
  // A pattern without properties matches every font; the object set limits what is returned to
  // family and languages. If either cannot be made, there is no font set, the loop is skipped and
  // the list comes back empty.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcLangSet* languages = nullptr;
    bool declares = false;
    uint32_t bits = 0;
    // The language set still belongs to the font's pattern and must not be destroyed here. A face
    // without one keeps 0 bits and declares nothing.
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch && languages)
      bits = FontAlphabetsOf(languages, declares);
    // A face listed under several family names (localised ones) counts for
    // each of them.
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
      if (!family || !*family) continue;
      // The key copies the name, which is needed because the font set owning the text is destroyed
      // before the map is read. Faces of one family are joined with OR: if one covers Greek and
      // another Cyrillic, the family gets both bits.
      Seen& seen = byFamily[reinterpret_cast<const char*>(family)];
      seen.bits |= bits;
      seen.declares = seen.declares || declares;
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  std::vector<FontFamilyAlphabets> out;
  out.reserve(byFamily.size());
  // Symbol fonts are the families none of whose faces declare a language.
  for (const auto& [family, seen] : byFamily)
    out.push_back({family, seen.bits | (seen.declares ? 0u : 1u << kFontSymbolColumn)});
  // The map is ordered by bytes, which would put "Zapf" before "arial", so the list needs its own
  // sort.
  std::sort(out.begin(), out.end(), [](const FontFamilyAlphabets& a, const FontFamilyAlphabets& b) {
    return FontFamilySortsBefore(a.family, b.family);
  });
  return out;
}

void FontGridAddCharsetColumns(CGrid& grid) {
  FontAddColumn(grid, "Font Name", "Friendly name of the font", 180);
  for (int c = 0; c < kFontAlphabetCount; ++c) {
    const std::string tip = std::string("Can the font displays the ") + kFontAlphabetColumns[c].name + " alphabet?";
    FontAddColumn(grid, kFontAlphabetColumns[c].name, tip, 60);
  }
  FontAddColumn(grid, "Other",
                "The font can display a character set (alphabet) not listed here. The # indicates multiple "
                "unsupported charset.",
                50);
  GridMakeAllColumnsReadOnly(grid);
}

int FontGridAddFontRows(CGrid& grid, const std::vector<FontFamilyAlphabets>& families) {
  int added = 0;
  // Room for the name, the alphabets, "Other" and the closing null. The array is reused for each
  // row, so every alphabet entry is written again, empty ones included.
  const char* marks[kFontAlphabetCount + 3] = {};
  for (size_t i = 0; i < families.size(); ++i) {
    marks[0] = families[i].family.c_str();
    // With alphabets 0x21, bits 0 and 5 are set, so entries 1 and 6 become "1": Western and
    // Cyrillic.
    for (int c = 0; c < kFontAlphabetCount; ++c) marks[1 + c] = (families[i].alphabets >> c) & 1 ? "1" : "";
    marks[kFontAlphabetCount + 1] = "";
    marks[kFontAlphabetCount + 2] = nullptr;
    // A row that fails is left out of the count, but the rows after it still carry their own index
    // in families, so the row data stays right.
    if (GridAddRowTexts(grid, marks, i) >= 0) ++added;
  }
  return added;
}
