// Emotional and social relationships: every emotional look on the
// recording device, the legend samples, the dotted-ellipse line, routes
// that follow their ends, directed looks stopping short of the second end,
// properties and errors, and relationships ending at social entities
// through the archive.

#include "objects/Relationships.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "document/Global.h"
#include "document/LinkCreation.h"
#include "document/ObjectFactory.h"
#include "document/PropertyIds.h"
#include "document/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "objects/Labels.h"
#include "support/RecordingDevice.h"
#include "tests/objects/GenealogyFixture.h"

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

class View : public IUndoView, public IDocumentView {
 public:
  int32_t GetCurrentPage() override { return 0; }
  uint32_t GetViewFlags() override { return kViewFlagsAtBirth; }
  IUndoView* GetUndoView() override { return this; }
  void ClearSelection() override {}
};

TEST(LinkCreation, HighlightFollowsTheMouseAndReleaseLinks) {
  InstallGlobalServices();
  CGlobal doc;
  View view;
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
