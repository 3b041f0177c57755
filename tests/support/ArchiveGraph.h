#pragma once
// The graph the archive tests save and load: four nodes that refer to each
// other in a cycle, one of them drawn, with nested and owned objects under
// the root; saving it in a given format, loading a block back, and where the
// type byte of a top-level object lies.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/text/PackedText.h"
#include "support/ArchiveTestKinds.h"
#include "support/Bytes.h"

namespace archivetest {

using Bytes = std::vector<uint8_t>;

inline Bytes BlockOf(const CObjectArchive& ar) { return Bytes(ar.GetData(), ar.GetData() + ar.GetSize()); }

inline IArchiveObject* Obj(void* p) { return static_cast<IArchiveObject*>(p); }
inline void* Ptr(IArchiveObject* o) { return o; }

// a (root) -> b -> c -> a, d drawn (root), nested objects under a.
struct Graph {
  std::unique_ptr<Node> a = std::make_unique<Node>();
  std::unique_ptr<Node> b = std::make_unique<Node>();
  std::unique_ptr<Node> c = std::make_unique<Node>();
  std::unique_ptr<Drawn> d = std::make_unique<Drawn>();

  Graph() {
    a->value = 5;
    a->signedValue = -7;
    a->name.Assign("Al\0pha", 6);
    SetItem(a->items, 0, "one");
    SetItemWide(a->items, 1, u"two\u20AC");
    SetItem(a->items, 2, "");
    SetItem(a->items, 3, "three");
    SetPackedFromWide(a->ansi, u"line1\r\nline2 \u00E9");
    a->cstring.AssignString("hello");
    const uint8_t bytes[6] = {1, 2, 3, 250, 0, 9};
    std::memcpy(a->bytes, bytes, 6);
    a->next = b.get();
    a->friends.Add(Ptr(b.get()));
    a->friends.Add(Ptr(c.get()));
    a->friends.Add(Ptr(d.get()));
    a->lists.GetOrCreate(0)->Add(Ptr(c.get()));
    a->lists.GetOrCreate(2)->Add(Ptr(a.get()));
    a->lists.GetNested(2)->Add(Ptr(b.get()));
    a->drawn.Add(Ptr(d.get()));
    auto* nested = new Node;
    nested->value = 9;
    nested->next = b.get();
    auto* deep = new Holder;
    auto* deepLeaf = new Leaf;
    deepLeaf->value = 7;
    deepLeaf->text.AssignString("deep");
    deep->inner = deepLeaf;
    nested->child = deep;
    a->child = nested;
    auto* leaf = new Leaf;
    leaf->value = 1;
    leaf->text.AssignString("x");
    a->children.Add(Ptr(leaf));
    auto* holder = new Holder;
    auto* leaf2 = new Leaf;
    leaf2->value = 2;
    holder->inner = leaf2;
    a->children.Add(Ptr(holder));

    b->value = 0x3FFF;
    b->name.AssignString("Beta");
    b->next = c.get();
    b->friends.Add(Ptr(a.get()));

    c->value = 0x4000;
    c->name.Assign(std::string(3000, 'x').data(), 3000);
    c->next = a.get();

    d->x = -3;
  }
};

inline Bytes SaveGraph(Graph& g, uint32_t version, uint32_t options, bool finish, int32_t variant = 0) {
  CObjectArchive ar;
  ar.SetOptions(options);
  ar.SetFormatVersion(version);
  ar.SetScrambleVariant(variant);
  ar.AddRoot(g.a.get());
  ar.AddRoot(g.d.get());
  const uint8_t* block = ar.SaveGraphToBlock(finish);
  if (!block) return {};
  return BlockOf(ar);
}

// A loaded graph that deletes itself.
struct Loaded {
  CObjectArchive ar;
  PtrArray* objects = nullptr;
  explicit Loaded(const Bytes& block, const char* name = "doc.zql") {
    ar.SetObjectFactory(CreateTestObject);
    ar.SetFileName(name);
    objects = ar.LoadGraphFromBlock(block.data(), block.size());
  }
  ~Loaded() {
    if (objects) DeleteObjects(*objects);
  }
  IArchiveObject* At(int i) const { return Obj(objects->GetAt(i)); }
};

// The offset of the type byte of top-level object i of a current-format
// plain graph archive.
inline size_t TypeByteOf(const Bytes& block, int i) {
  size_t at = 26;
  for (int k = 0; k < i; ++k) at += testsupport::Le32At(block, at);
  return at + 4;
}

}  // namespace archivetest
