// The main of every test program with windows: the editor's, from the
// controls up, and the installer's. Each program brings its own start-up
// (TestStartUp.h) as far as its tests need it; wx starts once with a display,
// when the first window test needs it. Without a display the window tests
// skip (WindowTest) and the others still run.
#include <cairo/cairo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/graphics.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/TestStartUp.h"
#include "support/WxTest.h"

namespace {

bool g_windows = false;
int g_toolkitWarnings = 0;

// Criticals still known to come up in window tests, not yet mended: a page
// book whose tabs are wider than the window it is given, and GTK's file
// chooser, whose own idle work reaches its tree view after a test ended the
// dialog at once. The list may only shrink: any other CRITICAL fails the
// test.
constexpr std::string_view kKnownCriticals[] = {
    "gtk_box_gadget_distribute: assertion 'size >= 0' failed in GtkNotebook",
    "gtk_tree_view_get_selection: assertion 'GTK_IS_TREE_VIEW (tree_view)' failed",
    "gtk_tree_view_get_model: assertion 'GTK_IS_TREE_VIEW (tree_view)' failed",
    "gtk_tree_selection_unselect_all: assertion 'GTK_IS_TREE_SELECTION (selection)' failed",
    "gtk_tree_selection_get_selected: assertion 'GTK_IS_TREE_SELECTION (selection)' failed",
    "gtk_tree_selection_get_mode: assertion 'GTK_IS_TREE_SELECTION (selection)' failed",
};

// A GTK or GLib CRITICAL (a failed check inside the toolkit: a negative
// size, a widget used after it went) fails the test that caused it; every
// message is still written as GLib writes it.
GLogWriterOutput FailTestOnCritical(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if (level & G_LOG_LEVEL_WARNING) ++g_toolkitWarnings;
  if (level & G_LOG_LEVEL_CRITICAL) {
    std::string domain = "GLib", message;
    for (gsize i = 0; i < count; ++i) {
      const GLogField& field = fields[i];
      const std::string_view key(field.key);
      if (!field.value) continue;
      const char* value = static_cast<const char*>(field.value);
      const size_t length = field.length < 0 ? std::strlen(value) : static_cast<size_t>(field.length);
      if (key == "GLIB_DOMAIN") domain.assign(value, length);
      else if (key == "MESSAGE") message.assign(value, length);
    }
    bool known = false;
    for (std::string_view text : kKnownCriticals) known = known || message == text;
    if (!known) ADD_FAILURE() << domain << "-CRITICAL: " << message;
  }
  return g_log_writer_default(level, fields, count, data);
}

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

int testsupport::ToolkitWarningsSoFar() { return g_toolkitWarnings; }

namespace testsupport {

// wx starts when the first window test asks for it, so that a program's
// other tests do not wait for GTK.
bool WindowsAvailable() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    static int argc = 1;
    static std::string name = TestProgramName();
    static char* argv[] = {name.data(), nullptr};
    wxApp::SetInstance(new TestApp);
    g_windows = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    if (!g_windows) std::fprintf(stderr, "No X server could be started: the window tests are skipped.\n");
    // wx's own error log would show a modal box at the next idle time and
    // stop an unattended run: its messages go to the test's output.
    if (g_windows) delete wxLog::SetActiveTarget(new wxLogStderr);
    // Tests save and read images whether or not a screenshot came first.
    if (g_windows) wxInitAllImageHandlers();
  }
  return g_windows;
}

void PumpEvents(int milliseconds) {
  if (!g_windows) return;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  wxGUIEventLoop local;
  wxEventLoopActivator activate(active ? active : &local);
  wxStopWatch watch;
  do {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxMilliSleep(5);
  } while (watch.Time() < milliseconds);
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
  wxStopWatch watch;
  while (!done()) {
    if (watch.Time() >= milliseconds) return false;
    PumpEvents(20);
  }
  return true;
}

bool FocusForTyping(wxWindow& field) {
  if (!g_windows) return false;
  if (wxWindow* top = wxGetTopLevelParent(&field)) top->Raise();
  const wxRect rect = field.GetScreenRect();
  wxUIActionSimulator pointer;
  pointer.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
  field.SetFocus();
  return PumpUntil([&] { return wxWindow::FindFocus() == &field && wxGetMousePosition() == rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2); }, 3000);
}

std::string SaveScreenshot(wxWindow& window, const std::string& name) {
  if (!g_windows) return {};
  // What the screen shows is what was last painted: paint now.
  window.Refresh();
  window.Update();
  PumpEvents(100);
  return SaveScreenshotOfRect(window.GetScreenRect(), name);
}

wxImage GrabScreen(const wxRect& wanted) {
  if (!g_windows) return {};
  const wxRect rect = wanted.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
  if (rect.width <= 0 || rect.height <= 0) return {};
  wxBitmap bitmap(rect.width, rect.height, 24);
  {
    wxScreenDC screen;
    // GDK keeps one cairo surface for the root window and cairo keeps
    // snapshots of surfaces it read from: without this the second screenshot
    // of a run would show the first one's pixels.
    if (wxGraphicsContext* context = screen.GetGraphicsContext())
      if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) cairo_surface_mark_dirty(cairo_get_target(cr));
    wxMemoryDC memory(bitmap);
    if (!memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y)) return {};
  }
  return bitmap.ConvertToImage();
}

std::string SaveScreenshotOfRect(const wxRect& wanted, const std::string& name) {
  const wxImage image = GrabScreen(wanted);
  if (!image.IsOk()) return {};
  std::filesystem::create_directories(ZQ_TEST_TMP_DIR);
  const std::string path = std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png";
  return image.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

std::string SaveWholeScreen(const std::string& name) {
  if (!g_windows) return {};
  PumpEvents(100);
  return SaveScreenshotOfRect(wxRect(wxPoint(0, 0), wxGetDisplaySize()), name);
}

}  // namespace testsupport

namespace {

// tools/test.sh starts one virtual X display per job and hands them out as
// the CTest resource "displays" ("id:x<display number>,slots:1"): a window
// test then never sees another test's windows, pointer or focus. Programs
// started by a test inherit the display.
void UseDisplayGivenByCTest() {
  const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
  if (!given) return;
  std::string_view text(given);
  const auto id = text.find("id:x");
  if (id == std::string_view::npos) return;
  std::string_view number = text.substr(id + 4);
  number = number.substr(0, number.find(','));
  if (number.empty()) return;
  setenv("DISPLAY", std::string(":").append(number).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  UseDisplayGivenByCTest();
  testing::InitGoogleTest(&argc, argv);
  testsupport::StartProgramForTests();
  g_log_set_writer_func(&FailTestOnCritical, nullptr, nullptr);
  const int result = RUN_ALL_TESTS();
  if (g_windows) {
    wxTheApp->OnExit();
    wxEntryCleanup();
  }
  return result;
}
