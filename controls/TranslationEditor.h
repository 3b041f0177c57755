#pragma once
// The translation editor: five modal grid dialogs that edit the current
// dictionary in place (dialog texts, enumerations, menu commands, messages,
// tags) and a small dialog for long message texts. Edits show at once in the
// open windows and menus; OK keeps them and offers the pack to the
// exchange, Cancel puts the edited section back as it was.

class wxWindow;

// Opens Translate Dialog on the texts of a window of the program: the active
// page of a property sheet, the current page of a wizard, or the dialog
// itself. Returns false (and opens nothing) when the window is not one of
// the program's dialogs or sheets, or a sheet has no active page.
bool OpenTranslationEditor(wxWindow& window);
