#pragma once
// A PNG picture encoded a band of rows at a time, so that a picture far
// larger than memory allows as pixels (a 60,000 pixel wide diagram is a
// gigabyte of them) is made from bands drawn one after the other: only one
// band of pixels and the compressed bytes are ever held.
//
// The picture is 8-bit RGB (or RGBA), not interlaced. The rows come from
// image canvases (platform/CairoCanvas.h) that lie side by side, the whole
// width of the picture between them, or from plain 0xAARRGGBB rows (alpha
// not premultiplied; ignored without an alpha channel).
// The encoded bytes are appended to a string the caller owns; errors are
// the program's numbers (platform/Errors.h), and a writer that failed once
// refuses everything after.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CairoCanvas;

// The largest side the format allows.
inline constexpr int64_t kPngFormatSideLimit = 0x7FFFFFFF;

class PngStreamWriter {
 public:
  // A writer of a width x height picture; null for a size the format
  // cannot hold. `compression` is zlib's level (0-9).
  static std::unique_ptr<PngStreamWriter> Create(int32_t width, int32_t height, std::string& out,
                                                 int compression = 6, bool alpha = false);
  ~PngStreamWriter();
  PngStreamWriter(const PngStreamWriter&) = delete;
  PngStreamWriter& operator=(const PngStreamWriter&) = delete;

  // Appends the rows of image canvases of equal height lying side by side
  // from the left; their widths must add up to the picture's width and the
  // rows must not pass its height. 0 or an error number.
  uint32_t AppendCanvasRows(const std::vector<CairoCanvas*>& pieces);
  // Appends `count` rows of width 0xAARRGGBB pixels.
  uint32_t AppendPixelRows(const uint32_t* pixels, int32_t count);
  // Ends the picture; an error when rows are missing or a write failed.
  uint32_t Finish();

  int32_t RowsWritten() const noexcept { return m_rows; }
  int32_t Width() const noexcept { return m_width; }
  int32_t Height() const noexcept { return m_height; }

  struct Impl;  // libpng's state

 private:
  PngStreamWriter(int32_t width, int32_t height);
  uint32_t WriteRow();

  std::unique_ptr<Impl> m_impl;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_rows = 0;
  uint32_t m_error = 0;
  bool m_finished = false;
  bool m_alpha = false;
  std::vector<uint8_t> m_row;  // one row of RGB(A) bytes
};
