#include "report/ScriptHost.h"

#include <mutex>
#include <vector>

#include <cstdio>

#include "foundation/services/MessageLog.h"
#include "report/TypeLibrary.h"

namespace {

constexpr int32_t kLogKindWarning = 4;
constexpr int32_t kLogKindError = 5;

std::u16string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
  return WidenAscii(text);
}

// There is no script debugger to attach here; say so once per run of the
// program, as a machine without one installed would.
void WarnNoDebugger() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::u16string text = u"Unable to create Debug Manager (hr=" + Hex(REGDB_E_CLASSNOTREG) + u")\n";
    MessageLogAppendKind(kLogKindWarning, text.c_str());
  });
}

}  // namespace

CScriptHost::CScriptHost() { LoadTypeLibrary(); }

CScriptHost::~CScriptHost() {
  // The engine (and every script value holding a program object) goes
  // before the named objects are let go.
  ReleaseScriptEngine();
}

int CScriptHost::StartScriptEngine(std::string& language, HRESULT& hr) {
  if (language.empty()) language = "VBScript";
  GUID clsid;
  if (!ScriptLanguageClassId(language, clsid)) {
    hr = CO_E_CLASSSTRING;
    const std::u16string text = u"The script language \"" + WidenAscii(language) +
                                u"\" is neither a known language nor a class identifier.\n";
    MessageLogAppendKind(kLogKindError, text.c_str());
    return kScriptStartCreate;
  }
  m_clsid = clsid;
  ReleaseScriptEngine();
  auto engine = CreateScriptEngine(clsid, hr, m_heapLimit);
  if (!engine) {
    const std::u16string text = u"The script engine " + WidenAscii(ScriptEngineName(clsid)) +
                                u" is not available (hr=" + Hex(hr) + u"); report scripts run in JScript.\n";
    MessageLogAppendKind(kLogKindError, text.c_str());
    return kScriptStartCreate;
  }
  WarnNoDebugger();
  {
    std::lock_guard lock(m_engineMutex);
    m_engine = std::move(engine);
  }
  // An abort requested before the engine existed still holds.
  if (m_flags.load() & kScriptAborting) m_engine->Interrupt();
  hr = S_OK;
  AddStandardObjects();
  return kScriptStartOk;
}

bool CScriptHost::IsJScript() const noexcept { return m_clsid == kClsidJScript; }

void CScriptHost::ReleaseScriptEngine() {
  std::unique_ptr<IScriptEngine> engine;
  {
    std::lock_guard lock(m_engineMutex);
    engine = std::move(m_engine);
  }
  engine.reset();
}

void CScriptHost::AddNamedObject(std::string_view name, ScriptRef object) {
  m_named.push_front({std::string(name), std::move(object)});
  m_flags.fetch_or(kScriptItemsChanged);
}

CScriptHost::NamedObject* CScriptHost::ReplaceNamedObject(NamedObject* node, std::string_view name, ScriptRef object) {
  if (!node) {
    const std::u16string wide = WidenAscii(name);
    for (NamedObject& named : m_named) {
      if (EqualsAsciiCaseBlind(wide, std::string_view(named.name))) {
        node = &named;
        break;
      }
    }
  }
  if (!node) {
    AddNamedObject(name, std::move(object));
    return &m_named.front();
  }
  node->name.assign(name);
  node->object = std::move(object);
  return node;
}

ScriptRef CScriptHost::FindNamedObject(std::u16string_view name) const {
  for (const NamedObject& named : m_named)
    if (EqualsAsciiCaseBlind(name, std::string_view(named.name))) return named.object;
  return ScriptRef();
}

bool CScriptHost::ParseScript(std::u16string_view text) {
  m_flags.fetch_and(~static_cast<uint32_t>(kScriptStarted));
  if (!m_engine) return false;
  m_flags.fetch_or(kScriptItemsChanged);
  ScriptError error;
  if (m_engine->Parse(text, error)) return true;
  OnScriptError(error);
  return false;
}

bool CScriptHost::RunScript() {
  if (!m_engine) return false;
  std::vector<ScriptNamedItem> items;
  // The list's head is its newest node: binding from the tail lets a newer
  // object of the same name win, as the first match of FindNamedObject does.
  for (auto it = m_named.rbegin(); it != m_named.rend(); ++it)
    if (!it->name.empty()) items.push_back({it->name, it->object});
  // The interrupt is cleared before the flag, so that an Abort arriving in
  // between still stops this page (and is still not reported).
  m_engine->ClearInterrupt();
  m_flags.fetch_and(~static_cast<uint32_t>(kScriptItemsChanged | kScriptAborting));
  // A cancel of the whole report that came before this page stops it at once.
  if (m_cancel && m_cancel->load()) m_engine->Interrupt();
  m_scriptResult = S_OK;
  m_flags.fetch_or(kScriptStarted);
  ScriptError error;
  const bool ran = m_engine->Run(items, error);
  if (!ran && !error.description.empty()) OnScriptError(error);
  return ran && m_scriptResult >= 0;
}

bool CScriptHost::Abort() {
  m_flags.fetch_or(kScriptStarted | kScriptAborting);
  std::lock_guard lock(m_engineMutex);
  if (m_engine) m_engine->Interrupt();
  return true;
}

void CScriptHost::OnScriptError(ScriptError& error) {
  if ((m_flags.load() & kScriptAborting) || (m_cancel && m_cancel->load()) || (m_engine && m_engine->IsInterrupted()))
    return;
  error.templateLine = error.scriptLine;
  error.templateName.clear();
  MapScriptLine(error);
  ReportScriptError(error);
  m_scriptResult = E_FAIL;
}

CReportScriptHost::CReportScriptHost(ScriptRef report, ScriptRef util, ScriptRef session)
    : m_report(std::move(report)), m_util(std::move(util)), m_session(std::move(session)) {}

CReportScriptHost::~CReportScriptHost() { ReleaseScriptEngine(); }

void CReportScriptHost::AddStandardObjects() {
  // Replaced, not added again, when the engine is started a second time.
  ReplaceNamedObject(nullptr, "Report", m_report);
  ReplaceNamedObject(nullptr, "Util", m_util);
  ReplaceNamedObject(nullptr, "Session", m_session);
}

void CReportScriptHost::MapScriptLine(ScriptError& error) {
  if (!m_lineMap || error.scriptLine <= 0) return;
  int32_t line = error.scriptLine;
  std::u16string name;
  if (m_lineMap(error.scriptLine, line, name)) {
    error.templateLine = line;
    error.templateName = std::move(name);
  }
}

void CReportScriptHost::ReportScriptError(const ScriptError& error) {
  if (m_sink) m_sink(error);
}
