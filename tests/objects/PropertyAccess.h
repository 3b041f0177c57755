#pragma once
// Reading and setting an object's properties as UTF-8 texts and numbers,
// the way the records' tests state what they expect.
#include <string>

#include "document/base/RuntimeObject.h"
#include "document/values/PropertyValue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"

inline std::string TextOf(IRuntimeObject& o, int32_t id, uint32_t flags = 0) {
  PropertyValue v;
  o.GetProperty(id, v, flags);
  return PackedTextToNarrow(v.ToText().GetOrEmpty());
}

inline uint32_t SetText(IRuntimeObject& o, int32_t id, const char* utf8, uint32_t flags = 0) {
  TextBuffer packed;
  SetPackedFromUtf8(packed, utf8);
  PropertyValue v;
  v.SetText(GetPacked(packed));
  return o.SetProperty(id, v, flags);
}

inline uint32_t SetInt(IRuntimeObject& o, int32_t id, int32_t n, uint32_t flags = 0) {
  PropertyValue v;
  v.SetInteger(n);
  return o.SetProperty(id, v, flags);
}
