/*
 * Counts texts in a hash table whose entries carry the text itself, and keeps a first-appearance
 * list on top of it. A text passes through Lookup, which reads null as empty, and only an unknown
 * one reaches Insert, which builds the entry before the table gets it. Callers receive pointers
 * into the entries, so a returned text is valid only until RemoveAll. The list stores those same
 * pointers and relies on its counter for both the bytes and the counts.
 */
#include "foundation/text/TextCounters.h"

#include <cstddef>
#include <climits>
#include <cstring>
#include <string>

#include "foundation/services/ControlSeam.h"
#include "foundation/text/Numbers.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

using Entry = CStringCounter::Entry;
// The text starts directly behind the marker unit, not at sizeof(Entry), which may include
// padding. TextOf and EntryOfText add and subtract this same offset and must stay in step.
constexpr size_t kTextOffset = offsetof(Entry, marker) + sizeof(char16_t);

const void* TextOfEntry(const void* entry) { return static_cast<const char*>(entry) + kTextOffset; }
char16_t* TextOf(const Entry* entry) {
  return reinterpret_cast<char16_t*>(const_cast<char*>(reinterpret_cast<const char*>(entry)) + kTextOffset);
}

// Works only for a pointer that came out of this counter; any other text would make it read memory
// in front of that text as a count.
CStringCounter::Entry* EntryOfText(const char16_t* stored) {
  return reinterpret_cast<CStringCounter::Entry*>(
      const_cast<char*>(reinterpret_cast<const char*>(stored) - kTextOffset));
}

}  // namespace

CStringCounter::CStringCounter() {
  m_table.Init(TextOfEntry, kHashKeyWide);
  m_table.SetEntryLayout(static_cast<int32_t>(kTextOffset), 0);
}

CStringCounter::Entry* CStringCounter::Lookup(const char16_t* text) const {
  return reinterpret_cast<Entry*>(m_table.Lookup(text ? text : u""));
}

CStringCounter::Entry* CStringCounter::Insert(const char16_t* text) {
  const char16_t* t = text ? text : u"";
  const int32_t units = WideLength(t);
  // The size covers the text and its terminator in bytes: 3 units ask for 8.
  auto* entry = reinterpret_cast<Entry*>(m_table.NewEntry(2 * (units + 1)));
  entry->count = 1;
  entry->marker = 0xFFFF;
  std::memcpy(TextOf(entry), t, 2 * static_cast<size_t>(units + 1));
  m_table.InsertEntry(&entry->header);
  return entry;
}

const char16_t* CStringCounter::Count(const char16_t* text) {
  if (Entry* entry = Lookup(text)) {
    // The count stops at INT32_MAX, because raising it further would overflow a signed integer.
    if (entry->count < INT32_MAX) ++entry->count;
    return nullptr;
  }
  return TextOf(Insert(text));
}

const char16_t* CStringCounter::CountPacked(const char* packed) {
  TextBuffer wide;
  return Count(SetWideFromPacked(wide, packed));
}

const char16_t* CStringCounter::AddIfAbsent(const char16_t* text) {
  if (Entry* entry = Lookup(text)) return TextOf(entry);
  return TextOf(Insert(text));
}

const char16_t* CStringCounter::Find(const char16_t* text) const {
  Entry* entry = Lookup(text);
  return entry ? TextOf(entry) : nullptr;
}

int32_t CStringCounter::GetCountOf(const char16_t* text) const {
  Entry* entry = Lookup(text);
  return entry ? entry->count : 0;
}

int32_t CStringCounter::CountOfStored(const char16_t* stored) { return stored ? EntryOfText(stored)->count : 0; }

const char16_t* CStringCounter::MostFrequent() const {
  const Entry* best = nullptr;
  m_table.ForEachEntry([&](HashEntry* e) {
    const auto* entry = reinterpret_cast<const Entry*>(e);
    // Only a strictly higher count replaces the best, which keeps the first among equals.
    if (!best || entry->count > best->count) best = entry;
  });
  return best ? TextOf(best) : nullptr;
}

void CStringCounter::ForEach(Visit visit, void* context) const {
  if (!visit) return;
  m_table.ForEachEntry([&](HashEntry* e) {
    const auto* entry = reinterpret_cast<const Entry*>(e);
    visit(TextOf(entry), entry->count, context);
  });
}

void CStringCounter::FillControl(HWND grid) const {
  m_table.ForEachEntry([&](HashEntry* e) {
    const auto* entry = reinterpret_cast<const Entry*>(e);
    // A 32-bit value has at most 10 decimal digits, so 16 units also hold the terminator.
    char16_t count[16];
    *WriteUnsignedW(count, static_cast<uint32_t>(entry->count)) = 0;
    const char16_t* cells[2] = {TextOf(entry), count};
    GridAddRowTexts(grid, cells, 2, TextOf(entry));
  });
}

void CStringCounter::RemoveAll() { m_table.RemoveAll(); }

// ---------------------------------------------------------------------------

int32_t CUniqueTextList::AddWide(const char16_t* text) {
  if (const char16_t* added = m_counter.Count(text)) return m_texts.Add(const_cast<char16_t*>(added));
  // Count returned null, so the text is known; its stored copy is the very pointer that m_texts
  // holds, and Find looks for that.
  return m_texts.Find(m_counter.Find(text));
}

int32_t CUniqueTextList::Add(const char* packed) {
  TextBuffer wide;
  return AddWide(SetWideFromPacked(wide, packed));
}

int32_t CUniqueTextList::AddUtf8(const char* utf8) {
  TextBuffer wide;
  return AddWide(SetWideFromUtf8(wide, utf8));
}

void CUniqueTextList::AddMulti(const char* list) {
  if (!list) return;
  TextBuffer wide;
  // Steps over each string and its zero; the empty string ends the list, so "a", "b", "" adds two
  // texts.
  for (; *list; list += std::strlen(list) + 1) AddWide(SetWideFromAscii(wide, list));
}

void CUniqueTextList::LoadItems(const TextBuffer& items) {
  const char* d = items.GetChars();
  const int32_t len = items.GetLength();
  for (int32_t off = 0; off < len;) {
    const int32_t s = PackedTextSizeIn(d + off, len - off);
    // A negative size ends the loading, and the items added before it stay in the list.
    if (s < 0) break;
    if (!IsPackedTextEmpty(d + off)) Add(d + off);
    off += s;
  }
}

void CUniqueTextList::FillControl(HWND grid) const {
  bool twoColumns = false;
  for (int32_t i = 0; i < m_texts.GetCount(); ++i) {
    const char16_t* text = GetAt(i);
    const int32_t count = CStringCounter::CountOfStored(text);
    char16_t countText[16] = {0};
    if (count >= 2) {
      *WriteUnsignedW(countText, static_cast<uint32_t>(count)) = 0;
      if (!twoColumns) {
        GridEnsureColumns(grid, 2, 0);
        twoColumns = true;
      }
    }
    const char16_t* cells[2] = {text, countText};
    GridAddRowTexts(grid, cells, count >= 2 ? 2 : 1, text);
  }
}

void CUniqueTextList::RemoveAll() {
  // The list goes first, since its pointers lead into entries that the counter is about to drop.
  m_texts.RemoveAll();
  m_counter.RemoveAll();
}
