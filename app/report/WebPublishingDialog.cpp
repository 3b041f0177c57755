/*
 * Runs three modal dialogs for publishing a report to the web, each wrapped by a function at the
 * end that hands its result back only on OK. The first edits a web connection: it parses a
 * connection text into fields, shows the matching address, and on Add or OK checks the directory,
 * formats the fields back into a text and saves the list. It can open the second, which asks the
 * web service for a new account and returns the user name. The third only asks for a password. In
 * each of them CreateControls must have run before OnInitDialog, which uses the controls it made.
 */
#include "app/report/WebPublishingDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/DialogTable.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/WebRequest.h"
#include "online/WebService.h"

namespace {

// Stands in for an empty report name, and doubles as a marker: SwitchKind takes a directory equal
// to this for one the user did not choose and may replace it.
constexpr char16_t kDefaultFtpDirectory[] = u"ZarquelReport";
// The longest directory kept without asking: 20 UTF-16 units pass, 21 bring up the question in
// CheckDirectory.
constexpr size_t kLongDirectory = 20;
// Id of the message that opens the failure text in CCreateAccountDialog::OnOk; its one argument is
// the email.
constexpr uint32_t kAccountErrorLead = 102;
constexpr int kWebFieldWidth = 300;

// A missing and an empty translation are treated alike: both give the English text, so a control
// never ends up without its label.
wxString DialogText(uint32_t dialog, const char* key, const char* english) {
  const char* text = GetDialogText(dialog, key);
  return wxString::FromUTF8(text && *text ? text : english);
}

wxString PublishingText(const char* key, const char* english) { return DialogText(kWebPublishingDialogId, key, english); }

// Looks a message up by its key and formats it with `args`. When the key has no id, `english`
// comes back as it stands, without the arguments, so it must read well with no placeholders in it.
std::u16string MessageKeyText(const char* key, const char* english, std::initializer_list<FormatArg> args) {
  const uint32_t id = GetMessageIdByKey(key);
  std::vector<FormatArg> list(args);
  // The argument array ends with a null entry, which is not counted: for one argument the list
  // holds two entries and the count passed on is 1. With no arguments it still gives data() an
  // element to point to.
  list.push_back(FormatArg(nullptr));
  if (!id) return Utf8ToU16(english);
  return FormatMessageText(id, static_cast<uint32_t>(args.size()) | MSGF_KIND_WIDE,
                           FormatArgs(list.data(), static_cast<int>(args.size())));
}

// --------------------------------------------------------------- 240

class CWebPublishingDialog final : public CDialogBase {
 public:
  // An empty report name becomes the default directory name here, so m_reportName is never empty
  // when it is offered as a directory.
  CWebPublishingDialog(wxWindow* parent, std::u16string destination, std::u16string reportName)
      : CDialogBase(kWebPublishingDialogId, parent),
        m_destination(std::move(destination)),
        m_reportName(reportName.empty() ? std::u16string(kDefaultFtpDirectory) : std::move(reportName)) {}

  // The text of the last successful Keep, or the one passed in if there was none. Add sets it too,
  // so it counts only when the dialog ended with OK.
  const std::u16string& Destination() const { return m_destination; }

 protected:
  void CreateControls() override {
    SetTitle(PublishingText("txtCaption", "Web Publishing"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts the group and the FTP button created next joins it, so one of the two is
    // on at a time. That is why Kind() can ask the FTP button alone.
    m_service = new wxRadioButton(this, kWebServiceRadioId,
                                  PublishingText("radService", "Publish to my &account on the Zarquel publishing site"),
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_ftp = new wxRadioButton(this, kWebFtpRadioId, PublishingText("radFtp", "Publish to my website via &FTP"));
    sizer->Add(m_service, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_ftp, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // Makes one label and its field. The label is created just before the field because tab order
    // follows creation order, and on Windows the & key of a label moves to the control after it.
    auto field = [&](int32_t labelId, const wxString& label, int32_t id, long style = 0) {
      grid->Add(new wxStaticText(this, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
      auto* edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(kWebFieldWidth, -1), style);
      grid->Add(edit, 1, wxEXPAND);
      return edit;
    };
    m_server = field(wxID_ANY, PublishingText("txtServer", "&Server name:"), kWebServerId);
    m_server->SetMaxLength(kMaxWebServer);
    m_port = field(wxID_ANY, PublishingText("txtPort", "P&ort:"), kWebPortId);
    // Five characters are enough for the highest port, 65535.
    m_port->SetMaxLength(5);
    m_directory = field(wxID_ANY, PublishingText("txtDirectory", "Web &directory (optional):"), kWebDirectoryId);
    m_directory->SetMaxLength(kMaxWebDirectory);
    m_user = field(kWebUserLabelId, PublishingText("txtUser", "Login &Username:"), kWebUserId);
    m_user->SetMaxLength(kMaxWebUser);
    m_password = field(wxID_ANY, PublishingText("txtPassword", "&Password (optional):"), kWebPasswordId, wxTE_PASSWORD);
    m_password->SetMaxLength(kMaxWebPassword);
    // Fills the label column, so that the check box and button land in the second column, under
    // the fields. Without it every later cell would shift by one.
    grid->AddSpacer(0);
    auto* passwordRow = new wxBoxSizer(wxHORIZONTAL);
    m_savePassword = new wxCheckBox(this, kWebSavePasswordId, PublishingText("chkSavePassword", "Sa&ve the password"));
    m_savePassword->SetValue(true);
    passwordRow->Add(m_savePassword, 1, wxALIGN_CENTER_VERTICAL);
    m_createAccount = new wxButton(this, kWebCreateAccountId, PublishingText("btnCreateAccount", "&Create Account..."));
    passwordRow->Add(m_createAccount, 0, wxLEFT, 10);
    grid->Add(passwordRow, 1, wxEXPAND);
    m_url = field(wxID_ANY, PublishingText("txtUrl", "U&RL equivalent:"), kWebUrlId);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);

    // The address can be long: the browse link has a line of its own.
    m_browse = new wxHyperlinkCtrl(this, kWebBrowseLinkId, "Browse", "about:blank", wxDefaultPosition, wxDefaultSize,
                                   wxHL_CONTEXTMENU | wxNO_BORDER | wxHL_ALIGN_LEFT);
    sizer->Add(m_browse, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* links = new wxBoxSizer(wxHORIZONTAL);
    m_tips = new wxHyperlinkCtrl(this, kWebTipsLinkId, PublishingText("lnkTips", "Web Publishing Tips"), "about:blank");
    m_login = new wxHyperlinkCtrl(this, kWebLoginLinkId,
                                  PublishingText("lnkLogin", "Login to view all my published reports"), "about:blank");
    links->Add(m_tips, 0, wxRIGHT, 24);
    links->Add(m_login, 0);
    sizer->Add(links, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListCtrl(this, kWebListId, wxDefaultPosition, wxSize(470, 150), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(PublishingText("colKind", "Kind"), wxLIST_FORMAT_LEFT, 70);
    m_list->AppendColumn(PublishingText("colServer", "Server"), wxLIST_FORMAT_LEFT, 170);
    m_list->AppendColumn(PublishingText("colDirectory", "Directory"), wxLIST_FORMAT_LEFT, 120);
    m_list->AppendColumn(PublishingText("colUser", "User"), wxLIST_FORMAT_LEFT, 100);
    listRow->Add(m_list, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, kWebAddId, PublishingText("btnAdd", "&Add")), 0, wxEXPAND | wxBOTTOM, 6);
    buttons->Add(new wxButton(this, kWebRemoveId, PublishingText("btnRemove", "Re&move")), 0, wxEXPAND);
    listRow->Add(buttons, 0, wxLEFT, 8);
    sizer->Add(listRow, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);

    m_service->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SwitchKind(WebConnectionKind::Service); });
    m_ftp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SwitchKind(WebConnectionKind::Ftp); });
    // Edits of these four fields refresh the address; the password is not among them. The port is
    // included because it is a field of the connection the address is made from.
    for (wxTextCtrl* edit : {m_server, m_directory, m_user, m_port})
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        if (!m_filling) FollowUrl();
      });
    m_url->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
      e.Skip();
      // Typing an address stops FollowUrl from replacing it for FTP. Clearing the field lifts that
      // again, and the next edit of another field fills the address in.
      if (!m_filling) m_urlTyped = !m_url->GetValue().empty();
      UpdateBrowseLink();
    });
    m_createAccount->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreateAccount(); });
    FindWindow(kWebAddId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    FindWindow(kWebRemoveId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnSelect(e.GetIndex()); });
    // The address is read at the moment of the click, so the link's own "about:blank" is only a
    // placeholder. As the handler does not call Skip, wxWidgets does not open that placeholder
    // itself.
    m_browse->Bind(wxEVT_HYPERLINK,
                   [this](wxHyperlinkEvent&) { BrowsePublishedReport(FromWxString(m_url->GetValue())); });
    m_tips->Bind(wxEVT_HYPERLINK,
                 [](wxHyperlinkEvent&) { BrowsePublishedReport(u"https://" + PublishingSiteHost() + u"/tips"); });
    m_login->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { OnLogin(); });
    // Handled on the button and not skipped, so the press does not go on to the dialog's standard
    // OK handling: the dialog closes only if OnOk calls EndDialog.
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    m_texts = LoadWebConnections();
    FillList();
    WebConnection first;
    // What to show first, in order: the report's current destination, the first saved connection,
    // and failing both a new service connection with the report name as its directory.
    bool have = !m_destination.empty() && ParseWebConnection(m_destination, first);
    if (!have && !m_texts.empty()) have = ParseWebConnection(m_texts.front(), first);
    if (!have) {
      first.kind = WebConnectionKind::Service;
      first.directory = m_reportName;
    }
    Fill(first);
    // Measured after Fill, because ShowKind and UpdateBrowseLink change label texts that the
    // minimum size has to take in.
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent();
    // With a connection loaded the directory is the likely thing to change; without one the user
    // name is still empty, so typing starts there.
    FocusItem(have ? kWebDirectoryId : kWebUserId);
    return true;
  }

 private:
  WebConnectionKind Kind() const { return m_ftp->GetValue() ? WebConnectionKind::Ftp : WebConnectionKind::Service; }

  // Loads a connection into the fields, replacing what was there. The server and port are set here
  // only for FTP, since ShowKind sets them for the service. The flag does not nest: it is cleared
  // before ShowKind and FollowUrl, which raise and clear it themselves.
  void Fill(const WebConnection& c) {
    m_filling = true;
    m_ftp->SetValue(c.kind == WebConnectionKind::Ftp);
    m_service->SetValue(c.kind == WebConnectionKind::Service);
    m_directory->ChangeValue(ToWxString(c.directory));
    m_user->ChangeValue(ToWxString(c.user));
    m_password->ChangeValue(ToWxString(c.password));
    m_url->ChangeValue(ToWxString(c.url));
    // An address that came with the connection counts as typed, so the FollowUrl call below leaves
    // it alone for FTP. For the service it is worked out afresh in any case.
    m_urlTyped = !c.url.empty();
    if (c.kind == WebConnectionKind::Ftp) {
      m_server->ChangeValue(ToWxString(c.server));
      // Port 0 means none was given and is shown as 21, the standard FTP port.
      m_port->ChangeValue(wxString::Format("%d", c.port ? c.port : 21));
    }
    m_filling = false;
    ShowKind();
    FollowUrl();
  }

  // The fields the kind fixes: the service's site and port, the labels.
  void ShowKind() {
    // For FTP the server and port stay as Fill or SwitchKind left them; for the service they are
    // overwritten and locked, as is the address.
    const bool ftp = Kind() == WebConnectionKind::Ftp;
    if (!ftp) {
      m_filling = true;
      m_server->ChangeValue(ToWxString(PublishingSiteHost()));
      m_port->ChangeValue("80");
      m_filling = false;
    }
    m_server->Enable(ftp);
    m_port->Enable(ftp);
    m_url->Enable(ftp);
    m_createAccount->Enable(!ftp);
    m_login->Enable(!ftp);
    if (wxWindow* label = FindWindow(kWebUserLabelId))
      label->SetLabel(ftp ? PublishingText("txtUser", "Login &Username:")
                          : PublishingText("txtUserService", "Login &Username or Email:"));
    Layout();
  }

  // Runs after the user has picked the other radio button, so Kind() already gives the new kind
  // when ShowKind and FollowUrl ask for it. User name and password are carried over unchanged.
  void SwitchKind(WebConnectionKind kind) {
    m_filling = true;
    const std::u16string directory = FromWxString(m_directory->GetValue());
    if (kind == WebConnectionKind::Ftp) {
      // Only an empty directory gets the default. With the report name "Smith", a directory
      // "Smith" stays when going to FTP, while an empty one becomes the default name and turns
      // into "Smith" on the way back to the service.
      if (directory.empty()) m_directory->ChangeValue(ToWxString(kDefaultFtpDirectory));
      m_url->ChangeValue(wxString());
      m_urlTyped = false;
      // The field still holds the service's site, which is no FTP server of the user's, so it is
      // emptied for them to fill in.
      m_server->ChangeValue(wxString());
      m_port->ChangeValue("21");
    } else if (directory.empty() || directory == kDefaultFtpDirectory) {
      m_directory->ChangeValue(ToWxString(m_reportName));
    }
    m_filling = false;
    ShowKind();
    FollowUrl();
  }

  // Reads the controls into a connection without checking them; Keep calls CheckDirectory first.
  // The address is taken over only for FTP and stays unset for the service.
  WebConnection Fields() const {
    WebConnection c;
    c.kind = Kind();
    c.server = FromWxString(m_server->GetValue());
    c.directory = FromWxString(m_directory->GetValue());
    c.user = FromWxString(m_user->GetValue());
    c.password = FromWxString(m_password->GetValue());
    // atoi gives 0 for an empty field or text that does not start with a number; Fill shows such a
    // 0 as 21. The service's port is 80 whatever the field says.
    c.port = c.kind == WebConnectionKind::Ftp ? std::atoi(m_port->GetValue().utf8_string().c_str()) : 80;
    if (c.kind == WebConnectionKind::Ftp) c.url = FromWxString(m_url->GetValue());
    return c;
  }

  void FollowUrl() {
    // Only an FTP address can be the user's own. The service's field is disabled, so its address
    // is always refreshed, even if m_urlTyped is still set.
    if (m_urlTyped && Kind() == WebConnectionKind::Ftp) return;
    m_filling = true;
    m_url->ChangeValue(ToWxString(WebConnectionUrl(Fields())));
    m_filling = false;
    UpdateBrowseLink();
  }

  // ChangeValue sends no text event, so FollowUrl calls this itself; the address field's handler
  // calls it for typed changes.
  void UpdateBrowseLink() {
    std::u16string url = FromWxString(m_url->GetValue());
    m_browse->Enable(!url.empty());
    // The link opens the whole address; its label shows at most a line.
    constexpr size_t kShown = 64;
    // 64 characters are shown whole; from 65 on, the first 63 and the ellipsis make 64 again. Only
    // the local copy is cut, the field keeps the full address.
    if (url.size() > kShown) url = url.substr(0, kShown - 1) + u"\u2026";
    m_browse->SetLabel(url.empty() ? wxString("Browse") : "Browse " + ToWxString(url));
    // The best size is cached, so it has to be dropped before GetBestSize can measure the new
    // label.
    m_browse->InvalidateBestSize();
    m_browse->SetSize(m_browse->GetBestSize());
    Layout();
  }

  void FillList() {
    // The list is rebuilt whole, and the selection goes with the old rows: after Add or Remove
    // nothing is selected until the user picks a row.
    m_list->DeleteAllItems();
    long row = 0;
    for (const std::u16string& text : m_texts) {
      WebConnection c;
      if (!ParseWebConnection(text, c)) continue;
      const long at = m_list->InsertItem(row, c.kind == WebConnectionKind::Ftp ? "FTP" : "Service");
      m_list->SetItem(at, 1, ToWxString(c.server));
      m_list->SetItem(at, 2, ToWxString(c.directory));
      m_list->SetItem(at, 3, ToWxString(c.user));
      m_list->SetItemData(at, row);
      ++row;
    }
  }

  // Picking a row overwrites whatever is being edited in the fields, with no question asked.
  void OnSelect(long index) {
    if (index < 0 || static_cast<size_t>(index) >= m_texts.size()) return;
    WebConnection c;
    if (ParseWebConnection(m_texts[static_cast<size_t>(index)], c)) Fill(c);
  }

  // The checks of OK and Add; false leaves the user in the directory field.
  bool CheckDirectory() {
    const std::u16string directory = FromWxString(m_directory->GetValue());
    // The message gets the length and the full address, so the user can judge the result. Any
    // answer but Yes stops the save; Yes goes on to the character check.
    if (directory.size() > kLongDirectory) {
      const std::u16string url = FromWxString(m_url->GetValue());
      const int answer = ShowMessage(MB_YESNO | MB_ICONQUESTION, GetMessageIdByKey("msgWebDirectoryLongUrl1"),
                                     2 | MSGF_KIND_WIDE, static_cast<int>(directory.size()), url.c_str());
      if (answer != IDYES) {
        FocusItem(kWebDirectoryId);
        return false;
      }
    }
    // Stripping serves as the test: if it changes nothing, there is nothing to ask.
    const std::u16string stripped = StripUnsafeWebDirectoryChars(directory);
    if (stripped != directory) {
      const int answer = ShowMessage(MB_YESNOCANCEL | MB_ICONQUESTION, GetMessageIdByKey("msgWebDirectoryDangerous0"),
                                     1 | MSGF_KIND_WIDE, directory.c_str());
      // SetValue, unlike ChangeValue, sends a text event, so the address follows the cleaned
      // directory.
      if (answer == IDYES) m_directory->SetValue(ToWxString(stripped));
      // Only No keeps the directory as typed and goes on. Yes also returns false: the user sees
      // the cleaned name first and has to press OK or Add again. Cancel goes back with the text
      // unchanged.
      if (answer != IDNO) {
        FocusItem(kWebDirectoryId);
        return false;
      }
    }
    return true;
  }

  // Builds the connection's text and keeps it first; false when a check
  // sent the user back.
  bool Keep() {
    if (!CheckDirectory()) return false;
    const WebConnection c = Fields();
    // Two texts are made from the same fields: this one carries the password for the coming run,
    // while the one put in the saved list has it only if the box is ticked.
    m_destination = FormatWebConnection(c, true);
    RememberWebConnection(m_texts, FormatWebConnection(c, m_savePassword->GetValue()));
    // Saved at once, not on OK: a connection kept with Add stays in the list even if the dialog is
    // then cancelled.
    SaveWebConnections(m_texts);
    FillList();
    return true;
  }

  void OnAdd() { Keep(); }

  void OnOk() {
    // When a check sent the user back, the dialog stays open.
    if (Keep()) EndDialog(IDOK);
  }

  void OnRemove() {
    const long index = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // GetNextItem gives -1 when no row is selected, and then nothing happens.
    if (index < 0 || static_cast<size_t>(index) >= m_texts.size()) return;
    m_texts.erase(m_texts.begin() + index);
    // Takes effect at once and is not undone by Cancel. The fields keep their contents, so OK or
    // Add would put the same connection back.
    SaveWebConnections(m_texts);
    FillList();
  }

  void OnCreateAccount() {
    std::u16string user = FromWxString(m_user->GetValue());
    // `user` goes in as typed and comes back as the name the service gave. It is written back only
    // on success, so a cancelled dialog leaves the field alone.
    if (ShowCreatePublishingAccount(this, user, FromWxString(m_directory->GetValue()))) {
      // SetValue rather than ChangeValue, so that the text event brings the address up to date
      // with the new name.
      m_user->SetValue(ToWxString(user));
      FocusItem(kWebPasswordId);
    }
  }

  void OnLogin() {
    std::u16string url = u"https://" + PublishingSiteHost() + u"/account?E=";
    for (const std::u16string& part : {FromWxString(m_user->GetValue()), FromWxString(m_password->GetValue())}) {
      url += EncodeUserInfo(part);
      if (url.find(u"&P=") == std::u16string::npos) url += u"&P=";
    }
    BrowsePublishedReport(url);
  }

  std::u16string m_destination;
  std::u16string m_reportName;
  // The saved connections as texts, in the order of the saved list; Keep and OnRemove change it
  // and store it straight away.
  std::vector<std::u16string> m_texts;
  // True while the code itself sets fields, so that the text handlers do not take that for typing.
  // A plain flag, not a counter: a nested use would clear it too early.
  bool m_filling = false;
  // True while the address field holds text the user typed or a loaded connection brought; it
  // keeps FollowUrl from overwriting it for FTP.
  bool m_urlTyped = false;
  // The controls belong to the dialog as their parent window, and wxWidgets destroys them with it;
  // these pointers must not be deleted here.
  wxRadioButton* m_service = nullptr;
  wxRadioButton* m_ftp = nullptr;
  wxTextCtrl* m_server = nullptr;
  wxTextCtrl* m_port = nullptr;
  wxTextCtrl* m_directory = nullptr;
  wxTextCtrl* m_user = nullptr;
  wxTextCtrl* m_password = nullptr;
  wxTextCtrl* m_url = nullptr;
  wxCheckBox* m_savePassword = nullptr;
  wxButton* m_createAccount = nullptr;
  wxHyperlinkCtrl* m_browse = nullptr;
  wxHyperlinkCtrl* m_tips = nullptr;
  wxHyperlinkCtrl* m_login = nullptr;
  wxListCtrl* m_list = nullptr;
};

// -------------------------------------------------------------- 1563

class CCreateAccountDialog final : public CDialogBase {
 public:
  // Asks for an email and a user name and has the service make the account. `directory` is not
  // editable here; it only completes the address shown.
  CCreateAccountDialog(wxWindow* parent, std::u16string user, std::u16string directory)
      : CDialogBase(kCreateAccountDialogId, parent), m_user(std::move(user)), m_directory(std::move(directory)) {}
  const std::u16string& User() const { return m_user; }

 protected:
  void CreateControls() override {
    SetTitle(DialogText(kCreateAccountDialogId, "txtCaption", "Create Account"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, DialogText(kCreateAccountDialogId, "txtEmail", "&Email:")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_email = new wxTextCtrl(this, kAccountEmailFieldId, wxString(), wxDefaultPosition, wxSize(kWebFieldWidth, -1));
    m_email->SetMaxLength(kMaxAccountEmail);
    grid->Add(m_email, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, DialogText(kCreateAccountDialogId, "txtUser", "&Username:")), 0,
              wxALIGN_CENTER_VERTICAL);
    m_userField = new wxTextCtrl(this, kAccountUserFieldId, ToWxString(m_user), wxDefaultPosition, wxSize(kWebFieldWidth, -1));
    m_userField->SetMaxLength(kMaxWebUser);
    grid->Add(m_userField, 1, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                DialogText(kCreateAccountDialogId, "txtAddress",
                                           "Web address where your report will be published")),
               0, wxLEFT | wxRIGHT, 10);
    m_address = new wxStaticText(this, kAccountAddressId, wxString());
    sizer->Add(m_address, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizer(sizer);
    // Both fields share one refresh: the user name changes the address shown, the email decides
    // whether OK is enabled.
    m_email->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { RefreshAddress(); });
    m_userField->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { RefreshAddress(); });
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    // ChangeValue sends no event, so RefreshAddress is called by hand; without it the address
    // would be blank and the state of OK would not match the email.
    m_email->ChangeValue(ToWxString(GetAccountEmail()));
    RefreshAddress();
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent();
    FocusItem(m_email->GetValue().empty() ? kAccountEmailFieldId : kAccountUserFieldId);
    return true;
  }

 private:
  void RefreshAddress() {
    const std::u16string user = FromWxString(m_userField->GetValue());
    // For the user "ann" and the directory "Smith" the address ends in "/ann/Smith"; while the
    // name is empty "[username]" holds its place.
    m_address->SetLabel(ToWxString(u"https://" + PublishingSiteHost() + u"/" + (user.empty() ? u"[username]" : user) +
                                   u"/" + m_directory));
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(LooksLikeEmail(FromWxString(m_email->GetValue())));
    Layout();
  }

  // One "@" with text before it and a dotted domain after it, no blanks.
  static bool LooksLikeEmail(const std::u16string& email) {
    const size_t at = email.find(u'@');
    if (at == 0 || at == std::u16string::npos || email.find(u'@', at + 1) != std::u16string::npos) return false;
    if (email.find_first_of(u" \t") != std::u16string::npos) return false;
    const size_t dot = email.find(u'.', at + 2);
    return dot != std::u16string::npos && dot + 1 < email.size();
  }

  // Makes the account while the dialog stays open; only success ends it. Without a session nothing
  // is sent or saved, and after an error the user can change the fields and try again.
  void OnOk() {
    if (!EnsureInternetSession()) return;
    const std::u16string email = FromWxString(m_email->GetValue());
    const std::u16string user = FromWxString(m_userField->GetValue());
    // Stored before the request, so the email is offered the next time even if the account could
    // not be made.
    SaveAccountEmail(email.c_str());
    WebServiceCall call;
    WebRequest request;
    request.Begin("CreateAccount");
    request.AddParamWide("Username", user.c_str());
    request.AddParam("For", "PublishReport");
    request.AddUsageAndEnd(nullptr);
    call.Invoke(request);
    const int32_t server = ServerCodeOf(call.Error().GetCode());
    // These two codes are the success path: the name is taken from the answer and the dialog ends
    // with IDOK.
    if (server == 100 || server == 101) {
      const XmlNode* name = nullptr;
      // Searches the answer's tree below the root with a stack instead of recursion, so the depth
      // at which the name stands does not matter. The inner loop does not stop at a match: among
      // the children of one node the last Username with a value is taken.
      std::vector<const XmlNode*> stack{call.Answer().Root()};
      while (!stack.empty() && !name) {
        const XmlNode* node = stack.back();
        stack.pop_back();
        for (const XmlNode* c = node->firstChild; c; c = c->next) {
          if (c->NameIs("Username") && c->value) name = c;
          stack.push_back(c);
        }
      }
      // The service's name wins over the typed one; without one in the answer the typed name is
      // kept. `name` points into the answer held by `call`, so it is copied while `call` still
      // exists.
      m_user = name ? Utf8ToU16(name->value) : user;
      m_userField->ChangeValue(ToWxString(m_user));
      std::u16string text = MessageKeyText("msgWebAccountCreated0", "Your account was created.", {FormatArg(m_user.c_str())});
      text += u"\n\n" + MessageKeyText("txtCheckFolderJunkMail", "If the mail does not arrive, look in your junk mail folder.", {});
      AppMessageBox(MB_OK | MB_ICONINFORMATION, text);
      EndDialog(IDOK);
      return;
    }
    // The one failure the user can mend by choosing another name, so it has its own message and
    // puts the focus back in that field.
    if (server == 1004) {
      ShowMessage(MB_OK | MB_ICONWARNING, GetMessageIdByKey("msgUsernameTaken0"), 1 | MSGF_KIND_WIDE, user.c_str());
      FocusItem(kAccountUserFieldId);
      return;
    }
    // As in MessageKeyText, the null entry closes the array and is not counted. The call's own
    // error text follows on the next line.
    const FormatArg args[] = {FormatArg(email.c_str()), FormatArg(nullptr)};
    std::u16string text = FormatMessageText(kAccountErrorLead, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1));
    text += u"\n";
    text += call.Error().GetMessage(true);
    AppMessageBox(MB_OK | MB_ICONWARNING, text);
  }

  std::u16string m_user;
  std::u16string m_directory;
  wxTextCtrl* m_email = nullptr;
  wxTextCtrl* m_userField = nullptr;
  wxStaticText* m_address = nullptr;
};

// -------------------------------------------------------------- 1548

class CPublishLoginDialog final : public CDialogBase {
 public:
  // Shows the connection as fixed text with a password field below it. It works on a copy, so the
  // caller's connection does not change while the prompt is open.
  CPublishLoginDialog(wxWindow* parent, const WebConnection& connection)
      : CDialogBase(kPublishLoginDialogId, parent), m_connection(connection) {}
  // Meant to be read after DoModal has returned: the control exists as long as the dialog object
  // does. Before CreateControls has run the result is empty.
  std::u16string Password() const { return m_password ? FromWxString(m_password->GetValue()) : std::u16string(); }

 protected:
  void CreateControls() override {
    SetTitle(DialogText(kPublishLoginDialogId, "txtCaption", "Login"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto row = [&](const wxString& label, int32_t id, const std::u16string& value) {
      grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(new wxStaticText(this, id, ToWxString(value)), 1, wxEXPAND);
    };
    row(DialogText(kPublishLoginDialogId, "txtServer", "Server:"), kLoginServerId, m_connection.server);
    row(DialogText(kPublishLoginDialogId, "txtUser", "Username:"), kLoginUserId, m_connection.user);
    row(DialogText(kPublishLoginDialogId, "txtUrl", "Address:"), kLoginUrlId, WebConnectionUrl(m_connection));
    grid->Add(new wxStaticText(this, wxID_ANY, DialogText(kPublishLoginDialogId, "txtPassword", "&Password:")), 0,
              wxALIGN_CENTER_VERTICAL);
    // Starts empty even if the connection already has a password. An empty entry is not refused
    // either, so OK can return an empty password.
    m_password = new wxTextCtrl(this, kLoginPasswordId, wxString(), wxDefaultPosition, wxSize(kWebFieldWidth, -1),
                                wxTE_PASSWORD);
    m_password->SetMaxLength(kMaxWebPassword);
    grid->Add(m_password, 1, wxEXPAND);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent();
    FocusItem(kLoginPasswordId);
    return true;
  }

 private:
  WebConnection m_connection;
  wxTextCtrl* m_password = nullptr;
};

}  // namespace

// The dialog gets its own copies, so `destination` stays untouched until OK. Changes to the saved
// list do not wait for that.
void ShowWebPublishing(wxWindow* parent, std::u16string& destination, const std::u16string& reportName) {
  CWebPublishingDialog dialog(parent, destination, reportName);
  if (dialog.DoModal() == IDOK) destination = dialog.Destination();
}

bool ShowCreatePublishingAccount(wxWindow* parent, std::u16string& user, const std::u16string& directory) {
  CCreateAccountDialog dialog(parent, user, directory);
  if (dialog.DoModal() != IDOK) return false;
  // Copied before the dialog object goes out of scope, since User() returns a reference to its
  // member.
  user = dialog.User();
  return true;
}

bool AskPublishingPassword(wxWindow* parent, WebConnection& connection) {
  CPublishLoginDialog dialog(parent, connection);
  if (dialog.DoModal() != IDOK) return false;
  // Only the password changes. It is not written to the saved connections here.
  connection.password = dialog.Password();
  return true;
}
