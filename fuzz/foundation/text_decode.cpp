// Feeds arbitrary bytes to the conversions of whole texts to UTF-8: the
// first byte picks a code page of the table (or a name to look up), the rest
// is the text. Whatever the bytes, the result is valid UTF-8, and a valid
// text is left as it is by the UTF-8 check.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/text/CodePages.h"
#include "foundation/text/TextBuffer.h"

namespace {

void Load(TextBuffer& buffer, const uint8_t* data, size_t size) {
  buffer.Clear();
  if (size) buffer.Assign(data, static_cast<int32_t>(size));
  buffer.TerminateNarrow();
}

void ExpectValid(const TextBuffer& buffer) {
  if (buffer.GetLength() > 0 && !IsValidUtf8(buffer.GetChars(), static_cast<size_t>(buffer.GetLength()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const CharsetTable table = CodePageTable();
  const uint8_t pick = data[0];
  const uint8_t* text = data + 1;
  const size_t length = size - 1;
  TextBuffer buffer;

  // By code page, or by one of the row's names.
  const CharsetInfo& row = table.rows[pick % table.count];
  Load(buffer, text, length);
  CharsetError error;
  if (pick & 0x80) ConvertToUtf8(buffer, row.names[0][0] == '=' ? row.names[0] + 1 : row.names[0], 0, &error);
  else ConvertToUtf8(buffer, nullptr, row.codePage, &error);
  ExpectValid(buffer);

  // A file's own detection, then the check the XML reader makes.
  Load(buffer, text, length);
  uint32_t codePage = 0;
  DecodeTextFileToUtf8(buffer, &codePage);
  if (codePage == 1200 || codePage == 1201) ExpectValid(buffer);
  RepairUtf8(buffer);
  ExpectValid(buffer);
  const std::string once(buffer.GetChars() ? buffer.GetChars() : "", static_cast<size_t>(buffer.GetLength()));
  if (RepairUtf8(buffer) != 0) std::abort();
  if (std::string(buffer.GetChars() ? buffer.GetChars() : "", static_cast<size_t>(buffer.GetLength())) != once)
    std::abort();
  return 0;
}
