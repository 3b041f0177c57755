/*
 * Decides what a link text names and has the desktop open it. ShellOpen is the centre: it trims
 * and classifies the text, then sends addresses to the launcher and local paths through OpenLocal,
 * which looks at the file and may ask the user first. OpenUrl, SendMail and the folder functions
 * prepare their text and end in the same launcher. ILinkLauncher is the one way out to the desktop
 * and can be replaced with SetLinkLauncher. Results are error codes, and a message appears only
 * from ShellOpenReport, ExploreFolderOrParent and ShowInExplorer.
 */
#include "app/LinkLauncher.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/utils.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>

#include "foundation/services/Messages.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

namespace {

// Changes A to Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is folded; the prefix must be given in lower case or it never matches.
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != prefix[i]) return false;
  return true;
}

// The desktop's launcher: xdg-open, which wx starts with an argument vector.
class DesktopLauncher final : public ILinkLauncher {
 public:
  uint32_t Launch(LaunchKind kind, const std::string& target) override {
    const wxString what = wxString::FromUTF8(target.c_str());
    switch (kind) {
      case LaunchKind::kAddress:
        // wx tells only whether the launch worked, so a failure of whatever kind becomes
        // FileNotFound.
        return wxLaunchDefaultBrowser(what) ? err::Success : err::FileNotFound;
      case LaunchKind::kFile:
      case LaunchKind::kFolder:
        return wxLaunchDefaultApplication(what) ? err::Success : err::FileNotFound;
      case LaunchKind::kReveal: {
        // The file managers' common interface selects the file; without one
        // the folder is opened.
        const std::string uri = "array:string:file://" + target;
        // The ninth entry, argv[8], is left null here and filled with the file's URI below; an
        // entry added before it would shift that index. The last "string:" is the empty startup id
        // that ShowItems takes as its second argument.
        const wchar_t* argv[] = {L"dbus-send",
                                 L"--session",
                                 L"--print-reply",
                                 L"--reply-timeout=3000",
                                 L"--dest=org.freedesktop.FileManager1",
                                 L"--type=method_call",
                                 L"/org/freedesktop/FileManager1",
                                 L"org.freedesktop.FileManager1.ShowItems",
                                 nullptr,
                                 L"string:",
                                 nullptr};
        // A named variable, because argv[8] points into its text and must stay valid until
        // wxExecute returns.
        const wxString uriText = wxString::FromUTF8(uri.c_str());
        argv[8] = uriText.wc_str();
        // The call waits because the exit code decides whether to fall back to the folder; the
        // reply timeout above limits the wait to about three seconds. NODISABLE leaves the
        // program's windows enabled meanwhile.
        if (wxExecute(const_cast<wchar_t**>(argv), wxEXEC_SYNC | wxEXEC_NODISABLE) == 0) return err::Success;
        const size_t slash = target.find_last_of('/');
        // "/a/b.txt" opens "/a", and "/b.txt" opens "/".
        const std::string folder = slash == std::string::npos || slash == 0 ? "/" : target.substr(0, slash);
        return wxLaunchDefaultApplication(wxString::FromUTF8(folder.c_str())) ? err::Success : err::FileNotFound;
      }
    }
    return err::NotSupported;
  }
};

DesktopLauncher g_desktop;
// Null means the desktop launcher. A launcher set here is not owned and must outlive its use.
std::atomic<ILinkLauncher*> g_launcher{nullptr};

ILinkLauncher& Launcher() {
  ILinkLauncher* launcher = g_launcher.load();
  return launcher ? *launcher : g_desktop;
}

constexpr uint32_t kMsgCannotOpen = 22;  // msgCannotOpen0
// What OpenLocal returns when the user declines to run a program. ShellOpenReport shows no message
// for it, since the user has just decided.
constexpr uint32_t kCancelled = 1223;

void ShowOpenFailure(std::u16string_view target, uint32_t error) {
  // The view need not end in a NUL, and the message argument is passed as a C string, hence the
  // copy.
  const std::u16string text16(target);
  const FormatArg args[] = {FormatArg(text16.c_str())};
  std::u16string text = FormatMessageText(kMsgCannotOpen, MSGF_KIND_WIDE | 1, FormatArgs(args, 1));
  text += u"\n\n";
  text += Utf8ToU16(err::DescribeError(error));
  AppMessageBox(MB_ICONWARNING, text);
}

// The value of a hex digit in either case ('b' and 'B' are 11), or -1 for any other character,
// which ParseFileUrl uses as its test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool UserAgreesToRun(const std::string& path) {
  std::u16string text = u"'";
  text += Utf8ToU16(path);
  text += u"' is a program or a launcher, not a document. Opening it may run it.\n\nDo you want to open it?";
  // The second button, No, is the default, and any answer but Yes counts as a refusal.
  return AppMessageBox(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, text) == IDYES;
}

// stat follows symbolic links, so the decision falls on the file a link leads to. Folders skip the
// question about programs; a file that could run is launched only after the user agrees.
uint32_t OpenLocal(const std::string& path, bool explore) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return explore ? err::PathNotFound : err::FileNotFound;
  if (explore || S_ISDIR(info.st_mode)) return Launcher().Launch(LaunchKind::kFolder, path);
  if (CouldRunAsProgram(path) && !UserAgreesToRun(path)) return kCancelled;
  return Launcher().Launch(LaunchKind::kFile, path);
}

// "/a/b/" gives "/a", "/a" gives "/", and "/" gives itself. A name without a slash has no parent
// here and gives an empty string, which callers test for.
std::string ParentFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : p.substr(0, slash);
}

}  // namespace

// ---------------------------------------------------------------------------
// Link texts

uint32_t ClassifyLinkTarget(std::string_view text) {
  // Only the first ten characters, in lower case, are examined. That covers the longest scheme
  // tested, and a colon further on does not count.
  char head[11] = {};
  size_t n = 0;
  for (; n < 10 && n < text.size() && text[n] != '\0'; ++n) head[n] = LowerAscii(text[n]);
  const std::string_view copy(head, n);
  // Tested before the schemes, so any text with a colon as its second character is a drive path.
  // The network path test must likewise come before the colon test, as such a path need not hold a
  // colon.
  if (n >= 2 && copy[1] == ':') return kLinkDrive;
  if (n >= 2 && copy[0] == '\\' && copy[1] == '\\') return kLinkUnc;
  if (copy.find(':') == std::string_view::npos) return 0;
  if (copy.starts_with("file:")) return kLinkFile;
  if (copy.starts_with("https:") || copy.starts_with("http:")) return kLinkHttp;
  if (copy.starts_with("ftp:")) return kLinkFtp;
  if (copy.starts_with("zarquel:")) return kLinkProductScheme;
  if (copy.starts_with("mailto:")) return kLinkMailto;
  // An unknown scheme gives 0 just as a plain path does; ShellOpen tells the two apart by looking
  // for the colon itself.
  return 0;
}

uint32_t ClassifyLinkTargetW(std::u16string_view text) { return ClassifyLinkTarget(U16ToUtf8(text)); }

bool IsHttpUrl(std::string_view text) { return StartsNoCase(text, "http:") || StartsNoCase(text, "https:"); }
bool IsFtpUrl(std::string_view text) { return StartsNoCase(text, "ftp:"); }
bool IsProductSchemeUrl(std::string_view text) { return StartsNoCase(text, "zarquel:"); }
// Seven characters are all the prefix needs, so a long text is not converted as a whole.
bool IsMailtoUrlW(std::u16string_view text) { return StartsNoCase(U16ToUtf8(text.substr(0, 7)), "mailto:"); }

bool IsValidEmailAddress(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 127) return false;
    if (std::string_view(" ,;:<>[]?*=/\\\"").find(c) != std::string_view::npos) return false;
  }
  const size_t at = text.rfind('@');
  const size_t dot = text.rfind('.');
  if (at == std::string_view::npos || at == 0) return false;
  if (dot == std::string_view::npos || dot < at + 2) return false;
  return dot + 1 < text.size();
}

bool IsValidEmailAddressW(std::u16string_view text) {
  for (char16_t c : text)
    if (c > 127) return false;
  return IsValidEmailAddress(U16ToUtf8(text));
}

FileUrl ParseFileUrl(std::string_view url) {
  FileUrl out;
  if (!StartsNoCase(url, "file:")) return out;
  std::string_view rest = url.substr(5);
  // The query and the fragment name no part of the file.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    // Without a slash the host is the whole rest and no path remains, which is turned down below.
    const std::string_view host = rest.substr(0, slash);
    out.host.assign(host);
    for (char& c : out.host) c = LowerAscii(c);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  // Only this machine's files are reached: no host, or "localhost".
  if (!out.host.empty() && out.host != "localhost") return out;
  if (rest.empty() || rest[0] != '/') return out;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands, so "/100%" stays "/100%".
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A NUL would end the path early for the system but not for the check.
  if (path.find('\0') != std::string::npos) return out;
  out.path = std::move(path);
  out.local = true;
  return out;
}

// Judges the file as it is on disk: false when it is missing or not a regular file, true when any
// of the three execute bits is set, whoever the user is. Otherwise the name and the first bytes
// decide.
bool CouldRunAsProgram(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
  // The desktop knows an entry by its name, whatever its case, and by its
  // first line.
  if (path.size() >= 8 && StartsNoCase(std::string_view(path).substr(path.size() - 8), ".desktop")) return true;
  char head[16] = {};
  if (FILE* file = fopen(path.c_str(), "rb")) {
    // Reads at most 15 bytes, exactly the length of "[Desktop Entry]". A shorter file gives a
    // shorter view and does not match.
    const size_t got = fread(head, 1, sizeof head - 1, file);
    fclose(file);
    return std::string_view(head, got) == "[Desktop Entry]";
  }
  return false;
}

// ---------------------------------------------------------------------------
// Launching

ILinkLauncher* SetLinkLauncher(ILinkLauncher* launcher) { return g_launcher.exchange(launcher); }

uint32_t ShellOpen(std::u16string_view target, const char* verb) {
  std::string text = U16ToUtf8(target);
  // Blanks around a link text are no part of it: " file:///x" is the same
  // file URL, decided as one.
  const size_t first = text.find_first_not_of(" \t\r\n");
  text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.empty()) return err::FileNotFound;
  // Only "explore" changes anything; a null or other verb opens the target.
  const bool explore = verb && std::string_view(verb) == "explore";
  const uint32_t kind = ClassifyLinkTarget(text);
  // Handled before the address test, so a file URL never goes to the browser and always meets the
  // checks of OpenLocal.
  if (kind == kLinkFile) {
    // Every spelling of a file URL is decided on the file it names: the
    // desktop would open the same file whichever way it was written.
    const FileUrl url = ParseFileUrl(text);
    if (!url.local) return explore ? err::PathNotFound : err::FileNotFound;
    return OpenLocal(url.path, explore);
  }
  if (kind & kLinkUrlMask) return Launcher().Launch(LaunchKind::kAddress, text);
  // Drive and network paths of Windows documents name nothing here.
  if (kind == kLinkDrive || kind == kLinkUnc) return explore ? err::PathNotFound : err::FileNotFound;
  if (kind == kLinkProductScheme) return err::NotSupported;
  // Another scheme ("news:", "tel:") is the desktop's to handle.
  if (text[0] != '/' && text.find(':') != std::string::npos) return Launcher().Launch(LaunchKind::kAddress, text);
  return OpenLocal(text, explore);
}

// The error is returned even after the message has been shown, so callers need not report it
// again.
uint32_t ShellOpenReport(std::u16string_view target, const char* verb) {
  const uint32_t error = ShellOpen(target, verb);
  if (error != err::Success && error != kCancelled) ShowOpenFailure(target, error);
  return error;
}

uint32_t OpenUrl(std::u16string_view text) {
  if (text.empty()) return err::Success;
  if (IsUrlW(text)) return ShellOpen(text);
  // Without a scheme ShellOpen would take the text for a local path.
  return ShellOpen(u"http://" + std::u16string(text));
}

uint32_t OpenUrlA(std::string_view utf8) { return OpenUrl(Utf8ToU16(utf8)); }

uint32_t SendMail(std::u16string_view address) {
  if (address.empty()) return err::Success;
  if (IsMailtoUrlW(address)) return ShellOpen(address);
  return ShellOpen(u"mailto:" + std::u16string(address));
}

uint32_t ExploreFolder(std::u16string_view path) { return ShellOpen(path, "explore"); }

uint32_t ExploreFolderOrParent(std::u16string_view path) {
  uint32_t error = ExploreFolder(path);
  if (error == err::Success) return error;
  // The message names the folder first asked for and gives PathNotFound whatever the error was.
  // The result is then that of opening the parent, or the first error when there is no parent.
  ShowOpenFailure(path, err::PathNotFound);
  const std::string parent = ParentFolder(U16ToUtf8(path));
  return parent.empty() ? error : ExploreFolder(Utf8ToU16(parent));
}

uint32_t ShowInExplorer(std::u16string_view path) {
  const std::string text = U16ToUtf8(path);
  struct stat info {};
  // Only an absolute path that exists is revealed. Anything else shows the message and then tries
  // a folder near it.
  if (!text.empty() && text[0] == '/' && stat(text.c_str(), &info) == 0)
    return Launcher().Launch(LaunchKind::kReveal, text);
  ShowOpenFailure(path, err::FileNotFound);
  std::string folder = ParentFolder(text);
  // Goes up one more level at most: for "/a/b/c.txt" with "/a/b" missing, "/a" is opened. If that
  // is missing as well, the result is FileNotFound.
  if (!folder.empty() && stat(folder.c_str(), &info) != 0) folder = ParentFolder(folder);
  if (folder.empty() || stat(folder.c_str(), &info) != 0) return err::FileNotFound;
  return Launcher().Launch(LaunchKind::kFolder, folder);
}
