// The Phrase Editor in the running program: opened from Tools > Phrase
// Editor, a template and test values typed in show their rows at once, a
// cell of the arguments grid edited writes the test values again, phrases
// are picked from a skin dictionary (by the dialog, and by Next and
// Previous), and files dropped on the window are read as dictionaries or
// refused with a message. The translation editor's way in (the dialog hook
// the start-up installs) writes the result into the pack. Screenshots of
// each state are saved.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/DialogHooks.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/LanguageDictionary.h"
#include "app/report/PhraseEditor.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"

namespace {

constexpr char kDictionary[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Dictionary>
  <ReportGenerator>
    <_NoName T="(name unknown)"/>
    <!-- Test={0}=Ann|Bob -->
    <Born T="{0} was born" Desc="{0}=Name"/>
    <Pages T="[{?0=1}One page][{!}{0} pages]" Test="{0}=1|2|10" Desc="{0}=Count"/>
    <Married T="{0} married {1}[ on {2}]" Test="{0}=Ann, {1}=Bob, {2}=1 May 1950|"/>
  </ReportGenerator>
</Dictionary>
)xml";

class PhraseEditorWindow : public apptest::EditorFixture {
 protected:
  void TearDown() override {
    if (wxDialog* dialog = FindPhraseEditor()) dialog->Destroy();
    testsupport::PumpEvents(50);
    EditorFixture::TearDown();
  }

  wxDialog* OpenFromMenu() {
    StartEditor({}, wxSize(1000, 700));
    ChooseMenuItem({"Tools", "Phrase Editor..."}, 300);
    wxDialog* dialog = FindPhraseEditor();
    if (dialog) {
      dialog->Raise();
      testsupport::PumpEvents(200);
    }
    return dialog;
  }

  template <class T>
  static T* Control(wxWindow& dialog, int id) {
    return dynamic_cast<T*>(dialog.FindWindow(id));
  }

  // What the results grid shows in a column, row by row.
  static std::vector<std::string> Column(wxWindow& dialog, int gridId, int column) {
    std::vector<std::string> out;
    auto* grid = Control<CGridWindow>(dialog, gridId);
    if (!grid) return out;
    TextBuffer scratch;
    for (int32_t row = 0; row < GridGetRowCount(grid->Grid()); ++row) {
      std::u16string text;
      AppendPackedToWide(text, GridGetCellText(grid->Grid(), row, column, scratch));
      out.push_back(U16ToUtf8(text));
    }
    return out;
  }

  // Replaces an edit's text by typing, as a user does.
  static void TypeInto(wxTextCtrl& edit, const std::string& text) {
    edit.SetFocus();
    edit.SelectAll();
    testsupport::PumpEvents(50);
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    sim.Text(text.c_str());
    testsupport::PumpEvents(200);
  }

  static void Click(wxWindow& button) {
    wxUIActionSimulator sim;
    sim.MouseMove(button.GetScreenRect().GetPosition() + wxPoint(button.GetSize().x / 2, button.GetSize().y / 2));
    testsupport::PumpEvents(50);
    sim.MouseClick();
    testsupport::PumpEvents(300);
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string file = dir.path() + "/" + name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  static void Drop(wxDialog& dialog, const std::string& path) {
    auto* target = dynamic_cast<wxFileDropTarget*>(dialog.GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString files;
    files.Add(wxString::FromUTF8(path));
    EXPECT_TRUE(target->OnDropFiles(20, 20, files));
    testsupport::PumpEvents(300);
  }

  static std::string Status(wxWindow& dialog) {
    auto* status = Control<wxStaticText>(dialog, kPhraseStatusText);
    return status ? status->GetLabel().utf8_string() : "";
  }
};

TEST_F(PhraseEditorWindow, ToolsMenuOpensItAndTypedTestValuesGiveTheirRows) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr) << "Tools > Phrase Editor... opened nothing";
  ASSERT_TRUE(dialog->IsShown());
  EXPECT_FALSE(dialog->IsModal());
  // The default content: three files, four codes with their texts.
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0).size(), 12u);
  EXPECT_EQ(Control<wxButton>(*dialog, wxID_OK)->GetLabel(), "Close");
  testsupport::SaveScreenshot(*dialog, "phrase-editor-default");

  auto* templ = Control<wxTextCtrl>(*dialog, kPhraseTemplateEdit);
  auto* tests = Control<wxTextCtrl>(*dialog, kPhraseTestValuesEdit);
  ASSERT_TRUE(templ && tests);
  TypeInto(*templ, "{0} and {1}");
  ASSERT_EQ(templ->GetValue().utf8_string(), "{0} and {1}");
  TypeInto(*tests, "{0}=a|b|c, {1:0}=x|y|z");
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0), (std::vector<std::string>{"a and x", "b and y", "c and z"}));
  testsupport::SaveScreenshot(*dialog, "phrase-editor-tied");

  TypeInto(*tests, "{0}=a|b|c, {1}=x|y|z");
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0),
            (std::vector<std::string>{"a and x", "a and y", "a and z", "b and x", "b and y", "b and z", "c and x",
                                      "c and y", "c and z"}));
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 3), (std::vector<std::string>{"x", "y", "z", "x", "y", "z", "x",
                                                                              "y", "z"}));
  // The arguments grid: a row per argument, its alternatives beside it.
  EXPECT_EQ(Column(*dialog, kPhraseArgumentsGrid, 2), (std::vector<std::string>{"b", "y"}));
  testsupport::SaveScreenshot(*dialog, "phrase-editor-untied");

  // A template that does not parse: its error is the only row and the
  // status says it.
  TypeInto(*templ, "[{0} and {1}");
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0),
            (std::vector<std::string>{"Missing 1 closing ] in template '' ''"}));
  EXPECT_EQ(Status(*dialog), "Missing 1 closing ] in template ''");
  testsupport::SaveScreenshot(*dialog, "phrase-editor-parse-error");

  // Close hides it; the menu brings the same editor back.
  Click(*Control<wxButton>(*dialog, wxID_OK));
  EXPECT_FALSE(dialog->IsShown());
  ChooseMenuItem({"Tools", "Phrase Editor..."}, 200);
  EXPECT_EQ(FindPhraseEditor(), dialog);
  EXPECT_TRUE(dialog->IsShown());
}

// The caret's place counts UTF-16 units, as the parser's error positions
// do; with the box checked, a line break typed into the template becomes
// "{\n}".
TEST_F(PhraseEditorWindow, CaretPlaceAndConvertedLineBreaks) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr);
  auto* templ = Control<wxTextCtrl>(*dialog, kPhraseTemplateEdit);
  auto* position = Control<wxStaticText>(*dialog, kPhrasePositionText);
  ASSERT_TRUE(templ && position);
  templ->SetValue(wxString::FromUTF8("\xF0\x9F\x98\x80{0}"));  // a face outside the BMP, then {0}
  templ->SetFocus();
  testsupport::PumpEvents(50);
  wxUIActionSimulator sim;
  sim.Char(WXK_END);
  testsupport::PumpEvents(150);
  EXPECT_EQ(position->GetLabel(), "Pos 6");

  auto* convert = Control<wxCheckBox>(*dialog, kPhraseConvertCheck);
  ASSERT_NE(convert, nullptr);
  Click(*convert);
  ASSERT_TRUE(convert->IsChecked());
  TypeInto(*templ, "[{0}");
  templ->SetInsertionPointEnd();
  sim.Char(WXK_RETURN);
  sim.Text("and]");
  testsupport::PumpEvents(200);
  EXPECT_EQ(templ->GetValue().utf8_string(), "[{0}{\\n}and]");
  TypeInto(*Control<wxTextCtrl>(*dialog, kPhraseTestValuesEdit), "{0}=x");
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0), (std::vector<std::string>{"x\nand"}));
}

TEST_F(PhraseEditorWindow, EditedCellWritesTheTestValuesAgain) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr);
  auto* tests = Control<wxTextCtrl>(*dialog, kPhraseTestValuesEdit);
  TypeInto(*Control<wxTextCtrl>(*dialog, kPhraseTemplateEdit), "{0}-{1}");
  TypeInto(*tests, "{0}=a|b, {1:0}=x|y");
  auto* grid = Control<CGridWindow>(*dialog, kPhraseArgumentsGrid);
  ASSERT_NE(grid, nullptr);
  // Value 3 of argument 0, a column past its last alternative.
  grid->SetCurCell(0, 3, 0);
  for (char16_t c : std::u16string(u"new")) grid->OnCharacter(c, false, false);
  testsupport::PumpEvents(50);
  ASSERT_TRUE(grid->Grid().IsEditing());
  grid->OnEditorKey(WXK_RETURN, false);
  testsupport::PumpEvents(200);
  EXPECT_EQ(tests->GetValue().utf8_string(), "{0}=a|b|new, {1:0}=x|y");
  EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0), (std::vector<std::string>{"a-x", "b-y", "new-"}));
  testsupport::SaveScreenshot(*dialog, "phrase-editor-cell-edited");
}

TEST_F(PhraseEditorWindow, PicksPhrasesFromADroppedDictionaryAndRefusesOtherFiles) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr);
  auto* templ = Control<wxTextCtrl>(*dialog, kPhraseTemplateEdit);
  const std::string before = templ->GetValue().utf8_string();

  // Files that are no dictionary are refused with a message; nothing changes.
  const std::string picture = WriteFile("photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  const std::string pack = WriteFile("FR.xml", "<ZarquelLanguagePack><Messages/></ZarquelLanguagePack>");
  for (const std::string& file : {picture, pack}) {
    MessageBoxRecorder boxes(IDOK);
    ASSERT_NO_FATAL_FAILURE(Drop(*dialog, file));
    ASSERT_EQ(boxes.boxes().size(), 1u) << file;
    EXPECT_NE(boxes.boxes()[0].text.find(u"is not a valid dictionary for the report generator"), std::u16string::npos);
    EXPECT_NE(boxes.boxes()[0].text.find(Utf8ToU16(file)), std::u16string::npos);
    EXPECT_EQ(templ->GetValue().utf8_string(), before);
  }

  // A dictionary: the Pick Phrase dialog lists its phrases; the second is
  // chosen with the mouse.
  const std::string dictionary = WriteFile("Dictionary.xml", kDictionary);
  {
    std::vector<std::string> listed;
    testsupport::ModalDialogs dialogs;
    dialogs.Queue([&](wxDialog& pick) {
      testsupport::PumpEvents(200);
      listed = Column(pick, kPhrasePickGrid, 2);
      testsupport::SaveScreenshot(pick, "phrase-pick");
      auto* grid = Control<CGridWindow>(pick, kPhrasePickGrid);
      ASSERT_NE(grid, nullptr);
      GridSetCurRow(grid->Grid(), 1);
      Click(*Control<wxButton>(pick, wxID_OK));
      if (pick.IsModal()) pick.EndModal(wxID_CANCEL);
    });
    ASSERT_NO_FATAL_FAILURE(Drop(*dialog, dictionary));
    EXPECT_EQ(listed, (std::vector<std::string>{"{0} was born", "[{?0=1}One page][{!}{0} pages]",
                                                "{0} married {1}[ on {2}]"}));
    EXPECT_EQ(templ->GetValue().utf8_string(), "[{?0=1}One page][{!}{0} pages]");
    EXPECT_EQ(Control<wxTextCtrl>(*dialog, kPhraseTestValuesEdit)->GetValue().utf8_string(), "{0}=1|2|10");
    EXPECT_EQ(Status(*dialog), "Pages at line 7 in file " + dictionary);
    EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0), (std::vector<std::string>{"One page", "2 pages", "10 pages"}));
    testsupport::SaveScreenshot(*dialog, "phrase-editor-picked");

    // Next and Previous move by one without a dialog.
    Click(*Control<wxButton>(*dialog, kPhrasePickNextButton));
    EXPECT_EQ(templ->GetValue().utf8_string(), "{0} married {1}[ on {2}]");
    EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0),
              (std::vector<std::string>{"Ann married Bob on 1 May 1950", "Ann married Bob"}));
    Click(*Control<wxButton>(*dialog, kPhrasePickNextButton));
    EXPECT_EQ(templ->GetValue().utf8_string(), "{0} married {1}[ on {2}]") << "the last entry stays";
    Click(*Control<wxButton>(*dialog, kPhrasePickPreviousButton));
    Click(*Control<wxButton>(*dialog, kPhrasePickPreviousButton));
    EXPECT_EQ(templ->GetValue().utf8_string(), "{0} was born");
    // The test values came from the comment before the entry.
    EXPECT_EQ(Column(*dialog, kPhraseResultsGrid, 0), (std::vector<std::string>{"Ann was born", "Bob was born"}));
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
  }

  // The dictionary is gone: the user is told and asked for another one;
  // cancelling that leaves the editor as it was.
  std::filesystem::remove(dictionary);
  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs chooser;  // the file dialog, cancelled
  Click(*Control<wxButton>(*dialog, kPhrasePickNextButton));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text.rfind(u"Unable to open dictionary file '" + Utf8ToU16(dictionary) + u"': ", 0), 0u);
  EXPECT_NE(boxes.boxes()[0].text.find(u"Please select another filename, or drag a file into this dialog."),
            std::u16string::npos);
  EXPECT_EQ(templ->GetValue().utf8_string(), "{0} was born");
}

TEST_F(PhraseEditorWindow, PickWithoutADictionarySaysHowToGetOne) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr);
  MessageBoxRecorder boxes(IDOK);
  Click(*Control<wxButton>(*dialog, kPhrasePickButton));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find(u"custom report skin cannot be found"), std::u16string::npos);
}

TEST_F(PhraseEditorWindow, TooManyCombinationsAreCappedAndTheUserIsTold) {
  wxDialog* dialog = OpenFromMenu();
  ASSERT_NE(dialog, nullptr);
  std::string many;
  for (int i = 0; i < 400; ++i) many += (i ? "|" : "") + std::to_string(i);
  TypeInto(*Control<wxTextCtrl>(*dialog, kPhraseTemplateEdit), "{0}.{1}");
  // Pasted rather than typed: 3,000 characters.
  Control<wxTextCtrl>(*dialog, kPhraseTestValuesEdit)->SetValue("{0}=" + many + ", {1}=" + many);
  testsupport::PumpEvents(200);
  const std::vector<std::string> rows = Column(*dialog, kPhraseResultsGrid, 0);
  ASSERT_EQ(rows.size(), 99999u);
  EXPECT_EQ(rows.back(), "249.398");  // row 99998 = 249 * 400 + 398
  EXPECT_EQ(Status(*dialog),
            "Only the first 99999 of 160000 combinations are shown: give fewer test values to see them all.");
  testsupport::SaveScreenshot(*dialog, "phrase-editor-capped");
}

// The translation editor reaches the editor through the dialog hook that
// the start-up installs; OK writes the typed template into the pack.
TEST_F(PhraseEditorWindow, TranslationEditorHookWritesTheMessageBack) {
  StartEditor({}, wxSize(1000, 700));
  const DialogHooks& hooks = GetDialogHooks();
  ASSERT_EQ(hooks.editPhraseMessage, &EditPhraseMessage) << "the start-up installs the Phrase Editor";
  CLanguageDictionary english, pack;
  ErrorInfo errors;
  const std::string englishText =
      R"(<ZarquelLanguagePack><Messages><M ID="msgPictures" T="[{?0=1}One picture][{!}{0} pictures] removed" )"
      R"(Test="{0}=1|5" Desc="{0}=Count"/><M ID="msgLines" T="First line&#10;second line"/></Messages>)"
      R"(</ZarquelLanguagePack>)";
  const std::string packText = R"(<ZarquelLanguagePack Language="FR"><Messages/></ZarquelLanguagePack>)";
  ASSERT_TRUE(english.Load(englishText.data(), englishText.size(), errors));
  ASSERT_TRUE(pack.Load(packText.data(), packText.size(), errors));
  XmlNode& messages = *pack.EditSection("Messages");
  const XmlNode* englishMessages = english.GetRoot()->FindChild("Messages");

  std::vector<std::string> comparison;
  testsupport::ModalDialogs dialogs;
  dialogs.Queue([&](wxDialog& shown) {
    testsupport::PumpEvents(200);
    EXPECT_NE(shown.GetTitle().Find("msgPictures"), wxNOT_FOUND);
    TypeInto(*Control<wxTextCtrl>(shown, kPhraseTemplateEdit), "[{?0=1}Une image][{!}{0} images] en moins");
    comparison = Column(shown, kPhraseResultsGrid, 1);
    testsupport::SaveScreenshot(shown, "phrase-editor-translating");
    Click(*Control<wxButton>(shown, wxID_OK));
    if (shown.IsModal()) shown.EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(hooks.editPhraseMessage(editor->Frame(), "msgPictures", pack, messages, englishMessages, nullptr));
  EXPECT_EQ(comparison, (std::vector<std::string>{"One picture removed", "5 pictures removed"}));
  EXPECT_STREQ(pack.GetMessage("msgPictures"), "[{?0=1}Une image][{!}{0} images] en moins");
  EXPECT_TRUE(pack.IsEdited());

  // Several English lines without braces go to the plain editor given.
  static std::string seen;
  auto plain = [](std::u16string& text, const char* englishLines, wxWindow*) {
    seen = englishLines;
    text = u"Première ligne\nseconde ligne";
    return true;
  };
  EXPECT_TRUE(hooks.editPhraseMessage(editor->Frame(), "msgLines", pack, messages, englishMessages, plain));
  EXPECT_EQ(seen, "First line\nsecond line");
  EXPECT_STREQ(pack.GetMessage("msgLines"), "Première ligne\nseconde ligne");
  EXPECT_EQ(dialogs.Dialogs().size(), 1u);
}

}  // namespace
