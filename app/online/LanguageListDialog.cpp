/*
 * Joins the language table, the last listing from the service and the packs on this computer into
 * one row per language, shows the rows in a grid and carries out the choice made there. Each grid
 * row carries its index in m_rows plus one, and the selection is read back through that number.
 * Opening fills the grid at once and leaves the web request to the deferred init; a fetch refills
 * the grid around the selected code. OK records a code and a mode, and ShowLanguageList switches
 * the language after the modal loop has ended.
 */
#include "app/online/LanguageListDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

#include "app/online/LanguagePackOptionsDialog.h"
#include "controls/grid/GridWindow.h"
#include "foundation/settings/Profile.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/LanguageTable.h"
#include "online/LanguagePackExchange.h"
#include "platform/WinTypes.h"

// The table decides which rows exist: a listed or installed code it lacks gets no row, and a
// language found in neither source keeps the defaults of LanguageListRow. The searches do not stop
// at a match, so of two entries with one code the later one counts.
std::vector<LanguageListRow> MakeLanguageListRows() {
  std::vector<LanguageListRow> rows;
  const std::vector<LanguageListingRow>& listing = LastLanguageListing();
  const std::vector<LanguageEntry>& packs = GetLanguageList();
  for (const LanguageInfo& language : LanguageTable()) {
    LanguageListRow row;
    row.code = language.code;
    // A std::string can't be built from a null pointer, so a missing name becomes an empty one.
    row.englishName = language.englishName ? language.englishName : "";
    row.nativeName = language.nativeName ? language.nativeName : "";
    for (const LanguageListingRow& listed : listing) {
      if (!XmlNamesEqual(listed.code.c_str(), language.code)) continue;
      row.completion = listed.completion;
      row.webVersion = listed.version;
    }
    for (const LanguageEntry& pack : packs)
      if (XmlNamesEqual(pack.code.c_str(), language.code)) {
        row.hasPack = true;
        row.localVersion = pack.version;
      }
    rows.push_back(std::move(row));
  }
  return rows;
}

const char* LanguageColumnTip(int32_t column) {
  switch (column) {
    case kLanguageColumnLocalVersion: return "Version of the current language pack installed on this computer";
    case kLanguageColumnWebVersion: return "Most recent version available for the language pack";
    case kLanguageColumnCompletion: return "Completion percentage of the translation of the language pack";
    // Empty rather than null, since the motion handler reads the first character.
    default: return "";
  }
}

CLanguageListDialog::CLanguageListDialog(wxWindow* parent) : CDialogBase(kLanguageListDialogId, parent) {}

CLanguageListDialog::~CLanguageListDialog() {
  // The grid window is a child and outlives this body: it goes with the dialog base, after the
  // callback base has been destroyed. Clearing the pointer keeps it from calling into that dead
  // part.
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
}

void CLanguageListDialog::CreateControls() {
  SetTitle("Languages");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_grid = new CGridWindow(this, kLanguageListGridId);
  // Every column shows whole beside the vertical scroll bar.
  m_grid->SetMinSize(wxSize(870, 420));
  CGrid& grid = m_grid->Grid();
  grid.SetCallback(this);
  grid.SetStyle(kGridStyleFullRow | kGridStyleNoHistory, kGridStyleFullRow | kGridStyleNoHistory);
  struct Column {
    const char* header;
    int32_t width;
    bool right;
  };
  // The order must match the kLanguageColumn values, because FillRows places its texts by them.
  // The widths add up to 820, which leaves 50 of the 870 pixels of minimum width for the scroll
  // bar and borders.
  const Column columns[kLanguageColumnCount] = {
      {"Code", 55, false},        {"Language", 245, false},     {"Native Name", 170, false},
      {"Completion", 85, true},   {"Web Version", 90, true},    {"Local Version", 95, true},
      {"Difference", 80, true},
  };
  for (int32_t i = 0; i < kLanguageColumnCount; ++i) {
    GridColumnDesc desc;
    desc.mask = kGridColDescId | kGridColDescFlags | kGridColDescHeader | kGridColDescWidth;
    // Ids start at 1 so that the tip handler can take 0 as no column; it subtracts the 1 again.
    // Web Version, at index 4, has id 5.
    desc.id = i + 1;
    desc.header = columns[i].header;
    desc.widthWord = GridWidthWord(kGridWidthPixels, columns[i].width);
    desc.flagsMask = kGridColRightAligned;
    desc.flagsValue = columns[i].right ? kGridColRightAligned : 0;
    grid.InsertColumn(i, &desc);
  }
  sizer->Add(m_grid, 1, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxCheckBox(this, kLanguageListAskServiceId,
                          "&Ask the Zarquel web site how complete each translation is"),
           1, wxALIGN_CENTER_VERTICAL);
  row->Add(new wxButton(this, kLanguageListRefreshId, "&Refresh"), 0, wxLEFT, 10);
  row->Add(new wxButton(this, kLanguageListOptionsId, "&Options..."), 0, wxLEFT, 10);
  sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);

  GetItem(kLanguageListRefreshId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FetchListing(); });
  GetItem(kLanguageListOptionsId)->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowLanguagePackOptions(false); });
  // The event is not skipped, so the stock OK handling does not run and Choose has to close the
  // dialog itself.
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(); });
  // The three version columns explain themselves over their headers.
  m_grid->Canvas()->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    GridHitInfo hit;
    hit.x = event.GetX(), hit.y = event.GetY();
    m_grid->Grid().HitTest(hit);
    const char* tip = (hit.area & kGridHitHeader) && hit.columnId > 0 ? LanguageColumnTip(hit.columnId - 1) : "";
    // Set on a change alone, so that moving within one header does not restart its tip.
    if (m_grid->Canvas()->GetToolTipText() != tip) m_grid->Canvas()->SetToolTip(*tip ? wxString(tip) : wxString());
  });
}

bool CLanguageListDialog::OnInitDialog() {
  OnInitDialogTranslated();
  dynamic_cast<wxCheckBox*>(GetItem(kLanguageListAskServiceId))
      ->SetValue((GetOptionalDialogs() & kOptionalLanguageListing) != 0);
  FillRows();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  FocusItem(kLanguageListGridId);
  // The listing is asked for once the window shows.
  PostDeferredInit();
  return true;
}

void CLanguageListDialog::OnDeferredInit() {
  if (IsItemChecked(kLanguageListAskServiceId) == 1) FetchListing();
}

void CLanguageListDialog::FetchListing() {
  auto* ask = dynamic_cast<wxCheckBox*>(GetItem(kLanguageListAskServiceId));
  // With the box cleared, Refresh does nothing either.
  if (!ask || !ask->GetValue()) return;
  std::vector<LanguageListingRow> listing;
  // The error was shown; the box no longer asks until the user checks it.
  if (FetchLanguageListing(listing) != 0) ask->SetValue(false);
  // Runs after a failure too. The rows come from LastLanguageListing, not from the local vector.
  FillRows();
}

void CLanguageListDialog::FillRows() {
  // Read before m_rows is replaced, because SelectedCode looks the grid's number up in the old
  // rows.
  const std::string keep = SelectedCode();
  m_rows = MakeLanguageListRows();
  CGrid& grid = m_grid->Grid();
  grid.DeleteAllRows(true);
  const char* current = GetCurrentLanguageCode();
  int32_t select = -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const LanguageListRow& row = m_rows[i];
    // 0 without a pack or for one changed here, so the difference is then the whole web version.
    // Web 12 against local 9 gives "+3", 7 against 9 gives "-2" (to_string brings the minus), and
    // 12 without a pack gives "+12".
    const int32_t local = row.LocalVersion();
    // Which languages have a pack here: its version, or a mark for a pack
    // changed here (a translation in progress has no version yet).
    std::string here;
    if (row.hasPack) here = row.localVersion >= 0 ? std::to_string(row.localVersion) : std::string("modified");
    const std::string texts[kLanguageColumnCount] = {
        row.code,
        row.englishName,
        row.nativeName,
        row.completion >= 0 ? std::to_string(row.completion) + "%" : std::string(),
        row.webVersion > 0 ? std::to_string(row.webVersion) : std::string(),
        here,
        row.HasNewerOrOther() ? (row.webVersion > local ? "+" : "") + std::to_string(row.webVersion - local)
                              : std::string(),
    };
    const char* pointers[kLanguageColumnCount];
    for (int32_t c = 0; c < kLanguageColumnCount; ++c) pointers[c] = texts[c].c_str();
    grid.AddRowTexts(pointers, kLanguageColumnCount, static_cast<uintptr_t>(i + 1));
    // With nothing selected, as on the first fill, the current language is looked for; a later
    // fill goes back to the code that was selected.
    const bool wanted = keep.empty() ? (current && *current && XmlNamesEqual(row.code.c_str(), current))
                                     : row.code == keep;
    if (wanted) select = static_cast<int32_t>(i);
  }
  grid.Relayout();
  if (select >= 0) {
    grid.SetCurrentState(select, select, 0, 0);
    m_grid->EnsureRowVisible(select);
  }
  m_grid->Refresh();
}

std::string CLanguageListDialog::SelectedCode() const {
  if (!m_grid) return {};
  const uintptr_t data = m_grid->Grid().GetCurData();
  // The range check turns a grid without a current row into an empty code.
  return data >= 1 && data <= m_rows.size() ? m_rows[data - 1].code : std::string();
}

void CLanguageListDialog::Choose() {
  // Replaces the listing bit alone; the other optional-dialog bits share the word and must
  // survive.
  SetOptionalDialogs((GetOptionalDialogs() & ~kOptionalLanguageListing) |
                     (IsItemChecked(kLanguageListAskServiceId) == 1 ? kOptionalLanguageListing : 0));
  // A new choice may be asked about a newer pack again.
  LanguagePackRun().askedDownload = false;
  // Without a selected row m_chosen stays empty. The dialog still closes with OK, and
  // ShowLanguageList then leaves out SelectLanguage.
  const uintptr_t data = m_grid->Grid().GetCurData();
  if (data >= 1 && data <= m_rows.size()) {
    m_chosen = m_rows[data - 1].code;
    m_chosenMode = m_rows[data - 1].HasNewerOrOther() ? kSelectReload : kSelectFromMenu;
  }
  EndDialogOk();
}

// Choose is put off with CallAfter because it closes the dialog, and the grid is still in the
// middle of its own mouse handling here.
intptr_t CLanguageListDialog::OnNotify(GridNotify& notify) {
  // A double click on a row chooses it, as OK does.
  if (notify.code == GN_DBLCLICK && SelectedCode().size()) CallAfter([this] { Choose(); });
  return notify.result;
}

bool ShowLanguageList(wxWindow* parent) {
  CLanguageListDialog dialog(parent ? parent : wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  // Choose has not run after Cancel, so neither the box nor a language has been stored.
  if (dialog.DoModal() != IDOK) return false;
  // Chosen once the window is gone: the language's own question (a newer
  // pack?) stands alone on the screen.
  if (!dialog.ChosenCode().empty()) SelectLanguage(dialog.ChosenCode().c_str(), dialog.ChosenMode());
  // A language nobody has a pack of here: a new pack to translate into, and
  // the offer to fetch the one the web service may have (a language with a
  // pack was asked about as it was chosen).
  if (!EditCurrentDictionary() && StartCurrentLanguagePack()) LanguagePackExchange(kOpLanguagePackGet);
  return true;
}
