// The real trees of tests/data/gedcom through the GEDCOM export: our own
// import of each export gives back every value, and another program (Gramps,
// when installed) reads from each export what it reads from the original.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/files/GedcomExport.h"
#include "document/files/ImportMerge.h"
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
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

// The trees, smallest first.
const char* const kRealTrees[] = {"Sopranos",         "Lincoln+Family", "Harry_Potter",
                              "shakespeare",      "bach",           "Yuan+Dynasty",
                              "Hawaiian+Kings",   "Japanese+Imperial+Family",
                              "EnglishTudorRoyalFamily", "washington", "US+Presidents+Trees+I"};

std::string RealTreeXml(CGlobal& global) {
  TextBuffer out;
  EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
  return BufferBytes(out);
}

std::string RealTreeGedcom(CGlobal& global, uint32_t form = 0) {
  TextBuffer out;
  EXPECT_EQ(WriteGedcom(global, out, 65001 | form), kWriteOk);
  return BufferBytes(out);
}

// The first lines where two texts differ, for a message that fits a screen.
std::string FirstLinesApart(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "expected: " + a.substr(from, 300) + "\n---- got: " + b.substr(from, 300);
}

bool IsKeyDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A document's values as its XML gives them, in a form that leaves out what
// an import makes anew: record keys are numbered in the order they first
// appear (a zqID is made anew for a record the file gives none, such as a
// marriage written inside its family's MARR line); element names are
// compared without letter case (the catalogue looks names up so, and a
// custom tag takes the case of the file that named it first); and the lines
// of each object are sorted (custom tags are written in the order the
// import met them), their definitions listed apart.
std::string CanonicalValues(const std::string& xml) {
  std::map<std::string, int> numbers;
  std::string keyed;
  keyed.reserve(xml.size());
  for (size_t i = 0; i < xml.size();) {
    size_t n = 0;
    while (i + n < xml.size() && n <= 32 && IsKeyDigit(xml[i + n])) ++n;
    if (n == 32 && (i == 0 || !IsKeyDigit(xml[i - 1]))) {
      auto [at, added] = numbers.emplace(xml.substr(i, 32), static_cast<int>(numbers.size()) + 1);
      keyed += "key" + std::to_string(at->second);
      i += 32;
    } else {
      keyed.append(xml, i, n ? n : 1);
      i += n ? n : 1;
    }
  }
  std::vector<std::string> tags, out, block;
  const auto flush = [&] {
    std::sort(block.begin(), block.end());
    out.insert(out.end(), block.begin(), block.end());
    block.clear();
  };
  size_t at = 0;
  bool inTag = false;
  while (at < keyed.size()) {
    size_t end = keyed.find('\n', at);
    if (end == std::string::npos) end = keyed.size();
    std::string line = keyed.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Element names without letter case.
    for (size_t lt = line.find('<'); lt != std::string::npos; lt = line.find('<', lt + 1))
      for (size_t c = lt + 1; c < line.size() && line[c] != ' ' && line[c] != '>' && line[c] != '/'; ++c)
        line[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[c])));
    const size_t name = line.find("<tagdata Name=\"");
    if (name != std::string::npos) {
      std::string tag = line.substr(name + 15, line.find('"', name + 15) - name - 15);
      for (char& c : tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      tags.push_back(tag);
      inTag = line.find("/>") == std::string::npos;
      continue;
    }
    if (inTag) {
      if (line.find("</tagdata>") != std::string::npos) inTag = false;
      continue;
    }
    if (!line.empty() && line[0] != ' ') {
      flush();
      out.push_back(line);
    } else {
      block.push_back(line);
    }
  }
  flush();
  std::sort(tags.begin(), tags.end());
  std::string text;
  for (const std::string& line : out) text += line + "\n";
  text += "custom tags:\n";
  for (const std::string& tag : tags) text += tag + "\n";
  return text;
}

class GedcomRealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallDocumentModel(); }
  std::unique_ptr<CGlobal> Import(const std::string& path) {
    log.Clear();
    auto doc = LoadDocumentFile(path.c_str(), &log);
    EXPECT_TRUE(doc) << path << "\n" << LogText(log);
    return doc;
  }
  std::unique_ptr<CGlobal> ImportText(const std::string& text) {
    log.Clear();
    auto doc = LoadDocumentText(text.data(), text.size(), &log);
    EXPECT_TRUE(doc) << LogText(log);
    return doc;
  }
  TempDir dir;
  LogControl log;
};

// Every value of the document (its whole XML) comes back from the export,
// for each real tree.
TEST_F(GedcomRealFilesTest, OurImportOfOurExportGivesBackEveryValue) {
  for (const char* tree : kRealTrees) {
    SCOPED_TRACE(tree);
    std::unique_ptr<CGlobal> imported = Import(DataPath(std::string("gedcom/") + tree + ".ged"));
    ASSERT_TRUE(imported);
    const std::string before = CanonicalValues(RealTreeXml(*imported));
    const std::string exported = RealTreeGedcom(*imported);
    std::unique_ptr<CGlobal> again = ImportText(exported);
    ASSERT_TRUE(again);
    const std::string after = CanonicalValues(RealTreeXml(*again));
    EXPECT_TRUE(after == before) << FirstLinesApart(before, after);
  }
}

// The DATE values of each record of a GEDCOM text, sorted; the header's
// (the day a file was written) left out.
std::map<std::string, std::vector<std::string>> DatesByRecord(const std::string& text) {
  std::map<std::string, std::vector<std::string>> dates;
  for (const auto& [record, lines] : gedcomtest::RecordsOf(text, {.trimValues = true, .sorted = true})) {
    if (record == "HEAD") continue;
    for (const std::string& line : lines) {
      const size_t equals = line.find('=');
      const size_t tag = line.rfind('/', equals);
      if (line.compare(tag == std::string::npos ? 0 : tag + 1, equals - (tag == std::string::npos ? 0 : tag + 1),
                       "DATE") != 0)
        continue;
      // A day's leading zero ("06 FEB 1950"), the letter case of a month
      // and blanks that line dates up in columns ("DATE        1805") say
      // nothing: the export writes "6 FEB 1950" and "1805".
      std::string date = line.substr(equals + 1);
      for (char& c : date) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      date = std::regex_replace(date, std::regex(" +"), " ");
      if (!date.empty() && date[0] == ' ') date.erase(0, 1);
      date = std::regex_replace(date, std::regex("(^|[^0-9])0([1-9] )"), "$1$2");
      dates[record].push_back(date);
    }
  }
  return dates;
}

// Each record's dates as the file wrote them ("11 FEB 1731/32", "BET 1850
// AND 1860", "ABT 1700"): in our export of each real tree, and in the
// export of the tree saved and opened again.
TEST_F(GedcomRealFilesTest, EveryDateComesBackAsWritten) {
  const auto apart = [](const std::map<std::string, std::vector<std::string>>& want,
                        const std::map<std::string, std::vector<std::string>>& got) {
    std::string differences;
    for (const auto& [record, dates] : want) {
      const auto found = got.find(record);
      const std::vector<std::string> none;
      const std::vector<std::string>& have = found == got.end() ? none : found->second;
      std::vector<std::string> missing;
      std::set_difference(dates.begin(), dates.end(), have.begin(), have.end(), std::back_inserter(missing));
      for (const std::string& date : missing) differences += record + ": DATE " + date + "\n";
    }
    return differences;
  };
  for (const char* tree : kRealTrees) {
    SCOPED_TRACE(tree);
    const std::string original = ReadFile(DataPath(std::string("gedcom/") + tree + ".ged"));
    std::unique_ptr<CGlobal> imported = ImportText(original);
    ASSERT_TRUE(imported);
    const auto dates = DatesByRecord(original);
    EXPECT_EQ(apart(dates, DatesByRecord(RealTreeGedcom(*imported))), "");
    const std::string saved = RealTreeXml(*imported);
    std::unique_ptr<CGlobal> reopened = ImportText(saved);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(apart(dates, DatesByRecord(RealTreeGedcom(*reopened))), "");
  }
}

// Each record of a file, but its header and trailer, by its cross-reference
// and tag ("0 @R1@ TITL"), a record without one by its whole first line
// ("0 _EVENT_DEFN Alt. Birth"); with its lines when it is of a kind the
// tree has no objects of.
std::multimap<std::string, std::vector<std::string>> RecordsByKey(const std::string& text) {
  std::multimap<std::string, std::vector<std::string>> out;
  for (std::vector<std::string>& lines : gedcomtest::WholeRecords(text)) {
    // "0 xref tag value", the xref empty when none.
    const size_t afterXref = lines[0].find(' ', 2);
    const std::string xref = lines[0].substr(2, afterXref - 2);
    const std::string tag = lines[0].substr(afterXref + 1, lines[0].find(' ', afterXref + 1) - afterXref - 1);
    if (tag == "HEAD" || tag == "TRLR") continue;
    const bool modelled = tag == "INDI" || tag == "FAM" || tag == "SOUR";
    std::string key = xref.empty() ? lines[0] : xref + " " + tag;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (modelled) lines.clear();
    out.emplace(std::move(key), std::move(lines));
  }
  return out;
}

// Every record of every real tree comes back from the export, from the
// export of the tree saved and opened again, and from the export of the
// export imported again: by its cross-reference, and
// the records of kinds the tree has no objects of ("0 @R1@ TITL", "0 SUBM",
// NOTE records nothing names, "0 _EVENT_DEFN") line by line as the file
// wrote them; what points at them ("1 TITL @R1@") still does.
TEST_F(GedcomRealFilesTest, EveryRecordComesBackWithItsLines) {
  const auto missing = [](const std::multimap<std::string, std::vector<std::string>>& want, const std::string& text) {
    const auto got = RecordsByKey(text);
    std::string out;
    for (auto it = want.begin(); it != want.end(); it = want.upper_bound(it->first)) {
      std::vector<std::vector<std::string>> a, b;
      for (auto [from, to] = want.equal_range(it->first); from != to; ++from) a.push_back(from->second);
      for (auto [from, to] = got.equal_range(it->first); from != to; ++from) b.push_back(from->second);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      // A record the tree has objects of comes back once, however often
      // the file gave its cross-reference (a second gets one of its own).
      if (!a.empty() && a[0].empty()) a.resize(1);
      if (!b.empty() && b[0].empty()) b.resize(1);
      if (a == b) continue;
      out += it->first + (b.empty() ? " missing\n" : " differs\n");
      if (a.size() != 1 || b.size() != 1) continue;
      const auto apart = std::mismatch(a[0].begin(), a[0].end(), b[0].begin(), b[0].end());
      if (apart.first != a[0].end()) out += "  want: " + *apart.first + "\n";
      if (apart.second != b[0].end()) out += "  got:  " + *apart.second + "\n";
    }
    return out;
  };
  for (const char* tree : kRealTrees) {
    SCOPED_TRACE(tree);
    const std::string original = ReadFile(DataPath(std::string("gedcom/") + tree + ".ged"));
    auto records = RecordsByKey(original);
    // A note record that a line names comes back as that line's text, and
    // not a second time as a record.
    std::set<std::string> inlined;
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(original))
      if (line.level > 0 && line.tag == "NOTE" && records.count(line.value + " NOTE")) inlined.insert(line.value);
    for (const std::string& note : inlined) records.erase(note + " NOTE");
    std::unique_ptr<CGlobal> imported = ImportText(original);
    ASSERT_TRUE(imported);
    const std::string exported = RealTreeGedcom(*imported);
    EXPECT_EQ(missing(records, exported), "");
    EXPECT_EQ(missing(records, RealTreeGedcom(*imported, kWriteGedcomForOtherPrograms)), "");
    std::unique_ptr<CGlobal> reopened = ImportText(RealTreeXml(*imported));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(missing(records, RealTreeGedcom(*reopened)), "");
    // The export imported again keeps them as the first import did.
    std::unique_ptr<CGlobal> again = ImportText(exported);
    ASSERT_TRUE(again);
    const std::string exportedAgain = RealTreeGedcom(*again);
    EXPECT_EQ(missing(records, exportedAgain), "");
    // Cross-references of the file that name a record still find one.
    for (const std::string& text : {exported, RealTreeGedcom(*reopened), exportedAgain}) {
      std::set<std::string> xrefs;
      for (const gedcomtest::Line& line : gedcomtest::ParseLines(text))
        if (line.level == 0 && !line.xref.empty()) xrefs.insert(line.xref);
      for (const gedcomtest::Line& line : gedcomtest::ParseLines(original))
        if (line.level > 0 && line.value.size() > 2 && line.value.front() == '@' && line.value.back() == '@' &&
            line.value.find(' ') == std::string::npos && line.value[1] != '#' && !inlined.count(line.value)) {
          EXPECT_TRUE(xrefs.count(line.value)) << line.text;
        }
    }
  }
  // The title record of the Hawaiian tree is named by its sources' TITL
  // lines, which point at it in the export.
  const std::string hawaiian = ReadFile(DataPath("gedcom/Hawaiian+Kings.ged"));
  std::unique_ptr<CGlobal> imported = ImportText(hawaiian);
  ASSERT_TRUE(imported);
  const std::string exported = RealTreeGedcom(*imported);
  EXPECT_NE(exported.find("\r\n0 @R1@ TITL The Royal Lineages of Hawai'i\r\n1 ABBR"), std::string::npos);
  EXPECT_NE(exported.find("\r\n1 TITL @R1@\r\n"), std::string::npos);
  EXPECT_EQ(exported.find("@@R1@@"), std::string::npos);
}

// A file the export wrote before it used GEDCOM's standard forms (program's
// own records and lines as plain tags, citations as lists, places as
// pointer lists, a burial inside the death) still loads to the same tree as
// the original file it was exported from.
// Each tree imported into another (the next one, the last into the first):
// the export of the merge holds every record of both, the records of kinds
// the trees have no objects of (submitters, title and event-definition
// records, notes no line names) each once with its lines, and no pointer
// that finds no record or the wrong one; an undo gives the document back.
TEST_F(GedcomRealFilesTest, EachTreeImportedIntoAnotherKeepsEveryRecordOfBoth) {
  constexpr size_t kTrees = std::size(kRealTrees);
  // The records of the kinds kept apart, without their names (which the
  // merge may change) and with the names they point at left out.
  const auto keptBodies = [](const std::string& exported, const std::set<std::string>& kinds) {
    std::multiset<std::string> out;
    std::string body;
    bool kept = false;
    const auto close = [&] {
      if (kept) out.insert(body);
    };
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(exported)) {
      if (line.level == 0) {
        close();
        kept = kinds.count(line.tag) > 0;
        body = line.tag + " " + line.value;
        continue;
      }
      const bool pointer = line.value.size() > 2 && line.value.front() == '@' && line.value.back() == '@';
      body += "\n" + std::to_string(line.level) + " " + line.tag + " " + (pointer ? "@@" : line.value);
    }
    close();
    return out;
  };
  const auto count = [](const std::string& exported, const char* tag) {
    size_t n = 0;
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(exported)) n += line.level == 0 && line.tag == tag;
    return n;
  };
  for (size_t k = 0; k < kTrees; ++k) {
    const std::string fileName = std::string(kRealTrees[k]);
    const std::string documentName = std::string(kRealTrees[(k + 1) % kTrees]);
    SCOPED_TRACE(fileName + " into " + documentName);
    std::unique_ptr<CGlobal> file = ImportText(ReadFile(DataPath("gedcom/" + fileName + ".ged")));
    std::unique_ptr<CGlobal> document = ImportText(ReadFile(DataPath("gedcom/" + documentName + ".ged")));
    ASSERT_TRUE(file && document);
    std::set<std::string> kinds;
    for (CGlobal* tree : {file.get(), document.get()}) {
      std::string named;
      CountKeptGedcomRecords(*tree, &named);
      for (size_t at = 0; at < named.size();) {
        const size_t comma = std::min(named.find(", ", at), named.size());
        kinds.insert(named.substr(at, comma - at));
        at = comma + 2;
      }
    }
    // The form for other programs: the program's own annex names its
    // objects' records too, in lines of its own.
    const std::string fileAlone = RealTreeGedcom(*file, kWriteGedcomForOtherPrograms);
    const std::string documentAlone = RealTreeGedcom(*document, kWriteGedcomForOtherPrograms);
    std::multiset<std::string> expected = keptBodies(fileAlone, kinds);
    for (const std::string& body : keptBodies(documentAlone, kinds)) expected.insert(body);
    ImportRequest request;
    request.path = DataPath("gedcom/" + fileName + ".ged");
    request.flags = kImportDefaultFlags | kImportSkipArrange;
    CImportSession session;
    ASSERT_EQ(session.Run(*document, nullptr, request, &log), ImportResult::kMerged) << LogText(log);
    const std::string merged = RealTreeGedcom(*document, kWriteGedcomForOtherPrograms);
    EXPECT_EQ(gedcomtest::BrokenPointers(merged), "");
    EXPECT_FALSE(kinds.empty() && k > 0);
    EXPECT_EQ(keptBodies(merged, kinds), expected);
    for (const char* tag : {"INDI", "FAM"})
      EXPECT_EQ(count(merged, tag), count(fileAlone, tag) + count(documentAlone, tag)) << tag;
    // Undone, the document's records are as they were. (The definitions of
    // the tags the file's people brought outlive the undo, without values.)
    PtrArray affected;
    document->History().Undo(nullptr, affected);
    using gedcomtest::AfterHeaderDate;
    EXPECT_EQ(AfterHeaderDate(RealTreeGedcom(*document, kWriteGedcomForOtherPrograms)), AfterHeaderDate(documentAlone));
    document->History().Redo(nullptr, affected);
    EXPECT_EQ(AfterHeaderDate(RealTreeGedcom(*document, kWriteGedcomForOtherPrograms)), AfterHeaderDate(merged));
  }
}

TEST_F(GedcomRealFilesTest, AFileOfTheEarlierExportStillLoads) {
  std::unique_ptr<CGlobal> original = Import(DataPath("gedcom/Lincoln+Family.ged"));
  ASSERT_TRUE(original);
  const std::string earlier = ReadFile(DataPath("gedcom/Lincoln+Family.earlier-export.ged"));
  // The fixture is of the earlier form.
  for (const char* line : {"\r\n2 VERS 5.5\r\n", "\r\n0 GLOBAL \r\n", "\r\n1 ISDEAD Y\r\n", "\r\n1 SOURCES @",
                           "\r\n2 DISPOSITION \r\n", " PedigreeLink\r\n", " PLAC\r\n"})
    ASSERT_NE(earlier.find(line), std::string::npos) << line;
  std::unique_ptr<CGlobal> loaded = ImportText(earlier);
  ASSERT_TRUE(loaded);
  // But for one thing the earlier export lost: it wrote no word for a death
  // the document did not count as one (a DEAT line with a place only),
  // which every reading of a DEAT line takes for a death.
  const auto alive = [](std::string xml) {
    for (size_t at; (at = xml.find("<IsDead>Y</IsDead>")) != std::string::npos;) xml.erase(at, 18);
    return xml;
  };
  const std::string expected = CanonicalValues(alive(RealTreeXml(*original)));
  const std::string got = CanonicalValues(alive(RealTreeXml(*loaded)));
  EXPECT_TRUE(got == expected) << FirstLinesApart(expected, got);
}

// The records of a GEDCOM text, each line with its continuations, sorted.
using GedcomRecords = gedcomtest::Records;

GedcomRecords RecordsOf(const std::string& text) {
  return gedcomtest::RecordsOf(text, {.joinContinuations = true, .sorted = true});
}

bool IsLinkLine(const std::string& line) {
  for (const char* link : {"HUSB=", "WIFE=", "CHIL=", "FAMS=", "FAMC="})
    if (line.rfind(link, 0) == 0) return true;
  return false;
}

// The records without their link lines and without the lines that name the
// program's own records ("_XREF"); the program's annex left out.
GedcomRecords WithoutLinksAndAnnex(GedcomRecords records) {
  records.erase("_ZARQUEL");
  records.erase("TRLR");
  for (auto& [key, lines] : records)
    std::erase_if(lines, [](const std::string& line) {
      return IsLinkLine(line) || line.find("_XREF=") != std::string::npos;
    });
  return records;
}

// The events of people and families by record: "TAG DATE=... PLAC=...".
std::map<std::string, std::vector<std::string>> EventsOf(const GedcomRecords& records) {
  std::map<std::string, std::vector<std::string>> events;
  for (const auto& [key, lines] : records) {
    if (key.find(" INDI") == std::string::npos && key.find(" FAM") == std::string::npos) continue;
    std::map<std::string, std::string> byEvent;
    for (const std::string& line : lines) {
      const size_t slash = line.find('/'), equals = line.find('=');
      if (slash == std::string::npos || slash > equals) {
        byEvent[line.substr(0, equals)];
        continue;
      }
      const std::string detail = line.substr(slash + 1, equals - slash - 1);
      if (detail == "DATE" || detail == "PLAC") byEvent[line.substr(0, slash)].append(" ").append(line, slash + 1);
    }
    for (const auto& [event, details] : byEvent) events[key].push_back(event + details);
  }
  return events;
}

// The values of a text that read as cross-references ("@I1@") and name no
// record of it.
std::string DanglingPointers(const std::string& text) {
  const GedcomRecords records = RecordsOf(text);
  std::set<std::string> ids;
  for (const auto& [key, lines] : records)
    if (key[0] == '@') ids.insert(key.substr(0, key.find(' ')));
  std::string dangling;
  for (const auto& [key, lines] : records)
    for (const std::string& line : lines) {
      const std::string value = line.substr(line.find('=') + 1);
      if (value.size() > 2 && value[0] == '@' && value[1] != '#' && value[1] != '@' && value.back() == '@' && !ids.count(value))
        dangling += key + ": " + line + "\n";
    }
  return dangling;
}

// The export for other programs of each of several trees: no annex and no
// line of the program's own records; every record and line of the full
// export but for those; every link names a record of the file, a person
// drawn several times once in each family; and the program reads it back
// with every person, family, source, note and event (type, date, place).
TEST_F(GedcomRealFilesTest, TheExportForOtherProgramsHoldsTheTreeWithoutTheAnnex) {
  for (const char* tree : {"Lincoln+Family", "bach", "Hawaiian+Kings", "EnglishTudorRoyalFamily"}) {
    SCOPED_TRACE(tree);
    std::unique_ptr<CGlobal> imported = Import(DataPath(std::string("gedcom/") + tree + ".ged"));
    ASSERT_TRUE(imported);
    const std::string full = RealTreeGedcom(*imported);
    const std::string others = RealTreeGedcom(*imported, kWriteGedcomForOtherPrograms);
    ASSERT_NE(full.find("\r\n0 _ZARQUEL\r\n"), std::string::npos);
    for (const char* own : {"_ZARQUEL", "_XREF", "\r\n1 _OF ", "_FILEID"})
      EXPECT_EQ(others.find(own), std::string::npos) << own;
    // The only extension records are those of the file the tree came from.
    const std::string original = ReadFile(DataPath(std::string("gedcom/") + tree + ".ged"));
    // (its first line, or the start of it that a CONC line continues)
    for (const gedcomtest::Line& line : gedcomtest::ParseLines(others))
      if (line.level == 0 && !line.tag.empty() && line.tag[0] == '_') {
        EXPECT_NE(original.find("\n" + line.text), std::string::npos) << line.text;
      }
    EXPECT_EQ(DanglingPointers(others), "");
    // A source keeps its title, short title, author and publication where
    // other programs read them.
    const GedcomRecords written = RecordsOf(others);
    for (const auto& [key, lines] : RecordsOf(ReadFile(DataPath(std::string("gedcom/") + tree + ".ged")))) {
      if (key.size() < 5 || key.compare(key.size() - 5, 5, " SOUR") != 0) continue;
      auto found = written.find(key);
      ASSERT_NE(found, written.end()) << key;
      // (a value's "@" is doubled in the export, as GEDCOM writes it)
      std::vector<std::string> read = found->second;
      for (std::string& line : read)
        for (size_t at = 0; (at = line.find("@@", at)) != std::string::npos; ++at) line.erase(at, 1);
      for (const std::string& line : lines)
        if (line.find('/') == std::string::npos) {
          EXPECT_NE(std::find(read.begin(), read.end(), line), read.end()) << key << " " << line;
        }
    }
    EXPECT_TRUE(WithoutLinksAndAnnex(RecordsOf(full)) == WithoutLinksAndAnnex(RecordsOf(others)));
    for (const auto& [key, lines] : written) {
      std::set<std::string> links;
      for (const std::string& line : lines)
        if (IsLinkLine(line)) { EXPECT_TRUE(links.insert(line.substr(line.find('=') + 1)).second) << key << " " << line; }
    }

    std::unique_ptr<CGlobal> back = ImportText(others);
    ASSERT_TRUE(back);
    const GedcomRecords read = RecordsOf(RealTreeGedcom(*back, kWriteGedcomForOtherPrograms));
    std::set<std::string> keys, keysBack;
    for (const auto& [key, lines] : written) keys.insert(key);
    for (const auto& [key, lines] : read) keysBack.insert(key);
    EXPECT_TRUE(keysBack == keys);
    EXPECT_TRUE(EventsOf(read) == EventsOf(written));
    for (const auto& [key, lines] : written) {
      auto found = read.find(key);
      if (found == read.end()) continue;
      std::vector<std::string> links, linksBack;
      std::copy_if(lines.begin(), lines.end(), std::back_inserter(links), IsLinkLine);
      std::copy_if(found->second.begin(), found->second.end(), std::back_inserter(linksBack), IsLinkLine);
      EXPECT_EQ(linksBack, links) << key;
    }
  }
}

// ---------------------------------------------------------------------------
// Another program's reading

bool GrampsIsInstalled() {
  return RunCommand("command -v gramps >/dev/null 2>&1 && echo yes").output.find("yes") != std::string::npos;
}

// What a genealogy program holds after reading a file, counted from its own
// GEDCOM export of what it read: people, families, events by tag (a custom
// event by its type), citations, notes; and apart the notes the program
// makes of the lines it did not take (its import report).
struct GrampsHoldings {
  int people = 0, families = 0, citations = 0, notes = 0, reportNotes = 0;
  std::map<std::string, int> events;
};

GrampsHoldings CountHoldings(const std::string& gedcom) {
  static const char* const kNotEvents[] = {"NAME", "SEX",  "FAMC", "FAMS", "HUSB", "WIFE", "CHIL", "NOTE",
                                           "SOUR", "CHAN", "OBJE", "REFN", "RIN",  "ASSO", "ALIA", "SUBM"};
  GrampsHoldings h;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < gedcom.size()) {
    size_t end = gedcom.find_first_of("\r\n", at);
    if (end == std::string::npos) end = gedcom.size();
    lines.push_back(gedcom.substr(at, end - at));
    at = gedcom.find_first_not_of("\r\n", end);
    if (at == std::string::npos) break;
  }
  std::string record;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 3) continue;
    const int level = line[0] - '0';
    std::string rest = line.substr(2);
    std::string tag = rest.substr(0, rest.find(' '));
    std::string value = rest.size() > tag.size() ? rest.substr(tag.size() + 1) : "";
    if (level == 0) {
      if (!tag.empty() && tag[0] == '@') {
        record = value.substr(0, value.find(' '));
        value = value.size() > record.size() ? value.substr(record.size() + 1) : "";
      } else {
        record = tag;
      }
      h.people += record == "INDI";
      h.families += record == "FAM";
      if (record == "NOTE") (value.rfind("Records not imported into", 0) == 0 ? h.reportNotes : h.notes) += 1;
      continue;
    }
    if (tag == "SOUR" && !value.empty() && value[0] == '@') ++h.citations;
    if (tag == "NOTE" && !(value.size() > 1 && value[0] == '@')) ++h.notes;
    if (level != 1 || (record != "INDI" && record != "FAM")) continue;
    if (std::find(std::begin(kNotEvents), std::end(kNotEvents), tag) != std::end(kNotEvents)) continue;
    if (tag == "EVEN" || tag == "FACT") {
      std::string type;
      if (i + 1 < lines.size() && lines[i + 1].rfind("2 TYPE ", 0) == 0) type = lines[i + 1].substr(7);
      tag += ":" + type;
    }
    ++h.events[tag];
  }
  return h;
}

std::string DescribeHoldings(const GrampsHoldings& h) {
  std::string out = std::to_string(h.people) + " people, " + std::to_string(h.families) + " families, " +
                    std::to_string(h.citations) + " citations, " + std::to_string(h.notes) + " notes (+" +
                    std::to_string(h.reportNotes) + " report notes); events:";
  for (const auto& [tag, n] : h.events) out += " " + tag + "=" + std::to_string(n);
  return out;
}

// NOTE lines below a line that has one before them.
int JoinedNotes(const std::string& text) {
  const std::vector<gedcomtest::Line> lines = gedcomtest::ParseLines(text);
  std::map<int, int> notes;
  for (const gedcomtest::Line& line : lines)
    if (line.level >= 1 && line.tag == "NOTE") ++notes[line.parent];
  int joined = 0;
  for (const auto& [parent, n] : notes) joined += n - 1;
  return joined;
}

// Level-0 records of a kind whose ID an earlier record has.
int RepeatedRecordIds(const std::string& text, const std::string& kind) {
  std::set<std::string> seen;
  int repeated = 0;
  for (const gedcomtest::Line& line : gedcomtest::ParseLines(text))
    if (line.level == 0 && !line.xref.empty() && line.tag == kind && !seen.insert(line.xref).second) ++repeated;
  return repeated;
}

// SOUR lines below a DATE line.
int CitationsBelowDates(const std::string& text) {
  const std::vector<gedcomtest::Line> lines = gedcomtest::ParseLines(text);
  int n = 0;
  for (const gedcomtest::Line& line : lines)
    if (line.tag == "SOUR" && line.parent >= 0 && lines[static_cast<size_t>(line.parent)].tag == "DATE") ++n;
  return n;
}

// Gramps reads each original and each of our exports (in parallel, each in a
// throw-away home of its own) and writes back what it read: the two must
// hold as many people, families, events of each tag, citations and notes,
// but for the differences named here with their reasons.
TEST_F(GedcomRealFilesTest, GrampsReadsFromEachExportWhatItReadsFromTheOriginal) {
  if (!GrampsIsInstalled()) GTEST_SKIP() << "gramps is not installed (tools/install-deps.sh installs it for this test)";
  // The trees up to 110 people; all of them (Gramps takes minutes over the
  // larger ones) when ZQ_GEDCOM_ALL_TREES is set.
  const bool all = std::getenv("ZQ_GEDCOM_ALL_TREES") != nullptr;
  const std::vector<std::string> trees(std::begin(kRealTrees), std::end(kRealTrees) - (all ? 0 : 4));
  std::vector<std::string> jobs;
  for (const std::string& tree : trees) {
    const std::string& name = tree;
    std::filesystem::copy_file(DataPath("gedcom/" + name + ".ged"), dir / ("original-" + name + ".ged"));
    std::unique_ptr<CGlobal> imported = Import(DataPath("gedcom/" + name + ".ged"));
    ASSERT_TRUE(imported) << name;
    WriteFile(dir / ("export-" + name + ".ged"), RealTreeGedcom(*imported));
    jobs.push_back("original-" + name);
    jobs.push_back("export-" + name);
  }
  std::string list;
  for (const std::string& job : jobs) list += ShellQuote(job) + " ";
  // Four at a time: a Gramps start takes seconds of its own.
  const testsupport::CommandResult run = RunCommand(
      "cd " + ShellQuote(dir.path()) + " && printf '%s\\n' " + list +
      " | xargs -P 4 -I{} sh -c 'HOME=\"$PWD/home-{}\" LANG=C.UTF-8 timeout 900 gramps -y -C tree -i \"{}.ged\" "
      "-e \"{}.back.ged\" >\"{}.log\" 2>&1; echo \"{} exit=$?\"'");
  for (const std::string& name : trees) {
    SCOPED_TRACE(name);
    for (const char* side : {"original-", "export-"}) {
      const std::string job = side + name;
      ASSERT_NE(run.output.find(job + " exit=0"), std::string::npos) << run.output << ReadFile(dir / (job + ".log"));
      EXPECT_EQ(ReadFile(dir / (job + ".log")).find("Traceback"), std::string::npos) << ReadFile(dir / (job + ".log"));
    }
    GrampsHoldings original = CountHoldings(ReadFile(dir / ("original-" + name + ".back.ged")));
    GrampsHoldings ours = CountHoldings(ReadFile(dir / ("export-" + name + ".back.ged")));
    const std::string both = "\noriginal: " + DescribeHoldings(original) + "\nexport:   " + DescribeHoldings(ours);
    EXPECT_GT(original.people, 0) << both;
    // Named differences, each with its reason:
    // - Gramps keeps the lines it does not take in notes of its own (its
    //   import report): our export's annex is one record it does not know,
    //   and the places' "_XREF" lines and the program's own details of
    //   events are lines it passes over. Report notes are not notes of the
    //   file: counted apart, not compared.
    // - The program holds one comment per record and event: several NOTE
    //   lines of one (Lincoln's "3 personal notes") are one note after the
    //   export, with the texts one after the other.
    // - The program reads a source cited under a line Gramps passes over
    //   (a SOUR under a DATE) as a citation of its event, which the export
    //   writes where GEDCOM has it: Gramps reads more citations, never
    //   fewer.
    const std::string text = ReadFile(DataPath("gedcom/" + name + ".ged"));
    // - A record whose ID an earlier record has (one in
    //   Japanese+Imperial+Family) is a person of its own for the program,
    //   under a new ID; Gramps merges it with the first.
    EXPECT_EQ(ours.people, original.people + RepeatedRecordIds(text, "INDI")) << both;
    EXPECT_EQ(ours.families, original.families) << both;
    EXPECT_GE(ours.citations, original.citations) << both;
    EXPECT_LE(ours.citations, original.citations + CitationsBelowDates(text)) << both;
    EXPECT_EQ(ours.notes, original.notes - JoinedNotes(text)) << both;
    EXPECT_EQ(ours.events, original.events) << both;
  }
}

}  // namespace
