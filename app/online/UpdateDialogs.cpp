/*
 * Asks the web service for a newer version, describes the offer in a log window, then downloads
 * and starts its setup program. Control runs from CheckForUpdatesOnline through Check, which fills
 * m_offers, to OnInstall, which hands the first offer to RunDownloadedSetup. That function shows
 * the download window modally and launches the file only if the job ended as done. The download
 * window shares a DownloadJob with the transfer: it polls state and byte counts on a timer and
 * writes back the cancel flag.
 */
#include "app/online/UpdateDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/online/StorageDialogs.h"
#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "online/ErrorMessages.h"
#include "online/InternetSession.h"
#include "platform/WinTypes.h"

// True means that the setup was launched. A refused address, a running download, a folder error,
// an unfinished transfer and a failed launch all give false, so the caller can keep its window
// open. The address is tested before the folder or the network is touched.
bool RunDownloadedSetup(const std::string& url, const std::vector<std::string>& arguments, int64_t expectedSize,
                        wxWindow* parent) {
  if (!IsSecureSetupUrl(url)) {
    AppMessageBox(MB_ICONWARNING,
                  OnlineText("msgSetupNotSecure1",
                             "The setup program would come from '{0}', which is not a secure (https) address. "
                             "Zarquel does not download or start it.",
                             Utf8ToU16(url).c_str()));
    return false;
  }
  // Refused without a message and before the folder is prepared. The window has its own text for
  // the same case, when StartDownload gives no job.
  if (RunningDownload()) return false;
  const std::string folder = GetDownloadFolder();
  if (const uint32_t rc = PrepareDownloadFolder(folder)) {
    ShowMessageWithError(24, Utf8ToU16(folder).c_str(), rc);
    return false;
  }
  const std::string path = folder + "/" + FileNameOfUrl(url);
  CDownloadDialog dialog(url, path, expectedSize, parent, true);
  dialog.DoModal();
  // The outcome is read from the job, not from DoModal: a null job or any state but kDone means
  // there is no complete file to launch.
  const std::shared_ptr<DownloadJob> job = dialog.Job();
  if (!job || job->state != DownloadJob::kDone) return false;
  const uint32_t rc = LaunchSetup(path, arguments.empty() ? DefaultSetupArguments() : arguments);
  if (rc) {
    ShowMessageWithError(24, Utf8ToU16(path).c_str(), rc);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Check for Updates (213)

CCheckUpdatesDialog::CCheckUpdatesDialog(wxWindow* parent) : CDialogBase(kCheckUpdatesDialogId, parent) {}

void CCheckUpdatesDialog::CreateControls() {
  SetTitle(OnlineDialogText(kCheckUpdatesDialogId, "txtCaption", "Check for Updates"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxTextCtrl(this, kUpdatesLogId, wxString(), wxDefaultPosition, wxSize(560, 260),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2),
             1, wxEXPAND | wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* install = new wxButton(this, kUpdatesInstallId, OnlineDialogText(kCheckUpdatesDialogId, "btnInstall", "&Install"));
  // Hidden until Check has an offer with a secure address, so there is nothing to click before
  // m_offers is filled.
  install->Hide();
  buttons->Add(install);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, OnlineDialogText(0, "btnClose", "Close")));
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(sizer);
  install->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInstall(); });
}

bool CCheckUpdatesDialog::OnInitDialog() {
  OnInitDialogTranslated();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  // Queued, so that initialization returns first; called directly, the synchronous web request
  // would hold up the window.
  CallAfter([this] { Check(); });
  return true;
}

// Appended text takes the control's default style, so the weight is set on each call; otherwise a
// line after the bold title would stay bold.
void CCheckUpdatesDialog::Write(const std::u16string& text, bool bold) {
  auto* log = dynamic_cast<wxTextCtrl*>(GetItem(kUpdatesLogId));
  if (!log) return;
  wxTextAttr style;
  wxFont font = log->GetFont();
  font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  style.SetFont(font);
  log->SetDefaultStyle(style);
  log->AppendText(ToWxString(text));
}

// With m_known set, the session and the request are both skipped and m_offers is used as it
// stands. Without a session the log stays empty.
void CCheckUpdatesDialog::Check() {
  if (!m_known && !EnsureInternetSession()) return;
  Write(OnlineText("logConnecting",
                   "Connecting to the Zarquel web site to find out whether a newer version is available...") +
        u"\n");
  // Repaints at once, because the request below keeps the event loop from showing the line just
  // written.
  Update();
  WebServiceCall call;
  if (!m_known && GetUpdates(call, m_offers) != 0) {
    Write(ErrorMessageWithLead(call.Error(), OnlineText("logUpdatesError", "Unable to check for updates.")) +
          u"\n");
    return;
  }
  // An empty list after a successful request means up to date; a failed request has already
  // returned above.
  if (m_offers.empty()) {
    Write(OnlineText("logNoUpdates", "Your version of Zarquel is up to date.") + u"\n");
    return;
  }
  // Only the first offer is shown, and OnInstall takes the same one, so the order of m_offers
  // decides what gets installed.
  const UpdateOffer& offer = m_offers.front();
  std::u16string heading(u"\n");
  heading += offer.product + u" " + offer.version + u"\n";
  Write(heading);
  Write(offer.title + u"\n", true);
  if (!offer.description.empty()) Write(offer.description + u"\n");
  for (const std::u16string& item : offer.items) Write(u" - " + item + u"\n");
  // Appended, not "\n" + text: GCC 12 warns falsely about that form at -O3.
  std::u16string upgrade(u"\n");
  upgrade += OnlineText("logUpgrade3",
                           "To upgrade to {0} version {1}, click on the button 'Install {0} version {1}', or copy "
                           "and paste the link {2} ({3} MB) into your browser.",
                           offer.product.c_str(), offer.version.c_str(), Utf8ToU16(offer.url).c_str(),
                           MegabytesText(offer.size).c_str());
  upgrade += u"\n";
  Write(upgrade);
  Write(OnlineText("logUpgradingIsSafe1",
                   "Upgrading is safe: your documents stay as they are, and {0} reads every document of the "
                   "version you have now.",
                   offer.product.c_str()) +
        u"\n");
  // The offer has been described by now, but the button stays hidden. RunDownloadedSetup repeats
  // this test for its other callers.
  if (!IsSecureSetupUrl(offer.url)) {
    Write(OnlineText("logSetupNotSecure", "The setup program is not offered over a secure (https) address; Zarquel "
                                          "does not install it.") +
          u"\n");
    return;
  }
  if (auto* install = dynamic_cast<wxButton*>(GetItem(kUpdatesInstallId))) {
    install->SetLabel(ToWxString(OnlineText("btnInstall1", "Install {0} version {1}", offer.product.c_str(),
                                            offer.version.c_str())));
    install->Show();
    // The button was hidden and its label has grown, so the sizer must place it anew.
    Layout();
    install->SetFocus();
  }
}

void CCheckUpdatesDialog::OnInstall() {
  if (m_offers.empty()) return;
  // A copy, so that the address and size do not depend on m_offers while the modal download runs
  // its own event loop.
  const UpdateOffer offer = m_offers.front();
  if (RunDownloadedSetup(offer.url, {}, offer.size, this)) EndDialogOk();
}

void CheckForUpdatesOnline(wxWindow* parent, const std::vector<UpdateOffer>* known) {
  CCheckUpdatesDialog dialog(parent);
  // Must come before DoModal, since initialization queues the check. A null pointer leaves the
  // dialog to ask the service.
  if (known) dialog.UseKnownOffers(*known);
  dialog.DoModal();
}

// ---------------------------------------------------------------------------
// Download (1799)

CDownloadDialog::CDownloadDialog(std::string url, std::string path, int64_t expectedSize, wxWindow* parent,
                                 bool checkSetup)
    : CDialogBase(kDownloadDialogId, parent),
      m_url(std::move(url)),
      m_path(std::move(path)),
      m_expected(expectedSize),
      m_checkSetup(checkSetup) {
  m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
}

CDownloadDialog::~CDownloadDialog() {
  m_timer.Stop();
  // A window closed in the middle ends the transfer; the job outlives it.
  if (m_job) m_job->cancel = true;
}

void CDownloadDialog::CreateControls() {
  const std::u16string name = Utf8ToU16(FileNameOfUrl(m_url));
  SetTitle(ToWxString(OnlineText("txtDownloading0", "Downloading {0}", name.c_str())));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const wxSize line(520, -1);
  // Addresses and paths are shown as they are ('&' is no access key here).
  sizer->Add(new wxStaticText(this, kDownloadUrlId, wxControl::EscapeMnemonics(ToWxString(Utf8ToU16(m_url))),
                              wxDefaultPosition, line,
                              wxST_ELLIPSIZE_MIDDLE),
             0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxStaticText(this, kDownloadPathId,
                              wxControl::EscapeMnemonics(ToWxString(
                                  OnlineText("txtLocalFile0", "Local file: {0}", Utf8ToU16(m_path).c_str()))),
                              wxDefaultPosition, line, wxST_ELLIPSIZE_MIDDLE),
             0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  // The range of 1000 matches OnTick, which scales the bytes received to thousandths of the total.
  sizer->Add(new wxGauge(this, kDownloadGaugeId, 1000, wxDefaultPosition, wxSize(520, 18)), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(new wxStaticText(this, kDownloadStatusId, wxString(), wxDefaultPosition, line, wxST_NO_AUTORESIZE), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CANCEL, OnlineDialogText(0, "btnCancel", "Cancel")));
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizer(sizer);
  // The button goes through OnCancel, which keeps the window open while a transfer stops; closing
  // the window below ends it immediately.
  FindWindow(wxID_CANCEL)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (m_job) m_job->cancel = true;
    EndDialogCancel();
  });
}

bool CDownloadDialog::OnInitDialog() {
  OnInitDialogTranslated();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  m_job = StartDownload(m_url, m_path, m_expected, m_checkSetup);
  if (!m_job) {
    SetItemTextWide(kDownloadStatusId, OnlineText("txtDownloadRunning", "Another download is running.").c_str());
    // No timer runs in this case, so the window stays with its message until the user closes it.
    m_ended = true;
    return true;
  }
  m_timer.Start(50);
  return true;
}

void CDownloadDialog::OnTick() {
  // Once m_ended is set, a late tick does nothing, so the outcome is handled once, even while the
  // failure message runs its own event loop.
  if (!m_job || m_ended) return;
  const int64_t total = m_job->total;
  const int64_t received = m_job->received;
  auto* gauge = dynamic_cast<wxGauge*>(GetItem(kDownloadGaugeId));
  if (gauge && total > 0) {
    if (total != m_shownTotal) m_shownTotal = total;
    // Multiplied before dividing, as integer division would otherwise give 0 until the end:
    // 3,000,000 of 8,000,000 bytes gives 375. The cap holds the gauge at 1000 if more arrives than
    // announced; a total of 0 skips this step.
    gauge->SetValue(static_cast<int>(std::min<int64_t>(1000, received * 1000 / total)));
  }
  if (total > 0) {
    const std::u16string text =
        OnlineText("txtDownloadProgress1", "Downloaded {0} of {1} MB", MegabytesText(received).c_str(),
                   MegabytesText(total).c_str());
    const std::string utf8 = U16ToUtf8(text);
    // The timer fires about twenty times a second, so the label is set only when its text has
    // changed.
    if (utf8 != m_shownProgress) {
      m_shownProgress = utf8;
      SetItemTextWide(kDownloadStatusId, text.c_str());
    }
  }
  const int state = m_job->state;
  if (state == DownloadJob::kRunning) return;
  m_ended = true;
  m_timer.Stop();
  // Success closes the window by itself and lets RunDownloadedSetup go on; a cancelled or failed
  // transfer leaves it open to be read.
  if (state == DownloadJob::kDone) {
    EndDialogOk();
    return;
  }
  if (state == DownloadJob::kCancelled) {
    SetItemTextWide(kDownloadStatusId, OnlineText("txtDownloadCancelled", "Download cancelled!").c_str());
  } else {
    std::u16string text = OnlineText("msgDownloadFailed1",
                                     "Unable to download file from '{0}' and save it as local file '{1}'",
                                     Utf8ToU16(m_url).c_str(), Utf8ToU16(m_path).c_str());
    const std::u16string why = DownloadFailureText(*m_job);
    if (!why.empty()) text += u"\n\n" + why;
    SetItemTextWide(kDownloadStatusId, OnlineText("txtDownloadFailed", "Download failed.").c_str());
    AppMessageBox(MB_ICONWARNING, text);
  }
  // The button keeps its id, and with m_ended set the next click makes OnCancel close the window.
  if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(OnlineDialogText(0, "btnClose", "Close"));
}

// Cancelling a running transfer takes two clicks: the first sets the flag, OnTick then sees
// kCancelled and relabels the button, and the second closes. Without a running job the first click
// closes.
void CDownloadDialog::OnCancel() {
  if (m_job && !m_ended && m_job->state == DownloadJob::kRunning) {
    // The transfer ends; the window says so and stays until closed.
    m_job->cancel = true;
    SetItemTextWide(kDownloadStatusId, OnlineText("txtDownloadCancelled", "Download cancelled!").c_str());
    return;
  }
  EndDialogCancel();
}
