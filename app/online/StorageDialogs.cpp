/*
 * Runs three dialogs around files kept online: a database browser that opens or saves, an inbox
 * that downloads or deletes, and a form that sends a document to a user or backs it up. The
 * service calls run in place, and the lists change after a call has succeeded, so a failure leaves
 * the rows as they were. Opening and saving are callbacks from the caller; a dialog closes with OK
 * when the callback or the sending reports success. The lists lead back to m_rows by line number
 * in the browser and by item data in the inbox, where headings stand between the rows.
 */
#include "app/online/StorageDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/online/AccountPasswordDialog.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"
#include "online/Account.h"
#include "online/ErrorMessages.h"
#include "online/WebService.h"
#include "platform/WinTypes.h"

namespace {

constexpr uint32_t kMsgLoginMissing = 95;
constexpr uint32_t kMsgRecipientMissing = 96;
constexpr size_t kMaxRecipient = 260;
constexpr const char16_t* kDefaultExtension = u".zql";

// Takes off blanks and tabs at both ends but leaves line breaks, which the multi-line comment
// field can hold. A text of blanks alone is emptied by the first loop, so the second has nothing
// to do.
std::u16string Trimmed(std::u16string text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  size_t first = 0;
  while (first < text.size() && (text[first] == u' ' || text[first] == u'\t')) ++first;
  return text.substr(first);
}

std::u16string TrimmedField(wxWindow* window) {
  auto* edit = dynamic_cast<wxTextCtrl*>(window);
  return edit ? Trimmed(FromWxString(edit->GetValue())) : std::u16string();
}

// Folds the letters A to Z alone: "Plan.ZQL" equals "plan.zql", while accented letters that differ
// in case stay different.
bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Kilobytes are rounded up: 1023 shows as "1023 B", 1024 as "1 KB" and 1025 already as "2 KB".
// Zero and negative sizes show as blank.
wxString SizeText(int64_t size) {
  if (size <= 0) return wxString();
  if (size < 1024) return wxString::Format("%lld B", static_cast<long long>(size));
  return wxString::Format("%lld KB", static_cast<long long>((size + 1023) / 1024));
}

bool PromptAccount() { return PromptPasswordForAccount(); }

// The grid has two columns, so label and field must go in as a pair, in this order, for the rows
// to line up.
wxStaticText* AddLabelled(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* field) {
  auto* text = new wxStaticText(parent, wxID_ANY, label);
  grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(field, 1, wxEXPAND);
  return text;
}

}  // namespace

// A missing or empty translation falls back to the English text, which is read as UTF-8 like the
// translation.
wxString OnlineDialogText(uint32_t dialogId, const char* key, const char* english) {
  const char* text = GetDialogText(dialogId, key);
  return wxString::FromUTF8(text && *text ? text : english);
}

// ---------------------------------------------------------------------------
// Database (1580)

CDatabaseDialog::CDatabaseDialog(OpenAction open, wxWindow* parent)
    : CDialogBase(kDatabaseDialogId, parent), m_open(std::move(open)) {}

// The name given here is put into the name field by OnInitDialog; m_open stays empty in this mode.
CDatabaseDialog::CDatabaseDialog(SaveAction save, std::u16string name, wxWindow* parent)
    : CDialogBase(kDatabaseDialogId, parent), m_save(std::move(save)), m_name(std::move(name)) {}

void CDatabaseDialog::CreateControls() {
  SetTitle(IsSaveMode() ? OnlineDialogText(kDatabaseDialogId, "txtCaptionSave", "Save File to Database")
                        : OnlineDialogText(kDatabaseDialogId, "txtCaptionOpen", "Open File from Database"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // wxLC_EDIT_LABELS is what lets OnRename and OnNewFolder edit a name in place.
  m_list = new wxListCtrl(this, kStorageListId, wxDefaultPosition, wxSize(560, 260),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
  m_list->AppendColumn(OnlineDialogText(kDatabaseDialogId, "colName", "Name"), wxLIST_FORMAT_LEFT, 230);
  m_list->AppendColumn(OnlineDialogText(kDatabaseDialogId, "colSize", "Size"), wxLIST_FORMAT_RIGHT, 80);
  m_list->AppendColumn(OnlineDialogText(kDatabaseDialogId, "colCreated", "Created"), wxLIST_FORMAT_LEFT, 120);
  m_list->AppendColumn(OnlineDialogText(kDatabaseDialogId, "colModified", "Modified"), wxLIST_FORMAT_LEFT, 120);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(new wxStaticText(this, kStorageNameLabelId, OnlineDialogText(kDatabaseDialogId, "txtFileName", "File &name:")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER bound below.
  auto* name = new wxTextCtrl(this, kStorageNameId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  name->SetMaxLength(260);
  nameRow->Add(name, 1, wxEXPAND);
  sizer->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* tools = new wxBoxSizer(wxHORIZONTAL);
  tools->Add(new wxButton(this, kStorageNewFolderId, OnlineDialogText(kDatabaseDialogId, "btnNewFolder", "New &Folder")));
  tools->Add(new wxButton(this, kStorageRenameId, OnlineDialogText(kDatabaseDialogId, "btnRename", "&Rename")), 0,
             wxLEFT, 6);
  tools->Add(new wxButton(this, kStorageDeleteId, OnlineDialogText(kDatabaseDialogId, "btnDelete", "&Delete")), 0,
             wxLEFT, 6);
  sizer->Add(tools, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxStaticText(this, kStorageStatusId, wxString(), wxDefaultPosition, wxSize(540, -1),
                              wxST_NO_AUTORESIZE),
             0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);
  if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) {
    ok->SetLabel(IsSaveMode() ? OnlineDialogText(kDatabaseDialogId, "btnSave", "&Save")
                              : OnlineDialogText(kDatabaseDialogId, "btnOpen", "&Open"));
    // The event is not skipped, so the dialog stays open until OnOk itself ends it.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  }
  name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnOk(); });
  FindWindow(kStorageNewFolderId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNewFolder(); });
  FindWindow(kStorageRenameId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); });
  FindWindow(kStorageDeleteId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) { OnActivated(static_cast<int>(event.GetIndex())); });
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
    const long line = event.GetIndex();
    // Picking a file while saving offers its name for overwriting. Picking a folder keeps what was
    // typed, so the user can look for a place without losing the name.
    if (IsSaveMode() && line >= 0 && static_cast<size_t>(line) < m_rows.size() && !m_rows[line].folder)
      SetItemTextWide(kStorageNameId, m_rows[line].name.c_str());
  });
  m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) { OnEndLabelEdit(event); });
}

bool CDatabaseDialog::OnInitDialog() {
  OnInitDialogTranslated();
  // Hidden before the sizer measures the dialog, so that no room is kept for them when opening.
  if (!IsSaveMode()) {
    HideItem(kStorageNameId);
    HideItem(kStorageNameLabelId);
  }
  SetItemTextWide(kStorageNameId, m_name.c_str());
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  // The first listing runs once the window shows, so the user sees what
  // it is waiting for.
  CallAfter([this] { ListFolder(u""); });
  FocusItem(IsSaveMode() ? kStorageNameId : kStorageListId);
  return true;
}

void CDatabaseDialog::SetStatus(const std::u16string& text) {
  if (wxWindow* status = GetItem(kStorageStatusId)) {
    // An "&" in a file name would otherwise be taken as a mnemonic mark and vanish from the label.
    status->SetLabel(wxControl::EscapeMnemonics(ToWxString(text)));
    // Paints the text now: the service call that usually follows holds up the event loop, and an
    // ordinary repaint would come after it.
    status->Update();
  }
}

// Clears the progress text first so that it does not stand behind the error window. The call must
// still be alive, as the error is read from it.
void CDatabaseDialog::TellFailure(DatabaseCall& call, const std::u16string& lead) {
  SetStatus(u"");
  ShowErrorMessageText(call.Error(), lead.c_str());
}

// Makes the folder the current one if its listing succeeds. On failure the user stays in the old
// folder with its rows, and the caller gets false.
bool CDatabaseDialog::ListFolder(const std::u16string& folderId) {
  SetStatus(OnlineText("logFetchingFiles", "Fetching files from database..."));
  DatabaseCall call;
  std::vector<StorageRow> rows;
  if (StorageFilesList(call, folderId, rows) != 0) {
    TellFailure(call, OnlineText("msgListFilesError1", "Unable to connect to server to list files.\n\n{0}\n",
                                 Utf8ToU16(call.Url()).c_str()));
    return false;
  }
  // Folder and rows change together: m_folder is where OnOk saves and OnNewFolder creates, so it
  // has to be the folder on the screen. It is set before m_rows is replaced because folderId is a
  // reference and could point into a row.
  m_folder = folderId;
  m_rows = std::move(rows);
  FillList();
  SetStatus(u"");
  return true;
}

// Line i shows m_rows[i], without sorting. SelectedRow and the event handlers use the line as an
// index, so the list has to be refilled whenever rows are added, removed or reordered.
void CDatabaseDialog::FillList() {
  m_list->DeleteAllItems();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const StorageRow& row = m_rows[i];
    // The brackets exist in the list alone; m_rows keeps the bare name, which is why the editor's
    // text is set separately before a rename.
    const wxString name = row.folder ? "[" + ToWxString(row.name) + "]" : ToWxString(row.name);
    const long line = m_list->InsertItem(static_cast<long>(i), name);
    m_list->SetItem(line, 1, row.folder ? wxString() : SizeText(row.size));
    m_list->SetItem(line, 2, ToWxString(row.created));
    m_list->SetItem(line, 3, ToWxString(row.modified));
  }
}

int CDatabaseDialog::SelectedRow() const {
  const long line = m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  // Gives -1 for no selection and also for a line beyond the rows, so callers can index m_rows
  // with any result that is not negative.
  return line >= 0 && static_cast<size_t>(line) < m_rows.size() ? static_cast<int>(line) : -1;
}

// A double click enters a folder and acts as OK on a file.
void CDatabaseDialog::OnActivated(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
  if (m_rows[row].folder) {
    // Copied out because ListFolder takes a reference and replaces m_rows, the owner of the
    // original.
    const std::u16string id = m_rows[row].id;
    ListFolder(id);
    return;
  }
  // OnOk reads the name from the field when saving, so the field must hold this row's name first.
  if (IsSaveMode()) SetItemTextWide(kStorageNameId, m_rows[row].name.c_str());
  OnOk();
}

void CDatabaseDialog::OnOk() {
  if (!IsSaveMode()) {
    const int row = SelectedRow();
    // With nothing selected the dialog stays open without a message.
    if (row < 0) return;
    if (m_rows[row].folder) {
      const std::u16string id = m_rows[row].id;
      ListFolder(id);
      return;
    }
    // A missing callback or one that returns false keeps the dialog open for another try.
    if (m_open && m_open(m_rows[row].id, m_folder)) EndDialogOk();
    return;
  }
  std::u16string name = TrimmedField(GetItem(kStorageNameId));
  if (name.empty()) {
    AppMessageBox(MB_ICONWARNING, OnlineText("msgFileNameEmpty", "Please enter a valid file name."));
    FocusItem(kStorageNameId);
    return;
  }
  // Any dot counts as an extension: "plan" becomes "plan.zql", but "plan.v2" stays as typed. This
  // comes before the search below, so that "plan" is found to clash with a stored "plan.zql".
  if (name.find(u'.') == std::u16string::npos) name += kDefaultExtension;
  // Stays empty for a new file; an overwrite takes over the id of the existing row.
  std::u16string id;
  // Compares with the files of the folder shown, ignoring case. Folders are passed over, so a file
  // may share a folder's name without a question.
  for (const StorageRow& row : m_rows) {
    if (row.folder || !SameNameNoCase(row.name, name)) continue;
    const std::u16string question =
        OnlineText("msgFileOverwrite0", "The file '{0}' already exists.\n\nDo you want to overwrite this file?",
                   name.c_str());
    // Any answer but Yes goes back to the name field with nothing saved.
    if (AppMessageBox(MB_YESNO | MB_ICONQUESTION, question) != IDYES) {
      FocusItem(kStorageNameId);
      return;
    }
    id = row.id;
    break;
  }
  if (m_save && m_save(id, name, m_folder)) EndDialogOk();
}

// The create call takes no name and hands back no row, so the folder is listed again and the new
// entry is searched for by the name "New Folder".
void CDatabaseDialog::OnNewFolder() {
  SetStatus(OnlineText("logCreatingFolder", "Creating new folder to database..."));
  DatabaseCall call;
  if (StorageFolderCreate(call, m_folder) != 0) {
    TellFailure(call, OnlineText("msgCreateFolderError0", "Unable to create folder '{0}'.", u"New Folder"));
    return;
  }
  if (!ListFolder(m_folder)) return;
  // The new folder is offered for its own name at once.
  for (size_t i = m_rows.size(); i-- > 0;) {
    // Searching from the end picks the last row of that name if there are several.
    if (m_rows[i].folder && m_rows[i].name == u"New Folder") {
      m_list->SetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_list->EnsureVisible(static_cast<long>(i));
      // The native list on Windows edits a label only while it has the focus.
      m_list->SetFocus();
      // Replaces the bracketed text, so the editor starts with the bare name.
      m_list->SetItemText(static_cast<long>(i), ToWxString(m_rows[i].name));
      m_list->EditLabel(static_cast<long>(i));
      break;
    }
  }
}

void CDatabaseDialog::OnRename() {
  const int row = SelectedRow();
  // The row named ".." is excluded here and in OnDelete.
  if (row < 0 || m_rows[row].name == u"..") return;
  m_list->SetFocus();
  // The editor starts with the bare name, not the folder's brackets.
  m_list->SetItemText(row, ToWxString(m_rows[row].name));
  // This just opens the editor; the rename itself happens in OnEndLabelEdit.
  m_list->EditLabel(row);
}

// Each path past the index check vetoes the edit and refills the list later from m_rows, so the
// list never keeps the raw text of the editor. The refill waits for CallAfter because deleting the
// items inside the list's own event would take away the one it is still working on.
void CDatabaseDialog::OnEndLabelEdit(wxListEvent& event) {
  const long line = event.GetIndex();
  if (line < 0 || static_cast<size_t>(line) >= m_rows.size()) return;
  StorageRow& row = m_rows[line];
  const std::u16string name = Trimmed(FromWxString(event.GetLabel()));
  // A cancelled, blank or unchanged name makes no service call.
  if (event.IsEditCancelled() || name.empty() || name == row.name) {
    event.Veto();
    CallAfter([this] { FillList(); });
    return;
  }
  SetStatus(OnlineText("logRenaming1", "Renaming folder '{0}' to '{1}'...", row.name.c_str(), name.c_str()));
  DatabaseCall call;
  if (StorageFileRename(call, row.id, name) != 0) {
    event.Veto();
    TellFailure(call, OnlineText("msgRenameError0", "Unable to rename to folder '{0}'.", name.c_str()));
    CallAfter([this] { FillList(); });
    return;
  }
  // Changed after the service has accepted the name, so the refill after a failure shows the old
  // one.
  row.name = name;
  SetStatus(u"");
  // Vetoed after a success as well: accepting the label would show a folder without its brackets
  // until the refill.
  event.Veto();
  CallAfter([this] { FillList(); });
}

void CDatabaseDialog::OnDelete() {
  const int row = SelectedRow();
  if (row < 0 || m_rows[row].name == u"..") return;
  const std::u16string name = m_rows[row].name;
  if (AppMessageBox(MB_YESNO | MB_ICONQUESTION,
                    OnlineText("msgStorageDelete0", "Are you sure you want to permanently delete file '{0}'?",
                               name.c_str())) != IDYES)
    return;
  SetStatus(OnlineText("logDeletingFile", "Deleting file from database..."));
  DatabaseCall call;
  if (StorageFileDelete(call, m_rows[row].id) != 0) {
    TellFailure(call, OnlineText("msgDeleteError0", "Unable to delete file '{0}'.", name.c_str()));
    return;
  }
  // The row is taken out here instead of listing the folder again. The refill then brings the line
  // numbers back in step with the shorter m_rows.
  m_rows.erase(m_rows.begin() + row);
  FillList();
  SetStatus(u"");
}

// ---------------------------------------------------------------------------
// Inbox (1581)

CInboxDialog::CInboxDialog(IsOpenQuery isOpen, OpenFile open, wxWindow* parent)
    : CDialogBase(kInboxDialogId, parent), m_isOpen(std::move(isOpen)), m_openFile(std::move(open)) {}

void CInboxDialog::CreateControls() {
  SetTitle(OnlineDialogText(kInboxDialogId, "txtCaption", "Open Inbox and Online Backups"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListCtrl(this, kInboxListId, wxDefaultPosition, wxSize(700, 280), wxLC_REPORT | wxLC_SINGLE_SEL);
  m_list->AppendColumn(OnlineDialogText(kInboxDialogId, "colFile", "File"), wxLIST_FORMAT_LEFT, 320);
  m_list->AppendColumn(OnlineDialogText(kInboxDialogId, "colModified", "Modified"), wxLIST_FORMAT_LEFT, 120);
  m_list->AppendColumn(OnlineDialogText(kInboxDialogId, "colSize", "Size"), wxLIST_FORMAT_RIGHT, 70);
  m_list->AppendColumn(OnlineDialogText(kInboxDialogId, "colComment", "Comment"), wxLIST_FORMAT_LEFT, 180);
  sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
  sizer->Add(new wxStaticText(this, kInboxStatusId, wxString(), wxDefaultPosition, wxSize(620, -1),
                              wxST_NO_AUTORESIZE),
             0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kInboxOpenId, OnlineDialogText(kInboxDialogId, "btnOpen", "&Open")));
  buttons->Add(new wxButton(this, kInboxDeleteId, OnlineDialogText(kInboxDialogId, "btnDelete", "&Delete")), 0, wxLEFT, 6);
  buttons->Add(new wxButton(this, kInboxAccountId, OnlineDialogText(kInboxDialogId, "btnChangeAccount", "Change &Account...")),
               0, wxLEFT, 6);
  buttons->AddStretchSpacer();
  // The wxID_CANCEL id gives this button the dialog's stock closing, so it needs no handler here.
  buttons->Add(new wxButton(this, wxID_CANCEL, OnlineDialogText(0, "btnClose", "Close")));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);
  FindWindow(kInboxOpenId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpen(); });
  FindWindow(kInboxDeleteId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  FindWindow(kInboxAccountId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeAccount(); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnOpen(); });
}

bool CInboxDialog::OnInitDialog() {
  OnInitDialogTranslated();
  // A folder path that is already set is kept.
  if (m_folderPath.empty()) m_folderPath = GetOnlineDocumentsFolder();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  // Lets the window appear before the listing, which may take time or ask for the password.
  PostDeferredInit();
  return true;
}

// The result is not needed: after a failure the list stays empty, and changing the account lists
// again.
void CInboxDialog::OnDeferredInit() { List(); }

void CInboxDialog::SetStatus(const std::u16string& text) {
  if (wxWindow* status = GetItem(kInboxStatusId)) {
    status->SetLabel(wxControl::EscapeMnemonics(ToWxString(text)));
    status->Update();
  }
}

bool CInboxDialog::List() {
  SetStatus(OnlineText("msgConnectingToZarquel", "Connecting to Zarquel web site..."));
  WebServiceCall call;
  std::vector<InboxRow> rows;
  const uint32_t rc = InboxFileListing(call, &PromptAccount, rows);
  // Cleared before the result is looked at, so the text is gone in both outcomes.
  SetStatus(u"");
  if (rc) {
    ShowErrorMessageText(call.Error(), OnlineText("msgDownloadListError",
                                                  "Unable to get the list of your files from the Zarquel web site.")
                                           .c_str());
    return false;
  }
  m_rows = std::move(rows);
  FillList();
  return true;
}

void CInboxDialog::FillList() {
  m_list->DeleteAllItems();
  // -1 marks a row without a line, which remains for a row of none of the three groups.
  m_lineOfRow.assign(m_rows.size(), -1);
  long line = 0;
  for (InboxGroup group : {InboxGroup::kReceived, InboxGroup::kSent, InboxGroup::kBackups}) {
    bool headed = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      const InboxRow& row = m_rows[i];
      if (row.group != group) continue;
      if (!headed) {
        const long heading = m_list->InsertItem(line++, wxString::FromUTF8(InboxGroupTitle(group)));
        wxFont bold = m_list->GetFont();
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        m_list->SetItemFont(heading, bold);
        // -1 tells SelectedRow that this line stands for no file.
        m_list->SetItemData(heading, -1);
        headed = true;
      }
      const long at = m_list->InsertItem(line++, "    " + ToWxString(row.title));
      m_list->SetItem(at, 1, ToWxString(row.modified));
      m_list->SetItem(at, 2, SizeText(row.size));
      m_list->SetItem(at, 3, ToWxString(row.comment));
      // Headings shift the lines, so the index into m_rows travels with the item.
      m_list->SetItemData(at, static_cast<long>(i));
      m_lineOfRow[i] = static_cast<int>(at);
    }
  }
}

// Selecting a heading gives -1 like selecting nothing, so Open and Delete do nothing on it.
int CInboxDialog::SelectedRow() const {
  const long line = m_list ? m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  if (line < 0) return -1;
  // Item data comes back unsigned; the cast to long restores the -1 of a heading.
  const long row = static_cast<long>(m_list->GetItemData(line));
  return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? static_cast<int>(row) : -1;
}

void CInboxDialog::OnOpen() {
  const int index = SelectedRow();
  if (index < 0) return;
  const InboxRow& row = m_rows[index];
  // Rows without a file name go by their title, in the question to m_isOpen as in the messages.
  const std::u16string& name = row.fileName.empty() ? row.title : row.fileName;
  // Asked before the download, so a refusal leaves no new file in the folder.
  if (m_isOpen && m_isOpen(name)) {
    AppMessageBox(MB_ICONINFORMATION,
                  OnlineText("msgFileAlreadyOpened1", "The file '{0}' is already open. Close it before opening the "
                                                      "copy of your account.",
                             name.c_str()));
    return;
  }
  SetStatus(OnlineText("logDownloadingFile", "Downloading file..."));
  ErrorInfo error;
  std::string path;
  const uint32_t rc = DownloadInboxFile(row, m_folderPath, path, error);
  SetStatus(u"");
  if (rc) {
    ShowErrorMessageText(error, OnlineText("msgDownloadFileError0", "Unable to download file '{0}'.", name.c_str())
                                    .c_str());
    return;
  }
  // The dialog stays open if the downloaded file could not be opened.
  if (m_openFile && m_openFile(path)) EndDialogOk();
}

void CInboxDialog::OnDelete() {
  const int index = SelectedRow();
  if (index < 0) return;
  // A copy, so that the name and the id do not depend on m_rows during the question and the call.
  const InboxRow row = m_rows[index];
  const std::u16string& name = row.fileName.empty() ? row.title : row.fileName;
  if (AppMessageBox(MB_YESNO | MB_ICONQUESTION,
                    OnlineText("msgFileDelete0",
                               "Are you sure you want to permanently delete file '{0}' from your Zarquel account?",
                               name.c_str())) != IDYES)
    return;
  WebServiceCall call;
  if (InboxFileDelete(call, row.id, &PromptAccount) != 0) {
    ShowErrorMessageText(call.Error(), OnlineText("msgFileDeleteError0",
                                                  "Unable to delete file '{0}' from your Zarquel account.",
                                                  name.c_str())
                                           .c_str());
    return;
  }
  m_rows.erase(m_rows.begin() + index);
  // The refill is needed beyond the missing line: the rows behind the deleted one have moved down
  // by one, and the item data holds their indexes.
  FillList();
}

// A prompt that is not confirmed leaves the list alone.
void CInboxDialog::OnChangeAccount() {
  if (PromptPasswordForAccount()) List();
}

// ---------------------------------------------------------------------------
// Send File (1781) and Online Backup (1782)

CSendDocumentDialog::CSendDocumentDialog(bool send, CGlobal& document, std::u16string documentName, wxWindow* parent)
    : CDialogBase(send ? kSendFileDialogId : kOnlineBackupDialogId, parent),
      m_send(send),
      m_document(document),
      m_documentName(std::move(documentName)) {}

void CSendDocumentDialog::CreateControls() {
  // The constructor picked the id by mode, so one set of keys finds the texts of either dialog.
  const uint32_t id = GetTemplateId();
  SetTitle(m_send ? OnlineDialogText(id, "txtCaption", "Send File") : OnlineDialogText(id, "txtCaption", "Online Backup"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  const wxSize field(300, -1);
  AddLabelled(this, grid, OnlineDialogText(id, "txtEmail", "&Email:"),
              new wxTextCtrl(this, kSendEmailId, wxString(), wxDefaultPosition, field));
  AddLabelled(this, grid, OnlineDialogText(id, "txtPassword", "&Password:"),
              new wxTextCtrl(this, kSendPasswordId, wxString(), wxDefaultPosition, field, wxTE_PASSWORD));
  // Fills the label column so that the check box stands under the fields.
  grid->AddSpacer(1);
  grid->Add(new wxCheckBox(this, kSendRememberId, OnlineDialogText(id, "chkRememberPassword", "&Remember password")));
  // These fields do not exist in a backup, so later code must test m_send before using them.
  if (m_send) {
    AddLabelled(this, grid, OnlineDialogText(id, "txtFirstName", "&First name:"),
                new wxTextCtrl(this, kSendFirstNameId, wxString(), wxDefaultPosition, field));
    AddLabelled(this, grid, OnlineDialogText(id, "txtLastName", "&Last name:"),
                new wxTextCtrl(this, kSendLastNameId, wxString(), wxDefaultPosition, field));
    auto* recipient = new wxTextCtrl(this, kSendRecipientId, wxString(), wxDefaultPosition, field);
    recipient->SetMaxLength(kMaxRecipient);
    AddLabelled(this, grid, OnlineDialogText(id, "txtRecipient", "&Send to (email):"), recipient);
  }
  AddLabelled(this, grid, OnlineDialogText(id, "txtDocument", "Document:"),
              new wxTextCtrl(this, kSendDocumentNameId, wxString(), wxDefaultPosition, field, wxTE_READONLY));
  AddLabelled(this, grid, OnlineDialogText(id, "txtComment", "&Comment:"),
              new wxTextCtrl(this, kSendCommentId, wxString(), wxDefaultPosition, wxSize(300, 70), wxTE_MULTILINE));
  sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
}

bool CSendDocumentDialog::OnInitDialog() {
  OnInitDialogTranslated();
  FillAccountControls(dynamic_cast<wxTextCtrl*>(GetItem(kSendEmailId)),
                      dynamic_cast<wxTextCtrl*>(GetItem(kSendPasswordId)),
                      dynamic_cast<wxCheckBox*>(GetItem(kSendRememberId)));
  SetItemTextWide(kSendDocumentNameId, m_documentName.c_str());
  if (m_send) {
    SetItemTextWide(kSendFirstNameId, ReadAccountSetting("FirstName", kMaxParamTextUnits).c_str());
    SetItemTextWide(kSendLastNameId, ReadAccountSetting("LastName", kMaxParamTextUnits).c_str());
    SetItemTextWide(kSendRecipientId, GetProfileString(kProfileSettings, kSendToUserEmailValue, u"").c_str());
  }
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  // Starts at the first thing the user still has to give: the address without an account,
  // otherwise the recipient when sending or the comment for a backup.
  FocusItem(GetAccountEmail().empty() ? kSendEmailId : (m_send ? kSendRecipientId : kSendCommentId));
  return true;
}

// Checks the input, stores it, uploads the document and then files a request that says what
// becomes of the upload. A failure on the way returns with the dialog still open, so the user can
// try again with the fields as they are.
void CSendDocumentDialog::OnOk() {
  const std::u16string email = TrimmedField(GetItem(kSendEmailId));
  if (email.empty()) {
    ShowMessage(MB_ICONWARNING, kMsgLoginMissing, 0);
    FocusItem(kSendEmailId);
    return;
  }
  std::u16string recipient;
  if (m_send) {
    recipient = TrimmedField(GetItem(kSendRecipientId));
    // The field has the same limit; the cut makes it hold for the value itself.
    if (recipient.size() > kMaxRecipient) recipient.resize(kMaxRecipient);
    if (recipient.empty()) {
      ShowMessage(MB_ICONWARNING, kMsgRecipientMissing, 0);
      FocusItem(kSendRecipientId);
      return;
    }
    // Stored before the upload, so the recipient is offered again next time even if the sending
    // fails.
    WriteProfileString(kProfileSettings, kSendToUserEmailValue, recipient.c_str());
    // The service's own name is no user to send to.
    if (SameNameNoCase(recipient, u"Zarquel")) {
      ShowMessage(MB_ICONWARNING, kMsgLoginMissing, 0);
      FocusItem(kSendRecipientId);
      return;
    }
  }
  // Comes before the upload because UploadDocument is handed neither address nor password.
  SaveAccountFromDialog(dynamic_cast<wxTextCtrl*>(GetItem(kSendEmailId)),
                        dynamic_cast<wxTextCtrl*>(GetItem(kSendPasswordId)),
                        dynamic_cast<wxCheckBox*>(GetItem(kSendRememberId)));
  const std::u16string comment = TrimmedField(GetItem(kSendCommentId));
  std::u16string sender = email;
  std::u16string first, last;
  if (m_send) {
    first = TrimmedField(GetItem(kSendFirstNameId));
    last = TrimmedField(GetItem(kSendLastNameId));
    WriteAccountSetting("FirstName", first.c_str());
    WriteAccountSetting("LastName", last.c_str());
    // The email stands in as the sender when both names are blank. With one name missing, the
    // joining blank is left at an end and Trimmed removes it.
    if (!first.empty() || !last.empty()) sender = Trimmed(first + u" " + last);
  }
  WebServiceCall call;
  // A null recipient marks the upload of a backup.
  m_result = call.UploadDocument(m_documentName.c_str(), m_document, m_send ? recipient.c_str() : nullptr);
  if (m_result != 0) return;
  WebRequest request;
  if (m_send) {
    BeginFileSendToUser(request, m_documentName.c_str(), recipient.c_str(), comment.c_str(), first.c_str(),
                        last.c_str());
  } else {
    BeginFileBackup(request, m_documentName.c_str(), comment.c_str());
  }
  // False counts as the user having cancelled. By now the document is uploaded, but no request for
  // it is sent.
  if (!request.AddUsageAndEnd(&PromptAccount)) {
    m_result = kResultCancelled;
    return;
  }
  // A backup takes the same way as a sending, with the user's own address as the recipient.
  m_result = call.SendToUser(request, m_documentName.c_str(), email.c_str(), m_send ? recipient.c_str() : email.c_str(),
                             sender.c_str());
  if (m_result == 0) EndDialogOk();
}
