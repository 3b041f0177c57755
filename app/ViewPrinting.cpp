// The diagram view's printing commands and its page-layout display: Print,
// Print Preview, Print Setup, Page Setup and "Display Page Layout".
#include <wx/printdlg.h>

#include <algorithm>
#include <string>

#include "app/DiagramPrintout.h"
#include "app/DocumentWindows.h"
#include "app/PageSetupDialog.h"
#include "app/ZarqView.h"
#include "app/CommandRegistry.h"
#include "controls/WindowUtils.h"
#include "foundation/services/Messages.h"
#include "document/Global.h"
#include "document/pages/PrintTiles.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/PenBrushCache.h"
#include "foundation/text/Unicode.h"

namespace {

enum : int {
  kCmdPrintSetup = WxCommandId(57606),
  kCmdPrint = WxCommandId(57607),
  kCmdPrintPreview = WxCommandId(57609),
  kCmdPageSetup = 1044,
  kCmdDisplayPageLayout = 4168,
};

// A dotted or dashed line: Cairo's pens here are solid, so the pattern is
// drawn as segments.
void PatternLine(IDrawDevice& device, POINT a, POINT b, int32_t on, int32_t off) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t length = std::max<int64_t>(std::llabs(dx), std::llabs(dy));
  if (length == 0 || on <= 0) return;
  for (int64_t t = 0; t < length; t += on + off) {
    const int64_t e = std::min(length, t + on);
    device.MoveTo(static_cast<int32_t>(a.x + dx * t / length), static_cast<int32_t>(a.y + dy * t / length));
    device.LineTo(static_cast<int32_t>(a.x + dx * e / length), static_cast<int32_t>(a.y + dy * e / length));
  }
}

void Text(IDrawDevice& device, int32_t x, int32_t y, uint32_t align, COLORREF colour, const std::string& text) {
  const std::u16string wide = Utf8ToU16(text);
  device.SetTextAlign(align);
  device.SetTextColor(colour);
  device.SetBkMode(TRANSPARENT);
  device.ExtTextOut(x, y, 0, nullptr, wide.data(), static_cast<int32_t>(wide.size()));
}

}  // namespace

// The print area over the page: the mosaic's tiles dotted, the drawing's
// rectangle dashed in dark blue, the two aspect ratios above and below.
void DrawPrintAreaPreview(IDrawDevice& device, const TileGrid& grid, const PrinterMetrics& metrics, uint32_t flags) {
  const RECT mosaic = MosaicRect(grid, flags);
  const int32_t dot = std::max(2, grid.tileWidth / 200);
  {
    ScopedPen pen(device, GetCachedPen(0x000000, 0));
    const int32_t across = std::min(grid.across, 2000), down = std::min(grid.down, 2000);
    for (int32_t i = 0; i <= across; ++i) {
      const int32_t x = static_cast<int32_t>(mosaic.left + int64_t{i} * grid.tileWidth);
      PatternLine(device, {x, mosaic.top}, {x, mosaic.bottom}, dot, dot);
    }
    for (int32_t j = 0; j <= down; ++j) {
      const int32_t y = static_cast<int32_t>(mosaic.top + int64_t{j} * grid.tileHeight);
      PatternLine(device, {mosaic.left, y}, {mosaic.right, y}, dot, dot);
    }
  }
  {
    ScopedPen pen(device, GetCachedPen(0x800000, 0));
    const RECT& d = grid.document;
    const POINT corners[] = {{d.left, d.top}, {d.right, d.top}, {d.right, d.bottom}, {d.left, d.bottom}};
    for (int i = 0; i < 4; ++i) PatternLine(device, corners[i], corners[(i + 1) % 4], dot * 4, dot * 2);
  }
  const int32_t centre = static_cast<int32_t>((int64_t{mosaic.left} + mosaic.right) / 2);
  Text(device, centre, mosaic.top - 4, TA_BOTTOM | TA_CENTER, 0x000000, PrinterAspectText(grid, metrics));
  Text(device, centre, grid.document.bottom + 4, TA_TOP | TA_CENTER, 0x800000, DocumentAspectText(grid));
}

void CZarqView::DrawPageLayout(CDrawContext& dc) {
  CZarqMap* page = GetCurrentZarqMap();
  if (!page || !dc.Device()) return;
  PageBounds();
  const TileGrid grid = ComputeTiles(*page);
  DrawPrintAreaPreview(*dc.Device(), grid, GetPrinterMetrics(), GetPageSettings().flags);
}

void CZarqView::DrawPageForOutput(IDrawDevice& device) {
  CGlobal& data = GetData();
  DrawViewState state;
  state.document = data.GetDrawDocument();
  state.document.outputState = true;
  state.options[0] = m_displayFormat;
  state.options[1] = m_displayMode;
  // Paper shows neither the grid nor the screen's markers.
  state.options[2] = m_displayFlags & ~(kDisplayGridLines | kDisplayMarkers);
  state.zoom = 100;
  CDrawContext dc;
  dc.SetBackground(0xFFFFFF);
  dc.BeginView(state, device, false);
  data.DrawPage(dc, m_page);
  dc.End();
}

void CZarqView::ShowPageLayout(bool on) {
  const uint32_t flags = on ? (m_viewFlags | kViewStatePageLayout) : (m_viewFlags & ~kViewStatePageLayout);
  if (flags == m_viewFlags) return;
  m_viewFlags = flags;
  InvalidateAll();
}

namespace {

bool RunPrint(CommandTarget& target, int) {
  target.view->PrintPage(false);
  return true;
}
bool RunPrintPreview(CommandTarget& target, int) {
  target.view->PrintPage(true);
  return true;
}
bool RunPrintSetup(CommandTarget& target, int) {
  target.view->ShowPrintSetup();
  return true;
}
bool RunPageSetup(CommandTarget& target, int) {
  target.view->ShowPageSetup();
  return true;
}
// One print job at a time: the printing commands wait for the running one.
void QueryNotPrinting(CommandTarget&, wxUpdateUIEvent& event) { event.Enable(!CDiagramPrintout::IsPrinting()); }

bool RunPageLayout(CommandTarget& target, int) {
  target.view->ShowPageLayout(!target.view->IsPageLayoutShown());
  return true;
}
void QueryPageLayout(CommandTarget& target, wxUpdateUIEvent& event) { event.Check(target.view->IsPageLayoutShown()); }

}  // namespace

std::vector<CommandInfo> PrintCommandRows() {
  constexpr auto kView = CommandScope::kView;
  // The page's orientation from Print Setup and the page's settings from
  // Page Setup are one step each, of their own.
  constexpr auto kOwn = UndoPolicy::kOwn;
  constexpr auto kAllowed = ReadOnlyPolicy::kAllowed;
  return {
      {kCmdPrint, "FilePrint", kView, RunPrint, QueryNotPrinting, UndoPolicy::kNone, kAllowed, "Ctrl+P"},
      {kCmdPrintPreview, "FilePrintPreview", kView, RunPrintPreview, QueryNotPrinting},
      {kCmdPrintSetup, "FilePrintSetup", kView, RunPrintSetup, QueryNotPrinting, kOwn},
      {kCmdPageSetup, "FilePageSetup", kView, RunPageSetup, QueryNotPrinting, kOwn},
      {kCmdDisplayPageLayout, "DisplayPageLayout", kView, RunPageLayout, QueryPageLayout},
  };
}

void CZarqView::PrintPage(bool preview) {
  if (CDiagramPrintout::IsPrinting()) return;
  CZarqMap* page = GetCurrentZarqMap();
  if (!page) return;
  // The printer takes the page's orientation before the job lays it out.
  SetPrinterOrientation(PageOrientation(*page));
  PageBounds();
  const TileGrid grid = ComputeTiles(*page);
  if (grid.tooMany) {
    AppMessageBox(0x30, u"This ZarqMap would be printed on more than 100,000 pages. Choose a larger scale or "
                           u"fewer pages across or down in Page Setup.");
    return;
  }
  wxPrintDialogData dialogData(ProgramPrintData());
  if (preview) {
    auto* printPreview = new wxPrintPreview(new CDiagramPrintout(*this), new CDiagramPrintout(*this), &dialogData);
    if (!printPreview->IsOk()) {
      delete printPreview;
      return;
    }
    // Owned by the main window itself, not by the document's page of it:
    // the preview disables the other windows while it is open, so it must
    // open over them, with the focus, or the user meets a main window that
    // takes no key and no close.
    wxWindow* owner = wxGetTopLevelParent(GetFrame() ? static_cast<wxWindow*>(GetFrame()) : m_canvas);
    auto* frame = new wxPreviewFrame(printPreview, owner, "Print Preview", wxDefaultPosition, wxSize(900, 700),
                                     wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    frame->SetName("PrintPreview");
    frame->Initialize();
    PlaceOverOwner(*frame, owner);
    frame->Show();
    frame->Raise();
    return;
  }
  wxPrinter printer(&dialogData);
  CDiagramPrintout printout(*this);
  if (printer.Print(m_canvas, &printout, true)) ProgramPrintData() = printer.GetPrintDialogData().GetPrintData();
}

void CZarqView::ShowPrintSetup() {
  CZarqMap* page = GetCurrentZarqMap();
  wxPageSetupDialogData setup(ProgramPrintData());
  wxPageSetupDialog dialog(m_canvas, &setup);
  if (dialog.ShowModal() != wxID_OK) return;
  const int before = ProgramPrintData().GetOrientation();
  ProgramPrintData() = dialog.GetPageSetupDialogData().GetPrintData();
  ClearPrinterMetrics();
  const int after = ProgramPrintData().GetOrientation();
  // The printer's settings are the program's; the page's orientation is
  // the document's, which a protected document keeps.
  if (page && after != before && !IsReadOnlyRefused()) {
    // The orientation chosen goes to the current page, as one undo step.
    UndoHistory& history = GetUndoHistory();
    history.BeginTransaction(u"Landscape Page Layout", 3002);
    history.NoteChange(page);
    PropertyValue value;
    value.SetText(after == wxLANDSCAPE ? "Y" : "N");
    page->SetProperty(CZarqMap::kPropPrintLandscape, value, 0);
    history.EndTransaction(this);
    GetData().SetModified();
  }
  InvalidateAll();
}

void CZarqView::ShowPageSetup() { RunPageSetup(*this); }
