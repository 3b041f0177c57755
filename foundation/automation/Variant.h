#pragma once
// The automation value of the script boundary: a tagged value with the
// automation type codes (VT_*), and the array of values that scripts pass as
// an argument list. The report generator and the object model convert
// document values to and from it; the formatters read it for "{n}"
// placeholders of script output.
//
// This is the part every layer needs today: the scalar kinds, text, and the
// conversion to text in the way of an automation type change to a counted
// string with alphabetic booleans. Objects (VT_DISPATCH) carry an opaque
// pointer that the object model gives meaning to; they have no text here.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Bstr.h"

enum VARENUM : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  // A flag on the type: the value refers to a value held elsewhere. Only
  // VT_BYREF | VT_VARIANT is used at the program's boundary.
  VT_BYREF = 0x4000,
  VT_BYREF_VARIANT = 0x400C,
};

// Automation result codes (HRESULT numbers) that the boundary answers.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);

class Variant {
 public:
  Variant() = default;  // VT_EMPTY

  static Variant Null() { return Variant(VT_NULL); }
  static Variant Error(int32_t code) { return Integer(VT_ERROR, code); }
  // VT_I1, VT_I2, VT_I4, VT_I8, VT_INT, VT_UI1, VT_UI2, VT_UI4, VT_UI8 or
  // VT_UINT: the value is kept as it is given (the caller keeps it in range).
  static Variant Integer(VARENUM type, int64_t value);
  static Variant Real(double value) { return Double(VT_R8, value); }
  static Variant Single(float value) { return Double(VT_R4, value); }
  // Days since 30 December 1899, the fraction the time of day.
  static Variant Date(double days) { return Double(VT_DATE, days); }
  // Currency: the amount times 10000.
  static Variant Currency(int64_t scaled) { return Integer(VT_CY, scaled); }
  static Variant Boolean(bool value) { return Integer(VT_BOOL, value ? -1 : 0); }
  static Variant Text(std::u16string_view text);
  static Variant FromBstr(Bstr text);
  // An object of the object model (not owned).
  static Variant Object(void* object);
  // A plain interface of the object model (not owned), VT_UNKNOWN.
  static Variant Unknown(void* object);
  // VT_BYREF | VT_VARIANT: refers to a value the caller keeps alive.
  static Variant Reference(const Variant* target);

  VARENUM Type() const { return m_type; }
  int64_t IntegerValue() const { return m_integer; }
  double RealValue() const { return m_real; }
  const Bstr& TextValue() const { return m_text; }
  void* ObjectValue() const { return m_object; }
  // The referred value of VT_BYREF | VT_VARIANT, else null.
  const Variant* ReferenceTarget() const { return m_type == VT_BYREF_VARIANT ? m_target : nullptr; }
  // The value itself, or the one a VT_BYREF | VT_VARIANT refers to (one
  // level: a reference to a reference is not followed further).
  const Variant& Dereferenced() const { return m_type == VT_BYREF_VARIANT && m_target ? *m_target : *this; }
  // True for the integer types that count as an index (VT_I1 to VT_UINT,
  // without the reals, currency, dates and booleans).
  bool IsIntegerType() const;

  // The value as text, as an automation change of type to VT_BSTR with
  // alphabetic booleans: empty for VT_EMPTY, decimal integers, "True" and
  // "False", real numbers with up to 15 (VT_R4: 7) significant digits,
  // currency with up to four decimals, dates as "YYYY-MM-DD" with
  // " HH:MM:SS" when they hold a time. False (out emptied) for VT_NULL,
  // VT_ERROR, objects and unknown types.
  bool ChangeTypeToText(Bstr& out) const;

 private:
  explicit Variant(VARENUM type) : m_type(type) {}
  static Variant Double(VARENUM type, double value) {
    Variant v(type);
    v.m_real = value;
    return v;
  }

  VARENUM m_type = VT_EMPTY;
  int64_t m_integer = 0;
  double m_real = 0.0;
  Bstr m_text;
  void* m_object = nullptr;
  const Variant* m_target = nullptr;
};

// An array of values with its number of dimensions; the elements are stored
// in order (the first dimension varies fastest, as automation arrays do).
class SafeArray {
 public:
  SafeArray() = default;
  // A one-dimensional array of the values.
  explicit SafeArray(std::vector<Variant> items) : m_dimensions(1), m_items(std::move(items)) {}
  // An array of several dimensions holding the values.
  SafeArray(int32_t dimensions, std::vector<Variant> items) : m_dimensions(dimensions), m_items(std::move(items)) {}

  int32_t Dimensions() const { return m_dimensions; }
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
  // Null outside the array.
  const Variant* At(int64_t index) const {
    return index >= 0 && index < static_cast<int64_t>(m_items.size()) ? &m_items[static_cast<size_t>(index)] : nullptr;
  }

 private:
  int32_t m_dimensions = 0;
  std::vector<Variant> m_items;
};
