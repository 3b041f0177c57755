// The privacy filter over the bits of the privacy word: who is stripped and
// what of them stays, what is removed, and the warning's count and integer
// percentage.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/catalogue/PropertyIds.h"
#include "foundation/services/MessageLog.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Relationships.h"
#include "objects/individuals/Individual.h"
#include "report/PrivacyFilter.h"
#include "tests/support/LogTexts.h"

namespace P = Props::Individual;

namespace {

// Three people alive, one dead and a label; two emotional relationships; the living ones with a
// telephone (a contact record), an occupation, a comment and a birth place.
struct Family {
  // The document holds the objects handed to it through AddToLists, and nothing here deletes them.
  // The entries of people and the label are plain pointers into it, so they must not be used once
  // doc has gone.
  std::unique_ptr<CGlobal> doc = std::make_unique<CGlobal>();
  std::vector<CIndividual*> people;
  CIndividual* label = nullptr;

  // Adds the person to the document first and fills in the properties afterwards through the
  // document. The push order fixes the indices the tests rely on: people[0] to people[2] are alive
  // and people[3] is dead.
  CIndividual* Person(const char* id, const char* first, const char* birth, bool dead) {
    auto* p = new CIndividual;
    p->SetIdText(id);
    doc->AddToLists(p);
    doc->SetPropertyFromText(*p, P::kNameFirst, first);
    doc->SetPropertyFromText(*p, P::kNameLast, "Hale");
    doc->SetPropertyFromText(*p, P::kBirthDate, birth);
    doc->SetPropertyFromText(*p, P::kBirthDoctor, "Dr Finch");
    doc->SetPropertyFromText(*p, P::kComment, "Lives at 4 Elm Road");
    doc->SetPropertyFromText(*p, P::kContactTelephone, "0117 496 0000");
    doc->SetPropertyFromText(*p, P::kOccupation, "Pilot");
    if (dead) {
      p->SetDeceased(true);
      doc->SetPropertyFromText(*p, P::kDeathDate, "2 JAN 1990");
    }
    people.push_back(p);
    return p;
  }

  Family() {
    InstallDocumentModel();
    Person("I1", "Ada", "17 MAR 1984", false);
    Person("I2", "Ben", "5 JUN 1950", false);
    Person("I3", "Cleo", "1 DEC 2001", false);
    Person("I4", "Dora", "9 SEP 1910", true);
    // The label is a CIndividual too but is kept out of people. It counts towards the objects of
    // kind kTypeIndividual, while the filter's own total of individuals leaves it out.
    label = new CIndividual;
    doc->AddToLists(label);
    doc->SetPropertyFromText(*label, P::kIsLabel, "1");
    doc->SetPropertyFromText(*label, P::kName, "Branch of the Hales");
    // Links Ada to Ben and Ben to Cleo, so both relationships have living people at each end. They
    // can therefore show that stripping the living does not by itself remove a relationship.
    for (int k = 0; k < 2; ++k) {
      auto* e = new CEmotionalRelationship;
      e->SetEnds(people[static_cast<size_t>(k)], people[static_cast<size_t>(k + 1)]);
      doc->AddToLists(e);
    }
  }

  // Adds up the comparison results, each 0 or 1, over all objects of the document, so the count is
  // taken from the document and not from the filter's own report.
  int Count(int32_t kind) {
    PtrArray all;
    doc->GetAllObjects(all);
    int n = 0;
    for (void* item : all) n += static_cast<IRuntimeObject*>(item)->GetTypeCode() == kind;
    return n;
  }
};

std::string Text(CIndividual* object, int32_t id) { return object->GetPropertyText(id).ToUtf8(); }

}  // namespace

TEST(PrivacyFilterTest, EachBitDoesWhatItsBoxSays) {
  // An unfiltered family supplies the reference texts. The checks that follow are ASSERTs because
  // the later tests for empty text would prove nothing if the properties had never been stored.
  Family probe;
  const std::string fullBirth = Text(probe.people[0], P::kBirthDate);
  const std::string deadBirth = Text(probe.people[3], P::kBirthDate);
  ASSERT_NE(fullBirth.find("17"), std::string::npos) << fullBirth;
  ASSERT_NE(fullBirth.find("1984"), std::string::npos) << fullBirth;
  ASSERT_FALSE(Text(probe.people[0], P::kContactTelephone).empty());
  // One contact record for each of the four people, the dead one included, and none for the label.
  // The figures in contactsLeft and contactsRemoved start from this 4.
  ASSERT_EQ(probe.Count(kTypeContact), 4);

  // With the living stripped, the expected percentage is 3 * 100 / 4 = 75. Without that bit the
  // filter reports 0 individuals as well as 0 stripped, even though the family is the same.
  struct Case {
    const char* what;
    uint32_t word;
    int stripped, individuals, percentage;
    bool namesGone;
    const char* birth;  // "full", "ym" or "" (removed), for the living
    int emotionalLeft, contactsLeft;
  };
  // Stripping the living leaves contactsLeft at 4: their telephone text goes, but the records stay
  // in the document until the contacts bit removes them, and then the dead person's goes too.
  const Case cases[] = {
      {"nothing", 0, 0, 0, 0, false, "full", 2, 4},
      {"extra-file and stray bits only",
       kPrivacyNoDocumentCopy | kPrivacyNoXmlCopy | kPrivacyNoGedcomCopy | kPrivacyKeepStrayObjects | kPrivacyForced,
       0, 0, 0, false, "full", 2, 4},
      {"living, names kept, birth removed", kPrivacyRemoveLiving, 3, 4, 75, false, "", 2, 4},
      {"living, names removed", kPrivacyRemoveLiving | kPrivacyRemoveNames, 3, 4, 75, true, "", 2, 4},
      {"living, year and month", kPrivacyRemoveLiving | kPrivacyKeepYearAndMonth, 3, 4, 75, false, "ym", 2, 4},
      {"living, full date", kPrivacyRemoveLiving | kPrivacyKeepFullBirthDate, 3, 4, 75, false, "full", 2, 4},
      {"both birth bits: the full date wins", kPrivacyRemoveLiving | kPrivacyBirthDateMask, 3, 4, 75, false, "full", 2,
       4},
      {"birth bits without living do nothing", kPrivacyKeepYearAndMonth | kPrivacyRemoveNames, 0, 0, 0, false, "full",
       2, 4},
      {"emotional relationships", kPrivacyRemoveEmotional, 0, 0, 0, false, "full", 0, 4},
      {"contacts", kPrivacyRemoveContacts, 0, 0, 0, false, "full", 2, 0},
      {"forced by a web destination", kPrivacyForcedBits, 3, 4, 75, false, "", 2, 4},
      {"everything", 0xFFFFFFFFu, 3, 4, 75, true, "full", 0, 0},
  };
  // The filter changes the document in place, so each word gets a family and a log of its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Family f;
    LogControl log;
    const PrivacyFilterResult r = ApplyPrivacyFilter(*f.doc, c.word, &log);
    EXPECT_EQ(r.stripped, c.stripped);
    EXPECT_EQ(r.individuals, c.individuals);
    EXPECT_EQ(r.percentage, c.percentage);
    EXPECT_EQ(r.emotionalRemoved, 2 - c.emotionalLeft);
    EXPECT_EQ(r.contactsRemoved, 4 - c.contactsLeft);
    EXPECT_EQ(f.Count(kTypeEmotionalRelationship), c.emotionalLeft);
    EXPECT_EQ(f.Count(kTypeContact), c.contactsLeft);
    // Four people and the label: stripping empties a person's properties but never takes the
    // person out of the document.
    EXPECT_EQ(f.Count(kTypeIndividual), 5);
    const std::string logged = testsupport::LogText(log);
    // The whole log is compared, so removing relationships or contacts without stripping anybody
    // must write nothing at all.
    EXPECT_EQ(logged, c.stripped ? U16ToUtf8(PrivacyWarningText(c.stripped, c.percentage)) : "");

    const bool living = c.stripped > 0;
    for (size_t i = 0; i < 3; ++i) {
      CIndividual* p = f.people[i];
      SCOPED_TRACE(i);
      // Names have their own bit and go only when the living are stripped as well, whereas the
      // comment, the doctor and the occupation go with every stripping.
      EXPECT_EQ(Text(p, P::kNameFirst).empty(), c.namesGone);
      EXPECT_EQ(Text(p, P::kComment).empty(), living);
      EXPECT_EQ(Text(p, P::kBirthDoctor).empty(), living);
      EXPECT_EQ(Text(p, P::kOccupation).empty(), living);
      // Skipped once the contacts are removed, because the telephone is then gone whether or not
      // the person was stripped, and living would predict the wrong result.
      if (c.contactsLeft) { EXPECT_EQ(Text(p, P::kContactTelephone).empty(), living); }
      const std::string birth = Text(p, P::kBirthDate);
      // Taken from a new family because f has already been filtered. The temporary lasts to the
      // end of this statement, and Text returns a string of its own, so original outlives it.
      const std::string original = Text(Family().people[i], P::kBirthDate);
      if (std::string(c.birth) == "full") {
        EXPECT_EQ(birth, original);
      } else if (std::string(c.birth) == "ym") {
        EXPECT_NE(birth, original);
        EXPECT_FALSE(birth.empty());
        // The year and month stay; the day goes.
        const std::string year = original.substr(original.size() - 4);
        EXPECT_NE(birth.find(year), std::string::npos) << birth;
        // The day is what stands before the first space. The space is compared along with it, so
        // that a one-digit day such as 5 is matched as a whole word and not as the first digit of
        // something longer.
        const std::string day = original.substr(0, original.find(' '));
        EXPECT_NE(birth.substr(0, day.size() + 1), day + " ") << birth;
      } else {
        EXPECT_EQ(birth, "");
      }
    }
    // The deceased keep everything, the label keeps its text.
    CIndividual* dead = f.people[3];
    EXPECT_EQ(Text(dead, P::kNameFirst), "Dora");
    EXPECT_EQ(Text(dead, P::kBirthDate), deadBirth);
    EXPECT_EQ(Text(dead, P::kComment), "Lives at 4 Elm Road");
    EXPECT_FALSE(Text(dead, P::kDeathDate).empty());
    EXPECT_EQ(Text(f.label, P::kName), "Branch of the Hales");
  }
}

// The percentage is rounded down, never up, and a document of nobody but
// the dead writes no warning.
TEST(PrivacyFilterTest, PercentageIsTheIntegerPartAndTheWarningNamesIt) {
  // The percentage is living * 100 / (living + dead) without the fraction: 1 of 3 gives 33, 2 of 3
  // gives 66 and not 67, and 1 of 7 gives 14.
  struct Case {
    int living, dead, percentage;
  };
  const Case cases[] = {{1, 2, 33}, {2, 1, 66}, {1, 0, 100}, {0, 3, 0}, {1, 6, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.living) + " living, " + std::to_string(c.dead) + " dead");
    InstallDocumentModel();
    CGlobal doc;
    for (int i = 0; i < c.living + c.dead; ++i) {
      auto* p = new CIndividual;
      doc.AddToLists(p);
      doc.SetPropertyFromText(*p, P::kNameFirst, "X");
      // The first c.living people stay alive and the rest are marked dead, so {1, 6} makes one
      // living person followed by six dead.
      if (i >= c.living) p->SetDeceased(true);
    }
    LogControl log;
    const PrivacyFilterResult r = ApplyPrivacyFilter(doc, kPrivacyRemoveLiving, &log);
    EXPECT_EQ(r.percentage, c.percentage);
    EXPECT_EQ(r.stripped, c.living);
    const std::string text = testsupport::LogText(log);
    // The log is searched for the two sentences that matter, while the case with nobody alive
    // demands an entirely empty log.
    if (c.living) {
      EXPECT_NE(text.find("removed " + std::to_string(c.living) + " living individuals which represents " +
                          std::to_string(c.percentage) + "% of the total document."),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("\n\tTo turn off the privacy filter, visit the \"Privacy\" tab"), std::string::npos);
    } else {
      EXPECT_EQ(text, "");
    }
  }
}
