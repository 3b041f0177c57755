// The date settings a report's settings element brings, read from the XML tree.

#include <optional>
#include <string>
#include <vector>

#include "foundation/dates/DateSettings.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"

namespace {

// A null text becomes an empty string, so callers need not check for missing values.
std::u16string Wide(const char* utf8) { return utf8 ? Utf8ToU16(utf8) : std::u16string(); }

// The child elements of a list, in order: their texts and their "S" attributes.
void ReadNames(const XmlNode* list, std::vector<std::u16string>& longNames, std::vector<std::u16string>& shortNames) {
  if (!list) return;
  // Each element adds one entry to both lists, empty where a text or an "S" attribute is null, so
  // equal positions always mean the same weekday or month.
  for (const XmlNode* child = list->firstChild; child; child = child->next) {
    if (child->IsComment()) continue;
    longNames.push_back(Wide(child->value));
    shortNames.push_back(Wide(child->GetAttribute("S")));
  }
}

// Nothing is returned for a missing element, which leaves that template alone; an element without
// text returns an empty string, which replaces it.
std::optional<std::u16string> ReadTemplate(const XmlNode* formats, const char* name) {
  if (!formats) return std::nullopt;
  const XmlNode* node = formats->FindPath(name);
  if (!node) return std::nullopt;
  return Wide(node->value);
}

}  // namespace

bool ApplyReportDateSettings(const XmlNode* node) {
  // A report without settings counts as success and leaves the current ones as they are.
  if (!node) return true;
  ReportDateSettings report;
  report.calendar = Wide(node->GetPathValue("Calendar"));
  ReadNames(node->FindChild("Weekdays"), report.weekdays, report.weekdaysShort);
  ReadNames(node->FindChild("Months"), report.months, report.monthsShort);
  const XmlNode* formats = node->FindChild("FmtDateDefault");
  report.fmtYMD = ReadTemplate(formats, "FmtYMD");
  report.fmtYM = ReadTemplate(formats, "FmtYM");
  report.fmtY = ReadTemplate(formats, "FmtY");
  report.fmtMD = ReadTemplate(formats, "FmtMD");
  report.digits = Wide(node->GetPathValue("Digits"));
  // The result is false when the calendar name is not known, though the other settings are
  // applied.
  return ApplyReportDateSettings(report);
}
