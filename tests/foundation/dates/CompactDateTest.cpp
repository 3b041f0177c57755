// The compact date form: exact bytes, round trips of every presence,
// qualifier, sign and calendar, sorting in date order, refusal of malformed
// bytes, free text, list items, display texts, ages and the archive word.

#include "foundation/dates/CompactDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/dates/Calendars.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "platform/LocaleDates.h"
#include "support/Bytes.h"
#include "support/DateFixture.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport::dateflags;

class CompactDateTest : public testsupport::FixedDateSettingsTest {};

using DateBytes = std::vector<int>;

DateBytes Encoded(const DateValue& v) {
  char out[kMaxEncodedDate];
  int32_t n = v.Encode(out);
  DateBytes b;
  for (int32_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(out[i]));
  return b;
}

std::string Form(const DateValue& v) {
  char out[kMaxEncodedDate];
  int32_t n = v.Encode(out);
  return std::string(out, static_cast<size_t>(n > 0 ? n - 1 : 0));
}

std::string Chars(const DateBytes& b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// The value as a decoder gives it back: absent parts hold 0.
DateValue Normal(DateValue v) {
  v.flags &= DateValue::kNegative | DateValue::kQualifierMask | DateValue::kPartsMask;
  if (v.year == 0) v.flags &= ~DateValue::kYear;
  if (!v.HasYear()) v.year = 0;
  if (!v.HasMonth()) v.month = 0;
  if (!v.HasDay()) v.day = 0;
  return v;
}

std::string CompactText(const char* packed) {
  std::vector<char16_t> wide(static_cast<size_t>(PackedTextDecodedSize(packed)) / 2 + 2);
  return U16ToUtf8(DecodePackedText(wide.data(), packed));
}

std::string CompactInCalendar(const DateValue& v) {
  std::u16string out;
  v.FormatInCalendar(out);
  return U16ToUtf8(out);
}

TEST_F(CompactDateTest, ExactBytes) {
  struct Case {
    DateValue value;
    DateBytes bytes;
  };
  const Case cases[] = {
      {DateValue{}, {0}},
      {DateValue{Y, 1850, 0, 0}, {8, 101, 0}},
      {DateValue{YMD, 1850, 5, 12}, {8, 101, 6, 13, 0}},
      {DateValue{Y | M, 1850, 5, 0}, {8, 101, 6, 0}},
      {DateValue{ABT | Y, 1850, 0, 0}, {0xC0, 8, 101, 0}},
      {DateValue{AFT | Y, 1850, 0, 0}, {0x90, 8, 101, 0}},
      {DateValue{BEF | Y, 1850, 0, 0}, {0xA0, 8, 101, 0}},
      {DateValue{NEG | Y, 44, 0, 0}, {0x81, 1, 45, 0}},
      {DateValue{NEG | ABT | YMD, 44, 3, 15}, {0xC1, 1, 45, 4, 16, 0}},
      {DateValue{D, 0, 0, 12}, {1, 1, 126, 13, 0}},             // a day without month
      {DateValue{M | D, 0, 12, 25}, {1, 1, 13, 26, 0}},
      {DateValue{Y | D, 250, 0, 124}, {2, 1, 126, 125, 0}},      // day 124: one byte
      {DateValue{Y | D, 249, 0, 125}, {1, 250, 126, 128, 2, 1, 0}},  // day 125: 1 x 125 + 0
      {DateValue{Y, 31749, 0, 0}, {127, 250, 0}},               // the largest year the form holds
      {DateValue{NEG | M, 0, 6, 0}, {0x81, 1, 1, 7, 0}},         // a span of minus six months
      {DateValue{Y | M | D, 3, 0, 0}, {1, 4, 1, 1, 0}},          // a span "3y 0m 0d"
      {DateValue{NEG | D, 0, 0, -300}, {0x81, 1, 1, 126, 129, 3, 51, 0}},
      {DateValue{D, 0, 0, 99999999}, {1, 1, 126, 128, 52, 25, 125, 125, 0}},  // 51 24 124 124
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value.year << "/" << c.value.month << "/" << c.value.day);
    EXPECT_EQ(Encoded(c.value), c.bytes);
    std::string bytes = Chars(c.bytes);
    DateValue back{YMD, 1, 1, 1};
    EXPECT_EQ(back.Decode(bytes.data()), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(back, Normal(c.value));
  }
}

// Every presence combination, qualifier and sign, over values at the edges
// of each byte: the decoder gives back what the encoder was given.
TEST_F(CompactDateTest, RoundTripOfPresenceQualifierAndSign) {
  const uint32_t qualifiers[] = {0, ABT, AFT, BEF};
  const int32_t years[] = {1, 249, 250, 251, 1850, 9999, 31749};
  const int32_t months[] = {0, 1, 12, 13};
  const int32_t days[] = {0, 1, 31, 124, 125, 15624, 15625, 1953125, 99999999, -1, -125, -99999999};
  int checked = 0;
  for (uint32_t parts = 1; parts < 8; ++parts) {
    const uint32_t presence = (parts & 1 ? Y : 0) | (parts & 2 ? M : 0) | (parts & 4 ? D : 0);
    for (uint32_t q : qualifiers) {
      for (uint32_t sign : {0u, NEG}) {
        for (int32_t y : years) {
          for (int32_t m : months) {
            for (int32_t d : days) {
              DateValue v{presence | q | sign, y, m, d};
              DateValue want = Normal(v);
              char out[kMaxEncodedDate];
              const int32_t n = v.Encode(out);
              ASSERT_GT(n, 1);
              ASSERT_LE(n, 11);
              DateValue back;
              ASSERT_EQ(back.Decode(out, n), n);
              ASSERT_EQ(back, want) << presence << " " << q << " " << y << " " << m << " " << d;
              ASSERT_TRUE(back.IsSame(v));
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);

  // Computed values, values without parts and the parts the form does not
  // keep (time of day, the week mark) are left out.
  const DateValue computed{YMD | DateValue::kComputed, 1850, 5, 12};
  EXPECT_EQ(Encoded(computed), DateBytes{0});
  EXPECT_EQ(Encoded(DateValue{ABT | NEG, 5, 5, 5}), DateBytes{0});
  EXPECT_EQ(Encoded(DateValue{Y, 0, 0, 0}), DateBytes{0});
  const DateValue stamp{YMD | DateValue::kHour | DateValue::kMinute | 9 | (30u << DateValue::kMinuteShift), 2016, 1, 21};
  EXPECT_EQ(Encoded(stamp), Encoded(DateValue{YMD, 2016, 1, 21}));
  EXPECT_EQ(Encoded(DateValue{D | DateValue::kWeek, 0, 0, 14}), (DateBytes{1, 1, 126, 15, 0}));
  EXPECT_TRUE(computed.IsSame(DateValue{}));
  EXPECT_FALSE((DateValue{ABT | Y, 1850, 0, 0}).IsSame(DateValue{Y, 1850, 0, 0}));

  // Values the form cannot hold are refused, never cut.
  for (const DateValue& v : {DateValue{Y, 31750, 0, 0}, DateValue{Y, -3, 0, 0}, DateValue{Y | M, 1850, 14, 0},
                             DateValue{M, 0, -1, 0}}) {
    char out[kMaxEncodedDate] = {'x'};
    EXPECT_EQ(v.Encode(out), 0) << v.year << " " << v.month;
    EXPECT_EQ(out[0], 0);
  }
}

// Dates typed in every calendar are stored in Gregorian; the stored form
// gives back the same value and shows the same text in that calendar.
TEST_F(CompactDateTest, RoundTripInEveryCalendar) {
  const DateValue dates[] = {
      DateValue{YMD, 1850, 3, 28},  DateValue{YMD, 1851, 3, 5},    DateValue{ABT | YMD, 1900, 12, 31},
      DateValue{BEF | Y | M, 1850, 5, 0}, DateValue{AFT | Y, 1066, 0, 0}, DateValue{YMD, 2024, 2, 28},
      DateValue{M | D, 0, 7, 4},    DateValue{YMD, 1, 1, 1},       DateValue{ABT | Y, 1700, 0, 0},
  };
  for (int32_t calendar : {kCalendarGregorian, kCalendarJulian, kCalendarHebrew, kCalendarKorean, kCalendarThai}) {
    SelectDateSetting(kDateCmdCalendarFirst + calendar);
    for (const DateValue& date : dates) {
      const std::string text = CompactInCalendar(date);
      DateValue typed;
      ASSERT_TRUE(typed.Parse(Utf8ToU16(text))) << calendar << ": " << text;
      char out[kMaxEncodedDate];
      ASSERT_TRUE(EncodeDateText(out, text.c_str(), false)) << text;
      EXPECT_EQ(std::string(out), Form(typed));
      DateValue back;
      ASSERT_GT(back.Decode(out), 0);
      EXPECT_EQ(back, Normal(typed)) << calendar << ": " << text;
      const std::string shownTyped = CompactInCalendar(typed);
      EXPECT_EQ(CompactInCalendar(back), shownTyped) << calendar;
      TextBuffer shown;
      EXPECT_EQ(CompactText(EncodedDateToText(shown, out)), shownTyped);
      if (date.HasYear()) {
        EXPECT_EQ(shownTyped, text);
      }
    }
  }
}

TEST_F(CompactDateTest, SortsInDateOrder) {
  auto cmp = [](const DateValue& a, const DateValue& b) {
    return CompareEncodedDates(Form(a).c_str(), Form(b).c_str());
  };
  // The documented order, and ties.
  const DateValue before{BEF | Y, 1850, 0, 0}, plain{Y, 1850, 0, 0}, about{ABT | Y, 1850, 0, 0},
      after{AFT | Y, 1850, 0, 0}, next{Y, 1851, 0, 0}, empty{};
  EXPECT_EQ(cmp(before, plain), -1);
  EXPECT_EQ(cmp(plain, about), 0);
  EXPECT_EQ(cmp(about, after), -1);
  EXPECT_EQ(cmp(after, next), -1);
  EXPECT_EQ(cmp(next, empty), -1);
  EXPECT_EQ(cmp(empty, empty), 0);
  EXPECT_EQ(cmp(empty, before), 1);
  EXPECT_EQ(CompareEncodedDates(nullptr, ""), 0);

  // A list in date order, BC dates included, comes back from a shuffled copy.
  const std::vector<DateValue> ordered = {
      DateValue{NEG | Y, 3000, 0, 0},      DateValue{NEG | YMD, 3000, 6, 1},   DateValue{NEG | Y, 44, 0, 0},
      DateValue{NEG | Y | M, 44, 1, 0},    DateValue{NEG | YMD, 44, 3, 15},    DateValue{NEG | AFT | YMD, 44, 3, 15},
      DateValue{NEG | YMD, 44, 12, 31},    DateValue{NEG | YMD, 1, 12, 31},    DateValue{BEF | Y, 1, 0, 0},
      DateValue{YMD, 1, 1, 1},             DateValue{Y, 1066, 0, 0},           DateValue{YMD, 1066, 10, 14},
      DateValue{BEF | Y | M, 1850, 5, 0},  DateValue{Y | M, 1850, 5, 0},      DateValue{YMD, 1850, 5, 1},
      DateValue{YMD, 1850, 5, 12},         DateValue{AFT | YMD, 1850, 5, 12},  DateValue{YMD, 1850, 6, 1},
      DateValue{Y, 2024, 0, 0},            DateValue{YMD, 9999, 12, 31},       DateValue{},
  };
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_EQ(cmp(ordered[i], ordered[i + 1]), -1) << i;
    EXPECT_EQ(cmp(ordered[i + 1], ordered[i]), 1) << i;
  }
  std::vector<std::string> forms;
  for (const DateValue& v : ordered) forms.push_back(Form(v));
  std::vector<std::string> shuffled = forms;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::stable_sort(shuffled.begin(), shuffled.end(), [](const std::string& a, const std::string& b) {
    return CompareEncodedDates(a.c_str(), b.c_str()) < 0;
  });
  EXPECT_EQ(shuffled, forms);

  // Full dates from 3000 BC to 3000 AD sort as their day numbers do.
  std::mt19937 gen(11);
  for (int i = 0; i < 3000; ++i) {
    DateValue a, b;
    for (DateValue* v : {&a, &b}) {
      int32_t signedYear = static_cast<int32_t>(gen() % 6000) - 2999;
      if (signedYear <= 0) --signedYear;
      DateValue probe{YMD | (signedYear < 0 ? NEG : 0u), std::abs(signedYear), static_cast<int32_t>(gen() % 12 + 1),
                      static_cast<int32_t>(gen() % 28 + 1)};
      *v = probe;
    }
    const int32_t na = a.GetDayNumber(), nb = b.GetDayNumber();
    ASSERT_EQ(cmp(a, b), (na > nb) - (na < nb)) << CompactInCalendar(a) << " / " << CompactInCalendar(b);
  }
}

TEST_F(CompactDateTest, MalformedBytesAreRefused) {
  const DateBytes bad[] = {
      {8},                        // no terminator
      {8, 101},                   //
      {8, 101, 6},                //
      {8, 101, 6, 13},            //
      {0xC0},                     // kind without a year
      {0xC0, 0},                  //
      {8, 0, 0},                  // a year byte of 0
      {8, 251, 0},                // second year byte above 250
      {0x80, 0x90, 1, 0},         // first year byte in the kind range
      {0x82, 8, 101, 0},          // kind bits that mean nothing
      {0x88, 1, 1, 0},            // a Julian date without a year
      {0xB0, 8, 101, 0},          // about and after at once
      {0xE0, 8, 101, 0},          //
      {0xF1, 8, 101, 0},          //
      {0xFF, 8, 101, 0},          //
      {8, 101, 15, 0},            // month byte beyond 14
      {8, 101, 125, 0},           //
      {8, 101, 127, 0},           //
      {8, 101, 200, 1, 0},        //
      {8, 101, 6, 126, 0},        // day bytes that mean nothing
      {8, 101, 6, 127, 0},        //
      {8, 101, 6, 130, 0},        //
      {8, 101, 6, 255, 0},        //
      {8, 101, 6, 128, 0},        // a long day without digits
      {8, 101, 6, 129, 200, 0},   //
      {8, 101, 6, 128, 125, 125, 125, 125, 125, 0},  // a day beyond 32 bits
      {8, 101, 6, 13, 'x'},       // a trailing text without its end
      {0xF0, 'a', 'b'},           // free text without its end
  };
  for (const DateBytes& b : bad) {
    SCOPED_TRACE(::testing::PrintToString(b));
    // Exactly the bytes, on the heap, so that a read past them is caught.
    std::vector<char> heap(b.begin(), b.end());
    DateValue v{YMD, 1, 2, 3};
    EXPECT_EQ(v.Decode(heap.data(), static_cast<int32_t>(heap.size())), 0);
    EXPECT_EQ(v, DateValue{});
    EXPECT_EQ(EncodedDateLength(heap.data(), static_cast<int32_t>(heap.size())), 0);
    EXPECT_FALSE(IsValidEncodedDate(heap.data(), static_cast<int32_t>(heap.size())));

    std::string terminated = Chars(b);  // with a 0 after it: still refused unless the 0 completes it
    TextBuffer list;
    SetItem(list, 0, "keep");
    if (EncodedDateLength(terminated.c_str(), static_cast<int32_t>(terminated.size()) + 1) == 0) {
      EXPECT_FALSE(StoreEncodedDateItem(list, 0, terminated.c_str()));
      EXPECT_STREQ(GetItem(list, 0), "keep");
    }
  }
  DateValue v;
  EXPECT_EQ(v.Decode(nullptr), 0);
  EXPECT_EQ(v.Decode("", 0), 0);

  // Arbitrary bytes never read past their end; what is accepted decodes to
  // a value whose own form reads back the same.
  std::mt19937 gen(5);
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::vector<char> heap(gen() % 12 + 1);
    for (char& c : heap) {
      uint32_t r = gen();
      c = static_cast<char>(r % 4 == 0 ? (r >> 8) % 16 : (r >> 8) & 0xFF);
    }
    DateValue d;
    int32_t n = d.Decode(heap.data(), static_cast<int32_t>(heap.size()));
    ASSERT_GE(n, 0);
    ASSERT_LE(n, static_cast<int32_t>(heap.size()));
    if (n == 0) continue;
    ++accepted;
    DateValue again;
    char out[kMaxEncodedDate];
    int32_t m = d.Encode(out);
    if (m == 0) continue;
    ASSERT_EQ(again.Decode(out, m), m);
    ASSERT_EQ(again, d);
  }
  EXPECT_GT(accepted, 100);
}

TEST_F(CompactDateTest, TrailingTextAfterTheDayIsSkipped) {
  const std::string form = Chars({8, 101, 6, 13, 'n', 'o', 't', 'e', 0, 77});
  DateValue v;
  EXPECT_EQ(v.Decode(form.data(), static_cast<int32_t>(form.size())), 9);
  EXPECT_EQ(v, (DateValue{YMD, 1850, 5, 12}));
}

TEST_F(CompactDateTest, FreeText) {
  struct Case {
    std::string packed;
    DateBytes form;
  };
  const Case cases[] = {
      {"spring 1850", DateBytes{0xF0, 's', 'p', 'r', 'i', 'n', 'g', ' ', '1', '8', '5', '0', 0}},
      {"\xE9t\xE9", DateBytes{0xF0, 0xC3, 0xA9, 't', 0xC3, 0xA9, 0}},        // 8-bit text widened to UTF-8
      {"\xFE\xC3\xA9t\xC3\xA9", DateBytes{0xF0, 0xC3, 0xA9, 't', 0xC3, 0xA9, 0}},  // UTF-8 form
      {std::string("\xFF\xE9\x00t\x00\x00\x00", 7), DateBytes{0xF0, 0xC3, 0xA9, 't', 0}},  // UTF-16 form
      {"", DateBytes{0}},
  };
  for (const Case& c : cases) {
    TextBuffer out;
    const char* form = EncodeFreeText(out, c.packed.c_str());
    EXPECT_EQ(std::string(form, static_cast<size_t>(out.GetLength())), Chars(c.form));
    DateValue v{YMD, 1, 1, 1};
    EXPECT_EQ(v.Decode(form), static_cast<int32_t>(c.form.size()));
    EXPECT_TRUE(v.IsEmpty());
  }

  TextBuffer out;
  const char* form = EncodeFreeText(out, "\xFE\xC3\xA9t\xC3\xA9 1850");
  EXPECT_STREQ(GetFreeTextOfEncoded(form), "\xC3\xA9t\xC3\xA9 1850");
  EXPECT_EQ(GetFreeTextOfEncoded(Form(DateValue{Y, 1850, 0, 0}).c_str()), nullptr);
  TextBuffer shown;
  EXPECT_EQ(CompactText(EncodedDateToText(shown, form)), "\u00e9t\u00e9 1850");
  EXPECT_EQ(CompactText(EncodedSpanToText(shown, form)), "\u00e9t\u00e9 1850");
  char stripped[kMaxEncodedDate];
  EXPECT_EQ(EncodeWithoutQualifier(stripped, form), 1);
  EXPECT_EQ(stripped[0], 0);
}

TEST_F(CompactDateTest, TextsAndItems) {
  char out[kMaxEncodedDate];
  EXPECT_TRUE(EncodeDateText(out, "12 May 1850", false));
  EXPECT_EQ(std::string(out), Chars({8, 101, 6, 13}));
  EXPECT_TRUE(EncodeDateText(out, "", false));
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(EncodeDateText(out, "~2y 3m", true));
  EXPECT_EQ(std::string(out), Chars({0xC0, 1, 3, 4}));
  EXPECT_FALSE(EncodeDateText(out, "the day after", false));
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(EncodeDateText(out, "100000y", true));  // parses, but no form holds it

  TextBuffer list;
  SetItem(list, 0, "id1");
  SetItem(list, 5, "tail");
  ASSERT_TRUE(StoreDateTextItem(list, 3, "~12 May 1850", false));
  EXPECT_FALSE(StoreDateTextItem(list, 2, "Whitsun 1850", false));
  EXPECT_FALSE(StoreDateTextItem(list, 4, "100000y", true));
  EXPECT_STREQ(GetItem(list, 0), "id1");
  EXPECT_STREQ(GetItem(list, 5), "tail");
  EXPECT_STREQ(GetFreeTextOfEncoded(GetItem(list, 2)), "Whitsun 1850");
  EXPECT_STREQ(GetFreeTextOfEncoded(GetItem(list, 4)), "100000y");  // kept as typed

  DateValue v;
  ASSERT_TRUE(GetDateItem(list, 3, v));
  EXPECT_EQ(v, (DateValue{ABT | YMD, 1850, 5, 12}));
  EXPECT_FALSE(GetDateItem(list, 2, v));
  EXPECT_FALSE(GetDateItem(list, 9, v));

  EXPECT_TRUE(DropDayOfDateItem(list, 3));
  ASSERT_TRUE(GetDateItem(list, 3, v));
  EXPECT_EQ(v, (DateValue{ABT | Y | M, 1850, 5, 0}));
  EXPECT_FALSE(DropDayOfDateItem(list, 3));  // no day left
  EXPECT_FALSE(DropDayOfDateItem(list, 2));  // free text
  ASSERT_TRUE(StoreDateValueItem(list, 1, DateValue{D, 0, 0, 12}));
  EXPECT_TRUE(DropDayOfDateItem(list, 1));
  EXPECT_TRUE(IsItemEmpty(list, 1));
  EXPECT_STREQ(GetItem(list, 5), "tail");

  EXPECT_FALSE(StoreDateValueItem(list, 1, DateValue{Y, 40000, 0, 0}));
  EXPECT_TRUE(StoreEncodedDateItem(list, 3, nullptr));
  EXPECT_TRUE(IsItemEmpty(list, 3));

  EXPECT_EQ(EncodeWithoutQualifier(out, Form(DateValue{NEG | ABT | YMD, 44, 3, 15}).c_str()), 5);
  EXPECT_EQ(std::string(out), Chars({1, 45, 4, 16}));
}

TEST_F(CompactDateTest, DisplayTexts) {
  TextBuffer out;
  const std::string may = Form(DateValue{ABT | YMD, 1850, 5, 12});
  const char* text = EncodedDateToText(out, may.c_str());
  EXPECT_EQ(static_cast<uint8_t>(text[0]), kPackedWide);
  EXPECT_EQ(CompactText(text), "~12 May 1850");
  text = EncodedDateToText(out, may.c_str(), kEncodedTextEnglish);
  EXPECT_STREQ(text, "~12 May 1850");
  EXPECT_EQ(EncodedDateToText(out, ""), kEmptyText);
  EXPECT_EQ(EncodedDateToText(out, Chars({8, 251, 0}).c_str()), kEmptyText);
  EXPECT_EQ(CompactText(EncodedSpanToText(out, Form(DateValue{Y | M, 30, 2, 0}).c_str())), "30y 2m");
  EXPECT_EQ(EncodedSpanToText(out, nullptr), kEmptyText);

  std::u16string age;
  AgeTextFromEncodedPair(Form(DateValue{YMD, 1850, 5, 12}).c_str(), Form(DateValue{YMD, 1900, 5, 1}).c_str(), age);
  EXPECT_EQ(U16ToUtf8(age), "49");
  age.clear();
  AgeTextFromEncoded(Form(DateValue{Y | M, 1900, 1, 0}).c_str(), DateValue{Y | M, 1900, 7, 0}, age);
  EXPECT_EQ(U16ToUtf8(age), "6m");
  age.clear();
  AgeTextFromEncodedPair("", Form(DateValue{Y, 1900, 0, 0}).c_str(), age);
  AgeTextFromEncoded(Form(DateValue{Y, 1900, 0, 0}).c_str(), DateValue{}, age);
  EXPECT_EQ(age, u"");
}

TEST_F(CompactDateTest, TimeStampsInLocalTime) {
  const char* oldZone = std::getenv("TZ");
  const std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "XST-5:30", 1);  // five and a half hours east of UTC, no summer time
  tzset();

  TextBuffer out;
  EXPECT_EQ(CompactText(TimestampTextToDateText(out, "2016-01-21T22:45:00Z")), "22 Jan 2016 @ 4:15");
  EXPECT_EQ(CompactText(TimestampTextToDateText(out, "2016-01-21")), "21 Jan 2016");  // a day, not a moment
  EXPECT_EQ(CompactText(TimestampTextToDateText(out, "Sun, 06 Nov 1994 08:49:37 GMT")), "6 Nov 1994 @ 14:19");
  EXPECT_EQ(CompactText(TimestampTextToDateText(out, "when the war ended")), "when the war ended");
  EXPECT_EQ(TimestampTextToDateText(out, nullptr), kEmptyText);

  DateValue noon{YMD | DateValue::kHour | DateValue::kMinute | 12, 2000, 2, 29};
  EXPECT_EQ(CompactText(FileTimeToDateText(out, noon.ToFileTime())), "29 Feb 2000 @ 17:30");
  EXPECT_EQ(FileTimeToDateText(out, FILETIME{}), kEmptyText);

  if (oldZone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The archive word: checked against Python's proleptic Gregorian ordinals
// (1 January of year 1 is ordinal 1 and our day 366), and read back as the
// date with its parts and qualifier.
TEST_F(CompactDateTest, ArchiveWord) {
  struct Case {
    DateValue value;
    int y, m, d;  // the day the word counts (missing parts as 1)
    int bits;
  };
  const Case cases[] = {
      {DateValue{YMD, 1850, 5, 12}, 1850, 5, 12, 14},
      {DateValue{Y, 1850, 0, 0}, 1850, 1, 1, 8},
      {DateValue{Y | M, 2000, 2, 0}, 2000, 2, 1, 12},
      {DateValue{YMD, 9999, 12, 31}, 9999, 12, 31, 14},
      {DateValue{YMD, 1, 1, 1}, 1, 1, 1, 14},
  };
  std::string script = "import datetime\nfor y, m, d, bits in (";
  for (const Case& c : cases) {
    script += "(" + std::to_string(c.y) + "," + std::to_string(c.m) + "," + std::to_string(c.d) + "," +
              std::to_string(c.bits) + "),";
  }
  script += "):\n    print((datetime.date(y, m, d).toordinal() + 365) * 384 + 1600000000 + bits)\n";
  testsupport::CommandResult r = testsupport::RunCommand("python3 -c " + testsupport::ShellQuote(script));
  ASSERT_EQ(r.exitCode, 0);
  std::istringstream lines(r.output);
  for (const Case& c : cases) {
    uint64_t expected = 0;
    ASSERT_TRUE(lines >> expected);
    const uint32_t word = DateToArchiveWord(c.value);
    EXPECT_EQ(word, expected) << c.y;
    // A reader that divides the way the format was designed finds the day.
    EXPECT_EQ((word / 16 - 100000000) / 24, static_cast<uint32_t>(c.value.GetDayNumber()));
    DateValue back;
    ASSERT_TRUE(DateFromArchiveWord(word, back));
    EXPECT_EQ(back, Normal(c.value));
  }

  // Every presence and qualifier, before and after year 1; the qualifier
  // rides in the part of the word that whole days leave free.
  const uint32_t qualifiers[] = {0, ABT, AFT, BEF};
  for (uint32_t parts = 1; parts < 8; ++parts) {
    const uint32_t presence = (parts & 1 ? Y : 0) | (parts & 2 ? M : 0) | (parts & 4 ? D : 0);
    for (uint32_t q : qualifiers) {
      for (uint32_t sign : {0u, NEG}) {
        for (int32_t y : {1, 2, 44, 1850, 9999}) {
          for (auto [m, d] : {std::pair{1, 1}, std::pair{2, 29}, std::pair{12, 31}, std::pair{7, 4}}) {
            if (m == 2 && !(presence & Y)) continue;
            if (m == 2 && !IsGregorianLeapYear(AstronomicalYear(y, sign != 0))) continue;
            DateValue v{presence | q | ((presence & Y) ? sign : 0), y, m, d};
            const uint32_t word = DateToArchiveWord(v);
            ASSERT_NE(word, 0u);
            DateValue back;
            ASSERT_TRUE(DateFromArchiveWord(word, back));
            ASSERT_EQ(back, Normal(v)) << presence << " " << q << " " << sign << " " << y << " " << m << " " << d;
          }
        }
      }
    }
  }

  EXPECT_EQ(DateToArchiveWord(DateValue{}), 0u);
  EXPECT_EQ(DateToArchiveWord(DateValue{YMD | DateValue::kComputed, 1850, 5, 12}), 0u);
  DateValue back{YMD, 1, 1, 1};
  EXPECT_FALSE(DateFromArchiveWord(0, back));
  EXPECT_EQ(back, DateValue{});
  EXPECT_FALSE(DateFromArchiveWord(0xFFFFFFF1u, back));
  // Any word decodes to some date without harm.
  std::mt19937 gen(3);
  for (int i = 0; i < 20000; ++i) {
    const uint32_t word = gen();
    if (DateFromArchiveWord(word, back)) {
      char out[kMaxEncodedDate];
      EXPECT_GT(back.Encode(out), 1);
    }
  }
}

// A record of the tests' own with two date items and a span.
class DatedRecord : public IArchiveObject {
 public:
  static constexpr int32_t kType = 77;
  int32_t GetTypeCode() const override { return kType; }
  void Serialize(CObjectArchive& ar) override {
    if (rawForm && ar.IsWriting()) {
      ar.TransferText(*rawForm);  // a compact form as a damaged image would carry it
    } else {
      ArchiveDateValue(ar, items, 0);
    }
    ArchiveDateValue(ar, items, 1);
    span.Transfer(ar);
  }
  TextBuffer items;
  DateValue span;
  TextBuffer* rawForm = nullptr;
};

IArchiveObject* MakeDatedRecord(int32_t code) { return code == DatedRecord::kType ? new DatedRecord : nullptr; }

TEST_F(CompactDateTest, ArchiveForms) {
  MessageBoxRecorder boxes;
  DatedRecord source;
  const DateValue may{ABT | YMD, 1850, 5, 12};
  ASSERT_TRUE(StoreDateValueItem(source.items, 0, may));
  StoreFreeTextDateItem(source.items, 1, "Whitsun 1850");
  SetItem(source.items, 2, "other");
  source.span = DateValue{AFT | Y | M, 30, 2, 0};

  // Load/save form: the 32-bit word (the qualifier in its free part), no
  // word for free text, and the span as four words.
  CObjectArchive out;
  ASSERT_NE(out.SaveObjectToBlock(&source, false), nullptr);
  std::vector<uint8_t> block(out.GetData(), out.GetData() + out.GetSize());
  ASSERT_EQ(block.size(), 20u + 4 + 1 + 4 + 4 + 16);
  EXPECT_EQ(block[24], DatedRecord::kType);
  EXPECT_EQ(testsupport::Le32At(block, 25), DateToArchiveWord(may));
  EXPECT_EQ(testsupport::Le32At(block, 25) & ~0xF0u, DateToArchiveWord(DateValue{YMD, 1850, 5, 12}) & ~0xF0u);
  EXPECT_EQ(testsupport::Le32At(block, 29), 0u);
  EXPECT_EQ(testsupport::Le32At(block, 33), source.span.flags);
  EXPECT_EQ(testsupport::Le32At(block, 37), 30u);
  EXPECT_EQ(testsupport::Le32At(block, 41), 2u);
  EXPECT_EQ(testsupport::Le32At(block, 45), 0u);

  CObjectArchive in;
  in.SetObjectFactory(MakeDatedRecord);
  std::unique_ptr<IArchiveObject> loaded(in.LoadObject(block.data(), block.size()));
  ASSERT_NE(loaded, nullptr);
  auto* back = static_cast<DatedRecord*>(loaded.get());
  DateValue v;
  ASSERT_TRUE(GetDateItem(back->items, 0, v));
  EXPECT_EQ(v, may);
  EXPECT_TRUE(IsItemEmpty(back->items, 1));  // free text has no word
  EXPECT_EQ(back->span, source.span);

  // An empty span is one word.
  DatedRecord bare;
  CObjectArchive small;
  ASSERT_NE(small.SaveObjectToBlock(&bare, false), nullptr);
  EXPECT_EQ(small.GetSize(), 20 + 4 + 1 + 4 + 4 + 4);

  // Memory form (undo snapshots, object copies): the items come back byte
  // for byte, free text included.
  DatedRecord copy;
  CObjectArchive memory;
  ASSERT_TRUE(memory.CloneObjectInMemory(&copy, &source));
  EXPECT_STREQ(GetItem(copy.items, 0), GetItem(source.items, 0));
  EXPECT_STREQ(GetFreeTextOfEncoded(GetItem(copy.items, 1)), "Whitsun 1850");
  EXPECT_EQ(copy.span, source.span);
  EXPECT_TRUE(boxes.boxes().empty());

  // A span part outside any date or span is refused as corrupted data.
  std::vector<uint8_t> damaged = block;
  damaged[41] = 99;  // month 99
  CObjectArchive bad;
  bad.SetObjectFactory(MakeDatedRecord);
  EXPECT_EQ(bad.LoadObject(damaged.data(), damaged.size()), nullptr);
  EXPECT_EQ(bad.GetLastError(), CStorageException::kCorrupted);

  // So is a damaged compact form in the memory form.
  TextBuffer raw;
  raw.Assign("\x08\xFB", 2);  // a second year byte above 250
  DatedRecord liar, target;
  liar.rawForm = &raw;
  CObjectArchive refused;
  EXPECT_FALSE(refused.CloneObjectInMemory(&target, &liar));
  EXPECT_EQ(refused.GetLastError(), CStorageException::kCorrupted);
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

}  // namespace

// A dual year keeps its two reckonings through the stored form, sorts by its
// later year, and a kind byte that names half of it is refused.
TEST_F(CompactDateTest, DualYearsKeepTheirFormAndSortByTheLaterYear) {
  constexpr uint32_t DUAL = DateValue::kDualYear, ONE = DateValue::kDualYearOneDigit,
                     FOUR = DateValue::kDualYearFourDigits, JULIAN = DateValue::kJulian;
  const DateValue dual{DUAL | YMD, 1732, 2, 11}, oneDigit{DUAL | ONE | Y, 1709, 0, 0},
      aboutDual{ABT | DUAL | Y | M, 1700, 1, 0}, inFull{DUAL | FOUR | Y, 1700, 0, 0},
      julian{JULIAN | DUAL | YMD, 1732, 2, 22}, beforeJulian{BEF | JULIAN | Y, 1643, 0, 0};
  for (const DateValue& v : {dual, oneDigit, aboutDual, inFull, julian, beforeJulian}) {
    char out[kMaxEncodedDate];
    const int32_t n = v.Encode(out);
    ASSERT_GT(n, 1);
    DateValue back;
    ASSERT_EQ(back.Decode(out, n), n);
    EXPECT_EQ(back, v) << CompactInCalendar(v);
    EXPECT_TRUE(back.IsSame(v));
    // Without its reckonings or its calendar it is another date.
    EXPECT_FALSE(back.IsSame(DateValue{v.flags & ~(DateValue::kDualYearMask | JULIAN), v.year, v.month, v.day}));
  }
  EXPECT_EQ(Encoded(dual), (DateBytes{0x84, 7, 233, 3, 12, 0}));
  EXPECT_EQ(Encoded(oneDigit), (DateBytes{0x86, 7, 210, 0}));
  EXPECT_EQ(Encoded(inFull), (DateBytes{0x85, 7, 201, 0}));
  EXPECT_EQ(Encoded(julian), (DateBytes{0x8C, 7, 233, 3, 23, 0}));
  // A Julian date sorts by its day: 11 Feb 1731/32 of the Julian calendar
  // is 22 Feb 1732 of the Gregorian one.
  EXPECT_EQ(CompareEncodedDates(Form(dual).c_str(), Form(julian).c_str()), -1);
  // "11 Feb 1731/32" is 11 Feb 1732 for sorting: after January 1732, with 1732 itself.
  const auto cmp = [](const DateValue& a, const DateValue& b) {
    return CompareEncodedDates(Form(a).c_str(), Form(b).c_str());
  };
  EXPECT_EQ(cmp(DateValue{YMD, 1731, 12, 31}, dual), -1);
  EXPECT_EQ(cmp(DateValue{YMD, 1732, 1, 31}, dual), -1);
  EXPECT_EQ(cmp(DateValue{YMD, 1732, 2, 11}, dual), 0);
  EXPECT_EQ(cmp(dual, DateValue{YMD, 1732, 2, 12}), -1);
  // Half a dual year, one with its second year both in one digit and in
  // full, or one without a year is no form.
  for (const DateBytes& b : {DateBytes{0x82, 7, 233, 0}, DateBytes{0x87, 7, 233, 0}, DateBytes{0x84, 1, 1, 3, 0},
                             DateBytes{0x84, 1, 2, 0}, DateBytes{0x8C, 1, 1, 3, 4, 0}}) {
    const std::vector<char> heap(b.begin(), b.end());
    DateValue v;
    EXPECT_EQ(v.Decode(heap.data(), static_cast<int32_t>(heap.size())), 0) << ::testing::PrintToString(b);
  }
  // The text of a stored dual year is the one it was given in.
  char out[kMaxEncodedDate];
  ASSERT_TRUE(EncodeDateText(out, "11 FEB 1731/32", false));
  TextBuffer text;
  EXPECT_EQ(CompactText(EncodedDateToText(text, out)), "11 Feb 1731/32");
  TextBuffer english;
  EXPECT_EQ(CompactText(EncodedDateToText(english, out, kEncodedTextEnglish)), "11 Feb 1731/32");
}
