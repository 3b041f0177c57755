/*
 * Checks the conversions between automation variants and the program's own strings, numbers,
 * objects and property values. Incoming arguments are unwrapped, including references to other
 * variants, and turned into text, an index or name, an encoding or an unsigned number. Failures
 * come back as HRESULT codes, while a missing value often counts as success with a default. The
 * last test goes the other way, from properties to variants.
 */
#include "document/values/AutomationValues.h"

#include <gtest/gtest.h>

#include "tests/document/DocumentTestKinds.h"

using namespace testkinds;

TEST(AutomationValuesTest, BstrArgViews) {
  EXPECT_EQ(BstrArg(nullptr).Get(), nullptr);
  const Variant empty;
  EXPECT_EQ(BstrArg(&empty).Get(), nullptr);
  const Variant null = Variant::Null();
  EXPECT_EQ(BstrArg(&null).Get(), nullptr);
  const Variant error = Variant::Error(0x80020004);
  EXPECT_EQ(BstrArg(&error).Get(), nullptr);
  const Variant text = Variant::Text(u"abc");
  // The string is copied within the same expression, because the temporary BstrArg, and any text
  // it made itself, is gone at the end of it.
  EXPECT_EQ(std::u16string(BstrArg(&text).Get()), u"abc");
  const Variant ref = Variant::Reference(&text);
  EXPECT_EQ(std::u16string(BstrArg(&ref).Get()), u"abc");
  const Variant yes = Variant::Boolean(true);
  EXPECT_EQ(std::u16string(BstrArg(&yes).Get()), u"True");
  const Variant n = Variant::Integer(VT_I4, -12);
  EXPECT_EQ(std::u16string(BstrArg(&n).Get()), u"-12");
}

TEST(AutomationValuesTest, DispatchIndexNameEncoding) {
  int object = 0;
  void* out = &object;
  const Variant dispatch = Variant::Object(&object);
  const Variant byRef = Variant::Reference(&dispatch);
  EXPECT_EQ(VariantToDispatch(&byRef, out), S_OK);
  EXPECT_EQ(out, &object);
  const Variant unknown = Variant::Unknown(&object);
  EXPECT_EQ(VariantToDispatch(&unknown, out), S_OK);
  EXPECT_EQ(out, &object);
  const Variant text = Variant::Text(u"x");
  // A variant without an object is no error: the call succeeds and clears the pointer, so callers
  // must test the pointer as well as the result.
  EXPECT_EQ(VariantToDispatch(&text, out), S_OK);
  EXPECT_EQ(out, nullptr);

  int32_t index = 0;
  Bstr name;
  EXPECT_EQ(VariantToIndexOrName(nullptr, index, name), E_INVALIDARG);
  const Variant i2 = Variant::Integer(VT_I2, 3);
  EXPECT_EQ(VariantToIndexOrName(&i2, index, name), S_OK);
  EXPECT_EQ(index, 3);
  const Variant negative = Variant::Integer(VT_I4, -1);
  // A negative number has its own error code, which keeps it apart from -1 as the output index
  // that means "look at the name".
  EXPECT_EQ(VariantToIndexOrName(&negative, index, name), DISP_E_BADINDEX);
  const Variant ui2 = Variant::Integer(VT_UI2, 65535);
  EXPECT_EQ(VariantToIndexOrName(&ui2, index, name), S_OK);
  // The unsigned 16-bit value must be widened without a sign; read as signed it would become -1.
  EXPECT_EQ(index, 65535);
  EXPECT_EQ(VariantToIndexOrName(&text, index, name), S_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(name.View(), u"x");
  const Variant real = Variant::Real(2.5);
  EXPECT_EQ(VariantToIndexOrName(&real, index, name), S_OK);
  // A fractional number is not rounded to an index but handed on as a name.
  EXPECT_EQ(name.View(), u"2.5");

  uint32_t code = 0;
  const Variant gzip = Variant::Text(u"gzip");
  EXPECT_EQ(VariantToEncoding(&gzip, code), S_OK);
  // Compression is marked by adding 0x100000 to the code page: 65001 is 0xFDE9, so the sum is
  // 0x10FDE9, the value checked below for the upper-case spelling.
  EXPECT_EQ(code, 65001u + 0x100000u);
  const Variant upper = Variant::Text(u"GZIP");
  EXPECT_EQ(VariantToEncoding(&upper, code), S_OK);
  EXPECT_EQ(code, 0x10FDE9u);
  const Variant zip = Variant::Text(u"zip");
  EXPECT_EQ(VariantToEncoding(&zip, code), E_INVALIDARG);
  EXPECT_EQ(VariantToEncoding(nullptr, code), S_OK);
  EXPECT_EQ(code, 65001u);
  const Variant cp = Variant::Integer(VT_I4, 1252);
  EXPECT_EQ(VariantToEncoding(&cp, code), S_OK);
  EXPECT_EQ(code, 1252u);
}

TEST(AutomationValuesTest, DecimalsRefuseGarbageAndOverflow) {
  uint32_t n = 9;
  EXPECT_EQ(ParseDecimalW(nullptr, n), S_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ParseDecimalW(u"4294967295", n), S_OK);
  EXPECT_EQ(n, 4294967295u);
  // One above the largest 32-bit value; without an overflow check it would wrap to 0 and look like
  // a valid result.
  EXPECT_EQ(ParseDecimalW(u"4294967296", n), E_INVALIDARG);
  EXPECT_EQ(ParseDecimalW(u"12a", n), E_INVALIDARG);
  EXPECT_EQ(ParseDecimalW(u"-1", n), E_INVALIDARG);
  // A null variant pointer is an error here, whereas an empty variant and a null string both give
  // 0.
  EXPECT_EQ(VariantToUnsigned(nullptr, n), E_INVALIDARG);
  const Variant empty;
  EXPECT_EQ(VariantToUnsigned(&empty, n), S_OK);
  EXPECT_EQ(n, 0u);
  const Variant text = Variant::Text(u"77");
  EXPECT_EQ(VariantToUnsigned(&text, n), S_OK);
  EXPECT_EQ(n, 77u);
  const Variant real = Variant::Real(1.5);
  EXPECT_EQ(VariantToUnsigned(&real, n), E_INVALIDARG);
}

TEST(AutomationValuesTest, ListItemsAndPropertyVariants) {
  Contact a, b;
  a.SetPropertyText(kPropName, "Ann");
  PtrArray list;
  list.Add(&a);
  list.Add(&b);
  const Variant one = Variant::Integer(VT_I4, 1);
  const Variant two = Variant::Integer(VT_I4, 2);
  const Variant name = Variant::Text(u"1");
  // Indexes count from zero, so 1 picks the second item and 2 lies past the end. Text is not
  // converted, even when it holds a digit.
  EXPECT_EQ(ListItemByVariantIndex(&list, &one), &b);
  EXPECT_EQ(ListItemByVariantIndex(&list, &two), nullptr);
  EXPECT_EQ(ListItemByVariantIndex(&list, &name), nullptr);
  PropertyValue v;
  v.SetList(&list);
  EXPECT_EQ(GetListItemByVariant(v, &one), &b);

  Variant got = GetPropertyVariant(a, kPropName);
  EXPECT_EQ(got.Type(), VT_BSTR);
  EXPECT_EQ(got.TextValue().View(), u"Ann");
  // A contact without a name gives a null string, so an unset property can be told from a set one.
  EXPECT_TRUE(GetPropertyBstr(b, kPropName).IsNull());
  v.SetBool(true);
  EXPECT_EQ(PropertyValueToVariant(v, 0).Type(), VT_BOOL);
  EXPECT_EQ(GetActiveWebBrowser(), nullptr);
}
