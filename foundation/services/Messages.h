#pragma once
// Message texts of the dictionary, their formatting with typed arguments and
// the program's message box. Code never holds the texts it shows: it names a
// message by its 32-bit identifier and passes the arguments with a flag word.
//
// Identifier: bits 20-31 the dialog resource (0 for a general message), bit 17
// (0x20000) a phrase template, bits 0-16 the row of the dialog's binding table.
// Flag word: bits 0-3 the argument count, bits 4-7 the kind of 8-bit
// arguments (2 Latin-1, 4 UTF-8, 8 PackedText), 0x100 a tab before, 0x1000 a
// line feed after, 0x2000 a tab after, 0x100000 a brace not followed by a
// digit is copied.
//
// The texts themselves belong to the language layer above: it installs them
// (SetMessageTexts) when the program starts. Until then every lookup answers
// "no text", so code of this layer runs, and is tested, without any language.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/FormatArgs.h"
#include "platform/WindowHandle.h"

class TextBuffer;

// Message flag bits.
enum : uint32_t {
  MSGF_COUNT_MASK = 0x0F,
  MSGF_KIND_WIDE = 0x10,
  MSGF_KIND_LATIN1 = 0x20,
  MSGF_KIND_UTF8 = 0x40,
  MSGF_KIND_PACKED = 0x80,
  MSGF_TAB_BEFORE = 0x100,
  MSGF_NEWLINE_AFTER = 0x1000,
  MSGF_TAB_AFTER = 0x2000,
  MSGF_LITERAL_BRACES = 0x100000,
};
inline constexpr uint32_t kPhraseTemplateBit = 0x20000;

// General messages that the lower layers name.
enum : uint32_t {
  MSG_FILE_ERROR_READ = 23,       // msgFileErrorRead0
  MSG_FILE_ERROR_WRITE = 24,      // msgFileErrorWrite0
  MSG_LOG_ERROR = 60,             // logError
  MSG_ERROR_AT_LINE = 61,         // logErrorAtLine0
  MSG_LINE = 62,                  // logLine0
  MSG_STORAGE_UNABLE_TO_READ = 63,
  MSG_STORAGE_INVALID_HEADER = 64,
  MSG_STORAGE_CORRUPTED_DATA = 65,
  MSG_STORAGE_END_OF_FILE = 66,
  MSG_STORAGE_OUT_OF_MEMORY = 67,
  MSG_ILLEGAL_CHARACTER = 77,
  MSG_ALREADY_ASSIGNED = 78,
  MSG_FAMILY_HAS_TOO_MANY_PARENTS = 83,
  MSG_PASSWORD_CONFIRM = 113,
  MSG_PASSWORD_INVALID = 114,
  // Codes of the XML reader that double as messages (texts use the '#U',
  // '#W', '#A', '%d' directives, taken in order).
  MSG_XML_INVALID_CHARSET = 0x48000C9,
  MSG_XML_CODE_PAGE_UNAVAILABLE = 0x48000CA,
  MSG_XML_CLOSING_MISMATCH = 0x48000D2,
  MSG_XML_BAD_ATTRIBUTE_NAME = 0x48000D3,
  MSG_XML_MISSING_OPENING_QUOTE = 0x48000D4,
  MSG_XML_MISSING_CLOSING_QUOTE = 0x48000D5,
  MSG_XML_MISSING_VALUE = 0x48000D6,
  MSG_XML_UNEXPECTED_END = 0x48000D7,
  MSG_XML_CDATA_NOT_CLOSED = 0x48000D8,
  MSG_XML_ELEMENT_NOT_CLOSED = 0x48000D9,
  MSG_XML_INVALID_TEXT = 0x48000DA,
  MSG_XML_NESTED_TOO_DEEP = 0x48000DB,
  MSG_XML_ROOT_MISSING = 0x48000DC,
};

// --- the texts behind the messages (installed by the language layer)

// Rows of the general message table, searched in order: {key, identifier}.
struct GeneralMessageRow {
  const char* key;
  uint32_t id;
};
struct GeneralMessageTable {
  const GeneralMessageRow* rows;
  int count;
};
// Messages of dialogs that the built-in pack names directly by identifier:
// {identifier, dialog resource, key}. Texts written in the program's
// directive form ('#U', '%d' taken in order) are marked.
struct DialogMessageRow {
  uint32_t id;
  uint32_t dialogId;
  const char* key;
  bool directiveForm;
};

class IMessageTexts {
 public:
  virtual ~IMessageTexts() = default;
  // The text (UTF-8) of a key in a section ("Messages", "MenuItems",
  // "Enumerations/<name>", "Dialogs") in the current language, falling back
  // to English; null when neither has a non-empty one.
  virtual const char* Text(const char* section, const char* key) const = 0;
  // The same for a control or message key of a dialog by resource id.
  virtual const char* DialogText(uint32_t dialogId, const char* key) const = 0;
  virtual GeneralMessageTable GeneralMessages() const = 0;
  virtual const DialogMessageRow* FindDialogMessage(uint32_t id) const = 0;
  // Evaluates a message that is a phrase template and appends its text.
  virtual void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ,
                                   FormatArgs args) const = 0;
};
// Installs the texts (null: none); returns the previous ones. They must
// outlive their installation.
const IMessageTexts* SetMessageTexts(const IMessageTexts* texts);
const IMessageTexts* GetMessageTexts();

// The arguments of a message are the formatters' typed arguments
// (foundation/FormatArgs.h): UTF-16 texts as they are, untagged 8-bit texts
// as the flag word's kind says (Latin-1 2, UTF-8 4, PackedText 8; in "{n}" texts any
// other kind makes them write nothing and tells the developer, see
// foundation/FormatPlaceholders.h), numbers in decimal; a null text is empty.

// --- lookup

// The text of a message (UTF-8) in the current language, falling back to
// English; the empty text when the identifier has none. Never null.
const char* GetMessageText(uint32_t id);
// The dictionary key of a message identifier ("msgFileErrorWrite0"), or null.
const char* GetMessageKey(uint32_t id);
// The identifier of a general message key, or 0.
uint32_t GetMessageIdByKey(const char* key);
// The text (attribute "T") of a key in a dictionary section, current language
// then English; null when neither has it.
const char* GetDictionaryText(const char* section, const char* key);
// The display text of a key of a dictionary enumeration ("Enumerations" /
// enumeration / key); null when the key has no text (callers then use the
// English text of their own table).
const char* GetDictionaryTextAttr(const char* enumeration, const char* key);
// The text of a dialog control by dialog resource identifier and key
// ("txtDescription" of 1556), or null.
const char* GetDialogText(uint32_t dialogId, const char* key);
// The dictionary text of a key of the "Dialogs"/caption kind ("CustomTags"),
// or null.
const char* GetDialogCaptionByKey(const char* key);
// The text of a "MenuItems" entry ("Undo0", "Redo0", "DisplayLines0"); the
// empty text when missing.
const char* GetMenuItemText(const char* key);

// --- formatting

// Appends the formatted message to a UTF-16 buffer (no terminator counted)
// and returns the wide text (terminated): a tab with MSGF_TAB_BEFORE; the
// text evaluated as a phrase template for identifiers with bit 0x20000;
// formatted with the arguments when the flags' low byte is not 0 (see
// FormatTemplate); else copied;
// then a line feed / tab for MSGF_NEWLINE_AFTER / MSGF_TAB_AFTER. At most
// min(count, args.count) arguments are used; a placeholder beyond them ends
// the text there.
const char16_t* AppendMessageV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args);
// Empties the buffer first.
const char16_t* FormatMessageV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args);
// The formatted message as a std::u16string.
std::u16string FormatMessageText(uint32_t id, uint32_t flags, FormatArgs args);

// Formats a text with the program's "{n}" formatter (foundation/
// FormatPlaceholders.h: "{n}", "{}", "{{", the "{n&L}" encoders, the flag
// word's kind bits and 0x100000) or, for the texts written in the program's
// directive form, with '#U' '#W' '#A' '#X' '%d' '%u' '%s' taken in order
// (directiveForm true). Only the text is written: the tabs and line feed of
// the flag word are the message functions' to add.
void FormatTemplate(std::u16string& out, std::u16string_view text, uint32_t flags, FormatArgs args,
                    bool directiveForm = false);

// The "Messages" text of a key (UTF-8) with "{0}" and "{1}" filled in; the
// key itself when no language knows it.
std::string FillMessageText(const char* key, std::string_view arg0 = {}, std::string_view arg1 = {});

// The "Messages" text of a key formatted with its "{n}" arguments. Without
// the dictionary the key stands for the message, its arguments after it, so
// what went wrong is still said. An argument's own braces stay as they are.
std::u16string FormatKeyedMessageV(const char* key, FormatArgs args);
template <typename... Args>
std::u16string FormatKeyedMessage(const char* key, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatKeyedMessageV(key, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

template <typename... Args>
const char16_t* FormatMessageToBuffer(TextBuffer& buffer, uint32_t id, uint32_t flags, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatMessageV(buffer, flags, id, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
template <typename... Args>
const char16_t* AppendMessage(TextBuffer& buffer, uint32_t flags, uint32_t id, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppendMessageV(buffer, flags, id, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// --- the message box

// Shows text in the program's message box of type (MB_* bits) and returns the
// button pressed (IDOK, IDYES, IDNO, IDCANCEL...). The controls install the
// real box; tests install a recorder. Without a box the text goes to the
// standard error stream and the default button is answered.
using MessageBoxSink = std::function<int(uint32_t type, const std::u16string& text)>;
// Installs a sink (an empty one restores the default); returns the previous.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
// The button a box of this type answers when nobody presses one (its default
// button).
int DefaultMessageBoxAnswer(uint32_t type);
// When the language is written right to left and the text holds a
// right-to-left character, the box gets MB_RTLREADING and reads right to left.
int AppMessageBox(uint32_t type, const std::u16string& text);
inline constexpr uint32_t MB_RTLREADING = 0x100000;
// Tells whether the current language is written right to left (the
// controls install it; without it, never).
using RightToLeftProbe = bool (*)();
void SetMessageBoxRightToLeftProbe(RightToLeftProbe probe);
// Formats with the program's 8-bit directives ("#U", "%d"...) into a text of
// its own and shows it.
int AppMessageBoxFormatV(uint32_t type, const char* format, FormatArgs args);
template <typename... Args>
int AppMessageBoxFormat(uint32_t type, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return AppMessageBoxFormatV(type, format, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// Records the boxes shown while it lives and answers them: with the queued
// answers in order, then with fallbackAnswer (0: each box's default button).
// For tests; the previous sink is restored on destruction.
class MessageBoxRecorder {
 public:
  struct Box {
    uint32_t type;
    std::u16string text;
  };
  explicit MessageBoxRecorder(int fallbackAnswer = 0);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void QueueAnswer(int answer) { answers_.push_back(answer); }
  const std::vector<Box>& boxes() const { return boxes_; }
  // The text of the last box as UTF-8 ("" when none was shown).
  std::string LastText() const;

 private:
  std::vector<Box> boxes_;
  std::vector<int> answers_;
  size_t nextAnswer_ = 0;
  int fallback_;
  MessageBoxSink previous_;
};

// Formats the message into the shared text and shows it; returns the button.
int ShowMessageV(uint32_t type, uint32_t id, uint32_t flags, FormatArgs args);
template <typename... Args>
int ShowMessage(uint32_t type, uint32_t id, uint32_t flags, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return ShowMessageV(type, id, flags, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}

// The file-error message 24 for path (UTF-8), followed by the description of
// the error, in a warning box.
void ShowFileErrorMessage(const char* path, uint32_t error);

// --- window texts from messages (through the wide window-text layer)

bool SetWindowTextMessageV(HWND window, uint32_t id, uint32_t flags, FormatArgs args);
template <typename... Args>
bool SetWindowTextMessage(HWND window, uint32_t id, uint32_t flags, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return SetWindowTextMessageV(window, id, flags, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// The controls give the dialog-item lookup (GetDlgItem); null without it.
using DialogItemResolver = HWND (*)(HWND dialog, int controlId);
void SetDialogItemResolver(DialogItemResolver resolver);
bool SetDlgItemMessageV(HWND dialog, int controlId, uint32_t id, uint32_t flags, FormatArgs args);
template <typename... Args>
bool SetDlgItemMessage(HWND dialog, int controlId, uint32_t id, uint32_t flags, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return SetDlgItemMessageV(dialog, controlId, id, flags, FormatArgs(list, static_cast<int>(sizeof...(Args))));
}
// Sets the window's text to the control text of a dialog (0 for the common
// texts such as "btnClose", "btnCancel"); false when the key has no text.
bool SetWindowTextDialogKey(HWND window, uint32_t dialogId, const char* controlKey);
