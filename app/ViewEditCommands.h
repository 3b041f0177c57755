#pragma once
// The editing commands of the diagram view that act on its selection: one
// table of rows {first id, last id, key, flags, operation}, run by the
// selection tool (the frames' dispatchers hand these commands to the view's
// current tool). The registry (CommandRegistry.h) has a row of its own for
// each command of the table, by the command's own name (EditCommandRows).
//
// Every row that changes the document first passes the view's read-only
// refusal (message 68) and runs inside one undo step named by its command
// id, unless its row says no undo (the row's operation then records its own
// step, or changes nothing). An operation that changes nothing cancels its
// step, so no empty step is left. Rows that make new objects leave their
// step open and hand the objects to the mouse (CSelectionTool::BeginMove):
// the step closes when they are dropped.
//
// Rows whose work belongs to windows and tools not yet in the program keep
// their place and key in the table, disabled (LaterEditCommandTarget names
// what they wait for).

#include <cstdint>
#include <vector>

class CDrawObject;
class CZarqView;
class wxMenu;
class wxUpdateUIEvent;

enum : uint32_t {
  kEditNoUndo = 0x1,        // no undo step of the dispatcher's own
  kEditNoReadOnly = 0x2,    // allowed on a read-only document (changes nothing)
  kEditNeedsSelection = 0x4,
  kEditNeedsTwo = 0x8,      // at least two selected objects
  kEditBeginsMove = 0x10,   // new objects follow the mouse until dropped
  kEditLater = 0x20,        // its target is not built yet: disabled
};

struct EditCommandRow;
// The state of one command for its menu item.
struct EditCommandState {
  bool enabled = false;
  bool checked = false;
};
using EditCommandRun = bool (*)(CZarqView& view, int32_t id);
using EditCommandQuery = void (*)(CZarqView& view, int32_t id, EditCommandState& state);

struct EditCommandRow {
  int32_t first;
  int32_t last;
  const char* key;  // the key of the first command of the row
  uint32_t flags;
  EditCommandRun run;      // null for a later row
  EditCommandQuery query;  // null: enabled by the flags alone
  const char* later;       // what a later row waits for
};

const std::vector<EditCommandRow>& GetEditCommandTable();
// The row of a command, or null.
const EditCommandRow* FindEditCommand(int32_t id);
// The target a disabled row waits for, or null for a row that works.
const char* LaterEditCommandTarget(int32_t id);

// The command on the view: 1 when it is a command of the table (handled,
// refused or disabled alike), 0 otherwise.
int32_t RunEditCommand(CZarqView& view, int32_t id);
EditCommandState QueryEditCommand(CZarqView& view, int32_t id);
// The menu state; false for a command not in the table.
bool UpdateEditCommandUI(CZarqView& view, wxUpdateUIEvent& event);

// The facts the rows carry as data.
// The size code of commands 720-727.
int32_t SizeCodeOfCommand(int32_t id);
// The pedigree link type of commands 840-843.
int32_t PedigreeLinkTypeOfCommand(int32_t id);
// The relation value of commands 400-499 and 550-600; -1 for a value that
// does not fit the 5-bit field (those ids are disabled).
int32_t RelationValueOfCommand(int32_t id);
// The relational-selection flags of commands 949-960, 0 for another id.
uint32_t RelationalSelectionFlagsOfCommand(int32_t id);

// The New Legend submenu (501-507) and the condition symbols' submenu
// (769-798, check marks), at the end of the Insert menu.
void AppendLegendAndConditionMenus(wxMenu& insert);

// The properties of a label (or another box) in its sheet, with the view as
// the sheet's parent; the edits join the undo step open around it. True when
// the user confirmed the sheet.
bool EditLabelProperties(CZarqView& view, CDrawObject& box);
