/*
 * Reads typed text as dates and spans, rewrites it in normal form and keeps a start, an end and a
 * duration in step. When a field loses the focus, its own text is reformatted first; then the
 * group parses its fields afresh and writes a missing value or a duration that disagrees. The
 * group's m_derived, the slot it filled last, limits what it may fill next. BindDateFields creates
 * the group and moves values between the fields and the object. A settings change needs
 * ReformatOpenDateFields(false) before it and (true) after it, working through the list of live
 * fields.
 */
#include "controls/DateFields.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <string>

#include "controls/ControlServices.h"
#include "controls/DialogBase.h"
#include "controls/Fonts.h"
#include "controls/WindowHandle.h"
#include "controls/PropertyBinding.h"
#include "document/base/RuntimeObject.h"
#include "document/editing/UndoHistory.h"
#include "document/values/PropertyValue.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/services/Messages.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "platform/WinTypes.h"

namespace {

// Holds plain pointers and owns none of them: the constructor of a field adds it and the
// destructor takes it out. The list is made on the first call, so it exists before any field can
// use it.
PtrArray& OpenFields() {
  static PtrArray fields;
  return fields;
}

// Strips spaces, tabs and line ends only; a text of nothing else gives an empty one. For two
// blanks, "30y" and a blank, first is 2 and last is 4, so 4 - 2 + 1 = 3 characters are kept.
std::u16string Trimmed(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Parses a text as a date or a span; texts over the kind's limit never
// parse (nothing the user typed is cut to make it fit).
bool ParseAs(DateFieldKind kind, const std::u16string& text, DateValue& out) {
  // Cleared before any test, so a text refused for its length leaves an empty value. An empty text
  // counts as parsed; callers that need a real value must test IsEmpty as well.
  out.Clear();
  if (text.empty()) return true;
  if (kind == DateFieldKind::kSpan) {
    // The limit itself still passes: 32 characters go to the parser, 33 do not.
    if (text.size() > kDateFieldMaxSpan) return false;
    return out.ParseSpan(text);
  }
  if (text.size() > kDateFieldMaxDate) return false;
  return out.Parse(text);
}

std::u16string FormatAs(DateFieldKind kind, DateValue value) {
  // Works on a copy, so the caller's value keeps its mark while the text is formed without it.
  value.flags &= ~DateValue::kComputed;
  std::u16string out;
  if (value.IsEmpty()) return out;
  if (kind == DateFieldKind::kSpan) value.FormatSpan(out);
  else value.FormatInCalendar(out);
  return out;
}

// Two spans are the same when they read the same; the derived mark and the
// parts that are 0 do not count ("30" and "30y 0m 0d").
bool SameSpan(DateValue a, DateValue b) { return FormatAs(DateFieldKind::kSpan, a) == FormatAs(DateFieldKind::kSpan, b); }

// Asks the top-level window too, because a dialog can already be going while the field itself is
// not yet marked as being deleted.
bool IsWindowClosing(const wxWindow& window) {
  if (window.IsBeingDeleted()) return true;
  const wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(&window));
  return top && top->IsBeingDeleted();
}

// Takes any window with a text, not just a CDateField. A text that does not parse stays untouched
// and gives false; an empty or blank one stays untouched too but gives true.
bool ReformatField(wxWindow* window, DateFieldKind kind) {
  if (!window) return false;
  const std::u16string text = Trimmed(GetWxWindowText(*window));
  DateValue value;
  if (!ParseAs(kind, text, value)) return false;
  if (value.IsEmpty()) return true;
  const std::u16string shown = FormatAs(kind, value);
  // Compared with the untrimmed text, so blanks around an otherwise normal date are removed, while
  // a text already in normal form is not set again.
  if (shown != GetWxWindowText(*window)) SetWxWindowText(*window, shown);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The field

CDateField::CDateField(wxWindow* parent, wxWindowID id, DateFieldKind kind, long style, const wxPoint& position,
                       const wxSize& size)
    : CEditW(parent, id, style & ~wxTE_MULTILINE, position, size), m_kind(kind) {
  OpenFields().Add(this);
  Bind(wxEVT_CHAR, &CDateField::OnChar, this);
  Bind(wxEVT_KILL_FOCUS, &CDateField::OnKillFocus, this);
  Bind(EVT_EDITW_CONTEXT_MENU, &CDateField::OnContextMenuOffered, this);
  Bind(EVT_EDITW_COMMAND, &CDateField::OnFieldCommand, this);
}

// The group is shared and can outlive this field, so its slot must be emptied here or the other
// fields would reach a dead pointer through it. m_group is released only after this body, so the
// group still exists for the call.
CDateField::~CDateField() {
  const int32_t at = OpenFields().Find(this);
  if (at >= 0) OpenFields().RemoveAt(at);
  if (m_group) m_group->Forget(this);
}

std::u16string CDateField::TrimmedText() const { return Trimmed(GetTextW()); }

bool CDateField::ParseText(DateValue& out) const { return ParseAs(m_kind, TrimmedText(), out); }

bool CDateField::RefreshValidity() {
  DateValue ignored;
  m_valid = ParseText(ignored);
  if (!m_valid) {
    // A COLORREF keeps red in the lowest byte: 0xF0C8FF gives red 0xFF (255), green 0xC8 (200) and
    // blue 0xF0 (240).
    const uint32_t c = kDateFieldInvalidColour;
    SetBackgroundColour(wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  } else if (!IsEditable()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  } else {
    // The null colour gives the control its default background back, which removes an earlier
    // invalid or read-only colour.
    SetBackgroundColour(wxNullColour);
  }
  Refresh();
  return m_valid;
}

// The rewriting comes first because Complete works from the texts. Complete also refreshes the
// colour of the group's fields, so only a field without a group has to do that itself.
void CDateField::OnLeave() {
  if (IsSpanField()) ReformatSpanField(this);
  else ReformatDateField(this);
  if (m_group) m_group->Complete();
  else RefreshValidity();
}

void CDateField::ClearGroup() {
  if (m_group) {
    m_group->Clear(this);
    return;
  }
  SetTextW(u"");
  RefreshValidity();
}

// The value may point into `storage`, so the caller must keep the storage alive for as long as it
// uses the value.
void CDateField::ReadValue(PropertyValue& value, DateFieldBytes& storage) const {
  const std::u16string text = TrimmedText();
  value.Clear();
  if (text.empty()) return;
  DateValue parsed;
  if (ParseAs(m_kind, text, parsed)) {
    parsed.flags &= ~DateValue::kComputed;
    if (parsed.Encode(storage.bytes) > 0) {
      value.SetCompactDateRef(storage.bytes);
      // Must follow SetCompactDateRef: the same bytes are first set as a date and then given the
      // kind of a span.
      if (IsSpanField()) value.SetKindWord(kPvCompactAgeRef);
      return;
    }
  }
  // Kept as the user typed it.
  TextBuffer packed;
  // Reached by a text that does not parse and also by a parsed value for which Encode reports no
  // bytes.
  AppendPackedWide(packed, text.c_str());
  value.SetPooledText(GetPacked(packed));
}

// An empty or unparsable text is not remembered, so ShowRememberedValue later leaves it exactly as
// it stands.
void CDateField::RememberValueForChange() {
  m_remembered = ParseText(m_rememberedValue) && !m_rememberedValue.IsEmpty();
}

// The flag is dropped at once, so a remembered value is shown a single time. Setting the text here
// does not pass through NoteTyped, so the group's derived slot survives a settings change.
void CDateField::ShowRememberedValue() {
  if (!m_remembered) return;
  m_remembered = false;
  SetTextW(FormatAs(m_kind, m_rememberedValue));
  RefreshValidity();
}

void CDateField::OnChar(wxKeyEvent& event) {
  event.Skip();
  const int key = event.GetKeyCode();
  // AltGr reports as Ctrl and Alt together on Windows. Leaving Alt out makes AltGr+A count as
  // typing a character and not as "select all".
  const bool ctrl = event.ControlDown() && !event.AltDown();
  // Moving on, selecting or copying leaves the value as it is.
  if (key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE ||
      key == WXK_CONTROL_A || key == WXK_CONTROL_C ||
      (ctrl && (key == 'A' || key == 'a' || key == 'C' || key == 'c')))
    return;
  if (m_group) m_group->NoteTyped(this);
}

// In a closing window the group must not write into sibling fields that may be on their way out.
// The event is skipped first because the native control needs to see the loss of focus as well.
void CDateField::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  if (IsWindowClosing(*this)) return;
  OnLeave();
}

// The event carries a pointer to the menu pointer; the items are appended to that menu, which
// stays with the sender.
void CDateField::OnContextMenuOffered(wxCommandEvent& event) {
  auto** offered = static_cast<wxMenu**>(event.GetClientData());
  if (!offered || !*offered) return;
  wxMenu& menu = **offered;
  menu.AppendSeparator();
  for (const DateMenuItem& item : BuildDateMenu()) {
    // An id of 0 stands for a separator.
    if (item.id == 0) {
      menu.AppendSeparator();
      continue;
    }
    // A span has no calendar: it offers the clearing alone.
    if (IsSpanField() && item.id != kDateCmdClear) continue;
    const wxString text = ToWxString(item.text ? std::u16string(item.text) : std::u16string());
    if (item.id == kDateCmdClear) {
      menu.Append(item.id, text)->Enable(IsEditable());
      // Stops here so that separators after the clearing item do not end up at the foot of a
      // span's menu.
      if (IsSpanField()) break;
    } else {
      menu.AppendCheckItem(item.id, text)->Check(item.checked);
    }
  }
}

// A clear is consumed even when the field is read-only and nothing happens. Commands outside the
// clearing, calendar, language and locale ids are skipped on to other handlers.
void CDateField::OnFieldCommand(wxCommandEvent& event) {
  const int command = event.GetInt();
  if (command == kDateCmdClear) {
    if (IsEditable()) ClearGroup();
    return;
  }
  if ((command >= kDateCmdCalendarFirst && command <= kDateCmdCalendarLast) ||
      (command >= kDateCmdLanguageFirst && command <= kDateCmdLanguageLast) || command == kDateCmdLocaleFormat) {
    SelectDateSetting(command);
    return;
  }
  event.Skip();
}

// ---------------------------------------------------------------------------
// The group

CDateFieldGroup::CDateFieldGroup(CDateField* start, CDateField* end, CDateField* duration)
    : m_fields{start, end, duration} {}

// The test for null matters: slots can be empty, and a null field would otherwise match the first
// empty one.
int CDateFieldGroup::SlotOf(const CDateField* field) const {
  for (int slot = 0; slot < 3; ++slot)
    if (field && m_fields[slot] == field) return slot;
  return kNone;
}

void CDateFieldGroup::Forget(CDateField* field) {
  const int slot = SlotOf(field);
  if (slot == kNone) return;
  m_fields[slot] = nullptr;
  if (m_derived == slot) m_derived = kNone;
}

// Takes one step at most. Example: start and duration are given, so the end is written and
// m_derived becomes kEnd. If the user then changes the start, all three are filled, the difference
// no longer reads like the duration, and the duration is rewritten and becomes the derived one;
// the end stays.
bool CDateFieldGroup::Complete() {
  DateValue v[3];
  bool valid = true;
  for (int slot = 0; slot < 3; ++slot) {
    CDateField* field = m_fields[slot];
    if (!field) continue;
    // Does not stop at the first bad text, so the other fields get their colour refreshed too.
    if (!field->RefreshValidity()) valid = false;
    else field->ParseText(v[slot]);
    if (slot == m_derived && !v[slot].IsEmpty()) v[slot].flags |= DateValue::kComputed;
  }
  if (!valid) return false;
  const DateValue& start = v[kStart];
  const DateValue& end = v[kEnd];
  const DateValue& duration = v[kDuration];
  if (!duration.IsEmpty()) {
    if (end.IsEmpty()) {
      // An end is filled only if no other slot is derived. With a derived duration, a user who
      // empties the end would otherwise see the old end return at once, computed from a duration
      // that came from it.
      if (!start.IsEmpty() && m_fields[kEnd] && (m_derived == kNone || m_derived == kEnd)) {
        DateValue filled = start;
        filled.flags &= ~DateValue::kComputed;
        if (filled.AddDateValueSpan(duration)) {
          Write(kEnd, filled);
          m_derived = kEnd;
          RefreshFonts();
        }
      }
      return true;
    }
    if (start.IsEmpty()) {
      if (m_fields[kStart] && (m_derived == kNone || m_derived == kStart)) {
        DateValue filled = end;
        filled.flags &= ~DateValue::kComputed;
        if (filled.SubtractSpan(duration)) {
          Write(kStart, filled);
          m_derived = kStart;
          RefreshFonts();
        }
      }
      return true;
    }
    DateValue between;
    between.SetDifference(start, end);
    if (SameSpan(between, duration)) return true;
  }
  // Reached with an empty duration or one that disagrees with the two dates; in both cases the
  // dates win.
  if (start.IsEmpty() || end.IsEmpty() || !m_fields[kDuration]) return true;
  DateValue between;
  between.SetDifference(start, end);
  // An empty difference is not written: the duration field and m_derived stay as they are.
  if (between.IsEmpty()) return true;
  Write(kDuration, between);
  m_derived = kDuration;
  RefreshFonts();
  return true;
}

// Colours the field but does not call Complete, so a fill cannot start another round. The caller
// sets m_derived and the fonts afterwards.
void CDateFieldGroup::Write(int slot, const DateValue& value) {
  CDateField* field = Field(slot);
  if (!field) return;
  field->SetTextW(FormatAs(field->Kind(), value));
  field->RefreshValidity();
}

void CDateFieldGroup::NoteTyped(CDateField* field) {
  const int slot = SlotOf(field);
  if (slot == kNone) return;
  if (slot == m_derived) m_derived = kNone;
  field->SetFontW(NormalFont());
}

// Empties the duration along with the field, since a remaining duration and the other date would
// fill the field again on the next Complete. When called from the duration itself, both dates
// remain and the next Complete computes it anew.
void CDateFieldGroup::Clear(CDateField* from) {
  m_derived = kNone;
  for (CDateField* field : {m_fields[kDuration], from}) {
    if (!field) continue;
    field->SetTextW(u"");
    field->RefreshValidity();
  }
  RefreshFonts();
}

// kNone is -1 and equals no slot, so without a derived field all of them get the normal font.
void CDateFieldGroup::RefreshFonts() {
  for (int slot = 0; slot < 3; ++slot)
    if (CDateField* field = m_fields[slot]) field->SetFontW(slot == m_derived ? DerivedFont() : NormalFont());
}

// Copied on first use and kept for the life of the group.
const wxFont& CDateFieldGroup::NormalFont() {
  if (!m_normalFont) {
    const wxFont* edit = GetDocumentEditFont();
    m_normalFont = std::make_unique<wxFont>(edit && edit->IsOk() ? *edit : GetDialogFont());
  }
  return *m_normalFont;
}

const wxFont& CDateFieldGroup::DerivedFont() {
  if (!m_derivedFont) {
    const wxFont* edit = GetDocumentEditFont();
    // The document's italic is considered only if its upright font is usable, so without one both
    // fonts come from the dialog.
    const wxFont* italic = edit && edit->IsOk() ? GetDocumentEditFontItalic() : nullptr;
    m_derivedFont = std::make_unique<wxFont>(italic && italic->IsOk() ? *italic : GetDialogFontItalic());
  }
  return *m_derivedFont;
}

// ---------------------------------------------------------------------------
// Binding

void BindDateFields(ExchangeContext& context, CZarqObject& object, wxWindow& page, int32_t startId,
                    int32_t startProperty, int32_t endId, int32_t endProperty, int32_t durationId,
                    int32_t durationProperty) {
  // The order start, end, duration must match the group's Slot values, because the index is used
  // for both.
  const int32_t ids[3] = {startId, endId, durationId};
  const int32_t properties[3] = {startProperty, endProperty, durationProperty};
  CDateField* fields[3] = {};
  // The cast turns a missing control or one of another type into null, and the loops below pass
  // over it.
  for (int slot = 0; slot < 3; ++slot)
    fields[slot] = dynamic_cast<CDateField*>(page.FindWindow(ToWxId(ids[slot])));
  CDateField* first = fields[0] ? fields[0] : fields[1] ? fields[1] : fields[2];
  if (!first) return;
  if (!first->m_group) {
    auto group = std::make_shared<CDateFieldGroup>(fields[0], fields[1], fields[2]);
    for (CDateField* field : fields)
      if (field) field->m_group = group;
  }
  CDateFieldGroup& group = *first->m_group;

  if (context.IsSaving()) {
    for (int slot = 0; slot < 3; ++slot) {
      CDateField* field = fields[slot];
      if (!field || !field->IsEditable()) continue;
      field->RefreshValidity();
      // Value and storage both last until SetProperty has returned, which the borrowed bytes
      // require.
      PropertyValue value;
      DateFieldBytes storage;
      field->ReadValue(value, storage);
      // Comes before SetProperty, while the object still holds its old value.
      NoteObjectChange(&object);
      const uint32_t result = object.SetProperty(properties[slot], value,
                                                 context.IsSilent() ? 0u : static_cast<uint32_t>(kPropFlagTyped));
      if (result == kPropOk) continue;
      if (context.IsSilent()) context.Fail(nullptr);
      if (!(result & kResultReported))
        ShowMessage(MB_ICONWARNING, kMsgInternalError2, 131, static_cast<int32_t>(result), properties[slot],
                    ids[slot]);
      context.Fail(field);
    }
    return;
  }
  for (int slot = 0; slot < 3; ++slot) {
    CDateField* field = fields[slot];
    if (!field) continue;
    // The stored text goes in unparsed, so a text that was saved because it did not parse comes
    // back as it was.
    field->SetTextW(object.GetPropertyText(properties[slot]).ToWide());
    field->m_property = properties[slot];
    if (context.ids) context.ids->Set(field, static_cast<uint32_t>(properties[slot]));
  }
  // Runs after the loop so that it sees all loaded texts; a half-loaded group would look as if
  // values were missing. It sets fonts only when it fills something, hence the separate call after
  // it.
  group.Complete();
  group.RefreshFonts();
}

bool ReformatDateField(wxWindow* window) { return ReformatField(window, DateFieldKind::kDate); }

bool ReformatSpanField(wxWindow* window) { return ReformatField(window, DateFieldKind::kSpan); }

bool ParseSpanText(PropertyValue& value, const char* packedText, uint32_t options, DateFieldBytes& storage) {
  static_assert(sizeof storage.bytes >= kMaxEncodedDate, "a compact form fits");
  std::u16string text;
  AppendPackedToWide(text, packedText ? packedText : "");
  DateValue span;
  // An empty span succeeds without encoding, while a span that yields no bytes counts as a
  // failure.
  if (ParseAs(DateFieldKind::kSpan, Trimmed(text), span) && (span.IsEmpty() || span.Encode(storage.bytes) > 0)) {
    value.Clear();
    if (!span.IsEmpty()) {
      value.SetCompactDateRef(storage.bytes);
      value.SetKindWord(kPvCompactAgeRef);
    }
    return true;
  }
  // packedText cannot be null here: null was read as an empty text, which parses.
  if (options & kParseSpanEmptyOnError) value.Clear();
  else value.SetText(packedText, kPvText);
  return false;
}

int32_t OpenDateFieldCount() { return OpenFields().GetCount(); }

CDateField* OpenDateField(int32_t index) {
  if (index < 0 || index >= OpenFields().GetCount()) return nullptr;
  return static_cast<CDateField*>(OpenFields().GetAt(index));
}

void ReformatOpenDateFields(bool after) {
  // A copy: a field may go while another one is rewritten.
  PtrArray fields;
  fields.Copy(OpenFields());
  for (void* item : fields) {
    // Looks the pointer up in the live list before using it, as the copy may still name a field
    // destroyed earlier in this loop.
    if (OpenFields().Find(item) < 0) continue;
    auto* field = static_cast<CDateField*>(item);
    if (after) field->ShowRememberedValue();
    else field->RememberValueForChange();
  }
}
