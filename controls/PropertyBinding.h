#pragma once
// Property pages whose controls are bound to properties of one document
// object. Pages keep no copies of the object's values: each control is bound
// to a property id, and one exchange moves every bound value between the
// controls and GetProperty/SetProperty, in the direction and manner of its
// mode. The page remembers which property each control shows, so that
// generic code (tool tips, the computed-value look, record lists) can find
// the property behind any control.
//
// A refused value ends a saving exchange: the control keeps the user's text,
// takes the focus, and the page stays open. The object reports most refusals
// itself (their results carry kResultReported); any other refusal is
// reported here once, as an internal error naming the result, the property
// and the control.
//
// Main thread only.

#include <wx/panel.h>

#include <cstdint>
#include <span>
#include <unordered_map>

#include "controls/DialogBase.h"
#include "foundation/containers/PtrArray.h"

class CGlobal;
class CZarqObject;
class IDocumentView;
class IRuntimeObject;
class wxWindow;

// --- the exchange context

enum : uint32_t {
  kExchangeSaving = 0x10,     // controls to object (clear: loading)
  kExchangeSilent = 0x20,     // no user flag on values, no messages
  kExchangeValidate = 0x100,  // required texts are checked
  kExchangeComputed = 0x1000,  // the computed-value marks are refreshed
};
inline constexpr uint32_t kExchangeLoad = 2;
inline constexpr uint32_t kExchangeSaveValidate = 0x110;
inline constexpr uint32_t kExchangeSaveSilent = 0x30;
inline constexpr uint32_t kExchangeSaveQuiet = 0x1030;

// A result of SetProperty that the object already told the user about.
inline constexpr uint32_t kResultReported = 0x8000000;
// Binding flags of ExchangeControl / ExchangeCombo.
inline constexpr int32_t kBindComputedLook = 0x400000;
inline constexpr int32_t kBindTextLimit = 0x1000000;
inline constexpr int32_t kBindMarkId = 0x2000000;
inline constexpr int32_t kBindTrim = 0x10000000;
inline constexpr int32_t kBindOpenEnum = 0x100000;
// The message of a refusal nobody reported (result, property, control).
inline constexpr uint32_t kMsgInternalError2 = 70;
inline constexpr uint32_t kMsgValueEmpty = 69;

// The page's record of which property each control shows: the property id,
// with bit 31 when the binding asked for it (kBindMarkId).
class ControlPropertyIds {
 public:
  void Set(const wxWindow* control, uint32_t id) { m_ids[control] = id; }
  // 0 when the control has no binding.
  uint32_t Get(const wxWindow* control) const;
  bool Has(const wxWindow* control) const { return m_ids.count(control) != 0; }
  void Forget(const wxWindow* control) { m_ids.erase(control); }
  size_t Size() const { return m_ids.size(); }

 private:
  std::unordered_map<const wxWindow*, uint32_t> m_ids;
};

// Ends the exchange in progress (ExchangeData catches it).
struct ExchangeFailure {};

struct ExchangeContext {
  uint32_t mode = kExchangeLoad;
  wxWindow* dialog = nullptr;
  ControlPropertyIds* ids = nullptr;
  // When equal, list bindings are skipped (a list that fills itself is
  // left alone while the page shows another record).
  int32_t listWord1 = 0;
  int32_t listWord2 = 1;
  bool IsSaving() const { return (mode & kExchangeSaving) != 0; }
  bool IsSilent() const { return (mode & kExchangeSilent) != 0; }
  bool IsValidating() const { return (mode & kExchangeValidate) != 0; }
  bool ShowsComputed() const { return (mode & kExchangeComputed) != 0; }
  // The focus goes to the control, then the exchange ends.
  [[noreturn]] void Fail(wxWindow* control);
};

// --- binders: each takes the object and a control of the page

// The property's text becomes the control's text; with kBindComputedLook
// the control looks computed while the value is computed.
void ShowPropertyInControl(CZarqObject& object, wxWindow& control, int32_t id, int32_t flags);
// A text control. Negative flags: display only (never written back).
void ExchangeControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags);
void ExchangeCheckBox(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id);
// A list (wxChoice, wxListBox): the selected index is the enumerated value.
void ExchangeListIndex(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id);
// A combo (wxChoice, wxComboBox or the program's combo) of an enumerated
// property: the items' data are the enumeration's ids; an empty combo is
// filled from the property's enumeration first.
void ExchangeCombo(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags);
// Only when validating: an empty text is refused with msgValueEmpty; with a
// property id, a text another object of the type already has for it is
// refused with the message (formatted with the text).
void ValidateRequiredText(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t typeCode,
                          uint32_t messageId, int32_t uniqueId = 0);
// A colour picker: the colour (kind 4) of the property, the default first.
void ExchangeColor(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, uint32_t defaultColor);
// An object pick control of a reference property: loading binds the
// control to the property; saving resolves the typed name (creating the
// object it names when the control may) and stores the reference. A
// reference the object only inherits (shown as such) is not stored.
void ExchangePicker(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id);

// --- field tables
//
// A page declares the fields it binds as a table, a row per control: the
// control, the property and how the two are bound. One call binds every
// row whose control the page has (rows of controls a page leaves out, or
// disables by their absence, are skipped), in the table's order, which is
// the order a refusal is met in.

// The binders the rows name: a text (flags as ExchangeControl's), an
// enumeration's list, a check box, a reference (a place or source picker),
// a colour (with the default colour as the picker's automatic value).
void BindControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags = 0);
void BindCombo(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags = 0);
void BindCheckBox(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id);
void BindListIndexEx(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id);
void BindValueControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id,
                      uint32_t defaultColor);

enum class FieldBinding : uint8_t {
  kControl,       // BindControl; flags: the binding flags
  kCombo,         // BindCombo
  kChangedCombo,  // BindCombo, but written back only when the user chose another value
  kCheckBox,      // BindCheckBox
  kListIndexEx,   // BindListIndexEx
  kValueControl,  // BindValueControl; flags: the default colour
  kStyleCombo,    // a list of line or arrow samples (ObjectPageLayout's ExchangeStyleCombo)
  kShown,         // shown only (loading), never written back
  kByPage,        // the page binds it itself (a date group, a list it fills)
};

struct FieldBind {
  int32_t controlId;
  int32_t propertyId;
  FieldBinding binding;
  int32_t flags = 0;
};

// Binds the rows to the object's properties through the page's controls.
void BindFields(ExchangeContext& context, CZarqObject& object, wxWindow& page, std::span<const FieldBind> rows);

// Two arrows that step through `count` positions: both enabled, then the
// first disabled at position 0 and the second at the last position (and
// both when there is nothing to step through).
void UpdateScrollArrows(wxWindow* up, wxWindow* down, int32_t position, int32_t count);

// --- the object property page

class CObjectPropertyPage : public CPropertyPageBase {
 public:
  CObjectPropertyPage(void* view, CZarqObject& object, uint32_t templateId);
  ~CObjectPropertyPage() override;

  CZarqObject& GetObject() const { return *m_object; }
  void* GetView() const { return m_view; }
  const ControlPropertyIds& PropertyIds() const { return m_ids; }
  // The property bound to a control of the page (0 none).
  uint32_t GetControlProperty(int32_t controlId) const;

  // Runs the page's exchange once in this mode: true when it finished,
  // false when it failed; 1 at once when an exchange is running already.
  int ExchangeData(uint32_t mode);
  bool LoadData() { return ExchangeData(kExchangeLoad) != 0; }
  bool SaveData() { return ExchangeData(kExchangeSaveValidate) != 0; }
  bool SaveDataQuiet();
  bool SaveDataSilent() { return ExchangeData(kExchangeSaveSilent) != 0; }
  bool IsExchanging() const { return m_exchange != nullptr; }

  // The objects of the type in the control's user data into a list control
  // (names as items, the objects as item data); sorted by name.
  void FillObjectList(int32_t controlId, int32_t typeCode, PtrArray& list, bool sorted);
  // The object's ID number becomes the next free one above (or below) the
  // number in the ID control (1007).
  void StepIdNumber(bool up);
  void RedrawObject();
  bool SaveAndRedraw();

 protected:
  // The page's own bindings, run by every exchange.
  virtual void DoExchange(ExchangeContext& context) = 0;
  // The object the shorthands bind to (a record list binds its record).
  virtual CZarqObject* GetBoundObject() { return m_object; }
  bool OnInitDialog() override;
  bool OnApply() override;
  // The page is left for another page of the sheet: false keeps it.
  virtual bool OnKillActive() { return SaveData(); }

  // Shorthands over the page's bound object and the running exchange.
  ExchangeContext& Context();
  void ExchangeControl(int32_t controlId, int32_t id, int32_t flags = 0);
  void ShowPropertyInDlgItem(int32_t controlId, int32_t id);
  void ExchangeCheckBox(int32_t controlId, int32_t id);
  void ExchangeListIndex(int32_t controlId, int32_t id);
  void ExchangeCombo(int32_t controlId, int32_t id, int32_t flags = 0);
  void ExchangeColor(int32_t controlId, int32_t id, uint32_t defaultColor);
  void ExchangePicker(int32_t controlId, int32_t id);
  void ValidateRequiredText(int32_t controlId, int32_t typeCode, uint32_t messageId, int32_t uniqueId = 0);
  // The table's rows over the bound object.
  void BindFields(std::span<const FieldBind> rows);

 private:
  void OnPageChanging(class wxBookCtrlEvent& event);

  void* m_view;
  CZarqObject* m_object;
  ControlPropertyIds m_ids;
  ExchangeContext* m_exchange = nullptr;
  bool m_bound = false;
};

// --- choosing objects

// Lets the user choose objects of a type from the document (the ones in
// `exclude` are not offered): true with the choice in `chosen`, false on
// Cancel. The pick dialog installs itself; until then a plain list of
// names serves.
using PickObjectsFunc = bool (*)(wxWindow* parent, CGlobal& document, int32_t typeCode, const PtrArray& exclude,
                                 PtrArray& chosen);
PickObjectsFunc SetPickObjectsFunc(PickObjectsFunc func);
bool PickObjects(wxWindow* parent, CGlobal& document, int32_t typeCode, const PtrArray& exclude, PtrArray& chosen);

// The view's commands over the same choice; each is one undo step, refused
// (false, no dialog) when the document or view may not be edited.
inline constexpr uint32_t kUndoAddSources = 846;
inline constexpr uint32_t kUndoAddContacts = 847;
bool AddSourcesToObject(wxWindow* parent, CGlobal& document, IDocumentView* view, CZarqObject& object);
bool AddContactsToSelection(wxWindow* parent, CGlobal& document, IDocumentView* view, const PtrArray& selection);
