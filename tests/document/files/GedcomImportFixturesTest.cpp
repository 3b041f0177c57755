// Small GEDCOM files for what an import used to lose: a name's suffix after
// the surname, further names, short years, calendar escapes, a family's
// second marriage and a marriage's kind; each read, exported and read again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "tests/support/LogTexts.h"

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

}  // namespace
