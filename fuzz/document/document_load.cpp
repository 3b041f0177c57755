// Loads arbitrary bytes as a document, whatever the detector takes them for
// (a document package, a document XML text, a GEDCOM file). Bad input must
// fail cleanly; whatever loads is written back and loaded again, and that
// second load must work and write the very same bytes.
//
// Why the first write may differ from the input but the two writes must not:
// the first load normalises (GEDCOM becomes the model's records, unknown
// elements become custom tags, invalid values are dropped, references are
// resolved to objects). What the writer writes is already in the model's
// form, so loading it may change nothing more. The comparison leaves the
// header out: its Date element is the time of the write.
//
// The writer asks each object only the properties it does not mark as
// empty: each write must be the one asking every property gives.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/Global.h"
#include "document/files/DocumentImporter.h"
#include "document/files/DocumentWriter.h"
#include "foundation/storage/ZipPackage.h"
#include "objects/DocumentHooks.h"

// An imported tree is arranged, which measures its labels through Pango:
// fontconfig, Pango and Cairo keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n"
         "leak:libfreetype.so\n";
}

namespace {

std::string Write(CGlobal& global, uint32_t mode) {
  TextBuffer out;
  if (WriteDocument(global, out, mode) != kWriteOk) std::abort();
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

[[noreturn]] void Fail(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "%s\n--- first write ---\n%s\n--- second write ---\n%s\n", what, first.c_str(),
               second.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The model as the program starts it.
  InstallDocumentModel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<CGlobal> first = LoadDocumentText(data, size, nullptr);
  if (!first) return 0;
  const std::string firstText = Write(*first, kWriteNoHeader);
  if (Write(*first, kWriteNoHeader | kWriteAskEveryProperty) != firstText)
    Fail("asking every property writes another text", firstText, Write(*first, kWriteNoHeader | kWriteAskEveryProperty));

  // The second load goes through the package, as a saved file would, with
  // the header the loader checks.
  TextBuffer xml;
  if (WriteDocument(*first, xml, 0) != kWriteOk) std::abort();
  TextBuffer package;
  if (!MakeDocumentPackage(package, xml)) std::abort();
  std::unique_ptr<CGlobal> second =
      LoadDocumentText(package.CStr(), static_cast<size_t>(package.GetLength()), nullptr);
  if (!second) Fail("the written document does not load again", firstText, "");
  const std::string secondText = Write(*second, kWriteNoHeader);
  if (Write(*second, kWriteNoHeader | kWriteAskEveryProperty) != secondText)
    Fail("asking every property writes another text after a load", secondText,
         Write(*second, kWriteNoHeader | kWriteAskEveryProperty));
  if (secondText != firstText) Fail("the document changed on its second load", firstText, secondText);
  return 0;
}
