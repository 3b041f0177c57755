#pragma once
// Counting and de-duplicating texts: CStringCounter counts how often each
// UTF-16 text was seen (a hash table of exact texts whose entries hold a
// 32-bit count, a 0xFFFF marker unit and the text); CUniqueTextList keeps the
// distinct texts in the order of their first appearance. Both fill the
// program's grid control with one row per text.
//
// Walking order (ForEach, MostFrequent, CStringCounter::FillControl) is the
// hash table's stable order; CUniqueTextList keeps first-appearance order.

#include <cstdint>

#include "foundation/containers/HashTable.h"
#include "foundation/containers/PtrArray.h"
#include "platform/WindowHandle.h"

class TextBuffer;

class CStringCounter {
 public:
  CStringCounter();
  CStringCounter(const CStringCounter&) = delete;
  CStringCounter& operator=(const CStringCounter&) = delete;

  // A new text gets count 1 and its stored copy is returned; a known text has
  // its count raised and null is returned. Null counts as the empty text.
  const char16_t* Count(const char16_t* text);
  // The same for a PackedText (decoded first).
  const char16_t* CountPacked(const char* packed);
  // Adds with count 1 unless present; returns the stored copy either way.
  const char16_t* AddIfAbsent(const char16_t* text);
  // The stored copy of an equal text, or null.
  const char16_t* Find(const char16_t* text) const;
  // The count of a text (0 when never seen), and of a stored copy.
  int32_t GetCountOf(const char16_t* text) const;
  static int32_t CountOfStored(const char16_t* stored);
  // The text with the highest count (the first found among equals); null
  // when the counter is empty.
  const char16_t* MostFrequent() const;
  // Visits every entry: its stored text and count.
  using Visit = void (*)(const char16_t* text, int32_t count, void* context);
  void ForEach(Visit visit, void* context) const;
  // One grid row per entry: cells text and count (decimal), the stored text
  // as row data.
  void FillControl(HWND grid) const;

  int32_t GetSize() const { return m_table.GetCount(); }
  void RemoveAll();

  // An entry: the table's header, the count, the marker unit 0xFFFF, then
  // the text with its terminator.
  struct Entry {
    HashEntry header;
    int32_t count;
    char16_t marker;
  };

 private:
  Entry* Lookup(const char16_t* text) const;
  Entry* Insert(const char16_t* text);
  CHashTable m_table;
};

class CUniqueTextList {
 public:
  CUniqueTextList() = default;
  CUniqueTextList(const CUniqueTextList&) = delete;
  CUniqueTextList& operator=(const CUniqueTextList&) = delete;

  // Counts the text and appends it when it is new; returns the text's index
  // in the list (the new index, or that of its first appearance).
  int32_t AddWide(const char16_t* text);
  int32_t Add(const char* packed);
  int32_t AddUtf8(const char* utf8);
  // Every string of a double-zero-terminated list of 8-bit (Latin-1) texts.
  void AddMulti(const char* list);
  // The non-empty items of a PackedText item list, in order.
  void LoadItems(const TextBuffer& items);
  // One grid row per text: the text and, when its count is 2 or more, the
  // count; the first such count makes the grid have 2 columns. The text is
  // the row data.
  void FillControl(HWND grid) const;

  int32_t GetCount() const { return m_texts.GetCount(); }
  const char16_t* GetAt(int32_t i) const { return static_cast<const char16_t*>(m_texts.GetAt(i)); }
  int32_t GetCountOf(int32_t i) const { return CStringCounter::CountOfStored(GetAt(i)); }
  const CStringCounter& Counter() const { return m_counter; }
  void RemoveAll();

 private:
  PtrArray m_texts;  // stored copies, owned by m_counter
  CStringCounter m_counter;
};
