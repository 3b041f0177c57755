#pragma once
// The text side of the object search: the folding a search text and the
// values it is compared with go through, the approximate (fuzzy) score of a
// text against a pattern, and the whole-word test.
//
// Folding follows the user's options: by default accents go and letters are
// lower-cased ("José" and "jose" meet); ignoring punctuation also drops
// symbols, punctuation and blanks ("O'Brien" becomes "obrien"); match case
// leaves the text as it is. The fuzzy pattern and the values it scores are
// folded the punctuation-blind way, so spacing never decides a fuzzy match.
//
// FuzzyScore measures how much of the pattern a text holds in order, from
// 0 to 1000: 1000 when the pattern occurs whole, -1 when the text shares no
// character with it (so that no threshold, not even 0 %, matches such a
// text). Each candidate start is scored on its own; the best one counts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SearchFold : uint8_t {
  kAccentsAndCase,  // accents dropped, lower-cased
  kPunctuation,     // also symbols, punctuation and blanks dropped
  kNone,            // as typed (match case)
};

// Appends the folded text to out.
void FoldSearchText(std::u16string_view text, SearchFold fold, std::u16string& out);
std::u16string FoldSearchText(std::u16string_view text, SearchFold fold);

// True for a letter or a digit (a whole word ends at any other character).
bool IsSearchWordChar(char16_t unit);
// Whether `word` occurs in `text`; with wholeWord only an occurrence that
// no letter or digit touches on either side counts, and every occurrence
// is tried until one stands alone.
bool ContainsSearchWord(std::u16string_view text, std::u16string_view word, bool wholeWord);

// The pattern of an approximate match: at most kFuzzyPatternMax characters
// of the folded text, and for each code below 256 the 1-based position of
// its first occurrence (0 when absent).
inline constexpr size_t kFuzzyPatternMax = 250;
struct FuzzyPattern {
  std::u16string text;
  uint8_t first[256] = {};
  bool IsEmpty() const noexcept { return text.empty(); }
  // 1-based position of the unit's first occurrence, 0 when absent.
  int32_t PositionOf(char16_t unit) const noexcept;
};
// The pattern of a search text (cut to kFuzzyPatternMax characters before
// it is folded, never inside a surrogate pair).
FuzzyPattern MakeFuzzyPattern(std::u16string_view searchText);
// The pattern of a text already folded (cut to kFuzzyPatternMax units).
FuzzyPattern MakeFuzzyPatternFolded(std::u16string_view folded);
// 0..1000, or -1 when no character of the text occurs in the pattern (or
// the pattern is empty). `text` is folded as the pattern was.
int32_t FuzzyScore(const FuzzyPattern& pattern, std::u16string_view text);

// The words of a search text, split at blanks, each folded; words that fold
// to nothing are left out.
std::vector<std::u16string> SplitSearchWords(std::u16string_view text, SearchFold fold);

// A text cut to at most `max` characters (code points), never inside one.
std::u16string CutAtCharacters(std::u16string_view text, size_t max);
