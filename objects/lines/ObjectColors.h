#pragma once
// The colour record (kind 99): the thirteen colours of an individual's
// symbol. The document keeps one record filled with the defaults; an
// individual's own record holds 0 (automatic) where the document's value
// applies, and records are shared by every duplicate of one person.
//
// The colours are reached by property id (82-94, the ids as property
// letters 'R' to '^'); the table of ids, names and defaults is kColorSlots.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/storage/ObjectArchive.h"
#include "objects/lines/ColorValue.h"

inline constexpr int32_t kObjectColorsKind = 99;
inline constexpr int32_t kObjectColorCount = 13;

struct ColorSlot {
  int32_t propertyId;
  const char* name;         // catalogue name
  const char* displayName;  // English display name
  ColorValue defaultValue;  // in the document's record
};
extern const std::array<ColorSlot, kObjectColorCount> kColorSlots;

// The index of a property id (82-94), or -1.
int32_t ColorIndexFromPropertyId(int32_t propertyId);

class CObjectColors : public IArchiveObject {
 public:
  CObjectColors() noexcept = default;

  int32_t GetTypeCode() const override { return kObjectColorsKind; }
  void Serialize(CObjectArchive& archive) override;
  // True while an object refers to the record; an unreferenced record is
  // dropped by the document's clean-up.
  bool IsValid() const { return BackReferences().GetCount() > 0; }

  // By property id: 0, or 87 for an id that is not a colour.
  int GetColorProperty(int32_t propertyId, ColorValue& out) const;
  int SetColorProperty(int32_t propertyId, ColorValue value);

  ColorValue Get(int32_t index) const { return InRange(index) ? m_values[static_cast<size_t>(index)] : 0; }
  void Set(int32_t index, ColorValue value) {
    if (InRange(index)) m_values[static_cast<size_t>(index)] = value;
  }
  uint32_t GetWord() const noexcept { return m_word; }
  void SetWord(uint32_t word) noexcept { m_word = word; }

  void SetDefaults();
  void CopyFrom(const CObjectColors& other);
  // Each value equal to other's at the same index becomes 0.
  void ClearMatching(const CObjectColors& other);

 private:
  static bool InRange(int32_t index) { return index >= 0 && index < kObjectColorCount; }
  uint32_t m_word = 0;
  std::array<ColorValue, kObjectColorCount> m_values{};
};

// Before one individual's colours are edited, they must be its own: a
// record that no other object refers to (fewer than 2 back-references)
// stays, and null is returned. Otherwise the new record to use: a copy of
// the current record (or of the defaults when there is none) with the
// values equal to the defaults cleared back to automatic. The caller adds
// it to the document, gives it the individual as back-reference and sets it
// as the individual's record.
std::unique_ptr<CObjectColors> MakeColorsPrivate(const CObjectColors* current, const CObjectColors& defaults);

// An individual's colour at index: its own record's value when there is one
// and it is not 0, else the document default's.
ColorValue ResolveObjectColor(const CObjectColors* own, const CObjectColors& defaults, int32_t index);
// The fill behind an individual's symbol: white without a border, else the
// resolved border fill, white when that is transparent.
ColorValue ResolveBorderFill(const CObjectColors* own, const CObjectColors& defaults, bool hasBorder);
