/*
 * Lets a user try out a report phrase template: every edit goes into one state object, from which
 * all combinations of the test values are evaluated and shown in two grids. Evaluate is the
 * centre: typing, a cell commit and a pick from a dictionary change m_state first and then call
 * it, and it refreshes the status line and both grids. The grids hold row indices and no text;
 * they ask for cells through GetCellData, which reads the results Evaluate left behind. The same
 * dialog runs modeless as a single stand-alone window, or modal for one message of a language
 * dictionary, where the result is written back after OK. Phrases can be taken from a skin
 * dictionary, found through a locator that is registered at run time or through a dropped file.
 */
#include "app/report/PhraseEditor.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "controls/DialogBase.h"
#include "controls/grid/GridEditor.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "controls/Translation.h"
#include "report/PhraseEditorModel.h"

namespace {

// Labels of the edits (their texts come from the dictionary by key).
constexpr int kTemplateLabel = 2590;
constexpr int kComparisonLabel = 2591;
constexpr int kTestValuesLabel = 2592;
constexpr int kDescriptionsLabel = 2593;

// Column widths are proportional weights.
constexpr uint32_t kShownColumn = 0x30000000u | kGridColReadOnly;
// Unlike kShownColumn this has no read-only flag and sets the edit kind instead. The low bits stay
// clear in both, because callers OR a column's weight into them.
constexpr uint32_t kEditColumn = 0x30000000u | (kGridCellEdit << kGridColKindShift);
// The background of argument values worth a second look: empty, or "1".
constexpr uint32_t kEmptyValueColour = 0x00FFE8D8;  // pale blue (0x00BBGGRR)
constexpr uint32_t kOneValueColour = 0x00C0F4FF;    // pale yellow

constexpr char kDocumentationAddress[] = "https://www.zarquel.org/sdk/Report-Generator/Phrase/";

// The locator is a function-local static, so it exists from its first use even if it is set during
// the start-up of another source file. It is returned by reference so that the setter can assign
// to it, and it stays empty until then, which PickPhrase tests before calling it.
SkinDictionaryLocator& SkinLocator() {
  static SkinDictionaryLocator locator;
  return locator;
}

// An empty translation counts as a missing one, so a label never goes blank because of an
// unfinished dictionary entry.
std::string PhraseText(uint32_t dialog, const char* key, const char* english) {
  const char* text = LookUpDialogText(dialog, key);
  return text && *text ? text : english;
}

// Replaces the first occurrence only and does not look into the inserted value again. A
// translation that lacks the directive comes back unchanged, so its value is left out without an
// error.
std::u16string FillPhraseDirective(std::u16string text, std::u16string_view directive, std::u16string_view value) {
  const size_t at = text.find(directive);
  if (at != std::u16string::npos) text.replace(at, directive.size(), value);
  return text;
}

std::u16string EditorText(const char* key, const char* english) {
  return Utf8ToU16(PhraseText(kPhraseEditorTemplate, key, english));
}

wxString PhraseToWx(std::u16string_view text) { return wxString::FromUTF8(U16ToUtf8(text)); }
std::u16string PhraseFromWx(const wxString& text) { return Utf8ToU16(text.utf8_string()); }

// Setting answered belongs to the reply: it marks that the cell's text was supplied here.
void AnswerPhraseCell(GridCellContext& cell, const std::u16string& text) {
  SetPackedFromWide(cell.text, text.c_str());
  cell.answered = true;
}

std::u16string PhraseDecimal(uint64_t n) { return Utf8ToU16(std::to_string(n)); }

// Widens a grid column to the widest of the texts (up to a screen's width),
// so that they read whole; a column already wider stays as it is.
void FitPhraseColumn(CGridWindow& window, int32_t column, const std::vector<const std::u16string*>& texts) {
  int widest = 0;
  for (const std::u16string* text : texts) widest = std::max(widest, window.GetTextExtent(PhraseToWx(*text)).x);
  GridColumnDesc made;
  made.mask = kGridColDescWidth;
  GridGetColumn(window.Grid(), column, made);
  // The 14 extra pixels leave room around the text: a widest text of 400 pixels asks for 414, and
  // the limit of 1600 is reached at 1586. With no texts the wish is just 14.
  const int wanted = std::min(widest + 14, 1600);
  if (wanted > static_cast<int>(made.widthWord & 0x1FF)) window.Grid().SetColumnWidth(column, wanted);
}

// --- Pick Phrase

class CPhrasePickDialog final : public CDialogBase, public CGridCallback {
 public:
  // The entries are held by reference, so the vector must outlive the dialog; PickPhrase keeps it
  // in a local while the dialog runs modally. A negative selection, meaning no entry matches the
  // current template, becomes row 0.
  CPhrasePickDialog(wxWindow* parent, const std::vector<PhrasePickEntry>& entries, int selected)
      : CDialogBase(kPhrasePickTemplate, parent), m_entries(entries), m_selected(std::max(selected, 0)) {}
  // The grid is a child window, destroyed by the base class after this part of the object is gone.
  // Detaching the callback first keeps it from calling into a half-destroyed dialog. The pointer
  // is null if the controls were never created.
  ~CPhrasePickDialog() override {
    if (m_grid) m_grid->Grid().SetCallback(nullptr);
  }
  int Selected() const { return m_selected; }

 protected:
  void CreateControls() override {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_grid = new CGridWindow(this, kPhrasePickGrid);
    m_grid->SetMinSize(wxSize(980, 320));
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);
    CGrid& grid = m_grid->Grid();
    grid.SetCallback(this);
    const struct {
      const char* key;
      const char* english;
      uint32_t weight;
    } columns[] = {{"colLine", "Line", 40},
                   {"colName", "Name", 110},
                   {"colPhrase", "Phrase", 300},
                   {"colTest", "Test Values", 170},
                   {"colDescription", "Descriptions", 140}};
    // The order of this table fixes the column numbers that GetCellData switches on and that
    // OnInitDialog widens, so the three must change together.
    for (const auto& column : columns)
      GridAddColumn(grid, PhraseText(kPhrasePickTemplate, column.key, column.english).c_str(),
                    kShownColumn | column.weight, 0);
    // OK goes through Choose so that the selected row is recorded before the dialog closes.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(); }, wxID_OK);
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    CGrid& grid = m_grid->Grid();
    std::vector<uintptr_t> rows(m_entries.size());
    // Each row carries the index of its entry as data; GetCellData and Choose use it to get back
    // to the entry.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    GridSetCallbackRows(grid, rows);
    std::vector<const std::u16string*> texts, tests, descriptions;
    for (const PhrasePickEntry& entry : m_entries) {
      texts.push_back(&entry.text);
      tests.push_back(&entry.test);
      descriptions.push_back(&entry.description);
    }
    FitPhraseColumn(*m_grid, 2, texts);
    FitPhraseColumn(*m_grid, 3, tests);
    FitPhraseColumn(*m_grid, 4, descriptions);
    if (!m_entries.empty()) {
      // The selection is limited to the last row: with 5 entries a selection of 9 becomes 4. An
      // empty list is left without a current row.
      m_selected = std::min(m_selected, static_cast<int>(m_entries.size()) - 1);
      GridSetCurRow(grid, m_selected);
      m_grid->EnsureRowVisible(m_selected);
    }
    return true;
  }

  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (code != kGridCellDataText || !cell.row) return;
    const size_t index = cell.row->data;
    if (index >= m_entries.size()) return;
    const PhrasePickEntry& entry = m_entries[index];
    switch (cell.columnNumber) {
      case 0: AnswerPhraseCell(cell, PhraseDecimal(static_cast<uint64_t>(entry.line))); break;
      case 1: AnswerPhraseCell(cell, Utf8ToU16(entry.id)); break;
      case 2: AnswerPhraseCell(cell, entry.text); break;
      case 3: AnswerPhraseCell(cell, entry.test); break;
      default: AnswerPhraseCell(cell, entry.description); break;
    }
  }

  // A double click on a row works like OK. A negative row index means that no row was hit, and
  // such a click is passed over.
  intptr_t OnNotify(GridNotify& notify) override {
    if (notify.code == GN_DBLCLICK && notify.rowIndex >= 0) {
      Choose();
      return 0;
    }
    return notify.result;
  }

 private:
  // Without a current row this returns with the dialog still open, so OK never reports a choice
  // that was not made. The result is the row's data, an index into the entries, and not the row's
  // position.
  void Choose() {
    const int32_t row = GridGetCurRow(m_grid->Grid());
    if (row < 0 || row >= static_cast<int32_t>(m_entries.size())) return;
    m_selected = static_cast<int>(GridGetRowData(m_grid->Grid(), row));
    EndDialogOk();
  }

  const std::vector<PhrasePickEntry>& m_entries;
  int m_selected;
  CGridWindow* m_grid = nullptr;
};

// --- the editor

class CPhraseEditorDialog;
// Set only by ShowPhraseEditor, once the modeless window exists, and cleared by the dialog's
// destructor. Modal editors are never registered here.
CPhraseEditorDialog* g_standAlone = nullptr;

// Dropped files are handed on to the dialog. The window owns its drop target, so the reference
// held here does not outlast the dialog.
class CPhraseDropTarget final : public wxFileDropTarget {
 public:
  explicit CPhraseDropTarget(CPhraseEditorDialog& dialog) : m_dialog(dialog) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override;

 private:
  CPhraseEditorDialog& m_dialog;
};

// m_state is the authority for what is being edited, and the controls mirror it. Code that changes
// m_state must also update the matching edit and call Evaluate, or the grids go on showing the
// earlier results.
class CPhraseEditorDialog final : public CDialogBase, public CGridCallback {
 public:
  CPhraseEditorDialog(wxWindow* parent, PhraseEditorState state)
      : CDialogBase(kPhraseEditorTemplate, parent), m_state(std::move(state)) {}
  ~CPhraseEditorDialog() override {
    // The comparison matters because a modal editor can be open beside the stand-alone one, and
    // closing it must not unregister the other window.
    if (g_standAlone == this) g_standAlone = nullptr;
    if (m_arguments) m_arguments->Grid().SetCallback(nullptr);
    if (m_results) m_results->Grid().SetCallback(nullptr);
  }

  // Read after the modal loop ends. OnEdit and OnNotify keep the state current with every change,
  // so no collecting step is needed at OK.
  const PhraseEditorState& State() const { return m_state; }
  // Takes effect only if called before the dialog is initialised, as OnInitDialog reads it once to
  // extend the title. Null or empty adds nothing.
  void SetCaptionKey(const char* key) { m_captionKey = key ? key : ""; }

  // A dictionary file dropped on the window: its phrases are offered.
  void DropDictionary(const std::string& path) {
    // The path is stored before the file is read, because PickPhrase starts from the remembered
    // path and would otherwise open the previous dictionary.
    m_state.dictionaryPath = path;
    PickPhrase(0);
  }

  // Picks a phrase from the skin dictionary: direction 0 lets the user
  // choose, +1 and -1 take the entry after or before the current one.
  void PickPhrase(int direction) {
    // A dictionary already used or dropped takes precedence; the locator is asked only when none
    // is remembered, and it may itself answer with an empty path.
    std::string path = m_state.dictionaryPath;
    if (path.empty() && SkinLocator()) path = SkinLocator()();
    if (path.empty()) {
      AppMessageBox(MB_ICONINFORMATION,
                    EditorText("msgNoSkinDictionary",
                               "The dictionary of the current custom report skin cannot be found.\n\n"
                               "A skin is customised from the Generate Report dialog: choose a skin there and "
                               "press New Skin. You can also drag a dictionary file into this dialog."));
      return;
    }
    PhraseDictionary dictionary;
    // Only a file that cannot be opened leads round the loop again, with the path the user chooses
    // next. A file that opens but is no dictionary, or holds no phrases, ends the pick below with
    // a message. Cancelling the file dialog leaves the state untouched.
    for (;;) {
      dictionary = ReadPhraseDictionary(path);
      if (dictionary.status != PhraseDictionary::Status::CannotOpen) break;
      std::u16string text = FillPhraseDirective(EditorText("msgCannotOpenDictionary", "Unable to open dictionary file '#W': "),
                                    u"#W", Utf8ToU16(path));
      text += DescribeErrorCode(dictionary.error, path.c_str()) + u" (" + PhraseDecimal(dictionary.error) + u")\n\n";
      text += EditorText("msgSelectAnotherDictionary",
                         "Please select another filename, or drag a file into this dialog.");
      AppMessageBox(MB_ICONWARNING, text);
      wxFileDialog chooser(this, wxString::FromUTF8(PhraseText(kPhraseEditorTemplate, "txtOpenDictionary",
                                                               "Open Dictionary")),
                           wxEmptyString, wxEmptyString,
                           wxString::FromUTF8(PhraseText(kPhraseEditorTemplate, "txtDictionaryFiles",
                                                         "Language Dictionary")) +
                               " (*.xml)|*.xml",
                           wxFD_OPEN | wxFD_FILE_MUST_EXIST);
      if (chooser.ShowModal() != wxID_OK) return;
      path = chooser.GetPath().utf8_string();
    }
    if (dictionary.status == PhraseDictionary::Status::NotDictionary) {
      AppMessageBox(MB_ICONWARNING,
                    FillPhraseDirective(EditorText("msgNotDictionary",
                                       "The file '#W' is not a valid dictionary for the report generator: a skin "
                                       "dictionary is an XML file whose root element \"Dictionary\" holds a "
                                       "\"ReportGenerator\" section."),
                            u"#W", Utf8ToU16(path)));
      return;
    }
    if (dictionary.entries.empty()) {
      AppMessageBox(MB_ICONINFORMATION,
                    FillPhraseDirective(EditorText("msgNoPhrases",
                                       "The dictionary '#W' holds no phrase with an argument in its "
                                       "\"ReportGenerator\" section."),
                            u"#W", Utf8ToU16(path)));
      return;
    }
    const int count = static_cast<int>(dictionary.entries.size());
    // The current entry is looked up by its template text, so once the user has altered the
    // template there may be no match, and the result is negative.
    const int current = FindPhraseEntry(dictionary.entries, m_state.templ);
    int chosen = 0;
    // Stepping stops at the ends and does not wrap. With 5 entries, Next from entry 4 stays at 4
    // and Previous from 0 stays at 0. Without a match Next starts at entry 0 and Previous at entry
    // 4.
    if (direction > 0) chosen = current < 0 ? 0 : std::min(current + 1, count - 1);
    else if (direction < 0) chosen = current < 0 ? count - 1 : std::max(current - 1, 0);
    else {
      CPhrasePickDialog pick(this, dictionary.entries, current);
      if (pick.DoModal() != IDOK) return;
      chosen = pick.Selected();
    }
    // The texts are copied into the state because the dictionary is a local of this call. The
    // comparison is not part of an entry and keeps what the user had. The path is remembered only
    // now, so a cancelled pick does not change it.
    const PhrasePickEntry& entry = dictionary.entries[static_cast<size_t>(chosen)];
    m_state.dictionaryPath = path;
    m_state.templ = entry.text;
    m_state.testValues = entry.test;
    m_state.descriptions = entry.description;
    ShowStateTexts();
    Evaluate();
    std::u16string status = EditorText("txtPickedAt", "#A at line %d in file #W");
    status = FillPhraseDirective(status, u"#A", Utf8ToU16(entry.id));
    status = FillPhraseDirective(status, u"%d", PhraseDecimal(static_cast<uint64_t>(entry.line)));
    // The path is filled in last, so a file name that happens to contain "%d" is not mistaken for
    // the line number's place.
    status = FillPhraseDirective(status, u"#W", Utf8ToU16(path));
    // This has to follow Evaluate, which writes the status line itself and would replace the text.
    SetStatus(status, false);
  }

  // The evaluation shown, for tests and the status line.
  const PhraseEvaluation& Shown() const { return m_evaluation; }

 protected:
  void CreateControls() override {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 6));
    fields->AddGrowableCol(1, 1);
    auto addField = [&](int labelId, const char* english, wxWindow* field) {
      fields->Add(new wxStaticText(this, labelId, english), 0, wxALIGN_TOP | wxTOP, 4);
      fields->Add(field, 1, wxEXPAND);
    };
    auto* templateRow = new wxBoxSizer(wxHORIZONTAL);
    m_template = new wxTextCtrl(this, kPhraseTemplateEdit, wxEmptyString, wxDefaultPosition, wxSize(560, 60),
                                wxTE_MULTILINE);
    templateRow->Add(m_template, 1, wxEXPAND);
    m_position = new wxStaticText(this, kPhrasePositionText, "Pos 1", wxDefaultPosition, wxSize(70, -1));
    templateRow->Add(m_position, 0, wxLEFT | wxALIGN_TOP, 8);
    fields->Add(new wxStaticText(this, kTemplateLabel, "&Phrase template:"), 0, wxTOP, 4);
    fields->Add(templateRow, 1, wxEXPAND);
    // The sizer fills two columns cell by cell; the empty cell under the label puts the status
    // line beneath the template edit.
    fields->AddSpacer(0);
    // Without automatic resizing the control keeps its height when messages change, so the fields
    // below do not jump while the user types.
    m_status = new wxStaticText(this, kPhraseStatusText, wxEmptyString, wxDefaultPosition, wxSize(-1, 34),
                                wxST_NO_AUTORESIZE);
    fields->Add(m_status, 1, wxEXPAND);
    // Multi-line edits are tall enough for GTK to draw their scroll bars.
    m_comparison = new wxTextCtrl(this, kPhraseComparisonEdit, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                  wxTE_MULTILINE);
    addField(kComparisonLabel, "&Comparison:", m_comparison);
    m_testValues = new wxTextCtrl(this, kPhraseTestValuesEdit, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                  wxTE_MULTILINE);
    addField(kTestValuesLabel, "&Test values:", m_testValues);
    m_descriptions = new wxTextCtrl(this, kPhraseDescriptionsEdit);
    addField(kDescriptionsLabel, "&Descriptions:", m_descriptions);
    top->Add(fields, 0, wxEXPAND | wxALL, 8);

    m_convert = new wxCheckBox(this, kPhraseConvertCheck, "Write line &breaks as {\\n}");
    top->Add(m_convert, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    m_arguments = new CGridWindow(this, kPhraseArgumentsGrid);
    m_arguments->SetMinSize(wxSize(-1, 110));
    top->Add(m_arguments, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    m_results = new CGridWindow(this, kPhraseResultsGrid);
    // Wide enough for a sentence and three arguments side by side.
    m_results->SetMinSize(wxSize(1040, 240));
    top->Add(m_results, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kPhrasePickButton, "P&ick Phrase..."), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kPhrasePickPreviousButton, "P&revious"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kPhrasePickNextButton, "&Next"), 0, wxRIGHT, 12);
    buttons->Add(new wxHyperlinkCtrl(this, kPhraseDocumentationLink, "Phrase Generator Technical Documentation",
                                     kDocumentationAddress),
                 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(m_ok, 0, wxRIGHT, 6);
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(m_cancel, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);

    CGrid& arguments = m_arguments->Grid();
    // Both grids get their callback before OnInitDialog fills them, since their rows have no text
    // of their own.
    arguments.SetCallback(this);
    CGrid& results = m_results->Grid();
    results.SetCallback(this);

    // One handler serves the four edits and tells them apart by control id. It runs for typing,
    // but not for ChangeValue, which the dialog uses for its own updates.
    for (wxTextCtrl* edit : {m_template, m_comparison, m_testValues, m_descriptions})
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) { OnEdit(event.GetId()); });
    m_template->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
      ShowPosition();
      event.Skip();
    });
    m_template->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
      // The edit places its caret only after this handler has skipped the event, so the position
      // is read later, from the event queue.
      CallAfter([this] { ShowPosition(); });
      event.Skip();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickPhrase(0); }, kPhrasePickButton);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickPhrase(1); }, kPhrasePickNextButton);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickPhrase(-1); }, kPhrasePickPreviousButton);
    SetDropTarget(new CPhraseDropTarget(*this));
  }

  bool OnInitDialog() override {
    OnInitDialogTranslated();
    SetAppIcon();
    if (!m_captionKey.empty()) SetTitle(GetTitle() + " - " + wxString::FromUTF8(m_captionKey));
    // With Cancel hidden, Escape is mapped to the OK button so that the key still closes the
    // window.
    if (!m_state.dialogMode) {
      // Stand-alone: one button closes it.
      m_ok->SetLabel(wxString::FromUTF8(PhraseText(kPhraseEditorTemplate, "btnClose", "Close")));
      m_cancel->Hide();
      SetEscapeId(wxID_OK);
    }
    m_ok->SetDefault();
    // The edits are filled before the first evaluation, which reads m_state and also sets the
    // status line.
    ShowStateTexts();
    Evaluate();
    m_template->SetFocus();
    return true;
  }

  // Serves both grids, told apart by the address of the grid that asks. Text is delivered for the
  // text code and backgrounds for the prepare code, so one cell can be asked for twice.
  void GetCellData(int32_t code, GridCellContext& cell) override {
    if (!cell.row || !cell.grid) return;
    const size_t index = cell.row->data;
    const bool arguments = cell.grid == &m_arguments->Grid();
    const std::u16string* value = nullptr;
    std::u16string label;
    if (arguments) {
      if (cell.columnNumber == 0) {
        // Argument 0 with the description "count" reads "{0} count"; without a description it is
        // just "{0}".
        label = u"{" + PhraseDecimal(index) + u"}";
        auto found = m_descriptionsShown.find(static_cast<int>(index));
        if (found != m_descriptionsShown.end() && !found->second.empty()) label += u" " + found->second;
        value = &label;
      } else {
        auto group = m_groups.find(static_cast<int>(index));
        // Column 1 holds alternative 0. Columns past an argument's last alternative show an empty
        // text and stay uncoloured, which sets them apart from an alternative that is really
        // empty.
        const auto alternative = static_cast<size_t>(cell.columnNumber - 1);
        static const std::u16string kNone;
        value = group != m_groups.end() && alternative < group->second.alternatives.size()
                    ? &group->second.alternatives[alternative]
                    : &kNone;
        if (code == kGridCellDataPrepare && group != m_groups.end() &&
            alternative < group->second.alternatives.size()) {
          if (value->empty()) cell.background = kEmptyValueColour;
          else if (*value == u"1") cell.background = kOneValueColour;
        }
      }
    } else {
      // Evaluate replaces the results before it rebuilds the rows, so a row that is still in the
      // grid may carry an index beyond the new, shorter list.
      if (index >= m_evaluation.rows.size()) return;
      const PhraseResultRow& row = m_evaluation.rows[index];
      if (cell.columnNumber == 0) value = &row.phrase;
      else if (cell.columnNumber == 1) value = &row.comparison;
      else {
        // The phrase and the comparison take columns 0 and 1, so column 3 is argument 1.
        const auto argument = static_cast<size_t>(cell.columnNumber - 2);
        if (argument >= row.arguments.size()) return;
        value = &row.arguments[argument];
        if (code == kGridCellDataPrepare) {
          if (value->empty()) cell.background = kEmptyValueColour;
          else if (*value == u"1") cell.background = kOneValueColour;
        }
      }
    }
    if (code == kGridCellDataText && value) AnswerPhraseCell(cell, *value);
  }

  intptr_t OnNotify(GridNotify& notify) override {
    // Commits from the arguments grid are the only ones handled, and never from column 0, which
    // holds the argument's label.
    if (notify.code == GN_ENDEDITCOMMIT && notify.controlId == kPhraseArgumentsGrid && notify.editor &&
        notify.rowIndex >= 0 && notify.columnNumber >= 1) {
      const int argument = static_cast<int>(GridGetRowData(m_arguments->Grid(), notify.rowIndex));
      // Value columns start at 1, so an edit in column 3 sets alternative 2. SetAlternative works
      // on the test values text in the state; the edit is then updated with ChangeValue, which
      // raises no text event, and the evaluation is queued separately.
      if (m_state.SetAlternative(argument, notify.columnNumber - 1, notify.editor->GetText())) {
        m_testValues->ChangeValue(PhraseToWx(m_state.testValues));
        // The grids are rebuilt once the grid has finished with its editor.
        CallAfter([this] { Evaluate(); });
      }
      return kGridEditRowChanged;
    }
    return notify.result;
  }

 private:
  void ShowStateTexts() {
    // ChangeValue raises no event. With SetValue each of these calls would run OnEdit and with it
    // a full evaluation while the other edits still held old text.
    m_template->ChangeValue(PhraseToWx(m_state.templ));
    m_comparison->ChangeValue(PhraseToWx(m_state.comparison));
    m_testValues->ChangeValue(PhraseToWx(m_state.testValues));
    m_descriptions->ChangeValue(PhraseToWx(m_state.descriptions));
    ShowPosition();
  }

  void ShowPosition() {
    // Positions count UTF-16 units from 1, as the parser's errors do.
    const long at = m_template->GetInsertionPoint();
    const wxString before = m_template->GetRange(0, at);
    // The text before the caret is converted to UTF-16 to be counted. After one plain letter and
    // one character that needs a surrogate pair there are 1 + 2 units, so the label reads "Pos 4".
    const size_t units = Utf8ToU16(before.utf8_string()).size();
    m_position->SetLabel(PhraseToWx(FillPhraseDirective(EditorText("txtPosition", "Pos %d"), u"%d", PhraseDecimal(units + 1))));
  }

  // Problems (a parse error, rows left out) show in red; what a pick found
  // in the ordinary colour.
  void SetStatus(const std::u16string& text, bool problem = true) {
    m_status->SetForegroundColour(problem ? wxColour(0xA0, 0x20, 0x10)
                                          : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    m_status->SetLabel(PhraseToWx(text));
    // Wrap breaks the label's current text into lines, so it must come after SetLabel. The minimum
    // of 200 gives a usable width while the control has not been laid out yet.
    m_status->Wrap(std::max(m_status->GetSize().x, 200));
  }

  // Copies just the edit that changed into the state and evaluates again. An unknown id returns
  // without evaluating.
  void OnEdit(int id) {
    switch (id) {
      case kPhraseTemplateEdit: {
        std::u16string text = PhraseFromWx(m_template->GetValue());
        if (m_convert->IsChecked() && text.find_first_of(u"\r\n") != std::u16string::npos) {
          std::u16string converted;
          for (size_t i = 0; i < text.size(); ++i) {
            // The CR of a CR LF pair is dropped and its LF writes the mark, so a pair gives one
            // {\n}. A lone CR or LF gives one as well: "a", CR LF, "b", CR, "c" becomes
            // "a{\n}b{\n}c".
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
            if (text[i] == u'\r' || text[i] == u'\n') converted += u"{\\n}";
            else converted += text[i];
          }
          text = converted;
          // ChangeValue keeps this handler from being entered again by its own change. It also
          // resets the caret, which is therefore moved to the end.
          m_template->ChangeValue(PhraseToWx(text));
          m_template->SetInsertionPointEnd();
        }
        m_state.templ = text;
        ShowPosition();
        break;
      }
      case kPhraseComparisonEdit: m_state.comparison = PhraseFromWx(m_comparison->GetValue()); break;
      case kPhraseTestValuesEdit: m_state.testValues = PhraseFromWx(m_testValues->GetValue()); break;
      case kPhraseDescriptionsEdit: m_state.descriptions = PhraseFromWx(m_descriptions->GetValue()); break;
      default: return;
    }
    Evaluate();
  }

  // Derives everything shown from the three texts in m_state. The results, groups and descriptions
  // are replaced together at the start, since GetCellData combines them.
  void Evaluate() {
    m_evaluation = EvaluatePhraseCombinations(m_state.templ, m_state.comparison, m_state.testValues);
    m_groups = ParsePhraseTestValues(m_state.testValues);
    m_descriptionsShown = ParsePhraseDescriptions(m_state.descriptions);
    const int count = m_evaluation.argumentCount;

    // The status line has room for one message, so the order decides: an evaluation error first,
    // then the note on capped rows, then a comparison error. If there is none, an earlier message
    // is cleared.
    if (!m_evaluation.error.empty()) SetStatus(m_evaluation.error);
    else if (m_evaluation.Capped()) {
      std::u16string text = EditorText(
          "txtRowsCapped", "Only the first %d of #W combinations are shown: give fewer test values to see them all.");
      text = FillPhraseDirective(text, u"%d", PhraseDecimal(m_evaluation.rows.size()));
      text = FillPhraseDirective(text, u"#W",
                     m_evaluation.combinations == UINT64_MAX ? u"more than " + PhraseDecimal(UINT64_MAX)
                                                             : PhraseDecimal(m_evaluation.combinations));
      SetStatus(text);
    } else if (!m_evaluation.comparisonError.empty()) {
      SetStatus(m_evaluation.comparisonError);
    } else {
      SetStatus(std::u16string());
    }

    // The arguments: a row each, a column per alternative and one more to
    // add a value.
    CGrid& arguments = m_arguments->Grid();
    size_t widest = 0;
    // Only arguments the phrase uses count here; test values given for higher numbers do not widen
    // the grid.
    for (int i = 0; i < count; ++i)
      if (auto found = m_groups.find(i); found != m_groups.end())
        widest = std::max(widest, found->second.alternatives.size());
    // One column for the label and one spare to type a new value into. If argument 0 has 3
    // alternatives and argument 1 has one, there are 5 columns: the label and Value 1 to Value 4.
    // Without test values there are 2.
    const int argumentColumns = static_cast<int>(widest) + 2;
    // The columns are rebuilt only when their number changes, so a change that keeps the number
    // leaves them as they are. The rows go first, before the columns they are shown in.
    if (argumentColumns != GridGetColumnCount(arguments)) {
      GridDeleteAllRows(arguments);
      GridDeleteAllColumns(arguments);
      GridAddColumn(arguments, PhraseText(kPhraseEditorTemplate, "colArgument", "Argument").c_str(),
                    kShownColumn | 150, 0);
      const std::string value = PhraseText(kPhraseEditorTemplate, "colValue", "Value %d");
      for (int c = 1; c < argumentColumns; ++c) {
        const std::string header = U16ToUtf8(FillPhraseDirective(Utf8ToU16(value), u"%d", PhraseDecimal(static_cast<uint64_t>(c))));
        GridAddColumn(arguments, header.c_str(), kEditColumn | 100, 0);
      }
      GridFitColumnsToTitles(*m_arguments);
    }
    std::vector<uintptr_t> rows(static_cast<size_t>(count));
    // The row data is the argument number, which OnNotify passes on to SetAlternative.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    GridSetCallbackRows(arguments, rows);

    // The results: the phrase, the comparison, then each argument.
    CGrid& results = m_results->Grid();
    // This grid is rebuilt each time, because its columns depend on the number of arguments and
    // its headers on the descriptions.
    GridDeleteAllRows(results);
    GridDeleteAllColumns(results);
    GridAddColumn(results, PhraseText(kPhraseEditorTemplate, "colPhrase", "Phrase").c_str(), kShownColumn | 420, 0);
    GridAddColumn(results, PhraseText(kPhraseEditorTemplate, "colComparison", "Comparison").c_str(),
                  kShownColumn | (m_state.comparison.empty() ? 60 : 240), 0);
    const std::u16string argumentHeader = EditorText("colArgumentN", "Argument {%d}");
    for (int i = 0; i < count; ++i) {
      std::u16string header = FillPhraseDirective(argumentHeader, u"%d", PhraseDecimal(static_cast<uint64_t>(i)));
      // The directive stands inside the braces of the header, so argument 1 described as "count"
      // gives "Argument {1} (count)".
      if (auto found = m_descriptionsShown.find(i); found != m_descriptionsShown.end() && !found->second.empty())
        header += u" (" + found->second + u")";
      GridAddColumn(results, U16ToUtf8(header).c_str(), kShownColumn | 140, 0);
    }
    GridFitColumnsToTitles(*m_results);
    // The columns are fitted to their titles first; fitting to the texts afterwards only widens
    // them. An unused comparison column keeps its small width.
    FitResultColumn(0, &PhraseResultRow::phrase);
    if (!m_state.comparison.empty()) FitResultColumn(1, &PhraseResultRow::comparison);
    rows.assign(m_evaluation.rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    GridSetCallbackRows(results, rows);
    m_arguments->UpdateLayout();
    m_results->UpdateLayout();
    // The row indices may be the same as before while the texts behind them have changed, so both
    // grids are told to repaint.
    m_arguments->Refresh();
    m_results->Refresh();
  }

  // Widens a result column to the widest of its first rows, so that a
  // sentence reads whole; the grid scrolls sideways for the others.
  void FitResultColumn(int32_t column, std::u16string PhraseResultRow::*text) {
    // Measuring is limited to the first rows to bound the cost of an evaluation, which runs at
    // every keystroke; a longer text further down does not widen the column.
    constexpr size_t kRowsMeasured = 200;
    std::vector<const std::u16string*> texts;
    for (size_t i = 0; i < m_evaluation.rows.size() && i < kRowsMeasured; ++i)
      texts.push_back(&(m_evaluation.rows[i].*text));
    FitPhraseColumn(*m_results, column, texts);
  }

  PhraseEditorState m_state;
  // The next three members are derived from m_state by Evaluate and are not to be edited on their
  // own. The maps are keyed by argument number and may have no entry for an argument, so lookups
  // must allow for that.
  PhraseEvaluation m_evaluation;
  std::map<int, PhraseTestGroup> m_groups;
  std::map<int, std::u16string> m_descriptionsShown;
  std::string m_captionKey;
  wxTextCtrl* m_template = nullptr;
  wxTextCtrl* m_comparison = nullptr;
  wxTextCtrl* m_testValues = nullptr;
  wxTextCtrl* m_descriptions = nullptr;
  wxStaticText* m_position = nullptr;
  wxStaticText* m_status = nullptr;
  wxCheckBox* m_convert = nullptr;
  CGridWindow* m_arguments = nullptr;
  CGridWindow* m_results = nullptr;
  wxButton* m_ok = nullptr;
  wxButton* m_cancel = nullptr;
};

// Of several dropped files the first is used. An empty list is refused.
bool CPhraseDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
  if (files.empty()) return false;
  // The drop ends before the dictionary is read and its questions asked.
  const std::string path = files[0].utf8_string();
  CPhraseEditorDialog* dialog = &m_dialog;
  // The call is queued on the dialog, so it is discarded if the dialog is destroyed before it
  // runs. It holds its own copy of the path, as the list of files is gone by then.
  dialog->CallAfter([dialog, path] { dialog->DropDictionary(path); });
  return true;
}

}  // namespace

// Opens the stand-alone editor or brings the existing one to the front with its content as the
// user left it. Returns null if the window could not be created.
wxDialog* ShowPhraseEditor(wxWindow* parent) {
  if (g_standAlone) {
    g_standAlone->Show();
    g_standAlone->Raise();
    return g_standAlone;
  }
  PhraseEditorState state;
  state.SetDefaultContent();
  auto* dialog = new CPhraseEditorDialog(parent, std::move(state));
  if (!dialog->CreateModeless()) {
    delete dialog;
    return nullptr;
  }
  // Registered only after creation has succeeded, so a failed attempt leaves no pointer behind and
  // the next call tries again.
  g_standAlone = dialog;
  return dialog;
}

// Null while no stand-alone editor exists; a modal editor is not reported.
wxDialog* FindPhraseEditor() { return g_standAlone; }

// Returns true only after the message was written. A missing key or a cancelled editor returns
// false before anything reaches the dictionary.
bool EditPhraseMessage(wxWindow* parent, const char* key, CLanguageDictionary& pack, XmlNode& section,
                       const XmlNode* englishSection, DialogHooks::PlainMessageEditor plainEditor) {
  if (!key || !*key) return false;
  PhraseEditorState state = PhraseStateForMessage(&section, englishSection, key);
  // A message whose comparison text is plain multi-line text goes to the caller's simpler editor,
  // if one was given. It edits a copy of the template, and the test values are written back as
  // they were.
  if (plainEditor && IsPlainMultiLineText(state.comparison)) {
    std::u16string text = state.templ;
    if (!plainEditor(text, U16ToUtf8(state.comparison).c_str(), parent)) return false;
    WritePhraseMessage(pack, section, englishSection, key, text, state.testValues);
    return true;
  }
  CPhraseEditorDialog dialog(parent, std::move(state));
  // Must precede DoModal, as the title is composed while the dialog initialises.
  dialog.SetCaptionKey(key);
  if (dialog.DoModal() != IDOK) return false;
  // Only the template and the test values are handed over for writing; changes to the comparison
  // or the descriptions serve the trial in the dialog and are dropped with it.
  WritePhraseMessage(pack, section, englishSection, key, dialog.State().templ, dialog.State().testValues);
  return true;
}

// Applies to later picks, and only while the editor remembers no dictionary path of its own.
// Setting an empty locator brings back the message that no skin dictionary can be found.
void SetSkinDictionaryLocator(SkinDictionaryLocator locator) { SkinLocator() = std::move(locator); }
