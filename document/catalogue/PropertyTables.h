#pragma once
// The built-in schema as data: the 30 collections in their storage order,
// and for each the rows it defines, as read by the catalogue when it builds
// its static set. Nothing else reads these tables directly; ask the
// catalogue (PropertyCatalogue.h), which adds the naming nodes, the texts
// and the lookups.

#include <cstdint>
#include <span>

// One row: full dotted name, property id, type word (see CPropertyDef),
// the enumeration's dictionary name for enumerations (type 521), and a note:
// for a retired row whose name changed the name that replaces it (either a
// full name, a name relative to the row's parent, or a path into another
// collection such as "Marriages(0).Date"), for a GEDCOM keyword row the
// keyword.
struct PropertyRow {
  const char* name;
  int32_t id;
  uint32_t type;
  const char* enumName;
  const char* note;
};

// A default grid column {property id, column flags}; a list ends with id 0.
struct ColumnDef {
  int32_t id;
  uint32_t flags;
};

inline constexpr int kMaxRowParts = 6;

struct BuiltInCollection {
  int32_t typeId;
  const char* pluralElement;
  const char* singularElement;
  const char* pluralDisplay;    // English; null for collections without one
  const char* singularDisplay;
  int32_t builtInBound;         // ids 1 .. bound-1 are built-in
  uint32_t flags;               // group (bits 0-3) and bit 4
  const ColumnDef* columns;
  std::span<const PropertyRow> parts[kMaxRowParts];  // shared groups first, then its own rows
};

// In storage order (30 entries).
std::span<const BuiltInCollection> BuiltInCollections();
// The plural element names in the order the static set builds them.
std::span<const char* const> BuiltInBuildOrder();
