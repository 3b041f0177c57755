#pragma once
// The kinds whose sheets SmallRecordPagesWindowTest.cpp walks; the factory
// walk of the binding tests leaves them to it. The document's own sheet runs
// through ShowDocumentSheet there.

#include <cstdint>

#include "document/base/KindCodes.h"

inline bool IsSmallRecordSheetKind(int32_t typeCode) {
  return typeCode == kTypeBookmark || typeCode == kTypeContact || typeCode == kTypeHousehold ||
         typeCode == kTypeSpecialSymbol || typeCode == kTypeGlobal;
}
