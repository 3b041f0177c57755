// The SVG device: texts become <text> elements (escaped, anchored by their
// alignment, at the baseline the Cairo surfaces would use), shapes and
// fills become SVG shapes in device units, clips become clip paths that
// end with the state that set them, and whatever a document's texts hold
// the file stays well-formed XML (checked with xmllint).

#include "foundation/drawing/SvgDevice.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <regex>
#include <string>

#include "foundation/drawing/StockObjects.h"
#include "support/PinnedFonts.h"
#include "support/TestSupport.h"

namespace {

// The comma expression runs the pinning while globals are initialised, before a test can select or
// measure a font; otherwise the metrics would depend on the fonts installed.
const bool kSvgFontsPinned = (testsupport::PinDejaVuFonts(), true);

const DrawFont kNameFont{"DejaVu Sans", 12, FW_BOLD, true, false};

void SvgText(CSvgDevice& device, int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0,
          const RECT* rect = nullptr) {
  // The length is passed explicitly, so the device gets every unit of the string, including
  // controls and lone surrogates.
  device.ExtTextOut(x, y, options, rect, text.data(), static_cast<int32_t>(text.size()));
}

// The attribute of the element that holds `content`.
std::string SvgAttributeNear(const std::string& svg, const std::string& content, const std::string& name) {
  const size_t at = svg.find(content);
  // A missing element gives a readable message instead of an empty string, because an empty string
  // means that the element is there without the attribute, which the text-anchor check relies on.
  if (at == std::string::npos) return "(no " + content + ")";
  const size_t open = svg.rfind('<', at);
  // Callers pass the content with its leading '>', so this cut holds just the opening tag, from
  // '<' to the last attribute.
  const std::string element = svg.substr(open, at - open);
  // The leading space makes the name match whole: without it, a search for x would also hit a
  // longer name that ends in x.
  const std::regex pattern(" " + name + "=\"([^\"]*)\"");
  // The match keeps iterators into element, so element has to be a named string that outlives it.
  std::smatch match;
  return std::regex_search(element, match, pattern) ? match[1].str() : "";
}

bool SvgWellFormed(const std::string& svg, std::string* report) {
  testsupport::TempDir dir;
  const std::string path = dir.path() + "/picture.svg";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path, std::ios::binary) << svg;
  // xmllint reports on stderr; the redirection brings its messages into the output that a failed
  // check prints. The check needs xmllint to be installed, since a command that can't start also
  // returns a non-zero code.
  const testsupport::CommandResult lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path) + " 2>&1");
  if (report) *report = lint.output;
  return lint.exitCode == 0;
}

TEST(SvgDevice, TextsAreTextElementsAnchoredByTheirAlignment) {
  CSvgDevice device(400, 300);
  device.SelectFont(&kNameFont);
  device.SetBkMode(TRANSPARENT);
  device.SetTextColor(0x0000FF);
  // Read after SelectFont, since the expected baselines are worked out from this font's ascent and
  // descent.
  const TEXTMETRIC tm = device.GetTextMetrics();
  ASSERT_GT(tm.tmAscent, 0);
  device.SetTextAlign(TA_LEFT | TA_TOP);
  SvgText(device, 10, 20, u"Left Top");
  device.SetTextAlign(TA_CENTER | TA_BASELINE);
  SvgText(device, 200, 50, u"Centre Baseline");
  device.SetTextAlign(TA_RIGHT | TA_BOTTOM);
  SvgText(device, 390, 100, u"Right Bottom");
  EXPECT_EQ(device.TextCount(), 3u);
  const std::string svg = device.Finish();

  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "x"), "10");
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "y"), std::to_string(20 + tm.tmAscent)) << "top + ascent is the baseline";
  // SVG anchors text at its start by default, so left alignment writes no attribute.
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "text-anchor"), "");
  EXPECT_EQ(SvgAttributeNear(svg, ">Centre Baseline<", "x"), "200");
  EXPECT_EQ(SvgAttributeNear(svg, ">Centre Baseline<", "y"), "50");
  EXPECT_EQ(SvgAttributeNear(svg, ">Centre Baseline<", "text-anchor"), "middle");
  EXPECT_EQ(SvgAttributeNear(svg, ">Right Bottom<", "text-anchor"), "end");
  EXPECT_EQ(SvgAttributeNear(svg, ">Right Bottom<", "y"), std::to_string(100 - tm.tmDescent));
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "fill"), "#ff0000") << "COLORREF 0x0000FF is red";
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "font-size"), "12");
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "font-weight"), "700");
  EXPECT_EQ(SvgAttributeNear(svg, ">Left Top<", "font-style"), "italic");
  EXPECT_NE(SvgAttributeNear(svg, ">Left Top<", "font-family").find("DejaVu Sans"), std::string::npos);
  EXPECT_EQ(svg.find("<path"), std::string::npos) << "no glyph outlines";
  std::string report;
  EXPECT_TRUE(SvgWellFormed(svg, &report)) << report;
}

TEST(SvgDevice, AnyTextAnyFontNameStaysWellFormed) {
  CSvgDevice device(100, 100);
  const DrawFont odd{"Ugly \"Font\" & <Co>", 10, FW_NORMAL, false, true};
  device.SelectFont(&odd);
  SvgText(device, 1, 1, u"Tom & Jerry <Sr.> \"Q\" 'A'");
  // Controls, a lone surrogate, a non-character: none of them XML.
  const std::u16string hostile{u'a', 0x01, u'b', 0xD800, u'c', 0xDC00, 0xFFFF, u'd', 0x1F, u'e'};
  SvgText(device, 1, 30, hostile);
  // A whole surrogate pair is kept.
  SvgText(device, 1, 60, u"\U0001F600 \u00FF\u00FE");
  const std::string svg = device.Finish();
  std::string report;
  EXPECT_TRUE(SvgWellFormed(svg, &report)) << report << svg;
  EXPECT_NE(svg.find(">Tom &amp; Jerry &lt;Sr.&gt; &quot;Q&quot; &apos;A&apos;<"), std::string::npos) << svg;
  // Characters that XML does not allow are dropped without a replacement, so the letters around
  // them close up.
  EXPECT_NE(svg.find(">abcde<"), std::string::npos) << svg;
  EXPECT_NE(svg.find("\xF0\x9F\x98\x80 \xC3\xBF\xC3\xBE"), std::string::npos);
  EXPECT_NE(svg.find("text-decoration=\"underline\""), std::string::npos);
}

TEST(SvgDevice, ShapesAreInDeviceUnitsWhateverTheLocale) {
  // A decimal comma in the desktop's locale must not reach the file.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  CSvgDevice device(200, 200);
  // A logical coordinate is multiplied by 1.5 and then moved by (10, 20), so the rectangle from 0
  // to 10 starts at 10,20 and is 15 wide and high.
  device.SetMapping(1.5, 10, 20);
  DrawBrush green{0x00FF00, false};
  device.SelectBrush(&green);
  device.SelectPen(GetStockObjects().nullPen);
  device.Rectangle({0, 0, 10, 10});
  device.SelectPen(GetStockObjects().blackPen);
  device.MoveTo(0, 5);
  device.LineTo(20, 5);
  device.Arc({0, 0, 41, 41}, {40, 20}, {40, 20});  // a whole turn
  // Finish runs while the German locale is still set, so numbers formatted only at this point are
  // covered too.
  const std::string svg = device.Finish();
  if (german) std::setlocale(LC_NUMERIC, "C");
  EXPECT_NE(svg.find("<rect x=\"10\" y=\"20\" width=\"15\" height=\"15\" fill=\"#00ff00\" stroke=\"none\"/>"),
            std::string::npos)
      << svg;
  // The hair line sits on the device pixel's centre, (5 + 0.5 / 1.5) * 1.5
  // + 20, and ends where GDI's line ends.
  EXPECT_NE(svg.find("<line x1=\"10\" y1=\"28\" x2=\"40\" y2=\"28\""), std::string::npos) << svg;
  // An SVG arc whose end equals its start draws nothing, so a full circle needs two A commands,
  // which the pattern asks for.
  const std::regex arc("<path d=\"M[^\"]*A[^\"]*A[^\"]*\"");
  EXPECT_TRUE(std::regex_search(svg, arc)) << "a whole turn is two arcs: " << svg;
  std::string report;
  EXPECT_TRUE(SvgWellFormed(svg, &report)) << report;
}

TEST(SvgDevice, ClipsGoWithTheStateThatSetThem) {
  CSvgDevice device(300, 300);
  device.SetMapping(2, 0, 0);
  RECT box{};
  EXPECT_EQ(device.GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box.right, 150) << "the page in logical units";
  device.SaveDC();
  device.IntersectClipRect({10, 10, 50, 40});
  // Clips narrow each other: {10,10,50,40} and {20,0,100,30} leave {20,10,50,30}. At scale 2 that
  // is the clip path expected below, 60 by 40 at 40,20.
  device.IntersectClipRect({20, 0, 100, 30});
  EXPECT_EQ(device.GetClipBox(box), SIMPLEREGION);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.right, 50);
  EXPECT_EQ(box.bottom, 30);
  device.FillSolidRect({0, 0, 100, 100}, 0x123456);
  device.RestoreDC();
  device.FillSolidRect({0, 0, 5, 5}, 0x654321);
  device.SaveDC();
  device.IntersectClipRect({0, 0, 0, 0});
  EXPECT_EQ(device.GetClipBox(box), NULLREGION);
  device.RestoreDC();
  const std::string svg = device.Finish();
  // COLORREF keeps red in its low byte, so 0x123456 is written as #563412. The positions in the
  // text then show which fill stands inside the group.
  const size_t clipped = svg.find("fill=\"#563412\"");
  const size_t group = svg.find("<g clip-path=\"url(#c0)\">");
  const size_t end = svg.find("</g>");
  const size_t after = svg.find("fill=\"#214365\"");
  ASSERT_NE(group, std::string::npos) << svg;
  EXPECT_NE(svg.find("<clipPath id=\"c0\"><rect x=\"40\" y=\"20\" width=\"60\" height=\"40\"/></clipPath>"),
            std::string::npos)
      << svg;
  EXPECT_LT(group, clipped);
  EXPECT_LT(clipped, end);
  EXPECT_LT(end, after) << "the fill after RestoreDC is outside the clip";
  std::string report;
  EXPECT_TRUE(SvgWellFormed(svg, &report)) << report;
}

TEST(SvgDevice, PicturesAreEmbeddedAsPng) {
  CSvgDevice device(50, 50);
  const uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00000000u};
  const DrawImageData image{pixels, 2, 2};
  device.DrawImage(image, {0, 0, 2, 2}, 5, 5);
  device.DrawImageScaled(image, {0, 0, 2, 1}, {10, 10, 30, 20});
  // The source rectangle starts at 5,5 in a picture of 2 by 2, so no image element is written and
  // the count below stays at two.
  device.DrawImage(image, {5, 5, 9, 9}, 0, 0);  // outside the image: nothing
  const std::string svg = device.Finish();
  size_t count = 0;
  // Each search starts one character after the last hit, so every embedded picture is counted
  // once.
  for (size_t at = svg.find("data:image/png;base64,iVBORw0KGgo"); at != std::string::npos;
       at = svg.find("data:image/png;base64,iVBORw0KGgo", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << svg;
  EXPECT_NE(svg.find("x=\"10\" y=\"10\" width=\"20\" height=\"10\""), std::string::npos) << svg;
  std::string report;
  EXPECT_TRUE(SvgWellFormed(svg, &report)) << report;
}

}  // namespace
