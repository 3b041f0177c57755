// Feeds arbitrary bytes to the text buffer's readers of stored data: the
// stored-block reader (plain and deflated, with and without the key byte),
// the length-prefixed record readers and the string-list cursor. Every
// length in the input is hostile; the readers must fail cleanly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/text/TextBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (size > (1u << 20)) return 0;

  std::vector<uint8_t> source(data, data + size);
  TextBuffer block;
  size_t consumed = 0;
  if (block.LoadStoredBlock(source.data(), source.size(), (mode & 1) != 0, &consumed)) {
    if (consumed > size || block.GetLength() < 0) __builtin_trap();
    if (block.GetBytes() && block.GetBytes()[block.GetLength()] != 0) __builtin_trap();
  }

  TextBuffer in;
  in.Assign(data, static_cast<int32_t>(size));
  TextBuffer out;
  int32_t cursor = 0;
  while (cursor < in.GetLength()) {
    int32_t before = cursor;
    bool ok = (mode & 2) ? in.ReadLengthPrefixedWide(cursor, out) : in.ReadLengthPrefixed(cursor, out);
    if (!ok) {
      if (cursor != before || out.GetLength() != 0) __builtin_trap();
      break;
    }
    if (cursor < before || cursor > in.GetLength()) __builtin_trap();
    if (cursor == before) break;
  }
  cursor = 0;
  uint32_t value = 0;
  while (in.ReadPackedInt(cursor, value)) {
    if (value >= 0x80000000u) __builtin_trap();
  }

  StringListCursor strings{&in, 0};
  for (int i = 0; i <= in.GetLength() + 1; ++i) {
    const char* s = strings.Next();
    if (!s || !*s) break;
  }
  return 0;
}
