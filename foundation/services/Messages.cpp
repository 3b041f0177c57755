/*
 * Turns message identifiers and dictionary keys into finished texts and delivers them to a buffer,
 * a message box or a window. Lookups read one shared pointer to the installed texts and find
 * nothing while it is null. Box and window messages pass through FormatMessageText down to
 * AppendMessageV, which looks the text up, fills in its arguments and adds the tabs and line feed.
 * Boxes then end in AppMessageBox, which calls the installed sink or falls back to the error
 * stream. The texts, sink, right-to-left probe and item resolver are process-wide and can be
 * installed independently.
 */
#include "foundation/services/Messages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "foundation/services/DeveloperReport.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/FormatPlaceholders.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/Errors.h"
#include "platform/WinTypes.h"

// ---------------------------------------------------------------------------
// Lookup

namespace {

// Borrowed, not owned: nothing here deletes it. The exchange that installs it pairs with the
// acquire loads, so a thread that sees the pointer also sees the finished object behind it.
std::atomic<const IMessageTexts*> g_texts{nullptr};

// An empty text counts as missing and becomes null, so callers need a single test before they use
// their fallback.
const char* LookUp(const char* section, const char* key) {
  const IMessageTexts* texts = g_texts.load(std::memory_order_acquire);
  const char* t = texts ? texts->Text(section, key) : nullptr;
  return (t && *t) ? t : nullptr;
}

const char* LookUpDialog(uint32_t dialogId, const char* key) {
  const IMessageTexts* texts = g_texts.load(std::memory_order_acquire);
  const char* t = texts ? texts->DialogText(dialogId, key) : nullptr;
  return (t && *t) ? t : nullptr;
}

// Without texts the count is 0, so the loops over the table end before they touch the null rows.
GeneralMessageTable GeneralMessages() {
  const IMessageTexts* texts = g_texts.load(std::memory_order_acquire);
  return texts ? texts->GeneralMessages() : GeneralMessageTable{nullptr, 0};
}

const DialogMessageRow* FindDialogMessage(uint32_t id) {
  const IMessageTexts* texts = g_texts.load(std::memory_order_acquire);
  return texts ? texts->FindDialogMessage(id) : nullptr;
}

}  // namespace

const IMessageTexts* SetMessageTexts(const IMessageTexts* texts) { return g_texts.exchange(texts); }
const IMessageTexts* GetMessageTexts() { return g_texts.load(std::memory_order_acquire); }

const char* GetMessageKey(uint32_t id) {
  // Below 0x100000 the dialog bits 20-31 are zero, so 24 is a general message, while 0x48000C9
  // belongs to dialog 0x48, that is 72. A general phrase template such as 0x20005 still falls on
  // this side.
  if (id < 0x100000) {
    GeneralMessageTable table = GeneralMessages();
    for (int i = 0; i < table.count; ++i)
      if (table.rows[i].id == id) return table.rows[i].key;
    return nullptr;
  }
  const DialogMessageRow* row = FindDialogMessage(id);
  return row ? row->key : nullptr;
}

// Searches the general table alone, so keys of dialog messages give 0. The comparison is
// case-sensitive and the first matching row wins.
uint32_t GetMessageIdByKey(const char* key) {
  if (!key) return 0;
  GeneralMessageTable table = GeneralMessages();
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(table.rows[i].key, key) == 0) return table.rows[i].id;
  return 0;
}

const char* GetMessageText(uint32_t id) {
  const char* text = nullptr;
  if (id < 0x100000) {
    if (const char* key = GetMessageKey(id)) text = LookUp("Messages", key);
  } else if (const DialogMessageRow* row = FindDialogMessage(id)) {
    // The dialog number is taken from the row, not from the upper bits of the identifier.
    text = LookUpDialog(row->dialogId, row->key);
  }
  return text ? text : "";
}

const char* GetDictionaryText(const char* section, const char* key) {
  if (!section || !key) return nullptr;
  return LookUp(section, key);
}

const char* GetDictionaryTextAttr(const char* enumeration, const char* key) {
  if (!enumeration || !key) return nullptr;
  std::string section = std::string("Enumerations/") + enumeration;
  return LookUp(section.c_str(), key);
}

const char* GetDialogText(uint32_t dialogId, const char* key) { return key ? LookUpDialog(dialogId, key) : nullptr; }

const char* GetDialogCaptionByKey(const char* key) { return key ? LookUp("Dialogs", key) : nullptr; }

const char* GetMenuItemText(const char* key) {
  const char* t = key ? LookUp("MenuItems", key) : nullptr;
  return t ? t : "";
}

// ---------------------------------------------------------------------------
// Formatting

namespace {

// The directive form: '#U' '#W' '#A' '#X' texts and '%d' '%u' '%s' numbers
// and texts, taken in order. A directive whose argument is missing or of
// the wrong kind ends the text.
void FormatDirectives(std::u16string& out, std::u16string_view text, uint32_t kinds, const FormatArgs& args,
                      int count) {
  // Index of the next argument. Directives consume arguments strictly in order; "%%" and ordinary
  // characters consume none.
  int next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // At the last character d is 0, so a lone '#' or '%' at the end is copied as text.
    char16_t d = i + 1 < text.size() ? text[i + 1] : 0;
    bool textDirective = c == u'#' && (d == u'U' || d == u'W' || d == u'A' || d == u'X');
    bool numberDirective = c == u'%' && (d == u'd' || d == u'u' || d == u'i');
    bool stringDirective = c == u'%' && d == u's';
    if (c == u'%' && d == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    if (!textDirective && !numberDirective && !stringDirective) {
      out.push_back(c);
      continue;
    }
    // What was written so far stays: "%d of %d" with the single argument 3 gives "3 of ".
    if (next >= count) return;
    const FormatArg& arg = args.items[next++];
    // One comparison catches both mismatches: a number directive given a text, and a text
    // directive given a number. Since next has already moved on, the report counts arguments from
    // 1.
    if (numberDirective != arg.IsInteger()) {
      // The text ends here without the value; the developer is told.
      ReportDeveloperError(("message directive " + U16ToUtf8(text.substr(i, 2)) + ": argument " +
                            std::to_string(next) + " is " + (arg.IsInteger() ? "a number" : "not a number") +
                            " in the text \"" + U16ToUtf8(text) + "\"")
                               .c_str());
      return;
    }
    // '%s' reads 8-bit arguments in the kind of the caller's flags, while the '#' directives
    // override it; '#U' and '#W' both select UTF-8.
    uint32_t form = kinds;
    if (textDirective) form = d == u'A' ? MSGF_KIND_LATIN1 : d == u'X' ? MSGF_KIND_PACKED : MSGF_KIND_UTF8;
    arg.AppendTo(out, form);
    ++i;
  }
}

}  // namespace

void FormatTemplate(std::u16string& out, std::u16string_view text, uint32_t flags, FormatArgs args,
                    bool directiveForm) {
  // The smaller of the two counts holds, so flags that promise more arguments than were passed
  // cannot lead to a read beyond the list.
  int count = static_cast<int>(flags & MSGF_COUNT_MASK);
  if (count > args.count) count = args.count;
  if (directiveForm) {
    FormatDirectives(out, text, flags & 0xF0, args, count);
    return;
  }
  // The "{n}" formatter of the foundation, with the count held to the
  // arguments given (a placeholder beyond them ends the text) and without the
  // tabs and line feed that the message functions add themselves.
  const uint32_t placeholderFlags =
      (flags & ~(MSGF_COUNT_MASK | MSGF_TAB_BEFORE | MSGF_NEWLINE_AFTER | MSGF_TAB_AFTER)) | static_cast<uint32_t>(count);
  // Flags 0x1043 with two arguments arrive here as 0x42: the line feed bit is gone and the count
  // is lowered from 3 to 2.
  AppendFormatToString(out, placeholderFlags, text, args);
}

// A key without a text becomes its own pattern: "logLine0" with two arguments gives "logLine0 {0}
// {1}". Arguments go in through the formatter rather than being pasted into the pattern, so their
// braces are not read as placeholders. The count is held to 15 because a 16 would spill out of its
// four bits into MSGF_KIND_WIDE.
std::u16string FormatKeyedMessageV(const char* key, FormatArgs args) {
  const char* text = GetDictionaryText("Messages", key);
  std::string pattern = text ? text : std::string(key ? key : "");
  if (!text)
    for (int i = 0; i < args.count && i < 10; ++i) pattern += " {" + std::to_string(i) + "}";
  std::u16string out;
  // 8-bit arguments are UTF-8; a brace that opens no placeholder is text.
  FormatTemplate(out, Utf8ToU16(pattern), 0x100040u | static_cast<uint32_t>(std::min(args.count, 15)), args);
  return out;
}

const char16_t* AppendMessageV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args) {
  std::u16string out;
  if (flags & MSGF_TAB_BEFORE) out.push_back(u'\t');
  const char* text = GetMessageText(id);
  std::u16string wide = Utf8ToU16(text);
  const DialogMessageRow* row = id >= 0x100000 ? FindDialogMessage(id) : nullptr;
  const IMessageTexts* texts = g_texts.load(std::memory_order_acquire);
  // A dialog message that has a row is formatted as an ordinary text even when its phrase bit is
  // set.
  if ((id & kPhraseTemplateBit) && !row && texts) {
    // The phrase evaluator gets the whole flag word, tab and line feed bits included, although
    // those characters are added here.
    texts->AppendPhraseMessage(out, flags, wide, args);
  } else if (flags & 0xFF) {
    // Reached when the flags name a count or a kind. With flags 0x1000 alone the text is copied
    // instead, and a "{0}" in it stays as written.
    FormatTemplate(out, wide, flags, args, row && row->directiveForm);
  } else {
    out += wide;
  }
  if (flags & MSGF_NEWLINE_AFTER) out.push_back(u'\n');
  if (flags & MSGF_TAB_AFTER) out.push_back(u'\t');
  // The buffer counts bytes, two for each UTF-16 unit, which is why readers halve GetLength. The
  // terminator is set even when nothing was appended, so the returned pointer can be read as a
  // text.
  if (!out.empty()) buffer.Append(out.data(), static_cast<int32_t>(out.size() * 2));
  buffer.TerminateWide();
  return buffer.GetWideChars();
}

const char16_t* FormatMessageV(TextBuffer& buffer, uint32_t flags, uint32_t id, FormatArgs args) {
  buffer.Clear();
  return AppendMessageV(buffer, flags, id, args);
}

std::u16string FormatMessageText(uint32_t id, uint32_t flags, FormatArgs args) {
  TextBuffer buffer;
  FormatMessageV(buffer, flags, id, args);
  // Built from the length rather than up to the terminator, so a zero unit inside an argument does
  // not cut the text.
  return std::u16string(buffer.GetWideChars(), static_cast<size_t>(buffer.GetLength() / 2));
}

// ---------------------------------------------------------------------------
// The message box

namespace {

std::mutex g_sinkLock;
// Allocated once and not deleted, so a box raised while static objects are being destroyed at exit
// still finds the sink. Access it with g_sinkLock held.
MessageBoxSink& Sink() {
  static auto* sink = new MessageBoxSink();
  return *sink;
}

}  // namespace

MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkLock);
  MessageBoxSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

// Bits 8-11 of the type hold the default button and bits 0-3 the set of buttons. Type 0x103 is
// MB_YESNOCANCEL with the second button as default, so the answer is IDNO. In two-button boxes any
// value other than 0 means the second button.
int DefaultMessageBoxAnswer(uint32_t type) {
  int button = static_cast<int>((type >> 8) & 0xF);  // 0 first, 1 second, 2 third
  switch (type & 0xF) {
    case MB_OKCANCEL: return button == 0 ? IDOK : IDCANCEL;
    case MB_ABORTRETRYIGNORE: return button == 0 ? IDABORT : button == 1 ? IDRETRY : IDIGNORE;
    case MB_YESNOCANCEL: return button == 0 ? IDYES : button == 1 ? IDNO : IDCANCEL;
    case MB_YESNO: return button == 0 ? IDYES : IDNO;
    case MB_RETRYCANCEL: return button == 0 ? IDRETRY : IDCANCEL;
    default: return IDOK;
  }
}

namespace {
std::atomic<RightToLeftProbe> g_rightToLeft{nullptr};
}  // namespace

void SetMessageBoxRightToLeftProbe(RightToLeftProbe probe) { g_rightToLeft = probe; }

int AppMessageBoxFormatV(uint32_t type, const char* format, FormatArgs args) {
  TextBuffer text;
  AppendFormatToWideV(text, format, args);
  return AppMessageBox(type, text.GetLength() ? std::u16string(text.GetWideChars(), text.GetLength() / 2) : u"");
}

int AppMessageBox(uint32_t type, const std::u16string& text) {
  // The type is changed before the sink is chosen, so a recorder sees the reading-order bit as the
  // real box does.
  if (RightToLeftProbe rightToLeft = g_rightToLeft.load())
    if (rightToLeft() && ContainsRightToLeftText(text.c_str(), static_cast<int32_t>(text.size()))) type |= MB_RTLREADING;
  // The sink is copied under the lock and called outside it. A box can stay open for long, and its
  // sink may show another box or install a sink, which would deadlock on this non-recursive mutex.
  MessageBoxSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    sink = Sink();
  }
  if (sink) return sink(type, text);
  std::cerr << "Zarquel: " << U16ToUtf8(text) << std::endl;
  return DefaultMessageBoxAnswer(type);
}

MessageBoxRecorder::MessageBoxRecorder(int fallbackAnswer) : fallback_(fallbackAnswer) {
  // The sink holds this recorder's address, so nested recorders must be destroyed in reverse order
  // of creation; otherwise the later one would put back the sink of a recorder already gone. The
  // lists are changed without a lock, so boxes must not arrive from several threads at once.
  previous_ = SetMessageBoxSink([this](uint32_t type, const std::u16string& text) {
    boxes_.push_back({type, text});
    // With IDNO queued and fallback 0, two MB_YESNO boxes get IDNO, then IDYES. A queued 0 is
    // returned as it is; 0 means "default button" just for the fallback.
    if (nextAnswer_ < answers_.size()) return answers_[nextAnswer_++];
    return fallback_ ? fallback_ : DefaultMessageBoxAnswer(type);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxSink(std::move(previous_)); }

std::string MessageBoxRecorder::LastText() const { return boxes_.empty() ? std::string() : U16ToUtf8(boxes_.back().text); }

int ShowMessageV(uint32_t type, uint32_t id, uint32_t flags, FormatArgs args) {
  // Formatted into a text of its own: a box may run while another message is
  // being formatted.
  std::u16string text = FormatMessageText(id, flags, args);
  // With no texts installed every message would be empty, so the missing-text notice is kept for
  // the case where a language is present but lacks this message.
  if (GetMessageTexts() && !*GetMessageText(id)) {
    // A box without words would have the user answer a question unread:
    // it names the missing message instead, and the Message Log keeps it.
    const char* key = GetMessageKey(id);
    // Without a key the name comes from the identifier: 0x48000C9 gives "message 201 of dialog
    // 72".
    const std::string name = key ? std::string(key)
                                  : "message " + std::to_string(id & 0x1FFFF) + " of dialog " + std::to_string(id >> 20);
    text = Utf8ToU16("### Missing text: " + name) + text;
    MessageLogAppendKind(6, (text + u"\n").c_str());
  }
  return AppMessageBox(type, text);
}

void ShowFileErrorMessage(const char* path, uint32_t error) {
  const FormatArg args[] = {FormatArg::Utf8(path ? path : "")};
  std::u16string text = FormatMessageText(MSG_FILE_ERROR_WRITE, MSGF_KIND_UTF8 | 1, args);
  text += u"\n\n";
  // The AlreadyReported flag is masked out so that the description is looked up for the error code
  // alone.
  text += Utf8ToU16(err::DescribeError(error & ~err::AlreadyReported));
  AppMessageBox(MB_ICONWARNING, text);
}

// ---------------------------------------------------------------------------
// Window texts

namespace {

std::atomic<DialogItemResolver> g_itemResolver{nullptr};

}  // namespace

bool SetWindowTextMessageV(HWND window, uint32_t id, uint32_t flags, FormatArgs args) {
  std::u16string text = FormatMessageText(id, flags, args);
  return SetWindowTextWide(window, text.c_str());
}

void SetDialogItemResolver(DialogItemResolver resolver) { g_itemResolver.store(resolver); }

// Returns false without formatting anything when no resolver is installed or the dialog has no
// such control.
bool SetDlgItemMessageV(HWND dialog, int controlId, uint32_t id, uint32_t flags, FormatArgs args) {
  DialogItemResolver resolve = g_itemResolver.load();
  HWND item = resolve ? resolve(dialog, controlId) : nullptr;
  if (!item) return false;
  return SetWindowTextMessageV(item, id, flags, args);
}

bool SetWindowTextDialogKey(HWND window, uint32_t dialogId, const char* controlKey) {
  const char* text = GetDialogText(dialogId, controlKey);
  // The window keeps its present text when the key has none.
  if (!text) return false;
  return SetWindowTextUtf8AnsiFallback(window, text);
}

// Fills the pattern in a single pass and does not scan inserted text again, so an argument
// containing "{1}" stays as it is. "{0} of {1}" with "3" and "7" gives "3 of 7"; other
// placeholders, such as "{2}", are copied. The key must not be null, because it serves as the
// pattern when no text is found.
std::string FillMessageText(const char* key, std::string_view arg0, std::string_view arg1) {
  const char* text = GetDictionaryText("Messages", key);
  const std::string_view pattern = text ? text : key;
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
        (pattern[i + 1] == '0' || pattern[i + 1] == '1')) {
      out += pattern[i + 1] == '0' ? arg0 : arg1;
      // Together with the loop's own step this passes over the three characters of the
      // placeholder.
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}
