/*
 * Lets the user list, delete, create and share collaboration projects through three dialogs. Each
 * server request runs inside an event handler with its own WebServiceCall, and its outcome goes to
 * the dialog's status line. The join list and the invite grid are drawn from vectors whose indexes
 * equal the row numbers, so data and rows have to change together. The Show functions queue the
 * first fetch with CallAfter before ShowModal, so it runs in the modal loop. Creating a project
 * leads straight on to the invite dialog.
 */
#include "app/online/CollaborationDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/CollaborationInfo.h"
#include "online/WebService.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

constexpr int kGap = 8;

// FromUTF8 gives an empty string when the bytes aren't valid UTF-8, so such a text shows as blank.
wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// The dialogs' captions and labels come from the language pack by key.
wxString Text(int32_t dialog, const char* key) { return DialogTextOrKey(static_cast<uint32_t>(dialog), key); }

// A caption that isn't found gives an empty title instead of passing null to FromUTF8.
wxString Caption(int32_t dialog) {
  const char* caption = LookUpDialogCaptionById(static_cast<uint32_t>(dialog));
  return caption ? wxString::FromUTF8(caption) : wxString();
}

std::string ErrorText(WebServiceCall& call) { return U16ToUtf8(call.Error().GetMessage()); }

// No autoresize keeps the width the sizer gave when the text changes, and a message too long for
// it ends in an ellipsis. That is why each Say also puts the full text in the tooltip.
wxStaticText* StatusLine(wxWindow* parent) {
  return new wxStaticText(parent, kCollabStatus, wxString(), wxDefaultPosition, wxSize(-1, -1),
                          wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
}

// The leading "0" keeps std::stoul from throwing on an empty or non-numeric value: "" is read as
// "0" and gives 0, "abc" as "0abc" also gives 0, and "5" as "05" gives 5, since the base is ten.
uint32_t CollaborationOptions() {
  return static_cast<uint32_t>(std::stoul("0" + U16ToUtf8(GetProfileString("Collaboration", "Options", u"0"))));
}

// Writes the whole number, so a caller changing one option must start from CollaborationOptions to
// keep the other bits.
void SetCollaborationOptions(uint32_t options) {
  WriteProfileString("Collaboration", "Options", Utf8ToU16(std::to_string(options)).c_str());
}

}  // namespace

// --------------------------------------------------------------------- join

CJoinProjectDialog::CJoinProjectDialog(wxWindow* parent)
    : wxDialog(parent, kJoinProjectDialogId, Caption(kJoinProjectDialogId), wxDefaultPosition, wxSize(720, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Single selection, because m_chosen holds just one index.
  m_list = new wxListCtrl(this, kCollabList, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  // The order fixes the column numbers that FetchList fills, and widths runs parallel to it.
  const char* columns[] = {"colName", "colVersion", "colRank", "colCreated", "colLastModified"};
  const int widths[] = {220, 70, 120, 120, 140};
  for (int i = 0; i < 5; ++i)
    m_list->AppendColumn(Text(kJoinProjectDialogId, columns[i]), wxLIST_FORMAT_LEFT, widths[i]);
  top->Add(m_list, 1, wxEXPAND | wxALL, kGap);
  auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
  nameRow->Add(new wxStaticText(this, wxID_ANY, Text(kJoinProjectDialogId, "txtProject")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
  m_name = new wxTextCtrl(this, kCollabName, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  nameRow->Add(m_name, 1);
  top->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  m_status = StatusLine(this);
  top->Add(m_status, 0, wxEXPAND | wxALL, kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* retry = new wxButton(this, kCollabRetry, Text(kJoinProjectDialogId, "btnRetry"));
  auto* remove = new wxButton(this, kCollabDelete, Text(kJoinProjectDialogId, "btnDelete"));
  buttons->Add(retry, 0, wxRIGHT, kGap);
  buttons->Add(remove, 0);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, Text(kJoinProjectDialogId, "btnJoin")), 0, wxRIGHT, kGap);
  buttons->Add(new wxButton(this, wxID_CANCEL, Text(kJoinProjectDialogId, "btnCancel")), 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  SetSizer(top);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnSelect(); });
  // Deselection is bound as well, so that Join and Delete are disabled again when the selection is
  // cleared without another row being picked.
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnSelect(); });
  retry->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FetchList(); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  // Called last, as it needs the name field and both buttons to exist. With nothing selected yet
  // it disables Join and Delete.
  OnSelect();
}

void CJoinProjectDialog::Say(const std::string& text) {
  m_status->SetLabel(Wx(text));
  m_status->SetToolTip(Wx(text));
}

// Runs once when the dialog opens and again on Retry. The rows are emptied first and added in the
// order of m_projects, which keeps row i and project i the same entry.
void CJoinProjectDialog::FetchList() {
  Say("Downloading project list from the Zarquel web site...");
  m_list->DeleteAllItems();
  WebServiceCall call;
  if (CollaborationProjectsListing(call, m_projects) != 0) {
    // The rows are already gone, so the projects of an earlier fetch must go too, or the indexes
    // would no longer match.
    m_projects.clear();
    Say("Unable to list collaboration projects to your account '" + U16ToUtf8(GetAccountEmail()) +
        "': " + ErrorText(call));
    if (wxWindow* retry = FindWindow(kCollabRetry)) retry->SetFocus();
    OnSelect();
    return;
  }
  for (size_t i = 0; i < m_projects.size(); ++i) {
    const CollaborationProject& p = m_projects[i];
    const long row = m_list->InsertItem(static_cast<long>(i), Wx(p.name));
    m_list->SetItem(row, 1, Wx(p.version));
    m_list->SetItem(row, 2, Wx(p.userRank));
    // A project not changed since its creation shows "-" here and its date only in the last
    // column.
    m_list->SetItem(row, 3, p.dateCreated == p.dateLastModified ? wxString("-") : Wx(p.dateCreated));
    m_list->SetItem(row, 4, Wx(p.dateLastModified));
  }
  Say(std::to_string(m_projects.size()) + " collaboration project(s)");
  // The old selection went with the old rows, so m_chosen, the name and the buttons are brought up
  // to date.
  OnSelect();
}

// Derives everything from the list itself. GetNextItem starting at -1 returns the first selected
// row, or -1 when there is none, which clears the name and disables both buttons.
void CJoinProjectDialog::OnSelect() {
  m_chosen = static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
  // The upper bound matters while OnDelete runs: m_projects loses its entry before the list loses
  // its row, so for a moment there are more rows than projects.
  const bool chosen = m_chosen >= 0 && m_chosen < static_cast<int>(m_projects.size());
  m_name->ChangeValue(chosen ? Wx(m_projects[static_cast<size_t>(m_chosen)].name) : wxString());
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(chosen);
  if (wxWindow* remove = FindWindow(kCollabDelete)) remove->Enable(chosen);
}

// Null when nothing is chosen. The pointer leads into m_projects, so it is good only until the
// next fetch or deletion.
const CollaborationProject* CJoinProjectDialog::Chosen() const {
  return m_chosen >= 0 && m_chosen < static_cast<int>(m_projects.size()) ? &m_projects[static_cast<size_t>(m_chosen)]
                                                                         : nullptr;
}

void CJoinProjectDialog::OnDelete() {
  const CollaborationProject* project = Chosen();
  if (!project) return;
  // A copy, because the erase below destroys the entry that project points to and the last message
  // still needs the name.
  const std::string name = project->name;
  const std::u16string question = Utf8ToU16("Are you sure you want to delete the collaboration project named '" + name +
                                            "'?\n\nThis will delete the entire document and all pictures associated "
                                            "with the document.");
  if (AppMessageBox(MB_YESNO | MB_ICONQUESTION, question) != IDYES) return;
  Say("Deleting collaboration project named '" + name + "'...");
  WebServiceCall call;
  // The server goes first. If it refuses, the list and m_projects stay as they were, with the
  // reason in the status line.
  if (CollaborationProjectDelete(call, project->id) != 0) {
    Say("Unable to delete collaboration project named '" + name + "': " + ErrorText(call));
    return;
  }
  // The same index is removed from both: with three projects and row 1 chosen, project 2 becomes 1
  // in the vector and in the list.
  m_projects.erase(m_projects.begin() + m_chosen);
  m_list->DeleteItem(m_chosen);
  Say("Deleted the collaboration project named '" + name + "'");
  OnSelect();
}

// ------------------------------------------------------------------- invite

namespace {

// The order is shared by the headers, the widths and the texts in ShowRows, and kColCount sizes
// the loops and arrays; a new column has to be added in all of them.
enum InviteColumn { kColEmail, kColPermission, kColStatus, kColName, kColInvitedBy, kColInvitedByEmail, kColCount };

// Unpacks a colour that has red in its lowest byte, then green, then blue. 0x8080FF, for example,
// would give red 255, green 128, blue 128.
wxColour ErrorColour() {
  return wxColour(kInviteErrorColour & 0xFF, (kInviteErrorColour >> 8) & 0xFF, (kInviteErrorColour >> 16) & 0xFF);
}

}  // namespace

CInviteUsersDialog::CInviteUsersDialog(wxWindow* parent, int32_t projectId, const std::string& documentName,
                                       bool fromCreation)
    : wxDialog(parent, kInviteUsersDialogId, Caption(kInviteUsersDialogId), wxDefaultPosition,
               wxSize(860, 520), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_projectId(projectId) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_grid = new wxGrid(this, kCollabGrid);
  // Starts with no rows, as ShowRows adds what it needs.
  m_grid->CreateGrid(0, kColCount);
  const char* headers[] = {"colEmail", "colPermission", "colStatus", "colName", "colInvitedBy", "colInvitedByEmail"};
  const int widths[] = {200, 110, 120, 140, 110, 150};
  for (int c = 0; c < kColCount; ++c) {
    m_grid->SetColLabelValue(c, Text(kInviteUsersDialogId, headers[c]));
    m_grid->SetColSize(c, widths[c]);
  }
  m_grid->SetRowLabelSize(0);
  top->Add(m_grid, 1, wxEXPAND | wxALL, kGap);
  top->Add(new wxStaticText(this, wxID_ANY, Text(kInviteUsersDialogId, "txtInvitation")), 0, wxLEFT | wxRIGHT, kGap);
  m_message = new wxTextCtrl(this, kCollabMessage, wxString(), wxDefaultPosition, wxSize(-1, 70), wxTE_MULTILINE);
  m_message->ChangeValue(ToWxString(InvitationMessage(Utf8ToU16(documentName))));
  top->Add(m_message, 0, wxEXPAND | wxALL, kGap);
  m_closeWhenDone = new wxCheckBox(this, kCollabCloseWhenDone, Text(kInviteUsersDialogId, "chkCloseWhenSent"));
  m_closeWhenDone->SetValue((CollaborationOptions() & kCollabOptionCloseAfterSend) != 0);
  top->Add(m_closeWhenDone, 0, wxLEFT | wxRIGHT, kGap);
  m_status = StatusLine(this);
  top->Add(m_status, 0, wxEXPAND | wxALL, kGap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* send = new wxButton(this, kCollabSend, Text(kInviteUsersDialogId, "btnSendInvitations"));
  buttons->Add(send, 0, wxRIGHT, kGap);
  // After a creation the button reads as skipping, since the project already exists. Its id is
  // wxID_CANCEL either way, so it closes the dialog the same way.
  buttons->Add(new wxButton(this, wxID_CANCEL, Text(kInviteUsersDialogId, fromCreation ? "btnSkip" : "btnCancel")), 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
  SetSizer(top);
  send->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Send returns true just when the dialog should close, so false also covers a success that
    // leaves it open.
    if (Send()) EndModal(wxID_OK);
  });
  m_closeWhenDone->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    // Read afresh so that only this bit changes. If the bit were 4, a stored 3 would become 7 when
    // ticked and 3 again when cleared.
    const uint32_t options = CollaborationOptions();
    SetCollaborationOptions(m_closeWhenDone->GetValue() ? options | kCollabOptionCloseAfterSend
                                                        : options & ~kCollabOptionCloseAfterSend);
  });
  m_grid->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) { OnCellChanged(e.GetRow(), e.GetCol()); });
  m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
    OnCellClick(e.GetRow(), e.GetCol());
    // Lets the grid do its normal work for the click, such as moving the cursor.
    e.Skip();
  });
  // m_list is still empty here, so this shows just the line for adding a user until FetchList has
  // run.
  ShowRows();
}

void CInviteUsersDialog::Say(const std::string& text) {
  m_status->SetLabel(Wx(text));
  m_status->SetToolTip(Wx(text));
}

void CInviteUsersDialog::FetchList() {
  WebServiceCall call;
  if (CollaborationUsersInvited(call, m_projectId, m_list) != 0) {
    Say("Zarquel is unable to fetch the list of invited users because of the following error: " + ErrorText(call));
  } else {
    Say(std::to_string(m_list.rows.size()) + " user(s) in the project");
  }
  // Redrawn after a failure too, so the grid shows whatever m_list holds then.
  ShowRows();
}

// Makes the grid match m_list, plus one last line for adding a user. Rows are reused between
// calls, so each value, colour and read-only state is set anew. With 3 users 4 rows are wanted: a
// grid of 6 loses the two from row 4 on, a grid of 1 gains three.
void CInviteUsersDialog::ShowRows() {
  const int want = static_cast<int>(m_list.rows.size()) + 1;
  if (m_grid->GetNumberRows() > want) m_grid->DeleteRows(want, m_grid->GetNumberRows() - want);
  if (m_grid->GetNumberRows() < want) m_grid->AppendRows(want - m_grid->GetNumberRows());
  for (int r = 0; r < want - 1; ++r) {
    const InvitationRow& row = m_list.rows[static_cast<size_t>(r)];
    // Either bit of 0x12 or the not-invited flag opens a row for editing.
    const bool editable = (row.flags & 0x12) != 0 || (row.flags & kInviteNotInvited);
    // Both bits are required: 0x10 alone is not a removal. Flags of 0x30 are one, and the row
    // stays editable as well, since 0x30 & 0x12 is 0x10. A removal also takes precedence over the
    // not-invited status.
    const bool removing = (row.flags & 0x30) == 0x30;
    const char* status = removing                          ? "txtRemoveFromProject"
                         : (row.flags & kInviteNotInvited) ? "txtNotInvitedYet"
                                                           : "txtInvited";
    const std::u16string statusText = FromWxString(Text(kInviteUsersDialogId, status));
    const std::u16string texts[kColCount] = {row.email, row.rank, statusText, row.name, row.invitedBy,
                                             row.invitedByEmail};
    for (int c = 0; c < kColCount; ++c) {
      m_grid->SetCellValue(r, c, ToWxString(texts[c]));
      // Only these three columns can be edited, the same three that OnCellChanged stores.
      const bool cellEditable = editable && (c == kColEmail || c == kColPermission || c == kColName);
      m_grid->SetReadOnly(r, c, !cellEditable);
      // Each error bit colours its own cell, 0x1000 the email, 0x2000 the permission and 0x4000
      // the name. OnCellChanged clears the bit when that cell is edited.
      const bool inError = (c == kColEmail && (row.flags & 0x1000)) || (c == kColPermission && (row.flags & 0x2000)) ||
                           (c == kColName && (row.flags & 0x4000));
      m_grid->SetCellBackgroundColour(r, c, inError ? ErrorColour() : *wxWHITE);
      // Black is set explicitly, because this row may have been the blue line for adding a user
      // before.
      m_grid->SetCellTextColour(r, c, *wxBLACK);
    }
    if (editable) {
      wxArrayString ranks;
      for (const char* rank : kCollaborationRanks) ranks.Add(rank);
      // The grid takes ownership of the editor, so it is not deleted here and each row gets one of
      // its own.
      m_grid->SetCellEditor(r, kColPermission, new wxGridCellChoiceEditor(ranks));
    }
  }
  // The last line's index equals m_list.rows.size(), which is how OnCellClick recognises it. It is
  // read-only, and its other cells are emptied because a user's row may have stood here.
  const int last = want - 1;
  m_grid->SetCellValue(last, kColEmail, Text(kInviteUsersDialogId, "txtNewUserLine"));
  m_grid->SetCellTextColour(last, kColEmail, *wxBLUE);
  for (int c = 0; c < kColCount; ++c) {
    m_grid->SetReadOnly(last, c, true);
    m_grid->SetCellBackgroundColour(last, c, *wxWHITE);
    if (c != kColEmail) m_grid->SetCellValue(last, c, wxString());
  }
  m_grid->ForceRefresh();
}

// Only the line below the users reacts. After AddNew and the redraw, the cursor goes to the index
// that line had, where the new user's row is expected.
void CInviteUsersDialog::OnCellClick(int row, int) {
  if (row != static_cast<int>(m_list.rows.size())) return;
  m_list.AddNew();
  ShowRows();
  m_grid->SetGridCursor(row, kColEmail);
  // The editor is opened later, because the grid still has to process this click after the handler
  // skips it.
  CallAfter([this] { m_grid->EnableCellEditControl(); });
}

// Copies an edited cell into m_list, marks that field as changed and drops its error bit, so the
// error colour is gone at the next redraw. The range check leaves out the line for adding a user,
// which has no entry in m_list.
void CInviteUsersDialog::OnCellChanged(int row, int column) {
  if (row < 0 || row >= static_cast<int>(m_list.rows.size())) return;
  InvitationRow& r = m_list.rows[static_cast<size_t>(row)];
  const std::u16string text = FromWxString(m_grid->GetCellValue(row, column));
  if (column == kColEmail) {
    r.email = text;
    r.flags = (r.flags | kInviteEmailChanged) & ~0x1000u;
  } else if (column == kColPermission) {
    r.rank = text;
    r.flags = (r.flags | kInviteRankChanged) & ~0x2000u;
  } else if (column == kColName) {
    r.name = text;
    r.flags = (r.flags | kInviteNameChanged) & ~0x4000u;
  }
  // Put off until the grid has finished its change event, as the redraw replaces cell values and
  // editors.
  CallAfter([this] { ShowRows(); });
}

// Sends the invitations and tells whether the dialog may close. On an error, a refused row, or
// success without the close option it returns false and the dialog stays.
bool CInviteUsersDialog::Send() {
  // A cell still being edited hasn't reached m_list. Saving it raises the cell-changed event, so
  // OnCellChanged stores the text before the request is made.
  if (m_grid->IsCellEditControlEnabled()) m_grid->SaveEditControlValue();
  WebServiceCall call;
  InviteOutcome outcome;
  if (CollaborationUsersInvite(call, m_projectId, FromWxString(m_message->GetValue()), m_list, outcome) != 0) {
    Say("Zarquel is unable send invitation(s) becauce of the following error: " + ErrorText(call));
    ShowRows();
    return false;
  }
  // Redraws first, so that error marks set on the rows by the request become visible.
  ShowRows();
  if (outcome.sent == 0) return false;
  // firstError is used as a row index, and a negative value means that no row was refused.
  if (outcome.firstError >= 0) {
    // The cursor goes to the refused row; no selection hides its colour.
    m_grid->ClearSelection();
    m_grid->SetGridCursor(outcome.firstError, kColEmail);
    const std::string lead = outcome.serverCode == 1203
                                 ? "Zarquel is unable send invitation(s) because of a name:"
                                 : "Zarquel is unable send invitation(s) becauce of the following error:";
    Say(lead + " " + U16ToUtf8(m_list.rows[static_cast<size_t>(outcome.firstError)].error));
    return false;
  }
  // No row was refused, so the marks for changed and not yet invited are cleared and the redraw
  // gives the rows their new status.
  for (InvitationRow& row : m_list.rows) row.flags &= ~(kInviteChangedMask | kInviteNotInvited);
  ShowRows();
  if (m_closeWhenDone->GetValue()) return true;
  AppMessageBox(MB_ICONINFORMATION, u"The invitation(s) have been sent successfully!");
  Say("The invitation(s) have been sent successfully!");
  return false;
}

// ------------------------------------------------------------------- create

namespace {

struct ProfileField {
  int id;
  const char* key;  // of its label
  int most;
};
// The position here is the index into m_field, and the code below uses it by number: 0 is the
// project name, 1 the email, 2 the password, and 3 to 7 the profile values in the order
// FetchProfile fills them. Reordering the table means changing those places too.
const ProfileField kFields[] = {{kCollabProjectName, "txtProjectName", 100}, {kCollabEmail, "txtEmail", 100},
                                {kCollabPassword, "txtPassword", 32},         {kCollabFirstName, "txtFirstName", 40},
                                {kCollabLastName, "txtLastName", 40},        {kCollabUsername, "txtUsername", 60},
                                {kCollabCountry, "txtCountry", 4},            {kCollabTimezone, "txtTimeZone", 32}};

}  // namespace

CCreateProjectDialog::CCreateProjectDialog(wxWindow* parent, CZarqDoc& document)
    : wxDialog(parent, kCreateProjectDialogId, Caption(kCreateProjectDialogId), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_document(document) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const wxString heading = Text(kCreateProjectDialogId, "txtProjectOf") + " - " + Wx(document.GetFileName());
  top->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxALL, kGap);
  auto* grid = new wxFlexGridSizer(2, 6, kGap);
  grid->AddGrowableCol(1);
  for (size_t i = 0; i < std::size(kFields); ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, Text(kCreateProjectDialogId, kFields[i].key)), 0,
              wxALIGN_CENTER_VERTICAL);
    m_field[i] = new wxTextCtrl(this, kFields[i].id, wxString(), wxDefaultPosition, wxSize(320, -1),
                                kFields[i].id == kCollabPassword ? wxTE_PASSWORD : 0);
    m_field[i]->SetMaxLength(static_cast<unsigned long>(kFields[i].most));
    grid->Add(m_field[i], 1, wxEXPAND);
  }
  top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  m_status = StatusLine(this);
  top->Add(m_status, 0, wxEXPAND | wxALL, kGap);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kGap);
  SetSizerAndFit(top);
  // ChangeValue is used for all filling, so no text events are sent.
  m_field[0]->ChangeValue(Wx(document.GetFileTitle()));
  m_field[1]->ChangeValue(ToWxString(GetAccountEmail()));
  m_field[2]->ChangeValue(ToWxString(GetAccountPassword()));
  // The profile again whenever the account fields change and the user
  // moves on (unless to Cancel).
  for (int i : {1, 2}) {
    m_field[i]->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      wxWindow* next = e.GetWindow();
      // next is null when the focus leaves the application, and the profile is fetched then too.
      // The fetch is put off because it talks to the server and may move the focus, neither of
      // which belongs inside a focus event.
      if (!next || next->GetId() != wxID_CANCEL) CallAfter([this] { FetchProfile(); });
      e.Skip();
    });
  }
  if (wxWindow* ok = FindWindow(wxID_OK)) {
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The event isn't skipped, so wxDialog doesn't close by itself: on an error the dialog
      // stays, with the reason in the status line.
      if (CreateProject() == 0) EndModal(wxID_OK);
    });
  }
}

void CCreateProjectDialog::Say(const std::string& text) {
  m_status->SetLabel(Wx(text));
  m_status->SetToolTip(Wx(text));
}

// Fetches the profile for the typed account and fills the fields from first name to time zone.
// Leaving a field without a change costs no request, as the last pair tried is remembered.
void CCreateProjectDialog::FetchProfile() {
  const std::u16string email = FromWxString(m_field[1]->GetValue());
  const std::u16string password = FromWxString(m_field[2]->GetValue());
  // The newline keeps different pairs apart: "ab" with "c" and "a" with "bc" would otherwise both
  // read "abc".
  if (email.empty() || email + u"\n" + password == m_fetchedWith) return;
  // Recorded before the request, so a pair that failed isn't tried again until one of the two
  // fields changes.
  m_fetchedWith = email + u"\n" + password;
  m_profileKnown = false;
  m_wrongPassword = false;
  Say("Fetching user profile " + U16ToUtf8(email) + " from the Zarquel web site...");
  // CollaborationProfileGet is passed no email or password, so the typed ones are put into the
  // stored account first.
  SaveAccount(email.c_str(), password.c_str());
  WebServiceCall call;
  CollaborationProfile profile;
  const uint32_t rc = CollaborationProfileGet(call, profile);
  if (rc) {
    const int32_t code = ServerCodeOf(rc);
    // Code 1001 sends the user back to the email and 1002 to the password; other codes leave the
    // focus where it is.
    if (code == 1001) m_field[1]->SetFocus();
    if (code == 1002) {
      m_wrongPassword = true;
      m_field[2]->SetFocus();
    }
    Say(ErrorText(call));
    return;
  }
  m_profileKnown = true;
  const std::string values[] = {profile.firstName, profile.lastName, profile.username, profile.country,
                                profile.timezone};
  // Replaces whatever these fields held, typed text included. Value 0, the first name, goes to
  // field 3 and value 4, the time zone, to field 7.
  for (int i = 0; i < 5; ++i) m_field[3 + i]->ChangeValue(Wx(values[i]));
  Say("Profile of " + U16ToUtf8(email) + " fetched");
}

// Creates the project on the server, ties the document to it and uploads the content, in that
// order. Returns 0 only when all of it worked; the OK handler closes the dialog on 0 alone.
uint32_t CCreateProjectDialog::CreateProject() {
  const std::string name = m_field[0]->GetValue().utf8_string();
  if (name.empty()) {
    Say("Please enter a name for the collaboration project.");
    m_field[0]->SetFocus();
    return err::InvalidParameter;
  }
  // Stored again here because the email or password may have been edited since the last profile
  // fetch.
  SaveAccount(FromWxString(m_field[1]->GetValue()).c_str(), FromWxString(m_field[2]->GetValue()).c_str());
  WebServiceCall call;
  int32_t id = 0;
  if (const uint32_t rc = CollaborationProjectCreate(call, name, id)) {
    Say(ErrorText(call));
    return rc;
  }
  CollaborationInfo info;
  info.Set("", 0);
  info.SetProjectId(id);
  // Saved into the document before the synchronisation, which is given the document but not the
  // new id.
  info.SaveTo(m_document);
  SyncOutcome outcome;
  if (const uint32_t rc = SynchroniseDocument(m_document, call, outcome)) {
    // The document stays outside the project it could not fill.
    CollaborationInfo().SaveTo(m_document);
    Say(ErrorText(call));
    return rc;
  }
  // The document now carries the project's data, so it counts as changed and needs saving. A
  // failed attempt returns before this point.
  m_document.SetModified(true);
  // Kept for ShowCreateProjectDialog, which reads it once the modal loop has ended.
  m_projectId = id;
  return 0;
}

// ------------------------------------------------------------------ windows

void ShowJoinProjectDialog(wxWindow* parent) {
  CJoinProjectDialog dialog(parent);
  // Queued on the dialog itself and run by its modal loop, so the window is up before the request
  // blocks. The reference stays valid because ShowModal doesn't return until the dialog is closed.
  dialog.CallAfter([&dialog] { dialog.FetchList(); });
  dialog.ShowModal();
}

void ShowCreateProjectDialog(wxWindow* parent, CZarqDoc& document) {
  int32_t project = 0;
  {
    // The inner scope destroys this dialog before the invite dialog opens, so the id is copied out
    // first. Any result but OK ends here, without invitations.
    CCreateProjectDialog dialog(parent, document);
    dialog.CallAfter([&dialog] { dialog.FetchProfile(); });
    if (dialog.ShowModal() != wxID_OK) return;
    project = dialog.ProjectId();
  }
  CInviteUsersDialog invite(parent, project, document.GetFileTitle(), true);
  invite.CallAfter([&invite] { invite.FetchList(); });
  invite.ShowModal();
}

void ShowInviteUsersDialog(wxWindow* parent, CZarqDoc& document) {
  CollaborationInfo info;
  ErrorInfo errors;
  info.LoadFrom(document, errors);
  // The project id comes from the data stored in the document, and false gives the button its
  // ordinary cancel label.
  CInviteUsersDialog invite(parent, info.GetProjectId(), document.GetFileTitle(), false);
  invite.CallAfter([&invite] { invite.FetchList(); });
  invite.ShowModal();
}
