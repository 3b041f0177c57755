#pragma once
// Where the program keeps the user's and the machine's settings, following
// the freedesktop base-directory conventions, and the environment the
// settings may refer to. Paths are native UTF-8 paths.

#include <optional>
#include <string>
#include <string_view>

namespace userfolders {

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> GetEnvironment(const char* name);

// The user's home folder: $HOME, else the password database's entry; empty
// when neither is known.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string UserConfigFolder();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share: where the
// program keeps data the user adds (downloaded language packs).
std::string UserDataFolder();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache: where the
// program keeps what it can fetch or compute again (downloads, the
// publishing caches); /tmp/.cache when no home is known.
std::string UserCacheFolder();

// The first absolute folder of $XDG_CONFIG_DIRS, else /etc/xdg.
std::string SystemConfigFolder();

// The folder of an XDG user-folder name ("DESKTOP", "DOCUMENTS") as
// user-dirs.dirs in configFolder gives it, "$HOME" expanded and without a
// trailing slash; empty when the file names none, or names the home folder
// (the file's own way of saying "none").
std::string ReadXdgUserFolder(const std::string& configFolder, const std::string& home, const char* name);

// Windows-style "%NAME%" and POSIX-style "$NAME" and "${NAME}" references
// replaced by the variables' values; a reference to a variable that is not
// set stays as it is ("%%" and a lone '%' or '$' too).
std::string ExpandEnvironmentStrings(std::string_view text);

}  // namespace userfolders
