#include "foundation/text/FormatPlaceholders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/automation/Variant.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/Unicode.h"
#include "support/Buffers.h"
#include "support/DeveloperReports.h"
#include "support/FakeReportRun.h"

namespace {

using testsupport::FakeReportRun;
using testsupport::WideOf;

struct PlaceholderCase {
  uint32_t flags;
  const char16_t* format;
  std::vector<FormatArg> args;
  std::u16string expected;
  bool ok;
};

TEST(PlaceholderFormatTest, Table) {
  const PlaceholderCase cases[] = {
      {0x12, u"{1} {0}", {u"a", u"b"}, u"b a", true},
      {0x12, u"{{0}", {u"a", u"b"}, u"{0}", true},
      {0x12, u"<{2}>tail", {u"a", u"b"}, u"<", false},     // an index at the count ends the output
      {0x12, u"{}{}{}", {u"a", u"b"}, u"ab", false},
      {0x12, u"{1}{}", {u"a", u"b", u"c"}, u"b", false},   // the count is the flags', not the list's
      {0x13, u"{1}{}", {u"a", u"b", u"c"}, u"bc", true},
      {0x13, u"[{2}]", {u"a"}, u"[]", true},               // below the count but not given: nothing
      {0x11, u"{x}", {u"a"}, u"ax}", true},                // '{' and a non-digit take the next argument
      {0x100011, u"{x}{0}", {u"a"}, u"{x}a", true},        // ... or stay text with 0x100000
      {0x11, u"{0", {u"a"}, u"", false},                   // the format ends inside a placeholder
      {0x11, u"a{", {u"a"}, u"a", false},
      {0x100011, u"a{", {u"a"}, u"a{", true},
      {0x11, u"{0x}", {u"a"}, u"{0x}", true},              // not a placeholder
      {0x111, u"{0}", {u"a"}, u"\ta", true},
      {0x3011, u"{0}", {u"a"}, u"a\n\t", true},
      {0x1011, u"{0}{1}x", {u"a"}, u"a\n", false},         // the line feed follows an early end too
      // 8-bit arguments by the kind bits; tagged and typed arguments as they are
      {0x21, u"{0}", {"\xE9"}, u"\u00E9", true},
      {0x41, u"{0}", {"\xC3\xA9"}, u"\u00E9", true},
      {0x81, u"{0}", {"\xFE\xC3\xA9"}, u"\u00E9", true},
      {0x24, u"{0}|{1}|{2}|{3}", {FormatArg::Utf8("\xC3\xA9"), -12, 2.5, UINT64_MAX},
       u"\u00E9|-12|2.5|18446744073709551615", true},
      // encoders
      {0x11, u"{0&T}", {u"<a  b>\u00E9"}, u"&lt;a&nbsp; b&gt;&#233;", true},
      {0x11, u"{0&X}", {u" \"x\" "}, u"&#32;&quot;x&quot;&#32;", true},
      {0x11, u"{0&U}", {u"a b&c"}, u"a+b%26c", true},
      {0x11, u"{0&u}", {u"a b?c d"}, u"a%20b?c+d", true},
      {0x11, u"{0&J}", {u"'\u00E9'"}, u"\\x27\\xE9\\x27", true},
      {0x11, u"{0&j}", {u"'\u00E9'"}, u"\\x27\u00E9\\x27", true},
      {0x11, u"{0&t}", {u"a  b"}, u"a&nbsp; b", true},
      {0x11, u"{0&x}", {u"a  b"}, u"a&#32; b", true},
      {0x11, u"<{0&T>", {u"a"}, u"<>", true},              // not closed: nothing
      {0x11, u"{0&", {u"a"}, u"", false},
  };
  for (const PlaceholderCase& c : cases) {
    TextBuffer b;
    b.AppendWideString(u"");
    const bool ok = AppendFormatV(b, c.flags, c.format, FormatArgs(c.args.data(), static_cast<int>(c.args.size())));
    EXPECT_EQ(WideOf(b), c.expected) << U16ToUtf8(c.format);
    EXPECT_EQ(ok, c.ok) << U16ToUtf8(c.format);
  }
}

// The kind bits say how an untagged 8-bit argument is read. Any value but
// the four kinds leaves that undecided, and the UTF-16 kind says the argument
// is not 8-bit: such an argument writes nothing and the developer is told.
// Arguments that carry their kind are written under every kind.
TEST(PlaceholderFormatTest, UntaggedTextUnderAKindThatDoesNotSayHowWritesNothing) {
  testsupport::RecordedDeveloperReports reports;
  for (uint32_t kind : {0x00u, 0x10u, 0x30u, 0x50u, 0xF0u}) {
    TextBuffer b;
    EXPECT_FALSE(AppendFormat(b, kind | 3, u"<{0}|{1}|{2}>", "\xC3\xA9", u"w", FormatArg::Latin1("\xE9")))
        << kind;
    EXPECT_EQ(WideOf(b), u"<|w|\u00E9>") << kind;
    const std::vector<std::string> lines = reports.Take();
    ASSERT_EQ(lines.size(), 1u) << kind;
    EXPECT_NE(lines[0].find("{0}: argument 1 is an 8-bit text"), std::string::npos) << lines[0];
  }
  for (uint32_t kind : {0x20u, 0x40u, 0x80u}) {
    TextBuffer b;
    EXPECT_TRUE(AppendFormat(b, kind | 1, u"<{0}>", "x")) << kind;
    EXPECT_EQ(WideOf(b), u"<x>") << kind;
  }
  EXPECT_TRUE(reports.lines.empty());
}

TEST(PlaceholderFormatTest, ReportFlagWordReachesLowerCaseEncoders) {
  SetReportEncodingFlags(kHtmlEncodeAscii);
  TextBuffer b;
  Format(b, 0x11, u"{0&t}|{0&x}|{0&j}", u"\u00E9 ");
  SetReportEncodingFlags(0);
  EXPECT_EQ(WideOf(b), u"&#233;&nbsp;|&#233;&#32;|\\xE9 ");
}

// A run whose log writer formats each line through a template of its own.
class TemplatedLogRun : public FakeReportRun {
 public:
  void AppendLogLine(const char16_t* text) override {
    TextBuffer line;
    AppendFormat(line, 0x11, u"> {0&Q}", text);
    FakeReportRun::AppendLogLine(WideOf(line).c_str());
  }
};

TEST(PlaceholderFormatTest, BadEncoderLetterIsLoggedToTheRunningReport) {
  TextBuffer b;
  EXPECT_FALSE(AppendFormat(b, 0x11, u"a{0&Q}b", u"x"));  // no report runs: nothing logged, no harm
  EXPECT_EQ(WideOf(b), u"a");

  FakeReportRun run;
  b.Clear();
  EXPECT_FALSE(AppendFormat(b, 0x11, u"a{0&Q}b", u"x"));
  EXPECT_EQ(WideOf(b), u"a");
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], u"Invalid encoding 'Q' in placeholder 0 of message a{0&Q}b.");
  // An index beyond the count is not a script error here: nothing is logged.
  AppendFormat(b, 0x11, u"{5}", u"x");
  EXPECT_EQ(run.lines.size(), 1u);

  // A bad letter in the log writer's own template is found while the first
  // error is being logged: it ends that line but is not logged in turn
  // (that would never end).
  {
    TemplatedLogRun templated;
    EXPECT_FALSE(AppendFormat(b, 0x11, u"{0&Z}", u"x"));
    ASSERT_EQ(templated.lines.size(), 1u);
    EXPECT_EQ(templated.lines[0], u"> ");
  }
  AppendFormat(b, 0x11, u"{0&Z}", u"x");
  EXPECT_EQ(run.lines.size(), 2u);
}

TEST(PlaceholderFormatTest, ClearingAndUtf8Forms) {
  TextBuffer b;
  b.AppendWideString(u"old");
  EXPECT_EQ(std::u16string(Format(b, 0x12, u"{1}-{0}", u"a", u"b")), u"b-a");
  EXPECT_EQ(std::u16string(FormatMarked(b, 0x11, "\xE2\x82\xAC{0}", 5)), u"\u20AC5");
  EXPECT_TRUE(AppendFormatMarked(b, 0x41, "+{0}", "x"));
  EXPECT_EQ(WideOf(b), u"\u20AC5+x");
  EXPECT_EQ(std::u16string(FormatV(b, 0, nullptr, FormatArgs())), u"");

  // The message layer's argument lists.
  const FormatArg margs[] = {FormatArg(u"w"), FormatArg("\xE9")};
  std::u16string s = u">";
  EXPECT_TRUE(AppendFormatToString(s, 0x22, u"{0}{1}", FormatArgs(margs)));
  EXPECT_EQ(s, u">w\u00E9");
}

// ---------------------------------------------------------------------------
// Script output

Variant TextVariant(const char16_t* text) { return Variant::Text(text); }

TEST(VariantFormatTest, ValuesAndPlaceholders) {
  std::vector<Variant> values = {TextVariant(u"zero"),
                                 Variant::Integer(VT_I2, -2),
                                 Variant::Integer(VT_I4, 40000),
                                 Variant::Integer(VT_INT, 7),
                                 Variant(),
                                 Variant::Error(0x80020004),
                                 Variant::Boolean(true),
                                 Variant::Real(2.5),
                                 Variant::Currency(123450),
                                 Variant::Date(36526.5),
                                 TextVariant(u"ten")};
  const SafeArray array(values);
  TextBuffer b;
  // "{}" after "{10}" asks for value 11: beyond the arguments, the end.
  EXPECT_FALSE(AppendFormatVariants(b, u"{0},{1},{2},{3},[{4}{5}],{6},{7},{8},{9},{10}|{}", &array));
  EXPECT_EQ(WideOf(b), u"zero,-2,40000,7,[],True,2.5,12.345,2000-01-01 12:00:00,ten|");

  EXPECT_EQ(std::u16string(FormatVariants(b, u"a{\\n}b{\\br}c", &array)), u"a\r\nb\r\nc");
  SetReportLineBreakText(u"<br>");
  EXPECT_EQ(std::u16string(FormatVariants(b, u"a{\\n}b", &array)), u"a<br>b");
  SetReportLineBreakText(u"\r\n");
  EXPECT_EQ(std::u16string(FormatVariants(b, u"{0&T}{{}", &array)), u"zero{}");
  EXPECT_EQ(std::u16string(FormatVariantsMarked(b, "\xC3\xA9{10}", &array)), u"\u00E9ten");
  EXPECT_EQ(std::u16string(FormatVariants(b, u"<{0&T>", &array)), u"<>");

  // A null array has no values; an array of two dimensions writes nothing.
  EXPECT_EQ(std::u16string(FormatVariants(b, u"plain", nullptr)), u"plain");
  const SafeArray matrix(2, values);
  EXPECT_FALSE(AppendFormatVariants(b, u"plain", &matrix));
  EXPECT_EQ(std::u16string(FormatVariants(b, u"plain", &matrix)), u"");
}

TEST(VariantFormatTest, ErrorsEndTheOutputAndReachTheLog) {
  const SafeArray array(std::vector<Variant>{TextVariant(u"a"), Variant::Null(), Variant::Object(nullptr)});
  FakeReportRun run;
  TextBuffer b;
  struct PlaceholderCase {
    const char16_t* format;
    std::u16string output;
    std::u16string log;
  };
  const PlaceholderCase cases[] = {
      {u"x{3}y", u"x", u"Placeholder 3 is beyond the arguments of message x{3}y."},
      {u"x{99999999999}y", u"x", u"Placeholder 100000000 is beyond the arguments of message x{99999999999}y."},
      {u"x{1}y", u"x", u"Argument 1 of message x{1}y cannot be converted to text."},
      {u"x{2}y", u"x", u"Argument 2 of message x{2}y cannot be converted to text."},
      {u"x{0&q}y", u"x", u"Invalid encoding 'q' in placeholder 0 of message x{0&q}y."},
      {u"x{\\t}y", u"x", u"Invalid escape sequence '\\t' in message x{\\t}y."},
  };
  for (const PlaceholderCase& c : cases) {
    run.lines.clear();
    b.Clear();
    EXPECT_FALSE(AppendFormatVariants(b, c.format, &array)) << U16ToUtf8(c.format);
    EXPECT_EQ(WideOf(b), c.output);
    ASSERT_EQ(run.lines.size(), 1u) << U16ToUtf8(c.format);
    EXPECT_EQ(run.lines[0], c.log);
  }
}

}  // namespace

namespace {

// Formats from language packs and scripts are not trusted: random formats
// over the characters that matter never break the formatters.
TEST(PlaceholderFormatTest, RandomFormatsStayInBounds) {
  const char16_t alphabet[] = {u'{', u'{', u'}', u'&', u'\\', u'0', u'1', u'9', u'n', u'b', u'r',
                               u'T', u'x', u'Q', u'a', u' ', u'<', 0xFFFF, 0xDC00, 0xD800};
  const SafeArray array(std::vector<Variant>{Variant::Text(u"v<0>"), Variant::Integer(VT_I4, 1), Variant::Null()});
  std::mt19937 gen(1234);
  for (int round = 0; round < 3000; ++round) {
    std::u16string format;
    const int n = static_cast<int>(gen() % 24);
    for (int i = 0; i < n; ++i) format.push_back(alphabet[gen() % (sizeof alphabet / sizeof alphabet[0])]);
    TextBuffer b;
    AppendFormatV(b, 0x100000 * (gen() % 2) + 0x3113, format.c_str(), FormatArgs());
    const FormatArg args[] = {FormatArg(u"a b"), FormatArg("\xC3\xA9"), FormatArg(7)};
    AppendFormatV(b, 0x43, format.c_str(), FormatArgs(args));
    AppendFormatVariants(b, format.c_str(), &array);
    ASSERT_EQ(b.GetLength() % 2, 0);
    EXPECT_EQ(b.GetWideChars()[b.GetLength() / 2], 0);
  }
}

}  // namespace
