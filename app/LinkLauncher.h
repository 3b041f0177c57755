#pragma once
// Opening link targets outside the program: web and mail addresses, files,
// folders, and a file shown selected in the file manager. Every opening goes
// through one launcher (the desktop's, over xdg-open started with an
// argument vector, never through a shell); tests install a recording one.
//
// Links arrive in documents written by other people, so a local file that
// could run as a program (an executable or a desktop entry) is opened only
// after the user agreed; web (http, https, ftp) and mail addresses, folders
// and other files open without asking. Link texts from Windows documents
// keep their meaning in the classification (drive and UNC paths), but a
// drive path cannot be opened here and reports that the path was not found.

#include <cstdint>
#include <string>
#include <string_view>

// Kinds of link texts (bits).
enum : uint32_t {
  kLinkFile = 1,        // "file:"
  kLinkHttp = 2,        // "http:" or "https:"
  kLinkFtp = 4,         // "ftp:"
  kLinkMailto = 8,      // "mailto:"
  kLinkUrlMask = 0xF,
  kLinkDrive = 16,      // ":" as the second character
  kLinkUnc = 32,        // two leading backslashes
  kLinkProductScheme = 256,  // "zarquel:"
};

// The kind of a link text (UTF-8; the UTF-16 form is converted first). Only
// the first ten bytes are looked at, case-blind.
uint32_t ClassifyLinkTarget(std::string_view text);
uint32_t ClassifyLinkTargetW(std::u16string_view text);
inline bool IsUrl(std::string_view text) { return (ClassifyLinkTarget(text) & kLinkUrlMask) != 0; }
inline bool IsUrlW(std::u16string_view text) { return (ClassifyLinkTargetW(text) & kLinkUrlMask) != 0; }
bool IsHttpUrl(std::string_view text);
bool IsFtpUrl(std::string_view text);
bool IsProductSchemeUrl(std::string_view text);
bool IsMailtoUrlW(std::u16string_view text);

// Not empty, ASCII only, none of  ,;:<>[]?*=/\"  and blank; a last "@" that
// is not the first character, a last "." after it with at least one
// character between them and one after the ".".
bool IsValidEmailAddress(std::string_view text);
bool IsValidEmailAddressW(std::u16string_view text);

// A "file:" URL read once: its host (lower case, empty for none) and the
// local path it names (percent escapes decoded, the query and fragment
// left out). `local` is false for another host, a path that is not
// absolute or one holding a NUL, and for a text that is no file URL.
// "file:/p", "file:///p" and "file://localhost/p" name the same "/p".
struct FileUrl {
  bool local = false;
  std::string host;
  std::string path;
};
FileUrl ParseFileUrl(std::string_view url);
// Whether opening the local file could run it rather than show it: a
// regular file that is executable, or a desktop entry (by its name in any
// case, or by its first line).
bool CouldRunAsProgram(const std::string& path);

// What the launcher is asked to do.
enum class LaunchKind {
  kAddress,  // a URL (web, ftp, mail, file:) for the user's browser or mailer
  kFile,     // a local file, opened by the application the desktop chooses
  kFolder,   // a local folder, shown in the file manager
  kReveal,   // a local file, shown selected in the file manager
};

class ILinkLauncher {
 public:
  virtual ~ILinkLauncher() = default;
  // 0, or the error (2 when the desktop could not open it).
  virtual uint32_t Launch(LaunchKind kind, const std::string& target) = 0;
};
// Installs a launcher (null: the desktop's again); returns the previous one
// (null when the desktop's was in force).
ILinkLauncher* SetLinkLauncher(ILinkLauncher* launcher);

// Opens a target: a URL, or a local path (UTF-8 or UTF-16); verb "explore"
// shows a folder. 0, the error (2 file not found, 3 path not found), or 1223
// when the user declined to open a file that can run as a program.
uint32_t ShellOpen(std::u16string_view target, const char* verb = nullptr);
// ShellOpen; a failure (but not the user's refusal) is shown as "Unable to
// open '{0}'." with the error's description.
uint32_t ShellOpenReport(std::u16string_view target, const char* verb = nullptr);
// Nothing for an empty text; "http://" in front of a text that is not a URL.
uint32_t OpenUrl(std::u16string_view text);
uint32_t OpenUrlA(std::string_view utf8);
// Nothing for an empty text; "mailto:" in front unless it begins with it.
uint32_t SendMail(std::u16string_view address);
uint32_t ExploreFolder(std::u16string_view path);
// When the folder cannot be shown, the failure is shown and its parent is.
uint32_t ExploreFolderOrParent(std::u16string_view path);
// The file selected in the file manager; a missing file is reported and its
// folder (or that folder's parent) shown instead.
uint32_t ShowInExplorer(std::u16string_view path);
