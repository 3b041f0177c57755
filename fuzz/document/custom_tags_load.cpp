// Feeds arbitrary bytes to a document's catalogue as the stored form of its
// custom tags and tag groups (a file's object chunk holding the set). Every
// failure must be a storage error; whatever loads must leave the catalogue
// consistent: every tag found by its name and id, every group id a tag of
// its collection, and the tags stored again must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/storage/ObjectArchive.h"

namespace {

class SetChunk : public IArchiveObject {
 public:
  explicit SetChunk(CCollectionSet& set) : m_set(set) {}
  int32_t GetTypeCode() const override { return CCollectionSet::kTypeCode; }
  void Serialize(CObjectArchive& archive) override { m_set.Serialize(archive); }

 private:
  CCollectionSet& m_set;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Describe(const CCollectionSet& set) {
  std::string out;
  for (const CCollection& collection : set) {
    PtrArray tags;
    collection.ListCustomTags(tags);
    for (void* item : tags) {
      const auto* tag = static_cast<const CPropertyDef*>(item);
      out += std::to_string(tag->GetId()) + "=" + tag->GetName() + "|" + tag->GetDisplayName() + "\n";
      Check(collection.GetDefinition(tag->GetId()) == tag);
      Check(collection.FindDefinitionByName(tag->GetName()) == tag);
    }
    for (int32_t g = 0; g < collection.GetTagGroupCount(); ++g) {
      for (int32_t id : collection.GetTagGroup(g)->ids) {
        Check(id >= collection.GetBuiltInBound() && id < collection.GetIdCount());
        out += std::to_string(id) + ",";
      }
      out += "\n";
    }
  }
  return out;
}

bool Load(CCollectionSet& set, const uint8_t* data, size_t size) {
  // The archive may replace or drop the object in its slot (a stored
  // empty chunk deletes it), so the chunk lives on the heap.
  IArchiveObject* slot = new SetChunk(set);
  bool loaded = true;
  try {
    CObjectArchive archive;
    archive.SetMode(kArchiveModeLoad);
    archive.SetBlock(data, size, CObjectArchive::kBorrow);
    archive.TransferObject(slot);
  } catch (const CStorageException&) {
    loaded = false;
  }
  delete slot;
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto set = CCollectionSet::MakeDocumentSet();
  if (!Load(*set, data, size)) return 0;
  const std::string first = Describe(*set);
  SetChunk chunk(*set);
  CObjectArchive out;
  out.SetMode(kArchiveModeSave);
  IArchiveObject* slot = &chunk;
  out.TransferObject(slot);
  const std::vector<uint8_t> block(out.GetData(), out.GetData() + out.GetSize());
  auto again = CCollectionSet::MakeDocumentSet();
  Check(Load(*again, block.data(), block.size()));
  Check(Describe(*again) == first);
  return 0;
}
