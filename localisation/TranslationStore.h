#pragma once
// Writing translated texts into the pack being edited. The translation
// editor hands in what the translator typed; these operations find or create
// the elements of the pack for it, reshape the typed text after its English
// text (leading blanks, trailing line breaks and the ellipsis of a menu item
// stay those of English, whatever was typed), and decide whether a control's
// text belongs to its own dialog or to the "Fallback" dialog that every
// dialog shares.
//
// Every write goes through XmlDocument::SetAttribute: an unchanged value
// changes nothing, any other value marks the element and its ancestors up to
// the root, and the root's mark is the "edited" state of the pack
// (CLanguageDictionary::IsEdited). The pack is the dictionary being edited
// (main thread only); "english" is the built-in default dictionary, read
// alone, never along a chain.
//
// Texts are UTF-8. Typed texts are taken whole: there is no length cap, so
// no text is ever cut.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "localisation/DialogTable.h"
#include "localisation/LanguageDictionary.h"
#include "platform/WindowHandle.h"

class TextBuffer;

// The edited text reshaped after the reference: nothing (no value) for a
// null or empty edited text; the edited text unchanged for a null reference;
// otherwise the reference's leading white space, the edited text without its
// own leading blanks, the reference's trailing run of blanks and line breaks
// in place of a different one of the edited text, and a final "..." when,
// and only when, the reference ends in one.
std::optional<std::string> NormalizeEditedText(const char* edited, const char* reference);
// The window's whole text, normalised as above.
std::optional<std::string> NormalizeWindowText(HWND window, const char* reference);

// --- dialogs and controls
XmlNode* FindDialogElement(CLanguageDictionary& pack, const char* dialogKey);
// The dialog's element, created (and indexed) when missing; with a caption
// its "Caption" becomes the caption as typed.
XmlNode* StoreDialogCaption(CLanguageDictionary& pack, const char* dialogKey, const char16_t* caption);
XmlNode* FindOrCreateDialogElement(CLanguageDictionary& pack, const char* dialogKey);

// Stores a control's typed text (null or empty: the empty text, so the
// lookups fall back to the shared text, then English). The text goes to the
// "Fallback" dialog when toShared is set, or when firstIsShared is set and
// the pack has no shared text for the control yet; a dialog's own text that
// repeats the shared text byte for byte is stored empty. Returns the "C"
// element written.
XmlNode* StoreControlTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                               const char* dialogKey, const char* controlKey, const char* typed, bool toShared,
                               bool firstIsShared);
XmlNode* StoreControlText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* dialogKey,
                          const char* controlKey, HWND editor, bool toShared, bool firstIsShared);

// --- the other sections
// attribute "T", "S" or "A"; normalised after English.
XmlNode* StoreMenuItemAttrValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                                const char* commandKey, const char* attribute, const char* typed);
XmlNode* StoreMenuItemAttr(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* commandKey,
                           const char* attribute, HWND editor);
// attribute "T" or "Tip"; stored as typed.
XmlNode* StoreEnumerationAttrValue(CLanguageDictionary& pack, const char* enumName, const char* valueKey,
                                   const char* attribute, const char* typed);
XmlNode* StoreEnumerationAttr(CLanguageDictionary& pack, const char* enumName, const char* valueKey,
                              const char* attribute, HWND editor);
// attribute "N" or "D" of a property path of a collection's tag; the
// "Fallback" tag is the shared one, with the routing of StoreControlText.
XmlNode* StoreTagTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* collection,
                           const char* propertyPath, const char* attribute, const char* typed, bool toShared,
                           bool firstIsShared);
XmlNode* StoreTagText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* collection,
                      const char* propertyPath, const char* attribute, HWND editor, bool toShared,
                      bool firstIsShared);
// "Plural" (plural set) or "Singular" of a collection's tag, as typed.
XmlNode* StoreTagName(CLanguageDictionary& pack, const char* collection, const char16_t* text, bool plural);
XmlNode* StoreMessageTextValue(CLanguageDictionary& pack, const CLanguageDictionary& english,
                               const char* messageKey, const char* typed);
XmlNode* StoreMessageText(CLanguageDictionary& pack, const CLanguageDictionary& english, const char* messageKey,
                          HWND editor);

// Writes the pack to the file when it was edited, then clears its marks; an
// unedited pack leaves the file as it is. 0 or the error of the write.
uint32_t SaveEditedPack(CLanguageDictionary& pack, const char* path);

// --- which keys several owners share

// Keys (control keys, property paths) to the names of their owners (dialog
// keys, collection names), newest first. Keys compare exactly.
class SharedKeyMap {
 public:
  void Add(const char* key, const char* owner);
  // The number of owners of the key (0 for a key the map lacks).
  int Count(const char* key) const;
  // Forgets the key's owners.
  void Clear(const char* key);
  const std::vector<std::string>* Owners(const char* key) const;
  // Nothing when at most one owner has the key; otherwise the format
  // ("There are %d dialogs sharing control ID #A:\n", count and key) and the
  // owners in the locale's order, joined by ", ", then ".".
  std::string Describe(const char* format, const char* key) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> m_owners;
};

// Every control key of every dialog's binding table (message rows included)
// with the dialogs that bind it; "txtDescription" and "txtDescription3"
// never count as shared.
void BuildControlKeyMap(SharedKeyMap& map);

// --- what the choosers show

// One row of the dialog chooser of the translation editor.
struct DialogComboRow {
  std::string key;
  std::string englishCaption;
  std::string currentCaption;
  std::string missing;   // "%d missing", empty when every control is translated
  std::string progress;  // "%d/%d"
  int translated = 0;
  int total = 0;
  const DialogTableRow* row = nullptr;
};
// A row per dialog of the table, in table order. A control counts as
// translated by its own non-empty text in the pack or by a non-empty shared
// text. A null pack translates nothing.
std::vector<DialogComboRow> DialogComboRows(const CLanguageDictionary* pack, const CLanguageDictionary& english);
// The index of the row of a resource identifier, or -1.
int FindDialogComboRow(const std::vector<DialogComboRow>& rows, uint32_t resourceId);

struct EnumerationComboRow {
  std::string id;
  std::string text;
  std::string second;
};
// The values of one enumeration in the English pack's order, each with the
// pack's text where it is not empty, else English's; with a second
// attribute ("Tip") its text likewise. Nothing when English lacks the
// enumeration.
std::vector<EnumerationComboRow> EnumerationComboRows(const CLanguageDictionary* pack,
                                                      const CLanguageDictionary& english, const char* enumName,
                                                      const char* secondAttribute);

// --- small helpers
// 64 when the last character of a non-empty text is a decimal digit, else 0.
int EndsWithDigit(const char* text);
// 1 when the text holds a CR or LF, else 0 (0 for null).
int HasLineBreak(const char* text);
// "T" when the flag is set, else null.
const char* TextAttributeIf(bool flag);
