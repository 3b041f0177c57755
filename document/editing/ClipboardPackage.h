#pragma once
// Diagram objects as one block of bytes for the clipboard (and for the
// view's Duplicate): the copied objects, the ends of every copied
// connection and every record they refer to, written as an object archive
// in its load/save form around a small data object of their own. The data
// object's one page carries the name of the page the objects came from.
//
// Reading trusts nothing: the bytes may come from any program. The
// archive's reader checks every length and count; a block that is not an
// archive, is damaged, or holds no data object is refused with a message
// and nothing of it stays behind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"

class CGlobal;
class IDocumentView;

// The name under which storage errors of clipboard bytes are shown.
inline constexpr char kClipboardStorageName[] = "Clipboard";

// The drawn objects of the selection and the ends of its connections
// (a connection cannot travel without what it joins).
void CollectPackageObjects(const PtrArray& selection, PtrArray& out);

// Writes the selection's package; `page` is the page the objects are on.
// False (out empty) when the selection holds no drawn object or the
// archive could not be written (reported).
bool CopyToArchive(CGlobal& source, const PtrArray& selection, int32_t page, std::vector<uint8_t>& out);

// Reads a package: its data object, or null after a message when the bytes
// are not a sound package.
std::unique_ptr<CGlobal> ReadArchivePackage(const void* bytes, size_t size);

// The name of the page the package's objects were copied from ("" when the
// package names none).
std::u16string GetPackageSourcePage(CGlobal& package);

// Merges a package's objects onto the view's page of the target, as one
// undo step; with `arrange` they are moved by at least one grid step so
// that a copy never hides its original. The package is left empty. The
// objects that arrived go to `pasted` (drawn objects only). False when the
// package held no drawn object.
bool PastePackage(CGlobal& target, CGlobal& package, IDocumentView* view, bool arrange, PtrArray* pasted);

// ReadArchivePackage then PastePackage; false (nothing changed) when the
// bytes were refused or held nothing to paste.
bool PasteFromArchive(CGlobal& target, const void* bytes, size_t size, IDocumentView* view, bool arrange,
                      PtrArray* pasted);
