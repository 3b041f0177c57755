#pragma once
// The name formats of individuals: a table of 107 templates (index 0 is the
// word "Custom": the text is typed by the user) and the expansion of a
// template from a person's name parts.
//
// Template codes: %F first, %M middle, %L last, %L2 second last, %N nick,
// %A alternative, %T title, %S suffix. "{=...}" is a group shown only when
// a part inside it is not empty. The expansion drops what an empty part
// leaves behind: a blank-separated word whose parts are all empty goes
// with its punctuation ("(%L2)", "%F.", "“%N”"); inside a word, the
// characters between two parts stay only when both are there; a comma,
// hyphen or blank left dangling at either end is removed.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kNameFormatCount = 107;
inline constexpr int32_t kNameFormatCustom = 0;
inline constexpr int32_t kDefaultDisplayNameFormat = 16;
inline constexpr int32_t kDefaultFullNameFormat = 37;

// The parts by name item (1 First ... 8 Suffix, 9 the spare part); index 0
// is unused here (the formatted name itself).
using NameParts = std::array<std::string, 10>;
enum : int32_t {
  kNameItemFull = 0,
  kNameItemFirst = 1,
  kNameItemMiddle = 2,
  kNameItemLast = 3,
  kNameItemLast2 = 4,
  kNameItemNick = 5,
  kNameItemAlternative = 6,
  kNameItemTitle = 7,
  kNameItemSuffix = 8,
  kNameItemSpare = 9,
  kNameItemCount = 10,
};

// The template of an index as UTF-8 ("Custom" for 0), or null out of range.
const char* NameFormatTemplate(int32_t index);
// The index of a template text (UTF-8, compared exactly), or -1.
int32_t FindNameFormat(const char* utf8Template);
// The expansion of a UTF-8 template with the parts (UTF-8).
std::string ExpandNameTemplate(const char* utf8Template, const NameParts& parts);
// The same into `out` (its room kept: a load expands every person's names).
void ExpandNameTemplate(std::string& out, const char* utf8Template, const NameParts& parts);
