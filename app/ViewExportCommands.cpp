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
#include "app/CommandRegistry.h"
#include "app/ZarqView.h"
#include "controls/ExportDialogs.h"
#include "controls/RelinkPictures.h"
#include "controls/WindowUtils.h"
#include "app/report/ReportGeneratorSheet.h"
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

namespace {


void ShowWriteFailure(const std::u16string& path) {
  const FormatArg args[] = {FormatArg(path.c_str())};
  AppMessageBox(MB_ICONWARNING, FormatMessageText(MSG_FILE_ERROR_WRITE, 1, FormatArgs(args, 1)));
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
  size_t count = 0;
  // One undo step (inside the dialog's, which Cancel takes back).
  UndoHistory& history = global.History();
  history.BeginTransaction(u"Rename Files / Move Pictures", 0);
  for (CPictureBase* picture : PicturesOf(global)) {
    const std::u16string path = picture->GetStoredPath();
    std::u16string moved;
    if (!RelinkedPath(path, from, to, moved)) continue;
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


// ---------------------------------------------------------------------------
// The commands

namespace {

// The exports need something drawn; the pictures' commands, pictures.
void QueryHasObjects(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(target.view->GetData().DrawnObjects().GetCount() > 0);
}

void QueryHasPictures(CommandTarget& target, wxUpdateUIEvent& event) {
  event.Enable(!PicturesOf(target.view->GetData()).empty());
}

// Export XML and Save As Zarquel v1.x: a copy of the document in another
// form, under a name the user gives.
bool ExportCopy(CZarqView& view, bool xml) {
  CGlobal& data = view.GetData();
  if (data.DrawnObjects().GetCount() == 0) return true;
  const std::u16string path =
      xml ? AskExportName(view, "Export XML", DocumentTitle(view) + u".xml", "XML Documents (*.xml)|*.xml", "xml")
          : AskExportName(view, "Save As Zarquel v1.x", DocumentTitle(view) + u".zql",
                          "Zarquel v1.x Documents (*.zql)|*.zql", "zql");
  if (path.empty()) return true;
  wxBusyCursor wait;
  const std::string native = U16ToUtf8(path);
  CZarqDocument& document = *view.GetZarqDocument();
  const bool written = xml ? data.SaveXmlFile(native.c_str()) == 0 : document.Model().SaveVersion1Copy(native.c_str());
  if (!written) {
    // The older form has no room for individuals: saying so beats a
    // write failure the user can do nothing about.
    if (!xml && document.Model().GetLastSaveError() == err::NotSupported) {
      AppMessageBox(MB_ICONWARNING, FormatKeyedMessage("logDocumentVersion1Individuals0", path));
    } else {
      ShowWriteFailure(path);
    }
  }
  return true;
}

bool RunExportXml(CommandTarget& target, int) { return ExportCopy(*target.view, true); }
bool RunSaveVersion1(CommandTarget& target, int) { return ExportCopy(*target.view, false); }

bool RunExportGedcom(CommandTarget& target, int) {
  CZarqView& view = *target.view;
  if (view.GetData().DrawnObjects().GetCount() > 0) ExportGedcom(view.GetData(), DocumentTitle(view), view.GetFrame());
  return true;
}

bool RunExportText(CommandTarget& target, int) {
  CZarqView& view = *target.view;
  if (view.GetData().DrawnObjects().GetCount() > 0) ExportText(view.GetData(), DocumentTitle(view), view.GetFrame());
  return true;
}

bool RunExportPicture(CommandTarget& target, int) {
  target.view->GetData().ExportPageImage(target.view);
  return true;
}

// Generate Report, and the GEDCOM export through it: the report sheet.
bool RunGenerateReport(CommandTarget& target, int) {
  CZarqView& view = *target.view;
  ShowReportGenerator(view.GetFrame(), &view.GetData(), &view, DocumentTitle(view),
                      view.GetZarqDocument()->Model().GetPath());
  view.InvalidateAll();
  return true;
}

bool RunMovePictures(CommandTarget& target, int) {
  CZarqView& view = *target.view;
  if (view.IsReadOnlyRefused()) return true;
  RunRelinkPicturesDialog(view.GetData(), view.GetFrame());
  view.InvalidateAll();
  return true;
}

bool RunFlushPictures(CommandTarget& target, int) {
  CZarqView& view = *target.view;
  // The flushed properties are stored in the document.
  if (view.IsReadOnlyRefused()) return true;
  FlushCachedPictureProperties(view.GetData());
  view.InvalidateAll();
  return true;
}

}  // namespace

std::vector<CommandInfo> ExportCommandRows() {
  constexpr auto kView = CommandScope::kView;
  // The pictures' files and facts are the document's: their own step,
  // refused on a protected document.
  constexpr auto kOwn = UndoPolicy::kOwn;
  constexpr auto kRefused = ReadOnlyPolicy::kRefused;
  return {
      {kCmdExportXml, "FileExportXml", kView, RunExportXml, QueryHasObjects},
      {kCmdExportGedcom, "FileExportGedcom", kView, RunExportGedcom, QueryHasObjects},
      {kCmdExportText, "FileExportText", kView, RunExportText, QueryHasObjects},
      {kCmdSaveVersion1, "FileSaveVersion1", kView, RunSaveVersion1, QueryHasObjects},
      {kCmdExportPicture, "FileExportPicture", kView, RunExportPicture, QueryHasObjects},
      // The report sheet's document page is its own undo step.
      {kCmdGenerateReport, "GenerateReport", kView, RunGenerateReport, QueryHasObjects, kOwn},
      {kCmdExportGedcomViaReport, "FileExportGedcomViaReport", kView, RunGenerateReport, QueryHasObjects, kOwn},
      {kCmdMovePictures, "FileAttachmentsMoveOrRename", kView, RunMovePictures, QueryHasPictures, kOwn, kRefused},
      {kCmdFlushPictures, "FlushCachedPictureProperties", kView, RunFlushPictures, QueryHasPictures, kOwn, kRefused},
  };
}

namespace {

const MenuLayout kFileExportXmlLayout{"AppendExportMenu", {{"FileExportXml"}, {"FileExportGedcom"}, {"FileExportText"},
                                                           {"FileSaveVersion1"}, {"FileExportGedcomViaReport"},
                                                           kMenuSeparator, {"FileExportPicture"}}};
const MenuLayout kGenerateReportLayout{"AppendExportMenu", {{"GenerateReport"}}};

}  // namespace

void AppendExportMenu(wxMenu& fileMenu) {
  auto* exports = new wxMenu;
  AppendMenuLayout(*exports, kFileExportXmlLayout);
  AppendNamedSubmenu(fileMenu, exports, "ExportMenu");
  AppendMenuLayout(fileMenu, kGenerateReportLayout);
}
