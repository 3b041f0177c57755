/*
 * Downloads an address into the download folder under a name derived from the address, so the same
 * address leads to the same file. DownloadUrlToCache normalises the address first, because both
 * the request and the name are made from that form. It does not look for an earlier copy: each
 * call transfers again and replaces the file by a rename.
 */
#include "online/UrlCache.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <strings.h>

#include "foundation/services/MD5.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/Unicode.h"
#include "online/InternetSession.h"
#include "online/Updates.h"
#include "platform/Errors.h"
#include "platform/InternetErrors.h"

namespace {

// The length is compared first because a string_view need not end in a zero.
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::atomic<uint32_t> g_cacheDownloads{0};

}  // namespace

// Works on the UTF-8 bytes, so U+00E9 becomes "%C3%A9". A '%' passes unchanged, which keeps an
// already escaped address from being escaped twice. On false, `out` may hold the part before the
// control character.
bool NormaliseDownloadUrl(std::u16string_view url, std::string& out) {
  out.clear();
  const std::string bytes = U16ToUtf8(std::u16string(url));
  static const char kDigits[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (c == '#') break;
    if (u > 0x7F || c == ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      out += '%';
      out += kDigits[u >> 4];
      out += kDigits[u & 15];
    } else {
      out += c;
    }
  }
  return true;
}

std::string UrlCacheName(std::string_view url) {
  uint8_t digest[16];
  Md5OfBuffer(digest, url.data(), url.size());
  char hex[33];
  Md5ToHexLower(hex, digest);
  std::string name = hex;
  // The path's last segment, without the query.
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) path.remove_prefix(scheme + 3);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return name;  // a host alone
  const std::string_view segment = path.substr(slash + 1);
  const size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::string_view extension = segment.substr(dot + 1);
  // Only a short extension of letters and digits is taken over; otherwise the name is the hash
  // alone.
  if (extension.empty() || extension.size() > 8) return name;
  for (char c : extension)
    if (!IsAsciiAlnum(c)) return name;
  name += '.';
  for (char c : extension) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

uint32_t DownloadUrlToCache(std::u16string_view url, std::string& localPath, const std::atomic<bool>* cancel) {
  localPath.clear();
  std::string address;
  if (!NormaliseDownloadUrl(url, address)) return err::InvalidName;
  if (!StartsNoCase(address, "http://") && !StartsNoCase(address, "https://"))
    return err::InternetUnrecognizedScheme;
  const std::string folder = GetDownloadFolder();
  // A failed creation is accepted when the folder is there all the same.
  if (CreateFolderPathA(folder.c_str()) != err::Success && !IsExistingFolderA(folder.c_str()))
    return err::PathNotFound;
  const std::string path = folder + "/" + UrlCacheName(address);
  // Each download has a file of its own until it is whole.
  const std::string own =
      path + "." + std::to_string(getpid()) + "-" + std::to_string(g_cacheDownloads.fetch_add(1)) + ".new";
  uint32_t rc = DownloadUrlToFile(address, own, cancel, {}, InternetSession::GetOptions().maxBodySize);
  // Both names are in one folder, so the rename replaces an older copy in one step and a reader
  // finds either the old file or the new one.
  if (rc == 0 && std::rename(own.c_str(), path.c_str()) != 0) {
    // errno is read before the removal, which could change it.
    rc = err::ErrorFromErrno(errno);
    std::remove(own.c_str());
  }
  if (rc == 0) localPath = path;
  return rc;
}
