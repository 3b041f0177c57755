// Window, thread and shell helpers: file-dialog filters and names, the XDG
// folders, windows made for other threads, toolbars and control placing.
#include "controls/WindowUtils.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <atomic>
#include <thread>

#include "foundation/text/Unicode.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

// A bare extension gets "*." put in front of it, while a pattern that already holds a star is used
// as it stands. The pattern appears twice, once for the user inside the brackets and once after
// the bar for the dialog. With no pattern the description is dropped too, and just the "All Files"
// pair is left.
TEST(WindowUtilsFilters, ExtensionsPatternsAndNone) {
  EXPECT_EQ(BuildFileFilter(u"GEDCOM Files", u"ged"), "GEDCOM Files (*.ged)|*.ged|All Files (*.*)|*.*");
  EXPECT_EQ(BuildFileFilter(u"Pictures", u"*.jpg;*.png"),
            "Pictures (*.jpg;*.png)|*.jpg;*.png|All Files (*.*)|*.*");
  EXPECT_EQ(BuildFileFilter(u"Anything", u""), "All Files (*.*)|*.*");
  // The bar is removed from the description and from the extension, so "z|ql" still gives the
  // usable pattern "*.zql".
  EXPECT_EQ(BuildFileFilter(u"Bad|Name", u"z|ql"), "BadName (*.zql)|*.zql|All Files (*.*)|*.*")
      << "a '|' would split the list";
}

TEST(WindowUtilsFilters, AnUnusableInitialNameOpensTheDialogEmpty) {
  testsupport::TempDir dir;
  EXPECT_TRUE(IsUsableInitialFileName(u"family.zql"));
  // The file does not exist yet but its folder does, which is enough. Two lines down the folder is
  // missing as well, and the same kind of path is refused.
  EXPECT_TRUE(IsUsableInitialFileName(Utf8ToU16(dir.path() + "/new.zql")));
  EXPECT_FALSE(IsUsableInitialFileName(u""));
  EXPECT_FALSE(IsUsableInitialFileName(Utf8ToU16(dir.path() + "/no/such/folder/a.zql")));
  EXPECT_FALSE(IsUsableInitialFileName(u"bad\u0001name.zql"));
}

// The paths depend on the user's own settings, so the test asks no more than that some path comes
// back.
TEST(WindowUtilsFolders, XdgUserFoldersAreKnown) {
  EXPECT_FALSE(GetDesktopFolderPath().empty());
  EXPECT_FALSE(GetDocumentsFolderPath().empty());
}

// A window over its owner: centred on the owner's client area, never over
// its title and menu bar, always whole on the work area.
TEST(WindowUtilsPlacement, OverTheOwnersClientAreaAndOnTheScreen) {
  const wxRect work(0, 0, 1600, 1000);
  struct Case {
    const char* what;
    wxSize size;
    wxRect client;
    wxRect expected;
  };
  // Centring comes first, then the limits. The first box lands at 300 + (1000 - 400) / 2 = 600 and
  // 100 + (700 - 150) / 2 = 375. The second would get y = 60 and is lowered to the client's top at
  // 100. The third would start at -300, 950 and is pushed back to 0, 700. The fourth is also cut
  // to the work area's size. The last moves from x = 1550 to 1600 - 500 = 1100.
  const Case cases[] = {
      {"a box centred", {400, 150}, {300, 100, 1000, 700}, {600, 375, 400, 150}},
      {"taller than the client: its top on the client's", {1400, 380}, {300, 100, 1000, 300}, {100, 100, 1400, 380}},
      {"an owner off the left and bottom", {400, 300}, {-500, 900, 800, 400}, {0, 700, 400, 300}},
      {"larger than the screen", {2000, 1200}, {0, 40, 1600, 900}, {0, 0, 1600, 1000}},
      {"an owner past the right edge", {500, 200}, {1400, 200, 800, 600}, {1100, 400, 500, 200}},
  };
  for (const Case& c : cases) {
    const wxRect r = PlaceOverOwnerRect(c.size, c.client, work);
    EXPECT_EQ(r, c.expected) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    // Checked apart from the expected rectangle, so a wrong row added to the table is noticed too.
    EXPECT_TRUE(work.Contains(r)) << c.what;
  }
}

TEST(WindowUtilsToolbars, TheSizeOfAFilledToolbar) {
  // A 0 stands for a separator, so these six entries are four buttons and two gaps.
  const int32_t ids[] = {100, 101, 0, 102, 0, 103};
  // A button is its image plus 7 pixels each way: 16 + 7 = 23 wide and 15 + 7 = 22 high. A
  // separator takes 6, which makes 104 in total.
  EXPECT_EQ(ToolbarFillSize(16, 15, ids, 6, 0), wxSize(4 * 23 + 2 * 6, 22));
  // The last argument reserves room for further buttons: two more add 46 and give 150.
  EXPECT_EQ(ToolbarFillSize(16, 15, ids, 6, 2), wxSize(2 * 23 + 4 * 23 + 2 * 6, 22));
  EXPECT_EQ(ToolbarFillSize(24, 24, nullptr, 0, 0), wxSize(0, 31));
}

class WindowUtilsWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "placing", wxDefaultPosition, wxSize(800, 400));
    // The placing test computes with this 700 by 300. It neither shows the frame nor pumps events
    // first, because wxFrame stretches a sole child over its client area when it handles a size
    // event.
    panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(700, 300));
    ok = new wxButton(panel, wxID_OK, "OK", wxPoint(10, 10), wxSize(80, 30));
    cancel = new wxButton(panel, wxID_CANCEL, "Cancel", wxPoint(100, 10), wxSize(80, 30));
    label = new wxStaticText(panel, 3001, "A fairly long label", wxPoint(10, 60), wxSize(20, 20));
    field = new wxButton(panel, 3002, "x", wxPoint(40, 60), wxSize(50, 20));
    after = new wxButton(panel, 3003, "y", wxPoint(95, 60), wxSize(50, 20));
  }
  void TearDown() override {
    // After a skipped set-up the frame is still null.
    if (!IsSkipped()) frame->Destroy();
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  wxButton *ok = nullptr, *cancel = nullptr, *field = nullptr, *after = nullptr;
  wxStaticText* label = nullptr;
};

// The calls work on the same few controls, so each expected number builds on the position left by
// the calls before it. A step inserted or moved here changes the results further down.
TEST_F(WindowUtilsWindow, ControlsArePlacedByRectangleArithmetic) {
  const WindowMargins m = GetWindowMargins(*ok);
  EXPECT_EQ(m.left, 10);
  EXPECT_EQ(m.top, 10);
  EXPECT_EQ(m.right, 700 - 90);
  EXPECT_EQ(m.bottom, 300 - 40);
  EXPECT_EQ(GetSizeToParentCorner(*ok), wxSize(690, 290));
  // The return value is the growth in width, 500. Cancel keeps its left edge at 100 and now ends
  // at 680, 20 short of the panel.
  EXPECT_EQ(StretchToParentRight(*cancel, 20), 700 - 20 - 100 - 80);
  EXPECT_EQ(cancel->GetRect().GetRight() + 1, 680);
  // Moving by the right edge returns the new left one, 300 - 80 = 220. Moving by the left edge or
  // by an offset returns the new right one, as the next two lines show.
  EXPECT_EQ(MoveWindowRightTo(*ok, 300), 220);
  EXPECT_EQ(MoveWindowLeftTo(*ok, 10), 90);
  EXPECT_EQ(OffsetWindow(*ok, 5, 7), 95);
  EXPECT_EQ(ok->GetPosition(), wxPoint(15, 17));
  int top = 0;
  // Left edge 10 and bottom 200: the return value is the right edge, and the top, 200 - 30 = 170,
  // comes back through the pointer.
  EXPECT_EQ(MoveWindowBottomTo(*ok, 10, 200, &top), 90);
  EXPECT_EQ(top, 170);
  SetWindowLeftRight(*ok, 20, 220);
  EXPECT_EQ(ok->GetRect(), wxRect(20, 170, 200, 30));
  // The bottom comes first, then left and right. The height of 30 is kept, so the top becomes 100
  // - 30 = 70.
  SetWindowHorizontalAndBottom(*ok, 100, 30, 130);
  EXPECT_EQ(ok->GetRect(), wxRect(30, 70, 100, 30));
  MoveWindowBottomRightTo(*ok, 700, 300);
  EXPECT_EQ(ok->GetRect(), wxRect(600, 270, 100, 30));

  // The button row: OK ends at the margin only in a dialog wider than 600.
  ok->SetSize(10, 10, 80, 30);
  cancel->SetSize(100, 10, 80, 30);
  const int row[] = {wxID_OK, wxID_CANCEL, 0};
  const int okId[] = {1, 2, 0};
  MoveButtonRow(*panel, row, 10, 30, 500, 290);
  EXPECT_EQ(ok->GetRect(), wxRect(10, 260, 80, 30)) << "narrow: only the height changes";
  // The ids 1 and 2 reach the same buttons as wxID_OK and wxID_CANCEL. OK moves from 10 to 700 -
  // 10 - 80 = 610, and Cancel is shifted by the same 600, which keeps the row's spacing.
  MoveButtonRow(*panel, okId, 10, 30, 700, 290);
  EXPECT_EQ(ok->GetRect().GetRight() + 1, 690) << "wide, with OK (1) in the list";
  EXPECT_EQ(cancel->GetRect().x, 100 + 600);

  PlaceAfterFittedControl(*panel, 3001, 3002);
  // The width is measured from the label's own text because it varies with the system font.
  EXPECT_EQ(label->GetSize().x, label->GetTextExtent(label->GetLabel()).x + 20);
  EXPECT_EQ(field->GetPosition().x, label->GetRect().GetRight() + 1 + 5);
  EXPECT_EQ(after->GetPosition().x - field->GetPosition().x, 55) << "the next control moves along";
}

TEST_F(WindowUtilsWindow, TheFileDialogStartsEmptyFromAnUnusableName) {
  frame->Show();
  PumpEvents(30);
  testsupport::ModalDialogs dialogs;
  wxString initial = "unset", wildcard;
  // BrowseOpenFile does not return while its dialog is up, so the answer has to be queued before
  // the call. It reads the dialog's state and then cancels it.
  dialogs.Queue([&](wxDialog& d) {
    auto& files = dynamic_cast<wxFileDialog&>(d);
    initial = files.GetFilename();
    wildcard = files.GetWildcard();
    d.EndModal(wxID_CANCEL);
  });
  std::u16string path = u"no/such/folder/\u0001.ged";
  EXPECT_FALSE(BrowseOpenFile(path, u"Open", u"ged", u"GEDCOM Files"));
  // GTK's chooser preselects a file of its folder by itself; the bad name
  // must not have reached it.
  EXPECT_EQ(initial.Find("such"), wxNOT_FOUND) << "opened with an empty name instead of failing";
  EXPECT_EQ(initial.Find(wxUniChar(1)), wxNOT_FOUND);
  EXPECT_EQ(wildcard, "GEDCOM Files (*.ged)|*.ged|All Files (*.*)|*.*");
  EXPECT_EQ(path, u"no/such/folder/\u0001.ged") << "cancelled: the path is left";
  ASSERT_GE(dialogs.Dialogs().size(), 1u);  // wx's GTK file dialog enters the hook twice
  EXPECT_EQ(dialogs.Dialogs()[0].owner, frame);
}

TEST_F(WindowUtilsWindow, AWindowForAnotherThreadIsMadeOnTheMainThread) {
  std::atomic<wxWindow*> made{nullptr};
  std::atomic<bool> returned{false};
  std::atomic<bool> onMain{false};
  std::thread worker([&] {
    made = CreateWindowInThread([&]() -> wxWindow* {
      onMain = wxIsMainThread();
      return new wxStaticText(panel, wxID_ANY, "made for a worker");
    });
    returned = true;
  });
  while (!returned) PumpEvents(5);
  // Joined after the loop above has seen the worker finish. Joining earlier would stop this thread
  // from handling the events the worker is waiting for.
  worker.join();
  EXPECT_TRUE(onMain);
  ASSERT_NE(made.load(), nullptr);
  EndWindowThread(made.load());

  // A main thread that does not answer in time: null, and never made later.
  std::atomic<int> makes{0};
  std::thread late([&] { made = CreateWindowInThread([&]() -> wxWindow* { ++makes; return nullptr; }, 50); });
  // Joining without pumping keeps the main thread busy for the whole 50 milliseconds, which forces
  // the timeout.
  late.join();
  EXPECT_EQ(made.load(), nullptr);
  // Gives a request left in the queue its chance to run. The maker returns null itself, so the
  // counter is what proves that it was not called.
  PumpEvents(30);
  EXPECT_EQ(makes.load(), 0) << "a making that timed out never happens";

  std::atomic<int> ran{0};
  EXPECT_TRUE(StartThread([](void* p) { ++*static_cast<std::atomic<int>*>(p); }, &ran));
  // There is no thread to join here, so the test polls for about one second at most.
  for (int i = 0; i < 200 && ran.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(StartThread(nullptr, nullptr));
}

}  // namespace
