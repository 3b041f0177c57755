// What a page reads when a script turns a program object into text (String(),
// a concatenation, join): the default value followed to its text, on a real
// GEDCOM file whose places are place records of the document. A place gives
// its name, a date its text; "[object]", "undefined" and "NaN" never come
// out of such a conversion. And the records a script reaches through tag
// paths of real trees: the members of an event's place, a family's husband
// and wife.

#include <gtest/gtest.h>

#include <map>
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

// The text a one-template skin of `script` writes over the document; empty,
// with the run's log as a failure, when the run fails.
std::string RunTextScript(CGlobal& document, const std::string& name, const std::string& script) {
  const std::string skin = ZQ_TEST_TMP_DIR + std::string("/") + name;
  reporttest::WriteSkin(skin, {{"Config.xml", Config("<Report Template=\"t.txt\" OutputFile=\"all.txt\" OutputFormat=\"Text\" />")},
                               {"t.txt", script}});
  testsupport::TempDir dir;
  const RunResult run = RunSkin(document, skin, dir.path() + "/out");
  if (run.result != 1) {
    ADD_FAILURE() << run.Log();
    return {};
  }
  return testsupport::ReadFile(dir.path() + "/out/all.txt");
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
  const std::string text = RunTextScript(*document, "default-value-skin", script);
  ASSERT_FALSE(text.empty());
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

namespace {

// Every member of a place record, as a skin names them.
const char* const kPlaceMembers[] = {"Name",   "NameNarrative", "Description", "Address", "Street",  "City",
                                     "County", "State",         "Zip",         "Country", "Latitude", "Longitude",
                                     "Comment", "Category",     "Prefix",      "ID",      "zqID",     "Class"};

}  // namespace

// The place of an event is a record of its own: a script reaches each of its
// members through the event's tag path (`p.Birth.Place.Name`) and reads what
// the place record itself gives, on a real tree whose places GEDCOM names
// with commas ("Rockingham, VA"). A missing place reads as nothing, never as
// undefined.
TEST(ScriptDefaultValue, EveryMemberOfAnEventsPlaceIsReadThroughTheTagPath) {
  const std::string gedcom = RealTree("Lincoln+Family.ged");
  if (gedcom.empty()) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> document = LoadDocumentFile(gedcom.c_str(), &log);
  ASSERT_TRUE(document);
  std::string members;
  for (const char* member : kPlaceMembers) members += std::string(members.empty() ? "'" : ",'") + member + "'";
  // One line per event with a place: who, the event, then for each member
  // "member=type:value", with " != direct" when the place record read
  // directly from the Places collection says otherwise; the parent place
  // through the path last.
  const std::string script =
      "<%[var members = [" + members + "];\n"
      "var direct = {};\n"
      "for (var k = 0; k < Places.Count; k++) direct['p' + Places(k).TagValue('zqID')] = Places(k);\n"
      "function Line(who, what, place, record) {\n"
      "  var line = who + '\\t' + what;\n"
      "  for (var m = 0; m < members.length; m++) {\n"
      "    var a = place[members[m]], b = record ? record[members[m]] : '(no record)';\n"
      "    line += '\\t' + members[m] + '=' + typeof a + ':' + String(a) + (String(a) === String(b) ? '' : ' != ' + String(b));\n"
      "  }\n"
      "  line += '\\tParent=' + typeof place.Parent.Name + ':' + String(place.Parent.Name);\n"
      "  Report.Write(line + '\\n');\n"
      "}\n"
      "var e = new Enumerator(Individuals);\n"
      "for (; !e.atEnd(); e.moveNext()) {\n"
      "  var p = e.item();\n"
      "  if (Util.IsNothing(p.Birth.Place)) Report.Write(String(p.Name) + '\\tno birth place\\t' + typeof p.Birth.Place.Name + ':' + String(p.Birth.Place.Name) + '\\n');\n"
      "  else Line(String(p.Name), 'Birth', p.Birth.Place, direct['p' + p.Birth.Place.TagValue('zqID')]);\n"
      "  if (!Util.IsNothing(p.Death.Place)) Line(String(p.Name), 'Death', p.Death.Place, direct['p' + p.Death.Place.zqID]);\n"
      "}]%>";
  const std::string text = RunTextScript(*document, "place-members-skin", script);
  ASSERT_FALSE(text.empty());
  int withPlace = 0;
  bool thomas = false;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_GE(fields.size(), 3u) << line;
    EXPECT_EQ(line.find("undefined"), std::string::npos) << line;
    EXPECT_EQ(line.find("[object"), std::string::npos) << line;
    if (fields[1] == "no birth place") {
      // Nothing: an empty text, whatever holds it.
      EXPECT_EQ(fields[2].back(), ':') << line;
      continue;
    }
    ++withPlace;
    ASSERT_EQ(fields.size(), std::size(kPlaceMembers) + 3) << line;
    EXPECT_EQ(line.find(" != "), std::string::npos) << "the path and the place record differ: " << line;
    EXPECT_NE(fields[2], "Name=string:") << "a place without its name: " << line;
    EXPECT_EQ(fields[2 + std::size(kPlaceMembers) - 1], "Class=string:Places") << line;
    if (fields[0].find("Thomas Lincoln") != std::string::npos && fields[1] == "Birth" &&
        fields[2].find("Rockingham") != std::string::npos) {
      thomas = true;
      EXPECT_EQ(fields[2], "Name=string:Rockingham, VA") << line;
    }
  }
  // Births and deaths of the file with a place.
  EXPECT_GE(withPlace, 20) << withPlace << " in:\n" << text;
  EXPECT_TRUE(thomas) << text;
}

namespace {

struct GedcomCouple {
  std::string husband, wife;  // the ids HUSB and WIFE name, without '@'
};

// Each family's HUSB and WIFE, and each person's SEX, as the file gives them.
void ReadCouples(const std::string& bytes, std::map<std::string, GedcomCouple>& families,
                 std::map<std::string, std::string>& sexes) {
  std::istringstream in(bytes);
  std::string line, record, kind;
  const auto bare = [](const std::string& ref) { return ref.size() > 2 ? ref.substr(1, ref.size() - 2) : ref; };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    int level = -1;
    std::string tag, value;
    if (!(words >> level >> tag)) continue;
    words >> value;
    if (level == 0) {
      record = bare(tag);
      kind = value;
    } else if (level == 1 && kind == "INDI" && tag == "SEX") {
      sexes[record] = value;
    } else if (level == 1 && kind == "FAM" && tag == "HUSB") {
      families[record].husband = bare(value);
    } else if (level == 1 && kind == "FAM" && tag == "WIFE") {
      families[record].wife = bare(value);
    }
  }
}

}  // namespace

// A family's Husband and Wife as a script reads them: the man and the woman
// of the couple whichever side of the diagram each is drawn on; where the
// file gives no gender (or two of one) its own HUSB and WIFE; a lone partner
// is the one of that gender. Never the same person twice, never a woman as
// the husband or a man as the wife.
TEST(ScriptDefaultValue, AFamilysHusbandAndWifeFollowTheirGenders) {
  for (const char* tree : {"Lincoln+Family.ged", "Harry_Potter.ged", "bach.ged", "shakespeare.ged"}) {
    SCOPED_TRACE(tree);
    const std::string gedcom = RealTree(tree);
    if (gedcom.empty()) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
    InstallDocumentModel();
    LogControl log;
    std::unique_ptr<CGlobal> document = LoadDocumentFile(gedcom.c_str(), &log);
    ASSERT_TRUE(document);
    const std::string script =
        "<%[function Who(o) { return Util.IsNothing(o) ? '-' : String(o.TagValue('ID')) + ':' + String(o.TagValue('Gender')); }\n"
        "var e = new Enumerator(Families);\n"
        "for (; !e.atEnd(); e.moveNext()) {\n"
        "  var f = e.item();\n"
        "  Report.Write(String(f.TagValue('ID')) + '\\t' + Who(f.Husband) + '\\t' + Who(f.Wife) + '\\n');\n"
        "}]%>";
    const std::string text = RunTextScript(*document, "couples-skin", script);
    ASSERT_FALSE(text.empty());
    std::map<std::string, GedcomCouple> couples;
    std::map<std::string, std::string> sexes;
    ReadCouples(testsupport::ReadFile(gedcom), couples, sexes);
    size_t seen = 0;
    for (const std::string& line : Split(text, '\n')) {
      const std::vector<std::string> fields = Split(line, '\t');
      ASSERT_EQ(fields.size(), 3u) << line;
      const auto found = couples.find(fields[0]);
      if (found == couples.end()) continue;
      ++seen;
      const GedcomCouple& file = found->second;
      const auto id = [](const std::string& who) { return who == "-" ? std::string() : who.substr(0, who.find(':')); };
      const std::string husband = id(fields[1]), wife = id(fields[2]);
      EXPECT_TRUE(husband.empty() || husband != wife) << line;
      // The man and the woman where the file says so, on either line.
      std::string man, woman;
      for (const std::string& partner : {file.husband, file.wife}) {
        if (partner.empty()) continue;
        if (sexes[partner] == "M" && man.empty()) man = partner;
        else if (sexes[partner] == "F" && woman.empty()) woman = partner;
      }
      const bool mixed = !file.husband.empty() && !file.wife.empty() && !man.empty() && !woman.empty();
      const bool lone = file.husband.empty() != file.wife.empty();
      if (mixed || (lone && (!man.empty() || !woman.empty()))) {
        EXPECT_EQ(husband, man) << line;
        EXPECT_EQ(wife, woman) << line;
      } else if (!file.husband.empty() && !file.wife.empty()) {
        EXPECT_EQ(husband, file.husband) << line;
        EXPECT_EQ(wife, file.wife) << line;
      }
    }
    EXPECT_EQ(seen, couples.size()) << text;
  }
}
