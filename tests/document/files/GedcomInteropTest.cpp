// GEDCOM files as other programs write them, through import, save, reopen
// and export, and the export as another program reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/ZarqDoc.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "tests/document/files/GedcomTestLines.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogText;
using testsupport::BufferBytes;

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

using gedcomtest::TextLines;

// The property as a user reads it (places and sources by their names).
std::string PropertyText(CGlobal& doc, IRuntimeObject& object, int32_t id) {
  TextBuffer out;
  static_cast<IObjectContainer&>(doc).GetPropertyText(object, id, 0, out);
  std::u16string wide;
  AppendPackedToWide(wide, GetPacked(out));
  return U16ToUtf8(wide);
}

std::vector<IRuntimeObject*> ListOf(IRuntimeObject& object, int32_t id, int32_t kind) {
  PropertyValue value;
  object.GetProperty(id, value, 0);
  PtrArray list;
  if (!value.IsEmpty()) value.ToList(list, kind);
  std::vector<IRuntimeObject*> out;
  for (void* item : list) out.push_back(static_cast<IRuntimeObject*>(item));
  return out;
}

std::string IdOf(IRuntimeObject* object) {
  auto* doc = dynamic_cast<CDocObject*>(object);
  return doc ? PackedTextToNarrow(doc->GetId()) : std::string("?");
}

// A source as a reader sees it: the title of the record (of the cited one
// for a citation) and where in it.
std::string SourceText(CGlobal& doc, IRuntimeObject* source) {
  namespace S = Props::SourceCitation;
  std::string text = PropertyText(doc, *source, S::kTitle);
  PropertyValue parent;
  source->GetProperty(S::kParent, parent, 0);
  if (IRuntimeObject* cited = parent.GetObject(); cited && text.empty()) text = PropertyText(doc, *cited, S::kTitle);
  const std::string where = PropertyText(doc, *source, S::kWhereInSource);
  return where.empty() ? text : text + " / " + where;
}

// Everything a genealogy reader cares about, each thing under its owner:
// people with names, gender, events (date and place), notes, occupations
// and sources; families with their members, notes and unions.
std::string Digest(CGlobal& doc) {
  namespace I = Props::Individual;
  namespace F = Props::Family;
  namespace M = Props::Marriage;
  namespace O = Props::Occupation;
  std::map<std::string, std::string> entries;
  IObjectContainer& container = doc;
  PtrArray people;
  container.GetObjectsOfKind(people, kTypeIndividual);
  for (void* item : people) {
    auto& person = *static_cast<CIndividual*>(item);
    std::string e;
    for (int32_t id : {I::kNameFirst, I::kNameLast, I::kGender, I::kBirthDate, I::kBirthPlace, I::kDeathDate,
                       I::kDeathPlace, I::kComment})
      e += PropertyText(doc, person, id) + "|";
    for (IRuntimeObject* job : ListOf(person, I::kOccupations, kTypeOccupation))
      e += " occupation[" + PropertyText(doc, *job, O::kTitle) + "|" + PropertyText(doc, *job, O::kDateStart) + "|" +
           PropertyText(doc, *job, O::kPlace) + "]";
    std::vector<std::string> sources;
    for (IRuntimeObject* source : ListOf(person, I::kSources, kTypeSourceCitation))
      sources.push_back(SourceText(doc, source));
    std::sort(sources.begin(), sources.end());
    for (const std::string& source : sources) e += " source[" + source + "]";
    entries["I " + IdOf(&person)] = e;
  }
  PtrArray families;
  container.GetObjectsOfKind(families, kTypeFamily);
  for (void* item : families) {
    auto& family = *static_cast<CFamily*>(item);
    std::string e = PropertyText(doc, family, F::kComment) + "|";
    for (void* u : family.GetUnions()) {
      auto* marriage = static_cast<IRuntimeObject*>(u);
      e += " union[" + PropertyText(doc, *marriage, M::kType) + "|" + PropertyText(doc, *marriage, M::kDate) + "|" +
           PropertyText(doc, *marriage, M::kPlace) + "|" + PropertyText(doc, *marriage, M::kComment) + "]";
    }
    entries["F " + IdOf(&family)] = e;
  }
  PtrArray links;
  container.GetObjectsOfKind(links, kTypePedigreeLink);
  std::vector<std::string> pairs;
  for (void* item : links) {
    auto& link = *static_cast<CPedigreeLink*>(item);
    pairs.push_back(IdOf(link.GetFamily()) + (link.IsParentLink() ? " parent " : " child ") + IdOf(link.GetIndividual()));
  }
  std::sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [key, value] : entries) out += key + ": " + value + "\n";
  for (const std::string& pair : pairs) out += pair + "\n";
  return out;
}

class GedcomInteropTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  std::unique_ptr<CGlobal> Load(const std::string& text) {
    log.Clear();
    auto doc = LoadDocumentText(text.data(), text.size(), &log);
    EXPECT_TRUE(doc) << LogText(log);
    return doc;
  }
  static std::string Gedcom(CGlobal& doc) {
    TextBuffer out;
    EXPECT_EQ(WriteGedcom(doc, out, 65001), kWriteOk);
    return BufferBytes(out);
  }
  // Import from a file, save as a package, open the package again.
  std::unique_ptr<CZarqDoc> ImportSaveReopen(const std::string& gedcom) {
    WriteFile(dir.path() + "/in.ged", gedcom);
    CZarqDoc imported(&log);
    EXPECT_TRUE(imported.OpenDocument((dir.path() + "/in.ged").c_str())) << LogText(log);
    EXPECT_TRUE(imported.SaveDocument((dir.path() + "/saved.zql").c_str())) << LogText(log);
    auto reopened = std::make_unique<CZarqDoc>(&log);
    EXPECT_TRUE(reopened->OpenDocument((dir.path() + "/saved.zql").c_str())) << LogText(log);
    return reopened;
  }
  TempDir dir;
  LogControl log;
};

// The union a GEDCOM marriage makes is named by its family by key: saved
// and opened again, the family still has it, with its date and place.
TEST_F(GedcomInteropTest, AMarriageStaysWithItsFamilyThroughSaveAndReopen) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1 JAN 1910\n2 PLAC London\n0 TRLR\n";
  std::unique_ptr<CZarqDoc> reopened = ImportSaveReopen(text);
  PtrArray families;
  static_cast<IObjectContainer&>(reopened->Global()).GetObjectsOfKind(families, kTypeFamily);
  ASSERT_EQ(families.GetCount(), 1);
  auto& family = *static_cast<CFamily*>(families.GetAt(0));
  ASSERT_EQ(family.GetUnions().GetCount(), 1) << LogText(log);
  auto& marriage = *static_cast<IRuntimeObject*>(family.GetUnions().GetAt(0));
  EXPECT_EQ(PropertyText(reopened->Global(), marriage, Props::Marriage::kPlace), "London");
  EXPECT_FALSE(PropertyText(reopened->Global(), marriage, Props::Marriage::kDate).empty());
  // No union stands apart from a family.
  PtrArray unions;
  static_cast<IObjectContainer&>(reopened->Global()).GetObjectsOfKind(unions, kTypeUnion);
  EXPECT_EQ(unions.GetCount(), 1);
}

// Every note of a person, of an event and of a family is kept, in order;
// a note record named twice is taken twice.
TEST_F(GedcomInteropTest, SeveralNotesAreAllKept) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n1 NOTE first note\n1 NOTE second\n2 CONT line\n"
      "1 NOTE @N1@\n1 BIRT\n2 DATE 1900\n2 NOTE born\n2 NOTE at home\n0 @N1@ NOTE shared text\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  PtrArray people;
  static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(people, kTypeIndividual);
  ASSERT_EQ(people.GetCount(), 1);
  auto& person = *static_cast<IRuntimeObject*>(people.GetAt(0));
  EXPECT_EQ(PropertyText(*doc, person, Props::Individual::kComment), "first note\nsecond\nline\nshared text");
  EXPECT_EQ(PropertyText(*doc, person, Props::Individual::kBirthComment), "born\nat home");
}

// A place cited with a source is still that place, by its name, in the
// document and in the export.
TEST_F(GedcomInteropTest, APlaceCitedWithASourceKeepsItsName) {
  // The place is named before it is cited: the citation is a place within
  // the named one.
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I2@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 PLAC Paris\n"
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 BIRT\n2 DATE 1900\n2 PLAC Paris\n3 SOUR @S1@\n4 PAGE p. 4\n"
      "0 @S1@ SOUR\n1 TITL Register\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  PtrArray people;
  static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(people, kTypeIndividual);
  ASSERT_EQ(people.GetCount(), 2);
  for (void* item : people)
    EXPECT_EQ(PropertyText(*doc, *static_cast<IRuntimeObject*>(item), Props::Individual::kBirthPlace), "Paris");
  const std::string exported = Gedcom(*doc);
  EXPECT_EQ(exported.find("{}"), std::string::npos) << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Digest(*again), Digest(*doc)) << exported;
}

// What other programs read: no link line without its cross-reference,
// dates in GEDCOM's words, a marriage under its family and an occupation
// under its person, never as records of their own.
TEST_F(GedcomInteropTest, TheExportUsesGedcomsOwnForms) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE ABT 1084\n1 DEAT\n2 DATE BEF 3 MAR 1150\n"
      "1 OCCU Smith\n2 DATE AFT 1110\n2 PLAC York\n1 OCCU Farmer\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
      "0 @I3@ INDI\n1 NAME Tom /Smith/\n1 FAMC @F1@\n2 _PREF Y\n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n2 _PREF Y\n1 CHIL @I3@\n2 _PREF Y\n1 MARR\n2 DATE MAY 1100\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  const std::string exported = Gedcom(*doc);
  const std::vector<std::string> lines = TextLines(exported);
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (const std::string& line : lines) {
    // A link tag is followed by a cross-reference, always.
    for (const char* tag : {"HUSB", "WIFE", "CHIL", "FAMC", "FAMS"}) {
      const std::string prefix = "1 " + std::string(tag);
      if (line.rfind(prefix, 0) == 0) {
        EXPECT_EQ(line.substr(prefix.size(), 2), " @") << line << "\n" << exported;
      }
    }
    EXPECT_EQ(line.find('~'), std::string::npos) << line;
    EXPECT_EQ(line.find(" MARRIAGE"), std::string::npos) << line;
    EXPECT_EQ(line.find(" OCCUPATION"), std::string::npos) << line;
  }
  for (const char* line : {"2 DATE ABT 1084", "2 DATE BEF 3 MAR 1150", "1 OCCU Smith", "2 DATE AFT 1110",
                           "2 PLAC York", "1 OCCU Farmer", "1 MARR ", "2 DATE MAY 1100"})
    EXPECT_TRUE(has(line)) << line << "\n" << exported;
  // The custom details are kept: a spouse's under the spouse's line, a
  // child's under the child's line, where the file had them.
  for (const char* link : {"1 WIFE @I2@", "1 CHIL @I3@"}) {
    const auto at = std::find(lines.begin(), lines.end(), link);
    ASSERT_NE(at, lines.end()) << link << "\n" << exported;
    ASSERT_NE(at + 1, lines.end()) << exported;
    EXPECT_EQ(*(at + 1), "2 _PREF Y") << link << "\n" << exported;
  }
  EXPECT_FALSE(has("2 CHIL ")) << exported;
  // Both occupations come back as two records, each with its own details.
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Digest(*again), Digest(*doc)) << exported;
  EXPECT_NE(Digest(*doc).find("occupation[Smith|"), std::string::npos) << Digest(*doc);
  EXPECT_NE(Digest(*doc).find("occupation[Farmer|"), std::string::npos) << Digest(*doc);
}

// A name's line holds two slashes, around the surname, and nothing before
// a name without given names: a slash within another part (a suffix
// "[CAPTAIN]/") would have readers take the surname or suffix wrongly, or
// join the line's suffix to the suffix's own line, which keeps the whole
// text.
TEST_F(GedcomInteropTest, ANameLineHasSlashesOnlyAroundTheSurname) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME Augustine /WASHINGTON/\n2 GIVN Augustine\n2 SURN WASHINGTON\n2 NSFX [CAPTAIN]/\n"
      "0 @I2@ INDI\n1 NAME /Keku'i'apoiwa/I\n"
      "0 @I3@ INDI\n1 NAME Ann/a /Le/Roy/ Jr/\n2 GIVN Ann/a\n2 SURN Le/Roy\n2 NSFX Jr/\n"
      "0 @I4@ INDI\n1 NAME John /Smith/\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  const std::string exported = Gedcom(*doc);
  std::vector<std::string> names;
  for (const std::string& line : TextLines(exported)) {
    if (line.rfind("1 NAME ", 0) != 0) continue;
    names.push_back(line.substr(7));
    EXPECT_EQ(std::count(line.begin(), line.end(), '/'), 2) << line;
  }
  for (const char* name : {"Augustine /WASHINGTON/", "/Keku'i'apoiwa/ I", "/LeRoy/", "John /Smith/"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << "\n" << exported;
  const std::vector<std::string> lines = TextLines(exported);
  for (const char* part : {"2 NSFX [CAPTAIN]/", "2 GIVN Ann/a", "2 NSFX Jr/"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), part), lines.end()) << part << "\n" << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Digest(*again), Digest(*doc)) << exported;
  EXPECT_EQ(Gedcom(*again), exported);
}

// Files written by the export before it used GEDCOM's own forms, with
// unions and occupations as records of their own, still read the same.
TEST_F(GedcomInteropTest, TheEarlierFormOfUnionsAndOccupationsStillReads) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n1 OCCUPATIONS @O1@\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 UNIONS @M1@\n1 HUSB @I1@\n"
      "0 @M1@ Marriage\n1 TYPE 2\n1 DATE 1 JAN 1900\n1 PLAC Lyon\n"
      "0 @O1@ Occupation\n1 TITLE Smith\n1 DATESTART 1890\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  const std::string digest = Digest(*doc);
  EXPECT_NE(digest.find("I I1: John|Smith|"), std::string::npos) << digest;
  EXPECT_NE(digest.find("occupation[Smith|1890|]"), std::string::npos) << digest;
  EXPECT_NE(digest.find("|Lyon|]"), std::string::npos) << digest;
  // Written again in the GEDCOM forms, it reads back the same.
  const std::string exported = Gedcom(*doc);
  EXPECT_NE(exported.find("\r\n2 TYPE Civil\r\n"), std::string::npos) << exported;
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Digest(*again), digest) << exported;
}

// The witnesses and officiators of events as the file's earlier export
// wrote them (texts), among people of whom some have records of the file.
const char kWitnessedGedcom[] =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 CHR\n2 DATE 1880\n2 OFFICIATOR Paul Martin\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Paul /Martin/\n1 SEX M\n"
    "0 @I4@ INDI\n1 NAME Ann   /Smith/\n1 SEX F\n"
    "0 @I5@ INDI\n1 NAME Carl /Jones/\n1 SEX M\n"
    "0 @I6@ INDI\n1 NAME Eve /Black/\n1 SEX F\n"
    "0 @I7@ INDI\n1 NAME Eve /Black/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1 JAN 1900\n2 OFFICIATOR Paul Martin\n"
    "2 WITNESSES Ann Smith, Bob Stranger & Carl Jones; Eve Black\n1 DIV\n2 OFFICIATOR Carl Jones\n0 TRLR\n";

// Who officiated and witnessed, as a reader sees it, for each person and
// family.
std::string Roles(CGlobal& doc) {
  namespace I = Props::Individual;
  namespace M = Props::Marriage;
  std::string out;
  IObjectContainer& container = doc;
  PtrArray people;
  container.GetObjectsOfKind(people, kTypeIndividual);
  for (void* item : people) {
    auto& person = *static_cast<IRuntimeObject*>(item);
    const std::string officiator = PropertyText(doc, person, I::kBirthBaptismOfficiator);
    if (!officiator.empty()) out += IdOf(&person) + " baptised by [" + officiator + "]\n";
  }
  PtrArray families;
  container.GetObjectsOfKind(families, kTypeFamily);
  for (void* item : families)
    for (void* u : static_cast<CFamily*>(item)->GetUnions()) {
      auto& marriage = *static_cast<IRuntimeObject*>(u);
      out += IdOf(static_cast<CFamily*>(item)) + " married by [" + PropertyText(doc, marriage, M::kOfficiator) + "] before [" +
             PropertyText(doc, marriage, M::kWitnesses) + "], divorced by [" + PropertyText(doc, marriage, M::kDivorceOfficiator) +
             "]\n";
    }
  return out;
}

// Witnesses and officiators who are people of the file are written as
// associations of the event ("ASSO" with "RELA"), the names no record has
// (or two records share) as text; both forms read back to the same texts.
TEST_F(GedcomInteropTest, WitnessesAndOfficiatorsWhoArePeopleOfTheFileAreAssociations) {
  std::unique_ptr<CGlobal> doc = Load(kWitnessedGedcom);
  ASSERT_TRUE(doc);
  const std::string roles = Roles(*doc);
  // The earlier form reads as it was written.
  EXPECT_NE(roles.find("I1 baptised by [Paul Martin]"), std::string::npos) << roles;
  EXPECT_NE(roles.find("F1 married by [Paul Martin] before [Ann Smith, Bob Stranger & Carl Jones; Eve Black], divorced by "
                       "[Carl Jones]"),
            std::string::npos)
      << roles;
  const std::string exported = Gedcom(*doc);
  const std::vector<std::string> lines = TextLines(exported);
  const auto at = [&](const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  };
  // The marriage: the officiator is an association; the witnesses in their
  // order, each person of the file an association, the others text between
  // them; the divorce's officiator an association of the divorce.
  const size_t marriage = at("1 MARR ");
  ASSERT_LT(marriage, lines.size()) << exported;
  const std::vector<std::string> expected = {"2 ASSO @I3@",    "3 RELA Officiator", "2 ASSO @I4@",
                                             "3 RELA Witness", "2 _WITNESSES Bob Stranger", "2 ASSO @I5@",
                                             "3 RELA Witness", "2 _WITNESSES Eve Black",    "1 DIV ",
                                             "2 ASSO @I5@",    "3 RELA Officiator"};
  std::vector<std::string> details;
  for (size_t i = marriage + 1; i < lines.size() && (lines[i][0] != '1' || lines[i] == "1 DIV "); ++i)
    if (lines[i].find("DATE") == std::string::npos) details.push_back(lines[i]);
  EXPECT_EQ(details, expected) << exported;
  // The baptism's officiator too, below the baptism (an event of its own).
  const size_t baptism = at("1 CHR ");
  ASSERT_LT(baptism + 3, lines.size()) << exported;
  EXPECT_EQ(lines[baptism + 1] + "|" + lines[baptism + 2] + "|" + lines[baptism + 3],
            "2 DATE 1880|2 ASSO @I3@|3 RELA Officiator")
      << exported;
  EXPECT_EQ(exported.find("OFFICIATOR Paul"), std::string::npos) << exported;

  // Read back: the same people, the witnesses parted by commas.
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Roles(*again), "I1 baptised by [Paul Martin]\n"
                           "F1 married by [Paul Martin] before [Ann Smith, Bob Stranger, Carl Jones, Eve Black], divorced "
                           "by [Carl Jones]\n")
      << exported;
  EXPECT_EQ(Digest(*again), Digest(*doc));
  // A second export writes the same associations.
  EXPECT_EQ(Gedcom(*again).substr(exported.find("0 @")), exported.substr(exported.find("0 @")));
}

// Associations of events as other programs write them: the role's word in
// any case, a person the file does not hold kept by the cross-reference,
// associations of other roles and of the person's record left as they are.
TEST_F(GedcomInteropTest, EventAssociationsOfOtherFilesRead) {
  const std::string text =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME John /Smith/\n1 FAMS @F1@\n1 ASSO @I2@\n2 RELA Godfather\n"
      "0 @I2@ INDI\n1 NAME Paul /Martin/\n"
      "0 @I3@ INDI\n1 NAME  Ann  Marie  /Smith/ \n"
      "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 ASSO @I2@\n3 RELA OFFICIATOR\n2 ASSO @I3@\n3 RELA witness\n"
      "2 ASSO @I9@\n3 RELA Witness\n2 ASSO @I2@\n3 RELA Best man\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Roles(*doc), "F1 married by [Paul Martin] before [Ann Marie Smith, @I9@], divorced by []\n") << LogText(log);
}

// A file of two marriages of one man, notes on people, events and
// families, places cited with sources, custom sub-lines and every date form
// the model holds.
const char kRichGedcom[] =
    "0 HEAD\n1 SOUR TEST\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n"
    "1 BIRT\n2 DATE ABT 1084\n2 PLAC Paris\n3 SOUR @S1@\n4 PAGE p. 4\n"
    "1 DEAT\n2 DATE BEF 3 MAR 1150\n2 PLAC London\n"
    "1 OCCU Blacksmith\n2 DATE 1110\n2 PLAC York\n"
    "1 NOTE First note of John\n1 NOTE Second note\n2 CONT with a second line\n"
    "1 SOUR @S1@\n2 PAGE folio 9\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 BIRT\n2 DATE 12 MAY 1090\n2 PLAC Paris\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Anne /Brown/\n1 SEX F\n1 BIRT\n2 DATE AFT 1095\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Tom /Smith/\n1 SEX M\n1 BIRT\n2 DATE JUN 1112\n1 FAMC @F1@\n2 _PREF Y\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n2 _PREF Y\n1 CHIL @I4@\n2 _PREF Y\n"
    "1 MARR\n2 DATE 1 JAN 1110\n2 PLAC London\n1 NOTE Family note\n"
    "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n1 MARR\n2 DATE ABT 1130\n2 PLAC York\n3 SOUR @S2@\n"
    "0 @S1@ SOUR\n1 TITL Parish register\n0 @S2@ SOUR\n1 TITL Chronicle\n0 TRLR\n";

TEST_F(GedcomInteropTest, ARichFileComesBackWholeThroughEveryStep) {
  std::unique_ptr<CGlobal> imported = Load(kRichGedcom);
  ASSERT_TRUE(imported);
  const std::string expected = Digest(*imported);
  // What the fixture holds, so that an import losing it fails here.
  for (const char* part : {"I I1: John|Smith|", "Paris|", "London|", "First note of John\nSecond note\nwith a second line",
                           "occupation[Blacksmith|", "|York]", "source[Parish register @ folio 9",
                           "F F1: Family note| union[", "F F2: | union[", "F1 parent I1", "F2 parent I3", "F1 child I4"})
    EXPECT_NE(expected.find(part), std::string::npos) << part << "\n" << expected;

  std::unique_ptr<CZarqDoc> reopened = ImportSaveReopen(kRichGedcom);
  EXPECT_EQ(Digest(reopened->Global()), expected);
  const std::string exported = Gedcom(reopened->Global());
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(Digest(*again), expected) << exported;
}

// The counts of a GEDCOM file as a reader counts them: records of people
// and families, and the events among their lines.
struct Counts {
  int people = 0, families = 0, events = 0;
};
Counts CountRecords(const std::string& text) {
  Counts counts;
  for (const std::string& line : TextLines(text)) {
    if (line.rfind("0 @", 0) == 0 && line.size() >= 5) {
      const std::string tag = line.substr(line.rfind(' ') + 1);
      counts.people += tag == "INDI";
      counts.families += tag == "FAM";
    }
    for (const char* event : {"1 BIRT", "1 DEAT", "1 MARR", "1 OCCU", "1 DIV"})
      if (line.rfind(event, 0) == 0) ++counts.events;
  }
  return counts;
}

// The reasons of the entries of Gramps' import report: each entry is the
// reason, blanks, "Line", blanks, the line number and a colon.
std::vector<std::string> ReportReasons(const std::string& output) {
  std::vector<std::string> reasons;
  for (size_t at = output.find("  Line "); at != std::string::npos; at = output.find("  Line ", at + 1)) {
    size_t digits = at + 7;
    while (digits < output.size() && output[digits] == ' ') ++digits;
    const size_t number = digits;
    while (digits < output.size() && output[digits] >= '0' && output[digits] <= '9') ++digits;
    if (digits == number || digits >= output.size() || output[digits] != ':') continue;
    size_t start = output.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    if (const size_t report = output.find("detected ", start); report != std::string::npos && report < at)
      start = report + 9;
    size_t end = at;
    while (end > start && output[end - 1] == ' ') --end;
    reasons.push_back(output.substr(start, end - start));
  }
  return reasons;
}

// A genealogy program nobody here wrote reads the export: without an error
// and with as many people, families and events.
bool HasGramps() {
  return RunCommand("command -v gramps >/dev/null 2>&1 && echo yes").output.find("yes") != std::string::npos;
}

// Gramps' command-line import of the text into a throw-away database of a
// home of its own (where it keeps its databases and settings), exported
// again as GEDCOM to `back`: its output.
testsupport::CommandResult RunGramps(const std::string& folder, const std::string& text, const std::string& back) {
  const std::string in = folder + "/export.ged";
  WriteFile(in, text);
  const std::string home = folder + "/home";
  return RunCommand("HOME=" + ShellQuote(home) + " LANG=C.UTF-8 timeout 120 gramps -y -i " + ShellQuote(in) + " -e " +
                    ShellQuote(back) + " 2>&1; echo \"exit=$?\"");
}

TEST_F(GedcomInteropTest, AnotherProgramReadsTheExport) {
  if (!HasGramps()) GTEST_SKIP() << "gramps is not installed (tools/install-deps.sh installs it for this test)";
  std::unique_ptr<CZarqDoc> reopened = ImportSaveReopen(kRichGedcom);
  const std::string exported = Gedcom(reopened->Global());
  const std::string back = dir.path() + "/back.ged";
  const testsupport::CommandResult run = RunGramps(dir.path(), exported, back);
  ASSERT_NE(run.output.find("exit=0"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Traceback"), std::string::npos) << run.output;
  ASSERT_NE(run.output.find("GEDCOM import report"), std::string::npos) << run.output;
  // Its report lists each line it did not take, with the reason. The
  // program's own records and custom tags are lines it does not know;
  // any other reason (a form, a date or a link it cannot read) is an error.
  const std::vector<std::string> reasons = ReportReasons(run.output);
  // A report without entries says so.
  if (reasons.empty()) {
    EXPECT_NE(run.output.find("No errors detected"), std::string::npos) << run.output;
  }
  for (const std::string& reason : reasons)
    EXPECT_TRUE(reason == "Line ignored as not understood" || reason == "Skipped subordinate line" ||
                reason == "Unknown tag" || reason == "Tag recognized but not supported")
        << reason << "\n" << run.output;
  // A tag it knows and does not take is an extension tag the file gave
  // ("2 _PREF Y" under a child's line), never one of GEDCOM's own.
  for (size_t at = run.output.find("Tag recognized but not supported"); at != std::string::npos;
       at = run.output.find("Tag recognized but not supported", at + 1)) {
    const size_t colon = run.output.find(": ", at);
    ASSERT_NE(colon, std::string::npos) << run.output;
    EXPECT_EQ(run.output.compare(colon + 2, 3, "2 _"), 0) << run.output.substr(at, 120);
  }
  const std::string read = ReadFile(back);
  const Counts ours = CountRecords(exported);
  const Counts theirs = CountRecords(read);
  EXPECT_EQ(ours.people, 4);
  EXPECT_EQ(ours.families, 2);
  EXPECT_EQ(theirs.people, ours.people) << read;
  EXPECT_EQ(theirs.families, ours.families) << read;
  EXPECT_EQ(theirs.events, ours.events) << read;
  // Dates, places, notes and sources reached it.
  for (const char* part : {"ABT 1084", "BEF 3 MAR 1150", "London", "York", "First note of John", "Parish register",
                           "Chronicle", "Blacksmith"})
    EXPECT_NE(read.find(part), std::string::npos) << part << "\n" << read;
}

// The witnesses and officiators as associations: the other program takes
// the file with every person, family and event, and refuses no line; the
// associations below events, which GEDCOM 5.5.1 gives no place of their own,
// are at most lines it passes over.
TEST_F(GedcomInteropTest, AnotherProgramReadsTheAssociations) {
  if (!HasGramps()) GTEST_SKIP() << "gramps is not installed (tools/install-deps.sh installs it for this test)";
  std::unique_ptr<CGlobal> doc = Load(kWitnessedGedcom);
  ASSERT_TRUE(doc);
  const std::string exported = Gedcom(*doc);
  ASSERT_NE(exported.find("2 ASSO @I3@"), std::string::npos) << exported;
  const std::string back = dir.path() + "/back.ged";
  const testsupport::CommandResult run = RunGramps(dir.path(), exported, back);
  ASSERT_NE(run.output.find("exit=0"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Traceback"), std::string::npos) << run.output;
  for (const std::string& reason : ReportReasons(run.output))
    EXPECT_TRUE(reason == "Line ignored as not understood" || reason == "Skipped subordinate line" ||
                reason == "Unknown tag" || reason == "Tag recognized but not supported")
        << reason << "\n" << run.output;
  const std::string read = ReadFile(back);
  const Counts ours = CountRecords(exported);
  const Counts theirs = CountRecords(read);
  EXPECT_EQ(ours.people, 7);
  EXPECT_EQ(theirs.people, ours.people) << read;
  EXPECT_EQ(theirs.families, ours.families) << read;
  EXPECT_EQ(theirs.events, ours.events) << read;
}

}  // namespace
