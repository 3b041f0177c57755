// Colours in the document's text after the model's start-up: automatic,
// transparent and black chosen explicitly are written as "Automatic",
// "Transparent" and "#000000" and read back as the same three values.
#include <gtest/gtest.h>

#include <string>

#include "document/base/DocumentServices.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Shapes.h"
#include "objects/lines/ColorValue.h"

namespace {

// Checks both directions between a colour number and its text with the document model's hooks
// installed. One test converts plain values through PropertyValue and ParseColorText, the other
// sends them through the line and fill properties of a CShape. The text hooks are shared by the
// whole process, so saved takes the earlier ones and leaves empty ones while the fixture is
// constructed, before SetUp installs the model's, and TearDown puts them back.
class ColourTexts : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  void TearDown() override { SetColorTextHooks(saved); }
  ColorTextHooks saved = SetColorTextHooks({});
};

std::string TextOf(uint32_t colour) {
  PropertyValue value;
  value.SetColor(colour);
  std::string scratch;
  return value.Utf8Form(scratch);
}

}  // namespace

TEST_F(ColourTexts, TheSpecialValuesHaveTheirNamesBothWays) {
  // Red is the lowest byte, so 0x0000FF is written "#FF0000"; 0xDCFFDC reads the same in either
  // order. Explicit black carries 0x2000000 because plain 0 already means automatic.
  struct Case {
    uint32_t colour;
    const char* text;
  } cases[] = {
      {0, "Automatic"},
      {0x1000000, "Transparent"},
      {0x2000000, "#000000"},
      {0x0000FF, "#FF0000"},
      {0xDCFFDC, "#DCFFDC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextOf(c.colour), c.text);
    TextBuffer packed;
    SetPacked(packed, c.text);
    // A start value no case expects, so a parse that returns 0 without writing read still fails.
    uint32_t read = 0xDEADBEEF;
    ASSERT_EQ(ParseColorText(GetPacked(packed), read), 0u);
    EXPECT_EQ(read, c.colour);
  }
  uint32_t read = 7;
  TextBuffer packed;
  SetPacked(packed, "none");
  EXPECT_EQ(ParseColorText(GetPacked(packed), read), 0u);
  EXPECT_EQ(read, 0x1000000u);
  SetPacked(packed, "red");
  EXPECT_EQ(ParseColorText(GetPacked(packed), read), static_cast<uint32_t>(kPropWrongType));
  SetPacked(packed, "Autom\xC3\xA4tic");
  EXPECT_EQ(ParseColorText(GetPacked(packed), read), static_cast<uint32_t>(kPropWrongType));
  // Empty text is told apart from unknown text: no value, not a wrong type.
  EXPECT_EQ(ParseColorText("", read), static_cast<uint32_t>(kPropNoValue));
}

TEST_F(ColourTexts, AShapeKeepsItsThreeSpecialColoursThroughTheirTexts) {
  CShape shape;
  shape.SetLineColor(0);            // automatic
  shape.SetFillColor(0x1000000);    // transparent
  PropertyValue line, fill;
  ASSERT_EQ(shape.GetProperty(Props::Shape::kDisplayColorLine, line, 0), kPropOk);
  ASSERT_EQ(shape.GetProperty(Props::Shape::kDisplayColorFill, fill, 0), kPropOk);
  std::string a, b;
  const std::string lineText = line.Utf8Form(a), fillText = fill.Utf8Form(b);
  EXPECT_EQ(lineText, "Automatic");
  EXPECT_EQ(fillText, "Transparent");

  // Read back from the texts, as the loader gives them.
  CShape copy;
  // Neither expected result equals this start value, so a SetProperty that returned kPropOk but
  // stored nothing would be seen.
  copy.SetLineColor(0x123456);
  copy.SetFillColor(0x123456);
  PropertyValue text;
  text.SetPooledText(std::string_view(lineText));
  ASSERT_EQ(copy.SetProperty(Props::Shape::kDisplayColorLine, text, 0), kPropOk);
  text.SetPooledText(std::string_view(fillText));
  ASSERT_EQ(copy.SetProperty(Props::Shape::kDisplayColorFill, text, 0), kPropOk);
  EXPECT_EQ(copy.GetLineColor(), 0u);
  EXPECT_EQ(copy.GetFillColor(), 0x1000000u);
  text.SetPooledText(std::string_view("#000000"));
  ASSERT_EQ(copy.SetProperty(Props::Shape::kDisplayColorFill, text, 0), kPropOk);
  EXPECT_EQ(copy.GetFillColor(), 0x2000000u);
}
