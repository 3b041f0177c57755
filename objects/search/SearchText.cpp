#include "objects/search/SearchText.h"

#include <algorithm>

#include "foundation/text/Unicode.h"
#include "platform/IcuText.h"

namespace {

// In ASCII the folding needs no tables: only letters change case, and the
// punctuation-blind form drops the blank, punctuation and symbols (the
// controls stay, as they are no separators). Most values are ASCII, and a
// search folds every value it reads.
bool IsAsciiPunctuationOrBlank(char16_t u) {
  return (u >= 0x20 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

bool IsAscii(std::u16string_view text) {
  for (char16_t u : text)
    if (u >= 0x80) return false;
  return true;
}

}  // namespace

void FoldSearchText(std::u16string_view text, SearchFold fold, std::u16string& out) {
  if (fold == SearchFold::kNone) {
    out.append(text);
    return;
  }
  if (IsAscii(text)) {
    out.reserve(out.size() + text.size());
    for (char16_t u : text) {
      if (fold == SearchFold::kPunctuation && IsAsciiPunctuationOrBlank(u)) continue;
      out.push_back(u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u);
    }
    return;
  }
  const uint32_t flags =
      ICU_FOLD_MARKS | ICU_FOLD_LOWER | (fold == SearchFold::kPunctuation ? ICU_FOLD_SYMBOLS : 0u);
  IcuFoldText(text.data(), static_cast<int32_t>(text.size()), flags, out);
}

std::u16string FoldSearchText(std::u16string_view text, SearchFold fold) {
  std::u16string out;
  FoldSearchText(text, fold, out);
  return out;
}

bool IsSearchWordChar(char16_t unit) {
  if (unit < 0x80) return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
  // A surrogate half stands for a character outside the basic plane: those
  // are letters of historic and rare scripts more often than anything else.
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return true;
  return (IcuCharType1(unit) & (0x100 | 0x4)) != 0;
}

bool ContainsSearchWord(std::u16string_view text, std::u16string_view word, bool wholeWord) {
  if (word.empty()) return true;
  for (size_t at = text.find(word); at != std::u16string_view::npos; at = text.find(word, at + 1)) {
    if (!wholeWord) return true;
    const size_t end = at + word.size();
    const bool freeBefore = at == 0 || !IsSearchWordChar(text[at - 1]);
    const bool freeAfter = end >= text.size() || !IsSearchWordChar(text[end]);
    if (freeBefore && freeAfter) return true;
  }
  return false;
}

int32_t FuzzyPattern::PositionOf(char16_t unit) const noexcept {
  if (unit < 256) return first[unit];
  const size_t at = text.find(unit);
  return at == std::u16string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

std::u16string CutAtCharacters(std::u16string_view text, size_t max) {
  size_t units = 0, characters = 0;
  while (units < text.size() && characters < max) {
    units += (IsHighSurrogate(text[units]) && units + 1 < text.size() && IsLowSurrogate(text[units + 1])) ? 2 : 1;
    ++characters;
  }
  return std::u16string(text.substr(0, units));
}

FuzzyPattern MakeFuzzyPatternFolded(std::u16string_view folded) {
  FuzzyPattern pattern;
  pattern.text = std::u16string(folded.substr(0, CodePointCutLength(folded, kFuzzyPatternMax)));
  for (size_t i = pattern.text.size(); i-- > 0;) {
    const char16_t u = pattern.text[i];
    if (u < 256) pattern.first[u] = static_cast<uint8_t>(i + 1);
  }
  return pattern;
}

FuzzyPattern MakeFuzzyPattern(std::u16string_view searchText) {
  return MakeFuzzyPatternFolded(FoldSearchText(CutAtCharacters(searchText, kFuzzyPatternMax), SearchFold::kPunctuation));
}

int32_t FuzzyScore(const FuzzyPattern& pattern, std::u16string_view text) {
  const std::u16string_view p = pattern.text;
  const int32_t n = static_cast<int32_t>(p.size());
  const int32_t tn = static_cast<int32_t>(text.size());
  if (n == 0) return -1;
  int32_t best = -1;
  int32_t longest = 0;  // the longest run of any candidate
  for (int32_t start = 0; start < tn; ++start) {
    const int32_t k = pattern.PositionOf(text[start]);
    if (k == 0) continue;
    // Each candidate start counts its own matches and penalties: totals
    // carried over from earlier starts would score one text several times.
    int32_t matched = 0, penalty = 0;
    int32_t pi = k - 1, ti = start;
    for (;;) {
      int32_t run = 1;
      while (pi + run < n && ti + run < tn && p[static_cast<size_t>(pi + run)] == text[static_cast<size_t>(ti + run)])
        ++run;
      longest = std::max(longest, run);
      if (longest >= n) return 1000;
      matched += run;
      const int32_t score = std::clamp((4 * matched + longest - penalty) * 200 / n, 0, 1000);
      best = std::max(best, score);
      const int32_t pp = pi + run, tt = ti + run;
      if (pp >= n || tt >= tn) break;
      // Resynchronise after the mismatch: the nearest offsets at which the
      // two texts agree again, looking no further than the run just made.
      const int32_t limit = std::min(std::max(n - pp, tn - tt), run + 1);
      int32_t skipP = -1, skipT = -1;
      for (int32_t d = 1; d <= limit && skipP < 0; ++d) {
        if (tt + d < tn) {
          for (int32_t j = 0; j < d && pp + j < n; ++j) {
            if (text[static_cast<size_t>(tt + d)] == p[static_cast<size_t>(pp + j)]) {
              skipP = j, skipT = d;
              break;
            }
          }
        }
        if (skipP >= 0) break;
        if (pp + d < n) {
          for (int32_t j = 0; j < d && tt + j < tn; ++j) {
            if (p[static_cast<size_t>(pp + d)] == text[static_cast<size_t>(tt + j)]) {
              skipP = d, skipT = j;
              break;
            }
          }
        }
        if (skipP >= 0) break;
        if (pp + d < n && tt + d < tn && p[static_cast<size_t>(pp + d)] == text[static_cast<size_t>(tt + d)])
          skipP = d, skipT = d;
      }
      if (skipP < 0) break;
      penalty += std::max(1, std::min(skipP, skipT));
      pi = pp + skipP;
      ti = tt + skipT;
    }
  }
  return best;
}

std::vector<std::u16string> SplitSearchWords(std::u16string_view text, SearchFold fold) {
  std::vector<std::u16string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == u' ') ++at;
    size_t end = at;
    while (end < text.size() && text[end] != u' ') ++end;
    if (end > at) {
      std::u16string word = FoldSearchText(text.substr(at, end - at), fold);
      if (!word.empty()) words.push_back(std::move(word));
    }
    at = end;
  }
  return words;
}
