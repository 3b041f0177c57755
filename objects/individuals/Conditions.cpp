/*
 * Marks conditions on an individual by reading its fill colour, four quarter colours, used mask,
 * dividing lines and border box into one state value, editing a copy and writing the copy back. A
 * fixed table serves both directions: a command finds its row to be applied, and a stored colour
 * or pattern finds the first row that fits to be recognised. The state before the edit is kept
 * beside the copy, so an edit that ends where it began leaves both the undo history and the
 * individual alone. The selection functions repeat the single ones over the individuals of a list.
 */
#include "objects/individuals/Conditions.h"

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/editing/UndoHistory.h"
#include "localisation/Translation.h"
#include "objects/individuals/Individual.h"
#include "objects/lines/ObjectColors.h"

namespace {

// The order of the rows decides what a state is recognised as, because searches stop at the first
// fit. Commands 773 and 774 share the value 0xFE0000 and are told apart by their flags alone, 0x20
// for the fill and 0x10 for a quarter.
constexpr ConditionEntry kConditions[kConditionCount] = {
    {790, 0x5, 0x2000000},   {796, 0xD, 0x2000000},   {791, 0xC, 0x2000000},  {792, 0xC, 0xC0C0C0},
    {793, 0x204, 0x2000000}, {794, 0x104, 0x2000000}, {795, 0x304, 0x2000000}, {797, 0x105, 0x2000000},
    {798, 0x20C, 0x2000000}, {771, 0x20, 0x8000FF},   {772, 0x20, 0x80FF},    {773, 0x20, 0xFE0000},
    {774, 0x10, 0xFE0000},   {775, 0x10, 0x8000},     {785, 0x10, 0xFF00FF},  {776, 0x10, 0xFE},
    {777, 0x10, 0xC0},       {778, 0x10, 0xC0FF},     {779, 0x10, 0xFFFF},    {781, 0x10, 0xFF00},
    {780, 0x10, 0x800080},   {783, 0x10, 0xBB9F93},   {782, 0x10, 0xFFFF00},  {784, 0x10, 0xFF9A35},
    {769, 0x80, 0},
};

constexpr int32_t kFillSlot = 7;
constexpr int32_t kQuarterSlot = 8;
constexpr uint8_t kLineBits = kPersonLineH | kPersonLineV;

bool IsAddiction(int32_t command) { return command >= 771 && command <= 773; }
bool IsPattern(int32_t command) { return command >= 790 && command <= 798; }

// The lines an entry draws, as person byte D bits.
uint8_t LinesOf(uint32_t flags) {
  return static_cast<uint8_t>(((flags & kConditionLineH) ? kPersonLineH : 0) | ((flags & kConditionLineV) ? kPersonLineV : 0));
}

ColorValue Slot(const CIndividual& individual, int32_t slot) {
  const CObjectColors* colors = individual.GetColors();
  // Without a colour record every slot reads as 0, which is also the value of a cleared slot, so
  // the state can be read without asking whether a record exists.
  return colors ? colors->Get(slot) : 0;
}

// The condition state as one value, edited as a whole and written back only
// when it differs.
struct ConditionState {
  ColorValue fill = 0;
  ColorValue quarters[4] = {0, 0, 0, 0};
  int32_t used = 0;
  uint8_t lines = 0;
  bool index = false;

  static ConditionState Of(const CIndividual& individual) {
    ConditionState state;
    state.fill = Slot(individual, kFillSlot);
    for (int q = 0; q < 4; ++q) state.quarters[q] = Slot(individual, kQuarterSlot + q);
    state.used = individual.GetFillMask() & 15;
    state.lines = individual.GetPersonByteD() & kLineBits;
    state.index = (individual.GetDisplayB() & kIndBorderBox) != 0;
    return state;
  }
  bool ColoursEqual(const ConditionState& other) const {
    if (fill != other.fill) return false;
    for (int q = 0; q < 4; ++q)
      if (quarters[q] != other.quarters[q]) return false;
    return true;
  }
  void ClearPattern() {
    for (ColorValue& quarter : quarters) quarter = 0;
    used = 0;
    lines = 0;
  }
};

// Writes the state back, noting the individual (and the person data's
// holder, which keeps the lines) for undo first.
bool Store(CIndividual& individual, const ConditionState& before, const ConditionState& after) {
  const bool colours = !after.ColoursEqual(before);
  if (!colours && after.used == before.used && after.lines == before.lines && after.index == before.index) return false;
  CGlobal* owner = individual.GetOwnerDocument();
  // Colours need a record, and a new one comes only from a document. The refusal stands before the
  // first change, so a failed call leaves the individual untouched.
  if (colours && !owner && !individual.GetColors()) return false;
  if (owner) {
    owner->History().NoteChange(&individual);
    // The lines are bits of the person byte, which belongs to the holder. When an appearance is
    // edited the holder changes too, and undo has to know both objects.
    if (!individual.IsHolder() && after.lines != before.lines) owner->History().NoteChange(&individual.Holder());
  }
  if (colours) {
    // A record of its own, made afresh: undo gives the individual back the
    // record it referred to, whose values nothing here touched.
    CObjectColors* record = individual.GetColors();
    if (owner) {
      CObjectColors* fresh = owner->NewColorRecord();
      // The slots other than the fill and the quarters must survive, so the whole old record is
      // copied before the five are written. Without a document the existing record is edited in
      // place.
      if (record) fresh->CopyFrom(*record);
      record = fresh;
      individual.SetColors(record);
    }
    record->Set(kFillSlot, after.fill);
    for (int q = 0; q < 4; ++q) record->Set(kQuarterSlot + q, after.quarters[q]);
  }
  individual.SetFillMask(after.used);
  if (after.lines != before.lines)
    individual.SetPersonByteD(static_cast<uint8_t>((individual.GetPersonByteD() & ~kLineBits) | after.lines));
  if (after.index != before.index)
    individual.SetDisplayB(static_cast<uint8_t>(after.index ? (individual.GetDisplayB() | kIndBorderBox)
                                                            : (individual.GetDisplayB() & ~kIndBorderBox)));
  individual.InvalidateGeometry();
  return true;
}

int32_t PatternOf(const ConditionState& state, bool hasRecord) {
  if (!hasRecord) return 0;
  // With used = 15, quarters 0 and 1 white and quarters 2 and 3 at 0x2000000, the mask drops to 12
  // and row 791 is recognised.
  int32_t mask = state.used;
  // With all four quarters used, a white one stands for an empty one.
  if (mask == 15)
    for (int q = 0; q < 4; ++q)
      if ((state.quarters[q] & 0xFFFFFFF) == 0xFFFFFF) mask &= ~(1 << q);
  for (const ConditionEntry& entry : kConditions) {
    if (!(entry.flags & kConditionPatternFlags)) continue;
    if (static_cast<int32_t>(entry.flags & kConditionQuarters) != mask) continue;
    bool holds = true;
    for (int q = 0; q < 4 && holds; ++q)
      if ((entry.flags & (1u << q)) && state.quarters[q] != entry.value) holds = false;
    // Lines the row does not have rule it out, while lines missing from the state do not. With
    // black in quarter 2 alone (mask 4), a horizontal line skips 793 and finds 794, and both lines
    // skip 793 and 794 and find 795. The rows with fewer lines must therefore stand before those
    // with more.
    if (!holds || (state.lines & ~LinesOf(entry.flags))) continue;
    return entry.command;
  }
  return 0;
}

}  // namespace

const ConditionEntry* GetConditionTable() { return kConditions; }

const ConditionEntry* FindConditionEntry(int32_t command) {
  for (const ConditionEntry& entry : kConditions)
    if (entry.command == command) return &entry;
  return nullptr;
}

// A cleared slot (0) gives no command: no row with flag 0x10 or 0x20 has the value 0, and the
// index person's row, whose value is 0, has neither flag.
int32_t FindConditionOfValue(uint32_t value, bool quarter) {
  const uint32_t flag = quarter ? kConditionNextQuarter : kConditionFill;
  for (const ConditionEntry& entry : kConditions)
    if ((entry.flags & flag) && entry.value == value) return entry.command;
  return 0;
}

bool ApplyCondition(CIndividual& individual, int32_t command) {
  const ConditionEntry* entry = FindConditionEntry(command);
  if (!entry) return false;
  const ConditionState before = ConditionState::Of(individual);
  ConditionState after = before;
  if (entry->flags & kConditionNextQuarter) {
    // A colour already shown in a used quarter is not added again, so applying a condition twice
    // changes nothing the second time and Store answers false.
    bool present = false;
    for (int q = 0; q < 4; ++q)
      if ((after.used & (1 << q)) && after.quarters[q] == entry->value) present = true;
    for (int q = 0; q < 4 && !present; ++q) {
      // Takes the first quarter whose used bit is clear. With used = 1, command 775 puts 0x8000
      // into quarter 1 and used becomes 3. With used = 15 no quarter is free and the state stays
      // as it was.
      if (after.used & (1 << q)) continue;
      after.quarters[q] = entry->value;
      after.used |= 1 << q;
      // A pair flag fills the quarter beside the first one with it.
      if (q == 0 && (entry->flags & 0x2)) after.quarters[1] = entry->value, after.used |= 2;
      if (q == 2 && (entry->flags & 0x8)) after.quarters[3] = entry->value, after.used |= 8;
      break;
    }
  } else if (entry->flags & kConditionQuarters) {
    // A pattern replaces whatever the quarters and lines showed, colours of quarter conditions
    // included. Command 790 (flags 0x5) leaves quarters 0 and 2 black, used = 5 and no lines.
    after.ClearPattern();
    after.lines = LinesOf(entry->flags);
    for (int q = 0; q < 4; ++q)
      if (entry->flags & (1u << q)) {
        after.quarters[q] = entry->value;
        after.used |= 1 << q;
      }
  }
  if (entry->flags & kConditionFill) after.fill = entry->value;
  if (entry->flags & kConditionIndexPerson) after.index = true;
  return Store(individual, before, after);
}

bool RemoveCondition(CIndividual& individual, int32_t command) {
  if (!FindConditionEntry(command)) return false;
  const ConditionState before = ConditionState::Of(individual);
  ConditionState after = before;
  if (command == kCommandIndexPerson) {
    after.index = false;
  } else if (IsAddiction(command)) {
    // Only this addiction's fill goes, never another's colour.
    if (FindConditionOfValue(after.fill, false) == command) after.fill = 0;
  } else if (IsPattern(command)) {
    after.ClearPattern();
  } else {
    // The used bit is not asked here, so a matching value left in an unused quarter is cleared
    // too. A colour standing in several quarters goes from each of them.
    for (int q = 0; q < 4; ++q)
      if (FindConditionOfValue(after.quarters[q], true) == command) {
        after.quarters[q] = 0;
        after.used &= ~(1 << q);
      }
  }
  return Store(individual, before, after);
}

bool HasCondition(const CIndividual& individual, int32_t command) {
  if (!FindConditionEntry(command)) return false;
  const ConditionState state = ConditionState::Of(individual);
  if (command == kCommandIndexPerson) return state.index;
  if (IsAddiction(command)) return FindConditionOfValue(state.fill, false) == command;
  if (IsPattern(command)) return PatternOf(state, individual.GetColors() != nullptr) == command;
  // A value in a quarter whose used bit is clear does not count, unlike in RemoveCondition.
  for (int q = 0; q < 4; ++q)
    if ((state.used & (1 << q)) && FindConditionOfValue(state.quarters[q], true) == command) return true;
  return false;
}

int32_t RecognizeConditionPattern(const CIndividual& individual) {
  return PatternOf(ConditionState::Of(individual), individual.GetColors() != nullptr);
}

namespace {

template <typename Visit>
void ForEachIndividual(const PtrArray& selection, Visit visit) {
  for (void* item : selection) {
    auto* object = static_cast<CDrawObject*>(item);
    // Null items and objects of other kinds are passed over. The cast relies on the list holding
    // its items as CDrawObject pointers.
    if (object && object->GetTypeCode() == kTypeIndividual) visit(*static_cast<CIndividual*>(object));
  }
}

}  // namespace

bool SelectionHasCondition(const PtrArray& selection, int32_t command) {
  bool any = false, all = true;
  ForEachIndividual(selection, [&](CIndividual& individual) {
    any = true;
    if (!HasCondition(individual, command)) all = false;
  });
  // Without the first flag a selection that holds no individual would answer true.
  return any && all;
}

bool RemoveConditionFromSelection(const PtrArray& selection, int32_t command) {
  bool changed = false;
  // The removal stands before the "or", so it runs for each individual even after an earlier one
  // has changed.
  ForEachIndividual(selection, [&](CIndividual& individual) { changed = RemoveCondition(individual, command) || changed; });
  return changed;
}

std::string GetConditionText(const CIndividual& individual) {
  const ConditionState state = ConditionState::Of(individual);
  std::string text;
  auto add = [&text](int32_t command) {
    // Command 0, the answer for an unrecognised colour or pattern, adds nothing, nor does a
    // command whose text is missing or empty. No stray separator can appear.
    const char* name = command ? GetCommandText(static_cast<uint32_t>(command)) : nullptr;
    if (!name || !*name) return;
    if (!text.empty()) text += ", ";
    text += name;
  };
  if (individual.GetColors()) {
    add(FindConditionOfValue(state.fill, false));
    for (int q = 0; q < 4; ++q)
      if (state.used & (1 << q)) add(FindConditionOfValue(state.quarters[q], true));
  }
  add(PatternOf(state, individual.GetColors() != nullptr));
  return text;
}
