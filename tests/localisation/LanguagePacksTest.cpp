// Language packs on disk: choosing a language, the fallback to English, the
// refusal of damaged packs, the language list and the cache index.
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <thread>
#include <string>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/Translation.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Builds the text of a pack file. Code, body and version are inserted as they are, so the caller
// escapes XML characters itself; a null version leaves the attribute out.
std::string Pack(const std::string& code, const std::string& body, const char* version = nullptr) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"" + code + "\"";
  if (version) xml += std::string(" Version=\"") + version + "\"";
  return xml + ">\n" + body + "</ZarquelLanguagePack>\n";
}

// A French pack that translates a few texts and leaves others out or empty.
const std::string kFrenchBody =
    "<Dialogs>\n"
    " <Dialog ID=\"Fallback\"><C ID=\"btnCancel\" T=\"Annuler\"/><C ID=\"btnClose\" T=\"\"/></Dialog>\n"
    " <Dialog ID=\"CustomTags\" Caption=\"\"><C ID=\"txtDescription\" T=\"Description FR\"/></Dialog>\n"
    "</Dialogs>\n"
    "<MenuItems><Item ID=\"FileNew\" T=\"&amp;Nouveau\" A=\"Ctrl+N\"/></MenuItems>\n"
    "<Messages><M ID=\"msgFileErrorWrite0\" T=\"Impossible d'&#233;crire '{0}'.\"/>"
    "<M ID=\"msgErrorFileDiskFull\" T=\"\"/></Messages>\n";

// Sets the file's time to noon on 1 January of the year: 2015 gives the stamp 201501011200. A
// failed touch is recorded as a fatal failure but returns from this helper alone, not from the
// calling test.
void SetWriteTime(const std::string& path, int year) {
  const std::string stamp = std::to_string(year) + "01011200";
  ASSERT_EQ(testsupport::RunCommand("touch -t " + stamp + " " + testsupport::ShellQuote(path)).exitCode, 0);
}

// Gives every test its own settings, program and user folders below one temporary folder. Language
// choice, folders, hooks and log are process-wide, so set-up and tear-down both bring them to a
// known state.
class LanguagePacksTest : public testing::Test {
 protected:
  // The order matters: settings folders are redirected before a selection can read or write
  // settings, and the language folders exist before they are named. The reload of English drops
  // what an earlier test had loaded, and the log is cleared last so that it starts empty.
  void SetUp() override {
    SetSettingsFolder(dir / "settings");
    SetMachineSettingsFolder(dir / "machine");
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "user");
    SetLanguageFolders(dir / "program", dir / "user");
    SelectLanguage("EN", kSelectReload);
    GetMessageLogEdit()->Clear();
  }
  // Hooks go first, because they hold references to locals of a test that has already returned,
  // and the reload below could call them. Settings are flushed while the temporary folder still
  // exists, as the member is destroyed after this method.
  void TearDown() override {
    SetLanguageHooks({});
    SelectLanguage("EN", kSelectReload);
    SetLanguageFolders("", "");
    FlushSettings();
  }
  std::string User(const std::string& name) const { return dir / ("user/" + name); }
  std::string Program(const std::string& name) const { return dir / ("program/" + name); }
  // Lookups may return null, from which a std::string must not be built; a visible word also makes
  // the failed comparison readable.
  static std::string Text(const char* utf8) { return utf8 ? utf8 : "(null)"; }

  testsupport::TempDir dir;
};

// Walks one pack through three states of a text: translated, present but empty, and absent. The
// last two must look the same to the caller.
TEST_F(LanguagePacksTest, MissingAndEmptyTextsFallBackToEnglish) {
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody));
  // The lower-case code finds FR.xml, and the code in force is then reported as FR. The result is
  // the reading direction, 0 for left to right.
  EXPECT_EQ(SelectLanguage("fr", kSelectFromMenu), 0);
  ASSERT_NE(GetCurrentDictionary(), nullptr);
  EXPECT_STREQ(GetCurrentLanguageCode(), "FR");
  EXPECT_TRUE(IsTranslationInForce());
  EXPECT_EQ(GetCurrentLanguageName(), "French");

  const FormatArg path[] = {u"a.txt"};
  // The literal is split after the escape because c is a hexadecimal digit and would otherwise be
  // read as part of it.
  EXPECT_EQ(U16ToUtf8(FormatMessageText(24, 1, path)), "Impossible d'\xC3\xA9" "crire 'a.txt'.");
  // Absent, and present but empty: both English.
  EXPECT_EQ(Text(GetMessageText(23)), "Unable to read file '{0}'.");
  EXPECT_EQ(Text(GetMessageText(40)), "The disk is full.");
  EXPECT_EQ(Text(GetDialogText(0, "btnCancel")), "Annuler");
  EXPECT_EQ(Text(GetDialogText(0, "btnClose")), "Close");
  EXPECT_EQ(Text(GetDialogText(0, "btnOK")), "OK");
  // The pack's shared texts come before the English dialog's own.
  EXPECT_EQ(Text(GetDialogText(102, "btnCancel")), "Annuler");
  // Dialog 1556 is asked for by number, yet the pack names it CustomTags; the lookup must map the
  // number to that key.
  EXPECT_EQ(Text(GetDialogText(1556, "txtDescription")), "Description FR");
  EXPECT_EQ(Text(GetDialogCaptionByKey("CustomTags")), "Custom Tags");
  EXPECT_EQ(Text(GetDialogCaption(102)), "Import File");
  // The command number leads to the menu item FileNew. The XML entity is decoded, so the text
  // holds a plain ampersand before the N.
  EXPECT_EQ(Text(GetCommandText(57600)), "&Nouveau");
  EXPECT_EQ(Text(GetCommandText(57601)), "&Open...");
  EXPECT_EQ(Text(GetCommandStatusText(57600)), "Create a new document");
  EXPECT_EQ(Text(GetCommandTextEnglish(57600)), "&New");
  // The setting is written when the user chooses.
  char stored[33] = {};
  // The stored value is the normalised code FR, although the choice was made with fr.
  ASSERT_TRUE(RegReadTextUtf8(GetSettingsKey(false), "Language", stored, sizeof stored));
  EXPECT_STREQ(stored, "FR");

  // English in any case empties the current dictionary.
  SelectLanguage("eN", kSelectFromMenu);
  // English is represented by no dictionary at all, so callers must expect null here and take the
  // built-in texts.
  EXPECT_EQ(GetCurrentDictionary(), nullptr);
  EXPECT_EQ(GetTranslationCode(), nullptr);
  EXPECT_EQ(U16ToUtf8(FormatMessageText(24, 1, path)), "Unable to write file 'a.txt'.");
}

// Each damaged file must leave the French pack in force and log the path of the refused one. The
// same path is then written with a whole pack, to show that earlier refusals do not block a good
// file.
TEST_F(LanguagePacksTest, DamagedPacksAreRefusedAndTheLanguageStays) {
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody));
  const std::string whole = Pack("DE", "<Messages><M ID=\"msgErrorFileDiskFull\" T=\"Platte voll\"/></Messages>\n");
  // The closing root tag and its newline take 23 bytes, so cutting 30 also removes the end of the
  // closing Messages tag. The second text is cut at the first M element and continued with an
  // unclosed quote.
  const std::string damaged[] = {
      whole.substr(0, whole.size() - 30),                 // cut short
      whole.substr(0, whole.find("<M ")) + "<M ID=\"x T=\"y\"/>",  // a syntax error
      "<OtherRoot><Messages/></OtherRoot>",                 // not a pack
      "",                                                   // empty
  };
  for (const std::string& bytes : damaged) {
    // French is chosen again in every round, so the check below does not depend on how the
    // previous damaged file was handled.
    SelectLanguage("FR", kSelectFromMenu);
    GetMessageLogEdit()->Clear();
    testsupport::WriteFile(User("DE.xml"), bytes);
    // Drops the remembered list, so the next selection looks at the folder as it is now and finds
    // the new DE.xml.
    ResetLanguageList();
    SelectLanguage("DE", kSelectFromMenu);
    EXPECT_STREQ(GetCurrentLanguageCode(), "FR") << bytes;
    EXPECT_EQ(Text(GetDialogText(0, "btnCancel")), "Annuler");
    const std::string log = U16ToUtf8(GetMessageLogEdit()->Text());
    EXPECT_NE(log.find("Unable to load language pack '" + User("DE.xml") + "'"), std::string::npos) << log;
  }
  testsupport::WriteFile(User("DE.xml"), whole);
  SelectLanguage("DE", kSelectFromMenu);
  EXPECT_STREQ(GetCurrentLanguageCode(), "DE");
  EXPECT_EQ(Text(GetMessageText(40)), "Platte voll");
}

// Counts hook calls to tell a real load from a selection that changes nothing. Choosing the same
// language from the menu must keep the very same dictionary object; the reload mode must replace
// it.
TEST_F(LanguagePacksTest, SelectingTheCurrentLanguageAgainNeedsTheReloadMode) {
  int catalogue = 0, checks = 0, windows = 0;
  // The lambdas count through references to these locals, which is why the fixture removes the
  // hooks in its tear-down.
  SetLanguageHooks({[&] { ++catalogue; }, [&](const char* code) { ++checks; }, [&] { ++windows; }});
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody));
  SelectLanguage("FR", kSelectAtStartUp);
  EXPECT_EQ(catalogue, 1);
  EXPECT_EQ(checks + windows, 0);  // at start-up nothing is asked or retranslated
  const CLanguageDictionary* first = GetCurrentDictionary();
  // The code differs from the one in force only in case, which must not count as another language.
  SelectLanguage("fr", kSelectFromMenu);
  EXPECT_EQ(GetCurrentDictionary(), first);
  EXPECT_EQ(catalogue, 1);
  SelectLanguage("FR", kSelectReload);
  EXPECT_NE(GetCurrentDictionary(), first);
  EXPECT_EQ(catalogue, 2);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(windows, 1);
}

// The direction is the return value of the selection and is also kept for GetRightToLeft; both
// must agree after each change.
TEST_F(LanguagePacksTest, RightToLeftLanguages) {
  for (const char* code : {"HE", "AR", "FA"}) testsupport::WriteFile(User(std::string(code) + ".xml"), Pack(code, ""));
  testsupport::WriteFile(User("FR.xml"), Pack("FR", ""));
  // A pack without any texts is enough: the direction follows from the language code, not from the
  // content of the pack.
  EXPECT_EQ(SelectLanguage("he", kSelectFromMenu), kRightToLeft);
  EXPECT_EQ(GetRightToLeft(), kRightToLeft);
  EXPECT_EQ(SelectLanguage("FA", kSelectFromMenu), kRightToLeft);
  EXPECT_EQ(SelectLanguage("AR", kSelectFromMenu), kRightToLeft);
  // The language in force chosen again: nothing reloads, and the answer is
  // still its direction (callers mirror their windows by it).
  EXPECT_EQ(SelectLanguage("ar", kSelectFromMenu), kRightToLeft);
  EXPECT_EQ(SelectLanguage("AR", kSelectAtStartUp), kRightToLeft);
  EXPECT_EQ(GetRightToLeft(), kRightToLeft);
  EXPECT_EQ(SelectLanguage("FR", kSelectFromMenu), 0);
  EXPECT_EQ(SelectLanguage("FR", kSelectFromMenu), 0);
  EXPECT_EQ(GetRightToLeft(), 0);
  EXPECT_EQ(IsRightToLeftCode("Ar"), 1);
  // Urdu is written from right to left too, but its code is not among those the function accepts.
  // Null is a valid argument and answers 0.
  EXPECT_EQ(IsRightToLeftCode("UR"), 0);
  EXPECT_EQ(IsRightToLeftCode(nullptr), 0);
}

// Five pack files in two folders give three entries, because one code stands for one entry. The
// user's folder wins over the program's, even where the file names differ in case.
TEST_F(LanguagePacksTest, TheListJoinsBuiltInAndFolderPacks) {
  testsupport::WriteFile(User("fr.XML"), Pack("FR", ""));
  testsupport::WriteFile(Program("DE.xml"), Pack("DE", ""));
  testsupport::WriteFile(Program("FR.xml"), Pack("FR", "<Messages/>"));  // hidden by the user's
  testsupport::WriteFile(User("ZarquelCache.xml"), "<ZarquelCache Version='1.0'>\r\n</ZarquelCache>");
  testsupport::WriteFile(User("notes.txt"), "not a pack");
  // An English pack from before the built-in packs does not replace them.
  testsupport::WriteFile(User("EN.xml"), Pack("EN", "<Messages><M ID=\"txtShowAll\" T=\"Old\"/></Messages>"));
  // The age of the file decides whether an English pack may replace the built-in one. With a time
  // in 2015 it loses; further down the same file, dated 2020, wins.
  SetWriteTime(User("EN.xml"), 2015);
  BuildLanguageList();
  const auto& list = GetLanguageList();
  ASSERT_EQ(list.size(), 3u);
  // Sorted by display name.
  EXPECT_EQ(list[0].code, "EN");
  EXPECT_EQ(list[0].source, kLanguageSourceBuiltIn);
  // The order is English, French, German. The code keeps the spelling of the file name, fr, while
  // the lookup below ignores case.
  EXPECT_EQ(list[1].code, "fr");
  EXPECT_EQ(list[1].source, kLanguageSourceFile);
  EXPECT_EQ(list[1].path, User("fr.XML"));
  EXPECT_EQ(list[2].code, "DE");
  EXPECT_EQ(list[2].path, Program("DE.xml"));
  EXPECT_EQ(FindLanguageEntry("Fr"), &list[1]);
  // The cache index lies in the same folder and also ends in .xml, so it has to be left out of the
  // list by name.
  EXPECT_EQ(FindLanguageEntry("ZarquelCache"), nullptr);

  // A newer one does.
  SetWriteTime(User("EN.xml"), 2020);
  BuildLanguageList();
  const LanguageEntry* english = FindLanguageEntry("EN");
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->source, kLanguageSourceFile);

  // At most 200 pack files.
  for (int i = 0; i < 205; ++i) testsupport::WriteFile(User(testsupport::Numbered("X", 1000 + i) + ".xml"), Pack("X", ""));
  BuildLanguageList();
  // 205 more files are written, but the list as a whole ends at the limit instead of growing past
  // it.
  EXPECT_EQ(GetLanguageList().size(), static_cast<size_t>(kMaxLanguageFiles));
}

// An empty code means that the language follows the locale. The environment is changed for this
// and put back at the end, since it belongs to the whole process.
TEST_F(LanguagePacksTest, AutomaticLanguageFollowsTheLocale) {
  testsupport::WriteFile(User("PT-BR.xml"), Pack("PT-BR", ""));
  const char* saved = std::getenv("LC_ALL");
  // The value is copied because the pointer from getenv may become invalid once setenv changes the
  // variable.
  const std::string keep = saved ? saved : "";
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  // The encoding after the dot is dropped, the underscore becomes a hyphen and the letters become
  // upper case: pt_BR.UTF-8 gives PT-BR.
  EXPECT_EQ(GetAutomaticLanguage(), "PT-BR");
  SelectLanguage("", kSelectFromMenu);
  EXPECT_TRUE(IsAutomaticLanguage());
  ASSERT_NE(GetCurrentDictionary(), nullptr);
  EXPECT_STREQ(GetCurrentDictionary()->GetCode(), "PT-BR");
  setenv("LC_ALL", "de_DE.UTF-8", 1);  // no German pack: English
  EXPECT_EQ(GetAutomaticLanguage(), "EN");
  if (saved) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

// A code of 40 letters is kept as its first 31, leaving room for a terminator in 32 characters. It
// remains the chosen code even though no pack answers to it.
TEST_F(LanguagePacksTest, LongCodesAreCut) {
  const std::string code(40, 'Q');
  SelectLanguage(code.c_str(), kSelectFromMenu);
  EXPECT_EQ(std::string(GetCurrentLanguageCode()), std::string(31, 'Q'));
  EXPECT_EQ(GetCurrentDictionary(), nullptr);  // no pack: English
}

// Follows one pack through download, reload, editing by hand and a second download. The version
// counts only while the digest in the index matches the file, so any edit makes it fall to -1.
TEST_F(LanguagePacksTest, TheCacheIndexRecordsWhatWasDownloaded) {
  const std::string v7 = Pack("FR", kFrenchBody, "7");
  testsupport::WriteFile(User("FR.xml"), v7);
  SelectLanguage("FR", kSelectFromMenu);
  // Nothing recorded yet: the pack counts as changed here.
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), -1);

  // A download: the pack is saved and recorded, then loaded again.
  TextBuffer downloaded;
  downloaded.Append(v7.data(), static_cast<int32_t>(v7.size()));
  SelectLanguage("FR", kSelectReload);
  // The version has to be set before the index is written, because WriteLanguageCache receives
  // just the bytes of the pack.
  SetCurrentPackVersion(7);
  ASSERT_EQ(WriteLanguageCache(downloaded), 0u);
  const std::string index = testsupport::ReadFile(User("ZarquelCache.xml"));
  const auto md5 = testsupport::RunCommand("md5sum " + testsupport::ShellQuote(User("FR.xml")));
  ASSERT_EQ(md5.exitCode, 0);
  // An MD5 digest is 32 hexadecimal digits, and md5sum prints them in front of the file name. The
  // index holds them in upper case, so they are converted before the comparison.
  std::string hex = md5.output.substr(0, 32);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The index is compared byte for byte: lines end in a carriage return and newline, and nothing
  // follows the closing tag.
  EXPECT_EQ(index, "<?xml version='1.0' encoding='utf-8'?>\r\n<ZarquelCache Version='1.0'>\r\n<F MD5='" + hex +
                       "' Version='7'>FR.xml</F>\r\n</ZarquelCache>");
  EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(User("ZarquelCache.xml"))).exitCode, 0);

  // Read back from disk, the digest matches: the pack keeps its version.
  ResetLanguageList();
  SelectLanguage("FR", kSelectReload);
  // The dictionary and the list entry each hold a version, and both must agree once the digest
  // matches.
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 7);
  EXPECT_EQ(FindLanguageEntry("FR")->version, 7);

  // Edited by hand: version -1.
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody + "<!-- edited -->\n", "7"));
  SelectLanguage("FR", kSelectReload);
  // The edited file still says version 7, so -1 can only come from the digest that no longer
  // matches.
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), -1);

  // A new download rewrites the index with the new digest.
  const std::string v8 = Pack("FR", kFrenchBody, "8");
  TextBuffer next;
  next.Append(v8.data(), static_cast<int32_t>(v8.size()));
  SetCurrentPackVersion(8);
  ASSERT_EQ(WriteLanguageCache(next), 0u);
  EXPECT_EQ(testsupport::ReadFile(User("FR.xml")), v8);
  ResetLanguageList();
  SelectLanguage("FR", kSelectReload);
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 8);
  EXPECT_NE(testsupport::ReadFile(User("ZarquelCache.xml")).find("Version='8'>FR.xml"), std::string::npos);
}

// An index cut off in the middle of its closing tag must not stop the pack from loading. The
// dictionary then has version -1, while the list entry still shows the 3 from the pack's own
// attribute.
TEST_F(LanguagePacksTest, ABrokenCacheIndexOnlyCostsVersions) {
  testsupport::WriteFile(User("FR.xml"), Pack("FR", "", "3"));
  testsupport::WriteFile(User("ZarquelCache.xml"), "<ZarquelCache><F MD5='zz' Version='3'>FR.xml</F");
  ResetLanguageList();
  SelectLanguage("FR", kSelectFromMenu);
  EXPECT_STREQ(GetCurrentLanguageCode(), "FR");
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), -1);
  EXPECT_EQ(FindLanguageEntry("FR")->version, 3);
}

// Start-up takes the language and the user's folder from the settings, and the program's packs
// from Lang below the data folder. The user's folder is empty here, so the French texts must come
// from the program's.
TEST_F(LanguagePacksTest, StartUpReadsTheSettings) {
  fs::create_directories(dir / "data/Lang");
  testsupport::WriteFile(dir / "data/Lang/FR.xml", Pack("FR", kFrenchBody));
  fs::create_directories(dir / "mine");
  RegWriteTextUtf8(GetSettingsKey(true), "Language", "FR");
  RegWriteTextUtf8(GetSettingsKey(true), "LanguageFolder", (dir / "mine").c_str());
  InitLanguages(dir / "data");
  // Both folders come back with a closing slash, although neither was given with one.
  EXPECT_EQ(GetProgramLanguageFolder(), dir / "data/Lang/");
  EXPECT_EQ(GetLanguageFolder(), dir / "mine/");
  EXPECT_STREQ(GetCurrentLanguageCode(), "FR");
  EXPECT_EQ(Text(GetDialogText(0, "btnCancel")), "Annuler");
}

}  // namespace

namespace {

// A worker formats messages while the user switches languages: every text it
// looked up stays readable while it copies it (ASan sees any read of a freed
// dictionary), and each text is one of the languages', never a mixture.
TEST_F(LanguagePacksTest, LookupsOnAnotherThreadSurviveLanguageChanges) {
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody));
  testsupport::WriteFile(User("DE.xml"), Pack("DE", "<Messages><M ID=\"msgFileErrorWrite0\" T=\"Kann '{0}' nicht schreiben.\"/></Messages>"));
  std::atomic<bool> stop{false};
  std::atomic<int> strange{0}, reads{0};
  std::thread worker([&] {
    const FormatArg path[] = {u"x"};
    while (!stop.load()) {
      const std::string text = U16ToUtf8(FormatMessageText(24, 1, path));
      // Any of the three complete texts is right, as the language at the moment of the lookup is
      // not known.
      if (text != "Impossible d'\xC3\xA9" "crire 'x'." && text != "Kann 'x' nicht schreiben." &&
          text != "Unable to write file 'x'.")
        ++strange;
      ++reads;
    }
  });
  // Cycles through FR, DE and EN twenty times and ends on English. The wait that follows
  // guarantees at least 100 lookups, even if the worker started late.
  for (int i = 0; i < 60; ++i) SelectLanguage(i % 3 == 0 ? "FR" : i % 3 == 1 ? "DE" : "EN", kSelectReload);
  while (reads.load() < 100) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(strange.load(), 0);
}

}  // namespace

namespace {

// A download saved onto a full disk: the error is returned and reported, the
// pack and the index on disk stay as they were, and the pack in use stays.
TEST_F(LanguagePacksTest, AFullDiskKeepsThePackAndTheIndex) {
  const std::string v7 = Pack("FR", kFrenchBody, "7");
  testsupport::WriteFile(User("FR.xml"), v7);
  SelectLanguage("FR", kSelectFromMenu);
  SetCurrentPackVersion(7);
  TextBuffer first;
  first.Append(v7.data(), static_cast<int32_t>(v7.size()));
  ASSERT_EQ(WriteLanguageCache(first), 0u);
  const std::string index = testsupport::ReadFile(User("ZarquelCache.xml"));

  // 200000 spaces make the pack far larger than the 4096 bytes allowed below, so writing it must
  // fail part of the way.
  const std::string big = Pack("FR", kFrenchBody + std::string(200000, ' '), "8");
  // The file size limit applies to a whole process, so it is set in a child. The change to version
  // 8 stays there too. Exit code 1 means that the write reported no error, 2 that the number of
  // message boxes was not one.
  const int status = testsupport::RunInChild([&] {
    testsupport::LimitFileSize(4096, false);
    MessageBoxRecorder boxes;
    TextBuffer next;
    next.Append(big.data(), static_cast<int32_t>(big.size()));
    SetCurrentPackVersion(8);
    const uint32_t error = WriteLanguageCache(next);
    if (error == 0) return 1;
    if (boxes.boxes().size() != 1) return 2;
    return 0;
  });
  EXPECT_EQ(testsupport::ExitCodeOf(status), 0);
  EXPECT_EQ(testsupport::ReadFile(User("FR.xml")), v7);
  EXPECT_EQ(testsupport::ReadFile(User("ZarquelCache.xml")), index);
  // The old digest in the index must still match the old pack, which gives version 7 again after a
  // fresh read.
  ResetLanguageList();
  SelectLanguage("FR", kSelectReload);
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 7);
}

}  // namespace

namespace {

// English, the empty code and the unknown QQ must yield no pack. EO and he get a new one, whose
// code is in upper case whatever the spelling of the choice.
TEST_F(LanguagePacksTest, ANewPackIsStartedOnlyForALanguageOfTheTableWithoutOne) {
  testsupport::WriteFile(User("FR.xml"), Pack("FR", kFrenchBody, "7"));
  struct Case {
    const char* code;
    const char* started;  // the code of the pack made current, null for none
  };
  for (const Case& c : {Case{"EN", nullptr}, Case{"", nullptr}, Case{"QQ", nullptr}, Case{"EO", "EO"},
                        Case{"he", "HE"}}) {
    SCOPED_TRACE(c.code);
    // The reload of English removes the pack made in the previous round, so each case starts
    // without a dictionary.
    SelectLanguage("EN", kSelectReload);
    SelectLanguage(c.code, kSelectFromMenu);
    CLanguageDictionary* pack = StartCurrentLanguagePack();
    if (!c.started) {
      EXPECT_EQ(pack, nullptr);
      EXPECT_EQ(GetCurrentDictionary(), nullptr);
      continue;
    }
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(GetCurrentDictionary(), pack);
    EXPECT_STREQ(pack->GetCode(), c.started);
    // Named, not edited: nothing to upload or to count on Cancel, and every
    // text still English; nothing written until the pack is saved.
    EXPECT_FALSE(pack->IsEdited());
    // A new pack has version 0, unlike the -1 of a pack whose file does not match the index.
    EXPECT_EQ(pack->GetVersion(), 0);
    EXPECT_STREQ(pack->GetRoot()->GetAttribute("Language"), c.started);
    EXPECT_EQ(Text(GetMenuItemText("FileNew")), "&New");
    EXPECT_FALSE(fs::exists(User(std::string(c.started) + ".xml")));
    // A second call keeps the pack, edits and all.
    pack->EditDocument().SetAttribute(pack->EditSection("Messages"), "Probe", "1");
    // The probe attribute marks the pack as edited. Getting the same pointer back shows that a
    // second call does not throw such edits away.
    EXPECT_EQ(StartCurrentLanguagePack(), pack);
    EXPECT_TRUE(pack->IsEdited());
  }
  // Hebrew was the last case, so its direction must still be in force although its pack was never
  // a file.
  EXPECT_EQ(GetRightToLeft(), kRightToLeft);
  // A language with a pack keeps its own.
  SelectLanguage("FR", kSelectFromMenu);
  const CLanguageDictionary* french = GetCurrentDictionary();
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(StartCurrentLanguagePack(), french);
  EXPECT_EQ(Text(french->SectionAttrOne("MenuItems", "FileNew", "T")), "&Nouveau");
}

}  // namespace
