#pragma once
// Which dictionary texts a window shows. Every dialog and page of the program
// is made from a numbered template; the dialog table names, for each template
// number, the dialog's key in the language packs (the `Dialog` element whose
// caption it shows) and its binding table: the dictionary key of each
// control, by control identifier. A binding row whose identifier has bit
// 0x10000 names a message of the dialog, not a control. Binding tables end
// with a row whose key is null.
//
// The controls of a dialog are added to its binding table when the dialog is
// built; dialogs not yet in the program have their row (key and number) and
// no bindings yet.

#include <cstdint>

struct DialogBinding {
  const char* key;
  uint32_t id;
};
inline constexpr uint32_t kBindingMessageBit = 0x10000;

struct DialogTableRow {
  uint32_t resourceId;
  const char* key;
  const DialogBinding* bindings;  // null: none yet
};

// The buttons of every property sheet, under the shared dialog "Fallback"
// (the texts common to all dialogs, dictionary dialog 0).
extern const DialogBinding kSheetButtonBindings[];
inline constexpr const char* kFallbackDialogKey = "Fallback";
inline constexpr uint32_t kFallbackDialogId = 0;

// The row of a template number, or null when the dialog is not translated.
const DialogTableRow* FindDialogRow(uint32_t resourceId);
// The row of a dialog key (case-blind), or null.
const DialogTableRow* FindDialogRowByKey(const char* key);

// Dialogs that the program's own code defines at run time (and test dialogs)
// add their rows here; a row registered for a number that the static table
// holds replaces it. The row must outlive its registration; null removes it.
void RegisterDialogRow(const DialogTableRow* row);
void UnregisterDialogRow(uint32_t resourceId);
