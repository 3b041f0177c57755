// The "Translate this dialog" trigger and live retranslation in the running
// editor, as the program's own start-up installs them: a dialog and a
// property sheet opened from the menus carry the trigger, its click opens
// the translation editor on that window (not the main window), and a text
// stored into the current pack shows at once in the open dialog, its
// caption and the main menu while the dialog stays open.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/propdlg.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Editor.h"
#include "app/MainFrame.h"
#include "controls/DialogBase.h"
#include "controls/Retranslate.h"
#include "controls/TranslateTrigger.h"
#include "controls/WindowHandle.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationStore.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

using testsupport::PumpEvents;

constexpr int32_t kGridLinesBox = 2093;

// The windows the trigger was pressed on, in place of the editor the
// start-up installed (the editor's own tests open it).
std::vector<wxWindow*>& Pressed() {
  static std::vector<wxWindow*> pressed;
  return pressed;
}
TranslateTriggerAction g_installed = nullptr;
bool RecordAndOpen(wxWindow& window) {
  Pressed().push_back(&window);
  return true;
}

class TranslateTriggerWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
    // The start-up's action, kept behind the recorder.
    g_installed = SetTranslateTriggerAction(&RecordAndOpen);
    ASSERT_NE(g_installed, nullptr);
    Pressed().clear();
  }
  void TearDown() override {
    if (g_installed) SetTranslateTriggerAction(g_installed);
    CloseEditor();
    EditorFixture::TearDown();
  }

  // The item of a command in the menu bar the user sees.
  wxMenuItem* FrameItem(int id) {
    wxMenuBar* bar = ShownMenuBar();
    return bar ? bar->FindItem(id) : nullptr;
  }

  // Chooses menu > item as a user does; `inside` runs while the modal
  // window it opens shows.
  void Choose(const wxString& menu, const wxString& item, const std::function<void(wxDialog&)>& inside) {
    testsupport::ModalDialogs modal;
    modal.Queue([inside](wxDialog& dialog) {
      dialog.Raise();
      PumpEvents(150);
      inside(dialog);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({menu, item}, 100));
  }

  static void ClickTrigger(wxTopLevelWindow& window) {
    wxWindow* trigger = FindTranslateTrigger(window);
    ASSERT_NE(trigger, nullptr);
    const wxRect r = trigger->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    PumpEvents(60);
    sim.MouseClick();
    PumpEvents(200);
  }
};

TEST_F(TranslateTriggerWindow, TheOptionsDialogsTriggerOpensTheEditorOnThatDialog) {
  wxWindow* shown = nullptr;
  std::string shot;
  Choose("Tools", "Options...", [&](wxDialog& dialog) {
    shown = &dialog;
    ASSERT_NE(dynamic_cast<CDialogBase*>(&dialog), nullptr);
    EXPECT_EQ(dynamic_cast<CDialogBase&>(dialog).GetTemplateId(), 203u);
    shot = testsupport::SaveScreenshot(dialog, "translate-trigger-options");
    ClickTrigger(dialog);
  });
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shot.empty());
  ASSERT_EQ(Pressed().size(), 1u);
  EXPECT_EQ(Pressed()[0], shown);
  EXPECT_NE(Pressed()[0], editor->Frame());
}

TEST_F(TranslateTriggerWindow, TheAlphabetsSheetCarriesTheTriggerAboveItsTabs) {
  wxWindow* shown = nullptr;
  std::string shot;
  Choose("Language", "Alphabets...", [&](wxDialog& dialog) {
    shown = &dialog;
    auto* sheet = dynamic_cast<CPropertySheetBase*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    wxWindow* trigger = FindTranslateTrigger(*sheet);
    ASSERT_NE(trigger, nullptr);
    EXPECT_LT(trigger->GetScreenRect().GetBottom(), sheet->GetBookCtrl()->GetScreenRect().GetTop());
    shot = testsupport::SaveScreenshot(dialog, "translate-trigger-alphabets");
    ClickTrigger(*sheet);
  });
  EXPECT_FALSE(shot.empty());
  ASSERT_EQ(Pressed().size(), 1u);
  EXPECT_EQ(Pressed()[0], shown);
}

// What the translation editor does after each committed cell: the text goes
// into the current pack, then RetranslateAll. The open dialog, its caption
// and the main menu follow while the dialog stays open; a language change
// back to English takes them back.
TEST_F(TranslateTriggerWindow, AStoredTextShowsAtOnceInTheOpenDialogAndTheMainMenu) {
  testsupport::FakeLanguagePack pack;
  pack.texts = {{"MenuItems|Options", "&Optionen..."}};
  RetranslateAll();
  wxMenuItem* options = FrameItem(kCmdPreferences);
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->GetItemLabelText(), "Optionen...");
  std::u16string box, caption, menu;
  std::string shot;
  Choose("Tools", "Optionen...", [&](wxDialog& dialog) {
    CLanguageDictionary* current = EditCurrentDictionary();
    ASSERT_NE(current, nullptr);
    StoreControlTextValue(*current, DefaultDictionary(), "OptionsAndPreferences", "chkDisplayGridLines",
                          "&Gitterlinien zeigen", false, false);
    StoreDialogCaption(*current, "OptionsAndPreferences", u"Einstellungen");
    StoreMenuItemAttrValue(*current, DefaultDictionary(), "Options", "T", "&Einstellungen...");
    RetranslateAll();
    PumpEvents(100);
    box = FromWxString(dynamic_cast<wxCheckBox*>(dialog.FindWindow(kGridLinesBox))->GetLabel());
    caption = FromWxString(dialog.GetTitle());
    menu = FromWxString(FrameItem(kCmdPreferences)->GetItemLabelText());
    shot = testsupport::SaveScreenshot(dialog, "translate-live-options");
  });
  EXPECT_EQ(box, u"&Gitterlinien zeigen");
  EXPECT_EQ(caption, u"Einstellungen");
  EXPECT_EQ(menu, u"Einstellungen...");
  EXPECT_FALSE(shot.empty());
}

}  // namespace
