// What a page reads when a script turns a program object into text (String(),
// a concatenation, join): the default value followed to its text, on a real
// GEDCOM file whose places are place records of the document. A place gives
// its name, a date its text; "[object]", "undefined" and "NaN" never come
// out of such a conversion.

#include <gtest/gtest.h>

#include <sstream>

#include "document/files/DocumentImporter.h"
#include "foundation/services/MessageLog.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;

namespace {

// The shared real trees beside the checkout (a worktree sits one folder
// deeper); empty when there are none.
std::string RealTree(const std::string& name) {
  for (const char* up : {"/../shared/data/gedcom/", "/../../shared/data/gedcom/"}) {
    const std::string path = std::string(ZQ_SOURCE_DIR) + up + name;
    if (fs::exists(path)) return path;
  }
  return {};
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

TEST(ScriptDefaultValue, ObjectsOfARealTreeConvertToTheirTextsAndNeverToPlaceholders) {
  const std::string gedcom = RealTree("shakespeare.ged");
  if (gedcom.empty()) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> document = LoadDocumentFile(gedcom.c_str(), &log);
  ASSERT_TRUE(document);
  // Each expression, with what it gives for William Shakespeare (BIRT and
  // DEAT with DATE and PLAC; his father is John); "~" marks a part of the
  // text rather than the whole.
  const struct {
    const char* expression;
    const char* william;
  } cases[] = {
      {"String(p.Birth.Place)", "Stratford-upon-Avon"},
      {"'' + p.Birth.Place", "Stratford-upon-Avon"},
      {"p.Death.Place + ''", "Stratford-upon-Avon"},
      {"[p.Birth.Place, p.Death.Place].join('/')", "Stratford-upon-Avon/Stratford-upon-Avon"},
      {"String(p.Birth.Date)", "~1564"},
      {"'' + p.Death.Date", "~1616"},
      {"String(p.Name)", "~William"},
      {"String(p.Father)", "~John"},
  };
  std::string script = "<%[var e = new Enumerator(Individuals);\nfor (; !e.atEnd(); e.moveNext()) {\n var p = e.item();\n"
                       " Report.Write(String(p.Name)";
  for (const auto& c : cases) script += std::string(" + '\\t' + (") + c.expression + ")";
  script += " + '\\n');\n}]%>";
  reporttest::WriteSkin(ZQ_TEST_TMP_DIR + std::string("/default-value-skin"),
            {{"Config.xml", Config("<Report Template=\"t.txt\" OutputFile=\"all.txt\" OutputFormat=\"Text\" />")},
             {"t.txt", script}});
  testsupport::TempDir dir;
  const RunResult run = RunSkin(*document, ZQ_TEST_TMP_DIR + std::string("/default-value-skin"), dir.path() + "/out");
  ASSERT_EQ(run.result, 1) << run.Log();
  const std::string text = testsupport::ReadFile(dir.path() + "/out/all.txt");
  const std::vector<std::string> lines = Split(text, '\n');
  EXPECT_EQ(lines.size(), 31u) << text;
  for (const char* placeholder : {"[object", "undefined", "NaN"})
    EXPECT_EQ(text.find(placeholder), std::string::npos) << placeholder << " in:\n" << text;
  bool seen = false;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Split(line + "\t", '\t');
    if (fields.empty() || fields[0].find("William Shakespeare") == std::string::npos) continue;
    seen = true;
    ASSERT_GE(fields.size(), std::size(cases) + 1) << line;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string expected = cases[i].william;
      const std::string& got = fields[i + 1];
      if (!expected.empty() && expected[0] == '~') {
        EXPECT_NE(got.find(expected.substr(1)), std::string::npos) << cases[i].expression << " gave " << got;
      } else {
        EXPECT_EQ(got, expected) << cases[i].expression;
      }
    }
  }
  EXPECT_TRUE(seen) << text;
}

}  // namespace
