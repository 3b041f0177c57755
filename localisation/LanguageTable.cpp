/*
 * Finds the row of the language table for a pack code, a Windows language identifier or a POSIX
 * locale name, and builds display names from a row. Locale names are first cut into language,
 * territory and modifier, then special cases are settled before the general search by code. The
 * returned codes point into the table or at string literals, so callers must not free them.
 */
#include "localisation/LanguageTable.h"

#include <cctype>
#include <cstdlib>
#include <cstring>


namespace {

bool SameCode(const char* a, const char* b) {
  for (int i = 0; i <= 31; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
    if (!x) return true;
  }
  return true;  // equal in the first 31 characters, as codes are cut there
}

}  // namespace

const LanguageInfo* FindLanguage(const char* code) {
  if (!code || !*code) return nullptr;
  for (const LanguageInfo& row : LanguageTable())
    if (SameCode(row.code, code)) return &row;
  return nullptr;
}

const char* LanguageCodeFromLangId(uint32_t langId) {
  // 1046 and 2070 both have 22 in their low ten bits, so the two kinds of Portuguese must be told
  // apart before the identifier is reduced.
  if (langId == 1046) return "PT-BR";
  if (langId == 2070) return "PT-PT";
  const uint32_t primary = langId & 0x3FF;
  // An identifier whose low bits happen to be 0xFF must not match a row that has no primary
  // language.
  for (const LanguageInfo& row : LanguageTable())
    if (row.primaryLanguage != kNoPrimaryLanguage && row.primaryLanguage == primary) return row.code;
  return nullptr;
}

const char* LanguageCodeFromLocale(const char* locale) {
  if (!locale || !*locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0) return nullptr;
  std::string language, territory, modifier;
  const char* p = locale;
  while (*p && std::isalpha(static_cast<unsigned char>(*p)))
    language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p++))));
  if (*p == '_' || *p == '-') {
    ++p;
    while (*p && std::isalnum(static_cast<unsigned char>(*p)))
      territory.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p++))));
  }
  // The search passes over an encoding such as ".UTF-8": "sr_RS.UTF-8@latin" gives "sr", "RS" and
  // "latin", hence "SR-Latn-SP".
  if (const char* at = std::strchr(p, '@')) modifier = at + 1;
  if (language.empty()) return nullptr;
  // Languages whose pack code is not the ISO 639-1 code, or that the table
  // splits by country or script.
  if (language == "pt") return territory == "BR" ? "PT-BR" : "PT-PT";
  if (language == "zh")
    return territory == "TW" || territory == "HK" || territory == "MO" || modifier == "Hant" ? "ZH" : "CN";
  if (language == "sr") {
    const bool latin = modifier == "latin" || modifier == "Latn";
    if (territory == "BA") return latin ? "SR-Latn-BA" : "SR-Cyrl-BA";
    return latin ? "SR-Latn-SP" : "SR-Cyrl-SP";
  }
  if (language == "nb" || language == "nn") return "NO";
  if (language == "iw") return "HE";
  if (language == "in") return "ID";
  if (language == "ji") return "YI";
  if (language == "fil") return "TL";
  if (language == "ckb" || language == "kmr") return "KU";
  if (language.size() > 3) return nullptr;
  const LanguageInfo* row = FindLanguage(language.c_str());
  return row ? row->code : nullptr;
}

const char* LanguageCodeOfUser() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable with a value decides, even when it yields null: LC_ALL=C hides
    // LANG=fr_FR.
    if (value && *value) return LanguageCodeFromLocale(value);
  }
  return nullptr;
}

std::string LanguageDisplayName(const char* code, uint32_t form) {
  const LanguageInfo* row = FindLanguage(code);
  if (!row) return code ? code : "";
  const std::string english = row->englishName;
  const std::string native = row->nativeName;
  if (native.empty()) return english;
  if (form & kLanguageNameNative) return native;
  // The native-first bit does nothing without the slash or parentheses bit, and the slash wins
  // when both are set.
  if (!(form & (kLanguageNameSlash | kLanguageNameParens)) || native == english) return english;
  const bool nativeFirst = (form & kLanguageNameNativeFirst) != 0;
  const std::string& first = nativeFirst ? native : english;
  const std::string& second = nativeFirst ? english : native;
  return (form & kLanguageNameSlash) ? first + " / " + second : first + " (" + second + ")";
}
