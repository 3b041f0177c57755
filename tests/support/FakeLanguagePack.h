#pragma once
// A language pack for tests with the texts a test gives it (Set, or through
// `texts`: `pack.texts["Messages|txtShowAll"] = "..."`, `pack.texts = {...}`), keyed
// "section|key" ("Messages|txtShowAll", "MenuItems|Undo0", "Dialogs|CustomTags"
// for a caption, "Enumerations/EmotionalLink|Hate") or, for the texts of
// dialogs, "dialog id|key" ("72|errRootMissing"). It is written as a real
// pack, loaded and made current, so the lookups run as with a pack from
// disk; every other text falls back to English. English is current again
// when it goes.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "localisation/DialogTable.h"
#include "localisation/LanguagePacks.h"

namespace testsupport {

// The text as an XML attribute value.
inline std::string XmlAttributeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

class FakeLanguagePack {
 public:
  FakeLanguagePack() = default;
  FakeLanguagePack(const FakeLanguagePack&) = delete;
  FakeLanguagePack& operator=(const FakeLanguagePack&) = delete;
  ~FakeLanguagePack() { SetCurrentDictionary(nullptr); }

  void Set(const std::string& key, const std::string& text) {
    texts_[key] = text;
    Install();
  }

  // The texts as a map whose every change reloads the pack.
  class Texts {
   public:
    explicit Texts(FakeLanguagePack& owner) : owner_(owner) {}
    Texts& operator=(std::map<std::string, std::string> all) {
      owner_.texts_ = std::move(all);
      owner_.Install();
      return *this;
    }
    struct Slot {
      FakeLanguagePack& owner;
      std::string key;
      Slot& operator=(const std::string& text) {
        owner.Set(key, text);
        return *this;
      }
    };
    Slot operator[](const std::string& key) { return Slot{owner_, key}; }

   private:
    FakeLanguagePack& owner_;
  };
  Texts texts{*this};

  // The pack's text as it is loaded.
  std::string PackText() const {
    std::map<std::string, std::string> dialogs, captions, enumerations;
    std::string menu, messages;
    for (const auto& [key, text] : texts_) {
      const size_t bar = key.find('|');
      const std::string section = key.substr(0, bar), id = key.substr(bar + 1);
      const std::string t = XmlAttributeText(text);
      if (section == "Messages") {
        messages += "<M ID=\"" + id + "\" T=\"" + t + "\"/>\n";
      } else if (section == "MenuItems") {
        menu += "<Item ID=\"" + id + "\" T=\"" + t + "\"/>\n";
      } else if (section == "Dialogs") {
        captions[id] = t;
      } else if (section.rfind("Enumerations/", 0) == 0) {
        enumerations[section.substr(13)] += "<E ID=\"" + id + "\" T=\"" + t + "\"/>\n";
      } else {
        const DialogTableRow* row = FindDialogRow(static_cast<uint32_t>(std::stoul(section)));
        if (row) dialogs[row->key] += "<C ID=\"" + id + "\" T=\"" + t + "\"/>\n";
        else throw std::runtime_error("fake pack: no dialog " + section);
      }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"XX\">\n<Dialogs>\n";
    for (const auto& [id, caption] : captions)
      if (!dialogs.count(id)) dialogs[id];
    for (const auto& [id, controls] : dialogs) {
      xml += "<Dialog ID=\"" + id + "\"";
      if (auto c = captions.find(id); c != captions.end()) xml += " Caption=\"" + c->second + "\"";
      xml += ">\n" + controls + "</Dialog>\n";
    }
    xml += "</Dialogs>\n<Enumerations>\n";
    for (const auto& [id, values] : enumerations) xml += "<Enum ID=\"" + id + "\">\n" + values + "</Enum>\n";
    xml += "</Enumerations>\n<MenuItems>\n" + menu + "</MenuItems>\n<Messages>\n" + messages +
           "</Messages>\n</ZarquelLanguagePack>\n";
    return xml;
  }

 private:
  void Install() {
    auto dictionary = std::make_unique<CLanguageDictionary>();
    const std::string xml = PackText();
    ErrorInfo errors;
    if (!dictionary->Load(xml.data(), xml.size(), errors)) throw std::runtime_error("fake pack does not load");
    dictionary->SetCode("XX");
    SetCurrentDictionary(std::move(dictionary));
  }

  std::map<std::string, std::string> texts_;
};

}  // namespace testsupport
