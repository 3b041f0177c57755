/*
 * Edits how individuals are drawn, writing each choice into them as it is made and not on Apply. A
 * handler notes the objects for undo, changes each individual in m_edited, brings the controls
 * back in line with what is now stored and ends in Changed, which redraws. Snapshots taken in the
 * constructors keep the opening values, and the Restore choices read them back. With no
 * individuals given, a scratch individual stands for the document's defaults: its colours are the
 * document's own record, while its name formats reach the document in OnApply. m_loading is set
 * while the page itself fills the controls.
 */
#include "controls/IndividualDisplayPage.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/panel.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "controls/ColorPalette.h"
#include "controls/ColorPicker.h"
#include "controls/DialogBase.h"
#include "controls/NameFormatCombo.h"
#include "controls/WindowHandle.h"
#include "controls/WindowUtils.h"
#include "controls/ObjectPageLayout.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "document/editing/UndoHistory.h"
#include "document/pages/DisplaySettings.h"
#include "foundation/drawing/DrawContext.h"
#include "foundation/drawing/DrawDevice.h"
#include "foundation/services/Messages.h"
#include "objects/individuals/DisplaySnapshot.h"
#include "objects/individuals/Individual.h"
#include "objects/individuals/NameFormats.h"
#include "objects/lines/ObjectColors.h"

namespace {

constexpr uint32_t kDisplayTemplate = kIndividualDisplayPageTemplate;

wxString DisplayText(const char* key, const char* english) {
  return objectpages::PageText(kDisplayTemplate, key, english);
}

// What choosing a colour turns on besides.
enum class DisplayColorEffect : uint8_t { kNone, kQuadrant, kTopLabel, kBottomLabel, kBorder };

// Ties a colour picker to its place in the colour record and to the display bit that choosing a
// colour also sets or clears. The quadrant mask is read only for kQuadrant rows, and key and text
// only for rows whose caption CreateControls takes from here.
struct DisplayColorRow {
  int32_t id;
  int32_t slot;  // in the colour record
  DisplayColorEffect effect;
  uint8_t quadrant;  // the fill-mask bit of the symbol byte
  const char* key;
  const char* english;
};

// The one list of colour pickers: ShowColors walks it to load them and OnColor looks up the sender
// in it, so a picker without a row would neither show nor store a colour. The quadrant masks must
// equal those of the matching fill boxes in kDisplayBoxRows: choosing the top left colour sets
// 0x10, the bit the "Top left" box shows.
const DisplayColorRow kDisplayColorRows[] = {
    {CIndividualDisplayPage::kSymbolColor, 4, DisplayColorEffect::kNone, 0, "txtSymbolColor", "Symbol:"},
    {CIndividualDisplayPage::kTextColor, 3, DisplayColorEffect::kNone, 0, "txtTextColor", "Text:"},
    {CIndividualDisplayPage::kBackgroundColor, 7, DisplayColorEffect::kNone, 0, "txtBackgroundColor", "Background:"},
    {CIndividualDisplayPage::kTopLeftColor, 8, DisplayColorEffect::kQuadrant, 0x10, "", ""},
    {CIndividualDisplayPage::kTopRightColor, 9, DisplayColorEffect::kQuadrant, 0x20, "", ""},
    {CIndividualDisplayPage::kBottomLeftColor, 10, DisplayColorEffect::kQuadrant, 0x40, "", ""},
    {CIndividualDisplayPage::kBottomRightColor, 11, DisplayColorEffect::kQuadrant, 0x80, "", ""},
    {CIndividualDisplayPage::kOutlineColor, 12, DisplayColorEffect::kBorder, 0, "txtOutlineColor", "Outline:"},
    {CIndividualDisplayPage::kDeepBackgroundColor, 0, DisplayColorEffect::kBorder, 0, "txtFillColor", "Fill:"},
    {CIndividualDisplayPage::kTopLabelColor, 1, DisplayColorEffect::kTopLabel, 0, "", ""},
    {CIndividualDisplayPage::kBottomLabelColor, 2, DisplayColorEffect::kBottomLabel, 0, "", ""},
    {CIndividualDisplayPage::kTopLabelFill, 5, DisplayColorEffect::kTopLabel, 0, "", ""},
    {CIndividualDisplayPage::kBottomLabelFill, 6, DisplayColorEffect::kBottomLabel, 0, "", ""},
};

// Returns null for an id that is no colour picker. OnColor ignores such a sender, and
// UpdateEnabling uses the same answer to tell pickers from boxes in the gender-symbol group.
const DisplayColorRow* FindDisplayColorRow(int32_t id) {
  for (const DisplayColorRow& row : kDisplayColorRows)
    if (row.id == id) return &row;
  return nullptr;
}

// A box of the page: the bits of one display byte it sets when checked (or,
// with `shownWhenClear`, when unchecked: the stored bit means hidden).
struct DisplayBoxRow {
  int32_t id;
  DisplayBits which;
  // ShowBoxes takes the bit for set only when the masked value equals the whole mask, so a mask of
  // several bits would count as set only with all of them on.
  uint8_t mask;
  bool shownWhenClear;
  const char* key;
  const char* english;
};

// Each check box of the page has its row here, and its creation, loading, storing and enabling all
// go through it. The row order has no effect on the layout, which CreateControls sets by asking
// for ids.
const DisplayBoxRow kDisplayBoxRows[] = {
    {CIndividualDisplayPage::kGenderSymbol, DisplayBits::kDisplayB, kIndGenderHidden, true, "chkGenderSymbol",
     "&Gender symbol"},
    {CIndividualDisplayPage::kNoUnknownSymbol, DisplayBits::kDisplayB, kIndQuestionHidden, false,
     "chkNoUnknownSymbol", "Never draw the symbol for &unknown gender"},
    {CIndividualDisplayPage::kNoCross, DisplayBits::kDisplayB, kIndCrossHidden, false, "chkNoCross",
     "Never draw the deceased &cross"},
    {CIndividualDisplayPage::kNoAge, DisplayBits::kDisplayB, kIndAgeHidden, false, "chkNoAge",
     "Never display the &age"},
    {CIndividualDisplayPage::kNoMedical, DisplayBits::kDisplayB, kIndMedicalHidden, false, "chkNoMedical",
     "Never display the &medical symbol"},
    {CIndividualDisplayPage::kBorder, DisplayBits::kDisplayA, kIndBorder, false, "chkBorder",
     "&Border and background"},
    {CIndividualDisplayPage::kDeepBackground, DisplayBits::kDisplayB, kIndBorderBox, false, "chkDeepBackground",
     "&Deep background"},
    {CIndividualDisplayPage::kTopLabel, DisplayBits::kDisplayA, kIndTopHidden, true, "chkTopLabel", "&Top label"},
    {CIndividualDisplayPage::kBottomLabel, DisplayBits::kDisplayA, kIndBottomHidden, true, "chkBottomLabel",
     "B&ottom label"},
    {CIndividualDisplayPage::kOutlineText, DisplayBits::kDisplayB, kIndHalo, false, "chkOutlineText",
     "Out&line text"},
    {CIndividualDisplayPage::kVerticalText, DisplayBits::kDisplayA, kIndOneLine, false, "chkVerticalText",
     "Display text &vertically"},
    {CIndividualDisplayPage::kHorizontalDivider, DisplayBits::kPersonD, kPersonLineH, false,
     "chkHorizontalDivider", "&Horizontal divider"},
    {CIndividualDisplayPage::kVerticalDivider, DisplayBits::kPersonD, kPersonLineV, false, "chkVerticalDivider",
     "V&ertical divider"},
    {CIndividualDisplayPage::kTopLeftFill, DisplayBits::kSymbol, 0x10, false, "chkTopLeft", "Top left"},
    {CIndividualDisplayPage::kTopRightFill, DisplayBits::kSymbol, 0x20, false, "chkTopRight", "Top right"},
    {CIndividualDisplayPage::kBottomLeftFill, DisplayBits::kSymbol, 0x40, false, "chkBottomLeft", "Bottom left"},
    {CIndividualDisplayPage::kBottomRightFill, DisplayBits::kSymbol, 0x80, false, "chkBottomRight", "Bottom right"},
};

// Returns null for an unknown id. OnBox tests for that, but makeBox in CreateControls uses the
// result directly, so a box needs its row before it is added to the layout.
const DisplayBoxRow* FindDisplayBoxRow(int32_t id) {
  for (const DisplayBoxRow& row : kDisplayBoxRows)
    if (row.id == id) return &row;
  return nullptr;
}

// The controls the gender-symbol box enables.
const int32_t kGenderSymbolGroup[] = {
    CIndividualDisplayPage::kSymbolColor,      CIndividualDisplayPage::kTextColor,
    CIndividualDisplayPage::kBackgroundColor,  CIndividualDisplayPage::kTopLeftColor,
    CIndividualDisplayPage::kTopRightColor,    CIndividualDisplayPage::kBottomLeftColor,
    CIndividualDisplayPage::kBottomRightColor, CIndividualDisplayPage::kTopLeftFill,
    CIndividualDisplayPage::kTopRightFill,     CIndividualDisplayPage::kBottomLeftFill,
    CIndividualDisplayPage::kBottomRightFill,  CIndividualDisplayPage::kHorizontalDivider,
    CIndividualDisplayPage::kVerticalDivider,  CIndividualDisplayPage::kNoUnknownSymbol,
    CIndividualDisplayPage::kNoCross,          CIndividualDisplayPage::kNoAge,
};

// The index is the symbol's number as the individual stores it. The toolbar buttons, the radio
// buttons and MedicalSymbolPicture count the same way, so an entry can't be moved here alone
// without changing what a choice stores.
const char* const kMedicalKeys[] = {"optUnspecified", "optAffected", "optPossiblyAffected", "optHearsay",
                                    "optCarrier"};
const char* const kMedicalEnglish[] = {"U&nspecified", "A&ffected", "&Possibly affected", "Affected by &hearsay",
                                       "Ca&rrier"};
// Bounds the loops over both text arrays and the button and radio ids counted up from their first
// id, so it must not exceed the length of either array.
constexpr int32_t kMedicalSymbolCount = 5;

// The picture of a medical symbol on its toolbar button: the square the
// symbol is drawn in, and its mark.
wxBitmap MedicalSymbolPicture(int32_t symbol) {
  wxBitmap bitmap(20, 20);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // Sets only the filling of the square: 1 is solid, 2 cross-hatched, 3 hatched one way. 0 and 4
  // keep the transparent brush and leave the square empty, and 4 gets its dot afterwards.
  const wxRect square(3, 3, 14, 14);
  switch (symbol) {
    case 1:
      dc.SetBrush(*wxBLACK_BRUSH);
      break;
    case 2:
      dc.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_CROSSDIAG_HATCH));
      break;
    case 3:
      dc.SetBrush(wxBrush(*wxBLACK, wxBRUSHSTYLE_BDIAGONAL_HATCH));
      break;
    default: break;
  }
  dc.DrawRectangle(square);
  // Drawn after the square, because the black brush set here would otherwise fill the square as
  // well and hide the dot. The square covers 3 to 16 both ways, so a centre of 10 puts the dot in
  // its middle.
  if (symbol == 4) {
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawCircle(10, 10, 3);
  }
  // The bitmap has to leave the memory DC before it is handed out: wxWidgets does not allow a
  // bitmap still selected into a DC to be used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// The name parts the format lists show their presets with.
NameParts DisplayNameParts(const CIndividual& individual) {
  NameParts parts;
  // The parts are indexed by the item number itself, not by its distance from kNameItemFirst, so
  // the array must reach up to kNameItemCount - 1.
  for (int32_t item = kNameItemFirst; item < kNameItemCount; ++item) parts[static_cast<size_t>(item)] =
      individual.GetNamePart(item);
  return parts;
}

// The preview's window: it paints what the page draws.
class CDisplayPreviewWindow final : public wxWindow {
 public:
  CDisplayPreviewWindow(CIndividualDisplayPage& page, wxWindowID id)
      : wxWindow(&page, id, wxDefaultPosition, wxSize(200, 170), wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
        m_page(page) {
    // Tells wxWidgets that the paint handler covers the whole client area, so the background is
    // not erased first and the preview does not flicker. PaintPreview keeps to that by filling the
    // area white before anything else.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(200, 170));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize size = GetClientSize();
      // The client size is read at each paint. The picture is centred in it, which is why the
      // window also asks for a full repaint on resize: repainting just the uncovered strip would
      // leave the old picture off centre.
      PaintThroughDevice(*this, dc, [&](IDrawDevice& device) { m_page.PaintPreview(device, size.x, size.y); });
    });
  }

 private:
  CIndividualDisplayPage& m_page;
};

// Tells whether all individuals give the same value. On true, out holds it. On false, out may
// still hold the first individual's value: 2, 2, 5 gives false with out at 2, and an empty list
// gives false with out untouched. Callers must therefore look at the result before they use out.
template <class Value, class Get>
bool CommonValue(const std::vector<CIndividual*>& individuals, Get get, Value& out) {
  bool first = true;
  for (CIndividual* individual : individuals) {
    const Value value = get(*individual);
    if (first) out = value;
    else if (value != out) return false;
    first = false;
  }
  return !first;
}

}  // namespace

// ---------------------------------------------------------------------------

CIndividualDisplayPage::CIndividualDisplayPage(void* view, CIndividual& individual)
    : CObjectPropertyPage(view, individual, kDisplayTemplate),
      m_document(individual.GetOwnerDocument()),
      m_edited{&individual} {
  // The snapshots must be taken before any control can act, since they are what Restore later
  // gives back.
  TakeSnapshots();
}

// Null entries and repeats are dropped and the order is kept, so the first individual given is the
// one GetBoundObject returns and the preview draws. A repeat would be snapshotted and changed
// twice. An empty list, or one of nulls only, opens the page for the document's defaults.
CIndividualDisplayPage::CIndividualDisplayPage(void* view, CGlobal& document,
                                               const std::vector<CIndividual*>& individuals)
    : CObjectPropertyPage(view, document, kDisplayTemplate), m_document(&document) {
  for (CIndividual* individual : individuals)
    if (individual && std::find(m_edited.begin(), m_edited.end(), individual) == m_edited.end())
      m_edited.push_back(individual);
  if (m_edited.empty()) {
    // The stand-in of a new individual: known to the document (its fonts,
    // formats and colours), held by no list of it.
    m_scratch = std::make_unique<CIndividual>();
    m_scratch->SetOwnerDocument(&document);
    m_scratch->SetGender(kGenderMale);
    static const char* const kSampleNames[] = {"First", "Middle", "Last", "Last2", "Nick",
                                               "Alternative", "Title", "Suffix"};
    // Runs from the first name item to the suffix inclusive and takes the sample by its distance
    // from kNameItemFirst, so this range may hold no more than the eight names listed above.
    for (int32_t item = kNameItemFirst; item <= kNameItemSuffix; ++item)
      m_scratch->SetNamePart(item, kSampleNames[item - kNameItemFirst]);
    DisplaySettings& settings = document.Settings();
    m_scratch->SetFullNameFormat(settings.GetFullNameFormat());
    m_scratch->SetDisplayNameFormat(settings.GetDisplayNameFormat());
    m_scratch->SetDisplayLines(settings.GetDisplayLines());
    // A custom format draws a stored text instead of composing one from the name parts, so the
    // scratch individual needs some text to show.
    if (m_scratch->GetFullNameFormat() == kNameFormatCustom) m_scratch->SetCustomFullName("Full");
    // The defaults' colours are the document's record itself.
    m_scratch->SetColors(&document.Colors());
    m_edited.push_back(m_scratch.get());
  }
  // Comes after the scratch individual has its formats, lines and colours: taken earlier, its
  // snapshot would give Restore an individual without the document's defaults.
  TakeSnapshots();
}

// The individuals must still be alive here, because their snapshots are removed through them. The
// scratch individual qualifies, being a member that is destroyed only after this body has run.
// OnApply empties m_created, so records that were applied keep their back references.
CIndividualDisplayPage::~CIndividualDisplayPage() {
  for (CIndividual* individual : m_edited) DeleteDisplaySnapshots(*individual);
  // Without Apply the sheet is cancelled: its undo step gives each
  // individual its old record back, and the records made here refer to
  // nobody.
  for (CObjectColors* record : m_created) record->BackReferences().RemoveAll();
}

void CIndividualDisplayPage::TakeSnapshots() {
  for (CIndividual* individual : m_edited) TakeDisplaySnapshot(*individual);
}

// The property exchange works on this one object. With several individuals it therefore loads the
// first one's cause of death, and ShowPregnancy clears the selection again where the others
// differ.
CZarqObject* CIndividualDisplayPage::GetBoundObject() { return m_edited.empty() ? nullptr : m_edited.front(); }

// ---------------------------------------------------------------------------
// Controls

void CIndividualDisplayPage::CreateControls() {
  // Controls are made as children of their group's static box and not of the page. UpdateEnabling
  // counts on that depth when it disables a read-only page, and GetItem finds them by id, so an id
  // may be used only once on the page.
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* right = new wxBoxSizer(wxVERTICAL);

  // A box is three-state when the individuals disagree on it, so that its
  // third state can give each its own value back.
  auto makeBox = [&](wxWindow* parent, int32_t id) -> wxCheckBox* {
    const DisplayBoxRow* row = FindDisplayBoxRow(id);
    uint8_t common = 0;
    // Only the box's own bit is compared, so individuals that differ elsewhere in the same byte
    // still count as agreeing here.
    const bool same = CommonValue<uint8_t>(
        m_edited, [&](const CIndividual& i) { return static_cast<uint8_t>(GetDisplayBits(i, row->which) & row->mask); },
        common);
    // The style is fixed for the life of the box. After a common choice has made the individuals
    // equal, the third state therefore stays available and can still bring their differing values
    // back.
    const long style = same ? 0 : (wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    auto* box = new wxCheckBox(parent, id, DisplayText(row->key, row->english), wxDefaultPosition, wxDefaultSize,
                               style);
    box->Bind(wxEVT_CHECKBOX, &CIndividualDisplayPage::OnBox, this);
    return box;
  };
  auto makePicker = [&](wxWindow* parent, int32_t id) {
    // Wide enough for the face's longest word ("Automatic").
    auto* picker = new CColorPicker(parent, id, 0, wxDefaultPosition, wxSize(104, -1));
    picker->SetMinSize(wxSize(104, 24));
    return picker;
  };
  auto caption = [&](wxWindow* parent, const char* key, const char* english) {
    return new wxStaticText(parent, wxID_ANY, DisplayText(key, english));
  };

  // The gender symbol: its colours, its quarters, its dividers and marks.
  auto* symbol = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpSymbol", "Symbol"));
  wxWindow* sb = symbol->GetStaticBox();
  symbol->Add(makeBox(sb, kGenderSymbol), 0, wxALL, 3);
  auto* colours = new wxFlexGridSizer(4, 4, 6);
  for (int32_t id : {kSymbolColor, kTextColor, kBackgroundColor}) {
    const DisplayColorRow* row = FindDisplayColorRow(id);
    colours->Add(caption(sb, row->key, row->english), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(makePicker(sb, id), 0);
  }
  symbol->Add(colours, 0, wxALL, 3);
  auto* quarters = new wxFlexGridSizer(4, 4, 6);
  // Pairs each quarter's fill box with its picker so that both land in the same grid row. The
  // four-column grid then shows two quarters to a line, top ones above bottom ones.
  const std::pair<int32_t, int32_t> quarterRows[] = {{kTopLeftFill, kTopLeftColor},
                                                     {kTopRightFill, kTopRightColor},
                                                     {kBottomLeftFill, kBottomLeftColor},
                                                     {kBottomRightFill, kBottomRightColor}};
  for (const auto& [box, picker] : quarterRows) {
    quarters->Add(makeBox(sb, box), 0, wxALIGN_CENTER_VERTICAL);
    quarters->Add(makePicker(sb, picker), 0);
  }
  symbol->Add(quarters, 0, wxALL, 3);
  auto* dividers = new wxBoxSizer(wxHORIZONTAL);
  dividers->Add(makeBox(sb, kHorizontalDivider), 0, wxRIGHT, 12);
  dividers->Add(makeBox(sb, kVerticalDivider), 0);
  symbol->Add(dividers, 0, wxALL, 3);
  for (int32_t id : {kNoUnknownSymbol, kNoCross, kNoAge}) symbol->Add(makeBox(sb, id), 0, wxLEFT | wxRIGHT | wxTOP, 3);
  left->Add(symbol, 0, wxEXPAND | wxALL, 4);

  // Border and background.
  auto* border = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpBorder", "Border"));
  wxWindow* bb = border->GetStaticBox();
  auto* borderRow = new wxBoxSizer(wxHORIZONTAL);
  borderRow->Add(makeBox(bb, kBorder), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  borderRow->Add(makeBox(bb, kDeepBackground), 0, wxALIGN_CENTER_VERTICAL);
  border->Add(borderRow, 0, wxALL, 3);
  auto* borderColours = new wxBoxSizer(wxHORIZONTAL);
  for (int32_t id : {kOutlineColor, kDeepBackgroundColor}) {
    const DisplayColorRow* row = FindDisplayColorRow(id);
    borderColours->Add(caption(bb, row->key, row->english), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    borderColours->Add(makePicker(bb, id), 0, wxRIGHT, 12);
  }
  border->Add(borderColours, 0, wxALL, 3);
  left->Add(border, 0, wxEXPAND | wxALL, 4);

  // Labels: shown or not, text and fill colours.
  auto* labels = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpLabels", "Labels"));
  wxWindow* lb = labels->GetStaticBox();
  auto* labelGrid = new wxFlexGridSizer(5, 4, 6);
  // One row for each label: the box that shows it, the text colour, the fill colour. Both pickers
  // of a row turn their label on when a colour is chosen.
  const int32_t labelRows[][3] = {{kTopLabel, kTopLabelColor, kTopLabelFill},
                                  {kBottomLabel, kBottomLabelColor, kBottomLabelFill}};
  for (const auto& row : labelRows) {
    labelGrid->Add(makeBox(lb, row[0]), 0, wxALIGN_CENTER_VERTICAL);
    labelGrid->Add(caption(lb, "txtLabelText", "Text:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    labelGrid->Add(makePicker(lb, row[1]), 0);
    labelGrid->Add(caption(lb, "txtLabelFill", "Fill:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    labelGrid->Add(makePicker(lb, row[2]), 0);
  }
  labels->Add(labelGrid, 0, wxALL, 3);
  auto* labelBoxes = new wxBoxSizer(wxHORIZONTAL);
  labelBoxes->Add(makeBox(lb, kOutlineText), 0, wxRIGHT, 12);
  labelBoxes->Add(makeBox(lb, kVerticalText), 0);
  labels->Add(labelBoxes, 0, wxALL, 3);
  left->Add(labels, 0, wxEXPAND | wxALL, 4);

  // The preview and the names.
  auto* preview = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpPreview", "Preview"));
  m_preview = new CDisplayPreviewWindow(*this, kPreview);
  preview->Add(m_preview, 1, wxEXPAND | wxALL, 3);
  right->Add(preview, 1, wxEXPAND | wxALL, 4);

  auto* names = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpNames", "Names"));
  wxWindow* nb = names->GetStaticBox();
  auto* nameGrid = new wxFlexGridSizer(2, 4, 6);
  nameGrid->AddGrowableCol(1, 1);
  struct NameListRow {
    int32_t id;
    const char* key;
    const char* english;
  };
  const NameListRow nameLists[] = {{kFullNameFormat, "txtFullName", "Full name:"},
                                   {kDisplayNameFormat, "txtDisplayName", "Display name:"}};
  // Both lists share their handlers, which tell them apart by the control's id. The lists stay
  // empty here and are filled by ShowNameFormat.
  for (const auto& [id, key, english] : nameLists) {
    nameGrid->Add(caption(nb, key, english), 0, wxALIGN_CENTER_VERTICAL);
    auto* list = new wxChoice(nb, id);
    // Room for a preset's full sample name.
    list->SetMinSize(wxSize(290, -1));
    list->Bind(wxEVT_CHOICE, &CIndividualDisplayPage::OnNameFormat, this);
    list->Bind(wxEVT_CONTEXT_MENU, &CIndividualDisplayPage::OnNameFormatMenu, this);
    nameGrid->Add(list, 1, wxEXPAND);
  }
  nameGrid->Add(caption(nb, "txtLines", "Name lines:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* linesRow = new wxBoxSizer(wxHORIZONTAL);
  m_lines = new wxTextCtrl(nb, kLines, wxEmptyString);
  m_lines->SetMinSize(wxSize(48, -1));
  m_spin = new wxSpinButton(nb, kLinesSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The same limits as in ShowLines and OnLinesText, which hold the value to 1 through 7. A change
  // of range has to be made in all three.
  m_spin->SetRange(1, 7);
  linesRow->Add(m_lines, 0, wxALIGN_CENTER_VERTICAL);
  linesRow->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
  nameGrid->Add(linesRow, 0);
  names->Add(nameGrid, 0, wxEXPAND | wxALL, 3);
  right->Add(names, 0, wxEXPAND | wxALL, 4);
  m_lines->Bind(wxEVT_TEXT, &CIndividualDisplayPage::OnLinesText, this);
  m_spin->Bind(wxEVT_SPIN, &CIndividualDisplayPage::OnLinesSpin, this);

  // The medical symbol.
  auto* medical = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpMedical", "Medical symbol"));
  wxWindow* mb = medical->GetStaticBox();
  medical->Add(makeBox(mb, kNoMedical), 0, wxALL, 3);
  auto* toolbar = new wxPanel(mb, kMedicalToolbar);
  auto* tools = new wxBoxSizer(wxHORIZONTAL);
  for (int32_t s = 0; s < kMedicalSymbolCount; ++s) {
    // The symbol number is captured by value, so each button passes on its own s and not the
    // loop's last one. The radio buttons below call OnMedical with the same numbers, so either way
    // of choosing has the same result.
    auto* button = new wxBitmapButton(toolbar, kMedicalButtonFirst + s, MedicalSymbolPicture(s));
    // A tooltip has no mnemonics and would show the "&" of the shared text as a character.
    button->SetToolTip(wxStripMenuCodes(DisplayText(kMedicalKeys[s], kMedicalEnglish[s])));
    button->Bind(wxEVT_BUTTON, [this, s](wxCommandEvent&) { OnMedical(s); });
    tools->Add(button, 0, wxRIGHT, 2);
  }
  toolbar->SetSizer(tools);
  medical->Add(toolbar, 0, wxALL, 3);
  auto* radios = new wxFlexGridSizer(2, 2, 12);
  for (int32_t s = 0; s < kMedicalSymbolCount; ++s) {
    // Only the first button opens a radio group. The other four and Restore after them fall into
    // it, so choosing one clears the rest. Controls of another kind may stand around them, but a
    // radio button put in between would join the group.
    auto* radio = new wxRadioButton(mb, kMedicalUnspecified + s, DisplayText(kMedicalKeys[s], kMedicalEnglish[s]),
                                    wxDefaultPosition, wxDefaultSize, s == 0 ? wxRB_GROUP : 0);
    radio->Bind(wxEVT_RADIOBUTTON, [this, s](wxCommandEvent&) { OnMedical(s); });
    radios->Add(radio, 0);
  }
  auto* restore = new wxRadioButton(mb, kMedicalRestore, DisplayText("optRestore", "R&estore"));
  // -1 is no symbol number: it makes OnMedical take each individual's symbol from its snapshot.
  restore->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnMedical(-1); });
  radios->Add(restore, 0);
  medical->Add(radios, 0, wxALL, 3);
  right->Add(medical, 0, wxEXPAND | wxALL, 4);

  // The pregnancy symbol.
  auto* pregnancy = new wxStaticBoxSizer(wxVERTICAL, this, DisplayText("grpPregnancy", "Pregnancy symbol"));
  wxWindow* pb = pregnancy->GetStaticBox();
  // Starts a new radio group. Without the style the pregnancy choice would continue the medical
  // group and clear its selection.
  auto* always = new wxRadioButton(pb, kAlwaysPregnancy,
                                   DisplayText("optAlwaysPregnancy", "Always draw the pregnancy s&ymbol"),
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  auto* fromCause = new wxRadioButton(pb, kPregnancyFromCause,
                                      DisplayText("optPregnancyFromCause", "From the cause of deat&h:"));
  always->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPregnancy(true); });
  fromCause->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPregnancy(false); });
  pregnancy->Add(always, 0, wxALL, 3);
  auto* causeRow = new wxBoxSizer(wxHORIZONTAL);
  causeRow->Add(fromCause, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* cause = new wxChoice(pb, kCauseOfDeath);
  cause->SetMinSize(wxSize(140, -1));
  cause->Bind(wxEVT_CHOICE, &CIndividualDisplayPage::OnCause, this);
  causeRow->Add(cause, 1, wxALIGN_CENTER_VERTICAL);
  pregnancy->Add(causeRow, 0, wxEXPAND | wxALL, 3);
  right->Add(pregnancy, 0, wxEXPAND | wxALL, 4);

  top->Add(left, 0, wxEXPAND);
  top->Add(right, 1, wxEXPAND);
  SetSizer(top);

  // Bound on the page and not on each picker: the palette's command event travels up from the
  // picker, and OnColor finds out from the event's source which colour is meant.
  Bind(EVT_ZQ_COLOR_PALETTE, &CIndividualDisplayPage::OnColor, this);
  // The default-format command arrives here because OnNameFormatMenu pops the menu up on the page.
  // Its event does not say which list was clicked, which is why m_menuList remembers it.
  Bind(wxEVT_MENU, &CIndividualDisplayPage::OnSetDefaultNameFormat, this, kSetDefaultNameFormat);
}

bool CIndividualDisplayPage::OnInitDialog() {
  m_loading = true;
  CObjectPropertyPage::OnInitDialog();
  // Runs after the base class has set the page up, so that where individuals differ, the cause
  // list loaded for the first one is cleared again. m_loading stays set across both steps, so that
  // filling the controls is not taken for input.
  ShowState();
  m_loading = false;
  return true;
}

void CIndividualDisplayPage::DoExchange(ExchangeContext& context) {
  // Every control acts at once; a load only fills the cause list (from the
  // property's enumeration) and shows the first individual's cause.
  if (context.IsSaving() || IsDefaultsMode()) return;
  // Skipped for the defaults, where the list stays empty and UpdateEnabling keeps it disabled.
  // Saving is skipped because OnCause has already stored the choice in all the individuals, not
  // just in the bound one.
  ExchangeCombo(kCauseOfDeath, Props::Individual::kDeathCause);
}

bool CIndividualDisplayPage::OnApply() {
  // A refusal by the base class ends it here: the document's formats stay as they are, and the
  // colour records remain listed as not yet applied.
  if (!CObjectPropertyPage::OnApply()) return false;
  if (IsDefaultsMode() && m_document && !IsReadOnly()) {
    // The document is noted before it is changed, so that undo has the old formats. Colours need
    // no copy, since the scratch individual's record is the document's own and OnColor has been
    // writing to it directly.
    NoteObjectChange(m_document);
    m_document->CopyNameFormatsFrom(*m_scratch);
    m_document->ContentChanged(true);
  }
  // The records now belong to the edit the sheet records.
  m_created.clear();
  // Forgets who has a record from this page, so the next colour chosen after Apply makes a fresh
  // one. Writing on into the applied record would alter what the finished edit refers to.
  m_hasPageRecord.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Showing the state

void CIndividualDisplayPage::ShowState() {
  // Keeps the flag as it was found. When OnInitDialog calls this, loading is not over at the end,
  // and a plain false would end it too early.
  const bool wasLoading = m_loading;
  m_loading = true;
  ShowColors();
  ShowBoxes();
  ShowMedical();
  ShowPregnancy();
  ShowNameFormat(kFullNameFormat);
  ShowNameFormat(kDisplayNameFormat);
  ShowLines();
  // Must follow the steps above: it reads the check boxes and radio buttons themselves, not the
  // individuals, to decide what is enabled.
  UpdateEnabling();
  if (m_preview) m_preview->Refresh();
  m_loading = wasLoading;
}

void CIndividualDisplayPage::ShowColors() {
  for (const DisplayColorRow& row : kDisplayColorRows) {
    wxWindow* picker = GetItem(row.id);
    if (!picker) continue;
    // What "Automatic" stands for: the document's default (none exists in
    // defaults mode, where the values are the defaults themselves).
    const uint32_t automatic = m_document ? m_document->Colors().Get(row.slot) : 0;
    uint32_t options = kPaletteShowTransparent | kPaletteShowRestore;
    if (!IsDefaultsMode()) options |= kPaletteShowAutomatic;
    SetColorPaletteOptions(picker, options, automatic);
    // An individual without a colour record counts as 0 in each slot, so it agrees with one whose
    // record holds 0 there.
    ColorValue common = 0;
    const bool same = CommonValue<ColorValue>(
        m_edited, [&](const CIndividual& i) { return i.GetColors() ? i.GetColors()->Get(row.slot) : ColorValue{0}; },
        common);
    // Where the individuals differ, the picker is set to the Restore value, so none of their
    // colours is shown as if it were common to all.
    SelectColorPaletteValue(picker, same ? common : kPaletteValueRestore);
  }
}

void CIndividualDisplayPage::ShowBoxes() {
  for (const DisplayBoxRow& row : kDisplayBoxRows) {
    auto* box = dynamic_cast<wxCheckBox*>(GetItem(row.id));
    if (!box) continue;
    uint8_t common = 0;
    const bool same = CommonValue<uint8_t>(
        m_edited, [&](const CIndividual& i) { return static_cast<uint8_t>(GetDisplayBits(i, row.which) & row.mask); },
        common);
    if (!same && box->Is3State()) {
      box->Set3StateValue(wxCHK_UNDETERMINED);
      continue;
    }
    // The comparison turns the bit round for boxes whose bit means hidden. With the top label's
    // bit set, true != true leaves the box unchecked; with the border's bit set, true != false
    // checks it. A two-state box whose individuals have come to differ is shown as if the bit were
    // clear.
    const bool set = same ? common == row.mask : false;
    box->SetValue(set != row.shownWhenClear);
  }
}

void CIndividualDisplayPage::ShowMedical() {
  int32_t common = 0;
  const bool same = CommonValue<int32_t>(m_edited, [](const CIndividual& i) { return i.GetMedicalSymbol(); }, common);
  // With differing symbols none of these five is selected, and the Restore button carries the
  // selection instead.
  for (int32_t s = 0; s < kMedicalSymbolCount; ++s)
    if (auto* radio = dynamic_cast<wxRadioButton*>(GetItem(kMedicalUnspecified + s)))
      radio->SetValue(same && common == s);
  // Restore is offered only while the individuals disagree (or did when the
  // page opened).
  bool mixedAtOpening = false;
  // Holds the symbol of the snapshot before, with -1 for none yet. Comparing neighbours is enough:
  // for 1, 1, 3 the third step finds 3 against 1, and a list without any such step is all equal.
  // It reads the snapshots, not the current symbols, so Restore stays visible after a common
  // choice.
  int32_t first = -1;
  for (CIndividual* individual : m_edited)
    if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual)) {
      if (first >= 0 && snapshot->GetMedicalSymbol() != first) mixedAtOpening = true;
      first = snapshot->GetMedicalSymbol();
    }
  if (auto* restore = dynamic_cast<wxRadioButton*>(GetItem(kMedicalRestore))) {
    restore->Show(mixedAtOpening);
    restore->SetValue(!same);
  }
}

// When the individuals differ in the pregnancy bit, neither radio button is selected. The cause
// list is only ever cleared here: if the causes agree, the selection it already has is left alone.
void CIndividualDisplayPage::ShowPregnancy() {
  bool common = false;
  const bool same = CommonValue<bool>(
      m_edited, [](const CIndividual& i) { return (i.GetDisplayB() & kIndPregnancy) != 0; }, common);
  if (auto* always = dynamic_cast<wxRadioButton*>(GetItem(kAlwaysPregnancy))) always->SetValue(same && common);
  if (auto* fromCause = dynamic_cast<wxRadioButton*>(GetItem(kPregnancyFromCause)))
    fromCause->SetValue(same && !common);
  if (auto* cause = dynamic_cast<wxChoice*>(GetItem(kCauseOfDeath))) {
    int32_t value = 0;
    if (!CommonValue<int32_t>(m_edited, [](const CIndividual& i) { return i.GetCauseOfDeath(); }, value))
      cause->SetSelection(wxNOT_FOUND);
  }
}

void CIndividualDisplayPage::ShowNameFormat(int32_t listId) {
  auto* list = dynamic_cast<wxChoice*>(GetItem(listId));
  if (!list) return;
  const bool full = listId == kFullNameFormat;
  // One individual shows the presets with its own name; several, or the
  // defaults, with the sample names.
  const NameParts parts = m_edited.size() == 1 ? DisplayNameParts(*m_edited.front()) : NameFormatSampleParts();
  // The list is emptied and refilled on each call, because its entries depend on the names and the
  // extra entries on the current state. Freezing hides the steps in between.
  list->Freeze();
  FillNameFormatCombo(parts, ToHandle(list));
  int32_t common = 0;
  // Compares the format numbers only. Individuals that all use a custom format count as agreeing
  // even if their texts differ.
  const bool same = CommonValue<int32_t>(
      m_edited, [full](const CIndividual& i) { return full ? i.GetFullNameFormat() : i.GetDisplayNameFormat(); },
      common);
  // Restore stays offered once a common choice has replaced the
  // individuals' different formats.
  bool mixedAtOpening = false;
  int32_t firstSaved = -1;
  for (CIndividual* individual : m_edited)
    if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual)) {
      const int32_t saved = full ? snapshot->GetFullNameFormat() : snapshot->GetDisplayNameFormat();
      if (firstSaved >= 0 && saved != firstSaved) mixedAtOpening = true;
      firstSaved = saved;
    }
  // The entry's client data is what OnNameFormat acts on, as with the presets, so its position in
  // the list does not matter.
  if (!same || mixedAtOpening)
    list->Append(DisplayText("txtRestore", "Restore"), reinterpret_cast<void*>(kFormatRestore));
  if (!same) {
    list->SetSelection(wxNOT_FOUND);
  } else if (common == kNameFormatCustom) {
    // "Custom" is listed only while it is the common format, so that there is an entry to select.
    // It carries 0, which can't be mistaken for a preset, since those are taken to be above 0.
    list->SetSelection(list->Append(DisplayText("txtCustom", "Custom"), reinterpret_cast<void*>(intptr_t{0})));
  } else {
    // Looks for the format number first and falls back on the text. If, say, presets 2 and 6 make
    // the same name, only 2 is listed; a stored 6 finds no number but selects the entry of 2 by
    // its text, compared with case.
    int found = wxNOT_FOUND;
    for (unsigned i = 0; i < list->GetCount() && found == wxNOT_FOUND; ++i)
      if (reinterpret_cast<intptr_t>(list->GetClientData(i)) == common) found = static_cast<int>(i);
    // A preset that makes the same name as an earlier one is offered under
    // the earlier index.
    if (found == wxNOT_FOUND) found = list->FindString(wxString::FromUTF8(FormatPersonName(parts, common)), true);
    list->SetSelection(found);
  }
  list->Thaw();
}

// Differing line counts leave the field empty and rest the spin button at 3, so a first click
// starts from the middle of the range.
void CIndividualDisplayPage::ShowLines() {
  int32_t common = 0;
  const bool same = CommonValue<int32_t>(m_edited, [](const CIndividual& i) { return i.GetDisplayLines(); }, common);
  // ChangeValue sends no text event, unlike SetValue. With SetValue, showing the number would run
  // OnLinesText and write it back into the individuals.
  if (m_lines) m_lines->ChangeValue(same ? wxString::Format("%d", common) : wxString());
  // Only the spin button is held to its range: a stored 9 appears as 9 in the field while the
  // button stands at 7.
  if (m_spin) m_spin->SetValue(same ? std::clamp(common, 1, 7) : 3);
}

// The steps build on one another: the boxes are first set by mode, the gender-symbol group then
// overrides its own members, and the read-only pass comes last because each step before it may
// enable something.
void CIndividualDisplayPage::UpdateEnabling() {
  const bool defaults = IsDefaultsMode();
  // The defaults hold colours, name formats and lines only: the document
  // keeps no default flags or symbols for new individuals.
  for (const DisplayBoxRow& row : kDisplayBoxRows)
    if (wxWindow* box = GetItem(row.id)) box->Enable(!defaults);
  auto* noMedical = dynamic_cast<wxCheckBox*>(GetItem(kNoMedical));
  // A box in its third state still counts as showing the symbol, since some of the individuals may
  // draw it. Only a checked "never" box disables the choices.
  const bool medicalShown = !defaults && !(noMedical && noMedical->Get3StateValue() == wxCHK_CHECKED);
  // Disabling the panel is enough for its buttons, because wxWidgets disables the children along
  // with their parent.
  if (wxWindow* toolbar = GetItem(kMedicalToolbar)) toolbar->Enable(medicalShown);
  // Relies on the medical radio ids being consecutive, with Restore at the end.
  for (int32_t id = kMedicalUnspecified; id <= kMedicalRestore; ++id)
    if (wxWindow* radio = GetItem(id)) radio->Enable(medicalShown);
  auto* gender = dynamic_cast<wxCheckBox*>(GetItem(kGenderSymbol));
  const bool symbolShown = !(gender && gender->Get3StateValue() == wxCHK_UNCHECKED);
  for (int32_t id : kGenderSymbolGroup) {
    wxWindow* control = GetItem(id);
    if (!control) continue;
    // For the defaults only the colour pickers of the group can be used, since the rest are flags.
    // Without this test the loop would enable the boxes again that were disabled above.
    control->Enable(symbolShown && (!defaults || FindDisplayColorRow(id) != nullptr));
  }
  auto* always = dynamic_cast<wxRadioButton*>(GetItem(kAlwaysPregnancy));
  if (wxWindow* fromCause = GetItem(kPregnancyFromCause)) fromCause->Enable(!defaults);
  if (always) always->Enable(!defaults);
  // The cause matters only while the symbol comes from it. With neither radio button selected, the
  // list stays usable.
  if (wxWindow* cause = GetItem(kCauseOfDeath)) cause->Enable(!defaults && !(always && always->GetValue()));
  // Two levels are enough: the controls are children of the group boxes, and the toolbar's buttons
  // follow their panel. The preview is skipped and goes on painting.
  if (IsReadOnly()) {
    // A document that may not be edited is only shown.
    for (wxWindow* child : GetChildren()) {
      if (child == m_preview) continue;
      child->Enable(false);
      for (wxWindow* inner : child->GetChildren()) inner->Enable(false);
    }
  }
}

// ---------------------------------------------------------------------------
// Changing

void CIndividualDisplayPage::NoteChange(CIndividual& individual) {
  // The scratch individual is no part of the document, so there is nothing to undo on it. For the
  // others this has to run before the first change, or the undo step would record the new value as
  // the old one.
  if (&individual == m_scratch.get()) return;
  NoteObjectChange(&individual);
  if (!individual.IsHolder()) NoteObjectChange(&individual.Holder());
}

// Comes last in a handler, when the new values are stored. Only the drawing is refreshed here; the
// objects must have been noted for undo before they were changed.
void CIndividualDisplayPage::Changed() {
  if (IsDefaultsMode()) {
    // The default colours are every individual's that has none of its own.
    if (m_document) m_document->ContentChanged(true);
  } else {
    for (CIndividual* individual : m_edited) individual->RedrawAfterChange();
  }
  if (m_preview) m_preview->Refresh();
}

// Gives the colour record that may be written to, or null if there is no document to make one in.
// An individual gets its new record at the first colour change and keeps it until Apply, so later
// choices on the page go into the same one. The old record is left as it was for undo to return
// to.
CObjectColors* CIndividualDisplayPage::WritableColors(CIndividual& individual) {
  if (&individual == m_scratch.get()) {
    // For the defaults the writing goes into the document's own record, so it is the document that
    // has to be noted.
    if (m_document) NoteObjectChange(m_document);
    return individual.GetColors();
  }
  if (std::find(m_hasPageRecord.begin(), m_hasPageRecord.end(), &individual) != m_hasPageRecord.end())
    return individual.GetColors();
  if (!m_document) return nullptr;
  // A record of its own, as the individual shows its colours now: the
  // document's default record is no record of its own.
  CObjectColors* current = individual.GetColors();
  CObjectColors* record = m_document->NewColorRecord();
  // An individual that follows the document's defaults starts with an untouched record. Copying
  // the defaults into it would fix them there, and later changes to the document's colours would
  // no longer reach this individual.
  if (current && current != &m_document->Colors()) record->CopyFrom(*current);
  record->BackReferences().Add(&individual);
  // Has to come before SetColors, so that the undo step holds the old record. The destructor
  // depends on this when the sheet is cancelled.
  NoteChange(individual);
  individual.SetColors(record);
  m_created.push_back(record);
  m_hasPageRecord.push_back(&individual);
  return record;
}

void CIndividualDisplayPage::OnColor(wxCommandEvent& event) {
  if (event.GetInt() != static_cast<int>(kMsgColorPaletteChosen)) return;
  auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
  // The row is found by the picker's id, taken from the window that sent the event, with the
  // event's own id as a fallback. A sender without a row is ignored.
  const DisplayColorRow* row = FindDisplayColorRow(source ? source->GetId() : event.GetId());
  if (!row || !CanEdit()) return;
  // The value comes as a signed long, which is 32 bits wide on Windows. The cast keeps the bit
  // pattern, so a value with its top bit set still compares equal to the palette constants.
  const uint32_t value = static_cast<uint32_t>(event.GetExtraLong());
  for (CIndividual* individual : m_edited) {
    const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual);
    CObjectColors* record = WritableColors(*individual);
    if (!record) continue;
    // WritableColors notes an individual only when it makes the record, so later choices need this
    // call. It also covers the display bits set below.
    NoteChange(*individual);
    // Restore brings back only this slot's colour. A label, quarter or border that was turned on
    // by an earlier choice stays on; its own box restores that.
    if (value == kPaletteValueRestore) {
      record->Set(row->slot, snapshot ? snapshot->GetColor(row->slot) : 0);
    } else {
      record->Set(row->slot, value);
      // A colour is chosen to be seen.
      switch (row->effect) {
        case DisplayColorEffect::kQuadrant:
          SetDisplayBits(*individual, DisplayBits::kSymbol, row->quadrant, true);
          break;
        case DisplayColorEffect::kTopLabel:
          SetDisplayBits(*individual, DisplayBits::kDisplayA, kIndTopHidden, false);
          break;
        case DisplayColorEffect::kBottomLabel:
          SetDisplayBits(*individual, DisplayBits::kDisplayA, kIndBottomHidden, false);
          break;
        case DisplayColorEffect::kBorder:
          SetDisplayBits(*individual, DisplayBits::kDisplayA, kIndBorder, true);
          break;
        case DisplayColorEffect::kNone: break;
      }
    }
    // The colour choice can show a label or the border, which changes what has to be laid out, so
    // the old geometry can't be kept.
    individual->InvalidateGeometry();
  }
  ShowState();
  Changed();
}

void CIndividualDisplayPage::OnBox(wxCommandEvent& event) {
  auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
  const DisplayBoxRow* row = FindDisplayBoxRow(event.GetId());
  if (!box || !row || !CanEdit()) return;
  const wxCheckBoxState state = box->Get3StateValue();
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    if (state == wxCHK_UNDETERMINED) {
      if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual)) {
        // Only the box's own bit is taken from the snapshot; changes made through other boxes to
        // the same byte remain. The deep background restores the border bit as well, because
        // checking it may have set that bit.
        RestoreDisplayBits(*individual, *snapshot, row->which, row->mask);
        if (row->id == kDeepBackground)
          RestoreDisplayBits(*individual, *snapshot, DisplayBits::kDisplayA, kIndBorder);
      }
      continue;
    }
    // The reverse of the test in ShowBoxes. Unchecking the gender symbol gives false != true, so
    // its hidden bit is set; checking the border gives true != false, so its bit is set too.
    const bool on = (state == wxCHK_CHECKED) != row->shownWhenClear;
    SetDisplayBits(*individual, row->which, row->mask, on);
    // The deep background is a background: it is drawn only with one.
    if (row->id == kDeepBackground && on) SetDisplayBits(*individual, DisplayBits::kDisplayA, kIndBorder, true);
  }
  ShowState();
  Changed();
}

// Takes a symbol number from 0 to 4, or a negative value for Restore. The toolbar and the radio
// buttons both end here, and ShowState then moves the radio selection to match a toolbar click.
void CIndividualDisplayPage::OnMedical(int32_t symbol) {
  if (!CanEdit()) return;
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    if (symbol >= 0) {
      individual->SetMedicalSymbol(symbol);
    } else if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual)) {
      individual->SetMedicalSymbol(snapshot->GetMedicalSymbol());
    }
    individual->InvalidateGeometry();
  }
  ShowState();
  Changed();
}

// Changes only the bit. The stored cause of death is untouched, so going back to "From the cause
// of death" finds the earlier cause again.
void CIndividualDisplayPage::OnPregnancy(bool always) {
  if (!CanEdit()) return;
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    SetDisplayBits(*individual, DisplayBits::kDisplayB, kIndPregnancy, always);
  }
  ShowState();
  Changed();
}

void CIndividualDisplayPage::OnCause(wxCommandEvent& event) {
  auto* list = dynamic_cast<wxChoice*>(event.GetEventObject());
  if (!list || !CanEdit() || list->GetSelection() == wxNOT_FOUND) return;
  // The client data holds the enumeration index of the entry, which need not be its position in
  // the list.
  const auto value = static_cast<int32_t>(reinterpret_cast<intptr_t>(list->GetClientData(
      static_cast<unsigned>(list->GetSelection()))));
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    individual->SetPropertyEnumIndex(Props::Individual::kDeathCause, value);
  }
  // No ShowState is needed: the list already shows the choice, and no other control depends on the
  // cause.
  Changed();
}

void CIndividualDisplayPage::OnNameFormat(wxCommandEvent& event) {
  auto* list = dynamic_cast<wxChoice*>(event.GetEventObject());
  if (!list || !CanEdit() || list->GetSelection() == wxNOT_FOUND) return;
  const bool full = list->GetId() == kFullNameFormat;
  const auto data = reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(list->GetSelection())));
  if (data == kNameFormatCustom) return;  // every individual's own text stays
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    // Presets are above 0 and the custom entry has returned already, so what remains is Restore.
    if (data > 0) {
      if (full) individual->SetFullNameFormat(static_cast<int32_t>(data));
      else individual->SetDisplayNameFormat(static_cast<int32_t>(data));
    } else if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual)) {
      const int32_t saved = full ? snapshot->GetFullNameFormat() : snapshot->GetDisplayNameFormat();
      // A saved custom format comes back through its text and not through the preset setter, so
      // each individual regains the wording it had when the page opened.
      if (saved != kNameFormatCustom) {
        if (full) individual->SetFullNameFormat(saved);
        else individual->SetDisplayNameFormat(saved);
      } else if (full) {
        individual->SetCustomFullName(snapshot->GetCustomFullName().c_str());
      } else {
        individual->SetCustomDisplayName(snapshot->GetCustomDisplayName().c_str());
      }
    }
    individual->InvalidateGeometry();
  }
  ShowState();
  Changed();
}

// Builds the menu without showing it and hands it to the caller, who owns it. The command acts on
// the list named in the last call here. Returns null if the id is not one of a choice list.
std::unique_ptr<wxMenu> CIndividualDisplayPage::MakeNameFormatMenu(int32_t listId) {
  auto* list = dynamic_cast<wxChoice*>(GetItem(listId));
  if (!list) return nullptr;
  m_menuList = listId;
  const int at = list->GetSelection();
  const intptr_t data = at == wxNOT_FOUND ? 0 : reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(at)));
  // The marker is replaced by the selected sample name, or by nothing without a selection. The
  // doubling below covers the whole label, so a mnemonic in the translated text would come out as
  // a plain "&".
  wxString label = DisplayText("mnuSetDefaultNameFormat", "Set as Default Name Format: #W");
  label.Replace("#W", at == wxNOT_FOUND ? wxString() : list->GetString(static_cast<unsigned>(at)));
  // A name may hold "&", which a menu would read as its mnemonic mark.
  label.Replace("&", "&&");
  auto menu = std::make_unique<wxMenu>();
  wxMenuItem* item = menu->AppendCheckItem(kSetDefaultNameFormat, label);
  // Restore and Custom are no formats the document could use as a default, so for them, and
  // without a selection, the item appears disabled.
  const bool preset = data > 0;
  item->Enable(preset && m_document && !IsReadOnly());
  if (preset && m_document) {
    const DisplaySettings& settings = m_document->Settings();
    const int32_t current = listId == kFullNameFormat ? settings.GetFullNameFormat() : settings.GetDisplayNameFormat();
    item->Check(current == data);
  }
  return menu;
}

void CIndividualDisplayPage::OnNameFormatMenu(wxContextMenuEvent& event) {
  auto* list = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!list) return;
  // PopupMenu returns once the menu has closed, so the menu lives long enough in this statement.
  if (std::unique_ptr<wxMenu> menu = MakeNameFormatMenu(list->GetId())) PopupMenu(menu.get());
}

// Changes the document's default at once and leaves the edited individuals alone. The conditions
// are tested again, as the command is bound on the page and could arrive without the menu's item
// having been enabled.
void CIndividualDisplayPage::OnSetDefaultNameFormat(wxCommandEvent&) {
  auto* list = dynamic_cast<wxChoice*>(GetItem(m_menuList));
  if (!list || !m_document || IsReadOnly() || list->GetSelection() == wxNOT_FOUND) return;
  const auto data = reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(list->GetSelection())));
  // Keeps out Restore and Custom as well as numbers past the last format, before the value is
  // narrowed to a byte.
  if (data <= 0 || data >= kNameFormatCount) return;
  NoteObjectChange(m_document);
  DisplaySettings& settings = m_document->Settings();
  if (m_menuList == kFullNameFormat) settings.SetFullNameFormat(static_cast<uint8_t>(data));
  else settings.SetDisplayNameFormat(static_cast<uint8_t>(data));
}

// Runs at each keystroke. An empty field, or text without a leading number such as "-", changes
// nothing, so the field can be cleared and retyped. "5x" counts as 5, and "12" is stored as 7 and
// shown as 7 at once.
void CIndividualDisplayPage::OnLinesText(wxCommandEvent&) {
  if (!CanEdit() || !m_lines) return;
  const std::string text = m_lines->GetValue().utf8_string();
  char* end = nullptr;
  const long typed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str()) return;  // nothing to go by yet
  for (CIndividual* individual : m_edited) {
    NoteChange(*individual);
    if (typed <= 0) {
      if (const CDisplaySnapshot* snapshot = FindDisplaySnapshot(*individual))
        individual->SetDisplayLines(snapshot->GetDisplayLines());
    } else {
      // The limit is applied while the number is still a long, so a very large entry becomes 7 and
      // is not cut to some other number by the cast.
      individual->SetDisplayLines(static_cast<int32_t>(std::min<long>(typed, 7)));
    }
  }
  // The field shows what the individuals now have (7 for more, each one's
  // own again for 0 or less).
  m_loading = true;
  ShowLines();
  m_loading = false;
  Changed();
}

void CIndividualDisplayPage::OnLinesSpin(wxSpinEvent& event) {
  // The flag keeps out events from the page's own setting of the button in ShowLines.
  if (m_loading || !m_lines) return;
  // SetValue is used because it sends a text event: OnLinesText then stores the number, so
  // clicking and typing take the same path.
  m_lines->SetValue(wxString::Format("%d", event.GetPosition()));
}

// ---------------------------------------------------------------------------
// The preview

void CIndividualDisplayPage::PaintPreview(IDrawDevice& device, int32_t width, int32_t height) {
  // The area is filled before any early return, so a page without an individual or document still
  // shows a clean white preview.
  const RECT whole{0, 0, width, height};
  device.FillSolidRect(whole, 0xFFFFFF);
  CIndividual* individual = m_edited.empty() ? nullptr : m_edited.front();
  if (!individual || !m_document || width <= 0 || height <= 0) return;
  DrawViewState state;
  state.document = m_document->GetDrawDocument();
  CDrawContext dc;
  dc.Init(state.document, &device, &state);
  // Forces the layout to be computed anew with the preview's own drawing context, so the bounds
  // read next fit what is drawn here and reflect the latest choices.
  individual->InvalidateGeometry();
  individual->UpdateLayout(dc);
  const RECT bounds = individual->GetBounds();
  const double centreX = (static_cast<double>(bounds.left) + bounds.right) / 2;
  const double centreY = (static_cast<double>(bounds.top) + bounds.bottom) / 2;
  double scale = 1, offsetX = 0, offsetY = 0;
  device.GetMapping(scale, offsetX, offsetY);
  device.SaveDC();
  device.IntersectClipRect(whole);
  // Moves the individual's centre to the middle across and a tenth of the height above the middle.
  // In an area of 200 by 170 the centre lands at x 100 and y 85 - 17 = 68, whatever the
  // individual's place in the document. Its centre is multiplied by the scale because the offset
  // counts in device units.
  device.SetMapping(scale, offsetX + width / 2.0 - centreX * scale,
                    offsetY + (height / 2.0 - height / 10.0) - centreY * scale);
  individual->DrawBackground(dc);
  individual->Draw(dc);
  // The mapping found at the start is put back before the saved state, since the paint code that
  // owns the device goes on using it.
  device.SetMapping(scale, offsetX, offsetY);
  device.RestoreDC();
  dc.End();
}

// ---------------------------------------------------------------------------

void AddIndividualDisplayPage(void* view, CPropertySheetBase& sheet, CZarqObject& individual) {
  // An object of another kind simply gets no display page, so the caller need not test the kind
  // first.
  auto* person = dynamic_cast<CIndividual*>(&individual);
  if (!person) return;
  sheet.AddPageTranslated(new CIndividualDisplayPage(view, *person));
}

// A mixed list is reduced to its individuals, and a completely empty list asks for the page of the
// defaults. Callers must be ready for null when the list holds no individual. The page is new on
// each call and passes to the caller.
CPropertyPageBase* MakeIndividualsDisplayPage(void* view, CGlobal& document, std::vector<CZarqObject*> individuals) {
  std::vector<CIndividual*> persons;
  for (CZarqObject* object : individuals)
    if (auto* person = dynamic_cast<CIndividual*>(object)) persons.push_back(person);
  // A list of other objects only is no request for the defaults.
  if (persons.empty() && !individuals.empty()) return nullptr;
  return new CIndividualDisplayPage(view, document, persons);
}
