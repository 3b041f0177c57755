/*
 * Reads and writes single named values in a section of the application's key. Each call opens the
 * section anew: reads do not create it and fall back to false or the default, while writes create
 * it, set the value and flush the store, so true means that both steps succeeded.
 */
#include "foundation/settings/Profile.h"

#include <memory>

#include "foundation/containers/ByteOrder.h"
#include "foundation/settings/Settings.h"
#include "platform/Errors.h"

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
  // Both bounds 0 switch the range check off; a missing value or one of another type leaves the
  // default in place.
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
  // A stored empty text is returned as empty; the default is only for a missing value or one of
  // another type.
  if (data && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::u16string text;
    // Reads whole units only, so an odd last byte is ignored and a missing terminator does no
    // harm: 5 bytes give at most two units.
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

uint32_t GetOptionalDialogs() {
  return static_cast<uint32_t>(GetProfileInt(kProfileSettings, "OptionalDialogs", 0));
}

void SetOptionalDialogs(uint32_t bits) {
  WriteProfileInt(kProfileSettings, "OptionalDialogs", static_cast<int32_t>(bits));
}
