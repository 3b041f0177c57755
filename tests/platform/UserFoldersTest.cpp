// The user's folders follow the base-directory conventions: an absolute
// variable wins, a relative or empty one counts as unset (it would name a
// folder below wherever the program happens to run), and the home folder
// supplies the default.

#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace {

// Sets (or, with nullptr, unsets) a variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : m_name(name), m_old(userfolders::GetEnvironment(name)) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(UserFolders, TheCacheFolderIsAnAbsoluteVariableElseTheHomes) {
  struct Case {
    const char* cache;
    const char* home;
    std::string folder;
  };
  for (const Case& c : {Case{"/var/cache/u", "/home/u", "/var/cache/u"}, Case{nullptr, "/home/u", "/home/u/.cache"},
                        Case{"", "/home/u", "/home/u/.cache"}, Case{"relative/cache", "/home/u", "/home/u/.cache"},
                        Case{"/c", nullptr, "/c"}}) {
    SCOPED_TRACE(std::string(c.cache ? c.cache : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    ScopedVariable cache("XDG_CACHE_HOME", c.cache);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(userfolders::UserCacheFolder(), c.folder);
  }
  // Without $HOME the password database names the home; whatever it says,
  // the folder is absolute.
  ScopedVariable cache("XDG_CACHE_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  const std::string folder = userfolders::UserCacheFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.substr(folder.size() - 7), "/.cache");
}

// The user's folders as xdg-user-dirs writes them: "$HOME" expanded, a
// relative folder taken below the home, the home itself (with or without a
// trailing slash) meaning none.
TEST(UserFolders, XdgUserFoldersAreRead) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n"
                                                   "XDG_MUSIC_DIR=\"$HOME/\"\n"
                                                   "  XDG_PICTURES_DIR=\"Bilder\"\n";
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path(), "/home/ann", "DESKTOP"), "/home/ann/Schreibtisch");
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path(), "/home/ann", "DOCUMENTS"), "/data/docs");
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path(), "/home/ann", "MUSIC"), "") << "the home folder means none";
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path(), "/home/ann", "PICTURES"), "/home/ann/Bilder");
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path(), "/home/ann", "VIDEOS"), "");
  EXPECT_EQ(userfolders::ReadXdgUserFolder(dir.path() + "/missing", "/home/ann", "DESKTOP"), "");
}

}  // namespace
