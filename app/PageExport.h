#pragma once
// A page of a document as a picture: PNG (one logical unit a pixel), SVG or
// PDF (one unit 1/96 inch, as the drawing context's metafile has it), of
// the page's bounding rectangle, drawn with the display options of the
// document's view. The pictures a page shows are read at once, so the
// file holds every photo.
//
// A PNG side cannot exceed 32,767 pixels (the image surface's limit): a
// larger page is scaled down to fit, its aspect ratio kept, and the result
// says so. Files are written whole or not at all (a temporary file renamed
// over the target).

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class CGlobal;

enum class PagePictureFormat : int { kPng, kSvg, kPdf };

inline constexpr int32_t kPngSideLimit = 32767;

// The format a file name asks for by its extension (case-blind): false
// when it names none of them.
bool PagePictureFormatOf(const std::string& path, PagePictureFormat& format);

struct PagePicture {
  std::string bytes;
  int32_t width = 0;  // pixels (PNG) or units
  int32_t height = 0;
  bool scaled = false;  // a PNG shrunk to the side limit
  RECT bounds{};        // the page's rectangle drawn (logical units)
};

// Draws the page; 0, 87 for a page that does not exist, 14 when the image
// cannot be made, or the writer's error.
uint32_t DrawPagePicture(CGlobal& global, int32_t page, PagePictureFormat format, PagePicture& out);
// Draws the page in the format of the path's extension and writes the file;
// 0 or the error (87 also for a name without a known extension).
uint32_t SavePagePicture(CGlobal& global, int32_t page, const std::string& path, PagePicture* drawn = nullptr);

// The status text of a PNG that was scaled down.
std::u16string ScaledPictureStatus(const PagePicture& picture);

// The command: asks for a file ("Export Picture": PNG, SVG or PDF), writes
// it with the wait cursor, and shows "Unable to write file '{0}'." when it
// failed, or the scaling in the status bar. False when cancelled or failed.
bool ExportPagePicture(CGlobal& global, int32_t page);

// Installs ExportPagePicture as the document's page exporter.
void InstallPageExport();
