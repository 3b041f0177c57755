#include "app/ViewClipboardCommands.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/CutPasteWarning.h"
#include "app/DocumentWindows.h"
#include "app/MouseTool.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/DrawObject.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/Clipboard.h"
#include "document/editing/ClipboardPackage.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "platform/CairoCanvas.h"

namespace {

// The largest side of the PNG picture, in pixels.
constexpr int32_t kPictureMaxSide = 8192;
// Margin around the objects in the pictures (logical units).
constexpr int32_t kPictureMargin = 10;
// Duplicating more objects than this shows the wait cursor.
constexpr int32_t kDuplicateWaitCount = 10000;

// The program's last Cut: its package bytes, the document and page it was
// cut from and what the warning tells about it. Pasted bytes that are not
// these bytes are not that Cut.
struct LastCut {
  std::vector<uint8_t> bytes;
  wxWeakRef<CZarqDocument> document;
  CutPasteSource source;
};
LastCut& TheLastCut() {
  static LastCut cut;
  return cut;
}

// The view as a merge sees it, selecting what arrives without scrolling to
// it (Duplicate leaves the view where the user looks).
class QuietView final : public IDocumentView, public IUndoView {
 public:
  explicit QuietView(CZarqView& view) : m_view(view) {}
  int32_t GetCurrentPage() override { return m_view.GetCurrentPage(); }
  uint32_t GetViewFlags() override { return m_view.GetViewFlags(); }
  int32_t GetDisplayTag() override { return m_view.GetDisplayTag(); }
  int32_t GetDisplayLines() override { return m_view.GetDisplayLines(); }
  IUndoView* GetUndoView() override { return this; }
  void ExtendPageBounds(const PtrArray& objects) override { m_view.ExtendPageBounds(objects); }
  void SelectAndShow(const PtrArray& objects) override { m_view.SelectObjects(objects, false); }
  void ClearSelection() override { m_view.ClearSelection(); }
  void ObjectsRemoved(const PtrArray& objects) override { m_view.ObjectsRemoved(objects); }
  void RestoreCursor() override { m_view.RestoreCursor(); }

 private:
  CZarqView& m_view;
};

// The objects in the document's drawing order.
void InDrawingOrder(CGlobal& data, const PtrArray& objects, PtrArray& out) {
  out.RemoveAll();
  for (void* item : data.DrawnObjects()) {
    if (objects.Find(item) >= 0) out.Add(item);
  }
}

DrawViewState PictureState(CZarqView& view) {
  DrawViewState state;
  state.document = view.GetData().GetDrawDocument();
  state.options[0] = static_cast<uint32_t>(view.GetDisplayTag());
  state.options[1] = 0;
  // No selection marks and no screen-only markers: a picture as printed.
  state.options[2] = view.GetDisplayFlags() & ~(uint32_t{kDisplayMarkers} | uint32_t{kDisplayForOutput});
  state.zoom = 100;
  return state;
}

bool EncodePng(CairoCanvas& canvas, std::string& png) {
  const int32_t width = canvas.GetDeviceWidth();
  const int32_t height = canvas.GetDeviceHeight();
  const std::vector<COLORREF> pixels = canvas.GetPixels();
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return false;
  wxImage image(width, height, false);
  unsigned char* rgb = image.GetData();
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<unsigned char>(pixels[i] & 0xFF);
    rgb[3 * i + 1] = static_cast<unsigned char>((pixels[i] >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<unsigned char>((pixels[i] >> 16) & 0xFF);
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG)) return false;
  png.resize(stream.GetLength());
  stream.CopyTo(png.data(), png.size());
  return !png.empty();
}

// What the warning says about a Cut of this selection.
CutPasteSource DescribeCut(CZarqView& view, const PtrArray& selection) {
  CutPasteSource source;
  source.cut = true;
  source.sourcePageIndex = view.GetPageIndex();
  if (CZarqMap* page = view.GetCurrentZarqMap()) source.sourcePage = page->GetPageNameWide();
  for (void* item : selection) {
    auto* object = static_cast<CDrawObject*>(item);
    if (object->GetTypeCode() != kTypeIndividual) continue;
    if (++source.individuals == 1) {
      if (auto* person = dynamic_cast<CIndividual*>(object)) source.individualName = Utf8ToU16(person->GetDisplayName());
    }
  }
  return source;
}

// Asking the desktop's clipboard what it holds waits for its owner's
// answer, and the menus ask on every update: the answer is kept while the
// clipboard's generation stays the same. Main thread only.
bool CanPasteNow() {
  static uint32_t askedAt = 0;
  static bool asked = false, answer = false;
  const uint32_t now = ClipboardGeneration();
  if (!asked || askedAt != now) {
    answer = ClipboardHasData(kClipboardFormatZarqMap);
    askedAt = now;
    asked = true;
  }
  return answer;
}

void WatchClipboardChanges() {
  static bool watching = false;
  if (watching || !wxTheApp) return;
  watching = true;
  wxTheApp->Bind(wxEVT_CLIPBOARD_CHANGED, [](wxClipboardEvent& event) {
    NoteClipboardChanged();
    event.Skip();
  });
  wxTheApp->Bind(wxEVT_ACTIVATE_APP, [](wxActivateEvent& event) {
    NoteClipboardChanged();
    event.Skip();
  });
}

}  // namespace

bool ClipboardOffersPaste() {
  // The answer is kept until the clipboard changes: the first question
  // starts listening for the changes.
  WatchClipboardChanges();
  return CanPasteNow();
}

void ForgetLastCut() {
  LastCut& cut = TheLastCut();
  cut.bytes.clear();
  cut.bytes.shrink_to_fit();
  cut.document = nullptr;
  cut.source = CutPasteSource{};
}

bool RenderObjectPictures(CZarqView& view, const PtrArray& objects, std::string* png, std::string* svg) {
  if (png) png->clear();
  if (svg) svg->clear();
  CGlobal& data = view.GetData();
  data.UpdateReferences();
  PtrArray ordered;
  InDrawingOrder(data, objects, ordered);
  if (ordered.IsEmpty()) return false;
  const int32_t page = view.GetPageIndex();
  const DrawViewState state = PictureState(view);
  // Their layout first: the bounds come from it.
  {
    std::unique_ptr<CCairoDevice> measure = CCairoDevice::CreateImage(1, 1);
    if (!measure) return false;
    CDrawContext dc;
    dc.Init(state.document, measure.get(), &state);
    UpdateLayoutOnPage(ordered, dc, page);
    dc.End();
  }
  RECT area = GetObjectsUnionRect(ordered);
  area.left -= kPictureMargin;
  area.top -= kPictureMargin;
  area.right += kPictureMargin;
  area.bottom += kPictureMargin;
  const int64_t width = int64_t{area.right} - area.left;
  const int64_t height = int64_t{area.bottom} - area.top;
  if (width <= 0 || height <= 0) return false;
  bool drawn = false;
  if (png) {
    const double scale = std::min(1.0, static_cast<double>(kPictureMaxSide) / static_cast<double>(std::max(width, height)));
    const auto w = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(width) * scale)));
    const auto h = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(height) * scale)));
    if (std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(w, h)) {
      {
        CDrawContext dc;
        dc.Init(state.document, device.get(), &state);
        device->SetMapping(scale, -area.left * scale, -area.top * scale);
        DrawObjectsOnPage(ordered, dc, page);
        dc.End();
      }
      drawn = EncodePng(device->Canvas(), *png) || drawn;
    }
  }
  if (svg) {
    CDrawContext dc;
    if (dc.BeginMetafile(state, std::string(), &area, MetafileFormat::Svg)) {
      DrawObjectsOnPage(ordered, dc, page);
      std::string bytes;
      if (dc.CloseMetafile(&bytes) == 0 && !bytes.empty()) {
        *svg = std::move(bytes);
        drawn = true;
      }
    }
    dc.End();
  }
  return drawn;
}

bool CopySelectionToClipboard(CZarqView& view) {
  const PtrArray& selection = view.GetSelection();
  if (selection.IsEmpty()) return false;
  wxBusyCursor wait;
  std::vector<uint8_t> bytes;
  if (!CopyToArchive(view.GetData(), selection, view.GetPageIndex(), bytes)) return false;
  if (ClipboardSetData(kClipboardFormatZarqMap, bytes.data(), bytes.size(), true) != kClipboardDone) return false;
  // A copy is not a cut: pasting it anywhere asks nothing.
  ForgetLastCut();
  PtrArray objects;
  CollectPackageObjects(selection, objects);
  std::string png, svg;
  RenderObjectPictures(view, objects, &png, &svg);
  if (!png.empty()) ClipboardSetData(kClipboardFormatPng, png.data(), png.size(), false);
  if (!svg.empty()) ClipboardSetData(kClipboardFormatSvg, svg.data(), svg.size(), false);
  return true;
}

bool CutSelectionToClipboard(CZarqView& view) {
  if (view.GetSelection().IsEmpty()) return false;
  if (view.IsReadOnlyRefused()) return false;
  PtrArray selection;
  selection.Copy(view.GetSelection());
  const CutPasteSource source = DescribeCut(view, selection);
  if (!CopySelectionToClipboard(view)) return false;
  LastCut& cut = TheLastCut();
  if (ClipboardGetData(kClipboardFormatZarqMap, cut.bytes) != kClipboardDone) cut.bytes.clear();
  cut.document = view.GetZarqDocument();
  cut.source = source;
  view.ClearSelection();
  view.GetData().DeleteObjects(selection, &view);
  view.InvalidateAll();
  return true;
}

bool PasteClipboardIntoView(CZarqView& view) {
  if (view.IsReadOnlyRefused()) return false;
  std::vector<uint8_t> bytes;
  if (ClipboardGetData(kClipboardFormatZarqMap, bytes) != kClipboardDone || bytes.empty()) return false;
  wxBusyCursor wait;
  std::unique_ptr<CGlobal> package = ReadArchivePackage(bytes.data(), bytes.size());
  if (!package) return false;
  const LastCut& cut = TheLastCut();
  CutPasteSource source;
  if (!cut.bytes.empty() && cut.bytes == bytes) {
    source = cut.source;
    source.sameDocument = cut.document && cut.document.get() == view.GetZarqDocument();
  }
  source.sourcePage = GetPackageSourcePage(*package);
  CZarqMap* target = view.GetCurrentZarqMap();
  const std::u16string targetPage = target ? target->GetPageNameWide() : std::u16string();
  if (ConfirmPasteAcrossPages(source, targetPage, view.GetPageIndex(), view.GetFrame())) return false;
  // Objects that would land beyond what the view shows come to its centre:
  // a paste is looked at where it is made. Placed there, they are not
  // arranged again: the grid step that moves a paste off its originals
  // would take them off the centre by up to a step, by an amount that
  // follows their size and so the fonts of the machine.
  bool centred = false;
  if (!package->DrawnObjects().IsEmpty()) {
    const RECT area = GetObjectsUnionRect(package->DrawnObjects());
    const RECT shown = view.GetClientLogicalRect();
    const bool visible = area.left < shown.right && area.right > shown.left && area.top < shown.bottom &&
                         area.bottom > shown.top;
    if (!visible) {
      // Objects copied far out have coordinates near the ends of the int
      // range: their middle is taken in 64 bits, and a move that would not
      // fit the range is no move.
      const POINT centre = view.GetCenterLogicalPos();
      const int64_t dx = int64_t{centre.x} - (int64_t{area.left} + area.right) / 2;
      const int64_t dy = int64_t{centre.y} - (int64_t{area.top} + area.bottom) / 2;
      if (dx >= INT32_MIN && dx <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX) {
        OffsetObjects(package->DrawnObjects(), static_cast<int32_t>(dx), static_cast<int32_t>(dy));
        centred = true;
      }
    }
  }
  PtrArray pasted;
  if (!PastePackage(view.GetData(), *package, &view, !centred, &pasted)) return false;
  view.SelectObjects(pasted, true);
  view.InvalidateAll();
  return true;
}

bool DuplicateSelection(CZarqView& view, PtrArray* copies) {
  if (copies) copies->RemoveAll();
  if (view.GetSelection().IsEmpty()) return false;
  if (view.IsReadOnlyRefused()) return false;
  std::unique_ptr<wxBusyCursor> wait;
  if (view.GetSelection().GetCount() > kDuplicateWaitCount) wait = std::make_unique<wxBusyCursor>();
  std::vector<uint8_t> bytes;
  if (!CopyToArchive(view.GetData(), view.GetSelection(), view.GetPageIndex(), bytes)) return false;
  std::unique_ptr<CGlobal> package = ReadArchivePackage(bytes.data(), bytes.size());
  if (!package) return false;
  QuietView quiet(view);
  PtrArray pasted;
  if (!PastePackage(view.GetData(), *package, &quiet, true, &pasted)) return false;
  view.SelectObjects(pasted, false);
  view.InvalidateAll();
  if (copies) copies->Copy(pasted);
  return true;
}
