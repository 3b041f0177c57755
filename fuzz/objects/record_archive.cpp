// Feeds arbitrary bytes to the archive readers of the record kinds as a
// saved graph of records (the form files hold; memory images hold pointers
// and never come from outside). Every count, length and reference is
// hostile; a read must fail as a storage error or give objects that save
// again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "objects/records/DataRecords.h"
#include "platform/WinTypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetMessageBoxSink([](uint32_t, const std::u16string&) { return IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  const std::vector<uint8_t> rest(data, data + size);
  CObjectArchive loader;
  loader.SetObjectFactory(CreateObjectByType);
  PtrArray* loaded = loader.LoadGraphFromBlock(rest.data(), rest.size());
  if (!loaded) return 0;
  PtrArray objects;
  objects.TakeOver(*loaded);
  CObjectArchive out;
  for (void* item : objects) out.AddRoot(static_cast<IArchiveObject*>(item));
  if (!out.SaveGraphToBlock(true) && !out.WasUnchanged()) __builtin_trap();
  // A data object among them frees what its lists name: the document model
  // takes the objects over as a load gives them, each freed once.
  TakeLoadedDataObject(objects);
  return 0;
}
