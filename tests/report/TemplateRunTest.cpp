// Compiled templates in a real report run: a script error inside an included
// file names that file and its own line, and a template's charset warnings
// reach the run's log.

#include <gtest/gtest.h>

#include "tests/report/ReportRunFixture.h"

using namespace reporttest;

// The bad call moves down an include chain: t.htm includes inc.js, which includes inner.js. Only
// the file named in failing gets it, so the error must be traced back to that one file.
TEST(TemplateRun, AnErrorInsideAnIncludeNamesThatFileAndLine) {
  struct Case {
    const char* what;
    const char* failing;  // the file whose third line fails
    const char* expected;
  };
  const Case cases[] = {
      {"in the template", "t.htm", "line 3 of template 't.htm'"},
      {"in an include", "inc.js", "line 3 of template 'inc.js'"},
      {"in an include of an include", "inner.js", "line 3 of template 'inner.js'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    // noSuchFunction is undefined, so the script fails when it reaches its third line.
    const std::string fail = "var a = 1;\nvar b = 2;\nnoSuchFunction();\n";
    const std::string fine = "var a = 1;\nvar b = 2;\nvar c = 3;\n";
    const std::string failing = c.failing;
    WriteSkin(dir / "skin",
              {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />")},
               {"t.htm", failing == "t.htm" ? "<p>\n<%[\nnoSuchFunction();]%>"
                                            : "<p>\n\n\n<%[@IncludeFile \"inc.js\"]%>\n</p>"},
               {"inc.js", (failing == "inc.js" ? fail : fine) + "<%[@IncludeFile \"inner.js\"]%>\n"},
               {"inner.js", failing == "inner.js" ? fail : fine}});
    auto document = GeneratedDocument(1);
    const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
    EXPECT_EQ(run.result, 0);
    // Stops here unless there is exactly one error, because errors[0] is read next.
    ASSERT_EQ(run.errors.size(), 1u) << run.Log();
    EXPECT_NE(run.errors[0].find(c.expected), std::string::npos) << run.errors[0];
  }
}

TEST(TemplateRun, CharsetWarningsReachTheRunLogAndThePageIsWritten) {
  testsupport::TempDir dir;
  // In windows-1252 the byte E9 is an accented e; followed by a blank it is not valid UTF-8, so
  // the page's text really depends on the charset it declares.
  WriteSkin(dir / "skin",
            {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />")},
             {"t.htm", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                       "</head><body>caf\xE9 <%[Report.Write(1 + 1);]%></body></html>"}});
  auto document = GeneratedDocument(1);
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  // The warnings are logged without failing the run: the result is 1, where a script error gives
  // 0.
  EXPECT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.Logged("The template uses the charset 'windows-1252'")) << run.Log();
  EXPECT_TRUE(run.Logged("Safe Encoding Enabled\n")) << run.Log();
  const std::string page = testsupport::ReadFile(dir / "out/a.htm");
  EXPECT_NE(page.find("2</body>"), std::string::npos) << page;
  // Only the plain letters are looked for, which leaves open how the accented one is written out.
  EXPECT_NE(page.find("caf"), std::string::npos) << page;
}

// A skin file that is a link out of the skin's folder is not read: neither
// as an include nor as a template, nor a linked folder copied.
TEST(TemplateRun, LinksOutOfTheSkinAreNotFollowed) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "secret.js", "Report.Write('SECRET');");
  fs::create_directories(dir / "private");
  testsupport::WriteFile(dir / "private/key.txt", "SECRET");
  WriteSkin(dir / "skin", {{"Config.xml", Config("<Report Template=\"t.htm\" OutputFile=\"a.htm\" />"
                                                 "<Report Template=\"linked.htm\" OutputFile=\"b.htm\" />")},
                           {"t.htm", "<p><%[@IncludeFile \"leak.js\"]%></p>"}});
  fs::create_symlink(dir / "secret.js", dir / "skin/leak.js");
  fs::create_symlink(dir / "secret.js", dir / "skin/linked.htm");
  fs::create_directory_symlink(dir / "private", dir / "skin/images");
  auto document = GeneratedDocument(1);
  const RunResult run = RunSkin(*document, dir / "skin", dir / "out");
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.Logged("leak.js")) << run.Log();
  EXPECT_FALSE(fs::exists(dir / "out/b.htm"));
  // Searches the contents, so the secret would be found under another file name too.
  for (const std::string& file : ListFiles(dir / "out"))
    EXPECT_EQ(testsupport::ReadFile(dir / "out/" + file).find("SECRET"), std::string::npos) << file;
}
