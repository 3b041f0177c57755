#pragma once
// A program object for script tests: scripts write lines through Out.Log,
// read and write Out.Value, and call Out.Boom (a C++ exception with a local
// whose destructor is counted) and Out.Call (whatever the test hands it).

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/text/Unicode.h"
#include "report/ScriptHost.h"
#include "report/TypeLibrary.h"

namespace scripttest {

inline int g_destroyedLocals = 0;

class TestObject final : public CountedScriptObject<IScriptObject> {
 public:
  enum : int32_t { kLog = 1, kValue = 2, kBoom = 3, kCall = 4 };

  HRESULT GetIdsOfNames(std::u16string_view name, int32_t& id) override {
    const ScriptMember* member = FindMemberByName(&kInterface, name);
    id = member ? member->dispId : -1;
    return member ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(int32_t id, uint16_t kind, ScriptArgs args, ScriptValue* result) override {
    switch (id) {
      case kLog: {
        std::u16string text;
        if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
        if (!args[0].ToText(text)) text = u"<object>";
        lines.push_back(U16ToUtf8(text));
        return S_OK;
      }
      case kValue:
        if (kind & kInvokePut) {
          value = static_cast<int32_t>(args[0].Number());
        } else if (result) {
          *result = ScriptValue::Integer(value);
        }
        return S_OK;
      case kBoom: {
        struct Local {
          ~Local() { ++g_destroyedLocals; }
        } local;
        std::string text = "boom from C++";
        throw std::runtime_error(text);
      }
      case kCall:
        if (call) call();
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }
  const ScriptInterface* GetInterface() const noexcept override { return &kInterface; }

  std::vector<std::string> lines;  // as logged, in UTF-8
  int32_t value = 0;
  std::function<void()> call;

 private:
  static constexpr ScriptMember kMembers[] = {
      {"Log", kLog, kInvokeMethod, 1, 0, "text"},
      {"Value", kValue, kInvokeGet | kInvokePut, 0, 0, ""},
      {"Boom", kBoom, kInvokeMethod, 0, 0, ""},
      {"Call", kCall, kInvokeMethod, 0, 0, ""},
  };
  static constexpr ScriptInterface kInterface = {"ITestObject", {}, "test", kMembers};
};

// A host that keeps every error it was asked to report and maps script
// line n to template line 100 + n of "page.htm".
class RecordingHost final : public CScriptHost {
 public:
  std::vector<ScriptError> errors;
  bool mapLines = true;

 protected:
  void MapScriptLine(ScriptError& error) override {
    if (!mapLines) return;
    error.templateLine = 100 + error.scriptLine;
    error.templateName = u"page.htm";
  }
  void ReportScriptError(const ScriptError& error) override { errors.push_back(error); }
};

inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// A started JScript host with the test object bound as "Out".
struct Fixture {
  RecordingHost host;
  ScriptRef out = ScriptRef::Adopt(new TestObject);
  TestObject& Out() { return *static_cast<TestObject*>(out.Get()); }

  Fixture() {
    std::string language = "JScript";
    HRESULT hr = 0;
    host.StartScriptEngine(language, hr);
    host.AddNamedObject("Out", out);
  }
  // Parses and runs once; the result of RunScript (false when parsing failed).
  bool Run(const std::u16string& script) { return host.ParseScript(script) && host.RunScript(); }
};

}  // namespace scripttest
