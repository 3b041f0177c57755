// Date and span fields on real windows: the group {start, end, duration}
// completing itself as the user leaves a field, the derived value in
// italics, typing making a value the user's own, unparseable text kept and
// shown pink, clearing (4230), spans read from text, and a calendar change
// rewriting every open field.
#include "controls/DateFields.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <memory>
#include <string>

#include "controls/ControlClasses.h"
#include "controls/PropertyBinding.h"
#include "document/Global.h"
#include "document/base/ObjectFactory.h"
#include "document/values/PropertyValue.h"
#include "foundation/dates/DateSettings.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/TextBuffer.h"
#include "foundation/text/Unicode.h"
#include "objects/DocumentHooks.h"
#include "objects/records/DataRecords.h"
#include "support/WxTest.h"

namespace {

using testsupport::PumpEvents;
using testsupport::SaveScreenshot;

// UTF-8, so that the result compares directly with the plain string literals used in the tests.
std::string DateFieldText(const CDateField* field) { return U16ToUtf8(field->GetTextW()); }

// Italics are how a field shows that its value was derived, so the tests read the font style here
// beside the group's DerivedSlot().
bool DateFieldItalic(const CDateField* field) { return field->GetFont().GetStyle() == wxFONTSTYLE_ITALIC; }

// The date in the settings in force, as a field shows it.
std::string ShownDate(const char* typed) {
  // Expected texts pass through the same parse and format as the field's own text, so the tests
  // hold whatever date format the settings choose.
  DateValue value;
  // A failed parse is recorded but does not stop the helper: the caller still gets a text and goes
  // on to its comparison.
  EXPECT_TRUE(value.ParseUtf8(typed)) << typed;
  std::u16string out;
  value.FormatInCalendar(out);
  return U16ToUtf8(out);
}

std::string ShownSpan(const char* typed) {
  DateValue value;
  // Spans have a parser and a formatter of their own; "30" read here means thirty years, where the
  // date parser is not asked at all.
  EXPECT_TRUE(value.ParseSpanUtf8(typed)) << typed;
  std::u16string out;
  value.FormatSpan(out);
  return U16ToUtf8(out);
}

// Fixture with three fields side by side, a document and one contact. SetUp leaves the fields
// unbound; a test calls Load() to tie them to the contact and to each other, then drives them with
// TypeInto() and Leave(), and may write them back with Save().
class DateFieldsWindow : public testsupport::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // On a skipped run the pointers stay null and the date settings stay untouched, which is why
    // TearDown checks both before it undoes anything.
    if (IsSkipped()) return;
    SetDateLocaleId("en_US");
    // Receives the settings that TearDown puts back, so a calendar chosen in one test does not
    // reach the next.
    UseFixedDateSettings(saved, false);
    InstallDocumentModel();
    frame = new wxFrame(nullptr, wxID_ANY, "Dates", wxDefaultPosition, wxSize(520, 160));
    panel = new wxPanel(frame);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The ids 2371 to 2373 must match those in Load() and Save(), which find the fields through
    // the panel by id.
    start = new CDateField(panel, 2371, DateFieldKind::kDate);
    end = new CDateField(panel, 2372, DateFieldKind::kDate);
    duration = new CDateField(panel, 2373, DateFieldKind::kSpan);
    for (CDateField* field : {start, end, duration}) row->Add(field, 1, wxALL, 6);
    panel->SetSizer(row);
    frame->Show();
    doc = std::make_unique<CGlobal>();
    // Entered in the document's lists and not deleted by the fixture; TearDown lets go of the
    // document alone.
    contact = new CContact;
    doc->AddToLists(contact);
    PumpEvents(20);
  }
  void TearDown() override {
    // Destroy() on a frame is carried out later, from the event loop, so the events are pumped
    // next to let the fields go while the document and contact still exist.
    if (frame) frame->Destroy();
    PumpEvents(10);
    doc.reset();
    // Taken out before the saved settings return, so that restoring them does not call a hook
    // which a test installed.
    SetDateSettingsChangeHook(nullptr, nullptr);
    if (!IsSkipped()) SetDateSettings(saved);
  }
  // Loads the contact's three dates into the group (the first load makes it).
  void Load() {
    // Saving makes the same binding call with another mode; ids and properties have to stay paired
    // alike in both, or a value would come back into the wrong field.
    ExchangeContext context;
    context.mode = kExchangeLoad;
    context.dialog = panel;
    BindDateFields(context, *contact, *panel, 2371, kContactPropDateStart, 2372, kContactPropDateEnd, 2373,
                   kContactPropDuration);
  }
  bool Save() {
    ExchangeContext context;
    context.mode = kExchangeSaveSilent;
    context.dialog = panel;
    // A refused exchange arrives as an exception; turned into false, it lets the test fail at its
    // own ASSERT_TRUE(Save()).
    try {
      BindDateFields(context, *contact, *panel, 2371, kContactPropDateStart, 2372, kContactPropDateEnd, 2373,
                     kContactPropDuration);
    } catch (const ExchangeFailure&) {
      return false;
    }
    return true;
  }
  // What the keyboard does: each key reaches the field (which notes the
  // typing), and the field then holds the text.
  static void TypeInto(CDateField* field, const std::string& text) {
    // An empty text sends no key at all, so TypeInto(field, "") just empties the field without
    // noting any typing.
    for (char c : text) {
      wxKeyEvent key(wxEVT_CHAR);
      // The cast keeps bytes above 0x7F positive; a plain char may be signed and would give a
      // negative key code.
      key.m_keyCode = static_cast<unsigned char>(c);
      key.m_uniChar = static_cast<unsigned char>(c);
      key.SetEventObject(field);
      field->GetEventHandler()->ProcessEvent(key);
    }
    // ChangeValue() sends no text event, unlike SetValue(), so the key events above are what tells
    // the field about typing. The whole text is set here whatever the keys did.
    field->ChangeValue(wxString::FromUTF8(text));
  }
  // The focus leaves the field.
  static void Leave(CDateField* field) {
    // The event is handled before ProcessEvent() returns, so the completed group can be checked on
    // the next line. The real keyboard focus does not move.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
    leave.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(leave);
  }
  static wxColour Pink() {
    // The colour is packed with red in the lowest byte, then green, then blue: 0x332211 would give
    // red 0x11, green 0x22 and blue 0x33.
    return wxColour(kDateFieldInvalidColour & 0xFF, (kDateFieldInvalidColour >> 8) & 0xFF,
                    (kDateFieldInvalidColour >> 16) & 0xFF);
  }

 public:
  DateSettings saved;
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  CDateField* start = nullptr;
  CDateField* end = nullptr;
  CDateField* duration = nullptr;
  std::unique_ptr<CGlobal> doc;
  CContact* contact = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(DateFieldsWindow, LeavingAFieldCompletesTheGroupAndShowsTheDerivedValueInItalics) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* duration;
    // A pointer to member lets the table name a field without an object; this->*c.left below turns
    // it into the field of the running test.
    CDateField* DateFieldsWindow::*left;
    int derived;  // slot, or -1
    const char* expectStart;
    const char* expectEnd;
    const char* expectDuration;  // a span text, or null for empty
  };
  // In 2b, 3 Mar 1950 less two years is 3 Mar 1948, and less one month 3 Feb 1948. In 3, 12 May
  // 1850 plus 1y 1m is 12 Jun 1851, and 8 days more reach 20 Jun. In 2c the two dates outweigh a
  // duration that disagrees with them.
  const Case cases[] = {
      {"2a end from start and duration", "1 Jan 1900", "", "30", &DateFieldsWindow::duration,
       CDateFieldGroup::kEnd, "1 Jan 1900", "1 Jan 1930", "30"},
      {"2b start from end and duration", "", "3 Mar 1950", "2y 1m", &DateFieldsWindow::end,
       CDateFieldGroup::kStart, "3 Feb 1948", "3 Mar 1950", "2y 1m"},
      {"2c consistent: nothing derived", "1 Jan 1900", "1 Jan 1930", "30", &DateFieldsWindow::end,
       CDateFieldGroup::kNone, "1 Jan 1900", "1 Jan 1930", "30"},
      {"2c inconsistent: the duration corrected", "1 Jan 1900", "1 Jan 1930", "5", &DateFieldsWindow::start,
       CDateFieldGroup::kDuration, "1 Jan 1900", "1 Jan 1930", "30"},
      {"3 duration from start and end", "12 May 1850", "20 Jun 1851", "", &DateFieldsWindow::end,
       CDateFieldGroup::kDuration, "12 May 1850", "20 Jun 1851", "1y 1m 8d"},
  };
  Load();
  // Read after Load(), since the binding is what makes the group; the three fields share one
  // object.
  CDateFieldGroup* group = start->Group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(end->Group(), group);
  EXPECT_EQ(duration->Group(), group);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The group lives on from case to case, so texts and the derived mark of the previous case
    // must go before the next one is typed.
    for (CDateField* field : {start, end, duration}) field->ClearGroup();
    TypeInto(start, c.start);
    TypeInto(end, c.end);
    TypeInto(duration, c.duration);
    Leave(this->*c.left);
    EXPECT_EQ(DateFieldText(start), ShownDate(c.expectStart));
    EXPECT_EQ(DateFieldText(end), ShownDate(c.expectEnd));
    EXPECT_EQ(DateFieldText(duration), ShownSpan(c.expectDuration));
    // With nothing derived the expected slot is -1, which equals no slot in the loop below, so all
    // three fields must then be upright.
    EXPECT_EQ(group->DerivedSlot(), c.derived);
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(DateFieldItalic(group->Field(slot)), slot == c.derived) << "slot " << slot;
    if (c.derived == CDateFieldGroup::kEnd) SaveScreenshot(*frame, "date-fields-derived-end");
  }
}

TEST_F(DateFieldsWindow, AValueTheUserTypedIsNeverOverwrittenAndTypingEndsTheItalics) {
  Load();
  TypeInto(start, "1 Jan 1900");
  TypeInto(duration, "30");
  Leave(duration);
  ASSERT_EQ(DateFieldText(end), ShownDate("1 Jan 1930"));
  ASSERT_TRUE(DateFieldItalic(end));

  // The user makes the end their own.
  TypeInto(end, "5 May 1940");
  // Checked before Leave(): the mark goes as soon as the keys arrive, not when the group is next
  // completed.
  EXPECT_FALSE(DateFieldItalic(end)) << "typing gives the normal font back";
  EXPECT_EQ(start->Group()->DerivedSlot(), CDateFieldGroup::kNone);
  Leave(end);
  EXPECT_EQ(DateFieldText(end), ShownDate("5 May 1940"));
  // From 1 Jan 1900, 40 years reach 1 Jan 1940, 4 months 1 May and 4 days 5 May. The 30 typed
  // earlier gives way, because both dates are now the user's.
  EXPECT_EQ(DateFieldText(duration), ShownSpan("40y 4m 4d")) << "the duration follows the user's dates";
  EXPECT_TRUE(DateFieldItalic(duration));

  // A later start never moves the typed end; the duration follows.
  TypeInto(start, "1 Jan 1910");
  Leave(start);
  EXPECT_EQ(DateFieldText(end), ShownDate("5 May 1940"));
  // Moving the start ten years on takes ten years off the span and leaves its months and days
  // alone.
  EXPECT_EQ(DateFieldText(duration), ShownSpan("30y 4m 4d"));

  // Keys that only move, select or copy leave the derived mark alone.
  for (int key : {WXK_TAB, WXK_RETURN, WXK_ESCAPE, WXK_CONTROL_A, WXK_CONTROL_C}) {
    // These presses change no text, so a handler that took any character event for typing would
    // wrongly end the italics here.
    wxKeyEvent press(wxEVT_CHAR);
    press.m_keyCode = key;
    press.SetEventObject(duration);
    duration->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(DateFieldItalic(duration)) << "key " << key;
  }
  EXPECT_EQ(start->Group()->DerivedSlot(), CDateFieldGroup::kDuration);

  // Saved: the dates and the span in their compact forms.
  ASSERT_TRUE(Save());
  EXPECT_EQ(contact->GetPropertyText(kContactPropDateEnd).ToUtf8(), ShownDate("5 May 1940"));
  PropertyValue stored;
  // Read back as stored data and decoded, to show that a real span was saved and not just its
  // text; the parts must be the 30y 4m 4d shown in the field.
  contact->GetProperty(kContactPropDuration, stored, 0);
  DateValue span;
  ASSERT_GT(span.Decode(stored.GetDateData()), 0);
  EXPECT_EQ(span.year, 30);
  EXPECT_EQ(span.month, 4);
  EXPECT_EQ(span.day, 4);
}

TEST_F(DateFieldsWindow, TextThatDoesNotParseTurnsPinkBlocksCompletionAndIsSavedAsText) {
  Load();
  TypeInto(start, "the spring after the flood");
  TypeInto(duration, "3");
  Leave(duration);
  EXPECT_EQ(DateFieldText(start), "the spring after the flood") << "nothing the user typed is lost";
  // Leaving the duration is enough to judge the start as well: the start itself never got a focus
  // event in this test.
  EXPECT_FALSE(start->IsTextValid());
  EXPECT_EQ(start->GetBackgroundColour(), Pink());
  EXPECT_EQ(DateFieldText(end), "") << "no completion while a field does not parse";
  EXPECT_EQ(start->Group()->DerivedSlot(), CDateFieldGroup::kNone);
  SaveScreenshot(*frame, "date-fields-invalid-pink");

  // An unreadable date does not make the save fail; the contact receives the words as typed.
  ASSERT_TRUE(Save());
  EXPECT_EQ(contact->GetPropertyText(kContactPropDateStart).ToUtf8(), "the spring after the flood");
  // A text over the limit is no date either, and it stays whole.
  const std::string longText = "1 Jan 1900" + std::string(kDateFieldMaxDate, ' ') + "x";
  // The text begins with a good date, but the padding alone is as long as the limit, so the whole
  // exceeds it by the ten characters in front and the x behind.
  TypeInto(end, longText);
  Leave(end);
  EXPECT_EQ(DateFieldText(end), longText);
  EXPECT_FALSE(end->IsTextValid());

  // Mended: the colour goes and the group completes.
  TypeInto(end, "");
  // The duration of 3 typed at the beginning is still in its field, so a valid start and an empty
  // end give 1 Jan 1903.
  TypeInto(start, "1 Jan 1900");
  Leave(start);
  EXPECT_TRUE(start->IsTextValid());
  EXPECT_NE(start->GetBackgroundColour(), Pink());
  EXPECT_EQ(DateFieldText(end), ShownDate("1 Jan 1903"));

  // A read-only field with a valid text shows the button face.
  end->SetEditable(false);
  // The colour depends on editability as well as on the text, so it is worked out again after
  // SetEditable().
  end->RefreshValidity();
  EXPECT_EQ(end->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(DateFieldsWindow, LoadingFillsTheFieldsFromTheObjectAndCompletesOnce) {
  // The duration is left unset on the contact; the load itself must derive the 10 years, as no
  // field is left in this test.
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateStart, "12 May 1850"), kPropOk);
  ASSERT_EQ(contact->SetPropertyTextMarked(kContactPropDateEnd, "12 May 1860"), kPropOk);
  Load();
  EXPECT_EQ(DateFieldText(start), ShownDate("12 May 1850"));
  EXPECT_EQ(DateFieldText(duration), ShownSpan("10"));
  EXPECT_TRUE(DateFieldItalic(duration));
  EXPECT_EQ(start->BoundProperty(), kContactPropDateStart);
  EXPECT_EQ(duration->BoundProperty(), kContactPropDuration);
  // A second load keeps the one group.
  CDateFieldGroup* group = start->Group();
  Load();
  EXPECT_EQ(start->Group(), group);
}

TEST_F(DateFieldsWindow, ClearingEmptiesThisFieldAndTheDurationAndForgetsTheDerivedField) {
  Load();
  TypeInto(start, "1 Jan 1900");
  TypeInto(end, "1 Jan 1920");
  Leave(end);
  ASSERT_EQ(start->Group()->DerivedSlot(), CDateFieldGroup::kDuration);

  // The date field's menu has the clearing and the calendars; the span's
  // only the clearing.
  std::unique_ptr<wxMenu> dateMenu(end->BuildContextMenu());
  EXPECT_NE(dateMenu->FindItem(kDateCmdClear), nullptr);
  // Calendar commands are numbered from kDateCmdCalendarFirst by adding the calendar's own
  // constant; SelectDateSetting() takes the same numbers.
  EXPECT_NE(dateMenu->FindItem(kDateCmdCalendarFirst + kCalendarJulian), nullptr);
  std::unique_ptr<wxMenu> spanMenu(duration->BuildContextMenu());
  EXPECT_NE(spanMenu->FindItem(kDateCmdClear), nullptr);
  EXPECT_EQ(spanMenu->FindItem(kDateCmdCalendarFirst + kCalendarJulian), nullptr);

  // The duration has to go too: with the start and 20 years still there, the next completion would
  // bring back the end just cleared.
  end->CarryOutCommand(kDateCmdClear);
  EXPECT_EQ(DateFieldText(end), "");
  EXPECT_EQ(DateFieldText(duration), "");
  EXPECT_EQ(DateFieldText(start), ShownDate("1 Jan 1900")) << "the other date stays";
  EXPECT_EQ(start->Group()->DerivedSlot(), CDateFieldGroup::kNone);
  for (CDateField* field : {start, end, duration}) EXPECT_FALSE(DateFieldItalic(field));

  // A field outside any group empties itself alone.
  auto* lone = new CDateField(panel, 2999, DateFieldKind::kDate);
  lone->SetTextW(u"1 Jan 1900");
  lone->CarryOutCommand(kDateCmdClear);
  EXPECT_EQ(DateFieldText(lone), "");
  EXPECT_EQ(DateFieldText(start), ShownDate("1 Jan 1900"));
}

TEST_F(DateFieldsWindow, SpanTextsBecomeCompactSpansOrStayTextUnlessAskedForNothing) {
  struct Case {
    const char* text;
    uint32_t options;
    bool parses;
    uint32_t kind;
    const char* shown;
  };
  // The option matters when parsing fails: "a long while" then leaves an empty value in place of
  // the text. An empty text counts as parsed, and the 36-character number is refused but kept
  // whole.
  const Case cases[] = {
      {"2y 3m", 0, true, kPvCompactAgeRef, "2y 3m"},
      {"  ~40 ", 0, true, kPvCompactAgeRef, "~40"},
      {"", 0, true, kPvEmpty, ""},
      {"a long while", 0, false, kPvText, "a long while"},
      {"a long while", kParseSpanEmptyOnError, false, kPvEmpty, ""},
      {"2y 3m", kParseSpanEmptyOnError, true, kPvCompactAgeRef, "2y 3m"},
      {"12345678901234567890123456789012345y", 0, false, kPvText, "12345678901234567890123456789012345y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TextBuffer packed;
    AppendPacked8Bit(packed, c.text);
    PropertyValue value;
    value.SetInteger(7);  // whatever was there goes
    // Declared beside the value and kept until after ToText(), so the value may go on using these
    // bytes while it is checked.
    DateFieldBytes storage;
    EXPECT_EQ(ParseSpanText(value, GetPacked(packed), c.options, storage), c.parses);
    EXPECT_EQ(value.GetKind(), c.kind);
    EXPECT_EQ(value.ToText().ToUtf8(), c.shown);
  }
}

TEST_F(DateFieldsWindow, ACalendarChangeRewritesEveryOpenDateAndSpanField) {
  // What the program's start-up installs.
  SetDateSettingsChangeHook([](bool after, void*) { ReformatOpenDateFields(after); }, nullptr);
  auto* other = new CDateField(panel, 2400, DateFieldKind::kSpan);
  // The fixture's three fields and the one just made; a lower bound leaves room for fields from
  // elsewhere.
  EXPECT_GE(OpenDateFieldCount(), 4);
  int spans = 0;
  for (int32_t i = 0; i < OpenDateFieldCount(); ++i) spans += OpenDateField(i)->IsSpanField() ? 1 : 0;
  EXPECT_GE(spans, 2) << "one list holds both kinds";

  start->SetTextW(u"14 Jan 1900");
  end->SetTextW(u"not a date");
  other->SetTextW(u"2y   3m");
  DateValue before;
  // Parsed while the first calendar is in force, to compare with the parts read after the change.
  ASSERT_TRUE(start->ParseText(before));

  // The Julian calendar was 12 days behind in January 1900, so this day becomes 2 Jan 1900 there;
  // the parsed parts stay equal because they do not depend on the calendar shown.
  SelectDateSetting(kDateCmdCalendarFirst + kCalendarJulian);
  EXPECT_NE(DateFieldText(start), "14 Jan 1900") << "shown in the Julian calendar";
  DateValue after;
  ASSERT_TRUE(start->ParseText(after));
  EXPECT_EQ(after.year, before.year);
  EXPECT_EQ(after.month, before.month);
  EXPECT_EQ(after.day, before.day) << "the same day, read back in the new calendar";
  EXPECT_EQ(DateFieldText(end), "not a date");
  EXPECT_EQ(DateFieldText(other), "2y 3m");
  SaveScreenshot(*frame, "date-fields-julian");

  SelectDateSetting(kDateCmdCalendarFirst + kCalendarGregorian);
  EXPECT_EQ(DateFieldText(start), "14 Jan 1900");

  // Deleting a field must take it off the open list, or the next calendar change would reach a
  // dead window. The loop compares the old pointer without following it.
  delete other;
  for (int32_t i = 0; i < OpenDateFieldCount(); ++i) EXPECT_NE(OpenDateField(i), other);
}

TEST_F(DateFieldsWindow, TheClassesOfTheProgramMakeDateAndSpanFields) {
  // The classes are looked up by name, so they must be registered first.
  RegisterControlClasses();
  const ControlClassInfo* date = FindControlClass("EditDate");
  const ControlClassInfo* time = FindControlClass("EditTime");
  ASSERT_NE(date, nullptr);
  ASSERT_NE(time, nullptr);
  ASSERT_TRUE(date->factory);
  ASSERT_TRUE(time->factory);
  auto* madeDate = dynamic_cast<CDateField*>(date->factory(panel, 2501, 0));
  // Same factory call as for the date, but with 0x800 as its last argument; the field made this
  // way must not be editable. "EditTime" gives a span field, not one for the time of day.
  auto* madeSpan = dynamic_cast<CDateField*>(time->factory(panel, 2502, 0x800));
  ASSERT_NE(madeDate, nullptr);
  ASSERT_NE(madeSpan, nullptr);
  EXPECT_FALSE(madeDate->IsSpanField());
  EXPECT_TRUE(madeSpan->IsSpanField());
  EXPECT_FALSE(madeSpan->IsEditable());
}

}  // namespace
