#pragma once
// Locale comparison and sort keys over ICU collators. Flags are the program's
// comparison flags: 0x1 case, 0x2 non-spacing marks, 0x4 symbols (spaces,
// punctuation and symbols), 0x20000 character width disregarded; 0x1000
// string sort (punctuation sorts as characters; it is always so here).
// Locales: 0x400 the user's default (the process locale), 0x409 English
// (United States), 0x7F the root collation; other ids map to their languages
// where known, else the user's default.

#include <cstdint>

// -1, 0, 1; lengths -1 mean zero-terminated. Collators are built once per
// locale and flag set and shared between threads. When no collator can be
// opened (ICU out of memory or without data) the texts compare in code-unit
// order rather than as equal.
int IcuCompare(uint32_t locale, uint32_t flags, const char16_t* a, int32_t aLength, const char16_t* b,
               int32_t bLength);
// Writes the sort key (ending with a zero byte) into out when it fits in size
// bytes; returns the key's length with the zero byte (also when it does not
// fit, so size 0 measures), 0 on failure.
int32_t IcuSortKey(uint32_t locale, uint32_t flags, const char16_t* text, int32_t length, uint8_t* out,
                   int32_t size);
// The ICU locale name for a locale id ("" for the process default).
const char* IcuLocaleName(uint32_t locale);
// Sets the locale the user's default stands for ("" back to the process
// locale). Refused (false, nothing changed) while the locale is held and the
// name differs from the one set.
bool IcuSetUserLocale(const char* name);
// Holds for structures built on the user's locale (a hash table whose keys
// hash by its sort keys), which would silently lose their entries if it
// changed under them. Counted: every hold is released once.
void IcuHoldUserLocale() noexcept;
void IcuReleaseUserLocale() noexcept;
