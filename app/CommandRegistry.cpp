#include "app/CommandRegistry.h"

#include <wx/aui/auibar.h>
#include <wx/clntdata.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "app/DocumentWindows.h"
#include "app/InPlaceNameEditor.h"
#include "app/MainFrame.h"
#include "app/MouseTool.h"
#include "app/SelectionTool.h"
#include "app/ViewEditCommands.h"
#include "app/ZarqView.h"
#include "controls/Menus.h"
#include "controls/Translation.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "localisation/Translation.h"

namespace {

struct Registry {
  std::vector<CommandInfo> rows;
  std::unordered_map<int, size_t> single;  // id -> row of a single command
  std::vector<size_t> families;            // rows of the data-made families
};

const Registry& TheRegistry() {
  static const Registry registry = [] {
    Registry r;
    for (auto area : {&FrameCommandRows, &DocumentCommandRows, &ViewCommandRows, &DisplayCommandRows,
                      &ExportCommandRows, &PrintCommandRows, &PageCommandRows, &ToolCommandRows, &EditingCommandRows,
                      &TableLayoutCommandRows, &ProblemSpotterCommandRows,
                      &CollaborationCommandRows, &OnlineCommandRows, &TranslationCommandRows})
      for (CommandInfo& row : area()) r.rows.push_back(row);
    for (size_t i = 0; i < r.rows.size(); ++i) {
      if (r.rows[i].last) r.families.push_back(i);
      else r.single.emplace(r.rows[i].id, i);  // the first row of an id wins; the check names the second
    }
    return r;
  }();
  return registry;
}

}  // namespace

const std::vector<CommandInfo>& GetCommandRegistry() { return TheRegistry().rows; }

const CommandInfo* FindRegisteredCommand(int id) {
  const Registry& r = TheRegistry();
  // A single command inside a family's span is the one the id means (the
  // framework's Undo and Redo ids fall among the display formats').
  if (auto it = r.single.find(id); it != r.single.end()) return &r.rows[it->second];
  for (size_t i : r.families)
    if (id >= r.rows[i].id && id <= r.rows[i].last) return &r.rows[i];
  return nullptr;
}

std::vector<std::string> DuplicateCommandIds() {
  std::map<int, std::vector<const CommandInfo*>> byId;
  std::vector<const CommandInfo*> families;
  for (const CommandInfo& row : GetCommandRegistry()) {
    if (row.last) families.push_back(&row);
    else byId[row.id].push_back(&row);
  }
  std::vector<std::string> out;
  // One line per clash: the id, then the names of the rows that claim it.
  auto tell = [&out](int id, std::initializer_list<const CommandInfo*> rows) {
    std::string line = std::to_string(id);
    line += ':';
    for (const CommandInfo* row : rows) {
      line += ' ';
      line += row->name ? row->name : "(no name)";
    }
    out.push_back(std::move(line));
  };
  for (const auto& [id, rows] : byId)
    for (size_t i = 1; i < rows.size(); ++i) tell(id, {rows[0], rows[i]});
  // Two families may not share an id either.
  for (size_t i = 0; i < families.size(); ++i)
    for (size_t j = i + 1; j < families.size(); ++j)
      if (families[i]->id <= families[j]->last && families[j]->id <= families[i]->last)
        tell(std::max(families[i]->id, families[j]->id), {families[i], families[j]});
  return out;
}

CommandInfo EditingRow(int32_t command, const char* name, EditPolicy policy, uint8_t needs, ViewCommandAct act,
                       ViewCommandQuery query, EditOptions options) {
  CommandInfo row{MenuItemId(static_cast<uint32_t>(command)), name, CommandScope::kTool, nullptr, nullptr, policy.undo,
                  policy.readOnly};
  if (needs & (NeedsNoGesture | NeedsIdleTool)) row.scope = CommandScope::kView;
  row.accelerator = options.key;
  row.hidden = options.hidden;
  row.textOfData = options.textOfData;
  row.act = act;
  row.actQuery = query;
  row.needs = needs;
  return row;
}

CommandInfo EditingFamily(int32_t first, int32_t last, const char* name, EditPolicy policy, uint8_t needs,
                          ViewCommandAct act, ViewCommandQuery query, const char* hidden) {
  CommandInfo row = EditingRow(first, name, policy, needs, act, query, {.hidden = hidden});
  row.last = MenuItemId(static_cast<uint32_t>(last));
  return row;
}

// ---------------------------------------------------------------------------
// Texts

wxString MenuTextOf(int id, const wxString& english) {
  const CommandInfo* row = FindRegisteredCommand(id);
  if (!row || !row->name) return english;
  const char* accelerator = nullptr;
  const char* text = GetMenuItemTextAndHint(row->name, &accelerator);
  wxString out = text && *text ? wxString::FromUTF8(text) : english.BeforeFirst('\t');
  if (accelerator && *accelerator) out << '\t' << wxString::FromUTF8(accelerator);
  else if (row->accelerator) out << '\t' << row->accelerator;
  else if (const int tab = english.Find('\t'); tab != wxNOT_FOUND) out << english.Mid(static_cast<size_t>(tab));
  return out;
}

wxMenuItem* AppendCommand(wxMenu& menu, int id, const wxString& english) {
  return menu.Append(id, MenuTextOf(id, english));
}

wxMenuItem* AppendCheckCommand(wxMenu& menu, int id, const wxString& english) {
  return menu.AppendCheckItem(id, MenuTextOf(id, english));
}

const CommandInfo* FindCommandByName(const char* name) {
  static const std::unordered_map<std::string, const CommandInfo*> byName = [] {
    std::unordered_map<std::string, const CommandInfo*> map;
    for (const CommandInfo& row : GetCommandRegistry())
      if (row.name && !row.last) map.emplace(row.name, &row);
    return map;
  }();
  const auto it = name ? byName.find(name) : byName.end();
  return it == byName.end() ? nullptr : it->second;
}

namespace {

std::vector<const MenuLayout*>& Layouts() {
  static std::vector<const MenuLayout*> layouts;
  return layouts;
}

}  // namespace

MenuLayout::MenuLayout(const char* where, std::initializer_list<MenuEntry> entries) : where(where), entries(entries) {
  Layouts().push_back(this);
}

MenuLayout::MenuLayout(const char* where, std::span<const char* const> names) : where(where) {
  for (const char* name : names) entries.push_back(MenuEntry{name});
  Layouts().push_back(this);
}

const std::vector<const MenuLayout*>& GetMenuLayouts() { return Layouts(); }

void AppendMenuLayout(wxMenu& menu, const MenuLayout& layout, wxString (*labelOf)(int id)) {
  for (const MenuEntry& entry : layout.entries) {
    const CommandInfo* row = entry.name ? FindCommandByName(entry.name) : nullptr;
    wxASSERT_MSG(!entry.name || row, entry.name);
    if (!entry.name) menu.AppendSeparator();
    if (!row) continue;
    const wxString label = labelOf(row->id);
    if (label.empty()) continue;
    if (entry.check) menu.AppendCheckItem(row->id, label);
    else menu.Append(row->id, label);
  }
}

void AppendMenuLayout(wxMenu& menu, const MenuLayout& layout) {
  for (const MenuEntry& entry : layout.entries) {
    if (!entry.name) {
      menu.AppendSeparator();
      continue;
    }
    const CommandInfo* row = FindCommandByName(entry.name);
    wxASSERT_MSG(row, entry.name);
    if (!row) continue;
    if (entry.check) AppendCheckCommand(menu, row->id);
    else AppendCommand(menu, row->id);
  }
}

wxString MenuTitleOf(const char* name) {
  const char* text = name ? GetMenuItemText(name) : nullptr;
  return text && *text ? wxString::FromUTF8(text) : wxString::FromUTF8(name ? name : "");
}

wxMenuItem* AppendNamedSubmenu(wxMenu& menu, wxMenu* submenu, const char* name, int id) {
  // The name travels with the submenu, so that a change of language finds
  // it whoever built the menu.
  submenu->SetClientObject(new wxStringClientData(wxString::FromUTF8(name)));
  return menu.Append(id, MenuTitleOf(name), submenu);
}

int TranslateMenu(wxMenu& menu) {
  int count = 0;
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (wxMenu* sub = item->GetSubMenu()) {
      count += TranslateMenu(*sub);
      if (const auto* name = dynamic_cast<const wxStringClientData*>(sub->GetClientObject())) {
        const wxString title = MenuTitleOf(name->GetData().utf8_str());
        if (title != item->GetItemLabel()) item->SetItemLabel(title);
        ++count;
      }
      continue;
    }
    const CommandInfo* row = FindRegisteredCommand(item->GetId());
    // A family's items carry the names of what they stand for.
    if (!row || row->last || row->textOfData || !row->name) continue;
    const char* text = GetMenuItemText(row->name);
    if (!text || !*text) continue;
    const wxString label = MenuTextOf(item->GetId(), item->GetItemLabel());
    if (label != item->GetItemLabel()) item->SetItemLabel(label);
    ++count;
  }
  return count;
}

void TranslateMenus() {
  std::set<wxMenuBar*> done;
  auto translate = [&done](wxWindow* window) {
    auto* frame = dynamic_cast<wxFrame*>(window);
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar || !done.insert(bar).second) return;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) TranslateMenu(*bar->GetMenu(i));
    TranslateMenuBar(*bar, CMainFrame::MenuTitleKeys(bar->GetMenuCount()));
  };
  for (wxWindow* window : wxTopLevelWindows) translate(window);
  // The document windows are tabs of the main window, not top-level.
  if (wxDocManager* manager = wxDocManager::GetDocumentManager())
    for (wxDocument* document : manager->GetDocumentsVector())
      for (wxView* view : document->GetViewsVector()) translate(view->GetFrame());
  if (CMainFrame* main = CMainFrame::Get()) main->TranslateBars();
}

// ---------------------------------------------------------------------------
// Dispatching

CCommandDispatcher::CCommandDispatcher(wxFrame& frame, ViewOf viewOf) : m_frame(frame), m_viewOf(viewOf) {
  Bind(wxEVT_MENU, &CCommandDispatcher::OnMenu, this);
  Bind(wxEVT_UPDATE_UI, &CCommandDispatcher::OnUpdate, this);
}

bool CCommandDispatcher::Dispatch(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if ((type != wxEVT_MENU && type != wxEVT_UPDATE_UI) || !FindRegisteredCommand(event.GetId())) return false;
  // A command may close the frame, and this with it: nothing of this is
  // touched once the handler ran.
  return ProcessEventLocally(event);
}

CommandTarget CCommandDispatcher::TargetOf() const {
  CommandTarget target;
  target.frame = &m_frame;
  target.view = m_viewOf ? m_viewOf(m_frame) : nullptr;
  target.document = target.view ? target.view->GetZarqDocument() : nullptr;
  if (!target.document) target.view = nullptr;
  return target;
}

namespace {

bool HasTarget(const CommandInfo& row, const CommandTarget& target) {
  switch (row.scope) {
    case CommandScope::kApplication: return true;
    case CommandScope::kDocument: return target.document != nullptr;
    case CommandScope::kView:
    case CommandScope::kTool: return target.view != nullptr;
  }
  return false;
}

// The tools let a command through: nothing edits the selection while a
// gesture holds it, and the current tool's commands are those of the
// selection tool, idle (no other tool answers commands).
bool ToolLets(const CommandInfo& row) {
  if (row.needs & NeedsNoGesture) return GetDefaultTool().IsIdle();
  return (row.scope != CommandScope::kTool && !(row.needs & NeedsIdleTool)) || GetCurrentTool()->IsIdle();
}

const CommandInfo* EditingRowOf(int32_t command) {
  const int id = MenuItemId(static_cast<uint32_t>(command));
  const CommandInfo* row = id == wxID_ANY ? nullptr : FindRegisteredCommand(id);
  return row && (row->act || (row->scope == CommandScope::kTool && !row->run)) ? row : nullptr;
}

// The row's conditions, then its query.
CommandUiState StateOf(const CommandInfo& row, CZarqView& view, int32_t command) {
  CommandUiState state;
  if (!row.act || !view.GetZarqDocument()) return state;
  const size_t selected = CountSelectedOnPage(view);
  state.enabled = !((row.needs & NeedsSelection) && selected == 0) && !((row.needs & NeedsTwo) && selected < 2);
  if (state.enabled && row.actQuery) row.actQuery(view, command, state);
  if (!state.enabled) state.checked = false;
  return state;
}

// The row's handler inside the undo step its policy asks for. Operations
// reach objects the selection does not name (links, families, twins): the
// step compares them all, and one that changes nothing leaves no step.
bool RunInStep(const CommandInfo& row, CZarqView& view, int32_t command, const std::function<bool()>& run) {
  const bool ownStep = row.undo == UndoPolicy::kOneStep || row.undo == UndoPolicy::kOneStepUntilDropped;
  if (!ownStep) return run();
  UndoHistory& history = view.GetUndoHistory();
  history.BeginTransactionById(static_cast<uint32_t>(command));
  history.MarkAllChanged();
  const bool done = run();
  // A name being typed on the diagram ends the step when it is done.
  if (done && GetInPlaceNameEditor()) return true;
  if (done && row.undo == UndoPolicy::kOneStepUntilDropped) {
    // The step stays open until the new objects are dropped.
    CSelectionTool::BeginMove(view);
    return true;
  }
  history.EndTransactionIf(&view, done);
  view.InvalidateAll();
  return done;
}

void RunEditingRow(const CommandInfo& row, CZarqView& view, int32_t command) {
  if (!row.act || !view.GetZarqDocument()) return;
  if (row.readOnly == ReadOnlyPolicy::kRefused && view.IsReadOnlyRefused()) return;
  if (!StateOf(row, view, command).enabled) return;
  RunInStep(row, view, command, [&] { return row.act(view, command); });
}

}  // namespace

bool RunViewCommand(CZarqView& view, int32_t command) {
  const CommandInfo* row = EditingRowOf(command);
  if (!row) return false;
  RunEditingRow(*row, view, command);
  return true;
}

CommandUiState QueryViewCommand(CZarqView& view, int32_t command) {
  const CommandInfo* row = EditingRowOf(command);
  return row ? StateOf(*row, view, command) : CommandUiState{};
}

void CCommandDispatcher::OnMenu(wxCommandEvent& event) {
  const CommandInfo* row = FindRegisteredCommand(event.GetId());
  CommandTarget target = TargetOf();
  if (!row || !HasTarget(*row, target)) {
    event.Skip();
    return;
  }
  const int id = event.GetId();
  // A tool holding an undo step ends before another command runs.
  if (target.view) EndToolBeforeCommand(*target.view, id);
  if (row->act) {
    const auto command = static_cast<int32_t>(MenuCommand(id));
    // The current tool's commands refuse a protected document before
    // anything (with the message); the view's go by the menu's enabling
    // first, so that a disabled one says nothing.
    if (ToolLets(*row) && (row->scope == CommandScope::kTool || StateOf(*row, *target.view, command).enabled))
      RunEditingRow(*row, *target.view, command);
    return;
  }
  if (!row->run) return;
  // A disabled command is not run, whatever sent it (a key, a posted event).
  {
    wxUpdateUIEvent state(id);
    state.Enable(true);
    if (row->query) row->query(target, state);
    if (!state.GetEnabled()) return;
  }
  if (row->readOnly == ReadOnlyPolicy::kRefused && target.view && target.view->IsReadOnlyRefused()) return;
  if (row->undo != UndoPolicy::kNone && row->undo != UndoPolicy::kOwn && target.view) {
    RunInStep(*row, *target.view, static_cast<int32_t>(MenuCommand(id)), [&] { return row->run(target, id); });
    return;
  }
  if (!row->run(target, id)) event.Skip();
}

namespace {

// The item's state from an editing row. A row without a query has no
// checked state of its own: a tool window showing the same command as a
// toggle keeps its own.
void UpdateEditingItem(const CommandInfo& row, CZarqView& view, wxUpdateUIEvent& event) {
  if (!ToolLets(row)) {
    event.Enable(false);
    return;
  }
  const CommandUiState state = StateOf(row, view, static_cast<int32_t>(MenuCommand(event.GetId())));
  event.Enable(state.enabled);
  // A pop-up menu's update says every item may be checked: ask the item.
  bool checkable = event.IsCheckable();
  if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
    const wxMenuItem* item = menu->FindItem(event.GetId());
    checkable = item && item->IsCheckable();
  }
  // The view's editing rows (Copy, Paste, Undo) are never toggles.
  if (checkable && row.actQuery && row.scope == CommandScope::kTool) event.Check(state.checked);
}

}  // namespace

void CCommandDispatcher::OnUpdate(wxUpdateUIEvent& event) {
  const CommandInfo* row = FindRegisteredCommand(event.GetId());
  if (!row) {
    event.Skip();
    return;
  }
  CommandTarget target = TargetOf();
  if (!HasTarget(*row, target)) {
    event.Enable(false);
    return;
  }
  if (row->act) {
    UpdateEditingItem(*row, *target.view, event);
    return;
  }
  event.Enable(row->run != nullptr);
  if (row->run && row->query) row->query(target, event);
}

CommandUiState QueryRegisteredCommand(CommandTarget& target, int id) {
  CommandUiState out;
  const CommandInfo* row = FindRegisteredCommand(id);
  if (!row || !HasTarget(*row, target)) return out;
  wxUpdateUIEvent event(id);
  event.SetEventObject(target.frame);
  event.Enable(row->run != nullptr || row->act != nullptr);
  if (row->act) UpdateEditingItem(*row, *target.view, event);
  else if (row->run && row->query) row->query(target, event);
  out.enabled = event.GetEnabled();
  out.checked = event.GetSetChecked() && event.GetChecked();
  return out;
}
