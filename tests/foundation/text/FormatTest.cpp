#include "foundation/text/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "support/Buffers.h"
#include "support/DeveloperReports.h"
#include "support/FakeWindowTexts.h"

namespace {

using testsupport::BytesOf;
using testsupport::FakeWindowTexts;
using testsupport::RecordedDeveloperReports;
using testsupport::WideOf;
using testsupport::Window;

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  std::u16string expected;
  bool ok;
};

// A failing case of the tables gives the text written before the directive
// that failed, then in brackets what the developer is told about it: the
// text itself never holds the mistake, since it may reach a file or a window.
template <class Text>
std::pair<Text, std::string> SplitMistake(const Text& expected, bool ok) {
  if (ok) return {expected, std::string()};
  size_t at = Text::npos;
  for (auto lead : {'#', '%', '$'}) {
    const Text open{static_cast<typename Text::value_type>('['), static_cast<typename Text::value_type>(lead)};
    const size_t found = expected.rfind(open);
    if (found != Text::npos && (at == Text::npos || found > at)) at = found;
  }
  std::string note;
  for (size_t i = at + 1; i + 1 < expected.size(); ++i) note.push_back(static_cast<char>(expected[i]));
  return {expected.substr(0, at), note};
}

// The one line the developer was told, which begins with the note.
void ExpectReported(RecordedDeveloperReports& reports, const std::string& note, const char* format) {
  const std::vector<std::string> lines = reports.Take();
  if (note.empty()) {
    EXPECT_TRUE(lines.empty()) << format;
    return;
  }
  ASSERT_EQ(lines.size(), 1u) << format;
  EXPECT_EQ(lines[0].rfind(note, 0), 0u) << format << ": " << lines[0];
  EXPECT_NE(lines[0].find(format), std::string::npos) << lines[0];
}

// ---------------------------------------------------------------------------
// The UTF-16 formatter, directive by directive.

TEST(FormatToWideTest, DirectiveTable) {
  FakeWindowTexts windows;
  windows.texts[Window(7)] = u"Caption \u20AC";
  const int64_t big = 12345678901LL;
  const Case cases[] = {
      // 8-bit texts: Latin-1, UTF-8, packed; tagged texts only to their own directive
      {"[#A]", {"\xE9t\xE9"}, u"[\u00E9t\u00E9]", true},
      {"[#M]", {FormatArg::Latin1("\xFF")}, u"[\u00FF]", true},
      {"[#U]", {"\xC3\xA9\xE2\x82\xAC"}, u"[\u00E9\u20AC]", true},
      {"[#U]", {"\xE9x"}, u"[\u00E9x]", true},  // a byte that is no UTF-8 reads as Latin-1
      {"[#X]", {"\xFE\xC3\xA9"}, u"[\u00E9]", true},
      {"[#X]", {"\xFD\xFEx"}, u"[\u00FEx]", true},
      {"[#X]", {"plain"}, u"[plain]", true},
      {"[#W]", {u"\U0001F600"}, u"[\U0001F600]", true},
      {"[#A][#U][#W][#X]", {nullptr, nullptr, nullptr, nullptr}, u"[][][][]", true},
      {"[#A]", {static_cast<const char*>(nullptr)}, u"[]", true},
      {"[#U]", {FormatArg::Packed("x")}, u"[[#U: argument 1 is a packed text]", false},
      {"[#A]", {FormatArg::Utf8("x")}, u"[[#A: argument 1 is a UTF-8 text]", false},
      {"[#W]", {"narrow"}, u"[[#W: argument 1 is an 8-bit text]", false},
      {"[#U]", {u"wide"}, u"[[#U: argument 1 is a UTF-16 text]", false},
      {"[#A]", {5}, u"[[#A: argument 1 is an integer]", false},
      {"[#X]", {2.5}, u"[[#X: argument 1 is a real number]", false},
      {"[#A]", {}, u"[[#A: argument 1 missing]", false},
      // windows
      {"<#H>", {Window(7)}, u"<Caption \u20AC>", true},
      {"<#H>", {nullptr}, u"<>", true},
      {"<#H>", {"7"}, u"<[#H: argument 1 is an 8-bit text]", false},
      {"<#W>", {Window(7)}, u"<[#W: argument 1 is a window]", false},
      // characters and stops
      {"#C#C#C", {0x41, 0, 0x20AC}, u"A\u20AC", true},
      {"#C", {0x10041}, u"A", true},
      {"a#Zb", {1}, u"a", true},
      {"a#Zb", {0}, u"ab", true},
      {"a#zb", {0}, u"a", true},
      {"a#zb", {5u}, u"ab", true},
      {"#Z", {"x"}, u"[#Z: argument 1 is an 8-bit text]", false},
      // '#' and '%' before other characters
      {"#Q %q %% ##", {}, u"#Q q % ##", true},
      {"#%d", {7}, u"#7", true},
      {"ab#", {}, u"ab", true},
      {"ab%", {}, u"ab", true},
      {"caf\xE9", {}, u"caf\u00E9", true},
      // 32-bit integers: any integer type whose value fits 32 bits
      {"%d|%d|%d", {-5, 4294967295u, static_cast<int64_t>(-2147483648LL)}, u"-5|-1|-2147483648", true},
      {"%d", {static_cast<uint16_t>(65535)}, u"65535", true},
      {"%d", {true}, u"1", true},
      {"%d", {big}, u"[%d: argument 1 does not fit 32 bits]", false},
      {"%d", {-4294967296LL}, u"[%d: argument 1 does not fit 32 bits]", false},
      {"%d", {2.5}, u"[%d: argument 1 is a real number]", false},
      {"%d", {u"5"}, u"[%d: argument 1 is a UTF-16 text]", false},
      {"%d", {nullptr}, u"[%d: argument 1 is null]", false},
      {"%d, %d", {1}, u"1, [%d: argument 2 missing]", false},
      {"%d, %d and %d", {1, "x", 3}, u"1, [%d: argument 2 is an 8-bit text]", false},
      {"%D|%D|%D", {1234567, -1234, 999}, u"1,234,567|-1,234|999", true},
      {"%p|%p", {255, -1}, u"000000FF|FFFFFFFF", true},
      {"%p", {big}, u"[%p: argument 1 does not fit 32 bits]", false},
      // 64-bit integers
      {"%L", {big}, u"12,345,678,901", true},
      {"%L", {UINT64_MAX}, u"18,446,744,073,709,551,615", true},
      {"%L", {INT64_MIN}, u"-9,223,372,036,854,775,808", true},
      {"%L", {1.5}, u"[%L: argument 1 is a real number]", false},
      // real numbers ("%.3g", "%.5g")
      {"%f|%f|%f", {2.5, 1234.5, 0.0001234}, u"2.5|1.23e+03|0.000123", true},
      {"%g|%g", {3.14159265, 100000.0}, u"3.1416|1e+05", true},
      {"%f", {2}, u"2", true},
      {"%f", {2.5f}, u"2.5", true},
      {"%g", {"x"}, u"[%g: argument 1 is an 8-bit text]", false},
  };
  RecordedDeveloperReports reports;
  for (const Case& c : cases) {
    TextBuffer b;
    b.AppendWideString(u">");
    const bool ok = AppendFormatToWide(b, c.format, FormatArgs(c.args.data(), static_cast<int>(c.args.size())));
    const auto [text, note] = SplitMistake(c.expected, c.ok);
    EXPECT_EQ(WideOf(b), u">" + text) << c.format;
    EXPECT_EQ(ok, c.ok) << c.format;
    ExpectReported(reports, note, c.format);
    // The terminator follows, uncounted.
    EXPECT_EQ(b.GetWideChars()[b.GetLength() / 2], 0) << c.format;
  }
}

TEST(FormatToWideTest, VariadicAndStringForms) {
  TextBuffer b;
  EXPECT_TRUE(AppendFormatToWideTyped(b, "%d#A #W %g", 12, "x", u"y", 0.5));
  EXPECT_EQ(WideOf(b), u"12x y 0.5");
  EXPECT_TRUE(AppendFormatToWideTyped(b, "!"));
  EXPECT_EQ(WideOf(b), u"12x y 0.5!");

  std::u16string s = u"<";
  EXPECT_TRUE(AppendFormatToWideString(s, "#Q-%%", FormatArgs()));
  EXPECT_EQ(s, u"<#Q-%");

  // The localisation layer's argument lists reach the same formatter.
  const FormatArg margs[] = {FormatArg("\xC3\xA9"), FormatArg(7), FormatArg::Latin1("\xE9")};
  s.clear();
  EXPECT_TRUE(AppendFormatToWideString(s, "#U %d #A", FormatArgs(margs)));
  EXPECT_EQ(s, u"\u00E9 7 \u00E9");
  RecordedDeveloperReports reports;
  s.clear();
  EXPECT_FALSE(AppendFormatToWideString(s, "#W", FormatArgs(margs)));
  EXPECT_EQ(s, u"");
  ExpectReported(reports, "#W: argument 1 is an 8-bit text", "#W");
  s.clear();
  EXPECT_FALSE(AppendFormatToWideString(s, "n=%d, t=#W", FormatArgs(margs)));
  EXPECT_EQ(s, u"n=");
  ExpectReported(reports, "%d: argument 1 is an 8-bit text", "n=%d, t=#W");
}

// Typed arguments keep anything that is not a formatter argument out at
// compile time: a byte pointer or an object pointer has no constructor.
static_assert(!std::is_constructible_v<FormatArg, const unsigned char*>);
static_assert(!std::is_constructible_v<FormatArg, const int*>);
static_assert(!std::is_constructible_v<FormatArg, const void*>);
static_assert(std::is_constructible_v<FormatArg, char16_t*>);

// ---------------------------------------------------------------------------
// The UTF-8 formatter

struct Utf8Case {
  const char* format;
  std::vector<FormatArg> args;
  std::string expected;
  bool ok;
};

TEST(FormatUtf8Test, DirectiveTable) {
  FakeWindowTexts windows;
  windows.texts[Window(3)] = u"\u00E9\U0001F600";
  const Utf8Case cases[] = {
      {"a%qb", {}, "aqb", true},
      {"#Q", {}, "#Q", true},
      {"x$qy", {}, "xy", true},
      {"x$", {}, "x", true},
      {"x#", {}, "x", true},
      {"#%d", {3}, "#3", true},
      {"%%", {}, "%", true},
      {"#A", {"\xE9"}, "\xC3\xA9", true},
      {"#A", {"plain ascii"}, "plain ascii", true},
      {"#U", {"\xE2\x82\xAC"}, "\xE2\x82\xAC", true},
      {"#W", {u"\u20AC\U0001F600"}, "\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"#W", {u"a\xD800z"}, "az", true},  // an unpaired surrogate has no UTF-8 form
      {"#X|#X|#X|#X",
       {"\xFE\xC3\xA9", "\xFD\xFE", "\xE9", FormatArg::Packed("\xFF\x41\x00\x00")},
       "\xC3\xA9|\xC3\xBE|\xC3\xA9|A",
       true},
      {"#H", {Window(3)}, "\xC3\xA9\xF0\x9F\x98\x80", true},
      {"#C#C#C", {0x41, 0, 0xE9}, "A\xC3\xA9", true},
      {"#Za", {0}, "a", true},
      {"#za", {0}, "", true},
      {"%d %D %p", {-7, 1234567, 255}, "-7 1,234,567 000000FF", true},
      // %L, %f, %g and #M are directives of the UTF-16 formatter only
      {"%f|%g|%L|#M", {}, "f|g|L|#M", true},
      {"$u|$w|$x", {" a<b ", u"\"&'", "\xFE\xC3\xA9>"}, "&#32;a&lt;b&#32;|&quot;&amp;&#39;|\xC3\xA9&gt;", true},
      {"$u", {u"w"}, "[$u: argument 1 is a UTF-16 text]", false},
      {"%d", {"1"}, "[%d: argument 1 is an 8-bit text]", false},
      {"#U #W", {"a"}, "a [#W: argument 2 missing]", false},
  };
  RecordedDeveloperReports reports;
  for (const Utf8Case& c : cases) {
    TextBuffer b;
    const FormatResult r =
        AppendFormatUtf8V(b, c.format, FormatArgs(c.args.data(), static_cast<int>(c.args.size())));
    const auto [text, note] = SplitMistake(c.expected, c.ok);
    EXPECT_EQ(BytesOf(b), text) << c.format;
    EXPECT_EQ(r.ok, c.ok) << c.format;
    ExpectReported(reports, note, c.format);
    EXPECT_EQ(r.length, b.GetLength()) << c.format;
    EXPECT_EQ(b.GetChars()[b.GetLength()], 0) << c.format;
  }
}

TEST(FormatUtf8Test, AppendsAndGivesFreshBuffersRoom) {
  TextBuffer b;
  FormatResult r = AppendFormatUtf8(b, "<#U>", "x");
  EXPECT_EQ(r.length, 3);
  EXPECT_GE(b.GetCapacity(), 200);
  r = AppendFormatUtf8(b, "%d", 42);
  EXPECT_EQ(BytesOf(b), "<x>42");
  EXPECT_EQ(r.length, 5);
  EXPECT_TRUE(r.ok);
}

TEST(FormatUtf8Test, OutputPrimitives) {
  TextBuffer b;
  AppendLatin1AsUtf8(b, "ab");
  AppendLatin1AsUtf8(b, "\xE9\xFF\x80");
  EXPECT_EQ(BytesOf(b), "ab\xC3\xA9\xC3\xBF\xC2\x80");
  b.Clear();
  AppendWideAsUtf8(b, u"\u20AC");
  AppendPackedAsUtf8(b, "\xFE\xC3\xA9");
  AppendPackedAsUtf8(b, "\xFD\xFF");
  AppendPackedAsUtf8(b, "x\xE9");
  AppendPackedAsUtf8(b, nullptr);
  EXPECT_EQ(BytesOf(b), "\xE2\x82\xAC\xC3\xA9\xC3\xBFx\xC3\xA9");
  EXPECT_EQ(b.GetChars()[b.GetLength()], 0);

  FakeWindowTexts windows;
  windows.texts[Window(9)] = std::u16string(2500, u'w');
  b.Clear();
  AppendWindowTextAsUtf8(b, Window(9));
  EXPECT_EQ(b.GetLength(), 2000);  // at most 2000 units of a window's text
}

// ---------------------------------------------------------------------------
// The XML formatter

TEST(FormatXmlTest, EncodesTextsForAttributes) {
  TextBuffer b;
  EXPECT_TRUE(AppendFormatXml(b, "<e a=\"#u\" b=\"#w\" c=\"#x\" n=\"#A\"#Q/>", " a  \"b\" ", u"<\u20AC>",
                              "\xFE\xC3\xA9&", "\xE9"));
  EXPECT_EQ(WideOf(b),
            u"<e a=\"&#32;a&#32; &quot;b&quot;&#32;\" b=\"&lt;\u20AC&gt;\" c=\"\u00E9&amp;\" n=\"\u00E9\"/>");

  // A missing argument writes nothing into the markup; the developer is told.
  RecordedDeveloperReports reports;
  b.Clear();
  EXPECT_FALSE(AppendFormatXml(b, "<e a=\"#u\"/>"));
  EXPECT_EQ(WideOf(b), u"<e a=\"");
  ExpectReported(reports, "#u: argument 1 missing", "<e a=\"#u\"/>");

  b.Clear();
  AppendXmlAttribute(b, "T", "Religious & Civil");
  AppendXmlAttribute(b, "U", "");
  AppendXmlAttribute(b, "V", nullptr);
  EXPECT_EQ(WideOf(b), u" T=\"Religious &amp; Civil\"");
}

// ---------------------------------------------------------------------------
// Mistakes of the caller

// A directive given an argument of another kind writes nothing into the text
// (it may reach a file or a window); the developer finds it in the Message
// Log.
TEST(FormatMistakeTest, GoesToTheMessageLogNotIntoTheText) {
  RecordedDeveloperReports reports;
  LogControl* log = GetMessageLogEdit();
  log->Clear();
  TextBuffer b;
  EXPECT_FALSE(AppendFormatToWideTyped(b, "file %d saved", "x"));
  EXPECT_EQ(WideOf(b), u"file ");
  EXPECT_EQ(U16ToUtf8(log->Text()),
            "Program error: %d: argument 1 is an 8-bit text in the format \"file %d saved\"\r\n");
  EXPECT_EQ(reports.Take().size(), 1u);
  log->Clear();
}

#ifndef NDEBUG
// Without a hook of the tests, a debug build stops at the mistake.
TEST(FormatMistakeDeathTest, StopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TextBuffer b;
        AppendFormatToWideTyped(b, "%d", "x");
      },
      "");
}
#endif

// ---------------------------------------------------------------------------
// The one-shot formatter into a caller's array

TEST(FormatTextWTest, DirectivesAndBounds) {
  char16_t out[64];
  FormatResult r = FormatTextW(out, "%d#A #A", 12, "px", "wide");
  EXPECT_EQ(std::u16string(out), u"12px wide");
  EXPECT_EQ(r.length, 9);
  EXPECT_TRUE(r.ok);

  // '%' with any character writes the argument as an unsigned number; '#'
  // with another letter takes its argument and writes nothing.
  r = FormatTextW(out, "%x|%%|#Q|#U|#W", -1, 5, "skipped", "\xC3\xA9", u"\u20AC");
  EXPECT_EQ(std::u16string(out), u"4294967295|5||\u00E9|\u20AC");
  EXPECT_TRUE(r.ok);

  RecordedDeveloperReports reports;
  r = FormatTextW(out, "a%d", "text");
  EXPECT_EQ(std::u16string(out), u"a");
  EXPECT_FALSE(r.ok);
  ExpectReported(reports, "%d: argument 1 is an 8-bit text", "a%d");
  r = FormatTextW(out, "#Q");
  EXPECT_EQ(std::u16string(out), u"");
  ExpectReported(reports, "#Q: argument 1 missing", "#Q");

  // The array's capacity bounds the text; a surrogate pair is never split.
  char16_t small[6];
  std::fill(std::begin(small), std::end(small), u'?');
  r = FormatTextW(small, "abcd#W", u"\U0001F600");
  EXPECT_EQ(std::u16string(small), u"abcd");
  EXPECT_EQ(r.length, 4);
  EXPECT_FALSE(r.ok);
  r = FormatTextW(small, 6, "abc#W", u"\U0001F600");
  EXPECT_EQ(std::u16string(small), u"abc\U0001F600");
  EXPECT_TRUE(r.ok);
  r = FormatTextW(small, 1, "abc");
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(r.length, 0);
  EXPECT_FALSE(r.ok);
  r = FormatTextW(nullptr, 0, "");
  EXPECT_TRUE(r.ok);
}

// ---------------------------------------------------------------------------
// Geometry texts

TEST(GeometryTextTest, RectanglesAndPointsForScripts) {
  char text[64];
  const RECT r{1, 2, 3, -4};
  EXPECT_EQ(RectToText(text, sizeof text, r), 8);
  EXPECT_STREQ(text, "1,-2,3,4");
  EXPECT_EQ(RectToText(text, 5, r), 4);
  EXPECT_STREQ(text, "1,-2");

  // The smallest y has no negated 32-bit form: the text shows its true value.
  TextBuffer b;
  EXPECT_STREQ(RectToText(b, RECT{0, INT32_MIN, 0, INT32_MAX}), "0,2147483648,0,-2147483647");
  EXPECT_EQ(b.GetLength(), 26);

  b.Clear();
  AppendPointText(b, -5, 6);
  SetAxisYSign(1);
  b.AppendByte(' ');
  AppendPointText(b, -5, 6);
  EXPECT_STREQ(RectToText(text, sizeof text, r) ? text : "", "1,2,3,-4");
  SetAxisYSign(-1);
  EXPECT_EQ(BytesOf(b), "-5,-6 -5,6");
}

}  // namespace
