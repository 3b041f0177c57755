#include "app/AppShell.h"

#include <atomic>
#include <vector>

#include "foundation/containers/ByteOrder.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"

namespace {

std::atomic<uint32_t> g_tickCounter{0};
std::atomic<uint32_t> g_appFlags{0};
std::atomic<IAppShell*> g_shell{nullptr};

IAppShell& NeutralShell() {
  static IAppShell neutral;
  return neutral;
}

std::u16string DecodePacked(const char* packed) {
  if (!packed) return std::u16string();
  std::vector<char16_t> units(static_cast<size_t>(std::max(PackedTextDecodedSize(packed), 4)) / 2 + 2);
  int32_t n = 0;
  DecodePackedText(units.data(), packed, &n);
  return std::u16string(units.data(), static_cast<size_t>(std::max(n, 0)));
}

std::u16string Trimmed(std::u16string text) {
  size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return std::u16string();
  size_t last = text.find_last_not_of(u" \t\r\n");
  return text.substr(first, last - first + 1);
}

// "http:", "mailto:", "file:"...: a letter, then letters, digits, '+', '-'
// or '.', then ':'. A single letter before ':' is a drive, not a scheme.
bool HasScheme(const std::u16string& text) {
  size_t i = 0;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (text.empty() || !letter(text[0])) return false;
  for (i = 1; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u':') return i >= 2;
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
  }
  return false;
}

uint32_t OpenAsUrl(std::u16string text) {
  text = Trimmed(std::move(text));
  if (text.empty()) return err::Success;
  if (!HasScheme(text)) text.insert(0, u"http://");
  return AppShell().OpenHyperlink(text.c_str(), 0, nullptr, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tick counter and flags

uint32_t GetProgramTickCounter() { return g_tickCounter.load(std::memory_order_relaxed); }
uint32_t AdvanceProgramTickCounter() { return g_tickCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
void SetProgramTickCounter(uint32_t value) { g_tickCounter.store(value, std::memory_order_relaxed); }

uint32_t ProgramTickAge(uint32_t stamp) {
  uint32_t now = GetProgramTickCounter();
  return now >= stamp ? now - stamp : UINT32_MAX;
}

uint32_t GetAppFlags() { return g_appFlags.load(std::memory_order_relaxed); }
void SetAppFlags(uint32_t flags) { g_appFlags.store(flags, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// Profile

bool GetProfileBinary(const char* section, const char* entry, void* out, uint32_t size) {
  HKEY key = GetSectionKey(section, false);
  return key && out && RegReadBinaryExact(key, entry, out, size);
}

bool WriteProfileBinary(const char* section, const char* entry, const void* data, uint32_t size) {
  HKEY key = GetSectionKey(section, true);
  if (!key || RegWriteBinary(key, entry, data, size) != err::Success) return false;
  return RegCloseKey(key) == err::Success;
}

int32_t GetProfileInt(const char* section, const char* entry, int32_t defaultValue) {
  HKEY key = GetSectionKey(section, false);
  int32_t value = defaultValue;
  if (key) RegReadDwordInRange(key, entry, value, 0, 0);
  return value;
}

bool WriteProfileInt(const char* section, const char* entry, int32_t value) {
  HKEY key = GetSectionKey(section, true);
  if (!key || RegWriteDword(key, entry, static_cast<uint32_t>(value)) != err::Success) return false;
  return RegCloseKey(key) == err::Success;
}

std::u16string GetProfileString(const char* section, const char* entry, const char16_t* defaultValue) {
  HKEY key = GetSectionKey(section, false);
  uint32_t type = 0;
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;
  if (key) data = RegReadAlloc(key, entry, &type, 0, &size);
  if (data && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::u16string text;
    for (uint32_t i = 0; i + 1 < size; i += 2) {
      const char16_t u = LoadLe16(data.get() + i);
      if (u == 0) break;
      text += u;
    }
    return text;
  }
  return defaultValue ? std::u16string(defaultValue) : std::u16string();
}

bool WriteProfileString(const char* section, const char* entry, const char16_t* value) {
  HKEY key = GetSectionKey(section, true);
  if (!key || RegWriteTextW(key, entry, value) != err::Success) return false;
  return RegCloseKey(key) == err::Success;
}

// ---------------------------------------------------------------------------
// The shell

uint32_t IAppShell::OpenHyperlink(const char16_t* target, uint32_t flags, CZarqView* view,
                                  const char16_t* location) {
  return err::NotSupported;
}

IAppShell* SetAppShell(IAppShell* shell) {
  SetTableLayoutColumnsWriter(shell ? +[] { AppShell().SaveTableLayoutColumns(); } : nullptr);
  return g_shell.exchange(shell);
}

IAppShell& AppShell() {
  IAppShell* shell = g_shell.load();
  return shell ? *shell : NeutralShell();
}

uint32_t OpenHyperlinkFrom(const char* placeName, uint32_t flags, CZarqView* view, const char* linkText) {
  std::u16string target = Utf8ToU16(placeName ? placeName : "");
  std::u16string location = Utf8ToU16(linkText ? linkText : "");
  return AppShell().OpenHyperlink(target.c_str(), flags, view, linkText ? location.c_str() : nullptr);
}

uint32_t OpenUrlMarked(const char* packed) { return OpenAsUrl(DecodePacked(packed)); }

uint32_t OpenUrlFromWindowText(HWND window) {
  TextBuffer text;
  GetWindowTextWide(text, window, 1);
  return OpenAsUrl(std::u16string(GetWide(text)));
}

uint32_t SendMailTo(const char* packed) {
  std::u16string text = Trimmed(DecodePacked(packed));
  if (text.empty()) return err::Success;
  if (!StartsWithNoCaseWA(text.c_str(), "mailto:")) text.insert(0, u"mailto:");
  return AppShell().OpenHyperlink(text.c_str(), 0, nullptr, nullptr);
}

void SetStatusTextA(const char* text) {
  std::u16string wide = Utf8ToU16(text ? text : "");
  AppShell().SetStatusText(wide.c_str());
}

void StatusPrintfV(const char* format, FormatArgs args) {
  TextBuffer text;
  AppendFormatToWideV(text, format ? format : "", args);
  text.TerminateWide();
  AppShell().SetStatusText(text.GetLength() > 0 ? text.GetWideChars() : u"");
}


