#pragma once
// The view's commands that build families from its selection (parents, a
// mate, a son, a daughter or a child, the Family Wizard) and the commands
// that delete the records of one kind through the Delete dialog. They run
// as rows of the view's editing command table; the table opens the undo
// step of a row unless the row keeps its own.

#include <cstdint>

class CZarqView;
struct CommandUiState;

// Command ids.
inline constexpr int32_t kCmdFamilyWizard = 814;
inline constexpr int32_t kCmdAddParents = 815;
inline constexpr int32_t kCmdAddMate = 816;
inline constexpr int32_t kCmdAddSon = 817;
inline constexpr int32_t kCmdAddDaughter = 818;
inline constexpr int32_t kCmdAddChild = 819;
inline constexpr int32_t kCmdLinkAsMate = 837;

// 815-819 and 837 inside the table's step (false: nothing done, the step is
// cancelled).
bool RunFamilyCommand(CZarqView& view, int32_t id);
void QueryFamilyCommand(CZarqView& view, int32_t id, CommandUiState& state);

// The Family Wizard over the selection, in its own step (command 814);
// Cancel takes back everything it made.
bool RunFamilyWizardCommand(CZarqView& view, int32_t id);

// The record kind a delete command lists (4171, 1127-1133, 4159), 0 for
// another id.
int32_t KindOfDeleteCommand(int32_t id);
// The Delete dialog for the command's kind, in its own step.
bool RunDeleteOfKind(CZarqView& view, int32_t id);
void QueryDeleteOfKind(CZarqView& view, int32_t id, CommandUiState& state);
