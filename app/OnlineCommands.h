#pragma once
// The commands of the storage server and the web service's files: Open from
// Database, Save to Database, the Inbox, Send File and Online Backup; and
// what opening from and saving to the storage server do to the program's
// documents.
//
// The database commands exist only when "DatabaseStorage.Url" names a
// storage server: without one their menu items are not made.

#include <string>
#include <vector>

#include "app/CommandRegistry.h"

class CZarqDocument;
class wxMenu;

enum : int {
  kCmdFileOpenFromDatabase = 3021,
  kCmdFileSaveToDatabase = 3022,
  kCmdFileInbox = 3023,
  kCmdFileSendToUser = 3024,
  kCmdFileOnlineBackup = 3025,
  kCmdHelpCheckForUpdates = 3026,
};

std::vector<CommandInfo> OnlineCommandRows();
// The File menu's items of the online files (after Open..., or after Save
// As... with a document).
void AppendOnlineFileItems(wxMenu& menu, bool withDocument);
// The Help menu's "Check for Updates...".
void AppendCheckForUpdatesItem(wxMenu& menu);

// Downloads the file of the storage server and opens it as a new document
// named by the server's file name, kept as a server document (a plain Save
// goes back). Null when it did not open; the user was told why. Also the
// "/open=" switch's.
CZarqDocument* OpenDocumentFromDatabase(const std::u16string& id, const std::u16string& folderId);
// Saves the document to the storage server under the name (replacing the
// file of that ID when one is given). On success the server's ID becomes
// the document's path, the title takes the name and the document is
// unmodified; the pictures' MD5s are then offered to the server. On failure
// the user is told and nothing about the document changes.
bool FileSaveToDatabase(CZarqDocument& document, const std::u16string& id, const std::u16string& name,
                        const std::u16string& folderId);
// A server document's plain Save.
bool SaveDocumentToServer(CZarqDocument& document);
