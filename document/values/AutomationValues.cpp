/*
 * Reads arguments that arrive as Variant values into indexes, names, encodings, numbers and
 * objects, and turns property values back into Variants. IndexOf is the shared reader of integer
 * types: it widens them to 64 bits so that each caller can apply its own range before narrowing.
 * Texts take a second path, through ChangeTypeToText and, for numbers, ParseDecimalW. The readers
 * that give an HRESULT set their output to a default first, so it holds a defined value on failure
 * too.
 */
#include "document/values/AutomationValues.h"

#include "document/base/RuntimeObject.h"
#include "foundation/text/PackedText.h"

namespace {

bool IsCaseBlindGzip(std::u16string_view name) {
  static constexpr char16_t kGzip[] = u"gzip";
  if (name.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    char16_t c = name[i];
    // Only ASCII capitals are folded: 'G' (71) + 32 is 'g' (103). No locale takes part.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kGzip[i]) return false;
  }
  return true;
}

// The cast to the declared width comes before the widening, so the same bits 0xFFFF give -1 as
// VT_I2 and 65535 as VT_UI2. Other types, texts included, leave out untouched.
bool IndexOf(const Variant& v, int64_t& out) {
  switch (v.Type()) {
    case VT_I2: out = static_cast<int16_t>(v.IntegerValue()); return true;
    case VT_UI2: out = static_cast<uint16_t>(v.IntegerValue()); return true;
    case VT_I4:
    case VT_INT: out = static_cast<int32_t>(v.IntegerValue()); return true;
    case VT_UI4:
    case VT_UINT: out = static_cast<uint32_t>(v.IntegerValue()); return true;
    default: return false;
  }
}

}  // namespace

BstrArg::BstrArg(const Variant* v) {
  if (!v) return;
  const Variant& value = v->Dereferenced();
  switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_BYREF_VARIANT: return;
    case VT_BSTR: m_text = value.TextValue(); return;
    default: {
      Bstr text;
      // When the conversion fails m_text stays as constructed.
      if (value.ChangeTypeToText(text)) m_text = std::move(text);
      return;
    }
  }
}

HRESULT VariantToDispatch(const Variant* v, void*& out) {
  out = nullptr;
  if (!v) return S_OK;
  const Variant& value = v->Dereferenced();
  if (value.Type() == VT_DISPATCH || value.Type() == VT_UNKNOWN) out = value.ObjectValue();
  return S_OK;
}

HRESULT VariantToIndexOrName(const Variant* v, int32_t& index, Bstr& name) {
  index = -1;
  name = Bstr::FromView(u"");
  if (!v) return E_INVALIDARG;
  int64_t n = 0;
  if (IndexOf(*v, n)) {
    // An index of -1 tells the caller that the result is a name, so a negative number must be
    // refused here; VariantToEncoding tests index >= 0 on that promise.
    if (n < 0 || n > INT32_MAX) return DISP_E_BADINDEX;
    index = static_cast<int32_t>(n);
    return S_OK;
  }
  if (v->Type() == VT_BSTR) {
    if (!v->TextValue().IsNull()) name = v->TextValue();
    return S_OK;
  }
  Bstr text;
  if (v->ChangeTypeToText(text)) name = std::move(text);
  return S_OK;
}

HRESULT VariantToEncoding(const Variant* v, uint32_t& code) {
  code = kEncodingUtf8;
  if (!v || v->Type() == VT_EMPTY || v->Type() == VT_ERROR) return S_OK;
  int32_t index = -1;
  Bstr name;
  const HRESULT hr = VariantToIndexOrName(v, index, name);
  if (hr != S_OK) return hr;
  if (index >= 0) {
    code = static_cast<uint32_t>(index);
    return S_OK;
  }
  if (IsCaseBlindGzip(name.View())) {
    code = kEncodingUtf8 + kEncodingGzipFlag;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT ParseDecimalW(const char16_t* text, uint32_t& n) {
  n = 0;
  if (!text) return S_OK;
  uint64_t value = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return E_INVALIDARG;
    // The value is at most UINT32_MAX before each step, so ten times it plus a digit fits 64 bits.
    // "4294967295" passes, "4294967296" is refused at its last digit, and n is still 0 then.
    value = value * 10 + static_cast<uint64_t>(*p - u'0');
    // Beyond 32 bits the number is refused, never wrapped.
    if (value > UINT32_MAX) return E_INVALIDARG;
  }
  n = static_cast<uint32_t>(value);
  return S_OK;
}

HRESULT VariantToUnsigned(const Variant* v, uint32_t& n) {
  n = 0;
  if (!v) return E_INVALIDARG;
  const Variant& value = v->Dereferenced();
  if (value.Type() == VT_EMPTY || value.Type() == VT_ERROR) return S_OK;
  int64_t i = 0;
  if (IndexOf(value, i)) {
    if (i < 0 || i > UINT32_MAX) return E_INVALIDARG;
    n = static_cast<uint32_t>(i);
    return S_OK;
  }
  if (value.Type() == VT_BSTR) return ParseDecimalW(value.TextValue().Data(), n);
  Bstr text;
  // A value with no text form is a type mismatch; one whose text is not a plain decimal, such as
  // "12.5", gets E_INVALIDARG from ParseDecimalW.
  if (!value.ChangeTypeToText(text)) return DISP_E_TYPEMISMATCH;
  return ParseDecimalW(text.CStr(), n);
}

void* ListItemByVariantIndex(const PtrArray* list, const Variant* v) {
  if (!list || !v) return nullptr;
  int64_t i = 0;
  // The range is checked on the 64-bit number, before the cast could wrap it into a valid
  // position.
  if (!IndexOf(v->Dereferenced(), i) || i < 0 || i >= list->GetCount()) return nullptr;
  return list->GetAt(static_cast<int32_t>(i));
}

void* GetListItemByVariant(const PropertyValue& value, const Variant* v) {
  return ListItemByVariantIndex(value.GetObjectList(), v);
}

Variant PropertyValueToVariant(const PropertyValue& value, uint32_t flags) {
  switch (value.GetKind()) {
    case kPvEmpty: return Variant();
    case kPvInteger: return Variant::Integer(VT_I4, value.GetWord1());
    case kPvBool: return Variant::Boolean(value.GetWord1() != 0);
    case kPvRuntimeObject:
    case kPvRuntimeObjectAlt:
    case kPvObject: {
      IRuntimeObject* object = value.GetObject();
      // A missing object becomes Null, which a receiver can tell from the default Variant of an
      // empty property.
      return object ? Variant::Object(object) : Variant::Null();
    }
    default: break;
  }
  const PropertyText text = value.ToText(flags);
  if (text.IsNull()) return Variant();
  return Variant::Text(text.ToWide());
}

Variant GetPropertyVariant(IRuntimeObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0x80080000);
  return PropertyValueToVariant(value, 0x80080000);
}

Bstr GetPropertyBstr(IRuntimeObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0x80080000);
  // The text is copied into the Bstr before value and text go out of scope.
  const PropertyText text = value.ToText(0x80080000 | kPropFlagTemporary);
  if (text.IsEmpty()) return Bstr();
  return Bstr::FromView(text.ToWide());
}

void* GetActiveWebBrowser() { return nullptr; }
