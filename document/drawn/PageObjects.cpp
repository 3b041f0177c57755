/*
 * Applies one operation to a whole array of drawn objects: drawing a page, measuring, moving, hit
 * testing, filtering, ordering, sizing and carrying out commands on a selection. Arrays may
 * contain null slots, which the walks skip. Array order is paint order, so hit tests run backwards
 * to find the topmost object first. Functions that read bounds without calling UpdateLayout depend
 * on an earlier layout pass. The toggling commands first run their query function, whose
 * CommandState then decides the new value for the whole selection.
 */
#include "document/drawn/PageObjects.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "document/drawn/BoxObject.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/GridGeometry.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/text/PackedText.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace {

// Null slots come back as null, so callers have to test the result.
CDrawObject* At(const PtrArray& a, int32_t i) { return static_cast<CDrawObject*>(a.GetAt(i)); }

// The callback must not add to or remove from the array being walked; functions whose output may
// be their input therefore take a separate path or collect first.
template <class F>
void Each(const PtrArray& objects, F f) {
  for (void* item : objects)
    if (item) f(*static_cast<CDrawObject*>(item));
}

// Because the edges count, a rectangle without width or height, such as that of a straight level
// line, can still meet another.
bool Meets(const RECT& o, const RECT& r) {
  // Inclusive on both rectangles: an object touching the edge is drawn.
  return o.bottom >= r.top && o.right >= r.left && r.bottom >= o.top && r.right >= o.left;
}

// A zero rectangle is not treated as empty here and would pull the origin into the result, so
// callers start from the first object's bounds or from inverted extremes.
void Unite(RECT& into, const RECT& r) {
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

// Compares the stored page index and nothing else. The counting functions use this, whereas
// drawing and hit testing ask IsOnPage.
bool HasPageIndex(const CDrawObject& o, int32_t page) { return o.GetPageIndex() == page; }

bool IsBox(CDrawObject* o) { return o && o->QueryKind(kKindBoxObject); }

}  // namespace

// Works in two passes: the first lays out the objects and draws backgrounds, the second draws the
// objects themselves. All the backgrounds shown thus lie beneath every object, whatever the order
// in the array.
void DrawObjectsOnPage(const PtrArray& objects, CDrawContext& dc, int32_t page) {
  RECT update = dc.DrawRect();
  // A context made without a pass rectangle (an image, a recording) draws
  // what its device can show.
  if (update.left == 0 && update.top == 0 && update.right == 0 && update.bottom == 0) {
    // Without a device this widest range stays in force and filters nothing out.
    update = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (dc.Device()) dc.Device()->GetClipBox(update);
  }
  // One walk over the whole array: every object of the page is laid out
  // (its bounds follow the context), and those meeting the update rectangle
  // are kept, so that the second pass visits only what a paint shows (a
  // small part of a large page) instead of the whole document again.
  std::vector<CDrawObject*> shown;
  // The objects lie all over the heap and a paint shows few of them: the
  // walk waits on memory more than it works, so each object is fetched a
  // few steps ahead of its turn.
  constexpr int32_t kAhead = 8;
  void* const* items = objects.GetItems();
  const int32_t count = objects.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    if (i + kAhead < count && items[i + kAhead]) {
      const CDrawObject* ahead = static_cast<const CDrawObject*>(items[i + kAhead]);
      __builtin_prefetch(ahead);  // its class
      __builtin_prefetch(&ahead->GetBounds());  // its flags and bounds
    }
    if (!items[i]) continue;
    CDrawObject& o = *static_cast<CDrawObject*>(items[i]);
    if (!o.IsOnPage(page)) continue;
    // Layout must come before the bounds test below, which would otherwise judge by old bounds.
    o.UpdateLayout(dc);
    if (!Meets(o.GetBounds(), update)) continue;
    o.DrawBackground(dc);
    shown.push_back(&o);
  }
  // The context's first flag (set from the view's show-handles flag or the
  // document's state) decides whether selections are marked.
  const bool marks = dc.IsOutputQuality() && dc.Device();
  for (CDrawObject* o : shown) {
    o->Draw(dc);
    // The marks are drawn right after their own object, so an object later in the array can cover
    // them.
    if (marks && o->IsSelected()) o->DrawSelection(*dc.Device());
  }
}

void UpdateLayoutOnPage(const PtrArray& objects, CDrawContext& dc, int32_t page) {
  Each(objects, [&](CDrawObject& o) {
    if (o.IsOnPage(page)) o.UpdateLayout(dc);
  });
}

// Clearing the bit first makes objects that consider their bounds valid compute them again for
// this context. Objects of all pages are included.
void RecalcAll(const PtrArray& objects, CDrawContext& dc) {
  Each(objects, [&](CDrawObject& o) {
    o.SetFlagBits(kDrawBoundsValid, false);
    o.UpdateLayout(dc);
  });
}

void InvalidateBounds(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetFlagBits(kDrawBoundsValid, false); });
}

void InvalidateObjectsGeometry(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.InvalidateGeometry(); });
}

// The first object that is not null gets the margin, so the result depends on the array order.
// GetObjectsUnionRect gives the plain extent. An array without objects gives a zero rectangle.
RECT GetObjectsBoundingRect(const PtrArray& objects) {
  RECT r{0, 0, 0, 0};
  bool first = true;
  Each(objects, [&](CDrawObject& o) {
    if (first) {
      const RECT b = o.GetBounds();
      r = InflateRectBy20(b);
      first = false;
    } else {
      Unite(r, o.GetBounds());
    }
  });
  return r;
}

// The first object replaces the zero rectangle instead of joining it: one object from 500 to 600
// would otherwise yield 0 to 600.
RECT GetObjectsUnionRect(const PtrArray& objects) {
  RECT r{0, 0, 0, 0};
  bool first = true;
  Each(objects, [&](CDrawObject& o) {
    if (first) r = o.GetBounds();
    else Unite(r, o.GetBounds());
    first = false;
  });
  return r;
}

// Each object on the page is laid out before its bounds are read, so no earlier paint is needed.
// With nothing on the page the result is the start rectangle, or zeros without one.
RECT GetPageBoundingRect(const PtrArray& objects, int32_t page, CDrawContext& dc, const RECT* start) {
  RECT r = start ? *start : RECT{0, 0, 0, 0};
  bool have = start != nullptr;
  Each(objects, [&](CDrawObject& o) {
    if (!o.IsOnPage(page)) return;
    o.UpdateLayout(dc);
    if (have) Unite(r, o.GetBounds());
    else r = o.GetBounds();
    have = true;
  });
  return r;
}

POINT GetObjectsCenterPoint(const PtrArray& objects) {
  int32_t count = 0;
  CDrawObject* single = nullptr;
  Each(objects, [&](CDrawObject& o) {
    ++count;
    single = &o;
  });
  if (count == 0) return {0, 0};
  // One object answers with its own centre point, which need not be the middle of its bounds.
  if (count == 1) {
    POINT p{};
    single->GetHandlePoint(p, -1);
    return p;
  }
  // The centre of the union itself: the repaint margin of
  // GetObjectsBoundingRect grows only its first object and would skew it.
  const RECT r = GetObjectsUnionRect(objects);
  return {static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2),
          static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
}

void UniteWithObjectsRect(const PtrArray& objects, RECT& rect) {
  const RECT all = GetObjectsBoundingRect(objects);
  // An all-zero rectangle stands for nothing gathered so far and is replaced, not united.
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = all;
  else if (!objects.IsEmpty()) Unite(rect, all);
}

// Objects that are not nodes, such as links, are passed over. Without a node both values are 0 and
// the result is false.
bool GetXRange(const PtrArray& objects, int32_t& min, int32_t& max) {
  bool any = false;
  min = max = 0;
  Each(objects, [&](CDrawObject& o) {
    auto* node = static_cast<CNodeObject*>(o.QueryKind(kKindNodeObject));
    if (!node) return;
    if (!any || node->GetX() < min) min = node->GetX();
    if (!any || node->GetX() > max) max = node->GetX();
    any = true;
  });
  return any;
}

// Gives 0 when there is no node, which a caller cannot tell from a real centre at 0.
int32_t GetCenterX(const PtrArray& objects) {
  int32_t min = 0, max = 0;
  GetXRange(objects, min, max);
  return static_cast<int32_t>((static_cast<int64_t>(min) + max) / 2);
}

void ScaleAroundCenter(const PtrArray& objects, int32_t numerator, int32_t denominator) {
  // A single object has no distances to others to scale, and a zero denominator would make the
  // factor meaningless.
  if (objects.CountNonNull() < 2 || denominator == 0) return;
  const POINT c = GetObjectsCenterPoint(objects);
  // The cast comes before the division, so 3 over 2 gives 1.5 and not 1. The centre is taken once,
  // before an object moves, so that all of them scale about the same point.
  const CScaleTransform scale(c.x, c.y, static_cast<double>(numerator) / denominator);
  Each(objects, [&](CDrawObject& o) { o.Transform(scale); });
}

// A link shifts just its bend points, so its end objects must be in the array too if the route is
// to keep its shape.
void OffsetObjects(const PtrArray& objects, int32_t dx, int32_t dy) {
  Each(objects, [&](CDrawObject& o) { o.MoveBy(dx, dy); });
}

void OffsetObjectsOnPage(const PtrArray& objects, int32_t dx, int32_t dy, int32_t page) {
  Each(objects, [&](CDrawObject& o) {
    if (o.IsOnPage(page)) o.MoveBy(dx, dy);
  });
}

void SnapAllToGrid(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SnapToGrid(); });
}

// A link ignores the -1 and takes its page from its ends as they stand at that moment.
void ResolvePagesAll(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetPage(-1); });
}

namespace {

// The topmost firm hit wins. A weak hit is remembered and returned only when no firm hit lies
// beneath it: with a weak hit at index 7 and a firm one at index 3, the object at 3 is returned.
// Type 0 accepts all types.
CDrawObject* HitTest(const PtrArray& objects, int32_t x, int32_t y, int32_t page, int32_t type) {
  CDrawObject* weak = nullptr;
  for (int32_t i = objects.GetCount() - 1; i >= 0; --i) {
    CDrawObject* o = At(objects, i);
    if (!o || !o->IsOnPage(page) || (type && o->GetTypeCode() != type)) continue;
    const int32_t hit = o->HitTestPoint(x, y, 0);
    if (hit == kHitNone) continue;
    if (hit == kHitWeak) {
      if (!weak) weak = o;
      continue;
    }
    return o;
  }
  return weak;
}

}  // namespace

CDrawObject* HitTestPage(const PtrArray& objects, int32_t x, int32_t y, int32_t page) {
  return HitTest(objects, x, y, page, 0);
}

CDrawObject* HitTestPageByType(const PtrArray& objects, int32_t x, int32_t y, int32_t page, int32_t type) {
  return HitTest(objects, x, y, page, type);
}

CDrawObject* HitTestLinkTargetOnPage(const PtrArray& objects, void* linkTool, CDrawObject* own, int32_t page,
                                     POINT& point) {
  CDrawObject* weak = nullptr;
  for (int32_t i = objects.GetCount() - 1; i >= 0; --i) {
    CDrawObject* o = At(objects, i);
    if (!o || o == own || !o->IsOnPage(page)) continue;
    // Each candidate gets its own copy of the point, since the test may adjust it; a rejected
    // object thus cannot shift the point for the next one. Just a firm hit passes its adjusted
    // point back.
    POINT adjusted = point;
    const int32_t hit = o->HitTestLinkTarget(linkTool, adjusted);
    if (hit == 0) continue;
    if (hit == kHitWeak) {
      if (!weak) weak = o;
      continue;
    }
    point = adjusted;
    return o;
  }
  return weak;
}

// Adds to out without clearing it, so several calls can gather into one array. The test against
// minimum depends on the numeric order of the rectangle hit codes. out must not be the array being
// searched.
void CollectHitRect(const PtrArray& objects, const RECT& rect, int32_t page, int32_t minimum, PtrArray& out) {
  Each(objects, [&](CDrawObject& o) {
    if (o.IsOnPage(page) && o.HitTestRect(rect) >= minimum) out.Add(&o);
  });
}

void CollectOnPage(const PtrArray& objects, int32_t page, PtrArray& out) {
  // Resetting out would empty the source as well when both are the same array, so that case is
  // filtered in place.
  if (&out == &objects) {
    KeepOnPage(out, page);
    return;
  }
  out.ResetWithCapacity(objects.GetCount());
  Each(objects, [&](CDrawObject& o) {
    if (o.IsOnPage(page)) out.Add(&o);
  });
}

// Moves the kept pointers forward in their old order and drops null slots. kept cannot overtake i,
// so no slot is overwritten before it has been read. With B on another page, [A, null, B, C]
// becomes [A, C].
void KeepOnPage(PtrArray& objects, int32_t page) {
  void** items = objects.GetItems();
  int32_t kept = 0;
  for (int32_t i = 0; i < objects.GetCount(); ++i) {
    auto* o = static_cast<CDrawObject*>(items[i]);
    if (o && o->IsOnPage(page)) items[kept++] = o;
  }
  objects.TruncateTo(kept);
}

CDrawObject* FindOnPageByType(const PtrArray& objects, int32_t type, int32_t page) {
  for (void* item : objects) {
    auto* o = static_cast<CDrawObject*>(item);
    if (o && o->GetTypeCode() == type && o->IsOnPage(page)) return o;
  }
  return nullptr;
}

// The matches are gathered in a separate array first, so src and out may be the same array without
// the walk running over its own additions.
void AppendOnPageByType(PtrArray& out, const PtrArray& src, int32_t type, int32_t page) {
  PtrArray found;
  Each(src, [&](CDrawObject& o) {
    if (o.GetTypeCode() == type && o.IsOnPage(page)) found.Add(&o);
  });
  out.Append(found);
}

int32_t CountOnPage(const PtrArray& objects, int32_t page) {
  int32_t n = 0;
  Each(objects, [&](CDrawObject& o) { n += HasPageIndex(o, page) ? 1 : 0; });
  return n;
}

int32_t CountIndividualsOnPage(const PtrArray& objects, int32_t page) {
  int32_t n = 0;
  Each(objects, [&](CDrawObject& o) { n += HasPageIndex(o, page) && o.GetTypeCode() == kTypeIndividual ? 1 : 0; });
  return n;
}

int32_t CountIndividuals(const PtrArray& objects) {
  int32_t n = 0;
  Each(objects, [&](CDrawObject& o) { n += o.GetTypeCode() == kTypeIndividual ? 1 : 0; });
  return n;
}

bool HasIndividualOnPage(const PtrArray& objects, int32_t page) { return CountIndividualsOnPage(objects, page) > 0; }

bool HasMoreThanOnPage(const PtrArray& objects, int32_t page, int32_t n) {
  return static_cast<int64_t>(CountOnPage(objects, page)) > static_cast<int64_t>(n) + 1;
}

bool HasTwoIndividuals(const PtrArray& objects) { return CountIndividuals(objects) >= 2; }

bool HasGenealogyObjects(const PtrArray& objects) {
  bool any = false;
  Each(objects, [&](CDrawObject& o) {
    const int32_t t = o.GetTypeCode();
    any = any || t == kTypeIndividual || t == kTypeFamily || t == kTypePedigreeLink || t == kTypeTwin;
  });
  return any;
}

// A page of -1 means both that the objects disagree and that there are none.
int32_t GetCommonPage(const PtrArray& objects) {
  int32_t page = -1;
  bool mixed = false;
  Each(objects, [&](CDrawObject& o) {
    if (page < 0) page = o.GetPageIndex();
    else if (o.GetPageIndex() != page) mixed = true;
  });
  return mixed ? -1 : page;
}

void SetPageAll(const PtrArray& objects, int32_t page) {
  Each(objects, [&](CDrawObject& o) { o.SetPageIndex(page); });
}

// This flag is separate from kDrawHidden, which a link sets when its ends are on different pages.
// Showing a type again therefore does not reveal such links.
void HideType(const PtrArray& objects, int32_t type) {
  Each(objects, [&](CDrawObject& o) {
    if (o.GetTypeCode() == type) o.SetFlagBits(kDrawHiddenByType, true);
  });
}

void ShowType(const PtrArray& objects, int32_t type) {
  Each(objects, [&](CDrawObject& o) {
    if (o.GetTypeCode() == type) o.SetFlagBits(kDrawHiddenByType, false);
  });
}

void ClearObjectHighFlags(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetFlagBits(kDrawHighMarks, false); });
}

void MarkAllSelected(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetFlagBits(kDrawSelected, true); });
}

void ClearLinkHighlight(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetFlagBits(kDrawLinkHighlight, false); });
}

void AdjustZOrder(const PtrArray& objects, int32_t delta) {
  Each(objects, [&](CDrawObject& o) {
    // The sum is 64-bit so that a large delta cannot overflow before the clamp. Objects pushed
    // against a limit can end up with equal values, and shifting back does not separate them
    // again.
    const int64_t z = static_cast<int64_t>(o.GetZOrder()) + delta;
    o.SetZOrder(static_cast<int32_t>(std::clamp<int64_t>(z, kZOrderMin, kZOrderMax)));
  });
}

void ResetZOrder(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) { o.SetZOrder(o.GetDefaultZOrder()); });
}

void SortByZOrder(PtrArray& objects) { objects.SortAscendingIfNeeded(&CompareZOrder, nullptr); }

// Merging needs both arrays in order. The second is sorted here, in place, so the caller's array
// changes; the first must already be sorted.
void MergeByZOrder(PtrArray& objects, PtrArray& other) {
  SortByZOrder(other);
  objects.MergeSorted(other, &CompareZOrder, nullptr);
}

// Describes where a selection lies in the stacking order among the objects it overlaps on the
// page. Members of the selection are recognised by one bit in their scratch words; the other bits
// are kept, and the bit is still set on return. An empty selection leaves out untouched, while any
// other fills it even when the result is false.
bool GetZOrderNeighbours(const PtrArray& objects, const PtrArray& selection, int32_t page, int32_t out[11]) {
  constexpr uintptr_t kMark = 0x40000000;
  Each(objects, [](CDrawObject& o) { o.SetScratch(o.GetScratch() & ~kMark); });
  Each(selection, [](CDrawObject& o) { o.SetScratch(o.GetScratch() | kMark); });
  if (selection.CountNonNull() == 0) return false;
  // Inverted extremes, so that the first object united replaces all four sides.
  RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int32_t selLow = INT32_MAX, selHigh = INT32_MIN;
  Each(selection, [&](CDrawObject& o) {
    Unite(r, o.GetBounds());
    selLow = std::min(selLow, o.GetZOrder());
    selHigh = std::max(selHigh, o.GetZOrder());
  });
  // below and above keep 0 and 255 when nothing overlaps on that side. With a selection spanning
  // 50 to 60 and overlapping objects at 20, 40, 55 and 90, low is 20, high 90, below 40 and above
  // 90; the one at 55 lies within the span and counts for neither neighbour.
  int32_t low = 255, high = 0, below = 0, above = 255;
  bool any = false;
  Each(objects, [&](CDrawObject& o) {
    if ((o.GetScratch() & kMark) || !o.IsOnPage(page) || !Meets(o.GetBounds(), r)) return;
    const int32_t z = o.GetZOrder();
    any = true;
    low = std::min(low, z);
    high = std::max(high, z);
    if (z < selLow) below = std::max(below, z);
    if (z > selHigh) above = std::min(above, z);
  });
  const int32_t values[11] = {r.left, r.top, r.right, r.bottom, selLow, selHigh, selLow - selHigh, low, high, below, above};
  std::copy(values, values + 11, out);
  return any;
}

void SetSizeCodeAll(const PtrArray& objects, int32_t code) {
  Each(objects, [&](CDrawObject& o) {
    o.SetSizeCode(code);
    o.InvalidateGeometry();
  });
}

void GrowSizeAll(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) {
    o.SetSizeCode(NextLargerSizeCode(o.GetSizeCode()));
    o.InvalidateGeometry();
  });
}

void ShrinkSizeAll(const PtrArray& objects) {
  Each(objects, [](CDrawObject& o) {
    o.SetSizeCode(NextSmallerSizeCode(o.GetSizeCode()));
    o.InvalidateGeometry();
  });
}

// Gives 0 both for differing sizes and for an array without objects; -1 inside the function means
// that no object has been seen yet.
int32_t GetCommonSizeCode(const PtrArray& objects) {
  int32_t code = -1;
  bool mixed = false;
  Each(objects, [&](CDrawObject& o) {
    if (code < 0) code = o.GetSizeCode();
    else if (o.GetSizeCode() != code) mixed = true;
  });
  return mixed || code < 0 ? 0 : code;
}

// Takes a weighted vote in which an individual counts 4, a family 2 and anything else 1. One
// individual of size 5 thus outvotes three links of size 3, by 4 to 3. Size codes index the table
// directly and must lie within 0 to 15; code 0 is not a candidate.
int32_t GetPredominantSizeCode(const PtrArray& objects) {
  int32_t counts[16] = {};
  Each(objects, [&](CDrawObject& o) {
    const int32_t t = o.GetTypeCode();
    counts[o.GetSizeCode()] += t == kTypeIndividual ? 4 : t == kTypeFamily ? 2 : 1;
  });
  int32_t best = kDefaultSymbolSizeCode;
  // Counting down with a strict comparison lets the larger code win a tie, except that the default
  // size wins any tie it is part of. Without objects the default is returned.
  for (int32_t code = 15; code >= 1; --code)
    if (counts[code] > counts[best] || (code == kDefaultSymbolSizeCode && counts[code] == counts[best])) best = code;
  return best;
}

void ApplyPredominantSize(const PtrArray& objects) {
  CDrawObject* single = static_cast<CDrawObject*>(objects.GetSingle());
  // A person or family alone already has its own size as the predominant one, so that size is
  // passed on to its pedigree links instead.
  if (single && (single->GetTypeCode() == kTypeIndividual || single->GetTypeCode() == kTypeFamily)) {
    single->ApplySizeToPedigreeLinks(single->GetSizeCode());
    return;
  }
  SetSizeCodeAll(objects, GetPredominantSizeCode(objects));
}

// An individual selected together with a pedigree link attached to it counts as that individual
// alone, so commands for one person still apply. The loop tries both orders, because the selection
// may hold the two either way round. Any other pair gives null.
CDrawObject* GetSelectionPrimaryObject(const PtrArray& selection) {
  if (selection.GetCount() == 1) return At(selection, 0);
  if (selection.GetCount() != 2) return nullptr;
  CDrawObject* a = At(selection, 0);
  CDrawObject* b = At(selection, 1);
  if (!a || !b) return nullptr;
  for (int k = 0; k < 2; ++k) {
    CDrawObject* individual = k ? b : a;
    CDrawObject* link = k ? a : b;
    // The link refers to the individual when it is among its back references.
    if (individual->GetTypeCode() == kTypeIndividual && link->GetTypeCode() == kTypePedigreeLink &&
        individual->BackReferences().Find(link) >= 0)
      return individual;
  }
  return nullptr;
}

CDrawObject* GetSelectedBox(const PtrArray& selection) {
  CDrawObject* o = GetSelectionPrimaryObject(selection);
  return IsBox(o) ? o : nullptr;
}

CDrawObject* GetSelectedIndividualOrFamily(const PtrArray& selection) {
  CDrawObject* o = GetSelectionPrimaryObject(selection);
  return o && (o->GetTypeCode() == kTypeIndividual || o->GetTypeCode() == kTypeFamily) ? o : nullptr;
}

CDrawObject* GetSelectedIndividual(const PtrArray& selection) {
  CDrawObject* o = GetSelectionPrimaryObject(selection);
  return o && o->GetTypeCode() == kTypeIndividual ? o : nullptr;
}

CDrawObject* GetSelectedPersonNode(const PtrArray& selection) {
  CDrawObject* o = GetSelectionPrimaryObject(selection);
  return o && o->QueryKind(kKindPersonNode) ? o : nullptr;
}

namespace {

// Returns one object, or a pair in selection order with its second member in *second. Two selected
// objects that do not both pass the test give null.
template <class Test>
CDrawObject* SelectedPair(const PtrArray& selection, CDrawObject** second, CDrawObject* single, Test test) {
  // Cleared before the early returns, so that the caller can tell a single object from a pair.
  if (second) *second = nullptr;
  // Covers a person selected with an attached link, which the pair test below would refuse.
  if (single) return single;
  if (selection.GetCount() != 2) return nullptr;
  CDrawObject* a = At(selection, 0);
  CDrawObject* b = At(selection, 1);
  if (!test(a) || !test(b)) return nullptr;
  if (second) *second = b;
  return a;
}

}  // namespace

CDrawObject* GetSelectedIndividuals(const PtrArray& selection, CDrawObject** second) {
  return SelectedPair(selection, second, GetSelectedIndividual(selection),
                      [](CDrawObject* o) { return o && o->GetTypeCode() == kTypeIndividual; });
}

CDrawObject* GetSelectedPersonNodes(const PtrArray& selection, CDrawObject** second) {
  return SelectedPair(selection, second, GetSelectedPersonNode(selection),
                      [](CDrawObject* o) { return o && o->QueryKind(kKindPersonNode); });
}

CDrawObject* GetSingleOfType(const PtrArray& selection, int32_t type) {
  CDrawObject* o = selection.GetCount() == 1 ? At(selection, 0) : nullptr;
  return o && o->GetTypeCode() == type ? o : nullptr;
}

bool AnyBoxWithPicture(const PtrArray& selection) {
  bool any = false;
  Each(selection, [&](CDrawObject& o) {
    if (auto* box = static_cast<CBoxObject*>(o.QueryKind(kKindBoxObject))) any = any || box->HasPicture();
  });
  return any;
}

bool AnyBoxWithText(const PtrArray& selection) {
  bool any = false;
  Each(selection, [&](CDrawObject& o) {
    if (auto* box = static_cast<CBoxObject*>(o.QueryKind(kKindBoxObject)))
      any = any || !IsPackedTextEmpty(box->GetText());
  });
  return any;
}

// Objects that are not boxes are ignored. A mixed selection counts as unchecked, so
// ToggleBoxOutline turns every outline on before it can turn them all off.
bool QueryBoxOutlineState(const PtrArray& selection, CommandState& state) {
  bool any = false, all = true;
  Each(selection, [&](CDrawObject& o) {
    auto* box = static_cast<CBoxObject*>(o.QueryKind(kKindBoxObject));
    if (!box) return;
    any = true;
    all = all && box->GetOutline();
  });
  state.enabled = any;
  // Without a box, all is still true, so any has to be tested too.
  state.checked = any && all;
  return state.checked;
}

void CopyGenealogyObjects(const PtrArray& src, PtrArray& out) {
  auto keep = [](const CDrawObject* o) {
    if (!o) return false;
    const int32_t t = o->GetTypeCode();
    return t == kTypeIndividual || t == kTypeFamily || t == kTypePedigreeLink;
  };
  // Clearing a shared array would lose the source, so it is compacted in place, keeping its order.
  if (&src == &out) {
    void** items = out.GetItems();
    int32_t kept = 0;
    for (int32_t i = 0; i < out.GetCount(); ++i)
      if (keep(static_cast<CDrawObject*>(items[i]))) items[kept++] = items[i];
    out.TruncateTo(kept);
    return;
  }
  out.RemoveAll();
  Each(src, [&](CDrawObject& o) {
    if (keep(&o)) out.Add(&o);
  });
}

void FitBoxesCommand(const PtrArray& selection, IPageCommandHost& host, uint32_t command) {
  // On a lone family the command selects the last child instead. That changes no object data, so
  // it comes before the read-only question and outside a transaction.
  if (CDrawObject* family = GetSingleOfType(selection, kTypeFamily)) {
    if (CDrawObject* child = host.GetLastChild(family)) host.SelectObject(child);
    return;
  }
  if (host.IsReadOnlyRefused()) return;
  uint32_t description = command;
  // The automatic command gets one description for the whole transaction, though each box is
  // decided separately below. With one box holding text and another without, the step is described
  // as fitting to text while the second box is fitted to its picture.
  if (command == kCommandFitAutomatically) description = AnyBoxWithText(selection) ? kCommandFitToText : kCommandFitToPicture;
  // All early returns lie above this line, so every transaction begun here reaches EndTransaction.
  host.BeginTransaction(description);
  Each(selection, [&](CDrawObject& o) {
    auto* box = static_cast<CBoxObject*>(o.QueryKind(kKindBoxObject));
    if (!box) return;
    const bool hasText = !IsPackedTextEmpty(box->GetText());
    if (command == kCommandFitToPicture || (command == kCommandFitAutomatically && !hasText)) {
      box->FitToPicture();
    } else if (IDrawDevice* device = host.MeasuringDevice()) {
      box->FitToText(*device);
    }
  });
  host.EndTransaction();
}

void ToggleBoxOutline(const PtrArray& selection, IPageCommandHost& host, bool startShape) {
  CommandState state;
  QueryBoxOutlineState(selection, state);
  // Without a box in the selection the command can start a freehand shape instead, if the caller
  // allows it.
  if (!state.enabled) {
    if (startShape) host.StartFreehandShape();
    return;
  }
  if (host.IsReadOnlyRefused()) return;
  host.BeginTransaction(kCommandToggleOutline);
  PropertyValue value;
  // One value is worked out before the walk and given to all boxes, so a mixed selection becomes
  // uniform instead of having each outline flipped.
  value.SetBool(!state.checked);
  Each(selection, [&](CDrawObject& o) {
    if (auto* box = static_cast<CBoxObject*>(o.QueryKind(kKindBoxObject)))
      box->SetProperty(kPropBoxDrawOutline, value, kPropFlagTyped);
  });
  host.EndTransaction();
}

// ---------------------------------------------------------------------------
// Family-tree commands

namespace {

// The result is null for anything that is not an individual, so the cast rests on the object's own
// answer and not on the caller.
CIndividual* AsPerson(CDrawObject& o) { return static_cast<CIndividual*>(o.QueryKind(kTypeIndividual)); }

}  // namespace

// Checked means that every person selected is deceased; other objects do not affect the answer.
bool QueryDeceasedState(const PtrArray& selection, CommandState& state) {
  bool any = false, all = true;
  Each(selection, [&](CDrawObject& o) {
    if (CIndividual* person = AsPerson(o)) {
      any = true;
      all = all && person->IsDeceased();
    }
  });
  state.enabled = any;
  state.checked = any && all;
  return state.checked;
}

// Opens no transaction and asks no read-only question, unlike ToggleBoxOutline; both are left to
// the caller.
void ToggleDeceased(const PtrArray& selection) {
  CommandState state;
  QueryDeceasedState(selection, state);
  if (!state.enabled) return;
  // Fixed before the walk, so that several appearances sharing one data holder are not switched
  // back and forth.
  const bool deceased = !state.checked;
  Each(selection, [&](CDrawObject& o) {
    CIndividual* person = AsPerson(o);
    if (!person || person->IsDeceased() == deceased) return;
    // The flag lives on the person's data holder, which may be another
    // appearance than the selected one.
    NoteObjectChange(&person->Holder());
    // Both notes come before SetDeceased, while the objects still hold their old state.
    NoteObjectChange(person);
    person->SetDeceased(deceased);
  });
}

// Clears the route just for links with the automatic routing option; the others keep their bend
// points. The type code is checked before the cast, and the change is noted before the route is
// cleared.
void ResetPedigreeLinkRoutes(const PtrArray& objects) {
  Each(objects, [&](CDrawObject& o) {
    if (o.GetTypeCode() != kTypePedigreeLink) return;
    auto* link = static_cast<CPedigreeLink*>(&o);
    if (!(link->GetOptions() & kLinkAutoRoute)) return;
    NoteObjectChange(link);
    link->ClearAutoRoute();
  });
}
