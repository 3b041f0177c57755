#pragma once
// The host of report scripts. CScriptHost chooses and owns the engine, keeps
// the named objects every script sees as globals, compiles one script per
// template and runs it once per output page, and turns script errors into
// ScriptError records for the report's log. CReportScriptHost adds the
// three objects of every report script: Report, Util and Session.
//
// One host lives on the report's worker thread and is used only there,
// except Abort, which any thread may call at any time (the flags word is
// atomic and the engine's interrupt is a flag its running script polls).

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "report/ScriptEngine.h"

enum : uint32_t {
  kScriptItemsChanged = 1,  // the named objects changed since the engine last had them
  kScriptStarted = 2,       // the engine has been set running
  kScriptAborting = 4,      // an abort was requested
};

// StartScriptEngine's step codes.
enum : int {
  kScriptStartOk = 0,
  kScriptStartCreate = 1,  // no such language, or its engine cannot be created
  kScriptStartLater = 2,   // a later step of the start failed
};

// CLSIDFromString's answer to a text that is no class identifier.
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

class CScriptHost {
 public:
  struct NamedObject {
    std::string name;  // the host's own copy
    ScriptRef object;
  };

  CScriptHost();
  virtual ~CScriptHost();
  CScriptHost(const CScriptHost&) = delete;
  CScriptHost& operator=(const CScriptHost&) = delete;

  // kScriptStartOk, or a step code with `hr` the failing result. An empty
  // language is taken as "VBScript" (and `language` set to it). A language
  // without an engine here writes its name to the Message Log.
  int StartScriptEngine(std::string& language, HRESULT& hr);
  // True when the chosen engine is JScript's (templates compile to JScript).
  bool IsJScript() const noexcept;
  // Closes the engine; the named objects stay.
  void ReleaseScriptEngine();

  // A new object first in the list; the name is copied. Visible from the
  // next RunScript. An object with an empty name is kept but never bound.
  void AddNamedObject(std::string_view name, ScriptRef object);
  // With a node: renames it and replaces its object. Without: replaces the
  // object of the first node of that name (ASCII case-blind), or adds one.
  NamedObject* ReplaceNamedObject(NamedObject* node, std::string_view name, ScriptRef object);
  // The object of the first node of that name (ASCII case-blind), or null.
  ScriptRef FindNamedObject(std::u16string_view name) const;

  // Compiles one template's script (kept for every page of it).
  bool ParseScript(std::u16string_view text);
  // Runs the compiled script once; true when it ran to its end and no
  // script error was reported. Script globals do not survive a run.
  bool RunScript();
  // Any thread: stops the running script (and the rest of this run) soon;
  // errors it causes are not reported. True when the engine took the
  // interrupt, or there is no engine.
  bool Abort();
  // No debugger exists here: does nothing.
  void DebugBreak() {}

  uint32_t GetFlags() const noexcept { return m_flags.load(); }
  // The report job's cancel flag (null: none); while it is set, errors are
  // not reported.
  void SetCancelFlag(const std::atomic<bool>* cancel) noexcept { m_cancel = cancel; }
  const std::atomic<bool>* GetCancelFlag() const noexcept { return m_cancel; }
  // The memory a script may use, for engines started after the call.
  void SetHeapLimit(size_t bytes) noexcept { m_heapLimit = bytes; }

 protected:
  // Adds the objects every script of this host sees; called when the
  // engine started.
  virtual void AddStandardObjects() {}
  // Fills the template line and name of the error from its script line.
  virtual void MapScriptLine(ScriptError& error) {}
  // One call per script error.
  virtual void ReportScriptError(const ScriptError& error) = 0;
  // Reports the error unless an abort or a cancel caused it.
  void OnScriptError(ScriptError& error);

 private:
  std::atomic<uint32_t> m_flags{0};
  // Guards the engine pointer against Abort from another thread.
  mutable std::mutex m_engineMutex;
  std::unique_ptr<IScriptEngine> m_engine;
  std::list<NamedObject> m_named;
  HRESULT m_scriptResult = S_OK;
  GUID m_clsid = kClsidVBScript;
  const std::atomic<bool>* m_cancel = nullptr;
  size_t m_heapLimit = 256u << 20;
};

class CReportScriptHost : public CScriptHost {
 public:
  // Maps a script line to {template line, template or include file name};
  // false leaves the error's lines as they are.
  using LineMap = std::function<bool(int32_t scriptLine, int32_t& templateLine, std::u16string& templateName)>;

  // The three objects every report script sees (any may be null).
  CReportScriptHost(ScriptRef report, ScriptRef util, ScriptRef session);
  ~CReportScriptHost() override;

  void SetLineMap(LineMap map) { m_lineMap = std::move(map); }
  // Where the report's generator takes each error; the default writes nothing.
  void SetErrorSink(std::function<void(const ScriptError&)> sink) { m_sink = std::move(sink); }

 protected:
  void AddStandardObjects() override;
  void MapScriptLine(ScriptError& error) override;
  void ReportScriptError(const ScriptError& error) override;

 private:
  ScriptRef m_report;
  ScriptRef m_util;
  ScriptRef m_session;
  LineMap m_lineMap;
  std::function<void(const ScriptError&)> m_sink;
};
