#pragma once
// The kinds whose sheets SmallRecordPagesWindowTest.cpp walks; the factory
// walk of the binding tests leaves them to it. The document's own sheet runs
// through ShowDocumentSheet there.

#include <cstdint>

#include "document/base/KindCodes.h"

inline bool IsSmallRecordSheetKind(int32_t typeCode) {
  switch (typeCode) {
    case kTypeBookmark:
    case kTypeContact:
    case kTypeHousehold:
    case kTypeSpecialSymbol:
    case kTypeLabel:
    case kTypeSocialEntity:
    case kTypeShape:
    case kTypeSecret:
    case kTypeSocialRelationship:
    case kTypeEmotionalRelationship:
    case kTypePedigreeLink:
    case kTypeTwin:
    case kTypeUnion:
    case kTypePlace:
    case kTypeEducation:
    case kTypeOccupation:
    case kTypeSourceCitation:
    case kTypeGlobal: return true;
    default: return false;
  }
}
