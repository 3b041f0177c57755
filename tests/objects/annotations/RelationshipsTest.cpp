// Emotional and social relationships: every emotional look on the
// recording device, the legend samples, the dotted-ellipse line, routes
// that follow their ends, directed looks stopping short of the second end,
// properties and errors, and relationships ending at social entities
// through the archive.

#include "objects/annotations/Relationships.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/ObjectMenu.h"
#include "document/editing/LinkCreation.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/annotations/Labels.h"
#include "objects/families/PedigreeLink.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"
#include "support/ReferencePicture.h"
#include "tests/objects/GenealogyFixture.h"
#include "tests/objects/AtBirthView.h"

namespace {

using genealogytest::Person;
using testsupport::RecordingDevice;

RecordingDevice Look(int32_t type, int32_t w = 2) {
  RecordingDevice device;
  const POINT route[3] = {{0, 0}, {200, 0}, {200, 100}};
  DrawEmotionalLink(device, type, w, route, 3);
  return device;
}

TEST(EmotionalLooks, EveryLookDrawsInItsColour) {
  std::set<std::string> distinct;
  for (int32_t type = 0; type <= kEmotionalLinkCount; ++type) {
    RecordingDevice d = Look(type);
    ASSERT_FALSE(d.calls.empty()) << type;
    distinct.insert(d.Joined());
    const std::string pen = RecordingDevice::Hex(EmotionalLinkColor(type) & 0xFFFFFF) + " w2";
    EXPECT_EQ(d.calls[0], "SelectPen " + pen) << type;
  }
  // Every look differs from every other but "none" and "Plain"; Harmony is
  // plain in green.
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kEmotionalLinkCount));
  EXPECT_EQ(Look(0).Joined(), Look(5).Joined());
  EXPECT_EQ(Look(28).Only("LineTo"), Look(5).Only("LineTo"));

  // Marks: circles, the "?", ellipse dots only for the spiritual look.
  EXPECT_EQ(Look(2).Only("Ellipse").size(), 1u);
  EXPECT_EQ(Look(29).Only("Ellipse").size(), 1u);    // Love
  EXPECT_EQ(Look(30).Only("Ellipse").size(), 2u);    // In love
  EXPECT_EQ(Look(24).Only("TextOut").size(), 1u);    // Other
  EXPECT_NE(Look(24).Only("TextOut")[0].find("\"?\""), std::string::npos);
  RecordingDevice spiritual = Look(36);
  EXPECT_FALSE(spiritual.Only("Ellipse").empty());
  EXPECT_TRUE(spiritual.Only("LineTo").empty());
  // Hostile looks add a red zig-zag in a pen of their own.
  EXPECT_NE(Look(9).Joined().find("SelectPen " + RecordingDevice::Hex(255) + " w2"), std::string::npos);
  // Directed looks carry an arrow: more lines than the same look without.
  EXPECT_GT(Look(22).Only("LineTo").size(), Look(5).Only("LineTo").size());
  // Too short a route draws nothing.
  RecordingDevice none;
  const POINT one[1] = {{5, 5}};
  DrawEmotionalLink(none, 7, 2, one, 1);
  EXPECT_TRUE(none.calls.empty());
}

TEST(EmotionalLooks, SamplesAndDots) {
  EXPECT_EQ(GetArrowLength(17), 6);
  EXPECT_EQ(GetArrowLength(23), 0);
  EXPECT_EQ(GetArrowLength(37), 6);
  RecordingDevice plain, directed;
  DrawEmotionalLinkSample(plain, 5, 0, 100, 10);
  DrawEmotionalLinkSample(directed, 22, 0, 100, 10);
  EXPECT_NE(plain.Joined().find("LineTo 100,10"), std::string::npos) << plain.Joined();
  EXPECT_NE(directed.Joined().find("LineTo 94,10"), std::string::npos) << directed.Joined();

  RecordingDevice dots;
  const POINT line[2] = {{0, 0}, {40, 0}};
  DrawEllipseDotLine(dots, 5, line, 2);
  // Steps of 10 along x, stopping more than 4 short of the end.
  EXPECT_EQ(dots.Only("Ellipse"), (std::vector<std::string>{"Ellipse (-5,-5,5,5)", "Ellipse (5,-5,15,5)",
                                                              "Ellipse (15,-5,25,5)", "Ellipse (25,-5,35,5)"}));
  RecordingDevice still;
  const POINT same[2] = {{3, 3}, {3, 3}};
  DrawEllipseDotLine(still, 5, same, 2);
  EXPECT_TRUE(still.calls.empty());
}

TEST(EmotionalRelationship, EndsFollowTheirIndividuals) {
  Person a, b;
  a.Place(0, 0);
  b.Place(300, 0);
  CEmotionalRelationship link;
  EXPECT_EQ(link.GetZOrder(), 115);
  link.SetEnds(&a, &b);
  link.SetLinkType(6);
  std::vector<POINT> route = link.BuildRoute();
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route.front().x, 21);  // clipped where it leaves each individual
  EXPECT_EQ(route.back().x, 280);
  b.Place(300, 200);
  link.UpdateBounds();
  route = link.BuildRoute();
  EXPECT_EQ(route.back().x, 280);  // now entering the moved individual from above left
  EXPECT_GT(route.back().y, 170);
  LinkEnds ends;
  link.GetEndPoints(ends);
  EXPECT_EQ(ends.end.x, 300);
  EXPECT_EQ(ends.end.y, 200);
  EXPECT_GE(link.GetBounds().bottom, 201);

  // A directed look stops short of the second end by three line weights.
  b.Place(300, 0);
  link.SetLinkType(22);
  route = link.BuildRoute();
  EXPECT_EQ(route.back().x, 280 - 3 * kLineWeights[link.GetSizeCode()]);
  // Without a second end it is not shortened.
  link.SetEnds(&a, nullptr);
  link.Points().Append(200, 0);
  route = link.BuildRoute();
  EXPECT_EQ(route.back().x, 200);
  link.SetEnds(nullptr, nullptr);
}

TEST(Relationships, PropertiesAndErrors) {
  CEmotionalRelationship e;
  PropertyValue v;
  v.SetInteger(-1);
  EXPECT_EQ(e.SetProperty(Props::EmotionalRelationship::kEmotionalLink, v, 0), kPropWrongType);
  v.SetInteger(9);
  EXPECT_EQ(e.SetProperty(Props::EmotionalRelationship::kEmotionalLink, v, 0), kPropOk);
  EXPECT_EQ(e.GetLinkType(), 9);
  EXPECT_STREQ(GetEmotionalLinkKey(9), "Hostile");

  CSocialRelationship s;
  EXPECT_EQ(s.GetZOrder(), 80);
  for (int32_t id : {Props::SocialRelationship::kConnection, Props::SocialRelationship::kDisplayPattern,
                     Props::SocialRelationship::kDisplayArrowBegin, Props::SocialRelationship::kDisplayArrowEnd}) {
    v.SetInteger(-3);
    EXPECT_EQ(s.SetProperty(id, v, 0), kPropWrongType) << id;
  }
  v.SetColor(kColorExplicitBlack);
  EXPECT_EQ(s.SetProperty(Props::SocialRelationship::kDisplayColorLine, v, 0), kPropOk);
  EXPECT_EQ(s.GetProperty(Props::SocialRelationship::kDisplayColorLine, v, kPropFlagStorage), kPropOk);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(s.GetProperty(Props::SocialRelationship::kDisplayColorLine, v, 0), kPropOk);
  EXPECT_FALSE(v.IsEmpty());
  s.MakeCaretaker();
  EXPECT_EQ(s.GetConnection(), kSocialCaretaker);
  EXPECT_EQ(s.GetArrowEnd(), 2);
  EXPECT_EQ(s.GetLineColor(), 0x8000u);
}

// The type menu is data the view turns into a menu: 37 commands 851-887,
// each look once (the lower-case alias rows are not listed), the current one
// checked, texts from the dictionary.
TEST(EmotionalTypeMenu, ListsEveryLookOnceWithDictionaryTexts) {
  const std::vector<EmotionalLinkMenuItem> menu = CreateEmotionalLinkMenu(30);
  ASSERT_EQ(menu.size(), static_cast<size_t>(kEmotionalLinkCount));
  std::set<int32_t> commands;
  int32_t checked = 0;
  for (const EmotionalLinkMenuItem& item : menu) {
    EXPECT_TRUE(commands.insert(item.command).second) << item.command;
    EXPECT_GE(item.command, 851);
    EXPECT_LE(item.command, 887);
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.text.empty()) << item.command;
    EXPECT_EQ(item.text, GetEmotionalLinkText(item.command - kEmotionalLinkCommandBase));
    // Every look has an English tip of its own in the dictionary.
    EXPECT_NE(ShowEmotionalLinkTip(item.command), item.text) << item.command;
    if (item.checked) {
      ++checked;
      EXPECT_EQ(item.command, 880);
    }
  }
  EXPECT_EQ(checked, 1);
  // The dictionary's texts, not the table's older English ones.
  EXPECT_EQ(GetEmotionalLinkText(7), "Best Friends / Very Close");
  EXPECT_EQ(GetEmotionalLinkText(36), "Emotional Connection / Spiritual Relationship");
  EXPECT_EQ(GetEmotionalLinkText(10), "Distant-Hostile");

  // Nothing checked for no look or a look from a newer file; a disabled
  // menu keeps its items.
  std::vector<EmotionalLinkMenuItem> none;
  FillEmotionalLinkMenu(none, 50, false);
  ASSERT_EQ(none.size(), static_cast<size_t>(kEmotionalLinkCount));
  for (const EmotionalLinkMenuItem& item : none) {
    EXPECT_FALSE(item.checked);
    EXPECT_FALSE(item.enabled);
  }
  EXPECT_EQ(GetEmotionalLinkText(50), "50");
  EXPECT_EQ(GetEmotionalLinkText(0), "");

  for (int32_t command : {849, 850, 888, -1}) EXPECT_EQ(ShowEmotionalLinkTip(command), "") << command;
  EXPECT_EQ(ShowEmotionalLinkTip(851), "The two have broken off contact");
}

// The context menus the kinds build: the relationship's own look checked,
// the social entity's looks under its box and entity parts, none checked.
TEST(EmotionalTypeMenu, InTheContextMenusOfRelationshipsAndEntities) {
  CEmotionalRelationship relationship;
  relationship.SetLinkType(7);
  CObjectMenuData menu;
  relationship.BuildContextMenu(menu);
  ASSERT_EQ(menu.Entries().size(), static_cast<size_t>(kEmotionalLinkCount));
  EXPECT_EQ(menu.CheckedCommandIn(851, 887), 857);
  EXPECT_EQ(menu.FindCommand(857)->text, "Best Friends / Very Close");
  // A command of the list gives the look; the menu built again checks it.
  EXPECT_TRUE(relationship.ApplyTypeCommand(860));
  CObjectMenuData again;
  relationship.BuildContextMenu(again);
  EXPECT_EQ(again.CheckedCommandIn(851, 887), 860);

  CSocialEntity entity;
  CObjectMenuData entityMenu;
  entity.BuildContextMenu(entityMenu);
  const std::vector<ObjectMenuEntry>& entries = entityMenu.Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(kEmotionalLinkCount) + 3);
  EXPECT_EQ(entries[0].kind, ObjectMenuEntry::Part);
  EXPECT_EQ(entries[0].id, kMenuPartBox);
  EXPECT_EQ(entries[1].id, kMenuPartSocialEntity);
  EXPECT_EQ(entries[2].kind, ObjectMenuEntry::Separator);
  EXPECT_EQ(entries[3].id, menu.Entries()[0].id);  // the same list, in the same order
  EXPECT_EQ(entityMenu.CheckedCommandIn(0, 100000), 0);
  // The social relationship keeps to its part of the view's menus.
  CSocialRelationship social;
  CObjectMenuData socialMenu;
  social.BuildContextMenu(socialMenu);
  ASSERT_EQ(socialMenu.Entries().size(), 1u);
  EXPECT_EQ(socialMenu.Entries()[0].id, kMenuPartSocialRelationship);
}

TEST(Relationships, TheToolsStartTheirLinks) {
  Person node;
  node.SetSizeCode(9);
  CEmotionalRelationship emotional;
  emotional.SetStart(node, 12);
  EXPECT_EQ(emotional.GetFirst(), &node);
  EXPECT_EQ(emotional.GetLinkType(), 12);
  EXPECT_EQ(emotional.GetSizeCode(), 9);

  struct Case {
    int32_t lastWidth, command;
    int32_t size, connection;
    ColorValue colour;
    int32_t arrowEnd;
  };
  const Case cases[] = {
      {0, 0, 9, 5, 0xFF, 0},  // the node's size, the tool's last connection and colour
      {4, 0, 4, 5, 0xFF, 0},  // the tool's last width
      {0, kCommandNewCaretaker, 9, kSocialCaretaker, 0x8000, 2},
  };
  for (const Case& c : cases) {
    CSocialRelationship social;
    CSocialRelationship::ToolState tool;
    tool.connection = 5;
    tool.lineColor = 0xFF;
    tool.lastWidth = c.lastWidth;
    social.SetStart(node, tool, c.command);
    EXPECT_EQ(social.GetFirst(), &node);
    EXPECT_EQ(social.GetSizeCode(), c.size);
    EXPECT_EQ(social.GetConnection(), c.connection);
    EXPECT_EQ(social.GetLineColor(), c.colour);
    EXPECT_EQ(social.GetArrowEnd(), c.arrowEnd);
    EXPECT_EQ(social.GetZOrder(), 200) << "on top while it is dragged";
  }
}

// A computed name without the PackedText marker.
std::string NameOf(CLinkObject& object) {
  const PropertyText text = object.GetName();
  const char* name = text.GetOrEmpty();
  return static_cast<unsigned char>(*name) == 0xFE ? name + 1 : name;
}

TEST(Relationships, NamesStylesAndCreation) {
  CEmotionalRelationship e;
  e.SetLinkType(30);
  EXPECT_EQ(NameOf(e), "Emotional Relationship: In Love");
  e.SetLinkType(77);  // unknown look: its number
  EXPECT_EQ(NameOf(e), "Emotional Relationship: 77");
  // The context menu's type list follows the look; its commands set it.
  EXPECT_FALSE(e.ApplyTypeCommand(850));
  EXPECT_FALSE(e.ApplyTypeCommand(888));
  EXPECT_EQ(e.GetLinkType(), 77);
  EXPECT_TRUE(e.ApplyTypeCommand(851 + 34));
  EXPECT_EQ(e.GetLinkType(), 35);
  const std::vector<EmotionalLinkMenuItem> menu = e.GetTypeMenu();
  EXPECT_EQ(std::count_if(menu.begin(), menu.end(),
                          [](const EmotionalLinkMenuItem& item) { return item.checked && item.command == 885; }),
            1);

  CSocialRelationship s;
  s.MakeCaretaker();
  EXPECT_EQ(NameOf(s), "Social Relationship: Caretaker of");
  PropertyValue v;
  v.SetInteger(3);
  ASSERT_EQ(s.SetProperty(Props::SocialRelationship::kDisplayPattern, v, 0), kPropOk);
  v.SetInteger(1);
  ASSERT_EQ(s.SetProperty(Props::SocialRelationship::kDisplayArrowBegin, v, 0), kPropOk);
  s.SetSizeCode(2);
  const CSocialRelationship::Style style = s.GetStyle();
  EXPECT_EQ(style.packed, 0x020103u);
  EXPECT_EQ(style.lineColor, 0x8000u);
  EXPECT_EQ(style.sizeCode, 2);
  std::vector<ColorValue> used{0x8000};
  s.AddUsedColors(used);
  EXPECT_EQ(used.size(), 1u);  // already there
  CSocialRelationship plain;
  plain.AddUsedColors(used);
  EXPECT_EQ(used.back(), kColorExplicitBlack);

  // A relationship made between two individuals is as thin as the thinner.
  Person a, b;
  a.Place(0, 0);
  b.Place(300, 0);
  a.SetSizeCode(3);
  b.SetSizeCode(1);
  std::unique_ptr<CEmotionalRelationship> made = MakeEmotionalRelationship(&a, &b, 29);
  EXPECT_EQ(made->GetFirst(), &a);
  EXPECT_EQ(made->GetSecond(), &b);
  EXPECT_EQ(made->GetLinkType(), 29);
  EXPECT_EQ(made->GetSizeCode(), 1);
  EXPECT_LE(made->GetBounds().left, 0);
  EXPECT_GE(made->GetBounds().right, 300);
  made->SetEnds(nullptr, nullptr);

  // Made into a document: the data object holds (and owns) it.
  CGlobal doc;
  auto* first = new Person;
  auto* second = new Person;
  first->Place(0, 0);
  second->Place(0, 200);
  doc.AddObject(first, nullptr);
  doc.AddObject(second, nullptr);
  CEmotionalRelationship* added = CreateEmotionalRelationship(doc, nullptr, first, second, 6);
  ASSERT_NE(added, nullptr);
  EXPECT_GE(doc.DrawnObjects().Find(added), 0);
  EXPECT_EQ(added->GetOwnerDocument(), &doc);
  EXPECT_EQ(added->GetSecond(), second);
}

// The legend of all 37 looks drawn with Cairo, two columns of samples,
// compared with the reference picture with a tolerance for antialiasing.
TEST(EmotionalLooks, LegendSheetMatchesTheReferencePicture) {
  testsupport::PinDejaVuFonts();  // the "Other" look draws a "?"
  constexpr int32_t kWidth = 200, kHeight = 320, kRows = 19, kRowHeight = 16, kColumnWidth = 100;
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(kWidth, kHeight);
  ASSERT_TRUE(image);
  image->FillSolidRect(RECT{0, 0, kWidth, kHeight}, 0xFFFFFF);
  auto cell = [&](int32_t type) {
    const int32_t x = 8 + (type - 1) / kRows * kColumnWidth;
    const int32_t y = 12 + (type - 1) % kRows * kRowHeight;
    return RECT{x - 4, y - kRowHeight / 2, x + 88, y + kRowHeight / 2};
  };
  for (int32_t type = 1; type <= kEmotionalLinkCount; ++type) {
    const RECT r = cell(type);
    DrawEmotionalLinkSample(*image, type, r.left + 8, r.left + 88, (r.top + r.bottom) / 2);
  }
  CairoCanvas& canvas = image->Canvas();
  const int differing = testsupport::CountDifferingPixels(canvas, "objects/emotional-legend.png", 48);
  ASSERT_GE(differing, 0) << "the reference picture is missing or has another size";
  EXPECT_LE(differing, 60);
  // Without the reference: every look leaves ink in its own cell, and the
  // red looks show red (COLORREF 0x0000FF) there.
  for (int32_t type = 1; type <= kEmotionalLinkCount; ++type) {
    const RECT r = cell(type);
    int ink = 0, red = 0;
    for (int32_t y = std::max<int32_t>(r.top, 0); y < std::min(r.bottom, kHeight); ++y)
      for (int32_t x = r.left + 4; x < r.right; ++x) {
        const COLORREF c = canvas.GetPixel(x, y);
        ink += c != 0xFFFFFFu;
        red += (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x40 && ((c >> 16) & 0xFF) < 0x40;
      }
    EXPECT_GT(ink, 12) << type;  // the sparse dots of "Indifferent" are the least ink
    if (EmotionalLinkColor(type) == 0xFF) {
      EXPECT_GT(red, 10) << type;
    }
  }
}

TEST(Relationships, EndsAtSocialEntitiesReload) {
  auto* person = new Person;
  person->Place(0, 0);
  auto* entity = new CSocialEntity;
  entity->SetRect({200, -70, 360, 70});
  auto* emotional = new CEmotionalRelationship;
  emotional->SetEnds(person, entity);
  emotional->SetLinkType(29);
  auto* social = new CSocialRelationship;
  social->SetEnds(entity, person);
  social->MakeCaretaker();
  CObjectArchive out;
  for (IArchiveObject* o : std::initializer_list<IArchiveObject*>{person, entity, emotional, social}) out.AddRoot(o);
  const uint8_t* data = out.SaveGraphToBlock(false);
  ASSERT_NE(data, nullptr);
  std::vector<uint8_t> block(data, data + out.GetSize());
  for (IArchiveObject* o : std::initializer_list<IArchiveObject*>{emotional, social, entity, person}) delete o;

  CObjectArchive in;
  in.SetObjectFactory([](int32_t type) -> IArchiveObject* {
    if (type == kTypeIndividual) return new Person;
    return CreateObjectByType(type);
  });
  PtrArray* loaded = in.LoadGraphFromBlock(block.data(), block.size());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetCount(), 4);
  auto* e2 = dynamic_cast<CEmotionalRelationship*>(static_cast<IArchiveObject*>(loaded->GetAt(2)));
  auto* s2 = dynamic_cast<CSocialRelationship*>(static_cast<IArchiveObject*>(loaded->GetAt(3)));
  ASSERT_TRUE(e2 && s2);
  EXPECT_EQ(e2->GetLinkType(), 29);
  EXPECT_EQ(e2->GetSecond(), loaded->GetAt(1));
  EXPECT_EQ(s2->GetFirst(), loaded->GetAt(1));
  EXPECT_EQ(s2->GetConnection(), kSocialCaretaker);
  std::vector<IArchiveObject*> all;
  for (void* o : *loaded) all.push_back(static_cast<IArchiveObject*>(o));
  for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

}  // namespace

// Linking with the mouse, on a data object with a page.
namespace {

using genealogytest::AtBirthView;

TEST(LinkCreation, HighlightFollowsTheMouseAndReleaseLinks) {
  InstallGlobalServices();
  CGlobal doc;
  AtBirthView view;
  auto* person = new Person;
  person->Place(0, 0);
  doc.AddObjectUndoable(person, &view);
  auto* a = new CSocialEntity;
  a->SetRect({200, -70, 360, 70});
  doc.AddObjectUndoable(a, &view);
  auto* b = new CSocialEntity;
  b->SetRect({200, 200, 360, 340});
  doc.AddObjectUndoable(b, &view);

  auto* link = new CSocialRelationship;
  CLinkCreation creation(doc, &view, *person, *link, {10, 10});
  EXPECT_EQ(link->GetFirst(), person);
  EXPECT_TRUE(doc.DrawnObjects().Find(link) >= 0);

  creation.SetPoint({250, 0});
  EXPECT_FALSE(creation.Step(kLinkStepMove));
  EXPECT_EQ(creation.GetTarget(), a);
  EXPECT_TRUE(a->HasFlags(kDrawLinkHighlight));
  EXPECT_STREQ(creation.GetMessage(), "Click the mouse button to link the social entities");
  RecordingDevice mark;
  creation.DrawCursorMark(mark);
  EXPECT_EQ(mark.calls.size(), 1u);
  creation.FlushDirty();

  // Over the second entity: the highlight moves and both areas are redrawn.
  creation.SetPoint({250, 250});
  creation.Step(kLinkStepMove);
  EXPECT_EQ(creation.GetTarget(), b);
  EXPECT_FALSE(a->HasFlags(kDrawLinkHighlight));
  EXPECT_TRUE(b->HasFlags(kDrawLinkHighlight));
  EXPECT_LE(creation.GetDirty().top, -70);
  EXPECT_GE(creation.GetDirty().bottom, 340);

  // Released on empty ground: a bend point stays; then over b: linked.
  creation.SetPoint({100, 400});
  EXPECT_FALSE(creation.Step(kLinkStepRelease));
  const int32_t bends = link->Points().GetCount();
  creation.SetPoint({300, 300});
  EXPECT_TRUE(creation.Step(kLinkStepRelease));
  EXPECT_EQ(link->GetSecond(), b);
  EXPECT_EQ(link->Points().GetCount(), bends - 1);
  EXPECT_FALSE(b->HasFlags(kDrawLinkHighlight));
  EXPECT_LT(link->GetZOrder(), b->GetZOrder());
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace

namespace {

// A comment in UTF-16 holds zero bytes before its end: the links that keep
// it as one text must keep all of it, through their image too.
TEST(LinkComments, AUtf16CommentIsKeptWhole) {
  struct Case {
    std::unique_ptr<CZarqObject> link;
    int32_t commentId;
  };
  Case cases[] = {{std::make_unique<CSocialRelationship>(), Props::SocialRelationship::kComment},
                  {std::make_unique<CEmotionalRelationship>(), Props::EmotionalRelationship::kComment},
                  {std::make_unique<CPedigreeLink>(), Props::PedigreeLink::kComment}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.link->GetTypeCode());
    for (const char* text : {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D, a long comment after it", "Plain", ""}) {
      // As a text field hands it over: UTF-16.
      TextBuffer packed;
      AppendPackedWide(packed, Utf8ToU16(text).c_str());
      PropertyValue value;
      value.SetText(GetPacked(packed));
      ASSERT_EQ(c.link->SetProperty(c.commentId, value, kPropFlagTyped), kPropOk);
      EXPECT_EQ(c.link->GetPropertyText(c.commentId).ToUtf8(), text);
      const SnapshotBytes image = c.link->MakeImage();
      ASSERT_EQ(c.link->SetPropertyTextMarked(c.commentId, "other"), kPropOk);
      ASSERT_TRUE(c.link->ReadImage(image));
      EXPECT_EQ(c.link->GetPropertyText(c.commentId).ToUtf8(), text) << "through the image";
    }
  }
}

}  // namespace
