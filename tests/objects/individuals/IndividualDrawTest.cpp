// Drawing individuals: the symbol of each gender and state, quarter fills
// clipped to the shape, medical and deceased marks in their order, and one
// page of symbols drawn with Cairo compared with a reference picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/PackedText.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"
#include "support/PinnedFonts.h"
#include "support/RecordingDevice.h"
#include "support/ReferencePicture.h"
#include "support/TestSupport.h"
#include "tests/objects/PropertyAccess.h"

namespace P = Props::Individual;

namespace {

// The calls of drawing the person's symbol alone (labels hidden).
std::vector<std::string> DrawSymbol(CIndividual& person, uint32_t contextFlags = 0) {
  testsupport::RecordingDevice device;
  DrawViewState view;
  view.options[2] = contextFlags;
  CDrawContext dc;
  dc.Init(view.document, &device, &view);
  SetText(person, P::kDisplayFlagsDisable, "Ll");
  person.UpdateLayout(dc);
  person.Draw(dc);
  return device.calls;
}

bool HasCall(const std::vector<std::string>& calls, const std::string& line) {
  return std::find(calls.begin(), calls.end(), line) != calls.end();
}

int IndexOf(const std::vector<std::string>& calls, const std::string& prefix) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

std::vector<POINT> PolygonPoints(const std::string& call) {
  std::vector<POINT> points;
  const char* s = call.c_str() + std::string("Polygon ").size();
  while (*s) {
    char* end = nullptr;
    const long x = std::strtol(s, &end, 10);
    const long y = std::strtol(end + 1, &end, 10);
    points.push_back(POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)});
    s = *end ? end + 1 : end;
  }
  return points;
}

TEST(IndividualDrawing, ShapeOfEachGenderAndState) {
  // Size code 7: h = 8, S = (92,92)-(108,108), E one larger, k = 1, i = 3.
  const struct {
    int32_t gender;
    const char* enable;
    uint32_t flags;
    const char* expected;
  } cases[] = {
      {kGenderMale, "", 0, "Rectangle (92,92,108,108)"},
      {kGenderFemale, "", 0, "Ellipse (91,91,109,109)"},
      {kGenderPet, "", 0, "Polygon 91,100 100,91 109,100 100,109"},
      {kGenderUnknown, "", kIndDrawUnknownDiamond, "Polygon 91,100 100,91 109,100 100,109"},
      {kGenderUnknown, "", 0, "Rectangle (92,92,108,108)"},
      {kGenderFemale, "p", 0, "Polygon 100,88 109,109 91,109"},  // apex i above E
      {kGenderMale, "", kIndDrawSingleStroke, "Polygon 100,88 109,109 91,109"},
  };
  for (const auto& c : cases) {
    CIndividual person;
    person.SetPosition(100, 100);
    person.SetGender(c.gender);
    if (*c.enable) SetText(person, P::kDisplayFlagsEnable, c.enable);
    const std::vector<std::string> calls = DrawSymbol(person, c.flags);
    EXPECT_TRUE(HasCall(calls, c.expected)) << c.gender << " " << c.enable << "\n" << testing::PrintToString(calls);
  }
  // The question mark of a gender not given, unless hidden.
  CIndividual unknown;
  unknown.SetPosition(100, 100);
  EXPECT_GE(IndexOf(DrawSymbol(unknown), "TextOut 100,"), 0);
}

TEST(IndividualDrawing, QuarterFillsAreClippedToTheShape) {
  CObjectColors colours;
  colours.Set(8, 0x0000FF);  // top left red
  colours.Set(9, 0x00FF00);
  CIndividual woman;
  woman.SetPosition(100, 100);
  woman.SetGender(kGenderFemale);
  woman.SetColors(&colours);
  woman.SetFillMask(1);
  const std::vector<std::string> calls = DrawSymbol(woman);
  const int brush = IndexOf(calls, "SelectBrush #0000FF");
  ASSERT_GE(brush, 0) << testing::PrintToString(calls);
  ASSERT_EQ(calls[static_cast<size_t>(brush) + 1].compare(0, 8, "Polygon "), 0);
  const std::vector<POINT> quarter = PolygonPoints(calls[static_cast<size_t>(brush) + 1]);
  for (POINT p : quarter) {
    EXPECT_LE(p.x, 100);
    EXPECT_LE(p.y, 100);
    // Inside the circle of radius 9 around the centre (rounded).
    EXPECT_LE(std::hypot(p.x - 100.0, p.y - 100.0), 9.6);
  }
  EXPECT_LT(IndexOf(calls, "SelectBrush #00FF00"), 0);  // bit 2 not set: no top-right fill
  // All four quarters in one colour: one plain fill in that colour.
  CObjectColors same;
  for (int32_t q = 8; q < 12; ++q) same.Set(q, 0x00FFFF);
  CIndividual man;
  man.SetPosition(100, 100);
  man.SetGender(kGenderMale);
  man.SetColors(&same);
  man.SetFillMask(15);
  const std::vector<std::string> plain = DrawSymbol(man);
  int fills = 0;
  for (const std::string& c : plain) fills += c.compare(0, 8, "Polygon ") == 0;
  EXPECT_EQ(fills, 1) << testing::PrintToString(plain);
  EXPECT_EQ(plain[static_cast<size_t>(IndexOf(plain, "Polygon ")) - 1], "SelectBrush #00FFFF");
  EXPECT_TRUE(HasCall(plain, "Polygon 92,92 108,92 108,108 92,108"));
}

TEST(IndividualDrawing, MedicalMarksAndTheDeceasedCross) {
  CIndividual affected;
  affected.SetPosition(100, 100);
  affected.SetGender(kGenderMale);
  affected.SetMedicalSymbol(1);
  std::vector<std::string> calls = DrawSymbol(affected);
  EXPECT_TRUE(HasCall(calls, "MoveTo 92,100") && HasCall(calls, "LineTo 108,100")) << testing::PrintToString(calls);
  EXPECT_TRUE(HasCall(calls, "MoveTo 100,92") && HasCall(calls, "LineTo 100,108"));
  CIndividual carrier;
  carrier.SetPosition(100, 100);
  carrier.SetGender(kGenderMale);
  carrier.SetMedicalSymbol(4);
  calls = DrawSymbol(carrier);
  EXPECT_TRUE(HasCall(calls, "Ellipse (96,96,104,104)")) << testing::PrintToString(calls);  // radius i + k = 4

  // A cross over the symbol comes after the outline when the fill differs
  // from the symbol colour, and before the fill when it equals it.
  CIndividual deceased;
  deceased.SetPosition(100, 100);
  deceased.SetGender(kGenderMale);
  deceased.SetDeceased(true);
  calls = DrawSymbol(deceased);
  const int outline = IndexOf(calls, "Rectangle (92,92,108,108)");
  const int crossLine = IndexOf(calls, "MoveTo 92,92");
  EXPECT_GT(crossLine, outline) << testing::PrintToString(calls);
  CObjectColors black;
  black.Set(7, 0x2000000);  // fill = symbol colour
  deceased.SetColors(&black);
  calls = DrawSymbol(deceased);
  const int early = IndexOf(calls, "MoveTo 88,88");  // over E grown by i
  const int fill = IndexOf(calls, "Polygon 92,92");
  EXPECT_GE(early, 0) << testing::PrintToString(calls);
  EXPECT_LT(early, fill);
  // The cross hidden by 'x'.
  deceased.SetColors(nullptr);
  SetText(deceased, P::kDisplayFlagsDisable, "xLl");
  testsupport::RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  deceased.Draw(dc);
  EXPECT_FALSE(HasCall(device.calls, "MoveTo 92,92"));
}

TEST(IndividualDrawing, StillbirthShrinksTheSymbolAndThinsThePen) {
  CIndividual person;
  person.SetPosition(100, 100);
  person.SetGender(kGenderMale);
  person.SetCauseOfDeath(kCauseStillbirth);
  const std::vector<std::string> calls = DrawSymbol(person);
  // E is (91,91)-(109,109), 18 wide; v = i + k = 4: the symbol is 10 wide.
  EXPECT_TRUE(HasCall(calls, "MoveTo 91,91") && HasCall(calls, "LineTo 109,109")) << testing::PrintToString(calls);
  const int outline = IndexOf(calls, "Rectangle (95,95,105,105)");
  ASSERT_GE(outline, 0);
  int pen = outline;
  while (pen >= 0 && calls[static_cast<size_t>(pen)].compare(0, 9, "SelectPen") != 0) --pen;
  ASSERT_GE(pen, 0);
  EXPECT_EQ(calls[static_cast<size_t>(pen)], "SelectPen #000000 w1");
}

TEST(IndividualDrawing, LabelsAndTheHyperlinkColour) {
  testsupport::RecordingDevice device;
  CDrawContext dc;
  dc.Init(DrawDocument{}, &device, nullptr);
  CIndividual person;
  person.SetPosition(100, 100);
  person.SetNamePart(kNameItemFirst, "Anna");
  std::unique_ptr<CIndividual> dup(person.CreateDuplicate());
  dup->UpdateLayout(dc);
  dup->Draw(dc);
  const int text = IndexOf(device.calls, "TextOut");
  ASSERT_GE(text, 0) << device.Joined();
  EXPECT_NE(device.calls[static_cast<size_t>(text)].find("\"Anna\""), std::string::npos);
  EXPECT_NE(device.calls[static_cast<size_t>(text)].find("text=#FF0000"), std::string::npos) << device.Joined();
}

TEST(IndividualDrawing, YearsBesideTheSymbolAndIconMode) {
  testsupport::RecordingDevice device;
  DrawViewState view;
  view.options[2] = kIndDrawYearsBeside;
  CDrawContext dc;
  dc.Init(view.document, &device, &view);
  CIndividual person;
  person.SetPosition(100, 100);
  SetText(person, P::kBirthDate, "1900");
  SetText(person, P::kDeathDate, "1980");
  person.UpdateLayout(dc);
  EXPECT_EQ(person.GetTopLines().GetLength(), 0);  // the years go beside instead
  person.Draw(dc);
  const std::string all = device.Joined();
  EXPECT_NE(all.find("\"-\""), std::string::npos) << all;
  EXPECT_NE(all.find("\"1900\""), std::string::npos);
  EXPECT_NE(all.find("\"1980\""), std::string::npos);

  // Icon mode: the command icons only, and a hit on one answers 30.
  person.SetFlagBits(kDrawClassBit, true);
  device.calls.clear();
  person.Draw(dc);
  EXPECT_EQ(IndexOf(device.calls, "Rectangle (92,92,108,108)"), -1) << device.Joined();
  const RECT bounds = person.GetBounds();
  EXPECT_EQ(person.HitTestPoint(100 + 4 + 8, bounds.bottom + 8, 0), kHitIcon);  // icon 818
  EXPECT_EQ(person.HitTestPoint(100 - 8 + 8, bounds.top - 16 + 8, 0), kHitIcon);  // 815: no parents
}

// The screen's small squares beside the symbol (S is (92,92)-(108,108)): red
// at the top right for a label that links, blue at the bottom right for a
// person shown twice whose label is hidden. Without the context's marker
// flag (printing, pictures) neither is drawn.
TEST(IndividualDrawing, LinkAndDuplicateMarkersFollowTheMarkerFlag) {
  const std::string red = "FillSolidRect (106,89,111,94) #0000FF";
  const std::string blue = "FillSolidRect (106,107,111,112) #FF0000";
  CIndividual single;
  single.SetPosition(100, 100);
  CIndividual linked;
  linked.SetPosition(100, 100);
  SetText(linked, P::kHyperlink, "https://example.org/anna");
  CIndividual person;
  person.SetPosition(100, 100);
  person.SetNamePart(kNameItemFirst, "Anna");
  std::unique_ptr<CIndividual> dup(person.CreateDuplicate());
  CIndividual noAction;  // shown twice, but its label links nowhere
  noAction.SetPosition(100, 100);
  std::unique_ptr<CIndividual> other(noAction.CreateDuplicate());
  SetInt(noAction, P::kHyperlinkAction, kHyperlinkNone);
  struct Case {
    const char* name;
    CIndividual* who;
    uint32_t flags;
    bool red, blue;
  } cases[] = {
      {"a person alone", &single, kIndDrawLinkMarkers, false, false},
      {"an external link", &linked, kIndDrawLinkMarkers, true, false},
      {"a duplicate, label hidden", dup.get(), kIndDrawLinkMarkers, true, true},
      {"the holder, label hidden", &person, kIndDrawLinkMarkers, true, true},
      {"shown twice, no link", &noAction, kIndDrawLinkMarkers, false, true},
      {"printing: no flag", dup.get(), 0, false, false},
      {"the marker brackets' flag is another", dup.get(), kIndDrawMarker, false, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> calls = DrawSymbol(*c.who, c.flags);
    EXPECT_EQ(HasCall(calls, red), c.red) << c.name << testing::PrintToString(calls);
    EXPECT_EQ(HasCall(calls, blue), c.blue) << c.name << testing::PrintToString(calls);
  }
  // A shown label says it itself: no blue square, the red one stays.
  testsupport::RecordingDevice device;
  DrawViewState view;
  view.options[2] = kIndDrawLinkMarkers;
  CDrawContext dc;
  dc.Init(view.document, &device, &view);
  CIndividual shown;
  shown.SetPosition(100, 100);
  shown.SetNamePart(kNameItemFirst, "Berta");
  std::unique_ptr<CIndividual> again(shown.CreateDuplicate());
  again->UpdateLayout(dc);
  again->Draw(dc);
  EXPECT_TRUE(HasCall(device.calls, red)) << device.Joined();
  EXPECT_FALSE(HasCall(device.calls, blue)) << device.Joined();
}

// One page of symbols drawn with Cairo, compared with the reference picture
// pixel by pixel with a tolerance for antialiasing differences.
TEST(IndividualDrawing, PageOfSymbolsMatchesTheReferencePicture) {
  testsupport::PinDejaVuFonts();
  std::unique_ptr<CCairoDevice> image = CCairoDevice::CreateImage(240, 80);
  ASSERT_TRUE(image);
  image->FillSolidRect(RECT{0, 0, 240, 80}, 0xFFFFFF);
  CObjectColors colours;
  colours.Set(8, 0x0000FF);
  colours.Set(11, 0xFF0000);
  std::vector<std::unique_ptr<CIndividual>> people;
  const int32_t genders[] = {kGenderMale, kGenderFemale, kGenderUnknown, kGenderPet, kGenderFemale, kGenderMale};
  for (int32_t n = 0; n < 6; ++n) {
    auto person = std::make_unique<CIndividual>();
    person->SetPosition(20 + n * 40, 40);
    person->SetSizeCode(11);  // h = 16
    person->SetGender(genders[n]);
    SetText(*person, P::kDisplayFlagsDisable, "Ll");
    if (n == 4) {
      person->SetColors(&colours);
      person->SetFillMask(9);
    }
    if (n == 5) {
      person->SetDeceased(true);
      person->SetMedicalSymbol(1);
    }
    people.push_back(std::move(person));
  }
  people[2]->SetDisplayB(static_cast<uint8_t>(people[2]->GetDisplayB() | kIndQuestionHidden));
  DrawViewState view;
  CDrawContext dc;
  dc.Init(view.document, image.get(), &view);
  for (auto& person : people) {
    person->UpdateLayout(dc);
    person->Draw(dc);
  }
  CairoCanvas& canvas = image->Canvas();
  const int differing = testsupport::CountDifferingPixels(canvas, "objects/individual-symbols.png", 48);
  ASSERT_GE(differing, 0) << "the reference picture is missing or has another size";
  EXPECT_LE(differing, 40);
  // Probes that do not depend on the reference: the red quarter of the
  // woman (top left) and the blue one (bottom right), the white elsewhere.
  EXPECT_EQ(canvas.GetPixel(176 - 6, 40 - 6), 0x0000FFu);
  EXPECT_EQ(canvas.GetPixel(176 + 6, 40 + 6), 0xFF0000u);
  EXPECT_EQ(canvas.GetPixel(176 + 6, 40 - 6), 0xFFFFFFu);
}

}  // namespace
