#pragma once
// Confirm Delete: before an object that others depend on is deleted, its
// dependents are listed (their kind, name, second text and the drawn
// objects that hold them) and the user picks what takes its place in them:
// another object of the same kind, or "<None>" (the references go). OK
// replaces the object in every dependent, undoably; Cancel leaves
// everything as it was.
//
// Main thread only.

#include <cstdint>

#include "foundation/containers/PtrArray.h"

class CGlobal;
class IDocumentView;
class IRuntimeObject;
class wxWindow;

// The dialog's template number and its controls.
inline constexpr uint32_t kConfirmDeleteDialogId = 125;
inline constexpr int32_t kConfirmDeleteDependentsTextId = 4019;
inline constexpr int32_t kConfirmDeleteSubstituteTextId = 4020;
inline constexpr int32_t kConfirmDeleteGridId = 2042;
inline constexpr int32_t kConfirmDeleteComboId = 2330;
inline constexpr int32_t kConfirmDeletePropertiesId = 1011;

// The document objects that refer to the object (its back references, each
// once, the object itself left out). The document's references must be up
// to date.
void CollectDeleteDependents(IRuntimeObject& object, PtrArray& out);
bool HasDeleteDependents(IRuntimeObject& object);

// Runs the dialog; true when the object was replaced (OK). The substitutes
// offered are the candidates given (objects of the object's kind), or every
// other object of the kind when null.
bool ConfirmDelete(wxWindow* parent, IDocumentView* view, CGlobal& document, IRuntimeObject& object,
                   const PtrArray* candidates);
