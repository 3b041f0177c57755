/*
 * Checks the conversion between GUIDs and their text of 32 hexadecimal digits, the making of new
 * random identities, the fixed identities looked up by code, and the test for an all-zero GUID.
 * The text follows the bytes in memory, so the first three fields appear with their low byte
 * first. Python's uuid module serves as the independent reference: a test builds a small script,
 * runs it through the shell and compares the printed lines with its own results. Running these
 * tests therefore needs python3 on the path, and the fork test needs a POSIX system.
 */
#include "foundation/services/Guid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "support/TestSupport.h"

namespace {

// Copies d4 into Data4 in the order given. The index is not checked, so the list must hold at most
// eight bytes.
GUID MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<uint8_t> d4) {
  GUID g;
  g.Data1 = d1;
  g.Data2 = d2;
  g.Data3 = d3;
  int i = 0;
  for (uint8_t b : d4) g.Data4[i++] = b;
  return g;
}

// The registry form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" of the fields.
std::string Canonical(const GUID& g) {
  // The form takes 36 characters and a terminator, so 40 is enough.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Splits command output into lines without their newlines. A final newline adds no empty line:
// "x\ny\n" gives two entries, so the size can be compared with the number of values printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Python's uuid module lays out bytes_le exactly as the Windows memory
// layout: our text must be its bytes in hexadecimal, upper-case.
TEST(GuidTest, TextMatchesPythonBytesLe) {
  // The fourth value has a different digit pair in each place of its first three fields, so a
  // wrong byte order shows: 01234567-89ab-cdef must start as 67452301AB89EFCD, while the last
  // eight bytes keep their order.
  const GUID guids[] = {
      MakeGuid(0xdd872c02, 0x4b8b, 0x11d9, {0x83, 0x54, 0x00, 0xc0, 0xa8, 0x36, 0x45, 0x1b}),
      MakeGuid(0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}),
      MakeGuid(0xffffffff, 0xffff, 0xffff, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
      MakeGuid(0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}),
      MakeGuid(0x80000001, 0x0102, 0xa0b0, {0x7f, 0x80, 0x00, 0x01, 0xfe, 0x10, 0x20, 0x30}),
  };
  std::string script = "import uuid\nfor s in (";
  // The comma after each item, the last included, is valid in a Python tuple.
  for (const GUID& g : guids) script.append("'").append(Canonical(g)).append("',");
  script += "):\n    print(uuid.UUID(s).bytes_le.hex().upper())\n";
  testsupport::CommandResult r = testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(script));
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> expected = Lines(r.output);
  // Must stop the test on a mismatch, because the loop below indexes expected by the position in
  // guids.
  ASSERT_EQ(expected.size(), std::size(guids));
  for (size_t i = 0; i < std::size(guids); ++i) {
    char text[kGuidHexSize];
    EXPECT_EQ(GuidToHex(text, guids[i]), 32);
    EXPECT_EQ(std::string(text), expected[i]) << Canonical(guids[i]);
    EXPECT_EQ(GuidToHexString(guids[i]), expected[i]);

    // The way back: parsing the text must restore the same fields, which undoes the byte swap.
    GUID back;
    EXPECT_EQ(ParseGuidHex(back, text), err::Success);
    EXPECT_EQ(back, guids[i]);
  }
}

// New identities: well-formed text, version 4 and the RFC variant as Python
// reads them, the same bytes back through the parser, and no repeats.
TEST(GuidTest, NewIdentitiesAreRandomVersion4) {
  std::set<std::string> seen;
  std::vector<std::string> sample;
  for (int i = 0; i < 2000; ++i) {
    char text[kGuidHexSize];
    ASSERT_EQ(NewGuidHex(text), 32);
    std::string s(text);
    ASSERT_EQ(s.size(), 32u);
    for (char c : s) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << s;
    GUID g;
    ASSERT_EQ(ParseGuidHex(g, text), err::Success);
    EXPECT_EQ(GuidToHexString(g), s);
    // The version is the top four bits of Data3. As that field is stored low byte first, its digit
    // is the fifteenth character of the text, not the thirteenth.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The variant is the top two bits, which must be binary 10, so this byte lies between 0x80 and
    // 0xBF.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(s).second) << "repeated identity " << s;
    // Eight samples keep the script short; the one added after the loop covers the function that
    // returns a string.
    if (i < 8) sample.push_back(s);
  }
  sample.push_back(NewGuidHexString());

  std::string script = "import uuid\nfor h in (";
  for (const std::string& s : sample) script += "'" + s + "',";
  // The digits are in memory order, so they must go in as bytes_le. Read as an ordinary UUID
  // string, the version would be taken from the wrong byte.
  script += "):\n    u = uuid.UUID(bytes_le=bytes.fromhex(h))\n"
            "    print(u.version, u.variant == uuid.RFC_4122)\n";
  testsupport::CommandResult r = testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(script));
  ASSERT_EQ(r.exitCode, 0);
  std::vector<std::string> lines = Lines(r.output);
  ASSERT_EQ(lines.size(), sample.size());
  for (const std::string& line : lines) EXPECT_EQ(line, "4 True");
}

TEST(GuidTest, ThreadsAndForkedChildrenNeverShareAnIdentity) {
  // Identities drawn side by side in threads, then in a parent and the child
  // it forked just after drawing one (its random bytes then lie in hand).
  constexpr int kEach = 3000;
  // One list for each thread, so no lock is needed. The outer vector has its full size before the
  // threads start, and the references they hold stay valid.
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& list : made)
    threads.emplace_back([&list] {
      for (int i = 0; i < kEach; ++i) list.push_back(NewGuidHexString());
    });
  // The lists may be read only after their threads have been joined.
  for (std::thread& t : threads) t.join();
  std::set<std::string> seen;
  for (const auto& list : made)
    for (const std::string& s : list) {
      ASSERT_EQ(s.size(), 32u);
      EXPECT_TRUE(seen.insert(s).second) << "repeated identity " << s;
    }
  ASSERT_FALSE(NewGuidHexString().empty());
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child makes no gtest assertions, as their results would stay in its own process. It sends
  // 40 identities of 32 characters, 1280 bytes, through the pipe and reports a failed or short
  // write by its exit code. _exit skips the exit handlers and stream buffers copied from the
  // parent.
  if (child == 0) {
    std::string mine;
    for (int i = 0; i < 40; ++i) mine += NewGuidHexString();
    const ssize_t wrote = write(pipeEnds[1], mine.data(), mine.size());
    _exit(wrote == static_cast<ssize_t>(mine.size()) ? 0 : 1);
  }
  // The parent has to give up its own write end. While that is open, read would not report the end
  // of the data, and a child that died early would leave the loop below waiting.
  close(pipeEnds[1]);
  std::string theirs(40 * 32, '\0');
  size_t got = 0;
  // A read may return only part of the data, so it repeats until all 1280 bytes are in. An early
  // end or an error leaves got too small, which the check after waitpid catches.
  while (got < theirs.size()) {
    const ssize_t n = read(pipeEnds[0], theirs.data() + got, theirs.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, theirs.size());
  for (int i = 0; i < 40; ++i) {
    const std::string parent = NewGuidHexString();
    // Both sides go into the set that already holds the threads' identities, so a repeat between
    // parent and child, or with an earlier draw, is found.
    EXPECT_TRUE(seen.insert(parent).second) << parent;
    EXPECT_TRUE(seen.insert(theirs.substr(static_cast<size_t>(i) * 32, 32)).second) << "child repeats " << i;
  }
}

TEST(GuidTest, ParseRefusesAnythingButThirtyTwoDigits) {
  const char* bad[] = {
      "022C87DD8B4BD911835400C0A836451",    // 31 digits
      "022C87DD8B4BD911835400C0A836451B0",  // 33 digits
      "022C87DD8B4BD911835400C0A836451G",   // one character not hexadecimal
      "{022C87DD8B4BD911835400C0A836451B}",
      "022C87DD-8B4B-D911-8354-00C0A836451B",
      " 022C87DD8B4BD911835400C0A836451B",
      "022C87DD8B4BD911835400C0A836451B ",
      "",
      nullptr,
  };
  for (const char* text : bad) {
    // Filled with nonzero bytes first, so that the null check proves a refused text clears the
    // output instead of leaving it alone.
    GUID g = MakeGuid(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_EQ(ParseGuidHex(g, text), err::InvalidData) << (text ? text : "(null)");
    EXPECT_TRUE(IsNullGuid(g));
    EXPECT_FALSE(IsGuidHex(text));
  }
  GUID g;
  EXPECT_EQ(ParseGuidHex(g, "022c87dd8b4bd911835400c0a836451b"), err::Success);  // either case
  EXPECT_EQ(GuidToHexString(g), "022C87DD8B4BD911835400C0A836451B");
  // The text starts with the bytes 02 2C 87 DD; read low byte first they make 0xdd872c02.
  EXPECT_EQ(g.Data1, 0xdd872c02u);
  EXPECT_EQ(g.Data2, 0x4b8b);
  EXPECT_EQ(g.Data3, 0x11d9);
}

// Starting one byte into an 8-aligned buffer gives an odd address, and 17 bytes leave room for
// sixteen from there. One byte at a time is set to 0x80, so a check that skipped a byte, or looked
// only at low bits, would fail.
TEST(GuidTest, NullTestLooksAtAllSixteenBytesAtAnyAlignment) {
  alignas(8) uint8_t buffer[17] = {};
  EXPECT_TRUE(IsNullGuid(buffer + 1));
  for (int i = 0; i < 16; ++i) {
    std::memset(buffer, 0, sizeof buffer);
    buffer[1 + i] = 0x80;
    EXPECT_FALSE(IsNullGuid(buffer + 1)) << "byte " << i;
  }
  EXPECT_TRUE(IsNullGuid(GUID{}));
  RECT empty;
  EXPECT_TRUE(IsNullGuid(&empty));
  // The same test works on another sixteen-byte structure. Only the last of the four fields is
  // nonzero here, so the check has to reach the end.
  RECT r{0, 0, 0, -1};
  EXPECT_FALSE(IsNullGuid(&r));
}

// The fixed identities are the base identity with the kind's first byte;
// Python confirms the base's memory layout.
TEST(GuidTest, FixedIdentitiesOfTheKinds) {
  struct Row {
    int32_t code;
    uint8_t first;
  };
  // The first bytes do not follow the order of the codes (210 gives 0x11, 211 gives 0x05), so the
  // pairs are spelled out.
  const Row table[] = {
      {200, 0x02}, {201, 0x03}, {202, 0x04}, {211, 0x05}, {230, 0x06}, {235, 0x0C},
      {216, 0x07}, {213, 0x08}, {214, 0x09}, {234, 0x0A}, {212, 0x0B}, {221, 0x15},
      {223, 0x10}, {210, 0x11}, {217, 0x12}, {219, 0x13}, {220, 0x14}, {222, 0x16},
  };
  testsupport::CommandResult r = testsupport::RunCommand(
      "python3 -c " +
      testsupport::ShellQuote("import uuid\nprint(uuid.UUID('dd872c02-4b8b-11d9-8354-00c0a836451b').bytes_le.hex().upper())"));
  ASSERT_EQ(r.exitCode, 0);
  const std::string base = Lines(r.output).at(0);
  ASSERT_EQ(base.size(), 32u);

  std::set<std::string> distinct;
  for (const Row& row : table) {
    char first[3];
    std::snprintf(first, sizeof first, "%02X", row.first);
    std::string text = FixedGuidHexForCode(row.code);
    // Only the first two digits differ from the base: code 201 gives "03" followed by "2C87DD" and
    // the rest.
    EXPECT_EQ(text, first + base.substr(2)) << row.code;
    GUID g;
    ASSERT_TRUE(FixedGuidForCode(row.code, g));
    EXPECT_EQ(GuidToHexString(g), text);
    distinct.insert(text);
  }
  EXPECT_EQ(distinct.size(), std::size(table));
  EXPECT_EQ(FixedGuidHexForCode(200).substr(0, 8), "022C87DD");
  // The first byte for 200 is 0x02, the same as in the base, so the whole text is equal.
  EXPECT_EQ(FixedGuidHexForCode(200), base);

  // Each call gives its own text: an earlier result is not overwritten.
  std::string a = FixedGuidHexForCode(201);
  std::string b = FixedGuidHexForCode(202);
  EXPECT_EQ(a.substr(0, 2), "03");
  EXPECT_EQ(b.substr(0, 2), "04");

  // Codes outside the range and in the gaps between known ones. They give an empty text, and the
  // GUID, filled beforehand, is cleared.
  for (int32_t code : {0, -1, 100, 199, 203, 215, 218, 224, 229, 236, 240, 0x102}) {
    EXPECT_EQ(FixedGuidHexForCode(code), "") << code;
    GUID g = MakeGuid(1, 1, 1, {1});
    EXPECT_FALSE(FixedGuidForCode(code, g));
    EXPECT_TRUE(IsNullGuid(g));
  }
}

}  // namespace
