#pragma once
// The collaboration dialogs: Join Collaboration Project (1582: the user's
// projects, joined or deleted), Create a New Collaboration Project (1583:
// the account and the user's profile, then the invitations) and Invite to
// Join Collaboration Project (1584: the project's users in a grid whose
// cells in error are painted 0xF0C8FF, a last line that adds a user, the
// invitation text). Each dialog owns one web-service call while it lives;
// every failure is shown in its status line and changes nothing of the
// document.

#include <wx/dialog.h>

#include <cstdint>
#include <string>
#include <vector>

#include "online/CollaborationService.h"

class CZarqDoc;
class wxCheckBox;
class wxGrid;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

inline constexpr int32_t kJoinProjectDialogId = 1582;
inline constexpr int32_t kCreateProjectDialogId = 1583;
inline constexpr int32_t kInviteUsersDialogId = 1584;
inline constexpr int kCollabList = 2801;
inline constexpr int kCollabName = 2802;
inline constexpr int kCollabDelete = 2803;
inline constexpr int kCollabRetry = 2804;
inline constexpr int kCollabStatus = 2805;
inline constexpr int kCollabEmail = 2806;
inline constexpr int kCollabPassword = 2807;
inline constexpr int kCollabFirstName = 2808;
inline constexpr int kCollabLastName = 2809;
inline constexpr int kCollabUsername = 2810;
inline constexpr int kCollabCountry = 2811;
inline constexpr int kCollabTimezone = 2812;
inline constexpr int kCollabMessage = 2813;
inline constexpr int kCollabGrid = 2814;
inline constexpr int kCollabCloseWhenDone = 2815;
inline constexpr int kCollabSend = 2816;
inline constexpr int kCollabProjectName = 2817;
// The collaboration option word's bit: close the Invite dialog after
// sending (kept with the other options as "Collaboration.Options").
inline constexpr uint32_t kCollabOptionCloseAfterSend = 0x1000;

class CJoinProjectDialog : public wxDialog {
 public:
  explicit CJoinProjectDialog(wxWindow* parent);
  // Lists the user's projects (after the project-list password prompt).
  void FetchList();
  // The project chosen (OK), or none.
  const CollaborationProject* Chosen() const;
  const std::vector<CollaborationProject>& Projects() const { return m_projects; }

 private:
  void OnSelect();
  void OnDelete();
  void Say(const std::string& text);
  wxListCtrl* m_list = nullptr;
  wxTextCtrl* m_name = nullptr;
  wxStaticText* m_status = nullptr;
  std::vector<CollaborationProject> m_projects;
  int m_chosen = -1;
};

class CInviteUsersDialog : public wxDialog {
 public:
  // fromCreation: the dialog follows the project's creation (Cancel then
  // reads "Skip").
  CInviteUsersDialog(wxWindow* parent, int32_t projectId, const std::string& documentName, bool fromCreation);
  // Fetches the project's users into the grid.
  void FetchList();
  // Sends the changed rows; true when the dialog may close.
  bool Send();
  InvitationList& List() { return m_list; }
  wxGrid* Grid() const { return m_grid; }
  void ShowRows();

 private:
  void OnCellChanged(int row, int column);
  void OnCellClick(int row, int column);
  void Say(const std::string& text);
  int32_t m_projectId;
  InvitationList m_list;
  wxGrid* m_grid = nullptr;
  wxTextCtrl* m_message = nullptr;
  wxCheckBox* m_closeWhenDone = nullptr;
  wxStaticText* m_status = nullptr;
};

class CCreateProjectDialog : public wxDialog {
 public:
  CCreateProjectDialog(wxWindow* parent, CZarqDoc& document);
  // The profile fetched with the account of the dialog's fields.
  void FetchProfile();
  bool ProfileKnown() const { return m_profileKnown; }
  // Creates the project, synchronises the document into it; 0 or the code.
  uint32_t CreateProject();
  int32_t ProjectId() const { return m_projectId; }

 private:
  void Say(const std::string& text);
  CZarqDoc& m_document;
  wxTextCtrl* m_field[8] = {};
  wxStaticText* m_status = nullptr;
  bool m_profileKnown = false;
  bool m_wrongPassword = false;
  int32_t m_projectId = 0;
  std::u16string m_fetchedWith;
};

// The commands' windows.
void ShowJoinProjectDialog(wxWindow* parent);
void ShowCreateProjectDialog(wxWindow* parent, CZarqDoc& document);
void ShowInviteUsersDialog(wxWindow* parent, CZarqDoc& document);
