#pragma once
// The options of the language-pack exchange (template 1567): ask before
// connecting, or fetch newer packs without asking and, with that, send the
// translator's edits without asking under the user's account. OK stores the
// two permissions in "OptionalDialogs" and the account; "Send now" sends the
// edits of the current pack for the address typed.

#include <cstdint>

#include "controls/DialogBase.h"

inline constexpr uint32_t kLanguagePackOptionsDialogId = 1567;
inline constexpr int32_t kPackOptionsAskId = 2533;
inline constexpr int32_t kPackOptionsWithoutAskingId = 2534;
inline constexpr int32_t kPackOptionsUploadId = 2535;
inline constexpr int32_t kPackOptionsEmailId = 1137;
inline constexpr int32_t kPackOptionsPasswordId = 2072;
inline constexpr int32_t kPackOptionsRememberId = 2482;
inline constexpr int32_t kPackOptionsSendId = 2547;

class CLanguagePackOptionsDialog : public CDialogBase {
 public:
  // uploadMode: asked for because an upload needs the account; the upload
  // box starts checked and the focus in the password.
  explicit CLanguagePackOptionsDialog(bool uploadMode, wxWindow* parent = nullptr);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void UpdateStates();
  void StoreChoices();
  bool m_uploadMode;
};

// The dialog, modal; true when closed with OK.
bool ShowLanguagePackOptions(bool uploadMode);
