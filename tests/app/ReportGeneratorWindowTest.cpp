// The Report Generator sheet in the running editor, reached through its
// menus and driven with the mouse and keys: Generate writes a report whose
// pages xmllint reads as HTML, with the log's lines timed; Cancel presses
// interrupt a skin that loops for ever, and past 9999 ms (an injected clock)
// the sheet gives the run's worker (a std::thread, never killed) up and
// answers clicks at once, the worker being joined before the test ends; an
// empty destination starts nothing; the GEDCOM-to-HTML sheet; the
// destination browser; an FTP site (pyftpdlib) chosen in the Web Publishing
// dialog receives the report, and an unchanged second run uploads nothing.
// Closing the program during a run, by its own close or by the window
// manager's close button, ends the run first and still asks to save.
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <functional>
#include <regex>
#include <string>

#include "app/Editor.h"
#include "app/LinkLauncher.h"
#include "app/MainFrame.h"
#include "controls/ControlServices.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "app/report/ReportGeneratorSheet.h"
#include "report/ReportJob.h"
#include "report/WebConnection.h"
#include "app/report/WebPublishingDialog.h"
#include "support/FaultyFtp.h"
#include "support/MockServer.h"
#include "support/GeneratedDocuments.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PumpEvents;

bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
  for (int waited = 0; waited < milliseconds; waited += 20) {
    if (condition()) return true;
    PumpEvents(20);
  }
  return condition();
}

void ClickOn(wxWindow* window) {
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->IsShownOnScreen());
  wxUIActionSimulator user;
  user.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(window->GetSize().x / 2, window->GetSize().y / 2));
  PumpEvents(30);
  user.MouseClick();
  PumpEvents(100);
}

// Replaces a field's text as a user does: click, select all, type.
void TypeInto(wxWindow* field, const std::string& text) {
  ASSERT_NE(field, nullptr);
  ClickOn(field);
  wxUIActionSimulator user;
  user.Char('A', wxMOD_CONTROL);
  PumpEvents(30);
  if (text.empty()) user.Char(WXK_DELETE);
  else user.Text(text.c_str());
  PumpEvents(100);
}

std::string FieldText(wxWindow& sheet, int id) {
  auto* entry = dynamic_cast<wxTextEntry*>(sheet.FindWindow(id));
  return entry ? entry->GetValue().utf8_string() : std::string();
}

// What the whole screen shows, as PNG in the test folder.
std::string ScreenShot(const std::string& name) {
  const wxSize size = wxGetDisplaySize();
  wxBitmap bitmap(size);
  wxScreenDC screen;
  wxMemoryDC memory(bitmap);
  memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  memory.SelectObject(wxNullBitmap);
  const std::string path = std::string(testsupport::TestTmpDir()) + "/" + name + ".png";
  return bitmap.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? path : std::string();
}

std::string LogText(wxWindow& sheet) { return FieldText(sheet, kReportLog); }

// What a window manager sends when the user presses a window's close button:
// a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, from a connection
// of its own, to the window's X window, with no event mask. The X library
// and the toolkit are reached by name, as the program does (their headers'
// macros would clash with the test's); the event is laid out as the X
// library's client message (64-bit).
struct XClientMessage {
  int type;
  unsigned long serial;
  int sendEvent;
  void* display;
  unsigned long window;
  unsigned long messageType;
  int format;
  long data[5];
  long pad[12];  // the size of any X event: 24 longs
};
static_assert(sizeof(XClientMessage) == 24 * sizeof(long));

template <typename Function>
Function Named(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

bool PressCloseButtonOf(wxWindow& window) {
  const auto widgetWindow = Named<void* (*)(void*)>("gtk_widget_get_window");
  const auto windowId = Named<unsigned long (*)(void*)>("gdk_x11_window_get_xid");
  const auto defaultDisplay = Named<void* (*)()>("gdk_display_get_default");
  const auto displayName = Named<const char* (*)(void*)>("gdk_display_get_name");
  const auto open = Named<void* (*)(const char*)>("XOpenDisplay");
  const auto atom = Named<unsigned long (*)(void*, const char*, int)>("XInternAtom");
  const auto send = Named<int (*)(void*, unsigned long, int, long, XClientMessage*)>("XSendEvent");
  const auto sync = Named<int (*)(void*, int)>("XSync");
  const auto close = Named<int (*)(void*)>("XCloseDisplay");
  if (!widgetWindow || !windowId || !defaultDisplay || !displayName || !open || !atom || !send || !sync || !close)
    return false;
  void* gdkWindow = widgetWindow(window.GetHandle());
  void* x = gdkWindow ? open(displayName(defaultDisplay())) : nullptr;
  if (!x) return false;
  XClientMessage message{};
  message.type = 33;  // ClientMessage
  message.window = windowId(gdkWindow);
  message.messageType = atom(x, "WM_PROTOCOLS", 0);
  message.format = 32;
  message.data[0] = static_cast<long>(atom(x, "WM_DELETE_WINDOW", 0));
  message.data[1] = 0;  // CurrentTime
  const bool sent = send(x, message.window, 0, 0, &message) != 0;
  // Once the server answers, the message waits in the program's queue.
  sync(x, 0);
  close(x);
  return sent;
}

// Runs the program's events until `condition` holds, without wx's yield:
// while it runs, wx puts the toolkit's own event handler in place of the
// program's (a close request for a window shut out by a modal dialog is
// then dropped, as the toolkit does).
bool DispatchUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition() && std::chrono::steady_clock::now() < end) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxMilliSleep(10);
  }
  return condition();
}

std::vector<std::string> g_openedPages;
void RecordOpenedPage(const std::u16string& url) { g_openedPages.push_back(U16ToUtf8(url)); }

class ReportGeneratorWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    skins = dir.path() + "/data/Zarquel/Skins";
    WriteEndlessSkin(skins + "/Endless");
    // The desktop's documents folder, in the test's own folder.
    const char* config = getenv("XDG_CONFIG_HOME");
    oldConfig = config ? config : "";
    hadConfig = config != nullptr;
    fs::create_directories(dir.path() + "/xdg");
    fs::create_directories(dir.path() + "/Documents");
    testsupport::WriteFile(dir.path() + "/xdg/user-dirs.dirs",
                           "XDG_DOCUMENTS_DIR=\"" + dir.path() + "/Documents\"\n");
    setenv("XDG_CONFIG_HOME", (dir.path() + "/xdg").c_str(), 1);
    // A finished report's start page goes to the test, not to the desktop.
    browser = SetWebPublishingBrowser(&RecordOpenedPage);
    g_openedPages.clear();
  }
  void TearDown() override {
    WaitForReportWorkers();
    if (!IsSkipped()) SetWebPublishingBrowser(browser);
    EditorFixture::TearDown();
    if (hadConfig) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  static void WriteEndlessSkin(const std::string& folder) {
    fs::create_directories(folder);
    testsupport::WriteFile(folder + "/Config.xml",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Skin Name=\"Endless\" Language=\"EN\">\n"
                           "<ReportGenerator ScriptLanguage=\"JScript\">\n"
                           "<Report Template=\"t.htm\" OutputFile=\"a.htm\" />\n</ReportGenerator>\n</Skin>\n");
    testsupport::WriteFile(folder + "/s.css", "p{}");
    testsupport::WriteFile(folder + "/t.htm",
                           "<%[ReportGenerator.FileCopy('s.css', 'started.css'); while (true) {}]%>");
  }
  // Selects the skin whose entry begins with `name` in the skin list.
  static void ChooseSkin(wxWindow& sheet, const std::string& name) {
    auto* list = dynamic_cast<wxChoice*>(sheet.FindWindow(kReportSkinList));
    ASSERT_NE(list, nullptr);
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < list->GetCount(); ++i)
      if (list->GetString(i).utf8_string().rfind(name, 0) == 0) found = static_cast<int>(i);
    ASSERT_NE(found, wxNOT_FOUND) << name << " is not in the skin list";
    list->SetFocus();
    list->SetSelection(found);
    wxCommandEvent chosen(wxEVT_CHOICE, kReportSkinList);
    chosen.SetEventObject(list);
    chosen.SetInt(found);
    list->GetEventHandler()->ProcessEvent(chosen);
    PumpEvents(50);
  }
  static std::vector<std::string> Pages(const std::string& folder) {
    std::vector<std::string> pages;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".htm") pages.push_back(entry.path().string());
    return pages;
  }

  void CloseDuringARun(const std::string& name, const std::function<void(wxDialog& sheet)>& close);

  std::string skins;
  WebBrowseFn browser = nullptr;
  std::string oldConfig;
  bool hadConfig = false;
};

TEST_F(ReportGeneratorWindow, GenerateFromTheFileMenuWritesPagesXmllintReadsAndATimedLog) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Report Tree.zql", 24));
  const std::string out = dir.path() + "/site";
  testsupport::ModalDialogs modal;
  std::string finished, options, privacy, document;
  bool ran = false;
  modal.Queue([&](wxDialog& sheet) {
    ran = true;
    EXPECT_EQ(sheet.GetTitle().utf8_string(), "Report Generator");
    // The built-in narrative skin is chosen when none was saved.
    auto* list = dynamic_cast<wxChoice*>(sheet.FindWindow(kReportSkinList));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->GetStringSelection().utf8_string().find("Narrative"), std::string::npos);
    // Nothing saved: the whole document is chosen, before the current page
    // and every page.
    auto* sources = dynamic_cast<wxChoice*>(sheet.FindWindow(kReportDataSource));
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->GetSelection(), 0);
    ASSERT_GE(sources->GetCount(), 3u);
    EXPECT_EQ(sources->GetString(0).utf8_string(), "Whole document: Report Tree");
    EXPECT_EQ(sources->GetString(1).utf8_string().rfind("Current ZarqMap: ", 0), 0u);
    TypeInto(sheet.FindWindow(kReportDestination), out);
    EXPECT_EQ(FieldText(sheet, kReportDestination), out);
    ClickOn(sheet.FindWindow(kReportGenerate));
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
    PumpEvents(200);
    EXPECT_EQ(job->LastResult(), 1) << LogText(sheet);
    const std::string log = LogText(sheet);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[\d+\.\d{3}\] Processing template)"))) << log;
    EXPECT_NE(log.find("The report is ready."), std::string::npos) << log;
    EXPECT_EQ(sheet.FindWindow(kReportGenerate)->GetLabel(), "&Generate");
    finished = testsupport::SaveScreenshot(sheet, "report-generator-finished");
    auto* sheetBase = dynamic_cast<wxPropertySheetDialog*>(&sheet);
    ASSERT_NE(sheetBase, nullptr);
    wxBookCtrlBase* tabs = sheetBase->GetBookCtrl();
    ASSERT_EQ(tabs->GetPageCount(), 4u);
    EXPECT_EQ(tabs->GetPageText(1), "Options");
    EXPECT_EQ(tabs->GetPageText(2), "Privacy");
    tabs->SetSelection(1);
    PumpEvents(150);
    options = testsupport::SaveScreenshot(sheet, "report-generator-options");
    tabs->SetSelection(2);
    PumpEvents(150);
    // Ticking "Remove all living individuals" enables the boxes that depend on it.
    const auto& choices = ReportPrivacyChoices();
    int living = -1, names = -1;
    for (size_t i = 0; i < choices.size(); ++i) {
      if (std::string(choices[i].key) == "chkRemoveAllLivingIndividuals") living = static_cast<int>(i);
      if (std::string(choices[i].key) == "chkKeepNames") names = static_cast<int>(i);
    }
    auto* livingBox = dynamic_cast<wxCheckBox*>(sheet.FindWindow(kReportPrivacyFirst + living));
    auto* namesBox = dynamic_cast<wxCheckBox*>(sheet.FindWindow(kReportPrivacyFirst + names));
    ASSERT_TRUE(livingBox && namesBox);
    EXPECT_FALSE(namesBox->IsEnabled());
    ClickOn(livingBox);
    EXPECT_TRUE(livingBox->GetValue());
    EXPECT_TRUE(namesBox->IsEnabled());
    EXPECT_EQ(job->Settings().privacy & 0x10000000u, 0x10000000u);
    privacy = testsupport::SaveScreenshot(sheet, "report-generator-privacy");
    tabs->SetSelection(3);
    PumpEvents(150);
    document = testsupport::SaveScreenshot(sheet, "report-generator-document");
    ClickOn(sheet.FindWindow(wxID_OK));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  ASSERT_TRUE(ran);
  EXPECT_FALSE(finished.empty());
  EXPECT_FALSE(options.empty() || privacy.empty() || document.empty());
  // OK kept the settings, the Privacy choice among them.
  EXPECT_EQ(U16ToUtf8(GetProfileString(kReportSettingsSection, "Path.Output", u"")), out);
  EXPECT_EQ(static_cast<uint32_t>(GetProfileInt(kReportSettingsSection, "Privacy", 0)) & 0x10000000u, 0x10000000u);
  const std::vector<std::string> pages = Pages(out);
  ASSERT_GE(pages.size(), 24u);
  std::string command = "xmllint --html --noout";
  for (const std::string& page : pages) command += " '" + page + "'";
  EXPECT_EQ(std::system((command + " 2>" + dir.path() + "/xmllint.txt").c_str()), 0)
      << testsupport::ReadFile(dir.path() + "/xmllint.txt");
  // The finished report's start page was opened.
  EXPECT_EQ(g_openedPages, std::vector<std::string>{out + "/index.htm"});
}

TEST_F(ReportGeneratorWindow, OneCancelEndsAnEndlessSkinAndPastTheLimitTheSheetGivesTheRunUp) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Loop Tree.zql", 6));
  const std::string out = dir.path() + "/loop";
  testsupport::ModalDialogs modal;
  std::string aborted, abandoned;
  // What the worker posts while the second run's end is held back.
  std::mutex heldMutex;
  std::vector<std::function<void()>> held;
  modal.Queue([&](wxDialog& sheet) {
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    int64_t now = 0;
    job->SetClock([&] { return now; });
    ChooseSkin(sheet, "Endless");
    TypeInto(sheet.FindWindow(kReportDestination), out);
    wxWindow* generate = sheet.FindWindow(kReportGenerate);
    // First run: one press interrupts the script that never returns.
    ClickOn(generate);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out + "/started.css"); })) << LogText(sheet);
    EXPECT_EQ(generate->GetLabel(), "&Cancel");
    EXPECT_FALSE(sheet.FindWindow(kReportDestination)->IsEnabled());
    const auto pressed = std::chrono::steady_clock::now();
    ClickOn(generate);
    ASSERT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
    // A loaded machine may take a few seconds; a Cancel that is ignored until
    // a later press (or until the sheet gives the run up at 10 s) would not.
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(8));
    PumpEvents(100);
    const std::string log = LogText(sheet);
    EXPECT_NE(log.find("Aborting the report..."), std::string::npos) << log;
    EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
    EXPECT_EQ(log.find("its script is interrupted now"), std::string::npos) << log;
    EXPECT_EQ(generate->GetLabel(), "&Generate");
    aborted = testsupport::SaveScreenshot(sheet, "report-generator-aborted");
    // Second run: its end never reaches the sheet, as with a run stuck
    // outside the script engine; past 9999 ms since the second press the
    // sheet gives it up.
    job->SetPost([&](std::function<void()> call) {
      std::lock_guard<std::mutex> lock(heldMutex);
      held.push_back(std::move(call));
    });
    fs::remove(out + "/started.css");
    ClickOn(generate);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out + "/started.css"); })) << LogText(sheet);
    ClickOn(generate);
    ClickOn(generate);
    now += 10000;
    ClickOn(generate);
    EXPECT_FALSE(job->IsRunning());
    EXPECT_NE(LogText(sheet).find("abandoned"), std::string::npos) << LogText(sheet);
    // The sheet answers at once: the direction boxes follow a click.
    auto* automatic = dynamic_cast<wxCheckBox*>(sheet.FindWindow(kReportDirectionAutomatic));
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->IsEnabled());
    const bool before = automatic->GetValue();
    ClickOn(automatic);
    EXPECT_NE(automatic->GetValue(), before);
    EXPECT_EQ(sheet.FindWindow(kReportDirectionRtl)->IsEnabled(), before);
    abandoned = testsupport::SaveScreenshot(sheet, "report-generator-abandoned");
    // And closes: no run is active.
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    EXPECT_FALSE(sheet.IsModal());
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Export", "Export to GEDCOM via the Report Generator..."});
  EXPECT_FALSE(aborted.empty() || abandoned.empty());
  // The given-up worker ends on its own and is joined here; what it posted
  // reaches no job.
  WaitForReportWorkers();
  for (std::function<void()>& call : held) call();
}

// Closing the program while a report runs, by `close` (called in the
// sheet's modal loop once the endless skin started): the run is cancelled and
// its worker joined before anything goes, the sheet closes, and the changed
// document is still offered for saving.
void ReportGeneratorWindow::CloseDuringARun(const std::string& name, const std::function<void(wxDialog& sheet)>& close) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Changed Tree.zql", 6));
  doc->Modify(true);
  const std::string out = dir.path() + "/closing";
  testsupport::ModalDialogs modal;
  bool stopped = false;
  std::string running, closed;
  std::chrono::steady_clock::duration took{};
  modal.Queue([&](wxDialog& sheet) {
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    ChooseSkin(sheet, "Endless");
    TypeInto(sheet.FindWindow(kReportDestination), out);
    ClickOn(sheet.FindWindow(kReportGenerate));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(out + "/started.css"); })) << LogText(sheet);
    running = testsupport::SaveWholeScreen(name + "-running");
    const auto asked = std::chrono::steady_clock::now();
    close(sheet);
    EXPECT_TRUE(DispatchUntil([&] { return !sheet.IsModal(); }, 30000)) << "the sheet was never closed";
    took = std::chrono::steady_clock::now() - asked;
    stopped = !job->IsRunning() && job->LastResult() == 0;
    // A close that never came leaves the endless run to be ended here.
    if (sheet.IsModal()) EndReportGeneratorForExit();
  });
  // Then the save question, answered Cancel: the program stays, for the
  // fixture to close.
  std::string question;
  modal.Queue([&](wxDialog& box) {
    if (auto* message = dynamic_cast<wxMessageDialog*>(&box)) question = message->GetMessage().utf8_string();
    box.EndModal(wxID_CANCEL);
  });
  MessageBoxRecorder boxes(IDCANCEL);
  ChooseMenuItem({"File", "Generate Report..."});
  EXPECT_TRUE(stopped);
  // Generous for a loaded machine, well short of a close that waits for the
  // sheet's own give-up.
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_EQ(GetReportGeneratorJob(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !question.empty() || !boxes.boxes().empty(); }))
      << "the save question was never asked";
  if (question.empty()) question = boxes.LastText();
  EXPECT_NE(question.find("Changed Tree"), std::string::npos) << question;
  ASSERT_NE(editor->Frame(), nullptr);
  EXPECT_TRUE(editor->Frame()->IsShown());
  EXPECT_TRUE(doc->IsModified());
  // The sheet is gone from the screen too, the main window drawn where it was.
  for (wxWindow* window : wxTopLevelWindows)
    EXPECT_FALSE(dynamic_cast<wxDialog*>(window) && window->IsShown()) << window->GetLabel();
  PumpEvents(500);
  closed = testsupport::SaveWholeScreen(name + "-closed");
  EXPECT_FALSE(running.empty() || closed.empty());
}

// The program's own close; SIGTERM closes the same way.
TEST_F(ReportGeneratorWindow, ClosingTheProgramDuringARunEndsTheRunFirstAndStillAsksToSave) {
  CloseDuringARun("report-closing-program", [&](wxDialog& sheet) {
    editor->Frame()->Close(false);
    EXPECT_FALSE(sheet.IsModal());
  });
}

// The main window's close button, which the toolkit would drop while the
// modal sheet is up.
TEST_F(ReportGeneratorWindow, TheMainWindowsCloseButtonDuringARunEndsTheRunFirstAndStillAsksToSave) {
  CloseDuringARun("report-closing-button",
                  [&](wxDialog&) { ASSERT_TRUE(PressCloseButtonOf(*editor->Frame())); });
}

// The close button while a message box stands over the sheet: the program's
// close ends the box and the sheet first (as SIGTERM does), then asks to save.
TEST_F(ReportGeneratorWindow, TheMainWindowsCloseButtonUnderAMessageBoxEndsTheBoxAndTheSheetThenAsksToSave) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Boxed Tree.zql", 4));
  doc->Modify(true);
  testsupport::ModalDialogs modal;
  MessageBoxRecorder boxes(IDCANCEL);
  // The box the sheet shows is a real one; the save question is recorded.
  const MessageBoxSink recorded = SetMessageBoxSink(&ShowWxMessageBox);
  bool boxEnded = false, sheetEnded = false;
  std::string shot;
  modal.Queue([&](wxDialog& sheet) {
    TypeInto(sheet.FindWindow(kReportDestination), "");
    modal.Queue([&](wxDialog& box) {
      shot = testsupport::SaveWholeScreen("report-closing-button-over-a-box");
      EXPECT_TRUE(PressCloseButtonOf(*editor->Frame()));
      boxEnded = DispatchUntil([&] { return !box.IsModal(); }, 30000);
      SetMessageBoxSink(recorded);
      if (box.IsModal()) box.EndModal(wxID_CANCEL);
    });
    ClickOn(sheet.FindWindow(kReportGenerate));
    // The sheet goes once the box's loop has returned.
    sheetEnded = DispatchUntil([&] { return !sheet.IsModal(); }, 30000);
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  SetMessageBoxSink(recorded);
  EXPECT_TRUE(boxEnded);
  EXPECT_TRUE(sheetEnded);
  EXPECT_FALSE(shot.empty());
  ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }, 30000)) << "the save question was never asked";
  EXPECT_NE(boxes.LastText().find("Boxed Tree"), std::string::npos) << boxes.LastText();
  EXPECT_TRUE(editor->Frame()->IsShown());
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ReportGeneratorWindow, AnEmptyDestinationNeverStartsARun) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Empty Tree.zql", 4));
  testsupport::ModalDialogs modal;
  MessageBoxRecorder boxes(IDOK);
  bool ran = false;
  modal.Queue([&](wxDialog& sheet) {
    ran = true;
    TypeInto(sheet.FindWindow(kReportDestination), "");
    ClickOn(sheet.FindWindow(kReportGenerate));
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->IsRunning());
    EXPECT_EQ(sheet.FindWindow(kReportGenerate)->GetLabel(), "&Generate");
    EXPECT_EQ(sheet.FindWindow(wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0),
              sheet.FindWindow(kReportDestination));
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  ASSERT_TRUE(ran);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.LastText(), "Please enter the folder where the report is to be written.");
}

TEST_F(ReportGeneratorWindow, GedcomToHtmlWithoutADocumentWritesTheSite) {
  ASSERT_NO_FATAL_FAILURE(StartEditor({}));
  const std::string gedcom = dir.path() + "/family.ged";
  testsupport::WriteFile(gedcom, testsupport::MakeGeneratedGedcom(15));
  const std::string out = dir.path() + "/html";
  testsupport::ModalDialogs modal;
  std::string shot;
  modal.Queue([&](wxDialog& sheet) {
    EXPECT_EQ(sheet.GetTitle().utf8_string(), "Convert GEDCOM to HTML");
    auto* sheetBase = dynamic_cast<wxPropertySheetDialog*>(&sheet);
    ASSERT_NE(sheetBase, nullptr);
    EXPECT_EQ(sheetBase->GetBookCtrl()->GetPageCount(), 2u);
    EXPECT_EQ(sheet.FindWindow(kReportDataSource), nullptr);
    TypeInto(sheet.FindWindow(kReportSourceGedcom), gedcom);
    TypeInto(sheet.FindWindow(kReportDestination), out);
    ClickOn(sheet.FindWindow(kReportGenerate));
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
    PumpEvents(150);
    EXPECT_EQ(job->LastResult(), 1) << LogText(sheet);
    shot = testsupport::SaveScreenshot(sheet, "report-generator-gedcom-to-html");
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"Tools", "GEDCOM to HTML..."});
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(fs::exists(out + "/index.htm"));
  EXPECT_EQ(U16ToUtf8(GetProfileString(kReportSettingsSection, "Path.SourceGEDCOM", u"")), gedcom);
}

TEST_F(ReportGeneratorWindow, TheDestinationBrowserAppendsTheReportsFolderToTheDocumentsFolder) {
  ASSERT_NO_FATAL_FAILURE(OpenTree("Browse Tree.zql", 4));
  const std::string documents = U16ToUtf8(ReportDocumentsFolder());
  ASSERT_EQ(documents, dir.path() + "/Documents");
  const std::string other = dir.path() + "/elsewhere";
  fs::create_directories(other);
  testsupport::ModalDialogs modal;
  std::string title, shot;
  std::vector<std::string> results;
  // The folder dialog: looked at, then the user types a folder and confirms.
  auto answer = [&](const std::string& folder) {
    return [&, folder](wxDialog& dialog) {
      auto* folders = dynamic_cast<wxDirDialog*>(&dialog);
      title = folders ? folders->GetMessage().utf8_string() : dialog.GetTitle().utf8_string();
      // The user goes to the folder and presses Select (the chooser's
      // default button, taken by Return).
      ASSERT_NE(folders, nullptr);
      folders->SetPath(wxString::FromUTF8(folder));
      // The chooser is the desktop's own window, drawn when it is ready:
      // the whole screen is kept once it has shown the folder.
      PumpEvents(1500);
      if (shot.empty()) shot = ScreenShot("report-generator-browse");
      wxUIActionSimulator user;
      user.Char(WXK_RETURN);
      PumpEvents(400);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    };
  };
  modal.Queue([&](wxDialog& sheet) {
    for (const std::string& folder : {documents, other}) {
      modal.Queue(answer(folder));
      ClickOn(sheet.FindWindow(kReportBrowseDestination));
      PumpEvents(200);
      results.push_back(FieldText(sheet, kReportDestination));
    }
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  EXPECT_EQ(title, "Please select the folder where you want to output the report");
  EXPECT_FALSE(shot.empty());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], documents + "/Zarquel Reports/Browse Tree");
  EXPECT_EQ(results[1], other);
}

TEST_F(ReportGeneratorWindow, TheWebPublishingButtonChoosesAnFtpSiteThatGeneratePublishesTo) {
  fs::create_directories(dir.path() + "/ftp");
  testsupport::MockServer ftp;
  ftp.Start("mock_ftp_server.py", {"--root", dir.path() + "/ftp", "--user", "family", "--password", "p@ss:w/rd"});
  ASSERT_GT(ftp.Port(), 0) << ftp.Error();
  const char* cache = getenv("XDG_CACHE_HOME");
  const std::string oldCache = cache ? cache : "";
  setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenTree("Web Tree.zql", 12));
  testsupport::ModalDialogs modal;
  MessageBoxRecorder boxes(IDOK);
  std::string chosen, published, shot;
  std::vector<int32_t> written, unchanged;
  modal.Queue([&](wxDialog& sheet) {
    // The Web Publishing dialog: an FTP site typed in as a user does.
    modal.Queue([&](wxDialog& dialog) {
      dialog.Raise();
      PumpEvents(100);
      ClickOn(dialog.FindWindow(kWebFtpRadioId));
      TypeInto(dialog.FindWindow(kWebServerId), "127.0.0.1");
      TypeInto(dialog.FindWindow(kWebPortId), std::to_string(ftp.Port()));
      TypeInto(dialog.FindWindow(kWebDirectoryId), "web");
      TypeInto(dialog.FindWindow(kWebUserId), "family");
      TypeInto(dialog.FindWindow(kWebPasswordId), "p@ss:w/rd");
      ClickOn(dialog.FindWindow(wxID_OK));
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    ClickOn(sheet.FindWindow(kReportWebPublishing));
    chosen = FieldText(sheet, kReportDestination);
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    for (int run = 0; run < 2; ++run) {
      ClickOn(sheet.FindWindow(kReportGenerate));
      ASSERT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
      PumpEvents(150);
      EXPECT_EQ(job->LastResult(), 1) << LogText(sheet);
      written.push_back(job->LastWrittenCount());
      unchanged.push_back(job->LastUnchangedCount());
    }
    published = LogText(sheet);
    shot = testsupport::SaveScreenshot(sheet, "report-generator-published-ftp");
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  if (cache) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  WebConnection connection;
  ASSERT_TRUE(ParseWebConnection(Utf8ToU16(chosen), connection)) << chosen;
  EXPECT_EQ(connection.port, ftp.Port());
  EXPECT_EQ(connection.directory, u"web");
  // The password was used, never shown nor saved.
  EXPECT_EQ(connection.password, u"");
  EXPECT_EQ(U16ToUtf8(GetProfileString(kReportSettingsSection, "Path.Output", u"")).find("p%40ss"), std::string::npos);
  EXPECT_FALSE(shot.empty());
  EXPECT_NE(published.find("Connecting to the server 127.0.0.1"), std::string::npos) << published;
  EXPECT_EQ(published.find("p@ss"), std::string::npos) << published;
  // The privacy filter was turned on for the server, and said so once.
  ASSERT_GE(boxes.boxes().size(), 1u);
  EXPECT_NE(U16ToUtf8(boxes.boxes()[0].text).find("privacy filter"), std::string::npos) << boxes.LastText();
  EXPECT_TRUE(fs::exists(dir.path() + "/ftp/web/index.htm"));
  EXPECT_TRUE(fs::exists(dir.path() + "/ftp/web/style.css"));
  EXPECT_FALSE(fs::exists(dir.path() + "/ftp/web/Config.xml"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_GT(written[0], 2);  // the pages, the style sheet, the extra files
  EXPECT_EQ(written[1], 0);
  EXPECT_EQ(unchanged[1], written[0]);
  ASSERT_EQ(g_openedPages.size(), 2u);
  EXPECT_EQ(g_openedPages[0], "http://www.127.0.0.1/web/index.htm");
}

// The same site, stalling at the style sheet (the index page copies it
// after every person's and family's page): one press on Cancel ends the run
// at once rather than at the stall timeout, the log says it was aborted,
// and the cache remembers the pages that arrived but not the sheet.
TEST_F(ReportGeneratorWindow, CancelEndsAnFtpPublicationTheServerKeepsWaiting) {
  testsupport::FaultyFtp ftp;
  ASSERT_TRUE(ftp.Start("family", "p@ss:w/rd", {"--stall-stor", "style.css"})) << ftp.server.Error();
  const char* cache = getenv("XDG_CACHE_HOME");
  const std::string oldCache = cache ? cache : "";
  setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(OpenTree("Web Tree.zql", 12));
  testsupport::ModalDialogs modal;
  MessageBoxRecorder boxes(IDOK);
  std::string log, shot;
  bool stalled = false, ended = false;
  std::chrono::milliseconds took{};
  modal.Queue([&](wxDialog& sheet) {
    modal.Queue([&](wxDialog& dialog) {
      dialog.Raise();
      PumpEvents(100);
      ClickOn(dialog.FindWindow(kWebFtpRadioId));
      TypeInto(dialog.FindWindow(kWebServerId), "127.0.0.1");
      TypeInto(dialog.FindWindow(kWebPortId), std::to_string(ftp.server.Port()));
      TypeInto(dialog.FindWindow(kWebDirectoryId), "web");
      TypeInto(dialog.FindWindow(kWebUserId), "family");
      TypeInto(dialog.FindWindow(kWebPasswordId), "p@ss:w/rd");
      ClickOn(dialog.FindWindow(wxID_OK));
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    ClickOn(sheet.FindWindow(kReportWebPublishing));
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    wxWindow* generate = sheet.FindWindow(kReportGenerate);
    ClickOn(generate);
    stalled = WaitUntil([&] { return ftp.Count("STALL ") > 0; });
    if (stalled) {
      EXPECT_EQ(generate->GetLabel(), "&Cancel");
      const auto pressed = std::chrono::steady_clock::now();
      ClickOn(generate);
      ended = WaitUntil([&] { return !job->IsRunning(); }, 10000);
      took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
      PumpEvents(150);
      EXPECT_EQ(generate->GetLabel(), "&Generate");
    }
    log = LogText(sheet);
    shot = testsupport::SaveScreenshot(sheet, "report-generator-ftp-cancelled");
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  if (cache) setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  ASSERT_TRUE(stalled) << log;
  ASSERT_TRUE(ended) << "still running after 10 s: the cancel did not reach the transfer\n" << log;
  EXPECT_LT(took.count(), 5000) << log;
  EXPECT_NE(log.find("The report was aborted."), std::string::npos) << log;
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(g_openedPages.empty()) << "a cancelled run opens no page";
  std::string remembered;
  for (const auto& file : fs::directory_iterator(dir.path() + "/cache/zarquel/publishing"))
    remembered += testsupport::ReadFile(file.path().string());
  EXPECT_NE(remembered.find("person_"), std::string::npos) << remembered;
  EXPECT_EQ(remembered.find(">style.css<"), std::string::npos) << remembered;
  EXPECT_EQ(remembered.find(">index.htm<"), std::string::npos) << remembered;
}

// The main page's Documentation button opens the generator's documentation
// page through the program's own way out to the desktop (the link launcher,
// replaced here by a recorder); the direction chosen by hand reaches the
// pages; Resume Report ticked on Options makes a second run write only the
// page the user deleted.
TEST_F(ReportGeneratorWindow, DocumentationDirectionByHandAndResumeFromTheirControls) {
  class Recorder final : public ILinkLauncher {
   public:
    uint32_t Launch(LaunchKind kind, const std::string& target) override {
      calls.push_back(std::string(kind == LaunchKind::kAddress ? "address " : "other ") + target);
      return 0;
    }
    std::vector<std::string> calls;
  } recorder;
  struct ResumeOff {
    ~ResumeOff() { SetReportResume(false); }
  } off;
  ASSERT_NO_FATAL_FAILURE(OpenTree("Direction Tree.zql", 6));
  const std::string out = dir.path() + "/rtl";
  testsupport::ModalDialogs modal;
  std::string main, resumedLog;
  fs::file_time_type indexTime;
  modal.Queue([&](wxDialog& sheet) {
    ReportJob* job = GetReportGeneratorJob();
    ASSERT_NE(job, nullptr);
    // The start-up's opener of web pages, down to the link launcher.
    const WebBrowseFn test = SetWebPublishingBrowser(browser);
    ILinkLauncher* previous = SetLinkLauncher(&recorder);
    wxWindow* documentation = sheet.FindWindow(kReportDocumentation);
    ASSERT_NE(documentation, nullptr);
    EXPECT_EQ(documentation->GetLabel(), "D&ocumentation");
    ClickOn(documentation);
    SetLinkLauncher(previous);
    SetWebPublishingBrowser(test);

    auto* automatic = dynamic_cast<wxCheckBox*>(sheet.FindWindow(kReportDirectionAutomatic));
    ASSERT_NE(automatic, nullptr);
    if (automatic->GetValue()) ClickOn(automatic);
    EXPECT_FALSE(automatic->GetValue());
    ClickOn(sheet.FindWindow(kReportDirectionRtl));
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(sheet.FindWindow(kReportDirectionRtl))->GetValue());
    EXPECT_EQ(job->Settings().flags & 0x3000u, 0x3000u);
    TypeInto(sheet.FindWindow(kReportDestination), out);
    main = testsupport::SaveScreenshot(sheet, "report-generator-main-direction");
    ClickOn(sheet.FindWindow(kReportGenerate));
    ASSERT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
    PumpEvents(100);
    ASSERT_EQ(job->LastResult(), 1) << LogText(sheet);
    indexTime = fs::last_write_time(out + "/index.htm");
    fs::remove(out + "/person_I2.htm");

    auto* sheetBase = dynamic_cast<wxPropertySheetDialog*>(&sheet);
    ASSERT_NE(sheetBase, nullptr);
    sheetBase->GetBookCtrl()->SetSelection(1);
    PumpEvents(150);
    auto* resume = dynamic_cast<wxCheckBox*>(sheet.FindWindow(kReportOptionResume));
    ASSERT_NE(resume, nullptr);
    ClickOn(resume);
    EXPECT_TRUE(resume->GetValue());
    EXPECT_TRUE(IsReportResume());
    sheetBase->GetBookCtrl()->SetSelection(0);
    PumpEvents(150);
    ClickOn(sheet.FindWindow(kReportGenerate));
    ASSERT_TRUE(WaitUntil([&] { return !job->IsRunning(); }));
    PumpEvents(100);
    EXPECT_EQ(job->LastResult(), 1) << LogText(sheet);
    resumedLog = LogText(sheet);
    ClickOn(sheet.FindWindow(wxID_CANCEL));
    if (sheet.IsModal()) sheet.EndModal(wxID_CANCEL);
  });
  ChooseMenuItem({"File", "Generate Report..."});
  EXPECT_FALSE(main.empty());
  EXPECT_EQ(recorder.calls, std::vector<std::string>{std::string("address ") + kReportDocumentationAddress});
  EXPECT_NE(testsupport::ReadFile(out + "/index.htm").find("<html lang=\"en\" dir=\"rtl\">"), std::string::npos);
  EXPECT_NE(resumedLog.find("Resuming the report"), std::string::npos) << resumedLog;
  EXPECT_EQ(resumedLog.find("Skipping file"), std::string::npos) << resumedLog;
  EXPECT_TRUE(fs::exists(out + "/person_I2.htm"));
  EXPECT_EQ(fs::last_write_time(out + "/index.htm"), indexTime);
}

}  // namespace
