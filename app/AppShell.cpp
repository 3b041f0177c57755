/*
 * Keeps the process-wide state behind the application's free functions: tick counter, flag word,
 * usage counters, settings and the pointer to the status bar. ReadAppSettings fills the settings,
 * flags and counters through GetSettingInt, and WriteAppSettings stores them back, so reading has
 * to come first. The status calls turn their inputs into UTF-16 and pass it to SetStatusText,
 * which writes pane 0 and drops the text while no bar is installed. Pane 2 takes the coordinates.
 */
#include "app/AppShell.h"

#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "app/Editor.h"
#include "app/LinkLauncher.h"
#include "controls/WindowHandle.h"
#include "foundation/services/Messages.h"
#include "foundation/settings/Profile.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"

namespace {

std::atomic<uint32_t> g_tickCounter{0};
std::atomic<uint32_t> g_appFlags{kDefaultAppFlags};
std::atomic<uint32_t> g_usage[3] = {};
AppSettings g_settings;
IStatusBar* g_statusBar = nullptr;

// Indexed by UsageCounter, so the order must follow the enum: kUsageNew is 0 and is stored as
// "cFN".
constexpr const char* kUsageNames[3] = {"cFN", "cFO", "cFS"};

uint32_t ReadNumber(const char* name, uint32_t defaultValue) {
  // Both casts keep the 32 bits, so a flag word with its top bit set survives the signed profile
  // number.
  return static_cast<uint32_t>(GetSettingInt(name, static_cast<int32_t>(defaultValue)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Tick counter and flags

uint32_t GetProgramTickCounter() { return g_tickCounter.load(std::memory_order_relaxed); }
uint32_t AdvanceProgramTickCounter() { return g_tickCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
void SetProgramTickCounter(uint32_t value) { g_tickCounter.store(value, std::memory_order_relaxed); }

uint32_t ProgramTickAge(uint32_t stamp) {
  uint32_t now = GetProgramTickCounter();
  // With the counter at 105 a stamp of 100 has age 5; once the counter has wrapped to 3, the same
  // stamp gives UINT32_MAX.
  return now >= stamp ? now - stamp : UINT32_MAX;
}

uint32_t GetAppFlags() { return g_appFlags.load(std::memory_order_relaxed); }
void SetAppFlags(uint32_t flags) { g_appFlags.store(flags, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// Settings

AppSettings& GetAppSettings() { return g_settings; }

void ReadAppSettings() {
  g_settings.memoryDisplayDebugInfo = ReadNumber("Memory.DisplayDebugInfo", 0);
  const uint32_t percent = ReadNumber("Memory.PageFilePercent", 300);
  // A negative stored number is caught too: -1 arrives as 4294967295, which is above 1000 and
  // gives 300.
  g_settings.memoryPageFilePercent = percent <= 1000 ? percent : 300;
  g_settings.backgroundImage = ReadNumber("BackgroundImage", 1);
  SetAppFlags(ReadNumber("Flags", kDefaultAppFlags));
  // The added one is this start. It reaches the profile through WriteAppSettings, so reading twice
  // without writing counts one start, not two.
  g_settings.sessions = ReadNumber("cSessions", 0) + 1;
  for (int i = 0; i < 3; ++i) g_usage[i] = ReadNumber(kUsageNames[i], 0);
}

// Before ReadAppSettings has run, the session and usage counts start from 0 and would overwrite
// the stored totals.
void WriteAppSettings() {
  SetSettingInt("Memory.DisplayDebugInfo", static_cast<int32_t>(g_settings.memoryDisplayDebugInfo));
  SetSettingInt("Memory.PageFilePercent", static_cast<int32_t>(g_settings.memoryPageFilePercent));
  SetSettingInt("Flags", static_cast<int32_t>(GetAppFlags()));
  SetSettingInt("cSessions", static_cast<int32_t>(g_settings.sessions));
  for (int i = 0; i < 3; ++i) SetSettingInt(kUsageNames[i], static_cast<int32_t>(g_usage[i].load()));
}

void CountUsage(UsageCounter counter) { ++g_usage[counter]; }
uint32_t GetUsageCount(UsageCounter counter) { return g_usage[counter].load(); }

// ---------------------------------------------------------------------------
// Status bar

IStatusBar* InstallStatusBar(IStatusBar* bar) {
  // The bar is not owned here: whoever installs one must install another, or null, before
  // destroying it. The returned pointer lets a temporary bar give way to the earlier one.
  IStatusBar* previous = g_statusBar;
  g_statusBar = bar;
  return previous;
}

void SetStatusText(const char16_t* text) {
  if (g_statusBar) g_statusBar->SetPaneText(0, text ? std::u16string(text) : std::u16string());
}

void ClearStatusText() { SetStatusText(nullptr); }

void SetStatusTextA(const char* text) {
  const std::u16string wide = Utf8ToU16(text ? text : "");
  SetStatusText(wide.c_str());
}

void SetStatusMessage(uint32_t messageId) {
  const std::u16string text = FormatMessageText(messageId, 0, FormatArgs());
  SetStatusText(text.c_str());
}

std::u16string GetStatusText() { return g_statusBar ? g_statusBar->GetPaneText(0) : std::u16string(); }

void SetCoordinatesPane(const POINT* point) {
  if (!g_statusBar) return;
  if (!point) {
    g_statusBar->SetPaneText(2, std::u16string());
    return;
  }
  // The y is shown negated, so (120, 45) reads "120,-45". Widening to 64 bits first keeps the
  // negation of the lowest 32-bit value from overflowing.
  const std::string text = std::to_string(point->x) + "," + std::to_string(-static_cast<int64_t>(point->y));
  g_statusBar->SetPaneText(2, Utf8ToU16(text));
}

void RefreshProblemPane() {
  if (g_statusBar) g_statusBar->RefreshPane(1);
}

namespace {

std::u16string FormatStatus(const char* format, FormatArgs args) {
  TextBuffer text;
  AppendFormatToWideV(text, format ? format : "", args);
  // The string below is built from a bare pointer and reads up to the terminator, so this must
  // come first.
  text.TerminateWide();
  return text.GetLength() > 0 ? std::u16string(text.GetWideChars()) : std::u16string();
}

}  // namespace

void StatusPrintfV(const char* format, FormatArgs args) { SetStatusText(FormatStatus(format, args).c_str()); }

void SetStatusFromResource(uint32_t messageId) {
  constexpr size_t kMaxResourceText = 512;
  std::u16string text = Utf8ToU16(GetMessageText(messageId));
  if (text.size() > kMaxResourceText) {
    // With 600 units and a high surrogate at index 511, keep drops to 511 and the whole pair is
    // left out.
    size_t keep = kMaxResourceText;
    // Never half of a surrogate pair.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
  }
  SetStatusText(text.c_str());
}

void SetStatusDialogMessageV(uint32_t dialogId, const char* key, FormatArgs args) {
  if (!key) return ClearStatusText();
  const char* pattern = GetDialogText(dialogId, key);
  std::u16string text;
  if (pattern && *pattern) {
    // The count shares one word with the kind flag, so it is held to 0..15: -1 becomes 0 instead
    // of setting every bit, and 20 becomes 15.
    const uint32_t count = args.count < 0 ? 0u : static_cast<uint32_t>(std::min(args.count, 15));
    FormatTemplate(text, Utf8ToU16(pattern), count | MSGF_KIND_UTF8, args);
  } else {
    text = Utf8ToU16(key);
  }
  SetStatusText(text.c_str());
}

void StatusPrintfToWindowV(wxWindow* window, const char* format, FormatArgs args) {
  const std::u16string text = FormatStatus(format, args);
  SetStatusText(text.c_str());
  if (!window) return;
  window->SetLabel(ToWxString(text));
  window->Update();
}

// ---------------------------------------------------------------------------
// Settings and documents

HKEY GetSettingsSectionKey(const char* name, bool create) {
  if (!name || !*name) return nullptr;
  return GetSectionKey(name, create);
}

uint32_t OpenProgramFolderFile(const char* name, uint32_t flags) {
  if (!name || !*name) return err::FileNotFound;
  const std::u16string path = Utf8ToU16(MakeProgramFolderPath(name));
  return (flags & kOpenReportFailure) ? ShellOpenReport(path) : ShellOpen(path);
}

int32_t GetSettingInt(const char* name, int32_t defaultValue) { return GetProfileInt(kProfileSettings, name, defaultValue); }

bool SetSettingInt(const char* name, int32_t value) { return WriteProfileInt(kProfileSettings, name, value); }

bool GetSettingBinary(const char* name, void* out, uint32_t length) {
  return GetProfileBinary(kProfileSettings, name, out, length);
}

bool SetSettingBinary(const char* name, const void* data, uint32_t length) {
  return WriteProfileBinary(kProfileSettings, name, data, length);
}

bool HasDocumentExtension(std::string_view path) {
  constexpr std::string_view kExtension = ".zql";
  // A bare ".zql" has no name before the extension and is refused. The test also keeps the
  // subtraction below from wrapping on shorter paths.
  if (path.size() <= kExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
  return true;
}
