#pragma once
// The work behind the setup dialog's Install button, free of windows: the
// install folder and its record, the extraction of the payload, the desktop
// entries and document type, the start of the installed editor, and the
// uninstall that follows the record.
//
// The record "Uninstall.cfg" in the install folder lists, one line each,
// ending in CR LF, what an installation made: "d" + a folder it created (or
// the install folder), "f" + a file it wrote (desktop entries included).
// A later installation carries the folders of the old record over and
// deletes the old files the new set no longer has; the uninstall deletes
// both.
//
// An installation never leaves the user without a working program: the
// whole payload is read and checked before the folder is touched; every new
// file is written beside its target under a temporary name; only when all
// of them are there are they switched in (the old file kept under the
// temporary name), and only then are the old files removed. Any failure
// before that puts everything back as it was. The record is replaced whole,
// never appended to, so that it lists what is on disk. Files are written
// through handles of their folders, opened one by one from the install
// folder down without following links, so that a link swapped in while the
// setup runs (perhaps as root) cannot carry a write elsewhere. Temporary
// files left by an interrupted run are removed by the next one. Neither ever deletes anything
// outside the install and skins folders, whatever a record says, except the
// desktop entries this program itself writes (ShortcutFiles), so that a
// record planted in a writable folder cannot make the program (perhaps run
// as root) remove other files.
//
// Errors are the program's numbers (platform/Errors.h): 5 access denied,
// 123 invalid name, 1223 cancelled by the user, 29 a record line not
// written whole, 13 damaged setup data.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setup/Payload.h"

namespace setup {

inline constexpr char kRecordName[] = "Uninstall.cfg";
inline constexpr char kProgramName[] = "zarquel";
inline constexpr char kUninstallerName[] = "zarquel-uninstall";
inline constexpr char kDesktopEntryName[] = "zarquel.desktop";
inline constexpr char kMimePackagePath[] = "mime/packages/zarquel.xml";
inline constexpr uint32_t kWriteFault = 29;

enum class FileErrorChoice { kAbort, kRetry, kIgnore };
enum class Answer { kYes, kNo, kCancel };

// What the installation asks and tells the user: the setup dialogs answer
// it, tests fake it. Texts arrive formatted.
class InstallUi {
 public:
  virtual ~InstallUi() = default;
  // The step shown in the progress dialog.
  virtual void ShowStep(const std::string& text) = 0;
  // Abort, Retry or Ignore for a file that could not be written.
  virtual FileErrorChoice AskFileError(const std::string& text) = 0;
  virtual Answer AskYesNoCancel(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text) = 0;
  // A program still runs `path` after it was asked to close: waits for it
  // to end (the file-in-use dialog); true when it has ended, false when the
  // user aborts the installation.
  virtual bool WaitForProgramEnd(const std::string& path) = 0;
};

// One line of the record: 'd' or 'f' and the path.
struct RecordLine {
  char kind = 0;
  std::string path;
};

struct InstallPlan {
  std::string installFolder;
  std::string skinsFolder;
  // Where the menu entry (applications/) and, as root, the MIME package go:
  // the user's data folder, or /usr/share as root.
  std::string dataHome;
  // The user's desktop folder; empty when there is none.
  std::string desktopFolder;
  bool asRoot = false;
  bool silent = false;
  bool updateMode = false;
  bool desktopShortcut = true;
  bool launch = true;
  // The setup program's own code, written as the uninstaller (may be null).
  const uint8_t* uninstallerBytes = nullptr;
  size_t uninstallerSize = 0;
  // How long the editor's registration ("/install") and a closing editor
  // are waited for.
  int registerWaitMs = 20000;
  int closeWaitMs = 3000;
};

class Installation {
 public:
  Installation(InstallPlan plan, InstallUi& ui);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  InstallPlan& Plan() { return m_plan; }
  // Creates the install folder, makes sure files can be written in it and
  // reads the old record; nothing of an earlier installation changes yet.
  // 0, 5 (access denied), 123 (invalid name) or another error.
  uint32_t PrepareInstallFolder();
  // Checks the whole payload, then puts its files in place of the old ones
  // and removes the old files it no longer has. False when the payload is
  // damaged (13, a message unless silent), a file failed (the user aborted,
  // or silent), or a running editor would not close (1223): the earlier
  // installation (or none) is then on disk as it was, with its record.
  bool ExtractPayload(const uint8_t* payload, size_t size);
  // Writes one file beside its target under a temporary name, with its mode
  // and time; the user is asked on failure unless silent. True when written
  // or ignored (the file then stays as it was). ExtractPayload switches it in.
  // `unpacked`, when not empty, holds the entry's bytes already unpacked.
  bool InstallFile(const PayloadEntry& entry, const uint8_t* payload, size_t size,
                   const std::vector<uint8_t>& unpacked = {});
  // The uninstaller, the document type, the menu and desktop entries, the
  // start of the editor and the completion message. True on success.
  bool FinishInstall();
  // Adds one line to the record and writes the record anew; false (and the
  // exit code 29) when it was not written whole.
  bool AppendLogLine(char kind, const std::string& path);
  void CloseRecord();

  uint32_t ExitCode() const { return m_exitCode; }
  bool Launched() const { return m_launched; }
  bool DesktopShortcutMade() const { return m_desktopMade; }
  // The pids of the editors started (the registration and the launch).
  const std::vector<pid_t>& StartedPrograms() const { return m_started; }

 private:
  // A new file in its folder: first under its temporary name; once
  // switched in, the temporary name holds the old file (when there was one).
  struct Staged {
    int folder = -1;
    std::string name, temporary, full;
    uint32_t mode = 0;
    enum State { kWritten, kNew, kReplaced } state = kWritten;
  };
  uint32_t OpenFolder(const std::string& root, const std::string& relative, bool create, int& fd);
  uint32_t StageFile(const std::string& root, const std::string& full, const uint8_t* data, size_t size,
                     uint32_t mode, int64_t seconds, long nanoseconds, std::string& hint, Staged& staged);
  uint32_t SwitchIn(Staged& staged);
  void PutBack(Staged& staged);
  uint32_t WriteOneFile(const std::string& root, const std::string& full, const uint8_t* data, size_t size,
                        uint32_t mode, int64_t seconds, long nanoseconds, std::string& hint);
  bool WriteShortcut(const std::string& path, const std::string& text);
  bool MakeSureNotRunning(const std::string& path);
  void AddLine(char kind, const std::string& path);
  bool WriteRecord(const std::string& text);
  void RemoveOldFiles();
  // A folder an interrupted run made (and so never recorded) that holds
  // only this installation's files and folders is recorded as its own.
  void ClaimUnrecordedFolders();
  void Rollback();
  void CloseFolders();
  // Where a payload entry goes: the folder it is written from and the path
  // below it (the skins folder inside the install folder is reached from
  // the install folder).
  void EntryPlace(const PayloadEntry& entry, std::string& root, std::string& relative) const;

  InstallPlan m_plan;
  InstallUi& m_ui;
  bool m_recording = false;
  bool m_hadRecord = false;
  bool m_recordTouched = false;
  std::string m_oldRecordText;
  std::vector<RecordLine> m_oldLines;
  std::vector<RecordLine> m_lines;
  std::set<std::string> m_keep;
  std::map<std::string, int> m_folders;
  std::vector<std::string> m_createdFolders;
  std::vector<Staged> m_staged;
  uint32_t m_exitCode = 0;
  bool m_launched = false;
  bool m_desktopMade = false;
  std::vector<pid_t> m_started;
};

// Called after each change an installation makes on disk (a file written,
// switched in or removed, a folder made, the record replaced); none by
// default. Tests stop the process there, point after point.
using ChangeObserver = void (*)();
void SetChangeObserver(ChangeObserver observer);

// The message for a setup program whose payload failed its check.
std::string DamagedSetupMessage(const std::string& why);

// Creates every missing folder of an absolute path, in turn, each listed in
// `created` (may be null). 0; 123 for a relative path, a control character
// or a part that is not a folder; 5 when access is denied.
uint32_t CreateParentFolders(const std::string& path, std::vector<std::string>* created);

// Whether `path` lies inside `folder` (or is it, with `orEqual`) once both
// are made canonical as far as they exist; paths with "." or ".." parts
// never do.
bool IsInsideFolder(const std::string& path, const std::string& folder, bool orEqual = false);

// A record's lines; `whole` is false when the file could not be read.
std::vector<RecordLine> ReadRecord(const std::string& path, bool& whole);

// The desktop entries and the MIME package the installation writes for the
// plan (those a record may name outside the install folder).
std::vector<std::string> ShortcutFiles(const InstallPlan& plan);
// The text of the menu and desktop entries for the installed program.
std::string DesktopEntryText(const std::string& installFolder);
// A desktop entry's Exec argument for a path.
std::string DesktopExecQuoted(const std::string& path);

struct UninstallReport {
  int removed = 0;
  std::vector<std::string> leftAlone;  // named by the record, outside the folders
  std::vector<std::string> failed;
};
// Removes what the record of the install folder lists, within the folders
// and shortcut files of the plan, and the record; folders only when empty.
// The editor is asked to remove its document type first, and a running
// editor to close. `ui` may be null (no questions).
UninstallReport UninstallRecorded(const InstallPlan& plan, InstallUi* ui);

// The running programs whose executable is `path` (through /proc/<pid>/exe).
std::vector<pid_t> RunningInstances(const std::string& path);
enum class InstanceAction { kFind, kClose, kTerminate };
// Applies the action (close: SIGTERM, which the editor takes as a normal
// close; terminate: SIGKILL) to every program running `path`; the last
// pid found, 0 when none.
pid_t ApplyToRunningInstances(const std::string& path, InstanceAction action);
// Asks programs running `path` to close and waits up to `waitMs`; when one
// still runs, the file-in-use question decides (silent: it fails). True
// when none runs any more.
bool CloseRunningProgram(const std::string& path, InstallUi* ui, bool silent, int waitMs);

// Starts a program with an argument vector (argv[0] is the path); the pid,
// or -1. With `waitMs` >= 0 waits that long for it to end.
pid_t StartProgram(const std::vector<std::string>& argv, int waitMs);

// A message whose format is ours and whose arguments (paths) are only
// ever arguments: "%s" and "%d" are replaced in turn.
std::string FormatMessage(const char* format, const std::vector<std::string>& arguments);

}  // namespace setup
