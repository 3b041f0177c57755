/*
 * Builds the property pages that edit one individual of a diagram and adds them, with pages made
 * elsewhere, to a property sheet. Tables of fields drive most pages: one table both creates the
 * controls and, in DoExchange, moves their values to and from the individual's properties. Many
 * controls also store at once through event handlers, which first note the old state for undo,
 * then change the individual and then redraw its appearances. Code that fills controls holds a
 * QuietScope, so the handlers that test IsQuiet do not take the filling for an edit. Pages find
 * their controls by numeric id, and the same id can mean different fields on different pages. A
 * page reloads when it becomes the current one, and Apply saves the active page alone.
 */
#include "controls/IndividualPages.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "controls/ComboHelpers.h"
#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/EditW.h"
#include "controls/FamilyPages.h"
#include "controls/IndividualDisplayPage.h"
#include "controls/IndividualRecordPages.h"
#include "controls/NameFormatCombo.h"
#include "controls/PickControl.h"
#include "controls/PicturePages.h"
#include "controls/RecordPages.h"
#include "controls/SmallRecordPages.h"
#include "controls/UrlControl.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "controls/ObjectPageLayout.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/Clipboard.h"
#include "document/editing/ObjectStore.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"

namespace {

using objectpages::CaptionGrid;
using objectpages::PageText;
using objectpages::TextFieldHeight;

namespace P = Props::Individual;

// The callback that decides whether the Zarqgram page is offered. While it is null the page is
// left out of the sheet.
ZarqgramPageOption g_zarqgramOption = nullptr;

// Where the duplicates grid of the Hyperlink page keeps its columns.
constexpr const char* kHyperlinkColumnsSetting = "DialogLayout\\Columns.Hyperlinks";

wxStaticText* IndLabel(wxWindow* parent, uint32_t templateId, const char* key, const char* english) {
  return new wxStaticText(parent, wxID_ANY, PageText(templateId, key, english));
}

// The kinds of control the pages' tables make.
enum class IndKind { Text, Combo, MultiLine, Choice, Pick, Date, Span, Check, ReadOnly };

// One row of a page's field table. AddIndFields makes the control from it and ExchangeIndFields
// later finds that control again by controlId, so an id must be unique within its page, though
// other pages may use it for something else: 1008 is the pregnancy length on the Birth page and
// the immigration date on the Zarqgram page.
struct IndField {
  int32_t controlId;
  int32_t propertyId;  // 0: the page binds it itself
  IndKind kind;
  const char* key;
  const char* english;
};

// Makes the control for one table row as a child of the page. A new IndKind needs a case here as
// well as in ExchangeIndFields, because the line after the switch uses the control without testing
// it for null.
wxWindow* MakeIndControl(wxWindow& page, const IndField& field, int fieldHeight) {
  wxWindow* control = nullptr;
  switch (field.kind) {
    case IndKind::Text: control = new CEditW(&page, field.controlId); break;
    case IndKind::Combo: control = new wxComboBox(&page, field.controlId); break;
    case IndKind::MultiLine:
      control = new CEditW(&page, field.controlId, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 52));
      break;
    case IndKind::ReadOnly:
      control = new wxTextCtrl(&page, field.controlId, wxEmptyString, wxDefaultPosition, wxSize(-1, 40),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP | wxTE_NO_VSCROLL);
      break;
    case IndKind::Choice: control = new wxChoice(&page, field.controlId); break;
    case IndKind::Pick:
      // The pick control returns early because it takes an explicit height, that of a text field,
      // where the kinds below leave the height at -1 for the control to choose.
      control = CreatePickControl(&page, field.controlId, CBS_DROPDOWN);
      control->SetMinSize(wxSize(150, fieldHeight));
      return control;
    case IndKind::Date: control = new CDateField(&page, field.controlId, DateFieldKind::kDate); break;
    case IndKind::Span: control = new CDateField(&page, field.controlId, DateFieldKind::kSpan); break;
    case IndKind::Check:
      control = new wxCheckBox(&page, field.controlId, PageText(0, field.key, field.english));
      return control;
  }
  control->SetMinSize(wxSize(field.kind == IndKind::Span ? 90 : 150, -1));
  return control;
}

// Captions and controls in rows of `columns` / 2 pairs; multi-line fields
// take a row of their own below.
void AddIndFields(wxWindow& page, uint32_t templateId, wxSizer& into, const IndField* fields, size_t count,
                  int columns) {
  // Single-line fields go into one grid and multi-line ones into a second grid of one pair a row.
  // With the eight rows of kGeneralNames and columns = 4, each row holds two caption and control
  // pairs, which gives four rows.
  const int height = TextFieldHeight(page);
  auto* grid = CaptionGrid(columns);
  auto* wide = CaptionGrid(2);
  for (size_t i = 0; i < count; ++i) {
    const IndField& f = fields[i];
    const bool multi = f.kind == IndKind::MultiLine || f.kind == IndKind::ReadOnly;
    wxFlexGridSizer* target = multi ? wide : grid;
    // A check box carries its own caption, so an empty cell stands where the label would be.
    // Without it the later fields would slip by one cell and their captions would land in the
    // control column.
    if (f.kind == IndKind::Check) {
      target->AddSpacer(0);
      auto* box = new wxCheckBox(&page, f.controlId, PageText(templateId, f.key, f.english));
      target->Add(box, 0, wxALIGN_CENTER_VERTICAL);
      continue;
    }
    target->Add(IndLabel(&page, templateId, f.key, f.english), 0, multi ? wxALIGN_TOP : wxALIGN_CENTER_VERTICAL);
    target->Add(MakeIndControl(page, f, height), 1, wxEXPAND);
  }
  into.Add(grid, 0, wxEXPAND | wxALL, 6);
  // An empty second grid is added to no sizer and so would have no owner; it is deleted here
  // instead.
  if (!wide->IsEmpty()) into.Add(wide, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  else delete wide;
}

// Binds a table's fields that carry a property.
void ExchangeIndFields(CObjectPropertyPage& page, ExchangeContext& context, CZarqObject& object, const IndField* fields,
                       size_t count) {
  // Rows with property 0 are passed over, which is how the birth, death and age fields are left to
  // ExchangeDateTriple. A control that the page does not have is passed over too. The same loop
  // serves loading and saving, as the context carries the direction.
  for (size_t i = 0; i < count; ++i) {
    const IndField& f = fields[i];
    if (!f.propertyId) continue;
    wxWindow* control = page.FindWindow(f.controlId);
    if (!control) continue;
    switch (f.kind) {
      case IndKind::Text:
      case IndKind::Date: BindControl(context, object, *control, f.propertyId, kBindTrim | kBindTextLimit); break;
      case IndKind::MultiLine: BindControl(context, object, *control, f.propertyId, 0); break;
      case IndKind::Combo: BindControl(context, object, *control, f.propertyId, kBindTrim); break;
      case IndKind::ReadOnly: BindControl(context, object, *control, f.propertyId, -1); break;
      case IndKind::Choice: BindCombo(context, object, *control, f.propertyId, 0); break;
      case IndKind::Pick: BindListIndexEx(context, object, *control, f.propertyId); break;
      case IndKind::Check: BindCheckBox(context, object, *control, f.propertyId); break;
      case IndKind::Span: break;  // in its date group
    }
  }
}

// Which name part a field of the name grid holds.
struct IndNamePart {
  // Ties the id of a name field to the property it edits, for the handlers that store a name part
  // as it is typed.
  int32_t controlId;
  int32_t propertyId;
};
// These ids hold for the pages with name fields. On the Birth page 1002 and 1006 are the godfather
// and the godmother, so code that goes through this table must not be run for the fields of that
// page. A new name field in the General or Zarqgram table needs a row here, or its typing is not
// stored at once.
const IndNamePart kIndNameParts[] = {
    {1026, P::kNameTitle}, {1030, P::kNameFirst}, {1031, P::kNameMiddle}, {1006, P::kNameNick},
    {1002, P::kNameLast},  {1004, P::kNameLast2}, {1025, P::kNameSuffix}, {1003, P::kNameAlternative},
};

// Returns 0 for an id that is no name part, which callers use as the test for "not a name field".
int32_t IndNamePropertyOf(int32_t controlId) {
  for (const IndNamePart& part : kIndNameParts)
    if (part.controlId == controlId) return part.propertyId;
  return 0;
}

// Cuts spaces, tabs and line ends from both ends and keeps the blanks inside: "  Ann Lee " becomes
// "Ann Lee". Text made of blanks alone gives an empty string.
std::u16string IndTrim(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Accepts the same four characters that IndTrim cuts, so a text that trims to nothing also splits
// into no words. Keep the two sets alike.
bool IndIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Must be called before the individual is changed, so that the undo step can take in the old
// state. When the individual is not its own holder, the holder is noted too, which covers both
// objects whichever of them a setter writes to.
void IndNoteChange(CIndividual& individual) {
  NoteObjectChange(&individual);
  if (!individual.IsHolder()) NoteObjectChange(&individual.Holder());
}

// Title and suffix are combos whose lists are filled by FillNamePartList when they drop down. Each
// id here also stands in kIndNameParts, through which a keystroke reaches the right property.
const IndField kGeneralNames[] = {
    {1026, P::kNameTitle, IndKind::Combo, "txtTitle", "Title:"},
    {1030, P::kNameFirst, IndKind::Text, "txtFirst", "First name:"},
    {1031, P::kNameMiddle, IndKind::Text, "txtMiddle", "Middle name:"},
    {1006, P::kNameNick, IndKind::Text, "txtNick", "Nickname:"},
    {1002, P::kNameLast, IndKind::Text, "txtLast", "Last name:"},
    {1004, P::kNameLast2, IndKind::Text, "txtLast2", "Second last name:"},
    {1025, P::kNameSuffix, IndKind::Combo, "txtSuffix", "Suffix:"},
    {1003, P::kNameAlternative, IndKind::Text, "txtAlternative", "Alternative name:"},
};
// The first three rows have no property because the dates and the age are bound together by
// ExchangeDateTriple. Childless is bound from the table and is also stored at once by
// BindImmediateChoice.
const IndField kGeneralDates[] = {
    {1007, 0, IndKind::Date, "txtBirthDate", "Date of birth:"},
    {1009, 0, IndKind::Date, "txtDeathDate", "Date of death:"},
    {1010, 0, IndKind::Span, "txtAge", "Age:"},
    {2333, P::kDeathChildless, IndKind::Choice, "txtChildless", "Childless:"},
};
const IndField kGeneralOther[] = {
    {2376, P::kOccupation, IndKind::Text, "txtOccupation", "Occupation:"},
    {2377, P::kEmployer, IndKind::Text, "txtEmployer", "Employer:"},
    {1011, P::kContactTelephone, IndKind::Text, "txtTelephone", "Telephone:"},
    {2380, P::kContactTelephoneMobile, IndKind::Text, "txtMobile", "Mobile:"},
    {1013, P::kContactTelephoneWork, IndKind::Text, "txtWorkTelephone", "Work telephone:"},
};
const IndField kGeneralComment[] = {{2331, P::kComment, IndKind::MultiLine, "txtComment", "Comment:"}};

// Uses the ids of the General page for the same name parts, so the shared name handlers work on
// both pages. There is no nickname or alternative name here.
const IndField kZarqgramNames[] = {
    {1026, P::kNameTitle, IndKind::Combo, "txtTitle", "Title:"},
    {1030, P::kNameFirst, IndKind::Text, "txtFirst", "First name:"},
    {1031, P::kNameMiddle, IndKind::Text, "txtMiddle", "Middle name:"},
    {1002, P::kNameLast, IndKind::Text, "txtLast", "Last name:"},
    {1004, P::kNameLast2, IndKind::Text, "txtLast2", "Second last name:"},
    {1025, P::kNameSuffix, IndKind::Combo, "txtSuffix", "Suffix:"},
};
// The dates keep the ids 1007, 1009 and 1010 that ExchangeDateTriple looks for. The immigration
// date is a plain text row, so it gets a text field and not a date field.
const IndField kZarqgramFacts[] = {
    {1018, P::kBirthPlace, IndKind::Pick, "txtBirthPlace", "Place of birth:"},
    {1007, 0, IndKind::Date, "txtBirthDate", "Date of birth:"},
    {1009, 0, IndKind::Date, "txtDeathDate", "Date of death:"},
    {1010, 0, IndKind::Span, "txtAge", "Age:"},
    {2333, P::kDeathChildless, IndKind::Choice, "txtChildless", "Childless:"},
    {1050, P::kEducationDiscipline, IndKind::Text, "txtDiscipline", "Education:"},
    {2370, P::kEducationLevel, IndKind::Text, "txtEducationLevel", "Education level:"},
    {2376, P::kOccupation, IndKind::Text, "txtOccupation", "Occupation:"},
    {2377, P::kEmployer, IndKind::Text, "txtEmployer", "Employer:"},
    {2351, P::kIncome, IndKind::Text, "txtIncome", "Income:"},
    {1020, P::kPlaceCurrentLiving, IndKind::Pick, "txtCurrentPlace", "Living in:"},
    {1019, P::kImmigrationPlaceFrom, IndKind::Pick, "txtImmigrationPlace", "Immigrated from:"},
    {1008, P::kImmigrationDate, IndKind::Text, "txtImmigrationDate", "Immigration date:"},
    {2334, P::kSexualOrientation, IndKind::Choice, "txtOrientation", "Sexual orientation:"},
    {2335, P::kTransgender, IndKind::Choice, "txtTransgender", "Transgender:"},
};
const IndField kZarqgramNotes[] = {
    {2752, P::kIllnesses, IndKind::MultiLine, "txtIllnesses", "Illnesses:"},
    {2331, P::kComment, IndKind::MultiLine, "txtComment", "Comment:"},
};

// Opens with the same three date rows as the Death page; they edit the same properties there, and
// the reload on a page change brings the other page up to date.
const IndField kBirthFields[] = {
    {1007, 0, IndKind::Date, "txtBirthDate", "Date of birth:"},
    {1009, 0, IndKind::Date, "txtDeathDate", "Date of death:"},
    {1010, 0, IndKind::Span, "txtAge", "Age:"},
    {1008, P::kBirthPregnancyLength, IndKind::Text, "txtPregnancyLength", "Pregnancy length:"},
    {1018, P::kBirthPlace, IndKind::Pick, "txtPlace", "Place:"},
    {1017, P::kBirthDoctor, IndKind::Text, "txtDoctor", "Doctor:"},
    {2359, P::kBirthSource, IndKind::Pick, "txtSource", "Source:"},
    {2443, P::kBirthBloodType, IndKind::Choice, "txtBloodType", "Blood type:"},
};
// The ids 1002 and 1006 hold the godparents here, while in kIndNameParts they stand for the last
// name and the nickname. That works because this page does not call BindNameHandlers.
const IndField kBirthCeremony[] = {
    {2442, P::kBirthCeremonyType, IndKind::Choice, "txtCeremonyType", "Ceremony:"},
    {2328, P::kBirthBaptismDate, IndKind::Date, "txtCeremonyDate", "Date:"},
    {1019, P::kBirthBaptismPlace, IndKind::Pick, "txtCeremonyPlace", "Place:"},
    {2358, P::kBirthBaptismSource, IndKind::Pick, "txtCeremonySource", "Source:"},
    {2441, P::kBirthBaptismOfficiatorTitle, IndKind::Choice, "txtOfficiatorTitle", "Officiator title:"},
    {1001, P::kBirthBaptismOfficiator, IndKind::Text, "txtOfficiator", "Officiator:"},
    {1002, P::kBirthBaptismGodfather, IndKind::Text, "txtGodfather", "Godfather:"},
    {1006, P::kBirthBaptismGodmother, IndKind::Text, "txtGodmother", "Godmother:"},
};
const IndField kBirthComment[] = {{2331, P::kBirthComment, IndKind::MultiLine, "txtComment", "Comment:"}};

const IndField kDeathFields[] = {
    {1007, 0, IndKind::Date, "txtBirthDate", "Date of birth:"},
    {1009, 0, IndKind::Date, "txtDeathDate", "Date of death:"},
    {1010, 0, IndKind::Span, "txtAge", "Age:"},
    {1021, P::kDeathPlace, IndKind::Pick, "txtPlace", "Place:"},
    {2329, P::kDeathCause, IndKind::Choice, "txtCause", "Cause:"},
    {1013, P::kDeathCauseDescription, IndKind::Text, "txtCauseDescription", "Description:"},
    {2361, P::kDeathSource, IndKind::Pick, "txtSource", "Source:"},
};
const IndField kDeathFunerals[] = {
    {1011, P::kDeathFuneralsDate, IndKind::Date, "txtFuneralsDate", "Date:"},
    {1014, P::kDeathFuneralsAgency, IndKind::Text, "txtFuneralsAgency", "Agency:"},
    {1022, P::kDeathFuneralsPlace, IndKind::Pick, "txtFuneralsPlace", "Place:"},
    {2360, P::kDeathFuneralsSource, IndKind::Pick, "txtFuneralsSource", "Source:"},
};
const IndField kDeathDisposition[] = {
    {1012, P::kDeathDispositionDate, IndKind::Date, "txtDispositionDate", "Date:"},
    {2330, P::kDeathDispositionType, IndKind::Choice, "txtDispositionType", "Type:"},
    {1023, P::kDeathDispositionPlace, IndKind::Pick, "txtDispositionPlace", "Place:"},
    {2362, P::kDeathDispositionSource, IndKind::Pick, "txtDispositionSource", "Source:"},
};
const IndField kDeathComment[] = {{2331, P::kDeathComment, IndKind::MultiLine, "txtComment", "Comment:"}};

// Takes the table by reference to an array, so the compiler works out the row count and a mere
// pointer does not compile. Adding a row to a table therefore needs no change where the table is
// used.
template <size_t N>
constexpr size_t IndCount(const IndField (&)[N]) {
  return N;
}

wxStaticBoxSizer* IndGroup(wxWindow& page, uint32_t templateId, const char* key, const char* english) {
  return new wxStaticBoxSizer(wxVERTICAL, &page, PageText(templateId, key, english));
}

}  // namespace

// ---------------------------------------------------------------------------

ZarqgramPageOption SetZarqgramPageOption(ZarqgramPageOption option) {
  // Hands back the callback it replaces, so a caller can put the earlier one back later. Passing
  // null withdraws the page.
  ZarqgramPageOption previous = g_zarqgramOption;
  g_zarqgramOption = option;
  return previous;
}

// Asks the callback anew at each call, so a changed answer shows in the next sheet that is built.
// A sheet already open keeps the pages it has.
bool IsZarqgramPageOffered() { return g_zarqgramOption && g_zarqgramOption(); }

// Splits on blanks and gives the words to the name fields by their number. One word is a first
// name; two are first and last; with three or more the second is the middle name and the rest is
// the last name. "Ann Mary van Dyke" gives "Ann", "Mary" and "van Dyke". Text without words gives
// three empty parts.
SplitName SplitPastedName(std::u16string_view text) {
  SplitName out;
  // Offsets into the text, the end being one past the word's last character.
  std::vector<std::pair<size_t, size_t>> words;  // start, end
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IndIsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t start = i;
    while (i < text.size() && !IndIsBlank(text[i])) ++i;
    words.emplace_back(start, i);
  }
  auto word = [&](size_t n) { return std::u16string(text.substr(words[n].first, words[n].second - words[n].first)); };
  if (words.empty()) return out;
  out.first = word(0);
  if (words.size() == 2) {
    out.last = word(1);
  } else if (words.size() > 2) {
    out.middle = word(1);
    // Cuts the last name out of the text in one piece, from the start of the third word to the end
    // of the final one, so the blanks between its words stay as they were pasted.
    out.last = std::u16string(text.substr(words[2].first, words.back().second - words[2].first));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The duplicate list

int32_t CDuplicateList::GetTypeCode() const { return kTypeDuplicateList; }

// Gathers what must be redrawn when the individual changes: first the emotional relationships that
// refer to any of its appearances, then its duplicates, then the individual itself.
// RefreshIndividualAppearances redraws in this order, so the individual comes last.
void CDuplicateList::Collect(CIndividual& individual) {
  m_objects.RemoveAll();
  PtrArray appearances;
  individual.CollectDuplicates(appearances);
  // The individual joins the array just for the scan below, so that its own relationships are
  // found too. The second loop leaves it out again and the last line adds it once.
  appearances.Add(&individual);
  for (void* item : appearances) {
    auto* appearance = static_cast<CIndividual*>(item);
    for (void* referrer : appearance->BackReferences()) {
      auto* object = static_cast<IRuntimeObject*>(referrer);
      // A relationship that joins two appearances of the same individual turns up in the back
      // references of both, hence the search before it is added.
      if (object && object->GetTypeCode() == kTypeEmotionalRelationship && m_objects.Find(object) < 0)
        m_objects.Add(object);
    }
  }
  for (void* item : appearances)
    if (item != &individual && m_objects.Find(item) < 0) m_objects.Add(item);
  m_objects.Add(&individual);
}

// Puts a freshly collected list on the individual as a child. The old one is deleted first, so
// that at most the new list is there for GetChildOfType to find. The list holds what was found at
// this moment and does not follow later changes.
void AttachDuplicateList(CIndividual& individual) {
  individual.DeleteChild(kTypeDuplicateList);
  auto* list = new CDuplicateList;
  list->Collect(individual);
  individual.AdoptChild(list);
}

// The counterpart of AttachDuplicateList, called from the General page's destructor. From then on
// RefreshIndividualAppearances collects the duplicates afresh.
void DetachDuplicateList(CIndividual& individual) { individual.DeleteChild(kTypeDuplicateList); }

// The last step after a change of the individual. It uses the attached list when there is one,
// which also covers the emotional relationships; otherwise it collects just the duplicates and the
// individual.
void RefreshIndividualAppearances(CIndividual& individual) {
  individual.UpdateFormattedNames();
  PtrArray objects;
  if (auto* list = dynamic_cast<CDuplicateList*>(individual.GetChildOfType(kTypeDuplicateList))) {
    objects.Copy(list->Objects());
  } else {
    individual.CollectDuplicates(objects);
    // CollectDuplicates may or may not bring the individual itself, so it is added when absent.
    // Without this an individual with no duplicates might not be redrawn.
    if (objects.Find(&individual) < 0) objects.Add(&individual);
  }
  for (void* item : objects)
    if (auto* drawn = dynamic_cast<CDrawObject*>(static_cast<IRuntimeObject*>(item))) {
      // Each appearance rebuilds its own formatted names before it is drawn, or it would show the
      // old name. Relationships are drawn objects as well but have no names to rebuild.
      if (auto* other = dynamic_cast<CIndividual*>(drawn)) other->UpdateFormattedNames();
      drawn->RedrawAfterChange();
    }
}

// ---------------------------------------------------------------------------
// What the pages share

CIndividualPage::CIndividualPage(void* view, CIndividual& individual, uint32_t templateId)
    : CObjectPropertyPage(view, individual, templateId) {}

// The book forgets the handler when the page goes (the page is the handler).
CIndividualPage::~CIndividualPage() = default;

// The cast holds because the page's constructor takes nothing but a CIndividual as the bound
// object.
CIndividual& CIndividualPage::Individual() const { return static_cast<CIndividual&>(GetObject()); }

bool CIndividualPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  // The flag keeps a second initialisation from binding the handler again, which would reload the
  // page twice at each change. A page without a sheet or a book does without the reload.
  if (!m_pageBound && GetSheet() && GetSheet()->GetBookCtrl()) {
    m_pageBound = true;
    GetSheet()->GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CIndividualPage::OnPageChanged, this);
  }
  Bind(wxEVT_CONTEXT_MENU, &CIndividualPage::OnContextMenu, this);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { PasteSplitName(); }, kCmdPasteSplitName);
  m_loaded = true;
  return true;
}

// The pages of the sheet each bind a handler to the one book, so the event reaches them all. Skip
// passes it on to the next handler, and the comparison below lets just the page now shown reload.
void CIndividualPage::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  wxBookCtrlBase* book = GetSheet() ? GetSheet()->GetBookCtrl() : nullptr;
  if (!book || event.GetSelection() == wxNOT_FOUND) return;
  if (book->GetPage(static_cast<size_t>(event.GetSelection())) != this) return;
  // Another page may have changed what this one shows.
  QuietScope quiet(*this);
  // Loading fills the controls, which can raise the same events as typing. The quiet scope above
  // keeps the handlers from storing the loaded values as if the user had entered them.
  LoadData();
  AfterIndividualChange();
}

// A page that has nothing to save answers true, since false would tell the sheet that applying
// failed. This covers the read-only sheet and the pages that are not active.
bool CIndividualPage::OnApply() {
  if (IsReadOnly()) return true;
  // A page left earlier saved itself then; its controls may be older than
  // what a later page stored.
  CPropertySheetBase* sheet = GetSheet();
  if (sheet && sheet->GetActivePageIndex() != sheet->GetPageIndex(this)) return true;
  return SaveData();
}

// PopupMenu returns after the menu has closed, so the menu can live on the stack. The chosen
// command arrives at the wxEVT_MENU handler bound in OnInitDialog.
void CIndividualPage::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  menu.Append(kCmdPasteSplitName, PageText(kIndividualGeneralTemplate, "cmdPasteName", "&Paste Name"));
  menu.Enable(kCmdPasteSplitName, CanPasteSplitName());
  (void)event;
  PopupMenu(&menu);
}

// Both fields are asked for because 1002 alone proves nothing: on the Birth page it is the
// godfather. That page has no 1030, so the command stays disabled there.
bool CIndividualPage::CanPasteSplitName() {
  return !IsReadOnly() && ClipboardHasText() && FindWindow(1030) != nullptr && FindWindow(1002) != nullptr;
}

// Fills the name fields from the clipboard and stores them. The fields are set quietly and then
// stored one by one, so the names are rebuilt and the diagram redrawn once at the end and not at
// each field.
bool CIndividualPage::PasteSplitName() {
  if (!CanPasteSplitName()) return false;
  std::u16string text;
  // A clipboard with blanks alone is refused here; otherwise the split would give three empty
  // parts and wipe the name.
  if (!ClipboardGetText(text) || IndTrim(text).empty()) return false;
  wxWindow* first = FindWindow(1030);
  wxWindow* middle = FindWindow(1031);
  wxWindow* last = FindWindow(1002);
  if (!first || !last) return false;
  const SplitName name = SplitPastedName(text);
  {
    QuietScope quiet(*this);
    // All the parts are written, empty ones too, so pasting "Ann Lee" over "Mary Jane Smith" also
    // clears the middle name.
    SetWxWindowText(*first, name.first);
    if (middle) SetWxWindowText(*middle, name.middle);
    SetWxWindowText(*last, name.last);
  }
  // StoreNamePart returns at once for a field the page lacks, so the middle name needs no test
  // here.
  for (int32_t id : {1030, 1031, 1002}) StoreNamePart(id);
  RefreshNames(0);
  return true;
}

// Offers the titles or suffixes in use in the whole document. The caller passes 1026 or 1025; an
// id other than 1026 is taken as the suffix.
void CIndividualPage::FillNamePartList(int32_t controlId) {
  auto* combo = dynamic_cast<wxComboBox*>(FindWindow(controlId));
  if (!combo) return;
  const int32_t item = controlId == 1026 ? kNameItemTitle : kNameItemSuffix;
  // The set sorts the entries and drops repeats. With "Dr", "Mr" and "Dr" in the document, the
  // title list becomes "Dr", "Mr". The seed keeps the list from being empty in a new document.
  std::set<std::string> texts{controlId == 1026 ? "Mr" : "Jr"};
  if (CGlobal* document = Individual().GetOwnerDocument()) {
    PtrArray all;
    document->CollectObjectsOfType(kTypeIndividual, all);
    for (void* p : all) {
      const std::string text = static_cast<CIndividual*>(p)->GetNamePart(item);
      if (!text.empty()) texts.insert(text);
    }
  }
  QuietScope quiet(*this);
  // Refilling can lose what stands in the edit part, so the text is kept and put back afterwards.
  // ChangeValue raises no text event.
  const wxString typed = combo->GetValue();
  combo->Clear();
  for (const std::string& text : texts) combo->Append(wxString::FromUTF8(text));
  combo->ChangeValue(typed);
}

// Shared by the General and Zarqgram pages. A choice takes effect at once: undo note, new gender,
// radios read back, redraw.
void CIndividualPage::AddGenderRadios(wxWindow* parent, wxSizer& into) {
  auto* row = new wxStaticBoxSizer(wxHORIZONTAL, parent, PageText(kIndividualGeneralTemplate, "grpGender", "Gender"));
  const struct {
    int id;
    const char* key;
    const char* english;
  } radios[] = {{1500, "optMale", "&Male"}, {1501, "optFemale", "&Female"}, {1502, "optPet", "&Pet"},
                {1503, "optUnknown", "&Unknown"}};
  // Just the first button carries wxRB_GROUP. It opens the group, and the buttons after it belong
  // to it, so checking one clears the others.
  for (const auto& r : radios)
    row->Add(new wxRadioButton(parent, r.id, PageText(kIndividualGeneralTemplate, r.key, r.english), wxDefaultPosition,
                               wxDefaultSize, r.id == 1500 ? wxRB_GROUP : 0),
             0, wxALL, 4);
  into.Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  // The handler is bound to the page without an id, so it also sees radio buttons that are not its
  // own. Those events are skipped and go on to their own handlers.
  Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
    const int id = event.GetId();
    if (id < 1500 || id > 1503) return event.Skip();
    if (IsQuiet()) return;
    // Indexed by id - 1500, so the order must match the ids of the radio buttons: 1502 gives index
    // 2, the pet.
    static const int32_t genders[] = {kGenderMale, kGenderFemale, kGenderPet, kGenderUnknown};
    CIndividual& individual = Individual();
    IndNoteChange(individual);
    individual.SetGender(genders[id - 1500]);
    RecheckGender();
    RefreshIndividualAppearances(individual);
  });
}

// Sets the radios from the individual's stored gender. A value other than male, female or pet
// shows as unknown.
void CIndividualPage::RecheckGender() {
  QuietScope quiet(*this);
  int checked = 1503;
  switch (Individual().GetGender()) {
    case kGenderMale: checked = 1500; break;
    case kGenderFemale: checked = 1501; break;
    case kGenderPet: checked = 1502; break;
    default: break;
  }
  for (int id = 1500; id <= 1503; ++id)
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(id))) radio->SetValue(id == checked);
}

// Stores one name field in its property and rebuilds the names made from it. It redraws nothing;
// the callers follow it with RefreshNames, so several parts can be stored before one redraw.
void CIndividualPage::StoreNamePart(int32_t controlId) {
  const int32_t property = IndNamePropertyOf(controlId);
  wxWindow* field = FindWindow(controlId);
  if (!property || !field) return;
  CIndividual& individual = Individual();
  const std::string text = U16ToUtf8(IndTrim(GetWxWindowText(*field)));
  // The trimmed text is compared with the stored one before anything is noted. Typing a space
  // after "Ann" therefore leaves no undo entry, and the blank remains in the field while the user
  // goes on with the next word.
  if (individual.GetPropertyText(property).ToUtf8() == text) return;
  IndNoteChange(individual);
  individual.SetPropertyTextMarked(property, text.c_str(), kPropFlagTyped);
  individual.UpdateFormattedNames();
}

// Exchanges the full and the display name. Loading fills the format list if it is still empty and
// shows the name; saving writes back nothing but a custom name that has changed. The Zarqgram page
// has no full-name combo, so a missing control is passed over.
void CIndividualPage::ExchangeNameCombos(ExchangeContext& context) {
  CIndividual& individual = Individual();
  const struct {
    int32_t id;
    int32_t property;
    bool full;
  } combos[] = {{1029, P::kName, true}, {1015, P::kNameDisplay, false}};
  for (const auto& c : combos) {
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(c.id));
    if (!combo) continue;
    if (!context.IsSaving()) {
      if (combo->IsListEmpty()) {
        QuietScope quiet(*this);
        // The parts are indexed by their item code, from kNameItemFirst up to but not including
        // kNameItemCount. They let the list show each format with this individual's own name.
        const NameParts parts = [&] {
          NameParts p;
          for (int32_t item = kNameItemFirst; item < kNameItemCount; ++item)
            p[static_cast<size_t>(item)] = individual.GetNamePart(item);
          return p;
        }();
        FillNameFormatCombo(parts, ToHandle(combo));
      }
      ::ExchangeControl(context, individual, *combo, c.property, 0);
      continue;
    }
    // A preset makes the name of the parts; only a name of the user's own
    // is written as typed.
    const int32_t format = c.full ? individual.GetFullNameFormat() : individual.GetDisplayNameFormat();
    if (format != kNameFormatCustom) continue;
    const std::string text = combo->GetValue().ToStdString(wxConvUTF8);
    // An unchanged text is not written, which keeps Apply from adding an undo note for a name
    // nobody touched.
    if ((c.full ? individual.GetFullName() : individual.GetDisplayNameRaw()) == text) continue;
    IndNoteChange(individual);
    if (c.full) individual.SetCustomFullName(text.c_str());
    else individual.SetCustomDisplayName(text.c_str());
  }
}

// Brings the name controls, the sheet's title and the diagram up to date after a change.
// changedControl is the combo the user is typing in: it is left alone, as rewriting its text would
// disturb the caret. 0 refreshes both combos.
void CIndividualPage::RefreshNames(int32_t changedControl) {
  CIndividual& individual = Individual();
  {
    QuietScope quiet(*this);
    if (changedControl != 1029)
      if (auto* full = dynamic_cast<wxComboBox*>(FindWindow(1029))) {
        const std::string name = individual.GetPropertyText(P::kName).ToUtf8();
        // ChangeValue raises no text event, so the new text does not come back as a name typed by
        // the user.
        if (full->GetValue().ToStdString(wxConvUTF8) != name) full->ChangeValue(wxString::FromUTF8(name));
      }
    if (changedControl != 1015)
      if (auto* display = dynamic_cast<wxComboBox*>(FindWindow(1015))) {
        const std::string name = individual.GetDisplayNameRaw();
        if (display->GetValue().ToStdString(wxConvUTF8) != name) display->ChangeValue(wxString::FromUTF8(name));
      }
    if (wxWindow* preview = FindWindow(1027)) SetWxWindowText(*preview, Utf8ToU16(individual.GetDisplayNameRaw()));
  }
  if (CPropertySheetBase* sheet = GetSheet()) sheet->SetTitleForName(Utf8ToU16(individual.GetFullName()).c_str());
  RefreshIndividualAppearances(individual);
}

// Makes the name fields act while the user types or chooses. The handlers sit on the page and tell
// the fields apart by id, so the page must have the ids of kIndNameParts in their name meaning.
// Call it from CreateControls of such a page.
void CIndividualPage::BindNameHandlers() {
  Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    event.Skip();
    if (IsQuiet()) return;
    const int id = event.GetId();
    CIndividual& individual = Individual();
    // A name part is stored first and the names refreshed after, since the full and display names
    // are built from the stored parts.
    if (IndNamePropertyOf(id)) {
      StoreNamePart(id);
      RefreshNames(0);
      return;
    }
    if (id != 1029 && id != 1015) return;
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(id));
    if (!combo) return;
    const std::string text = combo->GetValue().ToStdString(wxConvUTF8);
    const std::string current = id == 1029 ? individual.GetPropertyText(P::kName).ToUtf8() : individual.GetDisplayNameRaw();
    // A list choice shows the name its format made: nothing typed.
    if (text == current) return;
    // Text that differs from the current name makes it a custom name, which ExchangeNameCombos
    // then writes as typed when the page is saved.
    IndNoteChange(individual);
    if (id == 1029) individual.SetCustomFullName(text.c_str());
    else individual.SetCustomDisplayName(text.c_str());
    RefreshNames(id);
  });
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
    event.Skip();
    if (IsQuiet()) return;
    const int id = event.GetId();
    if (id != 1029 && id != 1015) return;
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(id));
    if (!combo) return;
    // The event may carry no row, in which case the combo itself is asked. The next line drops a
    // row outside the list before its client data is read.
    const int at = event.GetSelection() >= 0 ? event.GetSelection() : combo->GetSelection();
    if (at < 0 || static_cast<unsigned>(at) >= combo->GetCount()) return;
    // The list's client data holds the format's code, so the order of the rows does not matter.
    // Codes from 1 to kNameFormatCount - 1 are taken; the rest leave the name as it is.
    const auto format = static_cast<int32_t>(reinterpret_cast<intptr_t>(combo->GetClientData(static_cast<unsigned>(at))));
    if (format <= 0 || format >= kNameFormatCount) return;
    CIndividual& individual = Individual();
    IndNoteChange(individual);
    if (id == 1029) individual.SetFullNameFormat(format);
    else individual.SetDisplayNameFormat(format);
    // The format has to be set first: this call builds the names with it, and RefreshNames then
    // shows them.
    individual.UpdateFormattedNames();
    RefreshNames(0);
  });
  Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
    event.Skip();
    const int id = event.GetId();
    // The list is collected each time it drops down, so a title just given to another individual
    // is already offered.
    if (id == 1026 || id == 1025) return FillNamePartList(id);
    if (id != 1029 && id != 1015) return;
    auto* combo = dynamic_cast<wxComboBox*>(FindWindow(id));
    if (!combo) return;
    // The previews follow the parts as they are now.
    QuietScope quiet(*this);
    NameParts parts;
    for (int32_t item = kNameItemFirst; item < kNameItemCount; ++item)
      parts[static_cast<size_t>(item)] = Individual().GetNamePart(item);
    const wxString text = combo->GetValue();
    FillNameFormatCombo(parts, ToHandle(combo));
    combo->ChangeValue(text);
  });
}

// Makes a choice act as soon as it is made. The ids are captured by value because the handler
// outlives this call. The entry's client data, not its row number, is the value stored, so the
// entries may stand in an order of their own.
void CIndividualPage::BindImmediateChoice(int32_t controlId, int32_t propertyId) {
  Bind(
      wxEVT_CHOICE,
      [this, controlId, propertyId](wxCommandEvent& event) {
        event.Skip();
        if (IsQuiet()) return;
        auto* choice = dynamic_cast<wxChoice*>(FindWindow(controlId));
        if (!choice || choice->GetSelection() == wxNOT_FOUND) return;
        const auto value =
            static_cast<int32_t>(reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(choice->GetSelection()))));
        CIndividual& individual = Individual();
        IndNoteChange(individual);
        // When the property refuses the value, the page is not updated and nothing is redrawn.
        if (individual.SetPropertyEnumIndex(propertyId, value) != kPropOk) return;
        AfterIndividualChange();
        RefreshIndividualAppearances(individual);
      },
      controlId);
}

// Binds birth date, death date and age as one group. The General, Zarqgram, Birth and Death pages
// give these fields the same three ids, so one call serves them all; their table rows carry
// property 0 so that they are not bound a second time.
void CIndividualPage::ExchangeDateTriple(ExchangeContext& context) {
  BindDateFields(context, Individual(), *this, 1007, P::kBirthDate, 1009, P::kDeathDate, 1010, P::kDeathAge);
}

// ---------------------------------------------------------------------------
// General

CIndividualGeneralPage::CIndividualGeneralPage(void* view, CIndividual& individual)
    : CIndividualPage(view, individual, kIndividualGeneralTemplate) {}

// Takes away the list that AddIndividualPages attached. The individual must still be alive at this
// point, so the page has to go before it.
CIndividualGeneralPage::~CIndividualGeneralPage() { DetachDuplicateList(Individual()); }

// Lays out the fields first and binds the handlers after. The mail button, the lines field and the
// spin button have handlers of their own beside the shared name handlers.
void CIndividualGeneralPage::CreateControls() {
  const uint32_t t = kIndividualGeneralTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGenderRadios(this, *top);
  auto* names = IndGroup(*this, t, "grpName", "Name");
  AddIndFields(*this, t, *names, kGeneralNames, IndCount(kGeneralNames), 4);
  auto* formats = CaptionGrid(2);
  formats->Add(IndLabel(this, t, "txtFullName", "Full name:"), 0, wxALIGN_CENTER_VERTICAL);
  formats->Add(new wxComboBox(this, kFullName), 1, wxEXPAND);
  formats->Add(IndLabel(this, t, "txtDisplayName", "Display name:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* display = new wxBoxSizer(wxHORIZONTAL);
  display->Add(new wxComboBox(this, kDisplayName), 1, wxEXPAND);
  display->Add(IndLabel(this, t, "txtLines", "Lines:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  auto* lines = new CEditW(this, kLines);
  lines->SetMinSize(wxSize(44, -1));
  display->Add(lines, 0);
  auto* spin = new wxSpinButton(this, kLinesSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The range matches the limits of 1 and 7 in OnLinesChanged; change them together.
  spin->SetRange(1, 7);
  display->Add(spin, 0, wxEXPAND);
  formats->Add(display, 1, wxEXPAND);
  formats->Add(IndLabel(this, t, "txtPreview", "Preview:"), 0, wxALIGN_TOP);
  // A preview of a name needs no scroll bar: in a box this low one has no
  // room (GTK complains of its negative size) whenever the name wraps.
  formats->Add(new wxTextCtrl(this, kPreview, wxEmptyString, wxDefaultPosition, wxSize(-1, 44),
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP | wxTE_NO_VSCROLL),
               1, wxEXPAND);
  names->Add(formats, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  top->Add(names, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);

  auto* facts = new wxBoxSizer(wxVERTICAL);
  AddIndFields(*this, t, *facts, kGeneralDates, IndCount(kGeneralDates), 8);
  AddIndFields(*this, t, *facts, kGeneralOther, IndCount(kGeneralOther), 6);
  auto* mail = new wxBoxSizer(wxHORIZONTAL);
  mail->Add(IndLabel(this, t, "txtEmail", "E-mail:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  auto* email = new CEditW(this, kEmail);
  email->SetMinSize(wxSize(220, -1));
  mail->Add(email, 1, wxEXPAND);
  mail->Add(new wxButton(this, kSendMail, PageText(t, "btnSendMail", "&Send Mail..."), wxDefaultPosition,
                         wxDefaultSize, wxBU_EXACTFIT),
            0, wxLEFT, 4);
  facts->Add(mail, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  AddIndFields(*this, t, *facts, kGeneralComment, IndCount(kGeneralComment), 2);
  top->Add(facts, 1, wxEXPAND);
  SetSizer(top);

  BindNameHandlers();
  BindImmediateChoice(kChildless, P::kDeathChildless);
  // Skip lets the event go on to the other text handlers of the page. The mail button follows each
  // keystroke in the address.
  Bind(
      wxEVT_TEXT,
      [this](wxCommandEvent& event) {
        event.Skip();
        RefreshMailButton();
      },
      kEmail);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        if (wxWindow* field = FindWindow(kEmail)) CContactFields::OpenMail(GetWxWindowText(*field));
      },
      kSendMail);
  Bind(
      wxEVT_TEXT,
      [this](wxCommandEvent& event) {
        event.Skip();
        OnLinesChanged();
      },
      kLines);
  // The spin button stores nothing itself. It writes its position into the lines field, and
  // OnLinesChanged takes the number from there, so typing and spinning go the same way.
  spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
    if (wxWindow* lines = FindWindow(kLines)) SetWxWindowText(*lines, Utf8ToU16(std::to_string(event.GetPosition())));
  });
}

bool CIndividualGeneralPage::OnInitDialog() {
  CIndividualPage::OnInitDialog();
  RefreshMailButton();
  return true;
}

// The button is enabled when MailLink can make a link from the field's text, and disabled when it
// gives none or the field is missing.
void CIndividualGeneralPage::RefreshMailButton() {
  wxWindow* field = FindWindow(kEmail);
  if (wxWindow* button = FindWindow(kSendMail))
    button->Enable(field && !CContactFields::MailLink(GetWxWindowText(*field)).empty());
}

// Takes the number of name lines while it is being typed. An empty field, a 0 or anything but
// digits is ignored and leaves the stored number alone, so the user can clear the field and type
// anew.
void CIndividualGeneralPage::OnLinesChanged() {
  if (IsQuiet()) return;
  wxWindow* field = FindWindow(kLines);
  if (!field) return;
  const std::string text = U16ToUtf8(IndTrim(GetWxWindowText(*field)));
  // At most nine digits are let through, so std::stoi cannot overflow: 999999999 still fits in 32
  // bits.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return;
  int32_t lines = std::stoi(text);
  if (lines < 1) return;
  // A larger number is cut to 7 and the field rewritten to show it, quietly so that this handler
  // is not entered again. Typing 12 leaves 7 in the field and stores 7.
  if (lines > 7) {
    lines = 7;
    QuietScope quiet(*this);
    SetWxWindowText(*field, u"7");
  }
  CIndividual& individual = Individual();
  // A number that is already stored ends here, with no undo note and no redraw.
  if (individual.GetDisplayLines() == lines) return;
  IndNoteChange(individual);
  individual.SetDisplayLines(lines);
  if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(kLinesSpin))) spin->SetValue(lines);
  RefreshIndividualAppearances(individual);
}

// The name parts are exchanged before the combined names. The three dates are bound by their own
// call, and the table call after it passes over their rows and handles Childless.
void CIndividualGeneralPage::DoExchange(ExchangeContext& context) {
  CIndividual& individual = Individual();
  ExchangeIndFields(*this, context, individual, kGeneralNames, IndCount(kGeneralNames));
  ExchangeNameCombos(context);
  ExchangeDateTriple(context);
  ExchangeIndFields(*this, context, individual, kGeneralDates, IndCount(kGeneralDates));
  ExchangeIndFields(*this, context, individual, kGeneralOther, IndCount(kGeneralOther));
  if (wxWindow* email = FindWindow(kEmail)) ::ExchangeControl(context, individual, *email, P::kContactEmail, kBindTrim);
  ExchangeIndFields(*this, context, individual, kGeneralComment, IndCount(kGeneralComment));
  // Gender, line count and preview have no table row. Their changes are stored by their handlers
  // when they happen, so they need filling on load and nothing on save.
  if (!context.IsSaving()) {
    QuietScope quiet(*this);
    RecheckGender();
    if (wxWindow* lines = FindWindow(kLines))
      SetWxWindowText(*lines, Utf8ToU16(std::to_string(individual.GetDisplayLines())));
    if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(kLinesSpin))) spin->SetValue(individual.GetDisplayLines());
    if (wxWindow* preview = FindWindow(kPreview)) SetWxWindowText(*preview, Utf8ToU16(individual.GetDisplayNameRaw()));
    RefreshMailButton();
  }
}

// ---------------------------------------------------------------------------
// Zarqgram

CZarqgramPage::CZarqgramPage(void* view, CIndividual& individual)
    : CIndividualPage(view, individual, kZarqgramPageTemplate) {}

// The display-name combo takes the General page's id, and the name fields share its ids too, so
// the shared name handlers work here unchanged.
void CZarqgramPage::CreateControls() {
  const uint32_t t = kZarqgramPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGenderRadios(this, *top);
  auto* states = new wxBoxSizer(wxHORIZONTAL);
  const struct {
    int id;
    const char* key;
    const char* english;
  } boxes[] = {{kPregnancy, "chkPregnancy", "&Pregnancy"},
               {kAbortion, "chkAbortion", "&Abortion"},
               {kMiscarriage, "chkMiscarriage", "M&iscarriage"},
               {kDeceased, "chkDeceased", "&Deceased"}};
  for (const auto& b : boxes) states->Add(new wxCheckBox(this, b.id, PageText(t, b.key, b.english)), 0, wxALL, 4);
  top->Add(states, 0, wxLEFT | wxRIGHT, 6);
  auto* names = IndGroup(*this, t, "grpName", "Name");
  AddIndFields(*this, t, *names, kZarqgramNames, IndCount(kZarqgramNames), 6);
  auto* display = CaptionGrid(2);
  display->Add(IndLabel(this, t, "txtDisplayName", "Display name:"), 0, wxALIGN_CENTER_VERTICAL);
  display->Add(new wxComboBox(this, CIndividualGeneralPage::kDisplayName), 1, wxEXPAND);
  names->Add(display, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  top->Add(names, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  AddIndFields(*this, t, *top, kZarqgramFacts, IndCount(kZarqgramFacts), 6);
  AddIndFields(*this, t, *top, kZarqgramNotes, IndCount(kZarqgramNotes), 2);
  SetSizer(top);

  BindNameHandlers();
  BindImmediateChoice(2333, P::kDeathChildless);
  BindImmediateChoice(kOrientation, P::kSexualOrientation);
  BindImmediateChoice(kTransgender, P::kTransgender);
  // One handler serves the four boxes, since ticking one can change the others.
  for (int id : {kPregnancy, kAbortion, kMiscarriage, kDeceased})
    Bind(wxEVT_CHECKBOX, &CZarqgramPage::OnStateBox, this, id);
}

// Applies a state box at once, then reads all the boxes back from the individual. The undo note
// comes before the switch, as each case changes the individual.
void CZarqgramPage::OnStateBox(wxCommandEvent& event) {
  if (IsQuiet()) return;
  CIndividual& individual = Individual();
  IndNoteChange(individual);
  const bool on = event.IsChecked();
  switch (event.GetId()) {
    case kPregnancy:
      // Sets or clears the pregnancy bit and leaves the other display bits alone. The cast is
      // needed because the operators widen the byte to int.
      individual.SetDisplayB(static_cast<uint8_t>(on ? individual.GetDisplayB() | kIndPregnancy
                                                     : individual.GetDisplayB() & ~kIndPregnancy));
      break;
    case kAbortion:
    case kMiscarriage: {
      const int32_t cause = event.GetId() == kAbortion ? kCauseAbortion : kCauseMiscarriage;
      // Choosing the cause already set takes it away.
      const int32_t now = individual.GetCauseOfDeath() == cause ? 0 : cause;
      // The deceased flag follows the cause. With miscarriage set, choosing abortion replaces the
      // cause and keeps the individual deceased; choosing abortion again gives cause 0 and clears
      // the flag. The pregnancy bit is cleared in both cases.
      individual.SetCauseOfDeath(now);
      individual.SetDeceased(now != 0);
      individual.SetDisplayB(static_cast<uint8_t>(individual.GetDisplayB() & ~kIndPregnancy));
      break;
    }
    case kDeceased: individual.SetDeceased(on); break;
    default: return;
  }
  // Without this the other boxes would go stale: after a change from miscarriage to abortion, the
  // miscarriage box would still be ticked.
  RereadStates();
  RefreshIndividualAppearances(individual);
}

// Derives the boxes and the gender radios from the individual alone, so they agree with it
// whatever was clicked. The abortion and miscarriage boxes both come from the one cause of death
// and so cannot both be ticked.
void CZarqgramPage::RereadStates() {
  QuietScope quiet(*this);
  CIndividual& individual = Individual();
  const struct {
    int id;
    bool on;
  } states[] = {{kPregnancy, (individual.GetDisplayB() & kIndPregnancy) != 0},
                {kAbortion, individual.GetCauseOfDeath() == kCauseAbortion},
                {kMiscarriage, individual.GetCauseOfDeath() == kCauseMiscarriage},
                {kDeceased, individual.IsDeceased()}};
  for (const auto& s : states)
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id))) box->SetValue(s.on);
  RecheckGender();
}

void CZarqgramPage::DoExchange(ExchangeContext& context) {
  CIndividual& individual = Individual();
  ExchangeIndFields(*this, context, individual, kZarqgramNames, IndCount(kZarqgramNames));
  ExchangeNameCombos(context);
  if (wxWindow* deceased = FindWindow(kDeceased)) ::ExchangeCheckBox(context, individual, *deceased, P::kIsDead);
  ExchangeDateTriple(context);
  ExchangeIndFields(*this, context, individual, kZarqgramFacts, IndCount(kZarqgramFacts));
  ExchangeIndFields(*this, context, individual, kZarqgramNotes, IndCount(kZarqgramNotes));
  // The abortion, miscarriage and pregnancy boxes have no binding above, so a load has to fill
  // them here. Their changes were stored when they were made.
  if (!context.IsSaving()) RereadStates();
}

// ---------------------------------------------------------------------------
// Birth

CIndividualBirthPage::CIndividualBirthPage(void* view, CIndividual& individual)
    : CIndividualPage(view, individual, kIndividualBirthTemplate) {}

// This page must not call BindNameHandlers: its godfather and godmother fields have ids that the
// name handlers would store as the last name and the nickname.
void CIndividualBirthPage::CreateControls() {
  const uint32_t t = kIndividualBirthTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddIndFields(*this, t, *top, kBirthFields, IndCount(kBirthFields), 6);
  auto* ceremony = IndGroup(*this, t, "grpCeremony", "Ceremony");
  AddIndFields(*this, t, *ceremony, kBirthCeremony, IndCount(kBirthCeremony), 4);
  top->Add(ceremony, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  AddIndFields(*this, t, *top, kBirthComment, IndCount(kBirthComment), 2);
  SetSizer(top);
}

// The dates are bound as a group; the table that follows holds the same three rows with property 0
// and passes over them.
void CIndividualBirthPage::DoExchange(ExchangeContext& context) {
  CIndividual& individual = Individual();
  ExchangeDateTriple(context);
  ExchangeIndFields(*this, context, individual, kBirthFields, IndCount(kBirthFields));
  ExchangeIndFields(*this, context, individual, kBirthCeremony, IndCount(kBirthCeremony));
  ExchangeIndFields(*this, context, individual, kBirthComment, IndCount(kBirthComment));
}

// ---------------------------------------------------------------------------
// Death

CIndividualDeathPage::CIndividualDeathPage(void* view, CIndividual& individual)
    : CIndividualPage(view, individual, kIndividualDeathTemplate) {}

// Everything on the page hangs on the deceased box, whose handler stores the flag at once and then
// enables or disables the rest.
void CIndividualDeathPage::CreateControls() {
  const uint32_t t = kIndividualDeathTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxCheckBox(this, kDeceased, PageText(t, "chkDeceased", "&Deceased")), 0, wxALL, 8);
  AddIndFields(*this, t, *top, kDeathFields, IndCount(kDeathFields), 6);
  auto* funerals = IndGroup(*this, t, "grpFunerals", "Funerals");
  AddIndFields(*this, t, *funerals, kDeathFunerals, IndCount(kDeathFunerals), 4);
  top->Add(funerals, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  auto* disposition = IndGroup(*this, t, "grpDisposition", "Disposition");
  AddIndFields(*this, t, *disposition, kDeathDisposition, IndCount(kDeathDisposition), 4);
  top->Add(disposition, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  AddIndFields(*this, t, *top, kDeathComment, IndCount(kDeathComment), 2);
  SetSizer(top);
  BindImmediateChoice(kCause, P::kDeathCause);
  Bind(
      wxEVT_CHECKBOX,
      [this](wxCommandEvent& event) {
        if (IsQuiet()) return;
        CIndividual& individual = Individual();
        IndNoteChange(individual);
        individual.SetDeceased(event.IsChecked());
        EnableForDeceased();
        RefreshIndividualAppearances(individual);
      },
      kDeceased);
}

// Shows the deceased flag and enables the other controls to match, unless the sheet is read-only.
// The flag is read from the individual, so the caller must store a new value first.
void CIndividualDeathPage::EnableForDeceased() {
  const bool deceased = Individual().IsDeceased();
  {
    QuietScope quiet(*this);
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kDeceased))) box->SetValue(deceased);
  }
  // The controls inside the groups are made as children of the page, not of their group boxes, so
  // this loop over direct children reaches them. It leaves out the box itself, or nobody could
  // tick it again.
  for (wxWindow* child : GetChildren())
    if (child->GetId() != kDeceased) child->Enable(deceased && !IsReadOnly());
}

void CIndividualDeathPage::DoExchange(ExchangeContext& context) {
  CIndividual& individual = Individual();
  if (wxWindow* deceased = FindWindow(kDeceased)) ::ExchangeCheckBox(context, individual, *deceased, P::kIsDead);
  ExchangeDateTriple(context);
  ExchangeIndFields(*this, context, individual, kDeathFields, IndCount(kDeathFields));
  ExchangeIndFields(*this, context, individual, kDeathFunerals, IndCount(kDeathFunerals));
  ExchangeIndFields(*this, context, individual, kDeathDisposition, IndCount(kDeathDisposition));
  ExchangeIndFields(*this, context, individual, kDeathComment, IndCount(kDeathComment));
  // On load the enabling follows the flag just shown, which another page may have changed in the
  // meantime.
  if (!context.IsSaving()) EnableForDeceased();
}

// ---------------------------------------------------------------------------
// Hyperlink

CIndividualHyperlinkPage::CIndividualHyperlinkPage(void* view, CIndividual& individual)
    : CIndividualPage(view, individual, kIndividualHyperlinkTemplate) {}

CIndividualHyperlinkPage::~CIndividualHyperlinkPage() = default;

// Besides the link fields this page has a grid of the individual's duplicates, in which choosing a
// row shows that duplicate in the diagram. The grid's column layout is kept in the settings
// between sheets.
void CIndividualHyperlinkPage::CreateControls() {
  const uint32_t t = kIndividualHyperlinkTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(2);
  fields->Add(IndLabel(this, t, "txtHyperlink", "Hyperlink:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* link = new wxBoxSizer(wxHORIZONTAL);
  auto* edit = new CEditW(this, kHyperlink);
  edit->SetMinSize(wxSize(260, -1));
  link->Add(edit, 1, wxEXPAND);
  link->Add(new wxButton(this, kBrowse, PageText(0, "btnBrowse", "Browse..."), wxDefaultPosition, wxDefaultSize,
                         wxBU_EXACTFIT),
            0, wxLEFT, 4);
  fields->Add(link, 1, wxEXPAND);
  fields->AddSpacer(0);
  fields->Add(new wxCheckBox(this, kPreserveFullPath, PageText(t, "chkPreserveFullPath", "Preserve &full path")), 0);
  fields->Add(IndLabel(this, t, "txtTest", "Test:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* test = new CUrlControl(this, kTest);
  test->SetMinSize(wxSize(260, TextFieldHeight(*this)));
  fields->Add(test, 1, wxEXPAND);
  fields->Add(IndLabel(this, t, "txtAction", "Action:"), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(new wxChoice(this, kAction), 1, wxEXPAND);
  top->Add(fields, 0, wxEXPAND | wxALL, 6);
  top->Add(IndLabel(this, t, "txtDuplicates", "Duplicates of this individual (internal hyperlinks):"), 0,
           wxLEFT | wxRIGHT | wxTOP, 6);
  m_grid = new CGridWindow(this, kDuplicates, 0, nullptr, wxDefaultPosition, wxSize(380, 140));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);

  Bind(
      wxEVT_TEXT,
      [this](wxCommandEvent& event) {
        event.Skip();
        if (IsQuiet()) return;
        CIndividual& individual = Individual();
        const std::string text = U16ToUtf8(GetWxWindowText(*FindWindow(kHyperlink)));
        // The link is stored at each keystroke, and the test control is refreshed after that
        // because it shows the target worked out from the stored link.
        IndNoteChange(individual);
        individual.SetPropertyTextMarked(P::kHyperlink, text.c_str(), kPropFlagTyped);
        RefreshTest();
        RefreshIndividualAppearances(individual);
      },
      kHyperlink);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        wxFileDialog dialog(this, PageText(kIndividualHyperlinkTemplate, "txtBrowseTitle", "Hyperlink"));
        if (dialog.ShowModal() != wxID_OK) return;
        // The chosen path goes into the field, and the field's own text handler stores it and
        // refreshes the test control.
        if (wxWindow* field = FindWindow(kHyperlink))
          SetWxWindowText(*field, StoredPath(Utf8ToU16(dialog.GetPath().ToStdString(wxConvUTF8))));
      },
      kBrowse);
  BindImmediateChoice(kAction, P::kHyperlinkAction);
  // Moving to another cell and double-clicking both select the duplicate. The sink captures the
  // page, which is the grid's parent window and so owns it.
  m_grid->Grid().SetOwnerSink([this](GridNotify& notify) -> intptr_t {
    if (notify.code == GN_CURCELLCHANGED || notify.code == GN_DBLCLICK) SelectDuplicate(notify.rowIndex);
    return 0;
  });
}

// Turns a chosen file into the path to store: relative to the document's base folder, or unchanged
// when the box asks for the full path or there is no base folder. With the base C:\Maps, the file
// C:\Maps\docs\a.pdf is stored as docs\a.pdf.
std::u16string CIndividualHyperlinkPage::StoredPath(const std::u16string& chosen) const {
  auto* keep = dynamic_cast<wxCheckBox*>(FindWindow(kPreserveFullPath));
  CGlobal* document = Individual().GetOwnerDocument();
  if ((keep && keep->GetValue()) || !document || document->GetBaseFolder().empty()) return chosen;
  wxFileName name(wxString(U16ToUtf8(chosen).c_str(), wxConvUTF8));
  if (!name.IsAbsolute()) return chosen;
  // No relative path exists between two drives, for one; the full path is then kept.
  if (!name.MakeRelativeTo(wxString::FromUTF8(document->GetBaseFolder()))) return chosen;
  return Utf8ToU16(name.GetFullPath().ToStdString(wxConvUTF8));
}

bool CIndividualHyperlinkPage::OnInitDialog() {
  CIndividualPage::OnInitDialog();
  FillDuplicates();
  RefreshTest();
  return true;
}

// The column layout is saved before the base class is called, as that returns early for a
// read-only sheet or an inactive page and the layout is to be kept in those cases too. An empty
// layout does not replace the stored one.
bool CIndividualHyperlinkPage::OnApply() {
  if (m_grid) {
    TextBuffer layout;
    if (m_grid->Grid().SaveLayout(kGridLayoutProgramMask, layout) > 0)
      RegWritePathValueBuffer(kHyperlinkColumnsSetting, layout);
  }
  return CIndividualPage::OnApply();
}

// Shows the target that the individual resolves from its stored link, not the text of the field.
// Store the link before calling this.
void CIndividualHyperlinkPage::RefreshTest() {
  auto* test = dynamic_cast<CUrlControl*>(FindWindow(kTest));
  if (!test) return;
  const std::string target = Individual().ResolvedTarget();
  const std::string tip = PageText(kIndividualHyperlinkTemplate, "txtTestTip", "Click here to test the hyperlink")
                              .ToStdString(wxConvUTF8);
  test->SetTextW(Utf8ToU16(target));
  test->SetTarget(target, tip);
}

// Fills the grid with a row for each appearance, the individual itself included. Rows are added in
// the order of m_duplicates, and SelectDuplicate uses the row number as an index into it, so the
// two must be filled together.
void CIndividualHyperlinkPage::FillDuplicates() {
  m_duplicates.RemoveAll();
  if (!m_grid) return;
  CIndividual& individual = Individual();
  individual.CollectDuplicates(m_duplicates);
  if (m_duplicates.Find(&individual) < 0) m_duplicates.Add(&individual);
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  // Columns are made on the first fill and kept on later ones. The saved layout is loaded after
  // they exist, as it applies to them.
  if (grid.GetColumnCount() == 0) {
    const std::string name = PageText(kIndividualHyperlinkTemplate, "colName", "Name").ToStdString(wxConvUTF8);
    const std::string page = PageText(kIndividualHyperlinkTemplate, "colPage", "ZarqMap").ToStdString(wxConvUTF8);
    GridAddColumn(grid, name.c_str(), 220, 0);
    GridAddColumn(grid, page.c_str(), 140, 0);
    GridMakeAllColumnsReadOnly(grid);
    TextBuffer layout;
    if (RegReadPathValue(kHyperlinkColumnsSetting, layout) && layout.GetLength() > 0) GridLoadLayout(grid, layout);
  }
  for (void* item : m_duplicates) {
    auto* duplicate = static_cast<CIndividual*>(item);
    const std::string name = duplicate->GetFullName();
    std::u16string pageName;
    if (const char* page = duplicate->GetPageName()) AppendPackedToWide(pageName, page);
    const std::string pageText = U16ToUtf8(pageName);
    // The list of cell texts ends with a null. It points into the two strings above, so they must
    // live until the row has been added.
    const char* texts[] = {name.c_str(), pageText.c_str(), nullptr};
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(duplicate));
  }
  // With a single entry, which is the individual itself, there is nowhere to jump to and the grid
  // is disabled. From two entries on it can be used.
  m_grid->Enable(m_duplicates.GetCount() >= 2);
  m_grid->Refresh();
}

// Selects the duplicate of a row in the document's active view. It returns false for a row outside
// the list, for an individual without duplicates, and when there is no document, view or undo view
// to show it in.
bool CIndividualHyperlinkPage::SelectDuplicate(int32_t row) {
  if (row < 0 || row >= m_duplicates.GetCount() || m_duplicates.GetCount() < 2) return false;
  CGlobal* document = Individual().GetOwnerDocument();
  IDocumentView* view = document ? document->GetActiveView() : nullptr;
  IUndoView* target = view ? view->GetUndoView() : nullptr;
  if (!target) return false;
  PtrArray one;
  one.Add(m_duplicates.GetAt(row));
  target->SelectAndShow(one);
  return true;
}

// Only the link and its action are exchanged here; the test control is derived from them and
// refreshed after a load.
void CIndividualHyperlinkPage::DoExchange(ExchangeContext& context) {
  CIndividual& individual = Individual();
  if (wxWindow* link = FindWindow(kHyperlink)) ::ExchangeControl(context, individual, *link, P::kHyperlink, kBindTrim);
  if (wxWindow* action = FindWindow(kAction)) ::ExchangeCombo(context, individual, *action, P::kHyperlinkAction, 0);
  if (!context.IsSaving()) RefreshTest();
}

// ---------------------------------------------------------------------------
// The sheet

int AddIndividualPages(void* sheet, CZarqObject& object, bool) {
  // Returns the number of pages added, and 0 when there is no sheet or the object is not an
  // individual.
  auto* individual = dynamic_cast<CIndividual*>(&object);
  if (!sheet || !individual) return 0;
  // The sheet comes as a void pointer and the cast cannot check it, so the caller must pass a
  // CPropertySheetBase pointer and not one to another base of the sheet.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  s.SetTitleForName(Utf8ToU16(individual->GetFullName()).c_str());
  // Attached before the pages are made, so that their first edits already redraw the related
  // objects. The General page removes the list when it is destroyed, so a sheet that calls this
  // also needs that page.
  AttachDuplicateList(*individual);
  // The pages appear in the order in which they are added here, so the Zarqgram page comes first
  // when it is offered.
  if (IsZarqgramPageOffered()) s.AddPageTranslated(new CZarqgramPage(nullptr, *individual));
  s.AddPageTranslated(new CIndividualGeneralPage(nullptr, *individual));
  s.AddPageTranslated(new CIndividualBirthPage(nullptr, *individual));
  s.AddPageTranslated(new CIndividualDeathPage(nullptr, *individual));
  s.AddPageTranslated(new CEducationListPage(nullptr, *individual));
  s.AddPageTranslated(new COccupationListPage(nullptr, *individual));
  s.AddPageTranslated(new CIndividualContactListPage(nullptr, *individual, P::kContacts));
  const DialogHooks& hooks = GetDialogHooks();
  // The picture and source pages come from a hook that may not be set, and it may also return null
  // for a page; the sheet then simply goes without it.
  if (hooks.makeRecordPage) {
    if (CPropertyPageBase* pictures = hooks.makeRecordPage(nullptr, *individual, kPicturesPageTemplate))
      s.AddPageTranslated(pictures);
    if (CPropertyPageBase* sources = hooks.makeRecordPage(nullptr, *individual, kSourcesPageTemplate))
      s.AddPageTranslated(sources);
  }
  s.AddPageTranslated(new CIndividualHyperlinkPage(nullptr, *individual));
  AddIndividualDisplayPage(nullptr, s, *individual);
  AddIndividualFamilyPage(nullptr, s, *individual);
  s.AddCustomTagPages(nullptr, *individual);
  // The difference also counts pages added by the helpers, which may add none, so it is not a
  // fixed number.
  return s.GetPageCount() - before;
}
