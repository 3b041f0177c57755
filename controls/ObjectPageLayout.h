#pragma once
// Small layout pieces shared by the object and record pages (labels,
// shapes, secrets, the links, records and the small record kinds): captions
// from the page's dictionary entry or the property catalogue, fields and
// the two-column grids they sit in. wx sizers mirror themselves in a right-to-left layout,
// so nothing here places a control by coordinates.
//
// Main thread only.

#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdint>
#include <string>

#include "controls/ComboClasses.h"
#include "controls/EditW.h"
#include "controls/PropertyBinding.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "controls/WindowHandle.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"

namespace objectpages {

// A text of the page's dictionary entry, or the English text.
inline wxString PageText(uint32_t templateId, const char* key, const char* english) {
  const char* text = GetDialogText(templateId, key);
  return wxString::FromUTF8(text && *text ? text : english);
}

// The property's display name from the catalogue, else the English text.
inline wxString Caption(int32_t typeCode, int32_t id, const char* english) {
  const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
  const char* display = collection ? collection->GetDisplayName(id) : nullptr;
  const char* element = collection ? collection->GetPropertyName(id) : nullptr;
  // A display name that only repeats the element name ("Display.Color")
  // reads worse than the English caption.
  if (display && *display && (!element || std::string(display) != element)) return wxString::FromUTF8(display);
  return wxString::FromUTF8(english);
}

// The property's display name from the catalogue; without one its element
// name in words ("Series.Name": "Series Name", "DateStart": "Date Start").
inline wxString ElementCaption(int32_t typeCode, int32_t id) {
  const CCollection* collection = CCollectionSet::Static().GetCollection(typeCode);
  const char* display = collection ? collection->GetDisplayName(id) : nullptr;
  const char* element = collection ? collection->GetPropertyName(id) : nullptr;
  if (display && *display && (!element || std::string(display) != element)) return wxString::FromUTF8(display);
  std::string words;
  for (const char* c = element ? element : ""; *c; ++c) {
    if (*c == '.' || *c == '_') {
      words += ' ';
      continue;
    }
    if (*c >= 'A' && *c <= 'Z' && !words.empty() && words.back() != ' ' && !(c[-1] >= 'A' && c[-1] <= 'Z'))
      words += ' ';
    words += *c;
  }
  return wxString::FromUTF8(words);
}

// The height of a one-line text field on the page (-1 when the toolkit
// gives none), so that pick controls and sample lists match the fields
// beside them.
inline int TextFieldHeight(wxWindow& page) {
  CEditW probe(&page, wxID_ANY);
  const int height = probe.GetBestSize().GetHeight();
  return height > 0 ? height : -1;
}

inline wxStaticText* CaptionLabel(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text + ":");
}

inline CEditW* NotesField(wxWindow* parent, int id, int height = 60) {
  auto* edit = new CEditW(parent, id, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, height));
  edit->SetMinSize(wxSize(240, height));
  return edit;
}

// A one-line box that only shows a text (an end of a link, a family).
inline CEditW* ShownField(wxWindow* parent, int id) {
  auto* edit = new CEditW(parent, id, wxTE_READONLY);
  edit->SetMinSize(wxSize(180, -1));
  return edit;
}

// Columns of captions and controls; the control columns grow.
inline wxFlexGridSizer* CaptionGrid(int columns, int rowGap = 4) {
  auto* grid = new wxFlexGridSizer(columns, rowGap, 8);
  for (int c = 1; c < columns; c += 2) grid->AddGrowableCol(c, 1);
  return grid;
}

// A caption and its control as one row of a caption grid.
inline void AddRow(wxFlexGridSizer& grid, wxWindow* parent, const wxString& caption, wxWindow* control,
                   int flags = wxEXPAND) {
  grid.Add(CaptionLabel(parent, caption), 0, wxALIGN_CENTER_VERTICAL);
  grid.Add(control, 1, flags | wxALIGN_CENTER_VERTICAL);
}

// A colour picker whose colour the user chose since the page loaded (the
// exchange writes only such a colour back).
inline bool ColourWasChosen(wxWindow* control) {
  auto* picker = dynamic_cast<wxColourPickerCtrl*>(control);
  return picker && picker->GetClientData() != nullptr;
}

// Shows the automatic colour in a picker the user has not touched.
inline void ShowAutomaticColour(wxWindow* control, uint32_t colour) {
  auto* picker = dynamic_cast<wxColourPickerCtrl*>(control);
  if (!picker || picker->GetClientData()) return;
  picker->SetColour(wxColour(static_cast<unsigned long>(colour & 0xFFFFFF)));
}

// The data of a list's chosen item (the enumerated value), or -1.
inline intptr_t ChosenEnumValue(wxWindow* control) {
  auto* items = dynamic_cast<wxItemContainer*>(control);
  int at = wxNOT_FOUND;
  if (auto* choice = dynamic_cast<wxChoice*>(control)) at = choice->GetSelection();
  else if (auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(control)) at = combo->GetSelection();
  if (!items || at == wxNOT_FOUND || !items->HasClientUntypedData()) return -1;
  return reinterpret_cast<intptr_t>(items->GetClientData(static_cast<unsigned>(at)));
}

// An enumeration's list: loading always; saving only a choice other than
// the stored value. A list showing an unset value sits on its blank row,
// which the objects refuse, and writing back an unchanged value would only
// put the object in the undo step for nothing.
inline void ExchangeChangedChoice(ExchangeContext& context, CZarqObject& object, wxWindow* control, int32_t id,
                                  int32_t flags = 0) {
  if (!control) return;
  if (context.IsSaving()) {
    const intptr_t chosen = ChosenEnumValue(control);
    PropertyValue value;
    object.GetProperty(id, value, 0);
    if (chosen <= 0 || chosen == object.GetEnumValue(value, id)) return;
  }
  ::ExchangeCombo(context, object, *control, id, flags);
}

// The value a line-pattern or arrow property holds as a number (0: solid,
// no arrow).
inline int32_t StoredStyleValue(CZarqObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0);
  int32_t n = object.GetEnumValue(value, id);
  if (n >= 0) return n;
  return value.ToInteger(n) == kPropOk ? n : 0;
}

// A list of line or arrow samples ("LineStyle", "ArrowStyle") over a
// pattern or arrow property. The row of solid line / no arrow is value 0,
// which the enumeration has no row for: the value is written as a number.
inline void ExchangeStyleCombo(ExchangeContext& context, CZarqObject& object, wxWindow* control, int32_t id) {
  CComboBase* combo = control ? CComboBase::FromHandle(ToHandle(control)) : nullptr;
  if (!combo) return;
  const int32_t stored = StoredStyleValue(object, id);
  if (context.IsSaving()) {
    const int32_t row = combo->GetCurSel();
    if (row < 0) return;
    const auto chosen = static_cast<int32_t>(combo->GetItemData(row));
    if (chosen == stored) return;
    PropertyValue value;
    value.SetInteger(chosen);
    NoteObjectChange(&object);
    if (object.SetProperty(id, value, kPropFlagTyped) != kPropOk) context.Fail(control);
    return;
  }
  ::ExchangeCombo(context, object, *control, id, 0);
  for (int32_t row = 0; row < combo->GetCount(); ++row)
    if (static_cast<int32_t>(combo->GetItemData(row)) == stored) combo->SetCurSel(row);
}

// As tall as a text field, so that the sample list looks like the lists
// beside it.
inline wxWindow* SizedStyleList(wxWindow* parent, wxWindow* list) {
  list->SetMinSize(wxSize(130, TextFieldHeight(*parent)));
  return list;
}
inline wxWindow* LineStyleList(wxWindow* parent, int id) {
  return SizedStyleList(parent, CreateLineStyleCombo(parent, id, 0));
}
inline wxWindow* ArrowStyleList(wxWindow* parent, int id) {
  return SizedStyleList(parent, CreateArrowStyleCombo(parent, id, 0));
}

}  // namespace objectpages
