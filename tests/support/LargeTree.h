#pragma once
// A GEDCOM 5.5.1 family tree of any size, the same for the same size: the
// shape real files have at scale. Couples of generation g are children of
// couples of generation g - 1; every person has a name, a sex, a birth
// (date, place), most a death, every fifth an occupation and a note; every
// family a marriage (date, place, a source cited with a page) and its
// children. Places and sources are a few shared records.

#include <cstdint>
#include <cstdio>
#include <string>

namespace testsupport {

inline std::string LargeTreeGedcom(int32_t individuals) {
  static const char* const kGiven[] = {"John", "Mary", "Anne", "Pierre", "Jan", "Sofia", "Ahmed", "Li", "Olga", "Kofi"};
  static const char* const kSurnames[] = {"Smith", "Dupont", "Kowalski", "Silva", "M\xC3\xBCller", "Nakamura"};
  static const char* const kPlaces[] = {"Lyon, Rh\xC3\xB4ne", "Bristol", "Gen\xC3\xA8ve", "Porto", "Krak\xC3\xB3w"};
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string text;
  text.reserve(static_cast<size_t>(individuals) * 360 + 4096);
  text += "0 HEAD\n1 SOUR LARGETREE\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
  text += "0 @S1@ SOUR\n1 TITL Parish registers\n0 @S2@ SOUR\n1 TITL Civil records\n";
  char line[256];
  // Person i (from 0) is a parent in family i / 2 and, from the third
  // person on, a child of family (i - 2) / 4: four children per couple.
  const int32_t families = individuals / 2;
  for (int32_t i = 0; i < individuals; ++i) {
    const int32_t year = 1500 + static_cast<int32_t>((static_cast<int64_t>(i) * 400) / individuals);
    std::snprintf(line, sizeof line, "0 @I%d@ INDI\n1 NAME %s /%s/\n1 SEX %c\n1 BIRT\n2 DATE %s%d %s %d\n2 PLAC %s\n",
                  i + 1, kGiven[i % 10], kSurnames[(i / 2) % 6], i % 2 ? 'F' : 'M', i % 7 == 0 ? "ABT " : "",
                  1 + i % 28, kMonths[i % 12], year, kPlaces[i % 5]);
    text += line;
    if (i % 3 != 0) {
      std::snprintf(line, sizeof line, "1 DEAT\n2 DATE %d\n2 PLAC %s\n", year + 40 + i % 40, kPlaces[(i + 2) % 5]);
      text += line;
    }
    if (i % 5 == 0) {
      std::snprintf(line, sizeof line, "1 OCCU %s\n1 NOTE Person %d was known in the village\n2 CONT for a long life.\n",
                    i % 2 ? "Weaver" : "Farmer", i + 1);
      text += line;
    }
    if (i / 2 < families) {
      std::snprintf(line, sizeof line, "1 FAMS @F%d@\n", i / 2 + 1);
      text += line;
    }
    if (i >= 2 && (i - 2) / 4 < families) {
      std::snprintf(line, sizeof line, "1 FAMC @F%d@\n", (i - 2) / 4 + 1);
      text += line;
    }
  }
  for (int32_t f = 0; f < families; ++f) {
    std::snprintf(line, sizeof line, "0 @F%d@ FAM\n1 HUSB @I%d@\n1 WIFE @I%d@\n1 MARR\n2 DATE %d\n2 PLAC %s\n"
                  "2 SOUR @S%d@\n3 PAGE %d\n",
                  f + 1, 2 * f + 1, 2 * f + 2, 1520 + static_cast<int32_t>((static_cast<int64_t>(f) * 800) / individuals),
                  kPlaces[f % 5], f % 2 + 1, f % 300 + 1);
    text += line;
    for (int32_t c = 4 * f + 2; c < 4 * f + 6 && c < individuals; ++c) {
      std::snprintf(line, sizeof line, "1 CHIL @I%d@\n", c + 1);
      text += line;
    }
  }
  text += "0 TRLR\n";
  return text;
}

}  // namespace testsupport
