#pragma once
// A language pack for tests (localisation/Dictionary.h) with the texts a
// test gives it, keyed "section|key" ("Messages|txtShowAll") or, for the
// texts of dialogs, "dialog id|key" ("72|errRootMissing"); every other text
// falls back to English. It is the current pack while it lives.

#include <map>
#include <string>

#include "foundation/services/ScopedInstall.h"
#include "localisation/Dictionary.h"

namespace testsupport {

class FakeLanguagePack : public ILanguageDictionary {
 public:
  const char* Text(const char* section, const char* key) const override {
    return Find(std::string(section) + "|" + key);
  }
  const char* DialogText(uint32_t dialogId, const char* key) const override {
    return Find(std::to_string(dialogId) + "|" + key);
  }

  std::map<std::string, std::string> texts;

 private:
  const char* Find(const std::string& key) const {
    const auto found = texts.find(key);
    return found == texts.end() ? nullptr : found->second.c_str();
  }
  ScopedInstall<const ILanguageDictionary, SetLanguageDictionary> m_installed{this};
};

}  // namespace testsupport
