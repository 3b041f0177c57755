// The view's export commands (XML, GEDCOM, text, the older file form and a
// picture of the page) and its picture maintenance (moving the pictures'
// files to another folder, forgetting what is known of the files).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "app/DocumentWindows.h"
#include "app/ViewExportCommands.h"
#include "app/ZarqView.h"
#include "controls/ExportDialogs.h"
#include "controls/WindowUtils.h"
#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "document/files/ZarqDoc.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/text/Unicode.h"
#include "objects/pictures/PictureCache.h"
#include "objects/pictures/PictureRecord.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

constexpr int kExportCommands[] = {kCmdExportXml,     kCmdExportGedcom,        kCmdExportText,
                                   kCmdSaveVersion1,  kCmdExportPicture,       kCmdMovePictures,
                                   kCmdFlushPictures};

void ShowWriteFailure(const std::u16string& path) {
  const FormatArg args[] = {FormatArg(path.c_str())};
  AppMessageBox(MB_ICONWARNING, FormatMessageText(MSG_FILE_ERROR_WRITE, 1, FormatArgs(args, 1)));
}

std::vector<CPictureBase*> PicturesOf(CGlobal& global) {
  std::vector<CPictureBase*> pictures;
  for (void* item : global.OtherObjects()) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (object && object->GetTypeCode() == kTypePicture)
      pictures.push_back(static_cast<CPictureBase*>(object->QueryKind(kKindPictureRecord)));
  }
  std::erase(pictures, nullptr);
  return pictures;
}

// A save dialog in the document's folder; empty when cancelled.
std::u16string AskExportName(CZarqView& view, const char* title, const std::u16string& name, const char* wildcard,
                             const char* extension) {
  CZarqDocument* document = view.GetZarqDocument();
  const std::string folder = document ? document->Model().GetBaseFolder() : std::string();
  wxFileDialog dialog(view.GetFrame(), title, wxString::FromUTF8(folder.c_str()),
                      wxString::FromUTF8(U16ToUtf8(name).c_str()), wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return {};
  // GTK gives the full path only of a chooser it showed.
  wxString chosen = dialog.GetPath();
  if (chosen.empty() && !dialog.GetFilename().empty())
    chosen = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
  if (chosen.empty()) return {};
  if (wxFileName(chosen).GetExt().empty()) chosen << "." << extension;
  return Utf8ToU16(std::string(chosen.utf8_str()));
}

std::u16string DocumentTitle(CZarqView& view) {
  CZarqDocument* document = view.GetZarqDocument();
  std::string title = document ? document->Model().GetFileTitle() : std::string();
  return Utf8ToU16(title.empty() ? "Document" : title);
}

}  // namespace

size_t FlushCachedPictureProperties(CGlobal& global) {
  const std::vector<CPictureBase*> pictures = PicturesOf(global);
  // Every file is read again on its next use; the images go with it.
  global.PictureCache().ForEach([](CPictureFileInfo& record) { record.Reset(); });
  size_t flushed = 0;
  for (CPictureBase* picture : pictures) {
    if (picture->GetFileInfoList().GetLength() > 0) ++flushed;
    picture->GetFileInfoList().Free();
    picture->DropCacheRecord();
  }
  if (flushed) global.SetModified();
  return flushed;
}

size_t MovePictureFiles(CGlobal& global, const std::u16string& from, const std::u16string& to,
                        std::vector<std::u16string>* renamed) {
  if (to.empty()) return 0;
  std::u16string target = to;
  if (target.back() != u'/') target += u'/';
  std::u16string source = from;
  const bool every = source == u"*";
  if (!every && !source.empty() && source.back() != u'/') source += u'/';
  size_t count = 0;
  // One undo step (inside the dialog's, which Cancel takes back).
  UndoHistory& history = global.History();
  history.BeginTransaction(u"Rename Files / Move Pictures", 0);
  for (CPictureBase* picture : PicturesOf(global)) {
    const std::u16string path = picture->GetStoredPath();
    if (path.empty()) continue;
    std::u16string moved;
    if (every) {
      const size_t slash = path.find_last_of(u'/');
      moved = target + (slash == std::u16string::npos ? path : path.substr(slash + 1));
    } else if (!source.empty() && path.compare(0, source.size(), source) == 0) {
      moved = target + path.substr(source.size());
    } else {
      continue;
    }
    if (moved == path) continue;
    history.NoteChange(picture);
    picture->SetPath(moved.c_str());
    if (renamed) renamed->push_back(u"Renamed '" + path + u"' to '" + moved + u"'");
    ++count;
  }
  history.EndTransactionIf(nullptr, count > 0);
  if (count) {
    global.SetModified();
    global.RecomputeAllGeometry();
  }
  return count;
}

namespace {

// The folders the pictures' files move from and to ("*" for every picture,
// whatever its folder), remembered between runs.
class MovePicturesDialog final : public wxDialog {
 public:
  MovePicturesDialog(wxWindow* parent, CGlobal& global)
      : wxDialog(parent, wxID_ANY, "Rename Files / Move Pictures", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        m_global(global) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    grid->AddGrowableCol(1);
    m_from = new wxTextCtrl(this, wxID_ANY, ReadSetting("PathSrc"));
    m_to = new wxTextCtrl(this, wxID_ANY, ReadSetting("PathDst"));
    grid->Add(new wxStaticText(this, wxID_ANY, "Pictures in the folder:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_from, 1, wxEXPAND);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Move to the folder:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_to, 1, wxEXPAND);
    auto* browse = new wxButton(this, wxID_ANY, "Browse...");
    grid->Add(browse);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(new wxStaticText(this, wxID_ANY, "A folder of * moves every picture, whatever its folder."), 0,
               wxLEFT | wxRIGHT, 10);
    m_log = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(520, 160),
                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    sizer->Add(m_log, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* run = new wxButton(this, wxID_APPLY, "&Rename");
    buttons->Add(run);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "Close"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      std::u16string folder = FromWx(m_to->GetValue());
      if (BrowseForFolder(folder, u"Select the destination folder")) m_to->SetValue(ToWx(folder));
    });
    run->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Run(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
      // Cancel puts every path back.
      if (event.GetId() == wxID_CANCEL) Restore();
      event.Skip();
    });
    for (CPictureBase* picture : PicturesOf(global)) m_before.push_back({picture, picture->GetStoredPath()});
  }
  ~MovePicturesDialog() override {
    // Closed any other way than Cancel: the renaming stays, one undo step.
    if (m_open) m_global.History().EndTransaction(nullptr);
  }

  wxTextCtrl* From() const { return m_from; }
  wxTextCtrl* To() const { return m_to; }
  wxTextCtrl* Log() const { return m_log; }
  void Run() {
    if (!m_open) {
      m_global.History().BeginTransaction(u"Rename Files / Move Pictures", 0);
      m_open = true;
    }
    WriteSetting("PathSrc", m_from->GetValue());
    WriteSetting("PathDst", m_to->GetValue());
    std::vector<std::u16string> lines;
    const size_t count = MovePictureFiles(m_global, FromWx(m_from->GetValue()), FromWx(m_to->GetValue()), &lines);
    m_moved += count;
    for (const std::u16string& line : lines) m_log->AppendText(ToWx(line) + "\n");
    wxString end = wxString::Format("%zu files renamed.\n", count);
    if (count) end += "Press the \"Close\" button to accept the changes.\n";
    m_log->AppendText(end);
  }

 private:
  struct Before {
    CPictureBase* picture;
    std::u16string path;
  };
  static wxString ToWx(const std::u16string& text) { return wxString::FromUTF8(U16ToUtf8(text).c_str()); }
  static std::u16string FromWx(const wxString& text) { return Utf8ToU16(std::string(text.utf8_str())); }
  static wxString ReadSetting(const char* entry) { return ToWx(GetProfileString("RenameFiles", entry, u"")); }
  static void WriteSetting(const char* entry, const wxString& value) {
    WriteProfileString("RenameFiles", entry, FromWx(value).c_str());
  }
  void Restore() {
    if (m_open) {
      m_global.History().CancelTransaction(nullptr);
      m_open = false;
    }
    if (!m_moved) return;
    for (const Before& before : m_before) {
      if (before.picture->GetStoredPath() != before.path) before.picture->SetPath(before.path.c_str());
    }
    m_global.RecomputeAllGeometry();
    m_moved = 0;
  }

  CGlobal& m_global;
  wxTextCtrl* m_from;
  wxTextCtrl* m_to;
  wxTextCtrl* m_log;
  std::vector<Before> m_before;
  size_t m_moved = 0;
  bool m_open = false;
};

}  // namespace

void CZarqView::BindExportCommands() {
  for (int id : kExportCommands) {
    Bind(wxEVT_MENU, &CZarqView::OnExportCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CZarqView::OnUpdateExportCommand, this, id);
  }
}

void CZarqView::OnExportCommand(wxCommandEvent& event) {
  if (!RunExportCommand(event.GetId())) event.Skip();
}

void CZarqView::OnUpdateExportCommand(wxUpdateUIEvent& event) {
  if (!GetZarqDocument()) return;
  CGlobal& data = GetData();
  if (event.GetId() == kCmdMovePictures || event.GetId() == kCmdFlushPictures)
    event.Enable(!PicturesOf(data).empty());
  else
    event.Enable(data.DrawnObjects().GetCount() > 0);
}

bool CZarqView::RunExportCommand(int id) {
  CZarqDocument* document = GetZarqDocument();
  if (!document) return false;
  CGlobal& data = GetData();
  wxWindow* owner = GetFrame();
  switch (id) {
    case kCmdExportXml:
    case kCmdSaveVersion1: {
      if (data.DrawnObjects().GetCount() == 0) return true;
      const bool xml = id == kCmdExportXml;
      const std::u16string path =
          xml ? AskExportName(*this, "Export XML", DocumentTitle(*this) + u".xml", "XML Documents (*.xml)|*.xml", "xml")
              : AskExportName(*this, "Save As Zarquel v1.x", DocumentTitle(*this) + u".zql",
                              "Zarquel v1.x Documents (*.zql)|*.zql", "zql");
      if (path.empty()) return true;
      wxBusyCursor wait;
      const std::string native = U16ToUtf8(path);
      const bool written = xml ? data.SaveXmlFile(native.c_str()) == 0 : document->Model().SaveVersion1Copy(native.c_str());
      if (!written) {
        // The older form has no room for individuals: saying so beats a
        // write failure the user can do nothing about.
        if (!xml && document->Model().GetLastSaveError() == err::NotSupported) {
          AppMessageBox(MB_ICONWARNING, FormatKeyedMessage("logDocumentVersion1Individuals0", path));
        } else {
          ShowWriteFailure(path);
        }
      }
      return true;
    }
    case kCmdExportGedcom:
      if (data.DrawnObjects().GetCount() > 0) ExportGedcom(data, DocumentTitle(*this), owner);
      return true;
    case kCmdExportText:
      if (data.DrawnObjects().GetCount() > 0) ExportText(data, DocumentTitle(*this), owner);
      return true;
    case kCmdExportPicture:
      data.ExportPageImage(this);
      return true;
    case kCmdMovePictures: {
      if (IsReadOnlyRefused()) return true;
      MovePicturesDialog dialog(owner, data);
      dialog.ShowModal();
      InvalidateAll();
      return true;
    }
    case kCmdFlushPictures:
      FlushCachedPictureProperties(data);
      InvalidateAll();
      return true;
    default:
      return false;
  }
}

void AppendExportMenu(wxMenu& fileMenu) {
  auto* exports = new wxMenu;
  exports->Append(kCmdExportXml, "Export to &XML Format...");
  exports->Append(kCmdExportGedcom, "Export to &GEDCOM...");
  exports->Append(kCmdExportText, "Export &Text...");
  exports->Append(kCmdSaveVersion1, "Save As Zarquel v&1.x...");
  exports->AppendSeparator();
  exports->Append(kCmdExportPicture, "Export &Picture...");
  fileMenu.AppendSubMenu(exports, "&Export");
}
