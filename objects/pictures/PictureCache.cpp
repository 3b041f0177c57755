/*
 * Keeps one record of facts per picture path (size, dimensions, resolution, digest, state) and an
 * optional thumbnail, filled by direct reads or by background jobs. The cache turns a stored path
 * into a key and owns the records. A job carries its own copy of a record's facts, reads the file
 * into that copy, and hands it back through the client's Apply, so the worker does not touch the
 * record. A liveness token from the cache stops results from reaching records that are gone. The
 * remaining methods turn the facts into display text.
 */
#include "objects/pictures/PictureCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/services/Messages.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/TextBuffer.h"

namespace {

// Answers whether memory is short; without a probe, CPictureLoadJob::Run does not wait.
std::atomic<LowMemoryProbe> g_lowMemory{nullptr};

// Saturates where a plain cast would wrap: 70000 becomes 65535 and not 4464, and a negative value
// becomes 0.
uint16_t Clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF)); }

}  // namespace

LowMemoryProbe SetLowMemoryProbe(LowMemoryProbe probe) { return g_lowMemory.exchange(probe); }

uint32_t PictureStateOfResult(uint32_t result, int32_t kind) {
  switch (result) {
    case kImageOk:
      // A successful decode of a kind that is neither of these two counts as corrupted.
      return kind == kImageKindPngJpeg ? kPictureReadPngJpeg
                                        : kind == kImageKindBmp ? kPictureReadBmp : kPictureCorrupted;
    case kImageFileNotFound: return kPictureNotFound;
    case kImageOutOfMemory: return kPictureOutOfMemory;
    case kImageDownloadFailed: return kPictureDownloadFailed;
    case kImageUnknownType: return kPictureUnknownType;
    default: return kPictureCorrupted;
  }
}

// Touches only this object and the pixels passed in, so it runs equally on a record and on a job's
// private copy. Null pixels ask for the facts alone.
uint32_t PictureFileFacts::Read(ImagePixels* pixels) {
  state = (state & ~kPictureReadMask) | kPictureReading;
  ImageLoadRequest request;
  request.decode.makeImage = pixels != nullptr;
  Md5Context md5Context;
  const bool wantMd5 = (state & kPictureWantMd5) != 0;
  if (wantMd5) request.md5 = &md5Context;
  const uint32_t result = LoadImageFile(path.c_str(), request);
  localPath = request.localPath;
  // Of the old state only the bits in this mask survive; the outcome of this read is added below.
  state &= 0x70;
  fileSize = request.fileSize;
  width = Clamp16(request.decode.width);
  height = Clamp16(request.decode.height);
  bitsPerPixel = Clamp16(request.decode.bitsPerPixel);
  int32_t x = 0, y = 0;
  bool none = false;
  GetResolutionDpi(request.decode, x, y, none);
  // The larger of the two values is stored, capped to the mask so that it cannot spill into the
  // flag bits. For 300 by 72 this gives 300 with the mark that they differ.
  resolution = static_cast<uint16_t>(std::min(std::max(x, y), static_cast<int32_t>(kResolutionValueMask)) |
                                     (x != y ? kResolutionDiffers : 0) | (none ? kResolutionNoneStored : 0));
  // The bytes were fed when the file could be opened.
  if (wantMd5 && result != kImageFileNotFound && result != kImageDownloadFailed) {
    Md5Final(md5Context, md5.data());
    state |= kPictureHasMd5;
  }
  state |= PictureStateOfResult(result, request.decode.kind);
  // A failed read leaves the caller's pixels as they were.
  if (pixels && result == kImageOk) *pixels = std::move(request.decode.image);
  return result;
}

// ---------------------------------------------------------------------------

CPictureFileInfo::CPictureFileInfo(CPictureCache& cache, std::u16string path) : m_cache(cache) {
  m_facts.path = std::move(path);
}

CPictureFileInfo::~CPictureFileInfo() = default;

uint32_t CPictureFileInfo::ReadImage(bool makeImage) {
  ImagePixels pixels;
  const uint32_t result = m_facts.Read(makeImage ? &pixels : nullptr);
  if (!pixels.IsEmpty()) {
    auto entry = std::make_unique<CImageCacheEntry>();
    // The path must be set before the image: SetPath marks the entry as due to load, and SetBitmap
    // clears that mark. The other way round, the first draw would read the file again.
    entry->SetPath(GetLoadPath().c_str());
    entry->SetBitmap(std::move(pixels));
    // Replaced only when pixels came back, so a read of the facts alone, or a failed one, keeps an
    // existing thumbnail.
    m_thumbnail = std::move(entry);
  }
  ++m_changes;
  m_cache.NoteRead();
  return result;
}

void CPictureFileInfo::QueueRead(CPictureJobClient& client) {
  // Skips records already read, being read or failed, so repeated calls do not pile up jobs.
  if (m_thumbnail || (m_facts.state & (kPictureReadMask | kPictureReading)) != 0 || IsReadOk()) return;
  CBackgroundJobQueue& queue = client.GetQueue();
  // Does not insist on the lock: if it is not free, nothing is queued or marked, and a later call
  // may try again.
  if (!queue.TryEnterJobLock()) return;
  m_facts.state |= kPictureReading;
  // Reads the facts only and joins at the end, behind the urgent thumbnail requests. The job gets
  // a weak reference and so does not keep the cache alive.
  queue.Post(std::make_unique<CPictureLoadJob>(*this, m_cache.GetLiveness(), false), &client,
             &CPictureLoadJob::Equal, kJobAppend);
  queue.LeaveJobLock();
}

namespace {

// A finished image read of the record that waits to be applied.
bool IsImageReadOf(const IBackgroundJob& job, const void* record) {
  // The cast relies on the client's waiting jobs all being picture loads.
  const auto& picture = static_cast<const CPictureLoadJob&>(job);
  return picture.GetSource() == record && picture.MakesImage();
}

}  // namespace

// Answers at once: the thumbnail if there is one, or null while a job is on its way or after a
// failure, so a caller asks again once the read is applied.
CImageCacheEntry* CPictureFileInfo::GetThumbnailAsync(CPictureJobClient& client) {
  if (m_thumbnail) return m_thumbnail.get();
  const uint32_t read = m_facts.state & kPictureReadMask;
  // Tests a range, so it depends on the numeric order of the state codes. States inside it are not
  // read again until the state is reset.
  if (read >= kPictureDownloadFailed && read <= kPictureCorrupted) return nullptr;
  CBackgroundJobQueue& queue = client.GetQueue();
  if (!queue.TryEnterJobLock()) return nullptr;
  // A read that finished but is not applied yet is not asked for again. A
  // worker hands a finished job from the running list to the client under
  // the job lock, so only inside it does a read show as running or waiting.
  if (client.IsWaiting(&IsImageReadOf, this)) {
    queue.LeaveJobLock();
    return nullptr;
  }
  m_facts.state |= kPictureReading;
  // The reading mark is not a reason to stop here: Equal matches a facts-only job of the same
  // record, and Merge then makes that job produce the image too.
  queue.Post(std::make_unique<CPictureLoadJob>(*this, m_cache.GetLiveness(), true), &client,
             &CPictureLoadJob::Equal, kJobFrontUrgent);
  queue.LeaveJobLock();
  return m_thumbnail.get();
}

CImageCacheEntry* CPictureFileInfo::GetThumbnailSync() {
  // Blocks the caller for the whole read, downloads included, and tries again on each call while
  // there is no thumbnail.
  if (!m_thumbnail) ReadImage(true);
  return m_thumbnail.get();
}

bool CPictureFileInfo::GetDimensions(int32_t& width, int32_t& height) const {
  if (!IsReadOk()) return false;
  width = m_facts.width;
  height = m_facts.height;
  return true;
}

bool CPictureFileInfo::GetDimensionsReading(int32_t& width, int32_t& height) {
  // Reads only when nothing is known or under way, so a pending or failed read gives false and
  // does not block.
  if ((m_facts.state & (kPictureReadMask | kPictureReading | kPictureReadOk)) == 0) ReadImage(false);
  return GetDimensions(width, height);
}

void CPictureFileInfo::ReleaseThumbnail() {
  m_thumbnail.reset();
  // Without this, a record whose job was dropped would keep the mark and QueueRead would refuse it
  // from then on.
  m_facts.state &= ~kPictureReading;
}

void CPictureFileInfo::Reset() {
  ReleaseThumbnail();
  // Clears the request for a digest as well; GetInfo sets it again on the next lookup when digests
  // are on.
  m_facts.state = 0;
}

void CPictureFileInfo::SetFileSize(uint64_t size) {
  m_facts.fileSize = size;
  ++m_changes;
}

const uint8_t* CPictureFileInfo::GetMd5() const {
  // Points into the record, so the next applied read changes the bytes behind it.
  return (m_facts.state & kPictureHasMd5) ? m_facts.md5.data() : nullptr;
}

const char* PictureStateText(uint32_t state) {
  struct Row {
    uint32_t read;
    const char* key;
    const char* english;
  };
  static const Row kRows[] = {
      {kPictureDownloadFailed, "txtPictureDownloadFailed", "download failed"},
      {kPictureNotFound, "txtPictureFileNotFound", "file not found"},
      {kPictureUnknownType, "txtPictureUnknownImageType", "unknown image type"},
      {kPictureCorrupted, "txtPictureFileCorrupted", "file corrupted"},
      {kPictureOutOfMemory, "txtPictureOutOfMemory", "out of memory"},
  };
  const char* key = "txtPictureUnknownError";
  const char* english = "unknown error";
  // Reading comes before an older outcome, which may still be in the state during a repeated read.
  if (state & kPictureReading) {
    key = "txtPictureReading";
    english = "reading...";
  } else {
    // A state with no row, including a successful one, keeps the "unknown error" text set above.
    for (const Row& row : kRows) {
      if (row.read == (state & kPictureReadMask)) {
        key = row.key;
        english = row.english;
      }
    }
  }
  // The texts of the current language, English when it has none.
  const char* text = GetDictionaryText(kPictureStateSection, key);
  return text && *text ? text : english;
}

// The kind matters only for a successful result, so 0 does for the failures this is meant to
// describe.
const char* PictureReadResultText(uint32_t result) { return PictureStateText(PictureStateOfResult(result, 0)); }

// Returns 0 only when the picture was read and its facts may be shown. Otherwise it returns 1,
// with an empty text when no read has been tried.
int CPictureFileInfo::GetStateText(std::string& out) const {
  out.clear();
  if (IsReadOk()) return 0;
  if (!(m_facts.state & kPictureReading) && (m_facts.state & kPictureReadMask) == kPictureNotRead) return 1;
  out = PictureStateText(m_facts.state);
  return 1;
}

void CPictureFileInfo::GetSizeText(std::string& out, uint32_t flags) const {
  // The state text takes the place of the size until the read has succeeded.
  if (GetStateText(out) != 0) return;
  // Rounds up: 1 byte gives 1, 1024 give 1 and 1025 give 2; an empty file gives 0.
  const uint64_t kb = (m_facts.fileSize + 1023) / 1024;
  const std::string digits = std::to_string(kb);
  // With these flags the text is the grouped digits alone, without unit or thumbnail mark.
  if (flags & 0x180000) {
    TextBuffer grouped;
    out = FormatThousands(grouped, digits.c_str());
    return;
  }
  out = digits + " KB";
  // A star means that the thumbnail holds its pixels, an at sign that they were let go and will be
  // loaded again.
  if (m_thumbnail) out += m_thumbnail->HasBitmap() ? '*' : '@';
}

void CPictureFileInfo::GetDimensionsText(std::string& out, uint32_t flags) const {
  out = std::to_string(m_facts.width) + ((flags & 0x180000) ? "x" : " x ") + std::to_string(m_facts.height);
}

void CPictureFileInfo::GetMegapixelsText(std::string& out) const {
  // Widened before multiplying, as two 16-bit values can exceed a signed int. For 1920 x 1080 the
  // sum is 2074111, which prints as 2.07; the decimals are cut, not rounded.
  const uint64_t v = static_cast<uint64_t>(m_facts.width) * m_facts.height + 511;
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(v / 1000000),
                static_cast<unsigned long long>((v % 1000000) / 10000));
  out = text;
}

// The marks come before the number. A file storing only a vertical 300 has its missing value
// replaced by 96, so both marks appear: "<*300".
void CPictureFileInfo::GetResolutionText(std::string& out) const {
  out.clear();
  if (m_facts.resolution & kResolutionDiffers) out += '<';
  if (m_facts.resolution & kResolutionNoneStored) out += '*';
  out += std::to_string(m_facts.resolution & kResolutionValueMask);
}

void CPictureFileInfo::GetDepthText(std::string& out) const { out = std::to_string(m_facts.bitsPerPixel); }

// Copies the job's facts over the record and takes its pixels, so a job can deliver its image only
// once. It changes the record without a lock and must run where the record is used.
CPictureFileInfo* CPictureFileInfo::ApplyJobResult(CPictureLoadJob& job) {
  PictureFileFacts& f = job.GetFacts();
  m_facts.path = f.path;
  m_facts.localPath = f.localPath;
  // The named mark belongs to the record's own passes, not to the read.
  m_facts.state = (f.state & ~kPictureNamed) | (m_facts.state & kPictureNamed);
  m_facts.fileSize = f.fileSize;
  m_facts.width = f.width;
  m_facts.height = f.height;
  m_facts.bitsPerPixel = f.bitsPerPixel;
  m_facts.resolution = f.resolution;
  m_facts.md5 = f.md5;
  if (!job.GetPixels().IsEmpty()) {
    auto entry = std::make_unique<CImageCacheEntry>();
    // Path before image, as in ReadImage, so that the fresh pixels are not taken as due for
    // loading.
    entry->SetPath(GetLoadPath().c_str());
    entry->SetBitmap(std::move(job.GetPixels()));
    m_thumbnail = std::move(entry);
  }
  ++m_changes;
  m_cache.NoteRead();
  return this;
}

// ---------------------------------------------------------------------------

CPictureCache::CPictureCache() : m_alive(std::make_shared<int>(0)) {}

CPictureCache::~CPictureCache() {
  // Jobs still out hold only a weak reference: once it is gone they apply
  // nothing.
  m_alive.reset();
}

// Affects later lookups only; existing records keep the full path they were made with.
void CPictureCache::SetBasePath(const char16_t* folder) { m_base = folder ? folder : u""; }

// Local paths come back unchanged, so spellings that differ in case get separate records.
std::u16string CPictureCache::MakeKey(const std::u16string& fullPath) {
  std::u16string key = fullPath;
  if (IsUrlW(key.c_str())) {
    // Scheme and host without case; the rest of a URL is exact.
    const size_t hostStart = key.find(u"://") + 3;
    size_t hostEnd = key.find(u'/', hostStart);
    // A URL without a path is all scheme and host, so the whole of it is lowered.
    if (hostEnd == std::u16string::npos) hostEnd = key.size();
    for (size_t i = 0; i < hostEnd; ++i) {
      if (key[i] >= u'A' && key[i] <= u'Z') key[i] = static_cast<char16_t>(key[i] + 32);
    }
  }
  return key;
}

// The record belongs to the cache, and the pointer is good while the cache keeps it. A missing
// record is created unread; nothing is opened here.
CPictureFileInfo* CPictureCache::GetInfo(const char16_t* storedPath) {
  if (!storedPath || !*storedPath) return nullptr;
  std::u16string full = storedPath;
  if (!m_base.empty() && !IsUrlW(storedPath) && IsRelativePathW(storedPath)) {
    TextBuffer resolved;
    // When resolving fails, the stored path itself serves as the full path.
    if (ResolveRelativePath(m_base.c_str(), storedPath, resolved) == 1 && !resolved.IsEmpty()) {
      full = resolved.GetWideChars();
    }
  }
  std::u16string key = MakeKey(full);
  auto it = m_records.find(key);
  if (it == m_records.end()) {
    // The record keeps the path as it was spelled; only the key has the lowered host.
    it = m_records.emplace(std::move(key), std::make_unique<CPictureFileInfo>(*this, full)).first;
  }
  ++m_lookups;
  // Applied to existing records too, but a digest appears only with their next read.
  if (m_md5) it->second->SetStateBits(kPictureWantMd5);
  return it->second.get();
}

// Expects a path that is already full: the base folder is not applied, no record is made and the
// lookup is not counted.
CPictureFileInfo* CPictureCache::FindInfo(const char16_t* fullPath) const {
  if (!fullPath) return nullptr;
  auto it = m_records.find(MakeKey(fullPath));
  return it == m_records.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------

CPictureLoadJob::CPictureLoadJob(CPictureFileInfo& source, std::weak_ptr<const void> cacheAlive, bool makeImage)
    : m_facts(source.GetFacts()), m_makeImage(makeImage), m_source(&source), m_cacheAlive(std::move(cacheAlive)) {}

// Only ever raises the demand: a facts-only job becomes an image job, but a job that makes an
// image stays one.
bool CPictureLoadJob::Merge(IBackgroundJob& duplicate) {
  if (static_cast<CPictureLoadJob&>(duplicate).m_makeImage.load()) m_makeImage = true;
  return true;
}

bool CPictureLoadJob::Equal(const IBackgroundJob& a, const IBackgroundJob& b) {
  const CPictureFileInfo* sa = static_cast<const CPictureLoadJob&>(a).m_source.load();
  // A job without a source equals nothing, not even another such job.
  return sa != nullptr && sa == static_cast<const CPictureLoadJob&>(b).m_source.load();
}

uint32_t CPictureLoadJob::Run() {
  // Looks at the flag anew for each attempt, so a merge that arrives before a retry is honoured.
  auto read = [&] { return m_facts.Read(m_makeImage.load() ? &m_pixels : nullptr); };
  uint32_t result = read();
  if (result == kImageOutOfMemory) {
    // Waits up to half a second for the program's shortage to pass.
    for (int i = 0; i < 5; ++i) {
      LowMemoryProbe probe = g_lowMemory.load();
      // Without a probe, or once it reports no shortage, the retry follows at once.
      if (!probe || !probe()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    result = read();
    // The last attempt is made only if the flush let some image go; otherwise nothing has changed
    // and it would most likely fail again.
    if (result == kImageOutOfMemory && FlushImageCache()) result = read();
  }
  return result;
}

CPictureFileInfo* CPictureLoadJob::GetLiveSource() const {
  // The source is a plain pointer to a record owned by the cache, so it must not be followed once
  // the token has expired.
  if (m_cacheAlive.expired()) return nullptr;
  return m_source.load();
}

void CPictureJobClient::Apply(uint32_t result, IBackgroundJob& job) {
  auto& pictureJob = static_cast<CPictureLoadJob&>(job);
  // Results for a cache that is gone are dropped without notice. Otherwise the record is updated
  // first, so OnPictureRead already sees the new facts and thumbnail.
  if (CPictureFileInfo* record = pictureJob.GetLiveSource()) {
    record->ApplyJobResult(pictureJob);
    OnPictureRead(*record, result);
  }
}
