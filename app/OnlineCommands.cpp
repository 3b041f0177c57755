/*
 * Ties the online menu commands to the storage server and the web service. Apart from the update
 * check, a command first makes sure of an internet session and then runs a modal dialog, which for
 * the database calls back into the open or save routine below. Opening passes the downloaded text
 * through a temporary file so that the ordinary document loader reads it, then ties the document
 * to its server ID. Saving writes the document to memory, uploads it and ties it to the ID the
 * server returns. The ID, folder and name kept in the document are what a later plain save uses.
 */
#include "app/OnlineCommands.h"

#include <wx/docview.h>
#include <wx/menu.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/MainFrame.h"
#include "app/ViewExportCommands.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/MessageLog.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureRecord.h"
#include "online/DatabaseStorage.h"
#include "online/ErrorMessages.h"
#include "online/InternetSession.h"
#include "app/online/StorageDialogs.h"
#include "app/online/UpdateDialogs.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

// The parent for a dialog: the frame the command came from, else the main frame, or null while
// there is no editor.
wxWindow* FrameOf(CommandTarget& target) {
  if (target.frame) return target.frame;
  return GetEditor() ? static_cast<wxWindow*>(GetEditor()->Frame()) : nullptr;
}

// The name a document is saved under: its server name, else its file name,
// else its title with the program's extension.
std::u16string SaveNameOf(CZarqDocument& document) {
  if (!document.ServerName().empty()) return document.ServerName();
  std::string name = document.Model().GetFileName();
  if (name.empty()) {
    name = document.TitleText();
    // A trailing " *" on the title must not get into the file name: "Family 1 *" gives "Family
    // 1.zql". A title that is nothing but those two characters is left as it is.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, " *") == 0) name.resize(name.size() - 2);
    name += ".zql";
  }
  return Utf8ToU16(name);
}

void NoValidData() {
  AppMessageBox(MB_ICONWARNING, OnlineText("msgFileNoValidData", "The file contains no valid data"));
}

// A private folder for the downloaded text while it is read.
std::string MakeTransferFolder() {
  // An empty TMPDIR counts as unset, so /tmp is used for it too.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarquel-database-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so the pattern must be a writable string
  // and holds the real path afterwards. An empty result tells the caller that no folder was made.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

bool RunOpenFromDatabase(CommandTarget& target, int) {
  if (!EnsureInternetSession()) return true;
  CDatabaseDialog dialog(
      [](const std::u16string& id, const std::u16string& folder) {
        return OpenDocumentFromDatabase(id, folder) != nullptr;
      },
      FrameOf(target));
  dialog.DoModal();
  return true;
}

bool RunSaveToDatabase(CommandTarget& target, int) {
  CZarqDocument* document = target.document;
  if (!document || !EnsureInternetSession()) return true;
  CDatabaseDialog dialog(
      [document](const std::u16string& id, const std::u16string& name, const std::u16string& folder) {
        return FileSaveToDatabase(*document, id, name, folder);
      },
      SaveNameOf(*document), FrameOf(target));
  dialog.DoModal();
  return true;
}

constexpr const char* kOnlyWithStorage =
    "in the File menu only when \"DatabaseStorage.Url\" names a storage server";

// The same test decides whether AppendOnlineFileItems adds the items, so menu and command state
// agree.
void QueryDatabase(CommandTarget&, wxUpdateUIEvent& event) { event.Enable(HasDatabaseStorageUrl()); }

bool RunInbox(CommandTarget& target, int) {
  if (!EnsureInternetSession()) return true;
  CInboxDialog dialog(
      [](const std::u16string& name) {
        const std::string wanted = U16ToUtf8(name);
        // The callback is true for a document that matches neither by file name nor by server
        // name, which keeps the search going; the first match ends it, and a non-null result means
        // the file is already open.
        return ForEachDocument([&](CZarqDocument& open) {
                 return open.Model().GetFileName() != wanted && U16ToUtf8(open.ServerName()) != wanted;
               }) != nullptr;
      },
      [](const std::string& path) { return GetEditor() && GetEditor()->OpenDocumentFile(path) != nullptr; },
      FrameOf(target));
  dialog.DoModal();
  return true;
}

bool RunSendDocument(CommandTarget& target, int id) {
  CZarqDocument* document = target.document;
  if (!document || !EnsureInternetSession()) return true;
  // One handler serves two commands; the first argument is true for Send File and false for Online
  // Backup.
  CSendDocumentDialog dialog(id == kCmdFileSendToUser, document->Global(), SaveNameOf(*document), FrameOf(target));
  dialog.DoModal();
  return true;
}

bool RunCheckForUpdates(CommandTarget& target, int) {
  CheckForUpdatesOnline(FrameOf(target));
  return true;
}

}  // namespace

// The menu layouts below refer to these rows by their name strings, so a row and its layout must
// be renamed together.
std::vector<CommandInfo> OnlineCommandRows() {
  constexpr auto kApp = CommandScope::kApplication;
  constexpr auto kDoc = CommandScope::kDocument;
  return {
      {kCmdFileOpenFromDatabase, "FileOpenFromDatabase", kApp, RunOpenFromDatabase, QueryDatabase, UndoPolicy::kNone,
       ReadOnlyPolicy::kAllowed, nullptr, kOnlyWithStorage},
      {kCmdFileSaveToDatabase, "FileSaveToDatabase", kDoc, RunSaveToDatabase, QueryDatabase, UndoPolicy::kNone,
       ReadOnlyPolicy::kAllowed, nullptr, kOnlyWithStorage},
      {kCmdFileInbox, "FileInbox", kApp, RunInbox, nullptr},
      {kCmdFileSendToUser, "FileSendToUser", kDoc, RunSendDocument, nullptr},
      {kCmdFileOnlineBackup, "FileOnlineBackup", kDoc, RunSendDocument, nullptr},
      {kCmdHelpCheckForUpdates, "HelpCheckForUpdates", kApp, RunCheckForUpdates, nullptr},
  };
}

namespace {

const MenuLayout kFileOpenFromDatabaseLayout{"AppendOnlineFileItems", {{"FileOpenFromDatabase"}}};
const MenuLayout kFileSaveToDatabaseLayout{"AppendOnlineFileItems", {{"FileSaveToDatabase"}}};
const MenuLayout kFileInboxLayout{"AppendOnlineFileItems", {{"FileInbox"}}};
const MenuLayout kFileSendToUserLayout{"AppendOnlineFileItems", {{"FileSendToUser"}, {"FileOnlineBackup"}}};

}  // namespace

// Without a storage URL and without a document only the Inbox is added; with both, all five items
// are.
void AppendOnlineFileItems(wxMenu& menu, bool withDocument) {
  const bool database = HasDatabaseStorageUrl();
  if (database) AppendMenuLayout(menu, kFileOpenFromDatabaseLayout);
  if (database && withDocument) AppendMenuLayout(menu, kFileSaveToDatabaseLayout);
  AppendMenuLayout(menu, kFileInboxLayout);
  // Send File has no access key: every letter of its name already opens
  // another item of the File menu.
  if (withDocument) AppendMenuLayout(menu, kFileSendToUserLayout);
}

namespace {

const MenuLayout kHelpCheckForUpdatesLayout{"AppendCheckForUpdatesItem", {{"HelpCheckForUpdates"}}};

}  // namespace

void AppendCheckForUpdatesItem(wxMenu& menu) { AppendMenuLayout(menu, kHelpCheckForUpdatesLayout); }

CZarqDocument* OpenDocumentFromDatabase(const std::u16string& id, const std::u16string& folderId) {
  MessageLogPrintf(2, "#U\n", MessageTextOr("logDownloadingFromDatabase", "Downloading file from database..."));
  DatabaseCall call;
  std::string xml;
  std::u16string name;
  const uint32_t rc = StorageFileOpen(call, id, folderId, xml, name);
  // Invalid data has a message of its own; every other failure is shown with the error details
  // kept in the call.
  if (rc == err::InvalidData) {
    NoValidData();
    return nullptr;
  }
  if (rc) {
    ShowErrorMessageText(call.Error(),
                         OnlineText("msgDownloadFileError0", "Unable to download file '{0}'.", id.c_str()).c_str());
    return nullptr;
  }
  // The ID stands in for a missing name, so that the temporary file and the title still have one.
  if (name.empty()) name = id;
  Editor* editor = GetEditor();
  const std::string folder = MakeTransferFolder();
  if (!editor || folder.empty()) return nullptr;
  // The text is read through the document loader from a file of its own,
  // which goes once it is read: the document's place is the server.
  std::u16string stem = name;
  const size_t point = stem.find_last_of(u'.');
  // Only the last extension is cut, so "a.b.zql" is stored as "a.b.xml"; a name whose only point
  // comes first, such as ".zql", stays whole.
  if (point != std::u16string::npos && point > 0) stem.resize(point);
  const std::string path = SafeLocalPath(folder, stem + u".xml");
  TextBuffer bytes;
  bytes.Assign(xml.data(), static_cast<int32_t>(xml.size()));
  CZarqDocument* document = nullptr;
  if (bytes.SaveToFile(path.c_str()) == 0) document = editor->OpenDocumentFile(path);
  // With an error code passed in, a folder that can't be removed raises no filesystem exception
  // and the open goes on.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  // The text's file is gone: the recent entry names the server's ID.
  editor->ForgetRecentFile(path);
  // Tested only after the clean-up, so a failed load leaves neither the temporary folder nor its
  // recent entry behind.
  if (!document) return nullptr;
  editor->AddRecentDatabaseFile(id);
  document->SetServerStorage(id, folderId, name);
  // The loader tied the document to the temporary path, which no longer exists, so the ID replaces
  // it. The views are notified here, and the title set next shows the readable name instead of the
  // ID.
  document->SetFilename(ToWxString(id), true);
  document->SetTitle(ToWxString(name));
  // The model and the wxWidgets document each keep a modified flag; both are cleared before the
  // titles are refreshed.
  document->Model().SetModified(false);
  document->Modify(false);
  document->RefreshTitles();
  return document;
}

bool FileSaveToDatabase(CZarqDocument& document, const std::u16string& id, const std::u16string& name,
                        const std::u16string& folderId) {
  MessageLogPrintf(2, "#U\n", MessageTextOr("logUploadingToDatabase", "Uploading file to database..."));
  TextBuffer xml;
  DatabaseCall call;
  // Opened from the server, the text is a document like a saved file.
  document.Global().AssignMissingIds();
  uint32_t rc = WriteDocument(document.Global(), xml, 0);
  std::u16string newId;
  if (rc == kWriteOk) {
    // An empty buffer may return null, from which a std::string can't be built.
    const std::string text(xml.GetChars() ? xml.GetChars() : "", static_cast<size_t>(xml.GetLength()));
    rc = StorageFileSave(call, id, name, folderId, text, newId);
  } else {
    // A document that can't be written is never sent; its code goes into the call's error so that
    // both kinds of failure share the message below.
    call.Error().SetCode(rc);
  }
  if (rc) {
    const std::u16string& shown = name.empty() ? id : name;
    ShowErrorMessageText(call.Error(), OnlineText("msgSaveToServerError0", "Unable to save file '{0}' to server.",
                                                  shown.c_str())
                                           .c_str());
    return false;
  }
  // Reached only after a successful upload. The returned ID is stored, not the one passed in, so
  // the next plain save names the file the server now holds.
  document.SetServerStorage(newId, folderId, name);
  if (Editor* editor = GetEditor()) editor->AddRecentDatabaseFile(newId);
  document.SetFilename(ToWxString(newId), true);
  document.SetTitle(ToWxString(name));
  document.Model().SetModified(false);
  document.Modify(false);
  document.Global().PictureCache().MarkReadStampSaved();
  document.RefreshTitles();
  CountUsage(kUsageSaved);
  // The server is told which pictures the document uses; what it answers
  // changes nothing here.
  std::string md5s;
  for (CPictureBase* picture : PicturesOf(document.Global())) picture->AppendMd5(md5s);
  while (!md5s.empty() && md5s.front() == ' ') md5s.erase(0, 1);
  // A separate call to the same address keeps this query's outcome apart from the save, which has
  // already succeeded.
  DatabaseCall attachments(call.Url());
  StorageAttachmentsQueryMissing(attachments, md5s);
  return true;
}

// SaveNameOf prefers the server name, so saving again keeps the name the file already has there.
bool SaveDocumentToServer(CZarqDocument& document) {
  return FileSaveToDatabase(document, document.ServerId(), SaveNameOf(document), document.ServerFolder());
}
