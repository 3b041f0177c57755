// The special mouse tools driven as a user drives them, with the real
// pointer and keyboard of the running editor over a generated family tree:
// every tool's cursor and status text; a link drawn from an individual to a
// family; the zoom rectangle dragged in each direction; a special
// relationship put on a family; the household tool moved across three
// individuals; the format painter on a selection and on a click; Esc and a
// lost focus leaving the document byte for byte as it was.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/MouseTool.h"
#include "app/MouseTools.h"
#include "app/ViewClipboardCommands.h"
#include "app/ZarqView.h"
#include "controls/LinkPages.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/FamilyBuilder.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "support/WxTest.h"
#include "tests/app/EditorTestFixture.h"

namespace {

constexpr int kToolsTreeIndividuals = 40;

class MouseToolsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Tools tree.zql", kToolsTreeIndividuals, wxSize(1100, 760)));
    ASSERT_NE(view->Canvas(), nullptr);
    view->SetZoom(100);
    view->CenterOn(TreeCentre());
    testsupport::PumpEvents(200);
    view->Canvas()->SetFocus();
    // A first move over the view: the clicks that follow are clicks.
    MoveTo(POINT{5, 5});
    MoveTo(POINT{8, 8});
  }
  void TearDown() override {
    if (!IsSkipped() && view && GetCurrentTool() != &GetDefaultTool()) GetCurrentTool()->Cancel(*view);
    EditorFixture::TearDown();
  }

  CGlobal& Data() { return doc->Global(); }
  UndoHistory& History() { return Data().History(); }
  // A key the user presses in the diagram, with its modifiers.
  void Keys(int key, int modifiers) {
    view->Canvas()->SetFocus();
    testsupport::PumpEvents(30);
    wxUIActionSimulator().Char(key, modifiers);
    testsupport::PumpEvents(150);
  }

  POINT TreeCentre() {
    const RECT b = GetObjectsUnionRect(Data().DrawnObjects());
    return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  }

  // The real pointer onto a client point of the view, and its buttons.
  void MoveTo(POINT client) {
    const wxPoint to = view->Canvas()->ClientToScreen(wxPoint(client.x, client.y));
    wxUIActionSimulator().MouseMove(to);
    for (int i = 0; i < 20 && wxGetMousePosition() != to; ++i) testsupport::PumpEvents(10);
    testsupport::PumpEvents(40);
  }
  void Press() {
    wxUIActionSimulator().MouseDown();
    testsupport::PumpEvents(40);
  }
  void Release() {
    wxUIActionSimulator().MouseUp();
    testsupport::PumpEvents(40);
  }
  void ClickAt(POINT client) {
    MoveTo(client);
    Press();
    Release();
  }
  void Drag(POINT from, POINT to) {
    MoveTo(from);
    Press();
    MoveTo(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    MoveTo(to);
    Release();
  }
  void KeyEscape() {
    view->Canvas()->SetFocus();
    testsupport::PumpEvents(20);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    testsupport::PumpEvents(60);
  }

  // The document as a save writes it.
  std::string SavedText() {
    TextBuffer xml;
    EXPECT_EQ(WriteDocument(Data(), xml, 0), kWriteOk);
    return std::string(xml.CStr(), static_cast<size_t>(xml.GetLength()));
  }

  void UndoOnce() {
    PtrArray affected;
    History().Undo(view, affected);
    testsupport::PumpEvents(30);
  }

  POINT Pixel(POINT logical) { return view->LogicalToDevice(logical); }
  bool Inside(POINT pixel, int margin = 30) {
    const wxSize size = view->GetClientSizeDevice();
    return pixel.x > margin && pixel.y > margin && pixel.x < size.x - margin && pixel.y < size.y - margin;
  }

  // Individuals of the current page whose symbol is on screen and answers a
  // hit at its centre.
  std::vector<CIndividual*> VisibleIndividuals() {
    std::vector<CIndividual*> out;
    for (void* item : Data().DrawnObjects()) {
      auto* person = dynamic_cast<CIndividual*>(static_cast<CDrawObject*>(item));
      if (!person || !person->IsOnPage(view->GetPageIndex())) continue;
      if (!Inside(Pixel(person->GetPosition()), 60)) continue;
      if (HitTestPageByType(Data().DrawnObjects(), person->GetPosition().x, person->GetPosition().y,
                            view->GetPageIndex(), kTypeIndividual) != person)
        continue;
      out.push_back(person);
    }
    std::sort(out.begin(), out.end(),
              [](CIndividual* a, CIndividual* b) { return a->GetPosition().x < b->GetPosition().x; });
    return out;
  }
  std::vector<CFamily*> VisibleFamilies() {
    std::vector<CFamily*> out;
    for (void* item : Data().DrawnObjects()) {
      auto* family = dynamic_cast<CFamily*>(static_cast<CDrawObject*>(item));
      if (family && family->IsOnPage(view->GetPageIndex()) && Inside(Pixel(family->GetPosition()), 60))
        out.push_back(family);
    }
    return out;
  }
  // A point of the client over nothing at all.
  POINT EmptyPixel() {
    const wxSize size = view->GetClientSizeDevice();
    for (int y = 40; y < size.y - 40; y += 20)
      for (int x = 40; x < size.x - 40; x += 20) {
        const POINT logical = view->DeviceToLogical(POINT{x, y});
        bool clear = true;
        for (int dy = -25; dy <= 25 && clear; dy += 5)
          for (int dx = -25; dx <= 25 && clear; dx += 5)
            clear = view->HitTest(POINT{logical.x + dx, logical.y + dy}) == nullptr;
        if (clear) return POINT{x, y};
      }
    ADD_FAILURE() << "no empty place in the view";
    return POINT{10, 10};
  }

  // A household of the first two visible individuals, made as an edit of
  // its own.
  CHousehold* MakeHousehold(CIndividual* a, CIndividual* b) {
    auto* household = dynamic_cast<CHousehold*>(CreateObjectByType(kTypeHousehold));
    if (!household) return nullptr;
    PtrArray members;
    members.Add(a);
    members.Add(b);
    household->SetMembers(members);
    view->BeginTransaction(kUndoHouseholdMembers);
    Data().AddObject(household, view);
    household->SetPageIndex(view->GetPageIndex());
    view->EndTransaction();
    testsupport::PumpEvents(30);
    return household;
  }

  std::string Shot(const std::string& name) {
    view->Canvas()->Refresh(false);
    view->Canvas()->Update();
    testsupport::PumpEvents(80);
    return testsupport::SaveScreenshot(*editor->Frame(), name);
  }

  bool CursorIs(int32_t id) { return view->Canvas()->GetCursor().IsSameAs(GetProgramCursor(id)); }
};

TEST(MouseToolsZoomRectangle, FormulaInEveryDirection) {
  struct Row {
    POINT from, to;
    int32_t width, height, zoom, expected;
  };
  const Row rows[] = {
      // Towards the lower right: the narrower fit wins (min of the ratios).
      {{0, 0}, {200, 100}, 1000, 1000, 100, 500},
      {{0, 0}, {300, 300}, 1000, 600, 100, 200},
      // Truncated, not rounded: 1000/300 = 3.33 -> 333.
      {{10, 10}, {310, 310}, 1000, 1000, 100, 333},
      // Towards the upper left: zoom / the larger ratio.
      {{200, 100}, {0, 0}, 1000, 1000, 100, 10},
      {{500, 500}, {0, 0}, 1000, 1000, 200, 100},
      // Lower left, upper right, degenerate, empty client: nothing.
      {{200, 0}, {0, 100}, 1000, 1000, 100, 0},
      {{0, 100}, {200, 0}, 1000, 1000, 100, 0},
      {{50, 50}, {50, 90}, 1000, 1000, 100, 0},
      {{50, 50}, {90, 50}, 1000, 1000, 100, 0},
      {{0, 0}, {100, 100}, 0, 1000, 100, 0},
      {{0, 0}, {100, 100}, 1000, -5, 100, 0},
      // Coordinates at the ends of the range do not overflow.
      {{-2000000000, -2000000000}, {2000000000, 2000000000}, 1000, 1000, 100, 0},
      {{0, 0}, {1, 1}, 2000000000, 2000000000, 1000, 2147483647},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ZoomForRectangle(r.from, r.to, r.width, r.height, r.zoom), r.expected)
        << r.from.x << "," << r.from.y << " -> " << r.to.x << "," << r.to.y;
}

// A handle shows what dragging it does, and no tool borrows a handle's id:
// the household tool once showed the width arrows of a side handle.
TEST(MouseToolsCursors, HandlesShowTheirDirectionAndToolsHaveTheirOwn) {
  const std::pair<int32_t, wxStockCursor> handles[] = {
      {kCursorSizeNS, wxCURSOR_SIZENS},     {kCursorSizeWE, wxCURSOR_SIZEWE},
      {kCursorSizeNWSE, wxCURSOR_SIZENWSE}, {kCursorSizeNESW, wxCURSOR_SIZENESW},
      {kCursorLinkPoint, wxCURSOR_SIZING},  {kCursorLinkMidpoint, wxCURSOR_CROSS},
  };
  for (const auto& [id, image] : handles) EXPECT_EQ(GetProgramCursorImage(id), image) << id;
  for (const int32_t tool : {kCursorLinkTool, kCursorZoomIn, kCursorZoomOut, kCursorZoomTool, kCursorHouseholdTool,
                             kCursorSpecialRelationshipTool, kCursorFormatPainter}) {
    for (const auto& handle : handles) EXPECT_NE(tool, handle.first);
    EXPECT_NE(GetProgramCursorImage(tool), wxCURSOR_ARROW) << tool;
  }
  EXPECT_EQ(GetProgramCursorImage(99999), wxCURSOR_ARROW);
}

TEST(MouseToolsSpecialRelationship, CommandsGiveTheirMarks) {
  EXPECT_EQ(SpecialRelationshipKind(930), kMarkSeparation);
  EXPECT_EQ(SpecialRelationshipKind(931), kMarkSeparationReconciled);
  EXPECT_EQ(SpecialRelationshipKind(932), kMarkDivorce);
  EXPECT_EQ(SpecialRelationshipKind(933), kMarkDivorceReconciled);
  EXPECT_EQ(SpecialRelationshipKind(-8), -8);
}

// Each tool started as the user starts it: its type, the cursor over the
// view and the status text; Esc leaves it without a change.
TEST_F(MouseToolsWindow, EveryToolShowsItsCursorAndStatus) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  CHousehold* household = MakeHousehold(people[0], people[1]);
  ASSERT_NE(household, nullptr);
  const POINT empty = EmptyPixel();
  struct Row {
    const char* name;
    std::function<void()> start;
    int32_t type;
    int32_t cursor;
    std::u16string status;
  };
  const Row rows[] = {
      {"link",
       [&] {
         view->SelectObject(people[2], false);
         ASSERT_TRUE(BeginLinkFromSelection(*view, kTypePedigreeLink, 2));
       },
       kToolLink, kCursorLinkTool, kStatusLinkTool},
      {"zoom rectangle", [&] { Menu(kCmdZoomRectangle); }, kToolZoomRect, kCursorZoomTool, kStatusZoomTool},
      {"special relationship", [&] { Menu(931); }, kToolSpecialRelationship, kCursorSpecialRelationshipTool,
       kStatusSpecialRelationshipTool},
      {"household", [&] { ASSERT_TRUE(BeginHouseholdTool(*view, household, 0)); }, kToolHousehold,
       kCursorHouseholdTool, kStatusHouseholdTool},
      {"format painter",
       [&] {
         view->ClearSelection();
         Menu(775);
       },
       kToolFormatPainter, kCursorFormatPainter, kStatusFormatPainter},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = SavedText();
    const int32_t steps = History().GetStepCount();
    MoveTo(empty);
    row.start();
    MoveTo(POINT{empty.x + 3, empty.y + 2});
    ASSERT_EQ(GetCurrentTool()->GetTypeCode(), row.type);
    EXPECT_TRUE(CursorIs(row.cursor)) << "cursor " << row.cursor;
    EXPECT_EQ(U16ToUtf8(GetStatusText()), U16ToUtf8(row.status));
    if (row.type == kToolZoomRect) {
      wxUpdateUIEvent update(kCmdZoomRectangle);
      view->GetFrame()->GetEventHandler()->ProcessEvent(update);
      EXPECT_TRUE(update.GetChecked()) << "the zoom command is checked while its tool is current";
    }
    KeyEscape();
    EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
    EXPECT_EQ(History().GetStepCount(), steps);
    EXPECT_FALSE(History().IsTransactionOpen());
    EXPECT_TRUE(SavedText() == before) << "Esc changed the document";
  }
  // The zoom command toggles: a second one leaves the tool.
  Menu(kCmdZoomRectangle);
  ASSERT_EQ(GetCurrentTool(), &GetZoomRectTool());
  Menu(kCmdZoomRectangle);
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
}

// A child link drawn from an individual onto a family it does not belong
// to: attached at both ends, one undo step, gone again with that step.
TEST_F(MouseToolsWindow, LinkToolJoinsAnIndividualToAFamily) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  std::vector<CFamily*> families = VisibleFamilies();
  ASSERT_FALSE(people.empty());
  ASSERT_FALSE(families.empty());
  // From the individual farthest to the right, onto the farthest family
  // that takes the link where its children hang (one it is not linked to,
  // not covered by another): the link drawn is plain to see.
  CIndividual* person = people.back();
  std::sort(families.begin(), families.end(), [&](CFamily* a, CFamily* b) {
    auto d = [&](CFamily* f) {
      const int64_t dx = f->GetPosition().x - person->GetPosition().x, dy = f->GetPosition().y - person->GetPosition().y;
      return dx * dx + dy * dy;
    };
    return d(a) > d(b);
  });
  const int32_t objects = Data().DrawnObjects().GetCount();
  const int32_t steps = History().GetStepCount();

  MoveTo(Pixel(person->GetPosition()));
  view->SelectObject(person, false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypePedigreeLink, 2));
  ASSERT_EQ(GetCurrentTool(), &GetLinkTool());
  ASSERT_NE(GetLinkTool().Creation(), nullptr);
  CLinkObject* drawn = &GetLinkTool().Creation()->Link();
  CFamily* family = nullptr;
  const POINT from = Pixel(person->GetPosition());
  for (CFamily* f : families) {
    const POINT to = Pixel(POINT{f->GetPosition().x, f->GetChildLineY()});
    if (!Inside(to, 40)) continue;
    MoveTo(POINT{(from.x + to.x) / 2 + 7, (from.y + to.y) / 2 + 5});
    MoveTo(to);
    if (GetLinkTool().Creation()->GetTarget() == f) {
      family = f;
      break;
    }
  }
  ASSERT_NE(family, nullptr) << "no family took the link";
  const int32_t links = static_cast<int32_t>(family->GetLinks().GetCount());
  EXPECT_EQ(U16ToUtf8(GetStatusText()), "Click the mouse button to link individual to family");
  EXPECT_FALSE(Shot("app-tools-link-drawn").empty());
  Press();
  Release();

  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(GetLinkTool().Creation(), nullptr);
  auto* link = dynamic_cast<CPedigreeLink*>(drawn);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetIndividual(), person);
  EXPECT_EQ(link->GetFamily(), family);
  EXPECT_EQ(family->GetLinks().GetCount(), links + 1);
  EXPECT_GE(family->GetLinks().Find(link), 0);
  EXPECT_EQ(History().GetStepCount(), steps + 1) << "the link is one undo step";
  EXPECT_FALSE(History().IsTransactionOpen());

  UndoOnce();
  EXPECT_EQ(family->GetLinks().GetCount(), links);
  EXPECT_EQ(Data().DrawnObjects().GetCount(), objects);
}

// A link given up: Esc takes it out again, and no step is left.
TEST_F(MouseToolsWindow, LinkToolCancelledLeavesNothing) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_FALSE(people.empty());
  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  MoveTo(Pixel(people[0]->GetPosition()));
  view->SelectObject(people[0], false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypeEmotionalRelationship, 853));
  ASSERT_NE(GetLinkTool().Creation(), nullptr);
  auto* emotional = dynamic_cast<CEmotionalRelationship*>(&GetLinkTool().Creation()->Link());
  ASSERT_NE(emotional, nullptr);
  EXPECT_EQ(emotional->GetLinkType(), 3) << "the look of the command";
  // A click on nothing leaves a bend point and goes on.
  ClickAt(EmptyPixel());
  EXPECT_EQ(GetCurrentTool(), &GetLinkTool());
  KeyEscape();
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(GetLinkTool().Creation(), nullptr);
  EXPECT_EQ(History().GetStepCount(), steps);
  EXPECT_TRUE(SavedText() == before);
}

// An individual dropped on another: the link becomes a child link of the
// target's family (a new one with a new mate when it has none), in the
// link's one undo step.
TEST_F(MouseToolsWindow, IndividualOnIndividualFormsTheFamily) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 2u);
  // A target that is a parent of at most one family (several refuse).
  CIndividual* parent = nullptr;
  for (size_t i = people.size(); i-- > 1;) {
    PtrArray families;
    FamiliesAsParent(Data(), *people[i], families);
    if (families.GetCount() <= 1) {
      parent = people[i];
      break;
    }
  }
  ASSERT_NE(parent, nullptr);
  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  MoveTo(Pixel(people[0]->GetPosition()));
  view->SelectObject(people[0], false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypePedigreeLink, 2));
  auto* link = dynamic_cast<CPedigreeLink*>(&GetLinkTool().Creation()->Link());
  ASSERT_NE(link, nullptr);
  ClickAt(Pixel(parent->GetPosition()));
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool()) << "the link is complete";
  ASSERT_NE(link->GetFamily(), nullptr);
  EXPECT_EQ(link->GetLinkType(), kLinkTypeBiological);
  std::vector<CNodeObject*> parents;
  link->GetFamily()->GetParents(parents);
  EXPECT_NE(std::find(parents.begin(), parents.end(), parent), parents.end());
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  UndoOnce();
  EXPECT_TRUE(SavedText() == before);
}

// New social relationships take the program's look (which a relationship's
// sheet can make the default), and the look of one drawn goes on to the next.
TEST_F(MouseToolsWindow, ASocialRelationshipTakesTheDefaultLookAndHandsItsOwnOn) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  const SocialLinkLook saved = GetSocialRelationshipDefaults();
  SocialLinkLook look;
  look.pattern = 2;
  look.arrowEnd = 1;
  look.lineColor = 0x0000C0;
  look.sizeCode = 9;
  SetSocialRelationshipDefaults(look);
  MoveTo(Pixel(people[0]->GetPosition()));
  view->SelectObject(people[0], false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypeSocialRelationship, 0));
  auto* link = dynamic_cast<CSocialRelationship*>(&GetLinkTool().Creation()->Link());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(SocialLinkLook::Of(*link), look) << "the new one wears the default look";
  ClickAt(Pixel(people[1]->GetPosition()));
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool()) << "the link is complete";
  EXPECT_EQ(GetSocialRelationshipDefaults(), SocialLinkLook::Of(*link)) << "its look goes on to the next";
  MoveTo(Pixel(people[2]->GetPosition()));
  view->SelectObject(people[2], false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypeSocialRelationship, 0));
  auto* second = dynamic_cast<CSocialRelationship*>(&GetLinkTool().Creation()->Link());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(SocialLinkLook::Of(*second), look);
  EXPECT_EQ(second->GetConnection(), link->GetConnection()) << "the connection used last";
  KeyEscape();
  SetSocialRelationshipDefaults(saved);
}

// The zoom rectangle dragged with the real pointer: towards the lower right
// it zooms in, towards the upper left out, the other two directions and a
// click change nothing.
TEST_F(MouseToolsWindow, ZoomRectangleInFourDirections) {
  struct Row {
    const char* name;
    POINT from, to;
    int change;  // 1 in, -1 out, 0 none
  };
  const Row rows[] = {
      {"lower right", {300, 200}, {500, 330}, 1},
      {"upper left", {500, 330}, {300, 200}, -1},
      {"lower left", {500, 200}, {300, 330}, 0},
      {"upper right", {300, 330}, {500, 200}, 0},
      {"degenerate", {400, 250}, {400, 250}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view->SetZoom(100);
    view->CenterOn(TreeCentre());
    testsupport::PumpEvents(30);
    const RECT client = view->GetClientLogicalRect();
    const int32_t expected =
        ZoomForRectangle(view->DeviceToLogical(row.from), view->DeviceToLogical(row.to), client.right - client.left,
                         client.bottom - client.top, 100);
    const POINT centre = view->DeviceToLogical(POINT{(row.from.x + row.to.x) / 2, (row.from.y + row.to.y) / 2});
    Menu(kCmdZoomRectangle);
    ASSERT_EQ(GetCurrentTool(), &GetZoomRectTool());
    MoveTo(row.from);
    Press();
    MoveTo(POINT{(row.from.x + row.to.x) / 2, (row.from.y + row.to.y) / 2});
    MoveTo(row.to);
    if (row.change != 0) {
      EXPECT_TRUE(CursorIs(row.change > 0 ? kCursorZoomIn : kCursorZoomOut));
      if (row.change > 0) {
        EXPECT_FALSE(Shot("app-tools-zoom-rectangle").empty());
      }
    }
    Release();
    EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
    if (row.change == 0) {
      EXPECT_EQ(view->GetZoom(), 100);
      EXPECT_EQ(U16ToUtf8(GetStatusText()), "");
      continue;
    }
    ASSERT_GE(expected, 5);
    EXPECT_EQ(view->GetZoom(), expected);
    EXPECT_EQ(row.change > 0, expected > 100);
    EXPECT_EQ(U16ToUtf8(GetStatusText()), "Set zoom to " + std::to_string(expected) + "%");
    // Zoomed in, the rectangle's centre is the view's centre now (zoomed
    // out, the page's scroll extent may hold the view back).
    if (row.change < 0) continue;
    const RECT now = view->GetClientLogicalRect();
    EXPECT_NEAR((now.left + now.right) / 2, centre.x, 3);
    EXPECT_NEAR((now.top + now.bottom) / 2, centre.y, 3);
  }
}

// A mark put on a family where it was clicked along the line: one step
// named by the command, taken back by undo.
TEST_F(MouseToolsWindow, SpecialRelationshipGoesOnTheFamilyClicked) {
  std::vector<CFamily*> families = VisibleFamilies();
  ASSERT_FALSE(families.empty());
  CFamily* family = families[0];
  const std::string status = PackedTextToNarrow(family->GetStatusString());
  const int32_t steps = History().GetStepCount();
  POINT anchors[4];
  family->GetAnchorPoints(anchors);
  const POINT at{anchors[0].x + 20, family->GetPosition().y};
  Menu(932);
  ASSERT_EQ(GetCurrentTool(), &GetSpecialRelationshipTool());
  MoveTo(Pixel(at));
  EXPECT_EQ(GetSpecialRelationshipTool().GetFamily(), family);
  EXPECT_TRUE(family->HasFlags(kDrawLinkHighlight));
  EXPECT_FALSE(Shot("app-tools-special-relationship").empty());
  Press();
  Release();
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_FALSE(family->HasFlags(kDrawLinkHighlight));
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  const std::vector<StatusEntry> entries = ParseStatusEntries(PackedTextToNarrow(family->GetStatusString()).c_str());
  ASSERT_FALSE(entries.empty());
  bool found = false;
  for (const StatusEntry& e : entries) found = found || (e.letter == 'd' && std::abs(e.position - 20) <= 5);
  EXPECT_TRUE(found) << PackedTextToNarrow(family->GetStatusString());
  UndoOnce();
  EXPECT_EQ(PackedTextToNarrow(family->GetStatusString()), status);

  // On nothing: no step at all.
  const int32_t stepsNow = History().GetStepCount();
  Menu(930);
  ClickAt(EmptyPixel());
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(History().GetStepCount(), stepsNow);
}

// Across three individuals: each previewed in turn and put back when the
// pointer moves on; a click on the third changes only the third, in one
// step; a click on nothing changes nothing and leaves no step.
TEST_F(MouseToolsWindow, HouseholdToolAcrossThreeIndividuals) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 5u);
  CHousehold* household = MakeHousehold(people[0], people[1]);
  ASSERT_NE(household, nullptr);
  // The first is a member (it leaves), the others are not (they join).
  CIndividual* across[3] = {people[1], people[2], people[3]};

  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  const int32_t memberCount = household->Members().GetCount();
  ASSERT_TRUE(BeginHouseholdTool(*view, household, 0));
  MoveTo(Pixel(across[0]->GetPosition()));
  EXPECT_LT(household->Members().Find(across[0]), 0) << "previewed: the member leaves";
  MoveTo(Pixel(across[1]->GetPosition()));
  EXPECT_GE(household->Members().Find(across[0]), 0) << "put back when the pointer moved on";
  EXPECT_GE(household->Members().Find(across[1]), 0) << "previewed: it joins";
  MoveTo(Pixel(across[2]->GetPosition()));
  EXPECT_LT(household->Members().Find(across[1]), 0);
  EXPECT_TRUE(across[2]->HasFlags(kDrawLinkHighlight));
  EXPECT_FALSE(Shot("app-tools-household").empty());
  Press();
  Release();
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_FALSE(across[2]->HasFlags(kDrawLinkHighlight));
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  EXPECT_EQ(household->Members().GetCount(), memberCount + 1);
  EXPECT_GE(household->Members().Find(across[2]), 0);
  EXPECT_GE(household->Members().Find(across[0]), 0);
  EXPECT_LT(household->Members().Find(across[1]), 0);
  UndoOnce();
  EXPECT_EQ(household->Members().GetCount(), memberCount);
  EXPECT_LT(household->Members().Find(across[2]), 0);
  EXPECT_TRUE(SavedText() == before) << "undo gives the document back";

  // Across the three again, then a click on nothing.
  const int32_t stepsNow = History().GetStepCount();
  ASSERT_TRUE(BeginHouseholdTool(*view, household, 0));
  for (CIndividual* person : across) MoveTo(Pixel(person->GetPosition()));
  ClickAt(EmptyPixel());
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(History().GetStepCount(), stepsNow) << "no empty undo step";
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_TRUE(SavedText() == before);
}

// The painter with two individuals selected: both take the format at once,
// in one step, and the tool does not change. Without a selection it starts
// and paints the individual clicked.
TEST_F(MouseToolsWindow, FormatPainterOnASelectionAndOnAClick) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  namespace P = Props::Individual;
  auto quarter = [](CIndividual* person) {
    PropertyValue value;
    person->GetProperty(P::kDisplayColorsGenderFillTopLeft, value, 0);
    uint32_t colour = 0;
    value.ToColor(colour);
    return colour;
  };
  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  view->SelectObject(people[0], false);
  view->SelectObject(people[1], true);
  Menu(776);  // heart disease: the next free quarter, 0xFE
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  for (CIndividual* person : {people[0], people[1]}) {
    EXPECT_EQ(quarter(person), 0xFEu);
    EXPECT_EQ(person->GetFillMask() & 1, 1);
  }
  EXPECT_NE(quarter(people[2]), 0xFEu);
  // Close enough to see the quarter.
  const int32_t zoom = view->GetZoom();
  view->SetZoom(300);
  view->CenterOn(people[0]->GetPosition());
  EXPECT_FALSE(Shot("app-tools-painted-selection").empty());
  view->SetZoom(zoom);
  view->CenterOn(TreeCentre());
  testsupport::PumpEvents(50);
  people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  UndoOnce();
  EXPECT_TRUE(SavedText() == before) << "one undo takes both back";

  // Nothing selected: the painter starts; the sample is made now.
  view->ClearSelection();
  const POINT empty = EmptyPixel();
  MoveTo(empty);
  Menu(771);
  ASSERT_EQ(GetCurrentTool(), &GetFormatPainterTool());
  EXPECT_TRUE(GetFormatPainterTool().HasSample());
  MoveTo(POINT{empty.x + 2, empty.y + 2});
  EXPECT_FALSE(Shot("app-tools-painter-sample").empty());
  // The painter looks 5 pixels above the pointer.
  const POINT on = Pixel(people[2]->GetPosition());
  MoveTo(POINT{on.x, on.y + 5});
  EXPECT_EQ(GetFormatPainterTool().GetIndividual(), people[2]);
  Press();
  Release();
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  PropertyValue fill;
  people[2]->GetProperty(P::kDisplayColorsGenderFill, fill, 0);
  uint32_t colour = 0;
  fill.ToColor(colour);
  EXPECT_EQ(colour, 0x8000FFu);
}

// Esc in the middle of a preview: the household and the painter leave the
// document byte for byte as it was, with no step and no open transaction.
TEST_F(MouseToolsWindow, EscapeLeavesTheDocumentByteIdentical) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 4u);
  CHousehold* household = MakeHousehold(people[0], people[1]);
  ASSERT_NE(household, nullptr);
  struct Row {
    const char* name;
    std::function<void()> start;
  };
  const Row rows[] = {
      {"household", [&] { ASSERT_TRUE(BeginHouseholdTool(*view, household, 0)); }},
      {"painter", [&] {
         view->ClearSelection();
         Menu(790);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = SavedText();
    const int32_t steps = History().GetStepCount();
    row.start();
    MoveTo(Pixel(people[2]->GetPosition()));
    MoveTo(Pixel(people[3]->GetPosition()));
    MoveTo(POINT{Pixel(people[3]->GetPosition()).x, Pixel(people[3]->GetPosition()).y + 5});
    ASSERT_TRUE(History().IsTransactionOpen());
    EXPECT_FALSE(SavedText() == before) << "the preview shows in the document";
    KeyEscape();
    EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
    EXPECT_FALSE(History().IsTransactionOpen());
    EXPECT_EQ(History().GetStepCount(), steps);
    EXPECT_FALSE(people[3]->HasFlags(kDrawLinkHighlight));
    EXPECT_TRUE(SavedText() == before);
  }
}

// The focus taken by another window in the middle of a gesture: the open
// transaction is cancelled and the default tool is back; a lost capture
// during a zoom drag ends the drag the same way.
TEST_F(MouseToolsWindow, LosingFocusOrCaptureCancels) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  CHousehold* household = MakeHousehold(people[0], people[1]);
  ASSERT_NE(household, nullptr);
  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  const std::function<void()> starts[] = {
      [&] { ASSERT_TRUE(BeginHouseholdTool(*view, household, 0)); },
      [&] {
        view->ClearSelection();
        Menu(791);
      },
  };
  for (const auto& start : starts) {
    view->Canvas()->SetFocus();
    testsupport::PumpEvents(30);
    start();
    ASSERT_NE(GetCurrentTool(), &GetDefaultTool());
    const POINT on = Pixel(people[2]->GetPosition());
    MoveTo(POINT{on.x, on.y + 5});
    ASSERT_FALSE(SavedText() == before) << "the preview is on";
    auto* other = new wxTextCtrl(editor->Frame(), wxID_ANY, "elsewhere", wxPoint(0, 0), wxSize(80, 24));
    other->SetFocus();
    testsupport::PumpEvents(100);
    EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
    EXPECT_FALSE(History().IsTransactionOpen());
    EXPECT_EQ(History().GetStepCount(), steps);
    EXPECT_TRUE(SavedText() == before);
    other->Destroy();
    testsupport::PumpEvents(50);
  }

  view->Canvas()->SetFocus();
  testsupport::PumpEvents(30);
  Menu(kCmdZoomRectangle);
  MoveTo(POINT{300, 200});
  Press();
  MoveTo(POINT{420, 300});
  ASSERT_TRUE(GetZoomRectTool().IsDragging());
  view->HandleCaptureLost();
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_FALSE(GetZoomRectTool().IsDragging());
  Release();
  EXPECT_EQ(view->GetZoom(), 100);
}

// A protected document: every way into a tool that edits is refused with
// the read-only message, and nothing changes.
TEST_F(MouseToolsWindow, ReadOnlyDocumentRefusesTheEditingTools) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 2u);
  CHousehold* household = MakeHousehold(people[0], people[1]);
  ASSERT_NE(household, nullptr);
  Menu(kCmdReadOnlyProtect);
  ASSERT_TRUE(view->IsReadOnly());
  const std::string before = SavedText();
  const int32_t steps = History().GetStepCount();
  MessageBoxRecorder boxes(IDOK);
  Menu(930);
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_FALSE(BeginHouseholdTool(*view, household, 0));
  view->SelectObject(people[0], false);
  EXPECT_FALSE(ApplyFormatOrBeginPainter(*view, 774));
  EXPECT_FALSE(BeginLinkFromSelection(*view, kTypePedigreeLink, 2));
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(boxes.boxes().size(), 4u) << "one message for each refusal";
  EXPECT_EQ(History().GetStepCount(), steps);
  EXPECT_TRUE(SavedText() == before);
  // The zoom rectangle changes no document: it still starts.
  Menu(kCmdZoomRectangle);
  EXPECT_EQ(GetCurrentTool(), &GetZoomRectTool());
  Menu(kCmdZoomRectangle);
}

// The document closed in the middle of a gesture: the link being drawn and
// the painter's open preview go with it, and no tool keeps what is gone.
TEST_F(MouseToolsWindow, ClosingTheDocumentEndsTheGesture) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 2u);
  MoveTo(Pixel(people[0]->GetPosition()));
  view->SelectObject(people[0], false);
  ASSERT_TRUE(BeginLinkFromSelection(*view, kTypeSocialRelationship, 0));
  MoveTo(Pixel(people[1]->GetPosition()));
  ASSERT_NE(GetLinkTool().Creation(), nullptr);
  {
    MessageBoxRecorder boxes(IDNO);
    Menu(kCmdFileClose);
    testsupport::PumpEvents(200);
  }
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(GetLinkTool().Creation(), nullptr);
  EXPECT_EQ(GetLinkTool().DrawnIn(), nullptr);
  EXPECT_TRUE(editor->GetOpenDocuments().empty());
  view = nullptr;
  doc = nullptr;

  // Again with the painter's preview open, in a document of its own.
  ASSERT_NE(editor->OpenDocumentFile(path), nullptr);
  testsupport::PumpEvents(200);
  ASSERT_NO_FATAL_FAILURE(TakeOnlyDocument());
  view->CenterOn(TreeCentre());
  testsupport::PumpEvents(100);
  view->Canvas()->SetFocus();
  MoveTo(POINT{5, 5});
  people = VisibleIndividuals();
  ASSERT_FALSE(people.empty());
  Menu(772);
  const POINT on = Pixel(people[0]->GetPosition());
  MoveTo(POINT{on.x, on.y + 5});
  ASSERT_EQ(GetFormatPainterTool().GetIndividual(), people[0]);
  {
    MessageBoxRecorder boxes(IDNO);
    Menu(kCmdFileClose);
    testsupport::PumpEvents(200);
  }
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_EQ(GetFormatPainterTool().View(), nullptr);
  view = nullptr;
  doc = nullptr;
}

// Ctrl+V while the painter previews its format on a person: the painter
// ends first (its preview rolled back), the paste is a step of its own,
// and Esc afterwards takes nothing back.
TEST_F(MouseToolsWindow, APasteWhileThePainterPreviewsIsAStepOfItsOwn) {
  std::vector<CIndividual*> people = VisibleIndividuals();
  ASSERT_GE(people.size(), 3u);
  // One person copied.
  view->SelectObject(people[0], false);
  Keys('c', wxMOD_CONTROL);
  ASSERT_TRUE(ClipboardOffersPaste());
  view->ClearSelection();
  const std::string before = SavedText();
  const int32_t drawn = Data().DrawnObjects().GetCount();
  const int32_t steps = History().GetStepCount();

  // The painter over another person: the preview is in the document.
  MoveTo(EmptyPixel());
  Menu(771);
  ASSERT_EQ(GetCurrentTool(), &GetFormatPainterTool());
  const POINT on = Pixel(people[2]->GetPosition());
  MoveTo(POINT{on.x, on.y + 5});
  ASSERT_EQ(GetFormatPainterTool().GetIndividual(), people[2]);
  ASSERT_TRUE(History().IsTransactionOpen());

  // Paste reaches the view through the Edit menu's key while the painter
  // is the tool.
  Keys('v', wxMOD_CONTROL);
  EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn + 1) << "the person pasted";
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  EXPECT_FALSE(History().IsTransactionOpen());
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());
  EXPECT_FALSE(Shot("app-tools-paste-over-painter").empty());

  KeyEscape();
  EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn + 1) << "Esc takes no paste back";
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  // One undo: the document as it was before the paste, with no trace of
  // the preview.
  UndoOnce();
  EXPECT_EQ(Data().DrawnObjects().GetCount(), drawn);
  EXPECT_TRUE(SavedText() == before);
}

}  // namespace
