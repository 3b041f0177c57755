/*
 * Implements the value objects a report script works with, the factory that creates them, and the
 * helpers for sort keys and numbers in words. A call enters through ValueObject::Invoke, which
 * finds the member in the type library, checks put permission and argument count, and then runs
 * the class's Call; that is why the cases there read args without testing the size. Objects that
 * store script values also derive from ValueHolder and register in a shared context, so that the
 * factory can empty them at the end and break reference cycles. Sorting by text goes through byte
 * keys from ReportSortKey.
 */
#include "report/ValueObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/dates/CompactDate.h"
#include "foundation/dates/DatePhrases.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Format.h"
#include "foundation/text/Unicode.h"
#include "foundation/xml/XmlDocument.h"
#include "foundation/xml/XmlNode.h"
#include "platform/IcuCollation.h"
#include "report/TypeLibrary.h"

class ValueHolder;

// What the objects of one factory share: the model, and the objects that
// hold script values, so that their values can be released at the end.
struct ReportValueContext {
  explicit ReportValueContext(ScriptObjectModel& m) : model(m) {}
  // Held by reference: the model has to outlive any use of the context, and the holders can keep
  // the context alive longer than the factory.
  ScriptObjectModel& model;
  // Plain pointers without ownership. The constructor of ValueHolder enters an object and its
  // destructor takes it out, so each pointer here refers to a living object.
  std::unordered_set<ValueHolder*> holders;
};

namespace {

// --- shared helpers of the value objects

bool WrongArgumentCount(const ScriptMember* member, ScriptArgs args) {
  // With the counts 1 and 1 of DataSorter's Add, no argument and three arguments are wrong, one
  // and two are accepted.
  return args.size() < member->required || args.size() > size_t{member->required} + member->optional;
}

// A value object of one interface of the type library: names and ids come
// from its table, and a call with a wrong number of arguments is refused
// before it reaches the object.
template <ScriptInterfaceId Id>
class ValueObject : public CountedScriptObject<IScriptObject> {
 public:
  // The table comes from the template argument, so a derived class cannot be paired with another
  // interface by accident at run time.
  const ScriptInterface* GetInterface() const noexcept override { return GetInterfaceTypeInfo(Id); }
  // The id is set on failure too, to -1, so the caller does not go on with an old value.
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    const ScriptMember* member = FindMemberByName(GetInterface(), name);
    id = member ? member->dispId : -1;
    return member ? S_OK : DISP_E_UNKNOWNNAME;
  }
  // Final, so that no class can bypass the checks. A member the object does not have and a put on
  // a read-only member give the same error.
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) final {
    const ScriptMember* member = FindMemberById(GetInterface(), id);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    const bool put = (kind & kInvokePut) != 0;
    if (put && !(member->invoke & kInvokePut)) return DISP_E_MEMBERNOTFOUND;
    // A put carries the new value after the member's own arguments.
    ScriptArgs own = put && !args.empty() ? args.first(args.size() - 1) : args;
    // An empty put is refused here; the line above leaves its arguments alone, because taking size
    // minus one of nothing would wrap around. For a put with index and value, own holds the index
    // and the last argument is the value.
    if (put && args.empty()) return DISP_E_BADPARAMCOUNT;
    if (WrongArgumentCount(member, own)) return DISP_E_BADPARAMCOUNT;
    // Stands in when the caller wants no result, so that Call can write through its reference
    // unconditionally. Otherwise Call writes straight into the caller's value, and a case that
    // sets nothing leaves it as it was passed in.
    ScriptValue ignored;
    return Call(id, put, own, put ? &args.back() : nullptr, result ? *result : ignored);
  }

 protected:
  // `value` is the new value of a put, else null.
  virtual HRESULT Call(int32_t id, bool put, ScriptArgs args, const ScriptValue* value, ScriptValue& result) = 0;
};

}  // namespace

// An object that holds script values; registered with its context while it
// lives.
class ValueHolder {
 public:
  // Only the address is stored at this point. Self is virtual and the derived object does not
  // exist yet, so nothing may call it from here.
  explicit ValueHolder(std::shared_ptr<ReportValueContext> context) : m_context(std::move(context)) {
    m_context->holders.insert(this);
  }
  // The object's own shared pointer keeps the context alive until this has run, even when the
  // factory is already gone.
  virtual ~ValueHolder() { m_context->holders.erase(this); }
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;
  // Drops the stored script values and leaves an empty object that can still be called, since a
  // script may hold a reference to it.
  virtual void ReleaseValues() = 0;
  // Gives the reference-counted side of the object. A ValueHolder has no count of its own, so
  // ReleaseHeldValues needs this to keep the object alive.
  virtual IScriptObject& Self() = 0;

 protected:
  ScriptObjectModel& Model() const { return m_context->model; }
  const std::shared_ptr<ReportValueContext>& Context() const { return m_context; }

 private:
  std::shared_ptr<ReportValueContext> m_context;
};

namespace {

// The decimal text of a number in the shortest form that reads back to it.
std::u16string ShortestNumber(double number) {
  // 32 characters are enough for the shortest form of a double. The test against 0 also catches
  // negative zero, which would otherwise give the key -0 instead of 0.
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, number == 0 ? 0.0 : number);
  return WidenAscii(std::string_view(digits, static_cast<size_t>(end.ptr - digits)));
}

// A value as the text of a key: texts as they are, integers in decimal,
// reals in the shortest round-trip form, booleans "True"/"False", dates as
// a change of type gives them, an object by its default value. False for
// values that have no text (null, arrays, script objects of the script's
// own, objects without a default value).
bool KeyText(const ScriptValue& value, std::u16string& out, int depth = 0) {
  // Values of different kinds can give the same key: the number 2.5 and the text 2.5 are one key.
  switch (value.GetKind()) {
    case ScriptValue::Kind::Text:
      out = value.TextValue();
      return true;
    case ScriptValue::Kind::Real:
      out = ShortestNumber(value.Number());
      return true;
    case ScriptValue::Kind::Object: {
      IScriptObject* object = value.ObjectValue();
      ScriptValue inner;
      // The default value is read without arguments, so an object whose default member needs an
      // index has no key text. A default value that is itself an object is refused instead of
      // being followed further.
      if (!object || depth > 2 || object->Invoke(kDispIdValue, kInvokeGet, {}, &inner) < 0 || inner.IsObject())
        return false;
      return KeyText(inner, out, depth + 1);
    }
    default:
      return value.ToText(out);
  }
}

ScriptValue TextValue(std::u16string text) { return ScriptValue::Text(std::move(text)); }

// A number written with the digits of the date settings.
std::u16string DateDigits(int64_t number, int width = 0) {
  std::u16string out;
  const bool negative = number < 0;
  // The negation is done in unsigned arithmetic, because the smallest int64_t has no positive
  // counterpart.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  // The other digits are found by adding to this one, so the setting must name the first of ten
  // consecutive characters.
  const char16_t zero = GetDateSettings().firstDigit;
  // The body runs at least once, so 0 gives one digit and not an empty text.
  do {
    out.insert(out.begin(), static_cast<char16_t>(zero + magnitude % 10));
    magnitude /= 10;
  } while (magnitude);
  while (static_cast<int>(out.size()) < width) out.insert(out.begin(), zero);
  // The sign comes after the padding and does not count towards the width: -44 with width 4
  // becomes -0044.
  if (negative) out.insert(out.begin(), u'-');
  return out;
}

// Where an index argument points: a position, or a key text.
struct Where {
  // Tells which of the other two fields counts: key when true, position when false.
  bool isKey = false;
  int64_t position = -1;
  std::u16string key;
};
HRESULT ReadWhere(const ScriptValue& index, Where& where) {
  // The kind of the argument decides, not its look: the number 3 is position 3, the text 3 is the
  // key 3. The position is not compared with a size here; each Locate does that with its own
  // entries.
  if (index.IsNumber()) {
    if (!index.ToIndex(where.position)) return DISP_E_BADINDEX;
    return S_OK;
  }
  where.isKey = true;
  if (index.IsEmpty()) return S_OK;  // a missing key is the empty text
  return KeyText(index, where.key) ? S_OK : DISP_E_TYPEMISMATCH;
}

// The document objects of values, for ToZarqCollection.
HRESULT ValuesToCollection(ScriptObjectModel& model, const std::vector<ScriptValue>& values, ScriptValue& result) {
  std::vector<IRuntimeObject*> objects;
  for (const ScriptValue& value : values) {
    std::vector<IRuntimeObject*> some;
    bool single = false;
    // One value that cannot be converted ends the whole call, and result is not touched, so the
    // script gets either the full collection or an error.
    if (HRESULT hr = ScriptValueToObjects(value, some, single); hr < 0) return hr;
    objects.insert(objects.end(), some.begin(), some.end());
  }
  result = ScriptValue::Object(model.NewCollection(std::move(objects)));
  return S_OK;
}

// Stable sorts of entries by their sort keys and by counters.
template <class Entry, class KeyOf>
void SortByText(std::vector<Entry>& entries, KeyOf keyOf) {
  // Nothing to order, so the work of building keys is saved.
  if (entries.size() < 2) return;
  std::vector<std::pair<std::string, Entry>> keyed;
  keyed.reserve(entries.size());
  // The sort key is made once per entry, not once per comparison. Moving the entry in the same
  // call is harmless: std::move is only a cast, and the entry is emptied inside emplace_back,
  // after the key has been computed. Because entries are moved and not copied, the vector may hold
  // unique pointers.
  for (Entry& entry : entries) keyed.emplace_back(ReportSortKey(keyOf(entry)), std::move(entry));
  // Stable, so entries with equal keys keep the order they had, and a script can sort by a lesser
  // criterion first.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return CompareReportSortKeys(a.first, b.first) < 0; });
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = std::move(keyed[i].second);
}

// --- IZarqDataSorter

class DataSorter final : public ValueObject<ScriptInterfaceId::DataSorter>, public ValueHolder {
 public:
  explicit DataSorter(std::shared_ptr<ReportValueContext> context) : ValueHolder(std::move(context)) {}
  // After the swap m_entries is already empty while the temporary destroys the old values. If a
  // release leads back into this object, it finds an empty list and not a half-destroyed one.
  void ReleaseValues() override { std::vector<Entry>().swap(m_entries); }
  IScriptObject& Self() override { return *this; }

 private:
  struct Entry {
    ScriptValue object;
    // An absent optional is a key that was given as an empty value. It sorts like an empty text,
    // but ObjectSortKey returns it as an empty value again.
    std::vector<std::optional<std::u16string>> keys;
  };

  // Appends the keys of an array to the entry; E_INVALIDARG for anything
  // but a one-dimensional array (nothing added), the conversion's error
  // for an element without text (the keys before it stay).
  static HRESULT CheckShape(const ScriptValue& keys) {
    // No keys at all is a valid shape; Add passes an empty value when its second argument is
    // missing.
    if (keys.IsEmpty()) return S_OK;
    if (keys.GetKind() != ScriptValue::Kind::Array) return E_INVALIDARG;
    // An element that is itself an array marks a nested list and is refused before anything is
    // stored.
    for (const ScriptValue& key : keys.ArrayValue())
      if (key.GetKind() == ScriptValue::Kind::Array) return E_INVALIDARG;
    return S_OK;
  }
  static HRESULT AppendKeys(Entry& entry, const ScriptValue& keys) {
    for (const ScriptValue& key : keys.ArrayValue()) {
      // An empty element keeps its place, so that later keys are compared with their counterparts
      // in other entries: a, empty, c counts as three keys.
      if (key.IsEmpty()) {
        entry.keys.emplace_back();
        continue;
      }
      std::u16string text;
      if (!KeyText(key, text)) return DISP_E_TYPEMISMATCH;
      entry.keys.emplace_back(std::move(text));
    }
    return S_OK;
  }
  // The pointer given back leads into m_entries and holds only until the list grows or is
  // reordered. What is not a usable index is a type mismatch; a usable one out of range is a bad
  // index.
  HRESULT EntryAt(const ScriptValue& index, Entry*& entry) {
    int64_t position = -1;
    if (!index.ToIndex(position)) return DISP_E_TYPEMISMATCH;
    if (position < 0 || position >= static_cast<int64_t>(m_entries.size())) return DISP_E_BADINDEX;
    entry = &m_entries[static_cast<size_t>(position)];
    return S_OK;
  }

  void SortByKey() {
    if (m_entries.size() < 2) return;
    struct Keyed {
      std::vector<std::string> keys;
      // The position in m_entries, so that the sort moves these small records and each entry
      // itself is moved once at the end.
      size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
      Keyed k{{}, i};
      for (const auto& key : m_entries[i].keys) k.keys.push_back(key ? ReportSortKey(*key) : std::string());
      // Gives an entry without keys something to compare. Against the key a, the empty key sorts
      // first; with no key there would be no common part, and the rule of the longer list would
      // put the entry last.
      if (k.keys.empty()) k.keys.emplace_back();  // the one empty key
      keyed.push_back(std::move(k));
    }
    // Key by key; when one list begins the other, the longer list first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      const size_t common = std::min(a.keys.size(), b.keys.size());
      for (size_t i = 0; i < common; ++i)
        if (int c = CompareReportSortKeys(a.keys[i], b.keys[i]); c != 0) return c < 0;
      // The list a, b therefore comes before the list a. Equal lengths return false for both
      // orders, as the sort requires, and such entries keep their order.
      return a.keys.size() > b.keys.size();
    });
    std::vector<Entry> sorted;
    sorted.reserve(m_entries.size());
    for (const Keyed& k : keyed) sorted.push_back(std::move(m_entries[k.index]));
    m_entries.swap(sorted);
  }

  // The put flag and the new value go unused, because no row of this interface allows a put and
  // Invoke refuses it earlier.
  HRESULT Call(int32_t id, bool, ScriptArgs args, const ScriptValue*, ScriptValue& result) override {
    Entry* entry = nullptr;
    switch (id) {
      case 0: {  // Object
        if (HRESULT hr = EntryAt(args[0], entry); hr < 0) return hr;
        result = entry->object;
        return S_OK;
      }
      case kDispIdNewEnum: {
        // The enumerator gets its own list of the values, so adding or sorting inside a For Each
        // loop does not disturb the walk.
        std::vector<ScriptValue> objects;
        for (const Entry& e : m_entries) objects.push_back(e.object);
        result = ScriptValue::Object(NewValueEnumerator(std::move(objects)));
        return S_OK;
      }
      case 1: {  // Add
        const ScriptValue keys = args.size() > 1 ? args[1] : ScriptValue();
        // Checked before the entry is added, so a wrong shape changes nothing. An element without
        // text is noticed only in AppendKeys, and then the entry stays in the list with the keys
        // before it.
        if (HRESULT hr = CheckShape(keys); hr < 0) return hr;
        m_entries.push_back(Entry{args[0], {}});
        return AppendKeys(m_entries.back(), keys);
      }
      case 2:  // AddObject
        m_entries.push_back(Entry{args[0], {}});
        // Returns the position of the new entry, meant for AddSortKeys. It stops being right once
        // the list is sorted or reversed.
        result = ScriptValue::Integer(static_cast<int32_t>(m_entries.size() - 1));
        return S_OK;
      case 3: {  // AddSortKeys
        if (HRESULT hr = EntryAt(args[0], entry); hr < 0) return hr;
        if (HRESULT hr = CheckShape(args[1]); hr < 0) return hr;
        // The keys are appended to those the entry already has; a second call extends the list and
        // does not replace it.
        return AppendKeys(*entry, args[1]);
      }
      case 4:
        SortByKey();
        return S_OK;
      case 5:
        std::reverse(m_entries.begin(), m_entries.end());
        return S_OK;
      case 6:
        result = ScriptValue::Integer(static_cast<int32_t>(m_entries.size()));
        return S_OK;
      case 7:  // ObjectKeyCounter
        if (HRESULT hr = EntryAt(args[0], entry); hr < 0) return hr;
        result = ScriptValue::Integer(static_cast<int32_t>(entry->keys.size()));
        return S_OK;
      case 8: {  // ObjectSortKey
        if (HRESULT hr = EntryAt(args[0], entry); hr < 0) return hr;
        int64_t key = -1;
        if (!args[1].ToIndex(key)) return DISP_E_TYPEMISMATCH;
        if (key < 0 || key >= static_cast<int64_t>(entry->keys.size())) return DISP_E_BADINDEX;
        const auto& text = entry->keys[static_cast<size_t>(key)];
        // A key given as empty comes back as an empty value, a key given as empty text as text.
        result = text ? TextValue(*text) : ScriptValue();
        return S_OK;
      }
      case 9: {  // ToZarqCollection
        std::vector<ScriptValue> objects;
        for (const Entry& e : m_entries) objects.push_back(e.object);
        return ValuesToCollection(Model(), objects, result);
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  std::vector<Entry> m_entries;
};

// --- IZarqObjectRepertoryEntry

class RepertoryEntry final : public ValueObject<ScriptInterfaceId::ObjectRepertoryEntry>, public ValueHolder {
 public:
  RepertoryEntry(std::shared_ptr<ReportValueContext> context, std::u16string key)
      : ValueHolder(std::move(context)), m_key(std::move(key)) {}
  void ReleaseValues() override {
    m_first = ScriptValue();
    std::vector<ScriptValue>().swap(m_list);
  }
  IScriptObject& Self() override { return *this; }

  const std::u16string& Key() const { return m_key; }
  const ScriptValue& First() const { return m_first; }
  // The first value is stored twice once a list exists, so both places are written; otherwise
  // Object without an index and the enumerator could disagree with First.
  void SetFirst(const ScriptValue& value) {
    m_first = value;
    if (!m_list.empty()) m_list.front() = value;
  }
  // Values in the list; with an empty list 1 when the first value is set.
  int32_t KeyCounter() const {
    if (!m_list.empty()) return static_cast<int32_t>(m_list.size());
    return m_first.IsEmpty() ? 0 : 1;
  }
  // Adding a, b and c in turn gives first a with no list, then the list a, b, then a, b, c. Equal
  // values are not merged, so each one counts.
  void Add(const ScriptValue& value, bool skipNullObject) {
    if (m_first.IsEmpty()) {
      // A null object (a script's null too) is no value yet.
      if (skipNullObject && ((value.IsObject() && !value.ObjectValue()) || value.GetKind() == ScriptValue::Kind::Null))
        return;
      m_first = value;
      return;
    }
    // The second value starts the list, and the first has to go in before it so that positions and
    // counts include it.
    if (m_list.empty()) m_list.push_back(m_first);
    m_list.push_back(value);
  }

 private:
  // Without a list this is one element, the first value, even when that value is empty.
  std::vector<ScriptValue> Values() const { return m_list.empty() ? std::vector<ScriptValue>{m_first} : m_list; }

  HRESULT AddObjects(const ScriptValue& source) {
    if (source.IsEmpty() || source.GetKind() == ScriptValue::Kind::Null) return S_OK;
    std::vector<ScriptValue> items;
    if (source.GetKind() == ScriptValue::Kind::Array) {
      items = source.ArrayValue();
    } else if (source.IsObject()) {
      IScriptObject* object = source.ObjectValue();
      if (!object || IsEmptyScriptObject(object)) return S_OK;
      ScriptValue enumerator;
      // Collections are read through their standard enumerator, so any script object that provides
      // one will do as the source.
      if (HRESULT hr = object->Invoke(kDispIdNewEnum, kInvokeGet, {}, &enumerator); hr < 0) return hr;
      IScriptEnumerator* walk = enumerator.ObjectValue() ? enumerator.ObjectValue()->AsEnumerator() : nullptr;
      if (!walk) return DISP_E_TYPEMISMATCH;
      // Fetches up to 64 items at a time into the same vector. The loop ends when Next reports
      // something other than S_OK, or when it reports S_OK but the vector did not grow, which
      // would otherwise run forever.
      for (size_t before = 0; walk->Next(64, items) == S_OK && items.size() > before;) before = items.size();
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    // Items are added only after the source has been read to its end, so an entry can be given its
    // own values without chasing a growing list. Null objects are kept here, unlike in Add as
    // called by a script.
    for (const ScriptValue& item : items) Add(item, false);
    return S_OK;
  }

  HRESULT Call(int32_t id, bool, ScriptArgs args, const ScriptValue*, ScriptValue& result) override {
    switch (id) {
      case 0: {  // Object([index])
        // A missing or empty index means the first value.
        int64_t index = 0;
        if (!args.empty() && !args[0].IsEmpty() && !args[0].ToIndex(index)) return DISP_E_TYPEMISMATCH;
        // With no list, index 0 gives the first value, possibly empty, and any other index falls
        // through to the range check and fails there.
        if (m_list.empty() && index == 0) {
          result = m_first;
          return S_OK;
        }
        if (index < 0 || index >= static_cast<int64_t>(m_list.size())) return DISP_E_BADINDEX;
        result = m_list[static_cast<size_t>(index)];
        return S_OK;
      }
      case kDispIdNewEnum:
        result = ScriptValue::Object(NewValueEnumerator(Values()));
        return S_OK;
      case 1:
        result = TextValue(m_key);
        return S_OK;
      case 2:
        // Agrees with the single element that Values yields for an entry without a list;
        // KeyCounter is the count that tells an entry without a value apart, with 0.
        result = ScriptValue::Integer(m_list.empty() ? 1 : static_cast<int32_t>(m_list.size()));
        return S_OK;
      case 3:
        Add(args[0], true);
        return S_OK;
      case 4:
        return AddObjects(args[0]);
      case 5:
        return ValuesToCollection(Model(), m_list.empty() ? std::vector<ScriptValue>{m_first} : m_list, result);
      case 6:
        // Removes the values but keeps the key, so the entry stays in its repertory and can be
        // filled again.
        m_first = ScriptValue();
        m_list.clear();
        m_list.shrink_to_fit();
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  std::u16string m_key;
  ScriptValue m_first;
  std::vector<ScriptValue> m_list;
};

// --- IZarqObjectRepertory

class ObjectRepertory final : public ValueObject<ScriptInterfaceId::ObjectRepertory>, public ValueHolder {
 public:
  explicit ObjectRepertory(std::shared_ptr<ReportValueContext> context) : ValueHolder(std::move(context)) {}
  void ReleaseValues() override {
    // The index goes first, because its plain pointers lead to entries that the next line may
    // destroy.
    m_index.clear();
    std::vector<ScriptRef>().swap(m_entries);
  }
  IScriptObject& Self() override { return *this; }

 private:
  RepertoryEntry* Find(const std::u16string& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : it->second;
  }
  // The one place where entries are created, so the list and the index grow together.
  RepertoryEntry* FindOrAdd(const std::u16string& key, bool& added) {
    added = false;
    if (RepertoryEntry* entry = Find(key)) return entry;
    auto* entry = new RepertoryEntry(Context(), key);
    // A new object starts with one reference; Adopt takes that one over instead of adding another,
    // which would never be released.
    m_entries.push_back(ScriptRef::Adopt(entry));
    m_index.emplace(key, entry);
    added = true;
    return entry;
  }
  // The cast needs no check because FindOrAdd puts nothing but RepertoryEntry objects into the
  // list.
  static RepertoryEntry* Of(const ScriptRef& ref) { return static_cast<RepertoryEntry*>(ref.Get()); }
  // The entry an index names: null with S_OK for an absent key.
  HRESULT Locate(const ScriptValue& index, RepertoryEntry*& entry, Where& where) {
    entry = nullptr;
    if (HRESULT hr = ReadWhere(index, where); hr < 0) return hr;
    if (where.isKey) {
      // An unknown key is no error: a get then returns an empty value and a put creates the entry.
      // An unknown position is an error, so entries cannot be created by number.
      entry = Find(where.key);
      return S_OK;
    }
    if (where.position < 0 || where.position >= static_cast<int64_t>(m_entries.size())) return DISP_E_BADINDEX;
    entry = Of(m_entries[static_cast<size_t>(where.position)]);
    return S_OK;
  }
  HRESULT KeyArgument(ScriptArgs args, std::u16string& key) {
    // Here a number becomes key text, whereas Locate takes it as a position. After Add with the
    // key 5, the entry is found with the text 5, while Object with the number 5 asks for the sixth
    // entry.
    if (args.empty() || args[0].IsEmpty()) return S_OK;
    return KeyText(args[0], key) ? S_OK : DISP_E_TYPEMISMATCH;
  }

  HRESULT Call(int32_t id, bool put, ScriptArgs args, const ScriptValue* value, ScriptValue& result) override {
    RepertoryEntry* entry = nullptr;
    Where where;
    std::u16string key;
    bool added = false;
    switch (id) {
      case 0:  // Object get / put
        if (HRESULT hr = Locate(args[0], entry, where); hr < 0) return hr;
        if (put) {
          // A null entry can only mean an unknown key at this point, since a bad position has
          // already returned.
          if (!entry) entry = FindOrAdd(where.key, added);
          entry->SetFirst(*value);
          return S_OK;
        }
        // Only the first value of the key; the others are reached through Entry.
        result = entry ? entry->First() : ScriptValue();
        return S_OK;
      case kDispIdNewEnum: {
        std::vector<ScriptValue> entries;
        // The loop variable of a For Each is the entry object, with its key and its values, not a
        // stored value.
        for (const ScriptRef& ref : m_entries) entries.push_back(ScriptValue::Object(ref));
        result = ScriptValue::Object(NewValueEnumerator(std::move(entries)));
        return S_OK;
      }
      case 1:  // Add
      case 2:  // Added
        if (HRESULT hr = KeyArgument(args, key); hr < 0) return hr;
        // The entry is created before its value is looked at, so a null object still leaves the
        // key in the repertory, without a value.
        FindOrAdd(key, added)->Add(args[1], true);
        if (id == 2) result = ScriptValue::Boolean(added);
        return S_OK;
      case 3: {  // AddObjectRepertory
        if (HRESULT hr = KeyArgument(args, key); hr < 0) return hr;
        entry = FindOrAdd(key, added);
        if (added) {
          // The nested repertory shares this context, so it registers as a holder too and is
          // emptied together with the others.
          ScriptRef nested = ScriptRef::Adopt(new ObjectRepertory(Context()));
          entry->Add(ScriptValue::Object(nested), false);
          result = ScriptValue::Object(nested);
          return S_OK;
        }
        // A key that already exists returns its first value if that is an object. A key used for
        // plain values is refused, and nothing is replaced.
        if (!entry->First().IsObject() || !entry->First().ObjectValue()) return DISP_E_TYPEMISMATCH;
        result = entry->First();
        return S_OK;
      }
      case 4:
        SortByText(m_entries, [](const ScriptRef& ref) { return Of(ref)->Key(); });
        return S_OK;
      case 5:
        // Ascending by number of values, with ties in their present order; a script that wants the
        // largest first calls Reverse afterwards.
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const ScriptRef& a, const ScriptRef& b) {
          return Of(a)->KeyCounter() < Of(b)->KeyCounter();
        });
        return S_OK;
      case 6:
        return E_NOTIMPL;
      case 7:
        std::reverse(m_entries.begin(), m_entries.end());
        return S_OK;
      case 8:
        result = ScriptValue::Integer(static_cast<int32_t>(m_entries.size()));
        return S_OK;
      case 9:  // Entry
        if (HRESULT hr = Locate(args[0], entry, where); hr < 0) return hr;
        // Constructed from the pointer and not adopted, because the repertory keeps its own
        // reference. The script can go on using the entry after Clear has removed it here.
        result = entry ? ScriptValue::Object(ScriptRef(entry)) : ScriptValue();
        return S_OK;
      case 10: {  // Key (position)
        int64_t position = -1;
        if (!args[0].ToIndex(position)) return DISP_E_TYPEMISMATCH;
        if (position < 0 || position >= static_cast<int64_t>(m_entries.size())) return DISP_E_BADINDEX;
        result = TextValue(Of(m_entries[static_cast<size_t>(position)])->Key());
        return S_OK;
      }
      case 11:  // KeyCounter
        if (HRESULT hr = Locate(args[0], entry, where); hr < 0) return hr;
        // An unknown key counts 0, so a script can test for a key without creating it.
        result = ScriptValue::Integer(entry ? entry->KeyCounter() : 0);
        return S_OK;
      case 12:
        m_index.clear();
        m_entries.clear();
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  std::vector<ScriptRef> m_entries;  // one reference each, in the current order
  // Maps to the entries themselves and not to positions, so sorting and reversing the list need no
  // update here. It owns nothing and has to be cleared together with m_entries.
  std::unordered_map<std::u16string, RepertoryEntry*> m_index;
};

// --- IZarqStringDictionary

class StringDictionary final : public ValueObject<ScriptInterfaceId::StringDictionary> {
 public:
  // Not a ValueHolder: only texts and counters are stored, so no reference cycle can run through
  // this object. The reserve merely avoids early reallocations.
  StringDictionary() { m_entries.reserve(100); }

 private:
  struct Entry {
    // How often the key was added, starting at 1, unless a script has set it through KeyCounter.
    int32_t counter = 0;
    std::u16string value;
    std::u16string key;
  };

  // The index stores positions, so every change of order has to be followed by this; otherwise a
  // key would lead to another key's entry.
  void Reindex() {
    m_index.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i]->key, i);
  }
  Entry* Find(const std::u16string& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : m_entries[it->second].get();
  }
  Entry* Add(const std::u16string& key, const std::u16string& value, bool& added) {
    if (Entry* entry = Find(key)) {
      // The first value stays: adding key a with x and then with y leaves x and a counter of 2. A
      // put through KeyValue is the way to change it.
      ++entry->counter;
      added = false;
      return entry;
    }
    m_entries.push_back(std::make_unique<Entry>(Entry{1, value, key}));
    m_index.emplace(key, m_entries.size() - 1);
    added = true;
    return m_entries.back().get();
  }
  HRESULT Locate(const ScriptValue& index, Entry*& entry, Where& where) const {
    entry = nullptr;
    if (HRESULT hr = ReadWhere(index, where); hr < 0) return hr;
    if (where.isKey) {
      entry = Find(where.key);
      return S_OK;
    }
    if (where.position < 0 || where.position >= static_cast<int64_t>(m_entries.size())) return DISP_E_BADINDEX;
    entry = m_entries[static_cast<size_t>(where.position)].get();
    return S_OK;
  }
  static HRESULT Text(const ScriptValue& value, std::u16string& out) {
    // Cleared first, so an empty value gives the empty text whatever was in the variable.
    out.clear();
    if (value.IsEmpty()) return S_OK;
    return KeyText(value, out) ? S_OK : DISP_E_TYPEMISMATCH;
  }

  HRESULT Call(int32_t id, bool put, ScriptArgs args, const ScriptValue* value, ScriptValue& result) override {
    Entry* entry = nullptr;
    Where where;
    std::u16string key, text;
    bool added = false;
    switch (id) {
      case 0:  // KeyValue get / put
        if (HRESULT hr = Locate(args[0], entry, where); hr < 0) return hr;
        if (put) {
          // The new value is converted before anything is stored, so a value without text changes
          // nothing.
          if (HRESULT hr = Text(*value, text); hr < 0) return hr;
          // Replacing the value leaves the counter alone; an unknown key is added with the counter
          // 1.
          if (entry) entry->value = std::move(text);
          else Add(where.key, text, added);
          return S_OK;
        }
        result = entry ? TextValue(entry->value) : ScriptValue();
        return S_OK;
      case 1:
      case 2:
        if (HRESULT hr = Text(args[0], key); hr < 0) return hr;
        if (HRESULT hr = Text(args[1], text); hr < 0) return hr;
        Add(key, text, added);
        if (id == 2) result = ScriptValue::Boolean(added);
        return S_OK;
      case 3:
      case 4:
        // One case serves both sorts, and the captured id selects the key for 3 and the value for
        // 4.
        SortByText(m_entries, [id](const std::unique_ptr<Entry>& e) { return id == 3 ? e->key : e->value; });
        Reindex();
        return S_OK;
      case 5:
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const auto& a, const auto& b) { return a->counter < b->counter; });
        Reindex();
        return S_OK;
      case 6:
        std::reverse(m_entries.begin(), m_entries.end());
        Reindex();
        return S_OK;
      case 7:
        result = ScriptValue::Integer(static_cast<int32_t>(m_entries.size()));
        return S_OK;
      case 8: {  // Key (position)
        int64_t position = -1;
        if (!args[0].ToIndex(position)) return DISP_E_TYPEMISMATCH;
        if (position < 0 || position >= static_cast<int64_t>(m_entries.size())) return DISP_E_BADINDEX;
        result = TextValue(m_entries[static_cast<size_t>(position)]->key);
        return S_OK;
      }
      case 9:  // KeyCounter get / put
        if (HRESULT hr = Locate(args[0], entry, where); hr < 0) return hr;
        if (put) {
          int64_t counter = 0;
          // Stored as 32 bits, so a larger number is refused instead of being cut. Negative
          // counters are allowed.
          if (!value->ToIndex(counter) || counter < INT32_MIN || counter > INT32_MAX) return DISP_E_TYPEMISMATCH;
          // The entry is created with the counter 1, which the next line replaces with the given
          // number.
          if (!entry) entry = Add(where.key, u"", added);
          entry->counter = static_cast<int32_t>(counter);
          return S_OK;
        }
        result = ScriptValue::Integer(entry ? entry->counter : 0);
        return S_OK;
      case 10:
        m_entries.clear();
        m_index.clear();
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // Each entry has its own allocation, so an Entry pointer survives growth of the vector, and a
  // sort moves only pointers.
  std::vector<std::unique_ptr<Entry>> m_entries;
  std::unordered_map<std::u16string, size_t> m_index;
};

// --- IZarqNameDictionary

// Reads a file from disk; a file over the bound is not read (its size alone
// is reported back through `tooBig`).
bool ReadFromDisk(std::u16string_view name, std::string& bytes, bool& tooBig) {
  std::error_code error;
  const std::filesystem::path path(U16ToUtf8(name));
  const auto size = std::filesystem::file_size(path, error);
  // A missing file ends here without an exception, because the overload with an error code is
  // used.
  if (error) return false;
  tooBig = size > kMaxNameDictionaryBytes;
  // Reports success although nothing was read; the caller has to look at tooBig before it uses the
  // bytes. Testing the size first avoids allocating for an oversized file.
  if (tooBig) return true;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(static_cast<size_t>(size), '\0');
  // False as well when the file delivers fewer bytes than its size promised.
  return in && in.read(bytes.data(), static_cast<std::streamsize>(size));
}

class NameDictionary final : public ValueObject<ScriptInterfaceId::NameDictionary> {
 public:
  explicit NameDictionary(const ReportFileReader* reader) : m_reader(reader) {}

 private:
  HRESULT Build(const std::u16string& file, const std::string& from, const std::string& to) {
    // The old names go first, so after a failed build the dictionary is empty and Lookup returns
    // each name unchanged.
    m_names.clear();
    std::string bytes;
    bool tooBig = false;
    // A reader that is set replaces the disk entirely; there is no second attempt on disk when it
    // finds nothing. The reader does not report tooBig, which is why the size of the bytes is
    // tested again below. S_FALSE is a success code, so a failed build does not raise an error in
    // the script.
    const bool found = m_reader && *m_reader ? (*m_reader)(file, bytes) : ReadFromDisk(file, bytes, tooBig);
    // The size is bounded here; the depth by the XML parser's own limit.
    if (!found || tooBig || bytes.size() > kMaxNameDictionaryBytes) return S_FALSE;
    XmlDocument document;
    if (document.ParseBytes(bytes.data(), static_cast<int32_t>(bytes.size())) != 0) return S_FALSE;
    const XmlNode* root = document.GetRoot("NameDictionary");
    const XmlNode* names = root ? root->FindChildExact("Names") : nullptr;
    if (!names) return S_FALSE;
    for (const XmlNode* n = names->firstChild; n; n = n->next) {
      // Other elements and nodes without a name are passed over.
      if (!n->name || std::string_view(n->name) != "N") continue;
      // The languages are attribute names. With an element whose fr is Jean and whose en is John,
      // a build from fr to en maps Jean to John; an element lacking either attribute adds nothing.
      const char* source = n->GetAttribute(from.c_str());
      const char* target = n->GetAttribute(to.c_str());
      if (!source || !target) continue;
      m_names.emplace(Utf8ToU16(source), Utf8ToU16(target));  // the first mapping stays
    }
    return S_OK;
  }

  HRESULT Call(int32_t id, bool, ScriptArgs args, const ScriptValue*, ScriptValue& result) override {
    std::u16string name;
    // Done ahead of the switch because the first argument is a text for all three members: the
    // file name for the build, the name to translate for the lookups.
    if (!args.empty() && !args[0].IsEmpty() && !KeyText(args[0], name)) return DISP_E_TYPEMISMATCH;
    switch (id) {
      case 1: {
        std::u16string from, to;
        if ((!args[1].IsEmpty() && !KeyText(args[1], from)) || (!args[2].IsEmpty() && !KeyText(args[2], to)))
          return DISP_E_TYPEMISMATCH;
        return Build(name, U16ToUtf8(from), U16ToUtf8(to));
      }
      case 0:
      case 2: {
        if (name.empty()) return S_OK;
        // When the name is unknown, Lookup answers with the name itself, while Peek leaves the
        // result unset, so a script can tell that there is no translation.
        auto it = m_names.find(name);
        if (it != m_names.end()) result = TextValue(it->second);
        else if (id == 0) result = TextValue(name);
        return S_OK;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  // Points to the factory's reader and does not copy it, so a reader set later is used too. The
  // factory must still exist when a table is built.
  const ReportFileReader* m_reader;
  std::unordered_map<std::u16string, std::u16string> m_names;
};

// The text of a part of a date or span, as the date settings write digits.
// A part the value lacks is the empty text: a script that writes it or adds
// it to a text writes nothing (an empty value would read "undefined").
ScriptValue PartText(int32_t part) { return TextValue(part ? DateDigits(part) : u""); }

// --- IZarqDate

// Days from 1 January of year 1 (day 366 of the day numbers) to the
// automation epoch, 30 December 1899.
int32_t AutomationEpochDayNumber() {
  // Counted with the same GetDayNumber as the dates it is subtracted from, so the origin of the
  // numbering cancels out.
  DateValue epoch;
  epoch.flags = DateValue::kFullDate;
  epoch.year = 1899;
  epoch.month = 12;
  epoch.day = 30;
  return epoch.GetDayNumber();
}

class DateObject final : public ValueObject<ScriptInterfaceId::Date> {
 public:
  DateObject(const DateValue& date, std::u16string freeText) : m_date(date), m_text(std::move(freeText)) {}
  const DateValue& Date() const { return m_date; }
  const std::u16string& FreeText() const { return m_text; }

 private:
  std::u16string ToText(std::u16string_view format) const {
    std::u16string out;
    // A date kept as free text has no parts to format, so the text is returned whatever the format
    // says.
    if (m_date.IsEmpty()) return m_text;
    const bool full = m_date.IsFullDate();
    if (format.empty()) {
      // No format, or an empty one, means the default form.
      FormatDateDefault(m_date, out);
    } else if ((format == u"d" || format == u"D") && full) {
      if (format == u"d") FormatDateShort(m_date, out);
      else FormatDateLong(m_date, out);
    } else if (format == u"N") {
      FormatDateNarrative(m_date, out);
    } else {
      // The view need not end in a zero character, and the template is passed as a C string, hence
      // the copy.
      const std::u16string templ(format);
      m_date.FormatInCalendar(out, templ.c_str());
    }
    return out;
  }
  // Year, decade or century: four digits with a sign; nothing for year 0.
  ScriptValue YearText(int32_t step) const {
    const int32_t year = m_date.GetSignedYear();
    if (year == 0) return TextValue(u"");
    // Rounds towards zero: 1987 gives 1980 for the decade and 1900 for the century, and -44 gives
    // -0040 for the decade.
    return TextValue(DateDigits(year - year % step, 4));
  }

  HRESULT Call(int32_t id, bool, ScriptArgs args, const ScriptValue*, ScriptValue& result) override {
    switch (id) {
      case 0: {
        std::u16string format;
        if (!args.empty() && !args[0].IsEmpty() && !KeyText(args[0], format)) return DISP_E_TYPEMISMATCH;
        result = TextValue(ToText(format));
        return S_OK;
      }
      case 1:
        result = TextValue(ToText(u"N"));
        return S_OK;
      case 2: {
        // An argument that is not one of these date objects is treated as no end date and raises
        // no error; the range is then formatted with an empty date.
        const auto* until = args[0].IsObject() ? dynamic_cast<const DateObject*>(args[0].ObjectValue()) : nullptr;
        DateValue none;
        std::u16string out;
        FormatDateRange(m_date, m_text.c_str(), until ? until->m_date : none,
                        until ? until->m_text.c_str() : nullptr, out);
        result = TextValue(std::move(out));
        return S_OK;
      }
      case 3: result = YearText(1); return S_OK;
      case 4: result = YearText(10); return S_OK;
      case 5: result = YearText(100); return S_OK;
      case 6: result = PartText(m_date.HasMonth() ? m_date.month : 0); return S_OK;
      case 7: result = PartText(m_date.HasDay() ? m_date.day : 0); return S_OK;
      case 8: return E_NOTIMPL;
      case 9: {  // SystemDate: the automation date of the proleptic calendar
        // Outside the years 1 to 9999, and without a year, the call succeeds but sets no result.
        if (!m_date.HasYear() || m_date.IsNegative() || m_date.year < 1 || m_date.year > 9999) return S_OK;
        // Works on a copy in which missing parts become 1, so the year 1950 alone gives 1 January
        // 1950. The flags are reset to a plain full date, since GetDayNumber needs all three
        // parts.
        DateValue day = m_date;
        day.flags = DateValue::kFullDate;
        if (!m_date.HasMonth()) day.month = 1;
        if (!m_date.HasDay()) day.day = 1;
        // Whole days since the epoch: 1 January 1900 gives 2, and dates before 30 December 1899
        // give negative numbers.
        result = ScriptValue::Date(static_cast<double>(day.GetDayNumber() - AutomationEpochDayNumber()));
        return S_OK;
      }
      case 10: result = ScriptValue::Integer(m_date.HasYear() ? m_date.GetSignedYear() : 0); return S_OK;
      case 11: result = ScriptValue::Integer(m_date.HasMonth() ? m_date.month : 0); return S_OK;
      case 12: result = ScriptValue::Integer(m_date.HasDay() ? m_date.day : 0); return S_OK;
      case 13: {
        // Only a full date has a weekday. Numbers 0 to 6 are shifted to 1 to 7, so that 0 is free
        // to mean none.
        const int32_t weekday = m_date.IsFullDate() ? m_date.GetWeekday() : -1;
        result = ScriptValue::Integer(weekday >= 0 && weekday <= 6 ? weekday + 1 : 0);
        return S_OK;
      }
      case 14: result = TextValue(QualifierText(m_date.flags)); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  DateValue m_date;
  std::u16string m_text;
};

// --- IZarqTimeSpan

class TimeSpanObject final : public ValueObject<ScriptInterfaceId::TimeSpan> {
 public:
  TimeSpanObject(const DateValue& span, std::u16string freeText) : m_span(span), m_text(std::move(freeText)) {}

 private:
  // The flag is asked before the field in all three helpers, so a part the span does not have
  // counts as 0 whatever the field holds.
  int32_t Years() const { return m_span.HasYear() ? m_span.year : 0; }
  int32_t Months() const { return m_span.HasMonth() ? m_span.month : 0; }
  int32_t Days() const { return m_span.HasDay() ? m_span.day : 0; }
  HRESULT Call(int32_t id, bool, ScriptArgs, const ScriptValue*, ScriptValue& result) override {
    switch (id) {
      case 0: {
        std::u16string out;
        if (m_span.IsEmpty()) out = m_text;
        else if (!m_span.FormatSpanInWords(out)) m_span.FormatSpan(out);
        result = TextValue(std::move(out));
        return S_OK;
      }
      case 1: result = PartText(Years()); return S_OK;
      case 2: result = PartText(Months()); return S_OK;
      case 3: result = PartText(Days()); return S_OK;
      // Tests the days and not the weeks: 3 days give the digit 0 and 10 days the digit 1, but a
      // span without days gives the empty text. Years and months are not converted into weeks.
      case 4: result = TextValue(Days() ? DateDigits(Days() / 7) : u""); return S_OK;
      case 5: result = ScriptValue::Integer(Years()); return S_OK;
      case 6: result = ScriptValue::Integer(Months()); return S_OK;
      case 7: result = ScriptValue::Integer(Days()); return S_OK;
      case 8: result = ScriptValue::Integer(Days() / 7); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  DateValue m_span;
  std::u16string m_text;
};

// --- IZarqRect

class RectObject final : public ValueObject<ScriptInterfaceId::Rect> {
 public:
  // Turning the sign of the smallest 32-bit number gives 2147483648, which no longer fits; such a
  // value is returned as a real.
  static ScriptValue Number(int64_t n) {
    if (n >= INT32_MIN && n <= INT32_MAX) return ScriptValue::Integer(static_cast<int32_t>(n));
    return ScriptValue::Real(static_cast<double>(n));
  }
  // The edges are stored as given, without the axis sign, which is applied when a script reads or
  // writes them.
  RectObject(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

 private:
  // The values are 64 bits wide so that inflated edges beyond 32 bits are still written correctly.
  static std::u16string Attributes(std::initializer_list<std::pair<const char*, int64_t>> values) {
    std::u16string out;
    for (const auto& [name, value] : values) {
      if (!out.empty()) out += u' ';
      out += WidenAscii(name) + u"=\"" + WidenAscii(std::to_string(value)) + u"\"";
    }
    return out;
  }

  HRESULT Call(int32_t id, bool put, ScriptArgs args, const ScriptValue* value, ScriptValue& result) override {
    // Read at each call, so a change of the axis direction also shows in rectangles that already
    // exist.
    const int64_t sign = GetAxisYSign() < 0 ? -1 : 1;
    if (put) {
      int64_t n = 0;
      if (!value->ToIndex(n) || n < INT32_MIN || n > INT32_MAX) return DISP_E_TYPEMISMATCH;
      // Top and bottom are turned on the way in and again on the way out: with a sign of -1 a
      // script that writes 50 stores -50 and reads 50 back. The result is checked again because
      // turning the smallest number leaves the 32-bit range.
      const int64_t stored = id == 2 || id == 4 ? n * sign : n;
      if (stored < INT32_MIN || stored > INT32_MAX) return DISP_E_TYPEMISMATCH;
      (id == 1 ? m_left : id == 2 ? m_top : id == 3 ? m_right : m_bottom) = static_cast<int32_t>(stored);
      return S_OK;
    }
    // The margin stays 0 when the argument is missing or empty.
    int64_t d = 0;
    if ((id == 5 || id == 6) && !args.empty() && !args[0].IsEmpty() &&
        (!args[0].ToIndex(d) || d < INT32_MIN || d > INT32_MAX))
      return DISP_E_TYPEMISMATCH;
    // Widened before any arithmetic, so adding the margin cannot overflow.
    const int64_t l = m_left, t = m_top, r = m_right, b = m_bottom;
    switch (id) {
      case 0: {
        // This text shows the stored edges, without the axis sign.
        RECT rect{m_left, m_top, m_right, m_bottom};
        char text[64];
        const int32_t length = RectToText(text, sizeof text, rect);
        result = TextValue(WidenAscii(std::string_view(text, static_cast<size_t>(length))));
        return S_OK;
      }
      case 1: result = ScriptValue::Integer(m_left); return S_OK;
      case 2: result = Number(t * sign); return S_OK;
      case 3: result = ScriptValue::Integer(m_right); return S_OK;
      case 4: result = Number(b * sign); return S_OK;
      case 5:
        // For the edges 10, 20, 30, 40 and a margin of 2 this gives x1 8, y1 18, x2 32 and y2 42;
        // with the y axis reversed, y1 is -18 and y2 is -42.
        result = TextValue(Attributes({{"x1", l - d}, {"y1", (t - d) * sign}, {"x2", r + d}, {"y2", (b + d) * sign}}));
        return S_OK;
      case 6:
        // The same rectangle gives x 8, y 18, width 24 and height 24. Width and height grow by the
        // margin on both sides, and the axis sign does not touch them.
        result = TextValue(
            Attributes({{"x", l - d}, {"y", (t - d) * sign}, {"width", r - l + 2 * d}, {"height", b - t + 2 * d}}));
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  int32_t m_left, m_top, m_right, m_bottom;
};

// A date or span from its compact form: the value, or the free text of a
// date kept as text.
void DecodeCompact(const char* bytes, DateValue& value, std::u16string& freeText) {
  // A null pointer leaves both outputs as the caller made them, which gives an empty date without
  // text.
  if (!bytes) return;
  // Free text is looked for first and ends the decoding, so only one of the two outputs is filled.
  if (const char* text = GetFreeTextOfEncoded(bytes)) {
    freeText = Utf8ToU16(text);
    return;
  }
  value.Decode(bytes);
}

}  // namespace

// --- the factory

ReportValueFactory::ReportValueFactory(ScriptObjectModel& model)
    : m_model(model), m_context(std::make_shared<ReportValueContext>(model)) {}

// Objects still held by a script survive the factory, but without their values. This breaks cycles
// such as a sorter that holds a repertory in which the sorter itself is stored.
ReportValueFactory::~ReportValueFactory() { ReleaseHeldValues(); }

void ReportValueFactory::ReleaseHeldValues() {
  // Every holder is kept alive by one more reference while the values go,
  // so that releasing one holder's values cannot delete another under the
  // walk; the last releases then end what were cycles.
  std::vector<ScriptRef> alive;
  // The whole list is gathered before anything is released, because each destroyed holder removes
  // itself from the set and would break a running loop over it.
  for (ValueHolder* holder : m_context->holders) alive.emplace_back(&holder->Self());
  // The references are to the script interface, so a dynamic cast is needed to get across to the
  // ValueHolder base. It cannot fail, since each reference came from a holder's Self.
  for (const ScriptRef& ref : alive) dynamic_cast<ValueHolder&>(*ref.Get()).ReleaseValues();
}

ScriptRef ReportValueFactory::NewDate(const char* compactDate) {
  DateValue date;
  std::u16string text;
  DecodeCompact(compactDate, date, text);
  return NewDateValue(date, text);
}

ScriptRef ReportValueFactory::NewTimeSpan(const char* compactDate) {
  DateValue span;
  std::u16string text;
  DecodeCompact(compactDate, span, text);
  return NewTimeSpanValue(span, text);
}

ScriptRef ReportValueFactory::NewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return ScriptRef::Adopt(new RectObject(left, top, right, bottom));
}

// Repertories and sorters get the context because they store script values; the string and name
// dictionaries below store only text and do without it.
ScriptRef ReportValueFactory::NewRepertory() { return ScriptRef::Adopt(new ObjectRepertory(m_context)); }
ScriptRef ReportValueFactory::NewDataSorter() { return ScriptRef::Adopt(new DataSorter(m_context)); }
ScriptRef ReportValueFactory::NewStringDictionary() { return ScriptRef::Adopt(new StringDictionary()); }
ScriptRef ReportValueFactory::NewNameDictionary() { return ScriptRef::Adopt(new NameDictionary(&m_reader)); }

ScriptRef ReportValueFactory::NewDateValue(const DateValue& date, std::u16string_view freeText) {
  // The text is copied, so the caller's view need not outlive the call.
  return ScriptRef::Adopt(new DateObject(date, std::u16string(freeText)));
}

ScriptRef ReportValueFactory::NewTimeSpanValue(const DateValue& span, std::u16string_view freeText) {
  return ScriptRef::Adopt(new TimeSpanObject(span, std::u16string(freeText)));
}

// --- text order

std::string ReportSortKey(std::u16string_view text) {
  // An empty text gets an empty key, which sorts before every other key.
  if (text.empty()) return std::string();
  constexpr uint32_t kUserLocale = 0x400, kStringSort = 0x1000;
  // The cap keeps the buffer size below, four bytes per unit plus 16, within a 32-bit integer.
  // Only the part of a text up to this length takes part in the order.
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX / 8));
  std::string key(static_cast<size_t>(length) * 4 + 16, '\0');
  int32_t size = IcuSortKey(kUserLocale, kStringSort, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
  // The first buffer is an estimate: 10 units get 56 bytes. When the key needs more, the size
  // returned is used for a second and last attempt.
  if (size > static_cast<int32_t>(key.size())) {
    key.assign(static_cast<size_t>(size), '\0');
    size = IcuSortKey(kUserLocale, kStringSort, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                      static_cast<int32_t>(key.size()));
  }
  // The size includes the closing zero byte, so 12 keeps 11 bytes. A size of 0 or less gives an
  // empty key, and such a text sorts like an empty one.
  key.resize(size > 0 ? static_cast<size_t>(size - 1) : 0);  // without the zero byte
  return key;
}

int CompareReportSortKeys(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Compared as unsigned bytes; where char is signed, 0x80 would otherwise sort before 0x7F and
    // spoil the order of the keys.
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one key begins the other, the shorter one comes first.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// --- numbers in words

int OrdinalFormatDigit(int64_t number) {
  // Negated as an unsigned number so that the smallest int64_t works too; -3 is treated like 3.
  const uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  const uint64_t lastTwo = magnitude % 100;
  // 11, 12 and 13 do not follow their last digit in English: 112 gives 0, while 21 gives 1 and 102
  // gives 2.
  if (lastTwo >= 11 && lastTwo <= 13) return 0;
  return static_cast<int>(magnitude % 10);
}

namespace {

// The number through the ordinal format of its digit; false without one.
bool OrdinalByFormat(int32_t number, const ReportDictionaryLookup& lookup, std::u16string& out) {
  const std::u16string digits = WidenAscii(std::to_string(number));
  std::u16string format;
  // The format for the digit is tried first, then the general one: 21 asks for _OrdinalFormat_1
  // and after that for _OrdinalFormat_. Clearing after a failed lookup keeps anything it may have
  // written from being taken for a format.
  if (lookup && !lookup("_OrdinalFormat_" + std::to_string(OrdinalFormatDigit(number)), format)) format.clear();
  if (format.empty() && lookup && !lookup("_OrdinalFormat_", format)) format.clear();
  if (format.empty()) return false;
  // With the format {}st the number 21 becomes 21st. A format without the braces is a plain
  // suffix, so st gives the same; only the first pair of braces is filled.
  const size_t slot = format.find(u"{}");
  if (slot == std::u16string::npos) out += digits + format;
  else out += format.substr(0, slot) + digits + format.substr(slot + 2);
  return true;
}

bool DictionaryEntry(const ReportDictionaryLookup& lookup, const std::string& key, std::u16string& out) {
  std::u16string text;
  // An entry with empty text counts as missing, so the caller goes on to its next choice. The
  // output is appended to and stays unchanged on failure.
  if (!lookup || !lookup(key, text) || text.empty()) return false;
  out += text;
  return true;
}

}  // namespace

bool ReportNumberWords(int32_t number, PhraseNumberForm form, const ReportDictionaryLookup& lookup,
                       std::u16string& out) {
  // Appends nothing when it returns false, so the caller can choose its own substitute. Word
  // prefers the word from the dictionary and falls back to digits with an ordinal format; Cardinal
  // has no such second step.
  switch (form) {
    case PhraseNumberForm::Number: return OrdinalByFormat(number, lookup, out);
    case PhraseNumberForm::Word:
      return DictionaryEntry(lookup, "_Ordinal_" + std::to_string(number), out) || OrdinalByFormat(number, lookup, out);
    case PhraseNumberForm::Cardinal: return DictionaryEntry(lookup, "_Cardinal_" + std::to_string(number), out);
  }
  return false;
}

bool FormatReportOrdinal(int32_t number, const ReportDictionaryLookup& lookup, std::u16string& out) {
  // For 21 the order is the word under _Ordinal_21, then the ordinal format, then the bare digits.
  // Something is appended in each case; false only says that the dictionary had nothing to offer.
  if (DictionaryEntry(lookup, "_Ordinal_" + std::to_string(number), out)) return true;
  if (OrdinalByFormat(number, lookup, out)) return true;
  out += WidenAscii(std::to_string(number));
  return false;
}

bool FormatReportCardinal(int32_t number, const ReportDictionaryLookup& lookup, std::u16string& out) {
  // Only the word under the exact number is looked for; words are not put together from parts, so
  // a number without an entry is written in digits and reported with false.
  if (DictionaryEntry(lookup, "_Cardinal_" + std::to_string(number), out)) return true;
  out += WidenAscii(std::to_string(number));
  return false;
}
