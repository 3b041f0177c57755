#pragma once
// Relink Pictures: rewrites where the pictures of a document are, after
// their files moved. The user names a source folder (or "*" for every
// picture) and a destination; each picture under the source takes the
// destination plus the rest of its path. Paths keep the form the document
// stores (Windows separators); a source matches only on a folder boundary,
// so "C:\Pics" never touches "C:\Pictures\a.jpg".
//
// Every relinking of one dialog run is one undo step: Close keeps it,
// Cancel puts every path back.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/DialogBase.h"

class CGlobal;
class wxListBox;

inline constexpr uint32_t kRelinkPicturesTemplate = 1766;
inline constexpr uint32_t kRelinkSourceTemplate = 1767;
// The source entries that are not folders.
inline constexpr char16_t kRelinkAllFiles[] = u"*";
inline constexpr char16_t kRelinkAllRelative[] = u" <All Relative Paths>";
// Settings ("Settings" section).
inline constexpr char kRelinkSourceSetting[] = "RenameFiles.PathSrc";
inline constexpr char kRelinkDestinationSetting[] = "RenameFiles.PathDst";
inline constexpr char kRelinkRelativeSetting[] = "RenameFiles.DestinationRelative";

// The path a picture's stored path takes, or false when the source does
// not cover it. "*" gives the destination plus the file name; the relative
// entry covers every relative path; a folder covers the paths below it.
// Destination and rest are joined with exactly one separator.
bool RelinkedPath(const std::u16string& path, const std::u16string& source, const std::u16string& destination,
                  std::u16string& out);
// The chooser's entries for these stored paths: "*", the relative entry
// when a path is relative, then every folder prefix once.
std::vector<std::u16string> RelinkSourceChoices(const std::vector<std::u16string>& paths);
// Relinks the document's pictures inside the transaction the caller holds
// open, appending one log line per picture and the summary; the number of
// pictures that changed.
int RelinkDocumentPictures(CGlobal& document, const std::u16string& source, const std::u16string& destination,
                           std::u16string& log);

class CRelinkPicturesDialog final : public CDialogBase {
 public:
  static constexpr int32_t kPathList = 2424;
  static constexpr int32_t kSource = 2421;
  static constexpr int32_t kDestination = 2422;
  static constexpr int32_t kRelative = 2423;
  static constexpr int32_t kPick = 2323;
  static constexpr int32_t kBrowse = 1050;
  static constexpr int32_t kRelink = 2425;
  static constexpr int32_t kLog = kLogControlId;

  CRelinkPicturesDialog(CGlobal& document, wxWindow* parent);
  ~CRelinkPicturesDialog() override;

  // Presses Relink: the pictures of the source go to the destination.
  int Relink();
  // The destination from a dropped file (its folder).
  void TakeDroppedFile(const std::u16string& path);
  void SetRelativeDestination(bool relative);
  // Whether any picture took another path in this run.
  bool HasRelinked() const { return m_renamed > 0; }
  // Closes the undo group: kept with OK (the Close button), undone else.
  void Finish(bool keep);

 protected:
  void CreateControls() override;
  bool OnInitDialog() override;

 private:
  void FillPaths();
  void PickSource();
  void BrowseDestination();
  std::u16string DestinationAsTyped() const;

  CGlobal& m_document;
  std::u16string m_folder;
  bool m_begun = false;
  bool m_relative = false;
  int m_renamed = 0;
};

// The chooser of the source (a list of the entries); the chosen entry, or
// empty on Cancel.
std::u16string RunRelinkSourceChooser(wxWindow* parent, const std::vector<std::u16string>& choices);
// Runs the dialog over the document; true when the paths were changed and
// kept.
bool RunRelinkPicturesDialog(CGlobal& document, wxWindow* parent = nullptr);
