#pragma once
// What the Report Generator sheet offers, worked out without a window: the
// privacy page's choices and the word they make, the main page's data
// sources of a document, and the skin selected among those listed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CGlobal;

// The privacy page's choices: the check box's key, its bit, and whether
// ticking it clears the bit. The three birth choices are radio buttons.
struct ReportPrivacyChoice {
  const char* key;
  const char* english;
  uint32_t bit;
  bool clearedWhenTicked;
};
const std::vector<ReportPrivacyChoice>& ReportPrivacyChoices();
// The privacy word after the page's choices (ticked[i] for choice i; the
// birth radio: 0 remove the date, 1 keep year and month, 2 keep the date),
// every other bit of `word` kept.
uint32_t ApplyPrivacyChoices(uint32_t word, const std::vector<bool>& ticked, int birth);

// The main page's data sources of a document: the whole document (page
// -1), the current page, then every page in display order.
struct ReportDataSource {
  std::u16string text;
  int32_t page;
};
std::vector<ReportDataSource> ReportDataSources(CGlobal& document, std::u16string_view title);
// The entry whose text is the saved one; the whole document (0) when none is.
size_t ChooseReportDataSource(const std::vector<ReportDataSource>& sources, std::u16string_view saved);

// The index of the skin to select among the listed names (display names)
// and languages: the one whose name equals `name`, preferring the one whose
// language also equals `language`; else the first whose name contains
// "Narrative"; else the first; -1 for an empty list.
int ChooseReportSkin(const std::vector<std::u16string>& names, const std::vector<std::string>& languages,
                     std::u16string_view name, std::u16string_view language);
