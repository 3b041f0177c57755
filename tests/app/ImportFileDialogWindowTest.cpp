// File > Import in the running editor, as a user gives it: the file name
// typed into the dialog, the Import button pressed, the log read, Close
// pressed. A GEDCOM file and a document package are each merged as one undo
// step that undo takes back to the saved text; a damaged file is refused
// with a message that names it and the document stays as it was. The
// dialog reads right to left in Hebrew.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ZarqView.h"
#include "controls/DialogBase.h"
#include "controls/ImportFileDialog.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "foundation/services/Messages.h"
#include "support/FakeLanguagePack.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/support/LogTexts.h"

namespace {

class ImportFileDialogWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Open tree.zql", 8, wxSize(1100, 760)));
    gedcom = dir.path() + "/family.ged";
    std::filesystem::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
    package = WriteTreeDocument("Other tree.zql", 6);
  }

  std::string Saved() {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(view->GetData(), out, kWriteNoHeader), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  int32_t Individuals() {
    int32_t n = 0;
    for (void* item : view->GetData().DrawnObjects())
      n += static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual;
    return n;
  }

  // The undo steps done (a step may hold several actions of one group).
  int32_t StepsDone() {
    UndoHistory& history = view->GetUndoHistory();
    int32_t steps = 0;
    for (int32_t i = 0; i < history.GetPosition(); ++i)
      if (i == 0 || history.GetAction(i)->GetGroup() != history.GetAction(i - 1)->GetGroup()) ++steps;
    return steps;
  }
  // A press of the button as its click sends it (the pointer's place on a
  // mirrored dialog is the toolkit's business).
  static void Press(wxButton& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(150);
  }
  // The pointer on the middle of a control, and a click.
  static void Click(wxWindow& control) {
    wxUIActionSimulator sim;
    sim.MouseMove(control.GetScreenRect().GetPosition() + control.GetSize() / 2);
    testsupport::PumpEvents(40);
    sim.MouseClick();
    testsupport::PumpEvents(150);
  }
  // The file name typed into the dialog's file box.
  static void TypeFile(CImportFileDialog& dialog, const std::string& file) {
    dialog.Raise();
    wxComboBox* box = dialog.FileBox();
    box->SetFocus();
    box->SelectAll();
    testsupport::PumpEvents(80);
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    sim.Text(file.c_str());
    testsupport::PumpEvents(150);
    EXPECT_EQ(box->GetValue().utf8_string(), file);
  }
  // One import through the dialog: the file typed, Skip AutoArrange as
  // asked, Import pressed and, when it finished, a screenshot of the
  // dialog and its log before Close.
  void ImportThroughDialog(const std::string& file, bool skipArrange, const std::string& screenshot,
                           bool expectFinished = true) {
    testsupport::ModalDialogs modal;
    modal.Queue([&](wxDialog& shown) {
      auto* dialog = dynamic_cast<CImportFileDialog*>(&shown);
      ASSERT_NE(dialog, nullptr);
      testsupport::PumpEvents(150);
      TypeFile(*dialog, file);
      auto* skip = dynamic_cast<wxCheckBox*>(dialog->OptionsPage()->FindWindow(kImportSkipArrangeId));
      ASSERT_NE(skip, nullptr);
      if (skip->GetValue() != skipArrange) {
        dialog->Pages()->SetSelection(1);
        testsupport::PumpEvents(100);
        Click(*skip);
        EXPECT_EQ(skip->GetValue(), skipArrange);
        dialog->Pages()->SetSelection(0);
        testsupport::PumpEvents(100);
      }
      Click(*dialog->ImportButton());
      testsupport::PumpEvents(300);
      lastLog = testsupport::LogText(dialog->Log());
      EXPECT_EQ(dialog->IsFinished(), expectFinished) << lastLog;
      if (!screenshot.empty()) {
        EXPECT_FALSE(testsupport::SaveScreenshot(*dialog, screenshot).empty());
      }
      if (dialog->IsFinished()) {
        EXPECT_EQ(dialog->ImportButton()->GetLabel(), "Close");
        Click(*dialog->ImportButton());
      } else {
        dialog->EndModal(wxID_CANCEL);
      }
      testsupport::PumpEvents(100);
      EXPECT_FALSE(dialog->IsModal());
    });
    Menu(971);
    testsupport::PumpEvents(200);
    EXPECT_EQ(modal.Dialogs().size(), 1u);
  }

  // The GEDCOM file with two records of kinds the tree makes no objects of.
  std::string WithRecords() {
    const std::string path = dir.path() + "/with record.ged";
    std::ifstream in(gedcom, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.find("0 TRLR");
    EXPECT_NE(end, std::string::npos);
    text.insert(end, "0 @N9@ NOTE Nobody names this note\r\n0 @R1@ _PLACE_DEFN Hilo\r\n");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Exported() {
    TextBuffer out;
    EXPECT_EQ(WriteGedcom(view->GetData(), out, 65001), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }

  std::string gedcom;
  std::string package;
  std::string lastLog;
};

TEST_F(ImportFileDialogWindow, AGedcomFileAndADocumentEachMergeAsOneUndoStep) {
  struct Case {
    std::string file;
    bool skip;
    int32_t added;
    const char* shot;
  };
  // A record of a kind the tree makes no objects of, which the import keeps
  // in the new document's own values: the merge leaves it behind, says so,
  // and leaves no trace of it after an undo.
  const std::string withRecord = WithRecords();
  for (const Case& c : {Case{withRecord, true, 4, "app-import-dialog-records-kept"},
                        Case{gedcom, false, 4, "app-import-dialog-gedcom"}, Case{package, true, 6, ""}}) {
    SCOPED_TRACE(c.file);
    const std::string before = Saved();
    const int32_t individuals = Individuals();
    const int32_t steps = StepsDone();
    ASSERT_NO_FATAL_FAILURE(ImportThroughDialog(c.file, c.skip, c.shot));
    EXPECT_EQ(Individuals(), individuals + c.added) << lastLog;
    EXPECT_EQ(StepsDone(), steps + 1) << "one undo step";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(lastLog.find("Generating layout") != std::string::npos, !c.skip) << lastLog;
    EXPECT_NE(lastLog.find("Click on the \"Close\" button to continue."), std::string::npos) << lastLog;
    // The records join the document's, and the log says so; nothing is
    // said to be left behind.
    EXPECT_EQ(lastLog.find("2 records of kinds the tree has no objects of (NOTE, _PLACE_DEFN) are kept with the "
                           "document") != std::string::npos,
              c.file == withRecord)
        << lastLog;
    EXPECT_EQ(lastLog.find("not imported"), std::string::npos) << lastLog;
    if (c.file == withRecord) {
      const std::string text = Exported();
      EXPECT_NE(text.find("\r\n0 @N9@ NOTE Nobody names this note\r\n"), std::string::npos) << text;
      EXPECT_NE(text.find("\r\n0 @R1@ _PLACE_DEFN Hilo\r\n"), std::string::npos) << text;
    }
    Menu(kCmdEditUndo);
    EXPECT_EQ(StepsDone(), steps);
    EXPECT_EQ(Saved(), before) << "undo gives the document back";
    EXPECT_EQ(Individuals(), individuals);
    Menu(kCmdEditRedo);
    EXPECT_EQ(Individuals(), individuals + c.added);
    Menu(kCmdEditUndo);
  }
  // The file history remembers both, newest first.
  ImportSettings settings;
  settings.Load();
  ASSERT_GE(settings.files.size(), 2u);
  EXPECT_EQ(settings.files[0], package);
  EXPECT_EQ(settings.files[1], gedcom);
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-import-after-undo").empty());
}

// The same file imported twice: the second time its records find their
// names taken, take new ones, and the log names each change.
TEST_F(ImportFileDialogWindow, RecordsWhoseNamesTheDocumentHasTakeNewOnesAndTheLogSaysWhich) {
  const std::string withRecord = WithRecords();
  ASSERT_NO_FATAL_FAILURE(ImportThroughDialog(withRecord, true, ""));
  EXPECT_EQ(lastLog.find("took new names"), std::string::npos) << lastLog;
  ASSERT_NO_FATAL_FAILURE(ImportThroughDialog(withRecord, true, "app-import-dialog-records-renamed"));
  EXPECT_NE(lastLog.find("2 of them took new names, as the document already has records of theirs:\n\t"
                         "@N9@ -> @N10@, @R1@ -> @R2@"),
            std::string::npos)
      << lastLog;
  const std::string text = Exported();
  for (const char* record :
       {"\r\n0 @N9@ NOTE Nobody names this note\r\n", "\r\n0 @N10@ NOTE Nobody names this note\r\n",
        "\r\n0 @R1@ _PLACE_DEFN Hilo\r\n", "\r\n0 @R2@ _PLACE_DEFN Hilo\r\n"})
    EXPECT_NE(text.find(record), std::string::npos) << record << "\n" << text;
  // Undone, the second import's records go and the first one's stay.
  Menu(kCmdEditUndo);
  const std::string undone = Exported();
  EXPECT_EQ(undone.find("@N10@"), std::string::npos) << undone;
  EXPECT_NE(undone.find("\r\n0 @N9@ NOTE Nobody names this note\r\n"), std::string::npos) << undone;
}

TEST_F(ImportFileDialogWindow, ADamagedFileIsRefusedWithAMessageAndNothingChanges) {
  std::ifstream in(gedcom, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string damaged = dir.path() + "/damaged.ged";
  std::ofstream(damaged, std::ios::binary) << text.substr(0, text.find("0 @F1@"));
  const std::string before = Saved();
  const bool modified = doc->IsModified();
  const int32_t steps = view->GetUndoHistory().GetStepCount();
  MessageBoxRecorder boxes(IDOK);
  ASSERT_NO_FATAL_FAILURE(ImportThroughDialog(damaged, true, "app-import-dialog-refused", false));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.LastText().find(damaged), std::string::npos) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("cut short"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(Saved(), before);
  EXPECT_EQ(doc->IsModified(), modified);
  EXPECT_EQ(view->GetUndoHistory().GetStepCount(), steps);
}

TEST_F(ImportFileDialogWindow, ReadsRightToLeftInHebrew) {
  testsupport::FakeLanguagePack hebrew;
  hebrew.texts = {
      {"Dialogs|FileImport", "\xD7\x99\xD7\x91\xD7\x95\xD7\x90 \xD7\xA7\xD7\x95\xD7\x91\xD7\xA5"},
      {"Dialogs|FileImportSummary", "\xD7\xA1\xD7\x99\xD7\x9B\xD7\x95\xD7\x9D"},
      {"Dialogs|FileImportOptions", "\xD7\x90\xD7\xA4\xD7\xA9\xD7\xA8\xD7\x95\xD7\x99\xD7\x95\xD7\xAA"},
      {"102|txtFileName", "\xD7\xA9\xD7\x9D \xD7\x94\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5:"},
      {"102|btnImport", "\xD7\x99\xD7\x91\xD7\x95\xD7\x90"},
      {"1748|chkEntireFile", "\xD7\x99\xD7\x91\xD7\x95\xD7\x90 \xD7\x94\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5 \xD7\x9B\xD7\x95\xD7\x9C\xD7\x95"},
      {"1748|chkIncludeAncestors", "\xD7\x9B\xD7\x9C \xD7\x94\xD7\x90\xD7\x91\xD7\x95\xD7\xAA \xD7\xA9\xD7\x9C {0='ID'}"},
      {"1749|chkSkipAutoArrange", "\xD7\x91\xD7\x9C\xD7\x99 \xD7\xA1\xD7\x99\xD7\x93\xD7\x95\xD7\xA8 \xD7\x90\xD7\x95\xD7\x98\xD7\x95\xD7\x9E\xD7\x98\xD7\x99"},
  };
  SetRightToLeftLayout(true);
  testsupport::ModalDialogs modal;
  modal.Queue([&](wxDialog& shown) {
    auto* dialog = dynamic_cast<CImportFileDialog*>(&shown);
    ASSERT_NE(dialog, nullptr);
    testsupport::PumpEvents(150);
    EXPECT_EQ(dialog->GetLayoutDirection(), wxLayout_RightToLeft);
    EXPECT_EQ(dialog->GetTitle().utf8_string(), "\xD7\x99\xD7\x91\xD7\x95\xD7\x90 \xD7\xA7\xD7\x95\xD7\x91\xD7\xA5");
    EXPECT_EQ(dialog->Pages()->GetPageText(0).utf8_string(), "\xD7\xA1\xD7\x99\xD7\x9B\xD7\x95\xD7\x9D");
    // The label of the file row stands right of its box.
    wxWindow* label = dialog->FindWindow(kImportFileLabelId);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->GetScreenRect().GetLeft(), dialog->FileBox()->GetScreenRect().GetLeft());
    TypeFile(*dialog, gedcom);
    Press(*dialog->ImportButton());
    testsupport::PumpEvents(300);
    EXPECT_TRUE(dialog->IsFinished());
    EXPECT_FALSE(testsupport::SaveScreenshot(*dialog, "app-import-dialog-hebrew").empty());
    Press(*dialog->ImportButton());
    testsupport::PumpEvents(100);
    if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  });
  Menu(971);
  testsupport::PumpEvents(200);
  SetRightToLeftLayout(false);
  EXPECT_EQ(modal.Dialogs().size(), 1u);
}

TEST_F(ImportFileDialogWindow, SelectThenImportReadsTheFileOnceAndTakesTheSection) {
  const int32_t individuals = Individuals();
  testsupport::ModalDialogs modal;
  int32_t reads = 0;
  std::string chooserTitle;
  modal.Queue([&](wxDialog& shown) {
    auto* dialog = dynamic_cast<CImportFileDialog*>(&shown);
    ASSERT_NE(dialog, nullptr);
    testsupport::PumpEvents(150);
    TypeFile(*dialog, gedcom);
    // The chooser lists every individual and family; Peter Smith (I3) is
    // picked, and the section radio follows.
    modal.Queue([&](wxDialog& chooser) {
      chooserTitle = chooser.GetTitle().utf8_string();
      ASSERT_NE(dynamic_cast<wxSingleChoiceDialog*>(&chooser), nullptr);
      wxListBox* list = nullptr;
      for (wxWindow* child : chooser.GetChildren())
        if (!list) list = dynamic_cast<wxListBox*>(child);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetCount(), 5u);  // four individuals, one family
      int found = -1;
      for (unsigned i = 0; i < list->GetCount(); ++i)
        if (list->GetString(i).StartsWith("I3\t")) found = static_cast<int>(i);
      ASSERT_GE(found, 0);
      list->SetSelection(found);
      auto* ok = dynamic_cast<wxButton*>(chooser.FindWindow(wxID_OK));
      ASSERT_NE(ok, nullptr);
      Press(*ok);
      if (chooser.IsModal()) chooser.EndModal(wxID_CANCEL);
    });
    // Select is for a section: the section's radio first.
    auto* section = dynamic_cast<wxRadioButton*>(dialog->SummaryPage()->FindWindow(kImportSectionId));
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(dialog->SummaryPage()->FindWindow(kImportSelectId)->IsEnabled());
    Click(*section);
    EXPECT_TRUE(section->GetValue());
    EXPECT_TRUE(dialog->SummaryPage()->FindWindow(kImportSelectId)->IsEnabled());
    Click(*dialog->SummaryPage()->FindWindow(kImportSelectId));
    testsupport::PumpEvents(200);
    EXPECT_EQ(dialog->SummaryPage()->GetId(), "I3");
    // Only the ancestors: Peter and his parents with their family.
    auto* descendants = dynamic_cast<wxCheckBox*>(dialog->SummaryPage()->FindWindow(kImportDescendantsId));
    auto* distance = dynamic_cast<wxCheckBox*>(dialog->SummaryPage()->FindWindow(kImportDistanceId));
    ASSERT_TRUE(descendants && distance);
    if (descendants->GetValue()) Click(*descendants);
    if (distance->GetValue()) Click(*distance);
    EXPECT_EQ(dialog->SummaryPage()->FindWindow(kImportDescriptionId)->GetLabel().utf8_string(),
              "generations from I3 and its ancestors.");
    EXPECT_EQ(dialog->SummaryPage()->FindWindow(kImportAncestorsId)->GetLabel().utf8_string(),
              "Include all &ancestors of I3");
    Click(*dialog->ImportButton());
    testsupport::PumpEvents(300);
    reads = dialog->Session().ReadCount();
    lastLog = testsupport::LogText(dialog->Log());
    EXPECT_TRUE(dialog->IsFinished()) << lastLog;
    EXPECT_FALSE(testsupport::SaveScreenshot(*dialog, "app-import-dialog-section").empty());
    Press(*dialog->ImportButton());
    if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  });
  Menu(971);
  testsupport::PumpEvents(200);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(Individuals(), individuals + 3) << lastLog;
  EXPECT_NE(lastLog.find("Selecting ID=I3 ("), std::string::npos) << lastLog;
  EXPECT_NE(lastLog.find(") + ancestors\n"), std::string::npos) << lastLog;
  EXPECT_FALSE(chooserTitle.empty());
}

}  // namespace
