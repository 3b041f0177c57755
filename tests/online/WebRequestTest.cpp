// The envelope the service reads, byte for byte, and the account that goes
// with it: what the user's settings keep of it and who may read them.

#include "online/WebRequest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "online/Account.h"
#include "foundation/text/Unicode.h"
#include "support/TestSupport.h"

namespace {

// Builds request envelopes through WebRequest and compares the whole text of View() with literals,
// then saves accounts and reads them back from the settings file. A request starts with Begin,
// takes its parameters in order and is closed by End or by AddUsageAndEnd, which also appends the
// account block. That block is filled from the stored account and settings, so a test that expects
// values there saves them before closing the request. The account is state shared by the whole
// process, so the fixture resets it around a test and keeps its settings in a temporary folder.
const std::string kHead =
    "<?xml version='1.0' encoding='utf-8'?><soap12:Envelope "
    "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema' "
    "xmlns:soap12='http://www.w3.org/2003/05/soap-envelope'>  <soap12:Body>    ";

// Settings of the test's own, and an account forgotten before and after.
class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
  }
  void TearDown() override {
    // Runs while dir still exists, because the fixture's members are destroyed after TearDown; the
    // flush therefore still has a folder to write into.
    ResetAccountInMemory();
    FlushSettings();
  }
  testsupport::TempDir dir;
};

// xmllint, a parser nobody here wrote, reads the request as well-formed.
void ExpectWellFormed(const std::string& text, const std::string& folder) {
  const std::string path = folder + "/request.xml";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path, std::ios::binary) << text;
  // A missing xmllint also gives a nonzero status, so the check then fails instead of passing
  // unnoticed.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0) << text;
}

TEST_F(AccountTest, LoginEnvelopeByteForByte) {
  WebRequest request;
  request.Begin("Login");
  request.AddParamWide("Username", u"ann@example.org");
  // Holds the five characters that XML has predefined entities for; the apostrophe is expected as
  // a numeric reference, the other four by name.
  request.AddParamWide("Password", u"p<&>'\"w");
  request.End();
  EXPECT_EQ(std::string(request.View()),
            kHead +
                "<Login xmlns='http://services.zarquel.com/ws/'> <Username>ann@example.org</Username> "
                "<Password>p&lt;&amp;&gt;&#39;&quot;w</Password>    </Login>  </soap12:Body></soap12:Envelope>");
  EXPECT_EQ(request.Endpoint(), "ws.asmx");
  EXPECT_EQ(request.Operation(), "Login");
  ExpectWellFormed(std::string(request.View()), dir.path());
}

TEST_F(AccountTest, EveryWriterWithTheAccountBlock) {
  // Stored before the request is built, since Computer is read twice: by AddParamSetting and again
  // for the Usage block.
  WriteAccountSetting("Computer", u"desk <1>");
  WriteAccountSetting("FirstName", u"Zoë");
  SetRememberPassword(true);
  ASSERT_EQ(SaveAccount(u"ann@example.org", u"Zebra&1"), 0u);
  // The small values pin the form: 0x01 and 0x0A must come out as 01 and 0A, two upper-case digits
  // to a byte.
  const uint8_t digest[16] = {0x00, 0x01, 0x0A, 0xFF, 0x10, 0x20, 0x30, 0x40,
                              0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0};
  WebRequest request;
  request.Begin("Everything");
  request.AddParam("Utf8", "a<b & \"c\"");
  request.AddParam("Empty", "");
  request.AddParamWide("Wide", u"Ünïcode 'q'");
  request.AddParamMarked("Marked", "plain & simple");
  // Written as a subtraction because 2147483648 does not fit an int.
  request.AddParamInt("Int", -2147483647 - 1);
  // This is 2 to the 53rd plus 1, which a double cannot hold; a detour through floating point
  // would end in 992.
  request.AddParamInt64("Int64", 9007199254740993LL);
  request.AddParamHex16("Hex", digest);
  request.AddParamSetting("Computer");
  // A setting that does not exist still gives its element, with empty text.
  request.AddParamSetting("Missing");
  request.OpenElement("Users");
  request.AddChecksum(3, digest);
  request.CloseElement("Users");
  int prompts = 0;
  EXPECT_TRUE(request.AddUsageAndEnd([&] { return ++prompts, true; }));
  EXPECT_EQ(prompts, 0);  // the password is known
  EXPECT_EQ(std::string(request.View()),
            kHead +
                "<Everything xmlns='http://services.zarquel.com/ws/'> <Utf8>a&lt;b &amp; &quot;c&quot;</Utf8>"
                " <Empty></Empty> <Wide>Ünïcode &#39;q&#39;</Wide> <Marked>plain &amp; simple</Marked>"
                " <Int>-2147483648</Int> <Int64>9007199254740993</Int64>"
                " <Hex>00010AFF102030405060708090A0B0C0</Hex> <Computer>desk &lt;1&gt;</Computer>"
                " <Missing></Missing> <Users>  <Sum>3</Sum> <Checksum>00010AFF102030405060708090A0B0C0</Checksum>"
                " </Users>  <Usage>  <Email>ann@example.org</Email> <Password>Zebra&amp;1</Password>"
                " <Computer>desk &lt;1&gt;</Computer> <FirstName>Zoë</FirstName> <LastName></LastName>"
                " <Organization></Organization> <Language>EN</Language>"
                "<ProductVersion>3.0.0.7</ProductVersion> <Product>Zarquel 2016</Product>  </Usage>     "
                "</Everything>  </soap12:Body></soap12:Envelope>");
  ExpectWellFormed(std::string(request.View()), dir.path());

  // A new login replaces only the account's two texts, escaped; a
  // parameter named like them earlier in the request stays.
  const std::string before(request.View());
  ASSERT_TRUE(request.ReplaceAccountTexts(u"bob&co@example.org", u"new<pw>"));
  std::string expected = before;
  expected.replace(expected.find("<Email>ann@example.org"), 22, "<Email>bob&amp;co@example.org");
  expected.replace(expected.find("<Password>Zebra&amp;1"), 21, "<Password>new&lt;pw&gt;");
  EXPECT_EQ(std::string(request.View()), expected);
}

TEST_F(AccountTest, UsageAsksForAMissingPasswordOnce) {
  struct Case {
    bool confirm;
    bool expected;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    ResetAccountInMemory();
    int prompts = 0;
    WebRequest request;
    request.Begin("Op");
    // The prompt stores no password, yet its true is accepted as the answer without a second
    // question.
    EXPECT_EQ(request.AddUsageAndEnd([&] { return ++prompts, c.confirm; }), c.expected);
    EXPECT_EQ(prompts, 1);
    // Completed even when refused.
    EXPECT_NE(std::string(request.View()).find("</soap12:Envelope>"), std::string::npos);
  }
  WebRequest withoutPrompt;
  withoutPrompt.Begin("Op");
  // With no prompt to call, a missing password does not make the result false.
  EXPECT_TRUE(withoutPrompt.AddUsageAndEnd(nullptr));
}

TEST_F(AccountTest, StoredAccountIsPrivateAndReadBack) {
  struct Case {
    const char16_t* password;
    bool remember;
    const char16_t* readBack;
  };
  // 'Z' is 0x5A: XORed it becomes a zero unit, which must not end the text.
  const Case cases[] = {
      {u"Zeta-ZZ", true, u"Zeta-ZZ"},
      {u"ünï©ode", true, u"ünï©ode"},
      {u"secret", false, u""},
      {u"0123456789012345678901234567890123456789", true, u"01234567890123456789012345678901"},
  };
  // The last row's 40 characters come back as their first 32, so a longer password is cut, not
  // refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(U16ToUtf8(c.password)));
    ResetAccountInMemory();
    // Set ahead of the save: with it off, the password does not survive the reset below and reads
    // back empty.
    SetRememberPassword(c.remember);
    ASSERT_EQ(SaveAccount(u"ann@example.org", c.password), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(UserSettings().FilePath().c_str(), &st), 0);
    // The mask drops the file-type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A new run reads what was stored.
    ResetAccountInMemory();
    EXPECT_EQ(U16ToUtf8(GetAccountEmail()), "ann@example.org");
    EXPECT_EQ(U16ToUtf8(GetAccountPassword()), U16ToUtf8(c.readBack));
    EXPECT_EQ(GetRememberPassword(), c.remember);
    // The file holds the stored form, never the password in clear.
    std::ifstream in(UserSettings().FilePath());
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (*c.readBack) { EXPECT_EQ(file.find(U16ToUtf8(c.password)), std::string::npos); }
  }
  // Nothing of the account reached the machine's settings.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/machine/settings.xml"));
}

TEST_F(AccountTest, ScrambleIsAFormatRoundTrip) {
  const std::u16string samples[] = {u"", u"Z", u"\u5A5A\u005A", u"p@ss w0rd"};
  for (const std::u16string& s : samples) {
    EXPECT_EQ(UnscramblePassword(ScramblePassword(s)), s);
    // A UTF-16 unit takes two bytes, zero units included: a lone Z gives two zero bytes.
    EXPECT_EQ(ScramblePassword(s).size(), s.size() * 2);
  }
  // 0x0041 XOR 0x005A is 0x001B, stored low byte first; the explicit length 2 keeps the zero byte
  // in the expected string.
  EXPECT_EQ(ScramblePassword(u"A"), std::string("\x1B\x00", 2));
}

}  // namespace
