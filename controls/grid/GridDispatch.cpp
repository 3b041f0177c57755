// The grid's messages by number, for callers that hold only a number (the
// combo controls, the window's own event routing). Records travel as
// pointers in wparam/lparam; lists of data words as PtrArrays whose items
// are the words.
#include <vector>

#include "controls/grid/Grid.h"
#include "controls/grid/GridEditors.h"
#include "foundation/text/TypeAhead.h"

namespace {

// Nothing checks the type, so each case must name the one its message's senders pass; 0 becomes a
// null pointer.
template <class T>
T* As(intptr_t value) {
  return reinterpret_cast<T*>(value);
}

// Copies the caller's list, so the grid method works on its own array even if the list changes
// during the call. A null list gives an empty vector, the same count of 0 as an empty list.
std::vector<uintptr_t> Words(intptr_t list) {
  std::vector<uintptr_t> words;
  if (const auto* array = As<const PtrArray>(list)) {
    words.reserve(static_cast<size_t>(array->GetCount()));
    for (void* item : *array) words.push_back(reinterpret_cast<uintptr_t>(item));
  }
  return words;
}

// Replaces the list's contents rather than adding to them. The count is returned even when the
// list is null, so a sender can ask for the number alone: three selected rows and lparam 0 give 3.
intptr_t FillWords(const std::vector<uintptr_t>& words, intptr_t list) {
  if (auto* array = As<PtrArray>(list)) {
    array->RemoveAll();
    for (uintptr_t w : words) array->Add(reinterpret_cast<void*>(w));
  }
  return static_cast<intptr_t>(words.size());
}

}  // namespace

// Unpacks the two numbers for each message and hands them to the grid method that does the work.
// An unknown message answers 0, which a sender cannot tell from a method's own 0.
intptr_t CGrid::Dispatch(uint32_t message, intptr_t wparam, intptr_t lparam) {
  // Row and column arguments are signed 32-bit values, so a sender's -1 arrives as -1. Cases that
  // carry a pointer or a data word in wparam read wparam itself, since this copy would lose the
  // upper half on 64-bit builds.
  const auto w = static_cast<int32_t>(wparam);
  switch (message) {
    case GM_SENDNOTIFY:
      return lparam ? SendNotify(static_cast<uint32_t>(wparam), *As<const GridNotify>(lparam)) : 0;
    case GM_SETCALLBACK:
      SetCallback(As<CGridCallback>(lparam));
      return 0;
    case GM_RELAYOUT: return Relayout();
    case GM_SETSTYLE: return SetStyle(static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
    case GM_HITTEST: return lparam ? HitTest(*As<GridHitInfo>(lparam)) : -1;
    case GM_ENSURECOLUMNS: return EnsureColumns(w, lparam != 0);
    case GM_SAVELAYOUT: return lparam ? SaveLayout(static_cast<uint32_t>(wparam), *As<TextBuffer>(lparam)) : 0;
    case GM_LOADLAYOUT: return lparam ? LoadLayout(*As<const GridLayoutSource>(lparam)) : 0;
    case GM_SETLAYOUTVERSION: return SetLayoutVersion(static_cast<int32_t>(lparam));
    case GM_SETALTNAMECAPTION: return SetAltNameCaption(As<const char>(lparam));
    // A negative wparam means the current column. m_curCol is a position, not a column number, so
    // the sender's value has to be one too.
    case GM_COLUMNPROPERTIES: return onColumnProperties ? onColumnProperties(w < 0 ? m_curCol : w) : 0;
    // wparam is a mask, and 0 asks about any dialog: with m_dialogsOpen at 4, wparam 2 gives 0,
    // while wparam 4 or 0 gives 1.
    case GM_ISDIALOGOPEN: return (m_dialogsOpen & (wparam ? static_cast<uint32_t>(wparam) : ~0u)) != 0;
    case GM_SETROWHEIGHT: return SetRowHeightPercent(w);
    case GM_SETALLCOLUMNS: return SetAllColumns(As<const GridColumnDesc>(lparam));
    case GM_INSERTCOLUMN: return InsertColumn(w, As<const GridColumnDesc>(lparam));
    case GM_DELETECOLUMN: return DeleteColumn(w, static_cast<int32_t>(lparam));
    case GM_DELETEALLCOLUMNS: return DeleteAllColumns();
    case GM_GETCOLUMNCOUNT: return GetColumnCount();
    case GM_SETCOLUMN: return SetColumn(w, As<const GridColumnDesc>(lparam));
    case GM_GETCOLUMN: return GetColumn(w, As<GridColumnDesc>(lparam));
    case GM_GETCOLUMNBYID: return GetColumnById(w, As<GridColumnDesc>(lparam));
    case GM_GETCOLUMNBYVALUE: return GetColumnByValue(w, As<GridColumnDesc>(lparam));
    case GM_FINDCOLUMN: return FindColumn(As<const char>(wparam), static_cast<int32_t>(lparam));
    case GM_RESERVED: return -1;
    case GM_SHOWCOLUMN: return ShowColumn(w, lparam != 0);
    case GM_REVERSECOLUMNS: return ReverseColumns();
    case GM_COPYTEXT:
      // Into a buffer; the clipboard is the window's.
      if ((wparam & 0x40000000) && lparam) return CopyTableText(*As<TextBuffer>(lparam));
      return 0;
    case GM_TYPEAHEAD: {
      // The message carries no text; what was typed is in the shared TypeAhead. The view points
      // into that buffer without copying it, so the buffer must stay unchanged while the search
      // runs.
      const TypeAhead& typed = SharedTypeAhead();
      return TypeAheadSearch(std::u16string_view(typed.Text(), static_cast<size_t>(typed.Length())));
    }
    case GM_GETPAGEROWS: return GetPageRows();
    case GM_SORT: return Sort(w, static_cast<int32_t>(lparam));
    case GM_RESORT: return Resort(w);
    case GM_CLEARSORTMARKS: return ClearSortMarks();
    case GM_GETSORTCOLUMN: return GetSortColumn();
    case GM_SETCOLUMNWIDTH: return SetColumnWidth(w, static_cast<int32_t>(lparam));
    case GM_ADDROW: return AddRow(As<const GridRowDesc>(lparam));
    case GM_SETCALLBACKROWS: {
      std::vector<uintptr_t> words = Words(lparam);
      return SetCallbackRows(words.data(), static_cast<int32_t>(words.size()));
    }
    case GM_INSERTPLACEHOLDER: return InsertPlaceholder(w, lparam != 0);
    case GM_DELETEROW: return DeleteRow(w, static_cast<uintptr_t>(lparam));
    case GM_DELETEROWS: {
      std::vector<uintptr_t> words = Words(lparam);
      return DeleteRows(words.data(), static_cast<int32_t>(words.size()));
    }
    case GM_REMOVEROW: return RemoveRow(w, static_cast<uintptr_t>(lparam));
    case GM_DELETEALLROWS: return DeleteAllRows(wparam != 0);
    case GM_COMBO_RESETCONTENT: return DeleteAllRows(false);
    case GM_GETROWCOUNT: return GetRowCount();
    case GM_SETROW: return SetRow(As<const GridRowDesc>(lparam));
    case GM_GETROW: return GetRow(As<GridCellQuery>(lparam));
    case GM_GETROWRECORD: return reinterpret_cast<intptr_t>(GetRowRecord(w));
    case GM_GETROWINDEX: return GetRowIndex(As<const GridRow>(wparam));
    case GM_FINDROWBYTEXT: return FindRowByText(w, As<GridFindText>(lparam));
    // wparam is a function address and must have MatchFunc's signature. 0 becomes a null matcher,
    // which BeginEdit also passes to look a row up by its data word.
    case GM_FINDROWBYDATA: return FindRowByData(reinterpret_cast<MatchFunc>(wparam), static_cast<uintptr_t>(lparam));
    case GM_DELETESELECTED: return DeleteSelected();
    case GM_GETROWDATA: return static_cast<intptr_t>(GetRowData(w));
    case GM_GETALLDATA: {
      std::vector<uintptr_t> words;
      GetAllData(wparam != 0, words);
      return FillWords(words, lparam);
    }
    case GM_SETCURROW: return SetCurRow(w);
    case GM_SELECTROWBYDATA:
      return SelectRowByData(reinterpret_cast<MatchFunc>(wparam), static_cast<uintptr_t>(lparam));
    case GM_SELECTROWS: {
      std::vector<uintptr_t> words = Words(lparam);
      // With no list the pointer is surely null; data() of an empty vector may or may not be, so
      // it could not mark a missing list.
      return SelectRows(static_cast<uint32_t>(wparam), lparam ? words.data() : nullptr,
                        static_cast<int32_t>(words.size()));
    }
    case GM_SETCURBYDATAANDID: return SetCurByDataAndId(w, static_cast<uintptr_t>(lparam));
    case GM_APPLYFILTER: return ApplyFilter();
    case GM_GETCURROW: return GetCurRow();
    case GM_GETCURDATA: return static_cast<intptr_t>(GetCurData());
    case GM_GETSELECTED: {
      std::vector<uintptr_t> words;
      GetSelected(&words);
      return FillWords(words, lparam);
    }
    case GM_HASSELECTION: return HasSelection() ? 1 : 0;
    case GM_MOVEROW: return MoveRow(w, static_cast<int32_t>(lparam));
    case GM_MOVECURROW: return MoveCurRow(static_cast<int32_t>(lparam));
    case GM_GETCHECKED: {
      std::vector<uintptr_t> words;
      GetChecked(static_cast<uint32_t>(wparam), words);
      return FillWords(words, lparam);
    }
    case GM_SETCHECKED: {
      std::vector<uintptr_t> words = Words(lparam);
      return SetChecked(static_cast<uint32_t>(wparam), words.data(), static_cast<int32_t>(words.size()));
    }
    case GM_REPAINTROW: return RepaintRow(w);
    case GM_GETCELLTEXT: {
      // The text stays valid until the next GM_GETCELLTEXT of any grid.
      static thread_local TextBuffer scratch;
      // The buffer has to outlive this call because only an address is returned, and it is per
      // thread so that two threads do not overwrite each other's text. The address can be 0, so
      // senders check it first.
      return reinterpret_cast<intptr_t>(GetCellText(w, static_cast<int32_t>(lparam), scratch));
    }
    case GM_SETCURCELL: return static_cast<intptr_t>(SetCurCell(w, static_cast<int32_t>(lparam)));
    case GM_BEGINEDIT: {
      // The message always opens an edit box, whatever the column's kind.
      GridEditRequest none;
      const auto* request = As<const GridEditRequest>(lparam);
      // Because a factory is passed, BeginEdit skips IsCellEditable and does not use the column's
      // own editor: the column and the row need only exist, and a read-only cell is not turned
      // away there.
      return BeginEdit(request ? *request : none, &GridEditEditorFactory);
    }
    // A wparam of 0 commits, and EndEdit treats any code other than kGridEndCommit as a cancel.
    // The answer is 0 when the owner refuses the text and the editor stays open, and 1 when no
    // editor was open.
    case GM_ENDEDIT: return EndEdit(w ? w : kGridEndCommit, lparam != 0);
    case GM_SETSORTKEYKIND: return SetSortKeyKind(static_cast<uint32_t>(wparam));
    case GM_SETCURBYDATA: return SetCurByData(w, static_cast<uintptr_t>(lparam));
    case GM_SETCURBYINDEX: return SetCurByIndex(w, static_cast<int32_t>(lparam));
    case GM_COMBO_ADDSTRING: return AddComboItem(static_cast<uintptr_t>(wparam), As<const char>(lparam));
    case GM_SETEMPTYTEXT: return SetEmptyText(As<const char16_t>(lparam));
    default:
      // The window's own messages (sizing a drop-down, editing, the
      // dialogs, copying to the clipboard) are answered by the window.
      return 0;
  }
}
