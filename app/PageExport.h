#pragma once
// A page of a document as a picture: PNG (one logical unit a pixel), SVG or
// PDF (one unit 1/96 inch, as the drawing context's metafile has it), of
// the page's bounding rectangle, drawn with the display options of the
// document's view. The pictures a page shows are read at once, so the
// file holds every photo.
//
// Large pages stay within a bounded amount of memory: a PNG is drawn band
// by band (no band larger than about 64 MB of pixels) and each band is
// compressed before the next is drawn, so a page of 60,000 x 5,000 pixels
// needs the band and the compressed file, never a gigabyte. A PNG side may
// exceed the 32,767 pixels of one image surface (a band is drawn as pieces
// side by side); only a page beyond kPngSideLimit pixels a side or
// kPngPixelLimit pixels in all is scaled down, its aspect ratio kept. An
// SVG writes its texts as text (searchable, selectable), not outlines. A
// PDF page is at most kPdfSideLimitUnits a side (14,400 points, what PDF
// readers open): a larger page is scaled down to fit. The result says
// when a picture was scaled, and how far the drawing got is reported as it
// goes, with a way to stop it. Files are written whole or not at all (a
// temporary file renamed over the target).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/WinTypes.h"

class CGlobal;

enum class PagePictureFormat : int { kPng, kSvg, kPdf };

// The largest PNG the program writes: libpng's own limit of a side, and a
// gigapixel (3 GB as pixels in the program that opens it).
inline constexpr int32_t kPngSideLimit = 1000000;
inline constexpr int64_t kPngPixelLimit = int64_t{1} << 30;
// 14,400 points at 0.75 point a unit.
inline constexpr int32_t kPdfSideLimitUnits = 19200;

// The format a file name asks for by its extension (case-blind): false
// when it names none of them.
bool PagePictureFormatOf(const std::string& path, PagePictureFormat& format);

struct PagePicture {
  std::string bytes;
  PagePictureFormat format = PagePictureFormat::kPng;
  int32_t width = 0;  // pixels (PNG) or units
  int32_t height = 0;
  bool scaled = false;  // shrunk to the format's limit
  RECT bounds{};        // the page's rectangle drawn (logical units)
  int32_t bands = 0;    // the bands a PNG was drawn in
};

// Told how far the drawing is (done of total); returning false stops it.
using PictureProgress = std::function<bool(int64_t done, int64_t total)>;

struct PictureOptions {
  int32_t pngSideLimit = kPngSideLimit;
  int64_t pngPixelLimit = kPngPixelLimit;
  int32_t pdfSideLimit = kPdfSideLimitUnits;
  // The most bytes of pixels one band of a PNG may hold.
  int64_t bandBytes = int64_t{64} << 20;
  PictureProgress progress;
};

// Draws the page; 0, 87 for a page that does not exist, 14 when the image
// cannot be made, 1223 when the progress stopped it, or the writer's error.
uint32_t DrawPagePicture(CGlobal& global, int32_t page, PagePictureFormat format, PagePicture& out,
                         const PictureOptions& options = {});
// Draws the page in the format of the path's extension and writes the file;
// 0 or the error (87 also for a name without a known extension). A stopped
// drawing writes nothing.
uint32_t SavePagePicture(CGlobal& global, int32_t page, const std::string& path, PagePicture* drawn = nullptr,
                         const PictureOptions& options = {});

// The status text of a picture that was scaled down.
std::u16string ScaledPictureStatus(const PagePicture& picture);

// The command: asks for a file ("Export Picture": PNG, SVG or PDF), writes
// it with the wait cursor and, for a page that takes a while, a progress
// window whose Cancel stops the export (nothing is written); shows "Unable
// to write file '{0}'." when it failed, or the scaling in the status bar.
// False when cancelled or failed.
bool ExportPagePicture(CGlobal& global, int32_t page);

// Installs ExportPagePicture as the document's page exporter.
void InstallPageExport();
