/*
 * Passes calls for online features to the one installed IOnlineServices object and supplies a
 * fallback answer when there is none. The object sits in an atomic slot that SetOnlineServices
 * swaps. Each forwarding function reads the slot once into a local pointer, so the pointer it
 * tests is the one it calls. The slot does not own the object, which must outlive the calls still
 * running through it. IsUrlW uses no services; it only examines its text.
 */
#include "foundation/services/OnlineServices.h"

#include <atomic>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "platform/Errors.h"

namespace {

std::atomic<IOnlineServices*> g_services{nullptr};

bool IsSchemeStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsSchemeChar(char16_t c) {
  return IsSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

}  // namespace

IOnlineServices* SetOnlineServices(IOnlineServices* services) { return g_services.exchange(services); }
IOnlineServices* GetOnlineServices() { return g_services.load(); }

InternetHandle FtpConnect(const char* host, const char* user, const char* password, int32_t port,
                          uint32_t* error) {
  uint32_t code = 0;
  IOnlineServices* s = GetOnlineServices();
  const InternetHandle handle = s ? s->FtpConnect(host, user, password, port, code) : 0;
  // Success reports 0 whatever the services wrote to the code. A null handle with error 0 can also
  // mean that no services are installed.
  if (error) *error = handle ? 0 : code;
  return handle;
}

InternetHandle HttpConnect(const char* server, int32_t port) {
  IOnlineServices* s = GetOnlineServices();
  return s ? s->HttpConnect(server, port) : 0;
}

void CloseInternetHandle(InternetHandle handle) {
  // A zero handle is dropped here, so the result of a failed connect can be passed in unchecked.
  if (IOnlineServices* s = GetOnlineServices(); s && handle) s->CloseInternetHandle(handle);
}

std::string GetLastResponseText() {
  IOnlineServices* s = GetOnlineServices();
  return s ? s->GetLastResponseText() : std::string();
}

uint32_t InvokeWebService(const char* operation, const WebParameter* parameters, int32_t count, ErrorInfo& errors,
                          XmlDocument& answer) {
  if (IOnlineServices* s = GetOnlineServices()) return s->InvokeWebService(operation, parameters, count, errors, answer);
  // The code is both set in errors and returned; the answer document is left untouched.
  errors.SetCode(err::NotSupported);
  errors.SetMessageUtf8("The online services are not available.");
  return err::NotSupported;
}

void ShowSyncDigest(const XmlNode* tree, HWND window) {
  if (IOnlineServices* s = GetOnlineServices()) s->ShowSyncDigest(tree, window);
}

void ShowIncorrectFileVersion(const char16_t* versionText) {
  if (IOnlineServices* s = GetOnlineServices()) s->ShowIncorrectFileVersion(versionText);
}

bool FileVersionWarning(const char16_t* versionText, const char16_t* path) {
  IOnlineServices* s = GetOnlineServices();
  return s && s->FileVersionWarning(versionText, path);
}

bool DownloadUrlToCacheFile(const char16_t* url, TextBuffer& localPath) {
  // Cleared before the slot is read, so no earlier path survives when no services are installed.
  localPath.Clear();
  IOnlineServices* s = GetOnlineServices();
  return s && s->DownloadUrlToCacheFile(url, localPath);
}

bool FetchAttachment(const char16_t* path) {
  IOnlineServices* s = GetOnlineServices();
  return s && s->FetchAttachment(path);
}

bool HasDatabaseStorage() {
  IOnlineServices* s = GetOnlineServices();
  return s && s->HasDatabaseStorage();
}

bool IsUrlW(const char16_t* text) {
  if (!text || !IsSchemeStart(text[0])) return false;
  int n = 1;
  while (IsSchemeChar(text[n])) ++n;
  return n >= 2 && text[n] == u':' && text[n + 1] == u'/' && text[n + 2] == u'/';
}
