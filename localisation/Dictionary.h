#pragma once
// The dictionary behind the message functions: the current language pack
// (installed by the language-pack loader) in front of the built-in English
// pack. Texts are UTF-8 and live as long as their pack.

#include <cstdint>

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

// Rows of the general message table, searched in order: {key, identifier}.
struct GeneralMessageRow {
  const char* key;
  uint32_t id;
};
struct GeneralMessageTable {
  const GeneralMessageRow* rows;
  int count;
};
GeneralMessageTable GeneralMessages();

// Messages of dialogs that the built-in pack names directly by identifier:
// {identifier, dialog resource, key}. Texts written in the program's
// directive form ('#U', '%d' taken in order) are marked.
struct DialogMessageRow {
  uint32_t id;
  uint32_t dialogId;
  const char* key;
  bool directiveForm;
};
const DialogMessageRow* FindDialogMessage(uint32_t id);
