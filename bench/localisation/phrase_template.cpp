// Phrase templates beside ICU MessageFormat: the phrase templates of the
// English pack, each with argument sets that take every branch, evaluated
// 1,000,000 times in all to their final text, against ICU patterns that
// say the same with `select` (and `plural` where a count picks the words).
// Both sides parse once and format many times from prepared arguments.
//
// ICU's `select` matches keywords, not emptiness: where a template asks
// whether an argument is empty, the ICU side receives a "yes"/"no" keyword
// made once per argument set along with the same texts.

#include <benchmark/benchmark.h>
#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "foundation/text/Unicode.h"
#include "localisation/LanguageDictionary.h"
#include "localisation/LanguagePacks.h"
#include "localisation/PhraseTemplate.h"

namespace {

// Formats the same sentences through our phrase templates and through ICU, and reports the two
// times as a ratio. MakeCases pairs each message key with an ICU pattern and argument sets, kept
// once in Cases(). Each benchmark first parses its templates and converts the arguments into its
// own Prepared list, then its timed loop only formats every set in turn. Both run a fixed, equal
// number of rounds, so their total times compare directly.
constexpr int64_t kEvaluations = 1000000;

// selectors[i] belongs to sets[i], so both lists need the same length, even where no selector is
// used. In the pattern the selectors are numbered on from the texts: with three texts, {0} to {2}
// are texts and {3} and {4} selectors.
struct Case {
  const char* key;        // the English pack's message
  const char16_t* icu;    // the same sentence as an ICU pattern
  // Argument sets; the ICU side gets each set followed by its selectors.
  std::vector<std::vector<std::u16string>> sets;
  std::vector<std::vector<std::u16string>> selectors;
};

// The words must match the patterns' `yes` branch; any other keyword falls to `other`.
std::u16string YesNo(bool yes) { return yes ? u"yes" : u"no"; }

std::vector<Case> MakeCases() {
  std::vector<Case> cases;
  {
    Case c{"msgFamilyAmbiguity2",
           u"{3, select, yes {{0} and {1} already form a family} other {The couple already form a family}}"
           u"{4, select, yes { with {2}} other {}}.  Do you want to create another family?",
           {{u"Ann", u"Bob", u""}, {u"Ann", u"", u"Cy"}, {u"", u"", u""}, {u"Ann", u"Bob", u"Cy"}},
           {}};
    // For Ann, an empty name and Cy the selectors are "no" and "yes", which gives "The couple
    // already form a family with Cy."
    for (auto& s : c.sets) c.selectors.push_back({YesNo(!s[0].empty() && !s[1].empty()), YesNo(!s[2].empty())});
    cases.push_back(c);
  }
  {
    Case c{"msgParentAmbiguity1",
           u"{2, select, yes {{0} already has parents in the family of {1}.} other {This individual already has "
           u"parents.}}  Do you want to add another family of parents?",
           {{u"Ann", u"Bob"}, {u"Ann", u""}},
           {}};
    // Both names are needed for the first branch: Ann with an empty second name gives "no", and so
    // the general sentence.
    for (auto& s : c.sets) c.selectors.push_back({YesNo(!s[0].empty() && !s[1].empty())});
    cases.push_back(c);
  }
  {
    Case c{"msgChildAmbiguity2",
           u"{3, select, yes {{0} is already a child of this family} other {The individual is already a child of "
           u"this family}}{4, select, yes { ({1}, {2})} other {}}.  Do you want to link the child again?",
           {{u"Ann", u"1850", u"1920"}, {u"", u"", u""}, {u"Ann", u"", u""}},
           {}};
    for (auto& s : c.sets) c.selectors.push_back({YesNo(!s[0].empty()), YesNo(!s[1].empty())});
    cases.push_back(c);
  }
  {
    // The doubled apostrophe is ICU's way to print one, and # prints the plural's number. North
    // with "3" and an empty third text gives "the ZarqMap 'North' and its 3 objects?". With an
    // empty count the selector is "no", so the plural is not reached with a text that is no
    // number.
    Case c{"msgZarqMapDelete2",
           u"Are you sure you want to delete the ZarqMap ''{0}''{3, select, yes { and its {1, plural, one {# "
           u"objects} other {# objects}}} other {}}{4, select, yes { ({2} individuals)} other {}}?",
           {{u"North", u"12", u"7"}, {u"North", u"", u""}, {u"North", u"3", u""}},
           {}};
    for (auto& s : c.sets) c.selectors.push_back({YesNo(!s[1].empty()), YesNo(!s[2].empty())});
    cases.push_back(c);
  }
  {
    Case c{"logImportGeneratingLayout0",
           u"Generating layout using AutoArrange{1, select, yes { (please be patient; this may take a few "
           u"minutes)} other {}}...",
           {{u"x"}, {u""}},
           {}};
    for (auto& s : c.sets) c.selectors.push_back({YesNo(!s[0].empty())});
    cases.push_back(c);
  }
  {
    Case c{"_msgLangPackError0", u"{0, select, U {update (upload) the} other {get the latest}}", {{u"U"}, {u"D"}}, {}};
    // This pattern selects on the text {0} itself, so nothing is added, but each set still gets an
    // empty list because the ICU side reads selectors[i] for every set.
    for (size_t i = 0; i < c.sets.size(); ++i) c.selectors.emplace_back();
    cases.push_back(c);
  }
  return cases;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = MakeCases();
  return cases;
}

// The number of phrases formatted in one round, used to turn rounds into items for the reported
// rate.
int64_t Pairs() {
  int64_t n = 0;
  for (const Case& c : Cases()) n += static_cast<int64_t>(c.sets.size());
  return n;
}

void BM_PhraseTemplate(benchmark::State& state) {
  struct Prepared {
    PhraseTemplate phrase;
    std::vector<std::vector<FormatArg>> args;
  };
  std::vector<Prepared> prepared;
  for (const Case& c : Cases()) {
    Prepared p;
    const char* text = DefaultDictionary().GetMessage(c.key);
    if (!text || !p.phrase.ParseUtf8(text)) {
      state.SkipWithError("an English template is missing or does not parse");
      return;
    }
    for (const auto& set : c.sets) {
      std::vector<FormatArg> args;
      // The strings are taken by reference from the static Cases(), so the pointers handed over
      // here stay valid through the timed loop.
      for (const auto& v : set) args.emplace_back(v.c_str());
      p.args.push_back(std::move(args));
    }
    prepared.push_back(std::move(p));
  }
  std::u16string marked, text;
  size_t length = 0;
  for (auto _ : state) {
    for (const Prepared& p : prepared) {
      for (const auto& args : p.args) {
        marked.clear();
        const int count = static_cast<int>(args.size());
        // The argument count is combined with the kind flag in one word, for example 3 |
        // MSGF_KIND_WIDE for three texts. The result still holds markers, so resolving them on the
        // next line is part of the timed work.
        p.phrase.Evaluate(marked, static_cast<uint32_t>(count) | MSGF_KIND_WIDE, FormatArgs(args.data(), count));
        text = ResolvePhraseMarkers(marked);
        length += text.size();
      }
    }
  }
  benchmark::DoNotOptimize(length);
  state.SetItemsProcessed(state.iterations() * Pairs());
}

void BM_IcuMessageFormat(benchmark::State& state) {
  struct Prepared {
    std::unique_ptr<icu::MessageFormat> format;
    std::vector<std::vector<icu::Formattable>> args;
  };
  std::vector<Prepared> prepared;
  for (const Case& c : Cases()) {
    Prepared p;
    UErrorCode status = U_ZERO_ERROR;
    p.format = std::make_unique<icu::MessageFormat>(icu::UnicodeString(c.icu), icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
      state.SkipWithError("an ICU pattern does not parse");
      return;
    }
    for (size_t i = 0; i < c.sets.size(); ++i) {
      std::vector<icu::Formattable> args;
      for (const auto& v : c.sets[i]) {
        // A count is given as a number, as ICU's plural needs.
        const bool number = !v.empty() && v.find_first_not_of(u"0123456789") == std::u16string::npos;
        // The test for an empty text above matters: find_first_not_of also returns npos for an
        // empty string, and stoi would throw on it. So "12" becomes the integer 12, while "" stays
        // a string.
        args.emplace_back(number ? icu::Formattable(std::stoi(U16ToUtf8(v)))
                                 : icu::Formattable(icu::UnicodeString(v.data(), static_cast<int32_t>(v.size()))));
      }
      // Selectors must come after all texts of the set, since the patterns refer to them by
      // position.
      for (const auto& v : c.selectors[i]) args.emplace_back(icu::UnicodeString(v.data(), static_cast<int32_t>(v.size())));
      p.args.push_back(std::move(args));
    }
    prepared.push_back(std::move(p));
  }
  icu::UnicodeString text;
  size_t length = 0;
  for (auto _ : state) {
    for (const Prepared& p : prepared) {
      for (const auto& args : p.args) {
        // ICU's format appends to the string it is given, so without this the text would grow from
        // call to call and length would count earlier phrases again.
        text.remove();
        UErrorCode status = U_ZERO_ERROR;
        icu::FieldPosition position;
        p.format->format(args.data(), static_cast<int32_t>(args.size()), text, position, status);
        length += static_cast<size_t>(text.length());
      }
    }
  }
  benchmark::DoNotOptimize(length);
  state.SetItemsProcessed(state.iterations() * Pairs());
}

// 1,000,000 / 16 = 62,500 rounds. The 16 is the sum 4 + 2 + 3 + 3 + 2 + 2 over the cases and is
// not computed from them, so adding or removing a set means changing it here too.
const int64_t kRounds = kEvaluations / 16;  // 16 argument sets in all

BENCHMARK(BM_PhraseTemplate)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuMessageFormat)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The two names must stay the same as the benchmark functions registered above, as they are what
  // ties the pair to its results.
  benchsupport::RatioReporter reporter({{"BM_PhraseTemplate", "BM_IcuMessageFormat",
                                         "phrase templates / ICU MessageFormat", 1.0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
