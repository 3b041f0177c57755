#pragma once
// The automation boundary of property values: arguments that scripts pass
// as automation values (foundation/automation/Variant.h) read as texts,
// indexes, names, encodings and numbers, and property values turned into
// automation values. Results are the automation HRESULT numbers.

#include <cstdint>

#include "document/values/PropertyValue.h"
#include "foundation/automation/Variant.h"
#include "platform/Bstr.h"

class IRuntimeObject;

// An argument viewed as a counted string: VT_EMPTY, VT_NULL and VT_ERROR give
// null; VT_BSTR (also through VT_BYREF | VT_VARIANT) its string; anything
// else its text with alphabetic booleans, held by the view.
class BstrArg {
 public:
  explicit BstrArg(const Variant* v);
  // Null for no text.
  const char16_t* Get() const noexcept { return m_text.IsNull() ? nullptr : m_text.CStr(); }
  const Bstr& Text() const noexcept { return m_text; }

 private:
  Bstr m_text;
};

// VT_DISPATCH or VT_UNKNOWN (also by reference): the object, else null.
HRESULT VariantToDispatch(const Variant* v, void*& out);
// index -1, name empty at first; null E_INVALIDARG; integer types the index
// (negative DISP_E_BADINDEX); VT_BSTR the name; others their text as the name.
HRESULT VariantToIndexOrName(const Variant* v, int32_t& index, Bstr& name);
// 65001 unless a name says "GZip" (any case): 65001 + 0x100000; an index is
// taken as it is; another name E_INVALIDARG.
HRESULT VariantToEncoding(const Variant* v, uint32_t& code);
// null E_INVALIDARG; VT_EMPTY and VT_ERROR 0; integer types; texts through
// ParseDecimalW.
HRESULT VariantToUnsigned(const Variant* v, uint32_t& n);
// Only '0'-'9'; any other character, and a number beyond 32 bits,
// E_INVALIDARG; null text 0.
HRESULT ParseDecimalW(const char16_t* text, uint32_t& n);
// The item at the integer index of the list (null out of range or for other
// types).
void* ListItemByVariantIndex(const PtrArray* list, const Variant* v);
// GetListItemByVariant of a value: kind 21 only.
void* GetListItemByVariant(const PropertyValue& value, const Variant* v);

// The automation value of a property value: integers VT_I4, booleans
// VT_BOOL, objects VT_DISPATCH, empty VT_EMPTY, everything else its text.
Variant PropertyValueToVariant(const PropertyValue& value, uint32_t flags);
// The property read with flags 0x80080000 as an automation value.
Variant GetPropertyVariant(IRuntimeObject& object, int32_t id);
// The property's text as a counted string; null for an empty text.
Bstr GetPropertyBstr(IRuntimeObject& object, int32_t id);

// No document is hosted in a web browser here: always null.
void* GetActiveWebBrowser();

inline constexpr uint32_t kEncodingUtf8 = 65001;
inline constexpr uint32_t kEncodingGzipFlag = 0x100000;
