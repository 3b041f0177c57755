// The editor's windows driven as a user drives them, through the start-up
// the program runs: a GEDCOM file named on the command line opens in a tab,
// is saved as a document under a new name, closed and opened again with the
// same people and families; the empty main window and the open document are
// photographed.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/StartUp.h"
#include "document/base/KindCodes.h"
#include "document/files/ZarqDoc.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "objects/search/ObjectSearch.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

// Answers the file dialogs the way a user would: with the name given.
class FileDialogAnswer final : public wxModalDialogHook {
 public:
  explicit FileDialogAnswer(std::string path) : m_path(std::move(path)) { Register(); }
  ~FileDialogAnswer() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (!files) return wxID_NONE;
    ++asked;
    if (m_path.empty()) return wxID_CANCEL;
    files->SetPath(wxString::FromUTF8(m_path.c_str()));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}
  int asked = 0;

 private:
  std::string m_path;
};

class EditorWindows : public apptest::EditorFixture {};

// The toolkit's own file dialog, looked into through the toolkit's calls
// (found by name: wx has none for it): where the columns of its file list
// stand against the dialog's right edge.
class FileListColumns {
 public:
  struct List {
    void* data;
    List* next;
    List* prev;
  };
  struct Rect {
    int x, y, width, height;
  };
  // "" when every shown column of the file list lies inside the dialog and
  // inside the part of the list on the screen; else what sticks out (or
  // "no file list" before the dialog has one on the screen).
  std::string Outside(void* dialog) const {
    if (!Ready() || !dialog || !mapped(dialog)) return "no file list";
    std::vector<void*> lists;
    Collect(dialog, lists);
    std::string outside = "no file list";
    for (void* tree : lists) {
      List* columns = treeColumns(tree);
      bool isFileList = false;
      std::string late;
      Rect visible{};
      treeVisibleRect(tree, &visible);
      int treeX = 0, treeY = 0;
      translate(tree, dialog, 0, 0, &treeX, &treeY);
      const int dialogWidth = allocatedWidth(dialog);
      for (List* c = columns; c; c = c->next) {
        if (!columnVisible(c->data)) continue;
        const char* title = columnTitle(c->data);
        if (title && std::string(title) == "Modified") isFileList = true;
        const int left = treeX + columnX(c->data) - visible.x;
        const int right = left + columnWidth(c->data);
        if (left < treeX || right > treeX + visible.width || right > dialogWidth)
          late += std::string(title ? title : "?") + " " + std::to_string(left) + ".." + std::to_string(right) +
                  " (list " + std::to_string(treeX) + ".." + std::to_string(treeX + visible.width) + ", dialog 0.." +
                  std::to_string(dialogWidth) + ") ";
      }
      freeList(columns);
      if (isFileList) outside = late;
    }
    return outside;
  }

 private:
  template <typename Fn>
  static Fn Find(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
  }
  bool Ready() const {
    return forall && typeName && treeColumns && columnVisible && columnTitle && columnX && columnWidth &&
           treeVisibleRect && translate && allocatedWidth && mapped && freeList && isA && containerType;
  }
  void Collect(void* widget, std::vector<void*>& lists) const {
    const char* type = typeName(widget);
    if (type && std::string(type) == "GtkTreeView") lists.push_back(widget);
    if (!isA(widget, containerType())) return;
    struct Found {
      const FileListColumns* self;
      std::vector<void*>* lists;
    } found{this, &lists};
    forall(widget, [](void* child, void* data) {
      auto* f = static_cast<Found*>(data);
      f->self->Collect(child, *f->lists);
    }, &found);
  }

  void (*forall)(void*, void (*)(void*, void*), void*) = Find<decltype(forall)>("gtk_container_forall");
  const char* (*typeName)(void*) = Find<decltype(typeName)>("g_type_name_from_instance");
  List* (*treeColumns)(void*) = Find<decltype(treeColumns)>("gtk_tree_view_get_columns");
  int (*columnVisible)(void*) = Find<decltype(columnVisible)>("gtk_tree_view_column_get_visible");
  const char* (*columnTitle)(void*) = Find<decltype(columnTitle)>("gtk_tree_view_column_get_title");
  int (*columnX)(void*) = Find<decltype(columnX)>("gtk_tree_view_column_get_x_offset");
  int (*columnWidth)(void*) = Find<decltype(columnWidth)>("gtk_tree_view_column_get_width");
  void (*treeVisibleRect)(void*, Rect*) = Find<decltype(treeVisibleRect)>("gtk_tree_view_get_visible_rect");
  int (*translate)(void*, void*, int, int, int*, int*) =
      Find<decltype(translate)>("gtk_widget_translate_coordinates");
  int (*allocatedWidth)(void*) = Find<decltype(allocatedWidth)>("gtk_widget_get_allocated_width");
  int (*mapped)(void*) = Find<decltype(mapped)>("gtk_widget_get_mapped");
  void (*freeList)(List*) = Find<decltype(freeList)>("g_list_free");
  int (*isA)(void*, size_t) = Find<decltype(isA)>("g_type_check_instance_is_a");
  size_t (*containerType)() = Find<decltype(containerType)>("gtk_container_get_type");
};

// While a file dialog is up: waits until its file list is on the screen
// and every column of it stays inside the dialog (three looks in a row, the
// toolkit may lay it out again), or the time, an upper bound, is up; then
// photographs the screen and cancels the dialog as a user would.
class FileDialogLook final : public wxModalDialogHook {
 public:
  explicit FileDialogLook(std::string shot) : m_shot(std::move(shot)) {
    m_timer.Bind(wxEVT_TIMER, &FileDialogLook::Look, this);
    Register();
  }
  ~FileDialogLook() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    // wx asks its hooks twice for a file dialog (its own ShowModal, then
    // the dialog's): one look each.
    if (!dynamic_cast<wxFileDialog*>(dialog) || dialog == m_dialog) return wxID_NONE;
    ++asked;
    m_dialog = dialog;
    m_inside = 0;
    m_deadline = wxGetLocalTimeMillis() + 60000;
    m_timer.Start(100);
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { m_timer.Stop(); }
  int asked = 0;
  std::string outside = "never looked at";
  std::string screenshot;

 private:
  void Look(wxTimerEvent&) {
    if (!m_dialog) return;
    outside = m_columns.Outside(m_dialog->GetHandle());
    m_inside = outside.empty() ? m_inside + 1 : 0;
    if (m_inside < 3 && wxGetLocalTimeMillis() < m_deadline) return;
    m_timer.Stop();
    screenshot = testsupport::SaveWholeScreen(m_shot);
    wxDialog* dialog = m_dialog;
    m_dialog = nullptr;
    dialog->EndModal(wxID_CANCEL);
  }

  std::string m_shot;
  FileListColumns m_columns;
  wxDialog* m_dialog = nullptr;
  int m_inside = 0;
  wxLongLong m_deadline;
  wxTimer m_timer;
};

}  // namespace

TEST_F(EditorWindows, GedcomFromTheCommandLineIsSavedClosedAndReopened) {
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  MessageBoxRecorder boxes(IDNO);
  StartEditor({gedcom});

  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  CZarqDocument* doc = editor->GetOpenDocuments()[0];
  const DocumentCounts before = CountDocument(doc->Global());
  EXPECT_GT(before.individuals, 2);
  EXPECT_GE(before.families, 1);
  EXPECT_EQ(doc->TitleText(), "family");
  EXPECT_EQ(editor->Frame()->GetTitle(), "Zarquel 2016 - family");
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-document-open").empty());

  // Saving an imported file always asks for a name: the file dialog
  // answers with the new document's.
  const std::string saved = dir.path() + "/Smith family.zql";
  {
    FileDialogAnswer answer(saved);
    wxCommandEvent save(wxEVT_MENU, kCmdFileSave);
    doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(save);
    testsupport::PumpEvents(100);
    EXPECT_EQ(answer.asked, 1);
  }
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_TRUE(fs::exists(gedcom));  // the import stays as it was
  EXPECT_EQ(doc->Model().GetPath(), saved);
  EXPECT_EQ(doc->TitleText(), "Smith family");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(GetUsageCount(kUsageSaved) > 0, true);

  // Saved once more: to its own name now, without a question.
  {
    FileDialogAnswer answer("");
    wxCommandEvent save(wxEVT_MENU, kCmdFileSave);
    doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(save);
    EXPECT_EQ(answer.asked, 0);
  }

  // Close: the tab goes, the background comes back.
  wxCommandEvent close(wxEVT_MENU, kCmdFileClose);
  doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(300);
  wxTheApp->ProcessIdle();
  testsupport::PumpEvents(100);
  EXPECT_TRUE(editor->GetOpenDocuments().empty());
  EXPECT_EQ(editor->Frame()->GetTitle(), "Zarquel 2016");
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-empty-main-window").empty());

  // Dropped on the main window, the file opens (and closes again).
  {
    wxArrayString files;
    files.Add(wxString::FromUTF8(saved.c_str()));
    ASSERT_NE(editor->Frame()->GetDropTarget(), nullptr);
    static_cast<wxFileDropTarget*>(editor->Frame()->GetDropTarget())->OnDropFiles(10, 10, files);
    testsupport::PumpEvents(200);
    ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
    EXPECT_EQ(editor->GetOpenDocuments()[0]->Model().GetPath(), saved);
    wxCommandEvent closeAgain(wxEVT_MENU, kCmdFileClose);
    editor->GetOpenDocuments()[0]->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(closeAgain);
    testsupport::PumpEvents(200);
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(editor->GetOpenDocuments().empty());
  }

  // Reopened from the recent files: the same people and families.
  EXPECT_EQ(editor->GetRecentFile(kCmdFileMruFirst), saved);
  wxCommandEvent recent(wxEVT_MENU, kCmdFileMruFirst);
  editor->Frame()->ProcessWindowEvent(recent);
  testsupport::PumpEvents(300);
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  doc = editor->GetOpenDocuments()[0];
  const DocumentCounts after = CountDocument(doc->Global());
  EXPECT_EQ(after.individuals, before.individuals);
  EXPECT_EQ(after.families, before.families);
  EXPECT_EQ(doc->TitleText(), "Smith family");
  EXPECT_EQ(editor->Frame()->GetTitle(), "Zarquel 2016 - Smith family");
  EXPECT_FALSE(testsupport::SaveScreenshot(*editor->Frame(), "app-document-reopened").empty());
  // Pointing at the recent file in the menu names it in the status bar.
  EXPECT_TRUE(ShowCommandPrompt(57616, 0, u"1 Smith family.zql"));
  EXPECT_NE(U16ToUtf8(GetStatusText()).find(saved), std::string::npos) << U16ToUtf8(GetStatusText());
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
}

// SIGTERM closes the main window, and the main loop may end before the
// window's deletion, which waits for the next idle time: the window then
// goes after the editor and its document manager, and must not reach for
// the manager in its end.
TEST_F(EditorWindows, AMainWindowDeletedAfterTheEditorEndedLeavesItsDocumentManagerAlone) {
  const std::string file = WriteTreeDocument("tree.zql", 5);
  StartEditor({file});
  ASSERT_NE(editor->Frame(), nullptr);
  MessageBoxRecorder boxes(IDNO);
  editor->Frame()->Close(true);
  editor.reset();
  wxTheApp->ProcessIdle();
  testsupport::PumpEvents(50);
  EXPECT_EQ(CMainFrame::Get(), nullptr);
  EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
}

// Opening a document makes its window and tab, then says "Opening file"
// in the status bar, which wx paints there and then: the new tab must have
// its size by then, or the toolkit draws it with none and warns. A file
// that cannot be read leaves the open document as it was.
TEST_F(EditorWindows, AFileOpenedBesideADocumentDrawsItsTabOnlyOnceItHasASize) {
  const std::string file = WriteTreeDocument("tree.zql", 5);
  const std::string notes = dir.path() + "/notes.ged";
  std::ofstream(notes) << "These are my notes about the family.\n";
  StartEditor({file});
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  const int before = testsupport::ToolkitWarningsSoFar();
  // The box is answered after the events its own loop would run.
  std::u16string told;
  const MessageBoxSink previous = SetMessageBoxSink([&told](uint32_t, const std::u16string& text) {
    told += text;
    testsupport::PumpEvents(50);
    return IDOK;
  });
  EXPECT_EQ(editor->OpenDocumentFile(notes), nullptr);
  SetMessageBoxSink(previous);
  testsupport::PumpEvents(200);
  EXPECT_EQ(testsupport::ToolkitWarningsSoFar(), before);
  EXPECT_NE(U16ToUtf8(told).find("notes.ged"), std::string::npos);
  EXPECT_EQ(editor->GetOpenDocuments().size(), 1u);
}

TEST_F(EditorWindows, ADamagedDocumentIsReportedAndTheEditorOpens) {
  const std::string damaged = dir.path() + "/damaged.zql";
  std::ofstream(damaged) << "PK\x03\x04 this is not a document";
  // Settings that are not settings: the defaults apply.
  FlushSettings();
  fs::create_directories(dir.path() + "/config");
  std::ofstream(dir.path() + "/config/settings.xml") << "<?xml version=\"1.0\"?><Settings><Key";
  SetSettingsFolder(dir.path() + "/config");
  MessageBoxRecorder boxes(IDOK);
  StartEditor({damaged});
  ASSERT_GE(boxes.boxes().size(), 2u);
  EXPECT_NE(U16ToUtf8(boxes.boxes()[0].text).find("settings.xml' is damaged"), std::string::npos);
  ASSERT_NE(editor->Frame(), nullptr);
  EXPECT_TRUE(editor->Frame()->IsShown());
  EXPECT_TRUE(editor->GetOpenDocuments().empty());
  ASSERT_FALSE(boxes.boxes().empty());
  EXPECT_NE(boxes.LastText().find("damaged.zql"), std::string::npos);
  EXPECT_EQ(editor->Frame()->GetTitle(), "Zarquel 2016");
}

TEST_F(EditorWindows, ToolbarLayoutIsKeptAndADamagedOneGivesTheDefault) {
  MessageBoxRecorder boxes(IDNO);
  StartEditor({});
  CMainFrame& frame = *editor->Frame();
  // A plain start opens a new document.
  EXPECT_EQ(editor->GetOpenDocuments().size(), 1u);
  wxAuiPaneInfo& bookmarks = frame.AuiManager().GetPane(kToolbarPaneNames[kBarBookmarks]);
  EXPECT_FALSE(bookmarks.IsShown());
  wxCommandEvent toggle(wxEVT_MENU, kCmdBookmarkToolbar);
  frame.ProcessWindowEvent(toggle);
  EXPECT_TRUE(frame.AuiManager().GetPane(kToolbarPaneNames[kBarBookmarks]).IsShown());
  const std::string layout = frame.SaveBarLayout();

  for (const std::string& damaged : {std::string("garbage"), std::string("layout2|name=\x01"), std::string()}) {
    EXPECT_FALSE(frame.RestoreBarLayout(damaged));
    EXPECT_FALSE(frame.AuiManager().GetPane(kToolbarPaneNames[kBarBookmarks]).IsShown());
    EXPECT_TRUE(frame.AuiManager().GetPane(kToolbarPaneNames[kBarStandard]).IsShown());
  }
  // A layout that names a bar that does not exist keeps the others.
  EXPECT_TRUE(frame.RestoreBarLayout(layout + "name=NoSuchBar;caption=;state=0;dir=1;layer=0;row=0;pos=0;prop=1;"
                                               "bestw=1;besth=1;minw=1;minh=1;maxw=1;maxh=1;floatx=1;floaty=1;"
                                               "floatw=1;floath=1|"));
  EXPECT_TRUE(frame.AuiManager().GetPane(kToolbarPaneNames[kBarBookmarks]).IsShown());
  // The document tabs are shown whatever was saved.
  EXPECT_TRUE(frame.AuiManager().GetPane("Documents").IsShown());
  EXPECT_FALSE(frame.AuiManager().GetPane("Background").IsShown());

  // Closing the main window writes the layout and the window's place.
  frame.Close(true);
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  EXPECT_NE(U16ToUtf8(GetProfileString(kToolbarSection, kToolbarLayoutValue, u"")).find("Bookmarks"),
            std::string::npos);
  int32_t rect[4];
  EXPECT_TRUE(GetProfileBinary(kProfileSettings, "WindowPosition", rect, sizeof rect));
}

TEST_F(EditorWindows, TheLastDocumentComesBackOnlyWhenItExistsAndIsWanted) {
  // A document of the program's own, saved by an earlier run.
  const std::string gedcom = dir.path() + "/family.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  const std::string last = dir.path() + "/last.zql";
  {
    CZarqDoc doc;
    ASSERT_TRUE(doc.OpenDocument(gedcom.c_str()));
    ASSERT_TRUE(doc.SaveDocument(last.c_str()));
  }
  MessageBoxRecorder boxes(IDNO);
  ASSERT_TRUE(WriteProfileString("LastFile", "LastFile", Utf8ToU16(last).c_str()));
  StartEditor({});
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  EXPECT_EQ(editor->GetOpenDocuments()[0]->Model().GetPath(), last);
  // Read once: the value is cleared until the main window closes.
  EXPECT_EQ(GetProfileString("LastFile", "LastFile", u"unset"), u"");
  // The status bar's panes: the message and the coordinates with y turned.
  SetStatusTextA("Ready");
  POINT p{10, 20};
  SetCoordinatesPane(&p);
  EXPECT_EQ(editor->Frame()->GetStatusBar()->GetStatusText(0), "Ready");
  EXPECT_EQ(editor->Frame()->GetStatusBar()->GetStatusText(2), "10,-20");
  // Closing with the document in front names it again.
  editor->Frame()->Close(true);
  testsupport::PumpEvents(200);
  wxTheApp->ProcessIdle();
  EXPECT_EQ(GetProfileString("LastFile", "LastFile", u""), Utf8ToU16(last));
  editor.reset();

  // A last document that is gone is not opened: a new one is.
  fs::remove(last);
  StartEditor({});
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  EXPECT_TRUE(editor->GetOpenDocuments()[0]->Model().GetPath().empty());
  EXPECT_EQ(GetProfileString("LastFile", "LastFile", u"unset"), u"");
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
}

TEST_F(EditorWindows, WithTheOptionOffTheLastDocumentIsNeitherReadNorCleared) {
  ASSERT_TRUE(WriteProfileInt(kProfileSettings, "Flags", 3 | kAppFlagNoLastFile));
  ASSERT_TRUE(WriteProfileString("LastFile", "LastFile", u"/nowhere/tree.zql"));
  MessageBoxRecorder boxes(IDNO);
  StartEditor({});
  EXPECT_EQ(GetProfileString("LastFile", "LastFile", u""), u"/nowhere/tree.zql");
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.LastText();
  SetAppFlags(kDefaultAppFlags);
}

TEST_F(EditorWindows, ANewDateLanguageDropsTheSearchTextsOfOpenDocuments) {
  const std::string gedcom = dir.path() + "/dates.ged";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/document/family.ged", gedcom);
  MessageBoxRecorder boxes(IDNO);
  StartEditor({gedcom});
  ASSERT_EQ(editor->GetOpenDocuments().size(), 1u);
  CGlobal& global = editor->GetOpenDocuments()[0]->Global();
  PtrArray people;
  global.GetObjectsOfType(people, kTypeIndividual);
  SearchIndex& index = GetSearchIndex(global);
  index.Prepare(people);
  ASSERT_GT(index.ObjectCount(), 0u);

  // The month names Find matched were the old language's.
  DateSettings saved;
  CopyDateSettings(saved);
  const int32_t other = CurrentDateLanguageId() == 4 ? 2 : 4;
  SelectDateSetting(kDateCmdLanguageFirst + other);
  EXPECT_EQ(index.ObjectCount(), 0u);
  SetDateSettings(saved);
}

// File > Open on a folder with nothing the dialog lists (a new user's home):
// the toolkit's chooser kept the column widths of its first layout and cut
// its "Modified" column at the dialog's right edge. Every column of the
// list stays inside the dialog.
TEST_F(EditorWindows, TheFileDialogShowsEveryColumnOfItsListInsideItself) {
  StartEditor({});
  const size_t documents = editor->GetOpenDocuments().size();
  const fs::path empty = dir.path() + "/empty";
  fs::create_directories(empty);
  const fs::path was = fs::current_path();
  fs::current_path(empty);  // the folder the dialog opens on
  FileDialogLook look("file-open-empty-folder");
  ChooseMenuItem({"File", "Open..."});
  fs::current_path(was);
  ASSERT_EQ(look.asked, 1) << "File > Open showed no file dialog";
  EXPECT_EQ(look.outside, "") << "columns outside the dialog";
  EXPECT_FALSE(look.screenshot.empty());
  EXPECT_EQ(editor->GetOpenDocuments().size(), documents) << "cancelled, yet a document opened";
}
