/*
 * Exercises a phrase template language in which brackets enclose sub-phrases and braces hold
 * placeholders, conditions and markers. Most checks go through AppendPhraseMessage and compare the
 * finished text. The others call EvaluatePhraseTemplate directly to see its result code: -2 with a
 * description for a malformed template, -1 otherwise, or the index of an argument beyond the
 * count.
 */
#include "localisation/PhraseTemplate.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/Unicode.h"
#include "localisation/Dictionary.h"

namespace {

// Evaluates with UTF-16 arguments and resolves the markers.
std::u16string Phrase(std::u16string_view templ, std::initializer_list<const char16_t*> values) {
  std::vector<FormatArg> args;
  for (const char16_t* v : values) args.emplace_back(v);
  std::u16string out;
  // The argument count is packed into the same word as the wide-text flag, so it must agree with
  // the length of the FormatArgs passed beside it.
  AppendPhraseMessage(out, static_cast<uint32_t>(args.size()) | MSGF_KIND_WIDE, templ,
                      FormatArgs(args.data(), static_cast<int>(args.size())));
  return out;
}

std::u16string ParseError(std::u16string_view templ) {
  std::u16string out, error;
  // No arguments are supplied, so the -2 can come only from the template's syntax.
  EXPECT_EQ(EvaluatePhraseTemplate(out, templ, 0, FormatArgs(), &error), -2);
  return error;
}

TEST(PhraseTemplateTest, ConditionsChooseTheSentence) {
  const std::u16string_view pictures = u"[{?0=1}One picture][{!}{0} pictures] removed";
  EXPECT_EQ(Phrase(pictures, {u"1"}), u"One picture removed");
  EXPECT_EQ(Phrase(pictures, {u"5"}), u"5 pictures removed");
  // The last sub-phrase has no condition of its own: it disappears when its {1} is empty, taking
  // the words "in" and "seconds" with it.
  const std::u16string_view pages = u"Generated and written [{?0=1}1 page][{!}{0} pages][ in {1} seconds]";
  EXPECT_EQ(Phrase(pages, {u"3", u""}), u"Generated and written 3 pages");
  EXPECT_EQ(Phrase(pages, {u"1", u"2.5"}), u"Generated and written 1 page in 2.5 seconds");
}

TEST(PhraseTemplateTest, PlaceholdersDefaultsAndOptionalArguments) {
  EXPECT_EQ(Phrase(u"{0=The individual}", {u""}), u"The individual");
  EXPECT_EQ(Phrase(u"{0=The individual}", {u"Ann"}), u"Ann");
  // Alternatives are tried from left to right: argument 0 is empty, so argument 1 gives "Bob".
  EXPECT_EQ(Phrase(u"{0|1} wins", {u"", u"Bob"}), u"Bob wins");
  EXPECT_EQ(Phrase(u"Hello {0}[, {!1}]", {u"Ann", u""}), u"Hello Ann");
  EXPECT_EQ(Phrase(u"Hello {0}", {u""}), u"");  // a required argument is empty and nothing was written
  // A brace before {, [ or ] makes that character literal: {{ gives {, {[ gives [ and {] gives ].
  EXPECT_EQ(Phrase(u"{{x{[{] {0}", {u"a"}), u"{x[] a");
  // {?!0} holds because argument 0 is empty; {?0&1} needs both arguments, so "both" is dropped
  // although argument 1 is "b".
  EXPECT_EQ(Phrase(u"{?!0}none{\\n}[{?0&1}both]", {u"", u"b"}), u"none\n");
  // {\U} capitalises just the next character, hence "aBc".
  EXPECT_EQ(Phrase(u"a{\\U}bc {0h}", {u"x"}), u"aBc x");
  EXPECT_EQ(Phrase(u"x{   }y {0}", {u"z"}), u"xy z");  // the space marker is for the page writers
}

TEST(PhraseTemplateTest, EnglishFamilyAmbiguityMessage) {
  const std::u16string templ = Utf8ToU16(GetMessageText(87 | kPhraseTemplateBit));
  EXPECT_EQ(Phrase(templ, {u"Ann", u"Bob", u""}),
            u"Ann and Bob already form a family.  Do you want to create another family?");
  // An empty second name switches the opening to "The couple", and the third argument adds "with
  // Cy".
  EXPECT_EQ(Phrase(templ, {u"Ann", u"", u"Cy"}),
            u"The couple already form a family with Cy.  Do you want to create another family?");
}

TEST(PhraseTemplateTest, LiteralTextAloneIsFormattedPlainly) {
  std::u16string out;
  // Without any argument the evaluator writes nothing, yet AppendPhraseMessage below still
  // delivers plain text.
  EXPECT_EQ(EvaluatePhraseTemplate(out, u"[just text]", 0, FormatArgs(), nullptr), -1);
  EXPECT_EQ(out, u"");
  EXPECT_FALSE(PhraseTemplateHasArguments(u"[just text]"));
  EXPECT_EQ(Phrase(u"just text", {}), u"just text");
}

TEST(PhraseTemplateTest, ArgumentsBeyondTheCountEndTheText) {
  std::u16string out;
  const FormatArg args[] = {u"a"};
  EXPECT_EQ(EvaluatePhraseTemplate(out, u"{0} and {3}", 1, args, nullptr), 3);
}

TEST(PhraseTemplateTest, ParseErrors) {
  // Positions count from 1. In 'a{}' the offending } is the third character; for a misplaced
  // condition the position is that of its opening brace.
  EXPECT_EQ(ParseError(u"a]"), u"Too many ] in template 'a]'");
  EXPECT_EQ(ParseError(u"[a"), u"Missing 1 closing ] in template '[a'");
  EXPECT_EQ(ParseError(u"{0"), u"Missing closing } in template '{0'");
  EXPECT_EQ(ParseError(u"{!}x"), u"The negative condition at position 1 must have a previous condition for template '{!}x'");
  EXPECT_EQ(ParseError(u"{|1}"), u"Illegal argument index at position 2 in template '{|1}'");
  EXPECT_EQ(ParseError(u"a{}"), u"Illegal argument index at position 3 in template 'a{}'");
  EXPECT_EQ(ParseError(u"{0&1}"), u"Illegal character '&' at position 3 in template '{0&1}'");
  EXPECT_EQ(ParseError(u"{\\x}"), u"Illegal character 'x' at position 3 in template '{\\x}'");
  EXPECT_EQ(ParseError(u"[x{?0}y]"),
            u"The condition {?0} at position 3 must be at the beginning of the sub-phrase 'x' from template '[x{?0}y]'");
  // Nineteen open brackets are accepted and the twentieth is refused, which fixes the nesting
  // limit.
  std::u16string nested(20, u'[');
  EXPECT_EQ(ParseError(nested), u"Illegal character '[' at position 20 in template '" + nested + u"'");
  // A condition at the start, or right after a placeholder, is fine.
  std::u16string out;
  EXPECT_EQ(EvaluatePhraseTemplate(out, u"{?0}x[{0}{?1}y]", 0, FormatArgs(), nullptr), -1);
  // As a message, the description stands in place of the text.
  EXPECT_EQ(Phrase(u"a]", {}), u"Too many ] in template 'a]'");
}

// Templates assembled from the grammar's pieces at random parse or fail
// cleanly and never write past their arguments.
TEST(PhraseTemplateTest, RandomTemplatesAreSafe) {
  const char16_t* pieces[] = {u"[", u"]", u"{", u"}", u"{0}", u"{1h}", u"{?0}", u"{?!1=x}", u"{!}", u"{!2}",
                              u"{0|1}", u"{?0&1}", u"{\\U}", u"{ }", u"=", u"!", u"text", u"{2=d}", u"{{"};
  const FormatArg args[] = {u"a", u"", u"c"};
  // The fixed seed makes every run build the same 2000 templates, so the index printed on failure
  // identifies one.
  uint32_t seed = 1;
  for (int i = 0; i < 2000; ++i) {
    std::u16string templ;
    int n = 1 + i % 9;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The high half of the state is used because the low bits of such a generator repeat after
      // short cycles.
      templ += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    std::u16string out, error;
    int r = EvaluatePhraseTemplate(out, templ, 3, args, &error);
    // The pieces name only arguments 0 to 2 and the count is 3, so an index result cannot occur.
    EXPECT_TRUE(r == -1 || r == -2) << i;
    EXPECT_EQ(r == -2, !error.empty());
    std::u16string message;
    AppendPhraseMessage(message, 3, templ, args);
    ResolvePhraseMarkers(out);
  }
}

}  // namespace
