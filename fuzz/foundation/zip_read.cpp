// Feeds arbitrary bytes to the ZIP package reader: the image is opened as a
// package, every entry is listed and its data fetched, and the entry the
// document loader asks for is extracted. Every offset, length and count in
// the input is hostile; the reader must refuse cleanly, allocate nothing
// beyond its caps and never read outside the image.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/services/ErrorInfo.h"
#include "foundation/storage/FileStorage.h"
#include "foundation/storage/ZipPackage.h"
#include "foundation/text/TextBuffer.h"

namespace {

void Walk(CFileStorage& storage, DirectoryListing& tree, int depth) {
  if (depth > 64) __builtin_trap();  // folders come from '/' in names of bounded length
  tree.ForEach([&](StorageEntry* e) {
    if (e->IsFolder()) {
      if (e->folder) Walk(storage, *e->folder, depth + 1);
      return;
    }
    uint32_t error = 0;
    TextBuffer* data = storage.LoadEntryData(e, &error);
    if (!data || error) __builtin_trap();  // a package in memory always has its data
    if (data->GetLength() != e->size) __builtin_trap();
    if (data->GetLength() > 0 && (data->GetChars()[data->GetLength()] != 0 || data->GetChars()[data->GetLength() + 1] != 0))
      __builtin_trap();
    std::u16string path = e->GetPath(u'/');
    if (storage.FindEntry(path.c_str()) != e) __builtin_trap();  // lookup folds as insertion did
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input, so that a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  CFileStorage storage;
  std::string reason;
  int ok = ZipPackage::ReadAll(storage, image.data(), image.size(), &reason);
  if (!ok && reason.empty()) __builtin_trap();
  Walk(storage, storage.Root(), 0);

  if (ok) {
    // What reads back must write again and read back the same.
    TextBuffer again;
    if (ZipPackage::WriteAll(storage, again) == 0) {
      CFileStorage back;
      if (!ZipPackage::ReadAll(back, again)) __builtin_trap();
    }
  }

  TextBuffer buffer;
  buffer.Assign(image.data(), static_cast<int32_t>(image.size()));
  ErrorInfo errors;
  uint32_t rc = ExtractPackageEntry(buffer, "Data.xml", errors);
  if (rc != 0 && errors.GetCode() == 0) __builtin_trap();
  return 0;
}
