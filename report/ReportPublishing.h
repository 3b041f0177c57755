#pragma once
// Publishing a report through its target (CFileStorage): the skin's own
// files and the pictures copied beside the pages, the progress each file
// reports, and the end of a publication (the caches saved, and for the web
// service the statistics sent).
//
// The counters are the process's: the report worker alone writes them,
// once per publication, and the end of publishing reads them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CFileStorage;
class DirectoryListing;
class LogControl;
struct StorageEntry;

// Codes a progress callback is given besides a file's own result.
inline constexpr uint32_t kPublishFileStart = 0x480012B;
inline constexpr uint32_t kPublishDownloadStart = 0x480012C;
inline constexpr uint32_t kPublishDownloadDone = 0x480012D;
inline constexpr uint32_t kPublishDownloadFailed = 0x4800136;
// Report flag: publish the skin's excluded files too.
inline constexpr uint32_t kPublishExcludedToo = 0x80000;

struct PublishingCounters {
  int32_t pages = 0;      // pages generated
  int32_t pictures = 0;   // pictures published
  int32_t skinFiles = 0;  // files published from skins
  int32_t runFiles = 0;   // other files the run wrote (skin files it copied, the document's copies)
  int64_t estimated = -1; // files the run expected, -1 unknown
  // The transfer counters (InternetSession::Counters) when the counters
  // were reset: a publication reports what it sent itself.
  uint64_t bytesSentBefore = 0;
  uint64_t bytesSavedBefore = 0;
  uint32_t uploadsBefore = 0;
};
PublishingCounters& GetPublishingCounters();
// At the start of a publication.
void ResetPublishingCounters();

// Told of every file: (code, source, destination). False stops publishing
// (1223, cancelled).
using PublishCallback = std::function<bool(uint32_t code, const std::u16string& source,
                                           const std::u16string& destination)>;

// The standard callback's work: the start of a file and success pass
// silently; any other code is logged ("Unable to write file '{0}'." and the
// code's description). Always lets publishing go on.
bool PublishProgress(uint32_t code, const std::u16string& source, const std::u16string& destination,
                     LogControl* log);
PublishCallback MakePublishProgress(LogControl* log);

// Publishes one entry of a source storage (a skin) to the same path under
// `destinationFolder` of the target: a folder publishes its children; a file
// is written when the target lacks it, has another time, or is an FTP site
// (there the MD5 of the cache decides). 0, or 1223 when the callback
// refused; a file's own failure goes to the callback and counts as done.
uint32_t PublishEntry(CFileStorage& target, CFileStorage& source, StorageEntry* entry,
                      const std::u16string& destinationFolder, const PublishCallback& progress,
                      uint32_t reportFlags = 0);
// The entries of a source folder sorted by name; names beginning with "_"
// and excluded entries (unless kPublishExcludedToo) are left out.
uint32_t PublishFolder(CFileStorage& target, CFileStorage& source, DirectoryListing& folder,
                       const std::u16string& destinationFolder, const PublishCallback& progress,
                       uint32_t reportFlags = 0);
// A picture whose published path begins with "+" or "*" is copied from its
// file to that path (the mark dropped; the path's first character becomes
// "!" to say it is done); other paths are left alone (0). A destination of
// the same size is not written again. A source that is a web address is
// first downloaded into the user's cache (DownloadUrlToCache): the callback
// gets kPublishDownloadStart, then kPublishDownloadDone, or
// kPublishDownloadFailed, which is then the result (the reason in
// LastPictureDownloadError). `cancel`, when set, ends a download at once
// (1223, nothing told).
uint32_t PublishPicture(CFileStorage& target, std::u16string& publishedPath, const std::u16string& sourcePath,
                        const PublishCallback& progress, const std::atomic<bool>* cancel = nullptr);
// Why this thread's last PublishPicture could not download its source
// (0 when it did, or had no address).
uint32_t LastPictureDownloadError();
// The name a picture is published under: a file's own name; for a web
// address its last segment when that is a plain name (letters, digits,
// ".", "_", "-"; no query) with a picture's extension (jpg, jpeg, png, gif,
// bmp, tif, tiff, webp), else the address's cache name (UrlCacheName), its
// extension kept only when it is a picture's. So an address never yields
// "..", an empty name, characters a server refuses, or a name such as
// "x.php" that the user's web server would run.
std::u16string PublishedPictureName(const std::u16string& sourcePath);

// The end of a publication: the caches saved (folders, the web service, the
// local copies of FTP sites); for the service "PublishReportEnd" sent with
// the counters. 0 or the first error (logged).
uint32_t PublishReportEnd(CFileStorage& target, int64_t estimate = -1);
