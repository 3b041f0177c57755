#include "foundation/storage/Gzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/text/TextBuffer.h"
#include "platform/Errors.h"
#include "support/Buffers.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace {

using testsupport::BytesOf;
using testsupport::Le32At;
using testsupport::RunCommand;
using testsupport::ShellQuote;

std::string Member(const std::string& data) {
  TextBuffer b;
  EXPECT_TRUE(SetGzip(b, data.data(), static_cast<int32_t>(data.size())));
  return BytesOf(b);
}

std::string Words(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the family record\n";
  s.resize(n);
  return s;
}

TEST(Gzip, MemberLayoutOfAThreeByteText) {
  std::string m = Member("abc");
  ASSERT_GT(m.size(), 18u);
  // The header zlib itself writes for a member (flags 0, XFL 0, OS 3), as
  // python's zlib module gives it.
  auto zlibMember = RunCommand(
      "python3 -c 'import zlib,sys; c=zlib.compressobj(6, zlib.DEFLATED, 31); "
      "sys.stdout.buffer.write(c.compress(b\"abc\") + c.flush())'");
  ASSERT_EQ(zlibMember.exitCode, 0);
  ASSERT_GE(zlibMember.output.size(), 10u);
  EXPECT_EQ(m.substr(0, 10), zlibMember.output.substr(0, 10));
  EXPECT_EQ(m.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
  EXPECT_EQ(Le32At(m, m.size() - 8), Crc32Update("abc", 3));
  EXPECT_EQ(Le32At(m, m.size() - 4), 3u);
  // zlib's output size plus 12.
  std::vector<char> z(64);
  size_t zn = z.size();
  ASSERT_TRUE(CompressBuffer("abc", 3, z.data(), &zn));
  EXPECT_EQ(m.size(), zn + 12);
}

TEST(Gzip, MembersPassGzipAndDecompressToTheInput) {
  testsupport::TempDir dir;
  for (size_t n : {size_t(1), size_t(3), size_t(1000), size_t(300000)}) {
    for (bool random : {false, true}) {
      std::string data = random ? testsupport::RandomBytes(n, static_cast<uint32_t>(n)) : Words(n);
      std::string path = dir / "m.gz";
      testsupport::WriteFile(path, Member(data));
      EXPECT_EQ(RunCommand("gzip -t " + ShellQuote(path) + " 2>&1").exitCode, 0) << n;
      auto r = RunCommand("gzip -dc " + ShellQuote(path));
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_TRUE(r.output == data) << n;
    }
  }
}

TEST(Gzip, RoomAndBufferRules) {
  std::string data = testsupport::RandomBytes(5000, 5);
  // The room the callers are told to give is enough even for random data.
  std::vector<char> room(GzipBound(data.size()));
  size_t n = room.size();
  ASSERT_TRUE(GzipCompress(data.data(), data.size(), room.data(), &n));
  EXPECT_LE(n, room.size());
  n = 100;
  EXPECT_FALSE(GzipCompress(data.data(), data.size(), room.data(), &n));

  // The source may lie in the buffer itself.
  TextBuffer b;
  b.Assign(data.data(), static_cast<int32_t>(data.size()));
  ASSERT_TRUE(GzipSelf(b));
  TextBuffer back;
  ASSERT_EQ(GunzipBuffer(back, b.GetChars(), b.GetLength()), 0u);
  EXPECT_TRUE(BytesOf(back) == data);

  // A length of 0 or less empties the buffer.
  EXPECT_TRUE(SetGzip(b, "x", 0));
  EXPECT_EQ(b.GetLength(), 0);
  b.AssignString("abc");
  EXPECT_TRUE(SetGzip(b, "x", -5));
  EXPECT_EQ(b.GetLength(), 0);
}

// A response whose body is served in blocks of a chosen size.
class FakeResponse : public IHttpBodySource {
 public:
  FakeResponse(std::string body, const char* encoding, size_t blockSize = 2000)
      : m_body(std::move(body)), m_encoding(encoding ? encoding : ""), m_hasEncoding(encoding != nullptr),
        m_block(blockSize) {}
  bool QueryContentEncoding(std::string& value) override {
    value = m_encoding;
    return m_hasEncoding;
  }
  uint32_t ReadBody(void* out, uint32_t room, uint32_t& got) override {
    if (m_failAt && m_at >= m_failAt) return 12030;  // connection aborted
    got = static_cast<uint32_t>(std::min({static_cast<size_t>(room), m_block, m_body.size() - m_at}));
    std::copy_n(m_body.data() + m_at, got, static_cast<char*>(out));
    m_at += got;
    return 0;
  }
  size_t m_failAt = 0;

 private:
  std::string m_body;
  std::string m_encoding;
  bool m_hasEncoding;
  size_t m_block;
  size_t m_at = 0;
};

std::string ToolGzip(const std::string& data, const char* options = "-9") {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in.txt", data);
  auto r = RunCommand(std::string("gzip ") + options + " -c " + ShellQuote(dir / "in.txt"));
  EXPECT_EQ(r.exitCode, 0);
  return r.output;
}

TEST(ReadHttpBody, InflatesGzipBodiesWhateverTheBlocks) {
  std::string data = Words(200000);
  std::string ours = Member(data);
  std::string tool = ToolGzip(data);  // carries a file name in its header
  for (const std::string* body : {&ours, &tool}) {
    for (size_t block : {size_t(1), size_t(7), size_t(1799), size_t(2000)}) {
      if (block == 1 && body == &tool) continue;  // slow under the sanitizers, same path as 7
      FakeResponse response(*body, "GZip", block);
      TextBuffer out;
      out.Assign("head:", 5);
      ASSERT_EQ(ReadHttpBody(out, response, true), 0u) << block;
      EXPECT_TRUE(BytesOf(out) == "head:" + data) << block;
      EXPECT_EQ(out.GetChars()[out.GetLength()], 0) << "terminated";
    }
  }
}

TEST(ReadHttpBody, PlainBodiesAndRefusedGzip) {
  std::string member = Member("payload");
  struct Case {
    const char* encoding;
    bool accept;
    std::string expected;
  } cases[] = {
      {nullptr, true, member},   // no header: plain
      {"gzip", false, member},   // not accepted: left as sent
      {"deflate", true, member}, // only "gzip" is inflated
      {"GZIP", true, "payload"},
  };
  for (const Case& c : cases) {
    FakeResponse response(member, c.encoding, 3);
    TextBuffer out;
    ASSERT_EQ(ReadHttpBody(out, response, c.accept), 0u);
    EXPECT_EQ(BytesOf(out), c.expected) << (c.encoding ? c.encoding : "none");
  }
}

TEST(ReadHttpBody, ConcatenatedMembersAndZlibStreams) {
  std::string twoMembers = Member("first part, ") + ToolGzip("second part");
  FakeResponse response(twoMembers, "gzip", 5);
  TextBuffer out;
  ASSERT_EQ(ReadHttpBody(out, response, true), 0u);
  EXPECT_EQ(BytesOf(out), "first part, second part");

  std::vector<char> z(200);
  size_t zn = z.size();
  ASSERT_TRUE(CompressBuffer("zlib wrapped", 12, z.data(), &zn));
  FakeResponse zlibResponse(std::string(z.data(), zn), "gzip");
  TextBuffer out2;
  ASSERT_EQ(ReadHttpBody(out2, zlibResponse, true), 0u);
  EXPECT_EQ(BytesOf(out2), "zlib wrapped");
}

TEST(ReadHttpBody, DamagedOrUnfinishedBodiesAreErrors) {
  std::string data = Words(50000);
  std::string m = Member(data);
  std::string badCrc = m;
  badCrc[badCrc.size() - 6] ^= 1;
  std::string badData = m;
  badData[m.size() / 2] ^= 0x5A;
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"cut in the data", m.substr(0, m.size() / 2)},
      {"cut in the trailer", m.substr(0, m.size() - 3)},
      {"header only", m.substr(0, 10)},
      {"bad CRC", badCrc},
      {"damaged deflate data", badData},
      {"garbage after the end", m + "<html>"},
      {"not gzip at all", "<html>error page</html>"},
  };
  for (const Case& c : cases) {
    FakeResponse response(c.body, "gzip", 1000);
    TextBuffer out;
    EXPECT_EQ(ReadHttpBody(out, response, true), 13u) << c.what;
  }
  // An empty body with the encoding header is an empty body.
  FakeResponse empty("", "gzip");
  TextBuffer out;
  EXPECT_EQ(ReadHttpBody(out, empty, true), 0u);
  EXPECT_EQ(out.GetLength(), 0);
}

TEST(ReadHttpBody, TransferErrorsComeBack) {
  std::string body = Words(10000);
  FakeResponse response(body, nullptr, 1000);
  response.m_failAt = 3000;
  TextBuffer out;
  EXPECT_EQ(ReadHttpBody(out, response, true), 12030u);
  EXPECT_EQ(BytesOf(out), body.substr(0, 3000));
}

TEST(GzipBodyDecoder, CapsTheDecodedSize) {
  std::string zeros(3 << 20, '\0');
  std::string bomb = Member(zeros);
  ASSERT_LT(bomb.size(), 10000u);
  GzipBodyDecoder decoder(1 << 20);
  TextBuffer out;
  EXPECT_EQ(decoder.Feed(out, bomb.data(), bomb.size()), 8u);
  EXPECT_LE(out.GetLength(), (1 << 20) + 1);
  EXPECT_LE(out.GetCapacity(), (2 << 20) + 8000) << "nothing allocated far beyond the cap";
  EXPECT_EQ(decoder.Feed(out, "x", 1), 8u) << "refuses further blocks";
  EXPECT_EQ(decoder.Finish(), 8u);

  TextBuffer whole;
  EXPECT_EQ(GunzipBuffer(whole, bomb.data(), bomb.size(), zeros.size()), 0u);
  EXPECT_EQ(whole.GetLength(), static_cast<int32_t>(zeros.size()));
}

TEST(GzipBodyDecoder, ABufferThatWouldPassItsLargestSizeGivesError8) {
  // The body appends to whatever the buffer holds already; near the largest
  // block (2 GiB - 1) the decoded bytes cannot all go in. The block is
  // reserved whole but only its last pages are touched.
  const std::string body = Member(std::string(100000, 'x'));
  TextBuffer out;
  out.ResetWithCapacity(INT32_MAX);
  out.AddLength(INT32_MAX - 5000);
  uint32_t rc = 0;
  ASSERT_NO_THROW(rc = GunzipBuffer(out, body.data(), body.size()));
  EXPECT_EQ(rc, 8u);
  EXPECT_LT(out.GetLength(), INT32_MAX);
  EXPECT_EQ(out.GetChars()[out.GetLength()], 0) << "terminated all the same";

  // Full to the last byte: refused before anything is asked of the buffer.
  GzipBodyDecoder decoder;
  out.AddLength(INT32_MAX);
  ASSERT_EQ(out.GetLength(), INT32_MAX);
  ASSERT_NO_THROW(rc = decoder.Feed(out, body.data(), body.size()));
  EXPECT_EQ(rc, 8u);
}

}  // namespace

namespace {

// Feeds a body to one decoder in blocks of the given size.
uint32_t FeedInBlocks(const std::string& body, size_t block, TextBuffer& out) {
  GzipBodyDecoder decoder;
  for (size_t at = 0; at < body.size(); at += block) {
    if (uint32_t rc = decoder.Feed(out, body.data() + at, std::min(block, body.size() - at))) return rc;
  }
  return decoder.Finish();
}

}  // namespace

TEST(GzipBodyDecoder, ABlockThatFillsTheRoomAsItsInputEndsWaitsForMore) {
  // Highly compressible bodies make a block's output land exactly on the
  // room given to it now and then; the decoder must then wait for the next
  // block instead of calling the stream stuck.
  std::string data(400000, '\0');
  for (size_t i = 0; i < data.size(); i += 4099) data[i] = static_cast<char>('a' + i % 26);
  const std::string body = Member(data);
  for (size_t block = 1; block <= 64; ++block) {
    TextBuffer out;
    ASSERT_EQ(FeedInBlocks(body, block, out), 0u) << "blocks of " << block;
    ASSERT_TRUE(BytesOf(out) == data) << "blocks of " << block;
  }
}

TEST(ReadHttpBody, TheCallersCapHoldsForPlainAndGzipBodies) {
  const size_t cap = 1 << 20;
  const std::string zeros(3 << 20, '\0');
  struct Case {
    const char* what;
    std::string body;
    const char* encoding;
    uint32_t result;
  } cases[] = {
      {"gzip bomb", Member(zeros), "gzip", 8},
      {"plain, too long", std::string(cap + 1, 'x'), nullptr, 8},
      {"plain, at the cap", std::string(cap, 'x'), nullptr, 0},
      {"gzip, at the cap", Member(std::string(cap, 'y')), "gzip", 0},
  };
  for (const Case& c : cases) {
    FakeResponse response(c.body, c.encoding);
    TextBuffer out;
    EXPECT_EQ(ReadHttpBody(out, response, true, cap), c.result) << c.what;
    // The decoder writes one byte past the cap to see that a body passes it.
    EXPECT_LE(static_cast<size_t>(out.GetLength()), cap + 1) << c.what;
  }
}
