// Feeds arbitrary bytes to Paste of the "Zarquel.ZarqMap" clipboard format,
// the model's side of it: the package is read, its objects are brought
// into the view when they lie far outside it, pasted into a document that
// already holds a family, undone and done again. Another process may put
// anything on the clipboard: bad bytes must be refused with a message and
// leave the document as it was; a paste must leave a document whose every
// reference leads somewhere.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Global.h"
#include "document/drawn/PageObjects.h"
#include "document/editing/ClipboardPackage.h"
#include "document/editing/UndoHistory.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "objects/DocumentHooks.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"
#include "platform/WinTypes.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n"
         "leak:libfreetype.so\n";
}

namespace {

// The view a paste lands in: its second page.
class PageView final : public IDocumentView {
 public:
  int32_t GetCurrentPage() override { return 1; }
  uint32_t GetViewFlags() override { return kViewFlagsAtBirth; }
};

std::string Text(CGlobal& global) {
  TextBuffer out;
  if (WriteDocument(global, out, kWriteNoHeader) != kWriteOk) __builtin_trap();
  return std::string(out.CStr(), static_cast<size_t>(out.GetLength()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallDocumentModel();
  SetMessageBoxSink([](uint32_t, const std::u16string&) { return IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  const std::vector<uint8_t> input(data, data + size);

  CGlobal target;
  CFamily* family = target.NewFamilyAt(nullptr, 100, 60);
  target.NewChildOf(nullptr, 100, 160, family, kLinkTypeBiological, kGenderFemale, "Ann");
  target.AddPage(1, u"Second");
  target.UpdateReferences();
  const std::string before = Text(target);
  const int32_t steps = target.History().GetStepCount();
  const int32_t objects = target.DrawnObjects().GetCount();

  std::unique_ptr<CGlobal> package = ReadArchivePackage(input.data(), input.size());
  if (!package) {
    if (Text(target) != before || target.History().GetStepCount() != steps) __builtin_trap();
    return 0;
  }
  GetPackageSourcePage(*package);
  // Objects far outside the view come to its centre, as the view does it.
  if (!package->DrawnObjects().IsEmpty()) {
    const RECT area = GetObjectsUnionRect(package->DrawnObjects());
    const int64_t dx = -((int64_t{area.left} + area.right) / 2);
    const int64_t dy = -((int64_t{area.top} + area.bottom) / 2);
    if (dx > INT32_MIN && dx < INT32_MAX && dy > INT32_MIN && dy < INT32_MAX)
      OffsetObjects(package->DrawnObjects(), static_cast<int32_t>(dx), static_cast<int32_t>(dy));
  }
  PageView view;
  PtrArray pasted;
  if (!PastePackage(target, *package, &view, true, &pasted)) {
    if (Text(target) != before) __builtin_trap();
    return 0;
  }
  Text(target);
  // One undo takes the whole paste away; redo brings it back.
  if (target.History().GetStepCount() != steps + 1) __builtin_trap();
  PtrArray affected;
  target.History().Undo(nullptr, affected);
  if (target.DrawnObjects().GetCount() != objects) __builtin_trap();
  Text(target);
  affected.RemoveAll();
  target.History().Redo(nullptr, affected);
  Text(target);
  return 0;
}
