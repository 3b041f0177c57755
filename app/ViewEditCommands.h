#pragma once
// The editing commands of the diagram view that act on its selection: each
// a row of the registry (EditingCommandRows, CommandRegistry.h) with its
// handler on the view, its named conditions (NeedsSelection, NeedsTwo) and
// its query, its undo and read-only policies and its default key. The
// frames' dispatchers run them while the selection tool has no gesture
// under way (RunViewCommand).
//
// Every row that changes the document first passes the view's read-only
// refusal (message 68) and runs inside one undo step named by its command
// id, unless its row says otherwise (its handler then records its own
// step, or changes nothing). A handler that changes nothing cancels its
// step, so no empty step is left. Rows that make new objects leave their
// step open and hand the objects to the mouse (CSelectionTool::BeginMove):
// the step closes when they are dropped.
//
// Rows no window offers name why (their `hidden`); a row without a handler
// is disabled.

#include <cstddef>
#include <cstdint>

class CDrawObject;
class CZarqView;
class wxMenu;

// The selected objects on the view's page, which the rows' conditions count.
size_t CountSelectedOnPage(CZarqView& view);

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
