#include "online/XmlIdentity.h"

#include <cstdio>
#include <cstring>

#include "foundation/text/TextBuffer.h"
#include "foundation/xml/XmlDocument.h"

namespace {

const char* IdentityAttribute(const XmlNode* element, const char* name) noexcept {
  if (!element) return nullptr;
  for (const XmlNode* a = element->firstAttribute; a; a = a->next) {
    if (a->name && std::strcmp(a->name, name) == 0) return a->value && *a->value ? a->value : nullptr;
  }
  return nullptr;
}

int IdHexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool NameStartsWith(const char* text, const char* prefix) noexcept {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The first child element of that name (case-blind), else the attribute of
// that name, unlinked; false when there is neither.
bool StripChildOrAttribute(XmlNode* element, const char* name) noexcept {
  if (!element) return false;
  if (XmlNode* child = element->FindChild(name)) return child->Unlink();
  if (XmlNode* attribute = element->FindAttribute(name)) return attribute->Unlink();
  return false;
}

// Nothing but (at most) one zqID attribute: no children, no text, no other
// attribute.
bool HoldsOnlyIdentity(const XmlNode* element) noexcept {
  if (element->firstChild || (element->value && *element->value)) return false;
  const XmlNode* a = element->firstAttribute;
  return !a || (!a->next && std::strcmp(a->name, kZqIdAttribute) == 0);
}

void EmptyPathText(XmlNode* element) noexcept {
  if (XmlDocument* document = XmlDocument::FromNode(element)) {
    document->SetValue(element, "");
    return;
  }
  element->value = kEmptyText;
  element->flags &= ~kXmlOwnsValue;
}

}  // namespace

const char* GetZqId(const XmlNode* element) noexcept { return IdentityAttribute(element, kZqIdAttribute); }

const char* GetDeletedMark(const XmlNode* element) noexcept {
  return IdentityAttribute(element, kZqDeletedAttribute);
}

bool IsZqIdText(const char* text) noexcept {
  if (!text) return false;
  int n = 0;
  for (; text[n]; ++n) {
    if (n >= 32 || IdHexDigit(text[n]) < 0) return false;
  }
  return n == 32;
}

void CacheIds(XmlNode* root, UserWords* previous) {
  if (!root) return;
  std::vector<XmlNode*> pending{root};
  while (!pending.empty()) {
    XmlNode* node = pending.back();
    pending.pop_back();
    if (previous) previous->emplace_back(node, node->user);
    node->user = const_cast<char*>(GetZqId(node));
    for (XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
  }
}

void RestoreUserWords(const UserWords& previous) noexcept {
  for (const auto& [node, word] : previous) node->user = word;
}

int32_t XorIdDigest(const XmlNode* root, uint8_t accumulator[16]) {
  if (!root) return 0;
  int32_t count = 0;
  std::vector<const XmlNode*> pending{root};
  while (!pending.empty()) {
    const XmlNode* node = pending.back();
    pending.pop_back();
    const char* id = GetZqId(node);
    if (IsZqIdText(id)) {
      for (int i = 0; i < 16; ++i) {
        accumulator[i] ^= static_cast<uint8_t>(IdHexDigit(id[2 * i]) << 4 | IdHexDigit(id[2 * i + 1]));
      }
      ++count;
      if (!NameStartsWith(node->name, "Tags")) continue;
    }
    for (const XmlNode* c = node->firstChild; c; c = c->next) pending.push_back(c);
  }
  return count;
}

std::string SyncDigest(const XmlNode* root) {
  uint8_t digest[16] = {};
  const int32_t count = XorIdDigest(root, digest);
  if (count == 0) return {};
  char text[64];
  int at = std::snprintf(text, sizeof text, "Sum=%d {", count);
  for (uint8_t byte : digest) at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), "%02X", byte);
  return std::string(text, static_cast<size_t>(at)) + "}";
}

// What goes: the page's zoom, scroll position, selection and drawn extent;
// a person's drawn extent; where a picture file lies on this machine (its
// path, the unique name of the file and the report it came from); and the
// document's collaboration state, active page, writing program and date.
// Pages and people left with nothing but their identity by this go too:
// what was left of them was only how one user looked at them. (Elements
// that held nothing to begin with stay.)
void StripVolatileElements(XmlNode* root) {
  if (!root) return;
  if (XmlNode* page = root->FindPath("ZarqMaps.ZarqMap")) {
    for (XmlNode* next; page; page = next) {
      next = page->next;
      bool removed = false;
      for (const char* name : {"BoundaryRect", "Position", "Selection", "Zoom"}) {
        removed = StripChildOrAttribute(page, name) || removed;
      }
      if (removed && HoldsOnlyIdentity(page)) page->Unlink();
    }
  }
  if (XmlNode* person = root->FindPath("Individuals.Individual")) {
    for (XmlNode* next; person; person = next) {
      next = person->next;
      XmlNode* position = person->FindChild("Position");
      if (!position || !StripChildOrAttribute(position, "BoundaryRect")) continue;
      if (HoldsOnlyIdentity(position)) position->Unlink();
      if (HoldsOnlyIdentity(person)) person->Unlink();
    }
  }
  if (XmlNode* picture = root->FindPath("Pictures.Picture")) {
    for (; picture; picture = picture->next) {
      XmlNode* path = picture->FindChild("Path");
      if (!path) continue;
      EmptyPathText(path);
      StripChildOrAttribute(path, "FileUnique");
      StripChildOrAttribute(path, "Report");
    }
  }
  for (const char* path : {"Global.Collaboration", "Global.ActiveZarqMap", "Software", "Date"}) {
    if (XmlNode* node = root->FindPath(path)) node->Unlink();
  }
}
