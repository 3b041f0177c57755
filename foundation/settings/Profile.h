#pragma once
// Profile values of the application: named values in the sections of the
// application's key of the settings store (Settings.h), read with a default
// and written one at a time, as every window of the program keeps its
// options.

#include <cstdint>
#include <string>

inline constexpr char kProfileSettings[] = "Settings";
// The colour dialog's 16 custom colours, 64 bytes.
inline constexpr char kProfileCustomColors[] = "CustomColors";
inline constexpr uint32_t kCustomColorsSize = 64;

// Reads the value into out only when it is exactly `size` bytes (else out is
// left as it was and false returned).
bool GetProfileBinary(const char* section, const char* entry, void* out, uint32_t size);
bool WriteProfileBinary(const char* section, const char* entry, const void* data, uint32_t size);
// A number (REG_DWORD); the default when missing.
int32_t GetProfileInt(const char* section, const char* entry, int32_t defaultValue);
bool WriteProfileInt(const char* section, const char* entry, int32_t value);
// A text; the default when missing.
std::u16string GetProfileString(const char* section, const char* entry, const char16_t* defaultValue);
bool WriteProfileString(const char* section, const char* entry, const char16_t* value);

// "OptionalDialogs" of "Settings" (default 0): the dialogs the user chose not
// to see again and the online permissions. Every window reads and writes the
// stored word itself, so no copy kept elsewhere can undo a change at exit.
uint32_t GetOptionalDialogs();
void SetOptionalDialogs(uint32_t bits);
