/*
 * Copies a skin's files and the report's pictures into a target storage, then closes the
 * publication by saving the target's caches and, for the web service, sending the totals. Folders
 * and entries recurse into each other, and a refusal by the progress callback travels back up as a
 * non-zero code that ends the walk. A skin file that fails to copy is told to the callback and
 * does not stop the rest. The counters must be reset before the first transfer, because the
 * closing step subtracts the values noted then. The reason for a failed download is kept per
 * thread.
 */
#include "report/ReportPublishing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/InternetSession.h"
#include "online/UrlCache.h"
#include "platform/Errors.h"

namespace {

PublishingCounters g_publishing;
// Why the last picture of this thread could not be downloaded.
thread_local uint32_t t_downloadError = 0;

// An empty folder gives the bare name, so a file at the target's root gets no leading slash. "img"
// and "img/" with "a.png" both give "img/a.png".
std::u16string JoinDestination(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (folder.back() == u'/' || folder.back() == u'\\') return folder + name;
  return folder + u'/' + name;
}

// A callback's verdict on one code: 0 going on, 1223 when it refused.
uint32_t Tell(const PublishCallback& progress, uint32_t code, const std::u16string& source,
              const std::u16string& destination) {
  // An empty callback counts as consent; calling an empty std::function would throw.
  if (progress && !progress(code, source, destination)) return err::Cancelled;
  return err::Success;
}

}  // namespace

PublishingCounters& GetPublishingCounters() { return g_publishing; }
// The transfer counters are noted here rather than zeroed, and PublishReportEnd takes the
// difference: with 500 bytes sent before and 800 at the end, the publication reports 300.
void ResetPublishingCounters() {
  g_publishing = PublishingCounters();
  TransferCounters& sent = InternetSession::Counters();
  g_publishing.bytesSentBefore = sent.bytesSent.load();
  g_publishing.bytesSavedBefore = sent.bytesSavedByCompression.load();
  g_publishing.uploadsBefore = sent.filesUploaded.load();
}

bool PublishProgress(uint32_t code, const std::u16string&, const std::u16string& destination, LogControl* log) {
  if (code == err::Success || code == kPublishFileStart) return true;
  LogControl* target = log ? log : GetMessageLogEdit();
  // An id of 0 means there is no message for the key, and the fixed English text is logged
  // instead.
  const uint32_t id = GetMessageIdByKey("msgFileErrorWrite0");
  if (id) LogPrintMessage(target, kSeverityError, id, 0x1 | MSGF_KIND_WIDE, destination.c_str());
  else LogPrintf(target, kSeverityError, "Unable to write file '#W'.", destination.c_str());
  // The general download code does not tell the cause, so the saved one replaces it. This works
  // only when the callback runs on the thread that tried the download.
  if (code == kPublishDownloadFailed && t_downloadError) code = t_downloadError;
  // The reported bit is a mark on the code, not part of it; it is masked out for the description
  // and for the printed number alike.
  const std::u16string why = DescribeErrorCode(code & ~ErrorInfo::kReportedBit);
  LogPrintf(target, kSeverityError, "\t#W (%d)\r\n", why.c_str(), static_cast<int>(code & ~ErrorInfo::kReportedBit));
  return true;
}

// The callback keeps the bare pointer, so the log must outlive it. A null log is resolved anew at
// each message, not here.
PublishCallback MakePublishProgress(LogControl* log) {
  return [log](uint32_t code, const std::u16string& source, const std::u16string& destination) {
    return PublishProgress(code, source, destination, log);
  };
}

uint32_t PublishEntry(CFileStorage& target, CFileStorage& source, StorageEntry* entry,
                      const std::u16string& destinationFolder, const PublishCallback& progress, uint32_t reportFlags) {
  if (!entry) return err::Success;
  const std::u16string destination = JoinDestination(destinationFolder, entry->name);
  if (entry->IsFolder()) {
    DirectoryListing* children = source.FindFolder(entry->GetPath(u'/').c_str());
    // A folder the source has no listing for counts as having nothing to publish, not as an error.
    return children ? PublishFolder(target, source, *children, destination, progress, reportFlags) : err::Success;
  }
  // Counted before the comparison with the target, so a file that is already up to date is
  // included.
  ++g_publishing.skinFiles;
  const std::u16string from = entry->GetPath(u'/');
  if (uint32_t stop = Tell(progress, kPublishFileStart, from, destination)) return stop;
  const StorageEntry* there = target.FindEntry(destination.c_str());
  uint32_t rc = err::Success;
  // Apart from a missing entry or an FTP target, a file is written when the two times differ in
  // ticks, or when the target's entry has no MD5 even though the times agree.
  const bool write = !there || target.GetMode() == kStorageFtp ||
                     FileTimeTicks(there->lastWriteTime) != FileTimeTicks(entry->lastWriteTime) || !there->HasMd5();
  if (write) {
    TextBuffer bytes;
    uint32_t error = 0;
    if (!source.LoadEntryData(entry, &error, &bytes)) {
      // A load that fails without giving a code becomes FileNotFound; left at 0 it would be told
      // to the callback as a success.
      rc = error ? error : err::FileNotFound;
    } else {
      // The source's write time goes along with the bytes, since that is the time the test above
      // compares with the target's.
      rc = target.PutFile(destination.c_str(), bytes.CStr(), static_cast<size_t>(bytes.GetLength()), 0,
                          &entry->lastWriteTime);
    }
  }
  if (rc == err::AlreadyExists) rc = err::Success;
  if (uint32_t stop = Tell(progress, rc, from, target.MakeFullPath(destination.c_str()))) return stop;
  return err::Success;
}

uint32_t PublishFolder(CFileStorage& target, CFileStorage& source, DirectoryListing& folder,
                       const std::u16string& destinationFolder, const PublishCallback& progress, uint32_t reportFlags) {
  for (StorageEntry* entry : folder.SortedEntries()) {
    // The filters stand in this loop and not in PublishEntry, so an entry handed directly to
    // PublishEntry is published whatever its name or flags. A folder left out here takes its whole
    // subtree with it.
    if (entry->name[0] == u'_') continue;
    if ((entry->flags & kEntryUsed) && !(reportFlags & kPublishExcludedToo)) continue;
    if (uint32_t rc = PublishEntry(target, source, entry, destinationFolder, progress, reportFlags)) return rc;
  }
  return err::Success;
}

std::u16string PublishedPictureName(const std::u16string& sourcePath) {
  if (!IsUrlW(sourcePath.c_str())) {
    const size_t slash = sourcePath.find_last_of(u"/\\");
    return slash == std::u16string::npos ? sourcePath : sourcePath.substr(slash + 1);
  }
  std::string address;
  if (!NormaliseDownloadUrl(sourcePath, address)) address = U16ToUtf8(sourcePath);
  // The bytes are whatever the server sent: on the user's own web site
  // they must never land under a name its server would run ("x.php").
  const std::string cached = UrlCacheName(address);
  // The extension is what follows the first dot of the cache name and must match the list exactly,
  // lower case included.
  const size_t dot = cached.find('.');
  const std::string extension = dot == std::string::npos ? std::string() : cached.substr(dot + 1);
  static const char* const kPictureExtensions[] = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp"};
  const bool picture = std::find(std::begin(kPictureExtensions), std::end(kPictureExtensions), extension) !=
                       std::end(kPictureExtensions);
  // Two addresses that differ only in their query are two pictures.
  if (picture && address.find('?') == std::string::npos) {
    const std::string_view path = std::string_view(address).substr(address.find("://") + 3);
    const std::string_view name = path.substr(path.rfind('/') + 1);
    bool plain = name.size() <= 100 && name[0] != '.';
    for (char c : name)
      plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-');
    if (plain) return Utf8ToU16(std::string(name));
  }
  // Without a dot the position is npos and substr keeps the whole cache name.
  return Utf8ToU16(picture ? cached : cached.substr(0, dot));
}

uint32_t LastPictureDownloadError() { return t_downloadError; }

uint32_t PublishPicture(CFileStorage& target, std::u16string& publishedPath, const std::u16string& sourcePath,
                        const PublishCallback& progress, const std::atomic<bool>* cancel) {
  if (publishedPath.empty() || (publishedPath[0] != u'+' && publishedPath[0] != u'*')) return err::Success;
  // Marked before the copy is tried, so a second call with the same path does nothing even if this
  // one fails. "+img/a.jpg" becomes "!img/a.jpg" and the destination is "img/a.jpg".
  publishedPath[0] = u'!';
  ++g_publishing.pictures;
  const std::u16string destination = publishedPath.substr(1);
  if (uint32_t stop = Tell(progress, kPublishFileStart, sourcePath, destination)) return stop;
  std::string local = U16ToUtf8(sourcePath);
  t_downloadError = 0;
  if (IsUrlW(sourcePath.c_str())) {
    if (uint32_t stop = Tell(progress, kPublishDownloadStart, sourcePath, destination)) return stop;
    t_downloadError = DownloadUrlToCache(sourcePath, local, cancel);
    if (t_downloadError) {
      // The flag is looked at before the failure is told, so a download the user ended is not
      // logged as a broken picture.
      if (cancel && cancel->load()) return err::Cancelled;
      if (uint32_t stop = Tell(progress, kPublishDownloadFailed, sourcePath, destination)) return stop;
      return kPublishDownloadFailed;
    }
    if (uint32_t stop = Tell(progress, kPublishDownloadDone, sourcePath, destination)) return stop;
  }
  TextBuffer bytes;
  // The whole file is loaded before the target is looked at, because the size compared below is
  // that of the loaded bytes.
  uint32_t rc = bytes.LoadFromFile(local.c_str(), false);
  if (rc == err::Success) {
    const StorageEntry* there = target.FindEntry(destination.c_str());
    if (there && !there->IsFolder() && there->size == bytes.GetLength()) {
      return Tell(progress, err::Success, sourcePath, destination);
    }
    struct stat st;
    // The target's default time stands when the file's own cannot be read.
    FILETIME when = target.GetDefaultTime();
    if (::stat(local.c_str(), &st) == 0)
      when = FileTimeFromUnixNs(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
    rc = target.PutFile(destination.c_str(), bytes.CStr(), static_cast<size_t>(bytes.GetLength()), 0, &when);
  }
  // A failed load or write is told to the callback and not returned: the result is 0 or 1223. Only
  // a failed download gives its own code back.
  return Tell(progress, rc, sourcePath, target.MakeFullPath(destination.c_str()));
}

uint32_t PublishReportEnd(CFileStorage& target, int64_t estimate) {
  uint32_t rc = target.SaveCache();
  // A cache that could not be saved does not end the work: the service is still told that the
  // report is complete, and this first error is returned at the end.
  if (rc) {
    LogControl* log = target.GetLog() ? target.GetLog() : GetMessageLogEdit();
    const std::u16string where = target.MakeFullPath(kPublishCacheName);
    PublishProgress(rc, where, where, log);
  }
  if (target.GetMode() != kStorageWebService) return rc;
  const PublishingCounters& c = g_publishing;
  TransferCounters& sent = InternetSession::Counters();
  // Each number gets a named string because the parameters are built from c_str() pointers, which
  // must stay valid until the call below.
  const std::string pages = std::to_string(c.pages);
  const std::string photos = std::to_string(c.pictures);
  // Every file of the report: the service's count of what it holds.
  const std::string files = std::to_string(c.skinFiles + c.pictures + c.pages + c.runFiles);
  const std::string uploaded = std::to_string(sent.filesUploaded.load() - c.uploadsBefore);
  const std::string bandwidth = std::to_string(sent.bytesSent.load() - c.bytesSentBefore);
  const std::string saved = std::to_string(sent.bytesSavedByCompression.load() - c.bytesSavedBefore);
  // The caller's estimate wins over the counter's, and 0 is a valid one. When both are negative
  // the parameter is not sent at all.
  const std::string estimateText = std::to_string(estimate >= 0 ? estimate : c.estimated);
  std::vector<WebParameter> parameters = {{"NbPages", pages.c_str()},
                                          {"NbPhotos", photos.c_str()},
                                          {"NbFiles", files.c_str()},
                                          {"NbFilesUploaded", uploaded.c_str()},
                                          {"SizeBandwith", bandwidth.c_str()},
                                          {"SizeCompressionSaved", saved.c_str()}};
  if (estimate >= 0 || c.estimated >= 0) parameters.push_back({"NbFilesEstimated", estimateText.c_str()});
  ErrorInfo errors;
  XmlDocument answer;
  const uint32_t ended = InvokeWebService("PublishReportEnd", parameters.data(),
                                          static_cast<int32_t>(parameters.size()), errors, answer);
  if (ended) {
    ReportErrorToLog(errors, target.GetLog());
    if (!rc) rc = ended;
  }
  return rc;
}
