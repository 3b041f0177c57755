// The binary object archive: graphs written and read back in both formats,
// with and without compression and scrambling; the header bytes; the storage
// errors of damaged archives (their English messages are checked in the
// language layer's ObjectArchiveMessagesTest); the memory form; the passes;
// streams; and the body checked independently with Python's zlib.

#include "foundation/storage/ObjectArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/services/MD5.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/StreamScrambler.h"
#include "foundation/text/PackedText.h"
#include "platform/WinTypes.h"
#include "support/ArchiveGraph.h"
#include "support/ArchiveTestKinds.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

using namespace archivetest;

namespace {

using testsupport::Le32At;
using testsupport::SetLe32At;

// Reads a little-endian word as a signed number. The sign matters in the length word after the
// header: bytes 9C FF FF FF give -100, which stands for a compressed body of 100 bytes, while a
// positive value is the length of an uncompressed one.
int32_t I32(const Bytes& v, size_t at) { return static_cast<int32_t>(Le32At(v, at)); }

// One way of saving the shared graph. version, options and finish go straight to SaveGraph; name
// becomes the last part of the test's name, so googletest needs it to be unique and made of
// letters, digits or underscores.
struct FormatCase {
  const char* name;
  uint32_t version;
  uint32_t options;
  bool finish;
};

class ArchiveRoundTrip : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ArchiveRoundTrip, GraphComesBackWhole) {
  const FormatCase& fc = GetParam();
  MessageBoxRecorder boxes;
  Graph g;
  // The description is taken before the save, so it serves twice: to show that saving changed
  // nothing in the graph, and as the yardstick for the loaded copy, whose objects live at other
  // addresses.
  const std::string before = DescribeGraph(g.a.get());
  const Bytes block = SaveGraph(g, fc.version, fc.options, fc.finish);
  ASSERT_FALSE(block.empty());
  // Saving leaves the graph as it was.
  EXPECT_EQ(DescribeGraph(g.a.get()), before);

  const bool old = fc.version == kArchiveFormatOld;
  // The old header is the three words magic, version and flags. The current one adds eight bytes
  // of version text at offset 12. In both, the body's length word follows directly, at offset h.
  const size_t h = old ? 12 : 20;
  EXPECT_EQ(Le32At(block, 0), kArchiveMagic);
  EXPECT_EQ(Le32At(block, 4), fc.version);
  const uint32_t flags = Le32At(block, 8);
  EXPECT_TRUE(flags & kArchiveFlagFileForm);
  // The old format is expected to carry the aligned and raw-integer flags even when no option asks
  // for them; in the current format each flag appears only with its option.
  EXPECT_EQ((flags & kArchiveFlagAligned) != 0, old || (fc.options & kArchiveOptionAlignChunks));
  EXPECT_EQ((flags & kArchiveFlagRawIntegers) != 0, old || (fc.options & kArchiveOptionRawIntegers));
  // The variant sits inside the flags word. 0 means the body is not scrambled, which is the case
  // for an unfinished save and for kArchiveOptionNoScramble; a scrambled body has one of 1 to 9.
  const uint32_t variant = (flags & kArchiveScrambleMask) >> kArchiveScrambleShift;
  if (fc.finish && !(fc.options & kArchiveOptionNoScramble)) {
    EXPECT_GE(variant, 1u);
    EXPECT_LE(variant, 9u);
  } else {
    EXPECT_EQ(variant, 0u);
  }
  // The sign of this word decides how the size is reckoned. A positive length counts its own four
  // bytes, so the block is h + length. A negative one counts the compressed bytes only, and a
  // second word with the uncompressed length stands between: -500 in the current format makes 20 +
  // 8 + 500 = 528 bytes.
  const int32_t length = I32(block, h);
  if (fc.finish) {
    ASSERT_LT(length, 0) << "the graph's long texts compress";
    EXPECT_EQ(block.size(), h + 8 + static_cast<size_t>(-length));
  } else {
    EXPECT_EQ(block.size(), h + static_cast<size_t>(length));
  }
  EXPECT_EQ(CObjectArchive::ArchiveSize(block.data()), static_cast<int64_t>(block.size()));

  // The copy is needed because the reader has to unscramble and inflate the body without doing it
  // in the caller's own bytes. Comparing block with itself after the load would show nothing.
  const Bytes copy = block;
  Loaded loaded(block);
  ASSERT_NE(loaded.objects, nullptr) << boxes.LastText();
  EXPECT_EQ(block, copy) << "a borrowed block is not changed";
  ASSERT_EQ(loaded.objects->GetCount(), 4);
  // Objects come back in the order they were written, the root node first and the drawn object
  // second. Later tests rely on this when they take At(0) as the root.
  EXPECT_EQ(loaded.At(0)->GetTypeCode(), kNodeType);
  EXPECT_EQ(loaded.At(1)->GetTypeCode(), kDrawnType);
  EXPECT_EQ(DescribeGraph(loaded.At(0)), before);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(loaded.ar.GetLastError(), -1);
}

// The old format has no case with the align and raw options, because it sets both flags by itself.
// The lambda supplies readable test names in place of googletest's running numbers.
INSTANTIATE_TEST_SUITE_P(
    Formats, ArchiveRoundTrip,
    ::testing::Values(FormatCase{"CurrentPlain", kArchiveFormatCurrent, 0, false},
                      FormatCase{"CurrentFinished", kArchiveFormatCurrent, 0, true},
                      FormatCase{"CurrentCompressedOnly", kArchiveFormatCurrent, kArchiveOptionNoScramble, true},
                      FormatCase{"CurrentAlignedRaw", kArchiveFormatCurrent,
                                 kArchiveOptionAlignChunks | kArchiveOptionRawIntegers, true},
                      FormatCase{"OldPlain", kArchiveFormatOld, 0, false},
                      FormatCase{"OldFinished", kArchiveFormatOld, 0, true},
                      FormatCase{"OldCompressedOnly", kArchiveFormatOld, kArchiveOptionNoScramble, true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(ObjectArchive, HeaderBytesAtTheirOffsets) {
  Graph g;
  const Bytes cur = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  ASSERT_GE(cur.size(), 31u);
  const Bytes head(cur.begin(), cur.begin() + 20);
  const Bytes expected = {0x0E, 0x19, 0x1E, 0xDA, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00,
                          0x01, 0x00, '3',  '.',  '0',  '.',  '0',  '.',  '7',  0x00};
  EXPECT_EQ(head, expected);
  // The root length counts itself, hence everything behind the 20 header bytes. After it come the
  // container's type at 24, the packed count at 25, the first object's own length word at 26 to 29
  // and its type at 30.
  EXPECT_EQ(Le32At(cur, 20), cur.size() - 20);
  EXPECT_EQ(cur[24], kArchiveContainerType);
  EXPECT_EQ(cur[25], 4) << "four objects, as a one-byte packed count";
  EXPECT_EQ(cur[30], kNodeType) << "the first object's one-byte type code";

  const Bytes old = SaveGraph(g, kArchiveFormatOld, 0, false);
  const Bytes oldHead(old.begin(), old.begin() + 12);
  // The flags word is 0x00070000 here: the file-form bit together with the aligned and raw-integer
  // bits of the old format. There is no version text, so the root length already stands at offset
  // 12.
  const Bytes oldExpected = {0x0E, 0x19, 0x1E, 0xDA, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00};
  EXPECT_EQ(oldHead, oldExpected);
  EXPECT_EQ(Le32At(old, 12), old.size() - 12);
  EXPECT_EQ(Le32At(old, 16), static_cast<uint32_t>(kArchiveContainerType)) << "four-byte type code";
  EXPECT_EQ(Le32At(old, 20), 4u) << "raw count";
  EXPECT_EQ(Le32At(old, 24) % 4, 0u);
  EXPECT_EQ(Le32At(old, 28), static_cast<uint32_t>(kNodeType));

  const Bytes fin = SaveGraph(g, kArchiveFormatCurrent, 0, true, 3);
  EXPECT_EQ((Le32At(fin, 8) & kArchiveScrambleMask) >> kArchiveScrambleShift, 3u) << "the chosen variant is kept";
  // The 28 bytes taken off are the 20-byte header, the negative length word at 20 and the
  // uncompressed length at 24.
  EXPECT_EQ(static_cast<size_t>(-I32(fin, 20)), fin.size() - 28);
  // The uncompressed root length is scrambled with the rest of the body.
  Bytes plainWord(fin.begin() + 24, fin.begin() + 28);
  // Four bytes can be unscrambled alone only because the start of a block does not depend on the
  // bytes behind it. The result must equal the length word of the unfinished save of the same
  // graph, cur.
  ASSERT_TRUE(UnscrambleBlock(3, plainWord.data(), plainWord.size()));
  EXPECT_EQ(Le32At(plainWord, 0), Le32At(cur, 20));
}

TEST(ObjectArchive, BodyInflatesWithPythonZlibOnceUnpermuted) {
  testsupport::TempDir dir;
  Graph g;
  const Bytes plain = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  // Scrambling is switched off so that only two steps remain to be undone outside the archive
  // code: the exchange of words and zlib's compression. The plain save of the same graph gives the
  // expected body.
  const Bytes packed = SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionNoScramble, true);
  ASSERT_LT(I32(packed, 20), 0);
  testsupport::WriteFile(dir / "packed.bin", std::string(packed.begin(), packed.end()));
  testsupport::WriteFile(dir / "plain.bin", std::string(plain.begin(), plain.end()));
  // The script exchanges the body's 4-byte words end for end before inflating. With w = 5 words it
  // swaps 0 with 4 and 1 with 3; with w = 4 only 0 with 3, so the two middle words of an even
  // count stay in place, as do the n % 4 bytes at the end. The inflated data has u - 4 bytes,
  // because u counts the root length word, which is not part of the compressed data.
  const std::string script =
      "import struct,sys,zlib\n"
      "p=open(sys.argv[1],'rb').read(); q=open(sys.argv[2],'rb').read()\n"
      "n,u=struct.unpack_from('<ii',p,20); n=-n\n"
      "d=bytearray(p[28:28+n]); w=n//4\n"
      "for i in range(((w-1)>>1) if w>=3 else 0):\n"
      "  j=w-1-i; d[4*i:4*i+4],d[4*j:4*j+4]=d[4*j:4*j+4],d[4*i:4*i+4]\n"
      "b=zlib.decompress(bytes(d))\n"
      "ok=len(b)==u-4 and b==q[24:20+u] and struct.unpack_from('<i',q,20)[0]==u\n"
      "print('OK' if ok else 'MISMATCH')\n";
  testsupport::WriteFile(dir / "check.py", script);
  auto r = testsupport::RunCommand("python3 " + testsupport::ShellQuote(dir / "check.py") + " " +
                                   testsupport::ShellQuote(dir / "packed.bin") + " " +
                                   testsupport::ShellQuote(dir / "plain.bin"));
  EXPECT_EQ(r.exitCode, 0);
  // The output has to be compared as well as the exit code, since the script also ends with code 0
  // after printing MISMATCH.
  EXPECT_EQ(r.output, "OK\n");
}

TEST(ObjectArchive, BodyThatDoesNotShrinkStaysUncompressed) {
  // One small leaf gives zlib nothing to save. The object lives on the stack, so the archive must
  // not take ownership of a root handed to AddRoot.
  Leaf leaf;
  leaf.value = 1;
  CObjectArchive ar;
  ar.AddRoot(&leaf);
  ASSERT_NE(ar.SaveGraphToBlock(true), nullptr);
  const Bytes block = BlockOf(ar);
  // A body kept uncompressed has the positive length form even after a finished save, so there is
  // no second length word and the size is 20 + length. Compression and scrambling are decided
  // separately.
  EXPECT_GT(I32(block, 20), 0);
  EXPECT_EQ(block.size(), 20 + static_cast<size_t>(I32(block, 20)));
  EXPECT_NE(Le32At(block, 8) & kArchiveScrambleMask, 0u) << "still scrambled";
  Loaded loaded(block);
  ASSERT_NE(loaded.objects, nullptr);
  ASSERT_EQ(loaded.objects->GetCount(), 1);
  EXPECT_EQ(static_cast<Leaf*>(loaded.At(0))->value, 1);
}

TEST(ObjectArchive, ChangeCheckSkipsTheSecondSaveOfTheSameGraph) {
  MessageBoxRecorder boxes;
  Graph g;
  uint8_t digest[16] = {};
  {
    CObjectArchive ar;
    // The archive keeps a pointer to the caller's 16 bytes: the first save writes the body's
    // digest there and a later save compares with it. The array therefore has to outlive each
    // archive it is registered with.
    ar.SetChangeCheckDigest(digest);
    ar.AddRoot(g.a.get());
    ASSERT_NE(ar.SaveGraphToBlock(true), nullptr);
    EXPECT_FALSE(ar.WasUnchanged());
    EXPECT_EQ(ar.GetChangeCheckDigest(), digest);
    EXPECT_LT(I32(BlockOf(ar), 20), 0) << "compressed";
  }
  const uint8_t zero[16] = {};
  EXPECT_NE(std::memcmp(digest, zero, 16), 0) << "the digest of the body was registered";
  {
    CObjectArchive ar;
    ar.SetChangeCheckDigest(digest);
    ar.AddRoot(g.a.get());
    // A null result has two meanings. Here it says that nothing changed, which a caller can tell
    // from a failure only by WasUnchanged() and a last error of -1.
    EXPECT_EQ(ar.SaveGraphToBlock(true), nullptr);
    EXPECT_TRUE(ar.WasUnchanged());
    EXPECT_EQ(ar.GetChangeCheckDigest(), nullptr) << "the registration is cleared";
    EXPECT_EQ(ar.GetSize(), 0) << "the unfinished block is never handed out";
    EXPECT_EQ(ar.GetBlock(CObjectArchive::kCopy), nullptr);
    EXPECT_EQ(ar.GetLastError(), -1);
  }
  EXPECT_TRUE(boxes.boxes().empty());
  // The change is made in b, which the root merely refers to. The digest must therefore cover the
  // whole body, with the objects reached through references, and not just the root's own fields.
  g.b->value++;
  CObjectArchive ar;
  ar.SetChangeCheckDigest(digest);
  ar.AddRoot(g.a.get());
  EXPECT_NE(ar.SaveGraphToBlock(true), nullptr);
  EXPECT_FALSE(ar.WasUnchanged());
}

TEST(ObjectArchive, ReferencesOutsideTheGraphAreNotWritten) {
  Node a;
  Drawn outside;  // reached only by references, so not collected
  a.SetScratch(77);
  // A stale scratch word that equals the root's identity number.
  outside.SetScratch(1);
  // The outside object is named in each of three forms: a reference array, an array of drawn
  // references and a nested list. The only reference that may survive is the one from a to itself.
  a.friends.Add(Ptr(&outside));
  a.friends.Add(Ptr(&a));
  a.drawn.Add(Ptr(&outside));
  a.lists.GetOrCreate(0)->Add(Ptr(&outside));
  CObjectArchive ar;
  ar.AddRoot(&a);
  ASSERT_NE(ar.SaveGraphToBlock(false), nullptr);
  EXPECT_EQ(ar.GetCollectedObjects().GetCount(), 1);
  EXPECT_EQ(a.GetScratch(), 77u) << "scratch words are never touched";
  EXPECT_EQ(outside.GetScratch(), 1u);
  Loaded loaded(BlockOf(ar));
  ASSERT_NE(loaded.objects, nullptr);
  // Had the writer looked up identity numbers in the scratch words, the 1 left in the outside
  // object would have turned its references into references to the root, and friends would come
  // back with two entries.
  auto* la = static_cast<Node*>(loaded.At(0));
  ASSERT_EQ(la->friends.GetCount(), 1) << "the count excludes the outside object";
  EXPECT_EQ(la->friends.GetAt(0), Ptr(la));
  EXPECT_EQ(la->drawn.GetCount(), 0);
  ASSERT_EQ(la->lists.GetCount(), 1);
  EXPECT_EQ(la->lists.GetNested(0), nullptr) << "an emptied reference list is not kept";
}

// The report worker saves its copy of a graph while the main thread saves
// the same graph: numbering objects in their scratch words made the two
// saves overwrite each other's numbers and silently drop references.
TEST(ObjectArchive, TwoThreadsSaveOneGraphAtOnce) {
  Graph g;
  g.a->children.Add(nullptr);  // an empty slot is skipped, never compacted away
  g.b->SetScratch(0x1234);
  // Scrambling is off so that the saved bytes depend on the graph alone and not on which variant a
  // save uses. Only then can each concurrent save be compared byte for byte with this one.
  const Bytes expected = SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionNoScramble, true);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(g.a->children.GetCount(), 3) << "saving leaves the arrays as they are";

  // Both threads spin on this flag, so neither gets through its 200 saves before the other has
  // started. The mismatch counter is atomic because both of them raise it.
  std::atomic<bool> go{false};
  std::atomic<int> mismatches{0};
  auto saver = [&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
      if (SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionNoScramble, true) != expected) ++mismatches;
    }
  };
  std::thread worker(saver);
  std::thread main(saver);
  go = true;
  worker.join();
  main.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(g.b->GetScratch(), 0x1234u);
  EXPECT_EQ(g.a->children.GetCount(), 3);
}

// Walks the chunks of the container and checks each length.
TEST(ObjectArchive, AlignedChunksAreMultiplesOfFour) {
  Graph g;
  const Bytes block = SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionAlignChunks, false);
  ASSERT_TRUE(Le32At(block, 8) & kArchiveFlagAligned);
  EXPECT_EQ(Le32At(block, 20) % 4, 0u);
  // The first chunk starts at 26, which is not a multiple of 4. Alignment here concerns the
  // lengths of the chunks, not their offsets in the block.
  size_t at = 26;  // after the container's type byte and its one-byte count
  // Reading the count straight from byte 25 works only while it is below 0x40; a larger count
  // would take two or four packed bytes and move the first chunk.
  for (int i = 0; i < block[25]; ++i) {
    const uint32_t length = Le32At(block, at);
    EXPECT_EQ(length % 4, 0u) << "chunk " << i;
    at += length;
  }
  // The container's length, type and count take 6 bytes and the chunks a multiple of 4, so 2 bytes
  // of padding are left. The subtraction is unsigned: chunks running past the container would give
  // a huge number and fail this check too.
  EXPECT_LE(20 + Le32At(block, 20) - at, 3u) << "the chunks fill the container up to its padding";
  Loaded loaded(block);
  ASSERT_NE(loaded.objects, nullptr);
  EXPECT_EQ(DescribeGraph(loaded.At(0)), DescribeGraph(g.a.get()));
}

TEST(ObjectArchive, TypeCodesBeyondOneByteNeedTheOldFormat) {
  Wide w;
  w.x = 42;
  CObjectArchive cur;
  MessageBoxRecorder boxes;
  // The current format has one byte for the type code. A code that does not fit makes the save
  // fail, since cutting it down would store the code of some other type.
  EXPECT_EQ(cur.SaveObjectToBlock(&w, false), nullptr);
  EXPECT_EQ(cur.GetLastError(), CStorageException::kCorrupted);

  CObjectArchive old;
  old.SetFormatVersion(kArchiveFormatOld);
  ASSERT_NE(old.SaveObjectToBlock(&w, true), nullptr);
  const Bytes block = BlockOf(old);
  CObjectArchive in;
  in.SetObjectFactory(CreateTestObject);
  // The loaded object belongs to the caller, hence the unique_ptr. The factory must be set before
  // loading, because the archive has only the type code from the block to make an object from.
  std::unique_ptr<IArchiveObject> back(in.LoadObject(block.data(), block.size()));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetTypeCode(), kWideType);
  EXPECT_EQ(static_cast<Wide*>(back.get())->x, 42);
}

// ---------------------------------------------------------------------------
// Damaged archives

// Nested holders around a leaf, as raw current-format chunks.
Bytes NestedChunks(int holders) {
  // The leaf's chunk has 7 bytes: length, type and two zero data bytes. Each holder puts its own
  // length and type, 5 bytes, in front, and each length counts itself. Two holders give 17 bytes
  // with the lengths 17, 12 and 7 from the outside in.
  Bytes chunk = {0, 0, 0, 0, kLeafType, 0, 0};
  SetLe32At(chunk, 0, static_cast<uint32_t>(chunk.size()));
  for (int i = 0; i < holders; ++i) {
    Bytes outer = {0, 0, 0, 0, kHolderType};
    outer.insert(outer.end(), chunk.begin(), chunk.end());
    SetLe32At(outer, 0, static_cast<uint32_t>(outer.size()));
    chunk.swap(outer);
  }
  return chunk;
}

// Builds a current-format header by hand. resize fills with zeros, so byte 19 ends the seven
// characters copied to offset 12. With the default flags no scramble variant is named, and a body
// put behind the header is read as it stands.
Bytes FileHeader(uint32_t flags = kArchiveFlagFileForm) {
  Bytes h = {0x0E, 0x19, 0x1E, 0xDA, 0x00, 0x04, 0x02, 0x00};
  h.resize(20);
  SetLe32At(h, 8, flags);
  std::memcpy(h.data() + 12, "3.0.0.7", 7);
  return h;
}

// The chunk needs no separate length in front of it: its own first word lands at offset 20, where
// the archive's root length is expected.
Bytes WithHeader(const Bytes& chunk) {
  Bytes block = FileHeader();
  block.insert(block.end(), chunk.begin(), chunk.end());
  return block;
}

TEST(ObjectArchiveDamage, CheckHeaderNamesEarlyVersions) {
  const struct {
    uint32_t version;
    bool known;
    const char* text;
  } table[] = {
      {kArchiveFormatCurrent, true, ""},
      {kArchiveFormatOld, true, ""},
      {0x10100, false, "2.b2"},
      {0x10200, false, "2.b4"},
      {0x10500, false, "0x10500"},
      {0x10E01, false, "3.0.0.7"},
  };
  for (const auto& row : table) {
    Bytes h = FileHeader();
    SetLe32At(h, 4, row.version);
    ArchiveVersionInfo info;
    EXPECT_EQ(CObjectArchive::CheckHeader(h.data(), h.size(), &info), row.known) << std::hex << row.version;
    // For a known version only the result is checked, so the empty text in those rows is never
    // compared. The last row expects the very text that FileHeader puts at offset 12.
    if (!row.known) {
      EXPECT_EQ(info.version, row.version);
      EXPECT_STREQ(info.text, row.text);
    }
  }
  Bytes h = FileHeader();
  // This version is above the current 0x20400. Unlike the early versions in the table it is not
  // answered with false: an exception is thrown, and it carries the version number for the
  // message.
  SetLe32At(h, 4, 0x30000);
  try {
    CObjectArchive::CheckHeader(h.data(), h.size(), nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const CStorageException& e) {
    EXPECT_EQ(e.GetCode(), 1);
    ASSERT_NE(e.GetVersion(), nullptr);
    EXPECT_EQ(e.GetVersion()->version, 0x30000u);
  }
  EXPECT_THROW(CObjectArchive::CheckHeader(nullptr, 0, nullptr), CStorageException);
}

// Reads a block and returns the storage error code (-1 for none).
int32_t LoadCode(const Bytes& block) {
  // The recorder is created before the archive is loaded, so that it already stands ready when a
  // failed load reports its error.
  MessageBoxRecorder boxes;
  Loaded loaded(block);
  return loaded.ar.GetLastError();
}

TEST(ObjectArchiveDamage, CompressedBodies) {
  Graph g;
  // Without scrambling, the bytes changed below reach the inflating code as they are. In this
  // block offset 20 holds the negative compressed length and offset 24 the uncompressed one. The
  // undamaged block is loaded first, so that a later failure can only come from the change made.
  const Bytes good = SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionNoScramble, true);
  ASSERT_LT(I32(good, 20), 0);
  EXPECT_EQ(LoadCode(good), -1);

  Bytes damaged = good;
  // Damage starts at 40 to leave the header, both length words and the first bytes of the
  // compressed data alone; the lengths still agree with the block and only inflating can find the
  // fault.
  for (size_t i = 40; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
  EXPECT_EQ(LoadCode(damaged), CStorageException::kCorrupted) << "deflate data that does not inflate";

  Bytes wrongLength = good;
  SetLe32At(wrongLength, 24, Le32At(good, 24) + 1);
  EXPECT_EQ(LoadCode(wrongLength), CStorageException::kCorrupted) << "inflates to another size";

  Bytes tooMuch = good;
  // Deflate cannot expand data by more than about 1032 to 1. A claim of 2000 times the compressed
  // size is therefore impossible, whatever the data holds.
  SetLe32At(tooMuch, 24, static_cast<uint32_t>(-I32(good, 20)) * 2000u);
  EXPECT_EQ(LoadCode(tooMuch), CStorageException::kCorrupted) << "more than deflate can give";

  Bytes shortRoot = good;
  // The uncompressed length counts its own four bytes, so a value of 3 is too small even for an
  // empty body. Subtracting 4 from it unchecked would go below zero.
  SetLe32At(shortRoot, 24, 3);
  EXPECT_EQ(LoadCode(shortRoot), CStorageException::kCorrupted);

  // A body claiming more than one body may take: refused as out of memory
  // before anything is allocated for it.
  const uint32_t packed = 1400000;
  Bytes huge = FileHeader();
  huge.resize(28 + packed);
  SetLe32At(huge, 20, static_cast<uint32_t>(-static_cast<int32_t>(packed)));
  // 0x50000000 is 1342177280 bytes, about 959 times the 1400000 compressed ones. That is within
  // what deflate can reach, so the claim is not refused for its ratio and meets the limit on a
  // body's size, with another error code.
  SetLe32At(huge, 24, 0x50000000u);
  EXPECT_EQ(LoadCode(huge), CStorageException::kOutOfMemory);
}

TEST(ObjectArchiveDamage, NestingIsCappedForWritingAndReading) {
  // The deepest chain the writer produces reads back.
  auto chain = [](int holders) {
    auto* leaf = new Leaf;
    leaf->value = 3;
    IArchiveObject* top = leaf;
    for (int i = 0; i < holders; ++i) {
      auto* h = new Holder;
      h->inner = top;
      top = h;
    }
    return std::unique_ptr<IArchiveObject>(top);
  };
  MessageBoxRecorder boxes;
  // The leaf is a level of its own, so kArchiveMaxNesting - 1 holders give exactly
  // kArchiveMaxNesting levels, the most that may be written.
  auto deepest = chain(kArchiveMaxNesting - 1);
  CObjectArchive out;
  ASSERT_NE(out.SaveObjectToBlock(deepest.get(), true), nullptr);
  const Bytes block = BlockOf(out);
  CObjectArchive in;
  in.SetObjectFactory(CreateTestObject);
  std::unique_ptr<IArchiveObject> back(in.LoadObject(block.data(), block.size()));
  ASSERT_NE(back, nullptr);
  int depth = 0;
  // The loop counts holders and ends at the leaf, where dynamic_cast gives null. It thus reaches
  // the limit less one if nothing was lost on the way.
  for (IArchiveObject* o = back.get(); auto* h = dynamic_cast<Holder*>(o); o = h->inner) ++depth;
  EXPECT_EQ(depth, kArchiveMaxNesting - 1);

  // One more holder passes the limit, and the save itself fails. Writer and reader have to keep
  // the same limit, or an archive could be saved that can never be loaded.
  auto tooDeep = chain(kArchiveMaxNesting);
  CObjectArchive refused;
  EXPECT_EQ(refused.SaveObjectToBlock(tooDeep.get(), false), nullptr);
  EXPECT_EQ(refused.GetLastError(), CStorageException::kCorrupted);

  // Crafted data deeper than the cap is refused without exhausting the stack.
  const Bytes crafted = WithHeader(NestedChunks(5000));
  CObjectArchive reader;
  reader.SetObjectFactory(CreateTestObject);
  EXPECT_EQ(reader.LoadObject(crafted.data(), crafted.size()), nullptr);
  EXPECT_EQ(reader.GetLastError(), CStorageException::kCorrupted);
  // The same archive object is used again after the refused load. A failure must leave no nesting
  // depth or error behind that would spoil the next load.
  const Bytes fits = WithHeader(NestedChunks(10));
  std::unique_ptr<IArchiveObject> ten(reader.LoadObject(fits.data(), fits.size()));
  EXPECT_NE(ten, nullptr);
}

TEST(ObjectArchiveDamage, ReferenceToAnObjectOfAnotherClass) {
  Node a, b;
  a.next = &b;
  CObjectArchive ar;
  ar.AddRoot(&a);
  ASSERT_NE(ar.SaveGraphToBlock(false), nullptr);
  Bytes block = BlockOf(ar);
  EXPECT_EQ(LoadCode(block), -1);
  // Only the type byte of the second object changes, so the factory makes an object of another
  // class from the same data. The reference in a still has a valid number, and only the check of
  // the target's class can refuse it. The load of the unchanged block just before rules out other
  // causes.
  block[TypeByteOf(block, 1)] = kAliasType;  // b is read as an alias of a node
  EXPECT_EQ(LoadCode(block), CStorageException::kCorrupted);
}

// The members of an array of reference arrays are of the kind the program
// names for them: a loaded member of another kind (an object that stays
// behind when its referrer moves on) is refused, never kept to be called
// through. Without a kind named, any object is taken, as before.
TEST(ObjectArchiveDamage, ANestedListMemberOfAnotherKindIsRefused) {
  struct Case {
    const char* what;
    int32_t nestedKind;
    bool drawnMember;
    int32_t code;
  } cases[] = {
      {"no kind named, a leaf", 0, false, -1},
      {"drawn kind named, a drawn member", kDrawnObjectKind, true, -1},
      {"drawn kind named, a leaf", kDrawnObjectKind, false, CStorageException::kCorrupted},
  };
  for (const Case& c : cases) {
    // The setter returns the kind in force before. It is put back at the end of the round, because
    // the setting lies outside the archive objects and would otherwise carry over into the tests
    // that follow.
    const int32_t before = SetArchiveNestedListKind(c.nestedKind);
    Node a;
    Leaf leaf;
    Drawn drawn;
    a.lists.GetOrCreate(1)->Add(c.drawnMember ? static_cast<void*>(&drawn) : static_cast<void*>(&leaf));
    CObjectArchive ar;
    ar.AddRoot(&a);
    // The member is added as a root of its own as well. A list only refers to its members, and a
    // reference to an object outside the collected ones is left out on saving, so the check on
    // loading would never see it.
    if (c.drawnMember) ar.AddRoot(&drawn);
    else ar.AddRoot(&leaf);
    ASSERT_NE(ar.SaveGraphToBlock(false), nullptr) << c.what;
    EXPECT_EQ(LoadCode(BlockOf(ar)), c.code) << c.what;
    SetArchiveNestedListKind(before);
  }
}

TEST(ObjectArchiveDamage, ReferenceNumberBeyondTheObjects) {
  Node a, b;
  a.next = &b;
  CObjectArchive ar;
  ar.AddRoot(&a);
  ASSERT_NE(ar.SaveGraphToBlock(false), nullptr);
  Bytes block = BlockOf(ar);
  // a's reference (number 2) follows its fixed fields: value, signed value,
  // name, items, ANSI text, zero-terminated text and six bytes.
  const size_t ref = TypeByteOf(block, 0) + 1 + 1 + 4 + 1 + 1 + 1 + 1 + 6;
  // Identity numbers start at 1 with the first root, so b is 2. The assertion guards the offset
  // worked out above: if the node's fields change, the test stops here instead of altering some
  // other byte.
  ASSERT_EQ(block[ref], 2);
  // Only two objects are in the archive, so 3 is the smallest number with nothing behind it.
  block[ref] = 3;
  EXPECT_EQ(LoadCode(block), CStorageException::kCorrupted);
}

// ---------------------------------------------------------------------------
// Memory form

TEST(ObjectArchiveMemory, CloneKeepsReferencesAndCopiesNestedObjects) {
  Graph g;
  Node copy;
  CObjectArchive ar;
  ar.SetObjectFactory(CreateTestObject);
  // The copy is written into an object the caller already has. The factory is needed only for the
  // nested objects, which have to be created anew so that the two owners never delete the same
  // child.
  ASSERT_TRUE(ar.CloneObjectInMemory(&copy, g.a.get()));
  EXPECT_EQ(copy.value, 5);
  EXPECT_EQ(copy.signedValue, -7);
  EXPECT_TRUE(copy.name.Equals(g.a->name));
  EXPECT_TRUE(copy.items.Equals(g.a->items));
  EXPECT_EQ(copy.next, g.b.get()) << "references stay pointers";
  EXPECT_TRUE(copy.friends.IsEqual(g.a->friends));
  ASSERT_NE(copy.child, nullptr);
  EXPECT_NE(copy.child, g.a->child) << "owned objects are copied";
  EXPECT_EQ(static_cast<Node*>(copy.child)->next, g.b.get());
  ASSERT_EQ(copy.children.GetCount(), 2);
  EXPECT_NE(copy.children.GetAt(0), g.a->children.GetAt(0));
  EXPECT_EQ(static_cast<Leaf*>(Obj(copy.children.GetAt(0)))->value, 1);

  Leaf leaf;
  MessageBoxRecorder boxes;
  EXPECT_FALSE(ar.CloneObjectInMemory(&leaf, g.a.get())) << "different types";
}

TEST(ObjectArchiveMemory, CloneGraphCopiesEverythingReachable) {
  Graph g;
  {
    // The drawn object is only referenced: it is not copied, and the copy's
    // references to it are gone.
    CObjectArchive ar;
    ar.SetObjectFactory(CreateTestObject);
    auto* copy = static_cast<Node*>(ar.CloneGraph(g.a.get()));
    ASSERT_NE(copy, nullptr);
    // The three are copies of a, b and c. The drawn object is not followed, and its entry in
    // friends is dropped, not left pointing at the original, which takes that list from three
    // entries to two.
    EXPECT_EQ(ar.GetCollectedObjects().GetCount(), 3);
    EXPECT_EQ(copy->drawn.GetCount(), 0);
    EXPECT_EQ(copy->friends.GetCount(), 2);
    // The caller owns the copies. They have to be deleted before the archive goes out of scope,
    // since its list of collected objects is the way to reach them all.
    DeleteObjects(ar.GetCollectedObjects());
  }
  // With the references to the drawn object gone, nothing is lost in copying and the two
  // descriptions can be compared in full.
  g.a->friends.Remove(Ptr(g.d.get()));
  g.a->drawn.RemoveAll();
  CObjectArchive ar;
  ar.SetObjectFactory(CreateTestObject);
  IArchiveObject* copy = ar.CloneGraph(g.a.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, g.a.get());
  EXPECT_EQ(DescribeGraph(copy), DescribeGraph(g.a.get()));
  ASSERT_EQ(ar.GetCollectedObjects().GetCount(), 3);
  // The collected list must hold the copies. If an original stood in it, DeleteObjects would
  // delete an object that the graph still owns.
  for (void* item : ar.GetCollectedObjects()) {
    EXPECT_NE(item, Ptr(g.a.get()));
    EXPECT_NE(item, Ptr(g.b.get()));
    EXPECT_NE(item, Ptr(g.c.get()));
  }
  DeleteObjects(ar.GetCollectedObjects());
}

TEST(ObjectArchiveMemory, SnapshotReadsBackIntoTheObject) {
  Graph g;
  g.a->children.InsertAt(0, nullptr);  // an empty slot is skipped both ways
  // The null inserted at 0 has moved the second child to index 2. The empty slot is not restored,
  // so the same child is expected at index 1 afterwards, at the same address.
  void* const holder = g.a->children.GetAt(2);
  CObjectArchive snap;
  snap.SetMode(kArchiveModeWriteMemory);
  IArchiveObject* a = g.a.get();
  snap.TransferObject(a);
  const Bytes image = BlockOf(snap);
  EXPECT_EQ(Le32At(image, 8) & kArchiveFlagFileForm, 0u);

  g.a->value = 99;
  g.a->name.AssignString("changed");
  g.a->friends.RemoveAll();
  // Deleting the child and clearing the pointer forces the reader to create a new one. The entries
  // of children are left alive, and these must be filled in place.
  delete g.a->child;
  g.a->child = nullptr;

  CObjectArchive back;
  back.SetObjectFactory(CreateTestObject);
  // The mode is set before the block, because SetBlock checks the header against the mode. The
  // block is borrowed, so image has to stay alive until the transfer is done.
  back.SetMode(kArchiveModeReadMemory);
  back.SetBlock(image.data(), image.size(), CObjectArchive::kBorrow);
  back.TransferObject(a);
  EXPECT_EQ(g.a->value, 5);
  EXPECT_EQ(std::string(g.a->name.GetChars(), 6), std::string("Al\0pha", 6));
  EXPECT_EQ(g.a->friends.GetCount(), 3);
  ASSERT_NE(g.a->child, nullptr) << "a nested object gone since is made again by its type";
  EXPECT_EQ(static_cast<Node*>(g.a->child)->value, 9);
  ASSERT_EQ(g.a->children.GetCount(), 2);
  EXPECT_EQ(g.a->children.GetAt(1), holder) << "the owned objects are read back into themselves";
}

TEST(ObjectArchiveMemory, PointerFormNeverComesFromOutside) {
  Graph g;
  CObjectArchive snap;
  snap.SetMode(kArchiveModeWriteMemory);
  IArchiveObject* a = g.a.get();
  snap.TransferObject(a);
  const Bytes image = BlockOf(snap);

  MessageBoxRecorder boxes;
  CObjectArchive load;
  load.SetObjectFactory(CreateTestObject);
  // A memory image holds live addresses, which have a meaning only in the process that wrote them.
  // Both ways of loading must refuse it by its missing file-form flag, before a reference is read.
  EXPECT_EQ(load.LoadObject(image.data(), image.size()), nullptr);
  EXPECT_EQ(load.GetLastError(), CStorageException::kInvalidHeader);
  EXPECT_EQ(load.LoadGraphFromBlock(image.data(), image.size()), nullptr);
  EXPECT_EQ(load.GetLastError(), CStorageException::kInvalidHeader);

  // Another process's token: refused in the memory form too.
  Bytes foreign = image;
  // Byte 15 lies in the eight bytes from offset 12, where the file form has its version text and
  // the memory form the token of the process. One changed bit must be enough to refuse the block.
  foreign[15] ^= 0x40;
  CObjectArchive mem;
  mem.SetMode(kArchiveModeReadMemory);
  EXPECT_THROW(mem.SetBlock(foreign.data(), foreign.size(), CObjectArchive::kBorrow), CStorageException);
  // And a load/save block is not read as addresses.
  const Bytes file = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  mem.SetMode(kArchiveModeReadMemory);
  try {
    mem.SetBlock(file.data(), file.size(), CObjectArchive::kBorrow);
    ADD_FAILURE() << "no exception";
  } catch (const CStorageException& e) {
    EXPECT_EQ(e.GetCode(), CStorageException::kInvalidHeader);
  }
  mem.SetMode(kArchiveModeReadMemory);
  // The untouched image is still accepted after two refusals, which shows that the token was the
  // cause and that a failed SetBlock leaves the archive usable.
  EXPECT_NO_THROW(mem.SetBlock(image.data(), image.size(), CObjectArchive::kCopy));
}

// ---------------------------------------------------------------------------
// Passes

TEST(ObjectArchivePasses, ReplaceThenDropReferences) {
  Node a, b, c, gone, replaced;
  Node* substitute = &c;
  // The address is taken after the cast to IArchiveObject, since that is the pointer the
  // references hold. In this pass a scratch word names what stands in the object's place: its own
  // address if it stays, another's if it was merged, 0 if it was deleted.
  auto word = [](Node& n) { return reinterpret_cast<uintptr_t>(static_cast<IArchiveObject*>(&n)); };
  a.SetScratch(word(a));
  b.SetScratch(word(c));  // b was merged into c
  c.SetScratch(word(c));
  gone.SetScratch(0);                               // deleted, nothing in its place
  replaced.SetScratch(0);                           // deleted, its substitute stays
  replaced.substitute = substitute;
  a.next = &b;
  // The four entries b, replaced, gone and c should become c, c, null and c: one by its scratch
  // word, one by its substitute, one with nothing to take its place and one unchanged.
  for (Node* n : {&b, &replaced, &gone, &c}) a.friends.Add(Ptr(n));
  a.lists.GetOrCreate(0)->Add(Ptr(&gone));
  a.lists.GetOrCreate(1)->Add(Ptr(&b));

  CObjectArchive ar;
  // Serialize is called directly and no block is produced. The passes use the same field-by-field
  // walk as saving, and the mode decides what is done with each reference.
  ar.SetMode(kArchivePassReplaceReferences);
  a.Serialize(ar);
  EXPECT_EQ(a.next, &c);
  ASSERT_EQ(a.friends.GetCount(), 4);
  EXPECT_EQ(a.friends.GetAt(0), Ptr(&c));
  EXPECT_EQ(a.friends.GetAt(1), Ptr(&c));
  EXPECT_EQ(a.friends.GetAt(2), nullptr);
  EXPECT_EQ(a.friends.GetAt(3), Ptr(&c));

  // This pass has to come second. It removes the slots the first one emptied, so the count goes
  // from 4 to 3; the entries that now name c several times are kept.
  ar.SetMode(kArchivePassDropReferences);
  a.Serialize(ar);
  EXPECT_EQ(a.friends.GetCount(), 3);
  EXPECT_EQ(a.friends.CountNonNull(), 3);
  EXPECT_EQ(a.lists.GetNested(0), nullptr) << "the emptied list is deleted";
  ASSERT_NE(a.lists.GetNested(1), nullptr);
  EXPECT_EQ(a.lists.GetNested(1)->GetAt(0), Ptr(&c));
}

TEST(ObjectArchivePasses, BackReferencesAndTexts) {
  Graph g;
  CObjectArchive ar;
  ar.SetMode(kArchivePassBackReferences);
  for (IArchiveObject* o : {static_cast<IArchiveObject*>(g.a.get()), static_cast<IArchiveObject*>(g.b.get())}) {
    // The pass enters the current object as the referrer in each target. It must be set anew
    // before each Serialize, or b's references would be credited to a.
    ar.SetCurrentObject(o);
    o->Serialize(ar);
  }
  // a refers to b (next, friends, lists), c (friends, lists) and d (friends,
  // drawn); b refers to c (next) and a (friends). Each referrer is listed
  // once, however often it names the target.
  EXPECT_EQ(g.b->BackReferences().GetCount(), 1);
  EXPECT_EQ(g.b->BackReferences().GetAt(0), Ptr(g.a.get()));
  // Referrers are listed in the order in which they were walked, a before b.
  ASSERT_EQ(g.c->BackReferences().GetCount(), 2);
  EXPECT_EQ(g.c->BackReferences().GetAt(0), Ptr(g.a.get()));
  EXPECT_EQ(g.c->BackReferences().GetAt(1), Ptr(g.b.get()));
  EXPECT_EQ(g.d->BackReferences().GetCount(), 1);
  EXPECT_EQ(g.a->BackReferences().GetCount(), 2) << "from its own list and from b";

  ar.SetMode(kArchivePassTexts);
  g.a->Serialize(ar);
  // The list holds the address of the text buffer inside the node, not a copy, so it is of use
  // only while the node lives. Of the node's texts only items is handed to this pass.
  ASSERT_EQ(ar.GetCollectedTexts().GetCount(), 1);
  EXPECT_EQ(ar.GetCollectedTexts().GetAt(0), static_cast<void*>(&g.a->items));
}

TEST(ObjectArchivePasses, CollectingStopsAtDrawnObjectsAndCopesWithLongChains) {
  // A chain of 100000 references is collected without recursion.
  std::vector<std::unique_ptr<Node>> chain;
  for (int i = 0; i < 100000; ++i) chain.push_back(std::make_unique<Node>());
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->next = chain[i + 1].get();
  Drawn drawn;
  chain.back()->drawn.Add(Ptr(&drawn));
  CObjectArchive ar;
  ar.AddRoot(chain[0].get());
  ASSERT_NE(ar.SaveGraphToBlock(true), nullptr);
  EXPECT_EQ(ar.GetCollectedObjects().GetCount(), 100000) << "the drawn object is not pulled in";
  Loaded loaded(BlockOf(ar));
  ASSERT_NE(loaded.objects, nullptr);
  // 100000 is above 0x3FFF, so the count in the container takes the four-byte packed form here,
  // which the small graphs never reach.
  ASSERT_EQ(loaded.objects->GetCount(), 100000);
  auto* first = static_cast<Node*>(loaded.At(0));
  int length = 0;
  for (Node* n = first; n; n = n->next) ++length;
  EXPECT_EQ(length, 100000);
}

TEST(ObjectArchivePasses, FindObjectByTypeMarksAndRunsPassThree) {
  Graph g;
  Loaded loaded(SaveGraph(g, kArchiveFormatCurrent, 0, true));
  ASSERT_NE(loaded.objects, nullptr);
  IArchiveObject* found = loaded.ar.FindObjectByType(kDrawnType);
  ASSERT_NE(found, nullptr);
  // The search covers the objects loaded at the top level, in their order. The one found is marked
  // in its scratch word, so a caller that uses scratch words for something else has to reckon with
  // the extra bit.
  EXPECT_EQ(found, loaded.At(1));
  EXPECT_TRUE(found->GetScratch() & kArchiveFoundMark);
  EXPECT_EQ(loaded.ar.FindObjectByType(kLeafType), nullptr) << "nested objects are not among the collected";
}

// ---------------------------------------------------------------------------
// Streams

class MemoryStream : public IArchiveStream {
 public:
  explicit MemoryStream(Bytes data, bool storing = false) : data_(std::move(data)), storing_(storing) {}
  bool IsStoring() const override { return storing_; }
  // At the end of the data fewer bytes are returned than were asked for, and that count is the
  // only sign of a cut stream. pos_ is public so that a test can see how far the archive has read.
  size_t Read(void* to, size_t n) override {
    n = std::min(n, data_.size() - pos_);
    std::memcpy(to, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  // Writing appends to the end of data_ and takes no notice of pos_, so the size of data_ is the
  // number of bytes written when the stream began empty.
  bool Write(const void* from, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(from);
    data_.insert(data_.end(), p, p + n);
    return true;
  }
  size_t pos_ = 0;
  Bytes data_;
  bool storing_;
};

TEST(ObjectArchiveStream, ReadsExactlyOneArchiveInEitherFormat) {
  Graph g;
  for (uint32_t version : {kArchiveFormatCurrent, kArchiveFormatOld}) {
    for (bool finish : {false, true}) {
      const Bytes block = SaveGraph(g, version, 0, finish);
      Bytes data = block;
      // An archive has no end mark; the reader must work out from the length words where to stop.
      // The extra bytes stand for whatever the owner of the stream stored next, which would be
      // lost if they were read.
      for (char ch : std::string("TRAILER")) data.push_back(static_cast<uint8_t>(ch));
      MemoryStream stream(data);
      CObjectArchive ar;
      ar.SetObjectFactory(CreateTestObject);
      ar.LoadFromArchive(stream);
      EXPECT_EQ(stream.pos_, block.size()) << "nothing after the archive is read";
      // Loading from a stream only fetches the block. The objects are made in this second step,
      // and the caller has to delete them.
      PtrArray* objects = ar.LoadGraph();
      ASSERT_NE(objects, nullptr);
      EXPECT_EQ(DescribeGraph(Obj(objects->GetAt(0))), DescribeGraph(g.a.get()));
      DeleteObjects(*objects);
    }
  }
}

TEST(ObjectArchiveStream, ShortAndHostileStreams) {
  Graph g;
  const Bytes block = SaveGraph(g, kArchiveFormatCurrent, 0, true);
  // LoadFromArchive reports trouble by throwing, so the code is taken from the exception; -1
  // stands for a load without one. The capacity is stored only on that path, for the check on how
  // far the block had grown.
  auto codeOf = [](Bytes data, size_t* capacity = nullptr) {
    MemoryStream stream(std::move(data));
    CObjectArchive ar;
    try {
      ar.LoadFromArchive(stream);
    } catch (const CStorageException& e) {
      if (capacity) *capacity = static_cast<size_t>(ar.GetCapacity());
      return e.GetCode();
    }
    return -1;
  };
  EXPECT_EQ(codeOf(Bytes(block.begin(), block.end() - 1)), CStorageException::kInvalidHeader) << "short read";
  EXPECT_EQ(codeOf(Bytes(block.begin(), block.begin() + 10)), CStorageException::kInvalidHeader);
  Bytes noFlag = block;
  // The file-form flag is 0x00010000, which in little-endian order is a 1 in the third byte of the
  // flags word at 8, that is at offset 10.
  noFlag[10] = 0;
  EXPECT_EQ(codeOf(noFlag), CStorageException::kInvalidHeader);
  // A length of nearly 2 GiB with a few bytes behind it.
  Bytes lying(block.begin(), block.begin() + 64);
  // The positive length announces an uncompressed body, while only 44 bytes follow the header.
  // Allocating the announced size at once would take nearly 2 GiB on the word of four bytes.
  SetLe32At(lying, 20, 0x7FFFFF00u);
  size_t capacity = 0;
  EXPECT_EQ(codeOf(lying, &capacity), CStorageException::kInvalidHeader);
  EXPECT_LE(capacity, (2u << 20)) << "the block grew only with what arrived";
  Bytes mostNegative = block;
  // 0x80000000 is the one negative length that cannot be turned positive in 32 bits. It must be
  // refused before the sign is changed, so the error is a corrupted archive and not a short read.
  SetLe32At(mostNegative, 20, 0x80000000u);
  EXPECT_EQ(codeOf(mostNegative), CStorageException::kCorrupted);

  MemoryStream storing({}, true);
  CObjectArchive ar;
  // With a storing stream this call reads nothing and puts the archive into save mode. One
  // sequence can then serve both directions: attach, transfer, and write the block at the end.
  ar.LoadFromArchive(storing);
  EXPECT_EQ(ar.GetMode(), kArchiveModeSave);
  IArchiveObject* a = g.a.get();
  ar.TransferObject(a);
  EXPECT_TRUE(ar.WriteToArchive(storing));
  EXPECT_EQ(storing.data_.size(), static_cast<size_t>(ar.GetSize()));
}

// ---------------------------------------------------------------------------
// Field encodings

// Saves a hook object and returns its data bytes (after the chunk's length
// and one-byte type).
Bytes HookBytes(const std::function<void(CObjectArchive&)>& write, uint32_t options = 0, int32_t* error = nullptr) {
  // The hook runs the given function as its own serialization, so a single field call can be
  // tested without a class for each. An empty result may also mean a failed save; *error is set
  // only in that case.
  Hook hook;
  hook.body = write;
  CObjectArchive ar;
  ar.SetOptions(options);
  MessageBoxRecorder boxes;
  if (!ar.SaveObjectToBlock(&hook, false)) {
    if (error) *error = ar.GetLastError();
    return {};
  }
  const Bytes block = BlockOf(ar);
  // The 25 bytes skipped are the 20-byte header, the chunk's length word and its one-byte type.
  return Bytes(block.begin() + 25, block.end());
}

// Reads data bytes (as HookBytes gives them) through a hook.
bool HookRead(const Bytes& data, const std::function<void(CObjectArchive&)>& read, uint32_t flags = 0,
              int32_t* error = nullptr) {
  // The block is put together by hand and not by the writer, so that data can be read which the
  // writer would never produce, such as cut numbers or counts far too large.
  Bytes block = FileHeader(kArchiveFlagFileForm | flags);
  Bytes chunk = {0, 0, 0, 0, kHookType};
  chunk.insert(chunk.end(), data.begin(), data.end());
  SetLe32At(chunk, 0, static_cast<uint32_t>(chunk.size()));
  block.insert(block.end(), chunk.begin(), chunk.end());
  Hook hook;
  hook.body = read;
  CObjectArchive ar;
  MessageBoxRecorder boxes;
  // An object is passed in to be filled, so no factory is needed, and success means that the same
  // pointer comes back. *error is set on each call and is -1 when nothing went wrong.
  IArchiveObject* result = ar.LoadObject(block.data(), block.size(), &hook);
  if (error) *error = ar.GetLastError();
  return result == &hook;
}

TEST(ObjectArchiveFields, PackedIntegersAtTheirBoundaries) {
  // The top bits of the first byte give the width: 00 for one byte with 6 bits of value, 01 for
  // two bytes with 14, and 1 for four bytes with 31. The bytes run from high to low, unlike the
  // raw words: 0x12345678 with the top bit set is 0x92345678, stored as 92 34 56 78.
  const struct {
    int32_t value;
    Bytes bytes;
  } table[] = {
      {0, {0x00}},
      {0x3F, {0x3F}},
      {0x40, {0x40, 0x40}},
      {0x3FFF, {0x7F, 0xFF}},
      {0x4000, {0x80, 0x00, 0x40, 0x00}},
      {0x12345678, {0x92, 0x34, 0x56, 0x78}},
      {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& row : table) {
    int32_t v = row.value;
    EXPECT_EQ(HookBytes([&](CObjectArchive& a) { a.TransferInt(v); }), row.bytes) << row.value;
    int32_t back = -1;
    EXPECT_TRUE(HookRead(row.bytes, [&](CObjectArchive& a) { a.TransferInt(back); }));
    EXPECT_EQ(back, row.value);
  }
  int32_t error = 0;
  int32_t negative = -1;
  EXPECT_TRUE(HookBytes([&](CObjectArchive& a) { a.TransferInt(negative); }, 0, &error).empty());
  EXPECT_EQ(error, CStorageException::kCorrupted) << "the packed form has no negative numbers";
  // The raw form is chosen by an option when writing, but by a flag in the header when reading.
  // HookRead has to be given that flag below, or the same four bytes would be taken as a packed
  // number and give 0x7FFFFFFF.
  const Bytes raw = HookBytes([&](CObjectArchive& a) { a.TransferInt(negative); }, kArchiveOptionRawIntegers);
  EXPECT_EQ(raw, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  int32_t back = 0;
  EXPECT_TRUE(HookRead(raw, [&](CObjectArchive& a) { a.TransferInt(back); }, kArchiveFlagRawIntegers));
  EXPECT_EQ(back, -1);
  // A cut packed integer.
  EXPECT_FALSE(HookRead({0x80, 0x01}, [&](CObjectArchive& a) { a.TransferInt(back); }, 0, &error));
  // The first byte, 0x80, promises four bytes and only two are there. The reader has to stop at
  // the end of the chunk and not go on into whatever follows.
  EXPECT_EQ(error, CStorageException::kEndOfFile);
}

TEST(ObjectArchiveFields, TextsAndStrings) {
  TextBuffer empty, abc, zeroed;
  abc.Assign("abc", 3);
  zeroed.Assign("a\0b", 3);
  // A text is a packed length and then its bytes, without a terminator, so an empty one is a
  // single zero byte. As the length decides, a zero byte inside the text survives, as the read
  // below shows.
  EXPECT_EQ(HookBytes([&](CObjectArchive& a) { a.TransferText(empty); }), (Bytes{0x00}));
  EXPECT_EQ(HookBytes([&](CObjectArchive& a) { a.TransferText(abc); }), (Bytes{3, 'a', 'b', 'c'}));
  TextBuffer back;
  EXPECT_TRUE(HookRead({3, 'a', 0, 'c'}, [&](CObjectArchive& a) { a.TransferText(back); }));
  EXPECT_EQ(back.GetLength(), 3);
  EXPECT_EQ(back.GetChars()[3], 0) << "read back with a terminator";
  int32_t error = 0;
  EXPECT_FALSE(HookRead({5, 'a', 'b'}, [&](CObjectArchive& a) { a.TransferText(back); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile) << "a length beyond the chunk";

  EXPECT_EQ(HookBytes([&](CObjectArchive& a) { a.WriteString("hi"); }), (Bytes{'h', 'i', 0}));
  EXPECT_TRUE(HookRead({'h', 'i', 0}, [&](CObjectArchive& a) { a.ReadString(back); }));
  EXPECT_STREQ(back.CStr(), "hi");
  // This form stores no length, so the end can be found only by the terminator. The search for it
  // must end with the chunk.
  EXPECT_FALSE(HookRead({'h', 'i'}, [&](CObjectArchive& a) { a.ReadString(back); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile) << "no terminator";
}

TEST(ObjectArchiveFields, AnsiTextForm) {
  TextBuffer text;
  // The text holds all three kinds of line end, LF, CR and CR LF. Each is written as CR LF, so the
  // 8 characters become 11 bytes, and the accented letter becomes the single byte E9.
  SetPackedFromWide(text, u"a\nb\rc\r\nd\u00E9");
  EXPECT_EQ(HookBytes([&](CObjectArchive& a) { a.WriteTextAnsi(GetPacked(text)); }),
            (Bytes{11, 'a', '\r', '\n', 'b', '\r', '\n', 'c', '\r', '\n', 'd', 0xE9}));
  TextBuffer back;
  ASSERT_TRUE(HookRead({4, 'x', '\r', '\n', 0xE9}, [&](CObjectArchive& a) { a.ReadTextAnsi(back); }));
  EXPECT_TRUE(EqualsPackedW(u"x\r\n\u00E9", GetPacked(back)));

  std::string longText(200, 'q');
  SetPackedFrom8Bit(text, longText.c_str());
  // 200 does not fit in seven bits, so the length takes two bytes: the first has its top bit set
  // and holds the high part, the second the low part, here 80 and C8.
  Bytes two = HookBytes([&](CObjectArchive& a) { a.WriteTextAnsi(GetPacked(text)); });
  ASSERT_EQ(two.size(), 202u);
  EXPECT_EQ(two[0], 0x80);
  EXPECT_EQ(two[1], 200);
  ASSERT_TRUE(HookRead(two, [&](CObjectArchive& a) { a.ReadTextAnsi(back); }));
  EXPECT_STREQ(GetPacked(back), longText.c_str());

  // Cut at 32000 bytes, never between CR and LF: the line end that would
  // take bytes 31999 and 32000 is left out whole.
  const std::string lines = std::string(31999, 'a') + "\nbbbb";
  SetPackedFrom8Bit(text, lines.c_str());
  Bytes cut = HookBytes([&](CObjectArchive& a) { a.WriteTextAnsi(GetPacked(text)); });
  // Undoes the two-byte length: the top bit is only the mark of the long form. 31999 is 0x7CFF and
  // is stored as FC FF.
  const int n = ((cut[0] & 0x7F) << 8) | cut[1];
  EXPECT_EQ(n, 31999);
  EXPECT_EQ(cut.size(), 2u + 31999u);
  EXPECT_EQ(cut.back(), 'a');
  const std::string longer(40000, 'c');
  SetPackedFrom8Bit(text, longer.c_str());
  cut = HookBytes([&](CObjectArchive& a) { a.WriteTextAnsi(GetPacked(text)); });
  // Without a line end at the limit the cut falls exactly on the maximum, so the byte given up
  // above is due to the CR LF pair alone.
  EXPECT_EQ(((cut[0] & 0x7F) << 8) | cut[1], kArchiveMaxAnsiText);

  int32_t error = 0;
  // FF FF stands for 32767, which is over the limit and also more than the one byte present. The
  // corrupted code shows that the limit is checked first; 80 90 below stands for 144, which is
  // allowed but not there.
  EXPECT_FALSE(HookRead({0xFF, 0xFF, 'a'}, [&](CObjectArchive& a) { a.ReadTextAnsi(back); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kCorrupted) << "longer than the form allows";
  EXPECT_FALSE(HookRead({0x80, 0x90, 'a'}, [&](CObjectArchive& a) { a.ReadTextAnsi(back); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile);
}

TEST(ObjectArchiveFields, CountsAreCheckedBeforeAllocating) {
  int32_t error = 0;
  PtrArray refs;
  // 0x7FFFFF references announced, two bytes present.
  EXPECT_FALSE(HookRead({0x80, 0x7F, 0xFF, 0xFF, 1, 2}, [&](CObjectArchive& a) { a.TransferRefArray(refs); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile);
  // More than the largest identity number.
  EXPECT_FALSE(HookRead({0x81, 0x00, 0x00, 0x00}, [&](CObjectArchive& a) { a.TransferRefArray(refs); }, 0, &error));
  // The count is 0x01000000, or 16777216, and no reference follows it. The code differs from the
  // one before, so the count is held against the largest number before it is held against the
  // bytes left.
  EXPECT_EQ(error, CStorageException::kCorrupted);
  PtrArray objects;
  // The count 40 10 is 16, with four bytes behind it. Objects cannot be created first and found
  // missing later: the array must still be empty after the refusal.
  EXPECT_FALSE(HookRead({0x40, 0x10, 0, 0, 0, 0}, [&](CObjectArchive& a) { a.TransferObjectArray(objects); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile);
  EXPECT_EQ(objects.GetCount(), 0);
  TextBuffer text;
  EXPECT_FALSE(HookRead({0xFF, 0xFF, 0xFF, 0xFF}, [&](CObjectArchive& a) { a.TransferText(text); }, 0, &error));
  EXPECT_EQ(error, CStorageException::kEndOfFile);
}

// ---------------------------------------------------------------------------
// Whole-archive helpers

TEST(ObjectArchiveBlocks, SizesCopiesComparisonsAndHashes) {
  Graph g;
  const Bytes plain = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  const Bytes packed = SaveGraph(g, kArchiveFormatCurrent, kArchiveOptionNoScramble, true);
  // The function is given no block size and works from the header and length words alone, so the
  // caller must know that at least these can be read. A result of 0 means that it is no usable
  // archive.
  EXPECT_EQ(CObjectArchive::ArchiveSize(plain.data()), static_cast<int64_t>(plain.size()));
  EXPECT_EQ(CObjectArchive::ArchiveSize(packed.data()), static_cast<int64_t>(packed.size()));
  Bytes bad = plain;
  bad[0] = 0;
  EXPECT_EQ(CObjectArchive::ArchiveSize(bad.data()), 0);
  Bytes noData = FileHeader();
  // Four zero bytes behind the header make a root length of 0, which is less than the length word
  // itself.
  noData.resize(24);
  EXPECT_EQ(CObjectArchive::ArchiveSize(noData.data()), 0);
  Bytes negative = plain;
  SetLe32At(negative, 20, 0x80000000u);
  EXPECT_EQ(CObjectArchive::ArchiveSize(negative.data()), 0);

  // The copy is allocated with malloc and belongs to the caller, so it has to be released with
  // free and not with delete.
  std::unique_ptr<uint8_t, decltype(&std::free)> copy(CObjectArchive::CopyArchive(plain.data()), &std::free);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(CObjectArchive::EqualArchives(copy.get(), plain.data()));
  EXPECT_FALSE(CObjectArchive::EqualArchives(packed.data(), plain.data()));

  // Bodies compare without their headers: the same object in the old
  // format's header size differs, the same body under another header text
  // does not.
  Bytes otherText = plain;
  // Byte 12 is the first character of the version text. It lies in the header, so it counts for
  // EqualArchives but neither for EqualBodies nor for the hash.
  otherText[12] = '9';
  EXPECT_FALSE(CObjectArchive::EqualArchives(otherText.data(), plain.data()));
  EXPECT_TRUE(CObjectArchive::EqualBodies(otherText.data(), plain.data()));
  EXPECT_EQ(CObjectArchive::HashBody(otherText.data()), CObjectArchive::HashBody(plain.data()));
  Bytes changed = plain;
  changed[plain.size() - 1] ^= 1;
  EXPECT_FALSE(CObjectArchive::EqualBodies(changed.data(), plain.data()));

  // h = h * 33 + byte over the non-zero body bytes, with bit 28 set.
  uint32_t h = 0;
  // The body starts at 20 here, so the length word is hashed along with it. The arithmetic wraps
  // at 32 bits, and zero bytes are passed over. As bit 28 is set at the end, the hash of a body is
  // never 0.
  for (size_t i = 20; i < plain.size(); ++i) {
    if (plain[i]) h = h * 33 + plain[i];
  }
  EXPECT_EQ(CObjectArchive::HashBody(plain.data()), h | 0x10000000u);
}

TEST(ObjectArchiveBlocks, BlockUseAndGrowth) {
  CObjectArchive ar;
  ar.SetMode(kArchiveModeSave);
  // Entering save mode already sets aside the 20 header bytes, so data appended afterwards begins
  // at the place where the body belongs.
  EXPECT_EQ(ar.GetSize(), 20);
  EXPECT_EQ(ar.GetCapacity(), 20 + 1000) << "needed + 2 x capacity + 1000";
  const std::string big(3000, 'z');
  ar.Append(big.data(), static_cast<int32_t>(big.size()));
  // At this point 3020 bytes are needed and the old capacity is 1020, which gives 3020 + 2040 +
  // 1000 = 6060. The four bytes reserved next fit without growing again.
  EXPECT_EQ(ar.GetCapacity(), 3020 + 2 * 1020 + 1000);
  uint8_t* at = ar.ReserveAt(4);
  EXPECT_EQ(at, ar.GetData() + 3020);
  EXPECT_EQ(ar.GetSize(), 3024);

  ar.SetPosition(20);
  ar.SetMode(kArchiveModeLoad);
  EXPECT_EQ(ar.GetSize(), 0) << "reading modes rewind";
  // After the rewind the size is 0, so even position 1 lies outside the block and is refused.
  EXPECT_THROW(ar.SetPosition(1), CStorageException);

  Graph g;
  const Bytes block = SaveGraph(g, kArchiveFormatCurrent, 0, false);
  CObjectArchive in;
  in.SetMode(kArchiveModeLoad);
  in.SetBlock(block.data(), block.size(), CObjectArchive::kBorrow);
  EXPECT_FALSE(in.OwnsBlock());
  EXPECT_EQ(in.GetData(), block.data());
  // Reading starts behind the header, whose 20 bytes SetBlock has already looked at.
  EXPECT_EQ(in.GetPosition(), 20);
  // Taking the block leaves the archive empty and makes the caller responsible for the memory. A
  // borrowed block still belongs to someone else, so what is handed out must be a copy.
  uint8_t* detached = in.GetBlock(CObjectArchive::kTakeOwnership);
  ASSERT_NE(detached, nullptr);
  EXPECT_NE(detached, block.data()) << "a borrowed block is copied when detached";
  EXPECT_EQ(in.GetSize(), 0);
  CObjectArchive owner;
  owner.SetMode(kArchiveModeLoad);
  // Ownership passes on to this archive, which is why detached is not freed in the test.
  // CopyBlockTo below leaves the block with its owner.
  owner.SetBlock(detached, block.size(), CObjectArchive::kTakeOwnership);
  EXPECT_TRUE(owner.OwnsBlock());
  TextBuffer copy;
  owner.CopyBlockTo(copy);
  EXPECT_EQ(copy.GetLength(), static_cast<int32_t>(block.size()));
  EXPECT_EQ(std::memcmp(copy.GetChars(), block.data(), block.size()), 0);
}

// Writes the seeds of the archive fuzzer (run by hand with
// --gtest_also_run_disabled_tests and ZQ_ARCHIVE_SEED_DIR set).
TEST(ObjectArchiveSeeds, DISABLED_WriteFuzzSeeds) {
  const char* dir = std::getenv("ZQ_ARCHIVE_SEED_DIR");
  ASSERT_NE(dir, nullptr);
  Graph g;
  // The three loops give eight files, graph-1 to graph-8, with finish changing fastest: graph-1 is
  // the current format unfinished, graph-2 the same one finished. The numbers depend on this
  // order.
  int n = 0;
  for (uint32_t version : {kArchiveFormatCurrent, kArchiveFormatOld}) {
    for (uint32_t options : {0u, kArchiveOptionNoScramble}) {
      for (bool finish : {false, true}) {
        const Bytes b = SaveGraph(g, version, options, finish);
        testsupport::WriteFile(std::string(dir) + "/graph-" + std::to_string(++n),
                               std::string(b.begin(), b.end()));
      }
    }
  }
  const Bytes nested = WithHeader(NestedChunks(20));
  testsupport::WriteFile(std::string(dir) + "/nested", std::string(nested.begin(), nested.end()));
}

}  // namespace
