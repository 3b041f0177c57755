/*
 * Checks the ANSEL and ANSI conversions, which rewrite a text in place, and the lookups between
 * GEDCOM tags and their names. Literal cases fix the results for single inputs; then one text
 * built from the whole conversion table goes to ANSEL in a TextBuffer and back through the same
 * helper the literal cases use. The alias lookups hand back the caller's own word when the chosen
 * table has no entry for it.
 */
#include "foundation/text/Ansel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/text/TextBuffer.h"
#include "foundation/xml/TagAliases.h"

namespace {

// Takes the text by value because the conversion overwrites it. The copy stops at the new
// terminator, so a result shorter than its input, such as E2 65 becoming E9, loses the old tail.
std::string AnselToAnsiOf(std::string text, int32_t* result = nullptr) {
  const int32_t r = AnselToAnsi(text.data());
  if (result) *result = r;
  return std::string(text.c_str());
}

TEST(AnselTest, ToAnsiCases) {
  struct Case {
    const char* ansel;
    const char* ansi;
  };
  const Case cases[] = {
      {"\xE2" "e", "\xE9"},
      {"\xE2" "x", "\xE2" "x"},                       // no row: both bytes stay
      {"Ren\xE2" "e", "Ren\xE9"},
      {"\xE8" "U\xE8" "u\xE1" "a\xE3" "O\xE4" "n\xEA" "A\xF0" "c", "\xDC\xFC\xE0\xD4\xF1\xC5\xE7"},
      {"\xA5" "\xB5", "\xC6\xE6"},                    // single-byte rows
      {"\xF0" "C\xF0", "\xC7\xF0"},                   // a combining byte at the end stays
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(AnselToAnsiOf(c.ansel, &result), c.ansi) << c.ansel;
    // The count includes the terminator: an empty text gives 1, while the null pointer below gives
    // 0.
    EXPECT_EQ(result, static_cast<int32_t>(std::string(c.ansi).size()) + 1);
  }
  EXPECT_EQ(AnselToAnsi(nullptr), 0);
}

// Every row converts both ways, and ANSI text through ANSEL comes back.
TEST(AnselTest, EveryRowRoundTrips) {
  std::set<int> codes;
  std::string ansi;
  for (int32_t r = 0; r < kAnselTableSize; ++r) {
    const AnselRow& row = kAnselTable[r];
    EXPECT_TRUE(codes.insert(row.ansi).second) << "code used twice: " << int(row.ansi);
    ansi += static_cast<char>(row.ansi);
    // The x must come back untouched; it also separates the row's letter from the next row's code.
    ansi += "x ";
  }
  TextBuffer buffer;
  buffer.Assign(ansi.data(), static_cast<int32_t>(ansi.size()));
  AnsiToAnsel(buffer);
  std::string ansel(buffer.GetChars(), static_cast<size_t>(buffer.GetLength()));
  EXPECT_EQ(buffer.CStr()[buffer.GetLength()], '\0');
  // Other rows grow by one byte, since a single ANSI code becomes a mark and its letter.
  EXPECT_EQ(ansel.size(), ansi.size() + static_cast<size_t>(kAnselTableSize) - 2);  // two single-byte rows
  EXPECT_EQ(ansel.substr(0, 4), "\xE2" "ax ");
  EXPECT_EQ(AnselToAnsiOf(ansel), ansi);
}

TEST(AnselTest, AnsiToAnselLeavesOtherBytes) {
  TextBuffer buffer;
  const std::string text = "Jos\xE9 M\xFCller \xA9 2024";
  buffer.Assign(text.data(), static_cast<int32_t>(text.size()));
  AnsiToAnsel(buffer);
  EXPECT_EQ(std::string(buffer.CStr()), "Jos\xE2" "e M\xE8" "uller \xA9 2024");
  TextBuffer empty;
  AnsiToAnsel(empty);
  EXPECT_EQ(empty.GetLength(), 0);
}

TEST(TagAliasesTest, BothDirections) {
  EXPECT_STREQ(GedcomNameFromTag("BIRT", kGedcomEventTags), "birth");
  EXPECT_STREQ(GedcomNameFromTag("occu", kGedcomEventTags), "occupation");
  EXPECT_STREQ(GedcomNameFromTag("MARR", kGedcomEventTags), "MARR");
  EXPECT_STREQ(GedcomNameFromTag("GIVN", kGedcomNameTags), "first");
  // The table passed in decides: BIRT is found among the events but not among the names.
  EXPECT_STREQ(GedcomNameFromTag("BIRT", kGedcomNameTags), "BIRT");
  EXPECT_STREQ(GedcomTagFromName("Death", kGedcomEventTags), "DEAT");
  EXPECT_STREQ(GedcomTagFromName("alternative", kGedcomNameTags), "ALIA");
  EXPECT_STREQ(GedcomTagFromName("nickname", kGedcomNameTags), "nickname");
  EXPECT_EQ(GedcomTagFromName(nullptr, kGedcomNameTags), nullptr);
}

}  // namespace
