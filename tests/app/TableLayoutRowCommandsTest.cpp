// The table layout view's commands on its rows as a user reaches them from
// the rows' context menu (the kind's submenu: sources and contacts of the
// rows, the labels' fit and outline commands, a new source, the pictures'
// commands), each change one undo step; and the picture preview following
// the current row, switched by the toolbar.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/PictureControls.h"
#include "controls/PropertyBinding.h"
#include "controls/grid/GridWindow.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/BoxObject.h"
#include "document/editing/UndoHistory.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

// The property sheets as a user answers them: OK or Cancel, with a title
// typed into a new source.
class RowCommandsSheets final : public IPropertySheetHost {
 public:
  int answer = kSheetCancel;
  int calls = 0;
  int32_t lastType = 0;
  CGlobal* document = nullptr;
  int RunSheet(CZarqObject& object, uint32_t, void*, void*) override {
    ++calls;
    lastType = object.GetTypeCode();
    // What the user typed before OK (Cancel puts it back).
    if (answer == kSheetOk && document) {
      const int32_t text = lastType == kTypeSourceCitation ? Props::SourceCitation::kTitle : kPropBoxText;
      document->SetPropertyFromText(object, text, "Typed in the sheet");
    }
    return answer;
  }
};

// What the fake Pick dialog answers.
PtrArray* g_rowCommandsPickAnswer = nullptr;
int g_rowCommandsPicks = 0;
bool RowCommandsFakePick(wxWindow*, CGlobal&, int32_t, const PtrArray&, PtrArray& chosen) {
  ++g_rowCommandsPicks;
  if (g_rowCommandsPickAnswer) chosen.Append(*g_rowCommandsPickAnswer);
  return !chosen.IsEmpty();
}

class TableLayoutRowCommands : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    CTableLayoutDlg::ReloadColumnSets();
    ASSERT_NO_FATAL_FAILURE(OpenTree("Row commands tree.zql", 12, wxSize(1000, 700)));
    previousPick = SetPickObjectsFunc(&RowCommandsFakePick);
    previousSheets = SetPropertySheetHost(&sheets);
    sheets.document = &doc->Global();
    SetAppFlags(GetAppFlags() & ~kAppFlagNoTablePicturePreview);
    CGlobal& global = doc->Global();
    for (const char* text : {"Alpha", "Beta with a longer text"}) {
      auto* label = new CLabel;
      label->SetOwnerDocument(&global);
      label->SetRectXYWH(40, 40 + 60 * static_cast<int32_t>(labels.size()), 300, 200);
      TextBuffer packed;
      SetPackedFromUtf8(packed, text);
      label->SetText(GetPacked(packed));
      global.AddObjectUndoable(label, view);
      labels.push_back(label);
    }
    source = NewRecord<CSourceCitation>("src1", Props::SourceCitation::kTitle, "Parish register");
    contact = NewRecord<CContact>("ct1", Props::Contact::kComment, "Town hall");
    for (int i = 0; i < 2; ++i) {
      const std::string file = dir.path() + "/photo" + std::to_string(i) + ".png";
      wxImage image(40 + 40 * i, 30, true);
      image.SetRGB(wxRect(0, 0, 40 + 40 * i, 30), i ? 200 : 30, 90, i ? 40 : 220);
      ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG));
      auto* picture = new CPicture;
      picture->SetFile(Utf8ToU16(file).c_str(), true);
      global.AddObjectUndoable(picture, nullptr);
      pictures.push_back(picture);
    }
    // The first person's photo.
    static_cast<CZarqObject*>(People()[0])->AddPrimaryPicture(pictures[0]);
    global.ContentChanged(false);
    global.History().Clear();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      SetPickObjectsFunc(previousPick);
      SetPropertySheetHost(previousSheets);
      g_rowCommandsPickAnswer = nullptr;
    }
    EditorFixture::TearDown();
  }

  template <class T>
  T* NewRecord(const char* id, int32_t nameProperty, const char* name) {
    CGlobal& global = doc->Global();
    auto* record = new T;
    record->SetIdText(id);
    global.AddToLists(record);
    EXPECT_EQ(global.SetPropertyFromText(*record, nameProperty, name), 0u);
    return record;
  }
  std::vector<IRuntimeObject*> People() {
    PtrArray list;
    doc->Global().GetObjectsOfType(list, kTypeIndividual);
    std::vector<IRuntimeObject*> out;
    for (void* item : list) out.push_back(static_cast<IRuntimeObject*>(item));
    return out;
  }
  CTableLayoutDlg& OpenTable() {
    MenuOf(*view, kCmdTableLayoutFirstKind, 150);
    CTableLayoutDlg* table = CTableLayoutDlg::Find(*doc);
    EXPECT_NE(table, nullptr);
    return *table;
  }
  static void Tool(CTableLayoutDlg& table, int id) {
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(table.Toolbar());
    table.Toolbar()->GetEventHandler()->ProcessEvent(event);
    testsupport::PumpEvents(50);
  }
  static int32_t RowOf(CTableLayoutDlg& table, const IRuntimeObject* object) {
    const std::vector<IRuntimeObject*> rows = table.RowObjects();
    const auto at = std::find(rows.begin(), rows.end(), object);
    return at == rows.end() ? -1 : static_cast<int32_t>(at - rows.begin());
  }
  // The rows of the objects selected, the first one current.
  static void SelectRows(CTableLayoutDlg& table, std::initializer_list<IRuntimeObject*> objects) {
    bool first = true;
    for (IRuntimeObject* object : objects) {
      const int32_t row = RowOf(table, object);
      ASSERT_GE(row, 0);
      // As a click (with Ctrl for the further rows) moves the grid.
      table.GridWindow().GoToCell(row, 0, first ? 0 : kGridMoveToggle);
      first = false;
    }
    testsupport::PumpEvents(20);
  }
  // The kind's submenu of the rows' menu (titled with the kind's plural
  // name), null when the menu has none.
  wxMenu* KindSubmenu(wxMenu& menu, int32_t kind) {
    const CCollection* collection = doc->Global().GetCollection(kind);
    const wxString title = wxString::FromUTF8(collection ? collection->GetPluralDisplayName() : "");
    for (wxMenuItem* item : menu.GetMenuItems())
      if (item->IsSubMenu() && item->GetItemLabelText() == title) return item->GetSubMenu();
    return nullptr;
  }
  static std::vector<int> Ids(wxMenu& menu) {
    std::vector<int> ids;
    for (wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSeparator()) ids.push_back(item->GetId());
    return ids;
  }
  // The command chosen from the rows' menu of the current row.
  static void Choose(CTableLayoutDlg& table, int command, int settle = 100) {
    table.GridWindow().RunCommand(GridCommandOfMenuId(command), table.Grid().GetCurRow(), 0);
    testsupport::PumpEvents(settle);
  }
  // Where the history stands: one undo of a single step comes back here.
  int32_t Position() { return doc->Global().History().GetPosition(); }
  std::u16string UndoName() {
    std::u16string name;
    doc->Global().History().GetUndoDescription(name);
    return name;
  }
  void Undo(CTableLayoutDlg& table) { Tool(table, kTableUndo); }
  static std::vector<void*> ListOf(IRuntimeObject* object, int32_t id) {
    PtrArray list;
    static_cast<CDocObject*>(object)->GetPropertyList(id, list);
    return std::vector<void*>(list.begin(), list.end());
  }
  static bool Outlined(CLabel* label) { return label->GetOutline(); }
  int32_t CountOf(int32_t kind) {
    PtrArray list;
    doc->Global().GetObjectsOfType(list, kind);
    return list.GetCount();
  }

  PickObjectsFunc previousPick = nullptr;
  RowCommandsSheets sheets;
  IPropertySheetHost* previousSheets = nullptr;
  std::vector<CLabel*> labels;
  std::vector<CPicture*> pictures;
  CSourceCitation* source = nullptr;
  CContact* contact = nullptr;
};

TEST_F(TableLayoutRowCommands, EachKindHasItsOwnSubmenu) {
  CTableLayoutDlg& table = OpenTable();
  struct Case {
    int button;
    int32_t kind;
    std::vector<int> items;  // empty: the kind has no submenu
  };
  const Case cases[] = {
      {1200, kTypeIndividual, {845, 846, 847}},
      {1201, kTypeFamily, {845, 846}},
      {1210, kTypeLabel, {735, 736, 737, 738, 739}},
      {1209, kTypeSourceCitation, {844}},
      {1204, kTypePicture, {845, 846, 4156, 4157}},
      {1206, kTypeContact, {}},
  };
  for (const Case& c : cases) {
    Tool(table, c.button);
    ASSERT_EQ(table.GetKind(), c.kind) << c.button;
    ASSERT_GT(table.Grid().GetRowCount(), 0) << c.kind;
    table.GridWindow().SetCurCell(0, 0, 0);
    std::unique_ptr<wxMenu> menu = table.GridWindow().BuildCellMenu(0, 0);
    wxMenu* sub = KindSubmenu(*menu, c.kind);
    if (c.items.empty()) {
      EXPECT_EQ(sub, nullptr) << c.kind;
      continue;
    }
    ASSERT_NE(sub, nullptr) << c.kind;
    EXPECT_EQ(Ids(*sub), c.items) << c.kind;
  }
}

TEST_F(TableLayoutRowCommands, LabelCommandsActOnTheSelectedRowsInOneStepEach) {
  CTableLayoutDlg& table = OpenTable();
  Tool(table, 1210);
  ASSERT_EQ(table.GetKind(), kTypeLabel);
  SelectRows(table, {labels[0], labels[1]});
  ASSERT_EQ(table.Grid().GetSelectionCount(), 2);
  const bool before = Outlined(labels[0]) && Outlined(labels[1]);
  {
    std::unique_ptr<wxMenu> menu = table.GridWindow().BuildCellMenu(table.Grid().GetCurRow(), 0);
    wxMenu* sub = KindSubmenu(*menu, kTypeLabel);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsEnabled(739));
    EXPECT_EQ(sub->IsChecked(739), before);
    EXPECT_FALSE(sub->IsEnabled(736)) << "no label has a picture";
    EXPECT_TRUE(sub->IsEnabled(737));
  }
  // Outline Text on both rows; one undo gives both back.
  const int32_t start = Position();
  Choose(table, kTableOutlineText);
  EXPECT_NE(Position(), start);
  EXPECT_EQ(Outlined(labels[0]), !before);
  EXPECT_EQ(Outlined(labels[1]), !before);
  {
    std::unique_ptr<wxMenu> menu = table.GridWindow().BuildCellMenu(table.Grid().GetCurRow(), 0);
    EXPECT_EQ(KindSubmenu(*menu, kTypeLabel)->IsChecked(739), !before) << "the check follows the rows";
  }
  Undo(table);
  EXPECT_EQ(Position(), start);
  EXPECT_EQ(Outlined(labels[0]), before);
  EXPECT_EQ(Outlined(labels[1]), before);

  // Fit to text: both boxes shrink to their texts, one step.
  const RECT wide0 = labels[0]->GetRect();
  const RECT wide1 = labels[1]->GetRect();
  Choose(table, kTableFitToText);
  EXPECT_NE(Position(), start);
  const int32_t width0 = labels[0]->GetRect().right - labels[0]->GetRect().left;
  const int32_t width1 = labels[1]->GetRect().right - labels[1]->GetRect().left;
  EXPECT_LT(width0, wide0.right - wide0.left);
  EXPECT_LT(width1, wide1.right - wide1.left);
  EXPECT_GT(width1, width0) << "the longer text keeps the wider box";
  Undo(table);
  EXPECT_EQ(Position(), start);
  EXPECT_EQ(labels[0]->GetRect().right, wide0.right);
  EXPECT_EQ(labels[1]->GetRect().right, wide1.right);

  // The label's sheet opens for the current row; cancelled it changes
  // nothing, accepted it is one step.
  Choose(table, kTableLabelProperties);
  EXPECT_EQ(sheets.calls, 1);
  EXPECT_EQ(sheets.lastType, kTypeLabel);
  EXPECT_EQ(Position(), start) << "a cancelled sheet changes nothing";
  sheets.answer = kSheetOk;
  Choose(table, kTableLabelProperties);
  EXPECT_EQ(sheets.calls, 2);
  EXPECT_NE(Position(), start);
  Undo(table);
  EXPECT_EQ(Position(), start);
  testsupport::SaveScreenshot(table, "TableLayoutLabelRows");
}

TEST_F(TableLayoutRowCommands, SourcesAndContactsGoToEverySelectedRowInOneStep) {
  CTableLayoutDlg& table = OpenTable();
  ASSERT_EQ(table.GetKind(), kTypeIndividual);
  const std::vector<IRuntimeObject*> people = People();
  ASSERT_GE(people.size(), 3u);
  SelectRows(table, {people[1], people[2]});
  const int32_t sources = CountOf(kTypeSourceCitation);
  const int32_t start = Position();

  // A new source, its sheet cancelled: nothing.
  Choose(table, kTableSourceAssignNew);
  EXPECT_EQ(sheets.calls, 1);
  EXPECT_EQ(sheets.lastType, kTypeSourceCitation);
  EXPECT_EQ(CountOf(kTypeSourceCitation), sources);
  EXPECT_EQ(Position(), start);
  // Accepted: one new source on both rows; one undo takes it all away.
  sheets.answer = kSheetOk;
  Choose(table, kTableSourceAssignNew);
  ASSERT_EQ(CountOf(kTypeSourceCitation), sources + 1);
  const std::vector<void*> onFirst = ListOf(people[1], kPropSources);
  ASSERT_EQ(onFirst.size(), 1u);
  EXPECT_NE(onFirst[0], source);
  EXPECT_EQ(ListOf(people[2], kPropSources), onFirst);
  EXPECT_TRUE(ListOf(people[0], kPropSources).empty()) << "a row not selected";
  Undo(table);
  EXPECT_EQ(Position(), start);
  EXPECT_EQ(CountOf(kTypeSourceCitation), sources);
  EXPECT_TRUE(ListOf(people[1], kPropSources).empty());
  EXPECT_TRUE(ListOf(people[2], kPropSources).empty());

  // An existing source and a contact, chosen in the Pick dialog.
  PtrArray answer;
  answer.Add(source);
  g_rowCommandsPickAnswer = &answer;
  SelectRows(table, {people[1], people[2]});
  Choose(table, kTableSourceAssignExisting);
  EXPECT_EQ(ListOf(people[1], kPropSources), std::vector<void*>{source});
  EXPECT_EQ(ListOf(people[2], kPropSources), std::vector<void*>{source});
  const int32_t withSource = Position();
  EXPECT_NE(withSource, start);
  answer.RemoveAll();
  answer.Add(contact);
  Choose(table, kTableContactAssignExisting);
  EXPECT_EQ(ListOf(people[1], Props::Individual::kContacts), std::vector<void*>{contact});
  EXPECT_EQ(ListOf(people[2], Props::Individual::kContacts), std::vector<void*>{contact});
  Undo(table);
  EXPECT_EQ(Position(), withSource) << "the contacts were one step";
  EXPECT_TRUE(ListOf(people[1], Props::Individual::kContacts).empty());
  EXPECT_TRUE(ListOf(people[2], Props::Individual::kContacts).empty());
  EXPECT_EQ(ListOf(people[1], kPropSources), std::vector<void*>{source});
  Undo(table);
  EXPECT_EQ(Position(), start) << "the sources were one step";
  EXPECT_TRUE(ListOf(people[1], kPropSources).empty());
  EXPECT_TRUE(ListOf(people[2], kPropSources).empty());

  // A new source record from the sources' own menu: its row is current.
  Tool(table, 1209);
  ASSERT_EQ(table.GetKind(), kTypeSourceCitation);
  table.GridWindow().GoToCell(0, 0, 0);
  Choose(table, kTableNewSourceRecord);
  EXPECT_EQ(CountOf(kTypeSourceCitation), sources + 1);
  EXPECT_EQ(table.Grid().GetRowCount(), sources + 1);
  IRuntimeObject* current = table.RowObjects()[static_cast<size_t>(table.Grid().GetCurRow())];
  EXPECT_NE(current, source);
  EXPECT_EQ(current->GetTypeCode(), kTypeSourceCitation);
  testsupport::SaveScreenshot(table, "TableLayoutNewSourceRow");
  Undo(table);
  EXPECT_EQ(Position(), start);
  EXPECT_EQ(CountOf(kTypeSourceCitation), sources);
}

TEST_F(TableLayoutRowCommands, ThePicturesCommandsGoToTheMainWindow) {
  CTableLayoutDlg& table = OpenTable();
  Tool(table, 1204);
  ASSERT_EQ(table.GetKind(), kTypePicture);
  table.GridWindow().SetCurCell(0, 0, 0);
  // The file's facts, kept with the picture until flushed.
  CPictureFileInfo* record = pictures[0]->GetCacheRecord();
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->GetThumbnailSync(), nullptr);
  pictures[0]->RefreshFileInfo();
  ASSERT_GT(pictures[0]->GetFileInfoList().GetLength(), 0);
  Choose(table, kTableFlushPictures, 200);
  EXPECT_EQ(pictures[0]->GetFileInfoList().GetLength(), 0) << "the main window flushed them";
  // Moving the files: the main window's dialog opens.
  testsupport::ModalDialogs dialogs;
  Choose(table, kTableMovePictures, 200);
  EXPECT_EQ(dialogs.Dialogs().size(), 1u);
}

TEST_F(TableLayoutRowCommands, ThePicturePreviewFollowsTheCurrentRow) {
  CTableLayoutDlg& table = OpenTable();
  ASSERT_TRUE(table.Toolbar()->GetToolState(kTablePictureView)) << "shown unless switched off";
  const std::vector<IRuntimeObject*> people = People();
  // A row without a picture opens nothing.
  SelectRows(table, {people[1]});
  EXPECT_FALSE(IsPicturePreviewVisible());
  // The person with a photo: the preview shows it.
  SelectRows(table, {people[0]});
  ASSERT_EQ(table.CurrentRowPicture(), pictures[0]);
  ASSERT_TRUE(IsPicturePreviewVisible());
  EXPECT_EQ(GetPicturePreviewPicture(), pictures[0]);
  testsupport::PumpEvents(200);
  if (wxFrame* preview = GetPicturePreviewWindow()) testsupport::SaveScreenshot(*preview, "TableLayoutPicturePreview");
  // Then a row without one: the preview stays, empty.
  SelectRows(table, {people[2]});
  EXPECT_TRUE(IsPicturePreviewVisible());
  EXPECT_EQ(GetPicturePreviewPicture(), nullptr);

  // The toolbar's button: off, and rows no longer open it.
  Tool(table, kTablePictureView);
  EXPECT_FALSE(IsPicturePreviewVisible());
  EXPECT_TRUE(GetAppFlags() & kAppFlagNoTablePicturePreview);
  EXPECT_FALSE(table.Toolbar()->GetToolState(kTablePictureView));
  SelectRows(table, {people[0]});
  EXPECT_FALSE(IsPicturePreviewVisible());
  // On again: the current row's photo.
  Tool(table, kTablePictureView);
  EXPECT_TRUE(IsPicturePreviewVisible());
  EXPECT_EQ(GetPicturePreviewPicture(), pictures[0]);

  // The pictures' own rows.
  Tool(table, 1204);
  SelectRows(table, {pictures[1]});
  EXPECT_EQ(GetPicturePreviewPicture(), pictures[1]);
  testsupport::SaveScreenshot(table, "TableLayoutPictureRows");
  // The shown picture's row deleted: the preview never keeps it.
  table.DeleteSelectedRows();
  testsupport::PumpEvents(50);
  EXPECT_NE(GetPicturePreviewPicture(), pictures[1]);
  Undo(table);

  // Closed by the user: the button shows it off.
  SelectRows(table, {pictures[0]});
  ASSERT_TRUE(IsPicturePreviewVisible());
  wxFrame* preview = GetPicturePreviewWindow();
  ASSERT_NE(preview, nullptr);
  wxCommandEvent close(wxEVT_MENU, kCmdPreviewClose);
  close.SetEventObject(preview);
  preview->GetEventHandler()->ProcessEvent(close);
  testsupport::PumpEvents(50);
  EXPECT_FALSE(IsPicturePreviewVisible());
  EXPECT_TRUE(GetAppFlags() & kAppFlagNoTablePicturePreview);
  EXPECT_FALSE(table.Toolbar()->GetToolState(kTablePictureView));
  SetAppFlags(GetAppFlags() & ~kAppFlagNoTablePicturePreview);
}

}  // namespace
