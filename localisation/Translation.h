#pragma once
// Lookups of the texts of dialogs, menus, commands, enumerations and tags in
// the current language (falling back to English), and the cleaning of menu
// texts for other uses. Texts are UTF-8 and live as LanguageDictionary.h
// says; null (or "") when no dictionary has the text.

#include <cstdint>
#include <functional>
#include <string>

class TextBuffer;

// --- dialogs (through the dialog table)
const char* GetDialogCaption(uint32_t resourceId);
// GetDialogCaptionByKey and GetDialogText (by resource) are in
// foundation/services/Messages.h.

// --- menu items (MenuItems/Item by command key)
const char* GetMenuItemAccelerator(const char* commandKey);
const char* GetMenuItemStatusText(const char* commandKey);
// The menu text (never null), and the accelerator text (null when none).
const char* GetMenuItemTextAndHint(const char* commandKey, const char** accelerator);

// --- commands (through the command table)
// The menu text of the first command whose low 16 bits are commandId;
// identifiers from 65280 up are "WindowActivate". Null when none.
const char* GetCommandText(uint32_t commandId);
// The same in English, comparing the whole identifier.
const char* GetCommandTextEnglish(uint32_t commandId);
// The menu text as a name (a step's, a submenu item's): without its access
// keys and accelerator; `english` when the table has no text.
std::u16string GetCommandName(uint32_t commandId, const char16_t* english);
// The status-bar text of the command whose whole identifier matches.
const char* GetCommandStatusText(uint32_t commandId);

// --- enumerations and tags
// The display text (T) or tool tip (Tip) of a value of an enumeration; ""
// for an empty value key, null when no dictionary has it.
const char* GetEnumerationText(const char* enumName, const char* valueKey);
const char* GetEnumerationTip(const char* enumName, const char* valueKey);
// "N" (display name) or "D" (description) of a property path of a
// collection's tag; with useFallbackTag the tag "Fallback" answers where the
// collection's tag is silent.
const char* GetTagText(const char* tagId, const char* propertyPath, const char* attribute,
                       bool useFallbackTag = true);
// "Singular" or "Plural" of a collection's tag.
const char* GetTagAttr(const char* collection, const char* attribute);

// --- menu texts cleaned for other uses
enum : uint32_t {
  kStripEllipsis = 0x1,      // "..." after the first character is removed
  kStripKeepPlaceholder = 0x2,  // "{0}" stays
};
inline constexpr char16_t kMissingText[] = u"<missing text>";
// A single '&' is removed, "&&" becomes '&'; see the flags; an empty text
// becomes "<missing text>".
void StripMenuMarkup(std::u16string& text, uint32_t flags);
// The command's menu text stripped with kStripEllipsis, in a buffer of the
// calling thread valid until its next call.
const char16_t* GetCommandLabel(uint32_t commandId);
// The text (UTF-8) stripped with the flags, followed by "  (accelerator)"
// when there is one.
std::u16string FormatCommandLabel(const char* text, const char* accelerator, uint32_t flags);

// --- status-bar prompts of menu commands
// What a prompt may need from the windows and the document; an empty
// function stands for "none" (no document, no menu).
struct CommandPromptContext {
  // The key and display name (UTF-8) of property n (from 1) offered for
  // display under individuals; false when there is no such property or no
  // document.
  std::function<bool(int32_t n, std::string& key, std::string& name)> individualProperty;
  // The path of recent file n (from 0), or false.
  std::function<bool(int32_t n, std::u16string& path)> recentFile;
  // The name of diagram page n (from 0), or false when the document has no
  // such page.
  std::function<bool(int32_t n, std::u16string& name)> pageName;
  // The text of the highlighted menu item (for kPromptFromMenuText).
  std::u16string menuItemText;
};
inline constexpr uint32_t kPromptFromMenuText = 0x10;
// The status-bar text of a menu selection; false when the command has none
// (out holds nothing then).
bool CommandPromptText(uint32_t commandId, uint32_t flags, const CommandPromptContext& context, std::u16string& out);
// The status-bar text of a Language menu item (3101 + n: entry n of the
// language list); false beyond the list.
bool LanguagePromptText(uint32_t commandId, std::u16string& out);

// --- messages
// For reports about a faulty message text: "<key> from dialog <dialog key>:
// <text>", or, when the tables lack the identifier's dialog or row,
// "### Internal error: message ID=<n> from dialog <d> missing!\n<text>".
// Appended to the wide buffer; returns its text.
const char16_t* DescribeMessageSource(TextBuffer& buffer, uint32_t id, const char16_t* text);
