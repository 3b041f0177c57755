#pragma once
// A small family for the tests of families and pedigree links: an
// individual stand-in (a drawn node of the individual's kind with a name
// and a birth date), and a family with two parents and children hung from
// a children line.

#include <memory>
#include <string>
#include <vector>

#include "document/base/ObjectFactory.h"
#include "document/catalogue/PropertyIds.h"
#include "document/drawn/DrawObject.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/text/PackedText.h"
#include "objects/families/Family.h"
#include "objects/families/PedigreeLink.h"
#include "objects/individuals/Individual.h"

namespace genealogytest {

class Person final : public CNodeObject {
 public:
  int32_t GetTypeCode() const override { return kTypeIndividual; }
  IRuntimeObject* QueryKind(int32_t kind) override {
    return IsIndividualKind(kind) ? this : CNodeObject::QueryKind(kind);
  }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override {
    if (id == 3) {
      value.SetPooledText(std::string_view(name));
      return kPropOk;
    }
    if (id == Props::Individual::kBirthDate) {
      value.SetCompactDateFromItem(dates, 0);
      return kPropOk;
    }
    return CNodeObject::GetProperty(id, value, flags);
  }
  void MoveBy(int32_t dx, int32_t dy) override {
    CNodeObject::MoveBy(dx, dy);
    m_bounds = {m_position.x - 20, m_position.y - 20, m_position.x + 21, m_position.y + 21};
  }
  void Place(int32_t x, int32_t y) { MoveBy(x - GetX(), y - GetY()); }
  void SetBirth(const char* text) { StoreDateTextItem(dates, 0, text, false); }

  std::string name;
  TextBuffer dates;
};

inline IArchiveObject* MakeForTests(int32_t code) {
  if (code == kTypeIndividual) return new Person;
  return CreateObjectByType(code);
}

// Parents at (40, 100) and (160, 100), a family line between them, a
// children line at y 160 and children below it.
struct SmallFamily {
  std::unique_ptr<CFamily> family = std::make_unique<CFamily>();
  std::vector<std::unique_ptr<Person>> people;
  std::vector<std::unique_ptr<CPedigreeLink>> links;

  SmallFamily() {
    family->MoveBy(100, 100);
    family->SetWidth(120);
    family->SetChildLine({100, 160}, -40, 40);
  }
  ~SmallFamily() {
    links.clear();  // links leave their family first
  }
  Person& Add(const char* name, int32_t x, int32_t y, int32_t type) {
    auto p = std::make_unique<Person>();
    p->name = name;
    p->Place(x, y);
    auto link = std::make_unique<CPedigreeLink>();
    link->SetEnds(p.get(), family.get(), type);
    people.push_back(std::move(p));
    links.push_back(std::move(link));
    return *people.back();
  }
  CPedigreeLink& LinkOf(size_t i) { return *links[i]; }
};

// Points as "(x,y)(x,y)...", to compare outlines in one line.
inline std::string PointsText(const std::vector<POINT>& points) {
  std::string s;
  for (const POINT& p : points) s.append("(").append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(")");
  return s;
}

}  // namespace genealogytest
