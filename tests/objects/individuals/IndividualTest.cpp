// Individuals: defaults, name formats and display names, person data with
// ages, relatives on a small family, appearances that share one person,
// the archive forms, flag letters, layout and hit tests.

#include "objects/individuals/Individual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/base/DocumentServices.h"
#include "document/base/ObjectContainer.h"
#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/drawing/SymbolSize.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"
#include "support/RecordingDevice.h"
#include "tests/objects/PropertyAccess.h"

namespace P = Props::Individual;

namespace {

// Reads one property as UTF-8 text, so a test can compare numbers, dates and names alike with
// plain strings. The code returned by GetProperty is dropped. The flags go through unchanged, so a
// caller can ask for the stored or export form.
std::string PersonTextOf(CIndividual& person, int32_t id, uint32_t flags = 0) {
  PropertyValue v;
  person.GetProperty(id, v, flags);
  return v.ToText().ToUtf8();
}

// Sets the first and last name only. Parts set earlier, such as a title or second last name, stay
// and still appear in formatted names.
void Name(CIndividual& person, const char* first, const char* last) {
  person.SetNamePart(kNameItemFirst, first);
  person.SetNamePart(kNameItemLast, last);
}

// A family as the family objects will answer it: parents and children.
struct StandInFamily final : CDocObject {
  // Reports the family type code, so the object passes for a family wherever the type is asked
  // for.
  int32_t GetTypeCode() const override { return kTypeFamily; }
  // Both vectors hold plain pointers and own nobody, so the people must outlive the family. Their
  // order counts: lists of relatives come out in it, so {mother, father} yields the mother first.
  std::vector<CIndividual*> parents;
  std::vector<CIndividual*> children;
  std::vector<int32_t> childTypes;  // per child; 2 (biological) when missing
};

// Answers family queries from a plain vector once registered through SetPersonFamilies. The
// families are not owned, and their order decides the order in which relatives are gathered.
struct StandInFamilies final : IPersonFamilies {
  std::vector<StandInFamily*> families;
  // Walks the families in order and looks for the person among the children or the parents, as
  // asChild says. A person found in no family leaves both output lists as they were.
  void CollectFamilies(CIndividual& person, bool asChild, PtrArray& out, std::vector<int32_t>* types) override {
    for (StandInFamily* f : families) {
      const std::vector<CIndividual*>& members = asChild ? f->children : f->parents;
      for (size_t n = 0; n < members.size(); ++n) {
        // Compares holders, not the objects themselves, so that a second appearance of a person
        // finds the same families as the first.
        if (&members[n]->Holder() != &person.Holder()) continue;
        // The family goes in once even if the person matches twice, while the types list grows
        // with each match. The two lists therefore stay in step only when a person is listed once
        // per family.
        out.AddUnique(f);
        // A parent, or a child beyond the end of childTypes, gets 2. With childTypes {3, 2} the
        // first child gets 3 and the second 2; with no childTypes both get 2.
        if (types) types->push_back(asChild && n < f->childTypes.size() ? f->childTypes[n] : 2);
      }
    }
  }
  // The static cast needs a family that came out of CollectFamilies. Entries are appended without
  // emptying the list, so one list can gather the parents of several families.
  void GetParents(IRuntimeObject* family, PtrArray& out) override {
    for (CIndividual* p : static_cast<StandInFamily*>(family)->parents) out.Add(p);
  }
  void GetChildren(IRuntimeObject* family, PtrArray& out) override {
    for (CIndividual* c : static_cast<StandInFamily*>(family)->children) out.Add(c);
  }
};

// Turns a list of people into their full names, in list order. Entries are untyped, so the list
// must hold CIndividual pointers; a list of families would be misread.
std::vector<std::string> Names(const PtrArray& list) {
  std::vector<std::string> names;
  for (void* p : list) names.push_back(static_cast<CIndividual*>(p)->GetFullName());
  return names;
}

TEST(Individual, NewOneHasTheDocumentedDefaultsAndTheFactoryMakesIt) {
  CIndividual person;
  EXPECT_EQ(person.GetTypeCode(), 200);
  EXPECT_EQ(person.GetDisplayNameFormat(), 16);
  EXPECT_EQ(person.GetFullNameFormat(), 37);
  EXPECT_EQ(person.GetDisplayLines(), 3);
  EXPECT_EQ(person.GetDateMode(), 121);
  EXPECT_EQ(person.GetZOrder(), 150);
  // A new individual holds its own person data; only a duplicate refers to another one's.
  EXPECT_TRUE(person.IsHolder());
  // The factory hands over a new object, which the unique_ptr deletes. The ASSERT stops the test
  // before a null result is dereferenced.
  std::unique_ptr<IRuntimeObject> made(CreateDocumentObject(kTypeIndividual));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetTypeCode(), kTypeIndividual);
}

TEST(NameFormats, TableEntriesAndTheirExpansion) {
  EXPECT_STREQ(NameFormatTemplate(0), "Custom");
  EXPECT_STREQ(NameFormatTemplate(16), "%F %M %L (%L2)");
  EXPECT_STREQ(NameFormatTemplate(37), "%T %F (%N) %M %L (%L2) %S");
  EXPECT_STREQ(NameFormatTemplate(15), "%N %L \u201C%L2\u201D");
  EXPECT_STREQ(NameFormatTemplate(106), "%F %M %L");
  // Entries run from 0 to 106; an index past the end gives null instead of a neighbouring entry.
  EXPECT_EQ(NameFormatTemplate(107), nullptr);
  // The search goes the other way, from template text to index. Later tests use this 39 wherever a
  // name must read "Berg, Anna".
  EXPECT_EQ(FindNameFormat("%L, %F"), 39);

  // Three sets of parts drive the table below: all seven filled, first and last only, and last
  // only. The sparse ones show what becomes of blanks, brackets and commas around absent parts.
  NameParts full;
  full[kNameItemFirst] = "Anna";
  full[kNameItemMiddle] = "Maria";
  full[kNameItemLast] = "Berg";
  full[kNameItemLast2] = "Lind";
  full[kNameItemNick] = "Ann";
  full[kNameItemTitle] = "Dr.";
  full[kNameItemSuffix] = "Jr.";
  NameParts firstLast;
  firstLast[kNameItemFirst] = "Anna";
  firstLast[kNameItemLast] = "Berg";
  NameParts lastOnly;
  lastOnly[kNameItemLast] = "Berg";
  const struct {
    int32_t format;
    const NameParts* parts;
    const char* expected;
  } cases[] = {
      {16, &full, "Anna Maria Berg (Lind)"},
      {16, &firstLast, "Anna Berg"},           // "()" of the missing second last name goes
      {37, &full, "Dr. Anna (Ann) Maria Berg (Lind) Jr."},
      {37, &firstLast, "Anna Berg"},
      {39, &firstLast, "Berg, Anna"},
      {39, &lastOnly, "Berg"},                  // no dangling comma
      {2, &lastOnly, ""},                       // "%F." with no first name
      {14, &firstLast, "Berg"},                 // "%N %L-%L2": hyphen only between two parts
      {14, &full, "Ann Berg-Lind"},
      {15, &full, "Ann Berg \u201CLind\u201D"},
      {91, &full, "Anna Lind o.s. Berg"},
      {91, &lastOnly, "Berg"},                  // "o.s." only between two names
      {73, &firstLast, "AnnaBerg"},             // written without blanks
      // Braces are marks like any other: the suffix shows inside them.
      {100, &full, "Dr. Anna Maria \u201CAnn\u201D Berg (Lind) {=Jr.}"},
      {100, &firstLast, "Anna Berg"},
  };
  // Format 37 is "%T %F (%N) %M %L (%L2) %S". The full set fills each place; with first and last
  // only, both bracket pairs and the spare blanks vanish and "Anna Berg" remains. The message
  // names the format, since all rows share this one check.
  for (const auto& c : cases)
    EXPECT_EQ(FormatPersonName(*c.parts, c.format), c.expected) << "format " << c.format;
}

TEST(Individual, DisplayAndFullNamesFollowTheirFormatsUnlessCustom) {
  CIndividual person;
  // With no part filled, both names fall back to a placeholder instead of an empty string.
  EXPECT_EQ(person.GetDisplayName(), "<NoName>");
  EXPECT_EQ(person.GetFullName(), "<NoName>");
  Name(person, "Anna", "Berg");
  person.SetNamePart(kNameItemLast2, "Lind");
  // Format 16 also has a place for the middle name; as it is absent, its blank goes too and no
  // double blank remains.
  EXPECT_EQ(person.GetDisplayName(), "Anna Berg (Lind)");
  EXPECT_EQ(PersonTextOf(person, P::kName), "Anna Berg (Lind)");
  // The three properties pick parts directly and ignore the display format. The second last name,
  // though set, does not show in any of them.
  EXPECT_EQ(PersonTextOf(person, P::kNameFirstAndLast), "Anna Berg");
  EXPECT_EQ(PersonTextOf(person, P::kNameShort), "Anna");
  EXPECT_EQ(PersonTextOf(person, P::kNameLastOrLast2), "Berg");
  // Property 66 is empty while the format is the document default.
  EXPECT_EQ(PersonTextOf(person, P::kNameDisplayFormat), "");
  // Format 39 differs from the default 16, so the property now answers with its template text.
  person.SetDisplayNameFormat(39);
  EXPECT_EQ(PersonTextOf(person, P::kNameDisplayFormat), "%L, %F");
  EXPECT_EQ(person.GetDisplayName(), "Berg, Anna");
  // Typing a display name switches the display format to 0. From then on a changed name part
  // rebuilds the full name, but no longer the display name.
  person.SetCustomDisplayName("Granny");
  EXPECT_EQ(person.GetDisplayNameFormat(), 0);
  person.SetNamePart(kNameItemFirst, "Annie");  // the refresh leaves custom text alone
  EXPECT_EQ(person.GetDisplayName(), "Granny");
  EXPECT_EQ(person.GetFullName(), "Annie Berg (Lind)");
  // Display lines: 1-7 as number or text, else 13.
  PropertyValue lines;
  // 8 is one above the range and is refused. The text "5" is parsed to a number and accepted,
  // which the return value 0 reports.
  lines.SetInteger(8);
  EXPECT_EQ(person.SetProperty(P::kNameDisplayLines, lines, 0), 13u);
  EXPECT_EQ(SetText(person, P::kNameDisplayLines, "5"), 0u);
  EXPECT_EQ(person.GetDisplayLines(), 5);
}

TEST(Individual, FlagLettersClearTheirBitsFirstAndReportStrangeLetters) {
  CIndividual person;
  // Each letter switches one display bit, and reading the property back spells the set bits as
  // letters.
  EXPECT_EQ(SetText(person, P::kDisplayFlagsEnable, "bpH"), 0u);
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsEnable), "bpH");
  // The letters b and H from before are cleared first, then d and V are set. The unknown z is
  // passed over but still makes the call return 13, so that code does not mean nothing was
  // changed.
  EXPECT_EQ(SetText(person, P::kDisplayFlagsEnable, "dzV"), 13u);  // z is unknown, the rest applies
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsEnable), "dpV");  // p is not among the cleared bits
  EXPECT_EQ(SetText(person, P::kDisplayFlagsEnable, "ot"), 0u);
  EXPECT_EQ(SetText(person, P::kDisplayFlagsDisable, "gxLl"), 0u);
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsDisable), "gxLl");
  // The disable letters are handled differently from the enable letters: parsing ends at the first
  // strange letter. The former "gxLl" is already cleared and a is set, while m after the question
  // mark is not reached.
  EXPECT_EQ(SetText(person, P::kDisplayFlagsDisable, "a?m"), 13u);  // stops at '?'
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsDisable), "a");
  PropertyValue number;
  number.SetInteger(3);
  EXPECT_EQ(person.SetProperty(P::kDisplayFlagsDisable, number, 0), 87u);  // text only
  EXPECT_EQ(SetText(person, P::kDisplayFlagsDisable, ""), 0u);             // nothing changes
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsDisable), "a");
  // The mask reads as empty until it is set. 15 is the highest value accepted; 16 is refused with
  // 13.
  EXPECT_EQ(PersonTextOf(person, P::kDisplayColorsGenderFillMask), "");
  EXPECT_EQ(SetText(person, P::kDisplayColorsGenderFillMask, "15"), 0u);
  EXPECT_EQ(PersonTextOf(person, P::kDisplayColorsGenderFillMask), "15");
  EXPECT_EQ(SetText(person, P::kDisplayColorsGenderFillMask, "16"), 13u);
}

TEST(Individual, DatesAndAgesFromBirthAndDeath) {
  // In the first row the birthday in May is not yet reached in March 1980, so 80 years become 79.
  // With years alone the plain difference of 80 stands.
  const struct {
    const char* birth;
    const char* death;
    const char* deathAge;
    const char* expectedAgeText;  // the short form drawn in the symbol
    uint32_t expectedQualifier;   // of the computed age at death
  } cases[] = {
      {"12 May 1900", "3 Mar 1980", "", "79", 0},
      {"1900", "1980", "", "80", 0},
      {"May 1900", "1980", "", "80", 0},            // partial dates: the parts both have
      {"~1900", "1980", "", "80", DateValue::kAbout},
      {"", "1980", "75", "75", 0},                  // the stored age at death wins
  };
  for (const auto& c : cases) {
    CIndividual person;
    SetText(person, P::kBirthDate, c.birth);
    SetText(person, P::kDeathDate, c.death);
    // The age is set only when the row gives one; otherwise it stays unset, so that it is computed
    // from the two dates.
    if (*c.deathAge) SetText(person, P::kDeathAge, c.deathAge);
    EXPECT_TRUE(person.IsDeceased()) << c.birth;  // a death date makes the person deceased
    EXPECT_EQ(person.ComputeAgeText(), c.expectedAgeText) << c.birth;
    PropertyValue age;
    person.GetProperty(P::kDeathAge, age, 0);
    // A computed age must be marked as such, so that it can be told apart from one that was
    // entered. Only the row with the stored 75 expects the mark to be absent.
    EXPECT_EQ(age.IsComputed(), *c.deathAge == 0) << c.birth;
    // Not every age need carry a date value, so the qualifier is compared only when one is
    // present. For "~1900" the uncertainty of the birth date carries over to the age.
    if (const DateValue* span = age.GetDateValue()) {
      EXPECT_EQ(span->GetQualifier(), c.expectedQualifier) << c.birth;
    }
  }
  // A birth date computed back from the death date and the age at death.
  CIndividual back;
  // 1980 less 75 gives 1905. The same three values thus work in both directions: any two of birth,
  // death and age at death yield the third.
  SetText(back, P::kDeathDate, "1980");
  SetText(back, P::kDeathAge, "75");
  PropertyValue computed;
  back.GetProperty(P::kBirthDate, computed, 0);
  EXPECT_TRUE(computed.IsComputed());
  EXPECT_EQ(computed.ToText().ToUtf8(), "1905");
  PropertyValue stored;
  // The storage flag asks for what was entered, not for what can be worked out, so the computed
  // 1905 does not appear.
  back.GetProperty(P::kBirthDate, stored, kPropFlagStorage);
  EXPECT_EQ(stored.ToText().ToUtf8(), "");
  // IsDead false clears the mark; the living age counts to today.
  PropertyValue no;
  no.SetBool(false);
  back.SetProperty(P::kIsDead, no, 0);
  EXPECT_FALSE(back.IsDeceased());
  CIndividual living;
  SetText(living, P::kBirthDate, "2000");
  // The age of a living person grows with the calendar, so only its presence is checked. Without a
  // death there is no age at death.
  EXPECT_FALSE(PersonTextOf(living, P::kAge).empty());
  EXPECT_EQ(PersonTextOf(living, P::kAgeOfDeath), "");
}

TEST(Individual, AgeTextIsCutAtACharacterBoundary) {
  CIndividual person;
  SetText(person, P::kDeathDate, "1980");
  // Five characters of two bytes each. The age text may have at most 8 bytes, so it has to be
  // shortened, and an odd length would mean that a character was cut in half.
  SetText(person, P::kDeathAge, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");  // a free text of 10 bytes
  const std::string age = person.ComputeAgeText();
  EXPECT_LE(age.size(), 8u);
  EXPECT_EQ(age.size() % 2, 0u);
}

// Karl has Anna and Bert with Eva, and Ulla with Ida. This gives Anna one full sibling and one
// half sibling, and Karl two mates.
TEST(Individual, RelativesOfASmallFamily) {
  CIndividual father, mother, anna, bert, stepMother, halfSister;
  Name(father, "Karl", "Berg");
  father.SetGender(kGenderMale);
  Name(mother, "Eva", "Berg");
  mother.SetGender(kGenderFemale);
  Name(anna, "Anna", "Berg");
  Name(bert, "Bert", "Berg");
  Name(stepMother, "Ida", "Ek");
  stepMother.SetGender(kGenderFemale);
  Name(halfSister, "Ulla", "Berg");
  StandInFamily first, second;
  // The mother is listed first on purpose: GetFather and GetMother have to go by gender, not by
  // position.
  first.parents = {&mother, &father};
  first.children = {&anna, &bert};
  second.parents = {&father, &stepMother};
  second.children = {&halfSister};
  StandInFamilies families;
  families.families = {&first, &second};
  // The registration is global and families is a local object. The former provider is kept and put
  // back at the end, or later tests would reach a destroyed object.
  IPersonFamilies* previous = SetPersonFamilies(&families);

  PtrArray list;
  // The same list serves every query below. Each getter empties it first, as otherwise names from
  // the query before would show up in the next comparison.
  anna.GetParents(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Eva Berg", "Karl Berg"}));
  EXPECT_EQ(anna.GetFather(), &father);
  EXPECT_EQ(anna.GetMother(), &mother);
  father.GetChildren(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Anna Berg", "Bert Berg", "Ulla Berg"}));
  // Mates are the other parents in each family where he is a parent; he himself is left out.
  father.GetMates(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Eva Berg", "Ida Ek"}));
  // All siblings covers full and half ones. The next two calls split them: Bert shares both
  // parents with Anna, Ulla only the father.
  anna.GetSiblingsAll(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Bert Berg", "Ulla Berg"}));
  anna.GetSiblings(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Bert Berg"}));
  anna.GetSiblingsHalf(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Ulla Berg"}));
  // The text names the parents in the order of the family's list, so Eva precedes Karl.
  EXPECT_EQ(anna.GetParentsText(), "parents: Eva Berg and Karl Berg");
  EXPECT_EQ(father.GetParentsText(), "no parents");
  EXPECT_EQ(PersonTextOf(father, P::kChildrenCount), "3");
  // A label answers nothing about relatives.
  PropertyValue yes;
  yes.SetBool(true);
  anna.SetProperty(P::kIsLabel, yes, 0);
  anna.GetParents(list);
  EXPECT_EQ(list.GetCount(), 0);
  SetPersonFamilies(previous);
}

TEST(Individual, SecondAppearanceSharesThePersonAndSurvivesTheHolder) {
  // Held by unique_ptr because the holder is deleted before its duplicate further down.
  auto holder = std::make_unique<CIndividual>();
  holder->SetPageIndex(0);
  Name(*holder, "Anna", "Berg");
  holder->SetGender(kGenderFemale);
  // The duplicate refers to the same person data but has a page of its own, so setting its page
  // leaves the holder on page 0.
  std::unique_ptr<CIndividual> second(holder->CreateDuplicate());
  second->SetPageIndex(1);
  EXPECT_FALSE(second->IsHolder());
  EXPECT_EQ(&second->Holder(), holder.get());
  EXPECT_TRUE(holder->IsShownTwice());
  EXPECT_EQ(second->GetFullName(), "Anna Berg");
  // Person data written through either appearance is the same data.
  SetText(*second, P::kBirthDate, "1900");
  EXPECT_EQ(PersonTextOf(*holder, P::kBirthDate), "1900");
  // A duplicate repeats no person data in the export modes; 77 names the holder.
  EXPECT_EQ(PersonTextOf(*second, P::kBirthDate, 0x100000), "");
  PropertyValue ref;
  second->GetProperty(P::kIndividualInternalHyperlink, ref, 0);
  EXPECT_EQ(ref.GetObject(), holder.get());
  // Two appearances form a ring: each is the other's next. Looking one up by page starts from the
  // holder but can return the duplicate.
  EXPECT_EQ(holder->FindAppearanceOnPage(1), second.get());
  EXPECT_EQ(holder->NextAppearance(), second.get());
  EXPECT_EQ(second->NextAppearance(), holder.get());
  // The automatic action makes the duplicate's bottom label a hyperlink.
  EXPECT_TRUE(second->IsBottomLabelHyperlink());
  // The text names the person and the page index of the next appearance, here the holder on page
  // 0.
  EXPECT_EQ(second->GetHyperlinkText(), "Next Hyperlink: Anna Berg @ 0");
  // Deleting the holder hands the person to the surviving appearance.
  holder.reset();
  EXPECT_TRUE(second->IsHolder());
  EXPECT_FALSE(second->IsShownTwice());
  EXPECT_EQ(second->GetFullName(), "Anna Berg");
  EXPECT_EQ(second->GetGender(), kGenderFemale);
  EXPECT_EQ(PersonTextOf(*second, P::kBirthDate), "1900");
}

TEST(Individual, DeletingOneOfThreeAppearancesKeepsTheOthersTogether) {
  auto a = std::make_unique<CIndividual>();
  Name(*a, "Bo", "Ek");
  // Both duplicates are made from the same holder, which gives the ring a, b, c and back to a.
  std::unique_ptr<CIndividual> b(a->CreateDuplicate());
  std::unique_ptr<CIndividual> c(a->CreateDuplicate());
  b->SetPageIndex(2);
  c->SetPageIndex(3);
  EXPECT_EQ(c->NextAppearance(), a.get());  // wraps after the last
  // First a plain duplicate goes and the other two must stay linked. The count of 2 includes the
  // holder itself. Then the holder goes, and c takes over the person.
  b.reset();
  PtrArray all;
  a->CollectDuplicates(all);
  EXPECT_EQ(all.GetCount(), 2);
  a.reset();
  EXPECT_TRUE(c->IsHolder());
  EXPECT_EQ(c->GetFullName(), "Bo Ek");
}

// Every field through the file form of the archive and back.
TEST(Individual, ArchiveRoundTripKeepsEveryField) {
  // The fields get values unlike those of a new individual, so that a field lost on the way shows
  // up as a difference in the comparison.
  CIndividual holder;
  Name(holder, "Anna", "Berg");
  holder.SetNamePart(kNameItemTitle, "Dr.");
  holder.SetGender(kGenderFemale);
  holder.SetChildless(1);
  holder.SetCauseOfDeath(kCauseStillbirth);
  holder.SetPersonByteD(kPersonLineH | 2);
  holder.SetPosition(120, -40);
  holder.SetSizeCode(9);
  SetText(holder, P::kBirthDate, "12 May 1900");
  SetText(holder, P::kDeathDate, "1980");
  SetText(holder, P::kBirthDoctor, "Dr. Ek");
  SetText(holder, P::kComment, "line one\nline two");
  SetText(holder, P::kDisplayFlagsEnable, "bO");
  SetText(holder, P::kDisplayFlagsDisable, "a");
  SetText(holder, P::kDisplayColorsGenderFillMask, "5");
  SetText(holder, P::kHyperlink, "https://example.org/?id=");
  PropertyValue action;
  action.SetInteger(kHyperlinkExternal);
  holder.SetProperty(P::kHyperlinkAction, action, 0);
  holder.SetMedicalSymbol(4);
  holder.SetFullNameFormat(39);
  std::unique_ptr<CIndividual> dup(holder.CreateDuplicate());
  // The custom name and the page are set after duplicating and on the duplicate alone. They show
  // that an appearance keeps its own values beside the shared person.
  dup->SetCustomDisplayName("Granny");
  dup->SetPageIndex(1);

  CObjectArchive out;
  out.SetFormatVersion(kArchiveFormatCurrent);
  // Both appearances are roots, and they come back in this order: the holder at index 0, the
  // duplicate at index 1.
  out.AddRoot(&holder);
  out.AddRoot(dup.get());
  const uint8_t* block = out.SaveGraphToBlock(true);
  ASSERT_TRUE(block);
  CObjectArchive in;
  // The factory has to be set before loading, since the reader creates the objects in the block
  // through it.
  in.SetObjectFactory(CreateObjectByType);
  // The block is read with the size that out reports after saving, so out must stay alive and
  // unchanged until the load is done.
  PtrArray* loaded = in.LoadGraphFromBlock(block, static_cast<size_t>(out.GetSize()));
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->GetCount(), 2);
  // The list stores untyped pointers to IArchiveObject. They must be cast back to that type first;
  // going straight to CIndividual could give a wrong address when a class has several bases.
  auto* a = static_cast<CIndividual*>(static_cast<IArchiveObject*>(loaded->GetAt(0)));
  auto* b = static_cast<CIndividual*>(static_cast<IArchiveObject*>(loaded->GetAt(1)));
  // Each property is compared with the text the source object gives, so the loop needs no expected
  // values and a new id can simply be added.
  for (int32_t id : {P::kName, P::kNameFirst, P::kNameTitle, P::kGender, P::kDeathChildless, P::kDeathCause,
                     P::kBirthDate, P::kDeathDate, P::kBirthDoctor, P::kComment, P::kDisplayFlagsEnable,
                     P::kDisplayFlagsDisable, P::kDisplayColorsGenderFillMask, P::kHyperlink, P::kHyperlinkAction,
                     P::kDisplayMedicalSymbol, P::kNameFormat, P::kSexualOrientation, P::kPositionX,
                     P::kPositionY, P::kPositionSize})
    EXPECT_EQ(PersonTextOf(*a, id), PersonTextOf(holder, id)) << "property " << id;
  EXPECT_EQ(a->GetPersonByteD(), holder.GetPersonByteD());
  EXPECT_TRUE(a->IsDeceased());
  // The link must lead to the loaded holder, not to the object that was saved.
  EXPECT_EQ(&b->Holder(), a);
  EXPECT_EQ(b->GetDisplayName(), "Granny");
  EXPECT_EQ(b->GetDisplayNameFormat(), 0);
  EXPECT_EQ(b->GetPageIndex(), 1);
  EXPECT_TRUE(a->IsShownTwice());
  // The loaded objects belong to the test. The duplicate goes first, so the person data need not
  // change hands.
  delete b;
  delete a;
}

TEST(Individual, LayoutBoundsLabelsAndHitTests) {
  testsupport::RecordingDevice device;
  CDrawContext dc;
  // Layout needs a drawing context to measure text. The recording device supplies the line height
  // that the label check at the end relies on.
  dc.Init(DrawDocument{}, &device, nullptr);
  CIndividual person;
  person.SetPosition(100, 100);
  const int32_t h = SymbolSizeFromCode(person.GetSizeCode());
  // The figures below rest on h being 8, so a different default size ends the test here.
  ASSERT_EQ(h, 8);
  // Both labels hidden: the symbol square grown by h + 10 (h + 12 with the border).
  SetText(person, P::kDisplayFlagsDisable, "Ll");
  person.UpdateLayout(dc);
  // With h = 8 the distance from the centre is 2 * 8 + 10 = 26, so the bounds run from 74 to 126
  // both ways. The border adds 2 more, which puts the left edge at 72.
  EXPECT_EQ(person.GetBounds(), (RECT{100 - 2 * h - 10, 100 - 2 * h - 10, 100 + 2 * h + 10, 100 + 2 * h + 10}));
  SetText(person, P::kDisplayFlagsEnable, "b");
  person.UpdateLayout(dc);
  EXPECT_EQ(person.GetBounds().left, 100 - 2 * h - 12);

  CIndividual named;
  named.SetPosition(100, 100);
  Name(named, "Anna", "Berg");
  SetText(named, P::kBirthDate, "1900");
  SetText(named, P::kDeathDate, "1980");
  named.UpdateLayout(dc);
  // The label rectangles are results of UpdateLayout and have to be read after it.
  const RECT top = named.GetTopLabelRect();
  const RECT bottom = named.GetBottomLabelRect();
  // With h = 8 the top label ends at 100 + 2 - 4 - 8 - 1 = 89 and the bottom label starts at 100 +
  // 4 + 8 = 112. The symbol lies between them.
  EXPECT_EQ(top.bottom, 100 + h / 4 - h / 2 - h - 1);
  EXPECT_EQ(bottom.top, 100 + h / 2 + h);
  EXPECT_EQ((top.left + top.right) / 2, 100);
  EXPECT_EQ(PersonTextOf(named, P::kYoB_YoD), "1900 - 1980");
  EXPECT_EQ(named.HitTestPoint(100, 100, 0), kHitBody);
  // x = 100 + 8 + 3 = 111 is still a hit on the body. Both labels count as body too, whereas a
  // point inside the bounds but outside symbol and labels is only a weak hit.
  EXPECT_EQ(named.HitTestPoint(100 + h + 3, 100, 0), kHitBody);  // the grown square is inclusive
  EXPECT_EQ(named.HitTestPoint(100, top.top + 1, 0), kHitBody);
  EXPECT_EQ(named.HitTestPoint(100, bottom.top + 1, 0), kHitBody);
  EXPECT_EQ(named.HitTestPoint(named.GetBounds().left + 1, 100, 0), kHitWeak);
  EXPECT_EQ(named.HitTestPoint(0, 0, 0), kHitNone);
  // A second appearance's bottom label is a hyperlink.
  std::unique_ptr<CIndividual> dup(named.CreateDuplicate());
  // The duplicate needs a layout of its own before its label can be hit; that of the holder does
  // not serve it.
  dup->UpdateLayout(dc);
  EXPECT_EQ(dup->HitTestPoint(100, dup->GetBottomLabelRect().top + 1, 0), kHitHyperlink);
  // The display name wraps at four times h, within the display lines
  // (widened when a word is longer).
  CIndividual longName;
  longName.SetPosition(0, 0);
  Name(longName, "Maximiliane", "Oberhuber-Lindqvist");
  longName.UpdateLayout(dc);
  const RECT r = longName.GetBottomLabelRect();
  // The name takes more than one line, as four times h is just 32 units, but no more than the 3
  // display lines a new individual has.
  EXPECT_GT(r.bottom - r.top, device.lineHeight);
  EXPECT_LE(r.bottom - r.top, 3 * device.lineHeight);
}

}  // namespace

namespace {

// A template that is not in the table must not yield a negative index. The maximum turns it into
// 0, the custom format.
int32_t ImportFormat(const char* utf8) { return std::max(0, FindNameFormat(utf8)); }

// What a reader shows the objects while a file is read: only that a read
// runs (names look up their format templates only then).
struct ReadingLookup : IObjectLookup {
  // Finds nothing, which is enough here: having a lookup in place is what marks a read as running.
  IRuntimeObject* FindObjectById(const char*, int32_t) override { return nullptr; }
};

// Makes the code inside a block behave as during a file read, and undoes it when the block ends.
// The lookup is declared before the loader that takes its address, so it is built earlier and
// destroyed later.
struct ImportScope {
  IndividualDocumentHooks previous;
  ReadingLookup reading;
  ScopedLoaderLookup loader{&reading};
  ImportScope() {
    // Starts from default hooks and fills in just the name format one, so hooks set elsewhere play
    // no part during the test.
    IndividualDocumentHooks hooks;
    hooks.importNameFormat = &ImportFormat;
    previous = SetIndividualDocumentHooks(hooks);
  }
  ~ImportScope() { SetIndividualDocumentHooks(previous); }
};

TEST(IndividualLoading, CompletionFillsFirstNameFormatsAndKeepsTypedNames) {
  {
    // The inner block ends the read before the last check, which needs the state outside a read.
    ImportScope import;
    CIndividual onlyName;
    SetText(onlyName, P::kName, "Grandpa Joe");
    // The end-of-load property carries no value; it is the signal that all properties have
    // arrived. Names can be settled only then, because the parts, the display text and the format
    // may come in any order.
    onlyName.SetProperty(kPropEndOfLoad, PropertyValue(), 0);
    EXPECT_EQ(onlyName.GetNamePart(kNameItemFirst), "Grandpa Joe");  // no part given: the name becomes First
    EXPECT_EQ(onlyName.GetFullName(), "Grandpa Joe");

    CIndividual typed;
    SetText(typed, P::kNameFirst, "Anna");
    SetText(typed, P::kNameLast, "Berg");
    SetText(typed, P::kNameDisplay, "Aunt Anna");  // differs from the formatted name: kept, custom
    // Here the format follows the display text; in the next case it comes first. Either way the
    // decision falls at the end of the load, by comparing the text with the formatted name "Berg,
    // Anna".
    SetText(typed, P::kNameDisplayFormat, "%L, %F");
    typed.SetProperty(kPropEndOfLoad, PropertyValue(), 0);
    EXPECT_EQ(typed.GetDisplayNameFormat(), 0);
    EXPECT_EQ(typed.GetDisplayName(), "Aunt Anna");
    EXPECT_EQ(typed.GetFullName(), "Anna Berg");

    CIndividual formatted;
    SetText(formatted, P::kNameFirst, "Anna");
    SetText(formatted, P::kNameLast, "Berg");
    SetText(formatted, P::kNameDisplayFormat, "%L, %F");
    SetText(formatted, P::kNameDisplay, "Berg, Anna");  // equal to the formatted name: the format stays
    formatted.SetProperty(kPropEndOfLoad, PropertyValue(), 0);
    EXPECT_EQ(formatted.GetDisplayNameFormat(), 39);
    // Unknown templates read as custom.
    SetText(formatted, P::kNameDisplayFormat, "%Q");
    EXPECT_EQ(formatted.GetDisplayNameFormat(), 0);
  }
  // Outside a read a template changes nothing.
  CIndividual outside;
  // The template "%L, %F" would give 39 during a read. Here it is ignored and the default 16
  // stays.
  SetText(outside, P::kNameDisplayFormat, "%L, %F");
  EXPECT_EQ(outside.GetDisplayNameFormat(), 16);
}

TEST(IndividualLoading, GedcomNamesSplitIntoGivenNamesAndSurnameWithoutALimit) {
  ImportScope import;
  CIndividual person;
  // 300 letters, to show that a long given name is not cut to a fixed length. The blanks on both
  // sides of it are trimmed, and the slashes enclose the surname.
  const std::string given(300, 'g');
  SetText(person, P::kName, (" " + given + " /Berg/").c_str(), kPropFlagFromFile | kPropFlagGedcomFile);
  EXPECT_EQ(person.GetNamePart(kNameItemFirst), given);
  EXPECT_EQ(person.GetNamePart(kNameItemLast), "Berg");
  person.SetProperty(kPropEndOfLoad, PropertyValue(), 0);
  EXPECT_EQ(person.GetFullName(), given + " Berg");
}

// Only a value of a GEDCOM file is read in its form: a name with slashes
// from any other file, a script or a sheet is the name as it stands.
TEST(IndividualLoading, OnlyAGedcomFilesNameIsSplitAtItsSlashes) {
  ImportScope import;
  // Both the file flag and the GEDCOM flag are needed for the split; either one alone leaves the
  // name whole. The typed flag in the last row does not change that.
  const struct {
    uint32_t flags;
    bool split;
  } cases[] = {
      {0, false},
      {kPropFlagFromFile, false},
      {kPropFlagGedcomFile, false},
      {kPropFlagFromFile | kPropFlagGedcomFile, true},
      {kPropFlagFromFile | kPropFlagGedcomFile | kPropFlagTyped, true},
  };
  for (const auto& c : cases) {
    CIndividual person;
    SetText(person, P::kName, "Anna /Berg/", c.flags);
    // Unsplit names leave both parts empty because no end of load is sent here. That step would
    // move the whole name into the first name.
    EXPECT_EQ(person.GetNamePart(kNameItemFirst), c.split ? "Anna" : "") << std::hex << c.flags;
    EXPECT_EQ(person.GetNamePart(kNameItemLast), c.split ? "Berg" : "") << std::hex << c.flags;
  }
}

TEST(IndividualHyperlinks, DecisionsTargetsAndTheIdQuery) {
  CIndividual person;
  // No target, shown once: the automatic action makes no link.
  EXPECT_FALSE(person.IsBottomLabelHyperlink());
  SetText(person, P::kHyperlink, "https://example.org/p?ID=");
  PropertyValue external;
  external.SetInteger(kHyperlinkExternal);
  // The first question above left its answer in a cache, and setting the action drops it. The
  // order matters: the action comes after the target text.
  person.SetProperty(P::kHyperlinkAction, external, 0);  // clears the cached answer
  EXPECT_TRUE(person.IsBottomLabelHyperlink());
  EXPECT_EQ(person.GetHyperlinkText(), "https://example.org/p");  // no ID: cut at the "?"
  SetText(person, P::kID, "ind 7&x");
  // The ID is appended with its special characters escaped: the blank becomes %20 and the
  // ampersand %26, which would otherwise start a new query parameter.
  EXPECT_EQ(person.ResolvedTarget(), "https://example.org/p?ID=ind%207%26x");
  PropertyValue none;
  none.SetInteger(kHyperlinkNone);
  // The action for no link outweighs the stored address: neither the label nor the target property
  // offers it any more.
  person.SetProperty(P::kHyperlinkAction, none, 0);
  EXPECT_FALSE(person.IsBottomLabelHyperlink());
  EXPECT_EQ(PersonTextOf(person, P::kHyperlinkTarget), "");
}

TEST(IndividualDuplicates, ReferencesToADeletedAppearanceGoToASurvivingOne) {
  // The holder is declared first and so destroyed last, after its three duplicates.
  CIndividual holder;
  holder.SetPageIndex(0);
  std::unique_ptr<CIndividual> onPage1(holder.CreateDuplicate());
  std::unique_ptr<CIndividual> alsoPage1(holder.CreateDuplicate());
  std::unique_ptr<CIndividual> onPage2(holder.CreateDuplicate());
  onPage1->SetPageIndex(1);
  alsoPage1->SetPageIndex(1);
  onPage2->SetPageIndex(2);
  // Surviving objects carry their replacement in the scratch word.
  holder.SetScratch(reinterpret_cast<uintptr_t>(&holder));
  onPage2->SetScratch(reinterpret_cast<uintptr_t>(onPage2.get()));
  alsoPage1->SetScratch(reinterpret_cast<uintptr_t>(alsoPage1.get()));
  // Zero marks the appearance that is going away. The steps below clear further scratch words one
  // by one, so the search has to move on to its next choice each time.
  onPage1->SetScratch(0);
  EXPECT_EQ(onPage1->GetReferenceSubstitute(), alsoPage1.get());  // the same page first
  alsoPage1->SetScratch(0);
  EXPECT_EQ(onPage1->GetReferenceSubstitute(), onPage2.get());    // then any page
  onPage2->SetScratch(0);
  // The holder is the last resort even though it also sits on another page: as long as onPage2
  // survived, that one was chosen.
  EXPECT_EQ(onPage1->GetReferenceSubstitute(), &holder);          // then the holder
}

TEST(Individual, SummaryToolTipAndDataLevel) {
  CIndividual person;
  // The level rises with the data present: 0 for an empty person, 1 with a name, 3 once a birth
  // date and a comment are added.
  EXPECT_EQ(PersonTextOf(person, P::kDataLevel), "0");
  SetText(person, P::kNameFirst, "Anna");
  EXPECT_EQ(PersonTextOf(person, P::kDataLevel), "1");
  SetText(person, P::kBirthDate, "1900");
  SetText(person, P::kComment, "Teacher");
  EXPECT_EQ(PersonTextOf(person, P::kDataLevel), "3");
  EXPECT_EQ(PersonTextOf(person, kPropSummary), "no parents");
  TextBuffer tip;
  person.GetToolTipText(tip, nullptr, -1000, -1000);
  const std::string text = PropertyText::FromPacked(GetPacked(tip)).ToUtf8();
  // Searching backwards from position 0 can match only at the start, so this checks a prefix. The
  // comment must follow on a line of its own.
  EXPECT_EQ(text.rfind("Anna (", 0), 0u) << text;
  EXPECT_NE(text.find("\nTeacher"), std::string::npos);
}

}  // namespace

namespace {

TEST(IndividualArchive, OldFlagWordConversion) {
  // In the old word a set bit shows a thing, while the new bits hide it. The word 0 therefore
  // turns into top label, gender, cross and age all hidden. A format of -1 means the word carried
  // none.
  const struct {
    uint32_t word;
    uint8_t displayA;
    uint8_t displayB;
    uint8_t person;
    int32_t format;
  } cases[] = {
      {0x8000 | 0x10000 | 0x20000 | 0x40000 | 2, 2, 0, 0, -1},  // everything shown
      {0, 3 | kIndTopHidden, kIndGenderHidden | kIndCrossHidden | kIndAgeHidden, 0, -1},
      {0x8000 | 0x70000 | 0x400000 | 0x800000 | 5, 5 | kIndBorder, 0, kPersonIsLabel, -1},
      {0x80000000u | 0x8000 | 0x70000 | 0x1000 | 0x4000 | 1, 1, 0, 0, 1},
      {0x80000000u | 0x8000 | 0x70000 | 0x2000 | 3, 3 | kIndBottomHidden, 0, 0, 10},
      {0x80000000u | 0x8000 | 0x70000 | 0x100000 | 0x4000 | 3, 3, 0, 0, 8},
  };
  // The low bits give the display lines, and 0 becomes 3. Formats come only from words with the
  // top bit set. The fifth row has that bit but lacks 0x4000, so its bottom label is hidden; the
  // first three lack both and keep theirs.
  for (const auto& c : cases) {
    const OldDisplayFlags f = ConvertOldDisplayFlags(c.word);
    EXPECT_EQ(f.displayA, c.displayA) << std::hex << c.word;
    EXPECT_EQ(f.displayB, c.displayB) << std::hex << c.word;
    EXPECT_EQ(f.person, c.person) << std::hex << c.word;
    EXPECT_EQ(f.displayFormat, c.format) << std::hex << c.word;
  }
  // Three bits hold the values up to 7, so 11 is capped there, while 0 falls back to 3.
  EXPECT_EQ(ClampOldDisplayLines(11), 7);  // never into the one-line bits
  EXPECT_EQ(ClampOldDisplayLines(0), 3);
}

}  // namespace

namespace {

TEST(IndividualRelatives, StepAndAdoptiveSiblingsBirthFamilyAndAges) {
  CIndividual father, mother, stepMother, anna, stepBrother, adoptiveFather, fosterSister;
  Name(father, "Karl", "Berg");
  father.SetGender(kGenderMale);
  Name(mother, "Eva", "Berg");
  mother.SetGender(kGenderFemale);
  Name(stepMother, "Ida", "Ek");
  stepMother.SetGender(kGenderFemale);
  Name(anna, "Anna", "Berg");
  Name(stepBrother, "Sven", "Ek");
  Name(adoptiveFather, "Olof", "Dahl");
  adoptiveFather.SetGender(kGenderMale);
  Name(fosterSister, "Lisa", "Dahl");
  SetText(father, P::kBirthDate, "1870");
  SetText(mother, P::kBirthDate, "1875");
  SetText(anna, P::kBirthDate, "1900");
  StandInFamily birth, second, adoptive;
  birth.parents = {&father, &mother};
  birth.children = {&anna};
  // Karl's second family: Ida's son from before counts as a step brother.
  second.parents = {&father, &stepMother};
  StandInFamily idasFirst;
  // Sven has Ida as his only listed parent. He shares no parent with Anna and is tied to her only
  // through Ida's family with Karl.
  idasFirst.parents = {&stepMother};
  idasFirst.children = {&stepBrother};
  adoptive.parents = {&adoptiveFather};
  adoptive.children = {&anna, &fosterSister};
  // The entries run parallel to the children: Anna gets 3 and so counts as adopted here, Lisa gets
  // 2 and does not.
  adoptive.childTypes = {3, 2};
  StandInFamilies families;
  families.families = {&birth, &second, &idasFirst, &adoptive};
  IPersonFamilies* previous = SetPersonFamilies(&families);

  PtrArray list;
  anna.GetSiblingsStep(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Sven Ek"}));
  // Lisa is reached only through the family that adopted Anna, so she is neither a full, a half
  // nor a step sibling.
  anna.GetSiblingsOther(list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Lisa Dahl"}));
  // Anna is a child in two families. The one where her type is the default 2 counts as her birth
  // family.
  EXPECT_EQ(anna.GetBirthFamily(), &birth);
  EXPECT_TRUE(anna.IsAdopted());
  EXPECT_EQ(PersonTextOf(anna, P::kIsAdopted), "Y");
  EXPECT_FALSE(fosterSister.IsAdopted());
  // Only the biological parents count for an adopted person.
  EXPECT_EQ(PersonTextOf(anna, P::kFathersAgeAtBirth), "30");
  EXPECT_EQ(PersonTextOf(anna, P::kMothersAgeAtBirth), "25");
  // Karl was born in 1870 and Anna in 1900, which gives 30. His stepson Sven adds no entry.
  EXPECT_EQ(PersonTextOf(father, P::kAgeAtChildBirths), "30");
  PropertyValue fathers;
  anna.GetProperty(P::kFathers, fathers, 0);
  ASSERT_TRUE(fathers.GetObjectList());
  EXPECT_EQ(Names(*fathers.GetObjectList()), (std::vector<std::string>{"Karl Berg", "Olof Dahl"}));  // adoptive too
  SetPersonFamilies(previous);
}

// The age lists follow the request: a count in front when the flags are
// negative and the list is at least their low 16 bits long, tabs around the
// separators with 0x40000000; the children's own ages answer as a list too.
TEST(IndividualAgeLists, RequestFlagsShapeTheListTexts) {
  CIndividual father, a, b, c;
  Name(father, "Karl", "Berg");
  father.SetGender(kGenderMale);
  SetText(father, P::kBirthDate, "1870");
  const char* births[] = {"1900", "1905", "1910"};
  const char* deaths[] = {"1950", "1950", "1950"};
  CIndividual* children[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    SetText(*children[i], P::kBirthDate, births[i]);
    // With fixed death dates the children's ages no longer depend on today: 1950 less 1900, 1905
    // and 1910 gives 50, 45 and 40.
    SetText(*children[i], P::kDeathDate, deaths[i]);
    children[i]->SetDeceased(true);
  }
  StandInFamily family;
  family.parents = {&father};
  // The lists must come out by birth, not in the order of the family: c is first here but last in
  // the texts below.
  family.children = {&c, &a, &b};  // listed out of birth order
  StandInFamilies families;
  families.families = {&family};
  IPersonFamilies* previous = SetPersonFamilies(&families);

  struct Case {
    int32_t id;
    uint32_t flags;
    const char* text;
  };
  const Case cases[] = {
      {P::kAgeAtChildBirths, 0, "30, 35, 40"},
      {P::kAgeAtChildBirths, 0x80000002, "[3] 30, 35, 40"},
      {P::kAgeAtChildBirths, 0x80000003, "[3] 30, 35, 40"},
      {P::kAgeAtChildBirths, 0x80000004, "30, 35, 40"},
      {P::kAgeAtChildBirths, 0x00000002, "30, 35, 40"},  // not negative: no count
      {P::kAgeAtChildBirths, 0x40000000, "30\t, \t35\t, \t40"},
      {P::kAgeAtChildBirths, 0xC0000000, "\t[3] \t30\t, \t35\t, \t40"},
      {P::kChildrenAge, 0, "50, 45, 40"},
      {P::kChildrenAge, 0x80000002, "[3] 50, 45, 40"},
      {P::kChildrenAge, 0x40000000, "50\t, \t45\t, \t40"},
  };
  // With 0x80000002 the sign bit is set and three entries reach the low part 2, so "[3]" goes in
  // front. With 0x80000004 three entries fall short of 4 and no count appears. 0xC0000000 has a
  // low part of 0 and the tab bit, so it gets both.
  for (const Case& k : cases)
    EXPECT_EQ(PersonTextOf(father, k.id, k.flags), k.text) << k.id << " " << std::hex << k.flags;
  // A childless person answers nothing, whatever the flags.
  EXPECT_EQ(PersonTextOf(a, P::kChildrenAge, 0x80000000), "");
  EXPECT_EQ(PersonTextOf(a, P::kAgeAtChildBirths, 0x80000000), "");
  // One parent's age: the parents' lists count from two entries on only.
  EXPECT_EQ(PersonTextOf(a, P::kFathersAgeAtBirth, 0x80000001), "30");
  SetPersonFamilies(previous);
}

TEST(IndividualSorting, ByGenderXAndBirth) {
  CIndividual a, b, c;
  a.SetGender(kGenderUnknown);
  b.SetGender(kGenderPet);
  c.SetGender(kGenderMale);
  a.SetPosition(30, 0);
  b.SetPosition(10, 0);
  c.SetPosition(20, 0);
  SetText(a, P::kBirthDate, "1950");
  SetText(b, P::kBirthDate, "1900");
  PtrArray list;
  for (CIndividual* p : {&a, &b, &c}) list.Add(p);
  // The order is male, pet, then not given. The list is sorted again in place for each criterion;
  // as the keys all differ, the order left by the sort before has no influence.
  list.SortAscending(CompareIndividualsByGender, nullptr);
  EXPECT_EQ(list.GetAt(0), &c);
  EXPECT_EQ(list.GetAt(2), &a);  // not given sorts after pets
  list.SortAscending(CompareIndividualsByX, nullptr);
  EXPECT_EQ(list.GetAt(0), &b);
  // c has no birth date and goes to the end, so an absent date is not treated as the earliest one.
  list.SortAscending(CompareIndividualsByBirth, nullptr);
  EXPECT_EQ(list.GetAt(0), &b);
  EXPECT_EQ(list.GetAt(2), &c);  // no birth date last
}

}  // namespace

namespace {

TEST(IndividualDates, ATypedBirthAfterTheDeathAsksAndNoKeepsTheFormerDate) {
  CIndividual person;
  SetText(person, P::kBirthDate, "1900");
  SetText(person, P::kDeathDate, "1950");
  {
    // The recorder stands in for the message box and answers No. The inner block removes it before
    // the next one with a different answer is set up.
    MessageBoxRecorder boxes(IDNO);
    // The typed flag is what brings up the question. After No the call returns a non-zero code and
    // the former date is still in place.
    EXPECT_EQ(SetText(person, P::kBirthDate, "1960", kPropFlagTyped), 0x80007D0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_NE(boxes.LastText().find("The date of birth must be prior the date of death."), std::string::npos);
    EXPECT_EQ(PersonTextOf(person, P::kBirthDate), "1900");
  }
  {
    MessageBoxRecorder boxes(IDYES);
    // The same call with Yes goes through and stores 1960, although the death date is 1950.
    EXPECT_EQ(SetText(person, P::kBirthDate, "1960", kPropFlagTyped), 0u);
    EXPECT_EQ(PersonTextOf(person, P::kBirthDate), "1960");
  }
  // A file being read never asks.
  MessageBoxRecorder boxes(IDNO);
  // 1800 lies before the birth date as well, but the call lacks the typed flag. The date is
  // accepted without a box, so the recorder's No is never used.
  EXPECT_EQ(SetText(person, P::kDeathDate, "1800"), 0u);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace

namespace {

TEST(Individual, TextsOutsideLatin1AndTheUndoImage) {
  CIndividual person;
  person.SetNamePart(kNameItemFirst, "\xC5\x81ukasz");  // Ł
  person.SetNamePart(kNameItemNick, "\xE2\x98\x85");   // ★
  person.SetNamePart(kNameItemLast, "Nowak");
  person.SetDisplayNameFormat(15);                     // %N %L “%L2”
  EXPECT_EQ(PersonTextOf(person, P::kNameDisplayFormat), "%N %L \u201C%L2\u201D");
  // The short name prefers the nickname when there is one, while the first-and-last form keeps to
  // the first name.
  EXPECT_EQ(PersonTextOf(person, P::kNameShort), "\xE2\x98\x85");
  EXPECT_EQ(PersonTextOf(person, P::kNameFirstAndLast), "\xC5\x81ukasz Nowak");
  // The memory image (undo) brings every field back.
  SetText(person, P::kBirthDate, "1 Feb 1901");
  SetText(person, P::kDisplayFlagsEnable, "dV");
  // The image is taken before the three changes below. The birth text is kept beside it, as the
  // comparison after reading needs the former value.
  const SnapshotBytes image = person.MakeImage();
  const std::string birth = PersonTextOf(person, P::kBirthDate);
  person.SetNamePart(kNameItemFirst, "X");
  SetText(person, P::kBirthDate, "1950");
  SetText(person, P::kDisplayFlagsEnable, "b");
  // Reading the image overwrites the changes made since: the name, the date and the display flags.
  ASSERT_TRUE(person.ReadImage(image));
  EXPECT_EQ(person.GetNamePart(kNameItemFirst), "\xC5\x81ukasz");
  EXPECT_EQ(PersonTextOf(person, P::kBirthDate), birth);
  // Makes sure the comparison before it did not just match two empty texts.
  EXPECT_FALSE(birth.empty());
  EXPECT_EQ(PersonTextOf(person, P::kDisplayFlagsEnable), "dV");
  // A second image equal to the first shows that the whole recorded state came back, including
  // fields not checked one by one.
  EXPECT_EQ(person.MakeImage(), image);
}

}  // namespace
