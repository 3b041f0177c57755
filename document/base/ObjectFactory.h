#pragma once
// The object factory: the one place where the loader, the object archive
// and the data object turn a type code into a new object. The result is
// built by its class's default constructor and belongs to no document yet
// (no owner, no ID); the caller owns it.
//
// The concrete kinds are listed in one table (ObjectFactory.cpp), one row
// per code: a kind that has arrived names its class there; a row without a
// class answers null, exactly like an unknown code or an abstract kind.
// MissingFactoryCodes says which rows still wait for their class.

#include <cstdint>
#include <vector>

#include "document/base/KindCodes.h"
#include "foundation/storage/ObjectArchive.h"

class IRuntimeObject;

// A new object of the class of that code, or null (abstract kind, unknown
// code, class not there yet). The colour record (99) is an archive object of
// its own; every other code gives a document object (QueryKind 262).
IArchiveObject* CreateObjectByType(int32_t code);
// The same as a document object (null for the colour record).
IRuntimeObject* CreateDocumentObject(int32_t code);

// The concrete codes of the factory table, in order.
std::vector<int32_t> FactoryCodes();
// The codes whose class is not there yet.
std::vector<int32_t> MissingFactoryCodes();

// Installs CreateObjectByType as the object archive's factory (with the
// runtime kind as the kind of every reference list) and
// CreateDocumentObject as the catalogue's prototype factory.
void InstallObjectFactory();
