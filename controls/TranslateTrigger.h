#pragma once
// The "Translate this dialog" trigger: every translated dialog and property
// sheet offers to open the translation editor on itself. The title bar
// belongs to the window manager, so the trigger lives in the window: a
// small flat button with the translation command's picture at the top right
// of the client area (a row of its own above the dialog's content), the key
// Ctrl+Shift+F12, and an item of the dialog's context menu. All three open
// the editor on that window.
//
// The button takes no focus and is not in the tab order: Enter and Escape
// stay OK's and Cancel's. While a report runs the three do nothing and the
// button and item show disabled (TranslationEditingAllowed of
// controls/TranslationEditor.h). Main thread only.

class wxTopLevelWindow;
class wxWindow;

// What opens the editor on a window (the program installs the translation
// editor's OpenTranslationEditor); returns the previous action. Without one
// the trigger does nothing.
using TranslateTriggerAction = bool (*)(wxWindow& window);
TranslateTriggerAction SetTranslateTriggerAction(TranslateTriggerAction action);

// Adds the trigger to a dialog or sheet: what the bases' caption-button slot
// (controls/DialogHooks.h) calls. A window that has one keeps it: a second
// call adds nothing.
void AddTranslateTrigger(wxTopLevelWindow& window);
// The trigger's button of a window, or null.
wxWindow* FindTranslateTrigger(const wxTopLevelWindow& window);
// Opens the editor on the window as the trigger does; false when editing is
// not allowed now or no action is installed.
bool RunTranslateTrigger(wxTopLevelWindow& window);

// The text of the button's tool tip and of the context-menu item, in the
// current language.
const char* TranslateTriggerText();
