#pragma once
// Loading pictures from files and URLs, and the program-wide list of cached
// images.
//
// LoadImageFile reads a picture by path or URL (a URL is first downloaded
// into the browser cache through the online services), maps it read-only
// and decodes it by its first bytes (platform/ImageCodecs). It may run on any
// thread: it touches no window and no document.
//
// A CImageCacheEntry keeps one decoded image together with where it came
// from (a path or image bytes in hand), so that its pixels can be let go at
// any time, by the periodic trim, by a flush under memory pressure, and come
// back from the source the next time the entry is drawn. All entries are
// linked in one list guarded by the image list lock; flushing and trimming
// may run on any thread. Pixels are shared: GetBitmap hands out a reference
// that stays valid after the entry drops its own, so a flush never frees an
// image that is being drawn.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/drawing/DrawDevice.h"
#include "foundation/services/MD5.h"
#include "platform/ImageCodecs.h"
#include "platform/WinTypes.h"

class TextBuffer;

using SharedImage = std::shared_ptr<const ImagePixels>;

// One load (on the caller's stack). makeImage false reads the header only.
struct ImageLoadRequest {
  ImageDecodeRequest decode;
  // Where a downloaded URL was put (empty for local files).
  std::u16string localPath;
  uint64_t fileSize = 0;
  // When set: receives a copy of the file's bytes.
  TextBuffer* copyBytes = nullptr;
  // When set: fed with the file's bytes.
  Md5Context* md5 = nullptr;
};

// 0, 2 (not found), 13 (corrupted), 14 (out of memory), kImageDownloadFailed
// or kImageUnknownType. Reports the result to the thread's load callback, or
// else to the installed status reporter.
uint32_t LoadImageFile(const char16_t* path, ImageLoadRequest& request);

// The report generator's callback (foundation/services/ReportSeam.h,
// SetImageLoadCallback) receives (path, status) while a report runs, in place
// of the status bar.
// What the status bar shows of loads (installed by the application; it must
// pass the call to the user-interface thread itself, as loads run on
// workers too). Status codes: kImageStatusDownloading and
// kImageStatusReading before the work, then the load's result (0 clears).
inline constexpr uint32_t kImageStatusDownloading = 0x480012C;
inline constexpr uint32_t kImageStatusReading = 0x480012E;
class IImageLoadStatus {
 public:
  virtual ~IImageLoadStatus() = default;
  virtual void OnImageLoadStatus(const char16_t* path, uint32_t status) = 0;
};
IImageLoadStatus* SetImageLoadStatus(IImageLoadStatus* status);

// Dots per inch of a decoded file: unit 1 as stored, unit 2 x 254 / 100,
// unit 3 x 254 / 10000; a value of 1 or less becomes 96, and noResolution is
// set when either was below 2.
void GetResolutionDpi(const ImageDecodeRequest& request, int32_t& xDpi, int32_t& yDpi, bool& noResolution);

// The largest size with the image's aspect ratio inside a box.
SIZE FitSizeKeepAspect(int32_t maxWidth, int32_t maxHeight, int32_t width, int32_t height);
// That size centred in the box.
RECT FitRectKeepAspect(const RECT& box, int32_t width, int32_t height);
// Shrinks rect to the aspect ratio, centred; 0 for an empty rectangle.
int ShrinkRectToAspect(int32_t width, int32_t height, RECT& rect);

// The clock of the cache: the program tick counter (250 ms a tick). The
// application installs its counter; until then a monotonic clock counts.
using ImageCacheClock = uint32_t (*)();
ImageCacheClock SetImageCacheClock(ImageCacheClock clock);
uint32_t GetImageCacheTick();

class CImageCacheEntry {
 public:
  enum : uint32_t {
    kLoadFailed = 0x80000000u,
    kNeedsLoad = 0x40000000u,
    kMakeMask = 0x20000000u,
    kEncodedResource = 0x02000000u,
    kMemoryBlock = 0x01000000u,
  };

  // Linked at the head of the list.
  CImageCacheEntry();
  // Unlinked; the pixels go.
  ~CImageCacheEntry();
  CImageCacheEntry(const CImageCacheEntry&) = delete;
  CImageCacheEntry& operator=(const CImageCacheEntry&) = delete;

  // Takes the other's image, size and flags (the other keeps its source).
  void MoveFrom(CImageCacheEntry& other);
  // Loads when the image is due, stamps the use, returns the image (null
  // when it could not be loaded).
  SharedImage GetBitmap();
  // Takes an image (null: the load failed), stamps the use.
  void SetBitmap(SharedImage image);
  void SetBitmap(ImagePixels&& pixels);
  // The image as it is, without loading or stamping.
  SharedImage PeekBitmap() const;
  bool HasBitmap() const;
  // Lets the image go; it is due to load again.
  void FreeBitmaps();
  // Frees the image when it was not used for more than age ticks, or the
  // counter went back; true when it freed.
  bool Trim(uint32_t age);

  // The sources.
  void SetPath(const char16_t* path);
  // A packed bitmap (header, colours, bits) in the program's own bytes.
  void SetResource(const uint8_t* bytes, size_t length, bool makeMask);
  // BMP, PNG or JPEG bytes in the program's own bytes.
  void SetEncodedResource(const uint8_t* bytes, size_t length);
  // Loads from the source; the load's result code.
  uint32_t Load();

  // Draws the image one pixel per unit at (x, y), or centred in the box (a
  // negative offset becomes 0), loading it when due; false when there is no
  // image to draw.
  bool Draw(IDrawDevice& device, int32_t x, int32_t y, const RECT* box = nullptr);
  // Repeats the image over the rectangle, clipped to it, the copies on a
  // grid anchored at the origin (TileBitmap).
  bool DrawTiled(IDrawDevice& device, const RECT& rect);
  // The image centred in the box inset by 2, shrunk with its aspect ratio
  // when it is larger than that (scaled tells), with a black frame one unit
  // outside it. The device cannot take the frame out of the clip, so a
  // caller that fills around the image does so before drawing it.
  bool DrawFitted(IDrawDevice& device, const RECT& box, bool& scaled);
  // The image in the largest centred rectangle of its aspect ratio in the
  // box, smoothed. An image let go meanwhile (a flush from another thread)
  // is loaded once more before the draw gives up.
  bool DrawStretched(IDrawDevice& device, const RECT& box);

  // Where the image goes when it is stretched into a box: the largest
  // centred rectangle of its aspect ratio.
  bool GetStretchedRect(const RECT& box, RECT& out);
  // Whether a point is on the image drawn fitted (centred, shrunk to the box
  // inset by 2 when larger) or stretched into the box.
  bool HitTestFitted(const RECT& box, int32_t x, int32_t y);
  bool HitTestStretched(const RECT& box, int32_t x, int32_t y);
  // Where the image goes when drawn fitted into the box; scaled tells
  // whether it was shrunk.
  bool GetFittedRect(const RECT& box, RECT& out, bool& scaled);

  uint32_t GetFlags() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  uint32_t GetLastUse() const;
  const std::u16string& GetSourcePath() const { return m_path; }

 private:
  friend bool FlushImageCache();
  friend void TrimImageCache(uint32_t age);
  friend size_t CountImageCacheEntries();
  void FreeBitmapsLocked();
  uint32_t LoadShared(SharedImage* loaded);
  bool TrimLocked(uint32_t age, uint32_t now);

  CImageCacheEntry* m_prev = nullptr;
  CImageCacheEntry* m_next = nullptr;
  uint32_t m_flags = kNeedsLoad;
  uint32_t m_lastUse = 0;
  std::u16string m_path;
  const uint8_t* m_resource = nullptr;
  size_t m_resourceLength = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  SharedImage m_image;
};

// Frees the images of every entry; true when any was freed. Any thread may
// call it (the allocation-failure handler does).
bool FlushImageCache();
// Trim(age) on every entry.
void TrimImageCache(uint32_t age);
size_t CountImageCacheEntries();

// Makes the pixels of the colour of the bottom-left pixel transparent
// (alpha and colour 0: transparent black, as the mask made them).
void ApplyTransparencyMask(ImagePixels& image);

// A run of NUL-separated segments, alternating two fonts: the hit test gives
// the number of the odd segment under x (counting odd segments from 1), -1
// otherwise. widthOf gives a segment's drawn width in its font (0 or 1).
using SegmentWidthFunc = int32_t (*)(const char16_t* text, size_t length, int font, void* context);

// Where DrawSegmentedText puts each segment between left and right: from
// the left, each moving the next right by its width (a segment is cut, with
// its own ellipsis, at the right edge); when less than 10 pixels remain
// before a segment, "..." ends the line (the answer is true).
struct TextSegmentPlace {
  size_t start = 0;   // first unit of the segment
  size_t length = 0;  // units
  int font = 0;       // 0 for even segments, 1 for odd ones
  int32_t left = 0;
  int32_t width = 0;  // as drawn (cut at the right edge)
};
bool LayoutSegmentedText(const char16_t* segments, size_t length, int32_t left, int32_t right,
                         SegmentWidthFunc widthOf, void* context, std::vector<TextSegmentPlace>& out);
int32_t HitTestSegmentedText(const char16_t* segments, size_t length, int32_t left, int32_t x,
                             SegmentWidthFunc widthOf, void* context);
