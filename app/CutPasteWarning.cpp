/*
 * Asks the user before a paste that crosses pages and tells the caller whether to give it up.
 * ConfirmPasteAcrossPages first lets IsPasteAcrossPages decide if the question is due, then runs
 * the dialog modally. CreateControls lays out labels without text, and OnInitDialog fills them
 * from DescriptionText and PasteText, which put the page and individual names into the language
 * pack's templates or the English ones here.
 */
#include "app/CutPasteWarning.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>
#include <utility>

#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/WinTypes.h"

namespace {

// The English texts, for a language pack that lacks the dialog.
constexpr char kDescriptionFallback[] =
    "You are about to paste {1} (individuals: {0}), cut from the ZarqMap '{2}', into the ZarqMap '{3}'.\n\n"
    "The pasted objects are new objects: their connections to the objects that stayed on '{2}' are not "
    "restored.";
// Here {0} is the target page, while in the description {0} is the count, {1} the individual, {2}
// the source page and {3} the target; a language pack's texts must number them the same way.
constexpr char kPasteFallback[] = "Paste into the ZarqMap '{0}'?";

std::u16string DialogText(const char* key, const char* fallback) {
  const char* text = GetDialogText(kCutPasteWarningTemplate, key);
  return Utf8ToU16(text && *text ? text : fallback);
}

}  // namespace

// The source is held by reference and must outlive the dialog; the page name is the dialog's own
// copy.
CCutPasteWarningDialog::CCutPasteWarningDialog(const CutPasteSource& source, std::u16string targetPage,
                                               wxWindow* parent)
    : CDialogBase(kCutPasteWarningTemplate, parent), m_source(source), m_targetPage(std::move(targetPage)) {}

std::u16string CCutPasteWarningDialog::DescriptionText() const {
  // The count only when more than one individual was cut.
  const std::u16string count =
      m_source.individuals > 1 ? Utf8ToU16(std::to_string(m_source.individuals)) : std::u16string(u"1");
  const std::u16string name = m_source.individualName.empty() ? std::u16string(u"-") : m_source.individualName;
  const FormatArg args[] = {FormatArg(count), FormatArg(name), FormatArg(m_source.sourcePage),
                            FormatArg(m_targetPage)};
  std::u16string out;
  FormatTemplate(out, DialogText("txtDescription3", kDescriptionFallback), 4, FormatArgs(args, 4));
  return out;
}

std::u16string CCutPasteWarningDialog::PasteText() const {
  const FormatArg args[] = {FormatArg(m_targetPage)};
  std::u16string out;
  FormatTemplate(out, DialogText("txtPaste0", kPasteFallback), 1, FormatArgs(args, 1));
  return out;
}

void CCutPasteWarningDialog::CreateControls() {
  SetTitle("Cut & Paste Warning");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* description = new wxStaticText(this, kCutPasteDescriptionId, wxEmptyString);
  sizer->Add(description, 0, wxALL | wxEXPAND, 12);
  auto* paste = new wxStaticText(this, kCutPastePasteId, wxEmptyString);
  sizer->Add(paste, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, "&Paste"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizer(sizer);
  // Each way out ends with IDOK or IDCANCEL, the first of which ConfirmPasteAcrossPages tests for;
  // closing the window counts as Cancel.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(IDOK); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(IDCANCEL); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndDialog(IDCANCEL); });
}

bool CCutPasteWarningDialog::OnInitDialog() {
  OnInitDialogTranslated();
  const std::string description = U16ToUtf8(DescriptionText());
  const std::string paste = U16ToUtf8(PasteText());
  if (auto* item = dynamic_cast<wxStaticText*>(GetItem(kCutPasteDescriptionId))) {
    item->SetLabel(wxString::FromUTF8(description.c_str()));
    // Wrap breaks the label's current text, so it follows SetLabel, and the window is sized only
    // afterwards to fit the added lines.
    item->Wrap(FromDIP(420));
  }
  if (auto* item = dynamic_cast<wxStaticText*>(GetItem(kCutPastePasteId)))
    item->SetLabel(wxString::FromUTF8(paste.c_str()));
  if (const char* caption = GetDialogCaptionByKey("WarningCutAndPaste"); caption && *caption)
    SetTitle(wxString::FromUTF8(caption));
  GetSizer()->SetSizeHints(this);
  Fit();
  if (wxWindow* ok = FindWindow(wxID_OK)) ok->SetFocus();
  return true;
}

bool IsPasteAcrossPages(const CutPasteSource& source, const std::u16string& targetPage, int32_t targetPageIndex) {
  if (!source.cut || !source.sameDocument) return false;
  // Pages without names are told apart by their places.
  if (source.sourcePage.empty() && targetPage.empty()) return source.sourcePageIndex != targetPageIndex;
  // With a name on either side the names alone decide: unnamed to "Plan" is another page, "Plan"
  // to "Plan" is not, whatever the indexes.
  return source.sourcePage != targetPage;
}

bool ConfirmPasteAcrossPages(const CutPasteSource& source, const std::u16string& targetPage,
                             int32_t targetPageIndex, wxWindow* parent) {
  if (!IsPasteAcrossPages(source, targetPage, targetPageIndex)) return false;
  CCutPasteWarningDialog dialog(source, targetPage, parent);
  // The sense is inverted: Paste gives false, so the caller goes on, and Cancel or closing gives
  // true.
  return dialog.DoModal() != IDOK;
}
