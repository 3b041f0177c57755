// The translation editor in the running editor, opened from the Language
// menu like a user does: a committed cell shows at once in the main menu
// while the editor stays open, OK saves the pack (it passes xmllint) after
// the upload offer was refused, a load with no edit keeps the pack file's
// bytes, Cancel after two edits asks with the count and puts everything
// back, and the commands are disabled while a report runs. Every dialog is
// photographed.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/LanguageMenu.h"
#include "controls/TranslationEditor.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/services/MD5.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationTables.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"
#include "support/FakeReportRun.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"

namespace {

using testsupport::ModalDialogs;

// A French pack as a download leaves it: the cache index holds its digest.
const char kEditorFrenchPack[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ZarquelLanguagePack Language=\"FR\" Version=\"4\">\n"
    "<Dialogs><Dialog ID=\"Fallback\"><C ID=\"btnOK\" T=\"D'accord\"/></Dialog></Dialogs>\n"
    "<MenuItems><Item ID=\"FileNew\" T=\"&amp;Nouveau\" S=\"Cr\xC3\xA9" "er un document\"/>"
    "<Item ID=\"FileOpen\" T=\"&amp;Ouvrir...\"/></MenuItems>\n"
    "<Messages><M ID=\"txtColorMore\" T=\"Plus de couleurs...\"/></Messages>\n"
    "</ZarquelLanguagePack>\n";

class TranslationEditorWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    folder = dir.path() + "/data/zarquel/Lang/";
    std::filesystem::create_directories(folder);
    const std::string pack = kEditorFrenchPack;
    testsupport::WriteFile(folder + "FR.xml", pack);
    char hex[33];
    BytesToHex(hex, CMD5::Of(pack.data(), pack.size()).data(), 16);
    testsupport::WriteFile(folder + "ZarquelCache.xml",
                           "<?xml version='1.0' encoding='utf-8'?>\n<ZarquelCache Version='1.0'>\n<F MD5='" +
                               std::string(hex) + "' Version='4'>FR.xml</F>\n</ZarquelCache>");
    SetLanguageFolders("", folder);
    SelectLanguage("FR", kSelectReload);
    // The service is not asked for a newer pack in these tests: the user
    // said No to that earlier in the run.
    LanguagePackRun() = {};
    LanguagePackRun().askedDownload = true;
    SetOptionalDialogs(0);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Translations tree.zql", 3, wxSize(1000, 700)));
  }
  void TearDown() override {
    EditorFixture::TearDown();
    LanguagePackRun() = {};
    SetLanguageFolders("", "");
    SelectLanguage("", kSelectAtStartUp);
  }

  std::string PackMd5() { return testsupport::RunCommand("md5sum '" + folder + "FR.xml'").output.substr(0, 32); }
  wxString MenuLabel(int command) {
    wxMenuBar* bar = ShownMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(WxCommandId(command)) : nullptr;
    return item ? item->GetItemLabelText() : wxString("<none>");
  }
  // The grid row of a command key in Translate Menus.
  static int32_t MenuRowOf(CGrid& grid, const char* key) {
    const auto table = CommandTable();
    for (int32_t i = 0; i < grid.GetRowCount(); ++i) {
      const uintptr_t data = grid.GetRowData(i);
      if (data < table.size() && std::string(table[data].key) == key) return i;
    }
    return -1;
  }
  static void Press(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    testsupport::PumpEvents(50);
  }
  static std::string Shown(const char* text) { return text ? text : "<null>"; }
  std::string folder;
};

TEST_F(TranslationEditorWindow, AMenuEditShowsAtOnceAndOkSavesAPackThatParses) {
  const std::string before = PackMd5();
  ASSERT_EQ(MenuLabel(57600), "Nouveau");
  ModalDialogs dialogs;
  bool ran = false;
  dialogs.Queue([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateMenusDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    CGrid& grid = *editor->GridModel();
    // Every row of the command table is listed.
    EXPECT_EQ(grid.GetRowCount(), static_cast<int32_t>(CommandTable().size()));
    const int32_t fileNew = MenuRowOf(grid, "FileNew");
    const int32_t fileSave = MenuRowOf(grid, "FileSave");
    ASSERT_GE(fileNew, 0);
    ASSERT_GE(fileSave, 0);
    grid.SetCurrent(fileNew, CTranslateMenusDlg::kColText);
    editor->GridWindow()->Refresh();
    testsupport::PumpEvents(100);
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "translate-menus").empty());
    // The header names the language.
    std::u16string header;
    AppendPackedToWide(header, GetPacked(grid.ColumnAt(CTranslateMenusDlg::kColText)->header));
    EXPECT_EQ(U16ToUtf8(header), "Menu Text (French)");
    // A menu text with characters XML must escape, committed: the main
    // menu shows it while the editor is still open.
    grid.SetCellText(fileNew, CTranslateMenusDlg::kColText, u"&Neuf <\"vite\"> & bien");
    testsupport::PumpEvents(50);
    EXPECT_EQ(MenuLabel(57600), "Neuf <\"vite\"> & bien");
    // An accelerator typed as English's (blanks around it) is stored
    // empty; one differing in case is kept as typed.
    grid.SetCellText(fileSave, CTranslateMenusDlg::kColAccel, u"  Ctrl+S\t");
    EXPECT_EQ(EditCurrentDictionary()->SectionAttrOne("MenuItems", "FileSave", "A"), nullptr);
    const int32_t fileOpen = MenuRowOf(grid, "FileOpen");
    grid.SetCellText(fileOpen, CTranslateMenusDlg::kColAccel, u"ctrl+o");
    EXPECT_EQ(Shown(EditCurrentDictionary()->SectionAttrOne("MenuItems", "FileOpen", "A")), "ctrl+o");
    // A cell edit given up stores nothing of what was typed.
    GridEditRequest request;
    request.mask = kGridEditRow | kGridEditColumn;
    request.row = fileNew;
    request.columnId = grid.ColumnAt(CTranslateMenusDlg::kColStatus)->id;
    grid.SetCurrent(fileNew, CTranslateMenusDlg::kColStatus);
    if (grid.BeginEdit(request) && grid.GetEditor()) {
      grid.GetEditor()->SetText(u"abandonn\u00E9");
      grid.EndEdit(kGridEndCancel, true);
    }
    EXPECT_EQ(Shown(EditCurrentDictionary()->SectionAttrOne("MenuItems", "FileNew", "S")),
              "Cr\xC3\xA9" "er un document");
    // OK offers the upload; No keeps the pack on this computer.
    MessageBoxRecorder boxes(IDNO);
    Press(dialog, wxID_OK);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("upload your modifications"), std::string::npos) << boxes.LastText();
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Menus..."}));
  ASSERT_TRUE(ran);
  EXPECT_EQ(MenuLabel(57600), "Neuf <\"vite\"> & bien");
  EXPECT_NE(PackMd5(), before);
  const auto lint = testsupport::RunCommand("xmllint --noout '" + folder + "FR.xml' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  // The saved pack loads again with the edit.
  SelectLanguage("FR", kSelectReload);
  EXPECT_EQ(Shown(GetCurrentDictionary()->SectionAttrOne("MenuItems", "FileNew", "T")), "&Neuf <\"vite\"> & bien");
}

TEST_F(TranslationEditorWindow, OkWithoutAnEditLeavesThePackFileAsItWas) {
  const std::string before = PackMd5();
  for (const char* item : {"Translate Dialogs...", "Translate Messages...", "Translate Enumerations...",
                           "Translate Tags..."}) {
    ModalDialogs dialogs;
    bool ran = false;
    dialogs.Queue([&](wxDialog& dialog) {
      ran = true;
      testsupport::PumpEvents(100);
      std::string name = std::string("translate-") + std::string(item).substr(10);
      name = name.substr(0, name.find('.'));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_FALSE(testsupport::SaveScreenshot(dialog, name).empty());
      auto* base = dynamic_cast<CTranslationDlgBase*>(&dialog);
      ASSERT_NE(base, nullptr);
      EXPECT_GT(base->GridModel()->GetRowCount(), 0) << item;
      MessageBoxRecorder boxes(IDYES);
      Press(dialog, wxID_OK);
      EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
    });
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", item}));
    EXPECT_TRUE(ran) << item;
  }
  EXPECT_EQ(PackMd5(), before);
}

TEST_F(TranslationEditorWindow, CancelAsksWithTheCountAndPutsEverythingBack) {
  struct Case {
    const char* what;
    int edits;
    bool asks;
  };
  for (const Case& c : {Case{"two edits", 2, true}, Case{"one edit", 1, false}, Case{"none", 0, false}}) {
    SCOPED_TRACE(c.what);
    ModalDialogs dialogs;
    bool ran = false;
    dialogs.Queue([&](wxDialog& dialog) {
      ran = true;
      auto* editor = dynamic_cast<CTranslateMenusDlg*>(&dialog);
      ASSERT_NE(editor, nullptr);
      CGrid& grid = *editor->GridModel();
      if (c.edits >= 1) grid.SetCellText(MenuRowOf(grid, "FileNew"), CTranslateMenusDlg::kColText, u"&Cr\u00E9er");
      if (c.edits >= 2) grid.SetCellText(MenuRowOf(grid, "FileOpen"), CTranslateMenusDlg::kColText, u"O&uvrir...");
      if (c.edits >= 1) EXPECT_EQ(MenuLabel(57600), wxString::FromUTF8("Cr\xC3\xA9" "er"));
      if (c.asks) {
        // Any answer but Yes keeps the editor open with the edits.
        for (int answer : {IDNO, IDCANCEL}) {
          MessageBoxRecorder boxes(answer);
          Press(dialog, wxID_CANCEL);
          ASSERT_EQ(boxes.boxes().size(), 1u);
          EXPECT_EQ(boxes.LastText(), "You made 2 modifications.  Are you sure you want to cancel?");
          EXPECT_EQ(boxes.boxes()[0].type, static_cast<uint32_t>(MB_YESNOCANCEL | MB_ICONQUESTION));
          EXPECT_TRUE(dialog.IsModal());
        }
        EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "translate-menus-two-edits").empty());
      }
      MessageBoxRecorder boxes(IDYES);
      Press(dialog, wxID_CANCEL);
      EXPECT_EQ(boxes.boxes().size(), c.asks ? 1u : 0u);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Menus..."}));
    ASSERT_TRUE(ran);
    // The pack, its mark and the menu are as before the editor opened.
    EXPECT_EQ(Shown(GetCurrentDictionary()->SectionAttrOne("MenuItems", "FileNew", "T")), "&Nouveau");
    EXPECT_EQ(Shown(GetCurrentDictionary()->SectionAttrOne("MenuItems", "FileOpen", "T")), "&Ouvrir...");
    EXPECT_FALSE(GetCurrentDictionary()->IsEdited());
    EXPECT_EQ(MenuLabel(57600), "Nouveau");
  }
}

TEST_F(TranslationEditorWindow, LongMessagesHaveAWindowOfTheirOwn) {
  ModalDialogs dialogs;
  bool ran = false;
  dialogs.Queue([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateMessagesDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    CGrid& grid = *editor->GridModel();
    int32_t row = -1;
    const auto messages = GeneralMessageRows();
    for (int32_t i = 0; i < grid.GetRowCount(); ++i)
      if (std::string(messages[grid.GetRowData(i)].key) == "txtColorMore") row = i;
    ASSERT_GE(row, 0);
    // A 10,000-character right-to-left text goes in whole.
    std::u16string rtl;
    for (int i = 0; i < 10000; ++i) rtl.push_back(i % 7 == 6 ? u' ' : static_cast<char16_t>(0x05D0 + i % 20));
    ModalDialogs inner;
    inner.Queue([&](wxDialog& message) {
      auto* edit = dynamic_cast<wxTextCtrl*>(message.FindWindow(kMessageEditId));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->GetValue().utf8_string(), "Plus de couleurs...");
      edit->ChangeValue(wxString::FromUTF8(U16ToUtf8(rtl)));
      testsupport::PumpEvents(50);
      EXPECT_FALSE(testsupport::SaveScreenshot(message, "translate-message").empty());
      Press(message, wxID_OK);
    });
    EXPECT_TRUE(editor->EditRowInDialog(static_cast<int32_t>(grid.GetRowData(row))));
    EXPECT_EQ(Utf8ToU16(Shown(EditCurrentDictionary()->SectionAttrOne("Messages", "txtColorMore", "T"))), rtl);
    MessageBoxRecorder boxes(IDNO);
    Press(dialog, wxID_OK);
  });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Messages..."}));
  ASSERT_TRUE(ran);
  const auto lint = testsupport::RunCommand("xmllint --noout '" + folder + "FR.xml' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

TEST_F(TranslationEditorWindow, TheCommandsRestWhileAReportRuns) {
  const int commands[] = {kCmdTranslateMessages, kCmdTranslateDialogs, kCmdTranslateMenus,
                          kCmdTranslateEnumerations, kCmdTranslateTags};
  auto enabled = [&](int command) {
    wxMenu* menu = nullptr;
    wxMenuBar* bar = ShownMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(WxCommandId(command), &menu) : nullptr;
    if (!item || !menu) return false;
    menu->UpdateUI(view->GetFrame()->GetEventHandler());
    return item->IsEnabled();
  };
  for (int command : commands) EXPECT_TRUE(enabled(command)) << command;
  {
    testsupport::FakeReportRun report;
    for (int command : commands) EXPECT_FALSE(enabled(command)) << command;
    ModalDialogs dialogs;
    EXPECT_EQ(RunTranslationCommand(kCmdTranslateMenus, view->GetFrame()), 0);
    EXPECT_TRUE(dialogs.Dialogs().empty());
  }
  for (int command : commands) EXPECT_TRUE(enabled(command)) << command;
}

}  // namespace
