#pragma once
// What the date code needs of the user's locale and of the local clock: the
// month and weekday names, native digits and short date format of a locale
// (read through ICU, always for the Gregorian calendar), and local time with
// its conversion to and from FILETIME (through the C library's time zone
// rules). Date names are lower-cased and their letters told apart by the text
// layer (foundation/Unicode.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

struct LocaleDateInfo {
  std::u16string monthLong[13];   // months 1-12 at 0-11; index 12 stays empty for the Gregorian calendar
  std::u16string monthShort[13];
  std::u16string dayLong[7];      // Monday first
  std::u16string dayShort[7];
  std::u16string digits;          // the ten digits the locale writes numbers with ("0123456789" by default)
  std::u16string shortDatePattern;  // the locale's short date pattern in the locale library's own letters
};

// The locale the user chose for the session (the locale library's default,
// which follows LC_ALL / LC_TIME / LANG).
std::string GetUserLocaleId();

// Fills info for the locale (null or empty: the user's locale). False when the
// locale data cannot be opened; info is then left with empty names, the
// ASCII digits and an empty pattern.
bool GetLocaleDateInfo(const char* localeId, LocaleDateInfo& info);

// Rewrites a locale date pattern in the program's template letters: year
// letters become "yyyy", months keep their length (M, MM, MMM, MMMM), days
// d/dd, weekdays ddd/dddd; literal text is put in double quotes where it
// would otherwise read as template letters or groups; eras, times and other
// fields are dropped.
std::u16string LocalePatternToDateTemplate(std::u16string_view pattern);

// The local date and time now.
SYSTEMTIME GetLocalSystemTime();

// A local date and time as the UTC FILETIME of that moment; false when the
// moment is outside the FILETIME range or the fields are invalid.
bool LocalSystemTimeToFileTime(const SYSTEMTIME& local, FILETIME& out);
// A UTC FILETIME as local date and time; false outside the representable range.
bool FileTimeToLocalSystemTime(const FILETIME& utc, SYSTEMTIME& out);
