// The report script host on its own: choosing the language, named objects,
// compiling once and running per page, errors and what reaches the report.

#include <gtest/gtest.h>

#include "foundation/services/MessageLog.h"
#include "tests/report/ScriptTestObject.h"
#include "tests/support/LogTexts.h"

using namespace scripttest;

namespace {

// Returns the whole log text, not just the latest entry. To see what one call added, a caller
// notes the length beforehand and cuts that much off the front.
std::string MessageLogText() { return testsupport::LogText(*GetMessageLogEdit()); }

// Each row starts a new host and checks the returned step, the HRESULT, the log text and the
// language string afterwards. The rows separate two failures: a known name or well-formed class
// identifier with no engine behind it gives REGDB_E_CLASSNOTREG, while text that is neither gives
// CO_E_CLASSSTRING. Names and identifiers match in any letter case, but a trailing space, missing
// braces or one digit too few makes the text malformed.
TEST(ScriptHost, LanguageChoice) {
  const struct {
    const char* language;
    int step;
    HRESULT hr;
    const char* logged;  // in the Message Log afterwards (null: nothing new)
    // The language string expected after the call; null means it stays as passed. Only the empty
    // row expects a change, from "" to "VBScript", which then fails like VBScript given by name.
    const char* rewritten;
  } cases[] = {
      {"JScript", kScriptStartOk, S_OK, nullptr, "JScript"},
      {"jscript", kScriptStartOk, S_OK, nullptr, "jscript"},
      {"JAVAscript", kScriptStartOk, S_OK, nullptr, "JAVAscript"},
      {"{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}", kScriptStartOk, S_OK, nullptr, nullptr},
      {"{f414c260-6ac0-11cf-b6d1-00aa00bbbb58}", kScriptStartOk, S_OK, nullptr, nullptr},
      {"", kScriptStartCreate, REGDB_E_CLASSNOTREG, "The script engine VBScript is not available", "VBScript"},
      {"VBScript", kScriptStartCreate, REGDB_E_CLASSNOTREG, "The script engine VBScript is not available", nullptr},
      {"vbscript", kScriptStartCreate, REGDB_E_CLASSNOTREG, "The script engine VBScript is not available", nullptr},
      {"PerlScript", kScriptStartCreate, REGDB_E_CLASSNOTREG, "The script engine PerlScript is not available", nullptr},
      {"{B54F3741-5B07-11CF-A4B0-00AA004A55E8}", kScriptStartCreate, REGDB_E_CLASSNOTREG,
       "The script engine VBScript is not available", nullptr},
      {"{00000000-0000-0000-0000-00000000002A}", kScriptStartCreate, REGDB_E_CLASSNOTREG,
       "The script engine {00000000-0000-0000-0000-00000000002A} is not available", nullptr},
      // Malformed identifiers and unknown names
      {"{F414C260-6AC0-11CF-B6D1-00AA00BBBB5}", kScriptStartCreate, CO_E_CLASSSTRING, "is neither", nullptr},
      {"F414C260-6AC0-11CF-B6D1-00AA00BBBB58", kScriptStartCreate, CO_E_CLASSSTRING, "is neither", nullptr},
      {"{F414C260-6AC0-11CF-B6D1-00AA00BBBB5G}", kScriptStartCreate, CO_E_CLASSSTRING, "is neither", nullptr},
      {"{F414C260+6AC0-11CF-B6D1-00AA00BBBB58}", kScriptStartCreate, CO_E_CLASSSTRING, "is neither", nullptr},
      {"Python", kScriptStartCreate, CO_E_CLASSSTRING, "\"Python\" is neither", nullptr},
      {"JScript ", kScriptStartCreate, CO_E_CLASSSTRING, "is neither", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    RecordingHost host;
    std::string language = c.language;
    // A value that no row expects, so a start that forgets to set hr fails the check, even in the
    // S_OK rows.
    HRESULT hr = 12345;
    const size_t before = MessageLogText().size();
    EXPECT_EQ(host.StartScriptEngine(language, hr), c.step);
    EXPECT_EQ(hr, c.hr);
    // The min keeps substr from throwing should the log have become shorter than it was before the
    // call.
    const std::string logged = MessageLogText().substr(std::min(before, MessageLogText().size()));
    if (c.logged) {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    } else {
      // Looks only for the text about a missing engine, because a successful start may still write
      // the debugger warning checked below.
      EXPECT_EQ(logged.find("is not available"), std::string::npos) << logged;
    }
    EXPECT_EQ(language, c.rewritten ? c.rewritten : c.language);
    EXPECT_EQ(host.IsJScript(), c.step == kScriptStartOk);
    // Without a debugger the warning is written once, whatever starts.
    const std::string all = MessageLogText();
    const size_t first = all.find("Unable to create Debug Manager (hr=0x80040154)");
    // Searching from one character past the first hit proves there is no second one. If the
    // warning is absent, first is npos and first + 1 wraps to 0, so the whole text is searched and
    // the check still passes.
    EXPECT_EQ(all.find("Unable to create Debug Manager", first + 1), std::string::npos);
    // A host whose engine did not start runs nothing and reports nothing.
    if (c.step != kScriptStartOk) {
      EXPECT_FALSE(host.ParseScript(u"1"));
      EXPECT_FALSE(host.RunScript());
      EXPECT_TRUE(host.errors.empty());
    }
  }
}

TEST(ScriptHost, NamedObjectsAreCopiedFoundCaseBlindAndReplaced) {
  RecordingHost host;
  ScriptRef a = ScriptRef::Adopt(new TestObject);
  ScriptRef b = ScriptRef::Adopt(new TestObject);
  {
    std::string name = "Family";
    host.AddNamedObject(name, a);
    name = "Changed";  // the host keeps its own copy of the name
  }
  EXPECT_EQ(host.FindNamedObject(u"fAMILY").Get(), a.Get());
  EXPECT_FALSE(host.FindNamedObject(u"Changed"));
  // The whole name has to match: neither a shorter beginning of it nor, on the next line, the name
  // with a non-ASCII letter added finds the object.
  EXPECT_FALSE(host.FindNamedObject(u"Famil"));
  EXPECT_FALSE(host.FindNamedObject(u"FAMILY\u0130"));
  // Replacing by name keeps one node and does not mark the list changed.
  host.RunScript();  // no engine: nothing runs, flags untouched
  // With a null node the entry is looked up by name, ignoring case. "FAMILY" therefore finds
  // "Family", and the node takes over the new spelling along with the new object.
  auto* node = host.ReplaceNamedObject(nullptr, "FAMILY", b);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->name, "FAMILY");
  EXPECT_EQ(host.FindNamedObject(u"family").Get(), b.Get());
  // Without a match a new node is added; with a node it is renamed.
  auto* other = host.ReplaceNamedObject(nullptr, "Other", a);
  // Here the node decides which entry changes and the name is only its new value, so "Other" can't
  // be found afterwards.
  host.ReplaceNamedObject(other, "Renamed", b);
  EXPECT_FALSE(host.FindNamedObject(u"Other"));
  EXPECT_EQ(host.FindNamedObject(u"renamed").Get(), b.Get());
}

// One compiled script is run twice on the same host. Named objects are bound when a run begins,
// and each run gets new globals, while state kept in the host object carries over from page to
// page.
TEST(ScriptHost, NamedItemsBindAtTheNextRunAndGlobalsDoNotSurvive) {
  Fixture f;
  ScriptRef late = ScriptRef::Adopt(new TestObject);
  ScriptRef unnamed = ScriptRef::Adopt(new TestObject);
  // An object with an empty name must not turn up as the property '' of the global object; the
  // script checks this itself.
  f.host.AddNamedObject("", unnamed);
  // Added while the script runs: the running script does not see it.
  f.Out().call = [&] { f.host.AddNamedObject("Late", late); };
  ASSERT_TRUE(f.host.ParseScript(
      u"Out.Log(typeof Late);\n"
      u"Out.Call();\n"
      u"Out.Log(typeof Late);\n"
      u"Out.Log(this[''] === undefined ? 'no empty name' : 'empty name bound');\n"
      u"if (typeof counter == 'undefined') var counter = 0;\n"
      u"counter++;\n"
      u"Out.Value = Out.Value + 1;\n"
      u"Out.Log('counter ' + counter + ' value ' + Out.Value);\n"));
  ASSERT_TRUE(f.host.RunScript());
  // Keeps the second run from adding Late again; the entry made during the first run is already in
  // the list and gets bound now.
  f.Out().call = nullptr;
  ASSERT_TRUE(f.host.RunScript());
  // If globals survived, the second page would print counter 2. Instead counter is 1 both times,
  // while Out.Value goes from 1 to 2 because the object belongs to the test.
  const std::vector<std::string> expected = {
      "undefined", "undefined", "no empty name", "counter 1 value 1",  // first page
      "function",  "function",  "no empty name", "counter 1 value 2",  // second page
  };
  EXPECT_EQ(f.Out().lines, expected);
  EXPECT_TRUE(f.host.errors.empty());
}

TEST(ScriptHost, OneReportPerRuntimeErrorWithTheTemplateLine) {
  Fixture f;
  ASSERT_TRUE(f.host.ParseScript(u"var a = 1;\r\nOut.Log('before');\r\nnull.x = a;\r\nOut.Log('after');\r\n"));
  EXPECT_FALSE(f.host.RunScript());
  ASSERT_EQ(f.host.errors.size(), 1u);
  const ScriptError& e = f.host.errors[0];
  EXPECT_EQ(e.scriptLine, 3);
  EXPECT_EQ(e.templateLine, 103);
  EXPECT_EQ(e.templateName, u"page.htm");
  EXPECT_EQ(e.sourceLine, u"null.x = a;");
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with "TypeError".
  EXPECT_EQ(Narrow(e.description).rfind("TypeError", 0), 0u) << Narrow(e.description);
  // The code is a failing HRESULT, which is negative as a signed number.
  EXPECT_LT(e.code, 0);
  EXPECT_EQ(f.Out().lines, std::vector<std::string>{"before"});
  // The next page runs again and fails again: one report each.
  EXPECT_FALSE(f.host.RunScript());
  EXPECT_EQ(f.host.errors.size(), 2u);
}

TEST(ScriptHost, SyntaxErrorIsReportedOnceWithItsLine) {
  Fixture f;
  // The compile error is reported by ParseScript itself, before anything runs.
  EXPECT_FALSE(f.host.ParseScript(u"var a = 1;\nvar b = ;\n"));
  ASSERT_EQ(f.host.errors.size(), 1u);
  EXPECT_EQ(f.host.errors[0].scriptLine, 2);
  EXPECT_EQ(Narrow(f.host.errors[0].description).rfind("SyntaxError", 0), 0u);
  // Nothing compiled: a run fails without running anything old, and
  // without a second report.
  EXPECT_FALSE(f.host.RunScript());
  EXPECT_EQ(f.host.errors.size(), 1u);
}

// The text depends on what was thrown. Error objects give their own name and message, strings
// appear in quotes and plain objects as JSON. An object that holds itself can't be written as JSON
// and falls back to [object Object]. An error whose toString throws gets a fixed text, and still
// counts as one report.
TEST(ScriptHost, ThrownValuesOfAnyKindAreReportedWithText) {
  const struct {
    const char16_t* script;
    // Compared as a beginning only, so text may follow it.
    const char* description;
    int line;
  } cases[] = {
      {u"var x;\nthrow 42;", "Uncaught exception: 42", 2},
      {u"\n\nthrow null;", "Uncaught exception: null", 3},
      {u"throw undefined;", "Uncaught exception: undefined", 1},
      {u"throw 'plain text';", "Uncaught exception: \"plain text\"", 1},
      {u"function f() {\n  throw {code: 7, what: [1, 'x']};\n}\nf();", "Uncaught exception: {\"code\":7,\"what\":[1,\"x\"]}", 2},
      {u"var o = {}; o.o = o;\nthrow o;", "Uncaught exception: [object Object]", 2},
      {u"throw new RangeError('too far');", "RangeError: too far", 1},
      {u"var e = new Error('x'); e.toString = function () { throw 1; };\nthrow e;", "Error: the script failed", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.script));
    Fixture f;
    // Only script lines matter in this test, so the fixture's line mapping is switched off.
    f.host.mapLines = false;
    ASSERT_TRUE(f.host.ParseScript(c.script));
    EXPECT_FALSE(f.host.RunScript());
    ASSERT_EQ(f.host.errors.size(), 1u);
    EXPECT_EQ(Narrow(f.host.errors[0].description).rfind(c.description, 0), 0u) << Narrow(f.host.errors[0].description);
    if (c.line) {
      EXPECT_EQ(f.host.errors[0].scriptLine, c.line);
    }
  }
}

TEST(ScriptHost, CppExceptionOfAHostFunctionRunsDestructorsAndIsCatchable) {
  Fixture f;
  // The counter is global and may hold counts from elsewhere, so it is reset before the exact
  // values below are compared.
  g_destroyedLocals = 0;
  // deeper(5) puts six script calls, n from 5 down to 0, between the catch and Out.Boom(). The C++
  // exception thus has to cross several script frames as a script error before it is caught.
  EXPECT_TRUE(f.Run(
      u"function deeper(n) { return n ? deeper(n - 1) : Out.Boom(); }\n"
      u"try { deeper(5); Out.Log('not thrown'); } catch (e) { Out.Log('caught: ' + (e.message.indexOf('boom from C++') >= 0)); }\n"
      u"Out.Log('went on');\n"));
  // Exactly one local was destroyed: leaving the host function neither skipped its destructor nor
  // ran it twice.
  EXPECT_EQ(g_destroyedLocals, 1);
  EXPECT_EQ(f.Out().lines, (std::vector<std::string>{"caught: true", "went on"}));
  // Uncaught, it is one reported error naming it.
  EXPECT_FALSE(f.Run(u"Out.Boom();"));
  EXPECT_EQ(g_destroyedLocals, 2);
  // One error in total, so the exception the script caught earlier was not reported.
  ASSERT_EQ(f.host.errors.size(), 1u);
  EXPECT_NE(Narrow(f.host.errors[0].description).find("boom from C++"), std::string::npos);
}

// Each row exhausts the stack or the memory in another way, and must end in one reported error on
// a host that still works. Stack cases give a RangeError, memory cases a text about running out of
// memory.
TEST(ScriptHost, HostileScriptsEndInErrorsNotCrashes) {
  // 20000 brackets around a single 1: valid source that is only too deeply nested, so the error
  // has to come from a depth limit and not from bad syntax.
  std::u16string nested(20000, u'(');
  nested += u"1";
  nested += std::u16string(20000, u')');
  // The same idea for the regular expression compiler: 5000 nested groups around one letter.
  std::u16string regexNest = u"/";
  for (int i = 0; i < 5000; ++i) regexNest += u"(";
  regexNest += u"a";
  for (int i = 0; i < 5000; ++i) regexNest += u")";
  regexNest += u"/.exec('a');";
  // The description is searched for anywhere in the reported text. In the JSON row, new
  // Array(5001).join('[') makes 5000 brackets, since join puts the separator between 5001 empty
  // elements.
  const struct {
    const char* name;
    std::u16string script;
    const char* description;
  } cases[] = {
      {"script recursion", u"function f(n) { return f(n + 1) + 1; }\nf(0);", "RangeError"},
      {"recursion through natives", u"function g() { return [1].map(g); }\ng();", "RangeError"},
      {"recursion through sort", u"function c(a, b) { [2, 1].sort(c); return a - b; }\n[2, 1].sort(c);", "RangeError"},
      {"deep expression", nested, "RangeError"},
      {"deep regular expression", regexNest, "RangeError"},
      {"deep JSON", u"JSON.parse(new Array(5001).join('[') + new Array(5001).join(']'));", "RangeError"},
      {"memory past the cap", u"var a = [], s = new Array(10001).join('x');\nwhile (true) a.push(s + a.length);",
       "ran out of memory (it may use 16 MB)"},
      {"huge string", u"var s = 'x';\nwhile (true) s = s + s;", "ran out of memory"},
      {"an array holding itself given to the program", u"var a = [1];\na.push(a);\nOut.Log(a);", "RangeError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    // 16u << 20 is 16777216 bytes, the 16 MB that the message in the memory row names.
    host.SetHeapLimit(16u << 20);
    std::string language = "JScript";
    HRESULT hr;
    ASSERT_EQ(host.StartScriptEngine(language, hr), kScriptStartOk);
    ScriptRef out = ScriptRef::Adopt(new TestObject);
    host.AddNamedObject("Out", out);
    // Some scripts may already fail while being compiled and others only when run. Both ways are
    // accepted, but a script that compiles must then fail in RunScript.
    const bool parsed = host.ParseScript(c.script);
    if (parsed) {
      EXPECT_FALSE(host.RunScript());
    }
    // Holds for both ways of failing: no silent failure, and no second report for the same error.
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(Narrow(host.errors[0].description).find(c.description), std::string::npos)
        << Narrow(host.errors[0].description);
    // The engine is still usable afterwards.
    ASSERT_TRUE(host.ParseScript(u"Out.Log('still alive ' + [1, 2, 3].join());"));
    EXPECT_TRUE(host.RunScript());
    // The line must be the only one recorded, so the row that passes an array holding itself to
    // Out.Log logged nothing before it failed.
    EXPECT_EQ(static_cast<TestObject*>(out.Get())->lines, std::vector<std::string>{"still alive 1,2,3"});
  }
}

// Stopping a page is no script error: the run returns false, but nothing is reported. Abort()
// affects the current run only, while a cancel flag keeps stopping runs for as long as it is set.
TEST(ScriptHost, ErrorsWhileAbortingOrCancelledAreNotReported) {
  Fixture f;
  // Abort comes from inside a host call, so the script has to stop when that call returns, before
  // the Log on the next line.
  f.Out().call = [&] { f.host.Abort(); };
  EXPECT_FALSE(f.Run(u"Out.Call();\nOut.Log('not reached');\nnull.x;"));
  EXPECT_TRUE(f.host.errors.empty());
  EXPECT_TRUE(f.Out().lines.empty());
  // The flag is still set after the run has ended, so a caller can tell an aborted page from a
  // failed one. The next run succeeds in spite of it.
  EXPECT_TRUE(f.host.GetFlags() & kScriptAborting);
  // The next page starts afresh.
  EXPECT_TRUE(f.Run(u"Out.Log('next page');"));
  EXPECT_EQ(f.Out().lines, std::vector<std::string>{"next page"});
  // The report's cancel flag silences errors too and stops the page.
  std::atomic<bool> cancel{false};
  // The host gets a pointer, not a value, so a change made while the script runs is noticed.
  f.host.SetCancelFlag(&cancel);
  f.Out().call = [&] { cancel = true; };
  EXPECT_FALSE(f.Run(u"Out.Call();\nnull.x;"));
  EXPECT_TRUE(f.host.errors.empty());
  // The flag belongs to the test and is still true, so a further run fails as well, again without
  // a report.
  EXPECT_FALSE(f.host.RunScript());
  EXPECT_TRUE(f.host.errors.empty());
}

TEST(ScriptHost, NoObjectIsHeldAfterARunOrOnceTheHostIsGone) {
  // The later counts are compared with this starting value and not with 0, so bindings that exist
  // for other reasons don't disturb the test.
  const int64_t before = LiveScriptBindings();
  int64_t during = 0;
  {
    Fixture f;
    // Taken in the middle of the run, while the script holds Out in several places. Without proof
    // that the count rises, the equal counts afterwards would show nothing.
    f.Out().call = [&] { during = LiveScriptBindings(); };
    // Values held in globals, closures and a cycle: all gone with the page.
    EXPECT_TRUE(f.Run(u"var keep = [Out, Out, function () { return Out; }];\n"
                      u"var cycle = {o: Out}; cycle.self = cycle;\nOut.Call();"));
    EXPECT_GT(during, before);
    // Checked while the host still exists: the values go at the end of the run and don't wait for
    // the host to be destroyed. The cycle shows that reference counts alone are not enough for
    // this.
    EXPECT_EQ(LiveScriptBindings(), before);
    // A run that fails half-way lets go of its values too.
    EXPECT_FALSE(f.Run(u"var again = [Out, Out];\nthrow again;"));
    EXPECT_EQ(LiveScriptBindings(), before);
  }
  EXPECT_EQ(LiveScriptBindings(), before);
}

TEST(ReportScriptHost, StandardObjectsLineMapAndErrorSink) {
  ScriptRef report = ScriptRef::Adopt(new TestObject), util = ScriptRef::Adopt(new TestObject),
            session = ScriptRef::Adopt(new TestObject);
  CReportScriptHost host(report, util, session);
  std::vector<ScriptError> reported;
  host.SetErrorSink([&](const ScriptError& e) { reported.push_back(e); });
  // Script lines 1 and 2 come from the template's lines 40 and 41; line 3
  // from an included file.
  host.SetLineMap([](int32_t line, int32_t& templateLine, std::u16string& name) {
    if (line > 3) return false;
    templateLine = line < 3 ? 39 + line : 7;
    name = line < 3 ? u"" : u"Footer.js";
    return true;
  });
  // The constructor only takes the three objects; they can be found by name once StartScriptEngine
  // has succeeded.
  EXPECT_FALSE(host.FindNamedObject(u"Report"));
  std::string language = "javascript";
  HRESULT hr;
  ASSERT_EQ(host.StartScriptEngine(language, hr), kScriptStartOk);
  EXPECT_EQ(host.FindNamedObject(u"report").Get(), report.Get());
  EXPECT_EQ(host.FindNamedObject(u"UTIL").Get(), util.Get());
  EXPECT_EQ(host.FindNamedObject(u"Session").Get(), session.Get());
  // The error is on the last line, so the first two take effect on both pages: "page" is logged
  // twice and Util.Value reaches 2.
  ASSERT_TRUE(host.ParseScript(u"Report.Log('page');\nUtil.Value = Util.Value + 1;\nSession.Boom();\n"));
  EXPECT_FALSE(host.RunScript());
  EXPECT_FALSE(host.RunScript());
  // One report for each of the two runs; the sink gets the errors in the order in which they
  // happen.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].scriptLine, 3);
  EXPECT_EQ(reported[0].templateLine, 7);
  EXPECT_EQ(reported[0].templateName, u"Footer.js");
  EXPECT_EQ(reported[0].sourceLine, u"Session.Boom();");
  EXPECT_EQ(static_cast<TestObject*>(report.Get())->lines, (std::vector<std::string>{"page", "page"}));
  EXPECT_EQ(static_cast<TestObject*>(util.Get())->value, 2);
  // Starting again replaces the three objects rather than adding them twice.
  ASSERT_EQ(host.StartScriptEngine(language, hr), kScriptStartOk);
  ASSERT_TRUE(host.ParseScript(u"Report.Log(typeof Util);"));
  EXPECT_TRUE(host.RunScript());
  // Only the last line is looked at, because the report object still holds the two lines logged
  // before the restart.
  EXPECT_EQ(static_cast<TestObject*>(report.Get())->lines.back(), "function");
  // A syntax error maps the same way.
  EXPECT_FALSE(host.ParseScript(u"var a;\nvar = 2;"));
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[2].templateLine, 41);
  EXPECT_TRUE(reported[2].templateName.empty());
}

}  // namespace
