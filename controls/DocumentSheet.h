#pragma once
// The document's own property sheet: its ZarqMaps, its statistics, its
// texts, its font, then the pages of what is selected, a general page of
// the document's display options and its custom tags. The sheet is the data
// object's row of the page factory; ShowDocumentSheet runs it for a view
// (with the view's selection and file name) as one undo step.
//
// The ZarqMaps page renames pages at once through the page list (a refused
// name leaves the cell invalid and the page as it was); with the page-choice
// mode bit it is the way to choose a page, and the chosen page's index is
// handed back. Everything the sheet changes is undone by Cancel.

#include <wx/panel.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/PropertyBinding.h"
#include "controls/grid/Grid.h"
#include "foundation/containers/PtrArray.h"

class CGlobal;
class CGridWindow;
class CPropertySheetBase;
class CZarqObject;
struct FontFamilyAlphabets;
class wxCheckBox;
class wxStaticText;

inline constexpr uint32_t kDocumentFontPageTemplate = 1557;
inline constexpr uint32_t kDocumentStatisticsPageTemplate = 1758;
inline constexpr uint32_t kDocumentZarqMapsPageTemplate = 1762;
inline constexpr uint32_t kDocumentPageTemplate = 1768;

// Sheet mode bits of the data object's flag word; cleared once the pages are
// added. KeepActivePage: the selection's page does not become the active
// page. ChoosePage: the ZarqMaps page is there to choose a page.
inline constexpr uint32_t kGlobalSheetKeepActivePage = 0x100000;
inline constexpr uint32_t kGlobalSheetChoosePage = 0x200000;

// What a document sheet shows besides the document itself. The object lists
// are the caller's and must outlive the sheet's run.
struct DocumentSheetRequest {
  // A preset object list: no ZarqMaps page, the statistics of these objects.
  const PtrArray* preset = nullptr;
  // The view's selection (ignored with a preset list or a mode bit).
  const PtrArray* selection = nullptr;
  // The view the pages work for (its current page; null: none).
  void* view = nullptr;
  std::string fileName;  // UTF-8; empty for a document never saved
  // The page-choice result: -1 while the sheet runs and after Cancel, the
  // index of the chosen page after OK (untouched without the mode bit).
  int32_t chosenPage = -1;
};

// Runs the document sheet under the parent as one undo step of the document
// (OK commits it, Cancel rolls every change back): kSheetOk or kSheetCancel.
// modeBits: the sheet mode bits above.
int ShowDocumentSheet(CGlobal& document, wxWindow* parent, DocumentSheetRequest& request, uint32_t modeBits = 0);

// The page factory's row of the data object: adds the document's pages (the
// request of the running ShowDocumentSheet, else none) and returns their
// number.
int AddDocumentPropertyPages(void* sheet, CZarqObject& object, bool firstPage);

// --- statistics

struct DocumentStatisticsRow {
  int32_t typeCode = 0;
  std::string name;  // singular for one object, plural otherwise
  int32_t count = 0;
  int32_t pictures = 0;
  int32_t customTags = 0;  // the collection's visible custom tags
  std::string note;
};
// One row per collection of the document whose flag bits 0-4 are clear and
// that has objects in the list (all the document's objects when the list is
// empty), in the catalogue's storage order.
std::vector<DocumentStatisticsRow> ComputeDocumentStatistics(CGlobal& document, const PtrArray& objects);

// --- the pages

class CZarqMapsPage final : public CPropertyPageBase, public CGridCallback {
 public:
  enum : int32_t { kGrid = 2043 };
  CZarqMapsPage(CGlobal& document, void* view, DocumentSheetRequest* request, bool choosePage);
  ~CZarqMapsPage() override;
  CGridWindow* PageGrid() const { return m_grid; }
  // The cell text the user typed into a page's Name cell, as the grid's
  // editor commits it: false when the name is refused.
  bool RenameFromGrid(int32_t row, const std::u16string& name);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  bool OnApply() override;
  intptr_t OnNotify(GridNotify& notify) override;
  void GetCellData(int32_t code, GridCellContext& cell) override;

 private:
  intptr_t CommitCell(GridNotify& notify);
  CGlobal& m_document;
  void* m_view;
  DocumentSheetRequest* m_request;
  bool m_choosePage;
  CGridWindow* m_grid = nullptr;
};

class CDocumentStatisticsPage final : public CPropertyPageBase {
 public:
  enum : int32_t { kGrid = 2042 };
  CDocumentStatisticsPage(CGlobal& document, const PtrArray& objects);
  CGridWindow* StatisticsGrid() const { return m_grid; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  CGlobal& m_document;
  PtrArray m_objects;
  CGridWindow* m_grid = nullptr;
};

class CDocumentPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    kFileName = 2392,
    kBrowse = 1050,
    kTitle = 2427,
    kDescription = 2361,
    kComment = 2331,
    kFastSave = 2483,
  };
  // withFastSave: made for the document's own sheet.
  CDocumentPage(void* view, CGlobal& document, std::string fileName, bool withFastSave);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;

 private:
  CGlobal& m_document;
  std::string m_fileName;
  bool m_withFastSave;
};

class CDocumentFontPage final : public CPropertyPageBase, public CGridCallback {
 public:
  enum : int32_t {
    kFontName = 2393,
    kBrowse = 1050,
    kGrid = 2042,
    kDefaultFont = 1009,
    kNamesBox = 1011,
    kDatesBox = 2317,
    kLabelsBox = 2318,
    kSample = 2395,
  };
  // The bits of the display settings' flags the three boxes show (checked:
  // clear, the document's font draws the diagram's names, dates or labels;
  // set, the program's default font does, as the diagram reads them).
  static constexpr uint32_t kNamesBit = 0x10;
  static constexpr uint32_t kDatesBit = 0x20;
  static constexpr uint32_t kLabelsBit = 0x40;

  explicit CDocumentFontPage(CGlobal& document);
  ~CDocumentFontPage() override;
  CGridWindow* FontGrid() const { return m_grid; }
  // The font the document uses from now on (UTF-8): stored in the display
  // settings, the change counter moves and the views redraw; the grid and
  // the sample take it.
  void ChooseFont(const std::string& face);
  const std::string& GetChosenFace() const { return m_face; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  bool OnApply() override;
  intptr_t OnNotify(GridNotify& notify) override;

 private:
  void OnBrowse(wxCommandEvent& event);
  void ShowFace();
  CGlobal& m_document;
  std::string m_face;
  std::vector<FontFamilyAlphabets>* m_families = nullptr;
  CGridWindow* m_grid = nullptr;
};

// The document's display options as check boxes bound to its properties.
class CDocumentGeneralPage final : public CObjectPropertyPage {
 public:
  CDocumentGeneralPage(void* view, CGlobal& document);
  // The controls' ids are the properties'.
  static const int32_t kOptionIds[];

 protected:
  void CreateControls() override;
  void DoExchange(ExchangeContext& context) override;
};

// Gives a window (and its children) the face at the dialog font's size;
// an empty or unknown face leaves the window as it is.
void SendFontToWindow(wxWindow& window, const std::string& face);
