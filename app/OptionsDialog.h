#pragma once
#include <string>
#include <vector>
// The Options dialog (template 203, command 1001): the option bits of
// "Flags" and "OptionalDialogs", the background picture, the memory monitor
// and the database storage address. The memory monitor's two values apply
// while the dialog is open and go back to their opening values when it is
// cancelled (by Cancel, Escape or the close box); everything else applies on
// OK, which also posts the refresh command (1002) to the main window.

#include <cstdint>
#include <span>

#include "controls/DialogBase.h"

inline constexpr uint32_t kOptionsDialogTemplate = 203;
inline constexpr int32_t kOptionsReloadLastId = 2092;
inline constexpr int32_t kOptionsProblemSpotterId = 2095;
inline constexpr int32_t kOptionsContextToolbarId = 2094;
inline constexpr int32_t kOptionsGridLinesId = 2093;
inline constexpr int32_t kOptionsBackgroundId = 2011;
inline constexpr int32_t kOptionsReverseWheelId = 2090;
inline constexpr int32_t kOptionsDiagramDialogId = 2012;
inline constexpr int32_t kOptionsDatesId = 2013;
inline constexpr int32_t kOptionsRelationSymbolsId = 2014;
inline constexpr int32_t kOptionsMarriedDefaultId = 2015;
inline constexpr int32_t kOptionsMemoryPercentId = 2004;
inline constexpr int32_t kOptionsMemorySpinId = 2001;
inline constexpr int32_t kOptionsMemoryStatsId = 2023;
inline constexpr int32_t kOptionsStorageUrlId = 2588;
inline constexpr int32_t kOptionsStorageHelpId = 2587;
// The language of the program: "Automatic", then every language with a pack.
inline constexpr int32_t kOptionsLanguageId = 2096;

// The longest database storage address kept.
inline constexpr size_t kMaxStorageUrlLength = 300;
// The profile value of the database storage address ("Settings").
inline constexpr char kStorageUrlValue[] = "DatabaseStorage.Url";

// A check box over one bit of "Flags"; an inverted box is checked while its
// bit is clear.
struct OptionFlagBox {
  int32_t controlId;
  uint32_t bit;
  bool inverted;
};
std::span<const OptionFlagBox> OptionFlagBoxes();
// The mask of every bit the boxes own.
uint32_t OptionFlagMask();
// A box's check state for a flag word, and the flag word with a box's bit
// set from its check state (every other bit kept).
bool IsOptionBoxChecked(const OptionFlagBox& box, uint32_t flags);
uint32_t ApplyOptionBox(const OptionFlagBox& box, bool checked, uint32_t flags);

// The memory percentage typed: an integer from 0 to 1000, else false.
bool ParseMemoryPercent(const char* text, uint32_t& value);

class COptionsDialog : public CDialogBase {
 public:
  explicit COptionsDialog(wxWindow* parent = nullptr);

  uint32_t GetOpeningDebugInfo() const { return m_openDebugInfo; }
  uint32_t GetOpeningPageFilePercent() const { return m_openPercent; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void OnMemoryStats(wxCommandEvent& event);
  void OnPercentChanged(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  bool IsBoxChecked(int32_t id) const;
  // The code of the language chosen ("" for the automatic one).
  std::string ChosenLanguage() const;

  uint32_t m_openDebugInfo = 0;
  uint32_t m_openPercent = 300;
  bool m_initialised = false;
  std::vector<std::string> m_languageCodes;  // of the choice's entries
  std::string m_openLanguage;
};

// Runs the dialog over the main window; true when it ended with OK.
bool ShowOptionsDialog();
