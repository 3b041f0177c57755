/*
 * Offers the sample documents as links and opens the one that is clicked. The kLinks table ties
 * each control's id to a file name and to its text, and the constructor makes one link per row. A
 * click carries the id to OpenSample, which finds the path through SampleFilePath, checks the file
 * and hands it to the editor.
 */
#include "app/SampleFilesDialog.h"

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/Editor.h"
#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"

namespace {

constexpr char kDialogKey[] = "SampleFiles";

struct SampleLink {
  int id;
  const char* file;
  const char* key;
  const char* english;
};
constexpr SampleLink kLinks[] = {
    {kSampleElmwoodId, "Elmwood.zql", "lnkElmwood", "The Elmwood family"},
    {kSampleZarqgramId, "SampleZarqgram.zql", "lnkSampleZarqgram", "Every Zarqgram symbol"},
    {kSampleTutorialsId, "Tutorials.zql", "lnkTutorials", "Tutorials"},
};

// A missing translation and an empty one both fall back to the English text.
wxString Text(const char* key, const char* english) {
  const char* text = ActiveDictionary().LookupDialogText(kDialogKey, key);
  return wxString::FromUTF8(text && *text ? text : english);
}

}  // namespace

// The folder is joined without a separator, so GetProgramDataFolder has to end with one.
std::string SampleFilePath(int linkId) {
  for (const SampleLink& link : kLinks)
    if (link.id == linkId) return GetProgramDataFolder() + "SampleFiles/" + link.file;
  return {};
}

CSampleFilesDialog::CSampleFilesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  const char* caption = ActiveDictionary().LookupCaption(kDialogKey);
  SetTitle(wxString::FromUTF8(caption && *caption ? caption : "Sample Files"));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, Text("txtSampleFiles", "Open a sample document:")), 0, wxALL, 12);
  for (const SampleLink& link : kLinks) {
    // The link shows where the sample lies; a click opens it here.
    auto* control = new wxHyperlinkCtrl(this, link.id, Text(link.key, link.english),
                                        wxString::FromUTF8(SampleFilePath(link.id)));
    // The event is not skipped, which keeps the control from launching its address in a browser.
    control->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent& event) { OpenSample(event.GetId()); });
    column->Add(control, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  }
  column->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 12);
  SetEscapeId(wxID_CLOSE);
  SetSizerAndFit(column);
}

bool CSampleFilesDialog::OpenSample(int linkId) {
  const std::string path = SampleFilePath(linkId);
  std::error_code ec;
  // The overload with an error code reports an unreadable path as false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    AppMessageBox(MB_ICONWARNING,
                  u"The sample document \"" + Utf8ToU16(path) + u"\" is not installed with this copy of Zarquel.");
    return false;
  }
  Editor* editor = GetEditor();
  if (!editor || !editor->OpenDocumentFile(path)) return false;
  // EndModal is valid only while the dialog runs modally, and OpenSample can be called without
  // that.
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

void ShowSampleFiles(wxWindow* parent) {
  CSampleFilesDialog dialog(parent);
  dialog.ShowModal();
}
