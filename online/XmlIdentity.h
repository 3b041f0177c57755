#pragma once
// Object identity in document XML as collaboration compares it: the zqID
// attribute every object carries (32 hexadecimal digits) and the zqDeleted
// mark of a delta; the identity digest the service checks a download
// against; and the removal of what only one user's view holds (zoom,
// scroll position, selection, picture paths on this machine) before two
// trees are compared.
//
// Every walk here is iterative: trees from the server may be as deep as the
// parser accepts.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/xml/XmlNode.h"

inline constexpr char kZqIdAttribute[] = "zqID";
inline constexpr char kZqDeletedAttribute[] = "zqDeleted";

// The value of the element's zqID (or zqDeleted) attribute; null when the
// attribute is absent or its value empty. The names compare exactly.
const char* GetZqId(const XmlNode* element) noexcept;
const char* GetDeletedMark(const XmlNode* element) noexcept;

// True for exactly 32 hexadecimal digits.
bool IsZqIdText(const char* text) noexcept;

// Every element of the tree (root and its descendants) keeps its own zqID
// (null when none) in its user word, so that a comparison reads it without
// searching the attributes again; CachedZqId reads it back. The user words
// found are returned so that RestoreUserWords can put them back afterwards.
using UserWords = std::vector<std::pair<XmlNode*, void*>>;
void CacheIds(XmlNode* root, UserWords* previous = nullptr);
inline const char* CachedZqId(const XmlNode* element) noexcept {
  return static_cast<const char*>(element->user);
}
void RestoreUserWords(const UserWords& previous) noexcept;

// XORs the 16 bytes of every valid zqID into the accumulator (zeroed by the
// caller) and returns how many there were. Below an element with a valid
// zqID only the children of elements whose name begins with "Tags" are
// visited.
int32_t XorIdDigest(const XmlNode* root, uint8_t accumulator[16]);
// "Sum=<count> {<32 upper-case hex digits>}", empty when the count is 0.
std::string SyncDigest(const XmlNode* root);

// Removes the elements only one user's view holds (see the .cpp for the
// list); the tree must belong to a live document when picture paths are to
// be emptied with their memory released, otherwise they are emptied in
// place.
void StripVolatileElements(XmlNode* root);
