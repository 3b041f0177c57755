#pragma once
// Live retranslation: after the current language's pack changes (a new
// language, a downloaded pack, a text typed into the translation editor)
// everything the user sees is given the pack's texts again while it stays
// open: the catalogue's tag and enumeration texts, every open dialog and
// property sheet, and the menus and toolbars of every frame.
//
// A dialog, page or sheet takes its texts again through its virtual
// RetranslateTexts (controls/DialogBase.h): by default the texts of its
// template's keys, where the window still shows what the last translation
// gave it (a text the dialog wrote itself, a count or a name, stays);
// windows that build texts of their own override it.
//
// Main thread only. The report worker reads the same texts while a report
// runs, so nothing may edit the pack then: TranslationEditingAllowed
// (controls/TranslationEditor.h) says whether the editor and its triggers
// may be used now.

class wxWindow;

// What the layers above the controls redo when the texts change; each
// member may stay null (nothing to do). The program's start-up installs
// them.
struct RetranslateHooks {
  // The catalogue's tag and enumeration texts, and what the open documents
  // show from them.
  void (*applyCatalogueTexts)() = nullptr;
  // The menu bars, context menus and toolbars of every frame.
  void (*translateMenus)() = nullptr;
};
// Installs the hooks; returns the previous set.
RetranslateHooks SetRetranslateHooks(const RetranslateHooks& hooks);
const RetranslateHooks& GetRetranslateHooks();

// The catalogue texts, every open dialog and sheet, then the menus. Safe to
// call while any dialog is open, nested or modal, and from inside a window's
// own event handler (a text being typed).
void RetranslateAll();
// Every open dialog and sheet of the open-window list, the newest first
// (their RetranslateTexts). Returns how many windows were translated.
int RetranslateOpenDialogs();

// False while a report runs: the translation editor must not change the
// texts the report is reading.
bool TranslationEditingAllowed();
