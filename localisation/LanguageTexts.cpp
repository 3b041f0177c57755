/*
 * Answers requests for message, menu, dialog, property and enumeration texts through one
 * IMessageTexts object, which holds no texts itself and asks the dictionary active at the time of
 * the call. The section name picks the kind of lookup, and a name that matches none of the fixed
 * sections is tried as an enumeration. Message numbers of dialogs are resolved through the
 * translation tables instead. InstallLocalisation has to run before the object serves anyone.
 */
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/services/Messages.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/Dictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"
#include "localisation/TranslationTables.h"

namespace {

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
      // Only the first dot splits the key: "Axis.Title.Text" asks tag "Axis" for "Title.Text".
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
    const DialogTableRow* row = FindDialogRow(dialogId);
    return row && key ? ActiveDictionary().LookupDialogText(row->key, key) : nullptr;
  }
  GeneralMessageTable GeneralMessages() const override {
    const auto rows = GeneralMessageRows();
    return {rows.data(), static_cast<int>(rows.size())};
  }
  const DialogMessageRow* FindDialogMessage(uint32_t id) const override {
    // An identifier holds the dialog from bit 20 up and the text in its low 17 bits: 0x300005 is
    // dialog 3, text 5. Below 0x100000 the dialog part would be 0.
    const DialogTableRow* dialog = id >= 0x100000 ? FindDialogRow(id >> 20) : nullptr;
    const DialogBinding* row = dialog ? FindBindingRow(*dialog, id & 0x1FFFF) : nullptr;
    if (!row) return nullptr;
    // The callers read the record at once; its key lives in the tables.
    static thread_local DialogMessageRow found;
    found = {(dialog->resourceId << 20) | row->id, dialog->resourceId, row->key,
             (dialog->flags & kDialogDirectiveTexts) != 0};
    // The pointer is good until the next call on the same thread, which overwrites the record.
    return &found;
  }
  void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ,
                           FormatArgs args) const override {
    ::AppendPhraseMessage(out, flags, templ, args);
  }
};

}  // namespace

void InstallLocalisation() {
  // Static, because SetMessageTexts gets its address and the object must outlive the lookups made
  // through it.
  static const LanguageTexts texts;
  (void)DefaultDictionary();
  SetMessageTexts(&texts);
}
