// The registry's dispatch in the running editor: a language chosen in the
// Options dialog gives every open menu bar, and the toolbars' tips, its
// texts at once (and English back), and the frames route a command by its
// row: its undo step, its refusal on a protected document, its enabling.

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/choice.h>
#include <wx/menu.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/CommandRegistry.h"
#include "app/MainFrame.h"
#include "app/OptionsDialog.h"
#include "app/PageTabs.h"
#include "controls/Menus.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "localisation/LanguagePacks.h"
#include "online/LanguagePackExchange.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

class CommandRegistryWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Registry.zql", 12, wxSize(1100, 760)));
  }
  void TearDown() override {
    CloseEditor();
    // English again for the tests that follow.
    SelectLanguage("EN", kSelectAtStartUp);
    ResetLanguageList();
    LanguagePackRun() = {};
    EditorFixture::TearDown();
  }

  // The label of an item of the shown menu bar, found by its id.
  wxString LabelOf(int id) {
    wxMenuBar* bar = ShownMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(id) : nullptr;
    return item ? item->GetItemLabel().BeforeFirst('\t') : wxString("(missing)");
  }
  wxString ToolTipOf(int id) {
    for (int index = 0; index < kBarCount; ++index)
      if (wxAuiToolBar* bar = editor->Frame()->GetBar(static_cast<ToolbarIndex>(index)))
        if (wxAuiToolBarItem* tool = bar->FindTool(id)) return tool->GetShortHelp();
    return "(missing)";
  }

  // Chooses a language in the Options dialog opened from the Tools menu,
  // by the name the dialog lists; a screenshot of the dialog as chosen.
  void ChooseLanguage(const std::vector<wxString>& optionsPath, const wxString& name, const std::string& shot) {
    testsupport::ModalDialogs dialogs;
    bool found = false;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* languages = dynamic_cast<wxChoice*>(dialog.FindWindow(kOptionsLanguageId));
      ASSERT_NE(languages, nullptr);
      const int at = languages->FindString(name);
      found = at != wxNOT_FOUND;
      if (found) {
        languages->SetSelection(at);
        wxCommandEvent chosen(wxEVT_CHOICE, kOptionsLanguageId);
        chosen.SetInt(at);
        languages->GetEventHandler()->ProcessEvent(chosen);
      }
      testsupport::PumpEvents(100);
      testsupport::SaveScreenshot(dialog, shot);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(dialog.FindWindow(wxID_OK));
      dialog.GetEventHandler()->ProcessEvent(ok);
    });
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(optionsPath, 300));
    ASSERT_EQ(dialogs.Dialogs().size(), 1u) << "the Options dialog did not open";
    EXPECT_TRUE(found) << name.utf8_string() << " is not offered";
  }
};

TEST_F(CommandRegistryWindow, ALanguageChosenInOptionsTranslatesTheMenusAtOnceAndEnglishComesBack) {
  // A pack of the user's folder: some menu texts, a title, a tool's tip.
  const std::string folder = dir.path() + "/lang/";
  fs::create_directories(folder);
  SetLanguageFolders("", folder);
  testsupport::WriteFile(folder + "FR.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"FR\">\n"
                         "<MenuItems>\n"
                         "<Item ID=\"File\" T=\"&amp;Fichier\"/>\n"
                         "<Item ID=\"Edit\" T=\"&amp;Édition\"/>\n"
                         "<Item ID=\"Tools\" T=\"&amp;Outils\"/>\n"
                         "<Item ID=\"Cut\" T=\"Co&amp;uper\" A=\"Ctrl+X\"/>\n"
                         "<Item ID=\"Options\" T=\"&amp;Préférences...\"/>\n"
                         "<Item ID=\"ZoomIn\" T=\"Zoom a&amp;vant\"/>\n"
                         "<Item ID=\"FileNew\" T=\"&amp;Nouveau\" A=\"Ctrl+N\"/>\n"
                         "<Item ID=\"SizeEnlarge\" T=\"A&amp;grandir\"/>\n"
                         "</MenuItems>\n</ZarquelLanguagePack>\n");
  ResetLanguageList();
  // The questions about the web service's packs were answered earlier in
  // this run: choosing the language asks nothing more.
  LanguagePackRun().askedDownload = LanguagePackRun().askedUpload = true;
  const int cut = MenuItemId(57635), copy = MenuItemId(57634);
  ASSERT_EQ(LabelOf(cut), "Cu&t");
  ASSERT_EQ(ShownMenuBar()->GetMenuLabel(0), "&File");

  ASSERT_NO_FATAL_FAILURE(ChooseLanguage({"Tools", "Options..."}, "French", "app-options-language-french"));
  wxMenuBar* bar = ShownMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuLabel(0), "&Fichier");
  EXPECT_EQ(bar->GetMenuLabel(1), wxString::FromUTF8("&Édition"));
  EXPECT_EQ(LabelOf(cut), "Co&uper");
  EXPECT_EQ(LabelOf(kCmdZoomIn), "Zoom a&vant");
  EXPECT_EQ(LabelOf(kCmdPreferences), wxString::FromUTF8("&Préférences..."));
  // The accelerator stays on the item: the pack's, else the program's.
  EXPECT_EQ(bar->FindItem(cut)->GetItemLabel().AfterFirst('\t'), "Ctrl+X");
  EXPECT_EQ(bar->FindItem(kCmdZoomIn)->GetItemLabel().AfterFirst('\t'), "Ctrl++");
  // What the pack lacks stays English; the toolbars' tips follow.
  EXPECT_EQ(LabelOf(copy), "&Copy");
  EXPECT_EQ(ToolTipOf(kCmdFileNew), "Nouveau");
  // The main window's own menu bar (shown with no document) too.
  EXPECT_EQ(editor->Frame()->GetMenuBar()->GetMenuLabel(0), "&Fichier");
  EXPECT_EQ(editor->Frame()->GetMenuBar()->FindItem(kCmdPreferences)->GetItemLabel().BeforeFirst('\t'),
            wxString::FromUTF8("&Préférences..."));
  testsupport::SaveScreenshot(*editor->Frame(), "app-menus-french");

  // A new window of the document is built in the language in force.
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Window", "New Window"}, 300));
  EXPECT_EQ(ShownMenuBar()->GetMenuLabel(0), "&Fichier");
  EXPECT_EQ(LabelOf(cut), "Co&uper");

  // Automatic gives English back everywhere, the menus' own texts too.
  ASSERT_NO_FATAL_FAILURE(ChooseLanguage({"Outils", wxString::FromUTF8("Préférences...")}, "Automatic",
                                         "app-options-language-automatic"));
  EXPECT_EQ(ShownMenuBar()->GetMenuLabel(0), "&File");
  EXPECT_EQ(LabelOf(cut), "Cu&t");
  EXPECT_EQ(LabelOf(kCmdPreferences), "&Options...");
  EXPECT_EQ(ToolTipOf(kCmdFileNew), "New");
}

TEST_F(CommandRegistryWindow, APageTabsPrintingSwitchIsOneStepAndRefusedOnAProtectedDocument) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  UndoHistory& history = view->GetUndoHistory();
  const int32_t steps = history.GetStepCount();
  const uint32_t before = page->GetFlags() & (CZarqMap::kFlagLandscape | CZarqMap::kFlagSinglePage);
  for (const int id : {kCmdPageLandscape, kCmdPagePrintSingle}) {
    const uint32_t flag = id == kCmdPageLandscape ? CZarqMap::kFlagLandscape : CZarqMap::kFlagSinglePage;
    const bool was = (page->GetFlags() & flag) != 0;
    Menu(id);
    EXPECT_NE((page->GetFlags() & flag) != 0, was) << id;
    CommandTarget target{dynamic_cast<wxFrame*>(view->GetFrame()), view, doc};
    EXPECT_EQ(QueryRegisteredCommand(target, id).checked, !was) << id;
  }
  EXPECT_EQ(history.GetStepCount(), steps + 2) << "one undo step each";
  ChooseMenuItem({"Edit", "Undo"});
  ChooseMenuItem({"Edit", "Undo"});
  EXPECT_EQ(page->GetFlags() & (CZarqMap::kFlagLandscape | CZarqMap::kFlagSinglePage), before);

  // Protected: refused with the program's message, nothing changed, no step.
  ChooseMenuItem({"Edit", "Read-Only Protect"});
  ASSERT_TRUE(view->IsReadOnly());
  const int32_t protectedSteps = history.GetStepCount();
  {
    MessageBoxRecorder boxes(IDOK);
    Menu(kCmdPageLandscape);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("protected"), std::string::npos) << boxes.LastText();
  }
  EXPECT_EQ(page->GetFlags() & (CZarqMap::kFlagLandscape | CZarqMap::kFlagSinglePage), before);
  EXPECT_EQ(history.GetStepCount(), protectedSteps);
}

// A disabled command does nothing, whatever sends it: Delete ZarqMap with
// one page left, and a tool's command with nothing selected.
TEST_F(CommandRegistryWindow, ADisabledCommandSentAnywayDoesNothing) {
  ASSERT_EQ(view->GetData().Pages().GetCount(), 1);
  CommandTarget target{dynamic_cast<wxFrame*>(view->GetFrame()), view, doc};
  EXPECT_FALSE(QueryRegisteredCommand(target, kCmdPageDelete).enabled);
  MessageBoxRecorder boxes(IDYES);
  Menu(kCmdPageDelete);
  EXPECT_EQ(view->GetData().Pages().GetCount(), 1);
  view->ClearSelection();
  const auto objects = view->GetData().DrawnObjects().GetCount();
  EXPECT_FALSE(QueryRegisteredCommand(target, MenuItemId(57632)).enabled);
  Menu(MenuItemId(57632));
  EXPECT_EQ(view->GetData().DrawnObjects().GetCount(), objects);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace

namespace {

// The Display Format item of property 7 has the id the toolkit gives its
// own Undo (5007): chosen, it shows the property and undoes nothing.
TEST_F(CommandRegistryWindow, TheDisplayFormatOfPropertySevenIsNoUndo) {
  CZarqMap* page = view->GetCurrentZarqMap();
  ASSERT_NE(page, nullptr);
  const uint32_t landscape = page->GetFlags() & CZarqMap::kFlagLandscape;
  Menu(kCmdPageLandscape);
  ASSERT_NE(page->GetFlags() & CZarqMap::kFlagLandscape, landscape);
  const int32_t steps = view->GetUndoHistory().GetStepCount();
  wxMenu* menu = nullptr;
  wxMenuItem* item = ShownMenuBar()->FindItem(kCmdDisplayFormatFirst + 7, &menu);
  ASSERT_NE(item, nullptr) << "property 7 is offered by the Display Format menu";
  ASSERT_NE(menu, nullptr);
  menu->UpdateUI();
  ASSERT_TRUE(item->IsEnabled());
  item->Check(true);
  menu->SendEvent(item->GetId(), 1);
  testsupport::PumpEvents(100);
  EXPECT_EQ(view->GetDisplayFormat(), 7u);
  EXPECT_NE(page->GetFlags() & CZarqMap::kFlagLandscape, landscape) << "the change before was undone";
  EXPECT_EQ(view->GetUndoHistory().GetStepCount(), steps);
  // The Edit menu's Undo still undoes.
  ChooseMenuItem({"Edit", "Undo"});
  EXPECT_EQ(page->GetFlags() & CZarqMap::kFlagLandscape, landscape);
}

}  // namespace
