#pragma once
// Condition symbols: illnesses, addictions, medical conditions and the
// index person, marked on an individual's symbol by the commands 769-798.
//
// A condition is one row of a fixed table {command, flags, value}, searched
// in its order. The value is a colour (COLORREF order, 0x2000000 is black
// chosen explicitly). Flags:
//   0x1 0x2 0x4 0x8  the fill quarters (top left, top right, bottom left,
//                    bottom right: colour slots 8-11) that take the value;
//   0x10             the value goes to the next free quarter;
//   0x20             the value goes to the symbol's fill (colour slot 7);
//   0x80             the index person (the border box around the symbol);
//   0x100 0x200      the horizontal and vertical lines through the symbol
//                    (bits 0x40 and 0x80 of person byte D).
// A quarter counts only while its used bit (the individual's fill mask) is
// set: removing a quarter condition clears both the bit and the value, so a
// removed condition can always be applied again, and an old file's stale
// value in an unused quarter is never taken for a condition.
//
// Every change is noted for undo in the individual's document; the colours
// go into a colour record of the individual's own, made afresh, so that
// undo gives back the record the individual had.

#include <cstdint>
#include <string>

#include "foundation/containers/PtrArray.h"

class CIndividual;

struct ConditionEntry {
  int32_t command;
  uint32_t flags;
  uint32_t value;
};

enum : uint32_t {
  kConditionQuarters = 0xF,
  kConditionNextQuarter = 0x10,
  kConditionFill = 0x20,
  kConditionIndexPerson = 0x80,
  kConditionLineH = 0x100,
  kConditionLineV = 0x200,
  kConditionPatternFlags = 0x30F,
};

inline constexpr int32_t kConditionCount = 25;
inline constexpr int32_t kCommandIndexPerson = 769;
inline constexpr int32_t kConditionCommandFirst = 769;
inline constexpr int32_t kConditionCommandLast = 798;

// The table, in its search order.
const ConditionEntry* GetConditionTable();
// The entry of a command; null for an id without one (770, 786-789...).
const ConditionEntry* FindConditionEntry(int32_t command);
// The command whose value stands in a quarter (quarter = true: the first
// entry with flag 0x10 and that value) or in the fill (the first with flag
// 0x20); 0 when none.
int32_t FindConditionOfValue(uint32_t value, bool quarter);

// Each is true when the individual changed.
bool ApplyCondition(CIndividual& individual, int32_t command);
bool RemoveCondition(CIndividual& individual, int32_t command);
bool HasCondition(const CIndividual& individual, int32_t command);
// The pattern command (790-798) the quarters and lines show; 0 for none.
int32_t RecognizeConditionPattern(const CIndividual& individual);

// True when the selection holds an individual and every individual of it
// has the condition; other objects are ignored.
bool SelectionHasCondition(const PtrArray& selection, int32_t command);
// RemoveCondition on every individual of the selection; true when any
// changed.
bool RemoveConditionFromSelection(const PtrArray& selection, int32_t command);

// The menu texts of the individual's conditions joined with ", ": the
// fill's, the four quarters' in order, then the pattern's (UTF-8; "" for
// none).
std::string GetConditionText(const CIndividual& individual);
