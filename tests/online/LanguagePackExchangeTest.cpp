// The exchange of the current language's pack with the web service's
// stand-in: who is asked what and which requests go out, what a received
// pack may replace, and what an upload leaves on disk.

#include "online/LanguagePackExchange.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationStore.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "online/WebService.h"
#include "platform/WinTypes.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using testsupport::JsonText;
using testsupport::SoapMock;

// The mock is built on the first call and then shared by the tests of this program, so its script
// and its record outlive a test. SetUp clears only the record; each test sets the script it needs.
SoapMock& LpxSoap() {
  static SoapMock mock;
  return mock;
}

// A French pack with `messages` translated messages (each some 60 bytes of
// text), at a version (none when 0).
std::string LpxPack(int messages, int version, const char* root = "ZarquelLanguagePack") {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + std::string(root) + " Language=\"FR\"";
  if (version) xml += " Version=\"" + std::to_string(version) + "\"";
  xml += ">\n<MenuItems><Item ID=\"FileNew\" T=\"&amp;Nouveau\"/></MenuItems>\n<Messages>";
  // Numbering starts at 0, so a pack of 20 messages ends with msgLpx19 and one of 25 with
  // msgLpx24. The tests look these last ids up to tell which pack is in force.
  for (int i = 0; i < messages; ++i)
    xml += "<M ID=\"msgLpx" + std::to_string(i) + "\" T=\"Texte traduit num\xC3\xA9ro " + std::to_string(i) + "\"/>";
  // The root's end tag is the last "</" in the text, which the "unclosed root" case relies on when
  // it cuts the pack there.
  return xml + "</Messages>\n</" + root + ">\n";
}

// Builds one scripted answer: the XML, led by a zero error code, becomes a JSON string so that its
// quotes and line breaks survive inside the script.
std::string LpxAnswer(const std::string& inner) { return "{\"result\":" + JsonText("<ErrorCode>0</ErrorCode>" + inner) + "}"; }

// Lets a whole pack travel as the text of one element instead of as nested markup. The pack's own
// "&amp;Nouveau" becomes "&amp;amp;Nouveau", and decoding it once gives the original back. Going
// character by character keeps the ampersands it adds from being escaped again.
std::string LpxEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '&') out += "&amp;";
    else if (c == '>') out += "&gt;";
    else out.push_back(c);
  }
  return out;
}

struct LpxRequest {
  std::string operation;
  std::string body;
};

// Turns the mock's record into plain values in document order. The strings are copied because the
// attribute and body pointers belong to the local document, and an absent one becomes an empty
// string, since building a std::string from null is undefined.
std::vector<LpxRequest> LpxRequests(const SoapMock& mock) {
  XmlDocument doc;
  mock.ReadRecord(doc);
  std::vector<LpxRequest> out;
  for (const XmlNode* n = doc.Root()->firstChild; n; n = n->next) {
    if (!n->NameIs("Request")) continue;
    const char* op = n->GetAttribute("operation");
    const char* body = n->GetChildValue("Body");
    out.push_back({op ? op : "", body ? body : ""});
  }
  return out;
}

// Hashes the file with the external md5sum, whose output begins with 32 hex digits. They are put
// in upper case because one test searches for this text in the cache index, and that search is
// case-sensitive.
std::string LpxMd5(const std::string& path) {
  const auto r = testsupport::RunCommand("md5sum " + testsupport::ShellQuote(path) + " 2>&1");
  std::string hex = r.output.substr(0, 32);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

std::string LpxLogText() {
  LogControl* log = GetMessageLogEdit();
  return log ? U16ToUtf8(log->Text().c_str()) : "";
}

// Gives each test its own folders, account, permissions and run state, and points the web session
// at the mock. These settings are global to the process, so whatever SetUp changes here has to be
// undone in TearDown or it would leak into the next test.
class LanguagePackExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/settings");
    SetMachineSettingsFolder(dir.path() + "/machine");
    std::filesystem::create_directories(dir.path() + "/user");
    SetLanguageFolders("", dir.path() + "/user");
    ResetAccountInMemory();
    // The folders are redirected before this save. A fatal failure here makes GoogleTest skip the
    // test body but still run TearDown.
    ASSERT_EQ(SaveAccount(u"ann@example.org", u"Secret-7"), 0u);
    // The default options cap an answer's body at 4 << 20, that is 4,194,304 bytes. The oversized
    // pack in ABrokenPackChangesNothing depends on that cap.
    options = std::make_unique<onlinetest::TestOptions>();
    previousPrompt = SetAccountPasswordPrompt(nullptr);
    SoapMock& mock = LpxSoap();
    ASSERT_TRUE(mock.Running()) << mock.Why();
    InternetSession::SetServerOverride(mock.Url());
    mock.ClearRecord();
    // The callback holds a pointer to this fixture, so it must be taken out again before the
    // fixture is destroyed.
    SetLanguagePackExchangeHooks({[this] { ++retranslations; }, nullptr});
    LanguagePackRun() = {};
    SetOptionalDialogs(0);
    if (LogControl* log = GetMessageLogEdit()) log->Clear();
  }
  void TearDown() override {
    // Done first, so that the language change further down cannot call back into the test and no
    // hook outlives the object it points to.
    SetLanguagePackExchangeHooks({});
    LanguagePackRun() = {};
    SetAccountPasswordPrompt(previousPrompt);
    options.reset();
    InternetSession::SetServerOverride("");
    ResetAccountInMemory();
    // English comes back while the temporary folders are still set. They also still exist when the
    // settings are flushed, because the directory member is destroyed only after TearDown.
    SelectLanguage("EN", kSelectReload);
    SetLanguageFolders("", "");
    FlushSettings();
  }
  std::string PackPath() const { return dir.path() + "/user/FR.xml"; }
  // French in force from a pack on disk, at a version the service gave.
  void UseFrench(int messages, int32_t version) {
    // A negative version writes a pack without a Version attribute; the number itself is set on
    // the loaded dictionary at the end.
    testsupport::WriteFile(PackPath(), LpxPack(messages, version > 0 ? version : 0));
    // The list is reset after the file is written and before the language is selected, so that the
    // selection works from the new file and not from what an earlier case left.
    ResetLanguageList();
    SelectLanguage("FR", kSelectReload);
    ASSERT_NE(GetCurrentDictionary(), nullptr);
    // Set after loading, so that a test starts from exactly the version it names, whatever the
    // load made of the file.
    SetCurrentPackVersion(version);
  }
  // A change made with the translation editor.
  static void EditFrench() {
    CLanguageDictionary* pack = EditCurrentDictionary();
    ASSERT_NE(pack, nullptr);
    // This French sentence is the marker of the edit: the tests look for it in the saved file, in
    // the dictionary and in the upload's body.
    StoreMessageTextValue(*pack, DefaultDictionary(), "msgErrorFileDiskFull", "Le disque est plein.");
    ASSERT_TRUE(pack->IsEdited());
  }

  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
  AccountPromptFn previousPrompt = nullptr;
  int retranslations = 0;
};

TEST_F(LanguagePackExchangeTest, QuestionsPermissionsAndRequests) {
  constexpr int kNone = 0;
  // The fields up to the button pressed describe the state before the call and the call itself;
  // the ones after it are what must be observed.
  struct Case {
    const char* what;
    const char* language;  // "EN" or "FR"
    int messages;          // pack size: 2 is under the upload threshold, 20 above
    int32_t version;
    bool edited;
    uint32_t bits;
    bool askedDownload, askedUpload, fromMenu;
    const char* operation;
    int answer;  // the button pressed on a question
    int questions;
    const char* questionHas;  // part of the question's text
    const char* sent;         // the operation that went out, "" for none
    PackExchangeOutcome outcome;
    uint32_t bitsAfter;
    bool askedDownloadAfter, askedUploadAfter;
  };
  using O = PackExchangeOutcome;
  // The rows pin down how an answer is remembered. Yes sets the permission bit and the asked flag,
  // No sets only the flag, and Cancel sets neither. In the row where edits turn a check into an
  // upload, the bits go from downloads alone to downloads and uploads, askedUpload becomes true
  // and askedDownload stays false, because that question was never put.
  const Case cases[] = {
      {"English does nothing", "EN", 0, 0, false, 0, false, false, false, kOpLanguagePackGet, IDYES, 0, "", "",
       O::kNothingToDo, 0, false, false},
      {"download allowed: no question", "FR", 20, 3, false, kOptionalPackDownloads, false, false, false,
       kOpLanguagePackGet, kNone, 0, "", kOpLanguagePackGet, O::kAlreadyCurrent, kOptionalPackDownloads, false, false},
      {"Yes allows and remembers", "FR", 20, 3, false, 0, false, false, false, kOpLanguagePackGet, IDYES, 1,
       "translate Zarquel in French", kOpLanguagePackGet, O::kAlreadyCurrent, kOptionalPackDownloads, true, false},
      {"from the menu: the update text", "FR", 20, 3, false, 0, false, false, true, kOpLanguagePackGet, IDYES, 1,
       "display Zarquel in French", kOpLanguagePackGet, O::kAlreadyCurrent, kOptionalPackDownloads, true, false},
      {"No: nothing sent, not asked again", "FR", 20, 3, false, 0, false, false, false, kOpLanguagePackGet, IDNO, 1,
       "French language pack", "", O::kDeclined, 0, true, false},
      {"Cancel: asked again next time", "FR", 20, 3, false, 0, false, false, false, kOpLanguagePackGet, IDCANCEL, 1,
       "French", "", O::kDeclined, 0, false, false},
      {"asked already this run", "FR", 20, 3, false, 0, true, false, false, kOpLanguagePackGet, IDYES, 0, "", "",
       O::kNotAllowed, 0, true, false},
      {"an update of an unedited pack does nothing", "FR", 20, 3, false, kOptionalPackUploads, false, false, false,
       kOpLanguagePackUpdate, kNone, 0, "", "", O::kNothingToDo, kOptionalPackUploads, false, false},
      {"a changed file turns the check into an upload", "FR", 20, -1, false, kOptionalPackUploads, false, false,
       false, kOpLanguagePackGet, kNone, 0, "", kOpLanguagePackUpdate, O::kUploaded, kOptionalPackUploads, false,
       false},
      {"edits turn the check into the upload question", "FR", 20, 3, true, kOptionalPackDownloads, false, false,
       false, kOpLanguagePackGet, IDYES, 1, "upload your modifications", kOpLanguagePackUpdate, O::kUploaded,
       kOptionalPackDownloads | kOptionalPackUploads, false, true},
      {"upload refused: kept here only", "FR", 20, 3, true, 0, false, false, false, kOpLanguagePackUpdate, IDNO, 1,
       "French", "", O::kDeclined, 0, false, true},
      {"upload cancelled: asked again", "FR", 20, 3, true, 0, false, false, false, kOpLanguagePackUpdate, IDCANCEL,
       1, "French", "", O::kDeclined, 0, false, false},
      {"small edit: saved without a question", "FR", 0, 3, true, 0, false, false, false, kOpLanguagePackUpdate, IDYES,
       0, "", "", O::kSavedLocally, 0, false, false},
      {"upload asked already: saved locally", "FR", 20, 3, true, 0, false, true, false, kOpLanguagePackUpdate, IDYES,
       0, "", "", O::kSavedLocally, 0, false, true},
  };
  SoapMock& mock = LpxSoap();
  // The check is answered with version 3, the one the rows hold, so it ends as already current.
  // One answer per operation serves all the rows that send it.
  mock.SetScript("{\"LanguagePackGet\":[" + LpxAnswer("<CurrentVersion>3</CurrentVersion>") +
                 "],\"LanguagePackUpdate\":[" + LpxAnswer("<CurrentVersion>4</CurrentVersion>") + "]}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.language) == "EN") {
      SelectLanguage("EN", kSelectReload);
    } else {
      // The pack is written and loaded afresh for each row, so a version or an edit left by the
      // row before has no effect.
      UseFrench(c.messages, c.version);
      if (c.edited) EditFrench();
    }
    // Cleared after the preparation, so that the record holds only what the call under test sends.
    mock.ClearRecord();
    SetOptionalDialogs(c.bits);
    LanguagePackRun() = {c.askedDownload, c.askedUpload, c.fromMenu};
    // A question no row planned for is answered with Cancel and still recorded, so the count below
    // exposes it.
    MessageBoxRecorder boxes(IDCANCEL);
    if (c.answer) boxes.QueueAnswer(c.answer);
    // No row expects kFailed, so an exchange that returns without setting the outcome fails the
    // comparison.
    PackExchangeOutcome outcome = O::kFailed;
    // Declining, having nothing to do and saving locally all count as success: the return value is
    // zero in every row, and only the outcome tells them apart.
    EXPECT_EQ(LanguagePackExchange(c.operation, &outcome), 0u);
    EXPECT_EQ(PackExchangeOutcomeName(outcome), std::string(PackExchangeOutcomeName(c.outcome)));
    ASSERT_EQ(static_cast<int>(boxes.boxes().size()), c.questions);
    if (c.questions) {
      EXPECT_NE(boxes.LastText().find(c.questionHas), std::string::npos) << boxes.LastText();
      // The mask keeps the button and icon bits, here 0x03 | 0x20 = 0x23, and ignores higher flags
      // such as the default button.
      EXPECT_EQ(boxes.boxes()[0].type & 0xFF, static_cast<uint32_t>(MB_YESNOCANCEL | MB_ICONQUESTION));
    }
    const auto requests = LpxRequests(mock);
    if (*c.sent) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].operation, c.sent);
      EXPECT_NE(requests[0].body.find("<Lang>FR</Lang>"), std::string::npos);
      // The number sent is the one the row started from: 3 for the edited pack, although a pending
      // edit is marked by a negative version, and -1 for the changed file.
      EXPECT_NE(requests[0].body.find("<Version>" + std::to_string(c.version) + "</Version>"), std::string::npos);
      // Only an upload carries the pack.
      EXPECT_EQ(requests[0].body.find("<LanguagePack>") != std::string::npos,
                std::string(c.sent) == kOpLanguagePackUpdate);
    } else {
      EXPECT_TRUE(requests.empty());
    }
    EXPECT_EQ(GetOptionalDialogs(), c.bitsAfter);
    EXPECT_EQ(LanguagePackRun().askedDownload, c.askedDownloadAfter);
    EXPECT_EQ(LanguagePackRun().askedUpload, c.askedUploadAfter);
    // An edit that was not sent stays pending, whatever the user answered.
    if (c.edited && !*c.sent) {
      ASSERT_NE(GetCurrentDictionary(), nullptr);
      // A version below zero is the mark of a pending edit. The text must also be in the file, so
      // that it is not lost with the running program.
      EXPECT_LT(GetCurrentDictionary()->GetVersion(), 0);
      EXPECT_NE(testsupport::ReadFile(PackPath()).find("Le disque est plein."), std::string::npos);
      EXPECT_STREQ(GetCurrentDictionary()->GetMessage("msgErrorFileDiskFull"), "Le disque est plein.");
    }
  }
}

TEST_F(LanguagePackExchangeTest, ABrokenPackChangesNothing) {
  const std::string full = LpxPack(40, 9);
  std::string huge = LpxPack(1, 9);
  // Adds 10 << 20 = 10,485,760 characters to an otherwise well-formed pack, so that its size alone
  // is the reason for the refusal.
  huge.insert(huge.find("</Messages>"), "<M ID=\"msgLpxHuge\" T=\"" + std::string(10u << 20, 'x') + "\"/>");
  struct Case {
    const char* what;
    std::string pack;
    PackExchangeOutcome outcome;
  };
  const Case cases[] = {
      {"truncated", full.substr(0, full.size() / 2), PackExchangeOutcome::kPackRefused},
      {"not XML", "this is no language pack", PackExchangeOutcome::kPackRefused},
      {"another root", LpxPack(3, 9, "SomethingElse"), PackExchangeOutcome::kPackRefused},
      {"unclosed root", full.substr(0, full.rfind("</")), PackExchangeOutcome::kPackRefused},
      // Beyond what an answer may hold: refused as it arrives.
      {"a 10 MB text", huge, PackExchangeOutcome::kFailed},
  };
  SoapMock& mock = LpxSoap();
  SetOptionalDialogs(kOptionalPackDownloads);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseFrench(20, 3);
    const std::string before = LpxMd5(PackPath());
    // Two failed hash commands could give equal output, such as empty text, and pass for an
    // unchanged file; the length check rules out the empty case.
    ASSERT_EQ(before.size(), 32u);
    // The address is kept to show later that the very same dictionary object is still in force,
    // not a reloaded copy with equal text.
    const CLanguageDictionary* dictionary = GetCurrentDictionary();
    if (LogControl* log = GetMessageLogEdit()) log->Clear();
    // The service announces version 9 against the local 3, so the exchange has a reason to take
    // the pack and must reject it on its content or size.
    mock.SetScript("{\"LanguagePackGet\":[" +
                   LpxAnswer("<CurrentVersion>9</CurrentVersion><LanguagePack>" + LpxEscaped(c.pack) + "</LanguagePack>") +
                   "]}");
    MessageBoxRecorder boxes;
    PackExchangeOutcome outcome{};
    EXPECT_NE(LanguagePackExchange(kOpLanguagePackGet, &outcome), 0u);
    EXPECT_EQ(PackExchangeOutcomeName(outcome), std::string(PackExchangeOutcomeName(c.outcome)));
    EXPECT_EQ(LpxMd5(PackPath()), before);
    EXPECT_EQ(GetCurrentDictionary(), dictionary);
    EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 3);
    EXPECT_STREQ(GetCurrentDictionary()->GetMessage("msgLpx19"), "Texte traduit num\xC3\xA9ro 19");
    // A refused pack must not leave a cache index behind either, since that would describe bytes
    // which were never installed.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/user/ZarquelCache.xml"));
    EXPECT_EQ(retranslations, 0);
    EXPECT_NE(LpxLogText().find("Unable to get the latest French language pack"), std::string::npos)
        << LpxLogText();
  }
}

TEST_F(LanguagePackExchangeTest, AGoodPackReplacesTheOldOneEverywhere) {
  UseFrench(20, 3);
  // Line breaks of an element's text reach the client as blanks.
  std::string newer = LpxPack(25, 9);
  // Without line breaks the text arrives exactly as written here, which lets the saved file be
  // compared byte for byte.
  std::erase(newer, '\n');
  LpxSoap().SetScript("{\"LanguagePackGet\":[" +
                      LpxAnswer("<CurrentVersion>9</CurrentVersion><LanguagePack>" + LpxEscaped(newer) +
                                "</LanguagePack>") +
                      "]}");
  SetOptionalDialogs(kOptionalPackDownloads);
  PackExchangeOutcome outcome{};
  EXPECT_EQ(LanguagePackExchange(kOpLanguagePackGet, &outcome), 0u);
  EXPECT_EQ(outcome, PackExchangeOutcome::kDownloaded);
  EXPECT_EQ(testsupport::ReadFile(PackPath()), newer);
  // Only the new pack has this id; the old one ended at msgLpx19.
  EXPECT_STREQ(GetCurrentDictionary()->GetMessage("msgLpx24"), "Texte traduit num\xC3\xA9ro 24");
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 9);
  EXPECT_EQ(retranslations, 1);
  // The cache index knows the downloaded bytes: loading the pack again finds
  // it unchanged, so it is not taken for an edit.
  EXPECT_NE(testsupport::ReadFile(dir.path() + "/user/ZarquelCache.xml").find(LpxMd5(PackPath())),
            std::string::npos);
  // Forces a fresh load from disk, so the version checked next comes from the file and the index,
  // not from the dictionary already in memory.
  ResetLanguageList();
  SelectLanguage("FR", kSelectReload);
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 9);
}

TEST_F(LanguagePackExchangeTest, AnUploadStampsTheNewVersionAndFailuresKeepTheEdits) {
  SetOptionalDialogs(kOptionalPackUploads);
  SoapMock& mock = LpxSoap();
  // A refused upload: shown, the edit still pending, the file untouched.
  UseFrench(20, 3);
  EditFrench();
  // Taken after the edit, so the later comparison covers the failed upload alone.
  const std::string before = LpxMd5(PackPath());
  mock.SetScript("{\"LanguagePackUpdate\":[{\"status\":500,\"body\":\"oops\"}]}");
  PackExchangeOutcome outcome{};
  EXPECT_NE(LanguagePackExchange(kOpLanguagePackUpdate, &outcome), 0u);
  EXPECT_EQ(outcome, PackExchangeOutcome::kFailed);
  EXPECT_NE(LpxLogText().find("Unable to update (upload) the French language pack"), std::string::npos)
      << LpxLogText();
  EXPECT_EQ(LpxMd5(PackPath()), before);
  EXPECT_TRUE(GetCurrentDictionary()->IsEdited());

  // Taken: the version the service gave goes into the pack, which is saved
  // unedited; the account went with it.
  mock.ClearRecord();
  // The edit is not made again: the second attempt succeeds only if the failed one left it
  // pending.
  mock.SetScript("{\"LanguagePackUpdate\":[" + LpxAnswer("<CurrentVersion>8</CurrentVersion>") + "]}");
  EXPECT_EQ(LanguagePackExchange(kOpLanguagePackUpdate, &outcome), 0u);
  EXPECT_EQ(outcome, PackExchangeOutcome::kUploaded);
  EXPECT_FALSE(GetCurrentDictionary()->IsEdited());
  EXPECT_EQ(GetCurrentDictionary()->GetVersion(), 8);
  // The file is read back because the new version and the edit must both have reached the disk,
  // not just the dictionary in memory.
  const std::string saved = testsupport::ReadFile(PackPath());
  EXPECT_NE(saved.find("Version=\"8\""), std::string::npos) << saved.substr(0, 200);
  EXPECT_NE(saved.find("Le disque est plein."), std::string::npos);
  const auto requests = LpxRequests(mock);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("ann@example.org"), std::string::npos);
  EXPECT_NE(requests[0].body.find("Le disque est plein."), std::string::npos);
}

TEST_F(LanguagePackExchangeTest, TheListingKeepsOnlyPlainCodes) {
  SoapMock& mock = LpxSoap();
  // Of the four rows, the one whose code contains dots and slashes and the one without a code are
  // dropped. PT-BR stays, so a hyphen is accepted, and its unreadable version "x" counts as 0
  // instead of costing the row.
  mock.SetScript(
      "{\"LanguagePackListing\":[" +
      LpxAnswer("<L><Lang>FR</Lang><Completion>87</Completion><Version>12</Version></L>"
                "<L><Lang>../../etc/x</Lang><Completion>5</Completion><Version>1</Version></L>"
                "<L><Lang>PT-BR</Lang><Completion>40</Completion><Version>x</Version></L><L><Completion>3</Completion></L>") +
      "]}");
  std::vector<LanguageListingRow> rows;
  ASSERT_EQ(FetchLanguageListing(rows), 0u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].code, "FR");
  EXPECT_EQ(rows[0].completion, 87);
  EXPECT_EQ(rows[0].version, 12);
  EXPECT_EQ(rows[1].code, "PT-BR");
  EXPECT_EQ(rows[1].version, 0);
  EXPECT_EQ(LastLanguageListing().size(), 2u);

  mock.SetScript("{\"LanguagePackListing\":[{\"status\":404,\"body\":\"gone\"}]}");
  // The vector still holds the two rows of the first call, so finding it empty shows that a failed
  // fetch clears it and leaves no stale listing.
  EXPECT_NE(FetchLanguageListing(rows), 0u);
  EXPECT_TRUE(rows.empty());
  EXPECT_NE(LpxLogText().find("completion status"), std::string::npos);
}

}  // namespace
