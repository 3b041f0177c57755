/*
 * Runs the modal editors in which a user translates the program's dialogs, menus, messages,
 * enumerations and tags, and a small window for one long message. The five editors share a base
 * that builds the grid and buttons, copies its section of the current language pack before editing
 * and puts that copy back on Cancel. Grid rows carry an index into a list or table; the grid asks
 * for each cell's format and text through GetCellData and reports finished edits through OnNotify.
 * Edits go into the pack at once, so OK has nothing left to store. The pack can be null when no
 * translation is in force, which is tested before storing. What was last shown stays in a run-wide
 * memory.
 */
#include "controls/TranslationEditor.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "controls/CommandImages.h"
#include "controls/DialogHooks.h"
#include "controls/Retranslate.h"
#include "controls/Translation.h"
#include "controls/grid/GridCellPainter.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/drawn/BitmapStrip.h"
#include "foundation/services/Messages.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/DialogTable.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"
#include "localisation/Translation.h"
#include "localisation/TranslationStore.h"
#include "localisation/TranslationTables.h"
#include "platform/WinTypes.h"

namespace {

// One shared set of hooks, made at the first call. SetTranslationEditorHooks assigns into this
// object, so a reference handed out by GetTranslationEditorHooks shows the new hooks too. A hook
// may be null and is tested before it is called.
TranslationEditorHooks& TeHooks() {
  static TranslationEditorHooks hooks;
  return hooks;
}

// --- what each dialog remembers for the whole run
struct TeRunMemoryData {
  uint32_t lastDialog = 150;  // "IndividualGeneral"
  std::string lastControlKey;
  std::string lastEnumeration;
  int32_t lastMenuRow = 0;
  int32_t lastMessageRow = 0;
  std::string lastTag = "Individual";
  std::string lastPath = "Name";
};
// Lives until the program ends, outside the dialog objects, so an editor opened again starts where
// the last one stood. Nothing here writes it to disk.
TeRunMemoryData& TeRunMemory() {
  static TeRunMemoryData memory;
  return memory;
}

// --- the dialogs' own keys, so that a pack translates the editor too
const DialogBinding kTranslationCommonBindings[] = {
    {"btnPickLanguage", kPickLanguageId}, {"btnCollaborationSettings", kCollaborationSettingsId}, {nullptr, 0}};
// The numbers must equal the identifiers given to the static texts in CreateTopControls: 2536 is
// the "&Dialog:" label there and 2537 "&Caption:". A label whose number differs would not be found
// by its key. The null key ends the list.
const DialogBinding kTranslateDialogsBindings[] = {{"btnPickLanguage", kPickLanguageId},
                                                   {"btnCollaborationSettings", kCollaborationSettingsId},
                                                   {"txtDialog", 2536},
                                                   {"txtCaption", 2537},
                                                   {nullptr, 0}};
const DialogBinding kTranslateEnumerationsBindings[] = {{"btnPickLanguage", kPickLanguageId},
                                                        {"btnCollaborationSettings", kCollaborationSettingsId},
                                                        {"txtEnumeration", 2539},
                                                        {nullptr, 0}};
const DialogBinding kTranslateTagsBindings[] = {{"btnPickLanguage", kPickLanguageId},
                                                {"btnCollaborationSettings", kCollaborationSettingsId},
                                                {"txtTag", 2545},
                                                {"txtSingular", 2541},
                                                {"txtPlural", 2543},
                                                {nullptr, 0}};
const DialogBinding kTranslateMessageBindings[] = {{"txtEnglish", 2603}, {nullptr, 0}};
// Registration takes the address of a row, not a copy made here, so the rows stand in static
// storage and must not become locals.
const DialogTableRow kEditorRows[] = {
    {kTranslateDialogsTemplate, "TranslateDialogs", kTranslateDialogsBindings},
    {kTranslateMenusTemplate, "TranslateMenus", kTranslationCommonBindings},
    {kTranslateEnumerationsTemplate, "TranslateEnumerations", kTranslateEnumerationsBindings},
    {kTranslateTagsTemplate, "TranslateTags", kTranslateTagsBindings},
    {kTranslateMessagesTemplate, "TranslateMessages", kTranslationCommonBindings},
    {kTranslateMessageTemplate, "TranslateMessage", kTranslateMessageBindings},
};
// Runs once per program run, whichever editor is made first. A template that already has a row
// keeps it. The base constructor calls this, and so does Translate Message, which does not derive
// from that base.
void TeRegisterRows() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const DialogTableRow& row : kEditorRows)
    if (!FindDialogRow(row.resourceId)) RegisterDialogRow(&row);
}

// Column words: proportional widths; the flags in the word's upper bits.
constexpr uint32_t kTeProportional = 0x30000000u;
// The width goes into the low bits of the word: kTeEditColumn | 200 is a column the user types in
// with weight 200, twice the share of one with 100.
constexpr uint32_t kTeEditColumn = kTeProportional | (kGridCellEdit << kGridColKindShift);
constexpr uint32_t kTeShownColumn = kTeProportional | kGridColReadOnly;

// One column as the SetupGrid methods list it: the title, the width word with its flags, and the
// longer description.
struct TeColumn {
  const char* header;
  uint32_t word;
  const char* description;
};
// The place in the list becomes the column number, counted from 0, so the order must agree with
// the kCol constants that GetCellData and OnNotify compare with. The grid must have no columns
// yet, or the descriptions would land on the wrong ones.
void TeAddColumns(CGrid& grid, std::initializer_list<TeColumn> columns) {
  int32_t number = 0;
  for (const TeColumn& column : columns) {
    GridAddColumn(grid, column.header, column.word, 0);
    GridColumnDesc desc;
    // The mask limits the call to the description, so the title and width just given to
    // GridAddColumn stay as they are.
    desc.mask = kGridColDescDescription;
    desc.description = column.description;
    GridSetColumn(grid, number++, desc);
  }
}

// An empty text is an answer too: the cell is marked answered whatever the text holds, so an
// untranslated cell is answered as blank.
void TeAnswer(GridCellContext& cell, const std::string& utf8) {
  SetPackedFromUtf8(cell.text, utf8.c_str());
  cell.answered = true;
}

// Lookups give null for a missing text, and a std::string must not be made from null. After this,
// missing and empty texts are the same to the callers.
std::string TeText(const char* text) { return text ? std::string(text) : std::string(); }

// The least width the grid's columns take side by side: proportional
// columns at their minimum, the others at their set width.
int32_t TeColumnsMinimum(CGrid& grid) {
  // Walks the columns by position and leaves out hidden ones, such as the tip columns of most
  // enumerations. With the untouched Translate Dialog columns the sum is 200 + 150 + 15 + 15 + 100
  // + 100 = 580.
  int32_t total = 0;
  for (int32_t p = 0; p < grid.GetColumnCount(); ++p) {
    const GridColumn* column = grid.ColumnAtPosition(p);
    if (!column || column->IsHidden()) continue;
    const uint32_t mode = (column->widthWord & kGridWidthModeMask) >> kGridWidthModeShift;
    const bool set = mode == kGridWidthProportional || mode <= kGridWidthPixels1;
    // For proportional and pixel modes the low 28 bits of the word are the width itself. In the
    // other modes they are not used as one, and the column's present width counts instead.
    total += set ? static_cast<int32_t>(column->widthWord & 0x0FFFFFFF) : column->width;
  }
  return total;
}

// Without an editor the typed text is empty, which the callers then store like a text the user
// cleared.
std::string TeEditorText(const CGridCellEditor* editor) { return editor ? U16ToUtf8(editor->GetText()) : std::string(); }

// The key column shows the key itself where the English text spans lines
// or the key ends in a digit, otherwise a TAB before it (the link form).
std::string TeKeyCell(const char* key, const std::string& english, bool digitRule) {
  // With the digit rule on, "txt100" stays bare, while "btnPickLanguage" with a one-line English
  // text becomes a TAB followed by the key.
  const std::string k = TeText(key);
  if (HasLineBreak(english.c_str()) || (digitRule && EndsWithDigit(k.c_str()))) return k;
  return "\t" + k;
}

wxButton* TeButton(wxWindow* parent, int id, const char* label) {
  return new wxButton(parent, id, wxString::FromUTF8(label));
}

// The column 0 format of Translate Dialog and the tag names: a text that is
// the shared text greyed and italic, an own text that repeats it struck out.
void TeFormatShared(GridCellContext& cell, const std::string& current, const std::string& shared, bool own) {
  // An empty text is left plain even when the shared text is empty as well; otherwise untranslated
  // rows would all count as repeats.
  if (current.empty() || current != shared) return;
  // The grey is set before the painter is tested, so it applies to both cases and also when there
  // is no painter to carry the font style.
  cell.foreground = 0x404040;
  if (!cell.painter) return;
  if (own) cell.painter->SetStrikeOut();
  else cell.painter->SetItalic();
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks and rules

TranslationEditorHooks SetTranslationEditorHooks(const TranslationEditorHooks& hooks) {
  // The old set is copied out before it is overwritten, so that a caller can put it back later by
  // passing the returned value in again.
  TranslationEditorHooks previous = TeHooks();
  TeHooks() = hooks;
  return previous;
}

const TranslationEditorHooks& GetTranslationEditorHooks() { return TeHooks(); }

// Finds the character after the first single '&'. A doubled "&&" stands for a visible ampersand
// and is stepped over, so "Save && &Close" gives C. A '&' at the very end or before a blank or TAB
// gives 0 at once, and the rest of the text is not searched.
char32_t TextMnemonic(std::string_view utf8) {
  const std::u16string text = Utf8ToU16(utf8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (i + 1 < text.size() && text[i + 1] == u'&') {
      // Together with the loop's own step this passes both ampersands; otherwise the second one
      // would be taken as the start of a mnemonic.
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return 0;
    const char16_t c = text[i + 1];
    if (c == u' ' || c == u'\t') return 0;
    // A character above 0xFFFF takes two UTF-16 units, which are joined into one value. For D83D
    // DE00 that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 2 < text.size()) {
      const char16_t low = text[i + 2];
      return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    }
    // Folded, so that "&edit" and "&Edit" give the same value and are found as duplicates of each
    // other.
    return ToUpperBaseCharW(c);
  }
  return 0;
}

// Rows of messages belong to no control and so have no mnemonic. An untranslated row counts with
// its English mnemonic, because the dialog shows the English text there and the key can clash with
// a translated neighbour.
char32_t RowMnemonic(uint32_t bindingId, std::string_view current, std::string_view english) {
  if (bindingId & kBindingMessageBit) return 0;
  return TextMnemonic(current.empty() ? english : current);
}

// The result has the size and order of the input, so a row number indexes both. Rows without a
// mnemonic (0) are not counted and never flagged: F, 0, F, 0, G gives true, false, true, false,
// false.
std::vector<bool> DuplicateMnemonics(const std::vector<char32_t>& mnemonics) {
  std::map<char32_t, int> counts;
  for (char32_t m : mnemonics)
    if (m) ++counts[m];
  std::vector<bool> out(mnemonics.size(), false);
  // The test for 0 comes first, so the map is only asked about values that were counted.
  for (size_t i = 0; i < mnemonics.size(); ++i) out[i] = mnemonics[i] && counts[mnemonics[i]] > 1;
  return out;
}

// Blanks and TABs are trimmed from the typed text alone, and the comparison is exact: " Ctrl+S "
// repeats "Ctrl+S", but "ctrl+s" does not. Typing nothing, or having no English accelerator, is no
// repeat.
bool AcceleratorRepeatsEnglish(std::u16string_view typed, const char* english) {
  if (!english || !*english) return false;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!typed.empty() && blank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && blank(typed.back())) typed.remove_suffix(1);
  return !typed.empty() && typed == Utf8ToU16(english);
}

// "Text" with the language "French" gives "Text (French)". An empty language, as RefreshLanguage
// passes while no translation is in force, leaves the bare title.
std::string HeaderWithLanguage(const char* header, const std::string& language) {
  std::string out = TeText(header);
  if (!language.empty()) out += " (" + language + ")";
  return out;
}

// Compares the section as it stands in the pack with the saved copy, given "ID" as the attribute
// name. A null section name, an empty pack or a pack without that section counts as 0 changes.
int32_t CountSectionChanges(const CLanguageDictionary& pack, const char* section, const XmlNode* saved) {
  const XmlNode* root = pack.GetRoot();
  const XmlNode* current = root && section ? root->FindChild(section) : nullptr;
  return current ? current->CountChangedValues(saved, "ID") : 0;
}

// ---------------------------------------------------------------------------
// The base of the five dialogs

CTranslationDlgBase::CTranslationDlgBase(uint32_t templateId, const char* section, const char* title,
                                         wxWindow* parent)
    : CDialogBase(templateId, parent), m_section(section), m_title(title) {
  // The rows must be known before the window is made and its controls are translated by them.
  TeRegisterRows();
  // A language chosen before any pack of it existed is translated into a
  // new one.
  StartCurrentLanguagePack();
  // Comes after the pack has been started, so that the copy is taken from the pack the edits will
  // go into.
  TakeSnapshot();
}

// The grid is a child window and outlives this destructor's body: wxWidgets destroys children in
// the base class. The callback is cut first, so that the grid does not call into an object whose
// derived part is already gone.
CTranslationDlgBase::~CTranslationDlgBase() {
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
}

// Null until CreateControls has made the grid, which is why the callers test it.
CGrid* CTranslationDlgBase::GridModel() const { return m_grid ? &m_grid->Grid() : nullptr; }

// Asked afresh at each call and not kept, since picking a language changes the current dictionary
// while the dialog is open. The callers must expect null.
CLanguageDictionary* CTranslationDlgBase::Pack() const { return EditCurrentDictionary(); }

const CLanguageDictionary& CTranslationDlgBase::English() const { return DefaultDictionary(); }

// Sets the state that Cancel goes back to. It is cleared first, so a pack without the section
// leaves an empty copy and not the former language's one; m_hadSection tells a missing section
// from one that was there but empty.
void CTranslationDlgBase::TakeSnapshot() {
  m_snapshot.Clear();
  m_hadSection = false;
  const CLanguageDictionary* pack = Pack();
  const XmlNode* root = pack ? pack->GetRoot() : nullptr;
  if (const XmlNode* section = root ? root->FindChild(m_section) : nullptr) {
    m_snapshot.CopyFrom(section);
    m_hadSection = true;
  }
}

// The order matters. The top controls are made first because the derived SetupGrid may already
// fill them through ShowItem, the grid must exist before SetupGrid runs, and the buttons are bound
// last.
void CTranslationDlgBase::CreateControls() {
  // The window exists only now; the translation replaces the English title.
  SetTitle(m_title);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  CreateTopControls(this, *row);
  // The menu and message editors add nothing to the row. A sizer that was not added to another has
  // no owner, so it is deleted here by hand.
  if (!row->IsEmpty()) top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  else delete row;
  m_grid = new CGridWindow(this, kTranslationGridId, 0, nullptr, wxDefaultPosition, wxSize(900, 420));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 8);
  // The buttons keep to the bottom-right corner as the dialog grows.
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(TeButton(this, kPickLanguageId, "Pick &Language..."), 0, wxRIGHT, 6);
  buttons->Add(TeButton(this, kCollaborationSettingsId, "Collaboration &Settings..."), 0, wxRIGHT, 6);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(top);
  // SetSizerAndFit has just made the fitted size the least size; this replaces it, so that the
  // user can make the dialog smaller than it opens.
  SetMinSize(wxSize(640, 360));
  // Set before SetupGrid, because that may add rows and set the current cell, and the rows' texts
  // and notifications come through this object.
  m_grid->Grid().SetCallback(this);
  SetupGrid(m_grid->Grid());
  Bind(wxEVT_BUTTON, &CTranslationDlgBase::OnButton, this);
  Bind(wxEVT_CLOSE_WINDOW, &CTranslationDlgBase::OnClose, this);
}

bool CTranslationDlgBase::OnInitDialog() {
  SetAppIcon();
  // A newer pack is fetched before anything is edited.
  if (TeHooks().exchange && IsTranslationInForce()) {
    // The exchange may replace the pack's texts, so the copy taken in the constructor is out of
    // date. Taking it again makes Cancel return to the fetched texts and not to those from before.
    TeHooks().exchange("LanguagePackGet");
    TakeSnapshot();
  }
  OnInitDialogTranslated();
  // A virtual call: Translate Dialog overrides it and there also fills its chooser and shows its
  // first dialog.
  RefreshLanguage();
  // Without a language to translate into, the list opens as soon as the
  // dialog shows (never for a dialog closed before that).
  if (!IsTranslationInForce()) PostDeferredInit();
  return true;
}

// Tested once more, because a language may have come into force between the posting and this call.
void CTranslationDlgBase::OnDeferredInit() {
  if (!IsTranslationInForce()) PickLanguage();
}

// Brings titles, widths and enabled states in line with the current language. It runs when the
// dialog opens and again after another language was picked. Translation counts as in force only
// when there is also a pack to write into; otherwise the titles lose the language name and the
// grid looks disabled.
void CTranslationDlgBase::RefreshLanguage() {
  const bool inForce = IsTranslationInForce() && Pack();
  m_language = inForce ? GetCurrentLanguageName() : std::string();
  if (CGrid* grid = GridModel()) {
    for (const auto& [column, header] : LanguageHeaders()) {
      const std::string text = HeaderWithLanguage(header, m_language);
      GridColumnDesc desc;
      // Only the title is changed, so the column keeps its width and flags; FitToColumns looks at
      // the width afterwards.
      desc.mask = kGridColDescHeader;
      desc.header = text.c_str();
      GridSetColumn(*grid, column, desc);
    }
    grid->SetDisabledLook(!inForce);
  }
  // Narrow columns still show their whole titles, language name included,
  // and every column shows without scrolling sideways.
  if (m_grid) FitToColumns();
  // The derived dialog names its own fields, and the grid, the settings button and OK are added
  // for all of them. Cancel is not added, so the dialog can still be left while nothing can be
  // translated.
  std::vector<int32_t> ids = WorkingControls();
  ids.push_back(kTranslationGridId);
  ids.push_back(kCollaborationSettingsId);
  ids.push_back(IDOK);
  for (int32_t id : ids) EnableItem(id, inForce);
  if (m_grid) m_grid->Refresh();
}

// Widens columns that are too narrow for their titles, then the window if the columns need it.
// With least widths of 580 the wanted width is 580 * 6 / 5 = 696, plus the scroll bar and 4
// pixels.
void CTranslationDlgBase::FitToColumns() {
  // A proportional column at least as wide as its title stays proportional,
  // so that the room left is shared by the weights: the columns the user
  // types in keep theirs.
  CGrid& grid = m_grid->Grid();
  for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
    const GridColumn* column = grid.ColumnAt(c);
    const char* header = GridGetColumnHeader(grid, c);
    if (!column || !header || !*header) continue;
    const uint32_t mode = (column->widthWord & kGridWidthModeMask) >> kGridWidthModeShift;
    // The title's width in pixels plus 14 for the space around it. If "Keyboard Mnemonic" measures
    // 110, the title needs 124; its weight of 15 is smaller and becomes 124, while a column of
    // weight 200 with a short title stays as it is.
    const auto title = static_cast<uint32_t>(m_grid->GetTextExtent(wxString::FromUTF8(header)).x + 14);
    GridColumnDesc desc;
    desc.mask = kGridColDescWidth;
    if (mode == kGridWidthProportional && title > (column->widthWord & 0x0FFFFFFF))
      desc.widthWord = GridWidthWord(kGridWidthProportional, title);
    else if (mode <= kGridWidthPixels1 && title > (column->widthWord & 0x0FFFFFFF))
      desc.widthWord = GridWidthWord(mode, title);
    else
      continue;
    GridSetColumn(grid, c, desc);
  }
  // A fifth more than the columns' least widths, for the longer texts of
  // the cells.
  const int32_t wanted =
      TeColumnsMinimum(grid) * 6 / 5 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 4;
  // A screen too narrow for them all keeps the scroll bar.
  const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                      ? 0u
                                      : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                            .GetClientArea();
  // Leaves 40 pixels of the screen's client area free. A window that is on no display yet is
  // measured against display 0.
  const int width = std::min(wanted, screen.width - 40);
  // The grid only ever grows here: after a change to a language with a shorter name the window
  // keeps its size.
  if (width <= std::max(m_grid->GetMinSize().x, m_grid->GetSize().x)) return;
  m_grid->SetMinSize(wxSize(width, m_grid->GetMinSize().y));
  // The new least size of the grid has to pass through the sizer into the dialog's own least size,
  // which the next line compares with the present width. The height is left alone.
  GetSizer()->SetSizeHints(this);
  if (GetSize().x < GetMinSize().x) SetSize(GetMinSize().x, GetSize().y);
  Layout();
}

// True when there is no grid, no open edit, or the edit was taken; false when it was refused. A
// caller that gets false must stop, because the typed text is still open in its cell.
bool CTranslationDlgBase::CommitEdit() {
  CGrid* grid = GridModel();
  return !grid || !grid->IsEditing() || grid->EndEdit(kGridEndCommit, true) != 0;
}

void CTranslationDlgBase::PickLanguage() {
  // The open text belongs to the language in force now, so it has to be stored before the hook
  // changes the language.
  if (!CommitEdit()) return;
  if (TeHooks().pickLanguage && TeHooks().pickLanguage(this)) {
    // The new language's section is what Cancel restores from now on.
    TakeSnapshot();
    RefreshLanguage();
  }
  // Reached whether or not a language was picked, so the focus is back on the button that opened
  // the list.
  FocusItem(kPickLanguageId);
}

void CTranslationDlgBase::OpenCollaborationSettings() {
  if (TeHooks().collaborationSettings) TeHooks().collaborationSettings(this);
}

// The texts are already in the pack, so only an open edit needs storing. The update is then
// offered through the exchange hook; when that is cancelled the dialog stays open with everything
// in place. Without the hook it simply closes.
void CTranslationDlgBase::PressOk() {
  if (!CommitEdit()) return;
  if (TeHooks().exchange && TeHooks().exchange("LanguagePackUpdate") == kExchangeCancelled) return;
  EndDialog(IDOK);
}

void CTranslationDlgBase::PressCancel() {
  // An edit open in a cell is dropped, not stored.
  if (CGrid* grid = GridModel(); grid && grid->IsEditing()) grid->EndEdit(kGridEndCancel, false);
  CLanguageDictionary* pack = Pack();
  if (pack && !pack->IsEmpty()) {
    const int32_t changes = CountSectionChanges(*pack, m_section, Snapshot());
    // A single change is undone without asking. With two or more the question names their number,
    // and both No and Cancel leave the dialog open with the edits kept.
    if (changes > 1) {
      const int answer = AppMessageBoxFormat(MB_YESNOCANCEL | MB_ICONQUESTION,
                                             "You made %d modifications.  Are you sure you want to cancel?", changes);
      if (answer != IDYES) return;
    }
    // The whole section goes back to the copy from the last TakeSnapshot, which may be later than
    // the opening of the dialog: after a fetch or after a language was picked.
    pack->RestoreSection(m_section, Snapshot());
    // The windows, menus and catalogue showed the edited texts, which are
    // freed now: they take the restored ones.
    RetranslateAll();
  }
  EndDialog(IDCANCEL);
}

// With true the windows and menus are translated anew, as for controls, menu items and tags. With
// false only the documents are refreshed through their hook, as for messages.
void CTranslationDlgBase::AfterEdit(bool retranslate) {
  if (retranslate) RetranslateAll();
  else if (TeHooks().refreshDocuments) TeHooks().refreshDocuments();
}

void CTranslationDlgBase::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kPickLanguageId: PickLanguage(); break;
    case kCollaborationSettingsId: OpenCollaborationSettings(); break;
    // OK and Cancel are handled without Skip, so the default handling does not close the dialog;
    // PressOk and PressCancel decide that and may keep it open.
    case wxID_OK: PressOk(); break;
    case wxID_CANCEL: PressCancel(); break;
    default: event.Skip(); break;
  }
}

void CTranslationDlgBase::OnClose(wxCloseEvent& event) {
  // The window's close box is Cancel, with its question.
  (void)event;
  // The event is not skipped, so the window remains when PressCancel returns early because the
  // user chose not to cancel.
  PressCancel();
}

// ---------------------------------------------------------------------------
// Translate Dialog

CTranslateDialogsDlg::CTranslateDialogsDlg(uint32_t resourceId, wxWindow* parent)
    : CTranslationDlgBase(kTranslateDialogsTemplate, "Dialogs", "Translate Dialog", parent), m_resourceId(resourceId) {
  BuildKeys();
}

// Counts for each control key the dialogs that use it; a count above 1 makes the key a shared one.
// The map is built from nothing again whenever a live dialog was listed, since that adds keys to
// the table.
void CTranslateDialogsDlg::BuildKeys() {
  delete m_keys;
  m_keys = new SharedKeyMap;
  BuildControlKeyMap(*m_keys);
  // A key made for a live control names that dialog's control alone, even
  // when another dialog's is spelt the same.
  for (const std::string& key : LiveControlKeys()) m_keys->Clear(key.c_str());
}

CTranslateDialogsDlg::~CTranslateDialogsDlg() { delete m_keys; }

// Each label is made directly before its field, because under Windows the label's '&' key moves
// the focus to the next control in the order of creation.
void CTranslateDialogsDlg::CreateTopControls(wxWindow* parent, wxSizer& sizer) {
  sizer.Add(new wxStaticText(parent, 2536, "&Dialog:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_chooser = new wxChoice(parent, kDialogChooserId, wxDefaultPosition, wxSize(320, -1));
  sizer.Add(m_chooser, 1, wxRIGHT, 10);
  sizer.Add(new wxStaticText(parent, 2537, "&Caption:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_caption = new wxTextCtrl(parent, kDialogCaptionEditId, "", wxDefaultPosition, wxSize(260, -1));
  sizer.Add(m_caption, 1);
  m_chooser->Bind(wxEVT_CHOICE, &CTranslateDialogsDlg::OnChooser, this);
  m_caption->Bind(wxEVT_TEXT, &CTranslateDialogsDlg::OnCaption, this);
}

// Only the columns are made here. The rows depend on the chosen dialog and come with ShowDialog,
// which RefreshLanguage calls when the dialog opens.
void CTranslateDialogsDlg::SetupGrid(CGrid& grid) {
  TeAddColumns(grid, {{"Text", kTeEditColumn | 200, "Text of the dialog control"},
                    {"Shared Text", kTeEditColumn | 150,
                     "Any text shared by more than one dialog.  This is useful to avoid repeating the same text over "
                     "and over again"},
                    {"Shared By", kTeShownColumn | 15, "Number of dialogs sharing this control"},
                    {"Keyboard Mnemonic", kTeShownColumn | 15, "Keyboard shortcut to access the dialog control"},
                    {"English Text", kTeShownColumn | 100, "English text for the dialog control"},
                    {"ID", kTeShownColumn | 100, "Identifier of the dialog control"}});
  GridSortIgnoringCase(grid);
}

std::vector<int32_t> CTranslateDialogsDlg::WorkingControls() const { return {2536, kDialogChooserId, 2537, kDialogCaptionEditId, kPickLanguageId}; }

std::vector<std::pair<int32_t, const char*>> CTranslateDialogsDlg::LanguageHeaders() const {
  return {{kColText, "Text"}, {kColShared, "Shared Text"}};
}

namespace {
// An open, made window of the program showing a template: a dialog, or a
// built page of a sheet.
wxWindow* TeOpenWindowOf(uint32_t resourceId) {
  // Goes from the end of the list to its start, so of several windows with the same template the
  // one listed last is found. Windows not made yet are passed over, as they have no controls to
  // list. Null when none is open.
  const PtrArray& list = GetOpenWindowList();
  for (int32_t i = list.GetCount(); i-- > 0;) {
    // The list holds untyped pointers. The cast is right only when they were put in as wxWindow
    // pointers, not as pointers to a derived class.
    auto* window = static_cast<wxWindow*>(list.GetAt(i));
    if (auto* dialog = dynamic_cast<CDialogBase*>(window)) {
      if (dialog->IsMade() && dialog->GetTemplateId() == resourceId) return dialog;
    } else if (auto* sheet = dynamic_cast<CPropertySheetBase*>(window)) {
      for (int p = 0; p < sheet->GetPageCount(); ++p)
        if (CPropertyPageBase* page = sheet->GetPage(p); page && page->IsMade() && page->GetTemplateId() == resourceId)
          return page;
    }
  }
  return nullptr;
}
}  // namespace

bool CTranslateDialogsDlg::OnInitDialog() {
  CTranslationDlgBase::OnInitDialog();
  // Opened from a given dialog, the editor starts in the grid, ready for typing. Number 0 means
  // that it was opened without one, and the focus stays where it was.
  if (m_resourceId && GridWindow()) GridWindow()->SetFocus();
  return true;
}

void CTranslateDialogsDlg::RefreshLanguage() {
  CTranslationDlgBase::RefreshLanguage();
  // The dialog now shown comes first, then the one the editor was opened for, then the last one of
  // this run. It is read before m_shown is reset in the next line.
  const uint32_t show = m_shown ? m_shown->resourceId : m_resourceId ? m_resourceId : TeRunMemory().lastDialog;
  m_shown = nullptr;
  // The captions in the list come from the current language, so the list is filled anew before a
  // dialog is selected in it.
  FillChooser();
  ShowDialog(show);
}

// m_chooserRows and the entries of the choice must stay in the same order, because a selection
// number is used directly as an index into the rows. An entry reads "IndividualGeneral - "
// followed by the caption, or the key alone when there is no caption.
void CTranslateDialogsDlg::FillChooser() {
  if (!m_chooser) return;
  m_chooserRows = AllDialogRows();
  m_chooser->Clear();
  for (const DialogTableRow* row : m_chooserRows) {
    std::string text = TeText(row->key);
    const char* caption = LookUpDialogCaption(row->key);
    if (caption && *caption) text += " - " + std::string(caption);
    m_chooser->Append(wxString::FromUTF8(text));
  }
}

// Fills the grid and the caption field with one dialog. False when the open edit was refused, in
// which case nothing has changed, or when the table has no row for the number, in which case the
// grid is left empty.
bool CTranslateDialogsDlg::ShowDialog(uint32_t resourceId) {
  if (!CommitEdit()) return false;
  const DialogTableRow* row = nullptr;
  for (const DialogTableRow* r : AllDialogRows())
    if (r->resourceId == resourceId) row = r;
  // A dialog the table lists no controls for: those of a window of it that
  // is open, when one is.
  if (row && !(row->bindings && row->bindings->key))
    if (wxWindow* open = TeOpenWindowOf(resourceId); open && BindLiveControls(*open, resourceId) != row) {
      // Listing the live controls registered a new row, so the one found above is out of date. The
      // key map and the chooser were built from the old rows and have to follow before the
      // selection is looked up below.
      row = FindDialogRow(resourceId);
      BuildKeys();
      FillChooser();
    }
  CGrid* grid = GridModel();
  // The duplicates were worked out for the former rows; 0 has them worked out again when a cell
  // next asks.
  m_mnemonicState = 0;
  // The grid's rows hold indexes into m_rows, so both are emptied together.
  m_rows.clear();
  if (grid) {
    grid->DeleteAllRows(true);
  }
  EnableItem(kDialogCaptionEditId, row != nullptr && Pack() != nullptr);
  // Set before the rows are read, since ReadRow looks up its texts with m_shown's key.
  m_shown = row;
  if (!row) return false;
  TeRunMemory().lastDialog = resourceId;
  if (m_chooser)
    for (size_t i = 0; i < m_chooserRows.size(); ++i)
      if (m_chooserRows[i] == row) m_chooser->SetSelection(static_cast<int>(i));
  // Rows without a control list give a null pointer and lists end with a null key; both end the
  // loop.
  for (const DialogBinding* b = row->bindings; b && b->key; ++b) {
    Row r;
    r.binding = b;
    r.english = TeText(English().LookupDialogTextOne(row->key, b->key));
    // A control listed from the live dialog: the text it was built with.
    if (r.english.empty()) r.english = TeText(LiveEnglishText(row->resourceId, b->key));
    ReadRow(r);
    m_rows.push_back(std::move(r));
  }
  // The caption field shows the pack's own caption of the dialog, no
  // fallback.
  if (m_caption) {
    // Keeps OnCaption from storing the text being shown as if the user had typed it.
    m_settingCaption = true;
    const XmlNode* dialog = Pack() ? Pack()->FindDialog(row->key) : nullptr;
    m_caption->ChangeValue(wxString::FromUTF8(dialog ? TeText(dialog->GetAttribute("Caption")) : std::string()));
    m_settingCaption = false;
  }
  if (grid) {
    std::vector<uintptr_t> data;
    int32_t current = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      data.push_back(i);
      // The last control is remembered by key and not by number, so a control with the same key is
      // selected in another dialog as well. Without one the first row is current.
      if (TeRunMemory().lastControlKey == m_rows[i].binding->key) current = static_cast<int32_t>(i);
    }
    GridSetCallbackRows(*grid, data);
    if (!data.empty()) grid->SetCurrent(current, 0);
    // The grid shows this text instead of its rows: only when it has none.
    grid->SetEmptyText(data.empty() ? u"The controls of this dialog are listed while it is open: open it, then "
                                      u"choose \"Translate this dialog\" in it."
                                    : u"");
  }
  if (GridWindow()) GridWindow()->Refresh();
  return true;
}

// Reads the two pack texts of a row again and derives its mnemonic from them. The English text
// must already be there, as an untranslated row takes its mnemonic from it. Without a pack both
// texts are empty.
void CTranslateDialogsDlg::ReadRow(Row& row) const {
  const CLanguageDictionary* pack = Pack();
  const char* key = row.binding->key;
  row.current = pack && m_shown ? TeText(pack->LookupDialogTextOne(m_shown->key, key)) : std::string();
  row.shared = pack ? TeText(pack->SharedControlText(key)) : std::string();
  row.mnemonic = RowMnemonic(row.binding->id, row.current, row.english);
}

// Works the duplicates out once and keeps them, because cells ask for them at every painting. The
// state is 0 for not known, 1 for no duplicates and 2 for at least one; whatever changes a
// mnemonic must set it back to 0.
void CTranslateDialogsDlg::WorkOutMnemonics() const {
  if (m_mnemonicState != 0) return;
  std::vector<char32_t> mnemonics;
  for (const Row& row : m_rows) mnemonics.push_back(row.mnemonic);
  m_duplicates = DuplicateMnemonics(mnemonics);
  m_mnemonicState = std::find(m_duplicates.begin(), m_duplicates.end(), true) != m_duplicates.end() ? 2 : 1;
}

// A row number outside the worked-out list, negative ones included, is no duplicate.
bool CTranslateDialogsDlg::IsDuplicateMnemonic(int32_t row) const {
  WorkOutMnemonics();
  return row >= 0 && static_cast<size_t>(row) < m_duplicates.size() && m_duplicates[static_cast<size_t>(row)];
}

bool CTranslateDialogsDlg::HasDuplicateMnemonic() const {
  WorkOutMnemonics();
  return m_mnemonicState == 2;
}

// Called in two passes: the first sets colours, fonts and whether the cell can be edited, the
// second gives the text. The row's data is its index in m_rows, and an index beyond the end is
// ignored.
void CTranslateDialogsDlg::GetCellData(int32_t code, GridCellContext& cell) {
  if (!cell.row || cell.row->data >= m_rows.size()) return;
  const auto index = static_cast<int32_t>(cell.row->data);
  const Row& row = m_rows[static_cast<size_t>(index)];
  const char* key = row.binding->key;
  const int shared = m_keys ? m_keys->Count(key) : 0;
  if (code == kGridCellDataPrepare) {
    switch (cell.columnNumber) {
      case kColText: {
        const CLanguageDictionary* pack = Pack();
        // Looks at the dialog's own entry in the pack, because the text alone cannot tell a
        // control that takes the shared text from one whose own text happens to repeat it.
        const XmlNode* dialog = pack && m_shown ? pack->FindDialog(m_shown->key) : nullptr;
        const XmlNode* own = dialog && dialog->firstChild ? dialog->firstChild->FindSiblingById(key) : nullptr;
        const bool hasOwn = own && own->GetAttributeNonEmpty("T");
        TeFormatShared(cell, row.current, row.shared, hasOwn);
        break;
      }
      case kColShared:
        // A key used by one dialog needs no shared text, so an empty cell cannot be edited. One
        // that already holds a text stays open to editing and is struck out, so that the text can
        // be removed.
        if (shared < 2) {
          if (row.shared.empty()) cell.readOnly = true;
          else if (cell.painter) cell.painter->SetStrikeOut();
        }
        break;
      case kColMnemonic:
        // One clash tints the whole column, which shows it even when the rows concerned are
        // scrolled out of view; bold then marks those rows.
        if (HasDuplicateMnemonic()) cell.background = 0xF0C8FF;
        cell.bold = IsDuplicateMnemonic(index);
        break;
      default: break;
    }
    return;
  }
  if (code != kGridCellDataText) return;
  switch (cell.columnNumber) {
    case kColText: TeAnswer(cell, row.current); break;
    case kColShared: TeAnswer(cell, row.shared); break;
    // A count of 1 means that nothing is shared, so the cell stays blank.
    case kColSharedBy: TeAnswer(cell, shared >= 2 ? std::to_string(shared) : std::string()); break;
    case kColMnemonic: {
      std::u16string m;
      // The reverse of the joining in TextMnemonic: 0x1F600 less 0x10000 is 0xF600, whose upper
      // part 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
      if (row.mnemonic >= 0x10000) {
        const char32_t v = row.mnemonic - 0x10000;
        m.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        m.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      } else if (row.mnemonic) {
        m.push_back(static_cast<char16_t>(row.mnemonic));
      }
      TeAnswer(cell, U16ToUtf8(m));
      break;
    }
    case kColEnglish: TeAnswer(cell, row.english); break;
    case kColId: {
      const bool digitRule = (row.binding->id & (kBindingMessageBit | 0x20000)) != 0;
      std::string text = TeKeyCell(key, row.english, digitRule);
      // The ID column shows the plain key, so the TAB of the link form is taken off again.
      if (!text.empty() && text[0] == '\t') text.erase(0, 1);
      TeAnswer(cell, text);
      break;
    }
    default: break;
  }
}

intptr_t CTranslateDialogsDlg::OnNotify(GridNotify& notify) {
  const size_t index = notify.rowData;
  switch (notify.code) {
    case GN_CURCELLCHANGED:
      // The index can lie outside the rows, for instance when the grid has none, and the
      // remembered key then stays.
      if (index < m_rows.size()) TeRunMemory().lastControlKey = m_rows[index].binding->key;
      return 0;
    case GN_ENDEDITCOMMIT: {
      CLanguageDictionary* pack = Pack();
      if (!pack || !m_shown || index >= m_rows.size()) return -1;
      Row& row = m_rows[index];
      const bool toShared = notify.columnNumber == kColShared;
      // Tells the store whether the key belongs to more than one dialog. It is separate from
      // toShared, which says that the user typed into the shared column.
      const bool firstIsShared = m_keys && m_keys->Count(row.binding->key) > 1;
      const std::string typed = TeEditorText(notify.editor);
      StoreControlTextValue(*pack, English(), m_shown->key, row.binding->key, typed.c_str(), toShared, firstIsShared);
      // A shared text changes every row of the key (there is one per
      // dialog, but the caption and mnemonics follow).
      const char32_t before = row.mnemonic;
      // The variable row refers into m_rows, so this loop reads it anew as well; that is why its
      // former mnemonic is saved first and compared after.
      for (Row& other : m_rows) ReadRow(other);
      if (row.mnemonic != before) m_mnemonicState = 0;
      if (GridWindow()) GridWindow()->Refresh();
      AfterEdit(true);
      return kGridEditRowChanged;
    }
    case GN_TOOLTIP:
      if (notify.columnNumber == kColSharedBy && index < m_rows.size() && m_keys) {
        // The grid receives a bare pointer to the text, which must still be valid after the
        // return. The static string keeps it so until the next tool tip replaces it.
        static std::u16string tip;
        tip = Utf8ToU16(m_keys->Describe("There are %d dialogs sharing control ID #A:\n", m_rows[index].binding->key));
        if (!tip.empty()) notify.argA = reinterpret_cast<intptr_t>(tip.c_str());
        return tip.empty() ? 0 : 1;
      }
      return notify.result;
    default: return notify.result;
  }
}

void CTranslateDialogsDlg::OnChooser(wxCommandEvent& event) {
  const int selection = event.GetSelection();
  // No selection gives -1, which must not be used as an index.
  if (selection < 0 || static_cast<size_t>(selection) >= m_chooserRows.size()) return;
  if (!ShowDialog(m_chooserRows[static_cast<size_t>(selection)]->resourceId) && m_shown) {
    // The open edit was refused: the chooser shows the dialog still shown.
    for (size_t i = 0; i < m_chooserRows.size(); ++i)
      if (m_chooserRows[i] == m_shown) m_chooser->SetSelection(static_cast<int>(i));
  }
}

void CTranslateDialogsDlg::OnCaption(wxCommandEvent& event) {
  (void)event;
  CLanguageDictionary* pack = Pack();
  if (m_settingCaption || !m_shown || !pack || !m_caption) return;
  // Stored as typed, at every keystroke, so the dialog's caption follows.
  const std::u16string text = Utf8ToU16(m_caption->GetValue().utf8_string());
  // Stored under the dialog's key. An emptied field is passed on as an empty text.
  StoreDialogCaption(*pack, m_shown->key, text.c_str());
  AfterEdit(true);
}

// ---------------------------------------------------------------------------
// Translate Menus

namespace {
// Bits of a command row's identifier, above the 16 bits that hold the command number itself. A row
// can carry several, so the order in which they are tested matters.
constexpr uint32_t kMenuFlagUndo = 0x200000;
constexpr uint32_t kMenuFlagReplacement = 0x80000;
constexpr uint32_t kMenuFlagAccelerator = 0x100000;
constexpr uint32_t kMenuFlagMenuBar = 0x10000;
constexpr uint32_t kMenuFlagNoText = 0x1000000;
constexpr uint32_t kMenuFlagNoStatus = 0x2000000;

// The grid's row data is the index in the command table; null beyond its end. The pointer leads
// into the table, so the table's storage has to outlive this call.
const CommandRow* TeMenuRow(uintptr_t data) {
  const auto table = CommandTable();
  return data < table.size() ? &table[data] : nullptr;
}
// The attributes are "T" for the menu text, "S" for the status bar and "A" for the accelerator. A
// null dictionary reads as having no text.
std::string TeMenuAttr(const CLanguageDictionary* dictionary, const char* key, const char* attribute) {
  return dictionary ? TeText(dictionary->SectionAttrOne("MenuItems", key, attribute)) : std::string();
}
}  // namespace

CTranslateMenusDlg::CTranslateMenusDlg(wxWindow* parent)
    : CTranslationDlgBase(kTranslateMenusTemplate, "MenuItems", "Translate Menus", parent) {
}

void CTranslateMenusDlg::SetupGrid(CGrid& grid) {
  TeAddColumns(grid, {{"", kGridColFixedWidth | kGridColNoVertLine | kGridColReadOnly | 20, "Icon for the menu item"},
                    {"Menu Text", kTeEditColumn | 150, "Text of the menu item."},
                    {"Status Bar", kTeEditColumn | 150, "Description of the menu item."},
                    {"Keyboard Accelerator", kTeEditColumn | 40,
                     "Localized name of the English hotkey.  In most languages, the keyboard accelerator does not "
                     "need any translation."},
                    {"Menu Text (English)", kTeShownColumn | 100, "English text of the menu item."},
                    {"Status Bar (English)", kTeShownColumn | 100, "English description of the menu item."},
                    {"Keyboard Accelerator (English)", kTeShownColumn | 40,
                     "Global keyboard hotkey to invoke the menu item."},
                    {"ID", kTeShownColumn | 80, "Identifier of the menu item."}});
  GridSortIgnoringCase(grid);
  std::vector<uintptr_t> rows;
  // The commands are the same in every language, so the rows are made once here. After a change of
  // language the cells read their new texts by themselves, since GetCellData looks them up each
  // time.
  for (size_t i = 0; i < CommandTable().size(); ++i) rows.push_back(i);
  GridSetCallbackRows(grid, rows);
  const int32_t last = std::clamp<int32_t>(TeRunMemory().lastMenuRow, 0, static_cast<int32_t>(rows.size()) - 1);
  if (!rows.empty()) grid.SetCurrent(last, kColText);
}

std::vector<std::pair<int32_t, const char*>> CTranslateMenusDlg::LanguageHeaders() const {
  return {{kColText, "Menu Text"}, {kColStatus, "Status Bar"}, {kColAccel, "Keyboard Accelerator"}};
}

void CTranslateMenusDlg::GetCellData(int32_t code, GridCellContext& cell) {
  const CommandRow* row = cell.row ? TeMenuRow(cell.row->data) : nullptr;
  if (!row) return;
  const CLanguageDictionary* pack = Pack();
  const CLanguageDictionary& english = English();
  if (code == kGridCellDataPrepare) {
    switch (cell.columnNumber) {
      case kColText: cell.readOnly = (row->id & kMenuFlagNoText) != 0; break;
      case kColStatus: {
        const std::string status = TeMenuAttr(pack, row->key, "S");
        // A command without a status line cannot be given one, but a text already in the pack
        // stays editable and struck out. For the others a description that only repeats the menu
        // text is struck out, as it tells the user nothing more.
        if (row->id & kMenuFlagNoStatus) {
          if (status.empty()) cell.readOnly = true;
          else if (cell.painter) cell.painter->SetStrikeOut();
        } else if (!status.empty() && status == TeMenuAttr(pack, row->key, "T") && cell.painter) {
          cell.painter->SetStrikeOut();
        }
        break;
      }
      case kColAccel: {
        const std::string own = TeMenuAttr(pack, row->key, "A");
        const std::string en = TeMenuAttr(&english, row->key, "A");
        // An English accelerator of at most one character counts as none. With "Ctrl+S" in
        // English, "Strg+S" is shown plain and "Ctrl+S" struck out; with no English one, an own
        // text is struck out and an empty cell is closed to editing.
        if (!own.empty()) {
          if ((en.size() <= 1 || own == en) && cell.painter) cell.painter->SetStrikeOut();
        } else if (en.size() <= 1) {
          cell.readOnly = true;
        }
        break;
      }
      default: break;
    }
    return;
  }
  if (code != kGridCellDataText) return;
  switch (cell.columnNumber) {
    case kColText: TeAnswer(cell, TeMenuAttr(pack, row->key, "T")); break;
    case kColStatus: TeAnswer(cell, TeMenuAttr(pack, row->key, "S")); break;
    case kColAccel: TeAnswer(cell, TeMenuAttr(pack, row->key, "A")); break;
    case kColTextEn: {
      std::string text = TeMenuAttr(&english, row->key, "T");
      // Accelerator rows may have no English text in the menu section; theirs is found by the
      // command number in the low 16 bits.
      if (text.empty() && (row->id & kMenuFlagAccelerator)) text = TeText(GetCommandTextEnglish(row->id & 0xFFFF));
      TeAnswer(cell, text);
      break;
    }
    case kColStatusEn: {
      std::string text = TeMenuAttr(&english, row->key, "S");
      if (text.empty()) {
        // Words in angle brackets show what kind of row it is when it has no English status text.
        // The first matching bit decides, so a row with both the undo and the accelerator bit
        // reads "<UndoEntry>".
        if (row->id & kMenuFlagUndo) text = "<UndoEntry>";
        else if (row->id & kMenuFlagReplacement) text = "<TextReplacement>";
        else if (row->id & kMenuFlagAccelerator) text = "<KeyboardAccelerator>";
        else if (row->id & kMenuFlagMenuBar) text = "<MenuBar>";
      }
      TeAnswer(cell, text);
      break;
    }
    case kColAccelEn: TeAnswer(cell, TeMenuAttr(&english, row->key, "A")); break;
    case kColId: TeAnswer(cell, TeText(row->key)); break;
    default: break;
  }
}

// Draws only the icon column. False leaves the cell to the grid, which also happens for a command
// without an image.
bool CTranslateMenusDlg::PaintCell(GridCellContext& cell) {
  if (cell.columnNumber != kColImage || !cell.painter || !cell.painter->dc || !cell.row) return false;
  const CommandRow* row = TeMenuRow(cell.row->data);
  int32_t index = 0;
  CBitmapStrip* strip = row ? GetCommandImage(row->id & 0xFFFF, &index) : nullptr;
  if (!strip) return false;
  CGridCellPainter& painter = *cell.painter;
  // The cell is painted entirely here once true is returned, so its background has to come first,
  // before the icon is set 2 pixels in and 1 down.
  painter.PaintBackground();
  const RECT& r = painter.rect;
  strip->DrawCell(*painter.dc, r.left + 2, r.top + 1, r.bottom, static_cast<uint32_t>(index));
  return true;
}

intptr_t CTranslateMenusDlg::OnNotify(GridNotify& notify) {
  const CommandRow* row = TeMenuRow(notify.rowData);
  switch (notify.code) {
    case GN_CURCELLCHANGED:
      // Without a current row the index is negative, and the remembered row stays.
      if (notify.rowIndex >= 0) TeRunMemory().lastMenuRow = static_cast<int32_t>(notify.rowData);
      return 0;
    case GN_ENDEDITCOMMIT: {
      CLanguageDictionary* pack = Pack();
      if (!pack || !row) return -1;
      // Any column but the two named ones stores the menu text, which is the remaining column the
      // user can type in.
      const char* attribute = notify.columnNumber == kColStatus ? "S" : notify.columnNumber == kColAccel ? "A" : "T";
      std::string typed = TeEditorText(notify.editor);
      // An accelerator that only repeats English's is no translation.
      if (notify.columnNumber == kColAccel &&
          AcceleratorRepeatsEnglish(Utf8ToU16(typed), English().SectionAttrOne("MenuItems", row->key, "A")))
        typed.clear();
      StoreMenuItemAttrValue(*pack, English(), row->key, attribute, typed.c_str());
      AfterEdit(true);
      return kGridEditRowChanged;
    }
    default: return notify.result;
  }
}

// ---------------------------------------------------------------------------
// Translate Messages

namespace {
// The grid's row data is the index in the message table; null beyond its end. As with the menu
// rows, the pointer leads into the table's own storage.
const GeneralMessageRow* TeMessageRow(uintptr_t data) {
  const auto table = GeneralMessageRows();
  return data < table.size() ? &table[data] : nullptr;
}
std::string TeMessageText(const CLanguageDictionary* dictionary, const char* key) {
  return dictionary ? TeText(dictionary->SectionAttrOne("Messages", key, "T")) : std::string();
}
// False when the user kept the text from being stored: a translation whose
// placeholders differ from English's is stored only after a warning.
bool TeAcceptMessage(const std::string& english, const std::string& typed) {
  // Without an English text there is nothing to compare with, and an emptied translation has no
  // placeholders to check, so neither raises the question.
  if (english.empty() || typed.empty()) return true;
  std::u16string errors;
  if (ValidateTranslatedTemplate(Utf8ToU16(english), Utf8ToU16(typed), errors)) return true;
  std::u16string question = u"The placeholders of this text differ from those of the English text:\n\n";
  question += errors;
  question += u"\n\nStore the text anyway?";
  // Only Yes lets the text through. The callers store nothing otherwise.
  return AppMessageBox(MB_YESNO | MB_ICONWARNING, question) == IDYES;
}
}  // namespace

CTranslateMessagesDlg::CTranslateMessagesDlg(wxWindow* parent)
    : CTranslationDlgBase(kTranslateMessagesTemplate, "Messages", "Translate Messages", parent) {
}

void CTranslateMessagesDlg::SetupGrid(CGrid& grid) {
  TeAddColumns(grid, {{"Message Text", kTeEditColumn | 150, "Message text to display to the user."},
                    {"Message Text (English)", kTeShownColumn | 100, "English message text."},
                    {"ID", kTeShownColumn | 80, "Identifier of the message."}});
  std::vector<uintptr_t> rows;
  for (size_t i = 0; i < GeneralMessageRows().size(); ++i) rows.push_back(i);
  GridSetCallbackRows(grid, rows);
  const int32_t last = std::clamp<int32_t>(TeRunMemory().lastMessageRow, 0, static_cast<int32_t>(rows.size()) - 1);
  if (!rows.empty()) grid.SetCurrent(last, kColText);
}

std::vector<std::pair<int32_t, const char*>> CTranslateMessagesDlg::LanguageHeaders() const {
  return {{kColText, "Message Text"}};
}

void CTranslateMessagesDlg::GetCellData(int32_t code, GridCellContext& cell) {
  const GeneralMessageRow* row = cell.row ? TeMessageRow(cell.row->data) : nullptr;
  if (!row || !row->key) return;
  if (code == kGridCellDataPrepare) {
    // Keys that begin with an underscore are not for translating: the cell is closed here, and
    // EditRowInDialog turns them down as well.
    if (cell.columnNumber == kColText && row->key[0] == '_') cell.readOnly = true;
    return;
  }
  if (code != kGridCellDataText) return;
  switch (cell.columnNumber) {
    case kColText: TeAnswer(cell, TeMessageText(Pack(), row->key)); break;
    case kColEnglish: TeAnswer(cell, TeMessageText(&English(), row->key)); break;
    case kColId: {
      std::string text = TeKeyCell(row->key, TeMessageText(&English(), row->key), row->key[0] != '_');
      if (!text.empty() && text[0] == '\t') text.erase(0, 1);
      TeAnswer(cell, text);
      break;
    }
    default: break;
  }
}

namespace {
// Translate Message as the Phrase Editor's editor of plain texts.
bool TePlainMessageEditor(std::u16string& text, const char* english, wxWindow* parent) {
  // Has the form in which the Phrase Editor hook expects the editor of plain texts, and turns a
  // null English text into an empty one.
  return EditMessageText(text, english ? english : "", parent);
}
}  // namespace

// Edits one message in a window of its own and returns true when a text was accepted. With the
// hook installed, the Phrase Editor gets the pack and its message section to work on; otherwise
// Translate Message edits a copy, which is checked and stored here.
bool CTranslateMessagesDlg::EditRowInDialog(int32_t index) {
  CLanguageDictionary* pack = Pack();
  const GeneralMessageRow* row = TeMessageRow(static_cast<uintptr_t>(index));
  // CommitEdit stands last, so an open edit is ended only when the row can be edited at all. A
  // refused edit stops the opening.
  if (!pack || !row || !row->key || row->key[0] == '_' || !CommitEdit()) return false;
  const std::string english = TeMessageText(&English(), row->key);
  // Templates go to the Phrase Editor when the program has it; it hands
  // plain texts of several lines back to Translate Message.
  if (const auto edit = GetDialogHooks().editPhraseMessage) {
    const XmlNode* englishRoot = English().GetRoot();
    if (!edit(this, row->key, *pack, *pack->EditSection("Messages"),
              englishRoot ? englishRoot->FindChild("Messages") : nullptr, &TePlainMessageEditor))
      return false;
  } else {
    std::u16string text = Utf8ToU16(TeMessageText(pack, row->key));
    if (!EditMessageText(text, english.c_str(), this)) return false;
    const std::string typed = U16ToUtf8(text);
    // Answering No drops the text typed in the window, and the pack keeps the former one.
    if (!TeAcceptMessage(english, typed)) return false;
    StoreMessageTextValue(*pack, English(), row->key, typed.c_str());
  }
  if (GridWindow()) GridWindow()->Refresh();
  AfterEdit(false);
  return true;
}

intptr_t CTranslateMessagesDlg::OnNotify(GridNotify& notify) {
  const GeneralMessageRow* row = TeMessageRow(notify.rowData);
  switch (notify.code) {
    case GN_CURCELLCHANGED:
      if (notify.rowIndex >= 0) TeRunMemory().lastMessageRow = static_cast<int32_t>(notify.rowData);
      return 0;
    case GN_ENDEDITCOMMIT: {
      CLanguageDictionary* pack = Pack();
      if (!pack || !row || !row->key) return -1;
      const std::string typed = TeEditorText(notify.editor);
      // Checked before storing, so on -1 the pack is untouched.
      if (!TeAcceptMessage(TeMessageText(&English(), row->key), typed)) return -1;
      StoreMessageTextValue(*pack, English(), row->key, typed.c_str());
      AfterEdit(false);
      return kGridEditRowChanged;
    }
    case GN_DBLCLICK:
      // Long texts are easier to translate in a window of their own.
      if (notify.columnNumber == kColEnglish) return EditRowInDialog(static_cast<int32_t>(notify.rowData)) ? 1 : 0;
      return notify.result;
    default: return notify.result;
  }
}

// ---------------------------------------------------------------------------
// The pages of one item of a list at a time

namespace {
// The IDs of an element's children, in the pack's order.
std::vector<std::string> TeElementIds(const XmlNode* parent) {
  // Comments and elements without an ID are left out, so a place in the result is not a place
  // among the element's children. A null parent gives an empty list.
  std::vector<std::string> out;
  for (const XmlNode* n = parent ? parent->firstChild : nullptr; n; n = n->next)
    if (!n->IsComment())
      if (const char* id = n->GetAttribute("ID")) out.emplace_back(id);
  return out;
}
}  // namespace

// The names must be complete before this runs; the derived constructors see to that. The choice
// takes them in the same order, so that a selection number is an index into m_names.
void CTranslationChooserDlgBase::AddChooser(wxWindow* parent, wxSizer& sizer, int32_t labelId, const char* label,
                                            int32_t chooserId, int width) {
  sizer.Add(new wxStaticText(parent, labelId, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_chooser = new wxChoice(parent, chooserId, wxDefaultPosition, wxSize(width, -1));
  for (const std::string& name : m_names) m_chooser->Append(wxString::FromUTF8(name));
  sizer.Add(m_chooser, 1, wxRIGHT, 10);
  m_chooser->Bind(wxEVT_CHOICE, &CTranslationChooserDlgBase::OnChooser, this);
}

// The remembered name is used only while it is still in the list; otherwise the first one is
// taken, or an empty name when there are none, which ShowItem then turns down.
std::string CTranslationChooserDlgBase::FirstItem(const std::string& remembered) const {
  if (std::find(m_names.begin(), m_names.end(), remembered) != m_names.end()) return remembered;
  return m_names.empty() ? std::string() : m_names.front();
}

// Shows one item of the list. False when the open edit was refused or the name is unknown, and the
// former item then stays.
bool CTranslationChooserDlgBase::ShowItem(const std::string& name) {
  if (!CommitEdit()) return false;
  const auto found = std::find(m_names.begin(), m_names.end(), name);
  if (found == m_names.end()) return false;
  // Set before ShowChosen, which reads the name from here and not from a parameter. The edit has
  // been committed by now, so its text went to the former item.
  m_shown = name;
  if (m_chooser) m_chooser->SetSelection(static_cast<int>(found - m_names.begin()));
  ShowChosen();
  if (GridWindow()) GridWindow()->Refresh();
  return true;
}

void CTranslationChooserDlgBase::OnChooser(wxCommandEvent& event) {
  const int selection = event.GetSelection();
  if (selection >= 0 && static_cast<size_t>(selection) < m_names.size() &&
      !ShowItem(m_names[static_cast<size_t>(selection)])) {
    // ShowItem refused, yet the choice already shows the new entry, so it is set back to the item
    // still in the grid. Setting a selection in code sends no event, so this does not come back
    // here.
    const auto found = std::find(m_names.begin(), m_names.end(), m_shown);
    if (found != m_names.end()) m_chooser->SetSelection(static_cast<int>(found - m_names.begin()));
  }
}

// ---------------------------------------------------------------------------
// Translate Enumerations

CTranslateEnumerationsDlg::CTranslateEnumerationsDlg(wxWindow* parent)
    : CTranslationChooserDlgBase(kTranslateEnumerationsTemplate, "Enumerations", "Translate Enumerations", parent) {
  // The list comes from English and not from the pack, so an enumeration that the pack does not
  // have yet can still be chosen and translated.
  const XmlNode* root = English().GetRoot();
  m_names = TeElementIds(root ? root->FindChild("Enumerations") : nullptr);
}

void CTranslateEnumerationsDlg::CreateTopControls(wxWindow* parent, wxSizer& sizer) {
  AddChooser(parent, sizer, 2539, "&Enumeration:", kEnumerationChooserId, 320);
}

void CTranslateEnumerationsDlg::SetupGrid(CGrid& grid) {
  TeAddColumns(grid, {{"Enumeration Text", kTeEditColumn | 150, "Text of the enumeration."},
                    {"Tip", kTeEditColumn | 60, "Tip for the enumeration text."},
                    {"Enumeration Text (English)", kTeShownColumn | 100, "English text of the enumeration."},
                    {"Tip (English)", kTeShownColumn | 60, "English tip for the enumeration."},
                    {"ID", kTeShownColumn | 80, "Identifier of the enumeration."}});
  // Comes after the columns, since ShowChosen hides or shows the two tip columns by their numbers.
  ShowItem(FirstItem(TeRunMemory().lastEnumeration));
}

std::vector<int32_t> CTranslateEnumerationsDlg::WorkingControls() const { return {2539, kEnumerationChooserId, kPickLanguageId}; }

std::vector<std::pair<int32_t, const char*>> CTranslateEnumerationsDlg::LanguageHeaders() const {
  return {{kColText, "Enumeration Text"}, {kColTip, "Tip"}};
}

// Makes the rows for the enumeration in m_shown. The keys keep their English order, and the grid's
// row data are indexes into them.
void CTranslateEnumerationsDlg::ShowChosen() {
  const std::string& name = m_shown;
  TeRunMemory().lastEnumeration = name;
  m_keys = TeElementIds(English().FindEnumeration(name.c_str()));
  // Entries without an English text are not shown.
  std::vector<uintptr_t> rows;
  // Entries are left out of the rows but not of m_keys, so an index still fits: of three keys with
  // the second lacking a text, the rows are 0 and 2.
  for (size_t i = 0; i < m_keys.size(); ++i)
    if (English().EnumerationAttrOne(name.c_str(), m_keys[i].c_str(), "T")) rows.push_back(i);
  if (CGrid* grid = GridModel()) {
    grid->DeleteAllRows(true);
    GridSetCallbackRows(*grid, rows);
    // Only the emotional links carry tips.
    const bool tips = name == "EmotionalLink";
    GridSetColumnHidden(*grid, kColTip, !tips);
    GridSetColumnHidden(*grid, kColTipEn, !tips);
    if (!rows.empty()) grid->SetCurrent(0, 0);
  }
}

void CTranslateEnumerationsDlg::GetCellData(int32_t code, GridCellContext& cell) {
  if (code != kGridCellDataText || !cell.row || cell.row->data >= m_keys.size()) return;
  const std::string& key = m_keys[cell.row->data];
  // An entry with an empty key is looked up under the name "_Blank". OnNotify uses the same name
  // for storing, and the two must agree for a stored text to show again.
  const char* lookup = key.empty() ? "_Blank" : key.c_str();
  const CLanguageDictionary* pack = Pack();
  auto attr = [&](const CLanguageDictionary* d, const char* attribute) {
    return d ? TeText(d->EnumerationAttrOne(m_shown.c_str(), lookup, attribute)) : std::string();
  };
  switch (cell.columnNumber) {
    case kColText: TeAnswer(cell, attr(pack, "T")); break;
    case kColTip: TeAnswer(cell, attr(pack, "Tip")); break;
    case kColTextEn: TeAnswer(cell, attr(&English(), "T")); break;
    case kColTipEn: TeAnswer(cell, attr(&English(), "Tip")); break;
    case kColId: TeAnswer(cell, lookup); break;
    default: break;
  }
}

// Handles finished edits alone and returns the given result for the other notifications. Without a
// pack, or with an index beyond the keys, nothing is stored and the answer is -1.
intptr_t CTranslateEnumerationsDlg::OnNotify(GridNotify& notify) {
  if (notify.code != GN_ENDEDITCOMMIT) return notify.result;
  CLanguageDictionary* pack = Pack();
  if (!pack || notify.rowData >= m_keys.size()) return -1;
  const std::string& key = m_keys[notify.rowData];
  const std::string typed = TeEditorText(notify.editor);
  StoreEnumerationAttrValue(*pack, m_shown.c_str(), key.empty() ? "_Blank" : key.c_str(),
                            notify.columnNumber == kColTip ? "Tip" : "T", typed.c_str());
  return kGridEditRowChanged;
}

// ---------------------------------------------------------------------------
// Translate Tags

CTranslateTagsDlg::CTranslateTagsDlg(wxWindow* parent) : CTranslationChooserDlgBase(kTranslateTagsTemplate, "Tags", "Translate Tags", parent) {
  const XmlNode* root = English().GetRoot();
  // The fallback element holds the texts shared by the tags and is not a tag itself, so it is kept
  // out of the chooser and out of the count of owners below.
  for (const std::string& name : TeElementIds(root ? root->FindChild("Tags") : nullptr))
    if (name != kFallbackDialogKey) m_names.push_back(name);
  // Which paths several tags share.
  m_owners = new SharedKeyMap;
  for (const std::string& name : m_names)
    for (const std::string& path : TeElementIds(English().FindTag(name.c_str())))
      m_owners->Add(path.c_str(), name.c_str());
}

CTranslateTagsDlg::~CTranslateTagsDlg() { delete m_owners; }

// The numbers 2545, 2541 and 2543 are those of kTranslateTagsBindings, by which the labels are
// translated. Both name fields report to OnName, which tells them apart by identifier.
void CTranslateTagsDlg::CreateTopControls(wxWindow* parent, wxSizer& sizer) {
  AddChooser(parent, sizer, 2545, "&Tag:", kTagChooserId, 220);
  sizer.Add(new wxStaticText(parent, 2541, "&Singular:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_singular = new wxTextCtrl(parent, kTagSingularEditId, "", wxDefaultPosition, wxSize(150, -1));
  sizer.Add(m_singular, 1, wxRIGHT, 10);
  sizer.Add(new wxStaticText(parent, 2543, "&Plural:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  m_plural = new wxTextCtrl(parent, kTagPluralEditId, "", wxDefaultPosition, wxSize(150, -1));
  sizer.Add(m_plural, 1);
  m_singular->Bind(wxEVT_TEXT, &CTranslateTagsDlg::OnName, this);
  m_plural->Bind(wxEVT_TEXT, &CTranslateTagsDlg::OnName, this);
}

void CTranslateTagsDlg::SetupGrid(CGrid& grid) {
  TeAddColumns(grid, {{"Tag Name", kTeEditColumn | 120, "Friendly name of the tag."},
                    {"Tag Description", kTeEditColumn | 120, "Description of the tag."},
                    {"Shared Tag Name", kTeEditColumn | 80, "Fallback for the friendly name of the tag."},
                    {"Shared Tag Description", kTeEditColumn | 80, "Fallback for the description of the tag."},
                    {"Shared By", kTeShownColumn | 20, "Number of objects sharing this tag"},
                    {"Tag Text (English)", kTeShownColumn | 90, "English text of the Tag."},
                    {"Tag Description (English)", kTeShownColumn | 90, "English description of the tag."},
                    {"ID", kTeShownColumn | 75, "Identifier of the Tag."}});
  // Fills the name fields as well as the grid. CreateControls has made the fields before it calls
  // this.
  ShowItem(FirstItem(TeRunMemory().lastTag));
}

std::vector<int32_t> CTranslateTagsDlg::WorkingControls() const {
  return {2545, kTagChooserId, 2541, kTagSingularEditId, 2543, kTagPluralEditId, kPickLanguageId};
}

std::vector<std::pair<int32_t, const char*>> CTranslateTagsDlg::LanguageHeaders() const {
  return {{kColName, "Tag Name"},
          {kColDescription, "Tag Description"},
          {kColSharedName, "Shared Tag Name"},
          {kColSharedDescription, "Shared Tag Description"}};
}

// Shows the tag in m_shown: its two names from the pack alone, without English behind them, and
// its paths from English, so that untranslated ones are listed too.
void CTranslateTagsDlg::ShowChosen() {
  const std::string& name = m_shown;
  TeRunMemory().lastTag = name;
  const XmlNode* tag = Pack() ? Pack()->FindTag(name.c_str()) : nullptr;
  // Keeps OnName from storing the names while they are being shown; otherwise changing the tag
  // could count as an edit.
  m_settingNames = true;
  if (m_singular) m_singular->ChangeValue(wxString::FromUTF8(tag ? TeText(tag->GetAttribute("Singular")) : ""));
  if (m_plural) m_plural->ChangeValue(wxString::FromUTF8(tag ? TeText(tag->GetAttribute("Plural")) : ""));
  m_settingNames = false;
  m_paths = TeElementIds(English().FindTag(name.c_str()));
  std::vector<uintptr_t> rows;
  int32_t current = 0;
  for (size_t i = 0; i < m_paths.size(); ++i) {
    rows.push_back(i);
    // The path is remembered across tags, so going to a tag with the same path keeps the cursor on
    // it.
    if (m_paths[i] == TeRunMemory().lastPath) current = static_cast<int32_t>(i);
  }
  if (CGrid* grid = GridModel()) {
    grid->DeleteAllRows(true);
    GridSetCallbackRows(*grid, rows);
    if (!rows.empty()) grid->SetCurrent(current, 0);
  }
}

void CTranslateTagsDlg::GetCellData(int32_t code, GridCellContext& cell) {
  if (!cell.row || cell.row->data >= m_paths.size()) return;
  const std::string& path = m_paths[cell.row->data];
  const CLanguageDictionary* pack = Pack();
  auto text = [&](const CLanguageDictionary* d, const char* tag, const char* attribute) {
    return d ? TeText(d->TagTextOne(tag, path.c_str(), attribute)) : std::string();
  };
  // "N" is the name and "D" the description. The letter means something for the pack's four
  // columns only; the English columns below name theirs directly.
  const char* attribute = (cell.columnNumber == kColName || cell.columnNumber == kColSharedName) ? "N" : "D";
  const std::string own = text(pack, m_shown.c_str(), attribute);
  const std::string shared = text(pack, kFallbackDialogKey, attribute);
  const int owners = m_owners ? m_owners->Count(path.c_str()) : 0;
  if (code == kGridCellDataPrepare) {
    // An empty own text shows the shared one, greyed and italic, while an own text equal to the
    // shared one is struck out. A shared cell is closed when it is empty and fewer than two tags
    // have the path.
    if (cell.columnNumber == kColName || cell.columnNumber == kColDescription)
      TeFormatShared(cell, own.empty() ? shared : own, shared, !own.empty());
    else if ((cell.columnNumber == kColSharedName || cell.columnNumber == kColSharedDescription) && shared.empty() &&
             owners < 2)
      cell.readOnly = true;
    return;
  }
  if (code != kGridCellDataText) return;
  switch (cell.columnNumber) {
    case kColName:
    case kColDescription: TeAnswer(cell, own.empty() ? shared : own); break;
    case kColSharedName:
    case kColSharedDescription: TeAnswer(cell, shared); break;
    case kColSharedBy: TeAnswer(cell, owners >= 2 ? std::to_string(owners) : std::string()); break;
    case kColNameEn: TeAnswer(cell, text(&English(), m_shown.c_str(), "N")); break;
    case kColDescriptionEn: TeAnswer(cell, text(&English(), m_shown.c_str(), "D")); break;
    case kColId: TeAnswer(cell, path); break;
    default: break;
  }
}

intptr_t CTranslateTagsDlg::OnNotify(GridNotify& notify) {
  switch (notify.code) {
    case GN_CURCELLCHANGED:
      if (notify.rowData < m_paths.size()) TeRunMemory().lastPath = m_paths[notify.rowData];
      return 0;
    case GN_ENDEDITCOMMIT: {
      CLanguageDictionary* pack = Pack();
      if (!pack || notify.rowData >= m_paths.size()) return -1;
      const std::string& path = m_paths[notify.rowData];
      const bool toShared = notify.columnNumber == kColSharedName || notify.columnNumber == kColSharedDescription;
      const char* attribute = (notify.columnNumber == kColName || notify.columnNumber == kColSharedName) ? "N" : "D";
      // Whether the path belongs to more than one tag, regardless of the column typed into;
      // toShared says which of the two texts is meant.
      const bool firstIsShared = m_owners && m_owners->Count(path.c_str()) > 1;
      const std::string typed = TeEditorText(notify.editor);
      StoreTagTextValue(*pack, English(), m_shown.c_str(), path.c_str(), attribute, typed.c_str(), toShared,
                        firstIsShared);
      // No list of texts has to be read again as in Translate Dialog, because GetCellData takes
      // them from the pack each time.
      AfterEdit(true);
      return kGridEditRowChanged;
    }
    case GN_TOOLTIP:
      if (notify.columnNumber == kColSharedBy && notify.rowData < m_paths.size() && m_owners) {
        // Static for the same reason as in Translate Dialog: the grid keeps only the pointer after
        // this returns.
        static std::u16string tip;
        tip = Utf8ToU16(m_owners->Describe("There are %d objects sharing Tag ID #A:\n", m_paths[notify.rowData].c_str()));
        if (!tip.empty()) notify.argA = reinterpret_cast<intptr_t>(tip.c_str());
        return tip.empty() ? 0 : 1;
      }
      return notify.result;
    default: return notify.result;
  }
}

void CTranslateTagsDlg::OnName(wxCommandEvent& event) {
  CLanguageDictionary* pack = Pack();
  // Nothing is stored while ShowChosen fills the fields, before a tag is shown, or without a pack.
  if (m_settingNames || m_shown.empty() || !pack) return;
  auto* edit = event.GetId() == kTagPluralEditId ? m_plural : m_singular;
  if (!edit) return;
  const std::u16string text = Utf8ToU16(edit->GetValue().utf8_string());
  // Stored at each change of the field, so open windows follow the typing. The last argument
  // chooses between the plural and the singular.
  StoreTagName(*pack, m_shown.c_str(), text.c_str(), edit == m_plural);
  AfterEdit(true);
}

// ---------------------------------------------------------------------------
// Translate Message

namespace {
// Edits one text next to its English one. It works on the caller's string by reference, which must
// outlive the dialog, and writes to it only on OK. It touches no pack, so storing and checking are
// left to the caller.
class CTranslateMessageDlg final : public CDialogBase {
 public:
  CTranslateMessageDlg(std::u16string& text, const char* english, wxWindow* parent)
      : CDialogBase(kTranslateMessageTemplate, parent), m_text(text), m_english(TeText(english)) {
    TeRegisterRows();
  }

 protected:
  void CreateControls() override {
    SetTitle("Translate Message");
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Without a translation in force the text being edited is an English one, and the label says
    // so.
    const std::string language = IsTranslationInForce() ? GetCurrentLanguageName() : std::string("English");
    top->Add(new wxStaticText(this, kMessageLanguageId, wxString::FromUTF8(language)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // Long texts: nothing is cut, lines wrap.
    auto* edit = new wxTextCtrl(this, kMessageEditId, wxString(), wxDefaultPosition, wxSize(560, 160),
                                wxTE_MULTILINE | wxTE_WORDWRAP);
    edit->ChangeValue(wxString::FromUTF8(U16ToUtf8(m_text)));
    top->Add(edit, 1, wxEXPAND | wxALL, 8);
    top->Add(new wxStaticText(this, 2603, "English:"), 0, wxLEFT | wxRIGHT, 8);
    auto* english = new wxTextCtrl(this, kMessageEnglishId, wxString::FromUTF8(m_english), wxDefaultPosition,
                                   wxSize(560, 120), wxTE_MULTILINE | wxTE_WORDWRAP | wxTE_READONLY);
    top->Add(english, 1, wxEXPAND | wxALL, 8);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this, edit](wxCommandEvent& event) {
      // The text is taken before Skip passes the event on to the default handling, which closes
      // the dialog. On Cancel the caller's string stays as it was.
      if (event.GetId() == wxID_OK) m_text = Utf8ToU16(edit->GetValue().utf8_string());
      event.Skip();
    });
  }

 private:
  std::u16string& m_text;
  std::string m_english;
};
}  // namespace

// Returns when the window is closed. On false the text is unchanged.
bool EditMessageText(std::u16string& text, const char* english, wxWindow* parent) {
  CTranslateMessageDlg dialog(text, english, parent);
  return dialog.DoModal() == IDOK;
}

// ---------------------------------------------------------------------------
// Opening

namespace {

// The permission is tested before the dialog is made, because its constructor can already start a
// new language pack. Returns 0 when editing is not allowed, otherwise the dialog's own result.
template <class Dialog, class... Args>
int RunEditorDialog(Args&&... args) {
  if (!TranslationEditingAllowed()) return 0;
  Dialog dialog(std::forward<Args>(args)...);
  return dialog.DoModal();
}

}  // namespace

// The 0 stands for no particular dialog, so the editor opens with the last one of this run.
int ShowTranslateDialogs(wxWindow* parent) { return RunEditorDialog<CTranslateDialogsDlg>(0, parent); }
int ShowTranslateMenus(wxWindow* parent) { return RunEditorDialog<CTranslateMenusDlg>(parent); }
int ShowTranslateMessages(wxWindow* parent) { return RunEditorDialog<CTranslateMessagesDlg>(parent); }
int ShowTranslateEnumerations(wxWindow* parent) { return RunEditorDialog<CTranslateEnumerationsDlg>(parent); }
int ShowTranslateTags(wxWindow* parent) { return RunEditorDialog<CTranslateTagsDlg>(parent); }

// Opens Translate Dialog for the window it is called on. For a sheet the texts are those of its
// active page, so the page's template counts and not the sheet's. True means that the editor was
// opened, whether the user then chose OK or Cancel; false that editing is not allowed or the
// window is of another kind.
bool OpenTranslationEditor(wxWindow& window) {
  if (!TranslationEditingAllowed()) return false;
  uint32_t resourceId = 0;
  wxWindow* texts = &window;
  if (auto* sheet = dynamic_cast<CPropertySheetBase*>(&window)) {
    CPropertyPageBase* page = sheet->GetPage(sheet->GetActivePageIndex());
    if (!page) return false;
    resourceId = page->GetTemplateId();
    texts = page;
  } else if (auto* dialog = dynamic_cast<CDialogBase*>(&window)) {
    resourceId = dialog->GetTemplateId();
  } else {
    return false;
  }
  // Every text the window shows can be translated, listed by the table or
  // not.
  BindLiveControls(*texts, resourceId);
  CTranslateDialogsDlg editor(resourceId, &window);
  editor.DoModal();
  return true;
}
