#pragma once
// The display snapshot (kind 281): what an individual's display settings
// were when a Display page began to edit them. The page puts one first among
// the owned objects of each individual it edits, so that "Restore" in any of
// its controls can give each individual back its own value, however many
// individuals share the page; the page deletes them when it closes. Owned
// objects are not part of the individual's archive, so a snapshot is never
// stored, copied or recorded by the undo history.
//
// The display settings live in four bytes of the individual (see
// Individual.h): display byte A, display byte B, the symbol byte (medical
// symbol in bits 0-2, the quadrant fill mask in bits 4-7) and person byte D
// (the dividers; it is the person's, shared by every appearance).

#include <cstdint>
#include <string>

#include "document/base/RuntimeObject.h"
#include "objects/lines/ObjectColors.h"

class CIndividual;

enum class DisplayBits : uint8_t { kDisplayA, kDisplayB, kSymbol, kPersonD };

class CDisplaySnapshot final : public IRuntimeObject {
 public:
  explicit CDisplaySnapshot(const CIndividual& individual);

  int32_t GetTypeCode() const override { return kTypeDisplaySnapshot; }

  // The individual's own colour values (0 where its document's default
  // applied, all 0 when it had no record of its own).
  const CObjectColors& Colors() const noexcept { return m_colors; }
  ColorValue GetColor(int32_t slot) const { return m_colors.Get(slot); }
  uint8_t Bits(DisplayBits which) const noexcept;
  int32_t GetDisplayLines() const noexcept;
  int32_t GetMedicalSymbol() const noexcept { return m_symbol & 7; }
  int32_t GetFullNameFormat() const noexcept { return m_fullFormat; }
  int32_t GetDisplayNameFormat() const noexcept { return m_displayFormat; }
  // The names as they were typed, kept for the formats of index 0.
  const std::string& GetCustomFullName() const noexcept { return m_customFull; }
  const std::string& GetCustomDisplayName() const noexcept { return m_customDisplay; }

 private:
  CObjectColors m_colors;
  uint8_t m_displayA = 0;
  uint8_t m_displayB = 0;
  uint8_t m_symbol = 0;
  uint8_t m_personD = 0;
  int32_t m_fullFormat = 0;
  int32_t m_displayFormat = 0;
  std::string m_customFull;
  std::string m_customDisplay;
};

// The individual's snapshot, made and put first among its owned objects when
// it has none (one it has already is kept: a second page over the same
// individual restores to what the first one found).
CDisplaySnapshot* TakeDisplaySnapshot(CIndividual& individual);
CDisplaySnapshot* FindDisplaySnapshot(const CIndividual& individual);
// Deletes every snapshot the individual owns; the number deleted.
int DeleteDisplaySnapshots(CIndividual& individual);

// One of the four display bytes of the individual.
uint8_t GetDisplayBits(const CIndividual& individual, DisplayBits which);
// Sets (on) or clears the bits of mask; the other bits are kept.
void SetDisplayBits(CIndividual& individual, DisplayBits which, uint8_t mask, bool on);
// The bits of mask become what the snapshot holds.
void RestoreDisplayBits(CIndividual& individual, const CDisplaySnapshot& snapshot, DisplayBits which, uint8_t mask);
