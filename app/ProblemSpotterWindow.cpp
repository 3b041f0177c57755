/*
 * Lists the problems found in a document in a grid window, at most one window per document, and
 * shows their count in the status bar. The window keeps a copied key for each row instead of the
 * record, because the records are made anew as the document changes; a click looks the record up
 * again by that key before selecting an object or running a fix. Relisting is driven by the
 * document's change counter, compared at idle time. The window must be detached before its
 * document goes, since the table of windows is keyed by the document's address.
 */
#include "app/ProblemSpotterWindow.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include <map>
#include <unordered_set>

#include "app/AppShell.h"
#include "app/CommandRegistry.h"
#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "app/TableLayoutWindow.h"
#include "app/ZarqView.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/drawn/DrawObject.h"
#include "document/files/TextExport.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/families/PedigreeLink.h"
#include "objects/search/ObjectSearch.h"

namespace {

// Open adds an entry and Detach erases it. An entry left behind would let a later document at the
// same address find a window that is not its own.
std::map<const CZarqDocument*, CProblemSpotterDlg*>& Spotters() {
  static std::map<const CZarqDocument*, CProblemSpotterDlg*> windows;
  return windows;
}

std::u16string Packed(const char* packed) {
  std::u16string out;
  if (packed) AppendPackedToWide(out, packed);
  return out;
}

// The name column: the kind's "Name" property, else its first default
// column that is not the ID.
std::u16string NameOf(CGlobal& global, IRuntimeObject* object) {
  // Empty text comes back for a null object, a type without a collection, or a kind with no usable
  // column.
  if (!object) return {};
  const CCollection* collection = global.GetCollection(object->GetTypeCode());
  if (!collection) return {};
  int32_t id = collection->GetPropertyIdByName("Name");
  // The column list ends at an entry with id 0. With no "Name" property and default columns 1, 5,
  // 7, 0 the loop passes over 1, takes 5 and stops, as id is then above 0.
  for (const ColumnDef* column = collection->GetDefaultColumns(); id <= 0 && column && column->id; ++column)
    if (column->id != 1) id = column->id;
  if (id <= 0) return {};
  TextBuffer text;
  global.GetPropertyText(*object, id, kTextExportDisplayFlags, text);
  return Packed(GetPacked(text));
}

// The ID shown for an object; a pedigree link shows its individual's.
std::u16string IdOf(IRuntimeObject* object) {
  // A pedigree link without an individual falls through and shows its own ID.
  if (!object) return {};
  if (object->GetTypeCode() == kTypePedigreeLink)
    if (CNodeObject* individual = static_cast<CPedigreeLink*>(object)->GetIndividual()) return ObjectIdText(individual);
  return ObjectIdText(object);
}

std::u16string PageOf(CGlobal& global, IRuntimeObject* object) {
  auto* drawn = object ? static_cast<CDrawObject*>(object->QueryKind(kKindDrawObject)) : nullptr;
  if (!drawn) return {};
  return Packed(global.GetPageName(drawn->GetPageIndex()));
}

// Type codes and IDs are compared as well as the pointers, because a new object may be given the
// address of a deleted one. The text counts too, so a problem whose message changed is a different
// row.
bool SameKey(const ProblemKey& a, const ProblemKey& b) {
  return a.object == b.object && a.related == b.related && a.fixLink == b.fixLink && a.kind == b.kind &&
         a.text == b.text && a.objectType == b.objectType && a.relatedType == b.relatedType && a.objectId == b.objectId &&
         a.relatedId == b.relatedId;
}

// The count the status pane shows, -1 for none.
int32_t g_paneCount = -1;

}  // namespace

std::u16string ProblemSpotterCaption(int32_t count, bool selection, const std::u16string& documentTitle) {
  char number[32];
  FormatInteger(number, count, kFormatThousands);
  std::u16string text = selection ? u"Problem Spotter found %D potential problems from selection"
                                  : u"Problem Spotter found %D potential problems from document #W";
  // The number goes in before the title, so a title that itself contains %D stays as it is. Both
  // texts hold %D, which is why this find needs no check; only the document text holds #W.
  text.replace(text.find(u"%D"), 2, Utf8ToU16(number));
  if (const size_t at = text.find(u"#W"); at != std::u16string::npos) text.replace(at, 2, documentTitle);
  return text;
}

std::u16string ProblemPaneText(int32_t count) {
  // Covers -1 (no count to show) as well as 0: the pane is blank in both cases.
  if (count <= 0) return {};
  // A bare number in the status bar tells the user nothing: it says what
  // it counts.
  if (count == 1) {
    const char* one = GetDictionaryText("Messages", "txtStatusBarProblemOne");
    return Utf8ToU16(one ? one : "1 problem");
  }
  char number[32];
  FormatInteger(number, count, kFormatThousands);
  // A translated text may lack the {0} mark; it is then shown without the number. With the
  // fallback text a count of 5 gives "5 problems".
  const char* many = GetDictionaryText("Messages", "txtStatusBarProblems0");
  std::u16string text = Utf8ToU16(many ? many : "{0} problems");
  if (const size_t at = text.find(u"{0}"); at != std::u16string::npos) text.replace(at, 3, Utf8ToU16(number));
  return text;
}

CProblemSpotterDlg* CProblemSpotterDlg::Find(const CZarqDocument& document) {
  auto found = Spotters().find(&document);
  return found == Spotters().end() ? nullptr : found->second;
}

// The new window is neither filled nor shown here; ShowFor does both. The main frame is its
// parent.
CProblemSpotterDlg* CProblemSpotterDlg::Open(CZarqDocument& document) {
  if (CProblemSpotterDlg* window = Find(document)) return window;
  auto* window = new CProblemSpotterDlg(document, CMainFrame::Get());
  Spotters()[&document] = window;
  return window;
}

CProblemSpotterDlg::CProblemSpotterDlg(CZarqDocument& document, wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Problem Spotter", wxDefaultPosition, wxSize(1400, 380),
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_document(&document),
      m_global(&document.Global()) {
  SetName("ProblemSpotter");
  auto* panel = new wxPanel(this);
  m_grid = new CGridWindow(panel, 2042);
  CGrid& grid = m_grid->Grid();
  // From here on the grid reports clicks to OnNotify; the destructor takes the callback back.
  grid.SetCallback(this);
  grid.SetStyle(kGridStyleFullRow | kGridStyleNoHistory, kGridStyleFullRow | kGridStyleNoHistory);
  struct Column {
    const char* header;
    uint32_t width;
  };
  // The message and fix columns take their widest texts: a
  // family missing on a map names two maps and an individual, and a cut
  // message says nothing.
  const Column columns[kProblemColumnCount] = {
      {"#", GridWidthWord(kGridWidthPixels, 40)},       {"Name", GridWidthWord(kGridWidthPixels, 160)},
      {"ID", GridWidthWord(kGridWidthPixels, 60)},      {"ZarqMap", GridWidthWord(kGridWidthPixels, 90)},
      {"Kind", GridWidthWord(kGridWidthPixels, 60)},    {"Problem", GridWidthWord(kGridWidthBestFit, 460)},
      {"Related", GridWidthWord(kGridWidthPixels, 60)}, {"Fix", GridWidthWord(kGridWidthBestFit, 120)},
  };
  for (int32_t i = 0; i < kProblemColumnCount; ++i) {
    GridColumnDesc desc;
    desc.mask = kGridColDescId | kGridColDescFlags | kGridColDescHeader | kGridColDescWidth;
    // Column ids are the column constants plus one. Code that gets an id from a hit test must
    // allow for it: OnNotify subtracts one, the hand cursor test below adds one.
    desc.id = i + 1;
    desc.header = columns[i].header;
    desc.widthWord = columns[i].width;
    // No editor: the cells are read as they are (and drawn as plain text,
    // not greyed as refused).
    desc.flagsMask = kGridColRightAligned;
    desc.flagsValue = i == kProblemColumnRow ? kGridColRightAligned : 0;
    grid.InsertColumn(i, &desc);
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_grid, 1, wxEXPAND | wxALL, 4);
  panel->SetSizer(sizer);
  Bind(wxEVT_CLOSE_WINDOW, &CProblemSpotterDlg::OnClose, this);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    // A hidden window is not relisted, so document changes cost nothing until it shows again.
    // Relist stores the new counter, which keeps this from running at each idle event; after
    // Detach m_global is null and nothing happens.
    if (m_global && IsShown() && m_global->GetChangeCounter() != m_listStamp) Relist();
  });
  // The hand over the fix column.
  m_grid->Canvas()->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    GridHitInfo hit;
    hit.x = event.GetX(), hit.y = event.GetY();
    const int32_t row = m_grid->Grid().HitTest(hit);
    // The row is checked against the list before m_keys is indexed, as the hit test gives a
    // negative row outside the rows.
    const bool hand = row >= 0 && hit.columnId == kProblemColumnFix + 1 && row < RowCount() &&
                      m_keys[static_cast<size_t>(row)].fixLink != nullptr;
    m_grid->Canvas()->SetCursor(hand ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  });
}

CProblemSpotterDlg::~CProblemSpotterDlg() {
  // The grid is a child window and is destroyed only after this body, by the base class, so it is
  // still valid here but must not call back into a half-destroyed frame.
  m_grid->Grid().SetCallback(nullptr);
  Detach();
}

// Cuts the window off from its document; the other methods test m_document or m_global and then do
// nothing. A second call returns at once, which the destructor relies on after
// CloseProblemSpotter. The map entry has to go first, while m_document still holds its key.
void CProblemSpotterDlg::Detach() {
  if (!m_document) return;
  Spotters().erase(m_document);
  m_document = nullptr;
  m_global = nullptr;
  m_keys.clear();
  m_selection.clear();
  m_hasClicked = false;
}

CZarqView* CProblemSpotterDlg::View() const {
  if (!m_document) return nullptr;
  // The active view is preferred so that a click acts in the window the user is working in; a view
  // of another document does not count. The result may be null.
  if (CZarqView* active = CZarqView::GetActive(); active && active->GetZarqDocument() == m_document) return active;
  return dynamic_cast<CZarqView*>(m_document->GetFirstView());
}

void CProblemSpotterDlg::ShowFor(const PtrArray& selection) {
  m_selection.clear();
  // Type and ID are stored beside each pointer so that Relist can tell whether the object is still
  // the same living one before using it.
  for (void* item : selection)
    if (auto* object = static_cast<IRuntimeObject*>(item))
      m_selection.push_back(Ref{object, object->GetTypeCode(), ObjectIdText(object)});
  // An empty selection means the whole document, so the selection command with nothing selected
  // lists everything.
  m_forSelection = !selection.IsEmpty();
  m_listStamp = 0xFFFFFFFF;
  Relist();
  Iconize(false);
  // The first time over the main window's diagram, below its title and
  // menu bar; later where the user left it.
  if (!IsShown() && !m_placed) {
    m_placed = true;
    PlaceOverOwner(*this, GetParent());
  }
  Show();
  Raise();
}

void CProblemSpotterDlg::Relist() {
  if (!m_global) return;
  CGlobal& global = *m_global;
  const std::vector<ProblemRecord>& records = GetProblems(global);
  // Read after GetProblems, so that a counter moved while the list was being made does not count
  // as a new change.
  m_listStamp = global.GetChangeCounter();
  // These point into the records above and are used only within this call; m_keys holds what must
  // last longer.
  std::vector<const ProblemRecord*> shown;
  if (m_forSelection) {
    PtrArray living;
    // Objects that are gone are passed over but stay in m_selection, so the check is made afresh
    // at each relisting.
    for (const Ref& ref : m_selection)
      if (IsSameLivingObject(global, ref.object, ref.typeCode, ref.id)) living.Add(ref.object);
    FilterProblemsBySelection(records, living, shown);
  } else {
    for (const ProblemRecord& record : records) shown.push_back(&record);
  }
  CGrid& grid = m_grid->Grid();
  grid.DeleteAllRows(true);
  // Emptied together with the grid rows: row n of the grid is always m_keys[n], and clicks and
  // fixes depend on that.
  m_keys.clear();
  bool anyFix = false;
  int32_t selectRow = -1;
  for (const ProblemRecord* record : shown) {
    const int32_t row = static_cast<int32_t>(m_keys.size());
    m_keys.push_back(MakeProblemKey(*record));
    // Finds the row last clicked again after a rebuild, even if it moved, say from row 4 to row 2
    // once two problems above it are solved.
    if (m_hasClicked && SameKey(m_keys.back(), m_clicked)) selectRow = row;
    anyFix = anyFix || record->HasFix();
    const std::string texts[kProblemColumnCount] = {
        std::to_string(row + 1),
        U16ToUtf8(NameOf(global, record->object)),
        U16ToUtf8(IdOf(record->object)),
        U16ToUtf8(PageOf(global, record->object)),
        record->IsDisplay() ? "Display" : "Data",
        U16ToUtf8(record->text),
        U16ToUtf8(IdOf(record->related)),
        record->HasFix() ? "\tClick to fix the problem" : "",
    };
    // Only pointers into texts, so the row must be added before texts goes out of scope at the end
    // of this pass.
    const char* pointers[kProblemColumnCount];
    for (int32_t i = 0; i < kProblemColumnCount; ++i) pointers[i] = texts[i].c_str();
    grid.AddRowTexts(pointers, kProblemColumnCount, static_cast<uintptr_t>(row + 1));
  }
  grid.ShowColumn(kProblemColumnFix, !anyFix);
  if (selectRow >= 0) grid.SetCurrentState(selectRow, selectRow, 0, 0);
  grid.Relayout();
  m_grid->Refresh();
  SetTitle(ToWxString(CaptionText()));
}

std::u16string CProblemSpotterDlg::CaptionText() const {
  std::u16string title = m_document ? Utf8ToU16(m_document->TitleText()) : std::u16string();
  return ProblemSpotterCaption(RowCount(), m_forSelection, title);
}

void CProblemSpotterDlg::ClickCell(int32_t row, int32_t column) {
  // The click arrives later through CallAfter, when the list may have become shorter or the
  // document may be detached.
  if (!m_global || row < 0 || row >= RowCount()) return;
  // A copy, not a reference: FixRow and Relist empty m_keys while the key is still needed.
  const ProblemKey key = m_keys[static_cast<size_t>(row)];
  m_clicked = key;
  m_hasClicked = true;
  if (column == kProblemColumnFix && key.fixLink) {
    FixRow(row);
    return;
  }
  // The record is looked up again: its objects may have gone meanwhile.
  const ProblemRecord* record = FindProblem(*m_global, key);
  if (!record) {
    Relist();
    return;
  }
  // A click in the related column goes to the related object; without one, and in the other
  // columns, it goes to the problem's own object.
  IRuntimeObject* target = column == kProblemColumnRelated && record->related ? record->related : record->object;
  CZarqView* view = View();
  if (!view || !target) return;
  // Objects that are not drawn on the diagram cannot be selected there, so the click only marks
  // the row as the last one clicked.
  if (IRuntimeObject* drawn = target->QueryKind(kKindDrawObject)) {
    PtrArray list;
    list.Add(drawn);
    view->SelectObjects(list, true);
  }
}

bool CProblemSpotterDlg::FixRow(int32_t row) {
  if (!m_global || row < 0 || row >= RowCount()) return false;
  const ProblemKey key = m_keys[static_cast<size_t>(row)];
  CZarqView* view = View();
  // A fix changes the document: refused on a protected one, as the diagram
  // refuses its edits.
  if (view && view->IsReadOnlyRefused()) return false;
  const ProblemFixResult result = ProblemFix(*m_global, key, view);
  if (result == ProblemFixResult::kFixed) m_global->SetModified();
  // Relisted whatever the result, since a fix that failed may mean that the row is out of date.
  // Only a fix that succeeded marks the document as modified.
  Relist();
  return result == ProblemFixResult::kFixed;
}

intptr_t CProblemSpotterDlg::OnNotify(GridNotify& notify) {
  if (notify.code == GN_CLICK && notify.argA) {
    const auto* hit = reinterpret_cast<const GridHitInfo*>(notify.argA);
    const int32_t row = hit->rowIndex;
    const int32_t column = hit->columnId - 1;
    // Put off until the grid has finished its notification, because ClickCell may delete all its
    // rows. Row and column are copied out first, as the hit info belongs to the notification.
    CallAfter([this, row, column] { ClickCell(row, column); });
  }
  return notify.result;
}

void CProblemSpotterDlg::OnClose(wxCloseEvent& event) {
  // The user's close only hides the window, so its list, place and last clicked row are there when
  // it is opened again. Once detached, or when the close cannot be refused, the default handling
  // destroys it.
  if (event.CanVeto() && m_document) {
    Hide();
    event.Veto();
    return;
  }
  event.Skip();
}

void ShowProblemSpotter(CZarqView& view, bool selection) {
  CZarqDocument* document = view.GetZarqDocument();
  if (!document) return;
  CProblemSpotterDlg* window = CProblemSpotterDlg::Open(*document);
  PtrArray none;
  window->ShowFor(selection ? view.GetSelection() : none);
}

void CloseProblemSpotter(CZarqDocument& document) {
  if (CProblemSpotterDlg* window = CProblemSpotterDlg::Find(document)) {
    // Detached first because Destroy on a frame is delayed: idle events may still reach the window
    // after the document has gone.
    window->Detach();
    window->Destroy();
  }
}

// ---------------------------------------------------------------------------
// The status pane

int32_t ProblemPaneCount() { return g_paneCount; }

void UpdateProblemPane() {
  // Stays -1 without an active view or when the automatic check is switched off, and then no
  // problem list is made.
  int32_t count = -1;
  CZarqView* view = CZarqView::GetActive();
  if (view && view->GetZarqDocument() && !(GetAppFlags() & kAppFlagNoAutoProblemSpotter)) {
    // The list is made again only when the document changed since.
    count = static_cast<int32_t>(GetProblems(view->GetData()).size());
  }
  // Avoids repainting the pane when nothing changed. -1 and 0 are different counts here although
  // both show a blank pane.
  if (count == g_paneCount) return;
  g_paneCount = count;
  // The pane shows through the status bar the main window installed.
  if (IStatusBar* bar = InstallStatusBar(nullptr)) {
    // Installing null hands back the current bar and leaves none installed, so it must be put back
    // before anything else uses it.
    InstallStatusBar(bar);
    bar->SetPaneText(1, ProblemPaneText(count));
    RefreshProblemPane();
  }
}

// The visible flag in the document's data remembers which windows were open. Hide and show calls
// must alternate: a second hide finds the window already hidden and clears the flag, so the next
// show would not bring it back.
void HideProblemSpottersWithDocuments(bool hide) {
  for (const auto& [document, window] : Spotters()) {
    if (!window || !window->m_global) continue;
    CGlobal& global = *window->m_global;
    if (hide) {
      const bool shown = window->IsShown();
      global.SetProblemFlags(shown ? global.GetProblemFlags() | kProblemWindowVisible
                                   : global.GetProblemFlags() & ~kProblemWindowVisible);
      if (shown) window->Hide();
    } else if (global.GetProblemFlags() & kProblemWindowVisible) {
      global.SetProblemFlags(global.GetProblemFlags() & ~kProblemWindowVisible);
      window->Show();
    }
  }
}

void BindProblemPaneDoubleClick(wxStatusBar& bar) {
  // Capturing the bar by reference is sound because the handler is bound to the bar itself and
  // goes with it. Pane 1 is the one UpdateProblemPane writes.
  bar.Bind(wxEVT_LEFT_DCLICK, [&bar](wxMouseEvent& event) {
    event.Skip();
    wxRect pane;
    if (!bar.GetFieldRect(1, pane) || !pane.Contains(event.GetPosition())) return;
    if (CZarqView* view = CZarqView::GetActive(); view && view->GetZarqDocument()) ShowProblemSpotter(*view, false);
  });
}

// ---------------------------------------------------------------------------
// Its commands: the whole document, or the selection.

namespace {

bool RunProblemSpotter(CZarqView& view, int32_t) {
  ShowProblemSpotter(view, false);
  return true;
}

bool RunProblemSpotterSelection(CZarqView& view, int32_t) {
  ShowProblemSpotter(view, true);
  return true;
}

}  // namespace

// Neither command asks for a selection; with none, the second lists the whole document, as ShowFor
// decides.
std::vector<CommandInfo> ProblemSpotterCommandRows() {
  constexpr EditPolicy kViewOnly = EditPolicy::kViewOnly;
  return {
      EditingRow(kCmdProblemSpotter, "ProblemSpotter", kViewOnly, NeedsNothing, RunProblemSpotter),
      EditingRow(kCmdProblemSpotterSelection, "ProblemSpotterSelection", kViewOnly, NeedsNothing,
                 RunProblemSpotterSelection),
  };
}

namespace {

// The entries name the commands by the same strings as ProblemSpotterCommandRows, so a renamed
// command has to change in both places.
const MenuLayout kProblemSpotterLayout{"AppendProblemSpotterMenuItems", {{"ProblemSpotter"},
                                                                         {"ProblemSpotterSelection"}}};

}  // namespace

void AppendProblemSpotterMenuItems(wxMenu& menu) {
  AppendMenuLayout(menu, kProblemSpotterLayout);
}
