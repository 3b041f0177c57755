/*
 * Keeps XML nodes findable by ID text in one hash table. Both ways of adding go through FindOrAdd,
 * but AddChildren leaves an entry that already exists alone, while Set points it at the new node.
 */
#include "foundation/xml/XmlIdIndex.h"

#include "foundation/xml/XmlNode.h"

XmlIdIndex::XmlIdIndex(int32_t buckets) {
  if (buckets > 0) m_table.Init(kHashKeyTextNoCase, buckets);
  else m_table.Init(nullptr, kHashKeyTextNoCase);
  m_table.SetEntryLayout(static_cast<int32_t>(sizeof(Entry)), 0);
}

void XmlIdIndex::AddChildren(const XmlNode* node) {
  if (!node) return;
  for (XmlNode* child = node->firstChild; child; child = child->next) {
    const char* id = child->GetAttributeNonEmpty("ID");
    if (!id) continue;
    bool added = false;
    auto* entry = static_cast<Entry*>(m_table.FindOrAdd(id, &added));
    if (added) {
      entry->key = id;
      entry->node = child;
    }
  }
}

void XmlIdIndex::Set(const char* key, XmlNode* node) {
  if (!key) return;
  bool added = false;
  auto* entry = static_cast<Entry*>(m_table.FindOrAdd(key, &added));
  // Only a new entry needs its own copy of the text; a repeated key keeps the first copy.
  if (added) entry->key = m_table.AllocCopyString(key);
  entry->node = node;
}

XmlNode* XmlIdIndex::Find(const char* key) const {
  if (!key) return nullptr;
  const auto* entry = static_cast<const Entry*>(m_table.Lookup(key));
  return entry ? entry->node : nullptr;
}
