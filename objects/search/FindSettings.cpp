/*
 * Carries the find options and recent search texts between the shared settings block and the
 * dialog, limiting them on the way. The recent texts are saved to the profile when one is
 * remembered, while the options change just the block.
 */
#include "objects/search/FindSettings.h"

#include "foundation/settings/Settings.h"
#include "foundation/text/PackedText.h"
#include "objects/search/SearchText.h"

namespace {
constexpr const char* kFindWhat = "Find.What";
}  // namespace

int32_t ClampFuzzyPercent(int32_t percent) {
  // Through the unsigned view -1 becomes 4294967295 and so ends as 100, while 70 stays 70.
  const uint32_t asRead = static_cast<uint32_t>(percent);
  return asRead > 100 ? 100 : static_cast<int32_t>(asRead);
}

FindSettings LoadFindSettings() {
  const SavedSettingsBlock& block = GetSavedSettingsBlock();
  FindSettings settings;
  const int32_t count = CountItems(block.findWhat);
  // The limit is on texts kept, not items read, so empty items do not use up places.
  for (int32_t i = 0; i < count && static_cast<int32_t>(settings.recent.size()) < kFindRecentMax; ++i) {
    std::u16string text;
    AppendPackedToWide(text, GetItem(block.findWhat, i));
    if (text.empty()) continue;
    settings.recent.push_back(CutAtCharacters(text, kFindTextMaxChars));
  }
  settings.searchWhere = block.findSearchWhere;
  settings.fuzzyPercent = ClampFuzzyPercent(static_cast<int32_t>(block.findFuzzyMatchPercent));
  return settings;
}

uint32_t RememberFindText(std::u16string_view text) {
  if (text.empty()) return 0;
  SavedSettingsBlock& block = GetSavedSettingsBlock();
  // Cut before it is pushed, so the new text is compared in the same form as the stored ones.
  const std::u16string kept = CutAtCharacters(text, kFindTextMaxChars);
  PushRecentWide(block.findWhat, kept.c_str(), kFindRecentMax);
  return SaveItemsToProfile(block.findWhat, kFindWhat);
}

void StoreFindOptions(uint32_t searchWhere, int32_t fuzzyPercent) {
  SavedSettingsBlock& block = GetSavedSettingsBlock();
  block.findSearchWhere = searchWhere;
  block.findFuzzyMatchPercent = static_cast<uint32_t>(ClampFuzzyPercent(fuzzyPercent));
}
