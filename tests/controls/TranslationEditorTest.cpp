// The rules of the translation editor's grids, without windows: the access
// keys of dialog texts and their duplicates, the accelerator that repeats
// English, the headers with the language's name, and the count of changes
// that Cancel asks about.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/TranslationEditor.h"
#include "foundation/services/ErrorInfo.h"
#include "localisation/DialogTable.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationStore.h"

namespace {

TEST(TranslationEditorRules, MnemonicsOfDialogTexts) {
  struct Case {
    const char* current;
    const char* english;
    uint32_t id;
    char32_t expected;
  };
  const Case cases[] = {
      {"&&Save &As", "", 1001, U'A'},          // a doubled '&' is a character
      {"&&Save && Close", "", 1001, 0},        // only doubled ones: none
      {"&\xC3\xA9" "cole", "", 1001, U'E'},    // accented: the base letter
      {"\xC3\x89t&\xC3\xA9", "", 1001, U'E'},  // upper-cased too
      {"& x", "", 1001, 0},                    // a blank after '&': none
      {"Fin&", "", 1001, 0},                   // nothing after it
      {"", "&Open", 1001, U'O'},               // no own text: English's
      {"Ouvrir", "&Open", 1001, 0},            // own text without one
      {"&Message", "&Message", 1001 | kBindingMessageBit, 0},  // message rows have none
      {"&\xD0\xB4\xD0\xB0", "", 1001, U'\x0414'},              // Cyrillic, upper-cased
      {"&\xF0\x9D\x90\x80", "", 1001, U'\x1D400'},             // beyond the BMP, whole
      {"x&y&z", "", 1001, U'Y'},               // the first single one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " | " + c.english);
    EXPECT_EQ(RowMnemonic(c.id, c.current, c.english), c.expected);
  }
}

TEST(TranslationEditorRules, DuplicateMnemonicsAreMarkedOnEveryRowThatShares) {
  const std::vector<char32_t> mnemonics = {U'A', 0, U'B', U'A', 0, U'C', U'B', U'A'};
  const std::vector<bool> expected = {true, false, true, true, false, false, true, true};
  EXPECT_EQ(DuplicateMnemonics(mnemonics), expected);
  // Rows without an access key never count as duplicates of each other.
  EXPECT_EQ(DuplicateMnemonics({0, 0}), (std::vector<bool>{false, false}));
  EXPECT_TRUE(DuplicateMnemonics({}).empty());
}

TEST(TranslationEditorRules, AnAcceleratorRepeatingEnglishIsNoTranslation) {
  struct Case {
    const char16_t* typed;
    const char* english;
    bool repeats;
  };
  const Case cases[] = {
      {u"Ctrl+S", "Ctrl+S", true},       {u"  Ctrl+S\t", "Ctrl+S", true}, {u"\tCtrl+S ", "Ctrl+S", true},
      {u"ctrl+s", "Ctrl+S", false},      // case counts
      {u"Strg+S", "Ctrl+S", false},      {u"Ctrl +S", "Ctrl+S", false},  {u"", "Ctrl+S", false},
      {u"Ctrl+S", "", false},            {u"Ctrl+S", nullptr, false},   {u"   ", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.english ? c.english : "<null>"));
    EXPECT_EQ(AcceleratorRepeatsEnglish(c.typed, c.english), c.repeats);
  }
}

TEST(TranslationEditorRules, HeadersNameTheLanguage) {
  EXPECT_EQ(HeaderWithLanguage("Text", "French"), "Text (French)");
  EXPECT_EQ(HeaderWithLanguage("Text", ""), "Text");
  EXPECT_EQ(HeaderWithLanguage(nullptr, "French"), " (French)");
}

TEST(TranslationEditorRules, CancelCountsTheChangedValuesOfItsSectionOnly) {
  const std::string bytes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZarquelLanguagePack Language=\"FR\" Version=\"1\">"
      "<MenuItems><Item ID=\"FileNew\" T=\"&amp;Nouveau\"/></MenuItems></ZarquelLanguagePack>\n";
  CLanguageDictionary pack(&DefaultDictionary());
  ErrorInfo errors;
  ASSERT_TRUE(pack.Load(bytes.data(), bytes.size(), errors));
  XmlDocument saved;
  saved.CopyFrom(pack.GetRoot()->FindChild("MenuItems"));
  EXPECT_EQ(CountSectionChanges(pack, "MenuItems", saved.Root()), 0);
  // The same value again changes nothing.
  StoreMenuItemAttrValue(pack, DefaultDictionary(), "FileNew", "T", "&Nouveau");
  EXPECT_EQ(CountSectionChanges(pack, "MenuItems", saved.Root()), 0);
  StoreMenuItemAttrValue(pack, DefaultDictionary(), "FileNew", "T", "&Neuf");
  EXPECT_EQ(CountSectionChanges(pack, "MenuItems", saved.Root()), 1);
  StoreMenuItemAttrValue(pack, DefaultDictionary(), "FileOpen", "T", "&Ouvrir");
  StoreMenuItemAttrValue(pack, DefaultDictionary(), "FileOpen", "S", "Ouvre un document");
  EXPECT_EQ(CountSectionChanges(pack, "MenuItems", saved.Root()), 3);
  // Another section's edits are not this dialog's.
  StoreMessageTextValue(pack, DefaultDictionary(), "txtColorMore", "Plus...");
  EXPECT_EQ(CountSectionChanges(pack, "MenuItems", saved.Root()), 3);
  // A section missing at the copy counts its every new value.
  EXPECT_EQ(CountSectionChanges(pack, "Messages", nullptr), 1);
  EXPECT_EQ(CountSectionChanges(pack, "Tags", nullptr), 0);
}

}  // namespace
