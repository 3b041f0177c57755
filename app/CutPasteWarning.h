#pragma once
// The Cut & Paste Warning (template 1560): objects cut from one page of a
// document and pasted onto another page of the same document arrive as new
// objects, without their connections to what stayed behind. Before such a
// paste the user is asked; Paste (OK) goes on, Cancel abandons it.

#include <cstdint>
#include <string>

#include "controls/DialogBase.h"

inline constexpr uint32_t kCutPasteWarningTemplate = 1560;
inline constexpr int32_t kCutPasteDescriptionId = 2326;
inline constexpr int32_t kCutPastePasteId = 2327;

// What the pasted data say about where they came from.
struct CutPasteSource {
  bool cut = false;            // the data are the program's last Cut
  bool sameDocument = false;   // ... of the document pasted into
  std::u16string sourcePage;   // the page they were cut from
  int32_t sourcePageIndex = -1;
  int32_t individuals = 0;     // individuals among the cut objects
  std::u16string individualName;  // the (first) individual cut
};

class CCutPasteWarningDialog : public CDialogBase {
 public:
  CCutPasteWarningDialog(const CutPasteSource& source, std::u16string targetPage, wxWindow* parent);

  // The texts as shown (for a look from a test).
  std::u16string DescriptionText() const;
  std::u16string PasteText() const;

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  const CutPasteSource& m_source;
  std::u16string m_targetPage;
};

// Whether the warning applies: a Cut, the same document, another page.
bool IsPasteAcrossPages(const CutPasteSource& source, const std::u16string& targetPage, int32_t targetPageIndex);

// Runs the warning when it applies; true when the paste is to be abandoned.
bool ConfirmPasteAcrossPages(const CutPasteSource& source, const std::u16string& targetPage,
                             int32_t targetPageIndex, wxWindow* parent);
