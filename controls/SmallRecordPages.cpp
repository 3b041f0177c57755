/*
 * Builds the property pages of bookmarks, contacts, households and special symbols, and adds them
 * to a property sheet. A page makes its controls under fixed ids in CreateControls, sets in
 * OnInitDialog what is not bound to a property, and pairs control ids with property ids in
 * DoExchange. The contact controls and their exchange are written once in CContactFields, which
 * both the single contact page and the contact list page use. It keeps pointers to the two pickers
 * and the mail button, so MakeContactControls has to run before ExchangeContact can do its whole
 * work. Text typed as a mail or web address becomes a link only through MailLink or WebLink, where
 * an empty result means refused.
 */
#include "controls/SmallRecordPages.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

#include "controls/ControlServices.h"
#include "controls/DateFields.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "controls/EditW.h"
#include "controls/ObjectPageLayout.h"
#include "controls/PickControl.h"
#include "controls/PicturePages.h"
#include "controls/UrlControl.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/pages/ZarqMap.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/catalogue/PropertyTables.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/services/Messages.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Shapes.h"
#include "objects/annotations/Symbols.h"
#include "objects/records/DataRecords.h"

namespace {

// AddContactPages hands this number to the makeRecordPage hook for the last page of a contact's
// sheet.
constexpr uint32_t kReferencesTemplate = 1753;

using objectpages::CaptionGrid;
using objectpages::CaptionLabel;
using objectpages::ElementCaption;
using objectpages::PageText;
using objectpages::TextFieldHeight;

// Some kinds' comments have no name in the catalogue.
wxString CommentCaption(int32_t typeCode, int32_t id) {
  const wxString caption = ElementCaption(typeCode, id);
  return caption.empty() ? PageText(0, "txtComment", "Comment") : caption;
}

// The minimum size stops the sizer from squeezing the text below 220 by 60. ExchangeContact later
// looks at the wxTE_MULTILINE flag set here to decide whether the caller's flags apply to the
// control.
CEditW* MultiLine(wxWindow* parent, int id) {
  auto* edit = new CEditW(parent, id, wxTE_MULTILINE, wxDefaultPosition, wxSize(-1, 60));
  edit->SetMinSize(wxSize(220, 60));
  return edit;
}

CEditW* Field(wxWindow* parent, int id) {
  auto* edit = new CEditW(parent, id);
  edit->SetMinSize(wxSize(160, -1));
  return edit;
}

// A null page is refused here because the pages from makeRecordPage are passed on unchecked. The
// sheet functions below ignore the result and count the sheet's pages instead.
bool AddPage(CPropertySheetBase& sheet, CPropertyPageBase* page) {
  if (!page) return false;
  sheet.AddPageTranslated(page);
  return true;
}

// Comparing page counts also takes in pages that the sheet appends by itself, as AddCustomTagPages
// may. With 2 pages before and 6 now the result is 4.
int CountSince(CPropertySheetBase& sheet, int before) { return sheet.GetPageCount() - before; }

// A text that is one token: no blanks, controls or quotes that a desktop
// opener could split or read as options.
bool IsOneToken(const std::u16string& text) {
  // Ruling out the empty text here is what makes front() in the last line valid. The limit counts
  // UTF-16 units, so a character outside the basic plane uses two of the 2000.
  if (text.empty() || text.size() > 2000) return false;
  for (char16_t c : text)
    if (c <= u' ' || c == 0x7F || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'\\') return false;
  // Only a leading hyphen is refused, since that is where an opener would look for an option;
  // "my-site" passes.
  return text.front() != u'-';
}

// Changes A to Z only, one unit for one, so the result does not depend on the locale and positions
// match the original text. Callers compare on the lowered copy and keep the user's spelling in the
// link.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

std::u16string TrimBlanks(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  // A text of blanks alone ends here; going on would call substr with npos, which throws.
  if (first == std::u16string::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  // For "  ab " first is 2 and last is 3, which gives a length of 2 and the text "ab".
  return text.substr(first, last - first + 1);
}

// True only when the opener reports 0. A refused address arrives as an empty link and an opener
// may not be set; both give false without anything being started.
bool OpenLink(const std::u16string& link) {
  if (link.empty()) return false;
  UrlTargetOpener opener = GetUrlTargetOpener();
  if (!opener) return false;
  return opener(link) == 0;
}

}  // namespace

std::u16string GetActiveViewLocationText(CGlobal* document) {
  IDocumentView* view = document ? document->GetActiveView() : nullptr;
  // The scroll position is what a view keeps for the navigation history.
  auto* navigation = dynamic_cast<INavigationView*>(view);
  // The cast of a null view is null too, so this one test covers a missing document, no active
  // view and a view that keeps no scroll position. Past it both document and view can be used
  // without a check.
  if (!navigation) return {};
  CZarqMap* page = document->GetPage(view->GetCurrentPage());
  const std::u16string name = page ? page->GetPageNameWide() : std::u16string();
  // Scrolled to 120 and 40 on a page named Plan this reads "Position 120,40 @ Plan". Without a
  // current page the name is empty and the text ends after "@ ".
  return u"Position " + Utf8ToU16(std::to_string(navigation->GetScrollX())) + u"," +
         Utf8ToU16(std::to_string(navigation->GetScrollY())) + u" @ " + name;
}

// ---------------------------------------------------------------------------
// Bookmark

CBookmarkPage::CBookmarkPage(void* view, CZarqObject& bookmark)
    : CObjectPropertyPage(view, bookmark, kBookmarkPageTemplate) {}

void CBookmarkPage::CreateControls() {
  const uint32_t t = kBookmarkPageTemplate;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(2);
  fields->Add(CaptionLabel(this, ElementCaption(kTypeBookmark, kBookmarkPropName)), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(Field(this, kName), 1, wxEXPAND);
  fields->Add(CaptionLabel(this, ElementCaption(kTypeBookmark, kBookmarkPropHotKey)), 0, wxALIGN_CENTER_VERTICAL);
  auto* key = new CEditW(this, kHotKey);
  key->SetMaxLength(2);
  key->SetMinSize(wxSize(60, -1));
  fields->Add(key, 0);
  top->Add(fields, 0, wxEXPAND | wxALL, 6);

  auto* go = new wxStaticBoxSizer(wxVERTICAL, this, PageText(t, "grpGoTo", "Go to"));
  // wxRB_GROUP starts the group and the position button, made next without the flag, joins it, so
  // choosing one clears the other. Another radio button put between them with wxRB_GROUP would
  // split the pair.
  go->Add(new wxRadioButton(this, kTargetRadio, PageText(t, "optTarget", "&Object"), wxDefaultPosition,
                            wxDefaultSize, wxRB_GROUP),
          0, wxALL, 3);
  go->Add(new wxStaticText(this, kTargetText, wxEmptyString), 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
  go->Add(new wxRadioButton(this, kPositionRadio, PageText(t, "optPosition", "&Position")), 0, wxALL, 3);
  go->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtCurrentLocation", "Current location:")), 0,
          wxLEFT | wxRIGHT, 24);
  go->Add(new wxStaticText(this, kViewLocation, wxEmptyString), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 24);
  top->Add(go, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(this, ElementCaption(kTypeBookmark, kBookmarkPropComment)), 0, wxALIGN_TOP);
  notes->Add(MultiLine(this, kComment), 1, wxEXPAND);
  // Row 0 is the only row of this grid, and the grid itself is added with proportion 1, so the
  // comment takes the spare height of the page.
  notes->AddGrowableRow(0, 1);
  top->Add(notes, 1, wxEXPAND | wxALL, 6);
  // The page owns the sizer tree from here on and deletes it with itself.
  SetSizer(top);
}

// The two radio buttons are not in kBookmarkFields: they are set here from the bookmark's target
// and read back in OnApply. Without a target the object choice is disabled, which leaves the
// position as the only one.
bool CBookmarkPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* bookmark = dynamic_cast<CBookmark*>(&GetObject());
  const bool hasTarget = bookmark && bookmark->GetTarget();
  if (auto* target = dynamic_cast<wxRadioButton*>(GetItem(kTargetRadio))) {
    target->SetValue(hasTarget);
    target->Enable(hasTarget);
  }
  if (auto* position = dynamic_cast<wxRadioButton*>(GetItem(kPositionRadio))) position->SetValue(!hasTarget);
  if (bookmark && hasTarget)
    if (wxWindow* text = GetItem(kTargetText)) SetWxWindowText(*text, bookmark->GetTargetText());
  // This is where the active view stands now, not the place stored in the bookmark. It is only
  // shown; OnApply does not read it back.
  if (wxWindow* text = GetItem(kViewLocation)) SetWxWindowText(*text, GetActiveViewLocationText(GetObject().GetOwnerDocument()));
  return true;
}

namespace {
const FieldBind kBookmarkFields[] = {
    {CBookmarkPage::kName, kBookmarkPropName, FieldBinding::kControl, kBindTrim},
    {CBookmarkPage::kHotKey, kBookmarkPropHotKey, FieldBinding::kControl, kBindTrim},
    {CBookmarkPage::kComment, kBookmarkPropComment, FieldBinding::kControl},
};
}  // namespace

void CBookmarkPage::DoExchange(ExchangeContext&) {
  BindFields(kBookmarkFields);
}

// The base class applies the bound fields first, and if it fails the target is left alone. The
// target is dropped only when the bookmark has one and the object button is not chosen; a missing
// button counts as not chosen.
bool CBookmarkPage::OnApply() {
  if (!CObjectPropertyPage::OnApply()) return false;
  auto* bookmark = dynamic_cast<CBookmark*>(&GetObject());
  auto* target = dynamic_cast<wxRadioButton*>(GetItem(kTargetRadio));
  if (bookmark && bookmark->GetTarget() && !(target && target->GetValue())) {
    // The bookmark keeps the place it shows, without the object.
    NoteObjectChange(bookmark);
    // The bookmark's own point, zoom and page are handed back to it, so the null target is the
    // only new value in the call. NoteObjectChange stands before the change, as it does in
    // ExchangeContact.
    const POINT at = bookmark->GetPoint();
    bookmark->SetLocation(nullptr, bookmark->GetZoom(), bookmark->GetPage(), at.x, at.y);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Contacts

std::u16string CContactFields::MailLink(const std::u16string& text) {
  std::u16string address = TrimBlanks(text);
  // The prefix is matched in any case and cut off once, then put back in lower case at the end:
  // "MailTo:a@b" gives "mailto:a@b". substr is fine with a text shorter than 7.
  if (Lower(address.substr(0, 7)) == u"mailto:") address = address.substr(7);
  const size_t at = address.find(u'@');
  // There must be exactly one "@" with something on both sides: in "a@" the index is 1 and 1 + 1
  // reaches the size 2, so it is refused. Refusing ":" also stops a second prefix such as
  // "mailto:mailto:a@b", of which only the first was cut. A blank left behind the prefix, as in
  // "mailto: a@b", fails IsOneToken.
  if (!IsOneToken(address) || at == std::u16string::npos || at == 0 || at + 1 >= address.size() ||
      address.find(u'@', at + 1) != std::u16string::npos || address.find(u':') != std::u16string::npos ||
      address.find(u'/') != std::u16string::npos)
    return {};
  return u"mailto:" + address;
}

std::u16string CContactFields::WebLink(const std::u16string& text) {
  std::u16string address = TrimBlanks(text);
  if (!IsOneToken(address)) return {};
  const std::u16string lower = Lower(address);
  const size_t colon = lower.find(u':');
  const size_t slash = lower.find(u'/');
  if (colon != std::u16string::npos && (slash == std::u16string::npos || colon < slash)) {
    // A scheme: the web's only.
    if (lower.rfind(u"http://", 0) != 0 && lower.rfind(u"https://", 0) != 0) return {};
    const size_t host = address.find(u"://") + 3;
    if (host >= address.size() || address[host] == u'/') return {};
    return address;
  }
  // A text that starts like a file path is refused instead of being turned into a host name.
  // IsOneToken has already ruled out the empty text, so front() is valid.
  if (address.front() == u'/' || address.front() == u'.') return {};
  return u"http://" + address;
}

bool CContactFields::OpenMail(const std::u16string& text) { return OpenLink(MailLink(text)); }

bool CContactFields::OpenHomePage(const std::u16string& text) { return OpenLink(WebLink(text)); }

// Makes the controls as children of page and lays them out in into. The handlers bound at the end
// capture this and page by reference, so both must live as long as events can reach them. Calling
// it twice for one page would double the controls and the handlers.
void CContactFields::MakeContactControls(wxWindow& page, wxSizer& into, int mailButtonId) {
  const uint32_t t = kContactPageTemplate;
  auto* fields = CaptionGrid(4);
  fields->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropType)), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(new wxChoice(&page, kType), 1, wxEXPAND);
  fields->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropSource)), 0, wxALIGN_CENTER_VERTICAL);
  m_source = static_cast<CPickControl*>(CreatePickControl(&page, kSource, 0));
  m_source->SetMinSize(wxSize(160, TextFieldHeight(page)));
  fields->Add(m_source, 1, wxEXPAND);
  fields->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropPlace)), 0, wxALIGN_CENTER_VERTICAL);
  m_place = static_cast<CPickControl*>(CreatePickControl(&page, kPlace, 0));
  m_place->SetMinSize(wxSize(160, TextFieldHeight(page)));
  fields->Add(m_place, 1, wxEXPAND);
  // Fills the third cell of the second row, where a caption would stand, so that the summary lands
  // in the fourth column beside the place picker.
  fields->AddSpacer(0);
  fields->Add(new wxStaticText(&page, kPlaceSummary, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxST_ELLIPSIZE_END),
              1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
  into.Add(fields, 0, wxEXPAND | wxALL, 6);

  auto* dates = new wxStaticBoxSizer(wxHORIZONTAL, &page, PageText(t, "grpDates", "Dates"));
  const struct {
    int id;
    int32_t property;
    DateFieldKind kind;
  } dateFields[] = {{kDateStart, kContactPropDateStart, DateFieldKind::kDate},
                    {kDateEnd, kContactPropDateEnd, DateFieldKind::kDate},
                    {kDuration, kContactPropDuration, DateFieldKind::kSpan}};
  for (const auto& d : dateFields) {
    dates->Add(CaptionLabel(&page, ElementCaption(kTypeContact, d.property)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    auto* field = new CDateField(&page, d.id, d.kind);
    // The two dates share the spare width through proportion 1, while the span keeps its 110.
    field->SetMinSize(wxSize(d.kind == DateFieldKind::kSpan ? 110 : 120, -1));
    dates->Add(field, d.kind == DateFieldKind::kSpan ? 0 : 1, wxALL, 4);
  }
  into.Add(dates, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* reach = CaptionGrid(4);
  const struct {
    int id;
    int32_t property;
  } reachFields[] = {{kTelephone, kContactPropTelephone}, {kMobile, kContactPropMobile}, {kFax, kContactPropFax}};
  for (const auto& r : reachFields) {
    reach->Add(CaptionLabel(&page, ElementCaption(kTypeContact, r.property)), 0, wxALIGN_CENTER_VERTICAL);
    reach->Add(Field(&page, r.id), 1, wxEXPAND);
  }
  // Three caption and field pairs use 6 cells of the four columns; the two spacers bring that to
  // 8, so the e-mail starts a new row.
  reach->AddSpacer(0);
  reach->AddSpacer(0);
  reach->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropEmail)), 0, wxALIGN_CENTER_VERTICAL);
  auto* mail = new wxBoxSizer(wxHORIZONTAL);
  mail->Add(Field(&page, kEmail), 1, wxEXPAND);
  m_mailButton = new wxButton(&page, mailButtonId, PageText(t, "btnSendMail", "&Send..."), wxDefaultPosition,
                              wxDefaultSize, wxBU_EXACTFIT);
  mail->Add(m_mailButton, 0, wxLEFT, 4);
  reach->Add(mail, 1, wxEXPAND);
  reach->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropHomepage)), 0, wxALIGN_CENTER_VERTICAL);
  auto* web = new wxBoxSizer(wxHORIZONTAL);
  web->Add(Field(&page, kHomePage), 1, wxEXPAND);
  web->Add(new wxButton(&page, kHomePageButton, PageText(t, "btnOpenHomePage", "&Open..."), wxDefaultPosition,
                        wxDefaultSize, wxBU_EXACTFIT),
           0, wxLEFT, 4);
  reach->Add(web, 1, wxEXPAND);
  into.Add(reach, 0, wxEXPAND | wxALL, 6);

  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(&page, ElementCaption(kTypeContact, kContactPropComment)), 0, wxALIGN_TOP);
  notes->Add(MultiLine(&page, kComment), 1, wxEXPAND);
  notes->AddGrowableRow(0, 1);
  into.Add(notes, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  // The immediate handlers: buttons follow their fields, the summary the
  // place.
  page.Bind(wxEVT_TEXT, [this, &page](wxCommandEvent& event) {
    // Text events of the child fields travel up to the page. Skip lets handlers bound elsewhere
    // see them too, which a handler without it would prevent.
    event.Skip();
    if (event.GetId() == kEmail || event.GetId() == kHomePage) RefreshContactButtons(page);
  });
  // Bound on the button itself, because the contact list page passes wxID_ANY and no fixed id
  // could be matched at the page. The home page button has its own id in both pages and is bound
  // by it below.
  m_mailButton->Bind(wxEVT_BUTTON, [&page](wxCommandEvent&) {
    if (wxWindow* field = page.FindWindow(kEmail)) OpenMail(GetWxWindowText(*field));
  });
  page.Bind(
      wxEVT_BUTTON,
      [&page](wxCommandEvent&) {
        if (wxWindow* field = page.FindWindow(kHomePage)) OpenHomePage(GetWxWindowText(*field));
      },
      kHomePageButton);
  page.Bind(EVT_ZQ_COMBO, [this, &page](CComboEvent& event) {
    event.Skip();
    if (event.GetId() == kPlace) RefreshPlaceSummary(page);
  });
}

// Tests only that the fields are not blank, not that they hold a usable address: "x" enables the
// send button, yet MailLink refuses it when pressed.
void CContactFields::RefreshContactButtons(wxWindow& page) {
  const auto filled = [&page](int id) {
    wxWindow* field = page.FindWindow(id);
    return field && !TrimBlanks(GetWxWindowText(*field)).empty();
  };
  if (m_mailButton) m_mailButton->Enable(filled(kEmail));
  if (wxWindow* web = page.FindWindow(kHomePageButton)) web->Enable(filled(kHomePage));
}

void CContactFields::RefreshPlaceSummary(wxWindow& page) {
  wxWindow* summary = page.FindWindow(kPlaceSummary);
  if (!summary) return;
  auto* place = m_place ? dynamic_cast<CPlace*>(m_place->GetReferencedObject(false)) : nullptr;
  // Without a place the summary is emptied, so the text of an earlier place or record does not
  // stay on the page.
  SetWxWindowText(*summary, place ? place->GetSummary() : std::u16string());
  page.Layout();
}

// Runs in both directions, as context.IsSaving() tells. The contact is a parameter of its own
// because it need not be the page's object: the list page passes its current record.
void CContactFields::ExchangeContact(CObjectPropertyPage& page, ExchangeContext& context, CZarqObject& contact,
                                     int32_t flags) {
  for (CPickControl* pick : {m_place, m_source}) {
    if (!pick) continue;
    const int32_t id = pick == m_place ? kContactPropPlace : kContactPropSource;
    // On loading the picker is tied to this contact's property, and its property id is noted if
    // the context keeps such a map. The rest of the loop body is for saving only.
    if (!context.IsSaving()) {
      pick->BindProperty(&contact, id);
      if (context.ids) context.ids->Set(pick, static_cast<uint32_t>(id));
      continue;
    }
    IRuntimeObject* chosen = pick->GetReferencedObject(true);
    PropertyValue current;
    contact.GetProperty(id, current, 0);
    PtrArray list;
    current.ToList(list, 0);
    // Nothing is noted or written when the choice is what the contact already holds: no object on
    // either side, or the same object first in the list. Otherwise each save would record a change
    // that the user did not make.
    if ((list.IsEmpty() && !chosen) || (!list.IsEmpty() && list.GetAt(0) == chosen)) continue;
    PropertyValue value;
    // When the picker has been emptied the value stays as constructed and is still written, since
    // the test above let through only a contact that had an object.
    if (chosen) value.SetObject(chosen);
    NoteObjectChange(&contact);
    // A refused value marks the picker as the control in error, and the loop goes on to the other
    // picker and the fields.
    if (contact.SetProperty(id, value, kPropFlagTyped) != kPropOk) context.Fail(pick);
  }
  ::ExchangeCombo(context, contact, *page.FindWindow(kType), kContactPropType, 0);
  BindDateFields(context, contact, page, kDateStart, kContactPropDateStart, kDateEnd, kContactPropDateEnd, kDuration,
                 kContactPropDuration);
  const struct {
    int id;
    int32_t property;
    int32_t flags;
  } texts[] = {{kEmail, kContactPropEmail, kBindTrim},
               {kHomePage, kContactPropHomepage, kBindTrim},
               {kTelephone, kContactPropTelephone, kBindTrim},
               {kMobile, kContactPropMobile, kBindTrim},
               {kFax, kContactPropFax, kBindTrim},
               {kComment, kContactPropComment, 0}};
  // The caller's flags are added to those of the table for one-line fields. The list page passes
  // kBindTextLimit and the single page 0, so the telephone gets kBindTrim with the limit in the
  // list and kBindTrim alone on the single page; the comment gets 0 in both.
  for (const auto& t : texts) {
    wxWindow* control = page.FindWindow(t.id);
    if (!control) continue;
    // GTK's text view takes no length limit; the limit is for one-line fields.
    const bool multiLine = control->HasFlag(wxTE_MULTILINE);
    ::ExchangeControl(context, contact, *control, t.property, t.flags | (multiLine ? 0 : flags));
  }
  // Brings the buttons and the summary in line with the contact just loaded, which may be another
  // record than before. While the user edits, the bound handlers do this.
  if (!context.IsSaving()) {
    RefreshContactButtons(page);
    RefreshPlaceSummary(page);
  }
}

CContactPage::CContactPage(void* view, CZarqObject& contact)
    : CObjectPropertyPage(view, contact, kContactPageTemplate) {}

void CContactPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  MakeContactControls(*this, *top, kMailButton);
  SetSizer(top);
}

void CContactPage::DoExchange(ExchangeContext& context) { ExchangeContact(*this, context, GetObject(), 0); }

CContactListPage::CContactListPage(void* view, CZarqObject& owner, int32_t listPropertyId)
    : CRecordListPage(view, owner, kContactListPageTemplate, listPropertyId) {}

void CContactListPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddGridAndButtons(this, *top, 110);
  // 1014 is the list's Delete button here.
  MakeContactControls(*this, *top, wxID_ANY);
  SetSizer(top);
}

// The caller gets a bare pointer without a count: the table is static so that it outlives the
// call, and the {0, 0} row marks its end. New columns belong before that row.
const ColumnDef* CContactListPage::GridColumns() const {
  // What tells a person's contacts apart: the kind, the time and the summary.
  static const ColumnDef columns[] = {
      {kContactPropType, 0x31000078},      {kContactPropDateStart, 0x31000064},
      {kContactPropDateEnd, 0x31000064},   {kContactPropSummary, 0x310000C8},
      {0, 0},
  };
  return columns;
}

void CContactListPage::ExchangeRecord(ExchangeContext& context) {
  CZarqObject* contact = GetCurrentRecord();
  // Without a current record nothing is read or written, and the controls keep what they show.
  if (contact) ExchangeContact(*this, context, *contact, kBindTextLimit);
}

// ---------------------------------------------------------------------------
// Household

CHouseholdPage::CHouseholdPage(void* view, CZarqObject& household)
    : CObjectPropertyPage(view, household, kHouseholdPageTemplate) {}

void CHouseholdPage::CreateControls() {
  const uint32_t t = kHouseholdPageTemplate;
  using namespace Props::Household;
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, PageText(t, "txtMembers", "Members of the household:")), 0,
           wxLEFT | wxRIGHT | wxTOP, 6);
  // The grid starts without columns; OnInitDialog adds them with the rows.
  m_grid = new CGridWindow(this, kMembers, 0, nullptr, wxDefaultPosition, wxSize(380, 140));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 6);

  auto* look = CaptionGrid(4);
  look->Add(CaptionLabel(this, ElementCaption(kTypeHousehold, kDisplayPattern)), 0, wxALIGN_CENTER_VERTICAL);
  look->Add(new wxChoice(this, kPattern), 1, wxEXPAND);
  look->Add(CaptionLabel(this, ElementCaption(kTypeHousehold, kPositionSize)), 0, wxALIGN_CENTER_VERTICAL);
  look->Add(new wxChoice(this, kSize), 1, wxEXPAND);
  // Each control id is paired with its property so that the caption and the picker of a row belong
  // together. Each pass fills two cells, and both colours share one row of the four columns.
  for (const auto& [id, property] : {std::pair{kLineColor, kDisplayColorLine}, std::pair{kFillColor, kDisplayColorFill}}) {
    look->Add(CaptionLabel(this, ElementCaption(kTypeHousehold, property)), 0, wxALIGN_CENTER_VERTICAL);
    look->Add(new wxColourPickerCtrl(this, id), 0);
  }
  top->Add(look, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  auto* notes = CaptionGrid(2);
  notes->Add(CaptionLabel(this, CommentCaption(kTypeHousehold, kComment)), 0, wxALIGN_TOP);
  notes->Add(MultiLine(this, kComment), 1, wxEXPAND);
  notes->AddGrowableRow(0, 1);
  top->Add(notes, 0, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

// The member list is shown read-only and is not part of DoExchange, so it is filled here by hand.
// Rows are cleared each time but columns are added only when there are none, so a second call
// leaves no duplicates.
bool CHouseholdPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  auto* household = dynamic_cast<CHousehold*>(&GetObject());
  if (!m_grid || !household) return true;
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  if (grid.GetColumnCount() == 0) {
    const std::string name = PageText(kHouseholdPageTemplate, "colName", "Name").ToStdString(wxConvUTF8);
    const std::string kind = PageText(kHouseholdPageTemplate, "colKind", "Kind").ToStdString(wxConvUTF8);
    GridAddColumn(grid, name.c_str(), 220, 0);
    GridAddColumn(grid, kind.c_str(), 120, 0);
    GridMakeAllColumnsReadOnly(grid);
  }
  // The items come as untyped pointers, so they are first cast back to IRuntimeObject and only
  // then tested with dynamic_cast, which needs a real class type to start from. Items that are not
  // a CZarqObject are left out.
  for (void* item : household->Members()) {
    auto* member = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    if (!member) continue;
    const std::string name = member->GetDisplayName();
    const char* kind = member->GetKindDisplayName();
    // The first entry points into name, which must therefore stay alive until the row has been
    // added. A missing kind becomes an empty text because a null pointer ends the array.
    const char* texts[] = {name.c_str(), kind ? kind : "", nullptr};
    // The row carries the member's address as a plain number. That does not keep the member alive,
    // so it can be used only as long as the member exists.
    GridAddRowTexts(grid, texts, reinterpret_cast<uintptr_t>(member));
  }
  m_grid->Refresh();
  return true;
}

namespace {
using HHP = CHouseholdPage;
namespace PHH = Props::Household;
// What the last value of a row means depends on its binding: flags for the comment and the size,
// but a colour constant for the line colour, cast to the type of the flags. The bindings of two
// rows cannot be swapped without it.
const FieldBind kHouseholdFields[] = {
    {HHP::kComment, PHH::kComment, FieldBinding::kControl, kBindTrim},
    {HHP::kLineColor, PHH::kDisplayColorLine, FieldBinding::kValueControl, static_cast<int32_t>(kHouseholdDefaultLine)},
    {HHP::kFillColor, PHH::kDisplayColorFill, FieldBinding::kValueControl},
    {HHP::kPattern, PHH::kDisplayPattern, FieldBinding::kCombo},
    {HHP::kSize, PHH::kPositionSize, FieldBinding::kCombo, kBindOpenEnum},
};
const FieldBind kSpecialSymbolFields[] = {
    {CSpecialSymbolPage::kSymbol, Props::SpecialSymbol::kSymbol, FieldBinding::kCombo},
    {CSpecialSymbolPage::kColor, Props::SpecialSymbol::kColor, FieldBinding::kValueControl,
     static_cast<int32_t>(kColorExplicitBlack)},
    {CSpecialSymbolPage::kComment, Props::SpecialSymbol::kComment, FieldBinding::kControl, kBindTrim},
};
}  // namespace

void CHouseholdPage::DoExchange(ExchangeContext&) { BindFields(kHouseholdFields); }

// ---------------------------------------------------------------------------
// Special symbol

CSpecialSymbolPage::CSpecialSymbolPage(void* view, CZarqObject& symbol)
    : CObjectPropertyPage(view, symbol, kSpecialSymbolPageTemplate) {}

void CSpecialSymbolPage::CreateControls() {
  using namespace Props::SpecialSymbol;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = CaptionGrid(2);
  // The page class has its own kSymbol, kColor and kComment for the control ids, and a class
  // member is found before a name from a using directive. The property ids are therefore written
  // with their namespace.
  fields->Add(CaptionLabel(this, ElementCaption(kTypeSpecialSymbol, Props::SpecialSymbol::kSymbol)), 0,
              wxALIGN_CENTER_VERTICAL);
  fields->Add(new wxChoice(this, kSymbol), 1, wxEXPAND);
  fields->Add(CaptionLabel(this, ElementCaption(kTypeSpecialSymbol, Props::SpecialSymbol::kColor)), 0,
              wxALIGN_CENTER_VERTICAL);
  fields->Add(new wxColourPickerCtrl(this, kColor), 0);
  fields->Add(CaptionLabel(this, CommentCaption(kTypeSpecialSymbol, Props::SpecialSymbol::kComment)), 0, wxALIGN_TOP);
  fields->Add(MultiLine(this, kComment), 1, wxEXPAND);
  // Rows count from 0: symbol, colour, then the comment in row 2, which takes the spare height.
  fields->AddGrowableRow(2, 1);
  top->Add(fields, 1, wxEXPAND | wxALL, 6);
  SetSizer(top);
}

void CSpecialSymbolPage::DoExchange(ExchangeContext&) { BindFields(kSpecialSymbolFields); }

// ---------------------------------------------------------------------------
// The sheets

int AddBookmarkPages(void* sheet, CZarqObject& object, bool) {
  // The cast is unchecked, so the caller must have passed a CPropertySheetBase pointer as the void
  // pointer. The same holds for the three functions below.
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  AddPage(s, new CBookmarkPage(nullptr, object));
  return CountSince(s, before);
}

int AddContactPages(void* sheet, CZarqObject& object, bool) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  const DialogHooks& hooks = GetDialogHooks();
  // The order of the calls is the order of the pages. When the hook is not set, the first and the
  // last page are left out and the returned count is lower by those two.
  if (hooks.makeRecordPage) AddPage(s, hooks.makeRecordPage(nullptr, object, kPicturesPageTemplate));
  AddPage(s, new CContactPage(nullptr, object));
  s.AddCustomTagPages(nullptr, object);
  if (hooks.makeRecordPage) AddPage(s, hooks.makeRecordPage(nullptr, object, kReferencesTemplate));
  return CountSince(s, before);
}

int AddHouseholdPages(void* sheet, CZarqObject& object, bool) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  // This sheet takes its title from the household; the other three functions leave the title
  // alone.
  s.SetTitleForObject(object);
  AddPage(s, new CHouseholdPage(nullptr, object));
  return CountSince(s, before);
}

int AddSpecialSymbolPages(void* sheet, CZarqObject& object, bool) {
  auto& s = *static_cast<CPropertySheetBase*>(sheet);
  const int before = s.GetPageCount();
  AddPage(s, new CSpecialSymbolPage(nullptr, object));
  return CountSince(s, before);
}
