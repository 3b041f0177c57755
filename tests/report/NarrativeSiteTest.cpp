// The narrative web site of real trees, read back against the GEDCOM file it
// came from: every event of every person and family on its page with its
// date and place (a family's in one row of its events), and with the living
// stripped none of a family with a living partner, deaths only where the
// file records one, no stand-in text
// ("[object]", "undefined", "NaN"), every local link and anchor resolving,
// and every page accepted by xmllint. Small trees written here pin the
// details: the user's collation in the indexes, places and sources with
// pages of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/base/KindCodes.h"
#include "document/files/DocumentImporter.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/MessageLog.h"
#include "objects/individuals/Individual.h"
#include "report/PrivacyFilter.h"
#include "tests/report/ReportRunFixture.h"

using namespace reporttest;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;

namespace {

// The trees of the shared development data (ZQ_GEDCOM_DIR, else beside the
// checkout or beside the folder of worktrees); "" when there are none.
std::string GedcomFolder() {
  if (const char* folder = std::getenv("ZQ_GEDCOM_DIR"); folder && *folder) return folder;
  for (const char* up : {"/../shared/data/gedcom", "/../../shared/data/gedcom"}) {
    const std::string folder = std::string(ZQ_SOURCE_DIR) + up;
    if (fs::is_directory(folder)) return folder;
  }
  return "";
}

bool HaveXmllint() { return RunCommand("command -v xmllint >/dev/null 2>&1 && echo yes").output.find("yes") == 0; }

// One event line of a record: its tag with the DATE and PLAC below it.
struct GedEvent {
  std::string tag, date, place;
};
struct GedRecord {
  std::string kind, id;  // "INDI" or "FAM", the id without its '@'
  std::vector<GedEvent> events;
  bool death = false;
  std::vector<std::string> partners;  // of a family: the ids HUSB and WIFE name
};

std::string Collapse(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The records of a GEDCOM file and their events (a line of level 1 with a
// DATE or a PLAC line below it; not the record's change date, nor a note,
// a citation or a picture that gives a date).
std::vector<GedRecord> ReadGedcom(const std::string& bytes) {
  std::vector<GedRecord> records;
  std::istringstream in(bytes);
  std::string line;
  GedRecord* record = nullptr;
  GedEvent* event = nullptr;
  std::string lastTag;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF) line.erase(0, 3);  // byte-order mark
    std::istringstream words(line);
    int level = -1;
    std::string tag;
    if (!(words >> level >> tag)) continue;
    std::string value;
    std::getline(words, value);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (level == 0) {
      event = nullptr;
      record = nullptr;
      std::istringstream rest(value);
      std::string kind;
      rest >> kind;
      if (tag.size() > 2 && tag.front() == '@' && (kind == "INDI" || kind == "FAM")) {
        records.push_back({kind, tag.substr(1, tag.size() - 2), {}, false, {}});
        record = &records.back();
      }
      continue;
    }
    if (!record) continue;
    if (level == 1 && record->kind == "FAM" && (tag == "HUSB" || tag == "WIFE") && value.size() > 2) {
      record->partners.push_back(value.substr(1, value.size() - 2));
      continue;
    }
    if (level == 1) {
      lastTag = tag;
      record->events.push_back({tag, "", ""});
      event = &record->events.back();
      if (tag == "DEAT") record->death = true;
    } else if (level == 2 && event && tag == "DATE") {
      event->date = Collapse(value);
    } else if (level == 2 && event && tag == "PLAC") {
      event->place = Collapse(value);
    }
  }
  for (GedRecord& r : records) {
    std::vector<GedEvent> kept;
    for (GedEvent& e : r.events)
      if ((!e.date.empty() || !e.place.empty()) && e.tag != "CHAN" && e.tag != "NOTE" && e.tag != "SOUR" && e.tag != "OBJE")
        kept.push_back(e);
    r.events = kept;
  }
  return records;
}

// A page as a reader sees it: the text without its tags, entities decoded,
// blanks collapsed.
std::string PageText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') { inTag = false; text += ' '; }
    else if (!inTag) text += c;
  }
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') { out += text[i]; continue; }
    const size_t end = text.find(';', i);
    if (end == std::string::npos || end - i > 10) { out += '&'; continue; }
    const std::string name = text.substr(i + 1, end - i - 1);
    static const std::map<std::string, std::string> named = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
    std::string decoded;
    if (auto it = named.find(name); it != named.end()) decoded = it->second;
    else if (name.size() > 1 && name[0] == '#') {
      const unsigned long code = name[1] == 'x' || name[1] == 'X' ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                                   : std::strtoul(name.c_str() + 1, nullptr, 10);
      decoded = U16ToUtf8(std::u16string(1, static_cast<char16_t>(code)));
      if (code > 0xFFFF) decoded = "?";
    } else {
      out += '&';
      continue;
    }
    out += decoded;
    i = end;
  }
  return Collapse(out);
}

// The years a date names ("ABT 1850", "BET 1799 AND 1801", "12 MAR 1703/04").
std::vector<std::string> Years(const std::string& date) {
  std::vector<std::string> years;
  static const std::regex year("(^|[^0-9/])([0-9]{3,4})(?![0-9])");
  for (auto it = std::sregex_iterator(date.begin(), date.end(), year); it != std::sregex_iterator(); ++it)
    years.push_back((*it)[2]);
  return years;
}

// The first story paragraph of a page: where its life is told.
std::string Story(const std::string& html) {
  const size_t at = html.find("<p class=\"story\">");
  if (at == std::string::npos) return "";
  return PageText(html.substr(at, html.find("</p>", at) - at));
}

struct SiteCheck {
  int pages = 0, events = 0, hidden = 0, familyEvents = 0;
  std::vector<std::string> faults;
  void Fault(const std::string& text) {
    if (faults.size() < 40) faults.push_back(text);
  }
  // The faults, one a line ("" when none).
  std::string Text() const {
    std::string text;
    for (const std::string& fault : faults) text += "\n  " + fault;
    return text;
  }
};

// The written site checked page by page; the local links and their anchors,
// the stand-in texts and xmllint on every page.
void CheckPages(const std::string& site, SiteCheck& check) {
  std::map<std::string, std::string> pages;
  for (const std::string& file : ListFiles(site))
    if (file.size() > 4 && file.substr(file.size() - 4) == ".htm") pages[file] = ReadFile(site + "/" + file);
  check.pages = static_cast<int>(pages.size());
  // The program's own word for a missing name is no text for a reader either.
  static const std::regex standIn("\\[object\\]|\\bundefined\\b|\\bNaN\\b|&lt;NoName&gt;");
  static const std::regex link("(?:href|src)=\"([^\":]*)\"");
  static const std::regex anchor("id=\"([^\"]+)\"");
  std::map<std::string, std::set<std::string>> anchors;
  for (const auto& [name, html] : pages)
    for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor); it != std::sregex_iterator(); ++it)
      anchors[name].insert((*it)[1]);
  for (const auto& [name, html] : pages) {
    std::smatch found;
    if (std::regex_search(html, found, standIn)) check.Fault(name + " shows " + found.str());
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
      std::string target = (*it)[1];
      if (target.empty()) { check.Fault(name + " has an empty link"); continue; }
      std::string fragment;
      if (const size_t hash = target.find('#'); hash != std::string::npos) {
        fragment = target.substr(hash + 1);
        target = target.substr(0, hash);
      }
      if (target.empty()) target = name;
      if (!fs::exists(site + "/" + target)) check.Fault(name + " links to a missing " + target);
      else if (!fragment.empty() && !anchors[target].count(fragment))
        check.Fault(name + " links to a missing anchor " + target + "#" + fragment);
    }
  }
  if (!HaveXmllint()) return;
  const std::string lint =
      RunCommand("cd " + ShellQuote(site) + " && find . -name '*.htm' -print0 | xargs -0 -n 500 xmllint --html --noout 2>&1").output;
  if (!lint.empty()) check.Fault("xmllint: " + lint.substr(0, 2000));
}

// The faults of the written site's pages, one a line ("" when none).
std::string PageFaults(const std::string& site) {
  SiteCheck check;
  CheckPages(site, check);
  return check.Text();
}

// Whether the text holds the word (not as a part of a longer one: "Paris"
// is not in "Parish").
bool HasWord(const std::string& text, const std::string& word) {
  const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end]))) return true;
  }
  return false;
}

// The part of a partner's page about one of the partner's families: from
// the family's heading to the next heading ("" when there is none).
std::string FamilySectionOn(const std::string& html, const std::string& family) {
  const size_t heading = html.find("<h2><a href=\"family_" + family + ".htm\"");
  if (heading == std::string::npos) return "";
  const size_t next = html.find("<h2>", heading + 4);
  return html.substr(heading, next == std::string::npos ? std::string::npos : next - heading);
}

// What a partner's page tells of one of the partner's families: the
// paragraph below the family's heading and the family's events.
std::string FamilyStoryOn(const std::string& html, const std::string& family) {
  const std::string section = FamilySectionOn(html, family);
  const size_t story = section.find("<p class=\"story\">");
  if (story == std::string::npos) return "";
  std::string told = PageText(section.substr(story, section.find("</p>", story) - story));
  const size_t table = section.find("<table class=\"events\">");
  if (table != std::string::npos) told += " " + PageText(section.substr(table, section.find("</table>", table) - table));
  return told;
}

// The part of a page that tells what happened: its story and its events.
std::string EventsOfPage(const std::string& html) {
  std::string out = Story(html);
  const size_t table = html.find("<table class=\"events\">");
  if (table != std::string::npos) out += " " + PageText(html.substr(table, html.find("</table>", table) - table));
  return out;
}

// The rows of a page's table of events, each as a reader sees it.
std::vector<std::string> EventRows(const std::string& html) {
  std::vector<std::string> rows;
  const size_t table = html.find("<table class=\"events\">");
  if (table == std::string::npos) return rows;
  const size_t end = html.find("</table>", table);
  // Without the numbers of the row's citations, which are no part of its date.
  static const std::regex cite("<td class=\"cite\">.*?</td>");
  for (size_t at = html.find("<tr>", table); at < end; at = html.find("<tr>", at + 4))
    rows.push_back(PageText(std::regex_replace(html.substr(at, html.find("</tr>", at) - at), cite, "")));
  return rows;
}

// The days of the month a date names ("12 MAR 1703", "BET 1 JAN 1799 AND 3 FEB 1801").
std::vector<std::string> Days(const std::string& date) {
  std::vector<std::string> days;
  static const std::regex day("(^|[^0-9])([0-9]{1,2}) (JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)\\b",
                              std::regex::icase);
  for (auto it = std::sregex_iterator(date.begin(), date.end(), day); it != std::sregex_iterator(); ++it)
    days.push_back(std::to_string(std::stoi((*it)[2])));
  return days;
}

// The months a date names, as the first three letters of their English
// names ("12 MAR 1703" gives "mar"), which any form of the date on a page
// holds ("March 12, 1703", "12 Mar 1703").
std::vector<std::string> Months(const std::string& date) {
  std::vector<std::string> months;
  static const std::regex month("\\b(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)\\b", std::regex::icase);
  for (auto it = std::sregex_iterator(date.begin(), date.end(), month); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    months.push_back(name);
  }
  return months;
}

// Whether a row shows the month: a word of the row begins with its letters.
bool ShowsMonth(const std::string& row, const std::string& month) {
  std::string lower = row;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t at = lower.find(month); at != std::string::npos; at = lower.find(month, at + 1))
    if (at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]))) return true;
  return false;
}

// The rows of an events table that show a date or a place (a marriage the
// file gives without either is listed with empty cells).
int DatedOrPlacedRows(const std::string& html) {
  int count = 0;
  static const std::regex cells("<td>(.*?)</td><td>(.*?)</td><td>(.*?)</td>");
  const size_t table = html.find("<table class=\"events\">");
  if (table == std::string::npos) return 0;
  const std::string rows = html.substr(table, html.find("</table>", table) - table);
  for (auto it = std::sregex_iterator(rows.begin(), rows.end(), cells); it != std::sregex_iterator(); ++it)
    count += !PageText((*it)[2]).empty() || !PageText((*it)[3]).empty();
  return count;
}

// A place's parts may come back joined by commas of the program's own.
std::string PlaceParts(std::string place) {
  std::replace(place.begin(), place.end(), ',', ' ');
  return Collapse(place);
}

// Every event of the file on its record's page, with its date's years and
// its place; each event of a family in one row of the family's table of
// events, with its place and its date's years and days; "died" in the story
// exactly where the file records a death. With `living` (the ids of the
// living, whom the privacy filter stripped): the living's own events are
// left to the privacy tests, and the events of a family with a living
// partner must show neither their place nor their years on the family's
// page nor in what its partners' pages tell of it.
void CheckEvents(const std::string& site, const std::vector<GedRecord>& records, SiteCheck& check,
                 const std::set<std::string>* living = nullptr) {
  for (const GedRecord& record : records) {
    const std::string page = (record.kind == "INDI" ? "person_" : "family_") + record.id + ".htm";
    const std::string html = ReadFile(site + "/" + page);
    if (html.empty()) {
      check.Fault(record.kind + " " + record.id + " has no page " + page);
      continue;
    }
    const std::string text = PageText(html);
    const std::string places = PlaceParts(text);
    const bool family = record.kind == "FAM";
    const bool livingPerson = living && !family && living->count(record.id);
    bool privateFamily = false;
    for (const std::string& partner : record.partners) privateFamily = privateFamily || (living && living->count(partner));
    const std::vector<std::string> rows = family ? EventRows(html) : std::vector<std::string>();
    // The rows of the family's part of each partner's page.
    std::vector<std::vector<std::string>> partnerRows;
    if (family && !privateFamily)
      for (const std::string& partner : record.partners)
        partnerRows.push_back(EventRows(FamilySectionOn(ReadFile(site + "/person_" + partner + ".htm"), record.id)));
    std::string told;
    if (privateFamily) {
      told = EventsOfPage(html);
      for (const std::string& partner : record.partners)
        told += " " + FamilyStoryOn(ReadFile(site + "/person_" + partner + ".htm"), record.id);
    }
    for (const GedEvent& e : record.events) {
      if (livingPerson) continue;
      ++check.events;
      if (privateFamily) {
        ++check.hidden;
        if (!e.place.empty() && PlaceParts(told).find(PlaceParts(e.place)) != std::string::npos)
          check.Fault(page + ": " + e.tag + " of a living partner shows its place \"" + e.place + "\"");
        for (const std::string& year : Years(e.date))
          if (HasWord(told, year)) check.Fault(page + ": " + e.tag + " of a living partner shows its year " + year);
        continue;
      }
      if (!e.place.empty() && places.find(PlaceParts(e.place)) == std::string::npos)
        check.Fault(page + ": " + e.tag + " without its place \"" + e.place + "\"");
      for (const std::string& year : Years(e.date))
        if (text.find(year) == std::string::npos)
          check.Fault(page + ": " + e.tag + " without the year " + year + " of \"" + e.date + "\"");
      if (!family) continue;
      ++check.familyEvents;
      // On the family's page and in the family's part of each partner's.
      for (size_t where = 0; where <= partnerRows.size(); ++where) {
        const std::vector<std::string>& these = where == 0 ? rows : partnerRows[where - 1];
        bool whole = false;
        for (const std::string& row : these) {
          bool all = e.place.empty() || PlaceParts(row).find(PlaceParts(e.place)) != std::string::npos;
          for (const std::string& year : Years(e.date)) all = all && HasWord(row, year);
          for (const std::string& day : Days(e.date)) all = all && HasWord(row, day);
          for (const std::string& month : Months(e.date)) all = all && ShowsMonth(row, month);
          whole = whole || all;
        }
        const std::string on = where == 0 ? page : "person_" + record.partners[where - 1] + ".htm";
        if (!whole)
          check.Fault(on + ": no event row of " + record.id + " shows " + e.tag + " \"" + e.date + "\" at \"" + e.place +
                      "\" whole");
      }
    }
    if (family && !privateFamily) {
      // As many events with a date or a place as the file gives, on the
      // family's page and on each partner's.
      const int inFile = static_cast<int>(record.events.size());
      if (DatedOrPlacedRows(html) != inFile)
        check.Fault(page + ": " + std::to_string(DatedOrPlacedRows(html)) + " dated or placed events for " +
                    std::to_string(inFile) + " in the file");
      for (const std::string& partner : record.partners) {
        const int shown = DatedOrPlacedRows(FamilySectionOn(ReadFile(site + "/person_" + partner + ".htm"), record.id));
        if (shown != inFile)
          check.Fault("person_" + partner + ".htm: " + std::to_string(shown) + " dated or placed events of " + record.id +
                      " for " + std::to_string(inFile) + " in the file");
      }
    }
    if (family) continue;
    // A birth or death the file dates only roughly is told so: "born about
    // 1537", "died before 1601", never "on" the date.
    for (const GedEvent& e : record.events) {
      if (livingPerson || (e.tag != "BIRT" && e.tag != "DEAT")) continue;
      static const std::regex rough("^(ABT|BEF|AFT) [^A-Z]*[0-9]{3,4}$", std::regex::icase);
      std::smatch word;
      if (!std::regex_search(e.date, word, rough)) continue;
      std::string qualifier = word.str(1);
      for (char& c : qualifier) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string said = qualifier == "ABT" ? "about" : qualifier == "BEF" ? "before" : "after";
      if (!HasWord(Story(html), said))
        check.Fault(page + ": " + e.tag + " \"" + e.date + "\" not told as " + said + " in \"" + Story(html) + "\"");
    }
    const bool saysDied = std::regex_search(Story(html), std::regex("\\bdied\\b"));
    if (saysDied != record.death)
      check.Fault(page + (record.death ? ": a recorded death not told" : ": \"died\" without a death record") + " in \"" +
                  Story(html) + "\"");
  }
}

// ZQ_KEEP_SITES names a folder that receives a copy of each site, to look at.
void KeepSite(const std::string& site, const std::string& name) {
  if (const char* keep = std::getenv("ZQ_KEEP_SITES"); keep && *keep)
    fs::copy(site, std::string(keep) + "/" + name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::unique_ptr<CGlobal> LoadTree(const std::string& bytes) {
  InstallDocumentModel();
  LogControl log;
  return LoadDocumentText(bytes.data(), bytes.size(), &log, kImportNoLayout);
}


// The ids of the living (not known to be dead by the document), whom the
// privacy filter strips.
std::set<std::string> LivingIds(CGlobal& document) {
  std::set<std::string> living;
  PtrArray all;
  document.GetAllObjects(all);
  for (void* item : all) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object || object->GetTypeCode() != kTypeIndividual) continue;
    auto* person = static_cast<CIndividual*>(object);
    if (!person->IsHolder() || person->IsLabel() || person->IsDeceased()) continue;
    PropertyValue id;
    person->GetProperty(Props::Individual::kID, id, 0);
    living.insert(PackedTextToNarrow(id.ToText().GetOrEmpty()));
  }
  return living;
}

// A shared tree generated whole with the program's own skin, with or
// without the privacy filter, and checked page by page and event by event.
void CheckSiteOfTree(const char* name, bool privacy) {
  const std::string folder = GedcomFolder();
  if (folder.empty()) GTEST_SKIP() << "no shared GEDCOM trees (set ZQ_GEDCOM_DIR)";
  if (!HaveXmllint()) std::cerr << "xmllint is missing: the pages are not validated\n";
  const std::string file = folder + "/" + name;
  if (!fs::exists(file)) GTEST_SKIP() << file << " is not in the shared data";
  const std::string bytes = ReadFile(file);
  std::unique_ptr<CGlobal> document = LoadTree(bytes);
  ASSERT_TRUE(document);
  std::set<std::string> living;
  if (privacy) {
    living = LivingIds(*document);
    ApplyPrivacyFilter(*document, kPrivacyRemoveLiving, nullptr);
  }
  testsupport::TempDir dir;
  const std::string site = dir / "site";
  const auto start = std::chrono::steady_clock::now();
  const RunResult run = RunSkin(*document, NarrativeSkin(), site);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.errors.empty()) << run.Log();
  SiteCheck check;
  CheckPages(site, check);
  const std::vector<GedRecord> records = ReadGedcom(bytes);
  CheckEvents(site, records, check, privacy ? &living : nullptr);
  EXPECT_TRUE(check.faults.empty()) << fs::path(file).filename() << ":" << check.Text();
  std::cout << fs::path(file).filename().string() << (privacy ? " (living stripped)" : "") << ": " << check.pages
            << " pages, " << check.events << " events checked (" << check.familyEvents
            << " of families, on their pages and their partners'; " << check.hidden << " of living partners hidden), "
            << living.size() << " living, generated in " << seconds << " s\n";
  KeepSite(site, fs::path(file).stem().string() + (privacy ? "-private" : ""));
}

}  // namespace

// The trees of the shared data, one test each (so that a runner spreads
// them); the names of the files are fixed by the data set.
class NarrativeSiteOfTree : public ::testing::TestWithParam<const char*> {};

// Each tree generated whole with the program's own skin.
TEST_P(NarrativeSiteOfTree, ShowsEveryEventAndOnlyRecordedDeathsOnValidLinkedPages) { CheckSiteOfTree(GetParam(), false); }

// As a web destination publishes it, with the living stripped: every event
// of a family on its page unless a partner lives, and then nowhere.
// The 2,145-person tree is left to its whole run: filtered it costs three
// minutes more under the sanitizers and shows nothing washington's 78 hidden
// family events do not.
TEST_P(NarrativeSiteOfTree, WithTheLivingStrippedShowsTheFamilyEventsOfTheDeadOnly) {
  if (std::string(GetParam()) == "US+Presidents+Trees+I.ged") GTEST_SKIP() << "checked whole, unfiltered";
  CheckSiteOfTree(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(SharedTrees, NarrativeSiteOfTree,
                         ::testing::Values("EnglishTudorRoyalFamily.ged", "Harry_Potter.ged", "Hawaiian+Kings.ged",
                                           "Japanese+Imperial+Family.ged", "Lincoln+Family.ged", "Sopranos.ged",
                                           "US+Presidents+Trees+I.ged", "Yuan+Dynasty.ged", "bach.ged",
                                           "shakespeare.ged", "washington.ged"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != '.'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

namespace {

const char kSmallTree[] =
    "0 HEAD\n1 SOUR TEST\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anne /Butler/\n1 SEX F\n1 DEAT Y\n"
    "0 @I2@ INDI\n1 NAME Marc /B\xC3\xA9" "dard/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1703\n2 PLAC Qu\xC3\xA9" "bec\n"
    "2 SOUR @S1@\n3 PAGE page 7\n"
    "1 BURI\n2 PLAC L\xC3\xA9vis\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Zo\xC3\xA9 /Abel/\n1 SEX F\n1 EVEN\n2 TYPE Voyage to France\n2 DATE 1720\n2 PLAC Qu\xC3\xA9" "bec\n"
    "2 NOTE On the ship Saint-Louis\n"
    "1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Eva /\xC3\x89" "clair/\n1 RESI\n2 DATE 1730\n1 RESI\n2 DATE 1740\n2 PLAC Paris\n"
    "1 SOUR @S1@\n2 PAGE folio 12\n1 FAMC @F1@\n"
    "0 @I6@ INDI\n1 NAME Rose /Vall\xC3\xA9" "e/\n1 SEX F\n1 BIRT\n2 DATE 12 MAR 1700\n1 DEAT\n2 DATE 3 APR 1760\n1 FAMC @F1@\n"
    "0 @I5@ INDI\n1 NAME Noah /Zimmer/\n1 BIRT\n2 DATE ABT 1701\n"
    "0 @S1@ SOUR\n1 TITL Parish register of Qu\xC3\xA9" "bec\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I4@\n1 CHIL @I6@\n1 MARR\n2 DATE 12 JUN 1725\n2 PLAC Qu\xC3\xA9" "bec\n"
    "2 NOTE With the bishop's leave\n"
    "0 TRLR\n";

std::string PageNamed(const std::string& site, const std::string& prefix, const std::string& title) {
  for (const std::string& file : ListFiles(site)) {
    if (file.rfind(prefix, 0) != 0) continue;
    const std::string html = ReadFile(site + "/" + file);
    const size_t h1 = html.find("<h1>");
    if (h1 != std::string::npos && PageText(html.substr(h1, html.find("</h1>", h1) - h1)) == title) return file;
  }
  return "";
}

}  // namespace

// A small tree that holds each thing a page must get right.
TEST(NarrativeSite, IndexesFollowTheCollationAndPlacesAndSourcesHavePages) {
  std::unique_ptr<CGlobal> document = LoadTree(kSmallTree);
  ASSERT_TRUE(document);
  testsupport::TempDir dir;
  const std::string site = dir / "site";
  const RunResult run = RunSkin(*document, NarrativeSkin(), site);
  KeepSite(site, "small");
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_TRUE(run.errors.empty()) << run.Log();
  SiteCheck check;
  CheckPages(site, check);
  CheckEvents(site, ReadGedcom(kSmallTree), check);
  EXPECT_TRUE(check.faults.empty()) << check.Text();

  // Accents sort with their letters, not after "Z" nor after "Bu".
  for (const char* index : {"index.htm", "names.htm"}) {
    const std::string text = PageText(ReadFile(site + "/" + index));
    std::vector<size_t> at;
    for (const char* name : {"Abel", "B\xC3\xA9" "dard", "Butler", "\xC3\x89" "clair", "Zimmer"}) at.push_back(text.find(name));
    for (size_t k = 0; k < at.size(); ++k) EXPECT_NE(at[k], std::string::npos) << index << " " << k << ": " << text;
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << index << ": " << text;
  }

  // An event's note is part of its description; a person's brothers and
  // sisters are listed with their years; an age at death where both dates
  // are known.
  EXPECT_NE(PageText(ReadFile(site + "/person_I3.htm")).find("Voyage to France 1720 Qu\xC3\xA9" "bec On the ship Saint-Louis"),
            std::string::npos)
      << PageText(ReadFile(site + "/person_I3.htm"));
  EXPECT_NE(PageText(ReadFile(site + "/family_F1.htm")).find("With the bishop's leave"), std::string::npos);
  const std::string rose = PageText(ReadFile(site + "/person_I6.htm"));
  EXPECT_NE(rose.find("Brothers and sisters Eva \xC3\x89" "clair"), std::string::npos) << rose;
  EXPECT_EQ(rose.find("Brothers and sisters Rose"), std::string::npos) << rose;
  EXPECT_NE(rose.find("Age at death 60 years"), std::string::npos) << rose;
  EXPECT_EQ(PageText(ReadFile(site + "/person_I4.htm")).find("Age at death"), std::string::npos);

  // A birth dated roughly is told so, in the story and in the events.
  const std::string noah = ReadFile(site + "/person_I5.htm");
  EXPECT_NE(Story(noah).find("was born about 1701"), std::string::npos) << Story(noah);
  EXPECT_NE(PageText(noah).find("Birth about 1701"), std::string::npos) << PageText(noah);

  // A burial alone is no death told; a bare death line is.
  EXPECT_NE(Story(ReadFile(site + "/person_I1.htm")).find("died"), std::string::npos);
  const std::string marc = ReadFile(site + "/person_I2.htm");
  EXPECT_EQ(Story(marc).find("died"), std::string::npos) << Story(marc);
  EXPECT_NE(PageText(marc).find("Burial"), std::string::npos);

  // The place has a page linked from every event there, listing who was there.
  const std::string quebec = PageNamed(site, "place_", "Qu\xC3\xA9" "bec");
  ASSERT_FALSE(quebec.empty()) << testsupport::ReadFile(site + "/places.htm");
  EXPECT_NE(marc.find("href=\"" + quebec + "\""), std::string::npos);
  EXPECT_NE(ReadFile(site + "/person_I3.htm").find("href=\"" + quebec + "\""), std::string::npos);
  EXPECT_NE(ReadFile(site + "/family_F1.htm").find("href=\"" + quebec + "\""), std::string::npos);
  const std::string here = PageText(ReadFile(site + "/" + quebec));
  for (const char* who : {"Marc B\xC3\xA9" "dard", "Zo\xC3\xA9 Abel", "Voyage to France", "Marriage", "1725"})
    EXPECT_NE(here.find(who), std::string::npos) << who << " in " << here;
  EXPECT_NE(PageText(ReadFile(site + "/places.htm")).find("Paris"), std::string::npos);

  // The cited source has a page, linked from the citing person with the page cited.
  const std::string eva = ReadFile(site + "/person_I4.htm");
  const std::string source = PageNamed(site, "source_", "Parish register of Qu\xC3\xA9" "bec");
  ASSERT_FALSE(source.empty());
  EXPECT_NE(eva.find("href=\"" + source + "\""), std::string::npos) << eva;
  EXPECT_NE(PageText(eva).find("folio 12"), std::string::npos) << PageText(eva);
  // An event's citation is a numbered reference to the page's list of sources.
  const std::string marc2 = ReadFile(site + "/person_I2.htm");
  EXPECT_NE(marc2.find("<td class=\"cite\"><a href=\"#cite-1\">1</a></td>"), std::string::npos) << marc2;
  const size_t cited = marc2.find("<li id=\"cite-1\">");
  ASSERT_NE(cited, std::string::npos) << marc2;
  EXPECT_NE(PageText(marc2.substr(cited, marc2.find("</li>", cited) - cited)).find("page 7"), std::string::npos) << marc2;
  EXPECT_NE(PageText(ReadFile(site + "/" + source)).find("Eva \xC3\x89" "clair"), std::string::npos);
  // The repeated line is an event of its own.
  EXPECT_NE(PageText(eva).find("Residence 1740 Paris"), std::string::npos) << PageText(eva);
  // A pedigree from the child up to both parents.
  EXPECT_NE(eva.find("class=\"pedigree\""), std::string::npos);
}

// The living, stripped by the privacy filter, leave no name, date or place
// on any page: not on their own, nor on the indexes or the places' pages.
TEST(NarrativeSite, ThePrivacyFilterLeavesNoTraceOfTheLivingOnAnyPage) {
  std::unique_ptr<CGlobal> document = LoadTree(kSmallTree);
  ASSERT_TRUE(document);
  ApplyPrivacyFilter(*document, kPrivacyRemoveLiving | kPrivacyRemoveNames, nullptr);
  testsupport::TempDir dir;
  const std::string site = dir / "site";
  const RunResult run = RunSkin(*document, NarrativeSkin(), site);
  KeepSite(site, "private");
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_EQ(PageFaults(site), "");
  int shown = 0;
  for (const std::string& file : ListFiles(site)) {
    if (file.size() < 4 || file.substr(file.size() - 4) != ".htm") continue;
    const std::string text = PageText(ReadFile(site + "/" + file));
    shown += text.find("Anne Butler") != std::string::npos;
    for (const char* secret : {"B\xC3\xA9" "dard", "Zo\xC3\xA9", "Zimmer", "L\xC3\xA9vis", "Paris", "Voyage", "Saint-Louis", "bishop", "1703", "1720", "1740"})
      EXPECT_FALSE(HasWord(text, secret)) << file << " shows " << secret << ": " << text;
  }
  // The one recorded as dead is still published.
  EXPECT_GE(shown, 2);
}

namespace {

// The partners of each family of a GEDCOM file, and who has a death, burial
// or cremation line; with the date and place of each family's marriage.
struct GedFamilies {
  struct Family {
    std::string id, marriageDate, marriagePlace;
    std::vector<std::string> partners;
  };
  std::vector<Family> families;
  std::set<std::string> dead;
};

GedFamilies ReadFamilies(const std::string& bytes) {
  GedFamilies out;
  std::istringstream in(bytes);
  std::string line, record, kind, event;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    int level = -1;
    std::string tag, value;
    if (!(words >> level >> tag)) continue;
    std::getline(words, value);
    value = Collapse(value);
    if (level == 0) {
      record = tag.size() > 2 ? tag.substr(1, tag.size() - 2) : "";
      kind = value;
      if (kind == "FAM") out.families.push_back({record, "", "", {}});
    } else if (level == 1) {
      event = tag;
      if (kind == "INDI" && (tag == "DEAT" || tag == "BURI" || tag == "CREM")) out.dead.insert(record);
      if (kind == "FAM" && (tag == "HUSB" || tag == "WIFE") && value.size() > 2)
        out.families.back().partners.push_back(value.substr(1, value.size() - 2));
    } else if (level == 2 && kind == "FAM" && event == "MARR") {
      if (tag == "DATE") out.families.back().marriageDate = value;
      if (tag == "PLAC") out.families.back().marriagePlace = value;
    }
  }
  return out;
}

}  // namespace

// The privacy filter on a real tree with living couples: a family with a
// living partner tells neither when nor where it married, on its own page or
// its partners'; a couple recorded as dead keeps both.
TEST(NarrativeSite, ThePrivacyFilterHidesTheMarriagesOfLivingPartners) {
  const std::string folder = GedcomFolder();
  if (folder.empty() || !fs::exists(folder + "/washington.ged")) GTEST_SKIP() << "no shared GEDCOM trees";
  const std::string bytes = ReadFile(folder + "/washington.ged");
  std::unique_ptr<CGlobal> document = LoadTree(bytes);
  ASSERT_TRUE(document);
  const PrivacyFilterResult filtered = ApplyPrivacyFilter(*document, kPrivacyRemoveLiving, nullptr);
  EXPECT_GT(filtered.familiesStripped, 0);
  testsupport::TempDir dir;
  const std::string site = dir / "site";
  const RunResult run = RunSkin(*document, NarrativeSkin(), site);
  KeepSite(site, "washington-private");
  ASSERT_EQ(run.result, 1) << run.Log();
  EXPECT_EQ(PageFaults(site), "");

  const GedFamilies tree = ReadFamilies(bytes);
  int hidden = 0, hiddenOneLiving = 0, shown = 0;
  for (const GedFamilies::Family& family : tree.families) {
    if (family.partners.empty() || (family.marriageDate.empty() && family.marriagePlace.empty())) continue;
    int living = 0;
    for (const std::string& partner : family.partners) living += tree.dead.count(partner) == 0;
    // A partner dead by the file's other records only (an age past any life)
    // is left out: the test asks what the file says.
    const bool allDead = living == 0;
    // Its own page, and what each partner's page says of the family.
    std::string told = EventsOfPage(ReadFile(site + "/family_" + family.id + ".htm"));
    for (const std::string& partner : family.partners)
      told += " " + FamilyStoryOn(ReadFile(site + "/person_" + partner + ".htm"), family.id);
    const bool placeShown =
        !family.marriagePlace.empty() && PlaceParts(told).find(PlaceParts(family.marriagePlace)) != std::string::npos;
    bool yearShown = false;
    for (const std::string& year : Years(family.marriageDate)) yearShown = yearShown || HasWord(told, year);
    if (allDead) {
      ++shown;
      if (!family.marriagePlace.empty()) { EXPECT_TRUE(placeShown) << family.id << " lost its place " << family.marriagePlace; }
      if (!family.marriageDate.empty()) { EXPECT_TRUE(yearShown) << family.id << " lost its date " << family.marriageDate; }
    } else {
      ++hidden;
      hiddenOneLiving += living < static_cast<int>(family.partners.size());
      EXPECT_FALSE(placeShown) << family.id << " (living partners) shows its marriage place " << family.marriagePlace;
      EXPECT_FALSE(yearShown) << family.id << " (living partners) shows its marriage date " << family.marriageDate << ": "
                              << told;
    }
  }
  // The tree holds each kind.
  EXPECT_GE(hidden, 20);
  EXPECT_GE(hiddenOneLiving, 1);
  EXPECT_GE(shown, 20);
}
