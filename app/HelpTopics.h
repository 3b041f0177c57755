#pragma once
// Help opens web pages: a dialog or command resource id picks a topic, and
// the topic an address under the help site.

#include <cstdint>
#include <string>

// The site's root address; help pages live under its "help/".
inline constexpr char kHelpSiteRoot[] = "https://www.zarquel.org/";

// The topic of a resource id, or null (the help root) for an id without one.
const char* HelpTopicForId(uint32_t id);
// The address of a topic: "<root>help/<topic>/", a topic beginning with "/"
// hanging off the root itself; "?Lang=<code>" follows when a language code
// is given. A null topic gives the help root.
std::string HelpAddress(const char* topic, const std::string& languageCode);

// Opens the address of the topic in the user's browser, with the current
// language's code.
void OpenHelpTopic(const char* topic);
// The help request of a window or command: ignored when it comes within the
// same timer tick as the previous one (`tick`); true when a page was opened.
bool OpenHelpForId(uint32_t id, uint32_t tick);
