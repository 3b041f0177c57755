#pragma once
// The Find dialog's settings, kept in the program's settings block (read at
// start-up, written at exit): the recent search texts ("Find.What", newest
// first), the option word ("Find.SearchWhere", default 255) and the fuzzy
// percentage ("Find.FuzzyMatchPercent", 0..100, default 70). The recent
// texts are also saved at once when a search adds one, so a search survives
// a crash of the program.
//
// What is read back is held to what the dialog can use: at most 20 texts of
// at most 1,000 characters each (a damaged settings file may hold more),
// and a percentage of at most 100.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kFindRecentMax = 20;
inline constexpr size_t kFindTextMaxChars = 1000;

struct FindSettings {
  std::vector<std::u16string> recent;
  uint32_t searchWhere = 255;
  int32_t fuzzyPercent = 70;
};

// The settings as the block holds them.
FindSettings LoadFindSettings();
// The text at the head of the recent texts (an equal one moves there; 20
// kept, the text cut to 1,000 characters), saved at once; 0 or the error of
// the save. An empty text changes nothing.
uint32_t RememberFindText(std::u16string_view text);
// The option word and the percentage (clamped) into the block.
void StoreFindOptions(uint32_t searchWhere, int32_t fuzzyPercent);
// A percentage as the dialog reads it: unsigned, so a negative one is as
// large as any, and at most 100.
int32_t ClampFuzzyPercent(int32_t percent);
