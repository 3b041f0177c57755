// Drawn objects a file places at the edges of the 32-bit coordinate range:
// their bounds, label rectangles, hit tests, handles, drawing and moves are
// worked out without overflowing (the sanitizers run on every test) and
// stop at the edge of the range.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/PackedText.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/annotations/Shapes.h"
#include "objects/annotations/Symbols.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "support/PackedTexts.h"
#include "support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

// Puts families, individuals, labels, shapes, secrets and special symbols on or near the ends of
// the int32_t range and runs their geometry there. Each CoordinateLimits test takes one Corner,
// builds its objects from that point and hands them to Exercise, which lays them out, draws them,
// hit-tests them and moves them. Results of hit tests and handle reads are dropped, since what
// counts there is that the arithmetic runs without overflow; the expectations ask only that
// rectangles and line ends stay in order.
constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

struct Corner {
  const char* name;
  int32_t x, y;
};
constexpr Corner kCorners[] = {
    {"near the largest", kMax - 3, kMax - 3},
    {"near the smallest", kMin + 3, kMin + 3},
    {"largest x, smallest y", kMax - 3, kMin + 3},
    {"at the smallest", kMin, kMin},
    {"at the largest", kMax, kMax},
};

using testsupport::Packed;

// What every kind goes through: laid out, drawn (with its selection),
// hit at its own place and at the far corners, its handles read, and
// moved as far as the range goes either way.
void Exercise(CDrawObject& object, int32_t handles) {
  RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  // Round 0 works at the given place, round 1 after the push by kMax, round 2 after the pull by
  // kMin. From x = kMax - 3 the push has room for only 3 units; a position held at kMax then comes
  // to kMax + kMin = -1.
  for (int round = 0; round < 3; ++round) {
    object.InvalidateGeometry();
    object.UpdateLayout(dc);
    const RECT b = object.GetBounds();
    EXPECT_LE(b.left, b.right);
    EXPECT_LE(b.top, b.bottom);
    object.Draw(dc);
    object.DrawSelection(device);
    POINT anchor{};
    object.GetHandlePoint(anchor, -1);
    for (const POINT p : {anchor, POINT{kMin, kMin}, POINT{kMax, kMax}, POINT{kMin, kMax}, POINT{kMax, kMin},
                          POINT{b.left, b.top}, POINT{b.right - 1, b.bottom - 1}}) {
      object.HitTestPoint(p.x, p.y, 0);
      object.HitTestPoint(p.x, p.y, kHitHandles);
    }
    object.HitTestRect(RECT{kMin, kMin, kMax, kMax});
    for (int32_t h = -1; h <= handles; ++h) {
      POINT p{};
      object.GetHandlePoint(p, h);
    }
    if (round == 0) object.MoveBy(kMax, kMax);
    if (round == 1) object.MoveBy(kMin, kMin);
  }
  POINT anchor{};
  object.GetHandlePoint(anchor, -1);
  // From kMin to kMax is 4294967295 units, more than an int32_t holds, so a move worked out as a
  // plain 32-bit difference would overflow on such a jump.
  object.MoveTo(kMax, kMin);
  object.MoveTo(anchor.x, anchor.y);
}

class CoordinateLimits : public ::testing::TestWithParam<Corner> {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  CGlobal doc;
};

TEST_P(CoordinateLimits, AFamilyWithItsLabelLinesAndMarks) {
  const Corner c = GetParam();
  // Every relation kind draws its own marks; the end marks and status
  // entries stand along the lines.
  for (int32_t kind : {0, 2, 5, 7, 15, 21}) {
    SCOPED_TRACE(kind);
    CFamily family;
    family.MoveTo(c.x, c.y);
    family.SetDisplayText(Packed("Married in the far corner").c_str());
    family.SetRelationType(kind);
    // The six kinds give line codes 1, 3, 3, 2, 1 and 1, so each code from 1 to 3 is met.
    family.SetFamilyLineCode(1 + kind % 3);
    family.SetStatusString("d5m40s2000000000");
    family.SetLineEnds(kMin, kMax);
    // One unit below the family, except at kMax, where c.y + 1 would overflow in the test itself.
    family.SetChildLine(POINT{c.x, c.y == kMax ? kMax : c.y + 1}, kMin, kMax);
    Exercise(family, 20);
    // The ends stop at the edge of the range, never wrap.
    EXPECT_LE(family.GetLeftEnd(), family.GetRightEnd());
    const RECT label = family.GetLabelRect();
    EXPECT_LE(label.left, label.right);
    EXPECT_LE(label.top, label.bottom);
    for (int32_t h : {10, 12, 15, 16, 17, 18, 20}) {
      int32_t handle = h;
      family.DragHandle(handle, POINT{c.x == kMax ? kMin : kMax, c.y}, kDragFinished);
    }
    family.SnapToGrid();
    POINT ends[4];
    family.GetAnchorPoints(ends);
    family.SetAnchorPoints(ends);
    Exercise(family, 20);
  }
}

TEST_P(CoordinateLimits, AnIndividualWithItsNameAndSymbol) {
  const Corner c = GetParam();
  for (int32_t gender : {0, 1, 2}) {
    SCOPED_TRACE(gender);
    auto* person = new CIndividual;
    doc.AddToLists(person);
    person->SetNamePart(kNameItemFirst, "Far Corner Wanderer");
    person->SetGender(gender);
    person->MoveTo(c.x, c.y);
    Exercise(*person, 8);
    const RECT name = person->GetBottomLabelRect();
    EXPECT_LE(name.left, name.right);
    EXPECT_LE(name.top, name.bottom);
  }
}

TEST_P(CoordinateLimits, ALabelAndItsBox) {
  const Corner c = GetParam();
  CLabel label;
  MakeTextLabel(label, true);
  // The limit is compared before adding, since c.x + 40 may not fit. At c.x = kMax - 3 the right
  // edge becomes kMax and the box is 3 wide; at kMax it is 0 wide.
  label.SetRect(RECT{c.x, c.y, c.x >= kMax - 40 ? kMax : c.x + 40, c.y >= kMax - 20 ? kMax : c.y + 20});
  Exercise(label, 8);
  const RECT r = label.GetRect();
  EXPECT_LE(r.left, r.right);
  for (int32_t h = 1; h <= 8; ++h) {
    int32_t handle = h;
    label.DragHandle(handle, POINT{c.x, c.y}, kDragFinished);
  }
  label.SetPictureFile(nullptr);
  Exercise(label, 8);
}

TEST_P(CoordinateLimits, ShapesOpenAndClosed) {
  const Corner c = GetParam();
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    CShape shape;
    shape.Points().Append(c.x, c.y);
    // At kMax the second point is kMin and at kMin it is kMax, so the line spans the whole range;
    // from kMax - 3 it runs only 3 units each way.
    shape.Points().Append(c.x == kMax ? kMin : kMax, c.y == kMax ? kMin : kMax);
    shape.SetClosed(closed);
    Exercise(shape, 8);
  }
}

TEST_P(CoordinateLimits, SecretsAndSpecialSymbols) {
  const Corner c = GetParam();
  CSecret secret;
  secret.MoveTo(c.x, c.y);
  Exercise(secret, 3);
  for (int32_t symbol : {kSymbolImmigration, kSymbolMultipleCultures}) {
    CSpecialSymbol special(symbol);
    special.MoveTo(c.x, c.y);
    Exercise(special, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Corners, CoordinateLimits, ::testing::ValuesIn(kCorners),
                         [](const ::testing::TestParamInfo<Corner>& info) {
                           // Google Test accepts only letters, digits and underscores in these
                           // names and wants each one different: "largest x, smallest y" becomes
                           // largestxsmallesty. A new corner must still differ once its spaces and
                           // punctuation are gone.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
