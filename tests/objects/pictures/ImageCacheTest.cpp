// Loading picture files, the cached image entries and their list.

#include "objects/pictures/ImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/services/ReportSeam.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "support/RecordingDevice.h"
#include "support/TestImages.h"

namespace {

using testsupport::TempDir;
using testsupport::Images;

std::u16string W(const std::string& s) { return Utf8ToU16(s); }

// The caller keeps the request and reads results from it afterwards, such as the decoded kind, the
// file size or the resolution fields.
uint32_t Load(const std::string& path, ImageLoadRequest& request) { return LoadImageFile(W(path).c_str(), request); }

// Each file is loaded twice, first for the header only and then with makeImage set, because the
// two can differ: the half JPEG passes the header check and fails only when its pixels are
// decoded.
TEST(LoadImageFile, ResultsByContentNotByName) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  TempDir dir;
  testsupport::WriteFile(dir / "thirteen.png", std::string(13, '\x89'));
  // "BM" and 12 zeros make 14 bytes, just the length of a BMP file header. The signature is enough
  // to set the kind, so the result is corrupted and not unknown type.
  testsupport::WriteFile(dir / "short.bmp", "BM" + std::string(12, '\0'));
  // An existing file without any bytes counts as unknown type; not found is kept for a missing
  // path and for a directory.
  testsupport::WriteFile(dir / "empty.jpg", "");
  testsupport::WriteFile(dir / "really-a-png.jpg", Images().Bytes("rgb.png"));
  const std::string jpeg = Images().Bytes("baseline.jpg");
  testsupport::WriteFile(dir / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  struct Case {
    std::string path;
    uint32_t headerResult;
    uint32_t result;
    int32_t kind;
  } cases[] = {
      {dir / "thirteen.png", kImageUnknownType, kImageUnknownType, 0},
      {dir / "short.bmp", kImageCorrupted, kImageCorrupted, kImageKindBmp},
      {dir / "empty.jpg", kImageUnknownType, kImageUnknownType, 0},
      {dir / "really-a-png.jpg", kImageOk, kImageOk, kImageKindPngJpeg},
      // The header is whole; the pixels are not.
      {dir / "cut.jpg", kImageOk, kImageCorrupted, kImageKindPngJpeg},
      {dir / "missing.png", kImageFileNotFound, kImageFileNotFound, 0},
      {dir.path(), kImageFileNotFound, kImageFileNotFound, 0},
  };
  for (const Case& c : cases) {
    for (bool makeImage : {false, true}) {
      // A fresh request for each load, since the load writes its results into it and an old kind
      // would hide one that was not set.
      ImageLoadRequest request;
      request.decode.makeImage = makeImage;
      EXPECT_EQ(Load(c.path, request), makeImage ? c.result : c.headerResult) << c.path << " makeImage " << makeImage;
      // The kind is checked for failed loads too: it stays 0 unless the content was recognised.
      EXPECT_EQ(request.decode.kind, c.kind) << c.path;
    }
  }
}

// One load both copies the raw bytes and feeds the digest. The load only updates the MD5 context,
// so the caller has to finish it with Md5Final before reading the digest.
TEST(LoadImageFile, CopiesAndDigestsTheFileBytes) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  const std::string bytes = Images().Bytes("rgb24.bmp");
  TextBuffer copy;
  Md5Context md5;
  ImageLoadRequest request;
  request.copyBytes = &copy;
  request.md5 = &md5;
  ASSERT_EQ(Load(Images().Path("rgb24.bmp"), request), kImageOk);
  EXPECT_EQ(request.fileSize, bytes.size());
  ASSERT_EQ(static_cast<size_t>(copy.GetLength()), bytes.size());
  // The length is given explicitly because BMP data contains zero bytes, which would end a plain C
  // string early.
  EXPECT_EQ(std::string(copy.GetChars(), bytes.size()), bytes);
  uint8_t digest[16];
  Md5Final(md5, digest);
  char hex[33];
  Md5ToHexLower(hex, digest);
  // The md5sum command gives a digest independent of the code under test; its output starts with
  // the 32 hex digits, followed by the file name.
  const auto md5sum = testsupport::RunCommand("md5sum " + testsupport::ShellQuote(Images().Path("rgb24.bmp")));
  EXPECT_EQ(md5sum.output.substr(0, 32), hex);
}

struct StatusLog {
  std::vector<uint32_t> statuses;
};

TEST(LoadImageFile, ReportsToTheThreadsCallback) {
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  StatusLog log;
  // The lambda captures nothing, so that it converts to a plain function pointer; the log travels
  // through the context pointer instead.
  SetImageLoadCallback(
      [](const char16_t*, uint32_t status, void* context) { static_cast<StatusLog*>(context)->statuses.push_back(status); },
      &log);
  ImageLoadRequest ok;
  Load(Images().Path("rgb.png"), ok);
  ImageLoadRequest missing;
  Load(Images().Path("nothing-here.png"), missing);
  // The callback is removed before the log goes out of scope, or a later load on this thread would
  // write through a dangling pointer.
  SetImageLoadCallback(nullptr, nullptr);
  // Each load reports twice, first that reading starts and then its result, where 0 is success. A
  // missing file also reports the start.
  EXPECT_EQ(log.statuses, (std::vector<uint32_t>{kImageStatusReading, 0, kImageStatusReading, kImageFileNotFound}));
}

// Metric units are converted and the fraction dropped: 3780 per metre * 0.0254 = 96.01 gives 96,
// and 118 per centimetre * 2.54 = 299.7 gives 299. A density of 0 or 1 falls back to 96 for that
// axis alone, so 1 x 300 per inch gives 96 x 300, yet the one flag is set for the pair.
TEST(ImageResolution, DotsPerInchOfEachUnit) {
  struct Case {
    int32_t unit, x, y;
    int32_t dpiX, dpiY;
    bool none;
  } cases[] = {
      {kResolutionPerMetre, 3780, 3780, 96, 96, false},
      {kResolutionPerMetre, 2835, 2835, 72, 72, false},
      {kResolutionPerInch, 300, 150, 300, 150, false},
      {kResolutionPerCentimetre, 118, 118, 299, 299, false},
      {kResolutionNone, 1, 1, 96, 96, true},
      {kResolutionPerInch, 1, 300, 96, 300, true},
      {kResolutionPerMetre, 0, 0, 96, 96, true},
  };
  for (const Case& c : cases) {
    ImageDecodeRequest r;
    r.resolutionUnit = c.unit;
    r.xResolution = c.x;
    r.yResolution = c.y;
    int32_t x = 0, y = 0;
    bool none = false;
    GetResolutionDpi(r, x, y, none);
    EXPECT_EQ(x, c.dpiX);
    EXPECT_EQ(y, c.dpiY);
    EXPECT_EQ(none, c.none);
  }
  // A JPEG without density information.
  ASSERT_TRUE(Images().Ok()) << Images().Error();
  ImageLoadRequest request;
  ASSERT_EQ(Load(Images().Path("baseline.jpg"), request), kImageOk);
  int32_t x = 0, y = 0;
  bool none = false;
  GetResolutionDpi(request.decode, x, y, none);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 96);
  EXPECT_TRUE(none);
}

TEST(ImageFitting, AspectKeptInsideTheBox) {
  // The box comes first, then the picture: 400 x 200 into 100 x 100 is limited by its width, scale
  // 1/4, giving 100 x 50.
  EXPECT_EQ(FitSizeKeepAspect(100, 100, 400, 200), (SIZE{100, 50}));
  EXPECT_EQ(FitSizeKeepAspect(100, 100, 200, 400), (SIZE{50, 100}));
  // A picture without width has no aspect, so the result is an empty size and no division by zero
  // takes place.
  EXPECT_EQ(FitSizeKeepAspect(100, 100, 0, 400), (SIZE{0, 0}));
  // Large sides: the product 30000 * 65535 = 1,966,050,000 is just below the signed 32-bit limit.
  EXPECT_EQ(FitSizeKeepAspect(30000, 30000, 65535, 65535), (SIZE{30000, 30000}));
  RECT r{0, 0, 100, 50};
  EXPECT_EQ(ShrinkRectToAspect(10, 10, r), 1);
  // A square inside 100 x 50 is 50 wide, and the 50 left over is split evenly, so it runs from 25
  // to 75.
  EXPECT_EQ(r, (RECT{25, 0, 75, 50}));
  RECT empty{10, 10, 10, 40};
  EXPECT_EQ(ShrinkRectToAspect(10, 10, empty), 0);
}

// Row 1 is the bottom row here, so the key colour is read from (0, 1). Each pixel exactly equal to
// it becomes 0, the key pixel included; there is no tolerance, so 254 against 255 is kept.
TEST(TransparencyMask, ColourOfTheBottomLeftPixelBecomesTransparent) {
  ImagePixels image;
  ASSERT_TRUE(image.Allocate(3, 2));
  const uint32_t white = OpaquePixel(255, 255, 255);
  const uint32_t red = OpaquePixel(255, 0, 0);
  image.Set(0, 0, white);
  image.Set(1, 0, red);
  image.Set(2, 0, white);
  image.Set(0, 1, white);  // bottom-left
  image.Set(1, 1, OpaquePixel(254, 255, 255));
  image.Set(2, 1, red);
  ApplyTransparencyMask(image);
  EXPECT_EQ(image.Get(0, 0), 0u);
  EXPECT_EQ(image.Get(2, 0), 0u);
  EXPECT_EQ(image.Get(0, 1), 0u);
  EXPECT_EQ(image.Get(1, 0), red);
  EXPECT_EQ(image.Get(1, 1), OpaquePixel(254, 255, 255)) << "a near colour stays";
  EXPECT_EQ(image.Get(2, 1), red);
}

// The cache clock is a plain function pointer without context, so the fake time has to live in a
// global. SetUp puts it back to 1000 for each test.
uint32_t g_tick = 1000;
uint32_t FakeTick() { return g_tick; }

// Replaces the cache's clock for the length of a test, so that ages are set by hand and do not
// depend on real time, and then puts the previous clock back.
class CacheEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Images().Ok()) << Images().Error();
    m_previous = SetImageCacheClock(&FakeTick);
    g_tick = 1000;
  }
  void TearDown() override { SetImageCacheClock(m_previous); }
  ImageCacheClock m_previous = nullptr;
};

TEST_F(CacheEntryTest, FlushFreesAndTheNextDrawReloads) {
  CImageCacheEntry entry;
  entry.SetPath(W(Images().Path("rgb.png")).c_str());
  // Setting a path loads nothing; the first GetBitmap does, and the width and height are read
  // after it.
  EXPECT_FALSE(entry.HasBitmap());
  SharedImage first = entry.GetBitmap();
  ASSERT_TRUE(first);
  EXPECT_EQ(entry.GetWidth(), 13);
  EXPECT_EQ(entry.GetHeight(), 7);
  EXPECT_TRUE(FlushImageCache());
  EXPECT_FALSE(FlushImageCache()) << "nothing left to free";
  EXPECT_FALSE(entry.HasBitmap());
  EXPECT_TRUE(entry.GetFlags() & CImageCacheEntry::kNeedsLoad);
  EXPECT_EQ(first->Width(), 13) << "a drawer's reference outlives the flush";
  SharedImage again = entry.GetBitmap();
  ASSERT_TRUE(again);
  // The first image is still held here, so the reloaded pixels can be compared with it byte for
  // byte.
  EXPECT_EQ(std::memcmp(again->Data(), first->Data(), first->ByteSize()), 0);
}

// A flush on another thread never frees pixels a drawer holds, and the
// entry always reloads.
TEST_F(CacheEntryTest, FlushFromAnotherThreadWhileDrawing) {
  // Declared before the thread and destroyed after the join, so the flusher never meets an entry
  // that is being destroyed by this test.
  CImageCacheEntry entry;
  entry.SetPath(W(Images().Path("grey.png")).c_str());
  std::atomic<bool> done{false};
  std::thread flusher([&] {
    while (!done) FlushImageCache();
  });
  const auto ref = Images().Reference("grey.png");
  for (int i = 0; i < 300; ++i) {
    // The local reference keeps the pixels alive until the end of the pass, even when the flusher
    // empties the entry between this call and the read below.
    SharedImage image = entry.GetBitmap();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Get(3, 4) & 0xFFFFFF, ref.Rgb(3, 4));
  }
  // This has to come before the join, since the flusher loops until it sees the flag.
  done = true;
  flusher.join();
}

TEST_F(CacheEntryTest, TrimFreesOnlyEntriesNotUsedLately) {
  CImageCacheEntry old, recent;
  old.SetPath(W(Images().Path("rgb.png")).c_str());
  recent.SetPath(W(Images().Path("grey.png")).c_str());
  old.GetBitmap();
  g_tick = 1050;
  recent.GetBitmap();
  g_tick = 1080;
  // At 1080 the old entry was last used 80 ticks ago and the recent one 30, so a limit of 40 frees
  // only the first.
  TrimImageCache(40);
  EXPECT_FALSE(old.HasBitmap());
  EXPECT_TRUE(recent.HasBitmap());
  // The counter went back (a restart of the application's count).
  g_tick = 10;
  // The last use, 1050, now lies ahead of the clock. The entry is freed despite the generous
  // limit; otherwise it could be kept until the count caught up.
  EXPECT_TRUE(recent.Trim(1000));
  EXPECT_FALSE(recent.HasBitmap());
}

TEST_F(CacheEntryTest, FailedLoadsAndSources) {
  CImageCacheEntry missing;
  missing.SetPath(u"/no/such/picture.png");
  EXPECT_FALSE(missing.GetBitmap());
  EXPECT_TRUE(missing.GetFlags() & CImageCacheEntry::kLoadFailed);
  EXPECT_FALSE(missing.GetFlags() & CImageCacheEntry::kNeedsLoad) << "a failed entry does not retry on every draw";

  const std::string png = Images().Bytes("rgb.png");
  CImageCacheEntry encoded;
  encoded.SetEncodedResource(reinterpret_cast<const uint8_t*>(png.data()), png.size());
  ASSERT_TRUE(encoded.GetBitmap());
  EXPECT_EQ(encoded.GetWidth(), 13);

  // A packed bitmap (no file header) with a mask made from its bottom-left
  // pixel.
  const std::string bmp = Images().Bytes("rgb24.bmp");
  // Drops the 14-byte file header, leaving the info header and the pixels, the layout a bitmap
  // resource has.
  const std::string packed = bmp.substr(14);
  CImageCacheEntry masked;
  masked.SetResource(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), true);
  SharedImage image = masked.GetBitmap();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Get(0, image->Height() - 1), 0u);
  const auto ref = Images().Reference("rgb24.bmp");
  // A pixel of another colour keeps its value, so the mask cleared the key colour and not the
  // whole picture.
  EXPECT_EQ(image->Get(5, 2) & 0xFFFFFF, ref.Rgb(5, 2));

  CImageCacheEntry target;
  target.MoveFrom(masked);
  EXPECT_TRUE(target.HasBitmap());
  EXPECT_FALSE(masked.HasBitmap());
}

TEST_F(CacheEntryTest, EntriesAreListedWhileTheyLive) {
  // Counted relative to the start, so entries living elsewhere in the process do not disturb the
  // test. The inner scope ends the three entries before the last count.
  const size_t before = CountImageCacheEntries();
  {
    CImageCacheEntry a, b, c;
    EXPECT_EQ(CountImageCacheEntries(), before + 3);
  }
  EXPECT_EQ(CountImageCacheEntries(), before);
}

TEST_F(CacheEntryTest, FittedAndStretchedPlaces) {
  CImageCacheEntry entry;
  entry.SetPath(W(Images().Path("rgb.png")).c_str());  // 13 x 7
  entry.GetBitmap();
  RECT r;
  // Starts as true so that the call has to clear it: 13 x 7 fits into 100 x 100 and keeps its
  // size. Hits count only on the picture, so (5, 5) misses although it is inside the box.
  bool scaled = true;
  ASSERT_TRUE(entry.GetFittedRect(RECT{0, 0, 100, 100}, r, scaled));
  EXPECT_FALSE(scaled);
  EXPECT_EQ(r.right - r.left, 13);
  EXPECT_TRUE(entry.HitTestFitted(RECT{0, 0, 100, 100}, 50, 50));
  EXPECT_FALSE(entry.HitTestFitted(RECT{0, 0, 100, 100}, 5, 5));
  ASSERT_TRUE(entry.GetFittedRect(RECT{0, 0, 10, 10}, r, scaled));
  EXPECT_TRUE(scaled);
  EXPECT_LE(r.right - r.left, 6);
  ASSERT_TRUE(entry.GetStretchedRect(RECT{0, 0, 130, 130}, r));
  // Stretching also enlarges: 130 / 13 = 10, so the height is 70, and (130 - 70) / 2 = 30 leaves
  // the picture between 30 and 100. The hit tests below probe either side of that top edge.
  EXPECT_EQ(r, (RECT{0, 30, 130, 100}));
  EXPECT_TRUE(entry.HitTestStretched(RECT{0, 0, 130, 130}, 1, 31));
  EXPECT_FALSE(entry.HitTestStretched(RECT{0, 0, 130, 130}, 1, 29));
}

TEST_F(CacheEntryTest, DrawsPlacedCentredAndTiled) {
  testsupport::RecordingDevice device;
  CImageCacheEntry missing;
  missing.SetPath(u"/no/such/picture.png");
  EXPECT_FALSE(missing.Draw(device, 0, 0));
  EXPECT_TRUE(device.calls.empty()) << "a failed entry draws nothing";

  CImageCacheEntry entry;
  entry.SetPath(W(Images().Path("rgb.png")).c_str());  // 13 x 7
  ASSERT_TRUE(entry.Draw(device, 5, 6));
  // A box of 33 x 17 leaves 20 and 10 pixels over, so centring adds 10 and 5 and the picture lands
  // at 110,105.
  const RECT box{100, 100, 133, 117};
  ASSERT_TRUE(entry.Draw(device, 0, 0, &box));
  // The box is smaller than the picture, which would centre at a negative offset; the picture
  // starts at the box's corner instead.
  const RECT small{0, 0, 4, 4};
  ASSERT_TRUE(entry.Draw(device, 0, 0, &small));
  const auto images = device.Only("DrawImage");
  ASSERT_EQ(images.size(), 3u);
  char first[16];
  std::snprintf(first, sizeof first, "%08X", 0xFF000000u | Images().Reference("rgb.png").Rgb(0, 0));
  EXPECT_EQ(images[0], std::string("DrawImage 13x7 (0,0,13,7) at 5,6 first=") + first);
  EXPECT_NE(images[1].find(" at 110,105 "), std::string::npos) << images[1];
  EXPECT_NE(images[2].find(" at 0,0 "), std::string::npos) << "a negative offset becomes 0";

  device.calls.clear();
  ASSERT_TRUE(entry.DrawTiled(device, RECT{0, 0, 30, 10}));
  EXPECT_EQ(device.Only("DrawImage").size(), 6u) << "3 across, 2 down";
  // Six tiles cover 39 x 14 and overhang the 30 x 10 area, so one clip for the whole area cuts
  // them off.
  EXPECT_EQ(device.Only("IntersectClipRect").size(), 1u);
}

// Zeros divide the text into segments that alternate between font 0 and font 1. With these widths
// "a" covers 0-10, "B" 10-30, "c" 30-40 and "D" 40-60. Only font 1 segments can be hit, and they
// are numbered from 1 among themselves; everything else gives -1.
TEST(SegmentedText, HitTestCountsOddSegments) {
  const char16_t text[] = u"a\0B\0c\0D";
  auto width = [](const char16_t*, size_t length, int font, void*) -> int32_t {
    return static_cast<int32_t>(length) * (font ? 20 : 10);
  };
  // Takes off only the final terminator, leaving 7 characters; a string length function would stop
  // at the first inner zero.
  const size_t n = sizeof text / sizeof text[0] - 1;
  EXPECT_EQ(HitTestSegmentedText(text, n, 0, 5, width, nullptr), -1);   // "a"
  EXPECT_EQ(HitTestSegmentedText(text, n, 0, 15, width, nullptr), 1);   // "B"
  EXPECT_EQ(HitTestSegmentedText(text, n, 0, 35, width, nullptr), -1);  // "c"
  EXPECT_EQ(HitTestSegmentedText(text, n, 0, 45, width, nullptr), 2);   // "D"
  EXPECT_EQ(HitTestSegmentedText(text, n, 0, 65, width, nullptr), -1);  // past the end

  std::vector<TextSegmentPlace> places;
  // Returns whether the text was cut; here everything fits.
  EXPECT_FALSE(LayoutSegmentedText(text, n, 100, 200, width, nullptr, places));
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[1].left, 110);
  EXPECT_EQ(places[1].font, 1);
  EXPECT_EQ(places[3].left, 140);
  // The start is an index into the whole text with its zeros counted, so "D" is at 6; its left
  // edge is 100 + 10 + 20 + 10 = 140.
  EXPECT_EQ(places[3].start, 6u);
  // Room for "a" and a cut "B"; then less than 10 pixels are left.
  EXPECT_TRUE(LayoutSegmentedText(text, n, 0, 25, width, nullptr, places));
  // The list is filled anew and not added to. "B" gets 25 - 10 = 15 of its 20 pixels, and "c" and
  // "D" get no place.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[1].width, 15);
}

}  // namespace
