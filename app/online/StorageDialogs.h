#pragma once
// The windows of the server storage and the web service's files:
//   1580  "Open File from Database" / "Save File to Database": the folders
//         and files of the storage server, browsed, renamed, deleted, new
//         folders made; OK opens the chosen file or saves under the name;
//   1581  "Open Inbox and Online Backups": the files received, sent and
//         backed up, opened (downloaded into the online files folder) or
//         deleted;
//   1781  "Send File": the document sent to another user;
//   1782  "Online Backup": the document backed up into the user's account.
// What opening and saving do to the program's documents is the caller's
// (the actions given); a failure is told and the window stays open, so the
// user can try again.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "online/DatabaseStorage.h"

class CGlobal;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

inline constexpr uint32_t kDatabaseDialogId = 1580;
inline constexpr uint32_t kInboxDialogId = 1581;
inline constexpr uint32_t kSendFileDialogId = 1781;
inline constexpr uint32_t kOnlineBackupDialogId = 1782;

// Control ids of the windows (the tests find them by these).
enum : int32_t {
  kStorageListId = 2701,
  kStorageNameId = 2702,
  kStorageNewFolderId = 2703,
  kStorageRenameId = 2704,
  kStorageDeleteId = 2705,
  kStorageStatusId = 2706,
  kStorageNameLabelId = 2707,
  kInboxListId = 2711,
  kInboxOpenId = 2712,
  kInboxDeleteId = 2713,
  kInboxAccountId = 2714,
  kInboxStatusId = 2715,
  kSendEmailId = 2721,
  kSendPasswordId = 2722,
  kSendRememberId = 2723,
  kSendFirstNameId = 2724,
  kSendLastNameId = 2725,
  kSendRecipientId = 2726,
  kSendCommentId = 2727,
  kSendDocumentNameId = 2728,
};

// A text of one of the online windows in the current language, its English
// when the language has none.
wxString OnlineDialogText(uint32_t dialogId, const char* key, const char* english);

class CDatabaseDialog : public CDialogBase {
 public:
  // Open: the chosen file's ID and its folder; true when it opened (the
  // dialog then ends). Save: the ID of the file replaced (empty for a new
  // one), the name and the folder; true when saved.
  using OpenAction = std::function<bool(const std::u16string& id, const std::u16string& folderId)>;
  using SaveAction =
      std::function<bool(const std::u16string& id, const std::u16string& name, const std::u16string& folderId)>;

  // Open mode.
  CDatabaseDialog(OpenAction open, wxWindow* parent = nullptr);
  // Save mode, with the name offered and the default extension (".zql").
  CDatabaseDialog(SaveAction save, std::u16string name, wxWindow* parent = nullptr);

  bool IsSaveMode() const { return static_cast<bool>(m_save); }
  const std::vector<StorageRow>& Rows() const { return m_rows; }
  const std::u16string& CurrentFolder() const { return m_folder; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  bool ListFolder(const std::u16string& folderId);
  void FillList();
  int SelectedRow() const;
  void OnActivated(int row);
  void OnOk();
  void OnNewFolder();
  void OnRename();
  void OnDelete();
  void OnEndLabelEdit(wxListEvent& event);
  void SetStatus(const std::u16string& text);
  void TellFailure(DatabaseCall& call, const std::u16string& lead);

  OpenAction m_open;
  SaveAction m_save;
  std::u16string m_name;
  std::u16string m_folder;
  std::vector<StorageRow> m_rows;
  wxListCtrl* m_list = nullptr;
};

class CInboxDialog : public CDialogBase {
 public:
  // A document of that name is open already (the question is the caller's).
  using IsOpenQuery = std::function<bool(const std::u16string& name)>;
  // Opens a downloaded file; true when it opened.
  using OpenFile = std::function<bool(const std::string& path)>;
  CInboxDialog(IsOpenQuery isOpen, OpenFile open, wxWindow* parent = nullptr);

  const std::vector<InboxRow>& Rows() const { return m_rows; }
  // The folder downloads go to (GetOnlineDocumentsFolder unless set).
  void SetFolder(std::string folder) { m_folderPath = std::move(folder); }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnDeferredInit() override;

 private:
  bool List();
  void FillList();
  int SelectedRow() const;
  void OnOpen();
  void OnDelete();
  void OnChangeAccount();
  void SetStatus(const std::u16string& text);

  IsOpenQuery m_isOpen;
  OpenFile m_openFile;
  std::string m_folderPath;
  std::vector<InboxRow> m_rows;
  // The list's line of each row (headings have none).
  std::vector<int> m_lineOfRow;
  wxListCtrl* m_list = nullptr;
};

// Send File (send true) and Online Backup: the account, the document's name
// and a comment; Send File adds the sender's names and the recipient. OK
// uploads the document and sends the request through the file-to-user flow.
class CSendDocumentDialog : public CDialogBase {
 public:
  CSendDocumentDialog(bool send, CGlobal& document, std::u16string documentName, wxWindow* parent = nullptr);
  // What OK sent last (0 when nothing was sent).
  uint32_t LastResult() const { return m_result; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnOk();

  bool m_send;
  CGlobal& m_document;
  std::u16string m_documentName;
  uint32_t m_result = 0;
};
