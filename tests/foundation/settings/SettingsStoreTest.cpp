/*
 * Exercises SettingsStore, a tree of keys with typed byte values that is kept in an XML file. The
 * tests set values through one store, flush it, and open another store over the same path, which
 * can only show what reached the file and so plays a restart or a second process. Around that
 * round trip they cover interrupted saves, merging with another writer, damaged and locked files,
 * batches, and the process-wide stores behind the root handles. Replace hooks refuse the save, or
 * kill the process, just before the new file takes the old one's place.
 */
#include "foundation/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "support/Bytes.h"
#include "support/ReplaceHooks.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StoreBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

using testsupport::Utf16LeValue;

// found is kept apart from bytes because a value may exist without any bytes, as EmptyBinary does
// below.
struct Stored {
  uint32_t type = 0;
  Bytes bytes;
  bool found = false;
};

Stored Get(SettingsStore& store, HKEY key, const char* name) {
  Stored s;
  s.found = store.GetValue(key, name, &s.type, &s.bytes);
  return s;
}

// The ASSERT leaves only this helper: a failure is recorded, but the calling test runs on.
void Set(SettingsStore& store, HKEY key, const char* name, uint32_t type, const Bytes& bytes) {
  ASSERT_EQ(store.SetValue(key, name, type, bytes.data(), bytes.size()), 0u);
}

// Every test works in its own folder; the process's stores point there too,
// so that nothing reaches the user's settings.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    path = dir / "settings.xml";
  }
  void TearDown() override {
    // The hook goes before the flush. Were it left by a test that ended early, it could stop this
    // save and those of later tests.
    fileio::SetReplaceHookForTests(nullptr, nullptr);
    FlushSettings();
  }
  testsupport::TempDir dir;
  std::string path;
};

}  // namespace

TEST_F(SettingsStoreTest, ValuesOfEveryTypeSurviveARestart) {
  struct Case {
    const char* name;
    uint32_t type;
    Bytes bytes;
  };
  Bytes binary;
  // 37 is odd, so the 64 products stay different modulo 256 and also reach values above 127: 4 *
  // 37 is 148, and 63 * 37 = 2331 is stored as 27.
  for (int i = 0; i < 64; ++i) binary.push_back(static_cast<uint8_t>(i * 37));
  // The store must give back type and bytes exactly, even where they do not fit the type: texts
  // without a terminator or with an odd byte count, a lone surrogate, a control character that XML
  // 1.0 cannot hold, a DWORD of two bytes, the type number 77. Empty and EmptyTerminated differ by
  // a single zero byte and must stay different.
  const std::vector<Case> cases = {
      {"Path.Output", REG_SZ, Utf16LeValue(u"C:\\Reports\\Family tree")},
      {"Spaces", REG_SZ, Utf16LeValue(u"  two  blanks\tand a\nline\r\nend  ")},
      {"Markup", REG_SZ, Utf16LeValue(u"<a href=\"x\">&amp;</a> 'q'")},
      {"Unicode", REG_SZ, Utf16LeValue(u"M\u00FCller \u05E9\u05E8\u05D4 \u5BB6 \U0001F600")},
      {"Empty", REG_SZ, Bytes{0}},
      {"EmptyTerminated", REG_SZ, Bytes{0, 0}},
      {"NoTerminator", REG_SZ, Utf16LeValue(u"abc", false)},
      {"OddSize", REG_SZ, Bytes{'a', 0, 'b'}},
      {"Control", REG_SZ, Utf16LeValue(u"bell\u0007")},
      {"LoneSurrogate", REG_SZ, Utf16LeValue(u"x\xD800y")},
      {"Expand", REG_EXPAND_SZ, Utf16LeValue(u"%HOME%/x")},
      {"Date.Calendar", REG_DWORD, Bytes{5, 0, 0, 0}},
      {"Big", REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {"ShortDword", REG_DWORD, Bytes{1, 2}},
      {"CustomColors", REG_BINARY, binary},
      {"EmptyBinary", REG_BINARY, Bytes{}},
      {"Find.What", REG_MULTI_SZ, [] {
         Bytes b = Utf16LeValue(u"first");
         Bytes c = Utf16LeValue(u" second\u00E9 ");
         b.insert(b.end(), c.begin(), c.end());
         // A list is a run of terminated texts closed by one more zero unit, which is two bytes in
         // UTF-16.
         b.insert(b.end(), {0, 0});
         return b;
       }()},
      {"EmptyList", REG_MULTI_SZ, Bytes{0, 0}},
      {"ListWithHole", REG_MULTI_SZ, Bytes{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
      {"Quad", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {"Odd type", 77, StoreBytes("raw")},
      {"", REG_SZ, Utf16LeValue(u"the default value")},
  };
  {
    SettingsStore store(path);
    HKEY settings = store.OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\Settings", true);
    ASSERT_NE(settings, nullptr);
    for (const Case& c : cases) Set(store, settings, c.name, c.type, c.bytes);
    // One call makes all three levels, counted from the settings key and not from the root.
    HKEY deep = store.OpenKey(settings, "TableLayout\\Deeper\\Still", true);
    Set(store, deep, "Columns.I", REG_BINARY, StoreBytes("cols"));
    ASSERT_EQ(store.Flush(), 0u);
    EXPECT_FALSE(store.HasPendingChanges());
  }
  // The file is well-formed XML that people can read.
  auto lint = testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  std::string text = testsupport::ReadFile(path);
  EXPECT_NE(text.find("<Value Name=\"Date.Calendar\" Type=\"REG_DWORD\">5</Value>"), std::string::npos) << text;
  EXPECT_NE(text.find("<String>first</String>"), std::string::npos);
  EXPECT_NE(text.find("Encoding=\"hex\""), std::string::npos);

  SettingsStore again(path);
  EXPECT_EQ(again.LoadError(), 0u);
  HKEY settings = again.OpenKey(nullptr, "SOFTWARE\\Zarquel.org\\zarquel\\settings", false);  // any case
  ASSERT_NE(settings, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stored s = Get(again, settings, c.name);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.bytes, c.bytes);
  }
  // Value names are matched without regard to case, as key names are.
  EXPECT_TRUE(Get(again, settings, "date.calendar").found);
  HKEY deep = again.OpenKey(nullptr, "Software\\zarquel.org\\Zarquel\\Settings\\TableLayout\\Deeper\\Still", false);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(Get(again, deep, "Columns.I").bytes, StoreBytes("cols"));
  EXPECT_EQ(again.OpenKey(nullptr, "Software\\Missing", false), nullptr);
  // Names keep the spelling they were made with, in the order they were made.
  EXPECT_EQ(again.SubKeyNames(again.OpenKey(nullptr, "software", false)), std::vector<std::string>{"zarquel.org"});
  // Path.Output was set first. Sorted by name, others such as Big would come before it.
  EXPECT_EQ(again.ValueNames(settings).front(), "Path.Output");
  EXPECT_FALSE(again.HasPendingChanges());  // reading changes nothing
}

TEST_F(SettingsStoreTest, KeysAreLimitedInDepthAndHandlesBelongToTheirStore) {
  SettingsStore store(path);
  std::string deep;
  // Each round adds one level and its separator. The trailing separator adds no level of its own,
  // so deep lies exactly at the limit and "one-more" goes one beyond it.
  for (int i = 0; i < kMaxSettingsKeyDepth; ++i) deep += "k\\";
  EXPECT_NE(store.OpenKey(nullptr, deep, true), nullptr);
  EXPECT_EQ(store.OpenKey(nullptr, deep + "one-more", true), nullptr);
  SettingsStore other(dir / "other.xml");
  HKEY foreign = other.OpenKey(nullptr, "A", true);
  // The data is a valid DWORD, so the handle from the other store is the sole reason for the
  // error.
  EXPECT_EQ(store.SetValue(foreign, "x", REG_DWORD, "abcd", 4), err::InvalidHandle);
  EXPECT_EQ(store.OpenKey(foreign, "B", true), nullptr);
  EXPECT_EQ(SettingsStore::Of(foreign), &other);
  // The null handle decides the result here, although the data pointer is null as well.
  EXPECT_EQ(store.SetValue(nullptr, "x", REG_DWORD, nullptr, 4), err::InvalidHandle);
}

namespace {

// Returning false refuses the rename, which Flush reports as err::Cancelled.
bool RefuseEveryRename(const char*, const char*, void*) { return false; }

}  // namespace

TEST_F(SettingsStoreTest, ASaveInterruptedBeforeItsRenameLeavesTheOldSettings) {
  {
    SettingsStore store(path);
    HKEY key = store.OpenKey(nullptr, "Software\\S", true);
    Set(store, key, "Value", REG_DWORD, Bytes{1, 0, 0, 0});
    ASSERT_EQ(store.Flush(), 0u);

    // From here the file holds 1 and the memory 2. The refused save must leave 1 readable for
    // others, and the flush after the hook is removed must write 2 without the value being set
    // again.
    Set(store, key, "Value", REG_DWORD, Bytes{2, 0, 0, 0});
    fileio::SetReplaceHookForTests(RefuseEveryRename, nullptr);
    EXPECT_EQ(store.Flush(), err::Cancelled);
    EXPECT_TRUE(store.HasPendingChanges());  // kept for the next save
    SettingsStore reader(path);
    EXPECT_EQ(Get(reader, reader.OpenKey(nullptr, "Software\\S", false), "Value").bytes, (Bytes{1, 0, 0, 0}));
    fileio::SetReplaceHookForTests(nullptr, nullptr);
    ASSERT_EQ(store.Flush(), 0u);
  }
  // A process killed at the same moment.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SettingsStore store(path);
    HKEY key = store.OpenKey(nullptr, "Software\\S", true);
    store.SetValue(key, "Value", REG_DWORD, "\x03\0\0\0", 4);
    fileio::SetReplaceHookForTests(testsupport::CrashBeforeRename, nullptr);
    store.Flush();
    // Reached only if the hook did not kill the child. _exit skips the fixture's teardown and the
    // exit handlers, which belong to the parent, and the normal exit then fails the WIFSIGNALED
    // check.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  SettingsStore reader(path);
  EXPECT_EQ(reader.LoadError(), 0u);
  EXPECT_EQ(Get(reader, reader.OpenKey(nullptr, "Software\\S", false), "Value").bytes, (Bytes{2, 0, 0, 0}));
}

// A save merges with the file: values changed in this store since its last save are written, and
// for everything else the file's state is taken over, including values that have disappeared from
// it.
TEST_F(SettingsStoreTest, ChangesOfAnotherProcessAreKeptWhenSaving) {
  SettingsStore mine(path);
  SettingsStore theirs(path);
  HKEY a = mine.OpenKey(nullptr, "Software\\App", true);
  Set(mine, a, "Shared", REG_DWORD, Bytes{1, 0, 0, 0});
  Set(mine, a, "Doomed", REG_DWORD, Bytes{9, 0, 0, 0});
  ASSERT_EQ(mine.Flush(), 0u);

  // theirs has to read the file after the first save of mine, because App is opened without being
  // created.
  theirs.EnsureLoaded();
  HKEY b = theirs.OpenKey(nullptr, "Software\\App", false);
  ASSERT_NE(b, nullptr);
  Set(theirs, b, "Theirs", REG_SZ, Utf16LeValue(u"installer"));
  Set(theirs, b, "Shared", REG_DWORD, Bytes{2, 0, 0, 0});
  HKEY other = theirs.OpenKey(nullptr, "Software\\Other", true);
  Set(theirs, other, "X", REG_DWORD, Bytes{7, 0, 0, 0});
  ASSERT_EQ(theirs.Flush(), 0u);
  // They also removed a value by rewriting the file without it.
  {
    std::string text = testsupport::ReadFile(path);
    size_t at = text.find("<Value Name=\"Doomed\"");
    ASSERT_NE(at, std::string::npos);
    // Cuts from the start of the element through its end tag; "</Value>" is 8 characters long.
    text.erase(at, text.find("</Value>", at) + 8 - at);
    testsupport::WriteFile(path, text);
  }

  // Gives mine something to save. With nothing pending, Flush makes no save and so no merge could
  // be seen.
  Set(mine, a, "Mine", REG_DWORD, Bytes{3, 0, 0, 0});
  ASSERT_EQ(mine.Flush(), 0u);
  // The handle opened before the merge still works and shows the merged state.
  EXPECT_EQ(Get(mine, a, "Theirs").bytes, Utf16LeValue(u"installer"));
  EXPECT_EQ(Get(mine, a, "Shared").bytes, (Bytes{2, 0, 0, 0}));  // not changed here: theirs
  EXPECT_FALSE(Get(mine, a, "Doomed").found);

  SettingsStore reader(path);
  HKEY r = reader.OpenKey(nullptr, "Software\\App", false);
  EXPECT_EQ(Get(reader, r, "Mine").bytes, (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(Get(reader, r, "Theirs").bytes, Utf16LeValue(u"installer"));
  EXPECT_EQ(Get(reader, reader.OpenKey(nullptr, "Software\\Other", false), "X").bytes, (Bytes{7, 0, 0, 0}));
  EXPECT_FALSE(Get(reader, r, "Doomed").found);

  // A value changed in both: the later save wins.
  Set(mine, a, "Shared", REG_DWORD, Bytes{5, 0, 0, 0});
  ASSERT_EQ(mine.Flush(), 0u);
  SettingsStore last(path);
  EXPECT_EQ(Get(last, last.OpenKey(nullptr, "Software\\App", false), "Shared").bytes, (Bytes{5, 0, 0, 0}));
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsSetAsideNotLost) {
  // partlyRead marks the row whose sound entry must load although its neighbours are dropped: a
  // number beyond 32 bits, an odd count of hex digits, an unknown type, a value without a name, a
  // key name containing the separator, and an unknown element.
  struct Case {
    const char* what;
    std::string content;
    bool partlyRead;
  } cases[] = {
      {"not XML", "this is not a settings file \x01\x02", false},
      {"another root", "<?xml version='1.0'?><Other/>", false},
      {"cut off", "<ZarquelSettings><Key Name=\"A\"><Value Name=\"x\" Type=\"REG_DWORD\">1</Value>", false},
      {"one bad entry",
       "<ZarquelSettings><Key Name=\"A\"><Value Name=\"good\" Type=\"REG_DWORD\">1</Value>"
       "<Value Name=\"bad\" Type=\"REG_DWORD\">99999999999</Value>"
       "<Value Name=\"hex\" Type=\"REG_BINARY\">ABC</Value>"
       "<Value Name=\"type\" Type=\"REG_WHAT\">1</Value>"
       "<Value Type=\"REG_DWORD\">1</Value><Key Name=\"a\\b\"/><Stray/></Key></ZarquelSettings>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the .bad file of the row before; with it still there, the next one would be named
    // .bad1.
    std::filesystem::remove_all(dir / "bad");
    std::filesystem::create_directories(dir / "bad");
    std::string file = dir / "bad/settings.xml";
    testsupport::WriteFile(file, c.content);
    {
      SettingsStore store(file);
      EXPECT_EQ(store.LoadError(), err::InvalidData);
      HKEY a = store.OpenKey(nullptr, "A", false);
      if (c.partlyRead) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Get(store, a, "good").bytes, (Bytes{1, 0, 0, 0}));
        EXPECT_FALSE(Get(store, a, "bad").found);
        EXPECT_FALSE(Get(store, a, "hex").found);
        // The only child key was called a\b, which would read as two levels, so no child is left.
        EXPECT_EQ(store.SubKeyNames(a).size(), 0u);
      }
      HKEY key = store.OpenKey(nullptr, "New", true);
      // The change makes Flush write a new file. It holds this value together with whatever could
      // be read, while the old content must be found unchanged under the .bad name.
      Set(store, key, "v", REG_DWORD, Bytes{4, 0, 0, 0});
      ASSERT_EQ(store.Flush(), 0u);
      EXPECT_EQ(store.SetAsidePath(), file + ".bad");
    }
    EXPECT_EQ(testsupport::ReadFile(file + ".bad"), c.content);
    SettingsStore again(file);
    EXPECT_EQ(again.LoadError(), 0u);
    EXPECT_EQ(Get(again, again.OpenKey(nullptr, "New", false), "v").bytes, (Bytes{4, 0, 0, 0}));
    if (c.partlyRead) {
      EXPECT_EQ(Get(again, again.OpenKey(nullptr, "A", false), "good").bytes, (Bytes{1, 0, 0, 0}));
    }
  }
  // A second bad file does not replace the first one set aside.
  std::string file = dir / "bad/settings.xml";
  testsupport::WriteFile(file, "garbage 2");
  SettingsStore store(file);
  store.SetValue(store.OpenKey(nullptr, "K", true), "v", REG_DWORD, "\1\0\0\0", 4);
  ASSERT_EQ(store.Flush(), 0u);
  EXPECT_EQ(store.SetAsidePath(), file + ".bad1");
  EXPECT_EQ(testsupport::ReadFile(file + ".bad1"), "garbage 2");
}

TEST_F(SettingsStoreTest, OversizedAndUnreadableFilesAreNeverWrittenOver) {
  std::filesystem::create_directories(dir / "big");
  std::string big = dir / "big/settings.xml";
  {
    std::string text = "<ZarquelSettings>";
    // The blanks alone fill the limit and the two tags add 35 bytes. The XML is well formed, so
    // the size is what gets the file refused.
    text.append(kMaxSettingsFileSize, ' ');
    text += "</ZarquelSettings>";
    testsupport::WriteFile(big, text);
  }
  SettingsStore store(big);
  EXPECT_EQ(store.LoadError(), err::InvalidData);

  // Root can read a file whatever its mode, so chmod would not lock it and the block would prove
  // nothing.
  if (geteuid() != 0) {
    std::string locked = dir / "locked.xml";
    testsupport::WriteFile(locked, "<ZarquelSettings/>");
    chmod(locked.c_str(), 0);
    SettingsStore unreadable(locked);
    EXPECT_EQ(unreadable.LoadError(), err::AccessDenied);
    unreadable.SetValue(unreadable.OpenKey(nullptr, "K", true), "v", REG_DWORD, "\1\0\0\0", 4);
    // A file that cannot be opened may still hold good settings, so the save fails and the file
    // stays as it is. The change remains pending in the store and goes out with the flush after
    // the mode is restored.
    EXPECT_EQ(unreadable.Flush(), err::AccessDenied);
    chmod(locked.c_str(), 0600);
    EXPECT_EQ(testsupport::ReadFile(locked), "<ZarquelSettings/>");
    EXPECT_EQ(unreadable.Flush(), 0u);  // readable again: merged and saved
    SettingsStore again(locked);
    EXPECT_TRUE(Get(again, again.OpenKey(nullptr, "K", false), "v").found);
  }
}

TEST_F(SettingsStoreTest, ChangesAreSavedWhenTheStoreEndsAndBatchesSaveOnce) {
  {
    SettingsStore store(dir / "sub/folder/settings.xml");  // folders made on save
    // No Flush follows: the end of the block destroys the store, and that has to save the value.
    Set(store, store.OpenKey(nullptr, "K", true), "v", REG_DWORD, Bytes{1, 0, 0, 0});
  }
  SettingsStore store(dir / "sub/folder/settings.xml");
  HKEY key = store.OpenKey(nullptr, "K", false);
  EXPECT_TRUE(Get(store, key, "v").found);

  testsupport::CountingSaves saves;
  // Inside a batch Flush reports success but writes nothing. The five changes go out together in
  // EndBatch.
  store.BeginBatch();
  for (int i = 0; i < 5; ++i) {
    Set(store, key, "v", REG_DWORD, Bytes{static_cast<uint8_t>(i), 0, 0, 0});
    EXPECT_EQ(store.Flush(), 0u);
  }
  EXPECT_EQ(saves.count(), 0);
  EXPECT_EQ(store.EndBatch(), 0u);
  EXPECT_EQ(saves.count(), 1);
  EXPECT_EQ(store.Flush(), 0u);  // nothing pending: no save
  EXPECT_EQ(saves.count(), 1);
}

TEST_F(SettingsStoreTest, TheProcessStoresFollowTheEnvironmentAndTheRoots) {
  // The environment chooses the folder when no folder was set.
  setenv("ZARQUEL_SETTINGS_DIR", (dir / "from-env").c_str(), 1);
  // Takes back the folder given in SetUp. The call is repeated after each change of the
  // environment so that the folder is chosen anew.
  SetSettingsFolder("");
  EXPECT_EQ(GetSettingsFolder(), dir / "from-env");
  EXPECT_EQ(UserSettings().FilePath(), dir / "from-env/settings.xml");
  unsetenv("ZARQUEL_SETTINGS_DIR");
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  // Copied at once, because the later setenv may invalidate the pointer from getenv. After that
  // oldConfig only tells whether the variable existed.
  std::string saved = oldConfig ? oldConfig : "";
  setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  SetSettingsFolder("");
  EXPECT_EQ(GetSettingsFolder(), dir / "xdg/zarquel");
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  SetSettingsFolder("");
  // A relative folder would move with the working directory. The test leaves open which folder is
  // taken instead, as that depends on the machine.
  EXPECT_NE(GetSettingsFolder(), "relative/is/ignored/zarquel");
  if (oldConfig) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  SetSettingsFolder(dir / "user");

  HKEY user = OpenSettingsKey(HKEY_CURRENT_USER, "Software\\X", true);
  HKEY machine = OpenSettingsKey(HKEY_USERS, ".DEFAULT\\Software\\Y", true);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(SettingsStore::Of(user), &UserSettings());
  EXPECT_EQ(SettingsStore::Of(machine), &MachineSettings());
  // .DEFAULT under HKEY_USERS and the root of HKEY_LOCAL_MACHINE are the same place in the machine
  // store, so both paths give one handle. Other users and a null root give null even when asked to
  // create.
  EXPECT_EQ(OpenSettingsKey(HKEY_LOCAL_MACHINE, "Software\\Y", false), machine);
  EXPECT_EQ(OpenSettingsKey(HKEY_USERS, "S-1-5-21\\Software", true), nullptr);
  EXPECT_EQ(OpenSettingsKey(nullptr, "Software", true), nullptr);
  // A handle into a store that was replaced stays usable.
  SetSettingsFolder(dir / "user2");
  EXPECT_EQ(UserSettings().FilePath(), dir / "user2/settings.xml");
  // The process now uses the store in user2, but the older store has to live on, since callers may
  // still hold handles into it.
  EXPECT_EQ(SettingsStore::Of(user)->SetValue(user, "v", REG_DWORD, "\1\0\0\0", 4), 0u);
  EXPECT_EQ(SettingsStore::Of(user)->Flush(), 0u);
  EXPECT_EQ(FlushSettings(), 0u);
}
