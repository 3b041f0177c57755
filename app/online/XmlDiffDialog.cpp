/*
 * Compares two XML documents side by side and shows their differences, or the result of a server
 * delta, in a third pane. One dialog class serves two uses, told apart by m_document: without a
 * document the sides are files typed, browsed or dropped, and with one they are versions of that
 * document, local or from the collaboration server. Either way the text of a side goes through
 * ShowSideText, which parses it into m_trees and sets m_parsed, and Compare then works from those
 * two trees. The file window is a single modeless one kept in a global pointer, while the history
 * window is modal and lives on the stack.
 */
#include "app/online/XmlDiffDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <vector>

#include "controls/Translation.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlWriter.h"
#include "online/CollaborationInfo.h"
#include "online/CollaborationService.h"
#include "online/WebService.h"
#include "online/XmlIdentity.h"
#include "online/XmlTreeDiff.h"
#include "platform/WinTypes.h"

namespace {

constexpr int kSpacing = 6;

wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

// Writes the parsed tree out again, without an XML declaration. Panes filled this way share one
// layout, whatever the line breaks of the source were.
std::string Indented(const XmlNode* root) {
  TextBuffer wide;
  XmlWriter::ToWideText(root, wide, kXmlWriteNoDeclaration);
  return U16ToUtf8(wide.GetWideChars());
}

// Files dropped on a side are loaded into it and compared.
class SideDropTarget final : public wxFileDropTarget {
 public:
  // Holds a plain reference to the dialog. The target is handed to a window of that dialog, which
  // owns it from then on, so it must not be deleted elsewhere.
  SideDropTarget(CXmlDiffDialog& dialog, int side) : m_dialog(dialog), m_side(side) {}
  // Only the first of several dropped files is used.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty()) return false;
    m_dialog.LoadSide(m_side, files[0].utf8_string());
    m_dialog.Compare(0);
    return true;
  }

 private:
  CXmlDiffDialog& m_dialog;
  int m_side;
};

// The one file comparison window, or null while none exists. ShowXmlDiffWindow sets it and the
// destructor clears it.
CXmlDiffDialog* g_xmlDiffWindow = nullptr;

// The two windows' captions and labels come from the language pack by key.
wxString Text(const char* key) { return DialogTextOrKey(kXmlDiffDialogId, key); }

// Gives an empty caption when the lookup finds none for the id.
wxString Caption(int32_t dialog) {
  const char* caption = LookUpDialogCaptionById(static_cast<uint32_t>(dialog));
  return caption ? wxString::FromUTF8(caption) : wxString();
}

}  // namespace

// The paths remembered from the last use are only put into the lists. Nothing is loaded until the
// user picks a path or drops a file.
CXmlDiffDialog::CXmlDiffDialog(wxWindow* parent)
    : wxDialog(parent, kXmlDiffDialogId, Caption(kXmlDiffDialogId), wxDefaultPosition, wxSize(1200, 700),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX) {
  Build(false);
  for (int side = 0; side < 2; ++side) {
    const std::u16string remembered = GetProfileString("XmlDiff", side ? "FileB" : "FileA", u"");
    if (!remembered.empty()) m_combo[side]->Append(ToWxString(remembered));
  }
}

// The version of the last synchronisation serves as the first guess of the server's version.
// LoadVersion raises it when a download reports a higher one. It must be set before
// FillVersionLists, which lists the archive versions from it.
CXmlDiffDialog::CXmlDiffDialog(wxWindow* parent, CZarqDoc& document)
    : wxDialog(parent, kCollaborationHistoryDialogId, Caption(kCollaborationHistoryDialogId), wxDefaultPosition,
               wxSize(1200, 700), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_document(&document) {
  CollaborationInfo info;
  ErrorInfo errors;
  info.LoadFrom(document, errors);
  m_serverVersion = info.GetVersion();
  Build(true);
  FillVersionLists();
}

// The check matters because a history window can be destroyed while the file window is still open,
// and the pointer must then stay.
CXmlDiffDialog::~CXmlDiffDialog() {
  if (g_xmlDiffWindow == this) g_xmlDiffWindow = nullptr;
}

// Two source panes of a quarter of the width each and the delta of half,
// each with its caret's line under it; a path box with browse and reload
// buttons over each source.
void CXmlDiffDialog::Build(bool history) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* panes = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < 3; ++i) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (i < 2) {
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      m_combo[i] = new wxComboBox(this, i ? kXmlDiffComboB : kXmlDiffComboA, wxString(), wxDefaultPosition,
                                  wxDefaultSize, 0, nullptr, history ? wxCB_READONLY : 0);
      // The long names of versions and paths must not widen the column:
      // the panes keep their quarters.
      m_combo[i]->SetMinSize(wxSize(60, -1));
      row->Add(m_combo[i], 1, wxALIGN_CENTER_VERTICAL);
      if (!history) {
        auto* browse = new wxButton(this, i ? kXmlDiffBrowseB : kXmlDiffBrowseA, "...", wxDefaultPosition,
                                    wxDefaultSize, wxBU_EXACTFIT);
        row->Add(browse, 0, wxLEFT, 2);
        browse->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Browse(i); });
      }
      auto* reload = new wxButton(this, i ? kXmlDiffReloadB : kXmlDiffReloadA, Text("btnReload"));
      row->Add(reload, 0, wxLEFT, 2);
      reload->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Reload(i); });
      m_combo[i]->Bind(history ? wxEVT_COMBOBOX : wxEVT_TEXT_ENTER, [this, i](wxCommandEvent&) { OnChoice(i); });
      if (!history) m_combo[i]->Bind(wxEVT_COMBOBOX, [this, i](wxCommandEvent&) { OnChoice(i); });
      column->Add(row, 0, wxEXPAND | wxBOTTOM, 2);
    } else {
      auto* row = new wxBoxSizer(wxHORIZONTAL);
      m_trim = new wxCheckBox(this, kXmlDiffTrim, Text("chkCollaborationTrim"));
      m_trim->SetValue(true);
      row->Add(m_trim, 0, wxALIGN_CENTER_VERTICAL);
      auto* compute = new wxButton(this, kXmlDiffCompute, Text("btnComputeDiff"));
      row->Add(compute, 0, wxLEFT, 12);
      // The button passes kXmlDiffAsked, so a pair that cannot be compared brings up a message
      // box. The automatic comparisons pass 0 and stay quiet about it.
      compute->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Compare(kXmlDiffAsked); });
      m_trim->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Compare(0); });
      column->Add(row, 0, wxEXPAND | wxBOTTOM, 2);
    }
    const int id = i == 0 ? kXmlDiffPaneA : i == 1 ? kXmlDiffPaneB : kXmlDiffPaneDelta;
    m_pane[i] = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxSize(100, 100),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    m_pane[i]->SetMinSize(wxSize(60, 100));
    column->Add(m_pane[i], 1, wxEXPAND);
    m_line[i] = new wxStaticText(this, i == 0 ? kXmlDiffLineA : i == 1 ? kXmlDiffLineB : kXmlDiffLineDelta, "line 1");
    column->Add(m_line[i], 0, wxTOP, 2);
    column->SetMinSize(wxSize(60, -1));
    // Proportions of 1, 1 and 2 give the quarter, quarter and half of the width. The small minimum
    // sizes set above keep the content from upsetting that.
    panes->Add(column, i == 2 ? 2 : 1, wxEXPAND | (i ? wxLEFT : 0), kSpacing);
    m_pane[i]->Bind(wxEVT_KEY_UP, [this, i](wxKeyEvent& e) {
      ShowLine(i);
      e.Skip();
    });
    // The line is read after the event has been handled, because the control may move its caret
    // only in its own handling of the click, which Skip lets happen.
    m_pane[i]->Bind(wxEVT_LEFT_UP, [this, i](wxMouseEvent& e) {
      CallAfter([this, i] { ShowLine(i); });
      e.Skip();
    });
    // In the history window the sides are versions of one document, so files cannot be dropped
    // there.
    if (i < 2 && !history) m_pane[i]->SetDropTarget(new SideDropTarget(*this, i));
  }
  top->Add(panes, 1, wxEXPAND | wxALL, kSpacing);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  m_status = new wxStaticText(this, kXmlDiffStatus, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  bottom->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);
  auto* close = new wxButton(this, wxID_OK, Text("btnClose"));
  bottom->Add(close, 0, wxLEFT, kSpacing);
  top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kSpacing);
  SetSizer(top);
  // There is no Cancel button, so Escape is made to act as the Close button and runs its handler,
  // including Remember.
  SetEscapeId(wxID_OK);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Remember();
    // A modal window must only end its loop, since its creator owns it on the stack. The modeless
    // one was made with new and has to destroy itself.
    if (IsModal()) EndModal(wxID_OK);
    else Destroy();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    Remember();
    if (IsModal()) EndModal(wxID_CANCEL);
    else Destroy();
  });
  // A file dropped outside the two source panes goes to the left side.
  if (!history) SetDropTarget(new SideDropTarget(*this, 0));
}

// The history window stores nothing, as its boxes hold version names and not paths. An empty box
// leaves the path stored earlier in place.
void CXmlDiffDialog::Remember() {
  if (m_document) return;
  for (int side = 0; side < 2; ++side) {
    const std::u16string text = FromWxString(m_combo[side]->GetValue());
    if (!text.empty()) WriteProfileString("XmlDiff", side ? "FileB" : "FileA", text.c_str());
  }
}

// The label is cut with an ellipsis when it is too long, so the tooltip carries the full text.
void CXmlDiffDialog::Say(const std::string& text) {
  m_status->SetLabel(Wx(text));
  m_status->SetToolTip(Wx(text));
}

std::string CXmlDiffDialog::StatusText() const { return m_status->GetLabel().utf8_string(); }

void CXmlDiffDialog::ShowLine(int pane) {
  long column = 0, line = 0;
  m_pane[pane]->PositionToXY(m_pane[pane]->GetInsertionPoint(), &column, &line);
  m_line[pane]->SetLabel(wxString::Format("line %ld", line + 1));
}

// Parses a side's text and shows it. The parsed mark is dropped first and set again only on
// success, so Compare does not use the tree of a failed parse. Text that does not parse, or has no
// named root, is shown as it came so that the user can look at it. A valid document is shown
// re-indented, with the caret at the start.
bool CXmlDiffDialog::ShowSideText(int side, const std::string& xml, const std::string& what) {
  m_parsed[side] = false;
  m_trees[side].SetTextCopy(xml.data(), static_cast<int32_t>(xml.size()));
  ErrorInfo errors;
  if (m_trees[side].Parse(errors) != 0 || !m_trees[side].Root()->HasName()) {
    m_pane[side]->ChangeValue(Wx(xml));
    Say("The XML content is not valid: " + what + " " + U16ToUtf8(errors.GetMessage()));
    return false;
  }
  m_parsed[side] = true;
  m_pane[side]->ChangeValue(Wx(Indented(m_trees[side].Root())));
  m_pane[side]->SetInsertionPoint(0);
  ShowLine(side);
  return true;
}

// Loads a file, either plain XML or a package holding it. The text may end in a bar and one letter
// that selects the package entry: "a.zql|c" reads kDataLastSyncEntry from "a.zql", while "a.zql"
// alone reads "Data.xml". The bar counts only as the last character but one, so "a|bc.xml" is
// taken as a whole path.
bool CXmlDiffDialog::LoadSide(int side, const std::string& text) {
  std::string path = text;
  const char* entry = "Data.xml";
  if (const size_t bar = text.rfind('|'); bar != std::string::npos && bar + 2 == text.size()) {
    path = text.substr(0, bar);
    if (text[bar + 1] == 'c' || text[bar + 1] == 'C') entry = CZarqDoc::kDataLastSyncEntry;
  }
  Say("Loading file '" + path + "'...");
  // The box keeps the text with its suffix, so Reload reads the same entry again. A text already
  // in the list is not added twice.
  if (m_combo[side]->FindString(Wx(text)) == wxNOT_FOUND) m_combo[side]->Insert(Wx(text), 0);
  m_combo[side]->SetValue(Wx(text));
  TextBuffer data;
  // A nonzero code means failure. The side is then emptied and marked as not parsed, so that the
  // earlier document is not compared under the new path.
  if (const uint32_t rc = data.LoadFromFile(path.c_str(), false)) {
    m_parsed[side] = false;
    m_pane[side]->ChangeValue(wxString());
    Say("Unable to read file '" + path + "'.\n\t" + U16ToUtf8(DescribeErrorCode(rc, path.c_str())));
    return false;
  }
  // The content decides, not the file's extension. For a package, the extraction leaves the
  // entry's text in data in place of the package, so both kinds continue the same way.
  if (IsZipPackage(data)) {
    ErrorInfo errors;
    if (ExtractPackageEntry(data, entry, errors) != 0) {
      m_parsed[side] = false;
      m_pane[side]->ChangeValue(wxString());
      Say("Unable to read file '" + path + "'.\n\t" + U16ToUtf8(errors.GetMessage()));
      return false;
    }
  }
  const bool shown = ShowSideText(side, std::string(data.CStr(), static_cast<size_t>(data.GetLength())), path);
  if (shown) Say("Loaded '" + path + "'");
  return shown;
}

// Fills the delta pane from the two parsed trees. The pane is emptied first, so each early return
// leaves no differences from an earlier pair behind.
void CXmlDiffDialog::Compare(uint32_t flags) {
  Say("Computing the differences between the two XML documents...");
  m_pane[2]->ChangeValue(wxString());
  m_line[2]->SetLabel(wxString());
  if (!m_parsed[0] || !m_parsed[1]) {
    Say("");
    return;
  }
  if (!XmlNamesEqual(m_trees[0].Root()->name, m_trees[1].Root()->name) ||
      std::string(m_trees[0].Root()->name) != m_trees[1].Root()->name) {
    Say("");
    if (flags & kXmlDiffAsked) {
      AppMessageBox(MB_ICONWARNING,
                    u"Zarquel cannot compare the two XML documents because they have different root elements");
    }
    return;
  }
  // Works on copies, because stripping the volatile elements changes the tree. m_trees must keep
  // matching the source panes and be complete for a later comparison with the trim box off.
  XmlDocument a, b;
  a.CopyFrom(m_trees[0]);
  b.CopyFrom(m_trees[1]);
  if (m_trim->GetValue()) {
    StripVolatileElements(a.Root());
    StripVolatileElements(b.Root());
  }
  XmlTreeDiff diff;
  ErrorInfo errors;
  if (diff.Compute(a.Root(), b.Root(), errors) != 0) {
    Say(U16ToUtf8(errors.GetMessage()));
    return;
  }
  if (diff.IsEmpty()) {
    m_pane[2]->ChangeValue("The XML files are identical");
    Say("The XML files are identical");
  } else {
    m_pane[2]->ChangeValue(Wx(Indented(diff.Output().Root())));
    Say(std::to_string(diff.ChangeCount()) + " difference(s)");
  }
  m_pane[2]->SetInsertionPoint(0);
  ShowLine(2);
}

void CXmlDiffDialog::Browse(int side) {
  wxFileDialog dialog(this, Text("txtCompareFiles"), wxString(), wxString(), Text("txtXmlFiles") + "|*.xml;*.zql",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  LoadSide(side, dialog.GetPath().utf8_string());
  Compare(0);
}

// Reload and OnChoice call each other, and m_document keeps this from going round: with a document
// Reload passes on to OnChoice, without one OnChoice passes on to Reload.
void CXmlDiffDialog::Reload(int side) {
  if (m_document) {
    OnChoice(side);
    return;
  }
  const std::string text = m_combo[side]->GetValue().utf8_string();
  if (text.empty()) return;
  LoadSide(side, text);
  Compare(0);
}

void CXmlDiffDialog::OnChoice(int side) {
  if (!m_document) {
    Reload(side);
    return;
  }
  const int at = m_combo[side]->GetSelection();
  if (at == wxNOT_FOUND) return;
  // Each list item carries its version number in the client data pointer. It is an integer cast to
  // a pointer, not an address, so it must never be followed or freed.
  const auto version = static_cast<int>(reinterpret_cast<intptr_t>(m_combo[side]->GetClientData(static_cast<unsigned>(at))));
  LoadVersion(side, version);
}

// ------------------------------------------------------------------ history

namespace {

struct VersionItem {
  int version;
  std::string text;
};

}  // namespace

// Rebuilds both lists, at the start and whenever a higher server version becomes known. With a
// server version of 3, the left list has the four data entries, archives 3, 2 and 1, and the two
// upload and download pairs. The right list has the two server deltas between the data entries and
// the archives instead of those pairs.
void CXmlDiffDialog::FillVersionLists() {
  CollaborationInfo info;
  ErrorInfo errors;
  info.LoadFrom(*m_document, errors);
  const int synced = info.GetVersion();
  const std::string name = m_document->GetFileName();
  const std::string server = "the server";
  // A negative version leaves out the number: "Server Data" with 3 gives "Server Data (version 3)
  // @ the server", and "Current Data" with -1 gives just the name and the place.
  auto named = [](const std::string& what, int version, const std::string& where) {
    char text[256];
    if (version >= 0) std::snprintf(text, sizeof text, "%s (version %d)", what.c_str(), version);
    else std::snprintf(text, sizeof text, "%s", what.c_str());
    return std::string(text) + " @ " + where;
  };
  for (int side = 0; side < 2; ++side) {
    const int chosen = m_combo[side]->GetSelection();
    // The chosen version is remembered by its number, since positions shift when archive entries
    // are added. With nothing chosen, the left side takes -3 and the right side -1.
    const int keep = chosen == wxNOT_FOUND ? (side ? -1 : -3)
                                           : static_cast<int>(reinterpret_cast<intptr_t>(
                                                 m_combo[side]->GetClientData(static_cast<unsigned>(chosen))));
    std::vector<VersionItem> items = {{-1, named("Current Data", -1, name)},
                                      {-2, named("Data Last Saved", -1, name)},
                                      {-3, named("Data Last Synchronized", synced, name)},
                                      {-4, named("Server Data", m_serverVersion, server)}};
    if (side == 1) {
      char text[128];
      std::snprintf(text, sizeof text, "Server Delta since Last Synchronization (version %d)", m_serverVersion);
      items.push_back({-5, text});
      items.push_back({-6, std::string(text) + " /w checksum"});
    }
    for (int k = m_serverVersion; k >= 1; --k) items.push_back({k, named("Server Archive", k, server)});
    if (side == 0) {
      items.push_back({-7, "-> Data to upload to server"});
      items.push_back({-8, "-> Data to download from server"});
    }
    m_combo[side]->Clear();
    for (const VersionItem& item : items) {
      const int at = m_combo[side]->Append(Wx(item.text), reinterpret_cast<void*>(static_cast<intptr_t>(item.version)));
      if (item.version == keep) m_combo[side]->SetSelection(at);
    }
  }
}

// The versions: -1 the current data, -2 "Data.xml" of the saved file, -3
// "DataLastSync.xml", -4 the server's data, -5 and -6 the server's delta
// since the last synchronisation (-6 sending the current data's digest;
// the delta pane then shows the current data with the delta applied), k >= 0
// the server's version k; -7 compares -3 with -1 (what an upload would
// send), -8 -3 with -4 (what a download would bring).
void CXmlDiffDialog::LoadVersion(int side, int version) {
  if (!m_document) return;
  // These two entries stand for a pair. Each side is loaded by a call of its own, which also moves
  // the selection of both boxes to the versions really shown.
  if (version == -7 || version == -8) {
    LoadVersion(0, -3);
    LoadVersion(1, version == -7 ? -1 : -4);
    Compare(0);
    return;
  }
  CollaborationInfo info;
  ErrorInfo errors;
  info.LoadFrom(*m_document, errors);
  std::string xml;
  switch (version) {
    case -1: {
      TextBuffer text;
      // Written from the live document, so changes not yet saved are included.
      m_document->Global().WriteXml(text);
      xml.assign(text.CStr(), static_cast<size_t>(text.GetLength()));
      break;
    }
    // Reads the file on disk again instead of the document in memory. If the file or its entry
    // cannot be read, xml stays empty.
    case -2: {
      TextBuffer data;
      ErrorInfo missing;
      if (data.LoadFromFile(m_document->GetPath().c_str(), false) == 0 &&
          ExtractPackageEntry(data, "Data.xml", missing) == 0)
        xml.assign(data.CStr(), static_cast<size_t>(data.GetLength()));
      break;
    }
    case -3:
      if (const std::string* entry = m_document->GetPackageEntry(CZarqDoc::kDataLastSyncEntry)) xml = *entry;
      break;
    default: {
      WebServiceCall call;
      CollaborationDownload down;
      uint32_t rc;
      if (version >= 0) {
        Say("Downloading version " + std::to_string(version) + " from server...");
        rc = CollaborationProjectDownloadVersion(call, info.GetProjectId(), version, down);
      } else {
        Say("Downloading data from server...");
        XmlDocument current;
        // Only -6 hands the current data to the service, so it is written out and parsed into a
        // tree first.
        if (version == -6) {
          TextBuffer text;
          m_document->Global().WriteXml(text);
          current.SetTextCopy(text);
          current.Parse(errors);
        }
        // Passing the collaboration info asks for what is new since the last synchronisation. For
        // -4 null is passed instead, so the delta that comes back builds the whole data from an
        // empty root.
        rc = CollaborationProjectDownload(call, info.GetProjectId(), version == -4 ? nullptr : &info,
                                          version == -6 ? current.Root() : nullptr, down);
      }
      // On failure the side is emptied and the method returns before comparing, so the service's
      // message stays in the status line.
      if (rc) {
        m_parsed[side] = false;
        m_pane[side]->ChangeValue(wxString());
        Say(U16ToUtf8(call.Error().GetMessage()));
        return;
      }
      // The server may have moved on since the list was made. The lists are refilled so that the
      // new archive versions can be chosen, and FillVersionLists keeps the present choices.
      if (down.version > m_serverVersion) {
        m_serverVersion = down.version;
        FillVersionLists();
      }
      // A delta is no document to compare, so this side is marked as not parsed. The mark must be
      // set before the left side is loaded, since that load ends in Compare, which then only
      // empties the third pane. The merged result is written there afterwards, as otherwise
      // Compare would wipe it.
      if (version == -5 || version == -6) {
        m_pane[side]->ChangeValue(Wx(down.xmlDelta));
        m_parsed[side] = false;
        LoadVersion(0, -1);
        XmlDocument applied;
        // The delta is applied to a copy, so the left tree still matches the current data in its
        // pane.
        applied.CopyFrom(m_trees[0]);
        if (down.xmlDelta.empty() ||
            XmlTreeDiff::ApplyText(applied.Root(), down.xmlDelta.data(), down.xmlDelta.size(), errors) != 0) {
          Say("No new data from the server");
          return;
        }
        m_pane[2]->ChangeValue(Wx(Indented(applied.Root())));
        return;
      }
      // The server keeps deltas: a version is its deltas from nothing.
      XmlDocument built;
      // The deltas need a root to be applied to, and this bare element is the "nothing" they start
      // from.
      const std::string empty = "<Zarquel/>";
      built.SetTextCopy(empty.data(), static_cast<int32_t>(empty.size()));
      built.Parse(errors);
      if (XmlTreeDiff::ApplyText(built.Root(), down.xmlDelta.data(), down.xmlDelta.size(), errors) != 0) {
        Say("The XML content is not valid: " + U16ToUtf8(errors.GetMessage()));
        return;
      }
      xml = Indented(built.Root());
      break;
    }
  }
  // Brings the box into line when the version was asked for by code and not picked in the list, as
  // when a pair is loaded or the history opens.
  for (unsigned i = 0; i < m_combo[side]->GetCount(); ++i) {
    if (static_cast<int>(reinterpret_cast<intptr_t>(m_combo[side]->GetClientData(i))) == version) {
      m_combo[side]->SetSelection(static_cast<int>(i));
    }
  }
  ShowSideText(side, xml, "version " + std::to_string(version));
  Compare(0);
}

// Creates the window on the first call and afterwards brings the same one to the front, with
// whatever was loaded in it. The parent therefore matters only when a new window is made.
CXmlDiffDialog* ShowXmlDiffWindow(wxWindow* parent) {
  if (!g_xmlDiffWindow) g_xmlDiffWindow = new CXmlDiffDialog(parent);
  g_xmlDiffWindow->Show();
  g_xmlDiffWindow->Raise();
  return g_xmlDiffWindow;
}

void ShowCollaborationHistory(wxWindow* parent, CZarqDoc& document) {
  CXmlDiffDialog dialog(parent, document);
  // The first load is queued and runs once the modal loop handles events, so the window can appear
  // before it. Holding the local dialog by reference works because ShowModal does not return until
  // the window is closed. The first view sets the last synchronised data against the current data,
  // the same pair as version -7.
  dialog.CallAfter([&dialog] {
    dialog.LoadVersion(0, -3);
    dialog.LoadVersion(1, -1);
  });
  dialog.ShowModal();
}
