// The value objects of report scripts, driven from scripts and from C++:
// dates against Python's calendar, spans, rectangles, repertories, string
// and name dictionaries, the data sorter, the text order under a pinned
// locale, and the Util object.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "document/Global.h"
#include "foundation/containers/PtrArray.h"
#include "foundation/dates/CompactDate.h"
#include "foundation/services/ReportSeam.h"
#include "objects/DocumentHooks.h"
#include "objects/individuals/Individual.h"
#include "platform/IcuCollation.h"
#include "report/AutomationObjects.h"
#include "report/ReportUtil.h"
#include "report/TypeLibrary.h"
#include "report/ValueObjects.h"
#include "tests/report/ScriptTestObject.h"
#include "tests/support/GeneratedDocuments.h"
#include "tests/support/TestSupport.h"

using namespace scripttest;

namespace {

// A part of 0 counts as missing and its flag stays off. The year's sign moves into kNegative and
// only its size is stored, so (-44, 3, 0) gives year 44 with kYear, kNegative and kMonth set. The
// qualifier is merged as it comes, so the caller must have it at its bit position already.
DateValue MakeDate(int32_t year, int32_t month, int32_t day, uint32_t qualifier = 0) {
  DateValue date;
  date.flags = qualifier | (year ? DateValue::kYear : 0) | (month ? DateValue::kMonth : 0) |
               (day ? DateValue::kDay : 0) | (year < 0 ? DateValue::kNegative : 0);
  date.year = year < 0 ? -year : year;
  date.month = month;
  date.day = day;
  return date;
}

int32_t Int(const ScriptValue& v) { return static_cast<int32_t>(v.Number()); }

// Makes dates, spans and rectangles for scripts: Maker.Date(y, m, d, [q]),
// Maker.Span(y, m, d), Maker.Rect(l, t, r, b).
class Maker final : public CountedScriptObject<IScriptObject> {
 public:
  explicit Maker(ReportValueFactory& factory) : m_factory(factory) {}
  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    const ScriptMember* member = FindMemberByName(&kInterface, name);
    id = member ? member->dispId : -1;
    return member ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(int32_t id, uint16_t, ScriptArgs args, ScriptValue* result) override {
    // Arguments that are left out stay 0, so Date(y, m, d) gets qualifier 0; more than four are
    // ignored.
    int32_t n[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < args.size() && i < 4; ++i) n[i] = Int(args[i]);
    ScriptRef made;
    // The script's fourth argument lands in the top four bits of the flags: 1 becomes 0x10000000
    // and 4 becomes 0x40000000.
    if (id == 1) made = m_factory.NewDateValue(MakeDate(n[0], n[1], n[2], static_cast<uint32_t>(n[3]) << 28));
    if (id == 2) made = m_factory.NewTimeSpanValue(MakeDate(n[0], n[1], n[2]));
    if (id == 3) made = m_factory.NewRect(n[0], n[1], n[2], n[3]);
    if (result) *result = ScriptValue::Object(made);
    return made ? S_OK : DISP_E_MEMBERNOTFOUND;
  }
  const ScriptInterface* GetInterface() const noexcept override { return &kInterface; }

 private:
  // The ids must agree with the tests in Invoke. The two counts after the kind are the required
  // and the optional parameters: Date takes three and one more.
  static constexpr ScriptMember kMembers[] = {
      {"Date", 1, kInvokeMethod, 3, 1, "y,m,d,[q]"},
      {"Span", 2, kInvokeMethod, 3, 0, "y,m,d"},
      {"Rect", 3, kInvokeMethod, 4, 0, "l,t,r,b"},
  };
  static constexpr ScriptInterface kInterface = {"IMaker", {}, "test", kMembers};
  ReportValueFactory& m_factory;
};

// Gives each test a generated document, the object model over it, the factory for value objects
// and a script engine with Util, Maker and Individuals as globals. Run goes in through script
// text; Call goes straight to an object's Invoke and returns the raw HRESULT.
struct ValueFixture : testing::Test {
  std::unique_ptr<CGlobal> document;
  std::unique_ptr<ScriptObjectModel> model;
  std::unique_ptr<ReportValueFactory> factory;
  std::unique_ptr<Fixture> script;

  void SetUp() override {
    InstallDocumentModel();
    document = testsupport::MakeGeneratedDocument(8);
    // Order matters: the factory is built on the model and then registered with it, and the
    // script, whose objects refer to both, comes last.
    model = std::make_unique<ScriptObjectModel>(*document);
    factory = std::make_unique<ReportValueFactory>(*model);
    model->SetValueFactory(factory.get());
    script = std::make_unique<Fixture>();
    script->host.AddNamedObject("Util", MakeReportUtil(*model));
    script->host.AddNamedObject("Maker", ScriptRef::Adopt(new Maker(*factory)));
    script->host.AddNamedObject("Individuals", model->NewCollectionOfKind(200));
  }
  void TearDown() override {
    // The reverse of SetUp: the script goes first because it holds objects made by the factory and
    // the model, and the document goes last because the model was built on it.
    script.reset();
    factory.reset();
    model.reset();
    document.reset();
  }
  // The lines the script logged; any script error fails the test.
  std::vector<std::string> Run(const std::u16string& text) {
    script->Out().lines.clear();
    // The two helpers take up two lines ahead of text, so a line number in a failure is two higher
    // than in text itself. log shows undefined as 'nothing', but null goes through String and
    // shows as 'null'.
    EXPECT_TRUE(script->Run(u"function log(x) { Out.Log(x === undefined ? 'nothing' : String(x)); }\n"
                            u"function items(x) { return new VBArray(x).toArray(); }\n" + text));
    for (const ScriptError& e : script->host.errors)
      ADD_FAILURE() << Narrow(e.description) << " line " << e.scriptLine;
    script->host.errors.clear();
    return script->Out().lines;
  }
  // The result number of a failing call, 0 when it succeeded.
  HRESULT Call(const ScriptRef& object, const char16_t* name, std::vector<ScriptValue> args, ScriptValue* out = nullptr,
               uint16_t kind = kInvokeMethod) {
    int32_t id = -1;
    if (HRESULT hr = object->GetIdsOfNames(name, id); hr < 0) return hr;
    ScriptValue ignored;
    // The kind defaults to a method call, so a property read has to pass kInvokeGet. Invoke gets a
    // place for its result even if the caller wants none.
    return object->Invoke(id, kind, args, out ? out : &ignored);
  }
};

using Lines = std::vector<std::string>;

// --- the objects' common rules

TEST_F(ValueFixture, EveryObjectAnswersByItsInterfaceTable) {
  char compact[kMaxEncodedDate];
  ASSERT_GT(MakeDate(2016, 1, 21).Encode(compact), 0);
  struct Case {
    ScriptRef object;
    ScriptInterfaceId id;
    const char16_t* member;  // a member reached case-blind
    // One argument more than the member takes.
    std::vector<ScriptValue> tooMany;
  } cases[] = {
      {factory->NewDataSorter(), ScriptInterfaceId::DataSorter, u"sortbykey", {ScriptValue::Integer(1)}},
      {factory->NewRepertory(), ScriptInterfaceId::ObjectRepertory, u"COUNT", {ScriptValue::Integer(1)}},
      {factory->NewStringDictionary(), ScriptInterfaceId::StringDictionary, u"Clear", {ScriptValue::Integer(1)}},
      {factory->NewNameDictionary(), ScriptInterfaceId::NameDictionary, u"peek",
       {ScriptValue::Text(u"a"), ScriptValue::Text(u"b")}},
      {factory->NewDate(compact), ScriptInterfaceId::Date, u"nyear", {ScriptValue::Integer(1)}},
      {factory->NewTimeSpan(compact), ScriptInterfaceId::TimeSpan, u"nweeks", {ScriptValue::Integer(1)}},
      {factory->NewRect(1, 2, 3, 4), ScriptInterfaceId::Rect, u"formatxywh",
       {ScriptValue::Integer(1), ScriptValue::Integer(2)}},
      {MakeReportUtil(*model), ScriptInterfaceId::ReportUtil, u"isnothing", {ScriptValue(), ScriptValue()}},
  };
  for (const Case& c : cases) {
    const ScriptInterface* iface = GetInterfaceTypeInfo(c.id);
    SCOPED_TRACE(iface->name);
    ASSERT_TRUE(c.object);
    EXPECT_EQ(c.object->GetInterface(), iface);
    int32_t id = -1;
    ASSERT_EQ(c.object->GetIdsOfNames(c.member, id), S_OK);
    EXPECT_EQ(id, FindMemberByName(iface, std::u16string_view(c.member))->dispId);
    // Both kinds are offered at once, so the call fits a method and a property alike and only the
    // argument count is left to refuse.
    EXPECT_EQ(c.object->Invoke(id, kInvokeMethod | kInvokeGet, c.tooMany, nullptr), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(c.object->GetIdsOfNames(u"NoSuchMember", id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(c.object->Invoke(9999, kInvokeGet, {}, nullptr), DISP_E_MEMBERNOTFOUND);
    // A put on a member that only reads is refused, not taken as a read.
    const ScriptValue value = ScriptValue::Integer(1);
    EXPECT_EQ(c.object->Invoke(FindMemberByName(iface, std::u16string_view(c.member))->dispId, kInvokePut,
                               {&value, 1}, nullptr),
              DISP_E_MEMBERNOTFOUND);
  }
}

TEST_F(ValueFixture, CyclesAScriptLeavesEndWithTheRun) {
  // Containers stored in themselves and in each other, holding document
  // objects: no release ends these cycles, the end of the run must. (The
  // model refuses to go while any of its objects is still held, and the
  // leak checker sees anything left over.)
  Run(u"var r = Util.NewObjectRepertory(); r.Add('me', r); r.Add('who', Individuals(0));\n"
      u"var s = Util.NewDataSorter(); s.Add(s, ['k']); s.Add(r); s.AddObject(Individuals(1));\n"
      u"var e = r.Entry('me'); e.Add(e); e.Add(s); r.AddObjectRepertory('sub').Add('up', r);\n");
  // Ends the script's own references. What is still held after this comes from the cycles, so the
  // count must be above 0 before ReleaseHeldValues and exactly 0 after it.
  script.reset();
  EXPECT_GT(model->ReferencesHeld(), 0);
  factory->ReleaseHeldValues();
  EXPECT_EQ(model->ReferencesHeld(), 0);
  // The objects themselves stay usable, only empty.
}

// --- dates

TEST_F(ValueFixture, DatesAgreeWithPythonsCalendar) {
  struct Day {
    int y, m, d;
  };
  std::vector<Day> days;
  // One late day in each month of 2016, a leap year: 28 + m % 3 gives 29 January, 28 March and 30
  // May. It stays within 30, so it exists in each month but February, which has its own 29.
  for (int m = 1; m <= 12; ++m) days.push_back({2016, m, m == 2 ? 29 : 28 + m % 3});
  for (int m = 1; m <= 12; ++m) days.push_back({950, m, 1});
  // Edges: the automation epoch and the day before it; 1900, which is no leap year, against 2000
  // and 1600, which are; the first and last days Python's date can hold; days around the calendar
  // changes of 1582 and 1752, which the Gregorian rules used throughout treat as ordinary; and
  // dates that lack a day or a month.
  const Day more[] = {{1899, 12, 30}, {1899, 12, 29}, {1900, 2, 28}, {1900, 3, 1},  {2000, 2, 29}, {1600, 2, 29},
                      {1, 1, 1},      {9999, 12, 31}, {1582, 10, 4}, {1582, 10, 15}, {1752, 9, 2},  {2016, 1, 21},
                      {2016, 3, 0},   {2016, 0, 0},   {1, 0, 0},     {99, 7, 0}};
  days.insert(days.end(), std::begin(more), std::end(more));

  std::ostringstream program;
  // Prints the days since 30 December 1899 and the ISO weekday. A missing month or day is counted
  // as 1, so (2016, 3, 0) stands for 1 March, but its weekday is 0.
  program << "import datetime\n"
             "e = datetime.date(1899, 12, 30)\n"
             "for y, m, d in [";
  for (const Day& day : days) program << "(" << day.y << "," << day.m << "," << day.d << "),";
  program << "]:\n"
             "    full = m and d\n"
             "    x = datetime.date(y, m or 1, d or 1)\n"
             "    print((x - e).days, x.isoweekday() if full else 0)\n";
  testsupport::TempDir dir;
  const std::string path = dir / "oracle.py";
  // The unnamed stream is closed at the end of this statement, so the program is complete on disk
  // before python3 runs.
  std::ofstream(path) << program.str();
  const testsupport::CommandResult oracle = testsupport::RunCommand("python3 " + testsupport::ShellQuote(path));
  ASSERT_EQ(oracle.exitCode, 0) << oracle.output;

  std::u16string text = u"var t = [";
  for (const Day& day : days)
    text += Utf8ToU16("[" + std::to_string(day.y) + "," + std::to_string(day.m) + "," + std::to_string(day.d) + "],");
  // getTime gives milliseconds since 1970; divided by a day and shifted by 25569, the days from 30
  // December 1899 to 1 January 1970, they match Python's first number. Math.round absorbs a
  // time-zone shift of less than half a day.
  text += u"];\nfor (var i = 0; i < t.length; i++) { var d = Maker.Date(t[i][0], t[i][1], t[i][2]);\n"
          u"  log(Math.round(d.SystemDate.getTime() / 86400000) + 25569 + ' ' + d.NDayOfWeek); }\n";
  std::string got;
  for (const std::string& line : Run(text)) got += line + "\n";
  EXPECT_EQ(got, oracle.output);

  // Without a year (month and day alone, year 0, years before year 1) there
  // is no automation date.
  EXPECT_EQ(Run(u"log(Maker.Date(0, 5, 12).SystemDate); log(Maker.Date(-44, 3, 15).SystemDate);"
                u"log(Maker.Date(0, 0, 0).SystemDate);"),
            (Lines{"nothing", "nothing", "nothing"}));
}

// With i = 2 the birth date pattern noted below gives 3 MAR 1702, a Friday, hence 5. The session
// is fetched anew for the count: it must find the two values added through s, while the session of
// Individuals(5) has none.
TEST_F(ValueFixture, DocumentDatesAndSessionsReachScriptsAsValueObjects) {
  // The generated people are born on "<1 + i % 28> MAR <1700 + i>".
  EXPECT_EQ(Run(u"var d = Individuals(2).Birth.Date;\n"
                u"log([d.NYear, d.NMonth, d.NDay, d.Year, d.Month, d.NDayOfWeek].join('|'));\n"
                u"var s = Individuals(2).Session; s.Add('seen', Individuals(3)); s.Add('seen', Individuals(4));\n"
                u"log(Individuals(2).Session.KeyCounter('seen') + ' ' + Util.IsNothing(Individuals(5).Session('seen')));"),
            (Lines{"1702|3|3|1702|3|5", "2 true"}));
}

TEST_F(ValueFixture, DatePartsAsTextAndNumbers) {
  const Lines lines = Run(
      u"function show(d) { log([d.Year, d.Decade, d.Century, d.Month, d.Day, d.NYear, d.NMonth, d.NDay,"
      u" d.NDayOfWeek, d.Approximation].join('|')); }\n"
      u"show(Maker.Date(2016, 1, 21));\n"
      u"show(Maker.Date(950, 0, 0));\n"
      u"show(Maker.Date(-44, 3, 0, 1));\n"
      u"show(Maker.Date(0, 12, 0, 4));\n"
      u"show(Maker.Date(1999, 11, 0, 2));\n");
  // Year texts are padded to four digits, the numbers are not. Decade and century cut digits off
  // toward zero, so -44 gives '-0040' and '0000', the latter without a sign. The last field shows
  // the qualifier given to Maker.Date: 1 is '~', 2 is '>' and 4 is '<'. Without a day, the weekday
  // number is 0.
  EXPECT_EQ(lines, (Lines{
                       "2016|2010|2000|1|21|2016|1|21|4|",
                       "0950|0950|0900|||950|0|0|0|",
                       "-0044|-0040|0000|3||-44|3|0|0|~",
                       "|||12||0|12|0|0|<",
                       "1999|1990|1900|11||1999|11|0|0|>",
                   }));
}

// A part a date or span lacks is the empty text, never a value a script
// writes as "undefined": concatenated, compared, tested, typed.
TEST_F(ValueFixture, MissingDatePartsAreEmptyTextsInEveryUse) {
  // types gets one letter per part, s for a text. A part that came back as undefined would show as
  // x and put the word undefined into the joined date.
  const Lines lines = Run(
      u"function show(d) { var parts = [d.Year, d.Decade, d.Century, d.Month, d.Day];\n"
      u"  var types = ''; for (var k = 0; k < parts.length; k++) types += typeof parts[k] == 'string' ? 's' : 'x';\n"
      u"  log(types + ' ' + d.Day + '.' + d.Month + '.' + d.Year + ' ' + (d.Month == '') + ' ' + (d.Day ? 'day' : 'none')); }\n"
      u"show(Maker.Date(1850, 0, 0)); show(Maker.Date(0, 0, 0)); show(Maker.Date(1850, 3, 0));\n"
      u"show(Maker.Date(0, 3, 12)); show(Maker.Date(1850, 3, 12));\n"
      u"var s = Maker.Span(2, 0, 0); log(typeof s.Months + typeof s.Days + typeof s.Weeks + ' ' + s.Years + 'y' + s.Months + 'm' + s.Weeks + 'w');\n"
      u"log(typeof Maker.Date(0, 0, 0).FormatDateSpan(null) + ':' + Maker.Date(0, 0, 0).FormatDateSpan(null));\n");
  EXPECT_EQ(lines, (Lines{"sssss ..1850 true none", "sssss .. true none", "sssss .3.1850 false none",
                          "sssss 12.3. false day", "sssss 12.3.1850 false day", "stringstringstring 2ymw", "string:"}));
}

TEST_F(ValueFixture, DateTextsByFormat) {
  const Lines lines = Run(
      u"var d = Maker.Date(2016, 1, 21);\n"
      u"log(d.ToString('yyyy-MM-dd')); log(d.ToString('D')); log(d.ToStringNarrative());\n"
      u"log(Maker.Date(2016, 1, 0).ToString('D')); log(String(Maker.Date(2016, 1, 21)));\n"
      u"log(d.FormatDateSpan(Maker.Date(2018, 0, 0))); log(d.FormatDateSpan(null));\n"
      u"log(Maker.Date(0, 0, 0).FormatDateSpan(Maker.Date(0, 0, 0)));\n");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "2016-01-21");
  EXPECT_EQ(lines[1], "Thursday, January 21, 2016");
  EXPECT_EQ(lines[2], " on January 21, 2016");  // no report: digits, no ordinal
  EXPECT_EQ(lines[3], "");  // not a full date: the letter is the format, and names no part it has
  EXPECT_FALSE(lines[4].empty());
  // The end has a year but no month or day, so it is written as 'year 2018'. With null in its
  // place, one line on, the span has no end and reads 'since'.
  EXPECT_EQ(lines[5], " from January 21, 2016 to year 2018");
  EXPECT_EQ(lines[6], " since January 21, 2016");
  EXPECT_EQ(lines[7], "");  // an empty text, which writes nothing
}

TEST_F(ValueFixture, DatesFromCompactFormsKeepTheirFreeText) {
  char bytes[kMaxEncodedDate];
  ASSERT_GT(MakeDate(1850, 5, 12).Encode(bytes), 0);
  ScriptRef date = factory->NewDate(bytes);
  ScriptValue v;
  ASSERT_EQ(Call(date, u"NYear", {}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 1850);
  // The literal is split because a hex escape takes in all the hex digits that follow: in one
  // piece, the 'ab' of 'about' would join the number. The leading byte F0 makes the rest free
  // text, which ToString gives back unchanged.
  const char freeText[] = "\xF0" "about Easter";
  date = factory->NewDate(freeText);
  ASSERT_EQ(Call(date, u"ToString", {}, &v), S_OK);
  EXPECT_EQ(v.TextValue(), u"about Easter");
  ASSERT_EQ(Call(date, u"Year", {}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(v.GetKind(), ScriptValue::Kind::Text);
  EXPECT_EQ(v.TextValue(), u"");
  EXPECT_EQ(Call(date, u"Anniversary", {}, &v, kInvokeGet), E_NOTIMPL);
}

// --- spans and rectangles

TEST_F(ValueFixture, SpansCountWholeWeeks) {
  // Weeks are the days divided by 7 and rounded down: 10 gives 1, 5 gives 0, 21 gives 3. Months
  // and years do not count toward them. Weeks as text is empty when the span has no days, but '0'
  // when it has five.
  EXPECT_EQ(Run(u"function show(s) { log([s.Years, s.Months, s.Days, s.Weeks, s.NWeeks, s.NDays].join('|')); }\n"
                u"show(Maker.Span(0, 0, 10)); show(Maker.Span(0, 0, 5)); show(Maker.Span(3, 2, 0));"
                u"show(Maker.Span(0, 0, 21)); log(Maker.Span(2, 1, 1).ToString());"),
            (Lines{"||10|1|1|10", "||5|0|0|5", "3|2|||0|0", "||21|3|3|21", "2 years, 1 month and 1 day"}));
}

// The last check works through the extremes: x is -2147483648 - 2147483647 = -4294967295, and the
// width is 4294967295 plus twice the margin, 8589934589. Neither fits 32 bits, so the arithmetic
// needs a wider type.
TEST_F(ValueFixture, RectanglesFollowTheAxisSign) {
  ASSERT_EQ(GetAxisYSign(), -1);
  // The argument of FormatXYWH is a margin added on each side: Rect(0, 0, 10, 20) with 2 becomes
  // 14 wide and 24 high. Setting Top moves that edge and leaves Bottom, so the height changes.
  const std::u16string show =
      u"var r = Maker.Rect(0, 0, 10, 20);\n"
      u"log(r.FormatXYWH(2)); log(r.FormatXY1XY2(2)); log(r.FormatXYWH()); log(r.Top + ',' + r.Bottom);\n"
      u"r.Top = 5; log(r.Top + ' ' + r.FormatXYWH(0));\n";
  // With the sign at -1 Bottom is -20; a margin of 2 moves the top to +2, and Top = 5 gives a
  // height of 5 - (-20) = 25. With the sign at 1, further down, the same steps give -2 and 20 - 5
  // = 15.
  EXPECT_EQ(Run(show), (Lines{"x=\"-2\" y=\"2\" width=\"14\" height=\"24\"",
                              "x1=\"-2\" y1=\"2\" x2=\"12\" y2=\"-22\"",
                              "x=\"0\" y=\"0\" width=\"10\" height=\"20\"", "0,-20",
                              "5 x=\"0\" y=\"5\" width=\"10\" height=\"25\""}));
  SetAxisYSign(1);
  EXPECT_EQ(Run(show), (Lines{"x=\"-2\" y=\"-2\" width=\"14\" height=\"24\"",
                              "x1=\"-2\" y1=\"-2\" x2=\"12\" y2=\"22\"",
                              "x=\"0\" y=\"0\" width=\"10\" height=\"20\"", "0,20",
                              "5 x=\"0\" y=\"5\" width=\"10\" height=\"15\""}));
  // Put back because the setting outlives this test; the extreme case below is also computed with
  // -1.
  SetAxisYSign(-1);
  // Extreme values are written exactly, never wrapped around.
  EXPECT_EQ(Run(u"log(Maker.Rect(-2147483648, -2147483648, 2147483647, 2147483647).FormatXYWH(2147483647));"),
            (Lines{"x=\"-4294967295\" y=\"4294967295\" width=\"8589934589\" height=\"8589934589\""}));
}

// --- collections

TEST_F(ValueFixture, RepertoryEntriesHoldAFirstValueThenAList) {
  // Keys are case-sensitive: 'k' and 'K' are two entries. Added answers true only if the key is
  // new, but the value is stored either way, so 'two' joins 'one' under 'k', and e, fetched
  // earlier, sees it. AddObjectRepertory on an existing key returns the repertory already there.
  const Lines lines = Run(
      u"var r = Util.NewObjectRepertory();\n"
      u"r.Add('k', 'one'); var e = r.Entry('k');\n"
      u"log([e.Count, r.KeyCounter('k'), e.Object(0), r.Object('k'), r('k')].join('|'));\n"
      u"log(r.Added('k', 'two') + ' ' + r.Added('K', 'x') + ' ' + r.Count);\n"
      u"log([e.Count, r.KeyCounter(0), e.Object(0), e.Object(1), items(e).join(',')].join('|'));\n"
      u"var f = r.Entry('K'); f.Clear();\n"
      u"log([f.Count, r.KeyCounter('K'), items(f).length, f.Object(0)].join('|'));\n"
      u"r.Add('n', null); log(r.KeyCounter('n') + ' ' + r.Count);\n"
      u"var inner = r.AddObjectRepertory('sub'); inner.Add('a', 1);\n"
      u"log(r.AddObjectRepertory('sub').Count + ' ' + Util.AreObjectsEqual(inner, r.Object('sub')));\n"
      u"log(r.Object('absent') + ' ' + r.Entry('absent') + ' ' + r.KeyCounter('absent'));\n"
      u"r.SortByKey(); var keys = []; for (var i = 0; i < r.Count; i++) keys.push(r.Key(i)); log(keys.join(','));\n"
      u"r.SortByCounter(); r.Reverse(); log(r.Key(0));\n"
      u"var s = new Enumerator(r); log(s.item().Key);\n"
      u"r.Clear(); log(r.Count + ' ' + e.Key + ' ' + e.Count);\n");
  // Count and KeyCounter differ for an entry whose first value is empty. After f.Clear() the entry
  // still has Count 1 and lists one item, while KeyCounter gives 0, as it does for 'n', added with
  // null. After r.Clear() the held entry e keeps its key and both values.
  EXPECT_EQ(lines, (Lines{"1|1|one|one|one", "false true 2", "2|2|one|two|one,two", "1|0|1|",
                          "0 3", "1 true", "undefined undefined 0", "k,K,n,sub", "k", "k", "0 k 2"}));
}

TEST_F(ValueFixture, RepertoryRefusalsFromCpp) {
  ScriptRef r = factory->NewRepertory();
  ScriptValue v;
  EXPECT_EQ(Call(r, u"Key", {ScriptValue::Integer(0)}, &v, kInvokeGet), DISP_E_BADINDEX);
  EXPECT_EQ(Call(r, u"Object", {ScriptValue::Integer(-1)}, &v, kInvokeGet), DISP_E_BADINDEX);
  EXPECT_EQ(Call(r, u"SortByComment", {}), E_NOTIMPL);
  EXPECT_EQ(Call(r, u"Add", {ScriptValue::Text(u"t"), ScriptValue::Text(u"text")}), S_OK);
  // 't' already holds a text, which cannot be returned as a repertory; the call is refused and the
  // text stays.
  EXPECT_EQ(Call(r, u"AddObjectRepertory", {ScriptValue::Text(u"t")}, &v), DISP_E_TYPEMISMATCH);
  // A put names the position or key, then the value.
  const ScriptValue put[] = {ScriptValue::Text(u"new"), ScriptValue::Integer(7)};
  // Id 0 is the default member. The key 'new' does not exist yet, so the put appends it at
  // position 1, where the next read finds the 7.
  EXPECT_EQ(r->Invoke(0, kInvokePut, put, nullptr), S_OK);
  EXPECT_EQ(Call(r, u"Object", {ScriptValue::Integer(1)}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 7);
  ScriptValue entry;
  ASSERT_EQ(Call(r, u"Entry", {ScriptValue::Integer(0)}, &entry, kInvokeGet), S_OK);
  ScriptRef held = entry.ObjectRef();
  EXPECT_EQ(Call(held, u"AddObjects", {ScriptValue::Integer(3)}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(held, u"AddObjects", {ScriptValue::Array({ScriptValue(), ScriptValue::Integer(2)})}), S_OK);
  EXPECT_EQ(Call(held, u"Count", {}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 3);  // the empty value counts: no null test for AddObjects
  EXPECT_EQ(Call(held, u"ToZarqCollection", {}, &v), DISP_E_TYPEMISMATCH);
  // The entry outlives its repertory's Clear and the repertory itself.
  EXPECT_EQ(Call(r, u"Clear", {}), S_OK);
  r = ScriptRef();
  EXPECT_EQ(Call(held, u"Key", {}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(v.TextValue(), u"t");
}

TEST_F(ValueFixture, StringDictionaryKeepsTheFirstValueAndCounts) {
  // Add on a known key keeps the first value and raises the counter: 'a' stays 'x' and counts 2,
  // then 3 with the later Added. undefined becomes the empty key, and numbers and booleans become
  // texts, so true is found under 'True'.
  const Lines lines = Run(
      u"var d = Util.NewStringDictionary();\n"
      u"d.Add('a', 'x'); d.Add('a', 'y'); log(d('a') + ' ' + d.KeyCounter('a') + ' ' + d.Count);\n"
      u"log(d.Added('A', 'z') + ' ' + d.Added('a', 'w') + ' ' + d.KeyValue('A') + ' ' + d.Count);\n"
      u"d.Add(undefined, 'none'); log('[' + d.Key(2) + '] ' + d(''));\n"
      u"d.Add(10, 'ten'); d.Add(2.5, 'half'); d.Add(true, 'yes'); log(d('10') + d('2.5') + d('True'));\n"
      u"d.SortByValue(); log(d.Key(0) + ' ' + d.Key(d.Count - 1));\n"
      u"d.SortByCounter(); d.Reverse(); log(d.Key(0) + ' ' + d.KeyCounter(0));\n"
      u"d.SortByKey(); var k = []; for (var i = 0; i < d.Count; i++) k.push(d.Key(i)); log(k.join(','));\n"
      u"log(d('missing') + ' ' + d.KeyCounter('missing')); d.Clear(); log(d.Count);\n");
  // Sorted by value the order is half, none, ten, x, yes, z, which puts '2.5' first and 'A' last.
  // By counter and reversed, 'a' leads with 3.
  EXPECT_EQ(lines, (Lines{"x 2 1", "true false z 2", "[] none", "tenhalfyes", "2.5 A", "a 3",
                          ",10,2.5,a,A,True", "undefined 0", "0"}));
  // The puts, which a script cannot write with an argument.
  ScriptRef d = factory->NewStringDictionary();
  ScriptValue v;
  const ScriptValue putNew[] = {ScriptValue::Text(u"k"), ScriptValue::Text(u"v1")};
  EXPECT_EQ(d->Invoke(0, kInvokePut, putNew, nullptr), S_OK);
  // A put replaces the value, unlike Add; the number 0 names the position, not a key.
  const ScriptValue putAgain[] = {ScriptValue::Integer(0), ScriptValue::Text(u"v2")};
  EXPECT_EQ(d->Invoke(0, kInvokePut, putAgain, nullptr), S_OK);
  const ScriptValue putCounter[] = {ScriptValue::Text(u"k"), ScriptValue::Integer(40)};
  EXPECT_EQ(d->Invoke(9, kInvokePut, putCounter, nullptr), S_OK);
  EXPECT_EQ(Call(d, u"KeyValue", {ScriptValue::Text(u"k")}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(v.TextValue(), u"v2");
  EXPECT_EQ(Call(d, u"KeyCounter", {ScriptValue::Integer(0)}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 40);
  // An unknown text adds a key, but a position past the end is refused: the dictionary has one
  // entry, so 1 is out.
  const ScriptValue putBad[] = {ScriptValue::Integer(1), ScriptValue::Text(u"v")};
  EXPECT_EQ(d->Invoke(0, kInvokePut, putBad, nullptr), DISP_E_BADINDEX);
  EXPECT_EQ(Call(d, u"Key", {ScriptValue::Integer(1)}, &v, kInvokeGet), DISP_E_BADINDEX);
  EXPECT_EQ(Call(d, u"Add", {ScriptValue::Text(u"k")}), DISP_E_BADPARAMCOUNT);
}

TEST_F(ValueFixture, DataSorterOrdersKeyListsAsTexts) {
  // Keys become texts first, so [10], [2.5], [9] and [true] sort as '10', '2.5', '9' and 'True'.
  // The object without keys comes before them.
  const Lines lines = Run(
      u"var s = Util.NewDataSorter();\n"
      u"s.Add('nine', [9]); s.Add('ten', [10]); s.Add('two.5', [2.5]); s.Add('none'); s.Add('yes', [true]);\n"
      u"s.SortByKey(); log(items(s).join(','));\n"
      u"s.Reverse(); log(s.Object(0) + ' ' + s(4) + ' ' + s.Count);\n"
      u"var p = Util.NewDataSorter();\n"
      u"p.Add('ab', ['a', 'b']); p.Add('a', ['a']); p.Add('abc', ['a', 'b', 'c']); p.Add('b', ['b']);"
      u"p.Add('aa', ['a', 'a']); p.Add('nullkey', [undefined, 'z']);\n"
      u"p.SortByKey(); log(items(p).join(','));\n"
      u"var i = p.AddObject('late'); p.AddSortKeys(i, ['a']); p.AddSortKeys(i, ['c']);\n"
      u"log(i + ' ' + p.ObjectKeyCounter(i) + ' ' + p.ObjectSortKey(i, 1) + ' ' + p.ObjectSortKey(0, 0));\n"
      u"p.SortByKey(); log(items(p).join(','));\n");
  // Between two key lists that agree up to the end of the shorter, the longer comes first: a b c,
  // then a b, then a. 'late' has a c, so it falls after a b and before a. The undefined key sorts
  // ahead of the texts.
  EXPECT_EQ(lines, (Lines{"none,ten,two.5,nine,yes", "yes none 5",
                          "nullkey,aa,abc,ab,a,b", "6 2 c undefined", "nullkey,aa,abc,ab,late,a,b"}));
}

TEST_F(ValueFixture, DataSorterRefusalsLeaveItAsItWas) {
  ScriptRef s = factory->NewDataSorter();
  ScriptValue v;
  const ScriptValue twoD = ScriptValue::Array({ScriptValue::Array({ScriptValue::Text(u"a")})});
  struct Case {
    std::vector<ScriptValue> args;
    const char16_t* member;
    HRESULT expected;
  } cases[] = {
      {{ScriptValue::Text(u"o"), twoD}, u"Add", E_INVALIDARG},
      {{ScriptValue::Text(u"o"), ScriptValue::Text(u"not an array")}, u"Add", E_INVALIDARG},
      {{ScriptValue::Integer(0), ScriptValue::Array({})}, u"AddSortKeys", DISP_E_BADINDEX},
      {{ScriptValue::Integer(0)}, u"Object", DISP_E_BADINDEX},
      {{ScriptValue::Integer(0)}, u"ObjectKeyCounter", DISP_E_BADINDEX},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(s, c.member, c.args, &v), c.expected) << U16ToUtf8(c.member);
  EXPECT_EQ(Call(s, u"Count", {}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 0);
  // A key without text ends the call; the keys before it stay.
  EXPECT_EQ(Call(s, u"AddObject", {ScriptValue::Text(u"o")}, &v), S_OK);
  // Null differs from the empty value here: the test above stores an undefined key, but a null one
  // is refused.
  const ScriptValue keys = ScriptValue::Array({ScriptValue::Text(u"k1"), ScriptValue::Null(), ScriptValue::Text(u"k3")});
  EXPECT_EQ(Call(s, u"AddSortKeys", {ScriptValue::Integer(0), keys}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(s, u"AddSortKeys", {ScriptValue::Integer(0), twoD}), E_INVALIDARG);
  EXPECT_EQ(Call(s, u"ObjectKeyCounter", {ScriptValue::Integer(0)}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(Int(v), 1);
  EXPECT_EQ(Call(s, u"ObjectSortKey", {ScriptValue::Integer(0), ScriptValue::Integer(1)}, &v, kInvokeGet),
            DISP_E_BADINDEX);
  // ToZarqCollection takes document objects and nothing else.
  EXPECT_EQ(Call(s, u"ToZarqCollection", {}, &v), DISP_E_TYPEMISMATCH);
}

TEST_F(ValueFixture, DataSorterCollectsDocumentObjects) {
  // The keys '10', '9' and '8' sort as texts, so the order is 10, 8, 9, and the undefined object,
  // which has no key, comes before them. It fills position 0 of the sorter but is left out of the
  // collection, so c has 3 items and c(0) is s(1).
  EXPECT_EQ(Run(u"var s = Util.NewDataSorter(); var e = new Enumerator(Individuals);\n"
                u"for (var i = 0; !e.atEnd() && i < 3; e.moveNext(), i++) s.Add(e.item(), [String(10 - i)]);\n"
                u"s.AddObject(undefined); s.SortByKey(); var c = s.ToZarqCollection();\n"
                u"log(c.Count + ' ' + Util.IsCollection(c) + ' ' + Util.IsCollection(s));\n"
                u"log(Util.AreObjectsEqual(c(0), s(1)) + ' ' + Util.AreObjectsEqual(c(0), c(1)));"),
            (Lines{"3 true false", "true false"}));
}

// --- text order under a pinned locale

class PinnedLocale : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    ASSERT_TRUE(IcuSetUserLocale(locale()));
  }
  void TearDown() override {
    // Undone here because the setting is not part of the fixture and would reach the tests that
    // run after it.
    IcuSetUserLocale("");
    ValueFixture::TearDown();
  }
  // Called from SetUp, which unlike a constructor runs on the finished object, so SwedishLocale's
  // answer is used.
  virtual const char* locale() const { return "en_US"; }
  // The names sorted by a string dictionary, as a script sees them.
  Lines Sorted(const std::vector<std::u16string>& names) {
    std::u16string text = u"var d = Util.NewStringDictionary();\n";
    // Callers pass the names in the expected order; adding them in reverse makes a sort that does
    // nothing fail.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      std::u16string quoted;
      for (char16_t c : *it) quoted += c == u'\'' ? u"\\'" : std::u16string(1, c);
      text += u"d.Add('" + quoted + u"', '');\n";
    }
    // The brackets make the empty name visible as '[]'; Bracketed writes the expected names the
    // same way.
    text += u"d.SortByKey(); for (var i = 0; i < d.Count; i++) log('[' + d.Key(i) + ']');\n";
    return Run(text);
  }
  static Lines Bracketed(const std::vector<std::u16string>& names) {
    Lines out;
    for (const auto& n : names) out.push_back("[" + U16ToUtf8(n) + "]");
    return out;
  }
};

TEST_F(PinnedLocale, NamesSortAsAnEnglishReaderExpects) {
  // Written by hand: empty first; digits by their characters, not their
  // value; lower case before capitals of the same letters; accents after
  // the plain letters but before the next letter, so Öberg files as Oberg;
  // punctuation before letters; a shorter name before its longer form.
  const std::vector<std::u16string> names = {
      u"",        u"10 Downing", u"9 Elms", u"adam",     u"Adam",  u"\u00E5dam", u"\u00C5dam", u"Bob",
      u"bobby",   u"\u00C9mile", u"Eve",    u"O'Brien",  u"\u00D6berg", u"Obrien", u"Zo\u00EB",  u"zoo",
  };
  EXPECT_EQ(Sorted(names), Bracketed(names));
  // Keys compare bytewise: the empty key before every other, shorter before longer.
  EXPECT_LT(CompareReportSortKeys(ReportSortKey(u""), ReportSortKey(u"\x01")), 0);
  EXPECT_LT(CompareReportSortKeys(ReportSortKey(u"ab"), ReportSortKey(u"abc")), 0);
  EXPECT_EQ(CompareReportSortKeys(ReportSortKey(u"same"), ReportSortKey(u"same")), 0);
}

class SwedishLocale : public PinnedLocale {
  const char* locale() const override { return "sv_SE"; }
};

TEST_F(SwedishLocale, LettersAfterZFollowTheLanguage) {
  // In Swedish Å, Ä and Ö are letters of their own after z, in this order, where the English test
  // files Å and Ö with A and O.
  const std::vector<std::u16string> names = {u"adam", u"Bob", u"zoo", u"\u00C5dam", u"\u00C4rla", u"\u00D6berg"};
  EXPECT_EQ(Sorted(names), Bracketed(names));
}

// --- name dictionary

TEST_F(ValueFixture, NameDictionaryReadsItsFileWithinBounds) {
  testsupport::TempDir dir;
  const std::string path = dir / "names.xml";
  // John appears twice and the first wins; the N without EN gives no entry under the empty name;
  // the X element is not read, so Paul stays unknown. Lookup answers an unknown name with the name
  // itself, as for Paul and john, while Peek answers with nothing.
  std::ofstream(path) << "<?xml version='1.0' encoding='utf-8'?>\n<NameDictionary><Names>"
                         "<N EN='John' FR='Jean' DE='Johann'/><N EN='Mary' FR='Marie'/>"
                         "<N EN='John' FR='Jeannot'/><N FR='Pierre'/><X EN='Paul' FR='Paul2'/>"
                         "<N EN='\xC3\x89mile' FR='\xC3\x89milien'/></Names></NameDictionary>";
  const std::u16string build = u"var n = Util.NewNameDictionary();\nn.BuildLookupTable('" + Utf8ToU16(path) +
                               u"', 'EN', 'FR');\n";
  EXPECT_EQ(Run(build + u"log([n('John'), n.Lookup('Mary'), n('Paul'), n.Peek('Paul'), n(''), n('john'),"
                        u" n('\u00C9mile')].join('|'));"),
            (Lines{"Jean|Marie|Paul|||john|\u00C9milien"}));

  ScriptRef names = factory->NewNameDictionary();
  ScriptValue v;
  const auto build3 = [&](const std::string& file, const char16_t* from = u"EN") {
    return Call(names, u"BuildLookupTable",
                {ScriptValue::Text(Utf8ToU16(file)), ScriptValue::Text(from), ScriptValue::Text(u"FR")});
  };
  EXPECT_EQ(build3(path), S_OK);
  EXPECT_EQ(build3(dir / "missing.xml"), S_FALSE);
  EXPECT_EQ(Call(names, u"Peek", {ScriptValue::Text(u"John")}, &v), S_OK);
  EXPECT_TRUE(v.IsEmpty());  // the table was emptied before the failed read
  std::ofstream(dir / "nonames.xml") << "<NameDictionary><Other/></NameDictionary>";
  EXPECT_EQ(build3(dir / "nonames.xml"), S_FALSE);
  std::ofstream(dir / "wrongroot.xml") << "<Names><N EN='a' FR='b'/></Names>";
  EXPECT_EQ(build3(dir / "wrongroot.xml"), S_FALSE);
  std::ofstream(dir / "big.xml") << "<NameDictionary><Names><N EN='a' FR='b'/></Names></NameDictionary>";
  std::filesystem::resize_file(dir / "big.xml", kMaxNameDictionaryBytes + 1);  // never read at all
  EXPECT_EQ(build3(dir / "big.xml"), S_FALSE);

  // Files from the report's reader; hostile sizes and depths end cleanly.
  std::map<std::u16string, std::string> files;
  // This run of opening brackets and the 20000 nested elements below strain a parser that recurses
  // once per level; both must end as a table that was not read.
  files[u"deep.xml"] = std::string(200000, '<');
  std::string nested;
  for (int i = 0; i < 20000; ++i) nested += "<a>";
  std::string closing;
  for (int i = 0; i < 20000; ++i) closing += "</a>";
  files[u"nested.xml"] = "<NameDictionary><Names>" + nested + closing + "</Names></NameDictionary>";
  // Trailing blanks are legal in XML, so only the size can cause the refusal. Bytes from the
  // reader must obey the same limit as a file on disk.
  files[u"huge.xml"] = "<NameDictionary><Names><N EN='a' FR='b'/></Names></NameDictionary>" +
                       std::string(kMaxNameDictionaryBytes, ' ');
  files[u"skin.xml"] = "<NameDictionary><Names><N EN='a' FR='b'/></Names></NameDictionary>";
  // From here on file names go to this reader; false means there is no such file. It captures
  // files by reference, so tables may be built only while files exists.
  factory->SetFileReader([&](std::u16string_view name, std::string& bytes) {
    auto it = files.find(std::u16string(name));
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  });
  names = factory->NewNameDictionary();
  for (const char* file : {"deep.xml", "nested.xml", "huge.xml", "elsewhere.xml"}) EXPECT_EQ(build3(file), S_FALSE) << file;
  EXPECT_EQ(build3("skin.xml"), S_OK);
  EXPECT_EQ(Call(names, u"Lookup", {ScriptValue::Text(u"a")}, &v, kInvokeGet), S_OK);
  EXPECT_EQ(v.TextValue(), u"b");
}

// --- numbers in words

TEST(ReportNumbers, OrdinalsFallBackToTheFormatOfTheirLastDigit) {
  // An exact word such as '_Ordinal_5' wins, then the format of the last digit, then
  // '_OrdinalFormat_'. 11, 12, 13, 111 and 112 use the general format although their last digit
  // has one, so 21 is '21st' but 111 is '111th'. 4 has no format of its own and also gets 'th'.
  const std::map<std::string, std::u16string> dictionary = {
      {"_OrdinalFormat_", u"{}th"}, {"_OrdinalFormat_1", u"{}st"}, {"_OrdinalFormat_2", u"{}nd"},
      {"_OrdinalFormat_3", u"{}rd"}, {"_Ordinal_5", u"fifth"},     {"_Cardinal_7", u"seven"}};
  const ReportDictionaryLookup lookup = [&](const std::string& key, std::u16string& text) {
    auto it = dictionary.find(key);
    if (it == dictionary.end()) return false;
    text = it->second;
    return true;
  };
  // The minus sign is kept and the digits decide: -21 is '-21st'. INT32_MIN has no positive
  // counterpart in 32 bits, yet it must be written like the others. 7 has only a cardinal word and
  // 5 only an ordinal one, so the two lookups must not mix.
  struct Case {
    int32_t number;
    const char16_t* ordinal;
    const char16_t* cardinal;
  } cases[] = {{1, u"1st", u"1"},     {2, u"2nd", u"2"},       {3, u"3rd", u"3"},       {4, u"4th", u"4"},
               {5, u"fifth", u"5"},   {7, u"7th", u"seven"},   {11, u"11th", u"11"},    {12, u"12th", u"12"},
               {13, u"13th", u"13"},  {21, u"21st", u"21"},    {111, u"111th", u"111"}, {112, u"112th", u"112"},
               {-21, u"-21st", u"-21"}, {-13, u"-13th", u"-13"}, {0, u"0th", u"0"},
               {INT32_MIN, u"-2147483648th", u"-2147483648"}};
  for (const Case& c : cases) {
    std::u16string ordinal, cardinal;
    FormatReportOrdinal(c.number, lookup, ordinal);
    FormatReportCardinal(c.number, lookup, cardinal);
    EXPECT_EQ(ordinal, c.ordinal) << c.number;
    EXPECT_EQ(cardinal, c.cardinal) << c.number;
  }
  // Without a dictionary, digits, and the caller is told so.
  std::u16string digits;
  EXPECT_FALSE(FormatReportOrdinal(22, nullptr, digits));
  EXPECT_FALSE(FormatReportCardinal(22, nullptr, digits));
  // Both functions append to the text they are given, so the two calls leave '22' twice.
  EXPECT_EQ(digits, u"2222");
}

// A running report whose dictionary answers numbers in words: narrative
// dates from a script write their days through it.
class DictionaryRun final : public IReportRun {
 public:
  // Members are initialised in the order they are declared, so the entries are in place before the
  // run becomes the active report.
  explicit DictionaryRun(std::map<std::string, std::u16string> entries)
      : m_entries(std::move(entries)), m_previous(SetActiveReport(this)) {
    SetDateNumberWords(ReportDateNumberWords());
  }
  // Takes back both global settings, so a run has to go out of scope before a check that expects
  // plain digits.
  ~DictionaryRun() override {
    SetDateNumberWords({});
    SetActiveReport(m_previous);
  }
  void AppendLogLine(const char16_t*) override {}
  const char* GetHref(const CDocObject*) override { return nullptr; }
  // A key that is missing returns false, which lets ReportNumberWords fall back to a more general
  // format.
  bool NumberWords(int32_t number, PhraseNumberForm form, std::u16string& out) override {
    return ReportNumberWords(number, form, [&](const std::string& key, std::u16string& text) {
      auto it = m_entries.find(key);
      if (it == m_entries.end()) return false;
      text = it->second;
      return true;
    }, out);
  }

 private:
  std::map<std::string, std::u16string> m_entries;
  IReportRun* m_previous;
};

TEST_F(ValueFixture, NarrativeDatesWriteOrdinalsThroughTheReportsDictionary) {
  const std::u16string script =
      u"var days = [1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 31]; var out = [];\n"
      u"for (var i = 0; i < days.length; i++) out.push(Maker.Date(2016, 1, days[i]).ToStringNarrative());\n"
      u"log(out.join('|'));\n";
  {
    DictionaryRun run({{"_OrdinalFormat_", u"{}th"}, {"_OrdinalFormat_1", u"{}st"}, {"_OrdinalFormat_2", u"{}nd"},
                       {"_OrdinalFormat_3", u"{}rd"}});
    EXPECT_EQ(Run(script), (Lines{" on January 1st, 2016| on January 2nd, 2016| on January 3rd, 2016| on January "
                                  "4th, 2016| on January 11th, 2016| on January 12th, 2016| on January 13th, 2016| "
                                  "on January 21st, 2016| on January 22nd, 2016| on January 23rd, 2016| on January "
                                  "31st, 2016"}));
  }
  {
    // Only the general format: every digit falls back to it.
    DictionaryRun run({{"_OrdinalFormat_", u"{}."}});
    EXPECT_EQ(Run(u"log(Maker.Date(2016, 1, 21).ToStringNarrative());"), (Lines{" on January 21., 2016"}));
  }
  // No report: digits.
  EXPECT_EQ(Run(u"log(Maker.Date(2016, 1, 22).ToStringNarrative());"), (Lines{" on January 22, 2016"}));
}

// --- Util

TEST_F(ValueFixture, UtilTestsValuesAndFormats) {
  // n is an empty collection: n(5) is nothing, but n itself is not, and neither is the empty text.
  // Of the conditions given to IfElse, false and undefined take the second choice; 0 counts as a
  // value and gives 'a'.
  const Lines lines = Run(
      u"var n = Util.NewZarqCollection();\n"
      u"log([Util.IsNothing(undefined), Util.IsNothing(null), Util.IsNothing(''), Util.IsNothing(n(5)),"
      u" Util.IsNothing(n)].join('|'));\n"
      u"log([Util.FirstNonEmpty(undefined, n(0), 'third', 'fourth'), Util.FirstNonEmpty(undefined, undefined),"
      u" Util.IsNothing(Util.FirstNonEmpty())].join('|'));\n"
      u"log([Util.IfElse(true, 'a', 'b'), Util.IfElse(false, 'a', 'b'), Util.IfElse(0, 'a', 'b'),"
      u" Util.IfElse(undefined, 'a', 'b')].join('|'));\n"
      u"log([Util.HtmlEncode('a<b & \"c\"'), Util.XmlEncode('<x>'), Util.UrlEncode('a b/\u00E9'),"
      u" Util.UrlDecode('a+b%2F%C3%A9'), Util.HrefEncode('my page.htm?q=a b')].join('|'));\n"
      u"log([Util.StrStripAccents('\u00C9l\u00E8ve'), Util.StrStripAccentsUCase('\u00E9l\u00E8ve'),"
      u" Util.StrGetFirstChar('\U0001D400bc'), Util.StrFirstCharUCase('\U00010428x'), Util.StrGetFirstChar('')].join('|'));\n"
      u"log([Util.GetWidth('640 x 480'), Util.GetHeight('640x480'), Util.GetWidth('wide')].join('|'));\n"
      u"log(Util.FormatString('{0} of {1}', [3, 'ten']) + '|' + Util.FormatHtmlHyperlink('a b.htm', 'A&B'));\n"
      u"log(Util.FormatPhrase('[{?0=1}One picture][{!}{0} pictures] removed', [5]) + '|' +"
      u" Util.FormatPhrase('[{?0=1}One picture][{!}{0} pictures] removed', 1));\n"
      u"log(Util.FormatPhrase('{0} on {1}', ['Born', Maker.Date(2016, 1, 21)]));\n"
      u"log(Util.FormatPhrase('{0', ['x']) + '|' + Util.FormatPhrase('{3}', ['x']) + '|' +"
      u" Util.FormatPhrase('{0}', [['x']]) + '|' + Util.FormatPhrase('{0}', [{}]));\n");
  // In HrefEncode a blank becomes %20 before the question mark and '+' after it. U+1D400 is two
  // 16-bit units but counts as one character. In FormatPhrase '{?0=1}' picks its part when
  // argument 0 is 1, and '{!}' is the part for other values; a bare 1 serves as a list of one. An
  // unclosed brace, an index past the list, a nested list and a plain object each give null.
  EXPECT_EQ(lines, (Lines{
                       "true|true|false|true|false",
                       "third||true",
                       "a|b|a|b",
                       "a&lt;b &amp; &quot;c&quot;|&lt;x&gt;|a+b%2F%C3%A9|a b/\u00E9|my%20page.htm?q=a+b",
                       "Eleve|ELEVE|\U0001D400|\U00010400x|",
                       "640|480|",
                       "3 of ten|<a href=\"a%20b.htm\">A&amp;B</a>",
                       "5 pictures removed|One picture removed",
                       "Born on 1/21/2016",
                       "null|null|null|null",
                   }));
}

TEST_F(ValueFixture, StatisticsCountIndividualsAndTheDeceased) {
  PtrArray people;
  document->GetObjectsOfType(people, 200);
  ASSERT_GE(people.GetCount(), 4);
  // Starts everyone as living, whatever the generator chose, so the numbers depend only on the
  // changes made here.
  for (int32_t i = 0; i < people.GetCount(); ++i) people.At<CIndividual>(i)->SetDeceased(false);
  // The expected numbers combine two counts that stop at 2: people, plus four times the deceased.
  // One deceased person gives 1 + 4 = 5, everyone with one deceased 2 + 4 = 6, everyone with three
  // deceased 2 + 2 * 4 = 10. Texts and null in a list are not counted.
  const auto stats = [&](const std::u16string& argument) {
    return Run(u"var all = Individuals; log(Util.GetStatisticsForIndividuals(" + argument + u"));")[0];
  };
  EXPECT_EQ(stats(u"Util.NewZarqCollection()"), "0");
  EXPECT_EQ(stats(u"[all(0), 'text', null]"), "1");
  EXPECT_EQ(stats(u"all"), "2");
  people.At<CIndividual>(0)->SetDeceased(true);
  EXPECT_EQ(stats(u"all(0)"), "5");
  EXPECT_EQ(stats(u"[all(1)]"), "1");
  EXPECT_EQ(stats(u"all"), "6");
  people.At<CIndividual>(3)->SetDeceased(true);
  people.At<CIndividual>(2)->SetDeceased(true);
  EXPECT_EQ(stats(u"all"), "10");
  EXPECT_EQ(stats(u"[all(1), all(3)]"), "6");
}

TEST_F(ValueFixture, UtilKeepsHalfCharactersWhole) {
  ScriptRef util = MakeReportUtil(*model);
  ScriptValue v;
  // A low surrogate without its partner, written with a hex escape because a universal character
  // name cannot stand for a surrogate. It counts as one character: both calls leave it as it is
  // and do not join it to the x.
  const std::u16string lone = std::u16string(1, u'\xDC00') + u"x";
  EXPECT_EQ(Call(util, u"StrFirstCharUCase", {ScriptValue::Text(lone)}, &v), S_OK);
  EXPECT_TRUE(v.TextValue() == lone);
  EXPECT_EQ(Call(util, u"StrGetFirstChar", {ScriptValue::Text(lone)}, &v), S_OK);
  EXPECT_TRUE(v.TextValue() == std::u16string(1, u'\xDC00'));
}

}  // namespace
