#include "app/PageExport.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/PictureDrawing.h"
#include "app/ZarqView.h"
#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Unicode.h"
#include "platform/CairoCanvas.h"
#include "platform/WinTypes.h"

namespace {

constexpr uint32_t kErrorBadPage = 87;
constexpr uint32_t kErrorNoMemory = 14;

// The view that shows the document, the active one first.
CZarqView* ViewOf(CGlobal& global) {
  if (CZarqView* active = CZarqView::GetActive(); active && active->GetZarqDocument() && &active->GetData() == &global)
    return active;
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  if (!manager) return nullptr;
  for (wxDocument* doc : manager->GetDocumentsVector()) {
    auto* zarq = dynamic_cast<CZarqDocument*>(doc);
    if (!zarq || &zarq->Global() != &global) continue;
    for (wxView* view : doc->GetViewsVector()) {
      if (auto* diagram = dynamic_cast<CZarqView*>(view)) return diagram;
    }
  }
  return nullptr;
}

CZarqDocument* DocumentOf(CGlobal& global) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  if (!manager) return nullptr;
  for (wxDocument* doc : manager->GetDocumentsVector()) {
    auto* zarq = dynamic_cast<CZarqDocument*>(doc);
    if (zarq && &zarq->Global() == &global) return zarq;
  }
  return nullptr;
}

// The page as the document's view shows it, less what only helps on the
// screen: no grid, no markers, no selection marks.
DrawViewState PictureViewState(CGlobal& global) {
  DrawViewState state;
  state.document = global.GetDrawDocument();
  state.document.outputState = true;
  if (CZarqView* view = ViewOf(global)) {
    state.options[0] = static_cast<uint32_t>(view->GetDisplayTag());
    state.options[1] = view->GetDisplayMode();
    state.options[2] = view->GetDisplayFlags() & ~(kDisplayGridLines | kDisplayMarkers | kDisplayForOutput);
  }
  state.zoom = 100;
  return state;
}

RECT PictureBounds(CGlobal& global, int32_t page, const DrawViewState& state) {
  std::unique_ptr<CCairoDevice> measure = CCairoDevice::CreateImage(1, 1);
  CDrawContext dc;
  dc.Init(state.document, measure.get(), &state);
  RECT bounds = global.GetPageBounds(page, dc);
  dc.End();
  // An empty page still makes a picture: one unit.
  if (bounds.right <= bounds.left) bounds.right = bounds.left + 1;
  if (bounds.bottom <= bounds.top) bounds.bottom = bounds.top + 1;
  return bounds;
}

bool EncodePng(CairoCanvas& canvas, std::string& out) {
  const int32_t width = canvas.GetDeviceWidth(), height = canvas.GetDeviceHeight();
  const std::vector<COLORREF> pixels = canvas.GetPixels();
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  wxImage image(width, height, false);
  if (!image.IsOk()) return false;
  unsigned char* rgb = image.GetData();
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = GetRValue(pixels[i]);
    rgb[3 * i + 1] = GetGValue(pixels[i]);
    rgb[3 * i + 2] = GetBValue(pixels[i]);
  }
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryOutputStream stream;
  if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG)) return false;
  out.resize(stream.GetSize());
  stream.CopyTo(out.data(), out.size());
  return true;
}

uint32_t DrawPng(CGlobal& global, int32_t page, const DrawViewState& state, const RECT& bounds, PagePicture& out) {
  const int64_t width = int64_t{bounds.right} - bounds.left, height = int64_t{bounds.bottom} - bounds.top;
  double scale = 1;
  const int64_t longer = std::max(width, height);
  if (longer > kPngSideLimit) {
    scale = static_cast<double>(kPngSideLimit) / static_cast<double>(longer);
    out.scaled = true;
  }
  out.width = static_cast<int32_t>(std::clamp<int64_t>(std::llround(std::floor(width * scale)), 1, kPngSideLimit));
  out.height = static_cast<int32_t>(std::clamp<int64_t>(std::llround(std::floor(height * scale)), 1, kPngSideLimit));
  std::unique_ptr<CCairoDevice> device = CCairoDevice::CreateImage(out.width, out.height);
  if (!device) return kErrorNoMemory;
  device->SetMapping(scale, -bounds.left * scale, -bounds.top * scale);
  {
    CDrawContext dc;
    dc.Init(state.document, device.get(), &state);
    global.DrawPage(dc, page);
    dc.End();
  }
  return EncodePng(device->Canvas(), out.bytes) ? 0 : kErrorNoMemory;
}

uint32_t DrawVector(CGlobal& global, int32_t page, const DrawViewState& state, const RECT& bounds,
                    MetafileFormat format, PagePicture& out) {
  out.width = bounds.right - bounds.left;
  out.height = bounds.bottom - bounds.top;
  CDrawContext dc;
  if (!dc.BeginMetafile(state, "", &bounds, format)) return kErrorNoMemory;
  global.DrawPage(dc, page);
  const uint32_t result = dc.CloseMetafile(&out.bytes);
  dc.End();
  return result;
}

std::u16string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::u16string extension = Utf8ToU16(path.substr(dot + 1));
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return extension;
}

void ShowWriteFailure(const std::string& path) {
  const FormatArg args[] = {FormatArg::Utf8(path.c_str())};
  AppMessageBox(MB_ICONWARNING, FormatMessageText(MSG_FILE_ERROR_WRITE, MSGF_KIND_UTF8 | 1, FormatArgs(args, 1)));
}

constexpr const char* kExtensions[] = {"png", "svg", "pdf"};

}  // namespace

bool PagePictureFormatOf(const std::string& path, PagePictureFormat& format) {
  const std::u16string extension = LowerExtension(path);
  if (extension == u"png") format = PagePictureFormat::kPng;
  else if (extension == u"svg") format = PagePictureFormat::kSvg;
  else if (extension == u"pdf") format = PagePictureFormat::kPdf;
  else return false;
  return true;
}

uint32_t DrawPagePicture(CGlobal& global, int32_t page, PagePictureFormat format, PagePicture& out) {
  out = PagePicture();
  if (!global.Pages().GetPageOrNull(page)) return kErrorBadPage;
  const DrawViewState state = PictureViewState(global);
  const RECT bounds = PictureBounds(global, page, state);
  out.bounds = bounds;
  // The file must show every photo, not the ones that happen to be read.
  ScopedPictureReadsNow readNow;
  switch (format) {
    case PagePictureFormat::kPng:
      return DrawPng(global, page, state, bounds, out);
    case PagePictureFormat::kSvg:
      return DrawVector(global, page, state, bounds, MetafileFormat::Svg, out);
    case PagePictureFormat::kPdf:
      return DrawVector(global, page, state, bounds, MetafileFormat::Pdf, out);
  }
  return kErrorBadPage;
}

uint32_t SavePagePicture(CGlobal& global, int32_t page, const std::string& path, PagePicture* drawn) {
  PagePictureFormat format;
  if (path.empty() || !PagePictureFormatOf(path, format)) return kErrorBadPage;
  PagePicture picture;
  uint32_t result = DrawPagePicture(global, page, format, picture);
  if (result == 0) result = WriteFileBytes(path.c_str(), picture.bytes.data(), picture.bytes.size());
  if (drawn) *drawn = std::move(picture);
  return result;
}

std::u16string ScaledPictureStatus(const PagePicture& picture) {
  return u"The page was scaled down to " + Utf8ToU16(std::to_string(picture.width)) + u" x " +
         Utf8ToU16(std::to_string(picture.height)) + u" pixels: a PNG picture is at most " +
         Utf8ToU16(std::to_string(kPngSideLimit)) + u" pixels a side.";
}

bool ExportPagePicture(CGlobal& global, int32_t page) {
  CZarqDocument* document = DocumentOf(global);
  std::string folder, title;
  if (document) {
    folder = document->Model().GetBaseFolder();
    title = document->Model().GetFileTitle();
  }
  if (title.empty()) title = "Document";
  if (CZarqMap* map = global.Pages().GetPageOrNull(page); map && global.Pages().GetCount() > 1) {
    const std::string name = U16ToUtf8(map->GetPageNameWide());
    if (!name.empty()) title += " - " + name;
  }
  // A name holds no character a file name may not hold.
  for (char& c : title)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      c = '_';
  wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxFileDialog dialog(parent, "Export Picture", wxString::FromUTF8(folder.c_str()),
                      wxString::FromUTF8((title + ".png").c_str()),
                      "PNG Pictures (*.png)|*.png|SVG Pictures (*.svg)|*.svg|PDF Documents (*.pdf)|*.pdf",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxString chosen = dialog.GetPath();
  // GTK gives the full path only of a chooser it showed.
  if (chosen.empty() && !dialog.GetFilename().empty())
    chosen = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  if (chosen.empty()) return false;
  std::string path(chosen.utf8_str());
  PagePictureFormat format;
  if (!PagePictureFormatOf(path, format)) {
    // A name typed without a picture extension takes the chosen type's.
    const int index = std::clamp(dialog.GetFilterIndex(), 0, 2);
    path += std::string(".") + kExtensions[index];
  }
  PagePicture picture;
  uint32_t result;
  {
    wxBusyCursor wait;
    result = SavePagePicture(global, page, path, &picture);
  }
  if (result != 0) {
    ShowWriteFailure(path);
    return false;
  }
  if (picture.scaled) SetStatusText(ScaledPictureStatus(picture).c_str());
  return true;
}

void InstallPageExport() { SetPageImageExporter(&ExportPagePicture); }

// ---------------------------------------------------------------------------
// The document's pictures of its pages

bool CZarqDocument::GetPictureOfZarqMap(int32_t page, PagePictureFormat format, std::string& bytes) {
  PagePicture picture;
  const uint32_t result = DrawPagePicture(Global(), page, format, picture);
  bytes = result == 0 ? std::move(picture.bytes) : std::string();
  return result == 0;
}

uint32_t CZarqDocument::SavePictureOfZarqMap(int32_t page, const std::string& path) {
  wxBusyCursor wait;
  return SavePagePicture(Global(), page, path);
}

bool CZarqDocument::CopyPictureOfZarqMapToClipboard(int32_t page) {
  PagePicture png, svg;
  if (DrawPagePicture(Global(), page, PagePictureFormat::kPng, png) != 0) return false;
  wxMemoryInputStream stream(png.bytes.data(), png.bytes.size());
  wxImage image(stream, wxBITMAP_TYPE_PNG);
  if (!image.IsOk()) return false;
  auto* both = new wxDataObjectComposite;
  both->Add(new wxBitmapDataObject(wxBitmap(image)), true);
  // Drawing programs take the page as a vector picture too.
  if (DrawPagePicture(Global(), page, PagePictureFormat::kSvg, svg) == 0) {
    auto* vector = new wxCustomDataObject(wxDataFormat("image/svg+xml"));
    vector->SetData(svg.bytes.size(), svg.bytes.data());
    both->Add(vector);
  }
  if (!wxTheClipboard->Open()) {
    delete both;
    return false;
  }
  // The open clipboard owns the data from here on, placed or not.
  const bool placed = wxTheClipboard->SetData(both);
  wxTheClipboard->Close();
  return placed;
}
