#pragma once
// Tip of the Day (template 216): one of 26 built-in tips, paged through with
// Previous and Next, a "Learn More..." button for tips that have a help
// topic, and two settings of "Settings": "TipOfTheDayAtStartup" (unset
// before the first start, then 0 unless the user ticks the box) and
// "TipOfTheDay", the index of the tip to show next (default 0).

#include <cstdint>

#include "controls/DialogBase.h"

inline constexpr uint32_t kTipDialogTemplate = 216;
inline constexpr int32_t kTipTitleId = 2018;
inline constexpr int32_t kTipTextId = 2019;
inline constexpr int32_t kTipAtStartupId = 2004;
inline constexpr int32_t kTipPreviousId = 2020;
inline constexpr int32_t kTipNextId = 2021;
inline constexpr int32_t kTipLearnMoreId = 2119;

inline constexpr int32_t kTipCount = 26;

struct TipRow {
  const char* text;
  const char* topic;  // null: no help page
};
const TipRow& GetTip(int32_t index);

// The index of the next tip. Show brings a stored index outside 0..25 back
// (below 0 to the last tip, above it to the first), answers that tip and
// moves on; Back steps so that Show answers the tip before the one shown.
class CTipCursor {
 public:
  explicit CTipCursor(int32_t next = 0) : m_next(next) {}
  int32_t Show();
  void Back() { m_next -= 2; }
  int32_t Next() const { return m_next; }

 private:
  int32_t m_next;
};

// Reads both settings (start-up).
void LoadTipSettings();
bool GetTipAtStartup();
int32_t GetNextTipIndex();

class CTipOfTheDayDialog : public CDialogBase {
 public:
  explicit CTipOfTheDayDialog(wxWindow* parent = nullptr);

  // The tip shown and its topic (null: none).
  int32_t GetShownTip() const { return m_shown; }
  const char* GetTopic() const { return m_topic; }

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void ShowNextTip();
  void OnClose(wxCommandEvent& event);

  CTipCursor m_cursor;
  int32_t m_shown = -1;
  const char* m_topic = nullptr;
};

// Shows the dialog; at start-up only at the first start or when
// "TipOfTheDayAtStartup" is on, and
// then without a modal run (a window of the main window that goes when it
// closes), else modally. True when the dialog was shown.
bool ShowTipOfTheDay(bool atStartup);
// The tip shown at start-up while it is open, else null.
CTipOfTheDayDialog* GetStartupTip();
