// The JScript engine of the report host, on Duktape (compiled into this
// library with our own configuration, cmake/ZarquelDuktape.cmake).
//
// The program's objects reach scripts as Proxy objects over a function
// target: the target holds a counted reference to the IScriptObject in a
// hidden property (which a Proxy never traps) and gives it back in its
// finalizer. Every trap is a C++ function of this file:
//  - get: a member that takes arguments, or is a method, gives a callable
//    that invokes it on `this`; any other member is read at once;
//  - set: a property put;
//  - apply: calling the object itself calls its default member with the
//    arguments; without arguments it gives the object back, so that
//    `c.Reverse` and `c.Reverse()` both reverse once.
// Every Duktape call of this file runs inside a protected call: an error
// (out of memory past the heap's cap among them) then ends the script
// instead of reaching Duktape's fatal handler.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "duktape.h"
#include "report/ScriptEngine.h"
#include "report/TypeLibrary.h"

// The configuration this file relies on (cmake/ZarquelDuktape.cmake).
#if !defined(DUK_USE_CPP_EXCEPTIONS) || !defined(DUK_USE_EXEC_TIMEOUT_CHECK) || !defined(DUK_USE_INTERRUPT_COUNTER) || \
    !defined(DUK_USE_ES6_PROXY)
#error "Duktape must be built with C++ exceptions, the interrupt counter, the timeout check and Proxy"
#endif

namespace {

std::atomic<int64_t> g_liveBindings{0};

// --- the heap's memory, capped

struct HeapState {
  std::atomic<bool> interrupted{false};
  size_t limit = 0;
  size_t used = 0;
  bool refused = false;  // an allocation went past the limit
  // During a run: the value of each object of stable identity (kept alive
  // by the run's cache array in the heap stash).
  bool running = false;
  std::unordered_map<const IScriptObject*, void*> values;
};

HeapState& StateOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<HeapState*>(functions.udata);
}

constexpr size_t kHeader = 16;  // keeps malloc's alignment

// An aborted script gets no more memory: one that allocates at every step
// would otherwise run (collecting its garbage) until the engine's next
// interrupt check, thousands of steps later.
bool RefusedForAbort(const HeapState& state) {
  return state.running && state.interrupted.load(std::memory_order_relaxed);
}

void* HeapAlloc(void* userData, duk_size_t size) {
  auto* state = static_cast<HeapState*>(userData);
  if (RefusedForAbort(*state)) return nullptr;
  if (size > state->limit - state->used) {
    state->refused = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  state->used += size;
  return block + kHeader;
}

void HeapFree(void* userData, void* pointer) {
  if (!pointer) return;
  auto* state = static_cast<HeapState*>(userData);
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  state->used -= size;
  std::free(block);
}

void* HeapRealloc(void* userData, void* pointer, duk_size_t size) {
  if (!pointer) return HeapAlloc(userData, size);
  if (size == 0) {
    HeapFree(userData, pointer);
    return nullptr;
  }
  auto* state = static_cast<HeapState*>(userData);
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  if (size > old && RefusedForAbort(*state)) return nullptr;
  if (size > old && size - old > state->limit - state->used) {
    state->refused = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  state->used = state->used - old + size;
  return grown + kHeader;
}

[[noreturn]] void HeapFatal(void*, const char* message) {
  // Only reached on an error outside every protected call, which this file
  // never makes; nothing can be trusted after it.
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "(none)");
  std::abort();
}

// --- texts: Duktape holds UTF-16 units as CESU-8

void PushText(duk_context* ctx, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t unit : text) {
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | (unit >> 6));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | (unit >> 12));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

std::u16string DecodeText(const char* bytes, size_t size) {
  std::u16string out;
  out.reserve(size);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* end = p + size;
  while (p < end) {
    uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    }
    for (; more > 0 && p < end; --more) c = (c << 6) | (*p++ & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u16string GetText(duk_context* ctx, duk_idx_t index) {
  duk_size_t size = 0;
  const char* bytes = duk_get_lstring(ctx, index, &size);
  return bytes ? DecodeText(bytes, size) : std::u16string();
}

// --- objects

constexpr char kObjectKey[] = DUK_HIDDEN_SYMBOL("zqObject");
constexpr char kMemberKey[] = DUK_HIDDEN_SYMBOL("zqMember");
constexpr char kHandlerKey[] = "zqHandler";
constexpr char kRunKey[] = "zqRun";
constexpr char kProxyCacheKey[] = "zqProxies";
constexpr int kMaxArrayDepth = 64;

IScriptObject* ObjectAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  duk_get_prop_string(ctx, index, kObjectKey);
  auto* object = static_cast<IScriptObject*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return object;
}

duk_ret_t FinalizeTarget(duk_context* ctx) {
  auto* object = ObjectAt(ctx, 0);
  if (object) {
    duk_del_prop_string(ctx, 0, kObjectKey);
    object->Release();
    g_liveBindings.fetch_sub(1, std::memory_order_relaxed);
  }
  return 0;
}

duk_ret_t TargetCall(duk_context*) { return 0; }

void PushNewObject(duk_context* ctx, IScriptObject* object) {
  duk_push_c_function(ctx, TargetCall, DUK_VARARGS);
  duk_push_c_function(ctx, FinalizeTarget, 1);
  duk_set_finalizer(ctx, -2);
  duk_push_pointer(ctx, object);
  duk_put_prop_string(ctx, -2, kObjectKey);
  // From here nothing allocates before the reference is taken.
  object->AddRef();
  g_liveBindings.fetch_add(1, std::memory_order_relaxed);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kHandlerKey);
  duk_remove(ctx, -2);
  duk_push_proxy(ctx, 0);
}

// An object of stable identity gets one value per run, kept in the run's
// cache (which goes when the run ends, with the references it holds).
void PushObject(duk_context* ctx, IScriptObject* object) {
  if (!object) {
    duk_push_null(ctx);
    return;
  }
  HeapState& state = StateOf(ctx);
  if (!object->HasStableIdentity() || !state.running) {
    PushNewObject(ctx, object);
    return;
  }
  const auto found = state.values.find(object);
  if (found != state.values.end()) {
    duk_push_heapptr(ctx, found->second);
    return;
  }
  PushNewObject(ctx, object);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kProxyCacheKey);
  duk_remove(ctx, -2);
  duk_dup(ctx, -2);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(duk_get_length(ctx, -2)));
  duk_pop(ctx);
  state.values.emplace(object, duk_get_heapptr(ctx, -1));
}

void PushValue(duk_context* ctx, const ScriptValue& value, int depth = 0);

void PushArray(duk_context* ctx, const std::vector<ScriptValue>& items, int depth) {
  duk_push_array(ctx);
  duk_uarridx_t index = 0;
  for (const ScriptValue& item : items) {
    PushValue(ctx, item, depth + 1);
    duk_put_prop_index(ctx, -2, index++);
  }
}

constexpr double kOleEpochDays = 25569.0;  // 1899-12-30 to 1970-01-01
constexpr double kMsPerDay = 86400000.0;

void PushValue(duk_context* ctx, const ScriptValue& value, int depth) {
  switch (value.GetKind()) {
    case ScriptValue::Kind::Empty:
    case ScriptValue::Kind::Foreign:
      duk_push_undefined(ctx);
      return;
    case ScriptValue::Kind::Null:
      duk_push_null(ctx);
      return;
    case ScriptValue::Kind::Boolean:
      duk_push_boolean(ctx, value.BooleanValue());
      return;
    case ScriptValue::Kind::Integer:
    case ScriptValue::Kind::Real:
      duk_push_number(ctx, value.Number());
      return;
    case ScriptValue::Kind::Text:
      PushText(ctx, value.TextValue());
      return;
    case ScriptValue::Kind::Date:
      duk_get_global_string(ctx, "Date");
      duk_push_number(ctx, std::round((value.Number() - kOleEpochDays) * kMsPerDay));
      duk_new(ctx, 1);
      return;
    case ScriptValue::Kind::Object:
      PushObject(ctx, value.ObjectValue());
      return;
    case ScriptValue::Kind::Array:
      if (depth >= kMaxArrayDepth) duk_range_error(ctx, "arrays nested too deeply");
      PushArray(ctx, value.ArrayValue(), depth);
      return;
  }
  duk_push_undefined(ctx);
}

ScriptValue GetValue(duk_context* ctx, duk_idx_t index, int depth = 0) {
  index = duk_normalize_index(ctx, index);
  switch (duk_get_type(ctx, index)) {
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NONE:
      return ScriptValue();
    case DUK_TYPE_NULL:
      return ScriptValue::Null();
    case DUK_TYPE_BOOLEAN:
      return ScriptValue::Boolean(duk_get_boolean(ctx, index));
    case DUK_TYPE_NUMBER: {
      const double d = duk_get_number(ctx, index);
      if (std::trunc(d) == d && d >= INT32_MIN && d <= INT32_MAX && !(d == 0 && std::signbit(d)))
        return ScriptValue::Integer(static_cast<int32_t>(d));
      return ScriptValue::Real(d);
    }
    case DUK_TYPE_STRING:
      return ScriptValue::Text(GetText(ctx, index));
    case DUK_TYPE_OBJECT: {
      if (IScriptObject* object = ObjectAt(ctx, index)) return ScriptValue::Object(ScriptRef(object));
      if (duk_is_array(ctx, index)) {
        if (depth >= kMaxArrayDepth) duk_range_error(ctx, "arrays nested too deeply");
        std::vector<ScriptValue> items;
        const duk_size_t n = duk_get_length(ctx, index);
        items.reserve(n);
        for (duk_size_t i = 0; i < n; ++i) {
          duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
          items.push_back(GetValue(ctx, -1, depth + 1));
          duk_pop(ctx);
        }
        return ScriptValue::Array(std::move(items));
      }
      duk_get_global_string(ctx, "Date");
      const bool isDate = duk_instanceof(ctx, index, -1);
      duk_pop(ctx);
      if (isDate) {
        duk_get_prop_string(ctx, index, "getTime");
        duk_dup(ctx, index);
        duk_call_method(ctx, 0);
        const double ms = duk_get_number(ctx, -1);
        duk_pop(ctx);
        return ScriptValue::Date(ms / kMsPerDay + kOleEpochDays);
      }
      return ScriptValue::Foreign();
    }
    default:
      return ScriptValue::Foreign();
  }
}

// A failed call of a member becomes a script Error naming it, its result
// number in the error's `number` (as the engines of the reports did).
[[noreturn]] void ThrowResult(duk_context* ctx, HRESULT hr, const IScriptObject* object, std::u16string_view member) {
  std::u16string text;
  const ScriptInterface* iface = object ? object->GetInterface() : nullptr;
  if (iface) {
    text += WidenAscii(iface->name);
    text += u'.';
  }
  text += member;
  text += u": ";
  const std::u16string_view description = DescribeResult(hr);
  text += description.empty() ? std::u16string_view(u"Error") : description;
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(hr));
  text += u" (0x";
  text += WidenAscii(code);
  text += u')';
  duk_push_error_object(ctx, hr == E_ABORT ? DUK_ERR_RANGE_ERROR : DUK_ERR_ERROR, "%s", "");
  PushText(ctx, text);
  duk_put_prop_string(ctx, -2, "message");
  duk_push_number(ctx, static_cast<double>(hr));
  duk_put_prop_string(ctx, -2, "number");
  duk_throw(ctx);
  // The engine unwinds with a C++ exception; this line is never reached.
  std::terminate();
}

// An abort that came while a program object worked stops the script right
// after the call, not some thousand instructions later.
void StopIfInterrupted(duk_context* ctx) {
  if (StateOf(ctx).interrupted.load(std::memory_order_relaxed)) duk_range_error(ctx, "the script was aborted");
}

// Calls the member with the arguments on the value stack from `first`, and
// pushes the result.
duk_ret_t InvokeMember(duk_context* ctx, IScriptObject* object, int32_t id, uint16_t kind, duk_idx_t first,
                       std::u16string_view name) {
  std::vector<ScriptValue> args;
  const duk_idx_t top = duk_get_top(ctx);
  for (duk_idx_t i = first; i < top; ++i) args.push_back(GetValue(ctx, i));
  ScriptValue result;
  const HRESULT hr = object->Invoke(id, kind, args, &result);
  if (hr < 0) ThrowResult(ctx, hr, object, name);
  StopIfInterrupted(ctx);
  PushValue(ctx, result);
  return 1;
}

std::u16string MemberName(IScriptObject* object, int32_t id) {
  if (const ScriptMember* member = FindMemberById(object->GetInterface(), id)) return WidenAscii(member->name);
  char text[16];
  std::snprintf(text, sizeof text, "[%d]", id);
  return WidenAscii(text);
}

// A member called on its object: `this` is the object's proxy.
duk_ret_t CallMember(duk_context* ctx) {
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kMemberKey);
  const int32_t id = duk_get_int(ctx, -1);
  duk_pop_2(ctx);
  duk_push_this(ctx);
  IScriptObject* object = ObjectAt(ctx, -1);
  duk_pop(ctx);
  if (!object) return duk_type_error(ctx, "a member of a program object was called without its object");
  const ScriptMember* member = FindMemberById(object->GetInterface(), id);
  const uint16_t kind = member && (member->invoke & kInvokeMethod) ? kInvokeMethod : kInvokeGet;
  return InvokeMember(ctx, object, id, kind, 0, MemberName(object, id));
}

// How many default values a conversion follows (a path node gives the
// place it refers to, which gives its name) before it settles for nothing.
constexpr int kMaxDefaultDepth = 8;

// toString and valueOf of every program object: its default value, followed
// while it is another object, so that a page reads a place's name or a
// date's text and never "[object]"; nothing at all (and an empty text) when
// the chain ends in no value, a NaN or an object without one.
duk_ret_t DefaultValue(duk_context* ctx) {
  duk_push_this(ctx);
  IScriptObject* object = ObjectAt(ctx, -1);
  duk_pop(ctx);
  ScriptValue result;
  ScriptRef held;  // keeps each object of the chain alive while it is asked
  for (int depth = 0; object && depth < kMaxDefaultDepth; ++depth) {
    result = ScriptValue();
    const HRESULT hr = object->Invoke(kDispIdValue, kInvokeGet, {}, &result);
    if (hr < 0) ThrowResult(ctx, hr, object, u"[default]");
    StopIfInterrupted(ctx);
    // An object whose default is itself (a collection called without an
    // index) has no text.
    if (!result.IsObject() || result.ObjectValue() == object) break;
    held = result.ObjectRef();
    object = held.Get();
  }
  std::u16string text;
  if (result.IsNumber() && !std::isnan(result.Number())) {
    PushValue(ctx, result);
  } else if (result.GetKind() == ScriptValue::Kind::Boolean) {
    PushValue(ctx, result);
  } else if (!result.IsObject() && !result.IsNumber() && result.ToText(text)) {
    PushText(ctx, text);
  } else {
    duk_push_string(ctx, "");
  }
  return 1;
}

duk_ret_t TrapGet(duk_context* ctx) {
  IScriptObject* object = ObjectAt(ctx, 0);
  if (!object || !duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) return 0;
  const std::u16string name = GetText(ctx, 1);
  if (name == u"toString" || name == u"valueOf") {
    duk_push_c_function(ctx, DefaultValue, 0);
    return 1;
  }
  int32_t id = -1;
  if (object->GetIdsOfNames(name, id) < 0) return 0;
  const ScriptMember* member = FindMemberById(object->GetInterface(), id);
  if (member && ((member->invoke & kInvokeMethod) || member->required + member->optional > 0)) {
    duk_push_c_function(ctx, CallMember, DUK_VARARGS);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kMemberKey);
    return 1;
  }
  duk_set_top(ctx, 0);
  return InvokeMember(ctx, object, id, kInvokeGet, 0, name);
}

duk_ret_t TrapSet(duk_context* ctx) {
  IScriptObject* object = ObjectAt(ctx, 0);
  if (!object || !duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) {
    duk_push_false(ctx);
    return 1;
  }
  const std::u16string name = GetText(ctx, 1);
  int32_t id = -1;
  HRESULT hr = object->GetIdsOfNames(name, id);
  if (hr >= 0) {
    const ScriptValue value = GetValue(ctx, 2);
    hr = object->Invoke(id, kInvokePut, {&value, 1}, nullptr);
  }
  if (hr < 0) ThrowResult(ctx, hr, object, name);
  duk_push_true(ctx);
  return 1;
}

duk_ret_t TrapHas(duk_context* ctx) {
  IScriptObject* object = ObjectAt(ctx, 0);
  int32_t id = -1;
  duk_push_boolean(ctx, object && duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1) &&
                            object->GetIdsOfNames(GetText(ctx, 1), id) >= 0);
  return 1;
}

duk_ret_t TrapApply(duk_context* ctx) {
  IScriptObject* object = ObjectAt(ctx, 0);
  if (!object) return 0;
  const duk_size_t count = duk_get_length(ctx, 2);
  if (count == 0) {
    PushObject(ctx, object);
    return 1;
  }
  duk_idx_t first = duk_get_top(ctx);
  for (duk_size_t i = 0; i < count; ++i) duk_get_prop_index(ctx, 2, static_cast<duk_uarridx_t>(i));
  return InvokeMember(ctx, object, kDispIdValue, kInvokeGet | kInvokeMethod, first, u"[default]");
}

// The items of a collection, an enumerator or an array, as an array.
duk_ret_t ItemsOf(duk_context* ctx) {
  std::vector<ScriptValue> items;
  if (duk_is_null_or_undefined(ctx, 0)) {
    // no items
  } else if (IScriptObject* object = ObjectAt(ctx, 0)) {
    ScriptRef enumerator;
    if (object->AsEnumerator()) {
      if (object->AsEnumerator()->Clone(enumerator) < 0) enumerator = ScriptRef(object);
    } else {
      ScriptValue result;
      const HRESULT hr = object->Invoke(kDispIdNewEnum, kInvokeGet, {}, &result);
      if (hr < 0) ThrowResult(ctx, hr, object, u"_NewEnum");
      enumerator = result.ObjectRef();
    }
    IScriptEnumerator* walk = enumerator ? enumerator->AsEnumerator() : nullptr;
    if (!walk) return duk_type_error(ctx, "the object cannot be enumerated");
    // A walk that stops growing ends even if an enumerator keeps saying S_OK.
    for (size_t before = 0; walk->Next(64, items) == S_OK && items.size() > before;) before = items.size();
  } else if (duk_is_array(ctx, 0)) {
    duk_dup(ctx, 0);
    return 1;
  } else {
    return duk_type_error(ctx, "the value cannot be enumerated");
  }
  PushArray(ctx, items, 0);
  return 1;
}

// Globals every run sees besides the named items: Enumerator and a VBArray
// over arrays, for scripts written in the style of the older engine, and the
// line of a thrown value that is not an Error (a `throw 42`).
constexpr char kPrelude[] = R"JS(
(function (g, itemsOf) {
  function Enumerator(c) { this._a = itemsOf(c); this._i = 0; }
  Enumerator.prototype.atEnd = function () { return this._i >= this._a.length; };
  Enumerator.prototype.moveNext = function () { if (this._i < this._a.length) this._i++; };
  Enumerator.prototype.moveFirst = function () { this._i = 0; };
  Enumerator.prototype.item = function () { return this._a[this._i]; };
  function VBArray(a) { this._a = itemsOf(a); }
  VBArray.prototype.toArray = function () { return this._a.slice(); };
  VBArray.prototype.getItem = function (i) { return this._a[i]; };
  VBArray.prototype.lbound = function () { return 0; };
  VBArray.prototype.ubound = function () { return this._a.length - 1; };
  VBArray.prototype.dimensions = function () { return 1; };
  g.Enumerator = Enumerator;
  g.VBArray = VBArray;
  // A stable sort, as scripts (and today's engines) expect: entries that
  // compare equal keep their order. Holes and undefined go last, as before.
  Object.defineProperty(Array.prototype, 'sort', {writable: true, configurable: true, value: function (cmp) {
    if (cmp !== undefined && typeof cmp !== 'function') throw new TypeError('the comparison is not a function');
    var o = Object(this), len = o.length >>> 0, values = [], undefs = 0, i;
    for (i = 0; i < len; i++) {
      if (i in o) { var v = o[i]; if (v === undefined) undefs++; else values.push(v); }
    }
    var compare = cmp ? function (a, b) { var r = +cmp(a, b); return r !== r ? 0 : r; }
                      : function (a, b) { var x = String(a), y = String(b); return x < y ? -1 : x > y ? 1 : 0; };
    var n = values.length, src = values, dst = new Array(n), t;
    for (var width = 1; width < n; width *= 2) {
      for (var lo = 0; lo < n; lo += 2 * width) {
        var mid = Math.min(lo + width, n), hi = Math.min(lo + 2 * width, n), a = lo, b = mid, k = lo;
        while (a < mid && b < hi) dst[k++] = compare(src[b], src[a]) < 0 ? src[b++] : src[a++];
        while (a < mid) dst[k++] = src[a++];
        while (b < hi) dst[k++] = src[b++];
      }
      t = src; src = dst; dst = t;
    }
    for (i = 0; i < n; i++) o[i] = src[i];
    for (; i < n + undefs; i++) o[i] = undefined;
    for (; i < len; i++) delete o[i];
    return o;
  }});
  var hook = function (e) {
    if (!(e instanceof Error)) {
      for (var level = -2; level > -8; level--) {
        var act = Duktape.act(level);
        if (!act) break;
        if (act.function !== hook && act.lineNumber > 0) { Duktape.zqThrowLine = act.lineNumber; break; }
      }
    }
    return e;
  };
  Duktape.errThrow = hook;
})
)JS";

constexpr char kScriptFileName[] = "script";

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      std::u16string line(text.substr(start, i - start));
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(std::move(line));
      start = i + 1;
    }
  }
  return lines;
}

// The first line of our script in an Error's stack text ("(script:12)").
int32_t LineFromStack(std::string_view stack) {
  const std::string key = std::string("(") + kScriptFileName + ":";
  const size_t at = stack.find(key);
  if (at == std::string_view::npos) return 0;
  return std::atoi(std::string(stack.substr(at + key.size(), 12)).c_str());
}

class DuktapeEngine final : public IScriptEngine {
 public:
  explicit DuktapeEngine(size_t heapLimit) {
    m_state.limit = heapLimit;
    m_ctx = duk_create_heap(HeapAlloc, HeapRealloc, HeapFree, &m_state, HeapFatal);
    if (!m_ctx) throw std::bad_alloc();
    ScriptError error;
    if (!Protected(m_ctx, error, [this](duk_context* ctx) { Setup(ctx); })) throw std::bad_alloc();
  }
  ~DuktapeEngine() override {
    // Runs the finalizers of every object still reachable, which give back
    // the program objects' references.
    duk_destroy_heap(m_ctx);
  }

  bool Parse(std::u16string_view text, ScriptError& error) override {
    m_code.clear();
    m_lines = SplitLines(text);
    return Protected(m_ctx, error, [this, text](duk_context* ctx) {
      PushText(ctx, text);
      duk_push_string(ctx, kScriptFileName);
      duk_compile(ctx, 0);
      duk_dump_function(ctx);
      duk_size_t size = 0;
      const auto* bytes = static_cast<const char*>(duk_get_buffer(ctx, -1, &size));
      m_code.assign(bytes, bytes + size);
      duk_pop(ctx);
    });
  }

  bool Run(std::span<const ScriptNamedItem> items, ScriptError& error) override {
    if (m_code.empty()) {
      // Nothing compiled (its failure was reported when parsing): no run and
      // nothing more to report.
      error = ScriptError();
      return false;
    }
    // The run's thread is made while the heap's own thread is idle, kept
    // alive in the heap stash, and entered through a protected call of its
    // own.
    duk_context* run = nullptr;
    if (!Protected(m_ctx, error, [&run](duk_context* ctx) {
          duk_push_thread_new_globalenv(ctx);
          run = duk_get_context(ctx, -1);
          duk_push_heap_stash(ctx);
          duk_dup(ctx, -2);
          duk_put_prop_string(ctx, -2, kRunKey);
          duk_push_array(ctx);
          duk_put_prop_string(ctx, -2, kProxyCacheKey);
        }))
      return false;
    m_state.values.clear();
    m_state.running = true;
    const bool ran = Protected(run, error, [this, items](duk_context* ctx) {
      duk_push_global_object(ctx);
      for (const ScriptNamedItem& item : items) {
        if (item.name.empty()) continue;
        PushObject(ctx, item.object.Get());
        duk_put_prop_lstring(ctx, -2, item.name.data(), item.name.size());
      }
      LoadCode(ctx, m_prelude);
      duk_call(ctx, 0);
      duk_dup(ctx, -2);
      duk_push_c_function(ctx, ItemsOf, 1);
      duk_call(ctx, 2);
      duk_pop_2(ctx);
      LoadCode(ctx, m_code);
      duk_call(ctx, 0);
    });
    m_state.running = false;
    m_state.values.clear();
    ScriptError ignored;
    Protected(m_ctx, ignored, [](duk_context* ctx) {
      duk_push_heap_stash(ctx);
      duk_del_prop_string(ctx, -1, kRunKey);
      duk_del_prop_string(ctx, -1, kProxyCacheKey);
    });
    // Nothing of the run may stay: a value it left reachable from the
    // thread is collected here, references to program objects with it.
    duk_gc(m_ctx, 0);
    return ran;
  }

  void Interrupt() noexcept override { m_state.interrupted.store(true, std::memory_order_relaxed); }
  void ClearInterrupt() noexcept override { m_state.interrupted.store(false, std::memory_order_relaxed); }
  bool IsInterrupted() const noexcept override { return m_state.interrupted.load(std::memory_order_relaxed); }

  HeapState& State() noexcept { return m_state; }

 private:
  void Setup(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_push_object(ctx);
    duk_push_c_function(ctx, TrapGet, 3);
    duk_put_prop_string(ctx, -2, "get");
    duk_push_c_function(ctx, TrapSet, 4);
    duk_put_prop_string(ctx, -2, "set");
    duk_push_c_function(ctx, TrapHas, 2);
    duk_put_prop_string(ctx, -2, "has");
    duk_push_c_function(ctx, TrapApply, 3);
    duk_put_prop_string(ctx, -2, "apply");
    duk_put_prop_string(ctx, -2, kHandlerKey);
    duk_pop(ctx);
    duk_push_string(ctx, kPrelude);
    duk_push_string(ctx, "prelude");
    duk_compile(ctx, DUK_COMPILE_EVAL);
    duk_dump_function(ctx);
    duk_size_t size = 0;
    const auto* bytes = static_cast<const char*>(duk_get_buffer(ctx, -1, &size));
    m_prelude.assign(bytes, bytes + size);
    duk_pop(ctx);
  }

  static void LoadCode(duk_context* ctx, const std::vector<char>& code) {
    void* buffer = duk_push_fixed_buffer(ctx, code.size());
    std::memcpy(buffer, code.data(), code.size());
    duk_load_function(ctx);
  }

  struct Call {
    std::function<void(duk_context*)>* body;
  };

  static duk_ret_t RunBody(duk_context* ctx, void* data) {
    (*static_cast<Call*>(data)->body)(ctx);
    return 0;
  }

  // Runs the body protected; on an error fills `error` from the thrown
  // value and returns false.
  bool Protected(duk_context* ctx, ScriptError& error, std::function<void(duk_context*)> body) {
    const duk_idx_t base = duk_get_top(ctx);
    m_state.refused = false;
    Call call{&body};
    const duk_int_t rc = duk_safe_call(ctx, RunBody, &call, 0, 1);
    if (rc == DUK_EXEC_SUCCESS) {
      duk_set_top(ctx, base);
      return true;
    }
    Describe(ctx, error);
    duk_set_top(ctx, base);
    return false;
  }

  struct DescribeState {
    DuktapeEngine* engine;
    ScriptError* error;
  };

  static duk_ret_t EncodeJson(duk_context* ctx, void*) {
    duk_json_encode(ctx, -1);
    return 1;
  }

  static duk_ret_t DescribeValue(duk_context* ctx, void* data) {
    auto* state = static_cast<DescribeState*>(data);
    ScriptError& error = *state->error;
    const duk_idx_t value = 0;
    bool isError = duk_is_error(ctx, value);
    if (isError) {
      duk_get_prop_string(ctx, value, "stack");
      duk_size_t size = 0;
      const char* stack = duk_get_lstring(ctx, -1, &size);
      if (stack) error.scriptLine = LineFromStack({stack, size});
      duk_pop(ctx);
      if (error.scriptLine == 0) {
        duk_get_prop_string(ctx, value, "lineNumber");
        error.scriptLine = duk_get_int_default(ctx, -1, 0);
        duk_pop(ctx);
      }
      duk_get_prop_string(ctx, value, "number");
      if (duk_is_number(ctx, -1)) error.code = static_cast<HRESULT>(static_cast<int64_t>(duk_get_number(ctx, -1)));
      duk_pop(ctx);
      duk_dup(ctx, value);
      duk_to_string(ctx, -1);
      error.description = GetText(ctx, -1);
      duk_pop(ctx);
    } else {
      // A thrown value of any other kind: the line the prelude's throw
      // hook saw, and its text (JSON for plain objects, when it has one).
      duk_get_global_string(ctx, "Duktape");
      if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "zqThrowLine");
        error.scriptLine = duk_get_int_default(ctx, -1, 0);
        duk_pop(ctx);
      }
      duk_pop(ctx);
      std::u16string text;
      duk_dup(ctx, value);
      if (duk_is_string(ctx, -1)) {
        text = u"\"" + GetText(ctx, -1) + u"\"";
      } else if (duk_is_object(ctx, -1) && !duk_is_function(ctx, -1) &&
                 duk_safe_call(ctx, EncodeJson, nullptr, 1, 1) == DUK_EXEC_SUCCESS && duk_is_string(ctx, -1)) {
        text = GetText(ctx, -1);
      } else {
        if (duk_is_error(ctx, -1) || !duk_is_object(ctx, -1)) {
          duk_pop(ctx);
          duk_dup(ctx, value);
        }
        duk_to_string(ctx, -1);
        text = GetText(ctx, -1);
      }
      duk_pop(ctx);
      error.description = u"Uncaught exception: " + text;
    }
    return 0;
  }

  void Describe(duk_context* ctx, ScriptError& error) {
    error = ScriptError();
    error.code = E_FAIL;
    error.source = u"JScript";
    DescribeState state{this, &error};
    // The thrown value is the argument of the describing call; a getter
    // that throws (or the cap reached again) leaves the text generic.
    if (duk_safe_call(ctx, DescribeValue, &state, 1, 1) != DUK_EXEC_SUCCESS || error.description.empty()) {
      if (error.description.empty()) error.description = u"Error: the script failed (the error could not be read)";
    }
    if (m_state.interrupted.load(std::memory_order_relaxed)) error.code = E_ABORT;
    if (m_state.refused) {
      char limit[96];
      std::snprintf(limit, sizeof limit, ": the script ran out of memory (it may use %zu MB)", m_state.limit >> 20);
      error.description += WidenAscii(limit);
    }
    if (error.scriptLine > 0 && static_cast<size_t>(error.scriptLine) <= m_lines.size())
      error.sourceLine = m_lines[static_cast<size_t>(error.scriptLine) - 1];
    error.templateLine = error.scriptLine;
  }

  HeapState m_state;
  duk_context* m_ctx = nullptr;
  std::vector<char> m_prelude;
  std::vector<char> m_code;
  std::vector<std::u16string> m_lines;
};

bool HexValue(char c, uint32_t& out) {
  if (c >= '0' && c <= '9') out = static_cast<uint32_t>(c - '0');
  else if (c >= 'a' && c <= 'f') out = static_cast<uint32_t>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') out = static_cast<uint32_t>(c - 'A' + 10);
  else return false;
  return true;
}

}  // namespace

int ZqDuktapeTimeout(void* heapUserData) {
  return static_cast<HeapState*>(heapUserData)->interrupted.load(std::memory_order_relaxed) ? 1 : 0;
}

int64_t LiveScriptBindings() noexcept { return g_liveBindings.load(std::memory_order_relaxed); }

bool ScriptLanguageClassId(std::string_view language, GUID& clsid) {
  static const struct {
    std::u16string_view name;
    const GUID* clsid;
  } kNames[] = {{u"VBScript", &kClsidVBScript},
                {u"JScript", &kClsidJScript},
                {u"JavaScript", &kClsidJScript},
                {u"PerlScript", &kClsidPerlScript}};
  const std::u16string wide = WidenAscii(language);
  for (const auto& known : kNames) {
    if (EqualsAsciiCaseBlind(known.name, std::u16string_view(wide))) {
      clsid = *known.clsid;
      return true;
    }
  }
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  constexpr std::string_view kShape = "{########-####-####-####-############}";
  if (language.size() != kShape.size()) return false;
  uint8_t bytes[16] = {};
  int nibble = 0;
  for (size_t i = 0; i < kShape.size(); ++i) {
    uint32_t digit = 0;
    if (kShape[i] != '#') {
      if (language[i] != kShape[i]) return false;
      continue;
    }
    if (!HexValue(language[i], digit)) return false;
    bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] << 4 | digit);
    ++nibble;
  }
  GUID parsed;
  parsed.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                 static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  parsed.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  parsed.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(parsed.Data4, bytes + 8, 8);
  clsid = parsed;
  return true;
}

std::string ScriptEngineName(const GUID& clsid) {
  if (clsid == kClsidVBScript) return "VBScript";
  if (clsid == kClsidJScript) return "JScript";
  if (clsid == kClsidPerlScript) return "PerlScript";
  char text[48];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", clsid.Data1, clsid.Data2,
                clsid.Data3, clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4],
                clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  return text;
}

std::unique_ptr<IScriptEngine> CreateScriptEngine(const GUID& clsid, HRESULT& hr, size_t heapLimit) {
  if (!(clsid == kClsidJScript)) {
    hr = REGDB_E_CLASSNOTREG;
    return nullptr;
  }
  try {
    auto engine = std::make_unique<DuktapeEngine>(heapLimit);
    hr = S_OK;
    return engine;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
    return nullptr;
  }
}
