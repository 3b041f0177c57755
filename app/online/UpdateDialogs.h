#pragma once
// The windows of newer versions: Check for Updates (213), which asks the
// web service and offers to install the newest version, and Download
// (1799), which shows a setup program's transfer (online/Updates.h holds
// the offers, the download job and the launch, which know no window).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "controls/DialogBase.h"
#include "online/Updates.h"

// Downloads the setup at the address in the Download window and starts it
// when it arrived whole with the announced size. Refused (with a message)
// for an address that is not https. Returns true when the setup started.
bool RunDownloadedSetup(const std::string& url, const std::vector<std::string>& arguments, int64_t expectedSize,
                        wxWindow* parent = nullptr);

inline constexpr uint32_t kCheckUpdatesDialogId = 213;
inline constexpr uint32_t kDownloadDialogId = 1799;
enum : int32_t {
  kUpdatesLogId = 2801,
  kUpdatesInstallId = 2802,
  kDownloadUrlId = 2811,
  kDownloadPathId = 2812,
  kDownloadGaugeId = 2813,
  kDownloadStatusId = 2814,
};

// Check for Updates (213): asks the service, shows the newest offer and an
// Install button for it.
class CCheckUpdatesDialog : public CDialogBase {
 public:
  explicit CCheckUpdatesDialog(wxWindow* parent = nullptr);
  // Offers found already: shown without asking the service.
  void UseKnownOffers(std::vector<UpdateOffer> offers) {
    m_offers = std::move(offers);
    m_known = true;
  }
  const std::vector<UpdateOffer>& Offers() const { return m_offers; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void Check();
  void Write(const std::u16string& text, bool bold = false);
  void OnInstall();
  std::vector<UpdateOffer> m_offers;
  bool m_known = false;
};

// Download (1799): the address, the local file, the progress; Cancel (or
// closing) ends the transfer.
class CDownloadDialog : public CDialogBase {
 public:
  CDownloadDialog(std::string url, std::string path, int64_t expectedSize, wxWindow* parent = nullptr,
                  bool checkSetup = false);
  ~CDownloadDialog() override;
  std::shared_ptr<DownloadJob> Job() const { return m_job; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnTick();
  void OnCancel();
  std::string m_url;
  std::string m_path;
  int64_t m_expected;
  bool m_checkSetup;
  std::shared_ptr<DownloadJob> m_job;
  wxTimer m_timer;
  std::string m_shownProgress;
  int64_t m_shownTotal = -1;
  bool m_ended = false;
};

// Shows the Check for Updates window; with `known`, the offers found
// already are shown without asking the service again.
void CheckForUpdatesOnline(wxWindow* parent = nullptr, const std::vector<UpdateOffer>* known = nullptr);
