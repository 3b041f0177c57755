// The name-format list of the sheets: every preset as the name it makes.
#include "controls/NameFormatCombo.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <set>
#include <string>

#include "controls/WindowHandle.h"
#include "support/WxTest.h"

namespace {

// Fixture that gives a test a frame and a panel to put its controls on. The frame is the parent of
// the panel, so destroying the frame also takes down the controls the test made.
class NameFormatComboWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    testsupport::WindowTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it is checked again here. The
    // frame then stays null, which TearDown allows for.
    if (IsSkipped()) return;
    frame = new wxFrame(nullptr, wxID_ANY, "Name formats", wxPoint(40, 40), wxSize(420, 120));
    panel = new wxPanel(frame);
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    // wxWidgets defers the destruction of a top-level window, so events are pumped to let it go.
    testsupport::PumpEvents(20);
  }
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
};

TEST_F(NameFormatComboWindow, OffersEveryDistinctNameOnceWithItsPresetIndex) {
  auto* box = new wxComboBox(panel, 3101, "", wxPoint(10, 10), wxSize(380, -1), 0, nullptr, wxCB_READONLY);
  // A leftover item: the fill has to clear the list first, or the count below would be 107.
  box->Append("stale");

  // The samples: one item per preset, in the order the lists offer them.
  FillNameFormatCombo(ToHandle(box));
  ASSERT_EQ(box->GetCount(), 106u);
  for (unsigned i = 0; i < box->GetCount(); ++i)
    EXPECT_EQ(reinterpret_cast<intptr_t>(box->GetClientData(i)), NameFormatPreviewOrder()[i]) << i;
  EXPECT_EQ(box->GetString(0).utf8_string(), "First");
  const auto& order = NameFormatPreviewOrder();
  // Turns preset 37 into its row, since the order of the list is not the numeric order of the
  // presets.
  const auto at37 = static_cast<unsigned>(std::find(order.begin(), order.end(), 37) - order.begin());
  EXPECT_EQ(box->GetString(at37).utf8_string(), "Title First (Nick) Middle Last (Last2) Suffix");
  box->SetSelection(static_cast<int>(at37));
  frame->Show();
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*frame, "name-format-combo-samples");

  // A person: the names repeat, each shown once under its first preset.
  NameParts person;
  person[kNameItemFirst] = "\xC3\x89mile";
  person[kNameItemLast] = "Zola";
  FillNameFormatCombo(person, ToHandle(box));
  std::set<std::string> shown;
  for (unsigned i = 0; i < box->GetCount(); ++i) {
    const std::string text = box->GetString(i).utf8_string();
    EXPECT_FALSE(text.empty());
    // Inserting into a set reports false for a text already in it, so a name offered twice fails
    // here.
    EXPECT_TRUE(shown.insert(text).second) << text;
  }
  EXPECT_TRUE(shown.count("\xC3\x89. Zola"));
  EXPECT_TRUE(shown.count("Zola, \xC3\x89mile"));
  const int at = box->FindString(wxString::FromUTF8("\xC3\x89mile Zola"));
  ASSERT_NE(at, wxNOT_FOUND);
  EXPECT_EQ(reinterpret_cast<intptr_t>(box->GetClientData(static_cast<unsigned>(at))), 6);
}

}  // namespace
