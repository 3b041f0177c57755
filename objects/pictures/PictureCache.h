#pragma once
// The picture cache of a document: one record per picture file, shared by
// every picture record that points at the file, with what is known of the
// file (read state, size, dimensions, depth, resolution, MD5) and its
// thumbnail image.
//
// Records belong to the user-interface thread. Reading happens either at
// once on that thread (ReadImage, GetThumbnailSync) or as a CPictureLoadJob
// on the background job queue: the job reads into its own copy of the
// record's facts and its own pixels, and the copy is applied to the record
// on the user-interface thread (CPictureJobClient::DeliverResults), so a
// worker never writes a record that the interface reads, and a record that
// is gone (its cache was destroyed) is never written.
//
// Keys: the full path exactly as resolved (file names on this system differ
// by case); for URLs the scheme and host are compared without case.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "objects/pictures/BackgroundJobs.h"
#include "objects/pictures/ImageCache.h"

// The state word of a record.
enum : uint32_t {
  kPictureReadMask = 0x07,
  kPictureNotRead = 0,
  kPictureDownloadFailed = 1,
  kPictureNotFound = 2,
  kPictureUnknownType = 3,
  kPictureCorrupted = 4,
  kPictureOutOfMemory = 5,
  kPictureReading = 0x08,
  kPictureNamed = 0x10,
  kPictureWantMd5 = 0x20,
  kPictureHasMd5 = 0x40,
  kPictureReadBmp = 0x10000000,
  kPictureReadPngJpeg = 0x20000000,
  kPictureReadOk = kPictureReadBmp | kPictureReadPngJpeg,
};

// Resolution word: the larger of the two values in the low 14 bits.
enum : uint16_t {
  kResolutionValueMask = 0x3FFF,
  kResolutionNoneStored = 0x4000,
  kResolutionDiffers = 0x8000,
};

// What a read learns of a file; a record holds one and a job reads into its
// own copy.
struct PictureFileFacts {
  std::u16string path;       // the full path or URL
  std::u16string localPath;  // where a URL was downloaded to
  uint32_t state = 0;
  uint64_t fileSize = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bitsPerPixel = 0;
  uint16_t resolution = 0;
  std::array<uint8_t, 16> md5{};

  const std::u16string& GetLoadPath() const { return localPath.empty() ? path : localPath; }
  // Reads the file (the pixels too when pixels is given); the load's result.
  uint32_t Read(ImagePixels* pixels);
};

// The state of a read result (0 with kind 1 or 2 is a success bit).
uint32_t PictureStateOfResult(uint32_t result, int32_t kind);
// What the picture lists say of a file that is not read successfully, in
// the current language (the dictionary section below, English without it):
// of a state word (kPictureReading first), and of a read's result.
inline constexpr char kPictureStateSection[] = "Messages";
const char* PictureStateText(uint32_t state);
const char* PictureReadResultText(uint32_t result);

class CPictureCache;
class CPictureJobClient;
class CPictureLoadJob;

class CPictureFileInfo {
 public:
  CPictureFileInfo(CPictureCache& cache, std::u16string path);
  ~CPictureFileInfo();
  CPictureFileInfo(const CPictureFileInfo&) = delete;
  CPictureFileInfo& operator=(const CPictureFileInfo&) = delete;

  const std::u16string& GetPath() const { return m_facts.path; }
  const std::u16string& GetLoadPath() const { return m_facts.GetLoadPath(); }
  const PictureFileFacts& GetFacts() const { return m_facts; }
  uint32_t GetState() const { return m_facts.state; }
  void SetStateBits(uint32_t bits) { m_facts.state |= bits; }
  void ClearStateBits(uint32_t bits) { m_facts.state &= ~bits; }
  uint32_t GetChangeCount() const { return m_changes; }
  bool IsReadOk() const { return (m_facts.state & kPictureReadOk) != 0; }

  // Reads at once on this thread; the load's result.
  uint32_t ReadImage(bool makeImage);
  // A background read of the header when nothing is known and none runs.
  void QueueRead(CPictureJobClient& client);
  // The thumbnail when there is one; else a background read of the image
  // is posted at the front of the queue (unless the file failed to read, or
  // the job lock is busy) and null is returned.
  CImageCacheEntry* GetThumbnailAsync(CPictureJobClient& client);
  CImageCacheEntry* GetThumbnailSync();
  CImageCacheEntry* GetThumbnail() const { return m_thumbnail.get(); }
  bool GetDimensions(int32_t& width, int32_t& height) const;
  bool GetDimensionsReading(int32_t& width, int32_t& height);
  void ReleaseThumbnail();
  void Reset();
  void SetFileSize(uint64_t size);
  // The digest, or null.
  const uint8_t* GetMd5() const;

  // Texts of lists and property pages. GetStateText answers 0 (and leaves
  // out empty) when the file was read successfully.
  int GetStateText(std::string& out) const;
  void GetSizeText(std::string& out, uint32_t flags) const;
  void GetDimensionsText(std::string& out, uint32_t flags) const;
  void GetMegapixelsText(std::string& out) const;
  void GetResolutionText(std::string& out) const;
  void GetDepthText(std::string& out) const;

  // The result of a background read, on the user-interface thread.
  CPictureFileInfo* ApplyJobResult(CPictureLoadJob& job);

  // The file's name inside a document package ("*pictures/a.jpg"), or, for
  // a file kept outside, "@" and its path (AssignPackageNames).
  const std::u16string& GetPackageName() const { return m_packageName; }
  void SetPackageName(std::u16string name) { m_packageName = std::move(name); }

 private:
  std::u16string m_packageName;
  CPictureCache& m_cache;
  PictureFileFacts m_facts;
  uint32_t m_changes = 0;
  std::unique_ptr<CImageCacheEntry> m_thumbnail;
};

class CPictureCache {
 public:
  CPictureCache();
  // Frees every record; jobs still reading for them apply nothing.
  ~CPictureCache();
  CPictureCache(const CPictureCache&) = delete;
  CPictureCache& operator=(const CPictureCache&) = delete;

  void SetBasePath(const char16_t* folder);
  const std::u16string& GetBasePath() const { return m_base; }
  // The document asks for the MD5 of its pictures.
  void SetComputeMd5(bool on) { m_md5 = on; }
  // The record of a stored path (relative paths resolved against the base
  // folder), made when missing; null for an empty path.
  CPictureFileInfo* GetInfo(const char16_t* storedPath);
  // The record of a full path, or null.
  CPictureFileInfo* FindInfo(const char16_t* fullPath) const;
  uint32_t GetLookupCount() const { return m_lookups; }
  size_t GetCount() const { return m_records.size(); }
  // Every record (for passes over all files, such as naming package files).
  template <class F>
  void ForEach(F&& f) {
    for (auto& [key, record] : m_records) f(*record);
  }
  std::weak_ptr<const void> GetLiveness() const { return m_alive; }
  static std::u16string MakeKey(const std::u16string& fullPath);

  // The picture-change stamp: every read applied to a record counts (what
  // it learnt of the file may differ from what the document stored), and
  // the count at the last save is kept; the close question of the document
  // looks for updated picture facts only after reads since then.
  uint32_t GetReadStamp() const { return m_readStamp; }
  void NoteRead() { ++m_readStamp; }
  void MarkReadStampSaved() { m_savedStamp = m_readStamp; }
  bool HasReadsSinceSave() const { return m_readStamp != m_savedStamp; }

 private:
  uint32_t m_readStamp = 0;
  uint32_t m_savedStamp = 0;
  std::u16string m_base;
  bool m_md5 = false;
  uint32_t m_lookups = 0;
  std::unordered_map<std::u16string, std::unique_ptr<CPictureFileInfo>> m_records;
  std::shared_ptr<const void> m_alive;
};

inline constexpr int32_t kJobTypePicture = 304;

class CPictureLoadJob final : public IBackgroundJob {
 public:
  CPictureLoadJob(CPictureFileInfo& source, std::weak_ptr<const void> cacheAlive, bool makeImage);
  int32_t GetJobType() const override { return kJobTypePicture; }
  void Detach() override { m_source.store(nullptr); }
  bool Merge(IBackgroundJob& duplicate) override;
  uint32_t Run() override;

  // The source record while it is still attached and its cache alive
  // (user-interface thread).
  CPictureFileInfo* GetLiveSource() const;
  const CPictureFileInfo* GetSource() const { return m_source.load(); }
  PictureFileFacts& GetFacts() { return m_facts; }
  ImagePixels& GetPixels() { return m_pixels; }
  bool MakesImage() const { return m_makeImage.load(); }

  static bool Equal(const IBackgroundJob& a, const IBackgroundJob& b);

 private:
  PictureFileFacts m_facts;
  ImagePixels m_pixels;
  std::atomic<bool> m_makeImage;
  std::atomic<CPictureFileInfo*> m_source;
  std::weak_ptr<const void> m_cacheAlive;
};

// Whether the program is short of memory (installed by the application);
// a background read that ran out of memory waits for it to clear.
using LowMemoryProbe = bool (*)();
LowMemoryProbe SetLowMemoryProbe(LowMemoryProbe probe);

// A window or dialog that shows pictures: its background reads are applied
// by DeliverResults on the user-interface thread, then OnPictureRead tells it.
class CPictureJobClient : public CMainThreadJobClient {
 public:
  using CMainThreadJobClient::CMainThreadJobClient;

 protected:
  virtual void OnPictureRead(CPictureFileInfo& record, uint32_t result) {}

 private:
  void Apply(uint32_t result, IBackgroundJob& job) final;
};
