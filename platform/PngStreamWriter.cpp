/*
 * Feeds pixel rows to libpng one at a time and lets it append the compressed bytes to the caller's
 * string. Create writes the PNG header at once, the two append methods pack pixels into one shared
 * row buffer for WriteRow, and Finish closes the picture once the row count matches. libpng
 * reports errors by a long jump, so each method that calls its writing functions first sets a
 * return point of its own. Bytes already appended stay in the string after a failure, and the
 * string must remain alive while rows are written.
 */
#include "platform/PngStreamWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "platform/CairoCanvas.h"
#include "platform/Errors.h"

// libpng's write callback keeps this object's address, so it lives on the heap and stays in place
// as long as the writer exists.
struct PngStreamWriter::Impl {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string* out = nullptr;
  bool outOfMemory = false;
  ~Impl() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

namespace {

void PngStreamWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* impl = static_cast<PngStreamWriter::Impl*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    impl->out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Raised only after the catch block has ended: png_error jumps instead of returning, and a jump
  // out of the handler would skip the release of the exception. The flag tells a memory shortage
  // from other failures, as the jump itself carries only a 1.
  if (failed) {
    impl->outOfMemory = true;
    png_error(png, "out of memory");
  }
}

// Left empty but still passed, because libpng answers a null flush function with its own, which
// expects a FILE pointer.
void PngStreamFlush(png_structp) {}
// Must not return to libpng. It also replaces the default handler, which prints the message.
void PngStreamError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngStreamWarning(png_structp, png_const_charp) {}

}  // namespace

PngStreamWriter::PngStreamWriter(int32_t width, int32_t height)
    : m_impl(std::make_unique<Impl>()), m_width(width), m_height(height) {}

PngStreamWriter::~PngStreamWriter() = default;

std::unique_ptr<PngStreamWriter> PngStreamWriter::Create(int32_t width, int32_t height, std::string& out,
                                                         int compression, bool alpha) {
  if (width <= 0 || height <= 0) return nullptr;
  std::unique_ptr<PngStreamWriter> writer(new PngStreamWriter(width, height));
  Impl& impl = *writer->m_impl;
  impl.out = &out;
  impl.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngStreamError, PngStreamWarning);
  if (!impl.png) return nullptr;
  impl.info = png_create_info_struct(impl.png);
  if (!impl.info) return nullptr;
  writer->m_alpha = alpha;
  writer->m_row.resize(static_cast<size_t>(width) * (alpha ? 4 : 3));
  png_structp png = impl.png;
  png_infop info = impl.info;
  // Errors raised from here on land in this branch, and the return destroys the writer together
  // with its libpng structures.
  if (setjmp(png_jmpbuf(png))) return nullptr;
  png_set_write_fn(png, &impl, PngStreamWrite, PngStreamFlush);
  // libpng refuses pictures wider than a million pixels unless told.
  png_set_user_limits(png, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height));
  png_set_compression_level(png, compression < 0 ? 0 : (compression > 9 ? 9 : compression));
  // A diagram is mostly flat colour over lines of text: "up" makes a row
  // like the one above it all zeros, and choosing a filter per row costs
  // more than it saves.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  return writer;
}

// The return point must belong to a function that is still running, so the one set in Create
// cannot serve here. A failure is kept in m_error, which later calls hand back, and m_rows counts
// only rows that libpng accepted.
uint32_t PngStreamWriter::WriteRow() {
  png_structp png = m_impl->png;
  if (setjmp(png_jmpbuf(png))) {
    m_error = m_impl->outOfMemory ? err::OutOfMemory : err::InvalidData;
    return m_error;
  }
  png_write_row(png, m_row.data());
  ++m_rows;
  return 0;
}

// Checks everything before the first row, so a refused call writes nothing and leaves the writer
// usable. The sums are 64-bit so that large values cannot wrap past the comparisons.
uint32_t PngStreamWriter::AppendCanvasRows(const std::vector<CairoCanvas*>& pieces) {
  if (m_error) return m_error;
  if (m_finished || pieces.empty()) return err::InvalidParameter;
  int64_t width = 0;
  const int32_t rows = pieces[0] ? pieces[0]->GetDeviceHeight() : 0;
  for (CairoCanvas* piece : pieces) {
    if (!piece || piece->GetKind() != CairoCanvas::Kind::Image || piece->GetDeviceHeight() != rows)
      return err::InvalidParameter;
    width += piece->GetDeviceWidth();
  }
  if (width != m_width || int64_t{m_rows} + rows > m_height) return err::InvalidParameter;
  std::vector<CairoCanvas::ImageRows> sources;
  sources.reserve(pieces.size());
  for (CairoCanvas* piece : pieces) sources.push_back(piece->GetImageRows());
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* to = m_row.data();
    for (size_t i = 0; i < pieces.size(); ++i) {
      const uint8_t* row = sources[i].data + static_cast<ptrdiff_t>(y) * sources[i].stride;
      const int32_t w = pieces[i]->GetDeviceWidth();
      const int step = m_alpha ? 4 : 3;
      for (int32_t x = 0; x < w; ++x, to += step) {
        uint32_t pixel;
        // Reads through memcpy because the byte pointer promises no alignment. The value
        // 0x00336699 is written as the bytes 33 66 99 in hexadecimal.
        std::memcpy(&pixel, row + static_cast<ptrdiff_t>(x) * 4, 4);
        to[0] = static_cast<uint8_t>(pixel >> 16);
        to[1] = static_cast<uint8_t>(pixel >> 8);
        to[2] = static_cast<uint8_t>(pixel);
        // Canvas pixels are written as opaque, whatever their top byte holds.
        if (m_alpha) to[3] = 0xFF;
      }
    }
    if (const uint32_t result = WriteRow()) return result;
  }
  return 0;
}

// Rows lie m_width pixels apart without padding. A count of 0 succeeds and writes nothing, but the
// pointer must still not be null. With alpha, 0x80FF0000 becomes the bytes FF 00 00 80.
uint32_t PngStreamWriter::AppendPixelRows(const uint32_t* pixels, int32_t count) {
  if (m_error) return m_error;
  if (m_finished || !pixels || count < 0 || int64_t{m_rows} + count > m_height) return err::InvalidParameter;
  for (int32_t y = 0; y < count; ++y) {
    const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * m_width;
    uint8_t* to = m_row.data();
    const int step = m_alpha ? 4 : 3;
    for (int32_t x = 0; x < m_width; ++x, to += step) {
      to[0] = static_cast<uint8_t>(row[x] >> 16);
      to[1] = static_cast<uint8_t>(row[x] >> 8);
      to[2] = static_cast<uint8_t>(row[x]);
      if (m_alpha) to[3] = static_cast<uint8_t>(row[x] >> 24);
    }
    if (const uint32_t result = WriteRow()) return result;
  }
  return 0;
}

uint32_t PngStreamWriter::Finish() {
  if (m_error) return m_error;
  if (m_finished) return err::InvalidParameter;
  // Missing rows are not recorded as a failure, so the caller can append them and call again.
  if (m_rows != m_height) return err::InvalidParameter;
  m_finished = true;
  png_structp png = m_impl->png;
  if (setjmp(png_jmpbuf(png))) {
    m_error = m_impl->outOfMemory ? err::OutOfMemory : err::InvalidData;
    return m_error;
  }
  png_write_end(png, nullptr);
  return 0;
}
