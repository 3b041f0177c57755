// Check for Updates and the Download window from the running editor's Help
// menu, and the file version windows: the offer shown, Install downloading
// the setup over https and starting it only when its size is the announced
// one, Cancel and closing in the middle of a transfer, and the version
// windows finding the needed version. Servers are stand-ins on 127.0.0.1.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestFixture.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/MessageLog.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/services/OnlineServices.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "app/online/UpdateDialogs.h"
#include "app/online/VersionDialogs.h"
#include "support/ModalDialogs.h"
#include "support/SetupFiles.h"
#include "support/SoapMock.h"
#include "tests/online/OnlineTestServers.h"

namespace apptest {
namespace {

using testsupport::ResultAnswer;

// The mock is built on the first call and then shared by the tests of this process, so a script
// set by one test stays until the next SetScript. A test that talks to the service sets its own
// script first.
testsupport::SoapMock& Service() {
  static testsupport::SoapMock mock;
  return mock;
}

// The download server over TLS with its throw-away certificate.
struct SecureFiles {
  testsupport::MockServer server;
  std::string cert, key;
};
// The holder is stored before the certificate is made, so a failure there is not tried again:
// later calls hand back the same holder with its server not started. SetUp's check on the port is
// where that shows.
SecureFiles& Files() {
  static std::unique_ptr<SecureFiles> files;
  if (!files) {
    files = std::make_unique<SecureFiles>();
    const std::string folder = testsupport::MakeTempFolder("setup-files");
    if (testsupport::MakeSelfSignedCertificate(folder, files->cert, files->key))
      files->server.Start("mock_http_server.py",
                          {"--record", folder + "/record.jsonl", "--cert", files->cert, "--key", files->key,
                           "--extension", std::string(ZQ_SOURCE_DIR) + "/tests/support/mock_download_routes.py"});
  }
  return *files;
}

// A sound setup file of `size` bytes for the server to send: only a setup
// whose payload reads whole is ever started.
std::string ServedSetup(size_t size) {
  const std::string path = testsupport::MakeTempFolder("served-setup") + "/setup-" + std::to_string(size);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the path goes into a URL and the server reads it.
  std::ofstream(path, std::ios::binary) << testsupport::SetupFileOfSize(size);
  return path;
}

// One request to start a setup, kept so that a test can compare the path and the arguments in
// their exact order.
struct Launch {
  std::string path;
  std::vector<std::string> arguments;
};
// The list outlives a single test, so SetUp empties it, and the install test empties it again
// before each of its passes.
std::vector<Launch>& Launches() {
  static std::vector<Launch> launches;
  return launches;
}
// Stands in for the launcher while a test runs. It notes the request and starts no process, so the
// served file needs to be a sound setup but is not executed.
uint32_t RecordLaunch(const std::string& path, const std::vector<std::string>& arguments) {
  Launches().push_back({path, arguments});
  return 0;
}

// Declared first in a dialog handler. A failed ASSERT returns from the handler at once, and
// without this guard the dialog would stay modal and the test would hang. The IsModal check leaves
// alone a dialog that a click or Close has already ended. It holds a reference, so the dialog must
// outlive the handler.
struct EndAtExit {
  wxDialog& dialog;
  ~EndAtExit() {
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  }
};

class UpdatesWindowTest : public EditorFixture {
 protected:
  // Everything changed here is process-wide: the environment, the internet options, the account,
  // the launcher and the program folder. TearDown has to undo each of them, so a new setting here
  // needs its counterpart there.
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Kept apart from the value because a variable that is set but empty is not the same as one
    // that is not set.
    hadCache = cache != nullptr;
    // The text is copied before setenv runs, since the pointer from getenv may not survive a
    // change to the variable.
    if (cache) formerCache = cache;
    // Sends downloads below the test's own folder. The tests build the expected file path from
    // this same cache folder.
    setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
    options = std::make_unique<onlinetest::TestOptions>(3000);
    ASSERT_GT(Files().server.Port(), 0) << Files().server.Error();
    // The current options are read, given one more field and written back, so the other settings
    // stay as they were. The certificate signs itself, so the https downloads succeed by its being
    // named here.
    InternetOptions trusted = InternetSession::GetOptions();
    trusted.trustedCertificates = Files().cert;
    InternetSession::SetOptions(trusted);
    ResetAccountInMemory();
    ASSERT_TRUE(Service().Running()) << Service().Why();
    previousLauncher = SetSetupLauncher(&RecordLaunch);
    Launches().clear();
    // A fixed folder makes the arguments predictable: an update gets /opt/zarquel/bin itself,
    // while another version gets a folder next to bin.
    SetProgramFolderForSetup("/opt/zarquel/bin");
  }
  void TearDown() override {
    EditorFixture::TearDown();
    SetSetupLauncher(previousLauncher);
    SetProgramFolderForSetup("");
    if (hadCache) setenv("XDG_CACHE_HOME", formerCache.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    InternetSession::SetServerOverride("");
    options.reset();
    ResetAccountInMemory();
  }
  // A fatal failure leaves just the function it happens in. Callers therefore wrap this call in
  // ASSERT_NO_FATAL_FAILURE too, or they would go on without a document.
  void StartWithService() {
    ASSERT_NO_FATAL_FAILURE(OpenTree("updates.zql", 3));
    InternetSession::SetServerOverride(Service().Url("http", "/svc/"));
  }
  // Builds the service's script: a JSON list with one GetUpdates answer that carries the version
  // as XML. The size is what the service announces and is independent of what the URL delivers,
  // which lets a test announce a wrong one.
  static std::string Offer(const std::string& url, int64_t size) {
    return "{\"GetUpdates\":[" +
           ResultAnswer("<Version><Product>Zarquel</Product><VersionNumber>3.1.0.0</VersionNumber><Title>Family "
                        "lines</Title><Description>Drawn faster.</Description><Items><VersionItem><Title>Faster "
                        "drawing</Title></VersionItem><VersionItem><Title>New symbols</Title></VersionItem>"
                        "</Items><Size>" +
                        std::to_string(size) + "</Size><DownloadUrl>" + url + "</DownloadUrl></Version>") +
           "]}";
  }
  // Works the button with the real pointer instead of sending an event, so the button has to be
  // visible and uncovered. The target is its centre in screen coordinates: a button of 80 by 30 at
  // (100, 200) is clicked at (140, 215).
  static void Click(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    testsupport::PumpEvents(450);
    wxUIActionSimulator user;
    user.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    testsupport::PumpEvents(50);
    user.MouseClick();
    testsupport::PumpEvents(200);
  }
  // Text fields give their value with line breaks kept, and static labels come without mnemonic
  // marks. Other windows, such as buttons, give the raw label, which is why expected button texts
  // contain the "&". An id that is not found gives an empty string.
  static std::string Text(wxDialog& dialog, int id) {
    wxWindow* window = dialog.FindWindow(id);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) return edit->GetValue().utf8_string();
    // A label wrapped to its width reads as one line.
    auto* label = dynamic_cast<wxStaticText*>(window);
    std::string text = label ? label->GetLabelText().utf8_string()
                             : (window ? window->GetLabel().utf8_string() : std::string());
    if (label)
      for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
  }

  std::unique_ptr<onlinetest::TestOptions> options;
  SetupLauncher previousLauncher = nullptr;
  bool hadCache = false;
  std::string formerCache;
};

// The offer, Install, the download over https and the setup started with
// the program's folder; a second run whose file has another size starts
// nothing and says why.
TEST_F(UpdatesWindowTest, InstallDownloadsAndStartsOnlyTheAnnouncedSetup) {
  if (IsSkipped()) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(StartWithService());
  // The first pass announces the true size, the second one byte more, while the served file has
  // the same length both times.
  for (bool sizeMatches : {true, false}) {
    SCOPED_TRACE(sizeMatches);
    Launches().clear();
    // 3 << 20 is 3,145,728 bytes, which the log shows as 3.0 MB. One byte more still rounds to 3.0
    // MB, so the check on the log holds in both passes.
    const int64_t size = 3 << 20;
    // Slow enough (about 2 s) that the Download window is still there when
    // the test's hand reaches it, however loaded the machine.
    Service().SetScript(Offer(Files().server.Url("/drip/zarquel-setup?piece=200000&ms=150&path=" + ServedSetup(size), true),
                              sizeMatches ? size : size + 1));
    MessageBoxRecorder boxes;
    testsupport::ModalDialogs modal;
    std::string checkShot, downloadShot, downloadText;
    // Handlers are queued before the menu item is chosen, because that call does not return until
    // the modal windows are done. They are used in the order the windows open: first the offer,
    // then the download.
    modal.Queue([&](wxDialog& dialog) {
      EndAtExit ender{dialog};
      // The button exists from the start but is hidden, so the wait is for it to be shown, not for
      // it to be found. On a timeout the log's text goes into the failure message.
      ASSERT_TRUE(testsupport::PumpUntil([&] { return dialog.FindWindow(kUpdatesInstallId)->IsShown(); }, 5000))
          << Text(dialog, kUpdatesLogId);
      const std::string log = Text(dialog, kUpdatesLogId);
      EXPECT_NE(log.find("Zarquel 3.1.0.0\nFamily lines\nDrawn faster.\n - Faster drawing\n - New symbols\n"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("(3.0 MB)"), std::string::npos) << log;
      EXPECT_EQ(Text(dialog, kUpdatesInstallId), "Install Zarquel version 3.1.0.0");
      if (sizeMatches) checkShot = testsupport::SaveScreenshot(dialog, "check-for-updates");
      Click(dialog.FindWindow(kUpdatesInstallId));
    });
    modal.Queue([&](wxDialog& download) {
      EndAtExit ender{download};
      EXPECT_EQ(download.GetTitle().utf8_string(), "Downloading zarquel-setup");
      // Copied while the window is alive, because most checks on it run after the menu call has
      // returned and the window is gone.
      downloadText = Text(download, kDownloadUrlId) + "|" + Text(download, kDownloadPathId);
    EXPECT_NE(downloadText.find("?piece=200000&ms=150&path="), std::string::npos) << "shown as it is";
      if (sizeMatches) downloadShot = testsupport::SaveScreenshot(download, "download");
      // Ends in either of two ways: the window closes by itself after a good download, or a
      // message box is recorded when the size is wrong. In the second case the guard closes a
      // window that is still open.
      testsupport::PumpUntil([&] { return !download.IsModal() || !boxes.boxes().empty(); }, 20000);
    });
    ChooseMenuItem({"Help", "Check for Updates..."});
    // The local name is the last part of the URL's path without its query, so
    // /drip/zarquel-setup?piece=... is stored as zarquel-setup.
    const std::string path = dir.path() + "/cache/zarquel/downloads/zarquel-setup";
    EXPECT_NE(downloadText.find("https://127.0.0.1:"), std::string::npos) << downloadText;
    EXPECT_NE(downloadText.find("Local file: " + path), std::string::npos) << downloadText;
    if (sizeMatches) {
      // This has to be an ASSERT, since the lines below index the first entry.
      ASSERT_EQ(Launches().size(), 1u) << boxes.LastText();
      EXPECT_EQ(Launches()[0].path, path);
      EXPECT_EQ(Launches()[0].arguments, (std::vector<std::string>{"/Path", "/opt/zarquel/bin"}));
      EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(size));
      EXPECT_FALSE(checkShot.empty());
      EXPECT_FALSE(downloadShot.empty());
    } else {
      EXPECT_TRUE(Launches().empty());
      EXPECT_NE(boxes.LastText().find("the service announced " + std::to_string(size + 1)), std::string::npos)
          << boxes.LastText();
      // The first pass left a good file at this same path, so this also shows that the earlier
      // setup does not remain after a rejected download.
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

// An offer over plain http gets no Install button and is never fetched.
TEST_F(UpdatesWindowTest, PlainHttpOfferIsNotInstalled) {
  if (IsSkipped()) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(StartWithService());
  Service().SetScript(Offer("http://127.0.0.1:9/zarquel-setup", 1000));
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    // The button is hidden before the service answers as well, so checking it at once would prove
    // nothing. The refusal in the log shows that the offer has been handled.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Text(dialog, kUpdatesLogId).find("secure") != std::string::npos; }, 5000));
    EXPECT_FALSE(dialog.FindWindow(kUpdatesInstallId)->IsShown());
  });
  ChooseMenuItem({"Help", "Check for Updates..."});
  EXPECT_TRUE(Launches().empty());
  MessageBoxRecorder boxes;
  // Calls the download step directly, without the offer window, to show that it refuses plain http
  // on its own account and not just because the button is hidden.
  EXPECT_FALSE(RunDownloadedSetup("http://127.0.0.1:9/zarquel-setup", {}, 1000));
  EXPECT_NE(boxes.LastText().find("not a secure (https) address"), std::string::npos);
}

// Cancel during the transfer says so and starts nothing; closing the window
// during another transfer ends that transfer too, and the job outlives the
// window cleanly.
TEST_F(UpdatesWindowTest, CancelAndCloseEndTheTransfer) {
  if (IsSkipped()) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(StartWithService());
  // By the figures in the query this is 5,000 pieces at 20 ms each, about 100 seconds. That is far
  // beyond the waits below, so the transfer is still running when it is cancelled or closed.
  const std::string drip = Files().server.Url("/drip/zarquel-setup?size=20000000&piece=4000&ms=20", true);
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    MessageBoxRecorder boxes;
    testsupport::ModalDialogs modal;
    // Shares ownership of the job with the window, so its state can still be read after the window
    // has gone.
    std::shared_ptr<DownloadJob> job;
    std::string status;
    modal.Queue([&](wxDialog& download) {
      EndAtExit ender{download};
      job = dynamic_cast<CDownloadDialog&>(download).Job();
      ASSERT_TRUE(job);
      // A status that begins with "Downloaded" shows that data is arriving, so what follows
      // interrupts a running transfer and not one that has yet to start.
      ASSERT_TRUE(testsupport::PumpUntil([&] { return Text(download, kDownloadStatusId).find("Downloaded") == 0; }, 10000));
      if (close) {
        download.Close();
        testsupport::PumpEvents(50);
        return;
      }
      if (!close) testsupport::SaveScreenshot(download, "download-progress");
      // The first click stops the transfer and leaves the window open with its result. The click
      // at the end of the handler, on the same button, closes the window.
      Click(download.FindWindow(wxID_CANCEL));
      ASSERT_TRUE(testsupport::PumpUntil([&] { return job->state != DownloadJob::kRunning; }, 10000));
      // The job's state changes before the window shows it, so events are pumped once more before
      // the status label is read.
      testsupport::PumpEvents(100);
      status = Text(download, kDownloadStatusId);
      testsupport::SaveScreenshot(download, "download-cancelled");
      Click(download.FindWindow(wxID_CANCEL));
    });
    EXPECT_FALSE(RunDownloadedSetup(drip, {}, 20000000));
    ASSERT_TRUE(job);
    // Closing the window does not wait for the job, so the end of the transfer is awaited here
    // before its state and the files are checked.
    ASSERT_TRUE(WaitForDownloadEnd(*job, 3000));
    EXPECT_EQ(job->state.load(), DownloadJob::kCancelled);
    if (!close) { EXPECT_EQ(status, "Download cancelled!"); }
    EXPECT_TRUE(Launches().empty());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/cache/zarquel/downloads/zarquel-setup"));
  }
}

// The version windows as the document loading reaches them: Find asks the
// service, shows the size in KB and turns into Download, which fetches the
// version to install beside this one; Possible Data Loss's Continue opens
// the document anyway.
TEST_F(UpdatesWindowTest, VersionWindowsFindTheNeededVersion) {
  if (IsSkipped()) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(StartWithService());
  // Slow enough that the Download window is still there when the test's
  // hand reaches it.
  const std::string url = Files().server.Url("/drip/zarquel-2?piece=256&ms=300&path=" + ServedSetup(2048), true);
  Service().SetScript("{\"GetVersionUrl\":[" + ResultAnswer("<DownloadUrl>" + url + "</DownloadUrl><Size>2048</Size>") +
                      "]}");
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Incorrect File Version");
    EXPECT_EQ(Text(dialog, kVersionTextId),
              "The file 'old.zql' was created using Zarquel 2.1 and you need this version to open it.");
    EXPECT_NE(Text(dialog, kVersionStepsId).find("Fast Save"), std::string::npos);
    Click(dialog.FindWindow(kVersionFindId));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Text(dialog, kVersionLogId).find("recommends") != std::string::npos; }, 5000));
    EXPECT_NE(Text(dialog, kVersionLogId).find("Zarquel recommends downloading " + url + " (2 KB)"), std::string::npos);
    EXPECT_EQ(Text(dialog, kVersionFindId), "&Download Zarquel Version 2.1");
    shot = testsupport::SaveScreenshot(dialog, "incorrect-file-version");
    // The same button now carries the Download label checked above, so this second click starts
    // the transfer instead of another search.
    Click(dialog.FindWindow(kVersionFindId));
  });
  modal.Queue([&](wxDialog& download) {
    EndAtExit ender{download};
    testsupport::PumpUntil([&] { return !download.IsModal(); }, 10000);
  });
  ShowIncorrectFileVersionDialog(u"2.1", kFastSaveVersion, u"old.zql");
  EXPECT_FALSE(shot.empty());
  ASSERT_EQ(Launches().size(), 1u);
  // The target folder comes from the program folder set in SetUp: the last part, bin, gives way to
  // "Zarquel 2.1".
  EXPECT_EQ(Launches()[0].arguments, (std::vector<std::string>{"/ND", "/Path", "/opt/zarquel/Zarquel 2.1"}));

  // In the second pass nothing is clicked. The guard ends the dialog with wxID_CANCEL, and the
  // warning must then return false.
  for (int answer : {wxID_OK, wxID_CANCEL}) {
    modal.Queue([&](wxDialog& dialog) {
      EndAtExit ender{dialog};
      EXPECT_EQ(dialog.GetTitle().utf8_string(), "Possible Data Loss");
      EXPECT_EQ(Text(dialog, kVersionTextId), "You should upgrade to Zarquel version 3.5 to open file 'new.zql'.");
      EXPECT_EQ(Text(dialog, kVersionFindId), "&Upgrade Zarquel");
      if (answer == wxID_OK) {
        testsupport::SaveScreenshot(dialog, "possible-data-loss");
        Click(dialog.FindWindow(wxID_OK));
      }
    });
    EXPECT_EQ(FileVersionWarning(u"3.5", u"/home/ann/new.zql"), answer == wxID_OK);
  }
}

// Files of other versions opened as the program opens them (from its
// command line): a document text of a newer version shows Possible Data
// Loss and opens on Continue; a Fast Save file whose archive needs another
// version shows Incorrect File Version naming that version, and nothing
// opens.
TEST_F(UpdatesWindowTest, OpeningAFileOfAnotherVersionShowsItsWindow) {
  // A newer document text: the Software block names version 3.5.0.1.
  std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(5);
  ASSERT_TRUE(tree);
  TextBuffer xml, package;
  ASSERT_EQ(WriteDocument(*tree, xml, 0), kWriteOk);
  std::string text(xml.GetChars(), static_cast<size_t>(xml.GetLength()));
  // The version is replaced together with its tags, so that the same digits elsewhere in the text
  // are not hit. The edit comes before packaging, so the package is built from the changed text.
  const std::string ours = std::string("<Version>") + kDocumentVersionText + "</Version>";
  const size_t at = text.find(ours);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, ours.size(), "<Version>3.5.0.1</Version>");
  xml.Assign(text.data(), static_cast<int32_t>(text.size()));
  ASSERT_TRUE(MakeDocumentPackage(package, xml));
  const std::string newer = dir.path() + "/newer.zql";
  std::ofstream(newer, std::ios::binary).write(package.CStr(), package.GetLength());

  // A Fast Save file whose archive was written in a later format by 3.9.0.2.
  const std::string older = dir.path() + "/needs-other.zql";
  {
    // The block ends the document and its log before the saved file is read back and patched.
    LogControl log;
    CZarqDoc fast(&log);
    fast.SetGlobal(testsupport::MakeArrangedTree(5));
    fast.Global().SetFastSave(true);
    ASSERT_TRUE(fast.SaveDocument(older.c_str()));
  }
  std::string bytes = testsupport::ReadFile(older);
  // Rebuilds the first eight bytes of an archive, the magic number and then the format, both
  // lowest byte first, to find where the archive starts within the saved file.
  uint8_t header[8];
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(kArchiveMagic >> (8 * i));
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(kArchiveFormatCurrent >> (8 * i));
  // The length is given explicitly because the header may contain zero bytes, at which a plain C
  // string would stop.
  const size_t archive = bytes.find(std::string(reinterpret_cast<const char*>(header), 8));
  ASSERT_NE(archive, std::string::npos);
  // The format fills bytes 4 to 7 of the archive, lowest first, so byte 5 holds bits 8 to 15.
  // Setting it to 5 gives 0x20500 while the other three bytes stay as they were.
  bytes[archive + 5] = 0x05;  // format 0x20500
  // Eight bytes are written, the seven characters and a closing zero, so nothing left of the
  // former version text is read after it. Overwriting in place keeps the file's length and the
  // position of all that follows.
  std::memcpy(&bytes[archive + 12], "3.9.0.2\0", 8);
  std::ofstream(older, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  testsupport::ModalDialogs modal;
  std::string shots;
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Possible Data Loss");
    EXPECT_EQ(Text(dialog, kVersionTextId), "You should upgrade to Zarquel version 3.5.0.1 to open file 'newer.zql'.");
    shots += testsupport::SaveScreenshot(dialog, "possible-data-loss-on-open");
    Click(dialog.FindWindow(wxID_OK));
  });
  // The file is opened during start-up, so the handler for its window has to be queued before this
  // call.
  ASSERT_NO_FATAL_FAILURE(StartEditor({newer}));
  ASSERT_EQ(modal.Dialogs().size(), 1u);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u) << "Continue opens the document";
  // The count of individuals is compared with the tree the file was made from, to show that the
  // document was read and not just opened empty.
  EXPECT_EQ(CountDocument(editor->GetOpenDocuments()[0]->Global()).individuals, CountDocument(*tree).individuals);
  CloseEditor();

  // No button is pressed here. The guard cancels the window when the handler ends, and start-up
  // then goes on without a document.
  modal.Queue([&](wxDialog& dialog) {
    EndAtExit ender{dialog};
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Incorrect File Version");
    EXPECT_EQ(Text(dialog, kVersionTextId),
              "The file 'needs-other.zql' was created using Zarquel 3.9.0.2 and you need this version to open it.");
    EXPECT_EQ(Text(dialog, kVersionFindId), "&Find Zarquel Version 3.9.0.2");
    shots += testsupport::SaveScreenshot(dialog, "incorrect-file-version-on-open");
  });
  MessageBoxRecorder boxes;
  ASSERT_NO_FATAL_FAILURE(StartEditor({older}));
  // The list of dialogs keeps growing over the whole test, so two means one for each file.
  ASSERT_EQ(modal.Dialogs().size(), 2u);
  EXPECT_TRUE(editor->GetOpenDocuments().empty()) << "a file this version cannot read stays closed";
  EXPECT_FALSE(shots.empty());
}

}  // namespace
}  // namespace apptest
