// The URL control driven like a user: a click and Space open the target
// through the installed opener (recorded here), an empty target opens the
// window's text, a zero callback stops, the hand cursor and the status text
// over the link only, the underlined copy of a bold font, size to text, the
// dialogs' URL hook, and screenshots in English and Hebrew.

#include "controls/UrlControl.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/DialogBase.h"
#include "controls/DialogHooks.h"
#include "foundation/text/Unicode.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

std::vector<std::u16string> g_opened;
uint32_t RecordOpening(const std::u16string& target) {
  g_opened.push_back(target);
  return 0;
}

struct UrlCallbackLog {
  int calls = 0;
  intptr_t answer = 1;
  wxWindow* window = nullptr;
};
intptr_t CountingCallback(wxWindow* window, void* context) {
  auto* log = static_cast<UrlCallbackLog*>(context);
  ++log->calls;
  log->window = window;
  return log->answer;
}

class UrlControlWindows : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    g_opened.clear();
    m_previous = SetUrlTargetOpener(&RecordOpening);
    // Asked before the frame exists: with no top window set the application
    // answers its first frame, which would be this one.
    m_previousTop = wxTheApp->GetTopWindow();
    frame = new wxFrame(nullptr, wxID_ANY, "Links", wxPoint(40, 40), wxSize(420, 200));
    frame->CreateStatusBar();
    wxTheApp->SetTopWindow(frame);
    panel = new wxPanel(frame);
    url = new CUrlControl(panel, 7101, u"www.example.org", 0, wxPoint(10, 10), wxSize(300, 24));
    other = new CUrlControl(panel, 7102, u"Whole window", kUrlWholeWindow | kUrlCentreHorizontally | kUrlCentreVertically,
                            wxPoint(10, 60), wxSize(300, 40));
    frame->Show();
    frame->Raise();
    PumpEvents(100);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    PumpEvents(40);
    // A window the test did not own may have gone meanwhile: the application
    // must not keep a pointer to it.
    if (wxTheApp) wxTheApp->SetTopWindow(wxTopLevelWindows.Find(m_previousTop) ? m_previousTop : nullptr);
    SetUrlTargetOpener(m_previous);
  }
  void MoveTo(wxWindow& window, wxPoint client) {
    wxUIActionSimulator().MouseMove(window.ClientToScreen(client));
    PumpEvents(60);
  }
  void ClickAt(wxWindow& window, wxPoint client) {
    MoveTo(window, client);
    wxUIActionSimulator().MouseClick();
    PumpEvents(80);
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CUrlControl* url = nullptr;
  CUrlControl* other = nullptr;
  UrlTargetOpener m_previous = nullptr;
  wxWindow* m_previousTop = nullptr;
};

}  // namespace

TEST_F(UrlControlWindows, ClickAndSpaceOpenTheTarget) {
  // An empty target opens the window's text.
  ClickAt(*url, wxPoint(10, 8));
  EXPECT_EQ(g_opened, std::vector<std::u16string>{u"www.example.org"});
  EXPECT_TRUE(url->HasFocus()) << "the click takes the focus";

  UrlSetTarget(url, "https://example.org/tree?id=7", "Open the tree");
  wxUIActionSimulator().Char(WXK_SPACE);
  PumpEvents(60);
  EXPECT_EQ(g_opened.back(), u"https://example.org/tree?id=7");
  EXPECT_EQ(url->GetTip(), "Open the tree");

  // Beside the text (no style 4) nothing opens.
  const size_t before = g_opened.size();
  ClickAt(*url, wxPoint(280, 8));
  EXPECT_EQ(g_opened.size(), before);
  // A press on the link released elsewhere opens nothing either.
  MoveTo(*url, wxPoint(10, 8));
  wxUIActionSimulator sim;
  sim.MouseDown();
  PumpEvents(30);
  MoveTo(*panel, wxPoint(380, 150));
  sim.MouseUp();
  PumpEvents(60);
  EXPECT_EQ(g_opened.size(), before);

  // With style 4 the whole window is the link.
  UrlSetTargetWide(other, u"/home/someone/family notes.txt", nullptr);
  ClickAt(*other, wxPoint(290, 35));
  EXPECT_EQ(g_opened.back(), u"/home/someone/family notes.txt");
}

TEST_F(UrlControlWindows, CallbackFirstAndZeroStops) {
  UrlCallbackLog log;
  log.answer = 0;
  UrlSetCallback(url, &CountingCallback, &log);
  ClickAt(*url, wxPoint(10, 8));
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.window, url);
  EXPECT_TRUE(g_opened.empty()) << "a zero answer stops the opening";
  log.answer = 1;
  url->SetFocus();
  wxUIActionSimulator().Char(WXK_SPACE);
  PumpEvents(60);
  EXPECT_EQ(log.calls, 2);
  EXPECT_EQ(g_opened, std::vector<std::u16string>{u"www.example.org"});
  // A long text is cut for the opener.
  url->SetTextW(std::u16string(3000, u'x'));
  UrlSetCallback(url, nullptr, nullptr);
  url->Activate();
  EXPECT_EQ(g_opened.back().size(), kUrlTextTargetChars);
}

TEST_F(UrlControlWindows, CursorAndStatusOverTheLinkOnly) {
  UrlSetTarget(url, "mailto:someone@example.org", "Write to us");
  MoveTo(*url, wxPoint(20, 8));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "mailto:someone@example.org");
  EXPECT_TRUE(url->GetCursor().IsSameAs(CUrlControl::HandCursor()));
  MoveTo(*url, wxPoint(290, 8));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "") << "beside the text: no status";
  EXPECT_TRUE(url->GetCursor().IsSameAs(*wxSTANDARD_CURSOR));
  // A target that is no address shows no status text.
  UrlSetTarget(url, "notes.txt", "");
  MoveTo(*url, wxPoint(20, 8));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "");
}

TEST_F(UrlControlWindows, FontsSizesHooksAndScreenshots) {
  wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
  url->SetFont(bold);
  EXPECT_TRUE(url->GetFont().GetUnderlined());
  EXPECT_EQ(url->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_FALSE(bold.GetUnderlined()) << "the caller's font is not changed";

  const int width = url->GetSize().x;
  UrlSizeToText(url);
  EXPECT_LT(url->GetSize().x, width);
  EXPECT_EQ(url->GetSize().y, 24) << "the height stays";
  const RECT link = url->LinkRect();
  EXPECT_EQ(url->GetSize().x, link.right - link.left - 4 + 6);

  // The dialogs' setter: text and target.
  ASSERT_NE(GetDialogHooks().setUrl, nullptr);
  GetDialogHooks().setUrl(*other, u"Help pages", u"https://example.org/help");
  EXPECT_EQ(other->GetTextW(), u"Help pages");
  EXPECT_EQ(other->GetTarget(), "https://example.org/help");
  GetDialogHooks().setUrl(*other, nullptr, u"https://example.org/other");
  EXPECT_EQ(other->GetTextW(), u"Help pages");
  EXPECT_EQ(other->GetTarget(), "https://example.org/other");
  // The class is there for dialog descriptions.
  wxWindow* made = CreateControlOfClass("URL", panel, 7103, kUrlWholeWindow);
  EXPECT_NE(dynamic_cast<CUrlControl*>(made), nullptr);
  made->Destroy();

  url->SetFocus();
  PumpEvents(60);
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "urlcontrol-english").empty());
  SetRightToLeftLayout(true);
  url->SetTextW(u"\u05D0\u05EA\u05E8 \u05D4\u05DE\u05E9\u05E4\u05D7\u05D4");
  other->SetTextW(u"\u05E2\u05D6\u05E8\u05D4");
  ApplyRtlLayout(*frame);
  UrlSizeToText(url);
  PumpEvents(60);
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "urlcontrol-hebrew").empty());
  SetRightToLeftLayout(false);
}
