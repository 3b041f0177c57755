/*
 * Builds the property pages that show and edit a family, and the Family page of an individual.
 * Each page lays out its controls in CreateControls and then moves values through DoExchange or,
 * for unions, ExchangeRecord; the same code runs for loading and saving, and context.IsSaving()
 * tells the direction. The relation stands on two family pages, so both go through a
 * RelationBinding that remembers the value it loaded. The children grid, its caption and the label
 * box are shared by the summary page and the individual's page through CChildrenSummaryPage.
 * Actions that change the document save the page first, then redraw the object, reload the fields
 * and refill the grid.
 */
#include "controls/FamilyPages.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ChildOrderDialogs.h"
#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/EditW.h"
#include "controls/PickControl.h"
#include "controls/PictureControls.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "controls/ObjectPageLayout.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyIds.h"
#include "document/catalogue/PropertyTables.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "platform/CairoCanvas.h"

namespace {

using objectpages::PageText;
using objectpages::TextFieldHeight;

namespace PF = Props::Family;
namespace PI = Props::Individual;
namespace PM = Props::Marriage;

wxStaticText* FamLabel(wxWindow* parent, const wxString& text, int id = wxID_ANY) {
  return new wxStaticText(parent, id, text);
}

// The width of 150 is a minimum, so a sizer may still stretch the field; callers that want a
// narrower one, such as the rank field, set a new minimum size afterwards.
CEditW* FamField(wxWindow* parent, int id, bool readOnly = false) {
  auto* edit = new CEditW(parent, id, readOnly ? wxTE_READONLY : 0);
  edit->SetMinSize(wxSize(150, -1));
  return edit;
}

// The height is given both as initial and as minimum size, so a sizer cannot squeeze the text area
// below the lines the page planned for it.
CEditW* FamMultiLine(wxWindow* parent, int id, int height, bool readOnly = false) {
  auto* edit = new CEditW(parent, id, wxTE_MULTILINE | (readOnly ? wxTE_READONLY : 0), wxDefaultPosition,
                          wxSize(-1, height));
  edit->SetMinSize(wxSize(200, height));
  return edit;
}

// List items are untyped, so the pointer is read as an IRuntimeObject first; only then can
// dynamic_cast check it. An entry that is no CZarqObject comes back as null, and callers skip it.
CZarqObject* FamObjectAt(const PtrArray& list, int32_t n) {
  return dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(list.GetAt(n)));
}

// The person behind an appearance (individuals shown twice share one).
const void* PersonOf(void* item) {
  auto* individual = dynamic_cast<CIndividual*>(static_cast<IRuntimeObject*>(item));
  // Anything that is not an individual is identified by its own address, so the comparison in
  // ContainsPerson also works for other objects.
  return individual ? static_cast<const void*>(&individual->Holder()) : item;
}

// Compares by person and not by pointer: with two appearances of one individual, a list holding
// the first also contains the second. This is what keeps a person shown twice from being listed
// twice or named as his own "other" relative.
bool ContainsPerson(const PtrArray& list, void* item) {
  const void* person = PersonOf(item);
  for (void* other : list)
    if (PersonOf(other) == person) return true;
  return false;
}

// Entries that are no CZarqObject are passed over before the separator is added, so they leave no
// stray comma. An empty list gives an empty text, which the pages use to blank a field.
std::string NamesOf(const PtrArray& list) {
  std::string text;
  for (int32_t n = 0; n < list.GetCount(); ++n) {
    CZarqObject* object = FamObjectAt(list, n);
    if (!object) continue;
    if (!text.empty()) text += ", ";
    text += object->GetDisplayName();
  }
  return text;
}

// A page without a control of that id is left alone, so no caller has to check for it.
void SetItemText(CDialogItems& page, int32_t id, const std::string& utf8) {
  if (wxWindow* control = page.GetItem(id)) SetWxWindowText(*control, Utf8ToU16(utf8));
}

std::string ListNamesOf(CZarqObject& object, int32_t id) {
  PtrArray list;
  object.GetPropertyList(id, list);
  return NamesOf(list);
}

// Null when the object has no definition for the property; the loops over the result must allow
// for that. A table ends at the row whose key is null.
const EnumEntry* EnumOfProperty(CZarqObject& object, int32_t id) {
  const IPropertyDefinition* definition = FindPropertyDefinition(&object, id);
  return definition ? definition->GetEnumTable() : nullptr;
}

// Gives -1 when the property cannot be read. Callers rely on this being no positive entry:
// ExchangeUnionChoice treats it like 0, and FamilyLineExplanation answers it with the general
// text.
int32_t EnumValueNow(CZarqObject& object, int32_t id) {
  PropertyValue value;
  if (object.GetProperty(id, value, 0) != kPropOk) return -1;
  return object.GetEnumValue(value, id);
}

// The label flag: of the family, or of the individual's person data.
int32_t LabelPropertyOf(CZarqObject& object) {
  return object.GetTypeCode() == kTypeFamily ? PF::kIsLabel : PI::kIsLabel;
}

wxColourPickerCtrl* FamColorPicker(wxWindow* parent, int id) { return new wxColourPickerCtrl(parent, id); }

// The sample of a relation as the family draws it, on a background.
wxBitmap RelationSampleBitmap(int32_t kind, int width, int height, COLORREF background) {
  // The line runs from x = 5 to width - 5, so a width of 10 or less leaves nothing to draw. An
  // invalid bitmap is returned then, and the caller has to test it with IsOk().
  if (width <= 10 || height <= 0) return wxBitmap();
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(width, height);
  if (!device) return wxBitmap();
  device->FillSolidRect(RECT{0, 0, width, height}, background);
  DrawFamilyRelation(*device, kind, 5, width - 5, height / 2);
  const std::vector<COLORREF> pixels = device->Canvas().GetPixels();
  wxImage image(width, height);
  unsigned char* rgb = image.GetData();
  // The bound covers both buffers: the loop stops at the end of the pixels read from the device
  // and at the end of the image's width * height triples, whichever comes first.
  for (size_t i = 0; i < pixels.size() && i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
    const COLORREF c = pixels[i];
    // A COLORREF keeps red in its lowest byte, while wxImage wants the bytes in the order red,
    // green, blue. So 0x0000FF becomes 255, 0, 0.
    rgb[i * 3] = static_cast<unsigned char>(c & 0xFF);
    rgb[i * 3 + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
    rgb[i * 3 + 2] = static_cast<unsigned char>((c >> 16) & 0xFF);
  }
  return wxBitmap(image);
}

// Puts red in the low byte and blue in the third: red 10, green 20, blue 30 gives 0x1E140A.
// RelationSampleBitmap takes the bytes apart in the same order.
COLORREF ToColorRef(const wxColour& colour) {
  return static_cast<COLORREF>(colour.Red()) | (static_cast<COLORREF>(colour.Green()) << 8) |
         (static_cast<COLORREF>(colour.Blue()) << 16);
}

// An enumeration choice filled from the property's table before the
// binding sees it, so that every row carries its value.
wxChoice* FamEnumChoice(wxWindow* parent, int id) {
  // The control leaves here without rows. Code in these pages that reads a selection takes the
  // value from the row's client data, so rows added later must carry the enumeration id there.
  auto* choice = new wxChoice(parent, id);
  choice->SetMinSize(wxSize(150, -1));
  return choice;
}

}  // namespace

// The default text answers any other value, including the 0 used when the page is built and the -1
// of an unreadable property. The results are string literals, so the pointer stays valid and is
// not to be freed.
const char* FamilyLineExplanation(int32_t value) {
  switch (value) {
    case kFamilyLineNoMoreChildren:
      return "The family is complete and there are no more children to be added.  Useful to document a couple "
             "without children or a unique child.  A square dot is displayed indicating the completion of the family "
             "line.";
    case kFamilyLinePossiblyMore:
      return "The family may have more children.  Useful when you know some children are missing or may be missing "
             "to complete the family.  A plus (+) sign is displayed indicating there may be more children to the "
             "family.";
    case kFamilyLineToComplete:
      return "At the moment, it is impossible to know if the family is complete or has more children.  Use this "
             "option to flag any family requiring extra research.";
    default:
      return "The Family Line documents the completion of the family or the possibility of the family having more "
             "children.";
  }
}

// ---------------------------------------------------------------------------
// The relation combo

CRelationSampleCombo::CRelationSampleCombo(wxWindow* parent, int id)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(150, -1), 0, nullptr,
                           wxCB_READONLY) {}

// Replaces all rows with those of the table. A null table leaves the combo empty, and
// RelationBinding::Exchange then tries again at its next load, because it fills whenever there are
// no rows.
void CRelationSampleCombo::FillFrom(const EnumEntry* table) {
  Clear();
  if (!table) return;
  for (const EnumEntry* row = table; row->key; ++row) {
    // Rows without a text are not offered, so a row's position in the combo can differ from its
    // position in the table; code must go by the id in the client data.
    if (!row->text) continue;
    const char* text = EnumDisplayText(*row, table);
    // The id itself is stored in the pointer-sized client data; nothing is allocated, so nothing
    // has to be freed. OnDrawItem and RelationBinding cast it back the same way.
    Append(wxString::FromUTF8(text ? text : row->key), reinterpret_cast<void*>(static_cast<intptr_t>(row->id)));
  }
}

void CRelationSampleCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  // The combo can ask for the closed control to be painted while nothing is selected, and then the
  // index is negative; GetClientData must not be reached with it.
  if (item < 0 || static_cast<unsigned>(item) >= GetCount()) return;
  const auto kind = static_cast<int32_t>(reinterpret_cast<intptr_t>(GetClientData(static_cast<unsigned>(item))));
  // The highlight is for the row under the selection in the open list. The closed control is
  // painted with the flag for the control set, and keeps the white background even while its row
  // is selected.
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0 && !(flags & wxODCB_PAINTING_CONTROL);
  const COLORREF background =
      selected ? ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)) : static_cast<COLORREF>(0xFFFFFF);
  // The sample is as large as the row and carries its own background, so drawing it paints the
  // whole row. For a row too narrow for a sample nothing is drawn.
  const wxBitmap sample = RelationSampleBitmap(kind, rect.width, rect.height, background);
  if (sample.IsOk()) dc.DrawBitmap(sample, rect.x, rect.y);
}

// All rows have the same height; OnDrawItem draws the line at half the row's height, so at y = 10
// in a row of 20.
wxCoord CRelationSampleCombo::OnMeasureItem(size_t) const { return 20; }

// Loading fills the combo if needed, selects the family's relation and records it in `loaded`.
// Saving writes only a choice that differs from `loaded`. For example, two pages load relation 1
// and the other one saves 2: this page still shows 1, which equals its `loaded`, so its save
// leaves the 2 in place.
void RelationBinding::Exchange(ExchangeContext& context, CZarqObject& object, wxWindow* control) {
  auto* items = dynamic_cast<wxItemContainer*>(control);
  if (!items) return;
  const int32_t id = PF::kRelation;
  if (context.IsSaving()) {
    const int at = items->GetSelection();
    // With no row selected there is no value to write, and the family keeps the relation it has.
    if (at == wxNOT_FOUND) return;
    const auto chosen = static_cast<int32_t>(reinterpret_cast<intptr_t>(items->GetClientData(static_cast<unsigned>(at))));
    // The other page showing the relation may have changed it.
    if (chosen == loaded) return;
    ::ExchangeCombo(context, object, *control, id, 0);
    // Moves the reference along with the write, so a second save without a reload in between does
    // not write the same choice again.
    loaded = chosen;
    return;
  }
  // The rows have to exist before ExchangeCombo can select one. They are filled once; later loads
  // find the combo non-empty and keep its rows.
  if (items->IsEmpty()) {
    if (auto* samples = dynamic_cast<CRelationSampleCombo*>(control)) samples->FillFrom(EnumOfProperty(object, id));
  }
  ::ExchangeCombo(context, object, *control, id, 0);
  // Read back from the object and not from the combo, so that the next save is compared with what
  // the family really held.
  loaded = EnumValueNow(object, id);
}

// ---------------------------------------------------------------------------
// General

CFamilyGeneralPage::CFamilyGeneralPage(void* view, CZarqObject& family)
    : CObjectPropertyPage(view, family, kFamilyGeneralTemplate) {}

CFamilyGeneralPage::~CFamilyGeneralPage() {
  // A read still on its way must not reach a control that is gone.
  if (wxWindow* picture = GetItem(kPicture)) SetControlPicture(picture, nullptr);
}

// Gives the colour that belongs to the family's relation, for use where the line has no colour of
// its own. An object that is no family is treated as relation 0.
uint32_t CFamilyGeneralPage::DefaultLineColor() const {
  auto* family = dynamic_cast<CFamily*>(&GetObject());
  const int32_t kind = family ? family->GetRelationType() : 0;
  // 0 would read as "no automatic colour": black is given explicitly.
  const uint32_t colour = GetRelationStyle(kind).colour & 0xFFFFFF;
  // Because the result may carry the explicit-black marker, callers that need a plain colour have
  // to mask it with 0xFFFFFF, as DoExchange does for the picker.
  return colour ? colour : kColorExplicitBlack;
}

void CFamilyGeneralPage::CreateControls() {
  const uint32_t t = kFamilyGeneralTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* upper = new wxBoxSizer(wxHORIZONTAL);
  auto* label = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpLabel", "Label"));
  // Controls of a group are the page's own, so that they mirror with it.
  label->Add(FamMultiLine(this, kDisplayText, 48), 0, wxEXPAND | wxALL, 4);
  auto* colours = objectpages::CaptionGrid(4, 5);
  colours->Add(FamLabel(this, PageText(t, "txtTextColor", "Text colour:")), 0, wxALIGN_CENTER_VERTICAL);
  colours->Add(FamColorPicker(this, kLabelColor), 0);
  colours->Add(FamLabel(this, PageText(t, "txtFillColor", "Fill colour:")), 0, wxALIGN_CENTER_VERTICAL);
  colours->Add(FamColorPicker(this, kLabelFill), 0);
  label->Add(colours, 0, wxEXPAND | wxALL, 4);
  upper->Add(label, 1, wxEXPAND);
  auto* picture = new CPictureControl(this, kPicture, wxDefaultPosition, wxSize(110, 110));
  upper->Add(picture, 0, wxLEFT, 10);
  top->Add(upper, 0, wxEXPAND | wxALL, 6);

  auto* line = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpFamilyLine", "Family line"));
  wxWindow* box = this;
  auto* fields = objectpages::CaptionGrid(4, 5);
  fields->Add(FamLabel(box, PageText(t, "txtRelation", "Relation:")), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(new CRelationSampleCombo(box, kRelation), 1, wxEXPAND);
  fields->Add(FamLabel(box, PageText(t, "txtLineColor", "Line colour:")), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(FamColorPicker(box, kLineColor), 0);
  fields->Add(FamLabel(box, PageText(t, "txtFamilyLine", "Family Line:")), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(FamEnumChoice(box, kFamilyLine), 1, wxEXPAND);
  // Fills the caption cell, because the check box carries its own text; without it the box would
  // slip into the caption column.
  fields->AddSpacer(1);
  fields->Add(new wxCheckBox(box, kSolidLine, PageText(t, "chkSolidLine", "&Solid line")), 0, wxALIGN_CENTER_VERTICAL);
  line->Add(fields, 0, wxEXPAND | wxALL, 4);
  // wxST_NO_AUTORESIZE keeps the control's size when its label changes. ShowExplanation sets the
  // label from the size handler, so a control that resized itself with its text could trigger that
  // handler again. The size also has to stay the one the sizer gives, as the wrapping goes by it.
  auto* explanation = new wxStaticText(box, kExplanation, FamilyLineExplanation(0), wxDefaultPosition,
                                       wxSize(-1, 54), wxST_NO_AUTORESIZE);
  line->Add(explanation, 0, wxEXPAND | wxALL, 4);
  top->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* notes = objectpages::CaptionGrid(2, 5);
  // The comment row takes the height left over on the page; together with the proportion of 1
  // below, a taller page gives a taller comment field.
  notes->AddGrowableRow(0, 1);
  notes->Add(FamLabel(this, PageText(t, "txtComment", "Comment:")), 0, wxALIGN_TOP);
  notes->Add(FamMultiLine(this, kComment, 60), 1, wxEXPAND);
  top->Add(notes, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);

  Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    ShowExplanation();
    // Skipped so that other handlers of the choice still see the event; this one just updates the
    // explanation.
    event.Skip();
  }, kFamilyLine);
  // The explanation wraps to the width the page gives it.
  explanation->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    ShowExplanation();
    event.Skip();
  });
}

// The base class goes first, and the picture and explanation are set afterwards. Without a primary
// picture the cast gives null, which is passed on to the picture control just as the destructor
// does.
bool CFamilyGeneralPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* picture = dynamic_cast<CPictureBase*>(GetObject().GetPrimaryPicture());
  if (wxWindow* control = GetItem(kPicture)) SetControlPicture(control, picture);
  ShowExplanation();
  return true;
}

// Chooses the text by the row selected on the page, so the explanation follows a choice that is
// not yet saved. With nothing selected it falls back to the value stored in the family.
void CFamilyGeneralPage::ShowExplanation() {
  auto* choice = dynamic_cast<wxChoice*>(GetItem(kFamilyLine));
  auto* explanation = dynamic_cast<wxStaticText*>(GetItem(kExplanation));
  if (!choice || !explanation) return;
  int32_t value = 0;
  const int at = choice->GetSelection();
  if (at != wxNOT_FOUND) value = static_cast<int32_t>(reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(at))));
  else value = EnumValueNow(GetObject(), PF::kFamilyLine);
  // The full text is set again before every wrap, because Wrap puts line breaks into the label.
  // Wrapping the label as it stands would keep the breaks made for the previous width.
  explanation->SetLabel(wxString::FromUTF8(FamilyLineExplanation(value)));
  const int width = explanation->GetSize().GetWidth();
  // Before the layout has given the control a real width, wrapping would break the text into
  // slivers. The size handler calls this method again once the width changes.
  if (width > 40) explanation->Wrap(width);
}

namespace {
using FG = CFamilyGeneralPage;
// The fields are split into two tables because the relation and the line colour need their own
// handling; DoExchange deals with those between the two.
const FieldBind kFamilyLabelFields[] = {
    {FG::kDisplayText, PF::kDisplayText, FieldBinding::kControl},
    {FG::kLabelColor, PF::kDisplayColorLabel, FieldBinding::kValueControl, static_cast<int32_t>(kColorExplicitBlack)},
    {FG::kLabelFill, PF::kDisplayColorLabelFill, FieldBinding::kValueControl, 0xFFFFFF},
};
const FieldBind kFamilyLineFields[] = {
    {FG::kSolidLine, PF::kDisplaySolidLine, FieldBinding::kCheckBox},
    {FG::kFamilyLine, PF::kFamilyLine, FieldBinding::kCombo},
    {FG::kComment, PF::kComment, FieldBinding::kControl},
};
}  // namespace

// The relation is exchanged before the line colour: DefaultLineColor reads the relation from the
// family, so on saving it has to see the one just written.
void CFamilyGeneralPage::DoExchange(ExchangeContext& context) {
  BindFields(kFamilyLabelFields);
  m_relation.Exchange(context, GetObject(), GetItem(kRelation));
  ExchangeColor(kLineColor, PF::kDisplayColor, DefaultLineColor());
  // An automatic line colour reads as black: the picker shows the colour
  // the line is drawn in instead.
  auto* family = dynamic_cast<CFamily*>(&GetObject());
  auto* line = dynamic_cast<wxColourPickerCtrl*>(GetItem(kLineColor));
  // Done on loading only, since a line colour of 0 means automatic. The picker then shows the
  // colour of the relation, with the explicit-black marker masked off; the family itself is not
  // changed here.
  if (!context.IsSaving() && family && line && family->GetLineColor() == 0)
    line->SetColour(wxColour(static_cast<unsigned long>(DefaultLineColor() & 0xFFFFFF)));
  BindFields(kFamilyLineFields);
  // The family-line choice has its value only after the second table has been loaded, so the
  // explanation has to be brought up to date last.
  if (!context.IsSaving()) ShowExplanation();
}

// ---------------------------------------------------------------------------
// Unions

namespace {

// The kind decides twice: which control CreateControls makes for a field, and which exchange
// ExchangeRecord uses for it. A new kind needs a case in both places, as their default branches
// treat it as plain text.
enum class UnionFieldKind { Text, Date, Enumeration, Reference, Check };
struct UnionField {
  int32_t controlId;
  int32_t propertyId;
  UnionFieldKind kind;
  bool divorce;         // in the separation group
  const char* key;      // the label's dialog text
  const char* english;  // its text when no pack has it
};
// One table drives both the layout and the exchange, so a new row gets its control and its saving
// together. The order of the rows is the order within each group. The comment is not in the table;
// both methods handle it on its own.
const UnionField kUnionFields[] = {
    {CUnionsPage::kType, PM::kType, UnionFieldKind::Enumeration, false, "txtType", "Type:"},
    {CUnionsPage::kDate, PM::kDate, UnionFieldKind::Date, false, "txtDate", "Date:"},
    {CUnionsPage::kPlace, PM::kPlace, UnionFieldKind::Reference, false, "txtPlace", "Place:"},
    {CUnionsPage::kOfficiatorTitle, PM::kOfficiatorTitle, UnionFieldKind::Enumeration, false, "txtOfficiatorTitle",
     "Officiator title:"},
    {CUnionsPage::kOfficiator, PM::kOfficiator, UnionFieldKind::Text, false, "txtOfficiator", "Officiator:"},
    {CUnionsPage::kWitnesses, PM::kWitnesses, UnionFieldKind::Text, false, "txtWitnesses", "Witnesses:"},
    {CUnionsPage::kSource, PM::kSource, UnionFieldKind::Reference, false, "txtSource", "Source:"},
    {CUnionsPage::kAnnulled, PM::kIsAnnulled, UnionFieldKind::Check, false, "chkAnnulled", "&Annulled"},
    {CUnionsPage::kRequestedBy, PM::kDivorceRequestedBy, UnionFieldKind::Enumeration, true, "txtRequestedBy",
     "Requested by:"},
    {CUnionsPage::kDivorceDate, PM::kDivorceDate, UnionFieldKind::Date, true, "txtDivorceDate", "Date:"},
    {CUnionsPage::kDivorcePlace, PM::kDivorcePlace, UnionFieldKind::Reference, true, "txtDivorcePlace", "Place:"},
    {CUnionsPage::kAttorneyHusband, PM::kDivorceAttorneyHusband, UnionFieldKind::Text, true, "txtAttorneyHusband",
     "Husband's attorney:"},
    {CUnionsPage::kAttorneyWife, PM::kDivorceAttorneyWife, UnionFieldKind::Text, true, "txtAttorneyWife",
     "Wife's attorney:"},
    {CUnionsPage::kDivorceOfficiator, PM::kDivorceOfficiator, UnionFieldKind::Text, true, "txtDivorceOfficiator",
     "Officiator:"},
    {CUnionsPage::kDivorceSource, PM::kDivorceSource, UnionFieldKind::Reference, true, "txtDivorceSource",
     "Source:"},
};
// A label's id is this base plus the id of its field, which ties the two together while keeping
// the label's id different from the field's.
constexpr int32_t kUnionLabelBase = 20000;

// The grid tells the unions apart; the rest is below it.
const ColumnDef kUnionColumns[] = {
    {PM::kType, 0x34000096}, {PM::kDate, 0x31000078}, {PM::kPlace, 0x310000B4}, {0, 0},
};

}  // namespace

CUnionsPage::CUnionsPage(void* view, CZarqObject& family)
    : CRecordListPage(view, family, kFamilyUnionsTemplate, PF::kUnions) {}

void CUnionsPage::CreateControls() {
  const uint32_t t = kFamilyUnionsTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 110);
  const int pickHeight = TextFieldHeight(*this);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  // Walks the table once per group, first the union and then the separation, and picks the rows
  // whose `divorce` flag matches. The rows of the two groups could therefore be mixed in the table
  // without changing the page.
  for (bool divorce : {false, true}) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this,
                                       divorce ? PageText(t, "grpDivorce", "Divorce or separation")
                                               : PageText(t, "grpUnion", "Union"));
    wxWindow* box = this;
    auto* fields = objectpages::CaptionGrid(2, 5);
    for (const UnionField& field : kUnionFields) {
      if (field.divorce != divorce) continue;
      wxWindow* control = nullptr;
      // A check box shows its text itself, so the caption cell gets a spacer, and the rest of the
      // loop, which adds a separate label, is passed over.
      if (field.kind == UnionFieldKind::Check) {
        fields->AddSpacer(1);
        control = new wxCheckBox(box, field.controlId, PageText(t, field.key, field.english));
        fields->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        continue;
      }
      fields->Add(FamLabel(box, PageText(t, field.key, field.english), kUnionLabelBase + field.controlId), 0,
                  wxALIGN_CENTER_VERTICAL);
      switch (field.kind) {
        case UnionFieldKind::Enumeration: control = FamEnumChoice(box, field.controlId); break;
        case UnionFieldKind::Date: control = new CDateField(box, field.controlId, DateFieldKind::kDate); break;
        case UnionFieldKind::Reference:
          control = CreatePickControl(box, field.controlId, CBS_DROPDOWN);
          // Pick controls are given the height of a text field, so that their rows line up with
          // the others.
          control->SetMinSize(wxSize(150, pickHeight));
          break;
        default: control = FamField(box, field.controlId); break;
      }
      fields->Add(control, 1, wxEXPAND);
    }
    group->Add(fields, 1, wxEXPAND | wxALL, 4);
    // The gap of 6 is added only to the left of the second group, which separates the two without
    // indenting the first.
    columns->Add(group, 1, wxEXPAND | (divorce ? wxLEFT : 0), divorce ? 6 : 0);
  }
  top->Add(columns, 0, wxEXPAND | wxALL, 6);
  auto* notes = objectpages::CaptionGrid(2, 5);
  notes->AddGrowableRow(0, 1);
  notes->Add(FamLabel(this, PageText(t, "txtComment", "Comment:")), 0, wxALIGN_TOP);
  notes->Add(FamMultiLine(this, kComment, 44), 1, wxEXPAND);
  top->Add(notes, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
}

// Saves or loads one enumeration of the current union. The type takes the ordinary ExchangeCombo;
// the other choices are written here as texts when saving. Loading, and saving without a current
// record or control, go straight to the call at the end.
void CUnionsPage::ExchangeUnionChoice(ExchangeContext& context, int32_t controlId, int32_t id) {
  CZarqObject* record = GetCurrentRecord();
  auto* choice = dynamic_cast<wxChoice*>(GetItem(controlId));
  if (record && choice && context.IsSaving()) {
    const int at = choice->GetSelection();
    // No selection counts as 0, the same as a row for "nothing", so both are judged by the same
    // test below.
    const int32_t chosen =
        at == wxNOT_FOUND ? 0 : static_cast<int32_t>(reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(at))));
    const int32_t now = EnumValueNow(*record, id);
    // Some of the union's choices are kept as texts: an untouched blank
    // row must not write the text of "nothing" into a new union.
    if (chosen == now || (chosen <= 0 && now <= 0)) return;
    if (id != PM::kType) {
      // Kept as text: the entry's key, which reads back as the entry.
      const EnumEntry* table = EnumOfProperty(*record, id);
      // Looks up the row by id, as the choice holds ids and the record wants the key. The first
      // match ends the method, whether the write succeeds or is reported through Fail.
      for (const EnumEntry* row = table; row && row->key; ++row) {
        if (row->id != chosen) continue;
        if (record->SetPropertyTextMarked(id, row->key) != kPropOk) Context().Fail(choice);
        return;
      }
      // Reached when no row has the chosen id. For 0 or less the property is cleared with an empty
      // text; a positive id without a row writes nothing.
      if (chosen <= 0 && record->SetPropertyTextMarked(id, "") != kPropOk) Context().Fail(choice);
      return;
    }
  }
  ExchangeCombo(controlId, id);
}

// Runs the same way for loading and saving; the direction is handled inside the exchange helpers.
// Texts and dates are trimmed, while the comment below is exchanged without kBindTrim.
void CUnionsPage::ExchangeRecord(ExchangeContext& context) {
  for (const UnionField& field : kUnionFields) {
    switch (field.kind) {
      case UnionFieldKind::Enumeration: ExchangeUnionChoice(context, field.controlId, field.propertyId); break;
      case UnionFieldKind::Reference: ExchangePicker(field.controlId, field.propertyId); break;
      case UnionFieldKind::Check: ExchangeCheckBox(field.controlId, field.propertyId); break;
      case UnionFieldKind::Date: ExchangeControl(field.controlId, field.propertyId, kBindTrim); break;
      default: ExchangeControl(field.controlId, field.propertyId, kBindTrim); break;
    }
  }
  ExchangeControl(kComment, PM::kComment);
}

// The table is a static array closed by a {0, 0} row, so the pointer stays valid after the page is
// gone.
const ColumnDef* CUnionsPage::GridColumns() const { return kUnionColumns; }

// ---------------------------------------------------------------------------
// Children and the label box

CChildrenSummaryPage::CChildrenSummaryPage(void* view, CZarqObject& object, uint32_t templateId)
    : CObjectPropertyPage(view, object, templateId) {}

// Called from the derived pages' CreateControls. It keeps `otherParentsColumn` in m_otherParents,
// because FillChildren must supply as many texts per row as there are columns: two or three.
void CChildrenSummaryPage::AddChildrenGrid(wxSizer& sizer, bool otherParentsColumn) {
  m_otherParents = otherParentsColumn;
  // The caption has an id of its own because FillChildren later rewrites it with the number of
  // children.
  sizer.Add(new wxStaticText(this, kGridCaption, PageText(GetTemplateId(), "txtChildren", "Children")), 0, wxBOTTOM, 3);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(420, 130));
  sizer.Add(m_grid, 1, wxEXPAND);
  CGrid& grid = m_grid->Grid();
  const uint32_t t = GetTemplateId();
  GridAddColumn(grid, PageText(t, "colName", "Name").utf8_str(), 200, 0);
  GridAddColumn(grid, PageText(t, "colBirthDate", "Date of Birth").utf8_str(), 110, 0);
  if (otherParentsColumn) GridAddColumn(grid, PageText(t, "colOtherParents", "Other Parents").utf8_str(), 180, 0);
  // Comes after the last column is added, so that it covers the optional one too.
  GridMakeAllColumnsReadOnly(grid);
}

// A flag that cannot be read counts as not set, so the children are shown in that case.
bool CChildrenSummaryPage::IsLabel() {
  PropertyValue value;
  return GetObject().GetProperty(LabelPropertyOf(GetObject()), value, 0) == kPropOk && value.IsTrue();
}

// Rebuilds the list of children, then the grid rows, the caption and the state of the controls
// from the object. Both pages call it on loading, and the shared actions call it again after a
// change. Existing rows are deleted first, so repeated calls do not add up.
void CChildrenSummaryPage::FillChildren() {
  m_children.RemoveAll();
  if (!m_grid) return;
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  const bool label = IsLabel();
  // A label stands for no one: it shows no children and orders none.
  if (!label) {
    ChildOrderTarget target = FindChildOrderTarget(GetObject());
    // The order target may be another object than the individual. Its rows then serve only as the
    // order, while the individual's own list decides who is shown.
    if (GetObject().GetTypeCode() == kTypeIndividual && target.owner != &GetObject()) {
      // The one family's children, as the individual counts them.
      PtrArray own;
      GetObject().GetPropertyList(PI::kChildren, own);
      PtrArray ordered;
      // Takes the ordered children first and adds the individual's remaining ones after them. With
      // own children A, B, C and target rows C, A the result is C, A, B; a target row that is not
      // among the own children is dropped. ContainsPerson keeps an individual shown twice from
      // being added by both loops.
      for (void* child : target.rows)
        if (ContainsPerson(own, child)) ordered.Add(child);
      for (void* child : own)
        if (!ContainsPerson(ordered, child)) ordered.Add(child);
      m_children.Copy(ordered);
    } else {
      for (void* child : target.rows) m_children.Add(child);
    }
  }
  // The page's object itself is the one parent left out of the "Other Parents" column; the other
  // parent of each child is what that column is meant to show.
  PtrArray self;
  self.Add(&GetObject());
  for (int32_t n = 0; n < m_children.GetCount(); ++n) {
    CZarqObject* child = FamObjectAt(m_children, n);
    if (!child) continue;
    const std::string name = child->GetDisplayName();
    const std::string birth = child->GetPropertyText(PI::kBirthDate).ToUtf8();
    std::string others;
    if (m_otherParents) others = OtherParentsOf(*child, self);
    // The array ends at its first null. Without the third column the third entry is null, so the
    // row has two texts. The strings are locals of the loop and stay alive until the row has been
    // added.
    const char* texts[] = {name.c_str(), birth.c_str(), m_otherParents ? others.c_str() : nullptr, nullptr};
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(child));
  }
  m_grid->Refresh();
  // "Children (3)": the caption counts them.
  if (wxWindow* caption = GetItem(kGridCaption)) {
    // Starts from the plain caption at each call, so counts do not pile up. A translated
    // "Children:" with three children becomes "Children (3)"; with none, the number is left off.
    wxString text = PageText(GetTemplateId(), "txtChildren", "Children");
    if (text.EndsWith(":")) text.RemoveLast();
    if (!m_children.IsEmpty()) text += wxString::Format(" (%d)", static_cast<int>(m_children.GetCount()));
    caption->SetLabel(text);
  }
  // SetValue sends no check-box event in wxWidgets, so bringing the box in line with the object
  // does not start ToggleLabel.
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(kMakeLabel))) box->SetValue(label);
  m_grid->Enable(!label);
  // The order-unknown box belongs to the summary page; on the individual's page GetItem finds no
  // such control and the loop passes over it.
  for (int32_t id : {static_cast<int32_t>(kChangeChildrenOrder), static_cast<int32_t>(CFamilySummaryPage::kOrderUnknown)})
    if (wxWindow* control = GetItem(id)) control->Enable(!label && !IsReadOnly());
}

// Lists the child's parents except those given, compared by person. The summary page passes both
// parents of the family, so only outsiders remain; the individual's grid passes just the
// individual, so the mate is named. For a child of A and B, passing A gives "B", and passing both
// gives an empty text.
std::string CChildrenSummaryPage::OtherParentsOf(CZarqObject& child, const PtrArray& parents) {
  PtrArray all;
  child.GetPropertyList(PI::kParents, all);
  PtrArray others;
  for (void* parent : all)
    if (!ContainsPerson(parents, parent)) others.Add(parent);
  return NamesOf(others);
}

// Makes the object a label or an ordinary one again, at once and not with the page's next save.
// The other fields are saved first, because LoadData at the end refills the page from the object
// and would discard what was typed.
void CChildrenSummaryPage::ToggleLabel() {
  auto* box = dynamic_cast<wxCheckBox*>(GetItem(kMakeLabel));
  if (!box || IsReadOnly()) return;
  // The wanted state is read before anything is saved or reloaded, since refilling the page sets
  // the box from the object.
  const bool label = box->GetValue();
  if (m_grid) m_grid->Grid().EndEdit(0, false);
  if (!SaveData()) {
    // When the page cannot be saved the flag is not changed either, so the box goes back to its
    // former state.
    box->SetValue(!label);
    return;
  }
  PropertyValue value;
  value.SetBool(label);
  // The history is told before SetProperty, while the object still holds its old value. References
  // are updated after the change, and the redraw comes last, so that it works on the finished
  // state.
  if (CGlobal* document = GetObject().GetOwnerDocument()) document->History().NoteChange(&GetObject());
  GetObject().SetProperty(LabelPropertyOf(GetObject()), value, 0);
  if (CGlobal* document = GetObject().GetOwnerDocument()) document->UpdateReferences();
  RedrawObject();
  LoadData();
  FillChildren();
}

// Saves first, so that the dialog works on the page's current values and the reload below loses no
// input. The redraw depends on the dialog's answer, but the page is reloaded in either case.
void CChildrenSummaryPage::ChangeChildrenOrder() {
  if (IsReadOnly()) return;
  if (!SaveData()) return;
  if (ShowChildrenOrderDialog(this, GetObject())) RedrawObject();
  LoadData();
  FillChildren();
}

bool CChildrenSummaryPage::OnApply() {
  // Any cell still being edited is closed before the base class applies the page; OnKillActive
  // does the same before the page is left.
  if (m_grid) m_grid->Grid().EndEdit(0, false);
  return CObjectPropertyPage::OnApply();
}

bool CChildrenSummaryPage::OnKillActive() {
  if (m_grid) m_grid->Grid().EndEdit(0, false);
  return CObjectPropertyPage::OnKillActive();
}

// The handlers are bound on the page, which command events of its controls reach by propagation,
// and are filtered by id. Each derived page has to call this from its CreateControls, or the label
// box and the order button do nothing.
void CChildrenSummaryPage::BindCommonButtons() {
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ToggleLabel(); }, kMakeLabel);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangeChildrenOrder(); }, kChangeChildrenOrder);
}

// ---------------------------------------------------------------------------
// Summary

CFamilySummaryPage::CFamilySummaryPage(void* view, CZarqObject& family)
    : CChildrenSummaryPage(view, family, kFamilySummaryTemplate) {}

void CFamilySummaryPage::CreateControls() {
  const uint32_t t = kFamilySummaryTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* parents = objectpages::CaptionGrid(8, 5);
  // Both parents have the same four fields, so one row of ids per parent is enough; the layout
  // loop turns each into four pairs of caption and field, filling the eight columns.
  const struct {
    int32_t name, number, mates, children;
    const char* key;
    const char* english;
  } rows[] = {{kFather, kFatherFamilyNumber, kFatherOtherMates, kFatherOtherChildren, "txtFather", "Father:"},
              {kMother, kMotherFamilyNumber, kMotherOtherMates, kMotherOtherChildren, "txtMother", "Mother:"}};
  for (const auto& row : rows) {
    parents->Add(FamLabel(this, PageText(t, row.key, row.english)), 0, wxALIGN_CENTER_VERTICAL);
    parents->Add(FamField(this, row.name, true), 1, wxEXPAND);
    parents->Add(FamLabel(this, PageText(t, "txtFamilyNumber", "Family #:")), 0, wxALIGN_CENTER_VERTICAL);
    auto* number = FamField(this, row.number, true);
    number->SetMinSize(wxSize(40, -1));
    parents->Add(number, 0);
    parents->Add(FamLabel(this, PageText(t, "txtOtherMates", "Other mates:")), 0, wxALIGN_CENTER_VERTICAL);
    parents->Add(FamField(this, row.mates, true), 1, wxEXPAND);
    parents->Add(FamLabel(this, PageText(t, "txtOtherChildren", "Other children:")), 0, wxALIGN_CENTER_VERTICAL);
    parents->Add(FamField(this, row.children, true), 1, wxEXPAND);
  }
  top->Add(parents, 0, wxEXPAND | wxALL, 6);

  auto* relation = objectpages::CaptionGrid(2, 5);
  relation->Add(FamLabel(this, PageText(t, "txtRelation", "Relation:")), 0, wxALIGN_CENTER_VERTICAL);
  auto* samples = new CRelationSampleCombo(this, kRelation);
  samples->SetMinSize(wxSize(240, -1));
  relation->Add(samples, 0);
  top->Add(relation, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* children = new wxBoxSizer(wxVERTICAL);
  // No column for other parents here: this page lists them in the multi-line field at the bottom,
  // which DoExchange fills.
  AddChildrenGrid(*children, false);
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  options->Add(new wxCheckBox(this, kMakeLabel, PageText(t, "chkMakeLabel", "&Make label / Exclude from report")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  options->Add(new wxCheckBox(this, kOrderUnknown, PageText(t, "chkOrderUnknown", "Children order &unknown")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  options->AddStretchSpacer(1);
  options->Add(new wxButton(this, kChangeChildrenOrder, PageText(t, "btnChangeChildrenOrder", "Change &Children Order...")),
               0);
  children->Add(options, 0, wxEXPAND | wxTOP, 6);
  top->Add(children, 1, wxEXPAND | wxALL, 6);

  auto* others = new wxBoxSizer(wxVERTICAL);
  others->Add(FamLabel(this, PageText(t, "txtChildrenOtherParents", "Children's other parents:")), 0, wxBOTTOM, 3);
  others->Add(FamMultiLine(this, kChildrenOtherParents, 48, true), 0, wxEXPAND);
  top->Add(others, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
  BindCommonButtons();
}

// Fills the four read-only fields of one parent. The family number, other mates and other children
// have a meaning only when the parent belongs to at least two families; otherwise they are blank.
void CFamilySummaryPage::ShowParent(bool wife) {
  const int32_t name = wife ? kMother : kFather;
  const int32_t number = wife ? kMotherFamilyNumber : kFatherFamilyNumber;
  const int32_t mates = wife ? kMotherOtherMates : kFatherOtherMates;
  const int32_t children = wife ? kMotherOtherChildren : kFatherOtherChildren;
  ShowPropertyInDlgItem(name, wife ? PF::kWife : PF::kHusband);
  auto* family = dynamic_cast<CFamily*>(&GetObject());
  CNodeObject* parent = family ? family->GetPartner(wife) : nullptr;
  PtrArray families;
  if (parent) parent->GetPropertyList(PI::kFamilies, families);
  if (!parent || families.GetCount() < 2) {
    // The fields are emptied rather than left alone, since a reload may find them filled from an
    // earlier state.
    for (int32_t id : {number, mates, children}) SetItemText(*this, id, "");
    return;
  }
  const int32_t at = families.Find(family);
  // Find counts from 0 and the page from 1, so the second of three families shows "2". When this
  // family is not in the parent's list the field stays blank.
  SetItemText(*this, number, at >= 0 ? std::to_string(at + 1) : "");
  // This family's other parent is no "other" mate.
  PtrArray here;
  GetObject().GetPropertyList(PF::kParents, here);
  PtrArray all;
  parent->GetPropertyList(PI::kMates, all);
  PtrArray otherMates;
  for (void* mate : all)
    if (!ContainsPerson(here, mate)) otherMates.Add(mate);
  SetItemText(*this, mates, NamesOf(otherMates));
  PtrArray otherChildren;
  PtrArray ours;
  GetObject().GetPropertyList(PF::kChildren, ours);
  // Collects the children of the parent's other families, each person once and without those of
  // this family. With A and B in the first family, C in this one, and B and D in a third, the
  // field reads "A, B, D".
  for (int32_t n = 0; n < families.GetCount(); ++n) {
    CZarqObject* other = FamObjectAt(families, n);
    if (!other || other == family) continue;
    PtrArray theirs;
    other->GetPropertyList(PF::kChildren, theirs);
    for (void* child : theirs)
      if (!ContainsPerson(ours, child) && !ContainsPerson(otherChildren, child)) otherChildren.Add(child);
  }
  SetItemText(*this, children, NamesOf(otherChildren));
}

// Saving ends after the relation and the order flag, because the remaining fields are read-only
// and derived from the document.
void CFamilySummaryPage::DoExchange(ExchangeContext& context) {
  m_relation.Exchange(context, GetObject(), GetItem(kRelation));
  ExchangeCheckBox(kOrderUnknown, PF::kChildrenOrderUnknown);
  if (context.IsSaving()) return;
  ShowParent(false);
  ShowParent(true);
  // Has to run before the loop below, which goes through ShownChildren(). For a label that list is
  // empty, and so the field for other parents becomes empty too.
  FillChildren();
  PtrArray parents;
  GetObject().GetPropertyList(PF::kParents, parents);
  std::string lines;
  for (int32_t n = 0; n < ShownChildren().GetCount(); ++n) {
    CZarqObject* child = FamObjectAt(ShownChildren(), n);
    if (!child) continue;
    const std::string others = OtherParentsOf(*child, parents);
    // Children without another parent get no line. The others give lines such as "A: B, C", where
    // B and C are parents of A outside this family.
    if (others.empty()) continue;
    if (!lines.empty()) lines += "\n";
    lines += child->GetDisplayName() + ": " + others;
  }
  SetItemText(*this, kChildrenOtherParents, lines);
}

// ---------------------------------------------------------------------------
// The individual's Family page

CIndividualFamilyPage::CIndividualFamilyPage(void* view, CZarqObject& individual)
    : CChildrenSummaryPage(view, individual, kIndividualFamilyTemplate) {}

void CIndividualFamilyPage::CreateControls() {
  const uint32_t t = kIndividualFamilyTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = objectpages::CaptionGrid(4, 5);
  const struct {
    int32_t id;
    const char* key;
    const char* english;
  } rows[] = {{kFathers, "txtFather", "Father:"},          {kMothers, "txtMother", "Mother:"},
              {kSiblings, "txtSiblings", "Siblings:"},     {kHalfSiblings, "txtHalfSiblings", "Half siblings:"},
              {kStepSiblings, "txtStepSiblings", "Step siblings:"}, {kOtherSiblings, "txtOtherSiblings", "Other siblings:"}};
  // These relatives are worked out from the document, so the fields are read-only. Of the text
  // fields on this page, the ID is the one the user can type in.
  for (const auto& row : rows) {
    fields->Add(FamLabel(this, PageText(t, row.key, row.english)), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(FamField(this, row.id, true), 1, wxEXPAND);
  }
  fields->Add(FamLabel(this, PageText(t, "txtFamilyRank", "Family rank:")), 0, wxALIGN_CENTER_VERTICAL);
  auto* rank = new wxBoxSizer(wxHORIZONTAL);
  auto* rankField = FamField(this, kFamilyRank, true);
  rankField->SetMinSize(wxSize(50, -1));
  rank->Add(rankField, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  rank->Add(new wxButton(this, kChangeFamilyRank, PageText(t, "btnChangeFamilyRank", "Change &Rank...")), 0);
  fields->Add(rank, 0);
  fields->Add(FamLabel(this, PageText(t, "txtId", "ID:")), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(FamField(this, kId), 1, wxEXPAND);
  top->Add(fields, 0, wxEXPAND | wxALL, 6);

  auto* mates = new wxBoxSizer(wxHORIZONTAL);
  mates->Add(FamLabel(this, PageText(t, "txtMates", "Mates:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  mates->Add(FamField(this, kMates, true), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  mates->Add(new wxButton(this, kChangeMateOrder, PageText(t, "btnChangeMateOrder", "Change &Mate Order...")), 0);
  top->Add(mates, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* children = new wxBoxSizer(wxVERTICAL);
  // Here the grid gets the third column, because the children of an individual may come from
  // different mates.
  AddChildrenGrid(*children, true);
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  options->Add(new wxCheckBox(this, kMakeLabel, PageText(t, "chkMakeLabel", "&Make label / Exclude from report")), 0,
               wxALIGN_CENTER_VERTICAL);
  options->AddStretchSpacer(1);
  options->Add(new wxButton(this, kChangeChildrenOrder, PageText(t, "btnChangeChildrenOrder", "Change &Children Order...")),
               0);
  children->Add(options, 0, wxEXPAND | wxTOP, 6);
  top->Add(children, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
  BindCommonButtons();
  // The family rank is changed by reordering the children of the family held in PI::kFamily, so
  // the dialog opens on that family and not on the individual. If there is none the cast gives
  // null, no dialog appears, and the page is just reloaded.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (IsReadOnly() || !SaveData()) return;
    PropertyValue value;
    GetObject().GetProperty(PI::kFamily, value, 0);
    auto* family = dynamic_cast<CZarqObject*>(value.GetObject());
    if (family && ShowChildrenOrderDialog(this, *family)) RedrawObject();
    LoadData();
  }, kChangeFamilyRank);
  // The mates' order is the individual's own, so this dialog gets the page's object itself. As
  // with the rank, the page is saved first because LoadData refills its fields.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (IsReadOnly() || !SaveData()) return;
    if (ShowSpouseOrderDialog(this, GetObject())) RedrawObject();
    LoadData();
  }, kChangeMateOrder);
}

// Only the ID, trimmed, travels in both directions. Everything after the early return is filled
// from the document on loading.
void CIndividualFamilyPage::DoExchange(ExchangeContext& context) {
  ExchangeControl(kId, PI::kID, kBindTrim);
  if (context.IsSaving()) return;
  CZarqObject& individual = GetObject();
  SetItemText(*this, kFathers, ListNamesOf(individual, PI::kFathers));
  SetItemText(*this, kMothers, ListNamesOf(individual, PI::kMothers));
  SetItemText(*this, kSiblings, ListNamesOf(individual, PI::kSiblings));
  SetItemText(*this, kHalfSiblings, ListNamesOf(individual, PI::kSiblingsHalf));
  SetItemText(*this, kStepSiblings, ListNamesOf(individual, PI::kSiblingsStep));
  SetItemText(*this, kOtherSiblings, ListNamesOf(individual, PI::kSiblingsOther));
  SetItemText(*this, kMates, ListNamesOf(individual, PI::kMates));
  std::string rank = individual.GetPropertyText(PI::kFamilyRank).ToUtf8();
  // A rank of "0" stands for no rank and is shown as blank; the emptied text also disables the
  // button for changing the rank.
  if (rank == "0") rank.clear();
  SetItemText(*this, kFamilyRank, rank);
  if (wxWindow* button = GetItem(kChangeFamilyRank)) button->Enable(!rank.empty() && !IsReadOnly());
  PtrArray families;
  individual.GetPropertyList(PI::kFamilies, families);
  // With fewer than two families there is nothing to put in order, so the button is disabled.
  if (wxWindow* button = GetItem(kChangeMateOrder)) button->Enable(families.GetCount() > 1 && !IsReadOnly());
  FillChildren();
}

// ---------------------------------------------------------------------------

int AddFamilyPages(void* sheet, CZarqObject& family, bool) {
  // The sheet arrives as an untyped pointer and is cast without a check, so callers must pass a
  // CPropertySheetBase*.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  s.SetTitleForObject(family);
  s.AddPageTranslated(new CFamilyGeneralPage(nullptr, family));
  s.AddPageTranslated(new CUnionsPage(nullptr, family));
  s.AddPageTranslated(new CFamilySummaryPage(nullptr, family));
  // Pictures, Sources and the custom tags, as every object with records.
  s.AddRecordPages(nullptr, family);
  // Counted as a difference, so pages the sheet already had are left out and those added by
  // AddRecordPages are included, however many they are.
  return s.GetPageCount() - before;
}

// Adds a single page to a sheet that the caller has already set up. Unlike the family pages above,
// which get a null view, this one receives the caller's view.
void AddIndividualFamilyPage(void* view, CPropertySheetBase& sheet, CZarqObject& individual) {
  sheet.AddPageTranslated(new CIndividualFamilyPage(view, individual));
}
