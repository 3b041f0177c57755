#pragma once
// Lookups of the texts of dialogs, menus, commands, enumerations and tags in
// the current language (falling back to English), and the cleaning of menu
// texts for other uses. Texts are UTF-8 and live as LanguageDictionary.h
// says; null (or "") when no dictionary has the text.

#include <cstdint>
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

// --- tool tips of toolbar buttons
// Where a tool's tip comes from: a command's menu text (stripped, with the
// accelerator of another command, or of the same), or a message.
struct ToolTipSource {
  enum Kind { None, Command, Message } kind = None;
  uint32_t id = 0;           // the command, or the message identifier
  uint32_t accelerator = 0;  // the command whose accelerator is shown; 0: none
  bool keepPlaceholder = false;
};
ToolTipSource ToolTipSourceFor(uint32_t toolId);
// The tip's text ("Open  (Ctrl+O)"); empty when the tool has none.
std::u16string ToolTipText(uint32_t toolId);

// --- messages
// For reports about a faulty message text: "<key> from dialog <dialog key>:
// <text>", or, when the tables lack the identifier's dialog or row,
// "### Internal error: message ID=<n> from dialog <d> missing!\n<text>".
// Appended to the wide buffer; returns its text.
const char16_t* DescribeMessageSource(TextBuffer& buffer, uint32_t id, const char16_t* text);
