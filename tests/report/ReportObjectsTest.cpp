// The objects a report script talks to its run through (Report, Dic,
// ReportGenerator), each driven from a template of a one-page skin, and the
// skin's texts for the time of a run.

#include <gtest/gtest.h>

#include "foundation/dates/DatePhrases.h"
#include "foundation/services/EnumTables.h"
#include "objects/pictures/PictureRecord.h"
#include "platform/ImageCodecs.h"
#include "platform/PngStreamWriter.h"
#include "report/SkinTexts.h"
#include "report/TemplateCompiler.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;

namespace {

// The page a template writes (one page, "p.htm"), with the run's result.
struct Page {
  // Carries the run's result code, log and error list, so that a failed check can print the log
  // beside the text it compares.
  RunResult run;
  std::string text;
};

// Writes a throwaway skin, runs it over a generated document and reads the page back before the
// temporary folder goes out of scope; the returned Page holds copies and no path into that folder.
// An empty dictionary argument means that no Dictionary.xml is written at all, which is not the
// same case as a dictionary file with wrong content.
Page RunPage(const std::string& templ, const std::string& dictionary = "") {
  testsupport::TempDir dir;
  std::map<std::string, std::string> files{{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
                                           {"t.htm", templ}};
  if (!dictionary.empty()) files["Dictionary.xml"] = dictionary;
  WriteSkin(dir / "skin", files);
  auto document = GeneratedDocument(4);
  Page page;
  page.run = RunSkin(*document, dir / "skin", dir / "out");
  page.text = testsupport::ReadFile(dir / "out/p.htm");
  return page;
}

// Puts the code in one script block with no text around it, so the page holds just what the code
// writes and a test can compare the whole page.
std::string Script(const std::string& code) { return "<%[" + code + "]%>"; }

constexpr char kWords[] =
    "<?xml version=\"1.0\"?>\n<Dictionary>\n"
    "<Child T=\"child\" P=\"children\" C2=\"a pair of children\"/>\n"
    "<Cat T=\"cat\"/>\n"
    "<_Cardinal_3 T=\"three\"/>\n"
    "<_Ordinal_2 T=\"second\"/>\n"
    "<_OrdinalFormat_ T=\"{}th\"/>\n<_OrdinalFormat_1 T=\"{}st\"/>\n<_OrdinalFormat_2 T=\"{}nd\"/>\n"
    "<Greeting T=\"Hello, {0} and {1}\"/>\n"
    "<cat T=\"second cat\"/>\n"
    "</Dictionary>\n";

}  // namespace

// Covers the order in which a text is chosen. 'Child' with 2 has its own C2 text, which wins over
// number plus plural; 'Cat' with 3 joins _Cardinal_3 and the made plural into "three cats"; 'Cat'
// with 4 finds no number word and gives "4 cats". A count of 0 gives an empty text. For ordinals,
// 11, 12 and 112 take the general "{}th" although they end in 1 or 2, while 21 takes the form kept
// for 1.
TEST(ReportObjects, DictionaryPluralsOrdinalsAndLookups) {
  const struct {
    // A script expression, not a statement: the loop puts it inside Report.Write( ... ).
    const char* code;
    const char* expected;
  } cases[] = {
      {"Dic.Plurial('Child', 1)", "child"},
      {"Dic.Plurial('Child', 2)", "children"},
      {"Dic.Plurial('Cat', 2)", "cats"},
      {"Dic.Plurial('Cat', 0)", ""},
      {"Dic.PlurialCount('Cat', 3)", "3 cats"},
      {"Dic.PlurialCardinal('Cat', 3)", "three cats"},
      {"Dic.PlurialCardinal('Child', 2)", "a pair of children"},
      {"Dic.PlurialCardinal('Cat', 4)", "4 cats"},
      {"Dic.Cardinal(3)", "three"},
      {"Dic.Cardinal(0)", ""},
      {"Dic.Ordinal(2)", "second"},
      {"Dic.OrdinalFormatted(1)", "1st"},
      {"Dic.OrdinalFormatted(11)", "11th"},
      {"Dic.OrdinalFormatted(12)", "12th"},
      {"Dic.OrdinalFormatted(13)", "13th"},
      {"Dic.OrdinalFormatted(21)", "21st"},
      {"Dic.OrdinalFormatted(112)", "112th"},
      {"Dic.Lookup('CAT')", "cat"},
      {"Dic('cat')", "cat"},
      {"Dic.Lookup2('None', 'Cat')", "cat"},
      {"Dic.LookupEx('C', 'at')", "cat"},
      {"Dic.LookupEx('Cat', '')", "cat"},
      {"Dic.Peek('None')", ""},
      {"Dic.FormatString('Greeting', ['Ann', 'Bob'])", "Hello, Ann and Bob"},
      {"Dic.FormatPhrase('Greeting', ['Ann', 'Bob'])", "Hello, Ann and Bob"},
  };
  // Every case has a run of its own, so a script that fails spoils one comparison and the others
  // still report.
  for (const auto& c : cases) {
    const Page page = RunPage(Script(std::string("Report.Write(") + c.code + ");"), kWords);
    EXPECT_EQ(page.text, c.expected) << c.code << "\n" << page.run.Log();
  }
}

// A duplicate key keeps the first text and logs one warning with its line;
// a missing key logs an error naming the method and the key, and the
// script goes on.
TEST(ReportObjects, DictionaryDuplicatesAndMissingKeysAreLogged) {
  // Keys are matched without regard to case, so 'cat' finds the earlier 'Cat' entry and "second
  // cat" is dropped. A failed lookup returns undefined, which the script's + turns into the word
  // "undefined"; the closing "end" shows that no exception was thrown.
  const Page page = RunPage(Script("Report.Write(Dic.Lookup('cat') + '|' + Dic.Lookup('Nope') + '|' + "
                                   "Dic.Lookup2('No1', 'No2') + '|end');"),
                            kWords);
  EXPECT_EQ(page.text, "cat|undefined|undefined|end");
  int warnings = 0;
  // Adds 1 for a line that holds the phrase and 0 for the others, so a warning logged twice would
  // fail the check as well as a missing one.
  for (const std::string& line : page.run.log) warnings += line.find("already in the dictionary") != std::string::npos;
  EXPECT_EQ(warnings, 1) << page.run.Log();
  EXPECT_TRUE(page.run.Logged("Line 11: The entry 'cat'")) << page.run.Log();
  EXPECT_TRUE(page.run.Logged("Lookup(\"Nope\")")) << page.run.Log();
  EXPECT_TRUE(page.run.Logged("Lookup2(\"No1\", \"No2\")")) << page.run.Log();
}

TEST(ReportObjects, DictionaryWithAWrongRootIsReportedAndTheRunGoesOn) {
  // The file does hold a Cat entry, but under the wrong root nothing of it is taken. Peek then
  // gives an empty text and Plurial gives undefined, which is how the two differ on a missing key.
  const Page page = RunPage(Script("Report.Write(Dic.Peek('Cat') + '|' + Dic.Plurial('Cat', 2));"),
                            "<Words><Cat T=\"cat\"/></Words>");
  // A rejected dictionary does not count as a failed run: the result is still 1 and the page is
  // written.
  EXPECT_EQ(page.run.result, 1);
  EXPECT_EQ(page.text, "|undefined");
  EXPECT_TRUE(page.run.Logged("root element is not <Dictionary>")) << page.run.Log();
}

// Positions outside the buffer are clamped to its ends: inserting at -5 puts the text first, at 99
// last. BufferRemoveAt accepts its two positions in either order, so (5, 2) and (2, 5) both cut
// "cde" out of "abcdefgh". Buffer does not swap them: (4, 2) gives an empty text. Setting
// BufferLength can shorten the buffer but not lengthen it, so after 50 it still reads 6.
TEST(ReportObjects, BufferEditing) {
  // The three-part writers write nothing when the middle part is empty, so an empty value leaves
  // no stray tags. WriteT3 escapes the middle part alone and keeps the outer two as markup, while
  // WriteText3 escapes all three. In a phrase, {?0} keeps its bracket when argument 0 has text,
  // and {!} marks the bracket used otherwise; WritePhrase also escapes its result, hence
  // "&lt;x&gt;".
  const struct {
    // Whole statements here, so a case can write, edit the buffer and then write what it read
    // back.
    const char* code;
    const char* expected;
  } cases[] = {
      {"Report.Write('abcdef'); Report.BufferInsertAt(0x40000000, 'X');", "abcdefX"},
      {"Report.Write('abcdef'); Report.BufferInsertAt(2, 'X');", "abXcdef"},
      {"Report.Write('abcdef'); Report.BufferInsertAt(-5, 'X');", "Xabcdef"},
      {"Report.Write('abcdef'); Report.BufferInsertAt(99, 'X');", "abcdefX"},
      {"Report.Write('abcdefgh'); Report.BufferRemoveAt(5, 2);", "abfgh"},
      {"Report.Write('abcdefgh'); Report.BufferRemoveAt(2, 5);", "abfgh"},
      {"Report.Write('abcdef'); Report.BufferRemoveAt(-3, 99);", ""},
      {"Report.Write('abcdef'); Report.BufferLength = 2;", "ab"},
      {"Report.Write('abcdef'); Report.BufferLength = 50; Report.Write(Report.BufferLength);", "abcdef6"},
      {"Report.Write('abcdef'); var b = Report.Buffer(2, 4); Report.Write('|' + b);", "abcdef|cd"},
      {"Report.Write('abcdef'); var b = Report.Buffer(4, 2); Report.Write('|' + b);", "abcdef|"},
      {"Report.Write('abcdef'); var b = Report.Buffer(3); Report.Write('|' + b);", "abcdef|def"},
      {"Report.Write('abcdef'); var b = Report.Buffer(-9, 99); Report.Write('|' + b);", "abcdef|abcdef"},
      {"Report.Write('abcdef'); var b = Report.Buffer(99, 100); Report.Write('|' + b);", "abcdef|"},
      {"Report.WriteTemplate(0, 99999); Report.WriteTemplate(-1, 2); Report.Write('.');", "."},
      {"Report.Write3('<', '', '>'); Report.WriteText3('<', '', '>'); Report.WriteT3('<', '', '>');", ""},
      {"Report.WriteT3('<b>', 'a&b', '</b>'); Report.WriteText3('<', 'x', '>');", "<b>a&amp;b</b>&lt;x&gt;"},
      {"Report.WriteBr('a'); Report.TagBr = '|'; Report.WriteTextBr('b'); Report.WriteLn('c');", "a<br />b|c\r\n"},
      {"Report.WriteFormatted('{1}-{0}', ['a', 'b']);", "b-a"},
      {"Report.WritePhrase('[{?0}yes][{!}no]', ['']);", "no"},
      {"Report.WritePhrase('[{?0}<{0}>]', ['x']);", "&lt;x&gt;"},
      {"Report.Write(Report.LoopIndex + '|' + Report.LoopItemCount + '|' + Report.FileTemplate + '|' + "
       "Report.FileOutput + '|' + Util.IsNothing(Report.LoopItem));",
       "-1|0|t.htm|p.htm|true"},
  };
  for (const auto& c : cases) {
    // A fresh run for each case also keeps settings such as TagBr from reaching the next one.
    const Page page = RunPage(Script(c.code));
    EXPECT_EQ(page.text, c.expected) << c.code << "\n" << page.run.Log();
  }
}

TEST(ReportObjects, SafeEncodingAndTextModes) {
  EXPECT_EQ(RunPage(Script("Report.WriteText('\\u00e9\\u4e2d');")).text, "&#233;&#20013;");
  // Switching the encoding off writes the character as UTF-8, here the two bytes C3 A9, but "<" is
  // still escaped.
  EXPECT_EQ(RunPage(Script("Report.BufferSafeEncoding = false; Report.WriteText('\\u00e9<');")).text, "\xC3\xA9&lt;");
  // A boolean handed straight to Report.Write comes out as "True" with a capital; one joined to a
  // string first is converted by the script language and reads "true". Expected texts in this file
  // depend on which of the two happens.
  EXPECT_EQ(RunPage(Script("Report.Write(Report.BufferSafeEncoding);")).text, "True");
}

// Distinct errors only; "#RRGGBB" becomes the log's colour form (blue in the
// low byte... red in the low byte); anything else the comment colour.
TEST(ReportObjects, LogCallsAndTheirColours) {
  testsupport::TempDir dir;
  WriteSkin(dir / "skin",
            {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
             {"t.htm", Script("Report.LogError('same'); Report.LogError('same'); Report.LogError('');"
                              "Report.LogError('other');"
                              "Report.LogComment('red', '#FF0000'); Report.LogComment('blue', '#0000ff');"
                              "Report.LogComment('bad', '#12345'); Report.LogComment('bad2', '123456#');"
                              "Report.LogComment('bad3', '#GG0000'); Report.LogWarning('careful');"
                              "Report.LogTickCountDelta('t=');")}});
  auto document = GeneratedDocument(1);
  // The generator is driven directly here, to reach its coloured log lines, so the test makes the
  // output folder and the storage itself.
  fs::create_directories(dir / "out");
  CFileStorage target;
  target.SetFolder(Utf8ToU16(dir / "out").c_str());
  ReportGenerator generator(*document, Utf8ToU16(dir / "skin"));
  ASSERT_EQ(generator.RunReport(target), 1);
  // Four LogError calls leave two entries: the repeated 'same' is kept once and the empty text is
  // dropped. The order is that of the first appearance.
  EXPECT_EQ(generator.Errors(), (std::vector<std::u16string>{u"same", u"other"}));
  // Keyed by text, so the script gives each comment a text of its own; two lines with the same
  // text would leave just the later colour.
  std::map<std::string, uint32_t> colours;
  bool ticked = false;
  for (const ReportLogLine& line : generator.LogLines()) {
    colours[U16ToUtf8(line.text)] = line.colour;
    // The size test asks for something between the parts: "t=" and "ms\n" take 5 characters, so a
    // sixth must be the count itself.
    ticked |= line.text.rfind(u"t=", 0) == 0 && line.text.size() > 5 && line.text.substr(line.text.size() - 3) == u"ms\n";
  }
  // The bytes are turned round: "#FF0000" has red first, while the log's value has it in the low
  // byte, giving 0x0000FF.
  EXPECT_EQ(colours["red"], 0x0000FFu);
  EXPECT_EQ(colours["blue"], 0xFF0000u);
  // The three bad forms are five digits, the mark at the end instead of the start, and letters
  // that are not hexadecimal.
  for (const char* bad : {"bad", "bad2", "bad3"}) EXPECT_EQ(colours[bad], kReportColourComment) << bad;
  EXPECT_TRUE(colours.count("careful"));
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(generator.Statistics().generated.load() == 1);
  // The closing line counts the distinct errors.
  bool counted = false;
  for (const ReportLogLine& line : generator.LogLines()) counted |= line.text == u"2 errors occurred while generating the report\n";
  EXPECT_TRUE(counted);
}

// Write failures: a refused existing file is a skipped page, any other
// failure an error naming the file; an unreachable network ends the run.
TEST(ReportObjects, WriteErrors) {
  auto document = GeneratedDocument(1);
  const struct {
    uint32_t code;
    int32_t skipped;
    size_t errors;
    int32_t abortLevel;
  } cases[] = {{183, 1, 0, 0}, {5, 0, 1, 0}, {112, 0, 1, 0}, {12007, 0, 1, 3}, {12029, 0, 1, 3}};
  for (const auto& c : cases) {
    // No run is started, so the skin folder need not exist. A new generator per code makes the
    // counts start from zero.
    ReportGenerator generator(*document, u"/nonexistent");
    generator.HandleWriteError(c.code, u"page.htm");
    // The same failure twice separates the two ways of counting: skipped pages add up, so 183 ends
    // at 2, while the identical error text is stored once.
    generator.HandleWriteError(c.code, u"page.htm");
    EXPECT_EQ(generator.Statistics().skipped.load(), c.skipped * 2) << c.code;
    EXPECT_EQ(generator.Errors().size(), c.errors) << c.code;
    // The guard is needed because a skipped page leaves the error list empty. Position 0 means the
    // text has to begin with this sentence; more may follow it.
    if (c.errors) { EXPECT_EQ(generator.Errors()[0].find(u"Unable to write file 'page.htm'."), 0u) << c.code; }
    // The codes 12007 and 12029 raise the level to 3; the others leave it at 0, so the remaining
    // pages would still be written.
    EXPECT_EQ(generator.GetAbortLevel(), c.abortLevel) << c.code;
  }
  // A page written into a folder that cannot be made: logged, the run goes on.
  testsupport::TempDir dir;
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"blocked/p.htm\" />"
                                                 "<Report Template=\"t.htm\" OutputFile=\"q.htm\" />")},
                           {"t.htm", "x"}});
  fs::create_directories(dir / "out");
  // A plain file takes the name of the folder that the first page needs, so that folder cannot be
  // created.
  testsupport::WriteFile(dir / "out/blocked", "a file where the folder would be");
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  EXPECT_EQ(run.result, 1);
  ASSERT_EQ(run.errors.size(), 1u) << run.Log();
  EXPECT_NE(run.errors[0].find("Unable to write file 'blocked/p.htm'"), std::string::npos) << run.errors[0];
  // The second page comes after the failed one in Config.xml, so its text proves that the run
  // carried on.
  EXPECT_EQ(testsupport::ReadFile(dir / "out/q.htm"), "x");
}

TEST(ReportObjects, GeneratorPathsFilesAndAxis) {
  const Page page = RunPage(Script(
      "Report.Write(ReportGenerator.SoftwareVersion + '|' + ReportGenerator.SkinName + '|' + ReportGenerator.SkinVersion + "
      "'|' + ReportGenerator.SkinLanguage + '|' + ReportGenerator.ExtraFiles('familytree.XML') + '|');"
      "ReportGenerator.NegateAxisY = true; Report.Write(ReportGenerator.NegateAxisY + '|');"
      "ReportGenerator.NegateAxisY = false; Report.Write(ReportGenerator.NegateAxisY + '|');"
      "Report.Write(ReportGenerator.FileGetText('t.htm').length > 10);"
      "Report.Write('|' + ReportGenerator.FileGetText('missing.txt'));"
      "Report.Write('|' + ReportGenerator.FileUpload('/nonexistent/file', 'x.txt'));"
      "Report.Write('|' + ReportGenerator.PagesGenerated);"
      "try { ReportGenerator.FileWrite('x.png', 'not a picture'); } catch (e) { Report.Write('|refused'); }"));
  // The empty place after EN is ExtraFiles, which has nothing for that name. A missing file reads
  // as undefined, an upload without a source gives -1, and PagesGenerated is still 0 because the
  // page being written is not counted until its script is done.
  EXPECT_EQ(page.text, "3.0.0.7|Test|2.5|EN||true|false|True|undefined|-1|0|refused") << page.run.Log();
}

// ReportGenerator.Document (and any object's Document) tells a script the
// run's text direction (the mark the job puts on its copy) and the
// document's title; a script cannot turn the direction over.
TEST(ReportObjects, TheRunsDocumentTellsItsDirectionAndCannotBeChanged) {
  testsupport::TempDir dir;
  WriteSkin(dir / "skin",
            {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
             {"t.htm", Script("var d = ReportGenerator.Document;"
                              "Report.Write(d.IsTextDirectionRTL + '|' + typeof d.IsTextDirectionRTL + '|' + d.Title);"
                              "try { d.IsTextDirectionRTL = !d.IsTextDirectionRTL; Report.Write('|changed'); }"
                              " catch (e) { Report.Write('|refused'); }"
                              "Report.Write('|' + ReportGenerator.Document.IsTextDirectionRTL);"
                              // Any object's Document is the same document.
                              "Report.Write('|' + Individuals(0).Document.IsTextDirectionRTL);")}});
  // One skin serves both directions; the document is made anew each time, so the flag and the
  // title of one pass cannot leak into the other.
  for (const bool rightToLeft : {false, true}) {
    auto document = GeneratedDocument(2);
    document->SetGlobalFlag(kGlobalRightToLeft, rightToLeft);
    testsupport::SetGeneratedText(*document, *document, CGlobal::kPropTitle, "Les Dupont");
    // Separate output folders keep the second run from meeting the first run's p.htm.
    const std::string out = dir / (rightToLeft ? "rtl" : "ltr");
    const RunResult run = RunSkin(*document, dir / "skin", out);
    // Lower case, because the script joins the flag to a string before writing it.
    const std::string flag = rightToLeft ? "true" : "false";
    // The assignment has to throw: "refused" comes from the catch. The flag read again afterwards,
    // and once more through an individual, must still have its first value.
    EXPECT_EQ(testsupport::ReadFile(out + "/p.htm"), flag + "|boolean|Les Dupont|refused|" + flag + "|" + flag)
        << run.Log();
  }
}

TEST(TemplateCompiler, BlocksEscapesIncludesAndLines) {
  // Stands in for the skin folder: it knows one file, and its false for other names is what makes
  // the missing include fail further down.
  const TemplateFileReader reader = [](const std::u16string& name, std::string& bytes) {
    if (name != u"inc.js") return false;
    bytes = "var a = 1;\nvar b = 2;";
    return true;
  };
  // WriteTemplate's numbers are a start and a length in the literal, not in the template: "q", a
  // block and "r" leave the literal "qr" with the calls (0,1) and (1,1). A doubled bracket writes
  // the opening mark as text, so "a<%[[b" becomes the 5 characters "a<%[b". White space alone
  // between two blocks is dropped. In the @[ form, entities are decoded first, so &quot; reaches
  // the script as a quote.
  const struct {
    const char* templ;
    const char* script;
    const char* literal;
  } cases[] = {
      {"plain text\nline 2", "Report.WriteTemplate(0,17);\r\n", "plain text\nline 2"},
      {"a<%[[b", "Report.WriteTemplate(0,5);\r\n", "a<%[b"},
      {"a@[[b", "Report.WriteTemplate(0,4);\r\n", "a@[b"},
      {"<%[x();]%>\n  <%[y();]%>z", "x();\r\ny();\r\nReport.WriteTemplate(0,1);\r\n", "z"},
      {"q<%[x();]%>r", "Report.WriteTemplate(0,1);\r\nx();\r\nReport.WriteTemplate(1,1);\r\n", "qr"},
      {"@[Report.Write(&quot;a&amp;b&quot;);]@", "Report.Write(\"a&b\");\r\n", ""},
      {"<%[@IncludeFile \"inc.js\"]%>", "var a = 1;\nvar b = 2;\r\n", ""},
  };
  for (const auto& c : cases) {
    CompiledTemplate compiled;
    std::u16string error;
    // 0 means success; stopping here avoids comparing the output of a failed compile.
    ASSERT_EQ(CompileTemplate(c.templ, true, reader, compiled, error), 0u) << c.templ;
    EXPECT_EQ(U16ToUtf8(compiled.script), c.script) << c.templ;
    EXPECT_EQ(compiled.literal, c.literal) << c.templ;
  }
  // Lines: script line 3 is template line 4 ("noSuch" after two lines of
  // text and the block's first line).
  CompiledTemplate compiled;
  std::u16string error;
  ASSERT_EQ(CompileTemplate("a\nb\n<%[\nnoSuch();\n]%>", true, reader, compiled, error), 0u);
  int32_t line = 0;
  std::u16string file;
  compiled.MapLine(3, line, file);
  EXPECT_EQ(line, 4);
  ASSERT_EQ(CompileTemplate("<%[@IncludeFile \"inc.js\"]%>", true, reader, compiled, error), 0u);
  // Lines that came from an include are reported with that file's own name and numbering, so an
  // error in shared code points to where it can be edited.
  compiled.MapLine(2, line, file);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(file, u"inc.js");
  // Failures.
  for (const char* bad : {"<%[@IncludeFile \"missing.js\"]%>", "<%[@Whatever]%>", "<%[never closed"})
    EXPECT_NE(CompileTemplate(bad, true, reader, compiled, error), 0u) << bad;
}

// The skin's texts are the run's: installed on the calling thread, and
// every text back to the program's after, also when two skins follow each
// other.
TEST(SkinTexts, ApplyAndRestore) {
  // Skin a changes a few texts and leaves two of them empty, b changes a single one, and wrong is
  // for input that must not load. The enumeration is spelled "gender" in a and "Gender" in b, and
  // both have to be found.
  SkinDictionary a, b, wrong;
  ASSERT_TRUE(a.Load("<Dictionary><ReportGenerator><_NoName T=\"(nobody)\"/><_Husband T=\"\"/><_Wife T=\"Spouse\"/>"
                     "</ReportGenerator><DateFormatting><FmtDateRange><FmtSince T=\" from {} on\"/></FmtDateRange>"
                     "<FmtDateNarrative><FmtY T=\"\"/></FmtDateNarrative></DateFormatting>"
                     "<Enumerations><gender _Blank=\"(blank)\"><M T=\"Man\"/></gender></Enumerations></Dictionary>"));
  ASSERT_TRUE(b.Load("<Dictionary><Enumerations><Gender><F T=\"Woman\"/></Gender></Enumerations></Dictionary>"));
  EXPECT_FALSE(wrong.Load("<Words/>"));
  EXPECT_FALSE(wrong.Load("not xml <"));
  EXPECT_EQ(a.GetReportText("_Wife"), std::string("Spouse"));
  // An absent key gives a null pointer, so a caller can tell it from a text.
  EXPECT_EQ(a.GetReportText("_Absent"), nullptr);

  // Taken before a skin is applied and kept as string copies, so later changes to the installed
  // texts cannot alter what the checks compare with.
  const std::string male = EnumTextFromId(1, Enums::Gender), female = EnumTextFromId(2, Enums::Gender);
  const DatePhrases builtIn = GetDatePhrases();
  {
    // The inner scope is part of the test: leaving it runs the context's destructor, which the
    // checks after the brace rely on.
    SkinTextContext context;
    context.ApplySkinTexts(&a);
    EXPECT_EQ(GetReportTexts().noName, "(nobody)");
    EXPECT_EQ(GetReportTexts().husband, "Husband");  // an empty text keeps the built-in one
    EXPECT_EQ(GetReportTexts().wife, "Spouse");
    EXPECT_EQ(GetDatePhrases().since, u" from {} on");
    EXPECT_EQ(GetDatePhrases().until, builtIn.until);
    // The skin has an FmtY entry, but an empty one, so the built-in text stays, as it does for the
    // husband.
    EXPECT_EQ(GetDatePhrases().narrative.y, builtIn.narrative.y);
    EXPECT_EQ(GetDatePhrases().narrative.ymd, builtIn.narrative.ymd);
    EXPECT_EQ(std::string(EnumTextFromId(1, Enums::Gender)), "Man");
    // A skin replaces single entries of an enumeration: a names M alone, so the female text stays
    // the program's.
    EXPECT_EQ(std::string(EnumTextFromId(2, Enums::Gender)), female);
    // Skin B after skin A: B's texts only.
    context.ApplySkinTexts(&b);
    // No restore is called between the two skins, so ApplySkinTexts itself must start from the
    // built-in texts; otherwise "Man" from skin a would still be here.
    EXPECT_EQ(std::string(EnumTextFromId(1, Enums::Gender)), male);
    EXPECT_EQ(std::string(EnumTextFromId(2, Enums::Gender)), "Woman");
    EXPECT_EQ(GetReportTexts().noName, "<NoName>");
    EXPECT_EQ(GetDatePhrases().since, builtIn.since);
    context.RestoreSkinTexts();
    EXPECT_EQ(std::string(EnumTextFromId(2, Enums::Gender)), female);
    // Applied again after the explicit restore, so that the end of the scope has something to
    // undo.
    context.ApplySkinTexts(&a);
  }  // the context's end restores too
  EXPECT_EQ(std::string(EnumTextFromId(1, Enums::Gender)), male);
  EXPECT_EQ(GetReportTexts().noName, "<NoName>");
  EXPECT_EQ(GetDatePhrases().since, builtIn.since);
}

// After a run, failed or not, the program's texts are back.
TEST(SkinTexts, RunsRestoreTheProgramTexts) {
  const std::string male = EnumTextFromId(1, Enums::Gender);
  const std::string dictionary = "<Dictionary><Enumerations><Gender><M T=\"Man\"/></Gender></Enumerations>"
                                 "<DateFormatting><FmtDateRange><FmtSince T=\" ever since {}\"/></FmtDateRange></DateFormatting>"
                                 "</Dictionary>";
  // One template succeeds and the other throws from its script, so the restore is checked on both
  // ways out of a run.
  for (const char* templ : {"<%[Report.Write('ok');]%>", "<%[throw new Error('failed');]%>"}) {
    testsupport::TempDir dir;
    WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
                             {"Dictionary.xml", dictionary},
                             {"t.htm", templ}});
    auto document = GeneratedDocument(1);
    // The result is left unread, since the outcome differs between the two templates and the texts
    // are what counts.
    RunSkin(*document, dir / "skin", dir / "out");
    EXPECT_EQ(std::string(EnumTextFromId(1, Enums::Gender)), male) << templ;
    // Compared with the built-in wording itself; if the skin's phrase had stayed, this would read
    // " ever since {}".
    EXPECT_EQ(GetDatePhrases().since, u" since {}") << templ;
  }
}

// FileWrite takes the program's own picture objects and writes them as PNG;
// anything else, or a name leaving the folder, is refused.
TEST(ReportObjects, FileWriteWritesPicturesAsPng) {
  testsupport::TempDir dir;
  // A 3 x 2 picture, red and blue.
  std::string png;
  {
    auto writer = PngStreamWriter::Create(3, 2, png);
    // Pixels are 0xAARRGGBB, row by row: the first three form the red top row, the last three the
    // blue bottom row.
    const uint32_t rows[6] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    ASSERT_EQ(writer->AppendPixelRows(rows, 2), 0u);
    // Finish completes the PNG, so it has to come before png is written to disk.
    ASSERT_EQ(writer->Finish(), 0u);
  }
  testsupport::WriteFile(dir / "source.png", png);
  auto document = GeneratedDocument(2);
  auto* picture = new CPicture;
  // Puts the picture in the document's lists, where the script reaches it as Pictures(0).
  document->AddToLists(picture);
  picture->TakeChosenFile(Utf8ToU16(dir / "source.png").c_str());
  WriteSkin(dir / "skin",
            {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"p.htm\" />")},
             {"t.htm", Script("var pic = Pictures(0);"
                              "ReportGenerator.FileWrite('img/copy.png', pic);"
                              "var refused = 0;"
                              "try { ReportGenerator.FileWrite('x.png', 'text'); } catch (e) { refused++; }"
                              "try { ReportGenerator.FileWrite('y.png', Individuals(0)); } catch (e) { refused++; }"
                              "try { ReportGenerator.FileWrite('../z.png', pic); } catch (e) { refused++; }"
                              "Report.Write(refused);")}});
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  ASSERT_EQ(run.result, 1) << run.Log();
  // The three refusals are a plain string, an object that is not a picture, and a name that climbs
  // out with "..". Each throws into its own catch, so one of them cannot hide the next.
  EXPECT_EQ(testsupport::ReadFile(dir / "out/p.htm"), "3");
  const std::string copy = testsupport::ReadFile(dir / "out/img/copy.png");
  ImageDecodeRequest decoded;
  decoded.makeImage = true;
  ASSERT_EQ(DecodePng(decoded, reinterpret_cast<const uint8_t*>(copy.data()), copy.size()), 0u);
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  // The mask drops the alpha byte, so just the colour is compared. The two points are the first
  // pixel, in the red row, and the last, in the blue one.
  EXPECT_EQ(decoded.image.Get(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(decoded.image.Get(2, 1) & 0xFFFFFF, 0x0000FFu);
  // The exact listing shows that FileWrite made the img folder for its target and that the refused
  // x.png and y.png left not even an empty file.
  EXPECT_EQ(ListFiles(dir / "out"), (std::set<std::string>{"img/", "img/copy.png", "p.htm"}));
}
