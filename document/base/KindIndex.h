#pragma once
// The objects of each type, as a scan of a document's drawn and other
// object lists in order would find them, answered without reading the
// objects again while the lists stay as they were.
//
// The index keeps a copy of both lists (the object addresses in order) and
// the count of objects ended so far in the program. An answer is served
// from the index only when both lists still hold exactly the copied
// addresses in the copied order and no object has ended since: an object
// never changes its type, so the same living addresses in the same order
// give the same answer. Anything else (an object added, removed, moved, a
// list swapped by undo or a load, an address freed and taken again) makes
// the next answer scan the lists once and group every object by type.
//
// Checking costs one comparison of the two lists' addresses (no object is
// read); the scan after a change reads every object once for all types.
//
// Not thread-safe: one index belongs to one document, which one thread
// uses at a time.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/containers/PtrArray.h"

class ObjectKindIndex {
 public:
  // Appends to `out` the drawn objects of the type in list order, or, when
  // there is none, the other objects of the type.
  void AppendDrawnElseOther(const PtrArray& drawn, const PtrArray& other, int32_t typeCode, PtrArray& out);
  // Appends the drawn objects of the type, then the other ones.
  void AppendBoth(const PtrArray& drawn, const PtrArray& other, int32_t typeCode, PtrArray& out);
  // Forgets everything: the next answer scans.
  void Clear() noexcept;
  // How many times the lists were scanned (tests and benchmarks).
  uint64_t ScanCount() const noexcept { return m_scans; }

 private:
  struct Buckets {
    std::vector<void*> drawn;
    std::vector<void*> other;
  };
  // Brings the index up to the lists; the buckets of the type, or null
  // when no object has it.
  const Buckets* Lookup(const PtrArray& drawn, const PtrArray& other, int32_t typeCode);
  bool Matches(const PtrArray& drawn, const PtrArray& other) const noexcept;
  void Rebuild(const PtrArray& drawn, const PtrArray& other);

  bool m_valid = false;
  uint64_t m_endedAtBuild = 0;
  uint64_t m_scans = 0;
  std::vector<void*> m_drawnCopy;
  std::vector<void*> m_otherCopy;
  std::unordered_map<int32_t, Buckets> m_byType;
};
