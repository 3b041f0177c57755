#pragma once
// The Pick dialog: every object of one kind of a document in a grid (the
// kind's collection columns), to pick one object or several. It lists every
// object there is, however many: a pick that hides objects would leave the
// user unable to reach them.
//
// One pick: the current row's object is picked (OK or a double-click); the
// Properties button opens the current object's sheet. Several picks: a
// "Pick" column of check boxes; the checked rows are picked, or the selected
// rows when none is checked (the grid selects several rows with Ctrl and
// Shift).
//
// Delete mode (neither a list nor a slot): the selected objects are deleted
// by the button, the Delete key or the grid's menu. One object that others
// depend on asks for a substitute first (Confirm Delete); several go
// together without a question, their references dropped. Each deletion is
// undoable; DeleteObjectsOfKind gathers them into one step that OK keeps
// and Cancel takes back.
//
// Main thread only.

#include <cstdint>

#include "foundation/containers/PtrArray.h"

class CGlobal;
class IDocumentView;
class IRuntimeObject;
class wxWindow;

// The dialog's template number and its controls.
inline constexpr uint32_t kPickDialogId = 1747;
inline constexpr int32_t kPickGridId = 2042;
inline constexpr int32_t kPickHintId = 2324;
inline constexpr int32_t kPickButtonId = 1011;
// The grid menu's delete command (delete mode).
inline constexpr int32_t kPickDeleteCommand = 4001;
// "The document is read-only" (general message).
inline constexpr uint32_t kPickReadOnlyMessage = 68;
// The kind that lists every object of the document that is not drawn.
inline constexpr int32_t kPickAnyRecordKind = 251;

struct PickRequest {
  CGlobal* document = nullptr;
  // The kind code of the objects listed (kPickAnyRecordKind: every object
  // that is not drawn).
  int32_t kind = 0;
  // Objects never listed (null: none).
  const PtrArray* exclude = nullptr;
  // Several picks go here (appended), when given.
  PtrArray* picked = nullptr;
  // One pick goes here, when given; its object on entry starts current.
  IRuntimeObject** single = nullptr;
  // The diagram view, for the sheets opened from the dialog (may be null).
  IDocumentView* view = nullptr;
};

// Runs the dialog modally under the parent; true when it ended with OK (and
// the pick was stored). A request with neither a list nor a slot runs the
// delete mode; without a document nothing runs and the answer is false.
bool PickObjects(wxWindow* parent, PickRequest& request);
// Several objects of the kind into `picked`; true on OK.
bool PickObjects(wxWindow* parent, CGlobal& document, int32_t kind, PtrArray& picked,
                 const PtrArray* exclude = nullptr);
// One object of the kind (`current` starts current); null when cancelled.
IRuntimeObject* PickObject(wxWindow* parent, CGlobal& document, int32_t kind, IRuntimeObject* current = nullptr,
                           const PtrArray* exclude = nullptr);

// The delete mode for the kind, as one undo step "Delete <kinds>" kept on
// OK and taken back on Cancel. A read-only view or document is refused at
// once with the read-only message. True on OK.
bool DeleteObjectsOfKind(wxWindow* parent, IDocumentView* view, CGlobal& document, int32_t kind);

// Makes this dialog the choice the record pages offer (Add...).
void InstallPickDialog();

// The objects the dialog lists for a request, in the document's order.
void CollectPickCandidates(const PickRequest& request, PtrArray& out);
