// Finding objects by their texts: which values count under which options,
// how texts are folded and matched, the approximate score, the three ways
// results join the document's list, and what the Message Log is told.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/services/MessageLog.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "objects/records/DataRecords.h"
#include "objects/search/ObjectSearch.h"
#include "objects/search/SearchText.h"
#include "platform/IcuText.h"
#include "tests/support/DateFixture.h"

namespace {

namespace P = Props::Individual;

// A small document: four individuals and a family, each with a label the
// tables below name.
class ObjectSearchTest : public testsupport::FixedDateSettingsTest {
 protected:
  // InstallDocumentModel runs before the first object is made. The four people stand 100 apart on
  // one row, with the family off that row, and only jose and joanne are linked to it. That leaves
  // sean and joanna free of links, which later tests rely on when they move or delete one of them.
  void SetUp() override {
    FixedDateSettingsTest::SetUp();
    InstallDocumentModel();
    // The last name is written as two literals because a hex escape takes in as many hex digits as
    // follow. Joined to the rest, the "a" would be read as part of \xAD.
    jose = Person("Jos\xC3\xA9", "Garc\xC3\xAD" "a", kGenderMale, 0);
    jose->SetPropertyTextMarked(P::kComment, "Lived by the old mill");
    SetBirth(jose, "12 May 1850");
    jose->SetIdText("X42");
    joanne = Person("Joanne Ann", "Smith", kGenderFemale, 100);
    sean = Person("Se\xC3\xA1n", "O'Brien", kGenderMale, 200);
    joanna = Person("Joanna", "Doe", kGenderFemale, 300);
    family = doc.NewFamilyAt(nullptr, 0, -100);
    // This assignment replaces the whole map, so it must come before the Link calls, which add
    // their own labels to it.
    names = {{jose, "jose"}, {joanne, "joanne"}, {sean, "sean"}, {joanna, "joanna"}, {family, "family"}};
    Link(jose, kLinkTypeParent, "link-jose");
    Link(joanne, kLinkTypeParent, "link-joanne");
  }

  CIndividual* Person(const char* first, const char* last, int32_t gender, int32_t x) {
    CIndividual* person = doc.NewIndividualAt(nullptr, x, 0, gender);
    person->SetPropertyTextMarked(P::kNameFirst, first);
    person->SetPropertyTextMarked(P::kNameLast, last);
    return person;
  }
  void SetBirth(CIndividual* person, const char* date) { person->SetPropertyTextMarked(P::kBirthDate, date); }
  // The link gets its owner and both ends before it joins the document. Its label goes into names
  // last, so a search that returns the link shows "link-jose" rather than "?".
  void Link(CIndividual* person, int32_t type, const char* label) {
    auto* link = new CPedigreeLink;
    link->SetOwnerDocument(&doc);
    link->SetEnds(person, family, type);
    doc.AddObject(link, nullptr);
    names[link] = label;
  }

  // An object without a label becomes "?", so an unexpected result makes a comparison fail instead
  // of passing unseen. The set also folds duplicates together, which is why tests that care about
  // repeats check GetCount as well.
  std::set<std::string> Labels(const PtrArray& found) {
    std::set<std::string> out;
    for (void* item : found) {
      auto it = names.find(item);
      out.insert(it == names.end() ? "?" : it->second);
    }
    return out;
  }
  // Collected afresh on each call, so objects added or deleted by a test are taken into account.
  // The reference is to the shared m_all: a later call changes the contents an earlier caller
  // still holds.
  const PtrArray& All() {
    m_all.RemoveAll();
    doc.GetAllObjects(m_all);
    return m_all;
  }
  // kFindLogNone is always added, so these searches leave the Message Log alone. The number
  // SearchObjects returns goes out through result, because the set of labels can't tell a plain
  // "nothing found" (0) from an empty fuzzy pattern (-1).
  std::set<std::string> Find(uint32_t flags, std::u16string_view text, int32_t percent = 70,
                             int32_t* result = nullptr) {
    PtrArray found;
    const int32_t n = SearchObjects(doc, All(), found, text, SearchOptions{flags | kFindLogNone, percent});
    if (result) *result = n;
    return Labels(found);
  }

  CGlobal doc;
  CIndividual* jose = nullptr;
  CIndividual* joanne = nullptr;
  CIndividual* sean = nullptr;
  CIndividual* joanna = nullptr;
  CFamily* family = nullptr;
  // Keyed by address, so one lookup serves individuals, families, links and places alike. A test
  // that adds an object must label it here before comparing sets.
  std::map<const void*, std::string> names;
  PtrArray m_all;
};

struct FindCase {
  uint32_t flags;
  const char16_t* text;
  // Signed on purpose, so that a row can pass -1 and show how an out-of-range percentage is taken.
  int32_t percent;
  std::set<std::string> expected;
};

// The category rows come in pairs: one with only the bit under test, one with kAll less that bit.
// Where a text can also be reached another way, the second row takes away those bits too. "x42",
// for instance, is also shown by jose's link, so kFindRelatedText has to go as well before nothing
// is found.
TEST_F(ObjectSearchTest, OptionsTextAndFixtureGiveTheFoundSet) {
  // Only categories of values are joined here, none of the bits that change how texts are matched.
  // Rows built on kAll therefore still ignore case and accents.
  constexpr uint32_t kAll = kFindNames | kFindOtherText | kFindDates | kFindIdentifiers | kFindEnumerations |
                            kFindRelatedText;
  constexpr uint32_t N = kFindNames;
  constexpr uint32_t O = kFindOtherText;
  constexpr uint32_t R = kFindRelatedText;
  // The family's name joins its partners' names; the name variants of an
  // individual ("First and Last"...) and its date labels are other texts;
  // a link shows its individual's ID and birth.
  const FindCase cases[] = {
      // Categories, each by its bit.
      {N, u"garcia", 70, {"jose", "family"}},
      {kAll & ~N & ~O & ~R, u"garcia", 70, {}},
      {O, u"mill", 70, {"jose"}},
      {kAll & ~O, u"mill", 70, {}},
      {kFindDates, u"1850", 70, {"jose"}},
      {kAll & ~kFindDates & ~O, u"1850", 70, {}},
      {kFindEnumerations, u"female", 70, {"joanne", "joanna"}},
      {kAll & ~kFindEnumerations, u"female", 70, {}},
      {kFindIdentifiers, u"x42", 70, {"jose"}},
      {kAll & ~kFindIdentifiers & ~O & ~R, u"x42", 70, {}},
      {R, u"x42", 70, {"link-jose"}},
      // Accents and case.
      {N, u"jose", 70, {"jose", "family"}},
      {N, u"JOS\u00C9", 70, {"jose", "family"}},
      {N | kFindMatchCase, u"jose", 70, {}},
      {N | kFindMatchCase, u"Jos\u00E9", 70, {"jose", "family"}},
      // Punctuation.
      {N, u"obrien", 70, {}},
      {N | kFindIgnorePunctuation, u"obrien", 70, {"sean"}},
      {N | kFindIgnorePunctuation, u"'!", 70, {}},
      // Each word (all in one value), and the phrase.
      {N | kFindEachWord, u"garcia  jose", 70, {"jose", "family"}},
      {N, u"garcia jose", 70, {}},
      {N | kFindEachWord, u"garcia smith", 70, {"family"}},
      {N | kFindEachWord, u"joann", 70, {"joanne", "joanna", "family"}},
      // Whole word: every occurrence is tried ("Joanne Ann").
      {N, u"ann", 70, {"joanne", "joanna", "family"}},
      {N | kFindWholeWord, u"ann", 70, {"joanne", "family"}},
      {N | kFindWholeWord | kFindIgnorePunctuation, u"ann", 70, {"joanne", "joanna", "family"}},
      // Fuzzy.
      {N | kFindFuzzy, u"Garcia", 100, {"jose", "family"}},
      {N | kFindFuzzy, u"grcia", 70, {"jose", "family"}},
      {N | kFindFuzzy, u"grcia", 100, {}},
      {N | kFindFuzzy, u"j", 0, {"jose", "joanne", "joanna", "family"}},
      {N | kFindFuzzy, u"zzz", 0, {}},
      {N | kFindFuzzy, u"jose", -1, {"jose", "family"}},  // read as unsigned: 100 %
  };
  // "garcia smith" finds only the family, since both words must stand in one value and only the
  // joined partners' names hold both. Ignoring punctuation also drops spaces, so no word bounds
  // remain and whole word stops excluding joanna. The fuzzy "grcia" scores 920 of 1000 against
  // "garcia": enough at 70 percent, too little at 100. "zzz" shares no letter with a name and
  // stays out even at 0 percent.
  for (const FindCase& c : cases) {
    SCOPED_TRACE(U16ToUtf8(c.text) + " flags " + std::to_string(c.flags) + " percent " + std::to_string(c.percent));
    EXPECT_EQ(Find(c.flags, c.text, c.percent), c.expected);
  }
}

// The pattern " ?! " holds nothing but spaces and punctuation, so nothing is left of it after
// folding. Even a threshold of 0 percent must not turn that into a match with everything.
TEST_F(ObjectSearchTest, AnEmptyFuzzyPatternEndsWithMinusOne) {
  int32_t result = 0;
  EXPECT_TRUE(Find(kFindNames | kFindFuzzy, u" ?! ", 0, &result).empty());
  EXPECT_EQ(result, -1);
  // result still holds -1 from the fuzzy search, so reading 0 afterwards shows that this search
  // stored its own value.
  EXPECT_TRUE(Find(kFindNames, u"", 70, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST_F(ObjectSearchTest, ResultsReplaceExtendOrReduceTheList) {
  FindResults& results = GetFindResults(doc);
  PtrArray found, list;
  const SearchOptions options{kFindNames | kFindLogNone, 70};
  // RunFind returns how many objects this search found, not how long the list has become. The two
  // agree here only because kNew replaces the list.
  ASSERT_EQ(RunFind(doc, All(), u"joann", options, FindResultMode::kNew, u"", found), 3);
  results.GetObjects(doc, list);
  EXPECT_EQ(Labels(list), (std::set<std::string>{"joanne", "joanna", "family"}));
  // "garcia" finds jose and the family, hence 2. The family is in the list already, so the list
  // grows from 3 to 4, not to 5.
  ASSERT_EQ(RunFind(doc, All(), u"garcia", options, FindResultMode::kAppend, u"", found), 2);
  list.RemoveAll();
  results.GetObjects(doc, list);
  ASSERT_EQ(list.GetCount(), 4);  // the family only once
  EXPECT_EQ(list.GetAt(3), jose);  // appended at the end
  // "smith" finds joanne and the family. Taking both out of joanne, joanna, family and jose leaves
  // joanna and jose.
  ASSERT_EQ(RunFind(doc, All(), u"smith", options, FindResultMode::kSubtract, u"", found), 2);
  list.RemoveAll();
  results.GetObjects(doc, list);
  EXPECT_EQ(Labels(list), (std::set<std::string>{"joanna", "jose"}));
  // No match: the list stays.
  EXPECT_EQ(RunFind(doc, All(), u"nobody", options, FindResultMode::kNew, u"", found), 0);
  EXPECT_EQ(results.GetCount(doc), 2);
  // "*" takes the whole scope.
  PtrArray scope;
  // The scope is cut down to two objects so that "*" can be told apart from a search of the whole
  // document. The family has no first or last name set here, yet it is taken too.
  scope.Add(sean);
  scope.Add(family);
  ASSERT_EQ(RunFind(doc, scope, u"*", options, FindResultMode::kNew, u"", found), 2);
  EXPECT_EQ(Labels(found), (std::set<std::string>{"sean", "family"}));

  // A deleted object leaves the list; so does one whose memory went to a
  // new object since.
  results.Apply(doc, All(), FindResultMode::kNew);
  // Apply has just put the whole document into the list without a search. joanna is the one to
  // delete because the fixture gives her no link, so the drop by exactly one is hers alone.
  const int32_t before = results.GetCount(doc);
  PtrArray gone;
  gone.Add(joanna);
  doc.DeleteObjects(gone, nullptr);
  EXPECT_EQ(results.GetCount(doc), before - 1);
  EXPECT_FALSE(results.Contains(doc, joanna));
  EXPECT_TRUE(results.Contains(doc, jose));
}

// The word is searched for before the edit as well. If a search kept the texts it had read, the
// second one would miss the new comment and the third would still find the undone one.
TEST_F(ObjectSearchTest, AnEditIsSeenByTheNextSearch) {
  EXPECT_EQ(Find(kFindOtherText, u"bakery"), (std::set<std::string>{}));
  doc.History().BeginTransaction(u"Edit");
  // NoteChange comes before the property is set, while sean still has his former state. That is
  // the state Undo has to bring back below.
  doc.History().NoteChange(sean);
  sean->SetPropertyTextMarked(P::kComment, "Ran the bakery");
  doc.History().EndTransaction(nullptr);
  EXPECT_EQ(Find(kFindOtherText, u"bakery"), (std::set<std::string>{"sean"}));
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_EQ(Find(kFindOtherText, u"bakery"), (std::set<std::string>{}));
}

TEST_F(ObjectSearchTest, TheLogTellsWhatWasSearchedAndFound) {
  // A long value with a character outside the basic plane where the cut
  // falls: the line keeps it whole or not at all.
  std::string comment(99, 'a');
  comment += "\xF0\x9D\x84\x9E tail";  // U+1D11E
  joanna->SetPropertyTextMarked(P::kComment, comment.c_str());
  PtrArray found;
  // Each word is searched for by itself, and both must be in the one comment value for joanna to
  // match.
  SearchObjects(doc, All(), found, u"aaa TAIL", SearchOptions{kFindNames | kFindOtherText | kFindEachWord | kFindLogDetailed, 70});
  std::string log = U16ToUtf8(GetMessageLogEdit()->Text());
  // The heading and the closing line quote the text as it was typed, while the "Searching for"
  // line shows the words after splitting and folding, so "TAIL" appears there as "tail".
  EXPECT_NE(log.find("[Search Results for 'aaa TAIL']"), std::string::npos) << log;
  EXPECT_NE(log.find("Searching for 'aaa' + 'tail'"), std::string::npos) << log;
  // The line ends after the 99 letters and the one character behind them, so " tail" isn't shown.
  // It still counted for the match: the whole value is searched and only the printed text is
  // shortened.
  EXPECT_NE(log.find("Found match '" + std::string(99, 'a') + "\xF0\x9D\x84\x9E' within 'Comment' of Individual 'Joanna Doe'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[End of Search Results for 'aaa TAIL']"), std::string::npos) << log;
  // With the detailed log, every matching property has its line.
  SearchObjects(doc, All(), found, u"doe", SearchOptions{kFindNames | kFindOtherText | kFindLogDetailed, 70});
  log = U16ToUtf8(GetMessageLogEdit()->Text());
  size_t lines = 0;
  // Each look starts one past the last hit, so the loop moves on and ends at npos. The check below
  // asks for at least four lines, not an exact number, which leaves room for more name variants.
  for (size_t at = log.find("Found match"); at != std::string::npos; at = log.find("Found match", at + 1)) ++lines;
  EXPECT_GE(lines, 4u) << log;  // Name, display name, last name, and the name variants

  // Without the detailed log: the header and nothing per property.
  SearchObjects(doc, All(), found, u"joanna", SearchOptions{kFindNames, 70});
  const std::string summary = U16ToUtf8(GetMessageLogEdit()->Text());
  EXPECT_NE(summary.find("[Search Results for 'joanna']"), std::string::npos);
  // The detailed searches before this one did write "Found match" lines. Their absence shows that
  // a search starts its log afresh as well as that it writes no line per property.
  EXPECT_EQ(summary.find("Found match"), std::string::npos);
  // Off: nothing is written.
  GetMessageLogEdit()->Clear();
  // The log was emptied just before, so text found in it afterwards could only come from this
  // search.
  SearchObjects(doc, All(), found, u"joanna", SearchOptions{kFindNames | kFindLogNone, 70});
  EXPECT_TRUE(GetMessageLogEdit()->Text().empty());

  // The find command counts the found objects per collection.
  RunFind(doc, All(), u"jo", SearchOptions{kFindNames, 70}, FindResultMode::kNew, u"", found);
  log = U16ToUtf8(GetMessageLogEdit()->Text());
  // "jo" is in the names of jose, joanne and joanna and in the family's joined name, but not in
  // sean's. The collection's name is printed in the plural even for a count of 1.
  EXPECT_NE(log.find("   3 Individuals\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   1 Families\n"), std::string::npos) << log;
  RunFind(doc, All(), u"qqq", SearchOptions{kFindNames, 70}, FindResultMode::kNew, u"", found);
  EXPECT_NE(U16ToUtf8(GetMessageLogEdit()->Text()).find("No match found!"), std::string::npos);
  // The "*" search has no text worth quoting, so the caller passes a title, which is logged in
  // brackets on a line of its own.
  RunFind(doc, All(), u"*", SearchOptions{kFindNames, 70}, FindResultMode::kNew, u"<All ZarqMaps>", found);
  EXPECT_NE(U16ToUtf8(GetMessageLogEdit()->Text()).find("\n[<All ZarqMaps>]\n"), std::string::npos);
}

TEST_F(ObjectSearchTest, TheScopeIsTheDocumentAPageTheSelectionOrThePreviousResults) {
  // sean is moved to a second page so that the page scopes have something to tell apart. The page
  // is looked up by its index because SetPageIndex and CollectFindScope both work with indexes.
  CZarqMap* second = doc.AddPage(1, u"Second");
  const int32_t page = doc.Pages().GetIndexOf(second);
  sean->SetPageIndex(page);
  PtrArray scope, none;
  // A page of -1 means the whole document, so the scope must be as large as the drawn and the
  // other objects together. With a real index, the same kDocument scope narrows to that page.
  CollectFindScope(doc, FindScope::kDocument, -1, none, scope);
  EXPECT_EQ(scope.GetCount(), doc.DrawnObjects().GetCount() + doc.OtherObjects().GetCount());
  CollectFindScope(doc, FindScope::kDocument, page, none, scope);
  // scope held the whole document a moment ago. Finding only sean now shows that CollectFindScope
  // replaces what the array held and doesn't add to it.
  EXPECT_EQ(Labels(scope), (std::set<std::string>{"sean"}));
  CollectFindScope(doc, FindScope::kCurrentPage, 0, none, scope);
  EXPECT_EQ(scope.Find(sean), -1);
  EXPECT_GE(scope.Find(jose), 0);
  PtrArray selection;
  selection.Add(joanna);
  // joanna is put in twice on purpose: the scope must hold her once, or she would be searched and
  // counted twice.
  selection.Add(joanna);
  CollectFindScope(doc, FindScope::kSelection, 0, selection, scope);
  EXPECT_EQ(scope.GetCount(), 1);
  // The records the selection refers to come with it, once each; records
  // nobody selected refers to stay out.
  auto* lyon = new CPlace;
  doc.AddToLists(lyon);
  lyon->SetPropertyTextMarked(Props::Place::kName, "Lyon");
  auto* porto = new CPlace;
  doc.AddToLists(porto);
  porto->SetPropertyTextMarked(Props::Place::kName, "Porto");
  // Birth place and death place both refer to the same record, so lyon is reached twice from one
  // person. The count of 2 further down, checked beside the labels, shows that it was added once.
  for (int32_t id : {P::kBirthPlace, P::kDeathPlace}) {
    PropertyValue value;
    value.SetObject(lyon);
    joanna->SetProperty(id, value, 0);
  }
  names[lyon] = "lyon";
  CollectFindScope(doc, FindScope::kSelection, 0, selection, scope);
  // porto has no label, so it would show up here as "?" if it had come along.
  EXPECT_EQ(Labels(scope), (std::set<std::string>{"joanna", "lyon"}));
  EXPECT_EQ(scope.GetCount(), 2);
  PtrArray found;
  SearchObjects(doc, scope, found, u"porto", SearchOptions{kFindNames | kFindOtherText | kFindLogNone, 70});
  EXPECT_EQ(found.GetCount(), 0);
  GetFindResults(doc).Apply(doc, selection, FindResultMode::kNew);
  CollectFindScope(doc, FindScope::kPreviousResults, 0, none, scope);
  // The previous results are taken as they stand. joanna still refers to lyon, yet the place isn't
  // added as it is for a selection.
  EXPECT_EQ(Labels(scope), (std::set<std::string>{"joanna"}));
}

// --- the text side

TEST(ObjectSearchText, AsciiFoldingAgreesWithTheFullFolding) {
  // Plain and accented texts must fold by the same rules, or a pattern typed in ASCII would miss
  // the same word in a value that holds an accent. The range goes through as one string, so
  // characters that are dropped are compared as well as those that are changed.
  for (SearchFold fold : {SearchFold::kAccentsAndCase, SearchFold::kPunctuation}) {
    std::u16string all;
    for (char16_t u = 1; u < 0x80; ++u) all.push_back(u);
    std::u16string full;
    IcuFoldText(all.data(), static_cast<int32_t>(all.size()),
                ICU_FOLD_MARKS | ICU_FOLD_LOWER | (fold == SearchFold::kPunctuation ? ICU_FOLD_SYMBOLS : 0u), full);
    EXPECT_EQ(FoldSearchText(all, fold), full);
  }
  EXPECT_EQ(FoldSearchText(u"Se\u00E1n O'Brien", SearchFold::kPunctuation), u"seanobrien");
  EXPECT_EQ(FoldSearchText(u"Jos\u00E9", SearchFold::kNone), u"Jos\u00E9");
}

// In "joanne ann" the first "ann", at index 2, lies inside a word and is passed over; the one at
// index 7 stands alone and counts. A hyphen ends a word, while a digit or an accented letter
// continues it. An empty word is held to be in the text.
TEST(ObjectSearchText, WholeWordTriesEveryOccurrence) {
  struct Case {
    const char16_t* text;
    const char16_t* word;
    bool whole, expected;
  } cases[] = {
      {u"joanne ann", u"ann", true, true},   {u"joanne", u"ann", true, false}, {u"joanne", u"ann", false, true},
      {u"ann-lee", u"ann", true, true},      {u"anna ann1", u"ann", true, false}, {u"", u"ann", false, false},
      {u"\u00E9ann", u"ann", true, false},   {u"ann", u"", true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContainsSearchWord(c.text, c.word, c.whole), c.expected) << U16ToUtf8(c.text) << " / " << U16ToUtf8(c.word);
}

// A single unbroken run scores by its share of the pattern: 3 of 4 letters give 750, 1 of 2 gives
// 500. "grcia" has all its letters in "garcia" but in two runs, "g" and "rcia", and so falls short
// of 1000. -1 is kept apart from the scores, so that a threshold of 0 can't accept a text that
// shares nothing.
TEST(ObjectSearchText, FuzzyScoreStaysInRangeAndCountsEachStartAlone) {
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    int32_t expected;
  } cases[] = {
      {u"garcia", u"josegarcia", 1000},  // whole
      {u"grcia", u"garcia", 920},
      {u"abcd", u"abcxbc", 750},          // the later start "bc" does not add to the first
      {u"abc", u"xyz", -1},               // nothing shared
      {u"abc", u"", -1},
      {u"", u"abc", -1},
      {u"ab", u"b", 500},                 // one run of 1 of 2: (4 * 1 + 1) * 200 / 2
  };
  for (const Case& c : cases) {
    // MakeFuzzyPatternFolded takes text that is folded already, as the table's lower-case rows
    // are. MakeFuzzyPattern, used at the end of this test, does the folding itself.
    const FuzzyPattern pattern = MakeFuzzyPatternFolded(c.pattern);
    EXPECT_EQ(FuzzyScore(pattern, c.text), c.expected) << U16ToUtf8(c.pattern) << " / " << U16ToUtf8(c.text);
  }
  // Hostile texts: long repeats and every code unit, always within 0..1000.
  std::u16string noise;
  for (char16_t u = 1; u < 600; ++u) noise.push_back(u);
  for (const std::u16string& p : {std::u16string(300, u'a'), noise, std::u16string(u"abab\U0001D11Ecdcd")}) {
    const FuzzyPattern pattern = MakeFuzzyPatternFolded(p);
    EXPECT_LE(pattern.text.size(), kFuzzyPatternMax);
    // Each pattern meets each text. 300 equal letters against 1000 give the greatest number of
    // overlapping runs, the likeliest way for a sum to leave its range.
    for (const std::u16string& t : {std::u16string(1000, u'a'), noise, std::u16string(u"ba\U0001D11Edc")}) {
      const int32_t score = FuzzyScore(pattern, t);
      EXPECT_GE(score, -1);
      EXPECT_LE(score, 1000);
    }
  }
  // The cut of a long pattern never splits a surrogate pair.
  std::u16string edge(249, u'x');
  // 249 letters and a surrogate pair make 251 code units, so a cut at 250 would fall between the
  // two halves. The whole pair is dropped and 249 remain, while 300 plain letters are cut to the
  // full 250.
  edge += u"\U0001D400";
  EXPECT_EQ(MakeFuzzyPatternFolded(edge).text, std::u16string(249, u'x'));
  EXPECT_EQ(MakeFuzzyPattern(std::u16string(300, u'Y')).text, std::u16string(250, u'y'));
}

}  // namespace
