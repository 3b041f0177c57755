/*
 * Checks that text turns into numbers and numbers into text exactly, using tables whose rows pair
 * an input with the expected result. The parsing tests call ParseNumber and ScanText and look at
 * the success flag, the error code, the value and where reading stopped. The formatting tests
 * compare the written characters and, where the function returns one, the length. Base64 output is
 * held against fixed vectors and against the base64 command, which must be installed. One test
 * changes the process-wide locale and the LOCPATH variable, and resets both because later tests
 * share them.
 */
#include "foundation/text/Numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/text/TextBuffer.h"
#include "support/TestSupport.h"

namespace {

// One row of IntegerTable. The loop compares value for accepted texts only, while ok and error are
// checked in every row. endOffset counts characters from the start of the text: " 42 " with 4
// means that the blank after the number was consumed too.
struct NumberParseCase {
  const char* text;
  uint32_t flags;
  bool ok;
  int error;
  int64_t value;   // compared as the 32 bits of the result
  int endOffset;   // -1: not checked
};

// Repeated texts show what one flag changes: "42x" gives error 2 with flags 0, but 42 with the end
// at offset 2 under flag 8. "4294967295" is accepted as the bits of -1, and one more gives error
// 1. Under flag 4 halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
TEST(ParseNumberTest, IntegerTable) {
  const NumberParseCase cases[] = {
      {" 42 ", 0, true, 0, 42, 4},
      {"42x", 0, false, 2, 0, -1},
      {"42x", 8, true, 0, 42, 2},
      {"0x1F", 2, true, 0, 31, 4},
      {"0X1f", 2, true, 0, 31, 4},
      {"0x1F", 0, false, 2, 0, 1},
      {"1F", 1, true, 0, 31, 2},
      {"1G", 1 | 8, true, 0, 1, 1},
      {"-1", 0x8000, false, 4, 0, 0},
      {"-1", 0, true, 0, -1, 2},
      {"", 0x4000, false, 3, 0, -1},
      {"", 0, true, 0, 0, 0},
      {"   ", 0x4000, false, 3, 0, -1},
      {"4294967296", 0, false, 1, 0, -1},
      {"4294967295", 0, true, 0, -1, -1},
      {"99999999999999999999", 0, false, 1, 0, 20},
      {"-2147483648", 0, true, 0, INT32_MIN, -1},
      {"2.5", 4, true, 0, 3, 3},
      {"2.4", 4, true, 0, 2, 3},
      {"-2.5", 4, true, 0, -3, 4},
      {"2.5", 0, false, 2, 0, -1},
      {"4294967295.7", 4, false, 1, 0, -1},
      {" 42", 0x1000, false, 2, 0, -1},
      {"42 ", 0x2000, false, 2, 0, -1},
      {"\t42", 0, false, 2, 0, -1},
      {"007", 0, true, 0, 7, 3},
      {"12 34", 0, false, 2, 0, 3},
      {"12 34", 8, true, 0, 12, 3},
      {"abc", 0, false, 2, 0, 0},
      // with flag 2 an 'x' switches to base 16 with or without a zero before it
      {"x1F", 2, true, 0, 31, 3},
      {"X10", 2, true, 0, 16, 3},
      {" 00x1f ", 2, true, 0, 31, 7},
      {"-x10", 2, true, 0, -16, 4},
      {"x1F", 8, true, 0, 0, 0},  // without it the 'x' is text that may follow
      {"x1F", 0, false, 2, 0, 0},
  };
  for (const NumberParseCase& c : cases) {
    // The same text occurs with several flags, so a failure message needs both to point at one
    // row.
    SCOPED_TRACE(std::string("\"") + c.text + "\" flags " + std::to_string(c.flags));
    NumberParse r;
    EXPECT_EQ(ParseNumber(r, c.text, c.flags), c.ok);
    EXPECT_EQ(r.error, c.error);
    if (c.ok) {
      // Going through uint32_t lets a row state the value as signed or unsigned: -1 and 4294967295
      // both become the bits FFFFFFFF and compare as -1.
      EXPECT_EQ(r.value, static_cast<int32_t>(static_cast<uint32_t>(c.value)));
    }
    if (c.endOffset >= 0) {
      // The end pointer lies in the caller's text and is set on failure too: "12 34" is refused
      // with the end at 3, where the second number starts.
      EXPECT_EQ(r.end - c.text, c.endOffset);
    }
  }
}

// A lone "-" is accepted as 0 under 0x40, while "." with the 0x4000 bit added gives error 3. 0x48
// adds flag 8 of the integer table to 0x40, so "3.5x" reads as 3.5 instead of giving error 2.
// "0x10" is refused, because the number ends after the 0.
TEST(ParseNumberTest, RealTable) {
  struct RealCase {
    const char* text;
    uint32_t flags;
    bool ok;
    int error;
    double value;
  };
  const RealCase cases[] = {
      {"2.5", 0x40, true, 0, 2.5},
      {" -.5 ", 0x40, true, 0, -0.5},
      {"+3.25", 0x40, true, 0, 3.25},
      {"1e3", 0x40, true, 0, 1000.0},
      {"1.5e-2", 0x40, true, 0, 0.015},
      {"-", 0x40, true, 0, 0.0},
      {".", 0x4040, false, 3, 0.0},
      {"abc", 0x40, false, 2, 0.0},
      {"-x", 0x40, false, 2, 0.0},
      {"1e999", 0x40, false, 1, 0.0},
      {"3.5x", 0x40, false, 2, 0.0},
      {"3.5x", 0x48, true, 0, 3.5},
      {"0x10", 0x40, false, 2, 0.0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    NumberParse r;
    EXPECT_EQ(ParseNumber(r, c.text, c.flags), c.ok);
    EXPECT_EQ(r.error, c.error);
    if (c.ok) {
      // This comparison tolerates a few units in the last place, so 1.5e-2 does not hinge on the
      // rounding of its last bit.
      EXPECT_DOUBLE_EQ(r.real, c.value);
    }
  }
  // With 0x20 the result lands in the field single and must fit a float: 1e300 is a valid double
  // but far above the largest float, about 3.4e38, so it counts as overflow.
  NumberParse single;
  ASSERT_TRUE(ParseNumber(single, "2.5", 0x20));
  EXPECT_EQ(single.single, 2.5f);
  EXPECT_FALSE(ParseNumber(single, "1e300", 0x20));
  EXPECT_EQ(single.error, kParseOverflow);

  // The overload without a result record cannot report an error. Refused text and null both give
  // 0, so a caller cannot tell "12,75" from "0".
  EXPECT_DOUBLE_EQ(ParseNumber("  12.75 "), 12.75);
  EXPECT_DOUBLE_EQ(ParseNumber("12,75"), 0.0);
  EXPECT_DOUBLE_EQ(ParseNumber(nullptr), 0.0);
}

// Classes are bits that can be combined in one test. 'G' is a letter without being a hex digit,
// and the byte 0xE9 has no hex value, so it yields -1 like any other non-digit here.
TEST(ParseNumberTest, CharacterClasses) {
  EXPECT_TRUE(IsDecimalDigitChar('7'));
  EXPECT_EQ(HexDigitValue('7'), 7);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('G'), -1);
  EXPECT_EQ(HexDigitValue(0xE9), -1);
  EXPECT_TRUE(CharClassOf('G') & kCharLetter);
  EXPECT_FALSE(CharClassOf('G') & kCharHexDigit);
  // The code is printed as a number because these characters would be invisible in a failure
  // message.
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(CharClassOf(c) & kCharSpace) << int(c);
  EXPECT_FALSE(CharClassOf('_') & (kCharSpace | kCharLetter | kCharDigit));
}

// Numbers read and write the same under a locale whose decimal mark is a
// comma. The locale is generated into a temporary folder when the system
// has none installed.
TEST(ParseNumberTest, IndependentOfTheProcessLocale) {
  testsupport::TempDir dir;
  const char* previous = std::getenv("LOCPATH");
  // The pointer from getenv may become invalid once setenv runs, so the value is copied. From here
  // on previous only tells whether the variable was set.
  const std::string saved = previous ? previous : "";
  std::string name;
  for (const char* installed : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    // setlocale returns null and changes nothing when a locale is not installed, so the loop ends
    // at the first one that is.
    if (std::setlocale(LC_ALL, installed)) {
      name = installed;
      break;
    }
  }
  if (name.empty()) {
    const auto made = testsupport::RunCommand("localedef -i de_DE -f UTF-8 " + dir / "de_DE.UTF-8" + " 2>/dev/null");
    // LOCPATH has to be set before setlocale looks for the generated locale. It is set even when
    // localedef failed, so both ways out of the test restore it.
    setenv("LOCPATH", dir.path().c_str(), 1);
    if (made.exitCode == 0 && std::setlocale(LC_ALL, "de_DE.UTF-8")) name = "de_DE.UTF-8";
  }
  if (name.empty()) {
    // GTEST_SKIP returns from the test, so the variable must be restored before it.
    if (previous) setenv("LOCPATH", saved.c_str(), 1);
    else unsetenv("LOCPATH");
    GTEST_SKIP() << "no comma-decimal locale could be installed or generated";
  }
  // Guards against an empty test: if printf still wrote "2.5", the checks below would pass
  // whatever the code made of the locale.
  char probe[32];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5") << "the locale is in force";

  NumberParse r;
  EXPECT_TRUE(ParseNumber(r, "2.5", kParseDouble));
  EXPECT_DOUBLE_EQ(r.real, 2.5);
  EXPECT_FALSE(ParseNumber(r, "2,5", kParseDouble));
  char out[32];
  FormatDecimal2(out, 2.5);
  EXPECT_STREQ(out, "2.5");
  FormatRatio(out, 1, 3);
  EXPECT_STREQ(out, "0.3");
  // The semicolon makes a locale mistake visible. A reader expecting a comma would stop after 7,
  // and the literal would then meet the point instead of ';'.
  ScanRecord scan{"7.25;"};
  double d = 0;
  EXPECT_TRUE(ScanText(scan, "%f;", &d));
  EXPECT_DOUBLE_EQ(d, 7.25);

  // "C" is the locale a program starts in. Leaving the other one set would change printf and
  // strtod for the tests that follow.
  std::setlocale(LC_ALL, "C");
  if (previous) setenv("LOCPATH", saved.c_str(), 1);
  else unsetenv("LOCPATH");
}

// Each block scans with a new ScanRecord, whose cursor, count and error show how far the pattern
// got. A %s field ends where the next part of the pattern begins, whether that is a literal such
// as '/' or a number directive.
TEST(ScanTextTest, FieldsNumbersAndLiterals) {
  {
    ScanRecord r{"12,-7"};
    int32_t a = 0, b = 0;
    EXPECT_TRUE(ScanText(r, "%d,%d", &a, &b));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(*r.cursor, '\0');
  }
  {
    // The form a GEDCOM name is read with.
    ScanRecord r{"John /Smith/ Jr"};
    char first[100], last[100];
    // Reaching the end of the pattern is success even when text is left, and the cursor then stays
    // on that text. The blank before the slash belongs to the field, hence "John ".
    EXPECT_TRUE(ScanText(r, "%s/%s/", first, last));
    EXPECT_STREQ(first, "John ");
    EXPECT_STREQ(last, "Smith");
    EXPECT_EQ(r.count, 2);
    EXPECT_STREQ(r.cursor, " Jr");
  }
  {
    ScanRecord r{"John"};
    char first[100], last[100] = "unchanged";
    // Fields read before a mismatch keep their values: "John" is stored and counted, then the
    // missing slash stops the scan before the second target is touched.
    EXPECT_FALSE(ScanText(r, "%s/%s/", first, last));
    EXPECT_STREQ(first, "John");
    EXPECT_STREQ(last, "unchanged");
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.error, kScanMismatch);
  }
  {
    ScanRecord r{" \r\n 5 \t;1F;0x10;abc123"};
    int32_t five = 0, sixteen = 0, n = 0;
    uint32_t hex = 0;
    char word[8];
    // %V skips the blanks and line ends before the 5, %v the blank and tab after it. %x reads 1F
    // without a prefix as 31, %i takes 0x10 as 16, and %s directly before %u stops at the first
    // digit, dividing abc123 into abc and 123.
    EXPECT_TRUE(ScanText(r, "%V%d%v;%x;%i;%s%u", &five, &hex, &sixteen, word, &n));
    EXPECT_EQ(five, 5);
    EXPECT_EQ(hex, 31u);
    EXPECT_EQ(sixteen, 16);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(n, 123);
  }
  {
    ScanRecord r{"50% of 2.5"};
    int32_t pct = 0;
    float f = 0;
    EXPECT_TRUE(ScanText(r, "%d%% of %f", &pct, &f));
    EXPECT_EQ(pct, 50);
    EXPECT_EQ(f, 2.5f);
  }
  {
    // A null target reads the field without storing it; a field longer than
    // its buffer is cut and still consumed.
    ScanRecord r{"1 2 abcdef|x"};
    int32_t b = 0;
    char small[4];
    // Four bytes hold three letters and the terminator. The '|' can match only if the surplus
    // "def" is consumed as well, and the field with the null target is counted too.
    EXPECT_TRUE(ScanText(r, "%d %d %s|x", nullptr, &b, small));
    EXPECT_EQ(b, 2);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(r.count, 3);
  }
  {
    ScanRecord r{"line one\r\nnext"};
    TextBuffer wide;
    char second[16];
    EXPECT_TRUE(ScanText(r, "%W%N%s", &wide, second));
    EXPECT_EQ(std::u16string(wide.GetWideChars()), u"line one");
    // GetLength counts bytes here: eight units of two bytes and a two-byte terminator make 18.
    EXPECT_EQ(wide.GetLength(), 2 * 8 + 2) << "terminator counted";
    EXPECT_STREQ(second, "next");
  }
  {
    ScanRecord r{"Ren\xC3\xA9;"};
    TextBuffer wide;
    EXPECT_TRUE(ScanText(r, "%W;", &wide));
    EXPECT_EQ(std::u16string(wide.GetWideChars()), u"Ren\u00E9");
  }
}

TEST(ScanTextTest, NumberErrorsAndTypedTargets) {
  struct ErrorCase {
    const char* input;
    const char* pattern;
    int error;
  };
  const ErrorCase numberCases[] = {
      {"", "%d", kScanEmptyNumber},
      {"x", "%d", kScanEmptyNumber},
      {"0x1", "%d", kScanBadNumber},
      {"-1", "%u", kScanBadNumber},
      {"99999999999", "%d", kScanBadNumber},
      {"a", "b", kScanMismatch},
      {"1", "%q", kScanBadTarget},
      {"1", "%", kScanBadTarget},
  };
  for (const ErrorCase& c : numberCases) {
    SCOPED_TRACE(c.pattern);
    ScanRecord r{c.input};
    int32_t v = 0;
    // The same int32_t target is passed for every row, so the error depends on the input and the
    // pattern alone. An unknown directive and a lone '%' both report a bad target.
    EXPECT_FALSE(ScanText(r, c.pattern, &v));
    EXPECT_EQ(r.error, c.error);
  }
  // A directive never writes through a target of another kind.
  {
    ScanRecord r{"12"};
    char text[8] = "keep";
    EXPECT_FALSE(ScanText(r, "%d", text));
    EXPECT_EQ(r.error, kScanBadTarget);
    EXPECT_STREQ(text, "keep");
  }
  {
    ScanRecord r{"abc"};
    int32_t v = 77;
    EXPECT_FALSE(ScanText(r, "%s", &v));
    EXPECT_EQ(r.error, kScanBadTarget);
    EXPECT_EQ(v, 77);
  }
  {
    ScanRecord r{"1.5"};
    int32_t v = 77;
    EXPECT_FALSE(ScanText(r, "%f", &v));
    EXPECT_EQ(v, 77);
  }
  {
    ScanRecord r{"1 2"};
    int32_t a = 0;
    // The first number is stored before the missing target is noticed, so a failed scan can leave
    // earlier targets written.
    EXPECT_FALSE(ScanText(r, "%d %d", &a));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(r.error, kScanBadTarget) << "a missing target";
  }
}

// The small numbers in the flags are a minimum width that includes the sign: -5 with 3 gives
// "-05". INT32_MIN has its own rows because its magnitude, 2147483648, does not fit an int32_t, so
// plain negation would overflow.
TEST(FormatIntegerTest, Table) {
  struct FormatCase {
    int32_t value;
    uint32_t flags;
    const char* text;
  };
  const FormatCase cases[] = {
      {-5, 3, "-05"},
      {255, 0x2000004, "00FF"},
      {1234567, 0x4000000, "1,234,567"},
      {123, 0x4000000, "123"},
      {-1234, 0x4000000, "-1,234"},
      {INT32_MIN, 0, "-2147483648"},
      {INT32_MIN, 0x4000000, "-2,147,483,648"},
      {INT32_MAX, 0, "2147483647"},
      {-1, 0x1000000, "4294967295"},
      {-1, 0x2000000, "FFFFFFFF"},
      {0, 0, "0"},
      {0, 4, "0000"},
      {42, 1, "42"},
  };
  for (const FormatCase& c : cases) {
    char out[kIntegerTextRoom];
    const int n = FormatInteger(out, c.value, c.flags);
    EXPECT_STREQ(out, c.text) << c.value << " flags " << c.flags;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
  }
  char hex[12];
  FormatHex8(hex, 0xAB);
  EXPECT_STREQ(hex, "000000AB");
  FormatIntegerOrEmpty(hex, 0);
  EXPECT_STREQ(hex, "");
  FormatIntegerOrEmpty(hex, -3);
  EXPECT_STREQ(hex, "-3");

  char wide64[kIntegerTextRoom];
  FormatInteger64(wide64, INT64_MIN);
  EXPECT_STREQ(wide64, "-9223372036854775808");
  FormatInteger64(wide64, int64_t{-1234567890123}, kFormatThousands);
  EXPECT_STREQ(wide64, "-1,234,567,890,123");
  // This overload takes the low half first and the high half second: low 0 with high -1 is -1 x
  // 2^32, or -4294967296.
  FormatInteger64(wide64, 0xFFFFFFFFu, 0, kFormatThousands);
  EXPECT_STREQ(wide64, "4,294,967,295");
  FormatInteger64(wide64, 0u, -1, 0);
  EXPECT_STREQ(wide64, "-4294967296");
}

TEST(FormatIntegerTest, OutputsAreBounded) {
  char out[8];
  // With this fill, a terminator found in the buffer must have been written by the call.
  std::memset(out, 'z', sizeof out);
  // Width 20 meets eight bytes, so six zeros, the 5 and the terminator are written and -1 reports
  // the cut. Digits that do not fit give an empty text instead, since a shortened number would
  // read as a different value.
  EXPECT_EQ(FormatInteger(out, 5, 20), -1) << "a width beyond the room is cut";
  EXPECT_STREQ(out, "0000005");
  EXPECT_EQ(FormatInteger(out, INT32_MIN, 0), -1) << "digits that cannot fit";
  EXPECT_STREQ(out, "");
  char16_t wide[4];
  EXPECT_EQ(AppendInteger(wide, -42), 3);
  EXPECT_EQ(std::u16string(wide), u"-42");
  char16_t hex[9];
  EXPECT_EQ(FormatHex8W(hex, 0xDEADBEEF), 8);
  EXPECT_EQ(std::u16string(hex), u"DEADBEEF");
  char16_t digits[12] = {};
  char16_t* end = WriteUnsignedW(digits, 4294967295u);
  // The returned pointer is one past the last digit, and the text is built from that length
  // instead of from a terminator.
  EXPECT_EQ(end - digits, 10);
  EXPECT_EQ(std::u16string(digits, 10), u"4294967295");
  EXPECT_EQ(WriteUnsignedW(digits, 0) - digits, 1);
  EXPECT_EQ(digits[0], u'0');

  TextBuffer buffer;
  buffer.AppendString("n=");
  AppendFormattedInteger(buffer, -12345, kFormatThousands);
  AppendFormattedInteger64(buffer, 7, 3);
  EXPECT_STREQ(buffer.CStr(), "n=-12,345007");
  // FormatInteger replaces what the buffer held, while the Append calls above add to it. The
  // length of 9 leaves the terminator out.
  EXPECT_STREQ(FormatInteger(buffer, 1234567, kFormatThousands), "1,234,567");
  EXPECT_EQ(buffer.GetLength(), 9);
}

TEST(FormatIntegerTest, DecimalsAndSeparators) {
  char out[64];
  const struct {
    double a, b;
    const char* text;
  } ratios[] = {{1, 3, "0.3"}, {2, 3, "0.7"}, {10, 4, "2.5"}, {-1, 8, "-0.1"}, {1, 0, "inf"}};
  for (const auto& r : ratios) {
    FormatRatio(out, r.a, r.b);
    EXPECT_STREQ(out, r.text) << r.a << "/" << r.b;
  }
  // Values are rounded to two decimals and then lose trailing zeros: 2.499 becomes 2.50 and then
  // "2.5", and 0.001 becomes 0.00 and then "0".
  const struct {
    double v;
    const char* text;
  } decimals[] = {{2.5, "2.5"}, {3.0, "3"}, {2.499, "2.5"}, {0.001, "0"}, {-1.25, "-1.25"}, {1e6, "1000000"}};
  for (const auto& d : decimals) {
    FormatDecimal2(out, d.v);
    EXPECT_STREQ(out, d.text) << d.v;
  }
  const struct {
    const char* in;
    const char* out;
  } trims[] = {{"2.50", "2.5"}, {"3.00", "3"}, {"100", "100"}, {"0.0", "0"}, {"10.", "10"}, {"1.05", "1.05"}};
  for (const auto& t : trims) {
    char text[16];
    // TrimTrailingZeros edits the text in place, so the literal is first copied into a writable
    // array. Zeros count as trailing only after a point: "100" stays whole.
    std::strcpy(text, t.in);
    EXPECT_STREQ(TrimTrailingZeros(text), t.out);
  }
  const struct {
    const char* in;
    const char* out;
  } groups[] = {{"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"}, {"-1234", "-1,234"}, {"", ""},
                {"123456", "123,456"}, {"12345.67", "12,345.67"}};
  for (const auto& g : groups) {
    InsertThousandsSeparators(out, g.in);
    EXPECT_STREQ(out, g.out);
  }
  TextBuffer buffer;
  EXPECT_STREQ(FormatThousands(buffer, "9876543210"), "9,876,543,210");
  EXPECT_GE(buffer.GetCapacity(), 40);
  EXPECT_STREQ(YesNoText(true), "Y");
  EXPECT_STREQ(YesNoText(false), "N");
  EXPECT_STREQ(YesOrEmptyText(false), "");
}

// Each run of digits is one number, so "a12b345c7" holds 12, 345 and 7. Leading zeros add nothing,
// and a run too large for 32 bits is held at 4294967295.
TEST(FormatIntegerTest, LargestNumberInText) {
  EXPECT_EQ(LargestNumberInText("a12b345c7"), 345u);
  EXPECT_EQ(LargestNumberInText("none"), 0u);
  EXPECT_EQ(LargestNumberInText(nullptr), 0u);
  EXPECT_EQ(LargestNumberInText("ID00042"), 42u);
  EXPECT_EQ(LargestNumberInText("99999999999 and 5"), 4294967295u);
  EXPECT_EQ(LargestNumberInTextW(u"I7 \u0661 I0031"), 31u);
}

// Reversal works on whole bytes: FFAB01 becomes 01 AB FF, with the two digits of a byte in their
// usual order. Both parsers need exactly two digits for each requested byte, and ParseHexBytes
// also refuses text left over.
TEST(HexTest, BytesAndDigits) {
  const uint8_t bytes[] = {0x01, 0xAB, 0xFF};
  char out[8];
  EXPECT_STREQ(BytesToHex(out, bytes, 3), "01ABFF");
  EXPECT_STREQ(BytesToHexReversed(out, bytes, 3), "FFAB01");
  EXPECT_STREQ(BytesToHex(out, bytes, 0), "");

  uint8_t parsed[3] = {};
  EXPECT_TRUE(ParseHexBytes("01abFF", parsed, 3));
  EXPECT_EQ(0, std::memcmp(parsed, bytes, 3));
  EXPECT_FALSE(ParseHexBytes("01ab", parsed, 3)) << "too short";
  EXPECT_FALSE(ParseHexBytes("01abFF0", parsed, 3)) << "text follows";
  EXPECT_FALSE(ParseHexBytes("0g", parsed, 1));
  EXPECT_FALSE(ParseHexBytes(nullptr, parsed, 1));
  EXPECT_TRUE(ParseHexBytes("", parsed, 0));
  uint8_t reversed[3] = {};
  EXPECT_EQ(HexToBytesReversed("FFAB01", reversed, 3), reversed);
  EXPECT_EQ(0, std::memcmp(reversed, bytes, 3));
  EXPECT_EQ(HexToBytesReversed("FFAB0", reversed, 3), nullptr);
}

TEST(Base64Test, Rfc4648Vectors) {
  const struct {
    const char* in;
    const char* out;
  } vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    const size_t n = std::strlen(v.in);
    char out[16];
    // Each group of up to three bytes becomes four characters, padded with '='. The returned
    // length leaves out the terminator, which the buffer must still have room for.
    EXPECT_EQ(Base64Encode(out, v.in, n), std::strlen(v.out));
    EXPECT_STREQ(out, v.out);
    EXPECT_EQ(Base64Length(n), std::strlen(v.out));
  }
}

// Our encoding of random data equals coreutils' base64, and base64 -d gives
// the bytes back.
TEST(Base64Test, MatchesCoreutilsOnRandomData) {
  testsupport::TempDir dir;
  // 57 bytes make 76 characters, the width at which base64 tools usually break lines, so sizes
  // around it would reveal a stray break. The other small sizes cover each kind of padding.
  const size_t sizes[] = {1, 2, 3, 4, 5, 57, 58, 59, 1000, 65537};
  uint32_t seed = 11;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string data = testsupport::RandomBytes(size, seed++);
    const std::string path = dir / "data.bin";
    testsupport::WriteFile(path, data);
    const auto theirs = testsupport::RunCommand("base64 -w0 " + testsupport::ShellQuote(path));
    ASSERT_EQ(theirs.exitCode, 0);

    TextBuffer ours;
    // The "<" shows that AppendBase64 adds after existing text. It is why one is added to the
    // expected length and to the pointer below.
    ours.AppendString("<");
    AppendBase64(ours, data.data(), data.size());
    ASSERT_EQ(static_cast<size_t>(ours.GetLength()), 1 + Base64Length(size));
    EXPECT_EQ(std::string(ours.CStr() + 1), theirs.output);

    testsupport::WriteFile(dir / "ours.txt", std::string(ours.CStr() + 1));
    const auto back = testsupport::RunCommand("base64 -d " + testsupport::ShellQuote(dir / "ours.txt"));
    ASSERT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.output, data);
  }
}

}  // namespace
