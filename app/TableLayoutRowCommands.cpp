// The table layout view's commands on its rows beyond deleting, hiding and
// consolidating them (the kind's submenu of the rows' menu), and its picture
// preview, which follows the current row.
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <string>

#include "app/AppShell.h"
#include "app/MainFrame.h"
#include "app/TableLayoutWindow.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/PictureControls.h"
#include "controls/PropertyBinding.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/pictures/PictureRecord.h"
#include "objects/records/SourceCitations.h"

namespace {

// The menu text of a command without its access keys and accelerator, or
// the English one.
std::u16string TableRowCommandText(uint32_t command, const char16_t* english) {
  return GetCommandName(command, english);
}

void AppendTableRowItem(wxMenu& menu, int command, const char16_t* english, bool enabled = true) {
  menu.Append(command, ToWxString(TableRowCommandText(static_cast<uint32_t>(command), english)))->Enable(enabled);
}

// The first of the rows' objects that is a box (a label, a social entity):
// the table's commands act on every selected row, not on a diagram's
// single selected box.
CDrawObject* TableFirstBox(const PtrArray& drawn) {
  for (void* item : drawn)
    if (item && static_cast<IRuntimeObject*>(item)->QueryKind(kKindBoxObject)) return static_cast<CDrawObject*>(item);
  return nullptr;
}

enum class TableSubmenu { kNone, kDrawingObjects, kLabels, kSources };

// Picks the submenu by the table's kind, not by the selected rows. A kind with no case here gets
// no submenu at all, since AppendKindSubmenu returns before it builds anything.
TableSubmenu TableSubmenuOfKind(int32_t kind) {
  switch (kind) {
    case kTypeIndividual:
    case kTypeFamily:
    case kTypePicture:
    case kTypeEmotionalRelationship:
    case kTypePlace:
    case kTypeEducation:
    case kTypeOccupation:
      return TableSubmenu::kDrawingObjects;
    case kTypeLabel:
    case kTypeSocialEntity:
      return TableSubmenu::kLabels;
    case kTypeSourceCitation:
      return TableSubmenu::kSources;
    default:
      return TableSubmenu::kNone;
  }
}

}  // namespace

// The gate of RunRowCommand: a command missing from this list is refused there before its own code
// is reached, so a new row command needs a case in both places.
bool CTableLayoutDlg::IsRowCommand(int command) {
  switch (command) {
    case kTableLabelProperties:
    case kTableFitToPicture:
    case kTableFitToText:
    case kTableFitAutomatically:
    case kTableOutlineText:
    case kTableNewSourceRecord:
    case kTableSourceAssignNew:
    case kTableSourceAssignExisting:
    case kTableContactAssignExisting:
    case kTableMovePictures:
    case kTableFlushPictures:
      return true;
    default:
      return false;
  }
}

// Refills `out` from the selection. With `drawn` each object is asked for its drawing object and
// those without one are left out, so the list can be shorter than the selection, or empty although
// rows are selected.
void CTableLayoutDlg::RowCommandObjects(bool drawn, PtrArray& out) const {
  out.RemoveAll();
  for (IRuntimeObject* object : SelectedObjects()) {
    if (!drawn) out.Add(object);
    else if (IRuntimeObject* d = object->QueryKind(kKindDrawObject)) out.Add(d);
  }
}

// Enabled and checked states are worked out from the selection at the time of the call, so the
// submenu has to be built anew each time the menu opens.
void CTableLayoutDlg::AppendKindSubmenu(wxMenu& menu) {
  const TableSubmenu which = TableSubmenuOfKind(m_kind);
  if (which == TableSubmenu::kNone) return;
  const bool anyRow = !SelectedObjects().empty();
  // AppendSubMenu at the end hands this menu to `menu`, which then owns it. A return added in
  // between would leak it.
  auto* sub = new wxMenu;
  switch (which) {
    case TableSubmenu::kDrawingObjects:
      AppendTableRowItem(*sub, kTableSourceAssignNew, u"New Source...", anyRow);
      AppendTableRowItem(*sub, kTableSourceAssignExisting, u"Existing Sources...", anyRow);
      if (m_kind == kTypeIndividual) AppendTableRowItem(*sub, kTableContactAssignExisting, u"Contacts...", anyRow);
      break;
    case TableSubmenu::kLabels: {
      PtrArray boxes;
      RowCommandObjects(true, boxes);
      const bool anyBox = TableFirstBox(boxes) != nullptr;
      AppendTableRowItem(*sub, kTableLabelProperties, u"Label Properties...", anyBox);
      sub->AppendSeparator();
      AppendTableRowItem(*sub, kTableFitToPicture, u"Fit to Picture", anyBox && AnyBoxWithPicture(boxes));
      AppendTableRowItem(*sub, kTableFitToText, u"Fit to Text", anyBox && AnyBoxWithText(boxes));
      AppendTableRowItem(*sub, kTableFitAutomatically, u"Fit Automatically", anyBox);
      CommandState outline;
      QueryBoxOutlineState(boxes, outline);
      // The item has to be appended before Enable and Check, which find it by its id.
      sub->AppendCheckItem(kTableOutlineText,
                           ToWxString(TableRowCommandText(kTableOutlineText, u"Outline Text")));
      sub->Enable(kTableOutlineText, outline.enabled);
      sub->Check(kTableOutlineText, outline.checked);
      break;
    }
    case TableSubmenu::kSources:
      // Makes a source tied to no row, so it stays enabled with nothing selected.
      AppendTableRowItem(*sub, kTableNewSourceRecord, u"New Source...");
      break;
    case TableSubmenu::kNone:
      break;
  }
  // Pictures share the source commands above and get these two as well. Neither works on the
  // selected rows, so neither depends on there being one.
  if (m_kind == kTypePicture) {
    sub->AppendSeparator();
    AppendTableRowItem(*sub, kTableMovePictures, u"Move or Rename Picture Files...");
    AppendTableRowItem(*sub, kTableFlushPictures, u"Flush Cached Picture Properties");
  }
  const CCollection* collection = m_global.GetCollection(m_kind);
  // A missing collection, or one with a null or empty plural name, gives the submenu the title
  // "Objects".
  const char* plural = collection ? collection->GetPluralDisplayName() : nullptr;
  menu.AppendSeparator();
  menu.AppendSubMenu(sub, ToWxString(plural && *plural ? Utf8ToU16(plural) : std::u16string(u"Objects")));
}

// True when the command did its work or was queued for the main window. False covers a refusal, a
// cancelled dialog and a command that found nothing to do, so a caller cannot tell these apart.
bool CTableLayoutDlg::RunRowCommand(int command) {
  if (m_detached || Grid().IsEditing() || m_operation || !IsRowCommand(command)) return false;
  if (IsReadOnlyRefused()) return false;
  // The pictures' commands belong to the document's main window, which
  // runs them on the active document.
  if (command == kTableMovePictures || command == kTableFlushPictures) {
    if (CMainFrame* frame = CMainFrame::Get()) {
      wxCommandEvent* event = new wxCommandEvent(wxEVT_MENU, MenuItemId(static_cast<uint32_t>(command)));
      // wxQueueEvent takes ownership of the event and returns at once; the frame handles it later
      // from the event loop. True therefore means queued, not finished, and the table is not
      // refilled here.
      wxQueueEvent(frame, event);
      return true;
    }
    return false;
  }
  // May be null: the label, fit and outline commands then do nothing, while the source and contact
  // commands pass it on as it is.
  CZarqView* view = View();
  bool done = false;
  switch (command) {
    case kTableLabelProperties: {
      PtrArray boxes;
      RowCommandObjects(true, boxes);
      // The current row's box, else the first selected one.
      CDrawObject* box = nullptr;
      // With rows A, B and C selected and B current, B's box is edited, not A's.
      if (IRuntimeObject* current = LivingRow(Grid().GetCurData()))
        if (current->QueryKind(kKindBoxObject)) box = static_cast<CDrawObject*>(current->QueryKind(kKindDrawObject));
      if (!box) box = TableFirstBox(boxes);
      // Leaves before the undo step is opened; once it is open, each path must reach the matching
      // end.
      if (!view || !box) break;
      // The sheet's edits go into this step, named by the command.
      UndoHistory& history = m_global.History();
      history.BeginTransactionById(kTableLabelProperties);
      done = EditLabelProperties(*view, *box);
      history.EndTransactionIf(view, done);
      break;
    }
    case kTableFitToPicture:
    case kTableFitToText:
    case kTableFitAutomatically:
    case kTableOutlineText: {
      PtrArray boxes;
      RowCommandObjects(true, boxes);
      if (!view || !TableFirstBox(boxes)) break;
      // The boxes' images go into the step before they change, so that one
      // undo gives them all back; the model's own step joins this one.
      uint32_t description = static_cast<uint32_t>(command);
      // Only the name of the undo step is chosen here; FitBoxesCommand still gets the automatic
      // command. One box with text among nine with pictures is enough to name the step Fit to
      // Text.
      if (command == kTableFitAutomatically)
        description = AnyBoxWithText(boxes) ? kTableFitToText : kTableFitToPicture;
      UndoHistory& history = m_global.History();
      // Whether anything changed is read from the history: 7 steps before and 8 after the step is
      // closed means a change, 7 both times means none, and the document is then not marked as
      // modified.
      const int32_t steps = history.GetStepCount();
      history.BeginTransactionById(description);
      for (void* item : boxes)
        if (static_cast<IRuntimeObject*>(item)->QueryKind(kKindBoxObject))
          history.NoteChange(static_cast<IRuntimeObject*>(item));
      if (command == kTableOutlineText) ToggleBoxOutline(boxes, *view, false);
      else FitBoxesCommand(boxes, *view, static_cast<uint32_t>(command));
      history.EndTransaction(view);
      done = history.GetStepCount() != steps;
      if (done) m_global.SetModified();
      view->InvalidateAll();
      break;
    }
    case kTableSourceAssignNew: {
      PtrArray rows;
      RowCommandObjects(false, rows);
      // An empty list is what kTableNewSourceRecord passes for a source without rows, so the test
      // for rows has to come before the call.
      done = !rows.IsEmpty() && NewSourceCitation(m_global, view, 0, rows) != nullptr;
      if (done) m_global.SetModified();
      break;
    }
    case kTableSourceAssignExisting: {
      PtrArray rows;
      RowCommandObjects(false, rows);
      if (rows.IsEmpty()) break;
      // The sources every row has already are not offered again.
      PtrArray have;
      // Narrows `have` to the sources common to all rows: {A,B,C}, {B,C} and {C,D} leave {A,B,C},
      // then {B,C}, then {C}. The flag is needed because an empty `have` is also a valid result:
      // with {A}, {B}, {B}, seeding again whenever it is empty would wrongly end with {B}.
      bool first = true;
      for (void* item : rows) {
        PtrArray own;
        if (auto* record = dynamic_cast<CDocObject*>(static_cast<IRuntimeObject*>(item)))
          record->GetPropertyList(kPropSources, own);
        if (first) {
          have.Copy(own);
        } else {
          // Runs backwards because RemoveAt moves the later entries down; going forwards would
          // skip the one after each removal.
          for (int32_t i = have.GetCount() - 1; i >= 0; --i)
            if (own.Find(have.GetAt(i)) < 0) have.RemoveAt(i);
        }
        first = false;
      }
      PtrArray chosen;
      // A cancelled or empty choice leaves before the undo step is opened.
      if (!PickObjects(this, m_global, kTypeSourceCitation, have, chosen) || chosen.IsEmpty()) break;
      UndoHistory& history = m_global.History();
      history.BeginTransactionById(kUndoAddSources);
      for (void* item : rows) history.NoteChange(static_cast<IRuntimeObject*>(item));
      const int32_t changed = AddSourcesToObjectsOfType(rows, 0, chosen);
      history.EndTransactionIf(view, changed > 0);
      done = changed > 0;
      if (done) m_global.SetModified();
      break;
    }
    case kTableContactAssignExisting: {
      PtrArray rows;
      // Unlike the source commands this one takes the rows' drawing objects, so the list can be
      // empty even with rows selected.
      RowCommandObjects(true, rows);
      done = !rows.IsEmpty() && AddContactsToSelection(this, m_global, view, rows);
      break;
    }
    case kTableNewSourceRecord: {
      CSourceCitation* source = NewSourceCitation(m_global, view, 0, PtrArray());
      if (!source) break;
      done = true;
      m_global.SetModified();
      SetFindResultsMode(false);
      // The new source is gone to only if the table could switch to sources. `done` is set
      // already, so the refill below happens either way.
      if (SwitchKind(kTypeSourceCitation)) GoToObject(source, 0);
      break;
    }
    default:
      break;
  }
  // The cases above leave by break, not return, so that the grid gets the focus back even after a
  // cancelled dialog.
  if (done) Refill();
  m_grid->SetFocus();
  return done;
}

// --- the picture preview

bool CTableLayoutDlg::IsPicturePreviewOn() const { return !(GetAppFlags() & kAppFlagNoTablePicturePreview); }

// The picture the preview shows for the current row: the row's object itself when it is a picture,
// else the object's primary picture, else its first one. Null when there is no living row or no
// picture.
CPictureBase* CTableLayoutDlg::CurrentRowPicture() const {
  IRuntimeObject* object = LivingRow(Grid().GetCurData());
  if (!object) return nullptr;
  if (auto* picture = dynamic_cast<CPictureBase*>(object)) return picture;
  if (auto* owner = static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject))) {
    IRuntimeObject* picture = owner->GetPrimaryPicture();
    if (!picture) picture = owner->GetFirstPicture();
    // With neither picture found this casts a null pointer, which gives null again.
    return dynamic_cast<CPictureBase*>(picture);
  }
  return nullptr;
}

void CTableLayoutDlg::FollowPicturePreview() {
  if (m_detached || !IsShown() || !IsPicturePreviewOn()) return;
  CPictureBase* picture = CurrentRowPicture();
  // The preview opens at the first row with a picture; from then on it
  // follows the rows, empty for one without.
  if (picture && (!m_previewMine || !IsPicturePreviewVisible())) {
    ShowPicturePreview(picture, this);
    // Remembers that this table put the preview up; only then does it empty or close it later.
    m_previewMine = true;
  } else if (m_previewMine) {
    // A null picture empties the preview. One this table did not open is left alone when the row
    // has no picture.
    PreviewFollow(picture);
  }
}

void CTableLayoutDlg::SetPicturePreviewOn(bool on) {
  const uint32_t flags = GetAppFlags();
  // The flag is stored the other way round: set means off. It has to be written before
  // FollowPicturePreview below, which tests it and would otherwise return at once.
  SetAppFlags(on ? flags & ~kAppFlagNoTablePicturePreview : flags | kAppFlagNoTablePicturePreview);
  if (!on && m_previewMine) {
    ClosePicturePreview();
    m_previewMine = false;
  }
  // Keeps the button in step when the change came from elsewhere, such as the preview being
  // closed; ToggleTool sends no command event, so this does not call back.
  if (m_toolbar) m_toolbar->ToggleTool(kTablePictureView, on);
  if (on) FollowPicturePreview();
}

void CTableLayoutDlg::OnPicturePreviewClosed(wxCommandEvent&) {
  // Closed by the user: it stays closed until the button opens it again.
  m_previewMine = false;
  // With m_previewMine cleared first, this sets the flag and the button but does not try to close
  // the preview a second time.
  SetPicturePreviewOn(false);
}
