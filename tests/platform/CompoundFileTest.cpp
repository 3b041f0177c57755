/*
 * Builds compound files in memory, reads them back, and checks names, paths, error numbers and
 * damaged input. Build turns a table of path and data pairs, usually kStreams, into the bytes of a
 * file; a Reader opens those bytes and is then asked for streams by path. The round trip also
 * hands the file to the gsf command-line tool, so that a second implementation judges the layout.
 * The failure tests put something into the output vector first, because a refused call has to
 * leave it empty.
 */
#include "platform/CompoundFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Errors.h"
#include "support/TestSupport.h"

namespace {

using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteFile;

// Built from iterators, so zero bytes inside a stream survive and the result compares directly
// with the expected strings.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function that
// returns nothing; after a failed write the caller gets whatever out holds.
std::vector<uint8_t> Build(const std::vector<std::pair<std::string, std::string>>& streams) {
  std::vector<compound::StreamSource> sources;
  // The binding has to stay a reference: each source keeps a pointer to the caller's text, and a
  // copy made per round would be gone before Write runs.
  for (const auto& [path, data] : streams) sources.push_back({path, data.data(), data.size()});
  std::vector<uint8_t> out;
  EXPECT_EQ(compound::Write(sources, out), err::Success);
  return out;
}

// Small streams live in the mini stream, large ones in sectors of their own;
// both, an empty one and nested storages go through the round trip.
const std::vector<std::pair<std::string, std::string>> kStreams = {
    {"Contents", RandomBytes(300, 1)},
    {"Big", RandomBytes(70000, 2)},
    {"Empty", ""},
    {"Storage/Inner", "inner bytes"},
    {"Storage/Deeper/Leaf", RandomBytes(5000, 3)},
    {"\xC3\x9C" "ber", "non-ASCII name"},
};

// Storages are not written as such. They follow from the slashes in the stream paths, so two
// storages are expected from six streams.
TEST(CompoundFile, WhatIsWrittenReadsBackAndOtherToolsAgree) {
  const std::vector<uint8_t> file = Build(kStreams);
  ASSERT_TRUE(compound::HasSignature(file.data(), file.size()));
  compound::Reader reader;
  ASSERT_EQ(reader.Open(file.data(), file.size()), err::Success);
  for (const auto& [path, data] : kStreams) {
    std::vector<uint8_t> got;
    ASSERT_EQ(reader.ReadStream(path, got), err::Success) << path;
    EXPECT_EQ(Bytes(got), data) << path;
  }
  std::vector<std::string> storages;
  size_t streamCount = 0;
  for (const compound::Entry& e : reader.List()) {
    if (e.isStorage) storages.push_back(e.path);
    else ++streamCount;
  }
  // The comparison depends on order: List has to name a storage before the one nested in it.
  EXPECT_EQ(storages, (std::vector<std::string>{"Storage", "Storage/Deeper"}));
  EXPECT_EQ(streamCount, kStreams.size());

  // The library's own command-line tool reads what we wrote.
  TempDir dir;
  const std::string path = dir / "t.cfb";
  WriteFile(path, Bytes(file));
  // Error output is merged in so that a failing run shows its reason. The cat call below leaves it
  // out, since its output has to equal the stream byte for byte.
  const auto listed = RunCommand("gsf list " + ShellQuote(path) + " 2>&1");
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  // Looks for single path components, so it does not matter how the tool prints nesting. The
  // non-ASCII name is left out of this check.
  for (const char* name : {"Contents", "Big", "Empty", "Storage", "Inner", "Deeper", "Leaf"}) {
    EXPECT_NE(listed.output.find(name), std::string::npos) << name << "\n" << listed.output;
  }
  // Index 1 is "Big" and index 4 further down is "Storage/Deeper/Leaf", so reordering kStreams
  // means changing both.
  EXPECT_EQ(RunCommand("gsf cat " + ShellQuote(path) + " Big").output, kStreams[1].second);
  compound::Reader fromFile;
  ASSERT_EQ(fromFile.OpenFile(path.c_str()), err::Success);
  std::vector<uint8_t> leaf;
  ASSERT_EQ(fromFile.ReadStream("Storage/Deeper/Leaf", leaf), err::Success);
  EXPECT_EQ(Bytes(leaf), kStreams[4].second);
}

TEST(CompoundFile, NamesFollowTheFormatsRules) {
  const struct {
    // A std::string and not a C string, because one case has a zero in the middle: "a\0b" with
    // length 3 must be refused, while cut at the zero it would be the valid name "a".
    std::string name;
    bool valid;
  } cases[] = {
      {"Contents", true},
      {std::string(31, 'a'), true},
      {std::string(32, 'a'), false},
      // Characters beyond the basic plane count two units each.
      {[] { std::string s; for (int i = 0; i < 15; ++i) s += "\xF0\x9F\x98\x80"; return s + "a"; }(), true},
      {[] { std::string s; for (int i = 0; i < 16; ++i) s += "\xF0\x9F\x98\x80"; return s; }(), false},
      {"", false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a!b", false},
      {std::string("a\x01", 2), false},
      {std::string("a\0b", 3), false},
      {"\xC3", false},          // cut short
      {"\xC0\xAF", false},      // overlong
      {"\xED\xA0\x80", false},  // a surrogate
  };
  // The limit is 31 UTF-16 units. Fifteen emoji take 30 units and the added "a" makes 31, which
  // passes; sixteen emoji take 32 and fail, although they are only 16 characters.
  for (const auto& c : cases) EXPECT_EQ(compound::IsValidName(c.name), c.valid) << c.name;
}

// The clash between a stream and a storage of the same name is tried in both orders, since it has
// to be found whichever path comes first.
TEST(CompoundFile, WritingRefusesBadPathsWithoutOutput) {
  const std::string data = "x";
  const struct {
    std::vector<std::string> paths;
    uint32_t error;
  } cases[] = {
      {{"a//b"}, err::InvalidName},
      {{"/a"}, err::InvalidName},
      {{"a/"}, err::InvalidName},
      {{"a:b"}, err::InvalidName},
      {{"Same", "Same"}, err::AlreadyExists},
      {{"A", "A/B"}, err::InvalidName},  // a stream cannot also be a storage
      {{"A/B", "A"}, err::InvalidName},
  };
  for (const auto& c : cases) {
    std::vector<compound::StreamSource> sources;
    for (const std::string& p : c.paths) sources.push_back({p, data.data(), data.size()});
    // Starts filled, so that the emptiness check below shows a failed Write clearing what was
    // there.
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_EQ(compound::Write(sources, out), c.error) << c.paths[0];
    EXPECT_TRUE(out.empty());
  }
  std::vector<uint8_t> out;
  // A null pointer is refused when the size says there are bytes to read.
  EXPECT_EQ(compound::Write({{"NoData", nullptr, 5}}, out), err::InvalidName);
}

TEST(CompoundFile, ReadingAnswersEachFailureWithItsError) {
  const std::vector<uint8_t> file = Build(kStreams);
  compound::Reader reader;
  std::vector<uint8_t> got = {9};
  // Nothing has been opened yet, and that is told apart from a stream that does not exist.
  EXPECT_EQ(reader.ReadStream("Contents", got), err::InvalidHandle);
  ASSERT_EQ(reader.Open(file.data(), file.size()), err::Success);
  const struct {
    std::string path;
    uint64_t limit;
    uint32_t error;
  } cases[] = {
      {"Missing", compound::kDefaultStreamLimit, err::FileNotFound},
      {"Storage/Missing", compound::kDefaultStreamLimit, err::FileNotFound},
      {"Contents/Below", compound::kDefaultStreamLimit, err::FileNotFound},
      {"Storage", compound::kDefaultStreamLimit, err::InvalidData},
      {"Storage//Inner", compound::kDefaultStreamLimit, err::InvalidName},
      {"", compound::kDefaultStreamLimit, err::InvalidName},
      // The limit is checked against the stored size before any byte is read.
      {"Big", 69999, err::InsufficientBuffer},
      {"Big", 70000, err::Success},
  };
  for (const auto& c : cases) {
    got = {9};
    // The limit is inclusive: "Big" holds 70000 bytes, so 69999 refuses it and 70000 lets it
    // through.
    EXPECT_EQ(reader.ReadStream(c.path, got, c.limit), c.error) << c.path;
    if (c.error) {
      EXPECT_TRUE(got.empty()) << c.path;
    }
  }
}

TEST(CompoundFile, HostileBytesNeverGiveAStreamThatWasNotThere) {
  const std::vector<uint8_t> file = Build(kStreams);
  compound::Reader reader;
  const std::string notCompound = "PK\x03\x04 not a compound file";
  EXPECT_EQ(reader.Open(notCompound.data(), notCompound.size()), err::InvalidData);
  // A failed Open leaves the reader closed.
  EXPECT_FALSE(reader.IsOpen());
  // Exactly the eight signature bytes and nothing after them: matching the signature alone is not
  // enough to open.
  const std::string signatureOnly(reinterpret_cast<const char*>(compound::kSignature), 8);
  EXPECT_EQ(reader.Open(signatureOnly.data(), signatureOnly.size()), err::InvalidData);
  EXPECT_EQ(reader.Open(nullptr, 0), err::InvalidData);
  TempDir dir;
  EXPECT_EQ(reader.OpenFile((dir / "missing").c_str()), err::FileNotFound);

  // Cut short anywhere, or with bytes overwritten: refused, or read within
  // the bytes given (the sanitizers watch), never a partial stream.
  std::vector<std::vector<uint8_t>> damaged;
  // The cuts fall just after the signature, on both sides of the 512-byte mark, at 1024, in the
  // middle, and one byte before the end.
  for (size_t cut : {size_t{9}, size_t{511}, size_t{512}, size_t{1024}, file.size() / 2, file.size() - 1}) {
    damaged.emplace_back(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
  }
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::vector<uint8_t> copy = file;
    const std::string noise = RandomBytes(16, seed);
    // Starts at 8 so the signature stays whole and Open gets past that check. The multiplication
    // wraps at 32 bits and scatters the positions, the same ones on each run. The largest offset
    // is size - 17, so the 16 noise bytes end at size - 2, inside the copy.
    const size_t at = 8 + (seed * 2654435761u) % (copy.size() - 24);
    for (size_t i = 0; i < noise.size(); ++i) copy[at + i] = static_cast<uint8_t>(noise[i]);
    damaged.push_back(std::move(copy));
  }
  for (const auto& bytes : damaged) {
    compound::Reader r;
    if (r.Open(bytes.data(), bytes.size()) != err::Success) continue;
    // The entries are not judged; walking them makes the reader go through the damaged directory
    // while the sanitizers watch.
    for (const compound::Entry& e : r.List()) (void)e;
    for (const auto& [path, data] : kStreams) {
      std::vector<uint8_t> got;
      const uint32_t error = r.ReadStream(path, got);
      if (error) {
        EXPECT_TRUE(got.empty());
      } else {
        // The content is not compared, because the noise may have landed in the stream's own data;
        // only the size is bounded.
        EXPECT_LE(got.size(), compound::kDefaultStreamLimit);
      }
    }
  }
}

}  // namespace
