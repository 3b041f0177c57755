// The selection tool driven as a user drives it, in the running editor: the
// pointer and the keys come from the desktop's input simulation. A rubber
// band selects, a drag moves (Ctrl copies), a handle of one of several
// selected objects moves the others with it, each gesture is one undo step
// that restores positions and family lines, snapping puts every position on
// the grid, new objects follow the mouse until dropped, and on a read-only
// document every editing command of the table is refused with message 68.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/MouseTool.h"
#include "app/SelectionTool.h"
#include "app/TableLayoutWindow.h"
#include "app/CommandRegistry.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/GridGeometry.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "support/TestSupport.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

namespace fs = std::filesystem;

using Place = std::tuple<int32_t, int32_t, int32_t>;  // type, x, y

// What the screen shows of an area (a pop-up menu is a window of its own).
std::string SaveSelectionScreen(const wxRect& area, const std::string& name) {
  static const bool handlers = (wxInitAllImageHandlers(), true);
  (void)handlers;
  wxBitmap bitmap(area.width, area.height, 24);
  {
    wxScreenDC screen;
    if (wxGraphicsContext* context = screen.GetGraphicsContext())
      if (auto* cr = static_cast<cairo_t*>(context->GetNativeContext())) cairo_surface_mark_dirty(cairo_get_target(cr));
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  fs::create_directories(ZQ_TEST_TMP_DIR);
  const std::string path = std::string(ZQ_TEST_TMP_DIR) + "/" + name + ".png";
  return bitmap.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : std::string();
}

POINT Anchor(CDrawObject* object) {
  POINT p{};
  object->GetHandlePoint(p, -1);
  return p;
}

class SelectionToolWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    SetSnapOption(false);
  }
  void TearDown() override {
    SetSnapOption(false);
    EditorFixture::TearDown();
  }

  void Open(int individuals, const std::function<void(CGlobal&)>& shape = nullptr) {
    path = WriteTreeDocument("Selection.zql", individuals, shape);
    ASSERT_FALSE(path.empty());
    ASSERT_NO_FATAL_FAILURE(StartEditor({path}, wxSize(1100, 800)));
    ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
    view->Canvas()->SetFocus();
    // The whole tree in view (laid out first, so that every object has its
    // size).
    CanvasImage();
    view->ZoomToRect(GetObjectsUnionRect(Data().DrawnObjects()), 100);
    view->CenterOn(GetObjectsCenterPoint(Data().DrawnObjects()));
    CanvasImage();
    // The view has seen the pointer: the first press is not swallowed.
    MoveTo(GetObjectsCenterPoint(Data().DrawnObjects()));
    MoveTo(POINT{GetObjectsCenterPoint(Data().DrawnObjects()).x + 3, GetObjectsCenterPoint(Data().DrawnObjects()).y});
  }

  CGlobal& Data() { return view->GetData(); }
  UndoHistory& History() { return view->GetUndoHistory(); }
  CSelectionTool& Tool() { return CSelectionTool::Get(); }

  wxPoint Screen(POINT logical) {
    const POINT device = view->LogicalToDevice(logical);
    return view->Canvas()->ClientToScreen(wxPoint(device.x, device.y));
  }
  void MoveTo(POINT logical) {
    wxUIActionSimulator().MouseMove(Screen(logical));
    testsupport::PumpEvents(40);
  }
  void Press() {
    wxUIActionSimulator().MouseDown();
    testsupport::PumpEvents(40);
  }
  void Release() {
    wxUIActionSimulator().MouseUp();
    testsupport::PumpEvents(60);
  }
  // A click, and a pause longer than a double click's so that the next
  // press starts a gesture of its own.
  void Click(POINT at) {
    MoveTo(at);
    Press();
    Release();
    testsupport::PumpEvents(500);
  }
  // Holds the modifier keys while `body` runs.
  void WithKeys(const std::vector<int>& keys, const std::function<void()>& body) {
    wxUIActionSimulator sim;
    for (int key : keys) sim.KeyDown(key);
    testsupport::PumpEvents(40);
    body();
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) sim.KeyUp(*it);
    testsupport::PumpEvents(40);
  }
  // Press at `from`, move there in a few steps, `during` with the button
  // still held, release.
  void Drag(POINT from, POINT to, const std::function<void()>& during = nullptr) {
    MoveTo(from);
    Press();
    for (int step = 1; step <= 4; ++step)
      MoveTo(POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
    if (during) during();
    Release();
  }

  std::vector<CDrawObject*> OfType(int32_t type) {
    std::vector<CDrawObject*> out;
    for (void* item : Data().DrawnObjects())
      if (auto* object = static_cast<CDrawObject*>(item); object->GetTypeCode() == type && object->IsOnPage(view->GetPageIndex()))
        out.push_back(object);
    return out;
  }
  // Individuals and families by type and anchor, in order.
  std::vector<Place> Places() {
    std::vector<Place> out;
    for (int32_t type : {kTypeIndividual, kTypeFamily})
      for (CDrawObject* object : OfType(type)) out.emplace_back(type, Anchor(object).x, Anchor(object).y);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> FamilyBounds() {
    CanvasImage();
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    for (int32_t type : {kTypeFamily, kTypePedigreeLink})
      for (CDrawObject* line : OfType(type)) {
        const RECT b = line->GetBounds();
        out.emplace_back(b.left, b.top, b.right, b.bottom);
      }
    return out;
  }
  // The undo steps done.
  int32_t Steps() {
    int32_t steps = 0;
    for (int32_t i = 0; i < History().GetPosition(); ++i)
      if (i == 0 || History().GetAction(i)->GetGroup() != History().GetAction(i - 1)->GetGroup()) ++steps;
    return steps;
  }
  std::string Shot(const std::string& name) {
    const std::string shot = testsupport::SaveScreenshot(*editor->Frame(), name);
    EXPECT_FALSE(shot.empty());
    return shot;
  }
  // An individual with a partner: the anchor of a family's first partner.
  CDrawObject* IndividualNear(POINT p) {
    CDrawObject* best = nullptr;
    int64_t bestDistance = 0;
    for (CDrawObject* individual : OfType(kTypeIndividual)) {
      const POINT a = Anchor(individual);
      const int64_t d = (int64_t{a.x} - p.x) * (a.x - p.x) + (int64_t{a.y} - p.y) * (a.y - p.y);
      if (!best || d < bestDistance) best = individual, bestDistance = d;
    }
    return best;
  }
};

// ---------------------------------------------------------------------------

TEST_F(SelectionToolWindow, BandDragUndoRedoSaveAndReopenKeepThePositions) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  ASSERT_EQ(GetCurrentTool(), &Tool());
  const RECT all = GetObjectsUnionRect(Data().DrawnObjects());
  const std::vector<Place> before = Places();
  const int32_t steps = Steps();

  // A band from above the left of everything to below the right of it.
  const POINT from{all.left - 30, all.top - 30}, to{all.right + 30, all.bottom + 30};
  std::string bandShot;
  Drag(from, to, [&] {
    EXPECT_EQ(Tool().GetMode(), CSelectionTool::kRubberBand);
    CanvasImage();
    bandShot = Shot("app-selection-rubber-band");
  });
  EXPECT_EQ(Tool().GetMode(), CSelectionTool::kIdle);
  EXPECT_EQ(view->GetSelection().GetCount(), CountOnPage(Data().DrawnObjects(), view->GetPageIndex()));
  EXPECT_EQ(Steps(), steps) << "a band changes nothing";
  CanvasImage();
  Shot("app-selection-with-handles");

  // The group dragged by one of its individuals.
  CDrawObject* grip = OfType(kTypeIndividual).front();
  const POINT start = Anchor(grip);
  const POINT end{start.x + 80, start.y + 50};
  Drag(start, end, [&] {
    EXPECT_EQ(Tool().GetPhase(), CSelectionTool::kMovingNow);
    EXPECT_TRUE(History().IsTransactionOpen());
    CanvasImage();
    Shot("app-selection-drag-under-way");
  });
  ASSERT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Steps(), steps + 1);
  const POINT moved = Anchor(grip);
  const int32_t dx = moved.x - start.x, dy = moved.y - start.y;
  EXPECT_NE(dx, 0);
  EXPECT_NE(dy, 0);
  std::vector<Place> expected;
  for (auto [type, x, y] : before) expected.emplace_back(type, x + dx, y + dy);
  std::sort(expected.begin(), expected.end());
  const std::vector<Place> afterDrag = Places();
  EXPECT_EQ(afterDrag, expected) << "every object moved by the same offset";

  // Undo and redo from the Edit menu.
  Menu(kCmdEditUndo);
  EXPECT_EQ(Places(), before);
  Menu(kCmdEditRedo);
  EXPECT_EQ(Places(), afterDrag);

  // Saved, closed and opened again: the places after the redo.
  wxCommandEvent save(wxEVT_MENU, kCmdFileSave);
  doc->GetFirstView()->GetFrame()->GetEventHandler()->ProcessEvent(save);
  testsupport::PumpEvents(200);
  CloseEditor();
  ASSERT_NO_FATAL_FAILURE(StartEditor({path}));
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  EXPECT_EQ(Places(), afterDrag);
}

TEST_F(SelectionToolWindow, ADragIsOneStepWhoseUndoRestoresPositionsAndFamilyLines) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  const std::vector<Place> places = Places();
  const auto lines = FamilyBounds();
  CDrawObject* individual = OfType(kTypeIndividual).front();
  const POINT start = Anchor(individual);
  const int32_t steps = Steps();

  // A click without movement: selected, and no step.
  Click(start);
  EXPECT_TRUE(individual->IsSelected());
  EXPECT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(Steps(), steps);
  EXPECT_FALSE(History().IsTransactionOpen());

  Drag(start, POINT{start.x + 100, start.y + 60});
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_NE(Places(), places);
  EXPECT_NE(FamilyBounds(), lines) << "the family lines follow the individual";
  std::u16string description;
  ASSERT_TRUE(History().GetUndoDescription(description));

  Menu(kCmdEditUndo);
  EXPECT_EQ(Places(), places);
  EXPECT_EQ(FamilyBounds(), lines);
  EXPECT_EQ(Steps(), steps);

  // A click on empty space clears the selection, still without a step.
  const RECT all = GetObjectsUnionRect(Data().DrawnObjects());
  Click(POINT{all.right + 60, all.bottom + 60});
  EXPECT_TRUE(view->GetSelection().IsEmpty());
  EXPECT_EQ(Steps(), steps);
}

TEST_F(SelectionToolWindow, CtrlDragKeepsTheOriginalsAndAddsCopies) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  CDrawObject* individual = OfType(kTypeIndividual).front();
  const POINT start = Anchor(individual);
  const size_t count = OfType(kTypeIndividual).size();
  const int32_t steps = Steps();
  Click(start);
  WithKeys({WXK_CONTROL}, [&] { Drag(start, POINT{start.x + 120, start.y + 90}); });
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(OfType(kTypeIndividual).size(), count + 1);
  const POINT stays = Anchor(individual);
  EXPECT_EQ(stays.x, start.x);
  EXPECT_EQ(stays.y, start.y);
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  auto* copy = static_cast<CDrawObject*>(view->GetSelection().GetAt(0));
  EXPECT_NE(copy, individual);
  EXPECT_GT(Anchor(copy).x, start.x + 60);
  EXPECT_GT(Anchor(copy).y, start.y + 40);

  Menu(kCmdEditUndo);
  EXPECT_EQ(OfType(kTypeIndividual).size(), count) << "one undo takes the copy away";
}

TEST_F(SelectionToolWindow, AHandleDragMovesTheOtherSelectedObjectsByTheHandlesDisplacement) {
  ASSERT_NO_FATAL_FAILURE(Open(7, [](CGlobal& tree) {
    const RECT all = GetObjectsUnionRect(tree.DrawnObjects());
    auto* label = new CLabel;
    MakeTextLabel(*label, true);
    label->SetRectXYWH(all.right + 40, all.top, 120, 60);
    tree.AddObject(label, nullptr);
  }));
  ASSERT_EQ(OfType(kTypeLabel).size(), 1u);
  CDrawObject* label = OfType(kTypeLabel).front();
  CDrawObject* individual = OfType(kTypeIndividual).front();
  const POINT other = Anchor(individual);
  Click(Anchor(label));
  WithKeys({WXK_SHIFT}, [&] { Click(other); });
  ASSERT_EQ(view->GetSelection().GetCount(), 2);

  // The bottom-right handle, grabbed just inside its square.
  POINT handle{};
  ASSERT_TRUE(label->GetHandlePoint(handle, 5));
  // Where the pointer lands on the screen, back in diagram units.
  const POINT grab = view->DeviceToLogical(view->LogicalToDevice(POINT{handle.x - 2, handle.y - 2}));
  ASSERT_EQ(label->HitTestPoint(grab.x, grab.y, kHitModeSeveral), 5);
  const RECT before = label->GetBounds();
  const int32_t steps = Steps();
  Drag(grab, POINT{grab.x + 60, grab.y + 40}, [&] {
    EXPECT_EQ(Tool().GetMode(), CSelectionTool::kHandleDrag);
    EXPECT_EQ(Tool().GetPhase(), CSelectionTool::kMovingNow);
  });
  EXPECT_EQ(Steps(), steps + 1);
  POINT after{};
  label->GetHandlePoint(after, 5);
  const int32_t dx = after.x - handle.x, dy = after.y - handle.y;
  EXPECT_GT(dx, 30);
  EXPECT_GT(dy, 20);
  EXPECT_EQ(label->GetBounds().left, before.left) << "the label grew; it did not move";
  EXPECT_EQ(Anchor(individual).x, other.x + dx);
  EXPECT_EQ(Anchor(individual).y, other.y + dy);

  Menu(kCmdEditUndo);
  EXPECT_EQ(Anchor(individual).x, other.x);
  EXPECT_EQ(Anchor(individual).y, other.y);
  EXPECT_EQ(label->GetBounds().right, before.right);
  EXPECT_EQ(label->GetBounds().bottom, before.bottom);
}

TEST_F(SelectionToolWindow, RubberBandsWithAndWithoutShiftOrCtrl) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  std::vector<CDrawObject*> individuals = OfType(kTypeIndividual);
  std::sort(individuals.begin(), individuals.end(), [](CDrawObject* a, CDrawObject* b) {
    return Anchor(a).x < Anchor(b).x;
  });
  ASSERT_GE(individuals.size(), 4u);
  CDrawObject* leftmost = individuals.front();
  CDrawObject* rightmost = individuals.back();
  // A band around one object selects exactly the objects wholly inside it.
  // Drawn from the top corner away from the tree, where nothing lies.
  auto band = [&](CDrawObject* object) {
    const RECT b = object->GetBounds();
    if (object == leftmost) Drag(POINT{b.left - 8, b.top - 8}, POINT{b.right + 8, b.bottom + 8});
    else Drag(POINT{b.right + 8, b.top - 8}, POINT{b.left - 8, b.bottom + 8});
    EXPECT_EQ(Tool().GetMode(), CSelectionTool::kIdle);
  };
  band(leftmost);
  for (void* item : view->GetSelection()) {
    const RECT b = static_cast<CDrawObject*>(item)->GetBounds();
    const RECT outer = leftmost->GetBounds();
    EXPECT_TRUE(b.left >= outer.left - 8 && b.right <= outer.right + 9 && b.top >= outer.top - 8 && b.bottom <= outer.bottom + 9);
  }
  EXPECT_TRUE(leftmost->IsSelected());
  EXPECT_FALSE(rightmost->IsSelected());

  // A second band alone replaces the selection.
  band(rightmost);
  EXPECT_TRUE(rightmost->IsSelected());
  EXPECT_FALSE(leftmost->IsSelected());

  // With Shift, and with Ctrl, it adds to it, without repeating anything.
  for (int key : {WXK_SHIFT, WXK_CONTROL}) {
    band(rightmost);
    ASSERT_FALSE(leftmost->IsSelected());
    WithKeys({key}, [&] { band(leftmost); });
    EXPECT_TRUE(leftmost->IsSelected()) << key;
    EXPECT_TRUE(rightmost->IsSelected()) << key;
    const PtrArray& selection = view->GetSelection();
    std::set<void*> unique(selection.begin(), selection.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(selection.GetCount())) << key;
  }

  // Shift-click on one of several selected takes only that one out.
  const int32_t count = view->GetSelection().GetCount();
  WithKeys({WXK_SHIFT}, [&] { Click(Anchor(leftmost)); });
  EXPECT_FALSE(leftmost->IsSelected());
  EXPECT_TRUE(rightmost->IsSelected());
  EXPECT_EQ(view->GetSelection().GetCount(), count - 1);
}

TEST_F(SelectionToolWindow, LosingTheFocusCancelsADragAndABand) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  CDrawObject* individual = OfType(kTypeIndividual).front();
  const POINT start = Anchor(individual);
  const std::vector<Place> places = Places();
  const int32_t steps = Steps();
  Click(start);
  MoveTo(start);
  Press();
  MoveTo(POINT{start.x + 40, start.y + 40});
  MoveTo(POINT{start.x + 80, start.y + 60});
  ASSERT_TRUE(History().IsTransactionOpen());
  view->HandleFocus(false);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Tool().GetMode(), CSelectionTool::kIdle);
  Release();
  EXPECT_EQ(Places(), places);
  EXPECT_EQ(Steps(), steps);

  // Esc in the middle of a drag puts everything back as well.
  MoveTo(start);
  Press();
  MoveTo(POINT{start.x + 40, start.y + 40});
  MoveTo(POINT{start.x + 90, start.y + 50});
  ASSERT_TRUE(History().IsTransactionOpen());
  wxUIActionSimulator().Char(WXK_ESCAPE);
  testsupport::PumpEvents(60);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Places(), places);
  Release();
  EXPECT_EQ(Places(), places);
  EXPECT_EQ(Steps(), steps);
  testsupport::PumpEvents(500);

  // A band cut short gives back the selection it started from.
  const RECT all = GetObjectsUnionRect(Data().DrawnObjects());
  Click(start);
  WithKeys({WXK_SHIFT}, [&] {
    MoveTo(POINT{all.left - 30, all.top - 30});
    Press();
    MoveTo(POINT{all.right + 30, all.bottom + 30});
    EXPECT_GT(view->GetSelection().GetCount(), 1);
    view->HandleFocus(false);
    Release();
  });
  ASSERT_EQ(view->GetSelection().GetCount(), 1);
  EXPECT_EQ(view->GetSelection().GetAt(0), individual);
}

TEST_F(SelectionToolWindow, WithSnappingOnEveryPositionADragReachesIsOnTheGrid) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  SetSnapOption(true);
  CDrawObject* individual = OfType(kTypeIndividual).front();
  // Off the grid first, so that the drag has something to put right.
  individual->MoveBy(2, 3);
  CanvasImage();
  const POINT start = Anchor(individual);
  Click(start);
  std::vector<POINT> seen;
  MoveTo(start);
  Press();
  for (int step = 1; step <= 6; ++step) {
    MoveTo(POINT{start.x + 13 * step, start.y + 7 * step});
    seen.push_back(Anchor(individual));
  }
  Release();
  // The pointer goes from a snapped press to snapped points: the object
  // moves by whole grid steps from where it was.
  for (const POINT& p : seen) {
    EXPECT_EQ((p.x - start.x) % kGridStep, 0) << p.x;
    EXPECT_EQ((p.y - start.y) % kGridStep, 0) << p.y;
  }
  // An object on the grid stays on it.
  const POINT now = SnapPointToGrid(Anchor(individual).x, Anchor(individual).y);
  individual->MoveBy(now.x - Anchor(individual).x, now.y - Anchor(individual).y);
  const POINT onGrid = Anchor(individual);
  Drag(onGrid, POINT{onGrid.x + 17, onGrid.y + 11});
  EXPECT_EQ(Anchor(individual).x % kGridStep, 0);
  EXPECT_EQ(Anchor(individual).y % kGridStep, 0);
  EXPECT_NE(Anchor(individual).x, onGrid.x);
}

TEST_F(SelectionToolWindow, BeginMovePlacesOneAndSeveralNewObjectsUnderTheCursor) {
  ASSERT_NO_FATAL_FAILURE(Open(3));
  const RECT all = GetObjectsUnionRect(Data().DrawnObjects());
  const POINT target{all.right + 60, all.top + 20};
  const int32_t steps = Steps();

  // One new object, as the New Secret command makes it: it follows the
  // pointer until the click drops it, and the whole is one step.
  MoveTo(target);
  wxCommandEvent secret(wxEVT_MENU, MenuItemId(761));
  view->GetFrame()->GetEventHandler()->ProcessEvent(secret);
  testsupport::PumpEvents(50);
  ASSERT_EQ(Tool().GetMoveState(), CSelectionTool::kMoveInside);
  ASSERT_EQ(OfType(kTypeSecret).size(), 1u);
  CDrawObject* made = OfType(kTypeSecret).front();
  EXPECT_TRUE(History().IsTransactionOpen());
  const POINT snapped = SnapPointToGrid(target.x, target.y);
  EXPECT_EQ(Anchor(made).x, snapped.x);
  EXPECT_EQ(Anchor(made).y, snapped.y);
  const POINT further{target.x + 40, target.y + 30};
  MoveTo(further);
  const POINT snappedFurther = SnapPointToGrid(further.x, further.y);
  EXPECT_EQ(Anchor(made).x, snappedFurther.x);
  EXPECT_EQ(Anchor(made).y, snappedFurther.y);
  Press();
  Release();
  EXPECT_EQ(Tool().GetMoveState(), CSelectionTool::kNoMove);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Anchor(made).x, snappedFurther.x);

  // Several: their centre goes to the snapped cursor, keeping their
  // arrangement.
  std::vector<CDrawObject*> individuals = OfType(kTypeIndividual);
  ASSERT_GE(individuals.size(), 2u);
  PtrArray two;
  two.Add(individuals[0]);
  two.Add(individuals[1]);
  const int32_t apartX = Anchor(individuals[1]).x - Anchor(individuals[0]).x;
  view->SelectObjects(two, false);
  History().BeginTransaction(u"Place");
  const POINT there{all.left - 80, all.bottom + 80};
  MoveTo(there);
  CSelectionTool::BeginMove(*view);
  const POINT centre = GetObjectsCenterPoint(two);
  const POINT snappedThere = SnapPointToGrid(there.x, there.y);
  const POINT snappedCentre = SnapPointToGrid(centre.x, centre.y);
  EXPECT_EQ(snappedCentre.x, snappedThere.x);
  EXPECT_EQ(snappedCentre.y, snappedThere.y);
  EXPECT_EQ(Anchor(individuals[1]).x - Anchor(individuals[0]).x, apartX);
  Press();
  Release();
  EXPECT_FALSE(History().IsTransactionOpen());

  // With nothing selected BeginMove closes the open step at once.
  view->ClearSelection();
  History().BeginTransaction(u"Nothing");
  CSelectionTool::BeginMove(*view);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Tool().GetMoveState(), CSelectionTool::kNoMove);
}

TEST_F(SelectionToolWindow, EveryEditingCommandIsRefusedOnAReadOnlyDocument) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  // Everything selected, so that every row finds what it works on.
  PtrArray all;
  CollectOnPage(Data().DrawnObjects(), view->GetPageIndex(), all);
  view->SelectObjects(all, false);
  view->SetDisplayFlags(view->GetDisplayFlags() | kDisplayReadOnly);
  const std::vector<Place> places = Places();
  const int32_t actions = History().GetActionCount();
  int refused = 0;
  for (const CommandInfo& row : GetCommandRegistry()) {
    if (!row.act || row.readOnly != ReadOnlyPolicy::kRefused) continue;
    for (int itemId : {row.id, row.Last()}) {
      const auto id = static_cast<int32_t>(MenuCommand(itemId));
      MessageBoxRecorder boxes(IDOK);
      EXPECT_TRUE(RunViewCommand(*view, id)) << id;
      ASSERT_EQ(boxes.boxes().size(), 1u) << id;
      EXPECT_EQ(boxes.LastText(), U16ToUtf8(FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0)))) << id;
      ++refused;
    }
  }
  EXPECT_GT(refused, 30);
  EXPECT_EQ(History().GetActionCount(), actions);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Places(), places);

  // A drag does nothing either.
  CDrawObject* individual = OfType(kTypeIndividual).front();
  view->SelectObject(individual, false);
  const POINT start = Anchor(individual);
  Drag(start, POINT{start.x + 70, start.y + 70});
  EXPECT_EQ(Places(), places);
  EXPECT_EQ(History().GetActionCount(), actions);
}

TEST_F(SelectionToolWindow, TheContextMenuOfASelectionIsShownAndItsCommandsWork) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  CDrawObject* individual = OfType(kTypeIndividual).front();
  // Nothing selected: the diagram's own menu.
  view->ClearSelection();
  {
    std::unique_ptr<wxMenu> menu(Tool().BuildContextMenu(*view));
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(menu->GetMenuItemCount(), 0u);
  }
  // An individual: its own items, the pages with "Move Family to This
  // ZarqMap", the primary picture, and the size and position submenus.
  view->SelectObject(individual, false);
  std::unique_ptr<wxMenu> menu(Tool().BuildContextMenu(*view));
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->FindItem(MenuItemId(849)), nullptr);
  EXPECT_NE(menu->FindItem(MenuItemId(751)), nullptr);
  EXPECT_NE(menu->FindItem(MenuItemId(3000)), nullptr);
  EXPECT_NE(menu->FindItem(MenuItemId(3001)), nullptr);
  EXPECT_NE(menu->FindItem(MenuItemId(720)), nullptr) << "the size submenu's items";

  // The right button shows it; a size command chosen from it is one step.
  // Escape is pressed only while the menu is up, and again while it stays
  // up: on a loaded display the menu may show late, and a key pressed
  // before it holds the keyboard goes to the window below, leaving the
  // menu open for good.
  bool shown = false, open = false;
  std::string shot;
  auto onOpen = [&](wxMenuEvent& event) {
    event.Skip();
    if (event.IsPopup()) shown = open = true;
  };
  auto onClose = [&](wxMenuEvent& event) {
    event.Skip();
    open = false;
  };
  wxTheApp->Bind(wxEVT_MENU_OPEN, onOpen);
  wxTheApp->Bind(wxEVT_MENU_CLOSE, onClose);
  wxTimer closer;
  closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!open) return;
    if (shot.empty()) shot = SaveSelectionScreen(editor->Frame()->GetScreenRect(), "app-selection-context-menu");
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  closer.Start(300);
  MoveTo(Anchor(individual));
  wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return shown && !open; }, 60000)) << "the menu showed and closed";
  closer.Stop();
  wxTheApp->Unbind(wxEVT_MENU_OPEN, onOpen);
  wxTheApp->Unbind(wxEVT_MENU_CLOSE, onClose);
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(individual->IsSelected());

  const int32_t steps = Steps();
  const int32_t size = individual->GetSizeCode();
  const int32_t command = size == 13 ? 720 : 726;
  Menu(MenuItemId(command));
  EXPECT_EQ(individual->GetSizeCode(), SizeCodeOfCommand(command));
  EXPECT_EQ(Steps(), steps + 1);
  Menu(kCmdEditUndo);
  EXPECT_EQ(individual->GetSizeCode(), size);
}

TEST_F(SelectionToolWindow, TheWiredRowsChangeTheSelectionInOneStepEach) {
  ASSERT_NO_FATAL_FAILURE(Open(7));
  std::vector<CDrawObject*> families = OfType(kTypeFamily);
  ASSERT_FALSE(families.empty());
  auto* family = static_cast<CFamily*>(families.front());
  view->SelectObject(family, false);

  // The rows still waiting for their windows show disabled in the menus.
  for (int32_t later : {833}) {
    EXPECT_FALSE(QueryViewCommand(*view, later).enabled) << later;
    wxUpdateUIEvent update(MenuItemId(static_cast<uint32_t>(later)));
    view->GetFrame()->GetEventHandler()->ProcessEvent(update);
    EXPECT_TRUE(update.GetSetEnabled() && !update.GetEnabled()) << later;
  }
  // The legends are built: enabled whatever is selected.
  EXPECT_TRUE(QueryViewCommand(*view, 501).enabled);

  // A relation value that fits the five bits is one step; one that does
  // not is disabled and leaves the field alone.
  const int32_t relation = family->GetRelationType();
  const int32_t command = relation == 3 ? 404 : 403;
  int32_t steps = Steps();
  EXPECT_TRUE(QueryViewCommand(*view, command).enabled);
  EXPECT_TRUE(RunViewCommand(*view, command));
  EXPECT_EQ(family->GetRelationType(), command - 400);
  EXPECT_EQ(Steps(), ++steps);
  EXPECT_TRUE(QueryViewCommand(*view, command).checked);
  for (int32_t tooLarge : {432, 499, 582, 600}) {
    EXPECT_FALSE(QueryViewCommand(*view, tooLarge).enabled) << tooLarge;
    RunViewCommand(*view, tooLarge);
    EXPECT_EQ(family->GetRelationType(), command - 400) << tooLarge;
    EXPECT_EQ(Steps(), steps) << tooLarge;
  }
  // The same value again changes nothing and leaves no empty step.
  RunViewCommand(*view, command);
  EXPECT_EQ(Steps(), steps);
  Menu(kCmdEditUndo);
  EXPECT_EQ(family->GetRelationType(), relation);

  // Compress and inflate scale the places about the centre, one step each.
  PtrArray all;
  for (CDrawObject* individual : OfType(kTypeIndividual)) all.Add(individual);
  view->SelectObjects(all, false);
  steps = Steps();
  const std::vector<Place> before = Places();
  const RECT wide = GetObjectsUnionRect(all);
  RunViewCommand(*view, 710);
  const RECT narrow = GetObjectsUnionRect(all);
  EXPECT_LT(narrow.right - narrow.left, wide.right - wide.left);
  EXPECT_EQ(Steps(), steps + 1);
  RunViewCommand(*view, 711);
  EXPECT_EQ(Steps(), steps + 2);
  Menu(kCmdEditUndo);
  Menu(kCmdEditUndo);
  EXPECT_EQ(Places(), before);

  // A household of the selected individuals, and a new social entity that
  // is dropped where the pointer is.
  const size_t households = OfType(kTypeHousehold).size();
  RunViewCommand(*view, 762);
  EXPECT_EQ(OfType(kTypeHousehold).size(), households + 1);
  EXPECT_EQ(Steps(), steps + 1);
  const RECT area = GetObjectsUnionRect(Data().DrawnObjects());
  MoveTo(POINT{area.right + 20, area.top + 20});
  RunViewCommand(*view, 760);
  EXPECT_EQ(OfType(kTypeSocialEntity).size(), 1u);
  EXPECT_EQ(Tool().GetMoveState(), CSelectionTool::kMoveInside);
  Press();
  Release();
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(Steps(), steps + 2);
  Menu(kCmdEditUndo);
  EXPECT_TRUE(OfType(kTypeSocialEntity).empty());

  // A digit after the new-bookmark key sets that bookmark; the digit alone
  // goes there.
  view->SelectObject(OfType(kTypeIndividual).front(), false);
  Menu(kCmdBookmarkAskName);  // set without naming: the name sheet has its own test
  Tool().ArmNewBookmark();
  wxUIActionSimulator().Char('3');
  testsupport::PumpEvents(60);
  EXPECT_TRUE(view->GoToBookmark(3));
}

// ---------------------------------------------------------------------------
// The command table as data

TEST(SelectionToolCommandTable, TheLaterRowsKeepTheirNamesAndAreDisabled) {
  struct Later {
    int32_t id;
    const char* target;
  };
  const Later later[] = {
      {833, "no gesture of their own"}, {834, "no gesture of their own"},
  };
  auto rowOf = [](int32_t command) { return FindRegisteredCommand(MenuItemId(static_cast<uint32_t>(command))); };
  for (const Later& row : later) {
    ASSERT_NE(rowOf(row.id), nullptr) << row.id;
    EXPECT_NE(rowOf(row.id)->name, nullptr) << row.id;
    EXPECT_EQ(rowOf(row.id)->act, nullptr) << row.id;
    ASSERT_NE(rowOf(row.id)->hidden, nullptr) << row.id;
    EXPECT_STREQ(rowOf(row.id)->hidden, row.target) << row.id;
  }
  // Find is built: wired, not later.
  ASSERT_NE(rowOf(690), nullptr);
  EXPECT_EQ(rowOf(690)->hidden, nullptr);
  EXPECT_NE(rowOf(690)->act, nullptr);
  // Every editing row either is later or has its operation, and no two
  // rows share an id.
  std::set<int32_t> ids;
  for (const CommandInfo& row : GetCommandRegistry()) {
    if (!row.act && row.scope != CommandScope::kTool) continue;
    EXPECT_TRUE(row.act ? row.run == nullptr : row.run == nullptr && row.hidden) << row.id;
    for (int id = row.id; id <= row.Last(); ++id) EXPECT_TRUE(ids.insert(id).second) << id;
  }
  // Rows whose model operations exist are wired.
  for (int32_t id : {501, 502, 507, 720, 727, 701, 706, 710, 711, 825, 826, 827, 840, 843, 845, 748, 749, 750 + 1, 752, 760, 761, 762,
                     935, 936, 400, 431, 550, 581, 510, 511, 530, 531, 532, 691, 763, 764, 769, 798, 930, 933,
                     846, 847, 849, 967, 968, 969, 970, 814, 815, 816, 817, 818, 819, 837, 1127, 1133, 4159,
                     4171, 750, 759, 765, 766, 767, 768, 830, 831, 832, 835, 836, 890, 891, 949, 955, 960})
    EXPECT_TRUE(rowOf(id) && rowOf(id)->act) << id;
}

TEST(SelectionToolCommandTable, TheRowsCarryTheirCodes) {
  const int32_t sizes[] = {3, 5, 7, 9, 11, 12, 13, 14};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(SizeCodeOfCommand(720 + i), sizes[i]);
  EXPECT_EQ(SizeCodeOfCommand(719), 0);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(PedigreeLinkTypeOfCommand(840 + i), i + 1);
  const int32_t kinds[] = {200, 201, 223, 212, 211, 213, 214, 234, 210, 217, 222, 220, 221, 219, 119, 230, 216, 235, 236, 202};
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(TableLayoutKindOfCommand(511 + i), kinds[i]);
  const uint32_t flags[] = {0x10000,  1,        0x20000,  0x40000,  0x80000,   0x300000,
                            0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(RelationalSelectionFlagsOfCommand(949 + i), flags[i]);
  // Relation values: only what the five bits hold; the rest is refused
  // rather than stored as another value.
  const struct {
    int32_t id, value;
  } relations[] = {{400, 0}, {431, 31}, {432, -1}, {499, -1}, {550, 0}, {581, 31}, {582, -1}, {600, -1}, {500, -1}};
  for (const auto& r : relations) EXPECT_EQ(RelationValueOfCommand(r.id), r.value) << r.id;
}

}  // namespace
