// Every key the program names must have its English text: the rows of the
// tables that bind numbers to keys, and the keys and message numbers written
// in the source tree. A key without text would show nothing (or the key) to
// every user of every language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationTables.h"
#include "support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

const CLanguageDictionary& English() { return DefaultDictionary(); }

// The program's sources (not the tests: they name missing keys on purpose).
std::vector<std::pair<std::string, std::string>> Sources() {
  std::vector<std::pair<std::string, std::string>> out;
  const fs::path root = ZQ_SOURCE_DIR;
  for (const char* folder : {"platform", "foundation", "localisation", "document", "objects", "controls", "report",
                             "online", "app", "setup"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      out.emplace_back(entry.path().lexically_relative(root).string(), text.str());
    }
  }
  return out;
}


TEST(EnglishPack, LoadsWhole) {
  ASSERT_FALSE(English().IsEmpty());
  EXPECT_STREQ(English().GetCode(), "EN");
  EXPECT_NE(English().GetRoot()->FindChild("Dialogs"), nullptr);
  EXPECT_NE(English().GetRoot()->FindChild("Messages"), nullptr);
  EXPECT_NE(English().GetRoot()->FindChild("MenuItems"), nullptr);
}

// A key written twice would hide its second text: the first one wins.
TEST(EnglishPack, KeysAreUniqueInEachParent) {
  std::vector<const XmlNode*> parents = {English().GetRoot()};
  size_t checked = 0;
  while (!parents.empty()) {
    const XmlNode* parent = parents.back();
    parents.pop_back();
    std::set<std::string> ids;
    for (const XmlNode* child = parent->firstChild; child; child = child->next) {
      if (child->IsComment()) continue;
      parents.push_back(child);
      const char* id = child->GetAttribute("ID");
      if (!id) continue;
      std::string folded(id);
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_TRUE(ids.insert(folded).second) << child->name << " " << id << " twice in " << parent->name << " "
                                             << (parent->GetAttribute("ID") ? parent->GetAttribute("ID") : "");
      ++checked;
    }
  }
  EXPECT_GT(checked, 150u);
  // Well-formed to a parser nobody here wrote.
  const std::string path = std::string(ZQ_SOURCE_DIR) + "/localisation/English.xml";
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
}

TEST(EnglishPack, EveryTableRowHasItsText) {
  for (const GeneralMessageRow& row : GeneralMessageRows())
    EXPECT_NE(English().GetMessage(row.key), nullptr) << "message " << row.key;
  for (const DialogTableRow& dialog : DialogTable())
    for (const DialogBinding* row = dialog.bindings; row && row->key; ++row)
      EXPECT_NE(English().LookupDialogText(dialog.key, row->key), nullptr) << dialog.key << "/" << row->key;
  for (const CommandRow& row : CommandTable())
    EXPECT_NE(English().GetMenuItemAttr(row.key, "T"), nullptr) << "command " << row.key;
  // And the Dialog elements of the pack name dialogs of the table.
  for (const XmlNode* d = English().GetRoot()->FindChild("Dialogs")->FindChild("Dialog"); d; d = d->FindNextSameName())
    EXPECT_NE(FindDialogRowByKey(d->GetAttribute("ID")), nullptr) << d->GetAttribute("ID");
}

// The arguments of every call of `name` in text, split at the commas outside
// brackets and quotes, trimmed.
std::vector<std::vector<std::string>> CallArguments(const std::string& text, const std::string& name) {
  std::vector<std::vector<std::string>> calls;
  for (size_t at = text.find(name + "("); at != std::string::npos; at = text.find(name + "(", at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    std::vector<std::string> args(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = at + name.size() + 1; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        args.back().push_back(c);
        if (c == '\\' && i + 1 < text.size()) args.back().push_back(text[++i]);
        else if (c == '"') quoted = false;
        continue;
      }
      if (c == '"') quoted = true;
      if (c == '(' || c == '[' || c == '{') ++depth;
      if ((c == ')' || c == ']' || c == '}') && depth-- == 0) break;
      if (c == ';') break;
      if (c == ',' && depth == 0) {
        args.emplace_back();
        continue;
      }
      args.back().push_back(c);
    }
    for (std::string& arg : args) {
      const size_t first = arg.find_first_not_of(" \t\r\n");
      const size_t last = arg.find_last_not_of(" \t\r\n");
      arg = first == std::string::npos ? std::string() : arg.substr(first, last - first + 1);
    }
    calls.push_back(std::move(args));
  }
  return calls;
}

// The text of a plain string literal ("abc"), or nothing.
bool Literal(const std::vector<std::string>& args, size_t i, std::string& out) {
  if (i >= args.size()) return false;
  const std::string& a = args[i];
  if (a.size() < 2 || a.front() != '"' || a.back() != '"' || a.find('"', 1) != a.size() - 1) return false;
  out = a.substr(1, a.size() - 2);
  return !out.empty();
}

// A plain decimal or hexadecimal number, or nothing.
bool NumberArg(const std::vector<std::string>& args, size_t i, uint32_t& out) {
  if (i >= args.size() || args[i].empty() || !std::isdigit(static_cast<unsigned char>(args[i][0]))) return false;
  size_t used = 0;
  const unsigned long value = std::stoul(args[i], &used, 0);
  if (used != args[i].size() && args[i].substr(used) != "u" && args[i].substr(used) != "U") return false;
  out = static_cast<uint32_t>(value);
  return true;
}

TEST(EnglishPack, EveryKeyTheSourcesNameResolves) {
  int checked = 0;
  auto expect = [&](bool found, const std::string& what, const std::string& path) {
    ++checked;
    EXPECT_TRUE(found) << what << " named in " << path << " has no English text";
  };
  for (const auto& source : Sources()) {
    // Named, not bound: a lambda below captures the path.
    const auto& path = source.first;
    const auto& text = source.second;
    std::string key;
    uint32_t number = 0;
    for (const auto& args : CallArguments(text, "GetMessageIdByKey"))
      if (Literal(args, 0, key)) expect(GetMessageIdByKey(key.c_str()) && English().GetMessage(key.c_str()), "message " + key, path);
    for (const char* call : {"GetMenuItemText", "GetMenuItemAccelerator", "GetMenuItemStatusText", "GetMenuItemTextAndHint"})
      for (const auto& args : CallArguments(text, call))
        if (Literal(args, 0, key)) expect(English().GetMenuItemAttr(key.c_str(), "T"), "menu item " + key, path);
    for (const auto& args : CallArguments(text, "LinkStatusText"))
      if (Literal(args, 0, key)) expect(English().GetMessage(key.c_str()), "message " + key, path);
    for (const auto& args : CallArguments(text, "GetDictionaryText")) {
      std::string section;
      if (Literal(args, 0, section) && section == "Messages" && Literal(args, 1, key))
        expect(English().GetMessage(key.c_str()), "message " + key, path);
    }
    // Texts read with a built-in English fallback must still have their key.
    for (const auto& args : CallArguments(text, "MessageTextOr"))
      if (Literal(args, 0, key)) expect(English().GetMessage(key.c_str()), "message " + key, path);
    for (const auto& args : CallArguments(text, "ReportKeyedError"))
      if (Literal(args, 2, key)) expect(English().GetMessage(key.c_str()), "message " + key, path);
    for (const auto& args : CallArguments(text, "GetDialogCaptionByKey"))
      if (Literal(args, 0, key)) expect(English().LookupCaption(key.c_str()), "caption " + key, path);
    auto dialogText = [&](const std::vector<std::string>& args, size_t id, size_t control) {
      if (!NumberArg(args, id, number) || !Literal(args, control, key)) return;
      const DialogTableRow* dialog = FindDialogRow(number);
      expect(dialog && English().LookupDialogText(dialog->key, key.c_str()),
             "dialog text " + std::to_string(number) + "/" + key, path);
    };
    for (const auto& args : CallArguments(text, "GetDialogText")) dialogText(args, 0, 1);
    for (const auto& args : CallArguments(text, "SetWindowTextDialogKey")) dialogText(args, 1, 2);
    for (const char* call : {"ShowMessage", "GetMessageText", "FormatMessageText"})
      for (const auto& args : CallArguments(text, call))
        if (NumberArg(args, std::string(call) == "ShowMessage" ? 1 : 0, number))
          expect(*GetMessageText(number) != 0, "message " + std::to_string(number), path);
    // The named message numbers: "MSG_NAME = number".
    for (size_t at = text.find("MSG_"); at != std::string::npos; at = text.find("MSG_", at + 1)) {
      size_t end = at;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      size_t eq = text.find_first_not_of(" ", end);
      if (eq == std::string::npos || text[eq] != '=' || text.compare(eq, 2, "==") == 0) continue;
      const std::vector<std::string> value = {text.substr(text.find_first_not_of(" ", eq + 1),
                                                          text.find_first_of(",\n", eq + 1) - text.find_first_not_of(" ", eq + 1))};
      if (NumberArg(value, 0, number))
        expect(*GetMessageText(number) != 0, text.substr(at, end - at), path);
    }
  }
  EXPECT_GT(checked, 20);
}

// Every message key written as a literal in the sources (a "msg", "log" or
// "lst" key, whatever function reads it: a dictionary lookup, a log of the
// report, a text with an English fallback of its own) is an entry of the
// English pack, so that no user ever reads a raw key and every text can be
// translated. Keys named in comments only are left out.
TEST(EnglishPack, EveryMessageKeyOfTheSourcesIsAnEnglishText) {
  std::set<std::string> ids;
  std::vector<const XmlNode*> nodes = {English().GetRoot()};
  while (!nodes.empty()) {
    const XmlNode* node = nodes.back();
    nodes.pop_back();
    for (const XmlNode* child = node->firstChild; child; child = child->next) {
      if (child->IsComment()) continue;
      nodes.push_back(child);
      if (const char* id = child->GetAttribute("ID")) ids.insert(id);
    }
  }
  size_t checked = 0;
  for (const auto& [path, text] : Sources()) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      const size_t code = line.find_first_not_of(" \t");
      if (code == std::string::npos || line.compare(code, 2, "//") == 0 || line.compare(code, 1, "*") == 0) continue;
      for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        size_t end = at + 1;
        while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
        if (end >= line.size() || line[end] != '"') continue;
        const std::string key = line.substr(at + 1, end - at - 1);
        const bool shaped = key.size() > 4 && (key.rfind("msg", 0) == 0 || key.rfind("log", 0) == 0 ||
                                               key.rfind("lst", 0) == 0) &&
                            std::isupper(static_cast<unsigned char>(key[3]));
        if (!shaped) continue;
        ++checked;
        EXPECT_TRUE(ids.count(key)) << key << " (" << path << ":" << number << ") has no English text";
        at = end;
      }
    }
  }
  EXPECT_GT(checked, 200u);
}

}  // namespace
