/*
 * Supplies the command rows for collaboration and the menu that shows them. The dispatcher finds a
 * row by id, asks its query whether the command is enabled and then calls its Run function, which
 * opens a dialog or message over the main window. The queries share InProject, which reads the
 * collaboration entry from the document's package afresh on each call.
 */
#include "app/CollaborationCommands.h"

#include <wx/menu.h>

#include <string>

#include "app/DocumentWindows.h"
#include "app/MainFrame.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "app/online/CollaborationDialogs.h"
#include "online/CollaborationInfo.h"
#include "app/online/XmlDiffDialog.h"
#include "platform/WinTypes.h"

namespace {

bool InProject(CommandTarget& target) {
  if (!target.document) return false;
  CollaborationInfo info;
  ErrorInfo errors;
  // Looked up first, so a document without the entry answers false before anything is parsed.
  const std::string* entry = target.document->Model().GetPackageEntry(CZarqDoc::kCollaborationInfoEntry);
  if (!entry) return false;
  MessageBoxRecorder quiet;  // a damaged entry is told when a command opens it, not while menus open
  return info.LoadFrom(target.document->Model(), errors) == 0 && info.IsInProject();
}

void QueryInProject(CommandTarget& target, wxUpdateUIEvent& event) { event.Enable(InProject(target)); }
void QueryOutsideProject(CommandTarget& target, wxUpdateUIEvent& event) {
  // The document is tested separately because InProject is also false without one, and negating it
  // alone would enable the command.
  event.Enable(target.document && !InProject(target));
}

// The handlers here return true whatever the user does in the window, since OnMenu passes the
// event on to other handlers when it gets false.
bool RunXmlDiff(CommandTarget&, int) {
  ShowXmlDiffWindow(CMainFrame::Get());
  return true;
}

bool RunJoin(CommandTarget&, int) {
  ShowJoinProjectDialog(CMainFrame::Get());
  return true;
}

// The document needs no null test: the row's kDocument scope makes the dispatcher turn the command
// away when there is none.
bool RunCreate(CommandTarget& target, int) {
  ShowCreateProjectDialog(CMainFrame::Get(), target.document->Model());
  return true;
}

bool RunInvite(CommandTarget& target, int) {
  ShowInviteUsersDialog(CMainFrame::Get(), target.document->Model());
  return true;
}

bool RunHistory(CommandTarget& target, int) {
  ShowCollaborationHistory(CMainFrame::Get(), target.document->Model());
  return true;
}

bool RunProperties(CommandTarget& target, int) {
  CollaborationInfo info;
  ErrorInfo errors;
  // Through OnMenu this is reached after QueryInProject has loaded the same entry successfully.
  info.LoadFrom(target.document->Model(), errors);
  AppMessageBox(MB_ICONINFORMATION,
                Utf8ToU16("Collaboration project " + std::to_string(info.GetProjectId()) + "\nVersion " +
                          std::to_string(info.GetVersion()) + "\nLast synchronised " +
                          (info.GetDateLastSync().empty() ? std::string("never") : info.GetDateLastSync())));
  return true;
}

}  // namespace

std::vector<CommandInfo> CollaborationCommandRows() {
  constexpr auto kApp = CommandScope::kApplication;
  constexpr auto kDoc = CommandScope::kDocument;
  constexpr auto kNone = UndoPolicy::kNone;
  return {
      {kCmdXmlDiff, "XmlDiff", kApp, RunXmlDiff, nullptr, kNone, ReadOnlyPolicy::kAllowed, "Ctrl+Shift+X"},
      {kCmdCollaborationJoin, "CollaborationJoin", kApp, RunJoin, nullptr},
      {kCmdCollaborationCreate, "CollaborationCreate", kDoc, RunCreate, QueryOutsideProject, kNone,
       ReadOnlyPolicy::kRefused},
      {kCmdCollaborationInvite, "CollaborationInvite", kDoc, RunInvite, QueryInProject},
      {kCmdCollaborationHistory, "CollaborationHistory", kDoc, RunHistory, QueryInProject},
      {kCmdCollaborationProperties, "CollaborationProperties", kDoc, RunProperties, QueryInProject},
  };
}

namespace {

// The names are looked up among the command rows, so a row renamed above must be renamed here too.
// The constructor records this object's address in the list of layouts, so it must live as long as
// the program.
const MenuLayout kCollaborationCreateLayout{"CreateCollaborationMenu", {{"CollaborationCreate"},
                                                                        {"CollaborationInvite"},
                                                                        {"CollaborationHistory"},
                                                                        {"CollaborationProperties"}, kMenuSeparator,
                                                                        {"CollaborationJoin"}}};

}  // namespace

wxMenu* CreateCollaborationMenu() {
  auto* menu = new wxMenu;
  AppendMenuLayout(*menu, kCollaborationCreateLayout);
  return menu;
}
