#pragma once
// Following links from documents and dialogs: a web or mail address opens
// on the desktop (through the link launcher), a document of the program
// opens in the editor (or comes to the front) at the place its link names,
// and an individual's hyperlink goes where its action says: the person's
// next appearance, the target, the homepage or the e-mail.
//
// Main thread only.

#include <cstdint>
#include <string>

class CIndividual;
class CZarqView;
class wxWindow;

// A followed link is recorded in the back/forward history.
inline constexpr uint32_t kHyperlinkRecord = 2;

// Opens a link target: a document of the program ("<path>.zql", with
// "?id=<ID>" or "#<bookmark>" naming the place in it) in the editor, any
// other text through the desktop (a failure is shown). True when it
// opened.
bool OpenHyperlink(const std::u16string& target);
// The same, from a view: with kHyperlinkRecord a link that opened is
// pushed to the back/forward history with the link text (the view's state
// is kept for coming back).
bool OpenHyperlinkFrom(const std::u16string& target, uint32_t flags, CZarqView* source,
                       const std::u16string& linkText);

// A text (packed, or a window's text of at most 1040 characters) opened as
// a web address: nothing for an empty text, "http://" in front of one
// without a scheme. 0, or the error.
uint32_t OpenUrlMarked(const char* packed);
uint32_t OpenUrlFromWindowText(const wxWindow& window);
// A packed text as a mail address: nothing for an empty text, "mailto:" in
// front unless it begins with it. 0, or the error.
uint32_t SendMailTo(const char* packed);

// The person's other appearance after (before) this one, selected and
// shown, switching pages as needed; false when the person is shown once.
bool GoToOtherAppearance(CZarqView& view, CIndividual& person, bool previous);
// Follows the hyperlink of the person's bottom label as its action says;
// false when the label is no hyperlink or nothing opened.
bool FollowIndividualHyperlink(CZarqView& view, CIndividual& person);
