#include "report/AutomationObjects.h"

#include "report/SkinTexts.h"

#include <algorithm>
#include <cstdio>

#include "document/Global.h"
#include "document/base/KindCodes.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/AutomationNames.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Unicode.h"
#include "objects/families/Family.h"
#include "objects/individuals/Individual.h"
#include "report/SkinTexts.h"
#include "report/TypeLibrary.h"

namespace {

constexpr int32_t kHrefPropertyId = kPropertyDispatchBit + kPropHref;

const ScriptInterface* ObjectInterface() { return GetInterfaceTypeInfo(ScriptInterfaceId::Object); }
const ScriptInterface* ObjectsInterface() { return GetInterfaceTypeInfo(ScriptInterfaceId::Objects); }

// Too few or too many arguments for the member.
bool BadCount(const ScriptMember* member, ScriptArgs args) {
  return member && (args.size() < member->required || args.size() > size_t{member->required} + member->optional);
}

// The argument as text; an omitted (empty) one gives `fallback`.
std::u16string ArgText(ScriptArgs args, size_t index, std::u16string_view fallback = {}) {
  std::u16string text;
  if (index >= args.size() || args[index].IsEmpty() || !args[index].ToText(text)) return std::u16string(fallback);
  return text;
}

void AppendHtmlEscaped(std::u16string& out, std::u16string_view text) {
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
}

bool IsFamilyTreeObject(IRuntimeObject* object) { return object && object->QueryKind(kKindZarqObject); }

// --- the empty object and the empty enumerator: static, never counted

class EmptyEnumerator final : public IScriptEnumerator {
 public:
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  HRESULT Next(uint32_t, std::vector<ScriptValue>&) override { return S_FALSE; }
  HRESULT Skip(uint32_t) override { return S_FALSE; }
  HRESULT Reset() override { return S_OK; }
  HRESULT Clone(ScriptRef& out) override {
    out = ScriptRef(this);
    return S_OK;
  }
};

EmptyEnumerator g_emptyEnumerator;

class EmptyObject final : public IScriptObject {
 public:
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  bool HasStableIdentity() const noexcept override { return true; }
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    id = EqualsAsciiCaseBlind(name, std::string_view("Count")) ? 2 : 1;
    return S_OK;
  }
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs, ScriptValue* result) override {
    if (!(kind & kInvokeGet)) return S_OK;
    if (!result) return E_POINTER;
    switch (id) {
      case kDispIdNewEnum: *result = ScriptValue::Object(ScriptRef(&g_emptyEnumerator)); break;
      case 1: *result = ScriptValue::Object(ScriptRef(this)); break;
      case 2: *result = ScriptValue::Integer(0); break;
      default: *result = ScriptValue::Text(u""); break;
    }
    return S_OK;
  }
};

EmptyObject g_emptyObject;

ScriptValue Nothing() { return ScriptValue::Object(ScriptRef(&g_emptyObject)); }

// A place the tree holds only as the text of an event (a family's
// engagement, a residence of a custom line) when no place record has that
// name: it answers as a place record would, its name being the text and
// every other member empty, so that `e.Place.Name` reads the name and
// `e.Place.City` nothing, never "undefined".
class TextPlace final : public CountedScriptObject<IScriptObject> {
 public:
  explicit TextPlace(std::u16string name) : m_name(std::move(name)) {}
  const ScriptInterface* GetInterface() const noexcept override { return ObjectInterface(); }

  enum : int32_t { kName = 0x100, kOther = 0x101, kCount = 0x102 };

  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    if (const ScriptMember* member = FindMemberByName(ObjectInterface(), name)) id = member->dispId;
    else if (EqualsAsciiCaseBlind(name, std::string_view("Name"))) id = kName;
    else if (EqualsAsciiCaseBlind(name, std::string_view("Count"))) id = kCount;
    else id = kOther;
    return S_OK;
  }

  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override {
    if (!(kind & (kInvokeGet | kInvokeMethod))) return E_NOTIMPL;
    ScriptValue ignored;
    if (!result) result = &ignored;
    switch (id) {
      case 0:
      case kName:
        *result = ScriptValue::Text(m_name);
        return S_OK;
      case 4:  // Class: a place
        *result = ScriptValue::Text(u"Places");
        return S_OK;
      case 5: {  // TagValue: the name is its one tag
        const std::u16string tag = ArgText(args, 0);
        *result = ScriptValue::Text(tag.empty() || EqualsAsciiCaseBlind(tag, std::string_view("Name")) ? m_name : u"");
        return S_OK;
      }
      case 6:
      case 7: {  // a hyperlink to a page it has not: its text
        std::u16string text;
        AppendHtmlEscaped(text, m_name);
        *result = ScriptValue::Text(std::move(text));
        return S_OK;
      }
      case kCount:
        *result = ScriptValue::Integer(0);
        return S_OK;
      case 2:  // Document, Session, FindMate: none
      case 3:
      case 10:
        *result = ScriptValue::Object(ScriptRef(&g_emptyObject));
        return S_OK;
      default:
        *result = ScriptValue::Text(u"");
        return S_OK;
    }
  }

 private:
  std::u16string m_name;
};

// Which part of an event a tag of the file's own lines is ("ENGA.DATE",
// "EVEN__2.Place"): an event's date or place, which scripts read as a date
// object and a place record as they read a birth's.
enum class EventPart { None, Date, Place };
EventPart EventPartOf(std::string_view tag) {
  const size_t dot = tag.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return EventPart::None;
  const std::u16string last = Utf8ToU16(tag.substr(dot + 1));
  if (EqualsAsciiCaseBlind(last, std::string_view("DATE"))) return EventPart::Date;
  if (EqualsAsciiCaseBlind(last, std::string_view("Place")) || EqualsAsciiCaseBlind(last, std::string_view("PLAC")))
    return EventPart::Place;
  return EventPart::None;
}

// A name as places are matched: blanks collapsed, none at either end.
std::u16string PlaceKey(std::u16string_view name) {
  std::u16string key;
  for (char16_t c : name) {
    const bool blank = c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    if (blank && (key.empty() || key.back() == u' ')) continue;
    key += blank ? u' ' : c;
  }
  while (!key.empty() && key.back() == u' ') key.pop_back();
  return key;
}

class ValueEnumerator final : public CountedScriptObject<IScriptEnumerator> {
 public:
  ValueEnumerator(std::shared_ptr<const std::vector<ScriptValue>> values, size_t position)
      : m_values(std::move(values)), m_position(position) {}
  HRESULT Next(uint32_t count, std::vector<ScriptValue>& out) override {
    uint32_t fetched = 0;
    for (; fetched < count && m_position < m_values->size(); ++fetched) out.push_back((*m_values)[m_position++]);
    return fetched == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override {
    const size_t left = m_values->size() - m_position;
    m_position += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(ScriptRef& out) override {
    out = ScriptRef::Adopt(new ValueEnumerator(m_values, m_position));
    return S_OK;
  }

 private:
  std::shared_ptr<const std::vector<ScriptValue>> m_values;
  size_t m_position;
};

// Hands out each document object's IZarqObject.
class ObjectEnumerator final : public CountedScriptObject<IScriptEnumerator> {
 public:
  ObjectEnumerator(ScriptObjectModel& model, std::vector<IRuntimeObject*> objects, size_t position = 0)
      : m_model(model), m_objects(std::move(objects)), m_position(position) {}
  HRESULT Next(uint32_t count, std::vector<ScriptValue>& out) override {
    uint32_t fetched = 0;
    for (; fetched < count && m_position < m_objects.size(); ++fetched)
      out.push_back(ScriptValue::Object(ScriptRef(m_model.ObjectFor(m_objects[m_position++]))));
    return fetched == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override {
    const size_t left = m_objects.size() - m_position;
    m_position += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }
  HRESULT Clone(ScriptRef& out) override {
    out = ScriptRef::Adopt(new ObjectEnumerator(m_model, m_objects, m_position));
    return S_OK;
  }

 private:
  ScriptObjectModel& m_model;
  std::vector<IRuntimeObject*> m_objects;
  size_t m_position;
};

ScriptRef NewObjectEnumerator(ScriptObjectModel& model, std::vector<IRuntimeObject*> objects) {
  if (objects.empty()) return ScriptRef(&g_emptyEnumerator);
  return ScriptRef::Adopt(new ObjectEnumerator(model, std::move(objects)));
}

std::vector<IRuntimeObject*> ListItems(const PtrArray* list, bool familyTreeOnly) {
  std::vector<IRuntimeObject*> items;
  if (!list) return items;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    auto* object = static_cast<IRuntimeObject*>(list->GetAt(i));
    if (object && (!familyTreeOnly || IsFamilyTreeObject(object))) items.push_back(object);
  }
  return items;
}

// The items of a list value; false when the value is no list.
bool ListOfValue(const PropertyValue& value, std::vector<IRuntimeObject*>& items) {
  const uint32_t kind = value.GetKind();
  if (kind < 19 || kind > kPvObjectList) return false;
  items = ListItems(value.GetObjectList(), kind != kPvObjectList);
  return true;
}

}  // namespace

// --- IZarqObject

class ZarqObject final : public IScriptObject {
 public:
  ZarqObject(ScriptObjectModel& model, IRuntimeObject& object) : m_model(model), m_object(object) {}

  void AddRef() noexcept override { ++m_references; }
  void Release() noexcept override { --m_references; }
  int64_t References() const noexcept { return m_references; }
  IRuntimeObject& Object() noexcept { return m_object; }
  ScriptObjectModel& Model() noexcept { return m_model; }
  const ScriptInterface* GetInterface() const noexcept override { return ObjectInterface(); }
  bool HasStableIdentity() const noexcept override { return true; }

  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    if (const ScriptMember* member = FindMemberByName(ObjectInterface(), name)) {
      id = member->dispId;
      return S_OK;
    }
    return FindTag(U16ToUtf8(name), id);
  }

  // A tag (or dotted tag path) of the object's catalogue.
  HRESULT FindTag(const std::string& name, int32_t& id) {
    id = -1;
    CCollection* collection = Collection();
    if (!collection) return DISP_E_UNKNOWNNAME;
    id = collection->GetNameMap().FindDispatchId(name.c_str());
    if (id < 0) return DISP_E_UNKNOWNNAME;
    if (id >= kFirstCounterDispatchId) m_paths.try_emplace(id, name);
    return S_OK;
  }

  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;

  // The value of a tag path (a counter id this object gave out).
  HRESULT ReadPath(int32_t id, ScriptArgs args, ScriptValue* result);
  HRESULT ReadProperty(int32_t propertyId, ScriptValue* result);
  // The list of a list tag; false when the tag is not a list.
  bool ReadList(const CPropertyDef& definition, std::vector<IRuntimeObject*>& items);
  const std::string* PathName(int32_t id) const {
    const auto found = m_paths.find(id);
    return found == m_paths.end() ? nullptr : &found->second;
  }
  CCollection* Collection() { return m_model.Document().GetCollection(m_object.GetTypeCode()); }
  // The text of a tag by name (empty name: the display name); false when
  // the object has no such tag.
  bool TagText(std::u16string_view tag, std::u16string& out);
  std::u16string DisplayName();
  // Whether some tag of the collection begins with the name and a dot.
  bool IsPrefix(const CCollection& collection, const std::string& name) { return m_model.IsTagPrefix(collection, name); }
  std::u16string Hyperlink(std::u16string_view tag, std::u16string_view attributes, std::u16string_view href,
                           bool noName);

 private:
  ScriptObjectModel& m_model;
  IRuntimeObject& m_object;
  int64_t m_references = 0;
  std::unordered_map<int32_t, std::string> m_paths;
  std::unordered_map<int32_t, ScriptRef> m_nodes;
  ScriptRef m_session;
};

namespace {

// A tag path: one step of a dotted name ("Birth" of "Birth.Date") or a list
// tag ("Children"), resolved against its object when read.
class PathNode final : public CountedScriptObject<IScriptObject> {
 public:
  // `list`: the list tag the node stands for; else a step of a dotted
  // path, whose own value (when the step is a property too) is `value`.
  PathNode(ZarqObject& owner, std::string path, const CPropertyDef* list, const CPropertyDef* value)
      : m_owner(owner), m_path(std::move(path)), m_list(list), m_value(value) {}

  enum : int32_t { kCount = 1, kToZarqCollection = 2, kToArray = 3 };

  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    if (m_list) {
      static const struct {
        const char* name;
        int32_t id;
      } kMembers[] = {{"Item", kDispIdValue}, {"Count", kCount}, {"_NewEnum", kDispIdNewEnum},
                      {"ToZarqCollection", kToZarqCollection}, {"ToArray", kToArray}};
      for (const auto& member : kMembers) {
        if (EqualsAsciiCaseBlind(name, std::string_view(member.name))) {
          id = member.id;
          return S_OK;
        }
      }
      id = -1;
      return DISP_E_UNKNOWNNAME;
    }
    if (m_owner.FindTag(m_path + "." + U16ToUtf8(name), id) >= 0) return S_OK;
    // A step whose value is an object of its own (the place of a birth, the
    // date of a death) reaches that object's tags and members.
    ScriptValue target;
    int32_t targetId = -1;
    if (!m_value || !ReadTarget(target) || target.ObjectValue()->GetIdsOfNames(name, targetId) < 0) {
      // The date or place of an event the file gave without one (an "EVEN"
      // with a date and no place): an empty date, no place, as a birth
      // without them reads.
      const EventPart part = EventPartOf("event." + U16ToUtf8(name));
      id = part == EventPart::Date ? kAbsentDate : part == EventPart::Place ? kAbsentPlace : -1;
      return id < 0 ? DISP_E_UNKNOWNNAME : S_OK;
    }
    const auto known = std::find(m_targetIds.begin(), m_targetIds.end(), targetId);
    id = kFirstTargetId + static_cast<int32_t>(known - m_targetIds.begin());
    if (known == m_targetIds.end()) m_targetIds.push_back(targetId);
    return S_OK;
  }

  const ScriptInterface* GetInterface() const noexcept override { return m_list ? &kListInterface : nullptr; }

  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override {
    if (m_owner.Model().IsCancelled()) return E_ABORT;
    if (!(kind & kInvokeGet) && !(kind & kInvokeMethod)) return E_NOTIMPL;
    ScriptValue ignored;
    if (!result) result = &ignored;
    if (!m_list) {
      if (id == kAbsentDate || id == kAbsentPlace) {
        *result = id == kAbsentDate ? m_owner.Model().DateOfText(u"") : Nothing();
        return S_OK;
      }
      if (id == kDispIdValue) {
        if (m_value) return m_owner.ReadProperty(m_value->GetId(), result);
        *result = ScriptValue::Text(u"");
        return S_OK;
      }
      if (id >= kFirstTargetId) {
        const size_t index = static_cast<size_t>(id - kFirstTargetId);
        ScriptValue target;
        if (index >= m_targetIds.size() || !ReadTarget(target)) {
          *result = Nothing();
          return S_OK;
        }
        return target.ObjectValue()->Invoke(m_targetIds[index], kind, args, result);
      }
      return m_owner.Invoke(id, kInvokeGet, args, result);
    }
    std::vector<IRuntimeObject*> items;
    m_owner.ReadList(*m_list, items);
    switch (id) {
      case kDispIdValue: {
        if (args.empty()) {
          char text[96];
          std::snprintf(text, sizeof text, "[Use ToZarqCollection to convert the %d objects into a collection]",
                        static_cast<int>(items.size()));
          *result = ScriptValue::Text(WidenAscii(text));
          return S_OK;
        }
        int64_t index = -1;
        if (args.size() == 1 && args[0].ToIndex(index) && index >= 0 && index < static_cast<int64_t>(items.size())) {
          *result = ScriptValue::Object(ScriptRef(m_owner.Model().ObjectFor(items[static_cast<size_t>(index)])));
        } else {
          *result = ScriptValue::Object(ScriptRef());  // a null object, as the list always answered
        }
        return S_OK;
      }
      case kCount:
        *result = ScriptValue::Integer(static_cast<int32_t>(items.size()));
        return S_OK;
      case kDispIdNewEnum:
        *result = ScriptValue::Object(NewObjectEnumerator(m_owner.Model(), std::move(items)));
        return S_OK;
      case kToZarqCollection:
        *result = items.empty() ? Nothing() : ScriptValue::Object(m_owner.Model().NewCollection(std::move(items)));
        return S_OK;
      case kToArray: {
        std::vector<ScriptValue> array;
        for (IRuntimeObject* item : items) array.push_back(ScriptValue::Object(ScriptRef(m_owner.Model().ObjectFor(item))));
        *result = ScriptValue::Array(std::move(array));
        return S_OK;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  static constexpr ScriptMember kListMembers[] = {
      {"Item", kDispIdValue, kInvokeGet, 1, 0, "index"},
      {"ToZarqCollection", kToZarqCollection, kInvokeMethod, 0, 0, ""},
      {"ToArray", kToArray, kInvokeMethod, 0, 0, ""},
  };
  static constexpr ScriptInterface kListInterface = {"IZarqObjects", {}, "A list tag", kListMembers};

  // The object the step's own value is, read afresh (the record it refers
  // to may change between reads); false when it is no object.
  bool ReadTarget(ScriptValue& target) {
    if (m_owner.ReadProperty(m_value->GetId(), &target) < 0 || !target.IsObject() || !target.ObjectValue()) return false;
    return target.ObjectValue() != &g_emptyObject;
  }

  // Past every number the tags of the owner use (properties, then the
  // counter of tag paths): the members of the step's own object.
  static constexpr int32_t kFirstTargetId = 0x40000000;
  // Below them: an event's date and place the object has no tag for.
  static constexpr int32_t kAbsentDate = kFirstTargetId - 2, kAbsentPlace = kFirstTargetId - 1;

  ZarqObject& m_owner;
  std::string m_path;
  const CPropertyDef* m_list;
  const CPropertyDef* m_value;
  // The identifiers the step's object gave for the names asked so far.
  std::vector<int32_t> m_targetIds;
};

}  // namespace

std::u16string ZarqObject::DisplayName() {
  auto* object = static_cast<CDocObject*>(m_object.QueryKind(kKindDocObject));
  return object ? Utf8ToU16(object->GetDisplayName()) : std::u16string();
}

bool ZarqObject::TagText(std::u16string_view tag, std::u16string& out) {
  out.clear();
  if (tag.empty()) {
    out = DisplayName();
    return true;
  }
  CCollection* collection = Collection();
  const CPropertyDef* definition =
      collection ? collection->FindDefinitionByName(U16ToUtf8(tag).c_str()) : nullptr;
  if (!definition || definition->IsGroup()) return false;
  PropertyValue value;
  ScopedYSign sign(GetAxisYSign());
  m_object.GetProperty(definition->GetId(), value, 0);
  const PropertyText text = value.ToText();
  if (!text.IsNull()) out = text.ToWide();
  return true;
}

std::u16string ZarqObject::Hyperlink(std::u16string_view tag, std::u16string_view attributes,
                                     std::u16string_view href, bool noName) {
  std::u16string text;
  TagText(tag, text);
  if (text.empty() && noName) text = Utf8ToU16(GetReportTexts().noName);
  std::u16string link(href);
  if (link.empty()) {
    auto* object = static_cast<CDocObject*>(m_object.QueryKind(kKindDocObject));
    if (const char* own = GetReportHref(object)) link = Utf8ToU16(own);
  }
  std::u16string out;
  if (link.empty()) {
    AppendHtmlEscaped(out, text);
    return out;
  }
  out = u"<a href=\"";
  AppendHtmlEscaped(out, link);
  out += u'"';
  if (!attributes.empty()) {
    out += u' ';
    out += attributes;
  }
  out += u'>';
  AppendHtmlEscaped(out, text);
  out += u"</a>";
  return out;
}

bool ZarqObject::ReadList(const CPropertyDef& definition, std::vector<IRuntimeObject*>& items) {
  PropertyValue value;
  m_object.GetProperty(definition.GetId(), value, 0);
  return ListOfValue(value, items);
}

HRESULT ZarqObject::ReadProperty(int32_t propertyId, ScriptValue* result) {
  PropertyValue value;
  ScopedYSign sign(GetAxisYSign());
  m_object.GetProperty(propertyId, value, 0);
  // A tag the catalogue gives one record (the place of a marriage, of a
  // job, of an adoption) may be kept as a list of them by its object: the
  // script reads the first record, as it reads the place of a birth, so
  // that its members (`u.Place.Name`) are the record's own.
  if (value.GetKind() == kPvObjectList) {
    CCollection* collection = Collection();
    const CPropertyDef* definition = collection ? collection->GetDefinition(propertyId) : nullptr;
    if (definition && definition->IsReference() && !definition->IsList()) {
      const std::vector<IRuntimeObject*> items = ListItems(value.GetObjectList(), false);
      *result = items.empty() ? Nothing() : ScriptValue::Object(ScriptRef(m_model.ObjectFor(items.front())));
      return S_OK;
    }
  }
  // The date and the place of an event the file gave by its own tag are
  // texts of the document; a script reads them as it reads a birth's.
  if (CCollection* collection = Collection()) {
    const CPropertyDef* definition = collection->GetDefinition(propertyId);
    const EventPart part = definition && definition->IsCustom() ? EventPartOf(definition->GetName()) : EventPart::None;
    if (part != EventPart::None) {
      const PropertyText text = value.ToText();
      const std::u16string wide = text.IsNull() ? std::u16string() : text.ToWide();
      *result = part == EventPart::Date ? m_model.DateOfText(wide) : m_model.PlaceOfText(wide);
      return S_OK;
    }
  }
  *result = m_model.ToScriptValue(value);
  return S_OK;
}

HRESULT ZarqObject::ReadPath(int32_t id, ScriptArgs args, ScriptValue* result) {
  const std::string* name = PathName(id);
  CCollection* collection = Collection();
  if (!name || !collection) return DISP_E_MEMBERNOTFOUND;
  const CPropertyDef* definition = collection->GetNameMap().FindDefinition(name->c_str());
  if (definition && !definition->IsList()) {
    if (!args.empty()) return DISP_E_BADPARAMCOUNT;
    // A property that also begins longer tag names ("Name" of "Name.First")
    // is a node whose default value is the property's; any other (an
    // enumeration) reads as its value.
    if (!IsPrefix(*collection, *name)) return ReadProperty(definition->GetId(), result);
    ScriptRef& node = m_nodes[id];
    if (!node) node = ScriptRef::Adopt(new PathNode(*this, *name, nullptr, definition));
    *result = ScriptValue::Object(node);
    return S_OK;
  }
  if (definition) {
    // A tag the catalogue lists as a list may hold one object (a family's
    // husband, its wife): the script reads that object, and as item 0. The
    // value is read once, for either form.
    PropertyValue value;
    m_object.GetProperty(definition->GetId(), value, 0);
    const uint32_t kind = value.GetKind();
    // Nothing there: the empty object, so that reads through it give
    // nothing rather than fail.
    if (kind == kPvEmpty) {
      *result = Nothing();
      return S_OK;
    }
    if (kind == kPvRuntimeObject || kind == kPvRuntimeObjectAlt || kind == kPvObject) {
      int64_t index = 0;
      if (args.size() > 1 || (args.size() == 1 && (!args[0].ToIndex(index) || index != 0))) {
        *result = Nothing();
        return S_OK;
      }
      *result = m_model.ToScriptValue(value);
      return S_OK;
    }
    if (args.size() == 1) {
      std::vector<IRuntimeObject*> items;
      int64_t index = -1;
      ListOfValue(value, items);
      if (args[0].ToIndex(index) && index >= 0 && index < static_cast<int64_t>(items.size()))
        *result = ScriptValue::Object(ScriptRef(m_model.ObjectFor(items[static_cast<size_t>(index)])));
      else
        *result = Nothing();
      return S_OK;
    }
  }
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  ScriptRef& node = m_nodes[id];
  if (!node) node = ScriptRef::Adopt(new PathNode(*this, *name, definition, nullptr));
  *result = ScriptValue::Object(node);
  return S_OK;
}

HRESULT ZarqObject::Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) {
  if (m_model.IsCancelled()) return E_ABORT;
  ScriptValue ignored;
  if (!result) result = &ignored;
  if (kind & kInvokePut) {
    if (id == kHrefPropertyId) {
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      // The page links belong to the report run.
      if (!m_model.GetHrefSetter()) return E_NOTIMPL;
      m_model.GetHrefSetter()(m_object, ArgText(args, 0));
      return S_OK;
    }
    return E_NOTIMPL;
  }
  if (id >= kFirstCounterDispatchId) return ReadPath(id, args, result);
  if (id >= kPropertyDispatchBit) return ReadProperty(id - kPropertyDispatchBit, result);
  const ScriptMember* member = FindMemberById(ObjectInterface(), id);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  if (BadCount(member, args)) return DISP_E_BADPARAMCOUNT;
  switch (id) {
    case 0:  // the default value
      *result = ScriptValue::Text(DisplayName());
      return S_OK;
    case 1:  // _PGetRootObject: the document object means nothing to a script
      *result = Nothing();
      return S_OK;
    case 2:  // Document: the run's document object, when the run gave one
      if (IScriptObject* document = m_model.GetDocumentObject()) *result = ScriptValue::Object(ScriptRef(document));
      else *result = Nothing();
      return S_OK;
    case 3:  // Session
      if (!m_session && m_model.GetValueFactory()) m_session = m_model.GetValueFactory()->NewRepertory();
      *result = m_session ? ScriptValue::Object(m_session) : Nothing();
      return S_OK;
    case 4: {  // Class
      auto* object = static_cast<CDocObject*>(m_object.QueryKind(kKindDocObject));
      *result = ScriptValue::Text(Utf8ToU16(object ? object->GetCollectionName() : ""));
      return S_OK;
    }
    case 5: {  // TagValue
      std::u16string text;
      if (!TagText(ArgText(args, 0), text)) return DISP_E_MEMBERNOTFOUND;
      *result = ScriptValue::Text(std::move(text));
      return S_OK;
    }
    case 6:
    case 7:
      *result = ScriptValue::Text(Hyperlink(ArgText(args, 0), ArgText(args, 1), ArgText(args, 2), id == 7));
      return S_OK;
    case 8:  // ToHtmlHyperlinkPicture: no picture service reaches scripts yet
    case 9:  // PictureDimension
      *result = ScriptValue::Text(u"");
      return S_OK;
    case 10: {  // FindMate
      auto* person = dynamic_cast<CIndividual*>(&m_object);
      ZarqObject* argument = args[0].IsObject() ? dynamic_cast<ZarqObject*>(args[0].ObjectValue()) : nullptr;
      auto* family = argument ? dynamic_cast<CFamily*>(&argument->Object()) : nullptr;
      if (!person || !family) return DISP_E_TYPEMISMATCH;
      std::vector<CNodeObject*> parents;
      family->GetParents(parents);
      const bool isParent = std::find(parents.begin(), parents.end(), person) != parents.end();
      CNodeObject* mate = nullptr;
      for (CNodeObject* parent : parents)
        if (isParent && parent != person) mate = mate ? mate : parent;
      *result = mate ? ScriptValue::Object(ScriptRef(m_model.ObjectFor(mate))) : Nothing();
      return S_OK;
    }
    default:  // FindFamilies
      return E_NOTIMPL;
  }
}

// --- IZarqObjects

namespace {

class ZarqCollection final : public CountedScriptObject<IScriptObject> {
 public:
  ZarqCollection(ScriptObjectModel& model, std::vector<IRuntimeObject*> items)
      : m_model(model), m_items(std::move(items)) {}

  const std::vector<IRuntimeObject*>& Items() const noexcept { return m_items; }
  const ScriptInterface* GetInterface() const noexcept override { return ObjectsInterface(); }

  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    const ScriptMember* member = FindMemberByName(ObjectsInterface(), name);
    id = member ? member->dispId : -1;
    return member ? S_OK : DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override {
    const ScriptMember* member = FindMemberById(ObjectsInterface(), id);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    if (kind & kInvokePut) return E_NOTIMPL;
    // Zero arguments to Item: the collection itself (a call of the
    // collection without arguments).
    if (id == kDispIdValue && args.empty()) {
      if (result) *result = ScriptValue::Object(ScriptRef(this));
      return S_OK;
    }
    if (BadCount(member, args)) return DISP_E_BADPARAMCOUNT;
    // SortBy, SortByGender and Reverse called as statements (no result
    // wanted) are carried out all the same.
    ScriptValue ignored;
    if (!result) result = &ignored;
    switch (id) {
      case kDispIdValue: {
        int64_t index = -1;
        if (!args[0].ToIndex(index)) return DISP_E_TYPEMISMATCH;
        *result = index >= 0 && index < static_cast<int64_t>(m_items.size())
                      ? ScriptValue::Object(ScriptRef(m_model.ObjectFor(m_items[static_cast<size_t>(index)])))
                      : Nothing();
        return S_OK;
      }
      case kDispIdNewEnum:
        *result = ScriptValue::Object(NewObjectEnumerator(m_model, m_items));
        return S_OK;
      case 1:  // Add
      case 2:  // AddUnique
      case 3:  // Remove
        return Change(id, args[0], *result);
      case 4: {  // RemoveDuplicates
        std::vector<IRuntimeObject*> unique;
        for (IRuntimeObject* item : m_items)
          if (std::find(unique.begin(), unique.end(), item) == unique.end()) unique.push_back(item);
        m_items.swap(unique);
        return S_OK;
      }
      case 5:
        m_items.clear();
        return S_OK;
      case 6:
        *result = ScriptValue::Integer(static_cast<int32_t>(m_items.size()));
        return S_OK;
      case 7: {  // ToArray
        std::vector<ScriptValue> array;
        for (IRuntimeObject* item : m_items) array.push_back(ScriptValue::Object(ScriptRef(m_model.ObjectFor(item))));
        *result = ScriptValue::Array(std::move(array));
        return S_OK;
      }
      case 8:  // ToString
      case 9:  // ToHtmlHyperlinks
      case 10: {
        const std::u16string tag = ArgText(args, 0);
        const std::u16string second = ArgText(args, 1);
        const std::u16string separator = ArgText(args, 2, u", ");
        std::u16string text;
        bool first = true;
        for (IRuntimeObject* item : m_items) {
          auto* object = static_cast<ZarqObject*>(m_model.ObjectFor(item));
          std::u16string piece;
          if (id == 8) {
            if (!object->TagText(tag, piece) || piece.empty()) piece = second;
          } else {
            piece = object->Hyperlink(tag, second, u"", id == 10);
          }
          if (!first) text += separator;
          text += piece;
          first = false;
        }
        *result = ScriptValue::Text(std::move(text));
        return S_OK;
      }
      case 11:  // Clone
        *result = ScriptValue::Object(m_model.NewCollection(m_items));
        return S_OK;
      case 56:
        return SortBy(ArgText(args, 0), *result);
      case 57:
        SortByGender();
        *result = ScriptValue::Object(ScriptRef(this));
        return S_OK;
      case 58:
        std::reverse(m_items.begin(), m_items.end());
        *result = ScriptValue::Object(ScriptRef(this));
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HRESULT Change(int32_t id, const ScriptValue& argument, ScriptValue& result) {
    std::vector<IRuntimeObject*> objects;
    bool single = false;
    const HRESULT hr = ScriptValueToObjects(argument, objects, single);
    if (hr < 0) return hr;
    if (id == 1) {
      m_items.insert(m_items.end(), objects.begin(), objects.end());
    } else if (id == 2) {
      if (objects.empty() && !single) {
        result = ScriptValue::Integer(-1);
        return S_OK;
      }
      int32_t added = 0, index = -1;
      for (IRuntimeObject* object : objects) {
        const auto found = std::find(m_items.begin(), m_items.end(), object);
        index = static_cast<int32_t>(found - m_items.begin());
        if (found == m_items.end()) {
          m_items.push_back(object);
          ++added;
        }
      }
      result = ScriptValue::Integer(single ? index : added);
    } else {
      for (IRuntimeObject* object : objects) std::erase(m_items, object);
    }
    return S_OK;
  }

  HRESULT SortBy(const std::u16string& order, ScriptValue& result) {
    if (m_items.size() >= 2) {
      CGlobal& document = m_model.Document();
      CCollection* collection = document.GetCollection(m_items.front()->GetTypeCode());
      std::vector<uint32_t> keys;
      std::string unknown;
      const std::string utf8 = U16ToUtf8(order);
      if (!collection || !ParseSortOrder(*collection, utf8.c_str(), keys, unknown) || !unknown.empty()) {
        const std::u16string problem = u"unknown tag(s): " + Utf8ToU16(unknown);
        LogToActiveReport(kMsgInvalidSortKey, 0x12, problem.c_str(), order.c_str());
        result = ScriptValue();
        return S_OK;
      }
      PtrArray objects;
      for (IRuntimeObject* item : m_items) objects.Add(item);
      if (SortObjects(objects, keys.data(), document.Collections())) {
        for (size_t i = 0; i < m_items.size(); ++i)
          m_items[i] = static_cast<IRuntimeObject*>(objects.GetAt(static_cast<int32_t>(i)));
      }
    }
    result = ScriptValue::Object(ScriptRef(this));
    return S_OK;
  }

  void SortByGender() {
    auto rank = [](IRuntimeObject* object) {
      auto* person = dynamic_cast<CIndividual*>(object);
      const int32_t gender = person ? person->GetGender() : kGenderUnknown;
      return gender == kGenderMale ? 0 : gender == kGenderFemale ? 1 : 2;
    };
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](IRuntimeObject* a, IRuntimeObject* b) { return rank(a) < rank(b); });
  }

  ScriptObjectModel& m_model;
  std::vector<IRuntimeObject*> m_items;
};

}  // namespace

HRESULT ScriptValueToObjects(const ScriptValue& value, std::vector<IRuntimeObject*>& out, bool& single) {
  out.clear();
  single = false;
  switch (value.GetKind()) {
    case ScriptValue::Kind::Empty:
    case ScriptValue::Kind::Null:
      return S_OK;
    case ScriptValue::Kind::Object:
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  IScriptObject* object = value.ObjectValue();
  if (!object || IsEmptyScriptObject(object)) return S_OK;
  if (auto* zarq = dynamic_cast<ZarqObject*>(object)) {
    out.push_back(&zarq->Object());
    single = true;
    return S_OK;
  }
  if (auto* collection = dynamic_cast<ZarqCollection*>(object)) {
    out = collection->Items();
    return S_OK;
  }
  if (auto* node = dynamic_cast<PathNode*>(object)) {
    // A list tag gives its objects.
    ScriptValue array;
    if (node->Invoke(PathNode::kToArray, kInvokeGet, {}, &array) >= 0 && array.GetKind() == ScriptValue::Kind::Array) {
      for (const ScriptValue& item : array.ArrayValue())
        if (auto* zarq = dynamic_cast<ZarqObject*>(item.ObjectValue())) out.push_back(&zarq->Object());
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

// --- the model

ScriptObjectModel::ScriptObjectModel(CGlobal& document, const std::atomic<bool>* cancel)
    : m_document(document), m_cancel(cancel) {}

ScriptObjectModel::~ScriptObjectModel() {
  // A script value still holding one of these objects would outlive it
  // (and the document object under it): the engine must be gone first.
  if (ReferencesHeld() != 0) {
    std::fprintf(stderr, "script objects destroyed while a script still holds %lld of them\n",
                 static_cast<long long>(ReferencesHeld()));
    std::abort();
  }
}

IScriptObject* ScriptObjectModel::ObjectFor(IRuntimeObject* object) {
  if (!object) return &g_emptyObject;
  std::unique_ptr<ZarqObject>& slot = m_objects[object];
  if (!slot) slot = std::make_unique<ZarqObject>(*this, *object);
  return slot.get();
}

ScriptRef ScriptObjectModel::NewCollection(std::vector<IRuntimeObject*> objects) {
  return ScriptRef::Adopt(new ZarqCollection(*this, std::move(objects)));
}

ScriptRef ScriptObjectModel::NewCollectionOfKind(int32_t typeCode) {
  PtrArray objects;
  m_document.GetObjectsOfType(objects, typeCode);
  return NewCollection(ListItems(&objects, false));
}

bool ScriptObjectModel::IsTagPrefix(const CCollection& collection, const std::string& name) {
  const std::string key = std::to_string(collection.GetTypeId()) + ":" + name;
  const auto found = m_prefixes.find(key);
  if (found != m_prefixes.end()) return found->second;
  PtrArray definitions;
  collection.ListByMask(definitions, 0xFFFFFFFFu);
  bool prefix = false;
  const std::u16string start = Utf8ToU16(name + ".");
  for (int32_t i = 0; i < definitions.GetCount() && !prefix; ++i) {
    const auto* definition = static_cast<const CPropertyDef*>(definitions.GetAt(i));
    const std::u16string other = Utf8ToU16(definition->GetName());
    prefix = other.size() > start.size() && EqualsAsciiCaseBlind(std::u16string_view(other).substr(0, start.size()), start);
  }
  m_prefixes.emplace(key, prefix);
  return prefix;
}

ScriptValue ScriptObjectModel::DateOfText(const std::u16string& text) {
  if (!m_factory) return ScriptValue::Text(text);
  const std::string utf8 = U16ToUtf8(text);
  char compact[kMaxEncodedDate];
  if (EncodeDateText(compact, utf8.c_str(), false)) return ScriptValue::Object(m_factory->NewDate(compact));
  // A date the program cannot read (a range, a phrase) keeps its text.
  const std::string freeText = static_cast<char>(kEncodedFreeText) + utf8;
  return ScriptValue::Object(m_factory->NewDate(freeText.c_str()));
}

ScriptValue ScriptObjectModel::PlaceOfText(const std::u16string& text) {
  const std::u16string key = PlaceKey(text);
  if (key.empty()) return Nothing();
  if (!m_placesByName) {
    m_placesByName.emplace();
    PtrArray places;
    m_document.GetObjectsOfType(places, kTypePlace);
    for (int32_t i = 0; i < places.GetCount(); ++i) {
      auto* place = static_cast<IRuntimeObject*>(places.GetAt(i));
      auto* object = place ? static_cast<CDocObject*>(place->QueryKind(kKindDocObject)) : nullptr;
      if (object) m_placesByName->try_emplace(PlaceKey(Utf8ToU16(object->GetDisplayName())), place);
    }
  }
  const auto found = m_placesByName->find(key);
  if (found != m_placesByName->end()) return ScriptValue::Object(ScriptRef(ObjectFor(found->second)));
  return ScriptValue::Object(ScriptRef::Adopt(new TextPlace(key)));
}

int64_t ScriptObjectModel::ReferencesHeld() const {
  int64_t held = 0;
  for (const auto& [object, zarq] : m_objects) held += zarq->References();
  return held;
}

ScriptValue ScriptObjectModel::ToScriptValue(PropertyValue& value) {
  switch (value.GetKind()) {
    case kPvEmpty:
      return Nothing();
    case kPvInteger:
      return ScriptValue::Integer(value.GetWord1());
    case kPvBool:
      return ScriptValue::Boolean(value.GetWord1() != 0);
    case kPvRuntimeObject:
    case kPvRuntimeObjectAlt: {
      IRuntimeObject* object = value.GetObject();
      return IsFamilyTreeObject(object) ? ScriptValue::Object(ScriptRef(ObjectFor(object))) : Nothing();
    }
    case kPvObject: {
      IRuntimeObject* object = value.GetObject();
      return object ? ScriptValue::Object(ScriptRef(ObjectFor(object))) : Nothing();
    }
    case kPvObjectList: {
      std::vector<IRuntimeObject*> items = ListItems(value.GetObjectList(), false);
      return items.empty() ? Nothing() : ScriptValue::Object(NewCollection(std::move(items)));
    }
    case kPvRect:
      if (m_factory) {
        RECT rect{};
        value.ToRect(rect);
        return ScriptValue::Object(m_factory->NewRect(rect.left, rect.top, rect.right, rect.bottom));
      }
      break;
    case kPvCompactDate:
    case kPvCompactDateRef:
      if (m_factory) return ScriptValue::Object(m_factory->NewDate(value.GetDateData()));
      break;
    case kPvCompactAge:
    case kPvCompactAgeRef:
      if (m_factory) return ScriptValue::Object(m_factory->NewTimeSpan(value.GetDateData()));
      break;
    default:
      break;
  }
  // Any other kind reads as its text; an empty one as the empty text (a
  // script that writes it then writes nothing, not "undefined").
  const PropertyText text = value.ToText();
  return ScriptValue::Text(text.IsNull() ? std::u16string() : text.ToWide());
}

IScriptObject* EmptyScriptObject() { return &g_emptyObject; }
bool IsEmptyScriptObject(const IScriptObject* object) { return object == &g_emptyObject; }
IScriptEnumerator* EmptyScriptEnumerator() { return &g_emptyEnumerator; }

ScriptRef NewValueEnumerator(std::vector<ScriptValue> values) {
  if (values.empty()) return ScriptRef(&g_emptyEnumerator);
  return ScriptRef::Adopt(
      new ValueEnumerator(std::make_shared<const std::vector<ScriptValue>>(std::move(values)), 0));
}
