#pragma once
// The collaboration operations of the web service and the synchronisation
// of a document with its project.
//
// Synchronising (SynchroniseDocument) works on three trees: the data as last
// synchronised (the package entry "DataLastSync.xml", version N of the
// collaboration information), the document's current data, and the server's
// deltas since N. The server's deltas bring the last synchronised data to
// the server's version M; the user's own changes (the current data against
// the last synchronised data, both without their view-only elements), less
// the values the server changed too (the server's value wins and the user is
// told), are merged into the server's data; the document takes the result
// and the difference goes up as one delta with
// CollaborationProjectUpload, which the server keeps as version M + 1 unless
// someone else came first (then nothing of the document changes and the user
// synchronises again). Only when every step worked do the document, its last
// synchronised data and its collaboration information change.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "online/SyncConflicts.h"

class CGlobal;
class CZarqDoc;
class CollaborationInfo;
class WebRequest;
class WebServiceCall;
struct XmlNode;

// --- ranks, in order; compared without regard to case
inline constexpr const char* kCollaborationRanks[] = {"Banned",    "ViewOnly",      "Collaborator",
                                                      "Moderator", "Administrator", "ProjectCreator"};
inline constexpr const char* kNewInvitationRank = "Moderator";
// The rank sent for a user taken off the project.
inline constexpr const char* kRemovedFromProjectRank = "NoRelation";
// The rank's place in kCollaborationRanks, -1 for another text.
int32_t CollaborationRankOrder(const char* rank);

// The user's documents folder with "My Zarquel Files": where files received
// from the server go by default.
std::string GetOnlineFilesFolder();

// --- the user's profile (Create Project dialog)
struct CollaborationProfile {
  std::string firstName;  // at most 40 characters each
  std::string lastName;
  std::string username;   // 60
  std::string country;    // 4
  std::string timezone;   // 32
};
// With the stored account as it is (no prompt); 0 or the code.
uint32_t CollaborationProfileGet(WebServiceCall& call, CollaborationProfile& profile);

// --- invitations
enum InvitationFlags : uint32_t {
  kInviteNotInvited = 0x1,
  kInviteEditable = 0x12,
  kInviteRemove = 0x20,
  kInviteEmailChanged = 0x100,
  kInviteRankChanged = 0x200,
  kInviteNameChanged = 0x400,
  kInviteChangedMask = 0xFF00,
  kInviteEmailError = 0x1001,
  kInviteRankError = 0x2002,
  kInviteNameError = 0x4004,
  kInviteErrorMask = 0x7000,
};
// The colour of cells in error (0xBBGGRR).
inline constexpr uint32_t kInviteErrorColour = 0xF0C8FF;

struct InvitationRow {
  uint32_t flags = 0;
  std::u16string email;
  std::u16string name;
  std::u16string rank;
  std::u16string invitedBy;
  std::u16string invitedByEmail;
  std::u16string error;
};

struct InvitationList {
  std::u16string myEmail;
  std::u16string myRank;
  std::vector<InvitationRow> rows;
  // A new row (the grid's last line): rank "Moderator", not invited yet.
  InvitationRow& AddNew();
};

// `CollaborationUsersInvited`: the rows of the project, each editable when I
// invited it or when I am an administrator. 0 or the code.
uint32_t CollaborationUsersInvited(WebServiceCall& call, int32_t projectId, InvitationList& list);

// Writes the `CollaborationUsersInvite` request's parameters for the rows to
// send (see the .cpp for the rules) and returns how many there are; the
// account block is not written yet.
int32_t BuildInvitationRequest(WebRequest& request, int32_t projectId, const std::u16string& message,
                               const InvitationList& list);

struct InviteOutcome {
  int32_t sent = 0;       // rows sent; 0: nothing to send (the box was shown)
  int32_t firstError = -1;  // the first row the server refused
  int32_t serverCode = 0;   // its code
};
// Sends the changed rows; the answer's errors go into the rows (error text
// and flags). With nothing to send, the information box says what to do.
// 0 (also when rows were refused: see the outcome) or the call's code.
uint32_t CollaborationUsersInvite(WebServiceCall& call, int32_t projectId, const std::u16string& message,
                                  InvitationList& list, InviteOutcome& outcome);
// The invitation text for a document name.
std::u16string InvitationMessage(const std::u16string& documentName);

// --- projects
struct CollaborationProject {
  std::string id;
  std::string name;
  std::string version;
  std::string userRank;
  std::string dateCreated;
  std::string dateLastModified;
};
// `CollaborationProjectsListing`: projects whose ID begins with "0" are left
// out. 0 or the code.
uint32_t CollaborationProjectsListing(WebServiceCall& call, std::vector<CollaborationProject>& projects);
uint32_t CollaborationProjectDelete(WebServiceCall& call, const std::string& projectId);
// `CollaborationProjectCreate` (Name; an operation of ours: the service's
// description names none): the new project's identifier in projectId, which
// starts empty at version 0. 0 or the code.
uint32_t CollaborationProjectCreate(WebServiceCall& call, const std::string& name, int32_t& projectId);

// --- data
struct CollaborationDownload {
  int32_t version = 0;   // the server's latest version
  std::string xmlDelta;  // the deltas asked for, one after another
};
// `CollaborationProjectDownload`: with `since` the deltas after its version
// (Version and DateLastSync sent), else all; with `current` also the
// identity digest of the current data (Sum and Checksum).
uint32_t CollaborationProjectDownload(WebServiceCall& call, int32_t projectId, const CollaborationInfo* since,
                                      const XmlNode* current, CollaborationDownload& answer);
// `CollaborationProjectDownloadVersion`: the deltas up to that version.
uint32_t CollaborationProjectDownloadVersion(WebServiceCall& call, int32_t projectId, int32_t version,
                                             CollaborationDownload& answer);
// `CollaborationProjectUpload` (ProjectId, Version: the server version the
// delta was made against, XmlDelta, Sum and Checksum of the data after it):
// the server's new version, or the code (server code 1210: the project has
// a newer version).
uint32_t CollaborationProjectUpload(WebServiceCall& call, int32_t projectId, int32_t baseVersion,
                                    const std::string& xmlDelta, const XmlNode* after, int32_t& newVersion);

// Every object of a collaboration document needs an identity (zqID) before
// its changes can be told from another user's: the objects without one get
// theirs, which they keep.
void GiveCollaborationIdentities(CGlobal& global);

struct SyncOutcome {
  int32_t downloadedFrom = 0;  // the version last synchronised before
  int32_t version = 0;         // the version now
  bool uploaded = false;       // the user's changes went up
  bool received = false;       // others' changes came in
  // Values both this user and another changed: the server's value was kept
  // (listed to the user in the log and a box).
  std::vector<SyncConflict> conflicts;
};
// Synchronises the document (which must be in a project: its collaboration
// information read from its package) and, on success, keeps the new last
// synchronised data and information in the document's package entries
// (saving is the caller's). 0 or the code; on an error the document is as
// it was, but for the identities its objects were given first.
uint32_t SynchroniseDocument(CZarqDoc& document, WebServiceCall& call, SyncOutcome& outcome);
