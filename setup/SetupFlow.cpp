/*
 * Decides what a setup run will do and carries it out without knowing any window. ParseSwitches
 * and CurrentEnvironment gather the input, StartState merges them with the values stored by an
 * earlier install, and the resulting SetupState is what the dialog edits and RunInstall or
 * RunUninstall consumes. Both copy it into an InstallPlan and leave the outcome in its exit code.
 * Whether the install is for the machine or for one user is settled once, in the environment, and
 * that choice picks the registry root for every later read and write.
 */
#include "setup/SetupFlow.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Errors.h"
#include "platform/UserFolders.h"

namespace setup {

namespace {

// Takes '/' or '-' before the name and ignores case, so "-path" matches "Path". The whole name
// must agree: "/USilent" is not taken for "/U".
bool SwitchIs(const std::string& argument, const char* name) {
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  return strcasecmp(argument.c_str() + 1, name) == 0;
}

std::string ProgramKeyPath() { return std::string("Software\\") + kSettingsCompanyKey + "\\" + kSettingsProfileName; }

HKEY StoreRoot(bool asRoot) { return asRoot ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::optional<std::string> ReadText(HKEY root, const std::string& keyPath, const char* name) {
  HKEY key = RegOpenKeyRead(root, keyPath.c_str());
  if (!key) return std::nullopt;
  char text[4096];
  const bool found = RegReadTextUtf8(key, name, text, sizeof text);
  RegCloseKey(key);
  // An empty value counts as missing, so callers fall through to their next source and may read
  // the first character of a result without checking.
  if (!found || !text[0]) return std::nullopt;
  return std::string(text);
}

void WriteText(HKEY root, const std::string& keyPath, const char* name, const std::string& value) {
  HKEY key = RegCreateKeyWrite(root, keyPath.c_str());
  // A key that cannot be opened for writing is passed over without telling the caller, so a setup
  // does not fail on it.
  if (!key) return;
  RegWriteTextUtf8(key, name, value.c_str());
  RegCloseKey(key);
}

// "/opt/zarquel//" becomes "/opt/zarquel", while "/" alone is kept, as an empty string would no
// longer name the root folder.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

SetupSwitches ParseSwitches(const std::vector<std::string>& arguments) {
  SetupSwitches s;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    if (SwitchIs(a, "Path")) {
      if (!hasNext) break;
      // Stepping `i` past the value keeps a folder such as "/u" from being read as a switch
      // itself. A repeated switch overrides the earlier one, and unknown arguments are ignored.
      s.path = arguments[++i];
    } else if (SwitchIs(a, "PathDefault")) {
      if (!hasNext) break;
      s.pathDefault = arguments[++i];
    } else if (SwitchIs(a, "PathSaveAs")) {
      if (!hasNext) break;
      s.pathSaveAs = arguments[++i];
    } else if (SwitchIs(a, "U")) {
      s.update = true;
    } else if (SwitchIs(a, "USilent")) {
      // The update switches build on each other: USilent includes U, and Hidden includes both.
      s.update = s.silent = true;
    } else if (SwitchIs(a, "Hidden")) {
      s.update = s.silent = s.hidden = true;
    } else if (SwitchIs(a, "CU")) {
      s.currentUser = true;
    } else if (SwitchIs(a, "ND")) {
      s.noDesktop = true;
    } else if (SwitchIs(a, "Uninstall")) {
      s.uninstall = true;
    }
  }
  return s;
}

SetupEnvironment CurrentEnvironment() {
  SetupEnvironment env;
  // Root installs for the machine unless asked for a personal install.
  const std::optional<std::string> perUser = userfolders::GetEnvironment("ZARQUEL_SETUP_PER_USER");
  // Only the exact value "1" turns a root run into a personal install.
  env.asRoot = geteuid() == 0 && !(perUser && *perUser == "1");
  env.dataHome = userfolders::UserDataFolder();
  const std::string home = userfolders::HomeFolder();
  const std::string config = userfolders::UserConfigFolder();
  std::string documents = userfolders::ReadXdgUserFolder(config, home, "DOCUMENTS");
  env.documentsFolder = documents.empty() ? home : documents;
  if (env.asRoot) {
    // No desktop folder is set for a machine install; only the personal branch fills it in.
    env.shortcutHome = "/usr/share";
  } else {
    env.shortcutHome = env.dataHome;
    std::string desktop = userfolders::ReadXdgUserFolder(config, home, "DESKTOP");
    // The guess is made only with a known home folder, since otherwise it would be "/Desktop" in
    // the root of the file system.
    env.desktopFolder = desktop.empty() && !home.empty() ? home + "/Desktop" : desktop;
  }
  return env;
}

std::optional<std::string> ReadStoredInstallPath(bool asRoot) {
  return ReadText(StoreRoot(asRoot), ProgramKeyPath(), "InstallPath");
}

bool ReadStoredAgreement(bool asRoot) {
  const std::optional<std::string> value = ReadText(StoreRoot(asRoot), ProgramKeyPath(), "UserAcceptedAgreement");
  return value && (*value)[0] == 'Y';
}

void StoreInstallValues(bool asRoot, const std::string& folder, bool accepted) {
  WriteText(StoreRoot(asRoot), ProgramKeyPath(), "UserAcceptedAgreement", accepted ? "Y" : "N");
  WriteText(StoreRoot(asRoot), ProgramKeyPath(), "InstallPath", folder);
  FlushSettings();
}

SetupState StartState(const SetupSwitches& switches, const SetupEnvironment& environment) {
  SetupState state;
  state.switches = switches;
  state.environment = environment;
  const bool root = environment.asRoot;
  // The order is the precedence: an explicit Path beats the stored folder, which beats
  // PathDefault. With "/data/z" stored, a PathDefault of "/x" has no effect.
  if (switches.path) state.installFolder = *switches.path;
  else if (auto stored = ReadStoredInstallPath(root)) state.installFolder = *stored;
  else if (switches.pathDefault) state.installFolder = *switches.pathDefault;
  else state.installFolder = root ? std::string("/opt/zarquel") : environment.dataHome + "/zarquel";
  state.installFolder = WithoutTrailingSlash(state.installFolder);
  // Read after the install folder is settled and stripped, because the last branch builds on it:
  // "/opt/zarquel/" has to give "/opt/zarquel/Skins" without a double slash. A personal install
  // puts its skins under the data folder even when the program goes elsewhere.
  if (auto skins = ReadText(StoreRoot(root), ProgramKeyPath() + "\\ReportGenerator", "Path.Skins")) {
    state.skinsFolder = WithoutTrailingSlash(*skins);
  } else if (!root && !environment.dataHome.empty()) {
    state.skinsFolder = environment.dataHome + "/zarquel/Skins";
  } else {
    state.skinsFolder = state.installFolder + "/Skins";
  }
  state.acceptedAgreement = ReadStoredAgreement(root);
  state.desktopShortcut = !switches.noDesktop;
  // An update does not start the editor unless the user ticks the box.
  state.launch = !switches.update;
  return state;
}

// Returns true when the run is over and false when the caller may let the user try again; the exit
// code is set either way. A silent run is over even if it failed, as nobody is there to choose
// another folder.
bool RunInstall(SetupState& state, InstallUi& ui, const uint8_t* payload, size_t payloadSize,
                const uint8_t* program, size_t programSize) {
  const bool root = state.environment.asRoot;
  const bool silent = state.switches.silent;
  // Repeated here because the folder may have been typed into the dialog since StartState.
  state.installFolder = WithoutTrailingSlash(state.installFolder);
  InstallPlan plan;
  plan.installFolder = state.installFolder;
  plan.skinsFolder = state.skinsFolder;
  plan.dataHome = state.environment.shortcutHome;
  plan.desktopFolder = state.environment.desktopFolder;
  plan.asRoot = root;
  plan.silent = silent;
  plan.updateMode = state.switches.update;
  plan.desktopShortcut = state.desktopShortcut;
  plan.launch = state.launch;
  plan.uninstallerBytes = program;
  plan.uninstallerSize = programSize;
  Installation installation(plan, ui);
  uint32_t e = installation.PrepareInstallFolder();
  const std::string fallback = state.environment.documentsFolder.empty()
                                   ? std::string()
                                   : WithoutTrailingSlash(state.environment.documentsFolder) + "/Zarquel";
  // The other folder is offered only for a denied access, only when someone can answer, and only
  // if it differs from the one that just failed.
  if (e == err::AccessDenied && !silent && !fallback.empty() && fallback != state.installFolder) {
    const Answer answer = ui.AskYesNoCancel(FormatMessage(
        "Error installing Zarquel in folder '%s': Access Denied.\n\n"
        "Would you like to try installing Zarquel into the folder 'My Documents' instead?",
        {state.installFolder}));
    if (answer == Answer::kCancel) {
      state.exitCode = err::Cancelled;
      return false;
    }
    // On No, `e` keeps its value and the error is reported below for the original folder.
    if (answer == Answer::kYes) {
      // The plan still holds the old folder, which the skins test needs. With "/opt/zarquel"
      // replaced by "/home/u/Documents/Zarquel", "/opt/zarquel/Skins" becomes
      // "/home/u/Documents/Zarquel/Skins"; the added '/' keeps "/opt/zarquel2/Skins" from
      // matching.
      state.installFolder = fallback;
      // The skins follow the install folder when they lay inside it.
      if (state.skinsFolder.rfind(plan.installFolder + "/", 0) == 0)
        state.skinsFolder = fallback + state.skinsFolder.substr(plan.installFolder.size());
      // Changing the state alone would not reach the installation, so its own plan is updated
      // before the folder is prepared a second time.
      installation.Plan().installFolder = state.installFolder;
      installation.Plan().skinsFolder = state.skinsFolder;
      e = installation.PrepareInstallFolder();
    }
  }
  if (e != 0) {
    state.exitCode = e;
    // A cancelled preparation was the user's own choice, so no error box follows it.
    if (!silent && e != err::Cancelled)
      ui.ShowError(FormatMessage("Error installing Zarquel in folder '%s': %s",
                                 {state.installFolder, e == err::AccessDenied ? "Access Denied" : "Invalid Folder Name"}));
    return silent;
  }
  bool ok = installation.ExtractPayload(payload, payloadSize);
  if (ok) {
    // Stored once the new files are in place: a setup that failed leaves
    // the stored values (and the editor that reads them) as they were.
    StoreInstallValues(root, state.installFolder, state.acceptedAgreement);
    ok = installation.FinishInstall();
    // Written only after the whole install has succeeded. A machine install puts it in the
    // .DEFAULT user's branch, a personal one under the current user.
    if (ok && state.switches.pathSaveAs) {
      WriteText(root ? HKEY_USERS : HKEY_CURRENT_USER,
                root ? std::string(".DEFAULT\\Software\\") + kSettingsProductKey
                     : std::string("Software\\") + kSettingsCompanyKey,
                "PathSaveAs", *state.switches.pathSaveAs);
      FlushSettings();
    }
  }
  // Reached after success and failure alike once extraction has begun; the returns above leave
  // before that.
  installation.CloseRecord();
  state.exitCode = ok ? 0 : installation.ExitCode();
  // A failure must not look like success to whoever started the setup, so an exit code of 0 is
  // replaced.
  if (!ok && state.exitCode == 0) state.exitCode = kWriteFault;
  return ok || silent;
}

uint32_t RunUninstall(SetupState& state, InstallUi* ui) {
  InstallPlan plan;
  plan.installFolder = WithoutTrailingSlash(state.installFolder);
  plan.skinsFolder = state.skinsFolder;
  plan.dataHome = state.environment.shortcutHome;
  plan.desktopFolder = state.environment.desktopFolder;
  plan.asRoot = state.environment.asRoot;
  plan.silent = state.switches.silent;
  const UninstallReport report = UninstallRecorded(plan, ui);
  // A single item that could not be removed is enough for a failing exit code, even if the rest is
  // gone.
  state.exitCode = report.failed.empty() ? 0 : err::AccessDenied;
  return state.exitCode;
}

}  // namespace setup
