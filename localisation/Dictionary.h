#pragma once
// The dictionary behind the message functions: the current language pack
// (installed by the language-pack loader) in front of the built-in English
// pack. Texts are UTF-8 and live as long as their pack.

#include <cstdint>

#include "foundation/services/Messages.h"

class ILanguageDictionary {
 public:
  virtual ~ILanguageDictionary() = default;
  // The text of a key in a section ("Messages", "MenuItems", "Enumerations/
  // <name>"...), or null.
  virtual const char* Text(const char* section, const char* key) const = 0;
  // The text of a control or message key of a dialog by resource id (0: the
  // texts common to all dialogs), or null.
  virtual const char* DialogText(uint32_t dialogId, const char* key) const = 0;
};

// Installs the current language pack (null: English only); returns the
// previous one. The pack must outlive its installation.
const ILanguageDictionary* SetLanguageDictionary(const ILanguageDictionary* dictionary);
const ILanguageDictionary* GetLanguageDictionary();

// The built-in English pack.
const ILanguageDictionary& EnglishDictionary();

// The general message table and the dialog messages named by identifier of
// the built-in pack.
GeneralMessageTable GeneralMessages();
const DialogMessageRow* FindDialogMessage(uint32_t id);

// Installs the language layer's texts behind the message functions: the
// current pack in front of the built-in English pack, and phrase templates.
// The program calls it once at start-up; it may be called again.
void InstallLocalisation();
