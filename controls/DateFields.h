#pragma once
// Date and span fields ("EditDate", "EditTime"): text fields over EditW in
// which the user types a date, or a span (a duration or an age), as text.
//
// Three fields of a page can be bound as a group {start, end, duration}.
// When the user leaves one of them, the field is rewritten in the normal
// form of the calendar in force and the group fills in what the other two
// imply: the end from start and duration, the start from end and duration,
// or the duration from start and end. The value the group wrote shows in
// italics until the user types into that field; from then on it is the
// user's own and the group never overwrites it from the duration again.
//
// Text that does not parse is never thrown away: the field turns pink,
// every completion of its group stops until it is mended, and saving keeps
// the text as text.
//
// Every date and span field alive is in one list, each knowing its kind, so
// that a change of calendar or date language rewrites both kinds
// (ReformatOpenDateFields, called from the date-settings change hook).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/EditW.h"
#include "foundation/dates/DateValue.h"

class CDateFieldGroup;
class CZarqObject;
class PropertyValue;
struct ExchangeContext;
class wxFont;

enum class DateFieldKind { kDate, kSpan };

// The bytes of a compact date or span that a property value borrows.
struct DateFieldBytes {
  char bytes[16] = {};
};

// The background of a field whose text does not parse (COLORREF 0xF0C8FF).
inline constexpr uint32_t kDateFieldInvalidColour = 0xF0C8FF;
// The longest texts the fields parse; longer texts count as not parsing.
inline constexpr size_t kDateFieldMaxDate = 128;
inline constexpr size_t kDateFieldMaxSpan = 32;
// ParseSpanText: a text that is not a span gives an empty value.
inline constexpr uint32_t kParseSpanEmptyOnError = 0x80000;

class CDateField : public CEditW {
 public:
  CDateField(wxWindow* parent, wxWindowID id, DateFieldKind kind, long style = 0,
             const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~CDateField() override;

  DateFieldKind Kind() const { return m_kind; }
  bool IsSpanField() const { return m_kind == DateFieldKind::kSpan; }
  // The group the field belongs to (null: none).
  CDateFieldGroup* Group() const { return m_group.get(); }
  // The property the field was last loaded from (0 none).
  int32_t BoundProperty() const { return m_property; }

  // The field's text, blanks trimmed.
  std::u16string TrimmedText() const;
  // Parses the text as the field's kind: true with the value (empty for an
  // empty text), false when it does not parse.
  bool ParseText(DateValue& out) const;
  // Colours the field by whether its text parses; the answer.
  bool RefreshValidity();
  bool IsTextValid() const { return m_valid; }

  // What leaving the field does: rewrite it, then complete its group.
  void OnLeave();
  // Command 4230: the group forgets its derived field and both the duration
  // and this field are emptied.
  void ClearGroup();

  // The field as a property value: the compact date or span (borrowing
  // `storage`), empty for an empty text, the text itself when it does not
  // parse.
  void ReadValue(PropertyValue& value, DateFieldBytes& storage) const;

  // The calendar change: before it, the field reads its text in the old
  // settings; after it, it shows that value in the new ones.
  void RememberValueForChange();
  void ShowRememberedValue();

 private:
  friend class CDateFieldGroup;
  friend void BindDateFields(ExchangeContext&, CZarqObject&, wxWindow&, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t);
  void OnChar(wxKeyEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnContextMenuOffered(wxCommandEvent& event);
  void OnFieldCommand(wxCommandEvent& event);

  DateFieldKind m_kind;
  std::shared_ptr<CDateFieldGroup> m_group;
  int32_t m_property = 0;
  bool m_valid = true;
  bool m_remembered = false;
  DateValue m_rememberedValue;
};

// The {start, end, duration} group. The three fields share it; it lives as
// long as one of them does.
class CDateFieldGroup {
 public:
  enum Slot : int { kStart = 0, kEnd = 1, kDuration = 2, kNone = -1 };

  CDateFieldGroup(CDateField* start, CDateField* end, CDateField* duration);
  CDateField* Field(int slot) const { return slot >= 0 && slot < 3 ? m_fields[slot] : nullptr; }
  // The field the group filled last (kNone: none).
  int DerivedSlot() const { return m_derived; }
  CDateField* DerivedField() const { return Field(m_derived); }
  int SlotOf(const CDateField* field) const;

  // Fills the missing value from the other two, or corrects the duration.
  // False when a field holds text that does not parse (nothing changed).
  bool Complete();
  // The user typed into the field: it is the user's own from now on.
  void NoteTyped(CDateField* field);
  // 4230 from a field.
  void Clear(CDateField* from);
  // Each field in the derived or the normal font.
  void RefreshFonts();

 private:
  friend class CDateField;
  void Forget(CDateField* field);
  void Write(int slot, const DateValue& value);
  const wxFont& NormalFont();
  const wxFont& DerivedFont();

  CDateField* m_fields[3] = {nullptr, nullptr, nullptr};
  int m_derived = kNone;
  std::unique_ptr<wxFont> m_normalFont;
  std::unique_ptr<wxFont> m_derivedFont;
};

// Binds three fields of a page to three properties of the object. The
// first call makes the group. Loading gives each field its property's text
// and completes the group once; saving writes each field back (the compact
// date or span, or the text when it does not parse). Ids of controls that
// are not date fields are skipped.
void BindDateFields(ExchangeContext& context, CZarqObject& object, wxWindow& page, int32_t startId,
                    int32_t startProperty, int32_t endId, int32_t endProperty, int32_t durationId,
                    int32_t durationProperty);

// Rewrite the field's text in the normal form of the calendar in force
// (dates) or the span form, when it parses; true when it parsed.
bool ReformatDateField(wxWindow* window);
bool ReformatSpanField(wxWindow* window);

// The compact span of a PackedText into the value (kind 67, borrowing
// `storage`); text that is not a span becomes the text itself (kind 64,
// borrowing `packedText`), or with kParseSpanEmptyOnError an empty value.
// True when it parsed.
bool ParseSpanText(PropertyValue& value, const char* packedText, uint32_t options, DateFieldBytes& storage);

// The open date and span fields, in the order they were made.
int32_t OpenDateFieldCount();
CDateField* OpenDateField(int32_t index);
// The date-settings change hook's share: after = false before the change,
// true once it is made.
void ReformatOpenDateFields(bool after);
