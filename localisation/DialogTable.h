#pragma once
// Which dictionary texts a window shows. Every dialog and page of the program
// is made from a numbered template; the dialog table names, for each template
// number, the dialog's key in the language packs (the `Dialog` element whose
// caption and control texts it shows) and its binding table: the dictionary
// key of each control, by control identifier. A binding row whose identifier
// has bit 0x10000 names a message of the dialog, not a control: the message
// identifier (template << 20) | row identifier names it (Messages.h).
// Binding tables end with a row whose key is null.
//
// The controls of a dialog are added to its binding table when the dialog is
// built; dialogs not yet in the program have their row (key and number) and
// no bindings yet. Lookups may come from any thread.

#include <cstdint>
#include <span>
#include <vector>

struct DialogBinding {
  const char* key;  // null ends a table
  uint32_t id;
};
inline constexpr uint32_t kBindingMessageBit = 0x10000;

// Dialog row flags: the dialog's message texts are written in the program's
// directive form ('#U', '%d' taken in order) instead of "{n}".
inline constexpr uint32_t kDialogDirectiveTexts = 0x1;

struct DialogTableRow {
  uint32_t resourceId;
  const char* key;
  const DialogBinding* bindings;  // null: none yet
  uint32_t flags = 0;
};

// The buttons of every property sheet, under the shared dialog "Fallback"
// (the texts common to all dialogs, dictionary dialog 0).
extern const DialogBinding kSheetButtonBindings[];
inline constexpr const char* kFallbackDialogKey = "Fallback";
inline constexpr uint32_t kFallbackDialogId = 0;

// The static rows, in the packs' order.
std::span<const DialogTableRow> DialogTable();
// The row of a template number, or null when the dialog is not translated.
const DialogTableRow* FindDialogRow(uint32_t resourceId);
// The row of a dialog key (case-blind), or null.
const DialogTableRow* FindDialogRowByKey(const char* key);
// The binding row of a control or message identifier (id & 0x1FFFF) in a
// dialog's table, or null.
const DialogBinding* FindBindingRow(const DialogTableRow& dialog, uint32_t rowId);

// Dialogs that the program's own code defines at run time (and test dialogs)
// add their rows here; a row registered for a number that the static table
// holds replaces it. The row must outlive its registration; null removes it.
void RegisterDialogRow(const DialogTableRow* row);
void UnregisterDialogRow(uint32_t resourceId);
// Every dialog row in force: the static rows in table order (a registered
// row in place of the static one of its number), then the registered rows of
// other numbers in the order of their numbers.
std::vector<const DialogTableRow*> AllDialogRows();
