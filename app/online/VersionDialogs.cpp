/*
 * Shows one window for a document that another version of the program wrote, in two forms chosen
 * by a flag, and helps the user get the version it names. The texts are composed once, while the
 * controls are created, from the version, product and file name given to the constructor. The find
 * button works in two steps that share m_found: the first successful press fills it from the web
 * service, and later presses download from the address in it. Two free functions at the end run
 * the window modally, and only the warning form passes an answer back to the caller.
 */
#include "app/online/VersionDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

#include "app/online/StorageDialogs.h"
#include "app/online/UpdateDialogs.h"
#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "online/ErrorMessages.h"
#include "online/InternetSession.h"
#include "platform/WinTypes.h"

// The flag picks the template id here and the texts and buttons later. Only bit 0 of versionFlags
// counts, so flags of 3 give "Zarquel Beta" and flags of 2 give "Zarquel". An empty file name
// becomes "this file", so that the sentences built from it still read well.
CFileVersionDialog::CFileVersionDialog(bool warning, std::u16string versionText, uint32_t versionNumber,
                                       uint32_t versionFlags, std::u16string fileName, wxWindow* parent)
    : CDialogBase(warning ? kDataLossDialogId : kIncorrectVersionDialogId, parent),
      m_warning(warning),
      m_version(std::move(versionText)),
      m_number(versionNumber),
      m_product((versionFlags & 1) ? u"Zarquel Beta" : u"Zarquel"),
      m_file(fileName.empty() ? std::u16string(u"this file") : std::move(fileName)) {}

// The numbers in braces index the arguments that follow the text, and their meaning differs
// between the branches: {0} is the version in the warning texts but the file name in the others.
// Keep the argument order in step with the text when changing either.
void CFileVersionDialog::CreateControls() {
  const uint32_t id = GetTemplateId();
  SetTitle(m_warning ? OnlineDialogText(id, "txtCaption", "Possible Data Loss")
                     : OnlineDialogText(id, "txtCaption", "Incorrect File Version"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  std::u16string lead, steps;
  if (m_warning) {
    lead = OnlineText("txtVersionWarning1", "You should upgrade to Zarquel version {0} to open file '{1}'.",
                      m_version.c_str(), m_file.c_str());
    steps = OnlineText("txtRecommendation2",
                       "The file was written by version {0} of Zarquel; this is version {2}. If you continue, "
                       "'{1}' opens, but what only the newer version knows may be missing, and saving it here "
                       "would lose it. Zarquel recommends upgrading first.",
                       m_version.c_str(), m_file.c_str(), Utf8ToU16(kThisVersion).c_str());
  } else {
    lead = OnlineText("txtVersionUnknown2", "The file '{0}' was created using {1} {2} and you need this version to "
                                            "open it.",
                      m_file.c_str(), m_product.c_str(), m_version.c_str());
    steps = OnlineText("txtStepByStep4",
                       "1. Click 'Find {1} Version {2}' to learn where it can be downloaded.\n2. Download and "
                       "install it; it goes beside this version ({3}), which stays as it is.\n3. Open '{0}' with "
                       "{1} {2}.",
                       m_file.c_str(), m_product.c_str(), m_version.c_str(), Utf8ToU16(kThisVersion).c_str());
    // The remark is appended to the steps only in the Incorrect File Version form, the one form
    // that uses m_number.
    if (m_number >= kFastSaveVersion) {
      steps += u"\n";
      steps += OnlineText("txtFastSaveRemark", "The file was saved with the 'Fast Save' option, which only "
                                                       "the version that wrote it can read.");
    }
  }
  // A file name's '&' is shown, not taken as an access key.
  auto* text = new wxStaticText(this, kVersionTextId, wxControl::EscapeMnemonics(ToWxString(lead)));
  // Wrapping comes before the sizers are measured, so the window gets the height of the broken
  // lines. 520 is also the width of the log box below.
  text->Wrap(520);
  sizer->Add(text, 0, wxALL, 10);
  auto* stepText = new wxStaticText(this, kVersionStepsId, wxControl::EscapeMnemonics(ToWxString(steps)));
  stepText->Wrap(520);
  sizer->Add(stepText, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  sizer->Add(new wxTextCtrl(this, kVersionLogId, wxString(), wxDefaultPosition, wxSize(520, 90),
                            wxTE_MULTILINE | wxTE_READONLY),
             1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::u16string find = m_warning ? OnlineText("btnUpgrade", "&Upgrade Zarquel")
                                        : OnlineText("btnFindZarquel1", "&Find {0} Version {1}", m_product.c_str(),
                                                     m_version.c_str());
  buttons->Add(new wxButton(this, kVersionFindId, ToWxString(find)));
  buttons->AddStretchSpacer();
  // Only the warning offers to go on. The other form has no such button, because this version
  // cannot open the file.
  if (m_warning) buttons->Add(new wxButton(this, wxID_OK, OnlineDialogText(id, "btnContinue", "&Continue")), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, OnlineDialogText(0, "btnClose", "Close")));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);
  FindWindow(kVersionFindId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFind(); });
}

// The translation step runs before the size is taken from the sizer, so the minimum size is
// measured after it.
bool CFileVersionDialog::OnInitDialog() {
  OnInitDialogTranslated();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  FocusItem(kVersionFindId);
  return true;
}

// Writes nothing when the item is absent or is not a text control, as the cast then gives null.
void CFileVersionDialog::Log(const std::u16string& text) {
  if (auto* log = dynamic_cast<wxTextCtrl*>(GetItem(kVersionLogId))) log->AppendText(ToWxString(text));
}

// An empty m_found.url means that nothing has been found yet, and this alone decides which of the
// two steps a press performs.
void CFileVersionDialog::OnFind() {
  if (!m_found.url.empty()) {
    // The second press downloads what the first found.
    const std::vector<std::string> arguments =
        m_warning ? DefaultSetupArguments() : SideBySideSetupArguments(m_version);
    // Once the setup has started the window closes as cancelled, so a warning counts as "do not
    // open". If it did not start, the window stays and m_found is kept, so another press tries the
    // download again.
    if (RunDownloadedSetup(m_found.url, arguments, m_found.size, this)) EndDialogCancel();
    return;
  }
  if (!EnsureInternetSession()) return;
  Log(OnlineText("msgConnectingToZarquel", "Connecting to Zarquel web site...") + u"\n");
  if (!m_warning)
    Log(OnlineText("logFindZarquel1", "Looking for {0} version {1}...", m_product.c_str(), m_version.c_str()) + u"\n");
  WebServiceCall call;
  VersionUrl found;
  // The answer goes into a local first, so a failed request leaves m_found empty and the next
  // press searches again.
  const uint32_t rc = GetVersionUrl(call, m_version, m_warning, found);
  // Success needs both a zero code and an address. A zero code with an empty address falls through
  // to the "Unable to get response" line below.
  if (rc == 0 && !found.url.empty()) {
    m_found = found;
    Log(OnlineText("logRecommendation1", "Zarquel recommends downloading {0} ({1} KB)", Utf8ToU16(found.url).c_str(),
                   VersionDownloadKilobytes(found.size)) +
        u"\n");
    const std::u16string label = m_warning ? OnlineText("btnUpgrade", "&Upgrade Zarquel")
                                           : OnlineText("btnDownload1", "&Download {0} Version {1}",
                                                        m_product.c_str(), m_version.c_str());
    // The new label may need a different width, hence the new layout. The focus goes back to the
    // button, ready for the second press.
    if (wxWindow* button = FindWindow(kVersionFindId)) {
      button->SetLabel(ToWxString(label));
      button->SetFocus();
      Layout();
    }
    return;
  }
  if (rc) {
    Log(ErrorMessageWithLead(call.Error(), u"") + u"\n");
  } else {
    Log(u"Unable to get response from server.  Please contact Zarquel about this.\n");
  }
}

// The flags are passed as 0, so the product is named "Zarquel" here, without "Beta". The parent is
// the top window if an application object exists, otherwise none.
void ShowIncorrectFileVersionDialog(const std::u16string& versionText, uint32_t versionNumber,
                                    const std::u16string& fileName) {
  CFileVersionDialog dialog(false, versionText, versionNumber, 0, fileName,
                            wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  dialog.DoModal();
}

// The version number is passed as 0 because the warning form does not use it. Every result other
// than IDOK, such as closing the window, means that the document should not be opened.
bool ShowFileVersionWarning(const std::u16string& versionText, const std::u16string& fileName) {
  CFileVersionDialog dialog(true, versionText, 0, 0, fileName, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  return dialog.DoModal() == IDOK;
}
