// The Language menu of the running editor: it lists the packs on disk, a
// choice translates the open window's menus at once and asks about a newer
// pack in the words of a menu choice, and "Automatic" goes back.

#include <gtest/gtest.h>

#include <wx/uiaction.h>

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
#include "online/InternetSession.h"
#include "app/online/LanguageListDialog.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"
#include "controls/grid/GridWindow.h"
#include "support/ModalDialogs.h"
#include "support/SoapMock.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/online/OnlineTestServers.h"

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

// The language list from the Language menu, against the web service's
// stand-in: it asks for the listing as it opens, shows each language's
// completion, the versions there and here and their difference; a click on
// a row and OK choose that language, which asks about its newer pack.
TEST_F(LanguageMenuWindow, TheLanguageListShowsTheListingAndChoosesARow) {
  static testsupport::SoapMock service;
  ASSERT_TRUE(service.Running()) << service.Why();
  onlinetest::TestOptions options(3000);
  service.ClearRecord();
  service.SetScript("{\"LanguagePackListing\":[" +
                    testsupport::ResultAnswer("<L><Lang>FR</Lang><Completion>87</Completion><Version>6</Version></L>"
                                              "<L><Lang>DE</Lang><Completion>40</Completion><Version>4</Version></L>"
                                              "<L><Lang>NL</Lang><Completion>12</Completion><Version>2</Version></L>") +
                    "]}");
  InternetSession::SetServerOverride(service.Url("http", "/svc/"));
  SetOptionalDialogs(kOptionalLanguageListing);

  testsupport::ModalDialogs modal;
  std::string shot;
  std::vector<std::string> rows;
  modal.Queue([&](wxDialog& dialog) {
    auto* list = dynamic_cast<CLanguageListDialog*>(&dialog);
    ASSERT_NE(list, nullptr) << dialog.GetTitle();
    CGrid& grid = list->GridWindow()->Grid();
    auto cell = [&](int32_t row, int32_t column) {
      TextBuffer scratch;
      const char* text = grid.GetCellText(row, column, scratch);
      return std::string(text ? text : "");
    };
    auto rowOf = [&](const char* code) {
      for (int32_t r = 0; r < grid.GetRowCount(); ++r)
        if (cell(r, kLanguageColumnCode) == code) return r;
      return -1;
    };
    // The listing fills the completion column once the window shows.
    for (int waited = 0; waited < 5000; waited += 20) {
      if (rowOf("FR") >= 0 && !cell(rowOf("FR"), kLanguageColumnCompletion).empty()) break;
      testsupport::PumpEvents(20);
    }
    for (const char* code : {"FR", "DE", "NL", "EN"}) {
      const int32_t r = rowOf(code);
      ASSERT_GE(r, 0) << code;
      std::string line = code;
      for (int32_t c = kLanguageColumnCompletion; c < kLanguageColumnCount; ++c) line += "|" + cell(r, c);
      rows.push_back(line);
    }
    EXPECT_EQ(grid.GetCurRow(), rowOf("EN")) << "the language in force is selected";
    EXPECT_EQ(list->SelectedCode(), "EN");
    // A click on the French row, as a user's.
    wxWindow* canvas = list->GridWindow()->Canvas();
    list->GridWindow()->EnsureRowVisible(rowOf("FR"));
    testsupport::PumpEvents(100);
    wxPoint at(-1, -1);
    for (int y = 0; y < canvas->GetClientSize().y && at.y < 0; y += 2) {
      GridHitInfo hit;
      hit.x = 30, hit.y = y;
      if (grid.HitTest(hit) == rowOf("FR") && !(hit.area & kGridHitHeader)) at = wxPoint(30, y + 3);
    }
    ASSERT_GE(at.y, 0) << "the French row is not on the screen";
    wxUIActionSimulator user;
    user.MouseMove(canvas->ClientToScreen(at));
    testsupport::PumpEvents(50);
    user.MouseClick();
    testsupport::PumpEvents(200);
    EXPECT_EQ(list->SelectedCode(), "FR");
    shot = testsupport::SaveScreenshot(dialog, "language-list");
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    user.MouseMove(ok->GetScreenRect().GetPosition() + wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
    testsupport::PumpEvents(50);
    user.MouseClick();
    testsupport::PumpEvents(200);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  MessageBoxRecorder boxes(IDNO);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Language List..."}, 300));
  EXPECT_FALSE(shot.empty());
  // Completion, web version, local version, difference.
  const std::vector<std::string> expected = {"FR|87%|6|4|+2", "DE|40%|4|4|", "NL|12%|2||+2", "EN|||0|"};
  EXPECT_EQ(rows, expected);
  XmlDocument record;
  service.ReadRecord(record);
  int listings = 0;
  for (const XmlNode* n = record.Root() ? record.Root()->firstChild : nullptr; n; n = n->next)
    if (n->NameIs("Request") && std::string(n->GetAttribute("operation")) == kOpLanguagePackListing) ++listings;
  EXPECT_EQ(listings, 1);
  // French is chosen; a newer pack is offered (No: nothing fetched).
  EXPECT_STREQ(GetCurrentLanguageCode(), "FR");
  EXPECT_EQ(FileNewLabel(), "Nouveau");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("French"), std::string::npos) << boxes.LastText();
  EXPECT_NE(GetOptionalDialogs() & kOptionalLanguageListing, 0u);
  InternetSession::SetServerOverride("");
}

}  // namespace
