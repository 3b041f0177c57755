/*
 * Moves values both ways between the properties of an object and the controls of a property page.
 * An exchange starts in ExchangeData, which sets up a context and calls the page's DoExchange; the
 * page's shorthands find the control by number and pass it to the free function of the same name,
 * which loads or saves as the context says. A refused value leaves through an exception that
 * ExchangeData turns into a result of 0. Loading also records which property a control shows, in a
 * table the page keeps. The rest lets the user choose objects and adds sources or contacts to
 * records inside an undo transaction.
 */
#include "controls/PropertyBinding.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "controls/Combo.h"
#include "controls/PickControl.h"
#include "controls/ControlServices.h"
#include "controls/ObjectPageLayout.h"
#include "controls/WindowHandle.h"
#include "document/Global.h"
#include "document/base/DocumentServices.h"
#include "document/base/RuntimeObject.h"
#include "document/drawn/DrawObject.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/services/EnumTables.h"
#include "foundation/services/DeveloperReport.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"
#include "objects/individuals/Individual.h"
#include "objects/records/SourceCitations.h"
#include "platform/WinTypes.h"

namespace {

// A computed value (taken from a parent or worked out) shows greyed, so the
// user sees it is not stored with this object.
void SetComputedLook(wxWindow& control, bool computed) {
  // wxNullColour hands the colour back to the control's default, so the grey goes away once the
  // value is no longer a computed one.
  control.SetForegroundColour(computed ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : wxNullColour);
  control.Refresh();
}

bool IsValueComputed(CZarqObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0);
  return value.IsComputed();
}

std::u16string PropertyWideText(CZarqObject& object, int32_t id) {
  return object.GetPropertyText(id).ToWide();
}

int32_t ControlIdOf(const wxWindow& control) { return FromWxId(control.GetId()); }

// A refusal: reported here unless the object reported it or the exchange is
// silent; the exchange ends either way.
[[noreturn]] void Refuse(ExchangeContext& context, wxWindow& control, uint32_t result, int32_t id) {
  // A result with the kResultReported bit set has already been shown to the user, so a second
  // message is left out. The message carries the result, the property and the control number.
  if (!context.IsSilent() && !(result & kResultReported))
    ShowMessage(MB_ICONWARNING, kMsgInternalError2, 131, static_cast<int32_t>(result), id, ControlIdOf(control));
  // Fail throws in both the silent and the spoken case. That is what makes [[noreturn]] true, and
  // why callers need no return after Refuse.
  context.Fail(&control);
}

// A context without an id table is allowed; the binding is then simply not recorded.
void RememberBinding(ExchangeContext& context, const wxWindow& control, uint32_t id) {
  if (context.ids) context.ids->Set(&control, id);
}

// Null when the property has no definition, so callers test the table before walking it.
const EnumEntry* EnumTableOf(CZarqObject& object, int32_t id) {
  const IPropertyDefinition* definition = FindPropertyDefinition(&object, id);
  return definition ? definition->GetEnumTable() : nullptr;
}

// The enumerated value of a property (-1 none).
int32_t EnumValueOf(CZarqObject& object, int32_t id) {
  PropertyValue value;
  object.GetProperty(id, value, 0);
  return object.GetEnumValue(value, id);
}

}  // namespace

// ---------------------------------------------------------------------------

uint32_t ControlPropertyIds::Get(const wxWindow* control) const {
  // Keyed by the window's address; 0 stands for a control that was not recorded.
  const auto found = m_ids.find(control);
  return found == m_ids.end() ? 0 : found->second;
}

// Ends the whole exchange, not just the current field: the exception passes through DoExchange and
// is caught in ExchangeData. The control gets the focus so the user lands on the value to correct;
// a null control or a silent exchange leaves the focus alone.
void ExchangeContext::Fail(wxWindow* control) {
  if (control && !IsSilent()) control->SetFocus();
  throw ExchangeFailure{};
}

// ---------------------------------------------------------------------------
// Binders

void ShowPropertyInControl(CZarqObject& object, wxWindow& control, int32_t id, int32_t flags) {
  // The sign of flags is tested before its bits because a negative number such as -1 has all bits
  // set and would otherwise switch on the computed look and the other options.
  SetWxWindowText(control, PropertyWideText(object, id));
  if (flags >= 0 && (flags & kBindComputedLook)) SetComputedLook(control, IsValueComputed(object, id));
}

// Saving turns the control's text into a text value and lets the object's SetProperty accept or
// refuse it; loading shows the property's text and records the binding. Negative flags load but do
// not save.
void ExchangeControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags) {
  if (context.IsSaving()) {
    if (flags < 0) return;  // display only
    std::u16string text = GetWxWindowText(control);
    if (flags & kBindTrim) {
      // Both ends are found before cutting: for two blanks, "Ann" and a tab, first is 2 and last
      // is 4, so substr(2, 3) gives "Ann". Text of blanks only has no first character and becomes
      // empty; without that test substr would throw.
      const size_t first = text.find_first_not_of(u" \t\r\n");
      const size_t last = text.find_last_not_of(u" \t\r\n");
      text = first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
    }
    TextBuffer packed;
    AppendPackedWide(packed, text.c_str());
    PropertyValue value;
    value.SetText(GetPacked(packed));
    // Noted while the object still holds its old value. The other saving branches in these
    // functions keep the same order, and new ones should too.
    NoteObjectChange(&object);
    const uint32_t result = object.SetProperty(id, value, context.IsSilent() ? 0u : static_cast<uint32_t>(kPropFlagTyped));
    if (result != kPropOk) {
      // A quiet save stops with no message and no focus change; Refuse serves the case where the
      // user is to be told.
      if (context.IsSilent()) context.Fail(nullptr);
      Refuse(context, control, result, id);
    }
  } else {
    // Only a real text control gets the limit of 255 characters; another kind of control given
    // this flag stays as it is.
    if (flags >= 0 && (flags & kBindTextLimit))
      if (auto* edit = dynamic_cast<wxTextCtrl*>(&control)) edit->SetMaxLength(255);
    SetWxWindowText(control, PropertyWideText(object, id));
    // The top bit marks the recorded id without changing its lower bits: id 5 with kBindMarkId is
    // kept as 0x80000005.
    RememberBinding(context, control,
                    static_cast<uint32_t>(id) | (flags >= 0 && (flags & kBindMarkId) ? 0x80000000u : 0u));
  }
  // Runs after loading and after saving alike, since a save may have changed whether the value is
  // computed.
  if (flags >= 0 && (flags & kBindComputedLook) && context.ShowsComputed())
    SetComputedLook(control, IsValueComputed(object, id));
}

// A control that is not a check box is passed over without failing the exchange. The binding is
// recorded in both directions here, not only on loading.
void ExchangeCheckBox(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id) {
  auto* box = dynamic_cast<wxCheckBox*>(&control);
  if (!box) return;
  if (context.IsSaving()) {
    NoteObjectChange(&object);
    const uint32_t result = object.SetPropertyBool(id, box->GetValue());
    if (result != kPropOk) Refuse(context, control, result, id);
  } else {
    box->SetValue(object.GetPropertyBool(id));
  }
  RememberBinding(context, control, static_cast<uint32_t>(id));
}

void ExchangeListIndex(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id) {
  // Equal list words in the context switch this exchange off in both directions, and no binding is
  // recorded either.
  if (context.listWord1 == context.listWord2) return;
  auto* items = dynamic_cast<wxItemContainer*>(&control);
  if (!items) return;
  if (context.IsSaving()) {
    const int index = items->GetSelection();
    // With no row selected nothing is written, so the property keeps its value instead of
    // receiving -1.
    if (index == wxNOT_FOUND) return;
    NoteObjectChange(&object);
    const uint32_t result = object.SetPropertyEnumIndex(id, index);
    if (result != kPropOk) Refuse(context, control, result, id);
    return;
  }
  // Filled only while empty, so a second load does not double the rows. A zero key ends the table,
  // and rows without text are left out.
  if (items->IsEmpty())
    if (const EnumEntry* table = EnumTableOf(object, id))
      for (const EnumEntry* row = table; row->key; ++row)
        if (row->text) items->Append(wxString::FromUTF8(EnumDisplayText(*row, table)));
  const int32_t index = object.GetPropertyIndex(id);
  // An index outside the list leaves the selection as it was.
  if (index >= 0 && static_cast<unsigned>(index) < items->GetCount()) items->SetSelection(index);
  RememberBinding(context, control, static_cast<uint32_t>(id));
}

// Serves the program's own combo and plain wx item controls. What counts is the data attached to
// an item, not its position: choosing the third item with data 7 saves 7. The flags are a plain
// set of bits here; the display-only meaning of a negative value belongs to ExchangeControl.
void ExchangeCombo(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags) {
  CComboBase* own = CComboBase::FromHandle(ToHandle(&control));
  auto* items = own ? nullptr : dynamic_cast<wxItemContainer*>(&control);
  if (!own && !items) return;
  if (context.IsSaving()) {
    intptr_t data = 0;
    if (own) {
      const int32_t at = own->GetCurSel();
      // No selection means no write, so the stored value survives a combo that could not show it.
      if (at < 0) return;
      data = static_cast<intptr_t>(own->GetItemData(at));
    } else {
      const int at = items->GetSelection();
      if (at == wxNOT_FOUND) return;
      data = reinterpret_cast<intptr_t>(items->GetClientData(static_cast<unsigned>(at)));
    }
    NoteObjectChange(&object);
    const uint32_t result = object.SetPropertyEnumIndex(id, static_cast<int32_t>(data));
    if (result != kPropOk) Refuse(context, control, result, id);
  } else {
    const int32_t current = EnumValueOf(object, id);
    const bool empty = own ? own->GetCount() == 0 : items->IsEmpty();
    if (empty) {
      const EnumEntry* table = EnumTableOf(object, id);
      // The open-enum flag wins and gives mode 2; otherwise bit 21 of the flags is the mode, so
      // 0x200000 gives 1 and a clear bit gives 0.
      const int32_t mode = (flags & kBindOpenEnum) ? 2 : ((flags >> 21) & 1);
      if (table) FillComboFromEnumWithOption(ToHandle(&control), table, current, mode);
    }
    // Select the item whose data is the value.
    if (own) {
      // The search does not stop at a hit, so of two items with the same data the later one ends
      // up selected. A value that no item carries leaves the selection alone.
      for (int32_t i = 0; i < own->GetCount(); ++i)
        if (static_cast<int32_t>(own->GetItemData(i)) == current) own->SetCurSel(i);
    } else {
      for (unsigned i = 0; i < items->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(items->GetClientData(i)) == current) items->SetSelection(static_cast<int>(i));
    }
    RememberBinding(context, control, static_cast<uint32_t>(id));
  }
  if ((flags & kBindComputedLook) && context.ShowsComputed()) SetComputedLook(control, IsValueComputed(object, id));
}

// Does its work only in an exchange that both saves and validates. It writes nothing itself, so a
// page calls it before the exchange that stores the same control if a refused text is not to reach
// the object.
void ValidateRequiredText(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t typeCode,
                          uint32_t messageId, int32_t uniqueId) {
  if (!context.IsValidating() || !context.IsSaving()) return;
  std::u16string text = GetWxWindowText(control);
  const size_t first = text.find_first_not_of(u" \t");
  // Spaces and tabs do not count as a value: a field holding only these is refused like an empty
  // one.
  if (first == std::u16string::npos) {
    if (!context.IsSilent()) ShowMessage(MB_ICONWARNING, kMsgValueEmpty, 0);
    context.Fail(&control);
  }
  CGlobal* document = object.GetOwnerDocument();
  // A uniqueId of 0 asks only that the field be filled in; an object without a document has
  // nothing to be compared with.
  if (!uniqueId || !document) return;
  TextBuffer packed;
  AppendPackedWide(packed, text.c_str());
  if (document->FindByPropertyText(typeCode, uniqueId, GetPacked(packed), &object)) {
    if (!context.IsSilent()) ShowMessage(MB_ICONWARNING, messageId, 17, text.c_str());
    context.Fail(&control);
  }
}

// The picker's client data serves as the mark that the user chose a colour: null after a load, the
// picker's own address after a change. Other code must therefore not keep anything in the client
// data of a picker bound here.
void ExchangeColor(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, uint32_t defaultColor) {
  auto* picker = dynamic_cast<wxColourPickerCtrl*>(&control);
  if (!picker) return;
  if (context.IsSaving()) {
    // Only a colour the user chose is written: the picker cannot show a
    // transparent or automatic colour, and writing back what it shows
    // instead would turn such a colour black untouched.
    if (!picker->GetClientData()) return;
    const wxColour colour = picker->GetColour();
    PropertyValue value;
    value.SetColor(static_cast<uint32_t>(colour.GetRGB()));
    NoteObjectChange(&object);
    const uint32_t result = object.SetProperty(id, value, 0);
    if (result != kPropOk) Refuse(context, control, result, id);
  } else {
    // The default is set first and then replaced if the property really holds a colour, so it
    // stays visible for values of another kind. A default of 0 means none was given. The mask
    // keeps the three colour bytes: 0x020000FF becomes 0x0000FF, red in wx's order.
    if (defaultColor) picker->SetColour(wxColour(static_cast<unsigned long>(defaultColor & 0xFFFFFF)));
    PropertyValue value;
    object.GetProperty(id, value, 0);
    uint32_t colour = 0;
    if (value.IsKind(kPvColor) && value.ToColor(colour) == kPropOk)
      picker->SetColour(wxColour(static_cast<unsigned long>(colour & 0xFFFFFF)));
    // The handler is attached on the first load only, which the id table tells. This test has to
    // come before RememberBinding below, or the control would already count as known and never get
    // its handler.
    if (!context.ids || !context.ids->Has(&control)) {
      picker->Bind(wxEVT_COLOURPICKER_CHANGED, [picker](wxColourPickerEvent& event) {
        picker->SetClientData(picker);
        event.Skip();
      });
    }
    // Cleared after the colours are set, so a load by itself never counts as a choice of the user.
    picker->SetClientData(nullptr);
    RememberBinding(context, control, static_cast<uint32_t>(id));
  }
}

// Loading only binds the picker to the object and the property. Saving asks the picker for its
// object and writes it only if it differs from what is stored, so an untouched picker causes no
// change note.
void ExchangePicker(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id) {
  auto* picker = dynamic_cast<CPickControl*>(&control);
  if (!picker) return;
  if (!context.IsSaving()) {
    picker->BindProperty(&object, id);
    RememberBinding(context, control, static_cast<uint32_t>(id));
    return;
  }
  if (picker->GetBoundObject() != &object || picker->GetPropertyId() != id) return;  // bound elsewhere
  IRuntimeObject* chosen = picker->GetReferencedObject(!context.IsSilent());
  // What the object inherits from its parent stays inherited.
  if (chosen && chosen == picker->GetFlaggedObject()) return;
  PropertyValue stored;
  object.GetProperty(id, stored, 0);
  // An object's own reference A with A chosen again is left alone, and so is a computed one with
  // nothing chosen. A computed A with B chosen is written as the object's own value, and an own A
  // with nothing chosen is written as null.
  if (!stored.IsComputed() && stored.GetObject() == chosen) return;
  if (stored.IsComputed() && !chosen) return;
  PropertyValue value;
  value.SetObject(chosen);
  NoteObjectChange(&object);
  const uint32_t flags = context.IsSilent() ? 0u : static_cast<uint32_t>(kPropFlagTyped);
  uint32_t result = object.SetProperty(id, value, flags);
  if (result == kPropWrongType) {
    // A reference kept in a list of its kind takes the object as a list of
    // one (or none).
    PtrArray one;
    // The array is declared before the list value that refers to it and so outlives it. With
    // nothing chosen the value is passed on as constructed, without a list.
    if (chosen) one.Add(chosen);
    PropertyValue list;
    if (chosen) list.SetList(&one);
    result = object.SetProperty(id, list, flags);
  }
  if (result != kPropOk) {
    if (context.IsSilent()) context.Fail(nullptr);
    Refuse(context, control, result, id);
  }
}

// Positions count from 0. Of 3 entries, position 0 disables the first arrow and position 2 the
// second; with a count of 0 and position 0 both are off, since 0 >= -1. Either arrow may be null.
void UpdateScrollArrows(wxWindow* up, wxWindow* down, int32_t position, int32_t count) {
  if (up) up->Enable(true);
  if (down) down->Enable(true);
  if (up && position <= 0) up->Enable(false);
  // With nothing to step through the second arrow must not lead past the
  // end either.
  if (down && position >= count - 1) down->Enable(false);
}

// ---------------------------------------------------------------------------
// CObjectPropertyPage

CObjectPropertyPage::CObjectPropertyPage(void* view, CZarqObject& object, uint32_t templateId)
    : CPropertyPageBase(templateId), m_view(view), m_object(&object) {}

CObjectPropertyPage::~CObjectPropertyPage() = default;

// Gives 0 both for a missing control and for one not bound. The id comes back as recorded, so a
// caller comparing it with a plain id must allow for the kBindMarkId top bit.
uint32_t CObjectPropertyPage::GetControlProperty(int32_t controlId) const {
  wxWindow* control = GetItem(controlId);
  return control ? m_ids.Get(control) : 0;
}

int CObjectPropertyPage::ExchangeData(uint32_t mode) {
  // Filling a control can send change events whose handlers ask for an exchange again. Such a
  // nested call moves nothing and reports success, so the outer exchange goes on undisturbed.
  if (m_exchange) return 1;
  ExchangeContext context;
  context.mode = mode;
  context.dialog = this;
  context.ids = &m_ids;
  // Points to a local variable, so it must be cleared before this function returns. While it is
  // set, the shorthands called from DoExchange work with this context.
  m_exchange = &context;
  bool ok = false;
  try {
    DoExchange(context);
    ok = true;
  } catch (const ExchangeFailure&) {
    ok = false;
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler has to stand before the general one to
    // be reached.
    ShowMessage(MB_ICONWARNING, kMsgInternalError2, 131, 14, 0, 0);
  } catch (const std::exception& e) {
    ReportDeveloperError((std::string("A property page could not exchange its values: ") + e.what()).c_str());
    if (!context.IsSilent()) AppMessageBox(MB_ICONWARNING, Utf8ToU16(e.what()));
  }
  m_exchange = nullptr;
  return ok ? 1 : 0;
}

// Redraws even after a failed save: fields are written one by one, so those before the refused one
// have already changed the object.
bool CObjectPropertyPage::SaveDataQuiet() {
  const bool ok = ExchangeData(kExchangeSaveQuiet) != 0;
  RedrawObject();
  return ok;
}

ExchangeContext& CObjectPropertyPage::Context() {
  // Outside an exchange the shorthands load (the page shows the object).
  static thread_local ExchangeContext idle;
  // Inside an exchange the running context is used, so its mode holds for all the shorthands.
  // Outside, one idle context per thread is shared by the pages and reset at each call; do not
  // keep the reference.
  if (m_exchange) return *m_exchange;
  idle = ExchangeContext{};
  idle.dialog = this;
  idle.ids = &m_ids;
  return idle;
}

// A missing control or a page without a bound object is skipped quietly, here and in the
// shorthands below. The leading :: is needed: without it the name would find this member and not
// the free function.
void CObjectPropertyPage::ExchangeControl(int32_t controlId, int32_t id, int32_t flags) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ::ExchangeControl(Context(), *object, *control, id, flags);
}
void CObjectPropertyPage::ShowPropertyInDlgItem(int32_t controlId, int32_t id) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ShowPropertyInControl(*object, *control, id, 0);
}
void CObjectPropertyPage::ExchangeCheckBox(int32_t controlId, int32_t id) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ::ExchangeCheckBox(Context(), *object, *control, id);
}
void CObjectPropertyPage::ExchangeListIndex(int32_t controlId, int32_t id) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ::ExchangeListIndex(Context(), *object, *control, id);
}
void CObjectPropertyPage::ExchangeCombo(int32_t controlId, int32_t id, int32_t flags) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ::ExchangeCombo(Context(), *object, *control, id, flags);
}
void CObjectPropertyPage::ExchangeColor(int32_t controlId, int32_t id, uint32_t defaultColor) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object)
    ::ExchangeColor(Context(), *object, *control, id, defaultColor);
}
void CObjectPropertyPage::ExchangePicker(int32_t controlId, int32_t id) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object) ::ExchangePicker(Context(), *object, *control, id);
}
void CObjectPropertyPage::BindFields(std::span<const FieldBind> rows) {
  if (CZarqObject* object = GetBoundObject()) ::BindFields(Context(), *object, *this, rows);
}
void CObjectPropertyPage::ValidateRequiredText(int32_t controlId, int32_t typeCode, uint32_t messageId,
                                               int32_t uniqueId) {
  CZarqObject* object = GetBoundObject();
  if (wxWindow* control = GetItem(controlId); control && object)
    ::ValidateRequiredText(Context(), *object, *control, typeCode, messageId, uniqueId);
}

// May run more than once: m_bound keeps the page from attaching its handler twice, while the
// values are loaded each time.
bool CObjectPropertyPage::OnInitDialog() {
  OnInitDialogTranslated();
  if (!m_bound && GetSheet()) {
    m_bound = true;
    GetSheet()->GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CObjectPropertyPage::OnPageChanging, this);
  }
  LoadData();
  return true;
}

// Pages of the sheet attach this handler to the same book control, so the event is skipped first
// to let the others see it. Only the page being left acts on it: if OnKillActive refuses, the veto
// keeps the user there. A read-only page can always be left.
void CObjectPropertyPage::OnPageChanging(wxBookCtrlEvent& event) {
  event.Skip();
  wxBookCtrlBase* book = GetSheet() ? GetSheet()->GetBookCtrl() : nullptr;
  if (!book || event.GetOldSelection() == wxNOT_FOUND) return;
  if (book->GetPage(static_cast<size_t>(event.GetOldSelection())) != this) return;
  if (!IsReadOnly() && !OnKillActive()) event.Veto();
}

// A read-only page has nothing to save and counts as applied.
bool CObjectPropertyPage::OnApply() { return IsReadOnly() || SaveData(); }

// The list gets the collected objects and the control their names, with the object as client data.
// After sorting, a row's number no longer matches the list's index, so use the client data to get
// from a row to its object. Rows are added to those already in the control. The top bit of the
// type code is dropped before collecting.
void CObjectPropertyPage::FillObjectList(int32_t controlId, int32_t typeCode, PtrArray& list, bool sorted) {
  list.RemoveAll();
  CGlobal* document = m_object->GetOwnerDocument();
  auto* items = dynamic_cast<wxItemContainer*>(GetItem(controlId));
  if (!document || !items) return;
  wxBusyCursor wait;
  document->CollectObjectsOfType(typeCode & 0x7FFFFFFF, list);
  std::vector<std::pair<std::string, void*>> named;
  // The array holds IRuntimeObject pointers as void*, so the cast must go back to that type first;
  // going straight to another class could give a wrong address.
  for (void* item : list) {
    auto* object = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    if (object) named.emplace_back(object->GetDisplayName(), item);
  }
  // Compares the UTF-8 bytes, so "Zoe" comes before "adam"; objects with equal names keep the
  // order in which they were collected.
  if (sorted)
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, item] : named) items->Append(wxString::FromUTF8(name), item);
}

// Moves the object to the next free number, up or down, and sets it at once instead of waiting for
// the page to be saved. With 12 in the field and 13 and 14 taken, stepping up gives 15.
void CObjectPropertyPage::StepIdNumber(bool up) {
  constexpr int32_t kIdControl = 1007;
  CZarqObject* object = GetBoundObject();
  CGlobal* document = object ? object->GetOwnerDocument() : nullptr;
  if (!object || !GetItem(kIdControl)) return;
  std::string text = U16ToUtf8(GetWxWindowText(*GetItem(kIdControl)));
  uint32_t number = 0;
  // Only the digits are read, whatever stands around them: "I12" gives 12, and a field without
  // digits gives 0.
  for (char c : text)
    if (c >= '0' && c <= '9') number = number * 10 + static_cast<uint32_t>(c - '0');
  PtrArray same;
  if (document) document->CollectObjectsOfType(object->GetTypeCode(), same);
  auto used = [&](uint32_t n) {
    for (void* item : same) {
      auto* other = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
      if (other && other != object && other->GetIdNumber() == n) return true;
    }
    return false;
  };
  uint32_t next = number;
  do {
    // Stepping down ends at 1: from 3, with 2 and 1 both taken, the function returns without
    // changing anything.
    if (up) ++next;
    else if (next > 1) --next;
    else return;
  } while (used(next));
  NoteObjectChange(object);
  object->SetIdNumber(next);
  // Shows the number as the object itself writes it, replacing the text the digits were read from.
  ShowPropertyInDlgItem(kIdControl, kPropId);
  RedrawObject();
}

// The cast gives null for records that are not drawn and for a page without an object, and then
// nothing happens.
void CObjectPropertyPage::RedrawObject() {
  if (auto* drawn = dynamic_cast<CDrawObject*>(GetBoundObject())) drawn->RedrawAfterChange();
}

bool CObjectPropertyPage::SaveAndRedraw() {
  const bool ok = SaveData();
  RedrawObject();
  return ok;
}

// ---------------------------------------------------------------------------
// Choosing objects

namespace {

// The replaceable chooser; while null, PickObjects falls back on PlainPickObjects.
PickObjectsFunc g_pick = nullptr;

// The names are taken from the sorted offers in the same order, so a row number from the dialog is
// an index into offered. OK with nothing ticked returns false, just like Cancel.
bool PlainPickObjects(wxWindow* parent, CGlobal& document, int32_t typeCode, const PtrArray& exclude, PtrArray& chosen) {
  PtrArray all;
  document.CollectObjectsOfType(typeCode, all);
  std::vector<std::pair<std::string, IRuntimeObject*>> offered;
  for (void* item : all) {
    auto* object = dynamic_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    if (object && exclude.Find(item) < 0) offered.emplace_back(object->GetDisplayName(), object);
  }
  std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  wxArrayString names;
  for (const auto& entry : offered) names.Add(wxString::FromUTF8(entry.first));
  const char* kind = GetPropertyCatalogue() ? GetPropertyCatalogue()->GetKindDisplayName(typeCode) : "";
  wxMultiChoiceDialog dialog(parent, wxString::FromUTF8(kind), wxString::FromUTF8(kind), names);
  if (dialog.ShowModal() != wxID_OK) return false;
  for (int index : dialog.GetSelections())
    if (index >= 0 && static_cast<size_t>(index) < offered.size()) chosen.Add(offered[static_cast<size_t>(index)].second);
  return !chosen.IsEmpty();
}

// The flags of document and view are joined, so read-only in either one forbids the edit. Without
// a view the document alone decides.
bool MayEdit(CGlobal& document, IDocumentView* view) {
  const uint32_t flags = document.GetViewFlags() | (view ? view->GetViewFlags() : 0);
  return !(flags & kViewReadOnly);
}

}  // namespace

// Returns the former function so that a caller can put it back; passing null restores the plain
// dialog.
PickObjectsFunc SetPickObjectsFunc(PickObjectsFunc func) { return std::exchange(g_pick, func); }

bool PickObjects(wxWindow* parent, CGlobal& document, int32_t typeCode, const PtrArray& exclude, PtrArray& chosen) {
  // Emptied here because a chooser only adds: after a cancel the caller must not find earlier
  // entries.
  chosen.RemoveAll();
  return (g_pick ? g_pick : &PlainPickObjects)(parent, document, typeCode, exclude, chosen);
}

// The choice is made before the transaction begins, so a cancel leaves nothing in the undo
// history. Sources the object already has are not offered.
bool AddSourcesToObject(wxWindow* parent, CGlobal& document, IDocumentView* view, CZarqObject& object) {
  if (!MayEdit(document, view)) return false;
  PtrArray have;
  object.GetPropertyList(kPropSources, have);
  PtrArray chosen;
  if (!PickObjects(parent, document, kTypeSourceCitation, have, chosen)) return false;
  UndoHistory& history = document.History();
  history.BeginTransactionById(kUndoAddSources);
  // The object is noted inside the transaction and before the sources are added, so undo has the
  // earlier state to return to.
  history.NoteChange(&object);
  PtrArray one;
  one.Add(&object);
  const int32_t changed = AddSourcesToObjectsOfType(one, 0, chosen);
  history.EndTransaction(view ? view->GetUndoView() : nullptr);
  if (changed) document.SetModified();
  return changed > 0;
}

// Works on the individuals in the selection and ignores other objects and null entries. The
// chooser excludes no contacts, since one that an individual already has may still be new to
// another.
bool AddContactsToSelection(wxWindow* parent, CGlobal& document, IDocumentView* view, const PtrArray& selection) {
  if (!MayEdit(document, view)) return false;
  PtrArray individuals;
  for (void* item : selection)
    if (item && static_cast<IRuntimeObject*>(item)->GetTypeCode() == kTypeIndividual) individuals.Add(item);
  if (individuals.IsEmpty()) return false;
  PtrArray chosen;
  if (!PickObjects(parent, document, kTypeContact, PtrArray(), chosen)) return false;
  UndoHistory& history = document.History();
  history.BeginTransactionById(kUndoAddContacts);
  int32_t changed = 0;
  for (void* item : individuals) {
    auto* individual = static_cast<CZarqObject*>(static_cast<IRuntimeObject*>(item));
    PtrArray contacts;
    individual->GetPropertyList(Props::Individual::kContacts, contacts);
    const int32_t before = contacts.GetCount();
    // Merges without duplicates: an individual with A and B, given B and C, ends with A, B and C.
    // One that already has all the chosen contacts is passed over below, neither noted nor
    // counted.
    for (void* contact : chosen)
      if (contacts.Find(contact) < 0) contacts.Add(contact);
    if (contacts.GetCount() == before) continue;
    history.NoteChange(individual);
    if (individual->SetPropertyList(Props::Individual::kContacts, contacts) == kPropOk) ++changed;
  }
  history.EndTransaction(view ? view->GetUndoView() : nullptr);
  if (changed) document.SetModified();
  return changed > 0;
}

// ---------------------------------------------------------------------------
// Field tables

void BindControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags) {
  ExchangeControl(context, object, control, id, flags);
}
void BindCombo(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id, int32_t flags) {
  ExchangeCombo(context, object, control, id, flags);
}
void BindCheckBox(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id) {
  ExchangeCheckBox(context, object, control, id);
}
// Despite the name this leads to the object picker, not to ExchangeListIndex.
void BindListIndexEx(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id) {
  ExchangePicker(context, object, control, id);
}
// Handles colours: the control must be a colour picker, or nothing is exchanged.
void BindValueControl(ExchangeContext& context, CZarqObject& object, wxWindow& control, int32_t id,
                      uint32_t defaultColor) {
  ExchangeColor(context, object, control, id, defaultColor);
}

// Rows are worked through in table order. When saving, a refused row ends the exchange by
// exception, so earlier rows stay written and later ones are not reached. A row whose control is
// not on the page is skipped.
void BindFields(ExchangeContext& context, CZarqObject& object, wxWindow& page, std::span<const FieldBind> rows) {
  for (const FieldBind& row : rows) {
    wxWindow* control = page.FindWindow(row.controlId);
    if (!control) continue;
    switch (row.binding) {
      case FieldBinding::kControl: BindControl(context, object, *control, row.propertyId, row.flags); break;
      case FieldBinding::kCombo: BindCombo(context, object, *control, row.propertyId, row.flags); break;
      case FieldBinding::kChangedCombo:
        objectpages::ExchangeChangedChoice(context, object, control, row.propertyId, row.flags);
        break;
      case FieldBinding::kCheckBox: BindCheckBox(context, object, *control, row.propertyId); break;
      case FieldBinding::kListIndexEx: BindListIndexEx(context, object, *control, row.propertyId); break;
      // For a colour row the flags field holds the default colour, not binding flags.
      case FieldBinding::kValueControl:
        BindValueControl(context, object, *control, row.propertyId, static_cast<uint32_t>(row.flags));
        break;
      case FieldBinding::kStyleCombo: objectpages::ExchangeStyleCombo(context, object, control, row.propertyId); break;
      // Nothing is exchanged here for such a row; a page that lists one must handle the control
      // itself.
      case FieldBinding::kByPage: break;
      // Display only: the value is shown on loading, and a save passes the row by.
      case FieldBinding::kShown:
        if (!context.IsSaving()) ShowPropertyInControl(object, *control, row.propertyId, row.flags);
        break;
    }
  }
}
