#pragma once
// Documents kept on a database storage server, and the user's inbox of files
// received, sent and backed up on the web service.
//
// The storage server is named by the setting "DatabaseStorage.Url" (at most
// 300 characters, read once per run and kept): its operations are posted to
// the URL's own host and path with the account's block (DatabaseCall). No
// address means no database storage: the commands that use it are not
// offered.
//
// Names and addresses from a server are never trusted: a file written
// locally is named through MakeSafeFileName and stays inside the folder it
// was meant for ("../../x" and "/etc/x" become plain names there), and a
// download address must be http or https (file://, ftp:// and the rest are
// refused with nothing written).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "online/WebRequest.h"
#include "online/WebService.h"

class LogControl;
struct XmlNode;

inline constexpr const char* kDatabaseStorageUrlValue = "DatabaseStorage.Url";
inline constexpr int32_t kMaxDatabaseStorageUrl = 300;
// The recipient of the last file sent.
inline constexpr const char* kSendToUserEmailValue = "SendToZarquelUser.Email";

// The storage URL of this run (read from the settings on first use); empty
// when there is no database storage.
std::string GetDatabaseStorageUrl();
bool HasDatabaseStorageUrl();
// Forgets the kept URL, so the next use reads the setting again (the
// options dialog after a change, tests).
void ForgetDatabaseStorageUrl();

// One row of a storage folder. A FileName that begins with "/" is a folder
// (the "/" dropped), as is ".." (the parent).
struct StorageRow {
  std::u16string id;
  bool folder = false;
  std::u16string name;
  std::u16string created;
  std::u16string modified;
  int64_t size = 0;
};
// The row an answer's element describes (children ID, FileName,
// DateCreated, DateLastModified, Size); false for an element without ID
// and FileName.
bool ReadStorageRow(const XmlNode* element, StorageRow& row);

// A call of the storage server: a connection to the storage URL, a request
// whose endpoint is the URL's path, and an error state. A connection that
// could not be made is the error of the first Send.
class DatabaseCall : public WebServiceConnection {
 public:
  explicit DatabaseCall(std::string url = GetDatabaseStorageUrl());
  const std::string& Url() const { return m_url; }
  ErrorInfo& Error() { return m_error; }
  // The request of an operation, begun (its parameters follow).
  WebRequest& Begin(const char* operation);
  WebRequest& Request() { return m_request; }
  // Ends the request with the account (AddUsageAndEnd with the prompt) and
  // invokes it: 0 or the error (also in Error()).
  uint32_t Send(const PasswordCallback& prompt = {});

 private:
  std::string m_url;
  std::string m_endpoint;
  WebRequest m_request;
  ErrorInfo m_error;
};

// The storage's operations; each returns 0 or the error (in call.Error()).
uint32_t StorageFilesList(DatabaseCall& call, const std::u16string& folderId, std::vector<StorageRow>& rows);
uint32_t StorageFileRename(DatabaseCall& call, const std::u16string& id, const std::u16string& name);
uint32_t StorageFileDelete(DatabaseCall& call, const std::u16string& id);
uint32_t StorageFolderCreate(DatabaseCall& call, const std::u16string& parentId);
// The document's XML text and its name. An answer without Data is
// err::InvalidData.
uint32_t StorageFileOpen(DatabaseCall& call, const std::u16string& id, const std::u16string& folderId,
                         std::string& dataXml, std::u16string& fileName);
// Saves the document XML under the name (a new file when id is empty); the
// file's ID from the answer. An answer without an ID is err::InvalidData.
uint32_t StorageFileSave(DatabaseCall& call, const std::u16string& id, const std::u16string& name,
                         const std::u16string& folderId, const std::string& dataXml, std::u16string& newId);
// Tells the storage which pictures the document uses (their MD5s, as blank
// separated 32-digit hexadecimal values); the answer is not used.
uint32_t StorageAttachmentsQueryMissing(DatabaseCall& call, const std::string& md5s);

// --- the inbox of the web service

enum class InboxGroup { kReceived, kSent, kBackups };
struct InboxRow {
  std::u16string id;
  InboxGroup group = InboxGroup::kReceived;
  std::u16string title;  // "File Received from ...", "File Sent to ...", the file's name
  std::u16string other;  // SentToOrReceivedFrom
  std::u16string created;
  std::u16string modified;
  int32_t modifiedCount = 0;
  int64_t size = 0;
  std::u16string comment;
  std::u16string fileName;  // FileName, else the last part of the address
  std::string downloadUrl;
};
// The group's heading ("Files Received", "Files Sent", "My Backups").
const char* InboxGroupTitle(InboxGroup group);
bool ReadInboxRow(const XmlNode* fileInfo, InboxRow& row);
// `FileListing` (the account asked through the prompt when missing): the
// rows of every FileInfo of the answer.
uint32_t InboxFileListing(WebServiceCall& call, const PasswordCallback& prompt, std::vector<InboxRow>& rows);
// `FileDelete` of an inbox file.
uint32_t InboxFileDelete(WebServiceCall& call, const std::u16string& fileId, const PasswordCallback& prompt);
// True for an http:// or https:// address (any case) with a host.
bool IsDownloadUrlAllowed(const std::string& url);
// The local path a server's file name gets in the folder: its safe form
// (MakeSafeFileName) joined to the folder, never outside it.
std::string SafeLocalPath(const std::string& folder, const std::u16string& serverName);
// Downloads the row's file into the folder (made when missing): the local
// path, or the error in `error` (a refused address is err::AccessDenied with
// its own text; nothing is written then).
uint32_t DownloadInboxFile(const InboxRow& row, const std::string& folder, std::string& localPath, ErrorInfo& error);
// The folder the files of the web service are kept in: "My Zarquel Files"
// in the user's documents folder.
std::string GetOnlineDocumentsFolder();

// --- backup and sending (the web service's "ws.asmx")
void BeginFileBackup(WebRequest& request, const char16_t* fileName, const char16_t* comment);
void BeginFileSendToUser(WebRequest& request, const char16_t* fileName, const char16_t* user, const char16_t* comment,
                         const char16_t* firstName, const char16_t* lastName);
