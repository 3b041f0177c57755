#pragma once
// The controls' implementations of the services the lower layers declare,
// over wx windows: the window-text host (the private text messages of the
// program's own controls: every wx window is one), the dialog host, the
// control seam and the list and menu seam, the dialog-item lookup, the
// message box, the Message Log window and the property-sheet host of
// document objects. The program installs them once at start-up, after the
// language layer (InstallLocalisation) and before any window opens; installing
// them again changes nothing. They do nothing that needs a display until a
// window is asked for.

#include <cstdint>
#include <string>

class wxWindow;

void InstallControls();

// The text of a wx window as the program sees it: a text control's value,
// a combo's text, a top-level window's title, else its label.
std::u16string GetWxWindowText(const wxWindow& window);
void SetWxWindowText(wxWindow& window, const std::u16string& text);

// The program's message box over wx: type is the MB_* word; returns the
// IDOK / IDCANCEL / IDYES / IDNO answer.
int ShowWxMessageBox(uint32_t type, const std::u16string& text);
// The wx style of a message box of that MB_* type, and the program's answer
// for wx's.
long MessageBoxStyle(uint32_t type);
int MessageBoxAnswer(uint32_t type, int wxAnswer);

// The Message Log's window (made on first demand); null before wx runs.
wxWindow* GetMessageLogWindow();
