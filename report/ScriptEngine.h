#pragma once
// The script engines the report host can run, behind an interface of our
// own. A language is chosen by name ("JScript", "JavaScript", "VBScript",
// "PerlScript", any case) or by a class identifier in braces; only the
// JScript identifier has an engine here, which runs on Duktape. Every other
// well-formed identifier answers "class not registered", as a system without
// that engine installed would.
//
// One engine is used by one thread (the report's); only Interrupt may be
// called from any other thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "report/ScriptValue.h"

// What a failing script reports. Lines are 1-based; 0 when unknown.
struct ScriptError {
  int32_t position = 0;
  int32_t scriptLine = 0;
  int32_t templateLine = 0;
  std::u16string templateName;  // empty until mapped
  std::u16string sourceLine;
  std::u16string description;
  HRESULT code = 0;
  std::u16string source;
};

// A global of every run: a name (never empty) and its object.
struct ScriptNamedItem {
  std::string name;
  ScriptRef object;
};

class IScriptEngine {
 public:
  virtual ~IScriptEngine() = default;
  // Compiles the text once and keeps the compiled code; false (error filled)
  // on a syntax error or when the engine is out of memory.
  virtual bool Parse(std::u16string_view text, ScriptError& error) = 0;
  // Runs the compiled code in a fresh global environment that holds the
  // items: globals of an earlier run are gone, the items' objects are not.
  // False (error filled) when the script failed or was interrupted; false
  // with an empty description when nothing was compiled.
  virtual bool Run(std::span<const ScriptNamedItem> items, ScriptError& error) = 0;
  // Any thread: the running script stops at its next check (a few thousand
  // instructions), and so does every run until ClearInterrupt.
  virtual void Interrupt() noexcept = 0;
  virtual void ClearInterrupt() noexcept = 0;
  virtual bool IsInterrupted() const noexcept = 0;
};

// The engines' class identifiers.
inline constexpr GUID kClsidVBScript = {0xB54F3741, 0x5B07, 0x11CF, {0xA4, 0xB0, 0x00, 0xAA, 0x00, 0x4A, 0x55, 0xE8}};
inline constexpr GUID kClsidJScript = {0xF414C260, 0x6AC0, 0x11CF, {0xB6, 0xD1, 0x00, 0xAA, 0x00, 0xBB, 0xBB, 0x58}};
inline constexpr GUID kClsidPerlScript = {0xF8D77580, 0x0F09, 0x11D0, {0xAA, 0x61, 0x3C, 0x28, 0x4E, 0x00, 0x00, 0x00}};

// The class identifier of a language: a known name (ASCII case-blind) or
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; false for anything else.
bool ScriptLanguageClassId(std::string_view language, GUID& clsid);
// A readable name of the engine of a class identifier ("VBScript", or the
// identifier in braces when unknown).
std::string ScriptEngineName(const GUID& clsid);

// The engine of a class identifier; null with hr REGDB_E_CLASSNOTREG when
// there is none here. heapLimit caps the engine's memory in bytes.
std::unique_ptr<IScriptEngine> CreateScriptEngine(const GUID& clsid, HRESULT& hr,
                                                  size_t heapLimit = 256u << 20);

// Script objects still referenced by some engine's values (all engines of
// the process); 0 once every engine that held one is gone.
int64_t LiveScriptBindings() noexcept;
