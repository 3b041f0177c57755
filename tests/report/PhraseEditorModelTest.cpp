// The Phrase Editor's logic without its window: test values and their ties,
// the odometer of combinations and its row cap, the text written again after
// a cell edit, the write-back into a language pack, and the phrases of a
// skin dictionary.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlNode.h"
#include "localisation/LanguageDictionary.h"
#include "report/PhraseEditorModel.h"
#include "tests/support/TestPaths.h"

namespace {

// Keeps just the phrase column in row order, so a test can compare a whole result with a literal
// list and a wrong order fails as well as a wrong text.
std::vector<std::u16string> Phrases(const PhraseEvaluation& result) {
  std::vector<std::u16string> out;
  for (const auto& row : result.rows) out.push_back(row.phrase);
  return out;
}

// Arguments tied together turn as one wheel, and the wheels are stepped like an odometer with the
// last one fastest. Two free arguments with three values give 3 x 3 = 9 rows. With {1:0} both move
// together and give 3. In the case of a tied group before a free argument, {0} and {2} form the
// slow wheel and {1} the fast one, hence ax1, ay1, bx2, by2.
TEST(PhraseEditorModel, CombinationsInOdometerOrderWithTies) {
  const struct {
    const char* name;
    std::u16string templ;
    std::u16string tests;
    std::vector<std::u16string> phrases;
  } cases[] = {
      {"untied: last argument fastest", u"{0}-{1}", u"{0}=a|b|c, {1}=x|y|z",
       {u"a-x", u"a-y", u"a-z", u"b-x", u"b-y", u"b-z", u"c-x", u"c-y", u"c-z"}},
      {"tied to the first", u"{0}-{1}", u"{0}=a|b|c, {1:0}=x|y|z", {u"a-x", u"b-y", u"c-z"}},
      {"tie written on the first", u"{0}-{1}", u"{0:1}=a|b|c, {1}=x|y|z", {u"a-x", u"b-y", u"c-z"}},
      {"a chain of ties is one wheel", u"{0}{1}{2}", u"{0}=a|b, {1:0}=c|d, {2:1}=e|f", {u"ace", u"bdf"}},
      {"tied group before a free argument", u"{0}{1}{2}", u"{0}=a|b, {1}=x|y, {2:0}=1|2",
       {u"ax1", u"ay1", u"bx2", u"by2"}},
      {"a shorter tied argument is empty past its end", u"{0}[/{1}]", u"{0}=a|b|c, {1:0}=x",
       {u"a/x", u"b", u"c"}},
      {"an empty alternative", u"[<{0}>]", u"{0}=a||c", {u"<a>", u"", u"<c>"}},
      {"no test values: one row of empty arguments", u"[{0}]{1=none}", u"", {u"none"}},
      {"a tie to an argument the template lacks is no tie", u"{0}", u"{0:7}=a|b", {u"a", u"b"}},
      {"a tie to itself is no tie", u"{0}{1}", u"{0:0}=a|b, {1}=x|y", {u"ax", u"ay", u"bx", u"by"}},
      {"markers resolved", u"{\\U}{0}: {1h}", u"{0}=bob, {1}=<b>", {u"Bob: <b>"}},
      {"commas inside values stay", u"{0}", u"{0}=one, two|three", {u"one, two", u"three"}},
  };
  for (const auto& c : cases) {
    const PhraseEvaluation result = EvaluatePhraseCombinations(c.templ, u"", c.tests);
    EXPECT_TRUE(result.error.empty()) << c.name;
    EXPECT_EQ(Phrases(result), c.phrases) << c.name;
    // The count is of combinations, not of listed values, so empty test values still count 1, for
    // the single row whose arguments are all empty.
    EXPECT_EQ(result.combinations, c.phrases.size()) << c.name;
    EXPECT_FALSE(result.Capped()) << c.name;
  }
}

TEST(PhraseEditorModel, RowsCarryTheArgumentsTheyWereMadeFrom) {
  // The test text 1||5 holds three alternatives, the middle one empty. They reach the singular
  // branch, the case with no value, and the {!} branch that stands for everything but 1.
  const PhraseEvaluation result =
      EvaluatePhraseCombinations(u"[{?0=1}One picture][{!}{0} pictures] removed", u"{0} removed",
                                 u"{0}=1||5");
  // The sizes are asserted rather than expected because the loop below indexes the rows, and a
  // short list would otherwise be read past its end.
  ASSERT_EQ(result.argumentCount, 1);
  ASSERT_EQ(result.rows.size(), 3u);
  const std::u16string expected[3][3] = {{u"One picture removed", u"1 removed", u"1"},
                                         {u"", u"", u""},  // nothing written: nothing shows
                                         {u"5 pictures removed", u"5 removed", u"5"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(result.rows[i].phrase, expected[i][0]) << i;
    EXPECT_EQ(result.rows[i].comparison, expected[i][1]) << i;
    ASSERT_EQ(result.rows[i].arguments.size(), 1u);
    EXPECT_EQ(result.rows[i].arguments[0], expected[i][2]) << i;
  }
}

// A template that cannot be parsed yields one row whose phrase is the error message and whose
// argument list is empty. The same failure is flagged in the error field, so a caller need not
// recognise it from the row's text.
TEST(PhraseEditorModel, ParseErrorIsTheOnlyRow) {
  // 30000 separators make 30001 empty alternatives for {0}. If the combinations were still walked
  // after a parse error, the row count would show it at once.
  const std::u16string many(30000, u'|');
  const struct {
    std::u16string templ;
    std::u16string row;
  } cases[] = {
      {u"[{0}", u"Missing 1 closing ] in template '' ''"},
      {u"{0}]", u"Too many ] in template '' ''"},
      {u"[[[[[[[[[[[[[[[[[[[[{0}", u"Illegal character '[' at position 20 in template '' ''"},
      {u"{0", u"Missing closing } in template '' ''"},
  };
  for (const auto& c : cases) {
    // Test values that would make thousands of rows change nothing.
    const PhraseEvaluation result = EvaluatePhraseCombinations(c.templ, u"{0}-{1}", u"{0}=" + many);
    ASSERT_EQ(result.rows.size(), 1u) << U16ToUtf8(c.templ);
    EXPECT_EQ(result.rows[0].phrase, c.row);
    EXPECT_TRUE(result.rows[0].arguments.empty());
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(result.Capped());
  }
}

// The two templates fail independently. A bad comparison leaves error empty and the phrases
// intact, and its message is repeated in the comparison column, which is checked here on the last
// row.
TEST(PhraseEditorModel, ComparisonErrorShowsInItsColumnAndResultsStay) {
  const PhraseEvaluation result = EvaluatePhraseCombinations(u"<{0}>", u"{0}]", u"{0}=a|b");
  EXPECT_TRUE(result.error.empty());
  EXPECT_EQ(result.comparisonError, u"Too many ] in template ''");
  ASSERT_EQ(Phrases(result), (std::vector<std::u16string>{u"<a>", u"<b>"}));
  EXPECT_EQ(result.rows[1].comparison, result.comparisonError);
}

// Ten conditions with four values each make 4^10 combinations: the rows stop
// at the cap, in odometer order to the last one, and the count says what was
// left out.
TEST(PhraseEditorModel, CapHoldsOnManyConditionsAndIsReported) {
  std::u16string templ, tests;
  for (int i = 0; i < 10; ++i) {
    const std::u16string n = Utf8ToU16(std::to_string(i));
    // Builds [{?0=1}0][{?1=1}1] and so on: the digit i is written only when argument i is 1, so
    // the phrase spells out which arguments held that value.
    templ += u"[{?" + n + u"=1}" + n + u"]";
    // The four alternatives are 1, 0, empty and x. Only the first meets the condition; the others
    // check that unequal, empty and non-numeric values leave the bracket out.
    tests += (i ? u", {" : u"{") + n + u"}=1|0||x";
  }
  const PhraseEvaluation result = EvaluatePhraseCombinations(templ, u"", tests);
  // The count is the full 4^10 = 1048576 although far fewer rows are kept. Capped() depends on the
  // total surviving the cut.
  EXPECT_EQ(result.combinations, 1048576u);
  ASSERT_EQ(result.rows.size(), static_cast<size_t>(kPhraseEditorMaxRows));
  EXPECT_TRUE(result.Capped());
  // Row 99998 in base 4, argument 9 the fastest digit.
  const std::u16string values[4] = {u"1", u"0", u"", u"x"};
  // Works out the last kept row independently of the evaluator. 99998 is 0120122132 in base 4,
  // read from argument 0 to argument 9. Digit 0 selects the value 1, so arguments 0 and 3 satisfy
  // their conditions and the expected phrase is 03.
  int n = kPhraseEditorMaxRows - 1;
  std::u16string phrase;
  for (int i = 9; i >= 0; --i, n /= 4) {
    EXPECT_EQ(result.rows.back().arguments[static_cast<size_t>(i)], values[n % 4]) << i;
    // The loop runs from the last argument to the first, so digits are inserted at the front to
    // come out in template order.
    if (n % 4 == 0) phrase.insert(0, Utf8ToU16(std::to_string(i)));
  }
  EXPECT_EQ(result.rows.back().phrase, phrase);
}

// A wrapped 64-bit product could look like a plausible total, or even a small one that hides the
// cut. The count must therefore stick at UINT64_MAX, which also keeps Capped() true.
TEST(PhraseEditorModel, CombinationCountSaturatesInsteadOfWrapping) {
  std::u16string templ, tests;
  std::u16string twenty = u"a";
  // One a plus nineteen more gives twenty alternatives. They are all equal, so the expected total
  // also relies on duplicates being counted separately.
  for (int k = 1; k < 20; ++k) twenty += u"|a";
  for (int i = 0; i < 15; ++i) {
    const std::u16string n = Utf8ToU16(std::to_string(i));
    templ += u"{" + n + u"}";
    tests += (i ? u", {" : u"{") + n + u"}=" + twenty;
  }
  // 20^15 is more than 2^64.
  const PhraseEvaluation result = EvaluatePhraseCombinations(templ, u"", tests, 3);
  EXPECT_EQ(result.combinations, UINT64_MAX);
  EXPECT_EQ(result.rows.size(), 3u);
  EXPECT_TRUE(result.Capped());
}

TEST(PhraseEditorModel, IndicesPastTheArgumentListEvaluateEmpty) {
  const PhraseEvaluation result = EvaluatePhraseCombinations(u"a{20}b[{3}]", u"", u"{20}=x, {3}=y");
  // The argument count is the highest index used plus one, not the number of different
  // placeholders: {20} and {3} give 21. The argument list must reach index 20 for the check below.
  EXPECT_EQ(result.argumentCount, 21);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].arguments[20], u"x");
}

// An edit parses the test values, changes one alternative and formats everything again. The text
// therefore comes back ordered by argument number with uniform separators, and ties such as {1:0}
// survive. Writing d at alternative 3 of {0}=a fills the gap with empty ones and gives a|||d.
TEST(PhraseEditorModel, CellEditWritesTheTestValuesAgain) {
  const struct {
    std::u16string before;
    int argument;
    int alternative;
    std::u16string value;
    // False means the text was left exactly as it was. That covers an equal value, a negative
    // index, and an empty value written past the end or to an argument not listed, since a missing
    // alternative already reads as empty.
    bool changed;
    std::u16string after;
  } cases[] = {
      {u"{0}=a|b|c, {1}=x", 0, 1, u"B", true, u"{0}=a|B|c, {1}=x"},
      {u"{0}=a", 0, 3, u"d", true, u"{0}=a|||d"},
      {u"{0}=a", 2, 0, u"z", true, u"{0}=a, {2}=z"},
      {u"{2}=z,{0}=a", 0, 0, u"A", true, u"{0}=A, {2}=z"},
      {u"{0}=a ,   {1}=b", 1, 0, u"B", true, u"{0}=a, {1}=B"},
      {u"{0}=a, {1:0}=x|y", 1, 1, u"Y", true, u"{0}=a, {1:0}=x|Y"},
      {u"{0}=a|b", 0, 1, u"", true, u"{0}=a|"},
      {u"{0}=a|b", 0, 1, u"b", false, u"{0}=a|b"},
      {u"{0}=a", 0, 5, u"", false, u"{0}=a"},
      {u"{0}=a", 4, 0, u"", false, u"{0}=a"},
      {u"{0}=a", -1, 0, u"q", false, u"{0}=a"},
      {u"{0}=a", 0, -2, u"q", false, u"{0}=a"},
      {u"", 0, 0, u"a|b", true, u"{0}=a|b"},
  };
  for (const auto& c : cases) {
    PhraseEditorState state;
    state.testValues = c.before;
    // A bar in the typed value is not escaped: a|b entered in one cell is stored as written, and
    // under the test value syntax it reads back as two alternatives.
    EXPECT_EQ(state.SetAlternative(c.argument, c.alternative, c.value), c.changed) << U16ToUtf8(c.before);
    EXPECT_EQ(state.testValues, c.after) << U16ToUtf8(c.before);
  }
}

TEST(PhraseEditorModel, FormatReadsBackToTheSameGroups) {
  // The text is already in the form the formatter writes, so it can be compared exactly. It
  // includes the empties that are easily lost: one in the middle, one at the end, and a group with
  // nothing after its equals sign.
  const std::u16string text = u"{0}=a||c, {1:0}=x|y|, {7}=";
  const auto groups = ParsePhraseTestValues(text);
  EXPECT_EQ(FormatPhraseTestValues(groups), text);
  ASSERT_EQ(groups.size(), 3u);
  // Groups are looked up by argument number, so {7} is at key 7 although only three groups exist.
  // An empty list counts as one empty alternative, not as none.
  EXPECT_EQ(groups.at(7).alternatives, std::vector<std::u16string>{u""});
  EXPECT_EQ(groups.at(1).tiedTo, 0);
}

TEST(PhraseEditorModel, DefaultContentShowsEveryErrorWithItsText) {
  PhraseEditorState state;
  state.SetDefaultContent();
  const auto descriptions = ParsePhraseDescriptions(state.descriptions);
  EXPECT_EQ(descriptions, (std::map<int, std::u16string>{
                              {0, u"Filename"}, {1, u"Error Code?"}, {2, u"Error message description (if any)"}}));
  const PhraseEvaluation result = EvaluatePhraseCombinations(state.templ, state.comparison, state.testValues);
  EXPECT_EQ(result.argumentCount, 3);
  // The error code and its description move together, so the rows are 3 x 4 = 12 and not 3 x 4 x 4
  // = 48. The file is the slow wheel: row 3 is the first file with the fourth code, and row 11 the
  // last file with the last code.
  ASSERT_EQ(result.rows.size(), 12u);  // three files, four codes with their texts
  EXPECT_EQ(result.rows[0].phrase,
            u"Unable to write file '/home/anna/Family.zql' (err=161 : The specified path is invalid.)");
  EXPECT_EQ(result.rows[3].phrase, u"Unable to write file '/home/anna/Family.zql' (err=999 : Unknown Error)");
  EXPECT_EQ(result.rows[11].arguments[0], u"Notes.txt");
}

// --- write-back

class PhraseWriteBack : public ::testing::Test {
 protected:
  // The French pack deliberately lacks msgNoTest and has an empty Fallback dialog, so the tests
  // can tell an updated element from a created one. Its Test for msgPictures differs from the
  // English one, which lets a case set it back to the English value.
  void SetUp() override {
    Load(english_, R"(<ZarquelLanguagePack Language="EN"><Messages>
      <M ID="msgPictures" T="[{?0=1}One picture][{!}{0} pictures] removed" Test="{0}=1|5" Desc="{0}=Count"/>
      <M ID="msgNoTest" T="{0} left"/>
      </Messages><Dialogs><Dialog ID="Fallback"><C ID="txtFile" T="File {0}" Test="{0}=a"/></Dialog></Dialogs>
      </ZarquelLanguagePack>)");
    Load(pack_, R"(<ZarquelLanguagePack Language="FR"><Messages>
      <M ID="msgPictures" T="[{?0=1}Une image][{!}{0} images] supprimées" Test="{0}=1|2"/>
      </Messages><Dialogs><Dialog ID="Fallback"/></Dialogs></ZarquelLanguagePack>)");
    // Resets the flag after loading, so that IsEdited() reports only what the write under test
    // did.
    pack_.ClearEdited();
  }
  // Returns void because ASSERT_TRUE leaves the function with a plain return, which a function
  // with a result would not compile.
  static void Load(CLanguageDictionary& dictionary, const std::string& text) {
    ErrorInfo errors;
    ASSERT_TRUE(dictionary.Load(text.data(), text.size(), errors));
  }
  // Fetching the section must not count as an edit by itself: the unchanged case below calls this
  // and still expects IsEdited() to be false.
  XmlNode& Messages() { return *pack_.EditSection("Messages"); }
  const XmlNode* EnglishMessages() { return english_.GetRoot()->FindChild("Messages"); }

  CLanguageDictionary english_;
  CLanguageDictionary pack_;
};

// A write stores only what differs from what the editor would have shown. Text equal to the
// English fallback is not copied into the pack, and test values equal to the English ones are not
// kept. The result is 1 when something was stored or dropped and 0 otherwise, and the edited flag
// must agree with it.
TEST_F(PhraseWriteBack, TemplateAndTestsFollowTheRules) {
  const struct {
    const char* name;
    const char* key;
    std::u16string templ;
    std::u16string tests;
    int changed;
    const char* storedText;  // null: no element
    const char* storedTest;
  } cases[] = {
      {"nothing changed", "msgPictures", u"[{?0=1}Une image][{!}{0} images] supprimées", u"{0}=1|2", 0,
       "[{?0=1}Une image][{!}{0} images] supprimées", "{0}=1|2"},
      {"template changed", "msgPictures", u"{0} images", u"{0}=1|2", 1, "{0} images", "{0}=1|2"},
      {"tests changed", "msgPictures", u"[{?0=1}Une image][{!}{0} images] supprimées", u"{0}=1|9", 1,
       "[{?0=1}Une image][{!}{0} images] supprimées", "{0}=1|9"},
      {"tests put back to English keep no value", "msgPictures",
       u"[{?0=1}Une image][{!}{0} images] supprimées", u"{0}=1|5", 1,
       "[{?0=1}Une image][{!}{0} images] supprimées", ""},
      {"untouched English is not copied in", "msgNoTest", u"{0} left", u"", 0, nullptr, nullptr},
      {"a new translation creates the element", "msgNoTest", u"{0} restant", u"", 1, "{0} restant", nullptr},
      {"new tests alone create the element", "msgNoTest", u"{0} left", u"{0}=3", 1, nullptr, "{0}=3"},
  };
  for (const auto& c : cases) {
    // Loads both dictionaries afresh for each case. Without it, the text stored by one case would
    // be the starting point of the next, and the expected change counts would no longer hold.
    SetUp();
    EXPECT_EQ(WritePhraseMessage(pack_, Messages(), EnglishMessages(), c.key, c.templ, c.tests), c.changed)
        << c.name;
    EXPECT_EQ(pack_.IsEdited(), c.changed > 0) << c.name;
    // The search runs along the siblings from the first child, so a section without children has
    // to be handled before the call.
    const XmlNode* entry = Messages().firstChild ? Messages().firstChild->FindSiblingById(c.key) : nullptr;
    // Two nulls mean that no element may exist, not even an empty one. A single null only means
    // that the attribute is not checked.
    if (!c.storedText && !c.storedTest) {
      EXPECT_EQ(entry, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_TRUE(entry->NameIs("M")) << c.name;
    if (c.storedText) { EXPECT_STREQ(entry->GetAttribute("T"), c.storedText) << c.name; }
    const char* test = entry->GetAttribute("Test");
    // A missing Test attribute and an empty one are both accepted as holding no value.
    if (c.storedTest) { EXPECT_STREQ(test ? test : "", c.storedTest) << c.name; }
  }
}

// Looks the new elements up through the pack's own accessors rather than by walking the nodes, so
// a created entry that the lookups miss would fail here.
TEST_F(PhraseWriteBack, CreatedEntriesAreFoundThroughThePack) {
  ASSERT_EQ(WritePhraseMessage(pack_, Messages(), EnglishMessages(), "msgNoTest", u"{0} restant", u""), 1);
  EXPECT_STREQ(pack_.GetMessage("msgNoTest"), "{0} restant");
  // FindDialog returns a const node, while the write needs one it can change. The cast is valid
  // because the node belongs to pack_, which is not const.
  XmlNode* fallback = const_cast<XmlNode*>(pack_.FindDialog("Fallback"));
  ASSERT_NE(fallback, nullptr);
  const XmlNode* englishFallback = english_.FindDialog("Fallback");
  ASSERT_EQ(WritePhraseMessage(pack_, *fallback, englishFallback, "txtFile", u"Fichier {0}", u""), 1);
  // The control is found by its ID without naming the dialog, which shows that entries in Fallback
  // serve as shared texts.
  EXPECT_STREQ(pack_.SharedControlText("txtFile"), "Fichier {0}");
  // Entries under a dialog are created as C, where those under Messages are M. The dialog started
  // empty, so its first child is the new element.
  EXPECT_TRUE(fallback->firstChild->NameIs("C"));
}

// Template and test values come from the pack if it has the message, otherwise from English. The
// comparison is the English text, and the description falls back to English because the pack has
// no Desc here. With no English section and an unknown ID the template is simply empty.
TEST_F(PhraseWriteBack, EditorStartsFromThePackThenEnglish) {
  const PhraseEditorState own = PhraseStateForMessage(&Messages(), EnglishMessages(), "msgPictures");
  EXPECT_TRUE(own.dialogMode);
  EXPECT_EQ(own.templ, u"[{?0=1}Une image][{!}{0} images] supprimées");
  EXPECT_EQ(own.testValues, u"{0}=1|2");
  EXPECT_EQ(own.comparison, u"[{?0=1}One picture][{!}{0} pictures] removed");
  EXPECT_EQ(own.descriptions, u"{0}=Count");
  const PhraseEditorState fresh = PhraseStateForMessage(&Messages(), EnglishMessages(), "msgNoTest");
  EXPECT_EQ(fresh.templ, u"{0} left");
  EXPECT_EQ(fresh.testValues, u"");
  const PhraseEditorState none = PhraseStateForMessage(&Messages(), nullptr, "msgMissing");
  EXPECT_EQ(none.templ, u"");
}

// Both conditions are needed: at least one line break, where a trailing one is enough, and no
// brace of either kind. A single unmatched brace already rules the text out.
TEST(PhraseEditorModel, PlainTextsAreSeveralLinesWithoutBraces) {
  EXPECT_TRUE(IsPlainMultiLineText(u"First line\nsecond line"));
  EXPECT_TRUE(IsPlainMultiLineText(u"First line\r\n"));
  EXPECT_FALSE(IsPlainMultiLineText(u"One line"));
  EXPECT_FALSE(IsPlainMultiLineText(u"Two {0}\nlines"));
  EXPECT_FALSE(IsPlainMultiLineText(u"A stray }\nbrace"));
}

// --- skin dictionaries

class PhraseDictionaryFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path dir = std::filesystem::path(ZQ_TEST_TMP_DIR) / "PhraseDictionaryFile";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    // Binary mode keeps the bytes and line endings as given, which the picture case depends on.
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Only phrases inside ReportGenerator that hold a placeholder are listed, so _NoName and the outer
// Born are left out and five remain. A comment before an element supplies its test values if it
// starts with Test=, and otherwise its description.
TEST_F(PhraseDictionaryFile, ListsThePhrasesWithPlaceholders) {
  const std::string path = Write("Dictionary.xml", R"xml(<?xml version="1.0" encoding="utf-8"?>
<Dictionary>
  <ReportGenerator>
    <_NoName T="(name unknown)"/>
    <!-- Test={0}=Ann|Bob -->
    <Born T="{0} was born" Desc="{0}=Name"/>
    <!-- The number of pages -->
    <Pages T="[{?0=1}One page][{!}{0} pages]" Test="{0}=1|2"/>
    <Optional T="Seen{!1}"/>
    <Brace T="{x} and {{0}"/>
    <Cond T="[{?2}yes]"/>
  </ReportGenerator>
  <Born T="{0} outside the section"/>
</Dictionary>
)xml");
  const PhraseDictionary dictionary = ReadPhraseDictionary(path);
  ASSERT_EQ(dictionary.status, PhraseDictionary::Status::Ok);
  ASSERT_EQ(dictionary.entries.size(), 5u);
  const PhrasePickEntry& born = dictionary.entries[0];
  EXPECT_EQ(born.id, "Born");
  EXPECT_EQ(born.line, 6);
  EXPECT_EQ(born.test, u"{0}=Ann|Bob");
  EXPECT_EQ(born.description, u"{0}=Name");
  EXPECT_EQ(dictionary.entries[1].test, u"{0}=1|2");
  EXPECT_EQ(dictionary.entries[1].description, u"The number of pages");
  EXPECT_EQ(dictionary.entries[2].id, "Optional");
  EXPECT_EQ(dictionary.entries[3].id, "Brace");  // "{{0}" holds "{0}"
  EXPECT_EQ(dictionary.entries[4].id, "Cond");
  // The search compares the template text and returns a position in the list, so 1 is Pages. A
  // text that is not listed gives -1, which must be checked before indexing.
  EXPECT_EQ(FindPhraseEntry(dictionary.entries, u"[{?0=1}One page][{!}{0} pages]"), 1);
  EXPECT_EQ(FindPhraseEntry(dictionary.entries, u"nothing"), -1);
}

TEST_F(PhraseDictionaryFile, RefusesWhatIsNoDictionary) {
  const struct {
    const char* name;
    // A std::string rather than a character pointer, because the picture case contains zero bytes.
    // Its length of 16 is passed explicitly; otherwise the text would end at the first zero.
    std::string text;
    PhraseDictionary::Status status;
  } cases[] = {
      {"pack.xml", "<ZarquelLanguagePack><Messages/></ZarquelLanguagePack>", PhraseDictionary::Status::NotDictionary},
      {"nosection.xml", "<Dictionary><Home T=\"{0}\"/></Dictionary>", PhraseDictionary::Status::NotDictionary},
      {"broken.xml", "<Dictionary><ReportGenerator><A T=\"{0}\"></Dictionary>",
       PhraseDictionary::Status::NotDictionary},
      {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), PhraseDictionary::Status::NotDictionary},
      {"empty.xml", "", PhraseDictionary::Status::NotDictionary},
      {"fine.xml", "<Dictionary><ReportGenerator/></Dictionary>", PhraseDictionary::Status::Ok},
  };
  for (const auto& c : cases) {
    const PhraseDictionary dictionary = ReadPhraseDictionary(Write(c.name, c.text));
    EXPECT_EQ(dictionary.status, c.status) << c.name;
    // Holds for the accepted file too: an empty section is a valid dictionary with nothing to
    // pick, so an empty list alone does not signal failure. The status has to be read.
    EXPECT_TRUE(dictionary.entries.empty()) << c.name;
  }
  // A file that cannot be opened has its own status and a non-zero error code, so it can be told
  // apart from one that opens but holds something else.
  const PhraseDictionary missing = ReadPhraseDictionary(std::string(ZQ_TEST_TMP_DIR) + "/no/such/Dictionary.xml");
  EXPECT_EQ(missing.status, PhraseDictionary::Status::CannotOpen);
  EXPECT_NE(missing.error, 0u);
  // A huge file is refused without being read (a sparse file: no disk used).
  const std::string huge = Write("huge.xml", "<Dictionary>");
  // 2^32 bytes is 4 GiB. The ull suffix is needed because shifting a 32-bit int by 32 is
  // undefined.
  std::filesystem::resize_file(huge, 1ull << 32);
  EXPECT_EQ(ReadPhraseDictionary(huge).status, PhraseDictionary::Status::NotDictionary);
  std::filesystem::remove(huge);
}

}  // namespace
