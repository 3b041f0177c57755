// The StaticW label: its mnemonics, its texts through the program's
// window-text layer, and how it looks.
#include "controls/SmallControls.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "controls/DialogBase.h"
#include "controls/WindowHandle.h"
#include "foundation/services/WindowTexts.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;

// StripMnemonic turns a label with & marks into the text to show and reports which character is to
// be underlined.
TEST(StaticWMnemonics, TheMarkedCharacter) {
  struct Case {
    std::u16string text, shown;
    // Counted in the shown text, not in the marked one, and -1 when there is no mnemonic.
    int marked;
  };
  // A doubled & becomes one plain &, which shifts what follows: in A && &B the mark stands before
  // B, and B is character 4 of the shown A & B. An & at the very end marks nothing and stays
  // visible.
  const Case cases[] = {
      {u"&File", u"File", 0},         {u"Save &as", u"Save as", 5}, {u"Fish && Chips", u"Fish & Chips", -1},
      {u"A && &B", u"A & B", 4},      {u"trailing &", u"trailing &", -1},
      {u"&\u05E9\u05DD", u"\u05E9\u05DD", 0},  {u"", u"", -1},
  };
  for (const Case& c : cases) {
    // Neither an index nor the -1 for none, so a call that did not set it would be noticed.
    int marked = -2;
    EXPECT_EQ(StripMnemonic(c.text, &marked), c.shown);
    EXPECT_EQ(marked, c.marked) << U16ToUtf8(c.text);
  }
}

// Adds nothing to WindowTest; it gives the label and tab tests below a group of their own with the
// window set-up.
class StaticWWindow : public testsupport::WindowTest {};

TEST_F(StaticWWindow, LabelsInEnglishAndHebrew) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "StaticW", wxDefaultPosition, wxSize(420, 220));
  auto* panel = new wxPanel(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* name = new CStaticW(panel, 5001, u"&Name of the individual:", 0, wxDefaultPosition, wxSize(380, 20));
  // The only one of the four labels that turns the prefix off, so both of its & signs, doubled and
  // single, must be shown as written.
  auto* plain = new CStaticW(panel, 5002, u"Fish && Chips & more", kStaticNoPrefix, wxDefaultPosition, wxSize(380, 20));
  auto* cut = new CStaticW(panel, 5003, u"A very long description that cannot fit into the label at all, so it ends with dots",
                           kStaticEndEllipsis, wxDefaultPosition, wxSize(250, 20));
  auto* wrapped = new CStaticW(panel, 5004, u"A wrapped label of several words, laid out to the width of the label.",
                               kStaticTransparent, wxDefaultPosition, wxSize(200, 60));
  for (wxWindow* w : {static_cast<wxWindow*>(name), static_cast<wxWindow*>(plain), static_cast<wxWindow*>(cut),
                      static_cast<wxWindow*>(wrapped)})
    sizer->Add(w, 0, wxALL, 6);
  panel->SetSizer(sizer);
  frame->Show();
  PumpEvents(50);

  // Starts at 0, which would be a valid position, so the -1 below must come from the call.
  int marked = 0;
  EXPECT_EQ(plain->GetShownText(&marked), u"Fish && Chips & more") << "no prefix: shown as it is";
  EXPECT_EQ(marked, -1);
  // The window-text layer returns the text with its & mark, not the shown form, so reading a label
  // and writing it back loses nothing.
  EXPECT_EQ(GetWholeWindowText(ToHandle(name)), u"&Name of the individual:");
  EXPECT_TRUE(SetWindowTextWide(ToHandle(name), u"&Name:"));
  EXPECT_EQ(name->GetTextW(), u"&Name:");
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "staticw-english").empty());

  // The setting holds for the whole program, so it is switched off again before the test ends.
  // Left on, it would turn the windows of later tests round.
  SetRightToLeftLayout(true);
  name->SetTextW(u"&\u05E9\u05DD \u05D4\u05D0\u05D3\u05DD:");
  wrapped->SetTextW(u"\u05EA\u05D5\u05D5\u05D9\u05EA \u05E2\u05D8\u05D5\u05E4\u05D4 \u05E9\u05DC \u05DB\u05DE\u05D4 "
                    u"\u05DE\u05D9\u05DC\u05D9\u05DD \u05DC\u05E8\u05D5\u05D7\u05D1 \u05D4\u05EA\u05D5\u05D5\u05D9\u05EA.");
  ApplyRtlLayout(*frame);
  panel->Layout();
  PumpEvents(50);
  EXPECT_FALSE(testsupport::SaveScreenshot(*frame, "staticw-hebrew").empty());
  SetRightToLeftLayout(false);
  // A frame is not deleted at once by Destroy; the events pumped afterwards let that happen inside
  // this test.
  frame->Destroy();
  PumpEvents(20);
}

// A page whose answers the test can choose: giveWay decides whether it may be left, and the field
// decides whether its data is valid.
class SmallTabPage final : public CTabPage {
 public:
  SmallTabPage(wxWindow* parent, const char* label) : CTabPage(parent) {
    SetLabel(label);
    field = new wxTextCtrl(this, 6001, "", wxPoint(10, 10));
    // Bound on the field and not on the page, so the counter shows that the controls of a page are
    // told when it is shown.
    field->Bind(EVT_TAB_PAGE_SHOWN, [this](wxCommandEvent&) { ++refreshed; });
  }
  bool CanGiveWay() override { return giveWay; }
  void OnSetActive() override { ++activated; }
  // The page's data counts as valid as soon as the field holds something.
  bool TransferDataFromWindow() override { return !field->IsEmpty(); }
  wxTextCtrl* field;
  bool giveWay = true;
  int activated = 0, refreshed = 0;
};

TEST_F(StaticWWindow, TabPagesGiveWayOrStay) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxDefaultPosition, wxSize(400, 300));
  auto* host = new CTabHost(frame, wxID_ANY);
  auto* first = new SmallTabPage(host, "First page");
  // The label has 150 characters, so the limit of 100 is seen to cut it.
  auto* second = new SmallTabPage(host, std::string(150, 'x').c_str());
  EXPECT_EQ(host->AddTabChild(first, "Gen\xC3\xA9ral"), 0);
  // With no label given, the host falls back on the page's own.
  EXPECT_EQ(host->AddTabChild(second, nullptr), 1);
  EXPECT_EQ(host->GetPageText(0), wxString::FromUTF8("Gen\xC3\xA9ral"));
  EXPECT_EQ(host->GetPageText(1).length(), 100u) << "the page's own label, at most 100 characters";
  frame->Show();
  PumpEvents(30);

  first->giveWay = false;
  EXPECT_FALSE(host->ActivateTabChild(second)) << "the page refused to give way";
  EXPECT_EQ(host->GetSelection(), 0);
  first->giveWay = true;
  // A control on the page may refuse too.
  bool refuse = true;
  // A control answers through the event's extra long: 1 refuses, 0 lets the page go. The lambda
  // refers to refuse, so changing the variable later changes the answer without binding again.
  first->field->Bind(EVT_TAB_GIVE_WAY, [&](wxCommandEvent& e) { e.SetExtraLong(refuse ? 1 : 0); });
  EXPECT_FALSE(host->ActivateTabChild(second));
  refuse = false;
  EXPECT_TRUE(host->ActivateTabChild(second));
  // Exactly once: the two refused attempts must not have activated the page or told its controls.
  EXPECT_EQ(second->activated, 1);
  EXPECT_EQ(second->refreshed, 1);

  // Data that does not validate shows its page.
  EXPECT_FALSE(host->UpdateDataOrActivate(first, true));
  // The second page was showing. The empty field on the first one failed the check, so the host
  // brought that page back for the user to fill in.
  EXPECT_EQ(host->GetSelection(), 0);
  first->field->SetValue("filled");
  EXPECT_TRUE(host->UpdateDataOrActivate(first, true));
  frame->Destroy();
  PumpEvents(20);
}

}  // namespace
