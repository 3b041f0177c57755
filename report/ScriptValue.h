#pragma once
// The values and objects of the script boundary. A script sees the program's
// objects through IScriptObject: names resolve to dispatch ids, and a call
// names the id, how it is called (get, put or method) and its arguments.
// Values cross the boundary as ScriptValue: empty, null, booleans, numbers,
// texts, dates, objects (counted references) and arrays.
//
// Results are HRESULT numbers, as the automation boundary has always used
// them; a failing call becomes a script error carrying the number.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/automation/Variant.h"

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// How a member is called (the automation call flags).
enum : uint16_t {
  kInvokeMethod = 1,
  kInvokeGet = 2,
  kInvokePut = 4,
};

// Well-known dispatch ids.
inline constexpr int32_t kDispIdValue = 0;      // the default member
inline constexpr int32_t kDispIdNewEnum = -4;   // _NewEnum

class IScriptObject;
class IScriptEnumerator;
struct ScriptInterface;

// A counted reference to a script object.
class ScriptRef {
 public:
  ScriptRef() noexcept = default;
  // Takes one more reference.
  explicit ScriptRef(IScriptObject* object) noexcept;
  // Adopts the creator's reference.
  static ScriptRef Adopt(IScriptObject* object) noexcept {
    ScriptRef ref;
    ref.m_object = object;
    return ref;
  }
  ScriptRef(const ScriptRef& other) noexcept : ScriptRef(other.m_object) {}
  ScriptRef(ScriptRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ScriptRef& operator=(ScriptRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~ScriptRef();
  IScriptObject* Get() const noexcept { return m_object; }
  IScriptObject* operator->() const noexcept { return m_object; }
  explicit operator bool() const noexcept { return m_object != nullptr; }

 private:
  IScriptObject* m_object = nullptr;
};

class ScriptValue {
 public:
  enum class Kind : uint8_t { Empty, Null, Boolean, Integer, Real, Text, Date, Object, Array, Foreign };

  ScriptValue() = default;
  static ScriptValue Null() { return ScriptValue(Kind::Null); }
  static ScriptValue Boolean(bool b) {
    ScriptValue v(Kind::Boolean);
    v.m_number = b ? 1 : 0;
    return v;
  }
  static ScriptValue Integer(int32_t n) {
    ScriptValue v(Kind::Integer);
    v.m_number = n;
    return v;
  }
  static ScriptValue Real(double d) {
    ScriptValue v(Kind::Real);
    v.m_number = d;
    return v;
  }
  // Days since 30 December 1899, the fraction the time of day.
  static ScriptValue Date(double days) {
    ScriptValue v(Kind::Date);
    v.m_number = days;
    return v;
  }
  static ScriptValue Text(std::u16string text) {
    ScriptValue v(Kind::Text);
    v.m_text = std::move(text);
    return v;
  }
  // An object; a null pointer is the null object (VT_DISPATCH holding null).
  static ScriptValue Object(ScriptRef object) {
    ScriptValue v(Kind::Object);
    v.m_object = std::move(object);
    return v;
  }
  static ScriptValue Array(std::vector<ScriptValue> items) {
    ScriptValue v(Kind::Array);
    v.m_array = std::make_shared<std::vector<ScriptValue>>(std::move(items));
    return v;
  }
  // A value of the script's own that the program cannot use (a plain
  // script object or function): every conversion to an object fails.
  static ScriptValue Foreign() { return ScriptValue(Kind::Foreign); }
  // The automation value's equivalent (objects are not carried over).
  static ScriptValue FromVariant(const Variant& value);

  Kind GetKind() const noexcept { return m_kind; }
  bool IsEmpty() const noexcept { return m_kind == Kind::Empty; }
  bool IsObject() const noexcept { return m_kind == Kind::Object; }
  bool IsNumber() const noexcept { return m_kind == Kind::Integer || m_kind == Kind::Real; }
  double Number() const noexcept { return m_number; }
  bool BooleanValue() const noexcept { return m_number != 0; }
  const std::u16string& TextValue() const noexcept { return m_text; }
  IScriptObject* ObjectValue() const noexcept { return m_object.Get(); }
  const ScriptRef& ObjectRef() const noexcept { return m_object; }
  const std::vector<ScriptValue>& ArrayValue() const;

  // An integer index: integers, and reals without a fraction in range.
  bool ToIndex(int64_t& index) const;
  // The value as text as a change of type to a text would give it; false
  // for objects, arrays, null and foreign values.
  bool ToText(std::u16string& out) const;

 private:
  explicit ScriptValue(Kind kind) : m_kind(kind) {}
  Kind m_kind = Kind::Empty;
  double m_number = 0;
  std::u16string m_text;
  ScriptRef m_object;
  std::shared_ptr<std::vector<ScriptValue>> m_array;
};

using ScriptArgs = std::span<const ScriptValue>;

class IScriptObject {
 public:
  IScriptObject() = default;
  IScriptObject(const IScriptObject&) = delete;
  IScriptObject& operator=(const IScriptObject&) = delete;

  virtual void AddRef() noexcept = 0;
  virtual void Release() noexcept = 0;
  // The dispatch id of a member name; DISP_E_UNKNOWNNAME when there is none.
  virtual HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) = 0;
  // Calls the member; `result` may be null when the caller wants none.
  virtual HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) = 0;
  // The interface table describing the members (null: every id is a
  // property read without arguments).
  virtual const ScriptInterface* GetInterface() const noexcept { return nullptr; }
  // An enumerator answers this with itself.
  virtual IScriptEnumerator* AsEnumerator() noexcept { return nullptr; }
  // True for objects that live as long as the run (the document's objects,
  // Nothing): a script then gets the same value for the same object each
  // time it reaches it, so that `a == b` tells whether they are one.
  virtual bool HasStableIdentity() const noexcept { return false; }

 protected:
  virtual ~IScriptObject() = default;
};

// The values of a collection one after another (IEnumVARIANT's model).
class IScriptEnumerator : public IScriptObject {
 public:
  // Appends up to `count` values; S_FALSE when fewer came.
  virtual HRESULT Next(uint32_t count, std::vector<ScriptValue>& out) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(ScriptRef& out) = 0;
  IScriptEnumerator* AsEnumerator() noexcept override { return this; }
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override;
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override;
};

// An object counting its references, deleted at 0.
template <class Base>
class CountedScriptObject : public Base {
 public:
  void AddRef() noexcept override { ++m_references; }
  void Release() noexcept override {
    if (--m_references == 0) delete this;
  }

 private:
  int32_t m_references = 1;
};

inline ScriptRef::ScriptRef(IScriptObject* object) noexcept : m_object(object) {
  if (m_object) m_object->AddRef();
}
inline ScriptRef::~ScriptRef() {
  if (m_object) m_object->Release();
}

// A short English text of a result number for error messages ("Type
// mismatch"), empty for an unknown one.
std::u16string_view DescribeResult(HRESULT hr);
