/*
 * Answers script calls by numeric member id. Invoke looks the id up in the type library's
 * description of the interface, checks the argument count against it, and then either answers in
 * place or hands over to TextMember, Statistics or Format. Text members first turn their argument
 * into a string, while the formatting members turn script values into a SafeArray of Variants. A
 * script's mistake in a phrase template goes to the running report's log and yields Null, whereas
 * a wrong argument type or count comes back as a failing HRESULT. The object holds no state
 * between calls except its model and value factory.
 */
#include "report/ReportUtil.h"

#include <memory>
#include <vector>

#include "document/base/RuntimeObject.h"
#include "document/drawn/PointList.h"
#include "foundation/automation/Variant.h"
#include "foundation/services/ReportSeam.h"
#include "foundation/text/Encoders.h"
#include "foundation/text/FormatPlaceholders.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "localisation/PhraseTemplate.h"
#include "objects/individuals/Individual.h"
#include "report/AutomationObjects.h"
#include "report/TypeLibrary.h"
#include "report/ValueObjects.h"

namespace {

const ScriptInterface* UtilInterface() { return GetInterfaceTypeInfo(ScriptInterfaceId::ReportUtil); }

// Nothing means an omitted value, a null object pointer or the empty script object. Null, 0, False
// and an empty text are all values here, so the members that build on this test treat them as
// present.
bool IsNothingValue(const ScriptValue& value) {
  if (value.IsEmpty()) return true;
  return value.IsObject() && (!value.ObjectValue() || IsEmptyScriptObject(value.ObjectValue()));
}

// A null pointer from the buffer becomes an empty string, because constructing a u16string from
// null is undefined.
std::u16string WideText(const TextBuffer& buffer) {
  const char16_t* text = buffer.GetWideChars();
  return text ? std::u16string(text) : std::u16string();
}

// A script value as an automation value for the formatters; an object by
// its default value (a date gives its text), and one without any as an
// object, which has no text.
Variant ToVariant(const ScriptValue& value, std::vector<std::unique_ptr<Variant>>& keep, int depth = 0) {
  switch (value.GetKind()) {
    case ScriptValue::Kind::Empty: return Variant();
    case ScriptValue::Kind::Null: return Variant::Null();
    case ScriptValue::Kind::Boolean: return Variant::Boolean(value.BooleanValue());
    case ScriptValue::Kind::Integer: return Variant::Integer(VT_I4, static_cast<int64_t>(value.Number()));
    case ScriptValue::Kind::Real: return Variant::Real(value.Number());
    case ScriptValue::Kind::Date: return Variant::Date(value.Number());
    case ScriptValue::Kind::Text: return Variant::Text(value.TextValue());
    case ScriptValue::Kind::Object: {
      IScriptObject* object = value.ObjectValue();
      if (!object || IsEmptyScriptObject(object)) return Variant::Object(nullptr);
      ScriptValue inner;
      // The default value is used only when the call succeeds and gives neither an object nor an
      // array; otherwise the object itself is passed on.
      if (depth < 2 && object->Invoke(kDispIdValue, kInvokeGet, {}, &inner) >= 0 && !inner.IsObject() &&
          inner.GetKind() != ScriptValue::Kind::Array)
        return ToVariant(inner, keep, depth + 1);
      return Variant::Object(object);
    }
    default: {
      // An array or a value of the script's own: an object without text.
      keep.push_back(std::make_unique<Variant>());
      // The result refers to a Variant owned by `keep`, so `keep` must outlive every use of it.
      // Holding it through a unique_ptr keeps its address fixed when the vector grows.
      return Variant::Object(keep.back().get());
    }
  }
}

// The arguments of FormatString and FormatPhrase: an array's values (an
// array holding arrays has two dimensions), a single value as one
// argument, nothing for an omitted one.
std::unique_ptr<SafeArray> ToSafeArray(ScriptArgs args, size_t index, std::vector<std::unique_ptr<Variant>>& keep) {
  // A null array stands for "no arguments given". A script Null is not omitted: it becomes an
  // array with one item.
  if (index >= args.size() || args[index].IsEmpty()) return nullptr;
  const ScriptValue& value = args[index];
  std::vector<Variant> items;
  if (value.GetKind() != ScriptValue::Kind::Array) {
    items.push_back(ToVariant(value, keep));
    return std::make_unique<SafeArray>(std::move(items));
  }
  int32_t dimensions = 1;
  for (const ScriptValue& item : value.ArrayValue()) {
    // One nested array is enough to mark the whole list as two-dimensional, but its elements are
    // not expanded: [1, [2, 3]] gives two items and a dimension count of 2, the second item being
    // an object without text.
    if (item.GetKind() == ScriptValue::Kind::Array) dimensions = 2;
    items.push_back(ToVariant(item, keep));
  }
  return std::make_unique<SafeArray>(dimensions, std::move(items));
}

// Outside a running report there is no log to write to, and the line is dropped.
void LogLine(const std::u16string& text) {
  if (IReportRun* run = GetActiveReport()) run->AppendLogLine(text.c_str());
}

class ReportUtil final : public CountedScriptObject<IScriptObject> {
 public:
  // The factory is settled once, in this order: the one passed in, the model's own if it has the
  // right type, else a private one. After construction m_values is therefore never null, and the
  // New* members use it unchecked.
  ReportUtil(ScriptObjectModel& model, ReportValueFactory* values) : m_model(model), m_values(values) {
    if (!m_values) m_values = dynamic_cast<ReportValueFactory*>(model.GetValueFactory());
    if (!m_values) {
      m_own = std::make_unique<ReportValueFactory>(model);
      m_values = m_own.get();
    }
  }

  const ScriptInterface* GetInterface() const noexcept override { return UtilInterface(); }
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    const ScriptMember* member = FindMemberByName(UtilInterface(), name);
    id = member ? member->dispId : -1;
    return member ? S_OK : DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override {
    const ScriptMember* member = FindMemberById(UtilInterface(), id);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    // `kind` is a set of bits, so a request that includes a put is refused even when combined with
    // another kind. No member can be assigned to.
    if (kind & kInvokePut) return DISP_E_MEMBERNOTFOUND;
    // This check is what makes the plain args[n] indexing below legal: the cases rely on the type
    // library's required counts and test the size only for optional arguments.
    if (args.size() < member->required || args.size() > size_t{member->required} + member->optional)
      return DISP_E_BADPARAMCOUNT;
    ScriptValue ignored;
    // A caller that wants no result passes null; the members can then write to `out` without
    // checking.
    ScriptValue& out = result ? *result : ignored;
    if (id >= 7 && id <= 21) {
      std::u16string text;
      // An omitted value is treated as empty text; only a value that cannot be turned into text is
      // an error.
      if (!args[0].IsEmpty() && !args[0].ToText(text)) return DISP_E_TYPEMISMATCH;
      return TextMember(id, text, out);
    }
    switch (id) {
      case 1:
        out = ScriptValue::Boolean(IsNothingValue(args[0]));
        return S_OK;
      case 2: {
        IScriptObject* object = args[0].IsObject() ? args[0].ObjectValue() : nullptr;
        // The kind of object is recognised by comparing descriptor pointers, so it depends on
        // GetInterface returning the very pointer that GetInterfaceTypeInfo gives.
        out = ScriptValue::Boolean(object && !IsEmptyScriptObject(object) &&
                                   object->GetInterface() == GetInterfaceTypeInfo(ScriptInterfaceId::Objects));
        return S_OK;
      }
      case 3:
        if (args.empty()) {
          out = ScriptValue::Object(ScriptRef(EmptyScriptObject()));
          return S_OK;
        }
        // The first argument that is not nothing wins. If there is none, the last one is returned
        // as it was given, so its particular form of nothing is preserved.
        for (const ScriptValue& value : args)
          if (!IsNothingValue(value)) {
            out = value;
            return S_OK;
          }
        out = args.back();
        return S_OK;
      case 4: {
        // Only a real Boolean is taken at its value. Anything else counts as true unless it is
        // nothing, so 0 and an empty text select args[1].
        const bool condition = args[0].GetKind() == ScriptValue::Kind::Boolean ? args[0].BooleanValue()
                                                                               : !IsNothingValue(args[0]);
        out = condition ? args[1] : args[2];
        return S_OK;
      }
      case 5:
        // Compares identity, not content, and two null objects do not count as the same.
        out = ScriptValue::Boolean(args[0].IsObject() && args[1].IsObject() && args[0].ObjectValue() &&
                                   args[0].ObjectValue() == args[1].ObjectValue());
        return S_OK;
      case 6:
        return Statistics(args[0], out);
      case 22:
      case 23:
        return Format(id, args, out);
      case 24: {
        std::u16string href, text, attributes;
        if ((!args[0].IsEmpty() && !args[0].ToText(href)) || (!args[1].IsEmpty() && !args[1].ToText(text)) ||
            (args.size() > 2 && !args[2].IsEmpty() && !args[2].ToText(attributes)))
          return DISP_E_TYPEMISMATCH;
        TextBuffer buffer;
        AppendHtmlLink(buffer, href.c_str(), text.c_str(), attributes.empty() ? nullptr : attributes.c_str());
        out = ScriptValue::Text(WideText(buffer));
        return S_OK;
      }
      case 25: out = ScriptValue::Object(m_model.NewCollection({})); return S_OK;
      case 26: out = ScriptValue::Object(m_values->NewNameDictionary()); return S_OK;
      case 27: out = ScriptValue::Object(m_values->NewStringDictionary()); return S_OK;
      case 28: out = ScriptValue::Object(m_values->NewRepertory()); return S_OK;
      case 29: out = ScriptValue::Object(m_values->NewDataSorter()); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // Most cases fill `result`, which is stored at the end. Empty text for ids 18 and 19, and a size
  // that does not parse for 20 and 21, return S_OK early and leave `out` as the caller passed it.
  static HRESULT TextMember(int32_t id, const std::u16string& text, ScriptValue& out) {
    std::u16string result;
    TextBuffer buffer;
    switch (id) {
      case 7: HtmlEncodeTo(result, text, kHtmlEncodeBody); break;
      case 8: HtmlDecode(buffer, text.c_str()); result = WideText(buffer); break;
      case 9: UrlEncodeKeepReservedTo(result, text); break;
      case 10: UrlEncodeTo(result, text); break;
      case 11: UrlDecode(buffer, text.c_str()); result = WideText(buffer); break;
      case 12: HtmlEncodeTo(result, text, 0); break;
      case 13: JavaScriptEscapeTo(result, text, GetReportEncodingFlags()); break;
      case 14: result = RemoveSymbols(text); break;
      case 15: result = RemoveAccents(text); break;
      case 16: result = RemoveAccentsLower(text); break;
      case 17: result = RemoveAccentsUpper(text); break;
      case 18:
      case 19: {
        if (text.empty()) return S_OK;
        // Counts the UTF-16 units of the first character: 2 for a complete surrogate pair, else 1,
        // so that a pair is never cut in half.
        const size_t first = IsHighSurrogate(text[0]) && text.size() > 1 && IsLowSurrogate(text[1]) ? 2 : 1;
        if (id == 18) {
          result = text.substr(0, first);
        } else {
          const char16_t* cursor = text.c_str();
          char16_t upper[2];
          // The upper-case form is written separately, with its own length n, and the rest is
          // appended from `first`: "élan" becomes "É" plus "lan".
          const int n = CodePointToUtf16(NextUpperCodePoint(cursor), upper);
          result.assign(upper, static_cast<size_t>(n));
          result += text.substr(first);
        }
        break;
      }
      case 20:
      case 21: {
        SIZE size{};
        if (ParseSizeUnsignedW(text.c_str(), size) != 0) return S_OK;
        out = ScriptValue::Integer(id == 20 ? size.cx : size.cy);
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
    out = ScriptValue::Text(std::move(result));
    return S_OK;
  }

  HRESULT Statistics(const ScriptValue& value, ScriptValue& out) {
    std::vector<IRuntimeObject*> objects;
    if (value.GetKind() == ScriptValue::Kind::Array) {
      for (const ScriptValue& item : value.ArrayValue()) {
        bool single = false;
        std::vector<IRuntimeObject*> some;
        // Inside an array, an item that cannot be converted is skipped, while a single value that
        // fails ends the call with its error. Nothing removes duplicates here, so an individual
        // reached through two items counts twice.
        if (ScriptValueToObjects(item, some, single) >= 0) objects.insert(objects.end(), some.begin(), some.end());
      }
    } else {
      bool single = false;
      if (HRESULT hr = ScriptValueToObjects(value, objects, single); hr < 0) return hr;
    }
    int32_t individuals = 0, deceased = 0;
    for (IRuntimeObject* object : objects) {
      auto* individual = dynamic_cast<CIndividual*>(object);
      if (!individual) continue;
      ++individuals;
      // Counting stops at 2, since the result only distinguishes none, one and several; further
      // IsDeceased calls are avoided.
      if (deceased < 2 && individual->IsDeceased()) ++deceased;
    }
    int32_t bits = 0;
    // The result combines four bits: 1 for one individual, 2 for several, 4 for one deceased, 8
    // for two or more. Three individuals of whom two are deceased give 2 + 8 = 10; one living
    // individual gives 1; no individuals give 0.
    if (individuals == 1) bits = deceased ? 5 : 1;
    else if (individuals > 1) bits = deceased >= 2 ? 10 : deceased == 1 ? 6 : 2;
    out = ScriptValue::Integer(bits);
    return S_OK;
  }

  static HRESULT Format(int32_t id, ScriptArgs args, ScriptValue& out) {
    std::u16string templ;
    if (!args[0].IsEmpty() && !args[0].ToText(templ)) return DISP_E_TYPEMISMATCH;
    // Must be declared before `array`: locals are destroyed in reverse order, so the Variants that
    // the array's items refer to are still alive when it goes.
    std::vector<std::unique_ptr<Variant>> keep;
    const std::unique_ptr<SafeArray> array = ToSafeArray(args, 1, keep);
    if (id == 22) {
      TextBuffer buffer;
      AppendFormatVariants(buffer, templ.c_str(), array.get());
      out = ScriptValue::Text(WideText(buffer));
      return S_OK;
    }
    std::u16string text;
    const PhraseOutcome outcome = FormatPhrase(text, templ, array.get());
    // Each failure is logged with what the script's author needs to find it, then falls out of the
    // switch to the Null result. The call still returns S_OK, so a bad phrase does not surface as
    // a failed call.
    switch (outcome.status) {
      case PhraseOutcome::Status::Formatted:
      case PhraseOutcome::Status::NoArguments:
        out = ScriptValue::Text(std::move(text));
        return S_OK;
      case PhraseOutcome::Status::ParseError:
        LogLine(u"FormatPhrase: " + outcome.error);
        break;
      case PhraseOutcome::Status::BadIndex:
        LogLine(u"FormatPhrase: the template '" + templ + u"' names the argument " +
                Utf8ToU16(std::to_string(outcome.code)) + u", which was not given.");
        break;
      case PhraseOutcome::Status::BadShape:
        LogLine(u"FormatPhrase: the arguments of '" + templ + u"' are not a list of values.");
        break;
      case PhraseOutcome::Status::BadArgument:
        LogLine(u"FormatPhrase: argument " + Utf8ToU16(std::to_string(outcome.code)) + u" of '" + templ +
                u"' has no text.");
        break;
    }
    out = ScriptValue::Null();
    return S_OK;
  }

  ScriptObjectModel& m_model;
  // Not owned, unless it points to the factory in m_own, which is set only when neither the caller
  // nor the model supplied one.
  ReportValueFactory* m_values;
  std::unique_ptr<ReportValueFactory> m_own;
};

}  // namespace

ScriptRef MakeReportUtil(ScriptObjectModel& model, ReportValueFactory* values) {
  return ScriptRef::Adopt(new ReportUtil(model, values));
}
