// The translation editor in the running editor, opened from the Language
// menu like a user does: a committed cell shows at once in the main menu
// while the editor stays open, OK saves the pack (it passes xmllint) after
// the upload offer was refused, a load with no edit keeps the pack file's
// bytes, Cancel after two edits asks with the count and puts everything
// back, and the commands are disabled while a report runs. On a fresh
// install the language list offers every language and starts a pack for
// one without any; a dialog the table lists no controls for shows its live
// controls; every column shows without scrolling sideways. Every dialog is
// photographed.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <map>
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
#include "localisation/LanguageTable.h"
#include "app/online/LanguageListDialog.h"
#include "online/LanguagePackExchange.h"
#include "foundation/text/TextBuffer.h"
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
    "<Dialog ID=\"ProbePage\" Caption=\"Page sonde\"/>"
    "<Dialog ID=\"BareMade\" Caption=\"Nu\"><C ID=\"txt200\" T=\"&amp;Lieu :\"/></Dialog></Dialogs>\n"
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

// Dialogs the table has a row for but no control list yet: one opened on
// itself, one chosen from the menu while it is open, and one the pack
// translates before it is made.
constexpr uint32_t kBareDialog = 39003;
constexpr uint32_t kBareFromMenu = 39004;
constexpr uint32_t kBareMade = 39005;
const DialogTableRow kBareRows[] = {{kBareDialog, "BareDialog", nullptr},
                                    {kBareFromMenu, "BareFromMenu", nullptr},
                                    {kBareMade, "BareMade", nullptr}};

class BareDialog : public CDialogBase {
 public:
  explicit BareDialog(wxWindow* parent, uint32_t templateId = kBareDialog) : CDialogBase(templateId, parent) {}

 protected:
  void CreateControls() override {
    SetTitle("Bare");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, 203, "Where"), wxVERTICAL);
    box->Add(new wxStaticText(box->GetStaticBox(), 200, "&Place:"), 0, wxALL, 4);
    box->Add(new wxCheckBox(box->GetStaticBox(), 201, "&Living"), 0, wxALL, 4);
    box->Add(new wxTextCtrl(box->GetStaticBox(), 202, "typed by the user"), 0, wxALL, 4);
    sizer->Add(box, 0, wxALL, 8);
    // No identifier of its own: nothing could find it again.
    sizer->Add(new wxStaticText(this, wxID_ANY, "Anonymous"), 0, wxALL, 8);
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

// The editor on a profile of the test's own: the user's language folder
// (empty until a fixture writes packs into it), the probe's rows, and the
// steps the tests take on the editor's grids.
class TranslationWindowBase : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    folder = dir.path() + "/data/zarquel/Lang/";
    std::filesystem::create_directories(folder);
    RegisterDialogRow(&kProbeDialogRow);
    RegisterDialogRow(&kProbePageRow);
    for (const DialogTableRow& row : kBareRows) RegisterDialogRow(&row);
    LanguagePackRun() = {};
    SetOptionalDialogs(0);
  }
  void TearDown() override {
    EditorFixture::TearDown();
    UnregisterDialogRow(kProbeDialog);
    UnregisterDialogRow(kProbePage);
    for (const DialogTableRow& row : kBareRows) UnregisterDialogRow(row.resourceId);
    LanguagePackRun() = {};
    SetLanguageFolders("", "");
    SelectLanguage("", kSelectAtStartUp);
  }

  wxString MenuLabel(int command) {
    wxMenuBar* bar = ShownMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(WxCommandId(command)) : nullptr;
    return item ? item->GetItemLabelText() : wxString("<none>");
  }
  // The first grid row whose data passes the test, or -1.
  static int32_t RowWhere(CGrid& grid, const std::function<bool(uintptr_t data)>& wanted) {
    for (int32_t i = 0; i < grid.GetRowCount(); ++i)
      if (wanted(grid.GetRowData(i))) return i;
    return -1;
  }
  // The grid row of a command key in Translate Menus.
  static int32_t MenuRowOf(CGrid& grid, const char* key) {
    const auto table = CommandTable();
    return RowWhere(grid, [&](uintptr_t data) { return data < table.size() && std::string(table[data].key) == key; });
  }
  static void Press(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    testsupport::PumpEvents(50);
  }
  // An item of a list chosen as a user chooses it.
  static void ChooseItem(wxChoice& chooser, int item) {
    chooser.SetSelection(item);
    wxCommandEvent choose(wxEVT_CHOICE, chooser.GetId());
    choose.SetEventObject(&chooser);
    choose.SetInt(item);
    chooser.GetEventHandler()->ProcessEvent(choose);
  }
  // A dialog photographed as it shows now, its grid painted afresh.
  static void Photograph(wxWindow& window, const std::string& name, CGridWindow* grid = nullptr) {
    if (grid) grid->Refresh();
    testsupport::PumpEvents(100);
    EXPECT_FALSE(testsupport::SaveScreenshot(window, name).empty()) << name;
  }
  // A saved pack as a tool nobody here wrote reads it.
  void ExpectPackParses(const std::string& file) {
    const auto lint = testsupport::RunCommand("xmllint --noout '" + folder + file + "' 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << file << ": " << lint.output;
  }
  static std::string Shown(const char* text) { return text ? text : "<null>"; }
  std::string folder;
};

class TranslationEditorWindow : public TranslationWindowBase {
 protected:
  void SetUp() override {
    TranslationWindowBase::SetUp();
    if (IsSkipped()) return;
    const std::string pack = kEditorFrenchPack;
    testsupport::WriteFile(folder + "FR.xml", pack);
    char hex[33];
    BytesToHex(hex, CMD5::Of(pack.data(), pack.size()).data(), 16);
    testsupport::WriteFile(folder + "ZarquelCache.xml",
                           "<?xml version='1.0' encoding='utf-8'?>\n<ZarquelCache Version='1.0'>\n<F MD5='" +
                               std::string(hex) + "' Version='4'>FR.xml</F>\n</ZarquelCache>");
    SetLanguageFolders("", folder);
    // The service is not asked for a newer pack in these tests: the user
    // said No to that earlier in the run.
    LanguagePackRun().askedDownload = true;
    SelectLanguage("FR", kSelectReload);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Translations tree.zql", 3, wxSize(1000, 700)));
  }

  std::string PackMd5() { return testsupport::RunCommand("md5sum '" + folder + "FR.xml'").output.substr(0, 32); }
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
    Photograph(dialog, "translate-menus", editor->GridWindow());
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
  ExpectPackParses("FR.xml");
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
      std::string name = std::string("translate-") + std::string(item).substr(10);
      name = name.substr(0, name.find('.'));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Photograph(dialog, name);
      auto* base = dynamic_cast<CTranslationDlgBase*>(&dialog);
      ASSERT_NE(base, nullptr);
      // Every column shows without scrolling sideways.
      base->GridWindow()->UpdateLayout();
      EXPECT_LE(base->GridWindow()->TotalWidth(), base->GridWindow()->DataWidth()) << item;
      // Translate Dialog shows the dialog last shown in this run (the
      // individual's first page before any).
      if (auto* dialogs = dynamic_cast<CTranslateDialogsDlg*>(base)) {
        EXPECT_NE(dialogs->ShownDialog(), nullptr);
        // A dialog without rows says how to list them; rows hide the hint.
        const char16_t* hint = base->GridModel()->GetEmptyText();
        EXPECT_EQ(base->GridModel()->GetRowCount() == 0, hint && *hint);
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
      if (c.edits >= 1) {
        EXPECT_EQ(MenuLabel(57600), wxString::FromUTF8("Cr\xC3\xA9" "er"));
      }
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
        Photograph(dialog, "translate-menus-two-edits");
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
      return RowWhere(grid, [&](uintptr_t data) { return std::string(messages[data].key) == key; });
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
      Photograph(message, "translate-message");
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
  ExpectPackParses("FR.xml");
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
    EXPECT_EQ(ShowTranslateMenus(view->GetFrame()), 0);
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
    const int32_t name =
        RowWhere(grid, [&](uintptr_t data) { return std::string(editor->Rows()[data].binding->key) == "txtProbeName"; });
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
    Photograph(dialog, "translate-dialog-on-probe", editor->GridWindow());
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
  Photograph(probe, "translate-probe-restored");
  probe.Destroy();
  testsupport::PumpEvents(50);
}

TEST_F(TranslationEditorWindow, ADialogTheTableListsNoControlsForShowsItsOwnTexts) {
  BareDialog& bare = *new BareDialog(view->GetFrame());
  ASSERT_TRUE(bare.CreateModeless());
  bare.Move(1200, 60);
  testsupport::PumpEvents(100);
  wxWindow* place = bare.FindWindow(200);
  ASSERT_NE(place, nullptr);
  ModalDialogs dialogs;
  bool ran = false;
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateDialogsDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->ShownDialog(), nullptr);
    EXPECT_EQ(editor->ShownDialog()->resourceId, kBareDialog);
    // Every control that shows a text of the program's, with that text as
    // English; the field the user types in and the control nothing can
    // find are not among them.
    std::map<std::string, std::string> rows;
    for (const CTranslateDialogsDlg::Row& row : editor->Rows()) rows[row.binding->key] = row.english;
    const std::map<std::string, std::string> expected = {{"grp203", "Where"},  {"txt200", "&Place:"},
                                                         {"chk201", "&Living"}, {"btnOK", "OK"},
                                                         {"btnCancel", "Cancel"}};
    EXPECT_EQ(rows, expected);
    CGrid& grid = *editor->GridModel();
    const int32_t placeRow =
        RowWhere(grid, [&](uintptr_t data) { return std::string(editor->Rows()[data].binding->key) == "txt200"; });
    ASSERT_GE(placeRow, 0);
    grid.SetCurrent(placeRow, CTranslateDialogsDlg::kColText);
    grid.SetCellText(placeRow, CTranslateDialogsDlg::kColText, u"&Lieu :");
    testsupport::PumpEvents(50);
    EXPECT_EQ(place->GetLabel().utf8_string(), "&Lieu :");
    Photograph(dialog, "translate-dialog-live-controls", editor->GridWindow());
    // One change: Cancel closes without a question and puts it back.
    MessageBoxRecorder boxes(IDYES);
    Press(dialog, wxID_CANCEL);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  }));
  EXPECT_TRUE(OpenTranslationEditor(bare));
  ASSERT_TRUE(ran);
  EXPECT_EQ(place->GetLabel().utf8_string(), "&Place:");
  EXPECT_EQ(bare.GetTitle().utf8_string(), "Bare");
  bare.Destroy();
  testsupport::PumpEvents(50);
}

TEST_F(TranslationEditorWindow, SuchADialogOpenWhileTheMenuEditorChoosesItIsListedAndItsTranslationShowsWhenMade) {
  // Translated in the pack before the window is made: it shows at once.
  BareDialog& made = *new BareDialog(view->GetFrame(), kBareMade);
  ASSERT_TRUE(made.CreateModeless());
  EXPECT_EQ(made.FindWindow(200)->GetLabel().utf8_string(), "&Lieu :");
  EXPECT_EQ(made.GetTitle().utf8_string(), "Nu");
  made.Destroy();
  BareDialog& open = *new BareDialog(view->GetFrame(), kBareFromMenu);
  ASSERT_TRUE(open.CreateModeless());
  open.Move(1200, 60);
  testsupport::PumpEvents(100);
  ModalDialogs dialogs;
  bool ran = false;
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    ran = true;
    auto* editor = dynamic_cast<CTranslateDialogsDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    // Chosen as a user chooses it in the list of dialogs.
    auto* chooser = dynamic_cast<wxChoice*>(dialog.FindWindow(kDialogChooserId));
    ASSERT_NE(chooser, nullptr);
    const int item = chooser->FindString("BareFromMenu");
    ASSERT_NE(item, wxNOT_FOUND);
    ChooseItem(*chooser, item);
    ASSERT_NE(editor->ShownDialog(), nullptr);
    EXPECT_EQ(editor->ShownDialog()->resourceId, kBareFromMenu);
    EXPECT_EQ(editor->Rows().size(), 5u);
    CGrid& grid = *editor->GridModel();
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(std::u16string(grid.GetEmptyText() ? grid.GetEmptyText() : u""), u"");
    const int32_t living =
        RowWhere(grid, [&](uintptr_t data) { return std::string(editor->Rows()[data].binding->key) == "chk201"; });
    ASSERT_GE(living, 0);
    grid.SetCurrent(living, CTranslateDialogsDlg::kColText);
    grid.SetCellText(living, CTranslateDialogsDlg::kColText, u"&Vivant");
    testsupport::PumpEvents(50);
    EXPECT_EQ(open.FindWindow(201)->GetLabel().utf8_string(), "&Vivant");
    Photograph(dialog, "translate-dialog-chosen-while-open", editor->GridWindow());
    MessageBoxRecorder boxes(IDNO);
    Press(dialog, wxID_OK);
  }));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Dialogs..."}));
  ASSERT_TRUE(ran);
  EXPECT_EQ(Shown(GetCurrentDictionary()->LookupDialogTextOne("BareFromMenu", "chk201")), "&Vivant");
  // Its own text: another dialog's control spelt "chk201" is another control.
  EXPECT_EQ(GetCurrentDictionary()->SharedControlText("chk201"), nullptr);
  ExpectPackParses("FR.xml");
  open.Destroy();
  testsupport::PumpEvents(50);
}

TEST_F(TranslationEditorWindow, TheChooserPagesShowTheChosenItemAndTheNextOpeningShowsItAgain) {
  struct Case {
    const char* item;
    int32_t chooser;
  };
  for (const Case& c : {Case{"Translate Enumerations...", kEnumerationChooserId}, Case{"Translate Tags...", kTagChooserId}}) {
    SCOPED_TRACE(c.item);
    std::string chosen;
    for (int opening = 0; opening < 2; ++opening) {
      ModalDialogs dialogs;
      bool ran = false;
      dialogs.Queue(Ending([&](wxDialog& dialog) {
        ran = true;
        auto* page = dynamic_cast<CTranslationChooserDlgBase*>(&dialog);
        ASSERT_NE(page, nullptr);
        auto* chooser = dynamic_cast<wxChoice*>(dialog.FindWindow(c.chooser));
        ASSERT_NE(chooser, nullptr);
        if (opening == 1) {
          EXPECT_EQ(page->ShownItem(), chosen);
          EXPECT_EQ(chooser->GetStringSelection().utf8_string(), chosen);
        } else {
          // The last of the list (the English pack may hold only one).
          const int last = static_cast<int>(chooser->GetCount()) - 1;
          ASSERT_GE(last, 0);
          ChooseItem(*chooser, last);
          chosen = chooser->GetString(static_cast<unsigned>(last)).utf8_string();
          EXPECT_EQ(page->ShownItem(), chosen);
          EXPECT_GT(page->GridModel()->GetRowCount(), 0);
          // A name the list lacks changes nothing.
          EXPECT_FALSE(page->ShowItem("NoSuchItem"));
          EXPECT_EQ(page->ShownItem(), chosen);
          EXPECT_EQ(chooser->GetSelection(), last);
        }
        Press(dialog, wxID_CANCEL);
      }));
      ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", c.item}));
      ASSERT_TRUE(ran);
    }
  }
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

// A fresh install: only the built-in English pack, no pack in the user's
// folder.
class NewTranslatorWindow : public TranslationWindowBase {
 protected:
  void SetUp() override {
    TranslationWindowBase::SetUp();
    if (IsSkipped()) return;
    SetLanguageFolders("", folder);
    SelectLanguage("EN", kSelectReload);
    ASSERT_NO_FATAL_FAILURE(OpenTree("Translations tree.zql", 3, wxSize(1000, 700)));
  }
};

TEST_F(NewTranslatorWindow, PickLanguageOffersEveryLanguageAndStartsAPackForOneWithoutAny) {
  ASSERT_EQ(FindLanguageEntry("EO"), nullptr);
  ModalDialogs dialogs;
  bool listed = false, edited = false;
  MessageBoxRecorder boxes(IDNO);
  dialogs.Queue(Ending([&](wxDialog& dialog) {
    auto* editor = dynamic_cast<CTranslateMenusDlg*>(&dialog);
    ASSERT_NE(editor, nullptr);
    // With English in force the language list opens by itself.
    dialogs.Queue(Ending([&](wxDialog& list) {
      auto* languages = dynamic_cast<CLanguageListDialog*>(&list);
      ASSERT_NE(languages, nullptr);
      CGrid& grid = languages->GridWindow()->Grid();
      EXPECT_EQ(grid.GetRowCount(), static_cast<int32_t>(LanguageTable().size()));
      // The languages with a pack here show it; the others are there too.
      TextBuffer scratch;
      auto localCell = [&](const char* code) {
        const int32_t row = GridFindRowByTextUtf8(grid, code, kLanguageColumnCode);
        if (row < 0) return std::string("<no row>");
        std::u16string text;
        AppendPackedToWide(text, grid.GetCellText(row, kLanguageColumnLocalVersion, scratch));
        return U16ToUtf8(text);
      };
      EXPECT_EQ(localCell("EN"), "0");
      EXPECT_EQ(localCell("EO"), "");
      EXPECT_GE(GridSelectRowByCellText(grid, u"EO", kLanguageColumnCode), 0);
      EXPECT_EQ(languages->SelectedCode(), "EO");
      Photograph(list, "translate-pick-language", languages->GridWindow());
      listed = true;
      Press(list, wxID_OK);
    }));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return listed && IsTranslationInForce(); }));
    testsupport::PumpEvents(100);
    // A new pack for Esperanto, offered for download first.
    ASSERT_NE(EditCurrentDictionary(), nullptr);
    EXPECT_STREQ(EditCurrentDictionary()->GetCode(), "EO");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("translate Zarquel in Esperanto"), std::string::npos) << boxes.LastText();
    CGrid& grid = *editor->GridModel();
    std::u16string header;
    AppendPackedToWide(header, GetPacked(grid.ColumnAt(CTranslateMenusDlg::kColText)->header));
    EXPECT_EQ(U16ToUtf8(header), "Menu Text (Esperanto)");
    EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    // Untranslated texts still show in English.
    EXPECT_EQ(MenuLabel(57600), "New");
    const int32_t fileNew = MenuRowOf(grid, "FileNew");
    ASSERT_GE(fileNew, 0);
    grid.SetCurrent(fileNew, CTranslateMenusDlg::kColText);
    grid.SetCellText(fileNew, CTranslateMenusDlg::kColText, u"&Nova");
    EXPECT_EQ(MenuLabel(57600), "Nova");
    Photograph(dialog, "translate-menus-new-language", editor->GridWindow());
    edited = true;
    Press(dialog, wxID_OK);
  }));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Translate Menus..."}));
  ASSERT_TRUE(edited);
  // Saved in the user's folder, listed as a pack here, and it loads again.
  ASSERT_TRUE(std::filesystem::exists(folder + "EO.xml"));
  ExpectPackParses("EO.xml");
  ASSERT_NE(FindLanguageEntry("EO"), nullptr);
  bool marked = false;
  for (const LanguageListRow& row : MakeLanguageListRows())
    if (row.code == "EO") marked = row.hasPack;
  EXPECT_TRUE(marked);
  SelectLanguage("EO", kSelectReload);
  ASSERT_NE(GetCurrentDictionary(), nullptr);
  EXPECT_EQ(Shown(GetCurrentDictionary()->SectionAttrOne("MenuItems", "FileNew", "T")), "&Nova");
  EXPECT_EQ(Shown(GetCurrentDictionary()->GetRoot()->GetAttribute("Name")), "Esperanto");
}

TEST_F(NewTranslatorWindow, ALanguageWithoutAPackChosenFromTheLanguageListIsOfferedForDownload) {
  ModalDialogs dialogs;
  MessageBoxRecorder boxes(IDNO);
  bool chosen = false;
  dialogs.Queue(Ending([&](wxDialog& list) {
    auto* languages = dynamic_cast<CLanguageListDialog*>(&list);
    ASSERT_NE(languages, nullptr);
    EXPECT_GE(GridSelectRowByCellText(languages->GridWindow()->Grid(), u"BR", kLanguageColumnCode), 0);
    chosen = true;
    Press(list, wxID_OK);
  }));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Language", "Language List..."}));
  ASSERT_TRUE(chosen);
  ASSERT_NE(GetCurrentDictionary(), nullptr);
  EXPECT_STREQ(GetCurrentDictionary()->GetCode(), "BR");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find("Breton"), std::string::npos) << boxes.LastText();
  // Declined: every text in English, and nothing written.
  EXPECT_EQ(MenuLabel(57600), "New");
  EXPECT_FALSE(std::filesystem::exists(folder + "BR.xml"));
}

}  // namespace
