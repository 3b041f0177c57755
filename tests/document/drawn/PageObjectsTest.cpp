/*
 * Checks the page-level operations on arrays of drawn objects: layered drawing, hit tests,
 * rubber-band selection, z-order, geometry and the box commands. Recorder objects write their
 * calls into the log of their Page, and a recording device collects the shapes, so a test can
 * compare whole sequences as text. The arrays hold raw pointers in the order of adding, which the
 * hit test reads as bottom to top; the drawing tests sort them first. The box commands talk to a
 * fake host that notes the calls it gets. The last test draws through Cairo and reads pixels back.
 */
#include "document/drawn/PageObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/document/DrawTestKinds.h"
#include "tests/support/RecordingDevice.h"

using namespace drawkinds;

namespace {

// Owns the recorders through owned and lends raw pointers to objects, so the array is valid only
// while the Page lives. The recorders are handed log itself, which is declared first and so
// outlives them. References returned by Add stay good when the vector grows, since the objects sit
// on the heap.
struct Page {
  std::vector<std::string> log;
  std::vector<std::unique_ptr<Recorder>> owned;
  PtrArray objects;
  Recorder& Add(const std::string& name, RECT r, int32_t z, int32_t page = 1, int32_t hit = kHitBody) {
    owned.push_back(std::make_unique<Recorder>(name, log, r, z, hit));
    owned.back()->SetPageIndex(page);
    objects.Add(owned.back().get());
    return *owned.back();
  }
};

// The selection marks hang on one bit in options[2]; without it a selected object is drawn without
// its mark.
void BeginView(CDrawContext& dc, IDrawDevice& device, bool showSelection) {
  DrawViewState view;
  if (showSelection) view.options[2] |= kDisplayForOutput;
  dc.BeginView(view, device, false);
}

}  // namespace

// Layers are drawn bottom up after sorting by z-order: every background
// before any body, bodies in z-order, selection marks right after their
// object; hidden objects and those of other pages take no part.
TEST(PageDrawing, LayersInZOrderOnTheRecordingDevice) {
  Page page;
  page.Add("top", {0, 0, 10, 10}, 180);
  page.Add("bottom", {5, 5, 20, 20}, 40).SetFlagBits(kDrawSelected, true);
  page.Add("middle", {8, 8, 30, 30}, 100);
  page.Add("hidden", {0, 0, 10, 10}, 100).SetFlagBits(kDrawHidden, true);
  page.Add("typehidden", {0, 0, 10, 10}, 100).SetFlagBits(kDrawHiddenByType, true);
  page.Add("elsewhere", {0, 0, 10, 10}, 100, 2);
  // Lies outside the view: it is laid out, as the log shows, but gets neither background nor body.
  page.Add("offscreen", {20000, 20000, 20010, 20010}, 100);
  SortByZOrder(page.objects);

  testsupport::RecordingDevice device;
  CDrawContext dc;
  BeginView(dc, device, true);
  DrawObjectsOnPage(page.objects, dc, 1);
  const std::vector<std::string> expected = {
      "bottom:layout",   "bottom:background", "middle:layout", "middle:background", "offscreen:layout",
      "top:layout",      "top:background",    "bottom:draw",   "bottom:selection",  "middle:draw",
      "top:draw"};
  EXPECT_EQ(page.log, expected);
  const std::vector<std::string> shapes = device.Only("Rectangle");
  // One rectangle per visible body, in z-order 40, 100, 180: the first is bottom and the last is
  // top, although top was added first.
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0], "Rectangle (5,5,20,20)");
  EXPECT_EQ(shapes[2], "Rectangle (0,0,10,10)");

  // Without the context's selection flag no marks are drawn.
  page.log.clear();
  testsupport::RecordingDevice plain;
  CDrawContext noMarks;
  BeginView(noMarks, plain, false);
  DrawObjectsOnPage(page.objects, noMarks, 1);
  // The object bottom still carries kDrawSelected here, so it is the missing view option that
  // keeps its mark away.
  for (const std::string& entry : page.log) EXPECT_EQ(entry.find(":selection"), std::string::npos);
}

TEST(PageHitTest, TopmostWinsWeakHitsLoseAndHiddenObjectsAreNotHit) {
  Page page;
  Recorder& low = page.Add("low", {0, 0, 50, 50}, 100);
  // Same z-order and rectangle as low, but later in the array and therefore above it.
  Recorder& weak = page.Add("weak", {0, 0, 50, 50}, 100, 1, kHitWeak);
  EXPECT_EQ(HitTestPage(page.objects, 10, 10, 1), &low);  // the weak hit on top loses
  Recorder& top = page.Add("top", {0, 0, 20, 20}, 100);
  EXPECT_EQ(HitTestPage(page.objects, 10, 10, 1), &top);
  top.SetFlagBits(kDrawHidden, true);
  EXPECT_EQ(HitTestPage(page.objects, 10, 10, 1), &low);
  // Either hiding flag takes an object out of the hit test, so the search falls through to the
  // next candidate.
  low.SetFlagBits(kDrawHiddenByType, true);
  EXPECT_EQ(HitTestPage(page.objects, 10, 10, 1), &weak);  // only the weak one is left
  EXPECT_EQ(HitTestPage(page.objects, 10, 10, 2), nullptr);
  EXPECT_EQ(HitTestPage(page.objects, 50, 10, 1), nullptr);  // right edge exclusive
}

TEST(PageSelection, RubberBandSkipsHiddenObjectsButCountsKeepThem) {
  Page page;
  page.Add("inside", {10, 10, 20, 20}, 100);
  // Reaches from 90 to 120 across the band's right edge at 100, so it counts for kRectPartly but
  // not for kRectWhollyInside.
  page.Add("partly", {90, 10, 120, 20}, 100);
  page.Add("hidden", {30, 30, 40, 40}, 100).SetFlagBits(kDrawHidden, true);
  page.Add("bytype", {40, 40, 50, 50}, 100).SetFlagBits(kDrawHiddenByType, true);
  page.Add("other", {10, 10, 20, 20}, 100, 2);
  PtrArray out;
  CollectHitRect(page.objects, {0, 0, 100, 100}, 1, kRectWhollyInside, out);
  ASSERT_EQ(out.GetCount(), 1);
  EXPECT_EQ(out.GetAt(0), page.owned[0].get());
  out.RemoveAll();
  CollectHitRect(page.objects, {0, 0, 100, 100}, 1, kRectPartly, out);
  EXPECT_EQ(out.GetCount(), 2);
  // Counts compare the page index alone.
  EXPECT_EQ(CountOnPage(page.objects, 1), 4);
  EXPECT_EQ(CountOnPage(page.objects, 2), 1);
  PtrArray onPage;
  CollectOnPage(page.objects, 1, onPage);
  // Unlike CountOnPage, collecting leaves out both kinds of hidden object: 4 on the page less 2
  // gives 2.
  EXPECT_EQ(onPage.GetCount(), 2);
  // Hiding a type takes it off every page; showing brings it back.
  HideType(page.objects, kTypeLabel);
  EXPECT_EQ(HitTestPage(page.objects, 15, 15, 1), nullptr);
  ShowType(page.objects, kTypeLabel);
  EXPECT_EQ(HitTestPage(page.objects, 15, 15, 1), page.owned[0].get());
  MarkAllSelected(page.objects);
  ClearObjectHighFlags(page.objects);
  EXPECT_FALSE(page.owned[0]->IsSelected());
  // The objects lie on pages 1 and 2, so there is no common page and the answer is -1.
  EXPECT_EQ(GetCommonPage(page.objects), -1);
}

TEST(PageZOrder, ClampsNeighboursAndPredominantSize) {
  Page page;
  Recorder& a = page.Add("a", {0, 0, 10, 10}, 180);
  Recorder& b = page.Add("b", {0, 0, 10, 10}, 40);
  PtrArray one;
  one.Add(&a);
  // 180 + 50 would be 230, but the result stops at 200; further down, 40 - 50 would be -10 and
  // stops at 20.
  AdjustZOrder(one, 50);
  EXPECT_EQ(a.GetZOrder(), 200);
  PtrArray other;
  other.Add(&b);
  AdjustZOrder(other, -50);
  EXPECT_EQ(b.GetZOrder(), 20);
  page.Add("c", {5, 5, 15, 15}, 120);
  page.Add("far", {500, 500, 510, 510}, 60);
  int32_t out[11] = {};
  PtrArray selection;
  // owned[2] is c, the third object added; its rectangle and its z-order 120 fill the first six
  // values. The 20 and 200 are the z-orders of b and a, whose rectangles overlap it. The object
  // far has z-order 60, nearer to 120 than 20 is, yet 60 appears in no slot: its rectangle lies
  // apart.
  selection.Add(page.owned[2].get());
  ASSERT_TRUE(GetZOrderNeighbours(page.objects, selection, 1, out));
  const int32_t expected[11] = {5, 5, 15, 15, 120, 120, 0, 20, 200, 20, 200};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], expected[i]) << i;

  // One individual of size 5 against three labels of size 9: 4 against 3.
  Individual person;
  person.SetSizeCode(5);
  drawkinds::Label l1, l2, l3;
  PtrArray mixed;
  mixed.Add(&person);
  for (auto* l : {&l1, &l2, &l3}) {
    l->SetSizeCode(9);
    mixed.Add(l);
  }
  // The individual weighs 4 and a label 1, so size 5 wins although three of the four objects have
  // size 9.
  EXPECT_EQ(GetPredominantSizeCode(mixed), 5);
  // A tie with 7 keeps 7; other ties go to the higher code.
  l1.SetSizeCode(7), l2.SetSizeCode(9), l3.SetSizeCode(11);
  PtrArray ties;
  for (auto* l : {&l1, &l2, &l3}) ties.Add(l);
  EXPECT_EQ(GetPredominantSizeCode(ties), 7);
  // Without a 7, the codes 3, 9 and 11 tie at one label each, and 11 wins.
  l1.SetSizeCode(3);
  EXPECT_EQ(GetPredominantSizeCode(ties), 11);
}

TEST(PageGeometry, CentreOfSeveralObjectsIsTheirTrueCentre) {
  Page page;
  page.Add("left", {0, 0, 10, 10}, 100);
  page.Add("right", {100, 0, 110, 10}, 100);
  const POINT c = GetObjectsCenterPoint(page.objects);
  EXPECT_EQ(c.x, 55);
  EXPECT_EQ(c.y, 5);
  // This rectangle is wider than the bodies on the left only: it starts at -20, while the leftmost
  // body starts at 0. A centre taken from it would be (-20 + 110) / 2 = 45 and not 55, so the two
  // functions can't share their result.
  const RECT repaint = GetObjectsBoundingRect(page.objects);
  EXPECT_EQ(repaint.left, -20);
  EXPECT_EQ(repaint.right, 110);
}

namespace {

// Notes calls in order so that a test can compare the whole exchange. GetLastChild and
// MeasuringDevice answer without a note, so they don't show up in the expected lists.
struct FakeHost : IPageCommandHost {
  bool readOnly = false;
  std::vector<std::string> calls;
  testsupport::RecordingDevice device;
  CDrawObject* lastChild = nullptr;
  bool IsReadOnlyRefused() override {
    calls.push_back("readonly?");
    return readOnly;
  }
  void SelectObject(CDrawObject*) override { calls.push_back("select"); }
  void BeginTransaction(uint32_t id) override { calls.push_back("begin " + std::to_string(id)); }
  void EndTransaction() override { calls.push_back("end"); }
  CDrawObject* GetLastChild(CDrawObject*) override { return lastChild; }
  void StartFreehandShape() override { calls.push_back("freehand"); }
  IDrawDevice* MeasuringDevice() override { return &device; }
};

}  // namespace

TEST(BoxCommands, FitAndOutlineInOneUndoStep) {
  drawkinds::Label a, b;
  a.SetText("Hello");
  PtrArray selection;
  selection.Add(&a);
  selection.Add(&b);
  FakeHost host;
  FitBoxesCommand(selection, host, kCommandFitAutomatically);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"readonly?", "begin 737", "end"}));
  // Five characters of the device's fixed width, the padding on both sides and 4 more units.
  EXPECT_EQ(a.GetRect().right - a.GetRect().left, 5 * host.device.charWidth + 2 * a.GetPadding() + 4);

  host.calls.clear();
  ToggleBoxOutline(selection, host, false);
  EXPECT_TRUE(a.GetOutline() && b.GetOutline());
  ToggleBoxOutline(selection, host, false);  // all had it: all lose it
  EXPECT_FALSE(a.GetOutline() || b.GetOutline());
  // Two toggles of three calls each: the read-only question, begin and end.
  EXPECT_EQ(host.calls.size(), 6u);

  host.calls.clear();
  host.readOnly = true;
  ToggleBoxOutline(selection, host, false);
  // The refusal comes before the transaction, so there is nothing to close afterwards.
  EXPECT_EQ(host.calls, std::vector<std::string>{"readonly?"});
  EXPECT_FALSE(a.GetOutline());

  // A single family selects its last child and opens no transaction.
  host.calls.clear();
  drawkinds::Family family;
  drawkinds::Individual child;
  host.lastChild = &child;
  PtrArray one;
  one.Add(&family);
  FitBoxesCommand(one, host, kCommandFitToText);
  EXPECT_EQ(host.calls, std::vector<std::string>{"select"});
  // No box selected: the freehand shape starts when asked.
  host.calls.clear();
  ToggleBoxOutline(one, host, true);
  EXPECT_EQ(host.calls, std::vector<std::string>{"freehand"});
}

#include "foundation/drawing/CairoDevice.h"
#include "tests/support/PinnedFonts.h"

// The Cairo path: a page with a label and a selected label above it, drawn
// to an image, probed at a few pixels.
TEST(PageDrawing, CairoImageShowsFillsBordersAndSelectionMarks) {
  testsupport::PinDejaVuFonts();
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(200, 120);
  ASSERT_TRUE(image);
  drawkinds::Label under, over;
  under.SetRect({10, 10, 110, 60});
  // Overlaps under in x 60 to 110 and y 40 to 60. The probe at (80, 52) lies in that part, (30,
  // 30) only in under and (120, 70) only in over.
  over.SetRect({60, 40, 180, 100});
  over.SetColours(0xFFFFC0, 0x0000FF);
  over.SetFlagBits(kDrawSelected, true);
  for (auto* box : {&under, &over}) box->SetPageIndex(0);
  PtrArray page;
  page.Add(&under);
  page.Add(&over);
  SortByZOrder(page);  // equal z: the array order stands (stable)
  DrawViewState view;
  view.options[2] |= kDisplayForOutput;
  CDrawContext dc;
  dc.BeginView(view, *image, false);
  DrawObjectsOnPage(page, dc, 0);
  dc.End();
  CairoCanvas& canvas = image->Canvas();
  // SetColours is called for over alone, so this is the fill a label has by default.
  EXPECT_EQ(canvas.GetPixel(30, 30), 0xFFC8C8u);   // the label's fill
  EXPECT_EQ(canvas.GetPixel(80, 52), 0xFFFFC0u);   // the later box covers the earlier
  EXPECT_EQ(canvas.GetPixel(64, 44), 0x800000u);   // handle 1 of the selected box
  EXPECT_EQ(canvas.GetPixel(5, 5), 0xFFFFFFu);     // background
  EXPECT_EQ(canvas.GetPixel(120, 70), 0xFFFFC0u);
}
