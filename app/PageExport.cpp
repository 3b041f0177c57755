/*
 * Draws one page of a document as PNG, SVG or PDF bytes and delivers them to a file, the clipboard
 * or a caller. DrawPagePicture is the centre: it sets up the view state, measures the page, picks
 * one of three drawing functions and drops the bytes on failure. SavePagePicture adds the file,
 * and ExportPagePicture puts the file dialog, progress window and messages around that. Results
 * are 0 for success and an error code otherwise, with err::Cancelled when the progress callback
 * says stop. Pages too large for PNG or PDF are scaled down and marked as scaled; SVG keeps its
 * full size.
 */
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
#include "controls/ExportProgress.h"
#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "document/pages/ZarqMap.h"
#include "foundation/drawing/CairoDevice.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Unicode.h"
#include "foundation/drawing/SvgDevice.h"
#include "platform/CairoCanvas.h"
#include "platform/Errors.h"
#include "platform/PngStreamWriter.h"
#include "platform/WinTypes.h"

namespace {

// Returned for a page that does not exist, and also for an empty path or an extension that names
// no picture format.
constexpr uint32_t kErrorBadPage = 87;
constexpr uint32_t kErrorNoMemory = 14;

// The open document whose data object it is, or null.
CZarqDocument* DocumentOf(CGlobal& global) {
  // The callback answers true to go on and false at the document that owns this data object, which
  // ends the search there.
  return ForEachDocument([&global](CZarqDocument& zarq) { return &zarq.Global() != &global; });
}

// The view that shows the document, the active one first.
CZarqView* ViewOf(CGlobal& global) {
  // A document can have several views with different display settings. The active one is
  // preferred, so the picture matches what the user is looking at; otherwise the first diagram
  // view is taken.
  if (CZarqView* active = CZarqView::GetActive(); active && active->GetZarqDocument() && &active->GetData() == &global)
    return active;
  CZarqDocument* zarq = DocumentOf(global);
  if (!zarq) return nullptr;
  for (wxView* view : zarq->GetViewsVector())
    if (auto* diagram = dynamic_cast<CZarqView*>(view)) return diagram;
  return nullptr;
}

// The page as the document's view shows it, less what only helps on the
// screen: no grid, no markers, no selection marks.
DrawViewState PictureViewState(CGlobal& global) {
  DrawViewState state;
  state.document = global.GetDrawDocument();
  state.document.outputState = true;
  // A document without a diagram view is drawn with the default options of DrawViewState.
  if (CZarqView* view = ViewOf(global)) {
    state.options[0] = static_cast<uint32_t>(view->GetDisplayTag());
    state.options[1] = view->GetDisplayMode();
    state.options[2] = view->GetDisplayFlags() & ~(kDisplayGridLines | kDisplayMarkers | kDisplayForOutput);
  }
  state.zoom = 100;
  return state;
}

RECT PictureBounds(CGlobal& global, int32_t page, const DrawViewState& state) {
  // Measuring needs a device but puts nothing on it that is kept, so one pixel is enough.
  std::unique_ptr<CCairoDevice> measure = CCairoDevice::CreateImage(1, 1);
  CDrawContext dc;
  dc.Init(state.document, measure.get(), &state);
  RECT bounds = global.GetPageBounds(page, dc);
  dc.End();
  // An empty page still makes a picture: one unit.
  if (bounds.right <= bounds.left) bounds.right = bounds.left + 1;
  // With both sides at least 1, the size calculations that follow never start from zero.
  if (bounds.bottom <= bounds.top) bounds.bottom = bounds.top + 1;
  return bounds;
}

// The scale that brings a size of width x height under the limits.
double FitScale(int64_t width, int64_t height, int64_t sideLimit, int64_t pixelLimit) {
  // The side limit goes first, then the pixel limit on what is left. For 20000 x 10000 with limits
  // of 10000 a side and 12,500,000 pixels, the first step gives 0.5 and leaves 50,000,000 pixels;
  // the second multiplies by the root of 0.25, so the result is 0.25 and the size 5000 x 2500. The
  // root is needed because the scale acts on both sides. A pixel limit of 0 means none, and the
  // result never exceeds 1.
  double scale = 1;
  const int64_t longer = std::max(width, height);
  if (longer > sideLimit) scale = static_cast<double>(sideLimit) / static_cast<double>(longer);
  const double pixels = static_cast<double>(width) * static_cast<double>(height) * scale * scale;
  if (pixelLimit > 0 && pixels > static_cast<double>(pixelLimit))
    scale *= std::sqrt(static_cast<double>(pixelLimit) / pixels);
  return scale;
}

bool Report(const PictureOptions& options, int64_t done, int64_t total) {
  // Without a callback the work goes on; a callback that returns false cancels it.
  return !options.progress || options.progress(done, total);
}

// The PNG drawn a band of rows at a time, each band as pieces no wider
// than an image surface, and compressed before the next band is drawn.
uint32_t DrawPng(CGlobal& global, int32_t page, const DrawViewState& state, const RECT& bounds,
                 const PictureOptions& options, PagePicture& out) {
  // Widened before subtracting, since the difference of two 32-bit edges may not fit in 32 bits.
  const int64_t width = int64_t{bounds.right} - bounds.left, height = int64_t{bounds.bottom} - bounds.top;
  // A caller can lower the limit but not raise it above kPngSideLimit.
  const int64_t sideLimit = std::clamp<int64_t>(options.pngSideLimit, 1, kPngSideLimit);
  const double scale = FitScale(width, height, sideLimit, options.pngPixelLimit);
  out.scaled = scale < 1;
  // Rounded down to stay within the limits, but never to zero: a page of 100000 x 1 at scale 0.1
  // would have height 0 and gets 1.
  out.width = static_cast<int32_t>(std::clamp<int64_t>(std::llround(std::floor(width * scale)), 1, sideLimit));
  out.height = static_cast<int32_t>(std::clamp<int64_t>(std::llround(std::floor(height * scale)), 1, sideLimit));
  std::unique_ptr<PngStreamWriter> writer = PngStreamWriter::Create(out.width, out.height, out.bytes, 3);
  if (!writer) return kErrorNoMemory;
  constexpr int32_t kSurfaceSide = 32767;
  const int64_t rowBytes = int64_t{out.width} * 4;
  // As many rows as bandBytes holds at four bytes a pixel: 64,000,000 bytes and a width of 10000
  // give 1600 rows. At least 16 rows are taken, so a very wide picture can use more memory than
  // bandBytes.
  const int32_t bandRows = static_cast<int32_t>(std::clamp<int64_t>(options.bandBytes / rowBytes, 16, kSurfaceSide));
  // Moves the page's top left corner to pixel 0, 0: a left edge of -200 at scale 0.5 gives an
  // origin of 100.
  const double originX = -bounds.left * scale, originY = -bounds.top * scale;
  std::vector<std::unique_ptr<CCairoDevice>> pieces;
  std::vector<CairoCanvas*> canvases;
  if (!Report(options, 0, out.height)) return err::Cancelled;
  for (int32_t top = 0; top < out.height; top += bandRows) {
    const int32_t rows = std::min(bandRows, out.height - top);
    // The surfaces are reused while the band height stays the same. With 1000 rows in bands of 300
    // they are made twice, for the first band and for the last one of 100 rows.
    if (pieces.empty() || pieces[0]->Canvas().GetDeviceHeight() != rows) {
      pieces.clear();
      canvases.clear();
      // A width of 70000 gives pieces of 32767, 32767 and 4466 pixels, from left to right.
      for (int32_t left = 0; left < out.width; left += kSurfaceSide) {
        std::unique_ptr<CCairoDevice> piece = CCairoDevice::CreateImage(std::min(kSurfaceSide, out.width - left), rows);
        if (!piece) return kErrorNoMemory;
        // These are plain pointers into the devices that pieces owns, so both lists are cleared
        // together. Moving the unique_ptr does not move the device itself.
        canvases.push_back(&piece->Canvas());
        pieces.push_back(std::move(piece));
      }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      CCairoDevice& piece = *pieces[i];
      const int32_t left = static_cast<int32_t>(i) * kSurfaceSide;
      // A band used before is white again before it is drawn on.
      piece.SetMapping(1, 0, 0);
      // Filled under the plain mapping set above, so the rectangle is in the surface's own pixels.
      piece.FillSolidRect({0, 0, piece.Canvas().GetDeviceWidth(), rows}, 0xFFFFFF);
      // Whole device pixels between bands, so that an object across a
      // band's edge is drawn the same on both sides of it.
      piece.SetMapping(scale, originX - left, originY - top);
      CDrawContext dc;
      dc.Init(state.document, &piece, &state);
      // The whole page is drawn again for each piece, shifted so that the part wanted falls on the
      // surface.
      global.DrawPage(dc, page);
      dc.End();
    }
    // The canvases go in from left to right and together form complete rows. The next band may
    // then overwrite them.
    if (const uint32_t result = writer->AppendCanvasRows(canvases)) return result;
    ++out.bands;
    if (!Report(options, top + rows, out.height)) return err::Cancelled;
  }
  return writer->Finish();
}

// An SVG written by the program's own SVG device (texts as text).
uint32_t DrawSvg(CGlobal& global, int32_t page, const DrawViewState& state, const RECT& bounds,
                 const PictureOptions& options, PagePicture& out) {
  out.width = bounds.right - bounds.left;
  out.height = bounds.bottom - bounds.top;
  if (!Report(options, 0, 1)) return err::Cancelled;
  CSvgDevice device(out.width, out.height);
  // Shifts the page so that its top left corner becomes the picture's origin; the scale stays 1.
  device.SetMapping(1, -bounds.left, -bounds.top);
  {
    // The context lives in its own block, so it is gone before the device is finished and its
    // bytes are taken.
    CDrawContext dc;
    dc.Init(state.document, &device, &state);
    global.DrawPage(dc, page);
    dc.End();
  }
  out.bytes = device.Finish();
  return Report(options, 1, 1) ? 0 : err::Cancelled;
}

// A one-page PDF, scaled down when a side would pass what readers open.
uint32_t DrawPdf(CGlobal& global, int32_t page, const DrawViewState& state, const RECT& bounds,
                 const PictureOptions& options, PagePicture& out) {
  const int64_t width = int64_t{bounds.right} - bounds.left, height = int64_t{bounds.bottom} - bounds.top;
  // PDF has a side limit only, so the pixel limit is passed as 0. The max keeps a zero or negative
  // limit from giving a useless scale.
  const double scale = FitScale(width, height, std::max(1, options.pdfSideLimit), 0);
  out.scaled = scale < 1;
  out.width = static_cast<int32_t>(std::max<int64_t>(1, std::llround(std::floor(width * scale))));
  out.height = static_cast<int32_t>(std::max<int64_t>(1, std::llround(std::floor(height * scale))));
  if (!Report(options, 0, 1)) return err::Cancelled;
  std::unique_ptr<CairoCanvas> pdf = CairoCanvas::CreatePdf("", out.width, out.height);
  if (!pdf) return kErrorNoMemory;
  CCairoDevice device(std::move(pdf));
  device.SetMapping(scale, -bounds.left * scale, -bounds.top * scale);
  {
    CDrawContext dc;
    dc.Init(state.document, &device, &state);
    global.DrawPage(dc, page);
    dc.End();
  }
  // The last chance to cancel: the page is drawn, and finishing the PDF is the second half of the
  // count.
  if (!Report(options, 1, 2)) return err::Cancelled;
  const uint32_t result = device.Canvas().Finish();
  // The bytes are taken only once the canvas has finished without an error.
  if (result == 0) out.bytes = device.Canvas().Bytes();
  return result;
}

std::u16string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/name" has no extension, while
  // "/a/name.PNG" gives "png".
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

// In the order of the file dialog's type list, since ExportPagePicture uses the filter index to
// pick from it. A new type has to go into both at the same place.
constexpr const char* kExtensions[] = {"png", "svg", "pdf"};

}  // namespace

// On false the format is left as it was, so callers must test the result before using it.
bool PagePictureFormatOf(const std::string& path, PagePictureFormat& format) {
  const std::u16string extension = LowerExtension(path);
  if (extension == u"png") format = PagePictureFormat::kPng;
  else if (extension == u"svg") format = PagePictureFormat::kSvg;
  else if (extension == u"pdf") format = PagePictureFormat::kPdf;
  else return false;
  return true;
}

uint32_t DrawPagePicture(CGlobal& global, int32_t page, PagePictureFormat format, PagePicture& out,
                         const PictureOptions& options) {
  // Starts from an empty result, so nothing of an earlier picture remains in an object used twice.
  out = PagePicture();
  out.format = format;
  if (!global.Pages().GetPageOrNull(page)) return kErrorBadPage;
  const DrawViewState state = PictureViewState(global);
  const RECT bounds = PictureBounds(global, page, state);
  out.bounds = bounds;
  // The file must show every photo, not the ones that happen to be read.
  ScopedPictureReadsNow readNow;
  // Stands if the format is none of the three handled below.
  uint32_t result = kErrorBadPage;
  switch (format) {
    case PagePictureFormat::kPng: result = DrawPng(global, page, state, bounds, options, out); break;
    case PagePictureFormat::kSvg: result = DrawSvg(global, page, state, bounds, options, out); break;
    case PagePictureFormat::kPdf: result = DrawPdf(global, page, state, bounds, options, out); break;
  }
  // A cancelled or failed drawing leaves no half-made bytes. The size, bounds and band count
  // gathered so far stay in place.
  if (result != 0) out.bytes.clear();
  return result;
}

uint32_t SavePagePicture(CGlobal& global, int32_t page, const std::string& path, PagePicture* drawn,
                         const PictureOptions& options) {
  PagePictureFormat format;
  if (path.empty() || !PagePictureFormatOf(path, format)) return kErrorBadPage;
  PagePicture picture;
  // The picture is complete in memory before the file is touched, so a cancelled or failed drawing
  // leaves an existing file as it was.
  uint32_t result = DrawPagePicture(global, page, format, picture, options);
  if (result == 0) result = WriteFileBytes(path.c_str(), picture.bytes.data(), picture.bytes.size());
  // Moved only after the write, which still needs the bytes. The caller also gets the picture when
  // drawing or writing failed, but not when the path was refused above.
  if (drawn) *drawn = std::move(picture);
  return result;
}

std::u16string ScaledPictureStatus(const PagePicture& picture) {
  const std::u16string w = Utf8ToU16(std::to_string(picture.width)), h = Utf8ToU16(std::to_string(picture.height));
  if (picture.format == PagePictureFormat::kPdf) {
    // Units of 1/96 inch as points, as PDF readers show the page size.
    const std::u16string wp = Utf8ToU16(std::to_string(std::lround(picture.width * 0.75)));
    const std::u16string hp = Utf8ToU16(std::to_string(std::lround(picture.height * 0.75)));
    return u"The page was scaled down to " + wp + u" x " + hp +
           u" points: PDF readers open pages of at most 14,400 points a side.";
  }
  return u"The page was scaled down to " + w + u" x " + h + u" pixels: a PNG picture is at most " +
         Utf8ToU16(std::to_string(kPngSideLimit)) + u" pixels a side and " +
         Utf8ToU16(std::to_string(kPngPixelLimit)) + u" pixels in all.";
}

bool ExportPagePicture(CGlobal& global, int32_t page) {
  CZarqDocument* document = DocumentOf(global);
  std::string folder, title;
  if (document) {
    folder = document->Model().GetBaseFolder();
    title = document->Model().GetFileTitle();
  }
  if (title.empty()) title = "Document";
  // The page name is added only where there are several pages to tell apart.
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
  // The window under the closed file chooser is painted again before the
  // work starts, not left with the chooser's image on it.
  if (wxTheApp) wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
  PagePicture picture;
  uint32_t result;
  {
    const wxString name = wxFileName(wxString::FromUTF8(path.c_str())).GetFullName();
    // The block ends the progress window before a message or status text appears. It also outlives
    // the callback below, which holds a reference to it.
    CExportProgress progress(parent, "Export Picture", "Writing '" + name + "'...");
    PictureOptions options;
    options.progress = [&progress](int64_t done, int64_t total) { return progress.Update(done, total); };
    result = SavePagePicture(global, page, path, &picture, options);
  }
  // Cancelling is the user's own choice, so it gets a status line and no warning box.
  if (result == err::Cancelled) {
    SetStatusText(u"Export Picture was cancelled: no file was written.");
    return false;
  }
  if (result != 0) {
    ShowWriteFailure(path);
    return false;
  }
  if (picture.scaled) SetStatusText(ScaledPictureStatus(picture).c_str());
  return true;
}

// Must run before the program asks for a picture export, because it registers the function that
// does it.
void InstallPageExport() { SetPageImageExporter(&ExportPagePicture); }

// ---------------------------------------------------------------------------
// The document's pictures of its pages

bool CZarqDocument::GetPictureOfZarqMap(int32_t page, PagePictureFormat format, std::string& bytes) {
  PagePicture picture;
  const uint32_t result = DrawPagePicture(Global(), page, format, picture);
  // On failure the caller's string is emptied, so bytes from an earlier call cannot pass for this
  // page.
  bytes = result == 0 ? std::move(picture.bytes) : std::string();
  return result == 0;
}

uint32_t CZarqDocument::SavePictureOfZarqMap(int32_t page, const std::string& path) {
  // Shows the wait cursor until the function returns.
  wxBusyCursor wait;
  return SavePagePicture(Global(), page, path);
}

bool CZarqDocument::CopyPictureOfZarqMapToClipboard(int32_t page) {
  PagePicture png, svg;
  // The bitmap goes through the toolkit whole: kept to the size of one
  // image surface and a quarter of a gigapixel.
  PictureOptions bitmap;
  bitmap.pngSideLimit = 32767;
  // Two to the power of 28 is 268,435,456 pixels; a larger page is scaled down by DrawPng, not
  // refused.
  bitmap.pngPixelLimit = int64_t{1} << 28;
  if (DrawPagePicture(Global(), page, PagePictureFormat::kPng, png, bitmap) != 0) return false;
  // The stream reads straight from png.bytes without copying, so those must stay unchanged until
  // the image is decoded. Decoding needs the PNG handler of wxImage to be registered.
  wxMemoryInputStream stream(png.bytes.data(), png.bytes.size());
  wxImage image(stream, wxBITMAP_TYPE_PNG);
  if (!image.IsOk()) return false;
  auto* both = new wxDataObjectComposite;
  // Marked as the preferred format. The composite owns the objects added to it and deletes them
  // with itself.
  both->Add(new wxBitmapDataObject(wxBitmap(image)), true);
  // Drawing programs take the page as a vector picture too.
  if (DrawPagePicture(Global(), page, PagePictureFormat::kSvg, svg) == 0) {
    auto* vector = new wxCustomDataObject(wxDataFormat("image/svg+xml"));
    // SetData makes its own copy, so svg may go out of scope when the function returns. If the SVG
    // cannot be drawn, the bitmap is still offered alone.
    vector->SetData(svg.bytes.size(), svg.bytes.data());
    both->Add(vector);
  }
  if (!wxTheClipboard->Open()) {
    // The clipboard never received the data here, so it has to be freed by hand, along with the
    // formats inside it.
    delete both;
    return false;
  }
  // The open clipboard owns the data from here on, placed or not.
  const bool placed = wxTheClipboard->SetData(both);
  wxTheClipboard->Close();
  return placed;
}
