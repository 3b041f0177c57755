#pragma once
// The view's Properties command for the document as a whole: with nothing
// selected, or with several objects selected (their page follows the
// document's own pages), the document's sheet opens instead of one object's.

class CZarqView;

// True when the document's sheet answered the command (one object selected,
// or an individual with its pedigree link: false, that object's own sheet
// answers).
bool ShowDocumentPropertiesForView(CZarqView& view);
