// Condition symbols on individuals: the table applied entry by entry, the
// quarters filled in order and never twice, a pattern replacing the
// quarters, removal and re-application, the pattern recognised back, the
// condition text and the selection's answers. Each edit is one undo step
// that undo takes back whole.

#include "objects/individuals/Conditions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/editing/UndoHistory.h"
#include "objects/DocumentHooks.h"
#include "objects/annotations/Labels.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"

namespace {

struct ConditionDoc : ::testing::Test {
  void SetUp() override {
    InstallGlobalServices();
    InstallKindDocumentHooks();
    doc.History().SetVerifyNotes(true);
  }
  // Every change a condition makes was told to the history.
  void TearDown() override { EXPECT_EQ(doc.History().GetUnnotedChangeCount(), settled); }
  // The tests' own direct edits are counted before.
  void Settle() {
    doc.History().BeginTransaction(u"settle", 0);
    doc.History().EndTransaction(nullptr);
    settled = doc.History().GetUnnotedChangeCount();
  }
  int32_t settled = 0;
  CIndividual* NewPerson() { return doc.NewIndividualAt(nullptr, 0, 0, kGenderMale); }
  // One undo step, as the commands make.
  bool Step(CIndividual& person, int32_t command, bool remove = false) {
    doc.History().BeginTransaction(u"condition", command);
    const bool changed = remove ? RemoveCondition(person, command) : ApplyCondition(person, command);
    doc.History().EndTransactionIf(nullptr, changed);
    return changed;
  }
  static ColorValue Quarter(const CIndividual& person, int q) {
    return person.GetColors() ? person.GetColors()->Get(8 + q) : 0;
  }
  CGlobal doc;
};

std::vector<int32_t> QuarterCommands() {
  std::vector<int32_t> out;
  for (int i = 0; i < kConditionCount; ++i)
    if (GetConditionTable()[i].flags == kConditionNextQuarter) out.push_back(GetConditionTable()[i].command);
  return out;
}

}  // namespace

TEST_F(ConditionDoc, TableHasOneEntryPerCommandAndFindsValuesBack) {
  std::set<int32_t> commands;
  for (int i = 0; i < kConditionCount; ++i) {
    const ConditionEntry& entry = GetConditionTable()[i];
    EXPECT_TRUE(commands.insert(entry.command).second) << entry.command;
    EXPECT_GE(entry.command, kConditionCommandFirst);
    EXPECT_LE(entry.command, kConditionCommandLast);
    // Every fill and quarter value finds its own command back.
    if (entry.flags == kConditionNextQuarter) { EXPECT_EQ(FindConditionOfValue(entry.value, true), entry.command); }
    if (entry.flags == kConditionFill) { EXPECT_EQ(FindConditionOfValue(entry.value, false), entry.command); }
  }
  EXPECT_EQ(commands.size(), 25u);
  // The same colour is an addiction as a fill and depression as a quarter.
  EXPECT_EQ(FindConditionOfValue(0xFE0000, false), 773);
  EXPECT_EQ(FindConditionOfValue(0xFE0000, true), 774);
  EXPECT_EQ(FindConditionOfValue(0x2000000, true), 0);
  EXPECT_EQ(FindConditionOfValue(0, true), 0);
}

TEST_F(ConditionDoc, EveryEntryAppliesIsFoundAndRemovesAgain) {
  for (int i = 0; i < kConditionCount; ++i) {
    const ConditionEntry& entry = GetConditionTable()[i];
    SCOPED_TRACE(entry.command);
    CIndividual* person = NewPerson();
    EXPECT_FALSE(HasCondition(*person, entry.command));
    EXPECT_TRUE(Step(*person, entry.command));
    EXPECT_TRUE(HasCondition(*person, entry.command));
    // Applying it once more changes nothing and adds no step.
    const int32_t position = doc.History().GetPosition();
    EXPECT_FALSE(Step(*person, entry.command));
    EXPECT_EQ(doc.History().GetPosition(), position);
    EXPECT_TRUE(Step(*person, entry.command, true));
    EXPECT_FALSE(HasCondition(*person, entry.command));
    // And a removed condition can always be applied again.
    EXPECT_TRUE(Step(*person, entry.command));
    EXPECT_TRUE(HasCondition(*person, entry.command));
    EXPECT_EQ(person->GetFillMask() & ~15, 0);
  }
}

TEST_F(ConditionDoc, IdsWithoutAnEntryDoNothing) {
  CIndividual* person = NewPerson();
  ASSERT_TRUE(Step(*person, 774));
  for (int32_t id : {770, 786, 787, 788, 789, 799, 768, 0, -1}) {
    EXPECT_FALSE(Step(*person, id)) << id;
    EXPECT_FALSE(Step(*person, id, true)) << id;
    EXPECT_FALSE(HasCondition(*person, id)) << id;
  }
  EXPECT_TRUE(HasCondition(*person, 774));
}

TEST_F(ConditionDoc, QuartersFillInOrderWithoutDuplicatesUntilAllFourAreUsed) {
  const std::vector<int32_t> quarter = QuarterCommands();
  ASSERT_EQ(quarter.size(), 12u);
  CIndividual* person = NewPerson();
  for (int n = 0; n < 4; ++n) {
    EXPECT_TRUE(Step(*person, quarter[static_cast<size_t>(n)]));
    EXPECT_EQ(person->GetFillMask(), (1 << (n + 1)) - 1);
    EXPECT_EQ(Quarter(*person, n), FindConditionEntry(quarter[static_cast<size_t>(n)])->value);
    EXPECT_FALSE(Step(*person, quarter[0])) << "no value twice";
  }
  // All four used: a fifth condition does nothing.
  EXPECT_FALSE(Step(*person, quarter[4]));
  EXPECT_FALSE(HasCondition(*person, quarter[4]));
  // Removing the second frees its quarter, and the next one goes there.
  EXPECT_TRUE(Step(*person, quarter[1], true));
  EXPECT_EQ(person->GetFillMask(), 0xD);
  EXPECT_EQ(Quarter(*person, 1), 0u);
  EXPECT_TRUE(Step(*person, quarter[4]));
  EXPECT_EQ(person->GetFillMask(), 0xF);
  EXPECT_EQ(Quarter(*person, 1), FindConditionEntry(quarter[4])->value);
}

TEST_F(ConditionDoc, AQuarterNamingEntryResetsThePattern) {
  CIndividual* person = NewPerson();
  ASSERT_TRUE(Step(*person, 775));
  ASSERT_TRUE(Step(*person, 790));  // quarters 8 and 10 black
  EXPECT_EQ(person->GetFillMask(), 0x5);
  EXPECT_FALSE(HasCondition(*person, 775));
  EXPECT_TRUE(Step(*person, 792));  // suspected abuse: 10 and 11 grey
  EXPECT_EQ(person->GetFillMask(), 0xC);
  EXPECT_EQ(Quarter(*person, 0), 0u);
  EXPECT_EQ(Quarter(*person, 2), 0xC0C0C0u);
  EXPECT_EQ(Quarter(*person, 3), 0xC0C0C0u);
  EXPECT_EQ(RecognizeConditionPattern(*person), 792);
  // Recovery draws its line; another pattern takes it off again.
  EXPECT_TRUE(Step(*person, 795));
  EXPECT_EQ(person->GetPersonByteD() & (kPersonLineH | kPersonLineV), kPersonLineH | kPersonLineV);
  EXPECT_EQ(RecognizeConditionPattern(*person), 795);
  EXPECT_TRUE(Step(*person, 791));
  EXPECT_EQ(person->GetPersonByteD() & (kPersonLineH | kPersonLineV), 0);
  EXPECT_EQ(RecognizeConditionPattern(*person), 791);
}

TEST_F(ConditionDoc, PatternRecognitionCountsAWhiteQuarterAsEmptyWhenAllAreUsed) {
  CIndividual* person = NewPerson();
  EXPECT_EQ(RecognizeConditionPattern(*person), 0) << "no colour record: no pattern";
  ASSERT_TRUE(Step(*person, 796));  // 8, 10 and 11 black
  EXPECT_EQ(RecognizeConditionPattern(*person), 796);
  // Quarter 8 becomes white and the mask full: read as 10 and 11 only,
  // which is the abuse pattern.
  CObjectColors* own = doc.NewColorRecord();
  own->CopyFrom(*person->GetColors());
  own->Set(8, 0xFFFFFF);
  own->Set(9, 0xFFFFFF);
  person->SetColors(own);
  person->SetFillMask(15);
  EXPECT_EQ(RecognizeConditionPattern(*person), 791);
  // A line the entry does not draw rules the entry out.
  person->SetPersonByteD(kPersonLineV);
  EXPECT_EQ(RecognizeConditionPattern(*person), 798);
  Settle();
}

TEST_F(ConditionDoc, UndoTakesEachStepBackWhole) {
  CIndividual* person = NewPerson();
  ASSERT_TRUE(Step(*person, 773));
  ASSERT_TRUE(Step(*person, 769));
  ASSERT_TRUE(Step(*person, 797));
  EXPECT_TRUE(HasCondition(*person, 797));
  PtrArray affected;
  doc.History().Undo(nullptr, affected);
  EXPECT_FALSE(HasCondition(*person, 797));
  EXPECT_EQ(person->GetPersonByteD() & kPersonLineH, 0);
  EXPECT_TRUE(HasCondition(*person, 769));
  EXPECT_TRUE(HasCondition(*person, 773));
  doc.History().Undo(nullptr, affected);
  EXPECT_FALSE(HasCondition(*person, 769));
  doc.History().Undo(nullptr, affected);
  EXPECT_FALSE(HasCondition(*person, 773));
  doc.History().Redo(nullptr, affected);
  EXPECT_TRUE(HasCondition(*person, 773));
}

TEST_F(ConditionDoc, RemovingOneAddictionLeavesAnothersFill) {
  CIndividual* person = NewPerson();
  ASSERT_TRUE(Step(*person, 771));
  EXPECT_FALSE(Step(*person, 772, true));
  EXPECT_TRUE(HasCondition(*person, 771));
  EXPECT_TRUE(Step(*person, 772));
  EXPECT_FALSE(HasCondition(*person, 771));
  EXPECT_TRUE(HasCondition(*person, 772));
}

TEST_F(ConditionDoc, ConditionTextListsFillQuartersThenPattern) {
  CIndividual* person = NewPerson();
  EXPECT_EQ(GetConditionText(*person), "");
  ASSERT_TRUE(Step(*person, 776));  // heart disease: quarter 8
  ASSERT_TRUE(Step(*person, 774));  // depression: quarter 9
  ASSERT_TRUE(Step(*person, 772));  // drug abuse: the fill
  EXPECT_EQ(GetConditionText(*person), "Drug Abuse, Heart Disease, Depression");
  // A quarter colour no condition has is skipped.
  CObjectColors* own = doc.NewColorRecord();
  own->CopyFrom(*person->GetColors());
  own->Set(8, 0x123456);
  person->SetColors(own);
  Settle();
  EXPECT_EQ(GetConditionText(*person), "Drug Abuse, Depression");
  CIndividual* other = NewPerson();
  ASSERT_TRUE(Step(*other, 794));  // abuse recovery: quarter 10 and a line
  ASSERT_TRUE(Step(*other, 773));
  EXPECT_EQ(GetConditionText(*other), "Alcoholism, In recovery from alcohol or drug abuse");
}

TEST_F(ConditionDoc, SelectionAnswersForItsIndividualsOnly) {
  CIndividual* a = NewPerson();
  CIndividual* b = NewPerson();
  auto* label = new CLabel;
  doc.AddObject(label, nullptr);
  PtrArray onlyLabel;
  onlyLabel.Add(label);
  EXPECT_FALSE(SelectionHasCondition(onlyLabel, 769));
  EXPECT_FALSE(RemoveConditionFromSelection(onlyLabel, 769));
  PtrArray selection;
  selection.Add(label);
  selection.Add(a);
  selection.Add(b);
  ASSERT_TRUE(Step(*a, 785));
  EXPECT_FALSE(SelectionHasCondition(selection, 785)) << "b lacks it";
  ASSERT_TRUE(Step(*b, 785));
  EXPECT_TRUE(SelectionHasCondition(selection, 785));
  EXPECT_TRUE(RemoveConditionFromSelection(selection, 785));
  EXPECT_FALSE(HasCondition(*a, 785));
  EXPECT_FALSE(HasCondition(*b, 785));
  PtrArray empty;
  EXPECT_FALSE(SelectionHasCondition(empty, 785));
}
