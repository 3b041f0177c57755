// The application's small services: the settings of "Settings" one value
// at a time, the program's document extension, and the link openers that
// take packed texts (web and mail addresses) or a document's path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppShell.h"
#include "app/Editor.h"
#include "app/Hyperlinks.h"
#include "app/LinkLauncher.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "support/TestSupport.h"

namespace {

// Puts itself in place of the installed link launcher for as long as it lives and notes each
// target instead of opening it. The launcher it displaced is put back on destruction, so recorders
// that overlap must end in the reverse order of their creation.
class LaunchRecorder final : public ILinkLauncher {
 public:
  // The vector "targets" is declared before m_previous, so it already exists when this object is
  // registered as the launcher.
  LaunchRecorder() : m_previous(SetLinkLauncher(this)) {}
  ~LaunchRecorder() override { SetLinkLauncher(m_previous); }
  // The kind of launch is ignored. The 0 returned is what the tests below expect from an opener
  // that succeeded.
  uint32_t Launch(LaunchKind, const std::string& target) override {
    targets.push_back(target);
    return 0;
  }
  std::vector<std::string> targets;

 private:
  ILinkLauncher* m_previous;
};

// The result is a copy, so a caller can fill the same buffer again for its next text.
std::string Packed(const char* utf8, TextBuffer& buffer) {
  SetPackedFromUtf8(buffer, utf8);
  return buffer.CStr();
}

}  // namespace

TEST(ApplicationFunctions, DocumentExtension) {
  // The extension counts in either case, but only at the very end and with a name before it:
  // "x.Zql" passes, while ".zql" alone, a folder "/a.zql/b" and "a.zql?id=I1" do not.
  struct Case {
    const char* path;
    bool document;
  } cases[] = {{"/a/tree.zql", true}, {"TREE.ZQL", true},  {"x.Zql", true},      {".zql", false},
               {"tree.zqlx", false},  {"tree.zq", false},  {"tree.ged", false},  {"", false},
               {"zql", false},        {"/a.zql/b", false}, {"a.zql?id=I1", false}};
  for (const Case& c : cases) EXPECT_EQ(HasDocumentExtension(c.path), c.document) << c.path;
}

TEST(ApplicationFunctions, SettingsKeepNumbersAndOnlyBytesOfTheExactLength) {
  testsupport::TempDir dir;
  SetSettingsFolder(dir.path() + "/user");
  EXPECT_EQ(GetSettingInt("Test.Number", 17), 17);
  ASSERT_TRUE(SetSettingInt("Test.Number", -5));
  // The fallback is 17 again, so reading -5 proves that the stored value wins and keeps its sign.
  EXPECT_EQ(GetSettingInt("Test.Number", 17), -5);
  const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(SetSettingBinary("Test.Bytes", bytes, sizeof bytes));
  uint8_t out[8];
  // 0xEE is none of the stored bytes 1 to 6, so any write into the buffer shows.
  std::memset(out, 0xEE, sizeof out);
  // A value of another length is not read, and the buffer is left alone.
  for (uint32_t length : {5u, 7u, 8u}) {
    EXPECT_FALSE(GetSettingBinary("Test.Bytes", out, length)) << length;
    for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  }
  ASSERT_TRUE(GetSettingBinary("Test.Bytes", out, 6));
  EXPECT_EQ(std::memcmp(out, bytes, 6), 0);
  // Two bytes lie beyond the six asked for; the first still holding 0xEE shows that the read
  // stopped at the value's end.
  EXPECT_EQ(out[6], 0xEE);
  EXPECT_FALSE(GetSettingBinary("Test.Missing", out, 6));
  FlushSettings();
}

TEST(ApplicationFunctions, PackedTextsOpenAsWebAndMailAddresses) {
  LaunchRecorder launches;
  TextBuffer buffer;
  struct Case {
    const char* text;
    bool mail;
    const char* opened;  // null: nothing
  } cases[] = {{"", false, nullptr},
               {"", true, nullptr},
               {"example.org/a b", false, "http://example.org/a b"},
               {"https://example.org", false, "https://example.org"},
               {"ftp://files.example.org", false, "ftp://files.example.org"},
               {"anna@example.org", true, "mailto:anna@example.org"},
               {"MAILTO:anna@example.org", true, "MAILTO:anna@example.org"},
               {"Zoë@example.org", true, "mailto:Zoë@example.org"}};
  for (const Case& c : cases) {
    // One recorder serves all cases, so each starts with an empty list.
    launches.targets.clear();
    const std::string packed = Packed(c.text, buffer);
    EXPECT_EQ(c.mail ? SendMailTo(packed.c_str()) : OpenUrlMarked(packed.c_str()), 0u) << c.text;
    if (c.opened) { EXPECT_EQ(launches.targets, std::vector<std::string>{c.opened}) << c.text; }
    else { EXPECT_TRUE(launches.targets.empty()) << c.text; }
  }
  launches.targets.clear();
  EXPECT_EQ(OpenUrlMarked(nullptr), 0u);
  EXPECT_EQ(SendMailTo(nullptr), 0u);
  EXPECT_TRUE(launches.targets.empty());
}

TEST(ApplicationFunctions, ADocumentLinkWithoutAnEditorOpensNothing) {
  LaunchRecorder launches;
  MessageBoxRecorder boxes(IDOK);
  // A document of the program is never handed to the desktop, even when
  // it cannot be opened here; an empty link is nothing at all.
  EXPECT_FALSE(OpenHyperlink(u"/nowhere/tree.zql?id=I1"));
  EXPECT_FALSE(OpenHyperlink(u"/nowhere/Tree.ZQL#Start"));
  EXPECT_FALSE(OpenHyperlink(u""));
  EXPECT_FALSE(OpenHyperlinkFrom(u"", kHyperlinkRecord, nullptr, u"link"));
  EXPECT_TRUE(launches.targets.empty());
  // A web address goes to the launcher even though it ends in ".zql". It also shows that the
  // recorder was listening while the calls above left it empty.
  EXPECT_TRUE(OpenHyperlink(u"https://example.org/tree.zql"));
  EXPECT_EQ(launches.targets, std::vector<std::string>{"https://example.org/tree.zql"});
}

TEST(ApplicationFunctions, SettingsSectionKeysAreMadeOnlyWhenAsked) {
  testsupport::TempDir dir;
  SetSettingsFolder(dir.path() + "/user");
  EXPECT_EQ(GetSettingsSectionKey("Test Section"), nullptr);
  HKEY made = GetSettingsSectionKey("Test Section", true);
  ASSERT_NE(made, nullptr);
  // The caller owns the returned key and closes it; the lookup that follows must then find the
  // section without the create flag.
  RegCloseKey(made);
  HKEY read = GetSettingsSectionKey("Test Section");
  EXPECT_NE(read, nullptr);
  RegCloseKey(read);
  // Even with the create flag, a null or empty name gives no key. The cast is needed because a
  // braced list of nullptr and "" has no common type to deduce.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) EXPECT_EQ(GetSettingsSectionKey(name, true), nullptr);
  FlushSettings();
}

TEST(ApplicationFunctions, ProgramFolderFilesOpenThroughTheLauncher) {
  // The program folder is not a temporary one of this test, so the process id keeps runs side by
  // side from sharing a file.
  const std::string name = "zq-open-test-" + std::to_string(::getpid()) + ".txt";
  const std::string path = MakeProgramFolderPath(name);
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("manual", f);
    std::fclose(f);
  }
  LaunchRecorder launcher;
  EXPECT_EQ(OpenProgramFolderFile(name.c_str()), 0u);
  ASSERT_EQ(launcher.targets.size(), 1u);
  EXPECT_EQ(launcher.targets[0], path);
  // With the file gone, the same name now serves as the missing file in the calls below.
  std::remove(path.c_str());
  // A missing file or no name never reaches the desktop; reporting the
  // failure tells the user once.
  EXPECT_NE(OpenProgramFolderFile(name.c_str()), 0u);
  EXPECT_NE(OpenProgramFolderFile(""), 0u);
  MessageBoxRecorder boxes;
  EXPECT_NE(OpenProgramFolderFile(name.c_str(), kOpenReportFailure), 0u);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  // The one target is still that of the successful opening, so none of the three failures added
  // another.
  EXPECT_EQ(launcher.targets.size(), 1u);
}
