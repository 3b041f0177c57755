#include <string>
#include <string_view>

#include "foundation/services/Messages.h"
#include "localisation/Dictionary.h"
#include "localisation/PhraseTemplate.h"

namespace {

// The chain every lookup walks: the user's pack, then the built-in English
// pack. An empty text counts as missing, so a half-translated pack still
// shows English rather than blanks.
class LanguageTexts final : public IMessageTexts {
 public:
  const char* Text(const char* section, const char* key) const override {
    if (const ILanguageDictionary* pack = GetLanguageDictionary()) {
      const char* t = pack->Text(section, key);
      if (t && *t) return t;
    }
    const char* t = EnglishDictionary().Text(section, key);
    return (t && *t) ? t : nullptr;
  }
  const char* DialogText(uint32_t dialogId, const char* key) const override {
    if (const ILanguageDictionary* pack = GetLanguageDictionary()) {
      const char* t = pack->DialogText(dialogId, key);
      if (t && *t) return t;
    }
    const char* t = EnglishDictionary().DialogText(dialogId, key);
    return (t && *t) ? t : nullptr;
  }
  GeneralMessageTable GeneralMessages() const override { return ::GeneralMessages(); }
  const DialogMessageRow* FindDialogMessage(uint32_t id) const override { return ::FindDialogMessage(id); }
  void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ,
                           FormatArgs args) const override {
    ::AppendPhraseMessage(out, flags, templ, args);
  }
};

}  // namespace

void InstallLocalisation() {
  static const LanguageTexts texts;
  SetMessageTexts(&texts);
}
