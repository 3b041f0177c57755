/*
 * Works out the folders for settings, data and caches from environment variables, and expands
 * variable references in text. Environment reads go through GetEnvironment, and the per-user
 * folders fall back on HomeFolder when their own variable is missing, empty or relative. Nothing
 * is cached, so a changed environment shows at the next call. An unknown home comes out as an
 * empty string, except in the cache folder's path, which then starts at /tmp.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace userfolders {

namespace {

bool IsNameChar(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') return true;
  return !first && c >= '0' && c <= '9';
}

}  // namespace

std::optional<std::string> GetEnvironment(const char* name) {
  if (!name || !*name) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  // Copied, because a later change to the environment may overwrite what getenv points to. A
  // variable set to nothing gives an empty string, not nullopt, so HomeFolder tests for both.
  return std::string(value);
}

std::string HomeFolder() {
  if (auto home = GetEnvironment("HOME"); home && !home->empty()) return *home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size. The strings of entry
  // lie in this buffer, so pw_dir must be copied out before it goes.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return std::string();
}

std::string UserConfigFolder() {
  if (auto config = GetEnvironment("XDG_CONFIG_HOME"); config && !config->empty() && (*config)[0] == '/')
    return *config;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.config";
}

std::string UserDataFolder() {
  if (auto data = GetEnvironment("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/') return *data;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string UserCacheFolder() {
  if (auto cache = GetEnvironment("XDG_CACHE_HOME"); cache && !cache->empty() && (*cache)[0] == '/') return *cache;
  std::string home = HomeFolder();
  return (home.empty() ? std::string("/tmp") : home) + "/.cache";
}

std::string SystemConfigFolder() {
  if (auto dirs = GetEnvironment("XDG_CONFIG_DIRS")) {
    size_t start = 0;
    // Empty and relative parts are skipped: "rel::/opt/xdg" tries "rel", then "", then returns
    // "/opt/xdg". The last part sets start to size + 1, which ends the loop.
    while (start <= dirs->size()) {
      size_t end = dirs->find(':', start);
      if (end == std::string::npos) end = dirs->size();
      std::string dir = dirs->substr(start, end - start);
      if (!dir.empty() && dir[0] == '/') return dir;
      start = end + 1;
    }
  }
  return "/etc/xdg";
}

std::string ExpandEnvironmentStrings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '%') {
      size_t close = text.find('%', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        std::string name(text.substr(i + 1, close - i - 1));
        if (auto value = GetEnvironment(name.c_str())) {
          out += *value;
          i = close + 1;
          continue;
        }
      }
    } else if (c == '$' && i + 1 < text.size()) {
      if (text[i + 1] == '{') {
        size_t close = text.find('}', i + 2);
        if (close != std::string_view::npos && close > i + 2) {
          std::string name(text.substr(i + 2, close - i - 2));
          if (auto value = GetEnvironment(name.c_str())) {
            out += *value;
            i = close + 1;
            continue;
          }
        }
      } else if (IsNameChar(text[i + 1], true)) {
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end], false)) ++end;
        // The longest run of name characters counts, so "$HOMEX" looks up HOMEX, never HOME.
        std::string name(text.substr(i + 1, end - i - 1));
        if (auto value = GetEnvironment(name.c_str())) {
          out += *value;
          i = end;
          continue;
        }
      }
    }
    // A failed reference gives up only its first character, so the scan can still find one right
    // after it: "%%HOME%" keeps the first '%' and expands "%HOME%". Inserted values are not
    // scanned again.
    out += c;
    ++i;
  }
  return out;
}

std::string ReadXdgUserFolder(const std::string& configFolder, const std::string& home, const char* name) {
  std::ifstream file(configFolder + "/user-dirs.dirs");
  const std::string key = std::string("XDG_") + name + "_DIR=";
  std::string line;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    else if (!value.empty() && value.front() != '/') value = home + "/" + value;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // With home "/home/u", "$HOME/" becomes "/home/u/", is trimmed to "/home/u" and so counts as
    // none. Trimming must come before this comparison.
    return value == home ? std::string() : value;
  }
  return {};
}

}  // namespace userfolders
