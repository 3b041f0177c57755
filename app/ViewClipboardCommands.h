#pragma once
// The diagram view's clipboard commands: Copy, Cut and Paste of the Edit
// menu and the view's Duplicate (a copy pasted at once, which the Ctrl-drag
// of the selection uses). Copy puts the selection's package on the
// clipboard in the diagram's own format, with a PNG and an SVG picture of
// the same objects beside it for other programs. Every edit is one undo
// step; Cut and Paste are refused with message 68 on a protected document
// (Copy changes nothing and is never refused).

#include <string>

#include "foundation/containers/PtrArray.h"

class CZarqView;

enum : int {
  kCmdEditCopy = 57634,
  kCmdEditCut = 57635,
  kCmdEditPaste = 57637,
  // Delete and Select All of the Edit menu, run by the editing commands'
  // table (ViewEditCommands.h).
  kCmdEditClear = 57632,
  kCmdEditSelectAll = 57642,
};

// Each returns true when it did its work.
bool CopySelectionToClipboard(CZarqView& view);
bool CutSelectionToClipboard(CZarqView& view);
bool PasteClipboardIntoView(CZarqView& view);
// Whether the clipboard holds objects to paste; asked of the desktop once
// per change of the clipboard, so menus may ask as often as they update.
bool ClipboardOffersPaste();
// Copies of the selection on the view's page, a grid step away, selected
// without scrolling; the copies go to `copies` when given.
bool DuplicateSelection(CZarqView& view, PtrArray* copies = nullptr);

// The pictures of objects of the view's page as Copy makes them: a PNG (one
// logical unit a pixel, scaled down when a side would pass 8192 pixels) and
// an SVG (a unit being 1/96 inch). Either may be null. False when there is
// nothing to draw.
bool RenderObjectPictures(CZarqView& view, const PtrArray& objects, std::string* png, std::string* svg);

// Forgets the last Cut (a document that closes, a test that starts afresh).
void ForgetLastCut();
