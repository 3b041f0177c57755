#include "document/editing/PropertyTree.h"

#include <string>
#include <string_view>
#include <vector>

#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/xml/XmlDocument.h"

namespace {

thread_local CPropertyTreeBuilder* t_active = nullptr;

// Sub-objects that name an object again end here.
constexpr int32_t kMaxSubObjectDepth = 8;

// Marks the nodes of attribute properties (in the user word the tree
// builder owns while it runs).
char g_firstMark;

// The child of that exact name, else a new one: after the other attribute
// nodes when first is asked (so they keep their table order), else last.
XmlNode* ChildFor(XmlDocument& tree, XmlNode* parent, std::string_view name, bool first) {
  for (XmlNode* c = parent->firstChild; c; c = c->next) {
    if (c->name && std::string_view(c->name) == name) return c;
  }
  const std::string copy(name);
  XmlNode* node = tree.NewChildElement(parent, tree.Arena().CopyString(copy.c_str()));
  // NewChildElement put it in front: take it out and put it in its place.
  parent->firstChild = node->next;
  node->next = nullptr;
  node->user = first ? &g_firstMark : nullptr;
  XmlNode** at = &parent->firstChild;
  if (first) {
    while (*at && (*at)->user == &g_firstMark) at = &(*at)->next;
  } else {
    while (*at) at = &(*at)->next;
  }
  node->next = *at;
  *at = node;
  return node;
}

void ClearMarks(XmlNode* root) {
  // Iterative: the tree may be deep.
  std::vector<XmlNode*> pending{root};
  while (!pending.empty()) {
    XmlNode* n = pending.back();
    pending.pop_back();
    for (XmlNode* c = n->firstChild; c; c = c->next) {
      if (c->user == &g_firstMark) c->user = nullptr;
      pending.push_back(c);
    }
  }
}

}  // namespace

CPropertyTreeBuilder::CPropertyTreeBuilder(CGlobal& data, uint32_t flags)
    : m_data(data),
      m_flags(flags | ((flags & kPropFlagCreateZqId) ? 0x88100002u : 0x88100001u)),
      m_previous(t_active) {
  t_active = this;
}

CPropertyTreeBuilder::~CPropertyTreeBuilder() { t_active = m_previous; }

CPropertyTreeBuilder* CPropertyTreeBuilder::Active() noexcept { return t_active; }

void CPropertyTreeBuilder::Build(XmlDocument& tree) {
  XmlNode* root = tree.Root();
  if (!root->HasName()) root->name = "Zarquel";
  // The objects go after whatever the root held, in document order.
  XmlNode** tail = &root->firstChild;
  while (*tail) tail = &(*tail)->next;
  IObjectContainer& container = m_data;
  for (const CCollection& collection : m_data.Collections()) {
    PtrArray objects;
    container.GetObjectsOfKind(objects, collection.GetTypeId());
    const char* element = collection.GetSingularElement();
    if (!element || !*element) continue;
    for (void* item : objects) {
      auto* object = static_cast<IRuntimeObject*>(item);
      if (!object) continue;
      XmlNode* node = tree.NewChildElement(root, element);
      root->firstChild = node->next;  // NewChildElement put it in front
      node->next = nullptr;
      *tail = node;
      tail = &node->next;
      AddObject(tree, node, *object, collection, 0);
    }
  }
  ClearMarks(root);
}

void CPropertyTreeBuilder::AddObject(XmlDocument& tree, XmlNode* node, IRuntimeObject& object,
                                     const CCollection& collection, int32_t depth) {
  PtrArray definitions;
  collection.ListPersistent(definitions);
  for (void* item : definitions) {
    const auto& definition = *static_cast<const CPropertyDef*>(item);
    const uint32_t type = definition.GetTypeWord();
    if (type & kTypeSubObject) {
      if (depth >= kMaxSubObjectDepth) continue;
      PropertyValue value;
      if (object.GetProperty(definition.GetId(), value, m_flags) != kPropOk) continue;
      IRuntimeObject* sub = value.GetObject();
      const CCollection* subCollection = sub ? m_data.Collections().GetCollection(sub->GetTypeCode()) : nullptr;
      if (sub && sub != &object && subCollection) AddObject(tree, node, *sub, *subCollection, depth + 1);
      continue;
    }
    // Lists of references: the referred objects stand for themselves.
    if ((type & kTypeList) && !(type & kTypePlain)) continue;
    TextBuffer text;
    IObjectContainer& container = m_data;
    container.GetPropertyText(object, definition.GetId(), m_flags, text);
    const char* packed = GetPacked(text);
    if (IsPackedTextNullOrEmpty(packed)) continue;
    std::u16string wide;
    AppendPackedToWide(wide, packed);
    if (wide.empty()) continue;
    TextBuffer utf8;
    const char* value = SetUtf8FromWide(utf8, wide.c_str());

    const bool first = (type & kTypeAttribute) != 0;
    std::string_view name = definition.GetName();
    XmlNode* current = node;
    for (;;) {
      const size_t point = name.find('.');
      if (point == std::string_view::npos) break;
      current = ChildFor(tree, current, name.substr(0, point), first);
      name.remove_prefix(point + 1);
    }
    if (name.empty()) continue;
    XmlNode* leaf = ChildFor(tree, current, name, first);
    tree.SetValue(leaf, value);
  }
}

void BuildPropertyTree(CGlobal& data, XmlDocument& tree, uint32_t flags) {
  CPropertyTreeBuilder builder(data, flags);
  builder.Build(tree);
}

void BuildPropertyTreeWithIds(CGlobal& data, XmlDocument& tree) { BuildPropertyTree(data, tree, kPropFlagCreateZqId); }
