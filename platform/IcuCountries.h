#pragma once
// The ISO 3166-1 countries as ICU knows them: two-letter code, numeric code
// and English name.

#include <cstdint>
#include <string>
#include <vector>

struct IcuCountry {
  std::string code;         // "FR"
  int32_t numericCode = 0;  // 250
  std::string englishName;  // UTF-8, "France"
};

// Every ISO 3166-1 country of ICU's data, in the order of the two-letter
// codes. Codes that ICU lists beyond the standard (exceptional
// reservations without a numeric code, user-assigned codes 900-999) are
// left out.
std::vector<IcuCountry> ListIsoCountries();
