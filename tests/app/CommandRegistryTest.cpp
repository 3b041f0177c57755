// The command registry as a list: every row has an id no other row claims
// and finds itself back, a name whose menu and status texts the English
// pack holds and the language's command table knows under the row's own
// number, and policies that fit together.

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <set>
#include <string>
#include <vector>

#include "app/CommandRegistry.h"
#include "controls/Menus.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationTables.h"

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

std::string RowLabel(const CommandInfo& row) {
  return std::to_string(row.id) + (row.last ? "-" + std::to_string(row.last) : "") + " " +
         (row.name ? row.name : "(no name)");
}

uint32_t ProgramNumber(const CommandInfo& row) { return MenuCommand(row.id); }

TEST(CommandRegistry, EveryIdHasOneRowAndFindsIt) {
  const std::vector<CommandInfo>& rows = GetCommandRegistry();
  ASSERT_GT(rows.size(), 280u);
  EXPECT_TRUE(DuplicateCommandIds().empty()) << JoinLines(DuplicateCommandIds());
  std::set<int> singles;
  for (const CommandInfo& row : rows)
    if (!row.last) singles.insert(row.id);
  for (const CommandInfo& row : rows) {
    EXPECT_LE(row.id, row.Last()) << RowLabel(row);
    // Every id of a family finds the family, except the single commands
    // that sit inside its span, which find themselves.
    for (int id = row.id; id <= row.Last(); ++id) {
      const CommandInfo* found = FindRegisteredCommand(id);
      if (row.last && singles.count(id)) {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->last, 0) << id;
      } else {
        EXPECT_EQ(found, &row) << id << " of " << RowLabel(row);
      }
    }
  }
  // Every id among the display formats' is a display format: the
  // framework's Undo and Redo (5007, 5008) are no commands of the program,
  // whose menus carry Undo and Redo by its own numbers.
  for (int id : {5007, 5008, 5010}) EXPECT_STREQ(FindRegisteredCommand(id)->name, "DisplayFormat0") << id;
  EXPECT_STREQ(FindRegisteredCommand(MenuItemId(57643))->name, "Undo");
  for (int none : {0, -1, 770, 786, 789, 11500, static_cast<int>(wxID_ANY), 0x7FFF}) EXPECT_EQ(FindRegisteredCommand(none), nullptr) << none;
}

TEST(CommandRegistry, EveryNameHasItsEnglishTextsAndItsLanguageRow) {
  const CLanguageDictionary& english = DefaultDictionary();
  std::vector<std::string> noText, noStatus, noLanguageRow;
  for (const CommandInfo& row : GetCommandRegistry()) {
    ASSERT_NE(row.name, nullptr) << row.id;
    const char* text = english.GetMenuItemAttr(row.name, "T");
    if (!text || !*text) noText.push_back(RowLabel(row));
    const char* status = english.GetMenuItemAttr(row.name, "S");
    if (!status || !*status) noStatus.push_back(RowLabel(row));
    bool listed = false;
    for (const CommandRow& entry : CommandTable())
      // A family's row may carry flags of its own in the high bits.
      if (std::string(entry.key) == row.name && (row.last || (entry.id & 0xFFFF) == (ProgramNumber(row) & 0xFFFF)))
        listed = true;
    if (!listed) noLanguageRow.push_back(RowLabel(row) + " (" + std::to_string(ProgramNumber(row)) + ")");
  }
  EXPECT_TRUE(noText.empty()) << "no menu text in English:" << JoinLines(noText);
  EXPECT_TRUE(noStatus.empty()) << "no status text in English:" << JoinLines(noStatus);
  EXPECT_TRUE(noLanguageRow.empty()) << "not in the language's command table:" << JoinLines(noLanguageRow);
}

// The Parts' own names for the commands they describe one by one.
TEST(CommandRegistry, TheCommandsCarryTheirOwnNames) {
  const struct {
    int command;
    const char* name;
  } cases[] = {
      {703, "PositionBringForward"},      {704, "PositionSendBackward"},          {702, "PositionReSnapToGrid"},
      {718, "SizeEnlarge"},               {719, "SizeReduce"},                    {720, "SizeTiny"},
      {727, "SizeXXXXLarge"},             {711, "SelectionInflateTree"},          {826, "TwinsFraternal"},
      {827, "TwinsUnknown"},              {828, "TwinsBalanceCenter"},            {829, "TwinsUnlink"},
      {841, "PedigreeLinkChildBiological"}, {842, "PedigreeLinkChildAdopted"},  {843, "PedigreeLinkChildFoster"},
      {960, "SelectSiblings"},            {891, "NewSocialRelationshipCaretaker"}, {933, "NewDivorceRepaired"},
      {847, "ContactAssignExisting"},     {530, "TableLayoutPedigreeLinks"},      {968, "AutoArrangeZarqMap"},
      {4156, "FileAttachmentsMoveOrRename"}, {57600, "FileNew"},                  {57635, "Cut"},
  };
  for (const auto& c : cases) {
    const CommandInfo* row = FindRegisteredCommand(MenuItemId(static_cast<uint32_t>(c.command)));
    ASSERT_NE(row, nullptr) << c.command;
    EXPECT_STREQ(row->name, c.name) << c.command;
    EXPECT_EQ(row->last, 0) << c.command;
  }
}

// A row that opens an undo step changes the document: a protected one must
// refuse it. A row with nothing to run is the current tool's, or it could
// never be enabled.
TEST(CommandRegistry, PoliciesFitTogether) {
  std::vector<std::string> bad;
  for (const CommandInfo& row : GetCommandRegistry()) {
    if (row.undo == UndoPolicy::kOneStep && row.readOnly != ReadOnlyPolicy::kRefused)
      bad.push_back(RowLabel(row) + ": one undo step, yet allowed on a protected document");
    if (!row.run && !row.act && row.scope != CommandScope::kTool) bad.push_back(RowLabel(row) + ": nothing runs it");
    if (row.hidden && !*row.hidden) bad.push_back(RowLabel(row) + ": hidden without a reason");
  }
  EXPECT_TRUE(bad.empty()) << JoinLines(bad);
}

}  // namespace
