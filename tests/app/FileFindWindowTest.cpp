// The document file search window as a user drives it: File > Find Files
// starts a search over a tree the test built, which lists what `find`
// lists, newest first, with the end text; Stop keeps the rows and says the
// search was stopped, Search starts again; a double click on a row opens
// the document. Closing the window in the middle of a search asks its
// std::jthread worker to stop and waits for it, which the threads program
// runs again under ThreadSanitizer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/FileFindWindow.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

class FileFindWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    previous = SetFileSearchRootsSource([this] { return roots; });
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (CFileFindWindow* window = CFileFindWindow::Get()) window->Close(true);
      testsupport::PumpEvents(50);
      SetFileSearchRootsSource(previous);
    }
    EditorFixture::TearDown();
  }
  // Waits (pumping events) until the window's search has ended.
  bool WaitForEnd(CFileFindWindow& window, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (window.IsSearching() && std::chrono::steady_clock::now() < until) testsupport::PumpEvents(20);
    testsupport::PumpEvents(50);
    return !window.IsSearching();
  }
  std::set<std::string> Rows(CFileFindWindow& window) {
    std::set<std::string> out;
    for (long row = 0; row < window.List().GetItemCount(); ++row) out.insert(window.PathOfRow(row));
    return out;
  }
  static std::set<std::string> FindLists(const std::string& root) {
    std::set<std::string> out;
    FILE* pipe = popen(("find '" + root + "' -xdev -type f -name '*.zql' -not -path '*/.*' -print0").c_str(), "r");
    if (!pipe) return out;
    std::string current;
    for (int c; (c = fgetc(pipe)) != EOF;)
      if (c == 0) out.insert(current), current.clear();
      else current += static_cast<char>(c);
    pclose(pipe);
    return out;
  }
  void ClickButton(CFileFindWindow& window) {
    auto* button = static_cast<wxButton*>(window.FindWindow(kFileFindButtonId));
    ASSERT_NE(button, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(8, 8));
    testsupport::PumpEvents(60);
    sim.MouseClick();
    testsupport::PumpEvents(60);
  }

  std::vector<std::string> roots;
  FileSearchRootsSource previous;
};

}  // namespace

TEST_F(FileFindWindow, ASearchListsWhatFindListsNewestFirstAndOpensARow) {
  const std::string tree = dir.path() + "/tree";
  fs::create_directories(tree + "/Trees/.cache");
  fs::create_directories(tree + "/Old");
  const std::string opened = WriteTreeDocument("Family.zql", 6);
  fs::rename(opened, tree + "/Trees/Family.zql");
  for (const char* name : {"Old/a.zql", "Old/b.zqlx", "Old/c.zql.bak", "Trees/.cache/d.zql", "Old/\xff name.zql"})
    testsupport::WriteFile(tree + "/" + name, "x");
  fs::create_directory_symlink("..", tree + "/Old/loop");
  // The opened document is the newest.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(tree + "/Old/a.zql", now - std::chrono::hours(48));
  fs::last_write_time(tree + "/Old/\xff name.zql", now - std::chrono::hours(24));
  roots = {tree};
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Find Files..."}));
  CFileFindWindow* window = CFileFindWindow::Get();
  ASSERT_NE(window, nullptr);
  // Over the main window's client area, below its title and menu bar.
  const wxRect client(editor->Frame()->ClientToScreen(wxPoint(0, 0)), editor->Frame()->GetClientSize());
  EXPECT_GE(window->GetScreenPosition().y, client.y);
  EXPECT_TRUE(client.Contains(window->GetScreenRect().GetTopLeft())) << "at " << window->GetScreenPosition().x << ","
                                                                    << window->GetScreenPosition().y;
  ASSERT_TRUE(WaitForEnd(*window));
  EXPECT_EQ(Rows(*window), FindLists(tree));
  ASSERT_EQ(window->List().GetItemCount(), 3);
  EXPECT_EQ(window->PathOfRow(0), tree + "/Trees/Family.zql");
  EXPECT_EQ(window->PathOfRow(2), tree + "/Old/a.zql");
  EXPECT_TRUE(window->List().GetItemText(1).Contains(wxString(wxUniChar(0xFFFD)))) << "shown with a replacement";
  EXPECT_EQ(window->StatusText(), wxString::FromUTF8("Searched 3 folders and found 3 Zarquel files"));
  EXPECT_EQ(window->ButtonText(), "&Search Files");
  testsupport::SaveScreenshot(*window, "file-find-done");
  // Only one window: the command again shows the same one.
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Find Files..."}));
  EXPECT_EQ(CFileFindWindow::Get(), window);
  ASSERT_TRUE(WaitForEnd(*window));
  // A double click on the first row opens it as a recent document.
  window->Raise();
  testsupport::PumpEvents(100);
  wxRect item;
  ASSERT_TRUE(window->List().GetItemRect(0, item));
  wxUIActionSimulator sim;
  sim.MouseMove(window->List().ClientToScreen(item.GetPosition() + wxPoint(20, item.height / 2)));
  testsupport::PumpEvents(80);
  sim.MouseDblClick();
  testsupport::PumpEvents(800);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  EXPECT_NE(editor->FindOpenDocument(tree + "/Trees/Family.zql"), nullptr);
  // The non-UTF-8 row keeps its bytes.
  EXPECT_EQ(window->PathOfRow(1), tree + "/Old/\xff name.zql");
}

TEST_F(FileFindWindow, StopKeepsTheRowsAndSearchStartsAgain) {
  const std::string tree = dir.path() + "/tree";
  fs::create_directories(tree);
  testsupport::WriteFile(tree + "/one.zql", "x");
  // The whole machine first: a search that cannot end before Stop.
  roots = {tree, "/"};
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Find Files..."}, 20));
  CFileFindWindow* window = CFileFindWindow::Get();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsSearching());
  EXPECT_EQ(window->ButtonText(), "&Stop Search");
  testsupport::PumpEvents(200);
  ASSERT_NO_FATAL_FAILURE(ClickButton(*window));
  ASSERT_TRUE(WaitForEnd(*window));
  EXPECT_TRUE(window->StatusText().EndsWith("(until you stopped the search)")) << window->StatusText();
  EXPECT_TRUE(Rows(*window).count(tree + "/one.zql")) << "the rows found so far stay";
  EXPECT_EQ(window->ButtonText(), "&Search Files");
  testsupport::SaveScreenshot(*window, "file-find-stopped");
  // Search again, over the tree alone this time.
  roots = {tree};
  ASSERT_NO_FATAL_FAILURE(ClickButton(*window));
  ASSERT_TRUE(WaitForEnd(*window));
  EXPECT_EQ(Rows(*window), (std::set<std::string>{tree + "/one.zql"}));
  EXPECT_EQ(window->StatusText(), wxString::FromUTF8("Searched 1 folders and found 1 Zarquel files"));
  testsupport::SaveScreenshot(*window, "file-find-restarted");
}

TEST_F(FileFindWindow, ClosingInTheMiddleOfASearchEndsItsWorker) {
  roots = {"/"};
  ASSERT_NO_FATAL_FAILURE(StartEditor({}, wxSize(1000, 700)));
  for (int round = 0; round < 3; ++round) {
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Find Files..."}, 10 + 40 * round));
    CFileFindWindow* window = CFileFindWindow::Get();
    ASSERT_NE(window, nullptr);
    window->Close(true);
    EXPECT_EQ(CFileFindWindow::Get(), nullptr);
    testsupport::PumpEvents(50);
  }
  // And the program quits while one runs.
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"File", "Find Files..."}, 30));
  ASSERT_NE(CFileFindWindow::Get(), nullptr);
  CloseEditor();
  EXPECT_EQ(CFileFindWindow::Get(), nullptr);
}

TEST(FileFindTexts, TheEndTextCountsInThousandsAndSaysWhenStopped) {
  EXPECT_EQ(FileSearchEndText(1234567, 0, false), u"Searched 1,234,567 folders and found 0 Zarquel files");
  EXPECT_EQ(FileSearchEndText(3, 2, true), u"Searched 3 folders and found 2 Zarquel files (until you stopped the search)");
}
