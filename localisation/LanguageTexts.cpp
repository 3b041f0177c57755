#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/Dictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"
#include "localisation/TranslationTables.h"

namespace {

// The message rows of every dialog, with the identifiers that name them, so
// that the foundation can ask for a dialog's message by number alone.
const std::vector<DialogMessageRow>& DialogMessages() {
  static const std::vector<DialogMessageRow> rows = [] {
    std::vector<DialogMessageRow> out;
    for (const DialogRow& dialog : DialogTable()) {
      if (dialog.resourceId == 0) continue;
      for (const BindingRow* row = dialog.bindings; row->key; ++row)
        out.push_back({(dialog.resourceId << 20) | row->id, dialog.resourceId, row->key,
                       (dialog.flags & kDialogDirectiveTexts) != 0});
    }
    return out;
  }();
  return rows;
}

// The one path of every text: the dictionaries of LanguagePacks.h.
class LanguageTexts final : public IMessageTexts {
 public:
  const char* Text(const char* section, const char* key) const override {
    if (!section || !key) return nullptr;
    const CLanguageDictionary& dictionary = ActiveDictionary();
    if (XmlNamesEqual(section, "Messages")) return dictionary.GetMessage(key);
    if (XmlNamesEqual(section, "MenuItems")) return dictionary.GetMenuItemAttr(key, "T");
    if (XmlNamesEqual(section, "Dialogs")) return dictionary.LookupCaption(key);
    // Property names and descriptions: "<element>.<property path>" in the
    // element's tag, a key without an element in the shared tag.
    const bool names = XmlNamesEqual(section, "Properties");
    if (names || XmlNamesEqual(section, "PropertyDescriptions")) {
      const char* dot = std::strchr(key, '.');
      const std::string tag = dot ? std::string(key, dot) : std::string("Fallback");
      return dictionary.GetTagText(tag.c_str(), dot ? dot + 1 : key, names ? "N" : "D", true);
    }
    // "Enumerations/<name>", or an enumeration's name alone.
    constexpr std::string_view kEnumerations = "Enumerations/";
    const char* enumeration = section;
    if (std::strncmp(section, kEnumerations.data(), kEnumerations.size()) == 0)
      enumeration = section + kEnumerations.size();
    return dictionary.GetEnumerationAttr(enumeration, key, "T");
  }
  const char* DialogText(uint32_t dialogId, const char* key) const override {
    const DialogRow* row = FindDialogRow(dialogId);
    return row && key ? ActiveDictionary().LookupDialogText(row->key, key) : nullptr;
  }
  GeneralMessageTable GeneralMessages() const override {
    const auto rows = GeneralMessageRows();
    return {rows.data(), static_cast<int>(rows.size())};
  }
  const DialogMessageRow* FindDialogMessage(uint32_t id) const override {
    for (const DialogMessageRow& row : DialogMessages())
      if (row.dialogId == (id >> 20) && (row.id & 0x1FFFF) == (id & 0x1FFFF)) return &row;
    return nullptr;
  }
  void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ,
                           FormatArgs args) const override {
    ::AppendPhraseMessage(out, flags, templ, args);
  }
};

}  // namespace

void InstallLocalisation() {
  static const LanguageTexts texts;
  (void)DefaultDictionary();
  SetMessageTexts(&texts);
}
