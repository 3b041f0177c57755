/*
 * Implements the online interface the lower layers call, and owns the open connections in a map
 * keyed by handle. FtpConnect and HttpConnect open a connection and pass it to Keep; Find turns
 * the handle back into the object until CloseInternetHandle destroys it. A web-service call uses a
 * connection of its own and leaves the map alone, while the file-version dialogs go through the
 * window hooks. InstallOnlineServices puts the one shared instance into the foundation's slot, and
 * FindInternetConnection searches that same instance.
 */
#include "online/OnlineServiceSlot.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/DatabaseStorage.h"
#include "online/InternetSession.h"
#include "online/OnlineWindowHooks.h"
#include "online/WebService.h"
#include "online/XmlIdentity.h"
#include "platform/Errors.h"

namespace {

class OnlineServices final : public IOnlineServices {
 public:
  InternetHandle FtpConnect(const char* host, const char* user, const char* password, int32_t port,
                            uint32_t& error) override {
    error = 0;
    // Null strings are passed on as empty ones, and a port outside 1 to 65535 becomes 21, so 0 and
    // 70000 both end up there.
    auto connection = InternetSession::ConnectFtp(std::string_view(host ? host : ""),
                                                  static_cast<uint16_t>(port > 0 && port < 65536 ? port : 21),
                                                  std::string_view(user ? user : ""),
                                                  std::string_view(password ? password : ""), &error);
    return Keep(std::move(connection));
  }

  InternetHandle HttpConnect(const char* server, int32_t port) override {
    // The error number goes no further than this method: the caller sees a failure only as handle
    // 0.
    uint32_t error = 0;
    auto connection = InternetSession::ConnectHost(std::string_view(server ? server : ""),
                                                   static_cast<uint16_t>(port > 0 && port < 65536 ? port : 0), &error);
    return Keep(std::move(connection));
  }

  void CloseInternetHandle(InternetHandle handle) override {
    // Declared before the guard and so destroyed after the lock is released: tearing down a
    // connection does not hold up other handle lookups. A handle that is not in the map is
    // ignored.
    std::unique_ptr<InternetConnection> gone;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_connections.find(handle);
    if (found == m_connections.end()) return;
    gone = std::move(found->second);
    m_connections.erase(found);
  }

  std::string GetLastResponseText() override {
    std::string text;
    InternetSession::GetLastResponseText(text);
    if (text.size() > 2000) text.resize(2000);
    return text;
  }

  // The account goes with every operation but Login; no password prompt is
  // shown here, since report publishing calls from its worker thread: the
  // stored account is used as it is, and a refusal is the caller's error.
  uint32_t InvokeWebService(const char* operation, const WebParameter* parameters, int32_t count,
                            ErrorInfo& errors, XmlDocument& answer) override {
    WebRequest request;
    request.Begin(operation ? operation : "");
    for (int32_t i = 0; i < count && parameters; ++i) request.AddParam(parameters[i].name, parameters[i].value);
    // A null operation is sent as an empty name and still carries the account.
    const bool withAccount = !operation || std::string_view(operation) != "Login";
    if (withAccount) request.AddUsageAndEnd(nullptr);
    else request.End();
    WebServiceConnection connection;
    const uint32_t rc = connection.Invoke(request, errors);
    // Cleared even when the call failed, so a document the caller uses again cannot keep an
    // earlier answer.
    answer.Clear();
    if (connection.Answer().Root()->HasName()) answer.CopyFrom(connection.Answer());
    return rc;
  }

  // The digest a collaboration download sends, shown beside the data it
  // was taken over (at most 60 characters: it is one line of a dialog).
  void ShowSyncDigest(const XmlNode* tree, HWND window) override {
    if (!window) return;
    std::u16string text = Utf8ToU16(SyncDigest(tree));
    if (text.size() > 60) text.resize(60);
    SetWindowTextWide(window, text.c_str());
  }
  void ShowIncorrectFileVersion(const char16_t* versionText) override {
    // This is a copy of the hooks, so the dialog runs without the hooks' lock being held.
    const OnlineWindowHooks hooks = GetOnlineWindowHooks();
    if (hooks.incorrectFileVersion) hooks.incorrectFileVersion(versionText ? versionText : u"", u"");
  }
  bool FileVersionWarning(const char16_t* versionText, const char16_t* path) override {
    std::u16string name = path ? path : u"";
    // Only the file name is shown: in "C:\docs\plan.xml" the last separator is at 7, which leaves
    // "plan.xml". A name without a separator stays whole.
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos) name = name.substr(slash + 1);
    const OnlineWindowHooks hooks = GetOnlineWindowHooks();
    return hooks.fileVersionWarning && hooks.fileVersionWarning(versionText ? versionText : u"", name);
  }
  bool DownloadUrlToCacheFile(const char16_t*, TextBuffer&) override { return false; }
  bool FetchAttachment(const char16_t*) override { return false; }
  bool HasDatabaseStorage() override { return HasDatabaseStorageUrl(); }

  // The map keeps ownership; the pointer is good only until CloseInternetHandle is called for this
  // handle.
  InternetConnection* Find(InternetHandle handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_connections.find(handle);
    return found == m_connections.end() ? nullptr : found->second.get();
  }

 private:
  // The handle is the connection's own address, read before the move empties the pointer. A failed
  // connect gives 0, which therefore never names a connection.
  InternetHandle Keep(std::unique_ptr<InternetConnection> connection) {
    if (!connection) return 0;
    const auto handle = reinterpret_cast<InternetHandle>(connection.get());
    std::lock_guard<std::mutex> hold(m_lock);
    m_connections[handle] = std::move(connection);
    return handle;
  }

  std::mutex m_lock;
  std::map<InternetHandle, std::unique_ptr<InternetConnection>> m_connections;
};

// Built on first use and the same object from then on, which the comparison in
// InstallOnlineServices relies on.
OnlineServices& Services() {
  static OnlineServices services;
  return services;
}

}  // namespace

void InstallOnlineServices() {
  if (GetOnlineServices() != &Services()) SetOnlineServices(&Services());
}

InternetConnection* FindInternetConnection(uintptr_t handle) { return handle ? Services().Find(handle) : nullptr; }

void SetServiceAddress(const std::string& address) { InternetSession::SetServerOverride(address); }
