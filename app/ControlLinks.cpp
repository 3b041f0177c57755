/*
 * Opens a link target given as text: it is trimmed, sorted into URL, mail address, other scheme or
 * path, then handed to the launcher or turned down. The tests run in a fixed order and the first
 * match returns, so a later branch relies on what the earlier ones ruled out. InstallControlLinks
 * connects this to the URL control, whose targets take their document folder from the active view.
 */
#include "app/ControlLinks.h"

#include <sys/stat.h>

#include <cctype>

#include "app/Editor.h"
#include "app/LinkLauncher.h"
#include "app/ZarqView.h"
#include "controls/UrlControl.h"
#include "document/Global.h"
#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "objects/lines/UsedColors.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

constexpr uint32_t kDeclined = 1223;
constexpr uint32_t kRefused = 5;

bool Exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string Trimmed(const std::string& text) {
  // isspace is undefined for negative values, which UTF-8 bytes above 127 have where char is
  // signed, hence the casts. Text of spaces alone ends with begin equal to end and gives an empty
  // string.
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string Join(const std::string& folder, const std::string& relative) {
  if (folder.empty()) return {};
  return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

uint32_t OpenLocalPath(const std::string& path) {
  if (CouldRunAsProgram(path)) {
    std::u16string text = u"'";
    text += Utf8ToU16(path);
    text += u"' is a program or a launcher. Links do not start programs.";
    AppMessageBox(MB_ICONWARNING, text);
    return kRefused;
  }
  return ShellOpenReport(Utf8ToU16(path));
}

}  // namespace

uint32_t OpenLinkTarget(const std::u16string& target, const std::string& documentFolder,
                        const std::string& dataFolder) {
  const std::string text = Trimmed(U16ToUtf8(target));
  if (text.empty()) return err::FileNotFound;
  const uint32_t kind = ClassifyLinkTarget(text);
  if (kind == kLinkFile) {
    // Decided on the file the URL names, however it is spelt.
    const FileUrl url = ParseFileUrl(text);
    if (!url.local) return ShellOpenReport(Utf8ToU16(text));
    return Exists(url.path) ? OpenLocalPath(url.path) : ShellOpenReport(Utf8ToU16(url.path));
  }
  if (kind & kLinkUrlMask) return ShellOpenReport(Utf8ToU16(text));
  if (kind == kLinkDrive || kind == kLinkUnc) return ShellOpenReport(Utf8ToU16(text));
  if (IsValidEmailAddress(text)) return SendMail(Utf8ToU16(text));
  // A leading slash marks an absolute path, which may hold a colon: "/maps/a:b.txt" skips the
  // question, "foo:bar" is asked about.
  if (text[0] != '/' && text.find(':') != std::string::npos) {
    // Another scheme: the desktop decides what it starts, so the user
    // decides first.
    std::u16string question = u"'";
    question += Utf8ToU16(text);
    question += u"' is not a web or mail address or a file.\n\nDo you want to open it?";
    // No is the default button, so Enter alone does not open the target; any answer but Yes
    // returns 1223.
    if (AppMessageBox(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, question) != IDYES) return kDeclined;
    return ShellOpenReport(Utf8ToU16(text));
  }
  std::string path = text;
  for (char& c : path)
    if (c == '\\') c = '/';
  // With documentFolder "/maps", "img\a.png" has become "img/a.png" and is tried first as
  // "/maps/img/a.png". An empty folder joins to an empty path, which Exists rejects, so that place
  // is skipped.
  if (path[0] != '/') {
    const std::string besideDocument = Join(documentFolder, path);
    const std::string inData = Join(dataFolder, path);
    if (Exists(besideDocument)) {
      path = besideDocument;
    } else if (Exists(inData)) {
      path = inData;
    } else if (text.size() > 4 && (text.compare(0, 4, "www.") == 0 || text.compare(0, 4, "WWW.") == 0)) {
      // A link label written as a host name ("www.example.org") means the
      // web site.
      return OpenUrl(Utf8ToU16(text));
    } else {
      return ShellOpenReport(Utf8ToU16(besideDocument.empty() ? path : besideDocument));
    }
  }
  return OpenLocalPath(path);
}

uint32_t OpenUrlControlTarget(const std::u16string& target) {
  std::string documentFolder;
  // Without an active view the folder stays empty and a relative path is looked up in the data
  // folder only.
  if (CZarqView* view = CZarqView::GetActive()) documentFolder = view->GetData().GetBaseFolder();
  return OpenLinkTarget(target, documentFolder, GetProgramDataFolder());
}

namespace {
CGlobal* ActiveViewDocument() {
  CZarqView* view = CZarqView::GetActive();
  return view ? &view->GetData() : nullptr;
}
uint32_t OpenFromUrlControl(const std::u16string& target) { return OpenUrlControlTarget(target); }
}  // namespace

void InstallControlLinks() {
  SetUrlTargetOpener(&OpenFromUrlControl);
  SetActiveColorDocumentSource(&ActiveViewDocument);
}
