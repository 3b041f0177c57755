/*
 * Turns a document's objects into tab-separated text. WriteTextExport has BuildTextExport put
 * together the whole text as UTF-16, one TextExportTable after another, and converts it to the
 * wanted code page only at the end. Each table plans its columns once, from the caller's list, the
 * stored list or the catalogue's defaults, and writes the heading row and the object rows from
 * that same plan.
 */
#include "document/files/TextExport.h"

#include <cstring>

#include "document/Global.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "document/files/DocumentWriter.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/Ansel.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

// Stands in the code page bits of the write mode; WriteTextExport swaps it for 1252, so the
// general conversion does not meet it.
constexpr uint32_t kAnselCodePage = 1;

// Loading and saving both build their section name here, so that they meet at the same place.
std::string ColumnsSection(const CCollection& collection) {
  return std::string(kTextExportSection) + "\\Data." + collection.GetPluralElement();
}

// A tab or a line break (CR, LF, CR LF, LF CR) becomes one blank.
void AppendCell(std::u16string& out, const std::u16string& cell) {
  for (size_t i = 0; i < cell.size(); ++i) {
    const char16_t c = cell[i];
    if (c == u'\r' || c == u'\n') {
      // Only two different characters make a pair: CR LF gives one blank, but CR CR, an empty
      // line, gives two.
      if (i + 1 < cell.size() && cell[i + 1] == (c == u'\r' ? u'\n' : u'\r')) ++i;
      out.push_back(u' ');
    } else {
      out.push_back(c == u'\t' ? u' ' : c);
    }
  }
}

// Put together byte by byte, so neither the machine's byte order nor the alignment of `p` matters.
uint32_t ReadLittle32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::vector<ColumnDef> LoadTextExportColumns(const CCollection& collection) {
  std::vector<ColumnDef> columns;
  SettingsExchange ex = SettingsExchange::ForSection(ColumnsSection(collection).c_str(), SettingsExchange::kRead);
  if (!ex.Key()) return columns;
  TextBuffer bytes;
  if (!RegReadToBuffer(ex.Key(), "Columns", bytes)) return columns;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.CStr());
  const int32_t size = bytes.GetLength();
  // An incomplete pair at the end is dropped: 20 bytes give two columns and the last 4 are
  // ignored.
  for (int32_t at = 0; p && at + 8 <= size; at += 8) {
    const auto id = static_cast<int32_t>(ReadLittle32(p + at));
    // Id 0 must not get through, as TextExportTable ends its list with it; stored ids of
    // 0x80000000 and above turn negative here and go too.
    if (id <= 0 || !collection.GetDefinition(id)) continue;  // a column the catalogue no longer knows
    columns.push_back({id, ReadLittle32(p + at + 4)});
  }
  return columns;
}

uint32_t SaveTextExportColumns(const CCollection& collection, const std::vector<ColumnDef>& columns) {
  SettingsExchange ex = SettingsExchange::ForSection(ColumnsSection(collection).c_str(), SettingsExchange::kWrite);
  if (!ex.Key()) return 6;
  std::string bytes;
  for (const ColumnDef& column : columns) {
    for (uint32_t word : {static_cast<uint32_t>(column.id), column.flags})
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
  const uint32_t written = RegWriteBinary(ex.Key(), "Columns", bytes.data(), static_cast<uint32_t>(bytes.size()));
  const uint32_t saved = ex.Close();
  // The section is closed even after a failed write, whose error is then the one returned.
  return written ? written : saved;
}

std::u16string TextExportTable(CGlobal& global, CCollection& collection, uint32_t flags,
                               const std::vector<ColumnDef>& columns) {
  std::vector<ColumnDef> chosen = columns.empty() ? LoadTextExportColumns(collection) : columns;
  // The plan gets a bare pointer without a count, so an entry with id 0 marks the end.
  if (!chosen.empty()) chosen.push_back({0, 0});
  const GridPlan plan =
      PlanGridColumns(collection, chosen.empty() ? nullptr : chosen.data(), kGridNoPermanentName | kGridNoSavedLayout);
  std::u16string out;
  bool first = true;
  for (const GridColumnPlan& column : plan.columns) {
    // The rows below skip by the same test, which keeps each cell under its heading.
    if (!column.definition) continue;
    if (!first) out.push_back(u'\t');
    first = false;
    const std::string heading = (flags & kExportSecondHeadings) ? std::string(column.definition->GetName()) : column.title;
    AppendCell(out, Utf8ToU16(heading));
  }
  out += u"\r\n";
  PtrArray objects;
  global.GetObjectsOfType(objects, collection.GetTypeId());
  const uint32_t getterFlags = (flags & kExportRawValues) ? kTextExportRawFlags : kTextExportDisplayFlags;
  for (void* item : objects) {
    auto* object = static_cast<IRuntimeObject*>(item);
    if (!object) continue;
    first = true;
    for (const GridColumnPlan& column : plan.columns) {
      if (!column.definition) continue;
      // The tab depends on the cell and not its text: three empty cells still give two tabs.
      if (!first) out.push_back(u'\t');
      first = false;
      TextBuffer text;
      global.GetPropertyText(*object, column.definition->GetId(), getterFlags, text);
      std::u16string cell;
      AppendPackedToWide(cell, GetPacked(text));
      AppendCell(out, cell);
    }
    out += u"\r\n";
  }
  return out;
}

std::u16string BuildTextExport(CGlobal& global, uint32_t flags) {
  std::u16string out;
  for (int32_t n = 0; n < kTextExportTypeCount; ++n) {
    // A set bit leaves its type out: flags 0x5 drop entries 0 and 2, types 200 and 223.
    if (flags & (1u << n)) continue;
    CCollection* collection = global.GetCollection(kTextExportTypes[n]);
    if (!collection) continue;
    const char* name = collection->GetPluralDisplayName();
    out += u"\r\n[";
    out += Utf8ToU16(name && *name ? name : collection->GetPluralElement());
    out += u"]\r\n";
    out += TextExportTable(global, *collection, flags);
  }
  return out;
}

uint32_t WriteTextExport(CGlobal& global, const ExportSettings& settings, TextBuffer& out) {
  const std::u16string text = BuildTextExport(global, settings.flags);
  out.Clear();
  if (text.empty()) return kWriteOk;  // nothing chosen: an empty file, not even a byte-order mark
  uint32_t mode = settings.WriteMode();
  const bool ansel = (mode & kWriteCodePageMask) == kAnselCodePage;
  // Just the code page bits change; the rest of the mode still reaches the conversion.
  if (ansel) mode = (mode & ~kWriteCodePageMask) | 1252;
  out.Assign(text.data(), static_cast<int32_t>(text.size() * sizeof(char16_t)));
  const uint32_t result = ConvertTextToCodePage(out, mode);
  // Works on the 1252 bytes, so it has to follow the conversion; `result` tells of that conversion
  // alone.
  if (ansel) AnsiToAnsel(out);
  return result;
}
