#pragma once
// Files given as web addresses (a picture inserted from a web page) are
// fetched into the user's downloads folder and then read like local files.
// Only http and https are fetched: a document comes from anyone, and a
// "file:" or "ftp:" address in it must not make the program read or fetch
// what its author chose. The local name comes from the address alone (its
// MD5 and a short extension), never from anything the server sends, so a
// server cannot choose where the bytes land.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The address as it goes on the wire (UTF-8): blanks, quotes, angle
// brackets, backslashes and bytes above 127 percent-encoded, the fragment
// ("#...") dropped. False when it holds a control character (a line break
// would end the request line early and start another).
bool NormaliseDownloadUrl(std::u16string_view url, std::string& out);

// The local name of a normalised address: 32 lower-case hexadecimal digits
// (the MD5 of the address), then "." and the extension of its last path
// segment when that is 1 to 8 ASCII letters or digits (lower-cased), so
// that a picture keeps the type its name says.
std::string UrlCacheName(std::string_view url);

// Downloads an http or https address into the downloads folder
// (GetDownloadFolder) under UrlCacheName, replacing an earlier copy only once
// the new one arrived whole (two downloads of one address at once each
// leave a whole file). 0 and the local path; 12006 for any other scheme;
// 123 for an address with a control character; 223 when the body (or an
// error page) passes the session's largest answer (InternetOptions::
// maxBodySize, 256 MiB unless set: what a report holds in memory to publish
// a file); 12017 when `cancel` was set; else DownloadUrlToFile's results
// (status | 0x5000000, 12156 for a redirect loop, 12002 for a stalled server).
uint32_t DownloadUrlToCache(std::u16string_view url, std::string& localPath,
                            const std::atomic<bool>* cancel = nullptr);
