// The Language menu of the running editor: it lists the packs on disk, a
// choice translates the open window's menus at once and asks about a newer
// pack in the words of a menu choice, and "Automatic" goes back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "app/LanguageMenu.h"
#include "foundation/services/Messages.h"
#include "foundation/services/MD5.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"
#include "tests/app/EditorTestFixture.h"

namespace {

std::string LanguageWindowPack(const char* code, const char* fileNew, const char* languageTitle) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"") + code +
         "\" Version=\"4\">\n<MenuItems><Item ID=\"FileNew\" T=\"" + fileNew + "\"/>"
         "<Item ID=\"Language\" T=\"" + languageTitle + "\"/></MenuItems>\n</ZarquelLanguagePack>\n";
}

class LanguageMenuWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    const std::string folder = dir.path() + "/data/zarquel/Lang/";
    std::filesystem::create_directories(folder);
    // Packs as a download leaves them: the cache index holds their digests,
    // so they count as unedited.
    std::string index = "<?xml version='1.0' encoding='utf-8'?>\n<ZarquelCache Version='1.0'>\n";
    for (const auto& [code, fileNew, title] : {std::tuple{"FR", "&amp;Nouveau", "&amp;Langue"},
                                               std::tuple{"DE", "&amp;Neu", "&amp;Sprache"}}) {
      const std::string pack = LanguageWindowPack(code, fileNew, title);
      testsupport::WriteFile(folder + code + ".xml", pack);
      char hex[33];
      BytesToHex(hex, CMD5::Of(pack.data(), pack.size()).data(), 16);
      index += "<F MD5='" + std::string(hex) + "' Version='4'>" + code + ".xml</F>\n";
    }
    testsupport::WriteFile(folder + "ZarquelCache.xml", index + "</ZarquelCache>");
    SetLanguageFolders("", folder);
    SelectLanguage("EN", kSelectReload);
    LanguagePackRun() = {};
    SetOptionalDialogs(0);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Languages tree.zql", 4, wxSize(1000, 700)));
  }
  void TearDown() override {
    EditorFixture::TearDown();
    LanguagePackRun() = {};
    // The automatic language again, as the tests that follow expect.
    SetLanguageFolders("", "");
    SelectLanguage("", kSelectAtStartUp);
  }

  wxMenu* LanguageMenu() {
    wxMenuBar* bar = ShownMenuBar();
    if (!bar) return nullptr;
    wxMenu* menu = nullptr;
    return bar->FindItem(kLanguageMenuFirst, &menu) ? menu : nullptr;
  }
  // The item of a label in the Language menu, chosen as the menu sends it.
  void ChooseLanguage(const wxString& label) {
    wxMenu* menu = LanguageMenu();
    ASSERT_NE(menu, nullptr);
    int id = wxNOT_FOUND;
    for (wxMenuItem* item : menu->GetMenuItems())
      if (item->GetItemLabelText() == label || item->GetItemLabelText().StartsWith(label)) id = item->GetId();
    ASSERT_NE(id, wxNOT_FOUND) << label;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(menu);
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(200);
  }
  wxString FileNewLabel() {
    wxMenuBar* bar = ShownMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(WxCommandId(57600)) : nullptr;
    return item ? item->GetItemLabelText() : wxString("<none>");
  }
  // Which language items the menu shows checked, after the update pass.
  wxString CheckedLanguages() {
    view->GetFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    wxMenu* menu = LanguageMenu();
    menu->UpdateUI(view->GetFrame()->GetEventHandler());
    wxString out;
    for (wxMenuItem* item : menu->GetMenuItems())
      if (item->IsCheckable() && item->IsChecked()) out << item->GetItemLabelText() << ";";
    return out;
  }
};

TEST_F(LanguageMenuWindow, ListsThePacksAndSwitchesTheWindowLive) {
  wxMenu* menu = LanguageMenu();
  ASSERT_NE(menu, nullptr);
  // Automatic first, then the packs by name, then the other items.
  std::vector<wxString> labels;
  for (wxMenuItem* item : menu->GetMenuItems()) labels.push_back(item->GetItemLabelText());
  ASSERT_GE(labels.size(), 5u);
  EXPECT_TRUE(labels[0].StartsWith("Automatic - ")) << labels[0];
  EXPECT_EQ(labels[1], "English");
  EXPECT_EQ(labels[2], wxString::FromUTF8("French / Fran\xC3\xA7" "ais"));
  EXPECT_EQ(labels[3], "German / Deutsch");
  EXPECT_EQ(FileNewLabel(), "New");
  EXPECT_EQ(CheckedLanguages(), "English;");

  // The status bar names the language an item would choose.
  std::u16string prompt;
  EXPECT_TRUE(ShowLanguagePrompt(kLanguageMenuFirst + 2, prompt));
  EXPECT_EQ(U16ToUtf8(prompt), "Show the program in French");

  // French from the menu: the question is the menu choice's; No sends
  // nothing and is not asked again this run.
  {
    MessageBoxRecorder boxes(IDNO);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(wxString::FromUTF8("French / Fran\xC3\xA7" "ais")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("You have chosen to display Zarquel in French."), std::string::npos)
        << boxes.LastText();
  }
  EXPECT_STREQ(GetCurrentLanguageCode(), "FR");
  EXPECT_EQ(FileNewLabel(), "Nouveau");
  EXPECT_EQ(GetProfileInt("Settings", "OptionalDialogs", 0) & int32_t(kOptionalPackDownloads), 0);
  EXPECT_TRUE(LanguagePackRun().askedDownload);
  EXPECT_FALSE(LanguagePackRun().choosingFromMenu);
  EXPECT_EQ(CheckedLanguages(), wxString::FromUTF8("French / Fran\xC3\xA7" "ais;"));
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "language-menu-french").empty());

  // German: no second question in this run.
  {
    MessageBoxRecorder boxes(IDYES);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("German / Deutsch"));
    EXPECT_TRUE(boxes.boxes().empty());
  }
  EXPECT_EQ(FileNewLabel(), "Neu");
  EXPECT_EQ(CheckedLanguages(), "German / Deutsch;");

  // Automatic: the language of the user's locale, English here.
  {
    MessageBoxRecorder boxes(IDYES);
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage("Automatic - "));
    EXPECT_TRUE(boxes.boxes().empty());
  }
  EXPECT_STREQ(GetCurrentLanguageCode(), "");
  EXPECT_EQ(FileNewLabel(), "New");
  wxString checked = CheckedLanguages();
  EXPECT_TRUE(checked.StartsWith("Automatic - ")) << checked;
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "language-menu-automatic").empty());
}

}  // namespace
