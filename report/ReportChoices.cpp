/*
 * Builds the lists a report sheet offers, picks the entry to preselect in them, and folds ticked
 * boxes back into the privacy word. One constant table ties each check box to its bit, and its
 * order is also the order of the ticks handed to ApplyPrivacyChoices. Selections are returned as
 * indexes into the caller's own lists, so a list must not be reordered between choosing and using
 * the index.
 */
#include "report/ReportChoices.h"

#include <wx/string.h>

#include "document/Global.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "report/PrivacyFilter.h"

std::vector<ReportDataSource> ReportDataSources(CGlobal& document, std::u16string_view title) {
  std::vector<ReportDataSource> sources;
  sources.push_back({FormatKeyedMessage("lstDataSourceWholeDocument0", std::u16string(title)), -1});
  CZarqMapList& pages = document.Pages();
  IDocumentView* view = document.GetActiveView();
  // With no active view the default page counts as the current one; if the index gives no page,
  // the entry is left out.
  const int32_t current = view ? view->GetCurrentPage() : pages.GetIndexOf(pages.GetDefaultPage());
  if (const CZarqMap* page = pages.GetPageOrNull(current))
    sources.push_back({FormatKeyedMessage("lstDataSourceCurrentZarqMap0", page->GetPageNameWide()), current});
  for (void* item : pages.DisplayOrder()) {
    const auto* page = static_cast<const CZarqMap*>(item);
    const std::u16string name = page->GetPageNameWide();
    // A page already named after its kind needs no second "ZarqMap".
    const std::u16string kind = name.starts_with(u"ZarqMap") ? std::u16string() : std::u16string(u"ZarqMap ");
    sources.push_back({FormatKeyedMessage("lstDataSourceZarqMap1", name, kind), pages.GetIndexOf(page)});
  }
  return sources;
}

size_t ChooseReportDataSource(const std::vector<ReportDataSource>& sources, std::u16string_view saved) {
  // Matches the displayed text, not the page number, so a renamed page or title falls back to
  // entry 0. The first of equal texts wins.
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i].text == saved) return i;
  return 0;
}

const std::vector<ReportPrivacyChoice>& ReportPrivacyChoices() {
  static const std::vector<ReportPrivacyChoice> choices = {
      {"chkNoFileZql", "No copy of the &document in the report", kPrivacyNoDocumentCopy, false},
      {"chkNoFileXml", "No &XML copy of the document", kPrivacyNoXmlCopy, false},
      {"chkNoFileGed", "No &GEDCOM copy of the document", kPrivacyNoGedcomCopy, false},
      {"chkRemoveStrayObjects", "Remove &stray objects", kPrivacyKeepStrayObjects, true},
      {"chkRemoveAllEmotionalRelationships", "Remove all &emotional relationships", kPrivacyRemoveEmotional, false},
      {"chkRemoveAllContacts", "Remove all &contacts", kPrivacyRemoveContacts, false},
      {"chkRemoveAllLivingIndividuals", "Remove all &living individuals", kPrivacyRemoveLiving, false},
      {"chkKeepNames", "Keep the &names of living individuals", kPrivacyRemoveNames, true},
  };
  return choices;
}

uint32_t ApplyPrivacyChoices(uint32_t word, const std::vector<bool>& ticked, int birth) {
  const auto& choices = ReportPrivacyChoices();
  for (size_t i = 0; i < choices.size() && i < ticked.size(); ++i) {
    // An inverted choice clears its bit when ticked: ticking "chkKeepNames" gives false here, and
    // kPrivacyRemoveNames goes out of the word.
    const bool set = choices[i].clearedWhenTicked ? !ticked[i] : ticked[i];
    word = set ? word | choices[i].bit : word & ~choices[i].bit;
  }
  // Both birth bits go first, so changing from 2 to 1 cannot leave the two set together.
  word &= ~static_cast<uint32_t>(kPrivacyBirthDateMask);
  if (birth == 1) word |= kPrivacyKeepYearAndMonth;
  else if (birth == 2) word |= kPrivacyKeepFullBirthDate;
  return word;
}

int ChooseReportSkin(const std::vector<std::u16string>& names, const std::vector<std::string>& languages,
                     std::u16string_view name, std::u16string_view language) {
  int named = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    // Languages compare without regard to case, and a name with no language entry counts as a
    // mismatch.
    const bool sameLanguage =
        i < languages.size() && wxString::FromUTF8(languages[i]).IsSameAs(wxString::FromUTF8(U16ToUtf8(language)), false);
    if (sameLanguage) return static_cast<int>(i);
    if (named < 0) named = static_cast<int>(i);
  }
  if (named >= 0) return named;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].find(u"Narrative") != std::u16string::npos) return static_cast<int>(i);
  return names.empty() ? -1 : 0;
}
