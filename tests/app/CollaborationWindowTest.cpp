// The collaboration windows of the running editor, reached through its
// menus and answered as a user would: creating a project from a document
// (its account and profile, then the invitations with a refused row),
// joining and deleting a project from the main window behind the password
// prompt, the Collaboration Data History of a document in a project, and
// the XML Diff window with files dropped on it. A local stand-in of the web
// service keeps the project; every window's screenshot is saved.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CollaborationCommands.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "app/online/AccountPasswordDialog.h"
#include "app/online/CollaborationDialogs.h"
#include "online/CollaborationInfo.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "app/online/XmlDiffDialog.h"
#include "support/ModalDialogs.h"
#include "support/SoapMock.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using testsupport::JsonText;
using testsupport::PumpEvents;
using testsupport::SoapMock;

SoapMock& Service() {
  static SoapMock mock;
  return mock;
}

// Waits (pumping events) until the condition holds; false after the time.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 8000) {
  for (int waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    PumpEvents(50);
  }
  return condition();
}

void Click(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  wxUIActionSimulator user;
  user.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
  PumpEvents(50);
  user.MouseClick();
  PumpEvents(150);
}

template <class T>
T* Find(wxWindow& dialog, int id) {
  return dynamic_cast<T*>(dialog.FindWindow(id));
}

class CollaborationWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    options = std::make_unique<onlinetest::TestOptions>(4000);
    ASSERT_TRUE(Service().Running()) << Service().Why();
    SetRememberPassword(true);
    ResetAccountInMemory();
    ASSERT_EQ(SaveAccount(u"ann@example.org", u"Ann-pw-1"), 0u);
    Service().ClearRecord();
  }
  void TearDown() override {
    EditorFixture::TearDown();
    InternetSession::SetServerOverride("");
    options.reset();
    ResetAccountInMemory();
  }

  // The editor's start takes the service's address from its command line:
  // the stand-in's is set once it runs.
  void UseService() {
    InternetSession::SetServerOverride(Service().Url());
    Service().ClearRecord();
  }

  std::vector<std::string> Operations() {
    XmlDocument record;
    Service().ReadRecord(record);
    std::vector<std::string> out;
    for (const XmlNode* n = record.Root()->firstChild; n; n = n->next)
      if (n->NameIs("Request")) out.push_back(n->GetAttribute("operation"));
    return out;
  }

  std::unique_ptr<onlinetest::TestOptions> options;
};

const std::string kInvited =
    "<ErrorCode>0</ErrorCode><Email>ann@example.org</Email><UserRank>ProjectCreator</UserRank><Emails>"
    "<User><Email>bo@example.org</Email><Name>Bo</Name><Rank>Collaborator</Rank><InvitedBy>Ann</InvitedBy>"
    "<InvitedByEmail>ann@example.org</InvitedByEmail></User></Emails>";
const std::string kInviteRefused =
    "<ErrorCode>0</ErrorCode><Emails><User><Email>nobody@example</Email><Error><ErrorCode>1100</ErrorCode>"
    "<ErrorDescription>The email address is not valid</ErrorDescription></Error></User></Emails>";

// Tools > Collaboration > Create: the profile fills in from the account,
// OK makes the project and uploads the document into it, and the Invite
// window follows with "Skip"; a new user typed on its last line is refused
// by the server and the cell turns the error colour.
TEST_F(CollaborationWindow, CreateAProjectAndInviteThroughTheMenus) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Shared.zql", 12, wxSize(1100, 760)));
  UseService();
  Service().SetScript("{\"project\":{\"id\":41,\"name\":\"Shared\",\"epoch\":11},"
                      "\"CollaborationProfileGet\":[{\"result\":" +
                      JsonText("<ErrorCode>0</ErrorCode><FirstName>Ann</FirstName><LastName>Smith</LastName>"
                               "<Username>annsmith</Username><Country>FR</Country><Timezone>Europe/Paris</Timezone>") +
                      "}],\"CollaborationUsersInvited\":[{\"result\":" + JsonText(kInvited) +
                      "}],\"CollaborationUsersInvite\":[{\"result\":" + JsonText(kInviteRefused) + "}]}");
  const std::vector<wxString> create = {"Tools", "Collaboration", "Create Collaboration Project..."};
  const std::vector<wxString> invite = {"Tools", "Collaboration", "Invite Users..."};
  EXPECT_TRUE(MenuItemEnabled(create));
  EXPECT_FALSE(MenuItemEnabled(invite));
  testsupport::ModalDialogs modal;
  std::string createShot, inviteShot;
  modal.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetId(), kCreateProjectDialogId);
    auto* first = Find<wxTextCtrl>(dialog, kCollabFirstName);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(WaitFor([&] { return first->GetValue() == "Ann"; }));
    EXPECT_EQ(Find<wxTextCtrl>(dialog, kCollabTimezone)->GetValue(), "Europe/Paris");
    EXPECT_EQ(Find<wxTextCtrl>(dialog, kCollabProjectName)->GetValue(), "Shared");
    createShot = testsupport::SaveScreenshot(dialog, "collaboration-create");
    Click(dialog.FindWindow(wxID_OK));
    if (dialog.IsModal() && !WaitFor([&] { return !dialog.IsModal(); }, 5000)) {
      ADD_FAILURE() << "OK did not end the dialog";
      dialog.EndModal(wxID_CANCEL);
    }
  });
  modal.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetId(), kInviteUsersDialogId);
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel(), "Skip");
    auto* grid = Find<wxGrid>(dialog, kCollabGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(WaitFor([&] { return grid->GetNumberRows() == 2; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "bo@example.org");
    EXPECT_EQ(grid->GetCellValue(0, 2), "Invited");
    EXPECT_EQ(grid->GetCellValue(1, 0), "< Click to invite a new user >");
    // The user clicks the last line and types an address.
    const wxRect cell = grid->CellToRect(1, 0);
    wxUIActionSimulator user;
    user.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetTopLeft() + wxPoint(20, cell.height / 2)));
    PumpEvents(50);
    user.MouseClick();
    PumpEvents(300);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(1, 1), "Moderator");
    EXPECT_EQ(grid->GetCellValue(1, 2), "Not invited yet");
    if (!grid->IsCellEditControlEnabled()) grid->EnableCellEditControl();
    PumpEvents(100);
    user.Text("nobody@example");
    PumpEvents(100);
    user.Char(WXK_RETURN);
    PumpEvents(200);
    EXPECT_EQ(grid->GetCellValue(1, 0), "nobody@example");
    Click(dialog.FindWindow(kCollabSend));
    EXPECT_TRUE(WaitFor([&] { return grid->GetCellBackgroundColour(1, 0) == wxColour(0xFF, 0xC8, 0xF0); }));
    EXPECT_EQ(grid->GetCellBackgroundColour(1, 1), *wxWHITE);
    inviteShot = testsupport::SaveScreenshot(dialog, "collaboration-invite");
    Click(dialog.FindWindow(wxID_CANCEL));
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem(create);
  EXPECT_FALSE(createShot.empty());
  EXPECT_FALSE(inviteShot.empty());
  // The document is in the project now, its data as the server's version 1.
  CollaborationInfo info;
  ErrorInfo errors;
  ASSERT_EQ(info.LoadFrom(doc->Model(), errors), 0u);
  EXPECT_EQ(info.GetProjectId(), 41);
  EXPECT_EQ(info.GetVersion(), 1);
  EXPECT_NE(doc->Model().GetPackageEntry(CZarqDoc::kDataLastSyncEntry), nullptr);
  EXPECT_FALSE(MenuItemEnabled(create));
  EXPECT_TRUE(MenuItemEnabled(invite));
  const auto operations = Operations();
  for (const char* operation : {"CollaborationProfileGet", "CollaborationProjectCreate", "CollaborationProjectUpload",
                                "CollaborationUsersInvited", "CollaborationUsersInvite"}) {
    EXPECT_NE(std::find(operations.begin(), operations.end(), operation), operations.end()) << operation;
  }

  // The history compares the data last synchronised with the current data.
  std::string historyShot;
  modal.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetId(), kCollaborationHistoryDialogId);
    auto* delta = Find<wxTextCtrl>(dialog, kXmlDiffPaneDelta);
    auto* left = Find<wxComboBox>(dialog, kXmlDiffComboA);
    ASSERT_TRUE(delta && left);
    EXPECT_TRUE(WaitFor([&] { return !delta->GetValue().empty(); }));
    EXPECT_EQ(delta->GetValue(), "The XML files are identical");
    EXPECT_NE(left->GetValue().Find("Data Last Synchronized (version 1)"), wxNOT_FOUND) << left->GetValue();
    // The user picks other versions: what a download would bring (-8:
    // the server's data on the right), and the server's archived version 1,
    // both the same data as the one last synchronised.
    auto* right = Find<wxComboBox>(dialog, kXmlDiffComboB);
    auto choose = [](wxComboBox* combo, const wxString& text) {
      const int at = combo->FindString(text);
      ASSERT_NE(at, wxNOT_FOUND) << text;
      combo->SetSelection(at);
      wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
      chosen.SetEventObject(combo);
      chosen.SetInt(at);
      combo->GetEventHandler()->ProcessEvent(chosen);
      PumpEvents(100);
    };
    choose(left, "-> Data to download from server");
    EXPECT_TRUE(WaitFor([&] { return right->GetValue().StartsWith("Server Data (version 1)"); })) << right->GetValue();
    EXPECT_EQ(delta->GetValue(), "The XML files are identical");
    choose(right, "Server Archive (version 1) @ the server");
    EXPECT_EQ(delta->GetValue(), "The XML files are identical");
    historyShot = testsupport::SaveScreenshot(dialog, "collaboration-history");
    Click(dialog.FindWindow(wxID_OK));
    if (dialog.IsModal()) dialog.EndModal(wxID_OK);
  });
  ChooseMenuItem({"Tools", "Collaboration", "Collaboration Data History..."});
  EXPECT_FALSE(historyShot.empty());
}

// From the main window without a document: Tools > Join Collaboration
// Project; without a stored password the prompt asks for it first; the
// project is listed, chosen and deleted after the question.
TEST_F(CollaborationWindow, JoinListsBehindThePasswordPromptAndDeletes) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(900, 600)));
  UseService();
  // The new document the editor starts with goes: the main window's own
  // menus show.
  {
    MessageBoxRecorder no(IDNO);
    ChooseMenuItem({"File", "Close"});
  }
  ASSERT_TRUE(editor->GetOpenDocuments().empty());
  Service().SetScript("{\"project\":{\"id\":52,\"name\":\"Martins of Lyon\",\"epoch\":12}}");
  SetRememberPassword(false);
  ASSERT_EQ(SaveAccount(u"ann@example.org", u""), 0u);
  ResetAccountInMemory();
  testsupport::ModalDialogs modal;
  std::string joinShot, promptShot;
  wxListCtrl* list = nullptr;
  // The list is asked for as the dialog opens, and the password prompt
  // comes up inside that: the Join dialog's action waits for the list
  // without blocking the prompt's own run.
  wxTimer poll;
  int tries = 0;
  std::function<void(wxDialog&)> whenListed = [&](wxDialog& dialog) {
    list = Find<wxListCtrl>(dialog, kCollabList);
    ASSERT_NE(list, nullptr);
    if (list->GetItemCount() == 0 && ++tries < 200) return;
    poll.Stop();
    if (list->GetItemCount() != 1) {
      std::string seen;
      for (const auto& d : modal.Dialogs()) seen += d.title + "; ";
      ADD_FAILURE() << "not listed; dialogs seen: " << seen << " status: "
                    << dialog.FindWindow(kCollabStatus)->GetLabel().utf8_string();
      dialog.EndModal(wxID_CANCEL);
      return;
    }
    EXPECT_EQ(list->GetItemText(0), "Martins of Lyon");
    EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    PumpEvents(100);
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_EQ(Find<wxTextCtrl>(dialog, kCollabName)->GetValue(), "Martins of Lyon");
    joinShot = testsupport::SaveScreenshot(dialog, "collaboration-join");
    {
      MessageBoxRecorder yes(IDYES);
      Click(dialog.FindWindow(kCollabDelete));
      EXPECT_TRUE(WaitFor([&] { return list->GetItemCount() == 0; }));
      ASSERT_EQ(yes.boxes().size(), 1u);
      EXPECT_NE(U16ToUtf8(yes.boxes()[0].text).find("delete the collaboration project named 'Martins of Lyon'"),
                std::string::npos);
    }
    Click(dialog.FindWindow(wxID_CANCEL));
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  };
  modal.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetId(), kJoinProjectDialogId);
    poll.Bind(wxEVT_TIMER, [&dialog, &whenListed](wxTimerEvent&) { whenListed(dialog); });
    poll.Start(50);
  });
  modal.Queue([&](wxDialog& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Zarquel Account - Login Password");
    auto* password = Find<wxTextCtrl>(dialog, kAccountPasswordId);
    ASSERT_NE(password, nullptr);
    dialog.Raise();
    PumpEvents(100);
    password->SetFocus();
    PumpEvents(50);
    wxUIActionSimulator user;
    user.Text("Ann-pw-1");
    PumpEvents(150);
    promptShot = testsupport::SaveScreenshot(dialog, "collaboration-password-prompt");
    user.Char(WXK_RETURN);
    PumpEvents(150);
    if (dialog.IsModal()) {
      ADD_FAILURE() << "Enter did not end the prompt";
      dialog.EndModal(wxID_OK);
    }
  });
  ChooseMenuItem({"Tools", "Join Collaboration Project..."});
  EXPECT_FALSE(joinShot.empty());
  EXPECT_FALSE(promptShot.empty());
  ASSERT_EQ(modal.Dialogs().size(), 2u);
  EXPECT_EQ(modal.Dialogs()[1].title, "Zarquel Account - Login Password");
  const auto operations = Operations();
  EXPECT_NE(std::find(operations.begin(), operations.end(), "CollaborationProjectDelete"), operations.end());
}

// Tools > XML Diff opens the modeless window; two files dropped on its
// sides (one a package's entry chosen by its letter) are compared; two
// documents of other roots are refused in a box when compared on demand.
TEST_F(CollaborationWindow, XmlDiffComparesDroppedFiles) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(900, 600)));
  const std::string a = dir.path() + "/a.xml", b = dir.path() + "/b.xml", other = dir.path() + "/other.xml";
  std::ofstream(a) << "<Zarquel><Individuals><Individual zqID='00000000000000000000000000000001'><Name>Ann</Name>"
                      "</Individual></Individuals><Date>1 Jan</Date></Zarquel>";
  std::ofstream(b) << "<Zarquel><Individuals><Individual zqID='00000000000000000000000000000001'><Name>Anne</Name>"
                      "</Individual></Individuals><Date>2 Jan</Date></Zarquel>";
  std::ofstream(other) << "<Other/>";
  ChooseMenuItem({"Tools", "XML Diff"});
  auto* window = dynamic_cast<CXmlDiffDialog*>(wxWindow::FindWindowById(kXmlDiffDialogId));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsModal());
  auto* delta = Find<wxTextCtrl>(*window, kXmlDiffPaneDelta);
  auto* trim = Find<wxCheckBox>(*window, kXmlDiffTrim);
  ASSERT_TRUE(delta && trim);
  EXPECT_TRUE(trim->GetValue());
  for (int side = 0; side < 2; ++side) {
    wxDropTarget* target = Find<wxTextCtrl>(*window, side ? kXmlDiffPaneB : kXmlDiffPaneA)->GetDropTarget();
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString::FromUTF8(side ? b : a));
    static_cast<wxFileDropTarget*>(target)->OnDropFiles(10, 10, files);
  }
  PumpEvents(100);
  // The date is the writer's, trimmed away; the name is the change.
  EXPECT_NE(delta->GetValue().Find("<Name>Anne</Name>"), wxNOT_FOUND) << delta->GetValue();
  EXPECT_EQ(delta->GetValue().Find("Date"), wxNOT_FOUND);
  Click(trim);
  EXPECT_NE(delta->GetValue().Find("<Date>2 Jan</Date>"), wxNOT_FOUND) << delta->GetValue();
  const std::string shot = testsupport::SaveScreenshot(*window, "xml-diff");
  EXPECT_FALSE(shot.empty());
  // The same file on both sides.
  EXPECT_TRUE(window->LoadSide(1, a));
  window->Compare(0);
  EXPECT_EQ(delta->GetValue(), "The XML files are identical");
  MessageBoxRecorder boxes;
  EXPECT_TRUE(window->LoadSide(1, other));
  Click(window->FindWindow(kXmlDiffCompute));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(U16ToUtf8(boxes.boxes()[0].text),
            "Zarquel cannot compare the two XML documents because they have different root elements");
  EXPECT_FALSE(window->LoadSide(1, dir.path() + "/missing.xml"));
  EXPECT_NE(window->StatusText().find("Unable to read file"), std::string::npos) << window->StatusText();
  window->Close();
  PumpEvents(100);
}

}  // namespace
