/*
 * Takes a copy of an individual's display bytes, own colours, name formats and typed names, hangs
 * it on the individual as an owned object, and later gives chosen bits back from it. The four
 * display bytes are read and written through one pair of functions selected by an enumeration, so
 * setting and restoring bits share the same path. The snapshot is never refreshed: taking one
 * again returns the first.
 */
#include "objects/individuals/DisplaySnapshot.h"

#include "objects/individuals/Individual.h"

CDisplaySnapshot::CDisplaySnapshot(const CIndividual& individual)
    : m_displayA(individual.GetDisplayA()),
      m_displayB(individual.GetDisplayB()),
      m_symbol(GetDisplayBits(individual, DisplayBits::kSymbol)),
      m_personD(individual.GetPersonByteD()),
      m_fullFormat(individual.GetFullNameFormat()),
      m_displayFormat(individual.GetDisplayNameFormat()) {
  // Without a record of its own the individual leaves the copy at its initial state.
  if (const CObjectColors* own = individual.GetColors()) m_colors.CopyFrom(*own);
  // Typed names are copied because no format could make them again. A name made by a format is
  // recovered from the format index and the name parts.
  if (m_fullFormat == kNameFormatCustom) m_customFull = individual.GetNamePart(kNameItemFull);
  if (m_displayFormat == kNameFormatCustom) m_customDisplay = individual.GetDisplayNameRaw();
}

uint8_t CDisplaySnapshot::Bits(DisplayBits which) const noexcept {
  switch (which) {
    case DisplayBits::kDisplayA: return m_displayA;
    case DisplayBits::kDisplayB: return m_displayB;
    case DisplayBits::kSymbol: return m_symbol;
    case DisplayBits::kPersonD: return m_personD;
  }
  return 0;
}

int32_t CDisplaySnapshot::GetDisplayLines() const noexcept { return m_displayA & kIndLinesMask; }

CDisplaySnapshot* TakeDisplaySnapshot(CIndividual& individual) {
  if (CDisplaySnapshot* existing = FindDisplaySnapshot(individual)) return existing;
  auto* snapshot = new CDisplaySnapshot(individual);
  individual.AdoptChild(snapshot);
  return snapshot;
}

CDisplaySnapshot* FindDisplaySnapshot(const CIndividual& individual) {
  return static_cast<CDisplaySnapshot*>(individual.GetChildOfType(kTypeDisplaySnapshot));
}

int DeleteDisplaySnapshots(CIndividual& individual) {
  int deleted = 0;
  while (individual.DeleteChild(kTypeDisplaySnapshot)) ++deleted;
  return deleted;
}

uint8_t GetDisplayBits(const CIndividual& individual, DisplayBits which) {
  switch (which) {
    case DisplayBits::kDisplayA: return individual.GetDisplayA();
    case DisplayBits::kDisplayB: return individual.GetDisplayB();
    case DisplayBits::kSymbol:
      // Fill mask 5 and medical symbol 2 give 0x52.
      return static_cast<uint8_t>((individual.GetFillMask() << 4) | individual.GetMedicalSymbol());
    case DisplayBits::kPersonD: return individual.GetPersonByteD();
  }
  return 0;
}

namespace {

void PutDisplayByte(CIndividual& individual, DisplayBits which, uint8_t value) {
  switch (which) {
    case DisplayBits::kDisplayA: individual.SetDisplayA(value); break;
    case DisplayBits::kDisplayB: individual.SetDisplayB(value); break;
    case DisplayBits::kSymbol:
      // Bit 3 of the byte belongs to neither value and is dropped. Geometry is invalidated here
      // for the two values just set.
      individual.SetMedicalSymbol(value & 7);
      individual.SetFillMask(value >> 4);
      individual.InvalidateGeometry();
      break;
    case DisplayBits::kPersonD: individual.SetPersonByteD(value); break;
  }
}

}  // namespace

void SetDisplayBits(CIndividual& individual, DisplayBits which, uint8_t mask, bool on) {
  const uint8_t now = GetDisplayBits(individual, which);
  PutDisplayByte(individual, which, static_cast<uint8_t>(on ? (now | mask) : (now & ~mask)));
}

void RestoreDisplayBits(CIndividual& individual, const CDisplaySnapshot& snapshot, DisplayBits which, uint8_t mask) {
  const uint8_t now = GetDisplayBits(individual, which);
  // With the byte now 0x52, 0x31 in the snapshot and mask 0x0F, the result is 0x51: the high half
  // stays, the low half comes back.
  PutDisplayByte(individual, which, static_cast<uint8_t>((now & ~mask) | (snapshot.Bits(which) & mask)));
}
