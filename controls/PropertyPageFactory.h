#pragma once
// The pages of each kind's property sheet, one row per kind: the function
// that adds the kind's pages to a sheet. The document model asks for a
// kind's row through the factory InstallPropertyPages installs.

#include <cstdint>
#include <span>

#include "document/base/DocumentServices.h"

struct PropertyPageRow {
  int32_t typeCode;
  PropertyPagesFunc addPages;
};
std::span<const PropertyPageRow> PropertyPageRows();
// The row's function of a kind; null when the kind has no pages.
PropertyPagesFunc FindPropertyPages(int32_t typeCode);
// Installs the factory and the record pages of the sheets.
void InstallPropertyPages();
