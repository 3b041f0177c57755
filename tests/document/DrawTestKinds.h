#pragma once
// Concrete drawn kinds for the tests of the drawn-object bases and the page
// operations: a node with a square of half-size 8 around its position, a
// label-style box, a link between two drawn objects, and a node that records
// the drawing calls made on it and answers a scripted hit.

#include <string>
#include <vector>

#include "document/drawn/BoxObject.h"
#include "document/drawn/LinkObject.h"

namespace drawkinds {

template <int32_t Type>
class Node : public CNodeObject {
 public:
  explicit Node(int32_t x = 0, int32_t y = 0) {
    InitZOrder();
    MoveTo(x, y);
  }
  int32_t GetTypeCode() const override { return Type; }
  bool GetHandlePoint(POINT& out, int32_t handle) override {
    if (handle == -1) {
      out = m_position;
      return true;
    }
    return CNodeObject::GetHandlePoint(out, handle);
  }
  void UpdateLayout(CDrawContext& dc) override {
    if (!(m_flags & kDrawBoundsValid)) m_bounds = {m_position.x - 8, m_position.y - 8, m_position.x + 9, m_position.y + 9};
    CNodeObject::UpdateLayout(dc);
  }
  // Bounds kept right at once, as a placed symbol has them.
  void MoveBy(int32_t dx, int32_t dy) override {
    CNodeObject::MoveBy(dx, dy);
    m_bounds = {m_position.x - 8, m_position.y - 8, m_position.x + 9, m_position.y + 9};
  }
};
using Individual = Node<kTypeIndividual>;
using Family = Node<kTypeFamily>;

class Label : public CBoxObject {
 public:
  Label() : CBoxObject(kStyleLabel) {}
  int32_t GetTypeCode() const override { return kTypeLabel; }
};

class Relationship : public CLinkObject {
 public:
  Relationship() { InitZOrder(); }
  int32_t GetTypeCode() const override { return kTypeEmotionalRelationship; }
};

class PedigreeLink : public CLinkObject {
 public:
  PedigreeLink() { InitZOrder(); }
  int32_t GetTypeCode() const override { return kTypePedigreeLink; }
  int32_t GetDefaultZOrder() const override { return 105; }
};

// Records "Name:op" into a shared log and answers the hit it is given.
class Recorder : public CDrawObject {
 public:
  Recorder(std::string name, std::vector<std::string>& log, RECT bounds, int32_t z, int32_t hit = kHitBody)
      : m_name(std::move(name)), m_log(log), m_hit(hit) {
    m_bounds = bounds;
    SetZOrder(z);
  }
  int32_t GetTypeCode() const override { return kTypeLabel; }
  void UpdateLayout(CDrawContext& dc) override {
    m_log.push_back(m_name + ":layout");
    CDrawObject::UpdateLayout(dc);
  }
  void DrawBackground(CDrawContext&) override { m_log.push_back(m_name + ":background"); }
  void Draw(CDrawContext& dc) override {
    m_log.push_back(m_name + ":draw");
    // A mark on the device so the recording shows the order too.
    dc.Device()->Rectangle(m_bounds);
  }
  void DrawSelection(IDrawDevice&) override { m_log.push_back(m_name + ":selection"); }
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override {
    return CDrawObject::HitTestPoint(x, y, flags) == kHitNone ? kHitNone : m_hit;
  }

 private:
  std::string m_name;
  std::vector<std::string>& m_log;
  int32_t m_hit;
};

}  // namespace drawkinds
