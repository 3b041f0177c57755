/*
 * Maps colour property ids to slots of a record's colour array and finds the colour an individual
 * shows, falling back from its own record to the document's defaults. One table, kColorSlots, ties
 * each id to its default and array index; lookups by id, SetDefaults and the stored order all rest
 * on it. In an individual's record 0 means that the default applies: ClearMatching writes it and
 * ResolveObjectColor acts on it.
 */
#include "objects/lines/ObjectColors.h"

// A row's position is its index in m_values and so its place in the archive: moving a row would
// attach stored colours to other ids. The ids are not in order, 83 being at index 3, and
// ResolveBorderFill counts on id 90 at index 0.
const std::array<ColorSlot, kObjectColorCount> kColorSlots = {{
    {90, "Display.Colors.Border.Fill", "Border Fill Color", 0x480FFFF},
    {91, "Display.Colors.Label.Top", "Label Color Top", 0x2000000},
    {92, "Display.Colors.Label.Bottom", "Label Color Bottom", 0x2000000},
    {83, "Display.Colors.Gender.Text", "Gender Text Color", 0x2000000},
    {82, "Display.Colors.Gender.Symbol", "Gender Symbol Color", 0x2000000},
    {93, "Display.Colors.Label.Fill.Top", "Label Background Top Fill Color", 0xFFFFFF},
    {94, "Display.Colors.Label.Fill.Bottom", "Label Background Bottom Fill Color", 0xFFFFFF},
    {84, "Display.Colors.Gender.Fill", "Gender Color Fill", 0xFFFFFF},
    {85, "Display.Colors.Gender.Fill.Top.Left", "Gender Top-Left Color", 0xFF},
    {86, "Display.Colors.Gender.Fill.Top.Right", "Gender Top-Right Color", 0xFF},
    {87, "Display.Colors.Gender.Fill.Bottom.Left", "Gender Bottom-Left Color", 0xFF},
    {88, "Display.Colors.Gender.Fill.Bottom.Right", "Gender Bottom-Right Color", 0xFF},
    {89, "Display.Colors.Border.Outline", "Border Outline Color", 0xFF6E6E},
}};

int32_t ColorIndexFromPropertyId(int32_t propertyId) {
  for (size_t i = 0; i < kColorSlots.size(); ++i)
    if (kColorSlots[i].propertyId == propertyId) return static_cast<int32_t>(i);
  return -1;
}

void CObjectColors::Serialize(CObjectArchive& archive) {
  archive.TransferUInt32(m_word);
  for (ColorValue& value : m_values) TransferColor(archive, value);
}

int CObjectColors::GetColorProperty(int32_t propertyId, ColorValue& out) const {
  const int32_t index = ColorIndexFromPropertyId(propertyId);
  if (index < 0) return 87;
  out = m_values[static_cast<size_t>(index)];
  return 0;
}

int CObjectColors::SetColorProperty(int32_t propertyId, ColorValue value) {
  const int32_t index = ColorIndexFromPropertyId(propertyId);
  if (index < 0) return 87;
  m_values[static_cast<size_t>(index)] = value;
  return 0;
}

void CObjectColors::SetDefaults() {
  for (size_t i = 0; i < kColorSlots.size(); ++i) m_values[i] = kColorSlots[i].defaultValue;
}

void CObjectColors::CopyFrom(const CObjectColors& other) {
  m_word = other.m_word;
  m_values = other.m_values;
}

void CObjectColors::ClearMatching(const CObjectColors& other) {
  for (size_t i = 0; i < m_values.size(); ++i)
    if (m_values[i] == other.m_values[i]) m_values[i] = 0;
}

// With no current record the copied defaults are all cleared again, so the new record holds 0 for
// each colour and only m_word carries over.
std::unique_ptr<CObjectColors> MakeColorsPrivate(const CObjectColors* current, const CObjectColors& defaults) {
  if (current && current->BackReferences().GetCount() < 2) return nullptr;
  auto record = std::make_unique<CObjectColors>();
  record->CopyFrom(current ? *current : defaults);
  record->ClearMatching(defaults);
  return record;
}

ColorValue ResolveObjectColor(const CObjectColors* own, const CObjectColors& defaults, int32_t index) {
  if (own && own->Get(index) != 0) return own->Get(index);
  return defaults.Get(index);
}

ColorValue ResolveBorderFill(const CObjectColors* own, const CObjectColors& defaults, bool hasBorder) {
  if (!hasBorder) return 0xFFFFFF;
  const ColorValue fill = ResolveObjectColor(own, defaults, 0);
  return IsTransparentColor(fill) ? 0xFFFFFF : fill;
}
