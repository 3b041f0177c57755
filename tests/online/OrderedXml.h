#pragma once
// A tree as text for comparing document data as collaboration carries it:
// attribute order, the difference between a missing and an empty text or
// attribute, and the order of siblings of different keys without identity
// (properties, which the loader reads by name) do not show; the order of
// identified siblings and of namesakes does.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/xml/XmlNode.h"
#include "online/XmlIdentity.h"
#include "online/XmlTreeDiff.h"

namespace onlinetest {

inline std::string Ordered(const XmlNode* node) {
  std::vector<std::string> attributes;
  for (const XmlNode* a = node->firstAttribute; a; a = a->next)
    if (a->value && *a->value) attributes.push_back(std::string(a->name) + "=" + a->value);
  std::sort(attributes.begin(), attributes.end());
  std::vector<std::pair<std::string, std::string>> children;
  for (const XmlNode* c = node->firstChild; c; c = c->next)
    children.emplace_back(GetZqId(c) ? std::string("\x01") : XmlSiblingKey(c), Ordered(c));
  std::stable_sort(children.begin(), children.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::string out = std::string("<") + node->name;
  for (const std::string& a : attributes) out += " " + a;
  out += ">";
  if (node->value) out += node->value;
  for (const auto& c : children) out += c.second;
  return out + "</" + node->name + ">";
}

}  // namespace onlinetest
