/*
 * Turns BMP, PNG and JPEG bytes held in memory into opaque 32-bit pixels, or reports just size,
 * depth and resolution. DecodeImageBySignature picks a decoder from the first two bytes. BMP is
 * parsed by hand; PNG and JPEG go through libpng and libjpeg, whose errors return by longjmp into
 * an inner function while its caller keeps and frees the buffers. Each decoder fills in the
 * request's header facts, stops if no image is wanted, tests the limit and then allocates. Pixels
 * gather in a local ImagePixels that moves into request.image on success, so a failed decode
 * leaves the request's earlier image untouched.
 */
#include "platform/ImageCodecs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// ---------------------------------------------------------------------------
// Pixels

bool ImagePixels::Allocate(int32_t width, int32_t height) noexcept {
  // Dropping the old pixels first means that a refused size or a failed allocation leaves an empty
  // buffer, not the previous picture.
  Reset();
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  // With both sides at 32767 the buffer takes 4294705156 bytes, which still fits an unsigned
  // 32-bit size.
  const size_t stride = static_cast<size_t>(width) * 4;
  const size_t size = stride * static_cast<size_t>(height);
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
  if (!data) return false;
  uint32_t* words = reinterpret_cast<uint32_t*>(data.get());
  // The fill is visible in the result: pixels that a run-length bitmap skips keep this opaque
  // black.
  for (size_t i = 0, n = size / 4; i < n; ++i) words[i] = 0xFF000000u;
  m_data = std::move(data);
  m_width = width;
  m_height = height;
  m_stride = static_cast<int32_t>(stride);
  return true;
}

// The sides go to zero together with the data, so ByteSize() of an empty buffer is 0.
void ImagePixels::Reset() noexcept {
  m_data.reset();
  m_width = m_height = m_stride = 0;
}

namespace {

// Reads two bytes in little-endian order on any machine; the caller must have checked that both
// exist.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted left by 24 would
  // not fit a signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Whether a picture of this size may become pixels under the request's limit.
bool FitsLimit(const ImageDecodeRequest& request, uint64_t width, uint64_t height) {
  // The sides are tested before the product, so the multiplication cannot overflow. With the
  // default limit, 10000 x 10000 passes exactly and 10001 x 10000 is refused.
  return width >= 1 && height >= 1 && width <= static_cast<uint64_t>(kMaxImageSide) &&
         height <= static_cast<uint64_t>(kMaxImageSide) && width * height <= request.maxPixels;
}

// ---------------------------------------------------------------------------
// BMP

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// One colour channel given by a bit mask, scaled to 0-255.
struct Channel {
  // A zero mask means that the file does not have this channel; Of() then gives 0 for it.
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  // Derives shift and range from the mask. For 0x03E0 the shift is 5, five bits remain, and max is
  // 31.
  void Set(uint32_t m) {
    mask = m;
    shift = m ? std::countr_zero(m) : 0;
    const uint32_t bits = m ? static_cast<uint32_t>(std::popcount(m >> shift)) : 0;
    // A full 32-bit mask needs its own case, since shifting a 32-bit value by 32 is undefined.
    max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  }
  uint32_t Of(uint32_t value) const {
    if (!mask || !max) return 0;
    // 64 bits are needed because a wide channel multiplied by 255 would overflow 32. Adding max /
    // 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
    const uint64_t v = (value & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;  // positive
  // Set from a negative height in the header; the rows are then stored from the top row down.
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = 0;
  size_t paletteOffset = 0;
  uint32_t paletteCount = 0;  // entries present in the file
  // The 12-byte header stores colours as three bytes; the longer headers use four, of which the
  // last is ignored.
  uint32_t paletteEntrySize = 4;
  size_t dataOffset = 0;
  // Used for 16- and 32-bit pixels; 24-bit rows are read byte by byte.
  Channel red, green, blue;
};

// Walks the stream in byte pairs: a non-zero first byte is a run of one value, a zero first byte
// introduces an escape code. Success needs the end-of-bitmap mark; pixels written before a failure
// are discarded by the caller.
uint32_t DecodeBmpRle(const BmpLayout& layout, const uint32_t* palette, const uint8_t* bytes, size_t length,
                      ImagePixels& image) {
  const bool four = layout.compression == kBiRle4;
  size_t pos = layout.dataOffset;
  int32_t x = 0;
  int32_t row = 0;  // counted from the bottom
  // Pixels outside the picture are dropped, yet x still advances, so a run past the right edge
  // does not wrap into the next row. x and row only grow, so the upper bounds are enough.
  auto put = [&](uint32_t index) {
    if (x < layout.width && row < layout.height) {
      image.Set(x, layout.height - 1 - row, palette[index & 0xFF]);
    }
    ++x;
  };
  while (pos + 1 < length) {
    const uint8_t count = bytes[pos];
    const uint8_t value = bytes[pos + 1];
    pos += 2;
    if (count > 0) {
      // In 4-bit files the two halves of the value alternate, high half first: count 5 with value
      // 0x12 gives the indexes 1, 2, 1, 2, 1.
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of bitmap
      return kImageOk;
    } else if (value == 2) {  // delta
      if (pos + 1 >= length) return kImageCorrupted;
      // A delta moves right and up, because row counts from the bottom. The pixels jumped over
      // keep the fill from Allocate.
      x += bytes[pos];
      row += bytes[pos + 1];
      pos += 2;
    } else {  // a run of literal indexes, padded to a 16-bit boundary
      const size_t n = value;
      // Five 4-bit indexes take three bytes and a pad byte; three 8-bit indexes also take three
      // and a pad byte.
      const size_t used = four ? (n + 1) / 2 : n;
      if (pos + used > length) return kImageCorrupted;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t b = bytes[pos + (four ? i / 2 : i)];
        put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      // The pad byte may lie past the end of the data; the loop condition then stops the reading.
      pos += used + (used & 1);
    }
    // Some overshoot is tolerated, as put() drops those pixels, but a position this far outside
    // ends the decode.
    if (x > layout.width + 255 * 2 || row > layout.height + 255) return kImageCorrupted;
  }
  // A stream without its end mark was cut short.
  return kImageCorrupted;
}

}  // namespace

// Works in stages: header fields, channel masks, colour table, offset of the pixel data, then
// rows. The offsets and sizes are settled before the pixel buffer is allocated, so the row loops
// need no bounds checks of their own.
uint32_t DecodeBmp(ImageDecodeRequest& request, const uint8_t* bytes, size_t length) {
  request.kind = kImageKindBmp;
  // 58 bytes cover the fixed header fields read below, the last of which ends at byte 50. The
  // masks reach further and have their own check.
  if (bytes == nullptr || length < 58 || bytes[0] != 'B' || bytes[1] != 'M') return kImageCorrupted;
  const uint32_t headerSize = Le32(bytes + 14);
  BmpLayout layout;
  int64_t width = 0;
  int64_t height = 0;
  int32_t xPels = 0;
  int32_t yPels = 0;
  uint32_t clrUsed = 0;
  if (headerSize == 12) {  // the oldest header: 16-bit sides, 3-byte colours
    width = Le16(bytes + 18);
    height = Le16(bytes + 20);
    layout.bits = Le16(bytes + 24);
    layout.paletteEntrySize = 3;
  } else if (headerSize >= 40 && headerSize <= length - 14) {
    // The casts keep the sign: a negative width is refused below, and a negative height means
    // top-down rows.
    width = static_cast<int32_t>(Le32(bytes + 18));
    height = static_cast<int32_t>(Le32(bytes + 22));
    layout.bits = Le16(bytes + 28);
    layout.compression = Le32(bytes + 30);
    xPels = static_cast<int32_t>(Le32(bytes + 38));
    yPels = static_cast<int32_t>(Le32(bytes + 42));
    clrUsed = Le32(bytes + 46);
  } else {
    return kImageCorrupted;
  }
  // INT32_MIN is refused because its positive counterpart does not fit the 32-bit height of the
  // layout.
  if (width <= 0 || height == 0 || height == INT32_MIN) return kImageCorrupted;
  layout.topDown = height < 0;
  if (height < 0) height = -height;
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(height);

  switch (layout.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kImageCorrupted;
  }
  size_t paletteOffset = 14 + static_cast<size_t>(headerSize);
  switch (layout.compression) {
    case kBiRgb:
      // Without masks, 16-bit pixels hold five bits per channel and the top bit is ignored.
      if (layout.bits == 16) {
        layout.red.Set(0x7C00);
        layout.green.Set(0x03E0);
        layout.blue.Set(0x001F);
      } else if (layout.bits >= 24) {
        layout.red.Set(0xFF0000);
        layout.green.Set(0xFF00);
        layout.blue.Set(0xFF);
      }
      break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
      if (layout.bits != 16 && layout.bits != 32) return kImageCorrupted;
      // The masks follow a 40-byte header, or are inside a longer one.
      const size_t masksAt = 54;
      if (masksAt + 12 > length) return kImageCorrupted;
      layout.red.Set(Le32(bytes + masksAt));
      layout.green.Set(Le32(bytes + masksAt + 4));
      layout.blue.Set(Le32(bytes + masksAt + 8));
      // Masks after a 40-byte header push the colour table back, to 66 for three masks or 70 for
      // four. A longer header already counts them in its own size.
      if (headerSize == 40) paletteOffset += layout.compression == kBiAlphaBitfields ? 16 : 12;
      break;
    }
    case kBiRle8:
      // DecodeBmpRle counts rows from the bottom, so a top-down compressed file is refused.
      if (layout.bits != 8 || layout.topDown) return kImageCorrupted;
      break;
    case kBiRle4:
      if (layout.bits != 4 || layout.topDown) return kImageCorrupted;
      break;
    default:
      return kImageCorrupted;
  }

  // The colour table: biClrUsed entries, else all that the depth can index.
  uint64_t tableCount = clrUsed;
  if (layout.bits <= 8) {
    const uint32_t full = 1u << layout.bits;
    // A count beyond what the depth can index is cut to the full table: 300 colours in a 4-bit
    // file become 16.
    if (tableCount == 0 || tableCount > full) tableCount = full;
    layout.paletteCount = static_cast<uint32_t>(tableCount);
  } else if (tableCount > 0x10000) {
    return kImageCorrupted;
  }
  const uint64_t tableBytes = tableCount * layout.paletteEntrySize;
  if (paletteOffset + tableBytes > length) {
    // A shorter table than its count says is read as far as it goes.
    if (layout.bits > 8 || paletteOffset > length) return kImageCorrupted;
    // An 8-bit file of 354 bytes with its table at 54 gets 75 entries. Such a file must state its
    // data offset, since the default one would lie past the end and be refused below.
    layout.paletteCount = static_cast<uint32_t>((length - paletteOffset) / layout.paletteEntrySize);
  }
  layout.paletteOffset = paletteOffset;
  const uint32_t offBits = Le32(bytes + 10);
  layout.dataOffset = offBits != 0 ? offBits : static_cast<size_t>(paletteOffset + tableBytes);
  // The data must start after the header and before the end of the file, which also keeps length -
  // dataOffset below from wrapping.
  if (layout.dataOffset < 14 + static_cast<size_t>(headerSize) || layout.dataOffset >= length) return kImageCorrupted;

  // Rows are padded to four bytes: five 24-bit pixels are 120 bits, giving (120 + 31) / 32 = 4
  // words, or 16 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(layout.width) * layout.bits + 31) / 32) * 4;
  if (layout.compression != kBiRle8 && layout.compression != kBiRle4) {
    // The product fits 64 bits even at the largest 32-bit sides. Compressed data has no size known
    // in advance, so DecodeBmpRle checks it while reading.
    if (stride * static_cast<uint64_t>(layout.height) > length - layout.dataOffset) return kImageCorrupted;
  }

  // Filled in before the limit is tested, so the caller learns the dimensions even of a picture
  // that is refused as too large.
  request.width = layout.width;
  request.height = layout.height;
  request.bitsPerPixel = static_cast<int32_t>(layout.bits);
  request.resolutionUnit = kResolutionPerMetre;
  request.xResolution = xPels > 0 ? xPels : 0;
  request.yResolution = yPels > 0 ? yPels : 0;
  if (!request.makeImage) return kImageOk;
  if (!FitsLimit(request, layout.width, layout.height)) return kImageOutOfMemory;

  uint32_t palette[256];
  // All 256 entries get a value, so an index beyond the file's table gives black and not an
  // uninitialised colour. Stored colours are in blue, green, red order.
  for (uint32_t i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u;
    if (i < layout.paletteCount) {
      const uint8_t* e = bytes + layout.paletteOffset + static_cast<size_t>(i) * layout.paletteEntrySize;
      palette[i] = OpaquePixel(e[2], e[1], e[0]);
    }
  }
  ImagePixels image;
  if (!image.Allocate(layout.width, layout.height)) return kImageOutOfMemory;

  if (layout.compression == kBiRle8 || layout.compression == kBiRle4) {
    const uint32_t result = DecodeBmpRle(layout, palette, bytes, length, image);
    if (result != kImageOk) return result;
    request.image = std::move(image);
    return kImageOk;
  }

  for (int32_t r = 0; r < layout.height; ++r) {
    const uint8_t* src = bytes + layout.dataOffset + static_cast<size_t>(r) * stride;
    // Bottom-up files are flipped here, as the buffer has its top row first.
    uint32_t* dst = image.Row(layout.topDown ? r : layout.height - 1 - r);
    switch (layout.bits) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        for (int32_t x = 0; x < layout.width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // Even columns take the high half of the byte, odd columns the low half.
        for (int32_t x = 0; x < layout.width; ++x) dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
      case 8:
        for (int32_t x = 0; x < layout.width; ++x) dst[x] = palette[src[x]];
        break;
      case 16:
        for (int32_t x = 0; x < layout.width; ++x) {
          const uint32_t v = Le16(src + 2 * static_cast<size_t>(x));
          dst[x] = OpaquePixel(layout.red.Of(v), layout.green.Of(v), layout.blue.Of(v));
        }
        break;
      case 24:
        for (int32_t x = 0; x < layout.width; ++x) {
          const uint8_t* p = src + 3 * static_cast<size_t>(x);
          dst[x] = OpaquePixel(p[2], p[1], p[0]);
        }
        break;
      case 32:
        for (int32_t x = 0; x < layout.width; ++x) {
          const uint32_t v = Le32(src + 4 * static_cast<size_t>(x));
          dst[x] = OpaquePixel(layout.red.Of(v), layout.green.Of(v), layout.blue.Of(v));
        }
        break;
    }
  }
  request.image = std::move(image);
  return kImageOk;
}

// ---------------------------------------------------------------------------
// PNG

namespace {

// Read position over the caller's bytes; pos stays at or below length, which PngRead relies on for
// its subtraction.
struct PngSource {
  const uint8_t* bytes;
  size_t length;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with the remaining bytes avoids the overflow that pos + count could have. png_error
  // does not return, so the copy runs only when the data is there.
  if (count > source->length - source->pos) png_error(png, "read past the end of the data");
  std::memcpy(out, source->bytes + source->pos, count);
  source->pos += count;
}

// libpng requires that its error handler does not return; the jump lands at the setjmp in
// DecodePngRows.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The part of the PNG decode that may be left by longjmp: no object with a
// destructor lives in this frame; rows go into the caller's buffer.
// Whether every chunk libpng will read for the request lies whole within
// the file: the chunks up to the first image data for a header read, up to
// the end chunk for a decode. libpng allocates a chunk's declared length
// before reading it (its chunk limit does not reach every kind of chunk),
// so a 41-byte file declaring a text of 1.6 GB would cost that much.
bool PngChunksFit(const uint8_t* bytes, size_t length, bool wholeFile) {
  // Skips the signature. The caller has checked that at least 8 bytes exist, so length - pos
  // starts without wrapping.
  size_t pos = 8;
  while (length - pos >= 8) {
    const uint32_t declared = (uint32_t{bytes[pos]} << 24) | (uint32_t{bytes[pos + 1]} << 16) |
                              (uint32_t{bytes[pos + 2]} << 8) | uint32_t{bytes[pos + 3]};
    const uint8_t* type = bytes + pos + 4;
    const bool imageData = std::memcmp(type, "IDAT", 4) == 0;
    // A header read stops at the first image data, so that chunk's length is not tested here.
    if (imageData && !wholeFile) return true;
    // Length, type, data and checksum.
    if (declared > 0x7FFFFFFFu || uint64_t{declared} + 12 > length - pos) return false;
    // The 12 bytes are length, type and checksum. The 13-byte IHDR chunk thus takes 25, and the
    // next one starts at 33. The test above keeps pos within length.
    pos += size_t{declared} + 12;
    if (std::memcmp(type, "IEND", 4) == 0) return true;
  }
  // The data ran out before the chunk at which reading may stop.
  return false;
}

// The image and the row table are references to the caller's variables, so they keep their values
// and can be freed after a longjmp, when changed locals of this frame would be indeterminate.
uint32_t DecodePngRows(png_structp png, png_infop info, ImageDecodeRequest& request, ImagePixels& image,
                       png_bytep*& rows) {
  // Must come before the first libpng call below that can fail; an error in any of them resumes
  // here with a non-zero value.
  if (setjmp(png_jmpbuf(png))) return kImageCorrupted;
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colour = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // The depth after the program's transforms (16 bits stripped to 8, small
  // depths and palettes expanded, transparency expanded into alpha).
  int channels = 0;
  // Used for the reported depth alone: a palette file with transparency reports 32 bits, a plain
  // grey one 8. The decoded pixels are always 32-bit.
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY: channels = hasTrns ? 2 : 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB: channels = hasTrns ? 4 : 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: return kImageCorrupted;
  }
  request.width = static_cast<int32_t>(width);
  request.height = static_cast<int32_t>(height);
  request.bitsPerPixel = 8 * channels;
  png_uint_32 xRes = 0;
  png_uint_32 yRes = 0;
  int unit = 0;
  // Without the metre unit the two numbers give just an aspect ratio, so the resolution fields are
  // left as they were.
  if (png_get_pHYs(png, info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
    request.resolutionUnit = kResolutionPerMetre;
    request.xResolution = xRes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(xRes);
    request.yResolution = yRes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(yRes);
  }
  if (!request.makeImage) return kImageOk;
  if (!FitsLimit(request, width, height)) return kImageOutOfMemory;
  if (!image.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height))) return kImageOutOfMemory;

  png_set_strip_16(png);
  png_set_packing(png);
  // Expanding turns palettes and small grey depths into bytes and transparency into alpha. The
  // alpha is then stripped so that the filler can put 0xFF in the fourth byte; an existing alpha
  // would keep its own values.
  png_set_expand(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian machine the word 0xAARRGGBB lies in memory as blue, green, red, alpha,
    // hence the swap and the filler after the colour.
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  }
  png_set_interlace_handling(png);
  // Must follow the transform settings, because it computes the row size that results from them.
  png_read_update_info(png, info);
  // libpng writes this many bytes through each row pointer, so a different size would not match
  // the rows of the image buffer.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return kImageCorrupted;
  // This call returns null on failure where png_malloc would raise an error. DecodePng frees the
  // table, also after a jump out of the reads below.
  rows = static_cast<png_bytep*>(png_malloc_warn(png, sizeof(png_bytep) * height));
  if (!rows) return kImageOutOfMemory;
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(image.Row(static_cast<int32_t>(y)));
  // Reads the passes of an interlaced file straight into the image rows.
  png_read_image(png, rows);
  // Reading on to the end chunk makes errors in what follows the pixels fail the decode too.
  png_read_end(png, nullptr);
  return kImageOk;
}

}  // namespace

uint32_t DecodePng(ImageDecodeRequest& request, const uint8_t* bytes, size_t length) {
  request.kind = kImageKindPngJpeg;
  if (bytes == nullptr || length < 8 || png_sig_cmp(bytes, 0, 8) != 0) return kImageCorrupted;
  if (!PngChunksFit(bytes, length, request.makeImage)) return kImageCorrupted;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return kImageOutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kImageOutOfMemory;
  }
  // libpng keeps a pointer to this local, so it must live until the read struct is destroyed.
  PngSource source{bytes, length, 0};
  png_set_read_fn(png, &source, PngRead);
  // The header's sides are refused by libpng itself beyond these, before any
  // row is allocated; text and other chunks are bounded too.
  png_set_user_limits(png, 1u << 20, 1u << 20);
  png_set_chunk_cache_max(png, 1000);
  png_set_chunk_malloc_max(png, 8u << 20);
  ImagePixels image;
  png_bytep* rows = nullptr;
  const uint32_t result = DecodePngRows(png, info, request, image, rows);
  // The row table came from libpng's allocator and must be released while the read struct still
  // exists.
  if (rows) png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (result == kImageOk && request.makeImage) request.image = std::move(image);
  return result;
}

// ---------------------------------------------------------------------------
// JPEG

namespace {

// base has to stay the first member: libjpeg holds a pointer to it, and JpegErrorExit casts that
// pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// libjpeg does not expect this handler to return. The jump goes to whichever of
// CreateJpegDecompressor and DecodeJpegBody called setjmp last.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(error->jump, 1);
}

// Warnings (damaged but readable data) are not printed; the picture shows
// what could be read, as everywhere else.
void JpegOutputMessage(j_common_ptr) {}

// Nothing to prepare: DecodeJpeg sets the input pointer and the byte count itself.
void JpegInitSource(j_decompress_ptr) {}

// The whole file is in the buffer from the start: wanting more means the
// file was cut short, which is an error, not a fake end of image.
boolean JpegFillInput(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  // Not reached, since ERREXIT leaves through JpegErrorExit; it satisfies the return type.
  return FALSE;
}

// Skips over data the library does not want. A skip beyond the buffer is treated like a read
// beyond it, as no further input can arrive.
void JpegSkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    ERREXIT(cinfo, JERR_INPUT_EOF);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

// A progressive file of endless tiny scans would keep a reader busy for
// ever; real files have a few dozen.
constexpr int kMaxJpegScans = 1000;

// libjpeg calls this repeatedly while decoding. The error code serves just to reach the error
// exit, as the message is not shown.
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// The part of the decode that may be left by longjmp; no object with a
// destructor lives in this frame.
uint32_t CreateJpegDecompressor(jpeg_decompress_struct& cinfo, JpegError& error) {
  // Creating the decompressor can already raise an error, so it needs a jump target of its own.
  if (setjmp(error.jump)) return kImageCorrupted;
  jpeg_create_decompress(&cinfo);
  return kImageOk;
}

uint32_t DecodeJpegBody(jpeg_decompress_struct& cinfo, JpegError& error, ImageDecodeRequest& request,
                        ImagePixels& image, uint8_t*& cmykRow) {
  // Sets the jump again, because the frame of CreateJpegDecompressor has returned and jumping into
  // it would be undefined.
  if (setjmp(error.jump)) return kImageCorrupted;
  jpeg_read_header(&cinfo, TRUE);
  // Other units give just an aspect ratio, so the resolution fields stay as they were.
  if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
    request.resolutionUnit = cinfo.density_unit == 1 ? kResolutionPerInch : kResolutionPerCentimetre;
    request.xResolution = cinfo.X_density;
    request.yResolution = cinfo.Y_density;
  }
  request.width = static_cast<int32_t>(cinfo.image_width);
  request.height = static_cast<int32_t>(cinfo.image_height);
  request.bitsPerPixel = 8 * cinfo.num_components;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (!cmyk && cinfo.num_components != 1 && cinfo.num_components != 3) return kImageCorrupted;
  if (!request.makeImage) return kImageOk;
  if (!FitsLimit(request, cinfo.image_width, cinfo.image_height)) return kImageOutOfMemory;

  if (cmyk) {
    // libjpeg converts YCCK to CMYK but not CMYK to RGB, so the last step is done by hand in the
    // row loop.
    cinfo.out_color_space = JCS_CMYK;
  } else if constexpr (std::endian::native == std::endian::little) {
    // These libjpeg-turbo formats write four bytes per pixel in the order of the 32-bit words, so
    // rows can go directly into the image.
    cinfo.out_color_space = JCS_EXT_BGRX;
  } else {
    cinfo.out_color_space = JCS_EXT_XRGB;
  }
  jpeg_start_decompress(&cinfo);
  // No scaling is requested, so the output must have the size that was just tested against the
  // limit.
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height) return kImageCorrupted;
  if (!image.Allocate(static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height))) {
    return kImageOutOfMemory;
  }
  if (cmyk) {
    // One row of inks, reused for each line. DecodeJpeg deletes it, also when an error jumps out
    // of the loop.
    cmykRow = new (std::nothrow) uint8_t[static_cast<size_t>(cinfo.output_width) * 4];
    if (!cmykRow) return kImageOutOfMemory;
  }
  // Files with an Adobe marker store the inks inverted.
  const bool inverted = cinfo.saw_Adobe_marker;
  // jpeg_read_scanlines advances output_scanline, so the loop has no counter of its own.
  while (cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = static_cast<int32_t>(cinfo.output_scanline);
    uint32_t* dst = image.Row(y);
    JSAMPROW row = cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(dst);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return kImageCorrupted;
    if (cmyk) {
      for (uint32_t x = 0; x < cinfo.output_width; ++x) {
        const uint8_t* p = cmykRow + 4 * static_cast<size_t>(x);
        uint32_t c = p[0], m = p[1], ye = p[2], k = p[3];
        if (inverted) {
          c = 255 - c;
          m = 255 - m;
          ye = 255 - ye;
          k = 255 - k;
        }
        const uint32_t nk = 255 - k;
        // Each ink takes its share of the light that black leaves, rounded. With cyan 128 and
        // black 55, nk is 200 and red is 200 - (25600 + 127) / 255 = 100. Full ink gives exactly
        // 0, so the subtraction cannot wrap.
        auto ink = [nk](uint32_t v) { return nk - (v * nk + 127) / 255; };
        dst[x] = OpaquePixel(ink(c), ink(m), ink(ye));
      }
    } else {
      // The fourth byte has no defined value in these formats, so alpha is set here.
      for (uint32_t x = 0; x < cinfo.output_width; ++x) dst[x] |= 0xFF000000u;
    }
  }
  jpeg_finish_decompress(&cinfo);
  return kImageOk;
}

}  // namespace

uint32_t DecodeJpeg(ImageDecodeRequest& request, const uint8_t* bytes, size_t length) {
  request.kind = kImageKindPngJpeg;
  if (bytes == nullptr || length < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return kImageCorrupted;
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegError error;
  std::memset(&error, 0, sizeof error);
  // The error manager must be in place before the decompressor is created, since creation reports
  // errors through it.
  cinfo.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.output_message = JpegOutputMessage;
  ImagePixels image;
  uint8_t* cmykRow = nullptr;
  uint32_t result = CreateJpegDecompressor(cinfo, error);
  if (result != kImageOk) return result;
  // Working memory beyond the output is bounded by the request's limit as
  // the output is (progressive files keep all coefficients: two bytes a
  // sample, at most four samples a pixel), never past 1 GB: a file that
  // declares more is refused instead of served.
  const uint64_t pixels = std::min<uint64_t>(request.maxPixels, uint64_t{1} << 30);
  // The default limit of 100 million pixels gives 800000000 + 16777216 bytes. The cap of 1 GB also
  // keeps the value within a 32-bit long.
  const uint64_t working = std::min<uint64_t>(uint64_t{1} << 30, 8 * pixels + (16u << 20));
  // The memory manager exists only after the decompressor has been created, so this cannot be set
  // earlier.
  cinfo.mem->max_memory_to_use = static_cast<long>(working);
  jpeg_source_mgr source;
  std::memset(&source, 0, sizeof source);
  source.init_source = JpegInitSource;
  source.fill_input_buffer = JpegFillInput;
  source.skip_input_data = JpegSkipInput;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = JpegTermSource;
  source.next_input_byte = bytes;
  source.bytes_in_buffer = length;
  // source and progress are locals to which cinfo keeps pointers, so the decompressor is destroyed
  // before this function returns.
  cinfo.src = &source;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  result = DecodeJpegBody(cinfo, error, request, image, cmykRow);
  // Runs after success and failure alike; for pictures without CMYK the pointer is null and the
  // delete does nothing.
  delete[] cmykRow;
  jpeg_destroy_decompress(&cinfo);
  if (result == kImageOk && request.makeImage) request.image = std::move(image);
  return result;
}

// Two bytes choose the decoder, which then makes its own stricter checks: a 20-byte file starting
// with "BM" gives kImageCorrupted, not kImageUnknownType. For an unknown type the request is left
// unchanged.
uint32_t DecodeImageBySignature(ImageDecodeRequest& request, const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length <= 13) return kImageUnknownType;
  if (bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(request, bytes, length);
  if (bytes[0] == 0x89 && bytes[1] == 'P') return DecodePng(request, bytes, length);
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(request, bytes, length);
  return kImageUnknownType;
}
