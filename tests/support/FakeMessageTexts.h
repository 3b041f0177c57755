#pragma once
// Message texts for tests of the layers below the language layer
// (foundation/services/Messages.h), keyed like FakeLanguagePack: "section|key"
// ("Enumerations/Gender|_Blank") or "dialog id|key". Other texts come from the
// texts installed before it (none in those tests). They are the installed
// texts while it lives.

#include <map>
#include <string>

#include "foundation/services/Messages.h"
#include "foundation/services/ScopedInstall.h"

namespace testsupport {

class FakeMessageTexts : public IMessageTexts {
 public:
  const char* Text(const char* section, const char* key) const override {
    if (const char* t = Find(std::string(section) + "|" + key)) return t;
    return m_previous ? m_previous->Text(section, key) : nullptr;
  }
  const char* DialogText(uint32_t dialogId, const char* key) const override {
    if (const char* t = Find(std::to_string(dialogId) + "|" + key)) return t;
    return m_previous ? m_previous->DialogText(dialogId, key) : nullptr;
  }
  GeneralMessageTable GeneralMessages() const override {
    return m_previous ? m_previous->GeneralMessages() : GeneralMessageTable{nullptr, 0};
  }
  const DialogMessageRow* FindDialogMessage(uint32_t id) const override {
    return m_previous ? m_previous->FindDialogMessage(id) : nullptr;
  }
  void AppendPhraseMessage(std::u16string& out, uint32_t flags, std::u16string_view templ,
                           FormatArgs args) const override {
    if (m_previous) m_previous->AppendPhraseMessage(out, flags, templ, args);
  }

  std::map<std::string, std::string> texts;

 private:
  const char* Find(const std::string& key) const {
    const auto found = texts.find(key);
    return found == texts.end() ? nullptr : found->second.c_str();
  }
  const IMessageTexts* m_previous = GetMessageTexts();
  ScopedInstall<const IMessageTexts, SetMessageTexts> m_installed{this};
};

}  // namespace testsupport
