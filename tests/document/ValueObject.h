#pragma once
// An object of any type code that keeps whatever text values it is given,
// by property id: the stand-in for an object kind whose values the
// catalogue's services (custom tags, sorting) read and move.

#include <map>
#include <string>

#include "document/base/RuntimeObject.h"
#include "document/values/PropertyValue.h"

namespace testkinds {

class ValueObject : public IRuntimeObject {
 public:
  explicit ValueObject(int32_t type) : m_type(type) {}
  int32_t GetTypeCode() const override { return m_type; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t) override {
    auto it = values.find(id);
    if (it == values.end() || it->second.empty()) return kPropOk;
    value.SetPooledText(std::string_view(it->second));
    return kPropOk;
  }
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t) override {
    values[id] = value.ToText().IsNull() ? std::string() : value.ToText().ToUtf8();
    return kPropOk;
  }
  std::string Value(int32_t id) const {
    auto it = values.find(id);
    return it == values.end() ? std::string() : it->second;
  }

  std::map<int32_t, std::string> values;

 private:
  int32_t m_type;
};

}  // namespace testkinds
