/*
 * Checks the MD5 functions and the CMD5 object against published digests, Python's hashlib and the
 * md5sum command, which must both be installed. Digests are compared as 32 lower-case hexadecimal
 * digits made by DigestHex, and HexOf gives the one-shot result that other ways of feeding the
 * same bytes are measured against. The remaining tests fix the edge cases: null text, an empty
 * TextBuffer, reuse of an object after Final, and malformed hexadecimal input.
 */
#include "foundation/services/MD5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/text/TextBuffer.h"
#include "support/TestSupport.h"

namespace {

std::string DigestHex(const uint8_t digest[16]) {
  char text[33];
  Md5ToHexLower(text, digest);
  return text;
}

std::string HexOf(const std::string& bytes) {
  uint8_t digest[16];
  Md5OfBuffer(digest, bytes.data(), bytes.size());
  return DigestHex(digest);
}

TEST(Md5Test, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  // The last two texts need two blocks: 62 characters leave no room for the padding and length in
  // the first, and 80 fill one block and put 16 bytes into the next.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    uint8_t digest[16];
    Md5OfText(digest, c.text);
    EXPECT_EQ(DigestHex(digest), c.digest) << '"' << c.text << '"';
    CMD5::Digest d = CMD5::Of(c.text, std::strlen(c.text));
    EXPECT_EQ(DigestHex(d.data()), c.digest);
  }
}

TEST(Md5Test, NullTextDigestsAsEmpty) {
  uint8_t digest[16];
  // Null counts as a text of no bytes and gives the regular digest of empty input, unlike the
  // empty TextBuffer further down, which gives zeros.
  Md5OfText(digest, nullptr);
  EXPECT_EQ(DigestHex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

// Lengths around the padding boundaries: 55 bytes still take the length in
// the same block, 56 need a second one; 63, 64 and 65 cross block edges.
TEST(Md5Test, PaddingBoundariesAgreeWithPython) {
  std::string expected;
  // 119 and 120 repeat the 55 and 56 boundary one block later: 119 bytes, the 0x80 marker and the
  // 8-byte length make exactly 128. The byte formula must stay the same as in the loop below.
  std::string script = "import hashlib\nfor n in (55, 56, 57, 63, 64, 65, 119, 120, 128):\n"
                       "    print(hashlib.md5(bytes((i * 7 + 3) % 256 for i in range(n))).hexdigest())\n";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "pad.py", script);
  testsupport::CommandResult result = testsupport::RunCommand("python3 " + testsupport::ShellQuote(dir / "pad.py"));
  ASSERT_EQ(result.exitCode, 0);
  std::string ours;
  for (int n : {55, 56, 57, 63, 64, 65, 119, 120, 128}) {
    std::string bytes(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + 3) % 256);
    // print ends each digest with a newline, so ours gets one as well and the whole outputs can be
    // compared.
    ours += HexOf(bytes) + "\n";
  }
  EXPECT_EQ(ours, result.output);
}

TEST(Md5Test, RandomFilesEqualMd5sum) {
  testsupport::TempDir dir;
  // Over full 64-byte blocks these sizes leave 1, 0, 40, 63, 17 and 5 bytes.
  const size_t sizes[] = {1, 64, 1000, 4095, 65536 + 17, 3 * 1024 * 1024 + 5};
  uint32_t seed = 11;
  for (size_t size : sizes) {
    const std::string bytes = testsupport::RandomBytes(size, seed++);
    const std::string path = dir / ("random" + std::to_string(size) + ".bin");
    testsupport::WriteFile(path, bytes);
    testsupport::CommandResult result = testsupport::RunCommand("md5sum " + testsupport::ShellQuote(path));
    ASSERT_EQ(result.exitCode, 0);
    // md5sum prints the digest first and the file name after it, so only the first 32 characters
    // count.
    EXPECT_EQ(result.output.substr(0, 32), HexOf(bytes)) << size;
  }
}

// Updates split at every awkward size (empty, single bytes, pieces that end
// inside, at and across block edges) give the one-shot digest.
TEST(Md5Test, StreamingEqualsOneShot) {
  // 5000 bytes are 78 blocks and 8 bytes, so the last update leaves a partly filled block for
  // Md5Final.
  const std::string bytes = testsupport::RandomBytes(5000, 7);
  const std::string whole = HexOf(bytes);
  // With a piece size of 0 the single-byte turns still move the position on, so the loop ends, and
  // each other turn checks that an empty update changes nothing.
  const size_t pieceSizes[] = {0, 1, 3, 55, 56, 63, 64, 65, 127, 129, 1000};
  for (size_t first : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{100}}) {
    for (size_t piece : pieceSizes) {
      Md5Context context;
      Md5Update(context, bytes.data(), first);
      size_t at = first;
      size_t turn = 0;
      while (at < bytes.size()) {
        // Alternates the piece size with a single byte so that the block
        // buffer is entered at every offset.
        size_t n = (turn++ % 2 == 0) ? piece : 1;
        // The last piece is cut to what is left, so the updates add up to exactly the whole input.
        if (n > bytes.size() - at) n = bytes.size() - at;
        Md5Update(context, bytes.data() + at, n);
        at += n;
      }
      uint8_t digest[16];
      Md5Final(context, digest);
      EXPECT_EQ(DigestHex(digest), whole) << "first " << first << " piece " << piece;
    }
  }
}

TEST(Md5Test, ObjectResetsAfterFinal) {
  CMD5 md5;
  md5.Update("ab", 2);
  md5.Update("c", 1);
  // Final also starts the object afresh. The next digest is that of "a" alone, not "abca", and a
  // Final with no update before it gives the digest of empty input.
  EXPECT_EQ(DigestHex(md5.Final().data()), "900150983cd24fb0d6963f7d28e17f72");
  md5.Update("a", 1);
  EXPECT_EQ(DigestHex(md5.Final().data()), "0cc175b9c0f1b6a831c399e269772661");
  EXPECT_EQ(DigestHex(md5.Final().data()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5Test, TextBufferDigestAndEmptyBufferIsZero) {
  TextBuffer empty;
  uint8_t digest[16];
  // Filled with 0xAA so that the zeros expected below must have been written by the call.
  std::memset(digest, 0xAA, sizeof digest);
  Md5OfTextBuffer(digest, empty);
  EXPECT_EQ(DigestHex(digest), std::string(32, '0'));

  TextBuffer buffer;
  // 14 is the length without the terminator, which must not enter the digest.
  buffer.Assign("message digest", 14);
  Md5OfTextBuffer(digest, buffer);
  EXPECT_EQ(DigestHex(digest), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Md5Test, FromHex) {
  uint8_t digest[16];
  // Upper and lower case may be mixed in one text; the result is 1 for success and 0 for a refused
  // text.
  ASSERT_EQ(Md5FromHex(digest, "900150983CD24FB0d6963f7d28e17f72"), 1);
  EXPECT_EQ(DigestHex(digest), "900150983cd24fb0d6963f7d28e17f72");

  const char* bad[] = {
      "900150983cd24fb0d6963f7d28e17f7",    // 31 digits
      "900150983cd24fb0d6963f7d28e17f72a",  // 33 digits
      "900150983cd24fb0d6963f7d28e17fg2",   // not a digit
      "900150983cd24fb0d69 3f7d28e17f72",   // blank inside
      "",
      nullptr,
  };
  for (const char* text : bad) {
    // Refilled for each text, as the refusal before has left zeros that would hide a missing
    // clear.
    std::memset(digest, 0xAA, sizeof digest);
    EXPECT_EQ(Md5FromHex(digest, text), 0) << (text ? text : "(null)");
    EXPECT_EQ(DigestHex(digest), std::string(32, '0'));
  }
}

}  // namespace
