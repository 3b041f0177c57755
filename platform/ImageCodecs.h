#pragma once
// Decoding of the picture formats the program reads (BMP, PNG, JPEG) from
// bytes in memory into a pixel buffer that any thread may fill.
//
// The pixel buffer has the layout of a Cairo image surface of format ARGB32:
// one 32-bit native-endian word per pixel, 0xAARRGGBB with the colour
// premultiplied by alpha, rows `Stride()` bytes apart, top row first. The
// drawing code wraps it without copying. Decoded pictures are opaque (alpha
// 0xFF; the alpha of PNG files and 32-bit bitmaps is dropped, as the program
// has always shown them on white pages); a transparency mask later clears
// alpha (and colour) of the pixels it makes transparent.
//
// Input is untrusted: every dimension, offset and length is checked before
// it is used, a picture larger than the request's pixel limit is refused
// before anything is allocated for it, and a damaged or cut-short file ends
// in an error code, never in a read outside the bytes given.

#include <cstddef>
#include <cstdint>
#include <memory>

// Results of decoding: the program's error numbers.
enum : uint32_t {
  kImageOk = 0,
  kImageFileNotFound = 2,
  kImageCorrupted = 13,
  kImageOutOfMemory = 14,
  kImageDownloadFailed = 0x4800136,
  kImageUnknownType = 0x4800137,
};

// Kinds of a decoded file.
enum : int32_t {
  kImageKindNone = 0,
  kImageKindPngJpeg = 1,
  kImageKindBmp = 2,
};

// Resolution units.
enum : int32_t {
  kResolutionNone = 0,
  kResolutionPerInch = 1,
  kResolutionPerCentimetre = 2,
  kResolutionPerMetre = 3,
};

// The largest side a picture may have when it is decoded into pixels (the
// largest a Cairo image surface takes) and the default limit of its area.
inline constexpr int32_t kMaxImageSide = 32767;
inline constexpr uint64_t kDefaultMaxImagePixels = 100'000'000;

class ImagePixels {
 public:
  ImagePixels() noexcept = default;
  ImagePixels(ImagePixels&&) noexcept = default;
  ImagePixels& operator=(ImagePixels&&) noexcept = default;
  ImagePixels(const ImagePixels&) = delete;
  ImagePixels& operator=(const ImagePixels&) = delete;

  // Room for width x height opaque black pixels; false (nothing kept) when
  // a side is outside 1..kMaxImageSide or the memory is not there.
  bool Allocate(int32_t width, int32_t height) noexcept;
  void Reset() noexcept;

  bool IsEmpty() const noexcept { return m_data == nullptr; }
  int32_t Width() const noexcept { return m_width; }
  int32_t Height() const noexcept { return m_height; }
  // Bytes from one row to the next.
  int32_t Stride() const noexcept { return m_stride; }
  uint8_t* Data() noexcept { return m_data.get(); }
  const uint8_t* Data() const noexcept { return m_data.get(); }
  size_t ByteSize() const noexcept { return static_cast<size_t>(m_stride) * static_cast<size_t>(m_height); }

  uint32_t* Row(int32_t y) noexcept { return reinterpret_cast<uint32_t*>(m_data.get() + static_cast<size_t>(y) * m_stride); }
  const uint32_t* Row(int32_t y) const noexcept {
    return reinterpret_cast<const uint32_t*>(m_data.get() + static_cast<size_t>(y) * m_stride);
  }
  // 0xAARRGGBB of a pixel inside the buffer.
  uint32_t Get(int32_t x, int32_t y) const noexcept { return Row(y)[x]; }
  void Set(int32_t x, int32_t y, uint32_t argb) noexcept { Row(y)[x] = argb; }

 private:
  std::unique_ptr<uint8_t[]> m_data;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_stride = 0;
};

// An opaque pixel from its colour.
constexpr uint32_t OpaquePixel(uint32_t red, uint32_t green, uint32_t blue) noexcept {
  return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// One decode. The caller sets makeImage and the limit; the decoder fills the
// rest. Without makeImage only the header is read (dimensions, depth and
// resolution), and no pixels are allocated.
struct ImageDecodeRequest {
  bool makeImage = false;
  uint64_t maxPixels = kDefaultMaxImagePixels;

  int32_t kind = kImageKindNone;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t resolutionUnit = kResolutionNone;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  ImagePixels image;
};

// By the first bytes: "BM" BMP, 0x89 'P' PNG, 0xFF 0xD8 JPEG. 13 bytes or
// fewer, or another start, give kImageUnknownType.
uint32_t DecodeImageBySignature(ImageDecodeRequest& request, const uint8_t* bytes, size_t length);
uint32_t DecodeBmp(ImageDecodeRequest& request, const uint8_t* bytes, size_t length);
uint32_t DecodePng(ImageDecodeRequest& request, const uint8_t* bytes, size_t length);
uint32_t DecodeJpeg(ImageDecodeRequest& request, const uint8_t* bytes, size_t length);
