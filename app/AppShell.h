#pragma once
// What the whole program asks of the application: the program's tick
// counter and flag word, the settings of the "Settings" section that the
// application keeps for the run, the usage counters, and the status bar.
//
// The counter, the flag word and the counters may be read from any thread;
// the status calls are for the user-interface thread and do nothing while
// there is no main window (tests, start-up).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/settings/Profile.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/text/FormatArgs.h"
#include "platform/WinTypes.h"

class wxWindow;

// ---------------------------------------------------------------------------
// The program tick counter: advanced by the application timer every 250 ms;
// caches stamp the last use of their entries with it and compare ages.

inline constexpr uint32_t kProgramTickMilliseconds = 250;
uint32_t GetProgramTickCounter();
// The timer's step; returns the new count (it wraps around at 2^32).
uint32_t AdvanceProgramTickCounter();
// Ticks since the stamp. A stamp beyond the counter (the counter wrapped
// since) counts as the oldest possible.
uint32_t ProgramTickAge(uint32_t stamp);
// For tests and start-up.
void SetProgramTickCounter(uint32_t value);

// ---------------------------------------------------------------------------
// The settings of the "Settings" section kept for the run: read at start-up
// (ReadAppSettings), written at exit (WriteAppSettings).

enum : uint32_t {
  kAppFlagNoLastFile = 0x4,            // do not reopen the last document
  kAppFlagReverseWheel = 0x20,
  kAppFlagDiagramDates = 0x1000,
  kAppFlagPlainRelationMarks = 0x2000,  // family-relationship symbols
  kAppFlagMarriedDefault = 0x4000,
  kAppFlagGridOffByDefault = 0x10000,   // grid lines off in new views
  kAppFlagNoContextToolbar = 0x20000,
  kAppFlagNoAutoProblemSpotter = 0x40000,
};
inline constexpr uint32_t kDefaultAppFlags = 3;
uint32_t GetAppFlags();
void SetAppFlags(uint32_t flags);

// "OptionalDialogs" (GetOptionalDialogs, foundation/settings/Profile.h):
// bit 5 the family-diagram dialog, bit 9 automatic updates.
inline constexpr uint32_t kOptionalAutomaticUpdates = 0x200;
// The individual's sheet starts with the Zarqgram page ("Display Zarqgram
// Dialog" of the options).
inline constexpr uint32_t kOptionalDiagramDialog = 0x20;

struct AppSettings {
  uint32_t memoryDisplayDebugInfo = 0;
  uint32_t memoryPageFilePercent = 300;  // 0..1000
  uint32_t backgroundImage = 1;
  uint32_t sessions = 0;
};
AppSettings& GetAppSettings();
// Reads the section, counting this start in "cSessions". A value of the
// wrong type or out of its range keeps its default.
void ReadAppSettings();
// Writes "Memory.DisplayDebugInfo", "Memory.PageFilePercent", "Flags",
// "cSessions", "cFN", "cFO", "cFS" (never
// "BackgroundImage", which the Options dialog writes).
void WriteAppSettings();

// The values of the "Settings" section one at a time: a number (the default
// when missing or of another type), and bytes read only when the stored
// value has exactly `length` of them (else `out` is left alone and false
// answered).
int32_t GetSettingInt(const char* name, int32_t defaultValue);
bool SetSettingInt(const char* name, int32_t value);
bool GetSettingBinary(const char* name, void* out, uint32_t length);
bool SetSettingBinary(const char* name, const void* data, uint32_t length);
// The key of a named section of the program's user settings ("Settings",
// "Recent File List"...), made when missing with create; null when it is
// not there to read. The caller closes it (RegCloseKey).
HKEY GetSettingsSectionKey(const char* name, bool create = false);
// Opens a file of the program folder (a manual, a sample) with the
// application the desktop chooses. With kOpenReportFailure a failure is
// shown to the user. 0 or the error.
enum : uint32_t { kOpenReportFailure = 1 };
uint32_t OpenProgramFolderFile(const char* name, uint32_t flags = 0);
// Whether a path names a document of the program (".zql", any case).
bool HasDocumentExtension(std::string_view path);

// Documents created, opened and saved in this and earlier runs.
enum UsageCounter { kUsageNew, kUsageOpened, kUsageSaved };
void CountUsage(UsageCounter counter);
uint32_t GetUsageCount(UsageCounter counter);

// ---------------------------------------------------------------------------
// The status bar of the main window

// A text in the message pane (null or empty clears it).
void SetStatusText(const char16_t* text);
void ClearStatusText();
// UTF-8; null as empty.
void SetStatusTextA(const char* text);
// A general message of the language pack.
void SetStatusMessage(uint32_t messageId);
// The message pane's text.
std::u16string GetStatusText();
// "x,-y" of a logical point in the coordinates pane; null empties it.
void SetCoordinatesPane(const POINT* point);
// Redraws the problem pane (the Problem Spotter's count changed).
void RefreshProblemPane();
// Formats with the program's directives ("#W", "#U", "%d", ...) and shows
// the text; a directive that does not match its argument ends the text.
void StatusPrintfV(const char* format, FormatArgs args);
template <class... Args>
void StatusPrintf(const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  StatusPrintfV(format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// A message of the dictionary by identifier, as it stands (no arguments);
// at most 512 characters are shown, cut between characters.
void SetStatusFromResource(uint32_t messageId);
// A dialog's own message by key ("logSearching0" of the Find dialog) with
// its "{n}" arguments; the key itself when no language has it.
void SetStatusDialogMessageV(uint32_t dialogId, const char* key, FormatArgs args);
template <class... Args>
void SetStatusDialogMessage(uint32_t dialogId, const char* key, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  SetStatusDialogMessageV(dialogId, key, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// StatusPrintf, and the same text as the window's label, repainted at once
// (a long operation shows its progress without waiting for idle time). A
// null window sets the status only.
void StatusPrintfToWindowV(wxWindow* window, const char* format, FormatArgs args);
template <class... Args>
void StatusPrintfToWindow(wxWindow* window, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  StatusPrintfToWindowV(window, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The status bar the calls above go to (the main window installs itself;
// tests install a recorder).
class IStatusBar {
 public:
  virtual ~IStatusBar() = default;
  virtual void SetPaneText(int pane, const std::u16string& text) = 0;
  virtual std::u16string GetPaneText(int pane) = 0;
  virtual void RefreshPane(int pane) = 0;
};
IStatusBar* InstallStatusBar(IStatusBar* bar);
