#pragma once
// The static tables that bind the program's numbers to dictionary keys:
// dialogs (resource identifier to the key of a pack's Dialog element, with
// the binding table of its controls and messages), menu and toolbar commands
// (identifier to the key of a MenuItems Item) and the general messages
// (identifier to the key of a Messages M element).
//
// A binding row's identifier is the control's dialog item identifier, or,
// with bit 0x10000, a message of that dialog: the message identifier
// (resource << 20) | row identifier names it (Messages.h).

#include <cstdint>
#include <span>

#include "foundation/services/Messages.h"

struct BindingRow {
  const char* key;  // null ends a table
  uint32_t id;
};
inline constexpr uint32_t kBindingMessageBit = 0x10000;

// Dialog row flags: the dialog's message texts are written in the program's
// directive form ('#U', '%d' taken in order) instead of "{n}".
inline constexpr uint32_t kDialogDirectiveTexts = 0x1;

struct DialogRow {
  uint32_t resourceId;  // 0: the texts shared by all dialogs ("Fallback")
  const char* key;
  uint32_t flags;
  const BindingRow* bindings;  // never null; ends with a null key
};

std::span<const DialogRow> DialogTable();
const DialogRow* FindDialogRow(uint32_t resourceId);
// Case-blind, as packs compare keys.
const DialogRow* FindDialogRowByKey(const char* key);
// The binding row of a message or control identifier (id & 0x1FFFF) in a
// dialog's table, or null.
const BindingRow* FindBindingRow(const DialogRow& dialog, uint32_t rowId);
// The binding table of the buttons of property sheets, under "Fallback".
const BindingRow* SheetButtonBindings();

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
