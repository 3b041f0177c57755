#pragma once
// The in-place name editor: an EditW laid over a new individual on the
// diagram, so that a mate just made is named without a dialog. The undo
// step of the command that made the individual stays open while the editor
// is up: Enter sets the typed text as the individual's name (as the user's
// input) and closes the step; Escape, or the editor losing the focus,
// leaves the name empty and closes the step with the new objects kept.
// One editor at a time; opening another ends the first as Escape does.
//
// Main thread only.

class CIndividual;
class CZarqView;
class wxTextCtrl;

// Opens the editor over the individual; the view's undo step that is open
// now is closed when the editor ends. False when the view has no window.
bool BeginInPlaceNameEdit(CZarqView& view, CIndividual& person);
// Ends the open editor: with commit as Enter does, otherwise as Escape.
void EndInPlaceNameEditing(bool commit);
// The open editor's control (tests type into it), or null.
wxTextCtrl* GetInPlaceNameEditor();
