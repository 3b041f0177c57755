/*
 * Keeps one account's email, password and remember choice in a process-wide state guarded by a
 * mutex, and moves them to and from the settings store. The first load fills the state from the
 * user's section, with a machine-wide fallback for the email alone; later reads come from memory.
 * Only LoadAccount and GetAccountEmail trigger that load, so one of them must run before the
 * password or remember getter can reflect stored values. Named account settings at the end bypass
 * the state and its lock.
 */
#include "online/Account.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "foundation/settings/Settings.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Errors.h"

namespace {

constexpr char16_t kScrambleKey = 0x5A;

struct AccountState {
  std::mutex lock;
  std::u16string email;
  std::u16string password;
  bool remember = false;
  bool loaded = false;
};

AccountState& State() {
  static AccountState state;
  return state;
}

// Null becomes an empty string, and the limit counts UTF-16 units, not characters.
std::u16string Cut(const char16_t* text, int32_t maxUnits) {
  std::u16string out(text ? text : u"");
  if (out.size() > static_cast<size_t>(maxUnits)) out.resize(static_cast<size_t>(maxUnits));
  return out;
}

std::u16string ReadText(HKEY key, const char* name, int32_t maxUnits) {
  if (!key) return {};
  // One unit more than the limit leaves room for the terminating zero.
  std::vector<char16_t> buffer(static_cast<size_t>(maxUnits) + 1, 0);
  if (!RegReadTextW(key, name, buffer.data(), maxUnits + 1)) return {};
  return std::u16string(buffer.data());
}

HKEY MachineAccountKey() {
  const std::string path =
      std::string("Software\\") + kSettingsCompanyKey + "\\" + kSettingsProfileName + "\\" + kAccountSection;
  return OpenSettingsKey(HKEY_LOCAL_MACHINE, path, false);
}

// The stored password as its bytes; binary, because a unit XORed to zero
// (a 'Z') must not end the text.
std::u16string ReadStoredPassword(HKEY key) {
  if (!key) return {};
  uint32_t type = 0;
  uint32_t size = 0;
  auto bytes = RegReadAlloc(key, "Password", &type, REG_BINARY, &size);
  if (!bytes || size == 0) return {};
  return UnscramblePassword(std::string(reinterpret_cast<const char*>(bytes.get()), size));
}

// The user's settings file readable by the user alone: before the write, so
// that the replacement inherits the mode, and after it for a new file.
void MakeSettingsPrivate() {
  const std::string& path = UserSettings().FilePath();
  ::chmod(path.c_str(), 0600);
}

// The caller must hold s.lock. Fields already filled in memory win over stored ones.
void LoadLocked(AccountState& s) {
  if (s.loaded) return;
  // Set before reading, so an absent or unreadable value is not looked up again until
  // ResetAccountInMemory.
  s.loaded = true;
  HKEY user = GetSectionKey(kAccountSection, false);
  if (s.email.empty()) {
    s.email = ReadText(user, "Email", kMaxAccountEmail);
    if (s.email.empty()) s.email = ReadText(MachineAccountKey(), "Email", kMaxAccountEmail);
  }
  if (s.password.empty()) {
    s.password = Cut(ReadStoredPassword(user).c_str(), kMaxAccountPassword);
    // The choice has no stored value of its own: a non-empty stored password means it was on.
    s.remember = !s.password.empty();
  }
}

}  // namespace

std::string ScramblePassword(const std::u16string& password) {
  std::string out;
  out.reserve(password.size() * 2);
  for (char16_t unit : password) {
    // Each unit becomes two bytes, low first: 'A' (0x41) gives 0x1B, stored as 1B 00.
    const auto v = static_cast<char16_t>(unit ^ kScrambleKey);
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  }
  return out;
}

std::u16string UnscramblePassword(const std::string& stored) {
  std::u16string out;
  // Takes whole pairs only, so an odd last byte is dropped.
  for (size_t i = 0; i + 1 < stored.size(); i += 2) {
    // The uint8_t casts stop a byte of 0x80 or more from sign-extending into the other half.
    const auto v = static_cast<char16_t>(static_cast<uint8_t>(stored[i]) | (static_cast<uint8_t>(stored[i + 1]) << 8));
    out.push_back(static_cast<char16_t>(v ^ kScrambleKey));
  }
  return out;
}

void LoadAccount() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  LoadLocked(s);
}

std::u16string GetAccountEmail() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  LoadLocked(s);
  return s.email;
}

std::u16string GetAccountPassword() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.password;
}

bool GetRememberPassword() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.remember;
}

void SetRememberPassword(bool remember) {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.remember = remember;
}

// Clears memory only; the stored password and the remember choice stay as they are.
void ForgetPassword() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.password.assign(s.password.size(), u'\0');
  s.password.clear();
}

uint32_t SaveAccountEmail(const char16_t* email) {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  const std::u16string text = Cut(email, kMaxAccountEmail);
  // An unchanged email returns success without touching the store.
  if (text == s.email) return 0;
  s.email = text;
  HKEY key = GetSectionKey(kAccountSection, true);
  if (!key) return err::InvalidHandle;
  return RegWriteTextW(key, "Email", text.c_str());
}

uint32_t SaveAccount(const char16_t* email, const char16_t* password) {
  // Must come before the lock below: SaveAccountEmail takes the same non-recursive mutex.
  uint32_t rc = SaveAccountEmail(email);
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.password = Cut(password, kMaxAccountPassword);
  HKEY key = GetSectionKey(kAccountSection, true);
  if (!key) return rc ? rc : err::InvalidHandle;
  // Without remember an empty value replaces the stored password, which the next load reads as
  // none.
  const std::string stored = s.remember ? ScramblePassword(s.password) : std::string();
  MakeSettingsPrivate();
  const uint32_t written = RegWriteBinary(key, "Password", stored.data(), static_cast<uint32_t>(stored.size()));
  if (!rc) rc = written;
  const uint32_t flushed = UserSettings().Flush();
  MakeSettingsPrivate();
  // Later steps run even after a failure, and the earliest error is the one returned.
  return rc ? rc : flushed;
}

std::u16string ReadAccountSetting(const char* name, int32_t maxUnits) {
  return ReadText(GetSectionKey(kAccountSection, false), name, maxUnits);
}

uint32_t WriteAccountSetting(const char* name, const char16_t* text) {
  HKEY key = GetSectionKey(kAccountSection, true);
  return key ? RegWriteTextW(key, name, text) : err::InvalidHandle;
}

// Clearing loaded makes the next load read the store again.
void ResetAccountInMemory() {
  AccountState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.email.clear();
  s.password.clear();
  s.remember = false;
  s.loaded = false;
}
