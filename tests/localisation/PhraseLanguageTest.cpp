// The phrase template language as scripts, skins and language packs use it:
// the parsed template object, script arguments, the checks of translated
// templates and the tag templates of report texts. Templates here are
// hostile on purpose: they come from downloaded packs and skins.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/automation/Variant.h"
#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"

namespace {

// A null pointer becomes an empty Variant, while u"" becomes a text of length zero. Conditions
// treat both as missing: the couple template below takes its {!} branch for a null first name as
// well as for an empty second one.
std::vector<Variant> Texts(std::initializer_list<const char16_t*> values) {
  std::vector<Variant> items;
  for (const char16_t* v : values) items.push_back(v ? Variant::Text(v) : Variant());
  return items;
}

// FormatPhrase's text, or "error: <description>" / "bad index n" / ...
std::u16string Script(std::u16string_view templ, std::vector<Variant> items, int32_t dimensions = 1) {
  SafeArray array(dimensions, std::move(items));
  // The ten-unit prefix shows whether a failed call touched the output. Success cuts it off with
  // substr(10); the failure cases return it whole, so a stray write would appear between
  // "unchanged:" and the description.
  std::u16string out = u"unchanged:";
  const PhraseOutcome outcome = FormatPhrase(out, templ, &array);
  switch (outcome.status) {
    case PhraseOutcome::Status::Formatted: return out.substr(10);
    case PhraseOutcome::Status::NoArguments: return u"no arguments:" + out.substr(10);
    case PhraseOutcome::Status::ParseError: return out + u" error: " + outcome.error;
    case PhraseOutcome::Status::BadIndex: return out + u" bad index " + Utf8ToU16(std::to_string(outcome.code));
    case PhraseOutcome::Status::BadShape: return out + u" bad shape";
    case PhraseOutcome::Status::BadArgument: return out + u" bad argument " + Utf8ToU16(std::to_string(outcome.code));
  }
  return u"?";
}

TEST(PhraseLanguageTest, TemplatesWithArgumentsGiveTheirTextOrTheirError) {
  // A {!} group is used when the condition before it fails: "1" selects the first bracket, "5"
  // fails ?0=1 and gives "5 pictures".
  const std::u16string pictures = u"[{?0=1}One picture][{!}{0} pictures] removed";
  // The last bracket depends on its own argument. With an empty {1} the whole group disappears,
  // including the literal " in " and " seconds".
  const std::u16string pages = u"Generated and written [{?0=1}1 page][{!}{0} pages][ in {1} seconds]";
  // The condition ?0&1 holds only if both names are present; one missing name is enough to select
  // the {!} group. The group with {2} is decided separately.
  const std::u16string couple =
      u"[{?0&1}{0} and {1} already form a family][{!}The couple already form a family][ with {2}].  Do you want to "
      u"create another family?";
  // Positions in errors count from 1. The report names position 20, so nineteen open brackets are
  // accepted and the twentieth is refused, before the missing closing brackets are noticed.
  const std::u16string nested20(20, u'[');
  // A lone surrogate before the letter b is written as two adjacent literals, since b is a hex
  // digit and would otherwise join the \x escape.
  struct Case {
    std::u16string templ;
    std::vector<Variant> args;
    std::u16string expected;
  } cases[] = {
      {pictures, Texts({u"1"}), u"One picture removed"},
      {pictures, Texts({u"5"}), u"5 pictures removed"},
      {pages, Texts({u"1", u""}), u"Generated and written 1 page"},
      {pages, Texts({u"7", u"12"}), u"Generated and written 7 pages in 12 seconds"},
      {u"{0=The individual} died", Texts({u""}), u"The individual died"},
      {u"{0=The individual} died", Texts({u"Ann"}), u"Ann died"},
      {u"{0} {1!=none}", Texts({u"a", u""}), u"a none"},
      {u"{1!=none}", Texts({u"a", u""}), u""},  // a "!=" default alone counts as nothing written
      {couple, Texts({u"Ann", u"Bob", nullptr}), u"Ann and Bob already form a family.  Do you want to create another family?"},
      {couple, Texts({u"Ann", u"", u"Cy"}), u"The couple already form a family with Cy.  Do you want to create another family?"},
      {couple, Texts({nullptr, u"Bob", nullptr}), u"The couple already form a family.  Do you want to create another family?"},
      // "!=" in a condition compares like "=", as stored packs expect.
      {u"[{?0!=x}same][{!}other] {0}", Texts({u"x"}), u"same x"},
      {u"[{?0!=x}same][{!}other] {0}", Texts({u"y"}), u"other y"},
      {u"{?0}{0}[ and {1h}]", Texts({u"a", u"<b>"}), u"a and <b>"},
      {u"{\\U}{0} {\\U}{1}", Texts({u"\U0001D41Aa", u"\u00E9t\u00E9"}), u"\U0001D41Aa \u00C9t\u00E9"},
      {u"{\\U}{0}", Texts({u"\U00010428x"}), u"\U00010400x"},  // Deseret: the pair is upper-cased whole
      {u"a{0}", Texts({u"\xD800"}), u"a\xD800"},                // a lone surrogate is carried, not misread
      {u"{\\U}\xD800{0}", Texts({u"b"}), u"\xD800" u"b"},            // and is not upper-cased with what follows
      {u"{\\U}{0}", Texts({u"\xDC00" u"b"}), u"\xDC00" u"b"},
      {u"a\xFFFF{0}", Texts({u"b"}), u"a"},  // a marker unit written in a template ends the text there
      {u"literal text", Texts({}), u"no arguments:"},
      {u"{0} and {3}", Texts({u"a"}), u"unchanged: bad index 3"},
      {u"{0}", Texts({}), u"unchanged: bad index 0"},
      {u"{4294967296}", Texts({u"a"}),
       u"unchanged: error: Illegal argument index at position 2 in template '{4294967296}'"},
      {u"{99999999999999999999999}", Texts({u"a"}),
       u"unchanged: error: Illegal argument index at position 2 in template '{99999999999999999999999}'"},
      {u"{9998}", Texts({u"a"}), u"unchanged: bad index 9998"},
      {u"a]", Texts({}), u"unchanged: error: Too many ] in template 'a]'"},
      {u"[{0}", Texts({u"a"}), u"unchanged: error: Missing 1 closing ] in template '[{0}'"},
      {u"[[{0}]", Texts({u"a"}), u"unchanged: error: Missing 1 closing ] in template '[[{0}]'"},
      {nested20, Texts({}), u"unchanged: error: Illegal character '[' at position 20 in template '" + nested20 + u"'"},
      {u"x {!}", Texts({}),
       u"unchanged: error: The negative condition at position 3 must have a previous condition for template 'x {!}'"},
      {u"[ab{?0}c]", Texts({u"1"}),
       u"unchanged: error: The condition {?0} at position 4 must be at the beginning of the sub-phrase 'ab' from "
       u"template '[ab{?0}c]'"},
      {u"{0", Texts({u"a"}), u"unchanged: error: Missing closing } in template '{0'"},
      {u"{0}{1=abc", Texts({u"a"}), u"unchanged: error: Missing closing } in template '{0}{1=abc'"},
      {u"{\\U", Texts({}), u"unchanged: error: Missing closing } in template '{\\U'"},
      {u"ab{0|}", Texts({u"a"}), u"unchanged: error: Illegal argument index at position 6 in template 'ab{0|}'"},
      {u"{0&1}", Texts({u"a"}), u"unchanged: error: Illegal character '&' at position 3 in template '{0&1}'"},
      {u"{?0!1}", Texts({u"a"}), u"unchanged: error: Illegal character '!' at position 4 in template '{?0!1}'"},
      {u"{0x}", Texts({u"a"}), u"unchanged: error: Illegal character 'x' at position 3 in template '{0x}'"},
      {u"{\\q}", Texts({}), u"unchanged: error: Illegal character 'q' at position 3 in template '{\\q}'"},
      // Positions count UTF-16 units: the character outside the BMP counts two.
      {u"\U0001F600{0&1}", Texts({u"a"}),
       u"unchanged: error: Illegal character '&' at position 5 in template '\U0001F600{0&1}'"},
      {u"{0\xDC00}", Texts({u"a"}), u"unchanged: error: Illegal character '\xDC00' at position 3 in template '{0\xDC00}'"},
  };
  // Compared as UTF-16: a lone surrogate has no UTF-8 form to compare.
  for (const Case& c : cases) EXPECT_TRUE(Script(c.templ, c.args) == c.expected) << U16ToUtf8(c.templ) << " gave "
                                                                                  << U16ToUtf8(Script(c.templ, c.args));
}

TEST(PhraseLanguageTest, ErrorsLeaveTheTemplateOutWhenAsked) {
  struct Case {
    std::u16string templ;
    std::u16string expected;
  } cases[] = {
      {u"a]", u"Too many ] in template ''"},
      {u"[x", u"Missing 1 closing ] in template ''"},
      {u"[x{?0}]", u"The condition {?0} at position 3 must be at the beginning of the sub-phrase 'x' from template ''"},
      {u"{0&1}", u"Illegal character '&' at position 3 in template ''"},
  };
  for (const Case& c : cases) {
    PhraseTemplate phrase;
    std::u16string errors = u"before|";
    EXPECT_FALSE(phrase.Parse(c.templ, &errors, kPhraseParseUnquoted));
    EXPECT_EQ(U16ToUtf8(errors), "before|" + U16ToUtf8(c.expected));  // appended, not replacing
    // The template [x{?0}] fails after its argument 0 was read, yet the phrase must report no
    // arguments and the index -1, the value for a template without placeholders.
    EXPECT_FALSE(phrase.HasArguments());
    EXPECT_EQ(phrase.HighestIndex(), -1);
  }
}

TEST(PhraseLanguageTest, HugeTemplatesEndInAnErrorWithAShortQuote) {
  std::u16string huge(1 << 20, u'a');
  huge.insert(0, u"{0}");
  PhraseTemplate phrase;
  std::u16string errors;
  EXPECT_FALSE(phrase.Parse(huge, &errors));
  // Position 65537 is the first unit past the accepted length. Fifty units stop short of the
  // quotation, whose shortened form isn't fixed here; the size limit on the next line only makes
  // sure that the megabyte template isn't copied into the message.
  EXPECT_EQ(errors.substr(0, 50), u"Illegal character 'a' at position 65537 in templat");
  EXPECT_LT(errors.size(), 400u);
  // At the bound itself the template is accepted.
  std::u16string bound = u"{0}" + std::u16string(kMaxPhraseTemplateLength - 3, u'b');
  EXPECT_TRUE(phrase.Parse(bound));
  std::u16string out;
  const FormatArg args[] = {u"x"};
  EXPECT_EQ(phrase.Evaluate(out, 1 | MSGF_KIND_WIDE, FormatArgs(args, 1)), -1);
  // The three units of {0} are replaced by the single x: the bound minus 3 plus 1.
  EXPECT_EQ(out.size(), kMaxPhraseTemplateLength - 2);
}

TEST(PhraseLanguageTest, HighestIndexAndArguments) {
  // Indexes count wherever they occur: in a condition, as in {?3}, and after a |, as in {0|12},
  // where the highest is 12. The doubled brace is an escape, so {{0} is plain text without an
  // argument.
  struct Case {
    std::u16string templ;
    int highest;
    bool arguments;
  } cases[] = {
      {u"text [only]", -1, false}, {u"{?3}[x]", 3, true},      {u"{0|12}", 12, true},
      {u"[{?1&7}]{!}", 7, true},   {u"{0}{\\U}{2h}", 2, true}, {u"{{0}", -1, false},
  };
  for (const Case& c : cases) {
    PhraseTemplate phrase;
    ASSERT_TRUE(phrase.Parse(c.templ)) << U16ToUtf8(c.templ);
    EXPECT_EQ(phrase.HighestIndex(), c.highest) << U16ToUtf8(c.templ);
    EXPECT_EQ(phrase.HasArguments(), c.arguments) << U16ToUtf8(c.templ);
  }
  // A parse replaces the earlier template, a failed one leaves nothing.
  PhraseTemplate phrase;
  ASSERT_TRUE(phrase.Parse(u"{5}"));
  EXPECT_FALSE(phrase.Parse(u"{5"));
  std::u16string out;
  // A complete evaluation also returns -1, so the empty output matters too. Had {5} survived the
  // failed parse, index 5 would be missing from the empty argument list.
  EXPECT_EQ(phrase.Evaluate(out, 0, FormatArgs()), -1);
  EXPECT_EQ(out, u"");
}

TEST(PhraseLanguageTest, ScriptArgumentsByKind) {
  // Each letter appears only if its argument counts as present, so the result lists the kinds that
  // do: F for the true boolean and G for the reference, whose text is followed. The empty, null,
  // error, null object and false values leave A to E out. The {7} prints the real number.
  const std::u16string templ = u"[{?0}A][{?1}B][{?2}C][{?3}D][{?4}E][{?5}F][{?6}G]:{7}";
  Variant text = Variant::Text(u"t");
  std::vector<Variant> items = {Variant(),           Variant::Null(),  Variant::Error(static_cast<int32_t>(0x80020004u)),
                                Variant::Object(nullptr), Variant::Boolean(false), Variant::Boolean(true),
                                Variant::Reference(&text), Variant::Real(2.5)};
  EXPECT_EQ(Script(templ, items), u"FG:2.5");
  // The true boolean is a non-empty text of its own.
  EXPECT_EQ(Script(u"{0}", {Variant::Boolean(true)}), u"True");
  EXPECT_EQ(Script(u"{0}|{1}", {Variant::Integer(VT_I4, -12), Variant::Integer(VT_UI1, 200)}), u"-12|200");
  // Shapes and values the phrase cannot use: nothing is evaluated or written.
  EXPECT_EQ(Script(u"{0}", Texts({u"a", u"b"}), 2), u"unchanged: bad shape");
  EXPECT_EQ(Script(u"{0}", Texts({}), 0), u"unchanged: bad shape");
  // Its address serves as a non-null object pointer. A null one passed as empty above, but this
  // one is refused even where no placeholder uses it: {0} doesn't touch item 1.
  int dummy = 0;
  EXPECT_EQ(Script(u"{0}", {Variant::Text(u"a"), Variant::Object(&dummy)}), u"unchanged: bad argument 1");
  EXPECT_EQ(Script(u"{0}", {Variant::Null(), Variant::Unknown(&dummy)}), u"unchanged: bad argument 1");
  // The raw codes of the parsed template's own entry point.
  PhraseTemplate phrase;
  ASSERT_TRUE(phrase.Parse(u"{0}"));
  std::u16string out;
  SafeArray twoD(2, Texts({u"a"}));
  EXPECT_EQ(phrase.EvaluateVariants(out, &twoD), PhraseTemplate::kBadArrayShape);
  SafeArray bad(std::vector<Variant>{Variant::Text(u"a"), Variant::Text(u"b"), Variant::Object(&dummy)});
  // The index of the offending item is added to the base, so item 2 gives kBadArgumentBase + 2.
  // FormatPhrase hands out the bare index, as in "bad argument 1" above.
  EXPECT_EQ(phrase.EvaluateVariants(out, &bad), PhraseTemplate::kBadArgumentBase + 2);
  EXPECT_EQ(phrase.EvaluateVariants(out, nullptr), 0);
  EXPECT_EQ(out, u"");
  // More than fifteen script arguments reach their placeholders.
  std::vector<Variant> many;
  for (int i = 0; i < 40; ++i) many.push_back(Variant::Integer(VT_I4, i * 10));
  EXPECT_EQ(Script(u"{39}-{15}", many), u"390-150");
}

TEST(PhraseLanguageTest, WritePhraseEncodesAllButRawArguments) {
  SafeArray args(Texts({u"<i>", u"<b>"}));
  std::u16string out = u"[";
  // The callback receives the template's literal text as well as the arguments, with raw set for
  // {1h}. That is why the angle brackets written around {1h} come out escaped while those inside
  // the argument do not.
  const auto encode = [](std::u16string& to, std::u16string_view text, bool raw) {
    if (raw) {
      to += text;
      return;
    }
    for (char16_t c : text) to += c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : std::u16string(1, c);
  };
  // {\U} raises only the first character of what follows: x becomes X, and the i inside the first
  // argument stays small. Before the second {1h} that character is an angle bracket, so the b
  // behind it is unchanged.
  EXPECT_TRUE(WritePhrase(out, u"{\\U}x {0} <{1h}>{\\U}{1h}", &args, encode).ok());
  EXPECT_EQ(out, u"[X &lt;i&gt; &lt;<b>&gt;<b>");
  // A failure writes nothing.
  EXPECT_EQ(WritePhrase(out, u"{2}", &args, encode).status, PhraseOutcome::Status::BadIndex);
  EXPECT_EQ(WritePhrase(out, u"{2", &args, encode).status, PhraseOutcome::Status::ParseError);
  EXPECT_EQ(out, u"[X &lt;i&gt; &lt;<b>&gt;<b>");
}

TEST(PhraseLanguageTest, MarkersInArgumentsCannotEscapeTheirText) {
  // An argument holding a stray marker unit ends the text there rather than
  // being read as markers of the template.
  EXPECT_EQ(Script(u"a{0h}b", Texts({u"x\xFFFF"})), u"ax");
  // Here U+FFFF and U+DC02 are consumed together and the y behind them stays, whereas in the line
  // above the marker unit is followed by b and nothing after x remains.
  EXPECT_EQ(Script(u"{0}c", Texts({u"\xFFFF\xDC02y"})), u"yc");
  EXPECT_EQ(ResolvePhraseMarkers(u"ab\xFFFF\xDC00\x0003"), u"ab");
  EXPECT_EQ(ResolvePhraseMarkers(u"a\xFFFF\xDC01\xFFFF\xDC01"), u"a");
}

// Installs translated messages as the current dictionary, which is global state. TearDown resets
// it to null, so that a pack from one test isn't seen by the next.
class TranslatedPackTest : public testing::Test {
 protected:
  // The messages go into the XML unchanged, so callers must write an ampersand as an entity. A
  // failed ASSERT leaves only this function; the calling test goes on with the dictionary it had
  // before.
  void Install(const std::string& messages) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZarquelLanguagePack Language=\"FR\">"
                            "<Messages>" + messages + "</Messages></ZarquelLanguagePack>\n";
    auto pack = std::make_unique<CLanguageDictionary>(&DefaultDictionary());
    ErrorInfo errors;
    ASSERT_TRUE(pack->Load(xml.data(), xml.size(), errors));
    SetCurrentDictionary(std::move(pack));
  }
  void TearDown() override { SetCurrentDictionary(nullptr); }
};

TEST_F(TranslatedPackTest, ValidateMessageTemplateHoldsTranslationsToTheEnglishArguments) {
  const uint32_t family = 87 | kPhraseTemplateBit;
  std::u16string errors;
  EXPECT_TRUE(ValidateMessageTemplate(family, errors)) << U16ToUtf8(errors);
  EXPECT_EQ(errors, u"");

  // A translation must use the same arguments as the English template: leaving out {2} fails, and
  // so does adding {3}. Only the start of a report is compared, so the expected text may stop at
  // "where"; for the valid case it is empty and the return value decides.
  struct Case {
    const char* text;
    bool valid;
    const char* begins;
  } cases[] = {
      {"[{?0&amp;1}{0} et {1} forment d&#233;j&#224; une famille][{!}Le couple][ avec {2}].", true, ""},
      {"[{?0&amp;1}{0} et {1} forment une famille].", false, "The template '[{?0&1}{0} et {1} forment une famille].' uses the arguments {0}, {1} where"},
      {"{0} {1} {2} {3}", false, "The template '{0} {1} {2} {3}' uses the arguments {0}, {1}, {2}, {3} where"},
      {"Texte sans arguments", false, "The template 'Texte sans arguments' will always produce an empty phrase."},
      {"[{0}", false, "Missing 1 closing ] in template '[{0}'"},
  };
  for (const Case& c : cases) {
    Install(std::string("<M ID=\"msgFamilyAmbiguity2\" T=\"") + c.text + "\"/>");
    errors.clear();
    EXPECT_EQ(ValidateMessageTemplate(family, errors), c.valid) << c.text;
    const std::string report = U16ToUtf8(errors);
    EXPECT_EQ(report.substr(0, std::strlen(c.begins)), c.begins) << report;
    if (!c.valid) { EXPECT_NE(report.find("\nmsgFamilyAmbiguity2"), std::string::npos) << report; }
  }
}

TEST(PhraseLanguageTest, TagTemplatesTakeTheFirstNonEmptyTag) {
  // Property numbers start at 1 because resolve returns 0 for a name that isn't known.
  const std::map<std::u16string, uint32_t> tags = {{u"Name", 1}, {u"NameFull", 2}, {u"Id", 3}, {u"Birth", 4}};
  const auto resolve = [&](std::u16string_view name) {
    auto it = tags.find(std::u16string(name));
    return it == tags.end() ? 0u : it->second;
  };
  std::map<uint32_t, std::u16string> values = {{1, u""}, {2, u"Ann \U0001F600Marie"}, {3, u"I12"}, {4, u""}};
  const auto read = [&](uint32_t property) { return values[property]; };
  // The first non-empty tag wins: Name is empty, so NameFull is used; with Birth and Name both
  // empty nothing is written. The number after the colon limits characters, not UTF-16 units: 5
  // keeps "Ann " and the emoji, which are six units. A limit of 0 means none, and a number too
  // large for 32 bits still prints I12 in full.
  struct Case {
    std::u16string templ;
    std::u16string expected;
  } cases[] = {
      {u"{Name,NameFull} ({Id})", u"Ann \U0001F600Marie (I12)"},
      {u"{Name NameFull:5}.htm", u"Ann \U0001F600.htm"},  // five characters, the pair kept whole
      {u"{Birth,Name}-{{x}", u"-{x}"},
      {u"{NameFull:0}", u"Ann \U0001F600Marie"},
      {u"{Nom}", u"error: Invalid tag name 'Nom'"},
      {u"a{Name,Foo:3}", u"error: Invalid tag name 'Foo'"},
      {u"{Name,Id", u"error: Missing closing } for tag 'Name,Id'"},
      {u"{Name:12x}", u"error: Missing closing } for tag 'Name:12'"},
      {u"{Id:99999999999999}", u"I12"},
  };
  for (const Case& c : cases) {
    TagTemplate tag;
    std::u16string errors, out;
    // Expand runs only after a successful parse; otherwise out carries the error, so one expected
    // text serves both outcomes.
    if (tag.Parse(c.templ, resolve, &errors)) tag.Expand(out, read);
    else out = u"error: " + errors;
    EXPECT_EQ(U16ToUtf8(out), U16ToUtf8(c.expected)) << U16ToUtf8(c.templ);
  }
}

}  // namespace
