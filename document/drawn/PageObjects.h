#pragma once
// Page drawing, hit testing, selection and the commands over a pointer
// array of drawn objects (CDrawObject pointers; null items are skipped).
// The view draws a page, hit-tests the mouse and re-layers, resizes and
// moves the selection through these.
//
// Two masks of the flags word decide page membership:
//  - the page test (kDrawPageTestMask, 0xFFF000): the page bits together
//    with the hidden bit (22) and the hidden-by-type bit (23) must equal the
//    page, so a hidden object lies on no page: it is neither drawn nor hit;
//  - the page index (kDrawPageMask, 0x3FF000) alone, for the counts and the
//    common page, which count hidden objects with the page they belong to.
//
// The array order is the drawing order (callers sort by z-order first):
// drawing goes first to last, hit tests last to first so the topmost wins.

#include <cstdint>

#include "document/drawn/DrawObject.h"
#include "foundation/containers/PtrArray.h"

// --- drawing and geometry
// Pass 1: UpdateLayout of every object on the page, DrawBackground of those
// meeting the update rectangle; pass 2: Draw of those, then DrawSelection of
// the selected ones while the context shows selections.
void DrawObjectsOnPage(const PtrArray& objects, CDrawContext& dc, int32_t page);
void UpdateLayoutOnPage(const PtrArray& objects, CDrawContext& dc, int32_t page);
void RecalcAll(const PtrArray& objects, CDrawContext& dc);
void InvalidateBounds(const PtrArray& objects);
void InvalidateObjectsGeometry(const PtrArray& objects);
// The first object's rectangle grown by 20 on every side, united with the
// others' (the area to repaint); all zero for no objects.
RECT GetObjectsBoundingRect(const PtrArray& objects);
// The union of the objects' rectangles without margin.
RECT GetObjectsUnionRect(const PtrArray& objects);
RECT GetPageBoundingRect(const PtrArray& objects, int32_t page, CDrawContext& dc, const RECT* start);
// One object: its anchor; several: the centre of their union; none: (0, 0).
POINT GetObjectsCenterPoint(const PtrArray& objects);
void UniteWithObjectsRect(const PtrArray& objects, RECT& rect);
// Smallest and largest anchor x of the node objects; false for none.
bool GetXRange(const PtrArray& objects, int32_t& min, int32_t& max);
int32_t GetCenterX(const PtrArray& objects);
void ScaleAroundCenter(const PtrArray& objects, int32_t numerator, int32_t denominator);
void OffsetObjects(const PtrArray& objects, int32_t dx, int32_t dy);
void OffsetObjectsOnPage(const PtrArray& objects, int32_t dx, int32_t dy, int32_t page);
void SnapAllToGrid(const PtrArray& objects);
void ResolvePagesAll(const PtrArray& objects);

// --- hit testing (last to first)
// A -3 answer is a weak hit, kept only when nothing below answers strongly.
CDrawObject* HitTestPage(const PtrArray& objects, int32_t x, int32_t y, int32_t page);
CDrawObject* HitTestPageByType(const PtrArray& objects, int32_t x, int32_t y, int32_t page, int32_t type);
// The objects of the page other than `own`, asked HitTestLinkTarget; a
// strong hit (other than -3) wins at once and the point it adjusted is
// given back.
CDrawObject* HitTestLinkTargetOnPage(const PtrArray& objects, void* linkTool, CDrawObject* own, int32_t page,
                                     POINT& point);
// Appends every object of the page whose HitTestRect is at least minimum.
void CollectHitRect(const PtrArray& objects, const RECT& rect, int32_t page, int32_t minimum, PtrArray& out);

// --- pages and counts
void CollectOnPage(const PtrArray& objects, int32_t page, PtrArray& out);
void KeepOnPage(PtrArray& objects, int32_t page);
CDrawObject* FindOnPageByType(const PtrArray& objects, int32_t type, int32_t page);
void AppendOnPageByType(PtrArray& out, const PtrArray& src, int32_t type, int32_t page);
int32_t CountOnPage(const PtrArray& objects, int32_t page);
int32_t CountIndividualsOnPage(const PtrArray& objects, int32_t page);
int32_t CountIndividuals(const PtrArray& objects);
bool HasIndividualOnPage(const PtrArray& objects, int32_t page);
// True when more than n + 1 objects have that page index.
bool HasMoreThanOnPage(const PtrArray& objects, int32_t page, int32_t n);
bool HasTwoIndividuals(const PtrArray& objects);
bool HasGenealogyObjects(const PtrArray& objects);
// The page index shared by all; -1 when empty or mixed.
int32_t GetCommonPage(const PtrArray& objects);
void SetPageAll(const PtrArray& objects, int32_t page);
void HideType(const PtrArray& objects, int32_t type);
void ShowType(const PtrArray& objects, int32_t type);
void ClearObjectHighFlags(const PtrArray& objects);
void MarkAllSelected(const PtrArray& objects);
void ClearLinkHighlight(const PtrArray& objects);

// --- z-order
void AdjustZOrder(const PtrArray& objects, int32_t delta);
void ResetZOrder(const PtrArray& objects);
void SortByZOrder(PtrArray& objects);
void MergeByZOrder(PtrArray& objects, PtrArray& other);
// out[11]: the selection's union (left, top, right, bottom), its lowest and
// highest z and lowest minus highest; then of the other objects of the page
// meeting that union: lowest z (from 255), highest, highest below the
// selection's lowest, lowest above its highest (from 255). True when any
// other object qualified. Uses the scratch words as marks.
bool GetZOrderNeighbours(const PtrArray& objects, const PtrArray& selection, int32_t page, int32_t out[11]);

// --- size codes
void SetSizeCodeAll(const PtrArray& objects, int32_t code);
void GrowSizeAll(const PtrArray& objects);
void ShrinkSizeAll(const PtrArray& objects);
int32_t GetCommonSizeCode(const PtrArray& objects);
// Weighted (individual 4, family 2, other 1); ties with 7 keep 7, other
// ties go to the higher code; code 0 never wins.
int32_t GetPredominantSizeCode(const PtrArray& objects);
void ApplyPredominantSize(const PtrArray& objects);

// --- selection
CDrawObject* GetSelectionPrimaryObject(const PtrArray& selection);
CDrawObject* GetSelectedBox(const PtrArray& selection);
CDrawObject* GetSelectedIndividualOrFamily(const PtrArray& selection);
CDrawObject* GetSelectedIndividual(const PtrArray& selection);
CDrawObject* GetSelectedPersonNode(const PtrArray& selection);
CDrawObject* GetSelectedIndividuals(const PtrArray& selection, CDrawObject** second);
CDrawObject* GetSelectedPersonNodes(const PtrArray& selection, CDrawObject** second);
CDrawObject* GetSingleOfType(const PtrArray& selection, int32_t type);
bool AnyBoxWithPicture(const PtrArray& selection);
bool AnyBoxWithText(const PtrArray& selection);
// The outline command's state: enabled when a box is selected, checked when
// every selected box has its outline.
struct CommandState {
  bool enabled = false;
  bool checked = false;
};
bool QueryBoxOutlineState(const PtrArray& selection, CommandState& state);
// What the box commands need of the view and the document (the view
// installs itself; tests give fakes): the read-only refusal, selecting an
// object, the undo transaction and a device to measure text on.
class IPageCommandHost {
 public:
  virtual ~IPageCommandHost() = default;
  // True (after telling the user) when the document may not change.
  virtual bool IsReadOnlyRefused() = 0;
  virtual void SelectObject(CDrawObject* object) = 0;
  virtual void BeginTransaction(uint32_t descriptionId) = 0;
  virtual void EndTransaction() = 0;
  // The last child of a family (the family kind answers), or null.
  virtual CDrawObject* GetLastChild(CDrawObject* family) { (void)family; return nullptr; }
  virtual void StartFreehandShape() {}
  virtual IDrawDevice* MeasuringDevice() = 0;
};
enum : uint32_t {
  kCommandFitToPicture = 736,
  kCommandFitToText = 737,
  kCommandFitAutomatically = 738,
  kCommandToggleOutline = 739,
};
// Fits the selected boxes to their pictures or texts in one undo step; a
// single selected family selects its last child instead.
void FitBoxesCommand(const PtrArray& selection, IPageCommandHost& host, uint32_t command);
// Turns the outline of every selected box on, or off when all have it, in
// one undo step; with no box selected, startShape begins a freehand shape.
void ToggleBoxOutline(const PtrArray& selection, IPageCommandHost& host, bool startShape);

// --- family-tree commands (each change is noted to the open undo step)
// Enabled when an individual is selected; checked when every selected
// individual is deceased. Answers checked.
bool QueryDeceasedState(const PtrArray& selection, CommandState& state);
// Any selected individual alive: those become deceased; all deceased: all
// become alive.
void ToggleDeceased(const PtrArray& selection);
// Every pedigree link of the list loses its automatic route (its bend
// points go and it is drawn straight from the family line again); links
// routed by hand keep their route.
void ResetPedigreeLinkRoutes(const PtrArray& objects);
// The objects of type 200, 201 or 202 (in place when both are the same).
void CopyGenealogyObjects(const PtrArray& src, PtrArray& out);
