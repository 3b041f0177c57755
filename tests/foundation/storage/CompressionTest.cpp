#include "foundation/storage/Compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Errors.h"
#include "support/TestSupport.h"

namespace {

std::string Compress(const std::string& data) {
  std::vector<char> room(CompressBufferBound(data.size()));
  size_t n = room.size();
  EXPECT_TRUE(CompressBuffer(data.data(), data.size(), room.data(), &n));
  return std::string(room.data(), n);
}

// A text that compresses well and one that does not.
std::string Compressible(size_t n) {
  std::string s;
  while (s.size() < n) s += "<Individual ID=\"I" + std::to_string(s.size()) + "\" Name=\"Ann\"/>\n";
  s.resize(n);
  return s;
}

TEST(Crc32, CheckValueAndChaining) {
  EXPECT_EQ(Crc32Update("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Update("", 0), 0u);
  EXPECT_EQ(Crc32Update(nullptr, 0), 0u);
  std::string data = testsupport::RandomBytes(10000, 7);
  uint32_t whole = Crc32Update(data.data(), data.size());
  uint32_t pieces = Crc32Continue(Crc32Update(data.data(), 1234), data.data() + 1234, data.size() - 1234);
  EXPECT_EQ(whole, pieces);
  // Each call starts anew: not chained through a hidden state.
  EXPECT_EQ(Crc32Update(data.data(), data.size()), whole);
}

TEST(Crc32, AgreesWithPython) {
  std::string data = testsupport::RandomBytes(4096, 11);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "d.bin", data);
  auto r = testsupport::RunCommand("python3 -c \"import zlib,sys;print(zlib.crc32(open(sys.argv[1],'rb').read()))\" " +
                                   testsupport::ShellQuote(dir / "d.bin"));
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(std::stoul(r.output), Crc32Update(data.data(), data.size()));
}

TEST(CompressBuffer, RoundTripsAndIsAZlibStream) {
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(70000)}) {
    for (bool random : {false, true}) {
      std::string data = random ? testsupport::RandomBytes(n, static_cast<uint32_t>(n)) : Compressible(n);
      std::string packed = Compress(data);
      ASSERT_GE(packed.size(), 8u);
      EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78) << "zlib header";
      std::string back(n, '\0');
      size_t got = n;
      ASSERT_EQ(UncompressBuffer(back.data(), &got, packed.data(), packed.size()), 0u) << n;
      EXPECT_EQ(got, n);
      EXPECT_EQ(back, data);
    }
  }
}

TEST(CompressBuffer, TooLittleRoomFails) {
  std::string data = testsupport::RandomBytes(1000, 3);
  std::vector<char> room(100);
  size_t n = room.size();
  EXPECT_FALSE(CompressBuffer(data.data(), data.size(), room.data(), &n));
  EXPECT_FALSE(CompressBuffer(data.data(), data.size(), nullptr, &n));
}

TEST(DeflateRawBuffer, IsTheZlibStreamWithoutItsWrapper) {
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(70000), size_t(300000)}) {
    for (bool random : {false, true}) {
      const std::string data = random ? testsupport::RandomBytes(n, static_cast<uint32_t>(n + 1)) : Compressible(n);
      std::vector<char> room(CompressBufferBound(n));
      size_t got = room.size();
      ASSERT_TRUE(DeflateRawBuffer(data.data(), n, room.data(), &got)) << n;
      const std::string raw(room.data(), got);
      // The same level: the very bytes between zlib's header and check.
      const std::string wrapped = Compress(data);
      ASSERT_GE(wrapped.size(), 6u);
      EXPECT_EQ(raw, wrapped.substr(2, wrapped.size() - 6)) << n << (random ? " random" : "");
      std::string back(n, '\0');
      size_t consumed = 0;
      ASSERT_EQ(InflateRaw(back.data(), n, raw.data(), raw.size(), &consumed), 0u) << n;
      EXPECT_EQ(consumed, raw.size());
      EXPECT_EQ(back, data);
    }
  }
  // Too little room, no room, no source with a length: refused, never written past.
  const std::string data = testsupport::RandomBytes(1000, 5);
  std::vector<char> room(101, '\x5A');
  size_t n = 100;
  EXPECT_FALSE(DeflateRawBuffer(data.data(), data.size(), room.data(), &n));
  EXPECT_EQ(room[100], '\x5A');
  n = 100;
  EXPECT_FALSE(DeflateRawBuffer(data.data(), data.size(), nullptr, &n));
  EXPECT_FALSE(DeflateRawBuffer(data.data(), data.size(), room.data(), nullptr));
  n = room.size();
  EXPECT_FALSE(DeflateRawBuffer(nullptr, 10, room.data(), &n));
}

// Text with stretches of random bytes, so that blocks which compress well,
// blocks which do not, and blocks mixing both meet at the cuts.
std::string Mixed(size_t n, uint32_t seed) {
  std::string s = Compressible(n);
  const std::string noise = testsupport::RandomBytes(std::min<size_t>(n, 90000), seed);
  for (size_t at = 50000; at < n; at += 300000) s.replace(at, std::min(noise.size(), n - at), noise, 0, n - at);
  return s;
}

// Large buffers are deflated in blocks on the workers: whatever the size
// around the cuts, the result is one stream that zlib and Python read back
// whole, with the CRC-32 of the source, the same bytes whoever made them,
// within the stated room, and barely larger than the one-piece stream.
TEST(DeflateRawWithCrc, BlocksMakeOneStreamWhateverTheThreads) {
  const size_t block = kDeflateBlockSize;
  const size_t from = kDeflateBlocksFrom;
  enum Kind { kText, kMixed, kRandom };
  const struct {
    size_t size;
    Kind kind;
  } cases[] = {
      {0, kText},         {1, kText},
      {from - 1, kMixed},  // the last size deflated in one piece
      {from, kMixed},      // exactly a number of blocks
      {from + 1, kMixed},  // one byte past a block
      {5 * block - 1, kMixed}, {5 * block + 1, kText}, {13 * block + 777, kMixed}, {8 * block, kRandom},
  };
  testsupport::TempDir dir;
  std::string files;
  for (const auto& c : cases) {
    const size_t n = c.size;
    const auto seed = static_cast<uint32_t>(n);
    const std::string data = c.kind == kText ? Compressible(n) : c.kind == kMixed ? Mixed(n, seed)
                                                                                  : testsupport::RandomBytes(n, seed);
    const size_t room = DeflateRawBound(n);
    EXPECT_GE(room, CompressBufferBound(n));
    std::string shared(room, '\0');
    size_t sharedSize = room;
    uint32_t crc = 0;
    ASSERT_TRUE(DeflateRawWithCrc(data.data(), n, shared.data(), &sharedSize, &crc)) << n;
    shared.resize(sharedSize);
    EXPECT_EQ(crc, Crc32Update(data.data(), n)) << n;

    std::string alone(room, '\0');
    size_t aloneSize = room;
    uint32_t aloneCrc = 0;
    ASSERT_TRUE(DeflateRawWithCrc(data.data(), n, alone.data(), &aloneSize, &aloneCrc, DeflateWorkers::kCallerOnly));
    alone.resize(aloneSize);
    EXPECT_EQ(alone, shared) << n << ": the bytes depend on the threads";
    EXPECT_EQ(aloneCrc, crc);

    std::string back(n, '\0');
    size_t consumed = 0;
    ASSERT_EQ(InflateRaw(back.data(), n, shared.data(), shared.size(), &consumed), 0u) << n;
    EXPECT_EQ(consumed, shared.size());
    EXPECT_TRUE(back == data) << n;

    std::string onePiece(CompressBufferBound(n), '\0');
    size_t onePieceSize = onePiece.size();
    ASSERT_TRUE(DeflateRawBuffer(data.data(), n, onePiece.data(), &onePieceSize));
    onePiece.resize(onePieceSize);
    if (n < from) {
      EXPECT_EQ(shared, onePiece) << n << ": small buffers are deflated as before";
    } else {
      EXPECT_LE(shared.size(), onePiece.size() + onePiece.size() / 100 + 64) << n;
    }

    const std::string name = std::to_string(n);
    testsupport::WriteFile(dir / (name + ".bin"), data);
    testsupport::WriteFile(dir / (name + ".raw"), shared);
    files += " " + name;
  }
  // An inflater nobody here wrote reads each stream to its end, and nothing
  // follows the end.
  auto py = testsupport::RunCommand(
      "cd " + testsupport::ShellQuote(dir.path()) +
      " && python3 -c \"import sys,zlib\nfor n in sys.argv[1:]:\n d=zlib.decompressobj(-15)\n"
      " out=d.decompress(open(n+'.raw','rb').read())\n"
      " print(n, d.eof and not d.unused_data and out==open(n+'.bin','rb').read())\"" +
      files);
  ASSERT_EQ(py.exitCode, 0);
  std::string expected;
  for (const auto& c : cases) expected += std::to_string(c.size) + " True\n";
  EXPECT_EQ(py.output, expected);
}

TEST(DeflateRawWithCrc, RefusesTooLittleRoomWithoutWritingPastIt) {
  for (size_t n : {size_t(1000), kDeflateBlocksFrom + 5}) {
    const std::string data = Mixed(n, 9);
    std::string out(DeflateRawBound(n), '\0');
    size_t need = out.size();
    uint32_t crc = 0;
    ASSERT_TRUE(DeflateRawWithCrc(data.data(), n, out.data(), &need, &crc));
    std::string room(need, '\x5A');
    size_t given = need - 1;
    EXPECT_FALSE(DeflateRawWithCrc(data.data(), n, room.data(), &given, &crc)) << n;
    EXPECT_EQ(room[need - 1], '\x5A') << n;
    // Missing pieces are refused.
    given = room.size();
    EXPECT_FALSE(DeflateRawWithCrc(data.data(), n, room.data(), &given, nullptr));
    EXPECT_FALSE(DeflateRawWithCrc(data.data(), n, nullptr, &given, &crc));
    EXPECT_FALSE(DeflateRawWithCrc(data.data(), n, room.data(), nullptr, &crc));
    EXPECT_FALSE(DeflateRawWithCrc(nullptr, n, room.data(), &given, &crc));
  }
}

TEST(UncompressBuffer, ErrorNumbers) {
  std::string data = Compressible(5000);
  std::string packed = Compress(data);
  std::string back(data.size(), '\0');

  size_t small = data.size() - 1;
  EXPECT_EQ(UncompressBuffer(back.data(), &small, packed.data(), packed.size()), 122u);

  size_t room = back.size();
  EXPECT_EQ(UncompressBuffer(back.data(), &room, packed.data(), packed.size() / 2), 13u) << "cut stream";

  std::string bad = packed;
  bad[bad.size() - 1] ^= 0x55;  // the Adler-32
  room = back.size();
  EXPECT_EQ(UncompressBuffer(back.data(), &room, bad.data(), bad.size()), 13u);

  std::string garbage = "not a zlib stream at all";
  room = back.size();
  EXPECT_EQ(UncompressBuffer(back.data(), &room, garbage.data(), garbage.size()), 13u);
  room = back.size();
  EXPECT_EQ(UncompressBuffer(back.data(), &room, garbage.data(), 0), 13u);
}

TEST(UncompressBuffer, ReadsWhatPythonWrote) {
  testsupport::TempDir dir;
  std::string data = Compressible(20000);
  testsupport::WriteFile(dir / "in", data);
  auto r = testsupport::RunCommand("python3 -c \"import zlib,sys;open(sys.argv[2],'wb').write(zlib.compress("
                                   "open(sys.argv[1],'rb').read(),9))\" " +
                                   testsupport::ShellQuote(dir / "in") + " " + testsupport::ShellQuote(dir / "out"));
  ASSERT_EQ(r.exitCode, 0);
  std::string packed = testsupport::ReadFile(dir / "out");
  std::string back(data.size(), '\0');
  size_t room = back.size();
  ASSERT_EQ(UncompressBuffer(back.data(), &room, packed.data(), packed.size()), 0u);
  EXPECT_EQ(back, data);
}

// Raw deflate data: a zlib stream without its 2-byte header and Adler-32.
std::string RawDeflate(const std::string& data) {
  std::string z = Compress(data);
  return z.substr(2, z.size() - 6);
}

TEST(InflateRaw, ExactSizeOnly) {
  std::string data = Compressible(3000);
  std::string raw = RawDeflate(data);
  std::string out(data.size(), '\0');
  size_t used = 0;
  ASSERT_EQ(InflateRaw(out.data(), out.size(), raw.data(), raw.size(), &used), 0u);
  EXPECT_EQ(out, data);
  EXPECT_EQ(used, raw.size());

  // Stated size larger or smaller than the stream gives: refused.
  std::string big(data.size() + 1, '\0');
  EXPECT_EQ(InflateRaw(big.data(), big.size(), raw.data(), raw.size()), 13u);
  EXPECT_EQ(InflateRaw(out.data(), out.size() - 1, raw.data(), raw.size()), 13u);
  // Cut input.
  EXPECT_EQ(InflateRaw(out.data(), out.size(), raw.data(), raw.size() - 3), 13u);
  // Bytes after the stream's end are not read.
  std::string padded = raw + "junk";
  ASSERT_EQ(InflateRaw(out.data(), out.size(), padded.data(), padded.size(), &used), 0u);
  EXPECT_EQ(used, raw.size());
  // Empty data.
  std::string empty = RawDeflate("");
  EXPECT_EQ(InflateRaw(nullptr, 0, empty.data(), empty.size()), 0u);
  EXPECT_EQ(InflateRaw(nullptr, 0, nullptr, 0), 13u);
}

TEST(InflateStream, PiecesAndWrappers) {
  std::string data = Compressible(50000);
  std::string z = Compress(data);
  InflateStream stream;
  ASSERT_TRUE(stream.Open());
  std::string out;
  uint8_t room[333];
  InflateStream::Status status = InflateStream::kMore;
  for (size_t at = 0; at < z.size() && status == InflateStream::kMore; at += 17) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(z.data() + at);
    size_t left = std::min<size_t>(17, z.size() - at);
    for (;;) {
      size_t produced = 0;
      status = stream.Inflate(&in, &left, room, sizeof room, &produced);
      out.append(reinterpret_cast<char*>(room), produced);
      if (status != InflateStream::kMore || (left == 0 && produced < sizeof room)) break;
    }
  }
  EXPECT_EQ(status, InflateStream::kEnded);
  EXPECT_EQ(out, data);
  EXPECT_EQ(stream.TotalOut(), data.size());

  // Damaged data is reported, not read as a shorter text.
  ASSERT_TRUE(stream.Open());
  std::string bad = "\x78\x9c\xff\xff\xff\xff";
  const uint8_t* in = reinterpret_cast<const uint8_t*>(bad.data());
  size_t left = bad.size();
  size_t produced = 0;
  EXPECT_EQ(stream.Inflate(&in, &left, room, sizeof room, &produced), InflateStream::kDamaged);
}

}  // namespace

namespace {

// What DeflateRawWithCrc makes of a buffer, as the reference.
std::pair<std::string, uint32_t> DeflatedAtOnce(const std::string& data) {
  std::string out(DeflateRawBound(data.size()), '\0');
  size_t size = out.size();
  uint32_t crc = 0;
  EXPECT_TRUE(DeflateRawWithCrc(data.data(), data.size(), out.data(), &size, &crc));
  out.resize(size);
  return {out, crc};
}

std::pair<std::string, uint32_t> Finished(BlockDeflateStream& stream, const std::string& data) {
  std::string out(DeflateRawBound(data.size()), '\0');
  size_t size = out.size();
  uint32_t crc = 0;
  EXPECT_TRUE(stream.Finish(data.data(), data.size(), out.data(), &size, &crc)) << data.size();
  out.resize(size);
  return {out, crc};
}

// A buffer deflated while it is written gives the bytes of one deflated at
// once, however it was offered: in small steps, in steps of more than a
// block, whole before the end, not at all; around the sizes where blocks
// begin and end.
TEST(BlockDeflateStream, GivesTheBytesOfTheWholeBufferHoweverItWasOffered) {
  const size_t block = kDeflateBlockSize;
  const size_t sizes[] = {0, 1, kDeflateBlocksFrom - 1, kDeflateBlocksFrom, kDeflateBlocksFrom + 1,
                          5 * block,  5 * block + 1, 13 * block + 777};
  const size_t steps[] = {1000, 200000, SIZE_MAX, 0};  // SIZE_MAX: all at once; 0: never
  for (const size_t n : sizes) {
    const std::string data = Mixed(n, static_cast<uint32_t>(n) + 3);
    const auto expected = DeflatedAtOnce(data);
    for (const size_t step : steps) {
      BlockDeflateStream stream;
      if (step == SIZE_MAX) stream.Offer(data.data(), n);
      for (size_t at = step; step && step != SIZE_MAX && at < n; at += step) stream.Offer(data.data(), at);
      const auto got = Finished(stream, data);
      EXPECT_TRUE(got.first == expected.first) << n << " in steps of " << step;
      EXPECT_EQ(got.second, expected.second) << n << " in steps of " << step;
    }
  }
}

// Offers are only a head start: bytes changed after they were offered, and
// a buffer that ends shorter than offered, still give the bytes of the
// buffer as it is at the end; a stream never finished leaves nothing.
TEST(BlockDeflateStream, TheBufferAtTheEndIsWhatCounts) {
  const size_t block = kDeflateBlockSize;
  std::string data = Mixed(9 * block + 5, 11);
  BlockDeflateStream changed;
  changed.Offer(data.data(), data.size());
  data[3 * block + 17] ^= 0x55;  // inside a block offered earlier
  data[40] ^= 0x22;              // inside the window of none, the first block
  EXPECT_TRUE(Finished(changed, data) == DeflatedAtOnce(data));

  const std::string longer = Mixed(12 * block, 12);
  const std::string shorter = longer.substr(0, 7 * block + 3);
  BlockDeflateStream cut;
  cut.Offer(longer.data(), longer.size());
  EXPECT_TRUE(Finished(cut, shorter) == DeflatedAtOnce(shorter));

  BlockDeflateStream abandoned;
  abandoned.Offer(longer.data(), longer.size());
}

// Saves on several threads at once each have their own stream and packer.
TEST(BlockDeflateStream, StreamsOnSeveralThreadsAtOnce) {
  const std::string data = Mixed(11 * kDeflateBlockSize + 9, 21);
  const auto expected = DeflatedAtOnce(data);
  std::vector<std::pair<std::string, uint32_t>> results(3);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&data, &results, t] {
      BlockDeflateStream stream;
      for (size_t at = 4096; at < data.size(); at += 4096 * (t + 1)) stream.Offer(data.data(), at);
      results[t] = Finished(stream, data);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_TRUE(result == expected);
}

// Collects what a DeflateWriter passes on, and refuses once it holds
// `room` bytes, as a full disk would.
struct CollectedOutput final : DeflateOutput {
  explicit CollectedOutput(size_t limit = SIZE_MAX) : room(limit) {}
  bool Put(const void* data, size_t size) override {
    if (size > room - bytes.size()) return false;
    bytes.append(static_cast<const char*>(data), size);
    ++puts;
    return true;
  }
  size_t room;
  std::string bytes;
  int puts = 0;
};

// A text handed over in pieces gives the bytes and CRC of the whole, passed
// on in batches while the text is still coming; an output that refuses
// stops the writer for good.
TEST(DeflateWriter, GivesTheBytesOfTheWholeTextAndStopsWhenTheOutputRefuses) {
  const std::string text = Compressible(40 * kDeflateBlockSize + 999);
  CollectedOutput out;
  DeflateWriter writer(out);
  for (size_t at = 0; at < text.size(); at += 5000) {
    ASSERT_TRUE(writer.Write(text.data() + at, std::min<size_t>(5000, text.size() - at)));
  }
  EXPECT_GT(out.puts, 1) << "batches went out before the end";
  uint32_t crc = 0;
  ASSERT_TRUE(writer.Finish(&crc));
  EXPECT_FALSE(writer.Finish(&crc)) << "once";
  const auto [expected, expectedCrc] = DeflatedAtOnce(text);
  EXPECT_TRUE(out.bytes == expected);
  EXPECT_EQ(crc, expectedCrc);
  EXPECT_EQ(writer.BytesIn(), text.size());
  EXPECT_EQ(writer.BytesOut(), expected.size());

  for (size_t room : {size_t(0), size_t(1000), expected.size() - 1}) {
    CollectedOutput full(room);
    DeflateWriter stopped(full);
    bool ok = true;
    for (size_t at = 0; ok && at < text.size(); at += 65536) {
      ok = stopped.Write(text.data() + at, std::min<size_t>(65536, text.size() - at));
    }
    if (ok) ok = stopped.Finish(&crc);
    EXPECT_FALSE(ok) << room;
    EXPECT_FALSE(stopped.Write("x", 1)) << room;
    EXPECT_LE(full.bytes.size(), room);
  }
}

}  // namespace
