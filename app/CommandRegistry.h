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
// Menus, context menus and toolbars are built with their texts from the
// rows' names (MenuTextOf), so that TranslateMenus can give every item of
// every menu bar and toolbar the current language's text in place.
//
// Main thread only.

#include <wx/event.h>

#include <cstdint>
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

  int Last() const { return last ? last : id; }
};

// --- the areas' rows (each in the file of its area)
std::vector<CommandInfo> FrameCommandRows();     // app/MainFrame.cpp
std::vector<CommandInfo> DocumentCommandRows();  // app/DocumentWindows.cpp
std::vector<CommandInfo> ViewCommandRows();      // app/ZarqView.cpp
std::vector<CommandInfo> DisplayCommandRows();   // app/ViewDisplayCommands.cpp
std::vector<CommandInfo> ExportCommandRows();    // app/ViewExportCommands.cpp
std::vector<CommandInfo> PrintCommandRows();     // app/ViewPrinting.cpp
std::vector<CommandInfo> PageCommandRows();      // app/PageTabs.cpp
std::vector<CommandInfo> ToolCommandRows();      // app/MouseTools.cpp
std::vector<CommandInfo> EditCommandRows();      // app/ViewEditCommands.cpp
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
// Gives every item of a menu (and its submenus) that is a registered
// command the current language's text; other items keep theirs. Returns
// the count of items set.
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
// the query's enabled and checked state; Run applies the row's policies as
// the menu does. Both false for an id without a row.
struct CommandUiState {
  bool enabled = false;
  bool checked = false;
};
CommandUiState QueryRegisteredCommand(CommandTarget& target, int id);
