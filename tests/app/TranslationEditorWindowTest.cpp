// The translation editor in the running editor, opened from the Language
// menu like a user does: a committed cell shows at once in the main menu
// while the editor stays open, OK saves the pack (it passes xmllint) after
// the upload offer was refused, a load with no edit keeps the pack file's
// bytes, Cancel after two edits asks with the count and puts everything
// back, and the commands are disabled while a report runs. Every dialog is
// photographed.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/LanguageMenu.h"
#include "controls/DialogHooks.h"
#include "controls/Retranslate.h"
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

// An action whose failed assertion would return with its dialog still
// running ends the dialog instead, so a failure never hangs the test.
ModalDialogs::Action Ending(std::function<void(wxDialog&)> body) {
  return [body](wxDialog& dialog) {
    body(dialog);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  };
}

// A French pack as a download leaves it: the cache index holds its digest.
const char kEditorFrenchPack[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ZarquelLanguagePack Language=\"FR\" Version=\"4\">\n"
    "<Dialogs><Dialog ID=\"Fallback\"><C ID=\"btnOK\" T=\"D'accord\"/></Dialog>"
    "<Dialog ID=\"ProbeDialog\" Caption=\"Sonde\"><C ID=\"txtProbeName\" T=\"&amp;Nom :\"/></Dialog>"
    "<Dialog ID=\"ProbePage\" Caption=\"Page sonde\"/></Dialogs>\n"
    "<MenuItems><Item ID=\"FileNew\" T=\"&amp;Nouveau\" S=\"Cr\xC3\xA9" "er un document\"/>"
    "<Item ID=\"FileOpen\" T=\"&amp;Ouvrir...\"/></MenuItems>\n"
    "<Messages><M ID=\"txtShowAll\" T=\"Tout afficher\"/></Messages>\n"
    "</ZarquelLanguagePack>\n";

// A dialog and a property page of the program's kind, with texts of their
// own in the pack.
constexpr uint32_t kProbeDialog = 39001;
constexpr uint32_t kProbePage = 39002;
constexpr int32_t kProbeLabel = 100;
const DialogBinding kProbeBindings[] = {{"txtProbeName", kProbeLabel}, {"btnProbeGo", 101}, {nullptr, 0}};
const DialogTableRow kProbeDialogRow{kProbeDialog, "ProbeDialog", kProbeBindings};
const DialogBinding kProbePageBindings[] = {{"txtProbePageName", kProbeLabel}, {nullptr, 0}};
const DialogTableRow kProbePageRow{kProbePage, "ProbePage", kProbePageBindings};

class ProbeDialog : public CDialogBase {
 public:
  explicit ProbeDialog(wxWindow* parent) : CDialogBase(kProbeDialog, parent) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kProbeLabel, "&Name:"), 0, wxALL, 8);
    sizer->Add(new wxButton(this, 101, "&Go"), 0, wxALL, 8);
    sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
  }
};

class ProbePage : public CPropertyPageBase {
 public:
  ProbePage() : CPropertyPageBase(kProbePage) {}

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kProbeLabel, "&Name:"), 0, wxALL, 8);
    SetSizer(sizer);
  }
};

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
    RegisterDialogRow(&kProbeDialogRow);
    RegisterDialogRow(&kProbePageRow);
    // The service is not asked for a newer pack in these tests: the user
    // said No to that earlier in the run.
    LanguagePackRun() = {};
    LanguagePackRun().askedDownload = true;
    SetOptionalDialogs(0);
    SelectLanguage("FR", kSelectReload);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Translations tree.zql", 3, wxSize(1000, 700)));
  }
  void TearDown() override {
    EditorFixture::TearDown();
    UnregisterDialogRow(kProbeDialog);
    UnregisterDialogRow(kProbePage);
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
  dialogs.Queue(Ending([&](wxDialog& dialog) {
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
    grid.SetCellText(fileNew, CTranslateMenusDlg::kColText, u"&Neuf <\"vite\"> && bien");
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
  }));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Menus..."}));
  ASSERT_TRUE(ran);
  EXPECT_EQ(MenuLabel(57600), "Neuf <\"vite\"> & bien");
  EXPECT_NE(PackMd5(), before);
  const auto lint = testsupport::RunCommand("xmllint --noout '" + folder + "FR.xml' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  // The saved pack loads again with the edit.
  SelectLanguage("FR", kSelectReload);
  EXPECT_EQ(Shown(GetCurrentDictionary()->SectionAttrOne("MenuItems", "FileNew", "T")), "&Neuf <\"vite\"> && bien");
}

TEST_F(TranslationEditorWindow, OkWithoutAnEditLeavesThePackFileAsItWas) {
  const std::string before = PackMd5();
  for (const char* item : {"Translate Dialogs...", "Translate Messages...", "Translate Enumerations...",
                           "Translate Tags..."}) {
    ModalDialogs dialogs;
    bool ran = false;
    dialogs.Queue(Ending([&](wxDialog& dialog) {
      ran = true;
      testsupport::PumpEvents(100);
      std::string name = std::string("translate-") + std::string(item).substr(10);
      name = name.substr(0, name.find('.'));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_FALSE(testsupport::SaveScreenshot(dialog, name).empty());
      auto* base = dynamic_cast<CTranslationDlgBase*>(&dialog);
      ASSERT_NE(base, nullptr);
      // Translate Dialog shows the dialog last shown in this run (the
      // individual's first page before any).
      if (auto* dialogs = dynamic_cast<CTranslateDialogsDlg*>(base)) {
        EXPECT_NE(dialogs->ShownDialog(), nullptr);
      } else {
        EXPECT_GT(base->GridModel()->GetRowCount(), 0) << item;
      }
      MessageBoxRecorder boxes(IDYES);
      Press(dialog, wxID_OK);
      EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
    }));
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
    dialogs.Queue(Ending([&](wxDialog& dialog) {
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
    }));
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
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateMessagesDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    CGrid& grid = *editor->GridModel();
    const auto messages = GeneralMessageRows();
    auto rowOf = [&](const char* key) {
      for (int32_t i = 0; i < grid.GetRowCount(); ++i)
        if (std::string(messages[grid.GetRowData(i)].key) == key) return i;
      return -1;
    };
    const int32_t row = rowOf("txtShowAll");
    const int32_t counted = rowOf("txtStatusBarObjectsSelected0");
    ASSERT_GE(row, 0);
    ASSERT_GE(counted, 0);
    // A text that drops English's placeholder is stored only when the user
    // insists after the warning.
    {
      MessageBoxRecorder boxes(IDNO);
      grid.SetCellText(counted, CTranslateMessagesDlg::kColText, u"objets s\u00E9lectionn\u00E9s");
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_NE(boxes.LastText().find("placeholders"), std::string::npos) << boxes.LastText();
      EXPECT_EQ(EditCurrentDictionary()->SectionAttrOne("Messages", "txtStatusBarObjectsSelected0", "T"), nullptr);
      grid.EndEdit(kGridEndCancel, true);
    }
    {
      MessageBoxRecorder boxes(IDNO);
      grid.SetCellText(counted, CTranslateMessagesDlg::kColText, u"{0} objets s\u00E9lectionn\u00E9s");
      EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
      EXPECT_EQ(Shown(EditCurrentDictionary()->SectionAttrOne("Messages", "txtStatusBarObjectsSelected0", "T")),
                "{0} objets s\xC3\xA9lectionn\xC3\xA9s");
    }
    // A 10,000-character right-to-left text goes in whole.
    std::u16string rtl;
    for (int i = 0; i < 10000; ++i) rtl.push_back(i % 7 == 6 ? u' ' : static_cast<char16_t>(0x05D0 + i % 20));
    // The next dialog to open is Translate Message.
    dialogs.Queue(Ending([&](wxDialog& message) {
      auto* edit = dynamic_cast<wxTextCtrl*>(message.FindWindow(kMessageEditId));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->GetValue().utf8_string(), "Tout afficher");
      edit->ChangeValue(wxString::FromUTF8(U16ToUtf8(rtl)));
      testsupport::PumpEvents(50);
      EXPECT_FALSE(testsupport::SaveScreenshot(message, "translate-message").empty());
      Press(message, wxID_OK);
    }));
    // Without the Phrase Editor the text goes straight to Translate
    // Message, and in whole.
    const DialogHooks withPhrases = GetDialogHooks();
    ASSERT_NE(withPhrases.editPhraseMessage, nullptr);
    DialogHooks plain = withPhrases;
    plain.editPhraseMessage = nullptr;
    SetDialogHooks(plain);
    EXPECT_TRUE(editor->EditRowInDialog(static_cast<int32_t>(grid.GetRowData(row))));
    EXPECT_EQ(Utf8ToU16(Shown(EditCurrentDictionary()->SectionAttrOne("Messages", "txtShowAll", "T"))), rtl);
    // With it, the Phrase Editor gets the entry, the pack's section and
    // Translate Message for plain texts.
    static std::string seenKey;
    static bool seenSection = false;
    plain.editPhraseMessage = [](wxWindow*, const char* key, CLanguageDictionary& pack, XmlNode& section,
                                 const XmlNode* english, DialogHooks::PlainMessageEditor plainEditor) {
      seenKey = key;
      seenSection = section.NameIs("Messages") && english && english->NameIs("Messages") &&
                    &pack == EditCurrentDictionary() && plainEditor != nullptr;
      return false;
    };
    SetDialogHooks(plain);
    EXPECT_FALSE(editor->EditRowInDialog(static_cast<int32_t>(grid.GetRowData(row))));
    SetDialogHooks(withPhrases);
    EXPECT_EQ(seenKey, "txtShowAll");
    EXPECT_TRUE(seenSection);
    MessageBoxRecorder boxes(IDNO);
    Press(dialog, wxID_OK);
  }));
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

TEST_F(TranslationEditorWindow, ADialogOpensTheEditorOnItsOwnTextsAndFollowsEveryEdit) {
  // The probe's window deletes it when destroyed.
  ProbeDialog& probe = *new ProbeDialog(view->GetFrame());
  ASSERT_TRUE(probe.CreateModeless());
  // Beside the editor, so that both show.
  probe.Move(1200, 60);
  testsupport::PumpEvents(100);
  wxWindow* label = probe.FindWindow(kProbeLabel);
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->GetLabel().utf8_string(), "&Nom :");
  ASSERT_EQ(probe.GetTitle().utf8_string(), "Sonde");
  ModalDialogs dialogs;
  bool ran = false;
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateDialogsDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    // The probe's texts, not the main window's.
    ASSERT_NE(editor->ShownDialog(), nullptr);
    EXPECT_EQ(editor->ShownDialog()->resourceId, kProbeDialog);
    CGrid& grid = *editor->GridModel();
    ASSERT_EQ(grid.GetRowCount(), 2);
    int32_t name = -1;
    for (int32_t i = 0; i < grid.GetRowCount(); ++i)
      if (std::string(editor->Rows()[grid.GetRowData(i)].binding->key) == "txtProbeName") name = i;
    ASSERT_GE(name, 0);
    // A committed text shows in the open probe at once; so does the caption
    // while it is typed.
    grid.SetCellText(name, CTranslateDialogsDlg::kColText, u"&Nom complet :");
    testsupport::PumpEvents(50);
    EXPECT_EQ(label->GetLabel().utf8_string(), "&Nom complet :");
    auto* caption = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(kDialogCaptionEditId));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetValue().utf8_string(), "Sonde");
    caption->SetValue("Sonde R");
    EXPECT_EQ(probe.GetTitle().utf8_string(), "Sonde R");
    caption->AppendText(wxString::FromUTF8("\xC3\xA9"));
    EXPECT_EQ(probe.GetTitle().utf8_string(), "Sonde R\xC3\xA9");
    // Two controls with one access key ('N' of the name, 'N' given to the
    // button): both marked.
    grid.SetCellText(1 - name, CTranslateDialogsDlg::kColText, u"&Nouveau");
    EXPECT_TRUE(editor->HasDuplicateMnemonic());
    EXPECT_TRUE(editor->IsDuplicateMnemonic(0));
    EXPECT_TRUE(editor->IsDuplicateMnemonic(1));
    editor->GridWindow()->Refresh();
    testsupport::PumpEvents(100);
    EXPECT_FALSE(testsupport::SaveScreenshot(dialog, "translate-dialog-on-probe").empty());
    // Cancel asks (more than one change) and puts the probe's texts back.
    MessageBoxRecorder boxes(IDYES);
    Press(dialog, wxID_CANCEL);
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }));
  EXPECT_TRUE(OpenTranslationEditor(probe));
  ASSERT_TRUE(ran);
  EXPECT_EQ(label->GetLabel().utf8_string(), "&Nom :");
  EXPECT_EQ(probe.GetTitle().utf8_string(), "Sonde");
  EXPECT_FALSE(GetCurrentDictionary()->IsEdited());
  testsupport::PumpEvents(100);
  EXPECT_FALSE(testsupport::SaveScreenshot(probe, "translate-probe-restored").empty());
  probe.Destroy();
  testsupport::PumpEvents(50);
}

TEST_F(TranslationEditorWindow, ASheetOpensTheEditorOnItsActivePageAndOtherWindowsOpenNothing) {
  {
    // A window that is not one of the program's dialogs opens nothing.
    ModalDialogs dialogs;
    wxDialog plain(view->GetFrame(), wxID_ANY, "Plain");
    EXPECT_FALSE(OpenTranslationEditor(plain));
    EXPECT_FALSE(OpenTranslationEditor(*view->GetFrame()));
    EXPECT_TRUE(dialogs.Dialogs().empty());
  }
  CPropertySheetBase sheet(view->GetFrame());
  sheet.AddPageTranslated(new ProbePage);
  ModalDialogs dialogs;
  uint32_t shown = 0;
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    EXPECT_TRUE(OpenTranslationEditor(dialog));
    Press(dialog, wxID_CANCEL);
  }));
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CTranslateDialogsDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    if (editor->ShownDialog()) shown = editor->ShownDialog()->resourceId;
    Press(dialog, wxID_CANCEL);
  }));
  sheet.DoModal();
  EXPECT_EQ(shown, kProbePage);
}

}  // namespace
