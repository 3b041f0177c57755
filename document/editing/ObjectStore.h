#pragma once
// What the undo history and the page list need of the document that holds
// the objects (the family-tree data object), and of the view an edit runs
// in. The data object implements IObjectStore; tests use small fakes. Every
// hook but the four list operations has an empty default, so a store that
// keeps no views or counters only implements those.

#include <cstdint>

#include "foundation/containers/PtrArray.h"

class IRuntimeObject;

class IObjectStore {
 public:
  virtual ~IObjectStore() = default;
  // Every object of the document (drawn, other and remaining lists), once.
  virtual void GatherAll(PtrArray& out) = 0;
  // The objects enter the document (they are not copied; the document
  // owns them from now on).
  virtual void AddList(const PtrArray& objects) = 0;
  // The objects leave the document; whoever removed them owns them.
  virtual void RemoveList(const PtrArray& objects) = 0;
  // After an edit, an undo or a redo: the document takes its modified flag
  // from the history and refreshes what depends on the objects.
  virtual void AfterChange() = 0;

  // The back-reference lists no longer match and must be rebuilt before
  // they are next read.
  virtual void MarkReferencesStale() {}
  // Objects changed: the change counter grows; with `updateViews` every
  // view is redrawn.
  virtual void ContentChanged(bool updateViews) { (void)updateViews; }
  // A transaction was committed: the document's modified flag follows the
  // history and the display state is refreshed.
  virtual void HistoryCommitted() {}
  // A page's image was read back by undo or redo (the page counter grows).
  virtual void PagesRestored() {}
  // Every drawn object must recompute its layout (a reference date moved).
  virtual void InvalidateAllLayouts() {}
  // The objects are about to be freed (the history lets go of a step that
  // held them): nothing the store still holds, in its lists or in the
  // history, may go on naming them.
  virtual void ObjectsFreed(const PtrArray& objects) { (void)objects; }
};

// The view an edit or an undo runs in; null stands for no view.
class IUndoView {
 public:
  virtual ~IUndoView() = default;
  // The cached bounds of the view's page grow by these (new) objects.
  virtual void ExtendPageBounds(const PtrArray& objects) { (void)objects; }
  // Selects the objects, switching to their page when none of them lies on
  // the current one, and scrolls them into sight.
  virtual void SelectAndShow(const PtrArray& objects) { (void)objects; }
  virtual void ClearSelection() {}
  // The objects went away (update hint 2).
  virtual void ObjectsRemoved(const PtrArray& objects) { (void)objects; }
  // Puts back the cursor that was showing before the wait cursor.
  virtual void RestoreCursor() {}
};
