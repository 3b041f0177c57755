/*
 * Runs the Find dialog from saved settings to selected results. OnInitDialog fills the controls
 * from the settings block, the document and the view's selection, and UpdateRules then keeps the
 * criteria boxes consistent while the user works. OnOk reads the controls back through ReadOptions
 * and ReadPercent, saves them, collects the objects of the chosen scope and hands them to RunFind.
 * The settings are written before the search starts, so a text that finds nothing is remembered
 * too. The history functions need no dialog and work on a packed list alone.
 */
#include "app/FindDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/DocumentWindows.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/Combo.h"
#include "document/Global.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/search/ObjectSearch.h"
#include "platform/WinTypes.h"

namespace {

constexpr char kHistoryName[] = "Find.What";

// The rows of the ZarqMap combo before the document's ZarqMaps.
constexpr int32_t kPageRowAll = 0;
// Rows above this one stand for ZarqMaps. OnInitDialog must add the two fixed rows first and in
// this order, since OnOk tells them apart by row number.
constexpr int32_t kPageRowCurrent = 1;

// The check boxes and the option bit each stands for.
struct OptionBox {
  int32_t id;
  uint32_t bit;
};
// Walked by OnInitDialog to tick the boxes and by ReadOptions to read them. A box added here also
// needs its bit in the kOwned mask of ReadOptions, or unticking it would leave the saved bit set.
constexpr OptionBox kOptionBoxes[] = {
    {kFindNamesId, kFindNames},
    {kFindOtherId, kFindOtherText},
    {kFindDatesId, kFindDates},
    {kFindIdsId, kFindIdentifiers},
    {kFindEnumerationsId, kFindEnumerations},
    {kFindRelatedId, kFindRelatedText},
    {kFindWholeWordId, kFindWholeWord},
    {kFindMatchCaseId, kFindMatchCase},
    {kFindIgnorePunctuationId, kFindIgnorePunctuation},
};

// The limit counts UTF-16 code units, so the result may be one unit shorter than asked: with units
// 1000 and a high surrogate at index 999, 999 units are kept.
std::u16string CutAtCharacter(const std::u16string& text, size_t units) {
  if (text.size() <= units) return text;
  // A surrogate pair is one character: never keep its first half alone.
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  return text.substr(0, units);
}

// A missing or empty dictionary text gives the fallback, so the row built from it is not blank.
std::u16string DictionaryText(const CDialogItems& items, const char* key, const char16_t* fallback) {
  const char* text = items.GetText(key);
  return text && *text ? Utf8ToU16(text) : std::u16string(fallback);
}

}  // namespace

// The cap counts entries kept, not items read: blank items use up no place, and the scan goes on
// past them until 20 texts are held or the items end.
std::vector<std::u16string> ReadFindHistory(const TextBuffer& list) {
  std::vector<std::u16string> out;
  const int32_t count = CountItems(list);
  for (int32_t i = 0; i < count && static_cast<int32_t>(out.size()) < kFindHistoryEntries; ++i) {
    std::u16string text;
    AppendPackedToWide(text, GetItem(list, i));
    if (text.empty()) continue;
    out.push_back(CutAtCharacter(text, kFindHistoryEntryChars));
  }
  return out;
}

// An empty text adds no entry but still rewrites the list in its cleaned form. With 20 entries
// held, a new text takes place 0, the first 19 old ones follow and the last falls out; a text
// equal to one of them leaves the count at 20.
void PushFindHistory(TextBuffer& list, const std::u16string& text) {
  // The list is rebuilt from what it reads back, so that an overlong or
  // damaged entry read from the settings never travels further.
  std::vector<std::u16string> entries = ReadFindHistory(list);
  // Cut the same way as the stored entries, so that the comparison below recognises a 1,500 unit
  // text whose first 1,000 units are already in the list.
  const std::u16string head = CutAtCharacter(text, kFindHistoryEntryChars);
  TextBuffer rebuilt;
  int32_t n = 0;
  if (!head.empty()) SetItemWide(rebuilt, n++, head.c_str());
  for (const std::u16string& entry : entries) {
    if (n >= kFindHistoryEntries) break;
    if (entry == head) continue;
    SetItemWide(rebuilt, n++, entry.c_str());
  }
  list.Swap(rebuilt);
}

CFindDialog::CFindDialog(CZarqView& view, wxWindow* parent, FindPreset preset)
    : CDialogBase(kFindTemplate, parent), m_view(view), m_preset(preset) {}

// Builds the controls without their saved state, which OnInitDialog sets afterwards. The ids given
// here are what the other methods use to find the controls again.
void CFindDialog::CreateControls() {
  SetTitle("Find");
  auto* sizer = new wxBoxSizer(wxVERTICAL);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Find &what:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_text = CreateComboW(this, kFindTextId, CBS_DROPDOWN, wxDefaultPosition, wxSize(360, 26));
  top->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
  sizer->Add(top, 0, wxEXPAND | wxALL, 10);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* right = new wxBoxSizer(wxVERTICAL);

  auto group = [this](const char* title) { return new wxStaticBoxSizer(wxVERTICAL, this, title); };
  auto check = [](wxStaticBoxSizer* box, int32_t id, const char* label) {
    box->Add(new wxCheckBox(box->GetStaticBox(), id, label), 0, wxALL, 3);
  };
  // wxRB_GROUP on the first button of a box starts a new group, and the buttons made after it
  // without the flag join it. The order of creation therefore decides which buttons exclude each
  // other.
  auto radio = [](wxStaticBoxSizer* box, int32_t id, const char* label, bool first) {
    box->Add(new wxRadioButton(box->GetStaticBox(), id, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0),
             0, wxALL, 3);
  };

  wxStaticBoxSizer* what = group("Search");
  check(what, kFindNamesId, "&Names");
  check(what, kFindOtherId, "&Other text fields");
  check(what, kFindDatesId, "&Dates");
  check(what, kFindIdsId, "&IDs");
  check(what, kFindEnumerationsId, "&Enumerations");
  check(what, kFindRelatedId, "&Related text");
  left->Add(what, 0, wxEXPAND | wxBOTTOM, 8);

  wxStaticBoxSizer* within = group("Search within");
  radio(within, kFindScopeDocumentId, "Entire docu&ment", true);
  m_pages = CreateComboGrid(within->GetStaticBox(), kFindPageComboId, CBS_DROPDOWNLIST, wxDefaultPosition,
                            wxSize(220, 26));
  within->Add(m_pages, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 3);
  radio(within, kFindScopePageId, "&Current ZarqMap", false);
  radio(within, kFindScopeSelectionId, "&Selected objects", false);
  radio(within, kFindScopeResultsId, "&Previous search results", false);
  left->Add(within, 0, wxEXPAND | wxBOTTOM, 8);

  wxStaticBoxSizer* results = group("Search results");
  radio(results, kFindResultNewId, "New &list", true);
  radio(results, kFindResultAppendId, "&Append to the list", false);
  radio(results, kFindResultSubtractId, "Su&btract from the list", false);
  right->Add(results, 0, wxEXPAND | wxBOTTOM, 8);

  wxStaticBoxSizer* criteria = group("Criteria");
  radio(criteria, kFindExactPhraseId, "E&xact phrase", true);
  radio(criteria, kFindEachWordId, "Match eac&h word", false);
  auto* fuzzy = new wxBoxSizer(wxHORIZONTAL);
  // Made without wxRB_GROUP, so it belongs with the two phrase buttons above although it sits in a
  // row of its own beside the percentage.
  fuzzy->Add(new wxRadioButton(criteria->GetStaticBox(), kFindFuzzyId, "&Fuzzy match (%):"), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  fuzzy->Add(new wxTextCtrl(criteria->GetStaticBox(), kFindPercentId, wxEmptyString, wxDefaultPosition, wxSize(60, -1)),
             0, wxALIGN_CENTER_VERTICAL);
  auto* spin = new wxSpinButton(criteria->GetStaticBox(), kFindPercentSpinId, wxDefaultPosition, wxDefaultSize,
                                wxSP_VERTICAL | wxSP_ARROW_KEYS);
  spin->SetRange(0, 100);
  fuzzy->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  criteria->Add(fuzzy, 0, wxALL, 3);
  check(criteria, kFindWholeWordId, "Match &whole word only");
  check(criteria, kFindMatchCaseId, "Match cas&e");
  check(criteria, kFindIgnorePunctuationId, "I&gnore spaces, punctuation and accents");
  right->Add(criteria, 0, wxEXPAND | wxBOTTOM, 8);

  wxStaticBoxSizer* log = group("Message Log");
  radio(log, kFindLogSummaryId, "S&ummary", true);
  radio(log, kFindLogDetailedId, "Detai&led", false);
  radio(log, kFindLogNoneId, "N&one", false);
  right->Add(log, 0, wxEXPAND | wxBOTTOM, 8);

  columns->Add(left, 1, wxEXPAND | wxRIGHT, 10);
  columns->Add(right, 1, wxEXPAND);
  sizer->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* find = new wxButton(this, wxID_OK, "Find");
  find->SetDefault();
  buttons->Add(find, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(sizer);
  // Enter in the text to find presses Find, as in the dialog's edits; the
  // combo keeps the key itself and tells its owner.
  Bind(
      EVT_ZQ_COMBO,
      [this](CComboEvent& event) {
        event.Skip();
        if (event.code != kComboNoticeEnter) return;
        event.Skip(false);
        // The press is put off until the combo's own event handling has returned, because OnOk
        // closes the drop-down and refills that same combo.
        CallAfter([this] {
          wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
          press.SetEventObject(this);
          GetEventHandler()->ProcessEvent(press);
        });
      },
      kFindTextId);

  // The three criteria buttons are all bound because wxWidgets sends this event for the button
  // switched on, not for the one switched off; leaving fuzzy is noticed through its neighbours.
  for (int32_t id : {kFindFuzzyId, kFindExactPhraseId, kFindEachWordId})
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateRules(); }, id);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateRules(); }, kFindIgnorePunctuationId);
  // The spin writes into the edit, and ReadPercent takes its number from the edit alone, so a
  // typed value counts without passing through the spin.
  spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) { SetItemInt(kFindPercentId, event.GetPosition()); });
  Bind(wxEVT_BUTTON, &CFindDialog::OnOk, this, wxID_OK);
}

// One call serves both check boxes and radio buttons, and an id that is neither is left alone. In
// wxWidgets SetValue sends no event, so a caller that changes the criteria must run UpdateRules
// itself.
void CFindDialog::SetChecked(int32_t id, bool checked) const {
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(id))) box->SetValue(checked);
  else if (auto* button = dynamic_cast<wxRadioButton*>(GetItem(id))) button->SetValue(checked);
}

// An id with neither kind of control reads as off.
bool CFindDialog::Checked(int32_t id) const {
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(id))) return box->GetValue();
  if (auto* button = dynamic_cast<wxRadioButton*>(GetItem(id))) return button->GetValue();
  return false;
}

bool CFindDialog::OnInitDialog() {
  OnInitDialogTranslated();
  SavedSettingsBlock& settings = GetSavedSettingsBlock();
  const uint32_t flags = settings.findSearchWhere;
  CGlobal& global = m_view.GetData();

  m_text->ResetContent();
  const std::vector<std::u16string> history = ReadFindHistory(settings.findWhat);
  for (const std::u16string& entry : history) m_text->AddItem(0, U16ToUtf8(entry));
  m_text->SetTextW(history.empty() ? std::u16string() : history.front());

  // Each ZarqMap row carries the index from GetIndexOf, not the loop position, because OnOk passes
  // it on as the page to search. The -1 of the two fixed rows is not read back.
  m_pages->ResetContent();
  m_pages->AddItem(static_cast<uintptr_t>(-1), U16ToUtf8(DictionaryText(*this, "lstAllZarqMaps", u"<All ZarqMaps>")));
  m_pages->AddItem(static_cast<uintptr_t>(-1),
                   U16ToUtf8(DictionaryText(*this, "lstCurrentZarqMap", u"<Current ZarqMap>")));
  CZarqMapList& pages = global.Pages();
  for (int32_t position = 0; position < pages.GetCount(); ++position)
    if (CZarqMap* page = pages.GetPageAt(position))
      m_pages->AddItem(static_cast<uintptr_t>(pages.GetIndexOf(page)), U16ToUtf8(page->GetPageNameWide()));
  m_pages->SetCurSel(kPageRowAll);

  for (const OptionBox& box : kOptionBoxes) SetChecked(box.id, (flags & box.bit) != 0);
  // If the saved word holds both bits of a group, fuzzy wins over each word, and no log wins over
  // a detailed one. With neither bit the group's first button is chosen.
  SetChecked((flags & kFindFuzzy) ? kFindFuzzyId : (flags & kFindEachWord) ? kFindEachWordId : kFindExactPhraseId, true);
  SetChecked((flags & kFindLogNone) ? kFindLogNoneId : (flags & kFindLogDetailed) ? kFindLogDetailedId : kFindLogSummaryId,
             true);
  // Limited while still unsigned: a stored 0xFFFFFFFF shows as 100, where casting first would turn
  // it into -1.
  SetItemInt(kFindPercentId, static_cast<int32_t>(std::min<uint32_t>(settings.findFuzzyMatchPercent, 100)));
  if (auto* spin = dynamic_cast<wxSpinButton*>(GetItem(kFindPercentSpinId)))
    spin->SetValue(static_cast<int>(std::min<uint32_t>(settings.findFuzzyMatchPercent, 100)));

  const int32_t selected = m_view.GetSelection().GetCount();
  const bool anyResults = GetFindResults(global).GetCount(global) > 0;
  // One selected object enables the selection scope without choosing it; from two on it is chosen,
  // ahead of the remembered page scope.
  SetChecked(selected > 1                            ? kFindScopeSelectionId
             : (flags & kFindLastOnCurrentPage) != 0 ? kFindScopePageId
                                                     : kFindScopeDocumentId,
             true);
  EnableItem(kFindScopeSelectionId, selected > 0);
  EnableItem(kFindScopeResultsId, anyResults);
  SetChecked(kFindResultNewId, true);
  // Runs after the defaults so that the preset's button replaces them. kAgain changes the scope
  // and leaves the new list chosen, while kMore and kLess change the result mode and leave the
  // scope as it was.
  if (anyResults) {
    switch (m_preset) {
      case FindPreset::kAgain: SetChecked(kFindScopeResultsId, true); break;
      case FindPreset::kMore: SetChecked(kFindResultAppendId, true); break;
      case FindPreset::kLess: SetChecked(kFindResultSubtractId, true); break;
      case FindPreset::kFind: break;
    }
  }
  UpdateRules();
  m_text->SetFocus();
  return true;
}

// Fuzzy disables all three boxes; ignoring punctuation disables match case and whole word. No tick
// is changed, so leaving fuzzy brings the earlier choices back. OnOk applies the same rules to the
// option bits, and the two must agree.
void CFindDialog::UpdateRules() {
  const bool fuzzy = Checked(kFindFuzzyId);
  const bool loose = fuzzy || Checked(kFindIgnorePunctuationId);
  EnableItem(kFindMatchCaseId, !loose);
  EnableItem(kFindWholeWordId, !loose);
  EnableItem(kFindIgnorePunctuationId, !fuzzy);
}

// Reports the ticks as they stand, those of disabled boxes included, so the result suits the
// settings; OnOk masks a copy for the search.
uint32_t CFindDialog::ReadOptions() const {
  // Bits no control stands for are kept as the settings hold them.
  constexpr uint32_t kOwned = kFindNames | kFindOtherText | kFindDates | kFindIdentifiers | kFindEnumerations |
                              kFindRelatedText | kFindMatchCase | kFindWholeWord | kFindIgnorePunctuation |
                              kFindEachWord | kFindFuzzy | kFindLogDetailed | kFindLogNone | kFindLastOnCurrentPage;
  // Clearing the owned bits first is what lets an unticked control switch its bit off. Exact
  // phrase and the summary log have no bit of their own: they are the absence of the others in
  // their group.
  uint32_t flags = GetSavedSettingsBlock().findSearchWhere & ~kOwned;
  for (const OptionBox& box : kOptionBoxes)
    if (Checked(box.id)) flags |= box.bit;
  if (Checked(kFindEachWordId)) flags |= kFindEachWord;
  if (Checked(kFindFuzzyId)) flags |= kFindFuzzy;
  if (Checked(kFindLogDetailedId)) flags |= kFindLogDetailed;
  if (Checked(kFindLogNoneId)) flags |= kFindLogNone;
  // The other scopes leave this bit clear, so after a search in the selection or the previous
  // results the dialog next starts from the entire document, unless several objects are selected
  // or a preset applies.
  if (Checked(kFindScopePageId)) flags |= kFindLastOnCurrentPage;
  return flags;
}

// Digits are read up to the first other character: "75%" gives 75, "+8" gives 8, and an empty or
// non-numeric text gives 0.
int32_t CFindDialog::ReadPercent() const {
  char text[64] = {};
  GetItemTextUtf8(kFindPercentId, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // Read as unsigned: a negative value is a huge one, and every value above
  // 100 is taken as 100.
  if (*p == '-') return 100;
  if (*p == '+') ++p;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Leaving inside the loop also prevents overflow: value is at most 100 before a digit is
    // added, so at most 1009 after it, however long the number typed.
    if (value > 100) return 100;
  }
  return static_cast<int32_t>(value);
}

void CFindDialog::OnOk(wxCommandEvent&) {
  m_text->CloseDropDown(false);
  wxBusyCursor wait;
  // Taken before the combo is refilled below. The search uses this text uncut, while the history
  // keeps at most 1,000 units of it.
  const std::u16string text = m_text->GetTextW();

  SavedSettingsBlock& settings = GetSavedSettingsBlock();
  PushFindHistory(settings.findWhat, text);
  const uint32_t flags = ReadOptions();
  const int32_t percent = ReadPercent();
  settings.findSearchWhere = flags;
  settings.findFuzzyMatchPercent = static_cast<uint32_t>(percent);
  SaveSettingsBlock(settings);
  m_text->ResetContent(true);
  for (const std::u16string& entry : ReadFindHistory(settings.findWhat)) m_text->AddItem(0, U16ToUtf8(entry));

  // What the disabled boxes say does not count (they keep their state for
  // the next time).
  SearchOptions options;
  options.flags = flags;
  options.fuzzyPercent = percent;
  // With fuzzy, match case and ignore punctuation ticked, the settings keep all three bits while
  // the search receives just the fuzzy one.
  if (flags & kFindFuzzy) options.flags &= ~kFindIgnorePunctuation;
  if (flags & (kFindFuzzy | kFindIgnorePunctuation)) options.flags &= ~(kFindMatchCase | kFindWholeWord);

  CGlobal& global = m_view.GetData();
  FindScope scope = FindScope::kDocument;
  // -1 names no particular ZarqMap. It stays for the first combo row and for the selection and
  // results scopes; the combo row counts only when Entire document is chosen.
  int32_t page = -1;
  if (Checked(kFindScopePageId)) {
    scope = FindScope::kCurrentPage;
    page = m_view.GetPageIndex();
  } else if (Checked(kFindScopeSelectionId)) {
    scope = FindScope::kSelection;
  } else if (Checked(kFindScopeResultsId)) {
    scope = FindScope::kPreviousResults;
  } else {
    const int32_t row = m_pages->GetCurSel();
    if (row == kPageRowCurrent) page = m_view.GetPageIndex();
    else if (row > kPageRowCurrent) page = static_cast<int32_t>(m_pages->GetItemData(row));
  }
  PtrArray objects;
  CollectFindScope(global, scope, page, m_view.GetSelection(), objects);

  FindResultMode mode = FindResultMode::kNew;
  if (Checked(kFindResultAppendId)) mode = FindResultMode::kAppend;
  else if (Checked(kFindResultSubtractId)) mode = FindResultMode::kSubtract;

  PtrArray found;
  m_lastCount = RunFind(global, objects, text, options, mode, Utf8ToU16(m_pages->GetSelectedText()), found);
  // Both a search without matches and the -1 of an empty fuzzy pattern end here. Returning without
  // EndDialog is what keeps the dialog open.
  if (m_lastCount <= 0) {
    std::u16string message = FormatMessageText(kMsgNoMatchFound, 0, FormatArgs(nullptr, 0));
    if (message.empty()) message = u"No match found!";
    AppMessageBox(MB_ICONINFORMATION, message);
    m_text->SetFocus();
    return;
  }
  // The selection is made from the document's whole result list, not from found, so after an
  // append the earlier results are selected too.
  PtrArray results;
  GetFindResults(global).GetObjects(global, results);
  m_view.SelectObjects(results, true);
  // The dialog object lives in ShowFindDialog until DoModal returns, so m_view can still be used
  // below.
  EndDialog(IDOK);
  // The results show in the table's find-results mode.
  if (CZarqDocument* document = m_view.GetZarqDocument())
    if (CTableLayoutDlg* table = CTableLayoutDlg::Open(*document)) table->ShowFindResults(true);
}

// Returns when the dialog closes. The dialog holds the view by reference, so the view must outlive
// the call.
int ShowFindDialog(CZarqView& view, FindPreset preset) {
  wxWindow* parent = view.GetFrame();
  CFindDialog dialog(view, parent, preset);
  return dialog.DoModal();
}
