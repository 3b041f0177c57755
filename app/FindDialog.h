#pragma once
// The Find dialog (template 215) of a diagram view, opened by the Find
// command (690, Ctrl+F). It searches the texts of the document's objects
// with the options the user ticks, within the whole document (optionally one
// ZarqMap), the view's ZarqMap, the selection or the previous results, and
// makes the found objects the document's find results (new), adds them
// (append) or takes them away (subtract). The find results are then
// selected in the view and scrolled into sight.
//
// The search texts typed are kept most recent first ("Find.What", 20
// entries); the option word ("Find.SearchWhere") and the fuzzy percentage
// ("Find.FuzzyMatchPercent") are kept with the other settings. Without a
// match the user is told and the dialog stays for another text.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "foundation/text/TextBuffer.h"

class CComboBase;
class CZarqView;

inline constexpr uint32_t kFindTemplate = 215;
inline constexpr int kCmdFind = 690;
// How many search texts the history keeps, and how long one may be when it
// is read back (a damaged settings file must not fill the combo with
// megabytes).
inline constexpr int32_t kFindHistoryEntries = 20;
inline constexpr size_t kFindHistoryEntryChars = 1000;

// Control ids of the dialog.
enum : int32_t {
  kFindTextId = 2026,
  kFindNamesId = 2379,
  kFindOtherId = 1016,
  kFindDatesId = 2033,
  kFindIdsId = 2380,
  kFindEnumerationsId = 2381,
  kFindRelatedId = 2382,
  kFindScopeDocumentId = 2027,
  kFindScopePageId = 2028,
  kFindScopeSelectionId = 2029,
  kFindScopeResultsId = 2030,
  kFindPageComboId = 2426,
  kFindResultNewId = 2034,
  kFindResultAppendId = 2035,
  kFindResultSubtractId = 2036,
  kFindExactPhraseId = 2046,
  kFindEachWordId = 1009,
  kFindFuzzyId = 2044,
  kFindPercentId = 2048,
  kFindPercentSpinId = 2047,
  kFindWholeWordId = 2045,
  kFindMatchCaseId = 2043,
  kFindIgnorePunctuationId = 2383,
  kFindLogSummaryId = 2031,
  kFindLogDetailedId = 2032,
  kFindLogNoneId = 2037,
};

// The history as the settings hold it, read back: at most 20 entries, each
// cut to 1,000 characters (never inside a character), empty ones dropped.
std::vector<std::u16string> ReadFindHistory(const TextBuffer& list);
// The text becomes the history's first entry (an equal entry moves up);
// 20 are kept.
void PushFindHistory(TextBuffer& list, const std::u16string& text);

// How the dialog opens: as the Find command opens it, or for one of the
// table layout view's variants, which preset where it searches and what
// becomes of the list: "again" searches within the previous results (a new
// list of what it finds there), "more" appends to the list, "less"
// subtracts from it. A variant that needs results the document does not
// hold opens as Find does.
enum class FindPreset { kFind, kAgain, kMore, kLess };

class CFindDialog : public CDialogBase {
 public:
  CFindDialog(CZarqView& view, wxWindow* parent, FindPreset preset = FindPreset::kFind);

  // The option word the controls give now (the scope bit included).
  uint32_t ReadOptions() const;
  // The percentage edit as the search takes it: read unsigned, at most 100.
  int32_t ReadPercent() const;
  CComboBase* TextCombo() const { return m_text; }
  CComboBase* PageCombo() const { return m_pages; }
  // What the last OK found (0 none, -1 an empty fuzzy pattern).
  int32_t LastCount() const { return m_lastCount; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void UpdateRules();
  void OnOk(wxCommandEvent& event);
  void SetChecked(int32_t id, bool checked) const;
  bool Checked(int32_t id) const;

  CZarqView& m_view;
  FindPreset m_preset;
  CComboBase* m_text = nullptr;
  CComboBase* m_pages = nullptr;
  int32_t m_lastCount = 0;
};

// Runs the dialog over the view (modal).
int ShowFindDialog(CZarqView& view, FindPreset preset = FindPreset::kFind);
