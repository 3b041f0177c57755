#include "online/DatabaseStorage.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"

namespace {

std::mutex g_urlLock;
bool g_urlRead = false;
std::string g_url;

std::u16string ChildText(const XmlNode* node, const char* name) {
  const char* value = node ? node->GetChildValue(name) : nullptr;
  return Utf8ToU16(value ? value : "");
}

int64_t ChildNumber(const XmlNode* node, const char* name) {
  const char* value = node ? node->GetChildValue(name) : nullptr;
  return value ? std::strtoll(value, nullptr, 10) : 0;
}


bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The last part of an address's path ("x.zql" of "https://h/a/x.zql?q").
std::u16string LastPathPart(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) path = path.substr(scheme + 3);
  const size_t slash = path.find('/');
  if (slash == std::string::npos) return {};
  path = path.substr(path.rfind('/') + 1);
  return Utf8ToU16(path);
}

}  // namespace

std::string GetDatabaseStorageUrl() {
  std::lock_guard<std::mutex> hold(g_urlLock);
  if (!g_urlRead) {
    std::u16string url = GetProfileString(kProfileSettings, kDatabaseStorageUrlValue, u"");
    if (url.size() > static_cast<size_t>(kMaxDatabaseStorageUrl)) url.resize(kMaxDatabaseStorageUrl);
    // Blanks around a pasted address are no part of it.
    while (!url.empty() && (url.back() == u' ' || url.back() == u'\t')) url.pop_back();
    while (!url.empty() && (url.front() == u' ' || url.front() == u'\t')) url.erase(0, 1);
    g_url = U16ToUtf8(url);
    g_urlRead = true;
  }
  return g_url;
}

bool HasDatabaseStorageUrl() { return !GetDatabaseStorageUrl().empty(); }

void ForgetDatabaseStorageUrl() {
  std::lock_guard<std::mutex> hold(g_urlLock);
  g_urlRead = false;
  g_url.clear();
}

bool ReadStorageRow(const XmlNode* element, StorageRow& row) {
  if (!element || (!element->FindChild("ID") && !element->FindChild("FileName"))) return false;
  row = StorageRow();
  row.id = ChildText(element, "ID");
  std::u16string name = ChildText(element, "FileName");
  if (!name.empty() && name.front() == u'/') {
    row.folder = true;
    name.erase(0, 1);
  } else if (name.rfind(u"..", 0) == 0) {
    row.folder = true;
  }
  row.name = name;
  row.created = ChildText(element, "DateCreated");
  row.modified = ChildText(element, "DateLastModified");
  row.size = ChildNumber(element, "Size");
  return true;
}

// ---------------------------------------------------------------------------
// DatabaseCall

DatabaseCall::DatabaseCall(std::string url) : m_url(std::move(url)) {
  Close();
  m_pathPrefix.clear();
  m_connectError = 0;
  if (m_url.empty()) {
    m_connectError = err::InternetNotAvailable;
    m_error.SetCode(m_connectError);
    return;
  }
  uint32_t secure = 0;
  std::string path;
  ErrorInfo connectError;
  m_connection = InternetSession::ConnectUrl(m_url, secure, path, connectError);
  std::string_view text(m_url);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (StartsWithNoCase(text, "https:")) secure |= kInternetFlagSecure;
  m_secureFlags = secure;
  m_endpoint = path.empty() ? std::string("/") : path;
  if (!m_connection) {
    m_connectError = connectError.GetCode() ? connectError.GetCode() : err::InternetNotAvailable;
    m_error.SetCode(m_connectError);
  }
}

WebRequest& DatabaseCall::Begin(const char* operation) {
  m_request.SetEndpoint(m_endpoint);
  m_request.Begin(operation);
  return m_request;
}

uint32_t DatabaseCall::Send(const PasswordCallback& prompt) {
  m_request.AddUsageAndEnd(prompt);
  if (m_connectError) {
    m_error.Clear();
    m_error.SetCode(m_connectError);
    return m_connectError;
  }
  m_error.Clear();
  return Invoke(m_request, m_error);
}

uint32_t StorageFilesList(DatabaseCall& call, const std::u16string& folderId, std::vector<StorageRow>& rows) {
  rows.clear();
  call.Begin("FilesList").AddParamWide("IDFolder", folderId.c_str());
  const uint32_t rc = call.Send();
  if (rc) return rc;
  if (const XmlNode* result = call.GetResult()) {
    for (const XmlNode* child = result->firstChild; child; child = child->next) {
      StorageRow row;
      if (!child->IsComment() && ReadStorageRow(child, row)) rows.push_back(std::move(row));
    }
  }
  return 0;
}

uint32_t StorageFileRename(DatabaseCall& call, const std::u16string& id, const std::u16string& name) {
  WebRequest& request = call.Begin("FileRename");
  request.AddParamWide("ID", id.c_str());
  request.AddParamWide("Name", name.c_str());
  return call.Send();
}

uint32_t StorageFileDelete(DatabaseCall& call, const std::u16string& id) {
  call.Begin("FileDelete").AddParamWide("ID", id.c_str());
  return call.Send();
}

uint32_t StorageFolderCreate(DatabaseCall& call, const std::u16string& parentId) {
  WebRequest& request = call.Begin("FolderCreate");
  request.AddParam("Name", "New Folder");
  request.AddParamWide("IdFolderParent", parentId.c_str());
  return call.Send();
}

uint32_t StorageFileOpen(DatabaseCall& call, const std::u16string& id, const std::u16string& folderId,
                         std::string& dataXml, std::u16string& fileName) {
  dataXml.clear();
  fileName.clear();
  WebRequest& request = call.Begin("FileOpen");
  request.AddParamWide("ID", id.c_str());
  request.AddParamWide("IdFolderParent", folderId.c_str());
  const uint32_t rc = call.Send();
  if (rc) return rc;
  const XmlNode* data = call.GetResultElement("Data");
  if (!data || !data->value || !*data->value) {
    call.Error().SetCode(err::InvalidData);
    return err::InvalidData;
  }
  dataXml = data->value;
  fileName = Utf8ToU16(call.GetResultText("FileName"));
  return 0;
}

uint32_t StorageFileSave(DatabaseCall& call, const std::u16string& id, const std::u16string& name,
                         const std::u16string& folderId, const std::string& dataXml, std::u16string& newId) {
  newId.clear();
  WebRequest& request = call.Begin("FileSave");
  request.AddParamWide("ID", id.c_str());
  request.AddParamWide("FileName", name.c_str());
  request.AddParamWide("IDFolder", folderId.c_str());
  request.AddParam("Data", dataXml.c_str());
  const uint32_t rc = call.Send();
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  // The ID is the result's own text; a result that holds an "ID" element
  // says it that way.
  const char* text = result ? result->GetChildValue("ID") : nullptr;
  if ((!text || !*text) && result && result->value) text = result->value;
  std::u16string found = Utf8ToU16(text ? text : "");
  while (!found.empty() && (found.back() == u' ' || found.back() == u'\n' || found.back() == u'\r'))
    found.pop_back();
  if (found.empty()) {
    call.Error().SetCode(err::InvalidData);
    return err::InvalidData;
  }
  newId = found;
  return 0;
}

uint32_t StorageAttachmentsQueryMissing(DatabaseCall& call, const std::string& md5s) {
  call.Begin("AttachmentsQueryMissing").AddParam("MD5s", md5s.c_str());
  return call.Send();
}

// ---------------------------------------------------------------------------
// The inbox

const char* InboxGroupTitle(InboxGroup group) {
  switch (group) {
    case InboxGroup::kSent:
      return "Files Sent";
    case InboxGroup::kBackups:
      return "My Backups";
    default:
      return "Files Received";
  }
}

bool ReadInboxRow(const XmlNode* info, InboxRow& row) {
  if (!info) return false;
  row = InboxRow();
  row.id = ChildText(info, "ID");
  const std::u16string operation = ChildText(info, "Operation");
  row.other = ChildText(info, "SentToOrReceivedFrom");
  row.created = ChildText(info, "DateCreated");
  row.modified = ChildText(info, "DateLastModified");
  row.modifiedCount = static_cast<int32_t>(ChildNumber(info, "ModifiedCount"));
  row.size = ChildNumber(info, "FileSize");
  row.comment = ChildText(info, "Comment");
  const char* url = info->GetChildValue("DownloadUrl");
  row.downloadUrl = url ? url : "";
  row.fileName = ChildText(info, "FileName");
  if (row.fileName.empty()) row.fileName = LastPathPart(row.downloadUrl);
  if (operation == u"File Sent") {
    row.group = InboxGroup::kSent;
    row.title = u"File Sent to " + row.other;
  } else if (operation == u"Backup") {
    row.group = InboxGroup::kBackups;
    row.title = row.fileName;
  } else {
    row.group = InboxGroup::kReceived;
    row.title = u"File Received from " + row.other;
  }
  return !row.id.empty();
}

uint32_t InboxFileListing(WebServiceCall& call, const PasswordCallback& prompt, std::vector<InboxRow>& rows) {
  rows.clear();
  WebRequest request;
  request.Begin("FileListing");
  const uint32_t rc = SendWithLogin(request, prompt, call);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  for (const XmlNode* child = result ? result->firstChild : nullptr; child; child = child->next) {
    InboxRow row;
    if (child->NameIs("FileInfo") && ReadInboxRow(child, row)) rows.push_back(std::move(row));
  }
  return 0;
}

uint32_t InboxFileDelete(WebServiceCall& call, const std::u16string& fileId, const PasswordCallback& prompt) {
  WebRequest request;
  request.Begin("FileDelete");
  request.AddParamWide("FileId", fileId.c_str());
  return SendWithLogin(request, prompt, call);
}

bool IsDownloadUrlAllowed(const std::string& url) {
  std::string_view text(url);
  size_t start = 0;
  if (StartsWithNoCase(text, "https://")) start = 8;
  else if (StartsWithNoCase(text, "http://")) start = 7;
  else return false;
  return text.size() > start && text[start] != '/' && text[start] != ':';
}

std::string SafeLocalPath(const std::string& folder, const std::u16string& serverName) {
  // Only the name's last part counts; what comes before a separator is
  // somebody else's folder.
  std::u16string name = serverName;
  const size_t cut = name.find_last_of(u"/\\");
  if (cut != std::u16string::npos) name = name.substr(cut + 1);
  std::u16string safe = MakeSafeFileName(name.c_str());
  if (safe.empty() || safe == u"." || safe == u"..") safe = MakeSafeFileName(serverName.c_str());
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + U16ToUtf8(safe);
}

uint32_t DownloadInboxFile(const InboxRow& row, const std::string& folder, std::string& localPath, ErrorInfo& error) {
  localPath.clear();
  if (!IsDownloadUrlAllowed(row.downloadUrl)) {
    error.SetCode(err::AccessDenied);
    error.SetMessageUtf8(("The server gave the address '" + row.downloadUrl +
                          "', which is not a web address (http or https); nothing was downloaded.")
                             .c_str());
    return err::AccessDenied;
  }
  TextBuffer body;
  uint32_t rc = DownloadUrlToBuffer(body, row.downloadUrl);
  if (rc) {
    error.SetCode(rc);
    return rc;
  }
  rc = CreateFolderPathA(folder.c_str());
  const std::string path = SafeLocalPath(folder, row.fileName.empty() ? row.title : row.fileName);
  if (rc == 0) rc = body.SaveToFile(path.c_str());
  if (rc) {
    error.SetCode(rc);
    return rc;
  }
  localPath = path;
  return 0;
}

std::string GetOnlineDocumentsFolder() {
  char16_t folder[260] = {};
  std::string base;
  if (GetDefaultSaveFolder(folder, 260) && folder[0]) {
    base = U16ToUtf8(folder);
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/Documents";
  }
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/My Zarquel Files";
}

// ---------------------------------------------------------------------------
// Backup and sending

void BeginFileBackup(WebRequest& request, const char16_t* fileName, const char16_t* comment) {
  request.Begin("FileBackup");
  request.AddParamWide("FileName", fileName ? fileName : u"");
  request.AddParamWide("Comment", comment ? comment : u"");
}

void BeginFileSendToUser(WebRequest& request, const char16_t* fileName, const char16_t* user, const char16_t* comment,
                         const char16_t* firstName, const char16_t* lastName) {
  request.Begin("FileSendToUser");
  request.AddParamWide("FileName", fileName ? fileName : u"");
  request.AddParamWide("User", user ? user : u"");
  request.AddParamWide("Comment", comment ? comment : u"");
  request.AddParamWide("FirstName", firstName ? firstName : u"");
  request.AddParamWide("LastName", lastName ? lastName : u"");
}
