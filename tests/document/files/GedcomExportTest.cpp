#include "document/files/GedcomExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>
#include <string>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "objects/records/SourceCitations.h"
#include "support/LogTexts.h"
#include "support/TestSupport.h"

namespace {

using testsupport::LogText;
using testsupport::BufferBytes;

// A small family with the data a GEDCOM file carries: names, events with
// dates and a place record, notes, links of parents and a child.
std::unique_ptr<CGlobal> MakeRichDocument() {
  auto doc = std::make_unique<CGlobal>();
  auto* place = new CPlace;
  place->SetIdText("pl1");
  doc->AddToLists(place);
  EXPECT_EQ(doc->SetPropertyFromText(*place, Props::Place::kName, "Springfield"), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*place, Props::Place::kCountry, "Utopia"), 0u);
  const auto person = [&](const char* id, const char* first, const char* last, int32_t gender) {
    auto* individual = new CIndividual;
    individual->SetIdText(id);
    doc->AddToLists(individual);
    EXPECT_EQ(doc->SetPropertyFromText(*individual, Props::Individual::kNameFirst, first), 0u);
    EXPECT_EQ(doc->SetPropertyFromText(*individual, Props::Individual::kNameLast, last), 0u);
    PropertyValue value;
    value.SetInteger(gender);
    EXPECT_EQ(individual->SetProperty(Props::Individual::kGender, value, 0), 0u);
    return individual;
  };
  CIndividual* ada = person("I1", "Ada", "King", 2);
  CIndividual* william = person("I2", "William", "King", 1);
  CIndividual* byron = person("I3", "Byron", "King", 0);
  // On a second page: pages are records without ID, named by their names.
  EXPECT_NE(doc->AddPage(1, u"Second"), nullptr);
  byron->SetPageIndex(1);
  EXPECT_EQ(doc->SetPropertyFromText(*ada, Props::Individual::kNameTitle, "Lady"), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*ada, Props::Individual::kBirthDate, "10 Dec 1815"), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*ada, Props::Individual::kDeathDate, "27 Nov 1852"), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*ada, Props::Individual::kComment, "one\r\n\r\ntwo @ three"), 0u);
  auto* work = new COccupation;
  work->SetIdText("oc1");
  doc->AddToLists(work);
  EXPECT_EQ(doc->SetPropertyFromText(*work, Props::Occupation::kTitle, "Mathematician"), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*byron, Props::Individual::kComment, std::string(200, 'n').c_str()), 0u);
  // A source published at the place, and a citation within it.
  auto* source = new CSourceCitation;
  source->SetIdText("s1");
  doc->AddToLists(source);
  EXPECT_EQ(doc->SetPropertyFromText(*source, Props::SourceCitation::kTitle, "Parish register"), 0u);
  {
    ScopedActiveGlobal active(doc.get());
    EXPECT_EQ(doc->SetPropertyFromText(*source, Props::SourceCitation::kPublicationPlace, "pl1"), 0u);
  }
  auto* citation = new CSourceCitation;
  citation->SetIdText("s2");
  doc->AddToLists(citation);
  PropertyValue parent;
  parent.SetObject(source);
  EXPECT_EQ(citation->SetProperty(Props::SourceCitation::kParent, parent, 0), 0u);
  EXPECT_EQ(doc->SetPropertyFromText(*citation, Props::SourceCitation::kWhereInSource, "folio 12 @ left"), 0u);
  auto* family = new CFamily;
  family->SetIdText("F1");
  doc->AddToLists(family);
  EXPECT_EQ(doc->SetPropertyFromText(*family, Props::Family::kComment, "wed in spring"), 0u);
  const auto link = [&](const char* id, CIndividual* individual, int32_t type) {
    auto* pedigree = new CPedigreeLink;
    pedigree->SetIdText(id);
    pedigree->SetEnds(individual, family, type);
    doc->AddToLists(pedigree);
  };
  link("L1", ada, kLinkTypeParent);
  link("L2", william, kLinkTypeParent);
  link("L3", byron, kLinkTypeBiological);
  doc->UpdateReferences();
  return doc;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

size_t CodePoints(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// An independent reading of the line grammar: "level [@xref@ ]tag[ value]",
// CR LF after every line and nothing else, levels that never grow by more
// than one, values within the limit, no lone "@" in a value that is not a
// cross-reference. Returns the first fault, or "".
std::string CheckGedcomLines(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return "the text does not end with CR LF";
  const std::vector<std::string> lines = SplitLines(text);
  int previous = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + " '" + line + "': ";
    if (line.find_first_of("\r\n") != std::string::npos) return where + "a bare CR or LF";
    size_t p = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    if (p == 0 || p > 2 || p >= line.size() || line[p] != ' ') return where + "no level";
    const int level = std::stoi(line.substr(0, p));
    if (level > previous + 1) return where + "the level jumps";
    previous = level;
    ++p;
    if (line[p] == '@') {
      const size_t close = line.find('@', p + 1);
      if (level != 0 || close == std::string::npos || close == p + 1 || close + 1 >= line.size() || line[close + 1] != ' ')
        return where + "a malformed cross-reference";
      p = close + 2;
    }
    const size_t tagEnd = line.find(' ', p);
    const std::string tag = line.substr(p, tagEnd == std::string::npos ? std::string::npos : tagEnd - p);
    if (tag.empty()) return where + "no tag";
    for (char c : tag)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') && level > 0) return where + "a tag not in upper case";
    if (tagEnd == std::string::npos) continue;
    const std::string value = line.substr(tagEnd + 1);
    if (CodePoints(value) > static_cast<size_t>(kGedcomValueLimit)) return where + "a value over the limit";
    const bool pointer = value.size() > 2 && value.front() == '@' && value.back() == '@' &&
                         value.find('@', 1) == value.size() - 1;
    if (!pointer) {
      for (size_t k = 0; k < value.size(); ++k) {
        if (value[k] != '@') continue;
        if (k + 1 < value.size() && value[k + 1] == '@') ++k;
        else return where + "a lone @ in a value";
      }
    }
  }
  if (lines.front() != "0 HEAD") return "the text does not begin with 0 HEAD";
  if (lines.back() != "0 TRLR") return "the text does not end with 0 TRLR";
  return "";
}

class GedcomExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGlobalServices();
    InstallDocumentWriter();
  }
  static std::string Xml(CGlobal& global) {
    TextBuffer out;
    EXPECT_EQ(WriteDocument(global, out, kWriteNoHeader), kWriteOk);
    return BufferBytes(out);
  }
  static std::string Gedcom(CGlobal& global, uint32_t mode = 65001, uint32_t expected = kWriteOk) {
    TextBuffer out;
    EXPECT_EQ(WriteGedcom(global, out, mode), expected);
    return BufferBytes(out);
  }
  // The lines of the record with that ID, its first line included.
  static std::vector<std::string> Record(const std::string& text, const std::string& id) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : SplitLines(text)) {
      if (line.rfind("0 ", 0) == 0) inside = line.rfind("0 @" + id + "@ ", 0) == 0;
      if (inside) out.push_back(line);
    }
    return out;
  }
  // The lines of the annex that start at the line `first`, up to the next
  // line of its level.
  static std::vector<std::string> AnnexEntry(const std::string& text, const std::string& first) {
    std::vector<std::string> out;
    bool annex = false;
    for (const std::string& line : SplitLines(text)) {
      if (line.rfind("0 ", 0) == 0) annex = line == "0 _ZARQUEL";
      if (!annex) continue;
      if (line.rfind("1 ", 0) == 0) {
        if (!out.empty()) break;
        if (line != first) continue;
      }
      if (!out.empty() || line == first) out.push_back(line);
    }
    return out;
  }
  LogControl log;
};

TEST_F(GedcomExportTest, ReadBackByTheLoaderTheTreeIsTheSame) {
  std::unique_ptr<CGlobal> doc = MakeRichDocument();
  // What the loader makes of the document's own XML (values it derives
  // after a load included) is what it must make of the GEDCOM file.
  const std::string xml = Xml(*doc);
  std::unique_ptr<CGlobal> fromXml = LoadDocumentText(xml.data(), xml.size(), &log);
  ASSERT_TRUE(fromXml) << LogText(log);
  const std::string before = Xml(*fromXml);
  log.Clear();
  const std::string gedcom = Gedcom(*doc);
  ASSERT_EQ(CheckGedcomLines(gedcom), "") << gedcom;
  std::unique_ptr<CGlobal> loaded = LoadDocumentText(gedcom.data(), gedcom.size(), &log);
  ASSERT_TRUE(loaded) << LogText(log);
  // Every individual, family, link, event, date, place, note, the gender
  // and the program's own records come back as they were.
  EXPECT_EQ(Xml(*loaded), before) << gedcom << "\n" << LogText(log);
}

TEST_F(GedcomExportTest, HeaderAndRecordsTakeTheirTags) {
  std::unique_ptr<CGlobal> doc = MakeRichDocument();
  const std::string text = Gedcom(*doc);
  const std::vector<std::string> lines = SplitLines(text);
  ASSERT_GE(lines.size(), 11u);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 11);
  const std::vector<std::string> expected = {
      "0 HEAD", "1 SOUR Zarquel", "2 NAME Zarquel - family diagrams that tell the whole story", "2 VERS 3.0.0.7",
      "2 CORP Zarquel", "3 ADDR https://www.zarquel.org/", head[6], "1 CHAR UTF-8", "1 GEDC", "2 VERS 5.5.1",
      "2 FORM LINEAGE-LINKED"};
  EXPECT_EQ(head, expected);
  // Today in the fixed form with capital months.
  ASSERT_GT(head[6].size(), 7u);
  const std::string date = head[6].substr(7);
  EXPECT_EQ(head[6].substr(0, 7), "1 DATE ");
  EXPECT_TRUE(date.find(" JAN ") != std::string::npos || date.find(" FEB ") != std::string::npos ||
              date.find(" MAR ") != std::string::npos || date.find(" APR ") != std::string::npos ||
              date.find(" MAY ") != std::string::npos || date.find(" JUN ") != std::string::npos ||
              date.find(" JUL ") != std::string::npos || date.find(" AUG ") != std::string::npos ||
              date.find(" SEP ") != std::string::npos || date.find(" OCT ") != std::string::npos ||
              date.find(" NOV ") != std::string::npos || date.find(" DEC ") != std::string::npos)
      << date;

  const std::vector<std::string> ada = Record(text, "I1");
  const auto has = [](const std::vector<std::string>& record, const std::string& line) {
    return std::find(record.begin(), record.end(), line) != record.end();
  };
  ASSERT_FALSE(ada.empty()) << text;
  EXPECT_EQ(ada.front(), "0 @I1@ INDI");
  for (const char* line : {"1 NAME Ada /King/", "2 GIVN Ada", "2 SURN King", "2 NPFX Lady", "1 SEX F", "1 BIRT ",
                           "2 DATE 10 DEC 1815", "1 DEAT ", "2 DATE 27 NOV 1852", "1 NOTE one", "2 CONT ",
                           "2 CONT two @@ three", "1 FAMS @F1@"})
    EXPECT_TRUE(has(ada, line)) << line << "\n" << text;
  EXPECT_EQ(ada.back(), "1 FAMS @F1@");
  const std::vector<std::string> family = Record(text, "F1");
  ASSERT_GE(family.size(), 4u) << text;
  EXPECT_EQ(family.front(), "0 @F1@ FAM");
  const std::vector<std::string> links(family.end() - 3, family.end());
  EXPECT_EQ(links, (std::vector<std::string>{"1 WIFE @I1@", "1 HUSB @I2@", "1 CHIL @I3@"}));
  EXPECT_TRUE(has(family, "1 NOTE wed in spring"));
  // GEDCOM has no place records: the program's own, in its annex record.
  EXPECT_TRUE(Record(text, "pl1").empty()) << text;
  EXPECT_EQ(AnnexEntry(text, "1 _PLACE @pl1@"), (std::vector<std::string>{"1 _PLACE @pl1@", "2 _NAME Springfield",
                                                                           "2 _COUNTRY Utopia"}))
      << text;
  // A source keeps what GEDCOM defines; the program's own details join the
  // annex, a place cited by its name, its record by a cross-reference below.
  EXPECT_EQ(Record(text, "s1"), (std::vector<std::string>{"0 @s1@ SOUR", "1 TITL Parish register"}));
  EXPECT_EQ(AnnexEntry(text, "1 _OF @s1@"),
            (std::vector<std::string>{"1 _OF @s1@", "2 _PUBLICATION ", "3 PLAC Springfield", "4 _XREF @pl1@"}));
  // A gender that is neither male nor female keeps its own line.
  const std::vector<std::string> byron = Record(text, "I3");
  EXPECT_FALSE(std::any_of(byron.begin(), byron.end(), [](const std::string& l) { return l.rfind("1 SEX ", 0) == 0; }));
  const std::vector<std::string> byronsOwn = AnnexEntry(text, "1 _OF @I3@");
  EXPECT_TRUE(std::any_of(byronsOwn.begin(), byronsOwn.end(),
                          [](const std::string& l) { return l.rfind("2 _GENDER ", 0) == 0; }))
      << text;
  // The program's own records stay, in the annex, the last record.
  EXPECT_NE(text.find("\r\n0 _ZARQUEL\r\n1 _GLOBAL \r\n"), std::string::npos) << text;
  EXPECT_EQ(lines.back(), "0 TRLR");
}

TEST_F(GedcomExportTest, ValuesAreCutIntoContinuationLines) {
  struct Case {
    std::u16string note;
    std::vector<std::string> lines;  // from the NOTE line on
  };
  const std::string seventy(70, 'a');
  const std::u16string seventy16(70, u'a');
  const std::u16string pair = u"\U0001F600";  // outside the BMP: one character, two units
  const Case cases[] = {
      {std::u16string(200, u'n'),
       {"1 NOTE " + std::string(70, 'n'), "2 CONC " + std::string(70, 'n'), "2 CONC " + std::string(60, 'n')}},
      {u"one\r\n\r\ntwo", {"1 NOTE one", "2 CONT ", "2 CONT two"}},
      {u"a\rb\nc\n\rd\r\ne", {"1 NOTE a", "2 CONT b", "2 CONT c", "2 CONT d", "2 CONT e"}},
      {seventy16, {"1 NOTE " + seventy}},
      {seventy16 + u"b", {"1 NOTE " + seventy, "2 CONC b"}},
      // A doubled "@" and a surrogate pair are never cut.
      {std::u16string(69, u'a') + u"@b", {"1 NOTE " + std::string(69, 'a'), "2 CONC @@b"}},
      {std::u16string(69, u'a') + pair + u"b",
       {"1 NOTE " + std::string(69, 'a') + "\xF0\x9F\x98\x80", "2 CONC b"}},
      {u"mail@example.org", {"1 NOTE mail@@example.org"}},
      {u"a\x01" u"b\x1F" u"c", {"1 NOTE a b c"}},
      // Readers drop blanks at line ends: no piece begins or ends with one.
      {std::u16string(69, u'a') + u" b", {"1 NOTE " + std::string(68, 'a'), "2 CONC a b"}},
  };
  for (const Case& c : cases) {
    CGlobal doc;
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.AddToLists(person);
    const std::string utf8 = U16ToUtf8(c.note);
    ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kComment, ("\xFE" + utf8).c_str()), 0u);
    const std::string text = Gedcom(doc);
    EXPECT_EQ(CheckGedcomLines(text), "") << text;
    const std::vector<std::string> record = Record(text, "I1");
    auto at = std::find_if(record.begin(), record.end(), [](const std::string& l) { return l.rfind("1 NOTE", 0) == 0; });
    ASSERT_NE(at, record.end()) << text;
    std::vector<std::string> got;
    for (; at != record.end() && (at == record.begin() || got.empty() || (*at)[0] == '2'); ++at) got.push_back(*at);
    EXPECT_EQ(got, c.lines) << utf8;
    // And the reader gives back the note as it was written.
    std::unique_ptr<CGlobal> loaded = LoadDocumentText(text.data(), text.size(), &log);
    ASSERT_TRUE(loaded) << LogText(log);
    PtrArray people;
    loaded->GetObjectsOfType(people, kTypeIndividual);
    ASSERT_EQ(people.GetCount(), 1);
    TextBuffer back;
    loaded->GetPropertyText(*static_cast<IRuntimeObject*>(people.GetAt(0)), Props::Individual::kComment,
                            kPropFlagsXmlForm, back);
    std::u16string wide;
    AppendPackedToWide(wide, GetPacked(back));
    std::u16string expected;
    for (size_t i = 0; i < c.note.size(); ++i) {
      // Line breaks come back as single line feeds.
      if (c.note[i] == u'\r' || c.note[i] == u'\n') {
        const char16_t other = c.note[i] == u'\r' ? u'\n' : u'\r';
        if (i + 1 < c.note.size() && c.note[i + 1] == other) ++i;
        expected.push_back(u'\n');
      } else {
        // Other control characters come back as blanks.
        expected.push_back(c.note[i] < 0x20 && c.note[i] != u'\t' ? u' ' : c.note[i]);
      }
    }
    EXPECT_EQ(U16ToUtf8(wide), U16ToUtf8(expected));
  }
}

TEST_F(GedcomExportTest, CodePagesAndWhatTheyCannotHold) {
  struct Case {
    uint32_t mode;
    const char* charset;
    uint32_t result;
    std::string nameLine;  // the NAME line of the individual
  };
  const Case cases[] = {
      {0, "UTF-8", kWriteOk, "1 NAME Zo\xC3\xAB \xC5\x81ukasz /\xE7\x8E\x8B/"},
      {65001 | kWriteByteOrderMark, "UTF-8", kWriteOk, "1 NAME Zo\xC3\xAB \xC5\x81ukasz /\xE7\x8E\x8B/"},
      {1252, "ANSI", kWriteCharactersLost, "1 NAME Zo\xEB ?ukasz /?/"},
      {kCodePageAnsel, "ANSEL", kWriteCharactersLost, "1 NAME Zo\xE8" "e ?ukasz /?/"},
  };
  for (const Case& c : cases) {
    CGlobal doc;
    auto* person = new CIndividual;
    person->SetIdText("I1");
    doc.AddToLists(person);
    ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameFirst, "\xFEZo\xC3\xAB"), 0u);
    ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameMiddle, "\xFE\xC5\x81ukasz"), 0u);
    ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameLast, "\xFE\xE7\x8E\x8B"), 0u);
    std::string text = Gedcom(doc, c.mode, c.result);
    const bool bom = (c.mode & kWriteByteOrderMark) != 0;
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, bom) << c.charset;
    if (bom) text.erase(0, 3);
    EXPECT_NE(text.find(std::string("\r\n1 CHAR ") + c.charset + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + c.nameLine + "\r\n"), std::string::npos) << c.charset << "\n" << text;
  }
  // What our own loader makes of the ANSEL file: the accented letter again.
  CGlobal doc;
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameFirst, "\xFEZo\xC3\xAB"), 0u);
  const std::string ansel = Gedcom(doc, kCodePageAnsel);
  std::unique_ptr<CGlobal> loaded = LoadDocumentText(ansel.data(), ansel.size(), &log);
  ASSERT_TRUE(loaded) << LogText(log);
  EXPECT_NE(Xml(*loaded).find("<First>Zo\xC3\xAB</First>"), std::string::npos) << Xml(*loaded);
  // ANSEL asked for by the flag, whatever the code page.
  TextBuffer out;
  EXPECT_EQ(WriteGedcom(doc, out, 65001, true), kWriteOk);
  EXPECT_NE(BufferBytes(out).find("\r\n1 CHAR ANSEL\r\n"), std::string::npos);
  EXPECT_NE(BufferBytes(out).find("Zo\xE8" "e"), std::string::npos);
}

TEST_F(GedcomExportTest, ObjectsWithoutIdGetOnesForTheFileOnly) {
  CGlobal doc;
  auto* parent = new CIndividual;
  doc.AddToLists(parent);
  auto* taken = new CIndividual;
  taken->SetIdText("x00001");  // the first export-only ID is taken already (IDs compare case-blind)
  doc.AddToLists(taken);
  auto* clash = new CIndividual;
  clash->SetIdText("X00001");  // the same ID again: one record per ID in a file
  doc.AddToLists(clash);
  auto* family = new CFamily;
  doc.AddToLists(family);
  auto* link = new CPedigreeLink;
  link->SetEnds(parent, family, kLinkTypeParent);
  doc.AddToLists(link);
  doc.UpdateReferences();
  const std::string text = Gedcom(doc);
  EXPECT_EQ(CheckGedcomLines(text), "") << text;
  EXPECT_EQ(text.find("@@"), std::string::npos) << text;
  // Each object its own ID; the link lines name them.
  // (the link, a record of the program's own, in the annex: "1 _PEDIGREELINK @ID@").
  std::vector<std::string> ids;
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind("0 @", 0) == 0) ids.push_back(line.substr(2, line.find(' ', 2) - 2));
    if (line.rfind("1 _PEDIGREELINK @", 0) == 0) ids.push_back(line.substr(line.find('@')));
  }
  for (std::string& id : ids)
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids.size(), 5u) << text;  // the two people, the clash, the family, the link
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << text;
  EXPECT_EQ(Record(text, "x00001").front(), "0 @x00001@ INDI");
  EXPECT_TRUE(IsPackedTextEmpty(link->GetId()));
  EXPECT_TRUE(EqualPackedTexts(clash->GetId(), "X00001"));  // the document keeps its own IDs
  const std::string parentId = SplitLines(text).empty() ? "" : [&] {
    for (const std::string& line : SplitLines(text))
      if (line.rfind("1 FAMS @", 0) == 0) return line.substr(7);
    return std::string();
  }();
  EXPECT_NE(parentId, "") << text;
  // The document itself is left as it was: no IDs, no zqIDs made.
  EXPECT_TRUE(IsPackedTextEmpty(parent->GetId()));
  EXPECT_TRUE(IsPackedTextEmpty(parent->GetZqId()));
  EXPECT_TRUE(IsPackedTextEmpty(family->GetZqId()));
}

TEST_F(GedcomExportTest, FurtherAppearancesAreWrittenUnmapped) {
  CGlobal doc;
  auto* person = new CIndividual;
  person->SetIdText("I1");
  doc.AddToLists(person);
  ASSERT_EQ(doc.SetPropertyFromText(*person, Props::Individual::kNameFirst, "Ada"), 0u);
  CIndividual* again = person->CreateDuplicate();
  ASSERT_NE(again, nullptr);
  again->SetIdText("I2");
  doc.AddToLists(again);
  const std::string text = Gedcom(doc);
  EXPECT_EQ(CheckGedcomLines(text), "") << text;
  EXPECT_EQ(Record(text, "I1").front(), "0 @I1@ INDI");
  // A record of the program's own: in the annex.
  EXPECT_TRUE(Record(text, "I2").empty()) << text;
  const std::vector<std::string> record = AnnexEntry(text, "1 _INDI @I2@");
  ASSERT_FALSE(record.empty()) << text;
  for (const std::string& line : record) EXPECT_EQ(line.find("GIVN"), std::string::npos) << text;
}

// For other programs a person drawn several times is one record: the
// drawings' family links are the person's, each family named once, and no
// line names a drawing; the program reads the person back once.
TEST_F(GedcomExportTest, ForOtherProgramsAPersonDrawnSeveralTimesIsOneRecordWithEveryLink) {
  CGlobal doc;
  const auto add = [&](auto* object, const char* id) {
    object->SetIdText(id);
    doc.AddToLists(object);
    return object;
  };
  CIndividual* ada = add(new CIndividual, "I1");
  ASSERT_EQ(doc.SetPropertyFromText(*ada, Props::Individual::kNameFirst, "Ada"), 0u);
  CIndividual* father = add(new CIndividual, "I3");
  CIndividual* son = add(new CIndividual, "I5");
  // Drawn as a child of her parents' family and twice as a parent of her own.
  CIndividual* asChild = add(ada->CreateDuplicate(), "I2");
  CIndividual* asParent = add(ada->CreateDuplicate(), "I4");
  CFamily* parents = add(new CFamily, "F1");
  CFamily* own = add(new CFamily, "F2");
  int32_t links = 0;
  const auto link = [&](CIndividual* individual, CFamily* family, int32_t type) {
    auto* pedigree = add(new CPedigreeLink, testsupport::Numbered("L", ++links).c_str());
    pedigree->SetEnds(individual, family, type);
  };
  link(father, parents, kLinkTypeParent);
  link(asChild, parents, kLinkTypeBiological);
  link(ada, own, kLinkTypeParent);
  link(asParent, own, kLinkTypeParent);
  link(son, own, kLinkTypeBiological);
  doc.UpdateReferences();

  // The full form, the default, keeps the drawings in the annex.
  EXPECT_FALSE(AnnexEntry(Gedcom(doc), "1 _INDI @I2@").empty());
  const std::string text = Gedcom(doc, 65001 | kWriteGedcomForOtherPrograms);
  EXPECT_EQ(CheckGedcomLines(text), "") << text;
  for (const char* absent : {"_ZARQUEL", "@I2@", "@I4@"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  const std::vector<std::string> person = Record(text, "I1");
  EXPECT_EQ(has(person, "1 FAMC @F1@"), 1) << text;
  EXPECT_EQ(has(person, "1 FAMS @F2@"), 1) << text;
  EXPECT_EQ(has(Record(text, "F1"), "1 CHIL @I1@"), 1) << text;
  const std::vector<std::string> family = Record(text, "F2");
  EXPECT_EQ(has(family, "1 WIFE @I1@") + has(family, "1 HUSB @I1@"), 1) << text;
  EXPECT_EQ(has(family, "1 CHIL @I5@"), 1) << text;

  std::unique_ptr<CGlobal> back = LoadDocumentText(text.data(), text.size(), &log);
  ASSERT_TRUE(back) << LogText(log);
  PtrArray people;
  back->GetObjectsOfType(people, kTypeIndividual);
  EXPECT_EQ(people.GetCount(), 3);
  EXPECT_EQ(Gedcom(*back, 65001 | kWriteGedcomForOtherPrograms).substr(text.find("\r\n0 @")),
            text.substr(text.find("\r\n0 @")));
}

}  // namespace
