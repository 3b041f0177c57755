// The report job without a run: the log's time prefix over an injected
// clock, the cancel button's press sequence, the settings and their
// defaults, the destination rules, the skin choice, the privacy page's
// word, and every way Generate refuses to start (none of them starts a
// worker or posts anything).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "report/PrivacyFilter.h"
#include "report/ReportChoices.h"
#include "report/ReportJob.h"
#include "document/Global.h"
#include "objects/DocumentHooks.h"
#include "objects/records/DataRecords.h"
#include "support/GeneratedDocuments.h"
#include "support/TestSupport.h"

namespace {

// Gives each test an empty settings folder and data folder inside a temporary directory, so that
// defaults are really defaults and no test reads what another one saved. The settings are flushed
// in TearDown, which runs before dir is destroyed, so pending writes still find their folder.
class ReportJobSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
  }
  void TearDown() override { FlushSettings(); }
  testsupport::TempDir dir;
};

TEST(ReportJobLog, TimePrefixHasAtLeastFourDigitsAndAPointBeforeTheLastThree) {
  // The time is split into ms / 1000 and the remainder padded to three digits, so 12003 becomes 12
  // and 003. A negative time is shown as zero, and the last case exceeds 32 bits to show that the
  // value is not cut.
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {{0, "[0.000] "},        {7, "[0.007] "},       {250, "[0.250] "},
               {999, "[0.999] "},      {1000, "[1.000] "},    {12003, "[12.003] "},
               {600000, "[600.000] "}, {-5, "[0.000] "},      {123456789012, "[123456789.012] "}};
  for (const auto& c : cases) EXPECT_EQ(U16ToUtf8(FormatReportLogTime(c.ms)), c.text) << c.ms;
}

TEST_F(ReportJobSettings, AppendLogPrefixesTheElapsedTimeInGreyOnlyWhileARunHasStarted) {
  ReportJob job(nullptr, u"");
  // The clock starts at 5000 and not at 0, so a prefix that showed the clock itself instead of the
  // time since the start would be noticed. The lambda reads now by reference, which lets the test
  // move time by assignment.
  int64_t now = 5000;
  job.SetClock([&] { return now; });
  job.AppendLog(0x8000, u"before\n");
  job.StartLogClock();
  const struct {
    int64_t after;
    const char* prefix;
  } lines[] = {{250, "[0.250] "}, {12003, "[12.003] "}, {0, "[0.000] "}};
  // Each time counts from StartLogClock and not from the line before: the second line shows
  // 12.003, not the 11.753 since the first. The last line sets the clock back to the start and
  // shows zero again.
  for (const auto& line : lines) {
    now = 5000 + line.after;
    job.AppendLog(0xC4, u"line\n");
  }
  // The line written before the start is a single run. Each later line makes two, the grey prefix
  // and then the text in its own colour, so three lines give 1 + 2 * 3 = 7 runs, with line i at 1
  // + 2 * i and 2 + 2 * i.
  const std::vector<LogRun> runs = job.Log().Runs();
  ASSERT_EQ(runs.size(), 1u + 2u * std::size(lines));
  EXPECT_EQ(U16ToUtf8(runs[0].text), "before\n");
  EXPECT_EQ(runs[0].colour, 0x8000u);
  for (size_t i = 0; i < std::size(lines); ++i) {
    EXPECT_EQ(U16ToUtf8(runs[1 + 2 * i].text), lines[i].prefix);
    EXPECT_EQ(runs[1 + 2 * i].colour, 0x404040u);
    EXPECT_EQ(U16ToUtf8(runs[2 + 2 * i].text), "line\n");
    EXPECT_EQ(runs[2 + 2 * i].colour, 0xC4u);
  }
}

TEST_F(ReportJobSettings, ShowActionWritesItsLineCountsGeneratedFilesAndBlanksOnNull) {
  ReportJob job(nullptr, u"");
  std::vector<std::pair<int, std::string>> shown;
  job.onStatus = [&](int line, const std::u16string& text) { shown.emplace_back(line, U16ToUtf8(text)); };
  job.ShowAction('R', u"tree.ged");
  // The estimate is set after the first action, so the reading line carries no counter. From here
  // on the lines begin with the number of generated files out of 5.
  job.SetFileEstimate(5);
  job.ShowAction('G', u"a.htm");
  job.ShowAction('G', u"b.htm");
  job.ShowAction('W', u"FamilyTree.ged");
  job.ShowAction('C', u"style.css");
  job.ShowAction('G', nullptr);
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "Reading tree.ged"},        {0, "[1/5] Generating a.htm"}, {0, "[2/5] Generating b.htm"},
      {0, "[2/5] Writing FamilyTree.ged"}, {1, "[2/5] Copying style.css"}, {0, " "}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(U16ToUtf8(job.StatusLine(1)), "[2/5] Copying style.css");
}

TEST(ReportJobCancel, PressSequenceOverAnInjectedClock) {
  using A = CancelPressAction;
  // From the third press on, the time since the second press decides: up to 9999 ms the script is
  // interrupted, beyond that the run is given up. With the second press at 9000, a press at 18999
  // is 9999 ms later and still interrupts, while one at 19000 is 10000 ms later and gives up.
  const struct {
    const char* name;
    std::vector<std::pair<bool, int64_t>> presses;  // running, time
    std::vector<A> expected;
  } cases[] = {
      {"no run closes the sheet", {{false, 0}}, {A::CloseSheet}},
      {"first press sets the flag, second notes the time", {{true, 0}, {true, 10}}, {A::SetCancelFlag, A::NoteTime}},
      {"later presses interrupt the script",
       {{true, 0}, {true, 100}, {true, 200}, {true, 10099}},
       {A::SetCancelFlag, A::NoteTime, A::AbortScript, A::AbortScript}},
      {"exactly 9999 ms is not yet more than 9999",
       {{true, 0}, {true, 1}, {true, 10000}},
       {A::SetCancelFlag, A::NoteTime, A::AbortScript}},
      {"more than 9999 ms since the second press gives up",
       {{true, 0}, {true, 1}, {true, 10001}},
       {A::SetCancelFlag, A::NoteTime, A::GiveUp}},
      {"time counts from the second press, not the first",
       {{true, 0}, {true, 9000}, {true, 12000}, {true, 18999}, {true, 19000}},
       {A::SetCancelFlag, A::NoteTime, A::AbortScript, A::AbortScript, A::GiveUp}},
      {"a press without a run starts the sequence again",
       {{true, 0}, {true, 1}, {false, 2}, {true, 50000}},
       {A::SetCancelFlag, A::NoteTime, A::CloseSheet, A::SetCancelFlag}},
  };
  for (const auto& c : cases) {
    // The sequence remembers the earlier presses, so each case needs a new one and its presses
    // must be fed in order. A press without a run clears that memory, which is why the one at
    // 50000 only sets the flag again.
    CancelPressSequence sequence;
    std::vector<A> actions;
    for (const auto& [running, at] : c.presses) actions.push_back(sequence.Press(running, at));
    EXPECT_EQ(actions, c.expected) << c.name;
  }
}

TEST_F(ReportJobSettings, DefaultsComeFromTheDesktopFoldersAndSurviveASaveAndLoad) {
  // Nothing has been saved yet, so Load returns its defaults. The name passed in is used for the
  // last part of the output folder.
  const ReportSettings fresh = ReportSettings::Load(u"Smith Family");
  EXPECT_EQ(fresh.output, ReportDocumentsFolder() + u"/Zarquel Reports/Smith Family");
  EXPECT_EQ(U16ToUtf8(fresh.skins), dir.path() + "/data/Zarquel/Skins");
  EXPECT_EQ(fresh.flags, 0x40000u);
  EXPECT_EQ(fresh.privacy, 0u);
  EXPECT_EQ(U16ToUtf8(fresh.pictures), "Pictures");
  EXPECT_EQ(U16ToUtf8(fresh.skinLanguage), "EN");
  EXPECT_TRUE(fresh.skinName.empty() && fresh.sourceGedcom.empty() && fresh.languageFilter.empty());
  EXPECT_FALSE(ReportDocumentsFolder().empty());

  ReportSettings changed = fresh;
  changed.output = u"/tmp/out put";
  changed.flags = 0x1003000;
  changed.privacy = 0xF0800000u;  // the top bit must survive the signed store
  // Both texts are longer than what is kept: the skin name comes back with 128 of its 300
  // characters, and the language with its first three.
  changed.skinName = std::u16string(300, u'n');
  changed.skinLanguage = u"FRA-long";
  changed.Save();
  // Loaded under another name on purpose: a saved output folder wins over the default that would
  // be built from "Other".
  const ReportSettings back = ReportSettings::Load(u"Other");
  EXPECT_EQ(U16ToUtf8(back.output), "/tmp/out put");
  EXPECT_EQ(back.flags, 0x1003000u);
  EXPECT_EQ(back.privacy, 0xF0800000u);
  EXPECT_EQ(back.skinName.size(), 128u);
  EXPECT_EQ(U16ToUtf8(back.skinLanguage), "FRA");
  EXPECT_EQ(GetProfileInt(kReportSettingsSection, "Flags", 0), 0x1003000);
}

TEST_F(ReportJobSettings, DocumentsFolderFollowsTheDesktopsUserDirs) {
  const std::string home = dir.path() + "/home", config = dir.path() + "/xdg";
  std::filesystem::create_directories(config);
  // The old values are copied into strings because setenv may invalidate what getenv returned.
  // After that, oldConfig serves only to tell whether the variable was set at all.
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  const char* oldConfig = getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // The folder named in the file is returned without having to exist, since Dokumente is never
  // created here. $HOME is expanded and a trailing slash dropped. Only without a usable entry does
  // ~/Documents count, and then it must exist, otherwise the home folder is used.
  const struct {
    const char* name;
    const char* dirs;  // null: no user-dirs.dirs
    bool documentsExists;
    std::string expected;
  } cases[] = {
      {"the file's folder under $HOME", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", false, home + "/Dokumente"},
      {"an absolute folder, indented, among others",
       "# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", false,
       "/srv/docs"},
      {"a relative value is not a folder", "XDG_DOCUMENTS_DIR=\"docs\"\n", false, home},
      {"no file, ~/Documents exists", nullptr, true, home + "/Documents"},
      {"no file, no ~/Documents", nullptr, false, home},
  };
  for (const auto& c : cases) {
    // Home is emptied and the old user-dirs.dirs deleted before each case, because a Documents
    // folder or an entry left by the case before would change the answer.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(c.documentsExists ? home + "/Documents" : home);
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.dirs) testsupport::WriteFile(config + "/user-dirs.dirs", c.dirs);
    EXPECT_EQ(U16ToUtf8(ReportDocumentsFolder()), c.expected) << c.name;
  }
  // The environment belongs to the whole process, so later tests would see the temporary folders.
  // XDG_CONFIG_HOME is unset again if it was not set before, which differs from setting it to an
  // empty text.
  setenv("HOME", oldHome.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// The Documentation button's address: one constant, which the settings may
// replace by another web address, and by nothing else a settings file says.
TEST_F(ReportJobSettings, DocumentationAddressIsOursUnlessTheSettingsGiveAnotherWebAddress) {
  const std::string ours = kReportDocumentationAddress;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // address begins with https.
  EXPECT_EQ(ours.rfind("https://", 0), 0u);
  const struct {
    const char16_t* stored;
    std::string expected;
  } cases[] = {
      {nullptr, ours},
      {u"", ours},
      {u"   ", ours},
      {u"https://docs.example.org/report", "https://docs.example.org/report"},
      {u" HTTP://intranet/help ", "HTTP://intranet/help"},
      {u"javascript:alert(1)", ours},
      {u"file:///usr/bin/xterm", ours},
      {u"/usr/bin/xterm", ours},
      {u"httpx://x", ours},
  };
  for (const auto& c : cases) {
    // The row without a stored value has to stay first: the cases share one settings store, so
    // once a value has been written there is no longer a case with none.
    if (c.stored) WriteProfileString(kReportSettingsSection, "DocumentationAddress", c.stored);
    EXPECT_EQ(U16ToUtf8(ReportDocumentationAddress()), c.expected) << (c.stored ? U16ToUtf8(c.stored) : "none");
  }
}

TEST(ReportJobDestination, BrowsedFolderGetsTheReportsFolderOnlyWhenItIsTheDocumentsFolderOrTooShort) {
  // The chosen folder is compared with the documents folder as a whole and without a trailing
  // slash, so Documents2 is left alone. Three characters, as in "/tm", are too short and get the
  // reports folder, while the four of "/tmp" are enough. The root does not end up with a double
  // slash.
  const struct {
    const char* chosen;
    const char* expected;
  } cases[] = {
      {"/home/ann/Documents", "/home/ann/Documents/Zarquel Reports/Tree"},
      {"/home/ann/Documents/", "/home/ann/Documents/Zarquel Reports/Tree"},
      {"/home/ann/Documents/web", "/home/ann/Documents/web"},
      {"/", "/Zarquel Reports/Tree"},
      {"/tm", "/tm/Zarquel Reports/Tree"},
      {"/tmp", "/tmp"},
      {"/home/ann/Documents2", "/home/ann/Documents2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U16ToUtf8(BrowsedReportFolder(Utf8ToU16(c.chosen), u"/home/ann/Documents", u"Tree")), c.expected)
        << c.chosen;
}

TEST(ReportJobDestination, ClassifiesServersAndFlagsRiskyFtpFolders) {
  // Leading spaces and the case of the scheme are ignored. Without a scheme, a text starting with
  // "ftp." is a server, but "ftpdocs/local" lacks the point and stays a folder, as does an empty
  // text.
  const struct {
    const char* text;
    ReportDestinationKind kind;
  } kinds[] = {{"/home/ann/site", ReportDestinationKind::Folder},
               {"  FTP://host/dir", ReportDestinationKind::Ftp},
               {"ftp.example.org/www", ReportDestinationKind::Ftp},
               {"https://example.org/upload", ReportDestinationKind::WebService},
               {"Zarquel://ann:pw@publish.example.org/smith", ReportDestinationKind::WebService},
               {"ftpdocs/local", ReportDestinationKind::Folder},
               {"", ReportDestinationKind::Folder}};
  for (const auto& c : kinds) EXPECT_EQ(ClassifyReportDestination(Utf8ToU16(c.text)), c.kind) << c.text;
  // Each folder holds a single troublesome character, from the space and a letter outside ASCII to
  // the apostrophe, so a failure names the one that was missed.
  for (const char* risky : {"/my site", "/caf\xc3\xa9", "/a@b", "/x#1", "/q?", "/a:b", "/p|q", "/h^", "/t'"})
    EXPECT_TRUE(IsRiskyFtpFolder(Utf8ToU16(risky))) << risky;
  for (const char* plain : {"/www/family-tree_2", "/a.b/c"}) EXPECT_FALSE(IsRiskyFtpFolder(Utf8ToU16(plain))) << plain;
}

TEST(ReportSkinChoice, SavedNameThenItsLanguageThenNarrativeThenTheFirst) {
  // Two skins share the name Tables and differ only in language. FR finds "fr" at index 3 because
  // case does not matter for languages, while DE matches neither and takes the first of that name,
  // 2. Names do respect case: "plain" is not Plain and falls through to the narrative skin at 1.
  const std::vector<std::u16string> names = {u"Plain", u"Narrative Web Site", u"Tables", u"Tables"};
  const std::vector<std::string> languages = {"EN", "EN", "EN", "fr"};
  const struct {
    const char* name;
    const char* language;
    int expected;
  } cases[] = {{"Tables", "FR", 3}, {"Tables", "EN", 2}, {"Tables", "DE", 2},
               {"Gone", "EN", 1},   {"", "EN", 1},       {"plain", "EN", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(ChooseReportSkin(names, languages, Utf8ToU16(c.name), Utf8ToU16(c.language)), c.expected) << c.name;
  // Without a narrative skin the choice falls to the first entry, and an empty list gives -1,
  // which a caller must not use as an index.
  EXPECT_EQ(ChooseReportSkin({u"A", u"B"}, {"EN", "EN"}, u"C", u"EN"), 0);
  EXPECT_EQ(ChooseReportSkin({}, {}, u"A", u"EN"), -1);
}

TEST(ReportPrivacyPage, BoxesSetTheirBitsKeepEveryOtherBitAndTheBirthRadioIsExclusive) {
  const auto& choices = ReportPrivacyChoices();
  const size_t n = choices.size();
  // Every box off: the inverted boxes set their bits, the others clear.
  const uint32_t foreign = 0x00000A05u | kPrivacyForced;
  // The foreign bits belong to no box and must come through unchanged. The full birth date bit
  // passed in with them belongs to the radio, so choice 0 clears it.
  const uint32_t none = ApplyPrivacyChoices(foreign | kPrivacyKeepFullBirthDate, std::vector<bool>(n, false), 0);
  EXPECT_EQ(none, foreign | kPrivacyKeepStrayObjects | kPrivacyRemoveNames);
  // Every box on.
  const uint32_t all = ApplyPrivacyChoices(foreign, std::vector<bool>(n, true), 1);
  // The bits for stray objects and for removed names are absent here: their boxes are inverted, so
  // ticking them clears the bit. Radio choice 1 adds the year and month bit.
  EXPECT_EQ(all, foreign | kPrivacyNoDocumentCopy | kPrivacyNoXmlCopy | kPrivacyNoGedcomCopy |
                     kPrivacyRemoveEmotional | kPrivacyRemoveContacts | kPrivacyRemoveLiving |
                     kPrivacyKeepYearAndMonth);
  // Going from year and month to choice 2 has to clear the old bit as well as set the new one,
  // hence the comparison over the whole mask.
  EXPECT_EQ(ApplyPrivacyChoices(kPrivacyKeepYearAndMonth, std::vector<bool>(n, true), 2) & kPrivacyBirthDateMask,
            kPrivacyKeepFullBirthDate);
  EXPECT_EQ(ApplyPrivacyChoices(kPrivacyBirthDateMask, std::vector<bool>(n, true), 0) & kPrivacyBirthDateMask, 0u);
  // Each box alone changes exactly its own bit.
  for (size_t i = 0; i < n; ++i) {
    std::vector<bool> ticked(n, false);
    // The base is not zero, because the inverted boxes set their bits when they are off. The
    // exclusive or shows the bit that changed in either direction, so one check serves both sorts
    // of box.
    const uint32_t base = ApplyPrivacyChoices(0, ticked, 0);
    ticked[i] = true;
    EXPECT_EQ(base ^ ApplyPrivacyChoices(0, ticked, 0), choices[i].bit) << choices[i].key;
  }
}

TEST_F(ReportJobSettings, GenerateRefusesWithoutSkinGedcomOrDestinationAndNeverPosts) {
  const ReportJobSkin skin{Utf8ToU16(dir.path() + "/skin"), u"Test", u"EN"};
  int posts = 0;
  // Each row spoils one requirement and leaves the others filled in, so the result tells which
  // check refused. Text made only of spaces or tabs counts as missing.
  const struct {
    const char* name;
    bool withSkin;
    const char* gedcom;
    const char* output;
    ReportJob::GenerateResult expected;
  } cases[] = {
      {"no skin", false, "/tmp/x.ged", "/tmp/out", ReportJob::GenerateResult::NoSkin},
      {"no GEDCOM file", true, "", "/tmp/out", ReportJob::GenerateResult::NoGedcom},
      {"blank GEDCOM file", true, " \t ", "/tmp/out", ReportJob::GenerateResult::NoGedcom},
      {"no destination", true, "/tmp/x.ged", "", ReportJob::GenerateResult::NoDestination},
      {"blank destination", true, "/tmp/x.ged", "   ", ReportJob::GenerateResult::NoDestination},
      {"unreadable GEDCOM file", true, "/nonexistent/x.ged", "OUT", ReportJob::GenerateResult::NotStarted},
  };
  for (const auto& c : cases) {
    ReportJob job(nullptr, u"");
    // The posted function is counted and dropped, never run, so a single post from any of the
    // refusals would show in the total at the end.
    job.SetPost([&](std::function<void()>) { ++posts; });
    job.Settings().sourceGedcom = Utf8ToU16(c.gedcom);
    // "OUT" stands for a folder inside the temporary directory, whose path is not known when the
    // table is written.
    job.Settings().output = std::string(c.output) == "OUT" ? Utf8ToU16(dir.path() + "/out") : Utf8ToU16(c.output);
    EXPECT_EQ(job.Generate(c.withSkin ? &skin : nullptr), c.expected) << c.name;
    EXPECT_FALSE(job.IsRunning()) << c.name;
  }
  EXPECT_EQ(posts, 0);
}

TEST_F(ReportJobSettings, ServerDestinationForcesThePrivacyFilterOnceAndSavesIt) {
  const ReportJobSkin skin{Utf8ToU16(dir.path() + "/skin"), u"Test", u"EN"};
  ReportJob job(nullptr, u"");
  job.SetPost([](std::function<void()>) { ADD_FAILURE() << "nothing may run"; });
  job.Settings().sourceGedcom = u"/tmp/x.ged";
  // A server that refuses at once: nothing starts, after the checks.
  job.Settings().output = u"ftp://me:pw@127.0.0.1:1/my site";
  // A bit that has nothing to do with the forcing, there to show that Generate adds to the word
  // and does not replace it.
  job.Settings().privacy = kPrivacyNoXmlCopy;
  bool forced = false;
  EXPECT_EQ(job.Generate(&skin, &forced), ReportJob::GenerateResult::NotStarted);
  EXPECT_TRUE(forced);
  EXPECT_EQ(job.Settings().privacy, kPrivacyNoXmlCopy | 0x10800000u);
  // The forced word is already saved although the job did not start. The store holds signed
  // integers, so the value is cast back before it is compared.
  EXPECT_EQ(static_cast<uint32_t>(GetProfileInt(kReportSettingsSection, "Privacy", 0)), kPrivacyNoXmlCopy | 0x10800000u);
  const std::string log = U16ToUtf8(job.Log().Text());
  EXPECT_NE(log.find("FTP servers refuse"), std::string::npos) << log;
  // Once: the second Generate finds the bits set and says nothing.
  EXPECT_EQ(job.Generate(&skin, &forced), ReportJob::GenerateResult::NotStarted);
  // The variable was still true from the first call, so Generate must write false itself and not
  // merely leave it alone.
  EXPECT_FALSE(forced);
  // A word holding only one of the two bits is completed and told again.
  job.Settings().privacy = 0x10000000u;
  job.Generate(&skin, &forced);
  EXPECT_TRUE(forced);
  EXPECT_EQ(job.Settings().privacy & 0x10800000u, 0x10800000u);
}

TEST(ReportDataSources, WholeDocumentCurrentPageThenEveryPageAndTheSavedTextChooses) {
  InstallDocumentModel();
  auto document = testsupport::MakeGeneratedDocument(6);
  // The document already has page 0, so these additions give it the pages 0 to 2. One name lacks
  // the ZarqMap prefix and the other begins with it.
  ASSERT_NE(document->AddPage(1, u"Second"), nullptr);
  ASSERT_NE(document->AddPage(2, u"ZarqMap 3"), nullptr);
  const std::u16string first = document->GetPage(0)->GetPageNameWide();
  const auto sources = ReportDataSources(*document, u"Tree");
  struct Row {
    std::u16string text;
    int32_t page;
  };
  // One row for the whole document with page -1, one for the current page and one for each of the
  // three pages. Page 0 therefore appears twice, under different texts. The prefix is left out if
  // the name already starts with it, and the test works this out for page 0, whose name it does
  // not choose.
  const std::vector<Row> expected = {
      {u"Whole document: Tree", -1},
      {u"Current ZarqMap: " + first, 0},
      {(first.starts_with(u"ZarqMap") ? u"" : u"ZarqMap ") + first, 0},
      {u"ZarqMap Second", 1},
      // Named after its kind already: no second "ZarqMap".
      {u"ZarqMap 3", 2},
  };
  ASSERT_EQ(sources.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(U16ToUtf8(sources[i].text), U16ToUtf8(expected[i].text)) << i;
    EXPECT_EQ(sources[i].page, expected[i].page) << i;
    // The saved text has to match an entry exactly, and the result is the index in the list, not
    // the page number.
    EXPECT_EQ(ChooseReportDataSource(sources, expected[i].text), i);
  }
  // A saved text that names no entry (a renamed page, another document)
  // falls back to the whole document.
  for (const std::u16string saved : {u"", u"ZarqMap Gone", u"Whole document: Other"})
    EXPECT_EQ(ChooseReportDataSource(sources, saved), 0u) << U16ToUtf8(saved);
  // A page that does not exist leaves a clone whole.
  const int32_t objects = document->DrawnObjects().GetCount();
  // The pages are 0 to 2, so 3 is the first number past the end, and -1 is the value that stands
  // for the whole document. As none of these calls may remove anything, the same document can
  // serve for all three.
  for (const int32_t page : {-1, 3, 1023}) {
    EXPECT_EQ(RestrictCloneToPage(*document, page), 0) << page;
    EXPECT_EQ(document->DrawnObjects().GetCount(), objects) << page;
  }
}

TEST(ReportStrayObjects, RecordsNothingRefersToGoAndThoseLeftUnreferencedByTheirRemovalFollow) {
  InstallDocumentModel();
  auto document = testsupport::MakeGeneratedDocument(6);
  // A lone place, and a place that only a lone place refers to: the
  // second becomes stray once the first has gone.
  auto* lone = new CPlace;
  lone->SetIdText("P98");
  document->AddToLists(lone);
  auto* parent = new CPlace;
  parent->SetIdText("P99");
  document->AddToLists(parent);
  // At the start P98 refers to P99, so only P98 is unreferenced. A single pass over the records
  // would find one object and leave the other behind.
  testsupport::SetGeneratedRecord(*lone, Props::Place::kParent, parent);
  const int32_t pages = document->Pages().GetCount();
  // The single call returns 2: P98 goes first, which leaves P99 without a reference, and it
  // follows within the same call.
  EXPECT_EQ(RemoveStrayObjects(*document), 2);
  EXPECT_EQ(document->FindObjectById("P98", 0), nullptr);
  EXPECT_EQ(document->FindObjectById("P99", 0), nullptr);
  // Everything the people use stays, and so do the pages; a second pass
  // finds nothing.
  for (const char* id : {"P1", "P2", "P3", "P4", "P5", "I1", "I6"}) EXPECT_NE(document->FindObjectById(id, 0), nullptr) << id;
  EXPECT_EQ(document->Pages().GetCount(), pages);
  EXPECT_EQ(RemoveStrayObjects(*document), 0);
}

}  // namespace
