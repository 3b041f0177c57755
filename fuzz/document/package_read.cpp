// Feeds arbitrary bytes to the readers of binary archives of the real
// kinds, as the program meets them: a clipboard package of diagram objects
// (another process may put anything on the clipboard) and the archive of a
// Fast Save document (the data object, the view settings and every object
// of the tree). Bad bytes must be refused with a message and leave nothing
// behind; what loads must be a document whose every reference leads
// somewhere: it is written as text, cloned and written again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/ObjectFactory.h"
#include "document/editing/ClipboardPackage.h"
#include "document/files/DocumentWriter.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "objects/DocumentHooks.h"
#include "platform/WinTypes.h"

// Labels are measured through Pango: fontconfig, Pango and Cairo keep their
// caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n"
         "leak:libfreetype.so\n";
}

namespace {

void Exercise(CGlobal& global) {
  TextBuffer text;
  if (WriteDocument(global, text, kWriteNoHeader) != kWriteOk) __builtin_trap();
  std::unique_ptr<CGlobal> copy = CloneDataObject(global);
  if (copy) {
    TextBuffer again;
    if (WriteDocument(*copy, again, kWriteNoHeader) != kWriteOk) __builtin_trap();
  }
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

  // The clipboard's way.
  if (std::unique_ptr<CGlobal> package = ReadArchivePackage(input.data(), input.size())) {
    GetPackageSourcePage(*package);
    Exercise(*package);
  }

  // A Fast Save's way: the view settings are taken out of what loaded and
  // freed on their own, the rest becomes the tree.
  CObjectArchive archive;
  archive.SetObjectFactory(&CreateObjectByType);
  PtrArray* loaded = archive.LoadGraphFromBlock(input.data(), input.size());
  if (!loaded) {
    if (archive.GetLastError() < 0 || archive.GetLastError() > 7) __builtin_trap();
    return 0;
  }
  std::unique_ptr<IArchiveObject> settings;
  for (int32_t i = 0; i < loaded->GetCount(); ++i) {
    auto* object = static_cast<IArchiveObject*>(loaded->GetAt(i));
    if (object->GetTypeCode() == kTypeDocumentSettings) {
      settings.reset(object);
      loaded->RemoveAt(i);
      archive.CutReferences(*loaded, {{object, nullptr}});
      break;
    }
  }
  std::unique_ptr<CGlobal> global = TakeLoadedDataObject(*loaded);
  if (!global) return 0;
  global->ForceUpdateReferences();
  Exercise(*global);
  return 0;
}
