// Every window a user can open from the running editor takes its title and
// its labels from the language pack: none shows the pack's "<missing text>"
// marker, and none opens untitled. Each command opens its window as the menu
// would; modal windows are looked at while they run, the others once open.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/FamilyCommands.h"
#include "app/FindDialog.h"
#include "app/MainFrame.h"
#include "app/ViewExportCommands.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/MessageLogWindow.h"
#include "controls/TagEditor.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "foundation/services/MessageLog.h"
#include "controls/WindowHandle.h"
#include "localisation/Translation.h"
#include "support/ModalDialogs.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

constexpr char kMissing[] = "<missing text>";

// The texts a window shows: its title and the labels of its controls and
// menus, with the window they belong to.
void CollectTexts(wxWindow& window, const std::string& where, std::vector<std::string>& out) {
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(&window)) out.push_back(where + " title: " + top->GetTitle().utf8_string());
  out.push_back(where + " label: " + window.GetLabel().utf8_string());
  if (auto* frame = dynamic_cast<wxFrame*>(&window); frame && frame->GetMenuBar()) {
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
      out.push_back(where + " menu: " + bar->GetMenuLabel(i).utf8_string());
      for (wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
        out.push_back(where + " menu item: " + item->GetItemLabel().utf8_string());
    }
  }
  for (wxWindow* child : window.GetChildren())
    if (!dynamic_cast<wxTopLevelWindow*>(child)) CollectTexts(*child, where, out);
}

class WindowTitles : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Titles tree.zql", 8, wxSize(1000, 700)));
  }
  // Runs the command; every dialog it runs modally, and every top-level
  // window shown afterwards that was not shown before, is looked at.
  void Look(int command, const std::string& name, const std::function<void()>& before = nullptr) {
    std::fprintf(stderr, "== %s\n", name.c_str());
    if (before) before();
    std::set<wxWindow*> shown;
    for (wxWindow* window : wxTopLevelWindows)
      if (window->IsShown()) shown.insert(window);
    testsupport::ModalDialogs dialogs;
    // Nested dialogs (a file chooser behind a button) are cancelled unseen.
    for (int i = 0; i < 3; ++i)
      dialogs.Queue([this, name](wxDialog& dialog) {
        testsupport::PumpEvents(30);
        Check(dialog, name + " (modal)");
        if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
      });
    MenuOf(*view, command, 100);
    int opened = static_cast<int>(dialogs.Dialogs().size());
    for (wxWindow* window : wxTopLevelWindows) {
      if (!window->IsShown() || shown.count(window) || window->IsBeingDeleted()) continue;
      if (window->GetName() == "popup" || !dynamic_cast<wxTopLevelWindow*>(window)) continue;
      Check(*window, name);
      ++opened;
    }
    EXPECT_GT(opened, 0) << name << " opened no window";
    ++m_windows;
  }
  void Check(wxWindow& window, const std::string& name) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(&window);
    // GTK's file chooser keeps its title to itself: wx reads it back empty.
    if (dynamic_cast<wxFileDialog*>(&window)) top = nullptr;
    if (top) { EXPECT_FALSE(top->GetTitle().empty()) << name << " has no title"; }
    if (top) m_titles.push_back(name + ": " + top->GetTitle().utf8_string());
    std::vector<std::string> texts;
    CollectTexts(window, name, texts);
    for (const std::string& text : texts) EXPECT_EQ(text.find(kMissing), std::string::npos) << text;
  }
  void SelectOnePerson() {
    for (void* item : doc->Global().DrawnObjects()) {
      auto* object = static_cast<CDrawObject*>(item);
      if (object->GetTypeCode() != kTypeIndividual || !object->IsOnPage(view->GetPageIndex())) continue;
      PtrArray one;
      one.Add(object);
      view->SelectObjects(one, false);
      return;
    }
  }
  int m_windows = 0;
  std::vector<std::string> m_titles;
};

TEST_F(WindowTitles, NoWindowShowsTheMissingTextMarker) {
  // The command labels that become window titles resolve in English.
  for (uint32_t command : {kMessageLogCommand, kTagEditorCommand, static_cast<uint32_t>(kCmdTipOfTheDay)})
    EXPECT_STRNE(ToWxString(GetCommandLabel(command)).utf8_string().c_str(), kMissing) << command;

  // The Message Log as a failed open shows it, and as its command does.
  MessageLogPrintf(1, "A line in the log\n");
  ShowMessageLog();
  testsupport::PumpEvents(100);
  ASSERT_NE(GetMessageLogFrame(), nullptr);
  Check(*GetMessageLogFrame(), "Message Log");
  EXPECT_EQ(GetMessageLogFrame()->GetTitle(), "Message Log");
  HideMessageLog();

  Look(kCmdTipOfTheDay, "Tip of the Day");
  Look(kCmdPreferences, "Options");
  Look(kCmdTagEditor, "Tag Editor");
  Look(kCmdFind, "Find");
  Look(kCmdSetZoom, "Set Zoom");
  Look(kCmdTableLayoutShow, "Table Layout");
  Look(kCmdProblemSpotter, "Problem Spotter");
  Look(kCmdFamilyWizard, "Family Wizard");
  Look(kCmdProperties, "Document sheet");
  Look(kCmdProperties, "Individual's sheet", [this] { SelectOnePerson(); });
  Look(kCmdExportPicture, "Export Picture");
  // The main window and its document frame, menus included.
  Check(*editor->Frame(), "Main window");
  EXPECT_GE(m_windows, 11);
  for (const std::string& title : m_titles) std::printf("%s\n", title.c_str());
}

}  // namespace
