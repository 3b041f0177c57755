// Stopping a running script from another thread, as the report's Cancel
// does, and scripts that need a deep stack on a worker thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "tests/report/ScriptTestObject.h"

using namespace scripttest;

namespace {

// The longest an abort may take to stop a script, sanitizers included.
constexpr auto kAbortBound = std::chrono::milliseconds(2000);

TEST(ScriptAbort, StopsEndlessScriptsFromAnotherThread) {
  const char16_t* scripts[] = {
      u"Out.Call();\nwhile (true) {}",
      u"Out.Call();\nfor (;;) { try { while (true) {} } catch (e) { Out.Log('caught'); } }",
      u"Out.Call();\nwhile (true) { try { for (;;) {} } finally { Out.Log('finally'); } }",
      u"Out.Call();\nwhile (true) Out.Value = Out.Value + 1;",
      u"Out.Call();\nfunction f(n) { return n > 1000 ? 0 : f(n + 1); }\nwhile (true) f(0);",
      u"Out.Call();\nwhile (true) [3, 1, 2].sort(function (a, b) { return a - b; });",
      // Allocating at every step, the garbage collected as it goes, or
      // growing until the memory cap and starting again.
      u"Out.Call();\nvar s = new Array(4001).join('x');\nwhile (true) { var t = s + Math.random(); }",
      u"Out.Call();\nwhile (true) { try { var a = []; for (;;) a.push({n: a.length}); } catch (e) { a = null; } }",
  };
  for (const char16_t* script : scripts) {
    SCOPED_TRACE(Narrow(script));
    Fixture f;
    std::atomic<bool> started{false};
    f.Out().call = [&] { started = true; };
    ASSERT_TRUE(f.host.ParseScript(script));
    std::promise<bool> done;
    std::future<bool> result = done.get_future();
    std::thread worker([&] { done.set_value(f.host.RunScript()); });
    while (!started) std::this_thread::yield();
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(f.host.Abort());
    if (result.wait_for(kAbortBound) != std::future_status::ready) {
      // A script that cannot be stopped would hang the test run: fail loudly.
      std::fprintf(stderr, "the script was not stopped within %lld ms\n", static_cast<long long>(kAbortBound.count()));
      std::abort();
    }
    const auto took = std::chrono::steady_clock::now() - asked;
    worker.join();
    EXPECT_FALSE(result.get());
    EXPECT_LT(took, kAbortBound);
    EXPECT_TRUE(f.host.errors.empty());  // an abort is not a script error
    EXPECT_TRUE(f.Out().lines.empty());  // no catch or finally ran after it
    // The host runs the next page normally.
    EXPECT_TRUE(f.Run(u"Out.Log('next');"));
    EXPECT_EQ(f.Out().lines, std::vector<std::string>{"next"});
  }
}

TEST(ScriptAbort, AbortBeforeTheStartIsClearedByTheNextPage) {
  RecordingHost host;
  std::thread([&] { host.Abort(); }).join();
  std::string language = "JScript";
  HRESULT hr;
  ASSERT_EQ(host.StartScriptEngine(language, hr), kScriptStartOk);
  EXPECT_TRUE(host.GetFlags() & kScriptAborting);
  // A page clears the abort when it starts, as every page does.
  ASSERT_TRUE(host.ParseScript(u"var x = 1;"));
  EXPECT_TRUE(host.RunScript());
}

TEST(ScriptAbort, DeepScriptsOnAWorkerThreadEndInRangeErrors) {
  std::u16string nested(3000, u'[');
  nested += std::u16string(3000, u']');
  const std::u16string scripts[] = {
      u"function g() { return [1].map(g); }\ng();",
      u"function c(a, b) { [2, 1].sort(c); return a - b; }\n[2, 1].sort(c);",
      u"JSON.stringify(" + nested + u");",
      u"var o = {}; for (var i = 0; i < 100000; i++) o = {n: o};\nJSON.stringify(o);",
      u"var a = " + nested + u";",
  };
  for (const std::u16string& script : scripts) {
    SCOPED_TRACE(Narrow(script.substr(0, 60)));
    std::thread([&] {
      Fixture f;
      if (f.host.ParseScript(script)) {
        EXPECT_FALSE(f.host.RunScript());
      }
      ASSERT_EQ(f.host.errors.size(), 1u);
      EXPECT_NE(Narrow(f.host.errors[0].description).find("RangeError"), std::string::npos)
          << Narrow(f.host.errors[0].description);
    }).join();
  }
}

}  // namespace
