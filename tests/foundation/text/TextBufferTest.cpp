/*
 * Pins down the behaviour of TextBuffer: how its block grows, what its counted length includes,
 * how it converts between 8-bit, UTF-8 and wide text, and how it reads records, files and stored
 * blocks. A test typically builds a buffer, applies one operation and compares the counted bytes,
 * the capacity and the zero bytes after the end. Length and capacity are in bytes even for wide
 * text, and some operations count their terminator while others only write it behind the counted
 * bytes. Expected capacities are exact, so changing a growth rule means changing these numbers.
 */
#include "foundation/storage/StreamScrambler.h"
#include "foundation/text/TextBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/text/Unicode.h"
#include "platform/Bstr.h"
#include "support/Buffers.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"

namespace {

using testsupport::BytesOf;
using testsupport::WideOf;

// Prints the counted bytes as two-digit hex separated by blanks; two holds a blank, two digits and
// the terminator, which is exactly its four bytes.
std::string Hex(const TextBuffer& b) {
  std::string out;
  char two[4];
  for (int32_t i = 0; i < b.GetLength(); ++i) {
    std::snprintf(two, sizeof two, "%s%02X", i ? " " : "", b.GetBytes()[i]);
    out += two;
  }
  return out;
}

// The byte right after the counted ones (must lie inside the block).
uint8_t After(const TextBuffer& b, int32_t offset = 0) { return b.GetBytes()[b.GetLength() + offset]; }

}  // namespace

// ---------------------------------------------------------------- room and growth

TEST(TextBufferGrowth, AppendRulesAndTheirCapacities) {
  TextBuffer b;
  EXPECT_FALSE(b.HasBlock());
  b.AppendByte('a');
  EXPECT_EQ(b.GetCapacity(), 32);
  // These 31 bytes fill the block to its last counted byte, which must not yet trigger growth.
  b.AppendByteRepeated('b', 31);
  EXPECT_EQ(b.GetCapacity(), 32);
  EXPECT_EQ(b.GetLength(), 32);
  std::string forty(40, 'c');
  b.Append(forty.data(), 40);  // 40 + 2 x 32 + 32
  EXPECT_EQ(b.GetCapacity(), 136);
  EXPECT_EQ(BytesOf(b), "a" + std::string(31, 'b') + forty);

  TextBuffer n;
  // With a null source the ten bytes are counted but not filled, and the new block gets 10 + 32.
  n.Append(nullptr, 10);  // room only
  EXPECT_EQ(n.GetLength(), 10);
  EXPECT_EQ(n.GetCapacity(), 42);
  n.Append("x", 0);
  EXPECT_EQ(n.GetLength(), 10);

  TextBuffer full;
  full.Allocate(4);
  full.AppendByte('z');  // full: Append's rule, 1 + 2 x 4 + 32
  EXPECT_EQ(full.GetCapacity(), 41);

  TextBuffer w;
  w.AppendWideChar(u'x');
  // A wide character takes two bytes, so a first one asks for 2 + 32, not the flat 32 that
  // AppendByte starts with.
  EXPECT_EQ(w.GetCapacity(), 34);
  w.AppendWideChar(u'y');  // stored in place
  EXPECT_EQ(w.GetCapacity(), 34);
  EXPECT_EQ(WideOf(w), u"xy");
}

TEST(TextBufferGrowth, RoomPrimitives) {
  TextBuffer b;
  // A request for nothing allocates nothing, so the returned pointer is null.
  EXPECT_EQ(b.ResetWithCapacity(0), nullptr);
  EXPECT_FALSE(b.HasBlock());
  char* data = b.ResetWithCapacity(10);
  EXPECT_EQ(b.GetCapacity(), 10);
  EXPECT_EQ(b.ResetWithCapacity(4), data);  // large enough: kept
  EXPECT_EQ(b.GetCapacity(), 10);

  EXPECT_EQ(b.PrepareReceive(3), data);
  // The length after PrepareReceive is 1, not the 3 bytes asked for; the caller must set the real
  // length once the data has arrived.
  EXPECT_EQ(b.GetLength(), 1);
  char16_t* wide = b.PrepareReceiveWide(20);
  // The argument is in wide units, so 20 units need 40 bytes, and the block gets exactly that
  // without slack.
  EXPECT_EQ(b.GetCapacity(), 40);
  std::memcpy(wide, u"hello", 12);
  // With -1 the length is found by scanning for the zero unit, which is then counted: five letters
  // and a terminator give 12 bytes.
  b.FixWideLength(-1);
  EXPECT_EQ(b.GetLength(), 12);
  // A given count is in units without the terminator, which is added: (2 + 1) x 2 = 6 bytes.
  b.FixWideLength(2);
  EXPECT_EQ(b.GetLength(), 6);
  EXPECT_EQ(std::u16string(b.GetWideChars()), u"he");
  std::memset(wide, 'x', 40);  // no terminator at all: one is supplied in the last unit
  b.FixWideLength(-1);
  EXPECT_EQ(b.GetLength(), 40);
  EXPECT_EQ(b.GetWideChars()[19], 0);
  // A count beyond the block is cut to its 40 bytes instead of growing it.
  b.FixWideLength(1000);
  EXPECT_EQ(b.GetLength(), 40);

  TextBuffer e;
  e.EnsureRoom(5);  // no block: capacity n + 32
  EXPECT_EQ(e.GetCapacity(), 37);
  // The 37-byte block is kept and 30 bytes are counted. The next growth therefore doubles the
  // length 30, not the capacity 37.
  e.Allocate(30);
  std::memcpy(e.AppendRoom(10), "0123456789", 10);  // 10 + 2 x 30 + 32
  EXPECT_EQ(e.GetCapacity(), 102);
  // AppendRoom only hands out room; the ten bytes written there belong to the text once AddLength
  // counts them.
  e.AddLength(10);
  EXPECT_EQ(e.GetLength(), 40);
  e.SetEnd(e.GetChars() + 35);
  EXPECT_EQ(e.GetLength(), 35);
  e.AddLength(1000);  // kept inside the block
  EXPECT_EQ(e.GetLength(), 102);
  // A negative length cuts to nothing.
  e.Truncate(-5);
  EXPECT_EQ(e.GetLength(), 0);

  TextBuffer r;
  std::memcpy(r.ReserveAt(4, 2), "ab", 2);  // offset + n + 32
  EXPECT_EQ(r.GetCapacity(), 38);
  EXPECT_EQ(r.GetLength(), 6);
  EXPECT_EQ(BytesOf(r), std::string("\0\0\0\0ab", 6));  // the gap is zeroed
  // Reserving inside the counted bytes never shortens them: the range ends at 2 and the length
  // stays 6.
  r.ReserveAt(0, 2);
  EXPECT_EQ(r.GetLength(), 6);
  // The range ends at 38, equal to the capacity, and that already grows the block: 6 + 30 + 8 + 32
  // = 76.
  r.ReserveAt(30, 8);  // reaches the capacity: length + offset + n + 32
  EXPECT_EQ(r.GetCapacity(), 76);
  EXPECT_EQ(r.GetLength(), 38);
  EXPECT_EQ(BytesOf(r).substr(0, 6), std::string("\0\0\0\0ab", 6));

  // Clear drops the contents but keeps the block for reuse; Free gives the block up as well.
  r.Clear();
  EXPECT_TRUE(r.HasBlock());
  EXPECT_TRUE(r.IsEmpty());
  r.Free();
  EXPECT_FALSE(r.HasBlock());
}

TEST(TextBufferGrowth, SizesBeyond32BitsThrowBadAlloc) {
  TextBuffer b;
  b.AppendString("abc");
  // Three bytes are already counted, so the sum passes INT32_MAX although the argument alone would
  // fit.
  EXPECT_THROW(b.Append(nullptr, INT32_MAX), std::bad_alloc);
  EXPECT_THROW(b.InsertBytes(1, nullptr, INT32_MAX), std::bad_alloc);
  // The count is in units: 2^30 of them need 2^31 bytes, one more than INT32_MAX.
  EXPECT_THROW(b.AppendWideCharRepeated(u'x', INT32_MAX / 2 + 1), std::bad_alloc);
  EXPECT_THROW(b.ReserveAt(INT32_MAX, 1), std::bad_alloc);
  // The exceptions must come before anything is changed, so the old text is still whole.
  EXPECT_EQ(BytesOf(b), "abc");
}

TEST(TextBufferGrowth, BuffersBeyondOneGibibyteStillGrow) {
  // Past 1 GiB the doubling rule no longer fits 32 bits; a length that does
  // fit must still be reached (a package, a body, a written document), not
  // fail with bad_alloc. Each case holds about 3 GiB for a moment.
  constexpr int32_t kBig = (1 << 30) + (1 << 20);
  // The lambdas capture nothing and so convert to plain function pointers, which lets one loop run
  // the four growing operations.
  struct Case {
    const char* name;
    void (*grow)(TextBuffer&);
  } cases[] = {
      {"EnsureRoom", [](TextBuffer& b) { b.EnsureRoom(100); }},
      {"Append", [](TextBuffer& b) { b.Append("tail", 4); }},
      {"InsertBytes", [](TextBuffer& b) { b.InsertBytes(0, "head", 4); }},
      {"ReserveAt", [](TextBuffer& b) { b.ReserveAt(b.GetLength(), 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer b;
    // The block is filled exactly, so each operation below has to grow; twice this length is
    // 2149580800, past INT32_MAX.
    char* data = b.Allocate(kBig);
    ASSERT_EQ(b.GetCapacity(), kBig);
    data[0] = 'A';
    data[kBig - 1] = 'Z';
    ASSERT_NO_THROW(c.grow(b));
    EXPECT_EQ(b.GetCapacity(), INT32_MAX) << "the largest block, not a doubled one";
    EXPECT_GE(b.GetCapacity() - b.GetLength(), 4);
    // Inserting head at the front moves the first byte to index 4; the other three operations
    // leave it at 0.
    EXPECT_TRUE(b.GetChars()[0] == 'A' || b.GetChars()[4] == 'A');
  }
  // Beyond the largest block the documented failure stays.
  TextBuffer full;
  full.Allocate(INT32_MAX - 2);
  // Two bytes remain below INT32_MAX and four are asked for, so even the largest block cannot take
  // them.
  EXPECT_THROW(full.Append("abcd", 4), std::bad_alloc);
  EXPECT_EQ(full.GetLength(), INT32_MAX - 2);
}

// A size that wrapped around in a caller's 32-bit arithmetic arrives
// negative; room for it used to be "granted" without growing, and the
// caller then wrote past the block.
TEST(TextBufferGrowth, NegativeSizesAndPositionsOnEmptyBuffers) {
  TextBuffer empty;
  // The size has to be rejected before a first block is made, which HasBlock confirms below.
  EXPECT_THROW(empty.EnsureRoom(-1), std::bad_alloc);
  EXPECT_THROW(empty.AppendRoom(INT32_MIN), std::bad_alloc);
  EXPECT_FALSE(empty.HasBlock());
  empty.Truncate(-1);  // nothing to cut: no block is touched
  EXPECT_FALSE(empty.HasBlock());

  TextBuffer b;
  b.AppendString("abc");
  // Remembered so that the refused requests can be shown to have left the block as it was.
  const int32_t capacity = b.GetCapacity();
  EXPECT_THROW(b.EnsureRoom(-1), std::bad_alloc);
  EXPECT_THROW(b.AppendRoom(static_cast<int32_t>(2u * (INT32_MAX / 2 + 1))), std::bad_alloc);  // 2 x n wrapped
  EXPECT_THROW(b.AppendRoom(INT32_MAX - 1), std::bad_alloc);             // fits alone, not after "abc"
  EXPECT_EQ(b.GetCapacity(), capacity);
  EXPECT_EQ(BytesOf(b), "abc");
}

// ---------------------------------------------------------------- access

TEST(TextBufferAccess, CStrIsNeverNullAndAlwaysTerminated) {
  TextBuffer never;
  EXPECT_STREQ(never.CStr(), "");
  // Compares addresses: without a block the shared empty text is returned, so reading needs no
  // allocation.
  EXPECT_EQ(never.CStr(), kEmptyText);
  EXPECT_EQ(EmptyWideText()[0], 0);
  TextBuffer cleared;
  cleared.AssignString("text");
  cleared.Clear();
  EXPECT_STREQ(cleared.CStr(), "");

  // Counted bytes that fill the block exactly and are followed by garbage.
  TextBuffer full;
  char* data = full.Allocate(8);
  std::memcpy(data, "abcdefgh", 8);
  // The terminator sits in a spare byte behind the capacity, so eight counted bytes can fill an
  // eight-byte block and still read as a C string.
  EXPECT_EQ(full.GetCapacity(), 8);
  EXPECT_STREQ(full.CStr(), "abcdefgh");
  TextBuffer cut;
  cut.Append("abcdefgh", 8);
  cut.Truncate(3);
  EXPECT_STREQ(cut.CStr(), "abc");
  EXPECT_EQ(cut.GetLength(), 3);
  EXPECT_EQ(cut.GetCapacity(), 40);

  // The span has a null data pointer both without a block and with a cleared one, so callers
  // cannot tell the two apart by it.
  EXPECT_EQ(never.GetSpan().data, nullptr);
  EXPECT_EQ(cleared.GetSpan().data, nullptr);
  EXPECT_EQ(cut.GetSpan().length, 3);
  EXPECT_EQ(cut.GetDataIfAtLeast(3), cut.GetChars());
  EXPECT_EQ(cut.GetDataIfAtLeast(4), nullptr);
  // Zero bytes are trivially available, yet without a block there is no address to return.
  EXPECT_EQ(never.GetDataIfAtLeast(0), nullptr);

  TextBuffer same;
  same.Assign("abc", 3);
  EXPECT_TRUE(same.Equals(cut));
  // Equality covers the counted bytes, so a counted zero makes two buffers differ even though both
  // read as abc.
  same.AppendByte(0);
  EXPECT_FALSE(same.Equals(cut));
  // A buffer that never had a block equals one that was emptied.
  EXPECT_TRUE(never.Equals(cleared));
}

TEST(TextBufferAccess, EveryLengthChangeLeavesTheTerminator) {
  // CStr only reads, so the zero after the counted bytes must already be
  // there after whatever changed the length, even over old bytes.
  struct Case {
    const char* name;
    void (*change)(TextBuffer&);
  } cases[] = {
      {"Truncate", [](TextBuffer& b) { b.Truncate(3); }},
      {"RemoveBytes", [](TextBuffer& b) { b.RemoveBytes(2, 5); }},
      {"RemoveBytes at the end", [](TextBuffer& b) { b.RemoveBytes(10, 6); }},
      {"ReplaceBytes shorter", [](TextBuffer& b) { b.ReplaceBytes(1, 8, "xy", 2); }},
      {"AddLength back", [](TextBuffer& b) { b.AddLength(-4); }},
      {"SetEnd back", [](TextBuffer& b) { b.SetEnd(b.GetChars() + 5); }},
      {"SetEnd forward", [](TextBuffer& b) { b.SetEnd(b.GetChars() + b.GetCapacity() - 1); }},
      {"Allocate over old bytes", [](TextBuffer& b) { b.Allocate(4); }},
      {"Assign shorter", [](TextBuffer& b) { b.Assign("xyz", 3); }},
      {"AssignChar", [](TextBuffer& b) { b.AssignChar('q'); }},
      {"ReserveAt inside", [](TextBuffer& b) { b.ReserveAt(2, 1); }},
      {"ReserveAt past the end", [](TextBuffer& b) { b.ReserveAt(20, 3); }},
      {"InsertBytes", [](TextBuffer& b) { b.InsertBytes(3, "++", 2); }},
      {"Append", [](TextBuffer& b) { b.Append("tail", 4); }},
      {"AppendByte", [](TextBuffer& b) { b.AppendByte('z'); }},
      {"AppendWideChar", [](TextBuffer& b) { b.AppendWideChar(u'w'); }},
      {"AppendByteRepeated", [](TextBuffer& b) { b.AppendByteRepeated('-', 30); }},
      {"PrepareReceive", [](TextBuffer& b) { b.PrepareReceive(16); }},
      {"FixWideLength", [](TextBuffer& b) { b.FixWideLength(3); }},
      {"growing past the capacity", [](TextBuffer& b) { b.AppendByteRepeated('+', 200); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer b;
    // Forty bytes hold the sixteen letters with room to spare, so the short edits stay in the same
    // block and run over the old X bytes; only the 200-byte case must outgrow it.
    b.ResetWithCapacity(40);
    std::memset(b.GetChars(), 'X', 41);  // old bytes everywhere, spare byte included
    b.Append("abcdefghijklmnop", 16);
    // Sixteen letters and their terminator take 17 bytes; the remaining 24 of the 41 are dirtied
    // again so that a missing terminator shows.
    std::memset(b.GetChars() + 17, 'X', 24);  // past the terminator Append wrote
    c.change(b);
    // The length must stay positive so that the zero looked for next follows real text.
    ASSERT_GT(b.GetLength(), 0);
    EXPECT_EQ(After(b), 0);
  }
}

TEST(TextBufferAccess, BstrCopies) {
  TextBuffer a;
  a.AppendWideCharZ(u'A');  // "A" with its terminator counted
  Bstr s = a.ToBSTR();
  ASSERT_FALSE(s.IsNull());
  // ToBSTR copies the counted units, so a counted terminator becomes part of the string and raises
  // its length to 2.
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_EQ(s[0], u'A');
  EXPECT_EQ(s[1], 0);

  EXPECT_TRUE(TextBuffer().ToBSTR().IsNull());
  TextBuffer cleared;
  cleared.AppendByte('x');
  cleared.Clear();
  // A cleared buffer gives a null string too, although it still has a block.
  EXPECT_TRUE(cleared.ToBSTR().IsNull());

  TextBuffer t;
  t.AppendWideString(u"abcdef");
  // Positions are in units. Reversed ends are swapped and ends outside the text are clamped: 4..99
  // gives ef. A start exactly at the end, 6, gives an empty string, while a start beyond it gives
  // null.
  struct Case {
    int32_t first, last;
    bool null;
    std::u16string text;
  } cases[] = {
      {1, 3, false, u"bc"}, {3, 1, false, u"bc"}, {-5, 2, false, u"ab"}, {4, 99, false, u"ef"},
      {6, 9, false, u""},   {7, 9, true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    Bstr r = t.ToBSTRRange(c.first, c.last);
    EXPECT_EQ(r.IsNull(), c.null);
    EXPECT_EQ(std::u16string(r.View()), c.text);
  }
  EXPECT_TRUE(TextBuffer().ToBSTRRange(0, 1).IsNull());
  // A range wholly before the text is empty (it used to throw).
  EXPECT_EQ(std::u16string(t.ToBSTRRange(-5, -2).View()), u"");
  // Reversed ends before the text are handled the same way: -2..-9 is empty.
  EXPECT_EQ(std::u16string(t.ToBSTRRange(-2, -9).View()), u"");
}

// ---------------------------------------------------------------- assigning

TEST(TextBufferAssign, TerminatorsCountedOrNot) {
  TextBuffer b;
  b.AssignString("abc");
  EXPECT_EQ(b.GetLength(), 4);
  EXPECT_EQ(BytesOf(b), std::string("abc\0", 4));
  // An empty string leaves length 0, not 1: the terminator is counted only when there is text
  // before it.
  b.AssignString("");
  EXPECT_EQ(b.GetLength(), 0);
  b.AssignString(nullptr);
  EXPECT_EQ(b.GetLength(), 0);

  // This variant does not count the terminator: three mark bytes and two letters make the length
  // 5, and the zero stands behind them.
  b.AssignStringBom("hi", true);
  EXPECT_EQ(Hex(b), "EF BB BF 68 69");
  EXPECT_EQ(After(b), 0);
  b.AssignStringBom("hi", false);
  EXPECT_EQ(BytesOf(b), "hi");

  b.AssignChar('q');
  EXPECT_EQ(BytesOf(b), "q");
  b.AssignWideChar(u'\x263A');
  EXPECT_EQ(b.GetLength(), 2);
  EXPECT_EQ(b.GetWideChars()[0], u'\x263A');
  EXPECT_EQ(b.GetWideChars()[1], 0);

  // The four padding zeros are written but not counted, so the length stays 3 while the block must
  // hold at least 7.
  b.AssignPadded("xyz", 3, 4);
  EXPECT_EQ(BytesOf(b), "xyz");
  EXPECT_GE(b.GetCapacity(), 7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(After(b, i), 0);

  TextBuffer other;
  other.Assign("ab", 2);
  TextBuffer copy;
  // Two zero bytes follow the copy, enough to end it when it is read as wide text, and neither is
  // counted.
  copy.CopyWideTerminated(other);
  EXPECT_EQ(BytesOf(copy), "ab");
  EXPECT_EQ(After(copy), 0);
  EXPECT_EQ(After(copy, 1), 0);
  TextBuffer empty;
  copy.CopyWideTerminated(empty);
  EXPECT_EQ(copy.GetLength(), 0);
  EXPECT_EQ(copy.GetWideChars()[0], 0);
  TextBuffer fresh;
  // Even an empty source has to produce a block, since a wide terminator needs somewhere to stand.
  fresh.CopyWideTerminated(empty);
  ASSERT_TRUE(fresh.HasBlock());
  EXPECT_EQ(fresh.GetWideChars()[0], 0);

  copy.CopyFrom(other);
  EXPECT_TRUE(copy.Equals(other));
  // Copying onto itself must not clear the target first, as that would lose the source.
  copy.CopyFrom(copy);
  EXPECT_EQ(BytesOf(copy), "ab");
  copy.CopyFrom(empty);
  EXPECT_EQ(copy.GetLength(), 0);

  TextBuffer taken;
  // The block itself changes hands, which leaves the source without one; taking over from itself
  // has to be a no-op.
  taken.TakeOver(other);
  EXPECT_FALSE(other.HasBlock());
  EXPECT_EQ(BytesOf(taken), "ab");
  taken.TakeOver(taken);
  EXPECT_EQ(BytesOf(taken), "ab");
}

TEST(TextBufferAssign, SourcesInsideTheBufferItself) {
  TextBuffer b;
  b.Assign("0123456789", 10);
  // Source and destination overlap here: five bytes from offset 2 move to the start of the same
  // block.
  b.Assign(b.GetChars() + 2, 5);
  EXPECT_EQ(BytesOf(b), "23456");
  b.AppendBuffer(b);  // grows: the old bytes are read before the old block goes
  EXPECT_EQ(BytesOf(b), "2345623456");
  b.Append(b.GetChars(), 4);
  EXPECT_EQ(BytesOf(b), "23456234562345");
  b.InsertBytes(0, b.GetChars() + 5, 3);
  EXPECT_EQ(BytesOf(b), "23423456234562345");
  // Replacing 2 bytes with 6 shifts the tail by 4, and the source lies in that tail, so it has to
  // be read as it was before the shift.
  b.ReplaceBytes(0, 2, b.GetChars() + 2, 6);
  EXPECT_EQ(BytesOf(b), "423456423456234562345");
  b.AssignPadded(b.GetChars() + 1, 3, 100);  // grows
  EXPECT_EQ(BytesOf(b), "234");
  // The mark pushes the text three bytes forward over its own source, so the letters must be saved
  // or moved before the mark is written.
  b.AssignStringBom(b.CStr(), true);
  EXPECT_EQ(BytesOf(b), "\xEF\xBB\xBF" "234");

  TextBuffer w;
  w.SetFromWideAsUtf8(u"abc");
  w.AppendLatin1AsWide(w.CStr());
  // The first text counts its terminator, 4 bytes, and its three letters are appended as six
  // bytes; the source ends at that old terminator, so the new bytes are not read back.
  EXPECT_EQ(w.GetLength(), 4 + 6);
  TextBuffer u;
  u.AppendWideString(u"h\xE9");
  u.TerminateWide();
  // The wide source is converted inside its own buffer, so the result must not overwrite units
  // still to be read.
  EXPECT_STREQ(u.SetFromWideAsUtf8(u.GetWideChars()), "h\xC3\xA9");
}

// ---------------------------------------------------------------- editing

TEST(TextBufferEdit, InsertRemoveReplace) {
  TextBuffer b;
  b.InsertBytes(0, "abc", 3);  // no block: capacity n + 32
  EXPECT_EQ(b.GetCapacity(), 35);
  b.InsertBytes(1, "XY", 2);
  EXPECT_EQ(BytesOf(b), "aXYbc");
  b.InsertBytes(99, "!", 1);  // a position past the end appends
  b.InsertBytes(-3, "<", 1);
  EXPECT_EQ(BytesOf(b), "<aXYbc!");
  // A null source opens a gap of two counted bytes and leaves filling it to the caller: 7 + 2 = 9.
  b.InsertBytes(2, nullptr, 2);
  EXPECT_EQ(b.GetLength(), 9);
  b.RemoveBytes(2, 2);
  EXPECT_EQ(BytesOf(b), "<aXYbc!");
  // A removal that runs past the end stops there.
  b.RemoveBytes(5, 99);
  EXPECT_EQ(BytesOf(b), "<aXYb");
  // Unlike an insertion, a removal does not clamp its start: a position before or beyond the text
  // removes nothing.
  b.RemoveBytes(-1, 2);
  b.RemoveBytes(9, 2);
  EXPECT_EQ(BytesOf(b), "<aXYb");
  b.PrependByte('1');
  b.PrependBytes("23", 2);
  EXPECT_EQ(BytesOf(b), "231<aXYb");

  // The three replacements cover a longer, a shorter and an equally long text, so the tail moves
  // right, moves left and stays.
  b.ReplaceBytes(3, 1, "[[[", 3);
  EXPECT_EQ(BytesOf(b), "231[[[aXYb");
  b.ReplaceBytes(3, 4, "-", 1);
  EXPECT_EQ(BytesOf(b), "231-XYb");
  b.ReplaceBytes(0, 3, "ABC", 3);
  EXPECT_EQ(BytesOf(b), "ABC-XYb");

  TextBuffer full;
  full.Allocate(4);
  std::memcpy(full.GetChars(), "abcd", 4);
  full.InsertBytes(2, "--", 2);  // full: 2 + 2 x 4 + 32
  EXPECT_EQ(full.GetCapacity(), 42);
  EXPECT_EQ(BytesOf(full), "ab--cd");

  TextBuffer w;
  w.AppendWideString(u"ab");
  // Both prepends work on wide text, adding one two-byte unit each in front of what is there.
  w.PrependTab();
  w.PrependWideChar(u'>');
  EXPECT_EQ(WideOf(w), u">\tab");
}

TEST(TextBufferEdit, ReplaceElementText) {
  TextBuffer b;
  b.AssignString("<a><title>Old</title></a>");
  b.ReplaceElementText("title", "New text");
  EXPECT_STREQ(b.CStr(), "<a><title>New text</title></a>");
  // Thirty visible characters and the terminator make 31.
  EXPECT_EQ(b.GetLength(), 31);  // the counted terminator stays counted
  b.ReplaceElementText("missing", "x");
  // The text of an element ends at the next tag, whichever that is. For a it is empty, as title
  // follows at once, so replacing it with nothing leaves the nested element alone.
  b.ReplaceElementText("a", "");  // up to the next '<'
  EXPECT_STREQ(b.CStr(), "<a><title>New text</title></a>");
  b.ReplaceElementTextWide("title", u"Caf\xE9 \x263A");
  EXPECT_STREQ(b.CStr(), "<a><title>Caf\xC3\xA9 \xE2\x98\xBA</title></a>");

  TextBuffer open;
  open.AppendString("<x>no end");
  // No tag follows the text, so its end is unknown and the buffer stays as it is.
  open.ReplaceElementText("x", "y");
  EXPECT_EQ(BytesOf(open), "<x>no end");
}

// ---------------------------------------------------------------- appending

TEST(TextBufferAppend, NumbersAndPackedIntegers) {
  TextBuffer b;
  // Integers are stored low byte first whatever their sign; -2 becomes FE FF FF FF.
  b.AppendInt32(0x12345678);
  b.AppendInt32(-2);
  EXPECT_EQ(Hex(b), "78 56 34 12 FE FF FF FF");

  // The top bits of the first byte give the size: none set is one byte up to 63, 0x40 is two bytes
  // up to 16383, and 0x80 is four bytes, high byte first. So 64 is stored as 0x4000 + 0x40, which
  // is 40 40, and 16384 as 80 00 40 00.
  struct Case {
    uint32_t value;
    const char* hex;
  } cases[] = {
      {0, "00"},          {63, "3F"},          {64, "40 40"},           {16383, "7F FF"},
      {16384, "80 00 40 00"}, {0x7FFFFFFF, "FF FF FF FF"}, {0x01020304, "81 02 03 04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TextBuffer p;
    int32_t length = p.AppendPackedInt(c.value);
    EXPECT_EQ(length, p.GetLength());
    EXPECT_EQ(Hex(p), c.hex);
    int32_t cursor = 0;
    // A preset of 99 shows that the value is really written, and that a failed read later sets it
    // to zero.
    uint32_t value = 99;
    EXPECT_TRUE(p.ReadPackedInt(cursor, value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(cursor, p.GetLength());
    EXPECT_FALSE(p.ReadPackedInt(cursor, value));  // at the end
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(cursor, p.GetLength());
    if (p.GetLength() > 1) {
      p.Truncate(p.GetLength() - 1);  // a cut form uses nothing
      cursor = 0;
      EXPECT_FALSE(p.ReadPackedInt(cursor, value));
      EXPECT_EQ(cursor, 0);
      EXPECT_EQ(value, 0u);
    }
  }
  TextBuffer big;
  // The four-byte form uses its top bit as a flag, leaving 31 bits for the value; a larger one is
  // refused with -1 and nothing is appended.
  EXPECT_EQ(big.AppendPackedInt(0x80000000u), -1);
  EXPECT_EQ(big.GetLength(), 0);
  int32_t cursor = 0;
  uint32_t value = 5;
  EXPECT_FALSE(TextBuffer().ReadPackedInt(cursor, value));
  EXPECT_EQ(value, 0u);
  cursor = -1;
  EXPECT_FALSE(b.ReadPackedInt(cursor, value));
}

TEST(TextBufferAppend, EightBitAndWideTexts) {
  TextBuffer b;
  b.AppendString("ab");
  b.AppendString(nullptr);
  b.AppendStringZ("cd");
  EXPECT_EQ(BytesOf(b), std::string("abcd\0", 5));
  // TerminateNarrow writes a zero behind the text without counting it, so the length is still 5.
  EXPECT_EQ(b.TerminateNarrow(), 5);
  EXPECT_EQ(After(b), 0);
  b.Clear();
  b.AppendByteRepeated('-', 3);
  EXPECT_EQ(BytesOf(b), "---");
  b.AppendByteRepeated('-', -3);
  // CStrTerminated does count its zero, which is why the length goes from 3 to 4; the negative
  // repeat count before it added nothing.
  EXPECT_EQ(b.CStrTerminated(), b.GetChars());
  EXPECT_EQ(BytesOf(b), std::string("---\0", 4));
  char* z = b.ResetTerminated();
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(b.GetLength(), 0);
  TextBuffer fresh;
  EXPECT_EQ(fresh.ResetTerminated()[0], 0);
  // The single byte is for the terminator, which ResetTerminated writes but does not count.
  EXPECT_EQ(fresh.GetCapacity(), 1);

  TextBuffer w;
  w.AppendWideString(u"ab");
  w.AppendWideString(nullptr);
  w.AppendWideStringN(u"cdef", 2);
  // The count is an upper limit: copying also stops at the terminator, so only g is added.
  w.AppendWideStringN(u"g", 5);
  w.AppendWideCharRepeated(u'.', 2);
  w.AppendWideCharZ(u'!');
  EXPECT_EQ(WideOf(w), std::u16string(u"abcdg..!\0", 9));
  w.Clear();
  w.AppendWideChar(u'x');
  w.TerminateWide();
  EXPECT_EQ(w.GetLength(), 2);
  EXPECT_EQ(After(w), 0);
  EXPECT_EQ(After(w, 1), 0);
  // In contrast to TerminateWide, this counts the two zero bytes, 2 + 2 = 4, and returns the start
  // of the whole text.
  char16_t* text = w.AppendWideTerminator();
  EXPECT_EQ(w.GetLength(), 4);
  EXPECT_EQ(std::u16string(text), u"x");

  TextBuffer l;
  // Each byte becomes the unit of the same value, so no decoding can fail.
  l.AppendLatin1AsWide("A\xE9\xFF");
  EXPECT_EQ(WideOf(l), u"A\xE9\xFF");
  EXPECT_EQ(After(l), 0);
  EXPECT_EQ(After(l, 1), 0);
}

TEST(TextBufferAppend, Utf8Conversions) {
  TextBuffer w;
  w.AppendUtf8AsWide("Caf\xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(WideOf(w), u"Caf\xE9 \xD83D\xDE00");
  EXPECT_EQ(After(w), 0);
  w.Clear();
  w.AppendUtf8AsWide("\xC3\x28");  // a bad sequence survives as Latin-1
  EXPECT_EQ(WideOf(w), u"\xC3\x28");
  w.Clear();
  const char* text = "abc\xE2\x82\xAC-rest";
  // The end pointer is exclusive: offsets 1 to 5 hold b, c and the three bytes of the euro sign,
  // which become three units.
  w.AppendRangeAsWide(text + 1, text + 6);
  EXPECT_EQ(WideOf(w), u"bc\x20AC");
  EXPECT_EQ(After(w), 0);
  w.AppendRangeAsWide(text + 3, text + 3);
  EXPECT_EQ(w.GetLength(), 6);

  // After an odd number of bytes the units go in byte-wise (the stores were
  // misaligned).
  TextBuffer odd;
  // One byte ahead of the wide text puts its units on odd offsets, where writing through a
  // char16_t pointer would be misaligned.
  odd.AppendByte('x');
  odd.AppendUtf8AsWide("\xC3\xA9z");
  EXPECT_EQ(Hex(odd), "78 E9 00 7A 00");
  EXPECT_EQ(After(odd), 0);
  odd.AppendRangeAsWide(text + 3, text + 6);
  EXPECT_EQ(Hex(odd), "78 E9 00 7A 00 AC 20");

  TextBuffer u;
  // The last two units are a surrogate pair and must be joined into one four-byte sequence, not
  // encoded separately.
  u.AppendWideAsUtf8Z(u"\xE9\x263A\xD83D\xDE00");
  EXPECT_EQ(Hex(u), "C3 A9 E2 98 BA F0 9F 98 80 00");
  EXPECT_STREQ(u.SetFromWideAsUtf8(u"x"), "x");
  EXPECT_EQ(u.GetLength(), 2);
  // Null is treated as empty text: the result is still a readable string whose one counted byte is
  // the terminator.
  EXPECT_STREQ(u.SetFromWideAsUtf8(nullptr), "");
  EXPECT_EQ(u.GetLength(), 1);
}

// ---------------------------------------------------------------- records and cursors

TEST(TextBufferRecords, LengthPrefixedRoundTrip) {
  TextBuffer record;
  TextBuffer name;
  name.AssignString("Name");  // terminator counted: count 4
  TextBuffer empty;
  TextBuffer big;
  big.AppendByteRepeated('z', 300);
  big.AppendByte(0);
  // The stored count leaves out the last byte, the terminator, so Name takes one count byte and
  // four letters; an empty buffer is a single zero count.
  record.AppendLengthPrefixed(name);
  record.AppendLengthPrefixed(empty);
  record.AppendLengthPrefixed(big);
  EXPECT_EQ(Hex(record).substr(0, 18), "04 4E 61 6D 65 00 ");
  // The count 300 exceeds 63 and takes the two-byte form, hence the 2 before the 300 letters.
  EXPECT_EQ(record.GetLength(), 1 + 4 + 1 + 2 + 300);

  int32_t cursor = 0;
  TextBuffer out;
  ASSERT_TRUE(record.ReadLengthPrefixed(cursor, out));
  // Reading puts back the terminator that was not stored and counts it, so the buffer equals the
  // one written.
  EXPECT_EQ(BytesOf(out), std::string("Name\0", 5));
  ASSERT_TRUE(record.ReadLengthPrefixed(cursor, out));
  EXPECT_EQ(out.GetLength(), 0);
  ASSERT_TRUE(record.ReadLengthPrefixedWide(cursor, out));
  // The wide reader leaves the terminator out of the length and writes two zero bytes behind the
  // data instead.
  EXPECT_EQ(out.GetLength(), 300);
  EXPECT_EQ(After(out), 0);
  EXPECT_EQ(After(out, 1), 0);
  EXPECT_EQ(cursor, record.GetLength());
  EXPECT_FALSE(record.ReadLengthPrefixed(cursor, out));
  EXPECT_EQ(out.GetLength(), 0);

  // A record read into the buffer that holds it.
  cursor = 0;
  // The output replaces the record being read, so the count and the bytes have to be taken before
  // the buffer changes.
  ASSERT_TRUE(record.ReadLengthPrefixed(cursor, record));
  EXPECT_STREQ(record.CStr(), "Name");

  // Self-prefixing reads the own bytes before they move.
  TextBuffer self;
  self.AssignString("abc");
  // The count excludes the terminator: 3 and abc follow the four bytes already there, eight in
  // all.
  self.AppendLengthPrefixed(self);
  EXPECT_EQ(BytesOf(self), std::string("abc\0\x03" "abc", 8));
}

TEST(TextBufferRecords, CountsBeyondTheDataFailCleanly) {
  // Each input promises more than it holds. FF FF FF FF decodes to 0x7FFFFFFF, and 81 announces
  // the four-byte form but only two bytes are there.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one-byte count past the end", std::string("\x05" "abc", 4)},
      {"four-byte count of 2 GiB", std::string("\xFF\xFF\xFF\xFF" "a", 5)},
      {"cut count", std::string("\x81\x00", 2)},
      {"no bytes", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer b;
    b.Assign(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    TextBuffer out;
    // Old text in the output shows that a failed read empties it, while the cursor stays so the
    // caller can tell where it failed.
    out.AssignString("previous");
    int32_t cursor = 0;
    EXPECT_FALSE(b.ReadLengthPrefixed(cursor, out));
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(out.GetLength(), 0);
    out.AssignString("previous");
    EXPECT_FALSE(b.ReadLengthPrefixedWide(cursor, out));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(cursor, 0);
  }

  TextBuffer b;
  b.Assign("abcdef", 6);
  char dst[8] = {};
  int32_t cursor = 4;
  EXPECT_TRUE(b.ReadBytes(cursor, dst, 0));
  // Two bytes remain after offset 4 and three are wanted: the read fails as a whole and the cursor
  // does not move.
  EXPECT_FALSE(b.ReadBytes(cursor, dst, 3));
  EXPECT_EQ(cursor, 4);
  EXPECT_TRUE(b.ReadBytes(cursor, dst, 2));
  EXPECT_EQ(std::string(dst), "ef");
  EXPECT_EQ(cursor, 6);
  cursor = -1;
  EXPECT_FALSE(b.ReadBytes(cursor, dst, 1));
  cursor = 0;
  EXPECT_FALSE(b.ReadBytes(cursor, dst, -1));
  EXPECT_FALSE(TextBuffer().ReadBytes(cursor, dst, 1));
}

TEST(TextBufferRecords, StringListCursorWalksToTheEmptyString) {
  TextBuffer list;
  list.AppendStringZ("one");
  list.AppendStringZ("two");
  // An empty string adds a lone terminator, which is what marks the end of the list.
  list.AppendStringZ("");
  StringListCursor cursor{&list, 0};
  EXPECT_STREQ(cursor.Next(), "one");
  EXPECT_STREQ(cursor.Next(), "two");
  EXPECT_STREQ(cursor.Next(), "");
  EXPECT_STREQ(cursor.Next(), "");  // stays at the end

  TextBuffer cut;  // the last string lacks its terminator
  cut.Append("ab\0cd", 5);
  StringListCursor c2{&cut, 0};
  EXPECT_STREQ(c2.Next(), "ab");
  // The final string can still be read because an uncounted zero always follows the counted bytes.
  EXPECT_STREQ(c2.Next(), "cd");
  EXPECT_STREQ(c2.Next(), "");

  TextBuffer none;
  StringListCursor c3{&none, 0};
  // Without a block there is no string to point at, so the result is null and not the empty text.
  EXPECT_EQ(c3.Next(), nullptr);
}

// ---------------------------------------------------------------- files

TEST(TextBufferFiles, LoadFromFile) {
  testsupport::TempDir dir;
  TextBuffer b;
  // Old text is loaded first so that the failures below can be seen to empty the buffer and not
  // leave it behind.
  b.AssignString("old");

  EXPECT_EQ(b.LoadFromFile((dir / "missing.txt").c_str(), false), 2u);
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.LoadFromFile((dir / "no/such/folder.txt").c_str(), false), 2u);
  // A folder is reported as 5, the same result as a file without read permission further down.
  EXPECT_EQ(b.LoadFromFile(dir.path().c_str(), false), 5u);  // a folder
  testsupport::WriteFile(dir / "file", "x");
  EXPECT_EQ(b.LoadFromFile((dir / "file/below").c_str(), false), 2u);  // ENOTDIR: path not found, reported as 2

  testsupport::WriteFile(dir / "empty", "");
  b.AssignString("old");
  EXPECT_EQ(b.LoadFromFile((dir / "empty").c_str(), true), 0u);
  EXPECT_EQ(b.GetLength(), 0);

  // The appended byte 0x1A is Ctrl-Z; the flag of LoadFromFile decides whether such a last byte is
  // dropped.
  std::string content = testsupport::RandomBytes(5000, 7) + "\x1A";
  testsupport::WriteFile(dir / "data", content);
  ASSERT_EQ(b.LoadFromFile((dir / "data").c_str(), false), 0u);
  EXPECT_EQ(BytesOf(b), content);
  // The block is sized to the file plus two zero bytes, 5001 + 2, so the content can be read as
  // wide text too.
  EXPECT_EQ(b.GetCapacity(), 5003);
  EXPECT_EQ(After(b), 0);
  EXPECT_EQ(After(b, 1), 0);
  ASSERT_EQ(b.LoadFromFile((dir / "data").c_str(), true), 0u);
  EXPECT_EQ(b.GetLength(), 5000);
  EXPECT_EQ(After(b), 0);
  EXPECT_EQ(After(b, 1), 0);

  // With the flag, a file holding nothing but the mark loads as empty; without it the byte is
  // content.
  testsupport::WriteFile(dir / "ctrlz", "\x1A");
  ASSERT_EQ(b.LoadFromFile((dir / "ctrlz").c_str(), true), 0u);
  EXPECT_EQ(b.GetLength(), 0);
  ASSERT_EQ(b.LoadFromFile((dir / "ctrlz").c_str(), false), 0u);
  EXPECT_EQ(b.GetLength(), 1);

  // Root can read a file whatever its mode bits say, so the refusal can only be seen as another
  // user.
  if (geteuid() != 0) {
    testsupport::WriteFile(dir / "locked", "secret");
    chmod((dir / "locked").c_str(), 0);
    EXPECT_EQ(b.LoadFromFile((dir / "locked").c_str(), false), 5u);
  }
}

TEST(TextBufferFiles, FilesOfTwoGibibytesAreRefused) {
  testsupport::TempDir dir;
  std::string path = dir / "sparse";
  testsupport::WriteFile(path, "");
  // The first size is one past INT32_MAX. The second would become 10 if cut to 32 bits, so the
  // size must be compared before it is narrowed.
  for (off_t size : {off_t{1} << 31, (off_t{1} << 32) + 10}) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);  // sparse: no disk used
    TextBuffer b;
    b.AssignString("old");
    EXPECT_EQ(b.LoadFromFile(path.c_str(), false), 8u) << size;
    EXPECT_EQ(b.GetLength(), 0);
  }
}

TEST(TextBufferFiles, SaveToFileCreatesFoldersAndMatchesTheBytes) {
  testsupport::TempDir dir;
  TextBuffer b;
  std::string content = testsupport::RandomBytes(100000, 3);
  b.Assign(content.data(), static_cast<int32_t>(content.size()));
  std::string path = dir / "new/deeper/out.bin";
  // The folders new and deeper do not exist yet; saving has to create them.
  ASSERT_EQ(b.SaveToFile(path.c_str()), 0u);
  testsupport::WriteFile(dir / "expected", content);
  // The comparison is made by md5sum, so it does not depend on this program reading the file back.
  auto md5 = testsupport::RunCommand("md5sum " + testsupport::ShellQuote(path) + " " +
                                     testsupport::ShellQuote(dir / "expected"));
  ASSERT_EQ(md5.exitCode, 0);
  // Each output line is 32 digits, two separator characters, the path and a newline; the exact
  // size shows that both files were listed and no name was escaped.
  ASSERT_EQ(md5.output.size(), 2 * (32 + 2) + path.size() + (dir / "expected").size() + 2);
  EXPECT_EQ(md5.output.substr(0, 32), md5.output.substr(md5.output.find('\n') + 1, 32));

  // The earlier file has 100000 bytes, so anything beyond the six new ones would show that it was
  // not cut.
  b.AssignString("short");  // replaces the longer file whole
  ASSERT_EQ(b.SaveToFile(path.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), std::string("short\0", 6));
  TextBuffer empty;
  ASSERT_EQ(empty.SaveToFile(path.c_str()), 0u);
  EXPECT_EQ(testsupport::ReadFile(path), "");

  testsupport::WriteFile(dir / "plain", "x");
  // A plain file stands where a folder is needed, so the parent cannot be created and the result
  // is 3.
  EXPECT_EQ(b.SaveToFile((dir / "plain/below.txt").c_str()), 3u);
  EXPECT_EQ(b.SaveToFile(dir.path().c_str()), 5u);
}

TEST(TextBufferFiles, LoadFromFileAnsiPathConvertsThePath) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "caf\xC3\xA9.txt", "content");  // the native name is UTF-8
  TextBuffer b;
  // Byte 0xE9 is not valid UTF-8 on its own; the file is found only if the path is converted to C3
  // A9 before opening.
  std::string ansi = dir / "caf\xE9.txt";  // Windows-1252
  ASSERT_EQ(b.LoadFromFileAnsiPath(ansi.c_str()), 0u);
  EXPECT_EQ(BytesOf(b), "content");
  testsupport::WriteFile(dir / "z.txt", "ab\x1A");
  ASSERT_EQ(b.LoadFromFileAnsiPath((dir / "z.txt").c_str()), 0u);
  EXPECT_EQ(b.GetLength(), 3);  // no Ctrl-Z rule
  EXPECT_EQ(b.LoadFromFileAnsiPath(nullptr), 2u);
}

// ---------------------------------------------------------------- stored blocks

namespace {

// A stored block's 32-bit size word.
std::string Le32(int32_t v) { return testsupport::Le32Bytes(static_cast<uint32_t>(v)); }

// Compressed by python's zlib, not by the code under test.
std::string PythonCompress(const std::string& text) {
  // The text passes through a file and a redirect, so its size and contents never meet the shell's
  // quoting rules.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in", text);
  auto r = testsupport::RunCommand(
      "python3 -c 'import zlib,sys; sys.stdout.buffer.write(zlib.compress(sys.stdin.buffer.read()))' < " +
      testsupport::ShellQuote(dir / "in"));
  EXPECT_EQ(r.exitCode, 0);
  return r.output;
}

// Takes the bytes by value so that a joined temporary lives until the call returns; key says
// whether a key byte precedes the size word.
bool Load(TextBuffer& b, std::string stored, bool key, size_t* consumed = nullptr) {
  return b.LoadStoredBlock(reinterpret_cast<uint8_t*>(stored.data()), stored.size(), key, consumed);
}

}  // namespace

TEST(TextBufferStoredBlock, PlainAndCompressedBlocks) {
  TextBuffer b;
  size_t consumed = 0;
  // A negative size word means plain bytes: -5 announces five. Consumed covers the word and the
  // data, 4 + 5 = 9, and leaves the trailing bytes to the caller.
  ASSERT_TRUE(Load(b, Le32(-5) + "hello" + "trailing", false, &consumed));
  EXPECT_EQ(BytesOf(b), "hello");
  EXPECT_EQ(After(b), 0);
  EXPECT_EQ(consumed, 9u);
  ASSERT_TRUE(Load(b, std::string("\x07", 1) + Le32(-2) + "hi", true, &consumed));  // a key does not touch plain bytes
  EXPECT_EQ(BytesOf(b), "hi");
  EXPECT_EQ(consumed, 7u);
  // A zero size word is a complete empty block with no second size after it.
  ASSERT_TRUE(Load(b, Le32(0), false, &consumed));
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_STREQ(b.CStr(), "");

  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  std::string packed = PythonCompress(text);
  ASSERT_FALSE(packed.empty());
  // A positive size word is the expanded size; the packed size and the zlib stream follow it.
  std::string stored = Le32(static_cast<int32_t>(text.size())) + Le32(static_cast<int32_t>(packed.size())) + packed;
  ASSERT_TRUE(Load(b, stored + "next", false, &consumed));
  EXPECT_EQ(BytesOf(b), text);
  EXPECT_EQ(After(b), 0);
  EXPECT_EQ(consumed, stored.size());
  ASSERT_TRUE(Load(b, std::string(1, '\0') + stored, true, &consumed));
  EXPECT_EQ(consumed, stored.size() + 1);
  EXPECT_EQ(BytesOf(b), text);

  // A keyed block holds the compressed bytes scrambled with that key.
  std::string scrambled = packed;
  // Scrambling works in place, so it runs on a copy and the packed bytes remain for the
  // comparison.
  int32_t key = ScrambleBlock(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 5);
  ASSERT_EQ(key, 5);
  // Without a real difference the load below would succeed even if the key were ignored.
  ASSERT_NE(scrambled, packed);
  ASSERT_TRUE(Load(b, std::string(1, static_cast<char>(key)) + Le32(static_cast<int32_t>(text.size())) +
                          Le32(static_cast<int32_t>(scrambled.size())) + scrambled,
                   true, &consumed));
  EXPECT_EQ(BytesOf(b), text);
}

TEST(TextBufferStoredBlock, AKeyedRecordLoadsAgainFromTheSameBytes) {
  // The caller's bytes are read, never unscrambled in place: a record kept
  // in memory (an undo snapshot, a mapped file) loads as often as asked.
  std::string text;
  for (int i = 0; i < 500; ++i) text += "entry " + std::to_string(i) + "\n";
  std::string packed = PythonCompress(text);
  std::string scrambled = packed;
  ASSERT_EQ(ScrambleBlock(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size(), 3), 3);
  const std::string record = std::string(1, '\x03') + Le32(static_cast<int32_t>(text.size())) +
                             Le32(static_cast<int32_t>(scrambled.size())) + scrambled;
  std::string bytes = record;
  // The second pass uses the very bytes of the first; unscrambling in place would leave it a
  // damaged stream.
  for (int pass = 0; pass < 2; ++pass) {
    TextBuffer b;
    size_t consumed = 0;
    ASSERT_TRUE(b.LoadStoredBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true, &consumed))
        << "pass " << pass;
    EXPECT_EQ(BytesOf(b), text);
    EXPECT_EQ(consumed, record.size());
    EXPECT_TRUE(bytes == record) << "the input is left as it was";
  }
}

TEST(TextBufferStoredBlock, BadBlocksFailWithoutOverreadingOrAllocating) {
  std::string text(5000, 'a');
  std::string packed = PythonCompress(text);
  std::string sizes = Le32(5000) + Le32(static_cast<int32_t>(packed.size()));
  // The rows fall into two groups. Headers whose sizes cannot be true are refused up front, such
  // as ten packed bytes claiming almost 2 GiB; the others look plausible and fail only while the
  // stream is expanded.
  struct Case {
    const char* name;
    std::string stored;
    bool key;
    bool keepsOldContents;  // a rejected header leaves the buffer alone
  } cases[] = {
      {"plain size with a reserved bit", Le32(-0x01000005) + "hello", false, true},
      {"plain size beyond the bytes", Le32(-50) + "hello", false, true},
      {"plain size of 2 GiB", Le32(INT32_MIN) + "x", false, true},
      {"cut header", std::string("\xFB\xFF", 2), false, true},
      {"missing key byte", std::string(), true, true},
      {"packed size beyond the bytes", Le32(5000) + Le32(100000) + packed, false, true},
      {"packed size zero", Le32(5000) + Le32(0), false, true},
      {"negative packed size", Le32(5000) + Le32(-3) + packed, false, true},
      {"expanded size no deflate can reach", Le32(0x7FFFFFF0) + Le32(10) + packed.substr(0, 10), false, true},
      {"unknown scramble key", std::string("\x0C", 1) + sizes + packed, true, true},
      {"expanded size too small", Le32(4999) + Le32(static_cast<int32_t>(packed.size())) + packed, false, false},
      {"expanded size too large", Le32(5001) + Le32(static_cast<int32_t>(packed.size())) + packed, false, false},
      {"corrupt stream", sizes + std::string(packed.size(), '\x55'), false, false},
      {"cut stream", Le32(5000) + Le32(static_cast<int32_t>(packed.size() - 3)) + packed.substr(0, packed.size() - 3),
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer b;
    b.AssignString("old");
    // A nonzero preset shows that failure resets the count to zero.
    size_t consumed = 99;
    EXPECT_FALSE(Load(b, c.stored, c.key, &consumed));
    EXPECT_EQ(consumed, 0u);
    // Expansion writes into the buffer, so a failure at that stage has already lost the old text
    // and ends with an empty buffer.
    if (c.keepsOldContents) {
      EXPECT_STREQ(b.CStr(), "old");
    } else {
      EXPECT_EQ(b.GetLength(), 0);
    }
  }
  TextBuffer b;
  // A null pointer is refused even with a nonzero size, and the consumed argument may be left out.
  EXPECT_FALSE(b.LoadStoredBlock(nullptr, 10, false));
}

// Reading the program's built-in resources into a buffer waits for a caller:
// until one needs it, no declaration promises an operation that is not there
// (a call would compile and then fail to link).
template <class Buffer>
concept LoadsResourceText = requires(Buffer& b) { b.LoadResourceText("name", "type", 0u); };
TEST(TextBufferFiles, NoResourceLoaderIsDeclaredWithoutADefinition) {
  // Evaluated while compiling: declaring a LoadResourceText that takes these arguments stops the
  // build here, so the assertion has to go when the operation is added.
  static_assert(!LoadsResourceText<TextBuffer>);
  SUCCEED();
}
