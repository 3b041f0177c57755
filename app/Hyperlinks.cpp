/*
 * Sends a link to the document editor or to the desktop launcher, depending on its text, and tells
 * whether it opened. OpenHyperlink makes that choice and OpenHyperlinkFrom adds the history
 * entries around it. FollowIndividualHyperlink first picks which of a person's links counts, then
 * hands it to one of these paths, to the other appearance, or to the launcher's web and mail
 * calls.
 */
#include "app/Hyperlinks.h"

#include <wx/window.h>
#include <wx/textentry.h>

#include "app/AppShell.h"
#include "app/DocumentWindows.h"
#include "app/Editor.h"
#include "app/LinkLauncher.h"
#include "app/ZarqView.h"
#include "controls/WindowHandle.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/NavigationHistory.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "platform/Errors.h"

namespace {

// The longest window text taken as an address.
constexpr size_t kWindowUrlLimit = 1040;

// A null or empty packed text becomes an empty string, which OpenUrl and SendMail answer with
// success without launching anything.
std::u16string Unpacked(const char* packed) {
  std::u16string out;
  if (!IsPackedTextNullOrEmpty(packed)) AppendPackedToWide(out, packed);
  return out;
}

// The person's text of a property, as the model keeps it (packed).
PropertyText PersonText(CIndividual& person, int32_t property) {
  PropertyValue value;
  person.GetProperty(property, value, 0);
  return value.ToText();
}

bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

bool OpenHyperlink(const std::u16string& target) {
  if (target.empty()) return false;
  const std::string text = U16ToUtf8(target);
  // Targets of the kinds in kLinkUrlMask skip the document test, so a web address ending in a
  // document extension still goes to the desktop.
  if (!(ClassifyLinkTarget(text) & kLinkUrlMask)) {
    // The extension is tested without the place: "/a/b.zql#Home" gives the path "/a/b.zql".
    const std::string path = text.substr(0, text.find_first_of("?#"));
    if (HasDocumentExtension(path)) {
      Editor* editor = GetEditor();
      CZarqDocument* doc = editor ? editor->OpenDocumentFile(path) : nullptr;
      // A document that fails to open ends here; it is not offered to the desktop as well.
      if (!doc) return false;
      // "?id=" after the name, or a bookmark's name after "#", names the
      // place in it.
      const size_t hash = target.find(u'#');
      // Only a "#" fills the place ("/a/b.zql#Home" gives "Home"). For "?id=" it stays empty, and
      // the view gets the whole target to find the id in.
      const std::u16string place = hash == std::u16string::npos ? std::u16string() : target.substr(hash + 1);
      if (auto* view = dynamic_cast<CZarqView*>(doc->GetFirstView())) view->NavigateHyperlink(target, place);
      return true;
    }
  }
  return ShellOpenReport(target) == err::Success;
}

bool OpenHyperlinkFrom(const std::u16string& target, uint32_t flags, CZarqView* source,
                       const std::u16string& linkText) {
  NavigationHistory& history = NavigationHistory::Instance();
  // The place left is the current entry, so that Back comes to it.
  if ((flags & kHyperlinkRecord) && source) history.RecordDocument(source);
  // A failed link adds no new entry, though the place left has already been recorded.
  if (!OpenHyperlink(target)) return false;
  if (flags & kHyperlinkRecord) history.Push(target, linkText, source);
  return true;
}

uint32_t OpenUrlMarked(const char* packed) { return OpenUrl(Unpacked(packed)); }

uint32_t OpenUrlFromWindowText(const wxWindow& window) {
  std::u16string text = FromWxString(window.GetLabel());
  // For a text control the typed value replaces the label as the address.
  if (const auto* control = dynamic_cast<const wxTextEntry*>(&window)) text = FromWxString(control->GetValue());
  if (text.size() > kWindowUrlLimit) text.resize(kWindowUrlLimit);
  return OpenUrl(text);
}

uint32_t SendMailTo(const char* packed) { return SendMail(Unpacked(packed)); }

bool GoToOtherAppearance(CZarqView& view, CIndividual& person, bool previous) {
  CIndividual* other = previous ? person.PreviousAppearance() : person.NextAppearance();
  // Leaves the selection untouched when there is nowhere else to go.
  if (!other || other == &person) return false;
  view.ClearSelection();
  view.SelectAndReveal(other);
  return true;
}

bool FollowIndividualHyperlink(CZarqView& view, CIndividual& person) {
  if (!person.IsBottomLabelHyperlink()) return false;
  const int32_t action = person.GetHyperlinkAction();
  const std::string target = person.ResolvedTarget();
  const bool automatic = action == kHyperlinkAutomatic;
  // The order of these tests is the rule for the automatic action: with a blank target it goes to
  // the other appearance if the person is shown twice, otherwise to the homepage; with a target it
  // falls through to the last line.
  if (action == kHyperlinkNext || (automatic && IsBlankText(target) && person.IsShownTwice()))
    return GoToOtherAppearance(view, person, false);
  if (action == kHyperlinkEmail)
    return SendMailTo(PersonText(person, Props::Individual::kContactEmail).Get()) == err::Success;
  if (action == kHyperlinkHomepage || (automatic && IsBlankText(target)))
    return OpenUrlMarked(PersonText(person, Props::Individual::kContactHomepage).Get()) == err::Success;
  if (IsBlankText(target)) return false;
  return OpenHyperlinkFrom(Utf8ToU16(target), kHyperlinkRecord, &view, Utf8ToU16(person.GetFullName()));
}
