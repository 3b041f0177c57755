/*
 * Moves files and folder listings between a CFileStorage and its server, over FTP or the web
 * service as the storage's mode says. Each operation builds the server path with
 * TransferRemotePath; the FTP ones, and reads over HTTP, then look up the storage's connection by
 * its handle, while writes to the service open a connection of their own. Both listing routes pass
 * every name through AddListedEntry, which is where refused and repeated names are dropped. FTP
 * failures are translated by FtpWriteError and FtpReadError from the transport's error together
 * with the server's last reply code.
 */
#include "online/StorageTransfers.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "online/InternetSession.h"
#include "online/OnlineServiceSlot.h"
#include "online/WebService.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"

namespace {

constexpr uint32_t kTransferWriteFault = 29;
constexpr uint32_t kTransferNetworkBusy = 54;
// Combined with the status in the low bits: a 404 arrives as 0x5000194.
constexpr uint32_t kTransferHttpStatus = 0x5000000;

// The path on the server: the storage's root, then the entry path.
std::u16string TransferRemotePath(const CFileStorage& storage, const std::u16string& path) {
  // Root "site\docs\" with path "img\a.png" gives "site/docs/img/a.png". A root made only of
  // separators shrinks to nothing, so the result is then the bare path without a leading slash.
  std::u16string full = storage.GetRoot();
  while (!full.empty() && (full.back() == u'/' || full.back() == u'\\')) full.pop_back();
  if (!path.empty()) {
    if (!full.empty()) full += u'/';
    full += path;
  }
  for (char16_t& c : full) {
    if (c == u'\\') c = u'/';
  }
  return full;
}

// Control characters are shown as '?', so a listed name cannot break the log line or add one of
// its own. The storage's own log is preferred to the shared message log.
void LogRefusedListedName(CFileStorage& storage, const std::u16string& folder, const std::u16string& name) {
  std::u16string shown;
  for (char16_t c : name) shown += c < 0x20 || c == 0x7F ? u'?' : c;
  LogControl* log = storage.GetLog() ? storage.GetLog() : GetMessageLogEdit();
  LogPrintf(log, kSeverityWarning, "The server listed '#W' in '#W': a name that would lead outside the folder was ignored.\r\n",
            shown.c_str(), storage.MakeFullPath(folder.c_str()).c_str());
}

// Adds one listed entry unless its name is refused or listed already (a
// server that lists a name twice does not make two entries of it).
StorageEntry* AddListedEntry(CFileStorage& storage, DirectoryListing& tree, const std::u16string& folder,
                        const std::u16string& name, bool isFolder) {
  // Null means "skip this one" for a refused name and for a repeated one alike; only the refused
  // one is logged. Callers must not count such an entry.
  if (!IsSafeListedName(name)) {
    LogRefusedListedName(storage, folder, name);
    return nullptr;
  }
  if (tree.Find(name.c_str(), static_cast<int32_t>(name.size()))) return nullptr;
  StorageEntry* e = tree.NewEntry(name.c_str(), static_cast<int32_t>(name.size()));
  if (isFolder) {
    tree.MakeFolder(e);
    e->flags |= kEntryListPending;
  }
  return e;
}

class OnlineStorageTransfers final : public IStorageTransfers {
 public:
  // Returns the number of entries added, or -1 with the error set. An empty folder is 0 without an
  // error, so callers have to tell 0 from -1.
  int32_t ReadListing(CFileStorage& storage, DirectoryListing& tree, const std::u16string& folderPath,
                      uint32_t* error) override {
    *error = err::Success;
    return storage.GetMode() == kStorageFtp ? FtpListing(storage, tree, folderPath, error)
                                            : ServiceListing(storage, tree, folderPath, error);
  }

  uint32_t ReadFile(CFileStorage& storage, const StorageEntry& entry, TextBuffer& out) override {
    const std::u16string path = TransferRemotePath(storage, entry.GetPath(u'/'));
    InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle());
    if (!connection) return err::InvalidHandle;
    uint32_t rc = err::Success;
    if (storage.GetMode() == kStorageFtp) {
      rc = FtpDownloadBuffer(*connection, std::u16string_view(path), out);
      // The reply code is that of the last FTP exchange, so it has to be read before anything else
      // runs over FTP.
      if (rc) return FtpReadError(rc, InternetSession::GetLastReplyCode());
    } else {
      HttpRequest request;
      // TransferRemotePath puts no slash in front of a relative root, and the request path needs
      // one.
      if (!request.OpenGet(*connection, u"/" + path)) return err::InvalidHandle;
      ErrorInfo errors;
      rc = request.Send(nullptr, 0, errors, out);
      // A missing file gets the same error here as FtpReadError gives for a 550 reply, so callers
      // need not know the kind of storage.
      if (rc == (kTransferHttpStatus | 404)) return err::FileNotFound;
      if (rc) return rc;
    }
    // A listed size that the file no longer has: not the file that was listed.
    if (entry.size >= 0 && out.GetLength() != entry.size) return err::FileNotFound;
    return err::Success;
  }

  uint32_t WriteFile(CFileStorage& storage, const StorageEntry& entry, const void* data, size_t size) override {
    const std::u16string path = TransferRemotePath(storage, entry.GetPath(u'/'));
    if (storage.GetMode() == kStorageFtp) {
      InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle());
      if (!connection) return err::InvalidHandle;
      uint32_t rc = FtpUploadBuffer(*connection, std::u16string_view(path), data, size);
      // Only a 550 reply on a path with a folder part leads to a second attempt. For "a/b/c.txt"
      // the loop makes "a" and then "a/b". The results of these calls are ignored, since a level
      // that exists already may be refused too; the second upload decides.
      if (rc == err::InternetExtendedError && InternetSession::GetLastReplyCode() == 550 &&
          path.find(u'/') != std::u16string::npos) {
        // The folder may be missing on the server (removed since it was
        // listed): made level by level, then the file once more.
        for (size_t at = path.find(u'/'); at != std::u16string::npos; at = path.find(u'/', at + 1))
          FtpCreateDirectory(*connection, std::u16string_view(path).substr(0, at));
        rc = FtpUploadBuffer(*connection, std::u16string_view(path), data, size);
      }
      if (rc) return FtpWriteError(rc, InternetSession::GetLastReplyCode());
      // Reached only after a successful upload, so failed and first attempts are not counted.
      InternetSession::Counters().filesUploaded++;
      return err::Success;
    }
    // The storage's own handle is not used here: each file goes over a fresh service connection,
    // and a failed connect is returned before any data is sent.
    WebServiceConnection service;
    ErrorInfo errors;
    uint32_t rc = service.Connect(errors);
    if (rc) return rc;
    const uint64_t stamp = FileTimeTicks(entry.lastWriteTime);
    // The upload counts itself in the transfer counters.
    return service.UploadFile(path.c_str(), data, size, &stamp, 0, errors);
  }

  uint32_t CreateFolder(CFileStorage& storage, const std::u16string& folderPath) override {
    if (storage.GetMode() != kStorageFtp) return err::Success;  // the service makes folders as files arrive
    InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle());
    if (!connection) return err::InvalidHandle;
    return FtpCreateDirectory(*connection, std::u16string_view(TransferRemotePath(storage, folderPath)));
  }

  uint32_t DeleteFile(CFileStorage& storage, const std::u16string& path) override {
    // Deleting exists for FTP alone; callers with another kind of storage must expect this error.
    if (storage.GetMode() != kStorageFtp) return err::NotSupported;
    InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle());
    if (!connection) return err::InvalidHandle;
    return FtpDeleteFile(*connection, std::u16string_view(TransferRemotePath(storage, path)));
  }

 private:
  static int32_t FtpListing(CFileStorage& storage, DirectoryListing& tree, const std::u16string& folderPath,
                            uint32_t* error) {
    InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle());
    if (!connection) {
      *error = err::InvalidHandle;
      return -1;
    }
    const std::u16string folder = TransferRemotePath(storage, folderPath);
    PosixFindEntry found;
    uint32_t rc = err::Success;
    auto find = FtpFindFirstFile(*connection, std::u16string_view(folder + u'/'), found, &rc);
    if (!find) {
      // A listing that ends before its first entry is an empty folder, not a failure.
      if (rc == err::NoMoreFiles) return 0;
      // A folder that is not there yet lists nothing: everything is written.
      if (rc == err::InternetExtendedError && InternetSession::GetLastReplyCode() == 550) return 0;
      *error = rc;
      return -1;
    }
    int32_t count = 0;
    do {
      const std::u16string name = Utf8ToU16(found.name);
      // Attribute bit 0x10 marks a folder.
      StorageEntry* e = AddListedEntry(storage, tree, folderPath, name, (found.attributes & 0x10) != 0);
      // In a do-while loop, continue goes to the condition, so the next entry is still fetched
      // after a skipped one.
      if (!e) continue;
      // The size is stored for files alone, and ReadFile later compares it with what was
      // downloaded.
      if (!e->IsFolder()) e->size = static_cast<int64_t>(found.size);
      // The listing carries one time only, so it serves as both the write time and the creation
      // time.
      e->lastWriteTime = FileTimeFromUnixNs(found.writeTimeNs);
      e->creationTime = e->lastWriteTime;
      ++count;
    } while (find->Next(found));
    return count;
  }

  static int32_t ServiceListing(CFileStorage& storage, DirectoryListing& tree, const std::u16string& folderPath,
                                uint32_t* error) {
    const std::string directory = U16ToUtf8(TransferRemotePath(storage, folderPath));
    const WebParameter parameters[] = {{"DirectoryName", directory.c_str()}};
    ErrorInfo errors;
    XmlDocument answer;
    const uint32_t rc = InvokeWebService("DirectoryListing", parameters, 1, errors, answer);
    if (rc) {
      *error = rc;
      return -1;
    }
    // The upper limit for every listed time below.
    const uint64_t start = FileTimeTicks(storage.GetDefaultTime());
    int32_t count = 0;
    // The answer's rows sit at some depth inside the SOAP envelope.
    std::vector<const XmlNode*> stack{answer.Root()};
    // An explicit stack takes the place of recursion, so a deeply nested answer cannot exhaust the
    // call stack. The last element pushed is taken first, so entries need not come out in document
    // order.
    while (!stack.empty()) {
      const XmlNode* node = stack.back();
      stack.pop_back();
      for (const XmlNode* c = node->firstChild; c; c = c->next) {
        if (c->IsComment()) continue;
        const bool file = c->NameIs("F");
        const bool folder = c->NameIs("D");
        // An F or D element counts as a row only directly under Files or Directories. Anywhere
        // else it is an ordinary element whose children are searched in turn; the inside of a row
        // is not.
        if ((file || folder) && (node->NameIs("Files") || node->NameIs("Directories"))) {
          const std::u16string name = Utf8ToU16(c->value ? c->value : "");
          StorageEntry* e = AddListedEntry(storage, tree, folderPath, name, folder);
          if (!e) continue;
          ++count;
          if (folder) {
            e->flags |= kEntryFolder | kEntryListPending;
            continue;
          }
          // TS is read as up to 16 hexadecimal digits, which fill the 64 bits exactly: "1DA" gives
          // 1, 29, then 474. One bad character resets the whole value to 0 instead of keeping the
          // digits before it, and a missing attribute leaves 0 as well.
          uint64_t ts = 0;
          const char* text = c->GetAttribute("TS");
          for (int i = 0; text && i < 16 && text[i]; ++i) {
            const char d = text[i];
            const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10
                          : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (v < 0) {
              ts = 0;
              break;
            }
            ts = ts << 4 | static_cast<uint64_t>(v);
          }
          // A time later than the storage's default time is cut back to it: 500 against a default
          // of 400 becomes 400.
          e->lastWriteTime = e->creationTime = FileTimeFromTicks(std::min(ts, start));
          // The service need not say how large a file is: unknown then.
          const char* size = c->GetAttribute("Size");
          e->size = size && *size ? std::strtoll(size, nullptr, 10) : -1;
        } else {
          stack.push_back(c);
        }
      }
    }
    return count;
  }
};

}  // namespace

bool IsSafeListedName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return false;
  }
  // "c:" and "C:x" are refused, while "1:x" and "ab:c" pass, because only a single letter before
  // the colon can name a drive.
  const bool driveLetter = name.size() >= 2 && name[1] == u':' &&
                           ((name[0] >= u'a' && name[0] <= u'z') || (name[0] >= u'A' && name[0] <= u'Z'));
  return !driveLetter;
}

// The reply code counts only when the transport error is InternetExtendedError, meaning that the
// server itself answered; otherwise it may belong to an earlier command. So 12017 comes back as
// 12017 whatever the reply, an extended error with reply 552 becomes DiskFull, and one with an
// unlisted reply such as 500 becomes 29.
uint32_t FtpWriteError(uint32_t transportError, int32_t replyCode) {
  if (transportError == err::Success) return err::Success;
  if (transportError != err::InternetExtendedError) {
    // Failures of the connection itself keep their own numbers; those of
    // this machine's side fold like a refused file.
    if (transportError >= 12000 && transportError < 13000) return transportError;
    if (transportError == err::AccessDenied || transportError == err::SharingViolation ||
        transportError == kTransferNetworkBusy || transportError == err::DiskFull)
      return transportError;
    return kTransferWriteFault;
  }
  switch (replyCode) {
    case 550: return err::AccessDenied;
    case 450: return err::SharingViolation;
    case 421:
    case 426: return kTransferNetworkBusy;
    case 452:
    case 552: return err::DiskFull;
    default: return kTransferWriteFault;
  }
}

uint32_t FtpReadError(uint32_t transportError, int32_t replyCode) {
  // A 450 reply is treated like a 550 here, unlike in FtpWriteError, where it means a sharing
  // violation. Every other error passes through unchanged.
  if (transportError == err::InternetExtendedError && (replyCode == 550 || replyCode == 450))
    return err::FileNotFound;
  return transportError;
}

void CancelStorageTransfers(const CFileStorage& storage) {
  if (storage.GetMode() != kStorageFtp) return;
  // The handle map is locked only for the lookup, so this can run while another thread is inside a
  // transfer. A storage without an open connection is left alone.
  if (InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle())) connection->Cancel();
}

void ResumeStorageTransfers(const CFileStorage& storage) {
  if (storage.GetMode() != kStorageFtp) return;
  if (InternetConnection* connection = FindInternetConnection(storage.GetInternetHandle())) connection->ClearCancel();
}

// One shared object serves every storage: it has no fields, and each call is given the storage it
// works on.
IStorageTransfers& GetOnlineStorageTransfers() {
  static OnlineStorageTransfers transfers;
  return transfers;
}

void InstallStorageTransfers() {
  if (GetStorageTransfers() != &GetOnlineStorageTransfers()) SetStorageTransfers(&GetOnlineStorageTransfers());
}
