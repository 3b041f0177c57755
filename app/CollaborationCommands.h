#pragma once
// The collaboration commands: joining a project and the XML Diff window
// from the main window; creating a project, inviting users, the data
// history and the collaboration information from a document's menus.

#include <wx/menu.h>

#include <vector>

#include "app/CommandRegistry.h"

enum : int {
  kCmdCollaborationCreate = 3014,
  kCmdCollaborationInvite = 3015,
  kCmdCollaborationJoin = 3016,
  kCmdXmlDiff = 3032,
  kCmdCollaborationHistory = 3034,
  kCmdCollaborationProperties = 3035,
};

// The menu that holds the document's collaboration commands.
wxMenu* CreateCollaborationMenu();
