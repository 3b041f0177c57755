#pragma once
// Long names of GEDCOM tags. The GEDCOM reader renames the tags of its
// records to the program's element names, and the export renames its fields
// back to tags, through these lists.

struct GedcomTagAlias {
  const char* tag;   // empty in the row that ends a list
  const char* name;
};

// "BIRT" birth, "DEAT" death, "OCCU" occupation.
extern const GedcomTagAlias kGedcomEventTags[];
// The parts of a name: "NPFX" title, "GIVN" first, "SURN" last, "NSFX"
// suffix, "ALIA" alternative.
extern const GedcomTagAlias kGedcomNameTags[];

// The tag whose long name equals the name (ASCII case-blind), else the name
// itself.
const char* GedcomTagFromName(const char* name, const GedcomTagAlias* list);
// The long name of the tag (ASCII case-blind), else the tag itself.
const char* GedcomNameFromTag(const char* tag, const GedcomTagAlias* list);
