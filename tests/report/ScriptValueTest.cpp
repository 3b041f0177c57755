// The values and enumerators of the script boundary on their own.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/text/Unicode.h"
#include "report/AutomationObjects.h"
#include "report/ScriptValue.h"

namespace {

// Each row runs ToIndex and ToText on one value. Integer, whole real and negative zero give an
// index; text does not, even when it spells a number such as 7.
TEST(ScriptValue, IndexAndText) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    ScriptValue value;
    bool isIndex;
    int64_t index;
    bool hasText;      // checked when a text is given, or none is expected
    const char* text;
  } cases[] = {
      {ScriptValue::Integer(-3), true, -3, true, "-3"},
      {ScriptValue::Real(4.0), true, 4, true, "4"},
      {ScriptValue::Real(-0.0), true, 0, true, "0"},
      {ScriptValue::Real(2.5), false, 0, true, "2.5"},
      // Not an index, whatever their text.
      {ScriptValue::Real(std::nan("")), false, 0, true, nullptr},
      {ScriptValue::Real(-inf), false, 0, true, nullptr},
      {ScriptValue::Real(1e300), false, 0, true, nullptr},
      {ScriptValue::Boolean(true), false, 0, true, "True"},
      {ScriptValue::Text(u"7"), false, 0, true, "7"},
      {ScriptValue(), false, 0, true, ""},
      {ScriptValue::Null(), false, 0, false, ""},
      {ScriptValue::Array({ScriptValue::Integer(1)}), false, 0, false, ""},
      {ScriptValue::Foreign(), false, 0, false, ""},
      {ScriptValue::Object(ScriptRef(EmptyScriptObject())), false, 0, false, ""},
      {ScriptValue::Date(36526.5), false, 0, true, "2000-01-01 12:00:00"},
  };
  for (const auto& c : cases) {
    // The index is compared only when ToIndex succeeds, so nothing here fixes what a refused value
    // leaves in it.
    int64_t index = 99;
    EXPECT_EQ(c.value.ToIndex(index), c.isIndex) << static_cast<int>(c.value.GetKind());
    if (c.isIndex) {
      EXPECT_EQ(index, c.index);
    }
    SCOPED_TRACE(c.text ? c.text : "(no text)");
    // Filled beforehand so that a row expecting "" proves ToText empties the string, also where it
    // returns false, as for Null and arrays.
    std::u16string text = u"left over";
    const bool hasText = c.value.ToText(text);
    // The rows for NaN, infinity and 1e300 have a null text and hasText true, which skips both
    // checks: only their ToIndex result is fixed.
    if (c.text || !c.hasText) {
      EXPECT_EQ(hasText, c.hasText);
    }
    if (c.text) {
      EXPECT_EQ(U16ToUtf8(text), c.text);
    }
  }
  // From automation values: integers of every width, currency, text.
  EXPECT_EQ(ScriptValue::FromVariant(Variant::Integer(VT_UI4, 4000000000LL)).GetKind(), ScriptValue::Kind::Real);
  EXPECT_EQ(ScriptValue::FromVariant(Variant::Integer(VT_I2, -5)).Number(), -5);
  // Automation currency counts ten-thousandths, so 12345 must come out as 1.2345.
  EXPECT_EQ(ScriptValue::FromVariant(Variant::Currency(12345)).Number(), 1.2345);
  EXPECT_EQ(ScriptValue::FromVariant(Variant::Text(u"x")).TextValue(), u"x");
  EXPECT_TRUE(ScriptValue::FromVariant(Variant::Null()).GetKind() == ScriptValue::Kind::Null);
}

TEST(ScriptValue, ValueEnumeratorFetchesSkipsResetsAndClones) {
  ScriptRef ref = NewValueEnumerator({ScriptValue::Integer(1), ScriptValue::Integer(2), ScriptValue::Integer(3)});
  // ref owns the object, so it has to stay in scope as long as e is used.
  IScriptEnumerator* e = ref->AsEnumerator();
  ASSERT_NE(e, nullptr);
  std::vector<ScriptValue> got;
  EXPECT_EQ(e->Next(2, got), S_OK);
  ScriptRef cloneRef;
  ASSERT_EQ(e->Clone(cloneRef), S_OK);
  EXPECT_EQ(e->Next(5, got), S_FALSE);  // one left of five asked
  // Next appends to the vector: two values from the first call and one from the second make three.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].Number(), 3);
  EXPECT_EQ(e->Next(1, got), S_FALSE);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  EXPECT_EQ(e->Reset(), S_OK);
  // Skipping exactly to the end still counts as full success, as does skipping nothing once there.
  // Only a count that runs past the end gives S_FALSE, also one above the signed 32-bit range.
  EXPECT_EQ(e->Skip(3), S_OK);
  EXPECT_EQ(e->Skip(0), S_OK);
  EXPECT_EQ(e->Skip(4000000000u), S_FALSE);
  // The clone kept its own position (after two).
  std::vector<ScriptValue> rest;
  EXPECT_EQ(cloneRef->AsEnumerator()->Next(1, rest), S_OK);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].Number(), 3);
  // Reached by name, as a script walking one by hand would.
  int32_t id = 0;
  ASSERT_EQ(e->GetIdsOfNames(u"NEXT", id), S_OK);
  ScriptValue value;
  // The skips above left the position at the end; without this Reset the call by name would find
  // no value.
  e->Reset();
  // Without an argument Next hands back a single value, here the first, as the call's result.
  EXPECT_EQ(e->Invoke(id, kInvokeMethod, {}, &value), S_OK);
  EXPECT_EQ(value.Number(), 1);
  const ScriptValue badCount = ScriptValue::Text(u"x");
  EXPECT_EQ(e->Invoke(id, kInvokeMethod, {&badCount, 1}, &value), DISP_E_TYPEMISMATCH);
  const ScriptValue negative = ScriptValue::Integer(-1);
  EXPECT_EQ(e->Invoke(id, kInvokeMethod, {&negative, 1}, &value), E_INVALIDARG);
  EXPECT_EQ(e->GetIdsOfNames(u"Nexts", id), DISP_E_UNKNOWNNAME);
}

}  // namespace
