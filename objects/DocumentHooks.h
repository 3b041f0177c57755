#pragma once
// What the kinds ask of the document that holds them, answered by the data
// object: where a new union record goes, how a relative hyperlink target is
// resolved against the document's folder, the document's name formats,
// reference date and colours for its individuals, its bookmarks and pages
// for its records, and its picture cache and folder for its pictures.

#include <string>

class CGlobal;

// A relative target joined to the document's folder; other targets, and
// every target of a document without a folder, unchanged.
std::string ResolveAgainstDocumentFolder(CGlobal* owner, const std::string& target);

// Installs the hooks above (keeping any other individual hooks already
// installed, such as the loader's) together with the family-tree seams.
void InstallKindDocumentHooks();

// The model's start-up: the object factory, the property catalogue, the
// data object's services, the document writer and the kinds' document
// hooks. The application calls it once before it opens a document; tests
// call it too (it may be called again).
void InstallDocumentModel();
