#pragma once
// The selection tool: the default mouse tool of the diagram view, current
// whenever no other tool is chosen. A click selects (Shift or Ctrl adds, a
// Shift-click on one of several selected objects takes it out), a press on
// empty space starts a rubber band, a drag moves the selection (Ctrl copies
// it first) or the handle under the pointer, and newly made objects follow
// the mouse after BeginMove until a click drops them. It also shows the
// context menu and is the command target of the view for the editing
// commands that act on the selection (ViewEditCommands.cpp).
//
// Every drag is one undo step, opened at its first real movement: a press
// and release without movement leaves no step. A drag whose view loses the
// focus or the mouse capture cancels its open step, so the document is as
// it was before the press.
//
// One static instance; main thread only.

#include <cstdint>

#include "app/MouseTool.h"
#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CDrawObject;
class wxMenu;

// The undo descriptions of the drags (command texts).
enum : uint32_t {
  kUndoCopyDrag = 31557,
  kUndoHandleDragSeveral = 31558,
  kUndoHandleDragOne = 31559,
  kUndoMoveDrag = 31560,
};

// Answers of a handle hit test that the view handles itself (the objects'
// command icons and hot spots).
inline constexpr int32_t kHotSpotFirst = 29;
inline constexpr int32_t kHotSpotLast = 31;

// The handle hit modes: one object selected, several. Both carry the
// model's "handles count" bit (1): a handle of one of several selected
// objects may be dragged too, and then moves the others with it.
inline constexpr uint32_t kHitModeOne = 1;
inline constexpr uint32_t kHitModeSeveral = 4 | 1;
// The release point told to the object under the cursor.
inline constexpr uint32_t kHitModeRelease = 3;

// The zoom above which objects show their extra marks.
inline constexpr int32_t kExtraMarksZoom = 80;

class CSelectionTool final : public CMouseTool {
 public:
  enum Mode : int32_t { kIdle = 0, kRubberBand = 1, kMoving = 2, kHandleDrag = 3 };
  enum Phase : int32_t { kNone = 0, kPressed = 1, kNotMoved = 2, kMovingNow = 3, kFinishing = 4 };
  enum MoveByCommand : int32_t { kNoMove = 0, kMoveOutside = 1, kMoveInside = 2 };

  static CSelectionTool& Get();

  int32_t GetTypeCode() const override { return kToolSelection; }
  int32_t Activate(CZarqView& view) override;
  void Cancel(CZarqView& view) override;
  void OnViewFocus(CZarqView& view) override;
  void OnViewKillFocus(CZarqView& view) override;
  int32_t OnKeyDown(CZarqView& view, int32_t key, int32_t repeat, uint32_t flags) override;
  int32_t OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags) override;
  void OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnLButtonDblClk(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnRButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnRButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y) override;
  void Draw(CZarqView& view, CDrawContext& dc, bool after) override;
  bool AllowsDataTips(CZarqView& view) override;
  bool IsIdle() override { return m_mode == kIdle && m_moveState == kNoMove; }

  // After a command made objects (in its still open undo step): the
  // selection follows the mouse until a click in the view drops it (one
  // object's anchor on the snapped cursor point, several offset by the
  // snapped cursor point less the snapped centre of the selection). With
  // an empty selection the open step is closed at once.
  static void BeginMove(CZarqView& view);
  // Drops what BeginMove moves: the open step is closed.
  static void EndMove(CZarqView& view);

  // The next digit key sets a bookmark in place of going to one.
  void ArmNewBookmark() { m_newBookmark = true; }

  // The context menu of the selection as the right button shows it (the
  // caller owns it); submenu "Diagram" of the shared pop-ups when nothing is
  // selected.
  wxMenu* BuildContextMenu(CZarqView& view);

  // The marks of the pedigree links drawn from the objects being moved
  // (they show where the lines go while the drag is under way).
  void DrawSegmentHandles(CZarqView& view, CDrawContext& dc);

  // State, for the view's drawing and for tests.
  int32_t GetMode() const { return m_mode; }
  int32_t GetPhase() const { return m_phase; }
  int32_t GetMoveState() const { return m_moveState; }
  // The rubber band (normalised, right and bottom one further).
  RECT GetBandRect() const;

 private:
  CSelectionTool() = default;
  void Reset();
  void EndDependents();
  // The point of a drag in logical units, snapped while snapping is on.
  POINT DragPoint(CZarqView& view, int32_t x, int32_t y, const RECT* within) const;
  void BandMove(CZarqView& view, POINT logical);
  void MoveStep(CZarqView& view, POINT point);
  void HandleStep(CZarqView& view, POINT point);
  // The moved objects and what is drawn from them (families, links).
  void CollectMoved(CZarqView& view, const PtrArray& moved);
  void NoteMovedChanges(CZarqView& view);
  void RefreshMoved(CZarqView& view, const RECT& before);
  void ChooseCursor(CZarqView& view, POINT logical);
  CDrawObject* HitSelected(CZarqView& view, POINT logical) const;
  void ReplaceSelection(CZarqView& view, const PtrArray& objects);
  // Moves the selection so that it follows the cursor (BeginMove, and each
  // move after it).
  void FollowCursor(CZarqView& view, POINT logical, bool first);

  int32_t m_mode = kIdle;
  int32_t m_phase = kNone;
  POINT m_last{};
  CDrawObject* m_handleObject = nullptr;
  int32_t m_handle = 0;
  RECT m_handleRect{};
  bool m_copy = false;
  bool m_refused = false;
  PtrArray m_savedSelection;
  PtrArray m_moved;
  PtrArray m_dependents;
  PtrArray m_dependentLinks;
  int32_t m_moveState = kNoMove;
  bool m_newBookmark = false;
  uint32_t m_rightFlags = 0;
};
