#pragma once
// An index of XML elements by their "ID" attribute: a hash table with 8-bit
// keys compared without regard to ASCII case, each entry holding the key
// text and the element. Language packs index their dialogs and controls so.

#include <cstdint>

#include "foundation/containers/HashTable.h"

struct XmlNode;

class XmlIdIndex {
 public:
  struct Entry : HashEntry {
    const char* key;
    XmlNode* node;
  };

  // Room for about `buckets` entries before the table first grows.
  explicit XmlIdIndex(int32_t buckets = 0);
  XmlIdIndex(const XmlIdIndex&) = delete;
  XmlIdIndex& operator=(const XmlIdIndex&) = delete;

  // Every child element of node with a non-empty "ID" attribute, under that
  // value; a key already present keeps its first element. The keys point
  // into the tree, which must outlive the index.
  void AddChildren(const XmlNode* node);
  // Finds or adds the key (a copy is kept) and sets its element.
  void Set(const char* key, XmlNode* node);
  // The element of the key, or null.
  XmlNode* Find(const char* key) const;
  int32_t GetCount() const noexcept { return m_table.GetCount(); }
  void RemoveAll() noexcept { m_table.RemoveAll(); }
  const CHashTable& Table() const noexcept { return m_table; }

 private:
  CHashTable m_table;
};
