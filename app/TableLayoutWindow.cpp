/*
 * Shows the objects of one kind from a document as rows of a grid, their properties as columns,
 * with cell editing, links, find results and undo. A static map holds at most one window per
 * document until Detach takes it out. BuildColumns lays out the current kind and Refill then lists
 * its objects, whose addresses are the row data. LivingRow turns such an address back into an
 * object, checking it first if the document has changed since the last fill. Grid events arrive in
 * OnNotify and commands in OnToolbar; both lead to the same row operations, which wrap document
 * changes in undo transactions.
 */
#include "app/TableLayoutWindow.h"

#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "app/AppShell.h"
#include "app/CommandRegistry.h"
#include "app/DocumentWindows.h"
#include "app/FindDialog.h"
#include "app/LinkLauncher.h"
#include "app/MainFrame.h"
#include "app/ProblemSpotterWindow.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/PictureControls.h"
#include "controls/WindowHandle.h"
#include "controls/grid/GridEditors.h"
#include "controls/grid/GridWindow.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/files/TextExport.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "localisation/Translation.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "objects/records/SourceCitations.h"
#include "objects/search/ObjectSearch.h"

namespace {

// Pairs of toolbar command and kind, in toolbar order. The last button, 525, uses the same number
// as one of the view's commands, and both tables give kind 119 for it. Kinds 235, 236 and 202 have
// a view command but no button here.
const std::vector<TableKindButton> kKindButtons = {
    {1200, 200}, {1201, 201}, {4169, 223}, {1202, 212}, {1203, 211}, {1213, 230}, {1214, 216}, {1210, 213}, {1211, 214},
    {1212, 234}, {1204, 210}, {1205, 217}, {1206, 222}, {1207, 220}, {1208, 221}, {1209, 219}, {525, 119},
};
// The kinds of the view's commands 511-530, in command order.
constexpr int32_t kKindOfCommand[] = {200, 201, 223, 212, 211, 213, 214, 234, 210, 217,
                                      222, 220, 221, 219, 119, 230, 216, 235, 236, 202};

// The map is a function-local static, so it exists from the first call on. The windows are not
// owned here: an entry is added by Open and erased by Detach, and the frame itself is freed
// through Destroy.
std::map<const CZarqDocument*, CTableLayoutDlg*>& Windows() {
  static std::map<const CZarqDocument*, CTableLayoutDlg*> windows;
  return windows;
}

// The column sets of every kind by collection name: read from the settings
// the first time a table opens, kept for the run and written with the
// other settings.
struct ColumnSets {
  // True once the settings have been read, even if they held no set, so that an empty result is
  // not read again for each new window.
  bool loaded = false;
  // The values are raw layout bytes, not text. They are always built and written with an explicit
  // length, so a zero byte inside does not cut them short.
  std::map<std::string, std::string> sets;
};
ColumnSets& Sets() {
  static ColumnSets sets;
  return sets;
}

// A text of the language pack by key, else the English one.
std::u16string KeyText(const char* key, const char16_t* english) {
  // An id of 0 means that the key is unknown. An unknown key, a null text and an empty text all
  // lead to the English words.
  const uint32_t id = GetMessageIdByKey(key);
  const char* text = id ? GetMessageText(id) : nullptr;
  return text && *text ? Utf8ToU16(text) : std::u16string(english);
}

// A menu command's text without its markup.
std::u16string CommandName(const char* key, const char16_t* english) {
  // The text may hold a mnemonic mark and, after a tab, a shortcut: "&Find\tCtrl+F" becomes
  // "Find". If nothing is left after that, the English name is used, so the result is empty only
  // if the English name is.
  const char* text = GetMenuItemTextAndHint(key, nullptr);
  if (!text || !*text) return english;
  std::u16string name;
  for (char16_t c : Utf8ToU16(text)) {
    if (c == u'\t') break;
    if (c != u'&') name.push_back(c);
  }
  return name.empty() ? std::u16string(english) : name;
}

// Fills one placeholder: "Edit Cell '{0}'" with "Name" gives "Edit Cell 'Name'". A text without
// the token comes back unchanged, so a translation that leaves the placeholder out still works,
// and a second occurrence stays as it is.
std::u16string ReplaceFirst(std::u16string text, std::u16string_view token, std::u16string_view with) {
  const size_t at = text.find(token);
  if (at != std::u16string::npos) text.replace(at, token.size(), with);
  return text;
}

// The fallback is copied into the result, so callers may pass the c_str() of a temporary string
// that lives until the end of their statement.
std::u16string Utf8Or(const char* text, const char16_t* fallback) {
  return text && *text ? Utf8ToU16(text) : std::u16string(fallback);
}

// The cell kinds whose values the table edits as text: plain values that
// are no list and no enumeration.
bool IsEditableAsText(const CPropertyDef& definition) {
  // Lists are turned away before the value type is looked at, so a list of texts is not editable
  // either. In the default branch a custom property still counts as text whatever its value type
  // is.
  if (!definition.IsPlain() || definition.IsList()) return false;
  switch (definition.GetValueType()) {
    case kValueText:
    case kValueNumericText:
    case kValueDate:
    case kValueSmallInteger:
      return true;
    default:
      return definition.IsCustom();
  }
}

// Tries the picture of the button's own command, then that of the view command for the same kind,
// and at last draws a letter. A fallbackCommand of 0 means there is no second picture to try.
wxBitmap ButtonBitmap(int command, int fallbackCommand, const std::u16string& name) {
  wxBitmap bitmap = MakeCommandBitmap(static_cast<uint32_t>(command));
  if (!bitmap.IsOk() && fallbackCommand) bitmap = MakeCommandBitmap(static_cast<uint32_t>(fallbackCommand));
  if (bitmap.IsOk()) return bitmap;
  // A kind without a picture shows its initial.
  wxBitmap drawn(16, 16, 24);
  wxMemoryDC dc(drawn);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxGREY_PEN);
  dc.DrawRectangle(0, 0, 16, 16);
  wxFont font = *wxSMALL_FONT;
  font.SetPointSize(8);
  dc.SetFont(font);
  const wxString letter = ToWxString(name.substr(0, 1));
  const wxSize size = dc.GetTextExtent(letter);
  // Centres the letter in the 16 pixel square: a letter 6 wide and 12 high is drawn at (5, 2).
  dc.DrawText(letter, (16 - size.x) / 2, (16 - size.y) / 2);
  // The bitmap must be taken out of the memory DC before it is handed on, since a bitmap still
  // selected into a DC can't be used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return drawn;
}

// A row's data word is the object's address. BeginCellEdit, LivingRow and GoToObject all depend on
// this form, so a change here must be matched by the cast back in LivingRow.
inline uintptr_t ObjectWord(IRuntimeObject* object) { return reinterpret_cast<uintptr_t>(object); }
bool MatchWord(uintptr_t rowData, uintptr_t word) { return rowData == word; }

}  // namespace

// ---------------------------------------------------------------------------
// The pure parts

const std::vector<TableKindButton>& TableLayoutKindButtons() { return kKindButtons; }

// Returns 0 for a command that is no kind button. OnToolbar uses that 0 to move on to its other
// commands, so 0 can't serve as a kind.
int32_t TableLayoutKindOfButton(int command) {
  for (const TableKindButton& button : kKindButtons)
    if (button.command == command) return button.kind;
  return 0;
}

int32_t TableLayoutKindOfCommand(int command) {
  // The range check guards the array index below. The first command reads entry 0, which is kind
  // 200, and anything outside the range gives 0.
  if (command < kCmdTableLayoutFirstKind || command > kCmdTableLayoutLastKind) return 0;
  return kKindOfCommand[command - kCmdTableLayoutFirstKind];
}

// Decides whether a column's cells are links, and through multi whether a cell holds several of
// them. Properties named here by id come first; any other property is a link only if it is a
// reference, and then its being a list decides multi. The special ids must match those handled in
// ResolveTableLink, or a cell would look like a link without leading to the right place.
bool IsTableLinkColumn(int32_t typeCode, const CPropertyDef& definition, bool* multi) {
  namespace I = Props::Individual;
  const int32_t id = definition.GetId();
  bool many = false, link = false;
  if (typeCode == kTypeIndividual) {
    if (id == I::kContactEmail || id == I::kEmail || id == I::kContactHomepage || id == I::kHomepage) link = true;
    if (id == I::kChildrenAge || id == I::kAgeAtChildBirths || id == I::kMates) link = many = true;
  } else if (typeCode == kTypeFamily && id == Props::Family::kChildrenAge) {
    link = many = true;
  } else if (typeCode == kTypeSourceCitation && id == Props::SourceCitation::kUrl) {
    link = true;
  }
  if (!link && definition.IsReference()) {
    link = true;
    many = definition.IsList();
  }
  // Callers that don't need the second answer may pass null.
  if (multi) *multi = many;
  return link;
}

// Finds what a click on a link cell leads to: an address to open or an object to go to. The part
// is the zero-based position of the clicked link within the cell. If nothing fits, the target
// comes back with neither, and the caller then does nothing.
TableLinkTarget ResolveTableLink(IRuntimeObject& object, int32_t propertyId, int32_t part) {
  namespace I = Props::Individual;
  TableLinkTarget target;
  const int32_t type = object.GetTypeCode();
  auto text = [&] {
    PropertyValue value;
    object.GetProperty(propertyId, value, 0);
    return Utf8ToU16(value.ToText(0).ToUtf8());
  };
  // Generic because it serves a vector of void pointers as well as one of node objects. With three
  // children, part 2 picks the third, while part 3 or -1 leaves the target empty. An entry that
  // comes as void* must have been stored as an IRuntimeObject pointer for the cast to hold.
  auto pick = [&](auto& list) {
    if (part >= 0 && part < static_cast<int32_t>(std::size(list)))
      target.object = static_cast<IRuntimeObject*>(list[static_cast<size_t>(part)]);
  };
  if (type == kTypeIndividual) {
    auto& individual = static_cast<CIndividual&>(object);
    switch (propertyId) {
      case I::kContactEmail:
      case I::kEmail:
        target.open = TableLinkTarget::Open::kMail;
        target.address = text();
        return target;
      case I::kContactHomepage:
      case I::kHomepage:
        target.open = TableLinkTarget::Open::kWeb;
        target.address = text();
        return target;
      case I::kChildrenAge:
      case I::kAgeAtChildBirths:
      case I::kMates: {
        // The ages and the mates stand for the individual's own relatives,
        // in the order the cell lists them.
        PtrArray related;
        if (propertyId == I::kMates) individual.GetMates(related);
        else individual.GetChildren(related);
        std::vector<void*> items(related.begin(), related.end());
        pick(items);
        return target;
      }
      default: break;
    }
  } else if (type == kTypeFamily && propertyId == Props::Family::kChildrenAge) {
    std::vector<CNodeObject*> children;
    // The sorted children are used here, so part counts in that order and not in the order of any
    // other child list.
    static_cast<CFamily&>(object).GetSortedChildren(children);
    pick(children);
    return target;
  } else if (type == kTypeSourceCitation && propertyId == Props::SourceCitation::kUrl) {
    target.open = TableLinkTarget::Open::kSourceUrl;
    target.address = text();
    return target;
  }
  PropertyValue value;
  object.GetProperty(propertyId, value, 0);
  // A list value is indexed by part. A single value has one link only, so part 0 or a negative
  // part gives its object and part 1 gives none.
  if (const PtrArray* list = value.GetObjectList()) {
    if (part >= 0 && part < list->GetCount()) target.object = static_cast<IRuntimeObject*>(list->GetAt(part));
  } else if (part <= 0) {
    target.object = value.GetObject();
  }
  return target;
}

void TableLayoutHistory::Record(IRuntimeObject* object, int32_t kind, int32_t column) {
  if (!object) return;
  // Cuts off the entries after the current position, as a browser does when a new page is opened
  // after going back. With four entries and position 1, two entries stay, the new one becomes the
  // third and the position moves to 2. In an empty history the position is -1 and the new size is
  // 0.
  m_entries.resize(static_cast<size_t>(m_position + 1));
  // The type and ID are stored beside the pointer because the address alone can't show whether the
  // object is still the same one: after a deletion the memory may be used again.
  m_entries.push_back(Entry{object, object->GetTypeCode(), ObjectIdText(object), kind, column});
  m_position = static_cast<int32_t>(m_entries.size()) - 1;
}

// Removes the entries whose objects have left the document and keeps the position on the same
// entry where that entry survives. It must run before an entry's object is used, since entries
// hold plain pointers.
void TableLayoutHistory::DropGone(CGlobal& global) {
  if (m_entries.empty()) return;
  // This runs at every refill: a few entries are looked up one by one (a
  // plain pass over the lists each), many through one set of the living.
  constexpr size_t kFewEntries = 16;
  std::unordered_set<const void*> living;
  if (m_entries.size() > kFewEntries) {
    living.insert(global.DrawnObjects().begin(), global.DrawnObjects().end());
    living.insert(global.OtherObjects().begin(), global.OtherObjects().end());
  }
  auto alive = [&](const Entry& e) {
    if (m_entries.size() <= kFewEntries) return IsSameLivingObject(global, e.object, e.typeCode, e.id);
    // The membership test has to come first: only an address found among the living may be read
    // for its type and ID.
    return living.count(e.object) && e.object->GetTypeCode() == e.typeCode && ObjectIdText(e.object) == e.id;
  };
  int32_t position = m_position;
  std::vector<Entry> kept;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (alive(e)) {
      kept.push_back(e);
    } else if (static_cast<int32_t>(i) <= m_position) {
      // Only losses at or before the current entry shift it. With five entries, position 3, and
      // entries 1 and 4 gone, the position becomes 2, which is where the old entry 3 now stands.
      // The comparison uses the unchanged m_position, not the running copy.
      --position;
    }
  }
  m_entries.swap(kept);
  // If every entry up to the current one went, the count falls to -1 and is raised to 0, the first
  // survivor. An empty history goes back to -1, as Record expects.
  m_position = m_entries.empty() ? -1 : std::clamp(position, 0, static_cast<int32_t>(m_entries.size()) - 1);
}

const TableLayoutHistory::Entry* TableLayoutHistory::Back() {
  if (!CanBack()) return nullptr;
  // Moves the position first and then returns that entry. The pointer refers into the vector and
  // is good only until the next Record or DropGone.
  return &m_entries[static_cast<size_t>(--m_position)];
}

const TableLayoutHistory::Entry* TableLayoutHistory::Forward() {
  if (!CanForward()) return nullptr;
  return &m_entries[static_cast<size_t>(++m_position)];
}

// ---------------------------------------------------------------------------
// The window

CTableLayoutDlg* CTableLayoutDlg::Find(const CZarqDocument& document) {
  auto found = Windows().find(&document);
  return found == Windows().end() ? nullptr : found->second;
}

CTableLayoutDlg* CTableLayoutDlg::Open(CZarqDocument& document) {
  if (CTableLayoutDlg* window = Find(document)) return window;
  ColumnSets& sets = Sets();
  if (!sets.loaded) {
    sets.loaded = true;
    // Only the collections of the document that opens the first table are asked for their sets.
    // Later documents share the same map, as it is keyed by collection name and not by document.
    for (const CCollection& collection : document.Global().Collections()) {
      TextBuffer bytes;
      const char* name = collection.GetPluralElement();
      if (name && ReadTableLayoutColumns(name, bytes))
        sets.sets[name] = std::string(bytes.GetChars(), static_cast<size_t>(bytes.GetLength()));
    }
  }
  // The column sets go out with the other settings from now on.
  SetTableLayoutColumnsWriter(&CTableLayoutDlg::WriteColumnSets);
  wxWindow* parent = CMainFrame::Get();
  auto* window = new CTableLayoutDlg(document, parent);
  // The entry is made after the constructor has returned, so Find does not yet know the window
  // while its columns and rows are first built.
  Windows()[&document] = window;
  return window;
}

// Builds the toolbar, the check box and the grid before the first BuildColumns and Refill, because
// Refill updates the toolbar and redraws the grid, and a change of current row reads the check
// box.
CTableLayoutDlg::CTableLayoutDlg(CZarqDocument& document, wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1040, 560),
              wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      m_document(document),
      m_global(document.Global()) {
  SetName("TableLayout");
  BuildToolbar();
  auto* panel = new wxPanel(this);
  m_grid = new CGridWindow(panel, kTableGridId);
  m_grid->Grid().SetCallback(this);
  m_grid->Grid().SetStyle(kGridStyleMultiSelect | kGridStyleTabCells, kGridStyleMultiSelect | kGridStyleTabCells);
  m_autoSelect = new wxCheckBox(panel, kTableAutoSelect, ToWxString(KeyText("chkAutoSelect", u"Auto select")));
  m_autoSelect->SetValue(true);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_autoSelect, 0, wxLEFT | wxTOP, 4);
  sizer->Add(m_grid, 1, wxEXPAND | wxALL, 4);
  panel->SetSizer(sizer);

  const RECT& saved = GetSavedSettingsBlock().tableLayoutWindowPosition;
  // A saved rectangle counts only if it is between 200 by 150 and 10000 by 10000 pixels and its
  // top left corner lies on a display. An all-zero block has a width of 0 and so leaves the
  // default size and place, as does a position on a screen that is no longer attached.
  if (saved.right - saved.left >= 200 && saved.bottom - saved.top >= 150 && saved.right - saved.left <= 10000 &&
      saved.bottom - saved.top <= 10000) {
    const wxRect rect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top);
    if (wxDisplay::GetFromPoint(rect.GetTopLeft()) != wxNOT_FOUND) SetSize(rect);
  }

  Bind(wxEVT_TOOL, &CTableLayoutDlg::OnToolbar, this);
  Bind(wxEVT_MENU, &CTableLayoutDlg::OnToolbar, this);
  Bind(wxEVT_ACTIVATE, &CTableLayoutDlg::OnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &CTableLayoutDlg::OnClose, this);
  Bind(wxEVT_CHAR_HOOK, &CTableLayoutDlg::OnCharHook, this);
  Bind(EVT_PICTURE_PREVIEW_CLOSED, &CTableLayoutDlg::OnPicturePreviewClosed, this);
  // Picks up changes made elsewhere, such as in the diagram, by comparing the change counter with
  // the one noted at the last fill. It waits while an editor is open or a grid operation runs,
  // because a refill would replace the rows under them.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    event.Skip();
    if (!m_detached && m_global.GetChangeCounter() != m_fillStamp && !m_grid->Grid().IsEditing() && !m_operation)
      Refill();
  });
  BuildColumns();
  Refill();
}

CTableLayoutDlg::~CTableLayoutDlg() {
  // For a window closed through CloseDocumentToolWindows this returns at once, as Detach has
  // already run there.
  Detach();
  // The grid is a child window and is destroyed after this destructor body, so it must no longer
  // call back into this object.
  m_grid->Grid().SetCallback(nullptr);
}

// Cuts the window off from its document while the document still exists. An open edit is dropped,
// not committed. Afterwards m_detached makes Refill, LivingRow and OnNotify return early, and a
// second call does nothing.
void CTableLayoutDlg::Detach() {
  if (m_detached) return;
  Grid().EndEdit(kGridEndCancel, false);
  // Must come before m_detached is set, since SaveColumnSet does nothing on a detached window.
  SaveColumnSet();
  // The preview may show a picture of this document.
  if (m_previewMine) ClosePicturePreview();
  m_previewMine = false;
  m_detached = true;
  // The flag is already set here, so a notification raised by removing the rows is ignored by
  // OnNotify.
  Grid().DeleteAllRows(true);
  m_rows.clear();
  m_hidden.clear();
  auto found = Windows().find(&m_document);
  if (found != Windows().end() && found->second == this) Windows().erase(found);
}

CGrid& CTableLayoutDlg::Grid() const { return m_grid->Grid(); }

CZarqView* CTableLayoutDlg::View() const {
  // Prefers the active view so that selections and undo act where the user is working, but only if
  // that view shows this document. The result may be null, so callers that need a view must check
  // it.
  if (CZarqView* active = CZarqView::GetActive(); active && active->GetZarqDocument() == &m_document) return active;
  return dynamic_cast<CZarqView*>(m_document.GetFirstView());
}

void CTableLayoutDlg::BuildToolbar() {
  m_toolbar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, kTableToolbarId);
  m_toolbar->AddTool(kTableHyperlinkBack, "Back", wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("HyperlinkBack", u"Back")));
  m_toolbar->AddTool(kTableHyperlinkForward, "Forward",
                     wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("HyperlinkForward", u"Forward")));
  m_toolbar->AddSeparator();
  for (size_t i = 0; i < kKindButtons.size(); ++i) {
    const TableKindButton& button = kKindButtons[i];
    const CCollection* collection = m_global.GetCollection(button.kind);
    // The button's name is the collection's plural display name, else its plural element name,
    // else a question mark.
    const std::u16string name =
        Utf8Or(collection ? collection->GetPluralDisplayName() : nullptr,
               collection && collection->GetPluralElement() ? Utf8ToU16(collection->GetPluralElement()).c_str() : u"?");
    // Looks up the view command that opens the same kind, as a second source for the picture: for
    // kind 200 that is the first command, 511. It stays 0 if no command has this kind.
    int openCommand = 0;
    for (int c = kCmdTableLayoutFirstKind; c <= kCmdTableLayoutLastKind; ++c)
      if (TableLayoutKindOfCommand(c) == button.kind) openCommand = c;
    m_toolbar->AddCheckTool(button.command, ToWxString(name), ButtonBitmap(button.command, openCommand, name),
                            wxNullBitmap, ToWxString(name));
  }
  m_toolbar->AddSeparator();
  m_toolbar->AddCheckTool(kCmdTableLayoutShow, "Table", wxArtProvider::GetBitmap(wxART_REPORT_VIEW, wxART_TOOLBAR, wxSize(16, 16)),
                          wxNullBitmap, ToWxString(CommandName("TableLayoutShow", u"Table Layout")));
  m_toolbar->AddCheckTool(kCmdTableLayoutFindResults, "Results",
                          wxArtProvider::GetBitmap(wxART_LIST_VIEW, wxART_TOOLBAR, wxSize(16, 16)), wxNullBitmap,
                          ToWxString(CommandName("TableLayoutFindResults", u"Find Results")));
  m_toolbar->AddTool(kTableFind, "Find", wxArtProvider::GetBitmap(wxART_FIND, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("Find", u"Find")));
  m_toolbar->AddTool(kTableFindAgain, "Again", wxArtProvider::GetBitmap(wxART_FIND_AND_REPLACE, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("FindAgain", u"Find Again")));
  m_toolbar->AddTool(kTableFindMore, "More", wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("FindMore", u"Find More")));
  m_toolbar->AddTool(kTableFindLess, "Less", wxArtProvider::GetBitmap(wxART_MINUS, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("FindLess", u"Find Less")));
  m_toolbar->AddSeparator();
  m_toolbar->AddTool(kTableShowInDiagram, "Diagram", wxArtProvider::GetBitmap(wxART_GOTO_FIRST, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("ShowInDiagram", u"Show in Diagram")));
  m_toolbar->AddTool(kTableProperties, "Properties", wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("SelectionProperties", u"Properties")));
  m_toolbar->AddTool(kTableDeleteRows, "Delete", wxArtProvider::GetBitmap(wxART_DELETE, wxART_TOOLBAR, wxSize(16, 16)),
                     ToWxString(CommandName("GridSelectionDelete0", u"Delete")));
  {
    wxBitmap preview = MakeCommandBitmap(kTablePictureView);
    if (!preview.IsOk()) preview = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(16, 16));
    m_toolbar->AddCheckTool(kTablePictureView, "Picture", preview, wxNullBitmap,
                            ToWxString(CommandName("PictureView", u"Picture Preview")));
  }
  m_toolbar->AddTool(kTableUndo, "Undo", wxArtProvider::GetBitmap(wxART_UNDO, wxART_TOOLBAR, wxSize(16, 16)), "Undo");
  m_toolbar->AddTool(kTableRedo, "Redo", wxArtProvider::GetBitmap(wxART_REDO, wxART_TOOLBAR, wxSize(16, 16)), "Redo");
  m_toolbar->Realize();
}

namespace {

// No default columns: the plan then holds the custom tags alone.
const ColumnDef kNoDefaultColumns[] = {{0, 0}};

}  // namespace

// Discards the grid's rows and columns and builds the columns for m_kind. The columns are gathered
// from three sources into one list, then inserted, then rearranged by the saved set. The rows are
// gone afterwards, so callers follow with a Refill.
void CTableLayoutDlg::BuildColumns() {
  CGrid& grid = Grid();
  grid.DeleteAllRows(true);
  grid.DeleteAllColumns();
  // Emptied together with the grid's rows, so that the next Refill sees a difference and fills the
  // grid again.
  m_rows.clear();
  CCollection* collection = m_global.GetCollection(m_kind);
  // Noted so that Refill can tell when a property was added to or removed from the kind. It is set
  // to 0 before the early return for a kind without a collection.
  m_builtIdCount = collection ? collection->GetIdCount() : 0;
  if (!collection) return;
  // The kind's default columns first, as the catalogue plans them, then
  // every other property of the kind: those the table edits as text show,
  // the rest start hidden (the header menu shows them); the document's
  // custom tags (an imported file's raw tags: _UID, CHAN.DATE...) come
  // last, so that the kind's own columns, the name first, are in view.
  const GridPlan plan =
      PlanGridColumns(*collection, nullptr, kGridNoPermanentName | kGridNoSavedLayout | kGridNoCustomTags);
  struct Planned {
    const CPropertyDef* definition;
    uint32_t columnFlags;
    std::string title, tip;
    bool fromPlan;
  };
  std::vector<Planned> planned;
  // The ids already planned. The first source to name a property wins, so a default column keeps
  // its planned width and title when the property turns up again among the built-in ones.
  std::unordered_set<int32_t> seen;
  for (const GridColumnPlan& column : plan.columns)
    if (column.definition && seen.insert(column.definition->GetId()).second)
      planned.push_back({column.definition, column.columnFlags, column.title, column.tip, true});
  PtrArray builtIn;
  collection->ListBuiltIn(builtIn);
  for (void* item : builtIn) {
    const auto* definition = static_cast<const CPropertyDef*>(item);
    // The group test comes before the insertion, so a group's id is never entered in the set.
    if (!definition || definition->IsGroup() || !seen.insert(definition->GetId()).second) continue;
    const char* display = definition->GetDisplayName();
    const char* description = definition->GetDescription();
    // The identity and link address are kept, never read in a table.
    const std::string_view name = definition->GetName();
    const bool shown = IsEditableAsText(*definition) && name != "zqID" && name != "Href";
    planned.push_back({definition, shown ? 0u : kGridColHidden,
                       display ? display : definition->GetName(), description ? description : "", false});
  }
  // The loop runs over a member of the returned temporary, which the language keeps alive until
  // the loop ends.
  for (const GridColumnPlan& column :
       PlanGridColumns(*collection, kNoDefaultColumns, kGridNoPermanentName | kGridNoSavedLayout).columns)
    if (column.definition && seen.insert(column.definition->GetId()).second)
      planned.push_back({column.definition, column.columnFlags, column.title, column.tip, true});
  int32_t index = 0;
  for (const Planned& column : planned) {
    const CPropertyDef& definition = *column.definition;
    GridColumnDesc desc;
    desc.mask = kGridColDescId | kGridColDescFlags | kGridColDescHeader | kGridColDescWidth | kGridColDescDescription |
                kGridColDescValue1;
    desc.id = definition.GetId();
    // Key names point into the built-in tables, which live as long as the
    // program; a custom tag's name may go while the column stands.
    if (definition.GetId() < collection->GetBuiltInBound()) {
      desc.mask |= kGridColDescKeyName;
      desc.keyName = definition.GetName();
    }
    // Header and description point into the planned list, which is not changed while this loop
    // runs.
    desc.header = column.title.c_str();
    desc.description = column.tip.c_str();
    desc.value1 = definition.IsCustom() ? 1 : 0;
    // The plan's words carry a width in dialog units in their low bits.
    const uint32_t units = column.fromPlan ? (column.columnFlags & 0xFFFF) : 0;
    // A plan width of 0, like that of a column that comes from the built-in list, gives 110
    // pixels. A non-zero one is passed on in dialog units, so it follows the font size.
    desc.widthWord = units ? GridWidthWord(kGridWidthDialogUnits, units) : GridWidthWord(kGridWidthPixels, 110);
    // The mask names the bits this call sets, and the value below gives their state. A bit in the
    // mask but not in the value is therefore cleared.
    desc.flagsMask = kGridColKindMask | kGridColReadOnly | kGridColSortKeyMask | kGridColHidden;
    desc.flagsValue = column.columnFlags & kGridColHidden;
    bool multi = false;
    // The link test comes before the text test on purpose: an e-mail address may be plain text,
    // but as a link its column is read-only and a click opens it.
    if (IsTableLinkColumn(m_kind, definition, &multi)) {
      desc.flagsValue |= ((multi ? kGridCellMultiLink : kGridCellLink) << kGridColKindShift) | kGridColReadOnly;
    } else if (IsEditableAsText(definition)) {
      desc.flagsValue |= kGridCellEdit << kGridColKindShift;
      desc.mask |= kGridColDescEditor;
      desc.editor = &GridEditEditorFactory;
    } else {
      desc.flagsValue |= kGridColReadOnly;
    }
    // Sorting asks GetCellData for its keys, in the same way as for the shown text.
    desc.flagsValue |= kGridSortKeyCallback;
    grid.InsertColumn(index++, &desc);
  }
  // The kind's saved set: order, widths, hidden columns. A damaged one
  // reads as nothing and the defaults stay.
  const char* name = collection->GetPluralElement();
  auto saved = name ? Sets().sets.find(name) : Sets().sets.end();
  if (saved != Sets().sets.end()) {
    TextBuffer bytes;
    bytes.Assign(saved->second.data(), static_cast<int32_t>(saved->second.size()));
    GridLayoutSource source;
    source.buffer = &bytes;
    grid.LoadLayout(source);
  }
  grid.Relayout();
  m_grid->Refresh();
}

// Stores the current layout in memory under the name of the current kind; the settings get it
// later through WriteColumnSets. It must run before m_kind changes, or the layout would be filed
// under the wrong kind. A grid without columns is not saved, so it can't overwrite a good set.
void CTableLayoutDlg::SaveColumnSet() {
  if (m_detached) return;
  CCollection* collection = m_global.GetCollection(m_kind);
  if (!collection || !collection->GetPluralElement() || Grid().GetColumnCount() == 0) return;
  TextBuffer bytes;
  Grid().SaveLayout(kGridLayoutProgramMask, bytes);
  Sets().sets[collection->GetPluralElement()] = std::string(bytes.GetChars(), static_cast<size_t>(bytes.GetLength()));
}

// Static because the settings call it without a window. It writes what SaveColumnSet has stored so
// far: the layouts kept at a switch of kind, when the window lost focus, and when it was closed or
// detached.
void CTableLayoutDlg::WriteColumnSets() {
  for (const auto& [name, bytes] : Sets().sets)
    WriteTableLayoutColumns(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void CTableLayoutDlg::ReloadColumnSets() {
  // The sets are read again by the next Open that creates a window; an Open that finds an existing
  // window returns before that.
  Sets().loaded = false;
  Sets().sets.clear();
}

// Returns true if the window shows the kind afterwards, including when it did already, in which
// case nothing is refilled. It refuses during an edit or a grid operation and for a kind without a
// collection. Changing the kind also brings back hidden rows.
bool CTableLayoutDlg::SwitchKind(int32_t kind) {
  if (Grid().IsEditing() || m_operation) return false;
  if (!m_global.GetCollection(kind)) return false;
  if (kind == m_kind) return true;
  SaveColumnSet();
  m_kind = kind;
  m_hidden.clear();
  BuildColumns();
  Refill();
  return true;
}

// Switches between all objects of the kind and only those among the find results. A real change
// forgets the hidden rows; a call with the current mode does nothing, so a caller that wants fresh
// rows must call Refill itself.
void CTableLayoutDlg::SetFindResultsMode(bool on) {
  if (Grid().IsEditing() || m_operation) return;
  if (on == m_findMode) return;
  m_findMode = on;
  m_hidden.clear();
  Refill();
}

void CTableLayoutDlg::ShowKind(int32_t kind) {
  // The result is not looked at: even when the switch is refused because of an open edit, the
  // window is still brought to the front.
  SwitchKind(kind);
  Iconize(false);
  Show();
  Raise();
}

void CTableLayoutDlg::ShowFindResults(bool on) {
  // If the mode does not change, SetFindResultsMode would return early, yet the results may be
  // new, so the rows are refilled directly.
  if (on != m_findMode) SetFindResultsMode(on);
  else Refill();
  // The results show in the first kind that has some.
  if (on && RowObjects().empty()) {
    PtrArray results;
    GetFindResults(m_global).GetObjects(m_global, results);
    if (!results.IsEmpty()) SwitchKind(static_cast<IRuntimeObject*>(results.GetAt(0))->GetTypeCode());
  }
  Iconize(false);
  Show();
  Raise();
}

// Makes the rows agree with the document, the find results and the hidden list. It can be called
// at any time: it does nothing on a detached window or during an edit, and replaces the grid's
// rows only if the listing differs.
void CTableLayoutDlg::Refill() {
  if (m_detached || Grid().IsEditing()) return;
  // The kind's catalogue changed (a custom tag added, deleted or brought
  // back by undo): the columns are built again.
  if (const CCollection* collection = m_global.GetCollection(m_kind);
      collection && collection->GetIdCount() != m_builtIdCount) {
    BuildColumns();
    m_rows.clear();
  }
  // While this is set, OnCurrentRowChanged does not touch the diagram's selection. Otherwise
  // restoring the current row below could select an object the user had not clicked.
  m_filling = true;
  m_global.UpdateReferences();
  PtrArray objects;
  if (m_findMode) {
    PtrArray results;
    GetFindResults(m_global).GetObjects(m_global, results);
    for (void* item : results)
      if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == m_kind) objects.Add(item);
  } else {
    m_global.GetObjectsOfKind(objects, m_kind);
  }
  std::vector<IRuntimeObject*> rows;
  rows.reserve(static_cast<size_t>(objects.GetCount()));
  std::unordered_set<const void*> hidden(m_hidden.begin(), m_hidden.end());
  for (void* item : objects)
    if (item && (hidden.empty() || !hidden.count(item))) rows.push_back(static_cast<IRuntimeObject*>(item));
  // Taken after UpdateReferences, so that a counter step made there would not set off another
  // refill at the next idle. From here on LivingRow accepts the row data without a check, so the
  // rows must match this state.
  m_fillStamp = m_global.GetChangeCounter();
  // Compares the objects and their order, not their contents. A changed property alone leaves the
  // rows in place, and the Refresh below is enough to show it.
  if (rows != m_rows || Grid().GetRowCount() != static_cast<int32_t>(rows.size())) {
    CGrid& grid = Grid();
    const uintptr_t current = grid.GetCurData();
    const int32_t column = grid.GetCurColumn();
    m_rows = std::move(rows);
    std::vector<uintptr_t> words(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) words[i] = ObjectWord(m_rows[i]);
    grid.DeleteAllRows(false);
    grid.SetCallbackRows(words.data(), static_cast<int32_t>(words.size()));
    // The current row is found again by its object, because its number may have changed. If the
    // object has left the listing, no current row is restored.
    const int32_t row = current ? grid.FindRowByData(&MatchWord, current) : -1;
    if (row >= 0) grid.SetCurrentState(row, row, column, column);
    grid.Relayout();
  }
  m_grid->Refresh();
  m_filling = false;
  m_history.DropGone(m_global);
  // The rows were made again: the preview shows the current row's picture,
  // never one of a row that went.
  if (m_previewMine) FollowPicturePreview();
  UpdateCaption();
  UpdateToolbar();
}

void CTableLayoutDlg::RedrawGrid() { m_grid->Refresh(true); }

std::u16string CTableLayoutDlg::CaptionText() const {
  std::u16string name = m_findMode ? KeyText("FindResults", u"Find Results") : Utf8ToU16(m_document.TitleText());
  const CCollection* collection = m_global.GetCollection(m_kind);
  // "1 Individual", "2 Individuals": the pack's singular for one row.
  const char* display = nullptr;
  // The singular is used for exactly one row, so an empty table reads like "0 Individuals". If the
  // singular is missing, the plural stands in for it.
  if (collection) display = m_rows.size() == 1 ? collection->GetSingularDisplayName() : collection->GetPluralDisplayName();
  if (collection && (!display || !*display)) display = collection->GetPluralDisplayName();
  std::u16string kind = Utf8Or(display, collection ? Utf8ToU16(collection->GetPluralElement()).c_str() : u"");
  return name + u": " + Utf8ToU16(std::to_string(m_rows.size())) + u" " + kind;
}

void CTableLayoutDlg::UpdateCaption() { SetTitle(ToWxString(CaptionText())); }

void CTableLayoutDlg::UpdateToolbar() {
  wxToolBar& bar = *m_toolbar;
  bar.EnableTool(kTableHyperlinkBack, m_history.CanBack());
  // Forward stays enabled at the end of the history too, because there GoForward records the
  // current row instead of moving.
  bar.EnableTool(kTableHyperlinkForward, m_history.CanForward() || m_history.AtEnd());
  for (const TableKindButton& button : kKindButtons) bar.ToggleTool(button.command, button.kind == m_kind);
  bar.ToggleTool(kCmdTableLayoutShow, !m_findMode);
  bar.ToggleTool(kCmdTableLayoutFindResults, m_findMode);
  // Cheap on purpose: this runs at every refill of a table of any size.
  const bool anyResults = !GetFindResults(m_global).IsEmpty();
  bar.EnableTool(kTableFindAgain, anyResults);
  bar.EnableTool(kTableFindMore, anyResults);
  bar.EnableTool(kTableFindLess, anyResults);
  const bool anyRow = Grid().GetCurRow() >= 0 || Grid().GetSelectionCount() > 0;
  bar.EnableTool(kTableShowInDiagram, anyRow);
  bar.EnableTool(kTableDeleteRows, anyRow);
  bar.EnableTool(kTableProperties, anyRow);
  bar.EnableTool(kTableUndo, m_global.History().CanUndo());
  bar.EnableTool(kTableRedo, m_global.History().CanRedo());
  bar.ToggleTool(kTablePictureView, IsPicturePreviewOn());
}

std::vector<IRuntimeObject*> CTableLayoutDlg::RowObjects() const { return m_rows; }

// The one way from row data to an object. Null means that the row can't be used: no data, a
// detached window, or an object that has gone or is of another kind.
IRuntimeObject* CTableLayoutDlg::LivingRow(uintptr_t data) const {
  if (!data || m_detached) return nullptr;
  if (m_global.GetChangeCounter() == m_fillStamp) return reinterpret_cast<IRuntimeObject*>(data);
  // The document changed since the rows were made (they are made again
  // once no edit is open): a row is read only while its object is still
  // one of the document's, of the kind shown. The object itself is never
  // touched before that is known.
  if (m_livingStamp != m_global.GetChangeCounter()) {
    m_living.clear();
    m_living.insert(m_global.DrawnObjects().begin(), m_global.DrawnObjects().end());
    m_living.insert(m_global.OtherObjects().begin(), m_global.OtherObjects().end());
    m_livingStamp = m_global.GetChangeCounter();
  }
  auto* object = reinterpret_cast<IRuntimeObject*>(data);
  if (!m_living.count(object) || object->GetTypeCode() != m_kind) return nullptr;
  return object;
}

// Gives the selected rows' objects, or the current row's if nothing is selected. Rows whose
// objects are gone are left out, so the result can be shorter than the selection or empty.
std::vector<IRuntimeObject*> CTableLayoutDlg::SelectedObjects() const {
  std::vector<IRuntimeObject*> out;
  std::vector<uintptr_t> selected;
  Grid().GetSelected(&selected);
  if (selected.empty() && Grid().GetCurRow() >= 0) selected.push_back(Grid().GetCurData());
  for (uintptr_t word : selected)
    if (IRuntimeObject* object = LivingRow(word)) out.push_back(object);
  return out;
}

bool CTableLayoutDlg::AcceleratorsActive() const { return !Grid().IsEditing(); }

// --- cells

void CTableLayoutDlg::GetCellData(int32_t code, GridCellContext& cell) {
  if (!cell.row || !cell.column) return;
  IRuntimeObject* object = LivingRow(cell.row->data);
  // A cell whose object is gone stays unanswered; its old address is not read.
  if (!object) return;
  if (code == kGridCellDataText || code == kGridCellDataSortKey) {
    // The sort key is the display text itself, so rows sort by what the user sees.
    TextBuffer text;
    m_global.GetPropertyText(*object, cell.column->id, kTextExportDisplayFlags, text);
    cell.text.Assign(text.GetChars(), text.GetLength());
    cell.answered = true;
  }
}

// --- editing and the grid's notifications

bool CTableLayoutDlg::IsReadOnlyRefused() {
  CZarqView* view = View();
  // Without a view nothing is refused.
  return view && view->IsReadOnlyRefused();
}

intptr_t CTableLayoutDlg::BeginCellEdit(const GridNotify& notify) {
  // A protected document takes no edit: the editor closes before a key
  // reaches it. Inside a grid operation the operation was refused already.
  if (!m_operation && IsReadOnlyRefused()) return notify.result & ~intptr_t{kGridEditShow | kGridEditKeep};
  // The row's object by identity: the document may change in another
  // window while the editor stays open.
  m_editRow = {};
  if (IRuntimeObject* object = LivingRow(notify.rowData))
    m_editRow = TableLayoutHistory::Entry{object, object->GetTypeCode(), ObjectIdText(object), m_kind, 0};
  return notify.result;
}

intptr_t CTableLayoutDlg::EndCellEdit(const GridNotify& notify, bool commit) {
  // Takes the remembered row and clears the member in one step, so a cancelled edit can't leave it
  // behind for the next one.
  const TableLayoutHistory::Entry row = std::exchange(m_editRow, {});
  if (!commit || !notify.editor) return 0;
  // The object the edit began on, while it is still one of the document's
  // (other windows may have changed the document meanwhile).
  IRuntimeObject* object = LivingRow(notify.rowData);
  if (object && row.object && object == row.object && !row.id.empty()) {
    // The same memory may hold a new object of the kind: its ID tells.
    const std::u16string id = ObjectIdText(object);
    // Both IDs must be non-empty to be compared. An object without an ID is judged by its address
    // and kind alone.
    if (!id.empty() && id != row.id) object = nullptr;
  }
  if (!object) {
    // Said, never dropped without a word.
    const CCollection* collection = m_global.GetCollection(m_kind);
    const char* singular = collection ? collection->GetSingularDisplayName() : nullptr;
    const std::u16string what = singular && *singular ? Utf8ToU16(singular) : u"object";
    AppMessageBox(MB_ICONWARNING,
                  ReplaceFirst(KeyText("msgTableRowGone",
                                       u"The {0} of this row was deleted meanwhile: the cell's change was not made."),
                               u"{0}", what));
    return 0;
  }
  // The protection may have come while the editor was open.
  if (!m_operation && IsReadOnlyRefused()) return 0;
  // The step opens only now, around the change itself: an editor left open
  // while the user works in another window holds no transaction that the
  // diagram's own edits would fall into.
  const GridColumn* column = Grid().ColumnAt(notify.columnNumber);
  std::u16string name;
  if (column) AppendPackedToWide(name, GetPacked(column->header));
  const std::u16string description = ReplaceFirst(CommandName("GridEditCell0", u"Edit Cell '{0}'"), u"{0}", name);
  // The step's key: the kind and the property, side by side in one word.
  const intptr_t key = static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(m_kind)) << 32) |
                                             static_cast<uint32_t>(notify.columnId));
  TextBuffer packed;
  const std::u16string text = notify.editor->GetText();
  SetPackedFromWide(packed, text.c_str());
  PropertyValue value;
  value.SetText(GetPacked(packed), kPvTextRaw);
  UndoHistory& history = m_global.History();
  history.BeginTransaction(description, key);
  // A result of 0 counts as a change. Anything else ends the transaction as not changed, so that
  // retyping the same text does not mark the document as modified.
  const bool changed = SetPropertyUndoable(*object, notify.columnId, value, kPropFlagTyped) == 0;
  history.EndTransactionIf(View(), changed);
  // Within a paste, erase or replace this is left to EndOperation, which marks the document once
  // for the whole run.
  if (changed && !m_operation) m_global.SetModified();
  // The cell shows the property as the object now holds it.
  return 0;
}

// Opens one transaction around the many cell changes of a grid operation, so that they are undone
// together. m_operation is both the command and the sign that one is running, so the command must
// not be 0; a second begin during a run is ignored.
void CTableLayoutDlg::BeginOperation(intptr_t command) {
  if (m_operation) return;
  m_operation = command;
  const char16_t* english = u"Find and Replace";
  if (command == kGridArgPaste) english = u"Paste";
  else if (command == kGridArgEraseColumn) english = u"Erase Column";
  const char* key = command == kGridArgPaste ? "GridPaste" : command == kGridArgEraseColumn ? "GridColumnErase" : "GridFindAndReplaceText";
  const std::u16string name = CommandName(key, english);
  m_global.History().BeginTransaction(name, command);
  const std::u16string status =
      ReplaceFirst(KeyText("msgPressEscapeToAbort", u"Press the Escape key to abort the '#A' operation..."),
                   u"#A", name);
  ::SetStatusText(status.c_str());
}

void CTableLayoutDlg::EndOperation() {
  if (!m_operation) return;
  // Cleared before the refill and the row update below, because OnCurrentRowChanged leaves the
  // diagram alone while an operation is set.
  m_operation = 0;
  const bool aborted = Grid().EscapeStopped();
  if (aborted) {
    // Escape cancels the whole transaction, including the cells already changed, and the document
    // is not marked as modified.
    m_global.History().CancelTransaction(View());
  } else {
    m_global.History().EndTransaction(View());
    m_global.SetModified();
  }
  ClearStatusText();
  m_global.UpdateReferences();
  m_grid->SetFocus();
  Refill();
  OnCurrentRowChanged();
}

void CTableLayoutDlg::OnCurrentRowChanged() {
  UpdateToolbar();
  // The preview follows even when automatic selection is switched off; the check box governs only
  // the selection in the diagram.
  if (!m_filling) FollowPicturePreview();
  if (m_filling || m_operation || !m_autoSelect->GetValue()) return;
  ShowSelectedInDiagram();
}

// Receives the grid's events. The answer depends on the code: the edit and menu events return
// flags based on notify.result, a refused operation returns -1, and unknown codes return the
// result unchanged.
intptr_t CTableLayoutDlg::OnNotify(GridNotify& notify) {
  if (m_detached) return notify.result;
  switch (notify.code) {
    case GN_EDITORCREATED:
      return BeginCellEdit(notify);
    case GN_ENDEDITCOMMIT:
      return EndCellEdit(notify, true);
    case GN_ENDEDITCANCEL:
      return EndCellEdit(notify, false);
    case GN_MULTICHANGEBEGIN:
      // Paste, erase and replace change the document; a search that only
      // finds (a find-replace without replacement) does not.
      if ((notify.argA != kGridArgFindReplace || notify.argB != 0) && IsReadOnlyRefused()) return -1;
      BeginOperation(notify.argA);
      return 0;
    case GN_MULTICHANGEEND:
      EndOperation();
      return 0;
    case GN_CURCELLCHANGED:
      OnCurrentRowChanged();
      return 0;
    case GN_LINKCLICKED: {
      IRuntimeObject* object = LivingRow(notify.rowData);
      if (!object) return 0;
      const TableLinkTarget link = ResolveTableLink(*object, notify.columnId, static_cast<int32_t>(notify.argA));
      switch (link.open) {
        case TableLinkTarget::Open::kMail: SendMail(link.address); return 0;
        case TableLinkTarget::Open::kWeb: OpenUrl(link.address); return 0;
        case TableLinkTarget::Open::kSourceUrl:
          if (auto* source = dynamic_cast<CSourceCitation*>(object)) source->OpenUrl();
          return 0;
        case TableLinkTarget::Open::kNone: break;
      }
      IRuntimeObject* target = link.object;
      if (!target) return 0;
      // The starting row is recorded only at the end of the history or when it is empty. After
      // going back it is already the current entry: with A, B, C and the position on B, a link to
      // D leaves A, B, D.
      if (m_history.AtEnd() || m_history.Size() == 0) m_history.Record(object, m_kind, Grid().GetCurColumn());
      const int32_t targetType = target->GetTypeCode();
      const std::u16string targetId = ObjectIdText(target);
      // Deferred until the grid has finished with the click, because the jump may replace all rows
      // and columns. Type and ID are captured by value so that the check does not have to read the
      // object first.
      CallAfter([this, target, targetType, targetId] {
        // The target is checked again: the document may have changed.
        if (m_detached || !IsSameLivingObject(m_global, target, targetType, targetId)) return;
        if (GoToObject(target, 0)) {
          // GoToObject has switched the window to the target's kind by now, so m_kind is the kind
          // to store.
          m_history.Record(target, m_kind, Grid().GetCurColumn());
          UpdateToolbar();
        }
      });
      return 0;
    }
    case GN_CELLMENU:
      if (auto* menu = reinterpret_cast<wxMenu*>(notify.argA)) {
        const CCollection* collection = m_global.GetCollection(m_kind);
        const std::u16string plural = Utf8Or(collection ? collection->GetPluralDisplayName() : nullptr, u"Objects");
        const std::u16string singular = Utf8Or(collection ? collection->GetSingularDisplayName() : nullptr, u"Object");
        const bool several = Grid().GetSelectionCount() > 1;
        menu->AppendSeparator();
        menu->Append(kTableDeleteRows, ToWxString(ReplaceFirst(CommandName("GridSelectionDelete0", u"Delete {0}"),
                                                               u"{0}", several ? plural : singular)));
        menu->Append(kTableHideRowsItem, ToWxString(CommandName("GridSelectionHide0", u"Hide")));
        // The item is offered only if the selected records can be merged, so the check is made
        // each time the menu opens.
        if (CanConsolidate())
          menu->Append(kTableConsolidateRows,
                       ToWxString(ReplaceFirst(CommandName("GridSelectionConsolidate0", u"Consolidate {0}"), u"{0}",
                                               plural)));
        menu->Append(kTableShowInDiagram, ToWxString(CommandName("ShowInDiagram", u"Show in Diagram")));
        menu->Append(kTableProperties, ToWxString(CommandName("SelectionProperties", u"Properties")));
        AppendKindSubmenu(*menu);
      }
      return notify.result | kGridMenuPaste;
    case GN_HEADERMENU: {
      // Remembered because the menu's command arrives later as GN_COMMAND, which takes the column
      // from here.
      m_headerColumnId = notify.columnId;
      const CCollection* collection = m_global.GetCollection(m_kind);
      auto* menu = reinterpret_cast<wxMenu*>(notify.argA);
      // A custom tag's column offers to delete the tag from the document.
      if (menu && collection && notify.columnId >= collection->GetBuiltInBound()) {
        if (const CPropertyDef* tag = collection->GetCustomTag(notify.columnId)) {
          menu->AppendSeparator();
          menu->Append(kTableDeleteCustomTag,
                       ToWxString(ReplaceFirst(CommandName("GridColumnDeleteCustomTag0", u"Delete custom tag '{0}'"),
                                               u"{0}", Utf8ToU16(tag->GetName()))));
        }
      }
      return notify.result | kGridMenuMove;
    }
    // Commands from the cell and header menus arrive here with their number in argB. Those that
    // may open a dialog or rebuild the columns are put off with CallAfter, so that the grid's menu
    // handling ends first.
    case GN_COMMAND:
      if (notify.argB == kTableHideRows || notify.argB == kTableHideRowsItem) HideSelectedRows();
      else if (notify.argB == kTableDeleteRows) DeleteSelectedRows();
      else if (notify.argB == kTableShowInDiagram) ShowSelectedInDiagram();
      else if (notify.argB == kTableConsolidateRows) CallAfter([this] { ConsolidateSelectedRows(); });
      else if (notify.argB == kTableProperties) CallAfter([this] { ShowSelectedProperties(); });
      else if (IsRowCommand(static_cast<int>(notify.argB))) {
        // Some open a dialog: they run once the menu has gone.
        const int command = static_cast<int>(notify.argB);
        CallAfter([this, command] { RunRowCommand(command); });
      }
      else if (notify.argB == kTableDeleteCustomTag) {
        // Copied for the deferred call, since another header menu could change the member before
        // it runs.
        const int32_t id = m_headerColumnId;
        CallAfter([this, id] { DeleteCustomTag(id); });
      }
      return 0;
    default:
      return notify.result;
  }
}

// --- row operations

void CTableLayoutDlg::DeleteSelectedRows() {
  if (Grid().IsEditing() || m_operation) return;
  const std::vector<IRuntimeObject*> objects = SelectedObjects();
  if (objects.empty() || IsReadOnlyRefused()) return;
  const CCollection* collection = m_global.GetCollection(m_kind);
  const std::u16string kindName =
      objects.size() > 1 ? Utf8Or(collection ? collection->GetPluralDisplayName() : nullptr, u"Objects")
                         : Utf8Or(collection ? collection->GetSingularDisplayName() : nullptr, u"Object");
  PtrArray list;
  for (IRuntimeObject* object : objects) list.Add(object);
  CZarqView* view = View();
  UndoHistory& history = m_global.History();
  history.BeginTransaction(ReplaceFirst(CommandName("GridSelectionDelete0", u"Delete {0}"), u"{0}", kindName),
                           kTableDeleteRows);
  m_global.DeleteObjects(list, view);
  history.EndTransaction(view);
  m_global.SetModified();
  Refill();
}

void CTableLayoutDlg::HideSelectedRows() {
  if (Grid().IsEditing() || m_operation) return;
  // Hiding lasts until the kind or the find mode changes. It affects only this listing and makes
  // no undo step.
  for (IRuntimeObject* object : SelectedObjects()) m_hidden.push_back(object);
  m_rows.clear();  // the listing changes though the document did not
  Refill();
}

bool CTableLayoutDlg::CanConsolidate() const {
  // The selection is counted first because SelectedObjects falls back to the current row. The
  // second test is needed as well: of two selected rows one may have lost its object.
  if (Grid().IsEditing() || m_operation || Grid().GetSelectionCount() < 2) return false;
  const std::vector<IRuntimeObject*> objects = SelectedObjects();
  return objects.size() >= 2 &&
         std::all_of(objects.begin(), objects.end(), [](IRuntimeObject* o) { return o->IsMergeable(); });
}

bool CTableLayoutDlg::ConsolidateSelectedRows() {
  if (!CanConsolidate() || IsReadOnlyRefused()) return false;
  const std::vector<IRuntimeObject*> objects = SelectedObjects();
  // The records merge into the one of the row clicked last.
  IRuntimeObject* keep = LivingRow(Grid().GetCurData());
  // The current row may lie outside the selection, or its object may be gone. Then the first
  // selected object is kept instead.
  if (!keep || std::find(objects.begin(), objects.end(), keep) == objects.end()) keep = objects.front();
  const CCollection* collection = m_global.GetCollection(m_kind);
  const std::u16string plural = Utf8Or(collection ? collection->GetPluralDisplayName() : nullptr, u"Objects");
  CZarqView* view = View();
  UndoHistory& history = m_global.History();
  history.BeginTransaction(ReplaceFirst(CommandName("GridSelectionConsolidate0", u"Consolidate {0}"), u"{0}", plural),
                           kTableConsolidateRows);
  for (IRuntimeObject* object : objects) {
    // A record an earlier replacement took with it is gone already.
    if (object == keep || !IsSameLivingObject(m_global, object, object->GetTypeCode(), ObjectIdText(object))) continue;
    m_global.ReplaceObject(view, object, keep);
  }
  history.EndTransaction(view);
  m_global.SetModified();
  Refill();
  return true;
}

void CTableLayoutDlg::ShowSelectedProperties() {
  if (Grid().IsEditing() || m_operation) return;
  IRuntimeObject* object = LivingRow(Grid().GetCurData());
  if (!object) {
    const std::vector<IRuntimeObject*> selected = SelectedObjects();
    if (!selected.empty()) object = selected.front();
  }
  // The properties sheet needs a CZarqObject, so an object that does not answer to that kind opens
  // nothing.
  auto* sheetObject = object ? static_cast<CZarqObject*>(object->QueryKind(kKindZarqObject)) : nullptr;
  // The sheet changes what it shows: refused on a protected document, as
  // the diagram's Properties is.
  if (sheetObject && !IsReadOnlyRefused()) {
    const int answer = sheetObject->ShowProperties(0, this, nullptr);
    if (answer == kSheetOk) m_global.SetModified();
    // Runs whatever the answer was; only an OK marks the document as modified.
    Refill();
  }
  m_grid->SetFocus();
}

bool CTableLayoutDlg::DeleteCustomTag(int32_t propertyId) {
  if (Grid().IsEditing() || m_operation) return false;
  CCollection* collection = m_global.GetCollection(m_kind);
  // Ids below the bound belong to built-in properties and can't be deleted.
  if (!collection || propertyId < collection->GetBuiltInBound()) return false;
  const CPropertyDef* tag = collection->GetCustomTag(propertyId);
  if (!tag || IsReadOnlyRefused()) return false;
  const std::u16string name = Utf8ToU16(tag->GetName());
  CZarqView* view = View();
  UndoHistory& history = m_global.History();
  // The model's own step goes inside this one, which carries the name.
  history.BeginTransaction(ReplaceFirst(CommandName("GridColumnDeleteCustomTag0", u"Delete custom tag '{0}'"), u"{0}", name),
                           kTableDeleteCustomTag);
  const bool deleted =
      m_global.DeleteCustomTagColumn(m_kind, propertyId - collection->GetBuiltInBound(), view) == 1;
  history.EndTransactionIf(view, deleted);
  if (!deleted) return false;
  // The columns after the tag's moved down one id: the set saved for the
  // kind no longer matches them.
  if (const char* element = collection->GetPluralElement()) Sets().sets.erase(element);
  BuildColumns();
  m_rows.clear();
  Refill();
  return true;
}

void CTableLayoutDlg::ShowSelectedInDiagram() {
  CZarqView* view = View();
  if (!view) return;
  PtrArray drawn;
  // Objects that are not drawn are passed over. If none is left, the diagram keeps the selection
  // it has.
  for (IRuntimeObject* object : SelectedObjects())
    if (IRuntimeObject* d = object->QueryKind(kKindDrawObject)) drawn.Add(d);
  if (!drawn.IsEmpty()) view->SelectObjects(drawn, true);
}

// Makes the object's row current, changing the kind and leaving the find results if need be. It
// returns false if an edit is open, the kind can't be shown, or the row is not listed, as with a
// row hidden in the full listing.
bool CTableLayoutDlg::GoToObject(IRuntimeObject* object, int32_t column) {
  if (!object || Grid().IsEditing()) return false;
  if (!SwitchKind(object->GetTypeCode())) return false;
  // SwitchKind does nothing for the current kind, so the rows may still be older than the document
  // here.
  Refill();
  int32_t row = Grid().FindRowByData(&MatchWord, ObjectWord(object));
  if (row < 0 && m_findMode) {
    // Not among the results: the whole kind lists it.
    SetFindResultsMode(false);
    row = Grid().FindRowByData(&MatchWord, ObjectWord(object));
  }
  if (row < 0) return false;
  // A negative column becomes 0.
  m_grid->SetCurCell(row, std::max(column, 0), kGridMoveScrollCell);
  return true;
}

void CTableLayoutDlg::GoBack() {
  m_history.DropGone(m_global);
  // Object and column are passed by value, which matters: the refill inside GoToObject swaps the
  // history's vector, and the entry pointer does not outlive that. The position stays moved even
  // if the jump fails.
  if (const TableLayoutHistory::Entry* entry = m_history.Back()) GoToObject(entry->object, entry->column);
  UpdateToolbar();
}

void CTableLayoutDlg::GoForward() {
  m_history.DropGone(m_global);
  // At the end, forward first records where the user is.
  if (m_history.AtEnd()) {
    if (IRuntimeObject* current = LivingRow(Grid().GetCurData()))
      m_history.Record(current, m_kind, Grid().GetCurColumn());
  } else if (const TableLayoutHistory::Entry* entry = m_history.Forward()) {
    GoToObject(entry->object, entry->column);
  }
  UpdateToolbar();
}

// --- find results

void CTableLayoutDlg::SetFindResults(const PtrArray& objects) {
  GetFindResults(m_global).Apply(m_global, objects, FindResultMode::kNew);
  // Forgets the listed rows so that the refill builds them again. The same holds for adding to and
  // subtracting from the results.
  m_rows.clear();
  ShowFindResults(true);
}

void CTableLayoutDlg::AppendFindResults(const PtrArray& objects) {
  GetFindResults(m_global).Apply(m_global, objects, FindResultMode::kAppend);
  m_rows.clear();
  ShowFindResults(true);
}

void CTableLayoutDlg::SubtractFindResults(const PtrArray& objects) {
  GetFindResults(m_global).Apply(m_global, objects, FindResultMode::kSubtract);
  m_rows.clear();
  ShowFindResults(true);
}

void CTableLayoutDlg::RunFind(int command) {
  CZarqView* view = View();
  if (!view || Grid().IsEditing()) return;
  // "Again", "more" and "less" only preset the dialog; what the user leaves
  // ticked decides.
  const FindPreset preset = command == kTableFindAgain  ? FindPreset::kAgain
                            : command == kTableFindMore ? FindPreset::kMore
                            : command == kTableFindLess ? FindPreset::kLess
                                                        : FindPreset::kFind;
  ShowFindDialog(*view, preset);
}

// --- commands

void CTableLayoutDlg::OnToolbar(wxCommandEvent& event) {
  const int id = GridCommandOfMenuId(event.GetId());
  // Kind buttons are tested first, so 525 switches the kind here and does not go on to the other
  // commands.
  if (const int32_t kind = TableLayoutKindOfButton(id)) {
    SwitchKind(kind);
    // A click flips a check button by itself. This sets the buttons back to the real state when
    // the switch was refused or the shown kind was clicked again.
    UpdateToolbar();
    return;
  }
  if (IsRowCommand(id)) {
    RunRowCommand(id);
    return;
  }
  switch (id) {
    case kTableHyperlinkBack: GoBack(); return;
    case kTableHyperlinkForward: GoForward(); return;
    case kCmdTableLayoutShow: SetFindResultsMode(false); UpdateToolbar(); return;
    case kCmdTableLayoutFindResults: SetFindResultsMode(true); UpdateToolbar(); return;
    case kTableFind:
    case kTableFindAgain:
    case kTableFindMore:
    case kTableFindLess: RunFind(id); return;
    case kTableShowInDiagram: ShowSelectedInDiagram(); return;
    case kTableDeleteRows: DeleteSelectedRows(); return;
    case kTableHideRows: HideSelectedRows(); return;
    case kTableProperties: ShowSelectedProperties(); return;
    case kTableConsolidateRows: ConsolidateSelectedRows(); return;
    case kTablePictureView: SetPicturePreviewOn(!IsPicturePreviewOn()); return;
    case kTableUndo:
    case kTableRedo:
      // History steps are held back during an edit or a grid operation, because the grid's own
      // transaction may be open. After the step the rows are refilled at once without waiting for
      // idle.
      if (!Grid().IsEditing() && !m_operation && !IsReadOnlyRefused()) {
        PtrArray affected;
        if (id == kTableUndo && m_global.History().CanUndo()) m_global.History().Undo(View(), affected);
        if (id == kTableRedo && m_global.History().CanRedo()) m_global.History().Redo(View(), affected);
        Refill();
      }
      return;
    default: event.Skip();
  }
}

void CTableLayoutDlg::OnActivate(wxActivateEvent& event) {
  event.Skip();
  if (event.GetActive()) return;
  // Losing focus is one of the points where the layout is kept, so settings written while the
  // window stays open still hold recent widths and order.
  SaveColumnSet();
  // A hidden or minimised window has no useful rectangle, so the last good one stays. It is stored
  // as edges: a window at (100, 80) of 1040 by 560 gives 100, 80, 1140, 640.
  if (IsShown() && !IsIconized()) {
    const wxRect r = GetRect();
    GetSavedSettingsBlock().tableLayoutWindowPosition = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  }
}

void CTableLayoutDlg::OnClose(wxCloseEvent& event) {
  // The window stays with the document: closing hides it.
  if (event.CanVeto() && !m_detached) {
    // Closing commits an open edit, whereas Detach cancels it.
    Grid().EndEdit(kGridEndCommit, false);
    SaveColumnSet();
    if (m_previewMine) ClosePicturePreview();
    m_previewMine = false;
    Hide();
    event.Veto();
    return;
  }
  // If the close can't be vetoed, or the document is gone, the default handling destroys the
  // frame.
  event.Skip();
}

void CTableLayoutDlg::OnCharHook(wxKeyEvent& event) {
  // While a cell is being edited its keys are the editor's.
  if (!AcceleratorsActive()) {
    event.Skip();
    return;
  }
  // The modifiers must match exactly, so Ctrl+Shift+Z is not taken as undo. Keys handled here are
  // not skipped and so never reach the grid.
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'Z') {
    wxCommandEvent undo(wxEVT_MENU, kTableUndo);
    OnToolbar(undo);
    return;
  }
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'Y') {
    wxCommandEvent redo(wxEVT_MENU, kTableRedo);
    OnToolbar(redo);
    return;
  }
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'F') {
    RunFind(kTableFind);
    return;
  }
  if (event.GetKeyCode() == WXK_DELETE && event.GetModifiers() == wxMOD_SHIFT) {
    DeleteSelectedRows();
    return;
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// The view's commands

namespace {

// The document's table window, opened (or brought up) for a command.
CTableLayoutDlg* OpenTable(CZarqView& view) {
  CZarqDocument* document = view.GetZarqDocument();
  return document ? CTableLayoutDlg::Open(*document) : nullptr;
}

bool RunTableLayoutShow(CZarqView& view, int32_t) {
  CTableLayoutDlg* window = OpenTable(view);
  if (window) window->ShowFindResults(false);
  return window != nullptr;
}

bool RunTableLayoutFindResults(CZarqView& view, int32_t) {
  CTableLayoutDlg* window = OpenTable(view);
  if (window) window->ShowFindResults(true);
  return window != nullptr;
}

bool RunTableLayoutKind(CZarqView& view, int32_t command) {
  CTableLayoutDlg* window = OpenTable(view);
  if (!window) return false;
  if (const int32_t kind = TableLayoutKindOfCommand(command)) {
    // Leaving the find results comes first, so that the kind is then listed in full. It also
    // refills the old kind once if the mode was on.
    window->SetFindResultsMode(false);
    window->ShowKind(kind);
  }
  return true;
}

}  // namespace

namespace {

// One per kind, named by its collection (the language's tags translate
// its plural name).
const char* const kTableLayoutKindNames[] = {
    "TableLayoutIndividuals",       "TableLayoutFamilies",           "TableLayoutUnions",
    "TableLayoutTwins",             "TableLayoutEmotionalRelationships", "TableLayoutLabels",
    "TableLayoutShapes",            "TableLayoutHouseholds",         "TableLayoutPictures",
    "TableLayoutPlaces",            "TableLayoutContacts",           "TableLayoutEducations",
    "TableLayoutOccupations",       "TableLayoutSources",            "TableLayoutBookmarks",
    "TableLayoutSocialRelationships", "TableLayoutSocialEntities",   "TableLayoutSecrets",
    "TableLayoutSpecialSymbols",    "TableLayoutPedigreeLinks"};
const MenuLayout kTableLayoutKindsLayout{"AppendTableLayoutMenuItems", kTableLayoutKindNames};

}  // namespace

std::vector<CommandInfo> TableLayoutCommandRows() {
  constexpr EditPolicy kViewOnly = EditPolicy::kViewOnly;
  std::vector<CommandInfo> rows = {
      EditingRow(kCmdTableLayoutShow, "TableLayoutShow", kViewOnly, NeedsNothing, RunTableLayoutShow),
      EditingRow(kCmdTableLayoutFindResults, "TableLayoutFindResults", kViewOnly, NeedsNothing, RunTableLayoutFindResults),
  };
  // The names are indexed like kKindOfCommand, so both arrays must keep the same order: entry 2,
  // "TableLayoutUnions", belongs to command 513 and kind 223. This checks only the count of 20,
  // not the order.
  static_assert(std::size(kTableLayoutKindNames) == kCmdTableLayoutLastKind - kCmdTableLayoutFirstKind + 1);
  for (int command = kCmdTableLayoutFirstKind; command <= kCmdTableLayoutLastKind; ++command)
    rows.push_back(EditingRow(command, kTableLayoutKindNames[command - kCmdTableLayoutFirstKind], kViewOnly,
                              NeedsNothing, RunTableLayoutKind, nullptr, {.textOfData = true}));
  return rows;
}

namespace {

const MenuLayout kTableLayoutShowLayout{"AppendTableLayoutMenuItems", {{"TableLayoutShow"}, {"TableLayoutFindResults"},
                                                                       kMenuSeparator}};

}  // namespace

void AppendTableLayoutMenuItems(wxMenu& menu) {
  AppendMenuLayout(menu, kTableLayoutShowLayout);
  // Names each item after its collection in the static catalogue, so the menu can be built without
  // a document. A command without a collection gives an empty text.
  AppendMenuLayout(menu, kTableLayoutKindsLayout, [](int command) {
    const CCollection* collection = CCollectionSet::Static().GetCollection(TableLayoutKindOfCommand(command));
    if (!collection) return wxString();
    return ToWxString(Utf8Or(collection->GetPluralDisplayName(),
                             Utf8ToU16(collection->GetPluralElement() ? collection->GetPluralElement() : "?").c_str()));
  });
  menu.AppendSeparator();
  AppendProblemSpotterMenuItems(menu);
}

void CloseDocumentToolWindows(CZarqDocument& document) {
  if (CTableLayoutDlg* window = CTableLayoutDlg::Find(document)) {
    // A top-level window is not freed at once by Destroy but a little later, when the document may
    // no longer exist. Everything that needs the document therefore has to happen in Detach first.
    window->Detach();
    window->Destroy();
  }
  CloseProblemSpotter(document);
}

void HideDocumentToolWindows(bool hide) {
  for (const auto& [document, window] : Windows()) {
    if (!window || window->m_detached) continue;
    if (hide) {
      // Remembers which windows were visible, so that restoring the main frame does not bring up
      // one the user had closed.
      window->m_shownBeforeHiding = window->IsShown();
      if (window->m_shownBeforeHiding) window->Hide();
    } else if (window->m_shownBeforeHiding) {
      window->m_shownBeforeHiding = false;
      window->Show();
    }
  }
  HideProblemSpottersWithDocuments(hide);
}

void BindDocumentToolWindows(wxFrame& mainFrame) {
  mainFrame.Bind(wxEVT_ICONIZE, [](wxIconizeEvent& event) {
    // Skipped so that the frame still does its own work for the event.
    event.Skip();
    HideDocumentToolWindows(event.IsIconized());
  });
  if (wxStatusBar* bar = mainFrame.GetStatusBar()) BindProblemPaneDoubleClick(*bar);
}
