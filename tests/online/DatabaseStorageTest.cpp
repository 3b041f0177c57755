// The storage server's operations and the inbox's files against the stand-in
// server: what each request carries and where it goes, what each answer
// becomes, and that names and addresses from a server never write outside
// the folder they were meant for.

#include "online/DatabaseStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/Unicode.h"
#include "online/Account.h"
#include "online/InternetSession.h"
#include "platform/Errors.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "tests/online/OnlineTestServers.h"

namespace {

using testsupport::JsonText;
using testsupport::ResultAnswer;
using testsupport::SoapMock;

// The function-local static is built on the first call and shared by the tests that ask for it, so
// requests and scripts from an earlier test are still there until Use clears the record and the
// test sets its own script.
SoapMock& Storage() {
  static SoapMock mock;
  return mock;
}


class DatabaseStorageTest : public ::testing::Test {
 protected:
  // Both settings folders are moved into the temporary folder before the account is reset and
  // saved, so the test account doesn't mix with settings of the machine the test runs on. The null
  // prompt keeps a test from waiting for a password, and the storage URL is forgotten because it
  // is kept for the run once read.
  void SetUp() override {
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    SetRememberPassword(true);
    SaveAccount(u"ann@example.org", u"pw-1");
    options = std::make_unique<onlinetest::TestOptions>(2000);
    previousPrompt = SetAccountPasswordPrompt(nullptr);
    ForgetDatabaseStorageUrl();
  }
  // Undoes the process-wide changes for the next test. The flush comes here because the temporary
  // folder is a member and still exists; it is removed only after TearDown has returned.
  void TearDown() override {
    SetAccountPasswordPrompt(previousPrompt);
    ForgetDatabaseStorageUrl();
    ResetAccountInMemory();
    FlushSettings();
  }
  // Points the storage URL at the mock through the profile, the way a user's setting would arrive.
  // The URL must be forgotten after the write, or a value read earlier in the run would still be
  // used. Only the record is cleared, so a script set before stays in force.
  SoapMock& Use(const char* path = "/db/storage.asmx") {
    SoapMock& mock = Storage();
    EXPECT_TRUE(mock.Running()) << mock.Why();
    mock.ClearRecord();
    const std::u16string url = Utf8ToU16(mock.Url("http", path));
    WriteProfileString(kProfileSettings, kDatabaseStorageUrlValue, url.c_str());
    ForgetDatabaseStorageUrl();
    return mock;
  }
  // Collects the record's request elements in the order they stand there and passes over other
  // children. The pointers lead into the record, so the document must outlive the returned list.
  static std::vector<const XmlNode*> Requests(const XmlDocument& record) {
    std::vector<const XmlNode*> out;
    for (const XmlNode* n = record.Root()->firstChild; n; n = n->next)
      if (n->NameIs("Request")) out.push_back(n);
    return out;
  }

  // Declared first and so destroyed last: the options below are gone before the folder is.
  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
  // The prompt that SetUp replaced, put back by TearDown.
  AccountPromptFn previousPrompt = nullptr;
};

TEST(StorageRows, FoldersFilesAndParent) {
  struct Case {
    const char* xml;
    bool read;
    bool folder;
    const char* name;
    int64_t size;
  };
  // A leading slash marks a folder and exactly one is taken off, so two slashes and x become the
  // name /x. The parent entry, two dots, counts as a folder without a slash. A missing size reads
  // as 0, and an element with neither ID nor name is no row.
  const Case cases[] = {
      {"<F><ID>1</ID><FileName>/Photos</FileName></F>", true, true, "Photos", 0},
      {"<F><ID>0</ID><FileName>..</FileName></F>", true, true, "..", 0},
      {"<F><ID>7</ID><FileName>a.zql</FileName><Size>2048</Size><DateCreated>2024-01-02</DateCreated></F>", true,
       false, "a.zql", 2048},
      {"<F><ID>8</ID><FileName>//x</FileName></F>", true, true, "/x", 0},
      {"<F><Comment>no id, no name</Comment></F>", false, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc;
    doc.SetTextCopy(c.xml, static_cast<int32_t>(std::strlen(c.xml)));
    ErrorInfo parse;
    ASSERT_EQ(doc.Parse(parse), 0u);
    StorageRow row;
    ASSERT_EQ(ReadStorageRow(doc.Root(), row), c.read);
    // For a refused element only the return value counts; what the row then holds is not checked.
    if (!c.read) continue;
    EXPECT_EQ(row.folder, c.folder);
    EXPECT_EQ(U16ToUtf8(row.name), c.name);
    EXPECT_EQ(row.size, c.size);
  }
}

TEST_F(DatabaseStorageTest, UrlReadOnceCutAndTrimmed) {
  // This first question already fixes the answer for the run, even though the setting is empty.
  // That is why the write on the next line goes unnoticed until the URL is forgotten.
  EXPECT_FALSE(HasDatabaseStorageUrl());
  WriteProfileString(kProfileSettings, kDatabaseStorageUrlValue, u"  http://127.0.0.1:9/db.asmx  ");
  EXPECT_FALSE(HasDatabaseStorageUrl()) << "kept for the run until forgotten";
  ForgetDatabaseStorageUrl();
  EXPECT_EQ(GetDatabaseStorageUrl(), "http://127.0.0.1:9/db.asmx");
  // Nine characters of address and 400 of path make 409, more than is kept, so the result must
  // have exactly the maximum length.
  const std::u16string longUrl = u"http://h/" + std::u16string(400, u'a');
  WriteProfileString(kProfileSettings, kDatabaseStorageUrlValue, longUrl.c_str());
  ForgetDatabaseStorageUrl();
  EXPECT_EQ(GetDatabaseStorageUrl().size(), static_cast<size_t>(kMaxDatabaseStorageUrl));
}

// Every operation goes to the storage URL's own path with its parameters in
// order and the account's block.
TEST_F(DatabaseStorageTest, OperationsCarryTheirParameters) {
  SoapMock& mock = Use();
  // Answers are keyed by operation. The star entry serves the four operations without their own:
  // rename, delete, folder creation and the attachment query, which need nothing from the answer
  // but a zero error code.
  mock.SetScript("{\"FilesList\":[" +
                 ResultAnswer("<File><ID>1</ID><FileName>/Photos</FileName></File><File><ID>7</ID><FileName>a.zql"
                        "</FileName><Size>10</Size></File><Other/>") +
                 "],\"FileOpen\":[" + ResultAnswer("<Data>&lt;Family/&gt;</Data><FileName>Remote.zql</FileName>") +
                 "],\"FileSave\":[" + ResultAnswer("id-42") + "],\"*\":[" + ResultAnswer("<ErrorCode>0</ErrorCode>") + "]}");
  struct Case {
    const char* operation;
    std::function<uint32_t(DatabaseCall&)> run;
    std::vector<std::string> parameters;
  };
  // The lambdas in the table below write into these by reference. They keep their values after the
  // loop, where the results are compared.
  std::vector<StorageRow> rows;
  std::string data;
  std::u16string name, newId;
  // Values with angle brackets, ampersands and quotes must arrive escaped, the saved document
  // included, since it travels as text inside the request. The folder's name is supplied by
  // StorageFolderCreate itself, as the call passes only the parent. A save without an ID still
  // sends an empty ID element.
  const Case cases[] = {
      {"FilesList", [&](DatabaseCall& c) { return StorageFilesList(c, u"F<1>", rows); }, {"<IDFolder>F&lt;1&gt;</IDFolder>"}},
      {"FileRename", [&](DatabaseCall& c) { return StorageFileRename(c, u"7", u"Tom & Ann"); },
       {"<ID>7</ID>", "<Name>Tom &amp; Ann</Name>"}},
      {"FileDelete", [&](DatabaseCall& c) { return StorageFileDelete(c, u"7"); }, {"<ID>7</ID>"}},
      {"FolderCreate", [&](DatabaseCall& c) { return StorageFolderCreate(c, u"1"); },
       {"<Name>New Folder</Name>", "<IdFolderParent>1</IdFolderParent>"}},
      {"FileOpen", [&](DatabaseCall& c) { return StorageFileOpen(c, u"7", u"1", data, name); },
       {"<ID>7</ID>", "<IdFolderParent>1</IdFolderParent>"}},
      {"FileSave", [&](DatabaseCall& c) { return StorageFileSave(c, u"", u"b.zql", u"1", "<Family a='1'/>", newId); },
       {"<ID></ID>", "<FileName>b.zql</FileName>", "<IDFolder>1</IDFolder>",
        "<Data>&lt;Family a=&#39;1&#39;/&gt;</Data>"}},
      {"AttachmentsQueryMissing", [&](DatabaseCall& c) { return StorageAttachmentsQueryMissing(c, "00FF 1234"); },
       {"<MD5s>00FF 1234</MD5s>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // With the record emptied for each operation, the count of exactly one request below also
    // shows that no operation sends twice.
    mock.ClearRecord();
    DatabaseCall call;
    ASSERT_EQ(c.run(call), 0u) << U16ToUtf8(call.Error().GetMessage());
    XmlDocument record;
    mock.ReadRecord(record);
    const std::vector<const XmlNode*> requests = Requests(record);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_STREQ(requests[0]->GetAttribute("path"), "/db/storage.asmx");
    EXPECT_STREQ(requests[0]->GetAttribute("operation"), c.operation);
    const std::string body = requests[0]->GetChildValue("Body");
    // The blank after the name matches the opening tag with its attributes and not a longer name
    // that begins alike. Searching from there keeps text earlier in the envelope from passing for
    // a parameter.
    size_t at = body.find(std::string("<") + c.operation + " ");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& parameter : c.parameters) {
      // Each search starts where the previous parameter was found, so one that was sent too early
      // is not found. After a miss the position stays put and the remaining parameters are still
      // checked.
      const size_t found = body.find(parameter, at);
      EXPECT_NE(found, std::string::npos) << parameter << " (in order) in " << body;
      if (found != std::string::npos) at = found;
    }
    EXPECT_LT(at, body.find("<Usage>")) << "the account's block comes last";
    EXPECT_NE(body.find("<Email>ann@example.org</Email>"), std::string::npos);
  }
  // The scripted listing has three elements, and the last has neither ID nor name, so two rows
  // remain.
  ASSERT_EQ(rows.size(), 2u) << "an element that is no row is skipped";
  EXPECT_TRUE(rows[0].folder);
  EXPECT_EQ(U16ToUtf8(rows[0].name), "Photos");
  EXPECT_EQ(U16ToUtf8(rows[1].id), "7");
  EXPECT_EQ(data, "<Family/>");
  EXPECT_EQ(U16ToUtf8(name), "Remote.zql");
  EXPECT_EQ(U16ToUtf8(newId), "id-42");
}

// A fault, an error node or an answer without what the operation needs is
// an error of that operation; nothing is taken from it.
TEST_F(DatabaseStorageTest, BadAnswersAreErrors) {
  SoapMock& mock = Use();
  // A SOAP 1.2 fault sent with status 500, as a server reports a failure outside the operation's
  // own answer.
  const std::string fault =
      "{\"status\":500,\"body\":" +
      JsonText("<?xml version='1.0'?><soap:Envelope xmlns:soap='http://www.w3.org/2003/05/soap-envelope'>"
               "<soap:Body><soap:Fault><soap:Reason><soap:Text>Storage is down</soap:Text></soap:Reason>"
               "</soap:Fault></soap:Body></soap:Envelope>") +
      "}";
  struct Case {
    const char* what;
    std::string answer;
    uint32_t code;  // 0: any error
  };
  const Case cases[] = {
      {"fault", fault, 0},
      {"error node", ResultAnswer("<Error><ErrorCode>1012</ErrorCode><ErrorName>NoSuchFile</ErrorName></Error>"), 0},
      {"no data", ResultAnswer("<FileName>a.zql</FileName>"), err::InvalidData},
      {"empty data", ResultAnswer("<Data></Data>"), err::InvalidData},
      {"not xml", "{\"body\":\"garbage\"}", 0},
  };
  // The same answer is scripted for opening and saving, so both operations must refuse every one
  // of these cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mock.SetScript("{\"FileOpen\":[" + c.answer + "],\"FileSave\":[" + c.answer + "]}");
    DatabaseCall open;
    // The marker text shows that a failed open empties the data and does not merely leave it
    // untouched. The new ID of the save is checked in the same way.
    std::string data = "left";
    std::u16string name = u"left";
    const uint32_t rc = StorageFileOpen(open, u"7", u"", data, name);
    EXPECT_NE(rc, 0u);
    if (c.code) { EXPECT_EQ(rc, c.code); }
    // The code is available in two places, the return value and the call's error, and they must
    // agree.
    EXPECT_EQ(open.Error().GetCode(), rc);
    EXPECT_TRUE(data.empty());
    DatabaseCall save;
    std::u16string newId = u"left";
    EXPECT_NE(StorageFileSave(save, u"", u"b.zql", u"", "<x/>", newId), 0u);
    EXPECT_TRUE(newId.empty());
  }
  // A save whose answer has no ID saved nothing the document could refer to.
  mock.SetScript("{\"FileSave\":[" + ResultAnswer("") + "]}");
  DatabaseCall save;
  std::u16string newId;
  EXPECT_EQ(StorageFileSave(save, u"", u"b.zql", u"", "<x/>", newId), err::InvalidData);
}

TEST_F(DatabaseStorageTest, UnreachableOrMissingStorageFailsTheFirstSend) {
  // No address at all, a port where nothing listens, and an address without a host. Each is handed
  // to the call directly, so the profile plays no part, and building the call reports nothing; the
  // error comes from the first operation.
  for (const std::string& url :
       {std::string(), "http://127.0.0.1:" + std::to_string(onlinetest::ClosedPort()) + "/db.asmx",
        std::string("http:///nohost")}) {
    SCOPED_TRACE(url);
    DatabaseCall call(url);
    std::vector<StorageRow> rows;
    const uint32_t rc = StorageFilesList(call, u"", rows);
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(call.Error().GetCode(), rc);
    EXPECT_TRUE(rows.empty());
  }
}

TEST(InboxNames, SafeLocalPathStaysInTheFolder) {
  const std::string folder = "/home/ann/My Zarquel Files";
  struct Case {
    const char16_t* name;
    const char* expected;  // null: any name inside the folder
  };
  // Only the part after the last slash or backslash survives, so dir/../../y.zql gives y.zql.
  // Backslashes count on every platform because the name may come from another system. Where
  // nothing usable is left, as with two dots or an empty name, a name must still be made up.
  const Case cases[] = {{u"a.zql", "a.zql"},          {u"../../x", "x"},     {u"/etc/passwd", "passwd"},
                        {u"..\\..\\win.ini", "win.ini"}, {u"..", nullptr},     {u"", nullptr},
                        {u"dir/../../y.zql", "y.zql"},  {u"Ünïcode fïle.zql", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.name));
    const std::string path = SafeLocalPath(folder, c.name);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. The leaf is then what follows the folder and its slash.
    ASSERT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    const std::string leaf = path.substr(folder.size() + 1);
    EXPECT_FALSE(leaf.empty());
    EXPECT_EQ(leaf.find('/'), std::string::npos);
    EXPECT_NE(leaf, "..");
    EXPECT_NE(leaf, ".");
    if (c.expected) { EXPECT_EQ(leaf, c.expected); }
  }
  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(SafeLocalPath(folder + "/", u"a.zql"), folder + "/a.zql");
}

TEST(InboxNames, OnlyWebAddressesAreDownloaded) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The scheme is compared without regard to case and must be complete, so httpx fails. It must
  // begin at the first character, which a leading space prevents, and a host has to follow, which
  // the address with three slashes lacks.
  const Case cases[] = {{"http://host/a.zql", true},  {"HTTPS://host/a", true},   {"file:///etc/passwd", false},
                        {"ftp://host/a.zql", false},  {"https:///x", false},      {"javascript:alert(1)", false},
                        {"", false},                  {" http://host/a", false},  {"httpx://host/", false}};
  for (const Case& c : cases) EXPECT_EQ(IsDownloadUrlAllowed(c.url), c.allowed) << c.url;
}

// The listing's rows fall into their groups; Open of a row writes inside the
// folder whatever name the server gives, and a row with a file:// address
// writes nothing.
TEST_F(DatabaseStorageTest, InboxListsGroupsAndDownloadsInside) {
  SoapMock& mock = Use();
  // The listing goes through the account's web service and not the storage URL, so that server has
  // to be redirected separately.
  InternetSession::SetServerOverride(mock.Url("http", "/svc/"));
  // The first row's name climbs out of the folder, the second has an address of a local file, and
  // the third has no file name, so its name must be taken from the end of its address.
  const std::string listing =
      "<FileInfo><ID>1</ID><Operation>File Received</Operation><SentToOrReceivedFrom>bob@example.org"
      "</SentToOrReceivedFrom><FileSize>12</FileSize><FileName>../../x.zql</FileName><DownloadUrl>" +
      mock.Url("http", "/files/evil") +
      "</DownloadUrl></FileInfo>"
      "<FileInfo><ID>2</ID><Operation>File Sent</Operation><SentToOrReceivedFrom>cy@example.org"
      "</SentToOrReceivedFrom><DownloadUrl>file:///etc/passwd</DownloadUrl></FileInfo>"
      "<FileInfo><ID>3</ID><Operation>Backup</Operation><DownloadUrl>" +
      mock.Url("http", "/files/Backup%20one.zql") + "</DownloadUrl><Comment>weekly</Comment></FileInfo>";
  mock.SetScript("{\"FileListing\":[" + ResultAnswer(listing) + "],\"evil\":[{\"body\":\"the file's bytes\"}]}");
  WebServiceCall call;
  std::vector<InboxRow> rows;
  ASSERT_EQ(InboxFileListing(call, nullptr, rows), 0u) << U16ToUtf8(call.Error().GetMessage());
  ASSERT_EQ(rows.size(), 3u);
  // The group follows from the operation's text, which also starts the title; the other person is
  // joined with "from" for received files and "to" for sent ones.
  EXPECT_EQ(rows[0].group, InboxGroup::kReceived);
  EXPECT_EQ(U16ToUtf8(rows[0].title), "File Received from bob@example.org");
  EXPECT_EQ(rows[1].group, InboxGroup::kSent);
  EXPECT_EQ(U16ToUtf8(rows[1].title), "File Sent to cy@example.org");
  EXPECT_EQ(rows[2].group, InboxGroup::kBackups);
  // The name is cut from the address as it stands, with its percent sign still encoded.
  EXPECT_EQ(U16ToUtf8(rows[2].fileName), "Backup%20one.zql");
  EXPECT_EQ(U16ToUtf8(rows[2].comment), "weekly");

  const std::string root = dir.path() + "/docs";
  const std::string folder = root + "/My Zarquel Files";
  ErrorInfo error;
  std::string local;
  // Neither folder has been created by the test, so a successful download also shows that missing
  // folders are made on the way.
  ASSERT_EQ(DownloadInboxFile(rows[0], folder, local, error), 0u) << U16ToUtf8(error.GetMessage());
  EXPECT_EQ(local, folder + "/x.zql");
  std::ifstream in(local, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "the file's bytes");

  ErrorInfo refused;
  std::string none = "left";
  // The address is refused before anything is written; the local path is emptied and the message
  // names the address, so the user can see what was turned down.
  EXPECT_EQ(DownloadInboxFile(rows[1], folder, none, refused), err::AccessDenied);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(U16ToUtf8(refused.GetMessage()).find("file:///etc/passwd"), std::string::npos);
  // Nothing but the one download was written anywhere under the test's
  // folder.
  std::vector<std::string> written;
  // The walk covers the parent of the target folder as well, so a partial file left beside the
  // download would also show up in the list.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) written.push_back(entry.path().string());
  EXPECT_EQ(written, std::vector<std::string>{local});
  // The override belongs to the process and not to the fixture, so without this later tests would
  // still talk to this mock.
  InternetSession::SetServerOverride("");
}

TEST_F(DatabaseStorageTest, BackupAndSendRequests) {
  // These requests are only built and never sent, so no server is needed. The Begin functions
  // leave the request open, which is why End comes before the text is looked at.
  WebRequest backup;
  BeginFileBackup(backup, u"a<b>.zql", u"week & day");
  backup.End();
  EXPECT_NE(backup.View().find("<FileBackup xmlns="), std::string::npos);
  EXPECT_NE(backup.View().find(" <FileName>a&lt;b&gt;.zql</FileName> <Comment>week &amp; day</Comment>"),
            std::string::npos);
  WebRequest send;
  BeginFileSendToUser(send, u"a.zql", u"bob@example.org", u"hi", u"Ann", u"Lee");
  send.End();
  // The expected text includes the blanks between elements, so this pins down the order of the
  // five parameters as well as their values.
  EXPECT_NE(send.View().find(" <FileName>a.zql</FileName> <User>bob@example.org</User> <Comment>hi</Comment> "
                             "<FirstName>Ann</FirstName> <LastName>Lee</LastName>"),
            std::string::npos)
      << send.View();
}

}  // namespace
