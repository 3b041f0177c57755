// The commands of the Insert menu, Edit > Select, the View menu's
// hyperlink items and the context menus of shapes and social
// relationships, chosen by a user of the running editor over a generated
// tree: each checks the document afterwards (one undo step for a change,
// none for a selection), and a protected document refuses the changes with
// message 68. Screenshots of what the user saw are saved.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Hyperlinks.h"
#include "app/LinkLauncher.h"
#include "app/MouseTool.h"
#include "app/MouseTools.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/PickDialog.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/LinkObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/pictures/PictureRecord.h"
#include "support/ModalDialogs.h"
#include "tests/app/EditorTestFixture.h"
#include "tests/objects/PropertyAccess.h"

namespace {

using Objects = std::set<const void*>;

class RecordedLaunches final : public ILinkLauncher {
 public:
  RecordedLaunches() : m_previous(SetLinkLauncher(this)) {}
  ~RecordedLaunches() override { SetLinkLauncher(m_previous); }
  uint32_t Launch(LaunchKind, const std::string& target) override {
    targets.push_back(target);
    return 0;
  }
  std::vector<std::string> targets;

 private:
  ILinkLauncher* m_previous;
};

class RelationCommandsWindow : public apptest::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenTree("Relations.zql", 30, wxSize(1200, 820)));
    editor->Frame()->Raise();
    view->SetZoom(100);
    testsupport::PumpEvents(200);
  }
  void TearDown() override {
    if (!IsSkipped() && view && GetCurrentTool() != &GetDefaultTool()) GetCurrentTool()->Cancel(*view);
    safety.reset();
    EditorFixture::TearDown();
  }

  CGlobal& Data() { return doc->Global(); }
  UndoHistory& History() { return Data().History(); }

  std::vector<CDrawObject*> OnPage(int32_t type = 0) {
    std::vector<CDrawObject*> out;
    for (void* item : Data().DrawnObjects())
      if (auto* object = static_cast<CDrawObject*>(item);
          object->IsOnPage(view->GetPageIndex()) && (!type || object->GetTypeCode() == type))
        out.push_back(object);
    return out;
  }
  Objects Selected(int32_t type = 0) {
    Objects out;
    for (void* item : view->GetSelection())
      if (!type || static_cast<CDrawObject*>(item)->GetTypeCode() == type) out.insert(item);
    return out;
  }
  CIndividual* PersonWith(const std::function<bool(CIndividual&)>& wanted) {
    for (CDrawObject* object : OnPage(kTypeIndividual))
      if (wanted(*static_cast<CIndividual*>(object))) return static_cast<CIndividual*>(object);
    return nullptr;
  }
  static Objects Of(CIndividual& person, void (CIndividual::*relatives)(PtrArray&)) {
    PtrArray list;
    (person.*relatives)(list);
    Objects out(list.begin(), list.end());
    out.insert(&person);
    return out;
  }

  // The object brought to the middle of the view; the screen point of its
  // anchor (a link's: the middle of its first segment).
  wxPoint Reveal(CDrawObject& object) {
    const RECT b = object.GetBounds();
    POINT at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    view->CenterOn(at);
    testsupport::PumpEvents(80);
    // A link is hit on its route, not in the middle of its bounds: the
    // first point between its ends that hits it.
    if (auto* link = dynamic_cast<CLinkObject*>(&object)) {
      LinkEnds ends;
      link->GetEndPoints(ends);
      bool hit = false;
      for (int i = 1; i < 40 && !hit; ++i) {
        const POINT p{ends.start.x + (ends.end.x - ends.start.x) * i / 40,
                      ends.start.y + (ends.end.y - ends.start.y) * i / 40};
        if (view->HitTest(p) == &object) at = p, hit = true;
      }
      // A route that bends away from the straight line (a relationship's
      // zigzag) is found by a walk over its bounds.
      for (int32_t y = b.top; y <= b.bottom && !hit; y += 2)
        for (int32_t x = b.left; x <= b.right && !hit; x += 2)
          if (view->HitTest(POINT{x, y}) == &object) at = POINT{x, y}, hit = true;
    }
    const POINT device = view->LogicalToDevice(at);
    return view->Canvas()->ClientToScreen(wxPoint(device.x, device.y));
  }
  void ClickAt(const wxPoint& screen, int button = wxMOUSE_BTN_LEFT) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen + wxPoint(3, 0));
    testsupport::PumpEvents(60);
    sim.MouseMove(screen);
    testsupport::PumpEvents(60);
    sim.MouseClick(button);
    testsupport::PumpEvents(200);
  }
  // A new object following the mouse is dropped in the view.
  void Drop() {
    const wxSize size = view->GetClientSizeDevice();
    ClickAt(view->Canvas()->ClientToScreen(wxPoint(size.x / 3, size.y / 3)));
  }
  void CancelModalAfter(int milliseconds) {
    safety = std::make_unique<wxTimer>();
    safety->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    safety->StartOnce(milliseconds);
  }
  // Opens the context menu at the point with the right button and answers
  // it with an access key, on timers (the menu runs a loop of its own); the
  // screenshot of the open menu is saved. Esc closes a menu that did not
  // know the key, so a wrong menu fails the test instead of hanging it.
  bool ContextMenuKey(const wxPoint& at, char key, const std::string& shot) {
    // The key is pressed while the menu is up, and again while it stays up:
    // on a loaded display the menu may show late, and a key pressed before
    // it holds the keyboard goes to the window below.
    bool shown = false, open = false;
    int presses = 0;
    wxTimer answer, escape;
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
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!open) return;
      if (presses++ == 0) testsupport::SaveScreenshot(*editor->Frame(), shot);
      wxUIActionSimulator().Char(key);
    });
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (open) wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    answer.Start(700);
    escape.StartOnce(15000);
    ClickAt(at, wxMOUSE_BTN_RIGHT);
    testsupport::PumpUntil([&] { return (shown && !open) || !escape.IsRunning(); }, 16000);
    answer.Stop();
    escape.Stop();
    // The chosen command arrives after the menu has closed.
    testsupport::PumpEvents(300);
    wxTheApp->Unbind(wxEVT_MENU_OPEN, onOpen);
    wxTheApp->Unbind(wxEVT_MENU_CLOSE, onClose);
    return shown;
  }

  std::unique_ptr<wxTimer> safety;
};

}  // namespace

TEST_F(RelationCommandsWindow, EditSelectChoosesTheRelativesWithoutAnUndoStep) {
  CIndividual* person = PersonWith([](CIndividual& p) {
    PtrArray parents, children, siblings;
    p.GetParents(parents), p.GetChildren(children), p.GetSiblingsAll(siblings);
    return !parents.IsEmpty() && !children.IsEmpty() && !siblings.IsEmpty();
  });
  ASSERT_NE(person, nullptr) << "no individual with parents, siblings and children";
  const int32_t steps = History().GetStepCount();
  struct Case {
    const char* item;
    void (CIndividual::*relatives)(PtrArray&);
  };
  for (const Case& c : {Case{"Parents", &CIndividual::GetParents}, Case{"Children", &CIndividual::GetChildren},
                        Case{"Mates", &CIndividual::GetMates}, Case{"Siblings", &CIndividual::GetSiblingsAll}}) {
    view->SelectObject(person, false);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select", c.item}));
    EXPECT_EQ(Selected(kTypeIndividual), Of(*person, c.relatives)) << c.item;
  }
  // Ancestors: the parents' parents too, with the families and links
  // between them.
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select", "Ancestors"}));
  const Objects ancestors = Selected();
  for (const void* parent : Of(*person, &CIndividual::GetParents)) {
    EXPECT_EQ(ancestors.count(parent), 1u);
    for (const void* grand : Of(*static_cast<CIndividual*>(const_cast<void*>(parent)), &CIndividual::GetParents))
      EXPECT_EQ(ancestors.count(grand), 1u);
  }
  EXPECT_FALSE(Selected(kTypeFamily).empty());
  EXPECT_FALSE(Selected(kTypePedigreeLink).empty());
  testsupport::SaveScreenshot(*editor->Frame(), "app-select-ancestors");
  // Invert: everything of the page but the person.
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select", "Invert Selection"}));
  EXPECT_EQ(Selected().size() + 1, OnPage().size());
  EXPECT_EQ(Selected().count(person), 0u);
  EXPECT_EQ(History().GetStepCount(), steps) << "a selection is no change";
  // With nothing selected only Invert has anything to start from.
  view->ClearSelection();
  EXPECT_FALSE(MenuItemEnabled({"Edit", "Select", "Parents"}));
  EXPECT_TRUE(MenuItemEnabled({"Edit", "Select", "Invert Selection"}));
}

TEST_F(RelationCommandsWindow, InsertMenuShapesFollowTheMouseAndUndoAsOneStep) {
  struct Case {
    const char* item;
    bool closed;
    size_t points;
  };
  std::map<std::string, CShape*> made;
  for (const Case& c : {Case{"Arrow", false, 2}, Case{"Line", false, 2}, Case{"Polygon", true, 9}}) {
    const std::vector<CDrawObject*> before = OnPage(kTypeShape);
    const int32_t steps = History().GetStepCount();
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", c.item}));
    EXPECT_TRUE(History().IsTransactionOpen()) << c.item << ": follows the mouse until dropped";
    Drop();
    EXPECT_FALSE(History().IsTransactionOpen());
    const std::vector<CDrawObject*> after = OnPage(kTypeShape);
    ASSERT_EQ(after.size(), before.size() + 1) << c.item;
    auto* shape = static_cast<CShape*>(
        *std::find_if(after.begin(), after.end(), [&](CDrawObject* o) { return !Objects(before.begin(), before.end()).count(o); }));
    made[c.item] = shape;
    EXPECT_EQ(shape->IsClosed(), c.closed) << c.item;
    EXPECT_EQ(static_cast<size_t>(shape->Points().GetCount()), c.points) << c.item;
    EXPECT_EQ(History().GetStepCount(), steps + 1) << c.item;
  }
  testsupport::SaveScreenshot(*editor->Frame(), "app-insert-shapes");
  // Closed Figure closes the selected line (a third point at a right
  // angle, then the first again) and opens it again, a step each.
  CShape* line = made["Line"];
  view->SelectObject(line, false);
  const int32_t steps = History().GetStepCount();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", "Closed Figure"}));
  EXPECT_TRUE(line->IsClosed());
  EXPECT_EQ(line->Points().GetCount(), 4);
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  wxMenu* menu = nullptr;
  ASSERT_NE(MenuItemAt({"Insert", "Closed Figure"}, &menu), nullptr);
  EXPECT_TRUE(MenuItemAt({"Insert", "Closed Figure"}, &menu)->IsChecked());
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Undo"}));
  EXPECT_FALSE(line->IsClosed());
  // Undo takes the shapes away one by one.
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Undo"}));
  EXPECT_TRUE(OnPage(kTypeShape).empty());
}

TEST_F(RelationCommandsWindow, ExistingPictureIsPickedFromTheDocumentsPictures) {
  EXPECT_FALSE(MenuItemEnabled({"Insert", "Existing Picture..."})) << "a document without pictures has none to pick";
  for (const char16_t* name : {u"/pictures/first.png", u"/pictures/second.png"}) {
    auto* picture = new CPicture;
    picture->SetFile(name, false);
    Data().AddObject(picture, nullptr);
  }
  PtrArray pictures;
  Data().CollectObjectsOfType(kTypePicture, pictures);
  ASSERT_EQ(pictures.GetCount(), 2);
  testsupport::ModalDialogs dialogs;
  // The second picture is picked: down a row and OK.
  dialogs.Queue([](wxDialog& dialog) {
    testsupport::SaveScreenshot(dialog, "app-insert-existing-picture-pick");
    wxWindow* grid = dialog.FindWindow(kPickGridId);
    ASSERT_NE(grid, nullptr);
    // A double click on the second row (below the header and the first).
    const wxRect area = grid->GetScreenRect();
    const int row = grid->FromDIP(21);
    wxUIActionSimulator sim;
    sim.MouseMove(wxPoint(area.x + 40, area.y + row * 2 + row / 2));
    testsupport::PumpEvents(100);
    sim.MouseDblClick();
    for (int i = 0; i < 40 && dialog.IsModal(); ++i) testsupport::PumpEvents(50);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  CancelModalAfter(15000);
  const int32_t steps = History().GetStepCount();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", "Existing Picture..."}));
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  Drop();
  const std::vector<CDrawObject*> labels = OnPage(kTypeLabel);
  ASSERT_FALSE(labels.empty());
  auto* box = static_cast<CLabel*>(labels.back());
  EXPECT_EQ(box->GetPrimaryPicture(), pictures.GetAt(1));
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  PtrArray after;
  Data().CollectObjectsOfType(kTypePicture, after);
  EXPECT_EQ(after.GetCount(), 2) << "the picture is the document's own, not a copy";
  testsupport::SaveScreenshot(*editor->Frame(), "app-insert-existing-picture");
  // Cancel leaves no step and no box.
  dialogs.Queue([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", "Existing Picture..."}));
  EXPECT_EQ(OnPage(kTypeLabel).size(), labels.size());
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  EXPECT_FALSE(History().IsTransactionOpen());
}

TEST_F(RelationCommandsWindow, SocialRelationshipIsDrawnWithTheLinkToolAndSwappedFromItsMenu) {
  std::vector<CDrawObject*> people = OnPage(kTypeIndividual);
  ASSERT_GE(people.size(), 2u);
  CDrawObject* from = people[0];
  CDrawObject* to = people[1];
  view->SelectObject(from, false);
  const int32_t steps = History().GetStepCount();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", "Caretaker Relationship"}));
  EXPECT_EQ(GetCurrentTool(), &GetLinkTool());
  ClickAt(Reveal(*to));
  const std::vector<CDrawObject*> links = OnPage(kTypeSocialRelationship);
  ASSERT_EQ(links.size(), 1u);
  auto* social = static_cast<CSocialRelationship*>(links[0]);
  EXPECT_EQ(social->GetFirst(), from);
  EXPECT_EQ(social->GetSecond(), to);
  EXPECT_EQ(social->GetConnection(), 90) << "the caretaker preset";
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  EXPECT_EQ(GetCurrentTool(), &GetDefaultTool());

  // Its context menu swaps the ends, one step.
  view->ClearSelection();
  ASSERT_TRUE(ContextMenuKey(Reveal(*social), 'w', "app-context-menu-social-relationship"));
  EXPECT_EQ(social->GetFirst(), to);
  EXPECT_EQ(social->GetSecond(), from);
  EXPECT_EQ(History().GetStepCount(), steps + 2);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Undo"}));
  EXPECT_EQ(social->GetFirst(), from);
}

TEST_F(RelationCommandsWindow, LinkAsChildJoinsAFamilyClicked) {
  std::vector<CDrawObject*> families = OnPage(kTypeFamily);
  ASSERT_FALSE(families.empty());
  auto* family = static_cast<CFamily*>(families[0]);
  auto* orphan = new CIndividual;
  const RECT b = family->GetBounds();
  orphan->MoveBy(b.left, b.bottom + 300);
  Data().AddObject(orphan, nullptr);
  orphan->UpdateLayoutNow();
  // A family selected: nothing here starts from a family.
  view->SelectObject(family, false);
  for (const char* item : {"Link as Parent", "Link as Child", "Social Relationship"})
    EXPECT_FALSE(MenuItemEnabled({"Insert", item})) << item;
  EXPECT_FALSE(MenuItemEnabled({"View", "Follow Hyperlink"}));
  std::vector<CNodeObject*> children;
  family->GetChildren(children);
  const size_t before = children.size();
  view->SelectObject(orphan, false);
  const int32_t steps = History().GetStepCount();
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Insert", "Link as Child"}));
  EXPECT_EQ(GetCurrentTool(), &GetLinkTool());
  ClickAt(Reveal(*family));
  family->GetChildren(children);
  EXPECT_EQ(children.size(), before + 1);
  EXPECT_EQ(History().GetStepCount(), steps + 1);
  testsupport::SaveScreenshot(*editor->Frame(), "app-link-as-child");
}

TEST_F(RelationCommandsWindow, HyperlinksWalkTheAppearancesAndOpenTheirTarget) {
  CIndividual* person = static_cast<CIndividual*>(OnPage(kTypeIndividual)[0]);
  EXPECT_FALSE((view->SelectObject(person, false), MenuItemEnabled({"View", "Next Appearance"})));
  CIndividual* twice = person->CreateDuplicate();
  const RECT b = person->GetBounds();
  twice->MoveBy(b.right + 600 - twice->GetX(), 0);
  Data().AddObject(twice, nullptr);
  twice->UpdateLayoutNow();
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Next Appearance"}));
  EXPECT_EQ(Selected(), (Objects{twice}));
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Previous Appearance"}));
  EXPECT_EQ(Selected(), (Objects{person}));
  // The automatic hyperlink of a person shown twice is the next appearance.
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Follow Hyperlink"}));
  EXPECT_EQ(Selected(), (Objects{twice}));
  testsupport::SaveScreenshot(*editor->Frame(), "app-hyperlink-next-appearance");

  // An external target goes to the desktop, and is recorded for Back.
  RecordedLaunches launches;
  SetText(*person, Props::Individual::kHyperlink, "https://example.org/family");
  SetInt(*person, Props::Individual::kHyperlinkAction, kHyperlinkExternal);
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"View", "Follow Hyperlink"}));
  EXPECT_EQ(launches.targets, (std::vector<std::string>{"https://example.org/family"}));
  // A window's text opens as an address, at most 1040 characters of it.
  launches.targets.clear();
  wxTextCtrl field(editor->Frame(), wxID_ANY, "example.org/" + wxString('a', 1100));
  EXPECT_EQ(OpenUrlFromWindowText(field), 0u);
  EXPECT_EQ(launches.targets, (std::vector<std::string>{"http://example.org/" + std::string(1040 - 12, 'a')}));
  // A person whose label is no link has nothing to follow.
  SetInt(*person, Props::Individual::kHyperlinkAction, kHyperlinkNone);
  EXPECT_FALSE(MenuItemEnabled({"View", "Follow Hyperlink"}));
}

TEST_F(RelationCommandsWindow, AProtectedDocumentRefusesEveryChangeWithItsMessage) {
  auto* picture = new CPicture;
  picture->SetFile(u"/pictures/first.png", false);
  Data().AddObject(picture, nullptr);
  auto* shape = new CShape;
  shape->MakePreset(1);
  Data().AddObject(shape, nullptr);
  CDrawObject* person = OnPage(kTypeIndividual)[0];
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Read-Only Protect"}));
  ASSERT_TRUE(view->IsReadOnly());
  MessageBoxRecorder boxes(IDOK);
  testsupport::ModalDialogs dialogs;  // a dialog that opened anyway is cancelled
  const size_t objects = Data().DrawnObjects().GetCount();
  const int32_t steps = History().GetStepCount();
  const std::u16string refusal = FormatMessageText(kMsgReadOnly, 0, FormatArgs(nullptr, 0));
  struct Case {
    std::vector<wxString> item;
    CDrawObject* selected;
  };
  const Case cases[] = {{{"Insert", "Arrow"}, nullptr},
                        {{"Insert", "Polygon"}, nullptr},
                        {{"Insert", "Existing Picture..."}, nullptr},
                        {{"Insert", "Closed Figure"}, shape},
                        {{"Insert", "Social Relationship"}, person},
                        {{"Insert", "Link as Parent"}, person}};
  for (const Case& c : cases) {
    if (c.selected) view->SelectObject(c.selected, false);
    else view->ClearSelection();
    const size_t shown = boxes.boxes().size();
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(c.item));
    ASSERT_EQ(boxes.boxes().size(), shown + 1) << c.item[1].utf8_string();
    EXPECT_EQ(boxes.boxes().back().text, refusal);
    EXPECT_EQ(GetCurrentTool(), &GetDefaultTool()) << c.item[1].utf8_string();
  }
  EXPECT_TRUE(dialogs.Dialogs().empty());
  EXPECT_FALSE(shape->IsClosed());
  EXPECT_EQ(static_cast<size_t>(Data().DrawnObjects().GetCount()), objects);
  EXPECT_EQ(History().GetStepCount(), steps);
  // Selecting is no change: it still works.
  view->SelectObject(person, false);
  ASSERT_NO_FATAL_FAILURE(ChooseMenuItem({"Edit", "Select", "Invert Selection"}));
  EXPECT_EQ(Selected().count(person), 0u);
  EXPECT_EQ(boxes.boxes().size(), std::size(cases));
}
