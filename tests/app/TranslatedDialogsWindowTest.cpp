// Page Setup and the AutoArrange notice, opened from the menus of the
// running editor while a language pack is current that names each of their
// texts: every label, box, check box, button, choice and the caption then
// shows the pack's text, none the English one. Screenshots are saved.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <map>
#include <string>
#include <vector>

#include "app/PageSetupDialog.h"
#include "app/ZarqView.h"
#include "controls/TreeSizeDialogs.h"
#include "foundation/settings/Profile.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// The pack's texts are the keys in marks, so a text left in English shows.
std::string Marked(const std::string& key) { return "\u2039" + key + "\u203a"; }
// Only the opening mark, as a wxString because labels are compared as such; FromUTF8 keeps the
// conversion independent of the locale.
const wxString kMark = wxString::FromUTF8("\u2039");

// SetUp files these under the prefix "172|". The two sheet texts are left out here because they
// need placeholders rather than their own key as text.
const char* const kPageSetupKeys[] = {
    "txtPrintMargins",   "txtPrintMarginLeft",    "txtPrintMarginRight", "txtPrintMarginTop",
    "txtPrintMarginBottom", "chkEasyPageClipping", "txtPageClippingThreshold", "txtPrintOptions",
    "chkPreviewPrintArea", "chkCenterHorizontally", "chkCenterVertically", "chkSkipBlankPages",
    "chkPrintHeader",    "chkPrintFooter",        "chkPrintMarginLines", "chkPrintHyperlinks",
    "txtPrintDescription", "txtThisPage",         "txtPrintFit",         "txtFitScale",
    "txtFitAcross",      "txtFitDown",            "txtTooManySheets",    "colPage",
    "colSinglePage",     "colLandscape",          "colScale",            "colPagesAcross",
    "colPagesDown",      "colPages",              "colIndividualsPerPage", "colPaper",
    "colPrintableArea",  "colPrinterMargins"};
const char* const kArrangeKeys[] = {"txtAutoArrange", "txtAutoArrangeDescription", "txtTips", "txtTip1",
                                    "txtTip2",        "txtTip3",                   "txtSelect", "txtSelect2",
                                    "txtHelp",        "chkNeverDisplayAgain"};

// Opens a tree with a marking pack in force, and gives the tests a walker that gathers unmarked
// texts.
class TranslatedDialogsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it must be checked again here.
    if (IsSkipped()) return;
    std::map<std::string, std::string> texts;
    // For example, "172|colPage" becomes ‹colPage›.
    for (const char* key : kPageSetupKeys) texts["172|" + std::string(key)] = Marked(key);
    // Four placeholders parted by three blanks; the Page Setup test counts those blanks in the
    // finished label.
    texts["172|txtSheets3"] = Marked("{0} {1} {2} {3}");
    texts["172|txtSheetsWithInk0"] = Marked("{0}");
    for (const char* key : kArrangeKeys) texts["1549|" + std::string(key)] = Marked(key);
    for (const char* key : {"btnOK", "btnCancel", "btnClose"}) texts["0|" + std::string(key)] = Marked(key);
    // The caption's text differs from its key, so the title check expects ‹PageSetup›, not
    // ‹PrintPageSetup›.
    texts["Dialogs|PrintPageSetup"] = Marked("PageSetup");
    texts["Dialogs|AutoArrange"] = Marked("AutoArrange");
    // The editor chooses its language as it starts: the pack comes after.
    ASSERT_NO_FATAL_FAILURE(OpenTree("Translated.zql", 12, wxSize(1100, 760)));
    pack.texts = texts;
    editor->Frame()->Raise();
    testsupport::PumpEvents(200);
  }

  // Every text of the dialog that is not the pack's.
  static void English(wxWindow& window, std::vector<std::string>& out) {
    for (wxWindow* child : window.GetChildren()) {
      std::vector<wxString> texts;
      // Mnemonic ampersands go first, since one ahead of the mark would make a pack text look
      // English. Text fields are passed over: their content is no label.
      if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child) ||
          dynamic_cast<wxButton*>(child) || dynamic_cast<wxStaticBox*>(child))
        texts.push_back(wxControl::RemoveMnemonics(child->GetLabel()));
      // Every item of a choice counts, not just the selected one.
      if (auto* choice = dynamic_cast<wxChoice*>(child))
        for (const wxString& item : choice->GetStrings()) texts.push_back(item);
      // Empty labels are ignored and only the start is compared: "‹colPage›" passes, "Page" is
      // collected.
      for (const wxString& text : texts)
        if (!text.empty() && !text.StartsWith(kMark)) out.push_back(text.utf8_string());
      // Controls may sit inside boxes or panels, so the walk goes down through each child. The
      // window passed in is not examined itself, which is why the tests read the title separately.
      English(*child, out);
    }
  }

  testsupport::FakeLanguagePack pack;
};

}  // namespace

TEST_F(TranslatedDialogsWindow, PageSetupSpeaksThePacksLanguage) {
  testsupport::ModalDialogs dialogs;
  std::vector<std::string> english;
  wxString sheets;
  std::string title;
  // Queued before the menu is chosen, because the modal dialog holds up that call until this
  // action ends it. Results are copied into locals and checked afterwards.
  dialogs.Queue([&](wxDialog& dialog) {
    testsupport::PumpEvents(200);
    title = dialog.GetTitle().utf8_string();
    English(dialog, english);
    // If the control is missing, sheets stays empty and the blank count below fails.
    if (wxWindow* fit = dialog.FindWindow(CPageSetupDialog::kIdFitSheets)) sheets = fit->GetLabel();
    testsupport::SaveScreenshot(dialog, "app-page-setup-translated");
    dialog.EndModal(wxID_CANCEL);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Page Setup..."}, 200));
  // Must precede the check of the list, which would also be empty had no dialog opened.
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(title, Marked("PageSetup"));
  // The message is evaluated only on failure, so front() is never called on an empty list.
  EXPECT_TRUE(english.empty()) << english.size() << " texts left in English, the first: " << english.front();
  // The sheets of the page in the pack's words, with their numbers.
  EXPECT_EQ(sheets.Freq(' '), 3) << sheets;
  EXPECT_TRUE(sheets.EndsWith(wxString::FromUTF8("\u203a"))) << sheets;
}

TEST_F(TranslatedDialogsWindow, TheAutoArrangeNoticeSpeaksThePacksLanguage) {
  // Clears this one bit and keeps the other options: were the bit 4, a value of 5 would become 1.
  SetOptionalDialogs(GetOptionalDialogs() & ~kOptionalNoArrangeInfo);
  testsupport::ModalDialogs dialogs;
  std::vector<std::string> english;
  std::string title;
  dialogs.Queue([&](wxDialog& dialog) {
    testsupport::PumpEvents(200);
    title = dialog.GetTitle().utf8_string();
    English(dialog, english);
    testsupport::SaveScreenshot(dialog, "app-autoarrange-notice-translated");
    dialog.EndModal(wxID_OK);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Tools", "AutoArrange", "AutoArrange ZarqMap"}, 200));
  // Further dialogs may follow the notice, so at least one is required; the title shows which one
  // the action saw.
  ASSERT_GE(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(title, Marked("AutoArrange"));
  EXPECT_TRUE(english.empty()) << english.size() << " texts left in English, the first: " << english.front();
}
