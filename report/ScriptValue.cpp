/*
 * Converts automation variants to script values, script values to indexes or text, and result
 * numbers to short messages. It also gives IScriptEnumerator its members by name: GetIdsOfNames
 * turns a name into an id, and Invoke turns that id into a call of the virtual Next, Skip, Reset
 * or Clone. The conversions keep no state between calls.
 */
#include "report/ScriptValue.h"

#include <cmath>

// A type that matches no case and is not an integer type becomes Empty, so the caller gets no
// error for it.
ScriptValue ScriptValue::FromVariant(const Variant& source) {
  const Variant& value = source.Dereferenced();
  switch (value.Type()) {
    case VT_EMPTY:
      return ScriptValue();
    case VT_NULL:
      return Null();
    case VT_BOOL:
      return Boolean(value.IntegerValue() != 0);
    case VT_R4:
    case VT_R8:
      return Real(value.RealValue());
    case VT_DATE:
      return Date(value.RealValue());
    case VT_BSTR:
      return Text(std::u16string(value.TextValue().View()));
    case VT_CY:
      // A currency is held as a whole number of ten-thousandths: 12345 becomes 1.2345.
      return Real(static_cast<double>(value.IntegerValue()) / 10000.0);
    default:
      break;
  }
  if (value.IsIntegerType()) {
    const int64_t n = value.IntegerValue();
    // Integer holds 32 bits; a wider number such as 3000000000 becomes a Real, which holds every
    // whole number exactly only up to 2^53.
    if (n >= INT32_MIN && n <= INT32_MAX) return Integer(static_cast<int32_t>(n));
    return Real(static_cast<double>(n));
  }
  return ScriptValue();
}

const std::vector<ScriptValue>& ScriptValue::ArrayValue() const {
  // One shared empty list, so that a value without an array can still return a reference that
  // stays valid.
  static const std::vector<ScriptValue> kNone;
  return m_array ? *m_array : kNone;
}

bool ScriptValue::ToIndex(int64_t& index) const {
  if (m_kind == Kind::Integer) {
    index = static_cast<int64_t>(m_number);
    return true;
  }
  // Below 9.0e15, just under 2^53, a double holds every whole number exactly and the cast cannot
  // overflow. So 3.0 gives 3, while 3.5, NaN and the infinities are refused and leave index as it
  // was.
  if (m_kind == Kind::Real && std::isfinite(m_number) && std::trunc(m_number) == m_number &&
      std::fabs(m_number) < 9.0e15) {
    index = static_cast<int64_t>(m_number);
    return true;
  }
  return false;
}

bool ScriptValue::ToText(std::u16string& out) const {
  out.clear();
  Variant variant;
  switch (m_kind) {
    case Kind::Empty:
      return true;
    case Kind::Text:
      out = m_text;
      return true;
    case Kind::Boolean:
      variant = Variant::Boolean(BooleanValue());
      break;
    case Kind::Integer:
      variant = Variant::Integer(VT_I4, static_cast<int64_t>(m_number));
      break;
    case Kind::Real:
      variant = Variant::Real(m_number == 0 ? 0.0 : m_number);  // no "-0"
      break;
    case Kind::Date:
      variant = Variant::Date(m_number);
      break;
    default:
      return false;
  }
  Bstr text;
  // The text was cleared on entry, so a failed conversion does not leave an older one behind.
  if (!variant.ChangeTypeToText(text)) return false;
  out.assign(text.View());
  return true;
}

// An enumerator reached by name from a script: Next, Skip, Reset and Clone
// as members, so that a script may also walk one by hand.
namespace {
constexpr int32_t kEnumNext = 1, kEnumSkip = 2, kEnumReset = 3, kEnumClone = 4;
}

HRESULT IScriptEnumerator::GetIdsOfNames(std::u16string_view name, int32_t& id) {
  static const struct {
    std::u16string_view name;
    int32_t id;
  } kMembers[] = {{u"next", kEnumNext}, {u"skip", kEnumSkip}, {u"reset", kEnumReset}, {u"clone", kEnumClone}};
  for (const auto& member : kMembers) {
    if (member.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      // Only the name asked for is folded, so the names in kMembers must stay lower case: "NEXT"
      // finds u"next", but an entry u"Next" would never match.
      char16_t c = name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      same = c == member.name[i];
    }
    if (same) {
      id = member.id;
      return S_OK;
    }
  }
  id = -1;
  return DISP_E_UNKNOWNNAME;
}

// The kind is not looked at, so a property read and a method call of the same id do the same.
HRESULT IScriptEnumerator::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  // Next and Skip without an argument move by one.
  int64_t count = 1;
  if ((id == kEnumNext || id == kEnumSkip) && !args.empty() && !args[0].ToIndex(count)) return DISP_E_TYPEMISMATCH;
  // Refused before the casts below, where -1 would turn into 4294967295.
  if (count < 0) return E_INVALIDARG;
  switch (id) {
    case kEnumNext: {
      std::vector<ScriptValue> values;
      const HRESULT hr = Next(static_cast<uint32_t>(count), values);
      if (result) *result = values.empty() ? ScriptValue() : values.front();
      // S_FALSE only says that fewer values came, so a script sees the end as a successful call
      // with an Empty result.
      return hr == S_FALSE ? S_OK : hr;
    }
    case kEnumSkip:
      return Skip(static_cast<uint32_t>(count));
    case kEnumReset:
      return Reset();
    case kEnumClone: {
      ScriptRef clone;
      const HRESULT hr = Clone(clone);
      if (result) *result = ScriptValue::Object(std::move(clone));
      return hr;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

std::u16string_view DescribeResult(HRESULT hr) {
  switch (hr) {
    case E_NOTIMPL:
      return u"Not implemented";
    case E_POINTER:
      return u"Invalid pointer";
    case E_ABORT:
      return u"Operation aborted";
    case E_FAIL:
      return u"Unspecified error";
    case E_OUTOFMEMORY:
      return u"Out of memory";
    case E_INVALIDARG:
      return u"Invalid argument";
    case DISP_E_UNKNOWNINTERFACE:
      return u"Unknown interface";
    case DISP_E_MEMBERNOTFOUND:
      return u"Member not found";
    case DISP_E_UNKNOWNNAME:
      return u"Unknown name";
    case DISP_E_TYPEMISMATCH:
      return u"Type mismatch";
    case DISP_E_BADPARAMCOUNT:
      return u"Invalid number of parameters";
    case DISP_E_BADINDEX:
      return u"Invalid index";
    case REGDB_E_CLASSNOTREG:
      return u"Class not registered";
    default:
      return {};
  }
}
