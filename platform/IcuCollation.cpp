#include "platform/IcuCollation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace {

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

constexpr uint32_t kIgnoreCase = 0x1;
constexpr uint32_t kIgnoreNonSpace = 0x2;
constexpr uint32_t kIgnoreSymbols = 0x4;
constexpr uint32_t kIgnoreWidth = 0x20000;
constexpr uint32_t kRelevant = kIgnoreCase | kIgnoreNonSpace | kIgnoreSymbols | kIgnoreWidth;

struct LanguageId {
  uint32_t id;
  const char* name;
};
// Primary language ids (low 10 bits of a locale id) that the program meets.
constexpr LanguageId kLanguages[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "zh"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"},
    {0x08, "el"}, {0x09, "en"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"},
    {0x0F, "is"}, {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "nb"}, {0x15, "pl"},
    {0x16, "pt"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1C, "sq"}, {0x1D, "sv"},
    {0x1E, "th"}, {0x1F, "tr"}, {0x21, "id"}, {0x22, "uk"}, {0x23, "be"}, {0x24, "sl"}, {0x25, "et"},
    {0x26, "lv"}, {0x27, "lt"}, {0x29, "fa"}, {0x2A, "vi"}, {0x36, "af"},
};

std::mutex g_lock;
std::string& UserLocale() {
  static auto* name = new std::string();
  return *name;
}
std::map<std::tuple<std::string, uint32_t>, CollatorPtr>& Collators() {
  static auto* map = new std::map<std::tuple<std::string, uint32_t>, CollatorPtr>();
  return *map;
}

// The user's locale; a process started under the C/POSIX locale gets the
// root collation rather than the POSIX one, which sorts every capital
// before every small letter.
std::string UserCollationLocale() {
  if (!UserLocale().empty()) return UserLocale();
  const char* def = uloc_getDefault();
  if (!def || std::strcmp(def, "en_US_POSIX") == 0 || std::strcmp(def, "c") == 0) return "root";
  return def;
}

std::string LocaleFor(uint32_t locale) {
  if (locale == 0x7F) return "root";
  if (locale == 0x409) return "en_US";
  if (locale == 0 || locale == 0x400 || locale == 0x800) return UserCollationLocale();
  uint32_t primary = locale & 0x3FF;
  for (const LanguageId& l : kLanguages)
    if (l.id == primary) return l.name;
  return UserCollationLocale();
}

// Builds a collator whose strength and variable handling match the flags.
UCollator* MakeCollator(const std::string& locale, uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale.empty() ? nullptr : locale.c_str(), &status);
  if (U_FAILURE(status)) {
    if (c) ucol_close(c);
    status = U_ZERO_ERROR;
    c = ucol_open("", &status);
    if (U_FAILURE(status)) {
      if (c) ucol_close(c);
      return nullptr;
    }
  }
  ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  bool noCase = flags & kIgnoreCase;
  bool noMarks = flags & kIgnoreNonSpace;
  bool noWidth = flags & kIgnoreWidth;
  if (noMarks) {
    // Accents live on the second level: only the first level is compared;
    // case is brought back through the case level unless it is disregarded.
    ucol_setStrength(c, UCOL_PRIMARY);
    if (!noCase) ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &status);
  } else if (noCase || noWidth) {
    // Case and width both live on the third level.
    ucol_setStrength(c, UCOL_SECONDARY);
  } else {
    ucol_setStrength(c, UCOL_TERTIARY);
  }
  if (flags & kIgnoreSymbols) {
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
    status = U_ZERO_ERROR;
    ucol_setMaxVariable(c, UCOL_REORDER_CODE_CURRENCY, &status);
  } else {
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  }
  return c;
}

// Collators by locale id and flags, so that the common calls build no
// locale name; emptied when the user's locale changes.
std::map<std::pair<uint32_t, uint32_t>, const UCollator*>& ById() {
  static auto* map = new std::map<std::pair<uint32_t, uint32_t>, const UCollator*>();
  return *map;
}

const UCollator* GetCollator(uint32_t locale, uint32_t flags) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto fast = ById().find({locale, flags & kRelevant});
  if (fast != ById().end()) return fast->second;
  auto key = std::make_tuple(LocaleFor(locale), flags & kRelevant);
  auto& map = Collators();
  auto it = map.find(key);
  if (it == map.end()) {
    UCollator* c = MakeCollator(std::get<0>(key), std::get<1>(key));
    if (!c) return nullptr;
    it = map.emplace(key, CollatorPtr(c)).first;
  }
  ById()[{locale, flags & kRelevant}] = it->second.get();
  return it->second.get();
}

// Code-unit order, for when no collator can be had: a stable, total order
// that never calls two different texts equal.
int CompareUnits(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength) {
  if (aLength < 0) aLength = static_cast<int32_t>(std::char_traits<char16_t>::length(a));
  if (bLength < 0) bLength = static_cast<int32_t>(std::char_traits<char16_t>::length(b));
  const int32_t n = std::min(aLength, bLength);
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

}  // namespace

int IcuCompare(uint32_t locale, uint32_t flags, const char16_t* a, int32_t aLength, const char16_t* b,
               int32_t bLength) {
  const UCollator* c = GetCollator(locale, flags);
  if (!a) a = u"", aLength = 0;
  if (!b) b = u"", bLength = 0;
  if (!c) return CompareUnits(a, aLength, b, bLength);
  UCollationResult r = ucol_strcoll(c, a, aLength, b, bLength);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int32_t IcuSortKey(uint32_t locale, uint32_t flags, const char16_t* text, int32_t length, uint8_t* out,
                   int32_t size) {
  const UCollator* c = GetCollator(locale, flags);
  if (!c) return 0;
  if (!text) text = u"", length = 0;
  if (size < 0) size = 0;
  int32_t n = ucol_getSortKey(c, text, length, size > 0 ? out : nullptr, size);
  return n;
}

const char* IcuLocaleName(uint32_t locale) {
  static thread_local std::string name;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    name = LocaleFor(locale);
  }
  return name.c_str();
}

namespace {
int g_holds = 0;  // under g_lock
}  // namespace

bool IcuSetUserLocale(const char* name) {
  std::lock_guard<std::mutex> lock(g_lock);
  const std::string wanted = name ? name : "";
  if (wanted == UserLocale()) return true;
  if (g_holds > 0) return false;
  // Collators of the former locale stay alive: other threads may still hold
  // them; the key's locale name keeps them apart.
  UserLocale() = wanted;
  ById().clear();
  return true;
}

void IcuHoldUserLocale() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  ++g_holds;
}

void IcuReleaseUserLocale() noexcept {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_holds > 0) --g_holds;
}
