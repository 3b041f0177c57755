#pragma once
// What the loader, the archive and the catalogue need of the document that
// receives objects: making an object of a kind into the document, setting
// a property from the text met in a file, the objects of a kind, the text
// of a property, and the sub-object a property names. The family-tree data
// object implements it; tests use small fakes.

#include <cstdint>

#include "foundation/containers/PtrArray.h"
#include "foundation/text/TextBuffer.h"

class IRuntimeObject;

// The flag of a value that comes from a file.
inline constexpr uint32_t kPropFlagFromFile = 0x40000000;
// With kPropFlagFromFile: the file is a GEDCOM file, whose names arrive as
// "given names /surname/".
inline constexpr uint32_t kPropFlagGedcomFile = 0x4000000;

class IObjectContainer {
 public:
  virtual ~IObjectContainer() = default;
  // A new object of the type in the document (the document itself for its
  // own type); null for a type nothing makes. `element` is the element name
  // the file used (for messages).
  virtual IRuntimeObject* CreateObject(int32_t typeCode, const char* element) = 0;
  // The object's error code (0 done). `flags` go to the object's setter.
  virtual uint32_t SetPropertyFromText(IRuntimeObject& object, int32_t propertyId, const char* packed,
                                       uint32_t flags = kPropFlagFromFile) = 0;
  virtual void GetObjectsOfKind(PtrArray& out, int32_t typeCode) = 0;
  // The text of the property into the buffer (PackedText).
  virtual void GetPropertyText(IRuntimeObject& object, int32_t propertyId, uint32_t flags, TextBuffer& out) = 0;
  // The object a property of the document stands for (the tag definitions
  // for the tags property), else the document itself.
  virtual IRuntimeObject* GetSubObject(int32_t propertyId) = 0;
};
