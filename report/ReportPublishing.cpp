#include "report/ReportPublishing.h"

#include <sys/stat.h>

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
#include "platform/Errors.h"

namespace {

PublishingCounters g_publishing;

std::u16string JoinDestination(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (folder.back() == u'/' || folder.back() == u'\\') return folder + name;
  return folder + u'/' + name;
}

// A callback's verdict on one code: 0 going on, 1223 when it refused.
uint32_t Tell(const PublishCallback& progress, uint32_t code, const std::u16string& source,
              const std::u16string& destination) {
  if (progress && !progress(code, source, destination)) return err::Cancelled;
  return err::Success;
}

}  // namespace

PublishingCounters& GetPublishingCounters() { return g_publishing; }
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
  const uint32_t id = GetMessageIdByKey("msgFileErrorWrite0");
  if (id) LogPrintMessage(target, kSeverityError, id, 0x1 | MSGF_KIND_WIDE, destination.c_str());
  else LogPrintf(target, kSeverityError, "Unable to write file '#W'.", destination.c_str());
  const std::u16string why = DescribeErrorCode(code & ~ErrorInfo::kReportedBit);
  LogPrintf(target, kSeverityError, "\t#W (%d)\r\n", why.c_str(), static_cast<int>(code & ~ErrorInfo::kReportedBit));
  return true;
}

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
    return children ? PublishFolder(target, source, *children, destination, progress, reportFlags) : err::Success;
  }
  ++g_publishing.skinFiles;
  const std::u16string from = entry->GetPath(u'/');
  if (uint32_t stop = Tell(progress, kPublishFileStart, from, destination)) return stop;
  const StorageEntry* there = target.FindEntry(destination.c_str());
  uint32_t rc = err::Success;
  const bool write = !there || target.GetMode() == kStorageFtp ||
                     FileTimeTicks(there->lastWriteTime) != FileTimeTicks(entry->lastWriteTime) || !there->HasMd5();
  if (write) {
    TextBuffer bytes;
    uint32_t error = 0;
    if (!source.LoadEntryData(entry, &error, &bytes)) {
      rc = error ? error : err::FileNotFound;
    } else {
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
    if (entry->name[0] == u'_') continue;
    if ((entry->flags & kEntryUsed) && !(reportFlags & kPublishExcludedToo)) continue;
    if (uint32_t rc = PublishEntry(target, source, entry, destinationFolder, progress, reportFlags)) return rc;
  }
  return err::Success;
}

uint32_t PublishPicture(CFileStorage& target, std::u16string& publishedPath, const std::u16string& sourcePath,
                        const PublishCallback& progress) {
  if (publishedPath.empty() || (publishedPath[0] != u'+' && publishedPath[0] != u'*')) return err::Success;
  publishedPath[0] = u'!';
  ++g_publishing.pictures;
  const std::u16string destination = publishedPath.substr(1);
  if (uint32_t stop = Tell(progress, kPublishFileStart, sourcePath, destination)) return stop;
  TextBuffer bytes;
  uint32_t rc = bytes.LoadFromFile(U16ToUtf8(sourcePath).c_str(), false);
  if (rc == err::Success) {
    const StorageEntry* there = target.FindEntry(destination.c_str());
    if (there && !there->IsFolder() && there->size == bytes.GetLength()) {
      return Tell(progress, err::Success, sourcePath, destination);
    }
    struct stat st;
    FILETIME when = target.GetDefaultTime();
    if (::stat(U16ToUtf8(sourcePath).c_str(), &st) == 0)
      when = FileTimeFromUnixNs(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
    rc = target.PutFile(destination.c_str(), bytes.CStr(), static_cast<size_t>(bytes.GetLength()), 0, &when);
  }
  return Tell(progress, rc, sourcePath, target.MakeFullPath(destination.c_str()));
}

uint32_t PublishReportEnd(CFileStorage& target, int64_t estimate) {
  uint32_t rc = target.SaveCache();
  if (rc) {
    LogControl* log = target.GetLog() ? target.GetLog() : GetMessageLogEdit();
    const std::u16string where = target.MakeFullPath(kPublishCacheName);
    PublishProgress(rc, where, where, log);
  }
  if (target.GetMode() != kStorageWebService) return rc;
  const PublishingCounters& c = g_publishing;
  TransferCounters& sent = InternetSession::Counters();
  const std::string pages = std::to_string(c.pages);
  const std::string photos = std::to_string(c.pictures);
  const std::string files = std::to_string(c.skinFiles + c.pictures + c.pages);
  const std::string uploaded = std::to_string(sent.filesUploaded.load() - c.uploadsBefore);
  const std::string bandwidth = std::to_string(sent.bytesSent.load() - c.bytesSentBefore);
  const std::string saved = std::to_string(sent.bytesSavedByCompression.load() - c.bytesSavedBefore);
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
