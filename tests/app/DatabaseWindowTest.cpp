// The storage server and the web service's files from the running editor's
// menus: the database window opens and saves documents on the server (a
// later plain Save goes back there, never to a local file), the inbox
// downloads inside the online files folder, and Send File and Online Backup
// check what they send. The server is the stand-in on 127.0.0.1.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestFixture.h"
#include "app/CommandLine.h"
#include "app/OnlineCommands.h"
#include "foundation/services/MessageLog.h"
#include "foundation/settings/Profile.h"
#include "online/Account.h"
#include "online/DatabaseStorage.h"
#include "online/InternetSession.h"
#include "app/online/StorageDialogs.h"
#include "online/WebService.h"
#include "support/ModalDialogs.h"
#include "support/SoapMock.h"
#include "tests/online/OnlineTestServers.h"

namespace apptest {
namespace {

using testsupport::JsonText;
using testsupport::ResultAnswer;

testsupport::SoapMock& Server() {
  static testsupport::SoapMock mock;
  return mock;
}


// Ends the dialog when a test's action leaves it (a failed assertion too),
// so a test never waits on a window nobody answers.
struct EndAtExit {
  wxDialog& dialog;
  ~EndAtExit() {
    // Once OK has been accepted the dialog has already left its modal loop. The check keeps the
    // destructor from ending it a second time, which wxWidgets does not allow.
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  }
};

const char* const kRows =
    "<File><ID>P1</ID><FileName>/Photos</FileName></File>"
    "<File><ID>7</ID><FileName>family.zql</FileName><Size>4096</Size><DateCreated>2024-03-01</DateCreated>"
    "<DateLastModified>2024-03-02</DateLastModified></File>";

// The environment, the account, the password prompt and the server addresses belong to the whole
// process, not to a test. Whatever SetUp changes here must therefore be put back by TearDown or by
// a member's destructor, or the next test starts from it.
class DatabaseWindowTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip inside the base's SetUp only returns from that function, so it has to be asked for
    // again here before anything is changed.
    if (IsSkipped()) return;
    home.Set(dir.path());
    // Temporary files get a folder of their own, so a test can check that it is empty after a
    // document was opened from the server.
    tmp.Set(dir.path() + "/tmp");
    std::filesystem::create_directories(dir.path() + "/tmp");
    options = std::make_unique<onlinetest::TestOptions>(3000);
    ResetAccountInMemory();
    SetRememberPassword(true);
    SaveAccount(u"ann@example.org", u"pw-1");
    // The call returns the prompt it replaces. It is kept so that TearDown can install it again.
    previousPrompt = SetAccountPasswordPrompt(nullptr);
    ASSERT_TRUE(Server().Running()) << Server().Why();
    // The server outlives the single test. Without this, Bodies would also count the requests of
    // the tests before, and every check on a number of requests would depend on the test order.
    Server().ClearRecord();
    SetStorageUrl(Server().Url("http", "/db/storage.asmx"));
  }
  void TearDown() override {
    // The base goes first, so that its teardown still runs with the test's addresses and account
    // in place. HOME and TMPDIR come back later still, when the fixture's members are destroyed.
    EditorFixture::TearDown();
    SetAccountPasswordPrompt(previousPrompt);
    InternetSession::SetServerOverride("");
    ForgetDatabaseStorageUrl();
    ResetAccountInMemory();
    options.reset();
  }
  // The web service's address as "/server=" gives it; the editor's start
  // takes the command line's, so it is set once the editor runs.
  static void UseServiceStandIn() { InternetSession::SetServerOverride(Server().Url("http", "/svc/")); }
  // Changing the profile alone is not enough: the address already in use has to be forgotten too,
  // so that the next one to ask for it gets the new value.
  static void SetStorageUrl(const std::string& url) {
    WriteProfileString(kProfileSettings, kDatabaseStorageUrlValue, Utf8ToU16(url).c_str());
    ForgetDatabaseStorageUrl();
  }

  // The requests of one operation recorded so far.
  std::vector<std::string> Bodies(const char* operation) {
    XmlDocument record;
    Server().ReadRecord(record);
    std::vector<std::string> out;
    // Requests come out in the order they were recorded, so index 0 is the oldest. The record
    // grows for the whole test: after two saves the result has two entries, not just the latest. A
    // request without a body is kept as an empty string, so that the size stays the number of
    // requests.
    for (const XmlNode* n = record.Root()->firstChild; n; n = n->next)
      if (n->NameIs("Request") && std::string(n->GetAttribute("operation")) == operation)
        out.push_back(n->GetChildValue("Body") ? n->GetChildValue("Body") : "");
    return out;
  }

  // Clicks with the real pointer, so the button must be visible on the screen. A failed ASSERT
  // here leaves only this helper; the calling test runs on unless it checks for itself.
  static void Click(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxUIActionSimulator user;
    // Apart from the click before, so the toolkit never takes two for a
    // double click.
    testsupport::PumpEvents(450);
    // The pointer works in screen coordinates, so the button's centre is its screen position plus
    // half its width and height.
    user.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    testsupport::PumpEvents(50);
    user.MouseClick();
    // Gives the click time to be handled, including message boxes it raises, before the caller
    // looks at the outcome.
    testsupport::PumpEvents(300);
  }
  static void TypeInto(wxDialog& dialog, int id, const char* text) {
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
    ASSERT_NE(field, nullptr);
    // Simulated keys go to whatever window has the focus, so the field must have it first.
    // Selecting everything makes the typed text replace the old content instead of being added to
    // it.
    field->SetFocus();
    field->SelectAll();
    testsupport::PumpEvents(50);
    wxUIActionSimulator user;
    user.Text(text);
    testsupport::PumpEvents(150);
    // Shows at once when keys were lost or went elsewhere; otherwise a later check on the request
    // would fail for a reason hard to trace.
    EXPECT_EQ(field->GetValue().utf8_string(), text);
  }
  // Selects by a real click and leaves the pointer on the row. Callers make use of that: a double
  // click sent right afterwards lands on the same line.
  static void SelectLine(wxDialog& dialog, int listId, long line) {
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(listId));
    ASSERT_NE(list, nullptr);
    ASSERT_LT(line, list->GetItemCount());
    wxRect rect;
    list->GetItemRect(line, rect);
    wxUIActionSimulator user;
    // The item's rectangle is relative to the list and has to be turned into screen coordinates.
    // The point is 40 pixels in from the row's left edge and halfway down its height.
    user.MouseMove(list->ClientToScreen(rect.GetPosition() + wxPoint(40, rect.height / 2)));
    user.MouseClick();
    testsupport::PumpEvents(200);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), line);
  }

  // An environment variable of the test's own, the former value back at
  // the end (later tests must not see a folder that is gone).
  class Variable {
   public:
    // Only the pointer to the name is kept, so the name must outlive the object; the string
    // literals used below do.
    explicit Variable(const char* name) : m_name(name) {
      const char* value = std::getenv(name);
      // Unset and empty are different states. A variable that did not exist is removed again at
      // the end rather than left behind as an empty one. The value is copied because a later
      // setenv may invalidate what getenv returned.
      m_had = value != nullptr;
      if (value) m_value = value;
    }
    ~Variable() {
      if (m_had) setenv(m_name, m_value.c_str(), 1);
      else unsetenv(m_name);
    }
    void Set(const std::string& value) { setenv(m_name, value.c_str(), 1); }

   private:
    const char* m_name;
    bool m_had = false;
    std::string m_value;
  };

  // Both read the former value while the fixture is constructed, before SetUp sets them, and
  // restore it when the fixture is destroyed, after TearDown.
  Variable home{"HOME"};
  Variable tmp{"TMPDIR"};
  std::unique_ptr<onlinetest::TestOptions> options;
  AccountPromptFn previousPrompt = nullptr;
};

TEST_F(DatabaseWindowTest, DatabaseItemsOnlyWithAnAddress) {
  if (IsSkipped()) GTEST_SKIP();
  for (bool withAddress : {false, true}) {
    SCOPED_TRACE(withAddress);
    // SetUp has already stored an address, so the first pass has to overwrite it with an empty
    // one. This comes before the editor is started, and each pass closes its editor so that the
    // next builds its menus anew.
    SetStorageUrl(withAddress ? Server().Url("http", "/db/storage.asmx") : std::string());
    ASSERT_NO_FATAL_FAILURE(OpenTree(withAddress ? "with.zql" : "without.zql", 4));
    // The item's presence is compared with the flag itself, so one line covers both passes: absent
    // in the first, present in the second.
    EXPECT_EQ(MenuItemAt({"File", "Open from Database..."}) != nullptr, withAddress);
    EXPECT_EQ(MenuItemAt({"File", "Save to Database..."}) != nullptr, withAddress);
    // The web service's own files do not need the storage server.
    EXPECT_NE(MenuItemAt({"File", "Open Inbox and Online Backups..."}), nullptr);
    EXPECT_NE(MenuItemAt({"File", "Send File..."}), nullptr);
    EXPECT_NE(MenuItemAt({"File", "Online Backup..."}), nullptr);
    CloseEditor();
  }
}

// Saved to the server through the window, the document's place is the
// server: it is unmodified, titled by the name, and the next plain Save
// sends it there again; no local file appears, the local original stays.
TEST_F(DatabaseWindowTest, SaveToServerThenPlainSaveGoesBack) {
  if (IsSkipped()) GTEST_SKIP();
  // Answers are listed under the operation they belong to. The "*" entry serves operations without
  // a list of their own, here AttachmentsQueryMissing.
  Server().SetScript(std::string("{\"FilesList\":[") + ResultAnswer(kRows) + "],\"FileSave\":[" + ResultAnswer("id-42") +
                     "],\"*\":[" + ResultAnswer("<ErrorCode>0</ErrorCode>") + "]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("local.zql", 6));
  // The local file's bytes are taken before anything is saved, to be compared at the end. Binary
  // mode keeps the comparison exact.
  const std::string original = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  doc->Modify(true);
  MessageBoxRecorder boxes;
  testsupport::ModalDialogs modal;
  // Filled only inside the dialog's callback. A failed ASSERT in there leaves just the callback,
  // so a name that is not empty afterwards proves that the window appeared and the steps up to the
  // screenshot were reached.
  std::string shot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(300);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Save File to Database");
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kStorageListId));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0).utf8_string(), "[Photos]");
    TypeInto(dialog, kStorageNameId, "Smith tree");
    shot = testsupport::SaveScreenshot(dialog, "database-save");
    Click(dialog.FindWindow(wxID_OK));
  });
  ChooseMenuItem({"File", "Save to Database..."});
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  std::vector<std::string> saves = Bodies("FileSave");
  ASSERT_EQ(saves.size(), 1u);
  // The name typed as "Smith tree" is sent with its extension added. The empty ID stands for a
  // file the server does not have yet, and the data begins with an escaped "<" because the
  // document travels as text inside the request.
  EXPECT_NE(saves[0].find("<ID></ID> <FileName>Smith tree.zql</FileName> <IDFolder></IDFolder> <Data>&lt;"),
            std::string::npos)
      << saves[0].substr(0, 600);
  EXPECT_EQ(Bodies("AttachmentsQueryMissing").size(), 1u);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(U16ToUtf8(doc->ServerId()), "id-42");
  EXPECT_EQ(doc->TitleText(), "Smith tree");
  // A server document is listed among the recent files as a colon followed by its ID, so "id-42"
  // becomes ":id-42".
  EXPECT_EQ(editor->GetRecentFile(kCmdFileMruFirst), ":id-42");

  // The plain Save, from the menu, goes to the server with the ID.
  doc->Modify(true);
  ChooseMenuItem({"File", "Save"});
  saves = Bodies("FileSave");
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_NE(saves[1].find("<ID>id-42</ID> <FileName>Smith tree.zql</FileName>"), std::string::npos);
  EXPECT_FALSE(doc->IsModified());
  // Had the ID been taken for a file name, a file called after it would turn up somewhere. The
  // temporary folder is searched in full, and the working directory is looked at next because a
  // relative name would end up there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("id-42"), std::string::npos) << entry.path();
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists("id-42", ec));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), original);
}

// An empty name is refused; an existing name asks once, No keeps the window
// open and sends nothing, Yes replaces that file (its ID is sent). A failed
// save leaves the document modified and local.
TEST_F(DatabaseWindowTest, SaveAsksBeforeReplacingAndKeepsTheWindowOpen) {
  if (IsSkipped()) GTEST_SKIP();
  // The answers to FileSave are given in order: the first save is refused with an error, the
  // second is accepted and returns the ID 7.
  Server().SetScript(std::string("{\"FilesList\":[") + ResultAnswer(kRows) + "],\"FileSave\":[" +
                     ResultAnswer("<Error><ErrorCode>1034</ErrorCode><ErrorName>Quota</ErrorName></Error>") + "," +
                     ResultAnswer("7") + "],\"*\":[" + ResultAnswer("<ErrorCode>0</ErrorCode>") + "]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("asks.zql", 4));
  doc->Modify(true);
  MessageBoxRecorder boxes;
  // Answers are used up in the order the boxes appear, over four clicks on OK. The blank name
  // takes the first, No takes the second, Yes and the refusal it leads to take the third and
  // fourth, and the last Yes goes with the save that succeeds.
  boxes.QueueAnswer(IDOK);   // empty name
  boxes.QueueAnswer(IDNO);   // replace? no
  boxes.QueueAnswer(IDYES);  // replace? yes
  boxes.QueueAnswer(IDOK);   // the server's refusal
  boxes.QueueAnswer(IDYES);  // replace? yes
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(300);
    // A single space rather than an empty field, so a name made only of blanks is covered as well.
    TypeInto(dialog, kStorageNameId, " ");
    Click(dialog.FindWindow(wxID_OK));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.LastText(), "Please enter a valid file name.");
    EXPECT_TRUE(dialog.IsModal());
    TypeInto(dialog, kStorageNameId, "family");
    Click(dialog.FindWindow(wxID_OK));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.LastText(), "The file 'family.zql' already exists.\n\nDo you want to overwrite this file?");
    EXPECT_TRUE(dialog.IsModal()) << "No keeps the window open";
    EXPECT_TRUE(Bodies("FileSave").empty());
    Click(dialog.FindWindow(wxID_OK));
    // This one click raised two boxes, the question and then the refusal, which takes the count
    // from 2 to 4.
    EXPECT_EQ(boxes.boxes().size(), 4u) << "asked once, then the refusal told";
    EXPECT_NE(boxes.LastText().find("Unable to save file 'family.zql' to server."), std::string::npos)
        << boxes.LastText();
    EXPECT_TRUE(dialog.IsModal()) << "a failure keeps the window open";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->IsServerDocument());
    Click(dialog.FindWindow(wxID_OK));
  });
  ChooseMenuItem({"File", "Save to Database..."});
  const std::vector<std::string> saves = Bodies("FileSave");
  // The blank name and the No sent nothing, so only the refused save and the accepted one were
  // recorded. The second carries ID 7, the ID of the listed file it replaces.
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_NE(saves[1].find("<ID>7</ID> <FileName>family.zql</FileName>"), std::string::npos);
  EXPECT_EQ(U16ToUtf8(doc->ServerId()), "7");
  EXPECT_FALSE(doc->IsModified());
}

// Open from the server: a folder row lists that folder; a file row opens as
// a new document named by the server, unmodified, kept as the server's.
TEST_F(DatabaseWindowTest, OpenFromServerThroughTheWindow) {
  if (IsSkipped()) GTEST_SKIP();
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(9);
  ASSERT_TRUE(tree);
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*tree, xml, 0), kWriteOk);
  const std::string data(xml.GetChars(), static_cast<size_t>(xml.GetLength()));
  std::string escaped;
  // The document is placed as text inside the answer's XML, so its markup must be escaped: "<a>"
  // becomes "&lt;a&gt;". Building a new string character by character keeps the inserted
  // ampersands from being escaped again.
  for (char c : data) {
    if (c == '<') escaped += "&lt;";
    else if (c == '&') escaped += "&amp;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  // Three listings for the walk into the folder and back: the top, the folder with its ".." row,
  // and the top again. FileOpen has two answers because the document is opened once through the
  // window and once more from the recent files.
  Server().SetScript(std::string("{\"FilesList\":[") + ResultAnswer(kRows) + "," +
                     ResultAnswer("<File><ID>0</ID><FileName>..</FileName></File><File><ID>8</ID><FileName>pic.zql"
                            "</FileName></File>") +
                     "," + ResultAnswer(kRows) + "],\"FileOpen\":[" +
                     ResultAnswer("<Data>" + escaped + "</Data><FileName>Remote tree.zql</FileName>") + "," +
                     ResultAnswer("<Data>" + escaped + "</Data><FileName>Remote tree.zql</FileName>") + "]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("start.zql", 3));
  MessageBoxRecorder boxes;
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(300);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Open File from Database");
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kStorageListId));
    ASSERT_NE(list, nullptr);
    // Into the folder and back to its parent by double clicks.
    SelectLine(dialog, kStorageListId, 0);
    wxUIActionSimulator user;
    user.MouseDblClick();
    testsupport::PumpEvents(400);
    // Both listings have two rows, so the count alone would not show that the folder was entered;
    // the name in the second row does.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1).utf8_string(), "pic.zql");
    SelectLine(dialog, kStorageListId, 0);
    user.MouseDblClick();
    testsupport::PumpEvents(400);
    ASSERT_EQ(list->GetItemCount(), 2);
    SelectLine(dialog, kStorageListId, 1);
    shot = testsupport::SaveScreenshot(dialog, "database-open");
    Click(dialog.FindWindow(wxID_OK));
  });
  ChooseMenuItem({"File", "Open from Database..."});
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  const std::vector<std::string> lists = Bodies("FilesList");
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_NE(lists[1].find("<IDFolder>P1</IDFolder>"), std::string::npos);
  EXPECT_NE(lists[2].find("<IDFolder>0</IDFolder>"), std::string::npos);
  const std::vector<std::string> opens = Bodies("FileOpen");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_NE(opens[0].find("<ID>7</ID> <IdFolderParent>0</IdFolderParent>"), std::string::npos);
  // The local tree was opened first, so the document from the server is the second one.
  const std::vector<CZarqDocument*> open = editor->GetOpenDocuments();
  ASSERT_EQ(open.size(), 2u);
  CZarqDocument* remote = open[1];
  EXPECT_EQ(U16ToUtf8(remote->ServerId()), "7");
  EXPECT_EQ(remote->TitleText(), "Remote tree");
  EXPECT_FALSE(remote->IsModified());
  EXPECT_EQ(CountDocument(remote->Global()).individuals, CountDocument(*tree).individuals);
  // The text it was read from is gone.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/tmp", ec));

  // The recent files name the document by its server ID, never by the text
  // it was read from. Their entry, chosen in the File menu, activates the
  // open document; once it is closed, the entry asks the server again and
  // nothing local named after the ID is touched.
  EXPECT_EQ(editor->GetRecentFile(kCmdFileMruFirst), ":7");
  for (int id = kCmdFileMruFirst; id < kCmdFileMruFirst + 9; ++id)
    EXPECT_EQ(editor->GetRecentFile(id).find(dir.path() + "/tmp"), std::string::npos) << editor->GetRecentFile(id);
  // FindItem also reports the menu that holds the item, and the command is sent through that menu
  // as a user's choice would be. The ASSERTs leave only the lambda.
  auto chooseRecent = [&] {
    wxMenuBar* bar = ShownMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar->FindItem(kCmdFileMruFirst, &menu);
    ASSERT_NE(item, nullptr) << "no recent file in the File menu";
    EXPECT_NE(item->GetItemLabelText().Find(":7"), wxNOT_FOUND) << item->GetItemLabelText();
    menu->SendEvent(kCmdFileMruFirst);
    testsupport::PumpEvents(200);
  };
  chooseRecent();
  // Still one request: choosing the entry while the document is open must not fetch it again.
  // After the close below, the same choice brings the count to 2.
  EXPECT_EQ(Bodies("FileOpen").size(), 1u) << "the open document is activated";
  EXPECT_EQ(editor->GetOpenDocuments().size(), 2u);
  wxCommandEvent close(wxEVT_MENU, kCmdFileClose);
  // The close command goes to the frame of the server's document, so the local tree stays open and
  // one document remains.
  remote->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(200);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  chooseRecent();
  ASSERT_EQ(Bodies("FileOpen").size(), 2u);
  EXPECT_NE(Bodies("FileOpen")[1].find("<ID>7</ID>"), std::string::npos) << Bodies("FileOpen")[1];
  ASSERT_EQ(editor->GetOpenDocuments().size(), 2u);
  EXPECT_EQ(U16ToUtf8(editor->GetOpenDocuments()[1]->ServerId()), "7");
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  EXPECT_EQ(editor->GetRecentFile(kCmdFileMruFirst), ":7");
  EXPECT_NE(editor->GetRecentFile(kCmdFileMruFirst + 1), ":7") << "listed once";
  EXPECT_FALSE(std::filesystem::exists(":7", ec));
  EXPECT_FALSE(std::filesystem::exists("7", ec));
}

// Delete asks first and removes the row only when the server did; New
// Folder makes the folder and offers its name for editing, and the name
// typed there is the rename sent.
TEST_F(DatabaseWindowTest, DeleteNewFolderAndRename) {
  if (IsSkipped()) GTEST_SKIP();
  const std::string withFolder = std::string(kRows) + "<File><ID>N1</ID><FileName>/New Folder</FileName></File>";
  Server().SetScript(std::string("{\"FilesList\":[") + ResultAnswer(kRows) + "," + ResultAnswer(withFolder) +
                     "],\"FileDelete\":[" +
                     ResultAnswer("<Error><ErrorCode>1012</ErrorCode><ErrorName>Locked</ErrorName></Error>") + "," +
                     ResultAnswer("<ErrorCode>0</ErrorCode>") + "],\"*\":[" +
                     ResultAnswer("<ErrorCode>0</ErrorCode>") + "]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("folders.zql", 3));
  MessageBoxRecorder boxes;
  // No takes the first answer, the refused delete takes a Yes and an OK, and the delete that works
  // takes the last Yes.
  boxes.QueueAnswer(IDNO);   // delete? no
  boxes.QueueAnswer(IDYES);  // delete? yes
  boxes.QueueAnswer(IDOK);   // the server's refusal
  boxes.QueueAnswer(IDYES);  // delete? yes
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(300);
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kStorageListId));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    SelectLine(dialog, kStorageListId, 1);
    Click(dialog.FindWindow(kStorageDeleteId));
    EXPECT_EQ(boxes.LastText(), "Are you sure you want to permanently delete file 'family.zql'?");
    EXPECT_TRUE(Bodies("FileDelete").empty()) << "No sends nothing";
    SelectLine(dialog, kStorageListId, 1);
    Click(dialog.FindWindow(kStorageDeleteId));
    EXPECT_NE(boxes.LastText().find("Unable to delete file 'family.zql'."), std::string::npos) << boxes.LastText();
    EXPECT_EQ(list->GetItemCount(), 2) << "the row stays when the server refused";
    SelectLine(dialog, kStorageListId, 1);
    Click(dialog.FindWindow(kStorageDeleteId));
    EXPECT_EQ(list->GetItemCount(), 1);
    Click(dialog.FindWindow(kStorageNewFolderId));
    testsupport::PumpEvents(300);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    // The list's own edit field for the name, not the fixture's editor, which this variable hides
    // inside the callback.
    wxTextCtrl* editor = list->GetEditControl();
    ASSERT_NE(editor, nullptr) << "the new folder's name is offered for editing";
    EXPECT_EQ(editor->GetValue().utf8_string(), "New Folder");
    editor->SetFocus();
    editor->SelectAll();
    testsupport::PumpEvents(50);
    wxUIActionSimulator user;
    user.Text("Tax & Bills");
    testsupport::PumpEvents(100);
    shot = testsupport::SaveScreenshot(dialog, "database-new-folder");
    user.Char(WXK_RETURN);
    testsupport::PumpEvents(400);
    EXPECT_EQ(list->GetItemText(2).utf8_string(), "[Tax & Bills]");
    // Return has to finish the name only, not press the window's default button. Nothing here
    // clicks OK or Cancel, so EndAtExit closes the window when the callback returns.
    EXPECT_TRUE(dialog.IsModal());
  });
  ChooseMenuItem({"File", "Open from Database..."});
  EXPECT_FALSE(shot.empty());
  const std::vector<std::string> deletes = Bodies("FileDelete");
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_NE(deletes[1].find("<ID>7</ID>"), std::string::npos);
  const std::vector<std::string> creates = Bodies("FolderCreate");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_NE(creates[0].find("<Name>New Folder</Name> <IdFolderParent></IdFolderParent>"), std::string::npos);
  const std::vector<std::string> renames = Bodies("FileRename");
  ASSERT_EQ(renames.size(), 1u);
  // The brackets belong to the display and are not sent. The ampersand arrives escaped, as the
  // name is part of an XML body.
  EXPECT_NE(renames[0].find("<ID>N1</ID> <Name>Tax &amp; Bills</Name>"), std::string::npos) << renames[0];
}

// "/open=" opens the server's document at start; an answer without data is
// told and opens nothing.
TEST_F(DatabaseWindowTest, OpenSwitchAndAnswerWithoutData) {
  if (IsSkipped()) GTEST_SKIP();
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(5);
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*tree, xml, 0), kWriteOk);
  std::string escaped;
  // Only "<" and "&" are replaced this time, which is enough for ordinary XML text.
  for (int32_t i = 0; i < xml.GetLength(); ++i) {
    const char c = xml.GetChars()[i];
    escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
  }
  Server().SetScript("{\"FileOpen\":[" + ResultAnswer("<Data>" + escaped + "</Data><FileName>Switch.zql</FileName>") + "," +
                     ResultAnswer("<FileName>empty.zql</FileName>") + "]}");
  // The editor is started here and not by OpenTree, because the switch has to be on its command
  // line.
  editor = std::make_unique<Editor>();
  const CommandLine line = ParseCommandLine({"/open=55"});
  ASSERT_TRUE(editor->Start(line));
  testsupport::PumpEvents(300);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  EXPECT_EQ(U16ToUtf8(editor->GetOpenDocuments()[0]->ServerId()), "55");
  EXPECT_EQ(editor->GetOpenDocuments()[0]->TitleText(), "Switch");
  MessageBoxRecorder boxes;
  // The second scripted answer has a file name but no data. The call returns null after telling
  // the user, and the document opened at the start remains the only one.
  EXPECT_EQ(OpenDocumentFromDatabase(u"56", u""), nullptr);
  EXPECT_EQ(boxes.LastText(), "The file contains no valid data");
  EXPECT_EQ(editor->GetOpenDocuments().size(), 1u);
}

// The inbox window: rows under their groups; Open of a server name
// "../../x" writes inside the online files folder and opens it; a file://
// address is refused with nothing written.
TEST_F(DatabaseWindowTest, InboxOpensInsideTheFilesFolder) {
  if (IsSkipped()) GTEST_SKIP();
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(4);
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*tree, xml, 0), kWriteOk);
  const std::string listing =
      "<FileInfo><ID>1</ID><Operation>File Received</Operation><SentToOrReceivedFrom>bob@example.org"
      "</SentToOrReceivedFrom><FileName>../../x.xml</FileName><FileSize>900</FileSize><DownloadUrl>" +
      Server().Url("http", "/files/evil") +
      "</DownloadUrl><Comment>from Bob</Comment></FileInfo>"
      "<FileInfo><ID>2</ID><Operation>Backup</Operation><FileName>old.zql</FileName><DownloadUrl>"
      "file:///etc/passwd</DownloadUrl></FileInfo>";
  // A plain download is scripted under the last part of its address, so "/files/evil" is answered
  // by the "evil" entry. Its body is the bare document, without the wrapping of a service result.
  Server().SetScript("{\"FileListing\":[" + ResultAnswer(listing) + "],\"evil\":[{\"body\":" +
                     JsonText(std::string(xml.GetChars(), static_cast<size_t>(xml.GetLength()))) + "}]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("inbox.zql", 3));
  UseServiceStandIn();
  MessageBoxRecorder boxes;
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(400);
    auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kInboxListId));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(0).utf8_string(), "Files Received");
    EXPECT_EQ(list->GetItemText(2).utf8_string(), "My Backups");
    shot = testsupport::SaveScreenshot(dialog, "inbox");
    // The refused address is tried first because that leaves the window open for the second try;
    // opening the received file ends it.
    SelectLine(dialog, kInboxListId, 3);
    Click(dialog.FindWindow(kInboxOpenId));
    EXPECT_NE(boxes.LastText().find("file:///etc/passwd"), std::string::npos) << boxes.LastText();
    EXPECT_TRUE(dialog.IsModal());
    SelectLine(dialog, kInboxListId, 1);
    Click(dialog.FindWindow(kInboxOpenId));
  });
  ChooseMenuItem({"File", "Open Inbox and Online Backups..."});
  EXPECT_FALSE(shot.empty());
  const std::string folder = dir.path() + "/Documents/My Zarquel Files";
  std::vector<std::string> written;
  // The whole home folder is searched, not just the files folder. Taken literally, "../../x.xml"
  // would lead from "Documents/My Zarquel Files" up to the home folder itself, and the exact
  // comparison below would show it there.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    for (const char* name : {"x.xml", "passwd", "old.zql", "evil"})
      if (entry.is_regular_file() && entry.path().filename() == name) written.push_back(entry.path().string());
  EXPECT_EQ(written, std::vector<std::string>{folder + "/x.xml"});
  ASSERT_EQ(editor->GetOpenDocuments().size(), 2u);
  EXPECT_EQ(CountDocument(editor->GetOpenDocuments()[1]->Global()).individuals, CountDocument(*tree).individuals);
}

// Send File refuses an empty recipient and the service's own name; a valid
// one uploads the document, then sends the request naming the recipient,
// who is remembered. Online Backup sends the backup request.
TEST_F(DatabaseWindowTest, SendFileAndBackupCheckWhatTheySend) {
  if (IsSkipped()) GTEST_SKIP();
  Server().SetScript("{\"upload.ashx\":[{\"body\":\"<ZarquelResult><ErrorCode>0</ErrorCode></ZarquelResult>\"}],"
                     "\"*\":[" + ResultAnswer("<ErrorCode>0</ErrorCode>") + "]}");
  ASSERT_NO_FATAL_FAILURE(OpenTree("send.zql", 3));
  UseServiceStandIn();
  MessageBoxRecorder boxes;
  testsupport::ModalDialogs modal;
  std::string sendShot, backupShot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(200);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Send File");
    auto* email = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kSendEmailId));
    ASSERT_NE(email, nullptr);
    // Filled in from the account that SetUp saved.
    EXPECT_EQ(email->GetValue().utf8_string(), "ann@example.org");
    Click(dialog.FindWindow(wxID_OK));
    EXPECT_EQ(boxes.LastText(), "Please enter the e-mail address of the recipient.");
    TypeInto(dialog, kSendRecipientId, "zarquel");
    Click(dialog.FindWindow(wxID_OK));
    EXPECT_EQ(boxes.LastText(), "Please enter your e-mail address or username.");
    EXPECT_TRUE(dialog.IsModal());
    TypeInto(dialog, kSendRecipientId, "bob@example.org");
    TypeInto(dialog, kSendCommentId, "for you");
    sendShot = testsupport::SaveScreenshot(dialog, "send-file");
    Click(dialog.FindWindow(wxID_OK));
    // The window closes only once the upload and the request have gone through, so on failure the
    // last message box and the message log are printed to tell which step stopped it.
    EXPECT_FALSE(dialog.IsModal()) << boxes.LastText() << " / " << U16ToUtf8(GetMessageLogEdit()->Text());
  });
  ChooseMenuItem({"File", "Send File..."});
  EXPECT_FALSE(sendShot.empty());
  EXPECT_EQ(Bodies("upload.ashx").size(), 1u);
  std::vector<std::string> sends = Bodies("FileSendToUser");
  ASSERT_EQ(sends.size(), 1u);
  // The document is named by its file name alone, without the local folder.
  EXPECT_NE(sends[0].find("<FileName>send.zql</FileName> <User>bob@example.org</User> <Comment>for you</Comment>"),
            std::string::npos)
      << sends[0];
  EXPECT_EQ(U16ToUtf8(GetProfileString(kProfileSettings, kSendToUserEmailValue, u"")), "bob@example.org");

  // The same queue serves a second dialog: this callback waits for the next window, which the
  // Online Backup item opens.
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    testsupport::PumpEvents(200);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Online Backup");
    TypeInto(dialog, kSendCommentId, "weekly");
    backupShot = testsupport::SaveScreenshot(dialog, "online-backup");
    Click(dialog.FindWindow(wxID_OK));
  });
  ChooseMenuItem({"File", "Online Backup..."});
  EXPECT_FALSE(backupShot.empty());
  const std::vector<std::string> backups = Bodies("FileBackup");
  ASSERT_EQ(backups.size(), 1u);
  // A backup carries no recipient, so the comment follows the file name directly.
  EXPECT_NE(backups[0].find("<FileName>send.zql</FileName> <Comment>weekly</Comment>"), std::string::npos);
}

}  // namespace
}  // namespace apptest
