/*
 * Builds tagged script values and turns them into text. The factories set the type tag and one
 * payload field, and the tag later decides which field is read. Text conversion switches on that
 * tag, formats digits in a narrow buffer and widens the result; dates and currency go through
 * their own helpers first.
 */
#include "foundation/automation/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/dates/Calendars.h"

namespace {

// Widens char by char without decoding, so it suits only ASCII such as the digits and signs
// produced here.
Bstr AsciiBstr(const char* text, size_t n) {
  std::u16string wide(text, text + n);
  return Bstr::FromView(wide);
}

// The automation date range: 1 January 100 to 31 December 9999.
constexpr double kFirstDate = -657434.0;
// Exclusive bound: day 2958465 is still accepted with any time of day.
constexpr double kLastDate = 2958466.0;
// Automation dates count days from 30 December 1899.
constexpr int32_t kDayNumberOfAutomationDay0 = kDayNumberOf1970 - 25569;

bool DateText(double days, std::string& out) {
  if (!std::isfinite(days) || days < kFirstDate || days >= kLastDate) return false;
  const double whole = std::trunc(days);
  // The fraction counts forward from midnight even for negative dates: -1.25 is day -1 plus 21600
  // seconds, 1899-12-29 06:00:00.
  auto seconds = static_cast<int64_t>(std::llround(std::fabs(days - whole) * 86400.0));
  auto day = static_cast<int64_t>(whole);
  // Rounding can fill a whole day: 1.999999 gives 86400 seconds, which becomes day 2 at midnight,
  // printed without a time.
  if (seconds >= 86400) {
    seconds -= 86400;
    day += days < 0 ? -1 : 1;
  }
  int32_t y, m, d;
  DayNumberToGregorian(static_cast<int32_t>(day) + kDayNumberOfAutomationDay0, y, m, d);
  char text[40];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  if (seconds)
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %02d:%02d:%02d",
                       static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                       static_cast<int>(seconds % 60));
  out.assign(text, static_cast<size_t>(n));
  return true;
}

std::string CurrencyText(int64_t scaled) {
  const bool negative = scaled < 0;
  // Negating as unsigned keeps the lowest int64_t value defined; its magnitude does not fit the
  // signed type.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  // The sign is added separately because the whole part may be 0: -5000 becomes "-0.5".
  if (negative) text.insert(text.begin(), '-');
  uint64_t fraction = magnitude % 10000;
  if (fraction) {
    char digits[8];
    // Padding keeps the place value: 500 becomes ".0500", then ".05". A nonzero fraction
    // guarantees that the trimming stops at a digit.
    std::snprintf(digits, sizeof digits, ".%04u", static_cast<unsigned>(fraction));
    std::string f = digits;
    while (f.back() == '0') f.pop_back();
    text += f;
  }
  return text;
}

}  // namespace

Variant Variant::Integer(VARENUM type, int64_t value) {
  Variant v(type);
  v.m_integer = value;
  return v;
}

Variant Variant::Text(std::u16string_view text) {
  Variant v(VT_BSTR);
  v.m_text = Bstr::FromView(text);
  return v;
}

Variant Variant::FromBstr(Bstr text) {
  Variant v(VT_BSTR);
  v.m_text = std::move(text);
  return v;
}

Variant Variant::Object(void* object) {
  Variant v(VT_DISPATCH);
  v.m_object = object;
  return v;
}

Variant Variant::Unknown(void* object) {
  Variant v(VT_UNKNOWN);
  v.m_object = object;
  return v;
}

Variant Variant::Reference(const Variant* target) {
  Variant v(VT_BYREF_VARIANT);
  v.m_target = target;
  return v;
}

bool Variant::IsIntegerType() const {
  switch (m_type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT: return true;
    default: return false;
  }
}

bool Variant::ChangeTypeToText(Bstr& out) const {
  out = Bstr();
  // Only one level is followed, so a reference to itself cannot recurse endlessly; a null target
  // fails.
  if (m_type == VT_BYREF_VARIANT) return m_target && m_target->m_type != VT_BYREF_VARIANT && m_target->ChangeTypeToText(out);
  char digits[48];
  switch (m_type) {
    case VT_EMPTY:
      out = Bstr::FromView(u"");
      return true;
    case VT_BSTR:
      out = m_text.IsNull() ? Bstr::FromView(u"") : m_text;
      return true;
    case VT_BOOL:
      out = Bstr::FromView(m_integer ? u"True" : u"False");
      return true;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT: {
      // to_chars writes no terminator, so the length comes from r.ptr; 48 chars exceed any 64-bit
      // number.
      auto r = std::to_chars(digits, digits + sizeof digits, m_integer);
      out = AsciiBstr(digits, static_cast<size_t>(r.ptr - digits));
      return true;
    }
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT: {
      // The stored bits are read as unsigned: -1 under VT_UI8 prints 18446744073709551615.
      auto r = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(m_integer));
      out = AsciiBstr(digits, static_cast<size_t>(r.ptr - digits));
      return true;
    }
    case VT_R4:
    case VT_R8: {
      if (std::isnan(m_real)) return false;
      // Seven digits hide the widening of a float: 0.1f is held as 0.100000001..., yet prints
      // "0.1".
      auto r = std::to_chars(digits, digits + sizeof digits, m_real, std::chars_format::general,
                             m_type == VT_R4 ? 7 : 15);
      out = AsciiBstr(digits, static_cast<size_t>(r.ptr - digits));
      return true;
    }
    case VT_CY: {
      const std::string text = CurrencyText(m_integer);
      out = AsciiBstr(text.data(), text.size());
      return true;
    }
    case VT_DATE: {
      std::string text;
      if (!DateText(m_real, text)) return false;
      out = AsciiBstr(text.data(), text.size());
      return true;
    }
    default:
      return false;
  }
}
