/*
 * Edits the custom tags of a document's collections and the layouts that group them, one sheet
 * page per collection, and shows a separate sheet that lists the property definitions. The
 * editor's grid rows carry an index, not text: the grids fetch their texts through GetCellData and
 * return finished edits through OnNotify and CommitCell to the setters. The setters write straight
 * into the collection and then call Changed, so nothing is left to copy when the sheet closes.
 * EditCustomTags therefore opens an undo transaction before the sheet and ends it with the user's
 * answer. Commands that change or preview a layout first finish an open cell edit through
 * EndEdits.
 */
#include "controls/TagEditor.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/CustomTagPages.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridWindow.h"
#include "controls/grid/GridWrappers.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/TagNames.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "platform/WinTypes.h"
#include "platform/WindowHandle.h"

namespace {

// Column widths are proportional weights.
constexpr uint32_t kTagEditColumn = 0x30000000u | (kGridCellEdit << kGridColKindShift);
// The tag's name: typed, or picked from the collection's tags.
constexpr uint32_t kTagNameColumn = 0x30000000u | (kGridCellEditSuggest << kGridColKindShift);
// The column's weight is or-ed into this word, as in kTagShownColumn | 140 for the name column.
constexpr uint32_t kTagShownColumn = 0x30000000u | kGridColReadOnly;
// Starting point for the New Tag button; NewTag runs it through MakeUniqueName before the tag is
// added.
constexpr const char16_t* kNewTagName = u"new_custom_tag";

std::u16string TagEditorPackedText(const TextBuffer& packed) {
  std::u16string out;
  AppendPackedToWide(out, GetPacked(packed));
  return out;
}

void TagEditorSetPacked(TextBuffer& buffer, const std::u16string& text) {
  // An empty text leaves the buffer empty, which is how an empty group is
  // told apart.
  if (text.empty()) buffer.Clear();
  else SetPackedFromWide(buffer, text.c_str());
}

// Marks the cell as answered even when the text is empty, so a blank description still counts as a
// reply.
void TagEditorAppendCell(GridCellContext& cell, const std::string& utf8) {
  SetPackedFromUtf8(cell.text, utf8.c_str());
  cell.answered = true;
}

// Expects a nonzero result of CheckTagName; a rule without a case of its own gets the alphanumeric
// message.
const char* TagNameRuleKey(uint32_t rule) {
  switch (rule) {
    case kTagNameEmpty: return "msgTagNameEmpty";
    case kTagNameAlphaStart: return "msgTagNameAlphaStart";
    default: return "msgTagNameAlphaNumeric";
  }
}

// Falls back when the dialog text is missing or empty, so a label or header does not come out
// blank for want of a translation.
std::string TagEditorText(uint32_t templateId, const char* key, const char* fallback) {
  const char* text = GetDialogText(templateId, key);
  return text && *text ? text : fallback;
}

// The parent window owns the button and deletes it, as wxWidgets does with child windows. The "&"
// in a label marks its keyboard mnemonic.
wxButton* TagEditorButton(wxWindow* parent, int id, const char* label) {
  return new wxButton(parent, id, wxString::FromUTF8(label));
}

// Null when the page has no sheet or sits in a sheet of another class, so callers must test the
// result.
CTagEditorSheet* SheetOf(CPropertyPageBase& page) { return dynamic_cast<CTagEditorSheet*>(page.GetSheet()); }

}  // namespace

// Decides for both the editor and the definitions sheet which collections get a page. The plural
// name has to exist because it becomes the page's title.
bool CollectionTakesCustomTags(const CCollection& collection) {
  return (collection.GetFlags() & (kCollectionGroupMask | kCollectionNoStatistics)) == 0 &&
         collection.GetPluralDisplayName() != nullptr;
}

// Gives an empty text for an unknown id and for a property without an enumeration table;
// ActivateRow treats empty as nothing to copy.
std::u16string DescribeEnumerationValues(const CCollection& collection, int32_t id) {
  const CPropertyDef* definition = collection.GetDefinition(id);
  if (!definition || !definition->GetEnumTable()) return {};
  std::string text;
  definition->DescribeEnumeration(text);
  return Utf8ToU16(text);
}

// ---------------------------------------------------------------------------
// The sheet

CTagEditorSheet::CTagEditorSheet(wxWindow* parent) : CPropertySheetBase(parent) {}

bool CTagEditorSheet::OnInitDialog() {
  const bool result = CPropertySheetBase::OnInitDialog();
  // wxWidgets tries the most recently bound handler first, so binding after the base class's
  // set-up lets OnCancel see the button before a handler bound there.
  Bind(wxEVT_BUTTON, &CTagEditorSheet::OnCancel, this, wxID_CANCEL);
  return result;
}

// Returning without Skip swallows the event and the sheet stays open. Skip hands the event to the
// next handler, which goes on with the cancel; an unmodified sheet gets there without a question.
void CTagEditorSheet::OnCancel(wxCommandEvent& event) {
  if (m_modified) {
    const std::u16string question = FormatKeyedMessage("msgCancelChanges");
    if (AppMessageBox(MB_YESNO | MB_ICONQUESTION, question) != IDYES) return;
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// The Tag Editor page

CTagEditorPage::CTagEditorPage(CGlobal& document, CCollection& collection)
    : CPropertyPageBase(kTemplate), m_document(document), m_collection(collection) {}

// The grids are child windows and are destroyed by the window base class, after this part of the
// page is gone. Clearing the callbacks first keeps them from calling into a half-destroyed page.
CTagEditorPage::~CTagEditorPage() {
  if (m_layouts) m_layouts->Grid().SetCallback(nullptr);
  if (m_tags) m_tags->Grid().SetCallback(nullptr);
}

// Builds controls and columns but no rows; OnInitDialog fills those in.
void CTagEditorPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(TagEditorText(kTemplate, "txtLayouts", "Dialog layouts:"))),
           0, wxLEFT | wxRIGHT | wxTOP, 8);
  auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
  m_layouts = new CGridWindow(this, kLayouts, 0, nullptr, wxDefaultPosition, wxSize(420, 120));
  layoutRow->Add(m_layouts, 1, wxEXPAND | wxRIGHT, 6);
  auto* layoutButtons = new wxBoxSizer(wxVERTICAL);
  for (auto [id, label] : {std::pair{kNewLayout, "&New"}, std::pair{kDeleteLayout, "&Delete"},
                           std::pair{kLayoutUp, "Move &Up"}, std::pair{kLayoutDown, "Move Do&wn"},
                           std::pair{kPreview, "&Preview..."}})
    layoutButtons->Add(TagEditorButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 4);
  layoutRow->Add(layoutButtons, 0);
  top->Add(layoutRow, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);

  top->Add(new wxStaticText(this, kCaption, ""), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  auto* tagRow = new wxBoxSizer(wxHORIZONTAL);
  m_tags = new CGridWindow(this, kTags, 0, nullptr, wxDefaultPosition, wxSize(420, 170));
  tagRow->Add(m_tags, 1, wxEXPAND | wxRIGHT, 6);
  auto* tagButtons = new wxBoxSizer(wxVERTICAL);
  for (auto [id, label] : {std::pair{kNewTag, "N&ew Tag"}, std::pair{kDeleteTag, "De&lete Tag"},
                           std::pair{kTagUp, "Move U&p"}, std::pair{kTagDown, "Move D&own"}})
    tagButtons->Add(TagEditorButton(this, id, label), 0, wxEXPAND | wxBOTTOM, 4);
  tagRow->Add(tagButtons, 0);
  // The proportions 1 and 2 give the tag row twice the spare height of the layout row when the
  // page grows.
  top->Add(tagRow, 2, wxEXPAND | wxALL, 8);
  SetSizer(top);

  // GetCellData and CommitCell tell columns apart by number, so the order of the GridAddColumn
  // calls must stay in step with kLayoutName, kTagName and kTagDisplayName. The weights 120 and
  // 200 share the layout grid's width as 3 to 5.
  CGrid& layouts = m_layouts->Grid();
  layouts.SetCallback(this);
  GridAddColumn(layouts, TagEditorText(kTemplate, "colLayoutName", "Layout").c_str(), kTagEditColumn | 120, 0);
  GridAddColumn(layouts, TagEditorText(kTemplate, "colLayoutDescription", "Description").c_str(), kTagEditColumn | 200,
                0);
  CGrid& tags = m_tags->Grid();
  tags.SetCallback(this);
  GridAddColumn(tags, TagEditorText(kTemplate, "colTagName", "Tag").c_str(), kTagNameColumn | 150, 0);
  GridAddColumn(tags, TagEditorText(kTemplate, "colTagDisplayName", "Display Name").c_str(), kTagEditColumn | 130, 0);
  GridAddColumn(tags, TagEditorText(kTemplate, "colTagDescription", "Description").c_str(), kTagEditColumn | 140, 0);
  // Bound without an id: button events travel up from the child buttons to the page, and OnButton
  // sorts them by id and skips those it does not know.
  Bind(wxEVT_BUTTON, &CTagEditorPage::OnButton, this);
}

bool CTagEditorPage::OnInitDialog() {
  CPropertyPageBase::OnInitDialog();
  // Rows must exist before one can be made current, so the fill comes before the selection. A
  // collection without layouts passes -1, which leaves no current row and an empty tag grid.
  FillLayouts();
  SelectLayout(m_collection.GetTagGroupCount() > 0 ? 0 : -1);
  return true;
}

// The setters have already written the finished edits, so applying only has to end a cell edit
// that is still open; if that edit is refused, so is the apply.
bool CTagEditorPage::OnApply() { return EndEdits(); }

// Commits the cell being edited in either grid and returns false when the grid cannot end the
// edit. Callers must stop then, or they would change the layouts under an editor that still holds
// a refused text.
bool CTagEditorPage::EndEdits() {
  for (CGridWindow* grid : {m_layouts, m_tags})
    if (grid && grid->Grid().IsEditing() && !grid->Grid().EndEdit(kGridEndCommit, false)) return false;
  return true;
}

// Turns the grid's current row into a layout index, or -1. The upper bound matters between a
// change to the collection and the next FillLayouts, when the grid can still have more rows than
// there are layouts.
int CTagEditorPage::SelectedLayout() const {
  if (!m_layouts) return -1;
  const int32_t row = m_layouts->Grid().GetCurRow();
  return row >= 0 && row < m_collection.GetTagGroupCount() ? row : -1;
}

// Without a layout this passes -1 to GetTagGroup and relies on a null result, as the other methods
// here do.
int CTagEditorPage::SelectedTag() const {
  const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  if (!group || !m_tags) return -1;
  const int32_t row = m_tags->Grid().GetCurRow();
  return row >= 0 && row < static_cast<int32_t>(group->ids.size()) ? row : -1;
}

// A layout of -1 clears the current cell, row and column both. The tag grid is refilled here
// directly, so callers need no FillTags of their own.
void CTagEditorPage::SelectLayout(int layout) {
  if (m_layouts) {
    m_layouts->Grid().SetCurrent(layout, layout >= 0 ? 0 : -1);
    m_layouts->Refresh();
  }
  FillTags();
}

// Does not refill the grid: the row must already be there, so callers that add or move a tag call
// FillTags first.
void CTagEditorPage::SelectTag(int row) {
  if (!m_tags) return;
  m_tags->Grid().SetCurrent(row, row >= 0 ? 0 : -1);
  m_tags->Refresh();
  UpdateButtons();
}

// Each row stores just its layout index, and the texts are fetched when the grid asks for them. A
// refill is needed when the number of layouts changes, not when a name or description does.
void CTagEditorPage::FillLayouts() {
  if (!m_layouts) return;
  std::vector<uintptr_t> rows;
  for (int32_t i = 0; i < m_collection.GetTagGroupCount(); ++i) rows.push_back(static_cast<uintptr_t>(i));
  GridSetCallbackRows(m_layouts->Grid(), rows);
  m_layouts->Refresh();
}

void CTagEditorPage::FillTags() {
  if (!m_tags) return;
  const int layout = SelectedLayout();
  const TagGroup* group = m_collection.GetTagGroup(layout);
  // Read before the rows are replaced, so that the same row number can be made current again
  // afterwards.
  const int keep = m_tags->Grid().GetCurRow();
  std::vector<uintptr_t> rows;
  if (group)
    for (size_t i = 0; i < group->ids.size(); ++i) rows.push_back(static_cast<uintptr_t>(i));
  GridSetCallbackRows(m_tags->Grid(), rows);
  // Keeps the row number within the new list: with row 4 current and 3 tags left, the clamp gives
  // 2; with no current row, -1 becomes 0. An empty list is skipped because the clamp's upper bound
  // would be -1, below its lower one.
  if (!rows.empty()) m_tags->Grid().SetCurrent(std::clamp(keep, 0, static_cast<int>(rows.size()) - 1), 0);
  m_tags->Refresh();
  const std::string name = group ? U16ToUtf8(TagEditorPackedText(group->name)) : std::string();
  const std::u16string caption = FormatKeyedMessage("txtTags0", name.c_str());
  SetItemTextWide(kCaption, caption.c_str());
  UpdateButtons();
}

// Must run after each change of selection or count. With 3 layouts and the last one (2) chosen,
// Move Up is on and Move Down is off, since 2 < 2 fails. Without a layout the index is -1 and all
// these buttons are off.
void CTagEditorPage::UpdateButtons() {
  const int layout = SelectedLayout();
  const int count = m_collection.GetTagGroupCount();
  const bool chosen = layout >= 0;
  EnableItem(kDeleteLayout, chosen);
  // A scratch document cannot be made for the document itself.
  EnableItem(kPreview, chosen && m_collection.GetTypeId() != kTypeGlobal);
  EnableItem(kLayoutUp, chosen && layout > 0);
  EnableItem(kLayoutDown, chosen && layout < count - 1);
  EnableItem(kNewTag, chosen);
  EnableItem(kDeleteTag, chosen && SelectedTag() >= 0);
  const TagGroup* group = m_collection.GetTagGroup(layout);
  const int tag = SelectedTag();
  const int tags = group ? static_cast<int>(group->ids.size()) : 0;
  EnableItem(kTagUp, tag > 0);
  EnableItem(kTagDown, tag >= 0 && tag < tags - 1);
}

// Records the change on the page and, when it sits in a tag editor sheet, on the sheet too. Each
// setter and command calls this after a successful change.
void CTagEditorPage::Changed() {
  m_modified = true;
  if (CTagEditorSheet* sheet = SheetOf(*this)) sheet->SetModified();
}

void CTagEditorPage::OnButton(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kNewLayout: NewLayout(); break;
    case kDeleteLayout: DeleteLayout(); break;
    case kLayoutUp: MoveLayout(-1); break;
    case kLayoutDown: MoveLayout(1); break;
    case kNewTag: NewTag(); break;
    case kDeleteTag: DeleteTag(); break;
    case kTagUp: MoveTag(-1); break;
    case kTagDown: MoveTag(1); break;
    case kPreview: Preview(); break;
    default: event.Skip(); return;
  }
}

// --- layouts

void CTagEditorPage::NewLayout() {
  if (!EndEdits()) return;
  m_collection.AddTagGroup();
  Changed();
  FillLayouts();
  // Relies on the new layout being the last one, so it selects the highest index.
  SelectLayout(m_collection.GetTagGroupCount() - 1);
}

void CTagEditorPage::DeleteLayout() {
  const int layout = SelectedLayout();
  if (layout < 0 || !EndEdits()) return;
  m_collection.RemoveTagGroup(layout);
  Changed();
  FillLayouts();
  // Stays at the same position, or moves to the new last layout. Deleting index 2 of 3 gives
  // min(2, 1) = 1; deleting the only one gives min(0, -1) = -1, no selection.
  SelectLayout(std::min(layout, m_collection.GetTagGroupCount() - 1));
}

void CTagEditorPage::MoveLayout(int offset) {
  const int layout = SelectedLayout();
  if (layout < 0 || !EndEdits()) return;
  if (!m_collection.MoveTagGroup(layout, layout + offset)) return;
  // Remembers the moved layout by address, because dropping the empty ones can shift its index.
  // The pointer is only compared afterwards, never read through, since the moved layout may itself
  // be dropped.
  const TagGroup* moved = m_collection.GetTagGroup(layout + offset);
  m_collection.DropEmptyTagGroups();
  Changed();
  // Example: of A, an empty layout and B, A is moved down to index 1; once the empty one is
  // dropped, A is at 0 again and that is what gets selected. If the moved layout was the empty
  // one, no address matches and -1 clears the selection.
  int index = -1;
  for (int32_t i = 0; i < m_collection.GetTagGroupCount(); ++i)
    if (m_collection.GetTagGroup(i) == moved) index = i;
  FillLayouts();
  SelectLayout(index);
}

bool CTagEditorPage::RenameLayout(int layout, const std::u16string& name) {
  TagGroup* group = m_collection.GetTagGroup(layout);
  if (!group) return false;
  TagEditorSetPacked(group->name, name);
  Changed();
  // The caption above the tag grid shows the layout's name, so it has to be rebuilt; SetLayoutText
  // has no such second place to update.
  FillTags();
  return true;
}

bool CTagEditorPage::SetLayoutText(int layout, const std::u16string& text) {
  TagGroup* group = m_collection.GetTagGroup(layout);
  if (!group) return false;
  TagEditorSetPacked(group->description, text);
  Changed();
  return true;
}

// --- tags

std::u16string CTagEditorPage::TagNameRefusal(int row, const std::u16string& name) const {
  // Returns the message to show, or an empty text when the name may be used. The checks go from
  // the form of the name, through clashes with built-in properties, to a second use in the same
  // layout.
  const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  // A non-empty text counts as a refusal, so this blocks the name when no layout is chosen.
  if (!group) return u"?";
  const std::string utf8 = U16ToUtf8(name);
  if (const uint32_t rule = CheckTagName(utf8.c_str())) {
    std::u16string text = FormatKeyedMessage("msgTagNameInvalid0", name.c_str());
    text += u"\n\n";
    text += FormatKeyedMessage(TagNameRuleKey(rule));
    return text;
  }
  const CPropertyDef* definition = m_collection.FindDefinitionByName(utf8.c_str());
  if (definition && !definition->IsCustom()) return FormatKeyedMessage("msgTagNameReserved0", name.c_str());
  if (definition) {
    const auto& ids = group->ids;
    // The edited row is passed over, so committing an unchanged name is accepted. With ids 7 and 9
    // and row 1 edited, the name of 9 passes and the name of 7 is refused. An appended row is past
    // the end, so each entry is compared. A tag used in another layout is no obstacle.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != definition->GetId() || static_cast<int>(i) == row) continue;
      const std::u16string layoutName = TagEditorPackedText(group->name);
      return FormatKeyedMessage("msgTagNameAlreadyInDialog1", name.c_str(), layoutName.c_str());
    }
  }
  return {};
}

// Chooses which tag the row stands for; it does not rename a tag. A row equal to the number of
// tags means a new entry at the end, and a larger one is refused.
bool CTagEditorPage::SetTagName(int row, const std::u16string& name) {
  TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  if (!group || row < 0 || row > static_cast<int>(group->ids.size())) return false;
  const bool append = row == static_cast<int>(group->ids.size());
  if (name.empty()) {
    // An empty name takes the tag out of the layout; the tag stays.
    if (append) return true;
    group->ids.erase(group->ids.begin() + row);
    Changed();
    FillTags();
    return true;
  }
  const std::u16string refusal = TagNameRefusal(row, name);
  if (!refusal.empty()) {
    AppMessageBox(MB_ICONWARNING, refusal);
    return false;
  }
  const std::string utf8 = U16ToUtf8(name);
  const CPropertyDef* definition = m_collection.FindDefinitionByName(utf8.c_str());
  // A name the collection knows reuses that tag, with its display name and description; an unknown
  // name creates one. TagNameRefusal has already ruled out built-in properties, so a definition
  // found here is a custom tag.
  const int32_t id = definition ? definition->GetId() : m_collection.AddCustomTag(utf8.c_str())->GetId();
  if (append) group->ids.push_back(id);
  else group->ids[static_cast<size_t>(row)] = id;
  Changed();
  FillTags();
  return true;
}

bool CTagEditorPage::SetTagDisplayName(int row, const std::u16string& text) {
  const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  if (!group || row < 0 || row >= static_cast<int>(group->ids.size())) return false;
  const int32_t id = group->ids[static_cast<size_t>(row)];
  // A tag needs a name to show; the built-in properties keep theirs.
  if (text.empty() || !m_collection.GetCustomTag(id)) return false;
  // The collection can refuse the text as well, and Changed must not run in that case.
  if (!m_collection.SetCustomTagDisplayName(id, text.c_str())) return false;
  Changed();
  return true;
}

// Unlike the display name, a description may be emptied; built-in properties are still refused.
bool CTagEditorPage::SetTagDescription(int row, const std::u16string& text) {
  const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  if (!group || row < 0 || row >= static_cast<int>(group->ids.size())) return false;
  const int32_t id = group->ids[static_cast<size_t>(row)];
  if (!m_collection.GetCustomTag(id)) return false;
  m_collection.SetCustomTagDescription(id, text.c_str());
  Changed();
  return true;
}

// Creates the tag in the collection and puts its id at the end of the chosen layout. The refill
// comes before SelectTag because the new row has to exist before it can be made current.
void CTagEditorPage::NewTag() {
  TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  if (!group || !EndEdits()) return;
  std::string name = U16ToUtf8(kNewTagName);
  m_collection.MakeUniqueName(name);
  group->ids.push_back(m_collection.AddCustomTag(name.c_str())->GetId());
  Changed();
  FillTags();
  SelectTag(static_cast<int>(group->ids.size()) - 1);
}

// Takes the id out of the layout only; the tag's definition remains in the collection, and other
// layouts that hold the id keep it.
void CTagEditorPage::DeleteTag() {
  TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  const int row = SelectedTag();
  if (!group || row < 0 || !EndEdits()) return;
  group->ids.erase(group->ids.begin() + row);
  Changed();
  FillTags();
}

void CTagEditorPage::MoveTag(int offset) {
  TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  const int row = SelectedTag();
  const int to = row + offset;
  // The row needs its own test: with no current tag, row is -1 and moving down gives a target of
  // 0, which the range test alone would accept. At the ends, row 0 moved up gives -1 and nothing
  // happens.
  if (!group || row < 0 || to < 0 || to >= static_cast<int>(group->ids.size()) || !EndEdits()) return;
  std::swap(group->ids[static_cast<size_t>(row)], group->ids[static_cast<size_t>(to)]);
  Changed();
  FillTags();
  SelectTag(to);
}

// --- preview

void CTagEditorPage::Preview() {
  // Shows the chosen layout as it would appear in the property sheet of an object of this kind,
  // using a temporary object. Open edits are committed first so that the preview includes them.
  const int layout = SelectedLayout();
  if (layout < 0 || m_collection.GetTypeId() == kTypeGlobal || !EndEdits()) return;
  IArchiveObject* made = CreateObjectByType(m_collection.GetTypeId());
  auto* object = dynamic_cast<CZarqObject*>(made);
  if (!object) {
    // Reached when nothing was made or when the result is not a CZarqObject; deleting a null
    // pointer does nothing.
    delete made;
    return;
  }
  // The scratch object reads the document's collections through its owner
  // but is in none of the document's lists, and the open history forgets
  // it: it never reaches the document, its file or its undo steps.
  std::unique_ptr<CZarqObject> scratch(object);
  scratch->SetOwnerDocument(&m_document);
  {
    // The inner scope destroys the sheet and its pages before the scratch object they were built
    // for is released below. This guard is declared before the sheet, so it is in force while the
    // pages are made and shown and ends after them.
    CustomTagEmptyGroupsShown everyLayout;
    CPropertySheetBase sheet(this);
    sheet.SetReadOnly(true);
    scratch->AddPropertyPages(&sheet, true);
    int shown = -1;
    int tagPages = 0;
    // Looks for the page of the chosen layout by its group index and counts the tag pages, because
    // having none at all is handled differently from not finding the right one.
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      if (auto* page = dynamic_cast<CCustomTagsPage*>(sheet.GetPage(i))) {
        ++tagPages;
        if (page->GetGroup() == layout) shown = i;
      }
    }
    // If the kind's own page set has no tag pages, they are added here with the chosen layout in
    // front. If there are some but none matches, the sheet opens on its default page.
    if (tagPages == 0) sheet.AddCustomTagPagesAndActivate(nullptr, *scratch, layout);
    else if (shown >= 0) sheet.SetActivePage(shown);
    sheet.SetTitleForObject(*scratch);
    sheet.DoModal();
  }
  // Done while the pointer is still valid: the unique_ptr deletes the object on return, and the
  // history must not keep a reference to it. The owner is detached last.
  m_document.History().Forget(scratch.get());
  scratch->SetOwnerDocument(nullptr);
}

// --- the grids

void CTagEditorPage::GetCellData(int32_t code, GridCellContext& cell) {
  // Serves both grids and tells them apart by address. A request that cannot be met returns with
  // the cell unanswered.
  if (!cell.row || !cell.column) return;
  const auto index = static_cast<int32_t>(cell.row->data);
  const bool layouts = m_layouts && cell.grid == &m_layouts->Grid();
  if (code == kGridCellDataPrepare) {
    // For built-in properties the display name and description are locked, while the tag name
    // stays editable, because changing it merely puts another tag in the row.
    if (!layouts && cell.columnNumber != kTagName) {
      const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
      const bool custom =
          group && index < static_cast<int32_t>(group->ids.size()) && m_collection.GetCustomTag(group->ids[index]);
      cell.readOnly = !custom;
    }
    return;
  }
  if (code != kGridCellDataText) return;
  if (layouts) {
    const TagGroup* group = m_collection.GetTagGroup(index);
    if (!group) return;
    TagEditorAppendCell(cell, U16ToUtf8(TagEditorPackedText(cell.columnNumber == kLayoutName ? group->name
                                                                                            : group->description)));
    return;
  }
  const TagGroup* group = m_collection.GetTagGroup(SelectedLayout());
  // A row can outlast its tag between a change to the layout and the refill, so the index is
  // checked against the current list.
  if (!group || index >= static_cast<int32_t>(group->ids.size())) return;
  const CPropertyDef* definition = m_collection.GetDefinition(group->ids[static_cast<size_t>(index)]);
  if (!definition) return;
  switch (cell.columnNumber) {
    case kTagName: TagEditorAppendCell(cell, definition->GetName()); break;
    case kTagDisplayName: TagEditorAppendCell(cell, definition->GetDisplayName()); break;
    default: TagEditorAppendCell(cell, definition->GetDescription()); break;
  }
}

// Passes the editor's text to the setter for the grid and column; -1 tells the grid that the edit
// was refused.
intptr_t CTagEditorPage::CommitCell(GridNotify& notify) {
  if (!notify.editor) return -1;
  const std::u16string text = notify.editor->GetText();
  const auto index = static_cast<int>(notify.rowData);
  bool accepted = false;
  if (notify.controlId == kLayouts) {
    accepted = notify.columnNumber == kLayoutName ? RenameLayout(index, text) : SetLayoutText(index, text);
  } else {
    switch (notify.columnNumber) {
      case kTagName: accepted = SetTagName(index, text); break;
      case kTagDisplayName: accepted = SetTagDisplayName(index, text); break;
      default: accepted = SetTagDescription(index, text); break;
    }
  }
  if (!accepted) return -1;
  // Reports the whole row as changed, because a new tag name brings another display name and
  // description with it.
  return kGridEditRowChanged;
}

intptr_t CTagEditorPage::OnNotify(GridNotify& notify) {
  switch (notify.code) {
    case GN_ENDEDITCOMMIT: return CommitCell(notify);
    case GN_SUGGESTIONS: {
      // The tags of the collection; a built-in name would only be refused.
      auto* list = reinterpret_cast<std::vector<std::u16string>*>(notify.argA);
      if (!list || notify.controlId != kTags || notify.columnNumber != kTagName) return 0;
      PtrArray tags;
      m_collection.ListVisibleCustomTags(tags);
      for (void* item : tags) list->push_back(Utf8ToU16(static_cast<const CPropertyDef*>(item)->GetName()));
      // Sorts by UTF-16 code unit, so capitals come before small letters.
      std::sort(list->begin(), list->end());
      return 1;
    }
    case GN_CURCELLCHANGED:
      // A move in the layout grid changes which tags are listed; a move in the tag grid affects
      // only which buttons are on.
      if (notify.controlId == kLayouts) FillTags();
      else UpdateButtons();
      return 0;
    default: return notify.result;
  }
}

// ---------------------------------------------------------------------------
// Tag Definitions

CTagDefinitionsPage::CTagDefinitionsPage(const CCollectionSet& set, const CCollection& collection)
    : CPropertyPageBase(kTemplate), m_set(set), m_collection(collection) {}

// The grid outlives this part of the page, as in the editor page, so it must stop calling back
// first.
CTagDefinitionsPage::~CTagDefinitionsPage() {
  if (m_grid) m_grid->Grid().SetCallback(nullptr);
}

void CTagDefinitionsPage::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_grid = new CGridWindow(this, kGrid, 0, nullptr, wxDefaultPosition, wxSize(800, 380));
  top->Add(m_grid, 1, wxEXPAND | wxALL, 8);
  SetSizer(top);
  CGrid& grid = m_grid->Grid();
  grid.SetCallback(this);
  // The order here must match the texts array in OnInitDialog, which supplies one text for each of
  // these eight columns.
  const struct {
    const char* key;
    const char* header;
    uint32_t weight;
  } columns[] = {{"colDisplayName", "Display Name", 140}, {"colName", "Name", 140},
                 {"colType", "Type", 110},                 {"colCustom", "Custom", 55},
                 {"colSaved", "Saved", 50},                {"colRead", "Read", 45},
                 {"colDescription", "Description", 190},   {"colId", "ID", 45}};
  for (const auto& column : columns)
    GridAddColumn(grid, TagEditorText(CTagEditorPage::kTemplate, column.key, column.header).c_str(), kTagShownColumn | column.weight, 0);
}

bool CTagDefinitionsPage::OnInitDialog() {
  CPropertyPageBase::OnInitDialog();
  CGrid& grid = m_grid->Grid();
  GridDeleteAllRows(grid);
  PtrArray definitions;
  // Both calls fill the same array, so the custom tags are listed together with the built-in
  // properties.
  m_collection.ListBuiltIn(definitions);
  m_collection.ListVisibleCustomTags(definitions);
  for (void* item : definitions) {
    const auto* definition = static_cast<const CPropertyDef*>(item);
    // Groups, hidden tags and sub-objects get no row.
    if (!definition || definition->IsGroup() || definition->IsHiddenTag() ||
        (definition->GetTypeWord() & kTypeSubObject))
      continue;
    std::string type = definition->DescribeType(m_set);
    // Drops leading tabs: a tab followed by "Text" becomes "Text". For a text of nothing but tabs
    // the search returns npos, and the erase then empties the string.
    type.erase(0, type.find_first_not_of('\t'));
    const uint32_t word = definition->GetTypeWord();
    const std::string id = std::to_string(definition->GetId());
    // The array holds bare pointers, so type and id are named locals that live until the row has
    // been added. The null marks the end of the list.
    const char* texts[] = {definition->GetDisplayName(),
                           definition->GetName(),
                           type.c_str(),
                           definition->IsCustom() ? "x" : "",
                           (word & kTypeExport) ? "x" : "",
                           (word & kTypeImport) ? "x" : "",
                           definition->GetDescription(),
                           id.c_str(),
                           nullptr};
    // The row data here is the property id, not an index as in the editor's grids; ActivateRow
    // reads it back to find the definition.
    GridAddRowTexts(grid, texts, static_cast<uintptr_t>(definition->GetId()));
  }
  m_grid->Refresh();
  return true;
}

// Copies the values of an enumeration to the clipboard, or switches to the page of the kind that
// the property refers to. Returns true only when one of these was done.
bool CTagDefinitionsPage::ActivateRow(int row) {
  const auto id = static_cast<int32_t>(GridGetRowData(m_grid->Grid(), row));
  const CPropertyDef* definition = m_collection.GetDefinition(id);
  if (!definition) return false;
  if (definition->GetEnumTable()) {
    const std::u16string values = DescribeEnumerationValues(m_collection, id);
    if (values.empty() || !wxTheClipboard->Open()) return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here. Flush lets
    // the text outlive the program, and Close is needed before others can use the clipboard.
    wxTheClipboard->SetData(new wxTextDataObject(ToWxString(values)));
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
    return true;
  }
  const int32_t kind = definition->GetReferencedKind();
  CPropertySheetBase* sheet = GetSheet();
  if (!kind || !sheet) return false;
  // A referenced kind has a page only if its collection passed CollectionTakesCustomTags; without
  // one the loop finds nothing and the result is false.
  for (int i = 0; i < sheet->GetPageCount(); ++i) {
    auto* page = dynamic_cast<CTagDefinitionsPage*>(sheet->GetPage(i));
    if (page && page->GetCollection().GetTypeId() == kind) {
      sheet->SetActivePage(i);
      return true;
    }
  }
  return false;
}

intptr_t CTagDefinitionsPage::OnNotify(GridNotify& notify) {
  if (notify.code == GN_DBLCLICK) {
    ActivateRow(notify.rowIndex);
    return 0;
  }
  return notify.result;
}

// ---------------------------------------------------------------------------
// The commands

int EditCustomTags(CGlobal& document, wxWindow* parent) {
  // Runs the editor as one undo step and returns the sheet's answer.
  UndoHistory& history = document.History();
  const char16_t* label = GetCommandLabel(kTagEditorCommand);
  history.BeginTransaction(label && *label ? label : u"Tag Editor");
  // The collections are noted before the sheet opens, because the pages change them in place from
  // the first edit on.
  history.NoteChange(&document.Collections());
  int answer = IDCANCEL;
  {
    // The inner scope destroys the sheet and its pages before the transaction is ended.
    CTagEditorSheet sheet(parent);
    sheet.SetTitleFromCommand(kTagEditorCommand);
    for (CCollection& collection : document.Collections()) {
      if (!CollectionTakesCustomTags(collection)) continue;
      sheet.AddPageWithTitle(new CTagEditorPage(document, collection), collection.GetPluralDisplayName());
    }
    // Pages count from 0, so this opens the second one; a sheet with a single page stays on it.
    if (sheet.GetPageCount() > 1) sheet.SetActivePage(1);
    answer = sheet.DoModal();
  }
  // The edits are already in the collections, so this flag carries the user's choice: true for OK,
  // false for every other way of closing the sheet.
  history.EndTransactionIf(nullptr, answer == IDOK);
  if (answer == IDOK) document.SetModified();
  return answer;
}

// Takes the collections as const and changes nothing, so it needs neither a transaction nor a
// document to mark as modified.
int ShowTagDefinitions(const CCollectionSet& set, wxWindow* parent) {
  CPropertySheetBase sheet(parent);
  const char* title = GetMessageText(kTagDefinitionsTitle);
  sheet.SetTitleUtf8(title && *title ? title : "Tag Definitions");
  for (const CCollection& collection : set) {
    if (!CollectionTakesCustomTags(collection)) continue;
    sheet.AddPageWithTitle(new CTagDefinitionsPage(set, collection), collection.GetPluralDisplayName());
  }
  if (sheet.GetPageCount() > 1) sheet.SetActivePage(1);
  return sheet.DoModal();
}
