/*
 * Rewrites the stored paths of a document's pictures from a source folder to a destination, with a
 * dialog around it. RelinkedPath decides for one path whether the source covers it and what it
 * becomes; RelinkDocumentPictures applies that to the document's pictures and writes the log. The
 * dialog opens a transaction at the first Relink and keeps it open over later ones, so Finish can
 * keep or cancel them together. RunRelinkPicturesDialog runs the dialog and then calls Finish with
 * its result. The document's folder, taken once at construction, decides whether a relative
 * destination is possible at all.
 */
#include "controls/RelinkPictures.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>

#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/services/OnlineServices.h"
#include "foundation/storage/FileUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureRecord.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Strips a path of separators alone down to empty ("/" gives ""), so callers have to handle an
// empty result; see Join and RelinkedPath.
std::u16string TrimTrailingSeparators(std::u16string path) {
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::u16string TrimLeadingSeparators(const std::u16string& path) {
  size_t at = 0;
  while (at < path.size() && IsSeparator(path[at])) ++at;
  return path.substr(at);
}

// The separator a stored path uses: a destination written with '/' only
// (a URL, a path of this system) keeps it; every other the document's '\'.
char16_t SeparatorOf(const std::u16string& path) {
  if (path.find(u'\\') != std::u16string::npos) return u'\\';
  return path.find(u'/') != std::u16string::npos ? u'/' : u'\\';
}

// Example: "D:\New\" and "\b\c.jpg" give "D:\New\b\c.jpg", however many separators stood at the
// seam.
std::u16string Join(const std::u16string& destination, const std::u16string& rest) {
  const std::u16string head = TrimTrailingSeparators(destination);
  const std::u16string tail = TrimLeadingSeparators(rest);
  // The head is empty for an empty destination or one made of separators alone. An empty
  // destination leaves the rest as a relative path; "/" keeps one separator, so "/" and "a.jpg"
  // give "/a.jpg" instead of losing the root.
  if (head.empty()) return destination.empty() ? tail : destination.substr(0, 1) + tail;
  return head + SeparatorOf(destination) + tail;
}

// Takes what follows the last separator of either kind; a path without one is itself the name, and
// a path ending in one gives an empty name.
std::u16string FileNameOf(const std::u16string& path) {
  const size_t at = path.find_last_of(u"\\/");
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

// The fallback also stands in for a translation that is present but empty.
std::u16string Text(const char* key, const char* fallback) {
  const char* text = GetDialogText(kRelinkPicturesTemplate, key);
  return Utf8ToU16(text && *text ? text : fallback);
}

// Fills the first {0} and then the first {1}; a placeholder the text lacks is passed over, so a
// translation may drop one.
std::u16string Replace(std::u16string text, const std::u16string& a, const std::u16string& b) {
  const size_t at0 = text.find(u"{0}");
  if (at0 != std::u16string::npos) text.replace(at0, 3, a);
  const size_t at1 = text.find(u"{1}");
  if (at1 != std::u16string::npos) text.replace(at1, 3, b);
  return text;
}

// Gathers the picture objects in the order the document collects them. The list holds untyped
// pointers, so each goes back to IRuntimeObject first, and the dynamic_cast then drops whatever is
// not a CPictureBase. The pointers are borrowed from the document.
std::vector<CPictureBase*> PicturesOf(CGlobal& document) {
  PtrArray list;
  document.CollectObjectsOfType(kTypePicture, list);
  std::vector<CPictureBase*> out;
  for (void* item : list)
    if (auto* picture = dynamic_cast<CPictureBase*>(static_cast<IRuntimeObject*>(item))) out.push_back(picture);
  return out;
}

// The folder of the document's file, as the pictures see it.
std::u16string DocumentFolderOf(CGlobal& document) {
  // The first picture that knows a folder answers for the document. The result is empty when there
  // are no pictures or none has a folder, and the dialog then turns its relative option off.
  for (CPictureBase* picture : PicturesOf(document)) {
    const std::u16string folder = picture->GetDocumentFolder();
    if (!folder.empty()) return folder;
  }
  return {};
}

}  // namespace

// The three kinds of source are tried in turn: all files, all relative paths, a folder. Each ends
// by comparing the result with the old path, so a picture already in place counts as not covered
// and gets no undo note or log line. The caller may use out only when the result is true, since it
// can be written before that comparison fails.
bool RelinkedPath(const std::u16string& path, const std::u16string& source, const std::u16string& destination,
                  std::u16string& out) {
  if (path.empty()) return false;
  if (source == kRelinkAllFiles) {
    // Every folder of the old path is dropped: "C:\a\b\c.jpg" with destination "D:\New" becomes
    // "D:\New\c.jpg".
    out = Join(destination, FileNameOf(path));
    return out != path;
  }
  if (source == kRelinkAllRelative) {
    // The URL test is separate so that a web address is left alone even if the path test takes it
    // for relative.
    if (!IsRelativePathW(path.c_str()) || IsUrlW(path.c_str())) return false;
    // The subfolders are kept here, unlike with "*": "sub\a.jpg" with "D:\New" becomes
    // "D:\New\sub\a.jpg".
    out = Join(destination, path);
    return out != path;
  }
  // Example: path "C:\Pics\2020\a.jpg", source "C:\Pics\", destination "D:\New". The folder is
  // "C:\Pics", 7 characters; path[7] is a separator, the rest is "2020\a.jpg", and the result is
  // "D:\New\2020\a.jpg".
  const std::u16string folder = TrimTrailingSeparators(source);
  // An empty folder would match the start of every path, so it is refused. The length test also
  // makes the read of path[folder.size()] below valid.
  if (folder.empty() || path.size() <= folder.size()) return false;
  // Exact, but the two separators are one (both reach the same file).
  for (size_t i = 0; i < folder.size(); ++i) {
    // Letters are compared with their case, so "c:\pics" does not cover "C:\Pics\a.jpg".
    if (path[i] == folder[i] || (IsSeparator(path[i]) && IsSeparator(folder[i]))) continue;
    return false;
  }
  // Only on a folder boundary: "C:\Pics" is no prefix of "C:\Pictures\a.jpg".
  if (!IsSeparator(path[folder.size()])) return false;
  const std::u16string rest = TrimLeadingSeparators(path.substr(folder.size()));
  // Nothing but separators followed the folder, so there is no file name to carry over.
  if (rest.empty()) return false;
  out = Join(destination, rest);
  return out != path;
}

// Builds the entries in a fixed order: "*" first, the relative entry if it applies, then the
// folders sorted by character code. Empty paths are passed over.
std::vector<std::u16string> RelinkSourceChoices(const std::vector<std::u16string>& paths) {
  std::vector<std::u16string> out{kRelinkAllFiles};
  bool relative = false;
  std::set<std::u16string> seen;
  std::vector<std::u16string> folders;
  for (const std::u16string& path : paths) {
    if (path.empty()) continue;
    if (!relative && IsRelativePathW(path.c_str()) && !IsUrlW(path.c_str())) relative = true;
    // Each separator ends one prefix. "C:\Pics\2020\a.jpg" gives "C:\", "C:\Pics" and
    // "C:\Pics\2020"; the file name has no separator after it and so is not offered.
    for (size_t at = path.find_first_of(u"\\/"); at != std::u16string::npos; at = path.find_first_of(u"\\/", at + 1)) {
      // A leading separator has nothing before it to offer.
      if (at == 0) continue;
      std::u16string folder = path.substr(0, at);
      // "C:" alone names the drive's root.
      if (folder.size() == 2 && folder[1] == u':') folder += path[at];
      // The set tells whether a folder is new, so pictures sharing a folder add it once.
      if (seen.insert(folder).second) folders.push_back(folder);
    }
  }
  if (relative) out.push_back(kRelinkAllRelative);
  std::sort(folders.begin(), folders.end());
  out.insert(out.end(), folders.begin(), folders.end());
  return out;
}

// The log is appended to, not cleared. The summary line is written even when no picture changed.
int RelinkDocumentPictures(CGlobal& document, const std::u16string& source, const std::u16string& destination,
                           std::u16string& log) {
  int renamed = 0;
  const std::u16string line = Text("txtRenamed", "Renamed '{0}' to '{1}'\n");
  for (CPictureBase* picture : PicturesOf(document)) {
    const std::u16string old = picture->GetStoredPath();
    std::u16string relinked;
    if (!RelinkedPath(old, source, destination, relinked)) continue;
    // The change is noted before SetPath, while the picture still holds its old path; noted
    // afterwards, undo would have the new path to go back to.
    NoteObjectChange(picture);
    picture->SetPath(relinked.c_str());
    log += Replace(line, old, relinked);
    ++renamed;
  }
  std::u16string summary = Text("txtFilesRenamed", "{0} files renamed.\n");
  // The summary has one placeholder, so the second argument is empty.
  log += Replace(summary, Utf8ToU16(std::to_string(renamed)), u"");
  if (renamed > 0) {
    log += Text("txtPressClose", "Press the \"Close\" button to accept the changes.\n");
    // References are brought up to date once after the whole loop, and not at all when no path
    // changed.
    document.UpdateReferences();
  }
  return renamed;
}

// ---------------------------------------------------------------------------
// The dialog

namespace {

// Takes the first of the dropped files; the others are ignored, since one file is enough to name
// the destination folder. It holds a reference to the dialog, which must outlive it.
class RelinkDrop final : public wxFileDropTarget {
 public:
  explicit RelinkDrop(CRelinkPicturesDialog& dialog) : m_dialog(dialog) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    if (files.empty()) return false;
    m_dialog.TakeDroppedFile(FromWxString(files[0]));
    return true;
  }

 private:
  CRelinkPicturesDialog& m_dialog;
};

}  // namespace

CRelinkPicturesDialog::CRelinkPicturesDialog(CGlobal& document, wxWindow* parent)
    : CDialogBase(kRelinkPicturesTemplate, parent), m_document(document), m_folder(DocumentFolderOf(document)) {}

CRelinkPicturesDialog::~CRelinkPicturesDialog() {
  // A run that ended without Close keeps nothing.
  if (m_begun) Finish(false);
}

void CRelinkPicturesDialog::CreateControls() {
  SetTitle("Relink Pictures");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Picture locations:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(new wxListBox(this, kPathList, wxDefaultPosition, wxSize(460, 120)), 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

  auto* grid = new wxFlexGridSizer(3, 6, 8);
  grid->AddGrowableCol(1, 1);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Source folder:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, kSource, wxEmptyString, wxDefaultPosition, wxSize(280, -1)), 1, wxEXPAND);
  grid->Add(new wxButton(this, kPick, "&Pick..."), 0, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "&Destination folder:"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(this, kDestination, wxEmptyString, wxDefaultPosition, wxSize(280, -1)), 1, wxEXPAND);
  grid->Add(new wxButton(this, kBrowse, "&Browse..."), 0, wxEXPAND);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(new wxCheckBox(this, kRelative, "Destination relative to the document's &folder"), 0,
           wxLEFT | wxRIGHT | wxBOTTOM, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kRelink, "&Relink"), 0, wxRIGHT, 8);
  buttons->AddStretchSpacer();
  // Close carries wxID_OK and Cancel wxID_CANCEL; RunRelinkPicturesDialog keeps the changes for
  // the first and undoes them for any other result.
  buttons->Add(new wxButton(this, wxID_OK, "Close"), 0, wxRIGHT, 8);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(new wxTextCtrl(this, kLog, wxEmptyString, wxDefaultPosition, wxSize(460, 110),
                          wxTE_MULTILINE | wxTE_READONLY),
           1, wxEXPAND | wxALL, 10);
  SetSizer(top);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Relink(); }, kRelink);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PickSource(); }, kPick);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseDestination(); }, kBrowse);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { SetRelativeDestination(event.IsChecked()); }, kRelative);
  // The window owns its drop target and deletes it, so the target's reference to the dialog stays
  // valid.
  SetDropTarget(new RelinkDrop(*this));
}

bool CRelinkPicturesDialog::OnInitDialog() {
  OnInitDialogTranslated();
  SetItemTextWide(kSource, GetProfileString(kProfileSettings, kRelinkSourceSetting, u"").c_str());
  SetItemTextWide(kDestination, GetProfileString(kProfileSettings, kRelinkDestinationSetting, u"").c_str());
  auto* relative = dynamic_cast<wxCheckBox*>(GetItem(kRelative));
  // m_relative is set directly, not through SetRelativeDestination, because the saved destination
  // is already in the form the saved setting describes and must not be converted again.
  m_relative = !m_folder.empty() && GetProfileInt(kProfileSettings, kRelinkRelativeSetting, 1) != 0;
  if (relative) {
    relative->Enable(!m_folder.empty());
    relative->SetValue(m_relative);
  }
  FillPaths();
  GetSizer()->SetSizeHints(this);
  Fit();
  CentreOnParent();
  return true;
}

// Lists each distinct stored path once, so there may be fewer rows than pictures. Relink calls it
// again after a change to show the new paths.
void CRelinkPicturesDialog::FillPaths() {
  auto* list = dynamic_cast<wxListBox*>(GetItem(kPathList));
  if (!list) return;
  std::set<std::u16string> seen;
  list->Clear();
  for (CPictureBase* picture : PicturesOf(m_document)) {
    const std::u16string path = picture->GetStoredPath();
    if (!path.empty() && seen.insert(path).second) list->Append(ToWxString(path));
  }
}

std::u16string CRelinkPicturesDialog::DestinationAsTyped() const {
  TextBuffer text;
  const char16_t* typed = GetItemTextToBufferTrimmed(kDestination, text);
  return typed ? typed : u"";
}

// May be pressed several times in one run, for instance once per source folder. Each press adds to
// the same transaction, to m_renamed and to the log shown; the return value counts this press
// alone.
int CRelinkPicturesDialog::Relink() {
  TextBuffer sourceText;
  const char16_t* typed = GetItemTextToBuffer(kSource, sourceText);
  std::u16string source = typed ? typed : u"";
  // Only the relative entry keeps its leading blank.
  if (source != kRelinkAllRelative) {
    while (!source.empty() && source.front() == u' ') source.erase(0, 1);
    while (!source.empty() && source.back() == u' ') source.pop_back();
  }
  const std::u16string destination = DestinationAsTyped();
  // Opened at the first press, so a dialog closed without relinking leaves the undo history
  // untouched. BeginTransaction must come before RelinkDocumentPictures, which notes its changes
  // into it.
  if (!m_begun) {
    m_document.History().BeginTransaction(u"Relink Pictures");
    m_begun = true;
  }
  WriteProfileString(kProfileSettings, kRelinkSourceSetting, source.c_str());
  WriteProfileString(kProfileSettings, kRelinkDestinationSetting, destination.c_str());
  // Without a document folder the box is off by force, not by choice, so the saved preference is
  // left as it was.
  if (!m_folder.empty()) WriteProfileInt(kProfileSettings, kRelinkRelativeSetting, m_relative ? 1 : 0);
  std::u16string log;
  const int renamed = RelinkDocumentPictures(m_document, source, destination, log);
  m_renamed += renamed;
  if (auto* control = dynamic_cast<wxTextCtrl*>(GetItem(kLog))) control->AppendText(ToWxString(log));
  if (renamed > 0) FillPaths();
  return renamed;
}

// Safe to call twice: the flag is cleared first, and a call with no open transaction returns at
// once.
void CRelinkPicturesDialog::Finish(bool keep) {
  if (!m_begun) return;
  m_begun = false;
  UndoHistory& history = m_document.History();
  if (keep) history.EndTransaction(nullptr);
  else history.CancelTransaction(nullptr);
  // The pictures look their files up again where they are now.
  for (CPictureBase* picture : PicturesOf(m_document)) picture->DropCacheRecord();
  m_document.UpdateReferences();
}

// Switches the mode and converts the typed destination to match. The text is converted when the
// mode really changes; converting it again in the same mode could alter a path already in the
// right form.
void CRelinkPicturesDialog::SetRelativeDestination(bool relative) {
  if (m_folder.empty()) relative = false;
  const std::u16string typed = DestinationAsTyped();
  TextBuffer converted;
  if (!typed.empty() && relative != m_relative) {
    const int done = relative ? MakeRelativePath(m_folder.c_str(), typed.c_str(), converted)
                              : ResolveRelativePath(m_folder.c_str(), typed.c_str(), converted);
    // If the conversion does not succeed the typed text stays, but the mode still changes.
    if (done == 1) SetItemTextWide(kDestination, converted.GetWideChars());
  }
  m_relative = relative;
  // Setting the box from code sends no checkbox event, so this does not call itself again.
  if (auto* box = dynamic_cast<wxCheckBox*>(GetItem(kRelative))) box->SetValue(relative);
}

void CRelinkPicturesDialog::TakeDroppedFile(const std::u16string& path) {
  std::u16string folder = path;
  const size_t at = folder.find_last_of(u"\\/");
  // "D:\New\a.jpg" gives "D:\New"; a name without a separator clears the destination.
  folder = at == std::u16string::npos ? std::u16string() : folder.substr(0, at);
  TextBuffer relative;
  // In relative mode the folder is stored relative to the document; where that cannot be done, the
  // full path is kept.
  if (m_relative && !m_folder.empty() && MakeRelativePath(m_folder.c_str(), folder.c_str(), relative) == 1)
    folder = relative.GetWideChars();
  SetItemTextWide(kDestination, folder.c_str());
}

void CRelinkPicturesDialog::PickSource() {
  std::vector<std::u16string> paths;
  for (CPictureBase* picture : PicturesOf(m_document)) paths.push_back(picture->GetStoredPath());
  const std::u16string chosen = RunRelinkSourceChooser(this, RelinkSourceChoices(paths));
  // Empty means the chooser was cancelled or had no selection, and the source field keeps its
  // text.
  if (!chosen.empty()) SetItemTextWide(kSource, chosen.c_str());
}

void CRelinkPicturesDialog::BrowseDestination() {
  wxDirDialog chooser(this, "Select the destination folder");
  if (chooser.ShowModal() != wxID_OK) return;
  std::u16string folder = FromWxString(chooser.GetPath());
  TextBuffer relative;
  if (m_relative && !m_folder.empty() && MakeRelativePath(m_folder.c_str(), folder.c_str(), relative) == 1)
    folder = relative.GetWideChars();
  SetItemTextWide(kDestination, folder.c_str());
}

// ---------------------------------------------------------------------------
// The chooser

namespace {

// Shows the choices and hands back the entry itself, not the label shown for it. Rows and
// m_choices must stay in the same order, because Take finds the entry by row number; the list box
// is therefore not sorted.
class RelinkSourceChooser final : public CDialogBase {
 public:
  static constexpr int32_t kList = 2042;
  RelinkSourceChooser(wxWindow* parent, const std::vector<std::u16string>& choices)
      : CDialogBase(kRelinkSourceTemplate, parent), m_choices(choices) {}
  std::u16string chosen;

 protected:
  void CreateControls() override {
    SetTitle("Pick Source Folder");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxListBox(this, kList, wxDefaultPosition, wxSize(380, 220));
    for (const std::u16string& choice : m_choices) {
      // The label differs from the stored entry "*", which is why the choice cannot be read back
      // from the list's text.
      if (choice == kRelinkAllFiles) list->Append("* <All Files>");
      else list->Append(ToWxString(choice));
    }
    if (!m_choices.empty()) list->SetSelection(0);
    top->Add(list, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Take(); EndDialogOk(); });
    // Take runs first, then Skip lets the normal OK handling close the dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { Take(); event.Skip(); }, wxID_OK);
  }
  bool OnInitDialog() override {
    OnInitDialogTranslated();
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent();
    return true;
  }

 private:
  void Take() {
    auto* list = dynamic_cast<wxListBox*>(GetItem(kList));
    const int at = list ? list->GetSelection() : wxNOT_FOUND;
    if (at >= 0 && static_cast<size_t>(at) < m_choices.size()) chosen = m_choices[static_cast<size_t>(at)];
  }
  std::vector<std::u16string> m_choices;
};

}  // namespace

std::u16string RunRelinkSourceChooser(wxWindow* parent, const std::vector<std::u16string>& choices) {
  RelinkSourceChooser chooser(parent, choices);
  if (chooser.DoModal() != IDOK) return {};
  return chooser.chosen;
}

bool RunRelinkPicturesDialog(CGlobal& document, wxWindow* parent) {
  CRelinkPicturesDialog dialog(document, parent);
  const int result = dialog.DoModal();
  const bool changed = dialog.HasRelinked();
  // Finish runs whatever the result was, and before the dialog goes, so the transaction is closed
  // here and not left to the destructor.
  dialog.Finish(result == IDOK);
  return changed && result == IDOK;
}
