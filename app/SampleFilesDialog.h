#pragma once
// The Sample Files dialog (template 202, command 1057): three links that
// open the sample documents shipped in the program's data folder
// (share/zarquel/SampleFiles when installed, beside the program in a
// build). A sample missing from the install is said so plainly; nothing
// else happens.

#include <wx/dialog.h>

#include <string>

inline constexpr int kCmdSampleFiles = 1057;
enum : int {
  kSampleElmwoodId = 2022,
  kSampleZarqgramId = 2023,
  kSampleTutorialsId = 2024,
};

// The path of a link's sample ("" for another id).
std::string SampleFilePath(int linkId);

class CSampleFilesDialog final : public wxDialog {
 public:
  explicit CSampleFilesDialog(wxWindow* parent);
  // Opens the link's sample and closes the dialog; false (the dialog
  // stays, the user told why) when it cannot be opened.
  bool OpenSample(int linkId);
};

// Runs the dialog modally.
void ShowSampleFiles(wxWindow* parent);
