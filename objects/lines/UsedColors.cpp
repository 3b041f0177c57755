/*
 * Tallies the colours a document uses, keeps one shared list of them, and copies colour settings
 * from one individual to another. A refresh walks the drawn objects into a temporary hash table of
 * counts, zeroes the counts of the fixed swatches, and writes what remains, most used first, into
 * the static list. Picked colours are then appended to that same list, which stays tied to one
 * document pointer until it is reset or another document is refreshed. The colour set functions
 * are separate from this: they read and write an individual's colour record, fill mask and display
 * bits directly.
 */
#include "objects/lines/UsedColors.h"

#include <algorithm>
#include <atomic>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/drawn/BoxObject.h"
#include "foundation/containers/PtrArray.h"
#include "objects/annotations/Relationships.h"
#include "objects/annotations/Shapes.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

// Black is written 0x2000000 because a plain 0 means automatic: ClearColorUse would skip it, and a
// document's black would stay in the list beside the black swatch.
const std::array<ColorValue, kPaletteSwatchCount> kPaletteSwatches = {
    0x2000000, 0x800000, 0x8000,   0x808000, 0x80,     0x800080, 0x8080,   0xC0C0C0,
    0x808080,  0xFF0000, 0xFF00,   0xFFFF00, 0xFF,     0xFF00FF, 0xFFFF,   0xFFFFFF,
};

namespace {

// The count comes first: the table sorts by the first user field.
struct UsedColorEntry {
  // Must stay the first member, since the entries the table returns are cast straight to this
  // struct.
  HashEntry header;
  int32_t count;
  // The value as first added, flag bits included; later uses with the same low 24 bits leave it
  // alone.
  uint32_t colour;
  uintptr_t key;
};

// Bits 0-23 with bit 24 set, so that black is no null key.
uintptr_t ColorKey(ColorValue colour) { return (colour & 0xFFFFFF) | 0x1000000; }
const void* KeyPointer(uintptr_t key) { return reinterpret_cast<const void*>(key); }
const void* UsedColorKey(const void* entry) { return KeyPointer(static_cast<const UsedColorEntry*>(entry)->key); }

// Compares the whole value, so explicit black 0x2000000 passes as a colour and gets the key
// 0x1000000, while a plain 0 is turned away.
bool IsNoColour(ColorValue colour) { return colour == 0 || colour == kColorTransparent; }

struct SharedList {
  std::vector<ColorValue> colours;
  const CGlobal* document = nullptr;
  // Tells "built for no document" from "not built yet", as the document pointer is null in both
  // cases.
  bool built = false;
};
SharedList& Shared() {
  static SharedList list;
  return list;
}

std::atomic<ActiveColorDocumentSource> g_documentSource{nullptr};

}  // namespace

// ---------------------------------------------------------------------------
// Statistics

CUsedColorStats::CUsedColorStats() {
  m_table.Init(&UsedColorKey, kHashKeyPointer);
  // The size covers the whole struct, so that the count, colour and key have room behind the
  // header.
  m_table.SetEntryLayout(static_cast<int32_t>(sizeof(UsedColorEntry)), 0);
}

int32_t CUsedColorStats::AddColorUse(ColorValue colour) {
  if (IsNoColour(colour)) return 0;
  const uintptr_t key = ColorKey(colour);
  bool added = false;
  auto* entry = reinterpret_cast<UsedColorEntry*>(m_table.FindOrAdd(KeyPointer(key), &added));
  if (added) {
    entry->key = key;
    entry->colour = colour;
  }
  // A new entry's count is not set above, so this relies on the table handing out zeroed entries.
  // A colour that was cleared earlier starts again at 1.
  return ++entry->count;
}

void CUsedColorStats::AddColorUses(const ColorValue* values, int32_t count) {
  if (!values) return;
  for (int32_t i = 0; i < count; ++i) AddColorUse(values[i]);
}

void CUsedColorStats::ClearColorUse(ColorValue colour) {
  // Automatic shares black's bits but was never counted.
  if (IsNoColour(colour)) return;
  // Lookup adds nothing, so clearing a colour that was not counted leaves the table as it was. A
  // cleared entry stays in the table with count 0.
  if (auto* entry = reinterpret_cast<UsedColorEntry*>(m_table.Lookup(KeyPointer(ColorKey(colour)))))
    entry->count = 0;
}

void CUsedColorStats::ClearColorUses(const ColorValue* values, int32_t count) {
  if (!values) return;
  for (int32_t i = 0; i < count; ++i) ClearColorUse(values[i]);
}

int32_t CUsedColorStats::GetUseCount(ColorValue colour) const {
  if (IsNoColour(colour)) return 0;
  const auto* entry = reinterpret_cast<const UsedColorEntry*>(m_table.Lookup(KeyPointer(ColorKey(colour))));
  return entry ? entry->count : 0;
}

void CUsedColorStats::BuildUsedColorList(std::vector<ColorValue>& list) const {
  list.clear();
  PtrArray sorted;
  m_table.CopyToArraySorted(sorted);
  for (int32_t i = 0; i < sorted.GetCount(); ++i) {
    const auto* entry = static_cast<const UsedColorEntry*>(sorted.GetAt(i));
    // Counts arrive in descending order, so the first 0 ends the useful part: counts 5, 2, 0, 0
    // give two colours.
    if (entry->count <= 0) break;
    list.push_back(entry->colour);
  }
}

// ---------------------------------------------------------------------------
// Collecting a document's colours

void CGlobal::CollectUsedColors(CUsedColorStats& stats) {
  // The document's own colours each count once, however many objects fall back on them.
  for (int32_t i = 0; i < kObjectColorCount; ++i) stats.AddColorUse(Colors().Get(i));
  const int32_t count = m_drawn.GetCount();
  std::vector<ColorValue> relationship;
  for (int32_t i = 0; i < count; ++i) {
    auto* object = static_cast<IRuntimeObject*>(m_drawn.GetAt(i));
    if (!object) continue;
    switch (object->GetTypeCode()) {
      case kTypeIndividual: {
        const auto* person = dynamic_cast<CIndividual*>(object);
        // Without a record of its own a person adds nothing here; the document's colours were
        // counted before the loop.
        if (const CObjectColors* own = person ? person->GetColors() : nullptr)
          for (int32_t k = 0; k < kObjectColorCount; ++k) stats.AddColorUse(own->Get(k));
        break;
      }
      case kTypeFamily: {
        const auto* family = dynamic_cast<CFamily*>(object);
        if (!family) break;
        stats.AddColorUse(family->GetLineColor());
        stats.AddColorUse(family->GetLabelColor());
        stats.AddColorUse(family->GetLabelFill());
        break;
      }
      case kTypePedigreeLink:
        if (const auto* link = dynamic_cast<CPedigreeLink*>(object)) stats.AddColorUse(link->GetColor());
        break;
      case kTypeLabel:
      case kTypeSocialEntity: {
        const auto* box = dynamic_cast<CBoxObject*>(object);
        if (!box) break;
        stats.AddColorUse(box->GetTextColor());
        stats.AddColorUse(box->GetFillColor());
        stats.AddColorUse(box->GetBorderColor());
        break;
      }
      case kTypeShape: {
        const auto* shape = dynamic_cast<CShape*>(object);
        if (!shape) break;
        stats.AddColorUse(shape->GetLineColor());
        stats.AddColorUse(shape->GetFillColor());
        break;
      }
      case kTypeSocialRelationship:
        // The vector is reused between objects. Without the clear, a failed cast below would count
        // the previous relationship's colours a second time.
        relationship.clear();
        if (const auto* social = dynamic_cast<CSocialRelationship*>(object)) social->AddUsedColors(relationship);
        stats.AddColorUses(relationship.data(), static_cast<int32_t>(relationship.size()));
        break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------
// The shared list

const std::vector<ColorValue>& GetUsedColorList() { return Shared().colours; }

// Compares only the document pointer, so colours changed within the same document do not show
// until ResetUsedColors has been called. A null document counts as built too: a second call with
// null returns false.
bool RefreshUsedColors(CGlobal* document) {
  SharedList& shared = Shared();
  if (shared.built && shared.document == document) return false;
  shared.colours.clear();
  shared.document = document;
  shared.built = true;
  if (!document) return true;
  CUsedColorStats stats;
  document->CollectUsedColors(stats);
  // Has to come after collecting and before building the list. Matching is by the low 24 bits, so
  // the swatch 0xFF also removes a used 0x20000FF.
  stats.ClearColorUses(kPaletteSwatches.data(), kPaletteSwatchCount);
  stats.BuildUsedColorList(shared.colours);
  // The list is sorted by use, so the cut drops the least used colours.
  if (shared.colours.size() > static_cast<size_t>(kUsedColorListLimit)) shared.colours.resize(kUsedColorListLimit);
  return true;
}

void ResetUsedColors() {
  SharedList& shared = Shared();
  shared.colours.clear();
  shared.document = nullptr;
  shared.built = false;
}

void AppendUsedColor(ColorValue colour) {
  std::vector<ColorValue>& colours = Shared().colours;
  if (IsNoColour(colour)) return;
  // Flag bits are ignored for duplicates: 0x20000FF is not added when 0xFF is a swatch or already
  // listed.
  const uint32_t bits = colour & 0xFFFFFF;
  for (ColorValue c : kPaletteSwatches)
    if ((c & 0xFFFFFF) == bits) return;
  for (ColorValue c : colours)
    if ((c & 0xFFFFFF) == bits) return;
  colours.push_back(colour);
  // Entries leave from the front, so the colour just picked is kept. After a full rebuild of 32
  // colours, the ninth new pick makes 41 and pushes out the first entry.
  if (colours.size() > static_cast<size_t>(kUsedColorListMeasuredLimit))
    colours.erase(colours.begin(), colours.end() - kUsedColorListMeasuredLimit);
}

ActiveColorDocumentSource SetActiveColorDocumentSource(ActiveColorDocumentSource source) {
  // Returns the source that was installed before, so a caller can put it back.
  return g_documentSource.exchange(source);
}

CGlobal* GetActiveColorDocument() {
  // Loaded once into a local, so that the null test and the call use the same pointer even if
  // another source is installed in between.
  ActiveColorDocumentSource source = g_documentSource.load();
  return source ? source() : nullptr;
}

// ---------------------------------------------------------------------------
// Colour sets

void GetColorSet(const CIndividual& person, IndividualColorSet& out) {
  out = IndividualColorSet{};
  // This is the individual's own record pointer, not a copy; the values are copied separately so
  // that they survive later changes to the record.
  out.record = person.GetColors();
  if (out.record)
    for (int32_t i = 0; i < kObjectColorCount; ++i) out.values[static_cast<size_t>(i)] = out.record->Get(i);
  out.fillMask = person.GetFillMask();
  out.personD = static_cast<uint8_t>(person.GetPersonByteD() & 0xC0);
  out.border = (person.GetDisplayA() & kIndBorder) != 0;
}

// The record is attached first, then the saved values are written into it, which also undoes
// changes made to that record since GetColorSet.
void SetColorSet(CIndividual& person, const IndividualColorSet& set) {
  person.SetColors(set.record);
  if (set.record)
    for (int32_t i = 0; i < kObjectColorCount; ++i) set.record->Set(i, set.values[static_cast<size_t>(i)]);
  person.SetFillMask(set.fillMask);
  // Only bits 6-7 come from the set: a current 0x85 with a saved 0x40 gives 0x05 | 0x40 = 0x45.
  person.SetPersonByteD(static_cast<uint8_t>((person.GetPersonByteD() & 0x3F) | (set.personD & 0xC0)));
  person.SetDisplayA(static_cast<uint8_t>(set.border ? (person.GetDisplayA() | kIndBorder)
                                                     : (person.GetDisplayA() & ~kIndBorder)));
}

void GetColorSummary(const CIndividual& person, const CObjectColors& defaults, ColorSummary& out) {
  out = ColorSummary{};
  const CObjectColors* own = person.GetColors();
  const int32_t mask = person.GetFillMask();
  // Bit q of the mask belongs to slot 8 + q, so a mask of 5 fills slots 8 and 10 and leaves 9 and
  // 11 at 0.
  for (int32_t q = 0; q < 4; ++q)
    if (mask & (1 << q))
      out.values[static_cast<size_t>(kColorSlotQuadrantFirst + q)] =
          ResolveObjectColor(own, defaults, kColorSlotQuadrantFirst + q);
  if (person.GetDisplayA() & kIndBorder) {
    const ColorValue fill = ResolveObjectColor(own, defaults, kColorSlotBorderFill);
    const ColorValue outline = ResolveObjectColor(own, defaults, kColorSlotBorderOutline);
    // A border whose fill and outline are the same transparent value shows nothing, so both slots
    // stay 0. If only one of them is transparent, both are kept.
    if (!(IsTransparentColor(fill) && outline == fill)) {
      out.values[kColorSlotBorderFill] = fill;
      out.values[kColorSlotBorderOutline] = outline;
    }
  }
  // Unlike the quadrants and the border, the gender colours are not resolved against the defaults:
  // without an own record they stay 0.
  if (own) {
    out.values[kColorSlotGenderSymbol] = own->Get(kColorSlotGenderSymbol);
    out.values[kColorSlotGenderFill] = own->Get(kColorSlotGenderFill);
  }
  out.word = person.GetPersonByteD() & 0xC0u;
}

bool SetColorSummary(CIndividual& person, const ColorSummary& summary) {
  CObjectColors* record = person.GetColors();
  if (!record) {
    CGlobal* owner = person.GetOwnerDocument();
    if (!owner) return false;
    record = owner->NewColorRecord();
    person.SetColors(record);
  }
  // Every slot is overwritten, so a 0 in the summary replaces the colour the person had there.
  for (int32_t i = 0; i < kObjectColorCount; ++i) record->Set(i, summary.values[static_cast<size_t>(i)]);
  int32_t mask = person.GetFillMask();
  // Bits are only added: a mask of 1 and a summary with a colour in slot 9 alone give 1 | 2 = 3. A
  // 0 slot does not switch its quadrant off, and the border bit below likewise is set but not
  // cleared.
  for (int32_t q = 0; q < 4; ++q)
    if (summary.values[static_cast<size_t>(kColorSlotQuadrantFirst + q)] != 0) mask |= 1 << q;
  person.SetFillMask(mask);
  if (summary.values[kColorSlotBorderFill] != 0) person.SetDisplayA(static_cast<uint8_t>(person.GetDisplayA() | kIndBorder));
  person.SetPersonByteD(static_cast<uint8_t>((person.GetPersonByteD() & 0x3F) | (summary.word & 0xC0)));
  return true;
}

bool IsUniformQuadrantFill(const CIndividual& person, const CObjectColors& defaults) {
  // 15 is all four quadrant bits; with any quadrant unfilled the colours are not compared.
  if (person.GetFillMask() != 15) return false;
  const CObjectColors* own = person.GetColors();
  const ColorValue first = ResolveObjectColor(own, defaults, kColorSlotQuadrantFirst);
  for (int32_t q = 1; q < 4; ++q)
    if (ResolveObjectColor(own, defaults, kColorSlotQuadrantFirst + q) != first) return false;
  return true;
}
