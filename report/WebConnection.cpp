/*
 * Turns web connections into one-line texts and back, and keeps a short list of those texts in the
 * user's settings. FormatWebConnection and ParseWebConnection are the two directions; both pass
 * the user and password through the percent codec, while server, directory and URL equivalent go
 * through as they are. The list functions handle texts, not structures, and use the parser to tell
 * whether a text is usable and which place it names. To change the list, load it, pass it through
 * RememberWebConnection and save it whole, because a save rewrites every slot.
 */
#include "report/WebConnection.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"

namespace {

constexpr char kWebSection[] = "WebPublishing";

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Returns -1 for anything but a hexadecimal digit; DecodeUserInfo uses the same -1 for a text that
// ends too early.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Only `text` is folded, and only its ASCII letters, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// The key of a destination: two texts for the same place are one entry.
std::u16string DestinationKey(const WebConnection& c) {
  // The line breaks keep neighbouring fields apart, so that "ab" with "c" differs from "a" with
  // "bc". Password and URL equivalent are left out: a connection with a new password replaces the
  // old one.
  return std::u16string(c.kind == WebConnectionKind::Ftp ? u"f" : u"s") + u'\n' + c.server + u'\n' +
         Utf8ToU16(std::to_string(c.port)) + u'\n' + c.directory + u'\n' + c.user;
}

void MakeSettingsFilePrivate() { ::chmod(UserSettings().FilePath().c_str(), 0600); }

}  // namespace

// Escapes UTF-8 bytes, not characters: "é" is the bytes C3 A9 and becomes "%C3%A9", and "@"
// becomes "%40".
std::u16string EncodeUserInfo(std::u16string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  const std::string bytes = U16ToUtf8(std::u16string(text));
  std::u16string out;
  for (char c : bytes) {
    if (IsUnreserved(c)) {
      out += static_cast<char16_t>(c);
    } else {
      // Without the unsigned cast a byte from 0x80 up could be negative and index outside the
      // digit table.
      const auto b = static_cast<unsigned char>(c);
      out += u'%';
      out += static_cast<char16_t>(kDigits[b >> 4]);
      out += static_cast<char16_t>(kDigits[b & 15]);
    }
  }
  return out;
}

// Gathers bytes first and converts them at the end, because one character may be spread over
// several escapes. `out` is not touched on failure.
bool DecodeUserInfo(std::u16string_view text, std::u16string& out) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'%') {
      const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      // Control characters (a line break above all) would end an FTP command.
      if (hi < 0 || lo < 0 || hi * 16 + lo < 0x20 || hi * 16 + lo == 0x7F) return false;
      bytes += static_cast<char>(hi * 16 + lo);
      // Skips the two digits; the loop's own step passes the "%". For "%3A" the byte is 3 * 16 +
      // 10 = 58, a colon.
      i += 2;
    } else {
      bytes += U16ToUtf8(std::u16string(1, c));
    }
  }
  // Escaped bytes that are not UTF-8 name no text of ours.
  std::vector<char16_t> wide(bytes.size() + 1, 0);
  // UTF-8 gives at most one UTF-16 unit per byte, so a buffer of the byte count plus one is large
  // enough.
  int32_t errorPos = -1;
  const int32_t n = Utf8DecodeLen(wide.data(), bytes.data(), static_cast<int32_t>(bytes.size()), &errorPos);
  if (n < 0 || errorPos >= 0) return false;
  out.assign(wide.data(), static_cast<size_t>(n));
  return true;
}

std::u16string FormatWebConnection(const WebConnection& c, bool withPassword) {
  const bool ftp = c.kind == WebConnectionKind::Ftp;
  std::u16string text = ftp ? u"ftp://" : u"zarquel://";
  text += EncodeUserInfo(c.user);
  // The colon is written even without a password, since ParseWebConnection refuses user
  // information that has none.
  text += u':';
  if (withPassword) text += EncodeUserInfo(c.password);
  text += u'@';
  text += c.server;
  // A port of 0 is left out like 21, so it reads back as 21.
  if (ftp && c.port != 0 && c.port != 21) text += u':' + Utf8ToU16(std::to_string(c.port));
  text += u'/';
  text += c.directory;
  if (ftp && !c.url.empty()) text += u'=' + c.url;
  return text;
}

bool ParseWebConnection(std::u16string_view text, WebConnection& connection) {
  WebConnection c;
  if (StartsWithNoCase(text, u"ftp:")) {
    c.kind = WebConnectionKind::Ftp;
    c.port = 21;
    text.remove_prefix(4);
  } else if (StartsWithNoCase(text, u"zarquel:")) {
    c.kind = WebConnectionKind::Service;
    c.port = 80;
    text.remove_prefix(8);
  } else {
    return false;
  }
  for (int i = 0; i < 2 && !text.empty() && text.front() == u'/'; ++i) text.remove_prefix(1);
  // The user information ends at the last "@" before the server: encoded
  // texts hold none of their own, and older texts keep a bare "@" of a
  // password readable.
  const size_t slash = text.find(u'/');
  const std::u16string_view authority = text.substr(0, slash);
  const size_t at = authority.rfind(u'@');
  if (at == std::u16string_view::npos) return false;
  const std::u16string_view userInfo = authority.substr(0, at);
  const size_t colon = userInfo.find(u':');
  if (colon == std::u16string_view::npos) return false;
  if (!DecodeUserInfo(userInfo.substr(0, colon), c.user) || !DecodeUserInfo(userInfo.substr(colon + 1), c.password))
    return false;
  std::u16string_view server = authority.substr(at + 1);
  const size_t portAt = server.find(u':');
  if (portAt != std::u16string_view::npos) {
    const std::u16string_view digits = server.substr(portAt + 1);
    // Five digits reach 99999 at most, so the sum below cannot overflow before the range check.
    if (digits.empty() || digits.size() > 5) return false;
    int32_t port = 0;
    for (char16_t d : digits) {
      if (d < u'0' || d > u'9') return false;
      port = port * 10 + (d - u'0');
    }
    if (port > 65535) return false;
    c.port = port;
    server = server.substr(0, portAt);
  }
  if (server.empty()) return false;
  c.server.assign(server);
  if (slash != std::u16string_view::npos) {
    std::u16string_view rest = text.substr(slash + 1);
    // The first "=" ends the directory; later ones belong to the URL.
    const size_t equals = rest.find(u'=');
    if (equals != std::u16string_view::npos) {
      c.url.assign(rest.substr(equals + 1));
      rest = rest.substr(0, equals);
    }
    c.directory.assign(rest);
  }
  // The limits count UTF-16 units after decoding, so escapes do not use them up.
  if (c.server.size() > kMaxWebServer || c.directory.size() > kMaxWebDirectory || c.user.size() > kMaxWebUser ||
      c.password.size() > kMaxWebPassword)
    return false;
  connection = std::move(c);
  return true;
}

std::vector<std::u16string> LoadWebConnections() {
  std::vector<std::u16string> texts;
  HKEY key = GetSectionKey(kWebSection, false);
  if (!key) return texts;
  // Slots are named from 1. An empty or unusable slot is passed over, so a gap does not hide the
  // ones after it.
  for (size_t i = 0; i < kMaxWebConnections; ++i) {
    std::vector<char16_t> buffer(2048, 0);
    const std::string name = "Connection" + std::to_string(i + 1);
    if (!RegReadTextW(key, name.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()))) continue;
    std::u16string text(buffer.data());
    WebConnection parsed;
    if (!text.empty() && ParseWebConnection(text, parsed)) texts.push_back(std::move(text));
  }
  return texts;
}

uint32_t SaveWebConnections(const std::vector<std::u16string>& texts) {
  HKEY key = GetSectionKey(kWebSection, true);
  if (!key) return err::InvalidHandle;
  // Private before the write, so that the replacement file inherits the
  // mode, and after it for a file that did not exist.
  MakeSettingsFilePrivate();
  uint32_t rc = err::Success;
  // Slots past the end of the list are written empty, which clears entries of a longer list saved
  // before. After a failure the other slots are still written, and the first error is the one
  // returned.
  for (size_t i = 0; i < kMaxWebConnections; ++i) {
    const std::string name = "Connection" + std::to_string(i + 1);
    const std::u16string text = i < texts.size() ? texts[i] : std::u16string();
    const uint32_t written = RegWriteTextW(key, name.c_str(), text.c_str());
    if (!rc) rc = written;
  }
  const uint32_t flushed = UserSettings().Flush();
  MakeSettingsFilePrivate();
  return rc ? rc : flushed;
}

void RememberWebConnection(std::vector<std::u16string>& texts, const std::u16string& text) {
  WebConnection added;
  const bool parsed = ParseWebConnection(text, added);
  // The new text takes the first place even when it does not parse; then only an identical older
  // text is dropped as its duplicate.
  std::vector<std::u16string> kept{text};
  for (const std::u16string& old : texts) {
    WebConnection c;
    if (old == text) continue;
    if (parsed && ParseWebConnection(old, c) && DestinationKey(c) == DestinationKey(added)) continue;
    if (kept.size() < kMaxWebConnections) kept.push_back(old);
  }
  texts = std::move(kept);
}
