#pragma once
// The Import File dialog: merges a GEDCOM file or a document (or a section
// of it) into the open document. A file box with its history and a Browse
// button (files may also be dropped on the dialog), and two pages: Summary
// (the whole file or a section from one individual or family, with its
// ancestors, descendants and relatives within some generations; the log of
// the import) and Options (the code page, "Skip AutoArrange").
//
// The work is the headless import session's (document/files/ImportMerge.h):
// the dialog reads its controls into a request, shows what the session
// logged and asks what went wrong in a message box. Import leaves the
// dialog open, finished: its Import button closes it. Whatever fails leaves
// the dialog open for another try and the document as it was.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "document/files/ImportMerge.h"
#include "foundation/services/MessageLog.h"

class CEditW;
class CGlobal;
class IDocumentView;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxNotebook;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// Template numbers and control identifiers.
inline constexpr uint32_t kImportFileDialogId = 102;
inline constexpr uint32_t kImportSummaryPageId = 1748;
inline constexpr uint32_t kImportOptionsPageId = 1749;
enum : int32_t {
  kImportFileLabelId = 2207,
  kImportFileId = 2325,
  kImportBrowseId = 1050,
  kImportPagesId = 2306,
  // Summary
  kImportWholeFileId = 2209,
  kImportSectionId = 1003,
  kImportIdBoxId = 2326,
  kImportSelectId = 1011,
  kImportAncestorsId = 1008,
  kImportDescendantsId = 1009,
  kImportDistanceId = 1010,
  kImportGenerationsId = 1000,  // the edit and its spin are one control here
  kImportDescriptionId = 2205,
  // Options
  kImportCodePageLabelId = 2310,
  kImportCodePageId = 2309,
  kImportSkipArrangeId = 2420,
};

class CImportSummaryPage final : public wxPanel, public CDialogItems {
 public:
  CImportSummaryPage(wxWindow* book, LogControl& log);
  ~CImportSummaryPage() override;

  // The page shows the settings / gives its part of them.
  void ShowSettings(const ImportSettings& settings);
  void Read(ImportSettings& settings) const;
  std::string GetId() const;
  void SetStartId(const std::string& utf8);
  // The phrase texts of the boxes and the description, and which controls
  // the choices enable.
  void UpdateTexts();
  CEditW* LogWindow() const { return m_logWindow; }

 private:
  wxRadioButton* m_whole;
  wxRadioButton* m_section;
  wxTextCtrl* m_id;
  wxButton* m_select;
  wxCheckBox* m_ancestors;
  wxCheckBox* m_descendants;
  wxCheckBox* m_distance;
  wxSpinCtrl* m_generations;
  wxStaticText* m_description;
  CEditW* m_logWindow;
};

class CImportOptionsPage final : public wxPanel, public CDialogItems {
 public:
  explicit CImportOptionsPage(wxWindow* book);

  void ShowSettings(const ImportSettings& settings);
  void Read(ImportSettings& settings) const;

 private:
  wxListBox* m_codePages;
  std::vector<uint32_t> m_pages;
  wxCheckBox* m_skip;
};

class CImportFileDialog final : public CDialogBase {
 public:
  CImportFileDialog(CGlobal& document, IDocumentView* view, wxWindow* parent = nullptr);
  ~CImportFileDialog() override;

  // What the user sees and does, for the tests that drive the dialog.
  CImportSummaryPage* SummaryPage() const { return m_summary; }
  CImportOptionsPage* OptionsPage() const { return m_options; }
  wxComboBox* FileBox() const { return m_file; }
  wxButton* ImportButton() const { return m_import; }
  wxNotebook* Pages() const { return m_pages; }
  const CImportSession& Session() const { return m_session; }
  const LogControl& Log() const { return m_log; }
  bool IsFinished() const { return m_finished; }
  bool HasMerged() const { return m_merged; }
  // A file dropped on the dialog.
  void DropFile(const std::string& utf8);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnImport(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnSelect(wxCommandEvent& event);
  std::string FileText() const;
  // The history into the file box, the first entry shown.
  void FillHistory();
  // Loads the file named in the box (the same file is read once); false
  // with the reason shown and the focus in the file box.
  bool LoadFile();
  void Finish();

  CGlobal& m_document;
  IDocumentView* m_view;
  ImportSettings m_settings;
  CImportSession m_session;
  LogControl m_log;
  wxComboBox* m_file = nullptr;
  wxNotebook* m_pages = nullptr;
  CImportSummaryPage* m_summary = nullptr;
  CImportOptionsPage* m_options = nullptr;
  wxButton* m_import = nullptr;
  wxButton* m_cancel = nullptr;
  bool m_finished = false;
  bool m_merged = false;
};

// Runs the dialog over the view (its window the dialog's owner); IDOK when
// something was merged, else IDCANCEL.
int32_t RunImportFileDialog(CGlobal& document, IDocumentView* view);
// Makes the dialog the one the document model runs.
void InstallImportFileDialog();
