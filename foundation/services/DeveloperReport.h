#pragma once
// Mistakes in the program's own code that the program survives: a formatter
// directive given an argument of another kind, a message flag word that names
// no argument kind. Users never see them in their texts (the text leaves the
// faulty part out, since it may reach a file or a window); a developer sees
// them in the Message Log, and a debug build stops at them.
//
// ReportDeveloperError writes the line to the Message Log, then hands it to
// the hook. The default hook asserts in debug builds and does nothing in
// release builds. Tests that make such a mistake on purpose install a hook of
// their own (ScopedInstall<DeveloperReportSlot, SetDeveloperReportHook>),
// which sees every line and lets the run go on.

using DeveloperReportSlot = void(const char* line);
using DeveloperReportHook = DeveloperReportSlot*;

// Installs a hook (null: the default); returns the one it replaces.
DeveloperReportHook SetDeveloperReportHook(DeveloperReportHook hook);

// The line is one sentence without a line end; a line reported while the
// same thread is reporting one (a Message Log write that fails in turn) is
// dropped.
void ReportDeveloperError(const char* line);
