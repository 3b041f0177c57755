/*
 * Checks conversion between numbered code pages and UTF-16: which pages are known, how long their
 * characters are, which bytes lead a pair, and when loss is reported. Text goes in as pointer and
 * length, the result lands in a string passed by reference, and an optional flag tells whether
 * anything was lost. The last test encodes sample texts and compares the bytes with those from
 * Python's codecs, so python3 has to be installed.
 */
#include "platform/IcuConverter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would give a negative index.
  // The digits are lower case to match what Python's hex() prints.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(IcuConverterTest, KnowsTheProgramsCodePages) {
  for (uint32_t cp : {437u, 850u, 874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                      1257u, 1258u, 1200u, 1201u, 65000u, 65001u, 20866u, 21866u, 28591u, 28592u, 28605u, 51932u,
                      51949u, 10000u, 54936u})
    EXPECT_TRUE(IcuHasCodePage(cp)) << cp;
  EXPECT_FALSE(IcuHasCodePage(0));
  EXPECT_FALSE(IcuHasCodePage(54321));
  // A number over 16 bits must be refused, not cut down to the 1252 in its low half.
  EXPECT_FALSE(IcuHasCodePage(0x10000 | 1252));
  EXPECT_EQ(IcuMaxCharSize(1252), 1);
  EXPECT_EQ(IcuMaxCharSize(932), 2);
  // An unknown page has size 0, not an assumed 1.
  EXPECT_EQ(IcuMaxCharSize(54321), 0);
}

TEST(IcuConverterTest, LeadBytesOfDoubleByteCodePages) {
  bool lead[256];
  ASSERT_TRUE(IcuGetLeadBytes(932, lead));
  int count = 0;
  for (int b = 0; b < 256; ++b) {
    // Bytes 0xA0 to 0xDF, between the two ranges, are not lead bytes; that leaves 31 + 29 = 60
    // that are.
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(lead[b], expected) << b;
    count += lead[b];
  }
  EXPECT_GT(count, 0);
  // The array still holds the marks of page 932, so this also shows that old entries are
  // overwritten.
  ASSERT_TRUE(IcuGetLeadBytes(1252, lead));
  for (bool b : lead) EXPECT_FALSE(b);
  EXPECT_FALSE(IcuGetLeadBytes(54321, lead));
}

TEST(IcuConverterTest, DecodeAndEncodeReportLoss) {
  std::u16string wide;
  // Starts true, so that the false expected below must have been written by the call.
  bool lossy = true;
  ASSERT_TRUE(IcuDecode(1252, "caf\xE9 \x80", 6, wide, &lossy));
  EXPECT_EQ(wide, u"caf\u00E9 \u20AC");
  EXPECT_FALSE(lossy);

  std::string bytes;
  ASSERT_TRUE(IcuEncode(1252, u"\u00E9\u03B1x", 3, bytes, &lossy));
  // Greek alpha has no place in page 1252: it becomes a question mark, and the flag reports it.
  EXPECT_EQ(bytes, "\xE9?x");
  EXPECT_TRUE(lossy);

  bytes.clear();
  ASSERT_TRUE(IcuEncode(1200, u"A\u20AC", 2, bytes));
  // Low byte first for page 1200, high byte first for 1201. The explicit lengths keep the zero
  // bytes, at which a plain literal would stop.
  EXPECT_EQ(bytes, std::string("A\0\xAC\x20", 4));  // no byte-order mark
  bytes.clear();
  ASSERT_TRUE(IcuEncode(1201, u"A", 1, bytes));
  EXPECT_EQ(bytes, std::string("\0A", 2));

  wide.clear();
  ASSERT_TRUE(IcuDecode(932, "\x82\xA0\x82", 3, wide, &lossy));  // a cut double-byte character
  // The first two bytes make one character and the third is a lead byte without its partner. Only
  // the whole character is pinned down; what stands for the cut one is left open.
  EXPECT_EQ(wide.substr(0, 1), u"\u3042");
  EXPECT_TRUE(lossy);
  std::string unchanged = "keep";
  EXPECT_FALSE(IcuEncode(54321, u"x", 1, unchanged));
  // A refused page leaves the output as it was.
  EXPECT_EQ(unchanged, "keep");
}

// Python's codecs and ours agree on the bytes of the same text.
TEST(IcuConverterTest, AgreesWithPythonCodecs) {
  struct Case {
    uint32_t codePage;
    const char* pythonName;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "cp1252", u"Fran\u00E7ois \u20AC \u2019quoted\u2019 \u0160"},
      {1251, "cp1251", u"\u041C\u043E\u0441\u043A\u0432\u0430 \u2116 5"},
      {1250, "cp1250", u"\u0141\u00F3d\u017A \u010Cesk\u00E1"},
      {437, "cp437", u"\u2554\u2550\u2557 \u00E9 \u00DF"},
      {932, "cp932", u"\u65E5\u672C\u8A9E \u3042\u30A2 \uFF71 abc"},
      {936, "gbk", u"\u4E2D\u6587 abc"},
      {949, "cp949", u"\uD55C\uAD6D\uC5B4"},
      {950, "cp950", u"\u7E41\u9AD4\u5B57"},
      {20866, "koi8_r", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {28592, "iso8859_2", u"\u0141\u00F3d\u017A"},
      {1255, "cp1255", u"\u05E9\u05DC\u05D5\u05DD"},
      {874, "cp874", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
  };
  // One python run checks every case: arguments are pairs of codec name and
  // the hex of the UTF-8 text; it prints the hex of each encoding.
  std::string command = "python3 -c \"import sys; a=sys.argv[1:]; "
                        "[print(bytes.fromhex(a[i+1]).decode('utf-8').encode(a[i]).hex()) for i in range(0,len(a),2)]\"";
  std::string expected;
  for (const Case& c : cases) {
    std::string bytes;
    bool lossy = true;
    ASSERT_TRUE(IcuEncode(c.codePage, c.text.data(), static_cast<int32_t>(c.text.size()), bytes, &lossy));
    EXPECT_FALSE(lossy) << c.pythonName;
    std::string utf8;
    // Encoded by hand so that the input given to Python does not depend on the converter under
    // test. For the euro sign, U+20AC, the three parts are E2, 82 and AC.
    for (char16_t u : c.text) {  // all test texts are in the BMP
      if (u < 0x80) utf8.push_back(static_cast<char>(u));
      else if (u < 0x800) utf8 += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
      else
        utf8 += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (u & 0x3F))};
    }
    // Codec names and hex digits hold nothing the shell would interpret, so they need no quoting.
    command += std::string(" ") + c.pythonName + " " + Hex(utf8);
    // Python prints one line per pair in the order given, so both sides grow in step and are
    // compared once at the end.
    expected += Hex(bytes) + "\n";
    std::u16string back;
    ASSERT_TRUE(IcuDecode(c.codePage, bytes.data(), static_cast<int32_t>(bytes.size()), back));
    // Python vouches only for encoding; decoding is checked by getting the same text back.
    EXPECT_EQ(back, c.text) << c.pythonName;
  }
  auto r = testsupport::RunCommand(command);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, expected);
}

}  // namespace
