#include "online/InternetSession.h"

#include <curl/curl.h>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"

// Interface only for now; the transfers follow.

struct InternetConnection::Impl {
  Kind kind = Kind::Http;
  std::string host;
  uint16_t port = 0;
  uint32_t secureFlags = 0;
  std::atomic<bool> cancel{false};
};

struct HttpRequest::Impl {
  std::string empty;
};

bool InternetSession::Open() { return false; }
bool InternetSession::IsOpen() { return false; }
InternetOptions InternetSession::GetOptions() { return {}; }
void InternetSession::SetOptions(const InternetOptions&) {}
void InternetSession::SetServerOverride(std::string_view) {}
std::string InternetSession::GetServerOverride() { return {}; }
void InternetSession::SetPathPrefix(std::string_view) {}
std::string InternetSession::GetPathPrefix() { return {}; }
std::unique_ptr<InternetConnection> InternetSession::ConnectHost(std::string_view, uint16_t, uint32_t* error) {
  if (error) *error = err::InternetNotAvailable;
  return nullptr;
}
std::unique_ptr<InternetConnection> InternetSession::ConnectUrl(std::string_view, uint32_t& secureFlags,
                                                                std::string& path, ErrorInfo& error) {
  secureFlags = 0;
  path.clear();
  error.SetCode(err::InternetNotAvailable);
  return nullptr;
}
std::unique_ptr<InternetConnection> InternetSession::ConnectFtp(std::string_view, uint16_t, std::string_view,
                                                                std::string_view, uint32_t* error) {
  if (error) *error = err::InternetNotAvailable;
  return nullptr;
}
std::unique_ptr<InternetConnection> InternetSession::ConnectFtp(std::u16string_view, uint16_t, std::u16string_view,
                                                                std::u16string_view, uint32_t* error) {
  if (error) *error = err::InternetNotAvailable;
  return nullptr;
}
uint32_t InternetSession::GetLastResponseText(std::string& text) {
  text.clear();
  return 0;
}
TransferCounters& InternetSession::Counters() {
  static TransferCounters counters;
  return counters;
}
std::string InternetSession::GetServiceHostName() { return {}; }
bool EnsureInternetSession() { return false; }
std::string ResponseTextFromReply(std::string_view) { return {}; }

InternetConnection::InternetConnection(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
InternetConnection::~InternetConnection() = default;
InternetConnection::Kind InternetConnection::GetKind() const noexcept { return m_impl->kind; }
const std::string& InternetConnection::GetHost() const noexcept { return m_impl->host; }
uint16_t InternetConnection::GetPort() const noexcept { return m_impl->port; }
uint32_t InternetConnection::GetSecureFlags() const noexcept { return m_impl->secureFlags; }
void InternetConnection::Cancel() noexcept { m_impl->cancel = true; }
void InternetConnection::ClearCancel() noexcept { m_impl->cancel = false; }
bool InternetConnection::IsCancelled() const noexcept { return m_impl->cancel; }

HttpRequest::HttpRequest() : m_impl(std::make_unique<Impl>()) {}
HttpRequest::~HttpRequest() = default;
bool HttpRequest::Open(InternetConnection&, std::string_view, uint32_t) { return false; }
bool HttpRequest::OpenGet(InternetConnection&, std::u16string_view) { return false; }
void HttpRequest::Close() {}
bool HttpRequest::IsOpen() const noexcept { return false; }
bool HttpRequest::IsPost() const noexcept { return false; }
void HttpRequest::AddHeader(std::string_view, std::string_view) {}
void HttpRequest::AddHeaderWide(std::string_view, std::u16string_view) {}
void HttpRequest::SetContentType(std::string_view) {}
std::string HttpRequest::QueryHeader(std::string_view, size_t) const { return {}; }
std::string HttpRequest::QueryTimestamp() const { return {}; }
int32_t HttpRequest::GetStatus() const noexcept { return 0; }
const std::string& HttpRequest::GetRawHeaders() const noexcept { return m_impl->empty; }
std::string HttpRequest::GetUrl() const { return {}; }
uint32_t HttpRequest::Send(const void* body, size_t length, ErrorInfo& error, TextBuffer& answer) {
  return HttpSendAndCheck(answer, *this, error, body, length);
}
void HttpRequest::Cancel() noexcept {}

uint32_t HttpSendAndCheck(TextBuffer& answer, HttpRequest&, ErrorInfo& error, const void*, size_t) {
  answer.Clear();
  error.SetCode(err::InternetNotAvailable);
  return err::InternetNotAvailable;
}
uint32_t DownloadUrlToBuffer(TextBuffer& buffer, std::string_view, const std::atomic<bool>*) {
  buffer.Clear();
  return err::InternetNotAvailable;
}
uint32_t FtpCreateDirectory(InternetConnection&, std::string_view) { return err::InternetNotAvailable; }
uint32_t FtpCreateDirectory(InternetConnection&, std::u16string_view) { return err::InternetNotAvailable; }
uint32_t FtpDeleteFile(InternetConnection&, std::string_view) { return err::InternetNotAvailable; }
uint32_t FtpDeleteFile(InternetConnection&, std::u16string_view) { return err::InternetNotAvailable; }
uint32_t FtpUploadBuffer(InternetConnection&, std::string_view, const void*, size_t) {
  return err::InternetNotAvailable;
}
uint32_t FtpUploadBuffer(InternetConnection&, std::u16string_view, const void*, size_t) {
  return err::InternetNotAvailable;
}
uint32_t FtpDownloadBuffer(InternetConnection&, std::string_view, TextBuffer&) { return err::InternetNotAvailable; }
uint32_t FtpDownloadBuffer(InternetConnection&, std::u16string_view, TextBuffer&) {
  return err::InternetNotAvailable;
}
std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection&, std::string_view, PosixFindEntry&, uint32_t* error) {
  if (error) *error = err::InternetNotAvailable;
  return nullptr;
}
std::unique_ptr<FtpFind> FtpFindFirstFile(InternetConnection&, std::u16string_view, PosixFindEntry&,
                                          uint32_t* error) {
  if (error) *error = err::InternetNotAvailable;
  return nullptr;
}
bool FtpFindNextFile(FtpFind& find, PosixFindEntry& entry) { return find.Next(entry); }
bool FtpFind::Next(PosixFindEntry& entry) {
  if (m_next >= m_entries.size()) return false;
  entry = m_entries[m_next++];
  return true;
}
