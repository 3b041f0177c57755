/*
 * Converts text between ANSEL and Windows-1252 through one table, kAnselTable, which serves both
 * directions. Index builds two lookup arrays over that table on first use, so the table has to be
 * complete and grouped before either conversion runs. AnselToAnsi shrinks zero-terminated text
 * where it stands, because two bytes can become one; AnsiToAnsel may lengthen its text, so it
 * measures first, writes a second buffer and hands that over.
 */
#include "foundation/text/Ansel.h"

#include <cstdint>
#include <new>

#include "foundation/text/TextBuffer.h"

// Keep the rows of one combining byte next to each other: AnselToAnsi starts at the first of them
// and stops at the first row with another byte, so a row placed apart would not be found.
const AnselRow kAnselTable[] = {
    // acute
    {0xE1, 0xE2, 'a'}, {0xE9, 0xE2, 'e'}, {0xED, 0xE2, 'i'}, {0xF3, 0xE2, 'o'}, {0xFA, 0xE2, 'u'}, {0xFD, 0xE2, 'y'},
    {0xC1, 0xE2, 'A'}, {0xC9, 0xE2, 'E'}, {0xCD, 0xE2, 'I'}, {0xD3, 0xE2, 'O'}, {0xDA, 0xE2, 'U'}, {0xDD, 0xE2, 'Y'},
    // grave
    {0xE0, 0xE1, 'a'}, {0xE8, 0xE1, 'e'}, {0xEC, 0xE1, 'i'}, {0xF2, 0xE1, 'o'}, {0xF9, 0xE1, 'u'},
    {0xC0, 0xE1, 'A'}, {0xC8, 0xE1, 'E'}, {0xCC, 0xE1, 'I'}, {0xD2, 0xE1, 'O'}, {0xD9, 0xE1, 'U'},
    // circumflex
    {0xE2, 0xE3, 'a'}, {0xEA, 0xE3, 'e'}, {0xEE, 0xE3, 'i'}, {0xF4, 0xE3, 'o'}, {0xFB, 0xE3, 'u'},
    {0xC2, 0xE3, 'A'}, {0xCA, 0xE3, 'E'}, {0xCE, 0xE3, 'I'}, {0xD4, 0xE3, 'O'}, {0xDB, 0xE3, 'U'},
    // diaeresis
    {0xE4, 0xE8, 'a'}, {0xEB, 0xE8, 'e'}, {0xEF, 0xE8, 'i'}, {0xF6, 0xE8, 'o'}, {0xFC, 0xE8, 'u'},
    {0xC4, 0xE8, 'A'}, {0xCB, 0xE8, 'E'}, {0xCF, 0xE8, 'I'}, {0xD6, 0xE8, 'O'}, {0xDC, 0xE8, 'U'},
    // tilde
    {0xE3, 0xE4, 'a'}, {0xC3, 0xE4, 'A'}, {0xF1, 0xE4, 'n'}, {0xD1, 0xE4, 'N'}, {0xF5, 0xE4, 'o'}, {0xD5, 0xE4, 'O'},
    // ring
    {0xE5, 0xEA, 'a'}, {0xC5, 0xEA, 'A'},
    // cedilla
    {0xE7, 0xF0, 'c'}, {0xC7, 0xF0, 'C'},
    // single bytes: the ligatures
    {0xC6, 0xA5, 0}, {0xE6, 0xB5, 0},
};
const int32_t kAnselTableSize = static_cast<int32_t>(sizeof kAnselTable / sizeof kAnselTable[0]);

namespace {

// For each 8-bit value, the first row whose ANSEL lead byte it is (-1: none),
// and for each Windows-1252 code its row (-1: none).
struct AnselIndex {
  int16_t byLead[256];
  int16_t byAnsi[256];
  AnselIndex() {
    for (int i = 0; i < 256; ++i) byLead[i] = byAnsi[i] = -1;
    // Walking backwards lets the first row of a group be the last one stored: for 0xE2 the twelve
    // acute rows are written 11 down to 0, leaving byLead[0xE2] at 0.
    for (int32_t r = kAnselTableSize - 1; r >= 0; --r) {
      byLead[kAnselTable[r].combining] = static_cast<int16_t>(r);
      byAnsi[kAnselTable[r].ansi] = static_cast<int16_t>(r);
    }
  }
};

const AnselIndex& Index() {
  static const AnselIndex index;
  return index;
}

}  // namespace

int32_t AnselToAnsi(char* text) {
  if (!text) return 0;
  const AnselIndex& index = Index();
  // Each step writes one byte and consumes one or two, so the write position cannot overtake the
  // read position.
  char* write = text;
  const char* read = text;
  while (*read) {
    const auto lead = static_cast<uint8_t>(*read);
    int32_t row = lead >= 0x80 ? index.byLead[lead] : -1;
    if (row >= 0) {
      // The rows of one combining byte stand together; find the base letter.
      int32_t found = -1;
      for (int32_t r = row; r < kAnselTableSize && kAnselTable[r].combining == lead; ++r) {
        // At the end of the text read[1] is the terminator, which equals no base letter, so a last
        // combining byte is copied unchanged.
        if (kAnselTable[r].base == 0 || kAnselTable[r].base == read[1]) {
          found = r;
          break;
        }
      }
      if (found >= 0) {
        *write++ = static_cast<char>(kAnselTable[found].ansi);
        read += kAnselTable[found].base == 0 ? 1 : 2;
        continue;
      }
    }
    *write++ = *read++;
  }
  *write = '\0';
  return static_cast<int32_t>(write - text) + 1;
}

void AnsiToAnsel(TextBuffer& buffer) {
  const int32_t length = buffer.GetLength();
  if (length <= 0) return;
  const AnselIndex& index = Index();
  const auto* bytes = buffer.GetBytes();
  int32_t grown = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t row = index.byAnsi[bytes[i]];
    if (row >= 0 && kAnselTable[row].base != 0) ++grown;
  }
  // The text can double in length, hence the sum in 64 bits.
  if (static_cast<int64_t>(length) + grown > INT32_MAX - 64) throw std::bad_alloc();
  TextBuffer out;
  char* write = out.Allocate(length + grown);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t row = index.byAnsi[bytes[i]];
    if (row < 0) {
      *write++ = static_cast<char>(bytes[i]);
      continue;
    }
    *write++ = static_cast<char>(kAnselTable[row].combining);
    if (kAnselTable[row].base != 0) *write++ = kAnselTable[row].base;
  }
  out.TerminateNarrow();
  buffer.TakeOver(out);
}
