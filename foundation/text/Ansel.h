#pragma once
// The ANSEL character set of GEDCOM files, as far as the program converts it:
// accented Latin letters, which ANSEL writes as a combining byte before the
// base letter, and the two ligatures Æ and æ. Texts on the program's side are
// Windows-1252.

#include <cstdint>

class TextBuffer;

struct AnselRow {
  uint8_t ansi;       // the Windows-1252 code
  uint8_t combining;  // the ANSEL combining byte (or the single ANSEL byte)
  char base;          // the base letter; 0 for a single-byte row
};

// The rows in the order they are searched (each accent's lower-case letters
// before its upper-case ones).
extern const AnselRow kAnselTable[];
extern const int32_t kAnselTableSize;

// In place: a combining byte followed by the base letter of a row becomes the
// row's code (both bytes consumed); a single-byte row converts alone; every
// other byte stays. Returns the new length + 1 (the terminator counted). A
// null text returns 0.
int32_t AnselToAnsi(char* text);

// The reverse over the counted bytes of a buffer: a code of the table becomes
// its combining byte followed by its base letter (or its single byte); others
// stay. The text stays terminated.
void AnsiToAnsel(TextBuffer& buffer);
