#pragma once
// Parsed XML nodes as plain strings, for comparing in tests.

#include <string>
#include <vector>

#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlNode.h"
#include "foundation/xml/XmlWriter.h"
#include "support/Buffers.h"

namespace testsupport {

// The node's value, "<null>" for a missing node or value.
inline std::string Value(const XmlNode* node) { return node && node->value ? node->value : "<null>"; }

// The names of a node and the siblings after it.
inline std::vector<std::string> Names(const XmlNode* first) {
  std::vector<std::string> names;
  for (const XmlNode* n = first; n; n = n->next) names.push_back(n->name);
  return names;
}

// The node written as XML text without indentation or line breaks.
inline std::string Compact(const XmlNode* node) {
  TextBuffer out;
  XmlWriter::WriteNode(node, out, 0);
  return BytesOf(out);
}

}  // namespace testsupport
