/*
 * Builds the property pages on which place, source, education and occupation records are edited,
 * and puts them into a property sheet. Each page lays out its controls in CreateControls, and its
 * DoExchange hands BindFields a static table that pairs control ids with record properties for
 * loading and saving. Place and source records can have a parent: a choice that would close a loop
 * is refused, and an accepted one is saved and the page reloaded, so that the values it brings
 * appear. The Add...Pages functions at the end are the entry points and return how many pages they
 * added. The file chooser of the source page is shared by its instances and can be replaced.
 */
#include "controls/RecordSheets.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/EditW.h"
#include "controls/ObjectPageLayout.h"
#include "controls/PickControl.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/UrlControl.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"

namespace {

using objectpages::CaptionGrid;
using objectpages::CaptionLabel;
using objectpages::ElementCaption;
using objectpages::PageText;
using objectpages::TextFieldHeight;

// The minimum width of 150 keeps the columns of a page alike; -1 leaves the height to the control.
// As with the other helpers here, the parent window owns what is made, so callers never delete it.
CEditW* RecordSheetField(wxWindow* parent, int id, long style = 0) {
  auto* edit = new CEditW(parent, id, style);
  edit->SetMinSize(wxSize(150, -1));
  return edit;
}

// The height of 56 is both the starting size and the least size: a sizer may stretch the field but
// not squeeze it below that.
CEditW* RecordSheetNotes(wxWindow* parent, int id) {
  auto* edit = new CEditW(parent, id, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 56));
  edit->SetMinSize(wxSize(200, 56));
  return edit;
}

// A pick control as tall as a text field beside it.
CPickControl* RecordSheetPicker(wxWindow& page, int id, const wxString& kindName) {
  // Measured on the page itself, so that the picker follows the height its text fields have there.
  const int height = TextFieldHeight(page);
  // The cast is unchecked: it relies on CreatePickControl making a CPickControl for these
  // arguments.
  auto* pick = static_cast<CPickControl*>(CreatePickControl(&page, id, CBS_DROPDOWN));
  pick->SetMinSize(wxSize(150, height));
  // An empty name leaves the control as it was made; callers pass {} where the property itself
  // tells what can be picked.
  if (!kindName.empty()) pick->SetKindDisplayName(kindName.utf8_string());
  return pick;
}

// A list whose long item texts must not widen the page: it takes the
// width of its column, and shows the chosen text cut at its edge.
wxChoice* RecordSheetChoice(wxWindow* parent, int id, int width = 150) {
  auto* choice = new wxChoice(parent, id);
  // Only the height comes from the control's best size. Taking the width from it too would let the
  // longest item set the column's width.
  choice->SetMinSize(wxSize(width, choice->GetBestSize().GetHeight()));
  return choice;
}

// Fills two cells, caption then control, so in a four-column grid two calls make one row. The
// calls must come in reading order, because the sizer places cells in the order they are added.
void RecordSheetPair(wxFlexGridSizer& grid, wxWindow* parent, const wxString& caption, wxWindow* control) {
  grid.Add(CaptionLabel(parent, caption), 0, wxALIGN_CENTER_VERTICAL);
  grid.Add(control, 1, wxEXPAND);
}

// Takes the place of a missing pair, so that a four-column grid with an odd number of pairs still
// ends on a full row.
void RecordSheetEmptyPair(wxFlexGridSizer& grid) {
  grid.AddSpacer(0);
  grid.AddSpacer(0);
}

// The ids of a record's dates, its duration and its comment, each with its
// property.
struct RecordSheetDatesAndNotes {
  // An id of a control on the page, and the property whose caption stands beside it.
  struct Field {
    int id;
    int32_t property;
  };
  // Callers fill these by position in a braced list, so a change of order here would silently swap
  // the fields on the pages.
  Field start, end, duration, comment;
};

// A record's dates in a group of their own, and its comment below them
// taking the height the page has left.
void AddRecordDatesAndNotes(wxWindow& page, wxSizer& top, uint32_t templateId, int32_t typeCode,
                            const RecordSheetDatesAndNotes& fields) {
  auto* dates = new wxStaticBoxSizer(wxHORIZONTAL, &page, PageText(templateId, "grpDates", "Dates"));
  // The two dates and the duration differ only in kind, so one loop can make all three from this
  // list.
  const struct {
    RecordSheetDatesAndNotes::Field field;
    DateFieldKind kind;
  } dateFields[] = {{fields.start, DateFieldKind::kDate},
                    {fields.end, DateFieldKind::kDate},
                    {fields.duration, DateFieldKind::kSpan}};
  for (const auto& d : dateFields) {
    dates->Add(CaptionLabel(&page, ElementCaption(typeCode, d.field.property)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
               6);
    auto* field = new CDateField(&page, d.field.id, d.kind);
    // The duration keeps its smaller width, as it is added with proportion 0 below; the two dates
    // have proportion 1 and share the extra width equally.
    field->SetMinSize(wxSize(d.kind == DateFieldKind::kSpan ? 100 : 120, -1));
    dates->Add(field, d.kind == DateFieldKind::kSpan ? 0 : 1, wxALL, 4);
  }
  top.Add(dates, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(&page, ElementCaption(typeCode, fields.comment.property)), 0, wxALIGN_TOP);
  notes->Add(RecordSheetNotes(&page, fields.comment.id), 1, wxEXPAND);
  // Both this growable row and the proportion of 1 given to top.Add are needed: one gives the grid
  // the spare height, the other passes it on to the comment field.
  notes->AddGrowableRow(0, 1);
  top.Add(notes, 1, wxEXPAND | wxALL, 6);
}

// Cuts blanks, tabs and line breaks from both ends and keeps those inside. For " Rome " first is 1
// and last is 4, so substr(1, 4) gives "Rome"; a text of blanks alone gives an empty string.
std::u16string RecordSheetTrim(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Runs one binder in a saving exchange of its own, outside the page's: the
// immediate handlers store one value at once.
template <class Binder>
bool RecordSheetStoreNow(CObjectPropertyPage& page, Binder&& binder) {
  // The context is local, so the mode set here does not touch an exchange the page runs itself.
  ExchangeContext context;
  // Not silent: the value is the user's, and a refusal is said.
  context.mode = kExchangeSaving;
  context.dialog = &page;
  // A refused value arrives as an ExchangeFailure, which must not escape into the event handler
  // that called. The binds after the refused one are skipped, and nothing here takes back those
  // before it.
  try {
    binder(context);
  } catch (const ExchangeFailure&) {
    return false;
  }
  return true;
}

// The name test of place names and source titles: required and unique
// among the kind's records. A value the record only shows from its parent
// (unchanged in the field) is the parent's, and is not tested.
void ValidateRecordName(ExchangeContext& context, CZarqObject& record, wxWindow* control, int32_t typeCode,
                        int32_t propertyId, uint32_t messageId) {
  // A load, or a save without validation, passes untested, as there is no user input to judge.
  if (!control || !context.IsSaving() || !context.IsValidating()) return;
  PropertyValue value;
  // Fetched for its computed mark, which tells a value the record merely shows from one it holds
  // itself.
  record.GetProperty(propertyId, value, 0);
  // Both conditions are needed. If a record shows "Census" from its parent and the field still
  // says "Census", the test is skipped; once the user changes it to "Census 1900", the text
  // becomes the record's own and is tested.
  const bool inheritedUnchanged =
      value.IsComputed() && RecordSheetTrim(GetWxWindowText(*control)) == record.GetPropertyText(propertyId).ToWide();
  if (inheritedUnchanged) return;
  // The text as it will be stored: blanks around a name do not make it
  // another name.
  const std::u16string text = RecordSheetTrim(GetWxWindowText(*control));
  if (text.empty()) {
    // A silent save fails just the same, but without a message box.
    if (!context.IsSilent()) ShowMessage(MB_ICONWARNING, kMsgValueEmpty, 0);
    context.Fail(control);
  }
  // Without a document there are no other records to compare with, so the name passes.
  CGlobal* document = record.GetOwnerDocument();
  if (!document) return;
  TextBuffer packed;
  AppendPackedWide(packed, text.c_str());
  // The record is handed in as well: it may already hold this very text, since the place page
  // stores the name while it is typed, and a match on itself must not count as a duplicate.
  if (document->FindByPropertyText(typeCode, propertyId, GetPacked(packed), &record)) {
    if (!context.IsSilent()) ShowMessage(MB_ICONWARNING, messageId, 17, text.c_str());
    context.Fail(control);
  }
}

// Files dropped on the source page.
class SourcePageDrop final : public wxFileDropTarget {
 public:
  // The page is held by reference. The window that is given a drop target owns it, so the page is
  // there for as long as drops can arrive.
  explicit SourcePageDrop(CSourcePage& page) : m_page(page) {}
  // When several files are dropped, the first is taken and the others are ignored, since a source
  // has one location field. The result tells the toolkit whether the drop was accepted.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    return !files.empty() && m_page.TakeFile(FromWxString(files[0]));
  }

 private:
  CSourcePage& m_page;
};

// Cancelling gives an empty string, which CSourcePage::TakeFile refuses, so the location already
// in the field stays.
std::u16string ChooseSourceFileWithDialog(wxWindow* parent, const std::u16string& title) {
  wxFileDialog chooser(parent, ToWxString(title), wxEmptyString, wxEmptyString, "*", wxFD_OPEN);
  if (chooser.ShowModal() != wxID_OK) return {};
  return FromWxString(chooser.GetPath());
}

// Null stands for the standard file dialog. SetSourceFileChooser replaces it, and the Browse
// button reads it at each click.
SourceFileChooser g_sourceFileChooser = nullptr;

// Accepts null, so that the result of a page maker which has nothing for this object can be passed
// straight in.
bool AddRecordSheetPage(CPropertySheetBase& sheet, CPropertyPageBase* page) {
  if (!page) return false;
  sheet.AddPageTranslated(page);
  return true;
}

// A parent that would put the record within itself is refused with the
// kind's message; true when the parent may be stored.
bool AcceptParent(CZarqObject& record, IRuntimeObject* parent, const char* messageKey) {
  // No parent at all never makes a loop, so clearing the parent is accepted here without a
  // message.
  if (!WouldParentMakeLoop(record, parent)) return true;
  // The name is wanted for the message alone; a parent that is not a CDocObject is refused all the
  // same, with an empty name.
  auto* named = dynamic_cast<CDocObject*>(parent);
  const std::u16string name = named ? named->GetPropertyText(kPropName).ToWide() : std::u16string();
  AppMessageBox(MB_ICONWARNING, FormatKeyedMessage(messageKey, name));
  return false;
}

}  // namespace

// Climbs from the proposed parent through its ancestors and looks for the record. If A lies in B
// and B in C, then making A the parent of C visits A, B and C, meets the record and returns true.
// A record proposed as its own parent is found at the first step; null gives false.
bool WouldParentMakeLoop(const CZarqObject& record, const IRuntimeObject* parent) {
  std::unordered_set<const IRuntimeObject*> seen;
  for (const IRuntimeObject* at = parent; at; ) {
    if (at == &record) return true;
    // Without this set, data that already holds a loop among the ancestors would keep the climb
    // going for ever.
    if (!seen.insert(at).second) return false;  // a loop above, not through the record
    // An object of a kind without parents ends the climb.
    const auto* hierarchical = dynamic_cast<const CHierarchicalRecord*>(at);
    at = hierarchical ? hierarchical->GetParentRecord() : nullptr;
  }
  return false;
}

// Hands back the chooser that was set before, so that a caller can restore it later. Passing null
// brings back the standard dialog.
SourceFileChooser SetSourceFileChooser(SourceFileChooser chooser) {
  const SourceFileChooser previous = g_sourceFileChooser;
  g_sourceFileChooser = chooser;
  return previous;
}

// ---------------------------------------------------------------------------
// Place

CPlacePage::CPlacePage(void* view, CZarqObject& place) : CObjectPropertyPage(view, place, kPlacePageTemplate) {}

// Only the comment takes spare height: the groups above it are added with proportion 0. The event
// handlers are bound last, once the controls exist.
void CPlacePage::CreateControls() {
  const uint32_t t = kPlacePageTemplate;
  auto caption = [](int32_t id) { return ElementCaption(kTypePlace, id); };
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* naming = CaptionGrid(4);
  RecordSheetPair(*naming, this, caption(kPlacePropName), RecordSheetField(this, kName));
  RecordSheetPair(*naming, this, caption(kPlacePropPrefix), RecordSheetChoice(this, kPrefix));
  // Kept in a member because ParentChosen and DoExchange ask this control for the chosen object.
  m_parent = RecordSheetPicker(*this, kParent, PageText(t, "txtParentPlace", "Parent Place"));
  RecordSheetPair(*naming, this, PageText(t, "txtParentPlace", "Parent Place"), m_parent);
  RecordSheetPair(*naming, this, caption(kPlacePropCategory), RecordSheetChoice(this, kCategory));
  // Read-only, as the record makes this text from its own values; StoreNameAndPrefix refreshes it.
  RecordSheetPair(*naming, this, caption(kPlacePropNameNarrative), RecordSheetField(this, kNarrative, wxTE_READONLY));
  // Five pairs stand above; the empty one completes the third row.
  RecordSheetEmptyPair(*naming);
  top->Add(naming, 0, wxEXPAND | wxALL, 6);

  auto* address = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpAddress", "Address"));
  auto* lines = CaptionGrid(4);
  const struct {
    int id;
    int32_t property;
  } addressFields[] = {{kStreet, kPlacePropStreet}, {kCity, kPlacePropCity},   {kZip, kPlacePropZip},
                       {kCounty, kPlacePropCounty}, {kState, kPlacePropState}, {kCountry, kPlacePropCountry}};
  for (const auto& f : addressFields) RecordSheetPair(*lines, this, caption(f.property), RecordSheetField(this, f.id));
  address->Add(lines, 0, wxEXPAND | wxALL, 4);
  top->Add(address, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* more = CaptionGrid(4);
  RecordSheetPair(*more, this, caption(kPlacePropLatitude), RecordSheetField(this, kLatitude));
  RecordSheetPair(*more, this, caption(kPlacePropLongitude), RecordSheetField(this, kLongitude));
  top->Add(more, 0, wxEXPAND | wxALL, 6);

  auto* notes = CaptionGrid(2);
  RecordSheetPair(*notes, this, caption(kPlacePropDescription), RecordSheetField(this, kDescription));
  notes->Add(CaptionLabel(this, caption(kPlacePropComment)), 0, wxALIGN_TOP);
  notes->Add(RecordSheetNotes(this, kComment), 1, wxEXPAND);
  // Row 0 is the description, a single line; row 1 is the comment, which gets the height.
  notes->AddGrowableRow(1, 1);
  top->Add(notes, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);

  // Bound without an id, so the text events of all fields on the page come here and the id is
  // tested inside. The IsExchanging test keeps a load, which fills the field itself, from writing
  // back to the record.
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (event.GetId() == kName && !IsExchanging()) StoreNameAndPrefix();
  });
  Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
    event.Skip();
    if (!IsExchanging()) StoreNameAndPrefix();
  }, kPrefix);
  // ParentChosen may rebind or reload the very control that sends this event, so it runs after the
  // event has been handled.
  Bind(EVT_ZQ_COMBO, [this](CComboEvent& event) {
    event.Skip();
    // After the control has finished with its own choice.
    if (event.GetId() == kParent && event.code == CBN_SELCHANGE && !IsExchanging()) CallAfter([this] { ParentChosen(); });
  });
}

// Runs at each change of the name or prefix, so that the narrative name follows the typing. The
// two values have to reach the record first, because the narrative is then read back from it.
void CPlacePage::StoreNameAndPrefix() {
  if (IsReadOnly()) return;
  CZarqObject& place = GetObject();
  wxWindow* name = GetItem(kName);
  wxWindow* prefix = GetItem(kPrefix);
  // The name goes first; if it is refused, the prefix is not stored in this round.
  RecordSheetStoreNow(*this, [&](ExchangeContext& context) {
    // The name as the user typed it: the model notes it as typed.
    if (name) ::ExchangeControl(context, place, *name, kPlacePropName, 0);
    if (prefix) ::ExchangeCombo(context, place, *prefix, kPlacePropPrefix, 0);
  });
  // Done whether or not the store succeeded: after a refusal the field shows what the record still
  // holds. The text handler acts on kName alone, so setting this field does not lead back here.
  if (wxWindow* narrative = GetItem(kNarrative))
    SetWxWindowText(*narrative, place.GetPropertyText(kPlacePropNameNarrative).ToWide());
}

// Turns a choice in the parent control into a stored parent, or puts the old one back. On a
// read-only page nothing is stored.
void CPlacePage::ParentChosen() {
  if (!m_parent || IsReadOnly()) return;
  CZarqObject& place = GetObject();
  IRuntimeObject* chosen = m_parent->GetReferencedObject(false);
  if (!AcceptParent(place, chosen, "msgParentPlaceLoop0")) {
    // The record still has its former parent at this point, so binding again makes the control
    // show that one instead of the refused choice.
    m_parent->BindProperty(&place, kPlacePropParent);
    return;
  }
  // What the user typed elsewhere on the page is kept through the reload.
  SaveDataSilent();
  // The choice is stored without the user pressing OK, so the document is marked here. The reload
  // comes last, as it replaces what the fields show with the record's values.
  if (CGlobal* document = place.GetOwnerDocument()) document->SetModified();
  LoadData();
}

namespace {
using PP = CPlacePage;
constexpr int32_t kPlaceTextFlags = kBindTrim | kBindComputedLook;
// Each row gives the control, the property, the way they are bound and the flags. The comment has
// no kBindTrim, unlike the one-line texts, and the narrative is merely shown. A new control on the
// page needs a row here, or its value is neither loaded nor saved.
const FieldBind kPlaceSheetFields[] = {
    {PP::kName, kPlacePropName, FieldBinding::kControl, kBindTrim},
    {PP::kParent, kPlacePropParent, FieldBinding::kListIndexEx},
    {PP::kCategory, kPlacePropCategory, FieldBinding::kCombo},
    {PP::kPrefix, kPlacePropPrefix, FieldBinding::kCombo},
    {PP::kDescription, kPlacePropDescription, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kStreet, kPlacePropStreet, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kCity, kPlacePropCity, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kZip, kPlacePropZip, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kCounty, kPlacePropCounty, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kState, kPlacePropState, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kCountry, kPlacePropCountry, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kLatitude, kPlacePropLatitude, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kLongitude, kPlacePropLongitude, FieldBinding::kControl, kPlaceTextFlags},
    {PP::kComment, kPlacePropComment, FieldBinding::kControl, kBindComputedLook},
    {PP::kNarrative, kPlacePropNameNarrative, FieldBinding::kShown},
};
}  // namespace

// The name and the parent are tested ahead of BindFields, because a value they refuse must not
// reach the record.
void CPlacePage::DoExchange(ExchangeContext& context) {
  CZarqObject& place = GetObject();
  ValidateRecordName(context, place, GetItem(kName), kTypePlace, kPlacePropName, kMsgPlaceNameUsed);
  // The parent is tested again although ParentChosen does so too: that call is deferred, so a save
  // can come before it.
  if (context.IsSaving() && m_parent) {
    IRuntimeObject* chosen = m_parent->GetReferencedObject(true);
    // A save with messages goes through AcceptParent, which names the refused parent to the user;
    // a silent one asks the plain question. Either way a loop fails the exchange.
    if (!context.IsSilent() ? !AcceptParent(place, chosen, "msgParentPlaceLoop0") : WouldParentMakeLoop(place, chosen))
      context.Fail(m_parent);
  }
  BindFields(kPlaceSheetFields);
}

// ---------------------------------------------------------------------------
// Source

CSourcePage::CSourcePage(void* view, CZarqObject& source) : CObjectPropertyPage(view, source, kSourcePageTemplate) {}

// The long texts stand outside the four-column grid, in two-column grids where a field has the
// whole width.
void CSourcePage::CreateControls() {
  const uint32_t t = kSourcePageTemplate;
  auto caption = [](int32_t id) { return ElementCaption(kTypeSourceCitation, id); };
  auto* top = new wxBoxSizer(wxVERTICAL);

  // The parent and the title name the source: they take the whole width.
  auto* naming = CaptionGrid(2);
  m_parent = RecordSheetPicker(*this, kParent, PageText(t, "txtParentSource", "Parent Source"));
  RecordSheetPair(*naming, this, PageText(t, "txtParentSource", "Parent Source"), m_parent);
  RecordSheetPair(*naming, this, caption(kSourcePropTitle), RecordSheetField(this, kTitle));
  top->Add(naming, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  auto* fields = CaptionGrid(4);
  RecordSheetPair(*fields, this, caption(kSourcePropSubtitle), RecordSheetField(this, kSubtitle));
  RecordSheetPair(*fields, this, caption(kSourcePropMediaType), RecordSheetChoice(this, kMediaType));
  // Listed in reading order, two to a row: originator beside editor, edition beside ISBN, and so
  // on.
  const struct {
    int id;
    int32_t property;
  } pairs[] = {{kOriginator, kSourcePropOriginator},   {kEditor, kSourcePropEditor},
               {kEdition, kSourcePropEdition},         {kIsbn, kSourcePropIsbn},
               {kSeriesName, kSourcePropSeriesName},   {kSeriesIssue, kSourcePropSeriesIssue},
               {kPublisher, kSourcePropPublisher},     {kPublicationDate, kSourcePropPublicationDate}};
  for (const auto& p : pairs) RecordSheetPair(*fields, this, caption(p.property), RecordSheetField(this, p.id));
  RecordSheetPair(*fields, this, caption(kSourcePropPublicationPlace), RecordSheetPicker(*this, kPublicationPlace, {}));
  RecordSheetPair(*fields, this, caption(kSourcePropRepository), RecordSheetPicker(*this, kRepository, {}));
  RecordSheetPair(*fields, this, caption(kSourcePropReferenceNumber), RecordSheetField(this, kReferenceNumber));
  RecordSheetPair(*fields, this, caption(kSourcePropWhereInSource), RecordSheetField(this, kWhereInSource));
  RecordSheetPair(*fields, this, caption(kSourcePropConfidenceLevel), RecordSheetChoice(this, kConfidence));
  // Fifteen pairs stand above; this one completes the eighth row.
  RecordSheetEmptyPair(*fields);
  top->Add(fields, 0, wxEXPAND | wxALL, 6);

  auto* wide = CaptionGrid(2);
  RecordSheetPair(*wide, this, caption(kSourcePropDescription), RecordSheetField(this, kDescription));
  // The location field and its two buttons share one cell through a sizer of their own, since the
  // grid has a single cell for each caption's control.
  auto* location = new wxBoxSizer(wxHORIZONTAL);
  location->Add(RecordSheetField(this, kUrl), 1, wxALIGN_CENTER_VERTICAL);
  location->Add(new wxButton(this, kBrowse, PageText(t, "btnBrowse", "&Browse..."), wxDefaultPosition,
                             wxDefaultSize, wxBU_EXACTFIT),
                0, wxLEFT, 4);
  location->Add(new wxButton(this, kOpenUrl, PageText(t, "btnOpenUrl", "&Open"), wxDefaultPosition,
                             wxDefaultSize, wxBU_EXACTFIT),
                0, wxLEFT, 4);
  wide->Add(CaptionLabel(this, caption(kSourcePropUrl)), 0, wxALIGN_CENTER_VERTICAL);
  wide->Add(location, 1, wxEXPAND);
  wide->Add(CaptionLabel(this, caption(kSourcePropQuotedText)), 0, wxALIGN_TOP);
  wide->Add(RecordSheetNotes(this, kQuotedText), 1, wxEXPAND);
  wide->Add(CaptionLabel(this, caption(kSourcePropComment)), 0, wxALIGN_TOP);
  wide->Add(RecordSheetNotes(this, kComment), 1, wxEXPAND);
  // Rows 2 and 3 are the quoted text and the comment. Equal proportions share the spare height
  // evenly between them.
  wide->AddGrowableRow(2, 1);
  wide->AddGrowableRow(3, 1);
  top->Add(wide, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
  // The window takes ownership of the drop target and deletes it.
  SetDropTarget(new SourcePageDrop(*this));

  // Not held back during an exchange, unlike the handlers that store values: it just enables or
  // disables a button and leaves the record alone.
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (event.GetId() == kUrl) RefreshOpenButton();
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Looked up at the click, not when the page is made, so a chooser set later also serves pages
    // already open.
    const SourceFileChooser chooser = g_sourceFileChooser ? g_sourceFileChooser : &ChooseSourceFileWithDialog;
    const wxString title = PageText(kSourcePageTemplate, "txtBrowseSourceFile", "Browse Source File");
    TakeFile(chooser(this, FromWxString(title)));
  }, kBrowse);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenLocation(); }, kOpenUrl);
  // Deferred for the same reason as on the place page: the handler may reload the control that is
  // still sending its event.
  Bind(EVT_ZQ_COMBO, [this](CComboEvent& event) {
    event.Skip();
    if (event.GetId() == kParent && event.code == CBN_SELCHANGE && !IsExchanging()) CallAfter([this] { ParentChosen(); });
  });
}

bool CSourcePage::OnInitDialog() {
  // The base class sets up the page first, so that the button is then judged by the text the field
  // starts with.
  CObjectPropertyPage::OnInitDialog();
  RefreshOpenButton();
  return true;
}

// The common end of the Browse button and of a file drop. The path goes into the field, not into
// the record, which gets it at the next saving exchange. An empty path, as from a cancelled
// dialog, or a read-only page gives false and changes nothing.
bool CSourcePage::TakeFile(const std::u16string& path) {
  wxWindow* field = GetItem(kUrl);
  if (!field || RecordSheetTrim(path).empty() || IsReadOnly()) return false;
  SetWxWindowText(*field, path);
  RefreshOpenButton();
  return true;
}

// Opens what the field says now, even if it is not saved yet. False means that the text was empty
// or refused, that no opener is set, or that the opener answered with something other than 0.
bool CSourcePage::OpenLocation() {
  wxWindow* field = GetItem(kUrl);
  const std::u16string text = field ? RecordSheetTrim(GetWxWindowText(*field)) : std::u16string();
  if (text.empty()) return false;
  // One line of text: a line break could smuggle a second target in.
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c < u' ' || c == 0x7F; })) return false;
  const UrlTargetOpener opener = GetUrlTargetOpener();
  return opener && opener(text) == 0;
}

// Uses the same trimmed text as OpenLocation, so a location of blanks leaves the button disabled.
void CSourcePage::RefreshOpenButton() {
  wxWindow* field = GetItem(kUrl);
  if (wxWindow* open = GetItem(kOpenUrl)) open->Enable(field && !RecordSheetTrim(GetWxWindowText(*field)).empty());
}

// Follows the steps of CPlacePage::ParentChosen with the properties and message of a source.
void CSourcePage::ParentChosen() {
  if (!m_parent || IsReadOnly()) return;
  CZarqObject& source = GetObject();
  IRuntimeObject* chosen = m_parent->GetReferencedObject(false);
  if (!AcceptParent(source, chosen, "msgParentSourceLoop0")) {
    // Shows the stored parent again in place of the refused one.
    m_parent->BindProperty(&source, kSourcePropParent);
    return;
  }
  // The save must come before LoadData, or the reload would discard what was typed in the other
  // fields. It is silent, as the user has only picked a parent and not asked to finish.
  SaveDataSilent();
  if (CGlobal* document = source.GetOwnerDocument()) document->SetModified();
  // The values the source now inherits show.
  LoadData();
}

namespace {
using SP = CSourcePage;
constexpr int32_t kSourceTextFlags = kBindTrim | kBindComputedLook;
// The title has kBindComputedLook here, while the place name does not. The quoted text and the
// comment go without trimming.
const FieldBind kSourceSheetFields[] = {
    {SP::kParent, kSourcePropParent, FieldBinding::kListIndexEx},
    {SP::kTitle, kSourcePropTitle, FieldBinding::kControl, kSourceTextFlags},
    {SP::kSubtitle, kSourcePropSubtitle, FieldBinding::kControl, kSourceTextFlags},
    {SP::kDescription, kSourcePropDescription, FieldBinding::kControl, kSourceTextFlags},
    {SP::kOriginator, kSourcePropOriginator, FieldBinding::kControl, kSourceTextFlags},
    {SP::kEditor, kSourcePropEditor, FieldBinding::kControl, kSourceTextFlags},
    {SP::kEdition, kSourcePropEdition, FieldBinding::kControl, kSourceTextFlags},
    {SP::kSeriesName, kSourcePropSeriesName, FieldBinding::kControl, kSourceTextFlags},
    {SP::kSeriesIssue, kSourcePropSeriesIssue, FieldBinding::kControl, kSourceTextFlags},
    {SP::kIsbn, kSourcePropIsbn, FieldBinding::kControl, kSourceTextFlags},
    {SP::kReferenceNumber, kSourcePropReferenceNumber, FieldBinding::kControl, kSourceTextFlags},
    {SP::kUrl, kSourcePropUrl, FieldBinding::kControl, kSourceTextFlags},
    {SP::kPublicationDate, kSourcePropPublicationDate, FieldBinding::kControl, kSourceTextFlags},
    {SP::kPublisher, kSourcePropPublisher, FieldBinding::kControl, kSourceTextFlags},
    {SP::kWhereInSource, kSourcePropWhereInSource, FieldBinding::kControl, kSourceTextFlags},
    {SP::kQuotedText, kSourcePropQuotedText, FieldBinding::kControl, kBindComputedLook},
    {SP::kComment, kSourcePropComment, FieldBinding::kControl, kBindComputedLook},
    {SP::kMediaType, kSourcePropMediaType, FieldBinding::kCombo},
    {SP::kConfidence, kSourcePropConfidenceLevel, FieldBinding::kCombo},
    {SP::kPublicationPlace, kSourcePropPublicationPlace, FieldBinding::kListIndexEx},
    {SP::kRepository, kSourcePropRepository, FieldBinding::kListIndexEx},
};
}  // namespace

void CSourcePage::DoExchange(ExchangeContext& context) {
  CZarqObject& source = GetObject();
  // While a nested sheet is open the title is not tested; the parent test below still applies.
  if (!CPropertySheetBase::IsNestedSheetOpen())
    ValidateRecordName(context, source, GetItem(kTitle), kTypeSourceCitation, kSourcePropTitle, kMsgSourceTitleUsed);
  if (context.IsSaving() && m_parent) {
    IRuntimeObject* chosen = m_parent->GetReferencedObject(true);
    if (!context.IsSilent() ? !AcceptParent(source, chosen, "msgParentSourceLoop0") : WouldParentMakeLoop(source, chosen))
      context.Fail(m_parent);
  }
  BindFields(kSourceSheetFields);
  // A load puts another location into the field, so the button is brought in line after the fields
  // are bound.
  if (!context.IsSaving()) RefreshOpenButton();
}

// ---------------------------------------------------------------------------
// Education

CEducationPage::CEducationPage(void* view, CZarqObject& education)
    : CObjectPropertyPage(view, education, kEducationPageTemplate) {}

// Cuts at the first character that is not a digit: "12a3" gives "12", and "a5" gives an empty
// string. Only the digits 0 to 9 count, not those of other scripts.
std::u16string CEducationPage::LeadingDigits(const std::u16string& text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= u'0' && text[n] <= u'9') ++n;
  return text.substr(0, n);
}

// The proposals for the level field. The table ends at the row whose key is null, and rows without
// a text are left out. Sorting compares character codes, so capitals come before small letters and
// accented letters after z.
std::vector<std::u16string> CEducationPage::LevelNames() {
  std::vector<std::u16string> names;
  for (const EnumEntry* row = Enums::EducationLevel; row->key; ++row)
    if (row->text && *row->text) names.push_back(Utf8ToU16(row->text));
  std::sort(names.begin(), names.end());
  return names;
}

void CEducationPage::CreateControls() {
  auto caption = [](int32_t id) { return ElementCaption(kTypeEducation, id); };
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(4);
  RecordSheetPair(*fields, this, caption(kEducationPropProgram), RecordSheetField(this, kProgram));
  RecordSheetPair(*fields, this, caption(kEducationPropInstitution), RecordSheetField(this, kInstitution));
  RecordSheetPair(*fields, this, caption(kEducationPropPlace), RecordSheetPicker(*this, kPlace, {}));
  RecordSheetPair(*fields, this, caption(kEducationPropSource), RecordSheetPicker(*this, kSource, {}));
  wxArrayString levels;
  for (const std::u16string& name : LevelNames()) levels.Add(ToWxString(name));
  // An editable combo box: the names are proposals and the user may type another level. For that
  // reason the table below binds it as text with kControl, not as kCombo.
  auto* level = new wxComboBox(this, kLevel, wxEmptyString, wxDefaultPosition, wxDefaultSize, levels, wxCB_DROPDOWN);
  level->SetMinSize(wxSize(150, -1));
  RecordSheetPair(*fields, this, caption(kEducationPropLevel), level);
  auto* years = RecordSheetField(this, kYears);
  // Replaces the width of 150 set by the helper, since a number of years is short.
  years->SetMinSize(wxSize(60, -1));
  RecordSheetPair(*fields, this, caption(kEducationPropYears), years);
  RecordSheetPair(*fields, this, caption(kEducationPropAchievement), RecordSheetField(this, kAchievement));
  RecordSheetPair(*fields, this, caption(kEducationPropStudyType), RecordSheetChoice(this, kStudyType));
  RecordSheetPair(*fields, this, caption(kEducationPropTermination), RecordSheetChoice(this, kTermination));
  // Completes the fifth row after nine pairs.
  RecordSheetEmptyPair(*fields);
  top->Add(fields, 0, wxEXPAND | wxALL, 6);

  AddRecordDatesAndNotes(*this, *top, kEducationPageTemplate, kTypeEducation,
                         {{kDateStart, kEducationPropDateStart},
                          {kDateEnd, kEducationPropDateEnd},
                          {kDuration, kEducationPropDuration},
                          {kComment, kEducationPropComment}});
  SetSizer(top);

  // Keeps the years field to digits while the user types or pastes: "3 years" becomes "3" at once.
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    auto* field = dynamic_cast<wxTextCtrl*>(GetItem(kYears));
    if (event.GetId() != kYears || !field) return;
    const std::u16string text = FromWxString(field->GetValue());
    const std::u16string digits = LeadingDigits(text);
    if (digits == text) return;
    // ChangeValue sends no text event, whereas SetValue would call this handler again.
    field->ChangeValue(ToWxString(digits));
    // Setting the text loses the caret's place, so it goes to the end, where typing can continue.
    field->SetInsertionPointEnd();
  });
}

namespace {
using EP = CEducationPage;
const FieldBind kEducationSheetFields[] = {
    {EP::kProgram, kEducationPropProgram, FieldBinding::kControl, kBindTrim},
    {EP::kInstitution, kEducationPropInstitution, FieldBinding::kControl, kBindTrim},
    {EP::kPlace, kEducationPropPlace, FieldBinding::kListIndexEx},
    {EP::kSource, kEducationPropSource, FieldBinding::kListIndexEx},
    {EP::kLevel, kEducationPropLevel, FieldBinding::kControl, kBindTrim},
    {EP::kYears, kEducationPropYears, FieldBinding::kControl, kBindTrim},
    {EP::kAchievement, kEducationPropAchievement, FieldBinding::kControl, kBindTrim},
    {EP::kTermination, kEducationPropTermination, FieldBinding::kCombo},
    {EP::kStudyType, kEducationPropStudyType, FieldBinding::kCombo},
};
// The comment has a table of its own so that DoExchange can bind it after the dates, in the order
// the page shows them.
const FieldBind kEducationSheetNotes[] = {{EP::kComment, kEducationPropComment, FieldBinding::kControl}};
}  // namespace

void CEducationPage::DoExchange(ExchangeContext& context) {
  BindFields(kEducationSheetFields);
  // The dates and the duration go through one call instead of rows in the table, as they are date
  // fields and are handled together.
  BindDateFields(context, GetObject(), *this, kDateStart, kEducationPropDateStart, kDateEnd, kEducationPropDateEnd,
                 kDuration, kEducationPropDuration);
  BindFields(kEducationSheetNotes);
}

// ---------------------------------------------------------------------------
// Occupation

COccupationPage::COccupationPage(void* view, CZarqObject& occupation)
    : CObjectPropertyPage(view, occupation, kOccupationPageTemplate) {}

// Six pairs fill three rows exactly, so this grid needs no empty pair.
void COccupationPage::CreateControls() {
  auto caption = [](int32_t id) { return ElementCaption(kTypeOccupation, id); };
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(4);
  RecordSheetPair(*fields, this, caption(kOccupationPropTitle), RecordSheetField(this, kTitle));
  RecordSheetPair(*fields, this, caption(kOccupationPropCompany), RecordSheetField(this, kCompany));
  RecordSheetPair(*fields, this, caption(kOccupationPropPlace), RecordSheetPicker(*this, kPlace, {}));
  RecordSheetPair(*fields, this, caption(kOccupationPropSource), RecordSheetPicker(*this, kSource, {}));
  RecordSheetPair(*fields, this, caption(kOccupationPropWorkType), RecordSheetChoice(this, kWorkType));
  RecordSheetPair(*fields, this, caption(kOccupationPropTermination), RecordSheetChoice(this, kTermination));
  top->Add(fields, 0, wxEXPAND | wxALL, 6);
  // The sectors' texts are long: the list has a row of its own.
  auto* sector = CaptionGrid(2);
  // A least width of 200 instead of 150 shows more of the long text before it is cut.
  RecordSheetPair(*sector, this, caption(kOccupationPropIndustry), RecordSheetChoice(this, kIndustry, 200));
  top->Add(sector, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  AddRecordDatesAndNotes(*this, *top, kOccupationPageTemplate, kTypeOccupation,
                         {{kDateStart, kOccupationPropDateStart},
                          {kDateEnd, kOccupationPropDateEnd},
                          {kDuration, kOccupationPropDuration},
                          {kComment, kOccupationPropComment}});
  SetSizer(top);
}

namespace {
using OP = COccupationPage;
// The three choice lists are bound with kCombo, the place and the source with kListIndexEx because
// they are pick controls that refer to other records.
const FieldBind kOccupationSheetFields[] = {
    {OP::kTitle, kOccupationPropTitle, FieldBinding::kControl, kBindTrim},
    {OP::kCompany, kOccupationPropCompany, FieldBinding::kControl, kBindTrim},
    {OP::kPlace, kOccupationPropPlace, FieldBinding::kListIndexEx},
    {OP::kSource, kOccupationPropSource, FieldBinding::kListIndexEx},
    {OP::kIndustry, kOccupationPropIndustry, FieldBinding::kCombo},
    {OP::kWorkType, kOccupationPropWorkType, FieldBinding::kCombo},
    {OP::kTermination, kOccupationPropTermination, FieldBinding::kCombo},
};
const FieldBind kOccupationSheetNotes[] = {{OP::kComment, kOccupationPropComment, FieldBinding::kControl}};
}  // namespace

// The same order as on the education page: plain fields, then dates and duration, then the
// comment.
void COccupationPage::DoExchange(ExchangeContext& context) {
  BindFields(kOccupationSheetFields);
  BindDateFields(context, GetObject(), *this, kDateStart, kOccupationPropDateStart, kDateEnd, kOccupationPropDateEnd,
                 kDuration, kOccupationPropDuration);
  BindFields(kOccupationSheetNotes);
}

// ---------------------------------------------------------------------------
// The sheets

namespace {

template <class Page>
int AddGeneralWithRecordPages(void* sheet, CZarqObject& object) {
  // The pointer must have been made from a CPropertySheetBase*: a cast from void* adjusts nothing,
  // so the address of another base class would be misread.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  // Pages are counted by difference, since the call below may add any number of them. With 2 pages
  // before and 5 after, the result is 3.
  const int before = s.GetPageCount();
  AddRecordSheetPage(s, new Page(nullptr, object));
  s.AddRecordPagesWithReferences(nullptr, object);
  return s.GetPageCount() - before;
}

}  // namespace

// The unnamed flag has no effect, here or in the three functions below.
int AddPlacePages(void* sheet, CZarqObject& object, bool) {
  return AddGeneralWithRecordPages<CPlacePage>(sheet, object);
}

int AddEducationPages(void* sheet, CZarqObject& object, bool) {
  return AddGeneralWithRecordPages<CEducationPage>(sheet, object);
}

int AddOccupationPages(void* sheet, CZarqObject& object, bool) {
  return AddGeneralWithRecordPages<COccupationPage>(sheet, object);
}

// Adds its pages one by one instead of through AddGeneralWithRecordPages, because a source has its
// own set and order: its fields, pictures, custom tags, references.
int AddSourcePages(void* sheet, CZarqObject& object, bool) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  AddRecordSheetPage(s, new CSourcePage(nullptr, object));
  // The maker of record pages is reached through a hook that may be unset. The sheet then has
  // neither Pictures nor References, and the count returned is smaller accordingly.
  const DialogHooks& hooks = GetDialogHooks();
  if (hooks.makeRecordPage) AddRecordSheetPage(s, hooks.makeRecordPage(nullptr, object, kPicturesPageTemplate));
  s.AddCustomTagPages(nullptr, object);
  // The records that cite the source come last, whatever came before.
  if (hooks.makeRecordPage) AddRecordSheetPage(s, hooks.makeRecordPage(nullptr, object, kReferencesPageTemplate));
  return s.GetPageCount() - before;
}
