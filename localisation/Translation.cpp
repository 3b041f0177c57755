/*
 * Finds texts in the active dictionary for numeric identifiers and keys, and reshapes them for
 * other places in the user interface. An identifier is first mapped to a string key by the dialog
 * or command table, and the key then selects an attribute such as "T", "S" or "A". Labels and
 * names are converted from UTF-8 to UTF-16 and lose their menu markup. Status-bar prompts take a
 * longer path: ranges of command identifiers are tried in order, some asking a callback for an
 * argument, and the rest go through the command table.
 */
#include "localisation/Translation.h"

#include "foundation/services/EnumTables.h"
#include "foundation/services/Messages.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/LanguageTable.h"
#include "localisation/TranslationTables.h"

const char* GetDialogCaption(uint32_t resourceId) {
  const DialogTableRow* row = FindDialogRow(resourceId);
  return row ? ActiveDictionary().LookupCaption(row->key) : nullptr;
}

const char* GetMenuItemAccelerator(const char* commandKey) {
  return ActiveDictionary().GetMenuItemAttr(commandKey, "A");
}

const char* GetMenuItemStatusText(const char* commandKey) {
  return ActiveDictionary().GetMenuItemAttr(commandKey, "S");
}

const char* GetMenuItemTextAndHint(const char* commandKey, const char** accelerator) {
  const CLanguageDictionary& dictionary = ActiveDictionary();
  // Written even when the item has no text, so the caller's variable becomes null instead of
  // keeping an old value.
  if (accelerator) *accelerator = dictionary.GetMenuItemAttr(commandKey, "A");
  const char* text = dictionary.GetMenuItemAttr(commandKey, "T");
  return text ? text : "";
}

std::u16string GetCommandName(uint32_t commandId, const char16_t* english) {
  const char* text = GetCommandText(commandId);
  std::u16string name;
  if (text) {
    // From the tab on the text is the accelerator and is dropped, while an ellipsis stays: "&Save
    // As...\tCtrl+S" gives "Save As...".
    for (char16_t c : Utf8ToU16(text)) {
      if (c == u'\t') break;
      if (c != u'&') name.push_back(c);
    }
  }
  // A text of nothing but markup counts as missing too: "&\tF1" gives the English name. A null
  // `english` then gives an empty name.
  return name.empty() ? std::u16string(english ? english : u"") : name;
}

const char* GetCommandText(uint32_t commandId) {
  // Tested before the table, so the identifiers of this range share one text even where a row
  // would match.
  if (commandId >= kFirstWindowCommand) return ActiveDictionary().GetMenuItemAttr("WindowActivate", "T");
  const CommandRow* row = FindCommandRow(commandId);
  return row ? ActiveDictionary().GetMenuItemAttr(row->key, "T") : nullptr;
}

const char* GetCommandTextEnglish(uint32_t commandId) {
  const CommandRow* row = FindCommandRowExact(commandId);
  return row ? DefaultDictionary().GetMenuItemAttr(row->key, "T") : nullptr;
}

const char* GetCommandStatusText(uint32_t commandId) {
  const CommandRow* row = FindCommandRowExact(commandId);
  return row ? ActiveDictionary().GetMenuItemAttr(row->key, "S") : nullptr;
}

const char* GetEnumerationText(const char* enumName, const char* valueKey) {
  // "" says that there is nothing to look up, as against null for a failed lookup. A null key is
  // passed on to the dictionary.
  if (valueKey && !*valueKey) return "";
  return ActiveDictionary().GetEnumerationAttr(enumName, valueKey, "T");
}

const char* GetEnumerationTip(const char* enumName, const char* valueKey) {
  if (valueKey && !*valueKey) return "";
  return ActiveDictionary().GetEnumerationAttr(enumName, valueKey, "Tip");
}

const char* GetTagText(const char* tagId, const char* propertyPath, const char* attribute, bool useFallbackTag) {
  return ActiveDictionary().GetTagText(tagId, propertyPath, attribute, useFallbackTag);
}

const char* GetTagAttr(const char* collection, const char* attribute) {
  return ActiveDictionary().GetTagAttr(collection, attribute);
}

// Copies the kept characters in one pass and replaces `text` at the end. With kStripEllipsis,
// "&Find && Replace {0}..." becomes "Find & Replace ": the blank before the placeholder stays.
void StripMenuMarkup(std::u16string& text, uint32_t flags) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'&') {
      // Pairs are taken from the left, so "&&&X" becomes "&X".
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out.push_back(u'&');
        ++i;
      }
      continue;
    }
    // The test of `out` keeps a text that is only "..." from being emptied. Skipping two here and
    // one in the loop header passes all three dots.
    if ((flags & kStripEllipsis) && c == u'.' && !out.empty() && text.compare(i, 3, u"...") == 0) {
      i += 2;
      continue;
    }
    if (!(flags & kStripKeepPlaceholder) && c == u'{' && text.compare(i, 3, u"{0}") == 0) {
      i += 2;
      continue;
    }
    out.push_back(c);
  }
  // Also reached by a text that held only markup, such as "{0}" without kStripKeepPlaceholder.
  text = out.empty() ? std::u16string(kMissingText) : std::move(out);
}

const char16_t* GetCommandLabel(uint32_t commandId) {
  static thread_local std::u16string label;
  const char* text = GetCommandText(commandId);
  label = Utf8ToU16(text ? text : "");
  // kStripKeepPlaceholder is not set, so "{0}" goes as well. A command without a text yields
  // kMissingText, so the label is never empty.
  StripMenuMarkup(label, kStripEllipsis);
  return label.c_str();
}

std::u16string FormatCommandLabel(const char* text, const char* accelerator, uint32_t flags) {
  std::u16string label = Utf8ToU16(text ? text : "");
  StripMenuMarkup(label, flags);
  // Added after the stripping, so an '&' or a dot in the accelerator survives. "&Print..." with
  // "Ctrl+P" and kStripEllipsis gives "Print  (Ctrl+P)".
  if (accelerator && *accelerator) label += u"  (" + Utf8ToU16(accelerator) + u")";
  return label;
}

namespace {

// A status text with its one argument in place of "{0}".
bool PromptWithArgument(const char* commandKey, const std::u16string& argument, std::u16string& out) {
  const char* text = GetMenuItemStatusText(commandKey);
  if (!text) return false;
  const FormatArg args[] = {argument};
  out.clear();
  FormatTemplate(out, Utf8ToU16(text), MSGF_KIND_WIDE | 1, FormatArgs(args, 1));
  return !out.empty();
}

bool Prompt(const char* text, std::u16string& out) {
  if (!text || !*text) return false;
  out = Utf8ToU16(text);
  return true;
}

}  // namespace

bool LanguagePromptText(uint32_t commandId, std::u16string& out) {
  const auto& list = GetLanguageList();
  // Identifier 3103 means entry 2, so the list needs at least three entries for it. This exit
  // leaves `out` as it was; CommandPromptText has cleared it beforehand.
  if (commandId < 3101 || commandId - 3101 >= list.size()) return false;
  return PromptWithArgument("LanguageSelect0", Utf8ToU16(LanguageDisplayName(list[commandId - 3101].code.c_str())), out);
}

// The order of the tests is their priority: property commands come before the menu text, and the
// menu text before the other ranges and the table. Apart from 4902 to 4920, a range that matches
// gives the final answer: if its callback is unset or refuses, the result is false and the table
// is not tried.
bool CommandPromptText(uint32_t commandId, uint32_t flags, const CommandPromptContext& context, std::u16string& out) {
  out.clear();
  if (commandId >= 5001 && commandId <= 6000) {
    std::string key, name;
    if (!context.individualProperty || !context.individualProperty(static_cast<int32_t>(commandId - 5000), key, name))
      return false;
    out = Utf8ToU16(key + ": " + name);
    return true;
  }
  // These nineteen identifiers share the status text of 4902.
  if (commandId >= 4902 && commandId <= 4920) commandId = 4902;
  if ((flags & kPromptFromMenuText) && !context.menuItemText.empty()) {
    // The item's letters up to its accelerator name the key ("&Save As...\tCtrl+S": "SaveAs").
    std::string key;
    for (char16_t c : context.menuItemText) {
      if (c == u'\t' || key.size() >= 198) break;
      if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) key.push_back(static_cast<char>(c));
    }
    return !key.empty() && Prompt(GetMenuItemStatusText(key.c_str()), out);
  }
  if (commandId >= 57616 && commandId <= 57631) {
    std::u16string path;
    // 57616 asks for file 0 and 57631 for file 15. One leading ':' of the path is not shown.
    if (!context.recentFile || !context.recentFile(static_cast<int32_t>(commandId - 57616), path)) return false;
    if (!path.empty() && path[0] == u':') path.erase(0, 1);
    return PromptWithArgument("FileMostRecentOpen0", path, out);
  }
  if (commandId >= 3101 && commandId <= 3400) return LanguagePromptText(commandId, out);
  const bool move = commandId >= 10000 && commandId <= 11000;
  if (move || (commandId >= 12000 && commandId <= 13000)) {
    // Only pages that exist: an index past the document's pages has no name.
    std::u16string name;
    // 10003 and 12003 both mean page 3; the range decides only the base to subtract and the status
    // text.
    const int32_t page = static_cast<int32_t>(commandId - (move ? 10000 : 12000));
    if (!context.pageName || !context.pageName(page, name)) return false;
    return PromptWithArgument(move ? "MoveToZarqMap0" : "NewHyperlink0", name, out);
  }
  if (commandId >= 851 && commandId <= 887) {
    // 851 becomes enumeration value 1 and 887 becomes 37.
    const char* key = EnumKeyFromId(static_cast<int32_t>(commandId - 850), Enums::EmotionalLink);
    return key && *key && Prompt(GetEnumerationTip("EmotionalLink", key), out);
  }
  if (commandId >= kFirstWindowCommand) return Prompt(GetMenuItemStatusText("WindowActivate"), out);
  const CommandRow* row = FindCommandRow(commandId);
  return row && Prompt(GetMenuItemStatusText(row->key), out);
}

const char16_t* DescribeMessageSource(TextBuffer& buffer, uint32_t id, const char16_t* text) {
  std::u16string out;
  // The dialog number sits in bits 20 and up, the row in the low 17 bits: 0x06500012 is row 18 of
  // dialog 101. Below 0x100000 the dialog number would be 0, so no table is searched.
  const DialogTableRow* dialog = id >= 0x100000 ? FindDialogRow(id >> 20) : nullptr;
  const DialogBinding* row = dialog ? FindBindingRow(*dialog, id & 0x1FFFF) : nullptr;
  if (row) {
    out = Utf8ToU16(row->key) + u" from dialog " + Utf8ToU16(dialog->key) + u": ";
  } else {
    out = u"### Internal error: message ID=" + Utf8ToU16(std::to_string(id & 0x7FFF)) + u" from dialog " +
          Utf8ToU16(std::to_string(id >> 20)) + u" missing!\n";
  }
  if (text) out += text;
  // The length is in bytes, two for each UTF-16 unit. The terminator must follow the append, so
  // that the returned pointer is a finished wide string.
  if (!out.empty()) buffer.Append(out.data(), static_cast<int32_t>(out.size() * 2));
  buffer.TerminateWide();
  return buffer.GetWideChars();
}
