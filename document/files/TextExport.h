#pragma once
// The text export: for each chosen object type, in page order, a line
// "[<type>]" and the type's table: a heading row and one row per object,
// cells separated by tabs, rows ended by CR LF (the grid's "contents as
// text"). A cell never holds a tab or a line break: they become blanks, so
// that every row stays one line with the same number of cells.
//
// The columns of a type are the ones stored for it under
// "Export.Text\Data.<plural element>" (value "Columns": pairs of 32-bit
// little-endian property id and column flags), else the catalogue's
// default grid columns; custom tags follow in both cases.

#include <cstdint>
#include <string>
#include <vector>

#include "document/catalogue/PropertyTables.h"
#include "document/files/ExportSettings.h"
#include "foundation/text/TextBuffer.h"

class CCollection;
class CGlobal;

// The types of the export in page order: individual, family, union,
// picture, place, education, occupation, contact, source and citation.
inline constexpr int32_t kTextExportTypes[] = {200, 201, 223, 210, 217, 220, 221, 222, 219};
inline constexpr int32_t kTextExportTypeCount = 9;

// The property flags of the values: as stored (raw), or as shown.
inline constexpr uint32_t kTextExportRawFlags = 0x88100001;
inline constexpr uint32_t kTextExportDisplayFlags = 0x80108001;

// The stored columns of a type (unknown property ids and a malformed value
// are skipped); empty when none are stored.
std::vector<ColumnDef> LoadTextExportColumns(const CCollection& collection);
uint32_t SaveTextExportColumns(const CCollection& collection, const std::vector<ColumnDef>& columns);

// One type's table (heading row included) for the export flags
// (kExportSecondHeadings, kExportRawValues). Columns empty: the stored ones,
// else the defaults.
std::u16string TextExportTable(CGlobal& global, CCollection& collection, uint32_t flags,
                               const std::vector<ColumnDef>& columns = {});

// The whole text of the types the flags include; empty when none is.
std::u16string BuildTextExport(CGlobal& global, uint32_t flags);

// The text in the settings' code page (with the byte-order mark the settings
// allow; none for an empty text). Returns kWriteOk, kWriteAlphabetMissing or
// kWriteCharactersLost; the bytes are in `out` in every case.
uint32_t WriteTextExport(CGlobal& global, const ExportSettings& settings, TextBuffer& out);
