#pragma once
// The Display page of individuals (template 152): the colours of the symbol,
// its border and labels, the display flags, the medical and pregnancy
// symbols, the name formats and the number of name lines, with a preview
// drawn by the diagram's own drawing of an individual.
//
// The page edits one individual (the individual's sheet), several (the
// selection's page of the document's sheet) or the defaults of new
// individuals (the same sheet with no list). In defaults mode a scratch male
// individual with the sample names "Full", "First", "Middle"... stands in
// for the preview; it never joins the document, its lists or its undo
// history, and goes with the page. Its colours are the document's default
// record itself, and on Apply the document's default name formats and name
// lines take its values.
//
// Every control acts at once on each edited individual; the sheet's undo
// step covers it all, and the sheet's Cancel takes it all back. A control
// shows the value every edited individual shares, or a mixed state (a
// colour picker showing no colour, a three-state box in its third state, a
// name-format list with no selection, an empty lines field). Choosing
// "Restore" (the palette's Restore, a box's third state, the Restore entry
// of a list or radio, lines of 0 or less) gives each individual back its own
// value from the display snapshot the page took when it opened
// (objects/individuals/DisplaySnapshot.h); the snapshots are deleted when
// the page goes.
//
// Colours are written only into records this page made: an individual's
// first colour change gives it a record of its own, a copy of what it
// showed. An individual's stored image holds only the reference to its
// record, so Cancel and undo give back the untouched old record, and the
// other objects that shared it (its duplicates among them) never change.
// The document owns every record; the page's list of the records it made is
// emptied on Apply.
//
// Main thread only.

#include <wx/menu.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/PropertyBinding.h"

class CDisplaySnapshot;
class CGlobal;
class CIndividual;
class CObjectColors;
class CPropertySheetBase;
class IDrawDevice;
class wxCheckBox;
class wxChoice;
class wxSpinButton;
class wxTextCtrl;

inline constexpr uint32_t kIndividualDisplayPageTemplate = 152;

class CIndividualDisplayPage final : public CObjectPropertyPage {
 public:
  enum : int32_t {
    // colour pickers
    kSymbolColor = 2333,
    kTextColor = 2332,
    kBackgroundColor = 2335,
    kTopLeftColor = 2338,
    kTopRightColor = 2336,
    kBottomLeftColor = 2339,
    kBottomRightColor = 2337,
    kOutlineColor = 2341,
    kDeepBackgroundColor = 2342,
    kTopLabelColor = 2331,
    kBottomLabelColor = 2340,
    kTopLabelFill = 2334,
    kBottomLabelFill = 2343,
    // boxes
    kGenderSymbol = 2385,
    kNoUnknownSymbol = 1021,
    kNoCross = 1019,
    kNoAge = 1017,
    kNoMedical = 1020,
    kBorder = 1023,
    kDeepBackground = 1025,
    kTopLabel = 2387,
    kBottomLabel = 2388,
    kOutlineText = 2785,
    kVerticalText = 2425,
    kHorizontalDivider = 2234,
    kVerticalDivider = 2235,
    kTopLeftFill = 2230,
    kTopRightFill = 2231,
    kBottomLeftFill = 2233,
    kBottomRightFill = 2232,
    // pregnancy
    kAlwaysPregnancy = 1009,
    kPregnancyFromCause = 1003,
    kCauseOfDeath = 2329,
    // medical symbol: the toolbar's buttons are 2391-2395, one a symbol
    kMedicalToolbar = 2384,
    kMedicalButtonFirst = 2391,
    kMedicalUnspecified = 2221,
    kMedicalAffected = 2222,
    kMedicalPossibly = 2223,
    kMedicalHearsay = 2224,
    kMedicalCarrier = 2225,
    kMedicalRestore = 2226,
    // names
    kFullNameFormat = 1029,
    kDisplayNameFormat = 1015,
    kLines = 1000,
    kLinesSpin = 1059,
    kPreview = 2390,
    kSetDefaultNameFormat = 4002,
  };
  // Item data of the name-format lists beside the preset indexes (0 is
  // "Custom").
  static constexpr intptr_t kFormatRestore = -1;

  // One individual.
  CIndividualDisplayPage(void* view, CIndividual& individual);
  // Several individuals; an empty list edits the defaults of new
  // individuals.
  CIndividualDisplayPage(void* view, CGlobal& document, const std::vector<CIndividual*>& individuals);
  ~CIndividualDisplayPage() override;
  CIndividualDisplayPage(const CIndividualDisplayPage&) = delete;
  CIndividualDisplayPage& operator=(const CIndividualDisplayPage&) = delete;

  bool IsDefaultsMode() const noexcept { return m_scratch != nullptr; }
  // The individuals edited (the scratch one in defaults mode).
  const std::vector<CIndividual*>& EditedIndividuals() const noexcept { return m_edited; }
  CIndividual* ScratchIndividual() const noexcept { return m_scratch.get(); }
  // The colour records the page made since it opened or last applied.
  size_t CreatedRecordCount() const noexcept { return m_created.size(); }

  // The preview: white, the first edited individual centred across, its
  // middle a tenth of the height above the middle, nothing outside.
  void PaintPreview(IDrawDevice& device, int32_t width, int32_t height);
  // The context menu of a name-format list: "Set as Default Name Format"
  // with the chosen preset's name, checked when the preset is the
  // document's default already (command 4002 acts on that list).
  std::unique_ptr<wxMenu> MakeNameFormatMenu(int32_t listId);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoExchange(ExchangeContext& context) override;
  CZarqObject* GetBoundObject() override;
  bool OnApply() override;

 private:
  struct ColorRow;
  struct BoxRow;

  void TakeSnapshots();
  // Fills every control from the individuals (the page's load).
  void ShowState();
  void ShowColors();
  void ShowBoxes();
  void ShowMedical();
  void ShowPregnancy();
  void ShowNameFormat(int32_t listId);
  void ShowLines();
  void UpdateEnabling();
  // The individual's record to write colours into, made when needed.
  CObjectColors* WritableColors(CIndividual& individual);
  // Before any change of the individual: the undo step learns of it.
  void NoteChange(CIndividual& individual);
  // After a change: the preview repaints, the document redraws.
  void Changed();
  // The controls act only on what the user does, in an editable sheet.
  bool CanEdit() const { return !m_loading && !IsReadOnly(); }

  void OnColor(wxCommandEvent& event);
  void OnBox(wxCommandEvent& event);
  void OnMedical(int32_t symbol);
  void OnPregnancy(bool always);
  void OnCause(wxCommandEvent& event);
  void OnNameFormat(wxCommandEvent& event);
  void OnNameFormatMenu(wxContextMenuEvent& event);
  void OnSetDefaultNameFormat(wxCommandEvent& event);
  void OnLinesText(wxCommandEvent& event);
  void OnLinesSpin(wxSpinEvent& event);

  CGlobal* m_document = nullptr;
  std::vector<CIndividual*> m_edited;
  std::unique_ptr<CIndividual> m_scratch;
  std::vector<CObjectColors*> m_created;
  std::vector<CIndividual*> m_hasPageRecord;
  wxWindow* m_preview = nullptr;
  wxTextCtrl* m_lines = nullptr;
  wxSpinButton* m_spin = nullptr;
  int32_t m_menuList = 0;
  bool m_loading = true;
};

// The Display page of one individual into its sheet (nothing for an object
// that is not an individual).
void AddIndividualDisplayPage(void* view, CPropertySheetBase& sheet, CZarqObject& individual);
// The Display page over the individuals of the list (objects that are not
// individuals are left out, each individual counts once), or over the
// defaults of new individuals when the list is empty. The caller adds it to
// a sheet, which owns it.
CPropertyPageBase* MakeIndividualsDisplayPage(void* view, CGlobal& document, std::vector<CZarqObject*> individuals);
