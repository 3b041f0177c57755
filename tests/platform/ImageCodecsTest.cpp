// The picture decoders against Pillow's reading of the same files, and
// against damaged, cut-short and oversized files.

#include "platform/ImageCodecs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

#include "support/TestImages.h"

namespace {

using testsupport::Images;

// Feeds picture files as raw bytes to the decoders and checks the result code and what they write
// back into the request: kind, size, depth, resolution and, when makeImage is set, pixels. Whole
// files are compared with reference pixels; the other tests cut files short, alter random bytes,
// or patch single header fields and rebuild checksums so that one chosen field is wrong. Tests
// that need the shared picture set stop at once if it failed to load. A request carries both input
// and output, so tests that look at its fields use a new one for each decode.
uint32_t Decode(const std::string& bytes, ImageDecodeRequest& request) {
  return DecodeImageBySignature(request, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Expected answers for one file. The depth is the one the decoder reports, which need not be the
// stored one: palette.png gives 24, palette-trns.png 32 and mono.png 8, while mono.bmp stays at 1
// and four.bmp at 4.
struct Case {
  const char* file;
  int32_t kind;
  int32_t bits;
  int tolerance;  // per channel
};

class DecodeAgainstPillow : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeAgainstPillow, SamePixelsAsPillow) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  const Case& c = GetParam();
  const auto ref = Images().Reference(c.file);
  ASSERT_GT(ref.width, 0);

  ImageDecodeRequest header;
  ASSERT_EQ(Decode(Images().Bytes(c.file), header), kImageOk);
  EXPECT_EQ(header.kind, c.kind);
  EXPECT_EQ(header.width, ref.width);
  EXPECT_EQ(header.height, ref.height);
  EXPECT_EQ(header.bitsPerPixel, c.bits);
  EXPECT_TRUE(header.image.IsEmpty()) << "a header read makes no pixels";

  // A second, fresh request, so that sizes left by the header read cannot satisfy the checks on
  // the full decode.
  ImageDecodeRequest request;
  request.makeImage = true;
  ASSERT_EQ(Decode(Images().Bytes(c.file), request), kImageOk);
  ASSERT_EQ(request.image.Width(), ref.width);
  ASSERT_EQ(request.image.Height(), ref.height);
  // Rows are four bytes a pixel with no padding between them.
  EXPECT_EQ(request.image.Stride(), ref.width * 4);
  int worst = 0;
  for (int32_t y = 0; y < ref.height; ++y) {
    for (int32_t x = 0; x < ref.width; ++x) {
      const uint32_t got = request.image.Get(x, y);
      ASSERT_EQ(got >> 24, 0xFFu) << "opaque at " << x << "," << y;
      const uint32_t want = ref.Rgb(x, y);
      // Shifts 0, 8 and 16 visit the three colour channels; the top byte was already checked as
      // alpha.
      for (int shift = 0; shift <= 16; shift += 8) {
        // Both channels become int before subtracting, since 3 - 5 in uint32_t would wrap to a
        // huge number instead of -2.
        const int d = std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF));
        worst = std::max(worst, d);
      }
      if (c.tolerance == 0) {
        // An exact file stops at its first wrong pixel and names the place; a file with a
        // tolerance runs through and is judged by its worst channel below.
        ASSERT_EQ(got & 0xFFFFFF, want) << c.file << " at " << x << "," << y;
      }
    }
  }
  EXPECT_LE(worst, c.tolerance) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecodeAgainstPillow,
    ::testing::Values(Case{"rgb.png", 1, 24, 0}, Case{"rgba.png", 1, 32, 0}, Case{"rgba-clear.png", 1, 32, 0},
                      Case{"grey.png", 1, 8, 0}, Case{"grey-alpha.png", 1, 16, 0}, Case{"palette.png", 1, 24, 0},
                      Case{"palette-trns.png", 1, 32, 0}, Case{"mono.png", 1, 8, 0},
                      Case{"baseline.jpg", 1, 24, 0}, Case{"progressive.jpg", 1, 24, 0}, Case{"grey.jpg", 1, 8, 0},
                      // Pillow turns inks into light by its own rounding.
                      Case{"cmyk.jpg", 1, 32, 2}, Case{"tiny.jpg", 1, 24, 0}, Case{"mono.bmp", 2, 1, 0},
                      Case{"four.bmp", 2, 4, 0}, Case{"four-topdown.bmp", 2, 4, 0}, Case{"palette8.bmp", 2, 8, 0},
                      Case{"grey8.bmp", 2, 8, 0}, Case{"palette8-topdown.bmp", 2, 8, 0},
                      Case{"rgb24.bmp", 2, 24, 0}, Case{"rgb24-topdown.bmp", 2, 24, 0},
                      Case{"rgba32.bmp", 2, 32, 0}, Case{"rgb32-topdown.bmp", 2, 32, 0}, Case{"rle8.bmp", 2, 8, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.file;
      for (char& ch : name) {
        // Test names may hold only letters, digits and underscores, so rgb24-topdown.bmp becomes
        // rgb24_topdown_bmp. The cast matters because isalnum is undefined for negative char
        // values.
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(ImageCodecs, ResolutionOfEachKind) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  // Expected densities in the unit each format stores. 300 per inch is 300 / 0.0254 = 11811 per
  // metre, and 150 per inch rounds to 5906; the unequal pair in rgb-dpi.png would show swapped
  // axes.
  struct R {
    const char* file;
    int32_t unit, x, y;
  } cases[] = {
      {"rgb24.bmp", kResolutionPerMetre, 3780, 3780},  // Pillow writes 96 per inch
      {"four.bmp", kResolutionPerMetre, 2835, 2835},  // 72 per inch
      {"rgb-dpi.png", kResolutionPerMetre, 11811, 5906},
      {"rgb.png", kResolutionNone, 0, 0},
      {"dpi300.jpg", kResolutionPerInch, 300, 300},
  };
  for (const R& c : cases) {
    ImageDecodeRequest request;
    ASSERT_EQ(Decode(Images().Bytes(c.file), request), kImageOk) << c.file;
    EXPECT_EQ(request.resolutionUnit, c.unit) << c.file;
    EXPECT_EQ(request.xResolution, c.x) << c.file;
    EXPECT_EQ(request.yResolution, c.y) << c.file;
  }
}

TEST(ImageCodecs, SignaturesAndShortFiles) {
  ImageDecodeRequest r;
  EXPECT_EQ(Decode(std::string(13, 'B'), r), kImageUnknownType);
  EXPECT_EQ(Decode("", r), kImageUnknownType);
  EXPECT_EQ(DecodeImageBySignature(r, nullptr, 100), kImageUnknownType);
  // The count constructor is needed because a literal with embedded zeros would end at the first
  // one. Two letters and 12 zeros make 14 bytes.
  std::string bm = "BM" + std::string(12, '\0');
  EXPECT_EQ(Decode(bm, r), kImageCorrupted) << "a 14-byte bitmap is too short for its header";
  EXPECT_EQ(Decode("GIF89a" + std::string(40, '\0'), r), kImageUnknownType);
  // Four signature bytes are enough to pick the PNG decoder, so the fault in the rest is reported
  // as corruption and no longer as an unknown type.
  EXPECT_EQ(Decode("\x89PNG" + std::string(40, '\0'), r), kImageCorrupted);
  EXPECT_EQ(Decode("\xFF\xD8" + std::string(40, '\0'), r), kImageCorrupted);
}

// Every cut of every file fails cleanly (and, under ASan, reads nothing past
// the cut), both for a header read and for a full decode.
TEST(ImageCodecs, CutShortFilesAreCorrupted) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  for (const char* file : {"rgb.png", "palette-trns.png", "baseline.jpg", "progressive.jpg", "cmyk.jpg", "four.bmp",
                           "rgb24-topdown.bmp", "rle8.bmp"}) {
    const std::string bytes = Images().Bytes(file);
    // Cuts start at 14 bytes, the length at which a bare BM file already counts as corrupted, and
    // end one byte short of the whole file, which would decode.
    for (size_t cut = 14; cut < bytes.size(); ++cut) {
      // A private copy of exactly the kept bytes, so that ASan sees a read
      // past them.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[cut]);
      std::memcpy(copy.get(), bytes.data(), cut);
      ImageDecodeRequest request;
      request.makeImage = true;
      const uint32_t result = DecodeImageBySignature(request, copy.get(), cut);
      ASSERT_EQ(result, kImageCorrupted) << file << " cut at " << cut;
      EXPECT_TRUE(request.image.IsEmpty());
    }
  }
}

TEST(ImageCodecs, DamagedFilesNeverCrash) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::mt19937 gen(7);
  for (const char* file : {"rgb.png", "grey-alpha.png", "baseline.jpg", "progressive.jpg", "grey.jpg", "mono.bmp",
                           "four.bmp", "rgba32.bmp", "rle8.bmp"}) {
    const std::string bytes = Images().Bytes(file);
    for (int round = 0; round < 300; ++round) {
      std::string damaged = bytes;
      // One to four bytes are overwritten. A draw may hit the same place twice or write the value
      // already there, so a copy can come out unchanged and kImageOk has to be an accepted result.
      const int flips = 1 + static_cast<int>(gen() % 4);
      for (int i = 0; i < flips; ++i) damaged[gen() % damaged.size()] = static_cast<char>(gen());
      ImageDecodeRequest request;
      request.makeImage = true;
      // Caps the picture at 1,048,576 pixels, so that a damaged size field leads to a refusal
      // instead of a huge allocation.
      request.maxPixels = 1 << 20;
      const uint32_t result = Decode(damaged, request);
      EXPECT_TRUE(result == kImageOk || result == kImageCorrupted || result == kImageOutOfMemory ||
                  result == kImageUnknownType)
          << result;
      if (result == kImageOk) {
        EXPECT_EQ(request.image.Width(), request.width);
        EXPECT_EQ(request.image.Height(), request.height);
      }
    }
  }
}

// A little-endian 32-bit word into bytes.
void PutLe32(std::string& s, size_t at, uint32_t v) {
  // Lowest byte first: 0x7FFFFFF0 becomes F0 FF FF 7F. It overwrites in place, so the string must
  // already reach at + 4.
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Highest byte first, as PNG stores numbers: 30000 is 0x7530 and becomes 00 00 75 30. The string
// must already reach at + 4.
void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

TEST(ImageCodecs, HostileBitmapHeaders) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  const std::string good = Images().Bytes("rgb24.bmp");
  // One 32-bit header field to overwrite, by its byte offset in the file. The height 0x80000000 is
  // there because INT_MIN has no positive counterpart, so a decoder that negates a top-down height
  // would overflow.
  struct Patch {
    size_t at;
    uint32_t value;
    const char* why;
  } patches[] = {
      {18, 0x7FFFFFFF, "width far beyond the data"},
      {22, 0x80000000, "height INT_MIN"},
      {18, 0, "zero width"},
      {22, 0, "zero height"},
      {10, 0xFFFFFFF0, "pixel offset past the end"},
      {10, 20, "pixel offset inside the header"},
      {14, 0x7FFFFFF0, "header size past the end"},
      {14, 39, "unknown header size"},
      {30, 4, "embedded JPEG compression"},
      {46, 0xFFFFFFFF, "colour count beyond reason"},
  };
  for (const Patch& p : patches) {
    std::string bad = good;
    PutLe32(bad, p.at, p.value);
    ImageDecodeRequest request;
    request.makeImage = true;
    EXPECT_EQ(Decode(bad, request), kImageCorrupted) << p.why;
    EXPECT_TRUE(request.image.IsEmpty()) << p.why;
  }
  std::string bits = good;
  // Only one byte is set: a 32-bit write at 28 would also cover the compression field that starts
  // at 30.
  bits[28] = 7;
  ImageDecodeRequest request;
  EXPECT_EQ(Decode(bits, request), kImageCorrupted) << "7 bits a pixel";
}

TEST(ImageCodecs, PicturesOverTheLimitAreRefusedBeforeDecoding) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  for (const char* file : {"rgb.png", "baseline.jpg", "rgb24.bmp"}) {
    ImageDecodeRequest request;
    request.makeImage = true;
    request.maxPixels = 50;
    EXPECT_EQ(Decode(Images().Bytes(file), request), kImageOutOfMemory) << file;
    EXPECT_TRUE(request.image.IsEmpty());
    EXPECT_GT(request.width, 0) << "the header is still reported";
    ImageDecodeRequest header;
    header.maxPixels = 50;
    EXPECT_EQ(Decode(Images().Bytes(file), header), kImageOk) << "reading the header needs no room";
  }
  // A PNG whose header claims 30000 x 30000 with its checksum right: refused
  // at the default limit without allocating 3.6 GB.
  std::string png = Images().Bytes("rgb.png");
  // The signature takes 8 bytes and the chunk's length and type 8 more, so the width lies at 16,
  // the height at 20 and, after 13 data bytes, the checksum at 29.
  PutBe32(png, 16, 30000);
  PutBe32(png, 20, 30000);
  // The checksum covers the type and data, 4 + 13 = 17 bytes from offset 12, and must be computed
  // after both sizes are patched.
  PutBe32(png, 29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  ImageDecodeRequest request;
  request.makeImage = true;
  EXPECT_EQ(Decode(png, request), kImageOutOfMemory);
  ImageDecodeRequest header;
  EXPECT_EQ(Decode(png, header), kImageOk);
  EXPECT_EQ(header.width, 30000);
  // A side beyond what an image surface takes.
  PutBe32(png, 16, 40000);
  // A height of 1 keeps the picture to 40,000 pixels, so the width alone is what gets tested.
  PutBe32(png, 20, 1);
  PutBe32(png, 29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  ImageDecodeRequest wide;
  wide.makeImage = true;
  EXPECT_EQ(Decode(png, wide), kImageOutOfMemory);
}

// The largest single allocation while it is alive, where the sanitizer's
// allocator can tell (0 elsewhere).
#if defined(__SANITIZE_ADDRESS__)
#define ZQ_WATCH_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for Clang is nested because a preprocessor without __has_feature could not parse the
// call in the same condition.
#define ZQ_WATCH_ALLOCATIONS 1
#endif
#endif
#ifdef ZQ_WATCH_ALLOCATIONS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
// Atomic because the hook runs on whichever thread allocates.
std::atomic<size_t> g_largestAllocation{0};
void NoteAllocation(const volatile void*, size_t size) {
  // Raises the maximum without a lock. A failed exchange reloads seen: with 100 seen and 300 to
  // store, another thread's 500 makes the exchange fail, the loop test fails and 500 stays.
  // Nothing here may allocate, or the hook would call itself.
  size_t seen = g_largestAllocation.load();
  while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void NoteFree(const volatile void*) {}
#endif

// Measures from its construction on. The maximum is one global, so a second object resets the
// first one's reading.
class LargestAllocation {
 public:
  LargestAllocation() {
#ifdef ZQ_WATCH_ALLOCATIONS
    g_largestAllocation = 0;
    // The static local installs the hooks once per process, however many of these objects are
    // made.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    (void)installed;
#endif
  }
  size_t Bytes() const {
#ifdef ZQ_WATCH_ALLOCATIONS
    return g_largestAllocation.load();
#else
    return 0;
#endif
  }
};

// A chunk with its length, type, data and a right checksum.
std::string PngChunk(const char* type, const std::string& data, uint32_t declared) {
  std::string chunk(4, '\0');
  // The length is written as given and not taken from the data, so a chunk can declare more than
  // it holds.
  PutBe32(chunk, 0, declared);
  chunk += type;
  chunk += data;
  std::string crc(4, '\0');
  // The checksum runs over the type and then the data, chained through the first call's result;
  // the length is left out, as PNG defines it.
  PutBe32(crc, 0, static_cast<uint32_t>(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                                                reinterpret_cast<const Bytef*>(data.data()),
                                                static_cast<uInt>(data.size()))));
  return chunk + crc;
}

TEST(ImageCodecs, ChunksDeclaringHugeLengthsAreRefusedWithoutTheirRoom) {
  // 41 bytes: a 512 x 512 header, then a text chunk (or another ancillary
  // one, or a picture of data) that declares 1,677,787,161 bytes and holds
  // none. The decoders stay within their own limit: the declared length is
  // never allocated, and the file is refused at once.
  std::string ihdr(13, '\0');
  PutBe32(ihdr, 0, 512);
  PutBe32(ihdr, 4, 512);
  ihdr[8] = 8;  // depth
  ihdr[9] = 2;  // RGB
  const std::string head = std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr, 13);
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "unKn", "IDAT"}) {
    std::string png = head + std::string(4, '\0') + type;
    // The signature (8) and header chunk (4 + 4 + 13 + 4) end at byte 33, where the second chunk's
    // length goes.
    PutBe32(png, 33, 1677787161u);
    if (std::string(type) == "tEXt") { ASSERT_EQ(png.size(), 41u); }
    for (const bool makeImage : {false, true}) {
      ImageDecodeRequest request;
      request.makeImage = makeImage;
      // Created just before decoding, so that building the test file is not counted.
      LargestAllocation largest;
      const auto start = std::chrono::steady_clock::now();
      const uint32_t result = Decode(png, request);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (makeImage) {
        EXPECT_EQ(result, kImageCorrupted) << type;
      } else {
        // A header read needs the chunks before the image data only.
        EXPECT_EQ(result, std::string(type) == "IDAT" ? kImageOk : kImageCorrupted) << type;
      }
      // The bound is 16 MiB, about a hundredth of the declared length. Without the sanitizer the
      // reading is 0 and only the time limit below can fail.
      EXPECT_LT(largest.Bytes(), size_t{16} << 20) << type << ": the declared length was allocated";
      EXPECT_LT(seconds, 2.0) << type;
    }
  }
}

}  // namespace
