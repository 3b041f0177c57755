#pragma once
// The table of languages a pack may be written in: each with the ANSI code
// page its texts fit (257: none), the primary language identifier of the
// Windows language identifiers (0xFF: none), the pack code ("EN", "PT-BR"),
// the English name and the native name (UTF-8).

#include <cstdint>
#include <span>
#include <string>

struct LanguageInfo {
  uint16_t codePage;
  uint8_t primaryLanguage;
  const char* code;
  const char* englishName;
  const char* nativeName;
};
inline constexpr uint16_t kNoCodePage = 257;
inline constexpr uint8_t kNoPrimaryLanguage = 0xFF;

std::span<const LanguageInfo> LanguageTable();

// The row of a code (compared without regard to case, at most 31
// characters), or null.
const LanguageInfo* FindLanguage(const char* code);

// The code of a Windows language identifier: 1046 "PT-BR", 2070 "PT-PT",
// else the first row whose primary identifier is the identifier's low 10
// bits; null when none.
const char* LanguageCodeFromLangId(uint32_t langId);

// The code of a POSIX locale name ("fr_CA.UTF-8", "pt_BR", "sr_RS@latin",
// "zh_TW"); null for "C", "POSIX" and languages the table lacks.
const char* LanguageCodeFromLocale(const char* locale);
// The code of the user's locale (LC_ALL, LC_MESSAGES, LANG, in that order),
// or null.
const char* LanguageCodeOfUser();

// Forms of a display name.
enum : uint32_t {
  kLanguageNameEnglish = 0,     // "French"
  kLanguageNameSlash = 0x1,     // "French / Français"
  kLanguageNameParens = 0x2,    // "French (Français)"
  kLanguageNameNativeFirst = 0x4,  // with a form above: the native name first
  kLanguageNameNative = 0x8,    // "Français"
};
// The display name of a code; the two names are paired only when they
// differ (and the native one is known). A code the table lacks displays as
// itself.
std::string LanguageDisplayName(const char* code, uint32_t form = kLanguageNameEnglish);
