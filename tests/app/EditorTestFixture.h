#pragma once
// The running editor for window tests: settings, desktop folders and the
// program's services in a folder of the test's own; generated family trees
// written as document packages; an editor started on them as the program
// starts; and at the end every window closed (a changed document is not
// saved) and the settings written out. A fixture derives from it and adds
// what only its tests need.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "app/ZarqView.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"

namespace apptest {

class EditorFixture : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    SetSettingsFolder(dir.path() + "/config");
    SetMachineSettingsFolder(dir.path() + "/machine");
    setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    std::filesystem::create_directories(dir.path() + "/data");
    InstallProgramServices();
  }
  void TearDown() override {
    CloseEditor();
    FlushSettings();
  }

  // Closes the main window and with it every document; one a test changed
  // is not saved.
  void CloseEditor() {
    MessageBoxRecorder boxes(IDNO);
    if (!editor) return;
    if (CMainFrame* frame = editor->Frame()) {
      frame->Close(true);
      testsupport::PumpEvents(200);
    }
    // Windows that were closed are deleted when the program is idle.
    wxTheApp->ProcessIdle();
    editor.reset();
    testsupport::PumpEvents(100);
  }

  // A generated tree of `individuals`, arranged by its import (and shaped
  // further by `shape` when given), saved as a document package `name` in
  // the test's folder; its path, empty (and the test failed) when it could
  // not be written.
  std::string WriteTreeDocument(const std::string& name, int individuals,
                                const std::function<void(CGlobal&)>& shape = nullptr) {
    std::unique_ptr<CGlobal> tree = testsupport::MakeArrangedTree(individuals);
    if (!tree) {
      ADD_FAILURE() << "no tree of " << individuals << " individuals";
      return {};
    }
    if (shape) shape(*tree);
    TextBuffer xml, package;
    if (WriteDocument(*tree, xml, 0) != kWriteOk || !MakeDocumentPackage(package, xml)) {
      ADD_FAILURE() << "the tree could not be written as " << name;
      return {};
    }
    const std::string file = dir.path() + "/" + name;
    std::ofstream(file, std::ios::binary).write(package.CStr(), package.GetLength());
    return file;
  }

  // Starts the editor as the program does, with `files` on its command
  // line; the main window takes `frameSize` when one is given.
  void StartEditor(std::vector<std::string> files, wxSize frameSize = wxDefaultSize) {
    editor = std::make_unique<Editor>();
    CommandLine line;
    line.files = std::move(files);
    ASSERT_TRUE(editor->Start(line));
    if (frameSize != wxDefaultSize) editor->Frame()->SetSize(frameSize);
    testsupport::PumpEvents(300);
  }

  // The one open document and its first view.
  void TakeOnlyDocument() {
    ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
    doc = editor->GetOpenDocuments()[0];
    view = dynamic_cast<CZarqView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
  }

  // A generated tree written as `name` and opened in an editor of its own.
  void OpenTree(const std::string& name, int individuals, wxSize frameSize = wxDefaultSize) {
    path = WriteTreeDocument(name, individuals);
    ASSERT_FALSE(path.empty());
    ASSERT_NO_FATAL_FAILURE(StartEditor({path}, frameSize));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  }

  // The menu bar the user sees: the active document window's (the main
  // window shows it in place of its own), else the main window's.
  wxMenuBar* ShownMenuBar() {
    CMainFrame* frame = editor ? editor->Frame() : nullptr;
    if (!frame) return nullptr;
    if (wxMDIChildFrame* child = frame->GetActiveChild())
      if (wxMenuBar* bar = child->GetMenuBar()) return bar;
    return frame->GetMenuBar();
  }

  // The item at a path of labels of the shown menu bar (as shown, without
  // access keys), each menu brought up to date as when it opens; `holder`
  // receives the item's menu.
  wxMenuItem* MenuItemAt(const std::vector<wxString>& path, wxMenu** holder = nullptr) {
    wxMenuBar* bar = ShownMenuBar();
    const int index = bar && !path.empty() ? bar->FindMenu(path[0]) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) return nullptr;
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(index));
    for (size_t i = 1; i < path.size() && menu; ++i) {
      menu->UpdateUI();
      wxMenuItem* found = nullptr;
      for (wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator() && item->GetItemLabelText() == path[i]) found = item;
      if (!found || i + 1 == path.size()) {
        if (holder) *holder = menu;
        return found;
      }
      menu = found->GetSubMenu();
    }
    return nullptr;
  }
  // Chooses the item at the path as a click on it does: a check item turns
  // over first, then its menu sends its event. It must be there and enabled.
  void ChooseMenuItem(const std::vector<wxString>& path, int settleMilliseconds = 150) {
    std::string where;
    for (const wxString& part : path) where += (where.empty() ? "" : " > ") + part.utf8_string();
    wxMenu* menu = nullptr;
    wxMenuItem* item = MenuItemAt(path, &menu);
    ASSERT_NE(item, nullptr) << where << " is not in the menus " << ShownMenus();
    ASSERT_TRUE(item->IsEnabled()) << where << " is disabled";
    int checked = -1;
    if (item->IsCheckable()) {
      item->Check(!item->IsChecked());
      checked = item->IsChecked() ? 1 : 0;
    }
    menu->SendEvent(item->GetId(), checked);
    testsupport::PumpEvents(settleMilliseconds);
  }
  // Whether the item at the path is there and enabled, as its menu opens.
  bool MenuItemEnabled(const std::vector<wxString>& path) {
    wxMenuItem* item = MenuItemAt(path);
    return item && item->IsEnabled();
  }
  // Whether the item at the path shows its check mark.
  bool MenuItemChecked(const std::vector<wxString>& path) {
    wxMenu* menu = nullptr;
    wxMenuItem* item = MenuItemAt(path, &menu);
    if (item && menu) menu->UpdateUI();
    return item && item->IsCheckable() && item->IsChecked();
  }
  // The shown menus and their items, for a failure's message.
  std::string ShownMenus() {
    std::string shown;
    if (wxMenuBar* bar = ShownMenuBar())
      for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        shown += "[" + bar->GetMenuLabelText(m).utf8_string() + ":";
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) shown += " " + item->GetItemLabelText().utf8_string();
        shown += "]";
      }
    return shown;
  }

  // A command as the menus send it: to the frame of `target`.
  void MenuOf(CZarqView& target, int id, int settleMilliseconds = 50) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(target.GetFrame());
    target.GetFrame()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(settleMilliseconds);
  }
  void Menu(int id) { MenuOf(*view, id); }

  // What the canvas of the view shows, freshly painted.
  wxImage CanvasImage() {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    testsupport::PumpEvents(100);
    return GrabCanvas();
  }
  // What the canvas of the view shows now, as it is.
  wxImage GrabCanvas() {
    const wxSize size = view->GetClientSizeDevice();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxClientDC client(view->Canvas());
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return bitmap.ConvertToImage();
  }

  testsupport::TempDir dir;
  std::string path;
  std::unique_ptr<Editor> editor;
  CZarqDocument* doc = nullptr;
  CZarqView* view = nullptr;
};

}  // namespace apptest
