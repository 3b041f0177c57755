// Small GEDCOM files for what an import used to lose: a name's suffix after
// the surname, further names, short years, calendar escapes, a family's
// second marriage and a marriage's kind; each read, exported and read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/ZarqDoc.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "tests/document/files/GedcomTestLines.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::BufferBytes;
using testsupport::LogText;

const char kFixtureHead[] = "0 HEAD\n1 SOUR TEST\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";

class GedcomImportFixturesTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  std::unique_ptr<CGlobal> Load(const std::string& text) {
    log.Clear();
    auto doc = LoadDocumentText(text.data(), text.size(), &log);
    EXPECT_TRUE(doc) << LogText(log);
    return doc;
  }
  static std::string Export(CGlobal& doc) {
    TextBuffer out;
    EXPECT_EQ(WriteGedcom(doc, out, 65001), kWriteOk);
    return BufferBytes(out);
  }
  // The text of a property of the first object of a kind, as a user reads it.
  static std::string Text(CGlobal& doc, int32_t kind, int32_t id, int32_t index = 0) {
    PtrArray objects;
    static_cast<IObjectContainer&>(doc).GetObjectsOfKind(objects, kind);
    if (index >= objects.GetCount()) return "<none>";
    TextBuffer out;
    static_cast<IObjectContainer&>(doc).GetPropertyText(*static_cast<IRuntimeObject*>(objects.GetAt(index)), id, 0, out);
    std::u16string wide;
    AppendPackedToWide(wide, GetPacked(out));
    return U16ToUtf8(wide);
  }
  // The test runs on the import, then on the import of its export.
  template <typename Check>
  void BothWays(const std::string& body, Check check) {
    std::unique_ptr<CGlobal> doc = Load(kFixtureHead + body + "0 TRLR\n");
    ASSERT_TRUE(doc);
    {
      SCOPED_TRACE("imported");
      check(*doc);
    }
    const std::string exported = Export(*doc);
    std::unique_ptr<CGlobal> again = Load(exported);
    ASSERT_TRUE(again);
    SCOPED_TRACE("exported and imported again:\n" + exported);
    check(*again);
  }
  LogControl log;
};

namespace I = Props::Individual;

TEST_F(GedcomImportFixturesTest, ASuffixAfterTheSurnameIsTheNamesSuffix) {
  BothWays("0 @I1@ INDI\n1 NAME John /Blythe/ II\n0 @I2@ INDI\n1 NAME Ann /Lee/ Jr.\n2 NSFX Junior\n",
           [&](CGlobal& doc) {
             EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameFirst), "John");
             EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameLast), "Blythe");
             EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameSuffix), "II");
             // NSFX, when given, is the suffix.
             EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameSuffix, 1), "Junior");
           });
}

TEST_F(GedcomImportFixturesTest, FurtherNamesAreAlternativeNames) {
  BothWays("0 @I1@ INDI\n1 NAME John /Smith/\n1 NAME Johnny /Smith/\n2 TYPE aka\n1 NAME Jack\n", [&](CGlobal& doc) {
    EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameFirst), "John");
    EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameLast), "Smith");
    EXPECT_EQ(Text(doc, kTypeIndividual, I::kNameAlternative), "Johnny /Smith/\nJack");
  });
}

// GEDCOM years are the years written: "20" is the year 20, not 2020.
TEST_F(GedcomImportFixturesTest, ShortYearsAreLiteral) {
  const struct {
    const char* date;
    const char* year;
  } cases[] = {{"20", "20"}, {"9", "9"}, {"46", "46"}, {"1 JAN 20", "20"}, {"MAR 9", "9"}, {"ABT 46", "46"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    BothWays(std::string("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE ") + c.date + "\n", [&](CGlobal& doc) {
      const std::string date = Text(doc, kTypeIndividual, I::kBirthDate);
      // (Shown with four digits: "0020".)
      const size_t digits = date.find_last_not_of("0123456789");
      const std::string year = date.substr(digits == std::string::npos ? 0 : digits + 1);
      EXPECT_EQ(year.empty() ? -1 : std::stoi(year), std::stoi(c.year)) << date;
    });
  }
}

// A date with a calendar escape keeps it, its "@" single, through the
// export.
TEST_F(GedcomImportFixturesTest, ACalendarEscapeIsWrittenAsItWasRead) {
  std::unique_ptr<CGlobal> doc =
      Load(std::string(kFixtureHead) + "0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 DATE @#DJULIAN@ 1 JAN 1700\n0 TRLR\n");
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  EXPECT_NE(exported.find("\r\n2 DATE @#DJULIAN@ 1 JAN 1700\r\n"), std::string::npos) << exported;
  EXPECT_EQ(exported.find("@@#"), std::string::npos) << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Export(*again).find("@@#"), std::string::npos);
  // An "@" of another value is still doubled.
  std::unique_ptr<CGlobal> mail =
      Load(std::string(kFixtureHead) + "0 @I1@ INDI\n1 NAME A /B/\n1 NOTE write to a@@b.org\n0 TRLR\n");
  ASSERT_TRUE(mail);
  EXPECT_NE(Export(*mail).find("1 NOTE write to a@@b.org"), std::string::npos) << Export(*mail);
}

// The unions of the first family, as "type|date|place" each.
std::vector<std::string> Unions(CGlobal& doc) {
  namespace M = Props::Marriage;
  std::vector<std::string> out;
  PtrArray families;
  static_cast<IObjectContainer&>(doc).GetObjectsOfKind(families, kTypeFamily);
  if (families.GetCount() == 0) return out;
  for (void* item : static_cast<CFamily*>(families.GetAt(0))->GetUnions()) {
    auto& marriage = *static_cast<IRuntimeObject*>(item);
    std::string line;
    for (int32_t id : {M::kType, M::kDate, M::kPlace}) {
      TextBuffer text;
      static_cast<IObjectContainer&>(doc).GetPropertyText(marriage, id, 0, text);
      std::u16string wide;
      AppendPackedToWide(wide, GetPacked(text));
      line += U16ToUtf8(wide) + "|";
    }
    out.push_back(line);
  }
  return out;
}

TEST_F(GedcomImportFixturesTest, AFamilyKeepsBothItsMarriagesAndTheirKinds) {
  BothWays(
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1 JAN 1900\n2 PLAC London\n"
      "1 MARR\n2 TYPE Civil\n2 DATE 5 MAY 1901\n2 PLAC Paris\n",
      [&](CGlobal& doc) {
        const std::vector<std::string> unions = Unions(doc);
        ASSERT_EQ(unions.size(), 2u) << LogText(log);
        EXPECT_NE(unions[0].find("|London|"), std::string::npos) << unions[0];
        EXPECT_NE(unions[0].find("1900"), std::string::npos) << unions[0];
        EXPECT_NE(unions[1].find("|Paris|"), std::string::npos) << unions[1];
        EXPECT_NE(unions[1].find("1901"), std::string::npos) << unions[1];
        EXPECT_EQ(unions[1].rfind("2|", 0), 0u) << unions[1];  // civil
      });
  // A kind of marriage of the program's own list, and one it has not.
  BothWays("0 @F1@ FAM\n1 MARR\n2 TYPE CommitmentCeremony\n2 DATE 1950\n0 @F2@ FAM\n1 MARR\n2 TYPE Common law\n",
           [&](CGlobal& doc) {
             const std::vector<std::string> unions = Unions(doc);
             ASSERT_EQ(unions.size(), 1u) << LogText(log);
             EXPECT_EQ(unions[0].rfind("4|", 0), 0u) << unions[0];  // a commitment ceremony
           });
  std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) + "0 @F2@ FAM\n1 MARR\n2 TYPE Common law\n0 TRLR\n");
  ASSERT_TRUE(doc);
  ASSERT_EQ(Unions(*doc).size(), 1u);
  EXPECT_EQ(Unions(*doc)[0].rfind("5|", 0), 0u) << Unions(*doc)[0];  // other
  const std::string exported = Export(*doc);
  EXPECT_NE(exported.find("\r\n1 MARR \r\n2 TYPE Common law\r\n"), std::string::npos) << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Export(*again).substr(exported.find("0 @")), exported.substr(exported.find("0 @")));
}

// A line the model has no property for, given several times under one line
// (a person's many "1 EVEN", a custom tag twice, a detail twice under one
// of them), is kept each time with its own details and exported each time:
// a custom tag holds one value per object, and the later lines used to
// overwrite the earlier.
TEST_F(GedcomImportFixturesTest, RepeatedLinesWithoutAPropertyAreEachKept) {
  const std::string body =
      "0 @I1@ INDI\n1 NAME Henry /Tudor/\n1 EVEN\n2 TYPE Death mask\n2 NOTE Link\n"
      "1 EVEN\n2 TYPE Acceded\n2 DATE 30 OCT 1485\n2 PLAC Westminster\n1 _UID AAA\n1 _UID BBB\n"
      "1 EVEN\n2 TYPE TitleOfNobility\n2 NOTE Lord of Ireland\n2 NOTE King of England\n1 EVEN\n"
      "0 @I2@ INDI\n1 NAME Ann /Lee/\n1 EVEN\n2 TYPE Clan\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(kFixtureHead + body);
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  // Each line with its details, in the order of the file; what the record
  // holds of each stays with it.
  std::vector<std::string> lines = gedcomtest::TextLines(exported);
  const auto from = std::find(lines.begin(), lines.end(), "0 @I1@ INDI");
  ASSERT_NE(from, lines.end()) << exported;
  // (Two NOTE lines under one line are one note, as everywhere.)
  const std::vector<std::string> kept(std::find(from, lines.end(), "1 EVEN "),
                                      std::find(from + 1, lines.end(), "0 @I2@ INDI"));
  EXPECT_EQ(kept, (std::vector<std::string>{"1 EVEN ", "2 TYPE Death mask", "2 NOTE Link", "1 EVEN ",
                                            "2 TYPE Acceded", "2 DATE 30 OCT 1485", "2 PLAC Westminster",
                                            "1 _UID AAA", "1 _UID BBB", "1 EVEN ", "2 TYPE TitleOfNobility",
                                            "2 NOTE Lord of Ireland", "3 CONT King of England", "1 EVEN Y"}))
      << exported;
  EXPECT_EQ(exported.find("__"), std::string::npos) << exported;
  // The second person's one EVEN is its own, however many the first had.
  EXPECT_NE(exported.find("0 @I2@ INDI\r\n1 NAME Ann /Lee/\r\n2 GIVN Ann\r\n2 SURN Lee\r\n1 EVEN \r\n2 TYPE Clan\r\n"),
            std::string::npos)
      << exported;
  // Read back, the export gives the same lines again.
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  const std::string second = Export(*again);
  EXPECT_EQ(second.substr(second.find("0 @")), exported.substr(exported.find("0 @")));
  // And so does the document's own file.
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*doc, xml, kWriteNoHeader), kWriteOk);
  std::unique_ptr<CGlobal> reopened = LoadDocumentText(xml.CStr(), static_cast<size_t>(xml.GetLength()), &log);
  ASSERT_TRUE(reopened) << LogText(log);
  const std::string third = Export(*reopened);
  EXPECT_EQ(third.substr(third.find("0 @")), exported.substr(exported.find("0 @")));
}

// An annulment is the family's own event line after its marriages, where
// GEDCOM has it, not a detail inside the marriage.
TEST_F(GedcomImportFixturesTest, AnAnnulmentIsAnEventOfTheFamily) {
  for (const char* marriages : {"1 MARR\n2 DATE 1501\n", "1 MARR\n2 DATE 1501\n1 MARR\n2 TYPE Civil\n2 DATE 1502\n"}) {
    SCOPED_TRACE(marriages);
    std::unique_ptr<CGlobal> doc =
        Load(std::string(kFixtureHead) + "0 @F1@ FAM\n" + marriages + "1 ANUL\n2 DATE 17 MAY 1536\n0 TRLR\n");
    ASSERT_TRUE(doc);
    const std::string exported = Export(*doc);
    const std::vector<std::string> lines = gedcomtest::TextLines(exported);
    const auto annulment = std::find(lines.begin(), lines.end(), "1 ANUL ");
    ASSERT_NE(annulment, lines.end()) << exported;
    EXPECT_EQ(*(annulment + 1), "2 DATE 17 MAY 1536") << exported;
    // After every marriage, and nothing of it left inside one.
    for (auto it = annulment; it != lines.end() && (*it)[0] != '0'; ++it) EXPECT_NE(*it, "1 MARR ") << exported;
    EXPECT_EQ(exported.find(" ANNULLED"), std::string::npos) << exported;
    std::unique_ptr<CGlobal> again = Load(exported);
    ASSERT_TRUE(again);
    const std::string second = Export(*again);
    EXPECT_EQ(second.substr(second.find("0 @")), exported.substr(exported.find("0 @")));
  }
}

// A record whose ID an earlier record has stays a record of its own, with a
// new ID no record of the file has, said in the log with its line; the
// links to the ID go to the first.
TEST_F(GedcomImportFixturesTest, ARecordWithATakenIdIsKeptUnderANewId) {
  std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) +
      "0 @I1@ INDI\n1 NAME First /One/\n1 SEX M\n1 FAMS @F1@\n"  // line 7
      "0 @I1@ INDI\n1 NAME Second /One/\n"              // line 11
      "0 @I1_2@ INDI\n1 NAME Third /One/\n"             // line 13
      "0 @F1@ FAM\n1 HUSB @I1@\n0 TRLR\n");
  ASSERT_TRUE(doc);
  const std::string logText = LogText(log);
  EXPECT_NE(logText.find("Error at line 11: Duplicate ID 'I1'"), std::string::npos) << logText;
  EXPECT_NE(logText.find("Line 11: The record is kept with the new ID 'I1_3'"), std::string::npos) << logText;
  const std::string exported = Export(*doc);
  for (const char* line : {"0 @I1@ INDI\r\n1 NAME First /One/", "0 @I1_3@ INDI\r\n1 NAME Second /One/",
                           "0 @I1_2@ INDI\r\n1 NAME Third /One/", "1 HUSB @I1@\r\n"})
    EXPECT_NE(exported.find(line), std::string::npos) << line << "\n" << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(LogText(log).find("Duplicate"), std::string::npos) << LogText(log);
  const std::string second = Export(*again);
  EXPECT_EQ(second.substr(second.find("0 @")), exported.substr(exported.find("0 @")));
}

// Two records of one ID (the Japanese tree's I59: a wife of one family and,
// nameless, a husband of another): a family's line naming the ID means the
// record whose own FAMS or FAMC line names that family, so each person
// keeps the families the file gave it and gains none of the other's; the
// details of a child's line stay with that child's link. Both are kept,
// the second under a new ID, each said in the log with its line.
TEST_F(GedcomImportFixturesTest, AFamilysLineNamingATakenIdMeansTheRecordThatNamesTheFamily) {
  std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) +
      "0 @I1@ INDI\n1 NAME Kanmu\n1 SEX F\n1 FAMS @F1@\n1 FAMC @F0@\n"  // line 7
      "0 @I2@ INDI\n1 NAME Heizi\n1 SEX M\n1 FAMC @F1@\n"
      "0 @I1@ INDI\n1 NAME\n1 SEX M\n1 FAMS @F2@\n1 FAMC @F3@\n"  // line 16
      "0 @I3@ INDI\n1 NAME Son\n1 SEX M\n1 FAMC @F2@\n"
      "0 @I0@ INDI\n1 NAME Father\n1 SEX M\n1 FAMS @F0@\n"
      "0 @F0@ FAM\n1 HUSB @I0@\n1 CHIL @I1@\n"
      "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
      "0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n"
      "0 @F3@ FAM\n1 CHIL @I1@\n2 _PREF Y\n0 TRLR\n");
  ASSERT_TRUE(doc);
  const std::string logText = LogText(log);
  EXPECT_NE(logText.find("Error at line 16: Duplicate ID 'I1' for object Individual"), std::string::npos) << logText;
  EXPECT_NE(logText.find("Line 16: The record is kept with the new ID 'I1_2'"), std::string::npos) << logText;
  EXPECT_NE(logText.find("A family's line naming 'I1' goes to the record whose own lines name that family"),
            std::string::npos)
      << logText;
  EXPECT_NE(logText.find("5 Individuals"), std::string::npos) << logText;
  const std::string exported = Export(*doc);
  const auto record = [](const std::string& text, const std::string& first) {
    std::string out;
    for (const std::string& line : gedcomtest::RecordLines(text, first)) out += line + "|";
    return out;
  };
  const std::pair<const char*, const char*> records[] = {
      {"0 @I1@ INDI", "0 @I1@ INDI|1 NAME Kanmu //|2 GIVN Kanmu|1 SEX F|1 FAMS @F1@|1 FAMC @F0@|"},
      {"0 @I1_2@ INDI", "0 @I1_2@ INDI|1 SEX M|1 FAMS @F2@|1 FAMC @F3@|"},
      {"0 @F0@ FAM", "0 @F0@ FAM|1 HUSB @I0@|1 CHIL @I1@|"},
      {"0 @F1@ FAM", "0 @F1@ FAM|1 WIFE @I1@|1 CHIL @I2@|"},
      {"0 @F2@ FAM", "0 @F2@ FAM|1 HUSB @I1_2@|1 CHIL @I3@|"},
      {"0 @F3@ FAM", "0 @F3@ FAM|1 CHIL @I1_2@|2 _PREF Y|"}};
  for (const auto& [first, lines] : records) EXPECT_EQ(record(exported, first), lines) << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(LogText(log).find("Duplicate"), std::string::npos) << LogText(log);
  const std::string second = Export(*again);
  EXPECT_EQ(second.substr(second.find("0 @")), exported.substr(exported.find("0 @")));
}

// Details the file gave under a spouse's line stay under it (a family has
// one line of each); those of a child's line, which the family keeps once
// for all its children, stand in the annex. Read back, each is where it was.
TEST_F(GedcomImportFixturesTest, DetailsOfASpousesLineStayUnderIt) {
  std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) +
      "0 @I1@ INDI\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 SEX F\n1 FAMS @F1@\n0 @I3@ INDI\n1 FAMC @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n2 _PREF Y\n1 WIFE @I2@\n2 _PREF N\n1 CHIL @I3@\n2 _PREF Y\n0 TRLR\n");
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  EXPECT_NE(exported.find("0 @F1@ FAM\r\n1 HUSB @I1@\r\n2 _PREF Y\r\n1 WIFE @I2@\r\n2 _PREF N\r\n1 CHIL @I3@\r\n"
                          "2 _PREF Y\r\n0 "),
            std::string::npos)
      << exported;
  EXPECT_EQ(exported.find("\r\n2 CHIL "), std::string::npos) << exported;
  TextBuffer first, second;
  ASSERT_EQ(WriteDocument(*doc, first, kWriteNoHeader), kWriteOk);
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  ASSERT_EQ(WriteDocument(*again, second, kWriteNoHeader), kWriteOk);
  const auto family = [](const std::string& xml) { return xml.substr(xml.find("<husband>"), xml.find("</Family>") - xml.find("<husband>")); };
  EXPECT_EQ(family(BufferBytes(second)), family(BufferBytes(first)));
}

// The lines under a family's CHIL line describe that child's link: each
// child keeps its own, under its CHIL line, in the full export, in the one
// for other programs and after a reading of either; a CHIL line naming no
// person keeps them with the family. A family holds one value per custom
// tag, so kept there the second child's "_PREF" used to overwrite the first.
TEST_F(GedcomImportFixturesTest, DetailsOfAChildsLineStayUnderIt) {
  const std::string file = std::string(kFixtureHead) +
      "0 @I1@ INDI\n1 SEX M\n1 FAMS @F1@\n0 @I3@ INDI\n1 FAMC @F1@\n0 @I4@ INDI\n1 FAMC @F1@\n"
      "0 @I5@ INDI\n1 FAMC @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n2 _PREF Y\n1 CHIL @I4@\n2 _PREF N\n"
      "2 _MREL Adopted\n1 CHIL @I5@\n0 TRLR\n";
  const std::string family =
      "0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 CHIL @I3@\r\n2 _PREF Y\r\n1 CHIL @I4@\r\n2 _PREF N\r\n2 _MREL Adopted\r\n"
      "1 CHIL @I5@\r\n0 ";
  const auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (uint32_t form : {0u, static_cast<uint32_t>(kWriteGedcomForOtherPrograms)}) {
    SCOPED_TRACE(form);
    std::unique_ptr<CGlobal> current = Load(file);
    ASSERT_TRUE(current);
    CCollection* familyTags = current->GetCollection(kTypeFamily);
    ASSERT_TRUE(familyTags);
    EXPECT_EQ(familyTags->CountCustomTags(), 0) << LogText(log);
    for (int round = 0; round < 2; ++round) {
      TextBuffer out;
      ASSERT_EQ(WriteGedcom(*current, out, 65001 | form), kWriteOk);
      const std::string exported = BufferBytes(out);
      EXPECT_NE(exported.find(family), std::string::npos) << exported;
      EXPECT_EQ(count(exported, "_PREF"), 2u) << exported;
      EXPECT_EQ(count(exported, "_MREL"), 1u) << exported;
      current = Load(exported);
      ASSERT_TRUE(current);
    }
  }
  // A CHIL line that names nobody: its details stay with the family.
  std::unique_ptr<CGlobal> dangling =
      Load(std::string(kFixtureHead) + "0 @F1@ FAM\n1 CHIL @I9@\n2 _PREF Y\n0 TRLR\n");
  ASSERT_TRUE(dangling);
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*dangling, xml, kWriteNoHeader), kWriteOk);
  EXPECT_NE(BufferBytes(xml).find("_PREF"), std::string::npos) << BufferBytes(xml);
}

// A death line says the person died: it is written for a person marked dead
// (by the file's DEAT, a death date, or the user), never for one the
// export would take for dead from a burial alone. Each case: the lines of the person, the events of the
// export (level 1 but the name), and whether the person is dead, before and
// after the export is read again.
TEST_F(GedcomImportFixturesTest, ADeathLineIsWrittenOnlyForAPersonMarkedDead) {
  const struct {
    const char* body;
    std::vector<std::string> events;
    const char* dead;
  } cases[] = {
      {"1 BURI\n2 DATE 15 SEP 1591\n", {"1 BURI "}, "N"},
      {"1 CREM Y\n", {"1 CREM Y"}, "N"},
      {"1 BIRT\n1 CHR\n2 DATE 1529\n", {"1 BIRT ", "1 CHR "}, "N"},
      {"1 DEAT Y\n1 BURI\n2 PLAC Ingleby\n", {"1 DEAT Y", "1 BURI "}, "Y"},
      {"1 DEAT\n2 DATE 1591\n1 BURI\n2 PLAC Ingleby\n", {"1 DEAT ", "1 BURI "}, "Y"},
      {"1 BIRT\n2 DATE 1529\n1 CHR\n2 DATE 1530\n", {"1 BIRT ", "1 CHR "}, "N"},
      // Marked dead by the user (below).
      {"", {"1 DEAT Y"}, "Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) + "0 @I1@ INDI\n1 NAME A /B/\n" + c.body + "0 TRLR\n");
    ASSERT_TRUE(doc);
    if (!*c.body) {
      PtrArray people;
      static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(people, kTypeIndividual);
      ASSERT_EQ(people.GetCount(), 1);
      static_cast<IObjectContainer&>(*doc).SetPropertyFromText(*static_cast<IRuntimeObject*>(people.GetAt(0)),
                                                               I::kIsDead, "Y");
    }
    EXPECT_EQ(Text(*doc, kTypeIndividual, I::kIsDead), c.dead);
    const std::string exported = Export(*doc);
    const std::vector<std::string> lines = gedcomtest::TextLines(exported);
    std::vector<std::string> events;
    for (auto it = std::find(lines.begin(), lines.end(), "0 @I1@ INDI") + 1; it < lines.end() && (*it)[0] != '0'; ++it)
      if (it->rfind("1 ", 0) == 0 && it->rfind("1 NAME", 0) != 0) events.push_back(*it);
    EXPECT_EQ(events, c.events) << exported;
    // Nothing in the annex says otherwise.
    EXPECT_EQ(exported.find("_ISDEAD"), std::string::npos) << exported;
    std::unique_ptr<CGlobal> again = Load(exported);
    ASSERT_TRUE(again);
    EXPECT_EQ(Text(*again, kTypeIndividual, I::kIsDead), c.dead) << exported;
  }
}

// Lines that are no GEDCOM lines are counted and listed with their numbers;
// a piece of UTF-16 text inside the file (a byte-order mark, zero bytes) is
// skipped, never read as text of the file's code page ("ÿþ" in a name).
TEST_F(GedcomImportFixturesTest, LinesThatCannotBeReadAreListedAndUtf16IsNotReadAsText) {
  std::string text = std::string(kFixtureHead) + "0 @I1@ INDI\n1 NAME John /Smith/\n";
  text += std::string("\xFF\xFE" "1\0 \0N\0O\0T\0E\0 \0x\0", 18) + "\n";  // line 9
  text += "this is no GEDCOM line\n";                                        // line 10
  text += "1 SEX M\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  const std::string logText = LogText(log);
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kNameFirst), "John") << logText;
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kNameLast), "Smith") << logText;
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kNameSuffix), "") << logText;
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kGender), "1") << logText;
  TextBuffer xml;
  WriteDocument(*doc, xml, kWriteNoHeader);
  EXPECT_EQ(BufferBytes(xml).find("\xC3\xBF\xC3\xBE"), std::string::npos) << BufferBytes(xml);  // no "ÿþ"
  EXPECT_NE(logText.find("Line 9 skipped"), std::string::npos) << logText;
  EXPECT_NE(logText.find("Error at line 10"), std::string::npos) << logText;
  EXPECT_NE(logText.find("2 lines of the file were skipped or could not be read"), std::string::npos) << logText;
}

// What GEDCOM 5.5.1 defines is written in its own form, one line per event
// with its details under it; what is the program's own stands in the annex
// record, under extension tags.
TEST_F(GedcomImportFixturesTest, TheExportWritesGedcomsStandardForms) {
  std::unique_ptr<CGlobal> doc = Load(std::string(kFixtureHead) +
      "0 @I1@ INDI\n1 NAME John /Blythe/ II\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1800\n1 CHR\n2 DATE 5 JAN 1800\n"
      "1 DEAT\n2 DATE 1870\n1 BURI\n2 PLAC Whitby, Yorkshire\n1 SOUR @S1@\n2 PAGE folio 12\n2 QUAY 2\n"
      "1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 DEAT Y\n1 CREM\n2 DATE 1901\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1820\n2 PLAC York\n2 NOTE first\n"
      "1 MARR\n2 TYPE Civil\n2 DATE 1830\n0 @S1@ SOUR\n1 TITL Register\n0 TRLR\n");
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  const std::vector<std::string> lines = gedcomtest::TextLines(exported);
  // Each record's lines in order, from its first line to the next record
  // (without the cross-references of places to their records, whose IDs
  // the export makes).
  const auto record = [&](const std::string& first) {
    std::vector<std::string> out = gedcomtest::RecordLines(exported, first);
    std::erase_if(out, [](const std::string& line) { return line.rfind("3 _XREF ", 0) == 0; });
    return out;
  };
  EXPECT_EQ(record("0 @I1@ INDI"),
            (std::vector<std::string>{"0 @I1@ INDI", "1 NAME John /Blythe/ II", "2 GIVN John", "2 SURN Blythe",
                                      "2 NSFX II", "1 SEX M", "1 BIRT ", "2 DATE 1 JAN 1800", "1 CHR ",
                                      "2 DATE 5 JAN 1800", "1 DEAT ", "2 DATE 1870", "1 BURI ",
                                      "2 PLAC Whitby, Yorkshire", "1 SOUR @S1@", "2 PAGE folio 12", "2 QUAY 2",
                                      "1 FAMS @F1@"}))
      << exported;
  EXPECT_EQ(record("0 @I2@ INDI"), (std::vector<std::string>{"0 @I2@ INDI", "1 NAME Ann /Lee/", "2 GIVN Ann",
                                                             "2 SURN Lee", "1 SEX F", "1 DEAT Y", "1 CREM ",
                                                             "2 DATE 1901", "1 FAMS @F1@"}))
      << exported;
  const std::vector<std::string> family = record("0 @F1@ FAM");
  const std::vector<std::string> marriages(family.begin() + 1, family.end() - 2);
  EXPECT_EQ(marriages, (std::vector<std::string>{"1 MARR ", "2 DATE 1820", "2 PLAC York", "2 NOTE first", "1 MARR ",
                                                 "2 TYPE Civil", "2 DATE 1830"}))
      << exported;
  EXPECT_EQ(lines.back(), "0 TRLR");
  // Nothing of the program's own stands outside the annex, which is the
  // last record: no line of another record has an extension tag of its.
  bool annex = false;
  for (const std::string& line : lines) {
    if (line[0] == '0') annex = line == "0 _ZARQUEL";
    if (!annex && line.size() > 2 && line[2] == '_' && line.rfind("3 _XREF", 0) != 0) ADD_FAILURE() << line;
  }
}

// An annex line naming no record of the file is reported with its line, and
// the rest of the file loads.
TEST_F(GedcomImportFixturesTest, AnAnnexLineOfAnUnknownRecordIsReported) {
  std::unique_ptr<CGlobal> doc = Load(
      "0 HEAD\n1 SOUR Zarquel\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n0 _ZARQUEL\n1 _OF @I9@\n2 _POSITION 5,5\n"
      "1 _OF @I1@\n2 _POSITION 7,8\n0 TRLR\n");
  ASSERT_TRUE(doc);
  EXPECT_NE(LogText(log).find("Error at line 7: no record 'I9'"), std::string::npos) << LogText(log);
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kNameLast), "B");
  EXPECT_EQ(Text(*doc, kTypeIndividual, Props::Individual::kPosition), "7,8");
}

}  // namespace

namespace {

// A damaged line inside a person's record (no level, or a level more than
// one below the line before) is named with its line number and text and
// skipped: never taken for the person's name, and the person and every
// other line of the record stay.
TEST_F(GedcomImportFixturesTest, DamagedLinesAreNamedAndSkippedAndEveryPersonStays) {
  const std::string text = std::string(kFixtureHead) +        // lines 1-6
                           "0 @I1@ INDI\n1 NAME John /Moore/\n1 SEX M\n1 FAMS @F1@\n"   // 7-10
                           "0 @I2@ INDI\n1 NAME Ruth /Moore/\n1 SEX F\n1 FAMS @F1@\n"   // 11-14
                           "0 @I3@ INDI\n"                                               // 15
                           "garbage line without level\n"                               // 16
                           "3 level jump\n"                                              // 17
                           "1 NAME Eldest /Moore/\n1 SEX F\n"                           // 18-19
                           "4 deeper still\n"                                            // 20
                           "1 BIRT\n2 DATE 1 JAN 1900\n1 FAMC @F1@\n"                   // 21-23
                           "0 @I4@ INDI\n1 NAME Young /Moore/\n1 SEX M\n1 FAMC @F1@\n"  // 24-27
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n0 TRLR\n";
  LogControl fileLog;
  CDocumentImporter importer(&fileLog, kImportNoLayout);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size()));
  EXPECT_EQ(importer.GetSkippedLines(), 3);
  std::unique_ptr<CGlobal> doc = importer.HandOver();
  ASSERT_TRUE(doc);
  const std::string logText = LogText(fileLog);
  PtrArray people;
  static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(people, kTypeIndividual);
  ASSERT_EQ(people.GetCount(), 4) << logText;
  const char* const firsts[] = {"John", "Ruth", "Eldest", "Young"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Text(*doc, kTypeIndividual, I::kNameFirst, i), firsts[i]) << logText;
  EXPECT_EQ(Text(*doc, kTypeIndividual, I::kGender, 2), "2");
  EXPECT_NE(Text(*doc, kTypeIndividual, I::kBirthDate, 2).find("1900"), std::string::npos);
  const std::string xml = [&] {
    TextBuffer out;
    WriteDocument(*doc, out, kWriteNoHeader);
    return BufferBytes(out);
  }();
  for (const char* damaged : {"garbage", "level jump", "deeper"})
    EXPECT_EQ(xml.find(damaged), std::string::npos) << damaged << "\n" << xml;
  for (const char* line : {"Error at line 16: Invalid Gedcom hierarchy for tag 'garbage'; the line was skipped: "
                           "'garbage line without level'",
                           "Error at line 17: Invalid Gedcom hierarchy for tag 'level'; the line was skipped: "
                           "'3 level jump'",
                           "Error at line 20: Invalid Gedcom hierarchy for tag 'deeper'; the line was skipped: "
                           "'4 deeper still'",
                           "3 lines of the file were skipped"})
    EXPECT_NE(logText.find(line), std::string::npos) << line << "\n" << logText;
  // The document that opens the file knows the count, for its one message
  // to the user; a whole file has none.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "damaged.ged", text);
  CZarqDoc opened(&fileLog);
  ASSERT_TRUE(opened.OpenDocument((dir / "damaged.ged").c_str()));
  EXPECT_EQ(opened.GetSkippedLines(), 3);
  testsupport::WriteFile(dir / "whole.ged", std::string(kFixtureHead) + "0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n");
  ASSERT_TRUE(opened.OpenDocument((dir / "whole.ged").c_str()));
  EXPECT_EQ(opened.GetSkippedLines(), 0);
}

}  // namespace
