/*
 * Checks the HTML, URL and JavaScript encoders and decoders by comparing their output with exact
 * expected UTF-16 text. Most tests walk a table of cases, run one encoder on a fresh TextBuffer
 * and read the result back through WideOf. Two tests also hand pairs of input and output to a
 * python3 process, so that an independent reader judges the encoding. The texts for those pairs
 * come from TrickyTexts and travel as JSON lines, which makes python3 a requirement of the run.
 * The encoders append to the buffer they are given, so tests that reuse one call Clear first or
 * expect the joined output.
 */
#include "foundation/text/Encoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/Unicode.h"
#include "support/Buffers.h"
#include "support/TestSupport.h"

namespace {

using testsupport::WideOf;
constexpr char16_t kHigh = 0xD83D;  // the halves of U+1F600
constexpr char16_t kLow = 0xDE00;

// Returns the whole buffer, including `before`, which goes in unencoded. Seeding it lets a test
// show that the encoder looks at what is already written when it meets a space or a separator
// passage.
std::u16string Html(const std::u16string& text, uint32_t flags, const std::u16string& before = u"") {
  TextBuffer b;
  if (!before.empty()) b.AppendWideString(before.c_str());
  HtmlEncodeN(b, text.data(), static_cast<int32_t>(text.size()), flags);
  // GetLength counts bytes, so half of it is the index of the terminating zero unit. An empty
  // buffer is not asked for its characters here.
  EXPECT_EQ(b.GetLength() == 0 ? 0 : b.GetWideChars()[b.GetLength() / 2], 0);
  return WideOf(b);
}

// A passage is opened and closed by the same two units, the mark and the kind, with the content
// between them.
std::u16string Passage(char16_t kind, const std::u16string& content = u"") {
  std::u16string p;
  p.push_back(kPassageMark);
  p.push_back(kind);
  p += content;
  p.push_back(kPassageMark);
  p.push_back(kind);
  return p;
}

std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

// The text as an ASCII JSON string literal (every other unit as \uXXXX, so
// that unpaired surrogates travel too).
std::string JsonString(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      // Seven bytes are used at most: the backslash, the u, four hex digits (a char16_t cannot
      // need more) and the terminating zero.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
      out += esc;
    }
  }
  return out + "\"";
}

// Runs a python3 check over pairs [input, output] written as JSON lines;
// the script prints one line per failing pair.
std::string RunPythonOverPairs(const std::vector<std::pair<std::u16string, std::u16string>>& pairs,
                               const std::string& check) {
  // `check` is pasted into the script as a Python expression over `original` and `produced`, and
  // may call units(). The number after "checked" counts the failing pairs, so full success reads
  // "checked 0\n". Failing pairs do not change the exit code; callers must compare the returned
  // output.
  testsupport::TempDir dir;
  std::string lines;
  for (const auto& [input, output] : pairs) lines.append("[").append(JsonString(input)).append(",").append(JsonString(output)).append("]\n");
  testsupport::WriteFile(dir / "pairs.json", lines);
  testsupport::WriteFile(dir / "check.py",
                         "import json, sys, ast, urllib.parse\n"
                         "def units(s):\n"
                         "    return s.encode('utf-16-le', 'surrogatepass')\n"
                         "bad = 0\n"
                         "for line in open(sys.argv[1]):\n"
                         "    original, produced = json.loads(line)\n"
                         "    if not (" + check + "):\n"
                         "        print('FAIL', repr(original), repr(produced))\n"
                         "        bad += 1\n"
                         "print('checked', bad)\n");
  auto r = testsupport::RunCommand("python3 " + testsupport::ShellQuote(dir / "check.py") + " " +
                                   testsupport::ShellQuote(dir / "pairs.json"));
  // Catches a missing python3 and an exception raised inside the check, which ends the script
  // before its last line.
  EXPECT_EQ(r.exitCode, 0);
  return r.output;
}

// Inputs that trouble encoders: every control character, markup, quotes,
// surrogates (paired and not), the line and paragraph separators, spaces.
std::vector<std::u16string> TrickyTexts() {
  std::vector<std::u16string> texts = {
      u"plain",
      u"a  b   c ",
      u" leading",
      u"<script>alert('x' + \"y\")</script>",
      u"a&b;c=d/e?f#g\\h",
      u"\u00E9t\u00E9 \u20AC \u2028\u2029 \uFEFF\uFFFE",
      Units({u'x', kHigh, kLow, u'y'}),
      Units({u'x', kHigh, u'y', kLow}),
      Units({kLow}),
      u"~!@$%^*()_+-={}[]|:;,.<>`",
      u"%41%zz%",
      u"\r\n\r\n",
  };
  std::u16string controls;
  // Starts at 1 because callers pass these texts through c_str(), where a zero unit would end the
  // text early.
  for (char16_t c = 1; c < 32; ++c) controls.push_back(c);
  controls += u"\x7F\u0080\u009F";
  texts.push_back(controls);
  return texts;
}

// ---------------------------------------------------------------------------
// HTML

TEST(HtmlEncodeTest, AttributeModeTable) {
  struct Case {
    std::u16string text;
    uint32_t flags;
    std::u16string expected;
  };
  // In this mode a space is written as &#32; at the start, at the end and before another space. In
  // "a   b" the first two spaces are each followed by a space and become references, while the
  // third precedes b and stays plain. The two flags lift the rule for the first and the last
  // space; "a  " with a plain trailing space still encodes its first one.
  const Case cases[] = {
      {u"", 0, u""},
      {u" a", 0, u"&#32;a"},
      {u" a", kHtmlEncodeKeepLeadingSpace, u" a"},
      {u"a b", 0, u"a b"},
      {u"a  b", 0, u"a&#32; b"},
      {u"a   b", 0, u"a&#32;&#32; b"},
      {u"a ", 0, u"a&#32;"},
      {u"a  ", kHtmlEncodePlainTrailingSpace, u"a&#32; "},
      {u"  ", 0, u"&#32;&#32;"},
      {u"\"&<>'", 0, u"&quot;&amp;&lt;&gt;&#39;"},
      {u"<script>alert('x')</script>", 0, u"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {u"a\tb", 0, u"a&#9;b"},
      {u"a\r\nb", 0, u"a&#10;b"},
      {u"a\nb\r\nc", 0, u"a&#10;b&#10;c"},        // LF first: every CR is dropped
      {u"a\rb\nc\r\rd", 0, u"a&#10;bc&#10;&#10;d"},  // CR first: every LF is dropped
      {u"\u00E9\u20AC\u2028", 0, u"\u00E9\u20AC\u2028"},
      {u"\u00E9\u20AC\u2028\x7F", kHtmlEncodeAscii, u"&#233;&#8364;&#8232;\x7F"},
      {Units({u'a', kHigh, kLow}), 0, Units({u'a', kHigh, kLow})},
      {Units({u'a', kHigh, kLow}), kHtmlEncodeAscii, u"a&#128512;"},
      {Units({u'a', kHigh, u'b', kLow}), 0, u"a\uFFFDb\uFFFD"},
      {Units({kLow, kHigh}), kHtmlEncodeAscii, u"&#65533;&#65533;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Html(c.text, c.flags), c.expected) << JsonString(c.text);

  // Every control character but tab, CR and LF as a numeric reference.
  for (char16_t c = 1; c < 32; ++c) {
    // The table above covers these three. CR would not fit the pattern below, since it comes out
    // as the line feed reference &#10; and not as &#13;.
    if (c == u'\t' || c == u'\r' || c == u'\n') continue;
    EXPECT_EQ(Html(std::u16string(1, c), 0), u"&#" + Utf8ToU16(std::to_string(c)) + u";");
  }
}

TEST(HtmlEncodeTest, BodyModeTexts) {
  const uint32_t body = kHtmlEncodeBody;
  EXPECT_EQ(Html(u" a", body), u"&nbsp;a");
  EXPECT_EQ(Html(u" a", body, u"x"), u"x a");          // a space after text is an ordinary space
  EXPECT_EQ(Html(u" a", body, u"x "), u"x &nbsp;a");   // ... but not after a space
  EXPECT_EQ(Html(u"a  b", body), u"a&nbsp; b");
  EXPECT_EQ(Html(u"a ", body), u"a&nbsp;");
  EXPECT_EQ(Html(u"a\nb\nc", body), u"a<br />b<br />c");
  // A tab widens to four non-breaking spaces here, whereas attribute mode keeps it as &#9;.
  EXPECT_EQ(Html(u"a\tb", body), u"a&nbsp;&nbsp;&nbsp;&nbsp;b");
  EXPECT_EQ(Html(u"\u00E9<", body | kHtmlEncodeAscii), u"&#233;&lt;");

  // The body forms write nothing at all for an empty text.
  TextBuffer b;
  HtmlEncodeBody(b, u"");
  HtmlEncodeBodyUtf8(b, nullptr);
  HtmlEncodeBodyPacked(b, "");
  EXPECT_EQ(b.GetLength(), 0);
  HtmlEncodeBodyUtf8(b, "\xC3\xA9 & b");
  // The leading 0xFF is not text: what comes out is the '<' after it. In the next call \xE9 has no
  // such lead byte and is read as the letter itself.
  HtmlEncodeBodyPacked(b, "\xFF<\0\0");
  HtmlEncodePacked(b, "\xE9", 0);
  EXPECT_EQ(WideOf(b), u"\u00E9 &amp; b&lt;\u00E9");
}

TEST(HtmlEncodeTest, Passages) {
  const uint32_t body = kHtmlEncodeBody;
  // The wanted number of separators is the value of the content unit, so this is the unit 2 and
  // not the digit '2'.
  const std::u16string two = Passage(kPassageSeparators, Units({2}));
  const std::u16string one = Passage(kPassageSeparators, Units({1}));
  // Separators: missing ones are added, present ones counted.
  EXPECT_EQ(Html(u"word" + two + u"next", body), u"word&nbsp; next");
  // The two spaces already present satisfy the count, so the result equals the line above, where
  // both had to be added.
  EXPECT_EQ(Html(u"word  " + two + u"next", body), u"word&nbsp; next");
  EXPECT_EQ(Html(u"word" + two + u"next", 0), u"word&#32; next");
  EXPECT_EQ(Html(u"word" + Passage(kPassageSeparators, Units({0})) + u"next", body), u"wordnext");
  // ... but none at the start of the output or after a line break.
  EXPECT_EQ(Html(one + u"a", body), u"a");
  // The passage again opens the input, but the buffer already holds x, so this is not the start of
  // the output and the separator is written.
  EXPECT_EQ(Html(one + u"a", body, u"x"), u"x a");
  EXPECT_EQ(Html(u"a\n" + one + u"b", body), u"a<br />b");

  // Upper-casing the next letter after skipping blanks.
  const std::u16string upper = Passage(kPassageUpperCase);
  EXPECT_EQ(Html(u"x" + upper + u"  abc", body), u"xAbc");
  EXPECT_EQ(Html(u"x" + upper + u" \u00E9lan", body), u"x\u00C9lan");
  EXPECT_EQ(Html(u"x" + upper + u"\u00E9lan", body | kHtmlEncodeAscii), u"x&#201;lan");
  // The pair is U+10428, whose capital is U+10400, or 66560 in decimal. It is written as a
  // reference even without the ASCII flag.
  EXPECT_EQ(Html(u"x" + upper + Units({0xD801, 0xDC28}) + u"b", body), u"x&#66560;b");  // above U+FFFF
  // The request is spent on the next character even if that has no upper case: the b after the
  // ampersand stays small, as does the one after the 9.
  EXPECT_EQ(Html(u"x" + upper + u"&b", body), u"x&amp;b");
  EXPECT_EQ(Html(u"x" + upper + u"9b", body), u"x9b");

  // Other passages are copied unencoded; an unclosed one ends the output.
  EXPECT_EQ(Html(u"a<" + Passage(u'A', u"<b>&nbsp;") + u"c", body), u"a&lt;<b>&nbsp;c");
  EXPECT_EQ(Html(std::u16string(u"a").append(Units({kPassageMark, 0xDC05})).append(u"b<"), body), u"a");
  // The mark is the last unit, so there is not even a kind to read after it.
  EXPECT_EQ(Html(std::u16string(u"a").append(Units({kPassageMark})), body), u"a");
}

TEST(HtmlEncodeTest, LineBreaksUtf8AndDecoding) {
  TextBuffer b;
  NormalizeLineBreaks(b, u"a\nb\r\nc\rd");
  // The first break is a bare LF, so LF counts as the break and each CR is dropped, which joins c
  // and d.
  EXPECT_EQ(WideOf(b), u"a\r\nb\r\ncd");
  b.Clear();
  NormalizeLineBreaks(b, u"a\r\nb\rc\n");
  // Here a CR comes first, so CR is the break and each LF is dropped, including the one at the
  // end.
  EXPECT_EQ(WideOf(b), u"a\r\nb\r\nc");
  EXPECT_EQ(Html(u"x\ny\rz", kHtmlEncodeLineBreaksOnly), u"x\r\nyz");

  const std::u16string smile = Units({u'<', kHigh, kLow});
  // The buffer still holds the text from above and is not cleared: this form replaces the contents
  // instead of appending.
  EXPECT_STREQ(HtmlEncodeToUtf8(b, (u"\u00E9 " + smile).c_str()), "&#233; &lt;&#128512;");
  // Compares pointers, not characters: an empty text yields the shared kEmptyText itself, and the
  // old contents are gone.
  EXPECT_EQ(HtmlEncodeToUtf8(b, u""), kEmptyText);
  EXPECT_EQ(b.GetLength(), 0);

  b.Clear();
  HtmlDecode(b, u"a&amp;b<br>c &lt;d&gt; &#233;<i>x</i>");
  EXPECT_EQ(WideOf(b), u"a&b\r\nc <d> \u00E9x");

  TextBuffer page;
  page.AssignString("<p><title>old</title></p>");
  page.ReplaceElementTextHtml("title", u"a<b & 'c'");
  EXPECT_STREQ(page.CStr(), "<p><title>a&lt;b &amp; &#39;c&#39;</title></p>");
}

TEST(HtmlEncodeTest, LinksAreEncodedAndSafe) {
  TextBuffer b;
  // Without an address there is no anchor, just the encoded text.
  AppendHtmlLink(b, u"", u"a<b", nullptr);
  EXPECT_EQ(WideOf(b), u"a&lt;b");
  b.Clear();
  AppendHtmlLink(b, u"http://x.org/a b?q=1 2&r=\"<x>\"", u"Link & co", u"class=\"c\"");
  EXPECT_EQ(WideOf(b), u"<a href=\"http://x.org/a%20b?q=1+2&r=%22%3Cx%3E%22\" class=\"c\">Link &amp; co</a>");
  b.Clear();
  // A null text shows the address as it was given, without percent escapes, and an empty attribute
  // string adds nothing to the tag.
  AppendHtmlLink(b, u"page 1.htm", nullptr, u"");
  EXPECT_EQ(WideOf(b), u"<a href=\"page%201.htm\">page 1.htm</a>");
}

// ---------------------------------------------------------------------------
// URLs

TEST(UrlEncodeTest, FormEncodingTable) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // Escaping works on UTF-8 bytes, so U+00E9 gives two escapes and U+1F600 four. The marks - _ . ~
  // are escaped too, though general URL rules would let them stand.
  const Case cases[] = {
      {u"a b", u"a+b"},
      {u"-", u"%2D"},
      {u"\u00E9", u"%C3%A9"},
      {Units({kHigh, kLow}), u"%F0%9F%98%80"},
      {Units({u'a', kHigh, u'b'}), u"ab"},  // an unpaired surrogate has no bytes
      {u"A-Z_09.~", u"A%2DZ%5F09%2E%7E"},
      {u"\x01\x1F\x7F", u"%01%1F%7F"},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    UrlEncode(b, c.text.c_str());
    EXPECT_EQ(WideOf(b), c.expected);
    // The narrow form writes 8-bit characters, so its result is widened before it is compared with
    // the same expectation.
    TextBuffer narrow;
    UrlEncodeNarrow(narrow, c.text.c_str());
    EXPECT_EQ(Utf8ToU16(narrow.CStr()), c.expected);
  }

  TextBuffer query;
  AppendQueryParam(query, "a", u"1");
  AppendQueryParam(query, "q", u"x y&\u00E9");
  AppendQueryParamUtf8(query, "u", "\xE2\x82\xAC");
  EXPECT_STREQ(query.CStr(), "a=1&q=x+y%26%C3%A9&u=%E2%82%AC");
  AppendQueryParamFromWindow(query, "w", nullptr);  // an empty window adds nothing
  EXPECT_STREQ(query.CStr(), "a=1&q=x+y%26%C3%A9&u=%E2%82%AC");
}

TEST(UrlEncodeTest, LinkEncodingTable) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // The first '?' or '#' switches the rules. Before it a space becomes %20 and a backslash a
  // slash; after it they become + and %5C. A percent sign followed by two hex digits is taken as
  // an existing escape and kept, while %zz and a cut-off %4 get their percent sign escaped as %25.
  const Case cases[] = {
      {u"a b?c d", u"a%20b?c+d"},
      {u"x#y z", u"x#y+z"},
      {u"a\\b?c\\d", u"a/b?c%5Cd"},
      {u"%41%zz%4", u"%41%25zz%254"},
      {u"!$&'()*+,-./:;=[]_~@", u"!$&'()*+,-./:;=[]_~@"},
      {u"\"<>^`{|}", u"%22%3C%3E%5E%60%7B%7C%7D"},
      {u"\u00E9\x7F\x01", u"%C3%A9%7F%01"},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    UrlEncodeKeepReserved(b, c.text.c_str());
    EXPECT_EQ(WideOf(b), c.expected) << JsonString(c.text);
  }
}

TEST(UrlEncodeTest, DecodingTable) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  // A percent sign without two hex digits after it stays text, so "%4%" is unchanged. Decoded
  // bytes that form a UTF-8 sequence are joined into one character.
  const Case cases[] = {
      {u"a+b%41%62", u"a bAb"},
      {u"%zz%4%", u"%zz%4%"},
      {u"%C3%A9|%E2%82%AC", u"\u00E9|\u20AC"},
      {u"\u00E9", u"\u00E9"},   // a lone Latin-1 byte stays itself
      {u"\u20AC\u4E2D", u"\u20AC\u4E2D"},  // characters above U+00FF are kept
      {Units({u'x', kHigh, kLow, u'%', u'4', u'1'}), Units({u'x', kHigh, kLow, u'A'})},
      {Units({u'x', kHigh, u'y'}), u"x\uFFFDy"},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    UrlDecode(b, c.text.c_str());
    EXPECT_EQ(WideOf(b), c.expected) << JsonString(c.text);
  }
}

TEST(UrlEncodeTest, PythonReadsWhatWeWriteAndWeReadWhatPythonWrites) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (const std::u16string& text : TrickyTexts()) {
    // Python compares code points; texts with unpaired surrogates have no
    // UTF-8 form to compare.
    if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; })) continue;
    TextBuffer b;
    UrlEncode(b, text.c_str());
    pairs.emplace_back(text, WideOf(b));
  }
  // With errors='strict' a malformed UTF-8 sequence raises an exception and fails the exit code
  // check, instead of turning into replacement characters.
  EXPECT_EQ(RunPythonOverPairs(pairs, "urllib.parse.unquote_plus(produced, errors='strict') == original"),
            "checked 0\n");

  // The other way: python's encoding of the same texts, decoded by us.
  testsupport::TempDir dir;
  std::string lines;
  for (const auto& pair : pairs) lines += JsonString(pair.first) + "\n";
  testsupport::WriteFile(dir / "texts.json", lines);
  // The script needs a real line break, since a Python for statement cannot follow a semicolon. It
  // uses double quotes only, because the shell argument is wrapped in single ones.
  auto r = testsupport::RunCommand(
      "python3 -c 'import json,sys,urllib.parse\n"
      "for l in open(sys.argv[1]): print(urllib.parse.quote_plus(json.loads(l), safe=\"\"))' " +
      testsupport::ShellQuote(dir / "texts.json"));
  ASSERT_EQ(r.exitCode, 0);
  size_t start = 0;
  for (const auto& pair : pairs) {
    const size_t end = r.output.find('\n', start);
    // Must stop the test: with npos, `end + 1` would wrap to 0 and the loop would read the first
    // line again.
    ASSERT_NE(end, std::string::npos);
    const std::u16string encoded = Utf8ToU16(r.output.substr(start, end - start));
    start = end + 1;
    TextBuffer b;
    UrlDecode(b, encoded.c_str());
    EXPECT_EQ(WideOf(b), pair.first) << JsonString(pair.first);
  }
}

// ---------------------------------------------------------------------------
// JavaScript

TEST(JavaScriptEscapeTest, Table) {
  struct Case {
    std::u16string text;
    uint32_t flags;
    std::u16string expected;
  };
  // In a run of spaces all but the last are escaped, and unlike in HTML a single space at the end
  // stays plain. U+2028 and U+2029 are escaped even without the ASCII flag, as JavaScript treats
  // them as line terminators.
  const Case cases[] = {
      {u"a   b", 0, u"a\\x20\\x20 b"},
      {u"a b ", 0, u"a b "},
      {u"<>&\"'\\", 0, u"\\x3C\\x3E\\x26\\x22\\x27\\\\"},
      {u"</script>", 0, u"\\x3C/script\\x3E"},
      {u"\n\t\r\x01\x1F", 0, u"\\n\\t\\x0D\\x01\\x1F"},
      {u"\u2028|\u2029", 0, u"\\u2028|\\u2029"},
      {u"\u00E9\u20AC\x7F", 0, u"\u00E9\u20AC\x7F"},
      {u"\u00E9\u20AC\x7F", kJavaScriptAscii, u"\\xE9\\u20AC\\x7F"},
      {Units({kHigh, kLow}), kJavaScriptAscii, u"\\uD83D\\uDE00"},
      {Units({kHigh, kLow}), 0, Units({kHigh, kLow})},
  };
  for (const Case& c : cases) {
    TextBuffer b;
    JavaScriptEscape(b, c.text.c_str(), c.flags);
    EXPECT_EQ(WideOf(b), c.expected) << JsonString(c.text);
  }
  for (char16_t c = 1; c < 32; ++c) {
    TextBuffer b;
    const char16_t text[2] = {c, 0};
    JavaScriptEscape(b, text, 0);
    EXPECT_EQ(WideOf(b)[0], u'\\') << static_cast<int>(c);
  }
}

TEST(JavaScriptEscapeTest, StringLiteralsReadBackAsTheText) {
  // Our escapes (\xHH, \uHHHH, \n, \t, \\) mean the same in a Python string
  // literal as in a JavaScript one; python reads each escaped text back.
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (const std::u16string& text : TrickyTexts()) {
    TextBuffer b;
    JavaScriptEscape(b, text.c_str(), kJavaScriptAscii);
    const std::u16string escaped = WideOf(b);
    EXPECT_TRUE(std::all_of(escaped.begin(), escaped.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; }));
    // The check below puts the text between double quotes, which works only while no raw quote is
    // left in it.
    EXPECT_EQ(escaped.find_first_of(u"<>\"'&"), std::u16string::npos);
    pairs.emplace_back(text, escaped);
  }
  EXPECT_EQ(RunPythonOverPairs(pairs, "units(ast.literal_eval('\"' + produced + '\"')) == units(original)"),
            "checked 0\n");
}

// ---------------------------------------------------------------------------
// Random texts (passage marks, surrogates, line breaks, escapes) through every
// encoder and decoder: nothing is read or written out of bounds and every
// output is terminated.

TEST(EncoderRobustnessTest, RandomTexts) {
  const char16_t alphabet[] = {kPassageMark, kPassageSeparators, kPassageUpperCase, 0xD800, 0xDC00, u' ',
                               u'\r', u'\n', u'\t', u'%', u'4', u'F', u'+', u'&', u'<', u'a', 0x00E9, 0x2028, 3};
  // The fixed seed makes each run produce the same texts, so a failure can be repeated.
  std::mt19937 gen(99);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int n = 1 + static_cast<int>(gen() % 30);
    for (int i = 0; i < n; ++i) text.push_back(alphabet[gen() % (sizeof alphabet / sizeof alphabet[0])]);
    // All the calls of a round append to this one buffer, so each starts behind the output of the
    // one before.
    TextBuffer b;
    const uint32_t flags = (gen() % 2 ? kHtmlEncodeBody : 0) | (gen() % 2 ? kHtmlEncodeAscii : 0);
    HtmlEncodeN(b, text.data(), static_cast<int32_t>(text.size()), flags);
    HtmlEncode(b, text.c_str(), flags);
    UrlEncode(b, text.c_str());
    UrlEncodeKeepReserved(b, text.c_str());
    UrlDecode(b, text.c_str());
    JavaScriptEscape(b, text.c_str(), flags);
    HtmlDecode(b, text.c_str());
    NormalizeLineBreaks(b, text.c_str());
    // An odd byte count would mean that some call wrote half a unit, and the index on the next
    // line would no longer point at the terminator.
    ASSERT_EQ(b.GetLength() % 2, 0);
    EXPECT_EQ(b.GetWideChars()[b.GetLength() / 2], 0);
  }
}

}  // namespace
