/*
 * Talks to the web service about collaboration profiles, invitations and projects, and brings a
 * document in step with its project on the server. The requests share one path: a WebRequest is
 * begun and filled, AddUsageAndEnd closes it, InvokeWithLoginCheck sends it, and the answer is
 * read from the call's result. Failures come back as a non-zero code, and those found here also
 * put a message into the call's error. SynchroniseDocument builds on the download and the upload:
 * it merges three XML trees and replaces the document's data and package entries only after the
 * server has taken the changes.
 */
#include "online/CollaborationService.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/files/DocumentImporter.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlWriter.h"
#include "online/CollaborationInfo.h"
#include "online/WebRequest.h"
#include "online/WebService.h"
#include "online/XmlIdentity.h"
#include "online/SyncConflicts.h"
#include "online/XmlTreeDiff.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

// A null node or a missing child gives an empty text, so callers need not test the result first.
// `most` counts bytes, not characters, and 0 means no limit. With a limit of 4, "abc" plus a
// two-byte letter is cut to "abc", because byte 4 lies inside the letter.
std::string TextOf(const XmlNode* node, const char* name, size_t most = 0) {
  const char* value = node ? node->GetChildValue(name) : nullptr;
  std::string text = value ? value : "";
  if (most && text.size() > most) {
    // Never inside a character.
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

std::u16string WideOf(const XmlNode* node, const char* name) { return Utf8ToU16(TextOf(node, name)); }

bool SameEmail(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Hands the code back so that a caller can record the failure and return it in one statement.
uint32_t FailWith(WebServiceCall& call, uint32_t code, const char* message) {
  call.Error().SetCode(code);
  call.Error().SetMessageUtf8(message);
  return code;
}

}  // namespace

// The order is the index in kCollaborationRanks, so the sequence of that table carries meaning and
// must not be rearranged lightly. A null or unknown rank gives -1, below every known one.
int32_t CollaborationRankOrder(const char* rank) {
  if (!rank) return -1;
  for (size_t i = 0; i < std::size(kCollaborationRanks); ++i) {
    if (XmlNamesEqual(rank, kCollaborationRanks[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

// Only builds the path and creates nothing. An absolute XDG_DOCUMENTS_DIR wins; a relative one is
// ignored. Otherwise the base is HOME, or /tmp without one, and "Documents" is added only when
// that folder exists: HOME=/home/u gives "/home/u/Documents/My Zarquel Files" or "/home/u/My
// Zarquel Files".
std::string GetOnlineFilesFolder() {
  std::string documents;
  if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg == '/') documents = xdg;
  if (documents.empty()) {
    const char* home = std::getenv("HOME");
    documents = home && *home ? home : "/tmp";
    struct stat info{};
    if (stat((documents + "/Documents").c_str(), &info) == 0 && S_ISDIR(info.st_mode)) documents += "/Documents";
  }
  while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  return documents + "/My Zarquel Files";
}

// ------------------------------------------------------------------ profile

uint32_t CollaborationProfileGet(WebServiceCall& call, CollaborationProfile& profile) {
  WebRequest request;
  request.Begin("CollaborationProfileGet");
  request.AddUsageAndEnd(nullptr);
  const uint32_t rc = call.InvokeWithLoginCheck(request, false);
  if (rc) return rc;
  // The limits passed to TextOf are in bytes of UTF-8, so a name in a non-Latin script is cut
  // after fewer letters than the number suggests.
  const XmlNode* result = call.GetResult();
  profile.firstName = TextOf(result, "FirstName", 40);
  profile.lastName = TextOf(result, "LastName", 40);
  profile.username = TextOf(result, "Username", 60);
  profile.country = TextOf(result, "Country", 4);
  profile.timezone = TextOf(result, "Timezone", 32);
  return 0;
}

// -------------------------------------------------------------- invitations

InvitationRow& InvitationList::AddNew() {
  // The reference points into the vector: adding another row may move the rows and leave it
  // dangling.
  InvitationRow& row = rows.emplace_back();
  row.flags = 3;
  row.rank = Utf8ToU16(kNewInvitationRank);
  return row;
}

std::u16string InvitationMessage(const std::u16string& documentName) {
  return u"Dear {NAME},\nI am inviting you to join the '" + documentName + u"' collaboration project.";
}

// Replaces the whole list with the server's answer. The old rows stay until the request has
// succeeded, so a cancelled prompt or a failed call leaves the list as it was; changes not yet
// sent are lost on success.
uint32_t CollaborationUsersInvited(WebServiceCall& call, int32_t projectId, InvitationList& list) {
  WebRequest request;
  request.Begin("CollaborationUsersInvited");
  request.AddParamInt("ProjectId", projectId);
  if (!request.AddUsageAndEnd([] { return PromptPasswordForInvitations(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  list.myEmail = WideOf(result, "Email");
  list.myRank = WideOf(result, "UserRank");
  list.rows.clear();
  const bool administrator = SameEmail(list.myRank, u"administrator");
  const XmlNode* emails = result ? result->FindChild("Emails") : nullptr;
  for (const XmlNode* user = emails ? emails->firstChild : nullptr; user; user = user->next) {
    InvitationRow& row = list.rows.emplace_back();
    row.email = WideOf(user, "Email");
    row.name = WideOf(user, "Name");
    row.rank = WideOf(user, "Rank");
    row.invitedBy = WideOf(user, "InvitedBy");
    row.invitedByEmail = WideOf(user, "InvitedByEmail");
    // An administrator may edit each row, another user only the rows of people he or she invited.
    // This must follow the reading of myEmail, myRank and the row's own invitedByEmail.
    if (administrator || SameEmail(row.invitedByEmail, list.myEmail)) row.flags |= kInviteEditable;
  }
  return 0;
}

// A row goes when it has an email and the user changed it or marked it for
// removal (then with the rank "NoRelation").
int32_t BuildInvitationRequest(WebRequest& request, int32_t projectId, const std::u16string& message,
                               const InvitationList& list) {
  request.Begin("CollaborationUsersInvite");
  request.AddParamInt("ProjectId", projectId);
  request.AddParamWide("Message", message.c_str());
  request.OpenElement("Users");
  int32_t sent = 0;
  for (const InvitationRow& row : list.rows) {
    if (row.email.empty()) continue;
    // Both bits of 0x30 must be set for a removal; one of them alone does not count, and the row
    // is then judged by the changed mask.
    const bool remove = (row.flags & 0x30) == 0x30;
    if (!remove && !(row.flags & kInviteChangedMask)) continue;
    request.OpenElement("UserInfo");
    request.AddParamWide("Email", row.email.c_str());
    request.AddParamWide("Name", row.name.c_str());
    if (remove) request.AddParam("Rank", kRemovedFromProjectRank);
    else request.AddParamWide("Rank", row.rank.c_str());
    request.CloseElement("UserInfo");
    ++sent;
  }
  request.CloseElement("Users");
  return sent;
}

// Sends the changed rows and then marks the rows the server refused. A return of 0 means only that
// the request went through or that there was nothing to send; whether each invitation was accepted
// shows in the rows' error flags and in `outcome`.
uint32_t CollaborationUsersInvite(WebServiceCall& call, int32_t projectId, const std::u16string& message,
                                  InvitationList& list, InviteOutcome& outcome) {
  outcome = InviteOutcome{};
  WebRequest request;
  outcome.sent = BuildInvitationRequest(request, projectId, message, list);
  // With no row to send, the user is told how to invite and no password is asked for.
  if (outcome.sent == 0) {
    AppMessageBox(MB_ICONINFORMATION,
                  u"To invite someone to join your collaboration project, you have to enter his/her email "
                  u"address.\nWhen you are done inviting, click on the Close button.");
    return 0;
  }
  if (!request.AddUsageAndEnd([] { return PromptPasswordForInvitations(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  // Marks of an earlier attempt are cleared only now, after the server has answered; a call that
  // fails keeps them on show.
  for (InvitationRow& row : list.rows) {
    row.flags &= ~kInviteErrorMask;
    row.error.clear();
  }
  const XmlNode* result = call.GetResult();
  const XmlNode* emails = result ? result->FindChild("Emails") : nullptr;
  for (const XmlNode* user = emails ? emails->firstChild : nullptr; user; user = user->next) {
    const XmlNode* error = user->FindChild("Error");
    if (!error) continue;
    const std::u16string email = WideOf(user, "Email");
    const int32_t code = error->GetPathInteger("ErrorCode");
    // The answer names rows by email, not by position, so the list is searched, and two rows with
    // the same email both get the mark.
    for (size_t i = 0; i < list.rows.size(); ++i) {
      InvitationRow& row = list.rows[i];
      if (!SameEmail(row.email, email)) continue;
      row.error = WideOf(error, "ErrorDescription");
      // The code picks the field to blame: 1201 and 1202 the rank, 1203 the name, and any other
      // code the email.
      row.flags |= code == 1201 || code == 1202 ? kInviteRankError : code == 1203 ? kInviteNameError
                                                                                    : kInviteEmailError;
      // The first error is the first in the server's order, which need not be the topmost row.
      // Later errors still mark their rows but leave the index and the code alone.
      if (outcome.firstError < 0) {
        outcome.firstError = static_cast<int32_t>(i);
        outcome.serverCode = code;
      }
    }
  }
  return 0;
}

// ----------------------------------------------------------------- projects

uint32_t CollaborationProjectsListing(WebServiceCall& call, std::vector<CollaborationProject>& projects) {
  // Cleared before anything can fail, so after an error the caller holds an empty list and not a
  // stale one.
  projects.clear();
  WebRequest request;
  request.Begin("CollaborationProjectsListing");
  if (!request.AddUsageAndEnd([] { return PromptPasswordForProjectList(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  for (const XmlNode* info = result ? result->firstChild : nullptr; info; info = info->next) {
    if (!info->NameIs("ProjectInfo")) continue;
    CollaborationProject project{TextOf(info, "ID"),      TextOf(info, "Name"),        TextOf(info, "Version"),
                                 TextOf(info, "UserRank"), TextOf(info, "DateCreated"), TextOf(info, "DateLastModified")};
    // Ids stay text here, and one that is empty or starts with '0' names no usable project.
    if (project.id.empty() || project.id[0] == '0') continue;
    projects.push_back(std::move(project));
  }
  return 0;
}

uint32_t CollaborationProjectDelete(WebServiceCall& call, const std::string& projectId) {
  WebRequest request;
  request.Begin("CollaborationProjectDelete");
  request.AddParam("ProjectId", projectId.c_str());
  if (!request.AddUsageAndEnd([] { return PromptPasswordForProjectList(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  return call.InvokeWithLoginCheck(request, true);
}

uint32_t CollaborationProjectCreate(WebServiceCall& call, const std::string& name, int32_t& projectId) {
  WebRequest request;
  request.Begin("CollaborationProjectCreate");
  request.AddParam("Name", name.c_str());
  if (!request.AddUsageAndEnd([] { return PromptPasswordForAccount(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  const int32_t id = result ? result->GetPathInteger("ID") : 0;
  // A success without a positive id is turned into an error, since the caller would otherwise tie
  // the document to no project. `projectId` is written only past this point.
  if (id <= 0) return FailWith(call, err::InvalidData, "The server did not say which project it made");
  projectId = id;
  return 0;
}

// --------------------------------------------------------------------- data

namespace {

// The count and the 16 bytes come from the same walk over the tree and are sent as a pair; a
// caller must pass the very tree the request speaks of.
void AddDigest(WebRequest& request, const XmlNode* tree) {
  uint8_t digest[16] = {};
  const int32_t count = XorIdDigest(tree, digest);
  request.AddChecksum(count, digest);
}

// The common end of both download requests, which arrive here begun and filled but not yet closed.
// `answer` is written only after the version was accepted, so it is untouched on failure.
uint32_t ReadDownload(WebServiceCall& call, WebRequest& request, CollaborationDownload& answer) {
  if (!request.AddUsageAndEnd([] { return PromptPasswordForProjectList(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  // No result at all counts as -1 and is refused like any negative number, while version 0 passes.
  const int32_t version = result ? result->GetPathInteger("Version") : -1;
  if (version < 0) {
    return FailWith(call, err::InvalidData, "The server's answer holds no valid version of the project");
  }
  answer.version = version;
  answer.xmlDelta = TextOf(result, "XmlDelta");
  return 0;
}

}  // namespace

uint32_t CollaborationProjectDownload(WebServiceCall& call, int32_t projectId, const CollaborationInfo* since,
                                      const XmlNode* current, CollaborationDownload& answer) {
  WebRequest request;
  request.Begin("CollaborationProjectDownload");
  request.AddParamInt("ProjectId", projectId);
  // `since` and `current` are optional and independent: without `since` the request names no
  // version to start from, and without `current` it carries no digest.
  if (since) {
    request.AddParamInt("Version", since->GetVersion());
    request.AddParam("DateLastSync", since->GetDateLastSync().c_str());
  }
  if (current) AddDigest(request, current);
  return ReadDownload(call, request, answer);
}

uint32_t CollaborationProjectDownloadVersion(WebServiceCall& call, int32_t projectId, int32_t version,
                                             CollaborationDownload& answer) {
  WebRequest request;
  request.Begin("CollaborationProjectDownloadVersion");
  request.AddParamInt("ProjectId", projectId);
  request.AddParamInt("Version", version);
  // Unlike the plain download, this one names a fixed version and sends neither a sync date nor a
  // digest.
  return ReadDownload(call, request, answer);
}

uint32_t CollaborationProjectUpload(WebServiceCall& call, int32_t projectId, int32_t baseVersion,
                                    const std::string& xmlDelta, const XmlNode* after, int32_t& newVersion) {
  WebRequest request;
  request.Begin("CollaborationProjectUpload");
  request.AddParamInt("ProjectId", projectId);
  request.AddParamInt("Version", baseVersion);
  request.AddParam("XmlDelta", xmlDelta.c_str());
  // The digest is taken from the data after the changes, not before, so it describes the state the
  // server should reach by applying the delta.
  if (after) AddDigest(request, after);
  if (!request.AddUsageAndEnd([] { return PromptPasswordForAccount(); })) {
    return FailWith(call, err::Cancelled, "Cancelled");
  }
  const uint32_t rc = call.InvokeWithLoginCheck(request, true);
  if (rc) return rc;
  const XmlNode* result = call.GetResult();
  const int32_t version = result ? result->GetPathInteger("Version") : -1;
  // An upload must raise the version: on base 7 an answer of 8 is taken, while 7 or a missing
  // result is an error and leaves newVersion alone.
  if (version <= baseVersion) {
    return FailWith(call, err::InvalidData, "The server did not say which version it made of the changes");
  }
  newVersion = version;
  return 0;
}

// ---------------------------------------------------------- synchronisation

namespace {

uint32_t ParseInto(XmlDocument& doc, const std::string& text, ErrorInfo& errors) {
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  const uint32_t rc = doc.Parse(errors);
  // Makes sure a failed parse leaves a code in `errors`, without overwriting a more exact one the
  // parser has set.
  if (rc && !errors.GetCode()) errors.SetCode(rc);
  return rc;
}

std::string WrittenText(const XmlDocument& doc) {
  TextBuffer out;
  doc.WriteTo(out, 0);
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

// UTC, so that users in different time zones store comparable times. The text has 19 characters,
// well within the 31 that CollaborationInfo keeps.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace

// Runs before the document is written to XML, so that the ids are in the tree that is compared and
// digested. Objects that are not document objects give null from QueryKind and are passed over.
void GiveCollaborationIdentities(CGlobal& global) {
  global.AssignMissingIds();
  PtrArray all;
  global.CountAll(all);
  for (void* item : all) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (auto* doc = static_cast<CDocObject*>(object->QueryKind(kKindDocObject))) doc->GetOrCreateUniqueId();
  }
}

namespace {

}  // namespace

namespace {

// The data as the document's loader and writer make it: what the document
// will hold and write at the next synchronisation, so that the server and
// the last synchronised data hold exactly that and nothing is uploaded
// again that nobody changed.
uint32_t AsTheDocumentWritesIt(const XmlDocument& data, XmlDocument& written, std::string& text, ErrorInfo& errors) {
  // A full round trip: XML text into a temporary CGlobal, written out again and parsed. `text` and
  // `written` thus hold the same data, once for the document to load and once for comparing. The
  // real document is not touched.
  const std::string input = WrittenText(data);
  std::unique_ptr<CGlobal> loaded = LoadDocumentText(input.data(), input.size(), nullptr);
  if (!loaded) {
    errors.SetCode(err::InvalidData);
    errors.SetMessageUtf8("The data received from the server cannot be read");
    return err::InvalidData;
  }
  TextBuffer out;
  if (!loaded->WriteXml(out)) {
    errors.SetCode(err::InvalidData);
    errors.SetMessageUtf8("The document cannot be written");
    return err::InvalidData;
  }
  text.assign(out.CStr(), static_cast<size_t>(out.GetLength()));
  return ParseInto(written, text, errors);
}

void ReportConflicts(const std::vector<SyncConflict>& conflicts, LogControl* log) {
  if (conflicts.empty()) return;
  std::string box = "Some values were changed both by you and by another user since the last synchronisation. "
                    "The values already on the server were kept:\n";
  // Each conflict gives one line in the log and one in a single box at the end, so many conflicts
  // do not mean many boxes.
  for (const SyncConflict& conflict : conflicts) {
    const std::string line = DescribeConflict(conflict);
    LogAppendKind(log ? log : GetMessageLogEdit(), kSeverityWarning, Utf8ToU16(line).c_str());
    LogAppendNewLine(log ? log : GetMessageLogEdit());
    box += "\n" + line;
  }
  AppMessageBox(MB_ICONWARNING, Utf8ToU16(box).c_str());
}

}  // namespace

// Three trees: B, the data as last synchronised; C, the document's data; S,
// the server's (B with the others' deltas). A value both changed since B
// keeps the server's value (see SyncConflicts.h) and is listed. The result
// R (S with this user's other changes) becomes, alike, the document's data,
// the server's (the difference from S goes up) and the data as last
// synchronised.
uint32_t SynchroniseDocument(CZarqDoc& document, WebServiceCall& call, SyncOutcome& outcome) {
  outcome = SyncOutcome{};
  ErrorInfo& errors = call.Error();
  errors.Clear();
  CollaborationInfo info;
  if (const uint32_t rc = info.LoadFrom(document, errors)) return rc;
  if (!info.IsInProject()) {
    return FailWith(call, err::InvalidParameter, "The document is not part of a collaboration project");
  }
  outcome.downloadedFrom = info.GetVersion();
  // The ids stay in the document even when a later step fails.
  GiveCollaborationIdentities(document.Global());
  XmlDocument current;
  {
    TextBuffer text;
    if (!document.Global().WriteXml(text)) return FailWith(call, err::InvalidData, "The document cannot be written");
    if (const uint32_t rc = ParseInto(current, std::string(text.CStr(), static_cast<size_t>(text.GetLength())), errors))
      return rc;
  }
  XmlDocument base;
  if (const std::string* lastSync = document.GetPackageEntry(CZarqDoc::kDataLastSyncEntry)) {
    if (const uint32_t rc = ParseInto(base, *lastSync, errors)) return rc;
  } else {
    // Without data from an earlier synchronisation the base is an empty root of the same name, so
    // all the document holds counts as added since.
    if (const uint32_t rc = ParseInto(base, std::string("<") + current.Root()->name + "/>", errors)) return rc;
  }

  CollaborationDownload down;
  if (const uint32_t rc = CollaborationProjectDownload(call, info.GetProjectId(), &info, current.Root(), down))
    return rc;
  XmlDocument server;
  // The delta is relative to the last synchronised data, so it is applied to a copy of the base;
  // the base itself is still needed for the merge.
  server.CopyFrom(base);
  if (const uint32_t rc = XmlTreeDiff::ApplyText(server.Root(), down.xmlDelta.data(), down.xmlDelta.size(), errors))
    return rc;
  outcome.received = down.version != info.GetVersion();

  // A value of 10 in the base and 12 in the document, still 10 on the server, ends as 12 and goes
  // up. With 11 on the server and 10 in the document it ends as 11 and nothing goes up. With 12
  // and 11 the server's 11 stays and a conflict is listed.
  XmlDocument settled, currentData, result;
  settled.CopyFrom(current);
  if (const uint32_t rc = MergeForSync(base.Root(), server.Root(), settled, currentData, result, outcome.conflicts, errors))
    return rc;
  // The document: its own data (view-only elements included) brought to
  // the result.
  const bool documentChanges = outcome.received || !outcome.conflicts.empty();
  XmlDocument agreed;
  std::string finalText;
  // When the server sent no new version and no conflict arose, the document already holds the
  // result, and neither the reload nor the round trip is needed.
  if (documentChanges) {
    XmlTreeDiff toResult;
    if (const uint32_t rc = toResult.Compute(currentData.Root(), result.Root(), errors)) return rc;
    if (!toResult.IsEmpty()) {
      // The difference is found between the two compared trees but applied to `settled`, which
      // still has the elements those trees leave out.
      if (const uint32_t rc = XmlTreeDiff::Apply(settled.Root(), toResult.Output().Root(), errors)) return rc;
    }
    XmlDocument written;
    if (const uint32_t rc = AsTheDocumentWritesIt(settled, written, finalText, errors)) return rc;
    agreed.CopyFrom(written);
    // Stripped only in the copy: finalText, which the document will load, keeps these elements.
    StripVolatileElements(agreed.Root());
  } else {
    agreed.CopyFrom(currentData);
  }
  XmlDocument serverData;
  serverData.CopyFrom(server);
  // Both sides of the comparison are stripped alike; otherwise the volatile elements would show up
  // as changes to upload.
  StripVolatileElements(serverData.Root());
  XmlTreeDiff upload;
  if (const uint32_t rc = upload.Compute(serverData.Root(), agreed.Root(), errors)) return rc;
  // Stays the downloaded version when there is nothing to upload. From version 5, a download of 7
  // followed by an upload answered with 8 stores 8; without the upload it stores 7.
  int32_t version = down.version;
  if (!upload.IsEmpty()) {
    if (const uint32_t rc = CollaborationProjectUpload(call, info.GetProjectId(), down.version,
                                                       WrittenText(upload.Output()), agreed.Root(), version))
      return rc;
    outcome.uploaded = true;
  }
  // Everything worked: the document takes the result, and its package the
  // same data as the server's as of now.
  if (documentChanges) {
    // The first replacement of the document's data. A return before this point leaves its data,
    // its last synchronised entry and its stored version as they were.
    if (!document.SetTextXml(Utf8ToU16(finalText))) {
      return FailWith(call, err::InvalidData, "The data received from the server cannot be read");
    }
    document.SetModified(true);
  }
  // This entry is the base of the next synchronisation, so it must be the same tree that was
  // compared with the server and belong to the version stored below.
  document.SetPackageEntry(CZarqDoc::kDataLastSyncEntry, WrittenText(agreed));
  // The result needs no test: the date is never null, and the version was checked as not negative
  // on download or as higher still after the upload.
  info.Set(NowText().c_str(), version);
  info.SaveTo(document);
  outcome.version = version;
  // Comes last, so the user reads about kept server values only when the synchronisation has gone
  // through.
  ReportConflicts(outcome.conflicts, call.Log());
  return 0;
}
