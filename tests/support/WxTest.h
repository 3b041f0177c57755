#pragma once
// Window tests: the test programs with windows (the controls and the layers
// above, the installer) start wx once (tests/support/WxTestMain.cpp). A window test derives its fixture
// from WindowTest, which skips with a clear message when no X server could be
// reached, and saves screenshots under the build's test-tmp folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/TestPaths.h"

class wxImage;
class wxRect;
class wxTopLevelWindow;
class wxWindow;

namespace testsupport {

// True when wx started with a display.
bool WindowsAvailable();
// The toolkit's warnings (GTK, GLib) written so far in this program: a test
// that must cause none compares the count before and after.
int ToolkitWarningsSoFar();

// Runs pending wx events (painting, posted events, CallAfter) until none are
// left or about `milliseconds` have passed.
void PumpEvents(int milliseconds = 50);

// Runs pending wx events until `done` answers true or about `milliseconds`
// have passed; whether it came true. On a loaded machine the keys a test
// types and the focus it asks for arrive late: wait for them, not a time.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000);

// Makes `field` the place typed keys go, and whether it became so. The wx
// focus alone is not enough on a display without a window manager: after a
// focused window closes, X gives the keyboard to the root window, and keys
// then go to whatever window lies under the pointer. So the pointer is moved
// onto the field as well.
bool FocusForTyping(wxWindow& field);

// Saves what the screen shows of a shown window as PNG under
// ZQ_TEST_TMP_DIR/<name>.png; returns the path, empty when it failed.
std::string SaveScreenshot(wxWindow& window, const std::string& name);
// Saves a rectangle of the screen (in screen coordinates, clipped to the
// screen): what a window shows together with a tool tip or menu beside it.
std::string SaveScreenshotOfRect(const wxRect& rect, const std::string& name);
// What the screen shows now in a rectangle (clipped to the screen); an
// invalid image when nothing could be read.
wxImage GrabScreen(const wxRect& rect);
// Saves the whole screen, for the toolkit's own dialogs (the folder chooser)
// whose place wx does not know; the path, empty when it failed.
std::string SaveWholeScreen(const std::string& name);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsAvailable()) GTEST_SKIP() << "no X server could be started: window test skipped";
  }
};

}  // namespace testsupport
