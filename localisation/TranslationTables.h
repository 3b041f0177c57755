#pragma once
// The static tables that bind the program's numbers to dictionary keys: menu
// and toolbar commands (identifier to the key of a MenuItems Item) and the
// general messages (identifier to the key of a Messages M element). The
// dialogs' table is DialogTable.h.
//
#include <cstdint>
#include <span>

#include "foundation/services/Messages.h"
#include "localisation/DialogTable.h"

// Command rows: the identifier's low 16 bits are the command of menus and
// toolbars; higher bits are flags (kCommandPopupHeader marks the top-level
// popup headers).
struct CommandRow {
  const char* key;
  uint32_t id;
};
inline constexpr uint32_t kCommandPopupHeader = 0x2010000;
// Commands from this identifier up activate windows ("WindowActivate").
inline constexpr uint32_t kFirstWindowCommand = 65280;

std::span<const CommandRow> CommandTable();
// The first row whose low 16 bits are the command, or null.
const CommandRow* FindCommandRow(uint32_t commandId);
// The row whose whole identifier is the one given, or null.
const CommandRow* FindCommandRowExact(uint32_t id);

// The general messages, searched in order.
std::span<const GeneralMessageRow> GeneralMessageRows();
