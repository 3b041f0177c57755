// Small GEDCOM files on which an import or export once lost or changed a
// value (tests/data/gedcom/export-cases): each line of each record comes
// back from the export under the same record, as often as the file gave it,
// and the export of the export's import is the same text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectContainer.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/services/MessageLog.h"
#include "objects/DocumentHooks.h"
#include "tests/document/files/GedcomTestLines.h"
#include "tests/support/LogTexts.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::BufferBytes;
using testsupport::DataPath;
using testsupport::LogText;
using testsupport::ReadFile;
using gedcomtest::Records;
using gedcomtest::RecordsOf;

// The lines of `original` that `exported` does not hold under the same
// record (a bare event, "1 DIV", may come back as "1 DIV Y", which says the
// same); and the records of the export the original has not.
std::string Missing(const std::string& original, const std::string& exported) {
  const Records from = RecordsOf(original, {.trimValues = true});
  const Records to = RecordsOf(exported, {.trimValues = true});
  std::string missing;
  for (const auto& [record, lines] : from) {
    if (record == "TRLR") continue;
    auto found = to.find(record);
    if (found == to.end()) {
      missing += "record " + record + "\n";
      continue;
    }
    std::vector<std::string> left = found->second;
    for (const std::string& line : lines) {
      // The header names the program that wrote the file; its place form
      // is the file's own.
      if (record == "HEAD" && line.rfind("PLAC", 0) != 0) continue;
      auto hit = std::find(left.begin(), left.end(), line);
      if (hit == left.end() && line.back() == '=' && line.find('/') == std::string::npos)
        hit = std::find(left.begin(), left.end(), line + "Y");
      // A line GEDCOM reads as a link that holds no link ("1 DESI MEDIUM")
      // comes back as the program's own line, so that no reader follows it.
      const size_t tagAt = line.find_last_of('/') == std::string::npos ? 0 : line.find_last_of('/') + 1;
      if (hit == left.end() && line.compare(tagAt, 5, "DESI=") == 0 && line[tagAt + 5] != '@')
        hit = std::find(left.begin(), left.end(), line.substr(0, tagAt) + "_" + line.substr(tagAt));
      // A person's event holds one citation: a further one is the person's
      // own, kept under the record ("1 SOUR @S2@"), not under the event.
      const size_t sour = line.find("/SOUR");
      if (hit == left.end() && record.find(" INDI") != std::string::npos && sour != std::string::npos &&
          line.find('/') == sour)
        hit = std::find(left.begin(), left.end(), line.substr(sour + 1));
      if (hit == left.end()) {
        missing += record + ": " + line + "\n";
        continue;
      }
      left.erase(hit);
    }
  }
  for (const auto& [record, lines] : to)
    if (!from.count(record) && record != "_ZARQUEL") missing += "stray record " + record + "\n";
  return missing;
}

// The export without its date line, which names the day it was written,
// and with the IDs it makes for records that have none ("@X00005@") as
// "@X@": they number what the document holds, in its order.
std::string WithoutDate(std::string text) {
  const size_t at = text.find("\r\n1 DATE ");
  if (at != std::string::npos) text.erase(at, text.find("\r\n", at + 2) - at);
  return std::regex_replace(text, std::regex("@X[0-9]+@"), "@X@");
}

class GedcomExportCasesTest : public ::testing::TestWithParam<const char*> {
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
  LogControl log;
};

TEST_P(GedcomExportCasesTest, TheExportGivesBackEveryLineOfTheFile) {
  const std::string original = ReadFile(DataPath(std::string("gedcom/export-cases/") + GetParam()));
  ASSERT_FALSE(original.empty());
  std::unique_ptr<CGlobal> doc = Load(original);
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  EXPECT_EQ(Missing(original, exported), "") << exported;
  // The export read again exports the same text.
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(WithoutDate(Export(*again)), WithoutDate(exported));
}

// Each file with what once went wrong on it.
INSTANTIATE_TEST_SUITE_P(Cases, GedcomExportCasesTest,
                         ::testing::Values(
                             // a marriage place split into one place per word
                             "marriage-place-split-at-spaces.ged",
                             // a marriage's first citation dropped, written as a stray record
                             "marriage-citations-keep-last.ged",
                             // a bare DIV lost, a bare ANUL as "_ISANNULLED", MAP as a second PLAC,
                             // the header's PLAC FORM dropped
                             "bare-divorce-annulment-map.ged",
                             // the header's PLAC FORM kept as a nameless place
                             "header-place-form-named-braces.ged"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// Dates of England before 1752 as files give them: in the Julian calendar
// (GEDCOM's "@#DJULIAN@") and with the year reckoned both ways ("1731/32",
// "1699/1700"). Each is read as a date (the document writes it in its own
// form, as it writes every date it read), and the export, the saved
// document and the export read again give it back as the file wrote it.
TEST_F(GedcomExportCasesTest, JulianDatesAndDualYearsComeBackAsWritten) {
  const struct {
    const char* given;
    const char* saved;  // the document's form
  } cases[] = {
      {"@#DJULIAN@ 11 FEB 1731/32", "@#DJULIAN@ 11 Feb 1731/32"},
      {"@#DJULIAN@ 1601/02", "@#DJULIAN@ 1601/02"},
      {"ABT @#DJULIAN@ 1699/1700", "~@#DJULIAN@ 1699/1700"},
      {"@#DJULIAN@ 25 DEC 1642", "@#DJULIAN@ 25 Dec 1642"},
      {"BEF @#DJULIAN@ MAR 1748/49", "&lt;@#DJULIAN@ Mar 1748/49"},
      {"1699/1700", "1699/1700"},
      {"5 JAN 1699/1700", "5 Jan 1699/1700"},
  };
  std::string file = "0 HEAD\n1 CHAR UTF-8\n";
  int n = 0;
  for (const auto& c : cases) {
    const std::string number = std::to_string(++n);
    file += "0 @I" + number + "@ INDI\n1 NAME Person /" + number + "/\n1 BIRT\n2 DATE " + c.given + "\n";
  }
  file += "0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(file);
  ASSERT_TRUE(doc);
  TextBuffer xml;
  ASSERT_EQ(WriteDocument(*doc, xml, kWriteNoHeader), kWriteOk);
  const std::string saved = BufferBytes(xml);
  const std::string exported = Export(*doc);
  std::unique_ptr<CGlobal> reopened = Load(saved);
  ASSERT_TRUE(reopened);
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_NE(saved.find(std::string("<Date>") + c.saved + "</Date>"), std::string::npos) << saved;
    const std::string line = std::string("\r\n2 DATE ") + c.given + "\r\n";
    for (const std::string& text : {exported, Export(*reopened), Export(*again)})
      EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

// Records of kinds the tree has no objects of (an unknown tag, an extension
// record, a repository of media, SUBN without cross-reference) come back
// whole, line by line as the file wrote them, whichever way the tree went:
// exported, exported for other programs, saved and reopened, exported and
// imported again. What names them still does, and no record takes the
// cross-reference of one (the person without one gets another).
TEST_F(GedcomExportCasesTest, RecordsOfOtherKindsComeBackWhole) {
  const std::string longValue(40, 'a');
  const std::string original =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 _LINK @U1@\n0 INDI\n1 NAME Bob /Ray/\n"
      "0 @S1@ SOUR\n1 TITL @R1@\n0 @R1@ TITL The Royal Lineages\n1 AUTH Spoehr, Anne\n1 PUBR Press\n"
      "2 ADDR Honolulu\n0 @U1@ _PLACE_DEFN Hilo\n1 TEXT " + longValue + " x@@y " + longValue +
      "\n2 CONT second  line \n1 _NOTE\n0 @X00001@ OBJE\n1 FILE photo.jpg\n0 SUBN\n1 TEMP SLAKE\n0 TRLR\n";
  // The kept records as the file gave them, long values joined again.
  const auto kept = [](const std::string& text) {
    std::set<std::vector<std::string>> out;
    for (std::vector<std::string>& record : gedcomtest::WholeRecords(text))
      for (const char* kind : {" TITL ", " _PLACE_DEFN ", " OBJE ", "0  SUBN "})
        if (record[0].find(kind) != std::string::npos) out.insert(record);
    return out;
  };
  const auto want = kept(original);
  ASSERT_EQ(want.size(), 4u);
  std::unique_ptr<CGlobal> doc = Load(original);
  ASSERT_TRUE(doc);
  TextBuffer xml, others;
  ASSERT_EQ(WriteDocument(*doc, xml, kWriteNoHeader), kWriteOk);
  std::unique_ptr<CGlobal> reopened = Load(BufferBytes(xml));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(WriteGedcom(*doc, others, 65001 | kWriteGedcomForOtherPrograms), kWriteOk);
  const std::string exported = Export(*doc);
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  const std::pair<const char*, std::string> ways[] = {{"export", exported},
                                                      {"for other programs", BufferBytes(others)},
                                                      {"saved and reopened", Export(*reopened)},
                                                      {"exported and imported", Export(*again)}};
  for (const auto& [way, text] : ways) {
    SCOPED_TRACE(way);
    EXPECT_TRUE(kept(text) == want) << text;
    for (const char* line : {"\r\n1 TITL @R1@\r\n", "\r\n1 _LINK @U1@\r\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // No line holds more than a value's limit.
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(text))
      EXPECT_LE(line.value.size(), static_cast<size_t>(kGedcomValueLimit)) << line.text;
    std::set<std::string> xrefs;
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(text))
      if (line.level == 0 && !line.xref.empty()) {
        EXPECT_TRUE(xrefs.insert(line.xref).second) << line.text;
      }
    EXPECT_EQ(xrefs.size(), 6u) << text;
  }
}

// A note record that a value of an object names lives on as that value's
// text; a note record nothing names, or only a record kept as the file wrote
// it (a media record), is kept as a record, and the kept record's line still
// finds it. A repository is read as a place, whose note is its own. Either
// way each note's text leaves the export once, and again after a second
// import.
TEST_F(GedcomExportCasesTest, ANoteRecordLeavesTheExportOnce) {
  const std::string original =
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NOTE @N1@\n"
      "0 @N1@ NOTE Apprenticed at fourteen\n0 @N2@ NOTE Nobody names this one\n"
      "0 @M1@ OBJE\n1 FILE photo.jpg\n1 NOTE @N3@\n0 @N3@ NOTE Named by the photo only\n"
      "0 @R1@ REPO\n1 NAME County archive\n1 NOTE @N4@\n0 @N4@ NOTE Named by the archive\n0 TRLR\n";
  std::unique_ptr<CGlobal> doc = Load(original);
  ASSERT_TRUE(doc);
  const std::string exported = Export(*doc);
  std::unique_ptr<CGlobal> again = Load(exported);
  ASSERT_TRUE(again);
  for (const std::string& text : {exported, Export(*again)}) {
    for (const char* note :
         {"Apprenticed at fourteen", "Nobody names this one", "Named by the photo only", "Named by the archive"}) {
      const size_t first = text.find(note);
      ASSERT_NE(first, std::string::npos) << note << text;
      EXPECT_EQ(text.find(note, first + 1), std::string::npos) << note << text;
    }
    EXPECT_NE(text.find(" NOTE Nobody names this one\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0 @N3@ NOTE Named by the photo only\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n0 @M1@ OBJE\r\n1 FILE photo.jpg\r\n1 NOTE @N3@\r\n"), std::string::npos) << text;
  }
}

// A place is the text the file gave, a marriage's as any other: one place,
// whatever its commas and blanks; the map position under it stays there.
TEST_F(GedcomExportCasesTest, APlaceIsOnePlaceAsWritten) {
  std::unique_ptr<CGlobal> doc = Load(
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 BIRT\n2 PLAC Winthrop, , Suffolk County, MA, USA\n3 MAP\n4 LATI N42.3\n"
      "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC Winthrop, , Suffolk County, MA, USA\n3 MAP\n"
      "4 LATI N42.3\n1 DIV\n2 PLAC New  York, NY\n0 TRLR\n");
  ASSERT_TRUE(doc);
  PtrArray places;
  static_cast<IObjectContainer&>(*doc).GetObjectsOfKind(places, kTypePlace);
  EXPECT_EQ(places.GetCount(), 2) << LogText(log);
  const std::string exported = Export(*doc);
  for (const char* line : {"\r\n2 PLAC Winthrop, , Suffolk County, MA, USA\r\n", "\r\n2 PLAC New  York, NY\r\n"})
    EXPECT_NE(exported.find(line), std::string::npos) << line << exported;
  EXPECT_EQ(exported.find("2 PLAC \r\n"), std::string::npos) << exported;
}

// An annulment is one ANUL line of the family, bare or with its date.
TEST_F(GedcomExportCasesTest, AnAnnulmentIsWrittenOnce) {
  for (const char* annulment : {"1 ANUL\n", "1 ANUL\n2 DATE 17 MAY 1536\n"}) {
    std::unique_ptr<CGlobal> doc = Load(std::string("0 HEAD\n1 CHAR UTF-8\n0 @F1@ FAM\n1 MARR\n2 DATE 1533\n") +
                                        annulment + "0 TRLR\n");
    ASSERT_TRUE(doc);
    const std::string exported = Export(*doc);
    const size_t first = exported.find("\r\n1 ANUL");
    EXPECT_NE(first, std::string::npos) << exported;
    EXPECT_EQ(exported.find("\r\n1 ANUL", first + 1), std::string::npos) << exported;
    EXPECT_EQ(exported.find("ISANNULLED"), std::string::npos) << exported;
  }
}

}  // namespace
