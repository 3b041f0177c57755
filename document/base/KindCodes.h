#pragma once
// Every kind code of the model. Concrete type codes name one class each
// (GetTypeCode, the archive's chunks, the catalogue's collections, the
// factory); abstract kinds above 256 are only answered by QueryKind and act
// as "is a" tests on the class tree. Codes of attached and tool objects
// share the root's first slots but are not document objects.

#include <cstdint>

// Abstract kinds.
enum : int32_t {
  kKindRuntime = 257,  // every object
  kKindRuntimeAlt = 259,
  kKindDocObject = 260,          // has an ID and a zqID
  kKindOwnerObject = 261,        // has child objects
  kKindZarqObject = 262,         // pictures, sources, text properties
  kKindDataRecord = 263,         // records without a drawing
  kKindHierarchicalRecord = 264, // places and source citations
  kKindPictureRecord = 265,
  kKindDrawObject = 267,         // drawn on a page
  kKindNodeObject = 268,         // placed at a point
  kKindBoxObject = 270,          // a rectangle with text (labels, social entities)
  kKindPersonNode = 271,         // individuals and social entities
  kKindGenealogyNode = 302,      // individuals and families
};

// Concrete type codes made by the factory.
enum : int32_t {
  kTypeObjectColors = 99,
  kTypeDocumentSettings = 101,
  kTypeGlobal = 102,
  kTypeZarqMap = 117,
  kTypeBookmark = 119,
  kTypeIndividual = 200,
  kTypeFamily = 201,
  kTypePedigreeLink = 202,
  kTypePicture = 210,
  kTypeEmotionalRelationship = 211,
  kTypeTwin = 212,
  kTypeLabel = 213,
  kTypeShape = 214,
  kTypeSocialEntity = 216,
  kTypePlace = 217,
  kTypeSourceCitation = 219,
  kTypeEducation = 220,
  kTypeOccupation = 221,
  kTypeContact = 222,
  kTypeUnion = 223,
  kTypeSocialRelationship = 230,
  kTypeHousehold = 234,
  kTypeSecret = 235,
  kTypeSpecialSymbol = 236,
  kTypePrivacyProfile = 240,
};

// Objects made by their users, not by the factory, and attached or tool
// objects.
enum : int32_t {
  kTypeTextHolder = 100,
  kTypeChildHolder = 273,
  kTypeChildHolderAlt = 278,
  kTypeReportLinkChild = 279,
  kTypeSavedTextsChild = 280,
  kTypeDisplaySnapshot = 281,   // what the Display page restores from
  kTypeDuplicateList = 282,     // the appearances an individual's sheet redraws
  kTypeLinkCreation = 294,
  kTypeLinkTool = 297,
};
