/*
 * Shows the objects of one kind in a grid, in a modal dialog that picks one of them, picks several
 * or deletes them. Which of these it does follows from the result pointers set in the PickRequest,
 * and results go straight back through those pointers. The public functions at the end fill a
 * request and run the dialog, which builds its columns, then the rows from CollectPickCandidates.
 * A row's data word is the bare object pointer, so the commands look it up in the document's lists
 * before they act on it.
 */
#include "controls/PickDialog.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/ConfirmDeleteDialog.h"
#include "controls/DialogBase.h"
#include "controls/PropertyBinding.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"

namespace {

// The second text of an object (a place's address, a source's summary).
constexpr int32_t kPickSecondText = 5;

// The "Pick" column's boxes are characters: the grid's own check cells are
// editors, and nothing is edited here.
constexpr const char* kUnchecked = "\xE2\x98\x90";  // U+2610
// A cell holding exactly these bytes is a checked row. No other record of the checks is kept, so
// IsChecked and ToggleCheck must use the same two constants.
constexpr const char* kChecked = "\xE2\x98\x91";    // U+2611

// The dictionary text of the dialog, or the English one when no pack has it
// (a missing text must not leave a blank button).
std::string PickText(const char* key, const char* english) {
  const char* text = GetDialogText(kPickDialogId, key);
  return text && *text ? std::string(text) : std::string(english);
}

// "#U" replaced by the argument, in order (the dialog's texts are written in
// the program's directive form).
std::string FillDirectives(std::string text, const std::string& argument) {
  // The search goes on behind the inserted text, so an argument that itself contains "#U" is not
  // expanded again. "Delete #U" with "Places" is replaced at 7 and searched on from 13, the end.
  // An empty argument just removes the directive.
  for (size_t at = text.find("#U"); at != std::string::npos; at = text.find("#U", at + argument.size()))
    text.replace(at, 2, argument);
  return text;
}

// The pseudo kind for all records takes its name from the dialog's own texts, not from a
// collection. A kind without a collection, or a collection without a name, gives an empty string,
// since a std::string must not be built from null.
std::string CollectionName(CGlobal& document, int32_t kind, bool plural) {
  if (kind == kPickAnyRecordKind) return PickText(plural ? "txtObjects" : "txtObject", plural ? "Objects" : "Object");
  const CCollection* collection = document.GetCollection(kind);
  const char* name = collection ? (plural ? collection->GetPluralDisplayName() : collection->GetSingularDisplayName())
                                : nullptr;
  return name ? std::string(name) : std::string();
}

// For all records, drawn objects are left out and the object must be a CZarqObject. Otherwise the
// type code must match, but a kind above 256 also takes objects that answer QueryKind for it: for
// kind 300 an object of type 310 counts if it answers 300, while kind 200 needs type 200 exactly.
bool IsPickable(IRuntimeObject& object, int32_t kind) {
  if (kind == kPickAnyRecordKind) return object.QueryKind(kKindDrawObject) == nullptr && object.QueryKind(kKindZarqObject);
  return object.GetTypeCode() == kind || (kind > 256 && object.QueryKind(kind) != nullptr);
}

// An object that is no CDocObject has no property text to ask for and gives an empty cell.
std::string PropertyUtf8(IRuntimeObject& object, int32_t id) {
  auto* doc = static_cast<CDocObject*>(object.QueryKind(kKindDocObject));
  return doc ? doc->GetPropertyText(id).ToUtf8() : std::string();
}

// A column of the grid: a property of the objects, the collection's name
// (kind 251), or the check boxes of several picks.
struct PickColumn {
  enum class What { kProperty, kCollection, kCheck } what = What::kProperty;
  // Read only for kProperty columns; the others pass 0.
  int32_t propertyId = 0;
};

// The mode is never stored but derived from the request: `single` set means one pick, `picked` set
// means several, neither means deletion. A request should set at most one of the two. The request
// is kept by reference and written to, so it must outlive the dialog.
class CPickDialog final : public CDialogBase {
 public:
  CPickDialog(wxWindow* parent, PickRequest& request) : CDialogBase(kPickDialogId, parent), m_request(request) {}

  // Several rows may be selected unless one object is picked.
  bool IsMulti() const { return m_request.single == nullptr; }
  // Several picks: the check-box column.
  bool IsMultiPick() const { return m_request.picked != nullptr; }
  // IsMulti() is true here as well, because deletion allows several rows. Code that treats
  // deletion differently from a multiple pick therefore has to test IsDelete() first, as OnButton
  // does.
  bool IsDelete() const { return !m_request.single && !m_request.picked; }

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The hint and the button get no text here; their wording depends on the mode and the kind and
    // is set in OnInitDialog.
    m_hint = new wxStaticText(this, kPickHintId, wxEmptyString);
    sizer->Add(m_hint, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    m_grid = new CGridWindow(this, kPickGridId);
    m_grid->SetMinSize(wxSize(560, 320));
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_button = new wxButton(this, ToWxId(kPickButtonId), wxEmptyString);
    buttons->Add(m_button, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    m_ok->SetDefault();
    // In delete mode the objects are already gone when OK is pressed, so OK only closes. In the
    // pick modes Pick() closes the dialog itself, and leaves it open when there is nothing to
    // pick.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { IsDelete() ? EndDialogOk() : Pick(); }, wxID_OK);
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(); });
    // The Delete key and the grid's menu delete the selection too.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      // The hook sees the key before the focused grid does. Outside delete mode, and for other
      // keys, the event is skipped so that it takes its normal way.
      if (IsDelete() && (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE)) {
        DeleteSelection();
        return;
      }
      event.Skip();
    });
    // Bound in all modes, but OnGridNotify appends the menu item only in delete mode.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelection(); }, ToWxId(kPickDeleteCommand));
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    CGlobal& document = *m_request.document;
    document.UpdateReferences();
    SetAppIcon();
    const std::string singular = CollectionName(document, m_request.kind, false);
    const std::string plural = CollectionName(document, m_request.kind, true);
    if (IsDelete()) {
      SetTitle(wxString::FromUTF8(FillDirectives(PickText("txtCaptionDelete", "Delete #U"), plural)));
      m_hint->SetLabel(wxString::FromUTF8(FillDirectives(
          PickText("txtHintDelete", "Select the #U you want to delete and click on the 'Delete' button"), singular)));
      m_button->SetLabel(wxString::FromUTF8(FillDirectives(PickText("btnDelete", "&Delete #U"), singular)));
    } else {
      SetTitle(wxString::FromUTF8(FillDirectives(PickText("txtCaption", "Pick #U"), IsMulti() ? plural : singular)));
      // The multiple-pick text starts with a full stop because it is joined to this sentence:
      // "...the Place you want to pick.  To pick multiple Places use...".
      std::string hint = FillDirectives(PickText("txtHintPick", "Double-click on the #U you want to pick"), singular);
      if (IsMulti())
        hint += FillDirectives(
            PickText("txtHintPickMany", ".  To pick multiple #U use the checkbox or click while holding the Ctrl key."),
            plural);
      m_hint->SetLabel(wxString::FromUTF8(hint));
      m_button->SetLabel(
          wxString::FromUTF8(IsMulti() ? PickText("btnCheck", "&Check") : PickText("btnProperties", "&Properties...")));
    }
    // Wrap breaks the label that is set at that moment, so it has to follow SetLabel. The width is
    // the grid's minimum width.
    m_hint->Wrap(560);
    // The columns come first because FillRows sizes its texts by m_columns.
    SetupColumns(document);
    FillRows(document);
    CGrid& grid = m_grid->Grid();
    // The sink is set only after the rows are filled and sorted, so notices raised by that work do
    // not reach OnGridNotify. The buttons are therefore brought up to date by hand below.
    grid.SetOwnerSink([this](GridNotify& notify) { return OnGridNotify(notify); });
    m_grid->UpdateLayout();
    UpdateButtons();
    m_grid->SetFocus();
    return true;
  }

 private:
  void SetupColumns(CGlobal& document) {
    CGrid& grid = m_grid->Grid();
    uint32_t style = kGridStyleWholeRow | kGridStyleFullRow;
    if (IsMulti()) style |= kGridStyleMultiSelect;
    grid.SetStyle(style, kGridStyleWholeRow | kGridStyleFullRow | kGridStyleMultiSelect);
    // Each call adds one grid column and one m_columns entry, so an index means the same column in
    // both. FillRows, RefreshRow and CheckColumn rely on this; a column must not be added to one
    // alone.
    auto add = [&](PickColumn column, const std::string& title, const std::string& tip, uint32_t width) {
      GridColumnDesc desc;
      desc.mask = kGridColDescHeader | kGridColDescFlags | kGridColDescWidth | kGridColDescEditor |
                  (tip.empty() ? 0 : kGridColDescDescription);
      desc.header = title.c_str();
      desc.description = tip.c_str();
      desc.flagsMask = kGridColKindMask | kGridColReadOnly;
      desc.flagsValue = kGridColReadOnly;
      desc.widthWord = GridWidthWord(kGridWidthPixels, width);
      // Picking is no edit: nothing of the objects changes in this grid.
      desc.editor = nullptr;
      grid.InsertColumn(grid.GetColumnCount(), &desc);
      m_columns.push_back(column);
    };
    if (IsMultiPick())
      add({PickColumn::What::kCheck, 0}, PickText("txtPickColumn", "Pick"),
          PickText("tipPickColumn", "Check the objects you want to pick"), 50);
    // The name and the second text tell the objects apart for the user, the
    // identifier where those repeat; the kind of each row when every kind
    // is listed.
    if (m_request.kind == kPickAnyRecordKind)
      add({PickColumn::What::kCollection, 0}, PickText("txtKind", "Kind"), {}, 110);
    add({PickColumn::What::kProperty, kPropName}, PickText("txtName", "Name"), {}, 220);
    add({PickColumn::What::kProperty, kPickSecondText}, PickText("txtDescription", "Description"), {}, 220);
    add({PickColumn::What::kProperty, kPropId}, "ID", {}, 70);
    (void)document;
    m_grid->SetStretchLastColumn(true);
  }

  void FillRows(CGlobal& document) {
    CGrid& grid = m_grid->Grid();
    PtrArray objects;
    CollectPickCandidates(m_request, objects);
    std::vector<std::string> texts(m_columns.size());
    // One entry more than there are columns; the loop never writes the last one, so it stays null.
    std::vector<const char*> pointers(m_columns.size() + 1, nullptr);
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      for (size_t c = 0; c < m_columns.size(); ++c) {
        const PickColumn& column = m_columns[c];
        switch (column.what) {
          case PickColumn::What::kCheck: texts[c] = kUnchecked; break;
          case PickColumn::What::kCollection: {
            const CCollection* collection = document.GetCollection(object->GetTypeCode());
            const char* name = collection ? collection->GetSingularDisplayName() : nullptr;
            texts[c] = name ? name : "";
            break;
          }
          case PickColumn::What::kProperty: texts[c] = PropertyUtf8(*object, column.propertyId); break;
        }
        // Taken only after the text is assigned, since an assignment may move the string's buffer
        // and leave an older pointer dangling.
        pointers[c] = texts[c].c_str();
      }
      grid.AddRowTexts(pointers.data(), static_cast<int32_t>(m_columns.size()), reinterpret_cast<uintptr_t>(object));
    }
    // The first column that shows a property orders the rows.
    for (size_t c = 0; c < m_columns.size(); ++c) {
      // The boxes are all unchecked at this point and would give no order. A multiple pick of one
      // kind thus sorts by column 1, the name; a single pick among all records sorts by column 0,
      // the kind.
      if (m_columns[c].what == PickColumn::What::kCheck) continue;
      grid.Sort(static_cast<int32_t>(c), 1);
      break;
    }
    // The current object is searched after the sort, which settles the row numbers. With several
    // picks or deletion there is none.
    const IRuntimeObject* current = m_request.single ? *m_request.single : nullptr;
    int32_t row = current ? grid.FindRowByData([](uintptr_t data, uintptr_t wanted) { return data == wanted; },
                                               reinterpret_cast<uintptr_t>(current))
                          : -1;
    // A single pick falls back to the first row when the current object is null or not listed. The
    // other modes start without a current row, because Pick() and DeleteSelection() would take
    // that row as the user's choice.
    if (row < 0 && grid.GetRowCount() > 0 && !IsMulti()) row = 0;
    if (row >= 0) {
      grid.SetCurrentState(row, row, 0, 0);
      if (GridRow* record = grid.GetRowRecord(row)) grid.SelectRow(*record, true);
      m_grid->EnsureRowVisible(row);
    }
  }

  int32_t CheckColumn() const {
    for (size_t c = 0; c < m_columns.size(); ++c)
      if (m_columns[c].what == PickColumn::What::kCheck) return static_cast<int32_t>(c);
    return -1;
  }

  // Reads the check back from the cell's text. Without a check column, or with no text in the
  // cell, the row counts as unchecked.
  bool IsChecked(int32_t row) {
    const int32_t column = CheckColumn();
    if (column < 0) return false;
    TextBuffer scratch;
    const char* packed = m_grid->Grid().GetCellText(row, column, scratch);
    std::u16string text;
    if (packed) AppendPackedToWide(text, packed);
    return U16ToUtf8(text) == kChecked;
  }

  // Does nothing without a check column or a row record. It leaves the buttons alone, so callers
  // run UpdateButtons() afterwards.
  void ToggleCheck(int32_t row) {
    const int32_t column = CheckColumn();
    CGrid& grid = m_grid->Grid();
    GridRow* record = grid.GetRowRecord(row);
    if (column < 0 || !record) return;
    TextBuffer packed;
    SetPackedFromUtf8(packed, IsChecked(row) ? kUnchecked : kChecked);
    grid.SetCellText(*record, column, GetPacked(packed));
    grid.RepaintRow(row);
    m_grid->Refresh();
  }

  intptr_t OnGridNotify(GridNotify& notify) {
    switch (notify.code) {
      case GN_DBLCLICK:
        // Pick() may end the dialog and the properties open another window, so both are deferred
        // until the grid has finished handling the double-click.
        if (notify.rowIndex >= 0 || m_grid->Grid().GetCurRow() >= 0)
          CallAfter([this] { IsDelete() ? OpenCurrentProperties() : Pick(); });
        break;
      case GN_CELLMENU:
        if (IsDelete() && m_grid->Grid().GetCurRow() >= 0)
          if (auto* menu = reinterpret_cast<wxMenu*>(notify.argA)) {
            menu->AppendSeparator();
            menu->Append(ToWxId(kPickDeleteCommand), wxString::FromUTF8(PickText("mnuDelete", "&Delete")));
          }
        break;
      case GN_CLICK: {
        const auto* hit = reinterpret_cast<const GridHitInfo*>(notify.argA);
        // Only a click in the check column toggles. CheckColumn() is -1 when there is none.
        if (hit && hit->column && hit->column->number == CheckColumn() && hit->rowIndex >= 0)
          ToggleCheck(hit->rowIndex);
        UpdateButtons();
        break;
      }
      case GN_CURCELLCHANGED: UpdateButtons(); break;
      default: break;
    }
    return notify.result;
  }

  // Has to run after any change of the current row, the selection or the checks. OK stays enabled
  // for deletion, where it merely closes; a multiple pick also enables it without a current row if
  // some row is selected or checked. The second button acts on the current row and needs one.
  void UpdateButtons() {
    const bool current = m_grid->Grid().GetCurRow() >= 0;
    m_ok->Enable(IsDelete() || current || (IsMulti() && HasPickedRows()));
    m_button->Enable(current);
  }

  bool HasPickedRows() {
    CGrid& grid = m_grid->Grid();
    if (grid.HasSelection()) return true;
    for (int32_t row = 0; row < grid.GetRowCount(); ++row)
      if (IsChecked(row)) return true;
    return false;
  }

  // The same button deletes, toggles the check of the current row or opens its properties,
  // matching the label OnInitDialog gave it.
  void OnButton() {
    CGrid& grid = m_grid->Grid();
    const int32_t row = grid.GetCurRow();
    if (row < 0) return;
    if (IsDelete()) {
      DeleteSelection();
      return;
    }
    if (IsMulti()) {
      ToggleCheck(row);
      UpdateButtons();
      return;
    }
    OpenCurrentProperties();
  }

  void OpenCurrentProperties() {
    CGrid& grid = m_grid->Grid();
    const int32_t row = grid.GetCurRow();
    if (row < 0) return;
    auto* object = reinterpret_cast<IRuntimeObject*>(grid.GetRowData(row));
    if (!object || !IsObjectListed(object)) return;
    if (auto* zarq = static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject))) {
      // The texts are read again only when the sheet was closed with OK.
      if (zarq->ShowProperties(0, this, nullptr) == kSheetOk) RefreshRow(row, *object);
    }
  }

  // Rewrites the property cells only, so a check survives. The rows are not sorted again: a
  // renamed object stays where it is.
  void RefreshRow(int32_t row, IRuntimeObject& object) {
    CGrid& grid = m_grid->Grid();
    GridRow* record = grid.GetRowRecord(row);
    if (!record) return;
    for (size_t c = 0; c < m_columns.size(); ++c) {
      if (m_columns[c].what != PickColumn::What::kProperty) continue;
      TextBuffer packed;
      SetPackedFromUtf8(packed, PropertyUtf8(object, m_columns[c].propertyId).c_str());
      grid.SetCellText(*record, static_cast<int32_t>(c), GetPacked(packed));
    }
    m_grid->Refresh();
  }

  // A sheet opened from the dialog may have removed an object.
  bool IsObjectListed(IRuntimeObject* object) {
    CGlobal& document = *m_request.document;
    // These are the two lists CollectPickCandidates reads, so a row fails this test only once its
    // object has left them.
    return document.DrawnObjects().Find(object) >= 0 || document.OtherObjects().Find(object) >= 0;
  }

  // One object asks for a substitute when others depend on it; several go
  // together without a question.
  void DeleteSelection() {
    CGrid& grid = m_grid->Grid();
    std::vector<uintptr_t> rows;
    grid.GetSelected(&rows);
    // Without a selection the current row is deleted.
    if (rows.empty() && grid.GetCurRow() >= 0) rows.push_back(grid.GetCurData());
    PtrArray objects;
    for (uintptr_t data : rows) {
      auto* object = reinterpret_cast<IRuntimeObject*>(data);
      if (object && IsObjectListed(object)) objects.Add(object);
    }
    if (objects.IsEmpty()) return;
    CGlobal& document = *m_request.document;
    // Null when the request names no view; the deletion still goes ahead.
    IUndoView* undo = m_request.view ? m_request.view->GetUndoView() : nullptr;
    if (objects.GetCount() == 1) {
      auto* object = static_cast<IRuntimeObject*>(objects.GetAt(0));
      // Brought up to date before the object is asked for its dependents.
      document.UpdateReferences();
      if (HasDeleteDependents(*object)) {
        // The substitutes offered are the other rows whose objects still exist, hence of the kind
        // being listed.
        PtrArray candidates;
        for (int32_t row = 0; row < grid.GetRowCount(); ++row) {
          auto* other = reinterpret_cast<IRuntimeObject*>(grid.GetRowData(row));
          if (other && other != object && IsObjectListed(other)) candidates.Add(other);
        }
        // A refusal returns before any row is removed, so the grid still matches the document.
        if (!ConfirmDelete(this, m_request.view, document, *object, &candidates)) return;
      } else {
        document.ReplaceObject(undo, object, nullptr);
      }
    } else {
      document.DeleteObjects(objects, undo);
    }
    for (void* item : objects) {
      // The pointer is only compared as a number here, never followed, as its object has just been
      // deleted. The row is looked up anew for each object because every removed row shifts those
      // below it.
      const int32_t row = grid.FindRowByData([](uintptr_t data, uintptr_t wanted) { return data == wanted; },
                                             reinterpret_cast<uintptr_t>(item));
      if (row >= 0) grid.DeleteRow(row);
    }
    document.UpdateReferences();
    m_grid->UpdateLayout();
    m_grid->Refresh();
    UpdateButtons();
  }

  void Pick() {
    CGrid& grid = m_grid->Grid();
    if (m_request.single) {
      // A single pick ignores the selection and takes the current row. If its object is gone the
      // dialog stays open and the caller's slot keeps its value.
      const int32_t row = grid.GetCurRow();
      auto* object = row >= 0 ? reinterpret_cast<IRuntimeObject*>(grid.GetRowData(row)) : nullptr;
      if (!object || !IsObjectListed(object)) return;
      *m_request.single = object;
      EndDialogOk();
      return;
    }
    std::vector<uintptr_t> picked;
    for (int32_t row = 0; row < grid.GetRowCount(); ++row)
      if (IsChecked(row)) picked.push_back(grid.GetRowData(row));
    // Checks win over the selection, and the selection over the current row: with two rows checked
    // and a third one current, only the two are picked.
    if (picked.empty()) grid.GetSelected(&picked);
    if (picked.empty() && grid.GetCurRow() >= 0) picked.push_back(grid.GetCurData());
    if (picked.empty()) return;
    for (uintptr_t data : picked) {
      auto* object = reinterpret_cast<IRuntimeObject*>(data);
      // Objects the caller's array already holds are not added twice, and objects no longer in the
      // document are dropped.
      if (object && IsObjectListed(object) && m_request.picked->Find(object) < 0) m_request.picked->Add(object);
    }
    EndDialogOk();
  }

  PickRequest& m_request;
  std::vector<PickColumn> m_columns;
  wxStaticText* m_hint = nullptr;
  CGridWindow* m_grid = nullptr;
  wxButton* m_button = nullptr;
  wxButton* m_ok = nullptr;
};

}  // namespace

// Appends to `out` without clearing it, drawn objects before the others. A null document adds
// nothing, and a null `exclude` leaves nothing out.
void CollectPickCandidates(const PickRequest& request, PtrArray& out) {
  if (!request.document) return;
  CGlobal& document = *request.document;
  for (PtrArray* list : {&document.DrawnObjects(), &document.OtherObjects()}) {
    for (void* item : *list) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object || !IsPickable(*object, request.kind)) continue;
      if (request.exclude && request.exclude->Find(object) >= 0) continue;
      out.Add(object);
    }
  }
}

// True only when the dialog was closed with OK. On false, a single or multiple pick has written
// nothing to the request's results.
bool PickObjects(wxWindow* parent, PickRequest& request) {
  if (!request.document) return false;
  CPickDialog dialog(parent, request);
  return dialog.DoModal() == IDOK;
}

bool DeleteObjectsOfKind(wxWindow* parent, IDocumentView* view, CGlobal& document, int32_t kind) {
  // Either the view or the document can forbid the deletion; a null view leaves the decision to
  // the document.
  if ((view && (view->GetViewFlags() & kViewReadOnly)) || (document.GetViewFlags() & kViewReadOnly)) {
    ShowMessage(MB_ICONINFORMATION, kPickReadOnlyMessage, 0);
    return false;
  }
  IUndoView* undo = view ? view->GetUndoView() : nullptr;
  const std::string plural = CollectionName(document, kind, true);
  UndoHistory& history = document.History();
  // Opened before the dialog because objects are deleted while it is still showing. All deletions
  // of one session thus fall into this one transaction, and `ok` tells EndTransactionIf how the
  // dialog ended.
  history.BeginTransaction(Utf8ToU16(FillDirectives(PickText("txtUndoDelete", "Delete #U"), plural)), 0);
  PickRequest request;
  request.document = &document;
  request.kind = kind;
  request.view = view;
  const bool ok = PickObjects(parent, request);
  history.EndTransactionIf(undo, ok);
  return ok;
}

// `picked` may come in filled: its entries stay and new picks are appended.
bool PickObjects(wxWindow* parent, CGlobal& document, int32_t kind, PtrArray& picked, const PtrArray* exclude) {
  PickRequest request;
  request.document = &document;
  request.kind = kind;
  request.exclude = exclude;
  request.picked = &picked;
  return PickObjects(parent, request);
}

// `current` only chooses the row shown first. Cancelling returns null, not `current`, so a caller
// must not read null as a wish to clear its reference.
IRuntimeObject* PickObject(wxWindow* parent, CGlobal& document, int32_t kind, IRuntimeObject* current,
                           const PtrArray* exclude) {
  IRuntimeObject* slot = current;
  PickRequest request;
  request.document = &document;
  request.kind = kind;
  request.exclude = exclude;
  request.single = &slot;
  return PickObjects(parent, request) ? slot : nullptr;
}

namespace {

// The record pages ask for a choice in their own terms.
bool PickWithDialog(wxWindow* parent, CGlobal& document, int32_t typeCode, const PtrArray& exclude, PtrArray& chosen) {
  // Only adapts the order and form of the arguments: here the excluded objects come before the
  // chosen ones, and by reference.
  return PickObjects(parent, document, typeCode, chosen, &exclude);
}

}  // namespace

void InstallPickDialog() { SetPickObjectsFunc(&PickWithDialog); }

