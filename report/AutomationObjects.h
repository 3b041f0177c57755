#pragma once
// The document as report scripts see it: IZarqObject over each document
// object (its members, and every tag of the property catalogue by name,
// dotted tag paths and lists included), IZarqObjects over lists of objects,
// the empty object that stands for a missing one (Nothing), and the
// enumerators behind `_NewEnum`.
//
// One ScriptObjectModel serves one report run over one document (the
// report's clone). It owns the IZarqObject of every document object a script
// reached; those count references only to prove a lifetime rule: every
// script value holding one (the script engine's heap) is gone before the
// model, and the model is gone before the document. CReportScriptHost keeps
// that order (its engine goes first).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/values/PropertyValue.h"
#include "foundation/services/ReportSeam.h"
#include "report/ScriptValue.h"

class CCollection;
class CGlobal;
class IRuntimeObject;
class ZarqObject;

// The value objects a property read may create (dates, spans, rectangles,
// session storage); the report run installs its own. Without one a date or
// span reads as its text, a rectangle as its text and a session as Nothing.
class IScriptValueFactory {
 public:
  virtual ~IScriptValueFactory() = default;
  // Kinds 11/66 (date) and 12/67 (span): the compact date bytes (never null).
  virtual ScriptRef NewDate(const char* compactDate) = 0;
  virtual ScriptRef NewTimeSpan(const char* compactDate) = 0;
  // Kind 26; all zero when the property has no rectangle.
  virtual ScriptRef NewRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // An object's own session storage (an object repertory).
  virtual ScriptRef NewRepertory() = 0;
};

class ScriptObjectModel {
 public:
  // `cancel`: the report's cancel flag (null: never cancelled); while it is
  // set, the document objects answer E_ABORT, which stops a script.
  explicit ScriptObjectModel(CGlobal& document, const std::atomic<bool>* cancel = nullptr);
  ~ScriptObjectModel();
  ScriptObjectModel(const ScriptObjectModel&) = delete;
  ScriptObjectModel& operator=(const ScriptObjectModel&) = delete;

  CGlobal& Document() noexcept { return m_document; }
  bool IsCancelled() const noexcept { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
  void SetValueFactory(IScriptValueFactory* factory) noexcept { m_factory = factory; }
  IScriptValueFactory* GetValueFactory() const noexcept { return m_factory; }
  // Where a script's `o.Href = text` goes (the report run's page links);
  // without one the put fails with E_NOTIMPL.
  using HrefSetter = std::function<void(IRuntimeObject& object, const std::u16string& href)>;
  void SetHrefSetter(HrefSetter setter) { m_hrefSetter = std::move(setter); }
  const HrefSetter& GetHrefSetter() const noexcept { return m_hrefSetter; }
  // What an object's `Document` gives (the run's document object, owned by
  // the run); Nothing without one.
  void SetDocumentObject(IScriptObject* document) noexcept { m_documentObject = document; }
  IScriptObject* GetDocumentObject() const noexcept { return m_documentObject; }

  // The IZarqObject of a document object (made on first use, kept for the
  // run), or the empty object for null.
  IScriptObject* ObjectFor(IRuntimeObject* object);
  // A new IZarqObjects over a copy of the objects.
  ScriptRef NewCollection(std::vector<IRuntimeObject*> objects);
  // A new IZarqObjects of every object of a kind (the document's collection).
  ScriptRef NewCollectionOfKind(int32_t typeCode);
  // The script value of a property value, by its kind: empty → Nothing;
  // integers and booleans as such; an object → its IZarqObject (a plain
  // reference only to a family-tree object), none → Nothing; an object list
  // → a new IZarqObjects, an empty one → Nothing; rectangles, dates and
  // spans → the factory's objects (their text without one); anything else
  // → its text (the empty text for none).
  ScriptValue ToScriptValue(PropertyValue& value);

  // The date an event's date text gives (a date object; one holding the
  // text when it is no date the program reads; the text itself without a
  // value factory), and the place an event's place text names: the place
  // record of that name, else an object answering as a place of that name
  // alone; Nothing for no text.
  ScriptValue DateOfText(const std::u16string& text);
  ScriptValue PlaceOfText(const std::u16string& text);

  // References that script values still hold on the model's objects; 0
  // whenever no engine holds any.
  int64_t ReferencesHeld() const;
  // Whether some tag of the collection begins with `name` and a dot.
  bool IsTagPrefix(const CCollection& collection, const std::string& name);

 private:
  CGlobal& m_document;
  const std::atomic<bool>* m_cancel;
  IScriptValueFactory* m_factory = nullptr;
  HrefSetter m_hrefSetter;
  IScriptObject* m_documentObject = nullptr;
  std::unordered_map<IRuntimeObject*, std::unique_ptr<ZarqObject>> m_objects;
  std::unordered_map<std::string, bool> m_prefixes;  // "<type>:<name>"
  // The place records by name, made on the first place read by its text.
  std::optional<std::unordered_map<std::u16string, IRuntimeObject*>> m_placesByName;
};

// Nothing: the object that stands for a missing object. Every name is
// known (Count is 2, any other 1); reading 1 gives Nothing again, Count 0,
// _NewEnum the empty enumerator and anything else an empty text.
IScriptObject* EmptyScriptObject();
bool IsEmptyScriptObject(const IScriptObject* object);
// The enumerator over nothing (never counted, Clone gives itself).
IScriptEnumerator* EmptyScriptEnumerator();
// An enumerator over copies of the values (the empty one for none).
ScriptRef NewValueEnumerator(std::vector<ScriptValue> values);

// The script value as document objects (the argument of Add, AddUnique and
// Remove): S_OK with the objects (none for an empty value, Nothing or
// null), DISP_E_TYPEMISMATCH for anything else. `single` tells an object
// from a list.
HRESULT ScriptValueToObjects(const ScriptValue& value, std::vector<IRuntimeObject*>& out, bool& single);

// The message logged when SortBy is given an unknown tag: {0} what was
// wrong, {1} the sort order.
inline constexpr uint32_t kMsgInvalidSortKey = MSG_REPORT_INVALID_SORT_KEY;
