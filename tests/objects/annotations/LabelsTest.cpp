// Labels and social entities: the text placed by padding and alignment,
// the plain-text and picture looks, the new entity's defaults, which
// relationships may end at an entity, and both kinds through the archive.

#include "objects/annotations/Labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/LinkObject.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/PackedText.h"
#include "tests/objects/ArchiveRoundTrip.h"
#include "support/PackedTexts.h"
#include "support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

using testsupport::Packed;

// Where the label's one line of text lands for an alignment.
std::string TextOutOf(CLabel& label) {
  RecordingDevice device;  // 6 units a character, 13 a line
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  // The same label is drawn again after each property change, so its geometry is marked stale
  // before the layout runs. Without that, a case could be judged on the position of the case
  // before.
  label.InvalidateGeometry();
  label.UpdateLayout(dc);
  label.Draw(dc);
  const auto texts = device.Only("TextOut");
  // With no text drawn, the joined device calls come back instead, so a failed expectation shows
  // what was drawn in its place.
  return texts.empty() ? device.Joined() : texts[0];
}

TEST(Label, TextFollowsPaddingAndAlignment) {
  CLabel label;
  EXPECT_EQ(label.GetZOrder(), 70);
  label.SetRect({100, 200, 260, 240});  // 160 x 40, padding 10
  label.SetText(Packed("Abcd").c_str());
  PropertyValue v;
  // The x expected is the anchor of the alignment, not the left edge of the text: 180 is the
  // middle of 110 to 250, and 250 is the right edge itself. The y is the top of the line: centred,
  // 210 + (20 - 13) / 2 gives 213, and at the bottom 230 - 13 gives 217.
  struct Case {
    int32_t h, v;
    const char* at;
  } cases[] = {
      {0, 0, "TextOut 180,213 "},  // centred in the inner rectangle (110,210)-(250,230)
      {2, 2, "TextOut 250,217 "},  // right and bottom: the inner rectangle's edges
      {1, 1, "TextOut 110,210 "},  // left and top
  };
  for (const Case& c : cases) {
    v.SetInteger(c.h);
    ASSERT_EQ(label.SetProperty(Props::Label::kTextAlignmentHorizontal, v, 0), kPropOk);
    v.SetInteger(c.v);
    ASSERT_EQ(label.SetProperty(Props::Label::kTextAlignmentVertical, v, 0), kPropOk);
    // rfind from position 0 matches only at the start of the call. The space that ends each
    // expected text keeps 213 from also matching a longer number such as 2130.
    EXPECT_EQ(TextOutOf(label).rfind(c.at, 0), 0u) << c.h << c.v << ": " << TextOutOf(label);
  }
  // This relies on the last case having left the alignment at left and top: with no padding the
  // text then starts at the rectangle's own corner.
  v.SetInteger(0);
  ASSERT_EQ(label.SetProperty(Props::Label::kTextPadding, v, 0), kPropOk);
  EXPECT_EQ(TextOutOf(label).rfind("TextOut 100,200 ", 0), 0u) << TextOutOf(label);
}

TEST(Label, NewLabelLooks) {
  CLabel plain;
  MakeTextLabel(plain, false);
  EXPECT_EQ(PackedTextToNarrow(plain.GetText()), "Text Label");
  EXPECT_EQ(plain.GetBorderColor(), kColorTransparent);
  EXPECT_EQ(plain.GetFillColor(), 0xFFFFFFu);
  EXPECT_TRUE(plain.GetOutline());

  CLabel bordered;
  MakeTextLabel(bordered, true);
  EXPECT_EQ(PackedTextToNarrow(bordered.GetText()), "Text Label");
  // Compared with a fresh label rather than a fixed colour, so the check still holds if the
  // default border changes.
  EXPECT_EQ(bordered.GetBorderColor(), CLabel().GetBorderColor());

  CLabel picture;
  picture.MoveBy(30, 40);
  picture.SetPictureFile(nullptr);
  // Right and bottom lie 100 beyond the move by (30, 40), the extent expected when no picture file
  // is given.
  EXPECT_EQ(picture.GetRect().right, 130);
  EXPECT_EQ(picture.GetRect().bottom, 140);
  EXPECT_EQ(picture.GetPadding(), 0);
  EXPECT_EQ(picture.GetFillColor(), kColorTransparent);
  EXPECT_EQ(picture.GetBorderColor(), kColorExplicitBlack);
  EXPECT_EQ(picture.GetZOrder(), 160);
}

// A link reduced to the type code it is given, so one class can pose as each kind of relationship
// in the hit tests.
class FakeLink : public CLinkObject {
 public:
  explicit FakeLink(int32_t type) : m_type(type) {}
  int32_t GetTypeCode() const override { return m_type; }

 private:
  int32_t m_type;
};

TEST(SocialEntity, DefaultsKindAndLinkTargets) {
  CSocialEntity entity;
  EXPECT_EQ(entity.GetZOrder(), 90);
  EXPECT_EQ(entity.QueryKind(kKindPersonNode), &entity);
  entity.InitAsNew();
  EXPECT_EQ(PackedTextToNarrow(entity.GetText()),
            "Social Entity\n\n(school, church, club, committee, council, advisory group, organization, "
            "partnership, business, corporation)");
  EXPECT_EQ(entity.GetTextFlags(), 64);
  entity.SetRect({0, 0, 160, 140});

  FakeLink emotional(kTypeEmotionalRelationship), social(kTypeSocialRelationship), pedigree(kTypePedigreeLink);
  // The first point is the middle of the 160 x 140 rectangle, the second lies 40 past its right
  // edge at the same height.
  POINT inside{80, 70}, outside{200, 70};
  EXPECT_EQ(entity.HitTestLinkTarget(&emotional, inside), kHitBody);
  EXPECT_EQ(entity.HitTestLinkTarget(&social, inside), kHitBody);
  EXPECT_EQ(entity.HitTestLinkTarget(&social, outside), kHitNone);
  // The point is the one that hit for the other two links, so the refusal comes from the link's
  // type and not from the position.
  EXPECT_EQ(entity.HitTestLinkTarget(&pedigree, inside), kHitNone);
  EXPECT_EQ(entity.HitTestLinkTarget(nullptr, inside), kHitNone);
  social.SetEnds(&entity, nullptr);  // dropped back on its own start
  EXPECT_EQ(entity.HitTestLinkTarget(&social, inside), kHitNone);
  social.SetEnds(nullptr, nullptr);
}

TEST(SocialEntity, Archive) {
  CSocialEntity entity;
  entity.InitAsNew();
  entity.MoveBy(-300, -120);
  auto back = Reload(entity);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetTypeCode(), kTypeSocialEntity);
  // The negative left edge checks that signs survive the archive. The bottom of 20 is -120 + 140,
  // so the height is checked along with the position.
  EXPECT_EQ(back->GetRect().left, -300);
  EXPECT_EQ(back->GetRect().bottom, 20);
  EXPECT_EQ(back->GetTextFlags(), 64);
  EXPECT_EQ(PackedTextToNarrow(back->GetText()), PackedTextToNarrow(entity.GetText()));
  EXPECT_EQ(back->GetZOrder(), 90);

  CLabel label;
  MakeTextLabel(label, false);
  auto label2 = Reload(label);
  ASSERT_TRUE(label2);
  EXPECT_EQ(label2->GetTypeCode(), kTypeLabel);
  EXPECT_EQ(PackedTextToNarrow(label2->GetText()), "Text Label");
}

}  // namespace
