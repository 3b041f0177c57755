// The dictionary and its lookups, the language table, the tables that bind
// numbers to keys, and menu texts cleaned for other uses.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/services/Messages.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/LanguageTable.h"
#include "localisation/Translation.h"
#include "localisation/TranslationTables.h"
#include "support/FakeLanguagePack.h"

namespace {

// Turns a null into the visible text "(null)", since building a std::string from a null pointer is
// undefined. Comparisons can then tell a lookup that found nothing from one that returned an empty
// text.
std::string Text(const char* utf8) { return utf8 ? utf8 : "(null)"; }

// Two dictionaries chained like the current language in front of English.
class DictionaryChainTest : public testing::Test {
 protected:
  // english_ is declared before french_ and so destroyed after it, which keeps the fallback
  // pointer set at the end valid for as long as french_ exists.
  void SetUp() override {
    Load(english_, R"(<ZarquelLanguagePack Language="EN">
      <Dialogs>
        <Dialog ID="Fallback"><C ID="btnOK" T="OK"/><C ID="btnHelp" T="Help"/></Dialog>
        <Dialog ID="Find" Caption="Find"><C ID="btnOK" T="Find Now"/><C ID="txtWhat" T="Find what:"/></Dialog>
      </Dialogs>
      <Enumerations><Enum ID="Gender"><E ID="M" T="Male" Tip="A man"/><E ID="F" T="Female"/></Enum></Enumerations>
      <Tags>
        <Tag ID="Fallback"><T ID="Name" N="Name" D="The name"/><T ID="Notes" N="Notes"/></Tag>
        <Tag ID="Individuals" Singular="Individual" Plural="Individuals"><T ID="Name" N="Full name"/></Tag>
      </Tags>
      <MenuItems><Item ID="FileNew" T="&amp;New" A="Ctrl+N" S="Create"/></MenuItems>
      <Messages><M ID="txtShowAll" T="Show All"/></Messages>
    </ZarquelLanguagePack>)");
    // The gaps and spellings here drive the tests: an empty btnHelp and Caption, no btnOK of its
    // own in Find, no "F" in Gender, no Messages, and identifiers in another case than the English
    // ones.
    Load(french_, R"(<ZarquelLanguagePack Language="FR" Version="12">
      <Dialogs>
        <Dialog ID="fallback"><C ID="BTNOK" T="Valider"/><C ID="btnHelp" T=""/></Dialog>
        <Dialog ID="Find" Caption=""><C ID="txtWhat" T="Rechercher :"/></Dialog>
      </Dialogs>
      <Enumerations><Enum ID="Gender"><E ID="M" T="Homme"/></Enum></Enumerations>
      <Tags><Tag ID="Fallback"><T ID="Notes" N="Remarques"/></Tag><Tag ID="Individuals" Plural="Individus"/></Tags>
      <MenuItems><Item ID="filenew" T="&amp;Nouveau"/></MenuItems>
    </ZarquelLanguagePack>)");
    french_.SetFallback(&english_);
  }
  // ASSERT_TRUE returns from the function it stands in, which is why this one returns void. After
  // a failed load SetUp still runs on, but gtest then skips the test body.
  static void Load(CLanguageDictionary& d, const std::string& xml) {
    ErrorInfo errors;
    ASSERT_TRUE(d.Load(xml.data(), xml.size(), errors));
  }
  CLanguageDictionary english_;
  CLanguageDictionary french_;
};

// For Find and btnOK the search goes through the French Find dialog, which lacks it, then the
// French Fallback, whose BTNOK holds "Valider". The English "Find Now" is not reached. Identifiers
// match without regard to case.
TEST_F(DictionaryChainTest, EachLookupTakesTheFirstNonEmptyTextAlongTheChain) {
  EXPECT_EQ(french_.GetVersion(), 12);
  // A pack without a Version attribute counts as version 0.
  EXPECT_EQ(english_.GetVersion(), 0);
  // The pack's shared "Fallback" text comes before the English dialog's own.
  EXPECT_EQ(Text(french_.LookupDialogText("Find", "btnOK")), "Valider");
  // Within one dictionary the dialog's own text comes before the shared one: "Find Now", not the
  // "OK" of Fallback.
  EXPECT_EQ(Text(english_.LookupDialogText("Find", "btnOK")), "Find Now");
  EXPECT_EQ(Text(french_.LookupDialogText("FIND", "txtWhat")), "Rechercher :");
  // The French Fallback has btnHelp with an empty T and the English Find has none, so the search
  // ends at the English Fallback.
  EXPECT_EQ(Text(french_.LookupDialogText("Find", "btnHelp")), "Help");  // empty counts as missing
  EXPECT_EQ(Text(french_.LookupDialogText("NoDialog", "btnOK")), "Valider");
  // Null is returned once both dictionaries, with their Fallback dialogs, have nothing under the
  // key.
  EXPECT_EQ(french_.LookupDialogText("Find", "txtNothing"), nullptr);
  EXPECT_EQ(Text(french_.LookupCaption("Find")), "Find");
  EXPECT_EQ(Text(french_.GetMenuItemAttr("FileNew", "T")), "&Nouveau");
  // Attributes are searched one by one, not item by item: the French item supplies T, but having
  // no A it lets the English accelerator through.
  EXPECT_EQ(Text(french_.GetMenuItemAttr("FileNew", "A")), "Ctrl+N");
  EXPECT_EQ(Text(french_.GetMessage("txtShowAll")), "Show All");
  EXPECT_EQ(Text(french_.GetEnumerationAttr("Gender", "M", "T")), "Homme");
  EXPECT_EQ(Text(french_.GetEnumerationAttr("Gender", "F", "T")), "Female");
  // The same holds inside an enumeration: "Homme" comes from the French entry, its missing Tip
  // from the English one.
  EXPECT_EQ(Text(french_.GetEnumerationAttr("Gender", "M", "Tip")), "A man");
  // The French Individuals tag has no texts and the French Fallback has no Name, so the English
  // Individuals tag answers, ahead of the English Fallback's "Name".
  EXPECT_EQ(Text(french_.GetTagText("Individuals", "Name", "N", true)), "Full name");
  EXPECT_EQ(Text(french_.GetTagText("Individuals", "Notes", "N", true)), "Remarques");
  // With false as the last argument the Fallback tags are left out. Notes stands nowhere else, so
  // the result is null where the call above found "Remarques".
  EXPECT_EQ(french_.GetTagText("Individuals", "Notes", "N", false), nullptr);
  // The English entry for Name under Individuals exists but has no D, and the search goes on to
  // the Fallback tag for that attribute.
  EXPECT_EQ(Text(french_.GetTagText("Individuals", "Name", "D", true)), "The name");
  EXPECT_EQ(Text(french_.GetTagAttr("Individuals", "Plural")), "Individus");
  EXPECT_EQ(Text(french_.GetTagAttr("Individuals", "Singular")), "Individual");
}

// Clear drops the texts but keeps the link to the fallback, so lookups still reach English.
// IsEmpty speaks of the dictionary's own content, not of the chain.
TEST_F(DictionaryChainTest, AnEmptiedDictionaryPassesEveryLookupOn) {
  french_.Clear();
  EXPECT_TRUE(french_.IsEmpty());
  EXPECT_EQ(Text(french_.LookupDialogText("Find", "btnOK")), "Find Now");
  EXPECT_EQ(Text(french_.GetEnumerationAttr("Gender", "M", "T")), "Male");
}

TEST(LanguageDictionary, RefusesWhatIsNotAWholePack) {
  const std::string whole = "<ZarquelLanguagePack><Messages><M ID=\"a\" T=\"b\"/></Messages></ZarquelLanguagePack>";
  // In order: the final ">" cut off, a cut inside the M tag after its ID, a wrong closing element,
  // a foreign root, no text, and a second root after a complete first one.
  const std::string refused[] = {whole.substr(0, whole.size() - 1), whole.substr(0, 40), "<a><b></a>",
                                 "<Other/>", "", "<ZarquelLanguagePack/><Second/>"};
  for (const std::string& bytes : refused) {
    CLanguageDictionary d;
    ErrorInfo errors;
    EXPECT_FALSE(d.Load(bytes.data(), bytes.size(), errors)) << bytes;
    EXPECT_TRUE(d.IsEmpty());
    // Code 0 means no error, so a refusal has to leave another code behind besides returning
    // false.
    EXPECT_NE(errors.GetCode(), 0u) << bytes;
  }
  CLanguageDictionary d;
  ErrorInfo errors;
  ASSERT_TRUE(d.Load(whole.data(), whole.size(), errors));
  // The pack spells the key "a", and the lookup with "A" finds it: message keys ignore case too.
  EXPECT_EQ(Text(d.GetMessage("A")), "b");
  // The digest is that of the bytes.
  EXPECT_EQ(d.GetDigest(), CMD5::Of(whole.data(), whole.size()));
  // Packs saved by other editors: a UTF-8 byte-order mark, or UTF-16.
  const std::string bom = "\xEF\xBB\xBF" + whole;
  ASSERT_TRUE(d.Load(bom.data(), bom.size(), errors));
  EXPECT_EQ(Text(d.GetMessage("a")), "b");
  std::string utf16 = "\xFF\xFE";
  // Each character gets a zero byte after it, which is little-endian UTF-16 as long as the text is
  // ASCII. The braces matter: std::string(c, '\0') would build a run of c zero bytes instead of
  // the pair.
  for (char c : whole) utf16 += std::string{c, '\0'};
  ASSERT_TRUE(d.Load(utf16.data(), utf16.size(), errors));
  EXPECT_EQ(Text(d.GetMessage("a")), "b");
  // The code is stored in upper case and cut to 31 characters, so the stored name ends in the
  // middle of "than".
  d.SetCode("pt-br-and-a-much-longer-name-than-allowed");
  EXPECT_STREQ(d.GetCode(), "PT-BR-AND-A-MUCH-LONGER-NAME-TH");
}

TEST(LanguageTable, RowsCodesAndNames) {
  const auto table = LanguageTable();
  ASSERT_EQ(table.size(), 145u);
  std::set<std::string> codes;
  // The insert reports false for a code already seen, so a duplicate row fails and is named. The
  // set compares exactly, so codes differing in case alone would count as two.
  for (const LanguageInfo& row : table) EXPECT_TRUE(codes.insert(row.code).second) << row.code;
  EXPECT_STREQ(table.front().code, "AB");
  EXPECT_STREQ(table.back().code, "ZU");
  const LanguageInfo* en = FindLanguage("en");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->codePage, 1252);
  EXPECT_EQ(en->primaryLanguage, 0x09);
  EXPECT_EQ(FindLanguage("AR")->codePage, 1256);
  // Chinese has two rows: CN with the code page of simplified characters and ZH with that of
  // traditional ones.
  EXPECT_EQ(FindLanguage("cn")->codePage, 936);
  EXPECT_EQ(FindLanguage("ZH")->codePage, 950);
  EXPECT_EQ(FindLanguage("TE")->codePage, 57005);
  // A language without a Windows code page or language number still has a row. It carries the two
  // "no" constants, while an unknown code such as XX gives a null row.
  EXPECT_EQ(FindLanguage("AB")->codePage, kNoCodePage);
  EXPECT_EQ(FindLanguage("AB")->primaryLanguage, kNoPrimaryLanguage);
  EXPECT_EQ(FindLanguage("SR-Latn-SP")->codePage, 1250);
  EXPECT_EQ(FindLanguage("XX"), nullptr);

  // The low ten bits of a language identifier are the primary language. 1046 is 0x0416 and 2070 is
  // 0x0816, both with primary 0x16, so the bits above must tell Brazil from Portugal.
  EXPECT_STREQ(LanguageCodeFromLangId(1046), "PT-BR");
  EXPECT_STREQ(LanguageCodeFromLangId(2070), "PT-PT");
  EXPECT_STREQ(LanguageCodeFromLangId(0x040C), "FR");
  EXPECT_STREQ(LanguageCodeFromLangId(0x0C0C), "FR");  // French (Canada): the primary language
  EXPECT_STREQ(LanguageCodeFromLangId(0x0804), "CN");  // the first row of Chinese
  // Croatian shares its primary language number 0x1A with Serbian, so here too the whole
  // identifier decides.
  EXPECT_STREQ(LanguageCodeFromLangId(0x041A), "HR");
  EXPECT_EQ(LanguageCodeFromLangId(0x3FF), nullptr);

  struct Locale {
    const char* locale;
    const char* code;
  };
  // The country can choose the row, as for zh_TW and zh_CN, and so can a modifier such as
  // "@latin". An encoding after the dot does not stop the match. Names without a language, such as
  // "C" and the empty one, and unknown languages give null.
  const Locale locales[] = {{"fr_CA.UTF-8", "FR"},   {"pt_BR.UTF-8", "PT-BR"}, {"pt_PT", "PT-PT"},
                            {"zh_TW.UTF-8", "ZH"},   {"zh_CN", "CN"},          {"sr_RS@latin", "SR-Latn-SP"},
                            {"sr_BA", "SR-Cyrl-BA"}, {"nb_NO.UTF-8", "NO"},    {"he_IL", "HE"},
                            {"en_GB.UTF-8", "EN"},   {"C", nullptr},           {"POSIX", nullptr},
                            {"", nullptr},           {"xx_YY", nullptr}};
  for (const Locale& l : locales) {
    const char* code = LanguageCodeFromLocale(l.locale);
    if (l.code) { EXPECT_STREQ(code, l.code) << l.locale; }
    else { EXPECT_EQ(code, nullptr) << l.locale; }
  }

  EXPECT_EQ(LanguageDisplayName("FR"), "French");
  // The literal is split after \xA7 because a hex escape takes in as many hex digits as follow,
  // and the "a" of "ais" is one.
  EXPECT_EQ(LanguageDisplayName("FR", kLanguageNameSlash), "French / Fran\xC3\xA7" "ais");
  // Flags combine: one picks the parentheses, the other puts the native name in front. The code is
  // found in lower case as well.
  EXPECT_EQ(LanguageDisplayName("fr", kLanguageNameParens | kLanguageNameNativeFirst), "Fran\xC3\xA7" "ais (French)");
  EXPECT_EQ(LanguageDisplayName("FR", kLanguageNameNative), "Fran\xC3\xA7" "ais");
  EXPECT_EQ(LanguageDisplayName("EN", kLanguageNameSlash), "English");  // the names are the same
  // A code that is not in the table is returned as it was given, so the caller has something to
  // show.
  EXPECT_EQ(LanguageDisplayName("Klingon", kLanguageNameSlash), "Klingon");
}

TEST(TranslationTables, DialogsBindingsAndCommands) {
  EXPECT_EQ(DialogTable().size(), 90u);  // 88 dialogs, the shared texts and the error codes
  std::set<uint32_t> ids;
  std::set<std::string> keys;
  // Rows are looked up by number and by key, so a duplicate of either would make one of the
  // lookups ambiguous.
  for (const DialogTableRow& row : DialogTable()) {
    EXPECT_TRUE(ids.insert(row.resourceId).second) << row.key;
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  }
  EXPECT_STREQ(FindDialogRow(150)->key, "IndividualGeneral");
  EXPECT_STREQ(FindDialogRow(109)->key, "GridPickText");
  EXPECT_EQ(FindDialogRowByKey("reportgenerator")->resourceId, 156u);
  const DialogTableRow* import = FindDialogRow(102);
  ASSERT_NE(import, nullptr);
  // One binding table holds both kinds of row: messages have numbers with the bit 0x10000 set, as
  // here, and controls have plain ones such as 2207.
  EXPECT_STREQ(FindBindingRow(*import, 0x10463)->key, "msgMissingFileName");
  EXPECT_STREQ(FindBindingRow(*import, 2207)->key, "txtFileName");
  EXPECT_EQ(FindBindingRow(*import, 9999), nullptr);

  EXPECT_STREQ(FindCommandRow(57600)->key, "FileNew");
  EXPECT_STREQ(FindCommandRow(0x793D)->key, "Undo0");
  EXPECT_EQ(FindCommandRow(0), nullptr);  // popup headers are no commands
  // The exact lookup compares the whole number. 0x208793C and 0x793C agree in their low 16 bits,
  // yet just the first finds Redo0.
  EXPECT_STREQ(FindCommandRowExact(0x208793C)->key, "Redo0");
  EXPECT_EQ(FindCommandRowExact(0x793C), nullptr);
}

TEST(MessageIdentifiers, GeneralAndDialogMessages) {
  // The general table compares the whole identifier, phrase bit included.
  EXPECT_STREQ(GetMessageText(14), "");
  // 0x2000E is 14 with the phrase bit 0x20000 added. The plain 14 above gives an empty text, so
  // callers must pass the bit along.
  EXPECT_NE(std::string(GetMessageText(0x2000E)), "");
  // A dialog message: the dialog by resource, the row in its binding table.
  EXPECT_EQ(std::string(GetMessageText((156u << 20) | 0x104AF)),
            "Invalid encoding '{0}' in placeholder {1} of message {2}.");
  EXPECT_STREQ(GetMessageKey((156u << 20) | 0x104AF), "logInvalidEncoding2");
  // The dialog number sits above bit 20 and the binding number below it: 102 selects the import
  // dialog and 0x10463 its row msgMissingFileName, whose text is returned.
  EXPECT_EQ(std::string(GetMessageText((102u << 20) | 0x10463)), "Please enter the name of the file to import.");
  // A known dialog without such a row and, below, an unknown dialog both give an empty text, not
  // null, so the result can be used as a string at once.
  EXPECT_STREQ(GetMessageText((102u << 20) | 0x10464), "");
  EXPECT_STREQ(GetMessageText(0x7FF00001), "");

  TextBuffer buffer;
  // The description names the key and the dialog and then repeats the given text as it stands; the
  // placeholder {0&Q} is not filled in.
  DescribeMessageSource(buffer, (156u << 20) | 0x104AF, u"bad {0&Q}");
  EXPECT_EQ(std::u16string(buffer.GetWideChars()), u"logInvalidEncoding2 from dialog ReportGenerator: bad {0&Q}");
  buffer.Clear();
  // No row matches, so the numbers are shown instead. The message bit is taken off first: 0x10001
  // appears as 1, and the upper bits give 156.
  DescribeMessageSource(buffer, (156u << 20) | 0x10001, u"t");
  EXPECT_EQ(std::u16string(buffer.GetWideChars()), u"### Internal error: message ID=1 from dialog 156 missing!\nt");
  buffer.Clear();
  // 24 has nothing above bit 20, so the dialog is reported as 0.
  DescribeMessageSource(buffer, 24, u"t");
  EXPECT_EQ(std::u16string(buffer.GetWideChars()), u"### Internal error: message ID=24 from dialog 0 missing!\nt");
}

TEST(MenuTexts, StripMenuMarkup) {
  struct Case {
    const char16_t* text;
    uint32_t flags;
    const char16_t* expected;
  };
  // A single "&" is dropped and a double one becomes one. Periods go just as a group of three and
  // with kStripEllipsis, so "1.2" survives. Removing {0} leaves the space before it. A text that
  // ends up empty is replaced by "<missing text>".
  const Case cases[] = {
      {u"&Save As...", kStripEllipsis, u"Save As"},
      {u"&Save As...", 0, u"Save As..."},
      {u"A&&B", 0, u"A&B"},
      {u"Version 1.2", kStripEllipsis, u"Version 1.2"},
      {u"...", kStripEllipsis, u"..."},  // not after the first character
      {u"Open {0}", 0, u"Open "},
      {u"Open {0}", kStripKeepPlaceholder, u"Open {0}"},
      {u"{1} stays", 0, u"{1} stays"},
      {u"", 0, u"<missing text>"},
      {u"&", 0, u"<missing text>"},
  };
  for (const Case& c : cases) {
    // StripMenuMarkup works in place, so the case's text is copied first and stays available for
    // the failure message.
    std::u16string text = c.text;
    StripMenuMarkup(text, c.flags);
    EXPECT_EQ(text, c.expected) << U16ToUtf8(c.text);
  }
  // The accelerator follows the cleaned label after two spaces, in parentheses. A null or an empty
  // accelerator adds nothing, as the next two calls show.
  EXPECT_EQ(FormatCommandLabel("&Open...", "Ctrl+O", kStripEllipsis), u"Open  (Ctrl+O)");
  EXPECT_EQ(FormatCommandLabel("&Undo {0}", nullptr, kStripKeepPlaceholder), u"Undo {0}");
  EXPECT_EQ(FormatCommandLabel(nullptr, "", 0), u"<missing text>");
}

TEST(MenuTexts, CommandTextsInEnglish) {
  // The current dictionary is shared by the whole program and outlasts a test. Setting null makes
  // the results here independent of a pack left by another test.
  SetCurrentDictionary(nullptr);
  EXPECT_EQ(std::u16string(GetCommandLabel(57601)), u"Open");
  EXPECT_EQ(std::u16string(GetCommandLabel(65300)), u"Activate Window");
  EXPECT_EQ(std::u16string(GetCommandLabel(4)), u"<missing text>");
  const char* accelerator = nullptr;
  // Unlike the label functions, this returns the text with its "&" and hands the accelerator back
  // through the pointer.
  EXPECT_EQ(Text(GetMenuItemTextAndHint("FileNew", &accelerator)), "&New");
  EXPECT_EQ(Text(accelerator), "Ctrl+N");
  EXPECT_EQ(Text(GetMenuItemStatusText("FileSave")), "Save the active document");
  // An item without an accelerator gives null, which Text shows as "(null)"; an empty enumeration
  // value, below, gives an empty text instead.
  EXPECT_EQ(Text(GetMenuItemAccelerator("FileSaveAs")), "(null)");
  EXPECT_EQ(Text(GetEnumerationText("Gender", "")), "");
}

}  // namespace

namespace {

// Property names and descriptions asked through the message texts' sections
// come from the tags of the pack.
TEST(PropertyTexts, ComeFromTheTagsOfThePack) {
  auto pack = std::make_unique<CLanguageDictionary>();
  const std::string xml = R"(<ZarquelLanguagePack><Tags>
      <Tag ID="Fallback"><T ID="GedcomKeyword" N="Mot-clef" D="Le mot-clef"/></Tag>
      <Tag ID="Individual"><T ID="Birth.Date" N="Date de naissance"/></Tag>
    </Tags></ZarquelLanguagePack>)";
  ErrorInfo errors;
  ASSERT_TRUE(pack->Load(xml.data(), xml.size(), errors));
  // Ownership passes to the language layer here and pack is null afterwards, so the checks below
  // go through the global functions.
  SetCurrentDictionary(std::move(pack));
  // The key is split at its first period: the tag is Individual and the entry "Birth.Date", whose
  // own period stays part of the identifier.
  EXPECT_EQ(Text(GetDictionaryText("Properties", "Individual.Birth.Date")), "Date de naissance");
  EXPECT_EQ(Text(GetDictionaryText("Properties", "Individual.GedcomKeyword")), "Mot-clef");
  // A key without a period is looked up in the Fallback tag. The section picks the attribute:
  // Properties reads N, PropertyDescriptions reads D.
  EXPECT_EQ(Text(GetDictionaryText("PropertyDescriptions", "GedcomKeyword")), "Le mot-clef");
  // The entry has a name but no D. The result is null, and the name is not offered in place of the
  // description.
  EXPECT_EQ(GetDictionaryText("PropertyDescriptions", "Individual.Birth.Date"), nullptr);
  EXPECT_EQ(Text(GetTagText("Individual", "GedcomKeyword", "N")), "Mot-clef");
  EXPECT_EQ(GetTagText("Individual", "GedcomKeyword", "N", false), nullptr);
  // Puts English back for the tests that follow. The one assertion that can leave this test early
  // stands before the pack is installed, so this line is reached whenever the pack was.
  SetCurrentDictionary(nullptr);
}

}  // namespace

namespace {

// Dialogs defined at run time join the table; their texts come from the
// packs like any other's, and a registered row hides a static one.
TEST(TranslationTables, RegisteredDialogs) {
  // The row and its bindings are handed over by address, and static storage keeps them valid for
  // as long as they are registered. The {nullptr, 0} entry ends the list, since no count is given.
  static const DialogBinding kBindings[] = {{"txtName", 1001}, {"msgNameMissing", 0x10004}, {nullptr, 0}};
  // Template numbers have 12 bits in message identifiers.
  static const DialogTableRow kRow = {4001, "TestTranslation", kBindings};
  // The 12 bits allow numbers up to 4095, so 4001 fits.
  RegisterDialogRow(&kRow);
  {
    // The fake pack answers for as long as it is in scope. The inner block ends it before the
    // check that English has no text for this dialog.
    testsupport::FakeLanguagePack pack;
    // The fake's keys are the dialog number and the text key; number 0 stands for the shared
    // texts. btnOK is not among the dialog's bindings and is found there.
    pack.texts = {{"4001|txtName", "Nom"}, {"4001|msgNameMissing", "Le nom manque"}, {"0|btnOK", "D'accord"}};
    EXPECT_EQ(Text(GetDialogText(4001, "txtName")), "Nom");
    EXPECT_EQ(Text(GetDialogText(4001, "btnOK")), "D'accord");
    // The identifier leads to dialog 4001, its binding 0x10004 to the key msgNameMissing, and that
    // key to the pack's text.
    EXPECT_EQ(Text(GetMessageText((4001u << 20) | 0x10004)), "Le nom manque");
    pack.texts["Dialogs|TestTranslation"] = "Essai";
    EXPECT_EQ(Text(GetDialogCaptionByKey("testtranslation")), "Essai");
  }
  EXPECT_EQ(GetDialogText(4001, "txtName"), nullptr);  // English has none
  // Once the row is gone, neither the number nor a message identifier built from it leads
  // anywhere: the row is null and the message text empty.
  UnregisterDialogRow(4001);
  EXPECT_EQ(FindDialogRow(4001), nullptr);
  EXPECT_STREQ(GetMessageText((4001u << 20) | 0x10004), "");
  EXPECT_STREQ(kSheetButtonBindings[2].key, "btnHelp");
}

}  // namespace


namespace {

TEST(CommandPrompts, EachRangeFindsItsText) {
  SetCurrentDictionary(nullptr);
  // The context starts without callbacks. Prompts that depend on a document then report false and
  // leave the output empty, so callers need not set callbacks they cannot serve.
  CommandPromptContext context;
  std::u16string out;
  // Without a document, the properties and pages have no prompt.
  EXPECT_FALSE(CommandPromptText(5003, 0, context, out));
  EXPECT_FALSE(CommandPromptText(10003, 0, context, out));
  EXPECT_TRUE(out.empty());

  // The callback receives the offset in the range: 5003 asks for number 3, and 5004 for number 4,
  // which is refused here. Key and name are joined as "Birth.Date: Date of Birth".
  context.individualProperty = [](int32_t n, std::string& key, std::string& name) {
    if (n != 3) return false;
    key = "Birth.Date";
    name = "Date of Birth";
    return true;
  };
  context.recentFile = [](int32_t n, std::u16string& path) {
    // The stored path begins with a colon, which the prompt leaves out. Command 57617 asks for
    // number 1, so numbering starts at 0 with 57616.
    path = n == 1 ? u":/home/ann/tree.zql" : u"";
    return n == 1;
  };
  const std::vector<std::u16string> pages = {u"Main", u"Second", u"Third", u"Fourth"};
  // Pages count from 0 in both page ranges: 10003 gives "Fourth" and 12000 gives "Main". 10004
  // asks for index 4 of four pages and is refused by the range check.
  context.pageName = [&](int32_t n, std::u16string& name) {
    if (n < 0 || n >= static_cast<int32_t>(pages.size())) return false;
    name = pages[static_cast<size_t>(n)];
    return true;
  };
  struct Case {
    uint32_t id;
    bool has;
    const char16_t* text;
  };
  const Case cases[] = {
      {5003, true, u"Birth.Date: Date of Birth"},
      {5004, false, u""},
      {57617, true, u"Open /home/ann/tree.zql"},
      {57618, false, u""},
      {10003, true, u"Move the selection to the ZarqMap Fourth"},
      {10004, false, u""},  // past the pages
      {11000, false, u""},
      {12000, true, u"Insert a hyperlink to the ZarqMap Main"},
      {65280, true, u"Activate this window"},
      {65535, true, u"Activate this window"},
      {57600, true, u"Create a new document"},
      {57635, true, u"Cut the selection and put it on the Clipboard"},
      {1933, true, u"Show the diagram at its actual size"},
      {4905, false, u""},  // counts as 4902, which has no text yet
      {851, true, u"The two have broken off contact"},  // an emotional link's tip
      {4, false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandPromptText(c.id, 0, context, out), c.has) << c.id;
    // One output string serves all cases, so an empty text after a filled one shows that a failed
    // lookup clears what the previous call left.
    EXPECT_EQ(out, c.text) << c.id;
  }
  // With this flag the menu text itself becomes the key: the "&", the spaces, the periods and the
  // part after the tab are dropped, which gives "SaveAs". "File&New" gives FileNew, an item that
  // exists.
  context.menuItemText = u"&Save As...\tCtrl+S";
  EXPECT_FALSE(CommandPromptText(2, kPromptFromMenuText, context, out));  // no item "SaveAs"
  context.menuItemText = u"File&New";
  EXPECT_TRUE(CommandPromptText(2, kPromptFromMenuText, context, out));
  EXPECT_EQ(out, u"Create a new document");
  context.menuItemText = std::u16string(500, u'x');  // the key is bounded
  EXPECT_FALSE(CommandPromptText(2, kPromptFromMenuText, context, out));

  // Language items follow the language list.
  EXPECT_TRUE(LanguagePromptText(3101, out));
  EXPECT_EQ(out, u"Show the program in English");
  EXPECT_FALSE(LanguagePromptText(3101 + static_cast<uint32_t>(GetLanguageList().size()), out));
}

}  // namespace

namespace {

// The lead phrase of a failed pack exchange, as the exchange formats it.
TEST(MessageIdentifiers, LanguagePackErrorPhrase) {
  SetCurrentDictionary(nullptr);
  const FormatArg upload[] = {u"U"};
  // One phrase, number 118 with the phrase bit, has two wordings, and the argument chooses: "U"
  // gives the upload wording, no argument the download one.
  EXPECT_EQ(FormatMessageText(118 | 0x20000, MSGF_KIND_WIDE | 1, FormatArgs(upload, 1)), u"update (upload) the");
  EXPECT_EQ(FormatMessageText(118 | 0x20000, 0, FormatArgs()), u"get the latest");
}

}  // namespace
