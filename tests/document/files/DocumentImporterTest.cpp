/*
 * Feeds small XML and GEDCOM documents through the importer and checks the log texts, the objects
 * that result and the text the writer makes of them. The fixture installs the document model
 * before each test and holds one log that all loads of a test share, so a test that loads several
 * documents clears it in between where a message must belong to one of them. Many tests write what
 * was loaded, load that and write again, and compare the two texts byte by byte. Where flags,
 * format, error count or the lookup of a reference matter, the test drives CDocumentImporter
 * itself: LoadText, then the lookups, then HandOver, which gives the document to the caller.
 */
#include "document/files/DocumentImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentWriter.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/AutoArrange.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "tests/support/LogTexts.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogText;

// GoogleTest makes a new fixture object for each test, so nothing logged in one test is seen by
// the next. The helpers report with the log text, since that is where the importer says why a load
// failed.
class DocumentImporterTest : public ::testing::Test {
 protected:
  // The model as the program starts it.
  void SetUp() override { InstallDocumentModel(); }
  // A failed write is only an EXPECT, so the caller goes on with whatever the buffer holds. The
  // length goes into the string explicitly, so a zero byte in the output would not cut it short in
  // the comparisons.
  static std::string Write(CGlobal& global, uint32_t mode = kWriteNoHeader) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(global, out, mode), kWriteOk);
    return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
  }
  // Runs the complete load, including the import summary and the automatic layout, which the tests
  // below look for in the log. It gives null when the text is refused, so callers check the
  // pointer before they use it.
  std::unique_ptr<CGlobal> Load(const std::string& text) {
    return LoadDocumentText(text.data(), text.size(), &log);
  }
  // What was written loads back to a document that writes the same text.
  void ExpectReadsBackTheSame(const std::string& written) {
    // ASSERT leaves only this helper, not the calling test. The comparison is between the first
    // and the second written text, not with the input: the input may be GEDCOM or shorthand XML,
    // which the first write brings into the writer's own form.
    std::unique_ptr<CGlobal> again = Load(written);
    ASSERT_TRUE(again) << LogText(log);
    EXPECT_EQ(Write(*again), written);
  }
  // As a member it outlives the importers and documents in a test's body, which are given its
  // address.
  LogControl log;
};

// The document is built from objects, not from text, so the first write is the reference and the
// load has to reproduce it. It combines a shared key, a link and a text with unusual whitespace.
TEST_F(DocumentImporterTest, WriteLoadWriteGivesTheSameBytes) {
  CGlobal doc;
  // The test makes its objects with new and has no delete for them: after AddToLists they belong
  // to the document.
  auto* mother = new CIndividual;
  mother->SetIdText("I1");
  doc.AddToLists(mother);
  ASSERT_EQ(doc.SetPropertyFromText(*mother, Props::Individual::kNameFirst, "Ada"), 0u);
  // A line break and two blanks in a row are what an XML round trip easily loses. If the reader
  // folded what the writer had kept, the second text would differ from the first.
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
  // A new document already has a page at index 0, so this one goes in at index 1 and the loaded
  // document must have 2.
  ASSERT_TRUE(doc.AddPage(1, u"Second"));
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  person->SetPageIndex(1);
  const std::string first = Write(doc);
  // Guards the comparison at the end: if the writer left the page out, both texts could agree on a
  // document without it.
  ASSERT_NE(first.find("<ZarqMap Name=\"Second\""), std::string::npos) << first;
  std::unique_ptr<CGlobal> loaded = Load(first);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_EQ(loaded->Pages().GetCount(), 2);
  EXPECT_EQ(Write(*loaded), first) << LogText(log);
}

// The names of nested unknown elements are joined with a point, so Main inside Hobby becomes the
// tag 'Hobby.Main'. The definition is made for the class, not for the object: the second
// individual uses the one the first brought about.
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
  // The search starts one character after the first hit, so it finds only a second message, which
  // would mean that the tag was created again for I2.
  EXPECT_EQ(messages.find(created, at + 1), std::string::npos) << messages;
  const std::string again = Write(*loaded);
  // The tag definition travels with the document.
  EXPECT_NE(again.find("<TagData Name=\"Hobby.Main\""), std::string::npos) << again;
  ExpectReadsBackTheSame(again);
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
    // Cleared for each case, so that a message left by the case before cannot satisfy the check.
    log.Clear();
    EXPECT_FALSE(Load(c.text)) << c.text;
    EXPECT_NE(LogText(log).find(c.message), std::string::npos) << c.text << "\n" << LogText(log);
  }
  // Hostile nesting ends with an error, never a stack overflow.
  std::string deep = "<Zarquel><Individual ID=\"I1\">";
  // The elements are closed again in equal number, so depth is the only thing to refuse here: at a
  // small depth an unknown element like this one becomes a custom tag.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</Individual></Zarquel>";
  log.Clear();
  EXPECT_FALSE(Load(deep));
}

TEST_F(DocumentImporterTest, ReferencesByClassAndId) {
  // The first link names both ends with their class. The second names a family where an individual
  // belongs, and gives its family as a bare X1, which is looked up in the class that end expects.
  // The third has a class name that does not exist and an ID that no family has. The load succeeds
  // all the same; each wrong end is only logged.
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
  // X1 is the key of an individual and of a family, so the writer puts the class before it. In the
  // next document the keys are unique and the references are written bare.
  EXPECT_NE(Write(*loaded).find("Individual:X1"), std::string::npos);
  // An ID with a colon is no class form.
  const std::string colon =
      "<Zarquel><Individuals><Individual ID=\"I:1\"/></Individuals><Families><Family ID=\"F1:\"/></Families>"
      "<PedigreeLinks><PedigreeLink Individual=\"I:1\" Family=\"F1:\"/></PedigreeLinks></Zarquel>";
  log.Clear();
  loaded = Load(colon);
  ASSERT_TRUE(loaded);
  // The "I" before the colon is not a class name, yet nothing is logged, unlike for 'Nothing:X1'
  // above: here an individual has the whole text "I:1" as its ID.
  EXPECT_EQ(LogText(log).find("Unknown object class"), std::string::npos) << LogText(log);
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("Family=\"F1:\" Individual=\"I:1\""), std::string::npos) << again;
  // A relationship ends at any node: a class of nodes may be named.
  const std::string node =
      "<Zarquel><Individuals><Individual ID=\"X1\"/></Individuals><SocialEntities><SocialEntity ID=\"X1\"/>"
      "</SocialEntities><SocialRelationships><SocialRelationship ID=\"R1\" Entity1=\"Individual:X1\" "
      "Entity2=\"SocialEntity:X1\"/></SocialRelationships></Zarquel>";
  log.Clear();
  loaded = Load(node);
  ASSERT_TRUE(loaded);
  // Both ends have the key X1, so the class in front decides which object is meant. Neither
  // Individual nor SocialEntity may be refused, because this end accepts more than one class.
  EXPECT_EQ(LogText(log).find("not allowed"), std::string::npos) << LogText(log);
  EXPECT_NE(Write(*loaded).find("Entity1=\"Individual:X1\" Entity2=\"SocialEntity:X1\""), std::string::npos)
      << Write(*loaded);
}

TEST_F(DocumentImporterTest, ZqIdsAreTheKeysAndIdsStillFindTheirObjects) {
  // I1 has a zqID of its own, Q2 has the same text in both attributes, and I3 has the attribute in
  // the wrong case. The two links name the same person, once by zqID and once by ID.
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\" zqID=\"Q1\"/><Individual ID=\"Q2\" zqID=\"Q2\"/>"
      "<Individual ID=\"I3\" ZQID=\"Q3\"/></Individuals>"
      "<Families><Family ID=\"F1\"/></Families><PedigreeLinks>"
      "<PedigreeLink Individual=\"Q1\" Family=\"F1\"/><PedigreeLink Individual=\"I1\" Family=\"F1\"/>"
      "</PedigreeLinks></Zarquel>";
  // The importer is used directly because the flags and ResolveObjectRef are its own and are not
  // to be had from the document that Load returns.
  CDocumentImporter importer(&log);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size())) << LogText(log);
  EXPECT_TRUE(importer.GetFlags() & kImportHadZqIds);
  // The key is the zqID; after one rebuild the plain ID finds it too.
  IRuntimeObject* first = importer.ResolveObjectRef("Q1", kTypeIndividual);
  ASSERT_NE(first, nullptr);
  // The same pointer is expected, not just some object: both names have to lead to one individual.
  EXPECT_EQ(importer.ResolveObjectRef("I1", kTypeIndividual), first);
  // zqID matches its case exactly: "ZQID" is no zqID, I3 is the key.
  EXPECT_NE(importer.ResolveObjectRef("I3", kTypeIndividual), nullptr);
  std::unique_ptr<CGlobal> loaded = importer.HandOver();
  ASSERT_TRUE(loaded);
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("<Individual ID=\"I1\" zqID=\"Q1\""), std::string::npos) << again;
  // ID equal to the zqID is not kept twice.
  EXPECT_NE(again.find("<Individual zqID=\"Q2\""), std::string::npos) << again;
  ExpectReadsBackTheSame(again);
}

// Objects are counted wherever they stand: two individuals are in the list element and the third
// is directly under the root, which makes 3. The one error is the link to I9, whom the text does
// not hold; the load still succeeds.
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

// The error count is kept by the importer and is not derived from the log. The same text is loaded
// with a log and with a null one, and the two counts must agree.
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

// A duplicate ID is an error in the log but does not end the load. That the key stays with the
// first object shows in IdsDifferingOnlyInControlCharactersAreOneKey, where the family's husband
// turns out to be the first of the two.
TEST_F(DocumentImporterTest, DuplicateIdsKeepTheFirstObject) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\"/><Individual ID=\"I1\"/></Individuals></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_NE(LogText(log).find("Error at line 1: Duplicate ID 'I1' for object Individual"), std::string::npos)
      << LogText(log);
}

TEST_F(DocumentImporterTest, OnlyANewerMajorOrMinorVersionWarns) {
  // The four marks are nested thresholds, so an older beta has those of the newer ones as well:
  // 2.b7 has all four, 2.b9 three, 2.b19 two and 2.b20 one.
  const uint32_t all = kLoadBeta7 | kLoadBeforeBeta10 | kLoadBeforeBeta20 | kLoadUpToBeta20;
  struct Case {
    const char* version;
    bool warns;
    uint32_t compatibility;  // what a beta build's file needs of the readers
  } cases[] = {
      {"3.1.0.0", true, 0},
      {"3.0.0.9", false, 0},  // only major and minor count
      {"3.0", false, 0},
      {"4.0", true, 0},
      {"2.b7", false, all},
      {"2.b9", false, kLoadBeforeBeta10 | kLoadBeforeBeta20 | kLoadUpToBeta20},
      {"2.b19", false, kLoadBeforeBeta20 | kLoadUpToBeta20},
      {"2.b20", false, kLoadUpToBeta20},
      {"2.b20.1", false, 0},
      {"2.b21", false, 0},
      {"2.b", false, 0},
      {"x", false, 0},
  };
  for (const Case& c : cases) {
    log.Clear();
    // A recorder made anew for each version starts without boxes, so the count below is for this
    // version alone.
    MessageBoxRecorder boxes;
    const std::string text = std::string("<Zarquel><Software>Zarquel<Version>") + c.version +
                             "</Version></Software><Individuals><Individual ID=\"I1\"/></Individuals></Zarquel>";
    CDocumentImporter importer(&log);
    EXPECT_TRUE(importer.LoadText(text.data(), text.size())) << c.version;
    EXPECT_EQ(importer.GetCompatibilityFlags(), c.compatibility) << c.version;
    EXPECT_EQ(LogText(log).find("You should upgrade to Zarquel version") != std::string::npos, c.warns) << c.version;
    // ASSERT, because LastText below needs a box to read from.
    ASSERT_EQ(boxes.boxes().size(), c.warns ? 1u : 0u) << c.version;
    if (c.warns) {
      // The quotes at the end enclose nothing because the text was loaded from memory and no file
      // name is known.
      EXPECT_EQ(boxes.LastText(), std::string("You should upgrade to Zarquel version ") + c.version + " to open file ''.");
    }
  }
  // The document closed while the warning stood: the load ends, and the
  // next one is not stopped by it.
  const std::string newer =
      "<Zarquel><Software>Zarquel<Version>9.0</Version></Software><Individuals><Individual ID=\"I1\"/></Individuals></Zarquel>";
  // This sink stands in for a user who closes the document while the warning is on the screen: it
  // signals the close from inside the message box and then answers OK as usual.
  MessageBoxSink previous = SetMessageBoxSink([](uint32_t, const std::u16string&) {
    SignalDocumentClosed();
    return IDOK;
  });
  // Nothing is wrong with the text itself; the same text loads a few lines further down. Only the
  // signal given during the box ends this load.
  EXPECT_FALSE(Load(newer));
  // The earlier sink has to be back before the second load. That load shows the same warning, and
  // the lambda would signal the close once more.
  SetMessageBoxSink(std::move(previous));
  MessageBoxRecorder quiet;
  EXPECT_TRUE(Load(newer));
}

// The flag asks for a layout only when no individual has a position. A single placed person, as in
// the second text, is enough to leave the drawing as the file has it, even though I2 has no
// position.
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
  // In ANSEL an accent comes before its letter, so byte E2 followed by "e" is an e with acute. The
  // string literal is split after \xE2 because a hexadecimal escape takes in every hexadecimal
  // digit that follows, and "e" is one. The note is a record of its own, defined after the person
  // who refers to it.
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
  // CONT starts a new line in the note's text, and the writer gives that line break as the
  // character reference &#10;.
  EXPECT_NE(text.find("First line&#10;second"), std::string::npos) << text;

  // A UTF-8 signature against a CHAR that says otherwise: logged, read as UTF-8.
  log.Clear();
  // The literal is split after the signature for the same reason as above: the "0" of "0 HEAD"
  // would otherwise be read as part of the last escape.
  loaded = Load("\xEF\xBB\xBF" "0 HEAD\r\n1 CHAR ANSI\r\n0 @I1@ INDI\r\n1 NAME Zo\xC3\xAB /X/\r\n0 TRLR\r\n");
  ASSERT_TRUE(loaded) << LogText(log);
  messages = LogText(log);
  EXPECT_NE(messages.find("The Charset 'ANSI' is contradictory to the signature"), std::string::npos) << messages;
  EXPECT_NE(Write(*loaded).find("Zo\xC3\xAB"), std::string::npos);

  // Cross-references in their GEDCOM form.
  CDocumentImporter importer(&log);
  // The @ signs belong to the GEDCOM notation and not to the key, so the person is found with them
  // and without them. An unknown cross-reference gives null.
  const std::string records = "0 HEAD\r\n0 @I7@ INDI\r\n0 TRLR\r\n";
  ASSERT_TRUE(importer.LoadText(records.data(), records.size()));
  EXPECT_NE(importer.ResolveObjectRef("@I7@", kTypeIndividual), nullptr);
  EXPECT_NE(importer.ResolveObjectRef("I7", kTypeIndividual), nullptr);
  EXPECT_EQ(importer.ResolveObjectRef("@I8@", kTypeIndividual), nullptr);

  log.Clear();
  // Without a HEAD line at the start the text is not taken for GEDCOM, although its records are
  // well formed, and the load ends as for any unknown format.
  EXPECT_FALSE(Load("0 @I1@ INDI\r\n0 TRLR\r\n"));
  EXPECT_NE(LogText(log).find("format is unknown"), std::string::npos);
}

}  // namespace

namespace {

// Makes the UTF-16 bytes of a UTF-8 text by hand, so that the result does not depend on the byte
// order of the machine. The letter U+00E9 becomes E9 00 in little-endian and 00 E9 in big-endian
// order; the mark is FF FE or FE FF in the same sense.
std::string Utf16(const std::string& utf8, bool little, bool mark) {
  std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
  for (const char16_t unit : Utf8ToU16(utf8)) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

// The log from its start up to "Validating data...": the charset lines.
std::string CharsetLines(const std::string& log) {
  // If the line is missing, find gives npos and substr returns the whole log, so a load that
  // stopped early fails the comparison and shows everything it logged.
  const size_t end = log.find("Validating data...");
  return log.substr(0, end);
}

std::string FirstNameOf(CDocumentImporter& importer, const char* id) {
  IRuntimeObject* person = importer.ResolveObjectRef(id, kTypeIndividual);
  if (!person) return "<none>";
  PropertyValue first;
  person->GetProperty(Props::Individual::kNameFirst, first, 0);
  return first.ToText().ToUtf8();
}

// Each case gives the bytes of one file, the code page the caller asks for, and everything the
// load must make of them: the charset lines of the log, the name and the error count. The order of
// authority that results is: a signature first, then ANSEL's own conversion, then the caller's
// code page, then the CHAR line, and Windows-1252 when none of them says anything usable.
TEST_F(DocumentImporterTest, GedcomCharsetMatrix) {
  // A GEDCOM file with its CHAR line and one name, "{}" standing for the
  // name's bytes.
  const auto gedcom = [](const char* charset, const std::string& name, const char* lineEnd = "\r\n") {
    // The line end is a parameter because one case ends its lines with CR alone. An empty charset
    // leaves the CHAR line out altogether.
    std::string text = std::string("0 HEAD") + lineEnd;
    if (*charset) text += std::string("1 CHAR ") + charset + lineEnd;
    return text + "0 @I1@ INDI" + lineEnd + "1 NAME " + name + " /X/" + lineEnd + "0 TRLR" + lineEnd;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::string rene = "Ren\xC3\xA9";  // UTF-8
  const char* const ansi1252 = "   Importing using Code Page 1252 known as 'windows-1252'\n";
  // The code page in the "Detected" line comes from the CHAR line, the one in the "Importing" line
  // is what is really used, and they may differ: CHAR UNICODE stands for 1200, but big-endian
  // bytes are read as 1201, with or without a mark.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t codePage;  // the caller's
    // Compared as a whole, so a line too many or in another order fails as well as a missing one.
    std::string lines;
    std::string name;
    // A mark that contradicts the CHAR line counts as one error. An invalid byte does not: it is
    // read as U+FFFD, and the count stays 0.
    int32_t errors;
  } cases[] = {
      {"ANSEL without mark is converted and read as Windows-1252", gedcom("ANSEL", "Ren\xE2" "e"), 0,
       std::string("   Detected Gedcom document with Charset='ANSEL' (Code Page=0)\n"
                   "   Converting ANSEL to ANSI / MBCS\n") + ansi1252, rene, 0},
      {"ANSEL read as Windows-1252 whatever the caller asks", gedcom("ANSEL", "Ren\xE2" "e"), 1250,
       std::string("   Detected Gedcom document with Charset='ANSEL' (Code Page=0)\n"
                   "   Converting ANSEL to ANSI / MBCS\n") + ansi1252, rene, 0},
      {"ANSI", gedcom("ANSI", "Ren\xE9"), 0,
       std::string("   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n") + ansi1252, rene, 0},
      {"the caller's code page over the charset's", gedcom("ANSI", "\xA5ngel"), 1250,
       "   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n"
       "   Importing using Code Page 1250 known as 'windows-1250'\n", "\xC4\x84ngel", 0},
      {"ASCII", gedcom("ASCII", "Rene"), 0,
       std::string("   Detected Gedcom document with Charset='ASCII' (Code Page=1252)\n") + ansi1252, "Rene", 0},
      {"UTF-8", gedcom("UTF-8", rene), 0,
       "   Detected Gedcom document with Charset='UTF-8' (Code Page=65001)\n"
       "   Importing using Code Page 65001 known as 'UTF-8'\n", rene, 0},
      {"UTF-8 with an invalid byte", gedcom("UTF-8", "Ren\xE9"), 0,
       "   Detected Gedcom document with Charset='UTF-8' (Code Page=65001)\n"
       "   Importing using Code Page 65001 known as 'UTF-8'\n", "Ren\xEF\xBF\xBD", 0},
      {"a UTF-8 mark over a truncated sequence", bom + gedcom("ANSI", "Ren\xC3"), 0,
       "   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n"
       "   The Charset 'ANSI' is contradictory to the signature 'UTF-8'\n"
       "   Importing using Code Page 65001 known as 'UTF-8'\n", "Ren\xEF\xBF\xBD", 1},
      {"UTF-8 with mark", bom + gedcom("UTF-8", rene), 0,
       "   Detected Gedcom document with Charset='UTF-8' (Code Page=65001)\n"
       "   Importing using Code Page 65001 known as 'UTF-8'\n", rene, 0},
      {"a UTF-8 mark against CHAR ANSI: the mark wins", bom + gedcom("ANSI", rene), 0,
       "   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n"
       "   The Charset 'ANSI' is contradictory to the signature 'UTF-8'\n"
       "   Importing using Code Page 65001 known as 'UTF-8'\n", rene, 1},
      {"UTF-16 little-endian with mark", Utf16(gedcom("UNICODE", rene), true, true), 0,
       "   Detected Gedcom document with Charset='UNICODE' (Code Page=1200)\n"
       "   Importing using Code Page 1200 known as 'utf-16'\n", rene, 0},
      {"UTF-16 big-endian with mark", Utf16(gedcom("UNICODE", rene), false, true), 0,
       "   Detected Gedcom document with Charset='UNICODE' (Code Page=1200)\n"
       "   Importing using Code Page 1201 known as 'utf-16BE'\n", rene, 0},
      {"UTF-16 little-endian without mark", Utf16(gedcom("UNICODE", rene), true, false), 0,
       "   Detected Gedcom document with Charset='UNICODE' (Code Page=1200)\n"
       "   Importing using Code Page 1200 known as 'utf-16'\n", rene, 0},
      {"UTF-16 big-endian without mark", Utf16(gedcom("UNICODE", rene), false, false), 0,
       "   Detected Gedcom document with Charset='UNICODE' (Code Page=1200)\n"
       "   Importing using Code Page 1201 known as 'utf-16BE'\n", rene, 0},
      {"a UTF-16 mark against CHAR ANSI", Utf16(gedcom("ANSI", rene), true, true), 0,
       "   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n"
       "   The Charset 'ANSI' is contradictory to the signature 'utf-16'\n"
       "   Importing using Code Page 1200 known as 'utf-16'\n", rene, 1},
      {"lines ended by CR alone", gedcom("ANSI", "Ren\xE9", "\r"), 0,
       std::string("   Detected Gedcom document with Charset='ANSI' (Code Page=1252)\n") + ansi1252, rene, 0},
      {"an unknown charset", gedcom("KLINGON", "Rene"), 0,
       std::string("   Detected Gedcom document with Charset='KLINGON' (Code Page=0)\n") + ansi1252, "Rene", 0},
      {"no CHAR line", gedcom("", "Rene"), 0, std::string("   Detected Gedcom document without charset...\n") + ansi1252,
       "Rene", 0},
  };
  for (const Case& c : cases) {
    log.Clear();
    CDocumentImporter importer(&log);
    // A code page of 0 leaves the choice to the file. With 1250, byte A5 is read as the letter
    // U+0104, the C4 84 of the expected name; in Windows-1252 the same byte would be a yen sign.
    ASSERT_TRUE(importer.LoadText(c.bytes.data(), c.bytes.size(), c.codePage)) << c.what << "\n" << LogText(log);
    EXPECT_EQ(importer.GetFormat(), kImportGedcom) << c.what;
    EXPECT_EQ(CharsetLines(LogText(log)), c.lines) << c.what;
    EXPECT_EQ(FirstNameOf(importer, "I1"), c.name) << c.what;
    EXPECT_EQ(importer.GetErrorCount(), c.errors) << c.what << "\n" << LogText(log);
  }
}

}  // namespace

namespace {

// The result of GetProperty is not looked at: a property the object does not have reads as an
// empty text, which the test of undefined tags below makes use of.
std::string TextOf(IRuntimeObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0);
  return value.ToText().ToUtf8();
}

// Follows one file through all it holds: people, the family and its links, the marriage, a source
// with its citation, and at last the written text. The checks come from both directions, from the
// objects and from the text, so that a value no property took is still noticed.
TEST_F(DocumentImporterTest, AHandWrittenGedcomFileImportsCompletely) {
  std::unique_ptr<CGlobal> tree = LoadDocumentFile(testsupport::DataPath("document/family.ged").c_str(), &log);
  ASSERT_TRUE(tree) << LogText(log);
  namespace P = Props::Individual;
  struct Person {
    const char* id;
    const char* first;
    const char* last;
    int32_t gender;
    const char* born;
    const char* died;
    const char* comment;  // notes, CONC joined, CONT on a new line
  } people[] = {
      {"I1", "John", "Smith", kGenderMale, "1 Jan 1900", "2 Feb 1970",
       "Apprenticed at fourteen; master carpenter from 1925.\nRetired to the coast."},
      {"I2", "Mary", "Brown", kGenderFemale, "3 Mar 1905", "",
       "Came to the city in 1924 with her sister.\nMarried four years later."},
      {"I3", "Peter", "Smith", kGenderMale, "4 Apr 1930", "", ""},
      {"I4", "Anne", "Smith", kGenderFemale, "5 May 1932", "", ""},
  };
  // Filled in the order of the table and used further down: 0 and 1 are the partners, 2 and 3 the
  // children, and 0 is also the one who cites the source.
  CIndividual* found[4] = {};
  // Dates in the form the file gives them (day, month name, year).
  DateSettings user;
  // How a date reads as text depends on settings shared by the whole program. The ones in force
  // are kept in user and put back after the loop, so that this test does not change what later
  // ones see.
  UseFixedDateSettings(user, false);
  for (size_t i = 0; i < std::size(people); ++i) {
    const Person& p = people[i];
    // The cast gives null both for an ID that is missing and for an object of another class, so
    // the one check below covers both.
    found[i] = dynamic_cast<CIndividual*>(tree->FindObjectById(p.id, kTypeIndividual));
    ASSERT_NE(found[i], nullptr) << p.id;
    CIndividual& person = *found[i];
    EXPECT_EQ(TextOf(person, P::kNameFirst), p.first) << p.id;
    EXPECT_EQ(TextOf(person, P::kNameLast), p.last) << p.id;
    EXPECT_EQ(person.GetGender(), p.gender) << p.id;
    EXPECT_EQ(TextOf(person, P::kBirthDate), p.born) << p.id;
    EXPECT_EQ(TextOf(person, P::kDeathDate), p.died) << p.id;
    EXPECT_EQ(TextOf(person, P::kComment), p.comment) << p.id;
  }
  SetDateSettings(user);
  // The family from both sides: HUSB, WIFE and CHIL, FAMS and FAMC name the
  // same four links.
  auto* family = dynamic_cast<CFamily*>(tree->FindObjectById("F1", kTypeFamily));
  ASSERT_NE(family, nullptr);
  PtrArray links;
  tree->GetObjectsOfType(links, kTypePedigreeLink);
  EXPECT_EQ(links.GetCount(), 4);
  // Husband and wife are not stored as texts: each property gives an object, and it must be the
  // very individual found under I1 or I2, not merely one with the same name.
  for (const auto& [id, person] : {std::pair{Props::Family::kHusband, found[0]}, {Props::Family::kWife, found[1]}}) {
    PropertyValue value;
    family->GetProperty(id, value, 0);
    IRuntimeObject* partner = nullptr;
    EXPECT_EQ(value.ToObject(partner, kTypeIndividual), kPropOk);
    EXPECT_EQ(partner, person) << id;
  }
  std::vector<CNodeObject*> children;
  family->GetChildren(children);
  // Comparing vectors checks the order too: I3 comes before I4, and neither appears twice although
  // the file names the children from both sides.
  EXPECT_EQ(children, (std::vector<CNodeObject*>{found[2], found[3]}));
  // The marriage event makes the couple married, with its date on a union.
  EXPECT_EQ(family->GetRelationType(), 1);
  ASSERT_EQ(family->GetUnions().GetCount(), 1);
  // The marriage date is read in a second pair of calls that fix and restore the settings, because
  // the loop above has already put the user's back.
  UseFixedDateSettings(user, false);
  EXPECT_EQ(TextOf(*family, Props::Family::kMarriageDate), "6 Jun 1928");
  SetDateSettings(user);
  EXPECT_EQ(LogText(log).find("Error"), std::string::npos) << LogText(log);
  // The source record, and the person citing it.
  IRuntimeObject* source = tree->FindObjectById("S1", kTypeSourceCitation);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(TextOf(*source, Props::SourceCitation::kTitle), "Parish register of St Mary");
  const PtrArray* cited = found[0]->GetReferenceList(kRefSlotSources);
  ASSERT_NE(cited, nullptr);
  // Find gives the position in the list, so 0 is a hit and only a negative result means that the
  // person does not cite the source.
  EXPECT_GE(cited->Find(source), 0);
  // Nothing of the file is lost, whether or not a property took it: places,
  // the occupation, the marriage.
  const std::string text = Write(*tree);
  for (const char* kept : {"London", "Paris", "Carpenter", "6 Jun 1928"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  // Written and read again, the document is the same.
  ExpectReadsBackTheSame(text);
}

}  // namespace

namespace {

// Takes custom tags through their whole life: definition, setting out of order, refusal of ids
// without a definition, undo, and a round trip through the text.
TEST_F(DocumentImporterTest, CustomTagValuesLiveOnTheObjects) {
  CGlobal doc;
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  CCollection& people = *doc.Collections().GetCollection(kTypeIndividual);
  // Tags are defined per kind of object, in the collection of that kind. The ids are numbered on
  // from each other, so pet + 1 further down is the first id without a definition.
  const int32_t hobby = people.AddCustomTag("Hobby")->GetId();
  const int32_t pet = people.AddCustomTag("Pet")->GetId();
  // Custom ids begin directly where the built-in properties of the kind end, so a new built-in
  // property moves them all.
  EXPECT_EQ(hobby, Props::Individual::kBuiltInBound);
  // A later tag first: the values are kept by id, not in the order given.
  ASSERT_EQ(doc.SetPropertyFromText(*person, pet, "Rex"), kPropOk);
  // The first byte, FE, is not part of the value: what reads back below is only the UTF-8 text
  // after it. The literal is split before "checs" because "c" is a hexadecimal digit and would
  // join the escape.
  ASSERT_EQ(doc.SetPropertyFromText(*person, hobby, "\xFE" "\xC3\x89" "checs"), kPropOk);
  EXPECT_EQ(TextOf(*person, hobby), "\xC3\x89" "checs");
  EXPECT_EQ(TextOf(*person, pet), "Rex");
  // Beyond the range of custom tags nothing is stored.
  PropertyValue stray;
  stray.SetText("x", kPvTextRaw);
  // As hobby is the first custom id, adding the maximum gives the first id beyond the range.
  EXPECT_NE(person->SetProperty(hobby + kMaxCustomTagsPerKind, stray, 0), kPropOk);
  // Nor for a tag the document does not define.
  EXPECT_NE(person->SetProperty(pet + 1, stray, 0), kPropOk);
  EXPECT_EQ(TextOf(*person, pet + 1), "");

  // The values travel in the object's snapshot: undo brings them back.
  doc.History().BeginTransaction(u"Edit");
  // The change has to be announced before the values are set: the snapshot taken for undo must
  // show the object as it was.
  doc.History().NoteChange(person);
  ASSERT_EQ(doc.SetPropertyFromText(*person, hobby, "Go"), kPropOk);
  // One value is replaced and the other emptied, so undo has to bring back an old text as well as
  // a value that is gone.
  ASSERT_EQ(doc.SetPropertyFromText(*person, pet, ""), kPropOk);
  doc.History().EndTransaction(nullptr);
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_EQ(TextOf(*person, hobby), "\xC3\x89" "checs");
  EXPECT_EQ(TextOf(*person, pet), "Rex");

  // Written with the document and read back to the same tags.
  const std::string text = Write(doc);
  EXPECT_NE(text.find("<Hobby>\xC3\x89" "checs</Hobby>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Pet>Rex</Pet>"), std::string::npos) << text;
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  // The definitions travel with the text. If they did not, the loader would meet Hobby as an
  // unknown element, create the tag anew and say so here.
  EXPECT_EQ(LogText(log).find("Created custom tag"), std::string::npos) << LogText(log);
  IRuntimeObject* again = loaded->FindObjectById("I1", kTypeIndividual);
  ASSERT_NE(again, nullptr);
  // Read with the ids of the first document on purpose: the loaded document must number its tags
  // in the same way.
  EXPECT_EQ(TextOf(*again, hobby), "\xC3\x89" "checs");
  EXPECT_EQ(TextOf(*again, pet), "Rex");
}

TEST_F(DocumentImporterTest, TagNamesAreCheckedRenamedAndLayoutsResolved) {
  // Ten tags are declared, several of them with names that cannot be kept, and the layout Extras
  // is given twice. The values of the individual still use the names as the file has them, a-b and
  // x-y, so each must find its tag after the renaming.
  const std::string text =
      "<Zarquel><Global><Individual>"
      "<TagData Name=\"Hobby\"><DisplayName>Pastime</DisplayName></TagData>"
      "<TagData Name=\"Birth\"/>"
      "<TagData Name=\"a_b\"/><TagData Name=\"ab\"/><TagData Name=\"a-b\"/>"
      "<TagData Name=\"x-y\"/>"
      "<TagData Name=\"Gr\xC3\xB6\xC3\x9F" "e\"/>"
      "<TagData Name=\"Note.\"/><TagData Name=\"Note\"/><TagData Name=\"Ref.\"/>"
      "<DialogLayout Name=\"Extras\"><Tags>Hobby (main), Missing</Tags></DialogLayout>"
      "<DialogLayout Name=\"Extras\"><Tags>x-y, Hobby</Tags></DialogLayout>"
      "<DialogLayout Name=\"Empty\"><Description>nothing</Description></DialogLayout>"
      "</Individual></Global>"
      "<Individuals><Individual ID=\"I1\"><Hobby>Chess</Hobby><a-b>one</a-b><x-y>two</x-y>"
      "<Birth><Date>1 Jan 1900</Date></Birth></Individual></Individuals></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string messages = LogText(log);
  for (const char* line : {
           "Error at line 1: The tag name 'Birth' is reserved by Zarquel\n",
           "Error at line 1: The dialog layout 'Extras' contains an undefined custom tag named 'Missing'\n",
           "Line 1: Dialog Layout 'Empty' for Individual does not have any tags!\n",
           // Removing the hyphen gives a free name.
           "Tag name 'x-y' for Individual is not valid!\n"
           "A tag name may hold only letters, digits, underscores and points.\n"
           "Renamed tag 'x-y' to 'xy'\n",
           // "ab" and "a_b" are taken: numbered.
           "Renamed tag 'a-b' to 'ab_2'\n",
           "Renamed tag 'Gr\xC3\xB6\xC3\x9F" "e' to 'Gre'\n",
           // Every part between points is an element of its own when written.
           "Renamed tag 'Ref.' to 'Ref'\n",
           "Renamed tag 'Note.' to 'Note._'\n",
       })
    EXPECT_NE(messages.find(line), std::string::npos) << line << "\n" << messages;
  CCollection& people = *loaded->Collections().GetCollection(kTypeIndividual);
  // Ten declarations less the reserved 'Birth' leave nine: Hobby, a_b, ab, ab_2, xy, Gre, Note._,
  // Note and Ref. 'Note.' stands before 'Note' in the file and still may not take that name, so
  // names declared later count as taken too.
  EXPECT_EQ(people.CountCustomTags(), 9);
  // The two declarations of Extras become one group, and Empty stays as the second although the
  // log complains that it has no tags.
  ASSERT_EQ(people.GetTagGroupCount(), 2);
  const TagGroup& extras = *people.GetTagGroup(0);
  const CPropertyDef* hobby = people.FindDefinitionByName("Hobby");
  const CPropertyDef* xy = people.FindDefinitionByName("xy");
  ASSERT_TRUE(hobby && xy);
  // The merged layout keeps the order of first mention: Hobby from the first declaration, then x-y
  // under its new name from the second, where Hobby is not added again. The remark "(main)" is not
  // part of the tag's name, and the undefined 'Missing' is left out.
  EXPECT_EQ(extras.ids, (std::vector<int32_t>{hobby->GetId(), xy->GetId()}));
  // The values follow their tags to the new names.
  IRuntimeObject* person = loaded->FindObjectById("I1", kTypeIndividual);
  ASSERT_NE(person, nullptr);
  EXPECT_EQ(TextOf(*person, xy->GetId()), "two");
  // Had the numbering not been applied to the values as well, "one" would have landed in 'ab',
  // which is a tag of its own.
  EXPECT_EQ(TextOf(*person, people.FindDefinitionByName("ab_2")->GetId()), "one");
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("<xy>two</xy>"), std::string::npos) << again;
  EXPECT_EQ(again.find("a-b"), std::string::npos) << again;
  ExpectReadsBackTheSame(again);
}

TEST_F(DocumentImporterTest, RefusedGedcomValuesAreKept) {
  // The second record repeats the ID of the first, has a gender code that does not exist and names
  // a family that is not in the file: three refusals in one record, and the load still succeeds.
  const std::string text =
      "0 HEAD\r\n0 @I1@ INDI\r\n1 NAME First /X/\r\n0 @I1@ INDI\r\n1 NAME Second /X/\r\n1 SEX Q\r\n"
      "1 FAMC @F9@\r\n0 TRLR\r\n";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string messages = LogText(log);
  EXPECT_NE(messages.find("Duplicate ID 'I1' for object Individual"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Invalid data 'Q' for 'Individual.Gender'"), std::string::npos) << messages;
  // A family that is not there: the resolver says so, once.
  EXPECT_NE(messages.find("Unable to find object of class 'Family' matching ID 'F9'"), std::string::npos) << messages;
  // The unresolved family must not be reported a second time as an invalid value of the person.
  EXPECT_EQ(messages.find("Invalid data '@F9@'"), std::string::npos) << messages;
  const std::string written = Write(*loaded);
  // What was refused is written with the person in an element of its own, each value under the
  // name of its property or, where it has none, of its GEDCOM tag. The ID is there too, since the
  // key I1 belongs to the first record.
  EXPECT_NE(written.find("<_GEDCOM_ERROR>\r\n    <ID>I1</ID>\r\n    <Gender>Q</Gender>\r\n    <FAMC>@F9@</FAMC>"),
            std::string::npos)
      << written;
  // Hostile nesting in GEDCOM ends the load with an error too.
  std::string deep = "0 HEAD\r\n0 @I1@ INDI\r\n";
  // Each line stands one level below the line before it, which makes 4,999 levels in a chain.
  // Every tag has a name of its own, so only the depth can end the load.
  for (int i = 1; i < 5000; ++i) deep += std::to_string(i) + " _X" + std::to_string(i) + " v\r\n";
  log.Clear();
  EXPECT_FALSE(Load(deep + "0 TRLR\r\n"));
  EXPECT_NE(LogText(log).find("The data is nested too deeply."), std::string::npos) << LogText(log).substr(0, 500);
}

// A parent that finds no object is taken as the name of a place, and that place is created. This
// differs from links, where a reference to nobody is an error.
TEST_F(DocumentImporterTest, PlacesAreMadeOnDemand) {
  const std::string text =
      "<Zarquel><Places><Place ID=\"P1\"><Parent>France</Parent></Place>"
      "<Place ID=\"P2\"><Parent>France</Parent></Place>"
      "<Place ID=\"P3\"><Parent>Paris: Ile-de-France</Parent></Place>"
      "<Place ID=\"P4\"><Parent>P1</Parent></Place></Places></Zarquel>";
  CDocumentImporter importer(&log);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size())) << LogText(log);
  EXPECT_EQ(importer.GetErrorCount(), 0) << LogText(log);
  std::unique_ptr<CGlobal> loaded = importer.HandOver();
  PtrArray places;
  loaded->GetObjectsOfType(places, kTypePlace);
  // The four places of the text and two made for it: one France, which P1 and P2 share, and one
  // "Paris: Ile-de-France". P4 adds none, because P1 is the ID of a place and is not taken as a
  // name.
  ASSERT_EQ(places.GetCount(), 6);
  // Gives null both for a missing place and for one without a parent, so the checks ask for a
  // parent first and compare afterwards.
  const auto parentOf = [&loaded](const char* id) {
    auto* place = dynamic_cast<CHierarchicalRecord*>(loaded->FindObjectById(id, kTypePlace));
    return place ? place->GetParentRecord() : nullptr;
  };
  // One "France" for both; a colon after a name that is no class is part of
  // the name; an ID still finds its place.
  ASSERT_NE(parentOf("P1"), nullptr);
  EXPECT_EQ(parentOf("P1"), parentOf("P2"));
  EXPECT_EQ(TextOf(*parentOf("P1"), kPropName), "France");
  ASSERT_NE(parentOf("P3"), nullptr);
  EXPECT_EQ(TextOf(*parentOf("P3"), kPropName), "Paris: Ile-de-France");
  EXPECT_EQ(parentOf("P4"), loaded->FindObjectById("P1", kTypePlace));
  // Written and read again: the same places and parents.
  const std::string again = Write(*loaded);
  ExpectReadsBackTheSame(again);
}

// The text of a Source element is the name of the source. Two people with the same text share one
// record, and the comma in it does not divide it into two sources.
TEST_F(DocumentImporterTest, ASourceElementCitesASourceMadeOnDemand) {
  const std::string text =
      "<Zarquel><Individuals><Individual ID=\"I1\"><Source>Parish book, vol. 2</Source></Individual>"
      "<Individual ID=\"I2\"><Source>Parish book, vol. 2</Source></Individual></Individuals></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_EQ(LogText(log).find("Created custom tag"), std::string::npos) << LogText(log);
  PtrArray sources;
  loaded->GetObjectsOfType(sources, kTypeSourceCitation);
  // One record, not two: the source made for I1 must be found again by its name when I2 is read.
  ASSERT_EQ(sources.GetCount(), 1);
  auto* source = static_cast<IRuntimeObject*>(sources.GetAt(0));
  EXPECT_EQ(TextOf(*source, kPropName), "Parish book, vol. 2");
  for (const char* id : {"I1", "I2"}) {
    auto* person = dynamic_cast<CZarqObject*>(loaded->FindObjectById(id, kTypeIndividual));
    ASSERT_NE(person, nullptr);
    const PtrArray* cited = person->GetReferenceList(kRefSlotSources);
    EXPECT_TRUE(cited && cited->Find(source) >= 0) << id;
  }
  // Written and read again: the same citations.
  const std::string again = Write(*loaded);
  ExpectReadsBackTheSame(again);
}

}  // namespace

namespace {

TEST_F(DocumentImporterTest, ATreeWithoutPositionsIsArrangedUnlessTheCallerSaysNo) {
  const std::string path = testsupport::DataPath("document/family.ged");
  // With flags of 0 the load arranges a file that has no positions; the other flag is for a caller
  // who wants the tree as it was read. The log and the positions have to agree on which of the two
  // happened.
  for (const uint32_t flags : {0u, kImportNoLayout}) {
    log.Clear();
    std::unique_ptr<CGlobal> tree = LoadDocumentFile(path.c_str(), &log, flags);
    ASSERT_TRUE(tree);
    // Only the height is compared. y grows downwards, so children below their parents have the
    // greater value; without the layout I3 and I1 stand at the same height.
    const auto at = [&tree](const char* id) {
      return dynamic_cast<CNodeObject*>(tree->FindObjectById(id, kTypeIndividual))->GetPosition().y;
    };
    EXPECT_EQ(LogText(log).find("AutoArranging...") != std::string::npos, flags == 0) << LogText(log);
    // Arranged: the children stand below their parents.
    if (flags == 0) { EXPECT_GT(at("I3"), at("I1")); }
    else { EXPECT_EQ(at("I3"), at("I1")); }
  }
}

}  // namespace

namespace {

// Files from betas before 10 list the points of a link from its other end, so the loader reverses
// them. 10,20, 30,40, 50,60 becomes 50,60, 30,40, 10,20: the pairs change places, while x and y
// within a pair do not.
TEST_F(DocumentImporterTest, EarlyBetaLinksTurnTheirPoints) {
  const auto points = [this](const char* version) {
    const std::string text =
        std::string("<Zarquel><Software>Zarquel<Version>") + version +
        "</Version></Software><Individuals><Individual ID=\"I1\"><Position>0,0</Position></Individual></Individuals>"
        "<Families><Family ID=\"F1\"/></Families><PedigreeLinks><PedigreeLink Individual=\"I1\" Family=\"F1\">"
        "<Position><Points>10,20, 30,40, 50,60</Points></Position></PedigreeLink></PedigreeLinks></Zarquel>";
    std::unique_ptr<CGlobal> loaded = Load(text);
    EXPECT_TRUE(loaded) << LogText(log);
    PtrArray links;
    if (loaded) loaded->GetObjectsOfType(links, kTypePedigreeLink);
    // The points are read back from the single link the text describes; any other number of links
    // gives a text that none of the comparisons below accepts.
    return links.GetCount() == 1 ? TextOf(*static_cast<IRuntimeObject*>(links.GetAt(0)), Props::PedigreeLink::kPositionPoints)
                                 : std::string("<no link>");
  };
  const std::string now = points("3.0.0.7");
  EXPECT_NE(now.find("10,20, 30,40, 50,60"), std::string::npos) << now;
  const std::string early = points("2.b9");
  EXPECT_NE(early.find("50,60, 30,40, 10,20"), std::string::npos) << early;
  // Beta 10 is the first that is read like a current file, which fixes the border between 2.b9 and
  // 2.b10.
  EXPECT_EQ(points("2.b10"), now);
}

}  // namespace

namespace {

// Up to beta 19 the level in a file is a key to be looked up: "Elementary" stands for "Primary /
// Elementary", and a key that is not known is refused with a message. From beta 20 on the text is
// taken as it stands, so the same word stays "Elementary".
TEST_F(DocumentImporterTest, EarlyBetaEducationLevelsAreKeys) {
  struct Case {
    const char* version;
    const char* level;
    const char* kept;  // null: refused and logged
  } cases[] = {
      {"2.b15", "Elementary", "Primary / Elementary"},
      {"2.b15", "Nonsense", nullptr},
      {"2.b20", "Elementary", "Elementary"},
      {"3.0.0.7", "Elementary", "Elementary"},
  };
  for (const Case& c : cases) {
    log.Clear();
    const std::string text = std::string("<Zarquel><Software>Zarquel<Version>") + c.version +
                             "</Version></Software><Education ID=\"E1\"><Level>" + c.level +
                             "</Level></Education></Zarquel>";
    std::unique_ptr<CGlobal> loaded = Load(text);
    ASSERT_TRUE(loaded) << LogText(log);
    IRuntimeObject* record = loaded->FindObjectById("E1", kTypeEducation);
    ASSERT_NE(record, nullptr) << c.version;
    EXPECT_EQ(TextOf(*record, Props::Education::kLevel), c.kept ? c.kept : "") << c.version << " " << c.level;
    // The message must appear in exactly the case whose value was refused, and must be absent in
    // the others.
    EXPECT_EQ(LogText(log).find("Invalid data 'Nonsense' for 'Education.Level'") != std::string::npos, !c.kept)
        << LogText(log);
  }
}

}  // namespace

namespace {

// A loader that answers only the compatibility bits.
class BetaLoader final : public IObjectLookup {
 public:
  // The marks are given from outside, so the test can ask for a beta's reading without a file of
  // that version.
  explicit BetaLoader(uint32_t flags) : m_flags(flags) {}
  // Resolves nothing, which is enough here: the one property the test sets is a text and names no
  // object.
  IRuntimeObject* FindObjectById(const char*, int32_t) override { return nullptr; }
  uint32_t GetCompatibilityFlags() const override { return m_flags; }

 private:
  uint32_t m_flags;
};

// Shows how a property reads differently during the load of an old file: the same letter "b" also
// sets the mark for transparent labels when the loader reports a version up to beta 20, and leaves
// it unset otherwise.
TEST_F(DocumentImporterTest, UpToBeta20BorderLetterAlsoMeansTransparentLabels) {
  for (const uint32_t flags : {0u, kLoadUpToBeta20}) {
    BetaLoader loader(flags);
    // Makes this loader the current one until the end of the loop's body. It is declared after the
    // loader and so goes first, and no lookup is left pointing to a loader that is gone.
    ScopedLoaderLookup scope(&loader);
    CIndividual person;
    PropertyValue letters;
    letters.SetText("b", kPvTextRaw);
    // The value is given as one that comes from a file, as a loader would give it.
    ASSERT_EQ(person.SetProperty(Props::Individual::kDisplayFlagsEnable, letters, kPropFlagFromFile), kPropOk);
    EXPECT_EQ((person.GetScratch() & kMarkTransparentLabels) != 0, flags != 0) << flags;
  }
}

}  // namespace

namespace {

TEST_F(DocumentImporterTest, IdsDifferingOnlyInControlCharactersAreOneKey) {
  // Control characters of a GEDCOM cross-reference read as blanks, as they
  // do in the values that name it: two IDs that differ only in them are one
  // key from the first load on, and what is written loads back the same.
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I\x19\x1d" "1@ INDI\n1 NAME Ada\n0 @I\x19\x19" "1@ INDI\n1 NAME Bea\n"
      "0 @F1@ FAM\n1 HUSB @I\x19\x1d" "1@\n0 TRLR\n";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_NE(LogText(log).find("Duplicate ID 'I  1'"), std::string::npos) << LogText(log);
  PtrArray links;
  loaded->GetObjectsOfType(links, kTypePedigreeLink);
  // One family and one HUSB line give one link, even though two records claim the key.
  ASSERT_EQ(links.GetCount(), 1) << LogText(log);
  // The link leads to Ada, the first of the two: the key stays where it was, and Bea, who came
  // second, is not taken for the husband.
  EXPECT_EQ(TextOf(*static_cast<CPedigreeLink*>(links.GetAt(0))->GetIndividual(), Props::Individual::kNameFirst), "Ada");
  const std::string written = Write(*loaded);
  std::unique_ptr<CGlobal> again = Load(written);
  ASSERT_TRUE(again) << LogText(log);
  EXPECT_EQ(Write(*again), written);
  // A document text holding the controls: they are written as U+FFFD, so
  // they are one key already as they are read.
  const std::string xml =
      "<Zarquel><Individuals><Individual ID=\"I\x01\"><Name><First>Ada</First></Name></Individual>"
      "<Individual ID=\"I\x02\"><Name><First>Bea</First></Name></Individual></Individuals>"
      "<PedigreeLinks><PedigreeLink Individual=\"I\x02\" Family=\"F1\"/></PedigreeLinks>"
      "<Families><Family ID=\"F1\"/></Families></Zarquel>";
  std::unique_ptr<CGlobal> fromXml = Load(xml);
  ASSERT_TRUE(fromXml) << LogText(log);
  const std::string first = Write(*fromXml);
  ExpectReadsBackTheSame(first);
}

TEST_F(DocumentImporterTest, AClassReferenceKeepsAnIdWithBlanks) {
  // An individual and a family share a key with a blank: the writer names
  // each end with its class, and reading that back must find both ends.
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 zqID A B\n1 FAMC @F1@\n0 @F1@ FAM\n1 zqID A B\n0 TRLR\n";
  // The link is given by FAMC @F1@, while the key of the family is its zqID, "A B". The plain ID
  // therefore has to find the family as well.
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string written = Write(*loaded);
  // Bare, "A B" could mean either object, hence the class in front. The blank inside the key must
  // not end the reference when this text is read again.
  EXPECT_NE(written.find("Individual:A B"), std::string::npos) << written;
  std::unique_ptr<CGlobal> again = Load(written);
  ASSERT_TRUE(again) << LogText(log);
  PtrArray links;
  again->GetObjectsOfType(links, kTypePedigreeLink);
  ASSERT_EQ(links.GetCount(), 1);
  auto* link = static_cast<CPedigreeLink*>(links.GetAt(0));
  EXPECT_NE(link->GetFamily(), nullptr);
  EXPECT_NE(link->GetIndividual(), nullptr);
  EXPECT_EQ(Write(*again), written);
}

TEST_F(DocumentImporterTest, AGedcomCitationWithDetailsIsARecordOfItsOwn) {
  // The four places cover the forms of a reference: P4 names P1 and nothing more; P2 adds a page
  // to it; P3 has a text as its value and gives the record in a _XREF line below. The birth cites
  // S1 with a page and a note, and S2 without either.
  const std::string text =
      "0 HEAD\r\n0 @P1@ PLAC Paris\r\n"
      "0 @P2@ PLAC Montmartre\r\n1 Parent @P1@\r\n2 PAGE 5\r\n"
      "0 @P3@ PLAC Belleville\r\n1 Parent the capital\r\n2 _XREF @P1@\r\n2 PAGE 6\r\n"
      "0 @P4@ PLAC Batignolles\r\n1 Parent @P1@\r\n"
      "0 @S1@ SOUR\r\n1 TITL Parish register\r\n"
      "0 @S2@ SOUR\r\n1 TITL Family bible\r\n"
      "0 @I1@ INDI\r\n1 BIRT\r\n2 SOUR @S1@\r\n3 PAGE p. 12\r\n3 NOTE Faded ink.\r\n2 SOUR @S2@\r\n0 TRLR\r\n";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  // The details of a source citation are the citation's: its page and note,
  // not a custom tag of the person.
  EXPECT_EQ(LogText(log).find("Source.PAGE"), std::string::npos) << LogText(log);
  IRuntimeObject* person = loaded->FindObjectById("I1", kTypeIndividual);
  ASSERT_NE(person, nullptr);
  PropertyValue cited;
  person->GetProperty(Props::Individual::kBirthSource, cited, 0);
  IRuntimeObject* citationObject = nullptr;
  ASSERT_EQ(cited.ToObject(citationObject, kTypeSourceCitation), kPropOk);
  auto* sourceCitation = dynamic_cast<CHierarchicalRecord*>(citationObject);
  ASSERT_NE(sourceCitation, nullptr);
  // The birth does not cite S1 itself but a new record under it that holds the page and the note.
  // Otherwise the page of one citation would show for everybody who cites the same register.
  EXPECT_EQ(sourceCitation->GetParentRecord(), loaded->FindObjectById("S1", kTypeSourceCitation));
  EXPECT_EQ(TextOf(*sourceCitation, Props::SourceCitation::kWhereInSource), "p. 12");
  EXPECT_EQ(TextOf(*sourceCitation, Props::SourceCitation::kComment), "Faded ink.");
  // A second source of the same event is kept among the person's sources.
  const PtrArray* sources = dynamic_cast<CZarqObject*>(person)->GetReferenceList(kRefSlotSources);
  ASSERT_NE(sources, nullptr);
  EXPECT_GE(sources->Find(loaded->FindObjectById("S2", kTypeSourceCitation)), 0);
  const auto place = [&loaded](const char* id) {
    return dynamic_cast<CHierarchicalRecord*>(loaded->FindObjectById(id, kTypePlace));
  };
  CHierarchicalRecord* paris = place("P1");
  ASSERT_NE(paris, nullptr);
  // Without details the record itself; with details a new record under it.
  EXPECT_EQ(place("P4")->GetParentRecord(), paris);
  for (const char* id : {"P2", "P3"}) {
    // A parent given with details leads to a record between the two places: P2, then the new
    // record, then P1. The same holds for P3, where the reference stood in the _XREF line.
    CHierarchicalRecord* citation = place(id)->GetParentRecord();
    ASSERT_NE(citation, nullptr) << id;
    EXPECT_NE(citation, paris) << id;
    EXPECT_EQ(citation->GetParentRecord(), paris) << id;
  }
  PtrArray places;
  loaded->GetObjectsOfType(places, kTypePlace);
  // Four places from the file and one record each for the details of P2 and P3.
  EXPECT_EQ(places.GetCount(), 6);
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("p. 12"), std::string::npos) << again;
  ExpectReadsBackTheSame(again);
}

TEST_F(DocumentImporterTest, AFileCannotMakeAnAppearanceTheHolderOfAnother) {
  // I2 appears for I1; the file then names I2 as the holder of I3 (read
  // after it) or of I1 (read before it, while I2 names I3). Either way the
  // load says so and keeps one level: every appearance's holder holds.
  CGlobal doc;
  auto* first = new CIndividual;
  first->SetIdText("I1");
  doc.AddToLists(first);
  ASSERT_EQ(doc.SetPropertyFromText(*first, Props::Individual::kNameFirst, "Ann"), 0u);
  // I2 is made as another appearance of I1: the name is I1's, and the file names I1 as the holder.
  CIndividual* second = first->CreateDuplicate();
  second->SetIdText("I2");
  doc.AddToLists(second);
  auto* third = new CIndividual;
  third->SetIdText("I3");
  doc.AddToLists(third);
  ASSERT_EQ(doc.SetPropertyFromText(*third, Props::Individual::kNameFirst, "Bea"), 0u);
  const std::string written = Write(doc);
  // Rewrites the written text so that one individual names another as its holder. The text is
  // taken by value, so written stays as it was for the second variant.
  const auto naming = [](std::string text, const char* id, const char* holder) {
    const std::string open = std::string("<Individual ID=\"") + id + "\"";
    const size_t at = text.find(open);
    EXPECT_NE(at, std::string::npos) << open;
    const std::string attribute = std::string(" IndividualInternalHyperlink=\"") + holder + "\"";
    const size_t end = text.find('>', at);
    // The search is not limited to this element, so a hit may belong to a later individual. Only a
    // position before the closing bracket counts as this one's own attribute.
    const size_t given = text.find(" IndividualInternalHyperlink=", at);
    // Replaces everything from the blank before the name to the closing quote. For ="I1" the
    // opening quote is at given + 29 and the closing one at given + 32, so 33 characters go. The
    // blank is part of the new attribute as well, which is why replacing and inserting both leave
    // the element well formed.
    if (given < end) text.replace(given, text.find('"', text.find('"', given) + 1) + 1 - given, attribute);
    else text.insert(at + open.size(), attribute);
    return text;
  };
  ASSERT_NE(written.find(" IndividualInternalHyperlink=\"I1\""), std::string::npos) << written;
  const std::string later = naming(written, "I3", "I2");
  // Both changes are needed: I2 first moves from I1 to I3, and then I1 names I2. When I1 is read,
  // I2 is not yet known to be an appearance itself.
  const std::string earlier = naming(naming(written, "I2", "I3"), "I1", "I2");
  // Makes sure the edit reached the start tag of I2; with an edit that missed, the loop below
  // would test an ordinary document.
  ASSERT_NE(earlier.find("<Individual ID=\"I2\" IndividualInternalHyperlink=\"I3\""), std::string::npos) << earlier;
  for (const std::string& text : {later, earlier}) {
    log.Clear();
    std::unique_ptr<CGlobal> loaded = Load(text);
    ASSERT_TRUE(loaded) << LogText(log);
    EXPECT_NE(LogText(log).find("IndividualInternalHyperlink"), std::string::npos) << LogText(log);
    std::vector<CIndividual*> people;
    for (const char* id : {"I1", "I2", "I3"}) {
      people.push_back(static_cast<CIndividual*>(loaded->FindObjectById(id, kTypeIndividual)));
      ASSERT_NE(people.back(), nullptr) << id;
    }
    int32_t holders = 0;
    for (CIndividual* person : people) {
      // One step from any of the three must reach a holder, so there are no chains such as I3 to
      // I2 to I1.
      EXPECT_TRUE(person->Holder().IsHolder());
      holders += person->IsHolder();
    }
    // One holder among three, each of which leads to a holder in a single step: all three stand
    // for the same person.
    EXPECT_EQ(holders, 1);
    // The one in the middle goes for good: the others still read their
    // person (ASan watches), and the document writes and closes.
    PtrArray middle;
    middle.Add(people[1]);
    loaded->DeleteObjects(middle, nullptr);
    // Undo could still need the deleted object. With the history emptied nothing has a reason to
    // keep it, and a reference left to it would show when the names are read below.
    loaded->History().Clear();
    for (CIndividual* person : {people[0], people[2]}) EXPECT_FALSE(person->Holder().GetNamePart(kNameItemFirst).empty());
    Write(*loaded);
  }
}

TEST_F(DocumentImporterTest, ASecondGedcomCitationKeepsTheFirstWhateverTheRecordOrder) {
  // The person's event holds the first source even when the source record
  // comes later in the file (its title not read yet) or has no title at all:
  // a reference is there whatever its object's name says.
  const char* const sourcesFirstUntitled = "0 @S1@ SOUR\r\n0 @S2@ SOUR\r\n1 TITL Family bible\r\n";
  const char* const person = "0 @I1@ INDI\r\n1 BIRT\r\n2 SOUR @S1@\r\n2 SOUR @S2@\r\n";
  const char* const sourcesAfter = "0 @S1@ SOUR\r\n1 TITL Parish register\r\n0 @S2@ SOUR\r\n1 TITL Family bible\r\n";
  // In the first text S1 is known but has no title when the birth cites it; in the second neither
  // source has been read yet. If the loader judged by the name of the cited object whether the
  // place is taken, S2 would push S1 out in both.
  for (const std::string& text : {std::string("0 HEAD\r\n") + sourcesFirstUntitled + person + "0 TRLR\r\n",
                                   std::string("0 HEAD\r\n") + person + sourcesAfter + "0 TRLR\r\n"}) {
    std::unique_ptr<CGlobal> loaded = Load(text);
    ASSERT_TRUE(loaded) << LogText(log);
    IRuntimeObject* individual = loaded->FindObjectById("I1", kTypeIndividual);
    ASSERT_NE(individual, nullptr);
    PropertyValue cited;
    individual->GetProperty(Props::Individual::kBirthSource, cited, 0);
    IRuntimeObject* first = nullptr;
    ASSERT_EQ(cited.ToObject(first, kTypeSourceCitation), kPropOk) << text;
    EXPECT_EQ(first, loaded->FindObjectById("S1", kTypeSourceCitation)) << text;
    const PtrArray* sources = dynamic_cast<CZarqObject*>(individual)->GetReferenceList(kRefSlotSources);
    ASSERT_NE(sources, nullptr) << text;
    EXPECT_GE(sources->Find(loaded->FindObjectById("S2", kTypeSourceCitation)), 0) << text;
  }
}

}  // namespace

namespace {

TEST_F(DocumentImporterTest, OnlyTreesAboveAHundredThousandAreTooBigForTheAutomaticLayout) {
  // The limit itself is still arranged; one more individual is too many.
  for (const int32_t count : {kImportMaxAutoArrange, kImportMaxAutoArrange + 1}) {
    std::string text = "0 HEAD\r\n";
    // The people have no names and no families: only their number decides.
    for (int32_t i = 0; i < count; ++i) text += "0 @I" + std::to_string(i) + "@ INDI\r\n";
    text += "0 TRLR\r\n";
    log.Clear();
    ASSERT_TRUE(Load(text));
    const std::string messages = LogText(log);
    const std::string tooBig = "The family tree has " + std::to_string(count) +
                               " individuals and is too big for the AutoArrange!\n\tUse the Import dialog";
    const bool big = count > kImportMaxAutoArrange;
    EXPECT_EQ(messages.find(tooBig) != std::string::npos, big) << count;
    // A tree above the limit has its names sorted and gets the advice to use the dialog; one at
    // the limit gets the layout instead. The three messages together show that exactly one of the
    // two ways was taken.
    EXPECT_EQ(messages.find("Sorting Names...") != std::string::npos, big) << count;
    EXPECT_EQ(messages.find("AutoArranging...") != std::string::npos, !big) << count;
  }
}

}  // namespace

namespace {

TEST_F(DocumentImporterTest, XmlInUtf16IsReadWithOrWithoutAMark) {
  const std::string xml = "<Zarquel><Individuals><Individual ID=\"I1\"><Name><First>Ren\xC3\xA9</First></Name>"
                          "</Individual></Individuals></Zarquel>";
  // Without a mark the byte order has to be found from the text itself: its first character "<" is
  // 3C 00 in little-endian and 00 3C in big-endian order.
  for (const bool little : {true, false}) {
    for (const bool mark : {true, false}) {
      const std::string bytes = Utf16(xml, little, mark);
      CDocumentImporter importer(&log);
      ASSERT_TRUE(importer.LoadText(bytes.data(), bytes.size())) << little << mark << LogText(log);
      EXPECT_EQ(importer.GetFormat(), kImportXmlText);
      EXPECT_EQ(FirstNameOf(importer, "I1"), "Ren\xC3\xA9") << little << mark;
    }
  }
  // Pairs of bytes that are no text are still no document.
  const std::string binary("\x01\0\x02\0\x03\0\x04\0", 8);
  log.Clear();
  // These bytes have the zeros of unmarked little-endian UTF-16, units 1 to 4, but hold nothing a
  // document begins with. The length of 8 is given with the literal because a string made from the
  // pointer alone would end at the first zero byte.
  EXPECT_FALSE(Load(binary));
  EXPECT_NE(LogText(log).find("format is unknown"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DocumentImporterTest, EveryKindKeepsItsCustomTagValues) {
  // The @ marks where the tag goes. The cases include the document itself and an Education record
  // outside any list element, so the values cannot depend on a list around the object.
  struct Case {
    const char* element;  // as the file gives it, holding "<Extra>kept</Extra>"
  } cases[] = {
      {"<Global>@</Global>"},
      {"<Individuals><Individual ID=\"I1\">@</Individual></Individuals>"},
      {"<Families><Family ID=\"F1\">@</Family></Families>"},
      {"<Places><Place ID=\"P1\">@</Place></Places>"},
      {"<SourcesAndCitations><SourceCitation ID=\"S1\">@</SourceCitation></SourcesAndCitations>"},
      {"<Education ID=\"E1\">@</Education>"},
  };
  for (const Case& c : cases) {
    std::string element = c.element;
    element.replace(element.find('@'), 1, "<Extra>kept</Extra>");
    log.Clear();
    std::unique_ptr<CGlobal> loaded = Load("<Zarquel>" + element + "</Zarquel>");
    ASSERT_TRUE(loaded) << c.element << LogText(log);
    // A value that its object would not store is reported this way, so the silence here and the
    // text below check the same thing from two sides.
    EXPECT_EQ(LogText(log).find("Invalid data"), std::string::npos) << c.element << LogText(log);
    const std::string text = Write(*loaded);
    EXPECT_NE(text.find("<Extra>kept</Extra>"), std::string::npos) << c.element << "\n" << text;
    std::unique_ptr<CGlobal> again = Load(text);
    ASSERT_TRUE(again) << c.element;
    EXPECT_EQ(Write(*again), text) << c.element;
  }
}

}  // namespace

namespace {

// An unknown attribute is treated like an unknown element: it becomes a custom tag, with the
// element's name in front when it stands on a nested one, as in 'Name.Origin'. The known attribute
// First beside it still reaches its property.
TEST_F(DocumentImporterTest, UnknownAttributesKeepTheirValuesToo) {
  const std::string text = "<Zarquel><Individuals><Individual ID=\"I1\" Mood=\"calm\"><Name First=\"Ann\" Origin=\"Norse\"/>"
                           "</Individual></Individuals></Zarquel>";
  std::unique_ptr<CGlobal> loaded = Load(text);
  ASSERT_TRUE(loaded) << LogText(log);
  const std::string messages = LogText(log);
  EXPECT_NE(messages.find("Created custom tag 'Mood' for object Individual"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Created custom tag 'Name.Origin' for object Individual"), std::string::npos) << messages;
  const std::string again = Write(*loaded);
  EXPECT_NE(again.find("<Mood>calm</Mood>"), std::string::npos) << again;
  // What came as an attribute is written as an element, the form in which custom tags are kept.
  EXPECT_NE(again.find("<Origin>Norse</Origin>"), std::string::npos) << again;
  EXPECT_NE(again.find("<First>Ann</First>"), std::string::npos) << again;
}

}  // namespace

namespace {

// Texts the fuzzer found changing on their second load: a tag nested under
// the ID, a zqID given twice as a GEDCOM line, keys with blanks around them,
// a record without an ID that a family links.
TEST_F(DocumentImporterTest, WhatALoadKeepsComesBackTheSame) {
  const char* const texts[] = {
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 ID... @F1@\n0 TRLR\n",
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 zqID K1\n0 @I2@ INDI\n1 zqID K1\n1 FAMC @F1@\n0 @F1@ FAM\n0 TRLR\n",
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 zqID  K2 \n1 FAMC @F1@\n0 @F1@ FAM\n0 TRLR\n",
      "0 HEAD\n1 CHAR UTF-8\n0 INDI\n1 NAME Ann /King/\n1 FAMC @F1@\n0 @F1@ FAM\n0 TRLR\n",
  };
  for (const char* text : texts) {
    log.Clear();
    std::unique_ptr<CGlobal> first = Load(text);
    ASSERT_TRUE(first) << text << LogText(log);
    const std::string once = Write(*first);
    std::unique_ptr<CGlobal> second = Load(once);
    ASSERT_TRUE(second) << once;
    // The second load must change nothing more: whatever the first one dropped, renamed or
    // numbered has to be settled in its text already.
    EXPECT_EQ(Write(*second), once) << text;
  }
}

// A person with a death date whom the file or the user says is not dead
// stays so through every later save and load: reading the date marks dead,
// so the flag is written in so many words and read after the date.
TEST_F(DocumentImporterTest, ADeathDateWithoutTheDeadFlagStaysSo) {
  const char* const texts[] = {
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 DEAT\n2 DATE 1900\n1 DEAT N\n0 TRLR\n",
      "0 HEAD\n1 SOUR Zarquel\n1 CHAR UTF-8\n0 @I1@ INDI\n1 DEAT\n2 DATE 1900\n0 _ZARQUEL\n1 _OF @I1@\n2 _ISDEAD N\n0 TRLR\n",
      // The user's own: the flag cleared after the date was typed.
      "",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    log.Clear();
    // The last case has no file: its document starts empty and is filled below in the way a user
    // would do it.
    std::unique_ptr<CGlobal> first = *text ? Load(text) : std::make_unique<CGlobal>();
    ASSERT_TRUE(first) << LogText(log);
    if (!*text) {
      auto* person = new CIndividual;
      first->AddToLists(person);
      ASSERT_EQ(first->SetPropertyFromText(*person, Props::Individual::kDeathDate, "1900"), 0u);
      // The order matters: setting the date marks the person dead, so clearing the flag first
      // would have no effect.
      ASSERT_EQ(first->SetPropertyFromText(*person, Props::Individual::kIsDead, "N"), 0u);
    }
    PtrArray people;
    static_cast<IObjectContainer&>(*first).GetObjectsOfKind(people, kTypeIndividual);
    ASSERT_EQ(people.GetCount(), 1);
    EXPECT_FALSE(static_cast<CIndividual*>(people.GetAt(0))->IsDeceased());
    std::string once = Write(*first);
    // Two rounds, because each works on the text the one before it wrote: a flag that got lost in
    // the second save would pass a single round.
    for (int round = 0; round < 2; ++round) {
      std::unique_ptr<CGlobal> again = Load(once);
      ASSERT_TRUE(again) << once;
      static_cast<IObjectContainer&>(*again).GetObjectsOfKind(people, kTypeIndividual);
      EXPECT_FALSE(static_cast<CIndividual*>(people.GetAt(0))->IsDeceased()) << once;
      EXPECT_EQ(Write(*again), once);
      // Asking for every property has to give the same text as the usual way of writing, here for
      // a flag that contradicts the date beside it.
      EXPECT_EQ(Write(*again, kWriteNoHeader | kWriteAskEveryProperty), once);
      once = Write(*again);
    }
  }
}

}  // namespace

namespace {

// An object's key (zqID, else ID) as the references name it.
std::string KeyTextOf(IRuntimeObject& object) {
  // An object without a key of this sort gives an empty text, which the checks below treat as
  // having no key.
  auto* doc = dynamic_cast<CDocObject*>(&object);
  return doc ? PackedTextToNarrow(doc->GetKeyText()) : std::string();
}

// The cross-references of a GEDCOM file in every order a file may give them:
// a family before the people it names, a pair named from both sides and
// twice from one, a family that does not exist, a person without an ID, a
// note shared by many records and defined after them, twice.
TEST_F(DocumentImporterTest, GedcomCrossReferencesMakeOneLinkPerPairInAnyOrder) {
  std::string text = "0 HEAD\r\n1 CHAR UTF-8\r\n";
  // Forty families that only share the note, and F41 as the forty-first, which has people as well.
  // All of them name N1 before the file defines it.
  constexpr int kSharing = 40;
  for (int f = 1; f <= kSharing; ++f) text += "0 @F" + std::to_string(f) + "@ FAM\r\n1 NOTE @N1@\r\n";
  // Jean is named by F41 and names it twice himself; Paul is a child there by two lines of the
  // family and one of his own, and a parent in F42, which does not mention him. The person without
  // an ID can be linked only by her own FAMC line.
  text +=
      "0 @F41@ FAM\r\n1 HUSB @I1@\r\n1 WIFE @I2@\r\n1 CHIL @I3@\r\n1 CHIL @I3@\r\n1 NOTE @N1@\r\n"
      "0 @F42@ FAM\r\n1 CHIL @I4@\r\n"
      "0 @I1@ INDI\r\n1 NAME Jean /Dupont/\r\n1 FAMS @F41@\r\n1 FAMS @F41@\r\n1 FAMC @F99@\r\n"
      "0 @I2@ INDI\r\n1 NAME Marie /Martin/\r\n1 FAMS @F41@\r\n1 NOTE @N2@\r\n"
      "0 @I3@ INDI\r\n1 NAME Paul /Dupont/\r\n1 FAMC @F41@\r\n1 FAMS @F42@\r\n"
      "0 @I4@ INDI\r\n1 NAME Lucie /Dupont/\r\n1 FAMC @F42@\r\n1 FAMC @F42@\r\n"
      "0 INDI\r\n1 NAME Anon /Dupont/\r\n1 FAMC @F41@\r\n"
      "0 @N1@ NOTE Shared\r\n1 CONC  note\r\n1 CONT line two\r\n"
      "0 @N2@ NOTE @N1@\r\n"
      "0 @N1@ NOTE a second N1\r\n0 TRLR\r\n";
  CDocumentImporter importer(&log);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size())) << LogText(log);
  importer.WriteSummary();
  std::unique_ptr<CGlobal> tree = importer.HandOver();
  ASSERT_TRUE(tree);
  const std::string messages = LogText(log);
  // The single error is F99. Neither the repeated links nor the second N1 counts as one.
  EXPECT_EQ(importer.GetErrorCount(), 1) << messages;
  EXPECT_NE(messages.find("Unable to find object of class 'Family' matching ID 'F99'"), std::string::npos) << messages;

  // Every link once, whichever side named it and how often.
  PtrArray links;
  tree->GetObjectsOfType(links, kTypePedigreeLink);
  std::set<std::string> made;
  for (void* item : links) {
    auto* link = static_cast<CPedigreeLink*>(item);
    ASSERT_NE(link->GetIndividual(), nullptr);
    ASSERT_NE(link->GetFamily(), nullptr);
    made.insert(TextOf(*link->GetIndividual(), Props::Individual::kNameFirst) + " " +
                KeyTextOf(*link->GetFamily()) + (link->IsParentLink() ? " parent" : " child"));
  }
  // The count and the set are needed together: the set alone would hide a link made twice. F41 has
  // Jean, Marie, Paul and Anon, and F42 has Paul and Lucie, which makes 4 + 2 = 6.
  EXPECT_EQ(links.GetCount(), 6);
  EXPECT_EQ(made, (std::set<std::string>{"Jean F41 parent", "Marie F41 parent", "Paul F41 child",
                                         "Paul F42 parent", "Lucie F42 child", "Anon F41 child"}));
  // The person without an ID is written with a key of its own, so that its
  // link comes back.
  PtrArray people;
  tree->GetObjectsOfType(people, kTypeIndividual);
  EXPECT_EQ(people.GetCount(), 5);
  for (void* item : people) EXPECT_FALSE(KeyTextOf(*static_cast<IRuntimeObject*>(item)).empty());

  // Each family has the whole first note of its id; a note's own text that
  // looks like a reference is text.
  for (int f = 1; f <= kSharing + 1; ++f) {
    IRuntimeObject* family = tree->FindObjectById(("F" + std::to_string(f)).c_str(), kTypeFamily);
    ASSERT_NE(family, nullptr) << f;
    // CONC joins without adding a blank. The one in "Shared note" comes from the file, where
    // "CONC" is followed by two: the first separates, the second belongs to the value. The text
    // also shows that the second N1 was not taken.
    EXPECT_EQ(TextOf(*family, Props::Family::kComment), "Shared note\nline two") << f;
  }
  // I2 refers to N2, whose text happens to be "@N1@". The reference is followed once, and what it
  // leads to is taken as it stands.
  EXPECT_EQ(TextOf(*tree->FindObjectById("I2", kTypeIndividual), Props::Individual::kComment), "@N1@");

  // The reference that found nothing is kept with the person, and the whole
  // comes back the same.
  const std::string written = Write(*tree);
  EXPECT_NE(written.find("<FAMC>@F99@</FAMC>"), std::string::npos) << written;
  ExpectReadsBackTheSame(written);
}

}  // namespace

namespace {

}  // namespace

namespace {

// A person's own name formats, and the document's, are stored as the
// preset's template: a load must give the same preset back, not the default.
TEST_F(DocumentImporterTest, NameFormatsComeBackByTheirTemplates) {
  CGlobal doc;
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameFirst, "Ada"), 0u);
  ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameLast, "Berg"), 0u);
  // Picks a preset that differs from the document's own: 40, or 41 if 40 is already the default.
  // With the default itself, a load that lost the format would go unnoticed.
  const int32_t full = doc.Settings().GetFullNameFormat() == 40 ? 41 : 40;
  const int32_t shown = doc.Settings().GetDisplayNameFormat() == 39 ? 38 : 39;
  person->SetFullNameFormat(full);
  person->SetDisplayNameFormat(shown);
  const std::string written = Write(doc);
  ASSERT_NE(written.find(NameFormatTemplate(full)), std::string::npos) << written;

  std::unique_ptr<CGlobal> loaded = Load(written);
  ASSERT_TRUE(loaded) << LogText(log);
  PtrArray people;
  loaded->GetObjectsOfType(people, kTypeIndividual);
  ASSERT_EQ(people.GetCount(), 1);
  auto* back = people.At<CIndividual>(0);
  EXPECT_EQ(back->GetFullNameFormat(), full) << LogText(log);
  EXPECT_EQ(back->GetDisplayNameFormat(), shown) << LogText(log);
  EXPECT_EQ(Write(*loaded), written);

  // Outside a load a template is informative: the format stays.
  ASSERT_EQ(loaded->SetPropertyFromText(*back, Props::Individual::kNameDisplayFormat,
                                        NameFormatTemplate(shown == 39 ? 38 : 39)),
            0u);
  // The same property that set the format while loading leaves it alone here: the template given
  // is that of the other preset, and the old one still stands.
  EXPECT_EQ(back->GetDisplayNameFormat(), shown);

  // The document's own formats, as files of the early versions name them;
  // a template no preset has is refused with the value in the log.
  const std::string text = std::string("<Zarquel><Global><Name.Full.Format>") + NameFormatTemplate(full) +
                           "</Name.Full.Format><Name.Display.Format>%Q</Name.Display.Format></Global></Zarquel>";
  CDocumentImporter importer(&log);
  ASSERT_TRUE(importer.LoadText(text.data(), text.size()));
  std::unique_ptr<CGlobal> global = importer.HandOver();
  ASSERT_TRUE(global);
  EXPECT_EQ(global->Settings().GetFullNameFormat(), full);
  // The error is the template %Q; the full name's format, given under its early name, was
  // accepted.
  EXPECT_EQ(importer.GetErrorCount(), 1) << LogText(log);
  EXPECT_NE(LogText(log).find("'%Q'"), std::string::npos) << LogText(log);
}

}  // namespace
