/*
 * These tests pin down how CMemoryArena hands out pieces from a chain of chunks, how it pads them,
 * and how its text helpers copy, convert and key strings. Chunk index 0 is the newest chunk;
 * GetData and GetUsed describe that one, so both change meaning as soon as a request opens another
 * chunk. Each test builds its own arenas and checks exact capacities and offsets, so a change to
 * the growth or padding rules shows up here as changed numbers. Several tests compare addresses
 * rather than contents, because returning a shared empty text or the caller's own pointer is part
 * of the behaviour.
 */
#include "foundation/containers/MemoryArena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"

namespace {

// The test is on the address itself, not on an offset into a chunk. The value of a must not be
// zero.
bool IsAligned(const void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

// Lists capacities newest first, the reverse of creation order: chunks made as 1000, 1000, 7 read
// back as {8, 1000, 1000}.
std::vector<int32_t> Capacities(const CMemoryArena& arena) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < arena.GetChunkCount(); ++i) out.push_back(arena.GetChunkCapacity(i));
  return out;
}

// -1, 0, 1 as two keys compare: unsigned bytes up to the terminating zero.
int CompareKeys(const uint8_t* a, const uint8_t* b) {
  int c = std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
  // strcmp promises only a sign, so the result is reduced to -1, 0 or 1; the locale test compares
  // it for equality with CompareTextW.
  return (c > 0) - (c < 0);
}

TEST(MemoryArenaTest, FirstAllocationMakesChunkOfRequestPlus4000RoundedTo4) {
  CMemoryArena arena;
  EXPECT_EQ(arena.GetChunkCount(), 0);
  EXPECT_EQ(arena.GetData(), nullptr);
  void* p = arena.Alloc(10);
  // 10 + 4000 = 4010, which rounds up to 4012.
  EXPECT_EQ(Capacities(arena), std::vector<int32_t>{4012});
  EXPECT_EQ(arena.GetUsed(), 10);
  EXPECT_EQ(p, arena.GetData());
  // The next piece follows directly: plain allocations are not padded.
  char* q = static_cast<char*>(arena.Alloc(3));
  EXPECT_EQ(q, static_cast<char*>(p) + 10);
  EXPECT_EQ(arena.GetUsed(), 13);
}

TEST(MemoryArenaTest, NewChunkGrowsWithTheNewestUpTo100000BeyondTheRequest) {
  // newest is the capacity of the existing chunk and fill the bytes already taken from it. A
  // negative expected means that the request must still fit there.
  struct Case {
    int32_t newest;
    int32_t fill;
    int32_t request;
    int32_t expected;
  } cases[] = {
      {5000, 4950, 100, 5100},        // 100 + 5000
      {300000, 299950, 100, 100100},  // 100 + 100000
      {1000, 999, 2, 1004},           // 2 + 1000, rounded up to 4
      {5000, 4900, 100, -1},          // fits exactly: no new chunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    CMemoryArena arena;
    arena.AddChunk(c.newest);
    arena.Alloc(c.fill);
    // Taken before the request, since GetData moves on to the new chunk if one is made.
    char* old = static_cast<char*>(arena.GetData());
    void* p = arena.Alloc(c.request);
    if (c.expected < 0) {
      EXPECT_EQ(arena.GetChunkCount(), 1);
      EXPECT_EQ(p, old + c.fill);
      continue;
    }
    ASSERT_EQ(arena.GetChunkCount(), 2);
    EXPECT_EQ(arena.GetChunkCapacity(0), c.expected);
    EXPECT_EQ(p, arena.GetData());
    EXPECT_EQ(arena.GetUsed(), c.request);
    // The rest of the old chunk is not used again, even for a small piece.
    EXPECT_EQ(arena.Alloc(1), static_cast<char*>(p) + c.request);
  }
}

TEST(MemoryArenaTest, ReserveDoesNotTakeTheBytes) {
  CMemoryArena arena;
  void* r = arena.Reserve(50);
  // 50 + 4000 = 4050, rounded up to 4052: Reserve makes a chunk by the same rule as Alloc.
  EXPECT_EQ(arena.GetChunkCapacity(0), 4052);
  EXPECT_EQ(arena.GetUsed(), 0);
  // Reserve only returned the place where the next piece will start, so an Alloc of that size
  // lands on the same address.
  EXPECT_EQ(arena.Alloc(50), r);
}

TEST(MemoryArenaTest, ChunkOperations) {
  CMemoryArena arena;
  // With no chunk yet, a request for 10 still makes one of 1000, while the 5000 asked of the other
  // arena below is taken as given.
  arena.EnsureChunk(10);
  EXPECT_EQ(Capacities(arena), std::vector<int32_t>{1000});
  arena.EnsureChunk(50000);  // a chunk exists: nothing
  EXPECT_EQ(arena.GetChunkCount(), 1);
  arena.AddDefaultChunk();
  arena.AddChunk(7);
  EXPECT_EQ(Capacities(arena), (std::vector<int32_t>{8, 1000, 1000}));
  CMemoryArena other;
  other.EnsureChunk(5000);
  EXPECT_EQ(Capacities(other), std::vector<int32_t>{5000});
}

TEST(MemoryArenaTest, ResetKeepsTheLargestChunkOlderOnTies) {
  struct Case {
    std::vector<int32_t> sizes;  // in order of creation
    size_t kept;                 // index into sizes
  } cases[] = {
      {{1000, 8000, 4000}, 1},
      {{8000, 8000}, 0},
      {{4000, 8000, 8000, 100}, 1},
      {{100, 200, 300}, 2},
      {{5000}, 0},
  };
  for (const Case& c : cases) {
    CMemoryArena arena;
    std::vector<void*> data;
    for (int32_t size : c.sizes) {
      arena.AddChunk(size);
      // Remembered while the chunk is the newest. Capacities alone could not tell which of two
      // 8000-byte chunks survived; the address can.
      data.push_back(arena.GetData());
      // Half of each chunk is used up, so the zero expected from GetUsed after Reset proves that
      // the count was really cleared.
      arena.Alloc(size / 2);
    }
    arena.Reset();
    EXPECT_EQ(Capacities(arena), std::vector<int32_t>{c.sizes[c.kept]});
    EXPECT_EQ(arena.GetData(), data[c.kept]);
    EXPECT_EQ(arena.GetUsed(), 0);
    // A reused arena allocates from the kept chunk.
    EXPECT_EQ(arena.Alloc(16), data[c.kept]);
  }
  CMemoryArena empty;
  empty.Reset();
  EXPECT_EQ(empty.GetChunkCount(), 0);
}

TEST(MemoryArenaTest, AlignedPiecesForRecordsThatHoldPointers) {
  struct Node {
    void* a;
    Node* b;
    int32_t c;
  };
  CMemoryArena arena;
  arena.Alloc(3);
  // With 3 bytes used, the next multiple of 8 is offset 8, so 5 bytes are skipped. 24 is the size
  // of Node where pointers take 8 bytes.
  void* p = arena.AllocAligned(24);
  EXPECT_TRUE(IsAligned(p, 8));
  EXPECT_EQ(static_cast<char*>(p) - static_cast<char*>(arena.GetData()), 8);
  arena.Alloc(1);
  EXPECT_TRUE(IsAligned(arena.AllocAligned(4, 16), 16));
  for (int i = 0; i < 1000; ++i) {
    // The 0 to 6 stray bytes vary the padding needed. A thousand records also overrun the first
    // chunk of 4004 bytes, so alignment is checked across chunk changes too.
    arena.Alloc(i % 7);
    Node* n = arena.AllocStruct<Node>();
    ASSERT_TRUE(IsAligned(n, alignof(Node)));
    EXPECT_EQ(n->a, nullptr);
    EXPECT_EQ(n->b, nullptr);
    EXPECT_EQ(n->c, 0);
  }
  // Aligning near the chunk's end stops at its capacity; the next piece
  // then comes from a new chunk.
  CMemoryArena small;
  small.AddChunk(12);
  small.Alloc(9);
  // 9 would go up to 16, past the capacity of 12, so the used count stops at 12.
  small.AlignTo(8);
  EXPECT_EQ(small.GetUsed(), 12);
  // Nothing is left, so this opens a second chunk. The 12 expected below is 9 rounded up to a
  // multiple of 4, not the capacity limit again.
  small.Alloc(9);
  small.AlignTo4();
  EXPECT_EQ(small.GetUsed(), 12);
}

TEST(MemoryArenaTest, CopiesOfTexts) {
  CMemoryArena arena;
  const char* src = "Hello";
  char* copy = arena.CopyString(src);
  EXPECT_STREQ(copy, "Hello");
  EXPECT_NE(copy, src);
  EXPECT_STREQ(arena.CopyString(nullptr), "");

  // EXPECT_EQ on char pointers compares addresses: the result must be the shared kEmptyText
  // itself, not merely some empty text.
  EXPECT_EQ(arena.CopyStringOrEmpty(nullptr), kEmptyText);
  EXPECT_EQ(arena.CopyStringOrEmpty(""), kEmptyText);
  EXPECT_STREQ(arena.CopyStringOrEmpty("x"), "x");
  arena.Alloc(1);
  EXPECT_STREQ(arena.CopyStringAligned("abcd"), "abcd");
  // "abcd" takes 5 bytes with its zero; the padding after it brings the used count back to a
  // multiple of 4.
  EXPECT_EQ(arena.GetUsed() % 4, 0);

  // The zero in the middle would expose a copy that stopped at the end of a string.
  unsigned char bytes[5] = {1, 2, 0, 4, 5};
  EXPECT_EQ(std::memcmp(arena.AllocCopy(5, bytes), bytes, 5), 0);
  arena.AllocCopyAligned(5, bytes);
  EXPECT_EQ(arena.GetUsed() % 4, 0);

  // The aligned copy left the used count at a multiple of 4, so one more byte makes it odd and the
  // wide copy has to pad.
  arena.Alloc(1);
  char16_t* wide = arena.CopyWideString(u"d\u00e9j\u00e0");
  EXPECT_TRUE(IsAligned(wide, 2));
  EXPECT_EQ(std::u16string(wide), u"d\u00e9j\u00e0");
  EXPECT_EQ(std::u16string(arena.CopyWideString(nullptr)), u"");

  // UTF-16 to UTF-8, with a surrogate pair.
  EXPECT_STREQ(arena.CopyWideAsUtf8(u"a\u00e9\u20ac\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_STREQ(arena.CopyWideAsUtf8(u""), "");

  arena.Alloc(1);
  const char16_t* widened = arena.WidenUtf8String("a\xC3\xA9");
  EXPECT_TRUE(IsAligned(widened, 2));
  EXPECT_EQ(std::u16string(widened), u"a\u00e9");
  // An invalid byte survives as the unit of the same value.
  EXPECT_EQ(std::u16string(arena.WidenUtf8String("\xC3(")), u"\u00c3(");
  EXPECT_EQ(arena.WidenUtf8String(""), EmptyWideText());
  EXPECT_EQ(arena.WidenUtf8String(nullptr), EmptyWideText());
}

TEST(MemoryArenaTest, CopyAsPackedUtf8MarksOnlyTextsThatNeedIt) {
  CMemoryArena arena;
  const char* ascii = "Plain ~ text";
  // Plain ASCII comes back as the caller's own pointer, not a copy, so it lives only as long as
  // the source does.
  EXPECT_EQ(arena.CopyAsPackedUtf8(ascii), ascii);
  EXPECT_EQ(arena.CopyAsPackedUtf8(""), std::string(""));
  EXPECT_EQ(arena.CopyAsPackedUtf8(nullptr), kEmptyText);
  // 0x7F is a 7-bit value but still gets the mark, while '~' (0x7E) above does not.
  for (const char* text : {"a\x7F", "\xC3\xA9t\xC3\xA9"}) {
    const char* packed = arena.CopyAsPackedUtf8(text);
    EXPECT_NE(packed, text);
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0xFE);
    EXPECT_STREQ(packed + 1, text);
  }
}

TEST(MemoryArenaTest, PackedTextsCopiedAndWidened) {
  // The four stored forms of "é" (and a text whose first byte needs the
  // escape), each with its UTF-16 reading.
  const std::string wideForm("\xFF\xE9\x00\x00\x00", 5);
  struct Case {
    // A std::string rather than a char pointer, so that the zero bytes inside wideForm are kept.
    std::string packed;
    std::u16string wide;
  } cases[] = {
      {"\xE9t\xE9", u"\u00e9t\u00e9"},               // plain 8-bit, read as Latin-1
      {"\xFE\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},   // UTF-8
      {wideForm, u"\u00e9"},                       // UTF-16, units at an odd address
      {"\xFD\xFEx", u"\u00fex"},                   // escaped 8-bit
  };
  CMemoryArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const char* copy = arena.CopyMarkedString(c.packed.c_str());
    // Must hold before the memcmp below, which reads that many bytes from both texts. A string
    // comparison would stop at the first zero inside the UTF-16 form.
    ASSERT_EQ(PackedTextSize(copy), PackedTextSize(c.packed.c_str()));
    EXPECT_EQ(std::memcmp(copy, c.packed.data(), static_cast<size_t>(PackedTextSize(copy))), 0);
    arena.Alloc(1);
    const char16_t* wide = arena.WidenMarkedString(c.packed.c_str());
    EXPECT_TRUE(IsAligned(wide, 2));
    EXPECT_EQ(std::u16string(wide), c.wide);
    // Sort keys of packed texts are those of their UTF-16 reading.
    uint8_t* k1 = arena.MakeSortKeyMarked(c.packed.c_str(), CMemoryArena::kSortKeyLoose);
    uint8_t* k2 = arena.MakeSortKey(c.wide.c_str(), CMemoryArena::kSortKeyLoose);
    EXPECT_EQ(CompareKeys(k1, k2), 0);
  }
  EXPECT_EQ(arena.CopyMarkedString(nullptr), kEmptyText);
  // The mark byte with no text behind it counts as empty and gives the shared text.
  EXPECT_EQ(arena.CopyMarkedString(std::string("\xFE", 2).c_str()), kEmptyText);
  EXPECT_EQ(arena.WidenMarkedString(""), EmptyWideText());
  EXPECT_EQ(static_cast<const void*>(arena.MakeSortKeyMarked(nullptr)), static_cast<const void*>(kEmptyText));
  // A long packed text is decoded off the arena; only its key stays.
  std::string longText(3000, 'q');
  EXPECT_EQ(CompareKeys(arena.MakeSortKeyMarked(longText.c_str()), arena.MakeSortKey(std::u16string(3000, u'q').c_str())), 0);
}

TEST(MemoryArenaTest, WideToAnsiTakesAsManyBytesAsTheWideText) {
  CMemoryArena arena;
  int32_t before = arena.GetUsed();
  char* ansi = arena.CopyWideToAnsi(u"Caf\u00e9 \u20ac");
  EXPECT_STREQ(ansi, "Caf\xE9 \x80");  // Windows-1252
  // Six characters and the terminating zero make 7 units of 2 bytes, 14 in all, though the
  // converted text fills only 7.
  EXPECT_EQ(arena.GetUsed() - before, 2 * 7);
  EXPECT_STREQ(arena.CopyWideToAnsi(u""), "");
}

TEST(MemoryArenaTest, CopyLowerAsciiLeavesFourBytesInFront) {
  CMemoryArena arena;
  char* block = arena.CopyLowerAscii("MiXeD \xC9 Z");
  // Only ASCII letters are lowered: the byte 0xC9 stays as it is.
  EXPECT_STREQ(block + 4, "mixed \xC9 z");
  *reinterpret_cast<int32_t*>(block) = 42;  // the caller's own word
  EXPECT_STREQ(block + 4, "mixed \xC9 z");
}

TEST(MemoryArenaTest, NodeValueThroughTheDottedPath) {
  // GetNodeValuePacked needs nothing from a node here but GetPathValueOrEmpty, so this small type
  // can take a node's place. Any path other than "A.B" gives an empty value, which would fail the
  // checks.
  struct FakeNode {
    const char* GetPathValueOrEmpty(const char* path) const { return std::strcmp(path, "A.B") == 0 ? value : ""; }
    const char* value;
  };
  CMemoryArena arena;
  FakeNode node{"caf\xC3\xA9"};
  const char* packed = arena.GetNodeValuePacked(&node, "A.B");
  EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0xFE);
  EXPECT_STREQ(packed + 1, node.value);
  FakeNode plain{"cafe"};
  // An ASCII value is the node's own pointer, so it must not be used after the node's text is
  // gone.
  EXPECT_EQ(arena.GetNodeValuePacked(&plain, "A.B"), plain.value);
}

TEST(MemoryArenaTest, SortKeysOrderTextsLikeTheLocale) {
  CMemoryArena arena;
  // No room asked and no text: the one shared empty key.
  EXPECT_EQ(static_cast<const void*>(arena.MakeSortKey(nullptr)), static_cast<const void*>(kEmptyText));
  EXPECT_EQ(static_cast<const void*>(arena.MakeSortKey(u"")), static_cast<const void*>(kEmptyText));

  const char16_t* texts[] = {u"apple", u"Apple", u"\u00e4pple", u"banana", u"Banana", u"b"};
  std::vector<uint8_t*> keys;
  for (const char16_t* t : texts) keys.push_back(arena.MakeSortKey(t));
  // Runs through both orders of each pair and each text against itself, so the keys must agree
  // with the locale on equality and on both signs.
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = 0; j < keys.size(); ++j)
      EXPECT_EQ(CompareKeys(keys[i], keys[j]), CompareTextW(texts[i], texts[j]))
          << i << " " << j;

  // The loose key disregards case and accents.
  uint8_t* a = arena.MakeSortKey(u"apple", CMemoryArena::kSortKeyLoose);
  uint8_t* b = arena.MakeSortKey(u"\u00c4PPLE", CMemoryArena::kSortKeyLoose);
  EXPECT_EQ(CompareKeys(a, b), 0);
  // apple and Apple differ under the default key, so the equality above comes from the loose
  // option.
  EXPECT_NE(CompareKeys(keys[0], keys[1]), 0);
}

TEST(MemoryArenaTest, SortKeyRoomInFrontBelongsToTheCaller) {
  CMemoryArena arena;
  for (const char16_t* text : {u"zebra", u"", static_cast<const char16_t*>(nullptr)}) {
    uint8_t* key = arena.MakeSortKey(text, 8);
    void* item = &arena;
    // memcpy because nothing here promises that key - 8 is aligned for a pointer.
    std::memcpy(key - 8, &item, sizeof item);
    void* back;
    std::memcpy(&back, key - 8, sizeof back);
    EXPECT_EQ(back, item);
    // An empty text keyed with room in front still has a key of its own.
    EXPECT_NE(static_cast<const void*>(key), static_cast<const void*>(kEmptyText));
  }
  // The key follows the room directly.
  arena.FreeAll();
  uint8_t* key = arena.MakeSortKey(u"x", 8);
  EXPECT_EQ(key - static_cast<uint8_t*>(arena.GetData()), 8);
}

TEST(MemoryArenaTest, LongSortKeysAreNotCut) {
  // A ligature that expands into a whole phrase weighs far more than four
  // bytes per unit, the room the key is first given.
  std::u16string text = u"ab";
  for (int i = 0; i < 100; ++i) text.push_back(u'\ufdfa');
  // With no buffer the call only returns the size needed, terminating zero included.
  int32_t needed = MakeSortKeyW(nullptr, 0, text.c_str());
  // Makes sure the text really outgrows the first room: 102 units and the zero give 4 * 103 = 412
  // bytes.
  ASSERT_GT(needed, 4 * static_cast<int32_t>(text.size() + 1));
  std::vector<uint8_t> expected(static_cast<size_t>(needed));
  ASSERT_EQ(MakeSortKeyW(expected.data(), needed, text.c_str()), needed);
  CMemoryArena arena;
  uint8_t* key = arena.MakeSortKey(text.c_str(), 4);
  EXPECT_EQ(std::memcmp(key, expected.data(), expected.size()), 0);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(key)) + 1, expected.size());
}

TEST(MemoryArenaTest, HandingChunksOver) {
  CMemoryArena a;
  a.Alloc(10);
  a.AddChunk(100);
  CMemoryArena b;
  b.TakeOver(a);
  EXPECT_EQ(a.GetChunkCount(), 0);
  EXPECT_EQ(b.GetChunkCount(), 2);
  a.Swap(b);
  EXPECT_EQ(a.GetChunkCount(), 2);
  // The caller now owns the chain and has to pass it to Attach or FreeChain, or it leaks.
  void* chain = a.Detach();
  EXPECT_EQ(a.GetChunkCount(), 0);
  // Gives b a chunk of its own for Attach to free; were it kept, the count below would be 3
  // instead of 2.
  b.Alloc(1);
  b.Attach(chain);  // frees b's own chunk
  EXPECT_EQ(b.GetChunkCount(), 2);
  CMemoryArena::FreeChain(b.Detach());
  EXPECT_EQ(b.GetChunkCount(), 0);
}

TEST(MemoryArenaTest, ImpossibleSizesFailCleanly) {
  CMemoryArena arena;
  EXPECT_THROW(arena.Alloc(INT32_MAX), std::bad_alloc);
  EXPECT_THROW(arena.Alloc(-1), std::bad_alloc);
  EXPECT_EQ(arena.GetChunkCount(), 0);
  arena.AddChunk(300000);
  // The request alone fits an int32_t, but the 100000 bytes added for growth take the sum past
  // INT32_MAX. The failure must leave the existing chunk in place.
  EXPECT_THROW(arena.Alloc(INT32_MAX - 100), std::bad_alloc);
  EXPECT_EQ(arena.GetChunkCount(), 1);
}

}  // namespace
