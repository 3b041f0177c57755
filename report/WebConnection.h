#pragma once
// The user's saved web connections (FTP sites and the web service), kept as
// texts, most recent first, at most 20:
//   FTP      "ftp://" user ":" password "@" server [":" port] "/" directory ["=" URL equivalent]
//   service  "zarquel://" user ":" password "@" server "/" directory
// The port is written only when it is neither 0 nor 21. User and password
// are percent-encoded as the user information of an address (RFC 3986), so
// that "@", ":", "/" and "%" in them come back as they were; a text saved
// before, with such characters bare, still reads where it can (the last "@"
// before the server ends the user information).
//
// The texts hold passwords: the settings file that keeps them is made
// readable by the user alone (0600). A connection saved without its password
// asks for it when a report is published (the login prompt).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kMaxWebServer = 260;
inline constexpr int32_t kMaxWebDirectory = 260;
inline constexpr int32_t kMaxWebUser = 100;
inline constexpr int32_t kMaxWebPassword = 100;
inline constexpr size_t kMaxWebConnections = 20;

enum class WebConnectionKind { Ftp, Service };

struct WebConnection {
  WebConnectionKind kind = WebConnectionKind::Ftp;
  std::u16string server;
  std::u16string directory;
  std::u16string user;
  std::u16string password;
  std::u16string url;  // where the published report can be browsed
  int32_t port = 21;

  bool operator==(const WebConnection&) const = default;
};

// The connection's text; without the password when `withPassword` is false.
std::u16string FormatWebConnection(const WebConnection& connection, bool withPassword = true);
// False for a text that is not a connection: another scheme, fewer than
// user, password and server, a port that is not a number, a part longer
// than its limit, or a bad percent escape.
bool ParseWebConnection(std::u16string_view text, WebConnection& connection);

// Percent-encoding of one part of the user information: everything but
// letters, digits and "-._~" is escaped (UTF-8 bytes).
std::u16string EncodeUserInfo(std::u16string_view text);
// False for a "%" not followed by two hexadecimal digits, or bytes that are
// not UTF-8.
bool DecodeUserInfo(std::u16string_view text, std::u16string& out);

// The saved texts (unparsable ones dropped), most recent first.
std::vector<std::u16string> LoadWebConnections();
// Saves at most 20 texts; the settings file is made private. 0 or the error.
uint32_t SaveWebConnections(const std::vector<std::u16string>& texts);
// Puts the text first, dropping an older text of the same destination
// (kind, server, port, directory and user) and any past the twentieth.
void RememberWebConnection(std::vector<std::u16string>& texts, const std::u16string& text);
