/*
 * Two things are checked: what callers get from the report functions while no report is active,
 * and how variants of each kind turn into text. The axis sign, the line break text and the image
 * callback are shared settings that stay in force after a test, so the tests put them back. The
 * conversion runs from a table in which a failing row expects an empty text as well as a false
 * result.
 */
#include "foundation/services/ReportSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/automation/Variant.h"
#include "foundation/dates/DateValue.h"
#include "foundation/text/Format.h"
#include "support/FakeReportRun.h"

namespace {

using testsupport::SomeObject;

TEST(ReportSeamTest, NoReportRuns) {
  ASSERT_EQ(GetActiveReport(), nullptr);
  EXPECT_FALSE(IsReportRunning());
  LogToActiveReport(MSG_REPORT_INDEX_BEYOND_ARGUMENTS, 0x12, 3, u"{3}");  // nothing happens
  EXPECT_EQ(GetReportHref(SomeObject()), nullptr);
  std::u16string out = u">";
  // False only says that no words were made. The digits are still appended to what the text holds,
  // so 12 and then -3 turn ">" into ">12-3".
  EXPECT_FALSE(PhraseNumberWords(12, PhraseNumberForm::Cardinal, out));
  EXPECT_FALSE(PhraseNumberWords(-3, PhraseNumberForm::Word, out));
  EXPECT_EQ(out, u">12-3");
  EXPECT_EQ(GetAxisYSign(), -1);
  EXPECT_EQ(GetReportEncodingFlags(), 0u);
  EXPECT_EQ(GetReportLineBreakText(), u"\r\n");
  EXPECT_FALSE(NotifyImageLoad(u"a.png", 2));
}

TEST(ReportSeamTest, SettingsAndImageCallback) {
  // Only the sign is kept: 5 becomes 1 and -7 becomes -1, which is also the value found without a
  // report.
  SetAxisYSign(5);
  EXPECT_EQ(GetAxisYSign(), 1);
  SetAxisYSign(-7);
  EXPECT_EQ(GetAxisYSign(), -1);

  SetReportLineBreakText(u"<br />");
  EXPECT_EQ(GetReportLineBreakText(), u"<br />");
  SetReportLineBreakText(u"\r\n");

  struct Seen {
    std::u16string path;
    uint32_t status = 0;
  } seen;
  SetImageLoadCallback(
      [](const char16_t* path, uint32_t status, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->path = path;
        s->status = status;
      },
      &seen);
  // Picture loading reports from worker threads.
  std::thread worker([] { EXPECT_TRUE(NotifyImageLoad(u"c.jpg", 0x4800137)); });
  // Joining also orders the worker's writes before the reads below, so the struct needs no lock.
  worker.join();
  EXPECT_EQ(seen.path, u"c.jpg");
  EXPECT_EQ(seen.status, 0x4800137u);
  // The callback has to go before the local struct does. A context without a callback counts as
  // none, so the next notification returns false.
  SetImageLoadCallback(nullptr, &seen);
  EXPECT_FALSE(NotifyImageLoad(u"d.jpg", 0));
}

// ---------------------------------------------------------------------------

TEST(VariantTest, TextOfEveryKind) {
  struct Case {
    Variant value;
    bool ok;
    std::u16string text;
  };
  // Some rows need explaining. Currency counts ten-thousandths, so -5 is -0.0005 and 20000 is 2.
  // In the date -1.25 the whole part goes one day back from 1899-12-30, but the fraction still
  // runs forward from midnight, giving 06:00 on the 29th. A date a tiny fraction short of 1.0
  // rounds up to the next midnight and shows no time. The unsigned 64-bit row keeps the bit
  // pattern of -1.
  const Case cases[] = {
      {Variant(), true, u""},
      {Variant::Text(u"\u00E9t\u00E9"), true, u"\u00E9t\u00E9"},
      {Variant::FromBstr(Bstr()), true, u""},
      {Variant::Boolean(true), true, u"True"},
      {Variant::Boolean(false), true, u"False"},
      {Variant::Integer(VT_I1, -8), true, u"-8"},
      {Variant::Integer(VT_I8, INT64_MIN), true, u"-9223372036854775808"},
      {Variant::Integer(VT_UI4, 4294967295LL), true, u"4294967295"},
      {Variant::Integer(VT_UI8, -1), true, u"18446744073709551615"},
      {Variant::Real(0.1), true, u"0.1"},
      {Variant::Real(1.0 / 3.0), true, u"0.333333333333333"},
      {Variant::Real(1e21), true, u"1e+21"},
      {Variant::Single(0.1f), true, u"0.1"},
      {Variant::Currency(-5), true, u"-0.0005"},
      {Variant::Currency(20000), true, u"2"},
      {Variant::Date(0.0), true, u"1899-12-30"},
      {Variant::Date(-1.25), true, u"1899-12-29 06:00:00"},
      {Variant::Date(2958465.5), true, u"9999-12-31 12:00:00"},
      {Variant::Date(1.0 - 1e-9), true, u"1899-12-31"},
      {Variant::Date(1e12), false, u""},
      {Variant::Null(), false, u""},
      {Variant::Error(0x80020004), false, u""},
      {Variant::Object(nullptr), false, u""},
  };
  for (const Case& c : cases) {
    // Starting from old text shows that a failed conversion empties the target and doesn't leave
    // it as it was.
    Bstr text = Bstr::FromView(u"stale");
    EXPECT_EQ(c.value.ChangeTypeToText(text), c.ok) << c.value.Type();
    EXPECT_EQ(std::u16string(text.View()), c.text) << c.value.Type();
  }
  const SafeArray array(std::vector<Variant>{Variant::Text(u"a")});
  EXPECT_EQ(array.Dimensions(), 1);
  EXPECT_NE(array.At(0), nullptr);
  EXPECT_EQ(array.At(1), nullptr);
  EXPECT_EQ(array.At(-1), nullptr);
}

}  // namespace
