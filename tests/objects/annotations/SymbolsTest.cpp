// Secrets and special symbols: the triangle's geometry, bounds and hits,
// the waves on the recording device, the symbol property's errors, tool
// tips and both kinds through the archive.

#include "objects/annotations/Symbols.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/text/PackedText.h"
#include "tests/objects/ArchiveRoundTrip.h"
#include "support/RecordingDevice.h"

namespace {

using testsupport::RecordingDevice;

std::string Utf8(const TextBuffer& packed) { return PackedTextToNarrow(packed.CStr()); }

TEST(Secret, TriangleBoundsAndHits) {
  CSecret secret;
  EXPECT_EQ(secret.GetZOrder(), 170);
  EXPECT_EQ(secret.GetColor(), kColorExplicitBlack);
  secret.MoveBy(100, 200);
  // The position is neither the apex nor the base: for size 20 the apex lies 20/2 = 10 above y 200
  // and the base 20/4 = 5 below it, with the base corners 10 to either side of x 100.
  const SecretTriangle t = secret.GetTriangle(20);
  EXPECT_EQ(t.apex.x, 100);
  EXPECT_EQ(t.apex.y, 190);
  EXPECT_EQ(t.left.x, 90);
  EXPECT_EQ(t.left.y, 205);
  EXPECT_EQ(t.right.x, 110);
  EXPECT_EQ(t.right.y, 205);

  // The smallest size draws small but is measured 14 wide.
  secret.SetSizeCode(0);
  const int32_t drawn = SymbolSizeFromCode(0);
  ASSERT_LT(drawn, kSecretMinimumHitSize);
  RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  secret.UpdateLayout(dc);
  const RECT b = secret.GetBounds();
  // The bounds are taken at size 14: 7 to each side and above, 14/4 = 3 below, then a margin of 4.
  // Right and bottom get 5 because they end one past the last column and row, which gives
  // (89,189,112,208).
  EXPECT_EQ(b.left, 100 - 7 - 4);
  EXPECT_EQ(b.top, 200 - 7 - 4);
  EXPECT_EQ(b.right, 100 + 7 + 5);
  EXPECT_EQ(b.bottom, 200 + 3 + 5);
  EXPECT_TRUE(secret.HasFlags(kDrawGeometryValid));
  secret.Draw(dc);
  const SecretTriangle d = secret.GetTriangle(drawn);
  const std::string polygon = "Polygon " + std::to_string(d.apex.x) + "," + std::to_string(d.apex.y) + " ";
  EXPECT_EQ(device.Only("Polygon").size(), 1u);
  EXPECT_EQ(device.Only("Polygon")[0].rfind(polygon, 0), 0u) << device.Joined();

  struct Case {
    // The corners are those of the triangle measured at 14: (100,193), (93,203) and (107,203). The
    // point (100,207) is still within the bounds, which end at 208, but 4 below the base, so lying
    // in the bounds is not enough for a hit.
    int32_t x, y, hit;
  } cases[] = {
      {100, 193, kSecretHitApex}, {93, 203, kSecretHitLeft}, {107, 203, kSecretHitRight},
      {100, 199, kHitBody},       {100, 207, kHitNone},       {300, 300, kHitNone},
  };
  for (const Case& c : cases) EXPECT_EQ(secret.HitTestPoint(c.x, c.y, 0), c.hit) << c.x << "," << c.y;

  EXPECT_EQ(secret.HitTestRect({0, 0, 50, 50}), kRectOutside);
  EXPECT_EQ(secret.HitTestRect({0, 0, 500, 500}), kRectWhollyInside);
  EXPECT_EQ(secret.HitTestRect({100, 100, 500, 500}), kRectPartly);

  POINT p{};
  EXPECT_TRUE(secret.GetHandlePoint(p, -1));
  EXPECT_EQ(p.x, 100);
  // An index past the last corner fails and also clears the point, so the x of 100 from the call
  // before does not linger in it.
  EXPECT_FALSE(secret.GetHandlePoint(p, 3));
  EXPECT_EQ(p.x, 0);

  device.calls.clear();
  secret.DrawSelection(device);
  ASSERT_EQ(device.Only("FillRect").size(), 3u);
  // The first handle is a 9 by 9 square around the apex (100,193) of the measured triangle: it
  // starts 4 before the apex and ends 5 after it, the end not included.
  EXPECT_EQ(device.calls[0], "FillRect (96,189,105,198) #800000");
}

TEST(Secret, PropertiesAndArchive) {
  CSecret secret;
  secret.MoveBy(-40, 25);
  PropertyValue v;
  v.SetColor(0x0000FF);
  EXPECT_EQ(secret.SetProperty(Props::Secret::kColor, v, 0), kPropOk);
  TextBuffer comment;
  AppendPackedUtf8(comment, "kept from the children");
  v.SetText(comment.CStr());
  EXPECT_EQ(secret.SetProperty(Props::Secret::kComment, v, 0), kPropOk);
  EXPECT_EQ(secret.GetProperty(kPropDataLevel, v, 0), kPropOk);
  EXPECT_EQ(v.GetWord1(), 1);
  TextBuffer tip;
  secret.GetToolTipText(tip, nullptr, 0, 0);
  EXPECT_EQ(Utf8(tip), "kept from the children");

  auto back = Reload(secret);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetTypeCode(), kTypeSecret);
  EXPECT_EQ(back->GetX(), -40);
  EXPECT_EQ(back->GetY(), 25);
  EXPECT_EQ(back->GetColor(), 0x0000FFu);
  EXPECT_EQ(PackedTextToNarrow(back->GetComment()), "kept from the children");
  EXPECT_EQ(back->GetZOrder(), 170);
}

// A comment typed in a page arrives as UTF-16 PackedText, whose zero bytes
// come before its end: the whole text is kept, through the archive too.
TEST(SpecialSymbol, AWideCommentIsKeptWhole) {
  CSpecialSymbol symbol;
  TextBuffer comment;
  // In UTF-16 a Latin letter such as C has a zero byte beside its code, so a copy that stopped at
  // the first zero byte would lose nearly all of this text.
  AppendPackedWide(comment, u"Came from \u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD and Riga");
  PropertyValue v;
  v.SetText(comment.CStr());
  ASSERT_EQ(symbol.SetProperty(Props::SpecialSymbol::kComment, v, 0), kPropOk);
  // The same text in UTF-8, where each Hebrew letter takes two bytes: U+05D9 becomes D7 99.
  const std::string expected = "Came from \xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D and Riga";
  EXPECT_EQ(symbol.GetPropertyText(Props::SpecialSymbol::kComment).ToUtf8(), expected);
  auto back = Reload(symbol);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPropertyText(Props::SpecialSymbol::kComment).ToUtf8(), expected);
  // Emptied, it is empty.
  v.Clear();
  ASSERT_EQ(symbol.SetProperty(Props::SpecialSymbol::kComment, v, 0), kPropOk);
  EXPECT_EQ(symbol.GetPropertyText(Props::SpecialSymbol::kComment).ToUtf8(), "");
}

TEST(SpecialSymbol, WavesBoundsAndSymbolProperty) {
  CSpecialSymbol symbol;
  symbol.MoveBy(50, 60);
  symbol.SetSizeCode(7);
  RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  symbol.UpdateLayout(dc);
  const int32_t s = SymbolSizeFromCode(7);
  // The bounds reach 2s + 4 from the position. The arcs checked below reach 2r, which is at most s
  // + 2, so they stay inside.
  const int32_t h = 2 * s + 4;
  EXPECT_EQ(symbol.GetBounds().left, 50 - h);
  EXPECT_EQ(symbol.GetBounds().bottom, 60 + h);

  const int32_t r = s / 2 + 1;
  // Builds the calls expected for one wave: two arcs in boxes of 2r by 2r that meet at (x, y), the
  // right one first. Each starts at its outer end and finishes at the centre.
  auto wave = [](int32_t x, int32_t y, int32_t r) {
    auto rc = [](int32_t l, int32_t t, int32_t rr, int32_t b) {
      return "(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(rr) + "," + std::to_string(b) +
             ")";
    };
    auto pt = [](int32_t px, int32_t py) { return std::to_string(px) + "," + std::to_string(py); };
    return std::vector<std::string>{
        "Arc " + rc(x, y - r, x + 2 * r, y + r) + " " + pt(x + 2 * r, y) + " " + pt(x, y),
        "Arc " + rc(x - 2 * r, y - r, x, y + r) + " " + pt(x - 2 * r, y) + " " + pt(x, y)};
  };
  symbol.Draw(dc);
  EXPECT_EQ(device.Only("Arc"), wave(50, 60, r));

  PropertyValue v;
  v.SetInteger(1);
  EXPECT_EQ(symbol.SetProperty(Props::SpecialSymbol::kSymbol, v, 0), kPropOk);
  device.calls.clear();
  symbol.Draw(dc);
  // Two waves are the same figure moved r up and r down, so their boxes touch at y 60. The whole
  // list of arcs is compared, so the upper wave has to be drawn first.
  std::vector<std::string> two = wave(50, 60 - r, r);
  for (const std::string& a : wave(50, 60 + r, r)) two.push_back(a);
  EXPECT_EQ(device.Only("Arc"), two);

  for (int32_t bad : {-1, 2}) {
    v.SetInteger(bad);
    EXPECT_EQ(symbol.SetProperty(Props::SpecialSymbol::kSymbol, v, 0), kPropWrongType) << bad;
    EXPECT_EQ(symbol.GetSymbol(), kSymbolMultipleCultures);
  }
  TextBuffer key;
  AppendPackedUtf8(key, "Immigration");
  v.SetText(key.CStr());
  EXPECT_EQ(symbol.SetProperty(Props::SpecialSymbol::kSymbol, v, 0), kPropOk);
  EXPECT_EQ(symbol.GetSymbol(), kSymbolImmigration);

  TextBuffer comment;
  AppendPackedUtf8(comment, "1923");
  v.SetText(comment.CStr());
  EXPECT_EQ(symbol.SetProperty(Props::SpecialSymbol::kComment, v, 0), kPropOk);
  TextBuffer tip;
  symbol.GetToolTipText(tip, nullptr, 0, 0);
  EXPECT_EQ(Utf8(tip), "Immigration: 1923");

  // A new symbol drew one wave and this one draws two, so it is not the value an object starts
  // with: if the archive dropped the field, the reloaded symbol would differ.
  symbol.SetSymbol(kSymbolMultipleCultures);
  auto back = Reload(symbol);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetSymbol(), kSymbolMultipleCultures);
  EXPECT_EQ(back->GetX(), 50);
  EXPECT_EQ(PackedTextToNarrow(back->GetComment()), "1923");
}

}  // namespace
