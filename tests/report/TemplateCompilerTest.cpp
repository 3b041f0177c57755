// The template compiler as a table: the script and literal text it makes,
// the line map (also through include files), the escapes, white space in and
// out of "pre", markup and references in inline blocks (against Python's
// html.unescape), the include limits, bad directives and the encodings.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "report/TemplateCompiler.h"
#include "support/LogTexts.h"
#include "support/TestSupport.h"

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Files = std::map<std::u16string, std::string>;

// The lambda holds its own copy of the map, so the reader stays valid after the caller's files are
// gone. Names must match exactly, case included: "SELF.js" is not found when only "self.js" is
// there. The table still expects a cycle error for that pair, so the compiler has to notice the
// cycle, ignoring case, before a failed read is reported.
TemplateFileReader ReaderOf(const Files& files) {
  return [files](const std::u16string& name, std::string& bytes) {
    const auto found = files.find(name);
    if (found == files.end()) return false;
    bytes = found->second;
    return true;
  };
}

// Joins the texts with nothing between them; a line feed in an expected text therefore comes from
// the message itself.
std::string MessagesOf(const CompiledTemplate& t) {
  std::string all;
  for (const TemplateMessage& m : t.messages) all += U16ToUtf8(m.text);
  return all;
}

// "line" or "file:line" per script line, from line 1 on.
std::vector<std::string> MapOf(const CompiledTemplate& t) {
  std::vector<std::string> out;
  // Entry 0 of the map belongs to no script line, so a script of n lines has n + 1 entries.
  for (int32_t k = 1; k < static_cast<int32_t>(t.lines.size()); ++k) {
    int32_t line = 0;
    std::u16string file;
    t.MapLine(k, line, file);
    // An empty file name stands for the template itself, which is why "3" and "inc.js:3" are
    // different places.
    out.push_back(file.empty() ? std::to_string(line) : U16ToUtf8(file) + ":" + std::to_string(line));
  }
  return out;
}

// Every script line (ended by a line feed) has one entry of the map.
size_t ScriptLines(const std::u16string& script) {
  // Counting line feeds alone takes a CR LF pair as one line, the same as the bare line feeds
  // inside copied code.
  size_t n = 0;
  for (char16_t c : script) n += c == u'\n';
  return n;
}


}  // namespace

// Each row is compiled with a fresh compiler and log, then checked for result, script, literal
// text, line map and messages. Rows that must fail leave script, literal and map unchecked and
// look for part of the message instead.
TEST(TemplateCompilerTest, Table) {
  // A chain of includes f1.js -> f2.js -> ... : 16 deep compiles, 17 does not.
  Files chain;
  // Files 1 to 16 each include the next one on their second line; f17.js includes nothing, so only
  // the depth can make the chain fail.
  for (int k = 1; k <= 17; ++k)
    chain[Utf8ToU16("f" + std::to_string(k) + ".js")] =
        "f" + std::to_string(k) + "();\n" + (k < 17 ? "<%[@IncludeFile \"f" + std::to_string(k + 1) + ".js\"]%>" : "");
  Files chain16 = chain;
  // Replacing f16.js with a version that has no include ends the chain there, and f17.js is never
  // asked for.
  chain16[u"f16.js"] = "f16();\n";

  // inner.js starts with a UTF-8 mark that must not reach the script. a.js and b.js include each
  // other, and open.js stops one character short of the closing mark, so its block never ends.
  const Files includes = {
      {u"inc.js", "one();\ntwo();\n<%[@IncludeFile \"inner.js\"]%>\nthree();"},
      {u"inner.js", "\xEF\xBB\xBFin1();\nin2();"},
      {u"self.js", "a();\n<%[@includefile \"SELF.js\"]%>"},
      {u"a.js", "<%[@IncludeFile \"b.js\"]%>"},
      {u"b.js", "b();\n\n<%[@IncludeFile \"a.js\"]%>"},
      {u"bad.js", "x();\n<%[@Frobnicate]%>"},
      {u"open.js", "x();\n<%[@IncludeFile \"inner.js\"]%"},
  };

  struct Case {
    const char* what;
    std::string text;
    Files files;
    uint32_t mode;
    uint32_t result;
    const char16_t* script;  // null: not checked
    const char* literal;     // null: not checked
    std::vector<std::string> map;
    const char* message;  // a text the messages hold ("" : no messages at all)
  };
  // The JScript mode decides the form of the generated call: WriteTemplate(0,13); with it,
  // WriteTemplate 0,13 without it. Both modes clean inline blocks.
  const uint32_t js = TemplateCompiler::kModeJScript | TemplateCompiler::kModeCleanInline;
  const uint32_t vb = TemplateCompiler::kModeCleanInline;
  const std::vector<Case> cases = {
      {"no code: one statement for the whole file", "<p>Hello</p>\n", {}, js, 0, u"Report.WriteTemplate(0,13);\r\n",
       "<p>Hello</p>\n", {"1"}, ""},
      {"no code, other syntax", "<p>Hello</p>\n", {}, vb, 0, u"Report.WriteTemplate 0,13\r\n", "<p>Hello</p>\n", {"1"},
       ""},
      {"empty template", "", {}, js, 0, u"", "", {}, ""},
      {"escaped code opener", "a<%[[b]%>c", {}, js, 0, u"Report.WriteTemplate(0,9);\r\n", "a<%[b]%>c", {"1"}, ""},
      {"escaped inline opener", "x@[[y]@\n@[[", {}, js, 0, u"Report.WriteTemplate(0,9);\r\n", "x@[y]@\n@[", {"1"}, ""},
      {"escape next to real code", "<%[[<%[f()]%>", {}, js, 0,
       u"Report.WriteTemplate(0,3);\r\nf()\r\n", "<%[", {"1", "1"}, ""},
      {"code lines are mapped, literal after code starts where it stands", "A\n<%[ x=1;\ny=2; ]%>\nB\n<%[z]%>", {}, js, 0,
       u"Report.WriteTemplate(0,2);\r\n x=1;\ny=2; \r\nReport.WriteTemplate(2,3);\r\nz\r\n", "A\n\nB\n",
       {"1", "2", "3", "3", "5"}, ""},
      {"leading code blocks write no white space", "<%[a]%>\n  \t<%[b]%>\r\n@[c]@\nText", {}, js, 0,
       u"a\r\nb\r\nc\r\nReport.WriteTemplate(0,5);\r\n", "\nText", {"1", "2", "3", "3"}, ""},
      {"white space before an escaped inline opener is text", "<%[a]%>\n@[[x", {}, js, 0,
       u"a\r\nReport.WriteTemplate(0,4);\r\n", "\n@[x", {"1", "1"}, ""},
      {"white space after literal text is text", "T<%[a]%>\n<%[b]%>", {}, js, 0,
       u"Report.WriteTemplate(0,1);\r\na\r\nReport.WriteTemplate(1,1);\r\nb\r\n", "T\n", {"1", "1", "1", "2"}, ""},
      {"inline white space collapses outside pre", "x\n@[ a  \t\n\n  b ]@y", {}, js, 0,
       u"Report.WriteTemplate(0,2);\r\n a b \r\nReport.WriteTemplate(2,1);\r\n", "x\ny", {"1", "2", "4"}, ""},
      {"inline white space stays inside pre, with depth",
       "<PRE class=a><pre>@[ a \n b ]@</pre>@[ c \n d ]@</pre>@[ e \n f ]@", {}, js, 0,
       u"Report.WriteTemplate(0,18);\r\n a \n b \r\nReport.WriteTemplate(18,6);\r\n c \n d \r\nReport.WriteTemplate(24,6);\r\n"
       u" e f \r\n",
       nullptr, {"1", "1", "2", "2", "2", "3", "3", "3"}, ""},
      {"words that begin with pre are no pre", "<preview>@[ a \n b ]@<pre/>@[ c \n d ]@", {}, js, 0,
       u"Report.WriteTemplate(0,9);\r\n a b \r\nReport.WriteTemplate(9,6);\r\n c \n d \r\n", nullptr,
       {"1", "1", "2", "2", "3"}, ""},
      {"a closing pre without an opening one", "</pre>@[ a  b ]@", {}, js, 0,
       u"Report.WriteTemplate(0,6);\r\n a b \r\n", nullptr, {"1", "1"}, ""},
      {"inline markup: breaks become lines, other tags go", "@[a<br>b</P>c<span class='x'>d</span><!-- e\n -->f]@",
       {}, js, 0, u"a\nb\ncdf\r\n", "", {"1", "1", "1"}, ""},
      {"inline entities of an HTML editor", "@[Report.Write(&quot;A &amp; B&quot;)]@", {}, js, 0,
       u"Report.Write(\"A & B\")\r\n", "", {"1"}, ""},
      {"inline blocks uncleaned without the mode", "@[a  &amp;\n b]@", {}, TemplateCompiler::kModeJScript, 0,
       u"a  &amp;\n b\r\n", "", {"1", "2"}, ""},
      {"an include and its own lines, nested", "<p>\n<%[@IncludeFile \"inc.js\"]%>\n<%[after()]%>", includes, js, 0,
       u"Report.WriteTemplate(0,4);\r\none();\ntwo();\n\r\nin1();\nin2();\r\n\nthree();\r\nReport.WriteTemplate(4,1);\r\n"
       u"after()\r\n",
       "<p>\n\n", {"1", "inc.js:1", "inc.js:2", "inc.js:3", "inner.js:1", "inner.js:2", "inc.js:3", "inc.js:4", "2", "3"},
       ""},
      {"sixteen includes deep compile", "<%[@IncludeFile \"f1.js\"]%>", chain16, js, 0, nullptr, "", {}, ""},
      {"seventeen do not", "<%[@IncludeFile \"f1.js\"]%>", chain, js, kTemplateErrorIncludeDepth, nullptr, nullptr, {},
       "The include file 'f17.js' at line 2 of 'f16.js' is nested more than 16 include files deep"},
      {"a file that includes itself", "<%[@IncludeFile \"self.js\"]%>", includes, js, kTemplateErrorIncludeCycle,
       nullptr, nullptr, {}, "'SELF.js' includes itself: 'self.js' includes 'SELF.js' (line 2 of 'self.js')"},
      {"a cycle of two files", "x\n<%[@IncludeFile \"a.js\"]%>", includes, js, kTemplateErrorIncludeCycle, nullptr,
       nullptr, {}, "'a.js' includes 'b.js' includes 'a.js' (line 3 of 'b.js')"},
      {"a missing include", "\n\n<%[@ IncludeFile  \"nope.js\" ]%>", {}, js, kTemplateErrorIncludeRead, nullptr, nullptr,
       {}, "Unable to read file 'nope.js'. Line 3 (the skin has no such file)"},
      {"an unknown directive", "a\n<%[@Frobnicate x]%>", {}, js, kTemplateErrorDirective, nullptr, nullptr, {},
       "Invalid processing directive '@Frobnicate x' at line 2\n"},
      {"an include without quotes", "<%[@IncludeFile inc.js]%>", includes, js, kTemplateErrorDirective, nullptr, nullptr,
       {}, "Invalid processing directive '@IncludeFile inc.js' at line 1\n"},
      {"an include with more after the name", "<%[@IncludeFile \"inc.js\" now]%>", includes, js,
       kTemplateErrorDirective, nullptr, nullptr, {}, "Invalid processing directive"},
      {"an unknown directive inside an include", "<%[@IncludeFile \"bad.js\"]%>", includes, js, kTemplateErrorDirective,
       nullptr, nullptr, {}, "Invalid processing directive '@Frobnicate' at line 2 of 'bad.js'"},
      {"a block never closed", "a\n<%[ x", {}, js, kTemplateErrorUnclosed, nullptr, nullptr, {},
       "The code block opened at line 2 is never closed"},
      {"an inline block never closed", "@[ x ]", {}, js, kTemplateErrorUnclosed, nullptr, nullptr, {}, "never closed"},
      {"a block never closed inside an include", "<%[@IncludeFile \"open.js\"]%>", includes, js,
       kTemplateErrorUnclosed, nullptr, nullptr, {}, "at line 2 of 'open.js' is never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the compiler, which is given its address, so the log outlives it.
    LogControl log;
    TemplateCompiler compiler(ReaderOf(c.files), c.mode, &log);
    CompiledTemplate t;
    EXPECT_EQ(compiler.Compile(c.text, t), c.result);
    if (c.script) { EXPECT_EQ(U16ToUtf8(t.script), U16ToUtf8(c.script)); }
    if (c.literal) { EXPECT_EQ(t.literal, c.literal); }
    if (c.result == 0) {
      // Holds for each template that compiles, also for rows that give no script: a line without a
      // map entry, or an extra entry, would shift the places reported for errors further down.
      EXPECT_EQ(ScriptLines(t.script), t.lines.size() - 1);
      // An empty expected map counts only when a script is given, as for the empty template. The
      // row with sixteen includes gives neither, so its map is not compared.
      if (!c.map.empty() || c.script) { EXPECT_EQ(MapOf(t), c.map); }
    }
    const std::string messages = MessagesOf(t);
    // Searching for an empty text would succeed in any string, so rows that expect no messages
    // need an exact comparison.
    if (*c.message == 0) { EXPECT_EQ(messages, ""); }
    else { EXPECT_NE(messages.find(c.message), std::string::npos) << messages; }
    // The log must receive the same texts in the same order as the compiled template keeps.
    EXPECT_EQ(testsupport::LogText(log), messages);
  }
  // A script line past the map, or before it, maps to nothing.
  CompiledTemplate t;
  // A null reader will do, since this template includes nothing. Its script is one line, so 1 is
  // the only number that maps.
  TemplateCompiler(nullptr, 0).Compile("<%[a]%>", t);
  for (int32_t line : {-1, 0, 2, 1000}) {
    // Both outputs start with other values, which shows that MapLine resets them for an unknown
    // line instead of leaving them alone.
    int32_t mapped = 7;
    std::u16string file = u"x";
    t.MapLine(line, mapped, file);
    EXPECT_EQ(mapped, 0);
    EXPECT_EQ(file, u"");
  }
}

// Character references in inline blocks decode as browsers decode them:
// Python's html.unescape is the judge.
TEST(TemplateCompilerTest, ReferencesDecodeAsHtmlUnescapeDoes) {
  // The samples cover names with and without a semicolon, numbers at the edges of the valid
  // ranges, and double escapes. Decoding must happen once only: "&amp;lt;" becomes "&lt;" and not
  // "<".
  const std::vector<std::string> samples = {
      "&quot;", "&amp;", "&lt;", "&gt;", "&apos;", "&nbsp;", "&amp", "&ampx", "&ampx;", "&lt5", "&quotes;",
      "&nbspfoo", "&apos", "&apostrophe;", "&AMP;x", "&#65;", "&#065", "&#x41;", "&#X6a", "&#x;", "&#;", "&#",
      "&#0;", "&#13;", "&#10;x", "&#128;", "&#150;", "&#129;", "&#159;", "&#127;", "&#7;", "&#11;", "&#xD800;",
      "&#xDFFF;", "&#x10FFFF;", "&#x10FFFE;", "&#xFFFE;", "&#xFDD0;", "&#1114111;", "&#1114112;", "&#99999999999999999;",
      "&#x1F600;", "&#0x41;", "&#233;&#x20AC;", "&&amp;;", "&;", "&", "a&b", "&#38;amp;", "&amp;lt;",
      "&unknownname;", "&lt;&gt;&quot;&apos;", "&xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxamp;",
  };
  TempDir dir;
  std::ostringstream program;
  program << "import html, sys\nsamples = [";
  for (const std::string& s : samples) {
    program << "'";
    // Quotes and backslashes are escaped because each sample becomes a single-quoted Python
    // string.
    for (char c : s) program << (c == '\'' || c == '\\' ? "\\" : "") << c;
    program << "',";
  }
  // Each result ends in a zero byte, since a sample such as "&#10;x" decodes to a line feed and
  // lines could not separate the results. Writing to the byte buffer keeps Python from changing
  // line ends or applying the locale's encoding.
  program << "]\nfor s in samples:\n  sys.stdout.buffer.write(html.unescape(s).encode('utf-8', 'surrogatepass') + b'\\x00')\n";
  WriteFile(dir / "unescape.py", program.str());
  const auto python = RunCommand("python3 " + ShellQuote(dir / "unescape.py"));
  ASSERT_EQ(python.exitCode, 0);
  std::vector<std::string> expected;
  // Empty pieces are kept: "&#7;" decodes to nothing, and dropping its entry would pair all later
  // samples with the wrong result.
  for (size_t at = 0, end; (end = python.output.find('\0', at)) != std::string::npos; at = end + 1)
    expected.push_back(python.output.substr(at, end - at));
  // Stops here if the counts differ, because the loop below indexes expected by sample number.
  ASSERT_EQ(expected.size(), samples.size());
  for (size_t k = 0; k < samples.size(); ++k) {
    SCOPED_TRACE(samples[k]);
    CompiledTemplate t;
    ASSERT_EQ(TemplateCompiler(nullptr, TemplateCompiler::kModeCleanInline).Compile("@[" + samples[k] + "]@", t), 0u);
    ASSERT_GE(t.script.size(), 2u);
    // The last two characters are the CR LF the compiler adds after a block. White space that
    // comes from a reference must survive cleaning, so "&#10;x" keeps its line feed.
    EXPECT_EQ(U16ToUtf8(t.script.substr(0, t.script.size() - 2)), expected[k]);
  }
}

// The encoding of a template: marks, the meta element's charset, a charset
// that lies, and the warnings; every charset name the warning gives is one
// iconv knows.
TEST(TemplateCompilerTest, CharsetsAndSafeEncoding) {
  // The same word in two encodings: E9 alone is not valid UTF-8, while C3 A9 is. Whichever way a
  // template is read, its literal text must come out as the second form.
  const std::string cafe1252 = "caf\xE9";
  const std::string cafeUtf8 = "caf\xC3\xA9";
  auto meta = [](const std::string& charset) {
    return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">";
  };
  struct Case {
    const char* what;
    std::string text;
    uint32_t encoding;
    std::string literalEnd;  // what the literal text ends with (UTF-8)
    std::vector<std::string> messages;  // texts the messages hold, in order
  };
  // The lengths are given because the text holds zero bytes, at which a plain C string would end.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("c\0a\0f\0\xE9\0", 8);
  const std::string utf16be = std::string("\xFE\xFF", 2) + std::string("\0c\0a\0f\0\xE9", 8);
  const std::vector<Case> cases = {
      {"plain ASCII", "<p>x</p>", 65001 | kTemplateUnicodeSafe, "x</p>", {}},
      {"UTF-8 without a mark", cafeUtf8, 65001 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"UTF-8 mark, dropped from the text", "\xEF\xBB\xBF" + cafeUtf8, 65001 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"UTF-16 little-endian", utf16, 1200 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"UTF-16 big-endian", utf16be, 1201 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"meta utf-8", meta("utf-8") + cafeUtf8, 65001 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"html5 meta charset", "<META charset='UTF-8'>" + cafeUtf8, 65001 | kTemplateUnicodeSafe, cafeUtf8, {}},
      {"windows-1252 declared and used", meta("windows-1252") + cafe1252, 1252, cafeUtf8,
       {"The template uses the charset 'windows-1252' ('windows-1252', code page 1252) which is not suited for "
        "Unicode!\n\tPlease change to: <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n",
        "Safe Encoding Enabled\n"}},
      {"latin1 by another label", "<meta content=\"text/html;charset=Latin1\" http-equiv=content-type>" + cafe1252, 28591,
       cafeUtf8, {"'Latin1' (", "code page 28591) which is not suited", "Safe Encoding Enabled\n"}},
      {"a meta that says utf-8 over windows-1252 bytes", meta("utf-8") + "\n\n" + cafe1252, 1252, cafeUtf8,
       {"declares the charset 'utf-8' but line 3 is not UTF-8; the template is read as windows-1252",
        "which is not suited for Unicode", "Safe Encoding Enabled\n"}},
      {"a meta that says iso-8859-1 over UTF-8 text", meta("iso-8859-1") + cafeUtf8, 65001 | kTemplateUnicodeSafe,
       cafeUtf8, {"declares the charset 'iso-8859-1' but its text is UTF-8; the template is read as UTF-8"}},
      {"no meta and bytes that are not UTF-8", "a\n" + cafe1252, 1252, cafeUtf8,
       {"names no charset and line 2 is not UTF-8", "Safe Encoding Enabled\n"}},
      {"an unknown charset over UTF-8", meta("x-klingon") + cafeUtf8, 65001 | kTemplateUnicodeSafe, cafeUtf8,
       {"names the charset 'x-klingon', which Zarquel does not know; the template is read as UTF-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompiledTemplate t;
    ASSERT_EQ(TemplateCompiler(nullptr, TemplateCompiler::kModeJScript).Compile(c.text, t), 0u);
    EXPECT_EQ(t.encoding, c.encoding);
    // If the literal were shorter than the expected end, the subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(t.literal.size(), c.literalEnd.size());
    EXPECT_EQ(t.literal.substr(t.literal.size() - c.literalEnd.size()), c.literalEnd);
    const std::string all = MessagesOf(t);
    // The search goes on behind the previous match, so the texts must appear in this order. After
    // a miss the position stays, and the remaining texts are still looked for.
    size_t at = 0;
    for (const std::string& m : c.messages) {
      const size_t found = all.find(m, at);
      EXPECT_NE(found, std::string::npos) << "'" << m << "' in:\n" << all;
      if (found != std::string::npos) at = found + m.size();
    }
    if (c.messages.empty()) { EXPECT_EQ(all, ""); }
    // Comparing the whole text also requires the safe encoding line to be a message of its own;
    // any other message has colour 0.
    for (const TemplateMessage& m : t.messages)
      EXPECT_EQ(m.colour, m.text == u"Safe Encoding Enabled\n" ? kTemplateSafeEncodingColour : 0u);
  }

  // The names the warning gives for common labels are names iconv knows.
  const auto iconv = RunCommand("iconv -l");
  ASSERT_EQ(iconv.exitCode, 0);
  std::string known = " ";
  // Separators become spaces and letters capitals, so a name with a space on both sides can only
  // match a whole entry and not part of a longer one.
  for (char ch : iconv.output) known += (ch == ',' || ch == '\n' || ch == '/') ? ' ' : static_cast<char>(std::toupper(ch));
  known += ' ';
  for (const char* label : {"windows-1252", "iso-8859-1", "latin1", "ISO-8859-15", "windows-1251", "koi8-r",
                            "shift_jis", "euc-jp", "gb2312", "big5", "iso-8859-2", "windows-1250", "windows-1253",
                            "iso-8859-7", "windows-1256", "iso-8859-8", "euc-kr", "windows-874", "cp850"}) {
    SCOPED_TRACE(label);
    CompiledTemplate t;
    // The text is pure ASCII, which would also be valid UTF-8, yet the declared charset is kept
    // and the warning must still appear.
    ASSERT_EQ(TemplateCompiler(nullptr, 0).Compile(meta(label) + "ascii", t), 0u);
    const std::string all = MessagesOf(t);
    // The label's closing quote, a space, a bracket and another quote come just before the charset
    // name. Skipping these four characters and reading to the next quote takes windows-1252 out of
    // "'windows-1252' ('windows-1252', code page 1252)".
    const size_t open = all.find("' ('");
    ASSERT_NE(open, std::string::npos) << all;
    std::string name = all.substr(open + 4, all.find('\'', open + 4) - open - 4);
    for (char& ch : name) ch = static_cast<char>(std::toupper(ch));
    EXPECT_NE(known.find(" " + name + " "), std::string::npos) << name << " is not in iconv -l";
    EXPECT_NE(all.find("Safe Encoding Enabled"), std::string::npos);
  }
}
