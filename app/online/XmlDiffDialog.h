#pragma once
// "XML Diff" (modeless): any two XML files, or entries of document
// packages, side by side with the delta between them; and the same window
// as "Collaboration Data History" for a document of a collaboration project,
// whose two sides choose among the versions of the document's data (the
// current data, the last saved and last synchronised data, the server's data
// and deltas, and every version the server keeps).
//
// A side's text is a path, optionally followed by "|" and an entry letter
// of a package: "c" the data as last synchronised ("DataLastSync.xml"),
// "d" the document data ("Data.xml", also without a letter). The chosen
// paths are remembered as "XmlDiff.FileA" and "XmlDiff.FileB"; files
// dropped on a side are loaded into it and compared.

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/xml/XmlDocument.h"

class CZarqDoc;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

inline constexpr int32_t kXmlDiffDialogId = 1586;
inline constexpr int32_t kCollaborationHistoryDialogId = 1587;
inline constexpr int kXmlDiffComboA = 2701;
inline constexpr int kXmlDiffComboB = 2702;
inline constexpr int kXmlDiffBrowseA = 2703;
inline constexpr int kXmlDiffBrowseB = 2704;
inline constexpr int kXmlDiffReloadA = 2705;
inline constexpr int kXmlDiffReloadB = 2706;
inline constexpr int kXmlDiffPaneA = 2707;
inline constexpr int kXmlDiffPaneB = 2708;
inline constexpr int kXmlDiffPaneDelta = 2709;
inline constexpr int kXmlDiffLineA = 2710;
inline constexpr int kXmlDiffLineB = 2711;
inline constexpr int kXmlDiffLineDelta = 2712;
inline constexpr int kXmlDiffTrim = 2713;
inline constexpr int kXmlDiffCompute = 2714;
inline constexpr int kXmlDiffStatus = 2715;

// Compare flags: the user asked for it (a difference of roots is then said
// in a box).
inline constexpr uint32_t kXmlDiffAsked = 1;

class CXmlDiffDialog : public wxDialog {
 public:
  // The XML Diff window.
  explicit CXmlDiffDialog(wxWindow* parent);
  // The Collaboration Data History of a document.
  CXmlDiffDialog(wxWindow* parent, CZarqDoc& document);
  ~CXmlDiffDialog() override;

  // Fills a side (0 left, 1 right) from a path text; false when the file
  // could not be read or did not parse (its raw text is then shown).
  bool LoadSide(int side, const std::string& text);
  // A side from XML text of the program's own (a version).
  bool ShowSideText(int side, const std::string& xml, const std::string& what);
  // Compares the two sides into the delta pane.
  void Compare(uint32_t flags);
  // History: fills one side with a version (see the .cpp); -7 and -8 fill
  // both sides.
  void LoadVersion(int side, int version);

  // The status line's text (what the window last said).
  std::string StatusText() const;

 private:
  void Build(bool history);
  void Browse(int side);
  void Reload(int side);
  void OnChoice(int side);
  void Say(const std::string& text);
  void ShowLine(int side);
  void FillVersionLists();
  void Remember();

  CZarqDoc* m_document = nullptr;
  XmlDocument m_trees[2];
  bool m_parsed[2] = {false, false};
  wxComboBox* m_combo[2] = {};
  wxTextCtrl* m_pane[3] = {};
  wxStaticText* m_line[3] = {};
  wxCheckBox* m_trim = nullptr;
  wxStaticText* m_status = nullptr;
  int m_serverVersion = 0;  // M: the newest version the server reported
};

// The XML Diff window, modeless; one at a time (a second call raises it).
CXmlDiffDialog* ShowXmlDiffWindow(wxWindow* parent);
// The Collaboration Data History of a document, modal.
void ShowCollaborationHistory(wxWindow* parent, CZarqDoc& document);
