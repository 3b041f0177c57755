#pragma once
// What can be told about a file before any loader reads it: that it is not
// there or cannot be read, that it is empty, or that it is a picture, a PDF
// or other binary data rather than a document or a GEDCOM file. The user is
// then told that in plain words, naming the file, instead of a loader's
// guess at an unknown text format. Anything else goes to the loaders,
// which know the formats.

#include <cstdint>
#include <string>

enum class OpenFileProblem : uint8_t {
  kNone,        // the loaders decide
  kUnreadable,  // missing, a folder, no permission: `error` holds the errno
  kEmpty,       // zero bytes
  kPicture,     // PNG, JPEG, GIF, BMP, TIFF or WebP
  kPdf,
  kBinary,      // other bytes no document and no GEDCOM text holds
};

struct OpenFileCheck {
  OpenFileProblem problem = OpenFileProblem::kNone;
  int error = 0;     // with kUnreadable
  std::string kind;  // with kPicture: "PNG", "JPEG"...
};

// Reads at most the first 4 KB of the file.
OpenFileCheck CheckFileToOpen(const std::string& path);
// The same for the file's first bytes.
OpenFileCheck CheckOpeningBytes(std::string_view head);

// The message that tells the user; empty for kNone.
std::u16string OpenFileProblemText(const OpenFileCheck& check, const std::string& path);
