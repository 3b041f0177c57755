#pragma once
// The colours a document uses, for the colour palette: statistics of how
// often each colour occurs, the list of used colours most used first that
// every palette shows, and the colour sets that are copied between
// individuals.
//
// The statistics are a hash table keyed by a colour's bits 0-23 (so
// explicit black and a plain 0 with flag bits count as one colour), each
// entry keeping the first full value seen and a use count. Automatic (0)
// and transparent (0x1000000) are no colours and are never counted.
//
// The used-colour list is program-wide and belongs to one document at a
// time: it is rebuilt only when a palette opens for another document, and
// forgotten (ResetUsedColors) when the colour picker that opened it goes.
// Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/containers/HashTable.h"
#include "objects/lines/ColorValue.h"
#include "objects/lines/ObjectColors.h"

class CGlobal;
class CIndividual;

inline constexpr int32_t kPaletteSwatchCount = 16;
// The palette's fixed swatches in grid order (COLORREF order).
extern const std::array<ColorValue, kPaletteSwatchCount> kPaletteSwatches;
// A rebuilt list holds at most this many colours ...
inline constexpr int32_t kUsedColorListLimit = 32;
// ... and with the colours picked since, at most this many.
inline constexpr int32_t kUsedColorListMeasuredLimit = 40;

class CUsedColorStats {
 public:
  CUsedColorStats();
  ~CUsedColorStats() = default;
  CUsedColorStats(const CUsedColorStats&) = delete;
  CUsedColorStats& operator=(const CUsedColorStats&) = delete;

  // One more use; the colour's new count (0 for automatic and transparent,
  // which are not counted).
  int32_t AddColorUse(ColorValue colour);
  void AddColorUses(const ColorValue* values, int32_t count);
  // The count of these colours back to 0 (they stay out of the list).
  void ClearColorUse(ColorValue colour);
  void ClearColorUses(const ColorValue* values, int32_t count);
  int32_t GetUseCount(ColorValue colour) const;
  // The colours with a count above 0, larger counts first (colours used
  // equally often come in no defined order).
  void BuildUsedColorList(std::vector<ColorValue>& list) const;
  void RemoveAll() noexcept { m_table.RemoveAll(); }

 private:
  CHashTable m_table;
};

// --- the shared used-colour list
// The list the palettes show (at most kUsedColorListMeasuredLimit colours).
const std::vector<ColorValue>& GetUsedColorList();
// Rebuilds the list for a document unless it was built for that document:
// its statistics without the swatch colours, cut to kUsedColorListLimit.
// Null empties the list. True when the list was rebuilt.
bool RefreshUsedColors(CGlobal* document);
// Forgets the list and its document: the next refresh rebuilds it.
void ResetUsedColors();
// A colour picked with "More Colors..." joins the list (once).
void AppendUsedColor(ColorValue colour);

// The document whose colours a palette shows when it opens: the active
// view's. The start-up installs it; without one the list stays empty.
using ActiveColorDocumentSource = CGlobal* (*)();
ActiveColorDocumentSource SetActiveColorDocumentSource(ActiveColorDocumentSource source);
CGlobal* GetActiveColorDocument();

// --- an individual's colour set
struct IndividualColorSet {
  CObjectColors* record = nullptr;  // the individual's own record (may be null)
  std::array<ColorValue, kObjectColorCount> values{};  // the record's values (0 without one)
  int32_t fillMask = 0;      // the quadrant fill bits of the symbol byte
  uint8_t personD = 0;       // bits 6-7 of person byte D
  bool border = false;       // the border bit of display byte A
};
void GetColorSet(const CIndividual& person, IndividualColorSet& out);
// The inverse: the record reference and the bits are set and, when there is
// a record, the values copied into it.
void SetColorSet(CIndividual& person, const IndividualColorSet& set);

// What a person's colours look like, to give another person the same look:
// the 13 slots (0 where the person shows nothing of its own) and one word
// (bits 6-7 of person byte D).
struct ColorSummary {
  std::array<ColorValue, kObjectColorCount> values{};
  uint32_t word = 0;
};
void GetColorSummary(const CIndividual& person, const CObjectColors& defaults, ColorSummary& out);
// Makes the record when missing (false when the person has no document to
// make it in), copies the values, sets the mask bits of the quadrants that
// have a colour, the border bit when a border fill is given and bits 6-7 of
// person byte D.
bool SetColorSummary(CIndividual& person, const ColorSummary& summary);
// All four quadrants filled, in one colour.
bool IsUniformQuadrantFill(const CIndividual& person, const CObjectColors& defaults);

// Slots of the 13 colours (kColorSlots order).
enum : int32_t {
  kColorSlotBorderFill = 0,
  kColorSlotGenderSymbol = 4,
  kColorSlotGenderFill = 7,
  kColorSlotQuadrantFirst = 8,
  kColorSlotBorderOutline = 12,
};
