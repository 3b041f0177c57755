#pragma once
// Where the time from the program's start to its first painted diagram
// goes. With ZARQUEL_STARTUP_TIMING set in the environment each phase of
// the start-up (fonts, language pack, main window and toolbars, opening
// the documents, the first paint) is written to standard error with the
// milliseconds since main began; with ZARQUEL_EXIT_AFTER_FIRST_PAINT set
// the program also ends right after its first paint (of the diagram when a
// document opens, else of the empty main window), which is what the
// start-up benchmark times. Without either, marking costs one test of a
// flag. Main thread only.

#include <cstdint>

// Zero of the clock: called first thing in main.
void StartUpTimingBegin();
// A phase ended now.
void MarkStartUp(const char* phase);
// A window painted: `diagram` for the canvas of a document's view, else
// the main window's empty background (shown only while no document is).
void NoteStartUpPaint(bool diagram);
// Milliseconds since StartUpTimingBegin.
double StartUpMilliseconds();
