// Editing the grid without its window: the one commit path the owner can
// refuse, the keys that open an editor, the edit history through that path,
// pasting cell by cell, copying ranges, find and replace, and sorting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridEditor.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/dates/DateValue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "support/TestSupport.h"

namespace {

// The owner of the grid: answers every notification through a function and
// records what it saw.
class EditOwner final : public CGridCallback {
 public:
  std::function<intptr_t(GridNotify&)> answer;
  std::function<bool(int32_t row, int32_t column)> readOnly;
  std::vector<GridNotify> seen;
  intptr_t OnNotify(GridNotify& n) override {
    seen.push_back(n);
    return answer ? answer(n) : n.result;
  }
  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (code == kGridCellDataPrepare && readOnly) cell.readOnly = readOnly(cell.rowIndex, cell.columnNumber);
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const GridNotify& n : seen) out.push_back(n.code);
    return out;
  }
  bool Saw(int32_t code) const {
    for (const GridNotify& n : seen)
      if (n.code == code) return true;
    return false;
  }
};

// Commits store the text; everything else keeps its pre-set result.
intptr_t StoreCommits(GridNotify& n) { return n.code == GN_ENDEDITCOMMIT ? kGridEditStoreText : n.result; }

int32_t AddEditColumn(CGrid& grid, int32_t id, uint32_t kind = kGridCellEdit) {
  GridColumnDesc desc;
  desc.mask = kGridColDescId | kGridColDescHeader | kGridColDescWidth | kGridColDescFlags | kGridColDescEditor;
  desc.id = id;
  desc.header = "H";
  desc.widthWord = 60;
  desc.flagsValue = kind << kGridColKindShift;
  desc.flagsMask = kGridColKindMask;
  desc.editor = &GridHeadlessEditorFactory;
  return grid.InsertColumn(-1, &desc);
}

void AddTextRow(CGrid& grid, std::vector<const char*> texts, uintptr_t data) {
  texts.push_back(nullptr);
  GridAddRowTexts(grid, texts.data(), data);
}

std::string CellOf(CGrid& grid, int32_t row, int32_t column) {
  TextBuffer scratch;
  const char* packed = grid.GetCellText(row, column, scratch);
  std::u16string wide;
  if (packed) AppendPackedToWide(wide, packed);
  return U16ToUtf8(wide);
}

std::vector<std::string> ColumnOf(CGrid& grid, int32_t column) {
  std::vector<std::string> out;
  for (int32_t r = 0; r < grid.GetRowCount(); ++r) out.push_back(CellOf(grid, r, column));
  return out;
}

// A grid of `rows` x `columns` editable cells "r<row>c<column>", owner
// storing commits.
struct EditGrid {
  CGrid grid;
  EditOwner owner;
  EditGrid(int32_t rows, int32_t columns) {
    grid.SetCallback(&owner);
    owner.answer = &StoreCommits;
    for (int32_t c = 0; c < columns; ++c) AddEditColumn(grid, 100 + c);
    for (int32_t r = 0; r < rows; ++r) {
      std::vector<std::string> texts;
      for (int32_t c = 0; c < columns; ++c) texts.push_back(testsupport::Numbered(testsupport::Numbered("r", r) + "c", c));
      std::vector<const char*> pointers;
      for (const std::string& t : texts) pointers.push_back(t.c_str());
      AddTextRow(grid, pointers, static_cast<uintptr_t>(r + 1));
    }
  }
  ~EditGrid() { grid.SetCallback(nullptr); }
};

GridEditRequest KeyRequest(uint32_t key) {
  GridEditRequest request;
  request.mask = kGridEditKey;
  request.key = key;
  return request;
}

}  // namespace

TEST(GridEditingCommit, TheOwnerSeesEveryCommitAndARefusalKeepsTheTypedText) {
  EditGrid g(2, 2);
  g.grid.SetCurrent(1, 1);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2)), 1);
  CGridCellEditor* editor = g.grid.GetEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetText(), u"r1c1");
  EXPECT_TRUE(editor->IsShown());
  EXPECT_TRUE(editor->HasFocus());
  EXPECT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2)), 0) << "one editor at a time";

  editor->SetText(u"typed");
  g.owner.answer = [](GridNotify& n) -> intptr_t { return n.code == GN_ENDEDITCOMMIT ? -1 : n.result; };
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 0);
  ASSERT_TRUE(g.grid.IsEditing()) << "refused: the editor stays open";
  EXPECT_EQ(g.grid.GetEditor()->GetText(), u"typed");
  EXPECT_EQ(CellOf(g.grid, 1, 1), "r1c1");

  g.owner.answer = &StoreCommits;
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1);
  EXPECT_FALSE(g.grid.IsEditing());
  EXPECT_EQ(CellOf(g.grid, 1, 1), "typed");
  ASSERT_EQ(g.owner.Codes(), (std::vector<int32_t>{GN_ENDEDITCOMMIT}));
  EXPECT_EQ(g.owner.seen[0].rowData, 2u);
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1) << "no editor: nothing to end";

  // An unchanged commit is a cancel without notification 25.
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2)), 1);
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1);
  EXPECT_EQ(g.owner.Codes(), (std::vector<int32_t>{GN_ENDEDITCANCEL}));
  // A cancel restores the text, tells the owner and stores nothing, even
  // when the owner answers with the store bit.
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest('x')), 1);
  g.owner.seen.clear();
  g.owner.answer = [](GridNotify&) -> intptr_t { return kGridEditStoreText; };
  EXPECT_EQ(g.grid.EndEdit(kGridEndCancel, true), 1);
  EXPECT_EQ(g.owner.Codes(), (std::vector<int32_t>{GN_EDITCANCELLED, GN_ENDEDITCANCEL}));
  EXPECT_EQ(CellOf(g.grid, 1, 1), "typed");
}

TEST(GridEditingCommit, KeysChooseTheStartingTextAndTheCaret) {
  struct Case {
    uint32_t key;
    const char16_t* text;
    int32_t caret;
    char16_t posted;
  };
  const Case cases[] = {
      {'q', u"q", 1, u'q'},          // a character replaces the text
      {kGridKeyF2, u"Lyon", 4, 0},   // the text, caret at the end
      {kGridKeyEnd, u"Lyon", 4, 0},
      {kGridKeyHome, u"Lyon", 0, 0}, // caret at the start
      {kGridKeyBackspace, u"", 0, 0},
      {kGridKeyDelete, u"", 0, 0},
  };
  for (const Case& c : cases) {
    EditGrid g(1, 1);
    GridSetCellText(g.grid, 0, 0, "Lyon");
    g.grid.SetCurrent(0, 0);
    ASSERT_EQ(g.grid.BeginEdit(KeyRequest(c.key)), 1) << c.key;
    CGridCellEditor& editor = *g.grid.GetEditor();
    EXPECT_EQ(editor.GetText(), c.text) << c.key;
    EXPECT_EQ(editor.InitialText(), u"Lyon") << "the editor knows the cell's text: " << c.key;
    int32_t from = -1, to = -1;
    editor.GetSelection(from, to);
    EXPECT_EQ(from, c.caret) << c.key;
    EXPECT_EQ(to, c.caret) << c.key;
    EXPECT_EQ(editor.PostedKey(), c.posted) << c.key;
    g.grid.EndEdit(kGridEndCancel, false);
  }
  // A check-box column keeps its text when a character opens it.
  EditGrid g(0, 0);
  AddEditColumn(g.grid, 7, kGridCellCheck);
  AddTextRow(g.grid, {"1Yes"}, 9);
  g.grid.SetCurrent(0, 0);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest(' ')), 1);
  EXPECT_EQ(g.grid.GetEditor()->GetText(), u"1Yes");
}

TEST(GridEditingCommit, ReadOnlyCellsAndTheOwnersChoiceOfEditor) {
  EditGrid g(2, 2);
  g.owner.readOnly = [](int32_t row, int32_t column) { return row == 0 && column == 1; };
  g.grid.SetCurrent(0, 1);
  EXPECT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2)), 0) << "prepared read-only";
  EXPECT_EQ(g.grid.HistorySize(), 0);
  // A forced factory edits it all the same.
  EXPECT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2), &GridHeadlessEditorFactory), 1);
  g.grid.EndEdit(kGridEndCancel, false);
  // An owner that does not want the editor shown or kept closes it at once.
  g.owner.answer = [](GridNotify& n) -> intptr_t { return n.code == GN_EDITORCREATED ? 0 : n.result; };
  g.grid.SetCurrent(1, 0);
  EXPECT_EQ(g.grid.BeginEdit(KeyRequest(kGridKeyF2)), 0);
  EXPECT_FALSE(g.grid.IsEditing());
  EXPECT_EQ(g.grid.HistorySize(), 0) << "an edit that changed nothing leaves no undo step";
}

TEST(GridEditingCommit, APlaceholderAsksTheOwnerForItsRow) {
  EditGrid g(1, 1);
  g.grid.InsertPlaceholder(-1, false);
  ASSERT_EQ(g.grid.GetRowCount(), 2);
  g.owner.answer = [&](GridNotify& n) -> intptr_t {
    if (n.code == GN_CREATENEWROW) {
      // The owner turns the placeholder into its new row.
      n.row->data = 77;
      return 77;
    }
    return StoreCommits(n);
  };
  g.grid.SetCurrent(1, 0);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest('N')), 1);
  EXPECT_FALSE(g.grid.GetRowRecord(1)->IsPlaceholder());
  EXPECT_EQ(g.grid.GetPendingNewRowData(), 77u);
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1);
  EXPECT_EQ(CellOf(g.grid, 1, 0), "N");
  // An owner that makes no row: no editor.
  g.grid.InsertPlaceholder(-1, false);
  g.owner.answer = [](GridNotify& n) -> intptr_t { return n.code == GN_CREATENEWROW ? 0 : n.result; };
  g.grid.SetCurrent(2, 0);
  EXPECT_EQ(g.grid.BeginEdit(KeyRequest('N')), 0);
}

TEST(GridEditingCommit, AnOwnerThatRemovesTheRowDuringTheCommitIsNotWrittenInto) {
  EditGrid g(2, 1);
  g.grid.SetCurrent(0, 0);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest('z')), 1);
  g.owner.answer = [&](GridNotify& n) -> intptr_t {
    if (n.code == GN_ENDEDITCOMMIT) GridDeleteRowByData(g.grid, 1);
    return StoreCommits(n);
  };
  EXPECT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1);
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"r1c0"}));
}

TEST(GridEditingHistory, UndoAndRedoOfACellEditGoThroughTheCommitPath) {
  EditGrid g(2, 2);
  EXPECT_EQ(g.grid.SetCellText(0, 1, u"first"), 1);
  EXPECT_EQ(g.grid.SetCellText(1, 0, u"second"), 1);
  EXPECT_EQ(g.grid.HistorySize(), 2);
  EXPECT_EQ(g.grid.Undo(), 1);
  EXPECT_EQ(CellOf(g.grid, 1, 0), "r1c0");
  EXPECT_EQ(g.grid.Undo(), 0);
  EXPECT_EQ(CellOf(g.grid, 0, 1), "r0c1");
  EXPECT_EQ(g.grid.Undo(), -1);
  EXPECT_EQ(g.grid.Redo(), 0);
  EXPECT_EQ(CellOf(g.grid, 0, 1), "first");
  EXPECT_EQ(g.grid.HistorySize(), 2) << "replaying adds no entries";

  // The owner refuses the redo: the cell and the history stay.
  g.owner.answer = [](GridNotify& n) -> intptr_t { return n.code == GN_ENDEDITCOMMIT ? -1 : n.result; };
  EXPECT_EQ(g.grid.Redo(), -1);
  EXPECT_EQ(CellOf(g.grid, 1, 0), "r1c0");
  EXPECT_FALSE(g.grid.IsEditing()) << "a refused replay leaves no editor open";
  g.owner.answer = &StoreCommits;
  EXPECT_EQ(g.grid.Redo(), 1);
  EXPECT_EQ(CellOf(g.grid, 1, 0), "second");

  // After a sort the entry finds its row by record and data.
  EXPECT_EQ(g.grid.Undo(), 1);
  g.grid.Sort(0, -1);
  EXPECT_EQ(g.grid.Redo(), 0) << "row data 2 now shows first";
  EXPECT_EQ(CellOf(g.grid, 0, 0), "second");
}

TEST(GridEditingPaste, BlockGeometryFromTheCurrentCell) {
  EditGrid g(5, 4);
  g.grid.SetCurrent(2, 1);
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.PasteText(u"A\tB\r\nC"), 3);
  EXPECT_EQ(CellOf(g.grid, 2, 1), "A");
  EXPECT_EQ(CellOf(g.grid, 2, 2), "B");
  EXPECT_EQ(CellOf(g.grid, 3, 1), "C");
  EXPECT_EQ(CellOf(g.grid, 3, 2), "r3c2");
  EXPECT_EQ(g.owner.seen.front().code, GN_MULTICHANGEBEGIN);
  EXPECT_EQ(g.owner.seen.front().argA, kGridArgPaste);
  EXPECT_EQ(g.owner.seen.back().code, GN_MULTICHANGEEND);

  // LF alone, a lone CR and a trailing line break: each line break is one
  // row down; nothing is written below the last line.
  g.grid.SetCurrent(0, 0);
  EXPECT_EQ(g.grid.PasteText(u"x\ny\rz\r\n"), 3);
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"x", "y", "z", "r3c0", "r4c0"}));
  // Past the last row and the last column nothing is written (those cells
  // are passed over as cells that cannot be edited).
  g.grid.SetCurrent(4, 3);
  EXPECT_EQ(g.grid.PasteText(u"p\tq\r\nr"), 3);
  EXPECT_EQ(g.grid.GetRowCount(), 5);
  EXPECT_EQ(CellOf(g.grid, 4, 3), "p");
}

TEST(GridEditingPaste, ReadOnlyCellsAreSkippedAndARefusalAsks) {
  EditGrid g(3, 3);
  g.owner.readOnly = [](int32_t row, int32_t column) { return column == 1; };
  MessageBoxRecorder boxes(IDYES);
  g.grid.SetCurrent(0, 0);
  g.grid.PasteText(u"a\tb\tc");
  EXPECT_EQ(ColumnOf(g.grid, 1)[0], "r0c1");
  EXPECT_EQ(CellOf(g.grid, 0, 2), "c");
  EXPECT_TRUE(boxes.boxes().empty()) << "read-only cells are passed silently";

  // The owner refuses "bad": asked once (text remains), answered No: stop.
  g.owner.readOnly = nullptr;
  g.owner.answer = [&](GridNotify& n) -> intptr_t {
    if (n.code != GN_ENDEDITCOMMIT) return n.result;
    return n.editor->GetText() == u"bad" ? -1 : kGridEditStoreText;
  };
  boxes.QueueAnswer(IDNO);
  g.grid.SetCurrent(1, 0);
  EXPECT_EQ(g.grid.PasteText(u"ok\tbad\tlater"), 1);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // The question names the refused text in words the user can answer.
  EXPECT_NE(boxes.LastText().find("'bad'"), std::string::npos) << boxes.LastText();
  EXPECT_NE(boxes.LastText().find("pasting"), std::string::npos) << boxes.LastText();
  EXPECT_EQ(boxes.boxes()[0].type & 0xF, static_cast<uint32_t>(MB_YESNOCANCEL));
  EXPECT_TRUE(boxes.boxes()[0].type & MB_ICONQUESTION);
  EXPECT_EQ(CellOf(g.grid, 1, 2), "r1c2") << "No stops the paste";
  EXPECT_FALSE(g.grid.IsEditing());
  // Yes goes on.
  boxes.QueueAnswer(IDYES);
  g.grid.SetCurrent(2, 0);
  EXPECT_EQ(g.grid.PasteText(u"ok\tbad\tlater"), 2);
  EXPECT_EQ(CellOf(g.grid, 2, 2), "later");
  // A refusal of the last cell asks nothing: there is nothing left to paste.
  const size_t asked = boxes.boxes().size();
  g.grid.SetCurrent(0, 0);
  g.grid.PasteText(u"bad");
  EXPECT_EQ(boxes.boxes().size(), asked);
}

TEST(GridEditingPaste, HoldingEscapeStopsPasteAndEraseColumnEmptiesTheRest) {
  EditGrid g(4, 1);
  int asked = 0;
  g.grid.isEscapeHeld = [&] { return ++asked >= 2; };
  g.grid.SetCurrent(0, 0);
  EXPECT_EQ(g.grid.PasteText(u"a\nb\nc\nd"), 2);
  EXPECT_TRUE(g.grid.EscapeStopped());
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"a", "b", "r2c0", "r3c0"}));
  g.grid.isEscapeHeld = nullptr;
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.EraseColumn(1, 0), 3);
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"a", "", "", ""}));
  EXPECT_EQ(g.owner.seen.front().argA, kGridArgEraseColumn);
  // Each erased cell is one undo step.
  EXPECT_EQ(g.grid.Undo(), 3);
  EXPECT_EQ(CellOf(g.grid, 3, 0), "r3c0");
}

TEST(GridEditingCopy, TabsAndLineBreaksBecomeSpacesAndAnOpenQuoteIsClosed) {
  EditGrid g(0, 3);
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags;
  desc.flagsValue = kGridCellMultiLink << kGridColKindShift;
  desc.flagsMask = kGridColKindMask;
  g.grid.SetColumn(2, &desc);
  AddTextRow(g.grid, {"\"open", "a\tb", "x\ty"}, 1);
  AddTextRow(g.grid, {"\"closed\"", "line\r\nbreak", "\""}, 2);
  g.grid.InsertPlaceholder(-1, false);
  std::u16string text;
  g.grid.CopyRange(0, 99, 0, 2, true, text);
  EXPECT_EQ(text, u"H\tH\tH\r\n\"open\"\ta b\tx\ty\r\n\"closed\"\tline  break\t\"\"");
  text.clear();
  g.grid.CopyRange(1, 1, 1, 1, false, text);
  EXPECT_EQ(text, u"line  break");
  // Hidden columns are left out; style 0x100 drops the header.
  g.grid.ShowColumn(1, true);
  g.grid.SetStyle(kGridStyleNoHeader, kGridStyleNoHeader);
  text.clear();
  g.grid.CopyRange(0, 0, 0, 2, true, text);
  EXPECT_EQ(text, u"\"open\"\tx\ty");
}

TEST(GridEditingFind, ReplaceWithoutReplaceAllReplacesThisMatchAndShowsTheNext) {
  EditGrid g(0, 2);
  for (const char* name : {"Anna Berg", "Ben", "anna", "Cara", "ANNA lee"}) AddTextRow(g.grid, {name, "x"}, 1);
  GridSearch search;
  search.column = 0;
  search.startRow = 0;
  search.find = u"anna";
  search.replacement = u"Hanna";
  EXPECT_EQ(g.grid.FindReplace(search), 2) << "the replaced match and the next one";
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"Hanna Berg", "Ben", "anna", "Cara", "ANNA lee"}));
  EXPECT_EQ(g.grid.GetCurRow(), 2);
  EXPECT_EQ(search.startRow, 2);
  // Match case and entire cells.
  search.startRow = 0;
  search.options = kGridFindMatchCase | kGridFindEntireCells;
  search.replacement = nullptr;
  EXPECT_EQ(g.grid.FindReplace(search), 1);
  EXPECT_EQ(g.grid.GetCurRow(), 2);
  // Replace all, case blind: the first occurrence in each cell.
  search.options = kGridFindReplaceAll;
  search.replacement = u"Z";
  search.startRow = 3;
  EXPECT_EQ(g.grid.FindReplace(search), 3);
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"HZ Berg", "Ben", "Z", "Cara", "Z lee"}));
  // An empty find text finds empty cells only; nothing found: 0.
  search.options = 0;
  search.replacement = nullptr;
  search.find = u"";
  EXPECT_EQ(g.grid.FindReplace(search), 0);
  GridSetCellText(g.grid, 3, 0, "");
  EXPECT_EQ(g.grid.FindReplace(search), 1);
  EXPECT_EQ(g.grid.GetCurRow(), 3);
}

// A replace-all is one step of the history; groups nest, and the edits
// around a group stay steps of their own.
TEST(GridEditingHistory, AReplaceAllAndAGroupAreUndoneAndRedoneInOneStep) {
  EditGrid g(0, 1);
  for (const char* name : {"red", "blue", "red sky", "Red"}) AddTextRow(g.grid, {name}, 1);
  ASSERT_EQ(g.grid.SetCellText(1, 0, u"green"), 1);
  GridSearch search;
  search.column = 0;
  search.find = u"red";
  search.replacement = u"pink";
  search.options = kGridFindReplaceAll;
  EXPECT_EQ(g.grid.FindReplace(search), 3);
  const std::vector<std::string> replaced = {"pink", "green", "pink sky", "pink"};
  EXPECT_EQ(ColumnOf(g.grid, 0), replaced);
  g.grid.BeginUndoGroup();
  g.grid.BeginUndoGroup();
  ASSERT_EQ(g.grid.SetCellText(0, 0, u"a"), 1);
  g.grid.EndUndoGroup();
  ASSERT_EQ(g.grid.SetCellText(2, 0, u"b"), 1);
  g.grid.EndUndoGroup();
  g.grid.EndUndoGroup();  // one end too many changes nothing
  ASSERT_EQ(g.grid.SetCellText(3, 0, u"c"), 1);
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"a", "green", "b", "c"}));
  g.grid.Undo();
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"a", "green", "b", "pink"}));
  g.grid.Undo();
  EXPECT_EQ(ColumnOf(g.grid, 0), replaced) << "the nested group as one step";
  g.grid.Undo();
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"red", "green", "red sky", "Red"}));
  g.grid.Undo();
  EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"red", "blue", "red sky", "Red"}));
  EXPECT_FALSE(g.grid.CanUndo());
  g.grid.Redo();
  g.grid.Redo();
  EXPECT_EQ(ColumnOf(g.grid, 0), replaced);
  // Through the message interface: a dialog of the grid marks it.
  EXPECT_EQ(g.grid.Dispatch(GM_ISDIALOGOPEN, 0, 0), 0);
  g.grid.SetDialogOpen(kGridDialogFindReplace, true);
  EXPECT_EQ(g.grid.Dispatch(GM_ISDIALOGOPEN, kGridDialogFindReplace, 0), 1);
  EXPECT_EQ(g.grid.Dispatch(GM_ISDIALOGOPEN, kGridDialogColumnProperties, 0), 0);
  EXPECT_EQ(g.grid.Dispatch(GM_COLUMNPROPERTIES, 0, 0), 0) << "no window, no dialog";
}

TEST(GridEditingFind, ASearchAcrossTheGridWalksRowsAndColumnsAndWraps) {
  EditGrid g(0, 3);
  AddTextRow(g.grid, {"Lyon", "-", "Oslo"}, 1);
  AddTextRow(g.grid, {"-", "Rome", "-"}, 2);
  AddTextRow(g.grid, {"Riga", "-", "-"}, 3);
  GridSearch search;
  search.column = -1;
  search.find = u"o";
  std::vector<std::pair<int32_t, int32_t>> visited;
  search.startRow = 0;
  search.startPosition = 0;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(g.grid.FindReplace(search), 1);
    visited.emplace_back(g.grid.GetCurRow(), g.grid.GetCurColumn());
    search.startPosition = g.grid.GetCurColumn();
  }
  // From Lyon: Oslo in the same row, Rome below, then round to Lyon again.
  EXPECT_EQ(visited, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 1}, {0, 0}, {0, 2}}));
  search.find = u"nowhere";
  EXPECT_EQ(g.grid.FindReplace(search), 0);
}

TEST(GridEditingSort, EmptiesFollowInTheirOldOrderThenThePendingRowAndThePlaceholder) {
  EditGrid g(0, 1);
  const char* texts[] = {"pear", "", "apple", "", "fig"};
  for (uintptr_t i = 0; i < 5; ++i) AddTextRow(g.grid, {texts[i]}, i + 1);
  g.grid.InsertPlaceholder(-1, false);
  g.owner.answer = [&](GridNotify& n) -> intptr_t {
    if (n.code == GN_CREATENEWROW) {
      n.row->data = 9;
      return 9;
    }
    return StoreCommits(n);
  };
  g.grid.SetCurrent(5, 0);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest('k')), 1);
  ASSERT_EQ(g.grid.EndEdit(kGridEndCommit, true), 1);
  g.grid.InsertPlaceholder(-1, false);
  GridColumnDesc desc;
  desc.mask = kGridColDescFlags;
  desc.flagsValue = kGridSortKeyStored;
  desc.flagsMask = kGridColSortKeyMask;
  g.grid.SetColumn(0, &desc);
  for (int direction : {1, -1}) {
    g.owner.seen.clear();
    g.grid.Sort(0, direction);
    std::vector<uintptr_t> order;
    for (int32_t r = 0; r < g.grid.GetRowCount(); ++r) order.push_back(g.grid.GetRowData(r));
    const std::vector<uintptr_t> sorted = direction > 0 ? std::vector<uintptr_t>{3, 5, 1} : std::vector<uintptr_t>{1, 5, 3};
    std::vector<uintptr_t> expected = sorted;
    for (uintptr_t tail : {2u, 4u, 9u}) expected.push_back(tail);
    expected.push_back(g.grid.GetRowRecord(g.grid.GetRowCount() - 1)->data);
    EXPECT_EQ(order, expected) << "direction " << direction;
    EXPECT_TRUE(g.grid.GetRowRecord(g.grid.GetRowCount() - 1)->IsPlaceholder());
    ASSERT_FALSE(g.owner.seen.empty());
    EXPECT_EQ(g.owner.seen.front().code, GN_BEFORESORT);
    EXPECT_EQ(g.owner.seen.front().argB, static_cast<intptr_t>(kGridSortKeyStored));
    EXPECT_EQ(g.owner.seen.back().code, GN_AFTERSORT);
  }
}

TEST(GridEditingSort, ARefusedOpenEditStopsTheSortAndLongSortsShowTheWaitCursor) {
  EditGrid g(6, 1);
  g.grid.SetCurrent(0, 0);
  ASSERT_EQ(g.grid.BeginEdit(KeyRequest('z')), 1);
  g.owner.answer = [](GridNotify& n) -> intptr_t { return n.code == GN_ENDEDITCOMMIT ? -1 : n.result; };
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.Sort(0, -1), 0);
  EXPECT_FALSE(g.owner.Saw(GN_BEFORESORT));
  EXPECT_EQ(g.grid.GetRowData(0), 1u);
  g.owner.answer = &StoreCommits;
  g.grid.EndEdit(kGridEndCancel, false);

  std::vector<bool> busy;
  g.grid.onBusy = [&](bool on) { busy.push_back(on); };
  g.grid.Sort(0, 1);
  EXPECT_TRUE(busy.empty()) << "a few rows sort at once";
  EditGrid big(5001, 1);
  big.grid.onBusy = [&](bool on) { busy.push_back(on); };
  big.grid.Sort(0, -1);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST(GridEditingSort, KeyKindsNumbersLooseCollationAndDates) {
  // Loose collation: case, accents and symbols count for nothing, so such
  // rows keep their order; plain collation puts lower case first.
  {
    EditGrid g(0, 1);
    for (const char* t : {"emile", "Émile", "e-mile", "Dora"}) AddTextRow(g.grid, {t}, 1);
    GridSetSortKeyKind(g.grid, kGridSortKeyLocaleLoose);
    g.grid.Sort(0, 1);
    EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"Dora", "emile", "Émile", "e-mile"}));
  }
  {
    EditGrid g(0, 1);
    for (const char* t : {"10", "9", "100", "8a"}) AddTextRow(g.grid, {t}, 1);
    GridColumnDesc desc;
    // Numbers compare the stored texts, not their collation keys.
    desc.mask = kGridColDescCompare | kGridColDescAddFlags;
    desc.compare = &GridNumericCompare;
    desc.addFlags = kGridSortKeyStored;
    g.grid.SetColumn(0, &desc);
    g.grid.Sort(0, 1);
    EXPECT_EQ(ColumnOf(g.grid, 0), (std::vector<std::string>{"8a", "9", "10", "100"}));
  }
  {
    // Dates by their sort value through the callback's key; the row's data
    // is the date.
    std::vector<DateValue> dates(5);
    auto full = [](int32_t year, int32_t month, int32_t day) {
      DateValue d;
      d.flags = DateValue::kFullDate;
      d.year = year;
      d.month = month;
      d.day = day;
      return d;
    };
    dates[0] = full(2001, 3, 4);
    dates[2] = full(1999, 12, 31);
    dates[3] = full(2001, 3, 3);
    dates[4].flags = DateValue::kYear | DateValue::kNegative;  // 44 BC
    dates[4].year = 44;
    struct DateOwner final : public CGridCallback {
      const std::vector<DateValue>* dates = nullptr;
      intptr_t OnNotify(GridNotify& n) override { return n.result; }
      void GetCellData(int32_t code, GridCellContext& cell) override {
        if (code == kGridCellDataSortKey) GridDateSortKey((*dates)[cell.row->data], cell.text);
      }
    } owner;
    owner.dates = &dates;
    CGrid grid;
    grid.SetCallback(&owner);
    GridEnsureColumns(grid, 1);
    const char* shown[] = {"4 Mar 2001", "", "31 Dec 1999", "3 Mar 2001", "44 BC"};
    for (uintptr_t i = 0; i < 5; ++i) AddTextRow(grid, {shown[i]}, i);
    GridSetSortKeyKind(grid, kGridSortKeyCallback);
    grid.Sort(0, 1);
    EXPECT_EQ(ColumnOf(grid, 0), (std::vector<std::string>{"44 BC", "31 Dec 1999", "3 Mar 2001", "4 Mar 2001", ""}));
    grid.Sort(0, -1);
    EXPECT_EQ(ColumnOf(grid, 0), (std::vector<std::string>{"4 Mar 2001", "3 Mar 2001", "31 Dec 1999", "44 BC", ""}));
    grid.SetCallback(nullptr);
  }
}

// An owner that refuses a paste, an erase or a replace as it begins (a
// protected document) gets no cell changed, no end notice and no question
// per cell; a search that only finds is told apart and never refused.
TEST(GridEditingPaste, AnOwnerRefusesTheWholeOperationAtItsStart) {
  EditGrid g(4, 2);
  const std::vector<std::string> before = ColumnOf(g.grid, 0);
  g.owner.answer = [](GridNotify& n) -> intptr_t {
    if (n.code == GN_MULTICHANGEBEGIN && (n.argA != kGridArgFindReplace || n.argB != 0)) return -1;
    return StoreCommits(n);
  };
  MessageBoxRecorder boxes(IDYES);
  g.grid.SetCurrent(0, 0);
  g.owner.seen.clear();
  EXPECT_EQ(g.grid.PasteText(u"A\r\nB\r\nC"), 0);
  EXPECT_EQ(g.grid.EraseColumn(0, 0), 0);
  GridSearch replace;
  replace.column = 0;
  replace.find = u"r1c0";
  replace.replacement = u"X";
  EXPECT_EQ(g.grid.FindReplace(replace), 0);
  EXPECT_EQ(ColumnOf(g.grid, 0), before);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(g.owner.Saw(GN_MULTICHANGEEND));
  EXPECT_FALSE(g.owner.Saw(GN_EDITORCREATED));
  EXPECT_FALSE(g.grid.IsEditing());
  // Finding alone goes on.
  GridSearch find;
  find.column = 0;
  find.find = u"r2c0";
  EXPECT_EQ(g.grid.FindReplace(find), 1);
  EXPECT_EQ(g.grid.GetCurRow(), 2);
}
