#pragma once
// The mouse tools: every mouse and key event of a diagram view goes to the
// current tool. One tool is current at a time for the whole program; a tool
// that finishes or is cancelled hands over to the default tool, which is
// current again until another is chosen.
//
// A tool is a static object of a class derived from CMouseTool; its
// constructor appends it to the program's tool list, so the list holds the
// tools in the order they were made. Points are client pixels of the view
// unless said otherwise; "logical" means diagram units.
//
// The mouse is captured only while a button is held (from the press to the
// release): a grab held without a button would lock the pointer on the
// desktop. A capture the view loses cancels the tool, as Esc does.
//
// Main thread only: the current tool, the drag state and the pan anchor are
// plain program-wide values.

#include <wx/cursor.h>

#include <cstdint>

#include "foundation/containers/PtrArray.h"
#include "platform/WinTypes.h"

class CDrawContext;
class CZarqView;
class wxUpdateUIEvent;

// Type codes of the tools.
enum : int32_t {
  kToolSelection = 296,
  kToolLink = 297,
  kToolZoomRect = 298,
  kToolSpecialRelationship = 299,
  kToolHousehold = 300,
  kToolFormatPainter = 301,
  kKindMouseTool = 257,
};

// Modifier bits of UpdateCursor.
enum : uint32_t {
  kToolModifierShift = 4,
  kToolModifierCtrl = 8,
};

// Button flags stored at a press.
enum : uint32_t {
  kToolButtonLeft = 0x1,
  kToolButtonRight = 0x2,
  kToolButtonShift = 0x4,
  kToolButtonCtrl = 0x8,
  kToolButtonMiddle = 0x10,
};

class CMouseTool {
 public:
  CMouseTool();
  virtual ~CMouseTool();
  CMouseTool(const CMouseTool&) = delete;
  CMouseTool& operator=(const CMouseTool&) = delete;

  virtual int32_t GetTypeCode() const = 0;
  // The tool itself for the kind 257, else null.
  virtual CMouseTool* QueryKind(int32_t kind) { return kind == kKindMouseTool ? this : nullptr; }

  // Clears the status text and sets the cursor.
  virtual int32_t Activate(CZarqView& view);
  // Cancels an open undo transaction (or repaints the view), then hands
  // over to the default tool.
  virtual void Cancel(CZarqView& view);
  // Nothing: the mouse is captured only while a button is held.
  virtual void OnViewFocus(CZarqView& view) { (void)view; }
  virtual void OnViewKillFocus(CZarqView& view) { Cancel(view); }
  // The scrolling keys and Ctrl+G; 1 when handled, 0 lets the view's
  // default run.
  virtual int32_t OnKeyDown(CZarqView& view, int32_t key, int32_t repeat, uint32_t flags);
  // Esc cancels; "+" and "-" zoom by 5 about the client centre; Shift+Z
  // returns to the previous zoom. 1 when handled.
  virtual int32_t OnChar(CZarqView& view, int32_t character, int32_t repeat, uint32_t flags);
  // Captures the mouse, keeps the flags and the point as start and current
  // point.
  virtual void OnLButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  virtual void OnLButtonDblClk(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  // Releases the capture.
  virtual void OnLButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  virtual void OnRButtonDown(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  virtual void OnRButtonDblClk(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  virtual void OnRButtonUp(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  virtual void OnMouseMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  // Calls OnMouseMove at the cursor position (tools set their cursor
  // there); modifiers: 4 Shift, 8 Ctrl.
  virtual void UpdateCursor(CZarqView& view, uint32_t modifiers);
  // Zooms by 5 keeping the point under the mouse; the wheel turned away
  // from the user zooms in unless the reverse-wheel option is set.
  virtual void OnMouseWheel(CZarqView& view, uint32_t keys, int32_t delta, int32_t x, int32_t y);
  // The pan cursor while Alt or the middle button is held; null means the
  // tool does not pan.
  virtual const wxCursor* GetPanCursor(CZarqView& view);
  // Scrolls so that the logical point under the pan anchor comes under the
  // pointer; the pointer's point is the new anchor.
  virtual void OnPanMove(CZarqView& view, uint32_t flags, int32_t x, int32_t y);
  // Before (after false) and after (true) the page's objects.
  virtual void Draw(CZarqView& view, CDrawContext& dc, bool after);
  virtual bool AllowsDataTips(CZarqView& view) { (void)view; return false; }
  virtual bool IsIdle() { return false; }

  // The shared drag state of the base operations.
  static uint32_t s_buttonFlags;
  static POINT s_start;    // logical
  static POINT s_current;  // logical
  static POINT s_panAnchor;  // logical
};

// The tools in the order they were made.
const PtrArray& GetToolList();
CMouseTool* GetCurrentTool();
// The selection tool (SelectionTool.cpp).
CMouseTool& GetDefaultTool();
// Null restores the default tool. The same tool again: 0 and nothing else;
// another: it becomes current and its Activate's result is returned. The
// previous tool is not told.
int32_t SetCurrentTool(CMouseTool* tool, CZarqView& view);
// Releases the capture and makes the default tool current.
void RestoreDefaultTool(CZarqView& view);
// The tool of that type code (the default tool for a code not in the list).
int32_t SelectToolByType(int32_t code, CZarqView& view);
// The cursor position in logical units becomes the pan anchor.
void SetPanAnchor(CZarqView& view);
// A menu command (menu, accelerator or pop-up) is about to reach the view:
// a tool other than the default one that holds the document's undo
// transaction open (a painter's preview, a link being drawn) is cancelled
// first, so that what the command changes is a step of its own and no
// later Esc takes it back with the preview. Commands that only change how
// the view shows the page (zoom, grid lines, data tips) leave the tool be.
void EndToolBeforeCommand(CZarqView& view, int id);
