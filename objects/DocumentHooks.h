#pragma once
// What the kinds ask of the document that holds them, answered by the data
// object: where a new union record goes, and how a relative hyperlink
// target is resolved against the document's folder.

#include <string>

class CGlobal;

// A relative target joined to the document's folder; other targets, and
// every target of a document without a folder, unchanged.
std::string ResolveAgainstDocumentFolder(CGlobal* owner, const std::string& target);

// Installs the hooks above (keeping any other individual hooks already
// installed, such as the loader's) together with the family-tree seams.
void InstallKindDocumentHooks();
