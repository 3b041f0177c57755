#pragma once
// The dialogs of the automatic layout: the size warning shown before a
// save ("Zarqgram Too Large!", 244, not translated), the question about a
// tree away from the origin, and the AutoArrange information (1549) shown
// before an arrangement. Each may be turned off by a bit of the setting
// "OptionalDialogs": 0x1 the size warning, 0x4 the information.
//
// The model asks its questions through the tree-size asker and shows its
// progress through the status sink; InstallControls installs both.

#include <cstdint>
#include <string>

#include "controls/DialogBase.h"
#include "foundation/settings/Profile.h"

inline constexpr uint32_t kOptionalNoSizeWarning = 0x1;
inline constexpr uint32_t kOptionalNoArrangeInfo = 0x4;
inline constexpr int32_t kNeverDisplayAgainId = 2093;

// Sets one bit of the stored "OptionalDialogs" (GetOptionalDialogs).
void SetOptionalDialogsBit(uint32_t bit);

class CTooLargeDialog : public CDialogBase {
 public:
  // size: the width or height in drawing units; tall: the height exceeds.
  CTooLargeDialog(std::string pathName, int32_t size, bool tall, wxWindow* parent = nullptr);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnClose(wxCommandEvent& event);
  std::string m_pathName;
  int32_t m_size;
  bool m_tall;
};

class CAutoArrangeInfoDialog : public CDialogBase {
 public:
  explicit CAutoArrangeInfoDialog(wxWindow* parent = nullptr);

 protected:
  void CreateControls() override;

 private:
  void OnClose(wxCommandEvent& event);
};

// Shows the information unless the user turned it off; the view calls it
// before the page and selection arrangements.
void ShowAutoArrangeInfoOnce();

// Installs the windows' answers to the model's questions before a save and
// the status bar text of a running arrangement.
void InstallArrangeServices();
