#pragma once
// The two export dialogs: GEDCOM (one page: path with its history, code
// page, byte-order mark, the form for other programs) and text (a general page with the code page, the
// byte-order mark, the heading and value forms and the grid of the nine
// types with their inclusion boxes; then one page per type with its
// inclusion box and the grid of its columns: every property of the type,
// the exported ones checked, in the order they are written, which the
// page's buttons (or Alt+Up and Alt+Down) change).
// Both remember their settings (document/ExportSettings.h), build the text
// headless (document/GedcomExport.h, document/TextExport.h) and leave the
// code-page questions and the writing to FinishExport.

#include <string>
#include <vector>

#include "controls/DialogBase.h"
#include "document/catalogue/PropertyTables.h"
#include "document/files/ExportSettings.h"

class CGlobal;
class CGridEvent;
class CGridWindow;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxNotebook;
class wxRadioButton;

// Control identifiers of the dialogs.
enum : int32_t {
  kExportPathId = 1001,
  kExportBrowseId = 1002,
  kExportCodePageId = 1003,
  kExportByteOrderMarkId = 1004,
  kExportHeadingsFirstId = 1005,
  kExportHeadingsSecondId = 1006,
  kExportValuesShownId = 1007,
  kExportValuesRawId = 1008,
  kExportTypeListId = 1009,
  kExportPagesId = 1010,
  kExportCodePageLabelId = 1011,
  kExportForOtherProgramsId = 1012,
  kExportTypeIncludeId = 1100,  // + the type's page number
  kExportTypeColumnsId = 1200,  // + the type's page number
  kExportColumnUpId = 1300,     // + the type's page number
  kExportColumnDownId = 1400,   // + the type's page number
};

// What both dialogs share: the data object, the settings section, the path
// with its history, the code-page list and the byte-order-mark box.
class CExportDialogBase : public CDialogBase {
 public:
  CExportDialogBase(uint32_t templateId, CGlobal& global, const char* section, const char* extension,
                    const char* filterName, std::u16string documentTitle, wxWindow* parent);

  const ExportSettings& GetSettings() const { return m_settings; }
  // The path the dialog shows (UTF-8).
  std::string GetPathText() const;
  void SetPathText(const std::string& utf8);
  // Selects a code page of the list; false when it is not in it.
  bool SelectCodePage(uint32_t codePage);
  uint32_t GetSelectedCodePage() const;

 protected:
  // The path row, the code-page row and the byte-order-mark box, into the
  // sizer, on `parent` (the dialog or a page of it).
  void AddCommonControls(wxWindow* parent, wxSizer* sizer, bool withAnsel);
  bool OnInitDialog() override;
  // Reads the controls into the settings and saves them; then the path.
  std::string StoreSettings();
  void UpdateByteOrderMark();

  CGlobal& m_global;
  ExportSettings m_settings;
  const char* m_section;
  const char* m_extension;
  const char* m_filterName;
  std::u16string m_documentTitle;
  std::vector<uint32_t> m_codePages;
  wxComboBox* m_path = nullptr;
  wxChoice* m_codePage = nullptr;
  wxCheckBox* m_byteOrderMark = nullptr;

 private:
  void OnBrowse(wxCommandEvent& event);
  void OnCodePage(wxCommandEvent& event);
};

// Beside the common controls, the choice of a file for other programs:
// without the program's own data (the diagram and the document's settings),
// which only the program itself reads back, so that others read it quickly.
class CGedcomExportDialog final : public CExportDialogBase {
 public:
  CGedcomExportDialog(CGlobal& global, std::u16string documentTitle, wxWindow* parent = nullptr);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnOk(wxCommandEvent& event);

  wxCheckBox* m_forOtherPrograms = nullptr;
};

class CTextExportDialog final : public CExportDialogBase {
 public:
  CTextExportDialog(CGlobal& global, std::u16string documentTitle, wxWindow* parent = nullptr);

  // The type pages' inclusion as the flags say (bit n set: left out).
  uint32_t GetTypeFlags() const;
  // The titles of the columns a type page exports, in their order (display
  // names, or tag names when the headings say so).
  std::vector<std::string> GetColumnTitles(int type) const;
  // The columns a type page exports, in their order.
  std::vector<ColumnDef> GetChosenColumns(int type) const;
  // The grids: of the types (general page), of a type's columns.
  CGridWindow* TypeGrid() const noexcept { return m_types; }
  CGridWindow* ColumnGrid(int type) const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void FillColumns();
  void OnOk(wxCommandEvent& event);
  void OnHeadings(wxCommandEvent& event);
  void OnTypeGrid(CGridEvent& event);
  void OnColumnGrid(CGridEvent& event);
  void OnTypeInclude(wxCommandEvent& event);
  void OnMoveColumn(wxCommandEvent& event);
  void SetTypeChecked(int type, bool included);

  wxNotebook* m_pages = nullptr;
  wxRadioButton* m_headingsSecond = nullptr;
  wxRadioButton* m_headingsFirst = nullptr;
  wxRadioButton* m_valuesShown = nullptr;
  wxRadioButton* m_valuesRaw = nullptr;
  CGridWindow* m_types = nullptr;
  std::vector<wxCheckBox*> m_include;
  std::vector<CGridWindow*> m_columns;
  // Each type's column flags by property id (as stored or by default).
  std::vector<std::vector<ColumnDef>> m_known;
};

// Runs the dialogs modally over the document (the view's data object and
// its file title); IDOK when a file was written.
int ExportGedcom(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent = nullptr);
int ExportText(CGlobal& global, const std::u16string& documentTitle, wxWindow* parent = nullptr);
