#pragma once
// The Problem Spotter's checks: data that is likely wrong (impossible or
// unlikely dates and ages, missing or doubled links, same-sex parents of
// biological children, children out of birth order) and layout mistakes
// (overlapping symbols, links running the wrong way, families missing on
// another page). The checks run over the drawn objects, then the records;
// the list they make is kept beside the document and made again only after
// the document changed (the data object's list-current bit).
//
// Spans between dates are counted in days as years * 365 + months * 30 +
// days: "at most n days" holds for any negative span and never for an
// unknown one, "at least n days" never for a negative or unknown one.
//
// Records name objects of the document as it was when the list was made.
// Whatever keeps a record across edits keeps its ProblemKey, and finds the
// record again in the current list (made anew when the document changed)
// before it acts on it; ProblemFix does so itself.

#include <cstdint>
#include <string>
#include <vector>

#include "document/Global.h"
#include "foundation/containers/PtrArray.h"

class CPedigreeLink;
class IRuntimeObject;
class IUndoView;

enum : int32_t {
  kProblemInvalidDate = 1,
  kProblemOldAndAlive = 2,
  kProblemDiedOld = 3,
  kProblemDiedBeforeBirth = 4,
  kProblemNotLinked = 5,
  kProblemTwinBirthDates = 6,
  kProblemBornBeforeFather = 7,
  kProblemBornBeforeMother = 8,
  kProblemFatherAge = 9,
  kProblemMotherAge = 10,
  kProblemBornAfterMotherDied = 11,
  kProblemBornAfterFatherDied = 12,
  kProblemAdoptedAfterMotherDied = 13,
  kProblemAdoptedAfterFatherDied = 14,
  kProblemRelationshipBeforeBirth = 15,
  kProblemRelationshipAfterDeath = 16,
  kProblemPetNotAdopted = 17,
  kProblemSeveralBirthFamilies = 18,
  kProblemParentCount = 19,
  kProblemSameSexParents = 20,
  kProblemChildrenWithoutParents = 21,
  kProblemSiblingTooClose = 22,
  kProblemSameBirthNotTwins = 23,
  kProblemDoubledLink = 24,
  kProblemDisplayBit = 0x100,
  kProblemIndividualsOverlap = 257,
  kProblemFamiliesOverlap = 258,
  kProblemChildOrder = 259,
  kProblemParentBelowLine = 260,
  kProblemChildAboveLine = 261,
  kProblemChildOffLine = 262,
  kProblemFamilyOnOtherPage = 263,
};

// The limits of the checks, in days (spans) and whole years (ages).
inline constexpr int32_t kProblemMaxAge = 120;
inline constexpr int32_t kProblemSiblingDays = 240;
inline constexpr int32_t kProblemParentMinDays = 3650;
inline constexpr int32_t kProblemFatherMaxDays = 29200;
inline constexpr int32_t kProblemMotherMaxDays = 21900;
inline constexpr int32_t kProblemAfterFatherDeathDays = 300;
// How near two symbols' centres may come on either axis before their
// squares are compared.
inline constexpr int32_t kProblemOverlapReach = 15;

struct ProblemRecord {
  IRuntimeObject* object = nullptr;   // the object with the problem
  IRuntimeObject* related = nullptr;  // or null
  CPedigreeLink* fixLink = nullptr;   // the link a fix repairs, or null
  int32_t kind = 0;
  std::u16string text;
  bool IsDisplay() const noexcept { return (kind & kProblemDisplayBit) != 0; }
  bool HasFix() const noexcept { return fixLink != nullptr; }
};

// Runs every check now (back references first); the records in order.
void ComputeProblems(CGlobal& global, std::vector<ProblemRecord>& out);

// The document's list, kept until the document changes.
class ProblemList final : public IGlobalAttachment {
 public:
  // The current list: made again when the data object says it is not
  // current, and marked current.
  const std::vector<ProblemRecord>& Get(CGlobal& global);
  // How often the list was made (the recomputations a caller caused).
  int32_t GetComputeCount() const noexcept { return m_computed; }

 private:
  std::vector<ProblemRecord> m_records;
  int32_t m_computed = 0;
};
const std::vector<ProblemRecord>& GetProblems(CGlobal& global);
ProblemList& GetProblemList(CGlobal& global);
// Whether the document's list is current (nothing changed since it was made).
bool IsProblemListCurrent(const CGlobal& global);

// The records that touch the selection (object or related object selected).
void FilterProblemsBySelection(const std::vector<ProblemRecord>& records, const PtrArray& selection,
                               std::vector<const ProblemRecord*>& out);

// A record as a window remembers it: every field, and the kinds and IDs of
// the objects, so that an object deleted since (whose memory a new object
// may have taken) never passes for the one that was listed.
struct ProblemKey {
  IRuntimeObject* object = nullptr;
  IRuntimeObject* related = nullptr;
  IRuntimeObject* fixLink = nullptr;
  int32_t kind = 0;
  std::u16string text;
  int32_t objectType = 0, relatedType = 0;
  std::u16string objectId, relatedId;
};
ProblemKey MakeProblemKey(const ProblemRecord& record);
// The record of the current list (made again when the document changed)
// that the key names, or null when it is no longer listed.
const ProblemRecord* FindProblem(CGlobal& global, const ProblemKey& key);

enum class ProblemFixResult {
  kFixed,       // one undo step made the fix
  kNotListed,   // the problem (or an object of it) is gone: nothing changed
  kNotFixable,  // the problem has no fix
};
// The fix of a listed problem (command 3044): for a family missing an
// individual on its page, a hyperlinked copy of the individual is placed on
// the family's page and the link joins it, in one undo step. Whatever the
// result, the list is current afterwards.
ProblemFixResult ProblemFix(CGlobal& global, const ProblemKey& key, IUndoView* view);
