/*
 * Maps GEDCOM tags to element names and back by scanning short lists from the top until a row with
 * an empty tag. A null argument or a failed search yields the caller's own pointer, so no result
 * needs freeing.
 */
#include "foundation/xml/TagAliases.h"

const GedcomTagAlias kGedcomEventTags[] = {
    {"BIRT", "birth"},
    {"DEAT", "death"},
    {"OCCU", "occupation"},
    {"", nullptr},
};

const GedcomTagAlias kGedcomNameTags[] = {
    {"NPFX", "title"}, {"GIVN", "first"}, {"SURN", "last"}, {"NSFX", "suffix"}, {"ALIA", "alternative"}, {"", nullptr},
};

namespace {

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    // Only A to Z fold: 'B' (66) becomes 98, the value of 'b', while bytes above 127 must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

const char* GedcomTagFromName(const char* name, const GedcomTagAlias* list) {
  if (!name || !list) return name;
  for (; list->tag && *list->tag; ++list)
    if (EqualNoCase(list->name, name)) return list->tag;
  return name;
}

const char* GedcomNameFromTag(const char* tag, const GedcomTagAlias* list) {
  if (!tag || !list) return tag;
  for (; list->tag && *list->tag; ++list)
    if (EqualNoCase(list->tag, tag)) return list->name;
  return tag;
}
