#pragma once
// An application shell for tests: it installs itself while it lives (the
// previous shell comes back afterwards), records every call it receives as
// one line of text, and answers with the values a test sets.
//
// Lines: the call's name, then its arguments separated by blanks; views,
// objects and documents are written as "view", "object"... or "null", texts
// as UTF-8. Examples: "InvalidateLogicalRect view 1,2,3,4",
// "OpenHyperlink http://x 0 null null", "SaveTableLayoutColumns".

#include <functional>
#include <string>
#include <vector>

#include "app/AppShell.h"

class RecordingAppShell : public IAppShell {
 public:
  RecordingAppShell();
  ~RecordingAppShell() override;
  RecordingAppShell(const RecordingAppShell&) = delete;
  RecordingAppShell& operator=(const RecordingAppShell&) = delete;

  const std::vector<std::string>& calls() const { return m_calls; }
  void ClearCalls() { m_calls.clear(); }
  // The number of recorded calls whose line starts with the name.
  int CountCalls(const std::string& name) const;

  // --- answers
  int readOnlyRefused = 0;
  bool shiftDown = false;
  bool extentsAccepted = true;
  bool endEditingAccepted = true;
  int nextAppearanceAnswer = 0;
  uint32_t hyperlinkResult = 0;
  CGlobal* data = nullptr;
  POINT clientCenter;
  MenuHandle contextMenu = nullptr;
  // Runs inside SaveTableLayoutColumns (a test writes its column sets here).
  std::function<void()> onSaveTableLayoutColumns;

  uint32_t OpenHyperlink(const char16_t* target, uint32_t flags, CZarqView* view, const char16_t* location) override;
  void InvalidateLogicalRect(CZarqView* view, const RECT& rect) override;
  void SelectObject(CZarqView* view, CDrawObject* object, bool add) override;
  int IsReadOnlyRefused(CZarqView* view) override;
  void OnNewShapeFreehand(CZarqView* view) override;
  CGlobal* GetData(CZarqView* view) override;
  void SelectAffected(CZarqView* view, const PtrArray& objects) override;
  void ScrollToSelection(CZarqView* view) override;
  void ClearSelection(CZarqView* view) override;
  POINT GetClientCenter(CZarqView* view) override;
  void BeginMoveSelection(CZarqView* view) override;
  void PreparePageObjects(CZarqView* view) override;
  bool EndInPlaceEditing(CZarqView* view) override;
  void RefreshAfterLayout(CZarqView* view) override;
  void RepaintActiveView() override;
  int GoToNextAppearance(CZarqView* view, CIndividual* individual, int direction) override;
  void SetCurrentTool(CZarqView* view, CMouseTool* tool) override;
  void RestoreDefaultTool(CZarqView* view) override;
  void SetResourceCursor(int cursorId) override;
  void SetStatusText(const char16_t* text) override;
  bool IsShiftDown() override;
  MenuHandle GetContextMenu(int submenu) override;
  void InsertContextMenuAtTop(MenuHandle menu, int submenu) override;
  void MergeMenu(MenuHandle target, MenuHandle source) override;
  void AttachSubmenu(MenuHandle menu, uint32_t commandId, MenuHandle submenu) override;
  void AutoArrange(CGlobal* tree, int page, int mode) override;
  void SimpleArrangement(CGlobal* tree, int page) override;
  bool CheckDiagramExtents(CGlobal* tree, int page) override;
  void WriteApplicationCounters() override;
  void SaveTableLayoutColumns() override;
  void ShowTableLayout(CZarqDoc* doc, const PtrArray& objects, int page) override;
  void HideTableLayout(CZarqDoc* doc) override;
  void RestoreTableLayout(CZarqDoc* doc) override;
  void RefreshTableLayout(CZarqDoc* doc, const PtrArray& changed) override;
  void DestroyTableLayout(CZarqDoc* doc) override;
  void ProblemSpotterModifiedChanged(CZarqDoc* doc, bool modified) override;
  void ProblemSpotterViewsUpdated(CZarqDoc* doc) override;
  void ProblemSpotterDocumentClosed(CZarqDoc* doc) override;

 private:
  void Record(std::string line) { m_calls.push_back(std::move(line)); }

  std::vector<std::string> m_calls;
  IAppShell* m_previous;
};
