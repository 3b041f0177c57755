#pragma once
// The translation editor: five modal grid dialogs that edit the current
// language's pack in place (dialog texts, enumerations, menu commands,
// messages, tags) and a small dialog for long message texts. Each committed
// cell is written into the pack at once and shows at once in the open
// windows and menus (RetranslateAll); OK keeps the edits and hands the pack to the exchange
// (saved here, and offered for upload); Cancel puts the section the dialog
// edits back as it was when the dialog opened (or when a language was
// picked inside it), after asking when more than one value changed.
//
// Texts the grids show are copies taken from the pack when a row is read,
// never pointers into it: Cancel frees the edited nodes.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/DialogBase.h"
#include "controls/grid/Grid.h"
#include "foundation/xml/XmlDocument.h"

class CGridWindow;
class CLanguageDictionary;
class wxChoice;
class wxSizer;
class wxTextCtrl;
class wxWindow;
struct DialogBinding;
struct DialogTableRow;

// --- templates, controls and commands
inline constexpr uint32_t kTranslateDialogsTemplate = 1565;
inline constexpr uint32_t kTranslateMenusTemplate = 1568;
inline constexpr uint32_t kTranslateEnumerationsTemplate = 1569;
inline constexpr uint32_t kTranslateTagsTemplate = 1570;
inline constexpr uint32_t kTranslateMessagesTemplate = 1572;
inline constexpr uint32_t kTranslateMessageTemplate = 274;

inline constexpr int32_t kTranslationGridId = 2042;
inline constexpr int32_t kPickLanguageId = 2527;
inline constexpr int32_t kCollaborationSettingsId = 2532;
inline constexpr int32_t kDialogChooserId = 2529;
inline constexpr int32_t kDialogCaptionEditId = 2526;
inline constexpr int32_t kEnumerationChooserId = 2540;
inline constexpr int32_t kTagChooserId = 2546;
inline constexpr int32_t kTagSingularEditId = 2542;
inline constexpr int32_t kTagPluralEditId = 2544;
inline constexpr int32_t kMessageEditId = 2601;
inline constexpr int32_t kMessageEnglishId = 2602;
inline constexpr int32_t kMessageLanguageId = 2605;


// The result of an exchange the user cancelled: the dialog stays open.
inline constexpr uint32_t kExchangeCancelled = 1223;

// --- what the layers above provide (installed at start-up; each may stay
// null: the editor then skips that step)
struct TranslationEditorHooks {
  // "LanguagePackGet" / "LanguagePackUpdate" for the current language: 0,
  // an error (already shown), or kExchangeCancelled.
  uint32_t (*exchange)(const char* operation) = nullptr;
  // The language list; true when the user chose a language (it is current
  // then).
  bool (*pickLanguage)(wxWindow* parent) = nullptr;
  // The language-pack options in their normal mode.
  void (*collaborationSettings)(wxWindow* parent) = nullptr;
  // The open documents show the texts again (messages they draw).
  void (*refreshDocuments)() = nullptr;
};
TranslationEditorHooks SetTranslationEditorHooks(const TranslationEditorHooks& hooks);
const TranslationEditorHooks& GetTranslationEditorHooks();
// Whether the editor's commands and triggers may run now is
// TranslationEditingAllowed (controls/Retranslate.h): not while a report
// reads the texts.

// --- the rules the grids follow, shared with the tests

// The access key of a text: the character after the first single '&' ("&&"
// is a literal ampersand), upper-cased to its base letter (accents
// removed); 0 for none, for a blank after the '&', or for a text without
// one.
char32_t TextMnemonic(std::string_view utf8);
// A row of Translate Dialog: none for a message row; otherwise the current
// text's, or English's when the current text is empty.
char32_t RowMnemonic(uint32_t bindingId, std::string_view current, std::string_view english);
// The rows (by index) whose mnemonic another row shares; rows without one
// are never duplicates.
std::vector<bool> DuplicateMnemonics(const std::vector<char32_t>& mnemonics);
// An accelerator typed equal to English's once blanks and tabs at either
// end are gone (case counts): it is stored empty.
bool AcceleratorRepeatsEnglish(std::u16string_view typed, const char* english);
// "#X (#W)": a column header with the language's name; the header alone
// without a name.
std::string HeaderWithLanguage(const char* header, const std::string& language);
// The changes of a section of the pack against a copy of it (null: the
// section did not exist then).
int32_t CountSectionChanges(const CLanguageDictionary& pack, const char* section, const XmlNode* saved);

// --- the dialogs

class CTranslationDlgBase : public CDialogBase, public CGridCallback {
 public:
  CTranslationDlgBase(uint32_t templateId, const char* section, const char* title, wxWindow* parent);
  ~CTranslationDlgBase() override;

  const char* SectionName() const { return m_section; }
  CGridWindow* GridWindow() const { return m_grid; }
  CGrid* GridModel() const;
  // Takes the snapshot of the section anew.
  void TakeSnapshot();
  const XmlNode* Snapshot() const { return m_hadSection ? m_snapshot.Root() : nullptr; }
  // The language's display name in the headers and labels, the working
  // controls enabled when a language other than English is in force.
  virtual void RefreshLanguage();
  // The open cell edit committed; false when it was refused.
  bool CommitEdit();
  // The buttons as the user presses them.
  void PickLanguage();
  void OpenCollaborationSettings();
  void PressOk();
  void PressCancel();

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void OnDeferredInit() override;
  // The controls above the grid (a sizer row each dialog fills).
  virtual void CreateTopControls(wxWindow* parent, wxSizer& sizer) { (void)parent, (void)sizer; }
  // The columns and rows of the grid.
  virtual void SetupGrid(CGrid& grid) = 0;
  // The working controls of the page (the grid, 2532 and OK are added).
  virtual std::vector<int32_t> WorkingControls() const { return {}; }
  // Headers marked for the language's name: {column, English header}.
  virtual std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const { return {}; }
  // What an edit did: after any stored text.
  void AfterEdit(bool retranslate);
  CLanguageDictionary* Pack() const;
  const CLanguageDictionary& English() const;
  std::string m_language;

 private:
  void OnButton(wxCommandEvent& event);
  void OnClose(class wxCloseEvent& event);
  // Widens the grid, and the dialog with it, until every column shows (as
  // far as the screen allows).
  void FitToColumns();

  const char* m_section;
  wxString m_title;
  XmlDocument m_snapshot;
  bool m_hadSection = false;
  CGridWindow* m_grid = nullptr;
};

// Translate Dialog: the texts of one dialog's controls.
class CTranslateDialogsDlg final : public CTranslationDlgBase {
 public:
  enum : int32_t { kColText, kColShared, kColSharedBy, kColMnemonic, kColEnglish, kColId };
  // resourceId: the dialog to show (0: the last one of this run).
  CTranslateDialogsDlg(uint32_t resourceId, wxWindow* parent);
  ~CTranslateDialogsDlg() override;

  struct Row {
    const DialogBinding* binding = nullptr;
    std::string current, shared, english;
    char32_t mnemonic = 0;
  };
  const DialogTableRow* ShownDialog() const { return m_shown; }
  const std::vector<Row>& Rows() const { return m_rows; }
  // Shows a dialog of the table (after committing the open edit); false
  // when the edit was refused or the dialog is not in the table.
  bool ShowDialog(uint32_t resourceId);
  // Whether a row's mnemonic cell is drawn as a duplicate.
  bool IsDuplicateMnemonic(int32_t row) const;
  bool HasDuplicateMnemonic() const;

  void RefreshLanguage() override;
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 protected:
  void CreateTopControls(wxWindow* parent, wxSizer& sizer) override;
  void SetupGrid(CGrid& grid) override;
  std::vector<int32_t> WorkingControls() const override;
  std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const override;
  bool OnInitDialog() override;

 private:
  void FillChooser();
  // Which keys several dialogs share.
  void BuildKeys();
  void ReadRow(Row& row) const;
  void WorkOutMnemonics() const;
  void OnChooser(wxCommandEvent& event);
  void OnCaption(wxCommandEvent& event);

  uint32_t m_resourceId;
  const DialogTableRow* m_shown = nullptr;
  std::vector<Row> m_rows;
  std::vector<const DialogTableRow*> m_chooserRows;
  wxChoice* m_chooser = nullptr;
  wxTextCtrl* m_caption = nullptr;
  bool m_settingCaption = false;
  mutable int m_mnemonicState = 0;  // 0 not worked out, 1 no duplicate, 2 a duplicate
  mutable std::vector<bool> m_duplicates;
  class SharedKeyMap* m_keys = nullptr;
};

// Translate Menus: every row of the command table.
class CTranslateMenusDlg final : public CTranslationDlgBase {
 public:
  enum : int32_t { kColImage, kColText, kColStatus, kColAccel, kColTextEn, kColStatusEn, kColAccelEn, kColId };
  explicit CTranslateMenusDlg(wxWindow* parent);
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;
  bool PaintCell(GridCellContext& cell) override;

 protected:
  void SetupGrid(CGrid& grid) override;
  std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const override;
};

// Translate Messages: the general messages.
class CTranslateMessagesDlg final : public CTranslationDlgBase {
 public:
  enum : int32_t { kColText, kColEnglish, kColId };
  explicit CTranslateMessagesDlg(wxWindow* parent);
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;
  // Opens Translate Message on a row's text (long texts); true when a text
  // was stored.
  bool EditRowInDialog(int32_t row);

 protected:
  void SetupGrid(CGrid& grid) override;
  std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const override;
};

// The pages that show one item of a list at a time (an enumeration, a tag),
// chosen above the grid.
class CTranslationChooserDlgBase : public CTranslationDlgBase {
 public:
  using CTranslationDlgBase::CTranslationDlgBase;
  // Shows an item of the list after committing the open edit; false when
  // the edit was refused or the list lacks it (the chooser then keeps
  // showing the item shown).
  bool ShowItem(const std::string& name);
  const std::string& ShownItem() const { return m_shown; }

 protected:
  // The label and the chooser of the list, added to the top row.
  void AddChooser(wxWindow* parent, wxSizer& sizer, int32_t labelId, const char* label, int32_t chooserId,
                  int width);
  // The item remembered for the run when the list has it, else the first.
  std::string FirstItem(const std::string& remembered) const;
  // What the page shows of the item just chosen (m_shown).
  virtual void ShowChosen() = 0;
  std::vector<std::string> m_names;
  std::string m_shown;

 private:
  void OnChooser(wxCommandEvent& event);
  wxChoice* m_chooser = nullptr;
};

// Translate Enumerations: the values of one enumeration of the English pack.
class CTranslateEnumerationsDlg final : public CTranslationChooserDlgBase {
 public:
  enum : int32_t { kColText, kColTip, kColTextEn, kColTipEn, kColId };
  explicit CTranslateEnumerationsDlg(wxWindow* parent);
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 protected:
  void CreateTopControls(wxWindow* parent, wxSizer& sizer) override;
  void SetupGrid(CGrid& grid) override;
  std::vector<int32_t> WorkingControls() const override;
  std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const override;
  void ShowChosen() override;

 private:
  std::vector<std::string> m_keys;
};

// Translate Tags: the property texts of one tag of the English pack.
class CTranslateTagsDlg final : public CTranslationChooserDlgBase {
 public:
  enum : int32_t { kColName, kColDescription, kColSharedName, kColSharedDescription, kColSharedBy, kColNameEn,
                   kColDescriptionEn, kColId };
  explicit CTranslateTagsDlg(wxWindow* parent);
  ~CTranslateTagsDlg() override;
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 protected:
  void CreateTopControls(wxWindow* parent, wxSizer& sizer) override;
  void SetupGrid(CGrid& grid) override;
  std::vector<int32_t> WorkingControls() const override;
  std::vector<std::pair<int32_t, const char*>> LanguageHeaders() const override;
  void ShowChosen() override;

 private:
  void OnName(wxCommandEvent& event);
  std::vector<std::string> m_paths;
  wxTextCtrl* m_singular = nullptr;
  wxTextCtrl* m_plural = nullptr;
  bool m_settingNames = false;
  class SharedKeyMap* m_owners = nullptr;
};

// Translate Message: one long text (UTF-16) beside its English text. True
// when OK stored the edit back into `text`.
bool EditMessageText(std::u16string& text, const char* english, wxWindow* parent);

// The Language menu's editors: each runs its dialog modally; the dialog's
// result, or 0 when editing may not run now.
int ShowTranslateDialogs(wxWindow* parent);
int ShowTranslateMenus(wxWindow* parent);
int ShowTranslateMessages(wxWindow* parent);
int ShowTranslateEnumerations(wxWindow* parent);
int ShowTranslateTags(wxWindow* parent);

// Opens Translate Dialog on the texts of a window of the program: the active
// page of a property sheet, the current page of a wizard, or the dialog
// itself. Returns false (and opens nothing) when the window is not one of
// the program's dialogs or sheets, a sheet has no active page, or the texts
// may not be edited now.
bool OpenTranslationEditor(wxWindow& window);
