#pragma once
// What the foundation and the document need of the online services before
// the web-service client exists: FTP and HTTP connections, one web-service
// call, the synchronisation digest, downloads into the cache, attachments and
// the file-version dialogs. The online subsystem installs the real services;
// until then every call reports that the service is not available (a null
// handle, false, or err::NotSupported), and the callers fall back or skip the
// feature.

#include <cstdint>
#include <string>

#include "platform/WindowHandle.h"

class ErrorInfo;
class TextBuffer;
class XmlDocument;
struct XmlNode;

// An opened WinINet-style connection or session; 0 is none.
using InternetHandle = uintptr_t;

// One named parameter of a web-service operation (UTF-8 texts).
struct WebParameter {
  const char* name;
  const char* value;
};

class IOnlineServices {
 public:
  virtual ~IOnlineServices() = default;
  // An FTP session on the host, or 0; then `error` holds the connection's
  // error code (12013 and 12014 a refused user name or password, 12029 no
  // connection; 0 when the services know no finer reason) and
  // GetLastResponseText the server's answer.
  virtual InternetHandle FtpConnect(const char* host, const char* user, const char* password, int32_t port,
                                    uint32_t& error) = 0;
  // An HTTP connection for later requests, or 0.
  virtual InternetHandle HttpConnect(const char* server, int32_t port) = 0;
  virtual void CloseInternetHandle(InternetHandle handle) = 0;
  // The server's last response text (at most 2000 bytes).
  virtual std::string GetLastResponseText() = 0;
  // Sends the operation on "ws.asmx" with its parameters and checks the
  // answer's error node; 0 or the error code (also set in errors). The
  // answer's tree is left in `answer`.
  virtual uint32_t InvokeWebService(const char* operation, const WebParameter* parameters, int32_t count,
                                    ErrorInfo& errors, XmlDocument& answer) = 0;
  // Puts the synchronisation digest text of a tree into a window.
  virtual void ShowSyncDigest(const XmlNode* tree, HWND window) = 0;
  // The Incorrect File Version dialog for a file of another program version.
  virtual void ShowIncorrectFileVersion(const char16_t* versionText) = 0;
  // The "Possible Data Loss" warning; true when the user chose to continue.
  virtual bool FileVersionWarning(const char16_t* versionText, const char16_t* path) = 0;
  // Downloads a URL into the cache; the local path, empty on failure.
  virtual bool DownloadUrlToCacheFile(const char16_t* url, TextBuffer& localPath) = 0;
  // Asks the online service for a file that cannot be opened; true when it
  // provided it.
  virtual bool FetchAttachment(const char16_t* path) = 0;
  virtual bool HasDatabaseStorage() = 0;
};

// Installs the services (null removes them); returns the previous ones.
IOnlineServices* SetOnlineServices(IOnlineServices* services);
IOnlineServices* GetOnlineServices();

// The calls through the installed services, with the fall-backs above.
InternetHandle FtpConnect(const char* host, const char* user, const char* password, int32_t port,
                          uint32_t* error = nullptr);
InternetHandle HttpConnect(const char* server, int32_t port = 80);
void CloseInternetHandle(InternetHandle handle);
std::string GetLastResponseText();
uint32_t InvokeWebService(const char* operation, const WebParameter* parameters, int32_t count, ErrorInfo& errors,
                          XmlDocument& answer);
void ShowSyncDigest(const XmlNode* tree, HWND window);
void ShowIncorrectFileVersion(const char16_t* versionText);
bool FileVersionWarning(const char16_t* versionText, const char16_t* path);
bool DownloadUrlToCacheFile(const char16_t* url, TextBuffer& localPath);
bool FetchAttachment(const char16_t* path);
bool HasDatabaseStorage();

// True when the text starts with a URL scheme of two or more characters
// followed by "://" ("http://", "ftp://"); a drive letter is no scheme.
bool IsUrlW(const char16_t* text);
