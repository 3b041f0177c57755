#pragma once
// The object pick control: a combo that edits a property referring to
// another object of the document (the place of an event, the source of a
// citation). Its list holds the objects of the referenced kind by name; its
// edit field takes a name, and its list, keys and context menu create, edit,
// pick or clear the object. "Picker", "EditPlace" and "EditSource" are this
// one class.
//
// The control never keeps a bare pointer it trusts: every object it knows
// (the bound object, the referenced one, those it created) is held by a
// PickObjectHandle and looked up in the document's lists before each use,
// so an object that undo or another window deleted simply reads as none.
//
// The owner hears the combo's notices (EVT_ZQ_COMBO) and, after every
// change of the reference made through the list, the commands or the keys,
// CBN_SELCHANGE. Before the list is shown it is asked with the notice
// kPickNoticeMarkedObjects (value: the control identifier) for objects to
// mark: it answers a PtrArray* in CComboEvent::result (the owner keeps it),
// or 0.
//
// Main thread only.

#include <wx/font.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/Combo.h"
#include "foundation/containers/PtrArray.h"

class CFaceFonts;
class CGlobal;
class CZarqObject;
class IRuntimeObject;

// The pick control's messages, each a method of CPickControl.
enum PickMessage : uint32_t {
  PM_BIND = 0xA40,
  PM_SETKINDNAME = 0xA41,
  PM_GETOBJECT = 0xA42,
};
// Asked of the owner before the list is shown (CComboEvent::code).
inline constexpr int32_t kPickNoticeMarkedObjects = 0xA4A;

// The commands of the control's context menu (the program's numbers).
enum PickCommand : int {
  kPickCmdOpenUrl = 848,
  kPickCmdPick = 4114,
  kPickCmdEdit = 4115,
  kPickCmdNew = 4116,
};
// The data word of the command rows of the list (object rows hold the
// object).
enum PickRowCode : uintptr_t {
  kPickRowNone = 0,
  kPickRowNew = 1,
  kPickRowEdit = 2,
  kPickRowPick = 3,
  kPickRowClear = 4,
};
// Comparisons of equal names made while the list is built, after which
// every further object whose name is already listed counts as ambiguous:
// a document of thousands of same-named places must not make opening the
// list quadratic.
inline constexpr int32_t kPickNameComparisonLimit = 50000;
// The drawn objects (kind 267) are never created from a pick control.
inline constexpr int32_t kPickDrawnKind = 267;

// An object of a document as a control may keep it: the pointer is handed
// out only while the document still lists an object of the same type there.
class PickObjectHandle {
 public:
  PickObjectHandle() = default;
  PickObjectHandle(CGlobal* document, IRuntimeObject* object) { Set(document, object); }
  void Set(CGlobal* document, IRuntimeObject* object);
  void Reset() noexcept { *this = PickObjectHandle(); }
  // The object while the document lists it, else null.
  IRuntimeObject* Get() const;
  // What was set, unchecked: only for comparisons, never to be used.
  const void* Key() const noexcept { return m_object; }
  bool IsSet() const noexcept { return m_object != nullptr; }

 private:
  CGlobal* m_document = nullptr;
  IRuntimeObject* m_object = nullptr;
  int32_t m_type = 0;
};
// Whether the document lists the object (drawn, other or remaining).
bool IsObjectInDocument(CGlobal& document, const IRuntimeObject* object);

class CPickControl final : public CComboBase {
 public:
  CPickControl(wxWindow* parent, wxWindowID id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
  ~CPickControl() override;

  // --- messages
  // 0xA40: binds the control to a property of an object of a document.
  // A property the object's collection does not define disables the
  // control.
  void BindProperty(IRuntimeObject* object, int32_t propertyId);
  // 0xA41: the kind's display name (UTF-8) in the command texts; empty
  // restores the collection's name at the next binding.
  void SetKindDisplayName(const std::string& utf8);
  // 0xA42: the referenced object; with resolve, the typed name is resolved
  // first, and a name no object has creates one when creation is allowed.
  IRuntimeObject* GetReferencedObject(bool resolve = false);

  // --- state
  CGlobal* GetDocument() const;
  IRuntimeObject* GetBoundObject() const;
  int32_t GetPropertyId() const noexcept { return m_propertyId; }
  int32_t GetReferencedKind() const noexcept { return m_kind; }
  const std::string& GetKindDisplayName() const noexcept { return m_kindName; }
  bool CanCreate() const noexcept { return m_canCreate; }
  bool IsListFilled() const noexcept { return m_listFilled; }
  // The object the bound value carried with the computed flag (inherited),
  // shown in the underlined italic font while it is the reference.
  IRuntimeObject* GetFlaggedObject() const { return m_flagged.Get(); }
  // The objects this control created that still exist.
  std::vector<IRuntimeObject*> GetCreatedObjects() const;
  // The list is filled anew at the next drop-down.
  void MarkListUnfilled();

  // --- commands (the list's command rows, the keys, the menu)
  void RunNew();
  void RunEdit();
  void RunPick();
  void ClearReference();
  void RunOpenUrl();
  // The text of a command row or menu item: the dictionary item of the key
  // with the kind's display name, and the accelerator with withAccelerator.
  std::u16string CommandText(const char* key, bool withAccelerator) const;

  // --- the combo's operations
  intptr_t SendToParent(CComboEvent& event) override;
  void FillOnDropDown(bool keep) override;
  bool OnKey(int keyCode, bool shift, bool ctrl) override;
  void PrepareCell(int32_t code, GridCellContext& cell) override;

  // Every pick control that exists, oldest first.
  static const std::vector<CPickControl*>& OpenControls();

 private:
  void FillList();
  void MarkAmbiguousRows();
  void ShowReference();
  void SetReference(IRuntimeObject* object, bool notify);
  void ApplyFont(bool typing);
  // Resolves the typed name: an object of that name, or null; `name` gets
  // the typed text when no object has it.
  IRuntimeObject* ResolveTypedName(std::u16string* newName);
  IRuntimeObject* CreateObject(const std::u16string& name);
  void ForgetCreated(IRuntimeObject* object);
  void SelectReferenceRow();
  void OnRowChosen();
  void RemoveUnusedCreations();
  void ReleaseFonts();
  void AddMenuItems(wxMenu& menu);
  std::u16string MenuText(const char* key, const std::string& argument) const;
  void RunNewNamed(const std::u16string& name);
  bool IsReferencedElsewhere(IRuntimeObject* object) const;

  PickObjectHandle m_bound;
  bool m_boundInDocument = false;
  CGlobal* m_document = nullptr;
  int32_t m_propertyId = 0;
  int32_t m_kind = 0;
  std::string m_kindName;
  bool m_kindNameGiven = false;
  PickObjectHandle m_reference;
  PickObjectHandle m_flagged;
  bool m_canCreate = false;
  bool m_listFilled = false;
  bool m_inCommand = false;
  CFaceFonts* m_fonts = nullptr;
  wxFont m_ownFont;
  // What the user typed last, or the reference's name as shown: the text
  // a resolution or a new object takes (the field may show a command row's
  // text while a command runs).
  std::u16string m_typed;
  bool m_typedByUser = false;
  std::vector<PickObjectHandle> m_created;
};

// The classes "Picker", "EditPlace" and "EditSource".
CComboBase* CreatePickControl(wxWindow* parent, int id, uint32_t style, const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize);
