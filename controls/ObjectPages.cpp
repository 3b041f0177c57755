/*
 * Builds the pages for labels, social entities, shapes and secrets, and adds them to a property
 * sheet. Each page creates its controls in CreateControls and moves values between them and the
 * object in DoExchange, mostly through tables that pair a control id with a property. Padding,
 * outline and the closed figure bypass those tables: their handlers note the object for undo,
 * change it at once and redraw. The Add functions at the end share one shape: they append pages to
 * the sheet and return how many were added, and a union passes the work on to its family's
 * function.
 */
#include "controls/ObjectPages.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include <string>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/ObjectPageLayout.h"
#include "controls/PicturePages.h"
#include "controls/PropertyPageFactory.h"
#include "controls/SmallRecordPages.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/BoxObject.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/Union.h"

using namespace objectpages;

namespace {

bool AddObjectPage(CPropertySheetBase& sheet, CPropertyPageBase* page) {
  if (!page) return false;
  sheet.AddPageTranslated(page);
  return true;
}

// The minimum width of 130 is the same as in SizedStyleList, so plain lists and sample lists line
// up in the grid.
wxChoice* ObjectPageChoice(wxWindow* parent, int id) {
  auto* choice = new wxChoice(parent, id);
  choice->SetMinSize(wxSize(130, -1));
  return choice;
}

}  // namespace

// ---------------------------------------------------------------------------
// Label and social entity: the General page

CLabelPage::CLabelPage(void* view, CZarqObject& box) : CObjectPropertyPage(view, box, kLabelPageTemplate) {}

// Skips leading blanks, then reads digits up to the first other character: " 12px" gives 12, while
// "-5", "abc" and an empty text give -1. For "150" the value runs 1, 15, 150 and is cut to 100.
// Returning as soon as the limit is passed also keeps a long run of digits from overflowing value.
int32_t CLabelPage::PaddingFromText(const std::u16string& text) {
  size_t at = text.find_first_not_of(u" \t");
  if (at == std::u16string::npos || text[at] < u'0' || text[at] > u'9') return -1;
  int32_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Any longer run of digits is above the largest padding anyway.
    if (value > kLabelPaddingMax) return kLabelPaddingMax;
  }
  return value;
}

// Lays out three blocks from top to bottom: the text, the colours with the outline box, and the
// grid of sizes, alignments and border. The text block alone is added with proportion 1, so it
// takes the spare height when the sheet grows.
void CLabelPage::CreateControls() {
  using namespace Props::TextBox;
  const int32_t type = GetObject().GetTypeCode();
  const uint32_t t = kLabelPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* text = CaptionGrid(2);
  text->Add(CaptionLabel(this, Caption(type, kText, "Text")), 0, wxALIGN_TOP);
  text->Add(NotesField(this, kText, 80), 1, wxEXPAND);
  text->AddGrowableRow(0, 1);
  top->Add(text, 1, wxEXPAND | wxALL, 6);

  auto* colours = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpColors", "Colors"));
  auto* colourGrid = CaptionGrid(6);
  const struct {
    int id;
    int32_t property;
    const char* english;
  } pickers[] = {{kTextColor, kDisplayColorText, "Text"},
                 {kFillColor, kDisplayColorFill, "Fill"},
                 {kBorderColor, kDisplayColorBorder, "Border"}};
  // The dictionary key is picked by control id, so a further picker needs its own branch here or
  // it would take the border caption.
  for (const auto& p : pickers)
    AddRow(*colourGrid, this, PageText(t, p.id == kTextColor ? "txtColorText" : p.id == kFillColor ? "txtColorFill"
                                                                                                    : "txtColorBorder",
                                       p.english),
           new wxColourPickerCtrl(this, p.id), 0);
  colours->Add(colourGrid, 0, wxEXPAND | wxALL, 4);
  colours->Add(new wxCheckBox(this, kOutline, PageText(t, "chkOutline", "Draw text &outline")), 0, wxALL, 4);
  top->Add(colours, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* look = CaptionGrid(4);
  AddRow(*look, this, PageText(t, "txtTextSize", "Text size"), ObjectPageChoice(this, kSize));
  // The field and its arrows share one grid cell, which is why this row is put together by hand
  // and not with AddRow.
  auto* padding = new wxBoxSizer(wxHORIZONTAL);
  auto* paddingField = new CEditW(this, kPadding);
  paddingField->SetMinSize(wxSize(60, -1));
  padding->Add(paddingField, 0, wxALIGN_CENTER_VERTICAL);
  auto* spin = new wxSpinButton(this, kPaddingSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The arrows have the same upper limit as PaddingFromText, so they cannot ask for a value that
  // typing would cut.
  spin->SetRange(0, kLabelPaddingMax);
  padding->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  look->Add(CaptionLabel(this, PageText(t, "txtPadding", "Padding")), 0, wxALIGN_CENTER_VERTICAL);
  look->Add(padding, 0, wxALIGN_CENTER_VERTICAL);
  AddRow(*look, this, PageText(t, "txtAlignHorizontal", "Horizontal alignment"), ObjectPageChoice(this, kAlignHorizontal));
  AddRow(*look, this, PageText(t, "txtAlignVertical", "Vertical alignment"), ObjectPageChoice(this, kAlignVertical));
  AddRow(*look, this, PageText(t, "txtBorderPattern", "Border pattern"), LineStyleList(this, kBorderPattern));
  AddRow(*look, this, PageText(t, "txtBorderWidth", "Border width"), ObjectPageChoice(this, kBorderWidth));
  top->Add(look, 0, wxEXPAND | wxALL, 6);
  SetSizer(top);

  // Text events travel up from the child fields to the page, so this handler also sees those of
  // the main text and must test the id. Skip lets other handlers receive the event too.
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (event.GetId() == kPadding) OnPaddingChanged();
  });
  // The arrows only fill in the field; storing the padding is left to OnPaddingChanged, so that
  // typing and clicking follow one path.
  spin->Bind(wxEVT_SPIN, [this, spin](wxSpinEvent&) {
    if (wxWindow* field = GetItem(kPadding)) SetWxWindowText(*field, Utf8ToU16(std::to_string(spin->GetValue())));
  });
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnOutlineClicked(); }, kOutline);
}

// Runs on each change of the field's text. It does nothing while the page fills its controls or is
// read-only, otherwise loading a value would count as an edit.
void CLabelPage::OnPaddingChanged() {
  if (m_settingPadding || IsExchanging() || IsReadOnly()) return;
  auto* field = dynamic_cast<wxTextCtrl*>(GetItem(kPadding));
  auto* box = dynamic_cast<CBoxObject*>(&GetObject());
  if (!field || !box) return;
  const int32_t padding = PaddingFromText(GetWxWindowText(*field));
  // A text without a leading number, such as a field just emptied to type a new value, leaves both
  // the stored padding and the field alone.
  if (padding < 0) return;
  // Marks the changes below as the page's own, so that a text event they raise does not enter this
  // method again. Any return added before the flag is cleared must clear it too, or later typing
  // would be ignored.
  m_settingPadding = true;
  // The field is reduced to the number that was understood: "12px" becomes "12" and "007" becomes
  // "7". A text that already matches is not replaced, since that would move the insertion point
  // while the user types. ChangeValue, unlike SetValue, sends no text event.
  const std::string shown = std::to_string(padding);
  // The field shows what is stored: 150 reads 100 at once.
  if (field->GetValue().ToStdString() != shown) field->ChangeValue(shown);
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kPaddingSpin))) spin->SetValue(padding);
  m_settingPadding = false;
  // An unchanged value is not noted, so retyping the same number adds nothing to the undo step.
  // The object is noted before it is written, as in the other handlers here; keep that order.
  if (box->GetPadding() != padding) {
    NoteObjectChange(box);
    PropertyValue value;
    value.SetInteger(padding);
    box->SetProperty(Props::TextBox::kTextPadding, value, kPropFlagTyped);
  }
  SaveAndRedraw();
}

// Writes the check box's state to the box at once. The fill colour is read back only after
// SetProperty, because setting the outline can change it, and ShowAutomaticColour leaves a picker
// alone once the user has chosen a colour in it.
void CLabelPage::OnOutlineClicked() {
  auto* box = dynamic_cast<CBoxObject*>(&GetObject());
  auto* check = dynamic_cast<wxCheckBox*>(GetItem(kOutline));
  if (!box || !check || IsExchanging()) return;
  NoteObjectChange(box);
  PropertyValue value;
  value.SetBool(check->GetValue());
  box->SetProperty(Props::TextBox::kTextDrawOutline, value, kPropFlagTyped);
  // The outline may have given the box a fill: the picker offers it.
  ShowAutomaticColour(GetItem(kFillColor), box->GetFillColor());
  RedrawObject();
}

namespace {
using LBP = CLabelPage;
namespace PTB = Props::TextBox;
// One row for each control that is exchanged with a property, with the way it is bound. Padding
// has no row on purpose: DoExchange loads it and OnPaddingChanged stores it. Adding one would give
// it a second way to be written.
const FieldBind kLabelFields[] = {
    {LBP::kText, PTB::kText, FieldBinding::kControl},
    {LBP::kTextColor, PTB::kDisplayColorText, FieldBinding::kValueControl},
    {LBP::kFillColor, PTB::kDisplayColorFill, FieldBinding::kValueControl},
    {LBP::kBorderColor, PTB::kDisplayColorBorder, FieldBinding::kValueControl},
    {LBP::kOutline, PTB::kTextDrawOutline, FieldBinding::kCheckBox},
    {LBP::kSize, PTB::kPositionSize, FieldBinding::kChangedCombo, kBindOpenEnum},
    {LBP::kAlignHorizontal, PTB::kTextAlignmentHorizontal, FieldBinding::kChangedCombo},
    {LBP::kAlignVertical, PTB::kTextAlignmentVertical, FieldBinding::kChangedCombo},
    {LBP::kBorderPattern, PTB::kDisplayBorderPattern, FieldBinding::kStyleCombo},
    {LBP::kBorderWidth, PTB::kDisplayBorderWidth, FieldBinding::kChangedCombo, kBindOpenEnum},
};
}  // namespace

// Serves both loading and saving. The table covers both directions, whereas the block after it
// runs on loading alone.
void CLabelPage::DoExchange(ExchangeContext& context) {
  using namespace Props::TextBox;
  CZarqObject& box = GetObject();
  BindFields(kLabelFields);
  // The padding is stored as it is typed; loading only shows it.
  if (!context.IsSaving()) {
    auto* drawn = dynamic_cast<CBoxObject*>(&box);
    // Filling the field can raise a text event, which OnPaddingChanged would take for typing. The
    // flag is held until the field and the arrows both show the stored padding, so the two start
    // out equal.
    m_settingPadding = true;
    if (wxWindow* field = GetItem(kPadding); field && drawn)
      SetWxWindowText(*field, Utf8ToU16(std::to_string(drawn->GetPadding())));
    if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kPaddingSpin)); spin && drawn) spin->SetValue(drawn->GetPadding());
    m_settingPadding = false;
  }
}

// ---------------------------------------------------------------------------
// Comments

CCommentsPage::CCommentsPage(void* view, CZarqObject& object, int32_t commentId)
    : CObjectPropertyPage(view, object, kCommentsPageTemplate), m_commentId(commentId) {}

// The caption is the catalogue's display name for the property, else the dictionary's text, else
// "Comment". The string made by PageText lives until the end of the whole statement, so the
// pointer taken from it stays valid during the call to Caption.
void CCommentsPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY,
                            Caption(GetObject().GetTypeCode(), m_commentId,
                                    PageText(kCommentsPageTemplate, "txtComment", "Comment").utf8_str()) +
                                ":"),
           0, wxLEFT | wxRIGHT | wxTOP, 6);
  top->Add(NotesField(this, kComment, 160), 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

// The property id comes from the constructor, so the same page can serve object types whose
// comment has a different id.
void CCommentsPage::DoExchange(ExchangeContext&) { ExchangeControl(kComment, m_commentId); }

// ---------------------------------------------------------------------------
// Shape

CShapePage::CShapePage(void* view, CZarqObject& shape) : CObjectPropertyPage(view, shape, kShapePageTemplate) {}

void CShapePage::CreateControls() {
  using namespace Props::Shape;
  const uint32_t t = kShapePageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* look = CaptionGrid(4);
  AddRow(*look, this, PageText(t, "txtLineColor", "Line color"), new wxColourPickerCtrl(this, kLineColor), 0);
  AddRow(*look, this, PageText(t, "txtFillColor", "Fill color"), new wxColourPickerCtrl(this, kFillColor), 0);
  AddRow(*look, this, PageText(t, "txtPattern", "Line pattern"), LineStyleList(this, kPattern));
  AddRow(*look, this, PageText(t, "txtThickness", "Line thickness"), ObjectPageChoice(this, kSize));
  AddRow(*look, this, PageText(t, "txtArrowBegin", "Arrow at start"), ArrowStyleList(this, kArrowBegin));
  AddRow(*look, this, PageText(t, "txtArrowEnd", "Arrow at end"), ArrowStyleList(this, kArrowEnd));
  top->Add(look, 0, wxEXPAND | wxALL, 6);
  // This box has no row in kShapeFields: ShowClosedState sets it from the shape and
  // OnClosedClicked changes the shape.
  top->Add(new wxCheckBox(this, kClosed, PageText(t, "chkClosed", "&Closed figure")), 0, wxLEFT | wxRIGHT | wxBOTTOM,
           6);
  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(this, Caption(kTypeShape, Props::Shape::kComment, "Comment")), 0, wxALIGN_TOP);
  notes->Add(NotesField(this, kComment), 1, wxEXPAND);
  notes->AddGrowableRow(0, 1);
  top->Add(notes, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnClosedClicked(); }, kClosed);
}

// The base class goes first because ShowClosedState looks up existing controls and must have the
// last word on which of them are enabled.
bool CShapePage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  ShowClosedState();
  return true;
}

// Brings the check box, the fill picker and the arrow lists in line with the shape. A closed shape
// enables the fill, an open one the arrows; a read-only page disables all three. It must run again
// whenever the shape's state changes.
void CShapePage::ShowClosedState() {
  auto* shape = dynamic_cast<CShape*>(&GetObject());
  if (!shape) return;
  const bool closed = shape->IsClosed();
  if (auto* check = dynamic_cast<wxCheckBox*>(GetItem(kClosed))) check->SetValue(closed);
  const bool editable = !IsReadOnly();
  if (wxWindow* fill = GetItem(kFillColor)) fill->Enable(closed && editable);
  for (int id : {kArrowBegin, kArrowEnd})
    if (wxWindow* arrow = GetItem(id)) arrow->Enable(!closed && editable);
}

// The shape's own state is flipped and the check box's value is not consulted. ShowClosedState at
// the end then sets the box from the shape, so the two agree after the click.
void CShapePage::OnClosedClicked() {
  auto* shape = dynamic_cast<CShape*>(&GetObject());
  if (!shape || IsExchanging() || IsReadOnly()) return;
  NoteObjectChange(shape);
  shape->ToggleClosed();
  SaveAndRedraw();
  ShowClosedState();
}

namespace {
using SHP = CShapePage;
namespace PSH = Props::Shape;
// Control ids have meaning only together with their page class: 2413 is the size list here but the
// text field on CLabelPage. Take the ids in a table from the class whose page binds it.
const FieldBind kShapeFields[] = {
    {SHP::kLineColor, PSH::kDisplayColorLine, FieldBinding::kValueControl, static_cast<int32_t>(kColorExplicitBlack)},
    {SHP::kFillColor, PSH::kDisplayColorFill, FieldBinding::kValueControl, static_cast<int32_t>(kShapeDefaultFill)},
    {SHP::kPattern, PSH::kDisplayPattern, FieldBinding::kStyleCombo},
    {SHP::kArrowBegin, PSH::kDisplayArrowBegin, FieldBinding::kStyleCombo},
    {SHP::kArrowEnd, PSH::kDisplayArrowEnd, FieldBinding::kStyleCombo},
    {SHP::kSize, PSH::kPositionSize, FieldBinding::kChangedCombo, kBindOpenEnum},
    {SHP::kComment, PSH::kComment, FieldBinding::kControl},
};
const FieldBind kSecretFields[] = {
    {CSecretPage::kColor, Props::Secret::kColor, FieldBinding::kValueControl},
    {CSecretPage::kComment, Props::Secret::kComment, FieldBinding::kControl},
};
}  // namespace

void CShapePage::DoExchange(ExchangeContext&) { BindFields(kShapeFields); }

// ---------------------------------------------------------------------------
// Secret

CSecretPage::CSecretPage(void* view, CZarqObject& secret) : CObjectPropertyPage(view, secret, kSecretPageTemplate) {}

void CSecretPage::CreateControls() {
  using namespace Props::Secret;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(2);
  AddRow(*fields, this, Caption(kTypeSecret, Props::Secret::kColor, "Color"), new wxColourPickerCtrl(this, kColor), 0);
  fields->Add(CaptionLabel(this, Caption(kTypeSecret, Props::Secret::kComment, "Comment")), 0, wxALIGN_TOP);
  fields->Add(NotesField(this, kComment), 1, wxEXPAND);
  // Row 1 is the second row, the comment, so the notes field grows and the colour row keeps its
  // height.
  fields->AddGrowableRow(1, 1);
  top->Add(fields, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

void CSecretPage::DoExchange(ExchangeContext&) {
  BindFields(kSecretFields);
}

// ---------------------------------------------------------------------------
// The sheets

namespace {

// The order of the calls is the order in which pages are added. The pointer must have been a
// CPropertySheetBase pointer when it was turned into void, because the cast back cannot adjust the
// address of a derived class.
int LabelOrEntityPages(void* sheet, CZarqObject& object, bool withContacts) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  // The result is the difference in page count, so it includes whatever AddRecordPages
  // contributes, which may vary with the object.
  const int before = s.GetPageCount();
  AddObjectPage(s, new CLabelPage(nullptr, object));
  AddObjectPage(s, new CCommentsPage(nullptr, object, Props::TextBox::kComment));
  if (withContacts) AddObjectPage(s, new CContactListPage(nullptr, object, Props::SocialEntity::kContacts));
  // The record pages go in before the active page is chosen, since a page must be in the sheet
  // before it can be selected.
  s.AddRecordPages(nullptr, object);
  // A picture box opens on its picture.
  if (object.GetPrimaryPicture()) s.SetActivePageByTemplate(kPicturesPageTemplate);
  return s.GetPageCount() - before;
}

// The caller creates the general page and hands it over here; a null page is skipped and not
// counted.
int GeneralPageAndTags(void* sheet, CZarqObject& object, CPropertyPageBase* general) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  AddObjectPage(s, general);
  s.AddCustomTagPages(nullptr, object);
  return s.GetPageCount() - before;
}

}  // namespace

int AddLabelPages(void* sheet, CZarqObject& object, bool) { return LabelOrEntityPages(sheet, object, false); }

int AddSocialEntityPages(void* sheet, CZarqObject& object, bool) { return LabelOrEntityPages(sheet, object, true); }

int AddShapePages(void* sheet, CZarqObject& object, bool) {
  return GeneralPageAndTags(sheet, object, new CShapePage(nullptr, object));
}

int AddSecretPages(void* sheet, CZarqObject& object, bool) {
  return GeneralPageAndTags(sheet, object, new CSecretPage(nullptr, object));
}

// Searches the document's families one by one and returns the first that holds this very union,
// compared by address and not by content. The cost grows with the number of families and their
// unions.
CFamily* FindFamilyOfUnion(CGlobal& document, const CUnion& record) {
  PtrArray families;
  document.GetObjectsOfType(families, kTypeFamily);
  for (void* item : families) {
    // The array holds untyped pointers, so each is first taken as IRuntimeObject, from which
    // dynamic_cast can check the real type. The comparison below uses the same base type on both
    // sides.
    auto* family = dynamic_cast<CFamily*>(static_cast<IRuntimeObject*>(item));
    if (!family) continue;
    for (void* held : family->GetUnions())
      if (static_cast<IRuntimeObject*>(held) == &record) return family;
  }
  return nullptr;
}

// Adds nothing and returns 0 when the object is not a union, has no document or belongs to no
// family.
int AddUnionPages(void* sheet, CZarqObject& object, bool firstPage) {
  auto* record = dynamic_cast<CUnion*>(&object);
  CGlobal* document = object.GetOwnerDocument();
  CFamily* family = record && document ? FindFamilyOfUnion(*document, *record) : nullptr;
  // The family's pages come from its own row, whoever made them.
  const PropertyPagesFunc familyPages = FindPropertyPages(kTypeFamily);
  // The last test stops endless recursion: if the family's row led back to this function, it would
  // keep calling itself.
  if (!family || !familyPages || familyPages == &AddUnionPages) return 0;
  const int added = familyPages(sheet, *family, firstPage);
  // The sheet was opened for the union, so its title is switched to the family, but only if family
  // pages were really added.
  if (added > 0) static_cast<CPropertySheetBase*>(sheet)->SetTitleForObject(*family);
  return added;
}
