#include "document/files/DocumentImporter.h"

#include <gtest/gtest.h>

#include <string>

#include "document/files/DocumentWriter.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/families/PedigreeLink.h"

namespace {

std::string LogText(const LogControl& log) {
  std::u16string all;
  for (const LogRun& run : log.Runs()) all += run.text;
  return U16ToUtf8(all);
}

class DocumentImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
  }
  static std::string Write(CGlobal& global, uint32_t mode = kWriteNoHeader) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(global, out, mode), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  std::unique_ptr<CGlobal> Load(const std::string& text) {
    return LoadDocumentText(text.data(), text.size(), &log);
  }
  LogControl log;
};

TEST_F(DocumentImporterTest, WriteLoadWriteGivesTheSameBytes) {
  CGlobal doc;
  auto* mother = new CIndividual;
  mother->SetIdText("I1");
  doc.AddToLists(mother);
  ASSERT_EQ(doc.SetPropertyFromText(*mother, Props::Individual::kNameFirst, "Ada"), 0u);
  ASSERT_EQ(doc.SetPropertyFromText(*mother, Props::Individual::kComment, "one\r\ntwo  three"), 0u);
  auto* child = new CIndividual;
  child->SetIdText("I2");
  doc.AddToLists(child);
  auto* family = new CFamily;
  family->SetIdText("I1");  // the same key as an individual: references name the class
  doc.AddToLists(family);
  auto* link = new CPedigreeLink;
  link->SetEnds(child, family, 2);
  doc.AddToLists(link);

  const std::string first = Write(doc);
  std::unique_ptr<CGlobal> loaded = Load(first);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string second = Write(*loaded);
  EXPECT_EQ(second, first) << LogText(log);
}

TEST_F(DocumentImporterTest, PagesAndTheirObjectsComeBack) {
  CGlobal doc;
  ASSERT_TRUE(doc.AddPage(1, u"Second"));
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  person->SetPageIndex(1);
  const std::string first = Write(doc);
  ASSERT_NE(first.find("<ZarqMap Name=\"Second\""), std::string::npos) << first;
  std::unique_ptr<CGlobal> loaded = Load(first);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_EQ(loaded->Pages().GetCount(), 2);
  EXPECT_EQ(Write(*loaded), first) << LogText(log);
}

TEST_F(DocumentImporterTest, UnknownElementsBecomeCustomTagsLoggedOnce) {
  const std::string text =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n<Zarquel>\r\n<Individuals>\r\n"
      "<Individual ID=\"I1\"><Hobby><Main>Chess</Main></Hobby></Individual>\r\n"
      "<Individual ID=\"I2\"><Hobby><Main>Go</Main></Hobby></Individual>\r\n"
      "</Individuals>\r\n</Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string messages = LogText(log);
  const std::string created = "Created custom tag 'Hobby.Main' for object Individual";
  const size_t at = messages.find(created);
  ASSERT_NE(at, std::string::npos) << messages;
  EXPECT_EQ(messages.find(created, at + 1), std::string::npos) << messages;
  const std::string again = Write(*loaded);
  // The tag definition travels with the document.
  EXPECT_NE(again.find("<TagData Name=\"Hobby.Main\""), std::string::npos) << again;
  std::unique_ptr<CGlobal> third = Load(again);
  ASSERT_TRUE(third) << LogText(log);
  EXPECT_EQ(Write(*third), again);
}

TEST_F(DocumentImporterTest, RefusedInputsAreLoggedAndGiveNoTree) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"\r\n", "format is unknown"},
      {"<Other/>", "The root element of the document is 'Other'"},
      {"<Zarquel><Individual", ""},
      {"PK\3\4 not a package", ""},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_NE(LogText(log).find(c.message), std::string::npos) << c.text << "\n" << LogText(log);
  }
  // Hostile nesting ends with an error, never a stack overflow.
  std::string deep = "<Zarquel><Individual ID=\"I1\">";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</Individual></Zarquel>";
  log.Clear();
  EXPECT_FALSE(Load(deep));
}

TEST_F(DocumentImporterTest, ReferencesByClassAndId) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"X1\"/><Individual ID=\"X2\"/></Individuals>"
      "<Families><Family ID=\"X1\"/></Families>"
      "<PedigreeLinks>"
      "<PedigreeLink><Individual>Individual:X1</Individual><Family>Family:X1</Family></PedigreeLink>"
      "<PedigreeLink><Individual>Family:X1</Individual><Family>X1</Family></PedigreeLink>"
      "<PedigreeLink><Individual>Nothing:X1</Individual><Family>Family:X9</Family></PedigreeLink>"
      "</PedigreeLinks></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string messages = LogText(log);
  EXPECT_NE(messages.find("Object class 'Family' is not allowed here (the class name must be 'Individual')"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("Unknown object class 'Nothing' for ID 'X1'"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Unable to find object of class 'Family' matching ID 'X9'"), std::string::npos) << messages;
  EXPECT_NE(Write(*loaded).find("Individual:X1"), std::string::npos);
}

TEST_F(DocumentImporterTest, ZqIdsAreTheKeysAndIdsStillFindTheirObjects) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\" zqID=\"Q1\"/><Individual ID=\"Q2\" zqID=\"Q2\"/>"
      "<Individual ID=\"I3\" ZQID=\"Q3\"/></Individuals>"
      "<Families><Family ID=\"F1\"/></Families><PedigreeLinks>"
      "<PedigreeLink Individual=\"Q1\" Family=\"F1\"/><PedigreeLink Individual=\"I1\" Family=\"F1\"/>"
      "</PedigreeLinks></Zarquel>";
  CDocumentImporter importer(&log);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size())) << LogText(log);
  EXPECT_TRUE(importer.GetFlags() & kImportHadZqIds);
  // The key is the zqID; after one rebuild the plain ID finds it too.
  IRuntimeObject* first = importer.ResolveObjectRef("Q1", kTypeIndividual);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(importer.ResolveObjectRef("I1", kTypeIndividual), first);
  // zqID matches its case exactly: "ZQID" is no zqID, I3 is the key.
  EXPECT_NE(importer.ResolveObjectRef("I3", kTypeIndividual), nullptr);
  std::unique_ptr<CGlobal> loaded = importer.HandOver();
  ASSERT_TRUE(loaded);
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("<Individual ID=\"I1\" zqID=\"Q1\""), std::string::npos) << again;
  // ID equal to the zqID is not kept twice.
  EXPECT_NE(again.find("<Individual zqID=\"Q2\""), std::string::npos) << again;
  std::unique_ptr<CGlobal> third = Load(again);
  ASSERT_TRUE(third);
  EXPECT_EQ(Write(*third), again);
}

TEST_F(DocumentImporterTest, TheSummaryCountsWhatWasMade) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\"/><Individual ID=\"I2\"/></Individuals>"
      "<Individual ID=\"I3\"><Comment>bad &amp; good</Comment></Individual>"
      "<PedigreeLinks><PedigreeLink Individual=\"I9\"/></PedigreeLinks></Zarquel>";
  ASSERT_TRUE(Load(text));
  const std::string messages = LogText(log);
  EXPECT_NE(messages.find("[Import Summary]\n   3 Individuals\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Import complete with 1 errors!"), std::string::npos) << messages;
}

TEST_F(DocumentImporterTest, ErrorsAreCountedWithOrWithoutALog) {
  const std::string text =
      "<Zarquel><Global><ActiveZarqMap>no such page</ActiveZarqMap></Global>"
      "<Individuals><Individual ID=\"I1\"/><Individual ID=\"I1\"/></Individuals>"
      "<PedigreeLinks><PedigreeLink Individual=\"I9\"/><PedigreeLink Individual=\"I8\"/></PedigreeLinks>"
      "</Zarquel>";
  CDocumentImporter logged(&log);
  ASSERT_TRUE(logged.LoadText(text.data(), text.size()));
  CDocumentImporter silent(nullptr);
  ASSERT_TRUE(silent.LoadText(text.data(), text.size()));
  // An invalid value, a duplicate ID and two references to nobody.
  EXPECT_EQ(logged.GetErrorCount(), 4) << LogText(log);
  EXPECT_NE(LogText(log).find("Invalid data 'no such page' for 'Global.ActiveZarqMap'"), std::string::npos)
      << LogText(log);
  EXPECT_EQ(silent.GetErrorCount(), logged.GetErrorCount());
}

TEST_F(DocumentImporterTest, DuplicateIdsKeepTheFirstObject) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\"/><Individual ID=\"I1\"/></Individuals></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_NE(LogText(log).find("Error at line 1: Duplicate ID 'I1' for object Individual"), std::string::npos)
      << LogText(log);
}

TEST_F(DocumentImporterTest, OnlyANewerMajorOrMinorVersionWarns) {
  struct Case {
    const char* version;
    bool warns;
  } cases[] = {{"3.1.0.0", true}, {"3.0.0.9", false}, {"4.0", true}, {"2.b20", false}, {"x", false}};
  for (const Case& c : cases) {
    log.Clear();
    const std::string text = std::string("<Zarquel><Software>Zarquel<Version>") + c.version +
                             "</Version></Software><Individuals><Individual ID=\"I1\"/></Individuals></Zarquel>";
    EXPECT_TRUE(Load(text)) << c.version;
    EXPECT_EQ(LogText(log).find("You should upgrade") != std::string::npos, c.warns) << c.version;
  }
}

TEST_F(DocumentImporterTest, ATreeWithoutPositionsAsksForALayout) {
  CDocumentImporter none(&log);
  const std::string bare = "<Zarquel><Individuals><Individual ID=\"I1\"/><Individual ID=\"I2\"/></Individuals></Zarquel>";
  ASSERT_TRUE(none.LoadText(bare.data(), bare.size()));
  EXPECT_TRUE(none.GetFlags() & kImportLayoutNeeded);
  CDocumentImporter half(&log);
  const std::string placed =
      "<Zarquel><Individuals><Individual ID=\"I1\"><Position>10,10</Position></Individual>"
      "<Individual ID=\"I2\"/></Individuals></Zarquel>";
  ASSERT_TRUE(half.LoadText(placed.data(), placed.size()));
  EXPECT_FALSE(half.GetFlags() & kImportLayoutNeeded);
  EXPECT_EQ(half.GetFormat(), kImportXmlText);
}

TEST_F(DocumentImporterTest, GedcomCharsetsAndRecords) {
  const std::string body =
      "1 CHAR ANSEL\r\n0 @I1@ INDI\r\n1 NAME Ren\xE2""e /Dupont/\r\n1 NOTE @N1@\r\n"
      "0 @N1@ NOTE First line\r\n1 CONT second\r\n0 TRLR\r\n";
  std::unique_ptr<CGlobal> loaded = Load("0 HEAD\r\n" + body);
  ASSERT_TRUE(loaded) << LogText(log);
  std::string messages = LogText(log);
  EXPECT_NE(messages.find("   Detected Gedcom document with Charset='ANSEL'"), std::string::npos) << messages;
  EXPECT_NE(messages.find("   Converting ANSEL to ANSI / MBCS"), std::string::npos) << messages;
  EXPECT_NE(messages.find("   Importing using Code Page 1252"), std::string::npos) << messages;
  const std::string text = Write(*loaded);
  EXPECT_NE(text.find("<Individual ID=\"I1\">"), std::string::npos) << text;
  EXPECT_NE(text.find("Ren\xC3\xA9"), std::string::npos) << text;  // e with acute, from ANSEL
  EXPECT_NE(text.find("First line&#10;second"), std::string::npos) << text;

  // A UTF-8 signature against a CHAR that says otherwise: logged, read as UTF-8.
  log.Clear();
  loaded = Load("\xEF\xBB\xBF" "0 HEAD\r\n1 CHAR ANSI\r\n0 @I1@ INDI\r\n1 NAME Zo\xC3\xAB /X/\r\n0 TRLR\r\n");
  ASSERT_TRUE(loaded) << LogText(log);
  messages = LogText(log);
  EXPECT_NE(messages.find("The Charset 'ANSI' is contradictory to the signature"), std::string::npos) << messages;
  EXPECT_NE(Write(*loaded).find("Zo\xC3\xAB"), std::string::npos);

  // Cross-references in their GEDCOM form.
  CDocumentImporter importer(&log);
  const std::string records = "0 HEAD\r\n0 @I7@ INDI\r\n0 TRLR\r\n";
  ASSERT_TRUE(importer.LoadText(records.data(), records.size()));
  EXPECT_NE(importer.ResolveObjectRef("@I7@", kTypeIndividual), nullptr);
  EXPECT_NE(importer.ResolveObjectRef("I7", kTypeIndividual), nullptr);
  EXPECT_EQ(importer.ResolveObjectRef("@I8@", kTypeIndividual), nullptr);

  log.Clear();
  EXPECT_FALSE(Load("0 @I1@ INDI\r\n0 TRLR\r\n"));
  EXPECT_NE(LogText(log).find("format is unknown"), std::string::npos);
}

}  // namespace
