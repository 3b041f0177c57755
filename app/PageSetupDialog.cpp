/*
 * Sets up printing in one modal dialog: the program's page settings (margins, options, clipping
 * threshold) and the print layout of each page in the view. Edits take effect at once, so the
 * preview behind the dialog follows: the boxes and margin fields go through Collect into the
 * shared settings, while the grid and the fit row change the pages inside one undo transaction
 * opened by the constructor. OK validates, saves the settings and keeps the transaction; Cancel
 * puts back the copy taken on opening and ends the transaction without keeping it. Changes clear
 * the printer metrics before the sheets are computed and shown again.
 */
#include "app/PageSetupDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

#include "app/DiagramPrintout.h"
#include "app/ZarqView.h"
#include "controls/CatalogueWindows.h"
#include "controls/PropertyBinding.h"
#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/catalogue/PropertyTables.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/ZarqMap.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "platform/WindowHandle.h"

namespace {

// The dialog's texts come from the language pack by their keys (dialog
// 172), the English below where the pack has none.
constexpr uint32_t kPageSetupDialogId = 172;

// A null and an empty text from the pack both fall back to the English, so a half-filled pack
// never leaves a control blank.
wxString PageText(const char* key, const char* english) {
  const char* text = LookUpDialogText(kPageSetupDialogId, key);
  return wxString::FromUTF8(text && *text ? text : english);
}

// A text of the dialog with its "{n}" arguments filled in.
wxString PageTextFormat(const char* key, const char* english, std::initializer_list<FormatArg> args) {
  const std::vector<FormatArg> list(args);
  std::u16string out;
  // The flags' low bits count the arguments.
  FormatTemplate(out, FromWxString(PageText(key, english)), static_cast<uint32_t>(list.size()),
                 FormatArgs(list.data(), static_cast<int>(list.size())));
  return ToWxString(out);
}

// A row's position matters as much as its contents: row i describes m_boxes[i], the loops in
// Build, Fill and Collect run over eight rows, and OnChange reads box 7 as easy clipping. Adding
// or moving a row means changing those places as well.
struct BoxRow {
  int id;
  const char* key;
  const char* label;
  uint32_t bit;
  bool inverted;  // ticked while the bit is clear
};
// The option boxes and their bits, in the dialog's order.
constexpr BoxRow kBoxes[] = {
    {CPageSetupDialog::kIdCenterHorizontally, "chkCenterHorizontally", "Center &horizontally",
     kPageNoCenterHorizontally, true},
    {CPageSetupDialog::kIdCenterVertically, "chkCenterVertically", "Center &vertically", kPageNoCenterVertically,
     true},
    {CPageSetupDialog::kIdSkipBlank, "chkSkipBlankPages", "&Skip blank pages", kPageSkipBlankPages, false},
    {CPageSetupDialog::kIdHeader, "chkPrintHeader", "Print &tile and page numbers", kPagePrintHeader, false},
    {CPageSetupDialog::kIdFooter, "chkPrintFooter", "Print &document name and date", kPagePrintFooter, false},
    {CPageSetupDialog::kIdMarginLines, "chkPrintMarginLines", "Print &cut marks", kPagePrintMarginLines, false},
    {CPageSetupDialog::kIdHyperlinks, "chkPrintHyperlinks", "Print hyper&links", kPagePrintHyperlinks, false},
    {CPageSetupDialog::kIdEasyClipping, "chkEasyPageClipping", "&Easy page clipping (overlap)", kPageEasyClipping,
     false},
};

// The settings hold whole thousandths of an inch and the fields show inches. Three decimals lose
// nothing: 750 is shown as 0.750, which Collect turns back into 750.
wxString Inches(int32_t thousandths) { return wxString::FromUTF8(FormatFixed(thousandths / 1000.0, 3)); }

namespace P = Props::ZarqMap;

constexpr uint32_t kPageSetupCommand = 1044;

// These flags leave the low bits free for the column's width in pixels, which each row of the
// table below adds with an OR.
constexpr uint32_t kPageCheck = 0x30000000u | (kGridCellCheck << kGridColKindShift);
constexpr uint32_t kPageEdit = 0x30000000u | (kGridCellEdit << kGridColKindShift);
constexpr uint32_t kPageShown = 0x30000000u | kGridColReadOnly;
// The page's name, then its print layout: what the user sets (single page,
// landscape, scale, pages across and down, paper) and what follows from it.
// The widths are in pixels.
const ColumnDef kPageLayoutColumns[] = {
    {P::kName, kPageShown | 110},
    {P::kPrintSinglePage, kPageCheck | 85},
    {P::kPrintLandscape, kPageCheck | 80},
    {P::kPrintScale, kPageEdit | 65},
    {P::kPrintPagesHorizontal, kPageEdit | 95},
    {P::kPrintPagesVertical, kPageEdit | 90},
    {P::kPrintPagesTotal, kPageShown | 50},
    {P::kPrintIndividualsPerPage, kPageShown | 150},
    {P::kPrintDimensionPaper, kPageEdit | 125},
    {P::kPrintDimensionPrintableArea, kPageShown | 150},
    {P::kPrinterHardwareMargins, kPageShown | 290},
    {0, 0},
};
// The catalogue's names are the stored ones ("Print.Scale"); the dialog
// shows words.
struct PageColumnTitle {
  int32_t id;
  const char* key;
  const char* title;
};
// Titles find their column by property id, so the order here is free. A column added to the layout
// without a row here keeps the heading it got from the catalogue.
constexpr PageColumnTitle kPageColumnTitles[] = {
    {P::kName, "colPage", "Page"},
    {P::kPrintSinglePage, "colSinglePage", "Single page"},
    {P::kPrintLandscape, "colLandscape", "Landscape"},
    {P::kPrintScale, "colScale", "Scale %"},
    {P::kPrintPagesHorizontal, "colPagesAcross", "Pages across"},
    {P::kPrintPagesVertical, "colPagesDown", "Pages down"},
    {P::kPrintPagesTotal, "colPages", "Pages"},
    {P::kPrintIndividualsPerPage, "colIndividualsPerPage", "Individuals per page"},
    {P::kPrintDimensionPaper, "colPaper", "Paper"},
    {P::kPrintDimensionPrintableArea, "colPrintableArea", "Printable area"},
    {P::kPrinterHardwareMargins, "colPrinterMargins", "Printer margins"},
};

// The grid's column layout lasts while the program runs.
TextBuffer& KeptPageGridLayout() {
  // Made on the first call and shared by later dialogs. It stays empty until a dialog is closed
  // with OK, and BuildPageGrid loads it only when it isn't empty.
  static TextBuffer layout;
  return layout;
}

// A grid row carries its page's address as a number. It is compared with the dialog's own pages
// instead of being cast back, so a value that matches none of them gives null and is never
// followed.
CZarqMap* PageOfRow(const std::vector<CZarqMap*>& pages, uintptr_t data) {
  for (CZarqMap* page : pages)
    if (reinterpret_cast<uintptr_t>(page) == data) return page;
  return nullptr;
}

}  // namespace

// The order of steps matters: m_saved takes the settings before anything can change them, the
// transaction opens before the grid can edit a page, m_pages is filled before Build makes rows
// from it, and Fill needs the controls Build made. Without a view there is no transaction, the
// grid has no rows and the fit row is disabled.
CPageSetupDialog::CPageSetupDialog(wxWindow* parent, CZarqView* view)
    : wxDialog(parent, kPageSetupDialogId, "Page Setup", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_view(view),
      m_saved(GetPageSettings()) {
  SetName("PageSetup");
  if (const char* caption = LookUpDialogCaptionById(kPageSetupDialogId); caption && *caption)
    SetTitle(wxString::FromUTF8(caption));
  // Noted before the preview is switched on at the end of the constructor, so that both OK and
  // Cancel can put the view back as it was.
  m_layoutWasShown = view && view->IsPageLayoutShown();
  if (m_view) {
    // Everything the grid changes on the pages is one step, undone whole
    // by Cancel.
    // Named by the command; the command as the step's value too, so that
    // Undo reports the step as done and the view redraws.
    m_view->GetUndoHistory().BeginTransaction(Utf8ToU16(GetMessageText(kPageSetupCommand)), kPageSetupCommand);
    m_transactionOpen = true;
    // The display order may hold null entries. They are dropped here, so the rest of the dialog
    // can use the pages without testing them.
    for (void* page : m_view->GetData().Pages().DisplayOrder())
      if (page) m_pages.push_back(static_cast<CZarqMap*>(page));
  }
  Build();
  Fill();
  // The dialog stands beside the diagram, not over it: the print-area
  // preview it turns on is what the user watches while editing the pages.
  if (parent) {
    const wxRect frame = parent->GetScreenRect();
    // A parent that lies on no display gives wxNOT_FOUND, which would be a huge index once made
    // unsigned; display 0 is used then.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent) == wxNOT_FOUND
                                        ? 0u
                                        : static_cast<unsigned>(wxDisplay::GetFromWindow(parent)))
                              .GetClientArea();
    const wxSize size = GetSize();
    // The dialog lines up with the frame's right edge, or with its left edge in a right-to-left
    // layout. For a frame at 0 that is 1000 wide and a dialog of 600, GetRight is 999 and x
    // becomes 399.
    int x = GetLayoutDirection() == wxLayout_RightToLeft ? frame.GetLeft() : frame.GetRight() - size.x;
    int y = frame.GetTop() + (frame.GetHeight() - size.y) / 2;
    // std::clamp needs a lower bound no greater than the upper one. With a screen from 0 to 1023
    // and a dialog 1200 wide, the upper bound would be -177; the max raises it to 0 and the dialog
    // starts at the screen's left edge.
    x = std::clamp(x, screen.GetLeft(), std::max(screen.GetLeft(), screen.GetRight() - size.x));
    y = std::clamp(y, screen.GetTop(), std::max(screen.GetTop(), screen.GetBottom() - size.y));
    Move(x, y);
  }
  if (m_view) m_view->ShowPageLayout(true);
}

// The grid is a child window that the base class destroys after this destructor has run, so its
// pointer back to the dialog is cut first. After OK or Cancel the transaction is already closed
// and nothing is restored here.
CPageSetupDialog::~CPageSetupDialog() {
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
  // A dialog taken down without OK or Cancel keeps nothing of its edits.
  if (m_transactionOpen) RestoreSettings();
}

void CPageSetupDialog::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* marginsBox = new wxStaticBoxSizer(wxVERTICAL, this, PageText("txtPrintMargins", "Margins (inches)"));
  auto* grid = new wxFlexGridSizer(2, 4, 6, 8);
  // Left, right, top, bottom: the labels, m_margins and the arrays in Fill and Collect share this
  // order, and a change in one of them alone would swap margins.
  const int ids[4] = {kIdMarginLeft, kIdMarginRight, kIdMarginTop, kIdMarginBottom};
  const wxString labels[4] = {PageText("txtPrintMarginLeft", "&Left:"), PageText("txtPrintMarginRight", "&Right:"),
                              PageText("txtPrintMarginTop", "&Top:"), PageText("txtPrintMarginBottom", "&Bottom:")};
  for (int i = 0; i < 4; ++i) {
    grid->Add(new wxStaticText(marginsBox->GetStaticBox(), wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    m_margins[i] = new wxTextCtrl(marginsBox->GetStaticBox(), ids[i], "", wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_margins[i], 0);
  }
  marginsBox->Add(grid, 0, wxALL, 6);
  top->Add(marginsBox, 0, wxEXPAND | wxALL, 8);

  auto* options = new wxStaticBoxSizer(wxVERTICAL, this, PageText("txtPrintOptions", "Print options"));
  wxWindow* box = options->GetStaticBox();
  m_preview = new wxCheckBox(box, kIdPreview, PageText("chkPreviewPrintArea", "&Preview print area"));
  options->Add(m_preview, 0, wxALL, 3);
  for (int i = 0; i < 8; ++i) {
    m_boxes[i] = new wxCheckBox(box, kBoxes[i].id, PageText(kBoxes[i].key, kBoxes[i].label));
    options->Add(m_boxes[i], 0, wxALL, 3);
  }
  auto* thresholdRow = new wxBoxSizer(wxHORIZONTAL);
  m_thresholdLabel =
      new wxStaticText(box, kIdThresholdLabel, PageText("txtPageClippingThreshold", "Page clipping &threshold (inches):"));
  m_threshold = new wxTextCtrl(box, kIdThreshold, "", wxDefaultPosition, wxSize(90, -1));
  thresholdRow->Add(m_thresholdLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  thresholdRow->Add(m_threshold, 0);
  options->Add(thresholdRow, 0, wxALL, 3);
  top->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  BuildFitRow(*top);
  BuildPageGrid(*top);

  // Realize puts the buttons in the platform's usual order, so it has to come after both have been
  // added.
  auto* buttons = new wxStdDialogButtonSizer;
  buttons->AddButton(new wxButton(this, wxID_OK, PageText("btnOK", "OK")));
  buttons->AddButton(new wxButton(this, wxID_CANCEL, PageText("btnCancel", "Cancel")));
  buttons->Realize();
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);

  // Command events climb from a control to its parents, so one handler on the dialog serves all
  // the option boxes and another the margin and threshold fields. They are bound after the
  // controls have been made.
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChange(); });
  Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChange(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(wxID_OK); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButton(wxID_CANCEL); }, wxID_CANCEL);
  // Closing by the window's frame is Cancel.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnButton(wxID_CANCEL); });
}

// Shows m_saved in the controls. ChangeValue, unlike SetValue on a text field, sends no text
// event; otherwise OnChange would run and collect controls that are not filled yet.
void CPageSetupDialog::Fill() {
  const PageSettings& s = m_saved;
  const int32_t margins[4] = {s.marginLeft, s.marginRight, s.marginTop, s.marginBottom};
  for (int i = 0; i < 4; ++i) m_margins[i]->ChangeValue(Inches(margins[i]));
  m_threshold->ChangeValue(Inches(ThresholdForDialog(s)));
  // Starts ticked whatever the view showed before, to agree with the constructor, which switches
  // the preview on.
  m_preview->SetValue(true);
  for (int i = 0; i < 8; ++i) {
    // For an inverted row the bit means "don't": with kPageNoCenterHorizontally clear, set is
    // false and the box is ticked. Collect applies the same inversion on the way back.
    const bool set = (s.flags & kBoxes[i].bit) != 0;
    m_boxes[i]->SetValue(kBoxes[i].inverted ? !set : set);
  }
  const bool easy = (s.flags & kPageEasyClipping) != 0;
  m_threshold->Enable(easy);
  m_thresholdLabel->Enable(easy);
  ShowFit();
}

// The grid holds no page data of its own: each row carries a page's address, GetCellData answers
// for the texts and OnNotify receives the edits. The columns must exist before they can be given
// titles, and the kept layout is loaded over them before the rows are added.
void CPageSetupDialog::BuildPageGrid(wxSizer& sizer) {
  auto* description = new wxStaticText(this, wxID_ANY,
                                       PageText("txtPrintDescription",
                                                "Each ZarqMap prints on sheets of its own; its row below sets how."));
  sizer.Add(description, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  m_grid = new CGridWindow(this, kIdPageGrid, 0, nullptr, wxDefaultPosition, wxSize(560, 130));
  sizer.Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  CGrid& grid = m_grid->Grid();
  grid.SetCallback(this);
  // The collection describes the properties behind the columns. The document's own comes first;
  // the static one stands in when there is no view or the document has none.
  const CCollection* collection = m_view ? m_view->GetData().GetCollection(kTypeZarqMap) : nullptr;
  if (!collection) collection = CCollectionSet::Static().GetCollection(kTypeZarqMap);
  if (ICatalogueWindows* windows = GetCatalogueWindows(); windows && collection)
    windows->SetupGrid(const_cast<CCollection&>(*collection), ToHandle(m_grid), nullptr, kPageLayoutColumns,
                       kGridNoPermanentName | kGridNoCustomTags | kGridNoSavedLayout);
  for (const PageColumnTitle& title : kPageColumnTitles) {
    const int32_t number = grid.ColumnNumberById(title.id);
    if (number < 0) continue;
    GridColumnDesc desc;
    desc.mask = kGridColDescHeader;
    // The descriptor only points at the header's characters, so the string needs a name that lives
    // until GridSetColumn has been called.
    const std::string header = PageText(title.key, title.title).utf8_string();
    desc.header = header.c_str();
    GridSetColumn(grid, number, desc);
  }
  if (!KeptPageGridLayout().IsEmpty()) GridLoadLayout(grid, KeptPageGridLayout());
  std::vector<uintptr_t> rows;
  for (CZarqMap* page : m_pages) rows.push_back(reinterpret_cast<uintptr_t>(page));
  GridSetCallbackRows(grid, rows);
}

// Answers requests for a cell's text and leaves other codes, unknown rows and cells without a
// column unanswered, with cell.answered untouched.
void CPageSetupDialog::GetCellData(int32_t code, GridCellContext& cell) {
  if (code != kGridCellDataText || !cell.row || !cell.column) return;
  CZarqMap* page = PageOfRow(m_pages, cell.row->data);
  if (!page) return;
  cell.text.Clear();
  const int32_t id = cell.column->id;
  // The two tick columns are given 1 or 0 from the property's value; the other columns show the
  // property's own text.
  if (id == P::kPrintSinglePage || id == P::kPrintLandscape) {
    PropertyValue value;
    page->GetProperty(id, value, 0);
    AppendPacked8Bit(cell.text, value.IsTrue() ? "1" : "0");
  } else {
    const PropertyText text = page->GetPropertyText(id);
    AppendPacked(cell.text, text.GetOrEmpty());
  }
  cell.answered = true;
}

// Takes what was typed in a cell into the page. It returns -1 when the value is refused, and
// kGridEditRowChanged when the page took it. NoteChange comes before SetProperty so that the open
// transaction learns of the page while it still has its old value.
intptr_t CPageSetupDialog::CommitPageCell(GridNotify& notify) {
  CZarqMap* page = PageOfRow(m_pages, notify.rowData);
  if (!page || notify.columnId <= 0 || !notify.editor) return -1;
  const std::u16string typed = notify.editor->GetText();
  // The value borrows its text from this buffer, so the buffer has to outlive the SetProperty call
  // below.
  TextBuffer packed;
  SetPackedFromWide(packed, typed.c_str());
  PropertyValue value;
  value.SetText(GetPacked(packed), kPvTextRaw);
  if (m_view) m_view->GetUndoHistory().NoteChange(page);
  const uint32_t result = page->SetProperty(notify.columnId, value, kPropFlagTyped);
  if (result != kPropOk) {
    // The editor keeps what was typed; the page keeps its value.
    if (notify.columnId == P::kPrintDimensionPaper) {
      m_refusal = PaperDimensionRefusal();
      AppMessageBox(0x30, m_refusal);
    } else if (!(result & kResultReported)) {
      // Only for a refusal that SetProperty has not already reported, so the user isn't told
      // twice.
      wxBell();
    }
    return -1;
  }
  m_refusal.clear();
  ClearPrinterMetrics();
  // One edit can alter derived columns as well, such as the number of pages or the printable area,
  // so the repaint isn't limited to the edited cell.
  m_grid->Grid().RepaintRow(-1);
  if (m_view) {
    m_view->ShowPageLayout(m_preview->GetValue());
    m_view->InvalidateAll();
  }
  ShowFit();
  return kGridEditRowChanged;
}

intptr_t CPageSetupDialog::OnNotify(GridNotify& notify) {
  switch (notify.code) {
    // The complement is taken at the full width of intptr_t, so just these two bits are cleared
    // and the rest of the grid's result passes through.
    case GN_EDITORCREATED:
      // The pages belong to the document: a protected one keeps them as
      // they are (the program's margins above still change).
      if (m_view && m_view->IsReadOnlyRefused()) return notify.result & ~intptr_t{kGridEditShow | kGridEditKeep};
      return notify.result;
    case GN_ENDEDITCOMMIT: return CommitPageCell(notify);
    // A tick has no editor and no commit step: the click itself changes the page, inside the same
    // transaction as the typed cells.
    case GN_CHECKCLICKED: {
      CZarqMap* page = PageOfRow(m_pages, notify.rowData);
      if (!page || notify.columnId <= 0) return 0;
      if (m_view && m_view->IsReadOnlyRefused()) {
        // The page was not changed, so drawing the grid again shows the page's own value in the
        // box.
        m_grid->Grid().RepaintRow(-1);
        return 0;
      }
      if (m_view) m_view->GetUndoHistory().NoteChange(page);
      page->SetPropertyBool(notify.columnId, notify.argA != 0);
      ClearPrinterMetrics();
      m_grid->Grid().RepaintRow(-1);
      if (m_view) m_view->InvalidateAll();
      ShowFit();
      return 0;
    }
    default: return notify.result;
  }
}

// Ends the step that holds all page edits: keep leaves them as one undo step, otherwise they are
// taken back. The flag is cleared first, so a later call, or the destructor, finds nothing to do.
// The extent is computed again because the pages may have changed either way.
void CPageSetupDialog::CloseTransaction(bool keep) {
  if (!m_transactionOpen || !m_view) return;
  m_transactionOpen = false;
  m_view->GetUndoHistory().EndTransactionIf(m_view, keep);
  ClearPrinterMetrics();
  m_view->RecomputeExtent();
  m_view->InvalidateAll();
}

// Accept is the only caller, so column changes made in a cancelled dialog are forgotten with it.
void CPageSetupDialog::KeepGridLayout() {
  if (!m_grid) return;
  TextBuffer& kept = KeptPageGridLayout();
  kept.Clear();
  GridWriteLayout(m_grid->Grid(), kGridLayoutProgramMask, kept);
}

// Reads the controls into out, starting from m_saved so that settings without a control here keep
// their values. It stops at the first bad number, leaving out partly filled, so callers use it
// only after true. Accept asks for a report; OnChange doesn't, since a number is often incomplete
// while it is being typed.
bool CPageSetupDialog::Collect(PageSettings& out, bool report) {
  out = m_saved;
  uint32_t flags = m_saved.flags;
  for (int i = 0; i < 8; ++i) {
    const bool ticked = m_boxes[i]->GetValue();
    const bool set = kBoxes[i].inverted ? !ticked : ticked;
    flags = set ? (flags | kBoxes[i].bit) : (flags & ~kBoxes[i].bit);
  }
  out.flags = flags;
  wxTextCtrl* edits[5] = {m_margins[0], m_margins[1], m_margins[2], m_margins[3], m_threshold};
  int32_t* targets[5] = {&out.marginLeft, &out.marginRight, &out.marginTop, &out.marginBottom, &out.threshold};
  for (int i = 0; i < 5; ++i) {
    const int32_t maximum = i == 4 ? kPageThresholdMax : kPageMarginMax;
    // A disabled threshold is not parsed, so leftover text in it cannot block OK. It gets the same
    // value that Fill showed.
    if (i == 4 && !m_threshold->IsEnabled()) {
      out.threshold = ThresholdForDialog(m_saved);
      continue;
    }
    const std::string text(edits[i]->GetValue().utf8_str());
    double inches = 0;
    const bool parsed = ParseDecimal(text, inches);
    // The upper bound lies half a thousandth above the maximum because llround takes a half
    // upwards: anything below it rounds to the maximum at most. An entry of 0.7504 gives 750.4 and
    // is stored as 750; a negative entry is refused even if it would round to 0.
    const double thousandths = inches * 1000.0;
    // Compared before rounding: a number too large for a 64-bit integer
    // (or no number at all) has no rounded value to compare.
    if (!parsed || !(thousandths >= 0 && thousandths < static_cast<double>(maximum) + 0.5)) {
      if (report) {
        m_refusal = u"Please enter a number between " + Utf8ToU16(FormatFixed(0, 3)) + u" and " +
                    Utf8ToU16(FormatFixed(maximum / 1000.0, 3)) + u".";
        AppMessageBox(0x30, m_refusal);
        // Done after the message has closed, so the focus ends on the refused field with its text
        // selected for retyping.
        edits[i]->SetFocus();
        edits[i]->SelectAll();
      }
      return false;
    }
    *targets[i] = static_cast<int32_t>(std::llround(thousandths));
  }
  return true;
}

// Applies the program's settings while the user edits. The boxes and margins are made before the
// threshold field, so testing that one pointer covers them all if an event comes while the dialog
// is still being built.
void CPageSetupDialog::OnChange() {
  if (!m_threshold) return;
  const bool easy = m_boxes[7]->GetValue();
  // Must come before Collect, which decides by the field's enabled state whether to read the
  // threshold.
  m_threshold->Enable(easy);
  m_thresholdLabel->Enable(easy);
  PageSettings live;
  // While a field holds no valid number, the last valid settings stay in force. They are live in
  // memory only: Accept saves them, and RestoreSettings replaces them with m_saved.
  if (Collect(live, false)) {
    GetPageSettings() = live;
    ClearPrinterMetrics();
  }
  if (m_view) {
    m_view->ShowPageLayout(m_preview->GetValue());
    m_view->InvalidateAll();
  }
  ShowFit();
}

// The two steps that can refuse, the open cell and the numbers, come before anything is saved or
// closed, so a refusal leaves the dialog usable and the transaction open.
bool CPageSetupDialog::Accept() {
  // A cell still being edited is taken first; a refused cell keeps the
  // dialog open.
  if (m_grid && m_grid->Grid().IsEditing() && !m_grid->Grid().EndEdit(kGridEndCommit, false)) return false;
  PageSettings s;
  if (!Collect(s, true)) return false;
  m_refusal.clear();
  GetPageSettings() = s;
  SavePageSettings();
  ClearPrinterMetrics();
  KeepGridLayout();
  // The preview belongs to the dialog, so the view returns to its earlier state whatever the box
  // says now.
  if (m_view) m_view->ShowPageLayout(m_layoutWasShown);
  CloseTransaction(true);
  return true;
}

// An open cell is cancelled first, so that its text cannot reach a page once the transaction has
// ended. The settings and the view's layout state are back in place before CloseTransaction
// computes the extent and redraws.
void CPageSetupDialog::RestoreSettings() {
  if (m_grid && m_grid->Grid().IsEditing()) m_grid->Grid().EndEdit(kGridEndCancel, false);
  GetPageSettings() = m_saved;
  ClearPrinterMetrics();
  if (m_view) m_view->ShowPageLayout(m_layoutWasShown);
  CloseTransaction(false);
}

void CPageSetupDialog::OnButton(int id) {
  if (id == wxID_OK) {
    if (!Accept()) return;
  } else {
    RestoreSettings();
  }
  // EndModal may be called only on a dialog that is shown modally; one shown without ShowModal is
  // hidden instead, and its owner remains responsible for destroying it.
  if (IsModal()) {
    EndModal(id);
  } else {
    Hide();
  }
}

bool RunPageSetup(CZarqView& view) {
  // The sheets are measured on the printer: without one there is nothing
  // to set up.
  if (!GetPrinterMetrics().valid) {
    AppMessageBox(MB_ICONWARNING | MB_OK,
                  FromWxString(PageText("msgPrinterDriverMissing",
                                        "No printer is installed. Install a printer (or its driver) before setting "
                                        "up the pages.")));
    return false;
  }
  // A view without a frame uses its canvas as the parent. The dialog lives on the stack, so its
  // destructor runs before control returns to the caller.
  CPageSetupDialog dialog(view.GetFrame() ? static_cast<wxWindow*>(view.GetFrame()) : view.Canvas(), &view);
  return dialog.ShowModal() == wxID_OK;
}

// ---------------------------------------------------------------------------
// Fitting the view's page to sheets

void CPageSetupDialog::BuildFitRow(wxSizer& sizer) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, PageText("txtThisPage", "This page"));
  wxWindow* parent = box->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, PageText("txtPrintFit", "&Print:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The position of an entry is its FitMode: the handlers cast the selection to the enum and
  // ShowFit selects by it. The entries must therefore stay in the order scale, across, down.
  m_fitMode = new wxChoice(parent, kIdFitMode);
  m_fitMode->Append(PageText("txtFitScale", "At a scale of (%)"));
  m_fitMode->Append(PageText("txtFitAcross", "Fit to pages across"));
  m_fitMode->Append(PageText("txtFitDown", "Fit to pages down"));
  row->Add(m_fitMode, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // One field serves all three modes, as a percentage or as a number of pages. ShowFit clamps to
  // the same range of 1 to 1000, so the two have to change together.
  m_fitValue = CreateSpinCtrl(parent, kIdFitValue, 110, 1, 1000, 100);
  row->Add(m_fitValue, 0, wxALIGN_CENTER_VERTICAL);
  box->Add(row, 0, wxALL, 3);
  m_fitSheets = new wxStaticText(parent, kIdFitSheets, "");
  box->Add(m_fitSheets, 0, wxEXPAND | wxALL, 3);
  sizer.Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  const bool enabled = m_view && m_view->GetCurrentZarqMap();
  m_fitMode->Enable(enabled);
  m_fitValue->Enable(enabled);
  // m_showingFit is set while ShowFit fills these controls. Without the test, an event caused by
  // that filling would be taken for the user's choice and written to the page again.
  m_fitMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    if (!m_showingFit) SetFit(static_cast<FitMode>(m_fitMode->GetSelection()), m_fitValue->GetValue());
  });
  m_fitValue->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
    if (!m_showingFit) SetFit(static_cast<FitMode>(m_fitMode->GetSelection()), m_fitValue->GetValue());
  });
  // Typing a number applies it too, once it is one the spin takes.
  m_fitValue->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    // Skip lets the event travel on, to the control's own handling and up to the dialog's text
    // handler.
    event.Skip();
    // Each keystroke counts: typing 1500 offers 1, 15 and 150 to SetFit, while 1500 itself exceeds
    // the maximum and is not applied.
    long typed = 0;
    if (!m_showingFit && event.GetString().ToLong(&typed) && typed >= m_fitValue->GetMin() &&
        typed <= m_fitValue->GetMax())
      SetFit(static_cast<FitMode>(m_fitMode->GetSelection()), static_cast<int32_t>(typed));
  });
}

// Changes the view's current page, whichever grid row is selected, by setting the one property
// that belongs to the mode. If the page refuses the value, nothing is refreshed; otherwise the
// grid, the preview and the sheet count all follow.
void CPageSetupDialog::SetFit(FitMode mode, int32_t value) {
  CZarqMap* page = m_view ? m_view->GetCurrentZarqMap() : nullptr;
  if (!page || value < 1) return;
  const int32_t id = mode == kFitAcross ? P::kPrintPagesHorizontal
                     : mode == kFitDown ? P::kPrintPagesVertical
                                        : P::kPrintScale;
  m_view->GetUndoHistory().NoteChange(page);
  // The value borrows the text: it must outlive the call.
  const std::string digits = std::to_string(value);
  PropertyValue text;
  text.SetText(digits.c_str());
  if (page->SetProperty(id, text, 0) != kPropOk) return;
  ClearPrinterMetrics();
  if (m_grid) m_grid->Grid().RepaintRow(-1);
  m_view->ShowPageLayout(m_preview->GetValue());
  m_view->InvalidateAll();
  ShowFit();
}

wxString CPageSetupDialog::SheetsText() const {
  CZarqMap* page = m_view ? m_view->GetCurrentZarqMap() : nullptr;
  if (!page) return {};
  m_view->GetPrintPageBounds();
  const TileGrid grid = ComputeTiles(*page);
  // A grid beyond the limit is described in words, before its tile count is used or its tiles are
  // searched for ink.
  if (grid.tooMany)
    return PageText("txtTooManySheets", "More sheets than the program prints: choose fewer pages or a smaller scale.");
  const uint32_t flags = GetPageSettings().flags;
  // The count has 64 bits but the text's argument has 32, so it is capped at INT32_MAX; a plain
  // cast could turn a large count negative.
  const int64_t sheets = grid.TileCount();
  wxString text = PageTextFormat("txtSheets3", "{0} sheets ({1} across, {2} down) at {3}%",
                                 {FormatArg(static_cast<int32_t>(std::min<int64_t>(sheets, INT32_MAX))),
                                  FormatArg(grid.across), FormatArg(grid.down), FormatArg(grid.scale)});
  if (flags & kPageSkipBlankPages) {
    // Tiles are searched for ink only when blank ones are to be skipped. A page with nothing on it
    // still reports 1, not 0.
    const size_t inked = TilesWithInk(m_view->GetData(), m_view->GetPageIndex(), grid, flags).size();
    text += PageTextFormat("txtSheetsWithInk0", ", {0} with ink (blank ones are skipped)",
                           {FormatArg(static_cast<int32_t>(std::max<size_t>(inked, 1)))});
  }
  return text;
}

// Brings the fit row in line with the page after any change, wherever it was made. OnChange may
// call it before the row exists, hence the test of the pointers.
void CPageSetupDialog::ShowFit() {
  if (!m_fitMode || !m_fitSheets) return;
  m_showingFit = true;
  CZarqMap* page = m_view ? m_view->GetCurrentZarqMap() : nullptr;
  if (page) {
    const PageLayoutChoice choice = ReadLayoutChoice(*page);
    const TileGrid grid = ComputeTiles(*page);
    // Pages across win over pages down, and the scale applies when neither is set: across 0 with
    // down 2 selects kFitDown. The number shown comes from the computed grid, so it is what the
    // page really gets.
    const FitMode mode = choice.across > 0 ? kFitAcross : choice.down > 0 ? kFitDown : kFitScale;
    m_fitMode->SetSelection(mode);
    const int32_t value = mode == kFitAcross ? grid.across : mode == kFitDown ? grid.down : grid.scale;
    // A field that already holds the number is left alone, so that typing is not disturbed by its
    // own result. A computed scale of 1200 is shown as 1000, the most the field takes.
    if (m_fitValue->GetValue() != std::clamp(value, 1, 1000)) m_fitValue->SetValue(std::clamp(value, 1, 1000));
  }
  m_fitSheets->SetLabel(SheetsText());
  m_showingFit = false;
  // The new text may be longer or shorter than the old one, so the controls are arranged again.
  Layout();
}
