/*
 * Works out where a published report can be browsed and which characters a web directory may hold,
 * and passes page addresses to an installed browser function. The function pointer is the only
 * shared state; it is atomic, and while it is null a request to browse does nothing.
 */
#include "report/WebPublishing.h"

#include <atomic>
#include <string>
#include <string_view>

#include "foundation/text/Unicode.h"
#include "online/InternetSession.h"

namespace {

std::atomic<WebBrowseFn> g_browse{nullptr};

// Removes one prefix at most, whatever its case: "FTP.example.com" gives "example.com". A server
// that is nothing but the prefix stays whole, so the result is not emptied.
std::u16string WithoutPrefix(std::u16string server) {
  for (const char16_t* prefix : {u"ftp.", u"www."}) {
    const std::u16string p(prefix);
    if (server.size() <= p.size()) continue;
    bool same = true;
    for (size_t i = 0; i < p.size() && same; ++i)
      same = (server[i] >= u'A' && server[i] <= u'Z' ? server[i] + 32 : server[i]) == p[i];
    if (same) return server.substr(p.size());
  }
  return server;
}

}  // namespace

bool IsSafeWebDirectoryChar(char16_t c) {
  // Leaves printable ASCII without the space; the list then takes out further signs, while "/"
  // stays allowed.
  if (c > 126 || c <= u' ') return false;
  return std::u16string_view(u"!@%&#+*?[]=:;|<>^\"'`").find(c) == std::u16string_view::npos;
}

std::u16string StripUnsafeWebDirectoryChars(const std::u16string& directory) {
  std::u16string out;
  for (char16_t c : directory) {
    if (IsSafeWebDirectoryChar(c)) out += c;
  }
  return out;
}

std::u16string PublishingSiteHost() {
  // The "/server=" override comes as an address: its host (and port) alone.
  std::u16string host = Utf8ToU16(InternetSession::GetServiceHostName());
  const size_t scheme = host.find(u"://");
  if (scheme != std::u16string::npos) host.erase(0, scheme + 3);
  const size_t slash = host.find(u'/');
  if (slash != std::u16string::npos) host.resize(slash);
  return host;
}

std::u16string WebConnectionUrl(const WebConnection& c) {
  if (c.kind == WebConnectionKind::Ftp) {
    if (c.server.empty()) return std::u16string();
    return u"http://www." + WithoutPrefix(c.server) + u"/" + c.directory;
  }
  return u"https://" + PublishingSiteHost() + u"/" + c.user + u"/" + c.directory;
}

WebBrowseFn SetWebPublishingBrowser(WebBrowseFn browse) { return g_browse.exchange(browse); }

void BrowsePublishedReport(const std::u16string& url) {
  if (WebBrowseFn browse = g_browse.load()) browse(url);
}
