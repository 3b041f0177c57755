/*
 * Fills PropertyValue objects through their setters and checks what the conversions make of them.
 * A setter picks the kind and the data words, and the kind then decides which conversions succeed,
 * what text comes out and whether the value counts as empty. Conversions answer with a result code
 * and an out parameter, so the checks look at both. The Y sign, the active document and the loader
 * lookup are state outside the value, which the tests change through scoped objects and look at
 * from a second thread.
 */
#include "document/values/PropertyValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

#include "foundation/dates/CompactDate.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/Guid.h"
#include "foundation/text/PackedText.h"
#include "tests/document/DocumentTestKinds.h"

using namespace testkinds;

namespace {

std::string ValueText(const PropertyValue& v, uint32_t flags = 0) { return v.ToText(flags).ToUtf8(); }

// Takes the AppendText way through a buffer, where ValueText takes the ToText way, so that both
// ways to a text are exercised.
std::string Appended(const PropertyValue& v, uint32_t flags) {
  TextBuffer buffer;
  v.AppendText(buffer, flags);
  return PropertyText::FromBuffer(buffer).ToUtf8();
}

PropertyValue TextValue(const char* packed) {
  PropertyValue v;
  v.SetText(packed);
  return v;
}

}  // namespace

// With the Y sign at -1, SetPoint(10, 20) stores -20 in the second word. ToPair turns it back to
// 20, while ToPointInternal and the text give the stored -20. Code that mixes the two readings
// gets a mirrored point.
TEST(PropertyValueTest, YSignRoundTripIsPerThread) {
  PropertyValue v;
  v.SetPoint(10, 20);
  EXPECT_EQ(v.GetWord2(), -20);
  POINT p;
  ASSERT_EQ(v.ToPair(p), kPropOk);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  ASSERT_EQ(v.ToPointInternal(p), kPropOk);
  EXPECT_EQ(p.y, -20);
  EXPECT_EQ(ValueText(v), "10,-20");

  // A report worker that flips its sign leaves the main thread's alone.
  std::thread worker([] {
    ScopedYSign sign(1);
    PropertyValue w;
    w.SetYCoordinate(7);
    EXPECT_EQ(w.GetWord1(), 7);
  });
  // The join comes first, so the worker's sign has been set and dropped again before this thread
  // converts 7 and still gets -7.
  worker.join();
  v.SetYCoordinate(7);
  EXPECT_EQ(v.GetWord1(), -7);
}

TEST(PropertyValueTest, CountsAndZeros) {
  PropertyValue v;
  // A count of zero is no value unless kPropFlagCountZero asks for it; then it is a plain integer
  // and prints as "0".
  v.SetCount(0, 0);
  EXPECT_TRUE(v.IsEmpty());
  v.SetCount(0, kPropFlagCountZero);
  EXPECT_EQ(v.GetKind(), kPvInteger);
  EXPECT_EQ(ValueText(v), "0");
  v.SetIntegerOrEmpty(0);
  EXPECT_EQ(v.GetKind(), kPvEmpty);
  // Tenths are cut toward zero: -25 is -2.5 and gives -2, where rounding down would give -3.
  v.SetTenths(-25);
  EXPECT_EQ(v.GetWord1(), -2);
}

TEST(PropertyValueTest, IntegerConversionsAndErrors) {
  // The marker bytes stand in a literal of their own because a hex escape takes in all hex digits
  // after it: "\xFE15" would be one oversized character. In the last row the units are 31 00, 39
  // 00 and 00 00, the final zero byte being the literal's own terminator.
  struct Case {
    const char* text;
    uint32_t result;
    int32_t value;
  } cases[] = {
      {"", kPropNoValue, 0},
      {"42", kPropOk, 42},
      {" -7 ", kPropOk, -7},
      {"0x10", kPropOk, 16},
      {"12a", kPropWrongType, 0},
      {"4294967296", kPropWrongType, 0},  // beyond 32 bits
      {"\xFE" "15", kPropOk, 15},         // UTF-8 marker decoded first
      {"\xFF" "1\0" "9\0\0", kPropOk, 19},  // UTF-16 marker
  };
  for (const Case& c : cases) {
    // The start value -1 shows whether a failed conversion wrote to its out parameter; callers may
    // keep a default there.
    int32_t n = -1;
    EXPECT_EQ(TextValue(c.text).ToInteger(n), c.result) << c.text;
    if (c.result == kPropOk) { EXPECT_EQ(n, c.value) << c.text; }
    else { EXPECT_EQ(n, -1) << "out left unchanged for " << c.text; }
  }
  PropertyValue five;
  five.SetInteger(5);
  int32_t n = 0;
  EXPECT_EQ(five.ToInteger(n), kPropOk);
  EXPECT_EQ(n, 5);
  // The range includes its ends, so 200 passes while 5 and 201 are refused as a wrong type, not
  // clamped. An empty text stays "no value", whatever the range.
  EXPECT_EQ(five.ToIntegerInRange(n, 20, 200), kPropWrongType);
  EXPECT_EQ(TextValue("201").ToIntegerInRange(n, 20, 200), kPropWrongType);
  EXPECT_EQ(TextValue("200").ToIntegerInRange(n, 20, 200), kPropOk);
  EXPECT_EQ(TextValue("").ToIntegerInRange(n, 20, 200), kPropNoValue);
  // Ten times 300000000 is 3000000000, above the 32-bit maximum of 2147483647, so the overflow is
  // reported instead of wrapping.
  EXPECT_EQ(TextValue("300000000").ToIntegerTimes10(n), kPropWrongType);
  EXPECT_EQ(TextValue("-12").ToIntegerNegated(n), kPropOk);
  EXPECT_EQ(n, 12);
  PropertyValue point;
  point.SetPoint(1, 2);
  EXPECT_EQ(point.ToInteger(n), kPropWrongType);
  EXPECT_EQ(PropertyValue().ToIntegerOrZero(n), kPropOk);
  EXPECT_EQ(n, 0);
  // The quick form reads the leading digits and ignores the rest, whereas ToInteger refuses "12a"
  // for its trailing letter.
  EXPECT_EQ(TextValue("17 apples").ToIntegerQuick(), 17);
}

TEST(PropertyValueTest, AppendTextPerKind) {
  PropertyValue v;
  v.SetBool(false);
  EXPECT_EQ(Appended(v, 0), "N");
  EXPECT_EQ(Appended(v, kPropFlagOmitFalse), "");
  v.SetBool(true);
  EXPECT_EQ(Appended(v, kPropFlagOmitFalse), "Y");
  // The transparent colour is written as "none" only under kPropFlagCountZero; without the flag
  // some other text comes out.
  v.SetColor(kColorTransparent);
  EXPECT_EQ(Appended(v, kPropFlagCountZero), "none");
  EXPECT_NE(Appended(v, 0), "none");
  // The lowest byte of the stored word is red, but the text puts red first, so 0x0000FF becomes
  // "#FF0000".
  v.SetColor(0x0000FF);
  EXPECT_EQ(Appended(v, 0), "#FF0000");
  v.SetPair(3, -4);
  EXPECT_EQ(Appended(v, 0), "3,-4");
  v.SetDimension(640, 480);
  EXPECT_EQ(Appended(v, 0), "640x480");
  uint8_t bytes[16];
  // Multiplying by 17 repeats the hex digit (1 gives 0x11, 15 gives 0xFF), so a swapped byte would
  // show in the text.
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i * 17);
  v.SetGuid(bytes);
  EXPECT_EQ(Appended(v, 0), "00112233445566778899AABBCCDDEEFF");
  v.SetEnumWithTable(1, Enums::Gender);
  EXPECT_EQ(Appended(v, kPropFlagStorage), EnumKeyFromId(1, Enums::Gender));
  // Without a table there is no key to look up, so the bare number is written.
  v.SetEnum(3);
  EXPECT_EQ(Appended(v, 0), "3");
  RECT r{1, -2, 3, -4};
  v.SetRect(r);
  RECT back{};
  // The temporary string lives until the end of the whole statement, so the pointer from c_str()
  // is still good while ToRect parses it.
  ASSERT_EQ(TextValue(ValueText(v).c_str()).ToRect(back), kPropOk);
  EXPECT_EQ(back.left, 1);
  EXPECT_EQ(back.top, -2);
  EXPECT_EQ(back.bottom, -4);
  RECT zero{};
  PropertyValue none;
  // A rectangle of four zeros is stored as an empty value, so it cannot be told from one that was
  // never set.
  none.SetRect(zero);
  EXPECT_EQ(none.GetKind(), kPvEmpty);
}

TEST(PropertyValueTest, AppendTextOfObjects) {
  Contact contact;
  contact.SetIdText("rec00003");
  contact.SetPropertyText(kPropName, "Alice");
  PropertyValue v;
  v.SetObject(&contact);
  EXPECT_EQ(Appended(v, 0), "Alice");
  EXPECT_EQ(Appended(v, kPropFlagStorage), "rec00003");
  // The contact has no such id until the append below creates one of 32 characters. Writing a text
  // with this flag therefore changes the object, which keeps the new id.
  EXPECT_TRUE(IsPackedTextEmpty(contact.GetZqId()));
  const std::string zqId = Appended(v, kPropFlagCreateZqId);
  EXPECT_EQ(zqId.size(), 32u);
  EXPECT_EQ(zqId, contact.GetZqId());

  Plain plain;
  v.SetObject(&plain, kPvRuntimeObject);
  // The digits after "0x" are not compared; the checks search for the fixed pieces of the text.
  EXPECT_NE(Appended(v, 0).find("IRuntimeObject 0x"), std::string::npos);
  EXPECT_NE(Appended(v, 0).find("(rtc=273)"), std::string::npos);

  Contact other;
  other.SetIdText("rec00004");
  other.SetPropertyText(kPropName, "Bob");
  PtrArray list;
  list.Add(&contact);
  list.Add(&other);
  v.SetList(&list);
  // The separator depends on the flag: a comma and a blank between names, a bare comma between
  // stored ids.
  EXPECT_EQ(Appended(v, 0), "Alice, Bob");
  EXPECT_EQ(Appended(v, kPropFlagStorage), "rec00003,rec00004");
}

TEST(PropertyValueTest, TextResultsAreOwnedAndNeverAlias) {
  PropertyValue a, b;
  a.SetInteger(1);
  b.SetInteger(2);
  // Both results are held at once on purpose: if they shared a buffer, the second call would turn
  // the first text into "2".
  const PropertyText ta = a.ToText();
  const PropertyText tb = b.ToText();
  EXPECT_STREQ(ta.Get(), "1");
  EXPECT_STREQ(tb.Get(), "2");
  EXPECT_TRUE(PropertyValue().ToText().IsNull());

  // A held text survives copies and moves of its value.
  PropertyValue pooled;
  pooled.SetPooledText(std::string_view("pooled"));
  PropertyValue copy = pooled;
  PropertyValue moved = std::move(pooled);
  EXPECT_STREQ(copy.GetText(), "pooled");
  EXPECT_STREQ(moved.GetText(), "pooled");
  // The copy and the moved value hold their texts at different addresses, so the end of one cannot
  // take the text from the other.
  EXPECT_NE(copy.GetText(), moved.GetText());
}

TEST(PropertyValueTest, IsEmptyPerFamily) {
  PropertyValue v;
  EXPECT_TRUE(v.IsEmpty());
  v.SetObject(nullptr);
  EXPECT_TRUE(v.IsEmpty());
  PtrArray list;
  v.SetList(&list);
  EXPECT_TRUE(v.IsEmpty());
  Contact c;
  // The entry is added after SetList, and the value sees it without being set again. It looks at
  // the caller's array, which must therefore stay alive as long as the value uses it.
  list.Add(&c);
  EXPECT_FALSE(v.IsEmpty());
  // A reference to an object with no name is a reference all the same.
  for (const uint32_t kind : {kPvObject, kPvRuntimeObject, kPvRuntimeObjectAlt}) {
    v.SetObject(&c, kind);
    EXPECT_TRUE(v.ToText(0).IsEmpty());
    EXPECT_FALSE(v.IsEmpty()) << kind;
  }
  v.SetText("");
  EXPECT_TRUE(v.IsEmpty());
  // After the UTF-16 marker comes a zero unit at once, so the text is empty although its first
  // byte is not zero.
  v.SetText("\xFF\0\0");
  EXPECT_TRUE(v.IsEmpty());
  v.SetText("x");
  EXPECT_FALSE(v.IsEmpty());
  v.SetCompactDateRef("");
  EXPECT_TRUE(v.IsEmpty());
  // Zero and false are values in their own right; only SetIntegerOrEmpty and SetCount turn a zero
  // into nothing.
  v.SetInteger(0);
  EXPECT_FALSE(v.IsEmpty());
  v.SetBool(false);
  EXPECT_FALSE(v.IsEmpty());
}

TEST(PropertyValueTest, MergeEqualPerFamily) {
  PropertyValue a = TextValue("same");
  PropertyValue b = TextValue("\xFE" "same");
  // The returned reference tells the outcome: the value itself, now emptied, when both are equal,
  // or the other value when they differ. The two texts match although one carries a UTF-8 marker,
  // so the comparison looks at the decoded text.
  EXPECT_EQ(&a.MergeEqual(b), &a);
  EXPECT_TRUE(a.IsEmpty());
  PropertyValue c = TextValue("one");
  PropertyValue d = TextValue("two");
  EXPECT_EQ(&c.MergeEqual(d), &d);
  EXPECT_STREQ(c.GetText(), "one");

  PropertyValue e, f;
  e.SetEnum(4);
  f.SetEnum(4);
  EXPECT_EQ(&e.MergeEqual(f), &e);
  f.SetEnum(5);
  PropertyValue g;
  g.SetEnum(4);
  EXPECT_EQ(&g.MergeEqual(f), &f);

  Contact x;
  PropertyValue o1, o2;
  o1.SetObject(&x);
  o2.SetObject(&x);
  EXPECT_EQ(&o1.MergeEqual(o2), &o1);
  EXPECT_EQ(o1.GetObject(), nullptr);
  PropertyValue i1, i2;
  i1.SetInteger(3);
  i2.SetInteger(3);
  // Integers are not merged: even with 3 on both sides the other value is returned, as if they
  // differed.
  EXPECT_EQ(&i1.MergeEqual(i2), &i2);
}

TEST(PropertyValueTest, ObjectsAndListsThroughLoaderAndActiveDocument) {
  Picture p1, p2;
  p1.SetIdText("pic1");
  p2.SetIdText("pic2");
  IRuntimeObject* out = nullptr;
  PtrArray list;
  // Nothing to look in.
  EXPECT_EQ(TextValue("pic1").ToObject(out, 210), kPropNoValue);
  EXPECT_EQ(TextValue("pic1").ToList(list, 210), kPropWrongType);

  FakeDocument active, loader;
  active.objects.Add(&p1);
  loader.objects.Add(&p2);
  ScopedActiveDocument scope(&active);
  // The number 210 lets Picture objects through and 222 does not, so the same id text succeeds
  // here and gives "not found" with 222 below.
  EXPECT_EQ(TextValue("pic1").ToObject(out, 210), kPropOk);
  EXPECT_EQ(out, &p1);
  EXPECT_EQ(TextValue("pic2").ToObject(out, 210), kPropNotFound);
  EXPECT_EQ(TextValue("pic1").ToObject(out, 222), kPropNotFound);
  EXPECT_EQ(TextValue("  ").ToObject(out, 210), kPropNoValue);
  PropertyValue number;
  number.SetInteger(1);
  EXPECT_EQ(number.ToObject(out, 210), kPropWrongType);
  {
    // While a load runs its table answers, on the loading thread only.
    ScopedLoaderLookup load(&loader);
    EXPECT_EQ(TextValue("pic2").ToObject(out, 210), kPropOk);
    EXPECT_EQ(out, &p2);
    EXPECT_EQ(TextValue("pic1").ToObject(out, 210), kPropNotFound);
    // The second thread still finds pic1, which is only in the active document: the loader's table
    // replaces the lookup for its own thread, while the active document is seen from both.
    std::thread other([&] {
      IRuntimeObject* seen = nullptr;
      EXPECT_EQ(TextValue("pic1").ToObject(seen, 210), kPropOk);
    });
    // Joined inside the block, so that the other thread does its lookup while the load is still in
    // force.
    other.join();
  }
  active.objects.Add(&p2);
  ASSERT_EQ(TextValue("  pic1, pic2").ToList(list, 210), kPropOk);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(1), &p2);
  PtrArray kept;
  kept.Add(&p1);
  // One unknown id fails the whole list, and the target keeps its old entry instead of receiving
  // the part that was found.
  EXPECT_EQ(TextValue("pic1 nothing").ToList(kept, 210), kPropNotFound);
  EXPECT_EQ(kept.GetCount(), 1);
  EXPECT_EQ(TextValue("").ToList(kept, 210), kPropNoValue);
  PropertyValue direct;
  direct.SetList(nullptr);
  // A list value without a list succeeds and clears the target, unlike an empty text, which
  // reports "no value".
  EXPECT_EQ(direct.ToList(kept, 210), kPropOk);
  EXPECT_TRUE(kept.IsEmpty());
}

TEST(PropertyValueTest, PairsDimensionsColours) {
  POINT p;
  EXPECT_EQ(TextValue("3, 4").ToPair(p), kPropOk);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(TextValue("3;4").ToPair(p), kPropWrongType);
  EXPECT_EQ(TextValue("3,4").ToPointNegated(p), kPropOk);
  EXPECT_EQ(p.y, -4);
  PropertyValue b;
  b.SetBool(true);
  EXPECT_NE(b.ToPointInternal(p), kPropOk);
  // Here a failure does write to the result: x becomes 0, whereas a failed ToInteger leaves its
  // number alone.
  EXPECT_EQ(p.x, 0);
  SIZE s;
  EXPECT_EQ(TextValue("\t 10x20").ToDimension(s), kPropOk);
  EXPECT_EQ(s.cy, 20);
  EXPECT_EQ(TextValue("  ").ToDimension(s), kPropNoValue);
  EXPECT_EQ(TextValue("10x").ToDimension(s), kPropWrongType);
  uint32_t colour = 7;
  EXPECT_EQ(TextValue("#00FF00").ToColor(colour), kPropOk);
  EXPECT_EQ(colour, 0x00FF00u);
  EXPECT_EQ(TextValue("").ToColorOrZero(colour), kPropOk);
  EXPECT_EQ(colour, 0u);
  EXPECT_EQ(TextValue("green?").ToColor(colour), kPropWrongType);
}

TEST(PropertyValueTest, TruthAndBits) {
  uint32_t word = 0;
  // The mask bit follows the truth of the text and is also the way back: "Yes" sets bit 4, "no"
  // clears it, and the return value repeats the truth.
  EXPECT_TRUE(TextValue("Yes").SetBitFromTruth(word, 4));
  EXPECT_EQ(word, 4u);
  EXPECT_FALSE(TextValue("no").SetBitFromTruth(word, 4));
  EXPECT_EQ(word, 0u);
  EXPECT_TRUE(TextValue("0").IsFalse());
  // An empty text is neither true nor false, so !IsTrue() must not be read as IsFalse().
  EXPECT_FALSE(TextValue("").IsFalse());
  EXPECT_FALSE(TextValue("").IsTrue());
}

TEST(PropertyValueTest, DatesComputedOnlyWhenNotStored) {
  char date[kMaxEncodedDate] = {};
  char age[kMaxEncodedDate] = {};
  ASSERT_TRUE(EncodeDateText(date, "1900", false));
  ASSERT_TRUE(EncodeDateText(age, "30", true));
  PropertyValue v;
  // The stored date is empty, so one is computed from 1900 and an age of 30, which gives 1930. For
  // storage the computed date is held back and an empty reference remains; a stored date wins over
  // the computation.
  v.SetDateOrComputed("", date, age, 0);
  EXPECT_EQ(v.GetKindWord(), kPvComputedDate);
  EXPECT_TRUE(v.IsComputed());
  EXPECT_NE(ValueText(v).find("1930"), std::string::npos);
  v.SetDateOrComputed("", date, age, kPropFlagStorage);
  EXPECT_EQ(v.GetKindWord(), kPvCompactDateRef);
  EXPECT_TRUE(v.IsEmpty());
  v.SetDateOrComputed(date, date, age, 0);
  EXPECT_NE(ValueText(v).find("1900"), std::string::npos);
  // The backward form subtracts: 1900 less 30 gives 1870.
  v.SetDateOrComputedBack(date, "", age, 0);
  EXPECT_NE(ValueText(v).find("1870"), std::string::npos);
}

TEST(PropertyValueTest, SettersFromListsAndItems) {
  TextBuffer items;
  SetItem(items, 0, "12");
  SetItem(items, 1, "");
  SetItem(items, 2, "3");
  PropertyValue v;
  v.SetIntegerFromItem(items, 0);
  EXPECT_EQ(v.GetWord1(), 12);
  v.SetIntegerFromItem(items, 1);
  EXPECT_TRUE(v.IsEmpty());
  Contact owner;
  v.SetEnumFromItem(items, 2, &owner, 50);
  EXPECT_EQ(v.GetKindWord(), kPvBoundEnumValue);
  EXPECT_EQ(v.GetEnumIndex(), 3);
  EXPECT_EQ(v.GetOwner(), &owner);
  EXPECT_EQ(v.GetBoundId(), 50);

  Contact a;
  Picture p;
  PtrArray source;
  source.Add(&a);
  source.Add(&p);
  source.Add(&a);
  // The source holds contact, picture, contact. The filter 210 keeps the one picture; 222 below
  // keeps both contact entries, duplicates included.
  v.SetSharedList(&source, &owner, 17, 210);
  EXPECT_EQ(v.GetKindWord(), kPvSharedList);
  ASSERT_NE(v.GetObjectList(), nullptr);
  EXPECT_EQ(v.GetObjectList()->GetCount(), 1);
  // The list belongs to the value: filling another value leaves it alone.
  PropertyValue w;
  w.SetSharedList(&source, &owner, 17, 222);
  EXPECT_EQ(v.GetObjectList()->GetCount(), 1);
  EXPECT_EQ(w.GetObjectList()->GetCount(), 2);
  PropertyValue copy = v;
  // Copying the value copies the list but not its objects: the arrays differ, while the entry
  // still points to p.
  EXPECT_NE(copy.GetObjectList(), v.GetObjectList());
  EXPECT_EQ(copy.GetObjectList()->GetAt(0), &p);

  // Index 5 lies beyond the three entries, which gives a list item without an object instead of a
  // failure.
  v.InitListItem(&source, 5, &owner, 15);
  EXPECT_EQ(v.GetObject(), nullptr);
  EXPECT_TRUE(v.IsEmpty());
  // A null GUID pointer changes nothing, so the kind is still that of the list item set above.
  v.SetGuid(static_cast<const uint8_t*>(nullptr));
  EXPECT_EQ(v.GetKindWord(), kPvListItem);

  const int32_t points[] = {1, 2, 30, -4};
  // The count is in points, not integers: 2 covers the four numbers. The Y sign is not applied, so
  // -4 is written as it stands.
  v.SetPointListText(points, 2);
  EXPECT_EQ(ValueText(v), "1,2, 30,-4");
  EXPECT_EQ(v.GetKindWord(), kPvPooledText);
}

TEST(PropertyValueTest, GuidAndSizeTexts) {
  GUID zero{};
  // GuidText fills a zero GUID in place before writing it, which is why the second call returns
  // the same text.
  const std::string made = GuidText(&zero);
  EXPECT_EQ(made.size(), 32u);
  EXPECT_FALSE(IsNullGuid(zero));
  EXPECT_EQ(GuidText(&zero), made);
  EXPECT_EQ(FormatSizePair(640, 480, false), "640 x 480");
  EXPECT_EQ(FormatSizePair(640, 480, true), "480 x 640");
}

// Numbers, points and sizes at the ends of their range write every digit
// and the sign; a point's y is turned by the Y sign (-1), the lowest value
// becoming the highest.
TEST(PropertyValueText, NumbersPointsAndSizesAtTheEndsOfTheirRange) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t a, b;
    const char *integer, *point, *size;
  } kCases[] = {
      {0, 0, "0", "0,0", "0x0"},
      {-7, 12, "-7", "-7,-12", "-7x12"},
      {kMin, kMax, "-2147483648", "-2147483648,-2147483647", "-2147483648x2147483647"},
      {kMax, kMin, "2147483647", "2147483647,2147483647", "2147483647x-2147483648"},
  };
  // In the second row b is 12: the point writes it as -12, while the dimension, which has no Y
  // sign, writes 12.
  for (const auto& c : kCases) {
    PropertyValue v;
    v.SetInteger(c.a);
    EXPECT_EQ(ValueText(v), c.integer);
    v.SetPoint(c.a, c.b);
    EXPECT_EQ(ValueText(v), c.point);
    v.SetDimension(c.a, c.b);
    EXPECT_EQ(ValueText(v), c.size);
  }
}
