#pragma once
// The grid's records, flag words and message numbers: everything an owner
// of a grid and the grid's own window share. Nothing here needs a display;
// the window of the grid is built over this model.
//
// Columns are named two ways. The column number is the index in the creation
// order: the index of the column's text within each row, the number passed
// to the callback; it changes only when a column is inserted or deleted
// before it. The display position is the index in the display order; moving
// and reversing columns change only that.
//
// Row data words are pointer-sized (an object pointer, an identifier or a
// text pointer of the owner). Texts handed to the grid are UTF-8; the grid
// keeps them as PackedTexts (foundation/text/PackedText.h).

#include <cstdint>

#include "foundation/text/TextBuffer.h"
#include "platform/WindowHandle.h"

class CGrid;
class CGridCellEditor;
class CGridCellPainter;
struct GridRow;
struct GridColumn;

// ---------------------------------------------------------------------------
// Message numbers: each is a method of CGrid (CGrid::Dispatch routes the
// numbers to them for callers that hold only a number).
enum GridMessage : uint32_t {
  GM_NOTIFY = 10024,
  GM_SENDNOTIFY = 10025,
  GM_SETCALLBACK = 10026,
  GM_RELAYOUT = 10027,
  GM_SETSTYLE = 10028,
  GM_HITTEST = 10029,
  GM_ENSURECOLUMNS = 10030,
  GM_SIZETOCONTENT = 10031,
  GM_SAVELAYOUT = 10032,
  GM_LOADLAYOUT = 10033,
  GM_COPYTEXT = 10036,
  GM_SETLAYOUTVERSION = 10037,
  GM_SETALTNAMECAPTION = 10038,
  GM_ISDIALOGOPEN = 10039,
  GM_SETROWHEIGHT = 10042,
  GM_SETALLCOLUMNS = 10043,
  GM_INSERTCOLUMN = 10044,
  GM_DELETECOLUMN = 10045,
  GM_DELETEALLCOLUMNS = 10046,
  GM_GETCOLUMNCOUNT = 10047,
  GM_SETCOLUMN = 10048,
  GM_GETCOLUMN = 10049,
  GM_GETCOLUMNBYID = 10050,
  GM_GETCOLUMNBYVALUE = 10051,
  GM_FINDCOLUMN = 10052,
  GM_RESERVED = 10053,
  GM_SHOWCOLUMN = 10056,
  GM_REVERSECOLUMNS = 10057,
  GM_COLUMNPROPERTIES = 10058,
  GM_TOGGLECHECKCOLUMN = 10059,
  GM_TYPEAHEAD = 10060,
  GM_GETPAGEROWS = 10061,
  GM_SORT = 10062,
  GM_RESORT = 10063,
  GM_CLEARSORTMARKS = 10064,
  GM_GETSORTCOLUMN = 10065,
  GM_SETCOLUMNWIDTH = 10066,
  GM_ADDROW = 10074,
  GM_SETCALLBACKROWS = 10075,
  GM_INSERTPLACEHOLDER = 10076,
  GM_DELETEROW = 10077,
  GM_DELETEROWS = 10078,
  GM_REMOVEROW = 10079,
  GM_DELETEALLROWS = 10080,
  GM_GETROWCOUNT = 10081,
  GM_SETROW = 10082,
  GM_GETROW = 10083,
  GM_GETROWRECORD = 10084,
  GM_GETROWINDEX = 10085,
  GM_FINDROWBYTEXT = 10086,
  GM_FINDROWBYDATA = 10087,
  GM_DELETESELECTED = 10092,
  GM_GETROWDATA = 10096,
  GM_GETALLDATA = 10097,
  GM_SETCURROW = 10098,
  GM_SELECTROWBYDATA = 10099,
  GM_SELECTROWS = 10100,
  GM_SETCURBYDATAANDID = 10101,
  GM_APPLYFILTER = 10102,
  GM_GETCURROW = 10104,
  GM_GETCURDATA = 10105,
  GM_GETSELECTED = 10106,
  GM_HASSELECTION = 10107,
  GM_MOVEROW = 10108,
  GM_MOVECURROW = 10109,
  GM_GETCHECKED = 10110,
  GM_SETCHECKED = 10111,
  GM_REPAINTROW = 10112,
  GM_GETCELLTEXT = 10113,
  GM_BEGINEDIT = 10114,
  GM_ENDEDIT = 10115,
  GM_GETCURCELLCOLOUR = 10117,
  GM_SETCURCELL = 10119,
  GM_SETSORTKEYKIND = 10123,
  GM_SETCURBYDATA = 10131,
  GM_SETCURBYINDEX = 10132,
  GM_COMBO_RESETCONTENT = 331,  // the combo's reset: as GM_DELETEALLROWS(0)
  GM_COMBO_ADDSTRING = 0x726,   // data word; 8-bit text
  GM_SETEMPTYTEXT = 0x91B,      // 0; UTF-16 text shown by an empty grid
};

// ---------------------------------------------------------------------------
// Column flags
inline constexpr uint32_t kGridColFilterActive = 0x00000001;
inline constexpr uint32_t kGridColSortedUp = 0x00000400;
inline constexpr uint32_t kGridColSortedDown = 0x00000800;
inline constexpr uint32_t kGridColSortMarks = 0x00000C00;
inline constexpr uint32_t kGridColSortKeyMask = 0x0000F000;
inline constexpr uint32_t kGridColRightAligned = 0x00010000;
inline constexpr uint32_t kGridColHidden = 0x00040000;
inline constexpr uint32_t kGridColReadOnly = 0x00080000;
inline constexpr uint32_t kGridColFixedWidth = 0x00100000;
inline constexpr uint32_t kGridColNoVertLine = 0x00200000;
inline constexpr uint32_t kGridColHover = 0x00400000;
inline constexpr uint32_t kGridColPressed = 0x00800000;
inline constexpr uint32_t kGridColKindMask = 0x0F000000;
inline constexpr int kGridColKindShift = 24;
// The flag bits a saved layout restores.
inline constexpr uint32_t kGridColLayoutFlags = kGridColHidden | kGridColSortMarks;

// Sort-key kinds (column flags & kGridColSortKeyMask).
inline constexpr uint32_t kGridSortKeyLocale = 0x0000;
inline constexpr uint32_t kGridSortKeyWide = 0x1000;
inline constexpr uint32_t kGridSortKeyStored = 0x2000;
inline constexpr uint32_t kGridSortKeyCallback = 0x3000;
inline constexpr uint32_t kGridSortKeyLocaleLoose = 0x4000;

// Cell kinds (column flags bits 24-27).
enum GridCellKind : uint32_t {
  kGridCellText = 0,
  kGridCellEdit = 1,
  kGridCellEditSuggest = 2,
  kGridCellCheck = 3,
  kGridCellList = 4,
  kGridCellListFilled = 5,
  kGridCellCombo = 6,
  kGridCellComboFilled = 7,
  kGridCellLink = 8,
  kGridCellMultiLink = 9,
  kGridCellImage = 0xA,
  kGridCellKeep = 0xB,
};
inline constexpr uint32_t GridCellKindOf(uint32_t flags) { return (flags & kGridColKindMask) >> kGridColKindShift; }

// Width words: the mode in bits 28-30, the value in the others.
inline constexpr uint32_t kGridWidthModeMask = 0x70000000;
inline constexpr uint32_t kGridWidthValueMask = 0x8FFFFFFF;
inline constexpr int kGridWidthModeShift = 28;
enum GridWidthMode : uint32_t {
  kGridWidthPixels = 0,
  kGridWidthPixels1 = 1,
  kGridWidthPercent = 2,  // hundredths of a percent of the data area
  kGridWidthProportional = 3,
  kGridWidthDialogUnits = 4,
  kGridWidthBestFit = 5,
};
inline constexpr uint32_t GridWidthWord(uint32_t mode, uint32_t value) {
  return (mode << kGridWidthModeShift) | (value & kGridWidthValueMask);
}
inline constexpr uint32_t kGridBestFitWidth = 0x50000000;

// ---------------------------------------------------------------------------
// Row flags
inline constexpr uint32_t kGridRowTextCountMask = 0x00FFFFFF;
inline constexpr uint32_t kGridRowCallback = 0x01000000;
inline constexpr uint32_t kGridRowNoTexts = 0x02000000;
inline constexpr uint32_t kGridRowPlaceholder = 0x04000000;
inline constexpr uint32_t kGridRowOutOfFilter = 0x08000000;
inline constexpr uint32_t kGridRowCheckMask = 0x30000000;
inline constexpr int kGridRowCheckShift = 28;
inline constexpr uint32_t kGridRowSelected = 0x80000000;

// ---------------------------------------------------------------------------
// Style word
inline constexpr uint32_t kGridStyleWholeRow = 0x00000001;
inline constexpr uint32_t kGridStyleFocused = 0x00000002;
inline constexpr uint32_t kGridStyleTabCells = 0x00000004;
inline constexpr uint32_t kGridStyleEnterMovesDown = 0x00000008;
inline constexpr uint32_t kGridStyleNoHistory = 0x00000010;
inline constexpr uint32_t kGridStyleNotifyEachDeleted = 0x00000020;
inline constexpr uint32_t kGridStyleNoHeader = 0x00000100;
inline constexpr uint32_t kGridStyleNoHorzLines = 0x00040000;
inline constexpr uint32_t kGridStyleNoCellFrame = 0x00080000;
inline constexpr uint32_t kGridStyleMultiSelectCurrent = 0x10000000;
inline constexpr uint32_t kGridStyleMultiSelectCounted = 0x20000000;
inline constexpr uint32_t kGridStyleMultiSelect = 0x30000000;
inline constexpr uint32_t kGridStyleFullRow = 0x40000000;
inline constexpr uint32_t kGridStyleNoFrameUnfocused = 0x80000000;
// Create parameter flags and the styles they give.
inline constexpr uint32_t kGridCreateListBox = 0x1;
inline constexpr uint32_t kGridCreateTabCells = 0x2;
inline constexpr uint32_t kGridCreateEnterMovesDown = 0x4;
inline constexpr uint32_t kGridCreateDisabled = 0x8000000;
inline constexpr uint32_t kGridStyleDropDown = 0x40040003;
inline constexpr uint32_t kGridStyleListBox = 0xC0040101;
inline constexpr uint32_t kGridStyleCheckList = 0x800C0100;

// ---------------------------------------------------------------------------
// Notification codes (GridNotify::code)
enum GridNotifyCode : int32_t {
  GN_DBLCLICK = 2,
  GN_CLICK = 5,
  GN_BUTTONUP = 6,
  GN_HEADERMENU = 7,
  GN_CELLMENU = 8,
  GN_EMPTYMENU = 9,
  GN_COMMAND = 10,
  GN_RESETLAYOUT = 11,
  GN_COLUMNSHOWN = 12,
  GN_COLUMNPROPERTIESCLOSED = 13,
  GN_BEFORESORT = 14,
  GN_AFTERSORT = 15,
  GN_FOCUS = 16,
  GN_PAINTSTART = 18,
  GN_SELECTBYLIST = 19,
  GN_CURCELLCHANGED = 20,
  GN_MULTICHANGEBEGIN = 21,
  GN_MULTICHANGEEND = 22,
  GN_EDITORCREATED = 23,
  GN_EDITCANCELLED = 25,
  GN_SUGGESTIONS = 26,
  GN_DROPDOWNSELCHANGE = 27,
  GN_DROPDOWNCLOSED = 28,
  GN_CHECKCLICKED = 29,
  GN_IMAGEACTIVATED = 30,
  GN_ENDEDITCOMMIT = 31,
  GN_ENDEDITCANCEL = 32,
  GN_LEAVENEWROW = 33,
  GN_MAYDELETEROW = 34,
  GN_CREATENEWROW = 35,
  GN_ROWDELETED = 36,
  GN_MAYMOVEROW = 37,
  GN_ROWMOVED = 38,
  GN_ENTERREADONLY = 39,
  GN_LINKCLICKED = 40,
  GN_HOVERMOVE = 41,
  GN_HOVERUP = 42,
  GN_TOOLTIP = 43,
};
// Option bits of the context-menu notifications' result.
inline constexpr intptr_t kGridMenuPaste = 1;
inline constexpr intptr_t kGridMenuDeleteRow = 2;
inline constexpr intptr_t kGridMenuRemove = 4;
inline constexpr intptr_t kGridMenuMove = 8;
// Result bits of GN_EDITORCREATED and GN_ENDEDITCOMMIT.
inline constexpr intptr_t kGridEditShow = 0x10000;
inline constexpr intptr_t kGridEditKeep = 0x20000;
inline constexpr intptr_t kGridEditStoreText = 0x10000;
inline constexpr intptr_t kGridEditRowChanged = 0x20000;

// The notification record, zeroed before each use. The row and column are
// the current cell unless the code says otherwise.
struct GridNotify {
  HWND window = nullptr;
  int32_t controlId = 0;
  int32_t code = 0;
  GridRow* row = nullptr;
  int32_t rowIndex = -1;
  uintptr_t rowData = 0;
  int32_t columnId = 0;
  int32_t columnNumber = -1;
  int32_t value1 = 0;
  int32_t value2 = 0;
  uint32_t columnFlags = 0;
  CGridCellEditor* editor = nullptr;
  HWND editorWindow = nullptr;
  intptr_t argA = 0;
  intptr_t argB = 0;
  intptr_t result = 0;
};
// GM_SENDNOTIFY field mask: which fields of the caller's record are taken.
inline constexpr uint32_t kGridSendRow = 2;
inline constexpr uint32_t kGridSendColumn = 4;
inline constexpr uint32_t kGridSendEditor = 8;
inline constexpr uint32_t kGridSendArgs = 0x10;

// ---------------------------------------------------------------------------
// Cells asked of the callback and the sort's comparison.

// One cell as the callback sees it: the callback answers GetCellData code 1
// with the cell's text in `text` (a PackedText, or leave it empty), code 4
// with its sort key in `text`. The cell painter of the window builds on it.
struct GridCellContext {
  CGrid* grid = nullptr;
  GridRow* row = nullptr;
  int32_t rowIndex = -1;
  GridColumn* column = nullptr;
  int32_t columnNumber = -1;
  TextBuffer text;          // owned: what the callback answers
  bool answered = false;    // the callback set `text`
  bool readOnly = false;    // code 2: the cell refuses editing
  bool bold = false;        // code 2
  uint32_t background = 0xFFFFFFFF;  // code 2: COLORREF, 0xFFFFFFFF none
  uint32_t foreground = 0xFFFFFFFF;
  // The painter when the window asks (fonts, cursor, rectangle); null when
  // the model asks without a window.
  CGridCellPainter* painter = nullptr;
};
enum GridCellDataCode : int32_t {
  kGridCellDataText = 1,
  kGridCellDataPrepare = 2,
  kGridCellDataSortKey = 4,
};

// A sort key: bytes (8-bit keys) or UTF-16 units, with its length; an empty
// key has length 0.
struct GridSortKey {
  const void* data = nullptr;
  int32_t length = 0;    // in units
  bool wide = false;     // units are UTF-16
};
// What a column's comparison receives besides the two rows' data words.
struct GridSortRecord {
  GridSortKey key1;
  GridSortKey key2;
  int32_t columnId = 0;
  int32_t columnNumber = -1;
  int32_t value1 = 0;
  int32_t value2 = 0;
  uint32_t columnFlags = 0;
  void* context = nullptr;
};
using GridCompareFunc = int (*)(uintptr_t data1, uintptr_t data2, const GridSortRecord& record);
// The comparison every new column gets: an empty key sorts after a
// non-empty one, two empty keys are equal; otherwise unsigned bytes (or
// UTF-16 units) up to the first difference, a key that is a prefix of the
// other first.
int GridDefaultCompare(uintptr_t data1, uintptr_t data2, const GridSortRecord& record);
// The keys as numbers (the largest run of digits of each; empty keys last).
int GridNumericCompare(uintptr_t data1, uintptr_t data2, const GridSortRecord& record);

// The shown text of a cell from its stored PackedText; the transform writes
// a PackedText (terminator counted) into `shown`.
using GridTextTransform = void (*)(const char* stored, TextBuffer& shown);

// Creates the in-place editor of a cell (the editor windows build on it);
// null refuses.
using GridEditorFactory = CGridCellEditor* (*)(CGrid& grid, int32_t rowIndex, int32_t columnNumber);

// A column's row filter, owned by the column.
class GridFilter {
 public:
  virtual ~GridFilter() = default;
  // True when the row passes.
  virtual bool TestRow(const CGrid& grid, const GridRow& row, const GridColumn& column) const = 0;
  // Lets the user change the filter; true when it changed.
  virtual bool Edit(CGrid& grid, GridColumn& column) { return false; }
  bool IsActive() const noexcept { return m_active; }
  void SetActive(bool active) noexcept { m_active = active; }

 private:
  bool m_active = true;
};

// ---------------------------------------------------------------------------
// Records of the column and row messages

inline constexpr uint32_t kGridColDescId = 0x00000001;
inline constexpr uint32_t kGridColDescKeyName = 0x00000002;
inline constexpr uint32_t kGridColDescFlags = 0x00000004;
inline constexpr uint32_t kGridColDescHeader = 0x00000010;
inline constexpr uint32_t kGridColDescSecondName = 0x00000020;
inline constexpr uint32_t kGridColDescDescription = 0x00000040;
inline constexpr uint32_t kGridColDescWidth = 0x00000080;
inline constexpr uint32_t kGridColDescValue1 = 0x00000100;
inline constexpr uint32_t kGridColDescValue2 = 0x00000200;
inline constexpr uint32_t kGridColDescImageList = 0x00000400;
inline constexpr uint32_t kGridColDescCompare = 0x00001000;
inline constexpr uint32_t kGridColDescAddFlags = 0x00002000;
inline constexpr uint32_t kGridColDescEditor = 0x00004000;
inline constexpr uint32_t kGridColDescTransform = 0x00020000;
inline constexpr uint32_t kGridColDescFilter = 0x00080000;
inline constexpr uint32_t kGridColDescColour = 0x00100000;

// GM_INSERTCOLUMN, GM_SETCOLUMN, GM_SETALLCOLUMNS and GM_GETCOLUMN. Texts in
// are UTF-8 and copied; texts out point into the column (valid until it
// changes). A filter given in is taken over by the column.
struct GridColumnDesc {
  uint32_t mask = 0;
  int32_t id = 0;
  const char* keyName = nullptr;
  uint32_t flagsValue = 0;
  uint32_t flagsMask = 0;
  const char* header = nullptr;
  const char* secondName = nullptr;
  const char* description = nullptr;
  uint32_t widthWord = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
  uint32_t background = 0xFFFFFFFF;
  void* imageList = nullptr;
  GridCompareFunc compare = nullptr;
  void* compareContext = nullptr;
  uint32_t addFlags = 0;
  GridEditorFactory editor = nullptr;
  GridFilter* filter = nullptr;
  GridTextTransform transform = nullptr;
};

inline constexpr uint32_t kGridRowDescIndex = 0x0001;
inline constexpr uint32_t kGridRowDescColumn = 0x0002;
inline constexpr uint32_t kGridRowDescCheck = 0x0004;
inline constexpr uint32_t kGridRowDescCallback = 0x0010;
inline constexpr uint32_t kGridRowDescNoTexts = 0x0020;
inline constexpr uint32_t kGridRowDescText = 0x0100;
inline constexpr uint32_t kGridRowDescTexts = 0x0200;
inline constexpr uint32_t kGridRowDescCheckText = 0x0800;
inline constexpr uint32_t kGridRowDescData = 0x1000;

// GM_ADDROW and GM_SETROW. Texts are UTF-8; `texts` ends with a null.
struct GridRowDesc {
  uint32_t mask = 0;
  int32_t index = -1;        // mask 1 (GM_ADDROW: where; GM_SETROW: which row)
  int32_t column = 0;        // mask 2 (GM_SETROW): column number of the one text
  uint32_t check = 0;        // mask 4
  const char* text = nullptr;
  const char* const* texts = nullptr;
  uintptr_t data = 0;        // mask 0x1000
};

inline constexpr uint32_t kGridQueryColumn = 0x0002;
inline constexpr uint32_t kGridQueryLength = 0x0040;
inline constexpr uint32_t kGridQueryText = 0x0100;
inline constexpr uint32_t kGridQueryCopy = 0x0140;

// GM_GETROW. With mask 0x140 the cell's text is copied as UTF-8 into
// buffer (bufferSize bytes, cut on a character boundary and terminated).
struct GridCellQuery {
  uint32_t mask = 0;
  int32_t row = -1;
  int32_t column = 0;
  uint32_t check = 0;          // out
  int32_t length = 0;          // out: UTF-8 bytes of the text
  const char* text = nullptr;  // out (mask 0x100): the PackedText
  char* buffer = nullptr;
  int32_t bufferSize = 0;
  uintptr_t data = 0;          // out
};

// GM_FINDROWBYTEXT: the text is UTF-16; data receives the found row's word.
struct GridFindText {
  const char16_t* text = nullptr;
  int32_t column = 0;
  uintptr_t data = 0;
};

// GM_HITTEST.
inline constexpr uint32_t kGridHitRow = 0x00010000;
inline constexpr uint32_t kGridHitCurrentCell = 0x01010000;
inline constexpr uint32_t kGridHitHeader = 0x00020000;
inline constexpr uint32_t kGridHitFilterButton = 0x20020000;
inline constexpr uint32_t kGridHitBorder = 0x10000000;
struct GridHitInfo {
  int32_t x = 0, y = 0;  // in
  uint32_t area = 0;
  GridRow* row = nullptr;
  GridColumn* column = nullptr;
  int32_t columnId = 0;
  int32_t columnNumber = -1;
  int32_t value1 = 0;
  uint32_t columnFlags = 0;
  int32_t columnLeft = 0, columnRight = 0;
  int32_t rowIndex = -1;
  uintptr_t rowData = 0;
};

// GM_LOADLAYOUT: where the layout lies, and a function called for each
// stored column with its running index.
using GridLayoutColumnFunc = void (*)(int32_t index, void* context);
struct GridLayoutSource {
  const TextBuffer* buffer = nullptr;
  int32_t offset = 0;
  GridLayoutColumnFunc perColumn = nullptr;
  void* context = nullptr;
};
// The fields a saved layout holds (the GM_SAVELAYOUT mask).
inline constexpr uint32_t kGridLayoutId = 0x00000001;
inline constexpr uint32_t kGridLayoutKeyName = 0x00000002;
inline constexpr uint32_t kGridLayoutFlags = 0x00000004;
inline constexpr uint32_t kGridLayoutHeader = 0x00000010;
inline constexpr uint32_t kGridLayoutDescription = 0x00000040;
inline constexpr uint32_t kGridLayoutWidth = 0x00000080;
inline constexpr uint32_t kGridLayoutColour = 0x00100000;
inline constexpr uint32_t kGridLayoutPosition = 0x01000000;
inline constexpr uint32_t kGridLayoutMarker = 0x20000000;
// What the program's own layouts store: id, key name, flags, width, position.
inline constexpr uint32_t kGridLayoutProgramMask = 0x01000087;

// GM_BEGINEDIT.
struct GridEditRequest {
  uint32_t mask = 0;
  int32_t row = -1;            // mask 1
  int32_t columnId = 0;        // mask 0x10
  const char* text = nullptr;  // mask 0x100 (UTF-8); mask 0x200: the cell's text
  uint32_t key = 0;            // mask 0x1000
};

// GridEditRequest mask bits.
inline constexpr uint32_t kGridEditRow = 0x1;
inline constexpr uint32_t kGridEditNewRow = 0x4;
inline constexpr uint32_t kGridEditColumn = 0x10;
inline constexpr uint32_t kGridEditText = 0x100;
inline constexpr uint32_t kGridEditCellText = 0x200;
inline constexpr uint32_t kGridEditKey = 0x1000;
// Keys of a request (mask 0x1000): below 0x10000 a typed character, else
// one of these.
inline constexpr uint32_t kGridKeyBackspace = 0x10008;
inline constexpr uint32_t kGridKeyEnd = 0x10023;
inline constexpr uint32_t kGridKeyHome = 0x10024;
inline constexpr uint32_t kGridKeyDelete = 0x1002E;
inline constexpr uint32_t kGridKeyF2 = 0x10071;
// EndEdit codes.
inline constexpr int32_t kGridEndCommit = 31;
inline constexpr int32_t kGridEndCancel = 32;
// Editor commands the grid turns into notifications.
inline constexpr int32_t kGridEditorClicked = 0;        // BN_CLICKED
inline constexpr int32_t kGridEditorDoubleClicked = 5;  // BN_DOUBLECLICKED
inline constexpr int32_t kGridEditorSelChange = 1;      // CBN_SELCHANGE
inline constexpr int32_t kGridEditorCloseUp = 8;        // CBN_CLOSEUP

// FindReplace: the search record.
inline constexpr uint32_t kGridFindMatchCase = 1;
inline constexpr uint32_t kGridFindEntireCells = 2;
inline constexpr uint32_t kGridFindReplaceAll = 4;
struct GridSearch {
  int32_t startRow = 0;             // in: where to begin; out: where it stopped
  int32_t column = 0;               // column number; -1 every shown column
  int32_t startPosition = -1;       // across the grid: the display position to begin after
  uint32_t options = 0;
  const char16_t* find = nullptr;
  const char16_t* replacement = nullptr;  // null: find only
};

// The questions of paste and search, by message identifier.
inline constexpr uint32_t kMsgGridCellRefused = 0x60810435;
inline constexpr uint32_t kMsgGridNotFound = 0x60810436;

// The menu commands that reach the owner as notification arguments.
inline constexpr intptr_t kGridArgPaste = 40007;
inline constexpr intptr_t kGridArgFindReplace = 40054;
inline constexpr intptr_t kGridArgEraseColumn = 40055;

// One step of the edit history.
struct GridUndoEntry {
  TextBuffer before;   // the cell's PackedText before the edit
  uintptr_t data = 0;  // the row's data word
  GridRow* row = nullptr;
  int32_t column = -1;
  // Entries of one group (a replace-all) are undone and redone together;
  // 0 stands alone.
  int32_t group = 0;
};

// The grid's own dialogs, while one of them runs over it (GM_ISDIALOGOPEN).
inline constexpr uint32_t kGridDialogColumnProperties = 0x1;
inline constexpr uint32_t kGridDialogFindReplace = 0x2;
