// The collaboration operations against the local web-service stand-in,
// which keeps one project in memory; two users on this machine synchronise
// two copies of one document through it.

#include "online/CollaborationService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "online/Account.h"
#include "online/CollaborationAttachment.h"
#include "online/CollaborationInfo.h"
#include "online/InternetSession.h"
#include "online/WebRequest.h"
#include "online/WebService.h"
#include "online/XmlIdentity.h"
#include "online/XmlTreeDiff.h"
#include "support/GeneratedDocuments.h"
#include "support/SoapMock.h"
#include "support/TestSupport.h"
#include "support/XmlParsing.h"
#include "tests/online/OnlineTestServers.h"
#include "tests/online/OrderedXml.h"

namespace {

using testsupport::JsonText;
using testsupport::SoapMock;

// The static local starts the mock on the first call and keeps it for the whole process, so the
// tests share one server, its script and its record. A test therefore has to set the script it
// depends on. SetUp clears the record but not the script.
SoapMock& SecureSoap() {
  static SoapMock mock(true);
  return mock;
}

// Collects the direct children of the root named Request, in document order. The pointers lead
// into record, so the result is valid only while that XmlDocument lives and is unchanged.
std::vector<const XmlNode*> RecordedRequests(const XmlDocument& record) {
  std::vector<const XmlNode*> out;
  for (const XmlNode* n = record.Root()->firstChild; n; n = n->next)
    if (n->NameIs("Request")) out.push_back(n);
  return out;
}

// A request without a Body reads as empty text. A std::string must not be built from a null
// pointer, and an empty body simply makes the later searches find nothing.
std::string RequestBody(const XmlNode* request) {
  const char* body = request->GetChildValue("Body");
  return body ? body : "";
}

// The service over TLS with the stand-in's certificate trusted, settings
// and accounts of the test's own.
class CollaborationServiceTest : public ::testing::Test {
 protected:
  // The settings folders are redirected before the in-memory account is reset and before a test
  // saves an account, so what a test stores goes below its own temporary folder.
  void SetUp() override {
    InstallDocumentModel();
    SetSettingsFolder(dir.path() + "/user");
    SetMachineSettingsFolder(dir.path() + "/machine");
    ResetAccountInMemory();
    options = std::make_unique<onlinetest::TestOptions>(4000);
    // This runs before the assertion on the mock because TearDown is still called after a fatal
    // failure in SetUp. By then previousPrompt must hold the real prompt, otherwise TearDown would
    // install null in its place. With a null prompt set, the tests have to supply the password
    // through SignIn.
    previousPrompt = SetAccountPasswordPrompt(nullptr);
    SoapMock& soap = SecureSoap();
    ASSERT_TRUE(soap.Running()) << soap.Why();
    // The current options are read, changed in one member and written back, so the other internet
    // options keep their values. Without the mock's certificate the https address used in the
    // override would not be trusted.
    InternetOptions trust = InternetSession::GetOptions();
    trust.trustedCertificates = soap.CertificatePath();
    InternetSession::SetOptions(trust);
    InternetSession::SetServerOverride(soap.Url("https"));
    SetRememberPassword(true);
    soap.ClearRecord();
  }
  // The member dir is destroyed only after TearDown has returned, so the settings are flushed
  // while the folder they belong to is still held.
  void TearDown() override {
    SetAccountPasswordPrompt(previousPrompt);
    options.reset();
    InternetSession::SetServerOverride("");
    ResetAccountInMemory();
    FlushSettings();
  }
  SoapMock& Soap() { return SecureSoap(); }
  // Switching users means calling this again: the former account is dropped from memory before the
  // new one is saved. A failed assertion here leaves SignIn but not the calling test, which goes
  // on and usually fails at its next service call.
  void SignIn(const char16_t* email, const char16_t* password) {
    ResetAccountInMemory();
    ASSERT_EQ(SaveAccount(email, password), 0u);
  }

  testsupport::TempDir dir;
  std::unique_ptr<onlinetest::TestOptions> options;
  AccountPromptFn previousPrompt = nullptr;
};

// Reads Data.xml out of a saved file. The buffer is used for both directions: it first holds the
// whole package and afterwards the extracted entry. The string is built with the explicit length,
// so it does not depend on a terminating zero.
std::string DataXmlOf(const std::string& path) {
  TextBuffer data;
  EXPECT_EQ(data.LoadFromFile(path.c_str(), false), 0u);
  ErrorInfo errors;
  EXPECT_EQ(ExtractPackageEntry(data, "Data.xml", errors), 0u);
  return std::string(data.CStr(), static_cast<size_t>(data.GetLength()));
}

// Ann starts the project with her document; Bob gets a copy of the file.
// Apart, Ann adds a person while Bob renames one and removes a family. Ann
// synchronises, then Bob (twice, with one more change), then Ann again:
// both files end with the same Data.xml, which holds every change.
TEST_F(CollaborationServiceTest, TwoUsersConvergeOnTheSameData) {
  Soap().SetScript("{\"project\":{\"id\":12,\"name\":\"Smiths\",\"epoch\":1}}");
  const std::string annPath = dir / "ann.zql";
  const std::string bobPath = dir / "bob.zql";
  LogControl log;
  {
    SignIn(u"ann@example.org", u"Ann-pw-1");
    CZarqDoc ann(&log);
    ann.SetGlobal(testsupport::MakeGeneratedDocument(9));
    CollaborationInfo info;
    // An empty time and version 0 describe a document that has not been synchronised yet. The
    // first synchronisation then has nothing to merge and uploads the document, which gives
    // version 1.
    ASSERT_EQ(info.Set("", 0), 0u);
    info.SetProjectId(12);
    // The project id reaches SynchroniseDocument through the document, not as an argument. SaveTo
    // must therefore come before the call.
    info.SaveTo(ann);
    WebServiceCall call(&log);
    SyncOutcome outcome;
    ASSERT_EQ(SynchroniseDocument(ann, call, outcome), 0u) << U16ToUtf8(call.Error().GetMessage());
    EXPECT_TRUE(outcome.uploaded);
    EXPECT_EQ(outcome.version, 1);
    ASSERT_TRUE(ann.SaveDocument(annPath.c_str()));
  }
  // The copy is made after the upload and the save, so both files start at version 1 with the same
  // last synchronised data. The later merges rest on this common base.
  std::filesystem::copy_file(annPath, bobPath);

  CZarqDoc ann(&log), bob(&log);
  ASSERT_TRUE(ann.OpenDocument(annPath.c_str()));
  ASSERT_TRUE(bob.OpenDocument(bobPath.c_str()));
  auto* added = new CIndividual;
  added->SetIdText("I77");
  ann.Global().AddToLists(added);
  ann.Global().SetPropertyFromText(*added, Props::Individual::kNameFirst, "Added-by-Ann");
  ASSERT_NE(bob.Global().FindObjectById("I3"), nullptr);
  bob.Global().SetPropertyFromText(*bob.Global().FindObjectById("I3"), Props::Individual::kNameFirst, "Renamed-by-Bob");
  IRuntimeObject* family = bob.Global().FindObjectById("F1");
  ASSERT_NE(family, nullptr);
  PtrArray gone;
  gone.SetSingle(family);
  bob.Global().RemoveObjects(gone);

  // Expected versions, traced: Ann holds 1 and uploads 2 with nothing to receive. Bob still holds
  // 1, receives 2 and uploads his merge as 3, then uploads one more change as 4. Ann holds 2,
  // receives what leads to 4 and has nothing of her own left, so no version 5 arises.
  struct Step {
    const char16_t* email;
    CZarqDoc* doc;
    int version;
    bool uploaded;
    bool received;
  };
  // Bob synchronises twice (the second time after one more change), so
  // that Ann catches up over two versions at once.
  const Step steps[] = {{u"ann@example.org", &ann, 2, true, false},
                        {u"bob@example.org", &bob, 3, true, true},
                        {u"bob@example.org", &bob, 4, true, false},
                        {u"ann@example.org", &ann, 4, false, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(U16ToUtf8(step.email) + " to version " + std::to_string(step.version));
    // The version alone would not pick out Bob's second turn, because Ann's last step also ends at
    // version 4. The change must be made before synchronising, or that step would have nothing to
    // upload.
    if (step.version == 4 && step.doc == &bob) {
      ASSERT_NE(bob.Global().FindObjectById("I5"), nullptr);
      bob.Global().SetPropertyFromText(*bob.Global().FindObjectById("I5"), Props::Individual::kNameLast, "Later-by-Bob");
    }
    SignIn(step.email, u"pw-of-a-user");
    // Clearing here makes requests[0] below the first request of this step. Without it the
    // requests of earlier steps would still be at the front of the record.
    Soap().ClearRecord();
    WebServiceCall call(&log);
    SyncOutcome outcome;
    ASSERT_EQ(SynchroniseDocument(*step.doc, call, outcome), 0u) << U16ToUtf8(call.Error().GetMessage());
    EXPECT_EQ(outcome.version, step.version);
    EXPECT_EQ(outcome.uploaded, step.uploaded);
    EXPECT_EQ(outcome.received, step.received);
    // Saving without a path writes back to the file the document was opened from. The comparison
    // after the loop reads the files, so a step that was not saved would be missing from it.
    ASSERT_TRUE(step.doc->SaveDocument());
    // The download names the data it was asked over by its digest; the
    // account travels only inside TLS.
    XmlDocument record;
    Soap().ReadRecord(record);
    const auto requests = RecordedRequests(record);
    ASSERT_FALSE(requests.empty());
    // The download comes first even when the user only has changes to send, since the merge needs
    // the server's newer data before anything is uploaded.
    EXPECT_STREQ(requests[0]->GetAttribute("operation"), "CollaborationProjectDownload");
    EXPECT_NE(RequestBody(requests[0]).find("<Sum>"), std::string::npos);
    EXPECT_NE(RequestBody(requests[0]).find("<Checksum>"), std::string::npos);
    for (const XmlNode* request : requests) {
      EXPECT_STREQ(request->GetAttribute("tls"), "1");
      EXPECT_NE(RequestBody(request).find("<Password>pw-of-a-user</Password>"), std::string::npos);
    }
  }
  const std::string annData = DataXmlOf(annPath);
  const std::string bobData = DataXmlOf(bobPath);
  // The texts are compared byte for byte, without any reordering, so the merge also has to give
  // both users the same order of elements.
  EXPECT_EQ(annData, bobData);
  EXPECT_NE(annData.find("Added-by-Ann"), std::string::npos);
  EXPECT_NE(annData.find("Renamed-by-Bob"), std::string::npos);
  EXPECT_NE(annData.find("Later-by-Bob"), std::string::npos);
  EXPECT_EQ(annData.find("ID=\"F1\""), std::string::npos);
  // Each keeps the server's data and version for the next time.
  CollaborationInfo info;
  ErrorInfo errors;
  ASSERT_EQ(info.LoadFrom(bob, errors), 0u);
  EXPECT_EQ(info.GetVersion(), 4);
  EXPECT_EQ(info.GetProjectId(), 12);
}

// A version made meanwhile by someone else: the upload is refused, and
// nothing of the document, its last synchronised data or its information
// changes.
TEST_F(CollaborationServiceTest, ARefusedUploadChangesNothing) {
  SignIn(u"ann@example.org", u"pw");
  // The canned answer replaces only the upload operation. The download still runs against the
  // project kept by the mock, so the synchronisation gets as far as the upload before it fails
  // with 1210.
  Soap().SetScript(
      "{\"project\":{\"id\":12,\"epoch\":2},\"CollaborationProjectUpload\":[{\"result\":"
      "\"<ErrorCode>1210</ErrorCode><ErrorName>VersionConflict</ErrorName><ErrorDescription>Newer</ErrorDescription>\"}]}");
  LogControl log;
  CZarqDoc doc(&log);
  doc.SetGlobal(testsupport::MakeGeneratedDocument(3));
  CollaborationInfo info;
  info.Set("then", 0);
  info.SetProjectId(12);
  info.SaveTo(doc);
  // The entry is copied into a string of its own. Keeping the returned pointer would compare the
  // entry with itself after the call.
  const std::string before = *doc.GetPackageEntry(CZarqDoc::kCollaborationInfoEntry);
  WebServiceCall call(&log);
  SyncOutcome outcome;
  EXPECT_NE(SynchroniseDocument(doc, call, outcome), 0u);
  EXPECT_EQ(ServerCodeOf(call.Error().GetCode()), 1210);
  EXPECT_EQ(*doc.GetPackageEntry(CZarqDoc::kCollaborationInfoEntry), before);
  // This document never had last synchronised data, so unchanged means that the entry is still
  // absent. An entry written before the upload was accepted would show up here.
  EXPECT_EQ(doc.GetPackageEntry(CZarqDoc::kDataLastSyncEntry), nullptr);
}

// A delta from the server that cannot be used leaves everything as it was.
TEST_F(CollaborationServiceTest, AnUnusableDownloadChangesNothing) {
  SignIn(u"ann@example.org", u"pw");
  // The three answers differ in kind: text that is no XML, a well-formed element that carries a
  // zqDeleted attribute, and a well-formed root named differently from the root of the stored
  // data.
  const std::string answers[] = {"not xml", "<Zarquel zqDeleted='N'/>", "<Other/>"};
  for (const std::string& delta : answers) {
    SCOPED_TRACE(delta);
    Soap().SetScript("{\"CollaborationProjectDownload\":[{\"result\":" +
                     JsonText("<ErrorCode>0</ErrorCode><Version>4</Version><XmlDelta>" +
                              std::string(delta == "not xml" ? "not xml" : "") + "</XmlDelta>") +
                     "}]}");
    // The well-formed answers are escaped so that XmlDelta contains them as text instead of child
    // elements: <Other/> travels as &lt;Other/&gt;. JsonText then quotes the whole answer for the
    // script. The script set above carries an empty delta for these two, so it has to be set
    // again.
    if (delta != "not xml") {
      std::string escaped;
      for (char c : delta) escaped += c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
      Soap().SetScript("{\"CollaborationProjectDownload\":[{\"result\":" +
                       JsonText("<ErrorCode>0</ErrorCode><Version>4</Version><XmlDelta>" + escaped + "</XmlDelta>") +
                       "}]}");
    }
    LogControl log;
    CZarqDoc doc(&log);
    doc.SetGlobal(testsupport::MakeGeneratedDocument(3));
    CollaborationInfo info;
    // The document says version 2 while the answer says version 4, so the delta counts as news
    // that has to be applied to the stored data.
    info.Set("then", 2);
    info.SetProjectId(12);
    info.SaveTo(doc);
    doc.SetPackageEntry(CZarqDoc::kDataLastSyncEntry, "<Zarquel/>");
    // Identities are given before the snapshot is taken. They are then part of both texts, and the
    // comparison shows only what the failed synchronisation itself changed.
    GiveCollaborationIdentities(doc.Global());
    TextBuffer before;
    ASSERT_TRUE(doc.Global().WriteXml(before));
    WebServiceCall call(&log);
    SyncOutcome outcome;
    EXPECT_NE(SynchroniseDocument(doc, call, outcome), 0u);
    EXPECT_NE(U16ToUtf8(call.Error().GetMessage()), "");
    TextBuffer after;
    ASSERT_TRUE(doc.Global().WriteXml(after));
    EXPECT_EQ(std::string(after.CStr()), std::string(before.CStr()));
    EXPECT_EQ(*doc.GetPackageEntry(CZarqDoc::kDataLastSyncEntry), "<Zarquel/>");
  }
}

// ------------------------------------------------- three users, 50 rounds

// The document's data as synchronisation compares it.
std::string DataOf(CZarqDoc& doc) {
  // Brings the live document into the same form as OrderedText gives for stored data, so that the
  // two can be compared as strings. Only this side strips the volatile elements: the comparison
  // holds because the synchronised data does not contain them.
  TextBuffer text;
  EXPECT_TRUE(doc.Global().WriteXml(text));
  XmlDocument data;
  ErrorInfo errors;
  EXPECT_EQ(testsupport::ParseOwn(data, std::string(text.CStr(), static_cast<size_t>(text.GetLength())), errors), 0u);
  StripVolatileElements(data.Root());
  return onlinetest::Ordered(data.Root());
}

// Nothing is stripped here, so a volatile element that got into the synchronised data makes the
// comparison with DataOf fail. The message shows at most 200 characters of a text that did not
// parse.
std::string OrderedText(const std::string& xml) {
  XmlDocument data;
  ErrorInfo errors;
  EXPECT_EQ(testsupport::ParseOwn(data, xml, errors), 0u) << xml.substr(0, 200);
  return onlinetest::Ordered(data.Root());
}

// First names by person, from data as Ordered writes it is awkward; read
// them from the document's own XML.
std::map<std::string, std::string> FirstNames(CZarqDoc& doc) {
  // Persons without an ID are left out, and a person without a first name is kept with an empty
  // one. A document without Individuals gives an empty map. Callers can so tell a removed person
  // (no entry) from an unnamed one.
  TextBuffer text;
  EXPECT_TRUE(doc.Global().WriteXml(text));
  XmlDocument data;
  ErrorInfo errors;
  EXPECT_EQ(testsupport::ParseOwn(data, std::string(text.CStr(), static_cast<size_t>(text.GetLength())), errors), 0u);
  std::map<std::string, std::string> names;
  const XmlNode* people = data.Root()->FindChild("Individuals");
  for (const XmlNode* p = people ? people->firstChild : nullptr; p; p = p->next) {
    const char* id = p->GetAttribute("ID");
    const XmlNode* first = p->FindPath("Name.First");
    if (id) names[id] = first && first->value ? first->value : "";
  }
  return names;
}

// Ann, Bob and Cy share one tree. Each round one of them makes a few
// changes (renaming people that the others rename too, adding people,
// sometimes removing one) and synchronises. After every synchronisation the
// user's data, the data as last synchronised and the server's data are the
// same; a change of the user's that did not survive was listed as a
// conflict naming the person and the field; and no name on the server ever
// goes back to an earlier value without a conflict being listed.
TEST_F(CollaborationServiceTest, ThreeUsersAgreeAfterFiftyRoundsOfConflictingEdits) {
  Soap().SetScript("{\"project\":{\"id\":21,\"name\":\"Three\",\"epoch\":5}}");
  // The seed is fixed, and the code takes random() % n directly. The standard prescribes the
  // output of mt19937 but not that of its distributions, so the same edits come up with each
  // standard library.
  const uint32_t seed = 21086;
  std::cout << "[ seed ] " << seed << "\n";
  std::mt19937 random(seed);
  LogControl log;
  const char16_t* emails[] = {u"ann@example.org", u"bob@example.org", u"cy@example.org"};
  const std::string paths[] = {dir / "ann.zql", dir / "bob.zql", dir / "cy.zql"};
  {
    SignIn(emails[0], u"pw");
    CZarqDoc ann(&log);
    ann.SetGlobal(testsupport::MakeGeneratedDocument(9));
    CollaborationInfo info;
    ASSERT_EQ(info.Set("", 0), 0u);
    info.SetProjectId(21);
    info.SaveTo(ann);
    WebServiceCall call(&log);
    SyncOutcome outcome;
    ASSERT_EQ(SynchroniseDocument(ann, call, outcome), 0u) << U16ToUtf8(call.Error().GetMessage());
    ASSERT_TRUE(ann.SaveDocument(paths[0].c_str()));
  }
  std::filesystem::copy_file(paths[0], paths[1]);
  std::filesystem::copy_file(paths[0], paths[2]);
  // Declared after log, so the documents are destroyed before the log whose address they were
  // given.
  std::vector<std::unique_ptr<CZarqDoc>> docs;
  for (const std::string& path : paths) {
    docs.push_back(std::make_unique<CZarqDoc>(&log));
    ASSERT_TRUE(docs.back()->OpenDocument(path.c_str()));
  }
  // Three users rename just these four people, which makes it likely that two of them change the
  // same name between synchronisations.
  const std::vector<std::string> shared = {"I1", "I2", "I3", "I4"};
  // Every value a name ever had on the server, in order.
  std::map<std::string, std::vector<std::string>> history;
  std::string rootName;
  // Asks for the project with no version and no data of its own, so the answer is a delta from
  // nothing. Applied to an empty root it gives the server's complete data. rootName is captured by
  // reference and must be filled before the first call. The request is made with the account
  // signed in at that moment.
  auto serverData = [&]() {
    WebServiceCall call(&log);
    CollaborationDownload all;
    EXPECT_EQ(CollaborationProjectDownload(call, 21, nullptr, nullptr, all), 0u) << U16ToUtf8(call.Error().GetMessage());
    XmlDocument data;
    ErrorInfo errors;
    EXPECT_EQ(testsupport::ParseOwn(data, "<" + rootName + "/>", errors), 0u);
    EXPECT_EQ(XmlTreeDiff::ApplyText(data.Root(), all.xmlDelta.data(), all.xmlDelta.size(), errors), 0u)
        << testsupport::Message(errors);
    return onlinetest::Ordered(data.Root());
  };
  {
    XmlDocument probe;
    ErrorInfo errors;
    ASSERT_EQ(testsupport::ParseOwn(probe, *docs[0]->GetPackageEntry(CZarqDoc::kDataLastSyncEntry), errors), 0u);
    rootName = probe.Root()->name;
  }
  // The names each user's document held after its last synchronisation.
  std::map<std::string, std::string> lastSeen[3];
  // Right after opening, the documents hold what the first synchronisation left, so these names
  // are a correct starting point for judging what a user has seen.
  for (size_t u = 0; u < 3; ++u) lastSeen[u] = FirstNames(*docs[u]);
  int conflictsSeen = 0, serial = 0;
  const int rounds = 50;
  // The loop runs 53 times. Rounds 0 to 49 pick a random user; rounds 50, 51 and 52 give users 0,
  // 1 and 2 one synchronisation without edits. Edits are synchronised in the round they are made,
  // so these last rounds only fetch, and the first of the three is not outdated by the other two.
  for (int round = 0; round <= rounds + 2; ++round) {
    const size_t who = static_cast<size_t>(round < rounds ? random() % 3 : round - rounds);
    CZarqDoc& doc = *docs[who];
    SCOPED_TRACE("round " + std::to_string(round) + ", " + U16ToUtf8(emails[who]));
    // This user's changes since the last synchronisation: person -> value.
    std::map<std::string, std::string> mine;
    for (int n = round < rounds ? 1 + static_cast<int>(random() % 3) : 0; n > 0; --n) {
      // Of the ten outcomes 0 to 6 rename a shared person, 7 and 8 add a person and 9 removes one.
      // A round makes one to three such changes.
      const uint32_t kind = random() % 10;
      if (kind < 7) {
        const std::string& id = shared[random() % shared.size()];
        IRuntimeObject* person = doc.Global().FindObjectById(id.c_str());
        if (!person) continue;
        // serial only ever rises and is common to all users, so a value is never handed out twice.
        // With serial at 4 and user 1 the name is N5-1. A value that turns up again later can
        // therefore only come from a merge, not from a new edit.
        const std::string value = "N" + std::to_string(++serial) + "-" + std::to_string(who);
        doc.Global().SetPropertyFromText(*person, Props::Individual::kNameFirst, value.c_str());
        // A second renaming of the same person in one round overwrites the first, so only the last
        // value is expected to survive.
        mine[id] = value;
      } else if (kind < 9) {
        auto* added = new CIndividual;
        // The id draws on the same counter as the names, so two users never add the same id while
        // apart. With serial at 7 the new person becomes I508.
        const std::string id = "I" + std::to_string(500 + ++serial);
        added->SetIdText(id.c_str());
        doc.Global().AddToLists(added);
        doc.Global().SetPropertyFromText(*added, Props::Individual::kNameFirst, ("Added " + id).c_str());
      } else {
        // Someone else's newcomer leaves again.
        const auto names = FirstNames(doc);
        for (const auto& [id, name] : names) {
          // The length check keeps I5 and ids such as I50 out, which may belong to the generated
          // document, while I508 passes. The first match in the order of the map is removed,
          // whoever added it. If there is none, nothing is changed.
          if (id.size() < 4 || id.substr(0, 2) != "I5") continue;
          PtrArray gone;
          gone.SetSingle(doc.Global().FindObjectById(id.c_str()));
          doc.Global().RemoveObjects(gone);
          break;
        }
      }
    }
    SignIn(emails[who], u"pw");
    WebServiceCall call(&log);
    SyncOutcome outcome;
    // The recorder has to exist before the synchronisation, as the box about conflicts is raised
    // inside that call.
    MessageBoxRecorder boxes;
    ASSERT_EQ(SynchroniseDocument(doc, call, outcome), 0u) << U16ToUtf8(call.Error().GetMessage());
    // One result on every path.
    const std::string data = DataOf(doc);
    ASSERT_EQ(OrderedText(*doc.GetPackageEntry(CZarqDoc::kDataLastSyncEntry)), data);
    ASSERT_EQ(serverData(), data);
    // Conflicts are told in a box and named by person and field.
    EXPECT_EQ(boxes.boxes().size(), outcome.conflicts.empty() ? 0u : 1u);
    conflictsSeen += static_cast<int>(outcome.conflicts.size());
    // A conflict is matched by its exact texts, for example object Individual I2 with field
    // Name/First. The field is written with a slash here, although FirstNames looks up the same
    // value as Name.First.
    auto listed = [&](const std::string& id) {
      for (const SyncConflict& c : outcome.conflicts)
        if (c.object == "Individual " + id && c.field == "Name/First") return true;
      return false;
    };
    const auto names = FirstNames(doc);
    // A value this user overwrote on the server must be one the user had
    // seen; else both changed it, and that is listed.
    for (const auto& [id, value] : names) {
      // Example: the history of I2 ends with N7-1, this user last saw N4-0, and the name is now
      // N9-2. The user overwrote a value never seen, so a conflict must be listed. Had the user
      // last seen N7-1, it would be an ordinary edit. A person new to the history has nothing to
      // overwrite.
      const std::vector<std::string>& seen = history[id];
      if (seen.empty() || seen.back() == value) continue;
      const auto known = lastSeen[who].find(id);
      if (known == lastSeen[who].end() || known->second != seen.back()) {
        EXPECT_TRUE(listed(id)) << id << ": " << seen.back() << " overwritten by " << value;
      }
    }
    // This must follow the check above, which needs the names of the previous synchronisation.
    // Updated earlier, lastSeen would equal the new names and tell nothing about what the user had
    // seen.
    lastSeen[who] = names;
    // The user's own edit counts as lost when the person is gone or holds another value. Either is
    // allowed, but not silently.
    for (const auto& [id, value] : mine) {
      const auto now = names.find(id);
      if (now == names.end() || now->second != value) { EXPECT_TRUE(listed(id)) << id << " lost " << value; }
    }
    for (const auto& [id, value] : names) {
      // The history grows only when the value differs from its last entry, so an unchanged name
      // does not look like a return. With N1-0, N3-2 recorded and N1-0 coming again, an older
      // value has won over a newer one. It is still appended, since it is now the latest.
      std::vector<std::string>& seen = history[id];
      if (!seen.empty() && seen.back() == value) continue;
      if (std::find(seen.begin(), seen.end(), value) != seen.end()) {
        EXPECT_TRUE(listed(id)) << id << " went back to " << value;
      }
      seen.push_back(value);
    }
  }
  // After the last round everyone holds the server's data.
  const std::string final = serverData();
  for (auto& doc : docs) EXPECT_EQ(DataOf(*doc), final);
  // Had the edits never collided, the checks that rely on listed would have passed without testing
  // anything.
  EXPECT_GT(conflictsSeen, 0);
}

// The send rules of the Invite dialog and the answer's errors, checked
// against what the server received.
TEST_F(CollaborationServiceTest, InvitationsSendChangedRowsAndTakeBackErrors) {
  SignIn(u"ann@example.org", u"pw");
  // The answer names CY in capitals while the row below is written in small letters, so errors
  // have to be matched to rows without regard to case. fay comes back without an Error element,
  // which means success.
  const std::string invite =
      "<ErrorCode>0</ErrorCode><Emails>"
      "<User><Email>CY@example.org</Email><Error><ErrorCode>1100</ErrorCode><ErrorDescription>No such user"
      "</ErrorDescription></Error></User>"
      "<User><Email>dee@example.org</Email><Error><ErrorCode>1202</ErrorCode><ErrorDescription>Bad rank"
      "</ErrorDescription></Error></User>"
      "<User><Email>eve@example.org</Email><Error><ErrorCode>1203</ErrorCode><ErrorDescription>Bad name"
      "</ErrorDescription></Error></User>"
      "<User><Email>fay@example.org</Email></User></Emails>";
  Soap().SetScript("{\"CollaborationUsersInvite\":[{\"result\":" + JsonText(invite) + "}]}");
  InvitationList list;
  // The reference from emplace_back is valid only until the next row is added, so it is not kept
  // outside the call. The names contain angle brackets to show that they are escaped in the
  // request.
  auto row = [&list](const char16_t* email, uint32_t flags, const char16_t* rank) {
    InvitationRow& r = list.rows.emplace_back();
    r.email = email;
    r.flags = flags;
    r.rank = rank;
    r.name = u"N<" + std::u16string(email) + u">";
  };
  // Compared with the unchanged 0x12, a changed rank adds 0x200 and a changed name 0x400. A
  // removal needs both 0x10 and 0x20: 0x32 has both, while 0x20 by itself is not enough.
  row(u"", 0x103, u"Moderator");                     // no email: skipped
  row(u"bo@example.org", 0x12, u"Collaborator");     // unchanged: skipped
  row(u"cy@example.org", 0x103, u"Moderator");       // new
  row(u"dee@example.org", 0x212, u"Administrator");  // rank changed
  row(u"eve@example.org", 0x412, u"ViewOnly");       // name changed
  row(u"fay@example.org", 0x32, u"Collaborator");    // to be removed
  row(u"gus@example.org", 0x20, u"Collaborator");    // half a removal mark, no change: skipped
  LogControl log;
  WebServiceCall call(&log);
  InviteOutcome outcome;
  ASSERT_EQ(CollaborationUsersInvite(call, 12, InvitationMessage(u"Smiths"), list, outcome), 0u)
      << U16ToUtf8(call.Error().GetMessage());
  // Sent are cy, dee, eve and fay. firstError is an index into list.rows, not among the sent rows:
  // cy is the first sent but stands at index 2. serverCode is the code given for that same row.
  EXPECT_EQ(outcome.sent, 4);
  EXPECT_EQ(outcome.firstError, 2);
  EXPECT_EQ(outcome.serverCode, 1100);
  XmlDocument record;
  Soap().ReadRecord(record);
  const auto requests = RecordedRequests(record);
  ASSERT_EQ(requests.size(), 1u);
  const std::string body = RequestBody(requests[0]);
  for (const char* absent : {"bo@example.org", "gus@example.org"}) EXPECT_EQ(body.find(absent), std::string::npos);
  EXPECT_NE(body.find("<ProjectId>12</ProjectId>"), std::string::npos);
  EXPECT_NE(body.find("join the &#39;Smiths&#39; collaboration project"), std::string::npos) << body;
  // A removal is sent as the rank NoRelation in place of the row's own rank, here Collaborator.
  // The search text includes the single blanks between the elements, so a change in how the
  // request is laid out fails here too.
  EXPECT_NE(body.find("<Email>fay@example.org</Email> <Name>N&lt;fay@example.org&gt;</Name> <Rank>NoRelation</Rank>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<Rank>Administrator</Rank>"), std::string::npos);
  struct Expect {
    size_t row;
    uint32_t errorFlags;
    const char16_t* error;
  };
  for (const Expect e : {Expect{2, 0x1001, u"No such user"}, Expect{3, 0x2002, u"Bad rank"},
                         Expect{4, 0x4004, u"Bad name"}, Expect{5, 0, u""}, Expect{1, 0, u""}}) {
    SCOPED_TRACE(e.row);
    // This checks only that the expected bits are set, since rows carry other low bits from the
    // start: cy already had 3. For eve it proves a change, because 0x412 did not contain 0x4. The
    // next line compares all error bits, so an error bit that does not belong to the row fails
    // there.
    EXPECT_EQ(list.rows[e.row].flags & 0x7007 & e.errorFlags, e.errorFlags);
    EXPECT_EQ(list.rows[e.row].flags & kInviteErrorMask, e.errorFlags & kInviteErrorMask);
    EXPECT_EQ(list.rows[e.row].error, e.error);
  }

  // Nothing to send: no request, the box says what to do.
  InvitationList unchanged;
  // Row 1 is bo, which was neither changed nor marked by the answer. The same outcome object is
  // used again, so sent must be set back from 4 to 0. Having nothing to send counts as success,
  // not as an error.
  unchanged.rows.push_back(list.rows[1]);
  Soap().ClearRecord();
  MessageBoxRecorder boxes;
  ASSERT_EQ(CollaborationUsersInvite(call, 12, u"m", unchanged, outcome), 0u);
  EXPECT_EQ(outcome.sent, 0);
  EXPECT_EQ(Soap().CountRequests(), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text.substr(0, 37), u"To invite someone to join your collab");
}

TEST_F(CollaborationServiceTest, InvitedRowsAreEditableWhereIMayChangeThem) {
  SignIn(u"ann@example.org", u"pw");
  struct Case {
    const char* myRank;
    uint32_t flagsOfBo;
    uint32_t flagsOfCy;
  };
  // bo is a Moderator invited by someone else, and cy was invited by Ann. A Moderator may change
  // cy but not bo, as an equal rank does not suffice; an administrator may change both. The ranks
  // and Ann's address vary in case on purpose, and both have to match regardless.
  for (const Case c : {Case{"Moderator", 0, 0x12}, Case{"administrator", 0x12, 0x12}}) {
    SCOPED_TRACE(c.myRank);
    Soap().SetScript("{\"CollaborationUsersInvited\":[{\"result\":" +
                     JsonText(std::string("<ErrorCode>0</ErrorCode><Email>Ann@Example.org</Email><UserRank>") +
                              c.myRank +
                              "</UserRank><Emails><User><Email>bo@example.org</Email><Rank>Moderator</Rank>"
                              "<InvitedByEmail>zed@example.org</InvitedByEmail></User><User><Email>cy@example.org"
                              "</Email><Name>Cy</Name><InvitedBy>Ann</InvitedBy><InvitedByEmail>ann@EXAMPLE.org"
                              "</InvitedByEmail></User></Emails>") +
                     "}]}");
    LogControl log;
    WebServiceCall call(&log);
    InvitationList list;
    ASSERT_EQ(CollaborationUsersInvited(call, 12, list), 0u);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].flags, c.flagsOfBo);
    EXPECT_EQ(list.rows[1].flags, c.flagsOfCy);
    EXPECT_EQ(list.rows[1].name, u"Cy");
    // AddNew appends to the same list, so it comes after the checks on its two rows, and
    // rows.back() is then the new row. It starts as Moderator with flags 3, unlike the 0x12 of an
    // existing row that may be changed.
    EXPECT_EQ(list.AddNew().rank, u"Moderator");
    EXPECT_EQ(list.rows.back().flags, 3u);
  }
}

TEST_F(CollaborationServiceTest, ListingLeavesOutReservedProjectsAndDeleteForgets) {
  SignIn(u"ann@example.org", u"pw");
  Soap().SetScript("{\"project\":{\"id\":31,\"name\":\"Ours\",\"epoch\":3}}");
  LogControl log;
  WebServiceCall call(&log);
  std::vector<CollaborationProject> projects;
  ASSERT_EQ(CollaborationProjectsListing(call, projects), 0u);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].id, "31");
  EXPECT_EQ(projects[0].name, "Ours");
  EXPECT_EQ(projects[0].userRank, "ProjectCreator");
  ASSERT_EQ(CollaborationProjectDelete(call, "31"), 0u);
  // The vector still holds the project from the first listing, so an empty result shows that a
  // listing replaces the old contents instead of adding to them.
  ASSERT_EQ(CollaborationProjectsListing(call, projects), 0u);
  EXPECT_TRUE(projects.empty());
  EXPECT_NE(CollaborationProjectDelete(call, "31"), 0u);

  // Of the three entries the one with ID 0 and the one without a name are left out, and only 8
  // remains. The listing must skip such entries without giving up on those that follow.
  Soap().SetScript("{\"CollaborationProjectsListing\":[{\"result\":" +
                   JsonText("<ErrorCode>0</ErrorCode><ProjectInfo><ID>0</ID><Name>Reserved</Name></ProjectInfo>"
                            "<ProjectInfo><ID>07</ID></ProjectInfo><ProjectInfo><ID>8</ID><Name>Eight</Name>"
                            "</ProjectInfo>") +
                   "}]}");
  ASSERT_EQ(CollaborationProjectsListing(call, projects), 0u);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].name, "Eight");
}

TEST(CollaborationAttachment, NamesAndTimeStampsAreReadStrictly) {
  const std::string id = "0123456789abcdef0123456789ABCDEF";
  struct Case {
    std::string path;
    bool parsed;
    int32_t project;
  };
  // The id is 32 hexadecimal digits in either case, enclosed in braces. The name before it and the
  // extension after it may be absent. The project number is the name of the folder directly above
  // the file and has to be a number as a whole.
  const Case cases[] = {
      {"/docs/Tree/12/photo{" + id + "}.jpg", true, 12},
      {"/docs/Tree/12/{" + id + "}", true, 12},
      {"/docs/Tree/12/photo{" + id.substr(1) + "}.jpg", false, 0},   // 31 digits
      {"/docs/Tree/12/photo{" + id + "0}.jpg", false, 0},            // 33 digits
      {"/docs/Tree/12/photo{" + id.substr(1) + "g}.jpg", false, 0},  // not hexadecimal
      {"/docs/Tree/x12/photo{" + id + "}.jpg", false, 0},            // the folder is no number
      {"/docs/Tree/photo.jpg", false, 0},
      {"photo{" + id + "}.jpg", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string fileId;
    int32_t project = 0;
    EXPECT_EQ(ParseAttachmentPath(c.path, fileId, project), c.parsed);
    if (c.parsed) {
      // The id has to come back exactly as written, with its mix of capitals and small letters.
      EXPECT_EQ(fileId, id);
      EXPECT_EQ(project, c.project);
    }
  }
  struct Stamp {
    const char* text;
    bool valid;
    uint64_t time;
  };
  // A stamp is exactly 16 hexadecimal digits. The ones with 15 and 17 digits fail by their length.
  // The one with a leading blank and the one starting with 0x are 16 characters long, so only a
  // check of each character refuses them; the usual number parsers would skip the blank.
  for (const Stamp s : {Stamp{"01D0A1B2C3D4E5F6", true, 0x01D0A1B2C3D4E5F6ull}, Stamp{"01d0a1b2c3d4e5f6", true, 0x01D0A1B2C3D4E5F6ull},
                        Stamp{"01D0A1B2C3D4E5F", false, 0}, Stamp{"01D0A1B2C3D4E5F60", false, 0},
                        Stamp{" 1D0A1B2C3D4E5F6", false, 0}, Stamp{"0x D0A1B2C3D4E5F", false, 0}, Stamp{"", false, 0}}) {
    SCOPED_TRACE(s.text);
    // The 7 is a marker: after a refused stamp it must still be there, so a caller's value is not
    // overwritten on failure.
    uint64_t time = 7;
    EXPECT_EQ(ParseTimestampWin32(s.text, time), s.valid);
    EXPECT_EQ(time, s.valid ? s.time : 7u);
  }
}

// The missing picture of a collaboration document comes from the service
// with the account and the attachment's identity in headers, dated by the
// server's time stamp only when that is well formed; a path that would
// leave the document's folder is never written or even asked for.
TEST_F(CollaborationServiceTest, MissingAttachmentsAreFetchedIntoTheDocumentsFolder) {
  SignIn(u"ann@example.org", u"pw");
  const std::string id = "00112233445566778899AABBCCDDEEFF";
  const std::string folder = dir.path() + "/Tree";
  std::filesystem::create_directories(folder + "/12");
  struct Case {
    const char* stamp;
    bool dated;
  };
  for (const Case c : {Case{"01D0A1B2C3D4E5F6", true}, Case{"1D0A1B2C3D4E5F6", false}, Case{"../../x", false}}) {
    SCOPED_TRACE(c.stamp);
    Soap().SetScript("{\"Attachment.ashx\":[{\"body\":\"JPEG bytes\",\"headers\":{\"X-TimestampWin32\":\"" +
                     std::string(c.stamp) + "\"}}]}");
    Soap().ClearRecord();
    const std::string path = folder + "/12/photo{" + id + "}.jpg";
    // The file written in the previous turn would otherwise still be there, and the attachment
    // would not be missing.
    std::filesystem::remove(path);
    std::string why;
    ASSERT_EQ(DownloadMissingAttachment(path, folder, &why), 1) << why;
    EXPECT_EQ(testsupport::ReadFile(path), "JPEG bytes");
    const auto written = std::filesystem::last_write_time(path);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::file_clock::to_sys(written).time_since_epoch())
                             .count();
    // The stamp counts steps of 100 nanoseconds from 1601. Subtracting 116444736000000000 moves
    // the start to 1970 and dividing by 10000000 gives seconds, here 1433744235. That is well
    // below the 1700000000 of the other branch, so a file dated from a refused stamp could not
    // pass as one dated now.
    if (c.dated) { EXPECT_EQ(seconds, static_cast<int64_t>((0x01D0A1B2C3D4E5F6ull - 116444736000000000ull) / 10000000ull)); }
    else { EXPECT_GT(seconds, 1700000000); }  // now, not a time from the header
    XmlDocument record;
    Soap().ReadRecord(record);
    const auto requests = RecordedRequests(record);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_STREQ(requests[0]->GetAttribute("method"), "GET");
    // The headers are joined as name=value; with a closing semicolon, so that the search for
    // pID=12; does not also accept 120.
    std::string headers;
    for (const XmlNode* h = requests[0]->firstChild; h; h = h->next)
      if (h->NameIs("Header")) headers += std::string(h->GetAttribute("name")) + "=" + (h->value ? h->value : "") + ";";
    for (const std::string& expected : {std::string("L=ann@example.org;"), std::string("P=pw;"), "fID=" + id + ";", std::string("pID=12;")})
      EXPECT_NE(headers.find(expected), std::string::npos) << headers;
  }
  Soap().ClearRecord();
  std::string why;
  // The path begins with the document's folder as text, yet the .. leads to its neighbour Other.
  // It has to be resolved before it is compared. The second path lies inside the folder but has no
  // id in braces, so there is nothing to ask the server for.
  EXPECT_EQ(DownloadMissingAttachment(folder + "/../Other/12/photo{" + id + "}.jpg", folder, &why), 0);
  EXPECT_NE(why.find("outside the document's folder"), std::string::npos) << why;
  EXPECT_EQ(DownloadMissingAttachment(folder + "/12/photo.jpg", folder, &why), 0);
  EXPECT_EQ(Soap().CountRequests(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/Other"));
}

// Ranks are compared without regard to case and run from 0 for banned to 5 for the creator of the
// project. An unknown name and null both give -1, which sorts below banned, so an unrecognised
// rank never outranks a known one.
TEST(CollaborationRanks, OrderAndFolder) {
  EXPECT_EQ(CollaborationRankOrder("banned"), 0);
  EXPECT_EQ(CollaborationRankOrder("PROJECTCREATOR"), 5);
  EXPECT_LT(CollaborationRankOrder("Collaborator"), CollaborationRankOrder("Moderator"));
  EXPECT_EQ(CollaborationRankOrder("Owner"), -1);
  EXPECT_EQ(CollaborationRankOrder(nullptr), -1);
  const std::string folder = GetOnlineFilesFolder();
  // 17 is the length of the expected ending including its slash, so the folder name is compared as
  // a whole component.
  EXPECT_EQ(folder.substr(folder.size() - 17), "/My Zarquel Files");
  EXPECT_EQ(folder[0], '/');
}

}  // namespace
