/*
 * Fills and draws the drop-down lists for countries, line patterns and arrow styles on top of
 * CComboBase. The country list keeps a code, a name and a numeric code per row, and its
 * constructor and text setter both choose a row through SelectCode. The sample lists hold rows
 * without text: DrawFace and PaintCell work out the space and background, then both call
 * DrawSample, which turns the row's data word into a line or an arrow. The functions at the end
 * create the controls.
 */
#include "controls/ComboClasses.h"

#include <algorithm>
#include <cstdlib>

#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/lines/ColorValue.h"
#include "objects/lines/PatternLine.h"
#include "platform/IcuCountries.h"

// ---------------------------------------------------------------------------
// "Country"

std::string UserCountryCode() {
  // The first variable that is set and not empty decides alone. With LC_ALL "C" and LANG "de_CH"
  // the result is empty, because "C" has no underscore and LANG is not read.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t underscore = locale.find('_');
    if (underscore == std::string::npos) return {};
    std::string territory = locale.substr(underscore + 1, 10);
    // Only ASCII letters are raised, without the C locale's rules, so "de_ch.UTF-8" gives "CH".
    for (char& c : territory) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return territory;
  }
  return {};
}

// The low two style bits select the kind of combo. They are replaced, so the control is a
// drop-down list whichever kind the caller passes; the other bits go through.
CCountryCombo::CCountryCombo(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos, const wxSize& size)
    : CComboBase(parent, id, (style & ~3u) | CBS_DROPDOWNLIST, pos, size) {
  AddColumn(kGridBestFitWidth);
  AddColumn(kGridBestFitWidth);
  CGrid& grid = Grid();
  TextBuffer packed;
  for (const IcuCountry& country : ListIsoCountries()) {
    const int32_t row = AddItem(static_cast<uintptr_t>(country.numericCode), country.code);
    // The name goes to the row that AddItem returned, so the code and its name stay together
    // wherever the row was placed.
    if (GridRow* record = grid.GetRowRecord(row)) {
      SetPackedFromUtf8(packed, country.englishName.c_str());
      grid.SetCellText(*record, 1, GetPacked(packed));
    }
  }
  // This has to follow the loop, since SelectCode searches the rows already added. When the code
  // is unknown or empty the selection is left as it was.
  if (style & kCountryStartOnUser) SelectCode(UserCountryCode());
}

// Compares whole codes with case, so "ch" does not find "CH". Only a match changes the selection;
// on false the caller decides what happens to it.
bool CCountryCombo::SelectCode(const std::string& code) {
  if (code.empty()) return false;
  for (int32_t row = 0, n = GetCount(); row < n; ++row) {
    if (GetItemText(row) == code) {
      SetCurSel(row);
      return true;
    }
  }
  return false;
}

void CCountryCombo::SetTextW(std::u16string_view text) {
  // While this flag is set the text goes straight to the base class and no row is looked up.
  if (Flags() & kComboSettingText) {
    CComboBase::SetTextW(text);
    return;
  }
  // Codes are ASCII; anything else is no code.
  std::string code;
  // A character outside ASCII becomes '?' and is not cut down to a byte, which could turn it into
  // a letter of a real code.
  for (char16_t c : text.substr(0, 10)) code += c < 0x80 ? static_cast<char>(c) : '?';
  // The given code is tried first, then the user's country if the style allows it. Empty text
  // takes the same path, so with that style it selects the user's country; if both fail, selection
  // and text are cleared.
  if (!SelectCode(code) && !((Style() & kCountryStartOnUser) && SelectCode(UserCountryCode()))) {
    SetCurSel(-1);
    CComboBase::SetTextW(u"");
  }
}

std::u16string CCountryCombo::GetTextW() const { return Utf8ToU16(GetSelectedText()); }

// With "CH" and size 2, one character and the terminator are written and 3 is returned. A null
// buffer or a size of 0 writes nothing and still returns the size needed.
int32_t CCountryCombo::GetTextInto(char16_t* buffer, int32_t size) const {
  const std::u16string code = GetTextW();
  if (buffer && size > 0) {
    const auto n = std::min<size_t>(code.size(), static_cast<size_t>(size - 1));
    std::copy_n(code.data(), n, buffer);
    buffer[n] = u'\0';
  }
  return static_cast<int32_t>(code.size()) + 1;
}

// ---------------------------------------------------------------------------
// "LineStyle" and "ArrowStyle"

CSampleCombo::CSampleCombo(wxWindow* parent, wxWindowID id, uint32_t style, bool arrows, const wxPoint& pos,
                           const wxSize& size)
    : CComboBase(parent, id, (style & ~3u) | CBS_DROPDOWNLIST, pos, size), m_arrows(arrows) {
  // Solid and the twelve patterns; no arrow and the four arrow heads.
  const int32_t count = arrows ? 5 : 13;
  // The texts stay empty because PaintCell draws each row from its data word, here 0 to 12 or 0 to
  // 4.
  for (int32_t value = 0; value < count; ++value) AddItem(static_cast<uintptr_t>(value), "");
}

// Both windows are repainted because the face and the list rows use the same colour.
void CSampleCombo::SetSampleColour(uint32_t colour) {
  m_colour = colour;
  Refresh(false);
  GridWindow().Refresh();
}

void CSampleCombo::DrawSample(IDrawDevice& dc, uintptr_t data, uint32_t colour, int32_t x1, int32_t x2,
                              int32_t y) const {
  // Drops the flag byte above the 24 colour bits, so the default 0x2000000 is drawn as 0, black.
  const COLORREF rgb = colour & 0xFFFFFF;
  if (!m_arrows) {
    DrawPatternSample(dc, static_cast<int32_t>(data), rgb, x1, x2, y);
    return;
  }
  // The remainder keeps other data words within the five styles: 7 is drawn as style 2.
  const auto style = static_cast<int32_t>(data % 5);
  // "No arrow" still shows its line, so that the row can be seen and chosen.
  if (style == 0) DrawPatternSample(dc, 0, rgb, x1, x2, y);
  else DrawArrowLine(dc, style, rgb, x1, x2, y);
}

bool CSampleCombo::DrawFace(ComboFaceRecord& record) {
  const int32_t row = GetCurSel();
  // Cleared before the early return, so the face has no text even when no row is selected.
  record.textLength = 0;
  if (row < 0 || !record.dc) return true;
  const uint32_t colour = record.disabled ? GreyedColor(m_colour & 0xFFFFFF) : m_colour;
  const RECT& r = record.textRect;
  // A negative highlight means that no colour was given, and white is used.
  const COLORREF background = record.highlight >= 0 ? static_cast<COLORREF>(record.highlight) : 0xFFFFFF;
  record.dc->SetBkColor(background);
  DrawSample(*record.dc, GetItemData(row), colour, r.left + 5 - 2, r.right - 7, (r.top + r.bottom) / 2);
  return true;
}

bool CSampleCombo::PaintCell(GridCellContext& cell) {
  auto* painter = cell.painter;
  if (!painter || !painter->dc || !cell.row) return false;
  // The background has to be painted before the sample, which it would otherwise cover.
  painter->PaintBackground();
  const RECT& r = painter->rect;
  painter->dc->SetBkColor(painter->background);
  DrawSample(*painter->dc, cell.row->data, m_colour, r.left + 5, r.right - 7, (r.top + r.bottom) / 2);
  return true;
}

// ---------------------------------------------------------------------------

CComboBase* CreateCountryCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  return new CCountryCombo(parent, id, style, pos, size);
}

CComboBase* CreateLineStyleCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  return new CSampleCombo(parent, id, style, false, pos, size);
}

CComboBase* CreateArrowStyleCombo(wxWindow* parent, int id, uint32_t style, const wxPoint& pos, const wxSize& size) {
  return new CSampleCombo(parent, id, style, true, pos, size);
}
