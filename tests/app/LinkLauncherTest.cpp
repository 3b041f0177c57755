/*
 * Checks how link texts are classified, which e-mail addresses are accepted, and what opening
 * links, files, folders and help pages asks of the desktop. A recording launcher replaces the
 * current one for the length of a test, so requests end up in a list and no browser or program
 * starts. Tests of local files create them in a temporary directory, and a message box recorder
 * answers the questions. Each launching test calls the public functions, then compares their
 * result codes, the boxes shown and the ordered list of requests.
 */
#include "app/LinkLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"
#include "support/TestSupport.h"

namespace {

// Installs itself when built and puts the former launcher back when destroyed. Kept as a local
// variable, it is taken out again even when a test returns early.
class RecordingLauncher final : public ILinkLauncher {
 public:
  RecordingLauncher() : m_previous(SetLinkLauncher(this)) {}
  ~RecordingLauncher() override { SetLinkLauncher(m_previous); }
  uint32_t Launch(LaunchKind kind, const std::string& target) override {
    // Indexed by the numeric value of the kind, so the words must stay in the order of the
    // enumerators, and a new kind needs a word here.
    static const char* const names[] = {"address", "file", "folder", "reveal"};
    calls.push_back(std::string(names[static_cast<int>(kind)]) + " " + target);
    return result;
  }
  std::vector<std::string> calls;
  // Returned by each launch: 0 is success, and a test sets another value to play a launcher that
  // fails.
  uint32_t result = 0;

 private:
  // Declared last on purpose of order: its initialiser installs this object, and by then the call
  // list and the result are already constructed.
  ILinkLauncher* m_previous;
};

}  // namespace

TEST(LinkClassify, KindsOfLinkTexts) {
  struct Case {
    const char* text;
    // 0 stands for a text of no known kind. Schemes match in any letter case but as whole words,
    // so "httpx:" gives 0.
    uint32_t kind;
  } cases[] = {
      {"C:\\x", kLinkDrive},        {"\\\\srv\\s", kLinkUnc},      {"HTTPS://a", kLinkHttp},
      {"http://a", kLinkHttp},      {"ftp://a", kLinkFtp},         {"zarquel:x", kLinkProductScheme},
      {"news:x", 0},                {"httpx:", 0},                 {"mailto:a@b.c", kLinkMailto},
      {"file:///x", kLinkFile},     {"abc", 0},                    {"", 0},
      {"/home/a.zql", 0},           {"verylongscheme:x", 0},       {"MailTo:x", kLinkMailto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ClassifyLinkTarget(c.text), c.kind);
    // The UTF-16 form has to agree with the UTF-8 form on every row.
    EXPECT_EQ(ClassifyLinkTargetW(Utf8ToU16(c.text)), c.kind);
  }
  EXPECT_TRUE(IsUrl("ftp://x"));
  EXPECT_FALSE(IsUrl("C:\\x"));
  EXPECT_TRUE(IsHttpUrl("Https:x"));
  EXPECT_TRUE(IsMailtoUrlW(u"MAILTO:x"));
  EXPECT_FALSE(IsMailtoUrlW(u"mail"));
}

// A dot must stand inside the part after the @, neither first nor last: "a.b@c" fails because its
// only dot comes before. The bytes C3 A9 are the UTF-8 form of the letter U+00E9, so both
// encodings refuse the same address.
TEST(LinkClassify, EmailAddresses) {
  for (const char* good : {"a@b.c", "ann.smith@mail.example.org", "x+y@z.io"}) EXPECT_TRUE(IsValidEmailAddress(good)) << good;
  for (const char* bad : {"", "@b.c", "a@.c", "a@b.", "a b@c.d", "a.b@c", "a@b", "a,b@c.d", "a@b.c/", "\"a\"@b.c",
                          "\xC3\xA9@b.c"})
    EXPECT_FALSE(IsValidEmailAddress(bad)) << bad;
  EXPECT_FALSE(IsValidEmailAddressW(u"\u00E9@b.c"));
  EXPECT_TRUE(IsValidEmailAddressW(u"a@b.c"));
}

TEST(LinkLaunching, AddressesAndMailGoToTheLauncherAsTheyAre) {
  RecordingLauncher launcher;
  EXPECT_EQ(OpenUrl(u"a.b"), 0u);
  EXPECT_EQ(OpenUrl(u"https://x.org/?q=1 2"), 0u);
  EXPECT_EQ(OpenUrl(u""), 0u);
  EXPECT_EQ(SendMail(u"x@y.z"), 0u);
  EXPECT_EQ(SendMail(u"MailTo:bob@y.z"), 0u);
  EXPECT_EQ(SendMail(u""), 0u);
  // A text that a shell would read as commands is one argument only.
  EXPECT_EQ(OpenUrlA("x.org; rm -rf ~"), 0u);
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"address http://a.b", "address https://x.org/?q=1 2",
                                                      "address mailto:x@y.z", "address MailTo:bob@y.z",
                                                      "address http://x.org; rm -rf ~"}));
}

TEST(LinkLaunching, LocalFilesFoldersAndProgramsThatWouldRun) {
  testsupport::TempDir dir;
  const std::string document = dir.path() + "/notes.txt";
  const std::string program = dir.path() + "/run.sh";
  const std::string entry = dir.path() + "/app.desktop";
  std::ofstream(document) << "notes";
  std::ofstream(program) << "#!/bin/sh\n";
  // The execute permission marks the script as a program; the desktop entry gets none and must
  // still raise the question.
  chmod(program.c_str(), 0755);
  std::ofstream(entry) << "[Desktop Entry]\n";

  RecordingLauncher launcher;
  MessageBoxRecorder boxes(IDNO);
  EXPECT_EQ(ShellOpen(Utf8ToU16(document)), 0u);
  EXPECT_EQ(ShellOpen(Utf8ToU16("file://" + document)), 0u);
  EXPECT_EQ(ExploreFolder(Utf8ToU16(dir.path())), 0u);
  // Programs and launchers are opened only when the user agrees.
  EXPECT_EQ(ShellOpen(Utf8ToU16(program)), 1223u);
  EXPECT_EQ(ShellOpenReport(Utf8ToU16(entry)), 1223u);
  EXPECT_EQ(boxes.boxes().size(), 2u);  // the two questions, no failure box
  // The queued Yes serves the next question ahead of the recorder's standing No.
  boxes.QueueAnswer(IDYES);
  EXPECT_EQ(ShellOpen(Utf8ToU16(program)), 0u);
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"file " + document, "file " + document, "folder " + dir.path(),
                                                      "file " + program}));

  // What does not exist here is reported, and nothing is launched.
  launcher.calls.clear();
  EXPECT_EQ(ShellOpen(u"C:\\Docs\\a.html"), 2u);
  EXPECT_EQ(ShellOpenReport(Utf8ToU16(dir.path() + "/missing.txt")), 2u);
  EXPECT_NE(boxes.LastText().find("Unable to open '"), std::string::npos);
  EXPECT_NE(boxes.LastText().find("missing.txt"), std::string::npos);
  EXPECT_TRUE(launcher.calls.empty());

  // Shown in the file manager; a missing file shows its folder instead.
  EXPECT_EQ(ShowInExplorer(Utf8ToU16(document)), 0u);
  // Neither the file nor the folder "gone" exists, so the search climbs to the nearest folder that
  // does, the temporary directory.
  EXPECT_EQ(ShowInExplorer(Utf8ToU16(dir.path() + "/gone/missing.txt")), 0u);
  EXPECT_EQ(ExploreFolderOrParent(Utf8ToU16(dir.path() + "/gone")), 0u);
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{"reveal " + document, "folder " + dir.path(),
                                                      "folder " + dir.path()}));

  // A launcher that fails is reported by the reporting form only.
  launcher.result = 2;
  // Boxes pile up over the whole test, so the checks below compare with the count at this point.
  const size_t shown = boxes.boxes().size();
  EXPECT_EQ(ShellOpen(u"http://x.org"), 2u);
  EXPECT_EQ(boxes.boxes().size(), shown);
  EXPECT_EQ(ShellOpenReport(u"http://x.org"), 2u);
  EXPECT_EQ(boxes.boxes().size(), shown + 1);
}

TEST(LinkLaunching, HelpOpensOnePagePerTickInTheUsersBrowser) {
  RecordingLauncher launcher;
  // The second argument is the tick: 203 at tick 100 is refused because 161 has already opened a
  // page at that tick, and it leaves no entry in the list.
  EXPECT_TRUE(OpenHelpForId(161, 100));
  EXPECT_FALSE(OpenHelpForId(203, 100));  // the same tick: a second press
  EXPECT_TRUE(OpenHelpForId(1750, 101));
  EXPECT_TRUE(OpenHelpForId(99999, 102));
  EXPECT_EQ(launcher.calls, (std::vector<std::string>{std::string("address ") + kHelpSiteRoot + "help/families/",
                                                      std::string("address ") + kHelpSiteRoot + "introduction/",
                                                      std::string("address ") + kHelpSiteRoot + "help/"}));
}

// Every spelling of a link to one file is decided on that file: a program
// or a desktop entry is opened only after the question, however the URL
// names it; another host or a path that is not absolute reaches nothing.
TEST(LinkLaunching, EverySpellingOfAFileUrlIsDecidedOnTheFileItNames) {
  testsupport::TempDir dir;
  const std::string program = dir.path() + "/run me.sh";
  const std::string entry = dir.path() + "/app.desktop";
  const std::string shouting = dir.path() + "/APP.DESKTOP";
  // With neither an extension nor the execute permission, only the content can show that this is a
  // desktop entry.
  const std::string unnamed = dir.path() + "/launcher";
  const std::string document = dir.path() + "/notes.txt";
  std::ofstream(program) << "#!/bin/sh\n";
  chmod(program.c_str(), 0755);
  std::ofstream(entry) << "[Desktop Entry]\n";
  std::ofstream(shouting) << "[Desktop Entry]\n";
  std::ofstream(unnamed) << "[Desktop Entry]\nExec=true\n";
  std::ofstream(document) << "notes";
  const std::string p = dir.path() + "/run%20me.sh";  // the program, as a URL writes it
  const std::string e = dir.path() + "/app.desktop";

  struct Case {
    std::string link;
    bool asks;              // the "may run a program" question comes
    // A plain path, not the URL: "run%20me.sh?x=1" must arrive as "run me.sh".
    std::string launched;   // what the launcher gets once the user agrees
    uint32_t error;         // the result when there is no question (or 0)
  };
  // In the last row %00 decodes to a zero byte: the name seems to end in ".txt", yet a C file call
  // would stop at "run me.sh", so the link is refused with 2.
  const Case cases[] = {
      {program, true, "file " + program, 0},
      {"file://" + p, true, "file " + program, 0},
      {"file:" + p, true, "file " + program, 0},
      {"file://localhost" + p, true, "file " + program, 0},
      {"FILE://LocalHost" + p, true, "file " + program, 0},
      {"File:" + p + "#part", true, "file " + program, 0},
      {"file://" + p + "?x=1", true, "file " + program, 0},
      {"  file:" + p + " ", true, "file " + program, 0},
      {"file:" + e, true, "file " + entry, 0},
      {"file://localhost" + e, true, "file " + entry, 0},
      {"file://" + dir.path() + "/app%2Edesktop", true, "file " + entry, 0},
      {"file:" + shouting, true, "file " + shouting, 0},
      {unnamed, true, "file " + unnamed, 0},
      {"file:" + document, false, "file " + document, 0},
      {"file://localhost" + document, false, "file " + document, 0},
      // Nothing of this machine, or nothing the check could stand by.
      {"file://otherhost" + p, false, "", 2},
      {"file:relative/run.sh", false, "", 2},
      {"file://" + p + "%00.txt", false, "", 2},
  };
  RecordingLauncher launcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    launcher.calls.clear();
    {
      // Declined: nothing runs.
      MessageBoxRecorder boxes(IDNO);
      const uint32_t result = ShellOpen(Utf8ToU16(c.link));
      EXPECT_EQ(boxes.boxes().size(), c.asks ? 1u : 0u);
      if (c.asks) {
        EXPECT_EQ(result, 1223u);
        EXPECT_TRUE(launcher.calls.empty());
      } else {
        EXPECT_EQ(result, c.error);
        // An empty expected text means no launch at all, not one launch with an empty target.
        EXPECT_EQ(launcher.calls, c.launched.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.launched});
      }
    }
    if (!c.asks) continue;
    // Agreed: the file checked is the file launched.
    launcher.calls.clear();
    // The declining recorder ended with its block, so this one alone answers.
    MessageBoxRecorder boxes(IDYES);
    EXPECT_EQ(ShellOpen(Utf8ToU16(c.link)), 0u);
    EXPECT_EQ(launcher.calls, std::vector<std::string>{c.launched});
  }

  // The host comes back in lower case, %20 becomes a space, and the query and fragment are dropped
  // from the path.
  const FileUrl parsed = ParseFileUrl("file://LOCALHOST/a%20b/c?q#f");
  EXPECT_TRUE(parsed.local);
  EXPECT_EQ(parsed.host, "localhost");
  EXPECT_EQ(parsed.path, "/a b/c");
  EXPECT_FALSE(ParseFileUrl("http://x/y").local);
  EXPECT_FALSE(ParseFileUrl("file://host/y").local);
}
