#pragma once
// The program's commands, one row each: its menu id, the stable name its
// menu text, status text and tool tip are looked up by in the language
// pack's MenuItems, the scope that answers it, what it runs and how its
// menu item shows, its undo and read-only policies and its default key.
//
// Each area of the program declares its rows in its own file (the
// functions below); the registry gathers them once. Every frame has one
// dispatcher that takes the menu and update-UI events before anything else
// and routes them by the row's scope: the active view's current mouse
// tool, the view, its document, or the application. An id without a row
// passes on untouched (the dialogs' and the toolkit's own ids).
//
// The diagram's editing commands (the selection's) carry their handler on
// the view (`act`, given the program's command number) and their enabling
// as named conditions (`needs`); the dispatcher runs them while the
// selection tool has no gesture under way, refuses them on a read-only
// document and opens their undo step, as their row says (RunViewCommand).
//
// Menus, context menus and toolbars are built with their texts from the
// rows' names (MenuTextOf), so that TranslateMenus can give every item of
// every menu bar and toolbar the current language's text in place.
//
// Main thread only.

#include <wx/event.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class CZarqDocument;
class CZarqView;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxUpdateUIEvent;

enum class CommandScope : uint8_t {
  kApplication,  // answered with no document open too
  kDocument,     // the active document
  kView,         // the active diagram view
  kTool,         // the active view's current mouse tool
};

enum class UndoPolicy : uint8_t {
  kNone,     // changes nothing that undo keeps (view state, dialogs, files)
  kOneStep,  // one undo step of its own, opened around its run
  kOwn,      // records its own steps (or hands the step to a gesture)
  // One step, left open while the new objects it made follow the mouse:
  // dropping them closes it.
  kOneStepUntilDropped,
};

enum class ReadOnlyPolicy : uint8_t {
  kRefused,  // refused on a read-only document with the program's message
  kAllowed,  // changes nothing of the document
};

// Where a command goes: the frame it came through, the diagram view the
// frame's commands act on (the pane last focused) and its document.
struct CommandTarget {
  wxFrame* frame = nullptr;
  CZarqView* view = nullptr;
  CZarqDocument* document = nullptr;
};

// False: the command was not the row's after all (the event passes on).
using CommandRun = bool (*)(CommandTarget& target, int id);
// Enables, checks or names the item; the dispatcher enables it first.
using CommandQuery = void (*)(CommandTarget& target, wxUpdateUIEvent& event);

// The state of a command for its menu item.
struct CommandUiState {
  bool enabled = false;
  bool checked = false;
};
// A diagram editing command on the view, by the program's command number:
// false when it changed nothing (its undo step is then dropped).
using ViewCommandAct = bool (*)(CZarqView& view, int32_t command);
// Narrows the state of an editing command whose conditions hold (enabled
// on entry).
using ViewCommandQuery = void (*)(CZarqView& view, int32_t command, CommandUiState& state);

// Named conditions of an editing command's enabling, checked before its
// query.
enum CommandNeeds : uint8_t {
  NeedsNothing = 0,
  NeedsSelection = 0x1,  // at least one selected object on the view's page
  NeedsTwo = 0x2,        // at least two
  // The selection tool has no gesture under way, whichever tool is current
  // (Copy, Cut, Paste and Find; the current tool's own commands need it to
  // be the idle selection tool).
  NeedsNoGesture = 0x4,
  // The current tool is the selection tool with no gesture under way (Undo
  // and Redo, which a view row offers; the current tool's rows need it
  // all the same).
  NeedsIdleTool = 0x8,
};

struct CommandInfo {
  int id;            // the menu item's wx id (MenuItemId of the program's number)
  const char* name;  // the key of its MenuItems Item
  CommandScope scope;
  CommandRun run;      // null: the current tool's (kTool), else disabled
  CommandQuery query;  // null: enabled whenever its scope has a target
  UndoPolicy undo = UndoPolicy::kNone;
  ReadOnlyPolicy readOnly = ReadOnlyPolicy::kAllowed;
  const char* accelerator = nullptr;  // the default key ("Ctrl+F"), or null
  // Why no menu, toolbar or key offers it; null when one does.
  const char* hidden = nullptr;
  // The last id of a family of items the program makes from its data (one
  // per file, page, property or enumeration value), named together by a
  // "{0}" text; 0 for a single command.
  int last = 0;
  // Its menu text is the data's (a collection's plural name, which the
  // language's tags translate), not its MenuItems text.
  bool textOfData = false;
  // An editing command of the diagram: its handler on the view and what
  // narrows its enabling (run and query are null then).
  ViewCommandAct act = nullptr;
  ViewCommandQuery actQuery = nullptr;
  uint8_t needs = NeedsNothing;

  int Last() const { return last ? last : id; }
};

// --- building the editing rows
// The undo and read-only policies of an editing row, as their names say.
struct EditPolicy {
  UndoPolicy undo;
  ReadOnlyPolicy readOnly;
  static const EditPolicy kStep, kOwnSteps, kViewOnly, kNewObjects;
};
inline constexpr EditPolicy EditPolicy::kStep{UndoPolicy::kOneStep, ReadOnlyPolicy::kRefused};
inline constexpr EditPolicy EditPolicy::kOwnSteps{UndoPolicy::kOwn, ReadOnlyPolicy::kRefused};
inline constexpr EditPolicy EditPolicy::kViewOnly{UndoPolicy::kNone, ReadOnlyPolicy::kAllowed};
inline constexpr EditPolicy EditPolicy::kNewObjects{UndoPolicy::kOneStepUntilDropped, ReadOnlyPolicy::kRefused};

struct EditOptions {
  const char* key = nullptr;  // the default key
  const char* hidden = nullptr;
  bool textOfData = false;
};
// A row of the current tool's commands (scope kTool), or of the view's
// when it names a tool condition (NeedsNoGesture, NeedsIdleTool).
CommandInfo EditingRow(int32_t command, const char* name, EditPolicy policy, uint8_t needs, ViewCommandAct act,
                       ViewCommandQuery query = nullptr, EditOptions options = {});
// A family of editing commands the program makes from its data (first to
// last), named together.
CommandInfo EditingFamily(int32_t first, int32_t last, const char* name, EditPolicy policy, uint8_t needs,
                          ViewCommandAct act, ViewCommandQuery query, const char* hidden);

// --- the areas' rows (each in the file of its area)
std::vector<CommandInfo> FrameCommandRows();     // app/MainFrame.cpp
std::vector<CommandInfo> DocumentCommandRows();  // app/DocumentWindows.cpp
std::vector<CommandInfo> ViewCommandRows();      // app/ZarqView.cpp
std::vector<CommandInfo> DisplayCommandRows();   // app/ViewDisplayCommands.cpp
std::vector<CommandInfo> ExportCommandRows();    // app/ViewExportCommands.cpp
std::vector<CommandInfo> PrintCommandRows();     // app/ViewPrinting.cpp
std::vector<CommandInfo> PageCommandRows();      // app/PageTabs.cpp
std::vector<CommandInfo> ToolCommandRows();      // app/MouseTools.cpp
std::vector<CommandInfo> EditingCommandRows();      // app/ViewEditCommands.cpp
std::vector<CommandInfo> TableLayoutCommandRows();  // app/TableLayoutWindow.cpp
std::vector<CommandInfo> ProblemSpotterCommandRows();  // app/ProblemSpotterWindow.cpp
std::vector<CommandInfo> CollaborationCommandRows();  // app/CollaborationCommands.cpp
std::vector<CommandInfo> OnlineCommandRows();    // app/OnlineCommands.cpp
std::vector<CommandInfo> TranslationCommandRows();  // app/LanguageMenu.cpp

// --- the registry
// Every row of every area, in the areas' order.
const std::vector<CommandInfo>& GetCommandRegistry();
// The row of a wx id (a family's row for any id of it), or null.
const CommandInfo* FindRegisteredCommand(int id);
// The ids that two rows claim, each clash told once ("id: name name"): empty
// for a sound registry. Debug builds check it at start.
std::vector<std::string> DuplicateCommandIds();

// --- texts
// A menu item's text from the current language by the row's name, with the
// pack's accelerator (else the row's default one); `english` when the pack
// and the program's English have none.
wxString MenuTextOf(int id, const wxString& english = wxString());
// Appends the item of a registered command with its translated text.
wxMenuItem* AppendCommand(wxMenu& menu, int id, const wxString& english = wxString());
wxMenuItem* AppendCheckCommand(wxMenu& menu, int id, const wxString& english = wxString());

// --- menus laid out by name
// An entry of a menu's layout: a registered command by its row's name (its
// text from the current language by that name, its key the pack's or the
// row's default one), or a separator.
struct MenuEntry {
  const char* name = nullptr;  // null: a separator
  bool check = false;          // a check item
};
inline constexpr MenuEntry kMenuSeparator{};
constexpr MenuEntry CheckEntry(const char* name) { return MenuEntry{name, true}; }
// The row of a single command by its name, or null.
const CommandInfo* FindCommandByName(const char* name);
// A part of a menu, declared once at namespace scope in the file that
// builds the menu: it is known to the registry from start-up, before any
// menu is built, so that what a user can reach is read from the layouts.
struct MenuLayout {
  MenuLayout(const char* where, std::initializer_list<MenuEntry> entries);
  // Plain items of the names, in order.
  MenuLayout(const char* where, std::span<const char* const> names);
  MenuLayout(const MenuLayout&) = delete;
  MenuLayout& operator=(const MenuLayout&) = delete;
  const char* where;  // the function that builds the menu, for messages
  std::vector<MenuEntry> entries;
};
// Every layout declared, in no particular order.
const std::vector<const MenuLayout*>& GetMenuLayouts();
// Appends the layout's entries; a name without a row is left out (the
// reachability test names it).
void AppendMenuLayout(wxMenu& menu, const MenuLayout& layout);
// The layout's entries labelled by the data (`labelOf` the item's id; an
// empty label leaves the item out): zoom percentages, collections' names.
void AppendMenuLayout(wxMenu& menu, const MenuLayout& layout, wxString (*labelOf)(int id));

// A submenu titled by the current language's text of its name (an Item of
// the MenuItems no row has), under the given id (any: one of wx's own).
// TranslateMenu titles it again by that name.
wxMenuItem* AppendNamedSubmenu(wxMenu& menu, wxMenu* submenu, const char* name, int id = wxID_ANY);
// The text of a name in the current language, else the program's English,
// else the name.
wxString MenuTitleOf(const char* name);

// Gives every item of a menu (and its submenus) that is a registered
// command, and every named submenu, the current language's text; other
// items keep theirs. Returns the count of items set.
int TranslateMenu(wxMenu& menu);
// The menu bars of every frame, their titles and the toolbars' tips in the
// current language (the language hook calls it after a change).
void TranslateMenus();

// --- dispatching
// The dispatcher of one frame: `viewOf` finds the view the frame's
// commands act on. The frame hands it every menu and update-UI event first
// (Dispatch); true when a row took the event.
class CCommandDispatcher : public wxEvtHandler {
 public:
  using ViewOf = CZarqView* (*)(wxFrame& frame);
  CCommandDispatcher(wxFrame& frame, ViewOf viewOf);
  bool Dispatch(wxEvent& event);

 private:
  void OnMenu(wxCommandEvent& event);
  void OnUpdate(wxUpdateUIEvent& event);
  CommandTarget TargetOf() const;

  wxFrame& m_frame;
  ViewOf m_viewOf;
};

// What a row does for a target, without events (tests, the table windows):
// the query's enabled and checked state. Both false for an id without a row.
CommandUiState QueryRegisteredCommand(CommandTarget& target, int id);

// An editing command on the view, by its command number, as the menu runs
// it once the tool lets it: refused on a read-only document (the program's
// message), nothing when disabled, else run in the undo step its row
// says. True when the command is an editing command (handled, refused or
// disabled alike).
bool RunViewCommand(CZarqView& view, int32_t command);
// Its state by its row's conditions and query; disabled for another id.
CommandUiState QueryViewCommand(CZarqView& view, int32_t command);
