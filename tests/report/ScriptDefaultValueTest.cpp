// What a page reads when a script turns a program object into text (String(),
// a concatenation, join): the default value followed to its text, on a real
// GEDCOM file whose places are place records of the document. A place gives
// its name, a date its text; "[object]", "undefined" and "NaN" never come
// out of such a conversion. And the records a script reaches through tag
// paths of real trees: the members of an event's place, a family's husband
// and wife.

#include <gtest/gtest.h>

#include <cctype>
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

// The shared tree `name` opened as the program opens it, into `document`
// (null when it would not load); false when the shared trees are not there.
bool LoadRealTree(const std::string& name, std::unique_ptr<CGlobal>& document) {
  const std::string gedcom = RealTree(name);
  if (gedcom.empty()) return false;
  InstallDocumentModel();
  LogControl log;
  document = LoadDocumentFile(gedcom.c_str(), &log);
  return true;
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
  std::unique_ptr<CGlobal> document;
  if (!LoadRealTree("shakespeare.ged", document)) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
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

// The script's Line(who, what, place, record): one line of the place's
// members, "member=type:value", with " != direct" where the place record
// read directly from the Places collection (`direct`, by zqID) says
// otherwise; the parent place through the path last.
std::string PlaceLineScript() {
  std::string members;
  for (const char* member : kPlaceMembers) members += std::string(members.empty() ? "'" : ",'") + member + "'";
  return "var members = [" + members + "];\n"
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
         "}\n";
}

// A line of Line(): the place's members as the place record gives them,
// its name first and its class last.
void ExpectPlaceLine(const std::vector<std::string>& fields, const std::string& line) {
  ASSERT_EQ(fields.size(), std::size(kPlaceMembers) + 3) << line;
  EXPECT_EQ(line.find(" != "), std::string::npos) << "the path and the place record differ: " << line;
  EXPECT_NE(fields[2], "Name=string:") << "a place without its name: " << line;
  EXPECT_EQ(fields[2 + std::size(kPlaceMembers) - 1], "Class=string:Places") << line;
}

}  // namespace

// The place of an event is a record of its own: a script reaches each of its
// members through the event's tag path (`p.Birth.Place.Name`) and reads what
// the place record itself gives, on a real tree whose places GEDCOM names
// with commas ("Rockingham, VA"). A missing place reads as nothing, never as
// undefined.
TEST(ScriptDefaultValue, EveryMemberOfAnEventsPlaceIsReadThroughTheTagPath) {
  std::unique_ptr<CGlobal> document;
  if (!LoadRealTree("Lincoln+Family.ged", document)) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
  ASSERT_TRUE(document);
  // One line per event with a place: who, the event, then the place's
  // members (PlaceLineScript).
  const std::string script =
      "<%[" + PlaceLineScript() +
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
    ExpectPlaceLine(fields, line);
    if (::testing::Test::HasFatalFailure()) return;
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
  std::string married, marriedAt;  // the DATE and PLAC of its first MARR
};

// Each family's HUSB and WIFE and first marriage, and each person's SEX, as
// the file gives them.
void ReadCouples(const std::string& bytes, std::map<std::string, GedcomCouple>& families,
                 std::map<std::string, std::string>& sexes) {
  std::istringstream in(bytes);
  std::string line, record, kind, event;
  const auto bare = [](const std::string& ref) { return ref.size() > 2 ? ref.substr(1, ref.size() - 2) : ref; };
  std::map<std::string, int> marriages;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    int level = -1;
    std::string tag, value;
    if (!(words >> level >> tag)) continue;
    words >> value;
    if (level == 1) {
      event = tag;
      if (kind == "FAM" && tag == "MARR") ++marriages[record];
    }
    if (level == 2 && kind == "FAM" && event == "MARR" && marriages[record] == 1 && (tag == "DATE" || tag == "PLAC")) {
      std::string rest;
      std::getline(words, rest);
      (tag == "DATE" ? families[record].married : families[record].marriedAt) = value + rest;
    }
    if (level == 0) {
      record = bare(tag);
      kind = value;
      event.clear();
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
    std::unique_ptr<CGlobal> document;
    if (!LoadRealTree(tree, document)) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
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
    ReadCouples(testsupport::ReadFile(RealTree(tree)), couples, sexes);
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


namespace {

// Every member of a date, as a skin names them; "()" marks a method.
const char* const kDateMembers[] = {"Year", "Month",         "Day",        "Decade",     "Century",
                                    "NYear", "NMonth",       "NDay",       "NDayOfWeek", "Approximation",
                                    "ToString()", "ToStringNarrative()"};

// The last number of four digits of a GEDCOM date: its year; "" when none.
std::string LastYear(const std::string& date) {
  std::string year, digits;
  for (size_t i = 0; i <= date.size(); ++i) {
    if (i < date.size() && std::isdigit(static_cast<unsigned char>(date[i]))) {
      digits += date[i];
      continue;
    }
    if (digits.size() == 4) year = std::to_string(std::stoi(digits));
    digits.clear();
  }
  return year;
}

}  // namespace

// The place of a marriage is a place record as the place of a birth is: a
// script reaches each of its members through the union (`f.Unions(0).Place`)
// and reads what the place record itself gives, the name the file wrote;
// the date of a marriage answers every member of a date as the family's own
// shortcut to it does (`f.Marriage.Date`), with the year the file wrote (a
// part the date lacks reads as nothing, as a date's members do). A marriage
// without a place reads its place's name as an empty text.
TEST(ScriptDefaultValue, EveryMemberOfAMarriagesPlaceAndDateIsReadThroughTheUnion) {
  std::unique_ptr<CGlobal> document;
  if (!LoadRealTree("Lincoln+Family.ged", document)) GTEST_SKIP() << "the shared GEDCOM files are not beside the checkout";
  ASSERT_TRUE(document);
  std::string dateMembers;
  for (const char* member : kDateMembers) dateMembers += std::string(dateMembers.empty() ? "'" : ",'") + member + "'";
  // Per union: a place line (Line of PlaceLineScript, or "no place" with
  // what the place's name reads as), then a date line of "member=type:value"
  // with " != shortcut" where the family's Marriage.Date says otherwise;
  // "nothing" for a part the date lacks.
  const std::string script =
      "<%[" + PlaceLineScript() +
      "var dateMembers = [" + dateMembers + "];\n"
      "function Member(o, m) { return m.slice(-2) == '()' ? o[m.slice(0, -2)]() : o[m]; }\n"
      "function DateLine(who, date, shortcut) {\n"
      "  var line = who + '\\tDate';\n"
      "  for (var m = 0; m < dateMembers.length; m++) {\n"
      "    var a = Member(date, dateMembers[m]), b = shortcut ? Member(shortcut, dateMembers[m]) : a;\n"
      "    var shown = a === undefined ? 'nothing' : typeof a + ':' + String(a);\n"
      "    line += '\\t' + dateMembers[m] + '=' + shown + (String(a) === String(b) ? '' : ' != ' + String(b));\n"
      "  }\n"
      "  Report.Write(line + '\\n');\n"
      "}\n"
      "var e = new Enumerator(Families);\n"
      "for (; !e.atEnd(); e.moveNext()) {\n"
      "  var f = e.item(), id = String(f.TagValue('ID'));\n"
      "  for (var k = 0; k < f.Unions.Count; k++) {\n"
      "    var u = f.Unions(k);\n"
      "    if (Util.IsNothing(u.Place)) Report.Write(id + '\\tno place\\t' + typeof u.Place.Name + ':' + String(u.Place.Name) + '\\n');\n"
      "    else Line(id, 'Place', u.Place, direct['p' + u.Place.TagValue('zqID')]);\n"
      "    if (String(u.Place.Name) !== String(u.TagValue('Place'))) Report.Write(id + '\\tPlace text ' + u.TagValue('Place') + '\\n');\n"
      "    if (u.TagValue('Date') != '') DateLine(id, u.Date, k == 0 ? f.Marriage.Date : null);\n"
      "  }\n"
      "}]%>";
  const std::string text = RunTextScript(*document, "union-members-skin", script);
  ASSERT_FALSE(text.empty());
  std::map<std::string, GedcomCouple> couples;
  std::map<std::string, std::string> sexes;
  ReadCouples(testsupport::ReadFile(RealTree("Lincoln+Family.ged")), couples, sexes);
  std::map<std::string, int> places, dates;
  int placeLines = 0;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_GE(fields.size(), 2u) << line;
    EXPECT_EQ(line.find("undefined"), std::string::npos) << line;
    EXPECT_EQ(line.find("[object"), std::string::npos) << line;
    const GedcomCouple& file = couples[fields[0]];
    if (fields[1] == "no place") {
      // Nothing: an empty text, whatever holds it.
      ASSERT_EQ(fields.size(), 3u) << line;
      EXPECT_EQ(fields[2].back(), ':') << line;
      EXPECT_EQ(file.marriedAt, "") << line;
    } else if (fields[1] == "Place") {
      ++places[fields[0]];
      ++placeLines;
      ExpectPlaceLine(fields, line);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(fields[2], "Name=string:" + file.marriedAt) << line;
    } else if (fields[1] == "Date") {
      ++dates[fields[0]];
      ASSERT_EQ(fields.size(), std::size(kDateMembers) + 2) << line;
      EXPECT_EQ(line.find(" != "), std::string::npos) << "the union and the family's shortcut differ: " << line;
      if (!LastYear(file.married).empty()) {
        EXPECT_EQ(fields[2 + 5], "NYear=number:" + LastYear(file.married)) << file.married << ": " << line;
      }
    } else {
      ADD_FAILURE() << "the place's name is not the union's place text: " << line;
    }
  }
  // Each family whose marriage the file places and dates, once.
  for (const auto& [id, file] : couples) {
    EXPECT_EQ(places[id], file.marriedAt.empty() ? 0 : 1) << id << " at " << file.marriedAt << " in:\n" << text;
    EXPECT_EQ(dates[id], file.married.empty() ? 0 : 1) << id << " on " << file.married << " in:\n" << text;
  }
  EXPECT_EQ(placeLines, 10) << text;
}

namespace {

// A family with every kind of event GEDCOM gives a family, each with a date
// of its own and most with a place; one place ("Paris") is a place record of
// the tree (the marriage's), the others are texts of the events alone.
const char kFamilyEventsTree[] =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Jean /Roy/\n1 SEX M\n1 FAMS @F1@\n1 RESI\n2 DATE 1730\n2 PLAC Paris\n"
    "0 @I2@ INDI\n1 NAME Anne /Lord/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 ENGA\n2 DATE 3 MAR 1720\n2 PLAC Rome\n1 MARR\n2 DATE 1721\n2 PLAC Paris\n"
    "1 MARB\n2 DATE FEB 1721\n1 MARC\n2 DATE 1721\n2 PLAC Lyon\n1 MARL\n2 DATE 12 JAN 1721\n1 MARS\n2 DATE BEF 1722\n"
    "1 DIV\n2 DATE 1730\n2 PLAC Nice\n1 ANUL\n2 DATE 1731\n2 PLAC Paris\n"
    "1 EVEN\n2 TYPE Feud\n2 DATE ABT 1725\n2 PLAC  Rome \n1 EVEN\n2 TYPE Truce\n2 DATE BET 1726 AND 1727\n"
    "1 CENS\n2 DATE 1740\n2 PLAC Milan\n1 RESI\n2 DATE 1741\n2 PLAC Genoa\n"
    "0 @F2@ FAM\n1 HUSB @I1@\n"
    "0 TRLR\n";

}  // namespace

// The events a family's GEDCOM lines give besides its marriage (engagement,
// banns, contract, licence, settlement, annulment, events of a type, census,
// residence) reach scripts as a birth does: a date object with its parts
// (a part it lacks is an empty text) and a place with a place record's
// members (the record of that name when the tree has one). A divorce is the
// union's own. Nothing reads "undefined" or "[object]".
TEST(ScriptDefaultValue, TheOtherEventsOfAFamilyHaveADateObjectAndAPlaceRecord) {
  InstallDocumentModel();
  LogControl log;
  std::unique_ptr<CGlobal> document =
      LoadDocumentText(kFamilyEventsTree, sizeof kFamilyEventsTree - 1, &log, kImportNoLayout);
  ASSERT_TRUE(document);
  const std::string script =
      "<%[var f = Families(0);\n"
      "function Show(name, e) {\n"
      "  var d = e.Date, p = e.Place;\n"
      "  Report.Write([name, typeof d.NYear, String(d), d.Year + '/' + d.Month + '/' + d.Day, d.NYear + '/' + d.NMonth + '/' + d.NDay,\n"
      "                d.Approximation, Util.IsNothing(p) ? 'no place' : p.Class + ':' + p.Name + ':' + String(p) + ':[' + p.City + ']'\n"
      "                + (p.TagValue('zqID') != '' ? ':record' : ':text'), String(p.Name) == String(e.Place.TagValue('Name'))].join('|') + '\\n');\n"
      "}\n"
      "var tags = ['ENGA', 'MARB', 'MARC', 'MARL', 'MARS', 'marriage.religious.annulled', 'EVEN', 'EVEN__2', 'CENS', 'RESI'];\n"
      "for (var k = 0; k < tags.length; k++) Show(tags[k], f[tags[k]]);\n"
      "Show('DIV', f.Unions(0).Divorce);\n"
      "Show('MARR', f.Unions(0));\n"
      "Show('person RESI', Individuals(0).RESI);\n"
      "Show('not in this family', Families(1).ENGA);\n"
      "Report.Write('types ' + f.EVEN.TYPE + ',' + f.EVEN__2.TYPE + '\\n');\n"
      "]%>";
  const std::string text = RunTextScript(*document, "family-events-skin", script);
  ASSERT_FALSE(text.empty());
  for (const char* placeholder : {"[object", "undefined", "NaN"})
    EXPECT_EQ(text.find(placeholder), std::string::npos) << placeholder << " in:\n" << text;
  std::map<std::string, std::string> lines;
  for (const std::string& line : Split(text, '\n')) lines[line.substr(0, line.find('|'))] = line;
  // name|typeof NYear|text|Year/Month/Day|NYear/NMonth/NDay|qualifier|place|same name
  const struct {
    const char* name;
    const char* parts;
    const char* numbers;
    const char* qualifier;
    const char* place;
  } cases[] = {
      {"ENGA", "1720/3/3", "1720/3/3", "", "Places:Rome:Rome:[]:text"},
      {"MARB", "1721/2/", "1721/2/0", "", "no place"},
      {"MARC", "1721//", "1721/0/0", "", "Places:Lyon:Lyon:[]:text"},
      {"MARL", "1721/1/12", "1721/1/12", "", "no place"},
      {"MARS", "1722//", "1722/0/0", "<", "no place"},
      {"marriage.religious.annulled", "1731//", "1731/0/0", "", "Places:Paris:Paris:[]:record"},
      {"EVEN", "1725//", "1725/0/0", "~", "Places:Rome:Rome:[]:text"},
      // A range the program keeps as the file's text: no parts, its text.
      {"EVEN__2", "//", "0/0/0", "", "no place"},
      {"CENS", "1740//", "1740/0/0", "", "Places:Milan:Milan:[]:text"},
      {"RESI", "1741//", "1741/0/0", "", "Places:Genoa:Genoa:[]:text"},
      {"DIV", "1730//", "1730/0/0", "", "Places:Nice:Nice:[]:record"},
      {"MARR", "1721//", "1721/0/0", "", "Places:Paris:Paris:[]:record"},
      {"person RESI", "1730//", "1730/0/0", "", "Places:Paris:Paris:[]:record"},
      {"not in this family", "//", "0/0/0", "", "no place"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> fields = Split(lines[c.name], '|');
    ASSERT_EQ(fields.size(), 8u) << c.name << ": " << text;
    EXPECT_EQ(fields[1], "number") << c.name;
    EXPECT_EQ(fields[3], c.parts) << c.name;
    EXPECT_EQ(fields[4], c.numbers) << c.name;
    EXPECT_EQ(fields[5], c.qualifier) << c.name;
    EXPECT_EQ(fields[6], c.place) << c.name;
    EXPECT_EQ(fields[7], "true") << c.name;
  }
  EXPECT_NE(lines["EVEN__2"].find("BET 1726 AND 1727"), std::string::npos) << lines["EVEN__2"];
  EXPECT_NE(lines["ENGA"].find("1720"), std::string::npos) << lines["ENGA"];
  EXPECT_NE(text.find("types Feud,Truce"), std::string::npos) << text;
}
