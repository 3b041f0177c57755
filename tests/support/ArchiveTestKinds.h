#pragma once
// Small object kinds of the archive tests and the archive fuzzer: a node with
// every kind of field the archive moves (integers, texts, item lists, ANSI
// and zero-terminated texts, raw bytes, references, reference arrays, arrays
// of reference arrays, member lists, an owned nested object and an owned
// object array), a leaf, a drawn object, a holder that only nests, and an
// alias of the node with another class. Describe() writes a graph as text so
// that two graphs can be compared.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/PtrArray.h"
#include "foundation/services/MD5.h"
#include "foundation/storage/ObjectArchive.h"
#include "foundation/storage/ObjectStream.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"

namespace archivetest {

enum : int32_t {
  kNodeType = 20,
  kLeafType = 21,
  kDrawnType = 22,
  kHolderType = 23,
  kAliasType = 25,
  kWideType = 300,  // fits the old format's 4-byte code only
  kHookType = 26,
};

class Leaf : public IArchiveObject {
 public:
  int32_t GetTypeCode() const override { return kLeafType; }
  void Serialize(CObjectArchive& ar) override {
    ArchiveTransferInt(ar, value);
    ArchiveTransferTextInDataPass(ar, text);
  }
  int32_t value = 0;
  TextBuffer text;
};

class Drawn : public IArchiveObject {
 public:
  int32_t GetTypeCode() const override { return kDrawnType; }
  IArchiveObject* QueryKind(int32_t kind) override { return kind == kDrawnObjectKind ? this : nullptr; }
  void Serialize(CObjectArchive& ar) override { ar.TransferInt32(x); }
  int32_t x = 0;
};

// Holds one nested object: chains of holders nest as deep as they are long.
class Holder : public IArchiveObject {
 public:
  ~Holder() override { delete inner; }
  int32_t GetTypeCode() const override { return kHolderType; }
  void Serialize(CObjectArchive& ar) override {
    if (ar.IsDataPass()) ar.TransferObject(inner);
  }
  IArchiveObject* inner = nullptr;
};

// A kind whose code needs four bytes.
class Wide : public IArchiveObject {
 public:
  int32_t GetTypeCode() const override { return kWideType; }
  void Serialize(CObjectArchive& ar) override { ar.TransferInt32(x); }
  int32_t x = 0;
};

// Runs a test's own serialisation.
class Hook : public IArchiveObject {
 public:
  int32_t GetTypeCode() const override { return kHookType; }
  void Serialize(CObjectArchive& ar) override {
    if (body) body(ar);
  }
  std::function<void(CObjectArchive&)> body;
};

class Node;

// The fields of a node and their transfer, shared with its alias.
struct NodeFields {
  int32_t value = 0;
  int32_t signedValue = 0;
  TextBuffer name;
  TextBuffer items;     // a packed text item list
  TextBuffer ansi;      // a PackedText in the ANSI form
  TextBuffer cstring;   // zero-terminated 8-bit text
  uint8_t bytes[6] = {};
  PtrArray friends;     // references
  PtrArrayOfArrays lists;  // reference lists by slot
  PtrArray drawn;       // member list (drawn objects)
  IArchiveObject* child = nullptr;  // owned
  PtrArray children;    // owned
  IArchiveObject* substitute = nullptr;

  ~NodeFields() {
    delete child;
    for (void* item : children) delete static_cast<IArchiveObject*>(item);
  }

  template <class NextPtr>
  void Serialize(CObjectArchive& ar, NextPtr& next) {
    ArchiveTransferInt(ar, value);
    if (ar.IsDataPass()) ar.TransferInt32(signedValue);
    ArchiveTransferText(ar, name);
    ArchiveTransferItems(ar, items);
    if (ar.IsDataPass()) ar.TransferTextAnsi(ansi);
    if (ar.IsWriting()) ar.WriteString(cstring.CStr());
    else if (ar.IsReading()) ar.ReadString(cstring);
    ArchiveWriteBytes(ar, bytes, sizeof bytes);
    ar.TransferObjectRef(next);
    ArchiveTransferRefArray(ar, friends);
    ArchiveTransferReferenceListsAlways(ar, lists);
    ArchiveTransferMemberList(ar, drawn);
    if (ar.IsDataPass()) {
      ar.TransferObject(child);
      ar.TransferObjectArray(children);
    }
  }
};

class Node : public IArchiveObject, public NodeFields {
 public:
  int32_t GetTypeCode() const override { return kNodeType; }
  void Serialize(CObjectArchive& ar) override { NodeFields::Serialize(ar, next); }
  IArchiveObject* GetReferenceSubstitute() override { return substitute; }
  Node* next = nullptr;
};

// The node's layout under another class: a reference to it in a Node field
// is of the wrong class.
class Alias : public IArchiveObject, public NodeFields {
 public:
  int32_t GetTypeCode() const override { return kAliasType; }
  void Serialize(CObjectArchive& ar) override { NodeFields::Serialize(ar, next); }
  Node* next = nullptr;
};

inline IArchiveObject* CreateTestObject(int32_t type) {
  switch (type) {
    case kNodeType: return new Node;
    case kLeafType: return new Leaf;
    case kDrawnType: return new Drawn;
    case kHolderType: return new Holder;
    case kAliasType: return new Alias;
    case kWideType: return new Wide;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Describing graphs

class Describer {
 public:
  // Objects are named by the order in which they are first met.
  std::string Name(const void* object) {
    if (!object) return "null";
    auto it = names_.find(object);
    if (it != names_.end()) return it->second;
    std::string name = "#" + std::to_string(names_.size() + 1);
    names_[object] = name;
    pending_.push_back(static_cast<const IArchiveObject*>(object));
    return name;
  }

  std::string Graph(const IArchiveObject* root) {
    std::string out;
    Name(root);
    for (size_t i = 0; i < pending_.size(); ++i) out += Object(pending_[i]) + "\n";
    return out;
  }

 private:
  static std::string Bytes(const TextBuffer& t) {
    std::string s;
    if (t.GetLength() > 64) {
      // Long texts by length and digest, so that a difference stays readable.
      char hex[33];
      uint8_t digest[16];
      Md5OfBuffer(digest, t.GetChars(), static_cast<size_t>(t.GetLength()));
      Md5ToHexLower(hex, digest);
      return std::to_string(t.GetLength()) + ":" + hex;
    }
    for (int32_t i = 0; i < t.GetLength(); ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", t.GetBytes()[i]);
      s += hex;
    }
    return s;
  }

  std::string List(const PtrArray& a) {
    std::string s = "[";
    for (void* item : a) s += Name(item) + " ";
    return s + "]";
  }

  std::string Fields(const NodeFields& f, const void* next) {
    std::string s = " v=" + std::to_string(f.value) + " s=" + std::to_string(f.signedValue) + " name=" + Bytes(f.name) +
                    " items=" + Bytes(f.items) + " ansi=" + Bytes(f.ansi) + " c=" + f.cstring.CStr() + " bytes=";
    for (uint8_t b : f.bytes) s += std::to_string(b) + ",";
    s += " next=" + Name(next) + " friends=" + List(f.friends) + " lists=(";
    for (int32_t i = 0; i < f.lists.GetCount(); ++i) {
      const PtrArray* nested = f.lists.GetNested(i);
      s += nested ? List(*nested) : std::string("null");
    }
    s += ") drawn=" + List(f.drawn) + " child=" + Name(f.child) + " children=" + List(f.children);
    return s;
  }

  std::string Object(const IArchiveObject* o) {
    std::string s = names_[o] + " type=" + std::to_string(o->GetTypeCode());
    if (auto* n = dynamic_cast<const Node*>(o)) s += Fields(*n, n->next);
    else if (auto* a = dynamic_cast<const Alias*>(o)) s += Fields(*a, a->next);
    else if (auto* l = dynamic_cast<const Leaf*>(o)) s += " v=" + std::to_string(l->value) + " text=" + Bytes(l->text);
    else if (auto* d = dynamic_cast<const Drawn*>(o)) s += " x=" + std::to_string(d->x);
    else if (auto* h = dynamic_cast<const Holder*>(o)) s += " inner=" + Name(h->inner);
    else if (auto* w = dynamic_cast<const Wide*>(o)) s += " x=" + std::to_string(w->x);
    return s;
  }

  std::map<const void*, std::string> names_;
  std::vector<const IArchiveObject*> pending_;
};

inline std::string DescribeGraph(const IArchiveObject* root) { return Describer().Graph(root); }

inline void DeleteObjects(PtrArray& objects) {
  for (void* item : objects) delete static_cast<IArchiveObject*>(item);
  objects.RemoveAll();
}

}  // namespace archivetest
