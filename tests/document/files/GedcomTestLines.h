#pragma once
// Reading GEDCOM texts in tests: the lines as written, each line's level,
// tag, value and the line it stands under, and the lines of each record as
// "TAG/TAG=value" for comparing an export with the file it came from.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace gedcomtest {

// The lines of a text without their line ends (CR LF, LF or CR), empty ones
// left out.
inline std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

struct Line {
  int level = 0;
  std::string xref;   // of a record: "@I1@"
  std::string tag;
  std::string value;  // as written, trailing blanks included
  int parent = -1;    // index of the line it stands under; -1 for a record
  std::string text;   // the whole line
};

// Every GEDCOM line of a text (a byte-order mark and leading blanks skipped;
// a line that does not begin with a level is no line).
inline std::vector<Line> ParseLines(std::string_view text) {
  std::vector<Line> out;
  std::vector<int> stack;
  for (std::string& whole : TextLines(text)) {
    size_t p = whole.find_first_not_of(" \t\xEF\xBB\xBF");
    if (p == std::string::npos || whole[p] < '0' || whole[p] > '9') continue;
    Line line;
    line.level = std::atoi(whole.c_str() + p);
    p = whole.find(' ', p);
    if (p == std::string::npos) continue;
    std::string rest = whole.substr(p + 1);
    if (!rest.empty() && rest[0] == '@') {
      const size_t space = rest.find(' ');
      if (line.level == 0) line.xref = rest.substr(0, space);
      rest = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    line.tag = rest.substr(0, rest.find(' '));
    line.value = rest.size() > line.tag.size() ? rest.substr(line.tag.size() + 1) : "";
    stack.resize(static_cast<size_t>(std::max(line.level, 0)));
    line.parent = stack.empty() ? -1 : stack.back();
    line.text = std::move(whole);
    out.push_back(std::move(line));
    stack.push_back(static_cast<int>(out.size()) - 1);
  }
  return out;
}

// The lines of each record by the record's key ("@I1@ INDI", or the tag of
// a record without ID): each line below it as "TAG/TAG=value", the tags of
// the lines it stands under first.
using Records = std::map<std::string, std::vector<std::string>>;

struct RecordForm {
  bool joinContinuations = false;  // CONC and CONT lines joined to the value they continue
  bool trimValues = false;         // trailing blanks left out
  bool sorted = false;             // each record's lines sorted
};

inline Records RecordsOf(std::string_view text, RecordForm form = {}) {
  Records records;
  std::vector<std::string> path;
  std::string record;
  for (Line& line : ParseLines(text)) {
    std::string value = std::move(line.value);
    if (form.trimValues)
      while (!value.empty() && value.back() == ' ') value.pop_back();
    if (line.level == 0) {
      record = line.xref.empty() ? line.tag : line.xref + " " + line.tag;
      records[record];
      path.clear();
      continue;
    }
    std::vector<std::string>& lines = records[record];
    if (form.joinContinuations && (line.tag == "CONC" || line.tag == "CONT") && !lines.empty()) {
      lines.back() += (line.tag == "CONT" ? "\n" : "") + value;
      continue;
    }
    path.resize(static_cast<size_t>(std::max(line.level - 1, 0)));
    path.push_back(line.tag);
    std::string key;
    for (const std::string& part : path) key += (key.empty() ? "" : "/") + part;
    lines.push_back(key + "=" + value);
  }
  if (form.sorted)
    for (auto& [key, lines] : records) std::sort(lines.begin(), lines.end());
  return records;
}

// The records of a text in file order: each as its lines, "level xref tag
// value" (leading blanks and line ends left out, CONC and CONT lines joined
// to the value they continue), the record's own first.
inline std::vector<std::vector<std::string>> WholeRecords(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  for (const Line& line : ParseLines(text)) {
    if (line.level == 0) records.emplace_back();
    if (records.empty()) continue;
    if ((line.tag == "CONC" || line.tag == "CONT") && !records.back().empty()) {
      records.back().back() += (line.tag == "CONT" ? "\n" : "") + line.value;
      continue;
    }
    records.back().push_back(std::to_string(line.level) + " " + line.xref + " " + line.tag + " " + line.value);
  }
  return records;
}

// The lines of the record whose first line is `first`, from it to the next
// record, as written.
inline std::vector<std::string> RecordLines(std::string_view text, const std::string& first) {
  std::vector<std::string> out;
  for (std::string& line : TextLines(text)) {
    if (!out.empty() && line[0] == '0') break;
    if (!out.empty() || line == first) out.push_back(std::move(line));
  }
  return out;
}

// An export from its "1 CHAR" line on: without the header's date, which is
// the day it was written.
inline std::string_view AfterHeaderDate(std::string_view exported) {
  return exported.substr(std::min(exported.size(), exported.find("\r\n1 CHAR")));
}

// What an export must never hold: two records of one name, or a pointer
// that names no record. Empty when it holds neither.
inline std::string BrokenPointers(std::string_view exported) {
  std::string out;
  std::set<std::string> records;
  const std::vector<Line> lines = ParseLines(exported);
  for (const Line& line : lines)
    if (line.level == 0 && !line.xref.empty() && !records.insert(line.xref).second) out += "twice: " + line.xref + "\n";
  for (const Line& line : lines)
    if (line.level > 0 && line.value.size() > 2 && line.value.front() == '@' && line.value.back() == '@' &&
        line.value[1] != '#' && line.value.find(' ') == std::string::npos && !records.count(line.value))
      out += "dangling: " + line.text + "\n";
  return out;
}

}  // namespace gedcomtest
