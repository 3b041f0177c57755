#pragma once
// The date settings at start-up and exit: "Date.Calendar" and
// "Date.Language" (numbers, used only within 0-100 and only when they name a
// date command's calendar or language; anything else is 0, the Gregorian
// calendar and the language of the user's locale) and "Date.Template" (the
// user's full date template: at most 70 characters and holding "d", "M" and
// "y", else not used) in the program's settings key.

#include <cstdint>

#include "foundation/settings/SettingsStore.h"

// Reads the values from the key (null: the defaults) and applies them. The
// calendar and language are applied first and the stored template over
// them, so that a language's own template never replaces the user's.
void LoadDateSettings(HKEY settingsKey);
// From the "Settings" section of the application's key.
void LoadDateSettings();
// Writes the three values; "Date.Template" is empty unless the template in
// force is the user's. The key's store is saved; 0 or the error of the save.
uint32_t SaveDateSettings(HKEY settingsKey);
uint32_t SaveDateSettings();
