/*
 * Turns a numeric id into the address of its help page and opens it in the current language.
 * OpenHelpForId looks the id up in a fixed table, HelpAddress builds the address and OpenHelpTopic
 * passes it to OpenUrlA. The two globals remember the tick of the last request, so that a second
 * one with the same tick is dropped.
 */
#include "app/HelpTopics.h"

#include "app/LinkLauncher.h"
#include "localisation/LanguagePacks.h"

namespace {

struct TopicRange {
  uint32_t first;
  uint32_t last;
  const char* topic;
};

// Both ends of a range are included. The rows are not in id order, so the lookup walks them one by
// one, and if ranges overlapped the earlier row would win.
constexpr TopicRange kTopics[] = {
    {106, 106, "individuals/birth"},
    {150, 150, "individuals"},
    {151, 151, "individuals/death"},
    {152, 152, "individuals/display"},
    {153, 153, "individuals/family"},
    {156, 156, "report-generator"},
    {241, 241, "report-generator"},
    {160, 162, "families"},
    {163, 164, "family-wizard"},
    {165, 165, "pictures"},
    {171, 171, "pictures"},
    {166, 168, "document-properties"},
    {172, 172, "print"},
    {202, 202, "tutorials"},
    {203, 203, "options"},
    {213, 213, "/setup/check-for-update"},
    {215, 215, "find-dialog"},
    {240, 240, "report-generator/web-publishing"},
    {244, 244, "large-zarqgrams"},
    {1544, 1544, "table-layout"},
    {1549, 1549, "autoarrange"},
    {1556, 1556, "custom-tags"},
    {1564, 1564, "upgrade/possible-data-loss"},
    {1573, 1574, "/sdk/Report-Generator/Phrase/Editor"},
    {1581, 1581, "inbox"},
    {1745, 1745, "places"},
    {1750, 1750, "/introduction"},
    {1752, 1752, "sources"},
    {1776, 1776, "sources"},
    {1755, 1755, "individuals/education"},
    {1756, 1756, "individuals/occupation"},
    {1759, 1759, "individuals/hyperlink"},
    {1762, 1762, "zarqmaps"},
    {1763, 1763, "twins"},
    {1764, 1764, "label"},
    {1802, 1802, "label"},
    {1775, 1775, "bookmarks"},
    {1779, 1779, "individuals/contact"},
    {1781, 1781, "send-file"},
    {1782, 1782, "backup-online"},
    {1784, 1784, "upgrade/incorrect-file-version"},
    {1800, 1800, "find-files"},
};

uint32_t g_lastHelpTick = 0;
bool g_helpAsked = false;

}  // namespace

const char* HelpTopicForId(uint32_t id) {
  for (const TopicRange& range : kTopics)
    if (id >= range.first && id <= range.last) return range.topic;
  return nullptr;
}

// A leading slash places the topic directly under the site root, others go under help/:
// "/introduction" ends in introduction/, "label" in help/label/. A null or empty topic gives help/
// itself, which is where an id without a row leads.
std::string HelpAddress(const char* topic, const std::string& languageCode) {
  std::string address = kHelpSiteRoot;
  if (topic && topic[0] == '/') {
    address += topic + 1;
    address += '/';
  } else {
    address += "help/";
    if (topic && *topic) {
      address += topic;
      address += '/';
    }
  }
  if (!languageCode.empty()) address += "?Lang=" + languageCode;
  return address;
}

void OpenHelpTopic(const char* topic) {
  const char* code = GetCurrentLanguageCode();
  OpenUrlA(HelpAddress(topic, code ? code : ""));
}

// g_helpAsked lets a first request with tick 0 through, which would otherwise match the initial
// value of g_lastHelpTick.
bool OpenHelpForId(uint32_t id, uint32_t tick) {
  if (g_helpAsked && tick == g_lastHelpTick) return false;
  g_helpAsked = true;
  g_lastHelpTick = tick;
  OpenHelpTopic(HelpTopicForId(id));
  return true;
}
