/*
 * Builds the list from ICU's null-terminated array of two-letter codes; a code whose region,
 * numeric code or English name cannot be had is skipped and the rest still listed.
 */
#include "platform/IcuCountries.h"

#include <unicode/uloc.h>
#include <unicode/uregion.h>
#include <unicode/ustring.h>

std::vector<IcuCountry> ListIsoCountries() {
  std::vector<IcuCountry> countries;
  for (const char* const* code = uloc_getISOCountries(); code && *code; ++code) {
    UErrorCode status = U_ZERO_ERROR;
    const URegion* region = uregion_getRegionFromCode(*code, &status);
    if (U_FAILURE(status) || !region) continue;
    const int32_t numeric = uregion_getNumericCode(region);
    if (numeric <= 0 || numeric >= 900) continue;

    // "und" leaves the language undetermined, so the code is read as the country: "und_FR" gives
    // "France".
    const std::string locale = std::string("und_") + *code;
    UChar name[160];
    status = U_ZERO_ERROR;
    const int32_t units = uloc_getDisplayCountry(locale.c_str(), "en", name, 160, &status);
    if (U_FAILURE(status) || units <= 0) continue;
    // A UTF-16 unit takes at most three bytes in UTF-8, hence 3 * 160.
    char utf8[480];
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &bytes, name, units, &status);
    if (U_FAILURE(status) || bytes <= 0 || bytes >= static_cast<int32_t>(sizeof utf8)) continue;
    countries.push_back(IcuCountry{*code, numeric, std::string(utf8, static_cast<size_t>(bytes))});
  }
  return countries;
}
