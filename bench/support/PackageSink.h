#pragma once
// The document's text written straight into a one-entry package, as a save
// writes it: what WriteDocumentTo passes on goes to the entry's compressor.

#include <cstddef>
#include <cstdint>

#include "foundation/storage/ZipPackage.h"
#include "foundation/xml/XmlWriter.h"

namespace benchsupport {

class PackageSink final : public XmlSink {
 public:
  explicit PackageSink(TextBuffer& package) : m_entry(package, "Data.xml") {}
  uint32_t Write(const char* text, int32_t length) override {
    return m_entry.Write(text, static_cast<size_t>(length));
  }
  uint32_t Finish() override { return m_entry.Finish(); }

 private:
  ZipEntryStream m_entry;
};

}  // namespace benchsupport
