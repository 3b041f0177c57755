// Feeds arbitrary bytes to the picture decoders (BMP, PNG, JPEG, chosen by
// the first bytes as the program chooses): a header read, then a full decode
// under a small pixel limit. Every dimension, offset and length is hostile;
// the decoders must refuse cleanly, never read outside the bytes and never
// allocate beyond the limit.

#include <cstddef>
#include <cstdint>

#include "platform/ImageCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageDecodeRequest header;
  const uint32_t headerResult = DecodeImageBySignature(header, data, size);
  if (!header.image.IsEmpty()) __builtin_trap();  // a header read makes no pixels

  ImageDecodeRequest request;
  request.makeImage = true;
  request.maxPixels = 1u << 22;
  const uint32_t result = DecodeImageBySignature(request, data, size);
  if (result == kImageOk) {
    if (headerResult != kImageOk) __builtin_trap();  // what decodes has a readable header
    if (request.image.Width() != request.width || request.image.Height() != request.height) __builtin_trap();
    if (static_cast<uint64_t>(request.width) * static_cast<uint64_t>(request.height) > request.maxPixels) {
      __builtin_trap();
    }
    // Every pixel is opaque: the decoders drop alpha.
    for (int32_t y = 0; y < request.image.Height(); ++y) {
      const uint32_t* row = request.image.Row(y);
      for (int32_t x = 0; x < request.image.Width(); ++x) {
        if ((row[x] >> 24) != 0xFF) __builtin_trap();
      }
    }
  } else if (!request.image.IsEmpty()) {
    __builtin_trap();  // a failed decode leaves no pixels behind
  }
  return 0;
}
