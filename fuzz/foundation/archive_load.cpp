// Feeds arbitrary bytes to the binary object archive as an archive from a
// file: the graph loader and the single-object loader, with the tests' small
// object kinds (every kind of field, nesting, references). Every failure must
// be a storage error; a graph that loads must save again and load back the
// same after its first normalisation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/Messages.h"
#include "foundation/storage/ObjectArchive.h"
#include "platform/WinTypes.h"
#include "tests/support/ArchiveTestKinds.h"

namespace {

using archivetest::CreateTestObject;
using archivetest::DeleteObjects;
using archivetest::DescribeGraph;

std::string DescribeAll(const PtrArray& objects) {
  std::string out;
  for (void* item : objects) {
    if (item) out += DescribeGraph(static_cast<IArchiveObject*>(item)) + "--\n";
  }
  return out;
}

// Saves the objects as the roots of a graph in the loader's format and
// options; the block, empty on failure.
std::vector<uint8_t> Resave(const CObjectArchive& loader, PtrArray& objects) {
  CObjectArchive out;
  out.SetOptions(loader.GetOptions() & (kArchiveOptionAlignChunks | kArchiveOptionRawIntegers));
  out.SetFormatVersion(loader.GetFormatVersion());
  for (void* item : objects) out.AddRoot(static_cast<IArchiveObject*>(item));
  const uint8_t* block = out.SaveGraphToBlock(true);
  if (!block) return {};
  return std::vector<uint8_t>(block, block + out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Errors are reported to the user through message boxes; here nobody reads
  // them.
  SetMessageBoxSink([](uint32_t, const std::u16string&) { return IDOK; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  const std::vector<uint8_t> input(data, data + size);

  {
    CObjectArchive loader;
    loader.SetObjectFactory(CreateTestObject);
    PtrArray* first = loader.LoadGraphFromBlock(input.data(), input.size());
    if (!first) {
      if (loader.GetLastError() < 0 || loader.GetLastError() > 7) __builtin_trap();
    } else {
      PtrArray objects;
      objects.TakeOver(*first);
      const std::vector<uint8_t> saved = Resave(loader, objects);
      if (saved.empty()) __builtin_trap();  // what loads must save again
      CObjectArchive second;
      second.SetObjectFactory(CreateTestObject);
      PtrArray* again = second.LoadGraphFromBlock(saved.data(), saved.size());
      if (!again) __builtin_trap();
      PtrArray secondObjects;
      secondObjects.TakeOver(*again);
      const std::vector<uint8_t> savedAgain = Resave(second, secondObjects);
      CObjectArchive third;
      third.SetObjectFactory(CreateTestObject);
      PtrArray* last = third.LoadGraphFromBlock(savedAgain.data(), savedAgain.size());
      if (!last) __builtin_trap();
      if (DescribeAll(*last) != DescribeAll(secondObjects)) __builtin_trap();
      DeleteObjects(*last);
      DeleteObjects(secondObjects);
      DeleteObjects(objects);
    }
  }

  {
    CObjectArchive single;
    single.SetObjectFactory(CreateTestObject);
    delete single.LoadObject(input.data(), input.size());
  }
  return 0;
}
