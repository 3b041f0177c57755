#pragma once
// The view a model operation is started from in the object tests: page 0,
// the view flags a new view starts with, and its own undo view.

#include "document/Global.h"
#include "document/editing/ObjectStore.h"

namespace genealogytest {

class AtBirthView : public IUndoView, public IDocumentView {
 public:
  int32_t GetCurrentPage() override { return 0; }
  uint32_t GetViewFlags() override { return kViewFlagsAtBirth; }
  IUndoView* GetUndoView() override { return this; }
};

}  // namespace genealogytest
