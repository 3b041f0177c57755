// The Find dialog of the running editor, opened by its command and driven as
// a user would: the text typed into the search combo, boxes and radios
// clicked, Find pressed. Found individuals end up selected in the view; a
// second search appends to or subtracts from the find results; the search
// history keeps 20 texts, newest first, and comes back from the settings
// with every entry cut to 1,000 characters.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/FindDialog.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "controls/Combo.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/search/ObjectSearch.h"
#include "support/GeneratedDocuments.h"
#include "support/LogTexts.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Last names given to some individuals of the tree before it is saved.
struct Renamed {
  int index;  // among the tree's individuals
  const char* last;
};
constexpr Renamed kRenamed[] = {{2, "Quixley"}, {5, "Quixley"}, {9, "Qu\xC3\xADxley"}, {12, "Brindle"}, {17, "Brindle"}};

// The Find values of the program's settings block as a fresh start has them.
void ResetFindSettings() {
  SavedSettingsBlock& block = GetSavedSettingsBlock();
  TextBuffer empty;
  block.findWhat.Swap(empty);
  block.findSearchWhere = kFindDefaultOptions;
  block.findFuzzyMatchPercent = kFindDefaultFuzzyPercent;
}

class FindDialogWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ResetFindSettings();
    path = WriteTreeDocument("Find tree.zql", 30, [](CGlobal& tree) {
      PtrArray people;
      tree.GetObjectsOfType(people, kTypeIndividual);
      ASSERT_GT(people.GetCount(), 20);
      for (const Renamed& r : kRenamed)
        tree.SetPropertyFromText(*static_cast<IRuntimeObject*>(people.GetAt(r.index)), Props::Individual::kNameLast,
                                 ("\xFE" + std::string(r.last)).c_str());
    });
    ASSERT_FALSE(path.empty());
    ASSERT_NO_FATAL_FAILURE(StartEditor({path}, wxSize(1000, 700)));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
    testsupport::PumpEvents(200);
  }

  // The individuals whose last name is one of the names, as selected.
  std::set<std::string> PeopleNamed(std::initializer_list<const char*> names) {
    std::set<std::string> out;
    PtrArray people;
    doc->Global().GetObjectsOfType(people, kTypeIndividual);
    for (void* item : people) {
      auto* person = static_cast<IRuntimeObject*>(item);
      PropertyValue value;
      person->GetProperty(Props::Individual::kNameLast, value, 0);
      const std::string last = U16ToUtf8(value.ToText().ToWide());
      for (const char* name : names)
        if (last == name) out.insert(IdOf(*person));
    }
    return out;
  }
  static std::string IdOf(IRuntimeObject& object) {
    PropertyValue value;
    object.GetProperty(1, value, 0);
    return U16ToUtf8(value.ToText().ToWide());
  }
  // The individuals selected in the view (the families of found people are
  // found as well: their names hold the spouses' names).
  std::set<std::string> Selected() {
    std::set<std::string> out;
    for (void* item : view->GetSelection())
      if (static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual)
        out.insert(IdOf(*static_cast<IRuntimeObject*>(item)));
    return out;
  }
  // Every selected object is a find result and the other way round.
  void ExpectSelectionIsTheResults() {
    PtrArray results;
    GetFindResults(doc->Global()).GetObjects(doc->Global(), results);
    std::set<const void*> a(results.begin(), results.end());
    std::set<const void*> b(view->GetSelection().begin(), view->GetSelection().end());
    EXPECT_EQ(a, b);
  }

  // Opens the dialog with the command and runs the action inside it.
  void RunDialog(const std::function<void(CFindDialog&)>& action) {
    testsupport::ModalDialogs dialogs;
    bool ran = false;
    dialogs.Queue([&](wxDialog& dialog) {
      auto* find = dynamic_cast<CFindDialog*>(&dialog);
      ASSERT_NE(find, nullptr);
      ran = true;
      action(*find);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    wxCommandEvent event(wxEVT_MENU, kCmdFind);
    event.SetEventObject(view->GetFrame());
    view->GetFrame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(100);
    EXPECT_TRUE(ran) << "the Find command opened no dialog";
  }
  // What the user does in the dialog.
  static void Type(CFindDialog& dialog, const std::u16string& text) {
    dialog.TextCombo()->SetTextW(text);
    testsupport::PumpEvents(20);
  }
  static void Click(CFindDialog& dialog, int32_t id) {
    wxWindow* control = dialog.FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
      radio->SetValue(true);
      wxCommandEvent event(wxEVT_RADIOBUTTON, id);
      event.SetEventObject(radio);
      event.SetInt(1);
      radio->GetEventHandler()->ProcessEvent(event);
    } else if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
      box->SetValue(!box->GetValue());
      wxCommandEvent event(wxEVT_CHECKBOX, id);
      event.SetEventObject(box);
      event.SetInt(box->GetValue() ? 1 : 0);
      box->GetEventHandler()->ProcessEvent(event);
    }
    testsupport::PumpEvents(20);
  }
  static void PressFind(CFindDialog& dialog) {
    wxWindow* button = dialog.FindWindow(wxID_OK);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(50);
  }
  static bool Enabled(CFindDialog& dialog, int32_t id) { return dialog.FindWindow(id)->IsEnabled(); }
  // A search from the dialog: the text, the result mode, Find.
  void Find(const std::u16string& text, int32_t resultMode = kFindResultNewId) {
    RunDialog([&](CFindDialog& dialog) {
      Click(dialog, kFindScopeDocumentId);
      Type(dialog, text);
      Click(dialog, resultMode);
      PressFind(dialog);
      EXPECT_FALSE(dialog.IsModal()) << "a found text closes the dialog";
    });
  }

};

TEST_F(FindDialogWindow, TypedNameSelectsTheMatchingIndividuals) {
  const std::set<std::string> quixleys = PeopleNamed({"Quixley", "Qu\xC3\xADxley"});
  ASSERT_EQ(quixleys.size(), 3u);
  // The command sits in the Edit menu under Ctrl+F.
  wxMenuBar* bar = view->GetFrame() ? dynamic_cast<wxFrame*>(view->GetFrame())->GetMenuBar() : nullptr;
  if (!bar) bar = editor->Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenu* menu = nullptr;
  wxMenuItem* item = bar->FindItem(kCmdFind, &menu);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(menu, bar->GetMenu(bar->FindMenu("Edit")));
  std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->GetFlags(), wxACCEL_CTRL);
  EXPECT_EQ(key->GetKeyCode(), 'F');
  std::string dialogShot;
  RunDialog([&](CFindDialog& dialog) {
    Type(dialog, u"quixley");
    dialogShot = testsupport::SaveScreenshot(dialog, "FindDialog");
    PressFind(dialog);
    EXPECT_FALSE(dialog.IsModal());
  });
  // Case and accents folded: all three, and nobody else.
  EXPECT_EQ(Selected(), quixleys);
  ExpectSelectionIsTheResults();
  // The summary log: the search and the count per collection.
  LogControl* log = GetMessageLogEdit();
  ASSERT_NE(log, nullptr);
  const std::string logged = testsupport::LogText(*log);
  EXPECT_NE(logged.find("[Search Results for 'quixley']"), std::string::npos) << logged;
  EXPECT_NE(logged.find("   3 Individuals"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("Found match"), std::string::npos) << "no detailed lines in a summary";
  // The found people are in sight.
  const RECT client = view->GetClientLogicalRect();
  for (void* item : view->GetSelection()) {
    const RECT b = static_cast<CDrawObject*>(item)->GetBounds();
    EXPECT_TRUE(b.right > client.left && b.left < client.right && b.bottom > client.top && b.top < client.bottom);
  }
  view->GetFrame()->Refresh();
  testsupport::PumpEvents(100);
  testsupport::SaveScreenshot(*editor->Frame(), "FindDialogFoundSelection");
  EXPECT_FALSE(dialogShot.empty());

  // Match case makes the accented and lower-case forms differ.
  RunDialog([&](CFindDialog& dialog) {
    Click(dialog, kFindScopeDocumentId);
    Type(dialog, u"Quixley");
    Click(dialog, kFindMatchCaseId);
    PressFind(dialog);
  });
  EXPECT_EQ(Selected(), PeopleNamed({"Quixley"}));
}

TEST_F(FindDialogWindow, AppendAndSubtractChangeTheFoundSelection) {
  const std::set<std::string> quixleys = PeopleNamed({"Quixley", "Qu\xC3\xADxley"});
  const std::set<std::string> brindles = PeopleNamed({"Brindle"});
  ASSERT_EQ(brindles.size(), 2u);
  Find(u"brindle");
  EXPECT_EQ(Selected(), brindles);
  Find(u"quixley", kFindResultAppendId);
  std::set<std::string> both = brindles;
  both.insert(quixleys.begin(), quixleys.end());
  EXPECT_EQ(Selected(), both);
  // Appending again adds nobody twice.
  ExpectSelectionIsTheResults();
  const int32_t count = GetFindResults(doc->Global()).GetCount(doc->Global());
  Find(u"brindle", kFindResultAppendId);
  EXPECT_EQ(GetFindResults(doc->Global()).GetCount(doc->Global()), count);
  Find(u"brindle", kFindResultSubtractId);
  EXPECT_EQ(Selected(), quixleys);
  ExpectSelectionIsTheResults();
  // The previous results as the scope: only they are searched.
  RunDialog([&](CFindDialog& dialog) {
    EXPECT_TRUE(Enabled(dialog, kFindScopeResultsId));
    Click(dialog, kFindScopeResultsId);
    Type(dialog, u"*");
    PressFind(dialog);
  });
  EXPECT_EQ(Selected(), quixleys);
  // A new search replaces the list.
  Find(u"brindle");
  EXPECT_EQ(Selected(), brindles);
}

TEST_F(FindDialogWindow, StarTakesTheScopeAndTheZarqMapComboLimitsIt) {
  // "<Current ZarqMap>": what is drawn on the view's page, nothing else.
  std::string label;
  RunDialog([&](CFindDialog& dialog) {
    CComboBase& pages = *dialog.PageCombo();
    ASSERT_GE(pages.GetCount(), 3);
    EXPECT_EQ(pages.GetItemText(0), "<All ZarqMaps>");
    EXPECT_EQ(pages.GetItemText(1), "<Current ZarqMap>");
    pages.SetCurSel(1);
    label = pages.GetSelectedText();
    Type(dialog, u"*");
    PressFind(dialog);
  });
  EXPECT_EQ(label, "<Current ZarqMap>");
  PtrArray results;
  GetFindResults(doc->Global()).GetObjects(doc->Global(), results);
  int32_t drawn = 0;
  for (void* item : doc->Global().DrawnObjects())
    if (static_cast<CDrawObject*>(item)->IsOnPage(view->GetPageIndex())) ++drawn;
  EXPECT_EQ(results.GetCount(), drawn);
  for (void* item : results) {
    ASSERT_NE(static_cast<IRuntimeObject*>(item)->QueryKind(kKindDrawObject), nullptr);
    EXPECT_TRUE(static_cast<CDrawObject*>(item)->IsOnPage(view->GetPageIndex()));
  }
  const std::string logged = testsupport::LogText(*GetMessageLogEdit());
  EXPECT_NE(logged.find("[<Current ZarqMap>]"), std::string::npos) << logged;
  // "<All ZarqMaps>": every object of the document, the records too.
  RunDialog([&](CFindDialog& dialog) {
    Click(dialog, kFindScopeDocumentId);
    dialog.PageCombo()->SetCurSel(0);
    Type(dialog, u"");
    PressFind(dialog);
  });
  PtrArray all;
  doc->Global().GetAllObjects(all);
  EXPECT_EQ(GetFindResults(doc->Global()).GetCount(doc->Global()), all.GetCount());
  EXPECT_GT(all.GetCount(), drawn);
}

TEST_F(FindDialogWindow, NoMatchTellsTheUserAndKeepsTheDialog) {
  Find(u"brindle");
  MessageBoxRecorder boxes(IDOK);
  RunDialog([&](CFindDialog& dialog) {
    Type(dialog, u"zzqqxxnothing");
    PressFind(dialog);
    EXPECT_TRUE(dialog.IsModal()) << "the dialog stays for another text";
    EXPECT_EQ(dialog.LastCount(), 0);
    // An empty fuzzy pattern finds nothing either.
    Click(dialog, kFindFuzzyId);
    Type(dialog, u"  ...  ");
    PressFind(dialog);
    EXPECT_TRUE(dialog.IsModal());
    EXPECT_EQ(dialog.LastCount(), -1);
  });
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.LastText(), "No match found!");
  EXPECT_EQ(boxes.boxes()[0].type & 0xF0u, static_cast<uint32_t>(MB_ICONINFORMATION));
  // Nothing found changes neither the results nor the selection.
  EXPECT_EQ(Selected(), PeopleNamed({"Brindle"}));
  ExpectSelectionIsTheResults();
}

TEST_F(FindDialogWindow, ControlRulesAndTheSavedOptions) {
  RunDialog([&](CFindDialog& dialog) {
    // Fresh settings: the default boxes, exact phrase, the summary log,
    // 70 %; nothing selected and no results yet.
    EXPECT_EQ(dialog.ReadOptions(), kFindDefaultOptions);
    EXPECT_EQ(dialog.ReadPercent(), 70);
    EXPECT_FALSE(Enabled(dialog, kFindScopeSelectionId));
    EXPECT_FALSE(Enabled(dialog, kFindScopeResultsId));
    EXPECT_TRUE(Enabled(dialog, kFindMatchCaseId));
    Click(dialog, kFindFuzzyId);
    EXPECT_FALSE(Enabled(dialog, kFindMatchCaseId));
    EXPECT_FALSE(Enabled(dialog, kFindWholeWordId));
    EXPECT_FALSE(Enabled(dialog, kFindIgnorePunctuationId));
    Click(dialog, kFindExactPhraseId);
    EXPECT_TRUE(Enabled(dialog, kFindIgnorePunctuationId));
    EXPECT_TRUE(Enabled(dialog, kFindWholeWordId));
    Click(dialog, kFindIgnorePunctuationId);
    EXPECT_FALSE(Enabled(dialog, kFindMatchCaseId));
    EXPECT_FALSE(Enabled(dialog, kFindWholeWordId));
    Click(dialog, kFindIgnorePunctuationId);
    EXPECT_TRUE(Enabled(dialog, kFindMatchCaseId));
    // The percentage is read unsigned and capped.
    for (const auto& [text, percent] :
         std::initializer_list<std::pair<const char*, int32_t>>{{"42", 42}, {"0", 0}, {"100", 100}, {"250", 100},
                                                               {"-5", 100}, {"99999999999999999999", 100}}) {
      dialog.SetItemTextUtf8(kFindPercentId, text);
      EXPECT_EQ(dialog.ReadPercent(), percent) << text;
    }
    dialog.SetItemTextUtf8(kFindPercentId, "-3");
    Click(dialog, kFindEachWordId);
    Click(dialog, kFindLogDetailedId);
    Click(dialog, kFindScopePageId);
    Type(dialog, u"quixley");
    PressFind(dialog);
  });
  const uint32_t expected = kFindDefaultOptions | kFindEachWord | kFindLogDetailed | kFindLastOnCurrentPage;
  EXPECT_EQ(GetSavedSettingsBlock().findFuzzyMatchPercent, 100u);
  EXPECT_EQ(GetSavedSettingsBlock().findSearchWhere, expected);
  // Read back from the settings: the next dialog opens on the current page
  // with the same options; with several people selected, on the selection.
  ResetFindSettings();
  LoadSettingsBlock();
  EXPECT_EQ(GetSavedSettingsBlock().findSearchWhere, expected);
  EXPECT_EQ(GetSavedSettingsBlock().findFuzzyMatchPercent, 100u);
  auto isOn = [](CFindDialog& dialog, int32_t id) {
    return dynamic_cast<wxRadioButton*>(dialog.FindWindow(id))->GetValue();
  };
  ASSERT_GT(view->GetSelection().GetCount(), 1);
  RunDialog([&](CFindDialog& dialog) {
    EXPECT_TRUE(Enabled(dialog, kFindScopeSelectionId));
    EXPECT_TRUE(isOn(dialog, kFindScopeSelectionId));
    EXPECT_TRUE(isOn(dialog, kFindEachWordId));
    EXPECT_TRUE(isOn(dialog, kFindLogDetailedId));
    EXPECT_TRUE(isOn(dialog, kFindResultNewId));
    EXPECT_EQ(dialog.ReadPercent(), 100);
  });
  view->ClearSelection();
  RunDialog([&](CFindDialog& dialog) {
    EXPECT_FALSE(Enabled(dialog, kFindScopeSelectionId));
    EXPECT_TRUE(isOn(dialog, kFindScopePageId));
    EXPECT_TRUE(Enabled(dialog, kFindScopeResultsId));
  });
}

TEST_F(FindDialogWindow, HistoryKeepsTwentyNewestFirstAndComesBack) {
  // Three searches through the dialog: newest first, a repeated text moves
  // to the top instead of appearing twice.
  for (const char16_t* text : {u"brindle", u"quixley", u"brindle"}) Find(text);
  TextBuffer stored;
  ASSERT_TRUE(LoadItemsFromProfile(stored, "Find.What"));
  EXPECT_EQ(ReadFindHistory(stored), (std::vector<std::u16string>{u"brindle", u"quixley"}));

  // A settings file with 25 entries, one of them far too long and one ending
  // in a character outside the basic plane right at the cut.
  TextBuffer list;
  std::u16string longEntry(999, u'a');
  longEntry += u"\U0001F600";  // units 999 and 1000
  longEntry += u"tail";
  for (int i = 0; i < 25; ++i) {
    const std::u16string text = i == 1 ? longEntry : u"entry " + Utf8ToU16(std::to_string(i));
    SetItemWide(list, i, text.c_str());
  }
  ASSERT_EQ(SaveItemsToProfile(list, "Find.What"), 0u);
  ResetFindSettings();
  LoadSettingsBlock();
  std::vector<std::string> shown;
  std::u16string face;
  RunDialog([&](CFindDialog& dialog) {
    CComboBase& combo = *dialog.TextCombo();
    for (int32_t row = 0; row < combo.GetCount(); ++row) shown.push_back(combo.GetItemText(row));
    face = combo.GetTextW();
    Type(dialog, u"brindle");
    PressFind(dialog);
  });
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown[0], "entry 0");
  EXPECT_EQ(shown[1], std::string(999, 'a'));  // cut before the pair, never inside it
  EXPECT_EQ(shown[19], "entry 19");
  EXPECT_EQ(face, u"entry 0");
  ASSERT_TRUE(LoadItemsFromProfile(stored, "Find.What"));
  const std::vector<std::u16string> after = ReadFindHistory(stored);
  ASSERT_EQ(after.size(), 20u);
  EXPECT_EQ(after[0], u"brindle");
  EXPECT_EQ(after[1], u"entry 0");
  EXPECT_EQ(after[2], std::u16string(999, u'a'));
  EXPECT_EQ(after[19], u"entry 18");
}

TEST(FindDialogHistory, PushKeepsTwentyCutsLongTextsAndMovesRepeats) {
  TextBuffer list;
  for (int i = 0; i < 30; ++i) PushFindHistory(list, u"t" + Utf8ToU16(std::to_string(i)));
  std::vector<std::u16string> entries = ReadFindHistory(list);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries.front(), u"t29");
  EXPECT_EQ(entries.back(), u"t10");
  PushFindHistory(list, u"t15");
  entries = ReadFindHistory(list);
  ASSERT_EQ(entries.size(), 20u);
  EXPECT_EQ(entries[0], u"t15");
  EXPECT_EQ(std::count(entries.begin(), entries.end(), u"t15"), 1);
  PushFindHistory(list, u"");  // nothing typed: the list stays
  EXPECT_EQ(ReadFindHistory(list), entries);
  PushFindHistory(list, std::u16string(5000, u'x'));
  EXPECT_EQ(ReadFindHistory(list).front().size(), kFindHistoryEntryChars);
}

}  // namespace
