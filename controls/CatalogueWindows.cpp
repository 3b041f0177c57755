/*
 * Turns a collection's property definitions into grid columns and into menus. SetupGrid asks for a
 * column plan, describes each planned column in a GridColumnDesc, lets ApplySortMode choose its
 * comparison and kind of sort key, and applies a layout once the columns exist. The comparison
 * functions work on the raw keys of a sort record and read them through KeyUnit, so byte keys and
 * UTF-16 keys take the same path. The menu methods append to a wxMenu given by the caller and
 * number property items through MenuIdOf. The class keeps no state between calls.
 */
#include "controls/CatalogueWindows.h"

#include <wx/menu.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/WindowHandle.h"

namespace {

// The row-number column has no property.
constexpr int32_t kRowNumberColumnId = -1;
// The low nine bits of a planned column's flags are its width, 0 to 511, and the bits above are
// flags. 0x2064, for example, splits into the width 0x64 (100) and the flags 0x2000.
constexpr uint32_t kColumnWidthMask = 0x1FF;
constexpr uint32_t kCurrentColumnClass = 9;

// A key's unit at i (bytes or UTF-16 units).
uint32_t KeyUnit(const GridSortKey& key, int32_t i) {
  // The byte branch reads unsigned bytes, so units from 0x80 up compare as 128 to 255 and not as
  // negative numbers.
  return key.wide ? static_cast<const char16_t*>(key.data)[i] : static_cast<const uint8_t*>(key.data)[i];
}
// Only the ASCII digits count; digits of other scripts are compared as ordinary units.
bool IsDigitUnit(uint32_t c) { return c >= '0' && c <= '9'; }

// Numbers in text: runs of digits compare by their value, everything else
// unit by unit ("Box 9" before "Box 10", "2, 14" before "10"); empty keys
// last.
int CompareNumbersInText(uintptr_t, uintptr_t, const GridSortRecord& record) {
  const GridSortKey& a = record.key1;
  const GridSortKey& b = record.key2;
  if (a.length <= 0) return b.length > 0 ? 1 : 0;
  if (b.length <= 0) return -1;
  int32_t i = 0, j = 0;
  while (i < a.length && j < b.length) {
    const uint32_t x = KeyUnit(a, i), y = KeyUnit(b, j);
    if (IsDigitUnit(x) && IsDigitUnit(y)) {
      // Leading zeros do not count; then the longer run is the larger
      // number, and runs of one length compare digit by digit.
      while (i < a.length && KeyUnit(a, i) == '0') ++i;
      while (j < b.length && KeyUnit(b, j) == '0') ++j;
      // What remains of each run is measured, not converted, so a number of any length compares
      // without overflow. A run of zeros only has length 0 here and is smaller than every other
      // number.
      int32_t endA = i, endB = j;
      while (endA < a.length && IsDigitUnit(KeyUnit(a, endA))) ++endA;
      while (endB < b.length && IsDigitUnit(KeyUnit(b, endB))) ++endB;
      // "Box 9" against "Box 10": the remaining runs have lengths 1 and 2, so the result is -1
      // without looking at the digits.
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      for (; i < endA; ++i, ++j)
        if (KeyUnit(a, i) != KeyUnit(b, j)) return KeyUnit(a, i) < KeyUnit(b, j) ? -1 : 1;
      // Both indexes now stand behind their runs, perhaps at the end of a key, so the loop
      // condition must be tested before the next read.
      continue;
    }
    // Plain code order, not the user's language: "Z" (0x5A) comes before "a" (0x61).
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // At least one key is used up, and the one with units left is the larger: "Box" against "Box 2"
  // gives 0 - 1 = -1. "Box 07" and "Box 7" both end here and count as equal.
  return (i < a.length) - (j < b.length);
}

// The first number of a key, with its sign and fraction; false when the
// key holds none.
bool FirstNumber(const GridSortKey& key, double& out) {
  // The copy gives strtod the terminated string it needs. Units outside ASCII become blanks, which
  // end a number just as any other text does.
  std::string text;
  for (int32_t i = 0; i < key.length; ++i) {
    const uint32_t c = KeyUnit(key, i);
    text.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
  }
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // A sign or point starts a number only when a digit follows directly: "-5" gives -5, but "- 5"
    // gives 5.
    const bool starts = IsDigitUnit(static_cast<uint8_t>(c)) ||
                        ((c == '-' || c == '+' || c == '.') && at + 1 < text.size() &&
                         IsDigitUnit(static_cast<uint8_t>(text[at + 1])));
    if (!starts) continue;
    char* end = nullptr;
    // strtod takes the longest number at this place, an exponent included, and ignores what
    // follows: "12 kg" gives 12. The decimal point it accepts is that of the current C locale.
    out = std::strtod(text.c_str() + at, &end);
    return end != text.c_str() + at;
  }
  return false;
}

// Numbers and point lists: by their first number; texts without a number
// after those with one, then as numbers in text.
int CompareNumbers(uintptr_t a, uintptr_t b, const GridSortRecord& record) {
  double x = 0, y = 0;
  const bool hasX = record.key1.length > 0 && FirstNumber(record.key1, x);
  const bool hasY = record.key2.length > 0 && FirstNumber(record.key2, y);
  if (hasX != hasY) return hasX ? -1 : 1;
  // Equal numbers, and two texts without any, fall through to the text comparison, so "12 a" still
  // comes before "12 b".
  if (hasX && x != y) return x < y ? -1 : 1;
  return CompareNumbersInText(a, b, record);
}

// Null when the handle leads to no grid window; the callers then return without doing anything.
CGrid* GridOf(void* grid) {
  CGridWindow* window = CGridWindow::FromHandle(static_cast<HWND>(grid));
  return window ? &window->Grid() : nullptr;
}

// wx takes menu identifiers below 0x7FFF: an item carries its command's low
// word (5000 + property id); the 0x1000000 flag is the menu's to add back.
int MenuIdOf(int32_t propertyId) { return static_cast<int>(PropertyMenuCommand(propertyId) & 0xFFFF); }

// An empty name counts as none, so the fallback runs from display name to property name to the
// bare id. The temporary string of the id lives until the whole expression is done, long enough
// for FromUTF8 to read it.
wxString MenuText(const CCollection& collection, int32_t id) {
  const char* name = collection.GetDisplayName(id);
  if (!name || !*name) name = collection.GetPropertyName(id);
  return wxString::FromUTF8(name && *name ? name : std::to_string(id).c_str());
}

// Each type sorts in its own order: dates by the date (the grid's callback
// supplies date keys), numbers in text and lists by their numbers among the
// text, numbers by value, anything else by the text in the user's order.
void ApplySortMode(const GridColumnPlan& column, GridColumnDesc& desc) {
  // These defaults stand for each case below that does not replace them: a date column changes
  // only the kind of key and keeps the default comparison.
  desc.compare = &GridDefaultCompare;
  desc.addFlags = kGridSortKeyLocale;
  if (!column.definition) {
    desc.compare = &CompareNumbers;
    desc.addFlags = kGridSortKeyStored;
    return;
  }
  switch (column.sortMode) {
    case GridSortMode::Date: desc.addFlags = kGridSortKeyCallback; break;
    case GridSortMode::NumbersInText:
      desc.compare = &CompareNumbersInText;
      desc.addFlags = kGridSortKeyWide;
      break;
    case GridSortMode::Numeric:
      desc.compare = &CompareNumbers;
      desc.addFlags = kGridSortKeyStored;
      break;
    default: break;
  }
}

class GridCatalogueWindows final : public ICatalogueWindows {
 public:
  void SetupGrid(CCollection& collection, void* grid, const char* savedLayout, const ColumnDef* columns,
                 uint32_t flags) override {
    CGrid* g = GridOf(grid);
    if (!g) return;
    const GridPlan plan = PlanGridColumns(collection, columns, flags);
    if (plan.permanentNameTitle) g->SetAltNameCaption("Permanent Name");
    for (const GridColumnPlan& column : plan.columns) {
      GridColumnDesc desc;
      desc.mask = kGridColDescId | kGridColDescFlags | kGridColDescHeader | kGridColDescDescription |
                  kGridColDescWidth | kGridColDescValue1 | kGridColDescValue2 | kGridColDescCompare |
                  kGridColDescAddFlags;
      desc.id = column.definition ? column.definition->GetId() : kRowNumberColumnId;
      // One word of the plan is split in two: the flags without the width here, the width alone in
      // widthWord.
      desc.flagsValue = column.columnFlags & ~kColumnWidthMask;
      desc.flagsMask = ~kColumnWidthMask;
      desc.widthWord = column.columnFlags & kColumnWidthMask;
      // These pointers borrow the plan's strings, which live until the end of this method.
      desc.header = column.title.c_str();
      desc.description = column.tip.c_str();
      desc.value1 = static_cast<int32_t>(column.sortMode);
      // The row-number column is told by its kind (209, or 213 hidden).
      desc.value2 = column.columnKind;
      ApplySortMode(column, desc);
      // The index is the present column count, so each column goes behind those already in the
      // grid, in the order of the plan.
      g->InsertColumn(g->GetColumnCount(), &desc);
    }
    g->SetLayoutVersion(collection.GetTypeId());
    // A layout can arrange only columns that exist, so it comes after the loop. A layout passed by
    // the caller wins over the one kept for the collection's type.
    if (plan.applySavedLayout) {
      if (savedLayout && *savedLayout) {
        TextBuffer layout;
        AppendPacked8Bit(layout, savedLayout);
        GridLoadLayout(*g, layout);
      } else {
        GridRestoreCollectionLayout(*g, collection.GetTypeId(), false);
      }
    }
    g->Relayout();
    if (CGridWindow* window = CGridWindow::FromHandle(static_cast<HWND>(grid))) window->Refresh();
  }

  void SetCurrentColumnClass(void* grid) override {
    CGrid* g = GridOf(grid);
    if (!g) return;
    // The current column is known by its position, while its flags are set by its number, hence
    // the lookup.
    GridColumn* column = g->ColumnAtPosition(g->GetCurColumn());
    if (column) GridSetColumnFlags(*g, column->number, kCurrentColumnClass << kGridColKindShift, kGridColKindMask);
  }

  void AddCustomTagMenus(CCollection& collection, void* menu) override {
    auto* into = static_cast<wxMenu*>(menu);
    if (!into) return;
    // "display name  (tag name)"
    const auto itemText = [&collection](int32_t id, const CPropertyDef& tag) {
      return MenuText(collection, id) + wxString::FromUTF8("  (") + wxString::FromUTF8(tag.GetName()) + ")";
    };
    // Gives the definition only for a custom tag that is not hidden, else null; the group menus
    // and the full list share this test.
    const auto visibleTag = [&collection](int32_t id) {
      const CPropertyDef* tag = collection.GetDefinition(id);
      return tag && tag->IsCustom() && !tag->IsHiddenTag() ? tag : nullptr;
    };
    // Group menus are collected first and attached later, because the separator has to come before
    // them.
    std::vector<std::pair<wxString, wxMenu*>> submenus;
    for (int32_t g = 0; g < collection.GetTagGroupCount(); ++g) {
      const TagGroup* group = collection.GetTagGroup(g);
      wxMenu* items = nullptr;
      for (int32_t id : group->ids) {
        const CPropertyDef* tag = visibleTag(id);
        if (!tag) continue;
        // Made at the first visible tag, so a group with none gives no empty submenu.
        if (!items) items = new wxMenu;
        items->Append(MenuIdOf(id), itemText(id, *tag));
      }
      if (!items) continue;
      std::u16string name;
      AppendPackedToWide(name, GetPacked(group->name));
      submenus.emplace_back(wxString::FromUTF8(U16ToUtf8(name).c_str()), items);
    }
    wxMenu* all = nullptr;
    // The scan takes no notice of groups, so a grouped tag can appear here a second time under the
    // same identifier.
    for (int32_t id = collection.GetBuiltInBound(); id < collection.GetIdCount(); ++id) {
      const CPropertyDef* tag = visibleTag(id);
      if (!tag) continue;
      if (!all) all = new wxMenu;
      all->Append(MenuIdOf(id), itemText(id, *tag));
    }
    if (!all) return;
    into->AppendSeparator();
    // Appending hands each submenu over to the parent menu, which deletes it with itself.
    for (auto& [title, items] : submenus) into->AppendSubMenu(items, title);
    into->AppendSubMenu(all, "All Custom Tags");
  }

  void BuildIndividualPropertyMenu(CCollection& collection, void* menu) override {
    auto* top = static_cast<wxMenu*>(menu);
    if (!top) return;
    for (const PropertyMenuSection& section : IndividualPropertyMenu()) {
      wxMenu* into = top;
      // A section without a title puts its items straight into the top menu.
      if (section.title) {
        into = new wxMenu;
        top->AppendSubMenu(into, wxString::FromUTF8(section.title));
      }
      for (int32_t id : section.ids)
        if (collection.GetDefinition(id)) into->Append(MenuIdOf(id), MenuText(collection, id));
    }
    AddCustomTagMenus(collection, top);
    auto* lines = new wxMenu;
    lines->Append(static_cast<int>(kDisplayLinesAutomaticCommand), "Automatic");
    // The translated pattern holds the place of the number as {0}: with "{0} lines", n = 3 gives
    // "3 lines". Without a pattern the bare number is shown.
    const std::u16string pattern = Utf8ToU16(GetMenuItemText("DisplayLines0"));
    for (int n = 1; n <= 7; ++n) {
      wxString text = n == 1 ? wxString("1 line") : wxString::Format("%d", n);
      if (n > 1 && !pattern.empty()) {
        std::u16string t = pattern;
        const size_t at = t.find(u"{0}");
        if (at != std::u16string::npos) t.replace(at, 3, Utf8ToU16(std::to_string(n)));
        text = wxString::FromUTF8(U16ToUtf8(t).c_str());
      }
      // The identifiers follow the automatic command directly, so the command minus that base is
      // the number of lines, 1 to 7.
      lines->Append(static_cast<int>(kDisplayLinesAutomaticCommand) + n, text);
    }
    top->AppendSeparator();
    top->AppendSubMenu(lines, "Display Lines");
    top->AppendSeparator();
  }
};

}  // namespace

ICatalogueWindows& GetGridCatalogueWindows() {
  static GridCatalogueWindows windows;
  return windows;
}
