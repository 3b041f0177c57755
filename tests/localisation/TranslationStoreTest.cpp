// Storing translated texts into a pack: the reshaping of typed texts after
// English (checked against an independent model in Python), the routing of
// control texts between a dialog and the shared "Fallback" dialog, the
// edited marks, and the round trip through the real pack file (saved,
// checked by xmllint and md5sum, loaded again).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguagePacks.h"
#include "localisation/TranslationStore.h"
#include "support/FakeWindowTexts.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

// A French pack as a translator starts it: a shared text, a dialog, a menu
// item, a message, an enumeration and a tag.
const char kFrenchPack[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ZarquelLanguagePack Language=\"FR\" Name=\"Fran\xC3\xA7" "ais\" Version=\"3\">\n"
    "\t<Dialogs>\n"
    "\t\t<Dialog ID=\"Fallback\">\n"
    "\t\t\t<C ID=\"btnOK\" T=\"D'accord\"/>\n"
    "\t\t</Dialog>\n"
    "\t\t<Dialog ID=\"Find\" Caption=\"Rechercher\">\n"
    "\t\t\t<C ID=\"txtFind\" T=\"&amp;Rechercher :\"/>\n"
    "\t\t</Dialog>\n"
    "\t</Dialogs>\n"
    "\t<MenuItems>\n"
    "\t\t<Item ID=\"File\" T=\"&amp;Fichier\"/>\n"
    "\t</MenuItems>\n"
    "\t<Messages>\n"
    "\t\t<M ID=\"txtColorMore\" T=\"Plus de couleurs...\"/>\n"
    "\t</Messages>\n"
    "\t<Enumerations>\n"
    "\t\t<Enum ID=\"EmotionalLink\">\n"
    "\t\t\t<E ID=\"Hate\" T=\"Haine\"/>\n"
    "\t\t\t<E ID=\"Plain\" T=\"\" Tip=\"Une relation simple\"/>\n"
    "\t\t</Enum>\n"
    "\t</Enumerations>\n"
    "\t<Tags>\n"
    "\t\t<Tag ID=\"Individual\" Singular=\"Individu\">\n"
    "\t\t\t<T ID=\"Name\" N=\"Nom complet\"/>\n"
    "\t\t</Tag>\n"
    "\t</Tags>\n"
    "</ZarquelLanguagePack>\n";

std::unique_ptr<CLanguageDictionary> StoreTestLoad(const std::string& bytes) {
  auto pack = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
  ErrorInfo errors;
  EXPECT_TRUE(pack->Load(bytes.data(), bytes.size(), errors)) << bytes.substr(0, 200);
  return pack;
}

std::string StoreTestShown(const char* text) { return text ? text : "<null>"; }

std::string StoreTestMd5(const std::string& path) { return RunCommand("md5sum " + ShellQuote(path)).output.substr(0, 32); }

// The chain of elements from a node up to the root, all marked.
bool StoreTestMarkedUpToRoot(const XmlNode* node) {
  for (; node; node = node->parent)
    if (!node->IsModified()) return false;
  return true;
}

struct NormalizeCase {
  const char* edited;
  const char* reference;
  const char* expected;  // null: no text
};

TEST(TranslationStoreTest, TypedTextsTakeTheShapeOfTheirEnglishText) {
  const std::string longText(10000, 'x');
  const NormalizeCase cases[] = {
      // The ellipsis follows English both ways.
      {"Enregistrer sous", "Save As...", "Enregistrer sous..."},
      {"Fermer...", "Close", "Fermer"},
      {"Ouvrir...", "Open...", "Ouvrir..."},
      {"...", "Close", ""},
      {"x", "...", "x..."},
      // Leading white space from English, the typed one dropped.
      {"Texte", " Text\n", " Texte\n"},
      {"Texte ", " Text\n", " Texte\n"},
      {"Texte\n", " Text\n", " Texte\n"},
      {"  \t Texte", "Text", "Texte"},
      {"Texte", "\t\v\f Text", "\t\v\f Texte"},
      // The trailing runs: kept when equal, replaced when not.
      {"Nom :\t", "Name:\t", "Nom :\t"},
      {"Nom : \r\n", "Name:\n", "Nom :\n"},
      {"Nom :\n\n", "Name:", "Nom :"},
      {"Fichier...\t", "File...\t", "Fichier...\t"},
      {"Fichier...  ", "File...", "Fichier..."},
      // A run never takes the text's first character.
      {"a\n", "\n", "\na"},
      {"\n", "x\n", "\n"},
      // Blanks only.
      {"   ", "Text", ""},
      {" \n", " x\n", " \n"},
      // Nothing typed, no reference.
      {"", "Close", nullptr},
      {nullptr, "Close", nullptr},
      {"  abc ", nullptr, "  abc "},
      // Bytes beyond ASCII pass untouched; a typographic ellipsis is not "...".
      {"\xC3\x96" "ffnen\xE2\x80\xA6", "Open...", "\xC3\x96" "ffnen\xE2\x80\xA6..."},
      // Long texts are kept whole.
      {longText.c_str(), "Text", longText.c_str()},
  };
  for (const NormalizeCase& c : cases) {
    const std::optional<std::string> got = NormalizeEditedText(c.edited, c.reference);
    SCOPED_TRACE(StoreTestShown(c.edited) + " | " + StoreTestShown(c.reference));
    if (!c.expected) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.expected);
    }
  }
}

std::string StoreTestHex(const std::optional<std::string>& text) {
  if (!text) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out = "=";
  for (unsigned char c : *text) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(TranslationStoreTest, ReshapingAgreesWithAnIndependentModel) {
  // Short strings over the characters the rule looks at, so that every
  // combination of runs, dots and blanks turns up.
  const char alphabet[] = {' ', '\t', '\n', '\r', '\v', '.', '.', 'a', 'b', '\xC3', '\xA9'};
  std::mt19937 random(20261214);
  auto make = [&]() -> std::optional<std::string> {
    const unsigned roll = random() % 20;
    if (roll == 0) return std::nullopt;
    std::string s;
    for (unsigned n = random() % 9; n > 0; --n) s.push_back(alphabet[random() % sizeof alphabet]);
    return s;
  };
  TempDir dir;
  std::string input, expected;
  for (int i = 0; i < 6000; ++i) {
    const auto edited = make(), reference = make();
    input += StoreTestHex(edited) + " " + StoreTestHex(reference) + "\n";
    expected += StoreTestHex(NormalizeEditedText(edited ? edited->c_str() : nullptr, reference ? reference->c_str() : nullptr)) +
                "\n";
  }
  WriteFile(dir / "pairs.txt", input);
  const std::string model = std::string(ZQ_SOURCE_DIR) + "/tests/localisation/edited_text_model.py";
  const auto result = RunCommand("python3 " + ShellQuote(model) + " < " + ShellQuote(dir / "pairs.txt"));
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 6000);
  // Line by line, so that a difference names its pair.
  size_t a = 0, b = 0, in = 0;
  for (int line = 0; line < 6000; ++line) {
    const size_t ea = expected.find('\n', a), eb = result.output.find('\n', b), ei = input.find('\n', in);
    ASSERT_EQ(expected.substr(a, ea - a), result.output.substr(b, eb - b)) << "pair " << input.substr(in, ei - in);
    a = ea + 1, b = eb + 1, in = ei + 1;
  }
}

TEST(TranslationStoreTest, SmallHelpers) {
  EXPECT_EQ(EndsWithDigit("Line 2"), 64);
  EXPECT_EQ(EndsWithDigit("2 lines"), 0);
  EXPECT_EQ(EndsWithDigit(""), 0);
  EXPECT_EQ(EndsWithDigit(nullptr), 0);
  EXPECT_EQ(EndsWithDigit("\xD9\xA3"), 0);  // an Arabic-Indic three is not an ASCII digit
  EXPECT_EQ(HasLineBreak("a\rb"), 1);
  EXPECT_EQ(HasLineBreak("a\nb"), 1);
  EXPECT_EQ(HasLineBreak("a\tb"), 0);
  EXPECT_EQ(HasLineBreak(nullptr), 0);
  EXPECT_STREQ(TextAttributeIf(true), "T");
  EXPECT_EQ(TextAttributeIf(false), nullptr);
}

TEST(TranslationStoreTest, ControlTextsGoToTheirDialogOrToTheSharedOne) {
  const CLanguageDictionary& english = DefaultDictionary();
  auto pack = StoreTestLoad(kFrenchPack);
  // A first text of a key several dialogs bind, with no shared text yet:
  // it becomes the shared text, visible through every dialog at once.
  XmlNode* browse =
      StoreControlTextValue(*pack, english, "FileExportGedcom", "btnBrowse", "Parcourir", false, true);
  ASSERT_NE(browse, nullptr);
  EXPECT_STREQ(browse->parent->GetAttribute("ID"), "Fallback");
  EXPECT_STREQ(browse->GetAttribute("T"), "Parcourir...");  // English "Browse..." has the ellipsis
  EXPECT_STREQ(pack->LookupDialogText("FileImport", "btnBrowse"), "Parcourir...");
  EXPECT_STREQ(pack->LookupDialogText("FileExportText", "btnBrowse"), "Parcourir...");
  // Stored again and again: one shared entry, the newest text.
  for (const char* typed : {"Feuilleter", "Chercher", "Parcourir"})
    StoreControlTextValue(*pack, english, "FileExportGedcom", "btnBrowse", typed, true, false);
  EXPECT_STREQ(pack->SharedControlText("btnBrowse"), "Parcourir...");
  int sharedBrowse = 0;
  for (const XmlNode* c = browse->parent->firstChild; c; c = c->next)
    sharedBrowse += c->FindAttribute("ID") && std::strcmp(c->GetAttribute("ID"), "btnBrowse") == 0;
  EXPECT_EQ(sharedBrowse, 1);

  // Now that a shared text exists, a dialog's own text stays its own and
  // leaves the shared one alone.
  XmlNode* own = StoreControlTextValue(*pack, english, "FileImport", "btnBrowse", "Choisir", false, true);
  EXPECT_STREQ(own->parent->GetAttribute("ID"), "FileImport");
  EXPECT_STREQ(pack->LookupDialogText("FileImport", "btnBrowse"), "Choisir...");
  EXPECT_STREQ(pack->LookupDialogText("FileExportText", "btnBrowse"), "Parcourir...");
  // A dialog's text equal to the shared one is stored empty, so the shared
  // one shows (and follows later changes of it).
  own = StoreControlTextValue(*pack, english, "FileImport", "btnBrowse", "Parcourir...", false, true);
  ASSERT_NE(own->FindAttribute("T"), nullptr);
  EXPECT_STREQ(own->GetAttribute("T"), "");
  StoreControlTextValue(*pack, english, "FileImport", "btnBrowse", "Naviguer", true, false);
  EXPECT_STREQ(pack->LookupDialogText("FileImport", "btnBrowse"), "Naviguer...");

  // Nothing typed: the empty text, and the lookups fall back to English.
  own = StoreControlTextValue(*pack, english, "Find", "txtFind", "", false, false);
  EXPECT_STREQ(own->GetAttribute("T"), "");
  EXPECT_STREQ(pack->LookupDialogText("Find", "txtFind"), "Find &what:");

  // Through a window as the editor hands it, whole.
  testsupport::FakeWindowTexts windows;
  const HWND editor = reinterpret_cast<HWND>(uintptr_t{0x5000});
  windows.texts[editor] = std::u16string(6000, u'\u00E9') + u"\U0001F600";
  own = StoreControlText(*pack, english, "Find", "txtFind", editor, false, false);
  std::string expected;
  for (int i = 0; i < 6000; ++i) expected += "\xC3\xA9";
  expected += "\xF0\x9F\x98\x80";
  EXPECT_EQ(StoreTestShown(own->GetAttribute("T")), expected);
}

TEST(TranslationStoreTest, AnUnchangedValueLeavesThePackUneditedAndItsFileAlone) {
  TempDir dir;
  const std::string path = dir / "FR.xml";
  WriteFile(path, kFrenchPack);
  const std::string before = StoreTestMd5(path);
  auto pack = StoreTestLoad(ReadFile(path));
  const CLanguageDictionary& english = DefaultDictionary();
  StoreControlTextValue(*pack, english, "Find", "txtFind", "&Rechercher :", false, false);
  StoreMenuItemAttrValue(*pack, english, "File", "T", "&Fichier");
  StoreMessageTextValue(*pack, english, "txtColorMore", "Plus de couleurs");  // the ellipsis comes back
  StoreEnumerationAttrValue(*pack, "EmotionalLink", "Hate", "T", "Haine");
  StoreTagTextValue(*pack, english, "Individual", "Name", "N", "Nom complet", false, false);
  StoreTagName(*pack, "Individual", u"Individu", false);
  StoreDialogCaption(*pack, "Find", u"Rechercher");
  EXPECT_FALSE(pack->IsEdited());
  EXPECT_EQ(SaveEditedPack(*pack, path.c_str()), 0u);
  EXPECT_EQ(StoreTestMd5(path), before);
  EXPECT_EQ(ReadFile(path), kFrenchPack);
}

TEST(TranslationStoreTest, EditedTextsSurviveTheSavedPack) {
  TempDir dir;
  const std::string path = dir / "FR.xml";
  WriteFile(path, kFrenchPack);
  const std::string before = StoreTestMd5(path);
  auto pack = StoreTestLoad(ReadFile(path));
  const CLanguageDictionary& english = DefaultDictionary();

  XmlNode* control = StoreControlTextValue(*pack, english, "Find", "txtFind", "Chercher &quoi :", false, false);
  EXPECT_TRUE(StoreTestMarkedUpToRoot(control));
  EXPECT_TRUE(pack->IsEdited());
  // Texts that the file must escape, break over lines or carry beyond the
  // basic plane, and a long one.
  const std::string hostile = "<a href=\"x\">&amp; 'b'</a>\tfin";
  std::string longMessage;
  for (int i = 0; i < 700; ++i) longMessage += "Ligne " + std::to_string(i) + " \xE2\x80\x94 \xF0\x9D\x84\x9E\n";
  longMessage += "fin";
  StoreMenuItemAttrValue(*pack, english, "Edit", "T", hostile.c_str());
  StoreMessageTextValue(*pack, english, "msgExportAlphabetMissing1", longMessage.c_str());
  StoreEnumerationAttrValue(*pack, "EmotionalLink", "Plain", "T", "  Simple  ");  // as typed
  StoreEnumerationAttrValue(*pack, "NewEnum", "NewValue", "Tip", "Nouveau");
  StoreTagTextValue(*pack, english, "Individual", "Birth.Date", "N", "Date de naissance", false, false);
  StoreTagTextValue(*pack, english, "Family", "GedcomKeyword", "N", "Mot-cl\xC3\xA9 Gedcom", false, true);
  StoreTagName(*pack, "Individual", u"Individus", true);
  StoreDialogCaption(*pack, "FileImport", u"Importer un fichier");

  EXPECT_EQ(SaveEditedPack(*pack, path.c_str()), 0u);
  EXPECT_FALSE(pack->IsEdited());
  EXPECT_NE(StoreTestMd5(path), before);
  const auto lint = RunCommand("xmllint --noout " + ShellQuote(path) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;

  auto again = StoreTestLoad(ReadFile(path));
  EXPECT_FALSE(again->IsEdited());
  EXPECT_EQ(StoreTestShown(again->LookupDialogText("Find", "txtFind")), "Chercher &quoi :");
  EXPECT_EQ(StoreTestShown(again->GetMenuItemAttr("Edit", "T")), hostile);
  EXPECT_EQ(StoreTestShown(again->GetMessage("msgExportAlphabetMissing1")), longMessage);
  EXPECT_EQ(StoreTestShown(again->EnumerationAttrOne("EmotionalLink", "Plain", "T")), "  Simple  ");
  EXPECT_EQ(StoreTestShown(again->EnumerationAttrOne("EmotionalLink", "Plain", "Tip")), "Une relation simple");
  EXPECT_EQ(StoreTestShown(again->EnumerationAttrOne("NewEnum", "NewValue", "Tip")), "Nouveau");
  EXPECT_EQ(StoreTestShown(again->TagTextOne("Individual", "Birth.Date", "N")), "Date de naissance");
  // The first text of a shared path went to the "Fallback" tag.
  EXPECT_EQ(StoreTestShown(again->TagTextOne("Fallback", "GedcomKeyword", "N")), "Mot-cl\xC3\xA9 Gedcom");
  EXPECT_EQ(StoreTestShown(again->GetTagAttr("Individual", "Plural")), "Individus");
  EXPECT_EQ(StoreTestShown(again->GetTagAttr("Individual", "Singular")), "Individu");
  EXPECT_EQ(StoreTestShown(again->LookupCaption("FileImport")), "Importer un fichier");
  // What was not touched is still there.
  EXPECT_EQ(StoreTestShown(again->SharedControlText("btnOK")), "D'accord");
  EXPECT_EQ(StoreTestShown(again->EnumerationAttrOne("EmotionalLink", "Hate", "T")), "Haine");

  // Saved and loaded again without a change: the same bytes.
  const std::string saved = ReadFile(path);
  StoreTagName(*again, "Individual", u"Individus", true);
  EXPECT_EQ(SaveEditedPack(*again, path.c_str()), 0u);
  EXPECT_EQ(ReadFile(path), saved);
}

TEST(TranslationStoreTest, AnEmptyDictionaryBecomesAPack) {
  CLanguageDictionary pack(&DefaultDictionary());
  const CLanguageDictionary& english = DefaultDictionary();
  EXPECT_EQ(FindDialogElement(pack, "Find"), nullptr);
  XmlNode* dialog = FindOrCreateDialogElement(pack, "Find");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FindDialogElement(pack, "find"), dialog);  // keys are case-blind
  StoreControlTextValue(pack, english, "Find", "chkSearchNames", "&Noms", false, false);
  EXPECT_TRUE(pack.IsEdited());
  TextBuffer text;
  pack.WriteText(text);
  auto loaded = StoreTestLoad(std::string(text.GetChars(), static_cast<size_t>(text.GetLength())));
  EXPECT_EQ(StoreTestShown(loaded->LookupDialogText("Find", "chkSearchNames")), "&Noms");
}

TEST(TranslationStoreTest, SharedKeysCountTheirOwners) {
  SharedKeyMap map;
  map.Add("btnBrowse", "FileImport");
  map.Add("btnBrowse", "Zeta");
  map.Add("btnBrowse", "alpha");
  map.Add("btnOK", "Find");
  EXPECT_EQ(map.Count("btnBrowse"), 3);
  EXPECT_EQ(map.Count("btnOK"), 1);
  EXPECT_EQ(map.Count("nothing"), 0);
  EXPECT_EQ(map.Count(nullptr), 0);
  ASSERT_NE(map.Owners("btnBrowse"), nullptr);
  EXPECT_EQ(map.Owners("btnBrowse")->front(), "alpha");  // newest first
  EXPECT_EQ(map.Describe("There are %d dialogs sharing control ID #A:\n", "btnOK"), "");
  EXPECT_EQ(map.Describe("There are %d dialogs sharing control ID #A:\n", "btnBrowse"),
            "There are 3 dialogs sharing control ID btnBrowse:\nalpha, FileImport, Zeta.");

  SharedKeyMap controls;
  const DialogBinding describing[] = {{"txtDescription", 10}, {"txtDescription3", 11}, {"msgOnly", 0x10001},
                                      {nullptr, 0}};
  const DialogTableRow first{990001, "TestDescribingOne", describing};
  const DialogTableRow second{990002, "TestDescribingTwo", describing};
  RegisterDialogRow(&first);
  RegisterDialogRow(&second);
  BuildControlKeyMap(controls);
  UnregisterDialogRow(first.resourceId);
  UnregisterDialogRow(second.resourceId);
  EXPECT_EQ(controls.Count("txtDescription"), 0);
  EXPECT_EQ(controls.Count("txtDescription3"), 0);
  EXPECT_EQ(controls.Count("msgOnly"), 2);  // message rows count as owners
  EXPECT_GE(controls.Count("btnBrowse"), 3);
  EXPECT_GE(controls.Count("btnOK"), 2);
}

TEST(TranslationStoreTest, TheDialogChooserCountsOwnAndSharedTexts) {
  const CLanguageDictionary& english = DefaultDictionary();
  auto pack = StoreTestLoad(kFrenchPack);
  const DialogBinding bindings[] = {{"btnOK", 1}, {"btnBrowse", 2}, {"txtFind", 3}, {nullptr, 0}};
  const DialogTableRow row{990003, "Find", bindings};
  RegisterDialogRow(&row);
  auto rows = DialogComboRows(pack.get(), english);
  int index = FindDialogComboRow(rows, 990003);
  ASSERT_GE(index, 0);
  // btnOK through the shared text, txtFind through its own; btnBrowse missing.
  EXPECT_EQ(rows[index].key, "Find");
  EXPECT_EQ(rows[index].englishCaption, "Find");
  EXPECT_EQ(rows[index].currentCaption, "Rechercher");
  EXPECT_EQ(rows[index].missing, "1 missing");
  EXPECT_EQ(rows[index].progress, "2/3");
  // An own text stored empty because it repeats the shared one still counts.
  StoreControlTextValue(*pack, english, "FileImport", "btnBrowse", "Parcourir", true, false);
  StoreControlTextValue(*pack, english, "Find", "btnBrowse", "Parcourir...", false, false);
  rows = DialogComboRows(pack.get(), english);
  index = FindDialogComboRow(rows, 990003);
  UnregisterDialogRow(row.resourceId);
  EXPECT_EQ(rows[index].missing, "");
  EXPECT_EQ(rows[index].progress, "3/3");
  // Without a pack nothing is translated; a number nobody has is not found.
  rows = DialogComboRows(nullptr, english);
  EXPECT_EQ(FindDialogComboRow(rows, 990003), -1);
  const int find = FindDialogComboRow(rows, 215);
  ASSERT_GE(find, 0);
  EXPECT_EQ(rows[find].progress, "0/" + std::to_string(rows[find].total));
}

TEST(TranslationStoreTest, TheEnumerationChooserFollowsEnglishOrder) {
  const CLanguageDictionary& english = DefaultDictionary();
  auto pack = StoreTestLoad(kFrenchPack);
  const auto rows = EnumerationComboRows(pack.get(), english, "EmotionalLink", "Tip");
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0].id, "Plain");
  EXPECT_EQ(rows[0].text, "Plain / Normal");           // the pack's text is empty
  EXPECT_EQ(rows[0].second, "Une relation simple");    // its tip is not
  const auto hate = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "Hate"; });
  ASSERT_NE(hate, rows.end());
  EXPECT_EQ(hate->text, "Haine");
  EXPECT_EQ(hate->second, "Strong hostility between the two");
  EXPECT_TRUE(EnumerationComboRows(pack.get(), english, "NoSuchEnumeration", nullptr).empty());
  // A value only the pack has is not offered: English decides the values.
  StoreEnumerationAttrValue(*pack, "EmotionalLink", "Invented", "T", "Invent\xC3\xA9");
  const auto after = EnumerationComboRows(pack.get(), english, "EmotionalLink", nullptr);
  EXPECT_EQ(after.size(), rows.size());
  EXPECT_TRUE(after[0].second.empty());
}

TEST(TranslationStoreTest, AFailedSaveKeepsTheEdits) {
  TempDir dir;
  auto pack = StoreTestLoad(kFrenchPack);
  StoreMenuItemAttrValue(*pack, DefaultDictionary(), "File", "T", "&Dossier");
  // A folder where the file should be.
  const std::string path = dir / "FR.xml";
  std::filesystem::create_directories(path);
  EXPECT_NE(SaveEditedPack(*pack, path.c_str()), 0u);
  EXPECT_TRUE(pack->IsEdited());
  std::filesystem::remove(path);
  EXPECT_EQ(SaveEditedPack(*pack, path.c_str()), 0u);
  EXPECT_EQ(StoreTestShown(StoreTestLoad(ReadFile(path))->GetMenuItemAttr("File", "T")), "&Dossier");
}

}  // namespace

namespace {

TEST(TranslationStoreTest, EveryStoreReadsTheEditorWindowWhole) {
  const CLanguageDictionary& english = DefaultDictionary();
  auto pack = StoreTestLoad(kFrenchPack);
  testsupport::FakeWindowTexts windows;
  const HWND editor = reinterpret_cast<HWND>(uintptr_t{0x6000});
  // Longer than any cap a form could have had, with a character beyond the
  // basic plane at the end, where a cut would split its pair.
  std::u16string typed;
  for (int i = 0; i < 2500; ++i) typed += u"Zeile ";
  typed += u"\U0001D11E";
  windows.texts[editor] = typed;
  const std::string whole = U16ToUtf8(typed);
  struct Case {
    const char* what;
    std::function<const char*()> store;
  };
  const Case cases[] = {
      {"menu item",
       [&] { return StoreMenuItemAttr(*pack, english, "View", "S", editor)->GetAttribute("S"); }},
      {"message", [&] { return StoreMessageText(*pack, english, "msgEmailInvalid", editor)->GetAttribute("T"); }},
      {"enumeration",
       [&] { return StoreEnumerationAttr(*pack, "EmotionalLink", "Harmony", "Tip", editor)->GetAttribute("Tip"); }},
      {"tag text",
       [&] { return StoreTagText(*pack, english, "Individual", "Gender", "D", editor, false, false)->GetAttribute("D"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* stored = c.store();
    ASSERT_NE(stored, nullptr);
    // Reshaped after English where English has a text; whole in any case.
    EXPECT_EQ(std::string(stored).substr(0, whole.size()), whole);
  }
  // A tag's name as typed, whole.
  StoreTagName(*pack, "Family", typed.c_str(), false);
  EXPECT_EQ(StoreTestShown(pack->GetTagAttr("Family", "Singular")), whole);
}

TEST(TranslationStoreTest, HostilePacksAreRefusedAndStoresStartAFreshOne) {
  // Nesting deeper than the parser takes, and a root that is no pack.
  std::string deep = "<ZarquelLanguagePack>";
  for (int i = 0; i < 12000; ++i) deep += "<a>";
  const std::string notAPack = "<?xml version=\"1.0\"?><Something/>";
  for (const std::string& bytes : {deep, notAPack}) {
    CLanguageDictionary pack(&DefaultDictionary());
    ErrorInfo errors;
    EXPECT_FALSE(pack.Load(bytes.data(), bytes.size(), errors));
    EXPECT_TRUE(pack.IsEmpty());
    // What the translator types still lands in a pack of its own.
    StoreMessageTextValue(pack, DefaultDictionary(), "msgEmailInvalid", "Adresse invalide");
    EXPECT_EQ(StoreTestShown(pack.GetMessage("msgEmailInvalid")), "Adresse invalide");
    TextBuffer text;
    pack.WriteText(text);
    EXPECT_EQ(StoreTestLoad(std::string(text.GetChars(), static_cast<size_t>(text.GetLength())))->GetCode(), std::string());
  }
  // Null keys change nothing and do not crash.
  auto pack = StoreTestLoad(kFrenchPack);
  EXPECT_EQ(StoreControlTextValue(*pack, DefaultDictionary(), nullptr, "btnOK", "x", false, false), nullptr);
  EXPECT_EQ(StoreMenuItemAttrValue(*pack, DefaultDictionary(), "File", nullptr, "x"), nullptr);
  EXPECT_EQ(StoreTagName(*pack, nullptr, u"x", true), nullptr);
  EXPECT_FALSE(pack->IsEdited());
}

}  // namespace

namespace {

TEST(TranslationStoreTest, APackWithAByteOrderMarkIsSavedWithItsDeclarationFirst) {
  TempDir dir;
  const std::string path = dir / "FR.xml";
  WriteFile(path, std::string("\xEF\xBB\xBF") + kFrenchPack);
  auto pack = StoreTestLoad(ReadFile(path));
  StoreMessageTextValue(*pack, DefaultDictionary(), "txtColorMore", "Autres couleurs");
  ASSERT_EQ(SaveEditedPack(*pack, path.c_str()), 0u);
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved.substr(0, 5), "<?xml");
  const auto lint = RunCommand("xmllint --noout " + ShellQuote(path) + " 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_EQ(StoreTestShown(StoreTestLoad(saved)->GetMessage("txtColorMore")), "Autres couleurs...");
}

}  // namespace
