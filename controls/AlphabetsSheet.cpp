/*
 * Fills the lists of code pages that dialogs offer and runs a property sheet of four pages about
 * them. A list item carries its code page as untyped data: AlphabetsFillItems puts it there and
 * ComboCodePage reads it back, so the two must agree on its form. A page makes its controls in
 * CreateControls and fills them in OnInitDialog, which relies on the pointers set before. Three
 * pages only show grids; the first one's OnApply changes the active code page and stores it in the
 * profile, where RestoreActiveCodePage finds it at the next start.
 */
#include "controls/AlphabetsSheet.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/FontGrid.h"
#include "controls/ObjectPageLayout.h"
#include "controls/grid/Grid.h"
#include "controls/grid/GridTypes.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/CodePages.h"
#include "localisation/LanguageTable.h"

namespace {

using objectpages::PageText;

// Room for every column of the character sets and languages without a
// horizontal scroll, and for the four tabs from the first page on.
const wxSize kGridSize(700, 340);
// The first page has no grid to widen it and takes this as its minimum size. A grid with its
// border of 6 on each side needs 712 by 352, which fits.
const wxSize kPageSize(716, 400);

// Shared by both public fill functions, which differ only in the items they pass. The result is
// the selected index, or -1 with nothing selected.
int AlphabetsFillItems(wxItemContainer& combo, const std::vector<CodePageItem>& items, uint32_t selected) {
  combo.Clear();
  int found = -1;
  for (const CodePageItem& item : items) {
    // The number itself is stored in the pointer's place: nothing is allocated or to be freed, and
    // the pointer must not be followed.
    const int index =
        combo.Append(wxString::FromUTF8(item.text), reinterpret_cast<void*>(static_cast<uintptr_t>(item.codePage)));
    // The first match wins. The encoding list can hold a code page twice, among the usual
    // encodings and again among the rows, and the earlier item is the one selected.
    if (found < 0 && item.codePage == selected) found = index;
  }
  combo.SetSelection(found >= 0 ? found : wxNOT_FOUND);
  return found;
}

// The mask names the two fields that are set here. The order of these calls is the order in which
// the pages must list a row's texts.
void AlphabetsAddColumn(CGrid& grid, const char* header, uint32_t width) {
  GridColumnDesc desc;
  desc.mask = kGridColDescHeader | kGridColDescWidth;
  desc.header = header;
  desc.widthWord = width;
  grid.InsertColumn(-1, &desc);
}

// "1" installed, "0" missing, "" needs no converter (UTF-16).
const char* AlphabetsInstalledMark(uint32_t codePage) {
  // 0 stands for no code page at all, as the languages page passes it; 1200 and 1201 are the two
  // byte orders of UTF-16.
  if (codePage == 0 || codePage == 1200 || codePage == 1201) return "";
  return IsValidCodePage(codePage) ? "1" : "0";
}

// The grid is a child window of the page, which destroys it; the pages' m_grid pointers do not own
// it. Proportion 1 with wxEXPAND gives it the space left in the sizer.
CGridWindow* AlphabetsAddGrid(wxWindow* page, wxSizer* sizer) {
  auto* grid = new CGridWindow(page, kAlphabetsGridId, 0, nullptr, wxDefaultPosition, kGridSize);
  sizer->Add(grid, 1, wxEXPAND | wxALL, 6);
  return grid;
}

std::string AlphabetsSystemText() { return DescribeCodePage(FindCharsetByCodePage(kSystemCodePage)); }

// --- the pages

class CActiveCodePagePage final : public CPropertyPageBase {
 public:
  CActiveCodePagePage() : CPropertyPageBase(kAlphabetsActivePageTemplate) {}

 protected:
  void CreateControls() override {
    const uint32_t t = kAlphabetsActivePageTemplate;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtSystemCodePage", "Alphabet of the system:")), 0,
             wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(new wxStaticText(this, kAlphabetsSystemCodePageId, wxString::FromUTF8(AlphabetsSystemText())), 0,
             wxALL, 8);
    top->Add(new wxStaticText(this, wxID_ANY,
                              PageText(t, "txtActiveCodePage", "Alphabet of text that does not name its own:")),
             0, wxLEFT | wxRIGHT | wxTOP, 8);
    m_combo = new wxChoice(this, kAlphabetsActiveComboId, wxDefaultPosition, wxSize(380, -1));
    top->Add(m_combo, 0, wxALL, 8);
    SetMinSize(kPageSize);
    SetSizer(top);
  }
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    // Only code pages that can be converted are offered. If the active one is not among them,
    // nothing is selected and OnApply changes nothing unless the user picks an item.
    FillCodePageCombo(*m_combo, GetActiveCodePage(), true);
    return true;
  }
  bool OnApply() override {
    const uint32_t chosen = ComboCodePage(*m_combo, m_combo->GetSelection());
    // No selection comes back as 0 and is passed over. The setting is written only after the code
    // page was accepted, so a refused one does not reach the profile.
    if (chosen && SetActiveCodePage(chosen))
      WriteProfileInt("Settings", kActiveCodePageSetting, static_cast<int32_t>(chosen));
    return true;
  }

 private:
  wxChoice* m_combo = nullptr;
};

class CCharsetsPage final : public CPropertyPageBase {
 public:
  CCharsetsPage() : CPropertyPageBase(kAlphabetsCharsetsPageTemplate) {}

 protected:
  void CreateControls() override {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_grid = AlphabetsAddGrid(this, top);
    SetSizer(top);
  }
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    CGrid& grid = m_grid->Grid();
    // Columns mean that the grid was filled before; returning here keeps a second call from adding
    // the columns and rows again. The languages and fonts pages do the same.
    if (grid.GetColumnCount() > 0) return true;
    AlphabetsAddColumn(grid, "Name", 210);
    AlphabetsAddColumn(grid, "Other Names", 170);
    AlphabetsAddColumn(grid, "Code Page", 70);
    AlphabetsAddColumn(grid, "Family", 60);
    AlphabetsAddColumn(grid, "Installed", 60);
    AlphabetsAddColumn(grid, "Active", 50);
    GridMakeAllColumnsReadOnly(grid);
    const uint32_t active = GetActiveCodePage();
    for (const CharsetInfo& row : CodePageTable()) {
      std::string others;
      // The names end with a null pointer and the first is left out: names a, b and c give "b, c".
      // The row must have at least one name, as the walk starts at the second.
      for (const char* const* n = row.names + 1; *n; ++n) others += (others.empty() ? "" : ", ") + std::string(*n);
      // Named strings, because texts holds only pointers into them, which must stay valid until
      // the row is added.
      const std::string page = std::to_string(row.codePage), family = std::to_string(row.familyCodePage);
      const char* texts[] = {row.displayName,           others.c_str(), page.c_str(), family.c_str(),
                             AlphabetsInstalledMark(row.codePage), row.codePage == active ? "*" : "", nullptr};
      GridAddRowTexts(grid, texts, row.codePage);
    }
    GridFitColumnsToTitles(*m_grid);
    return true;
  }

 private:
  CGridWindow* m_grid = nullptr;
};

class CLanguagesPage final : public CPropertyPageBase {
 public:
  CLanguagesPage() : CPropertyPageBase(kAlphabetsLanguagesPageTemplate) {}

 protected:
  void CreateControls() override {
    const uint32_t t = kAlphabetsLanguagesPageTemplate;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* system = new wxBoxSizer(wxHORIZONTAL);
    system->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtSystemCodePage", "Alphabet of the system:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    system->Add(new wxStaticText(this, kAlphabetsLanguagesSystemId, wxString::FromUTF8(AlphabetsSystemText())), 0,
                wxALIGN_CENTER_VERTICAL);
    top->Add(system, 0, wxALL, 8);
    m_grid = AlphabetsAddGrid(this, top);
    SetSizer(top);
  }
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    CGrid& grid = m_grid->Grid();
    if (grid.GetColumnCount() > 0) return true;
    AlphabetsAddColumn(grid, "Code", 50);
    AlphabetsAddColumn(grid, "Language", 170);
    AlphabetsAddColumn(grid, "Native Name", 170);
    AlphabetsAddColumn(grid, "Code Page", 70);
    AlphabetsAddColumn(grid, "Installed", 60);
    AlphabetsAddColumn(grid, "Active", 50);
    GridMakeAllColumnsReadOnly(grid);
    const uint32_t active = GetActiveCodePage();
    // Numbers the rows from 0. The code page could not tell these rows apart, as languages without
    // one come out as 0.
    uintptr_t index = 0;
    for (const LanguageInfo& language : LanguageTable()) {
      // From here on 0 means none, which leaves the code page, the installed mark and the active
      // mark of the row empty.
      const uint32_t codePage = language.codePage == kNoCodePage ? 0 : language.codePage;
      const std::string page = codePage ? std::to_string(codePage) : std::string();
      const bool isActive = codePage && codePage == active;
      // A null pointer ends the list, so a missing code or name must become an empty text; left
      // null, it would cut the row short and lose the columns after it.
      const char* texts[] = {language.code ? language.code : "",
                             language.englishName ? language.englishName : "",
                             language.nativeName ? language.nativeName : "",
                             page.c_str(),
                             AlphabetsInstalledMark(codePage),
                             isActive ? "*" : "",
                             nullptr};
      GridAddRowTexts(grid, texts, index++);
    }
    GridFitColumnsToTitles(*m_grid);
    return true;
  }

 private:
  CGridWindow* m_grid = nullptr;
};

class CFontsPage final : public CPropertyPageBase {
 public:
  CFontsPage() : CPropertyPageBase(kAlphabetsFontsPageTemplate) {}

 protected:
  void CreateControls() override {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_grid = AlphabetsAddGrid(this, top);
    SetSizer(top);
  }
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    CGrid& grid = m_grid->Grid();
    if (grid.GetColumnCount() > 0) return true;
    FontGridAddCharsetColumns(grid);
    m_families = ListFontFamilies();
    FontGridAddFontRows(grid, m_families);
    GridFitColumnsToTitles(*m_grid);
    return true;
  }

 private:
  CGridWindow* m_grid = nullptr;
  // Held by the page so that the list outlives the call that adds the rows. The early return in
  // OnInitDialog keeps it from being replaced while the grid is filled.
  std::vector<FontFamilyAlphabets> m_families;
};

class CAlphabetsSheet final : public CPropertySheetBase {
 public:
  explicit CAlphabetsSheet(wxWindow* parent) : CPropertySheetBase(parent) {
    SetTitleUtf8("Zarquel Alphabets");
    AddPageWithTitle(new CActiveCodePagePage, "Active Alphabet");
    AddPageWithTitle(new CCharsetsPage, "Character Sets");
    AddPageWithTitle(new CLanguagesPage, "Languages");
    AddPageWithTitle(new CFontsPage, "Fonts");
  }
};

}  // namespace

int FillCodePageCombo(wxItemContainer& combo, uint32_t selected, bool installedOnly) {
  return AlphabetsFillItems(combo, CodePageComboItems(installedOnly), selected);
}

// With withAuto, encoding 0 selects the automatic item. ComboCodePage returns 0 for that item and
// for no selection alike, so a caller that must tell them apart has to look at the index.
int FillEncodingCombo(wxItemContainer& combo, uint32_t encoding, bool withAuto) {
  return AlphabetsFillItems(combo, EncodingComboItems(withAuto), encoding);
}

uint32_t ComboCodePage(const wxItemContainer& combo, int index) {
  // Takes GetSelection's result unchecked: wxNOT_FOUND is negative and gives 0, as do an index
  // past the end and a list whose items carry no untyped data.
  if (index < 0 || static_cast<unsigned>(index) >= combo.GetCount() || !combo.HasClientUntypedData()) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(combo.GetClientData(static_cast<unsigned>(index))));
}

int ShowAlphabetsSheet(wxWindow* parent) {
  CAlphabetsSheet sheet(parent);
  return sheet.DoModal();
}

uint32_t RestoreActiveCodePage() {
  const int32_t saved = GetProfileInt("Settings", kActiveCodePageSetting, 0);
  // The range is checked before the cast, which would turn -1 into 4294967295. 65001 passes; 70000
  // and the 0 of an absent setting do not. The result is read back rather than taken from the
  // setting, since SetActiveCodePage can refuse the value.
  if (saved > 0 && saved <= 0xFFFF) SetActiveCodePage(static_cast<uint32_t>(saved));
  return GetActiveCodePage();
}
