/*
 * Builds four property pages for links between drawn objects and adds them to a property sheet.
 * Each page makes its controls in CreateControls, then DoExchange moves values between controls
 * and link through tables that pair a control id with a property id. What the tables leave out,
 * such as end names and automatic colours, is refreshed separately on loading and after the user's
 * changes. The Swap and type handlers write to the link directly and note the change first. One
 * SocialLinkLook shared by the program is compared when the social page opens and may be replaced
 * when it is applied.
 */
#include "controls/LinkPages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>


#include <memory>
#include <string>

#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/EditW.h"
#include "controls/ObjectPageLayout.h"
#include "controls/PickControl.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/BoxObject.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Relationships.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/families/Twins.h"
#include "platform/CairoCanvas.h"

using namespace objectpages;

namespace {

// A wxChoice reports a selection with wxEVT_CHOICE, so pages that react to a list made here must
// bind that event, not wxEVT_COMBOBOX. The height of -1 leaves the platform's own.
wxChoice* LinkPageChoice(wxWindow* parent, int id) {
  auto* choice = new wxChoice(parent, id);
  choice->SetMinSize(wxSize(130, -1));
  return choice;
}

}  // namespace

// A box whose first line is blank falls through to its display name: "School\r\nNorth" gives
// "School", while "\nNorth" has an empty first line and gives the display name. A null end fails
// both casts and gives an empty string.
std::u16string LinkEndName(CDrawObject* end) {
  // A box (a social entity) is known by the first line of its text.
  if (auto* box = dynamic_cast<CBoxObject*>(end)) {
    std::u16string text = box->GetPropertyText(Props::TextBox::kText).ToWide();
    // Either character ends the line, so text with Windows or Unix line ends is cut at the same
    // place and no stray carriage return is shown.
    const size_t line = text.find_first_of(u"\r\n");
    if (line != std::u16string::npos) text.resize(line);
    if (text.find_first_not_of(u" \t") != std::u16string::npos) return text;
  }
  auto* object = dynamic_cast<CZarqObject*>(end);
  return object ? Utf8ToU16(object->GetDisplayName()) : std::u16string();
}

namespace {

// A null link leaves both boxes as they were. Callers pass the result of a dynamic_cast straight
// in and rely on this.
void ShowLinkEnds(CObjectPropertyPage& page, CLinkObject* link, int firstId, int secondId) {
  if (!link) return;
  if (wxWindow* box = page.GetItem(firstId)) SetWxWindowText(*box, LinkEndName(link->GetFirst()));
  if (wxWindow* box = page.GetItem(secondId)) SetWxWindowText(*box, LinkEndName(link->GetSecond()));
}

// The two ends' boxes above a Swap button.
void AddLinkEndRows(wxWindow* page, wxSizer& into, uint32_t templateId, int firstId, int secondId, int swapId,
                    const char* swapEnglish) {
  auto* ends = CaptionGrid(2);
  AddRow(*ends, page, PageText(templateId, "txtFrom", "From"), ShownField(page, firstId));
  AddRow(*ends, page, PageText(templateId, "txtTo", "To"), ShownField(page, secondId));
  // Fills the caption cell of the third row, so that the button lands in the second column, under
  // the two fields.
  ends->AddSpacer(0);
  ends->Add(new wxButton(page, swapId, PageText(templateId, "btnSwap", swapEnglish)), 0, wxALIGN_LEFT);
  into.Add(ends, 0, wxEXPAND | wxALL, 6);
}

// The text field's id, 2331, is the kComment of all four page classes. The binding tables find the
// field by that id, so a page with another kComment would not have its comment bound.
wxSizer* LinkNotes(wxWindow* page, int32_t typeCode, int32_t commentId) {
  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(page, Caption(typeCode, commentId, "Comment")), 0, wxALIGN_TOP);
  notes->Add(NotesField(page, 2331), 1, wxEXPAND);
  // Lets the row of the text field take the height the sizer is given; without it the field would
  // keep its smallest height when the page grows.
  notes->AddGrowableRow(0, 1);
  return notes;
}

// Made on first use: a relationship is not made while the program's
// statics are still being set up.
SocialLinkLook& SocialDefaultsStore() {
  // Filled once, from a temporary relationship, so the first look is whatever a newly made
  // relationship has. The reference returned is to the shared object itself, which is how the
  // setter replaces it.
  static SocialLinkLook look = SocialLinkLook::Of(CSocialRelationship());
  return look;
}

}  // namespace

// ---------------------------------------------------------------------------
// The look of new social relationships

SocialLinkLook SocialLinkLook::Of(const CSocialRelationship& link) {
  // Each field copied here also takes part in the defaulted comparison. A field added to the
  // struct but not copied here would keep its initial value in every look taken from a link.
  SocialLinkLook look;
  look.pattern = link.GetPattern();
  look.arrowBegin = link.GetArrowBegin();
  look.arrowEnd = link.GetArrowEnd();
  look.lineColor = link.GetLineColor();
  look.sizeCode = link.GetSizeCode();
  return look;
}

// Returns a copy, so a look already fetched does not change when the defaults are set later.
SocialLinkLook GetSocialRelationshipDefaults() { return SocialDefaultsStore(); }

void SetSocialRelationshipDefaults(const SocialLinkLook& look) { SocialDefaultsStore() = look; }

// ---------------------------------------------------------------------------
// Social relationship

CSocialRelationshipPage::CSocialRelationshipPage(void* view, CZarqObject& link)
    : CObjectPropertyPage(view, link, kSocialRelationshipPageTemplate) {}

// The ids given to the controls are the ones kSocialRelationshipFields looks up, so a control and
// its table row must be changed together.
void CSocialRelationshipPage::CreateControls() {
  using namespace Props::SocialRelationship;
  const uint32_t t = kSocialRelationshipPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddLinkEndRows(this, *top, t, kEntity1, kEntity2, kSwap, "&Swap Entities");
  auto* look = CaptionGrid(4);
  AddRow(*look, this, Caption(kTypeSocialRelationship, kConnection, "Connection"), LinkPageChoice(this, kConnection));
  AddRow(*look, this, PageText(t, "txtLineColor", "Line color"), new wxColourPickerCtrl(this, kLineColor), 0);
  AddRow(*look, this, PageText(t, "txtPattern", "Line pattern"), LineStyleList(this, kPattern));
  AddRow(*look, this, PageText(t, "txtThickness", "Line thickness"), LinkPageChoice(this, kSize));
  AddRow(*look, this, PageText(t, "txtArrowBegin", "Arrow at start"), ArrowStyleList(this, kArrowBegin));
  AddRow(*look, this, PageText(t, "txtArrowEnd", "Arrow at end"), ArrowStyleList(this, kArrowEnd));
  top->Add(look, 0, wxEXPAND | wxALL, 6);
  // Has no row in the binding table, since it is no property of the link: OnInitDialog sets it and
  // OnApply reads it.
  top->Add(new wxCheckBox(this, kSetAsDefault, PageText(t, "chkSetAsDefault", "Set as &default value")), 0,
           wxLEFT | wxRIGHT | wxBOTTOM, 6);
  top->Add(LinkNotes(this, kTypeSocialRelationship, Props::SocialRelationship::kComment), 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSwap(); }, kSwap);
}

bool CSocialRelationshipPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* link = dynamic_cast<CSocialRelationship*>(&GetObject());
  // The tick shows whether this link already looks like the defaults. All five fields must match;
  // a link that differs only in its line thickness starts unticked.
  if (auto* check = dynamic_cast<wxCheckBox*>(GetItem(kSetAsDefault)); check && link)
    check->SetValue(SocialLinkLook::Of(*link) == GetSocialRelationshipDefaults());
  return true;
}

void CSocialRelationshipPage::ShowEntities() {
  ShowLinkEnds(*this, dynamic_cast<CLinkObject*>(&GetObject()), kEntity1, kEntity2);
}

// Reverses the link at once instead of waiting for Apply. A read-only page and one that is in the
// middle of an exchange ignore the click.
void CSocialRelationshipPage::OnSwap() {
  auto* link = dynamic_cast<CLinkObject*>(&GetObject());
  if (!link || IsReadOnly() || IsExchanging()) return;
  // Noted before the link is altered, because the undo step needs the state from before the
  // reversal.
  NoteObjectChange(link);
  link->ReverseLink();
  RedrawObject();
  // The end boxes are not bound to properties, so they keep the old order until they are filled
  // again.
  ShowEntities();
}

namespace {
using SRP = CSocialRelationshipPage;
namespace PSR = Props::SocialRelationship;
// Each row gives the control, the property and the way they are exchanged; the line colour's row
// also carries explicit black as its default. The end boxes are missing because ShowEntities fills
// them.
const FieldBind kSocialRelationshipFields[] = {
    {SRP::kConnection, PSR::kConnection, FieldBinding::kChangedCombo},
    {SRP::kLineColor, PSR::kDisplayColorLine, FieldBinding::kValueControl, static_cast<int32_t>(kColorExplicitBlack)},
    {SRP::kPattern, PSR::kDisplayPattern, FieldBinding::kStyleCombo},
    {SRP::kArrowBegin, PSR::kDisplayArrowBegin, FieldBinding::kStyleCombo},
    {SRP::kArrowEnd, PSR::kDisplayArrowEnd, FieldBinding::kStyleCombo},
    {SRP::kSize, PSR::kPositionSize, FieldBinding::kChangedCombo, kBindOpenEnum},
    {SRP::kComment, PSR::kComment, FieldBinding::kControl},
};
}  // namespace

// The same table serves loading and saving. The end names are only shown, never stored, so they
// are filled on loading alone.
void CSocialRelationshipPage::DoExchange(ExchangeContext& context) {
  BindFields(kSocialRelationshipFields);
  if (!context.IsSaving()) ShowEntities();
}

// The base class applies first, and a refusal there leaves the defaults alone. The look is then
// read from the link, not from the controls, so it is the one the link really has after applying.
// Clearing the tick does not reset the defaults.
bool CSocialRelationshipPage::OnApply() {
  if (!CObjectPropertyPage::OnApply()) return false;
  auto* link = dynamic_cast<CSocialRelationship*>(&GetObject());
  auto* check = dynamic_cast<wxCheckBox*>(GetItem(kSetAsDefault));
  if (link && check && check->GetValue() && !IsReadOnly()) SetSocialRelationshipDefaults(SocialLinkLook::Of(*link));
  return true;
}

// ---------------------------------------------------------------------------
// Emotional relationship

CEmotionalTypeCombo::CEmotionalTypeCombo(wxWindow* parent, wxWindowID id)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(170, -1), 0, nullptr,
                           wxCB_READONLY) {}

// The look is a number kept in the item's client data pointer itself; it is not an address and
// must not be followed. An index outside the list, or a list without such data, gives 0, which
// OnDrawItem takes as nothing to draw.
int32_t CEmotionalTypeCombo::LookOf(int item) const {
  if (item < 0 || static_cast<unsigned>(item) >= GetCount() || !HasClientUntypedData()) return 0;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetClientData(static_cast<unsigned>(item))));
}

void CEmotionalTypeCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  // The line runs from 5 to width - 5, so a width of 10 or less leaves it no length. wxNOT_FOUND
  // arrives when the closed control has no selection to paint.
  if (item == wxNOT_FOUND || rect.width <= 10 || rect.height <= 0) return;
  const int32_t look = LookOf(item);
  // The sample is drawn into a bitmap of the item's size through the
  // model's drawing device, then shown on the list's device.
  wxBitmap sample(rect.GetSize(), 24);
  {
    // Lives in its own block: the bitmap has to be released from the memory DC before it can be
    // drawn on another one, and the drawing must be finished by then.
    wxMemoryDC memory(sample);
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    // The bitmap covers the whole item, including any highlight already painted there, so the
    // selected colour has to be laid down again here.
    memory.SetBackground(wxBrush(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_LISTBOX)));
    memory.Clear();
    wxGraphicsContext* context = memory.GetGraphicsContext();
    // The native context is treated as a cairo_t, which holds only where wxGraphicsContext is
    // backed by Cairo. With no context the item shows just its background.
    auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    std::unique_ptr<CairoCanvas> canvas = cr ? CairoCanvas::Wrap(cr) : nullptr;
    if (canvas && look > 0) {
      CCairoDevice device(std::move(canvas));
      // For an item 100 wide and 20 high the sample runs from x 5 to 95 at y 10. The coordinates
      // are the bitmap's own, so rect.x and rect.y do not enter until the bitmap is placed.
      DrawEmotionalLinkSample(device, look, 5, rect.width - 5, rect.height / 2);
    }
  }
  dc.DrawBitmap(sample, rect.x, rect.y);
}

// With 20 pixels per item the sample's line lies at half height, 10.
wxCoord CEmotionalTypeCombo::OnMeasureItem(size_t) const { return 20; }

wxCoord CEmotionalTypeCombo::OnMeasureItemWidth(size_t) const { return 150; }

CEmotionalRelationshipPage::CEmotionalRelationshipPage(void* view, CZarqObject& link)
    : CObjectPropertyPage(view, link, kEmotionalRelationshipPageTemplate) {}

// Types from 1 to kEmotionalLinkCount are turned into a command id by adding the base, so type 3
// asks for the tip of base + 3. Other numbers, 0 included, would miss that range and go to the
// plain text lookup.
std::string CEmotionalRelationshipPage::DescriptionOf(int32_t type) {
  if (type <= 0 || type > kEmotionalLinkCount) return GetEmotionalLinkText(type);
  return ShowEmotionalLinkTip(kEmotionalLinkCommandBase + type);
}

void CEmotionalRelationshipPage::CreateControls() {
  const uint32_t t = kEmotionalRelationshipPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddLinkEndRows(this, *top, t, kEntity1, kEntity2, kSwap, "&Swap Individuals");
  auto* kind = CaptionGrid(2);
  AddRow(*kind, this, Caption(kTypeEmotionalRelationship, Props::EmotionalRelationship::kEmotionalLink, "Relationship"),
         new CEmotionalTypeCombo(this, kType), 0);
  kind->AddSpacer(0);
  // wxST_NO_AUTORESIZE keeps the box at its laid-out size when descriptions of different lengths
  // are set.
  auto* description = new wxStaticText(this, kDescription, wxEmptyString, wxDefaultPosition, wxSize(260, 40),
                                       wxST_NO_AUTORESIZE);
  kind->Add(description, 1, wxEXPAND);
  top->Add(kind, 0, wxEXPAND | wxALL, 6);
  top->Add(LinkNotes(this, kTypeEmotionalRelationship, Props::EmotionalRelationship::kComment), 1, wxEXPAND | wxALL,
           6);
  SetSizer(top);
  // The type list is a wxOwnerDrawnComboBox, which reports a selection with wxEVT_COMBOBOX; the
  // plain lists on the other pages use wxEVT_CHOICE.
  Bind(
      wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnTypeChosen(); }, kType);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSwap(); }, kSwap);
}

void CEmotionalRelationshipPage::ShowEntitiesAndDescription() {
  auto* link = dynamic_cast<CEmotionalRelationship*>(&GetObject());
  ShowLinkEnds(*this, link, kEntity1, kEntity2);
  if (wxWindow* box = GetItem(kDescription); box && link) {
    // The full label is set anew before wrapping, because Wrap puts line breaks into the label and
    // would otherwise work on text that is already broken.
    box->SetLabel(wxString::FromUTF8(DescriptionOf(link->GetLinkType())));
    // Before the page is laid out the box may have next to no width. At 20 pixels or less, the 260
    // it was created with is used instead.
    if (auto* text = dynamic_cast<wxStaticText*>(box)) text->Wrap(box->GetSize().x > 20 ? box->GetSize().x : 260);
  }
}

// Stores the chosen type straight away. IsExchanging keeps a selection made while the page fills
// its own controls from counting as the user's, and a value of 0 or less means there is no usable
// choice.
void CEmotionalRelationshipPage::OnTypeChosen() {
  auto* link = dynamic_cast<CEmotionalRelationship*>(&GetObject());
  const intptr_t look = ChosenEnumValue(GetItem(kType));
  if (!link || look <= 0 || IsExchanging() || IsReadOnly()) return;
  // Choosing the current type again notes no change, so it adds nothing to the undo step, but the
  // description is still refreshed.
  if (look != link->GetLinkType()) {
    NoteObjectChange(link);
    link->SetPropertyEnumIndex(Props::EmotionalRelationship::kEmotionalLink, static_cast<int32_t>(look));
    RedrawObject();
  }
  ShowEntitiesAndDescription();
}

// Takes the same steps as the social page's Swap; the order of noting, reversing and redrawing
// matters here too.
void CEmotionalRelationshipPage::OnSwap() {
  auto* link = dynamic_cast<CLinkObject*>(&GetObject());
  if (!link || IsReadOnly() || IsExchanging()) return;
  NoteObjectChange(link);
  link->ReverseLink();
  RedrawObject();
  ShowEntitiesAndDescription();
}

namespace {
const FieldBind kEmotionalRelationshipFields[] = {
    {CEmotionalRelationshipPage::kType, Props::EmotionalRelationship::kEmotionalLink, FieldBinding::kChangedCombo},
    {CEmotionalRelationshipPage::kComment, Props::EmotionalRelationship::kComment, FieldBinding::kControl},
};
}  // namespace

// The names and the description come from the link, not from the controls, so they are shown only
// when loading.
void CEmotionalRelationshipPage::DoExchange(ExchangeContext& context) {
  BindFields(kEmotionalRelationshipFields);
  if (!context.IsSaving()) ShowEntitiesAndDescription();
}

// ---------------------------------------------------------------------------
// Pedigree link

CPedigreeLinkPage::CPedigreeLinkPage(void* view, CZarqObject& link)
    : CObjectPropertyPage(view, link, kPedigreeLinkPageTemplate) {}

void CPedigreeLinkPage::CreateControls() {
  using namespace Props::PedigreeLink;
  const uint32_t t = kPedigreeLinkPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* ends = CaptionGrid(2);
  AddRow(*ends, this, PageText(t, "txtIndividual", "Individual"), ShownField(this, kIndividual));
  AddRow(*ends, this, PageText(t, "txtFamily", "Family"), ShownField(this, kFamily));
  AddRow(*ends, this, Caption(kTypePedigreeLink, Props::PedigreeLink::kPedigreeLink, "Link type"),
         LinkPageChoice(this, kType));
  top->Add(ends, 0, wxEXPAND | wxALL, 6);

  auto* look = new wxBoxSizer(wxHORIZONTAL);
  look->Add(CaptionLabel(this, PageText(t, "txtColor", "Color")), 0, wxALIGN_CENTER_VERTICAL);
  look->Add(new wxColourPickerCtrl(this, kColor), 0, wxLEFT | wxRIGHT, 6);
  look->Add(new wxCheckBox(this, kSolidLine, PageText(t, "chkSolidLine", "&Solid line")), 0,
            wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  top->Add(look, 0, wxLEFT | wxRIGHT, 6);

  // Six columns hold three pairs of caption and field, which puts birth, adoption and age on one
  // row.
  auto* dates = CaptionGrid(6);
  const struct {
    int id;
    const char* key;
    const char* english;
    DateFieldKind kind;
  } dateFields[] = {{kBirthDate, "txtBirthDate", "Birth", DateFieldKind::kDate},
                    {kAdoptionDate, "txtAdoptionDate", "Adoption", DateFieldKind::kDate},
                    {kAdoptionAge, "txtAdoptionAge", "Age", DateFieldKind::kSpan}};
  for (const auto& d : dateFields) {
    auto* field = new CDateField(this, d.id, d.kind);
    field->SetMinSize(wxSize(d.kind == DateFieldKind::kSpan ? 80 : 110, -1));
    // The birth is the individual's and the age follows from it and the
    // adoption date: both are shown, only the adoption date is the link's.
    if (d.id != kAdoptionDate) field->SetEditable(false);
    AddRow(*dates, this, PageText(t, d.key, d.english), field);
  }
  top->Add(dates, 0, wxEXPAND | wxALL, 6);

  auto* adoption = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpAdoption", "Adoption"));
  auto* adoptionGrid = CaptionGrid(2);
  // The temporary edit field exists only to be measured and is destroyed at the end of this
  // statement, so it never joins the sizer. Its height is given to the pick controls to line them
  // up with the agency field; if none is reported, -1 leaves the height open.
  const int pickHeight = CEditW(this, wxID_ANY).GetBestSize().GetHeight();
  for (const auto& [id, key, english] :
       {std::tuple{kAdoptionPlace, "txtPlace", "Place"}, std::tuple{kAdoptionSource, "txtSource", "Source"}}) {
    auto* pick = CreatePickControl(this, id, 0);
    pick->SetMinSize(wxSize(180, pickHeight > 0 ? pickHeight : -1));
    AddRow(*adoptionGrid, this, PageText(t, key, english), pick);
  }
  auto* agency = new CEditW(this, kAdoptionAgency);
  AddRow(*adoptionGrid, this, PageText(t, "txtAgency", "Agency"), agency);
  adoption->Add(adoptionGrid, 0, wxEXPAND | wxALL, 4);
  top->Add(adoption, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  top->Add(LinkNotes(this, kTypePedigreeLink, Props::PedigreeLink::kComment), 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnTypeChosen(); }, kType);
}

// Brings everything that depends on the link's type up to date. It reads the link, so it has to
// run after the type has been stored and the references rebuilt.
void CPedigreeLinkPage::ShowLinkState() {
  auto* link = dynamic_cast<CPedigreeLink*>(&GetObject());
  if (!link) return;
  if (wxWindow* box = GetItem(kIndividual)) SetWxWindowText(*box, LinkEndName(link->GetIndividual()));
  if (wxWindow* box = GetItem(kFamily)) {
    CFamily* family = link->GetFamily();
    // A parent sees the family by its children, a child by its name.
    const int32_t shown = link->IsParentLink() ? Props::Family::kChildren : kPropName;
    SetWxWindowText(*box, family ? family->GetPropertyText(shown).ToWide() : std::u16string());
  }
  // Relies on the order of the type codes: each type numbered above biological counts as adoptive.
  // A new type's number therefore decides whether the adoption controls are enabled.
  const bool adopted = link->GetLinkType() > kLinkTypeBiological;
  // Enabling the age does not make it editable, since CreateControls turned its editing off for
  // good.
  for (int id : {kAdoptionDate, kAdoptionAge, kAdoptionPlace, kAdoptionAgency, kAdoptionSource})
    if (wxWindow* control = GetItem(id)) control->Enable(adopted && !IsReadOnly());
  // The automatic colour is the type's while the link has none of its own.
  if (link->GetColor() == 0) ShowAutomaticColour(GetItem(kColor), GetPedigreeDefaultColor(link->GetLinkType()));
}

// Stores the new type at once, then rebuilds the references, redraws and refreshes the page, in
// that order. Refreshing earlier could name the family by the old kind of link, as ShowLinkState
// asks the link whether it is a parent link.
void CPedigreeLinkPage::OnTypeChosen() {
  auto* link = dynamic_cast<CPedigreeLink*>(&GetObject());
  const intptr_t type = ChosenEnumValue(GetItem(kType));
  if (!link || type <= 0 || IsExchanging() || IsReadOnly()) return;
  if (type != link->GetLinkType()) {
    NoteObjectChange(link);
    // The link takes its type as a number (an enumerated value is refused).
    PropertyValue value;
    value.SetInteger(static_cast<int32_t>(type));
    link->SetProperty(Props::PedigreeLink::kPedigreeLink, value, kPropFlagTyped);
    // Parent and child links are told apart by the references: they are
    // built again for the new type.
    if (CGlobal* document = link->GetOwnerDocument()) {
      document->MarkReferencesStale();
      document->UpdateReferences();
    }
    RedrawObject();
  }
  ShowLinkState();
}

namespace {
using PLP = CPedigreeLinkPage;
namespace PPL = Props::PedigreeLink;
// The colour's automatic value follows the link's type: it is bound
// between the type and the rest.
const FieldBind kPedigreeLinkType[] = {{PLP::kType, PPL::kPedigreeLink, FieldBinding::kChangedCombo}};
const FieldBind kPedigreeLinkLine[] = {{PLP::kSolidLine, PPL::kDisplaySolidLine, FieldBinding::kCheckBox}};
const FieldBind kPedigreeLinkAdoption[] = {
    {PLP::kAdoptionPlace, PPL::kAdoptionPlace, FieldBinding::kListIndexEx},
    {PLP::kAdoptionSource, PPL::kAdoptionSource, FieldBinding::kListIndexEx},
    {PLP::kAdoptionAgency, PPL::kAdoptionAgency, FieldBinding::kControl},
    {PLP::kComment, PPL::kComment, FieldBinding::kControl},
};
}  // namespace

// The order of the calls is part of the logic: type, then colour, then the rest.
void CPedigreeLinkPage::DoExchange(ExchangeContext& context) {
  using namespace Props::PedigreeLink;
  auto* link = dynamic_cast<CPedigreeLink*>(&GetObject());
  BindFields(kPedigreeLinkType);
  // The default is looked up after the type has been bound, so it belongs to the type the link has
  // by then. Bound the other way round, a save with a changed type would be measured against the
  // old type's colour. Without a link the default is 0.
  ExchangeColor(kColor, kDisplayColor, link ? GetPedigreeDefaultColor(link->GetLinkType()) : 0);
  BindFields(kPedigreeLinkLine);
  BindDateFields(context, GetObject(), *this, kBirthDate, Props::PedigreeLink::kBirthDate, kAdoptionDate, Props::PedigreeLink::kAdoptionDate,
                 kAdoptionAge, Props::PedigreeLink::kAdoptionAge);
  BindFields(kPedigreeLinkAdoption);
  // Comes last, so that enabling the adoption controls and showing the automatic colour act on
  // fields that are already filled.
  if (!context.IsSaving()) ShowLinkState();
}

// ---------------------------------------------------------------------------
// Twin

CTwinPage::CTwinPage(void* view, CZarqObject& twin) : CObjectPropertyPage(view, twin, kTwinPageTemplate) {}

void CTwinPage::CreateControls() {
  const uint32_t t = kTwinPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtSiblings", "Twins:")), 0, wxLEFT | wxRIGHT | wxTOP, 6);
  // The page window is the grid's parent and destroys it; m_grid is only a way to reach it, null
  // until this runs.
  m_grid = new CGridWindow(this, kSiblings, 0, nullptr, wxDefaultPosition, wxSize(340, 110));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
  auto* look = CaptionGrid(4);
  AddRow(*look, this, Caption(kTypeTwin, Props::Twin::kTwinLink, "Twin type"), LinkPageChoice(this, kType));
  AddRow(*look, this, PageText(t, "txtColor", "Color"), new wxColourPickerCtrl(this, kColor), 0);
  top->Add(look, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  top->Add(new wxCheckBox(this, kSolidLine, PageText(t, "chkSolidLine", "&Solid line")), 0, wxALL, 6);
  top->Add(LinkNotes(this, kTypeTwin, Props::Twin::kComment), 0, wxEXPAND | wxALL, 6);
  SetSizer(top);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnTypeChosen(); }, kType);
}

// Fills the list of siblings, which no binding table covers. Without a grid or a twin the page
// still opens, with the list left as it is.
bool CTwinPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* twin = dynamic_cast<CTwin*>(&GetObject());
  if (!m_grid || !twin) return true;
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  // The column is added only once, while the rows are cleared each time, so running this again
  // does not double either.
  if (grid.GetColumnCount() == 0) {
    const std::string name = PageText(kTwinPageTemplate, "colName", "Name").ToStdString(wxConvUTF8);
    GridAddColumn(grid, name.c_str(), 300, 0);
    GridMakeAllColumnsReadOnly(grid);
  }
  PtrArray siblings;
  twin->GetSiblings(siblings);
  for (void* item : siblings) {
    // The array holds untyped pointers, and dynamic_cast cannot start from void*. Each item is
    // first taken back to IRuntimeObject*, the type it must have been stored as; items that are
    // not document objects are skipped.
    auto* sibling = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    if (!sibling) continue;
    const std::string name = sibling->GetDisplayName();
    // One text for the single column, then a null that ends the array.
    const char* texts[] = {name.c_str(), nullptr};
    // The row keeps the sibling's address as a plain number, which neither owns the object nor
    // keeps it alive.
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(sibling));
  }
  m_grid->Refresh();
  return true;
}

void CTwinPage::OnTypeChosen() {
  auto* twin = dynamic_cast<CTwin*>(&GetObject());
  const intptr_t type = ChosenEnumValue(GetItem(kType));
  if (!twin || type <= 0 || IsExchanging() || IsReadOnly()) return;
  if (type != twin->GetTwinType()) {
    NoteObjectChange(twin);
    // The twin takes its type as an enumerated value, unlike the pedigree link, which needs an
    // integer.
    twin->SetPropertyEnumIndex(Props::Twin::kTwinLink, static_cast<int32_t>(type));
    RedrawObject();
  }
  // Runs even when the type did not change, but only for a twin without a colour of its own, whose
  // shown colour follows the type.
  if (twin->GetColor() == 0) ShowAutomaticColour(GetItem(kColor), CTwin::GetDefaultColor(twin->GetTwinType()));
}

namespace {
// As the pedigree link's: the colour's automatic value follows the type.
const FieldBind kTwinType[] = {{CTwinPage::kType, Props::Twin::kTwinLink, FieldBinding::kChangedCombo}};
const FieldBind kTwinLineAndComment[] = {
    {CTwinPage::kSolidLine, Props::Twin::kDisplaySolidLine, FieldBinding::kCheckBox},
    {CTwinPage::kComment, Props::Twin::kComment, FieldBinding::kControl},
};
}  // namespace

void CTwinPage::DoExchange(ExchangeContext& context) {
  auto* twin = dynamic_cast<CTwin*>(&GetObject());
  BindFields(kTwinType);
  // As on the pedigree page, the default is read only after the type is bound, so that it matches
  // the type just exchanged.
  ExchangeColor(kColor, Props::Twin::kDisplayColor, twin ? CTwin::GetDefaultColor(twin->GetTwinType()) : 0);
  BindFields(kTwinLineAndComment);
  if (!context.IsSaving() && twin && twin->GetColor() == 0)
    ShowAutomaticColour(GetItem(kColor), CTwin::GetDefaultColor(twin->GetTwinType()));
}

// ---------------------------------------------------------------------------
// The sheets

namespace {

// Puts the general page first and lets the sheet add the pages that follow. The count is taken as
// a difference because the sheet decides how many those are: 2 pages before and 5 after give 3.
int LinkGeneralPage(void* sheet, CZarqObject& object, CPropertyPageBase* general, bool recordPages) {
  // The pointer is cast without a check, so callers must pass a CPropertySheetBase.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  s.AddPageTranslated(general);
  if (recordPages) s.AddRecordPages(nullptr, object);
  else s.AddCustomTagPages(nullptr, object);
  return s.GetPageCount() - before;
}

}  // namespace

// Social and emotional relationships ask for the record pages; pedigree links and twins pass false
// and get the custom tag pages instead.
int AddSocialRelationshipPages(void* sheet, CZarqObject& object, bool) {
  return LinkGeneralPage(sheet, object, new CSocialRelationshipPage(nullptr, object), true);
}

int AddEmotionalRelationshipPages(void* sheet, CZarqObject& object, bool) {
  return LinkGeneralPage(sheet, object, new CEmotionalRelationshipPage(nullptr, object), true);
}

int AddPedigreeLinkPages(void* sheet, CZarqObject& object, bool) {
  return LinkGeneralPage(sheet, object, new CPedigreeLinkPage(nullptr, object), false);
}

int AddTwinPages(void* sheet, CZarqObject& object, bool) {
  return LinkGeneralPage(sheet, object, new CTwinPage(nullptr, object), false);
}
