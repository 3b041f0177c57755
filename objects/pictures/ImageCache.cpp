/*
 * Loads pictures from files, URLs and in-memory bytes, and keeps the decoded pixels in entries
 * that can drop them and reload them from their source. A draw asks GetBitmap for the image; when
 * the entry is due, LoadShared copies the source under the list lock, reads and decodes without
 * it, and stores the result through SetBitmap. The flags carry the state between these steps: one
 * says that a load is due, another that the last load failed. Flushing and trimming walk the same
 * linked list, so they hold the same lock. The free functions compute fitted rectangles, the
 * transparency mask and the layout of two-font text.
 */
#include "objects/pictures/ImageCache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "foundation/drawing/ImageTiling.h"
#include "foundation/drawing/StockObjects.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "platform/FileIO.h"

namespace {

// The list of entries and the lock that guards it and every entry's fields.
// Recursive: a flush under memory pressure may come while the same thread
// is inside a list operation.
std::recursive_mutex& ListLock() {
  // Built on first use, so an entry constructed during static initialisation elsewhere still finds
  // a working lock.
  static std::recursive_mutex lock;
  return lock;
}
// The list links entries but does not own them: each constructor links and each destructor
// unlinks.
CImageCacheEntry* g_head = nullptr;

// Not owned here. Loads on other threads may be calling the reporter, so whoever installs one must
// keep it alive until such calls have ended.
std::atomic<IImageLoadStatus*> g_status{nullptr};

uint32_t SteadyTicks() {
  using namespace std::chrono;
  // A tick is 250 ms, so 1000 ms give 4. The cast drops the high bits, so the counter wraps;
  // TrimLocked copes with a counter that went back.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 250);
}
// Stays non-null, because SetImageCacheClock replaces null with SteadyTicks; GetImageCacheTick can
// therefore call it unchecked.
std::atomic<ImageCacheClock> g_clock{&SteadyTicks};

// The reporter hears of a load only when NotifyImageLoad did not take it.
void Report(const char16_t* path, uint32_t status) {
  if (NotifyImageLoad(path, status)) return;
  if (IImageLoadStatus* s = g_status.load()) s->OnImageLoadStatus(path, status);
}

// Opens, maps and decodes one local file.
uint32_t ReadLocalFile(const char16_t* displayPath, const std::string& nativePath, ImageLoadRequest& request) {
  fileio::FileHandle file;
  uint32_t error = fileio::OpenForReading(nativePath.c_str(), file);
  if (error != 0) {
    // The online services may bring a missing attachment; the open is tried
    // again while they report success.
    for (int tries = 0; error != 0 && tries < 3 && FetchAttachment(displayPath); ++tries) {
      error = fileio::OpenForReading(nativePath.c_str(), file);
    }
    // Whatever the reason for the failed open, callers see "not found".
    if (error != 0) return kImageFileNotFound;
  }
  uint64_t size = 0;
  if (fileio::GetFileSize(file, size) != 0) return kImageCorrupted;
  // Set before the content is looked at, so the size is known even for a file that fails to
  // decode.
  request.fileSize = size;
  if (size <= 13) {
    // Too short for any signature (an empty file cannot be mapped).
    uint8_t small[16] = {};
    size_t got = 0;
    if (size > 0 && fileio::ReadAt(file, 0, small, static_cast<size_t>(size), got) != 0) return kImageCorrupted;
    // Even a file too short to decode delivers its bytes and feeds the digest, so callers get both
    // along with the unknown-type result.
    if (request.copyBytes) request.copyBytes->Assign(small, static_cast<int32_t>(got));
    if (request.md5) Md5Update(*request.md5, small, got);
    return kImageUnknownType;
  }
  // Matters where size_t is 32 bits: the cast below would cut the length and map only a part of
  // the file.
  if (size > SIZE_MAX) return kImageOutOfMemory;
  // Declared after the file handle and so destroyed before it.
  fileio::MappedFile map;
  if (fileio::MapReadOnly(file, static_cast<size_t>(size), map) != 0) return kImageCorrupted;
  if (request.copyBytes) {
    // Assign takes a 32-bit signed length. A larger file ends here, before the digest and the
    // decoding.
    if (size > INT32_MAX) return kImageOutOfMemory;
    request.copyBytes->Assign(map.Data(), static_cast<int32_t>(size));
  }
  // Fed before decoding, so a damaged or unknown picture still gets its digest.
  if (request.md5) Md5Update(*request.md5, map.Data(), map.Size());
  return DecodeImageBySignature(request.decode, map.Data(), map.Size());
}

}  // namespace

IImageLoadStatus* SetImageLoadStatus(IImageLoadStatus* status) { return g_status.exchange(status); }

ImageCacheClock SetImageCacheClock(ImageCacheClock clock) { return g_clock.exchange(clock ? clock : &SteadyTicks); }
uint32_t GetImageCacheTick() { return g_clock.load()(); }

uint32_t LoadImageFile(const char16_t* path, ImageLoadRequest& request) {
  // An empty path ends without a report, so no status is left standing for it.
  if (path == nullptr || *path == 0) return kImageFileNotFound;
  // The digest is fed only by this read (not by a download's bytes).
  Md5Context* md5 = request.md5;
  request.md5 = nullptr;
  const char16_t* readPath = path;
  request.localPath.clear();
  if (IsUrlW(path)) {
    Report(path, kImageStatusDownloading);
    TextBuffer local;
    if (!DownloadUrlToCacheFile(path, local) || local.IsEmpty() || local.GetWideChars()[0] == 0) {
      Report(path, kImageDownloadFailed);
      return kImageDownloadFailed;
    }
    // Copied because the local buffer ends with this block; readPath then points into
    // request.localPath, which must not change before the read.
    request.localPath.assign(local.GetWideChars());
    readPath = request.localPath.c_str();
  }
  Report(path, kImageStatusReading);
  request.md5 = md5;
  // The path as asked for goes along for fetching an attachment, while the native path names the
  // file really opened.
  const uint32_t result = ReadLocalFile(path, ToNativePath(readPath), request);
  Report(path, result);
  return result;
}

void GetResolutionDpi(const ImageDecodeRequest& request, int32_t& xDpi, int32_t& yDpi, bool& noResolution) {
  // Works in 64 bits because a stored value above about 8.4 million times 254 would overflow 32
  // bits. For example, 118 per centimetre gives 118 * 254 / 100 = 299.
  auto dpi = [&](int32_t v) -> int64_t {
    switch (request.resolutionUnit) {
      case kResolutionPerInch: return v;
      case kResolutionPerCentimetre: return static_cast<int64_t>(v) * 254 / 100;
      case kResolutionPerMetre: return static_cast<int64_t>(v) * 254 / 10000;
      default: return 0;
    }
  };
  const int64_t x = dpi(request.xResolution);
  const int64_t y = dpi(request.yResolution);
  noResolution = x < 2 || y < 2;
  // The 64-bit result is capped before it is narrowed, so a huge stored value cannot turn
  // negative.
  xDpi = x <= 1 ? 96 : static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX));
  yDpi = y <= 1 ? 96 : static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX));
}

// Also enlarges an image smaller than the box. For a box of 100 x 100 and an image of 400 x 200,
// 100 * 200 <= 100 * 400 holds, so the width is the bound and the size is 100 x 50. Division
// rounds down, so an image of 1000 x 1 gets height 0; drawing callers test for that.
SIZE FitSizeKeepAspect(int32_t maxWidth, int32_t maxHeight, int32_t width, int32_t height) {
  SIZE out;
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return out;
  // Width-bound or height-bound, whichever is tighter (64-bit products).
  if (static_cast<int64_t>(maxWidth) * height <= static_cast<int64_t>(maxHeight) * width) {
    out.cx = maxWidth;
    out.cy = static_cast<int32_t>(static_cast<int64_t>(height) * maxWidth / width);
  } else {
    out.cy = maxHeight;
    out.cx = static_cast<int32_t>(static_cast<int64_t>(width) * maxHeight / height);
  }
  return out;
}

RECT FitRectKeepAspect(const RECT& box, int32_t width, int32_t height) {
  const SIZE s = FitSizeKeepAspect(box.right - box.left, box.bottom - box.top, width, height);
  RECT out;
  // Half of the spare room goes before the image; an odd unit is left on the far side. In a box
  // 100 high, an image 50 high goes from 25 to 75.
  out.left = box.left + (box.right - box.left - s.cx) / 2;
  out.top = box.top + (box.bottom - box.top - s.cy) / 2;
  out.right = out.left + s.cx;
  out.bottom = out.top + s.cy;
  return out;
}

int ShrinkRectToAspect(int32_t width, int32_t height, RECT& rect) {
  // Only an empty input gives 0. The answer can be 1 with a result of zero width or height when
  // the aspect ratio is extreme, so callers that draw check the rectangle again.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return 0;
  rect = FitRectKeepAspect(rect, width, height);
  return 1;
}

// ---------------------------------------------------------------------------

CImageCacheEntry::CImageCacheEntry() {
  std::lock_guard lock(ListLock());
  m_next = g_head;
  if (g_head) g_head->m_prev = this;
  g_head = this;
}

CImageCacheEntry::~CImageCacheEntry() {
  std::lock_guard lock(ListLock());
  // Without a predecessor this entry is the head, so g_head must move on or the next walk would
  // follow a dead entry.
  if (m_prev) m_prev->m_next = m_next;
  else g_head = m_next;
  if (m_next) m_next->m_prev = m_prev;
}

void CImageCacheEntry::MoveFrom(CImageCacheEntry& other) {
  std::lock_guard lock(ListLock());
  // The source stays behind, so after a flush this entry reloads from its own path or bytes.
  m_image = std::move(other.m_image);
  other.m_image.reset();
  m_width = other.m_width;
  m_height = other.m_height;
  m_flags = other.m_flags;
  other.m_width = other.m_height = 0;
  other.m_flags = kNeedsLoad;
  m_lastUse = GetImageCacheTick();
}

SharedImage CImageCacheEntry::GetBitmap() {
  {
    std::lock_guard lock(ListLock());
    m_lastUse = GetImageCacheTick();
    // A failed load has also cleared kNeedsLoad, so a broken picture answers null at once and is
    // not read again at each paint.
    if (!(m_flags & kNeedsLoad)) return m_image;
  }
  // A flush on another thread may take the entry's reference between the
  // load and the answer: the caller still gets the image just loaded.
  SharedImage loaded;
  // Called without the lock, as reading or downloading can be slow and would hold up every other
  // entry.
  LoadShared(&loaded);
  std::lock_guard lock(ListLock());
  return m_image ? m_image : loaded;
}

SharedImage CImageCacheEntry::PeekBitmap() const {
  std::lock_guard lock(ListLock());
  return m_image;
}

bool CImageCacheEntry::HasBitmap() const {
  std::lock_guard lock(ListLock());
  return m_image != nullptr;
}

// Settles a load either way: kNeedsLoad is cleared even for null, and kLoadFailed tells the two
// cases apart. The size follows the image, so a failure makes it 0 x 0.
void CImageCacheEntry::SetBitmap(SharedImage image) {
  std::lock_guard lock(ListLock());
  m_image = std::move(image);
  m_flags &= ~kNeedsLoad;
  m_lastUse = GetImageCacheTick();
  if (m_image) {
    m_width = m_image->Width();
    m_height = m_image->Height();
    m_flags &= ~kLoadFailed;
  } else {
    m_width = m_height = 0;
    m_flags |= kLoadFailed;
  }
}

void CImageCacheEntry::SetBitmap(ImagePixels&& pixels) {
  if (pixels.IsEmpty()) {
    SetBitmap(SharedImage());
    return;
  }
  // The pixels become const once shared, so other threads can draw them without the lock.
  SetBitmap(std::make_shared<const ImagePixels>(std::move(pixels)));
}

// The caller must hold the list lock. Width and height are kept, so rectangles and hit tests still
// work while the pixels are gone. The failure mark is cleared too, which gives a failed source
// another try.
void CImageCacheEntry::FreeBitmapsLocked() {
  m_image.reset();
  m_flags = (m_flags & ~(kLoadFailed | kNeedsLoad)) | kNeedsLoad;
}

void CImageCacheEntry::FreeBitmaps() {
  std::lock_guard lock(ListLock());
  FreeBitmapsLocked();
}

bool CImageCacheEntry::TrimLocked(uint32_t age, uint32_t now) {
  if (!m_image) return false;
  // With a last use at 100 and an age of 20, tick 120 keeps the image and tick 121 frees it. If
  // the counter went back, the unsigned difference is huge; the second test covers ages so large
  // that the difference alone would not exceed them.
  if (now - m_lastUse > age || now < m_lastUse) {
    FreeBitmapsLocked();
    return true;
  }
  return false;
}

bool CImageCacheEntry::Trim(uint32_t age) {
  std::lock_guard lock(ListLock());
  return TrimLocked(age, GetImageCacheTick());
}

// The current image is not dropped here: PeekBitmap still gives the old one until the next
// GetBitmap loads the new source. A null path becomes empty.
void CImageCacheEntry::SetPath(const char16_t* path) {
  std::lock_guard lock(ListLock());
  m_path = path ? path : u"";
  m_resource = nullptr;
  m_resourceLength = 0;
  m_flags = (m_flags & ~(kEncodedResource | kMemoryBlock | kLoadFailed)) | kNeedsLoad;
}

void CImageCacheEntry::SetResource(const uint8_t* bytes, size_t length, bool makeMask) {
  std::lock_guard lock(ListLock());
  m_path.clear();
  // Only the pointer is kept and later reloads read through it, so the bytes must outlive the
  // entry or its next source.
  m_resource = bytes;
  m_resourceLength = length;
  m_flags = (m_flags & ~(kEncodedResource | kMakeMask | kLoadFailed)) | kMemoryBlock | kNeedsLoad |
            (makeMask ? static_cast<uint32_t>(kMakeMask) : 0u);
}

void CImageCacheEntry::SetEncodedResource(const uint8_t* bytes, size_t length) {
  std::lock_guard lock(ListLock());
  m_path.clear();
  // Kept by pointer as in SetResource; the format is found from the first bytes at load time.
  m_resource = bytes;
  m_resourceLength = length;
  m_flags = (m_flags & ~kLoadFailed) | kEncodedResource | kMemoryBlock | kNeedsLoad;
}

// Reads the source even when an image is present; GetBitmap is the call that loads only when due.
uint32_t CImageCacheEntry::Load() { return LoadShared(nullptr); }

uint32_t CImageCacheEntry::LoadShared(SharedImage* loaded) {
  std::u16string path;
  const uint8_t* resource;
  size_t resourceLength;
  uint32_t flags;
  {
    // The source is copied under the lock, and everything slow works on the copies. Clearing
    // kNeedsLoad first keeps a second thread from starting the same load; until this one ends,
    // that thread gets the image the entry has, possibly null.
    std::lock_guard lock(ListLock());
    m_flags &= ~kNeedsLoad;
    m_lastUse = GetImageCacheTick();
    path = m_path;
    resource = m_resource;
    resourceLength = m_resourceLength;
    flags = m_flags;
  }
  ImageLoadRequest request;
  request.decode.makeImage = true;
  uint32_t result;
  if (!path.empty()) {
    // A path wins over bytes; the setters clear one when they set the other.
    result = LoadImageFile(path.c_str(), request);
  } else if (resource && (flags & kEncodedResource)) {
    result = DecodeImageBySignature(request.decode, resource, resourceLength);
  } else if (resource) {
    // A packed bitmap: the file header in front of it is made here, the bits
    // following the colour table.
    if (resourceLength < 44 || resourceLength > UINT32_MAX - 14) {
      result = kImageCorrupted;
    } else {
      // The file header takes 14 bytes. The upper bound tested above keeps the sum within the
      // 32-bit size field.
      std::vector<uint8_t> file(resourceLength + 14);
      const uint32_t size = static_cast<uint32_t>(file.size());
      // Only the signature and the size are filled in. The rest of the header stays zero,
      // including the offset of the pixel bits.
      file[0] = 'B';
      file[1] = 'M';
      std::memcpy(&file[2], &size, 4);
      std::memcpy(file.data() + 14, resource, resourceLength);
      result = DecodeBmp(request.decode, file.data(), file.size());
    }
  } else {
    result = kImageFileNotFound;
  }
  // Done while the pixels are still owned by this load alone, before they become shared and const.
  if (result == kImageOk && (flags & kMakeMask)) ApplyTransparencyMask(request.decode.image);
  SharedImage image;
  if (!request.decode.image.IsEmpty()) image = std::make_shared<const ImagePixels>(std::move(request.decode.image));
  SetBitmap(image);
  // The order matters: SetBitmap has just marked a failure, and this turns it into "due again", so
  // the next use retries once memory is back. Other failures stand until the source is set again
  // or the entry is freed.
  if (result == kImageOutOfMemory) FreeBitmaps();
  // Handed over apart from m_image, which a flush may already have taken.
  if (loaded) *loaded = std::move(image);
  return result;
}

namespace {

DrawImageData ImageDataOf(const ImagePixels& image) {
  DrawImageData data;
  // The device reads rows of exactly width pixels, which the buffers are.
  if (image.Stride() != image.Width() * 4) return data;
  data.pixels = image.Row(0);
  data.width = image.Width();
  data.height = image.Height();
  return data;
}

}  // namespace

bool CImageCacheEntry::Draw(IDrawDevice& device, int32_t x, int32_t y, const RECT* box) {
  // The local reference keeps the pixels alive for the whole draw, whatever a flush does to the
  // entry.
  SharedImage image = GetBitmap();
  if (!image) return false;
  const DrawImageData data = ImageDataOf(*image);
  if (!data.pixels) return false;
  if (box) {
    // In a box 100 wide, an image 40 wide starts 30 in; one 140 wide would start at -20 and is put
    // at the left edge instead, reaching past the right one.
    x = box->left + std::max(0, (box->right - box->left - data.width) / 2);
    y = box->top + std::max(0, (box->bottom - box->top - data.height) / 2);
  }
  device.DrawImage(data, RECT{0, 0, data.width, data.height}, x, y);
  return true;
}

bool CImageCacheEntry::DrawTiled(IDrawDevice& device, const RECT& rect) {
  SharedImage image = GetBitmap();
  if (!image) return false;
  return TileBitmap(device, ImageDataOf(*image), rect);
}

// Shared by drawing and hit testing so that both agree on the place. A box of 104 x 54 leaves 100
// x 50 inside: an image of 40 x 20 lands at (32, 17) unscaled, and one of 200 x 50 shrinks to 100
// x 25 at (2, 14).
static bool ScaledFit(const RECT& box, int32_t w, int32_t h, RECT& out, bool& scaled) {
  scaled = false;
  if (w <= 0 || h <= 0) return false;
  const RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
  const int32_t room_w = inner.right - inner.left;
  const int32_t room_h = inner.bottom - inner.top;
  if (w > room_w - 4 + 4 || h > room_h) {
    // Larger than the box: shrunk with its aspect ratio.
    out = FitRectKeepAspect(inner, w, h);
    scaled = true;
    return true;
  }
  out.left = inner.left + (room_w - w) / 2;
  out.top = inner.top + (room_h - h) / 2;
  out.right = out.left + w;
  out.bottom = out.top + h;
  return true;
}

bool CImageCacheEntry::GetFittedRect(const RECT& box, RECT& out, bool& scaled) {
  int32_t w, h;
  {
    // Uses the size of the last load and loads nothing, so it answers false for an entry that has
    // not been loaded yet.
    std::lock_guard lock(ListLock());
    w = m_width;
    h = m_height;
  }
  return ScaledFit(box, w, h, out, scaled);
}

bool CImageCacheEntry::DrawFitted(IDrawDevice& device, const RECT& box, bool& scaled) {
  scaled = false;
  SharedImage image = GetBitmap();
  if (!image) return false;
  const DrawImageData data = ImageDataOf(*image);
  RECT place{};
  if (!data.pixels || !ScaledFit(box, data.width, data.height, place, scaled)) return false;
  // Shrinking a very long, thin image can leave a side of zero.
  if (place.right <= place.left || place.bottom <= place.top) return false;
  const RECT whole{0, 0, data.width, data.height};
  if (scaled) device.DrawImageScaled(data, whole, place);
  else device.DrawImage(data, whole, place.left, place.top);
  // One unit outside the image, which still lies inside the box because ScaledFit inset it by 2.
  // The null brush keeps the rectangle from painting over the image.
  const RECT frame{place.left - 1, place.top - 1, place.right + 1, place.bottom + 1};
  ScopedPen pen(device, GetStockObjects().blackPen);
  ScopedBrush brush(device, GetStockObjects().nullBrush);
  device.Rectangle(frame);
  return true;
}

bool CImageCacheEntry::DrawStretched(IDrawDevice& device, const RECT& box) {
  SharedImage image = GetBitmap();
  // Null without the failure mark means the image is missing for a passing reason, such as a
  // shortage of memory, so another load is worth it. A marked failure is not tried again.
  if (!image && !(GetFlags() & kLoadFailed)) {
    Load();
    image = GetBitmap();
  }
  if (!image) return false;
  const DrawImageData data = ImageDataOf(*image);
  if (!data.pixels || data.width <= 0 || data.height <= 0) return false;
  RECT place = box;
  if (!ShrinkRectToAspect(data.width, data.height, place)) return false;
  if (place.right <= place.left || place.bottom <= place.top) return false;
  device.DrawImageScaled(data, RECT{0, 0, data.width, data.height}, place);
  return true;
}

bool CImageCacheEntry::GetStretchedRect(const RECT& box, RECT& out) {
  std::lock_guard lock(ListLock());
  // Like GetFittedRect, relies on the remembered size and does not load.
  if (m_width <= 0 || m_height <= 0) return false;
  out = box;
  return ShrinkRectToAspect(m_width, m_height, out) != 0;
}

bool CImageCacheEntry::HitTestFitted(const RECT& box, int32_t x, int32_t y) {
  RECT r;
  bool scaled;
  // Right and bottom edges are outside, so neighbouring boxes never both claim a point.
  return GetFittedRect(box, r, scaled) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool CImageCacheEntry::HitTestStretched(const RECT& box, int32_t x, int32_t y) {
  RECT r;
  // Tests the image and not the box: a point in the empty bands beside it is a miss.
  return GetStretchedRect(box, r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

uint32_t CImageCacheEntry::GetFlags() const {
  std::lock_guard lock(ListLock());
  return m_flags;
}
int32_t CImageCacheEntry::GetWidth() const {
  std::lock_guard lock(ListLock());
  return m_width;
}
int32_t CImageCacheEntry::GetHeight() const {
  std::lock_guard lock(ListLock());
  return m_height;
}
uint32_t CImageCacheEntry::GetLastUse() const {
  std::lock_guard lock(ListLock());
  return m_lastUse;
}

bool FlushImageCache() {
  std::lock_guard lock(ListLock());
  bool any = false;
  for (CImageCacheEntry* e = g_head; e; e = e->m_next) {
    // Entries without pixels are skipped, which also leaves their failure marks in place. True
    // means that references were dropped; memory still shared with a running draw returns when
    // that ends.
    if (e->m_image) {
      e->FreeBitmapsLocked();
      any = true;
    }
  }
  return any;
}

void TrimImageCache(uint32_t age) {
  std::lock_guard lock(ListLock());
  // Read once under the lock. Stamps are made under the same lock, so with a rising clock none can
  // be newer than this value and look like a counter that went back.
  const uint32_t now = GetImageCacheTick();
  for (CImageCacheEntry* e = g_head; e; e = e->m_next) e->TrimLocked(age, now);
}

size_t CountImageCacheEntries() {
  std::lock_guard lock(ListLock());
  size_t n = 0;
  for (CImageCacheEntry* e = g_head; e; e = e->m_next) ++n;
  return n;
}

void ApplyTransparencyMask(ImagePixels& image) {
  if (image.IsEmpty()) return;
  // Taken before the loop, which clears this pixel as well. Alpha is forced to opaque on both
  // sides, so only colour counts: a corner of 0x00FF00FF also matches 0x80FF00FF.
  const uint32_t key = image.Get(0, image.Height() - 1) | 0xFF000000u;
  for (int32_t y = 0; y < image.Height(); ++y) {
    uint32_t* row = image.Row(y);
    for (int32_t x = 0; x < image.Width(); ++x) {
      if ((row[x] | 0xFF000000u) == key) row[x] = 0;
    }
  }
}

// With widths 10, 20 and 10 from left 0, x = 15 falls in segment 1 and gives 1 / 2 + 1 = 1;
// segment 3 would give 2. Even segments give -1. Widths are not cut at a right edge here, unlike
// in LayoutSegmentedText.
int32_t HitTestSegmentedText(const char16_t* segments, size_t length, int32_t left, int32_t x,
                             SegmentWidthFunc widthOf, void* context) {
  if (!segments || !widthOf || x < left) return -1;
  int32_t pos = left;
  size_t i = 0;
  int index = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && segments[end] != 0) ++end;
    const int32_t w = widthOf(segments + i, end - i, index & 1, context);
    if (x >= pos && x < pos + w) return (index & 1) ? index / 2 + 1 : -1;
    pos += w;
    ++index;
    // Steps over the NUL. Two NULs in a row make an empty segment, which still switches the font.
    i = end + 1;
  }
  return -1;
}

bool LayoutSegmentedText(const char16_t* segments, size_t length, int32_t left, int32_t right,
                         SegmentWidthFunc widthOf, void* context, std::vector<TextSegmentPlace>& out) {
  out.clear();
  if (!segments || !widthOf) return false;
  int32_t x = left;
  size_t i = 0;
  int index = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && segments[end] != 0) ++end;
    // Tested before each segment, so true means that at least one was left out. From 0 to 100 with
    // widths 60, 50 and 30, the first takes 60, the second is cut to 40, and the third finds no
    // room.
    if (right - x < 10) return true;
    TextSegmentPlace place;
    place.start = i;
    place.length = end - i;
    place.font = index & 1;
    place.left = x;
    place.width = std::min(widthOf(segments + i, end - i, place.font, context), right - x);
    out.push_back(place);
    x += place.width;
    ++index;
    i = end + 1;
  }
  // Also the answer when the last segment was cut to fit: only omitted segments count.
  return false;
}
