#pragma once
// Parsing a text of the test's own into a document.

#include <cstdint>
#include <string>

#include "foundation/services/ErrorInfo.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"

namespace testsupport {

// Parses a copy of the text with the flags given; the result of Parse.
inline uint32_t ParseOwn(XmlDocument& doc, const std::string& text, ErrorInfo& errors, uint32_t flags = 0) {
  doc.SetFlags(flags);
  doc.SetTextCopy(text.data(), static_cast<int32_t>(text.size()));
  return doc.Parse(errors);
}

// The error's message (with its line prefix) as UTF-8.
inline std::string Message(ErrorInfo& errors) { return U16ToUtf8(errors.GetMessage()); }

}  // namespace testsupport
