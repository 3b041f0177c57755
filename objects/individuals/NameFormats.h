#pragma once
// The name formats of individuals: a table of 107 templates (index 0 is the
// word "Custom": the text is typed by the user) and the one formatter that
// makes a name of a person's name parts.
//
// Template codes: %F first, %M middle, %L last, %L2 second last, %LP the
// spare part, %N nick, %A alternative, %T title, %S suffix; "%F." and "%M."
// give the initial and a period. Any other character after "%" is text of
// its own ("%%" is "%").
//
// The text between codes is held back and written only as the parts around
// it allow, so that an empty part takes its punctuation with it: an opening
// mark ( < [ { « ‘ “ ‹ only before a present part, a closing mark
// ) > ] } » ’ ‚ ” „ › only after one, anything else (blanks, commas,
// hyphens, "o.s.") only between two present parts. The control characters
// 1, 2 and 3 make the character after them an opening one, a closing one or
// one always written.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kNameFormatCount = 107;
inline constexpr int32_t kNameFormatCustom = 0;
inline constexpr int32_t kDefaultDisplayNameFormat = 16;
inline constexpr int32_t kDefaultFullNameFormat = 37;
// What an index outside 1 to 106 formats with (a stored index may be anything).
inline constexpr int32_t kFallbackNameFormat = 37;
inline constexpr int32_t kNameFormatPresetCount = kNameFormatCount - 1;

// The parts by name item: 0 the formatted name itself (no code reads it),
// 1 First ... 8 Suffix, 9 the spare part read by %LP.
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
inline const char* GetNameFormatString(int32_t index) { return NameFormatTemplate(index); }
// The index of a template text (UTF-8, compared exactly, case and all), or -1.
int32_t FindNameFormat(std::string_view utf8Template);

// The name the preset `index` makes of the parts (UTF-8), into `out`, which
// is cleared first and keeps its room (a load formats every person's names).
// An index outside 1 to 106, the custom 0 included, formats with preset 37.
void FormatPersonName(const NameParts& parts, std::string& out, int32_t index);
// The same with a template text (UTF-8), such as a custom format.
void FormatPersonName(const NameParts& parts, std::string& out, std::string_view utf8Template);
std::string FormatPersonName(const NameParts& parts, int32_t index);
std::string FormatPersonName(const NameParts& parts, std::string_view utf8Template);

// The 106 presets in the order the name-format lists offer them.
const std::array<uint8_t, kNameFormatPresetCount>& NameFormatPreviewOrder();
// "Full", "First", ... "Suffix" and an empty spare part: what a list of
// formats shows when it has no person to show them with.
const NameParts& NameFormatSampleParts();

struct NameFormatPreview {
  int32_t index = 0;
  std::string text;
};
// Every preset formatted with the parts, in the preview order; an empty text
// is left out and a text met before is offered once, under the first index.
std::vector<NameFormatPreview> NameFormatPreviews(const NameParts& parts);
